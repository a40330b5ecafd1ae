#pragma once
// Record dialog 816 of a catalogue item: model and size, origin, units and their factor, tax
// rates, bar code, storage location, class and category, the methods and decimals and, where
// it may be entered, the item's opening balance in the parent's warehouse, saved with the item
// in one transaction. Quantities and prices are typed in big/small units.

#include "KxTabModifyDlg.h"

class QComboBox;

class CChModifyDlg : public CKxTabModifyDlg
{
    Q_OBJECT

public:
    explicit CChModifyDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);

    // The parent's warehouse, class and category filters, read when the dialog prepares.
    void SetFilters(const QString* warehouse, const QString* itemClass, const QString* category);
    // Whether the opening balance may be entered, and whether only per line (batches, expiry
    // dates, identity numbers, or a cost method other than moving average).
    bool MayEnterOpening() const { return m_bOpening; }
    bool RefreshOpeningStates();

protected:
    bool DoDataExchange(bool save) override;
    bool InitForRecord() override;
    bool CheckAndSave() override;

private:
    QComboBox* Combo(int id) const;
    void ShowRow(int id, bool show);
    void OnCostMethod();
    void OnOtherMethod();
    void OnQtyDecimals();
    void OnPriceDecimals();
    void OnUnitChosen();
    void OnCategoryButton();
    // The amount from quantity and price (or, `fromAmount`, the price from the amount), and
    // the tax in it.
    void RecomputeOpening(bool fromAmount);
    void ClearBigUnitForSpecificCost();
    double CurrentInputRate() const;

    const QString* m_pWarehouse = nullptr;
    const QString* m_pClass = nullptr;
    const QString* m_pCategory = nullptr;
    QString m_strFactor;
    QString m_strInTax;
    QString m_strOutTax;
    QString m_strQty;
    QString m_strPrice;
    QString m_strAmount;
    QString m_strTax;
    bool m_bOpening = false;
    bool m_bHasCategories = true;
};

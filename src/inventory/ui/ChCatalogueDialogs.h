#pragma once
// Dialog 820 "存货目录" and its list, and the catalogue window, share the list: the items of the
// chosen class and category, or in the opening-balance view the items' opening figures in the
// chosen warehouse, in big/small units.
//
// Record dialog 816 of a catalogue item: model and size, origin, units and their factor, tax
// rates, bar code, storage location, class and category, the methods and decimals and, where
// it may be entered, the item's opening balance in the parent's warehouse, saved with the item
// in one transaction. Quantities and prices are typed in big/small units.

#include "ImageData.h"
#include "KxTabDlg.h"
#include "KxTabListCtrl.h"
#include "KxTabModifyDlg.h"

#include <memory>

class CKxImageShow;
class QComboBox;
struct CItemOpeningLines;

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
    // 1014: the opening lines in dialog 821; kept for the save after OK.
    void OnOpeningLines();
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
    std::shared_ptr<CItemOpeningLines> m_openingLines; // set once 821 was confirmed
    CImageDataArray m_pictures;
    CKxImageShow* m_pShow = nullptr;
};

class CChList : public CKxTabList
{
    Q_OBJECT

public:
    using CKxTabList::CKxTabList;
    // The parent's filters, read at each load.
    const QString* m_pWarehouse = nullptr;
    const QString* m_pClass = nullptr;
    const QString* m_pCategory = nullptr;
    // The production-class restriction (mode, kind, subset): with mode 0 and kind 1 only the
    // classes a production document may take (2 and 1, or with subset 1 or more 2 and 3).
    const int* m_pProduction = nullptr;
    bool IsOpeningView() const { return m_pOpeningBalance && *m_pOpeningBalance; }

protected:
    void OnColumnsBuilt(QStringList& captions, QList<int>& widths, QList<int>& formats, QList<int>& ids) override;
    bool LoadOwnRecords(CKxTabArray& records) override;
    void OnRecordsLoaded(int arg1, CKxTabArray& records, int arg2) override;
};

// The catalogue dialog: the table dialog with filters of warehouse (when asked for), class
// and category above the list. Mode 0 keeps its unit and filters between uses.
class CChDlg : public CKxTabDlg
{
    Q_OBJECT

public:
    CChDlg(CKxDatabase* db, int selectMode, bool useWarehouse, const QString& warehouse, const QString& code);
    ~CChDlg() override;

    QString m_strWarehouse;
    QString m_strClass;
    QString m_strCategory;
    // Set by a production document before the dialog runs; -1, -1, 0: every class.
    int m_production[3] = {-1, -1, 0};
    void OnRecordSaved() override;

protected:
    bool OnInitDialog() override;

private:
    CChList* List() const;
    // A filter chosen: the list follows it.
    void OnFilterChosen();
    void FillFilters();
    bool m_bUseWarehouse = false;
    QComboBox* m_pWarehouseCombo = nullptr;
    QComboBox* m_pClassCombo = nullptr;
    QComboBox* m_pCategoryCombo = nullptr;
};

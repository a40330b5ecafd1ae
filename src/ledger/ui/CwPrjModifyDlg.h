#pragma once
// The account dialog (762 "科目操作"): the record dialog of the chart. Besides code and name
// it edits the direction, category, quantity and currency accounting, current-account
// settlement, page format, prior-year books, auxiliary groups, the account in the summary set,
// the address of a unit (auxiliary chart) and the remark; with opening balances it shows and
// saves the account's year-begin balance; an account under a card root gets one input per
// card field. OK saves the account, its balance and its card values in one transaction.

#include "BookCardField.h"
#include "CwPrj.h"
#include "KxTabModifyDlg.h"

class QCheckBox;
class QComboBox;

class CCwPrjModifyDlg : public CKxTabModifyDlg
{
    Q_OBJECT

public:
    explicit CCwPrjModifyDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);

    // Year-begin values as shown: quantity, unit price, foreign amount, rate, amount.
    QString m_strQuantity;
    QString m_strPrice;
    QString m_strForeign;
    QString m_strRate;
    QString m_strAmount;
    int m_nKeepYears = 0;
    int m_nQuantity = 0;
    int m_nForeign = 0;
    int m_nCurrentFamily = 0;
    int m_nInfoFamily = 0;
    QString m_strInfoRoot;
    // The card of the root and the account's values, one text per field (edit ids
    // m_nFirstCardId + 2i + 1, labels m_nFirstCardId + 2i).
    QList<CBookCardField> m_cardFields;
    QStringList m_cardInputs;
    int m_nFirstCardId = 0;
    // The card's fields or values could not be read: saving would take the account for one
    // without card values and wipe them. The message the save refuses with.
    bool m_bCardUnread = false;
    QString m_strCardUnread;

    CCwPrj& Account() const { return *static_cast<CCwPrj*>(m_pRecord); }
    CCwPrj& Parent() const { return *static_cast<CCwPrj*>(m_pParent); }
    int Book() const { return m_nVariant; }

protected:
    bool DoDataExchange(bool save) override;
    bool InitForRecord() override;
    bool CheckAndSave() override;

private:
    void OnAccountingOptions();
    void OnYearBeginChanged(int id);
    void OnBrowseAddress();
    void ShowRows(std::initializer_list<int> ids, bool shown);
    bool SaveYearBegin();
    // The card inputs of the edited account, made anew for each record.
    void BuildCardInputs(const QString& code);
    void ClearCardInputs();
    void WriteYearBegin(double quantity, double price, double foreign, double rate, double amount);

    QComboBox* Combo(int id) const;
    QCheckBox* Check(int id) const;

    double m_values[5] = {0, 0, 0, 0, 0}; // amount, quantity, price, foreign, rate
    bool m_bRecalculating = false;
    QWidget* m_pCardPane = nullptr;
};

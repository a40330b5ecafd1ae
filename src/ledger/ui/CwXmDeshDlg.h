#pragma once
// Dialog 774 "打开会计与出纳对账单": the month, the account of the double-entry ledger (side 0)
// and the cashier's account in the single-entry ledger (side 1), and whether only the
// vouchers that differ are listed. The unit must be a leaf unit the operator may see; the
// unit chosen here is the application's current one when OK returns.
//
// After IDOK the caller reads both account tables (code and full name), the year, the month
// and the flag. Nothing is written anywhere.

#include "CwPrj.h"
#include "KxVrkDlg.h"

class CKxEdit;
class QComboBox;

class CCwXmDeshDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    // `accounts` the two sides' tables (their current records give the codes), `db` null: the
    // application's database.
    CCwXmDeshDlg(const CCwPrj accounts[2], int onlyDifferences, const QString& year, const QString& month,
                 CKxDatabase* db, QWidget* parent = nullptr);
    ~CCwXmDeshDlg() override;

    // Side 0 the double-entry ledger's account (book 1), side 1 the cashier's (book 2).
    CCwPrj m_accounts[2];
    int m_bOnlyDifferences = 0;
    QString m_strStatementYear;
    QString m_strStatementMonth;
    // The last look-up of each side, as CCwPrj::LoadAccountFamily gives it; 0 no such account.
    int m_nAccountStates[2] = {0, 0};
    QComboBox* m_pYearCombo = nullptr;
    QComboBox* m_pMonthCombo = nullptr;
    CKxEdit* m_pAccountEdits[2] = {nullptr, nullptr};

    static int BookOfSide(int side) { return side == 0 ? 1 : 2; }
    // Looks the side's typed code up and shows its full name.
    void RefreshAccount(int side);
    // "…": the side's chart at the typed code; a picked account replaces the typed one.
    void OnPickAccount(int side);

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    // An existing leaf unit that the operator may see.
    bool CheckUnit() override;
    bool CheckData() override;
};

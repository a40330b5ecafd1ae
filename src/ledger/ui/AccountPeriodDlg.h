#pragma once
// Dialog 775 "余额调节" and the base of the dialogs that ask for a date range inside the
// current accounting year, one leaf account of a ledger's chart and a counter-party balance.
// The bank reconciliation statement shows it as it stands; the interest dialog of the books
// builds on the members and handlers below with ids of its own.
//
// After IDOK the caller reads m_strDates, the account table's current record (code and the
// full name, parents joined by "/") and m_dBalance. Nothing is written anywhere.

#include "CwPrj.h"
#include "KxVrkDlg.h"

class CKxEdit;

class CAccountPeriodDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    // `dates` two eight-digit day codes; `db` null: the application's database.
    CAccountPeriodDlg(int templateId, CKxDatabase* db, const QString* dates, const QString& account, double balance,
                      QWidget* parent = nullptr);
    ~CAccountPeriodDlg() override;

    // Year, month and day edits of the start and of the end date.
    CKxEdit* m_pYears[2] = {nullptr, nullptr};
    CKxEdit* m_pMonths[2] = {nullptr, nullptr};
    CKxEdit* m_pDays[2] = {nullptr, nullptr};
    CKxEdit* m_pAccountEdit = nullptr;
    CKxEdit* m_pBalanceEdit = nullptr;
    QString m_strDates[2];
    // Its current record carries the account: the code, and the full name once looked up.
    CCwPrj m_account;
    QString m_strBalance;
    double m_dBalance = 0;
    // The last look-up: 0 no such account (or none typed), 1 a leaf, 2 or 3 one with sub-accounts.
    int m_nAccountState = 0;
    // The ledger book whose chart is searched and offered.
    int m_nBook = 2;
    // The read-only edit that shows the account's full name.
    int m_nNameId = 1228;
    // The end date may also be the day after the year's last day: a bound that is counted up
    // to but not included.
    bool m_bEndMayFollowYear = false;

    // The account text changed: looks the account up and shows its full name.
    void OnEditChange();
    // "…": the chart at the typed code; a picked account replaces the typed one.
    void OnPickAccount();
    // Both dates valid, in order and inside the current accounting year; else the message
    // and the focus on the faulty edit.
    bool CheckPeriod() override;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    // The chosen unit must be an existing leaf unit and one the operator may see.
    bool CheckUnit() override;
    bool CheckData() override;
};

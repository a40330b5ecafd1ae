#pragma once
// 会计与出纳对账单 (template 131 of the single-entry ledger): for one month, the lines that the
// double-entry ledger holds on an account beside the lines the cashier's single-entry ledger
// holds on its counterpart, voucher number by voucher number, between the balances before
// and at the end of the month. The rows come from the voucher engine
// (CLedgerBookContext::BuildCashierReconciliation); nothing is written.
//
// Every row carries one hidden cell behind its columns: the cashier line's date where the row
// shows one. The template keeps five open texts: year, month, the code of each side and the
// only-differences flag.

#include "CwPrj.h"
#include "ForthView.h"
#include "KxDoc.h"

#include <QString>

class CCashierRecRow;
class QMenu;

class CCwXmDeshDoc : public CKxDoc
{
public:
    enum { COL_NUMBER = 1, COL_SUMMARY = 2, COL_DIRECTION = 3, COL_AMOUNT = 4, COL_DAY = 11,
           COL_CASH_SUMMARY = 12, COL_CASH_DIRECTION = 13, COL_CASH_AMOUNT = 14 };
    static constexpr int kParameterCount = 5;

    CCwXmDeshDoc();
    ~CCwXmDeshDoc() override;

    // Takes the five open texts; KeepOpenParams gives the template the current ones.
    virtual void LoadOpenParams();
    void KeepOpenParams();
    void InitDocument() override { LoadOpenParams(); }
    // Needs the double-entry ledger; asks for the month and the accounts.
    bool CanOpen(int mode) override;
    bool IsReadOnly() override { return true; }
    void LoadData() override;
    void SetModulePrintVariables() override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    void SaveOpenMode() override;
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    int GetColumnKind(const CFormDefinition& definition, int position) override;
    void MakeDefaultHeadNotes(CFormDefinition& definition) override;

    // The engine's rows into grid rows; none when a column the statement needs is missing.
    void FillRows(const QList<CCashierRecRow>& rows);
    QString HiddenDate(int row) const { return m_rows.value(row).value(m_nShownColumns); }
    QString VoucherNumber(int row) const;
    QString MonthCode() const { return m_strYear + m_strMonth; }

    // Side 0 the double-entry ledger's account (book 1), side 1 the cashier's (book 2).
    CCwPrj m_accounts[2];
    int m_bOnlyDifferences = 0;
    QString m_strYear;
    QString m_strMonth;
};

class CCwXmDeshView : public CForthView
{
    Q_OBJECT

public:
    explicit CCwXmDeshView(QWidget* parent = nullptr);
    ~CCwXmDeshView() override;

    CCwXmDeshDoc* GetDeshDoc() const;
    void AddContextMenuItems(QMenu* menu);
    void OnPrepareContextMenu(QMenu* menu) override { AddContextMenuItems(menu); }
    bool IsCommandEnabled(int command) override;
    bool OnCommand(int id) override;
    // 查凭证: the current row's voucher in the voucher window of the double-entry ledger.
    void OnShowVoucher();
    // 查单式账: the cashier's journal of the side 1 account for the month of the row's date.
    void OnShowCashJournal();
};

// Registers template 131's document and frame.
void InstallCashierReconciliationWindow();

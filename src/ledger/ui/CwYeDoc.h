#pragma once
// The balance table (余额表, forms 106/126) and the balance-and-turnover table (余额及发生额表,
// forms 107/127) of template 106: the accounts (and on request their auxiliary items) with
// opening, debit, credit and closing amounts, or the closing balance split into its debit and
// credit sides, in one of six styles. The sums come from the voucher engine
// (CLedgerBookContext::SumBalanceAndTurnover); nothing is written.
//
// Every row carries eight hidden cells after its shown ones: the account code, a mark text of
// 30 characters (character 1 at a column whose value was turned by a credit direction), the
// five auxiliary codes and the leaf mark ("1" when no row below it follows).
//
// The template keeps 17 texts between openings: account text, include auxiliary rows, all
// sub-accounts, include unreviewed, style, year, from and to month, from and to day, range,
// carry-over flag, the five auxiliary filters.

#include "CwPrj.h"
#include "ForthView.h"
#include "KxDoc.h"

#include <QString>
#include <QStringList>

class CBalanceSumRow;
class QMenu;

class CCwYeDoc : public CKxDoc
{
public:
    enum { CELL_KEY = 0, CELL_MARKS, CELL_AUX, CELL_LEAF = CELL_AUX + 5, HIDDEN_CELLS };
    static constexpr int kParameterCount = 17;

    CCwYeDoc();
    ~CCwYeDoc() override;

    virtual void LoadOpenParams();
    virtual bool AskOpenParams();
    void InitDocument() override { LoadOpenParams(); }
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
    void MakeDefaultHeadingBlocks(CFormDefinition& definition) override;
    // Leaf rows only; opening and closing netted in the representative account's direction.
    int AddRowToTotals(const QStringList& row, QList<double>& sums) override;

    // The engine's rows into grid rows.
    void FillRows(const QList<CBalanceSumRow>& rows);
    QString HiddenCell(int row, int cell) const { return m_rows.value(row).value(m_nShownColumns + cell); }

    int m_bBalance = 0;
    CCwPrj m_account;
    CCwPrj m_representative;
    QString m_strYear;
    QString m_strMonths[2];
    QString m_strDays[2];
    int m_bIncludeUnreviewed = 0;
    int m_bIncludeAux = 0;
    int m_bAllSubAccounts = 0;
    int m_nStyle = 0;
    int m_nFamilyCount = 0;
    int m_bHasAux = 0;
    int m_bAuxRows = 0;
    int m_bRange = 0;
    int m_nCarryFlag = -1;
    QString m_strAux[5];
};

class CCwYeView : public CForthView
{
    Q_OBJECT

public:
    explicit CCwYeView(QWidget* parent = nullptr);
    ~CCwYeView() override;

    CCwYeDoc* GetYeDoc() const;
    virtual void AddContextMenuItems(QMenu* menu);
    void OnPrepareContextMenu(QMenu* menu) override { AddContextMenuItems(menu); }
    // 查账 (F2): the detail book of the current row's account and items, under the table's unit.
    virtual void OpenDetailBook();
    bool OnCommand(int id) override;
    bool IsCommandEnabled(int command) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// The style choices ("0 金额式" ...) that accounting modes offer (bit 0 quantities, bit 1 foreign
// amounts): their numbers.
QList<int> BalanceStyleChoices(int modes);
QString BalanceStyleText(int style);

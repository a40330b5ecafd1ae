/*
 * Builds two reports of what is owed on goods, a balance at one time and a balance with turnover
 * over a period, plus the view that opens a customer's ledger. The opening parameters fix the side
 * in nSign (1 pay, -1 receive), the dialog supplies the filters, and LoadRows passes both to the
 * stock engine and writes the amounts it gets back. The turnover report inherits this flow and
 * replaces the side test, the names, the columns and the query.
 */
#include "ChWLYeDoc.h"

#include "ChCodeTables.h"
#include "FormDefinition.h"
#include "KxDate.h"
#include "KxNumber.h"
#include "KxText.h"
#include "StockDocEngine.h"

#include <QMenu>

void CChWLYeDoc::LoadOpenParams()
{
    // The base runs first because the assignments below replace what it may have loaded.
    CChYeDoc::LoadOpenParams();
    nItemKey = -1;
    nCustomerKey = 0;
    nDialogId = 835;
    bWarehouseLedger = 0;
    nSign = GetFormId() == 157 ? 1 : -1;
}

bool CChWLYeDoc::RunOpenDialog()
{
    // This definition is a throwaway used for its name. The call is virtual, so the turnover
    // report gets its own name in the dialog title.
    CFormDefinition definition;
    MakeDefaultDefinition(definition);
    sDialogTitle = QStringLiteral("打开") + definition.sName;
    if (!CChYeDoc::RunOpenDialog())
        return false;
    // These reports have no warehouse, class or category to filter by.
    sWarehouse.clear();
    sClass.clear();
    sCategory.clear();
    return true;
}

void CChWLYeDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    definition.sName = FormatString("应%s货款余额表", GetPayReceiveChar(nSign));
    definition.nOpen = 0;
    definition.nTopNum = 1;
}

void CChWLYeDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    AddSequenceColumn(definition);
    AddCustomerColumns(definition, 81);
    definition.AddColumn(122, 1414, 2, 2, QStringLiteral("金额/NUMBER/RIGHT"));
    CKxDoc::MakeDefaultColumns(definition);
}

void CChWLYeDoc::MakeDefaultHeadNotes(CFormDefinition& definition)
{
    definition.aNotes.clear();
    definition.AddHeadNote(0, 0, 45, 1, 0, QStringLiteral("时间"), QStringLiteral("#ch_time"));
    definition.AddHeadNote(0, 0, 0, 1, 0, QStringLiteral("客户组"), QStringLiteral("客户组：#ch_kh"));
    SetPageFootFields(definition.aNotes);
}

void CChWLYeDoc::SetPrintVariables()
{
    SetPrintVariable(QStringLiteral("#ch_time"), FormatDateRangeText(sTime, sTime, QString(), 1),
                     QStringLiteral("时间"));
    QString group = sCustomerGroup;
    if (!group.isEmpty()) {
        // The customer table takes kind 0 for the pay side and 1 for the receive side. When no
        // record is found, the code itself is printed instead of a name.
        const int kind = nSign < 1 ? 1 : 0;
        CChKh customers(kind);
        const QString unit = GetUnitCode();
        if (customers.LoadByKey(m_pDb, kind, group, nullptr, CKxTab::MATCH_KEY, &unit, 0) > 0)
            group = customers.NameValue();
    }
    SetPrintVariable(QStringLiteral("#ch_kh"), group, QStringLiteral("客户组"));
}

void CChWLYeDoc::GetCommandText(int command, bool& remove, QString& text)
{
    // Calls CPchDoc rather than the direct base CChYeDoc, then keeps command 43040 whatever that
    // call decided.
    CPchDoc::GetCommandText(command, remove, text);
    if (command == 43040) {
        remove = false;
        text = QStringLiteral("查往来账");
    }
}

QString CChWLYeDoc::GetCellTip(QString& text, void*, int row, int column, const QString& area)
{
    const int kind = nSign < 1 ? 1 : 0;
    CChKh customers(kind);
    return DescribeRowCode(text, row, column, area, nCustomerKey, 81, 89, customers, kind);
}

bool CChWLYeDoc::LoadRows()
{
    QStringList codes;
    QList<double> amounts;
    const int count = CStockDocEngine::QueryAccountBalances(m_pDb, nSign, sTime, nLedgerKind, GetUnitCode(),
                                                            sCustomerGroup, &codes, &amounts);
    // A negative count means the query failed. The rows are still reset, to none, before FALSE is
    // returned.
    ResetRows(std::max(count, 0));
    if (count < 0)
        return false;
    // A failed read of the customer columns does not stop the amounts from being filled in; it is
    // reported through the result at the end.
    const bool read = FillCustomerColumns(codes, 81);
    const int at = FindValueColumn(122);
    for (int i = 0; i < count; ++i) {
        SetKeyCell(i, 0, codes[i]);
        SetCell(i, at, DoubleToText(amounts[i]));
    }
    return read;
}

// ===== Balance and turnover ======================================================================

void CChWLFseDoc::LoadOpenParams()
{
    // The base tests for form 157 and would set -1 for form 160, so the side has to be decided
    // again after it.
    CChWLYeDoc::LoadOpenParams();
    nSign = GetFormId() == 160 ? 1 : -1;
}

bool CChWLFseDoc::RunOpenDialog()
{
    // Both values must be set before the base call, which runs the dialog. 889 is the variant with
    // a start and an end, and it replaces the 835 set on loading.
    nDialogId = 889;
    bPeriodRange = 1;
    if (!CChWLYeDoc::RunOpenDialog())
        return false;
    // The time follows the chosen period (the ledger opened from a row and the next opening).
    sTime = sPeriod[1];
    return true;
}

void CChWLFseDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    definition.sName = FormatString("应%s货款余额及发生额表", GetPayReceiveChar(nSign));
    definition.nOpen = 0;
    definition.nTopNum = 1;
}

void CChWLFseDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    AddSequenceColumn(definition);
    AddCustomerColumns(definition, 81);
    const bool pay = nSign == 1;
    const QString side = GetPayReceiveChar(nSign);
    // Ids 120 to 123 follow the order of the four sums in LoadRows. The captions of 121 and 122
    // swap with the side: the settled amount comes first on the pay side, the owed amount on the
    // receive side.
    definition.AddColumn(120, 1414, 2, 2, QStringLiteral("期初余额/NUMBER/RIGHT"));
    definition.AddColumn(121, 1414, 2, 2, FormatString("%s%s发生额/NUMBER/RIGHT", pay ? "已" : "应", side));
    definition.AddColumn(122, 1414, 2, 2, FormatString("%s%s发生额/NUMBER/RIGHT", pay ? "应" : "已", side));
    definition.AddColumn(123, 1414, 2, 2, QStringLiteral("期末余额/NUMBER/RIGHT"));
    CKxDoc::MakeDefaultColumns(definition);
}

void CChWLFseDoc::SetPrintVariables()
{
    // The base sets #ch_time from sTime alone, so it has to run before the range is set under the
    // same name.
    CChWLYeDoc::SetPrintVariables();
    SetPrintVariable(QStringLiteral("#ch_time"), FormatDateRangeText(sPeriod[0], sPeriod[1], QString(), 1),
                     QStringLiteral("时间"));
}

bool CChWLFseDoc::LoadRows()
{
    QStringList codes;
    QList<double> sums[4];
    const int count = CStockDocEngine::QueryAccountBalanceMovements(
        m_pDb, nSign, sPeriod[0], sPeriod[1], nLedgerKind, GetUnitCode(), sCustomerGroup, &codes, sums);
    ResetRows(std::max(count, 0));
    if (count < 0)
        return false;
    const bool read = FillCustomerColumns(codes, 81);
    int at[4];
    // sums[k] belongs to column 120 + k, so sums[3], the closing balance, goes to column 123.
    for (int k = 0; k < 4; ++k)
        at[k] = FindValueColumn(120 + k);
    for (int i = 0; i < count; ++i) {
        SetKeyCell(i, 0, codes[i]);
        for (int k = 0; k < 4; ++k)
            SetCell(i, at[k], DoubleToText(sums[k][i]));
    }
    return read;
}

// ===== The view ==================================================================================

CChWLYeView::CChWLYeView(QWidget* parent) : CPchView(parent)
{
}

CChWLYeView::~CChWLYeView() = default;

void CChWLYeView::OnPrepareContextMenu(QMenu* menu)
{
    const CPchDoc* doc = GetPchDoc();
    // Without a document the entry is worded for the pay side.
    InsertMenuItems(menu, {{43040, FormatString("查应%s货款明细账", GetPayReceiveChar(doc ? doc->nSign : 1))}});
}

// Asking for a cell's choices opens the ledger instead, whichever column is current. The result is
// 1 even when there is no suitable document to open it from.
int CChWLYeView::ShowCurrentCellChoices()
{
    OnCustomerLedger();
    return 1;
}

bool CChWLYeView::OnCommand(int id)
{
    if (id == 43040) {
        OnCustomerLedger();
        return true;
    }
    return CPchView::OnCommand(id);
}

void CChWLYeView::OnCustomerLedger()
{
    // A document of another type is ignored. After the turnover report's dialog, sTime is the end
    // of the chosen period, so that is the time handed to the ledger.
    if (auto* doc = dynamic_cast<CChYeDoc*>(GetDocument()))
        OpenCustomerLedger(doc->sTime);
}

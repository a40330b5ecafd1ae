/*
 * Lists the settled documents of one side, chosen by nSign, for a period. The open dialog supplies
 * period, account, customer, ledger kind and operators; LoadData passes them to the stock document
 * engine and writes one row per record returned. Besides its visible cells each row carries four
 * key cells (customer, document, document kind, account), from which the cell tips find their
 * codes. The field numbers given in MakeDefaultColumns are the ones LoadData and GetCellTip look
 * for, so they have to change together.
 */
#include "ChDeshMxbDoc.h"

#include "AccountingPeriods.h"
#include "BusyWindow.h"
#include "ChCodeTables.h"
#include "ChJsBaseDlg.h"
#include "FormDefinition.h"
#include "KxDate.h"
#include "KxDocTemplate.h"
#include "KxNumber.h"
#include "KxOperaters.h"
#include "KxText.h"
#include "StockDocEngine.h"

#include <QMenu>

namespace {

// The name of the record whose code is `code` in `table`; the code itself when none has it.
QString NameOrCode(CKxTab& table, CKxDatabase* db, int variant, const QString& code, const QString& unit)
{
    // No code means no restriction and prints as nothing, without a lookup.
    if (code.isEmpty())
        return QString();
    if (table.LoadByKey(db, variant, code, nullptr, CKxTab::MATCH_KEY, &unit, 0) > 0)
        return table.NameValue();
    return code;
}

} // namespace

CChDeshMxbDoc::CChDeshMxbDoc() = default;
CChDeshMxbDoc::~CChDeshMxbDoc() = default;

void CChDeshMxbDoc::LoadOpenParams()
{
    // Must equal the number of key cells LoadData writes, 0 to 3. The account in cell 3 has no key
    // member of its own; GetCellTip names that cell directly.
    m_nExtraCells = 4;
    m_nTotalRows = 1;
    // Form 162 is the list for sign 1; any other form id gives -1.
    nSign = GetFormId() == 162 ? 1 : -1;
    nCustomerKey = 0;
    nDocNumberKey = 1;
    nDocKindKey = 2;
    nItemKey = -1;
    // Read in exactly the order in which SaveOpenMode writes them; a parameter added or moved in
    // one place only would shift the ones after it.
    const QStringList& texts = PeriodOpenTexts(kParameterCount);
    sPeriod[0] = texts[0];
    sPeriod[1] = texts[1];
    sAccount = texts[2];
    sCustomer = texts[3];
    nLedgerKind = TextToInt(texts[4]);
    bRange = TextToInt(texts[5]);
    sOperators[0] = texts[6];
    sOperators[1] = texts[7];
}

void CChDeshMxbDoc::SaveOpenMode()
{
    if (m_pTemplate)
        m_pTemplate->m_openModes = {sPeriod[0], sPeriod[1], sAccount, sCustomer, QString::number(nLedgerKind),
                                    QString::number(bRange), sOperators[0], sOperators[1]};
    CPchDoc::SaveOpenMode();
}

bool CChDeshMxbDoc::RunOpenDialog()
{
    // The list shows documents: it needs the right to query them.
    if (!CStockDocEngine::CheckFlowStepRights(0, 7, nSign, -2, true))
        return false;
    // The dialog works on copies, so a cancel leaves the document's parameters as they were.
    CChJsBaseDlg dlg(m_pDb, 837);
    dlg.m_record.F = nSign;
    dlg.m_record.JNO = sAccount;
    dlg.m_record.FNO = sCustomer;
    // Slots 5 and 6 hold the cashier and the reviewer, the same slots LoadData reads from each
    // record.
    dlg.m_record.OPR[5] = sOperators[0];
    dlg.m_record.OPR[6] = sOperators[1];
    dlg.m_bRange = bRange;
    dlg.m_nLedgerKind = nLedgerKind;
    // A date is yyyymmdd text: "20240315" is split into "2024", "03" and "15". The dialog has a
    // single year, taken from the start, so both ends of the period lie in that year.
    dlg.m_strYear = sPeriod[0].left(4);
    dlg.m_strMonth1 = sPeriod[0].mid(4, 2);
    dlg.m_strDay1 = sPeriod[0].mid(6);
    dlg.m_strMonth2 = sPeriod[1].mid(4, 2);
    dlg.m_strDay2 = sPeriod[1].mid(6);
    if (dlg.DoModal() != IDOK)
        return false;
    bRange = dlg.m_bRange;
    sAccount = dlg.m_record.JNO;
    sCustomer = dlg.m_record.FNO;
    nLedgerKind = dlg.m_nLedgerKind;
    sOperators[0] = dlg.m_record.OPR[5];
    sOperators[1] = dlg.m_record.OPR[6];
    sPeriod[0] = dlg.m_strYear + dlg.m_strMonth1 + dlg.m_strDay1;
    // Without "至" the period is its start alone.
    sPeriod[1] = bRange ? dlg.m_strYear + dlg.m_strMonth2 + dlg.m_strDay2 : sPeriod[0];
    return true;
}

void CChDeshMxbDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    definition.sName = FormatString("实%s货款明细表", GetPayReceiveChar(nSign));
    definition.nOpen = 0;
    definition.nTopNum = 2;
}

void CChDeshMxbDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    // The last two digits of a column's type are its field number: 101 is field 1, the one
    // LoadData finds with FindValueColumn(1).
    definition.AddColumn(101, 303, 0, 0, QStringLiteral("月/MDBSTRING/MID"));
    definition.AddColumn(102, 303, 0, 0, QStringLiteral("日/MDBSTRING/MID"));
    definition.AddColumn(103, 1616, 0, 0, QStringLiteral("单号/MDBSTRING/LEFT"));
    definition.AddColumn(4, 2020, 0, 0, QStringLiteral("摘要/MDBSTRING/LEFT"));
    AddCustomerColumns(definition, 81);
    AddAccountColumns(definition, 70);
    definition.AddColumn(22, 1414, 2, 2, QStringLiteral("金额/NUMBER/RIGHT"));
    definition.AddColumn(50, 1010, 0, 0, FormatString("%s款员/MDBSTRING/LEFT", GetPayReceiveChar(nSign)));
    definition.AddColumn(51, 1010, 0, 0, QStringLiteral("复核/MDBSTRING/LEFT"));
    // Plain field numbers, without the hundreds. The summary (4) and the reviewer (51) are defined
    // but not among the columns shown by default.
    SetShownColumns(definition, {1, 2, 3, 71, 82, 22, 50});
    MarkValueColumns(definition);
}

void CChDeshMxbDoc::MakeDefaultHeadNotes(CFormDefinition& definition)
{
    const QString side = GetPayReceiveChar(nSign);
    definition.aNotes.clear();
    // The names starting with # are filled by SetModulePrintVariables and must be spelled alike in
    // both methods.
    definition.AddHeadNote(0, 1, 45, 1, 0, QStringLiteral("时间"), QStringLiteral("#ch_time"));
    definition.AddHeadNote(0, 0, 0, 1, 0, QStringLiteral("客户"), QStringLiteral("客户：#ch_kh"));
    definition.AddHeadNote(0, 1, 0, 1, 0, QStringLiteral("账户"), QStringLiteral("账户：#ch_dsh"));
    definition.AddHeadNote(0, 0, 80, 1, 0, FormatString("%s款员", side), FormatString("%s款：#ch_js", side));
    definition.AddHeadNote(0, 1, 80, 1, 0, QStringLiteral("复核员"), QStringLiteral("复核：#ch_fh"));
    SetPageFootFields(definition.aNotes);
}

void CChDeshMxbDoc::SetModulePrintVariables()
{
    const QString unit = GetUnitCode();
    // Sign 1 uses variant 0 of the customer table and sign -1 variant 1; GetCellTip makes the same
    // choice, so heading and tips look in the same table.
    const int kind = nSign < 1 ? 1 : 0;
    CChKh customers(kind);
    CChDesh accounts;
    SetPrintVariable(QStringLiteral("#ch_time"), FormatDateRangeText(sPeriod[0], sPeriod[1], QString(), 1),
                     QStringLiteral("时间"));
    SetPrintVariable(QStringLiteral("#ch_kh"), NameOrCode(customers, m_pDb, kind, sCustomer, unit),
                     QStringLiteral("客户"));
    SetPrintVariable(QStringLiteral("#ch_dsh"), NameOrCode(accounts, m_pDb, 0, sAccount, unit),
                     QStringLiteral("账户"));
    SetPrintVariable(QStringLiteral("#ch_js"), GetOperatorName(sOperators[0]),
                     FormatString("%s款员", GetPayReceiveChar(nSign)));
    SetPrintVariable(QStringLiteral("#ch_fh"), GetOperatorName(sOperators[1]), QStringLiteral("复核员"));
}

void CChDeshMxbDoc::GetCommandText(int command, bool& remove, QString& text)
{
    // The base answers first, so that its verdict on the two commands can be replaced: both are
    // kept and given their own text.
    CPchDoc::GetCommandText(command, remove, text);
    if (command == 43040 || command == 43043) {
        remove = false;
        text = command == 43040 ? QStringLiteral("查往来账") : QStringLiteral("查单据");
    }
}

QString CChDeshMxbDoc::GetCellTip(QString& text, void*, int row, int column, const QString& area)
{
    text.clear();
    // A shown column is first mapped to its place in the definition; a column without one has no
    // tip.
    const int position = m_columnPositions.value(column, -1);
    if (position < 0 || position >= m_def.aColumns.size())
        return text;
    // Fields 81 to 89 describe the customer from key cell 0, fields 71 to 79 the account from key
    // cell 3; other fields get an empty tip.
    const int field = m_def.aColumns[position].nType % 100;
    if (field >= 81 && field <= 89) {
        const int kind = nSign < 1 ? 1 : 0;
        CChKh customers(kind);
        return DescribeRowCode(text, row, column, area, 0, 81, 89, customers, kind);
    }
    if (field >= 71 && field <= 79) {
        CChDesh accounts;
        return DescribeRowCode(text, row, column, area, 3, 71, 79, accounts, 0);
    }
    return text;
}

void CChDeshMxbDoc::LoadData()
{
    // A statement that fails has been shown by the database; the list then has no rows.
    CBusyWindow busy;
    CStockDocEngineArray records;
    if (CStockDocEngine::LoadSettledDocuments(m_pDb, nSign, sPeriod, nLedgerKind, GetUnitCode(), sAccount, sCustomer,
                                              sOperators, &records)
        < 0)
        records.clear();
    const int count = int(records.size());
    ResetRows(count);
    // Each record adds an entry, even an empty or repeated code, so that the position in the lists
    // equals the row number.
    QStringList customers, accounts;
    for (const CStockDocEngine& r : std::as_const(records)) {
        customers.append(r.FNO);
        accounts.append(r.JNO);
    }
    FillCustomerColumns(customers, 81);
    FillAccountColumns(accounts, 70);
    const int month = FindValueColumn(1), day = FindValueColumn(2), number = FindValueColumn(3),
              summary = FindValueColumn(4), amount = FindValueColumn(22), collector = FindValueColumn(50),
              reviewer = FindValueColumn(51);
    // Thousands of rows name a few operators: each name is looked up once a load.
    QHash<QString, QString> operatorNames;
    const auto operatorName = [&operatorNames](const QString& code) {
        auto found = operatorNames.constFind(code);
        if (found == operatorNames.constEnd())
            found = operatorNames.insert(code, GetOperatorName(code));
        return *found;
    };
    for (int i = 0; i < count; ++i) {
        const CStockDocEngine& r = records[i];
        SetKeyCell(i, 0, r.FNO);
        // A record without a document number gets an empty key cell and an empty number, and a
        // negative kind leaves its key cell empty.
        SetKeyCell(i, 1, r.DH.isEmpty() ? QString() : r.GetDocKeyText(0));
        SetKeyCell(i, 2, r.YW < 0 ? QString() : QString::number(r.YW));
        SetKeyCell(i, 3, r.JNO);
        // T is yyyymmdd text: "20240315" shows month "03" and day "15".
        SetCell(i, month, r.T.mid(4, 2));
        SetCell(i, day, r.T.mid(6, 2));
        // The short name of the business type goes before the number, so equal numbers of
        // different types can be told apart.
        SetCell(i, number, r.DH.isEmpty() ? QString() : GetBusinessTypeShortName(0, r.YW, r.F) + r.DH);
        SetCell(i, summary, r.MRY);
        SetCell(i, amount, DoubleToText(RoundDouble(r.WLK, 2)));
        // Both operator columns may be absent; the test then also saves looking up the names.
        if (collector >= 0)
            SetCell(i, collector, operatorName(r.OPR[5]));
        if (reviewer >= 0)
            SetCell(i, reviewer, operatorName(r.OPR[6]));
    }
}

// ===== The view ==================================================================================

CChDeshMxbView::CChDeshMxbView(QWidget* parent) : CPchView(parent)
{
}

CChDeshMxbView::~CChDeshMxbView() = default;

void CChDeshMxbView::OnPrepareContextMenu(QMenu* menu)
{
    // Without a document the menu text falls back to the wording of sign 1.
    const CPchDoc* doc = GetPchDoc();
    InsertMenuItems(menu, {{43040, FormatString("查应%s货款明细账", GetPayReceiveChar(doc ? doc->nSign : 1))},
                           {43043, QStringLiteral("查单据")}});
}

bool CChDeshMxbView::OnCommand(int id)
{
    // The ids are those put into the menu and named in GetCommandText; anything else goes to the
    // base.
    if (id == 43040) {
        OnCustomerLedger();
        return true;
    }
    if (id == 43043) {
        OnSourceDocument();
        return true;
    }
    return CPchView::OnCommand(id);
}

void CChDeshMxbView::OnCustomerLedger()
{
    // The ledger is opened with the end of the period, which equals the start when no range was
    // chosen. With another document type, or none, nothing happens.
    if (auto* doc = dynamic_cast<CChDeshMxbDoc*>(GetDocument()))
        OpenCustomerLedger(doc->sPeriod[1]);
}

void CChDeshMxbView::OnSourceDocument()
{
    OpenSourceDocument(-1);
}

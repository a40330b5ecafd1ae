/*
 * Adds up recorded payments or receipts in memory: one row per operator, with a count and an
 * amount column for each fund account and for the total. The side comes from the form id in
 * LoadOpenParams and is kept in nSign, which the title, the headings and the query all read, so
 * the parameters must be loaded before anything is built. The account code travels inside the
 * column formula text, after DJ or JE, and LoadData reads it back from there. The dialog edits its
 * own copy of the conditions, which RunOpenDialog takes over only on OK.
 */
#include "ChDeshRptDoc.h"

#include "AccountingPeriods.h"
#include "BusyWindow.h"
#include "ChCodeTables.h"
#include "ChYeDlg.h"
#include "FormDefinition.h"
#include "KxDate.h"
#include "KxDocTemplate.h"
#include "KxComboHelpers.h"
#include "KxLayout.h"
#include "KxNumber.h"
#include "KxOperaters.h"
#include "KxTabArray.h"
#include "KxText.h"
#include "StockDocEngine.h"
#include "StockReportVocabulary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QPushButton>

namespace {

// One runner is shared by all documents of this class. As a function-local static it is built on
// first use, so it does not depend on the order in which other statics start.
CChDeshRptDoc::ConditionRunner& DeshRunnerSlot()
{
    static CChDeshRptDoc::ConditionRunner runner;
    return runner;
}


} // namespace

CChDeshRptDoc::CChDeshRptDoc() = default;
CChDeshRptDoc::~CChDeshRptDoc() = default;

// Hands back the runner that was set before, so a caller can restore it afterwards. Setting an
// empty one brings the dialog back.
CChDeshRptDoc::ConditionRunner CChDeshRptDoc::SetConditionRunner(ConditionRunner runner)
{
    ConditionRunner previous = std::move(DeshRunnerSlot());
    DeshRunnerSlot() = std::move(runner);
    return previous;
}

void CChDeshRptDoc::LoadOpenParams()
{
    m_nExtraCells = 0;
    m_nTotalRows = 1;
    // Form 164 gives 1 and every other form -1; nothing later changes the sign.
    nSign = GetFormId() == 164 ? 1 : -1;
    // The indexes 0 to 3 must keep the order in which SaveOpenMode writes the texts.
    const QStringList& texts = PeriodOpenTexts(kParameterCount);
    sPeriod[0] = texts[0];
    sPeriod[1] = texts[1];
    nLedgerKind = TextToInt(texts[2]);
    bRange = TextToInt(texts[3]);
}

void CChDeshRptDoc::SaveOpenMode()
{
    if (m_pTemplate)
        m_pTemplate->m_openModes = {sPeriod[0], sPeriod[1], QString::number(nLedgerKind), QString::number(bRange)};
    CPchDoc::SaveOpenMode();
}

bool CChDeshRptDoc::RunOpenDialog()
{
    // A runner replaces the dialog completely: it has to set the period, ledger kind and range
    // flag on the document itself, and its result decides whether the document opens.
    if (DeshRunnerSlot())
        return DeshRunnerSlot()(this);
    // This definition is filled only to get the form's name for the dialog title; the document's
    // own definition is not touched.
    CFormDefinition definition;
    MakeDefaultDefinition(definition);
    CChDeshRptDlg dlg(m_pDb);
    dlg.m_strTitle = definition.sName;
    dlg.m_bRange = bRange;
    dlg.m_nLedgerKind = nLedgerKind;
    dlg.m_nSign = nSign;
    // Dates are plain digits cut by position: 20240315 becomes 2024, 03 and 15, while 202403
    // leaves the day empty.
    dlg.m_strYear1 = sPeriod[0].left(4);
    dlg.m_strMonth1 = sPeriod[0].mid(4, 2);
    dlg.m_strDay1 = sPeriod[0].mid(6);
    dlg.m_strYear2 = sPeriod[1].left(4);
    dlg.m_strMonth2 = sPeriod[1].mid(4, 2);
    dlg.m_strDay2 = sPeriod[1].mid(6);
    // On cancel the members keep their former values, since the dialog worked on copies.
    if (dlg.DoModal() != IDOK)
        return false;
    bRange = dlg.m_bRange;
    nLedgerKind = dlg.m_nLedgerKind;
    // The parts are joined without separators, the reverse of the cutting above, so an empty month
    // or day simply gives a shorter text.
    sPeriod[0] = dlg.m_strYear1 + dlg.m_strMonth1 + dlg.m_strDay1;
    // Without "至" the period is its start alone.
    sPeriod[1] = bRange ? dlg.m_strYear2 + dlg.m_strMonth2 + dlg.m_strDay2 : sPeriod[0];
    return true;
}

void CChDeshRptDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    definition.sName = FormatString("实%s货款汇总表", GetPayReceiveChar(nSign));
    definition.nOpen = 0;
    // Two heading rows are needed to put the account name above its count and amount.
    definition.nTopNum = 2;
}

// Both lists grow together, so one index means the same account in each. They are appended to, not
// cleared. Columns and heading blocks are built from separate calls and match only because both
// use this same load and order.
void CChDeshRptDoc::LoadAccounts(QStringList& codes, QStringList& names)
{
    CChDesh table;
    CKxTabArray records;
    const QString unit = GetUnitCode();
    table.LoadByKey(m_pDb, 0, QString(), &records, CKxTab::MATCH_BRANCH, &unit, 0);
    for (int i = 0; i < records.GetSize(); ++i) {
        codes.append(records[i].CodeValue());
        names.append(records[i].NameValue());
    }
}

void CChDeshRptDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    const QString side = GetPayReceiveChar(nSign);
    definition.AddColumn(101, 404, 0, 0, FormatString("%s款员代码/MDBSTRING/MID", side));
    definition.AddColumn(102, 1010, 0, 0, FormatString("%s款员姓名/MDBSTRING/LEFT", side));
    QStringList codes, names;
    LoadAccounts(codes, names);
    for (int k = 0; k < codes.size(); ++k) {
        // Between the slashes, counted from 0, part 3 is 0011, whose last digit marks a summed
        // column for LoadData, and part 5 is DJ or JE plus the account code, such as DJ01.
        // Changing this layout means changing LoadData too.
        definition.AddColumn(100, 606, 0, 0, FormatString("单据数(%s)/NUMBER/RIGHT/0011/0/DJ%s", names[k], codes[k]));
        definition.AddColumn(100, 1212, 2, 2, FormatString("金额(%s)/NUMBER/RIGHT/0011/0/JE%s", names[k], codes[k]));
    }
    // No account code follows DJ and JE here, which LoadData takes as every account.
    definition.AddColumn(100, 606, 0, 0, QStringLiteral("单据数(合计)/NUMBER/RIGHT/0011/0/DJ"));
    definition.AddColumn(100, 1212, 2, 2, QStringLiteral("金额(合计)/NUMBER/RIGHT/0011/0/JE"));
    definition.AddColumn(103, 1010, 0, 0, QStringLiteral("备注/MDBSTRING/LEFT"));
    CKxDoc::MakeDefaultColumns(definition);
}

void CChDeshRptDoc::MakeDefaultHeadingBlocks(CFormDefinition& definition)
{
    const int rows = definition.nTopNum;
    // A single heading row has no room for grouped headings, so the base class makes plain ones.
    if (rows < 2) {
        CKxDoc::MakeDefaultHeadingBlocks(definition);
        return;
    }
    definition.aBlocks.clear();
    AddColumnHeadingBlocks(definition, {3});
    int first = -1;
    QList<int> found;
    // Code and name share one heading only when both columns are found; otherwise each gets its
    // own.
    if (CheckColumnsByList(definition, first, found, {1, 2}) && found.size() == 2)
        definition.aBlocks.append(
            CFormItem(first + 1, 1, first + 2, rows, FormatString("%s款员", GetPayReceiveChar(nSign))));
    else
        AddColumnHeadingBlocks(definition, {1, 2});
    QStringList codes, names;
    LoadAccounts(codes, names);
    names.append(QStringLiteral("合计"));
    // With 2 rows half is 1; with 3 it is still 1, and the lower captions then cover rows 2 and 3.
    const int half = rows / 2;
    for (int k = 0; k < names.size(); ++k) {
        // The pairs start at column 3, after the two operator columns: k = 0 covers 3 and 4, k = 1
        // covers 5 and 6. The total was appended last to the names, so it lands on the last pair,
        // as in MakeDefaultColumns.
        definition.aBlocks.append(CFormItem(3 + 2 * k, 1, 4 + 2 * k, half, names[k]));
        definition.aBlocks.append(CFormItem(3 + 2 * k, half + 1, 3 + 2 * k, rows, QStringLiteral("单据数")));
        definition.aBlocks.append(CFormItem(4 + 2 * k, half + 1, 4 + 2 * k, rows, QStringLiteral("金额")));
    }
}

void CChDeshRptDoc::MakeDefaultHeadNotes(CFormDefinition& definition)
{
    definition.aNotes.clear();
    definition.AddHeadNote(0, 0, 45, 1, 0, QStringLiteral("时间"), QStringLiteral("#ch_time"));
    SetPageFootFields(definition.aNotes);
}

void CChDeshRptDoc::SetModulePrintVariables()
{
    SetPrintVariable(QStringLiteral("#ch_time"), FormatDateRangeText(sPeriod[0], sPeriod[1], QString(), 1),
                     QStringLiteral("时间"));
}

void CChDeshRptDoc::LoadData()
{
    CBusyWindow busy;
    CStockDocEngineArray records;
    const QString dates[2] = {sPeriod[0], sPeriod[1]};
    const QString operators[2];
    // A failed query counts as no documents, so no partly read figures are shown.
    if (CStockDocEngine::LoadSettledDocuments(m_pDb, nSign, dates, nLedgerKind, GetUnitCode(), QString(), QString(),
                                              operators, &records)
        < 0)
        records.clear();
    CKxOperaters table;
    CKxTabArray people;
    table.LoadByKey(m_pDb, 0, QString(), &people, CKxTab::MATCH_BRANCH, nullptr, -1);
    // Every operator gets a row at first; those without figures are removed at the end.
    ResetRows(people.GetSize());
    const int codeAt = FindValueColumn(1), nameAt = FindValueColumn(2);
    QHash<QString, int> rowOf;
    // Going backwards lets the first of two equal codes win, because a later insert replaces the
    // earlier one in the hash.
    for (int i = people.GetSize() - 1; i >= 0; --i) {
        rowOf.insert(people[i].CodeValue(), i);
        SetCell(i, codeAt, people[i].CodeValue());
        SetCell(i, nameAt, people[i].NameValue());
    }
    // The summed columns: position, what they count and of which account (empty: all).
    struct Figure
    {
        int position;
        bool count;
        QString account;
    };
    QList<Figure> figures;
    for (int n = 0; n < m_nShownColumns; ++n) {
        const CFormItem& column = m_def.aColumns[m_columnPositions[n]];
        // Figures are stored by shown position n, which indexes the cells of a row, while the
        // formula is looked up through the column's place in the definition.
        if (column.sFormula.section(u'/', 3, 3).mid(3, 1) != QLatin1String("1"))
            continue;
        const QString variable = column.sFormula.section(u'/', 5, 5);
        // DJ01 counts documents of account 01; a bare JE adds up the amounts of all accounts.
        if (variable.startsWith(QLatin1String("DJ")) || variable.startsWith(QLatin1String("JE")))
            figures.append({n, variable.startsWith(QLatin1String("DJ")), variable.mid(2)});
    }
    for (const CStockDocEngine& record : std::as_const(records)) {
        // A document whose step 5 operator is not in the list is left out of the totals as well.
        const auto found = rowOf.constFind(record.OPR[5]);
        if (found == rowOf.constEnd())
            continue;
        QStringList& row = m_rows[*found];
        for (const Figure& f : std::as_const(figures)) {
            if (!f.account.isEmpty() && f.account != record.JNO)
                continue;
            // The cell text itself is the running total. Rounding after each addition stops binary
            // remainders from piling up: 0.1 + 0.2 is stored as 0.3.
            const double value = TextToDouble(row[f.position]);
            row[f.position] = f.count ? DoubleToText(RoundDouble(value + 1, 0))
                                      : DoubleToText(RoundDouble(value + record.WLK, 2));
        }
    }
    // Removing from the end leaves the indexes still to be visited unchanged. The flags run
    // parallel to the rows, so both must lose the same index.
    for (int r = int(m_rows.size()) - 1; r >= 0; --r) {
        bool empty = true;
        for (int n = 0; n < m_nShownColumns && empty; ++n)
            empty = n == codeAt || n == nameAt || m_rows[r][n].isEmpty();
        if (empty) {
            m_rows.removeAt(r);
            m_rowFlags.removeAt(r);
        }
    }
}

// ===== The dialog ================================================================================

CChDeshRptDlg::CChDeshRptDlg(CKxDatabase* db, int templateId, QWidget* parent)
    : CKxVrkDlg(templateId, db, parent, 128)
{
    m_bEnterMovesFocus = false;
    m_bMonthOptional = true;
    setWindowTitle(QStringLiteral("打开实收货款汇总表"));
    AddReportRowLabel(this, 1070, "&U.单位：", 7);
    PlaceReportControl(new QComboBox(this), 2001, ReportDialogUnits(49, 7, 150, 12));
    AddReportRowLabel(this, 0, "&T.时间：", 23);
    PlaceReportControl(new QComboBox(this), 2007, ReportDialogUnits(49, 23, 40, 12));
    PlaceReportControl(new QComboBox(this), 2008, ReportDialogUnits(91, 23, 30, 12));
    PlaceReportControl(new QComboBox(this), 2009, ReportDialogUnits(123, 23, 30, 12));
    PlaceReportControl(new QCheckBox(QStringLiteral("至"), this), 2013, ReportDialogUnits(155, 23, 18, 12));
    PlaceReportControl(new QComboBox(this), 2010, ReportDialogUnits(175, 23, 40, 12));
    PlaceReportControl(new QComboBox(this), 2011, ReportDialogUnits(217, 23, 30, 12));
    PlaceReportControl(new QComboBox(this), 2012, ReportDialogUnits(249, 23, 30, 12));
    AddReportRowLabel(this, 1425, "&Z.账簿：", 39);
    PlaceReportControl(new QComboBox(this), 2015, ReportDialogUnits(49, 39, 150, 12));
    auto* ok = new QPushButton(QStringLiteral("&S.确定"), this);
    ok->setDefault(true);
    PlaceReportControl(ok, IDOK, ReportDialogUnits(195, 58, 42, 14));
    PlaceReportControl(new QPushButton(QStringLiteral("&X.取消"), this), IDCANCEL, ReportDialogUnits(239, 58, 42, 14));
    // The height is the buttons' top at 58, their height of 14 and a margin of 16.
    resize(ReportDialogUnits(0, 0, 288, 58 + 14 + 16).size());
}

CChDeshRptDlg::~CChDeshRptDlg() = default;

bool CChDeshRptDlg::OnInitDialog()
{
    if (!CKxVrkDlg::OnInitDialog())
        return false;
    // The title member is set after construction, so the constructor could only put a fixed text.
    setWindowTitle(QStringLiteral("打开") + m_strTitle);
    if (!InitUnitSelector(1070, 2001, 0, 2, QString(), QStringLiteral("全部"))) {
        AlignRowsWith(GetDlgItem(2007), GetDlgItem(2001), 20);
        StretchWindowTo(this, GetDlgItem(IDOK), 30, 16);
    }
    if (auto* kinds = Item<QComboBox>(2015)) {
        m_nLedgerKind = NormalizeLedgerKind(m_nLedgerKind, false, m_pDatabase);
        kinds->clear();
        for (const QString& entry : ListLedgerKinds(false, m_pDatabase)) {
            kinds->addItem(entry);
            // An entry begins with its one-digit kind number; CheckAndSave reads the choice back
            // the same way.
            if (TextToInt(entry.left(1)) == m_nLedgerKind)
                kinds->setCurrentIndex(kinds->count() - 1);
        }
    }
    return true;
}

bool CChDeshRptDlg::CheckAndSave()
{
    // RunOpenDialog reads this member once the dialog has closed. Without the combo it keeps its
    // old value.
    if (auto* kinds = Item<QComboBox>(2015))
        m_nLedgerKind = TextToInt(GetComboSelText(kinds).left(1));
    return CKxVrkDlg::CheckAndSave();
}

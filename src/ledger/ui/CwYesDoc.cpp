/*
 * Builds a balance summary grid in one of two layouts chosen by the form number: units down and
 * accounts across, or accounts down and units across. InitDocument fixes the layout and loads the
 * remembered choices, CanOpen lets an installed asker or the dialog change them, and LoadData
 * sends the column codes and the date bound to the ledger engine and makes rows of the results. A
 * hidden cell after the shown ones carries the row's code, which the cell tips and the view's
 * totals rely on. The mode therefore has to be set before the default columns, loading or tips are
 * used.
 */
#include "CwYesDoc.h"

#include "BusyWindow.h"
#include "CurrentUnitGuard.h"
#include "CwPrj.h"
#include "KxDate.h"
#include "KxDocTemplate.h"
#include "KxDw.h"
#include "KxLayout.h"
#include "LedgerDocParts.h"
#include "KxNumber.h"
#include "KxTabArray.h"
#include "KxTabState.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "LedgerSums.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Must agree with the indexes read in InitDocument and the list written in SaveOpenMode.
constexpr int kYesTexts = 6;

// A single asker shared by all documents of this class. As a local static it is created on first
// use, and while it is empty CanOpen shows the dialog.
CCwYesDoc::OpenAsker& YesOpenAsker()
{
    static CCwYesDoc::OpenAsker asker;
    return asker;
}

// Long titles wrap over the heading rows in pieces of at most ten characters.
QString YesColumnTitle(const QString& title)
{
    return SplitTextEvenly(10, title);
}


} // namespace

CCwYesDoc::CCwYesDoc() = default;
CCwYesDoc::~CCwYesDoc() = default;

// Hands back the previous asker so that a caller can reinstall it afterwards; installing an empty
// one brings the dialog back.
CCwYesDoc::OpenAsker CCwYesDoc::SetOpenAsker(OpenAsker asker)
{
    OpenAsker old = YesOpenAsker();
    YesOpenAsker() = std::move(asker);
    return old;
}

void CCwYesDoc::InitDocument()
{
    // Reserves the cell at index m_nShownColumns, where LoadData stores the row's code.
    m_nExtraCells = 1;
    // Only a form number ending in 6 gives mode 1: 126 % 10 - 5 is 1, while 125 gives 0 and so
    // mode 0.
    m_nMode = m_entry.nForm % 10 - 5 == 1 ? 1 : 0;
    m_nTotalRows = m_nMode == 1 ? 1 : 0;
    const QStringList texts = LoadLedgerOpenTexts(m_pTemplate, kYesTexts);
    m_strYear = texts[0];
    m_strMonth = texts[1];
    m_strDay = texts[2];
    m_bAll = TextToInt(texts[3]);
    m_bRemoveEmpty = TextToInt(texts[4]);
    m_bUnreviewed = TextToInt(texts[5]);
}

bool CCwYesDoc::CanOpen(int)
{
    // Either form shows the balances of units beside the current one.
    if (!CheckUnitAccess(QString(), true))
        return false;
    // The asker replaces the dialog entirely. It gets the document itself and has to store its
    // choices there, since nothing is copied afterwards; returning false cancels the opening.
    if (YesOpenAsker()) {
        if (!YesOpenAsker()(this))
            return false;
    } else {
        // The three flags are passed as unreviewed, remove empty, all, which is not the order of
        // the saved texts. All are ints, so a swapped pair would compile unnoticed.
        CBalanceSummaryOpenDlg dlg(m_pDb, m_nMode, m_nModule, m_strYear, m_strMonth, m_strDay, m_bUnreviewed,
                                   m_bRemoveEmpty, m_bAll, m_entry.sName);
        if (dlg.DoModal() != IDOK)
            return false;
        m_bAll = dlg.m_bAll;
        m_bRemoveEmpty = dlg.m_bRemoveEmpty;
        m_bUnreviewed = dlg.m_bUnreviewed;
        m_strYear = dlg.m_strYear;
        m_strMonth = dlg.m_strMonth;
        m_strDay = dlg.m_strDay;
    }
    // Mode 1 lists the chosen unit's sub-units; mode 0 sums the whole book whatever unit is
    // current, and keeps that unit as its own so that its commands leave the current unit be.
    SetUnit(GetCurrentUnitCode());
    return true;
}

void CCwYesDoc::LoadData()
{
    CBusyWindow busy;
    CLedgerBookContext context(m_pDb, Book());
    QStringList codes;
    QList<int> valueColumns;
    // Each shown column adds an entry to codes, even a text column, so that amounts[n] in a result
    // row belongs to shown column n. An unknown position becomes -1, for which value() yields an
    // empty default.
    for (int n = 0; n < m_nShownColumns; ++n) {
        const int position = m_columnPositions.value(n, -1);
        codes.append(m_formulas.value(position));
        if (m_kinds.value(position) == 1)
            valueColumns.append(n);
    }
    QList<CUnitAmountRow> result;
    // Year "2024", month "03" and day "31" join to "20240331"; with an empty day the bound is just
    // "202403".
    const QString bound = m_strYear + m_strMonth + m_strDay;
    if (m_nMode == 1) {
        CCurrentUnitGuard scope(GetUnitCode());
        context.SumByUnitRows(m_bUnreviewed, m_bAll, m_bRemoveEmpty, bound, codes, result);
    } else {
        context.SumReviewedByUnit(m_bUnreviewed, m_bAll, m_bRemoveEmpty, bound, codes, result);
    }
    m_rows.clear();
    m_rowFlags.clear();
    const int code = FindValueColumn(1);
    const int name = FindValueColumn(2);
    for (const CUnitAmountRow& r : result) {
        QStringList row;
        QString flags;
        MakeEmptyRow(row, flags);
        // Stored apart from the visible code column, so tips and totals still work when the
        // operator has removed that column.
        row[m_nShownColumns] = r.code;
        if (code >= 0)
            row[code] = r.code;
        if (name >= 0)
            row[name] = r.name;
        // Stays true while the amounts of the collected columns lie within 0.001 of zero: 0.0005
        // counts as empty, -0.01 does not. The engine also receives the flag, but this test looks
        // at the columns on show. If no column was collected, the flag remains true and removing
        // empty rows drops them all.
        bool empty = true;
        for (int n : valueColumns) {
            const double amount = r.amounts.value(n);
            row[n] = DoubleToText(amount);
            empty = empty && std::fabs(amount) <= 0.001;
        }
        if (m_bRemoveEmpty && empty)
            continue;
        m_rows.append(row);
        m_rowFlags.append(flags);
    }
}

void CCwYesDoc::SetModulePrintVariables()
{
    SetPrintVariable(QStringLiteral("#book_time"),
                     FormatDateRangeText(m_strYear + m_strMonth + m_strDay, QString(), QString(), 1),
                     QStringLiteral("时间"));
}

void CCwYesDoc::SaveOpenMode()
{
    if (m_pTemplate) {
        // Same order as InitDocument reads them: year, month, day, all, remove empty, unreviewed.
        m_pTemplate->m_openModes = {m_strYear, m_strMonth, m_strDay, QString::asprintf("%d", m_bAll),
                                    QString::asprintf("%d", m_bRemoveEmpty), QString::asprintf("%d", m_bUnreviewed)};
    }
    CKxDoc::SaveOpenMode();
}

void CCwYesDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    definition.sName = m_nMode == 1 ? QStringLiteral("#co_name单位余额汇总表") : QStringLiteral("#co_name科目余额表汇总表");
    definition.nTopNum = 3;
}

void CCwYesDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    definition.AddColumn(m_nMode == 1 ? 1 : 101, 1010, 0, 0, QStringLiteral("代码/STRING/LEFT/0000"));
    definition.AddColumn(102, 2525, 0, 0, QStringLiteral("名称/STRING/LEFT/0000"));
    // The two-argument arg() fills both places in one pass, so a "%2" inside a title is not taken
    // for the code's place.
    const QString spec = QStringLiteral("%1/NUMBER/RIGHT/0011/0/%2");
    if (m_nMode == 1) {
        CCwPrj chart(Book());
        CKxTabArray accounts;
        chart.LoadByKey(m_pDb, Book(), QString(), &accounts, CKxTab::MATCH_CHILDREN, nullptr, 0);
        for (int a = 0; a < accounts.size(); ++a) {
            definition.AddColumn(100, 1212, 2, 2,
                                 spec.arg(YesColumnTitle(accounts[a].NameValue()), accounts[a].CodeValue()));
        }
    } else {
        // The total belongs to no single unit, so its text stops before the field that holds a
        // code in the other amount columns.
        definition.AddColumn(100, 1414, 2, 2, QStringLiteral("合计/NUMBER/RIGHT/0011"));
        const CKxTabArray& units = KxTabState().Units();
        CKxDw unitTable;
        // Column "JA" of the unit table supplies the titles when the table has it; otherwise the
        // unit's name is used.
        const int shortName = unitTable.FindColumn(QStringLiteral("JA"));
        for (int u = 0; u < units.size(); ++u) {
            const QString title = shortName >= 0 ? units[u].TextValue(shortName) : units[u].NameValue();
            definition.AddColumn(100, 1212, 2, 2, spec.arg(YesColumnTitle(title), units[u].CodeValue()));
        }
    }
    CKxDoc::MakeDefaultColumns(definition);
}

int CCwYesDoc::GetColumnKind(const CFormDefinition& definition, int position)
{
    if (position < 0 || position >= definition.aColumns.size())
        return 2;
    return definition.aColumns[position].nType % 100 == 2 ? 1 : 2;
}

void CCwYesDoc::MakeDefaultHeadNotes(CFormDefinition& definition)
{
    definition.aNotes.clear();
    AddLedgerSheetHeadNotes(definition);
}

// Looks up the row's hidden code, among the units in mode 1 and in the chart of accounts under the
// document's unit in mode 0. The text is cleared first, so an early return gives an empty tip.
QString CCwYesDoc::GetCellTip(QString& text, void* view, int row, int column, const QString& area)
{
    text.clear();
    Q_UNUSED(view);
    if (area != QLatin1String("TEXT") || row < 0 || row >= m_rows.size() || column < 0 || column >= m_nShownColumns)
        return text;
    // Types 1, 101 and 102 reduce to 1 or 2 and get a tip; the amount columns of type 100 reduce
    // to 0 and get none.
    const int id = m_def.aColumns.value(m_columnPositions.value(column, -1)).nType % 100;
    if (id < 1 || id > 9)
        return text;
    const QString code = m_rows[row].value(m_nShownColumns);
    if (m_nMode == 1) {
        CKxDw units;
        units.ValidateCodeInput(text, m_pDb, 0, nullptr, code, 0);
    } else {
        CCwPrj chart(Book());
        const QString unit = GetUnitCode();
        chart.ValidateCodeInput(text, m_pDb, Book(), &unit, code, 0);
    }
    return text;
}

// ===== The view ==================================================================================

CCwYesView::CCwYesView(QWidget* parent) : CForthView(parent) {}
CCwYesView::~CCwYesView() = default;

// Adds only rows whose code is as long as the first row's. If the first code is "1001", then
// "1002" is added and "100101" is skipped, which keeps a sub-account from being counted again
// beside its parent. This relies on the first row being of the top level.
void CCwYesView::AddRowToTotals(int row, QList<double>& sums)
{
    CKxDoc* doc = GetKxDoc();
    if (!doc || row < 0 || row >= doc->m_rows.size() || doc->m_rows.isEmpty())
        return;
    const int cell = doc->m_nShownColumns;
    if (doc->m_rows[row].value(cell).size() != doc->m_rows[0].value(cell).size())
        return;
    CForthView::AddRowToTotals(row, sums);
}

// ===== Dialog 788 ===============================================================================

CBalanceSummaryOpenDlg::CBalanceSummaryOpenDlg(CKxDatabase* db, int mode, int module, const QString& year,
                                               const QString& month, const QString& day, int unreviewed,
                                               int removeEmpty, int all, const QString& name, QWidget* parent)
    : CKxVrkDlg(788, db, parent), m_nMode(mode), m_nModule(module), m_strName(name), m_bUnreviewed(unreviewed),
      m_bRemoveEmpty(removeEmpty), m_bAll(all)
{
    m_strYear = year;
    m_strMonth = month;
    m_strDay = day;
    m_bDayOptional = true;
    auto* grid = new QGridLayout;
    auto* unitLabel = new QLabel(QStringLiteral("独立核算单位："), this);
    KxSetControlId(unitLabel, 2000);
    auto* unit = new QComboBox(this);
    KxSetControlId(unit, 2001);
    grid->addWidget(unitLabel, 0, 0);
    grid->addWidget(unit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("&T.截止日期："), this), 1, 0);
    auto* date = new QHBoxLayout;
    for (int id : {2004, 2005, 2006}) {
        auto* box = new QComboBox(this);
        KxSetControlId(box, id);
        date->addWidget(box);
    }
    grid->addLayout(date, 1, 1);
    // These ids are the ones DoDataExchange binds to the flags, so both places must change
    // together.
    const struct
    {
        int id;
        const char* text;
    } boxes[] = {{1154, "&A.包含未复核凭证"}, {1155, "&D.去掉空行"}, {1152, "&Z.所有子目"}};
    int r = 2;
    for (const auto& b : boxes) {
        auto* box = new QCheckBox(QString::fromUtf8(b.text), this);
        KxSetControlId(box, b.id);
        grid->addWidget(box, r++, 0, 1, 2);
    }
    LayOutLedgerOpenDlg(this, grid);
    ConnectPeriodControls(this, [this](int id) { OnPeriodChange(id); });
}

CBalanceSummaryOpenDlg::~CBalanceSummaryOpenDlg() = default;

bool CBalanceSummaryOpenDlg::OnInitDialog()
{
    if (!CKxVrkDlg::OnInitDialog())
        return false;
    setWindowTitle(QStringLiteral("打开%1").arg(m_strName));
    // The same flag, m_bAll, means all sub-accounts in mode 0 and all units in mode 1, so the box
    // is relabelled.
    if (m_nMode == 1) {
        if (auto* all = Item<QCheckBox>(1152))
            all->setText(QStringLiteral("&Z.所有单位"));
    }
    // The selector is set up in mode 1 only; if that fails, the row is hidden as well and the
    // current unit stands.
    if (m_nMode != 1 || !InitUnitSelector(-1, -1, -1, 2)) {
        // Mode 0 sums every unit: the unit row is of no use.
        ShowItem(2000, SW_HIDE, 0);
        ShowItem(2001, SW_HIDE, 0);
    }
    // The period lists are filled before UpdateData(false) puts the stored values into the
    // controls.
    FillPeriodControls(this);
    UpdateData(false);
    return true;
}

// Serves both directions: save true reads the boxes into the flags, false shows the flags in the
// boxes. CanOpen copies the flags out after OK.
bool CBalanceSummaryOpenDlg::DoDataExchange(bool save)
{
    CKxVrkDlg::DoDataExchange(save);
    DDX_Check(save, 1152, m_bAll);
    DDX_Check(save, 1155, m_bRemoveEmpty);
    DDX_Check(save, 1154, m_bUnreviewed);
    return true;
}

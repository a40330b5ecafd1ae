/*
 * Produces the cash-flow statement for a unit and period. InitDocument reads the stored choices,
 * CanOpen lets the dialog or an installed asker change them, LoadData turns the engine's items
 * into rows, and SaveOpenMode writes the choices back in the order they were read. The regenerate
 * command has the stored cash-flow rows rebuilt and then refreshes the document. The open dialog
 * edits copies of the choices, which reach the document only after OK.
 */
#include "CashFlowSheetDoc.h"

#include "BusyWindow.h"
#include "KxDate.h"
#include "KxDocTemplate.h"
#include "KxLayout.h"
#include "LedgerDocParts.h"
#include "KxNumber.h"
#include "KxRights.h"
#include "KxTabArray.h"
#include "LedgerSeams.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Has to agree with the indexes read in InitDocument and with the list written in SaveOpenMode.
constexpr int kCashFlowSheetTexts = 7;

CCashFlowSheetDoc::OpenAsker& CashFlowSheetAsker()
{
    // One asker shared by all documents of this type; while it is empty, CanOpen shows the dialog.
    static CCashFlowSheetDoc::OpenAsker asker;
    return asker;
}

} // namespace

CCashFlowSheetDoc::CCashFlowSheetDoc() = default;
CCashFlowSheetDoc::~CCashFlowSheetDoc() = default;

CCashFlowSheetDoc::OpenAsker CCashFlowSheetDoc::SetOpenAsker(OpenAsker asker)
{
    // Handing the returned function back restores the former state, and an empty one brings the
    // dialog back.
    OpenAsker old = CashFlowSheetAsker();
    CashFlowSheetAsker() = std::move(asker);
    return old;
}

void CCashFlowSheetDoc::InitDocument()
{
    m_nExtraCells = 0;
    m_nTotalRows = 0;
    const QStringList texts = LoadLedgerOpenTexts(m_pTemplate, kCashFlowSheetTexts);
    m_strYear = texts[0];
    m_strMonth1 = texts[1];
    m_strMonth2 = texts[2];
    m_strDay1 = texts[3];
    m_strDay2 = texts[4];
    m_bRange = TextToInt(texts[5]);
    m_bUnreviewed = TextToInt(texts[6]);
}

bool CCashFlowSheetDoc::CanOpen(int)
{
    // The asker replaces the whole dialog branch, so it has to set the document's fields itself;
    // its result decides whether the opening goes on.
    if (CashFlowSheetAsker())
        return CashFlowSheetAsker()(this);
    const QString months[2] = {m_strMonth1, m_strMonth2};
    const QString days[2] = {m_strDay1, m_strDay2};
    CCashFlowOpenDlg dlg(m_pDb, m_strYear, months, days, m_bUnreviewed, m_bRange);
    if (dlg.DoModal() != IDOK)
        return false;
    m_strYear = dlg.m_strYear1;
    m_strMonth1 = dlg.m_strMonth1;
    m_strDay1 = dlg.m_strDay1;
    m_bRange = dlg.m_bRange;
    // Without a range the end is copied from the start, since the hidden end boxes may hold other
    // values. Month 03 and day 15 then give 03 and 15 for both ends.
    m_strMonth2 = dlg.m_bRange ? dlg.m_strMonth2 : dlg.m_strMonth1;
    m_strDay2 = dlg.m_bRange ? dlg.m_strDay2 : dlg.m_strDay1;
    m_bUnreviewed = dlg.m_bUnreviewed;
    SetUnit(GetCurrentUnitCode());
    return true;
}

void CCashFlowSheetDoc::LoadData()
{
    CBusyWindow busy;
    // Module 2 reads book 2, and every other module number reads book 1. The context must outlive
    // the loop below, because SumAmount works on its m_lines.
    CLedgerBookContext context(m_pDb, m_nModule == 2 ? 2 : 1);
    CKxTabArray items;
    context.SumCashFlow(GetUnitCode(), m_strYear, m_strMonth1, m_strMonth2, m_strDay1,
                        m_strDay2.isEmpty() ? m_strDay1 : m_strDay2, m_bUnreviewed, items);
    m_rows.clear();
    m_rowFlags.clear();
    // These numbers match the last two digits of the default column types 101, 102 and 110. A form
    // may lack a column; its index is then negative and the cell is skipped.
    const int code = FindValueColumn(1);
    const int name = FindValueColumn(2);
    const int amount = FindValueColumn(10);
    ICashFlowItems* cashFlow = CashFlowItems();
    for (int i = 0; i < items.size(); ++i) {
        QStringList row;
        QString flags;
        MakeEmptyRow(row, flags);
        const QString itemCode = items[i].CodeValue();
        if (code >= 0)
            row[code] = itemCode;
        if (name >= 0)
            row[name] = items[i].NameValue();
        if (amount >= 0) {
            // The items' own sum: by code prefix, outflow items turned positive.
            const double value = cashFlow ? cashFlow->SumAmount(itemCode, context.m_lines) : 0.0;
            // Without the cash-flow service the value is 0, so the item still gets its row.
            row[amount] = DoubleToText(RoundDouble(value, 2));
        }
        // Rows and flags are appended together, so that the same index refers to the same row in
        // both lists.
        m_rows.append(row);
        m_rowFlags.append(flags);
    }
}

void CCashFlowSheetDoc::SetModulePrintVariables()
{
    // Only months enter the text: year 2024 with months 01 and 03 passes 202401 and 202403, and
    // the days are left out.
    SetPrintVariable(QStringLiteral("#book_time"),
                     FormatDateRangeText(m_strYear + m_strMonth1, m_strYear + m_strMonth2, QString(), 1),
                     QStringLiteral("时间"));
}

void CCashFlowSheetDoc::GetCommandText(int command, bool& remove, QString& text)
{
    CKxDoc::GetCommandText(command, remove, text);
    if (command == ID_LEDGER_REGENERATE) {
        // Set after the base class has decided, so this command stays available whatever the base
        // made of it.
        remove = false;
        text = QStringLiteral("重新生成流量表");
    }
}

void CCashFlowSheetDoc::SaveOpenMode()
{
    if (m_pTemplate) {
        // The order must match the indexes in InitDocument, or the next opening would read a month
        // as a day.
        m_pTemplate->m_openModes = {m_strYear,   m_strMonth1, m_strMonth2, m_strDay1, m_strDay2,
                                    QString::asprintf("%d", m_bRange), QString::asprintf("%d", m_bUnreviewed)};
    }
    CKxDoc::SaveOpenMode();
}

void CCashFlowSheetDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    definition.sName = QStringLiteral("现金流量表");
    definition.nTopNum = 3;
}

void CCashFlowSheetDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    definition.AddColumn(101, 1010, 0, 0, QStringLiteral("序号/STRING/LEFT/0000"));
    definition.AddColumn(102, 5050, 0, 0, QStringLiteral("项    目/STRING/LEFT/0000"));
    definition.AddColumn(110, 1414, 2, 2, QStringLiteral("金    额/NUMBER/RIGHT"));
    CKxDoc::MakeDefaultColumns(definition);
}

int CCashFlowSheetDoc::GetColumnKind(const CFormDefinition& definition, int position)
{
    if (position < 0 || position >= definition.aColumns.size())
        return 2;
    // The last two digits of the type tell a value column from the others: 110 leaves 10 and gives
    // 1, 200 leaves 0 and gives 2. A position outside the form also gives 2.
    return definition.aColumns[position].nType % 100 != 0 ? 1 : 2;
}

void CCashFlowSheetDoc::MakeDefaultHeadNotes(CFormDefinition& definition)
{
    definition.aNotes.clear();
    definition.AddHeadNote(0, 0, 0, 1, 0, QStringLiteral("主体"), QStringLiteral("单位：#co_name"));
    AddLedgerSheetHeadNotes(definition);
}

bool CCashFlowSheetDoc::IsCommandEnabled(int command)
{
    if (command == ID_LEDGER_REGENERATE)
        return HasModuleRight(1, QStringLiteral("41"));
    return CKxDoc::IsCommandEnabled(command);
}

bool CCashFlowSheetDoc::OnCommand(int command)
{
    if (command != ID_LEDGER_REGENERATE)
        return CKxDoc::OnCommand(command);
    // The right is checked here too: the command can arrive without its button.
    if (!HasModuleRight(1, QStringLiteral("41")))
        return true;
    if (ICashFlowItems* cashFlow = CashFlowItems())
        cashFlow->RegenerateCashFlow(m_pDb);
    // Refreshed whatever the regeneration's outcome: it reports its own result.
    Refresh();
    return true;
}

// ===== Dialog 792 ===============================================================================

CCashFlowOpenDlg::CCashFlowOpenDlg(CKxDatabase* db, const QString& year, const QString months[2],
                                   const QString days[2], int unreviewed, int range, QWidget* parent)
    : CKxVrkDlg(792, db, parent), m_bUnreviewed(unreviewed)
{
    setWindowTitle(QStringLiteral("打开现金流量表"));
    // One year serves both ends: the end of the range has boxes for month and day only, so a range
    // stays within a year.
    m_strYear1 = m_strYear2 = year;
    m_strMonth1 = months[0];
    m_strMonth2 = months[1];
    m_strDay1 = days[0];
    m_strDay2 = days[1];
    m_bRange = range;
    m_bDayOptional = true;

    auto* grid = new QGridLayout;
    auto* unitLabel = new QLabel(QStringLiteral("单位："), this);
    KxSetControlId(unitLabel, 2000);
    auto* unit = new QComboBox(this);
    KxSetControlId(unit, 2001);
    grid->addWidget(unitLabel, 0, 0);
    grid->addWidget(unit, 0, 1);
    auto* periodLabel = new QLabel(QStringLiteral("&T.时段："), this);
    grid->addWidget(periodLabel, 1, 0);
    auto* period = new QHBoxLayout;
    for (int id : {2004, 2008, 2009}) {
        auto* box = new QComboBox(this);
        KxSetControlId(box, id);
        period->addWidget(box);
    }
    auto* to = new QCheckBox(QStringLiteral("至"), this);
    KxSetControlId(to, 2013);
    period->addWidget(to);
    for (int id : {2011, 2012}) {
        auto* box = new QComboBox(this);
        KxSetControlId(box, id);
        period->addWidget(box);
    }
    grid->addLayout(period, 1, 1);
    auto* unreviewedBox = new QCheckBox(QStringLiteral("&A.包含未复核凭证"), this);
    KxSetControlId(unreviewedBox, 1126);
    grid->addWidget(unreviewedBox, 2, 0, 1, 2);
    LayOutLedgerOpenDlg(this, grid);
    ConnectPeriodControls(this, [this](int id) { OnPeriodChange(id); });
    // Keeps m_bRange and the two end boxes in step with the tick while the dialog is open.
    connect(to, &QCheckBox::toggled, this, [this](bool on) {
        m_bRange = on ? 1 : 0;
        ShowItem(2011, m_bRange ? SW_SHOW : SW_HIDE);
        ShowItem(2012, m_bRange ? SW_SHOW : SW_HIDE);
    });
}

CCashFlowOpenDlg::~CCashFlowOpenDlg() = default;

bool CCashFlowOpenDlg::OnInitDialog()
{
    if (!CKxVrkDlg::OnInitDialog())
        return false;
    // Without units the unit row goes; the laid-out rows close up by themselves.
    if (!InitUnitSelector(-1, -1, -1, 2))
        HideUnitSelector();
    FillPeriodControls(this);
    UpdateData(false);
    // Set explicitly, because a check box sends toggled only when its state changes: a box that
    // starts unticked and stays so would leave the end boxes visible.
    ShowItem(2011, m_bRange ? SW_SHOW : SW_HIDE);
    ShowItem(2012, m_bRange ? SW_SHOW : SW_HIDE);
    return true;
}

bool CCashFlowOpenDlg::DoDataExchange(bool save)
{
    // The base exchange runs first; only the two check boxes are added here.
    CKxVrkDlg::DoDataExchange(save);
    DDX_Check(save, 2013, m_bRange);
    DDX_Check(save, 1126, m_bUnreviewed);
    return true;
}

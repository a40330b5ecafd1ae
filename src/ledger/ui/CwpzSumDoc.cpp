/*
 * Totals the vouchers picked in the voucher directory by account and lets the user move down and
 * up through the chart of accounts. CanOpen has to run before LoadData, because it stores the
 * chosen keys in m_strKeys, which the totals and the print variables read. m_strSelector names the
 * account whose sub-accounts are listed and is empty at the top. DrillDown changes only this
 * selector, and a reload then builds the rows anew. The view turns menu commands into such
 * changes, asks for the reload and finds the row it came from.
 */
#include "CwpzSumDoc.h"

#include "AccountingPeriods.h"
#include "KxClock.h"
#include "KxContext.h"
#include "KxDocTemplate.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"
#include "VoucherDirDlg.h"

#include <QAction>
#include <QMenu>

namespace {

const QString kSumTextArea = QStringLiteral("TEXT");

// The chart's accounts of the summary's book, each with its parent.
QHash<QString, QString> SumChartParents(CKxDatabase* db, int book, QHash<QString, QString>* names = nullptr)
{
    // Maps each account code to its parent's code, read from the chart on every call. The names
    // are collected in the same pass when the caller asks for them.
    QHash<QString, QString> parents;
    CCwPrj reader(book);
    CKxTabArray records;
    reader.SelectRecords(db, book, QString(), QString(), &records);
    for (int i = 0; i < records.GetSize(); ++i) {
        parents.insert(records[i].CodeValue(), records[i].ParentValue());
        if (names)
            names->insert(records[i].CodeValue(), records[i].NameValue());
    }
    return parents;
}

} // namespace

CCwpzSumDoc::CCwpzSumDoc()
{
    m_nBook = 1;
    m_account = CCwPrj(1);
    m_nExtraCells = 1;
}

CCwpzSumDoc::~CCwpzSumDoc() = default;

// Returns a reference, so changes are made in place. With a template the list belongs to it and
// outlives this document; otherwise the document's own list is used.
QStringList& CCwpzSumDoc::OpenParams()
{
    return m_pTemplate ? m_pTemplate->m_openModes : m_ownParams;
}

void CCwpzSumDoc::InitDocument()
{
    if (!m_pDb)
        m_pDb = KxContext().GetDatabase();
    m_nExtraCells = 1;
    m_strSelector.clear();
    m_nAttachments = 0;
    QStringList& params = OpenParams();
    // Only a list that is too short is rebuilt. A list that is already filled keeps the choices
    // made earlier.
    if (params.size() < VOP_KEYS) {
        params.clear();
        for (int i = 0; i < VOP_KEYS; ++i)
            params.append(QString());
        const QDate today = KxClock::Today();
        params[VOP_PERIOD] = today.toString(QStringLiteral("yyyyMM"));
        params[VOP_NUMBER] = QStringLiteral("0001");
        // Joins the environment's m_nPY with today's month and day: 2024 and 5 March give
        // 20240305.
        params[VOP_DATE] = QString::number(GetAppEnvironment().m_nPY) + today.toString(QStringLiteral("MMdd"));
        params[VOP_CAN_REVIEW] = QStringLiteral("-1");
    }
}

void CCwpzSumDoc::ResetDocument()
{
    CCwDoc::ResetDocument();
    // Set after the base reset, so that the hidden cell is counted whatever the base leaves there.
    m_nExtraCells = 1;
}

// Runs the voucher directory and refuses to open when it is cancelled or yields no key. The former
// keys are replaced only after the directory was confirmed.
bool CCwpzSumDoc::CanOpen(int mode)
{
    Q_UNUSED(mode);
    QStringList& params = OpenParams();
    QString keys;
    if (!RunVoucherDirectory(1, params, 0, true, nullptr, &keys, nullptr))
        return false;
    m_strKeys = keys;
    return !m_strKeys.split(u';', Qt::SkipEmptyParts).isEmpty();
}

QString CCwpzSumDoc::RowCode(int row) const
{
    const int column = Column(COL_SUM_CODE);
    // The column may be absent from the form definition, and value() returns an empty entry for a
    // row out of range. Callers therefore get an empty code instead of an invalid access.
    return column < 0 ? QString() : m_rows.value(row).value(column).trimmed();
}

void CCwpzSumDoc::LoadData()
{
    CKxBusyCursor busy;
    m_rows.clear();
    m_rowFlags.clear();
    m_nExtraCells = 1;
    const int codeColumn = Column(COL_SUM_CODE);
    const int nameColumn = Column(COL_SUM_NAME);
    const int debitColumn = Column(COL_SUM_DEBIT);
    const int creditColumn = Column(COL_SUM_CREDIT);
    CLedgerBookContext context(m_pDb, 1);
    context.SumSelectedVouchersByAccount(m_strKeys, m_strSelector);
    // Read after the totals call, which fills the context's header and lines.
    m_nAttachments = context.m_header.PN;
    QHash<QString, QString> names;
    // All names are read at once, which saves a database lookup for each row.
    SumChartParents(m_pDb, 1, &names);
    for (const CVoucherLine& sum : std::as_const(context.m_lines)) {
        const QString code = sum.KNO.trimmed();
        QStringList row;
        QString flags;
        MakeEmptyRow(row, flags);
        // Makes sure the hidden cell exists: with four shown columns the row needs five entries,
        // and the name goes to index 4.
        while (row.size() < m_nShownColumns + 1)
            row.append(QString());
        const QString name = names.value(code);
        if (codeColumn >= 0)
            row[codeColumn] = code;
        if (nameColumn >= 0)
            row[nameColumn] = name;
        row[m_nShownColumns] = name;
        // In these summed lines MY holds the debit total and NU the credit total, not an amount
        // and a quantity as in voucher lines.
        if (debitColumn >= 0)
            row[debitColumn] = DoubleToText(sum.MY);
        if (creditColumn >= 0)
            row[creditColumn] = DoubleToText(sum.NU);
        m_rows.append(row);
        m_rowFlags.append(flags);
    }
}

// First and last follow the order of the key list; nothing is sorted here. A key such as
// "202401_0001_" is returned as "202401_0001".
QString CCwpzSumDoc::EdgeKey(bool last) const
{
    const QStringList keys = m_strKeys.split(u';', Qt::SkipEmptyParts);
    if (keys.isEmpty())
        return QString();
    QString key = last ? keys.last() : keys.first();
    while (key.endsWith(u'_'))
        key.chop(1);
    return key;
}

void CCwpzSumDoc::SetModulePrintVariables()
{
    // The names set here must match those in the texts of MakeDefaultHeadNotes, where they mark
    // the places to be filled.
    SetPrintVariable(QStringLiteral("#pzh0"), EdgeKey(false), QStringLiteral("起始凭证号"));
    SetPrintVariable(QStringLiteral("#pzh1"), EdgeKey(true), QStringLiteral("终止凭证号"));
    SetPrintVariable(QStringLiteral("#pzsu"), QString::number(m_strKeys.split(u';', Qt::SkipEmptyParts).size()),
                     QStringLiteral("汇总凭证数"));
    SetPrintVariable(QStringLiteral("#fjsu"), QString::number(m_nAttachments), QStringLiteral("汇总附件数"));
}

void CCwpzSumDoc::GetCommandText(int command, bool& remove, QString& text)
{
    // The base goes first, so that the texts set below and the cleared remove flag have the last
    // word for the two drill commands.
    CCwDoc::GetCommandText(command, remove, text);
    if (command == ID_CW_SUM_UP) {
        text = QStringLiteral("返回上级");
        remove = false;
    } else if (command == ID_CW_SUM_DOWN) {
        text = QStringLiteral("按子目汇总");
        remove = false;
    }
}

void CCwpzSumDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    definition.sName = QStringLiteral("记账凭证汇总表");
    definition.nOpen = 0;
    definition.nTopNum = 1;
}

void CCwpzSumDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.AddColumn(COL_SUM_CODE, 1414, 0, 0, QStringLiteral("会计科目/CLASSNOSTRING/LEFT/00000"));
    definition.AddColumn(COL_SUM_NAME, 4550, 0, 0, QStringLiteral("科目名称/MDBSTRING/LEFT/00000"));
    definition.AddColumn(COL_SUM_DEBIT, 1515, 2, 2, QStringLiteral("借方发生额/NUMBER/RIGHT"));
    definition.AddColumn(COL_SUM_CREDIT, 1515, 2, 2, QStringLiteral("贷方发生额/NUMBER/RIGHT"));
    // The summary's own columns, not the entry grid's: the form base only marks them.
    CKxDoc::MakeDefaultColumns(definition);
}

int CCwpzSumDoc::GetColumnKind(const CFormDefinition& definition, int position)
{
    // The hundreds are dropped before comparing, so 2 and 102 are the same column. The name
    // column, 103, becomes 3 and gets 2.
    const int id = definition.aColumns.value(position).nType % 100;
    return id == 2 || id == 20 || id == 22 ? 1 : 2;
}

void CCwpzSumDoc::MakeDefaultHeadNotes(CFormDefinition& definition)
{
    // Clearing first keeps the notes from doubling when the defaults are made again.
    definition.aNotes.clear();
    definition.AddHeadNote(0, 0, 0, 0, 0, QStringLiteral("主体名"), QString());
    definition.AddHeadNote(0, 0, 39, 1, 0, QStringLiteral("凭证号"), QStringLiteral("#pzh0～#pzh1"));
    definition.AddHeadNote(0, 0, 80, 1, 0, QStringLiteral("汇总凭证、附件数"), QStringLiteral("汇总凭证：#pzsu张、附件：#fjsu张"));
    definition.AddHeadNote(1, 0, 0, 1, 0, QStringLiteral("主管名"), QStringLiteral("会计主管：#co_manager"));
    definition.AddHeadNote(1, 0, 50, 1, 0, QStringLiteral("制表员"), QStringLiteral("制表：#cur_opr_name"));
    definition.AddHeadNote(1, 0, 90, 1, 0, QStringLiteral("页码"), QStringLiteral("#normal_print- #pp/#pt -"));
    definition.AddHeadNote(1, 0, 91, 1, 0, QStringLiteral("套打页码"), QStringLiteral("#print_without_line#pp/#pt"));
}

QString CCwpzSumDoc::GetCellTip(QString& text, void* view, int row, int column, const QString& area)
{
    Q_UNUSED(view);
    text.clear();
    if (area != kSumTextArea || column < 0 || column >= m_def.aColumns.size())
        return text;
    // `column` counts only the shown columns, those with a type of 100 or more, so hidden ones are
    // passed over to find the column's id.
    int shown = -1;
    int id = -1;
    for (const CFormItem& c : m_def.aColumns) {
        if (c.nType >= 100 && ++shown == column) {
            id = c.nType % 100;
            break;
        }
    }
    // Lets the code column (2) and the name column (3) through; the debit (20) and credit (22)
    // columns have no tip.
    if (id < 2 || id > 9)
        return text;
    const QString code = RowCode(row);
    if (code.isEmpty())
        return text;
    CCwPrj account(1);
    if (account.LoadByKey(m_pDb, 1, code, nullptr, CKxTab::MATCH_KEY, nullptr, 0) > 0) {
        text = account.CodeValue() + u' ' + account.NameValue();
        const QString note = account.Text(CCwPrj::kNote).trimmed();
        if (!note.isEmpty())
            text += u'\n' + note;
    }
    return text;
}

// Climbs from each account towards the top and counts those that meet `code` on the way, stopping
// at two. A chain of one child with one grandchild therefore counts as two and can be opened,
// while a single child alone cannot.
bool CCwpzSumDoc::CanDrillInto(const QString& code)
{
    if (code.isEmpty())
        return false;
    const QHash<QString, QString> parents = SumChartParents(m_pDb, 1);
    int below = 0;
    for (auto it = parents.constBegin(); it != parents.constEnd() && below < 2; ++it) {
        // Every account below, at any depth.
        QString p = it.value();
        // The limit ends the climb even if the parents in the chart form a loop. An unknown parent
        // gives an empty text and ends it too.
        for (int guard = 0; guard < 64 && !p.isEmpty(); ++guard) {
            if (p == code) {
                ++below;
                break;
            }
            p = parents.value(p);
        }
    }
    return below > 1;
}

bool CCwpzSumDoc::DrillDown(const QString& code)
{
    if (!CanDrillInto(code))
        return false;
    // Only the selector changes here; the caller has to reload for the rows to follow.
    m_strSelector = code;
    return true;
}

int CCwpzSumDoc::GoUp()
{
    if (m_strSelector.isEmpty())
        return -1;
    const QString former = m_strSelector;
    // The parent of a top account is empty, which brings back the unrestricted summary. The search
    // for the former row has to wait until Refresh, since the rows shown before belong to the
    // level below.
    m_strSelector = SumChartParents(m_pDb, 1).value(former);
    Refresh();
    for (int r = 0; r < m_rows.size(); ++r) {
        if (RowCode(r) == former)
            return r;
    }
    return -1;
}

// ===== The view =============================================================================

CCwpzSumView::CCwpzSumView(QWidget* parent) : CCwView(parent) {}

CCwpzSumView::~CCwpzSumView() = default;

CCwpzSumDoc* CCwpzSumView::GetSumDoc() const
{
    return dynamic_cast<CCwpzSumDoc*>(GetKxDoc());
}

void CCwpzSumView::OnPrepareContextMenu(QMenu* menu)
{
    CCwView::OnPrepareContextMenu(menu);
    QAction* before = nullptr;
    QAction* refreshBefore = nullptr;
    bool hasRefresh = false;
    for (QAction* a : menu->actions()) {
        const int id = a->data().toInt();
        if (id == 57635 && !before)
            before = a;
        if (id == 57642 && !refreshBefore)
            refreshBefore = a;
        hasRefresh = hasRefresh || id == 43028;
    }
    // Without the preferred action the items go to the top of the menu. In an empty menu the
    // anchor stays null, and Qt then appends them.
    if (!before && !menu->actions().isEmpty())
        before = menu->actions().first();
    // The menu owns each new action and deletes it with itself. Whether it is enabled is decided
    // once, while the menu is being built.
    auto item = [&](const QString& text, int id) {
        auto* action = new QAction(text, menu);
        action->setData(id);
        action->setEnabled(IsCommandEnabled(id));
        return action;
    };
    auto separator = [&] {
        auto* action = new QAction(menu);
        action->setSeparator(true);
        return action;
    };
    menu->insertActions(before, {item(QStringLiteral("查分类账"), ID_CW_DETAIL_BOOK), separator(),
                                 item(QStringLiteral("按子目汇总"), ID_CW_SUM_DOWN),
                                 item(QStringLiteral("返回上级"), ID_CW_SUM_UP), separator()});
    if (!hasRefresh)
        menu->insertAction(refreshBefore, item(QStringLiteral("刷新"), 43028));
}

bool CCwpzSumView::IsCommandEnabled(int id)
{
    CCwpzSumDoc* doc = GetSumDoc();
    switch (id) {
    case ID_CW_SUM_UP:
        return doc && !doc->m_strSelector.isEmpty();
    case ID_CW_SUM_DOWN:
        // CanDrillInto reads the whole chart, so it is tested last, after the cheaper conditions.
        return doc && m_cur.sArea == kSumTextArea && doc->Column(CCwpzSumDoc::COL_SUM_CODE) >= 0
               && doc->CanDrillInto(doc->RowCode(m_cur.nRow));
    case ID_CW_DETAIL_BOOK:
        return doc && m_cur.sArea == kSumTextArea;
    default:
        return CCwView::IsCommandEnabled(id);
    }
}

bool CCwpzSumView::OnCommand(int id)
{
    CCwpzSumDoc* doc = GetSumDoc();
    switch (id) {
    case ID_CW_SUM_DOWN:
        // The reload runs only if the selector really changed. Otherwise the command still counts
        // as handled and does not reach the base view.
        if (doc && m_cur.sArea == kSumTextArea && doc->DrillDown(doc->RowCode(m_cur.nRow)))
            return CCwView::OnCommand(43028);
        return true;
    case ID_CW_SUM_UP: {
        if (!doc || doc->m_strSelector.isEmpty())
            return true;
        // Kept before the selector is overwritten, to find the row again after the reload. If it
        // is not listed, the cursor goes to row 0.
        const QString former = doc->m_strSelector;
        doc->m_strSelector = SumChartParents(doc->m_pDb, 1).value(former);
        CCwView::OnCommand(43028);
        int row = 0;
        for (int r = 0; r < doc->m_rows.size(); ++r) {
            if (doc->RowCode(r) == former)
                row = r;
        }
        SetCurrentCell(row, 0, kSumTextArea);
        ScrollToCurrentCell();
        viewport()->update();
        return true;
    }
    default:
        return CCwView::OnCommand(id);
    }
}

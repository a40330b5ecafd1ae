/*
 * Connects the reports module to the rest of the program: it describes the module's rights, tables
 * and log operations, fills its branch of the function tree and carries out the commands given
 * there. FillFunctionTree records in m_items which report each tree item stands for, and
 * GetItemPath reads that map to tell a command its target. After a catalogue change SelectItemPath
 * refreshes the tree and selects the nearest item. InitReportLayer installs the host through which
 * formulas reach module functions and report cells.
 */
#include "BbDataType.h"

#include "CaculateChild.h"
#include "CopyDatabaseTable.h"
#include "FormEntry.h"
#include "FormulaVarList.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxFormTree.h"
#include "KxFormulaHost.h"
#include "KxLogTask.h"
#include "KxOperaters.h"
#include "KxOtherBook.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxTabArray.h"
#include "KxTabState.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "KxbbData.h"
#include "KxbbDoc.h"
#include "OperatingEnvironment.h"
#include "ReportCatalogue.h"
#include "ReportPrompts.h"
#include "ReportTables.h"
#include "ReportLedgerFigures.h"

#include <QFileInfo>

#include <algorithm>

namespace {


constexpr int kSubReportIcon = 525;

// Shows the message itself when the right is missing, so callers just return.
bool Require(const char* right, const char* message)
{
    if (HasModuleRight(kReportModule, QString::fromLatin1(right)))
        return true;
    KxMessageBox(QString::fromUtf8(message), MB_OK | MB_ICONERROR);
    return false;
}

// m_nMM is the last closed month, as RefuseClosedMonth also reads it; from 12 on the whole year is
// closed and catalogue changes are refused.
bool TwelfthMonthClosed()
{
    return GetAppEnvironment().m_nMM >= 12;
}

// The formula host of the program: the modules' functions and variables, and the cells of
// reports for the report functions of formulas.
class CReportFormulaHost : public IKxFormulaHost
{
public:
    int CallModuleFormulaFunctions(CCaculateChild& calc, const QString& name, const QString& arguments,
                                   QString& result, int& type) override
    {
        for (CKxDataType* m : KxContext().GetModules()) {
            // The modules are asked in order and the first non-zero answer ends the search, so 0
            // tells the caller that no module took the function.
            const int r = m->CallFormulaFunction(calc, name, arguments, result, type);
            if (r != 0)
                return r;
        }
        return 0;
    }
    void AddModuleVariables(int module, CFormulaVarList& list) override
    {
        for (CKxDataType* m : KxContext().GetModules())
            if (m->m_nType == module)
                m->AddOwnFormulaVariables(list);
    }
    // The wizard's picker of an argument asks the module the argument's kind belongs to.
    QString PickFormulaParameter(int module, int flag, const QString& text) override
    {
        // With no module of that number the text comes back unchanged.
        CKxDataType* m = FindModuleDataType(module, true);
        return m ? m->PickFormulaArgument(flag, text) : text;
    }
    bool LoadReportCells(const QString& dataFile, const QString& reference, const QString& unit, int& rows,
                         int& columns, QStringList& cells) override
    {
        QString file, subNo;
        int no = -1;
        // The kind of the reference decides the source: 2 and 3 are loaded as a file, 1 is read
        // from the report tables, and others are refused.
        const int kind = CReportHelper::ParseReportPath(reference, file, subNo, no);
        CKxbbData sheet;
        if (kind == 2 || kind == 3) {
            if (!sheet.LoadFromFile(reference, false))
                return false;
            rows = sheet.nRowNum;
            columns = sheet.nColNum;
            cells = sheet.arrCellText;
            return true;
        }
        if (kind != 1)
            return false;
        // A file named in the reference wins over dataFile; when both are empty the current
        // database is read.
        const QString path = !file.isEmpty() ? file : dataFile;
        // Owns a book opened here until the function returns; db is a plain pointer to it or to
        // the program's own database, which must not be closed.
        std::unique_ptr<CKxDatabase> own;
        CKxDatabase* db = KxContext().GetDatabase();
        if (!path.isEmpty() && (!db || path != db->GetDatabaseName(true))) {
            // Another book: only when the operator may read it there, opened read-only.
            own = KxOpenOtherBook(path, nullptr);
            if (!own)
                return false;
            db = own.get();
        }
        if (!db || !db->IsOpen() || !sheet.LoadFromTables(&unit, no, subNo, false, db))
            return false;
        // --- report calculation ---
        // A report or sub-report that is not in the catalogue is not there: it does not read
        // as an empty sheet.
        CReportCatalogueEntry entry;
        if (!entry.Load(no, QString(), db) || (!subNo.isEmpty() && !entry.Load(no, subNo, db)))
            return false;
        // --- end report calculation ---
        rows = sheet.nRowNum;
        columns = sheet.nColNum;
        cells.clear();
        // A master report (empty subNo) gives part 0 of each cell, a sub-report its shown text.
        for (const QString& text : sheet.arrCellText)
            cells.append(subNo.isEmpty() ? CKxbbData::GetPart(text, 0) : CKxbbData::GetShownText(text, 3, false));
        return true;
    }
};

// Wraps the entries so that FillFunctionTree can pass them through the const void* parameter of
// AddSubReportItems, which casts back to exactly this type.
struct CatalogueList
{
    QList<CReportCatalogueEntry> entries;
};

} // namespace

CBbDataType::CBbDataType() = default;
CBbDataType::~CBbDataType() = default;

void CBbDataType::RegisterTemplates()
{
    m_nType = kReportModule;
    m_nResourceId = 304;
    m_strName = QString::fromUtf8("报表");
}

bool CBbDataType::CreateTables(CKxDatabase* db)
{
    return CreateOrUpgradeReportTables(db);
}

// The two lists run in parallel: the name at a position belongs to the code at the same position.
// Codes 01, 03 and 04 are the ones the tree operations below ask for through Require, so both
// places must change together.
void CBbDataType::GetFunctionRights(QStringList& codes, QStringList& names)
{
    codes << QStringLiteral("01") << QStringLiteral("02") << QStringLiteral("03") << QStringLiteral("04")
          << QStringLiteral("05");
    names << QString::fromUtf8("报表目录操作") << QString::fromUtf8("报表查询") << QString::fromUtf8("报表格式操作")
          << QString::fromUtf8("子表编辑、计算和检测") << QString::fromUtf8("报表汇总");
}

void CBbDataType::AddCodeReferences(const QString& table, QStringList& tables, QStringList& columns,
                                    QStringList& captions, QStringList& fileConditions, QStringList& serverConditions)
{
    // Unit codes are the one code table that reports refer to, through column HDO of bbinfo6; for
    // other tables nothing is added. The five lists must grow together, hence the empty
    // conditions.
    if (table.compare(QLatin1String("KXDW"), Qt::CaseInsensitive) != 0)
        return;
    tables << QStringLiteral("bbinfo6");
    columns << QStringLiteral("HDO");
    captions << QString::fromUtf8("2报表");
    fileConditions << QString();
    serverConditions << QString();
}

void CBbDataType::GetTableGroups(QList<int>& numbers, QStringList& captions, QStringList& tables)
{
    numbers << 0;
    captions << QString::fromUtf8("报表表样");
    tables << QStringLiteral("bbInfo bbInfo1");
}

bool CBbDataType::CarryToNewYear(int kind, CKxDatabase* source, CKxDatabase* target, QString* message)
{
    if (kind != 0)
        return true;
    // The new year gets the formats and the whole catalogue, but no sub-report values.
    for (const char* table : {"bbInfo", "bbInfo1", "bbInfo2", "bbInfo3", "bbInfo4", "bbInfo5", "bbInfo7"}) {
        // Copying stops at the first table that fails, and its name goes into the message if the
        // caller wants one. bbInfo6 is absent from the list on purpose of the rule above.
        if (!CopyDatabaseTable(source, target, QString::fromLatin1(table), QString())) {
            if (message)
                *message = QString::fromUtf8("复制表[%1]出错！").arg(QString::fromLatin1(table));
            return false;
        }
    }
    return true;
}

void CBbDataType::GetLogOperations(QList<int>& numbers, QStringList& names)
{
    // Number 0 is the one ModifyTreeItem and DeleteTreeItem pass to CKxLogTask.
    numbers << 0 << 1;
    names << QString::fromUtf8("报表目录") << QString::fromUtf8("保存报表");
}

// Handles requests 8 and 9, which copy the report structure from another data file; other requests
// return true untouched. The text holds three lines: source unit, target unit and file. Request 8
// reports an error through answer, or in a message box when answer is null. Request 9 fails
// without a message and refreshes the tree on success.
bool CBbDataType::HandleRequest(int request, const QString& text, QString* answer, const QString&)
{
    if (request != 8 && request != 9)
        return true;
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QString sourceUnit = lines.value(0), targetUnit = lines.value(1), file = lines.value(2);
    const COperatingEnvironment& env = GetAppEnvironment();
    CKxDatabase source(env.GetKind());
    if (!source.OpenReadOnly(file, env.GetConnectInfo()))
        return false;
    CKxDatabase* target = KxContext().GetDatabase();
    if (request == 8) {
        QString error;
        if (!CReportCatalogueEntry::CopyStructureFromDataFile(sourceUnit, targetUnit, &source, target, &error)) {
            if (answer)
                *answer = error;
            else
                KxMessageBox(error, MB_OK | MB_ICONERROR);
            return false;
        }
        return true;
    }
    if (!CReportCatalogueEntry::CopyStructureFromDataFile(sourceUnit, targetUnit, &source, target))
        return false;
    RefreshFunctionTree();
    return true;
}

// ===== The function box =====================================================================

void CBbDataType::CollectItemIcons(QList<int>& icons)
{
    // The list is passed in and may already hold this icon, so it is added once.
    if (!icons.contains(kSubReportIcon))
        icons.append(kSubReportIcon);
}

// A null item stands for the current selection, which lets commands be called without naming an
// item. Before the tree is filled m_pTree is null and the bridge's function tree is used.
QTreeWidgetItem* CBbDataType::ItemOrSelected(QTreeWidgetItem* item) const
{
    if (item || !KxFormTree())
        return item;
    return KxFormTree()->SelectedItem(m_pTree ? m_pTree : KxFormTree()->FunctionTree());
}

// Returns the depth of an item: -1 for none or one that is not ours, 0 for the module, 1 for a
// master report, 2 and more for sub-reports. no and subNo are written from depth 1 on, so callers
// must preset them.
int CBbDataType::GetItemPath(QTreeWidgetItem* item, int* no, QString* subNo) const
{
    item = ItemOrSelected(item);
    if (!item)
        return -1;
    if (item == m_pModuleItem)
        return 0;
    const auto it = m_items.constFind(item);
    if (it == m_items.constEnd())
        return -1;
    if (no)
        *no = it->no;
    if (subNo)
        *subNo = it->subNo;
    // A sub-number "3" has no backslash and gives 2; "3\1" has one and gives 3.
    return it->subNo.isEmpty() ? 1 : 1 + int(it->subNo.count(QLatin1Char('\\'))) + 1;
}

// Gives one line, the report number, a tab and the sub-number, or none when the item is no report.
// PasteReport splits the line the same way, so the two must stay in step.
int CBbDataType::GetClipboardLines(QStringList& lines, QTreeWidgetItem* item)
{
    lines.clear();
    int no = 0;
    QString subNo;
    if (GetItemPath(item, &no, &subNo) >= 1)
        lines << QString::number(no) + QLatin1Char('\t') + subNo;
    return int(lines.size());
}

// Adds the direct children of one parent and calls itself for each of them. The list is the whole
// catalogue, filtered anew at every level, so an entry whose direct parent is absent from it is
// not reached.
void CBbDataType::AddSubReportItems(int no, const QString& parent, QTreeWidgetItem* parentItem, const void* list)
{
    IKxFormTree* bridge = KxFormTree();
    const auto& entries = static_cast<const CatalogueList*>(list)->entries;
    QList<const CReportCatalogueEntry*> children;
    for (const CReportCatalogueEntry& e : entries) {
        if (e.nNo != no || e.sSubNo.isEmpty())
            continue;
        // Under parent "1" the entry "1\2" leaves "2" and is a child, while "1\2\3" leaves "2\3"
        // and waits for the next level. The prefix test includes the backslash, which keeps "12\1"
        // from counting as part of "1".
        const QString rest = parent.isEmpty() ? e.sSubNo : e.sSubNo.mid(parent.size() + 1);
        if (!parent.isEmpty() && !e.sSubNo.startsWith(parent + QLatin1Char('\\')))
            continue;
        if (rest.isEmpty() || rest.contains(QLatin1Char('\\')))
            continue;
        children.append(&e);
    }
    // Sorts by the last section as a number, so 2 comes before 10. A section that is not a number
    // counts as 0, and equal values keep their catalogue order.
    auto value = [](const CReportCatalogueEntry* e) { return e->sSubNo.section(QLatin1Char('\\'), -1).toLong(); };
    std::stable_sort(children.begin(), children.end(),
                     [&](const CReportCatalogueEntry* a, const CReportCatalogueEntry* b) { return value(a) < value(b); });
    for (const CReportCatalogueEntry* e : children) {
        QTreeWidgetItem* item = bridge->InsertItem(
            m_pTree, parentItem, FormatString("(%s)%s", e->sSubNo.section(QLatin1Char('\\'), -1), e->sNa),
            kSubReportIcon);
        bridge->SetItemCheck(m_pTree, item, 1);
        m_items.insert(item, {no, e->sSubNo});
        AddSubReportItems(no, e->sSubNo, item, list);
    }
}

void CBbDataType::FillFunctionTree(CKxTreeCtrl* tree, QTreeWidgetItem* item)
{
    m_pTree = tree;
    m_pModuleItem = item;
    // The map is keyed by item pointers, so entries of an earlier fill must go before new items
    // come in. It also stays empty when one of the checks below returns.
    m_items.clear();
    IKxFormTree* bridge = KxFormTree();
    CKxDatabase* db = KxContext().GetDatabase();
    if (!bridge || !item || !db || !db->IsOpen())
        return;
    CatalogueList list;
    CReportCatalogueEntry::LoadList(0, list.entries, db);
    // The rights list names the reports an operator may not see. While rights are edited, the list
    // of the operator being edited is used instead of the one in the environment.
    const KxMenuRightsEditing& editing = KxMenuRightsEditState();
    const QStringList hidden = editing.active ? editing.menuRights : GetAppEnvironment().m_menuRights;
    bridge->SetRedraw(tree, false);
    for (const CReportCatalogueEntry& e : list.entries) {
        if (!e.sSubNo.isEmpty())
            continue;
        // In normal use a listed report is left out of the tree. During rights editing it is shown
        // unticked, and sub-reports are omitted because rights are held per master report.
        const bool listed = hidden.contains(FormatString("%d/%d/0", kReportModule, e.nNo));
        if (listed && !editing.active)
            continue;
        QTreeWidgetItem* master = bridge->InsertItem(tree, item, FormatString("(%d)%s", e.nNo, e.sNa), 0);
        m_items.insert(master, {e.nNo, QString()});
        bridge->SetItemCheck(tree, master, listed ? 0 : 1);
        if (!editing.active)
            AddSubReportItems(e.nNo, QString(), master, &list);
    }
    bridge->SetRedraw(tree, true);
}

void CBbDataType::AddTreeMenuItems(QMenu* menu, QTreeWidgetItem* item)
{
    IKxFormTree* bridge = KxFormTree();
    if (!bridge)
        return;
    // A depth of 1 or more means that a report is meant; the commands that need one are added
    // under that condition.
    const int depth = GetItemPath(item);
    bridge->InsertMenuCommand(menu, 43028, QString::fromUtf8("用文件对话框打开 ..."), 43350);
    bridge->InsertMenuCommand(menu, 43028, QString(), 0);
    if (depth >= 1)
        bridge->InsertMenuCommand(menu, 43028, QString::fromUtf8("产生当前报表的月子表"), 33355);
    // --- report calculation ---
    bridge->InsertMenuCommand(menu, 43028, QString::fromUtf8("报表计算"), 43355);
    if (KxTabState().Units().GetSize() > 0)
        bridge->InsertMenuCommand(menu, 43028, QString::fromUtf8("按核算单位汇总报表"), 43356);
    // --- end report calculation ---
    bridge->InsertMenuCommand(menu, 43028, QString(), 0);
    if (depth >= 1)
        bridge->InsertMenuCommand(menu, 57637, QString::fromUtf8("粘贴子表结构 ..."), 43351);
    // Must come last, since it works on the commands already in the menu.
    bridge->RemoveRejectedCommands(menu, m_pTree ? m_pTree : bridge->FunctionTree());
}

// Decides whether a command is enabled for an item. Three commands pass at once, even in a closed
// year. After month 12 is closed just 43005 and 57634 get through to the depth test, which still
// asks for a report. Commands not named in the switch are enabled.
bool CBbDataType::OnUpdateTreeCommand(int command, QTreeWidgetItem* item)
{
    if (command == 43002 || command == 43028 || command == 57670)
        return true;
    if (TwelfthMonthClosed() && command != 43005 && command != 57634)
        return false;
    const int depth = GetItemPath(item);
    switch (command) {
    case 43004:
    case 43006: return depth >= 0;
    case 43005:
    case 43007:
    case 33355:
    case 57634: return depth >= 1;
    case 57635: return false;
    case 43351: return depth >= 1;
    default: return true;
    }
}

// Returns false when the command was dealt with here, also if its state check refused it, and true
// to let it pass on to others.
bool CBbDataType::RouteTreeCommand(int command, int code, void*, void*, QTreeWidgetItem* item)
{
    if (code != 0)
        return true;
    // The check of the command's state runs here too: a command the tree disables is never run.
    switch (command) {
    case 43350: OpenReportFiles(); return false;
    // --- report calculation ---
    case 43355:
        if (OnUpdateTreeCommand(command, item))
            CalculateReports(item);
        return false;
    case 43356:
        if (OnUpdateTreeCommand(command, item))
            ConsolidateByUnit(item);
        return false;
    // --- end report calculation ---
    case 33355:
        if (OnUpdateTreeCommand(command, item))
            CreateMonthSubReports(item);
        return false;
    case 57637:
        if (OnUpdateTreeCommand(command, item))
            PasteReport(false, item);
        return false;
    case 43351:
        if (OnUpdateTreeCommand(command, item))
            PasteReport(true, item);
        return false;
    default: return true;
    }
}

// The password is kept on the master report and so covers its sub-reports too. An empty one passes
// without asking; a master row that cannot be loaded counts as refusal.
bool CBbDataType::CheckWritePassword(int no)
{
    CKxbbData master;
    if (!master.LoadMasterRow(no, KxContext().GetDatabase()))
        return false;
    return master.sWritePsd.isEmpty() || KxReportPrompts().AskPassword(master.sNa, master.sWritePsd);
}

// Returns true, after a message, when the change must be refused. Master reports have no period
// and pass.
bool CBbDataType::RefuseClosedMonth(int no, const QString& subNo)
{
    if (subNo.isEmpty())
        return false;
    const QString period = CKxbbData::GetSubReportPeriod(KxContext().GetDatabase(), no, subNo);
    COperatingEnvironment& env = GetAppEnvironment();
    // A period starting with 202403 is read as year 2024, month 3: it is refused when 2024 is the
    // current year and m_nMM is 3 or more. Periods of other years pass.
    if (period.isEmpty() || period.left(4).toInt() != env.GetCurrentYear() || period.mid(4, 2).toInt() > env.m_nMM)
        return false;
    KxMessageBox(FormatString("%s已经月结！", period), MB_OK | MB_ICONERROR);
    return true;
}

// On the module item this opens a new master report, on a report it creates a sub-report. The name
// of a sub-report is committed before the tree is refreshed and the document opened, so both find
// it in the catalogue.
bool CBbDataType::NewTreeItem(QTreeWidgetItem* item)
{
    if (!Require("01", "你没有报表目录操作权！"))
        return false;
    int no = 0;
    QString subNo;
    const int depth = GetItemPath(item, &no, &subNo);
    if (depth < 0 || TwelfthMonthClosed())
        return false;
    if (depth == 0) {
        if (!Require("03", "你没有报表格式操作权！"))
            return false;
        return OpenReportDocument(QString(), true, -1, QString(), false) != nullptr;
    }
    if (!Require("04", "你没有报表子表编辑、计算权！"))
        return false;
    CReportCatalogueEntry master, sub;
    if (!KxReportPrompts().RunSaveDialog(2, no, subNo, master, sub))
        return false;
    CKxDatabase* db = KxContext().GetDatabase();
    CKxbbData names;
    names.strCaption = sub.sNa;
    names.srptNo = sub.srptNo;
    CKxTransaction tx(db);
    if (!tx.IsActive() || !names.SaveSubName(no, sub.sSubNo, db) || !tx.Commit())
        return false;
    SelectItemPath(no, sub.sSubNo);
    OpenReportDocument(QString(), true, no, sub.sSubNo, false);
    return true;
}

// Opens the report of the item; the module item merely selects its first child and returns false.
bool CBbDataType::OpenTreeItem(QTreeWidgetItem* item)
{
    int no = 0;
    QString subNo;
    const int depth = GetItemPath(item, &no, &subNo);
    if (depth == 0) {
        // "报表" itself opens its catalogue: the reports below it, the first one selected.
        IKxFormTree* bridge = KxFormTree();
        QTreeWidgetItem* module = ItemOrSelected(item);
        if (bridge && m_pTree && bridge->ChildCount(module) > 0)
            bridge->SelectItem(m_pTree, bridge->Child(module, 0));
        return false;
    }
    if (depth < 1)
        return false;
    // Sub-reports are opened for one unit, so the operator chooses it first. The choice becomes
    // the program's current unit before the document opens; cancelling opens nothing.
    if (!subNo.isEmpty()) {
        QString unit = KxContext().GetUnitCode();
        if (!KxReportPrompts().ChooseUnit(unit)) {
            if (KxFormTree())
                KxFormTree()->FocusFunctionTree();
            return false;
        }
        KxContext().SetUnitCode(unit);
    }
    return OpenReportDocument(QString(), true, no, subNo, false) != nullptr;
}

bool CBbDataType::ModifyTreeItem(QTreeWidgetItem* item)
{
    if (!Require("01", "你没有报表目录操作权！"))
        return false;
    int no = 0;
    QString subNo;
    if (GetItemPath(item, &no, &subNo) < 1 || TwelfthMonthClosed())
        return false;
    // The password is asked first, and the closed month is tested after it has been accepted.
    if (!CheckWritePassword(no) || RefuseClosedMonth(no, subNo)) {
        if (KxFormTree())
            KxFormTree()->FocusFunctionTree();
        return false;
    }
    CReportCatalogueEntry master, sub;
    const int mode = subNo.isEmpty() ? 3 : 4;
    if (!KxReportPrompts().RunSaveDialog(mode, no, subNo, master, sub))
        return false;
    CKxDatabase* db = KxContext().GetDatabase();
    CReportCatalogueEntry old;
    if (!old.Load(no, subNo, db))
        return false;
    // Update needs both states: the old one as loaded and a copy in which just the number and name
    // differ, so the other fields keep their values.
    CReportCatalogueEntry changed = old;
    if (mode == 3) {
        changed.nNo = master.nNo;
        changed.sNa = master.sNa;
    } else {
        changed.sSubNo = sub.sSubNo;
        changed.sNa = sub.sNa;
    }
    if (!changed.Update(old, db))
        return false;
    CKxLogTask(kReportModule, 0,
               mode == 3 ? FormatString("修改母表：%d-->%d", no, changed.nNo)
                         : FormatString("修改子表：%d(%s-->%s)", no, subNo, changed.sSubNo));
    SelectItemPath(changed.nNo, changed.sSubNo);
    return true;
}

// Returns 1 when the report was deleted and 0 when it was refused, cancelled or failed.
int CBbDataType::DeleteTreeItem(QTreeWidgetItem* item)
{
    if (!Require("01", "你没有报表目录操作权！"))
        return 0;
    int no = 0;
    QString subNo;
    if (GetItemPath(item, &no, &subNo) < 1 || TwelfthMonthClosed())
        return 0;
    if (!CheckWritePassword(no) || RefuseClosedMonth(no, subNo))
        return 0;
    if (KxMessageBox(QString::fromUtf8("真的要删除此表吗？"), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return 0;
    if (!CReportCatalogueEntry::Delete(no, subNo, KxContext().GetDatabase())) {
        KxMessageBox(QString::fromUtf8("删除失败，报表未作改变！"), MB_OK | MB_ICONERROR);
        return 0;
    }
    CKxLogTask(kReportModule, 0, FormatString("删除：%d", no) + (subNo.isEmpty() ? QString() : QStringLiteral("\\") + subNo));
    // The deleted path no longer has an item, so the selection falls to its nearest remaining
    // ancestor, or to the module item after deleting a master.
    SelectItemPath(no, subNo);
    if (KxFormTree())
        KxFormTree()->FocusFunctionTree();
    return 1;
}

bool CBbDataType::CreateMonthSubReports(QTreeWidgetItem* item)
{
    if (!Require("01", "你没有报表目录操作权！"))
        return false;
    int no = 0;
    QString subNo;
    if (GetItemPath(item, &no, &subNo) < 1)
        return false;
    if (!CReportCatalogueEntry::CreateMonthSubReports(no, subNo, KxContext().GetDatabase()))
        return false;
    SelectItemPath(no, subNo);
    return true;
}

// With structure set, the sub-report structure of the copied report is pasted under the selected
// one, which must be a report. Otherwise the copied report must be a master and is added as a new
// report under a number that CopyReport returns.
bool CBbDataType::PasteReport(bool structure, QTreeWidgetItem* item)
{
    if (!Require("01", "你没有报表目录操作权！"))
        return false;
    IKxFormTree* bridge = KxFormTree();
    CKxDatabase* db = KxContext().GetDatabase();
    if (!bridge || !db)
        return false;
    CKxBusyCursor busy;
    QStringList rows;
    bool cut = false, sameFile = false;
    std::unique_ptr<CKxDatabase> source;
    if (!bridge->ReadClipboardRows(GetClipboardFormat(), db, rows, cut, sameFile, source) || rows.isEmpty())
        return false;
    // For rows from another file, source owns the opened database and must live until the copy is
    // done.
    CKxDatabase* from = sameFile ? db : source.get();
    if (!from || !from->IsOpen())
        return false;
    // One report is pasted at a time: the first row, such as "5", a tab and "1\2", gives number 5
    // and sub-number "1\2".
    const QString row = rows.first();
    const int sourceNo = row.section(QLatin1Char('\t'), 0, 0).toInt();
    const QString sourceSub = row.section(QLatin1Char('\t'), 1);
    int no = 0;
    QString subNo;
    const int depth = GetItemPath(item, &no, &subNo);
    if (structure) {
        if (depth < 1 || sourceNo <= 0)
            return false;
        if (!CReportCatalogueEntry::PasteSubReportStructure(sourceNo, sourceSub, no, subNo, db, from))
            return false;
        SelectItemPath(no, subNo);
        return true;
    }
    if (!sourceSub.isEmpty())
        return false;
    int newNo = 0;
    if (!CReportCatalogueEntry::CopyReport(sourceNo, newNo, from, db)) {
        KxMessageBox(QString::fromUtf8("源报表已不存在！"), MB_OK | MB_ICONERROR);
        return false;
    }
    SelectItemPath(newNo, QString());
    return true;
}

bool CBbDataType::OpenReportFiles()
{
    QStringList files;
    bool readOnly = false;
    if (!KxReportPrompts().AskOpenReportFiles(files, readOnly))
        return false;
    // The result of a single file is not checked, so one that does not open does not keep the rest
    // from being tried.
    for (const QString& file : files)
        OpenReportDocument(QFileInfo(file).absoluteFilePath(), false, -1, QString(), readOnly);
    return true;
}

// Selects the item of the given path or, if it is gone, the closest one above it. The refresh
// comes first so that the search runs on items that match the changed catalogue.
void CBbDataType::SelectItemPath(int no, const QString& subNo)
{
    RefreshFunctionTree();
    IKxFormTree* bridge = KxFormTree();
    if (!bridge || !m_pModuleItem)
        return;
    QTreeWidgetItem* best = m_pModuleItem;
    int bestDepth = 0;
    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it) {
        if (it->no != no)
            continue;
        const bool above = it->subNo.isEmpty() || it->subNo == subNo || IsSubReportBelow(subNo, it->subNo);
        const int depth = it->subNo.isEmpty() ? 1 : int(it->subNo.count(QLatin1Char('\\'))) + 2;
        // The map has no useful order, so the deepest match wins. With "1\2" deleted, the master
        // matches at depth 1 and "1" at depth 2, and "1" is selected.
        if (above && depth > bestDepth) {
            best = it.key();
            bestDepth = depth;
        }
    }
    bridge->SelectItem(m_pTree, best);
}

// Stores a tick made during rights editing, for administrators only. The item, its children and
// its ancestors are written in one transaction; a failed write returns before the commit.
void CBbDataType::OnTreeItemChanged(CKxTreeCtrl*, QTreeWidgetItem* item, int checked)
{
    IKxFormTree* bridge = KxFormTree();
    KxMenuRightsEditing& editing = KxMenuRightsEditState();
    CKxDatabase* db = KxContext().GetDatabase();
    if (!bridge || !item || !db || !editing.active)
        return;
    QString reason;
    if (!RequireRight(kAdministratorOnly, QString(), &reason)) {
        KxError(reason);
        return;
    }
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return;
    auto write = [&](QTreeWidgetItem* x, int granted) {
        // Items that do not belong to this module count as written, which lets the loops pass over
        // them. The module itself is stored under number 0.
        int no = 0;
        const int depth = GetItemPath(x, &no);
        return depth < 0 || SetMenuRight(db, granted != 0, editing.operatorCode, kReportModule, depth == 0 ? 0 : no, 0);
    };
    if (!write(item, checked))
        return;
    for (int i = 0; i < bridge->ChildCount(item); ++i)
        if (!write(bridge->Child(item, i), checked))
            return;
    for (QTreeWidgetItem* up = bridge->Parent(item); up; up = bridge->Parent(up)) {
        // An ancestor is stored with the tick it shows in the tree, not with the value of the
        // changed item.
        if (!write(up, bridge->GetItemCheck(up)))
            return;
        if (up == m_pModuleItem)
            break;
    }
    // The rights in memory are reloaded after a successful commit, so they follow what the
    // database holds.
    if (tx.Commit())
        GetAppEnvironment().LoadMenuRights(db, editing.operatorCode, &editing.menuRights);
}

void InitReportLayer()
{
    // Static because the formula code is given a pointer to it and uses it after this function has
    // returned.
    static CReportFormulaHost host;
    SetKxFormulaHost(&host);
    // --- ledger figures ---
    InstallLedgerFigureSource();
    // --- end ledger figures ---
}

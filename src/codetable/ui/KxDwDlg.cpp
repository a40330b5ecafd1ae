/*
 * Maintains the accounting units and runs the export, import and clearing of one unit's data. List
 * and tree add the three commands to their menus, and the dialog adds buttons for them; both views
 * pass the selected unit to RunUnitCommand, whose result tells them whether to read their rows
 * again. The import dialog gathers file, modules and source unit in m_choice before the import
 * proceeds. The application's unit list is shared state: refilling a view reloads it, and choosing
 * a source unit replaces it for a while.
 */
#include "KxDwDlg.h"

#include "KxCommandEvent.h"
#include "KxContext.h"
#include "KxDataType.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxMenus.h"
#include "KxRights.h"
#include "KxTabState.h"
#include "KxUiSettings.h"
#include "KxUnitChoiceDlg.h"
#include "KxUnitServices.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

void ReloadUnitList(CKxDatabase* db)
{
    // The temporary CKxDw just supplies the query; the records go into the application's unit
    // list.
    CKxDw().SelectRecords(db, 0, QString(), QString(), &KxTabState().Units());
}

QString ShortName(const CKxTab& unit)
{
    return unit.TextValue(unit.FindColumn(QStringLiteral("JA")));
}

// The user picks the unit of the source file to import among the units the source grants to
// operator 101 ("全部": the whole file). The selector works on the application's unit list,
// which holds the source's units meanwhile; the list and the current unit come back after.
// False when the user cancelled or the source could not be read.
bool ChooseSourceUnit(const QString& path, QString* code)
{
    // Emptied first, because an empty code returned with true stands for the whole file.
    code->clear();
    CKxTabArray sourceUnits;
    {
        // The inner block ends the life of the source database object before the user is asked
        // anything; just the unit records are kept.
        CKxDatabase source;
        source.SetType(0);
        if (!source.Open(path))
            return false;
        CKxDw().SelectRecords(&source, 0, QString(), QString(), &sourceUnits);
    }
    // A source without units leaves nothing to choose: it counts as confirmed, with the whole file
    // as the choice.
    if (sourceUnits.IsEmpty())
        return true;
    CKxTabState& state = KxTabState();
    // List and current unit are copied, since the originals are overwritten while the selector is
    // open.
    const CKxTabArray keptUnits = state.Units();
    CKxDw keptCurrent;
    keptCurrent.CopyValuesFrom(state.CurrentUnit());
    state.Units() = sourceUnits;
    // The current unit belongs to the own list and may not exist in the source, so the selector
    // starts with no unit.
    SetCurrentUnit(QString());
    const bool confirmed = ShowUnitChoiceDialog(1, 2, QStringLiteral("101"), QString::fromUtf8("全部"));
    // Must be read before the lines below put the former unit back, as the selector leaves its
    // choice in the current unit.
    if (confirmed)
        *code = GetCurrentUnitCode();
    state.Units() = keptUnits;
    state.CurrentUnit().CopyValuesFrom(keptCurrent);
    // The code in the context is restored along with the record; if they differed, GetCurrentUnit
    // would replace the record by a new lookup.
    KxContext().SetUnitCode(keptCurrent.CodeValue());
    return confirmed;
}

} // namespace

// ===== shared unit commands ================================================================

bool CKxDwCommands::UnitCommandAllowed(int selected)
{
    // The commands work on exactly one unit and need right "10" of module 0.
    return selected == 1 && HasModuleRight(0, QStringLiteral("10"));
}

void CKxDwCommands::AddUnitMenuItems(QMenu* menu)
{
    KxInsertMenuItem(menu, ID_EDIT_CUT, ID_KX_UNIT_EXPORT, QString::fromUtf8("导出单位数据 ...."));
    KxInsertMenuItem(menu, ID_EDIT_CUT, ID_KX_UNIT_IMPORT, QString::fromUtf8("导入单位数据 ...."));
    KxInsertMenuItem(menu, ID_EDIT_CUT, ID_KX_UNIT_CLEAR, QString::fromUtf8("清空单位数据 ...."));
    KxInsertMenuSeparator(menu, ID_EDIT_CUT);
}

// Returns true only when the view has to read its rows again, which of the three commands only an
// import can require. Cancelled and failed commands return false as well.
bool CKxDwCommands::RunUnitCommand(int id, CKxDw& unit, CKxDatabase* db, bool inTree)
{
    switch (id) {
    case ID_KX_UNIT_EXPORT:
        // The export runs for its effect; `&& false` discards its result because exporting does
        // not change the units shown. The folder is remembered only when one was chosen, so
        // cancelling keeps the former start folder.
        return ExportUnitData(unit, db, [] {
                   const QString start = KxReadUiSetting(QString(), QStringLiteral("KXDW_Export"));
                   const QString folder = KxPrompt().AskFolder(QString::fromUtf8("选择导出数据文件存放位置"), start);
                   if (!folder.isEmpty())
                       KxWriteUiSetting(QString(), QStringLiteral("KXDW_Export"), folder);
                   return folder;
               }) && false;
    case ID_KX_UNIT_IMPORT:
        return ImportUnitData(unit, db, [db](KxUnitImportChoice& choice) {
            CKxDwImportDlg dlg(KxReadUiSetting(QString(), QStringLiteral("KXDW_Import")), db);
            // The path is remembered only after the dialog was confirmed, that is, after its
            // checks on the source have passed.
            if (dlg.DoModal() != IDOK)
                return false;
            choice = dlg.m_choice;
            KxWriteUiSetting(QString(), QStringLiteral("KXDW_Import"), choice.path);
            return true;
        });
    case ID_KX_UNIT_CLEAR: {
        // Tested before the question, so the user is not asked to confirm clearing a unit to which
        // nothing refers.
        if (unit.CountReferences(db, 0, nullptr) == 0) {
            KxMessageBox((inTree ? QString::fromUtf8("(%1)%2单位没有数据！") : QString::fromUtf8("(%1)%2，此单位没有数据！"))
                             .arg(unit.CodeValue(), ShortName(unit)),
                         MB_OK | MB_ICONERROR);
            return false;
        }
        if (KxMessageBox(QString::fromUtf8("真的要清空此单位的数据吗？"), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
            return false;
        // Exclusive use is requested only after the user agreed, and before the first deletion.
        if (!db->CheckExclusiveMdb(true))
            return false;
        const bool cleared = ClearUnitData(unit, db);
        // Only a database of type 0 is reopened, and only when the clearing succeeded.
        if (cleared && db->GetType() == 0 && !db->Reopen())
            KxMessageBox(QString::fromUtf8("重新打开数据库失败！"), MB_OK | MB_ICONHAND);
        // The unit itself stays in the table, so the view needs no reload.
        return false;
    }
    default:
        return false;
    }
}

// ===== CKxDwList ===========================================================================

void CKxDwList::Refill(int arg1, int arg2, void* arg3)
{
    CKxTabList::Refill(arg1, arg2, arg3);
    // Runs after the base class has refilled the view, so unit lookups elsewhere see the same
    // units as the list.
    ReloadUnitList(GetDatabase());
}

void CKxDwList::AddContextMenuItems(QMenu* menu)
{
    CKxTabList::AddContextMenuItems(menu);
    AddUnitMenuItems(menu);
}

bool CKxDwList::CheckCommand(int id) const
{
    // The range test relies on the three command ids being consecutive, with export lowest and
    // clear highest. OnCommand and the tree use the same test.
    if (id >= ID_KX_UNIT_EXPORT && id <= ID_KX_UNIT_CLEAR)
        return CKxTabList::CheckCommand(id) && UnitCommandAllowed(int(GetSelectedRows().size()));
    return CKxTabList::CheckCommand(id);
}

bool CKxDwList::OnCommand(int id)
{
    if (id < ID_KX_UNIT_EXPORT || id > ID_KX_UNIT_CLEAR)
        return CKxTabList::OnCommand(id);
    if (IsCommandEnabled(id) && TakeSelection() == 1) {
        CKxDw unit;
        // The command works on its own copy, so changes to the view's record while dialogs are
        // open do not reach it.
        unit.CopyValuesFrom(*m_pTable);
        if (RunUnitCommand(id, unit, GetDatabase(), false)) {
            Reload();
            RestoreSelection();
        }
    }
    // The command may have opened dialogs or been started by a button, so the keyboard focus is
    // given back to the list in every case.
    setFocus();
    return true;
}

// ===== CKxDwTree ===========================================================================

void CKxDwTree::Refill()
{
    CKxTabTree::Refill();
    ReloadUnitList(GetDatabase());
}

void CKxDwTree::AddContextMenuItems(QMenu* menu)
{
    CKxTabTree::AddContextMenuItems(menu);
    AddUnitMenuItems(menu);
}

bool CKxDwTree::CheckCommand(int id) const
{
    if (id >= ID_KX_UNIT_EXPORT && id <= ID_KX_UNIT_CLEAR)
        return CKxTabTree::CheckCommand(id) &&
               UnitCommandAllowed(const_cast<CKxDwTree*>(this)->TakeSelection() == 1 ? 1 : 0);
    return CKxTabTree::CheckCommand(id);
}

bool CKxDwTree::OnCommand(int id)
{
    if (id < ID_KX_UNIT_EXPORT || id > ID_KX_UNIT_CLEAR)
        return CKxTabTree::OnCommand(id);
    if (IsCommandEnabled(id) && TakeSelection() == 1) {
        CKxDw unit;
        // Unlike the list, the tree reads the full record from the database by its code; when the
        // unit is no longer there, the command does nothing.
        if (unit.LoadByKeyDefault(GetDatabase(), m_pTable->CodeValue(), nullptr, CKxTab::MATCH_KEY, nullptr, -1) > 0 &&
            RunUnitCommand(id, unit, GetDatabase(), true)) {
            Refill();
            RestoreSelection(1);
        }
    }
    setFocus();
    return true;
}

// ===== CKxDwModifyDlg ======================================================================

namespace {
struct UnitEdit
{
    int id;
    const char* label;
    const char* column;
};
// Each entry joins a control id, its label and its column. The constructor, DoDataExchange and
// InitForRecord all run through this table, so another plain text column needs just one more
// entry.
constexpr UnitEdit kUnitEdits[] = {{1004, "&J.简称：", "JA"}, {1007, "&F.负责人：", "MAR"}, {1008, "&Z.主管：", "MGR"},
                                   {1009, "&T.电话：", "TEL"}, {1010, "&A.地址：", "ADR"}, {1011, "&N.备注：", "NT"}};
} // namespace

CKxDwModifyDlg::CKxDwModifyDlg(CKxDatabase* db, QWidget* parent) : CKxTabModifyDlg(691, db, parent)
{
    BuildStandardTemplate();
    auto* grid = qobject_cast<QGridLayout*>(layout());
    int row = grid->rowCount();
    for (const UnitEdit& e : kUnitEdits)
        AddEditRow(row, e.id, QString::fromUtf8(e.label));
    auto* label = new QLabel(QString::fromUtf8("&C.操作员："), this);
    auto* operators = new QLineEdit(this);
    KxSetControlId(operators, 1006);
    operators->setReadOnly(true);
    grid->addWidget(label, row, 0);
    grid->addWidget(operators, row++, 1);
    PutButtonsLast(row);
}

bool CKxDwModifyDlg::DoDataExchange(bool save)
{
    CKxTabModifyDlg::DoDataExchange(save);
    if (!m_pRecord)
        return true;
    for (const UnitEdit& e : kUnitEdits) {
        const int id = m_pRecord->FindColumn(QString::fromLatin1(e.column));
        if (id >= 0)
            DDX_Text(save, e.id, m_pRecord->TextValue(id));
    }
    const int op = m_pRecord->FindColumn(QStringLiteral("OPR"));
    if (op >= 0) {
        // The exchange direction is fixed to false and works on a local copy: the operators are
        // shown, but saving never writes them back to the record.
        QString text = m_pRecord->TextValue(op);
        DDX_Text(false, 1006, text);
    }
    return true;
}

bool CKxDwModifyDlg::InitForRecord()
{
    if (!CKxTabModifyDlg::InitForRecord())
        return false;
    for (const UnitEdit& e : kUnitEdits) {
        if (auto* edit = Item<CKxEdit>(e.id))
            edit->SetValueSpec(QStringLiteral("MDBSTRING"),
                               m_pRecord->GetColumnSize(m_pRecord->FindColumn(QString::fromLatin1(e.column))), -1);
    }
    return true;
}

bool CKxDwModifyDlg::CheckAndSave()
{
    // Looks at the record, not at the control, so DoDataExchange must already have taken over the
    // input. A short name of blanks is refused like an empty one.
    if (ShortName(*m_pRecord).trimmed().isEmpty())
        return FailAt(1004, QString::fromUtf8("简称不能为空！"), MB_OK | MB_ICONERROR);
    return CKxTabModifyDlg::CheckAndSave();
}

// ===== CKxDwDlg ============================================================================

namespace {
const CKxDw& UnitClass()
{
    // The base class receives a pointer to this object, so it is static and outlives each dialog;
    // it is created at the first call.
    static const CKxDw cls;
    return cls;
}
} // namespace

CKxDwDlg::CKxDwDlg(int selectMode, const QString& code, CKxDatabase* db)
    : CKxTabDlg(selectMode, 690, db, 0, nullptr, &UnitClass())
{
    BuildTemplate760();
    // The unit commands stand between paste and the level buttons.
    QLayout* column = nullptr;
    // The template gives no access to its button column, so it is found as the vertical layout
    // that holds button 1416. If there is none, the three buttons are not created, and
    // UpdateControlStates passes over them.
    for (QVBoxLayout* l : findChildren<QVBoxLayout*>()) {
        if (l->indexOf(GetDlgItem(1416)) >= 0)
            column = l;
    }
    if (auto* box = qobject_cast<QVBoxLayout*>(column)) {
        int at = box->indexOf(GetDlgItem(1416)) + 1;
        for (const auto& [id, text] : {std::pair{1005, "&E.导出数据"}, std::pair{1006, "&I.导入数据"}, std::pair{1007, "&K.清空数据"}}) {
            auto* b = new QPushButton(QString::fromUtf8(text), this);
            KxSetControlId(b, id);
            b->setAutoDefault(false);
            // Counting `at` up keeps the order export, import, clear; a fixed index would reverse
            // it.
            box->insertWidget(at++, b);
        }
    }
    // The factories must be set before CreateViews, which otherwise would make views without the
    // unit commands.
    m_tabs.m_listClass = [] { return new CKxDwList; };
    m_tabs.m_treeClass = [] { return new CKxDwTree; };
    m_tabs.m_pRecordDlg = new CKxDwModifyDlg(m_pDatabase, nullptr);
    m_tabs.CreateViews();
    GetTable()->CodeValue() = code;
}

void CKxDwDlg::BuildCommandButtons(QList<int>& commands, QList<int>& buttons) const
{
    CKxTabDlg::BuildCommandButtons(commands, buttons);
    // The two lists are matched by place, 1005 with export, 1006 with import and 1007 with clear,
    // so both must grow in the same order.
    buttons << 1005 << 1006 << 1007;
    commands << ID_KX_UNIT_EXPORT << ID_KX_UNIT_IMPORT << ID_KX_UNIT_CLEAR;
}

void CKxDwDlg::UpdateControlStates()
{
    CKxTabDlg::UpdateControlStates();
    QWidget* view = GetMainView();
    for (const auto& [button, command] :
         {std::pair{1005, int(ID_KX_UNIT_EXPORT)}, std::pair{1006, int(ID_KX_UNIT_IMPORT)}, std::pair{1007, int(ID_KX_UNIT_CLEAR)}}) {
        QWidget* b = GetDlgItem(button);
        if (!b || !view)
            continue;
        // The main view is either a list or a tree, and each knows whether the command is allowed
        // for its own selection; with any other view the button stays off.
        bool enabled = false;
        if (auto* list = qobject_cast<CKxTabList*>(view))
            enabled = list->IsCommandEnabled(command);
        else if (auto* tree = qobject_cast<CKxTabTree*>(view))
            enabled = tree->IsCommandEnabled(command);
        b->setEnabled(enabled && m_tabs.m_bShowCommands);
    }
}

bool CKxDwDlg::OnInitDialog()
{
    CKxTabDlg::OnInitDialog();
    // Only an operator with every unit keeps the units.
    if (!CheckUnitAccess(QString(), true))
        QTimer::singleShot(0, this, [this] { done(IDCANCEL); });
    return true;
}

// ===== CKxDwImportDlg ======================================================================

CKxDwImportDlg::CKxDwImportDlg(const QString& path, CKxDatabase* db) : CKxVrkDlg(0, db, nullptr, 128)
{
    setWindowTitle(QString::fromUtf8("选择源数据文件"));
    m_choice.path = path;
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* edit = new QLineEdit(this);
    KxSetControlId(edit, 1152);
    auto* browse = new QPushButton(QString::fromUtf8("…"), this);
    KxSetControlId(browse, 1154);
    browse->setAutoDefault(false);
    row->addWidget(new QLabel(QString::fromUtf8("数据文件："), this));
    row->addWidget(edit, 1);
    row->addWidget(browse);
    layout->addLayout(row);
    auto* boxes = new QHBoxLayout;
    const QString saved = KxReadUiSetting(QString(), QStringLiteral("KXDW_Import_Type"));
    // Only enabled modules get a box. m_boxes and m_moduleNumbers are filled together, so the same
    // index in both means the same module; CheckAndSave depends on it.
    for (CKxDataType* module : KxContext().GetModules()) {
        if (!module->m_bEnabled)
            continue;
        auto* box = new QCheckBox(module->m_strName, this);
        box->setChecked(ModuleMatchesSavedList(module->m_nType, saved));
        boxes->addWidget(box);
        m_boxes.append(box);
        m_moduleNumbers.append(module->m_nType);
    }
    layout->addLayout(boxes);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QString::fromUtf8("&O.打开"), this);
    KxSetControlId(ok, IDOK);
    auto* cancel = new QPushButton(QString::fromUtf8("&X.取消"), this);
    KxSetControlId(cancel, IDCANCEL);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

bool CKxDwImportDlg::OnInitDialog()
{
    CKxVrkDlg::OnInitDialog();
    DDX_Text(false, 1152, m_choice.path);
    return true;
}

bool CKxDwImportDlg::OnCommand(int id)
{
    if (id == 1154) {
        const QString path = KxPrompt().AskOpenFile(QString::fromUtf8("选择源数据文件"), m_choice.path,
                                                    QString::fromUtf8("数据文件(*.vuz);;所有文件 (*)"));
        // An empty path means that the file choice was cancelled; the path entered before is kept.
        if (!path.isEmpty()) {
            m_choice.path = path;
            DDX_Text(false, 1152, m_choice.path);
        }
        return true;
    }
    return CKxVrkDlg::OnCommand(id);
}

bool CKxDwImportDlg::CheckAndSave()
{
    // The path may have been typed instead of chosen, so it is taken from the control before the
    // checks.
    DDX_Text(true, 1152, m_choice.path);
    QStringList modules;
    for (int i = 0; i < m_boxes.size(); ++i) {
        if (m_boxes[i]->isChecked())
            modules.append(QString::number(m_moduleNumbers[i]));
    }
    // The numbers are joined with semicolons: ticked modules 1 and 3 give "1;3".
    m_choice.modules = modules.join(QLatin1Char(';'));
    // Ticking nothing is refused only when there was something to tick; without enabled modules
    // the empty list goes on to the source check.
    if (modules.isEmpty() && !m_boxes.isEmpty()) {
        KxMessageBox(QString::fromUtf8("未选择数据模块！"), MB_OK | MB_ICONERROR);
        m_boxes.first()->setFocus();
        return false;
    }
    // The file and modules are checked before the user is asked for a unit, and the unit's data
    // after it, because that check needs the chosen code.
    if (!CheckUnitImportSource(m_pDatabase, m_choice.path, m_choice.modules))
        return false;
    QString unit;
    if (!ChooseSourceUnit(m_choice.path, &unit) || !CheckUnitImportSourceData(m_choice.path, unit))
        return false;
    // Source unit and module choice are stored only after all checks, so a refused attempt does
    // not change the remembered modules.
    m_choice.sourceUnit = unit;
    KxWriteUiSetting(QString(), QStringLiteral("KXDW_Import_Type"), m_choice.modules);
    return true;
}

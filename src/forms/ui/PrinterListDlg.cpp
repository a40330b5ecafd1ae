/*
 * Shows the printers stored in a data file and lets the user add, rename, delete, paste and choose
 * the current one. Names are edited in the row itself: StartEdit opens the editor, EndEdit stores
 * the result, and a queued Reload reads the list back from the database, so the rows show what was
 * stored. The dialog passes its buttons to the list as commands and updates them on rowsLoaded.
 * The choice lives in KxContext, and LoadCurrentPrinter and SaveCurrentPrinter carry it between
 * runs.
 */
#include "PrinterListDlg.h"

#include "KxApp.h"
#include "KxCommandEvent.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxLayout.h"
#include "KxMenus.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxUiSettings.h"
#include "Printers.h"
#include "SysCsParam.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString PlText(const char* text)
{
    return QString::fromUtf8(text);
}

// Whether the main window shows a document window now.
bool HasActiveDocument()
{
    QWidget* main = KxApp().GetMainWnd();
    if (!main)
        return false;
    const auto areas = main->findChildren<QMdiArea*>();
    // A document window that is open but not active counts too, for instance while another
    // application has the focus.
    for (QMdiArea* area : areas)
        if (area->activeSubWindow() || !area->subWindowList().isEmpty())
            return true;
    return false;
}

} // namespace

CPrinterList::CPrinterList(QWidget* parent) : CKxListCtrl(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    // No click or key opens an editor by itself, so an edit starts only through StartEdit, after
    // the right was checked.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// Makes the row editable just for this edit, since Qt opens no editor on an item without that
// flag. The flag needs no reset, because the Reload after the edit builds new rows.
void CPrinterList::StartEdit(QTreeWidgetItem* item)
{
    // The delegate in force now hears the end of the edit.
    disconnect(m_editConnection);
    m_editConnection = connect(itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
                               [this](QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
                                   // One edit, one EndEdit: a repeated closeEditor for the same
                                   // editor must not store the name twice.
                                   disconnect(m_editConnection);
                                   EndEdit(editor, hint == QAbstractItemDelegate::RevertModelCache);
                               });
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    editItem(item, 0);
}

bool CPrinterList::IsEditingName() const
{
    // The view's state covers the open editor, the flag the short time after it closed, while the
    // same key press may still reach the dialog.
    return state() == QAbstractItemView::EditingState || m_editJustEnded;
}

void CPrinterList::SetupColumns()
{
    SetColumns({PlText("打印机名")}, {200});
}

void CPrinterList::LoadRows()
{
    DeleteAllRows();
    QStringList names;
    CSysCsParam::GetValueList(m_pDatabase, &names);
    for (const QString& name : names)
        AddRow({name}, 0);
}

void CPrinterList::Reload(const QString& select)
{
    LoadRows();
    FindAndSelect(select, 1);
    emit rowsLoaded();
}

// Changing the stored printers takes module right "11". Another printer can be made current only
// while no document window is open.
bool CPrinterList::IsCommandAllowed(int id) const
{
    switch (id) {
    case ID_KX_NEW:
    case ID_KX_MODIFY:
    case ID_KX_DELETE:
    case ID_EDIT_PASTE:
        return HasModuleRight(0, QStringLiteral("11"));
    case ID_KX_OPEN:
        return !HasActiveDocument();
    case ID_EDIT_CUT:
        return false;
    default:
        return true;
    }
}

void CPrinterList::AddContextMenuItems(QMenu* menu)
{
    for (QAction* action : menu->actions())
        if (KxActionId(action) == ID_KX_OPEN)
            action->setText(PlText("设置成当前打印机"));
    KxRemoveMenuItem(menu, ID_EDIT_CUT);
    KxRemoveMenuItem(menu, ID_EDIT_SELECT_ALL);
}

void CPrinterList::OnAdd()
{
    if (!IsCommandEnabled(ID_KX_NEW))
        return;
    // The new row is only a place to type in; nothing is stored until EndEdit. After a cancel the
    // Reload drops the row, because the database does not know it.
    m_adding = true;
    m_oldName.clear();
    const int row = AddRow({PlText("新打印机")}, 0);
    setFocus();
    SelectRow(row);
    StartEdit(topLevelItem(row));
}

void CPrinterList::OnModify()
{
    if (!IsCommandEnabled(ID_KX_MODIFY))
        return;
    m_adding = false;
    const int row = GetSelectedIndex();
    if (row < 0)
        return;
    m_oldName = GetItemText(row, 0);
    StartEdit(topLevelItem(row));
}

// Stores the typed name as a new printer or as a rename, depending on m_adding, which is copied
// before it is reset. An editor that is not a line edit counts as an empty name.
void CPrinterList::EndEdit(QWidget* editor, bool cancelled)
{
    const QString oldName = m_adding ? QString() : m_oldName;
    auto* line = qobject_cast<QLineEdit*>(editor);
    const QString newName = CutPrinterName(line ? line->text() : QString());
    const bool adding = m_adding;
    m_adding = false;
    // The Enter that ended the edit reaches the dialog next; it is the edit's, not OK's.
    m_editJustEnded = true;
    // Queued, so the flag stays set while the current key press is still being handled and drops
    // when the event loop runs next.
    QMetaObject::invokeMethod(this, [this] { m_editJustEnded = false; }, Qt::QueuedConnection);
    // The name to select after the reload. Renaming A to B gives B when stored, and A when
    // cancelled, left empty or refused. The reload is queued because it deletes the row whose
    // editor is just closing.
    QString shown = oldName;
    if (!cancelled) {
        if (newName.isEmpty()) {
            KxMessageBox(PlText("打印机名不能为空！"), MB_OK | MB_ICONSTOP);
        } else if (adding ? AddPrinter(m_pDatabase, newName) : RenamePrinter(m_pDatabase, oldName, newName)) {
            shown = newName;
        }
    }
    // The row's own text is the list's again, whatever the editor left in it.
    QMetaObject::invokeMethod(this, [this, shown] { Reload(shown); }, Qt::QueuedConnection);
}

void CPrinterList::OnOpen()
{
    if (IsEditingName() || !IsCommandEnabled(ID_KX_OPEN))
        return;
    const int row = GetSelectedIndex();
    if (row < 0)
        return;
    KxContext().SetPrinterName(GetItemText(row, 0));
    KxMessageBox(PlText("设置成功！"), MB_OK | MB_ICONINFORMATION);
}

void CPrinterList::OnDelete()
{
    if (!IsCommandEnabled(ID_KX_DELETE))
        return;
    const int row = GetSelectedIndex();
    const QString name = row >= 0 ? GetItemText(row, 0) : QString();
    if (KxMessageBox(PlText("真的要删除打印机“%1”吗？").arg(name), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    if (DeletePrinter(m_pDatabase, name))
        Reload(name);
}

// Takes over one printer, the first of the rows, with its settings from another data file. Without
// a source the paste is refused like one within the same file.
void CPrinterList::PasteRows(const QStringList& rows, bool sameFile, bool cut, CKxDatabase* source)
{
    Q_UNUSED(cut);
    if (rows.isEmpty())
        return;
    if (sameFile || !source) {
        KxError(PlText("不能就地粘贴！"));
        return;
    }
    // The unnamed settings get a name first, so the pasted printer does not take them.
    if (CSysCsParam::GetValueList(m_pDatabase) == 0 && !AddPrinter(m_pDatabase, PlText("在使用打印机(未命名)")))
        return;
    const QString name = TrimPrinterName(rows.first());
    QStringList names;
    CSysCsParam::GetValueList(m_pDatabase, &names);
    if (names.contains(name)) {
        if (KxMessageBox(PlText("该打印机已存在，要覆盖它吗？"), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
            return;
        // The current printer's name is kept across the delete and set back, so overwriting the
        // printer in use leaves it the current one.
        const QString current = KxContext().GetPrinterName();
        if (!DeletePrinter(m_pDatabase, name))
            return;
        KxContext().SetPrinterName(current);
    }
    if (!AddPrinter(m_pDatabase, name))
        return;
    // A partly failed copy is reported, but the printer stays and is listed.
    if (!CopyPrinterSettings(source, m_pDatabase, name))
        KxError(PlText("打印机“%1”的设置没有全部复制。").arg(name));
    Reload(name);
}

// ---------------------------------------------------------------------------------------------

CPrinterListDlg::CPrinterListDlg(QWidget* parent, CKxDatabase* db) : CKxVrkDlg(709, db, parent)
{
    setWindowTitle(PlText("打印机列表"));
    m_list = new CPrinterList(this);
    KxSetControlId(m_list, 1139);
    m_list->m_pDatabase = m_pDatabase ? m_pDatabase : KxContext().GetDatabase();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    auto* buttons = new QVBoxLayout;
    const struct
    {
        int id;
        const char* text;
    } items[] = {{1140, "&A.新增"}, {1141, "&M.改名"}, {1142, "&D.删除"}, {IDOK, "&S.设置成当前打印机"}, {IDCANCEL, "&X.取消"}};
    for (const auto& item : items) {
        auto* button = new QPushButton(PlText(item.text), this);
        KxSetControlId(button, item.id);
        if (item.id == IDOK)
            button->setDefault(true);
        // OK and Cancel are not wired as commands here: OnOK itself sends ID_KX_OPEN to the list.
        if (item.id != IDOK && item.id != IDCANCEL)
            ConnectCommandButton(button);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    resize(420, 280);
}

CPrinterListDlg::~CPrinterListDlg() = default;

QWidget* CPrinterListDlg::GetMainView() const
{
    return m_list;
}

void CPrinterListDlg::GetCommandButtons(QList<int>& commands, QList<int>& buttons) const
{
    // The two lists pair by position, 1140 with ID_KX_NEW up to IDOK with ID_KX_OPEN, so both must
    // grow together and in the same order.
    commands << ID_KX_NEW << ID_KX_MODIFY << ID_KX_DELETE << ID_KX_OPEN;
    buttons << 1140 << 1141 << 1142 << IDOK;
}

bool CPrinterListDlg::OnInitDialog()
{
    m_list->ApplySavedLook();
    m_list->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_list->SetupColumns();
    m_list->LoadRows();
    m_list->FindAndSelect(KxContext().GetPrinterName());
    CKxVrkDlg::OnInitDialog();
    connect(m_list, &CKxListCtrl::rowsLoaded, this, [this] { UpdateControlStates(); });
    return true;
}

void CPrinterListDlg::OnOK()
{
    // Enter that ends a name's edit belongs to the edit.
    if (m_list->IsEditingName())
        return;
    // Set as current; the dialog stays open.
    m_list->setFocus();
    KxSendCommand(m_list, ID_KX_OPEN);
    UpdateControlStates();
}

void CPrinterListDlg::OnCancel()
{
    // Esc that ends a name's edit leaves the dialog open.
    if (m_list->IsEditingName())
        return;
    CKxVrkDlg::OnCancel();
}

void LoadCurrentPrinter()
{
    KxContext().SetPrinterName(KxReadUiSetting(QString(), QStringLiteral("Current_Printer")));
}

bool SaveCurrentPrinter()
{
    return KxWriteUiSetting(QString(), QStringLiteral("Current_Printer"), KxContext().GetPrinterName());
}

/*
 * Shows a coded table as a tree in which an item carries just its own part of the code, and runs
 * the record commands on the selected item. TakeSelection puts the selected item's full code into
 * the shared table object, the operation works on that object, Refill rebuilds the items from the
 * database and RestoreSelection looks the code up again. The table object is thus both argument
 * and result, so code that disturbs its values clones them first and copies them back. Tables with
 * a parent column also get their parent value from the item's position.
 */
#include "KxTabTreeCtrl.h"

#include "BusyWindow.h"
#include "KxCommandEvent.h"
#include "KxDatabase.h"
#include "KxLayout.h"
#include "KxLogTask.h"
#include "KxMenus.h"
#include "KxTab.h"
#include "KxTabCommands.h"
#include "KxTabDlg.h"
#include "KxTabModifyDlg.h"
#include "KxTabState.h"
#include "KxText.h"
#include "KxUnitServices.h"

#include <QMenu>

#include <memory>

CKxTabTree::CKxTabTree(QWidget* parent) : CKxTreeCtrl(parent), CKxTabView(this, this)
{
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { SwitchImage(item, true); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { SwitchImage(item, false); });
}

CKxTabTree::~CKxTabTree() = default;

// Images 0 to 3 form pairs, even for collapsed and odd for expanded, so only the lowest bit
// changes: 2 becomes 3 on expanding and 3 becomes 2 on collapsing. Other images, such as the 4
// that Refill sets, stay as they are.
void CKxTabTree::SwitchImage(QTreeWidgetItem* item, bool expanded)
{
    const int image = GetItemImage(item);
    if (image < 0 || image > 3)
        return;
    SetItemImage(item, (image & ~1) + (expanded ? 1 : 0));
}

int CKxTabTree::GetClipboardFormat() const
{
    return m_pTable ? m_pTable->GetOption(nullptr, 12) : CKxTreeCtrl::GetClipboardFormat();
}

void CKxTabTree::GetIconIds(QList<int>& ids) const
{
    ids = {500, 501, 508, 547, m_pTable ? m_pTable->GetOption(nullptr, 13) : 0};
}

// Gives the item's code part without the name; ItemCode and TakeSelection build on this.
QString CKxTabTree::GetItemDisplayText(const QTreeWidgetItem* item) const
{
    return item ? CutAtBlank(item->text(0)) : QString();
}

// Walks up to the root and puts each part in front: "1" > "01" > "02" gives "10102". A null item
// gives an empty code.
QString CKxTabTree::ItemCode(const QTreeWidgetItem* item) const
{
    QString code;
    for (; item; item = item->parent())
        code.prepend(GetItemDisplayText(item));
    return code;
}

// The selection survives the rebuild as the code held in the table object, since the items
// themselves are deleted.
void CKxTabTree::Refresh()
{
    TakeSelection();
    Refill();
    RestoreSelection(1);
}

void CKxTabTree::Refill()
{
    if (!m_pTable || !m_pRoot)
        return;
    CBusyWindow busy;
    m_nFilling = 1;
    DeleteAllItems();
    NotifyCodeTaken();
    // The query below needs the root's code in the table object, so the caller's values are set
    // aside and copied back after the items are built.
    const std::unique_ptr<CKxTab> kept(m_pTable->Clone());
    const int v = Variant();
    m_pTable->CodeValue() = m_pRoot->CodeValue();
    const QString unit = GetCurrentUnitCode();
    CKxTabArray records;
    m_pTable->SelectWhere(GetDatabase(), v, &records, false, CKxTab::MATCH_BRANCH, &unit, 0);
    // A root with an empty code never counts as stored, so it gets an item of its own below.
    const bool rootStored = !records.IsEmpty() && records[0].CodeValue() == m_pRoot->CodeValue() &&
                            !m_pRoot->CodeValue().isEmpty();
    if (!rootStored) {
        // The made-up root goes to index 0, ahead of the records, and bears the table's caption
        // when it has no code.
        std::unique_ptr<CKxTab> root(m_pRoot->Clone());
        if (root->CodeValue().isEmpty() && root->FindColumn(root->GetNameColumn()) >= 0)
            root->NameValue() = m_pTable->GetCaption(v);
        records.InsertAt(0, *root);
    }
    const bool hasParent = HasParentColumn();
    const int nameId = m_pNameId ? *m_pNameId : -1;
    // Each record hangs below the nearest item before it whose code it begins with.
    QList<QTreeWidgetItem*> stack;
    QStringList stackCodes;
    for (int i = 0; i < records.GetSize(); ++i) {
        const CKxTab& r = records[i];
        const QString code = r.CodeValue();
        // Drops items until the top one's code is a proper prefix. After "1", "101", "10102", the
        // code "102" removes the last two and hangs below "1" as "02". Equal codes become
        // siblings, and an empty root code stays on the stack for every non-empty code.
        while (!stack.isEmpty() && !(code.startsWith(stackCodes.last()) && code != stackCodes.last()))
            stack.removeLast(), stackCodes.removeLast();
        QString name;
        if (nameId >= 0)
            r.GetValueText(name, GetDatabase(), v, nameId, true);
        const QString own = stack.isEmpty() ? code : code.mid(stackCodes.last().size());
        // A record with a unit value gets image 2 whatever its place. GetPublicPrivateCommand
        // later reads 2 and above as private.
        int image = (i == 0 || hasParent) ? 0 : 4;
        if (!r.UnitValue().isEmpty())
            image = 2;
        QTreeWidgetItem* item = InsertItem(own + QStringLiteral(" ") + name, image, stack.isEmpty() ? nullptr : stack.last());
        stack.append(item);
        stackCodes.append(code);
    }
    m_pTable->CopyValuesFrom(*kept);
    if (QTreeWidgetItem* root = topLevelItem(0))
        root->setExpanded(true);
    m_nFilling = 0;
}

// Returns 1 only for a non-empty code, so a selected root without a code counts like no selection.
int CKxTabTree::TakeSelection(int* hasChildren)
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    QTreeWidgetItem* item = selected.isEmpty() ? nullptr : selected.first();
    const QString code = ItemCode(item);
    m_pTable->CodeValue() = code;
    // The parent is the full code less the item's own part: "10102" with own part "02" gives
    // "101".
    if (HasParentColumn())
        m_pTable->ParentValue() = item ? code.left(code.size() - GetItemDisplayText(item).size()) : QString();
    if (hasChildren)
        *hasChildren = item && item->childCount() > 0 ? 1 : 0;
    NotifyCodeTaken();
    return code.isEmpty() ? 0 : 1;
}

// SelectCode works on a local copy, and what it leaves there becomes the table's code.
// DeleteSelected passes 0 for `exact`, because the code it looks for has just been deleted.
int CKxTabTree::RestoreSelection(int exact)
{
    QString code = m_pTable->CodeValue();
    QTreeWidgetItem* item = SelectCode(code, exact != 0);
    m_pTable->CodeValue() = code;
    // With the root selected, its first child is opened as well.
    if (item && item == topLevelItem(0) && item->childCount() > 0)
        item->child(0)->setExpanded(true);
    return code.isEmpty() ? 0 : 1;
}

void CKxTabTree::ShowSelectionLevel()
{
    QWidget* status = KxFindControl(window(), 1403);
    if (!status || !m_pViewMode || *m_pViewMode != 2 || !HasParentColumn())
        return;
    const QList<QTreeWidgetItem*> selected = selectedItems();
    int depth = 0;
    // Counts the ancestors: a child of the root is level 1, while the root or no selection clears
    // the text.
    if (!selected.isEmpty()) {
        for (QTreeWidgetItem* p = selected.first()->parent(); p; p = p->parent())
            ++depth;
    }
    status->setProperty("text", depth > 0 ? QString::fromUtf8("当前选项级次：%1").arg(depth) : QString());
}

bool CKxTabTree::CheckCommand(int id) const
{
    if (!m_pTable)
        return false;
    // Checking a command is not free of effects: TakeSelection moves the table object's code to
    // the selected item.
    auto* self = const_cast<CKxTabTree*>(this);
    const int s = self->TakeSelection(nullptr);
    const bool edit = MayEdit();
    const int flags = m_pCodeFlags ? *m_pCodeFlags : m_pTable->GetCodeFlags();
    // A table with a parent column but without code levels refuses every command here.
    if (HasParentColumn() && !(flags & CKxTab::CODE_LEVELS))
        return false;
    // Adding, importing and pasting need only the right to edit, so they also work on a root
    // without a code; commands on an existing record need s to be 1.
    switch (id) {
    case ID_KX_NEW:
    case ID_KX_TABLE_IMPORT:
    case ID_EDIT_PASTE:
        return edit;
    case ID_KX_OPEN:
    case ID_EDIT_COPY:
        return s == 1;
    case ID_KX_MODIFY:
    case ID_KX_DELETE:
        return edit && s == 1;
    case ID_KX_PUBLIC_PRIVATE:
        return self->GetPublicPrivateCommand() != 0;
    case ID_EDIT_CUT:
        return HasParentColumn() && edit && s == 1;
    case ID_KX_REARRANGE:
        return !self->GetRearrangeCommand().isEmpty();
    default:
        return true;
    }
}

// Returns 2 to make the item's children private, 1 to make them public and 0 when neither is
// possible. The first child's image stands for all the children.
int CKxTabTree::GetPublicPrivateCommand(QString* text)
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (!m_pTable || !m_pTable->IsUnitRestricted() || KxTabState().Units().IsEmpty() ||
        !CheckUnitAccess(QString(), false) || !HasParentColumn() || !MayEdit() || selected.isEmpty() ||
        selected.first()->childCount() == 0)
        return 0;
    QTreeWidgetItem* item = selected.first();
    const int c = GetItemImage(item->child(0));
    // Private children cannot be made public below a parent that is itself private; the root is
    // exempt from this test.
    if (c >= 2 && item != topLevelItem(0) && GetItemImage(item) > 1)
        return 0;
    const int kind = c < 2 ? 2 : 1;
    if (text)
        *text = m_pTable->ExpandTemplateText(Variant(), kind == 2 ? QString::fromUtf8("##sub@私有化")
                                                                  : QString::fromUtf8("下一级##rds@公有化"));
    return kind;
}

// An empty text means the command is unavailable, which is how CheckCommand tests it. The selected
// item must have children.
QString CKxTabTree::GetRearrangeCommand()
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    const int flags = m_pCodeFlags ? *m_pCodeFlags : 0;
    if (!m_pTable || !(flags & CKxTab::CODE_LEVELS) || !MayEdit() || selected.isEmpty() ||
        selected.first()->childCount() == 0)
        return QString();
    return QString::fromUtf8("重排") +
           m_pTable->ExpandTemplateText(Variant(), HasParentColumn() ? QString::fromUtf8("下一级##code@")
                                                                     : QStringLiteral("##code@"));
}

void CKxTabTree::AddContextMenuItems(QMenu* menu)
{
    QString text;
    const int publicPrivate = GetPublicPrivateCommand(&text);
    AddTableMenuItems(menu, publicPrivate, text, GetRearrangeCommand());
}

void CKxTabTree::AddRecord()
{
    if (!CheckCommand(ID_KX_NEW) || !m_pRecordDlg)
        return;
    TakeSelection();
    // The selected item becomes the parent of the new record.
    if (HasParentColumn())
        m_pTable->ParentValue() = m_pTable->CodeValue();
    m_pRecordDlg->SetRecord(1, m_pTable);
    // Each OK leads to another new record until the dialog is cancelled. The saved values are
    // cloned because the notification and the refill both run before the table object is used
    // again.
    while (m_pRecordDlg->DoModal() == IDOK) {
        const std::unique_ptr<CKxTab> saved(m_pTable->Clone());
        NotifyRecordSaved();
        Refill();
        m_pTable->CopyValuesFrom(*saved);
        RestoreSelection(1);
        m_pRecordDlg->SetRecord(1, m_pTable);
    }
}

void CKxTabTree::ModifySelected()
{
    if (!CheckCommand(ID_KX_MODIFY) || !m_pRecordDlg)
        return;
    if (TakeSelection() != 1)
        return;
    m_pRecordDlg->SetRecord(0, m_pTable);
    if (m_pRecordDlg->DoModal() == IDOK) {
        // Read after the dialog, so that a code changed there is the one selected again.
        const QString code = m_pTable->CodeValue();
        NotifyRecordSaved();
        Refill();
        m_pTable->CodeValue() = code;
        RestoreSelection(1);
    }
}

void CKxTabTree::Open()
{
    if (!CheckCommand(ID_KX_OPEN))
        return;
    int s = 0;
    int t = TakeSelection(&s);
    const int mode = m_pSelectMode ? *m_pSelectMode : 0;
    // When picking, the database decides instead of the tree: the branch query counts the record
    // and those below it, so n = 1 is a leaf and n > 1 has subordinate records.
    if (t && mode != 0) {
        const QString unit = GetCurrentUnitCode();
        const int n = m_pTable->SelectWhere(GetDatabase(), Variant(), nullptr, false, CKxTab::MATCH_BRANCH, &unit, 0);
        t = n > 0 ? 1 : 0;
        s = n > 1 ? 1 : 0;
    }
    switch (mode) {
    case 0:
        ModifySelected();
        return;
    case 1:
        // Mode 1 accepts only a stored leaf. In a table with a class level, a one-character code
        // is refused as well.
        if (t == 1 && !s && !(m_pTable->HasClassLevel(Variant()) && m_pTable->CodeValue().size() == 1))
            KxSendCommand(window(), IDOK);
        return;
    default:
        KxSendCommand(window(), IDOK);
        return;
    }
}

void CKxTabTree::DeleteSelected()
{
    if (!CheckCommand(ID_KX_DELETE))
        return;
    const int v = Variant();
    if (KxMessageBox(m_pTable->ExpandTemplateText(v, QString::fromUtf8("真的要删除所选择##rds@吗？")),
                     MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    if (TakeSelection() == 0)
        return;
    const QString unit = GetCurrentUnitCode();
    CKxDatabase* db = GetDatabase();
    // Confirms that the record still exists for this unit before the database is claimed for
    // exclusive use.
    if (m_pTable->SelectWhere(db, v, nullptr, false, CKxTab::MATCH_KEY, &unit, 0) <= 0)
        return;
    const bool exclusive = m_pTable->NeedsExclusiveUse(v);
    if (exclusive && !db->CheckExclusiveMdb(true))
        return;
    const int deleted = m_pTable->DeleteItem(db, v, true);
    // Reopening follows an exclusive delete whether or not it removed anything.
    if (exclusive && !db->Reopen())
        KxMessageBox(QString::fromUtf8("重新打开数据库失败！"), MB_OK | MB_ICONHAND);
    if (deleted > 0) {
        CKxLogTask(m_pTable->GetOption(nullptr, 10), m_pTable->GetOption(nullptr, 11),
                   m_pTable->ExpandTemplateText(v, QString::fromUtf8("删除##rds@:") + m_pTable->CodeValue()));
        const std::unique_ptr<CKxTab> kept(m_pTable->Clone());
        Refill();
        m_pTable->CopyValuesFrom(*kept);
        RestoreSelection(0);
    }
}

// The row holds the key value texts, then the unit code, the variant, the parent code and the
// record's own part, in that order. "10102" with own part "02" ends in "101", "02"; without a
// parent column the parent is empty and the whole code comes last.
QStringList CKxTabTree::CollectCopyItems() const
{
    auto* self = const_cast<CKxTabTree*>(this);
    if (self->TakeSelection() == 0)
        return {};
    const QList<QTreeWidgetItem*> selected = selectedItems();
    const QString code = m_pTable->CodeValue();
    const QString parentCode = HasParentColumn() ? code.left(code.size() - GetItemDisplayText(selected.first()).size())
                                                 : QString();
    self->NotifyCodeTaken();
    QStringList rows;
    m_pTable->GetKeyValueTexts(rows);
    rows.append(GetCurrentUnitCode());
    rows.append(QString::number(Variant()));
    rows.append(parentCode);
    rows.append(code.mid(parentCode.size()));
    return rows;
}

void CKxTabTree::PasteItems(const QStringList& rows, bool sameFile, bool cut, CKxDatabase* source)
{
    if (!MayEdit())
        return;
    TakeSelection();
    // Pasted records go below the selected item.
    if (HasParentColumn())
        m_pTable->ParentValue() = m_pTable->CodeValue();
    if (m_pTable->PasteItem(rows, cut, sameFile, GetDatabase(), Variant(), source) > 0) {
        Refill();
        RestoreSelection(1);
    }
}

bool CKxTabTree::OnCommand(int id)
{
    const int v = Variant();
    switch (id) {
    case ID_KX_PUBLIC_PRIVATE: {
        if (!CheckCommand(id))
            return true;
        TakeSelection();
        QString text;
        const int kind = GetPublicPrivateCommand(&text);
        if (kind == 0 ||
            KxMessageBox(QString::fromUtf8("真的要执行%1吗？").arg(text), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
            return true;
        // The conversion gets its code from the clone, and the values are copied back before the
        // refill so that the same item is selected again.
        const std::unique_ptr<CKxTab> kept(m_pTable->Clone());
        const bool done = m_pTable->ConvertPublicPrivate(GetDatabase(), v, kept->CodeValue(), kind);
        m_pTable->CopyValuesFrom(*kept);
        if (done) {
            Refill();
            RestoreSelection(1);
        }
        return true;
    }
    case ID_KX_TABLE_IMPORT: {
        if (!CheckCommand(id))
            return true;
        TakeSelection();
        if (HasParentColumn())
            m_pTable->ParentValue() = m_pTable->CodeValue();
        const std::unique_ptr<CKxTab> kept(m_pTable->Clone());
        if (RunTextImport()) {
            Refill();
            // Runs before the old values return, so the selection follows the code the import left
            // in the table object.
            RestoreSelection(1);
        }
        m_pTable->CopyValuesFrom(*kept);
        return true;
    }
    case ID_KX_REARRANGE: {
        if (!CheckCommand(id))
            return true;
        TakeSelection();
        // With a parent column only the level below the selected code is rearranged, so a code is
        // required; without one the key is empty.
        if (HasParentColumn() && m_pTable->CodeValue().isEmpty())
            return true;
        const QString key = HasParentColumn() ? m_pTable->CodeValue() : QString();
        const std::unique_ptr<CKxTab> kept(m_pTable->Clone());
        if (m_pTable->RearrangeCodes(GetDatabase(), v, GetCurrentUnitCode(), key) > 0) {
            Refill();
            RestoreSelection(1);
        }
        m_pTable->CopyValuesFrom(*kept);
        return true;
    }
    default:
        return CKxTreeCtrl::OnCommand(id);
    }
}

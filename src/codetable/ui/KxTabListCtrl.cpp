/*
 * Shows a coded table as rows and carries out the commands on them, for one level below a parent,
 * for all levels or for the hits of a mnemonic search. m_pTable is both the query and the working
 * record: its code value carries the selection, several codes joined by semicolons, and its parent
 * value the level shown. Editing commands check CheckCommand or the edit right, call
 * TakeSelection, work on the record and then reload and restore the selection. Where the record
 * serves as a scratch query, a clone keeps its values. Deriving lists join in through
 * LoadOwnRecords, OnColumnsBuilt, OnRecordsLoaded and BatchMode.
 */
#include "KxTabListCtrl.h"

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
#include "KxUnitServices.h"

#include <QHeaderView>
#include <QMenu>

#include <memory>

CKxTabList::CKxTabList(QWidget* parent) : CKxListCtrl(parent), CKxTabView(this, this)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

CKxTabList::~CKxTabList() = default;

bool CKxTabList::IsSingleLevel() const
{
    // A search overrides the page: while it runs, this and IsMultiLevel are both false, whatever
    // the mode says. Code that tests only one of them must allow for that third case.
    return m_pViewMode && *m_pViewMode == 0 && !IsMnemonicSearch();
}

bool CKxTabList::IsMultiLevel() const
{
    return m_pViewMode && *m_pViewMode == 1 && !IsMnemonicSearch();
}

QString CKxTabList::CurrentParent() const
{
    return m_pTable ? m_pTable->ParentValue() : QString();
}

int CKxTabList::BatchMode(int)
{
    // Callers pass 1 to ask whether several records can be modified together and 0 to do it. The
    // answer 0 means that this list modifies one record at a time.
    return 0;
}

bool CKxTabList::LoadOwnRecords(CKxTabArray&)
{
    // False makes Refill run the standard query; an override that fills the array itself returns
    // true.
    return false;
}

void CKxTabList::OnColumnsBuilt(QStringList&, QList<int>&, QList<int>&, QList<int>&)
{
}

void CKxTabList::OnRecordsLoaded(int, CKxTabArray&, int)
{
}

int CKxTabList::GetClipboardFormat() const
{
    return m_pTable ? m_pTable->GetOption(nullptr, 12) : CKxListCtrl::GetClipboardFormat();
}

void CKxTabList::GetIconIds(QList<int>& ids) const
{
    // The order matters, because the image numbers that Refill gives its rows are positions in
    // this list: 2 for a record with a unit, 4 for a table without levels, 5 for an empty code.
    ids = {500, 501, 508, 547, m_pTable ? m_pTable->GetOption(nullptr, 13) : 0, 542};
}

bool CKxTabList::GetOwnSettingsKey(int& number, QString& caption) const
{
    if (!m_pSettings || !m_pTable)
        return false;
    number = *m_pSettings;
    caption = m_pTable->GetTableName(Variant());
    return true;
}

void CKxTabList::BuildColumns()
{
    clear();
    setColumnCount(0);
    QStringList defs;
    m_columnIds.clear();
    // The view modes 0, 1 and 2 are passed as 1, 2 and 3.
    m_pTable->GetListColumns(Variant(), defs, m_columnIds, (m_pViewMode ? *m_pViewMode : 0) + 1);
    QStringList captions;
    QList<int> widths;
    QList<int> formats;
    for (int i = 0; i < defs.size(); ++i) {
        // Each definition is read by word position: 1 is the caption, 6 the width and 8 the
        // alignment. simplified() reduces runs of blanks to one, so the positions hold; a missing
        // word reads as empty, which gives the width 0.
        const QStringList words = defs[i].simplified().split(QLatin1Char(' '));
        captions.append(words.value(1));
        widths.append(words.value(6).toInt());
        const QString word = words.value(8).toUpper();
        const int id = m_columnIds.value(i);
        // Without an alignment word the thousands of the column id decide: 1002 is set right, 3001
        // centred and 2005 left.
        if (word == QStringLiteral("LEFT"))
            formats.append(LVCFMT_LEFT);
        else if (word == QStringLiteral("RIGHT"))
            formats.append(LVCFMT_RIGHT);
        else if (word == QStringLiteral("CENTER"))
            formats.append(LVCFMT_CENTER);
        else
            formats.append(id / 1000 == 1 ? LVCFMT_RIGHT : id / 1000 == 3 ? LVCFMT_CENTER : LVCFMT_LEFT);
    }
    // Last chance for a deriving list to change the columns. The four lists belong together by
    // index, and Refill takes the cell values from the same m_columnIds, so they must stay equally
    // long.
    OnColumnsBuilt(captions, widths, formats, m_columnIds);
    int number = 0;
    QString key;
    InsertColumns(widths, captions, formats, GetSettingsKey(number, key));
}

void CKxTabList::Reload()
{
    CBusyWindow busy;
    Refill(1);
}

void CKxTabList::Refill(int arg1, int arg2, void* arg3)
{
    if (!m_pTable)
        return;
    // While this is set, the dialog ignores selection changes; it is cleared only after the last
    // row and the restored record.
    m_nRefilling = 1;
    NotifyCodeTaken();
    // The query runs on the working record itself and may change its values. The clone brings them
    // back before the OnRecordsLoaded hook and once more after the rows are made.
    const std::unique_ptr<CKxTab> kept(m_pTable->Clone());
    const int v = Variant();
    CKxDatabase* db = GetDatabase();
    // All levels below the root are wanted here, so the parent left by the last selection must not
    // narrow the query.
    if (IsMultiLevel() && HasParentColumn())
        m_pTable->ParentValue() = m_pRoot->CodeValue();
    CKxTabArray records;
    const QString unit = GetCurrentUnitCode();
    if (IsMnemonicSearch())
        m_pTable->SearchByMnemonic(db, v, m_strMnemonic, &records, &unit, 0);
    else if (!LoadOwnRecords(records))
        m_pTable->SelectWhere(db, v, &records, true, m_pViewMode ? *m_pViewMode : 0, &unit, 0);
    if (m_pTable->GetOperatorColumn(v) != -1)
        m_pTable->LoadRecordOperators(db, v, unit, records);
    m_pTable->CopyValuesFrom(*kept);
    OnRecordsLoaded(arg1, records, arg2);
    Q_UNUSED(arg3);
    BuildColumns();
    const bool relative = IsSingleLevel() && HasParentColumn();
    const bool hasParentColumn = HasParentColumn();
    for (const CKxTab& r : records) {
        QStringList texts;
        for (int c = 0; c < m_columnIds.size(); ++c) {
            QString text;
            r.GetValueText(text, db, v, m_columnIds[c], true, arg1, arg2);
            texts.append(text);
        }
        // The single-level list shows the code without its parent: 1001 below 10 appears as 01.
        // TakeSelection puts this prefix back and RestoreSelection cuts it off, so the three must
        // change together.
        if (relative && !r.ParentValue().isEmpty() && !texts.isEmpty())
            texts[0] = r.CodeValue().mid(r.ParentValue().size());
        // Later tests win: a unit replaces the basic image, and an empty code replaces both.
        // GetPublicPrivateCommand reads the images back to tell records with a unit from those
        // without.
        int image = hasParentColumn ? 0 : 4;
        if (!r.UnitValue().isEmpty())
            image = 2;
        if (r.CodeValue().isEmpty())
            image = 5;
        AddRow(texts, image);
    }
    m_pTable->CopyValuesFrom(*kept);
    // Only an empty result is reported to the window by command; rowsLoaded follows in either
    // case.
    if (GetRowCount() == 0) {
        if (QWidget* w = window())
            KxSendCommand(w, ID_KX_LIST_LOADED);
    }
    m_nRefilling = 0;
    emit rowsLoaded();
}

// Writes the selected codes into the working record and, if there is just one, loads that record.
// Returns 1 when it was found, 0 when it was not or nothing is selected, and for several codes
// their number, without looking them up.
int CKxTabList::TakeSelection(int* hasSubs)
{
    QStringList codes;
    for (const QString& t : GetSelectedTexts()) {
        if (!t.isEmpty())
            codes.append(t);
    }
    const QString parentCode = CurrentParent();
    // Restores the prefix that Refill cut off: 01 and 02 below 10 become 1001 and 1002.
    if (IsSingleLevel() && HasParentColumn() && !parentCode.isEmpty()) {
        for (QString& c : codes)
            c.prepend(parentCode);
    }
    m_pTable->CodeValue() = codes.join(QLatin1Char(';'));
    NotifyCodeTaken();
    const QString unit = GetCurrentUnitCode();
    CKxDatabase* db = GetDatabase();
    int result = 0;
    if (codes.size() == 1) {
        // The branch query counts the record together with those below it: 1 means no sub-records,
        // 4 means three. hasSubs is written only when one code is selected, so callers set it to 0
        // beforehand.
        if (hasSubs) {
            const int n = m_pTable->SelectWhere(db, Variant(), nullptr, false, CKxTab::MATCH_BRANCH, &unit, 0);
            *hasSubs = n > 1 ? 1 : 0;
            result = n > 0 ? 1 : 0;
        } else {
            result = m_pTable->SelectWhere(db, Variant(), nullptr, false, CKxTab::MATCH_KEY, &unit, 0) > 0 ? 1 : 0;
        }
    } else if (codes.size() > 1) {
        // Several records have no common field values, so everything is cleared except the joined
        // codes and the parent they were picked under.
        const QString joined = m_pTable->CodeValue();
        m_pTable->ClearValues();
        m_pTable->CodeValue() = joined;
        m_pTable->ParentValue() = parentCode;
        result = int(codes.size());
    }
    NotifyCodeTaken();
    return result;
}

int CKxTabList::RestoreSelection()
{
    QStringList codes = m_pTable->CodeValue().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // The rows show relative codes here, so the parent's length is cut off: with parent 10, 1001
    // is looked for as 01.
    if (IsSingleLevel() && HasParentColumn()) {
        const int n = int(CurrentParent().size());
        for (QString& c : codes)
            c = c.mid(n);
    }
    clearSelection();
    if (codes.size() == 1)
        FindAndSelect(codes.first(), 1);
    else if (codes.size() > 1)
        SelectRows(codes);
    // If none of the codes is listed any more, the first row is selected. The result is therefore
    // 0 only for an empty list.
    if (GetSelectedRows().isEmpty() && GetRowCount() > 0)
        SelectRow(0);
    return int(GetSelectedRows().size());
}

void CKxTabList::ShowParentAndLevel()
{
    if (!IsSingleLevel() || !HasParentColumn())
        return;
    // The ancestors are loaded through a clone, so showing the level leaves the working record
    // alone.
    const std::unique_ptr<CKxTab> copy(m_pTable->Clone());
    copy->CodeValue() = CurrentParent();
    QString names;
    // The level is the number of ancestors plus one: an empty parent is level 1, and a parent
    // whose loading gives 2 shows level 3.
    const int n = copy->CodeValue().isEmpty()
                      ? 0
                      : copy->LoadAncestors(GetDatabase(), Variant(), nullptr, true, &names, false, false, nullptr);
    QWidget* dlg = window();
    if (auto* edit = qobject_cast<QLineEdit*>(KxFindControl(dlg, 1404)))
        edit->setText(n > 0 ? CurrentParent() + QStringLiteral(" ") + names : QString());
    if (QWidget* status = KxFindControl(dlg, 1403))
        status->setProperty("text", QString::fromUtf8("当前级次：%1").arg(n + 1));
}

void CKxTabList::ShowSelectionLevel()
{
    QWidget* status = KxFindControl(window(), 1403);
    if (!status || !IsMultiLevel() || !HasParentColumn()) {
        if (status && IsMnemonicSearch())
            status->setProperty("text", QString());
        return;
    }
    const QList<int> selected = GetSelectedRows();
    if (selected.isEmpty()) {
        status->setProperty("text", QString());
        return;
    }
    const QString first = GetItemText(selected.first(), 0);
    int count = 0;
    QString nearest;
    // Counts the earlier rows whose code is a true prefix of the selected one. With 1, 101, 102
    // and 10201 listed and 10201 selected, 1 and 102 count, so the level is 3 and 102 the nearest
    // parent. This needs parents to be listed before their children.
    for (int r = 0; r < GetRowCount(); ++r) {
        const QString code = GetItemText(r, 0);
        if (code == first)
            break;
        if (first.startsWith(code) && code.size() < first.size()) {
            ++count;
            nearest = code;
        }
    }
    // Several rows share a level text only if each further one lies in the nearest parent's branch
    // and not below the first. With 102 and 10201 selected the text is cleared.
    bool same = true;
    for (int i = 1; i < selected.size(); ++i) {
        const QString code = GetItemText(selected[i], 0);
        if (!code.startsWith(nearest) || code.startsWith(first))
            same = false;
    }
    status->setProperty("text", same ? QString::fromUtf8("当前选项级次：%1").arg(count + 1) : QString());
}

bool CKxTabList::CheckCommand(int id) const
{
    if (!m_pTable)
        return false;
    const int n = int(GetSelectedRows().size());
    bool emptyCode = false;
    // One selected row with an empty code is enough to bar the commands that work on the selected
    // records.
    for (int r : GetSelectedRows()) {
        if (GetItemText(r, 0).isEmpty())
            emptyCode = true;
    }
    const bool m = IsMnemonicSearch();
    const bool p = HasParentColumn();
    const bool edit = MayEdit();
    const int flags = m_pCodeFlags ? *m_pCodeFlags : m_pTable->GetCodeFlags();
    // A table with a parent column but without the level flag in its codes allows none of the
    // commands, not even those of the default case.
    if (p && !(flags & CKxTab::CODE_LEVELS))
        return false;
    // BatchMode is not const, but this method only asks it with 1.
    auto* self = const_cast<CKxTabList*>(this);
    switch (id) {
    case ID_KX_NEW:
    case ID_KX_TABLE_IMPORT:
    case ID_EDIT_PASTE:
        if (m)
            return false;
        // The single-level list adds below the parent it shows, so the selection does not matter.
        // Elsewhere the selected row becomes the parent, so there may be at most one and it needs
        // a code.
        return IsSingleLevel() ? edit : !emptyCode && edit && n <= 1;
    case ID_KX_OPEN:
        if (emptyCode)
            return false;
        // Opening several rows needs select mode 3 or a list that can modify in a batch.
        return (self->BatchMode(1) || (m_pSelectMode && *m_pSelectMode == 3)) ? n >= 1 : n == 1;
    case ID_KX_MODIFY:
        return !m && !emptyCode && edit && (self->BatchMode(1) ? n >= 1 : n == 1);
    case ID_KX_DELETE:
        return !m && !emptyCode && edit && n >= 1;
    case ID_KX_GO_UP: {
        if (m || !IsSingleLevel() || !p)
            return false;
        const QString root = m_pRoot ? m_pRoot->CodeValue() : QString();
        const QString parentCode = CurrentParent();
        // Going up ends at the root: with root 10 it is allowed from the level below 1001 but not
        // from the one below 10. With an empty root it is allowed until the parent is empty.
        return parentCode != root && (root.isEmpty() || parentCode.startsWith(root));
    }
    case ID_KX_ENTER_LEVEL:
        return !m && IsSingleLevel() && p && n == 1;
    case ID_KX_PUBLIC_PRIVATE:
        return !m && !emptyCode && GetPublicPrivateCommand() != 0;
    case ID_EDIT_COPY:
        return !m && !emptyCode && n >= 1;
    case ID_EDIT_CUT:
        return !m && !emptyCode && p && edit && n >= 1;
    case ID_KX_REARRANGE:
        return !m && !GetRearrangeCommand().isEmpty();
    default:
        return true;
    }
}

// Returns 1 if the records can be made public, 2 if they can be made private and 0 if neither is
// offered. The kind follows from the row images, not from a new query, so it is only as current as
// the last refill.
int CKxTabList::GetPublicPrivateCommand(QString* text) const
{
    if (!m_pTable || !m_pTable->IsUnitRestricted() || KxTabState().Units().IsEmpty() ||
        !CheckUnitAccess(QString(), false) || !HasParentColumn() || !MayEdit() || GetRowCount() == 0)
        return 0;
    int kind = 0;
    QString words;
    if (IsMultiLevel()) {
        const QList<int> selected = GetSelectedRows();
        if (selected.size() > 1)
            return 0;
        int c = 0;
        if (selected.size() == 1) {
            const int i = selected.first();
            // The selected row must have a sub-record, which the list shows directly below it. The
            // last row, or 102 followed by 103, offers nothing.
            if (i + 1 >= GetRowCount() || !GetItemText(i + 1, 0).startsWith(GetItemText(i, 0)))
                return 0;
            c = GetRowImage(i + 1);
            // Sub-records that belong to a unit are not offered for publication while the selected
            // parent has such an image too.
            if (c > 1 && GetRowImage(i) > 1)
                return 0;
        } else {
            c = GetRowImage(0);
        }
        // An image below 2 stands for a record without a unit, which can be made private; from 2
        // upwards the way back is offered.
        kind = c < 2 ? 2 : 1;
        words = kind == 2 ? QString::fromUtf8("##sub@私有化") : QString::fromUtf8("下一级##rds@公有化");
    } else if (IsSingleLevel()) {
        // The first row stands for the whole level, since the command acts on the level and not on
        // the selection.
        const int c = GetRowImage(0);
        kind = c < 2 ? 2 : 1;
        words = kind == 2 ? QString::fromUtf8("本级及其下级##rds@私有化") : QString::fromUtf8("本级##rds@公有化");
    } else {
        return 0;
    }
    if (text)
        *text = m_pTable->ExpandTemplateText(Variant(), words);
    return kind;
}

QString CKxTabList::GetRearrangeCommand() const
{
    const int flags = m_pCodeFlags ? *m_pCodeFlags : 0;
    if (!m_pTable || !(flags & CKxTab::CODE_LEVELS) || !MayEdit() || m_pTable->GetOption(nullptr, 20) != 0 ||
        GetRowCount() == 0)
        return QString();
    QString words;
    if (!HasParentColumn()) {
        words = QString::fromUtf8("重排##code@");
    } else if (IsSingleLevel()) {
        words = QString::fromUtf8("重排本级##code@");
    } else if (IsMultiLevel()) {
        const QList<int> selected = GetSelectedRows();
        if (selected.isEmpty()) {
            words = QString::fromUtf8("重排一级##code@");
        } else if (selected.size() == 1) {
            // Only a row with a sub-record directly below has a next level to rearrange: 102
            // followed by 10201 does, 102 followed by 103 does not. An equal code in the next row
            // does not count as a sub-record.
            const int i = selected.first();
            const QString code = GetItemText(i, 0);
            if (!code.isEmpty() && i + 1 < GetRowCount() && GetItemText(i + 1, 0).startsWith(code) &&
                GetItemText(i + 1, 0) != code)
                words = QString::fromUtf8("重排下一级##code@");
        }
    }
    return words.isEmpty() ? QString() : m_pTable->ExpandTemplateText(Variant(), words);
}

void CKxTabList::AddContextMenuItems(QMenu* menu)
{
    QString text;
    const int publicPrivate = GetPublicPrivateCommand(&text);
    AddTableMenuItems(menu, publicPrivate, text, GetRearrangeCommand());
    RemoveViewModeItems(menu);
}

void CKxTabList::AddRecord()
{
    if (!CheckCommand(ID_KX_NEW) || !m_pRecordDlg)
        return;
    TakeSelection();
    // The new record goes below the one selected record, and below the root if none or several are
    // selected. In the single-level list the parent shown already is the right one.
    if (IsMultiLevel() && HasParentColumn()) {
        const QStringList codes = m_pTable->CodeValue().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        m_pTable->ParentValue() = codes.size() == 1 ? codes.first() : m_pRoot->CodeValue();
    }
    m_pRecordDlg->SetRecord(1, m_pTable);
    // After each saved record the dialog opens again for the next, until it is left with something
    // other than IDOK. SetRecord must be repeated, because the reload and the restored selection
    // have changed the working record.
    while (m_pRecordDlg->DoModal() == IDOK) {
        NotifyRecordSaved();
        Reload();
        RestoreSelection();
        m_pRecordDlg->SetRecord(1, m_pTable);
    }
}

void CKxTabList::Open()
{
    if (!CheckCommand(ID_KX_OPEN))
        return;
    int subs = 0;
    const int found = TakeSelection(&subs);
    const int mode = m_pSelectMode ? *m_pSelectMode : 0;
    const int n = int(GetSelectedRows().size());
    QWidget* dlg = window();
    // In mode 0 a record with sub-records opens its level and one without is edited. Mode 1
    // accepts only a record without sub-records, mode 2 a single existing record, and the default
    // one or more. The codes are already in the working record when the dialog gets IDOK. What
    // does not qualify goes to ModifySelected, which makes its own check.
    switch (mode) {
    case 0:
        if (IsSingleLevel() && n == 1 && found && subs)
            EnterLevel(subs);
        else
            ModifySelected();
        return;
    case 1:
        if (n == 1 && found && !subs)
            KxSendCommand(dlg, IDOK);
        else if (IsSingleLevel() && n == 1 && found && subs)
            EnterLevel(subs);
        else
            ModifySelected();
        return;
    case 2:
        if (n == 1 && found)
            KxSendCommand(dlg, IDOK);
        else
            ModifySelected();
        return;
    default:
        if (n >= 1)
            KxSendCommand(dlg, IDOK);
        else
            ModifySelected();
        return;
    }
}

void CKxTabList::ModifySelected()
{
    if (!CheckCommand(ID_KX_MODIFY) || !m_pRecordDlg)
        return;
    const int n = TakeSelection();
    // For several records CollectCopyRows acts as the test: it returns an empty list when, for
    // example, they have different parents, and the batch is then not started.
    if (n > 1 && BatchMode(1)) {
        const std::unique_ptr<CKxTab> copy(m_pTable->Clone());
        const QStringList rows = CollectCopyRows();
        if (rows.size() > 1) {
            m_pTable->CopyValuesFrom(*copy);
            BatchMode(0);
        }
        return;
    }
    if (n != 1)
        return;
    m_pRecordDlg->SetRecord(0, m_pTable);
    if (m_pRecordDlg->DoModal() == IDOK) {
        NotifyRecordSaved();
        Reload();
        RestoreSelection();
    }
}

void CKxTabList::DeleteSelected()
{
    if (!CheckCommand(ID_KX_DELETE))
        return;
    const int v = Variant();
    if (KxMessageBox(m_pTable->ExpandTemplateText(v, QString::fromUtf8("真的要删除所选择##rds@吗？")),
                     MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    TakeSelection();
    const std::unique_ptr<CKxTab> kept(m_pTable->Clone());
    // The loop runs over the fixed list in all, while pending shrinks with each record deleted.
    QStringList pending = kept->CodeValue().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QStringList all = pending;
    const bool report = IsSingleLevel() || all.size() == 1;
    CKxDatabase* db = GetDatabase();
    const bool exclusive = m_pTable->NeedsExclusiveUse(v);
    if (exclusive && !db->CheckExclusive(true))
        return;
    const QString unit = GetCurrentUnitCode();
    QStringList deleted;
    for (const QString& code : all) {
        m_pTable->CodeValue() = code;
        NotifyCodeTaken();
        // A single code whose record still equals the taken one need not be read again. In all
        // other cases the record is loaded first, since DeleteItem works on the working record; a
        // code that is not found is skipped and stays pending.
        if (m_pTable->IsDifferent(*kept) || all.size() > 1) {
            if (m_pTable->SelectWhere(db, v, nullptr, false, CKxTab::MATCH_KEY, &unit, 0) <= 0)
                continue;
        }
        if (m_pTable->DeleteItem(db, v, report) > 0) {
            deleted.append(code);
            pending.removeOne(code);
        }
    }
    // Stands after the loop, so the reopening takes place even if no record was deleted.
    if (exclusive && db->GetType() == 0 && !db->Reopen())
        KxMessageBox(QString::fromUtf8("重新打开数据库失败！"), MB_OK | MB_ICONHAND);
    m_pTable->CopyValuesFrom(*kept);
    // Codes that could not be deleted are selected again: of 101;102;103 with only 102 deleted,
    // 101;103 remain. If all are gone, the first deleted code is left for RestoreSelection to look
    // for.
    m_pTable->CodeValue() = pending.isEmpty() ? deleted.value(0) : pending.join(QLatin1Char(';'));
    if (!deleted.isEmpty()) {
        // The log entry names only the codes really deleted; without one there is neither an entry
        // nor a reload.
        CKxLogTask(m_pTable->GetOption(nullptr, 10), m_pTable->GetOption(nullptr, 11),
                   m_pTable->ExpandTemplateText(v, QString::fromUtf8("删除##rds@:") + deleted.join(QLatin1Char(';'))));
        Reload();
        RestoreSelection();
    }
}

void CKxTabList::GoUp()
{
    if (!CheckCommand(ID_KX_GO_UP))
        return;
    const std::unique_ptr<CKxTab> kept(m_pTable->Clone());
    const QString parentCode = CurrentParent();
    // The parent is loaded as the working record, so its own parent names the level to show next.
    // Coming from below 1001, the list shows the level that holds 1001, and RestoreSelection
    // selects it there.
    m_pTable->CodeValue() = parentCode;
    NotifyCodeTaken();
    const QString unit = GetCurrentUnitCode();
    if (m_pTable->SelectWhere(GetDatabase(), Variant(), nullptr, false, CKxTab::MATCH_KEY, &unit, 0) <= 0) {
        // The parent is gone (deleted elsewhere): stay on this level with the record as it was.
        m_pTable->CopyValuesFrom(*kept);
        KxMessageBox(m_pTable->ExpandTemplateText(Variant(), QString::fromUtf8("当前##father@“%1”不存在！").arg(parentCode)),
                     MB_OK | MB_ICONHAND);
        return;
    }
    Reload();
    RestoreSelection();
    ShowParentAndLevel();
}

void CKxTabList::EnterSelected()
{
    if (!CheckCommand(ID_KX_ENTER_LEVEL))
        return;
    int subs = 0;
    if (TakeSelection(&subs) == 1)
        EnterLevel(subs);
}

void CKxTabList::EnterLevel(int hasSubs)
{
    if (!m_pTable || m_pTable->GetParentColumn().isEmpty())
        return;
    // A level without records can be entered only by someone who may edit, who can then add the
    // first one.
    if (!hasSubs && !MayEdit())
        return;
    // Relies on a TakeSelection just before, which left exactly one code in the record; joined
    // codes would not name a parent.
    m_pTable->ParentValue() = m_pTable->CodeValue();
    Reload();
    // RestoreSelection would not fit here, because the code value still names the parent, which is
    // not among the rows of its own level.
    if (GetRowCount() > 0)
        SelectRow(0);
    ShowParentAndLevel();
}

// Builds the row texts for the clipboard, with the codes relative to a common parent. An empty
// result means that nothing can be copied; if the records have different parents, the user has
// been told so.
QStringList CKxTabList::CollectCopyRows() const
{
    if (!m_pTable)
        return {};
    QStringList codes = GetSelectedTexts();
    codes.removeAll(QString());
    const int v = Variant();
    const int flags = m_pCodeFlags ? *m_pCodeFlags : 0;
    QString common = IsSingleLevel() ? CurrentParent() : QString();
    if (IsSingleLevel() && HasParentColumn() && !common.isEmpty()) {
        // The rows show codes relative to the parent already.
    } else if (IsMultiLevel() && HasParentColumn() && (flags & CKxTab::CODE_LEVELS)) {
        // The parents are looked up through a clone, so copying leaves the working record
        // untouched.
        const std::unique_ptr<CKxTab> probe(m_pTable->Clone());
        const QString unit = GetCurrentUnitCode();
        for (int i = 0; i < codes.size(); ++i) {
            probe->CodeValue() = codes[i];
            if (probe->SelectWhere(GetDatabase(), v, nullptr, false, CKxTab::MATCH_KEY, &unit, 0) <= 0)
                return {};
            // The first record sets the parent that the others must share: 10101 and 10102 have
            // 101 and are copied as 01 and 02, while 10201 among them ends the copy. A single
            // record missing in the database ends it as well.
            if (i == 0) {
                common = probe->ParentValue();
            } else if (probe->ParentValue() != common) {
                KxMessageBox(m_pTable->ExpandTemplateText(
                                 v, QString::fromUtf8("所选择##rds@并不是同父同级##rds@，不能做成批操作！")),
                             MB_OK | MB_ICONHAND);
                return {};
            }
        }
        for (QString& c : codes)
            c = c.mid(common.size());
    }
    if (HasParentColumn() && !(flags & CKxTab::CODE_LEVELS))
        return {};
    // The order is the format that PasteItem gets: the key values, the unit, the variant, the
    // common parent and then the codes. A change here needs the matching change there.
    QStringList rows;
    m_pTable->GetKeyValueTexts(rows);
    rows.append(GetCurrentUnitCode());
    rows.append(QString::number(v));
    rows.append(common);
    rows.append(codes);
    return rows;
}

void CKxTabList::PasteRows(const QStringList& rows, bool sameFile, bool cut, CKxDatabase* source)
{
    if (!MayEdit())
        return;
    TakeSelection();
    // The target is chosen as for a new record: the one selected record becomes the parent,
    // otherwise the root. In the single-level list it is the level shown.
    if (IsMultiLevel() && HasParentColumn()) {
        const QStringList codes = m_pTable->CodeValue().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        m_pTable->ParentValue() = codes.size() == 1 ? codes.first() : m_pRoot->CodeValue();
    }
    if (m_pTable->PasteItem(rows, cut, sameFile, GetDatabase(), Variant(), source) > 0) {
        Reload();
        RestoreSelection();
    }
}

bool CKxTabList::OnCommand(int id)
{
    const int v = Variant();
    switch (id) {
    case ID_KX_PUBLIC_PRIVATE: {
        // A command that is not allowed is still reported as handled, so the base class does not
        // get it.
        if (!CheckCommand(id))
            return true;
        const int n = TakeSelection();
        if (IsMultiLevel() && n > 1)
            return true;
        QString text;
        const int kind = GetPublicPrivateCommand(&text);
        if (kind == 0)
            return true;
        if (KxMessageBox(QString::fromUtf8("真的要执行%1吗？").arg(text), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
            return true;
        const std::unique_ptr<CKxTab> kept(m_pTable->Clone());
        // The multi-level list passes the selected code, or an empty one without a selection; the
        // single-level list passes the parent of the level shown.
        const QString key = IsMultiLevel() ? m_pTable->CodeValue() : CurrentParent();
        const bool done = m_pTable->ConvertPublicPrivate(GetDatabase(), v, key, kind);
        m_pTable->CopyValuesFrom(*kept);
        if (done) {
            Reload();
            RestoreSelection();
        }
        return true;
    }
    case ID_KX_TABLE_IMPORT: {
        if (!CheckCommand(id))
            return true;
        TakeSelection();
        if (IsMultiLevel() && HasParentColumn()) {
            const QStringList codes = m_pTable->CodeValue().split(QLatin1Char(';'), Qt::SkipEmptyParts);
            m_pTable->ParentValue() = codes.size() == 1 ? codes.first() : m_pRoot->CodeValue();
        }
        // Made after the parent was set, so the record comes back with the target of the import,
        // whether or not the import changed anything.
        const std::unique_ptr<CKxTab> kept(m_pTable->Clone());
        if (RunTextImport()) {
            Reload();
            RestoreSelection();
        }
        m_pTable->CopyValuesFrom(*kept);
        return true;
    }
    case ID_KX_REARRANGE: {
        if (!CheckCommand(id))
            return true;
        TakeSelection();
        QString key;
        // The key names the parent whose direct level is renumbered: the one selected record or
        // else the root, and in the single-level list the parent shown. A table without levels
        // gets an empty key.
        if (IsMultiLevel()) {
            const QStringList codes = m_pTable->CodeValue().split(QLatin1Char(';'), Qt::SkipEmptyParts);
            key = codes.size() == 1 ? codes.first() : m_pRoot->CodeValue();
        } else {
            key = CurrentParent();
        }
        if (!HasParentColumn())
            key.clear();
        const std::unique_ptr<CKxTab> kept(m_pTable->Clone());
        if (m_pTable->RearrangeCodes(GetDatabase(), v, GetCurrentUnitCode(), key) > 0) {
            Reload();
            RestoreSelection();
        }
        // Put back even after success, so the record holds the selection as it was before the
        // codes were rearranged.
        m_pTable->CopyValuesFrom(*kept);
        return true;
    }
    default:
        return CKxListCtrl::OnCommand(id);
    }
}

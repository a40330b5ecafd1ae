/*
 * Shows the chart of accounts as a list and a tree and runs the chart's own commands on either.
 * The dialog hands its tab set the record class, factories for both views and the record dialog,
 * then creates the views and sets the starting account and root. The list's Refill loads the
 * records, lets OnRecordsLoaded fetch balances or card texts, builds the columns and only then
 * adds the rows, so the columns can depend on the loaded data. List and tree share one permission
 * check, and commands that change data follow the same path: take the selection, act, reload,
 * select again.
 */
#include "CwPrjDlg.h"

#include "BusyWindow.h"
#include "CwPrj.h"
#include "CwPrjCards.h"
#include "CwPrjModifyDlg.h"
#include "CwPrjModifyMultDlg.h"
#include "KxCommandEvent.h"
#include "KxDatabase.h"
#include "KxMenus.h"
#include "LedgerRepairs.h"
#include "KxPrompt.h"
#include "KxSqlText.h"
#include "KxTabArray.h"
#include "KxTabModifyDlg.h"
#include "KxTabState.h"
#include "KxUnitServices.h"
#include "LedgerSeams.h"
#include "MonthEnd.h"
#include "VoucherBook.h"

#include <QMenu>

#include <memory>
#include <utility>

namespace {

// One candidate column of the list. The caption is a view that doesn't own its text, so the
// literal or card field behind it must outlive the column.
struct ChartColumn
{
    QStringView caption;
    int width;
    int id;
    int format;
};

// One editor serves the whole program. It is empty until SetAddInfoEditor is called, so callers
// test it before use.
CCwPrjDlg::AddInfoEditor g_addInfoEditor;

// The rows the chart loads are chart records already; others are copied once.
const CCwPrj& ChartRecord(const CKxTab& record, CCwPrj& scratch)
{
    // The result refers either to the record itself or to `scratch`, and in the second case the
    // next call with the same scratch overwrites it.
    if (const auto* account = dynamic_cast<const CCwPrj*>(&record))
        return *account;
    scratch = CCwPrj(record);
    return scratch;
}

} // namespace

// ===== Shared rules ================================================================================

bool CwPrjCommandAllowed(const CKxTab* table, int book, int id, int selected)
{
    if (!table)
        return false;
    switch (id) {
    case ID_CW_ADD_INFO_TOPICS:
        // The card belongs to a single account, so exactly one must be selected.
        return table->GetOption(nullptr, 1) && selected == 1;
    case ID_CW_ALIGN_DIRECTIONS:
        // Aligning touches the whole chart, so the number of selected rows plays no part here. The
        // auxiliary chart (book -1) is left out.
        return book != -1 && table->GetOption(nullptr, 1) && CheckUnitAccess(QString(), false);
    default:
        return true;
    }
}

int OfferAlignChildDirections(CKxDatabase* db, int book)
{
    // -1 stands for "nothing ran" and covers a missing database, the auxiliary chart, a declined
    // question and a failed run; 0 means the run found nothing to change.
    if (!db || book == -1)
        return -1;
    // When units exist the question says that the accounts of all units are affected.
    const bool units = KxTabState().Units().GetSize() > 0;
    if (KxMessageBox(QStringLiteral("真的要将") + (units ? QStringLiteral("所有单位的") : QString())
                         + QStringLiteral("全部明细科目的方向和它的一级科目方向保持一致吗？"),
                     MB_YESNOCANCEL | MB_ICONQUESTION)
        != IDYES)
        return -1;
    int changed = -1;
    QString message;
    {
        // The inner block ends the busy window before a message box opens.
        CBusyWindow busy;
        changed = AlignChildDirections(db, book, &message);
    }
    if (changed < 0) {
        KxMessageBox(message, MB_OK | MB_ICONHAND);
        return -1;
    }
    KxMessageBox(changed > 0 ? QStringLiteral("一共修改了%1个子目的方向！").arg(changed)
                             : QStringLiteral("已经全部一致，不必修改！"),
                 MB_OK | MB_ICONINFORMATION);
    return changed;
}

// ===== List =========================================================================================

CCwPrjList::CCwPrjList(QWidget* parent) : CKxTabList(parent)
{
}

QString CCwPrjList::ValueText(const CCwPrj& record, int id) const
{
    const int book = Book();
    if (id >= 1000 && id <= 1004) {
        // Ids 1000-1004: quantity, foreign amount, amount, unit price, rate.
        const QStringList texts = YearBeginTexts(m_balances.value(record.CodeValue()), record.Direction(),
                                                 record.HasQuantity(), record.HasForeign());
        return texts.value(id - 1000);
    }
    // The group names come from m_groups, which Refill loads, so this text depends on the latest
    // refill.
    if (id == CCwPrj::kGroups)
        return record.GetAuxGroupText(m_groups);
    if (id == CCwPrj::kSummaryAccount)
        return record.Text(CCwPrj::kSummaryAccount);
    QString text;
    record.GetValueText(text, GetDatabase(), book, id, true, 0, 0);
    return text;
}

void CCwPrjList::Refill(int arg1, int arg2, void* arg3)
{
    Q_UNUSED(arg3);
    // A list that has no table yet stays as it is, and rowsLoaded is not sent.
    if (!m_pTable)
        return;
    const int book = Book();
    m_groups.clear();
    if (book != -1)
        CCwPrj::GetAuxGroups(GetDatabase(), m_groups);

    // The flag stays set for the whole rebuild and is cleared just before rowsLoaded, so receivers
    // of that signal see a finished list.
    m_nRefilling = 1;
    NotifyCodeTaken();
    // The searches below run on m_pTable itself and may change its values. The clone keeps the
    // current account, which is put back after loading and again after the rows are added.
    const std::unique_ptr<CKxTab> kept(m_pTable->Clone());
    CKxDatabase* db = GetDatabase();
    // The multi-level list shows the branch below the root, so the root's code takes the place of
    // the current parent during the search.
    if (IsMultiLevel() && HasParentColumn())
        m_pTable->ParentValue() = m_pRoot->CodeValue();
    CKxTabArray records;
    const QString unit = GetCurrentUnitCode();
    if (IsMnemonicSearch())
        m_pTable->SearchByMnemonic(db, book, m_strMnemonic, &records, &unit, 0);
    else
        m_pTable->SelectWhere(db, book, &records, true, m_pViewMode ? *m_pViewMode : 0, &unit, 0);
    // This must come before OnRecordsLoaded, which reads the parent code from m_pTable.
    m_pTable->CopyValuesFrom(*kept);
    OnRecordsLoaded(arg1, records, arg2);
    // BuildColumns looks through the loaded records to find empty columns. They live in a local
    // array, so the pointer is cleared as soon as the columns are built.
    m_pLoaded = &records;
    BuildColumns();
    m_pLoaded = nullptr;
    const bool relative = IsSingleLevel() && HasParentColumn();
    CCwPrj scratch(book);
    for (const CKxTab& r : records) {
        const CCwPrj& account = ChartRecord(r, scratch);
        QStringList texts;
        for (int id : m_columnIds)
            texts.append(ValueText(account, id));
        // A single-level list shows the part of the code below the parent: with parent "1002",
        // account "100201" appears as "01". The first text is the code because BuildColumns puts
        // that column first and keeps it.
        if (relative && !r.ParentValue().isEmpty() && !texts.isEmpty())
            texts[0] = r.CodeValue().mid(r.ParentValue().size());
        AddRow(texts, r.UnitValue().isEmpty() ? 0 : 2);
    }
    m_pTable->CopyValuesFrom(*kept);
    if (GetRowCount() == 0) {
        if (QWidget* w = window())
            KxSendCommand(w, ID_KX_LIST_LOADED);
    }
    m_nRefilling = 0;
    emit rowsLoaded();
}

void CCwPrjList::OnRecordsLoaded(int, CKxTabArray& records, int)
{
    // Both caches are emptied before the mode is tested, so switching the year-begin box leaves no
    // data of the other mode behind.
    m_balances.clear();
    m_cardFields.clear();
    if (!YearBeginMode()) {
        // The single-level list shows the card of the level's accounts beside their remarks.
        if (IsSingleLevel())
            LoadAccountCardTexts(GetDatabase(), Book(), m_pTable->ParentValue(), GetCurrentUnitCode(), records,
                                 &m_cardFields);
        return;
    }
    // The shown branch: the root of the multi-level list, else the parent of the level.
    const QString shown = IsMultiLevel() ? m_pRoot->CodeValue() : m_pTable->ParentValue();
    // The sums are asked for the loaded accounts and stored by code, which is how ValueText finds
    // them.
    QStringList codes;
    for (const CKxTab& r : records)
        codes.append(r.CodeValue());
    LoadYearBeginSums(GetDatabase(), Book(), shown, GetCurrentUnitCode(), codes, &m_balances);
}

void CCwPrjList::BuildColumns()
{
    clear();
    setColumnCount(0);
    const int book = Book();
    // The captions of the card columns point into this copy while the columns are collected.
    const QList<CBookCardField> cardFields = std::exchange(m_cardFields, {});
    QList<ChartColumn> columns{{u"代码", 80, CCwPrj::kCode, LVCFMT_LEFT}, {u"名称", 160, CCwPrj::kName, LVCFMT_LEFT}};
    if (YearBeginMode()) {
        // Unit price and rate stand beside quantity and foreign amount, so the ids are out of
        // sequence here. ValueText goes by the id, not by the position.
        columns += QList<ChartColumn>{{u"方向", 45, CCwPrj::kDirection, LVCFMT_CENTER},
                                 {u"数量", 60, 1000, LVCFMT_RIGHT},
                                 {u"单价", 80, 1003, LVCFMT_RIGHT},
                                 {u"外币", 60, 1001, LVCFMT_RIGHT},
                                 {u"汇率", 80, 1004, LVCFMT_RIGHT},
                                 {u"金额", 120, 1002, LVCFMT_RIGHT}};
    } else {
        // One column per card field, then the field list is done with.
        for (const CBookCardField& f : std::as_const(cardFields)) {
            // Field numbers 0 to 19 become ids 2060 to 2079, just below the fixed ids 2080 to
            // 2083; a higher number would collide with them. Field 5 gets id 2065, and a field of
            // 12 digits is 120 wide.
            if (f.rn >= 0 && f.rn < 20)
                columns.append({f.NA, f.GetDigits() * 10, 2060 + f.rn,
                                f.lb < CBookCardField::Text ? LVCFMT_RIGHT : LVCFMT_LEFT});
        }
        // Direction and ledger page are shown for the ledger books, and the category for book 1
        // alone.
        if (book != -1) {
            if (book == 1)
                columns.append({u"类别", 60, CCwPrj::kProperties, LVCFMT_LEFT});
            columns.append({u"方向", 45, CCwPrj::kDirection, LVCFMT_CENTER});
            columns.append({u"账页", 60, 2082, LVCFMT_LEFT});
        }
        columns.append({u"单位", 40, CCwPrj::kQuantityUnit, LVCFMT_LEFT});
        columns.append({u"外币", 40, CCwPrj::kCurrency, LVCFMT_LEFT});
        if (book != -1) {
            columns.append({u"辅助核算项", 200, CCwPrj::kGroups, LVCFMT_LEFT});
            if (book == 1) {
                columns.append({u"在汇总账套中对应的科目", 80, CCwPrj::kSummaryAccount, LVCFMT_LEFT});
                columns.append({u"数据接口", 70, 2080, LVCFMT_LEFT});
            }
            columns.append({u"特定科目", 75, 2081, LVCFMT_LEFT});
            columns.append({u"其他属性", 120, 2083, LVCFMT_LEFT});
        }
        columns.append({u"备注", 200, CCwPrj::kNote, LVCFMT_LEFT});
    }
    // A column no loaded account fills is left out; code and name always stay.
    QStringList captions;
    QList<int> widths;
    QList<int> formats;
    m_columnIds.clear();
    for (const ChartColumn& c : columns) {
        bool filled = c.id == CCwPrj::kCode || c.id == CCwPrj::kName;
        CCwPrj scratch(Book());
        // The search stops at the first account with a text. When the columns are built outside
        // Refill there are no loaded records, and just code and name remain.
        for (int i = 0; !filled && m_pLoaded && i < m_pLoaded->GetSize(); ++i)
            filled = !ValueText(ChartRecord((*m_pLoaded)[i], scratch), c.id).isEmpty();
        if (!filled)
            continue;
        captions.append(c.caption.toString());
        widths.append(c.width);
        formats.append(c.format);
        m_columnIds.append(c.id);
    }
    int number = 0;
    QString key;
    InsertColumns(widths, captions, formats, GetSettingsKey(number, key));
}

void CCwPrjList::AddContextMenuItems(QMenu* menu)
{
    CKxTabList::AddContextMenuItems(menu);
    // The align item is left out when it isn't allowed. The card item is added regardless, and
    // CheckCommand decides on it by the selection.
    if (CwPrjCommandAllowed(m_pTable, Book(), ID_CW_ALIGN_DIRECTIONS, 1))
        KxInsertMenuItem(menu, ID_KX_DELETE, ID_CW_ALIGN_DIRECTIONS,
                         QStringLiteral("使一级科目与其子科目的方向保持一致"));
    KxInsertMenuItem(menu, ID_KX_DELETE, ID_CW_ADD_INFO_TOPICS, QStringLiteral("附加信息设计"));
}

bool CCwPrjList::CheckCommand(int id) const
{
    if (id == ID_CW_ADD_INFO_TOPICS)
        return CwPrjCommandAllowed(m_pTable, Book(), id, int(GetSelectedRows().size()));
    if (id == ID_CW_ALIGN_DIRECTIONS)
        return CwPrjCommandAllowed(m_pTable, Book(), id, 1);
    return CKxTabList::CheckCommand(id);
}

int CCwPrjList::BatchMode(int ask)
{
    // A nonzero `ask` is a question whether batch changes are offered, and nothing is opened; zero
    // runs the dialog.
    if (ask)
        return Book() != -1 ? 1 : 0;
    CCwPrjModifyMultDlg dlg(GetDatabase(), m_pTable->CodeValue(), Book());
    if (dlg.DoModal() != IDOK)
        return 0;
    Reload();
    // The reload comes first, then the codes from the dialog are put in the table so that
    // RestoreSelection marks the accounts just changed.
    m_pTable->CodeValue() = dlg.m_strCodes;
    RestoreSelection();
    return 1;
}

bool CCwPrjList::OnCommand(int id)
{
    switch (id) {
    case ID_CW_ADD_INFO_TOPICS: {
        // A refused command still counts as handled, which keeps it from being passed on to
        // another receiver.
        if (!CheckCommand(id) || TakeSelection() != 1)
            return true;
        // The limit of 20 fields matches the field numbers 0 to 19 that BuildColumns can show.
        if (CCwPrjDlg::GetAddInfoEditor())
            CCwPrjDlg::GetAddInfoEditor()(m_pTable->GetOption(nullptr, 10), Book(), 20, m_pTable->CodeValue(),
                                          GetDatabase());
        Reload();
        RestoreSelection();
        return true;
    }
    case ID_CW_ALIGN_DIRECTIONS:
        if (!CheckCommand(id))
            return true;
        // The selection is taken into the table before the reload, because RestoreSelection works
        // from there. The reload runs even when the user declines.
        TakeSelection();
        OfferAlignChildDirections(GetDatabase(), Book());
        Reload();
        RestoreSelection();
        return true;
    default:
        return CKxTabList::OnCommand(id);
    }
}

// ===== Tree =========================================================================================

CCwPrjTree::CCwPrjTree(QWidget* parent) : CKxTabTree(parent)
{
}

void CCwPrjTree::AddContextMenuItems(QMenu* menu)
{
    CKxTabTree::AddContextMenuItems(menu);
    if (CwPrjCommandAllowed(m_pTable, Book(), ID_CW_ALIGN_DIRECTIONS, 1))
        KxInsertMenuItem(menu, ID_KX_DELETE, ID_CW_ALIGN_DIRECTIONS,
                         QStringLiteral("使一级科目与其子科目的方向保持一致"));
    KxInsertMenuItem(menu, ID_KX_DELETE, ID_CW_ADD_INFO_TOPICS, QStringLiteral("附加信息设计"));
    // The item depends on the record dialog's year-begin setting, so a tree whose dialog doesn't
    // offer these values has no such entry.
    if (m_pRecordDlg && m_pRecordDlg->m_nOpeningBalance)
        KxInsertMenuItem(menu, ID_KX_DELETE, ID_CW_DELETE_YEAR_BEGIN, QStringLiteral("删除年初余额"));
}

bool CCwPrjTree::CheckCommand(int id) const
{
    switch (id) {
    case ID_CW_ADD_INFO_TOPICS:
        return CwPrjCommandAllowed(m_pTable, Book(), id, int(selectedItems().size()));
    case ID_CW_ALIGN_DIRECTIONS:
        return CwPrjCommandAllowed(m_pTable, Book(), id, 1);
    case ID_CW_DELETE_YEAR_BEGIN:
        // Year-begin balances are fixed once a month is closed.
        return m_pTable && m_pRecordDlg && m_pRecordDlg->m_nOpeningBalance
               && ReadClosedMonths(GetDatabase()) == 0 && m_pTable->GetOption(nullptr, 2);
    default:
        return CKxTabTree::CheckCommand(id);
    }
}

bool CCwPrjTree::OnCommand(int id)
{
    switch (id) {
    case ID_CW_ADD_INFO_TOPICS:
        // CheckCommand has already made sure that one item is selected, so it is enough here that
        // something was taken.
        if (!CheckCommand(id) || !TakeSelection())
            return true;
        if (CCwPrjDlg::GetAddInfoEditor())
            CCwPrjDlg::GetAddInfoEditor()(m_pTable->GetOption(nullptr, 10), Book(), 20, m_pTable->CodeValue(),
                                          GetDatabase());
        Refresh();
        RestoreSelection(1);
        return true;
    case ID_CW_ALIGN_DIRECTIONS:
        if (!CheckCommand(id))
            return true;
        TakeSelection();
        OfferAlignChildDirections(GetDatabase(), Book());
        Refresh();
        RestoreSelection(1);
        return true;
    case ID_CW_DELETE_YEAR_BEGIN: {
        if (!CheckCommand(id) || !TakeSelection())
            return true;
        CLedgerBookContext context(GetDatabase(), Book());
        // A result of 0 leaves the tree untouched; other results reload it and return to the
        // account.
        if (context.DeleteYearBeginBalances(GetCurrentUnitCode(), m_pTable->CodeValue()) != 0) {
            Refresh();
            RestoreSelection(1);
        }
        return true;
    }
    default:
        return CKxTabTree::OnCommand(id);
    }
}

// ===== Dialog =======================================================================================

CCwPrjDlg::CCwPrjDlg(CKxDatabase* db, int mode, int book, int layout, int unitCheck, const QString& code,
                     const QString* parent, int templateId, bool createViews, QWidget* parent_)
    : CKxTabDlg(mode, templateId, db, 0, parent_)
{
    // The tab set keeps a pointer to the class record, so the records are static and shared by the
    // dialogs. A book other than 1 or 2 gets the auxiliary chart's record.
    static const CCwPrj classes[3] = {CCwPrj(1), CCwPrj(2), CCwPrj(-1)};
    m_tabs.m_pTableClass = book == 1 ? &classes[0] : book == 2 ? &classes[1] : &classes[2];
    m_tabs.m_listClass = [] { return new CCwPrjList; };
    m_tabs.m_treeClass = [] { return new CCwPrjTree; };
    m_tabs.m_pRecordDlg = new CCwPrjModifyDlg(m_pDatabase);
    m_tabs.m_nVariant = book;
    m_tabs.m_nExtra = layout;
    m_nUnitCheckMode = unitCheck;
    // With createViews off the caller has to call CreateChartViews itself before it uses the table
    // or the views.
    if (createViews)
        CreateChartViews(code, parent);
}

void CCwPrjDlg::CreateChartViews(const QString& code, const QString* parent)
{
    // The views are created first; the table and root records are given their codes after that.
    m_tabs.CreateViews();
    m_tabs.m_pTable->CodeValue() = code;
    // A null parent and an empty one differ: an empty string sets an empty root, while null lets
    // the book decide. On the auxiliary chart the first character of the code is its group, so
    // "3012" starts below "3".
    if (parent)
        m_tabs.m_pRoot->CodeValue() = *parent;
    else if (m_tabs.m_nVariant == -1)
        m_tabs.m_pRoot->CodeValue() = code.left(1);
    else
        m_tabs.m_pRoot->CodeValue().clear();
}

CCwPrj* CCwPrjDlg::Chart() const
{
    // The casts here and in the two functions below rely on the record class and view factories
    // set in the constructor.
    return static_cast<CCwPrj*>(GetTable());
}

CCwPrjList* CCwPrjDlg::ChartList() const
{
    return static_cast<CCwPrjList*>(GetList());
}

CCwPrjTree* CCwPrjDlg::ChartTree() const
{
    return static_cast<CCwPrjTree*>(GetTree());
}

bool CCwPrjDlg::OnInitDialog()
{
    CKxTabDlg::OnInitDialog();
    return true;
}

void CCwPrjDlg::SetAddInfoEditor(AddInfoEditor editor)
{
    g_addInfoEditor = std::move(editor);
}

CCwPrjDlg::AddInfoEditor& CCwPrjDlg::GetAddInfoEditor()
{
    return g_addInfoEditor;
}

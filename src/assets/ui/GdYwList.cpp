/*
 * Lists the businesses of a period and unit tree and starts the work done on them: entry, change,
 * month-end runs, review, vouchers, deletion and renumbering. Refill turns the condition, the
 * filter flags and the navigator's category into one query, and keeps unit and kind beside the
 * rows in m_units and m_kinds. Commands rebuild a business's identity from its row through
 * RowUnit, RowDate and the number column, so the row order and these two lists must stay in step.
 * After a change the list is refilled and the selection found again by unit, date and number, not
 * by row index.
 */
#include "GdYwList.h"

#include "Gd.h"
#include "GdBaseDoc.h"
#include "GdBusinessRecord.h"
#include "GdCategoryPane.h"
#include "KxSqlText.h"
#include "GdModifyDlg.h"
#include "GdMonthEndDlg.h"
#include "GdVoucherDlg.h"
#include "GdParams.h"
#include "KxCommandEvent.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxMenus.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxUnitServices.h"
#include "ChooseOptionDlg.h"
#include "GdRunLock.h"
#include "BusyWindow.h"
#include "KxContext.h"
#include "KxLogTask.h"
#include "KxOperationBackup.h"
#include "KxTransaction.h"

#include <QMap>

#include <QHash>

namespace {

constexpr int kModule = 21;
// The balance and business reports use 43043 and 43044 for other commands, so the meaning of an id
// depends on the window that handles it.
constexpr int kChange = 43040, kRetire = 43034, kWorkload = 43043, kDepreciate = 43044, kVoucher = 43029;
constexpr int kReview = 43035, kShift = 45413, kRenumber = 45412;
constexpr int kReviewed = 43045, kUnreviewed = 43036, kPosted = 43037, kUnposted = 43046;

// The filter and workload flags are pointers to state held elsewhere; a null pointer counts as
// off.
bool On(const bool* flag) { return flag && *flag; }

} // namespace

CGdYwList::CGdYwList(QWidget* parent) : CKxListCtrl(parent)
{
    // Review and voucher work on several rows at once.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void CGdYwList::SetupColumns()
{
    // Clearing rows and columns first lets the method run again after parameter 3 has changed.
    DeleteAllRows();
    setColumnCount(0);
    QStringList titles = {QStringLiteral("时间"),         QStringLiteral("业务号"),   QStringLiteral("业务"),
                          QStringLiteral("摘要"),         QStringLiteral("固定资产代码"), QStringLiteral("固定资产名称"),
                          QStringLiteral("规格型号"),     QStringLiteral("座落或存放位置"), QStringLiteral("权属说明"),
                          QStringLiteral("制造或建造商"), QStringLiteral("操作"),     QStringLiteral("复核")};
    // Widths pair with titles by index, twelve of each. Columns of width 0 are still filled by
    // Refill.
    QList<int> widths = {60, 55, 40, 250, 0, 250, 0, 0, 0, 0, 40, 40};
    // This thirteenth column has index 12. The menu and Refill test columnCount() > 12 to learn
    // whether it exists, so a column added before it would break both.
    if (GetFixedAssetParamInt(3, m_pDatabase) != 0) {
        titles << QStringLiteral("会计凭证");
        widths << 90;
    }
    SetColumns(titles, widths);
}

int CGdYwList::GetColumnFormat(int column) const
{
    switch (column) {
    case 0: case 3: case 5: case 6: case 7: case 8: case 9: case 12: return LVCFMT_LEFT;
    default: return LVCFMT_CENTER;
    }
}

// Decides by selection size, parameters and rights. Handlers ask again through IsCommandEnabled
// before acting, since the selection may have changed after the menu was built.
bool CGdYwList::IsCommandAllowed(int id) const
{
    const int selected = GetSelectedRows().size();
    switch (id) {
    case ID_KX_NEW:
    case kRenumber:
    case kChange:
    case kRetire: return HasModuleRight(kModule, QStringLiteral("10"));
    case kWorkload: return On(m_pbWorkload) && HasModuleRight(kModule, QStringLiteral("10"));
    case kDepreciate:
        return GetFixedAssetParamInt(0, m_pDatabase) != 0 && HasModuleRight(kModule, QStringLiteral("10"));
    // The voucher needs a right in module 1, not in the fixed-asset module, and works on one or
    // more rows.
    case kVoucher:
        return selected > 0 && GetFixedAssetParamInt(3, m_pDatabase) != 0 && HasModuleRight(1, QStringLiteral("12"));
    case ID_KX_OPEN:
    case ID_KX_MODIFY: return selected == 1;
    case ID_KX_DELETE:
    case kShift: return selected == 1 && HasModuleRight(kModule, QStringLiteral("10"));
    case kReview: return selected > 0 && HasModuleRight(kModule, QStringLiteral("12"));
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE: return false;
    default: return true;
    }
}

void CGdYwList::AddContextMenuItems(QMenu* menu)
{
    // The second argument names a standard item that serves as the anchor for the insertion.
    KxInsertMenuItem(menu, ID_KX_DELETE, kShift, QStringLiteral("业务号从此后移"));
    KxInsertMenuItem(menu, ID_KX_DELETE, kRenumber, QStringLiteral("重排业务号"));
    KxInsertMenuItem(menu, ID_KX_OPEN, kChange, QStringLiteral("变更 ..."));
    if (On(m_pbWorkload))
        KxInsertMenuItem(menu, ID_KX_OPEN, kWorkload, QStringLiteral("工作量 ..."));
    if (GetFixedAssetParamInt(0, m_pDatabase) != 0)
        KxInsertMenuItem(menu, ID_KX_OPEN, kDepreciate, QStringLiteral("计提折旧 ..."));
    KxInsertMenuItem(menu, ID_KX_OPEN, kRetire, QStringLiteral("退役 ..."));
    KxInsertMenuItem(menu, ID_KX_OPEN, kReview, QStringLiteral("复核 ..."));
    KxInsertMenuItem(menu, ID_KX_OPEN, kVoucher, QStringLiteral("会计凭证 ..."));
    // Without the voucher column the two accounting filters are left out of the menu.
    const bool linked = columnCount() > 12;
    const std::pair<int, const char*> filters[] = {{kUnreviewed, "仅显示未复核的业务"},
                                                   {kReviewed, "仅显示已复核的业务"},
                                                   {kPosted, "仅显示已作会计处理的业务"},
                                                   {kUnposted, "仅显示未作会计处理的业务"}};
    for (const auto& [id, text] : filters) {
        if (!linked && (id == kPosted || id == kUnposted))
            continue;
        if (QAction* item = KxInsertMenuItem(menu, ID_EDIT_CUT, id, QString::fromUtf8(text))) {
            item->setCheckable(true);
            item->setChecked(On(id == kUnreviewed ? m_pbOnlyUnreviewed : id == kReviewed ? m_pbOnlyReviewed
                                : id == kPosted ? m_pbOnlyPosted : m_pbOnlyUnposted));
        }
    }
    // The anchors go last, because the insertions above refer to them.
    for (int id : {ID_KX_OPEN, ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE})
        KxRemoveMenuItem(menu, id);
}

bool CGdYwList::OnCommand(int id)
{
    switch (id) {
    case kReviewed: ToggleFilter(m_pbOnlyReviewed); return true;
    case kUnreviewed: ToggleFilter(m_pbOnlyUnreviewed); return true;
    case kPosted: ToggleFilter(m_pbOnlyPosted); return true;
    case kUnposted: ToggleFilter(m_pbOnlyUnposted); return true;
    case kWorkload:
    case kDepreciate:
        if (IsCommandEnabled(id))
            RunMonthEnd(id == kWorkload ? gdWorkload : gdDepreciation, true, QString(), QString());
        return true;
    case kVoucher: OnVoucher(); return true;
    case kReview: OnReview(); return true;
    case kShift: OnShiftNumbers(); return true;
    case kRenumber: OnRenumber(); return true;
    default: break;
    }
    // Ids not handled above go to the base class, except change and retirement, which follow.
    if (id != kChange && id != kRetire)
        return CKxListCtrl::OnCommand(id);
    // The rule is checked again: a stale menu does nothing.
    if (IsCommandEnabled(id))
        EnterCardBusiness(id == kChange ? gdChange : gdRetirement, false);
    return true;
}

// Reloads the list from two queries, one for businesses and one for asset cards, joined in memory.
// If either fails it returns false with the list already emptied, so callers must not look for
// rows then.
bool CGdYwList::Refill()
{
    const QString unit = GetCurrentUnitCode();
    const QString condition = Condition();
    // The parameter bound here is the condition plus %, so 202405 finds the days of May 2024.
    QString where = QStringLiteral(" Where T Like ?") + AppendUnitTreeCondition(2, &unit);
    // In SQL a null OPR1 fails this comparison too, so the test needs no null check; the opposite
    // filter has to name null explicitly. The TT filters work the same way.
    if (On(m_pbOnlyReviewed))
        where += QStringLiteral(" And OPR1<>''");
    if (On(m_pbOnlyUnreviewed))
        where += QStringLiteral(" And (OPR1 Is Null Or OPR1='')");
    if (On(m_pbOnlyPosted))
        where += QStringLiteral(" And TT<>''");
    if (On(m_pbOnlyUnposted))
        where += QStringLiteral(" And (TT Is Null Or TT='')");
    // The navigator's category: the business's own category, or one of its share lines.
    if (m_pPane && !m_pPane->GetCurrentCode().isEmpty()) {
        const int kind = m_pPane->GetCurrentKind();
        const QString column = CGdBusinessRecord::GetClassColumnName(kind);
        const QString like = QStringLiteral(" Like ") + KxLikePrefix(m_pPane->GetCurrentCode(), m_pDatabase);
        // Kinds 0 and 1 are columns of the business table itself. The others are looked up in the
        // line table with Exists, matched on unit, date, number and asset, so that several fitting
        // lines do not multiply the business row.
        if (kind <= 1)
            where += QStringLiteral(" And ") + column + like;
        else
            where += QStringLiteral(" And Exists (Select 1 From ") + GetGdBkTableName(1) +
                     QStringLiteral(" L Where L.HDO=") + GetGdBkTableName(0) + QStringLiteral(".HDO And L.T=") +
                     GetGdBkTableName(0) + QStringLiteral(".T And L.DH=") + GetGdBkTableName(0) +
                     QStringLiteral(".DH And L.KNO=") + GetGdBkTableName(0) + QStringLiteral(".KNO And L.") + column +
                     like + u')';
    }
    // A business is one row per asset (many for a month's depreciation): grouped to one.
    // Opening balances carry no number: each asset's is its own.
    const QString sql = QStringLiteral("Select HDO,T,DH,yw,Max(MRY),Min(KNO),Max(OPR0),Max(OPR1),Max(TT),Max(CER) "
                                       "From ") +
                        GetGdBkTableName(0) + where + QStringLiteral(" Group By HDO,T,DH,yw,Case When yw='0' Then KNO Else '' End Order By T,DH,HDO,Min(KNO)");
    // The arrays follow the select list: b[0] unit, b[1] date, b[2] number, b[3] kind, b[4]
    // summary source, b[5] lowest asset code, b[6] and b[7] OPR0 and OPR1, b[8] and b[9] TT and
    // CER. A change to the select list must be repeated here and in the loop below.
    QStringList b[10];
    const int count = m_pDatabase->QueryStringColumns(sql, sql, {condition + u'%'}, b, 10);
    const QString cardSql = QStringLiteral("Select HDO,KNO,NA,SPF,POS,OWNER,MAKER From Gd") +
                            AppendUnitTreeCondition(1, &unit);
    QStringList c[7];
    const int cards = m_pDatabase->QueryStringColumns(cardSql, c, 7);
    DeleteAllRows();
    m_units.clear();
    m_kinds.clear();
    if (count < 0 || cards < 0)
        return false;
    // The line break keeps the two parts of the key apart: unit 1 with asset 12 and unit 11 with
    // asset 2 would otherwise both give 112.
    QHash<QString, int> cardRow;
    for (int i = 0; i < c[0].size(); ++i)
        cardRow.insert(c[0][i].trimmed() + u'\n' + c[1][i].trimmed(), i);
    const bool linked = columnCount() > 12;
    CGdBusinessRecord record;
    for (int i = 0; i < b[0].size(); ++i) {
        const int kind = b[3][i].toInt();
        // Copies, because GetSummaryText takes pointers while kind is still needed below.
        int k = kind;
        QString summary = b[4][i];
        QStringList texts(linked ? 13 : 12);
        // Date 20240531 becomes 05.31; RowDate later puts the year back.
        texts[0] = FormatDateText(b[1][i], QStringLiteral(".")).mid(5);
        texts[1] = b[2][i].trimmed();
        texts[2] = record.GetKindName(kind);
        texts[3] = record.GetSummaryText(&k, &summary);
        // A month-end row can group many assets, and Min(KNO) would name just one of them, so its
        // asset columns stay blank.
        if (kind != gdWorkload && kind != gdDepreciation) {
            texts[4] = b[5][i].trimmed();
            // An asset with no card in the second query keeps its code but gets no name or other
            // card text.
            const auto found = cardRow.constFind(b[0][i].trimmed() + u'\n' + texts[4]);
            if (found != cardRow.constEnd())
                for (int col = 0; col < 5; ++col)
                    texts[5 + col] = c[2 + col][*found];
        }
        texts[10] = b[6][i].trimmed();
        texts[11] = b[7][i].trimmed();
        // TT 20240531 with CER 12 shows as 0531_12. TT without CER gets the empty-voucher text,
        // which OnVoucher compares literally, so both places must use the same words.
        if (linked && !b[8][i].trimmed().isEmpty())
            texts[12] = b[9][i].trimmed().isEmpty() ? QStringLiteral("空凭证")
                                                    : b[8][i].trimmed().mid(4) + u'_' + b[9][i].trimmed();
        AddRow(texts, kind == gdChange ? 1 : kind == gdRetirement ? 2 : 0);
        // Appended together with the row, so that the row index also finds its unit and kind.
        m_units.append(b[0][i].trimmed());
        m_kinds.append(kind);
    }
    return true;
}

// A row out of range gives an empty string.
QString CGdYwList::RowUnit(int row) const { return m_units.value(row); }

QString CGdYwList::RowDate(int row) const
{
    // With condition 202405 and the text 05.31 the result is 20240531. The condition must begin
    // with the four-digit year, and the rows must belong to it.
    const QString time = GetItemText(row, 0);
    return Condition().left(4) + time.left(2) + time.mid(3);
}

// Refills the list and selects one business. If its date falls outside the current condition, the
// condition moves along at the same length: 202405 becomes 202406 for the date 20240612. Filters
// stay as they are, so a business they exclude is simply not selected.
void CGdYwList::FollowAndSelect(const QString& unit, const QString& date, const QString& number)
{
    if (m_psCondition && !date.startsWith(*m_psCondition))
        *m_psCondition = date.left(m_psCondition->size());
    if (!Refill())
        return;
    const QString time = FormatDateText(date, QStringLiteral(".")).mid(5);
    for (int row = 0; row < GetRowCount(); ++row)
        if (GetItemText(row, 0) == time && GetItemText(row, 1) == number && RowUnit(row) == unit) {
            SelectRow(row);
            return;
        }
}

// Enters businesses in the card dialog, with a new card and dialog for each round. With again set
// it goes on until the dialog is left without OK; otherwise it ends after one round.
void CGdYwList::EnterCardBusiness(int kind, bool again)
{
    int result = IDOK;
    while (result == IDOK) {
        CGd card;
        CGdModifyDlg dlg(m_pDatabase, this);
        dlg.m_business.T = Condition();
        dlg.m_business.yw = kind;
        dlg.AttachTable(&card, 0, 1, 0, 3);
        result = dlg.DoModal();
        if (result == IDOK)
            FollowAndSelect(dlg.m_business.HDO, dlg.m_business.T, dlg.m_business.DH);
        if (!again)
            break;
    }
}

void CGdYwList::OnAdd()
{
    if (IsCommandEnabled(ID_KX_NEW))
        EnterCardBusiness(gdAcquisition, true);
}

void CGdYwList::OnModify()
{
    const QList<int> rows = GetSelectedRows();
    if (!IsCommandEnabled(ID_KX_MODIFY) || rows.size() != 1)
        return;
    // Row data are copied out before the dialog runs, as FollowAndSelect rebuilds the list
    // afterwards.
    const int row = rows.first();
    const int kind = m_kinds.value(row);
    // Month-end businesses open in the month-end dialog.
    if (kind == gdWorkload || kind == gdDepreciation) {
        RunMonthEnd(kind, false, RowDate(row), GetItemText(row, 1));
        return;
    }
    CGd card;
    CGdModifyDlg dlg(m_pDatabase, this);
    // Unit, date, number and kind together identify the stored business. EnterCardBusiness instead
    // presets just the condition and the kind.
    dlg.m_business.HDO = RowUnit(row);
    dlg.m_business.T = RowDate(row);
    dlg.m_business.DH = GetItemText(row, 1);
    dlg.m_business.yw = kind;
    dlg.AttachTable(&card, 0, 0, 0, 3);
    if (dlg.DoModal() == IDOK)
        FollowAndSelect(dlg.m_business.HDO, dlg.m_business.T, dlg.m_business.DH);
}

// Serves both the menu, with entry true and no date or number, and OnModify, which passes those of
// the row. After OK the result is read from the dialog's business, because the user may have
// entered it there.
void CGdYwList::RunMonthEnd(int kind, bool entry, const QString& date, const QString& number)
{
    CGdMonthEndDlg dlg(m_pDatabase, Condition(), this);
    dlg.m_nBusinessKind = kind;
    dlg.m_bEntry = entry;
    dlg.m_business.T = date;
    dlg.m_business.DH = number;
    if (dlg.DoModal() != IDOK)
        return;
    // An empty unit in the dialog's business stands for the current unit.
    const QString unit = dlg.m_business.HDO.isEmpty() ? GetCurrentUnitCode() : dlg.m_business.HDO;
    FollowAndSelect(unit, dlg.m_business.T, dlg.m_business.DH);
    CGdBaseView::OpenDocument(kind == gdWorkload ? 308 : 309, 0, {unit, dlg.m_business.T, dlg.m_business.DH});
}

// Returns true if the selected rows agree in this column. On false, text still holds the first
// row's value; with no selection the result is true and the text empty.
bool CGdYwList::SelectedCommonText(int column, QString& text) const
{
    const QList<int> rows = GetSelectedRows();
    text = rows.isEmpty() ? QString() : GetItemText(rows.first(), column);
    for (const int row : rows)
        if (GetItemText(row, column) != text)
            return false;
    return true;
}

bool CGdYwList::AnySelectedEmpty(int column) const
{
    for (const int row : GetSelectedRows())
        if (GetItemText(row, column).isEmpty())
            return true;
    return false;
}

// Opens the voucher the businesses already share or makes a new one. The checks run from review
// state to voucher state, and the first that fails ends the command with its message.
void CGdYwList::OnVoucher()
{
    if (!IsCommandEnabled(kVoucher))
        return;
    QString reviewer;
    const bool sameReviewer = SelectedCommonText(11, reviewer);
    if (sameReviewer && reviewer.isEmpty()) {
        KxMessageBox(QStringLiteral("所选择业务还未复核！"), MB_OK | MB_ICONHAND);
        return;
    }
    // Different reviewers are accepted as long as no row lacks one: A and B pass, A and blank do
    // not.
    if (!sameReviewer && AnySelectedEmpty(11)) {
        KxMessageBox(QStringLiteral("所选择业务还有未复核的！"), MB_OK | MB_ICONHAND);
        return;
    }
    const QList<int> rows = GetSelectedRows();
    QString voucher;
    // A mixture is refused, either of rows with and without a voucher or of rows with different
    // vouchers.
    if (!SelectedCommonText(12, voucher)) {
        KxMessageBox(AnySelectedEmpty(12) ? QStringLiteral("所选择业务有些已做记账凭证，有些还没有！")
                              : QStringLiteral("所选择业务虽然都已做记账凭证，但不是同一张凭证！"),
                     MB_OK | MB_ICONHAND);
        return;
    }
    if (voucher == QStringLiteral("空凭证")) {
        KxMessageBox(QStringLiteral("空凭证！"), MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The year and unit are added to the shown text: 0531_12 in 2024 for unit 01 opens
    // 20240531_12_01.
    if (!voucher.isEmpty()) {
        // The voucher of the businesses' own unit.
        CGdBaseView::OpenDocument(101, 101, {Condition().left(4) + voucher + u'_' + RowUnit(rows.first())});
        return;
    }
    QStringList dates, numbers;
    for (const int row : rows) {
        // One workload row stops the whole selection, before the dialog is created.
        if (m_kinds.value(row) == gdWorkload) {
            KxMessageBox(QStringLiteral("工作量业务不能做记账凭证！"), MB_OK | MB_ICONHAND);
            return;
        }
        // Both lists grow together, since CGdVoucherDlg pairs dates and numbers by index.
        dates << RowDate(row);
        numbers << GetItemText(row, 1);
    }
    CGdVoucherDlg dlg(m_pDatabase, dates, numbers, this);
    if (dlg.DoModal() != IDOK)
        return;
    // The voucher column of the same rows is filled now.
    RefillKeepingSelection();
}

// Flips one filter and refills. A null flag is ignored without refilling.
void CGdYwList::ToggleFilter(bool* flag)
{
    if (!flag)
        return;
    *flag = !*flag;
    const auto off = [](bool* other) {
        if (other)
            *other = false;
    };
    // Within each pair, reviewed and unreviewed or posted and unposted, switching one on switches
    // its opposite off. Both at once would leave no rows.
    if (*flag) {
        if (flag == m_pbOnlyReviewed)
            off(m_pbOnlyUnreviewed);
        else if (flag == m_pbOnlyUnreviewed)
            off(m_pbOnlyReviewed);
        else if (flag == m_pbOnlyPosted)
            off(m_pbOnlyUnposted);
        else if (flag == m_pbOnlyUnposted)
            off(m_pbOnlyPosted);
    }
    if (On(m_pbOnlyUnreviewed)) {
        off(m_pbOnlyPosted);
        off(m_pbOnlyUnposted);
    }
    if (On(m_pbOnlyPosted))
        off(m_pbOnlyUnreviewed);
    RefillKeepingSelection();
}

void CGdYwList::RefillKeepingSelection()
{
    // Row indexes change on a refill, so the selection is remembered as unit, time and number. A
    // row that no longer passes the filters drops out of the selection.
    QStringList keys;
    for (int row : GetSelectedRows())
        keys << RowUnit(row) + u'\n' + GetItemText(row, 0) + u'\n' + GetItemText(row, 1);
    if (!Refill())
        return;
    for (int row = 0; row < GetRowCount(); ++row)
        if (keys.contains(RowUnit(row) + u'\n' + GetItemText(row, 0) + u'\n' + GetItemText(row, 1)))
            SelectRow(row, false);
}

void CGdYwList::OnDelete()
{
    const QList<int> rows = GetSelectedRows();
    if (!IsCommandEnabled(ID_KX_DELETE) || rows.size() != 1)
        return;
    if (KxMessageBox(QStringLiteral("真的要删除吗？"), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    const int row = rows.first();
    // Time and number are read now because Refill discards the row; they serve afterwards to find
    // its neighbour.
    const QString time = GetItemText(row, 0);
    const QString number = GetItemText(row, 1);
    QString message;
    CGdBusinessRecord business;
    // On failure the list is left unchanged, and a message appears only if DeleteBusiness supplied
    // one.
    if (!business.DeleteBusiness(m_pDatabase, RowUnit(row), RowDate(row), number, &message)) {
        if (!message.isEmpty())
            KxMessageBox(message, MB_OK | MB_ICONHAND);
        return;
    }
    if (!Refill())
        return;
    // The first row not before the deleted business.
    for (int r = 0; r < GetRowCount(); ++r)
        if (GetItemText(r, 0) > time || (GetItemText(r, 0) == time && GetItemText(r, 1) >= number)) {
            // After deleting number 5 on 05.12, a later number on that day qualifies, as does a
            // row of 05.13.
            SelectRow(r);
            return;
        }
    // Nothing follows the deleted business, so the last row is taken.
    if (GetRowCount() > 0)
        SelectRow(GetRowCount() - 1);
}

// Sets the review mark on the selected businesses or removes it, depending on the state they
// share. An empty reviewer column means review; a filled one means undo, which is left to the
// operator who reviewed.
void CGdYwList::OnReview()
{
    if (!IsCommandEnabled(kReview))
        return;
    QString reviewer;
    if (!SelectedCommonText(11, reviewer)) {
        KxMessageBox(QStringLiteral("所选择业务的复核位状态不一致！"), MB_OK | MB_ICONHAND);
        return;
    }
    const bool review = reviewer.isEmpty();
    if (!review && reviewer != KxContext().GetOperatorCode()) {
        KxMessageBox(QStringLiteral("所选择业务是别人复核的，不能由你来取消复核！"), MB_OK | MB_ICONHAND);
        return;
    }
    const QString question = review ? QStringLiteral("真的要复核所选择业务吗？")
                                    : QStringLiteral("真的要取消所选择业务的复核吗？");
    if (KxMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    // Each business is reviewed under its own unit: on a parent unit the rows of several
    // sub-units share numbers. All units' rows go in one transaction.
    QMap<QString, QStringList> days, numbers;
    for (const int row : GetSelectedRows()) {
        // The date 05.31 is passed as 05-31, with the year as a separate argument. days and
        // numbers are filled in the same pass, so their entries match by index under each unit.
        days[RowUnit(row)] << GetItemText(row, 0).replace(u'.', u'-');
        numbers[RowUnit(row)] << GetItemText(row, 1);
    }
    QString message;
    bool done = false;
    {
        // Declared before the transaction and therefore released after it, so the lock covers the
        // transaction's whole life. If it is not held, nothing has been changed yet.
        CGdRunLock lock(m_pDatabase, QStringLiteral("复核固定资产业务"));
        if (!lock.Held())
            return;
        CKxTransaction tx(m_pDatabase);
        done = tx.IsActive();
        // The first failure ends the loop, and Commit is then not called.
        for (auto it = days.cbegin(); done && it != days.cend(); ++it) {
            const QStringList lists[2] = {it.value(), numbers.value(it.key())};
            CGdBusinessRecord record;
            done = record.ReviewBusinesses(m_pDatabase, review, it.key(), Condition().left(4), lists, &message);
        }
        done = done && tx.Commit();
        // The database error is read before the transaction object is destroyed and fills in where
        // no message was given.
        if (!done && message.isEmpty())
            message = m_pDatabase->LastError();
    }
    // The message box comes after the block, so the lock is not held while the user reads it.
    if (!done) {
        if (!message.isEmpty())
            KxMessageBox(message, MB_OK | MB_ICONHAND);
        return;
    }
    RefillKeepingSelection();
}

// Moves the numbers from the selected business onward up by 1 to 100, chosen from a list. The
// backup is asked for after that choice, and the command stops if it returns false.
void CGdYwList::OnShiftNumbers()
{
    const QList<int> rows = GetSelectedRows();
    if (!IsCommandEnabled(kShift) || rows.size() != 1)
        return;
    const int row = rows.first();
    const QString year = Condition().left(4);
    const QString number = GetItemText(row, 1);
    const QString from = QStringLiteral("(%1)%2").arg(year, number);
    QStringList choices;
    for (int i = 1; i <= 100; ++i)
        choices << QStringLiteral("%1号").arg(i);
    const int chosen = ChooseOption(choices, QStringLiteral("业务号从%1开始后移几号").arg(from),
                                    QStringLiteral("后移业务号"), 0);
    if (chosen < 0 || !KxBackupBeforeOperation())
        return;
    int count = -1;
    {
        CBusyWindow busy;
        // The choice counts from zero, so picking the first entry, 1号, gives 0 and a shift of 1.
        count = CGdBusinessRecord::RenumberBusinesses(m_pDatabase, RowDate(row), number, RowUnit(row), chosen + 1);
    }
    if (count < 0)
        return;
    const QString message = QStringLiteral("业务号从%1开始后移%2号，").arg(from).arg(chosen + 1) +
                            QStringLiteral("总共修改了%1笔业务的业务号").arg(count);
    // Zero changed businesses are reported to the user but not logged.
    if (count != 0)
        CKxLogTask(kModule, 10, message);
    KxMessageBox(message, MB_OK | MB_ICONINFORMATION);
    RefillKeepingSelection();
}

// Uses the same routine as the shift, but with shift 0, no starting number and 1 January of the
// condition's year, such as 20240101. It covers the current unit, not that of a selected row.
void CGdYwList::OnRenumber()
{
    if (!IsCommandEnabled(kRenumber))
        return;
    const QString year = Condition().left(4);
    const QString head = QStringLiteral("%1年业务号重排").arg(year);
    if (KxMessageBox(head + QStringLiteral("，真的要执行此操作吗？"), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    if (!KxBackupBeforeOperation())
        return;
    int count = -1;
    {
        // The busy window lives just for this block, so it is gone before the result is shown.
        CBusyWindow busy;
        count = CGdBusinessRecord::RenumberBusinesses(m_pDatabase, year + QStringLiteral("0101"), QString(),
                                                      GetCurrentUnitCode(), 0);
    }
    // A negative count means failure: it is neither logged nor reported here, and the list is not
    // refilled.
    if (count < 0)
        return;
    const QString message = head + QStringLiteral("，总共修改了%1笔业务的业务号").arg(count);
    if (count != 0)
        CKxLogTask(kModule, 10, message);
    KxMessageBox(message, MB_OK | MB_ICONINFORMATION);
    RefillKeepingSelection();
}

/*
 * Shows the vouchers of one year or month, with filters above the list and command buttons beside
 * it. The filter state lives in the list; the dialog's combo and check box handlers change it and
 * call FillRows, which turns it into one query and rebuilds the rows. Commands address a voucher
 * by its row key, which HeaderFromRowKey turns back into a header. The saved selection can be
 * restored only after ResetFilters, since that refills the list. On closing, selection and filters
 * are packed into the open parameters, which RunVoucherDirectory returns after OK.
 */
#include "VoucherDirDlg.h"

#include "CarryOverComboCtrl.h"
#include "CwDataType.h"
#include "KxApp.h"
#include "KxClipboard.h"
#include "KxComboHelpers.h"
#include "KxCommandEvent.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxLayout.h"
#include "KxLogTask.h"
#include "KxMenus.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxTabArray.h"
#include "KxTabState.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString VdText(const char* text)
{
    return QString::fromUtf8(text);
}

// A COLORREF of the category table (0x00BBGGRR); 0 keeps the list's own background.
QColor VdCategoryColor(int bk)
{
    if (bk <= 0)
        return QColor();
    // Red is the lowest byte: 0x00C0E0FF gives red 255, green 224 and blue 192. Negative values
    // are treated like 0 and give an invalid colour.
    return QColor(bk & 0xff, (bk >> 8) & 0xff, (bk >> 16) & 0xff);
}

} // namespace

// ===== The list =============================================================================

namespace {

// The directory's rows: the shown vouchers, their texts made when drawn.
class CVoucherDirRows final : public IKxListRows
{
public:
    int RowCount() const override { return int(headers.size()); }
    QString RowText(int row, int column) const override
    {
        const CVoucherHeader& h = headers.at(row);
        switch (column) {
        case 0: {
            // Period 202403 and number 收5 give 03_收5, or 03_收5_01 with unit 01. The year is left
            // out because the list shows a single year, and Year() supplies it when the key is
            // read back.
            QString key = h.TT.mid(4) + u'_' + h.CER;
            if (withUnit)
                key += u'_' + h.HDO;
            return key;
        }
        // The date has eight digits with the year first, so month and day start at positions 4 and
        // 6.
        case 1: return h.T.mid(4, 2) + u'.' + h.T.mid(6, 2);
        case 2: return h.OPP;
        case 3: return h.OPN;
        // Columns 4 to 7 exist for kind 1 only; SetupColumns makes the same distinction.
        case 4: return kind == 1 ? h.OPC : QString();
        case 5: return kind == 1 ? QString::number(h.PN) : QString();
        case 6: return kind == 1 ? QString::number(h.bz) : QString();
        case 7:
            // Unit, period and number must be joined in the same order and with the same tabs as
            // the entries of the set, or no row would be found in it.
            return kind == 1 && unbalanced.contains(h.HDO + u'\t' + h.TT + u'\t' + h.CER) ? VdText("不平")
                                                                                      : QString();
        default: return QString();
        }
    }
    QColor RowBackground(int row) const override
    {
        // Without categories the class code need not be worked out for each drawn row. A word that
        // has no category gets an invalid colour from value(), the same as no colour.
        return colors.isEmpty() ? QColor() : colors.value(headers.at(row).GetClassCode());
    }

    int kind = 1;
    // Set when the current unit is not a leaf: rows may then come from several units, and month
    // and number alone would not tell them apart.
    bool withUnit = false;
    QList<CVoucherHeader> headers;
    // The colour of each category word.
    QHash<QString, QColor> colors;
    // Unbalanced drafts ("unit\tperiod\tnumber"): review refuses them until they balance.
    QSet<QString> unbalanced;
};

} // namespace

// Any kind other than 2 is taken as 1. The parameters are padded up to VOP_KEYS before they are
// read, so a short or empty list from the caller is accepted and at() stays within its bounds.
CVoucherDirList::CVoucherDirList(int kind, const QStringList& openParams, int iconId, bool hideNew, QWidget* parent)
    : CKxListCtrl(parent), m_nKind(kind == 2 ? 2 : 1), m_bHideNew(hideNew), m_nIconId(iconId), m_openParams(openParams)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    while (m_openParams.size() < VOP_KEYS)
        m_openParams.append(QString());
    m_filter.Clear();
    m_filter.TT = m_openParams.at(VOP_PERIOD);
    m_filter.CER = m_openParams.at(VOP_NUMBER);
    m_filter.T = m_openParams.at(VOP_DATE);
    m_strClass = m_openParams.at(VOP_CLASS);
    // Check boxes, maker, reviewer and flag always start cleared.
    m_filter.OPP.clear();
    m_filter.OPN.clear();
    m_filter.bz = -1;
    // What follows the fixed entries are the keys of the last selection. Joined with semicolons
    // they have the form that CollectSelection writes and OnInitDialog splits.
    m_strSelection = m_openParams.mid(VOP_KEYS).join(u';');
}

CVoucherDirDlg* CVoucherDirList::Dialog() const
{
    // Null when the list stands in some other window; the callers test for that.
    return qobject_cast<CVoucherDirDlg*>(window());
}

QString CVoucherDirList::Word() const
{
    return m_nKind == 2 ? VdText("单据") : VdText("凭证");
}

bool CVoucherDirList::IsCurrentUnitLeaf() const
{
    return CheckCurrentUnitIsLeaf(nullptr);
}

void CVoucherDirList::GetIconIds(QList<int>& ids) const
{
    ids << m_nIconId;
}

CVoucherHeader CVoucherDirList::HeaderFromRowKey(const QString& rowKey) const
{
    // A row key has no year, and for a leaf unit no unit either. 03_收5 therefore gets the current
    // unit, while the third field of 03_收5_01 already names one.
    CVoucherHeader h = CVoucherHeader::FromVoucherKey(Year(), rowKey);
    if (rowKey.split(u'_').size() < 3)
        h.HDO = GetCurrentUnitCode();
    return h;
}

bool CVoucherDirList::GetSelectedCommonText(int column, QString* text) const
{
    // True only if each selected row shows the same text in the column. An empty selection gives
    // false rather than an empty common text, so a caller asking for "no reviewer" also learns
    // that something is selected.
    const QList<int> rows = GetSelectedRows();
    if (rows.isEmpty())
        return false;
    const QString first = GetItemText(rows.first(), column);
    for (int row : rows) {
        if (GetItemText(row, column) != first)
            return false;
    }
    if (text)
        *text = first;
    return true;
}

QStringList CVoucherDirList::SelectedKeys() const
{
    QStringList keys;
    for (int row : GetSelectedRows())
        keys.append(GetItemText(row, 0));
    return keys;
}

void CVoucherDirList::SelectKeys(const QStringList& rowKeys)
{
    // SelectRows starts from a cleared selection, so rows chosen earlier do not stay selected
    // beside the given ones.
    clearSelection();
    SelectRows(rowKeys);
}

bool CVoucherDirList::IsCommandAllowed(int id) const
{
    const QString op = KxContext().GetOperatorCode();
    QString common;
    switch (id) {
    case ID_KX_NEW:
        return !m_bHideNew && HasModuleRight(m_nKind, QStringLiteral("12")) && IsCurrentUnitLeaf();
    case ID_KX_DELETE:
        // The maker and reviewer of the selection are checked by the command itself, which
        // says why it refuses.
        return HasModuleRight(m_nKind, QStringLiteral("12"));
    // Column 3 is the reviewer. A common text that is empty means that none of the selected
    // vouchers has been reviewed.
    case ID_VD_REVIEW:
        return HasModuleRight(m_nKind, QStringLiteral("13")) && GetSelectedCommonText(3, &common) && common.isEmpty();
    // Operators can cancel only their own reviews: each selected row must show their code. An
    // empty operator code is ruled out first, because it would match vouchers nobody has reviewed.
    case ID_VD_CANCEL_REVIEW:
        return HasModuleRight(m_nKind, QStringLiteral("13")) && GetSelectedCommonText(3, &common) && !op.isEmpty()
               && common == op;
    case ID_VD_CASH_FLOW:
        return m_nKind == 1 && !GetSelectedRows().isEmpty() && HasModuleRight(m_nKind, QStringLiteral("40"));
    case ID_VD_RENUMBER:
        return HasModuleRight(m_nKind, QStringLiteral("38"));
    case ID_VD_SHIFT:
        return GetSelectedRows().size() == 1 && HasModuleRight(m_nKind, QStringLiteral("38"));
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
        // A leaf unit is needed because CollectRowsForCopy sends one unit code for all the rows.
        return m_nKind == 1 && IsCurrentUnitLeaf();
    case ID_EDIT_PASTE:
        return m_nKind == 1 && HasModuleRight(m_nKind, QStringLiteral("12")) && IsCurrentUnitLeaf()
               && IsClipboardFormatAvailable(GetClipboardFormat());
    default:
        return true;
    }
}

void CVoucherDirList::AddContextMenuItems(QMenu* menu)
{
    // The cut entry marks the place for each insertion, so it may be removed only after the last
    // of them.
    KxInsertMenuItem(menu, ID_EDIT_CUT, ID_VD_SHIFT, VdText("凭证号从此后移一张"));
    KxInsertMenuItem(menu, ID_EDIT_CUT, ID_VD_RENUMBER, VdText("重排凭证号"));
    KxInsertMenuItem(menu, ID_EDIT_CUT, ID_VD_REVIEW, VdText("复核登账"));
    KxInsertMenuItem(menu, ID_EDIT_CUT, ID_VD_CANCEL_REVIEW, VdText("取消复核"));
    if (m_nKind == 1)
        KxInsertMenuItem(menu, ID_EDIT_CUT, ID_VD_CASH_FLOW, VdText("现金流量表 ..."));
    KxInsertMenuSeparator(menu, ID_EDIT_CUT);
    if (m_bHideNew || !HasModuleRight(m_nKind, QStringLiteral("12")))
        KxRemoveMenuItem(menu, ID_KX_NEW);
    KxRemoveMenuItem(menu, ID_KX_MODIFY);
    KxRemoveMenuItem(menu, ID_EDIT_CUT);
    if (m_nKind == 2) {
        KxRemoveMenuItem(menu, ID_EDIT_COPY);
        KxRemoveMenuItem(menu, ID_EDIT_PASTE);
    }
    // This comes last, since the removals above can leave separators with nothing between them.
    CleanMenuSeparators(menu);
}

bool CVoucherDirList::OnCommand(int id)
{
    switch (id) {
    case ID_VD_REVIEW: OnReview(); return true;
    case ID_VD_CANCEL_REVIEW: OnCancelReview(); return true;
    case ID_VD_CASH_FLOW: OnCashFlow(); return true;
    case ID_VD_RENUMBER: OnRenumber(); return true;
    case ID_VD_SHIFT: OnShiftNumbers(); return true;
    default: return CKxListCtrl::OnCommand(id);
    }
}

void CVoucherDirList::SetupColumns()
{
    const int w = m_nKind == 2 ? 20 : 0;
    int u = 0;
    if (KxTabState().Units().GetSize() > 0) {
        const CKxTabArray& units = KxTabState().Units();
        for (int i = 0; i < units.GetSize(); ++i)
            u = qMax(u, int(units[i].CodeValue().size()));
        // One more character for the underscore that stands before the unit in the row key.
        u += 1;
    }
    int c = 0;
    if (m_nKind == 1) {
        QList<CVoucherCategory> categories;
        CVoucherCategory::LoadVoucherCategories(m_pDatabase, &categories);
        for (const CVoucherCategory& category : std::as_const(categories))
            c = qMax(c, int(category.CNO.trimmed().size()));
    }
    QStringList titles{VdText("凭证号"), VdText("日期"), VdText("制作"), VdText("复核")};
    // The number column grows by 8 for each character of the longest unit code and category word.
    // Codes of four characters make u 5, words of one make c 1, so kind 1 gets 85 + 8 * 6 = 133.
    // For kind 2, c stays 0 and w adds 20 to each of its four columns.
    QList<int> widths{85 + 8 * (c + u) + w, 55 + w, 45 + w, 45 + w};
    if (m_nKind == 1) {
        titles << VdText("出纳") << VdText("附件") << VdText("结转标志") << VdText("借贷");
        widths << 45 << 45 << 40 << 40;
    }
    SetColumns(titles, widths);
}

// Rebuilds the rows from the filter: the query narrows the vouchers by period, class, people,
// review state, flag and unit, and the loop after it drops those the operator may not see or whose
// class only begins alike. The handlers of the dialog call this after each change of the filter.
void CVoucherDirList::FillRows()
{
    DeleteAllRows();
    CLedgerBookContext context(m_pDatabase, m_nKind);
    const COperatingEnvironment& env = GetAppEnvironment();
    const QString op = KxContext().GetOperatorCode();
    // The parameters are matched to the question marks by position, so each one must be appended
    // in the same step that adds its mark to where.
    QVariantList params;
    QString where;
    // The length tells the two forms apart: 202403 is one month, 2024 the whole year.
    if (m_filter.TT.size() > 4) {
        where = QStringLiteral("Where TT=?");
        params << m_filter.TT;
    } else {
        where = QStringLiteral("Where Left(TT,4)=?");
        params << m_filter.TT.left(4);
    }
    if (!m_strClass.isEmpty() && m_nKind != 2)
        where += QStringLiteral(" And CER Like ") + KxLikePrefix(m_strClass, m_pDatabase);
    if (!m_filter.OPP.isEmpty()) {
        where += QStringLiteral(" And OPP=?");
        params << m_filter.OPP;
    }
    if (!m_filter.OPN.isEmpty()) {
        where += QStringLiteral(" And OPN=?");
        params << m_filter.OPN;
    }
    // If ledger parameter 1 is zero, makers may not review their own vouchers, and the list of
    // reviewable ones leaves out those of the operator.
    const bool makerMayReview = ReadLedgerParam(m_nKind, 1, m_pDatabase) != 0;
    // A missing reviewer can be stored as empty text or as NULL. NULL fails every ordinary
    // comparison, so both forms are asked for.
    if (m_bCanReview) {
        where += QStringLiteral(" And (OPN='' Or OPN Is NULL)");
        if (!makerMayReview) {
            where += QStringLiteral(" And OPP<>?");
            params << op;
        }
    }
    // Only periods after the last closed month qualify. Year 2024 with month 3 closed gives
    // 202403, so 202404 is the first to pass; with m_nMM at 0 the bound is 202400 and each month
    // of the year passes.
    if (m_bCanCancel) {
        where += QStringLiteral(" And TT>? And OPN");
        params << QString::number(env.m_nPY * 100 + env.m_nMM);
        if (makerMayReview) {
            where += QStringLiteral("<>''");
        } else {
            where += QStringLiteral("=?");
            params << op;
        }
    }
    if (m_bUnreviewed)
        where += QStringLiteral(" And (OPN='' Or OPN Is NULL)");
    if (m_bReviewed)
        where += QStringLiteral(" And OPN<>'' And OPN Is Not NULL");
    // 0 is a real flag to filter by; only a negative value means all flags.
    if (m_nKind == 1 && m_filter.bz >= 0) {
        where += QStringLiteral(" And BZ=?");
        params << QString::number(m_filter.bz);
    }
    where += AppendUnitTreeCondition(2, nullptr);
    bool ok = true;
    context.LoadVouchers(where, QStringLiteral("Order By HDO,TT,CER"), params, &ok);
    QList<CVoucherCategory> categories;
    if (m_nKind == 1)
        CVoucherCategory::LoadVoucherCategories(m_pDatabase, &categories);
    auto rows = std::make_shared<CVoucherDirRows>();
    rows->kind = m_nKind;
    rows->withUnit = !IsCurrentUnitLeaf();
    for (const CVoucherCategory& category : std::as_const(categories)) {
        const QString word = category.CNO.trimmed();
        // If a word occurs twice in the table, the colour of its first row is kept.
        if (!rows->colors.contains(word))
            rows->colors.insert(word, VdCategoryColor(category.BK));
    }
    // Unbalanced drafts are marked: review refuses them until they balance.
    if (ok && m_nKind == 1)
        ok = context.ListUnbalancedVouchers(m_filter.TT.size() > 4 ? m_filter.TT : m_filter.TT.left(4),
                                            &rows->unbalanced);
    rows->headers.reserve(context.m_headers.size());
    // The operator's access, asked once per unit.
    QHash<QString, bool> access;
    for (CVoucherHeader& h : context.m_headers) {
        if (!h.HDO.isEmpty()) {
            auto it = access.find(h.HDO);
            if (it == access.end())
                it = access.insert(h.HDO, CheckUnitAccess(h.HDO, false));
            if (!it.value())
                continue;
        }
        // The class pattern also takes longer words that begin with the class (收 and 收款).
        if (m_nKind == 1 && !m_strClass.isEmpty() && h.GetClassCode() != m_strClass)
            continue;
        // The header is moved, not copied, because the context is not read again after this loop.
        rows->headers.append(std::move(h));
    }
    // The rows are handed over before an error is reported, so the list behind the message already
    // shows whatever could be loaded.
    SetRows(rows, 0);
    if (!ok)
        KxError(m_pDatabase->LastError());
    // Which commands are allowed depends on the selected rows, so the buttons are set again once
    // the rows were replaced.
    if (CVoucherDirDlg* dlg = Dialog())
        dlg->UpdateButtons();
    emit rowsLoaded();
    setFocus();
}

void CVoucherDirList::Refresh()
{
    if (CVoucherDirDlg* dlg = Dialog()) {
        // Inside the dialog a refresh also reloads the combos. ResetFilters ends in FillRows and
        // thereby replaces the rows, so the selected texts are taken before it and selected again
        // after it.
        const QStringList selected = GetSelectedTexts();
        dlg->ResetFilters();
        SelectKeys(selected);
        return;
    }
    CKxListCtrl::Refresh();
}

void CVoucherDirList::OnSelectionChanged()
{
    if (CVoucherDirDlg* dlg = Dialog())
        dlg->UpdateButtons();
}

int CVoucherDirList::CollectSelection()
{
    // The open parameters name a voucher in full: year 2024, row 03_收5 and leaf unit 01 give
    // 202403_收5_01. When rows show their unit the key already ends with it, and the suffix stays
    // empty.
    const QString suffix = IsCurrentUnitLeaf() ? u'_' + GetCurrentUnitCode() : QString();
    QStringList keys;
    for (const QString& rowKey : SelectedKeys())
        keys.append(Year() + rowKey + suffix);
    m_strSelection = keys.join(u';');
    // Old keys are cut off and a short list is padded, so the fixed entries keep their places and
    // the new keys begin exactly at VOP_KEYS.
    while (m_openParams.size() > VOP_KEYS)
        m_openParams.removeLast();
    while (m_openParams.size() < VOP_KEYS)
        m_openParams.append(QString());
    m_openParams.append(keys);
    return int(keys.size());
}

void CVoucherDirList::OnOpen()
{
    // Opening a voucher means closing the dialog with OK; the chosen keys are passed on to whoever
    // ran it.
    if (CVoucherDirDlg* dlg = Dialog())
        dlg->OnOK();
}

void CVoucherDirList::OnNew()
{
    if (!IsCommandEnabled(ID_KX_NEW))
        return;
    CVoucherDirDlg* dlg = Dialog();
    if (!dlg)
        return;
    // Must be set before OnOK: it lets both OnOK and CheckBeforeOK pass although no voucher may be
    // selected.
    dlg->m_bNew = true;
    if (QWidget* ok = dlg->GetDlgItem(IDOK))
        ok->setEnabled(true);
    dlg->OnOK();
}

// Refuses the whole selection if one voucher is in a closed month, has another maker or is already
// reviewed, and asks before it locks and deletes. DeleteVouchers may still refuse single vouchers
// after that, and these are reported at the end.
void CVoucherDirList::OnDelete()
{
    if (!IsCommandEnabled(ID_KX_DELETE))
        return;
    const QStringList keys = SelectedKeys();
    if (keys.isEmpty())
        return;
    const QString word = Word();
    const QString op = KxContext().GetOperatorCode();
    const COperatingEnvironment& env = GetAppEnvironment();
    // Kept because the selection is gone after the rebuild; it gives the list a place to return to
    // once the vouchers are deleted.
    const QString remembered = keys.first();
    for (const QString& key : keys) {
        const CVoucherHeader h = HeaderFromRowKey(key);
        // With 2024 as the book year and month 3 closed, 202403 is refused and 202404 passes.
        // 202501 passes too, because its year is already beyond the book year.
        if (h.TT.left(4).toInt() <= env.m_nPY && h.TT.mid(4, 2).toInt() <= env.m_nMM) {
            KxError(h.TT + VdText("月份") + h.CER + VdText("号") + word + VdText("已经月结！"));
            return;
        }
    }
    QString maker;
    if (!GetSelectedCommonText(2, &maker)) {
        KxError(VdText("所选择%1的操作员不一致！").arg(word));
        return;
    }
    // The comparison takes the first three characters, the length to which the dialog also cuts
    // the maker and reviewer codes of its filters.
    if (maker.left(3) != op) {
        KxError(VdText("所选择%1非你所做，不能由你来删除！").arg(word));
        return;
    }
    QString reviewer;
    // This stops both a selection with different reviewers and one reviewed by a single person.
    // Only rows that are all without a reviewer go on.
    if (!GetSelectedCommonText(3, &reviewer) || !reviewer.isEmpty()) {
        KxError(VdText("所选择%1，%2已经复核！").arg(word, keys.size() > 1 ? VdText("有的") : QString()));
        return;
    }
    if (KxMessageBox(VdText("真的要删除所选择%1吗？").arg(word), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    CLedgerBookContext context(m_pDatabase, m_nKind);
    if (!m_pDatabase->LockExclusiveWrite(context.GetDirTable(), VdText("删除") + word))
        return;
    // The whole selection in one transaction: refused vouchers stay, the others go together.
    QList<CVoucherHeader> headers;
    for (const QString& key : keys)
        headers.append(HeaderFromRowKey(key));
    QStringList refusals;
    QString failure;
    const bool batchDone = context.DeleteVouchers(headers, true, &refusals, &failure);
    QStringList left;
    QString reasons;
    QStringList notes;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const CVoucherHeader& h = headers.at(i);
        // refusals shares its index with keys and headers, and an empty text means the voucher was
        // deleted. If the batch failed, each voucher gets the same failure text, and the test for
        // i == 0 below puts it into the message just once.
        const QString message = batchDone ? refusals.value(i) : failure;
        if (batchDone && message.isEmpty()) {
            QString note = VdText("删除：") + h.TT + VdText("月份") + h.CER + VdText("号") + word;
            if (!h.HDO.isEmpty())
                note += VdText("(单位：%1)").arg(h.HDO);
            notes.append(note);
        } else {
            left.append(keys.at(i));
            if (!message.isEmpty() && (batchDone || i == 0))
                reasons += message + u'\n';
        }
    }
    // notes names only the vouchers that were deleted, so a refused one leaves no log row.
    WriteLogRows(m_nKind, 10, notes);
    m_pDatabase->UnlockExclusiveWrite();
    FillRows();
    // With five selected and two refused, the two stay selected and the text says 没有被完全删除. If none
    // was deleted, the word 完全 is left out.
    if (!left.isEmpty()) {
        SelectKeys(left);
        KxMessageBox(reasons + VdText("所选择%1没有被%2删除！")
                                   .arg(word, left.size() < keys.size() ? VdText("完全") : QString()),
                     MB_OK | MB_ICONINFORMATION);
    } else {
        FindAndSelect(remembered, 1);
    }
}

// ===== The dialog ===========================================================================

CVoucherDirDlg::CVoucherDirDlg(int kind, const QStringList& openParams, int iconId, bool hideNew, QWidget* parent)
    : CKxVrkDlg(768, nullptr, parent, 128), m_nKind(kind == 2 ? 2 : 1)
{
    m_list = new CVoucherDirList(m_nKind, openParams, iconId, hideNew, this);
    // The base class is given no database, so its pointer may be null and the context's database
    // is used instead. The combos for class and flag read through the list's pointer as well.
    m_list->m_pDatabase = m_pDatabase ? m_pDatabase : KxContext().GetDatabase();
    KxSetControlId(m_list, 1000);
    // Enter is left to the default button, which BuildControls makes the IDOK one, instead of
    // moving the focus on.
    m_bEnterMovesFocus = false;
    BuildControls();
}

CVoucherDirDlg::~CVoucherDirDlg() = default;

// The controls are created from small tables and found later by their ids alone, so an id changed
// here must also change in the handlers, ResetFilters and the button lists.
void CVoucherDirDlg::BuildControls()
{
    setWindowTitle(VdText("记账凭证目录"));
    auto* top = new QVBoxLayout(this);
    auto* unitRow = new QHBoxLayout;
    auto* unitLabel = new QLabel(VdText("单位:"), this);
    KxSetControlId(unitLabel, 2000);
    auto* unitCombo = new QComboBox(this);
    KxSetControlId(unitCombo, 2001);
    unitRow->addWidget(unitLabel);
    unitRow->addWidget(unitCombo, 1);
    top->addLayout(unitRow);

    auto* filters = new QGridLayout;
    const struct
    {
        int id;
        const char* text;
    } checks[] = {{1003, "&1.可复核"}, {1004, "&2.可取消复核"}, {1008, "&3.未复核凭证"}, {1007, "&4.已复核凭证"}};
    int column = 0;
    for (const auto& c : checks) {
        auto* box = new QCheckBox(VdText(c.text), this);
        KxSetControlId(box, c.id);
        filters->addWidget(box, 0, column++);
        // clicked comes from the user and not from setChecked, so the boxes that OnCheckBox clears
        // do not start it again. The id is captured by value because c is gone when the lambda
        // runs.
        connect(box, &QCheckBox::clicked, this, [this, id = c.id] { OnCheckBox(id); });
    }
    const struct
    {
        int labelId;
        int id;
        const char* text;
    } combos[] = {{1100, 1002, "&L.类别:"}, {1101, 1009, "&Y.年度:"}, {1102, 1001, "&M.月份:"},
                  {1103, 1212, "结转标志:"}, {1104, 1005, "&C.制作员:"}, {1105, 1006, "&F.复核员:"}};
    int index = 0;
    for (const auto& c : combos) {
        auto* label = new QLabel(VdText(c.text), this);
        KxSetControlId(label, c.labelId);
        auto* combo = new QComboBox(this);
        KxSetControlId(combo, c.id);
        label->setBuddy(combo);
        // Three pairs of label and combo go in a row, below the check boxes in row 0. Index 4, for
        // example, lands in row 2, columns 2 and 3.
        const int row = 1 + index / 3;
        const int col = (index % 3) * 2;
        filters->addWidget(label, row, col);
        filters->addWidget(combo, row, col + 1);
        ++index;
        // activated is sent only for a choice by the user. ResetFilters can therefore fill the
        // combos and set their index without a reload of the list for each of them.
        connect(combo, qOverload<int>(&QComboBox::activated), this, [this, id = c.id] {
            switch (id) {
            case 1009: OnYearChanged(); break;
            case 1001: OnMonthChanged(); break;
            case 1002: OnClassChanged(); break;
            case 1212: OnFlagChanged(); break;
            case 1005: OnMakerChanged(); break;
            default: OnReviewerChanged(); break;
            }
        });
    }
    top->addLayout(filters);

    auto* body = new QHBoxLayout;
    body->addWidget(m_list, 1);
    auto* buttons = new QVBoxLayout;
    const struct
    {
        int id;
        const char* text;
    } items[] = {{IDOK, "打开(&S)"},         {1205, "&N.新增"},       {1206, "&D.删除"}, {1207, "&H.复核登账"},
                 {1208, "&U.取消复核"}, {1209, "&G.现金流量表"}, {IDCANCEL, "关闭(&X)"}};
    for (const auto& item : items) {
        auto* button = new QPushButton(VdText(item.text), this);
        KxSetControlId(button, item.id);
        // Without this a button that gets the focus would take over Enter from the IDOK button.
        button->setAutoDefault(false);
        if (item.id == IDOK)
            button->setDefault(true);
        if (item.id != IDOK && item.id != IDCANCEL)
            ConnectCommandButton(button);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    body->addLayout(buttons);
    top->addLayout(body, 1);
    resize(620, 420);
}

CKxListCtrl* CVoucherDirDlg::GetMainList() const
{
    return m_list;
}

QWidget* CVoucherDirDlg::GetMainView() const
{
    return m_list;
}

void CVoucherDirDlg::GetCommandButtons(QList<int>& commands, QList<int>& buttons) const
{
    // The two lists are read in pairs, so a command and its button must stand at the same
    // position. UpdateControlStates holds the same pairs and has to be kept in step.
    commands << ID_KX_OPEN << ID_KX_NEW << ID_KX_DELETE << ID_VD_REVIEW << ID_VD_CANCEL_REVIEW << ID_VD_CASH_FLOW;
    buttons << IDOK << 1205 << 1206 << 1207 << 1208 << 1209;
}

void CVoucherDirDlg::UpdateControlStates()
{
    // Covers a call that comes before the list has been created.
    if (!m_list)
        return;
    const int commands[] = {ID_KX_OPEN, ID_KX_NEW, ID_KX_DELETE, ID_VD_REVIEW, ID_VD_CANCEL_REVIEW, ID_VD_CASH_FLOW};
    const int buttons[] = {IDOK, 1205, 1206, 1207, 1208, 1209};
    // 6 is the length of both arrays and must change with them.
    for (int i = 0; i < 6; ++i) {
        if (QWidget* button = GetDlgItem(buttons[i]))
            button->setEnabled(m_list->IsCommandEnabled(commands[i]));
    }
}

bool CVoucherDirDlg::OnInitDialog()
{
    if (m_nKind == 2)
        setWindowTitle(VdText("单据目录"));
    if (!InitUnitSelector(-1, -1, -1, 1, QString(), VdText("全部")))
        HideUnitSelector();
    m_list->ApplySavedLook();
    m_list->AddExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // The columns have to be there before ResetFilters, which fills the list for the first time.
    m_list->SetupColumns();
    ResetFilters();
    // The vouchers opened last time are selected again.
    const bool leaf = CheckCurrentUnitIsLeaf(nullptr);
    QStringList rowKeys;
    // Undoes what CollectSelection did: 202403_收5_01 loses its year and becomes 03_收5_01. In a
    // leaf unit the rows do not show the unit, so it is dropped too and 03_收5 is looked for.
    for (const QString& key : m_list->m_strSelection.split(u';', Qt::SkipEmptyParts)) {
        QString rowKey = key.mid(4);
        QStringList fields = rowKey.split(u'_');
        if (leaf && fields.size() == 3) {
            fields.removeLast();
            rowKey = fields.join(u'_');
        }
        rowKeys.append(rowKey);
    }
    m_list->SelectKeys(rowKeys);
    if (m_list->m_bHideNew || !HasModuleRight(m_nKind, QStringLiteral("12")))
        ShowItem(1205, SW_HIDE, 0);
    if (m_nKind == 2)
        ShowItem(1209, SW_HIDE, 0);
    CKxVrkDlg::OnInitDialog();
    // Connected after the first filling, whose signal is therefore not received here; the
    // UpdateButtons call that follows makes up for it.
    connect(m_list, &CKxListCtrl::rowsLoaded, this, [this] { UpdateControlStates(); });
    UpdateButtons();
    m_list->setFocus();
    return true;
}

void CVoucherDirDlg::RefillUnitCombo()
{
    CKxVrkDlg::RefillUnitCombo();
    // The query depends on the current unit, so the rows are loaded again whenever the unit combo
    // has been refilled.
    m_list->FillRows();
}

// Refills the combos from the current data and fits the filter to what they offer. For year, class
// and flag a remembered value that is no longer on offer is replaced, so the list does not filter
// by something the user cannot see. The rows are loaded once, at the end.
void CVoucherDirDlg::ResetFilters()
{
    CVoucherHeader& f = m_list->m_filter;
    const COperatingEnvironment& env = GetAppEnvironment();
    // Year: the book year and the year after it.
    if (auto* year = Item<QComboBox>(1009)) {
        year->clear();
        year->addItem(QString::number(env.m_nPY));
        year->addItem(QString::number(env.m_nPY + 1));
        int index = year->findText(f.TT.left(4));
        // In book year 2024 the combo offers 2024 and 2025. A filter left at 202311 becomes 202411
        // and keeps its month; an empty one becomes 2024.
        if (index < 0) {
            index = 0;
            f.TT = year->itemText(0) + f.TT.mid(4);
        }
        year->setCurrentIndex(index);
    }
    if (auto* month = Item<QComboBox>(1001)) {
        FillMonthCombo(month, f.TT.mid(4, 2), 0, true);
        // The month is read back from the combo, so the filter matches what is shown; the first
        // two characters of an entry are the month. The empty entry leaves only the year, which
        // FillRows recognises by its length.
        f.TT = f.TT.left(4) + month->currentText().left(2).trimmed();
        if (month->currentText().isEmpty())
            f.TT = f.TT.left(4);
    }
    auto* classCombo = Item<QComboBox>(1002);
    if (m_nKind == 2) {
        ShowItem(1100, SW_HIDE, 0);
        ShowItem(1002, SW_HIDE, 0);
    } else if (classCombo) {
        QList<CVoucherCategory> categories;
        CVoucherCategory::LoadVoucherCategories(m_list->m_pDatabase, &categories);
        classCombo->clear();
        classCombo->addItem(QString());
        for (const CVoucherCategory& c : std::as_const(categories))
            classCombo->addItem(c.CNO.trimmed());
        // With one category or none there is nothing to choose between.
        classCombo->setEnabled(categories.size() > 1);
        // Index 0 is the empty entry for all classes. A class that is missing from the table is
        // cleared, so the filter and the combo say the same.
        const int index = m_list->m_strClass.isEmpty() ? 0 : classCombo->findText(m_list->m_strClass);
        if (index < 0)
            m_list->m_strClass.clear();
        classCombo->setCurrentIndex(qMax(index, 0));
    }
    if (auto* maker = Item<QComboBox>(1005)) {
        FillOperatorCombo(maker, f.OPP, true);
        // The code is read back from the combo for the same reason as the month, and cut to three
        // characters like in the change handlers, which compare against it.
        GetComboOperatorCode(maker, f.OPP, true);
        f.OPP = f.OPP.left(3);
    }
    if (auto* reviewer = Item<QComboBox>(1006)) {
        FillOperatorCombo(reviewer, f.OPN, true);
        GetComboOperatorCode(reviewer, f.OPN, true);
        f.OPN = f.OPN.left(3);
    }
    auto* flag = Item<QComboBox>(1212);
    if (m_nKind == 1 && flag) {
        CLedgerBookContext context(m_list->m_pDatabase, 1);
        FillCarryOverFlagCombo(context, flag, true);
        int index = -1;
        if (f.bz >= 0) {
            // The entries begin with the flag and a space. With the space included, flag 1 does
            // not match an entry for 10. The search starts at 1, behind the empty entry.
            const QString prefix = QString::number(f.bz) + u' ';
            for (int i = 1; i < flag->count() && index < 0; ++i) {
                if (flag->itemText(i).startsWith(prefix))
                    index = i;
            }
        }
        // An unknown flag falls back to the empty entry and to -1, which FillRows takes as all
        // flags.
        if (index < 0) {
            index = 0;
            f.bz = -1;
        }
        flag->setCurrentIndex(index);
    } else {
        ShowItem(1103, SW_HIDE, 0);
        ShowItem(1212, SW_HIDE, 0);
    }
    m_list->FillRows();
}

void CVoucherDirDlg::OnCheckBox(int id)
{
    auto checked = [this](int box) {
        auto* b = Item<QCheckBox>(box);
        return b && b->isChecked();
    };
    auto clear = [this](int box) {
        if (auto* b = Item<QCheckBox>(box))
            b->setChecked(false);
    };
    // 1003 and 1008 both ask for vouchers without a reviewer and may be checked together; 1004 and
    // 1007 ask for those with one. Checking a box clears the two of the other side, since FillRows
    // joins the conditions with And and a mix would match nothing.
    if (checked(id)) {
        switch (id) {
        case 1003: clear(1004); clear(1007); break;
        case 1004: clear(1003); clear(1008); break;
        case 1008: clear(1007); clear(1004); break;
        case 1007: clear(1008); clear(1003); break;
        default: break;
        }
    }
    // All four flags are read again because one click may have cleared two other boxes.
    m_list->m_bCanReview = checked(1003);
    m_list->m_bCanCancel = checked(1004);
    m_list->m_bUnreviewed = checked(1008);
    m_list->m_bReviewed = checked(1007);
    m_list->FillRows();
}

void CVoucherDirDlg::OnYearChanged()
{
    auto* year = Item<QComboBox>(1009);
    // Only the year is replaced: choosing 2025 turns 202403 into 202503 and the whole year 2024
    // into 2025. Picking the entry already in force ends below without a reload.
    const QString period = year->currentText() + m_list->m_filter.TT.mid(4);
    if (period == m_list->m_filter.TT)
        return;
    m_list->m_filter.TT = period;
    m_list->FillRows();
}

void CVoucherDirDlg::OnMonthChanged()
{
    auto* month = Item<QComboBox>(1001);
    // An entry beginning with 03 gives 202403 for the year 2024; the empty entry gives 2024, the
    // whole year.
    const QString period = m_list->m_filter.TT.left(4) + month->currentText().left(2).trimmed();
    if (period == m_list->m_filter.TT)
        return;
    m_list->m_filter.TT = period;
    m_list->FillRows();
}

void CVoucherDirDlg::OnClassChanged()
{
    const QString text = Item<QComboBox>(1002)->currentText();
    if (text == m_list->m_strClass)
        return;
    m_list->m_strClass = text;
    m_list->FillRows();
}

void CVoucherDirDlg::OnFlagChanged()
{
    const QString text = Item<QComboBox>(1212)->currentText();
    // The flag is the number before the first space. The empty entry needs its own case, because
    // toInt would turn an empty text into 0, which is a real flag.
    const int flag = text.isEmpty() ? -1 : text.section(u' ', 0, 0).toInt();
    if (flag == m_list->m_filter.bz)
        return;
    m_list->m_filter.bz = flag;
    m_list->FillRows();
}

void CVoucherDirDlg::OnMakerChanged()
{
    QString code;
    GetComboOperatorCode(Item<QComboBox>(1005), code, true);
    code = code.left(3);
    if (code == m_list->m_filter.OPP)
        return;
    m_list->m_filter.OPP = code;
    m_list->FillRows();
}

void CVoucherDirDlg::OnReviewerChanged()
{
    QString code;
    GetComboOperatorCode(Item<QComboBox>(1006), code, true);
    code = code.left(3);
    if (code == m_list->m_filter.OPN)
        return;
    m_list->m_filter.OPN = code;
    m_list->FillRows();
}

bool CVoucherDirDlg::OnCommand(int id)
{
    if (id == IDOK) {
        OnOK();
        return true;
    }
    return CKxVrkDlg::OnCommand(id);
}

void CVoucherDirDlg::SaveOpenParams()
{
    QStringList& p = m_list->m_openParams;
    // The entries are written by index, so a short list is padded first. The keys that
    // CollectSelection placed behind them are not touched.
    while (p.size() < VOP_KEYS)
        p.append(QString());
    const CVoucherHeader& f = m_list->m_filter;
    p[VOP_PERIOD] = f.TT;
    p[VOP_NUMBER] = f.CER;
    p[VOP_DATE] = f.T;
    p[VOP_CAN_REVIEW] = QString::number(m_list->m_bCanReview);
    p[VOP_CAN_CANCEL] = QString::number(m_list->m_bCanCancel);
    p[VOP_CLASS] = m_list->m_strClass;
    p[VOP_MAKER] = f.OPP;
    p[VOP_REVIEWER] = f.OPN;
    p[VOP_FLAG] = QString::number(f.bz);
    p[VOP_UNREVIEWED] = QString::number(m_list->m_bUnreviewed);
    p[VOP_REVIEWED] = QString::number(m_list->m_bReviewed);
}

bool CVoucherDirDlg::CheckBeforeOK()
{
    // Collected outside the condition, so that the keys in the parameters are also up to date when
    // the dialog closes for a new voucher.
    const int count = m_list->CollectSelection();
    return count > 0 || m_bNew;
}

void CVoucherDirDlg::OnOK()
{
    // A new voucher does not depend on the OK button, which may be disabled while nothing is
    // selected.
    if (!m_bNew && !IsOkEnabled())
        return;
    if (!CheckBeforeOK())
        return;
    SaveOpenParams();
    CKxVrkDlg::OnOK();
}

void CVoucherDirDlg::OnCancel()
{
    // Closing without OK stores the selection and the filters in the list's parameters too, in the
    // same order as OnOK does.
    m_list->CollectSelection();
    SaveOpenParams();
    CKxVrkDlg::OnCancel();
}

bool RunVoucherDirectory(int kind, QStringList& openParams, int iconId, bool hideNew, QWidget* parent, QString* keys,
                         bool* newChosen)
{
    CVoucherDirDlg dlg(kind, openParams, iconId, hideNew, parent);
    // After any other result openParams, keys and newChosen are left as the caller set them. The
    // last two may be null when the caller does not need them.
    if (dlg.DoModal() != IDOK)
        return false;
    openParams = dlg.GetOpenParams();
    if (keys)
        *keys = dlg.GetSelectionText();
    if (newChosen)
        *newChosen = dlg.IsNewChosen();
    return true;
}

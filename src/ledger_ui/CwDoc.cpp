/*
 * Checks and completes the rows of an entry form, where a row names either an account code or, in
 * auxiliary mode, up to five items of one account. CheckAccounts turns the document's rows into
 * voucher lines; the view edits the same m_rows and m_rowFlags, looking up item codes and keeping
 * the amounts of a row in step. Fields are located through Column(), and a negative result means
 * the form lacks that field. OnPickAccount and OnLookupLedger do nothing until their callbacks are
 * installed. Many of the later methods are neutral defaults or pass straight to the base class.
 */
#include "CwDoc.h"

#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxUnitServices.h"
#include "VoucherBook.h"

#include <cmath>

namespace {

const QString kCwTextArea = QStringLiteral("TEXT");

// One finder serves all views. Keeping it inside a function means it is constructed on first use,
// whatever the order of static initialisation.
CCwView::AccountFinder& Finder()
{
    static CCwView::AccountFinder finder;
    return finder;
}

CCwView::DetailBookOpener& DetailBook()
{
    static CCwView::DetailBookOpener opener;
    return opener;
}

// Values within 1e-7 of zero have no sign, so quantity 0 beside amount 500 passes, while -3 beside
// 500 is a conflict.
bool DifferentSigns(double a, double b)
{
    return (a > 1e-7 && b < -1e-7) || (a < -1e-7 && b > 1e-7);
}

} // namespace

// ===== CCwDoc ======================================================================================

CCwDoc::CCwDoc() = default;
CCwDoc::~CCwDoc() = default;

// The result counts from 1, so callers subtract 1 before using it as a group index: the column of
// COL_AUX + 2 gives 3. A column that is negative or holds no auxiliary item gives -1.
int CCwDoc::GetAuxPosition(int column)
{
    for (int p = 0; p < 5; ++p) {
        if (column >= 0 && FindValueColumn(COL_AUX + p) == column)
            return p + 1;
    }
    return -1;
}

// Both conditions matter: an account with groups that also has sub-accounts is entered by account
// code, not by items.
bool CCwDoc::IsAuxMode() const
{
    return m_account.GetAuxGroupCount() != 0 && !m_bHasSubAccounts;
}

// A row number outside the table counts as empty. Only the shown columns are looked at, so text in
// the hidden cells behind them does not make a row count as filled.
bool CCwDoc::IsEntryRowEmpty(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return true;
    // These cells do not count as input; ApplyAuxItemInput, for one, fills unit and currency by
    // itself. A field missing from the form gives a negative number here, which matches no column.
    const int skipped[] = {Column(COL_DIRECTION), Column(COL_UNIT), Column(COL_CURRENCY)};
    for (int c = 0; c < m_nShownColumns; ++c) {
        if (c == skipped[0] || c == skipped[1] || c == skipped[2])
            continue;
        if (!m_rows[row].value(c).trimmed().isEmpty())
            return false;
    }
    return true;
}

// Stops at the first refused row and reports its place and reason through whichever pointers are
// not null. Lines accepted before that row stay in context.m_lines, so the list is complete only
// when the result is true.
bool CCwDoc::CheckAccounts(int mode, CLedgerBookContext& context, int* row, int* column, QString* message)
{
    context.m_lines.clear();
    const QString unit = GetUnitCode().isEmpty() ? GetCurrentUnitCode() : GetUnitCode();
    const bool aux = IsAuxMode();
    const int codeColumn = Column(COL_CODE);
    const int amountColumn = Column(COL_AMOUNT);
    const int quantityColumn = Column(COL_QUANTITY);
    const int foreignColumn = Column(COL_FOREIGN);
    // Always returns false, so a check can refuse and leave in one statement. A missing column is
    // reported as column 0.
    auto refuse = [&](int r, int c, const QString& text) {
        if (row)
            *row = r;
        if (column)
            *column = c < 0 ? 0 : c;
        if (message)
            *message = text;
        return false;
    };
    // Outside auxiliary mode the code column is the only source of a row's account.
    if (!aux && codeColumn < 0)
        return refuse(0, 0, QStringLiteral("无科目代码栏！"));
    for (int r = 0; r < m_rows.size(); ++r) {
        if (!IsRowEntered(r))
            continue;
        const QStringList& cells = m_rows[r];
        CVoucherLine line;
        CCwPrj account(m_nBook);
        if (aux) {
            account = m_account;
            line.KNO = m_account.CodeValue();
            // The account's auxiliary groups must still be those the rows were built for.
            for (int p = 0; p < 5; ++p) {
                const int group = m_account.GetAuxGroup(p);
                const int c = Column(COL_AUX + p);
                // Group and column must be both present or both absent. A group without a column,
                // or a column without a group, means the form no longer fits the account.
                if ((group >= 0) != (c >= 0))
                    return refuse(r, c, QStringLiteral("辅助核算模式发生了变化！"));
                if (c < 0)
                    continue;
                const QString typed = cells.value(c).trimmed();
                // Item codes are stored with their group number in front: group 3 and the typed
                // "015" are looked up as "3015".
                const QString code = QString::number(group) + typed;
                CCwPrj item(-1);
                QString why;
                // Only answer 1 is accepted here, unlike in ApplyAuxItemInput, which still shows
                // the item's name for answer 2. Book -1 selects the auxiliary items.
                if (typed.isEmpty() || item.CheckLeafAccount(m_pDb, -1, &code, &unit, false, &why) != 1)
                    return refuse(r, c, why.isEmpty() ? QStringLiteral("科目：%1不存在！").arg(code) : why);
                line.K[p] = code;
            }
        } else {
            const QString code = cells.value(codeColumn).trimmed();
            QString why;
            if (code.isEmpty() || account.CheckLeafAccount(m_pDb, m_nBook, &code, &unit, false, &why) != 1)
                return refuse(r, codeColumn, QStringLiteral("科目：%1不存在！").arg(code));
            CKxTabArray records;
            // The loaded record supplies the group count tested next and the direction used for
            // the line.
            if (account.LoadByKey(m_pDb, m_nBook, code, nullptr, CKxTab::MATCH_KEY, &unit, 0) <= 0)
                return refuse(r, codeColumn, QStringLiteral("科目：%1不存在！").arg(code));
            // A plain balance cannot sit on an account kept by auxiliary items.
            if (account.GetAuxGroupCount() != 0)
                return refuse(r, codeColumn, QStringLiteral("辅助核算模式发生了变化！"));
            line.KNO = code;
        }
        // An account with direction 0 is entered as direction 1; other values are taken over
        // unchanged.
        line.F = account.Direction() == 0 ? 1 : account.Direction();
        // Commas are removed before the conversion, so "1,234.50" is read as 1234.5. A field the
        // form lacks counts as 0.
        line.MY = amountColumn >= 0 ? TextToDouble(QString(cells.value(amountColumn)).remove(QLatin1Char(','))) : 0;
        line.NU = quantityColumn >= 0 ? TextToDouble(QString(cells.value(quantityColumn)).remove(QLatin1Char(',')))
                                      : 0;
        line.WB = foreignColumn >= 0 ? TextToDouble(QString(cells.value(foreignColumn)).remove(QLatin1Char(',')))
                                     : 0;
        // Mode 1 lets zero amounts through. In other modes a form without an amount column refuses
        // its first entered row, since the amount is then 0.
        if (mode != 1 && std::fabs(line.MY) < 1e-7)
            return refuse(r, amountColumn, QStringLiteral("金额为零！"));
        if (DifferentSigns(line.NU, line.MY))
            return refuse(r, quantityColumn, QStringLiteral("数量、金额不同号！"));
        if (DifferentSigns(line.WB, line.MY))
            return refuse(r, foreignColumn, QStringLiteral("外币金额、本位币金额不同号！"));
        // The line remembers its row index, counted from 0, not its place in the list: with row 1
        // left blank, rows 0 and 2 give "0" and "2".
        line.OPNO = QString::number(r);
        context.m_lines.append(line);
    }
    return true;
}

// ===== CCwView =====================================================================================

CCwView::CCwView(QWidget* parent) : CForthView(parent)
{
}

CCwView::~CCwView() = default;

// Null when the view has no document or one of another class, so the result must be tested before
// use.
CCwDoc* CCwView::GetCwDoc() const
{
    return dynamic_cast<CCwDoc*>(GetKxDoc());
}

// Replaces the finder for all views and returns the earlier one, which lets the caller restore it
// or chain to it.
CCwView::AccountFinder CCwView::SetAccountFinder(AccountFinder finder)
{
    AccountFinder before = Finder();
    Finder() = std::move(finder);
    return before;
}

CCwView::DetailBookOpener CCwView::SetDetailBookOpener(DetailBookOpener opener)
{
    DetailBookOpener before = DetailBook();
    DetailBook() = std::move(opener);
    return before;
}

// Stores the typed item code even when it is refused, and marks the cell instead of restoring the
// old text. A false result without a message means that the position, row or column does not
// exist.
bool CCwView::ApplyAuxItemInput(int position, int row, const QString& text, QString* message)
{
    CCwDoc* doc = GetCwDoc();
    if (!doc || position < 0 || position > 4 || row < 0 || row >= doc->m_rows.size())
        return false;
    const int column = doc->Column(CCwDoc::COL_AUX + position);
    if (column < 0)
        return false;
    QStringList& cells = doc->m_rows[row];
    // Code-and-name texts lie behind the shown columns, after one further cell: with 8 shown
    // columns, position 2 uses cell 11.
    const int hidden = doc->m_nShownColumns + 1 + position;
    const int group = doc->m_account.GetAuxGroup(position);
    const QString typed = text.trimmed();
    cells[column] = typed;
    // Cleared before the lookup, so that a code not found does not keep the previous item's name.
    if (hidden < cells.size())
        cells[hidden].clear();
    QString& flags = doc->m_rowFlags[row];
    // Clearing a cell is valid input: its mark is reset and no lookup is made.
    if (typed.isEmpty()) {
        if (column < flags.size())
            flags[column] = QLatin1Char('0');
        return true;
    }
    const QString code = QString::number(group) + typed;
    const QString unit = doc->GetUnitCode().isEmpty() ? GetCurrentUnitCode() : doc->GetUnitCode();
    CCwPrj item(-1);
    QString why;
    const int answer = item.CheckLeafAccount(doc->m_pDb, -1, &code, &unit, false, &why);
    // Answer 2 also fills in the name, unit and currency, but the cell is still marked and the
    // method still returns false.
    if (answer == 1 || answer == 2) {
        CCwPrj stored(-1);
        if (stored.LoadByKey(doc->m_pDb, -1, code, nullptr, CKxTab::MATCH_KEY, &unit, 0) > 0) {
            if (hidden < cells.size())
                cells[hidden] = QStringLiteral("%1 %2").arg(stored.CodeValue(), stored.NameValue());
            const int unitColumn = doc->Column(CCwDoc::COL_UNIT);
            // An item without quantities leaves the unit cell as it was; the currency below
            // follows the same rule.
            if (unitColumn >= 0 && stored.HasQuantity())
                cells[unitColumn] = stored.Text(CCwPrj::kQuantityUnit);
            const int currencyColumn = doc->Column(CCwDoc::COL_CURRENCY);
            if (currencyColumn >= 0 && stored.HasForeign())
                cells[currencyColumn] = stored.Text(CCwPrj::kCurrency);
        }
    }
    // '1' marks a refused code and '0' an accepted one. The flag string may be shorter than the
    // row, hence the length test.
    if (column < flags.size())
        flags[column] = answer == 1 ? QLatin1Char('0') : QLatin1Char('1');
    viewport()->update();
    if (answer == 1)
        return true;
    if (message)
        *message = why.isEmpty() ? QStringLiteral("科目：%1不存在！").arg(code) : why;
    return false;
}

// Takes the new text of one cell and derives the others from it. Which cells follow depends on the
// edited column; text in any other column is only stored.
void CCwView::RecalcAmountCells(int row, int column, const QString& text)
{
    CCwDoc* doc = GetCwDoc();
    if (!doc || row < 0 || row >= doc->m_rows.size() || column < 0 || column >= doc->m_nShownColumns)
        return;
    QStringList& cells = doc->m_rows[row];
    cells[column] = text.trimmed();
    const int q = doc->Column(CCwDoc::COL_QUANTITY);
    const int p = doc->Column(CCwDoc::COL_PRICE);
    const int f = doc->Column(CCwDoc::COL_FOREIGN);
    const int r = doc->Column(CCwDoc::COL_RATE);
    const int a = doc->Column(CCwDoc::COL_AMOUNT);
    auto value = [&](int c) { return c >= 0 ? TextToDouble(QString(cells.value(c)).remove(QLatin1Char(','))) : 0.0; };
    // Results near zero are written as an empty cell. The amount is rounded to 2 decimals, price
    // and rate to 6.
    auto set = [&](int c, double v) {
        if (c >= 0)
            cells[c] = std::fabs(v) < 1e-9 ? QString() : DoubleToText(RoundDouble(v, c == a ? 2 : 6));
    };
    // Read after the new text is stored but before anything is derived, so these stay the row's
    // values as entered. Where the new amount is needed, value(a) reads it again.
    const double quantity = value(q);
    const double price = value(p);
    const double foreign = value(f);
    const double rate = value(r);
    const double amount = value(a);
    // `column` is not negative here, so a field missing from the form cannot match in these
    // comparisons.
    if (column == q || column == p) {
        // Quantity or price: the amount follows, and the rate from it.
        if (q >= 0 && p >= 0 && std::fabs(quantity) > 1e-7 && std::fabs(price) > 1e-9) {
            set(a, quantity * price);
            // Uses the rounded amount, so that the rate fits what the cell shows: 3 at 2.333 gives
            // 7.00, and foreign amount 2 then gives rate 3.5, not 3.4995.
            if (std::fabs(foreign) > 1e-7)
                set(r, value(a) / foreign);
        } else if (column == q && std::fabs(quantity) > 1e-7 && std::fabs(amount) > 1e-7) {
            set(p, amount / quantity);
        }
    } else if (column == f || column == r) {
        // The mirror case: foreign 100 at rate 7.1 gives amount 710, and quantity 10 then gives
        // price 71. A foreign amount of 200 without a rate, beside amount 1000, gives rate 5.
        if (f >= 0 && r >= 0 && std::fabs(foreign) > 1e-7 && std::fabs(rate) > 1e-9) {
            set(a, foreign * rate);
            if (std::fabs(quantity) > 1e-7)
                set(p, value(a) / quantity);
        } else if (column == f && std::fabs(foreign) > 1e-7 && std::fabs(amount) > 1e-7) {
            set(r, amount / foreign);
        }
    } else if (column == a) {
        // A new amount keeps the quantity and foreign amount and gives price and rate.
        if (std::fabs(quantity) > 1e-7)
            set(p, amount / quantity);
        // Clearing the amount clears the rate too, since 0 divided by the foreign amount is 0 and
        // is written as empty.
        if (std::fabs(foreign) > 1e-7)
            set(r, amount / foreign);
    }
    viewport()->update();
}

// Builds the account text of a row for the detail book. It is empty for a row outside the table or
// a blank code cell; a form without a code column falls back on the document's own account.
QString CCwView::RowAccountText(int row) const
{
    CCwDoc* doc = GetCwDoc();
    if (!doc || row < 0 || row >= doc->m_rows.size())
        return QString();
    const QStringList& cells = doc->m_rows[row];
    if (!doc->IsAuxMode()) {
        const int c = doc->Column(CCwDoc::COL_CODE);
        return c >= 0 ? cells.value(c).trimmed() : doc->m_account.CodeValue();
    }
    QStringList aux;
    for (int p = 0; p < 5; ++p) {
        const int c = doc->Column(CCwDoc::COL_AUX + p);
        const int group = doc->m_account.GetAuxGroup(p);
        // An unused position adds an empty string instead of being skipped, so the list has five
        // entries and its index remains the group position. Group 2 with "07" gives "207".
        aux << (c >= 0 && group >= 0 && !cells.value(c).trimmed().isEmpty()
                    ? QString::number(group) + cells.value(c).trimmed()
                    : QString());
    }
    return CCwPrj::MakeAccountText(doc->m_account.CodeValue(), aux);
}

void CCwView::OnPickAccount()
{
    CCwDoc* doc = GetCwDoc();
    if (!doc || m_cur.sArea != kCwTextArea || doc->IsReadOnly())
        return;
    const int row = m_cur.nRow;
    const int column = m_cur.nColumn;
    if (row < 0 || row >= doc->m_rows.size() || !IsCellEditable(row, column, kCwTextArea) || !Finder())
        return;
    const int position = doc->GetAuxPosition(column);
    const int group = position > 0 ? doc->m_account.GetAuxGroup(position - 1) : -1;
    // Of the editable cells, only item columns and the account code column have something to pick.
    if (position < 0 && column != doc->Column(CCwDoc::COL_CODE))
        return;
    // Items are searched in book -1 within their group, accounts in the document's book with group
    // -1.
    const QString chosen = Finder()(doc->m_pDb, position > 0 ? -1 : doc->m_nBook, group,
                                    doc->m_rows[row].value(column));
    if (chosen.isEmpty())
        return;
    if (position > 0) {
        QString message;
        // The picker hands back the item's full code, group digit included.
        QString code = chosen;
        // ApplyAuxItemInput puts the group number in front again, so "207" of group 2 must go in
        // as "07"; otherwise "2207" would be looked up.
        if (group >= 0 && code.startsWith(QString::number(group)))
            code = code.mid(1);
        if (!ApplyAuxItemInput(position - 1, row, code, &message) && !message.isEmpty())
            KxError(message);
    } else {
        // The chosen code is stored without a check; CheckAccounts is where account codes are
        // verified.
        doc->m_rows[row][column] = chosen;
    }
    // Needed after a refusal as well, because the refused code stays in the row.
    SetModified(true);
    viewport()->update();
}

// Returns silently when no opener is installed or the current row names no account.
void CCwView::OnLookupLedger()
{
    CCwDoc* doc = GetCwDoc();
    if (!doc || !DetailBook())
        return;
    const QString account = RowAccountText(m_cur.nRow);
    if (account.isEmpty())
        return;
    const QString unit = doc->GetUnitCode().isEmpty() ? GetCurrentUnitCode() : doc->GetUnitCode();
    DetailBook()(doc->m_nBook, account, unit);
}

bool CCwView::OnCommand(int id)
{
    switch (id) {
    case ID_CW_FIND_ACCOUNT:
        OnFindAccount();
        return true;
    case ID_CW_DETAIL_BOOK:
        OnDetailBook();
        return true;
    default:
        return CForthView::OnCommand(id);
    }
}

bool CCwView::IsCommandEnabled(int id)
{
    CCwDoc* doc = GetCwDoc();
    switch (id) {
    case ID_CW_FIND_ACCOUNT:
        return doc && !doc->IsReadOnly() && m_cur.sArea == kCwTextArea && IsCellEditable(m_cur.nRow, m_cur.nColumn, kCwTextArea);
    case ID_CW_DETAIL_BOOK:
        // RowAccountText checks the row number itself, so a cursor outside the rows disables the
        // command.
        return doc && !RowAccountText(m_cur.nRow).isEmpty();
    default:
        return CForthView::IsCommandEnabled(id);
    }
}

// ===== Entry-window slots ==========================================================================

void CCwDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    CKxDoc::MakeDefaultColumns(definition);
}

int CCwDoc::GetColumnKind(const CFormDefinition& definition, int position)
{
    return CKxDoc::GetColumnKind(definition, position);
}

QString CCwDoc::GetCellTip(QString& text, void* view, int row, int column, const QString& area)
{
    return CKxDoc::GetCellTip(text, view, row, column, area);
}

void CCwDoc::FillRowsFromBook(CLedgerBookContext& book)
{
    Q_UNUSED(book);
}

// Returns false without touching the lines or giving a place and reason, so a caller must not
// expect a message from this default.
bool CCwDoc::CheckLinesBeforeSave(QList<CVoucherLine>& lines, int* row, int* column, QString* message)
{
    Q_UNUSED(lines);
    Q_UNUSED(row);
    Q_UNUSED(column);
    Q_UNUSED(message);
    return false;
}

void CCwDoc::BindHeaderNote(int note, QString& text, CVoucherHeader& header, int direction)
{
    Q_UNUSED(note);
    Q_UNUSED(text);
    Q_UNUSED(header);
    Q_UNUSED(direction);
}

bool CCwDoc::BrowseVoucher(int direction)
{
    Q_UNUSED(direction);
    return false;
}

int CCwDoc::GetRowColumnBits()
{
    return 0;
}

void CCwDoc::FillRowsFromLines(const QList<CVoucherLine>& lines, const QString& flags)
{
    Q_UNUSED(lines);
    Q_UNUSED(flags);
}

void CCwDoc::CollectLinesFromRows(QList<CVoucherLine>& lines, QString& flags)
{
    Q_UNUSED(lines);
    Q_UNUSED(flags);
}

// Only the low 16 bits of the form number are column bits: 0x30005 gives 0x0005.
int CCwDoc::GetColumnBits() const
{
    return m_entry.nForm & 0xFFFF;
}

void CCwDoc::AddLedgerColumns(CFormDefinition& definition)
{
    Q_UNUSED(definition);
}

QString CCwDoc::BuildRowDate(const QString& from, const QString& to, int row, int monthId, int dayId)
{
    Q_UNUSED(from);
    Q_UNUSED(to);
    Q_UNUSED(row);
    Q_UNUSED(monthId);
    Q_UNUSED(dayId);
    return QString();
}

QString CCwDoc::CheckRowDate(int closedMonth, CVoucherHeader& header)
{
    Q_UNUSED(closedMonth);
    Q_UNUSED(header);
    return QString();
}

bool CCwDoc::StepToAdjacentVoucher(const QString& keys, int& index, CVoucherHeader& header, int direction,
                                   QString* message)
{
    Q_UNUSED(keys);
    Q_UNUSED(index);
    Q_UNUSED(header);
    Q_UNUSED(direction);
    Q_UNUSED(message);
    return false;
}

// The document's own unit comes first, then the current one. CheckAccounts, ApplyAuxItemInput and
// OnLookupLedger spell out the same rule, so a change here must be made there too.
QString CCwDoc::UnitOrCurrent() const
{
    return GetUnitCode().isEmpty() ? GetCurrentUnitCode() : GetUnitCode();
}

// ===== Entry-window view slots =====================================================================

bool CCwView::IsModuleCommandEnabled(int id)
{
    Q_UNUSED(id);
    return true;
}

bool CCwView::OnEnterKey()
{
    return false;
}

bool CCwView::BrowseAdjacent(int direction)
{
    Q_UNUSED(direction);
    return false;
}

bool CCwView::AfterBatchPrint(int overprint)
{
    Q_UNUSED(overprint);
    return false;
}

bool CCwView::GetCellChoices(int mode, int& handled, QSize& size, int row, int column, const QString& area)
{
    return CForthView::GetCellChoices(mode, handled, size, row, column, area);
}

bool CCwView::DrawCellCustom(KxFormPaint& dc, int row, int column, const QString& area)
{
    return CForthView::DrawCellCustom(dc, row, column, area);
}

void CCwView::DrawTitleAndNotes(KxFormPaint& dc)
{
    CForthView::DrawTitleAndNotes(dc);
}

void CCwView::RecalculateRow(const QString& text, int row, int column)
{
    Q_UNUSED(text);
    Q_UNUSED(row);
    Q_UNUSED(column);
}

void CCwView::FillExchangeRate(int row, int rateColumn, const QString& account, const QString& date)
{
    Q_UNUSED(row);
    Q_UNUSED(rateColumn);
    Q_UNUSED(account);
    Q_UNUSED(date);
}

void CCwView::OnAuxCodeInput(int position, const QString& text, int row, int column, bool fullName, bool unitOption)
{
    Q_UNUSED(position);
    Q_UNUSED(text);
    Q_UNUSED(row);
    Q_UNUSED(column);
    Q_UNUSED(fullName);
    Q_UNUSED(unitOption);
}

bool CCwView::IsOnNumberNote()
{
    return false;
}

void CCwView::FillVoucherNumber(CVoucherHeader& header, int mode)
{
    Q_UNUSED(header);
    Q_UNUSED(mode);
}

int CCwView::GetReviewState(const CVoucherHeader& header)
{
    Q_UNUSED(header);
    return 0;
}

// Returns true although header and reviewer stay unchanged; the result alone does not show that a
// review was toggled.
bool CCwView::ToggleReview(CVoucherHeader& header, QString& reviewer)
{
    Q_UNUSED(header);
    Q_UNUSED(reviewer);
    return true;
}

void CCwView::PrintSeveral(int count, int overprint)
{
    Q_UNUSED(count);
    Q_UNUSED(overprint);
}

bool CCwView::DrawAccountNameCell(int row, int column, const QString& area, KxFormPaint& dc)
{
    Q_UNUSED(row);
    Q_UNUSED(column);
    Q_UNUSED(area);
    Q_UNUSED(dc);
    return false;
}

// Returns true without painting, which by the Windows convention for this message reports the
// background as already erased.
bool CCwView::OnEraseBkgnd(KxFormPaint& dc)
{
    Q_UNUSED(dc);
    return true;
}

// Returns the reader held before, which is empty on the first call, so that the caller can put it
// back.
CCwView::ExchangeRateReader CCwView::SetExchangeRateReader(ExchangeRateReader reader)
{
    static ExchangeRateReader current;
    ExchangeRateReader before = current;
    current = std::move(reader);
    return before;
}

CCwView::VoucherPrinter CCwView::SetVoucherPrinter(VoucherPrinter printer)
{
    static VoucherPrinter current;
    VoucherPrinter before = current;
    current = std::move(printer);
    return before;
}

void CCwView::keyPressEvent(QKeyEvent* e)
{
    CForthView::keyPressEvent(e);
}

void CCwDoc::BindHeaderNotes(CVoucherHeader& header, int direction)
{
    Q_UNUSED(header);
    Q_UNUSED(direction);
}

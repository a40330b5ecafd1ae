/*
 * Keeps the cells of a voucher-style grid consistent while codes and amounts are entered, and
 * carries out account picking, detail-book lookup, numbering, review and serial printing. The rows
 * live in the document: each row of m_rows holds the shown cells first and hidden texts behind
 * them, with m_rowFlags marking cells whose code was refused. Code asks the document for a column
 * by its role and gets a negative index when the layout lacks it, so each use is guarded. A picked
 * code or a fetched rate is written into the cell and then sent through OnCellChanged, the same
 * route as changed text. The account finder, detail-book opener, rate reader and printer are
 * replaceable functions shared by all views of the process.
 */
#include "CwDoc.h"

#include "CwPrjDlg.h"
#include "KxCommandEvent.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxUnitServices.h"
#include "LedgerTools.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"

#include <QApplication>
#include <QKeyEvent>

#include <cmath>

namespace {

const QString kCwTextArea = QStringLiteral("TEXT");

CCwView::AccountFinder& CwViewFinder()
{
    // Being local to the function, the object is built on the first call, so a setter may run even
    // while other static objects are still being built. It starts empty, which makes OnPickAccount
    // use its own dialog.
    static CCwView::AccountFinder finder;
    return finder;
}

CCwView::DetailBookOpener& CwViewDetailBook()
{
    static CCwView::DetailBookOpener opener;
    return opener;
}

} // namespace

// ===== CCwView =====================================================================================

CCwView::~CCwView() = default;

CCwView::CCwView(QWidget* parent) : CForthView(parent)
{
}

CCwDoc* CCwView::GetCwDoc() const
{
    // Gives null both without a document and with one of another class, which is why callers test
    // the result before using it.
    return dynamic_cast<CCwDoc*>(GetKxDoc());
}

// Hands back the finder that was in place, so a caller can install its own for a while and then
// restore the old one. An empty finder brings the dialog back.
CCwView::AccountFinder CCwView::SetAccountFinder(AccountFinder finder)
{
    AccountFinder before = CwViewFinder();
    CwViewFinder() = std::move(finder);
    return before;
}

// With an empty opener, OnLookupLedger does nothing.
CCwView::DetailBookOpener CCwView::SetDetailBookOpener(DetailBookOpener opener)
{
    DetailBookOpener before = CwViewDetailBook();
    CwViewDetailBook() = std::move(opener);
    return before;
}

// Takes a typed item code for auxiliary column `position` (0 to 4) and returns whether it is
// acceptable. An empty code is accepted. A refused code stays in the cell, marked '1' in the row
// flags, and the reason goes to `message` if the caller gave one.
bool CCwView::ApplyAuxItemInput(int position, int row, const QString& text, QString* message)
{
    CCwDoc* doc = GetCwDoc();
    if (!doc || position < 0 || position > 4 || row < 0 || row >= doc->m_rows.size())
        return false;
    const int column = doc->Column(CCwDoc::COL_AUX + position);
    if (column < 0)
        return false;
    QStringList& cells = doc->m_rows[row];
    // The item's display text sits behind the shown cells: with 8 shown columns, position 2 uses
    // index 11. OnAuxCodeInput uses the same index, so the two must change together.
    const int hidden = doc->m_nShownColumns + 1 + position;
    const int group = doc->m_account.GetAuxGroup(position);
    const QString typed = text.trimmed();
    // The code is stored before it is checked, so the user still sees what was refused. The hidden
    // text is cleared at once, or the former item's name would stay beside the new code.
    cells[column] = typed;
    if (hidden < cells.size())
        cells[hidden].clear();
    QString& flags = doc->m_rowFlags[row];
    if (typed.isEmpty()) {
        if (column < flags.size())
            flags[column] = QLatin1Char('0');
        return true;
    }
    // Items are stored with their group digit in front: group 3 and typed "015" look up "3015".
    // The cell itself keeps just "015".
    const QString code = QString::number(group) + typed;
    const QString unit = doc->GetUnitCode().isEmpty() ? GetCurrentUnitCode() : doc->GetUnitCode();
    CCwPrj item(-1);
    QString why;
    const int answer = item.CheckLeafAccount(doc->m_pDb, -1, &code, &unit, false, &why);
    // Answers 1 and 2 both load the item and fill its name, but 1 alone counts as accepted. After
    // a 2 the cell shows a name and is still marked and refused.
    if (answer == 1 || answer == 2) {
        CCwPrj stored(-1);
        if (stored.LoadByKey(doc->m_pDb, -1, code, nullptr, CKxTab::MATCH_KEY, &unit, 0) > 0) {
            if (hidden < cells.size())
                cells[hidden] = QStringLiteral("%1 %2").arg(stored.CodeValue(), stored.NameValue());
            // Unit and currency are replaced only when the item carries a quantity or a foreign
            // amount; otherwise the row keeps what it had.
            const int unitColumn = doc->Column(CCwDoc::COL_UNIT);
            if (unitColumn >= 0 && stored.HasQuantity())
                cells[unitColumn] = stored.Text(CCwPrj::kQuantityUnit);
            const int currencyColumn = doc->Column(CCwDoc::COL_CURRENCY);
            if (currencyColumn >= 0 && stored.HasForeign())
                cells[currencyColumn] = stored.Text(CCwPrj::kCurrency);
        }
    }
    if (column < flags.size())
        flags[column] = answer == 1 ? QLatin1Char('0') : QLatin1Char('1');
    viewport()->update();
    if (answer == 1)
        return true;
    if (message)
        *message = why.isEmpty() ? QStringLiteral("科目：%1不存在！").arg(code) : why;
    return false;
}

// Stores the typed text and then derives the cells that depend on it, holding amount = quantity ×
// price = foreign amount × rate. Which cell gives way depends on the one typed. Example: quantity
// 3 at price 2.5 gives amount 7.5, and a foreign amount of 1.5 then gives rate 5.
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
    // Thousands commas are dropped before parsing, so "1,200.50" reads as 1200.5. A column the
    // layout lacks reads as 0 and so takes no part in the sums.
    auto value = [&](int c) { return c >= 0 ? TextToDouble(QString(cells.value(c)).remove(QLatin1Char(','))) : 0.0; };
    // A result of practically zero is shown as an empty cell. The amount is rounded to 2 decimals,
    // price and rate to 6.
    auto set = [&](int c, double v) {
        if (c >= 0)
            cells[c] = std::fabs(v) < 1e-9 ? QString() : DoubleToText(RoundDouble(v, c == a ? 2 : 6));
    };
    const double quantity = value(q);
    const double price = value(p);
    const double foreign = value(f);
    const double rate = value(r);
    const double amount = value(a);
    // A quantity typed without a price but beside an amount gives the price instead: quantity 4
    // and amount 10 give 2.5. A price typed without a quantity changes no other cell.
    if (column == q || column == p) {
        // Quantity or price: the amount follows, and the rate from it.
        if (q >= 0 && p >= 0 && std::fabs(quantity) > 1e-7 && std::fabs(price) > 1e-9) {
            set(a, quantity * price);
            // The amount is read back from the cell, not taken from `amount`, which still holds
            // the old value. The rate therefore fits the rounded amount: 3 × 0.333 is stored as 1,
            // and foreign amount 2 gives rate 0.5.
            if (std::fabs(foreign) > 1e-7)
                set(r, value(a) / foreign);
        } else if (column == q && std::fabs(quantity) > 1e-7 && std::fabs(amount) > 1e-7) {
            set(p, amount / quantity);
        }
    } else if (column == f || column == r) {
        // The same scheme for the foreign pair, with the price as the cell that follows the new
        // amount.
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
        if (std::fabs(foreign) > 1e-7)
            set(r, amount / foreign);
    }
    viewport()->update();
}

// Builds the account text of a row. In auxiliary mode it joins the document's account with the
// row's items; otherwise it is the row's code, or the document's account when there is no code
// column. A row out of range gives an empty text.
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
        // An empty item still adds an empty entry, so the list has five places and each item keeps
        // its own position.
        aux << (c >= 0 && group >= 0 && !cells.value(c).trimmed().isEmpty()
                    ? QString::number(group) + cells.value(c).trimmed()
                    : QString());
    }
    return CCwPrj::MakeAccountText(doc->m_account.CodeValue(), aux);
}

// ===== Commands, keys and input =====================================================================

namespace {

CCwView::ExchangeRateReader& CwViewRateReader()
{
    static CCwView::ExchangeRateReader reader;
    return reader;
}

CCwView::VoucherPrinter& CwViewPrinter()
{
    static CCwView::VoucherPrinter printer;
    return printer;
}

// Goes from a grid column to the column definition and returns its type without the hundreds, so a
// type of 203 compares as 3 with the COL_ constants. Returns -1 without a document or for a column
// with no definition.
int CwViewColumnId(CKxDoc* doc, int column)
{
    const int position = doc ? doc->m_columnPositions.value(column, -1) : -1;
    return position >= 0 && position < doc->m_def.aColumns.size() ? doc->m_def.aColumns.at(position).nType % 100 : -1;
}

// Whether the auxiliary chart has `code` without sub-items.
bool CwViewIsLeafItem(CKxDatabase* db, const QString& code)
{
    CCwPrj item(-1);
    CKxTabArray records;
    if (item.LoadByKey(db, -1, code, &records, CKxTab::MATCH_KEY, nullptr, 0) <= 0)
        return false;
    CKxTabArray descendants;
    // The result must be exactly 0 for the item to count as a leaf; a negative result does not.
    return item.LoadByKey(db, -1, code, &descendants, CKxTab::MATCH_DESCENDANTS, nullptr, 0) == 0;
}

} // namespace

CCwView::ExchangeRateReader CCwView::SetExchangeRateReader(ExchangeRateReader reader)
{
    ExchangeRateReader before = CwViewRateReader();
    CwViewRateReader() = std::move(reader);
    return before;
}

CCwView::VoucherPrinter CCwView::SetVoucherPrinter(VoucherPrinter printer)
{
    VoucherPrinter before = CwViewPrinter();
    CwViewPrinter() = std::move(printer);
    return before;
}

// Of all the commands asked about here, just the detail book has conditions: the cursor must be in
// the text area, the user must hold the right, and there must be an account to open.
bool CCwView::IsModuleCommandEnabled(int id)
{
    if (id != ID_CW_DETAIL_BOOK)
        return true;
    CCwDoc* doc = GetCwDoc();
    if (!doc || m_cur.sArea != kCwTextArea || !HasModuleRight(doc->m_nBook, QStringLiteral("30")))
        return false;
    const int code = doc->Column(CCwDoc::COL_CODE);
    if (code >= 0)
        return !doc->m_rows.value(m_cur.nRow).value(code).trimmed().isEmpty();
    return !doc->m_account.CodeValue().isEmpty();
}

// Returns true when Enter has been used up here and false when the grid should handle it. A code
// that exists and has no sub-accounts is complete, so Enter passes on to the grid; an empty,
// unknown or parent code opens the picker.
bool CCwView::OnEnterKey()
{
    CCwDoc* doc = GetCwDoc();
    if (!doc)
        return false;
    SetCurrentUnit(doc->UnitOrCurrent());
    if (m_cur.sArea != kCwTextArea)
        return false;
    const int row = m_cur.nRow;
    const int column = m_cur.nColumn;
    const int id = CwViewColumnId(doc, column);
    const QString text = doc->m_rows.value(row).value(column).trimmed();
    if (id == CCwDoc::COL_MARK)
        return ShowCellChoices(1, row, column, m_cur.sArea) != 0;
    // A cell the picker cannot write keeps the grid's own Enter.
    if (!IsCellEditable(row, column, kCwTextArea))
        return false;
    if (id == CCwDoc::COL_CODE) {
        if (!text.isEmpty()) {
            const QString unit = doc->UnitOrCurrent();
            CCwPrj account(doc->m_nBook);
            CKxTabArray records;
            if (account.LoadByKey(doc->m_pDb, doc->m_nBook, text, &records, CKxTab::MATCH_KEY, &unit, 0) > 0) {
                CKxTabArray descendants;
                if (account.LoadByKey(doc->m_pDb, doc->m_nBook, text, &descendants, CKxTab::MATCH_DESCENDANTS, &unit, 0)
                    == 0)
                    return false;
            }
        }
        OnPickAccount();
        // True is returned even if the picker was cancelled, so the grid does not act on the same
        // Enter as well.
        return true;
    }
    if (id >= CCwDoc::COL_AUX && id <= CCwDoc::COL_AUX + 4) {
        const QString code = QString::number(doc->m_account.GetAuxGroup(id - CCwDoc::COL_AUX)) + text;
        // Emptiness is tested on the typed text, because `code` holds at least the group digit and
        // is not empty.
        if (!text.isEmpty() && CwViewIsLeafItem(doc->m_pDb, code))
            return false;
        OnPickAccount();
        return true;
    }
    return false;
}

bool CCwView::GetCellChoices(int mode, int& handled, QSize& size, int row, int column, const QString& area)
{
    CCwDoc* doc = GetCwDoc();
    CCellListBox* list = Choices();
    // Fills the list for the mark column alone, and only while it is still empty, or the entries
    // would appear twice. All other cells are left to the base class.
    if (!doc || !m_bEditable || !list || list->count() > 0 || area != kCwTextArea
        || CwViewColumnId(doc, column) != CCwDoc::COL_MARK)
        return CForthView::GetCellChoices(mode, handled, size, row, column, area);
    // Mode 0 offers the choices for any mark cell; another mode does so only while the cell is
    // empty, so an existing mark is left alone.
    if (mode != 0 && !doc->m_rows.value(row).value(column).trimmed().isEmpty())
        return false;
    size = QSize(120, 60);
    list->addItem(QStringLiteral("1 己方达账<√　>"));
    list->addItem(QStringLiteral("2 对方达账<　√>"));
    list->addItem(QStringLiteral("3 双方达账<√√>"));
    return true;
}

void CCwView::keyPressEvent(QKeyEvent* e)
{
    // The modifiers are reduced to Shift, Control and Alt because Qt adds a keypad modifier to the
    // Enter key of the number pad, which would otherwise not count as plain Enter. While the
    // choice list is open, the key goes to the base class.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && mods == Qt::NoModifier && m_bEditable
        && !IsChoiceListVisible() && OnEnterKey())
        return;
    CForthView::keyPressEvent(e);
}

// Lets the user choose an account for a code cell, or an item for an auxiliary cell, and enters it
// there. A read-only document, a cell without input, another column or an empty choice leaves the
// row as it was.
void CCwView::OnPickAccount()
{
    CCwDoc* doc = GetCwDoc();
    if (!doc)
        return;
    SetCurrentUnit(doc->UnitOrCurrent());
    if (m_cur.sArea != kCwTextArea || doc->IsReadOnly())
        return;
    const int row = m_cur.nRow;
    const int column = m_cur.nColumn;
    if (row < 0 || row >= doc->m_rows.size() || !IsCellEditable(row, column, kCwTextArea))
        return;
    const int id = CwViewColumnId(doc, column);
    const bool aux = id >= CCwDoc::COL_AUX && id <= CCwDoc::COL_AUX + 4;
    if (id != CCwDoc::COL_CODE && !aux)
        return;
    const int group = aux ? doc->m_account.GetAuxGroup(id - CCwDoc::COL_AUX) : -1;
    const QString cell = doc->m_rows[row].value(column).trimmed();
    // Items are looked up under book -1, accounts under the document's own book. The dialog starts
    // at the full code with the group digit, while an installed finder gets the group and the bare
    // cell text separately.
    const int book = aux ? -1 : doc->m_nBook;
    const QString start = aux ? QString::number(group) + cell : cell;
    QString chosen;
    if (CwViewFinder()) {
        chosen = CwViewFinder()(doc->m_pDb, book, group, cell);
    } else {
        CCwPrjDlg dialog(doc->m_pDb, 1, book, 0, -1, start, nullptr, 760, true, window());
        if (dialog.DoModal() != IDOK || !dialog.Chart())
            return;
        chosen = dialog.Chart()->CodeValue();
    }
    if (chosen.isEmpty())
        return;
    // An item comes back with its group digit in front.
    if (aux && chosen.startsWith(QString::number(group)))
        chosen = chosen.mid(1);
    // The cell is written first and then reported as changed, so a picked code gets the same
    // follow-up as a typed one. A choice of "3015" in group 3 arrives here as "015".
    SetCellText(row, column, kCwTextArea, chosen);
    OnCellChanged(chosen, row, column, kCwTextArea);
    OnCurrentCellChanged(row, column, kCwTextArea);
    UpdateCellState();
    SetModified(true);
    viewport()->update();
}

void CCwView::OnLookupLedger()
{
    CCwDoc* doc = GetCwDoc();
    if (!doc || !CwViewDetailBook())
        return;
    const QString account = RowAccountText(m_cur.nRow);
    if (account.isEmpty())
        return;
    CwViewDetailBook()(doc->m_nBook, account, doc->UnitOrCurrent());
}

bool CCwView::OnCommand(int id)
{
    switch (id) {
    case ID_CW_FIND_ACCOUNT:
        OnPickAccount();
        return true;
    case ID_CW_DETAIL_BOOK:
        // The condition is tested again here, since a command can arrive without its menu state
        // having been asked. It counts as handled even when it is not allowed.
        if (IsModuleCommandEnabled(id))
            OnLookupLedger();
        return true;
    default:
        return CForthView::OnCommand(id);
    }
}

bool CCwView::IsCommandEnabled(int id)
{
    switch (id) {
    case ID_CW_SAVE_VOUCHER:
    case ID_CW_NUMBER_MAX:
    case ID_CW_NUMBER_GAP:
    case ID_CW_FIND_ACCOUNT:
    case ID_CW_DETAIL_BOOK:
    case ID_CW_REVIEW:
    case ID_CW_VOUCHER_OWN:
        return IsModuleCommandEnabled(id);
    default:
        return CForthView::IsCommandEnabled(id);
    }
}

// Brings a debit/credit row into line after `column` received `text`. The steps build on each
// other: signs are corrected, one side is cleared, price and rate are taken from an existing
// amount, and last the amount is computed from the products.
void CCwView::RecalculateRow(const QString& text, int row, int column)
{
    CCwDoc* doc = GetCwDoc();
    if (!doc || row < 0 || row >= doc->m_rows.size())
        return;
    QStringList& cells = doc->m_rows[row];
    const int q = doc->Column(CCwDoc::COL_QUANTITY);
    const int f = doc->Column(CCwDoc::COL_FOREIGN);
    const int p = doc->Column(CCwDoc::COL_PRICE);
    const int r = doc->Column(CCwDoc::COL_RATE);
    const int d = doc->Column(CCwDoc::COL_DEBIT);
    const int c = doc->Column(CCwDoc::COL_CREDIT);
    auto read = [&](int at) {
        if (at < 0)
            return 0.0;
        // The changed cell is read from `text`, not from the row, so the result does not depend on
        // whether the caller has stored it yet.
        return TextToDouble(QString(at == column ? text : cells.value(at)).remove(QLatin1Char(',')));
    };
    auto nonZero = [](double v) { return std::fabs(v) > 1e-7; };
    auto write = [&](int at, const QString& value) {
        if (at >= 0 && at < cells.size()) {
            cells[at] = value;
            RedrawTextCell(row, at);
        }
    };
    double quantity = read(q);
    double foreign = read(f);
    double price = read(p);
    double rate = read(r);
    double debit = read(d);
    double credit = read(c);
    // A typed minus sign is dropped from the price, and below from the rate: -5 becomes 5. The
    // sign of a row is carried by its quantities and amounts.
    if (p >= 0 && price < 0) {
        price = -price;
        write(p, DoubleToText(price));
    }
    if (r >= 0 && rate < 0) {
        rate = -rate;
        write(r, DoubleToText(rate));
    }
    // A row has an amount on one side only, so a non-zero debit clears the credit and the reverse.
    // Typing zero or nothing clears neither.
    if (column >= 0 && column == d && nonZero(debit) && c >= 0) {
        credit = 0;
        write(c, QString());
    } else if (column >= 0 && column == c && nonZero(credit) && d >= 0) {
        debit = 0;
        write(d, QString());
    }
    const double amount = nonZero(debit) ? debit : credit;
    // Price and rate follow an amount that is there; without one the amount follows them below.
    if (column >= 0 && nonZero(amount) && (column == q || column == f || column == d || column == c)) {
        // Quantity 8 typed beside a debit of 100 gives price 12.5, and the product below then
        // writes 100.00 back. A typed price does not come this way: it stands, and the amount
        // changes.
        if (p >= 0 && nonZero(quantity)) {
            price = std::max(0.0, amount / quantity);
            write(p, DoubleToText(price));
        }
        if (r >= 0 && nonZero(foreign)) {
            rate = std::max(0.0, amount / foreign);
            write(r, DoubleToText(rate));
        }
    }
    // The amount goes to the credit side if that side holds one after the clearing above,
    // otherwise to the debit side, which is also where a first amount lands. It is stored with 2
    // decimals and without commas.
    auto writeAmount = [&](double value) {
        const QString shown = FormatNumber(RoundDouble(value, 2), 0, 2, 2).remove(QLatin1Char(','));
        write(c >= 0 && nonZero(credit) ? c : d, shown);
    };
    // Without a quantity (or foreign amount) there is nothing to multiply: the typed amount stays.
    if (d >= 0 && column >= 0 && (column == q || column == p) && nonZero(quantity))
        writeAmount(price * quantity);
    if (d >= 0 && column >= 0 && (column == f || column == r) && nonZero(foreign))
        writeAmount(rate * foreign);
}

// Puts the exchange rate for the account and date into an empty rate cell. A rate already there is
// kept, so this may be called repeatedly without overwriting the user's entry.
void CCwView::FillExchangeRate(int row, int rateColumn, const QString& account, const QString& date)
{
    CCwDoc* doc = GetCwDoc();
    if (!doc || row < 0 || row >= doc->m_rows.size() || rateColumn < 0
        || !doc->m_rows[row].value(rateColumn).trimmed().isEmpty())
        return;
    // The ledger tools' rates unless a window put a reader of its own in their place.
    const double rate = CwViewRateReader() ? CwViewRateReader()(doc->m_pDb, account, date)
                                           : LedgerTools()->GetExchangeRate(doc->m_pDb, account, date);
    // A rate this close to zero counts as none, and the cell stays empty for the user to fill.
    if (std::fabs(rate) < 1e-6)
        return;
    const QString text = DoubleToText(rate);
    SetCellText(row, rateColumn, kCwTextArea, text);
    OnCellChanged(text, row, rateColumn, kCwTextArea);
    RedrawTextCell(row, rateColumn);
}

// Completes a row after an item code was typed: name, balance direction, unit and currency. Unlike
// ApplyAuxItemInput it does not store the code itself, and it reports a bad code by a beep and the
// mark in `column` instead of a message.
void CCwView::OnAuxCodeInput(int position, const QString& text, int row, int column, bool fullName, bool unitOption)
{
    CCwDoc* doc = GetCwDoc();
    if (!doc || position < 0 || position > 4 || row < 0 || row >= doc->m_rows.size())
        return;
    QStringList& cells = doc->m_rows[row];
    const int hidden = doc->m_nShownColumns + 1 + position;
    // A row may be shorter than its hidden cells, and indexing past its end would be invalid, so
    // it is filled up first.
    while (cells.size() <= hidden)
        cells.append(QString());
    cells[hidden].clear();
    QString& flags = doc->m_rowFlags[row];
    auto flag = [&](QChar value) {
        if (column >= 0 && column < flags.size())
            flags[column] = value;
    };
    flag(QLatin1Char('0'));
    const QString typed = text.trimmed();
    const QString code = QString::number(doc->m_account.GetAuxGroup(position)) + typed;
    CCwPrj item(-1);
    bool leaf = false;
    if (!typed.isEmpty()) {
        bool found = false;
        if (unitOption) {
            const QString unit = doc->UnitOrCurrent();
            int stored = 0;
            // Whether the code exists is taken from `stored`, not from the return value of
            // CheckCode. This way asks for the document's unit; the other looks the code up
            // without a unit.
            item.CheckCode(doc->m_pDb, -1, &code, &unit, false, false, &stored);
            found = stored != 0;
        } else {
            CKxTabArray records;
            found = item.LoadByKey(doc->m_pDb, -1, code, &records, CKxTab::MATCH_KEY, nullptr, 0) > 0;
        }
        if (found) {
            CKxTabArray descendants;
            // A second object searches for sub-items, so `item` keeps the data that the name, unit
            // and currency are taken from below.
            CCwPrj probe(-1);
            leaf = probe.LoadByKey(doc->m_pDb, -1, code, &descendants, CKxTab::MATCH_DESCENDANTS, nullptr, 0) == 0;
        } else {
            // Starts again with an empty item, so that nothing left by the failed search is shown
            // as its name or unit.
            item = CCwPrj(-1);
        }
        // An existing item with sub-items is refused too, though its name is still shown. An empty
        // code is marked without a beep.
        if (!leaf)
            QApplication::beep();
    }
    flag(leaf ? QLatin1Char('0') : QLatin1Char('1'));
    QString name = item.NameValue();
    // The group digit is left out of the shown text: code "3015" appears as "015" followed by the
    // name.
    if (fullName && !item.CodeValue().isEmpty())
        name = item.CodeValue().mid(1) + QLatin1Char(' ') + name;
    cells[hidden] = name;
    const int direction = doc->Column(CCwDoc::COL_DIRECTION);
    if (direction >= 0) {
        // The direction belongs to the document's account, so it is the same whichever item was
        // typed.
        cells[direction] = GetBalanceDirectionText(doc->m_account.Direction());
        RedrawTextCell(row, direction);
    }
    const bool quantities = item.GetProperty(CCwPrj::P_QUANTITY) != 0;
    const int unitColumn = doc->Column(CCwDoc::COL_UNIT);
    if (unitColumn >= 0) {
        cells[unitColumn] = quantities ? item.Text(CCwPrj::kQuantityUnit) : QString();
        RedrawTextCell(row, unitColumn);
    }
    const int currency = doc->Column(CCwDoc::COL_CURRENCY);
    if (currency >= 0) {
        cells[currency] = quantities ? item.Text(CCwPrj::kCurrency) : QString();
        RedrawTextCell(row, currency);
    }
}

// Tells whether the cursor is on the voucher-number note in the head or tail. A cell that holds no
// note gives index -1 and so false.
bool CCwView::IsOnNumberNote()
{
    CCwDoc* doc = GetCwDoc();
    if (!doc || doc->m_bReadOnly || !m_bEditable)
        return false;
    const bool head = m_cur.sArea == QStringLiteral("HEAD");
    if (!head && m_cur.sArea != QStringLiteral("TAIL"))
        return false;
    const QList<QList<int>>& positions = head ? doc->m_headNotePositions : doc->m_footNotePositions;
    const int index = positions.value(m_cur.nRow).value(m_cur.nColumn, -1);
    return index >= 0 && doc->m_def.aNotes.value(index).sNote == QStringLiteral("凭证号");
}

// Assigns a new voucher number. The notes are bound to the header with mode 0 before the header is
// used and with mode 1 once CER is set, so the number depends on what was entered and then appears
// in the notes.
void CCwView::FillVoucherNumber(CVoucherHeader& header, int mode)
{
    CCwDoc* doc = GetCwDoc();
    if (!doc || doc->m_bReadOnly)
        return;
    doc->BindHeaderNotes(header, 0);
    COperatingEnvironment& env = GetAppEnvironment();
    env.LoadSystemTable(doc->m_pDb);
    // The date is checked before a number is requested, so a refused date ends here with the
    // header's number unchanged.
    const QString refused = doc->CheckRowDate(env.m_nMM, header);
    if (!refused.isEmpty()) {
        KxMessageBox(refused + QStringLiteral("\n无法产生凭证号！"), MB_OK);
        return;
    }
    CLedgerBookContext engine(doc->m_pDb, doc->m_nBook);
    const QString unit = doc->UnitOrCurrent();
    QString exhausted;
    const QString number = engine.GetNewVoucherNumber(mode == 1, header.GetClassCode(), header.TT, &unit, &exhausted);
    // An empty number means that none could be given; `exhausted` then holds the reason shown to
    // the user.
    if (number.isEmpty()) {
        KxMessageBox(exhausted + QStringLiteral("\n无法产生凭证号！"), MB_OK);
        return;
    }
    header.CER = number;
    doc->BindHeaderNotes(header, 1);
    const QString area = m_cur.sArea;
    // If the cursor is in the head or tail, the current cell may be the one just filled, so its
    // new text is reported as a change before the cell is entered again.
    if (area == QStringLiteral("HEAD") || area == QStringLiteral("TAIL")) {
        const QList<QStringList>& texts = area == QStringLiteral("HEAD") ? doc->m_headNoteTexts : doc->m_footNoteTexts;
        OnCellChanged(texts.value(m_cur.nRow).value(m_cur.nColumn), m_cur.nRow, m_cur.nColumn, area);
    }
    OnCurrentCellChanged(m_cur.nRow, m_cur.nColumn, area);
    UpdateCellState();
    SetModified(true);
    viewport()->update();
}

// Returns 1 when the voucher can be reviewed, 2 when its review can be withdrawn and 0 when
// neither is possible. Withdrawing is left to the operator who did the review, and needs TT to
// come after the value made from m_nPY and m_nMM.
int CCwView::GetReviewState(const CVoucherHeader& header)
{
    CCwDoc* doc = GetCwDoc();
    if (!doc || !HasModuleRight(doc->m_nBook, QStringLiteral("13")))
        return 0;
    if (header.OPN.trimmed().isEmpty())
        return 1;
    const COperatingEnvironment& env = GetAppEnvironment();
    if (header.OPN.trimmed() == KxContext().GetOperatorCode().trimmed() && header.TT > MakeYmdText(env.m_nPY, env.m_nMM))
        return 2;
    return 0;
}

// Reviews the voucher or withdraws the review, whichever GetReviewState permits. False means that
// pending changes were not saved or the write lock was not obtained. True also covers the cases
// where nothing was to be done or the engine refused and its message was shown.
bool CCwView::ToggleReview(CVoucherHeader& header, QString& reviewer)
{
    CCwDoc* doc = GetCwDoc();
    if (!doc)
        return true;
    const QString noun = doc->m_nBook == 1 ? QStringLiteral("凭证") : QStringLiteral("单据");
    CLedgerBookContext engine(doc->m_pDb, doc->m_nBook);
    doc->RefreshReadOnly();
    const int state = GetReviewState(header);
    if (state == 0)
        return true;
    // The engine is given just TT and CER and so works on the stored voucher; unsaved changes must
    // be written before it is reviewed.
    if (state == 1) {
        QString question;
        if (doc->NeedsSave(question) && !doc->SaveModified())
            return false;
    }
    const QString operation = (state == 1 ? QStringLiteral("复核%1") : QStringLiteral("取消复核%1")).arg(noun);
    if (!doc->m_pDb->LockExclusiveWrite(engine.GetDirTable(), operation))
        return false;
    const QString unit = doc->UnitOrCurrent();
    QString message;
    const bool done = state == 1 ? engine.ReviewVoucher(&message, &unit, header.TT, header.CER)
                                 : engine.CancelReview(&message, &unit, header.TT, header.CER);
    // The lock is released before the result is looked at, so both outcomes free it and it is not
    // held while an error is shown.
    doc->m_pDb->UnlockExclusiveWrite();
    if (!done) {
        KxError(message);
        return true;
    }
    // Header and reviewer text change only after the engine has succeeded. The reviewer is shown
    // as name(code).
    if (state == 1) {
        header.OPN = KxContext().GetOperatorCode();
        reviewer = KxContext().GetOperatorName() + QLatin1Char('(') + header.OPN + QLatin1Char(')');
    } else {
        header.OPN.clear();
        reviewer.clear();
    }
    viewport()->update();
    return true;
}

// Shows the neighbouring voucher in the given direction. The cursor goes to the first cell
// beforehand, since its old row may not exist in the next voucher. If there is none to show, false
// is returned and the cursor stays at the first cell.
bool CCwView::BrowseAdjacent(int direction)
{
    CCwDoc* doc = GetCwDoc();
    if (!doc)
        return false;
    SetCurrentCell(0, 0, kCwTextArea);
    UpdateCellState();
    OnCurrentCellChanged(0, 0, kCwTextArea);
    ScrollToCurrentCell();
    if (!doc->BrowseVoucher(direction))
        return false;
    doc->Rebuild();
    // The view is reset after the document has rebuilt its rows, because the row count and scroll
    // sizes come from them. An empty voucher still gets one body row, and loading does not count
    // as a change by the user.
    ResetView();
    m_nBodyRows = std::max(1, int(doc->m_rows.size()));
    SetModified(false);
    UpdateScrollSizes(true);
    return true;
}

// Called after each voucher PrintSeveral has printed. It does nothing here, and PrintSeveral does
// not use its result.
bool CCwView::AfterBatchPrint(int overprint)
{
    Q_UNUSED(overprint);
    return false;
}

// Prints up to `count` vouchers, starting with the one shown and moving forward after each. The
// first one that is not printed ends the run, for example when the user cancels.
void CCwView::PrintSeveral(int count, int overprint)
{
    CCwDoc* doc = GetCwDoc();
    if (!doc)
        return;
    const int several = doc->m_bSeveralKeys;
    // The document's value is set aside for the run and put back at the end. The loop must
    // therefore be left by break, not by return.
    doc->m_bSeveralKeys = 1;
    m_bDirectPrint = 0;
    for (int i = 0; i < count; ++i) {
        bool printed = false;
        if (CwViewPrinter()) {
            printed = CwViewPrinter()(this, overprint);
        } else {
            OnCommand(overprint ? 43400 : ID_FILE_PRINT);
            printed = m_bPrinted != 0;
        }
        if (!printed)
            break;
        // m_bDirectPrint is 0 for the first voucher and 1 for those after it, and is cleared again
        // once the run ends.
        m_bDirectPrint = 1;
        AfterBatchPrint(overprint);
        BrowseAdjacent(1);
    }
    m_bDirectPrint = 0;
    doc->m_bSeveralKeys = several;
}

// Draws the hidden account name in the code cell when the layout has no name column of its own.
// False means that nothing was drawn and the normal drawing applies.
bool CCwView::DrawAccountNameCell(int row, int column, const QString& area, KxFormPaint& dc)
{
    CCwDoc* doc = GetCwDoc();
    if (!doc || area != kCwTextArea || column != doc->Column(CCwDoc::COL_CODE) || doc->Column(CCwDoc::COL_NAME) >= 0)
        return false;
    const int position = doc->m_columnPositions.value(column, -1);
    DrawCellTextByName(row, column, dc, doc->m_rows.value(row).value(doc->m_nShownColumns + CCwDoc::CELL_NAME),
                       doc->m_aligns.value(position), kCwTextArea, 0, doc->m_wraps.value(position));
    return true;
}

bool CCwView::DrawCellCustom(KxFormPaint& dc, int row, int column, const QString& area)
{
    return DrawAccountNameCell(row, column, area, dc) || CForthView::DrawCellCustom(dc, row, column, area);
}

// Draws the review stamp on screen when the document has a reviewer text; printed pages do not get
// it from here.
bool CCwView::OnEraseBkgnd(KxFormPaint& dc)
{
    if (dc.printing)
        return true;
    CCwDoc* doc = GetCwDoc();
    if (doc && doc->m_pReviewer && !doc->m_pReviewer->isEmpty())
        DrawStamp(dc, QStringLiteral("审核"));
    return true;
}

void CCwView::DrawTitleAndNotes(KxFormPaint& dc)
{
    CForthView::DrawTitleAndNotes(dc);
    // The stamp is drawn after the title and notes, so they cannot paint over it.
    OnEraseBkgnd(dc);
}

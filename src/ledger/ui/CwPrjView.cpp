/*
 * Shows and edits the balance rows of a CCwPrjDoc, either one row per account or, in auxiliary
 * mode, one per combination. CanEditCell is the central rule: editing, the selection of whole
 * amounts and the grey text colour all ask it. Input passes through OnCellInput, which sends
 * auxiliary columns to ApplyAuxItemInput and amount columns to RecalcAmountCells followed by new
 * totals. A refresh command reloads the document first and then resets the view, because the
 * cursor and Enter behaviour depend on the loaded account.
 */
#include "CwPrjView.h"

#include "CwPrjDoc.h"
#include "KxCommandEvent.h"
#include "KxGbk.h"
#include "KxNumber.h"
#include "KxPrompt.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

namespace {

// The area whose rows and columns match those of the document; the cell handlers leave other areas
// alone or to the base class.
const QString kPrjViewTextArea = QStringLiteral("TEXT");

} // namespace

CCwPrjView::CCwPrjView(QWidget* parent) : CCwView(parent)
{
}

CCwPrjView::~CCwPrjView() = default;

// Gives null when there is no document or it is of another type, so every caller has to test the
// result.
CCwPrjDoc* CCwPrjView::GetPrjDoc() const
{
    return dynamic_cast<CCwPrjDoc*>(GetKxDoc());
}

void CCwPrjView::ResetView()
{
    if (CCwPrjDoc* doc = GetPrjDoc()) {
        // Plain balances are typed one under the other; rows with quantities or foreign
        // amounts, and combinations, keep Enter moving along the row.
        m_bEnterMovesDown = !doc->IsAuxMode() && !doc->m_account.HasQuantity() && !doc->m_account.HasForeign() ? 1 : 0;
        if (!doc->IsAuxMode()) {
            // The cursor column is set before the base class resets the view. A negative result
            // means that the amount column is not shown, and column 0 is used instead.
            const int amount = doc->Column(CCwDoc::COL_AMOUNT);
            m_cur.nColumn = amount < 0 ? 0 : amount;
        }
    }
    CCwView::ResetView();
}

bool CCwPrjView::CanEditCell(int row, int column, const QString& area, bool deleting)
{
    CCwPrjDoc* doc = GetPrjDoc();
    if (!doc || area != kPrjViewTextArea)
        return false;
    if (doc->IsAuxMode() && deleting)
        return true;
    // The state read at the last load (every cell asks while painting).
    if (doc->m_bReadOnly)
        return false;
    const int flags = doc->RowFlags(row);
    // One of these flags is enough to close the whole row, whatever the column.
    if (flags & (CCwPrjDoc::ROW_INTERFACE | CCwPrjDoc::ROW_SUBACCOUNTS | CCwPrjDoc::ROW_AUX))
        return false;
    // Turns the position on screen into a column id, since positions depend on which columns the
    // document shows. A position that matches neither the list nor an auxiliary column gives -1
    // and is refused below.
    const int id = [&] {
        for (int c : {CCwDoc::COL_CODE, CCwDoc::COL_NAME, CCwDoc::COL_UNIT, CCwDoc::COL_CURRENCY,
                      CCwDoc::COL_DIRECTION, CCwDoc::COL_QUANTITY, CCwDoc::COL_PRICE, CCwDoc::COL_FOREIGN,
                      CCwDoc::COL_RATE, CCwDoc::COL_AMOUNT}) {
            if (doc->Column(c) == column)
                return c;
        }
        return doc->GetAuxPosition(column) > 0 ? CCwDoc::COL_AUX : -1;
    }();
    switch (id) {
    case CCwDoc::COL_CODE:
    case CCwDoc::COL_NAME:
    case CCwDoc::COL_UNIT:
    case CCwDoc::COL_CURRENCY:
    case CCwDoc::COL_DIRECTION:
    case -1:
        return false;
    case CCwDoc::COL_QUANTITY:
    case CCwDoc::COL_PRICE:
        // A new combination row has no flags yet: the account's own decide.
        return (flags & CCwPrjDoc::ROW_QUANTITY) || (doc->IsAuxMode() && doc->m_account.HasQuantity());
    case CCwDoc::COL_FOREIGN:
    case CCwDoc::COL_RATE:
        return (flags & CCwPrjDoc::ROW_FOREIGN) || (doc->IsAuxMode() && doc->m_account.HasForeign());
    // The amount and the auxiliary columns end here: once the row checks have passed, they need no
    // further flag.
    default:
        return true;
    }
}

bool CCwPrjView::IsCellEditable(int row, int column, const QString& area)
{
    return CanEditCell(row, column, area, m_bDeleteRowsQuestion != 0);
}

void CCwPrjView::OnCellInput(int row, int column, const QString& text, const QString& area)
{
    CCwPrjDoc* doc = GetPrjDoc();
    if (!doc || area != kPrjViewTextArea || row < 0 || row >= doc->m_rows.size())
        return;
    // The position counts from 1 and 0 or less means no auxiliary column, hence the minus one for
    // the item index.
    const int position = doc->GetAuxPosition(column);
    if (position > 0) {
        QString message;
        ApplyAuxItemInput(position - 1, row, text, &message);
        return;
    }
    for (int id : {CCwDoc::COL_QUANTITY, CCwDoc::COL_FOREIGN, CCwDoc::COL_PRICE, CCwDoc::COL_RATE,
                   CCwDoc::COL_AMOUNT}) {
        if (doc->Column(id) == column) {
            // The other figures of the row are recalculated first, so that the totals are redrawn
            // from the new values.
            RecalcAmountCells(row, column, text);
            RedrawTotals();
            return;
        }
    }
}

void CCwPrjView::OnCellChanged(const QString& text, int row, int column, const QString& area)
{
    CCwView::OnCellChanged(text, row, column, area);
    // A finished change takes the same path as typing, so dependent cells and totals also follow
    // changes that did not come in through OnCellInput.
    OnCellInput(row, column, text, area);
}

void CCwPrjView::OnCurrentCellChanged(int row, int column, const QString& area)
{
    CCwView::OnCurrentCellChanged(row, column, area);
    SelectWholeAmount(row, column, area);
}

// A click in the cell that is already current selects the whole amount, unless it was wholly
// selected before; then the click just places the caret. This lets a second click reach a single
// digit.
void CCwPrjView::mousePressEvent(QMouseEvent* e)
{
    // The cell and the selection must be read before the base class handles the press, as that
    // moves both m_cur and m_anchor. For "1234.50" the selection is whole when the two carets are
    // 0 and 7, in either order.
    const KxFormCell before = m_cur;
    QString text, spec;
    int width = 0, decimals = 0;
    GetCellInfo(m_cur.nRow, m_cur.nColumn, m_cur.sArea, text, spec, width, decimals);
    const bool whole = m_anchor.SameCell(m_cur) && std::min(m_anchor.nCaret, m_cur.nCaret) == 0
                       && std::max(m_anchor.nCaret, m_cur.nCaret) == GbkLength(text) && !text.isEmpty();
    CCwView::mousePressEvent(e);
    if (e->button() == Qt::LeftButton && before.SameCell(m_cur) && !whole)
        SelectWholeAmount(m_cur.nRow, m_cur.nColumn, m_cur.sArea);
}

void CCwPrjView::SelectWholeAmount(int row, int column, const QString& area)
{
    CCwPrjDoc* doc = GetPrjDoc();
    if (!doc || area != kPrjViewTextArea || !m_bEditable || !CanEditCell(row, column, area))
        return;
    bool amount = false;
    for (int id : {CCwDoc::COL_QUANTITY, CCwDoc::COL_FOREIGN, CCwDoc::COL_PRICE, CCwDoc::COL_RATE,
                   CCwDoc::COL_AMOUNT})
        amount = amount || doc->Column(id) == column;
    // The selection is built on m_cur, so nothing may happen when the cursor is no longer in the
    // cell asked about.
    if (!amount || m_cur.nRow != row || m_cur.nColumn != column || m_cur.sArea != area)
        return;
    QString text, spec;
    int width = 0, decimals = 0;
    GetCellInfo(row, column, area, text, spec, width, decimals);
    m_anchor = m_cur;
    m_anchor.nCaret = 0;
    // Carets count in GbkLength units, not in QString characters; the end of the selection must
    // use the same measure as the test in mousePressEvent.
    m_cur.nCaret = GbkLength(text);
    viewport()->update();
}

// Rows can be added only for auxiliary combinations, and only when the account's P_INTERFACE
// property is 0.
bool CCwPrjView::CanAppendRows()
{
    CCwPrjDoc* doc = GetPrjDoc();
    return doc && doc->IsAuxMode() && doc->m_account.GetProperty(CCwPrj::P_INTERFACE) == 0;
}

QColor CCwPrjView::GetCellTextColor(int column, int row, const QString& area)
{
    CCwPrjDoc* doc = GetPrjDoc();
    if (!doc || area != kPrjViewTextArea || row < 0 || row >= doc->m_rows.size())
        return CCwView::GetCellTextColor(column, row, area);
    const int amount = doc->Column(CCwDoc::COL_AMOUNT);
    // The amount cell speaks for the row: if it cannot be edited, all cells of the row turn grey,
    // and this comes before the blue mark.
    if (!CanEditCell(row, amount, kPrjViewTextArea))
        return QColor(127, 127, 127);
    // The row's flags hold one character per column, and anything but "0" makes the cell blue.
    // With "010" only column 1 is blue; a column past the end gives an empty text and keeps the
    // normal colour.
    if (doc->m_rowFlags.value(row).mid(column, 1) != QStringLiteral("0")
        && !doc->m_rowFlags.value(row).mid(column, 1).isEmpty())
        return QColor(0, 0, 255);
    return CCwView::GetCellTextColor(column, row, area);
}

void CCwPrjView::OnPrepareContextMenu(QMenu* menu)
{
    CCwView::OnPrepareContextMenu(menu);
    QAction* before = nullptr;
    for (QAction* a : menu->actions()) {
        if (a->data().toInt() == 57635) {
            before = a;
            break;
        }
    }
    // Without the action looked for, the new entries go to the top. In an empty menu before stays
    // null, and Qt then appends them.
    if (!before && !menu->actions().isEmpty())
        before = menu->actions().first();
    auto* find = new QAction(QStringLiteral("查科目(&S)...\tF2"), menu);
    find->setData(ID_CW_FIND_ACCOUNT);
    find->setEnabled(IsCommandEnabled(ID_CW_FIND_ACCOUNT));
    auto* book = new QAction(QStringLiteral("查账"), menu);
    book->setData(ID_CW_DETAIL_BOOK);
    book->setEnabled(IsCommandEnabled(ID_CW_DETAIL_BOOK));
    auto* separator = new QAction(menu);
    separator->setSeparator(true);
    menu->insertActions(before, {find, book, separator});
}

// This view offers the account search in place of a list of choices for the cell.
int CCwPrjView::ShowCurrentCellChoices()
{
    OnFindAccount();
    return 1;
}

void CCwPrjView::AddRowToTotals(int row, QList<double>& sums)
{
    CCwView::AddRowToTotals(row, sums);
}

void CCwPrjView::DrawTotalRow(int firstRow, int lastRow, const QStringList& texts, KxFormPaint& dc)
{
    CCwPrjDoc* doc = GetPrjDoc();
    if (!doc) {
        CCwView::DrawTotalRow(firstRow, lastRow, texts, dc);
        return;
    }
    QList<double> sums;
    // The totals arrive as formatted text, so "1,234.50" must lose its comma before it is read as
    // 1234.5.
    for (int c = 0; c < doc->m_nShownColumns; ++c)
        sums << TextToDouble(QString(texts.value(c)).remove(QLatin1Char(',')));
    // Starting from a copy keeps the given text in each column that FillTotalRow does not change.
    QStringList filled = texts;
    doc->FillTotalRow(sums, filled);
    CCwView::DrawTotalRow(firstRow, lastRow, filled, dc);
}

bool CCwPrjView::OnCommand(int id)
{
    if (id == ID_KX_REFRESH) {
        // The tree picked another account: its rows, and its columns when the shape changed.
        if (CCwPrjDoc* doc = GetPrjDoc()) {
            // The order matters: ResetView reads the mode and account that Refresh loads, and
            // painting asks for the read-only state. The modified mark is cleared because the rows
            // are freshly loaded.
            doc->Refresh();
            doc->RefreshReadOnly();
            ResetView();
            SetModified(false);
            UpdateScrollSizes(true);
            viewport()->update();
        }
        return true;
    }
    return CCwView::OnCommand(id);
}

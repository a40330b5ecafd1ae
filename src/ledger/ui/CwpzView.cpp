/*
 * Edits one voucher as a grid of entry lines between head and foot notes, with a totals row below.
 * The document holds the rows as text; hidden cells after the shown ones keep what the account
 * check found, and the notes are copied to and from the header. A changed cell goes through
 * OnCellChanged, which renumbers, checks an account or recalculates. A moved cursor goes through
 * OnCurrentCellChanged, which makes the detail pane follow. The document's m_account and
 * m_nLeafCheck keep the last account check and are shared by entry, Enter handling and printing,
 * so commit an edit before acting on them.
 */
#include "CwpzView.h"

#include "CkView.h"
#include "CwpzDoc.h"
#include "KxGbk.h"
#include "KxNumber.h"
#include "LedgerMenus.h"
#include "LedgerTools.h"
#include "KxOperaters.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxTabArray.h"
#include "KxTabState.h"
#include "KxUnitServices.h"
#include "VoucherBook.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace {

// The area name decides what a row and column index: document rows for TEXT, note positions for
// HEAD and FOOT, the totals row for FORMFOOT.
const QString kPzText = QStringLiteral("TEXT");
const QString kPzHead = QStringLiteral("HEAD");
const QString kPzFoot = QStringLiteral("FOOT");
const QString kPzFormFoot = QStringLiteral("FORMFOOT");

// Hidden cells after the shown ones.
constexpr int kPzNameCell = 0;
// Holds the quantity property plus twice the foreign property: with both at 1 the cell reads 3,
// and the rate fill tests the bit worth 2.
constexpr int kPzBitsCell = 1;
// 0 is a plain account, 1 one with the interface property set, 2 one with auxiliary groups.
// Anything but 0 locks the amount columns against typing.
constexpr int kPzKindCell = 4;

// TAIL counts as a note area too; users of the area treat whatever is not HEAD as the foot.
bool PzIsNoteArea(const QString& area)
{
    return area == kPzHead || area == kPzFoot || area == QLatin1String("TAIL");
}

// Turns a shown column index into its value id. Items with nType below 100 are not shown and do
// not count: with types 101, 5 and 120, column 1 skips the 5 and gives 120 % 100 = 20. Returns -1
// when there is no such column.
int PzColumnId(const CCwpzDoc* doc, int column)
{
    if (!doc || column < 0)
        return -1;
    int shown = 0;
    for (const CFormItem& item : doc->m_def.aColumns) {
        if (item.nType < 100)
            continue;
        if (shown == column)
            return item.nType % 100;
        ++shown;
    }
    return -1;
}

} // namespace

CCwpzView::CCwpzView(QWidget* parent) : CCwView(parent) {}

CCwpzView::~CCwpzView() = default;

// Yields null when no document is attached or it is of another type, so test the result before
// use.
CCwpzDoc* CCwpzView::GetCwpzDoc() const
{
    return dynamic_cast<CCwpzDoc*>(GetDocument());
}

void CCwpzView::OnInitialUpdate()
{
    CCwView::OnInitialUpdate();
}

// ===== Hidden cells and notes ======================================================================

QString CCwpzView::HiddenCell(int row, int offset) const
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || row < 0 || row >= doc->m_rows.size())
        return QString();
    // Offsets count from the end of the shown columns: with 8 shown, the kind cell is index 12. A
    // row too short for it gives an empty string, which toInt reads as 0.
    return doc->m_rows[row].value(doc->m_nShownColumns + offset);
}

void CCwpzView::SetHiddenCell(int row, int offset, const QString& text)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || row < 0 || row >= doc->m_rows.size())
        return;
    QStringList& cells = doc->m_rows[row];
    const int at = doc->m_nShownColumns + offset;
    // A row may hold fewer cells than the offset needs. With 8 shown columns and 8 cells, writing
    // offset 4 first appends 5 empty ones.
    while (cells.size() <= at)
        cells.append(QString());
    cells[at] = text;
}

// Finds the note through the position tables, where a missing row or column gives -1 and so null.
// The pointer leads into the document's note list, so do not keep it across a reload of the notes.
const CFormHeadNote* CCwpzView::NoteAt(int row, int column, const QString& area) const
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || !PzIsNoteArea(area))
        return nullptr;
    const QList<QList<int>>& positions = area == kPzHead ? doc->m_headNotePositions : doc->m_footNotePositions;
    const int index = positions.value(row).value(column, -1);
    if (index < 0 || index >= doc->m_def.aNotes.size())
        return nullptr;
    return &doc->m_def.aNotes[index];
}

// Empty while the cursor is in the entry lines, so comparing it with a note name also tests the
// area.
QString CCwpzView::CurrentNoteName() const
{
    const CFormHeadNote* note = NoteAt(m_cur.nRow, m_cur.nColumn, m_cur.sArea);
    return note ? note->sNote : QString();
}

void CCwpzView::focusInEvent(QFocusEvent* e)
{
    CCwView::focusInEvent(e);
    // Back from another window, where a category may have been added.
    FollowVoucherCategories();
}

void CCwpzView::FollowVoucherCategories()
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || !doc->CategoryNotesOutdated())
        return;
    // The header carries the typed note values across the reload: read them first, write them back
    // after. In another order the reloaded notes would not receive what was typed.
    ReadNotesIntoHeader();
    doc->ReloadHeadNotes();
    WriteHeaderIntoNotes();
    ResetView();
    viewport()->update();
}

void CCwpzView::ReadNotesIntoHeader()
{
    if (CCwpzDoc* doc = GetCwpzDoc()) {
        // ForEachNote serves both ways: 0 moves note text into the header, 1 moves header values
        // into the notes.
        int direction = 0;
        doc->ForEachNote(&direction);
    }
}

void CCwpzView::WriteHeaderIntoNotes()
{
    if (CCwpzDoc* doc = GetCwpzDoc()) {
        int direction = 1;
        doc->ForEachNote(&direction);
    }
}

// ===== Reset, colour and carry-over flag ===========================================================

void CCwpzView::SelectCarryFlag()
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || !m_pCarryCombo)
        return;
    // The combo entries begin with the flag's number, so the number's digits select the entry.
    // When no entry matches, the selection stays as it was.
    const QString prefix = QString::number(doc->m_header.bz);
    for (int i = 0; i < m_pCarryCombo->count(); ++i) {
        if (m_pCarryCombo->itemText(i).startsWith(prefix)) {
            m_pCarryCombo->setCurrentIndex(i);
            return;
        }
    }
}

void CCwpzView::OnCarryFlagChosen()
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || !m_pCarryCombo || doc->m_bReadOnly)
        return;
    const QString text = m_pCarryCombo->currentText();
    // The flag is the part before the first blank: an entry starting with "2 " gives 2, and text
    // without a leading number gives 0.
    const int flag = text.section(QLatin1Char(' '), 0, 0).toInt();
    // Choosing the flag already in the header must not mark the voucher as modified.
    if (flag != doc->m_header.bz) {
        doc->m_header.bz = flag;
        m_bModified = 1;
    }
}

void CCwpzView::ResetView()
{
    CCwpzDoc* doc = GetCwpzDoc();
    SelectCarryFlag();
    // One totals row; the base takes its count from the document.
    m_nFootRows = 1;
    if (doc)
        doc->m_nTotalRows = 1;
    // In open mode 0 the cursor starts on the voucher number note. The anchor moves with it, so no
    // text is left selected between the two.
    if (doc && doc->m_nOpenMode == 0) {
        int line = 0, position = 0, footer = 0;
        if (doc->FindNoteByName(QStringLiteral("凭证号"), line, position, footer)) {
            m_cur.nRow = line;
            m_cur.nColumn = position;
            m_cur.nCaret = 0;
            m_cur.sArea = footer ? kPzFoot : kPzHead;
            m_anchor = m_cur;
        }
    }
    // Ends template filling, so IsCellEditable applies its locks by account kind again.
    m_bTemplateFilling = 0;
    CCwView::ResetView();
    ReadAccountTexts();
    ApplyCategoryColour();
    if (m_pPane)
        m_pPane->ResetView();
    // A narrow screen draws the class word narrower.
    const QScreen* screen = QGuiApplication::primaryScreen();
    int line = 0, position = 0, footer = 0;
    if (doc && screen && screen->geometry().width() <= 800
        && doc->FindNoteByName(QStringLiteral("凭证字"), line, position, footer)) {
        // The view's cell lists are separate from the document's note positions, so finding the
        // note does not prove that the cell exists; both are checked.
        QList<QList<KxNoteCell>>& cells = footer ? m_footCells : m_headCells;
        const CFormHeadNote* note = NoteAt(line, position, footer ? kPzFoot : kPzHead);
        // The last two digits of nColPecent are scaled by ten and moved back by ten: 25 gives 240,
        // and 1 gives 0. The clamp keeps a value such as 100 from starting at -10.
        if (note && line < cells.size() && position < cells[line].size())
            cells[line][position].nStart = std::max(0, (note->nColPecent % 100) * 10 - 10);
    }
}

// Looks up the cached text by trimmed code. Empty means unknown, not yet read or no code column;
// DrawCellCustom then falls back to the base drawing.
QString CCwpzView::ShownAccountText(int row) const
{
    const CCwpzDoc* doc = GetCwpzDoc();
    const int code = doc ? doc->Column(CCwDoc::COL_CODE) : -1;
    return code < 0 ? QString() : m_accountTexts.value(doc->m_rows.value(row).value(code).trimmed());
}

// Fills the cache of code and full name path for accounts not seen before. All missing accounts
// share one query that asks for each of their levels. It does nothing when the grid has a name
// column, since the text is drawn only without one.
void CCwpzView::ReadAccountTexts()
{
    CCwpzDoc* doc = GetCwpzDoc();
    const int code = doc ? doc->Column(CCwDoc::COL_CODE) : -1;
    if (!doc || !doc->m_pDb || code < 0 || doc->Column(CCwDoc::COL_NAME) >= 0)
        return;
    QString widths;
    const CCwPrj chart(doc->m_nBook);
    chart.GetCodeColumn(&widths);
    QStringList wanted;
    QVariantList prefixes;
    for (const QStringList& row : std::as_const(doc->m_rows)) {
        const QString account = row.value(code).trimmed();
        if (account.isEmpty() || m_accountTexts.contains(account) || wanted.contains(account))
            continue;
        wanted << account;
        int length = 0;
        // The widths add up level by level. With "4 2 2" and account 660201 the prefixes are 6602
        // and 660201; the next length, 8, is longer than the code and ends the loop.
        for (const QString& width : widths.split(u' ', Qt::SkipEmptyParts)) {
            length += width.toInt();
            if (length > account.size())
                break;
            // Accounts under the same parent share its prefix, which is bound once.
            if (!prefixes.contains(account.left(length)))
                prefixes << account.left(length);
        }
    }
    if (wanted.isEmpty())
        return;
    QString marks;
    // One placeholder for each bound prefix: three prefixes make "?,?,?". Both must stay equal in
    // number.
    for (int i = 0; i < prefixes.size(); ++i)
        marks += i ? QStringLiteral(",?") : QStringLiteral("?");
    const QString unit = doc->GetUnitCode();
    // Public accounts first: a unit's own record of the same code replaces it.
    const QString sql = QStringLiteral("Select rtrim(KNO),NA,rtrim(FNO) From ") + chart.GetTableName(doc->m_nBook)
                        + QStringLiteral(" Where KNO In (") + marks + QStringLiteral(")")
                        + AppendUnitCondition(2, &unit) + QStringLiteral(" Order By HDO");
    QStringList columns[3];
    bool ok = true;
    if (!prefixes.isEmpty())
        doc->m_pDb->QueryStringColumns(sql, QString(), prefixes, columns, 3, &ok);
    // Nothing is cached after a failed query, so the next call asks again for the same accounts.
    if (!ok)
        return;
    QHash<QString, std::pair<QString, QString>> found;
    // QHash::insert overwrites, so for a code returned twice the later row in query order wins.
    // The sort order therefore matters.
    for (int i = 0; i < columns[0].size(); ++i)
        found.insert(columns[0].at(i), {columns[1].value(i).trimmed(), columns[2].value(i)});
    for (const QString& account : std::as_const(wanted)) {
        QStringList names;
        QString at = account;
        // Climbs from the account to its parents, putting each name in front. If 660201 is
        // "Office" and its parent 6602 is "Admin", the names read Admin/Office. The limit of 16
        // ends the climb if parent codes form a loop, and a parent that was not found ends it too.
        while (found.contains(at) && names.size() < 16) {
            names.prepend(found.value(at).first);
            const QString parent = found.value(at).second;
            if (parent.isEmpty() || parent == at)
                break;
            at = parent;
        }
        // An account that was not found is stored with an empty text, so it is not queried again
        // on every call.
        m_accountTexts.insert(account, found.contains(account) ? account + u' ' + names.join(u'/') : QString());
    }
}

// Takes the background from the voucher's category. An empty class code, a category that cannot be
// loaded or an equal colour leaves the settings and the override mark untouched.
void CCwpzView::ApplyCategoryColour()
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc)
        return;
    const QString code = doc->m_header.GetClassCode();
    if (code.isEmpty())
        return;
    CVoucherCategory category;
    if (CVoucherCategory::LoadByCode(doc->m_pDb, code, &category) != 1)
        return;
    if (unsigned(category.BK) == m_settings.GetBackColor(false))
        return;
    m_settings.AltBackColor = unsigned(category.BK);
    m_settings.UseAltBackColor = 1;
    m_bColourOverridden = 1;
    viewport()->update();
}

// ===== Cells =======================================================================================

void CCwpzView::GetCellInfo(int row, int column, const QString& area, QString& text, QString& spec, int& width,
                            int& decimals)
{
    // The base fills every output; for notes only the input spec is replaced afterwards, so this
    // call has to come first.
    CCwView::GetCellInfo(row, column, area, text, spec, width, decimals);
    if (!PzIsNoteArea(area))
        return;
    const CFormHeadNote* note = NoteAt(row, column, area);
    const QString name = note ? note->sNote : QString();
    // Year, month, day, number and attachment count accept digits. Other notes, and a position
    // without a note, get the spec that excludes bars, square brackets and quotes.
    static const QStringList digits{QStringLiteral("制证年"), QStringLiteral("制证月"), QStringLiteral("制证日"),
                                    QStringLiteral("凭证号"), QStringLiteral("附件数")};
    if (digits.contains(name))
        spec = QStringLiteral("STRING DIGIT");
    else
        spec = QStringLiteral("STRING NOT |[]'\"");
}

// The order of the tests carries the rules: read-only comes first, then columns that are locked or
// free whatever the account, then the locks that depend on the row's account kind.
bool CCwpzView::IsCellEditable(int row, int column, const QString& area)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc)
        return false;
    if (PzIsNoteArea(area))
        return !doc->m_bReadOnly;
    if (area != kPzText || doc->m_bReadOnly)
        return false;
    const int id = PzColumnId(doc, column);
    // Ids 3 to 9 are not typed. The account name, id 3, is filled in by OnAccountEntered.
    if (id >= 3 && id <= 9)
        return false;
    // The summary stays editable even in a layout without an account column; the columns tested
    // below need one.
    if (id == 1)
        return true;
    const int account = doc->FindValueColumn(2);
    if (account < 0)
        return false;
    // While a template is being filled, the locks by account kind below do not apply.
    if (m_bTemplateFilling)
        return true;
    // Entering an account resets the row's kind, so an account of kind 1 or 2 cannot be replaced
    // while its row still has amounts.
    if (id == 2)
        return !(doc->RowHasAmounts(row) && HiddenCell(row, kPzKindCell).toInt() != 0);
    // These columns are typed only for plain accounts. For kinds 1 and 2 the amount can still
    // arrive through TakePaneAmount, which does not ask this method.
    if (id == 10 || id == 11 || id == 14 || id == 15 || id == 20 || id == 22)
        return HiddenCell(row, kPzKindCell).toInt() == 0;
    return true;
}

void CCwpzView::OnCellChanged(const QString& text, int row, int column, const QString& area)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc)
        return;
    if (PzIsNoteArea(area)) {
        const CFormHeadNote* note = NoteAt(row, column, area);
        // The result of the header check is dropped, so a header that does not pass yet does not
        // stop the edit from being taken.
        const QString name = note ? note->sNote : QString();
        (void)doc->CheckHeaderBeforeSave();
        if (name == QStringLiteral("凭证字")) {
            CLedgerBookContext context(doc->m_pDb, doc->m_nBook);
            const QString unit = doc->GetUnitCode();
            Q_UNUSED(text);
            QString exhausted;
            // A new category needs a number from its own class. The old number is replaced even if
            // none is available; it is then empty, and the reason is shown when one is given.
            doc->m_header.CER =
                context.GetNewVoucherNumber(false, doc->m_header.GetClassCode(), doc->m_header.TT, &unit, &exhausted);
            if (doc->m_header.CER.isEmpty() && !exhausted.isEmpty())
                KxError(exhausted);
            ApplyCategoryColour();
        }
        // The header may have changed beyond the edited cell, for instance by a new number, so all
        // the notes are written again before the repaint.
        WriteHeaderIntoNotes();
        if (m_pPane)
            m_pPane->UpdateScrollSizes(true);
        viewport()->update();
        return;
    }
    if (area != kPzText)
        return;
    // Id 2 starts the account check and ids 10 to 49 recalculate the row. Other columns, such as
    // the summary, have no dependent values.
    const int id = PzColumnId(doc, column);
    if (id == 2) {
        OnAccountEntered(row, column, text);
    } else if (id >= 10 && id <= 49) {
        RecalculateRow(text, row, column);
        RedrawTotals();
    }
}

// Works in three stages: clear what the old account left in the row, check the new one, then write
// its name, kind and bits. The stages must keep this order, because a refused account returns
// early or skips the last stage and must not leave old values behind.
void CCwpzView::OnAccountEntered(int row, int column, const QString& typed)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || row < 0 || row >= doc->m_rows.size())
        return;
    QString text = typed.trimmed();
    SetCurrentUnit(doc->GetUnitCode());
    const int nameColumn = doc->FindValueColumn(3);
    if (nameColumn >= 0)
        doc->m_rows[row][nameColumn].clear();
    SetHiddenCell(row, kPzNameCell, QString());
    SetHiddenCell(row, kPzBitsCell, QStringLiteral("0"));
    SetHiddenCell(row, kPzKindCell, QStringLiteral("0"));
    // Removes the mark of an unaccepted account; it is set again below if the new one fails too.
    if (row < doc->m_rowFlags.size() && column < doc->m_rowFlags[row].size())
        doc->m_rowFlags[row][column] = QLatin1Char('0');
    CCwPrj& chart = doc->m_account;
    if (!text.isEmpty()) {
        // When the chart already holds this code the check is skipped, and m_nLeafCheck still has
        // the result for it.
        if (text != chart.CodeValue()) {
            const QString unit = doc->GetUnitCode();
            doc->m_nLeafCheck = chart.CheckLeafAccount(doc->m_pDb, doc->m_nBook, &text, &unit);
        }
        const bool special = chart.GetProperty(CCwPrj::P_INTERFACE) != 0;
        const bool aux = chart.GetAuxGroupCount() > 0;
        if (doc->m_nLeafCheck == 1 && (special || aux)) {
            // An account with the interface property or auxiliary groups is refused in a row that
            // already has amounts. Clearing the chart values as well makes a second attempt at the
            // code run the check again.
            if (doc->RowHasAmounts(row)) {
                chart.ClearValues();
                text.clear();
            } else if (aux) {
                int others = 0;
                for (int r = 0; r < doc->m_rows.size(); ++r) {
                    if (r != row && doc->m_rows[r].value(column).trimmed() == text)
                        ++others;
                }
                // An account with auxiliary groups may stand in two rows at most. If rows 1 and 2
                // hold it, entering it in row 3 finds two others, empties the cell and stops.
                if (others >= 2) {
                    chart.ClearValues();
                    doc->m_rows[row][column].clear();
                    viewport()->update();
                    return;
                }
            }
            if (!text.isEmpty() && m_pPane)
                m_pPane->ShowLineDetail(row, kPzText);
        }
        if (text.isEmpty())
            doc->m_rows[row][column].clear();
    }
    // Asked only for codes not cached yet, so retyping a known account costs no query.
    if (!text.isEmpty() && !m_accountTexts.contains(text))
        ReadAccountTexts();
    if (!text.isEmpty()) {
        if (doc->m_nLeafCheck == 1) {
            const bool special = chart.GetProperty(CCwPrj::P_INTERFACE) != 0;
            // The interface property wins over auxiliary groups: an account with both gets kind 1,
            // not 2.
            if (special)
                SetHiddenCell(row, kPzKindCell, QStringLiteral("1"));
            else if (chart.GetAuxGroupCount() > 0)
                SetHiddenCell(row, kPzKindCell, QStringLiteral("2"));
            // Accounts with auxiliary groups keep the bits at 0. For others, quantity 1 and
            // foreign 1 give 1 + 2 = 3.
            if (chart.GetAuxGroupCount() == 0)
                SetHiddenCell(row, kPzBitsCell,
                              QString::number(chart.GetProperty(CCwPrj::P_QUANTITY)
                                              + 2 * chart.GetProperty(CCwPrj::P_FOREIGN)));
        } else {
            // A code that fails the check stays in the cell, marked and with a beep, so that it
            // can be corrected.
            if (row < doc->m_rowFlags.size() && column < doc->m_rowFlags[row].size())
                doc->m_rowFlags[row][column] = QLatin1Char('1');
            QApplication::beep();
        }
        // A result other than 0 and 1 still has a name to show, although the account was not
        // accepted.
        if (doc->m_nLeafCheck != 0) {
            SetHiddenCell(row, kPzNameCell, chart.NameValue());
            if (nameColumn >= 0)
                doc->m_rows[row][nameColumn] = chart.NameValue();
        }
    }
    viewport()->update();
}

// Rebuilds the grid when the accounts in the rows call for other columns than the present ones. It
// does nothing while the bits agree, so it can be called on every leave of an account cell.
void CCwpzView::SyncColumnMode()
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc)
        return;
    const int bits = doc->GetRowColumnBits();
    if (bits == doc->GetColumnBits())
        return;
    ReadNotesIntoHeader();
    QList<CVoucherLine> lines;
    QString flags;
    // The rows must be turned into lines while the old columns are in force. After LoadFormat the
    // same cell index can mean another value.
    doc->CollectLinesFromRows(lines, flags);
    doc->SetColumnBits(bits);
    doc->LoadFormat();
    doc->m_rows.clear();
    doc->m_rowFlags.clear();
    doc->FillRowsFromLines(lines, flags);
    // At least one row is kept, so the cursor has a line to stand on.
    if (doc->m_rows.isEmpty())
        doc->AppendEmptyRow();
    WriteHeaderIntoNotes();
    // ResetView can move the cursor to the number note, so the position is saved here and put back
    // afterwards.
    const KxFormCell keep = m_cur;
    ResetView();
    m_nBodyRows = std::max(1, int(doc->m_rows.size()));
    m_cur = keep;
    // The new layout may have fewer columns: with 8 shown, a cursor on column 9 goes to 7.
    m_cur.nColumn = std::clamp(m_cur.nColumn, 0, std::max(0, doc->m_nShownColumns - 1));
    m_cur.nRow = std::clamp(m_cur.nRow, 0, m_nBodyRows - 1);
    m_anchor = m_cur;
    UpdateCellState();
    UpdateScrollSizes(true);
    viewport()->update();
}

// Copies the summary of the row above into a row that is still empty. The first row has none
// above, and an empty one is not offered.
void CCwpzView::OfferSummaryAbove(int row, int column)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || doc->m_bReadOnly || !m_bEditable || row <= 0 || row >= doc->m_rows.size()
        || !IsCellEditable(row, column, kPzText) || !doc->IsRowEmpty(row, false))
        return;
    const QString above = doc->m_rows.value(row - 1).value(column);
    if (above.trimmed().isEmpty())
        return;
    SetCellText(row, column, kPzText, above);
    m_anchor = m_cur;
    // Anchor at the start and caret at the end select the whole offer, so typing replaces it.
    m_anchor.nCaret = 0;
    m_cur.nCaret = GbkLength(above);
}

// Runs before a save, so a summary that was only offered and never touched is not stored as if it
// had been typed.
void CCwpzView::WithdrawUntouchedOffer()
{
    CCwpzDoc* doc = GetCwpzDoc();
    const int summary = doc ? doc->FindValueColumn(1) : -1;
    if (summary < 0 || !doc->WithdrawSummaryOffers())
        return;
    // The cell in hand lost its offer: nothing typed there is left to report.
    if (m_edit.nColumn == summary && m_edit.sArea == kPzText && doc->m_rows.value(m_edit.nRow).value(summary).isEmpty())
        m_strEditText.clear();
    // The withdrawn text is gone, so caret and anchor go back to the start instead of pointing
    // past the end.
    if (m_cur.nColumn == summary && m_cur.sArea == kPzText && doc->m_rows.value(m_cur.nRow).value(summary).isEmpty())
        m_cur.nCaret = m_anchor.nCaret = 0;
}

void CCwpzView::OnLeaveCell(int row, int column, const QString& area)
{
    CCwView::OnLeaveCell(row, column, area);
    CCwpzDoc* doc = GetCwpzDoc();
    // The columns are adjusted on leaving the account cell, not during typing, because the change
    // clears and refills all rows.
    if (doc && area == kPzText && column == doc->FindValueColumn(2) && IsCellEditable(row, column, area))
        SyncColumnMode();
}

void CCwpzView::OnCurrentCellChanged(int row, int column, const QString& area)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc)
        return;
    // A note belongs to no entry line; row -1 tells the pane so.
    if (PzIsNoteArea(area)) {
        CCwView::OnCurrentCellChanged(row, column, area);
        if (m_pPane)
            m_pPane->ShowLineDetail(-1, area);
        return;
    }
    if (area == kPzText && PzColumnId(doc, column) == 1)
        OfferSummaryAbove(row, column);
    // The rate is looked up only when the row's bits include 2, the foreign part, and the cell may
    // be edited.
    if (area == kPzText && PzColumnId(doc, column) == 15 && IsCellEditable(row, column, area)
        && (HiddenCell(row, kPzBitsCell).toInt() & 2) && doc->FindValueColumn(2) >= 0) {
        // The rate of a valid date is filled in.
        if (doc->CheckHeaderBeforeSave().isEmpty()) {
            FillExchangeRate(row, column, doc->m_rows.value(row).value(doc->FindValueColumn(2)), doc->m_header.T);
            return;
        }
    }
    if (m_pPane)
        m_pPane->ShowLineDetail(row, area);
    if (!m_bEditable || !m_pPane)
        return;
    // The pane is locked by default; only the branch below opens it, so every early return leaves
    // it closed.
    m_pPane->m_bEditable = 0;
    const int debit = doc->FindValueColumn(20);
    const int credit = doc->FindValueColumn(22);
    if (doc->m_account.GetAuxGroupCount() > 0 && area == kPzText && PzColumnId(doc, column) >= 20 && debit >= 0
        && credit >= 0) {
        // Direction 0 means that no side is chosen yet. The cursor's column decides it: 1 for
        // debit, -1 for credit. Another column leaves it open and the pane locked.
        if (doc->m_nDirection == 0) {
            if (column == debit)
                doc->m_nDirection = 1;
            else if (column == credit)
                doc->m_nDirection = -1;
            else
                return;
            m_pPane->SyncRowCount();
        }
        // Only the chosen side can be edited: with direction 1 the pane opens on the debit column
        // and stays locked on credit.
        m_pPane->m_bEditable = ((column == debit && doc->m_nDirection == 1)
                                || (column == credit && doc->m_nDirection == -1))
                                   ? 1
                                   : 0;
    }
}

// ===== Balancing, F2 and Enter =====================================================================

double CCwpzView::BalanceDifference() const
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc)
        return 0;
    const int debit = doc->FindValueColumn(20);
    const int credit = doc->FindValueColumn(22);
    double d = 0;
    // A positive result means debits exceed credits, and a missing column counts as 0. Rounding
    // after each row keeps binary fractions from adding up: 0.10 and 0.20 debit against 0.30
    // credit give exactly 0.
    for (const QStringList& row : doc->m_rows) {
        const double diff = (debit >= 0 ? TextToDouble(row.value(debit)) : 0.0)
                            - (credit >= 0 ? TextToDouble(row.value(credit)) : 0.0);
        d = RoundDouble(d + diff, 2);
    }
    return d;
}

void CCwpzView::FillBalancingAmount()
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc)
        return;
    const int debit = doc->FindValueColumn(20);
    const int credit = doc->FindValueColumn(22);
    const int row = m_cur.nRow;
    if (row < 0 || row >= doc->m_rows.size())
        return;
    // With both sides filled there is no open side to balance.
    if (!doc->m_rows[row].value(debit).trimmed().isEmpty() && !doc->m_rows[row].value(credit).trimmed().isEmpty())
        return;
    if (!IsCellEditable(row, m_cur.nColumn, kPzText))
        return;
    // The row's own value does not count towards the difference it balances.
    doc->m_rows[row][m_cur.nColumn].clear();
    const double d = BalanceDifference();
    // The credit side takes the difference as it is, the debit side its negative. Debits of 500
    // against credits of 300 give d = 200: a credit cell gets 200, a debit cell -200.
    QString text = FormatNumber(m_cur.nColumn == credit ? d : -d, 0, 0, 2, false);
    // Cell text is kept without digit grouping.
    text.remove(QLatin1Char(','));
    SetCellText(row, m_cur.nColumn, kPzText, text);
    OnCellChanged(text, row, m_cur.nColumn, kPzText);
    OnCurrentCellChanged(row, m_cur.nColumn, kPzText);
    // With the edit text equal to the cell, CommitEdit sees no change and does not report the
    // amount a second time.
    m_strEditText = text;
    PlaceCaret(row, m_cur.nColumn, text.toUtf8().size(), kPzText, -1, -1, true);
    m_bModified = 1;
    viewport()->update();
}

// Writes an amount from the detail pane into the current cell. It does not ask IsCellEditable,
// because accounts with details are locked there against typing.
void CCwpzView::TakePaneAmount(const QString& text)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || m_cur.sArea != kPzText || m_cur.nRow < 0 || m_cur.nRow >= doc->m_rows.size())
        return;
    SetCellText(m_cur.nRow, m_cur.nColumn, kPzText, text);
    RecalculateRow(text, m_cur.nRow, m_cur.nColumn);
    // If this cell is being edited, its remembered text must follow, or CommitEdit would take the
    // pane's amount for typing.
    if (m_edit.SameCell(m_cur))
        m_strEditText = text;
    RedrawTotals();
    PlaceCaret(m_cur.nRow, m_cur.nColumn, 0, m_cur.sArea, -1, -1, true);
    m_bModified = 1;
    viewport()->update();
}

// Mode 0 is the search for a free number, mode 1 the one for the highest.
void CCwpzView::FillNumber(int mode)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || doc->m_bReadOnly)
        return;
    FillVoucherNumber(doc->m_header, mode);
    ApplyCategoryColour();
}

// What F2 does depends on the cell: a number note is filled, a summary opens for typing and an
// amount is balanced. Everything else in the lines, and any line of a read-only voucher, goes to
// the account search.
int CCwpzView::ShowCurrentCellChoices()
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc)
        return 0;
    if (PzIsNoteArea(m_cur.sArea)) {
        if (CurrentNoteName() == QStringLiteral("凭证号")) {
            FillNumber(0);
            return 1;
        }
        // Naming CThirdView directly passes over whatever CCwView does for this call.
        return CThirdView::ShowCurrentCellChoices();
    }
    if (m_cur.sArea == kPzText && !doc->m_bReadOnly) {
        const int id = PzColumnId(doc, m_cur.nColumn);
        if (id == 1) {
            BeginCellEdit();
            return 1;
        }
        if (id == 20 || id == 22) {
            FillBalancingAmount();
            return 1;
        }
    }
    OnCommand(ID_CW_FIND_ACCOUNT);
    return 1;
}

bool CCwpzView::GetCellChoices(int mode, int& handled, QSize& size, int row, int column, const QString& area)
{
    CCwpzDoc* doc = GetCwpzDoc();
    const CFormHeadNote* note = doc && area != kPzText ? NoteAt(row, column, area) : nullptr;
    // The categories are read each time: one added meanwhile is offered at once.
    const bool categoryCell = note && note->sNote == QStringLiteral("凭证字");
    // A list that is already filled is left to the base, except for the category, which is cleared
    // and read again.
    if (!doc || !m_bEditable || area == kPzText || !Choices() || (Choices()->count() > 0 && !categoryCell))
        return CCwView::GetCellChoices(mode, handled, size, row, column, area);
    const QString name = note ? note->sNote : QString();
    QString text, spec;
    int width = 0, decimals = 0;
    GetCellInfo(row, column, area, text, spec, width, decimals);
    if (name == QStringLiteral("凭证字")) {
        // Mode 0 offers the list whatever the cell holds; other modes offer it only for an empty
        // cell.
        if (mode != 0 && !text.trimmed().isEmpty())
            return false;
        Choices()->clear();
        QList<CVoucherCategory> categories;
        CVoucherCategory::LoadVoucherCategories(doc->m_pDb, &categories);
        for (const CVoucherCategory& c : categories)
            Choices()->addItem(c.CNO);
        return Choices()->count() > 0;
    }
    if (name == QStringLiteral("出纳员")) {
        // Text that already names a known operator needs no list; unknown text still gets one.
        if (mode != 0 && !text.trimmed().isEmpty() && LookupOperator(text.trimmed(), nullptr, 0, nullptr) > 0)
            return false;
        const CKxTabArray& operators = KxTabState().Operators();
        for (int i = 0; i < operators.size(); ++i)
            Choices()->addItem(QStringLiteral("%1 %2").arg(operators[i].CodeValue(), operators[i].NameValue()));
        return Choices()->count() > 0;
    }
    return false;
}

// Returning true ends the key here; false lets keyPressEvent pass it to the base. Call it after
// CommitEdit, since it relies on the account check being up to date.
bool CCwpzView::OnEnterKey()
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc)
        return false;
    if (PzIsNoteArea(m_cur.sArea) && CurrentNoteName() == QStringLiteral("凭证字"))
        return SyncCellEditor() != 0;
    // The cell holds exactly the account that was last checked and accepted, so nothing is left to
    // decide and the key goes on.
    if (m_cur.sArea == kPzText && m_cur.nColumn == doc->FindValueColumn(2) && doc->m_nLeafCheck == 1
        && doc->m_rows.value(m_cur.nRow).value(m_cur.nColumn).trimmed() == doc->m_account.CodeValue())
        return false;
    return CCwView::OnEnterKey();
}

// ===== Drawing =====================================================================================

QString CCwpzView::PageSuffix(int firstRow) const
{
    const int r = Layout(true).RowsPerPage();
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || r <= 0)
        return QString();
    const int n = int(doc->m_rows.size());
    // Rounds up: 13 rows at 5 to a page make 3 pages, and a page starting at row 5 is marked
    // (2/3). A voucher of one page gets no mark.
    const int pages = (n + r - 1) / r;
    if (pages <= 1)
        return QString();
    return QStringLiteral("(%1/%2)").arg(firstRow / r + 1).arg(pages);
}

void CCwpzView::PrepareNote(CFormHeadNote& note, KxFormPaint& dc)
{
    CCwView::PrepareNote(note, dc);
    // When printing adds a page mark to the number, the suffix note moves by 4 to make room for
    // it.
    if (dc.printing && note.sNote == QStringLiteral("凭证号后缀") && !PageSuffix(Layout(true).nFirstRow).isEmpty())
        note.nColPecent += 4;
}

bool CCwpzView::DrawCellCustom(KxFormPaint& dc, int row, int column, const QString& area)
{
    CCwpzDoc* doc = GetCwpzDoc();
    // Without a name column, the code cell shows the code together with its full name path. The
    // document still holds only the code.
    if (doc && area == kPzText && column == doc->Column(CCwDoc::COL_CODE) && doc->Column(CCwDoc::COL_NAME) < 0) {
        const QString text = ShownAccountText(row);
        if (!text.isEmpty()) {
            const int position = doc->m_columnPositions.value(column, -1);
            DrawCellTextByName(row, column, dc, text, doc->m_aligns.value(position), area, 0,
                               doc->m_wraps.value(position));
            return true;
        }
    }
    if (!doc || !PzIsNoteArea(area))
        return CCwView::DrawCellCustom(dc, row, column, area);
    const CFormHeadNote* note = NoteAt(row, column, area);
    if (!note)
        return CCwView::DrawCellCustom(dc, row, column, area);
    const QList<QStringList>& texts = area == kPzHead ? doc->m_headNoteTexts : doc->m_footNoteTexts;
    const QList<QList<KxNoteCell>>& cells = area == kPzHead ? m_headCells : m_footCells;
    const int start = cells.value(row).value(column).nStart;
    QString text = texts.value(row).value(column);
    if (note->sNote == QStringLiteral("凭证字")) {
        // Pads on the left to six characters: a word of one character gets five blanks in front.
        text = QStringLiteral("%1").arg(text, 6);
    } else if (note->sNote == QStringLiteral("出纳员")) {
        // The note stores the operator's code; the name replaces it only on display, and an
        // unknown code is shown as it is.
        const QString name = GetOperatorName(text);
        if (!name.isEmpty())
            text = name;
    } else if (note->sNote == QStringLiteral("凭证号") && dc.printing) {
        text += PageSuffix(Layout(true).nFirstRow);
    } else {
        return CCwView::DrawCellCustom(dc, row, column, area);
    }
    DrawCellTextByName(row, start, dc, text, QStringLiteral("PERCENT"), area, 0, 0);
    return true;
}

void CCwpzView::SumAmounts(int from, int to, double& debit, double& credit) const
{
    CCwpzDoc* doc = GetCwpzDoc();
    debit = credit = 0;
    if (!doc)
        return;
    const int d = doc->FindValueColumn(20);
    const int c = doc->FindValueColumn(22);
    // The range excludes its end and is cut to the existing rows: from 10 to 20 with 13 rows adds
    // rows 10 to 12.
    for (int r = std::max(0, from); r < to && r < doc->m_rows.size(); ++r) {
        if (d >= 0)
            debit += TextToDouble(doc->m_rows[r].value(d));
        if (c >= 0)
            credit += TextToDouble(doc->m_rows[r].value(c));
    }
}

QString CCwpzView::DifferenceText(int from, int to) const
{
    double debit = 0, credit = 0;
    SumAmounts(from, to, debit, credit);
    // The sums are not rounded, so differences up to 0.001 count as balanced; otherwise binary
    // fractions could show a difference of 0.00.
    if (std::fabs(debit - credit) <= 0.001)
        return QString();
    return QStringLiteral("借-贷=") + FormatNumber(debit - credit, 0, 2, 2, false);
}

void CCwpzView::DrawTotalColumnLines(KxFormPaint& dc)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || m_nFootRows <= 0)
        return;
    const int account = doc->FindValueColumn(2);
    if (account >= 0)
        DrawHeadingCell(dc, QStringLiteral("合      计"), account, 0, account, m_nFootRows - 1, kPzFormFoot,
                        QStringLiteral("MID"));
    for (int id : {2, 20, 22})
        DrawTotalColumnLine(doc->FindValueColumn(id), dc);
}

void CCwpzView::DrawTotals(KxFormPaint& dc)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || m_nFootRows <= 0)
        return;
    int from = 0;
    int to = int(doc->m_rows.size());
    if (dc.printing) {
        const CKxFormLayout& L = Layout(true);
        // On paper the sum always ends with the page. Print flag 1 also starts it there: for 10
        // rows to a page and first row 10 it covers rows 10 to 19, without the flag rows 0 to 19.
        // On screen all rows count.
        if (doc->m_def.nPrintFlags & 1)
            from = L.nFirstRow;
        if (L.RowsPerPage() > 0)
            to = std::min(to, L.nFirstRow + L.RowsPerPage());
    }
    double debit = 0, credit = 0;
    SumAmounts(from, to, debit, credit);
    const int summary = doc->FindValueColumn(1);
    const QString difference = DifferenceText(from, to);
    // The difference uses the summary column of the totals row, which stays empty while the
    // voucher balances.
    if (!difference.isEmpty() && summary >= 0)
        DrawHeadingCell(dc, difference, summary, 0, summary, m_nFootRows - 1, kPzFormFoot, QStringLiteral("LEFT"));
    const int d = doc->FindValueColumn(20);
    const int c = doc->FindValueColumn(22);
    if (d >= 0)
        DrawHeadingCell(dc, FormatNumber(debit, 0, 2, 2, false), d, 0, d, m_nFootRows - 1, kPzFormFoot,
                        QStringLiteral("RIGHT"));
    if (c >= 0)
        DrawHeadingCell(dc, FormatNumber(credit, 0, 2, 2, false), c, 0, c, m_nFootRows - 1, kPzFormFoot,
                        QStringLiteral("RIGHT"));
}

void CCwpzView::paintEvent(QPaintEvent* e)
{
    CCwView::paintEvent(e);
}

// ===== Commands ====================================================================================

void CCwpzView::OnPrepareContextMenu(QMenu* menu)
{
    CCwView::OnPrepareContextMenu(menu);
    QAction* before = LedgerMenuAnchor(menu);
    // The callbacks lead to the view's own command methods, so a menu item follows the same
    // conditions as its key.
    InsertLedgerMenuItems(
        menu, before, {
        {ID_PZ_FREE_NUMBER, "查找连续可用凭证号(&Y)\tF2"},
        {ID_PZ_MAX_NUMBER, "查找最大凭证号(&M)\tCtrl+F2"},
        {ID_CW_FIND_ACCOUNT, "会计科目(&S)...\tF2"},
        {ID_CW_DETAIL_BOOK, "查分类账"},
        {ID_PZ_CASH_FLOW, "现金流量表 ..."},
        {ID_PZ_TEMPLATE, "分录模板..."},
        {ID_PZ_SAVE_AS_TEMPLATE, "保存为分录模板..."},
        {0, nullptr},
        {ID_PZ_REVIEW, "复核/取消复核\tF11"},
        {0, nullptr},
        {ID_PZ_PREVIOUS, "上一张凭证\tCtrl+PaUp"},
        {ID_PZ_NEXT, "下一张凭证\tCtrl+PaDn"},
        {ID_PZ_SWITCH_PANE, "窗口切换\tF6"},
        {0, nullptr},
        },
        this, [this](int id) { return IsCommandEnabled(id); }, [this](int id) { OnCommand(id); });
}

bool CCwpzView::IsModuleCommandEnabled(int id)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc)
        return false;
    switch (id) {
    case ID_PZ_TEMPLATE:
        // A document without a module number is checked against module 1.
        return m_cur.sArea == kPzText && HasModuleRight(doc->m_nModule ? doc->m_nModule : 1, QStringLiteral("12"))
               && !doc->m_bReadOnly && LedgerTools()->HasTemplateDialogs();
    case ID_PZ_MAX_NUMBER:
    case ID_PZ_FREE_NUMBER:
        return IsOnNumberNote();
    case ID_CW_DETAIL_BOOK: {
        const int account = doc->FindValueColumn(2);
        // The detail book needs an account, so a row with an empty code does not enable it.
        return m_cur.sArea == kPzText && account >= 0
               && !doc->m_rows.value(m_cur.nRow).value(account).trimmed().isEmpty()
               && HasModuleRight(doc->m_nBook, QStringLiteral("30"));
    }
    case ID_PZ_CASH_FLOW:
        // Without cash-flow items the voucher has nothing to assign.
        return CashFlowItems() && HasModuleRight(doc->m_nBook, QStringLiteral("40"));
    case ID_PZ_REVIEW: {
        // The state is asked of a copy, so the document's header stays as it is whatever happens
        // to the argument.
        const CVoucherHeader copy = doc->m_header;
        return GetReviewState(copy) != 0;
    }
    case ID_PZ_SAVE_AS_TEMPLATE:
        return HasModuleRight(doc->m_nBook, QStringLiteral("15")) && LedgerTools()->HasTemplateDialogs();
    default:
        return CCwView::IsModuleCommandEnabled(id);
    }
}

// The module commands are answered by IsModuleCommandEnabled directly. Browsing, pane switching
// and page setup are enabled even when there is no document.
bool CCwpzView::IsCommandEnabled(int id)
{
    switch (id) {
    case ID_PZ_TEMPLATE:
    case ID_PZ_MAX_NUMBER:
    case ID_PZ_FREE_NUMBER:
    case ID_CW_FIND_ACCOUNT:
    case ID_CW_DETAIL_BOOK:
    case ID_PZ_CASH_FLOW:
    case ID_PZ_REVIEW:
    case ID_PZ_SAVE_AS_TEMPLATE:
        return IsModuleCommandEnabled(id);
    case ID_PZ_PREVIOUS:
    case ID_PZ_NEXT:
    case ID_PZ_SWITCH_PANE:
    case ID_PZ_NEXT_PANE:
    case 57605:
        return true;
    default:
        return CCwView::IsCommandEnabled(id);
    }
}

bool CCwpzView::OnCommand(int id)
{
    switch (id) {
    case ID_PZ_MAX_NUMBER:
        // A disabled command still counts as handled, so it does not travel on to the base.
        if (IsCommandEnabled(id))
            FillNumber(1);
        return true;
    case ID_PZ_FREE_NUMBER:
        if (IsCommandEnabled(id) && CurrentNoteName() == QStringLiteral("凭证号"))
            FillNumber(0);
        return true;
    case ID_PZ_TEMPLATE:
        OnVoucherFromTemplate();
        return true;
    case ID_PZ_SAVE_AS_TEMPLATE:
        OnSaveAsTemplate();
        return true;
    case ID_PZ_CASH_FLOW:
        OnVoucherCashFlow();
        return true;
    case ID_PZ_REVIEW:
        if (IsCommandEnabled(id))
            OnReview();
        return true;
    case ID_PZ_PREVIOUS:
    case ID_PZ_NEXT:
        OnBrowse(id == ID_PZ_NEXT ? 1 : 0);
        return true;
    case ID_PZ_SWITCH_PANE:
    case ID_PZ_NEXT_PANE:
        if (m_pPane)
            m_pPane->setFocus();
        return true;
    case 57605:
        OnPageSetup();
        return true;
    case 57603:
        // The save reaches the document; a refused one points at its cell.
        if (CCwpzDoc* doc = GetCwpzDoc()) {
            // Offers are withdrawn before the commit; the other way round, an untouched offer
            // could be reported as typed text.
            WithdrawUntouchedOffer();
            CommitEdit();
            // Cleared before each save, so ShowSaveFailure reacts only to a failure of this one.
            doc->m_nFailedRow = -1;
            // The document receives the command only if the base did not handle it.
            const bool handled = CCwView::OnCommand(id) || doc->RouteCommand(id);
            ShowSaveFailure();
            viewport()->update();
            return handled;
        }
        return false;
    default:
        return CCwView::OnCommand(id);
    }
}

void CCwpzView::CommitEdit()
{
    // Only an edit in the current cell is taken; any other state means there is nothing to commit.
    if (!m_bEditable || !m_edit.SameCell(m_cur))
        return;
    QString present, spec;
    int width = 0, decimals = 0;
    GetCellInfo(m_cur.nRow, m_cur.nColumn, m_cur.sArea, present, spec, width, decimals);
    if (present != m_strEditText) {
        // The remembered text is updated before the report, so a further commit during
        // OnCellChanged finds no change and does not repeat it.
        m_strEditText = present;
        OnCellChanged(present, m_cur.nRow, m_cur.nColumn, m_cur.sArea);
    }
}

void CCwpzView::ShowSaveFailure()
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || doc->m_nFailedRow < 0)
        return;
    const int row = doc->m_nFailedRow;
    // The credit column first recomputes the direction of the line.
    const int credit = doc->FindValueColumn(22);
    if (credit >= 0)
        SetCurrentCell(row, credit, kPzText);
    int column = doc->m_nFailedColumn;
    // Without a named column the direction decides: positive points at debit, otherwise credit. It
    // is read only now, after the move above has set it.
    if (column < 0)
        column = doc->m_nDirection > 0 ? doc->FindValueColumn(20) : credit;
    if (column >= 0)
        SetCurrentCell(row, column, kPzText);
    // The pane comes last, because moving the cursor in this view makes the pane show that line
    // again.
    if (m_pPane && doc->m_nFailedPaneRow >= 0 && doc->m_nFailedPaneColumn >= 0)
        m_pPane->SetCurrentCell(doc->m_nFailedPaneRow, doc->m_nFailedPaneColumn, kPzText);
}

void CCwpzView::OnReview()
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc)
        return;
    SetCurrentCell(0, 0, kPzText);
    // Kept to see whether the toggle really changed the reviewer. The message appears only then,
    // and an empty reviewer afterwards means that the review was cancelled.
    const QString reviewer = doc->m_header.OPN;
    if (ToggleReview(doc->m_header, doc->m_strReviewer)) {
        if (doc->m_header.OPN != reviewer)
            doc->ShowDoneMessage(doc->m_header.CER, doc->m_header.OPN.isEmpty() ? QStringLiteral("已取消复核")
                                                                                 : QStringLiteral("已复核"));
        OnRefresh();
        // Repeats the handling of the current cell after the refresh, so the pane and its lock
        // match the reloaded voucher.
        OnCurrentCellChanged(m_cur.nRow, m_cur.nColumn, m_cur.sArea);
        if (m_pPane)
            m_pPane->viewport()->update();
    }
    viewport()->update();
}

void CCwpzView::OnBrowse(int direction)
{
    // 1 goes to the next voucher and 0 to the previous one. Pane, carry flag and colour are
    // brought up to date after it, since they depend on the voucher shown.
    BrowseAdjacent(direction);
    if (m_pPane)
        m_pPane->ShowLineDetail(0, kPzText);
    SelectCarryFlag();
    ApplyCategoryColour();
}

void CCwpzView::OnPageSetup()
{
    CCwView::OnCommand(57605);
    if (!m_pPane)
        return;
    // The pane takes over the page settings of this view but keeps its own field mode, key and
    // column widths. They are saved aside because the assignment overwrites the whole settings
    // object; without the key the pane would store under this view's entry.
    const QString field = m_pPane->m_settings.FieldMode;
    const int key = m_pPane->m_nSettingsKey;
    m_pPane->m_settings = m_settings;
    m_pPane->m_settings.FieldMode = field;
    m_pPane->m_nSettingsKey = key;
    m_pPane->m_settings.SetColumnWidths(m_pPane->m_widths);
    if (CCwpzDoc* doc = GetCwpzDoc(); doc && doc->m_pDb)
        (void)m_pPane->m_settings.Save(doc->m_pDb, key, field);
    m_pPane->UpdateScrollSizes(true);
}

bool CCwpzView::PrintVoucherAttachments(bool overprint)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || !m_pPane)
        return true;
    if (doc->m_paneOptions[2]) {
        for (int r = 0; r < doc->m_rows.size(); ++r) {
            // The line is shown before the test, because the group count is read from the shared
            // account object, which must stand for this row.
            m_pPane->ShowLineDetail(r, kPzText);
            if (doc->m_account.GetAuxGroupCount() <= 0)
                continue;
            // Direct printing is switched on just for this one command, so later prints from the
            // pane are not affected.
            m_pPane->m_bDirectPrint = 1;
            m_pPane->OnCommand(overprint ? 43400 : 57607);
            m_pPane->m_bDirectPrint = 0;
        }
    }
    // The loop leaves the pane on the last row, so it is set back to the cursor's line, or to none
    // when the cursor is on a note.
    m_pPane->ShowLineDetail(m_cur.sArea == kPzText ? m_cur.nRow : -1, m_cur.sArea);
    viewport()->update();
    return true;
}

void CCwpzView::keyPressEvent(QKeyEvent* e)
{
    // Only these three modifiers are compared. The keypad flag is dropped, so Enter on the number
    // pad counts as unmodified.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Tab moves on as Enter does: it takes what was typed and decides on the account first.
    if (mods == Qt::NoModifier && e->key() == Qt::Key_Tab) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        keyPressEvent(&enter);
        // The acceptance of the substitute event is copied back, so Qt treats Tab just as it would
        // have treated Enter.
        e->setAccepted(enter.isAccepted());
        return;
    }
    int command = 0;
    if (mods == Qt::NoModifier && e->key() == Qt::Key_F11)
        command = ID_PZ_REVIEW;
    else if (mods == Qt::ControlModifier && e->key() == Qt::Key_PageUp)
        command = ID_PZ_PREVIOUS;
    else if (mods == Qt::ControlModifier && e->key() == Qt::Key_PageDown)
        command = ID_PZ_NEXT;
    else if (mods == Qt::ControlModifier && e->key() == Qt::Key_F2)
        command = ID_PZ_MAX_NUMBER;
    else if (mods == Qt::NoModifier && e->key() == Qt::Key_F6)
        command = ID_PZ_SWITCH_PANE;
    if (command) {
        OnCommand(command);
        e->accept();
        return;
    }
    // While the choice list is open, Enter belongs to it and goes to the base untouched.
    if (mods == Qt::NoModifier && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && m_bEditable
        && !IsChoiceListVisible()) {
        // What was typed is taken first: Enter decides on the account it makes.
        CommitEdit();
        if (OnEnterKey()) {
            e->accept();
            return;
        }
    }
    CCwView::keyPressEvent(e);
}

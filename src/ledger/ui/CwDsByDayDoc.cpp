/*
 * Opens a range of dates as an editable grid of ledger lines, where a row carries its own month,
 * day, voucher number and bill number, and writes the grid back to the book. The document chooses
 * the dates, fills rows from a CLedgerBookContext and, on save, turns them back into parallel
 * headers and lines. The view decides which cells accept input and reacts to edits, while the
 * dialog collects the dates. Document and view share hidden cells that sit after the shown
 * columns, at m_nShownColumns plus an index, so those positions move whenever the layout changes.
 * A span fingerprint taken at load time is handed back at save time.
 */
#include "CwDsByDayDoc.h"

#include "BusyWindow.h"
#include "CwDsDoc.h"
#include "CwDsShared.h"
#include "KxCommandEvent.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxDocTemplate.h"
#include "KxLayout.h"
#include "KxLogTask.h"
#include "KxMenus.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"
#include "VoucherRows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Area name the view tests for. Cells of other areas are reported as editable and keep the base
// class colours and drawing.
const QString kDayText = QStringLiteral("TEXT");

// One runner shared by the whole process, built on first use. While it is empty, ChoosePeriod
// shows the built-in dialog.
CCwDsByDayDoc::PeriodDialogRunner& DayPeriodDialog()
{
    static CCwDsByDayDoc::PeriodDialogRunner runner;
    return runner;
}

} // namespace

// ===== CCwDsByDayDoc ===============================================================================

CCwDsByDayDoc::CCwDsByDayDoc()
{
    m_nBook = 2;
}

CCwDsByDayDoc::~CCwDsByDayDoc() = default;

// Swaps the shared runner and returns the previous one, so a caller can put it back afterwards.
// Passing an empty runner brings the built-in dialog back.
CCwDsByDayDoc::PeriodDialogRunner CCwDsByDayDoc::SetPeriodDialogRunner(PeriodDialogRunner runner)
{
    PeriodDialogRunner before = DayPeriodDialog();
    DayPeriodDialog() = std::move(runner);
    return before;
}

// Returns a reference, not a copy: with a template, what SaveOpenMode writes becomes the starting
// values of the next document made from the same template. Without one, the values stay in this
// document.
QStringList& CCwDsByDayDoc::OpenParameters()
{
    return m_pTemplate ? m_pTemplate->m_openModes : m_ownParameters;
}

void CCwDsByDayDoc::InitDocument()
{
    m_nBook = 2;
    // A database assigned before initialisation is kept; the context's database is only the
    // fallback.
    if (!m_pDb)
        m_pDb = KxContext().GetDatabase();
    m_nExtraCells = DD_CELLS;
    QStringList& parameters = OpenParameters();
    // The at() calls below need a list of at least four entries. Their order is from date, to
    // date, external flag, range flag, and SaveOpenMode has to write them in the same order.
    cwds::DefaultOpenParameters(parameters, 4);
    m_typedDates[0] = parameters.at(0);
    m_typedDates[1] = parameters.at(1);
    m_bExternal = TextToInt(parameters.at(2));
    m_bRangeFlag = TextToInt(parameters.at(3));
    m_nClosedMonths = cwds::LoadClosedMonths(m_pDb);
}

bool CCwDsByDayDoc::IsReadOnly()
{
    return !HasModuleRight(2, QStringLiteral("12"));
}

bool CCwDsByDayDoc::ChoosePeriod(int flag)
{
    if (flag == 0)
        return false;
    // A runner replaces the dialog completely: its result becomes the answer and nothing is copied
    // afterwards, so it has to store the chosen dates in the document itself.
    if (DayPeriodDialog())
        return DayPeriodDialog()(this);
    QString from;
    QString to;
    cwds::DialogSpan(m_typedDates, &from, &to);
    CCwDsByDayDlg dialog(m_pDb, from, to, m_bExternal);
    dialog.m_bRange = m_bRangeFlag;
    if (dialog.DoModal() != IDOK)
        return false;
    // Reached only after IDOK, so a cancelled dialog leaves the document's dates and flags as they
    // were.
    cwds::TakeDialogSpan(*this, dialog);
    return true;
}

// Opens without a dialog and takes exactly two entries, the from and to dates. Any nonzero result
// of the range check refuses the open here, while SaveData and the dialog refuse only negative
// results. The typed dates, which SaveOpenMode stores, change only after the check has passed.
bool CCwDsByDayDoc::OpenWithParameters(const QStringList& parameters)
{
    if (parameters.size() != 2)
        return false;
    m_bExternal = 0;
    m_dates[0] = parameters.at(0);
    m_dates[1] = parameters.at(1);
    if (CheckPeriodRange(m_pDb, m_nBook, m_dates, m_periods, nullptr, nullptr) != 0)
        return false;
    m_typedDates[0] = m_dates[0];
    m_typedDates[1] = m_dates[1];
    return true;
}

void CCwDsByDayDoc::SaveOpenMode()
{
    OpenParameters() = QStringList{m_typedDates[0], m_typedDates[1], QString::number(m_bExternal),
                                   QString::number(m_bRangeFlag)};
    CVrkDoc::SaveOpenMode();
}

void CCwDsByDayDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    definition.sName = QStringLiteral("按日分户记账");
    definition.nTopNum = 2;
    definition.nOpen = 0;
}

void CCwDsByDayDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    definition.AddColumn(71, 202, 0, 0, QStringLiteral("月/STRING DIGIT/MID"));
    definition.AddColumn(72, 202, 0, 0, QStringLiteral("日/STRING DIGIT/MID"));
    // The width follows the category width: 101 for each unit of it plus 4 more, so a category
    // width of 2 gives 101 * 6 = 606.
    definition.AddColumn(73, 101 * (cwds::CategoryWidth(m_pDb) + 4), 0, 0, QStringLiteral("凭证\\号码/MDBSTRING/MID"));
    definition.AddColumn(74, 1020, 0, 0, QStringLiteral("票据号/MDBSTRING/LEFT"));
    AddLedgerColumns(definition);
    definition.AddColumn(80, 401, 0, 0, QStringLiteral("对账/STRING 123/MID"));
    MarkValueColumns(definition);
}

// The remainder by 100 reduces a column type to its id, so 74 and 174 are treated alike. A
// position outside the list yields a default column instead of failing. The mark column's kind
// depends on m_bExternal, which is why GetRowColumnBits reports that flag too.
int CCwDsByDayDoc::GetColumnKind(const CFormDefinition& definition, int position)
{
    const int id = definition.aColumns.value(position).nType % 100;
    if (id >= COL_MONTH && id <= COL_BILL)
        return 1;
    if (id == COL_MARK)
        return m_bExternal ? 1 : 0;
    return CCwDoc::GetColumnKind(definition, position);
}

void CCwDsByDayDoc::MakeDefaultHeadNotes(CFormDefinition& definition)
{
    definition.aNotes.clear();
    // The second text is the name of the print variable that SetModulePrintVariables fills with
    // the date range, so the two strings must stay identical.
    definition.AddHeadNote(0, 0, 44, 1, 0, QStringLiteral("时间"), QStringLiteral("#dj_time"));
}

void CCwDsByDayDoc::SetModulePrintVariables()
{
    SetPrintVariable(QStringLiteral("#dj_time"), FormatDateRangeText(m_dates[0], m_dates[1]), QStringLiteral("时间"));
}

void CCwDsByDayDoc::GetCommandText(int command, bool& remove, QString& text)
{
    // The base class runs first so that the two commands below override whatever it decided about
    // their text and removal.
    CCwDoc::GetCommandText(command, remove, text);
    if (command == ID_CW_FIND_ACCOUNT) {
        text = QStringLiteral("科目");
        remove = false;
    } else if (command == ID_CW_DETAIL_BOOK) {
        text = QStringLiteral("查账");
        remove = false;
    }
}

// Adds 4 to the base bits in external mode. LoadData and RebuildColumns compare the result with
// m_nColumnBits to see whether the layout must be loaded again, so anything that changes the set
// of columns has to show up in this value.
int CCwDsByDayDoc::GetRowColumnBits()
{
    return CCwDoc::GetRowColumnBits() | (m_bExternal ? 4 : 0);
}

void CCwDsByDayDoc::ShowRows()
{
    CBusyWindow busy;
    m_nExtraCells = DD_CELLS;
    CLedgerBookContext engine(m_pDb, m_nBook);
    engine.LoadRangeLines(m_dates);
    // Taken from the same engine right after loading. SaveData passes it back as the expected
    // span, so it has to describe exactly the rows now being shown.
    m_strSpanFingerprint = engine.RangeSpanFingerprint(m_dates);
    FillRowsFromBook(engine);
    const int n = m_nShownColumns;
    const int month = Column(COL_MONTH);
    const int day = Column(COL_DAY);
    const int number = Column(COL_NUMBER);
    const int bill = Column(COL_BILL);
    const int mark = Column(COL_MARK);
    // Rows, headers and lines belong together by index, and the loop stops at the shortest of the
    // three.
    for (int r = 0; r < m_rows.size() && r < engine.m_headers.size() && r < engine.m_lines.size(); ++r) {
        CVoucherHeader header = engine.m_headers.at(r);
        const CVoucherLine& line = engine.m_lines.at(r);
        QStringList& row = m_rows[r];
        // The row must be lengthened before the writes below, which address cells past the shown
        // columns.
        cwds::EnsureCells(row, n + DD_CELLS);
        row[n + DD_SOURCE] = QString::number(header.LY);
        row[n + DD_AUTHOR] = line.OPNO;
        row[n + DD_MARK] = QString::number(line.DZ);
        row[n + DD_MARK_TEXT] = CCwDsDoc::MarkText(line.DZ);
        cwds::FillRowStamp(row, header, line, month, day, number, bill, mark);
    }
}

void CCwDsByDayDoc::LoadData()
{
    ShowRows();
    // The bits are asked for once the rows are in place. If they differ from the current layout,
    // the format is reloaded and the rows are filled a second time, because cell positions and the
    // start of the hidden cells depend on the shown columns. A result of zero keeps the present
    // layout.
    const int bits = GetRowColumnBits();
    if (bits != 0 && bits != m_nColumnBits) {
        m_nColumnBits = bits;
        LoadFormat();
        ShowRows();
    }
}

// Counterpart of CollectLinesFromRows. The base class appends the rows, and the size noted
// beforehand marks the first new one, so rows already present are not touched.
void CCwDsByDayDoc::FillRowsFromLines(const QList<CVoucherLine>& lines, const QString& flags)
{
    const int first = int(m_rows.size());
    CCwDoc::FillRowsFromLines(lines, flags);
    const int n = m_nShownColumns;
    const int month = Column(COL_MONTH);
    const int day = Column(COL_DAY);
    const int number = Column(COL_NUMBER);
    const int bill = Column(COL_BILL);
    const int mark = Column(COL_MARK);
    for (int i = 0; i < lines.size() && first + i < m_rows.size(); ++i) {
        const CVoucherLine& line = lines.at(i);
        QStringList& row = m_rows[first + i];
        cwds::EnsureCells(row, n + DD_CELLS);
        row[n + DD_AUTHOR] = line.OPNO;
        row[n + DD_MARK] = line.K[4];
        const int markValue = TextToInt(line.K[4]);
        // Only marks 0 to 3 have a text of their own here. A mark of 5 is displayed with the text
        // of 0, while DD_MARK keeps the 5 as entered.
        row[n + DD_MARK_TEXT] = CCwDsDoc::MarkText(markValue >= 0 && markValue <= 3 ? markValue : 0);
        // K[3] holds two characters of month, two of day, then the bill, a line break and the
        // number. For example, " 312B7", a line break and "5" give month 3, day 12, bill B7 and
        // number 5. If the line break is missing, value(1) makes the number empty.
        const QString stamp = line.K[3];
        if (month >= 0)
            row[month] = stamp.left(2).trimmed();
        if (day >= 0)
            row[day] = stamp.mid(2, 2).trimmed();
        const QStringList rest = stamp.mid(4).split(QLatin1Char('\n'));
        if (number >= 0)
            row[number] = rest.value(1);
        if (bill >= 0)
            row[bill] = rest.value(0);
        if (mark >= 0)
            row[mark] = line.K[4].trimmed();
    }
}

void CCwDsByDayDoc::CollectLinesFromRows(QList<CVoucherLine>& lines, QString& flags)
{
    const int first = int(lines.size());
    CCwDoc::CollectLinesFromRows(lines, flags);
    const int n = m_nShownColumns;
    const int month = Column(COL_MONTH);
    const int day = Column(COL_DAY);
    const int number = Column(COL_NUMBER);
    const int bill = Column(COL_BILL);
    const int mark = Column(COL_MARK);
    // Row r is paired with line first + r, so the base class has to append one line per row, blank
    // rows included. BuildLines pairs them differently.
    for (int r = 0; r < m_rows.size() && first + r < lines.size(); ++r) {
        const QStringList& row = m_rows.at(r);
        CVoucherLine& line = lines[first + r];
        // Packs the layout that FillRowsFromLines cuts apart at fixed offsets. Month 3 is padded
        // to " 3" so the day still starts at the third character; padding does not shorten, so
        // month and day may have at most two characters. If one of the four columns is absent,
        // K[3] stays as the base class left it.
        if (month >= 0 && day >= 0 && number >= 0 && bill >= 0)
            line.K[3] = row.value(month).rightJustified(2, QLatin1Char(' ')) + row.value(day).rightJustified(2, QLatin1Char(' '))
                        + row.value(bill) + QLatin1Char('\n') + row.value(number);
        line.OPNO = row.value(n + DD_AUTHOR);
        // The visible cell wins when the mark column is shown; otherwise the hidden copy is the
        // only place the mark exists.
        line.K[4] = mark >= 0 ? row.value(mark) : row.value(n + DD_MARK);
        // The row's source travels in the kind cell's place, which the lines do not need here.
        line.K[2] = row.value(n + DD_SOURCE);
    }
}

// Fills the engine with one header and one line per non-empty row, both lists in the same order.
// On failure it returns false with the row, column and message of the first fault, and the engine
// may then hold only part of the rows.
bool CCwDsByDayDoc::BuildLines(CLedgerBookContext& engine, int* row, int* column, QString* message)
{
    QList<CVoucherLine> lines;
    if (!CheckLinesBeforeSave(lines, row, column, message))
        return false;
    auto fail = [&](int r, int c, const QString& text) { return cwds::Fault(row, column, message, r, c, text); };
    const int n = m_nShownColumns;
    const int month = Column(COL_MONTH);
    const int number = Column(COL_NUMBER);
    const int bill = Column(COL_BILL);
    const int mark = Column(COL_MARK);
    engine.m_headers.clear();
    engine.m_lines.clear();
    int next = 0;
    for (int r = 0; r < m_rows.size() && next < lines.size(); ++r) {
        // Blank rows are skipped without advancing next, since the checked lines contain no entry
        // for them. With rows 0 and 2 filled and row 1 blank, row 2 takes lines[1].
        if (IsRowEmpty(r, false))
            continue;
        const QStringList& cells = m_rows.at(r);
        CVoucherHeader h;
        CVoucherLine l = lines.at(next++);
        // The month and day cells are completed to a full date from the document's range. An empty
        // result means they give no date inside it, and the row is refused.
        h.T = BuildRowDate(m_dates[0], m_dates[1], r, COL_MONTH, COL_DAY);
        if (h.T.isEmpty())
            return fail(r, month, QStringLiteral("时间超界！"));
        const QString dateFault = CheckRowDate(m_nClosedMonths, h);
        if (!dateFault.isEmpty())
            return fail(r, month, dateFault);
        h.CER = number >= 0 ? cells.value(number).trimmed() : QString();
        h.DH = bill >= 0 ? cells.value(bill).trimmed() : QString();
        h.LY = TextToInt(cells.value(n + DD_SOURCE));
        h.EncodeSourceDocument();
        // The mark comes from the visible column if there is one, else from the hidden cell. In
        // the latter case a fault points at the month column, because a hidden cell cannot be
        // shown to the user.
        if (!cwds::TakeMarkAndAuthor(mark >= 0 ? cells.value(mark) : cells.value(n + DD_MARK), cells.value(n + DD_AUTHOR),
                                     h, l))
            return fail(r, mark >= 0 ? mark : month, QStringLiteral("对账标志不正确！"));
        engine.m_headers.append(h);
        engine.m_lines.append(l);
    }
    return true;
}

bool CCwDsByDayDoc::SaveData(int flag)
{
    Q_UNUSED(flag);
    CLedgerBookContext engine(m_pDb, m_nBook);
    // The write lock is taken before the period check, so on the successful path the check, the
    // write and the new fingerprint all happen under one lock.
    if (!cwds::LockForSave(m_pDb, engine, m_nClosedMonths))
        return false;
    QString why;
    // The check works on a copy, so m_dates keeps the range the rows were loaded for, which is
    // also the range SaveRangeLines writes.
    QString dates[2] = {m_dates[0], m_dates[1]};
    if (CheckPeriodRange(m_pDb, m_nBook, dates, m_periods, nullptr, &why) < 0) {
        // The lock is released before the message appears, so it is not held while the user reads
        // it.
        m_pDb->UnlockExclusiveWrite();
        KxError(why);
        return false;
    }
    if (!cwds::BuildLinesForSave(*this, engine))
        return false;
    engine.m_strExpectedSpan = m_strSpanFingerprint;
    if (!engine.SaveRangeLines(m_dates, m_periods)) {
        m_pDb->UnlockExclusiveWrite();
        return false;
    }
    // The write has changed the span, so the fingerprint is taken again before unlocking.
    // Otherwise a second save from the same window would pass the state from before the first one.
    m_strSpanFingerprint = engine.RangeSpanFingerprint(m_dates);
    CKxLogTask(2, 10, QStringLiteral("录入") + FormatDateRangeText(m_periods[0], m_periods[1]) + QStringLiteral("的账簿记录"));
    m_pDb->UnlockExclusiveWrite();
    return true;
}

// ===== CCwDsByDayView ==============================================================================

CCwDsByDayView::CCwDsByDayView(QWidget* parent) : CCwView(parent)
{
}

CCwDsByDayView::~CCwDsByDayView() = default;

CCwDsByDayDoc* CCwDsByDayView::GetDayDoc() const
{
    // Gives null when there is no document or it is of another type, so callers test the result
    // before using it.
    return dynamic_cast<CCwDsByDayDoc*>(GetKxDoc());
}

bool CCwDsByDayView::IsCellEditable(int row, int column, const QString& area)
{
    CCwDsByDayDoc* doc = GetDayDoc();
    if (area != kDayText)
        return true;
    if (!doc || doc->m_bReadOnly)
        return false;
    const int id = cwds::ColumnId(doc, column);
    // These ids are closed for input whatever the row's source or author.
    if (id >= 3 && id <= 9)
        return false;
    // Tested before the author rule, so number and mark can still be edited in rows whose other
    // cells that rule locks.
    if (id == CCwDsByDayDoc::COL_NUMBER || id == CCwDoc::COL_MARK)
        return true;
    const QStringList cells = doc->m_rows.value(row);
    const int n = doc->m_nShownColumns;
    return cwds::EditableByAuthor(cells, n + CCwDsByDayDoc::DD_SOURCE, n + CCwDsByDayDoc::DD_AUTHOR);
}

// Takes column before row, the reverse of IsCellEditable. An invalid colour from the helper means
// it has no opinion, and the base class decides.
QColor CCwDsByDayView::GetCellTextColor(int column, int row, const QString& area)
{
    CCwDsByDayDoc* doc = GetDayDoc();
    if (doc && area == kDayText) {
        const QColor color = cwds::CellTextColor(IsCellEditable(row, column, area), doc->m_rowFlags.value(row), column);
        if (color.isValid())
            return color;
    }
    return CCwView::GetCellTextColor(column, row, area);
}

// Clears what the row knew about its old account, then looks up the new code. A result of 1 is
// accepted; any other result flags the cell and beeps, though a nonzero one still fills in the
// name. An empty code just leaves the row cleared.
void CCwDsByDayView::OnAccountInput(const QString& text, int row, int column)
{
    CCwDsByDayDoc* doc = GetDayDoc();
    if (!doc || row < 0 || row >= doc->m_rows.size())
        return;
    SetCurrentUnit(doc->UnitOrCurrent());
    QStringList& cells = doc->m_rows[row];
    const int n = doc->m_nShownColumns;
    cwds::EnsureCells(cells, n + CCwDsByDayDoc::DD_CELLS);
    const int name = doc->Column(CCwDoc::COL_NAME);
    if (name >= 0)
        cells[name].clear();
    cells[n + CCwDoc::CELL_NAME].clear();
    cells[n + CCwDoc::CELL_BITS] = QStringLiteral("0");
    // A changed account also resets the row's source to 0, and BuildLines copies this value into
    // the header.
    cells[n + CCwDsByDayDoc::DD_SOURCE] = QStringLiteral("0");
    // The flags hold one character per column, with '1' for a rejected code. The row index is not
    // checked against this list, so it must have an entry for each row.
    QString& flags = doc->m_rowFlags[row];
    if (column >= 0 && column < flags.size())
        flags[column] = QLatin1Char('0');
    const QString code = text.trimmed();
    if (!code.isEmpty()) {
        const QString unit = doc->UnitOrCurrent();
        CCwPrj account(doc->m_nBook);
        const int leaf = account.CheckLeafAccount(doc->m_pDb, doc->m_nBook, &code, &unit, false, nullptr);
        if (leaf == 1) {
            // Quantity counts 1 and foreign currency 2, so an account with both gives 3.
            // OnCurrentCellChanged tests the 2 before it looks up an exchange rate.
            cells[n + CCwDoc::CELL_BITS] = QString::number(account.GetProperty(CCwPrj::P_QUANTITY)
                                                           + 2 * account.GetProperty(CCwPrj::P_FOREIGN));
        } else {
            if (column >= 0 && column < flags.size())
                flags[column] = QLatin1Char('1');
            QApplication::beep();
        }
        if (leaf != 0) {
            cells[n + CCwDoc::CELL_NAME] = account.NameValue();
            if (name >= 0)
                cells[name] = account.NameValue();
        }
    }
    if (name >= 0)
        RedrawTextCell(row, name);
    viewport()->update();
}

void CCwDsByDayView::OnCellChanged(const QString& text, int row, int column, const QString& area)
{
    CCwView::OnCellChanged(text, row, column, area);
    CCwDsByDayDoc* doc = GetDayDoc();
    if (!doc || area != kDayText || row < 0 || row >= doc->m_rows.size())
        return;
    const int id = cwds::ColumnId(doc, column);
    if (id == CCwDoc::COL_CODE) {
        OnAccountInput(text, row, column);
    } else if (id >= 10 && id <= 49) {
        RecalculateRow(text, row, column);
        RedrawTotals();
    } else if (id == CCwDoc::COL_MARK) {
        const int n = doc->m_nShownColumns;
        // The hidden mark and its text must follow the edit, since DrawCellCustom paints from the
        // hidden text, not from the cell's own content.
        cwds::StoreMark(doc->m_rows[row], n + CCwDsByDayDoc::DD_CELLS, n + CCwDsByDayDoc::DD_MARK,
                        n + CCwDsByDayDoc::DD_MARK_TEXT, text);
        RedrawTotals();
    }
}

void CCwDsByDayView::OnLeaveCell(int row, int column, const QString& area)
{
    CCwView::OnLeaveCell(row, column, area);
    CCwDsByDayDoc* doc = GetDayDoc();
    // The layout is rebuilt on leaving an editable code cell instead of on each change, because
    // RebuildColumns replaces the rows and resets the view.
    if (doc && area == kDayText && cwds::ColumnId(doc, column) == CCwDoc::COL_CODE && IsCellEditable(row, column, area))
        RebuildColumns();
}

void CCwDsByDayView::RebuildColumns()
{
    CCwDsByDayDoc* doc = GetDayDoc();
    if (!doc)
        return;
    const int bits = doc->GetRowColumnBits();
    if (bits == doc->m_nColumnBits)
        return;
    QList<CVoucherLine> lines;
    QString flags;
    // The rows must be collected while the old layout is still in force: after LoadFormat, the
    // column positions and the start of the hidden cells no longer match them.
    doc->CollectLinesFromRows(lines, flags);
    doc->m_nColumnBits = bits;
    doc->LoadFormat();
    // FillRowsFromLines appends, so without clearing both lists the rows would appear twice.
    doc->m_rows.clear();
    doc->m_rowFlags.clear();
    doc->FillRowsFromLines(lines, flags);
    ResetView();
    UpdateScrollSizes(true);
}

void CCwDsByDayView::OnCurrentCellChanged(int row, int column, const QString& area)
{
    CCwDsByDayDoc* doc = GetDayDoc();
    if (!doc || area != kDayText || cwds::ColumnId(doc, column) != CCwDoc::COL_RATE || !IsCellEditable(row, column, area))
        return;
    const int code = doc->Column(CCwDoc::COL_CODE);
    const QStringList cells = doc->m_rows.value(row);
    // Only accounts with the foreign currency bit get a rate: bits 2 and 3 pass, 0 and 1 stop
    // here.
    if (code < 0 || !(TextToInt(cells.value(doc->m_nShownColumns + CCwDoc::CELL_BITS)) & 2))
        return;
    const QString date = doc->BuildRowDate(doc->m_dates[0], doc->m_dates[1], row, CCwDsByDayDoc::COL_MONTH,
                                           CCwDsByDayDoc::COL_DAY);
    // Without a valid month and day in the row there is no date to find a rate for, and the cell
    // is left alone.
    if (!date.isEmpty())
        FillExchangeRate(row, column, cells.value(code).trimmed(), date);
}

void CCwDsByDayView::OnPrepareContextMenu(QMenu* menu)
{
    CCwView::OnPrepareContextMenu(menu);
    KxInsertMenuItem(menu, ID_EDIT_CUT, ID_CW_FIND_ACCOUNT, QStringLiteral("科目(&S)...\tF2"));
    KxInsertMenuItem(menu, ID_EDIT_CUT, ID_CW_DETAIL_BOOK, QStringLiteral("查账"));
    KxInsertMenuItem(menu, ID_EDIT_CUT, 0, QString());
}

// Returns 0 if the current cell lies outside the text area. A summary cell opens for editing and a
// mark cell offers its choices, but only if editable; in the remaining cases the account picker
// opens.
int CCwDsByDayView::ShowCurrentCellChoices()
{
    CCwDsByDayDoc* doc = GetDayDoc();
    if (!doc || m_cur.sArea != kDayText)
        return 0;
    const int id = cwds::ColumnId(doc, m_cur.nColumn);
    const bool editable = IsCellEditable(m_cur.nRow, m_cur.nColumn, m_cur.sArea);
    if (id == CCwDoc::COL_SUMMARY && editable) {
        BeginCellEdit();
        return 1;
    }
    if (id == CCwDoc::COL_MARK && editable)
        return ShowCellChoices(0, m_cur.nRow, m_cur.nColumn, m_cur.sArea);
    OnPickAccount();
    return 1;
}

bool CCwDsByDayView::DrawCellCustom(KxFormPaint& dc, int row, int column, const QString& area)
{
    CCwDsByDayDoc* doc = GetDayDoc();
    if (doc && area == kDayText && cwds::ColumnId(doc, column) == CCwDoc::COL_MARK) {
        cwds::DrawMarkCell(*this, doc, dc, row, column, CCwDsByDayDoc::DD_MARK_TEXT);
        // True tells the caller that the cell is painted, so the base class drawing is skipped for
        // it.
        return true;
    }
    return CCwView::DrawCellCustom(dc, row, column, area);
}

// ===== CCwDsByDayDlg ===============================================================================

CCwDsByDayDlg::CCwDsByDayDlg(CKxDatabase* db, const QString& from, const QString& to, int external, int spare,
                             QWidget* parent)
    : CKxVrkDlg(770, db, parent, 128), m_bExternal(external)
{
    Q_UNUSED(spare);
    setWindowTitle(QStringLiteral("按日分户记账"));
    m_dates[0] = from;
    m_dates[1] = to;
    cwds::SetPeriodTexts(*this, from, to);
    auto* grid = new QGridLayout(this);
    auto* unitLabel = new QLabel(QStringLiteral("单位："), this);
    // OnInitDialog hands ids 2000 and 2001 to InitUnitSelector, so a changed id has to be changed
    // there as well.
    KxSetControlId(unitLabel, 2000);
    auto* unit = new QComboBox(this);
    KxSetControlId(unit, 2001);
    grid->addWidget(unitLabel, 0, 0);
    grid->addWidget(unit, 0, 1);
    grid->addLayout(cwds::MakePeriodRow(this), 1, 0, 1, 2);
    grid->addWidget(cwds::MakeExternalModeBox(this), 2, 0, 1, 2, Qt::AlignLeft);
    auto* buttons = new QVBoxLayout;
    auto* open = new QPushButton(QStringLiteral("打开(&O)"), this);
    KxSetControlId(open, IDOK);
    open->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消(&X)"), this);
    KxSetControlId(cancel, IDCANCEL);
    buttons->addWidget(open);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 2, 3, 1);
}

bool CCwDsByDayDlg::OnInitDialog()
{
    if (!CKxVrkDlg::OnInitDialog())
        return false;
    InitUnitSelector(2000, 2001, -1, 1, QString(), QStringLiteral("全部"));
    FillPeriodControls(this);
    // Comes last because it copies the members into controls that the two calls above have set up.
    UpdateData(false);
    return true;
}

bool CCwDsByDayDlg::DoDataExchange(bool save)
{
    CKxVrkDlg::DoDataExchange(save);
    DDX_Check(save, 1102, m_bExternal);
    return true;
}

// Reads the chosen dates and lets the base class finish only if the range check is not negative.
// Book 2 is the same book the document works on. After a refusal the focus goes to control 2011,
// if it exists, so the user can correct the period.
bool CCwDsByDayDlg::CheckAndSave()
{
    cwds::ChosenDates(*this, m_dates);
    QString why;
    if (CheckPeriodRange(m_pDatabase, 2, m_dates, m_periods, nullptr, &why) < 0) {
        KxError(why);
        if (QWidget* month = GetDlgItem(2011))
            month->setFocus();
        return false;
    }
    return CKxVrkDlg::CheckAndSave();
}

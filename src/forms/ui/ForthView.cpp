/*
 * Puts a CKxDoc on the screen and on paper as a grid: reads, edits and row changes are passed to
 * the document, and drawing takes texts, formats and flags from it. The screen's total rows are
 * summed once into m_totals and reused until an edit invalidates them or ScreenTotalsValid finds
 * that rows or layout differ; printing sums them anew. m_bOverprint is raised while an overprint
 * preview runs and makes the drawing methods leave out parts of the form. GetKxDoc may give null,
 * so the methods that use the document check it first.
 */
#include "ForthView.h"

#include "BusyWindow.h"
#include "CaculateChild.h"
#include "ColumnValueDlg.h"
#include "KxDoc.h"
#include "KxNumber.h"
#include "KxPrompt.h"

#include <QPainter>
#include <QtMath>

namespace {

const QString kForthText = QStringLiteral("TEXT");
const QString kForthFormFoot = QStringLiteral("FORMFOOT");

// Takes out the grouping commas: "1,234.5" becomes "1234.5".
QString ForthNoCommas(QString text)
{
    return text.remove(QLatin1Char(','));
}

} // namespace

CForthView::CForthView(QWidget* parent) : CThirdView(parent) {}

CForthView::~CForthView() = default;

// Null both when no document is set and when the document is of another class.
CKxDoc* CForthView::GetKxDoc() const
{
    return dynamic_cast<CKxDoc*>(m_pDocument);
}

// Translates a shown column into its position in the document's per-column lists of types,
// alignments and decimals. An unknown column gives -1, for which value() on those lists returns a
// default, so callers need no check of their own.
int CForthView::Position(int column) const
{
    const CKxDoc* doc = GetKxDoc();
    return doc ? doc->m_columnPositions.value(column, -1) : -1;
}

void CForthView::OnInitialUpdate()
{
    CThirdView::OnInitialUpdate();
}

void CForthView::ResetView()
{
    CKxDoc* doc = GetKxDoc();
    if (!doc)
        return;
    // Comes first because m_bEditable below is a copy of the document's read-only flag.
    doc->RefreshReadOnly();
    m_screenMargins = QRect(10, 10, 10, 10);
    m_bEditable = doc->m_bReadOnly ? 0 : 1;
    // An empty document still gets one body row, so the view can have more body rows than the
    // document has; code that walks the body rows must check the index against the document.
    m_nBodyRows = std::max(1, int(doc->m_rows.size()));
    m_nFootRows = doc->m_nTotalRows;
    InvalidateTotals();
    SetColumnWidths(doc->m_displayWidths);
    // The base class resets last, when row counts, column widths and margins are already set.
    CThirdView::ResetView();
}

// The pointer leads into the document itself and is valid only as long as the document lives.
const CFormDefinition* CForthView::GetFormDefinition()
{
    CKxDoc* doc = GetKxDoc();
    return doc ? &doc->m_def : nullptr;
}

void CForthView::AddRows(int count)
{
    InvalidateTotals();
    if (CKxDoc* doc = GetKxDoc())
        doc->AddRows(count);
}

void CForthView::MoveRows(int first, int last, int offset)
{
    InvalidateTotals();
    if (CKxDoc* doc = GetKxDoc())
        doc->MoveRows(first, last, offset);
}

void CForthView::GetCellInfo(int row, int column, const QString& area, QString& text, QString& spec, int& width,
                             int& decimals)
{
    if (CKxDoc* doc = GetKxDoc()) {
        doc->GetCellInfo(row, column, area, text, spec, width, decimals);
        return;
    }
    CThirdView::GetCellInfo(row, column, area, text, spec, width, decimals);
}

void CForthView::SetCellText(int row, int column, const QString& area, const QString& text)
{
    InvalidateTotals();
    if (CKxDoc* doc = GetKxDoc())
        doc->SetCellText(row, column, area, text);
}

// Only body cells are stored here; a change in another area is ignored. When the document refuses
// the text, the repaint lets GetCellTextColor show the flag. The totals are repainted in either
// case, and Qt merges the two update requests into one paint.
void CForthView::OnCellChanged(const QString& text, int row, int column, const QString& area)
{
    CKxDoc* doc = GetKxDoc();
    if (!doc || area != kForthText)
        return;
    InvalidateTotals();
    // A refused input stays in the cell, flagged, and shows in blue.
    if (!doc->StoreCellInput(row, column, text))
        viewport()->update();
    RedrawTotals();
}

// Puts the current cell's stored text through the document's input check again. 0 means it was
// accepted; otherwise the result is that of the choices shown for the cell. The value() calls turn
// a cursor outside the rows into an empty text.
int CForthView::SyncCellEditor()
{
    CKxDoc* doc = GetKxDoc();
    if (!doc || m_cur.sArea != kForthText)
        return CThirdView::SyncCellEditor();
    const QString stored = doc->m_rows.value(m_cur.nRow).value(m_cur.nColumn);
    if (doc->StoreCellInput(m_cur.nRow, m_cur.nColumn, stored))
        return 0;
    viewport()->update();
    return ShowCellChoices(1, m_cur.nRow, m_cur.nColumn, m_cur.sArea);
}

// Each flag string holds one character per column, and anything but '0' makes the cell blue: with
// "010" only column 1 is blue. HEAD and the foot areas have flag lists of their own. A missing row
// or a string that is too short falls through to the area's colour. Mind that the column comes
// before the row here, unlike in DrawCell.
QColor CForthView::GetCellTextColor(int column, int row, const QString& area)
{
    CKxDoc* doc = GetKxDoc();
    if (doc) {
        const QString* flags = nullptr;
        if (area == kForthText && row >= 0 && row < doc->m_rowFlags.size())
            flags = &doc->m_rowFlags[row];
        else if (area == QLatin1String("HEAD") && row >= 0 && row < doc->m_headNoteFlags.size())
            flags = &doc->m_headNoteFlags[row];
        else if ((area == QLatin1String("TAIL") || area == QLatin1String("FOOT")) && row >= 0
                 && row < doc->m_footNoteFlags.size())
            flags = &doc->m_footNoteFlags[row];
        if (flags && column >= 0 && column < flags->size() && flags->at(column) != QLatin1Char('0'))
            return QColor(0, 0, 255);
    }
    return GetArea(area);
}

// A hook for derived views: returning true tells DrawCell that the cell is already drawn.
bool CForthView::DrawCellCustom(KxFormPaint&, int, int, const QString&)
{
    return false;
}

QString CForthView::FormatCellText(int row, int column)
{
    CKxDoc* doc = GetKxDoc();
    if (!doc)
        return QString();
    const QStringList cells = doc->m_rows.value(row);
    // A paired column shows the text of another cell of the same row, and returns before any
    // number formatting.
    const int paired = doc->m_pairedCells.value(column, -1);
    if (paired >= 0)
        return cells.value(paired);
    QString text = cells.value(column);
    const int p = Position(column);
    // Blank texts and texts that are not numbers skip the formatting, so a refused input is shown
    // just as it was typed.
    if (doc->m_types.value(p).startsWith(QLatin1String("NUMBER")) && !text.trimmed().isEmpty() && IsNumberText(text)) {
        text = FormatNumber(TextToDouble(text), 0, doc->m_minDecimals.value(p), doc->m_maxDecimals.value(p), false);
        if (m_bPlainNumbers)
            text = ForthNoCommas(text);
    }
    return text;
}

void CForthView::DrawCell(KxFormPaint& dc, int row, int column, const QString& area)
{
    CKxDoc* doc = GetKxDoc();
    if (!doc)
        return;
    const bool head = area == QLatin1String("HEAD");
    // On an overprinted page, notes whose bIsUse is not set are left out. A cell that belongs to
    // no note has index -1 and is drawn as usual.
    if (area != kForthText && dc.printing && m_bOverprint) {
        const QList<QList<int>>& positions = head ? doc->m_headNotePositions : doc->m_footNotePositions;
        const int index = positions.value(row).value(column, -1);
        if (index >= 0 && index < doc->m_def.aNotes.size() && !doc->m_def.aNotes[index].bIsUse)
            return;
    }
    if (DrawCellCustom(dc, row, column, area))
        return;
    if (area == kForthText) {
        const int p = Position(column);
        DrawCellTextByName(row, column, dc, FormatCellText(row, column), doc->m_aligns.value(p), kForthText, 0,
                           doc->m_wraps.value(p));
        return;
    }
    const QList<QStringList>& texts = head ? doc->m_headNoteTexts : doc->m_footNoteTexts;
    const QList<QList<KxNoteCell>>& cells = head ? m_headCells : m_footCells;
    // Outside the body `column` counts the note cells of a row, not the grid columns, so the grid
    // column where the cell starts is looked up in the laid-out cells.
    const int start = cells.value(row).value(column).nStart;
    DrawCellTextByName(row, start, dc, texts.value(row).value(column), QStringLiteral("PERCENT"), area, 0, 0);
}

// ===== Totals ==================================================================================

void CForthView::AddRowToTotals(int row, QList<double>& sums)
{
    // A row beyond the document's rows adds nothing, which covers the single body row of an empty
    // document. The rows are read through as_const because a non-const [] would detach them from
    // the copy in m_totals, and ScreenTotalsValid would then take the new storage for a change.
    CKxDoc* doc = GetKxDoc();
    if (doc && row >= 0 && row < doc->m_rows.size())
        doc->AddRowToTotals(std::as_const(doc->m_rows)[row], sums);
}

// Compares storage addresses instead of texts, so the check costs the same for any number of rows.
// The copies held in m_totals keep the old storage alive, so a changed list cannot turn up at the
// same address. The remaining tests cover the layout, which decides the rows each total spans.
bool CForthView::ScreenTotalsValid(int firstRow) const
{
    const CKxDoc* doc = GetKxDoc();
    const CScreenTotals& t = m_totals;
    return t.valid && doc && t.doc == doc && t.rows.constData() == doc->m_rows.constData()
           && t.rows.size() == doc->m_rows.size() && t.headNotes.constData() == doc->m_headNoteTexts.constData()
           && t.footNotes.constData() == doc->m_footNoteTexts.constData() && t.firstRow == firstRow
           && t.bodyRows == m_nBodyRows && t.footRows == m_nFootRows
           && t.rowsPerPage == Layout(false).RowsPerPage()
           && t.shownColumns == doc->m_nShownColumns;
}

// On the screen the stored result is returned while it is still valid, and otherwise rebuilt with
// everything it depends on. Printed pages go straight to SumTotals and leave the stored result
// untouched.
KxTotalsPlan CForthView::ComputeTotals(bool printing, int firstRow, QList<QStringList>& rows)
{
    rows.clear();
    CKxDoc* doc = GetKxDoc();
    if (!doc)
        return KxTotalsPlan();
    if (!printing) {
        if (ScreenTotalsValid(firstRow)) {
            rows = m_totals.totals;
            return m_totals.plan;
        }
        // Summed now, and again only when the rows or the layout change.
        CScreenTotals t;
        t.doc = doc;
        t.firstRow = firstRow;
        t.bodyRows = m_nBodyRows;
        t.footRows = m_nFootRows;
        t.rowsPerPage = Layout(false).RowsPerPage();
        t.shownColumns = doc->m_nShownColumns;
        t.plan = SumTotals(false, firstRow, t.totals);
        t.labels = TotalLabels(t.plan);
        // Taken after the sums: a row read for them must not count as a change.
        t.rows = doc->m_rows;
        t.headNotes = doc->m_headNoteTexts;
        t.footNotes = doc->m_footNoteTexts;
        t.valid = true;
        // From here on `t` is moved from, so the results are read out of m_totals.
        m_totals = std::move(t);
        rows = m_totals.totals;
        return m_totals.plan;
    }
    return SumTotals(printing, firstRow, rows);
}

// Makes one total row per pass of the plan: it adds up the body rows of the pass, writes the sums
// as texts, runs the document's column formulas over that row and finally puts the sums back in
// the summed columns.
KxTotalsPlan CForthView::SumTotals(bool printing, int firstRow, QList<QStringList>& rows)
{
    rows.clear();
    CKxDoc* doc = GetKxDoc();
    if (!doc)
        return KxTotalsPlan();
    const KxTotalsPlan plan = KxPlanTotals(printing, m_nBodyRows, m_nFootRows, Layout(printing).RowsPerPage(),
                                           firstRow, doc->m_def.nPrintFlags);
    const int n = doc->m_nShownColumns;
    // The end row is exclusive: a pass from 0 to 3 adds rows 0, 1 and 2. Every pass starts from
    // zero, so passes may overlap.
    for (int k = 0; k < plan.nPasses; ++k) {
        QList<double> sums(n, 0.0);
        for (int r = plan.nStart[k]; r < plan.nEnd[k]; ++r)
            AddRowToTotals(r, sums);
        QStringList row;
        QString flags;
        // The empty row may have fewer cells than there are shown columns, hence the double bound
        // in the loops over it.
        doc->MakeEmptyRow(row, flags);
        for (int c = 0; c < n && c < row.size(); ++c)
            row[c] = ForthNoCommas(FormatNumber(sums[c], 0, 0, 6, false));
        CCaculateChild calc;
        QList<int> columns;
        QStringList formulas;
        // The formulas work on the total row itself, with -1 in place of a body row. A column that
        // divides one column by another is thus computed from the two sums: 100 and 4 give 25,
        // whatever the quotients of the single rows were.
        if (doc->EvaluateColumnFormulas(calc, columns, formulas))
            doc->EvaluateRowFormulas(calc, columns, formulas, row, -1);
        // A formula never overwrites a sum.
        for (int c = 0; c < n && c < row.size(); ++c) {
            if (doc->IsSummedColumn(c))
                row[c] = ForthNoCommas(FormatNumber(sums[c], 0, 0, 6, false));
        }
        rows << row;
    }
    return plan;
}

QString CForthView::FormatTotalText(int column, const QString& text)
{
    CKxDoc* doc = GetKxDoc();
    const int p = Position(column);
    // Without a document the total is shown with 0 to 2 decimals.
    QString out = FormatNumber(TextToDouble(text), 0, doc ? doc->m_minDecimals.value(p) : 0,
                               doc ? doc->m_maxDecimals.value(p) : 2, false);
    if (m_bPlainNumbers)
        out = ForthNoCommas(out);
    return out;
}

void CForthView::DrawTotalRow(int firstRow, int lastRow, const QStringList& texts, KxFormPaint& dc)
{
    CKxDoc* doc = GetKxDoc();
    if (!doc)
        return;
    for (int c = 0; c < doc->m_nShownColumns; ++c) {
        const int p = Position(c);
        // A column gets a total cell if it is a NUMBER type or has a non-zero kind, and its total
        // setting is not 0. The settings are looked up by position `p`, but the texts by shown
        // column `c`.
        const bool numeric = doc->m_types.value(p).startsWith(QLatin1String("NUMBER")) || doc->m_kinds.value(p) != 0;
        if (!numeric || doc->m_totals.value(p) == 0)
            continue;
        DrawHeadingCell(dc, FormatTotalText(c, texts.value(c)), c, firstRow, c, lastRow, kForthFormFoot,
                        doc->m_aligns.value(p));
    }
}

QStringList CForthView::TotalLabels(const KxTotalsPlan& plan)
{
    CKxDoc* doc = GetKxDoc();
    if (!doc)
        return {};
    const bool empty = doc->IsDocumentEmpty(false);
    // Appends the number of filled rows in the range to the label; an empty document gets the bare
    // label.
    auto label = [&](const QString& base, int start, int end) {
        QString text = base;
        if (!empty) {
            QString suffix;
            doc->GetTotalsCountText(suffix, doc->CountNonEmptyRows(start, end));
            text += suffix;
        }
        return text;
    };
    QStringList labels{label(plan.sLabel[0], plan.nStart[0], plan.nEnd[0])};
    // The second label counts from row 0, since it belongs to the running total, and is made only
    // when a second foot row can take it.
    if (plan.bMultiPage && m_nFootRows > 1)
        labels << label(plan.sLabel[1], 0, plan.nEnd[1]);
    return labels;
}

QString CForthView::SingleTotalLabel(const QString& label, const QStringList& totals, QString* align)
{
    QString localAlign;
    // Callers may pass null for the alignment; the local string then takes its place, so
    // TotalsSuffix gets a valid pointer either way.
    QString& a = align ? *align : localAlign;
    a = QStringLiteral("MID");
    return label + TotalsSuffix(totals, &a);
}

QString CForthView::TotalsSuffix(const QStringList& totals, QString* align)
{
    Q_UNUSED(totals);
    Q_UNUSED(align);
    return QString();
}

void CForthView::DrawTotals(KxFormPaint& dc)
{
    CKxDoc* doc = GetKxDoc();
    const int T = m_nFootRows;
    if (!doc || T <= 0)
        return;
    QList<QStringList> rows;
    // Must come before the labels are chosen, because on the screen this call brings
    // m_totals.labels up to date.
    const KxTotalsPlan plan = ComputeTotals(dc.printing, Layout(dc.printing).nFirstRow, rows);
    // The labels count the filled rows: on the screen they come with the totals.
    const QStringList labels = dc.printing ? TotalLabels(plan) : m_totals.labels;
    // Starts as an empty range, so no label is drawn unless the document names label columns.
    int first = 0, last = -1;
    doc->GetLabelColumns(first, last);
    auto drawLabel = [&](const QString& text, int row1, int row2, const QString& align = QStringLiteral("MID")) {
        if (first <= last && first < doc->m_nShownColumns)
            DrawHeadingCell(dc, text, first, row1, last, row2, kForthFormFoot, align);
    };
    // The first total takes foot row 0 and the running total all the rest as one cell: with T = 3
    // it spans rows 1 to 2. With a single foot row only the first total is drawn.
    if (plan.bMultiPage) {
        drawLabel(labels.value(0), 0, 0);
        DrawTotalRow(0, 0, rows.value(0), dc);
        if (T > 1) {
            drawLabel(labels.value(1), 1, T - 1);
            DrawTotalRow(1, T - 1, rows.value(1), dc);
        }
        return;
    }
    QString align;
    const QString label = SingleTotalLabel(labels.value(0), rows.value(0), &align);
    drawLabel(label, 0, T - 1, align);
    DrawTotalRow(0, T - 1, rows.value(0), dc);
}

void CForthView::RedrawTotals()
{
    if (m_nFootRows > 0)
        viewport()->update();
}

void CForthView::DrawTotalColumnLines(KxFormPaint& dc)
{
    CKxDoc* doc = GetKxDoc();
    if (!doc)
        return;
    for (int c = 0; c < doc->m_nShownColumns; ++c) {
        if (doc->m_types.value(Position(c)).startsWith(QLatin1String("NUMBER")))
            DrawTotalColumnLine(c, dc);
    }
}

void CForthView::DrawTotalColumnLine(int column, KxFormPaint& dc)
{
    if (m_bOverprint || column < 0)
        return;
    const CKxFormLayout& L = Layout(dc.printing);
    const int w = PenWidth(dc.printing);
    // FormLine keeps red in its lowest byte, then green, then blue: 0x0000FF is pure red.
    const QColor grid = QColor(int(m_settings.FormLine & 0xFF), int((m_settings.FormLine >> 8) & 0xFF),
                               int((m_settings.FormLine >> 16) & 0xFF));
    const int top = L.RowLineY(0, kForthFormFoot);
    const int bottom = L.RowLineY(m_nFootRows, kForthFormFoot);
    // Draws the left and the right edge of the column. The x positions are those of the body, so
    // the lines continue its grid, and the added pen width carries them through the bottom line.
    for (int c : {column, column + 1})
        dc.painter->fillRect(QRect(L.ColumnLineX(c, kForthText), top, w, bottom - top + w), grid);
}

void CForthView::DrawTitleAndNotes(KxFormPaint& dc)
{
    if (m_nFootRows > 0)
        DrawTotals(dc);
    CThirdView::DrawTitleAndNotes(dc);
    // Drawn after the totals and the base class's parts, so that the column lines stay on top of
    // them.
    DrawTotalColumnLines(dc);
}

void CForthView::DrawHeadingBlocks(KxFormPaint& dc)
{
    if (m_nFootRows > 0)
        DrawTotalColumnLinesEarly(dc);
    CThirdView::DrawHeadingBlocks(dc);
}

// ===== Commands ================================================================================

bool CForthView::UpdateRefreshCommand()
{
    // The read-only state is refreshed before it is tested, so the answer fits the document's
    // present state; refresh is offered only for read-only forms.
    CKxDoc* doc = GetKxDoc();
    if (doc)
        doc->RefreshReadOnly();
    return doc && doc->m_bReadOnly;
}

bool CForthView::IsCommandEnabled(int command)
{
    if (command == 43028)
        return UpdateRefreshCommand() && IsCommandAllowed(command);
    // m_bEditable dates from the last ResetView, while the document's flag can have changed since,
    // so both are tested.
    if (command == 43534) {
        CKxDoc* doc = GetKxDoc();
        return m_bEditable && doc && !doc->m_bReadOnly && IsCommandAllowed(command);
    }
    return CThirdView::IsCommandEnabled(command);
}

bool CForthView::OnCommand(int id)
{
    switch (id) {
    case 43534:
        OnWholeColumnValue();
        return true;
    case 43408:
        OnOverprintPreview();
        return true;
    default:
        return CThirdView::OnCommand(id);
    }
}

void CForthView::OnWholeColumnValue()
{
    CKxDoc* doc = GetKxDoc();
    // Refused here, not only by the menu: a read-only form is never written.
    if (!m_bEditable || !doc)
        return;
    // The form may have become read-only since the view was reset, so the state is fetched again
    // before anything is written.
    doc->RefreshReadOnly();
    if (doc->m_bReadOnly)
        return;
    CColumnValueDlg dlg(this, this);
    if (dlg.DoModal() != IDOK)
        return;
    {
        // Sends each row's present text in the chosen column through OnCellChanged, so it gets the
        // same checks as typed input and refused cells are flagged. The block ends the busy window
        // before the view is laid out again.
        CBusyWindow busy;
        for (int r = 0; r < doc->m_rows.size(); ++r)
            OnCellChanged(doc->m_rows[r].value(dlg.m_nColumn), r, dlg.m_nColumn, kForthText);
    }
    m_bModified = 1;
    UpdateScrollSizes(true);
}

void CForthView::OnOverprintPreview()
{
    // Has to be raised before the command runs, as the preview draws with it. If the command is
    // not handled, no end of preview will follow, so the flag is lowered at once.
    m_bOverprint = 1;
    // The print layer runs the preview; the mode goes back at its end (OnEndPrintPreview).
    if (!CThirdView::OnCommand(57609))
        m_bOverprint = 0;
}

void CForthView::OnEndPrintPreview()
{
    m_bOverprint = 0;
    UpdateScrollSizes(true);
}

// Draws a red framed text slanted upwards by 30 degrees near the top left of the grid. The frame's
// corners are calculated by hand, while the text is turned by the painter, so both angles must
// agree.
void CForthView::DrawStamp(KxFormPaint& dc, const QString& text)
{
    QPainter& p = *dc.painter;
    p.save();
    KxLogFont lf = GetAreaFont(0, 0, QStringLiteral("TOPIC"), false);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(std::max(1, std::abs(lf.lfHeight)));
    font.setWeight(QFont::Black);
    // The stretch is a percentage that makes the letters 5/6 as wide as high: a height of 24 gives
    // 20, and 20 * 100 / 24 is 83. The lower bounds of 1 prevent a division by zero.
    font.setStretch(std::max(1, std::abs(lf.lfHeight * 5 / 6)) * 100 / std::max(1, std::abs(lf.lfHeight)));
    const int x = GetColumnLineX(1, false, kForthText);
    const int y = GetRowLineY(0, QStringLiteral("HEAD"));
    const QFontMetrics fm(font);
    const int w = fm.horizontalAdvance(text) + 5;
    const int h = fm.height() + 5;
    // The angle in tenths of a degree, turned into radians: -300 gives about -0.5236, the same -30
    // degrees as in rotate() below.
    const double a = -300 * 0.0017453292222;
    // The frame starts 2 pixels left of and above the text's origin. A lies along the text, B and
    // C one text height below it; a width of 100 puts A about 86 to the right and 50 up.
    const QPointF P(x - 52, y - 2);
    const QPointF A = P + QPointF(int(w * std::cos(a)), int(w * std::sin(a)));
    const QPointF B = A + QPointF(int(-h * std::sin(a)), int(h * std::cos(a)));
    const QPointF C = P + QPointF(int(-h * std::sin(a)), int(h * std::cos(a)));
    p.setPen(QPen(Qt::red, 5));
    p.drawPolyline(QPolygonF({P, A, B, C, P}));
    p.setFont(font);
    p.translate(x - 50, y);
    p.rotate(-30);
    // drawText takes the baseline, so moving down by the ascent puts the top of the text at the
    // origin.
    p.drawText(QPoint(0, fm.ascent()), text);
    p.restore();
}

/*
 * Joins the grid view to its document: ResetView copies the form definition into m_def and derives
 * the note lines from it, and the drawing reads that copy. For the choice list, ShowCellChoices or
 * typing asks GetCellChoices to fill it, OpenCellChoices sizes and places it, and ChooseListItem
 * writes the choice into the cell. The view normally keeps the focus while the list is open, so
 * its key handler serves the list first and passes on what the list does not take. SetDocument
 * comes before OnInitialUpdate, which creates the list and the tip; handlers that can run earlier
 * check for them.
 */
#include "ThirdView.h"

#include "FormViewPrinting.h"
#include "KxApp.h"
#include "KxDoc.h"
#include "KxPlatform.h"
#include "KxText.h"
#include "KxUiSettings.h"
#include "KxViewTipWnd.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

const QString kThirdText = QStringLiteral("TEXT");

QString ThirdFormatInts(const char* format, int a, int b)
{
    return QString::asprintf(format, a, b);
}

} // namespace

// ===== The choice list =========================================================================

CCellListBox::CCellListBox(CThirdView* view) : QListWidget(view->viewport()), m_pView(view)
{
    setObjectName(QStringLiteral("1200"));
    setFrameShape(QFrame::Box);
    setGeometry(0, 0, 150, 200);
}

// Runs only while the list itself has the focus, which it gets from a click, a wheel turn or the
// first arrow or page key in the view.
void CCellListBox::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_pView->ChooseListItem(true, m_pView->m_cur.nRow, m_pView->m_cur.nColumn, m_pView->m_cur.sArea);
        return;
    case Qt::Key_Escape:
        m_pView->HideCellChoices(true);
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
        QListWidget::keyPressEvent(e);
        return;
    default:
        // Any other key goes back to the view, which types it.
        m_pView->setFocus();
        QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text());
        m_pView->keyPressEvent(&copy);
        return;
    }
}

void CCellListBox::resizeEvent(QResizeEvent* e)
{
    QListWidget::resizeEvent(e);
    if (isVisible()) {
        QSize size = this->size();
        // Stores the new size for this kind of cell. A size given to a hidden list is not stored.
        m_pView->ListSize(m_pView->m_cur.nRow, m_pView->m_cur.nColumn, m_pView->m_cur.sArea, false, size);
    }
}

void CCellListBox::focusOutEvent(QFocusEvent* e)
{
    QListWidget::focusOutEvent(e);
    QWidget* to = QApplication::focusWidget();
    // Focus going to the view does not close the list: the view goes on driving it while the user
    // types.
    if (to != this && to != m_pView)
        m_pView->HideCellChoices(false);
}

void CCellListBox::mouseReleaseEvent(QMouseEvent* e)
{
    QListWidget::mouseReleaseEvent(e);
    if (currentRow() >= 0)
        m_pView->ChooseListItem(true, m_pView->m_cur.nRow, m_pView->m_cur.nColumn, m_pView->m_cur.sArea);
}

// ===== The view ================================================================================

CThirdView::CThirdView(QWidget* parent) : CKxFormView(parent) {}

CThirdView::~CThirdView()
{
    // The list and the tip go first: they call back into the view when they lose the focus.
    delete m_list;
    // Cleared before the tip is deleted, so that a callback during that deletion finds no list
    // instead of a dangling pointer.
    m_list = nullptr;
    delete m_tip;
    m_tip = nullptr;
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

void CThirdView::SetDocument(CVrkDoc* doc)
{
    // The old document drops the view before the new one gets it, so the view is registered with
    // one document at most. Null just detaches it.
    if (m_pDocument)
        m_pDocument->RemoveView(this);
    m_pDocument = doc;
    if (doc)
        doc->AddView(this);
}

void CThirdView::OnInitialUpdate()
{
    // The checks on m_tip and m_list let a second call reuse both windows.
    if (!m_tip) {
        m_tip = new CKxViewTip(this);
        m_tip->UpdateTimer();
    }
    if (!m_list) {
        m_list = new CCellListBox(this);
        HideCellChoices(false);
    }
    if (auto* doc = dynamic_cast<CKxDoc*>(m_pDocument))
        m_bPlainNumbers = doc->m_bPlainNumbers;
    m_bDeleteRowsQuestion = 0;
    m_nPageParity = 0;
    // From here on resizeEvent may compute scroll sizes; a resize that arrives earlier skips that
    // step.
    m_bReady = 1;
    Reinitialize();
    UpdateScrollSizes(true);
    if (KxApp().m_nImeAutoChange) {
        // The case of the spec does not matter: one that starts with "Number" or "string" passes
        // false, one that starts with "Date" passes true.
        const QString upper = m_strEditSpec.toUpper();
        SwitchImeMode(this, !(upper.startsWith(QLatin1String("NUMBER")) || upper.startsWith(QLatin1String("STRING"))
                              || upper.startsWith(QLatin1String("CLASSNOSTRING"))
                              || upper.startsWith(QLatin1String("TIMESTRING"))));
    }
    // Set last: until then OnRefresh reloads the document but leaves the view alone.
    m_bInitialised = 1;
}

void CThirdView::ResetView()
{
    const CFormDefinition* def = GetFormDefinition();
    if (!def)
        return;
    m_bTitleAndNotes = 1;
    m_bLongColumnLines = 0;
    m_def = *def;
    // A definition without columns has already replaced m_def here, but the note lines, the
    // settings and the base ResetView are left out.
    if (m_def.aColumns.isEmpty())
        return;
    m_nSettingsKey = m_def.nFlag;
    // GetFieldMode reads m_def.nForm, so it has to follow the copy above.
    m_settings.FieldMode = GetFieldMode();
    // Every note has its line: notes outside overprinting are drawn too, and a line counted only
    // for the overprinted ones would put them over the heading or the body.
    SetAreaSizes(m_nBodyRows, m_def.nTopNum, m_nFootRows, m_def.CountNoteRows(0, true), m_def.CountNoteRows(1, true));
    // Side 1 is the foot and 0 the head, the values bIsTail is compared with.
    for (int side = 1; side >= 0; --side) {
        const int lines = side ? m_nFootLines : m_nHeadLines;
        for (int line = 0; line < lines; ++line) {
            QList<KxNoteCell> cells;
            for (const CFormHeadNote& note : m_def.aNotes) {
                if (note.bIsSystem && note.bIsTail == side && note.nRow == line)
                    cells.append({(note.nColPecent % 100) * 10, note.nColPecent / 100});
            }
            if (!cells.isEmpty())
                SetNoteLineCells(side ? QStringLiteral("TAIL") : QStringLiteral("HEAD"), line, cells);
        }
    }
    // An open list would stay at the place of a cell in the old layout.
    HideCellChoices(false);
    CKxFormView::ResetView();
}

QString CThirdView::GetFieldMode()
{
    if (!m_pDocument)
        return QString();
    if (auto* doc = dynamic_cast<CKxDoc*>(m_pDocument))
        return ThirdFormatInts("%d\t%d", m_def.nForm, doc->GetFormId());
    return QString::number(m_def.nForm);
}

void CThirdView::SetNoteLineCells(const QString& area, int line, const QList<KxNoteCell>& cells)
{
    const bool head = area == QLatin1String("HEAD");
    QList<QList<KxNoteCell>>& lines = head ? m_headCells : m_footCells;
    // A line the list does not have is ignored, so the area sizes must be set before the cells.
    if (line < 0 || line >= lines.size())
        return;
    lines[line] = cells;
}

void CThirdView::SetColumnWidths(const QList<int>& widths)
{
    // An empty list keeps the widths in use.
    if (!widths.isEmpty())
        m_widths = widths;
}

// ===== Drawing =================================================================================

void CThirdView::DrawTextLineByName(int line, KxFormPaint& dc, const QString& text, const QString& align,
                                    const QString& area)
{
    DrawTextLine(line, dc, text, align, area);
}

void CThirdView::DrawCellTextByName(int row, int position, KxFormPaint& dc, const QString& text,
                                    const QString& align, const QString& area, int yOffset, int wrap)
{
    DrawCellText(row, position, dc, text, align, area, yOffset, wrap != 0);
}

void CThirdView::DrawTitleAndNotes(KxFormPaint& dc)
{
    if (m_bTitleAndNotes && Layout(dc.printing).RowsPerPage() > 0)
        DrawTitleAndFixedNotes(dc);
}

void CThirdView::ExpandPrintVariables(KxFormPaint& dc)
{
    // A print job fills in its page's values itself before it draws; the screen shows the
    // variables' values with no page numbers, on the copy the drawing restores afterwards.
    if (!dc.printing)
        KxExpandPrintVariables(m_def, GetDocument(), false, m_bOverprint != 0, 0, 0);
}

void CThirdView::DrawHeadingBlocks(KxFormPaint& dc)
{
    if (!m_bTitleAndNotes || Layout(dc.printing).RowsPerPage() <= 0)
        return;
    // Drawing from a copy keeps the blocks steady even if m_def changes during the call.
    const CFormDefinition copy = m_def;
    DrawHeadingBlockGrid(dc, copy, QStringLiteral("FORMHEAD"), QStringLiteral("MID"));
}

void CThirdView::DrawTitleAndFixedNotes(KxFormPaint& dc)
{
    const bool overprint = dc.printing && m_bOverprint;
    // When overprinting, the title needs the bit of value 2 in nPrintFlags: 2 or 3 prints it, 1 or
    // 4 does not. The screen and ordinary prints show it regardless.
    if (!overprint || (m_def.nPrintFlags & 2))
        DrawTextLineByName(0, dc, m_def.sName, QString(), QStringLiteral("TOPIC"));
    for (int i = 0; i < m_def.aNotes.size(); ++i) {
        // A copy, so nothing PrepareNote does to the note reaches m_def.
        CFormHeadNote note = m_def.aNotes[i];
        if (!IsNoteVisible(dc, note))
            continue;
        PrepareNote(note, dc);
        // Tested after PrepareNote, so that words it sets or clears count. System notes are
        // skipped because ResetView made them cells of the note lines. bIsUse matters only when
        // overprinting.
        if (note.sWords.isEmpty() || note.bIsSystem || (overprint && !note.bIsUse))
            continue;
        DrawCellTextByName(note.nRow, (note.nColPecent % 100) * 10, dc, note.sWords, QStringLiteral("PERCENT"),
                           note.bIsTail ? QStringLiteral("FOOT") : QStringLiteral("HEAD"), 0, 0);
    }
}

void CThirdView::DrawNoteText(const QString& name, const QString& text, KxFormPaint& dc)
{
    // Draws at every note of that name and, unlike DrawTitleAndFixedNotes, asks neither
    // IsNoteVisible nor the overprint flags.
    for (const CFormHeadNote& note : m_def.aNotes) {
        if (note.sNote == name)
            DrawCellTextByName(note.nRow, (note.nColPecent % 100) * 10, dc, text, QStringLiteral("PERCENT"),
                               note.bIsTail ? QStringLiteral("FOOT") : QStringLiteral("HEAD"), 0, 0);
    }
}

// ===== Cell hooks ==============================================================================

void CThirdView::OnCurrentCellChanged(int row, int column, const QString& area)
{
    ShowCellChoices(2, row, column, area);
}

void CThirdView::OnLeaveCell(int, int, const QString&)
{
    HideCellChoices(false);
}

// Fills an empty editable cell with a text from its own column; a cell that has text is left
// alone.
void CThirdView::BeginCellEdit()
{
    if (!m_bEditable || !IsCellEditable(m_cur.nRow, m_cur.nColumn, m_cur.sArea))
        return;
    QString text, spec;
    int width = 0, decimals = 0;
    GetCellInfo(m_cur.nRow, m_cur.nColumn, m_cur.sArea, text, spec, width, decimals);
    if (!text.isEmpty())
        return;
    auto look = [&](int row) -> bool {
        QString t, s;
        int w = 0, d = 0;
        GetCellInfo(row, m_cur.nColumn, m_cur.sArea, t, s, w, d);
        if (t.isEmpty())
            return false;
        text = t;
        return true;
    };
    bool found = false;
    // Rows above come first, nearest first, and rows below only if none above has text. From row 5
    // with texts in rows 3 and 6, row 3 is taken although row 6 is nearer.
    for (int r = m_cur.nRow - 1; r >= 0 && !found; --r)
        found = look(r);
    for (int r = m_cur.nRow + 1; r < m_nBodyRows && !found; ++r)
        found = look(r);
    if (!found)
        return;
    SetCellText(m_cur.nRow, m_cur.nColumn, m_cur.sArea, text);
    OnCellChanged(text, m_cur.nRow, m_cur.nColumn, m_cur.sArea);
    // Comes after the text is stored, so the choices are asked for with the cell already filled.
    OnCurrentCellChanged(m_cur.nRow, m_cur.nColumn, m_cur.sArea);
    PlaceCaret(m_cur.nRow, m_cur.nColumn, 0, m_cur.sArea, -1, -1, true);
    m_bModified = 1;
}

// ===== Choice list =============================================================================

bool CThirdView::IsChoiceListVisible() const
{
    return m_list && m_list->isVisible();
}

bool CThirdView::GetCellChoices(int, int&, QSize&, int, int, const QString&)
{
    return false;
}

// An override may change the text or return false to refuse the choice; ChooseListItem then leaves
// the cell as it was.
bool CThirdView::AcceptChoice(int, QString& text)
{
    text = CutAtBlank(text);
    return true;
}

// Mode 0 is a request by F2 or double click, 1 comes from Enter, and 2 from a change of the
// current cell. The result is 1 when a list was offered, else what the module put in `handled`;
// for Enter, any value but 0 means the key is used up.
int CThirdView::ShowCellChoices(int mode, int row, int column, const QString& area)
{
    if (!m_list)
        return 0;
    m_list->clear();
    int handled = 0;
    QSize size(-1, -1);
    if (GetCellChoices(mode, handled, size, row, column, area)) {
        OpenCellChoices(size, row, column, area);
        return 1;
    }
    return handled;
}

int CThirdView::SyncCellEditor()
{
    return ShowCellChoices(1, m_cur.nRow, m_cur.nColumn, m_cur.sArea);
}

int CThirdView::ShowCurrentCellChoices()
{
    return ShowCellChoices(0, m_cur.nRow, m_cur.nColumn, m_cur.sArea);
}

void CThirdView::HideCellChoices(bool focus)
{
    // isHidden, not isVisible: a child made before its parent is shown is not visible, yet would
    // appear together with it. OnInitialUpdate counts on this to keep the new list closed.
    if (m_list && !m_list->isHidden()) {
        m_list->setEnabled(false);
        m_list->hide();
    }
    if (focus)
        setFocus();
}

bool CThirdView::ListSize(int row, int column, const QString& area, bool load, QSize& size)
{
    QString name;
    const int module = m_def.nFlag;
    if (area == kThirdText) {
        const int identity = column >= 0 && column < m_def.aColumns.size() ? 0 : 0;
        Q_UNUSED(identity);
        // The identity of the cell's form column: the last two digits of its type.
        int shown = -1, type = 0;
        // `column` counts only items with a type of 100 or more. With types 50, 101 and 203,
        // column 1 is 203, so module 12 gives the key "12-3"; without a match it is "12-0".
        // Columns of equal last digits share a size.
        for (const CFormItem& item : m_def.aColumns) {
            if (item.nType >= 100 && ++shown == column) {
                type = item.nType;
                break;
            }
        }
        name = ThirdFormatInts("%d-%d", module, type % 100);
    } else {
        QString note;
        int cell = -1;
        for (const CFormHeadNote& n : m_def.aNotes) {
            // The counter moves only for system notes of this area and row, in the order ResetView
            // used for the cells, so `column` finds the same note.
            if (n.bIsSystem && n.bIsTail == (area == QLatin1String("HEAD") ? 0 : 1) && n.nRow == row && ++cell == column) {
                note = n.sNote;
                break;
            }
        }
        name = QString::number(module) + QLatin1Char('-') + note;
    }
    if (load) {
        const QString value = KxReadUiSetting(QStringLiteral("ViewListBox"), name);
        const QStringList parts = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const bool ok = parts.size() == 2;
        // A stored "180 240" replaces the size the module gave. Without exactly two parts that
        // size stays, and only a negative side gets its default: (-1, 120) becomes 150 by 120.
        if (ok)
            size = QSize(parts[0].toInt(), parts[1].toInt());
        if (size.width() < 0)
            size.setWidth(150);
        if (size.height() < 0)
            size.setHeight(200);
        return ok;
    }
    return KxWriteUiSetting(QStringLiteral("ViewListBox"), name, ThirdFormatInts("%d %d", size.width(), size.height()));
}

void CThirdView::OpenCellChoices(QSize size, int row, int column, const QString& area)
{
    const QFont font = MakeFont(GetAreaFont(row, column, area, false), false);
    m_list->setFont(font);
    ListSize(row, column, area, true, size);
    // Must run before the layout is read for the positions below.
    PrepareLayout();
    const CKxFormLayout& L = Layout(false);
    const int sx = horizontalScrollBar()->value();
    const int left = L.ColumnLineX(column, area, row) - sx;
    const int top = L.RowLineY(row, area);
    const int bottom = L.RowLineY(row + 1, area);
    const QRect client = viewport()->rect();
    int x = left;
    // right() + 1 is the client's width. With a width of 400, a left edge of 300 and a list 150
    // wide, only 100 is free, so the list moves to 250.
    if (size.width() >= client.right() + 1 - left)
        x = client.right() + 1 - size.width();
    int y = bottom;
    // Too little room below puts the list above the cell.
    if (size.height() >= client.bottom() + 1 - bottom)
        y = top - size.height();
    // Cuts off what still sticks out: with the cell's top at 180, a list 200 high would start at
    // -20 and is shortened to 180.
    const QRect placed = QRect(x, y, size.width(), size.height()).intersected(client);
    m_list->setGeometry(placed);
    QString text, spec;
    int width = 0, decimals = 0;
    GetCellInfo(row, column, area, text, spec, width, decimals);
    // The first item that begins with the cell's text is selected, with case counting, else the
    // first item.
    int selected = 0;
    if (!text.isEmpty()) {
        for (int i = 0; i < m_list->count(); ++i) {
            if (m_list->item(i)->text().startsWith(text)) {
                selected = i;
                break;
            }
        }
    }
    if (m_list->count() > 0) {
        m_list->setCurrentRow(selected);
        // Undoes the disabling done by HideCellChoices.
        m_list->setEnabled(true);
        m_list->show();
        m_list->raise();
        HideTip();
        // The view takes the focus back so that typing goes on in the cell; its key handler
        // forwards the arrow and page keys to the list.
        setFocus();
    } else {
        // A module may announce a list and fill in nothing; then none is shown.
        HideCellChoices(true);
    }
}

void CThirdView::ChooseListItem(bool placeCaret, int row, int column, const QString& area)
{
    const int index = m_list ? m_list->currentRow() : -1;
    // With no current item nothing happens and the list stays open.
    if (index < 0)
        return;
    QString text = m_list->item(index)->text();
    // Closes the list even if the view is read-only or AcceptChoice refuses.
    HideCellChoices(true);
    if (m_bEditable && AcceptChoice(index, text)) {
        SetCellText(row, column, area, text);
        OnCellChanged(text, row, column, area);
        m_bModified = 1;
        if (placeCaret)
            PlaceCaret(row, column, 0, area, -1, -1, true);
    }
    viewport()->update();
}

// ===== Tips ====================================================================================

void CThirdView::GetTipText(QString& text, int row, int column, const QString& area)
{
    // Stays empty unless the document is a CKxDoc that supplies a text.
    text.clear();
    if (auto* doc = dynamic_cast<CKxDoc*>(m_pDocument))
        doc->GetCellTip(text, this, row, column, area);
}

void CThirdView::OnMouseMoveCell(int x, int y, int row, int column, int, const QString& area)
{
    // No tip is started while a mouse action is under way.
    if (m_nMouseState != 0 || !m_tip)
        return;
    if (IsChoiceListVisible()) {
        m_tip->Hide();
        return;
    }
    m_tip->SetHovered(row, column, area, QPoint(x, y));
}

void CThirdView::HideTip()
{
    if (m_tip)
        m_tip->Hide();
}

// ===== Commands ================================================================================

bool CThirdView::IsCommandEnabled(int command)
{
    bool rule = true;
    QString clip;
    switch (command) {
    case 57634:
        // Copying needs a selection: anchor and cursor differ in cell or caret but lie in the same
        // area. Cutting also needs an editable view.
        rule = !(m_anchor.SameCell(m_cur) && m_anchor.nCaret == m_cur.nCaret) && m_anchor.sArea == m_cur.sArea;
        break;
    case 57635:
        rule = m_bEditable && !(m_anchor.SameCell(m_cur) && m_anchor.nCaret == m_cur.nCaret)
               && m_anchor.sArea == m_cur.sArea;
        break;
    case 57637:
        rule = m_bEditable && GetClipboardText(clip);
        break;
    case 57640:
        rule = !m_strSearch.isEmpty();
        break;
    case 57604:
        rule = OnUpdateExport();
        break;
    case 43414:
        rule = m_bEditable != 0;
        break;
    case 57641:
    case 43403:
    case 43404:
        rule = m_bEditable && m_cur.sArea == kThirdText;
        break;
    case 43007:
        // Deleting needs no extent: anchor and cursor may coincide, as long as they share an area.
        rule = m_bEditable && m_anchor.sArea == m_cur.sArea;
        break;
    case 43401:
    case 43402:
        // Pasting into several cells needs more than one body row, besides a text on the
        // clipboard.
        rule = m_bEditable && m_cur.sArea == kThirdText && m_nBodyRows > 1 && GetClipboardText(clip);
        break;
    default:
        rule = CKxFormView::IsCommandEnabled(command);
        break;
    }
    // IsCommandAllowed can only take a command away; it cannot enable one the rule turned off.
    return rule && IsCommandAllowed(command);
}

void CThirdView::OnRefresh()
{
    if (m_bInitialised) {
        HideCellChoices(true);
        // Moves to the first cell before the reload, since the current row may no longer exist
        // afterwards.
        SetCurrentCell(0, 0, kThirdText);
    }
    auto* doc = dynamic_cast<CKxDoc*>(m_pDocument);
    if (doc)
        doc->Refresh();
    if (m_bInitialised) {
        ResetView();
        // A document with no rows still shows one.
        if (doc)
            m_nBodyRows = std::max(1, int(doc->m_rows.size()));
        ScrollToCurrentCell();
        UpdateCellState();
        if (m_pDocument) {
            // The flag is brought up to date first, because m_bEditable is derived from it on the
            // next line.
            m_pDocument->RefreshReadOnly();
            m_bEditable = m_pDocument->m_bReadOnly ? 0 : 1;
        }
        // Last, because the row count has changed since ResetView.
        UpdateScrollSizes(true);
    }
}

bool CThirdView::OnCommand(int id)
{
    switch (id) {
    case 57605:
    case 57607:
    case 57608:
    case 57609:
    case 43400:
        KxRunFormViewPrintCommand(this, id);
        return true;
    case 43028:
        if (!IsCommandEnabled(43028))
            return true;
        OnRefresh();
        return true;
    case 43412:
        // 0 prints all pages, 1 the odd and 2 the even ones. Choosing the active setting again
        // returns to 0; choosing the other one switches straight over.
        m_nPageParity = m_nPageParity == 1 ? 0 : 1;
        return true;
    case 43413:
        m_nPageParity = m_nPageParity == 2 ? 0 : 2;
        return true;
    case 43137:
        ShowCurrentCellChoices();
        return true;
    case 57636:
        OnFind();
        return true;
    case 57640:
        if (IsCommandEnabled(57640))
            OnFindNext();
        return true;
    case 57641:
        if (IsCommandEnabled(57641))
            OnReplace();
        return true;
    case 43414:
        OnLoadText();
        return true;
    case 57604:
        if (IsCommandEnabled(57604))
            OnExport();
        return true;
    case 43535: {
        const bool handled = m_pDocument && m_pDocument->OnCommand(43535);
        // Runs whatever the document answered, so the tip picks up its timer setting after the
        // command.
        if (m_tip)
            m_tip->UpdateTimer();
        return handled;
    }
    default:
        return CKxFormView::OnCommand(id);
    }
}

void CThirdView::contextMenuEvent(QContextMenuEvent* e)
{
    HideCellChoices(false);
    HideTip();
    QMenu menu(this);
    FillContextMenu(&menu);
    if (QAction* chosen = menu.exec(e->globalPos()))
        OnCommand(chosen->data().toInt());
}

void CThirdView::FillContextMenu(QMenu* menu)
{
    const struct { int id; const char* text; } items[] = {
        {57635, "剪切(&T)\tCtrl+X"},
        {57634, "复制(&C)\tCtrl+C"},
        {57637, "粘贴(&P)\tCtrl+V"},
        {43007, "删除(&D)\tDel"},
        {0, nullptr},
        {43401, "在多个单元格内粘贴\tCtrl+B"},
        {43402, "将此单元格内容在整栏粘贴\tCtrl+L"},
        {43403, "在当前行处加一空行\tShift+Enter"},
        {43404, "在当前行后加一空行\tCtrl+Enter"},
        {0, nullptr},
        {57643, "撤消(&U)\tCtrl+Z"},
        {57644, "重做(&R)\tCtrl+Y"},
        {0, nullptr},
        {57641, "替换(&E)...\tCtrl+H"},
        {43534, "整栏操作栏值"},
        {43028, "刷新\tF5"},
        {0, nullptr},
        {43412, "打印奇数页"},
        {43413, "打印偶数页"},
        {43535, "操作提示显示模式 ..."},
    };
    // A read-only view leaves these out altogether; other commands that do not apply, such as
    // deleting, are shown disabled.
    const QList<int> editing = {57635, 57637, 43401, 43402, 43403, 43404, 57641, 43534};
    // Asked by class name, so this base layer needs no header of the derived view.
    const bool forth = inherits("CForthView");
    for (const auto& item : items) {
        if (!item.text) {
            // Never first and never doubled: in a read-only view the row and paste items drop out,
            // and the two separators around them become one.
            if (!menu->actions().isEmpty() && !menu->actions().last()->isSeparator())
                menu->addSeparator();
            continue;
        }
        if (!m_bEditable && editing.contains(item.id))
            continue;
        // Together with the rule above, 43534 appears only in an editable CForthView.
        if (m_bEditable && !forth && item.id == 43534)
            continue;
        QAction* action = menu->addAction(QString::fromUtf8(item.text));
        action->setData(item.id);
        action->setEnabled(IsCommandEnabled(item.id));
        if (item.id == 43412 || item.id == 43413) {
            action->setCheckable(true);
            action->setChecked(m_nPageParity == (item.id == 43412 ? 1 : 2));
        }
    }
    // The hook comes last, so a derived view can alter the finished menu.
    OnPrepareContextMenu(menu);
}

// ===== Keys, mouse and window ==================================================================

void CThirdView::keyPressEvent(QKeyEvent* e)
{
    HideTip();
    const int key = e->key();
    // Only these three modifiers count. The keypad flag is dropped, so Enter on the keypad passes
    // the NoModifier test below.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (IsChoiceListVisible()) {
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            ChooseListItem(true, m_cur.nRow, m_cur.nColumn, m_cur.sArea);
            return;
        case Qt::Key_Escape:
            HideCellChoices(true);
            return;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Up:
        case Qt::Key_Down: {
            m_list->setFocus();
            QKeyEvent copy(QEvent::KeyPress, key, Qt::NoModifier);
            // Moving the focus does not redirect the key being handled, so a copy is sent to make
            // the first press move the selection already.
            QApplication::sendEvent(m_list, &copy);
            return;
        }
        default:
            break;
        }
    }
    if (mods == Qt::ControlModifier && (key == Qt::Key_F || key == Qt::Key_H)) {
        const int command = key == Qt::Key_F ? 57636 : 57641;
        if (IsCommandEnabled(command))
            OnCommand(command);
        // The key ends here even if the command is disabled.
        return;
    }
    if (mods == Qt::NoModifier) {
        if (key == Qt::Key_F2) {
            OnCommand(43137);
            return;
        }
        if (key == Qt::Key_F5) {
            OnCommand(43028);
            return;
        }
        if (key == Qt::Key_F3) {
            if (IsCommandEnabled(57640))
                OnCommand(57640);
            return;
        }
        // Enter stops here when a list opened or the module dealt with it; otherwise the base view
        // handles it.
        if (m_bEditable && (key == Qt::Key_Return || key == Qt::Key_Enter) && SyncCellEditor() != 0)
            return;
    }
    const int before = m_cur.nRow;
    Q_UNUSED(before);
    const QString typed = e->text();
    CKxFormView::keyPressEvent(e);
    // While typing the module may offer a list for what is typed so far.
    if (m_bEditable && IsCellEditable(m_cur.nRow, m_cur.nColumn, m_cur.sArea) && !(mods & Qt::ControlModifier)
        && !(mods & Qt::AltModifier)) {
        // Backspace or a printable character asks for choices; codes from 128 up take in Chinese
        // text.
        const bool wanted = key == Qt::Key_Backspace
                            || (!typed.isEmpty() && (typed.at(0).unicode() >= 128 || typed.at(0).isLetterOrNumber()
                                                     || typed.at(0).isPunct() || typed.at(0) == QLatin1Char('.')));
        if (wanted && m_list) {
            // A list already open keeps its items at this point, unlike in ShowCellChoices, so
            // GetCellChoices may be called with old entries still in it.
            if (!m_list->isVisible())
                m_list->clear();
            int handled = 0;
            QSize size(-1, -1);
            if (GetCellChoices(2, handled, size, m_cur.nRow, m_cur.nColumn, m_cur.sArea))
                OpenCellChoices(size, m_cur.nRow, m_cur.nColumn, m_cur.sArea);
        }
    }
}

void CThirdView::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The base gets the second click as an ordinary press before the choices are shown.
    CKxFormView::mousePressEvent(e);
    ShowCurrentCellChoices();
}

void CThirdView::mouseMoveEvent(QMouseEvent* e)
{
    CKxFormView::mouseMoveEvent(e);
    // A drag closes the list and the tip.
    if (m_nMouseState != 0) {
        HideCellChoices(true);
        HideTip();
    }
}

void CThirdView::wheelEvent(QWheelEvent* e)
{
    if (IsChoiceListVisible()) {
        // The turn only moves the focus to the list; the view does not scroll under it.
        m_list->setFocus();
        e->accept();
        return;
    }
    HideTip();
    CKxFormView::wheelEvent(e);
}

void CThirdView::resizeEvent(QResizeEvent* e)
{
    CKxFormView::resizeEvent(e);
    HideCellChoices(false);
    if (m_bReady)
        UpdateScrollSizes(true);
}

void CThirdView::focusOutEvent(QFocusEvent* e)
{
    CKxFormView::focusOutEvent(e);
    QWidget* to = QApplication::focusWidget();
    // The list and the tip belong to the view, so focus moving to them closes nothing.
    if (to != this && to != m_list && to != m_tip) {
        HideCellChoices(false);
        HideTip();
    }
}

void CThirdView::scrollContentsBy(int dx, int dy)
{
    // The list was placed for the old scroll position and would no longer sit at its cell.
    HideCellChoices(false);
    HideTip();
    CKxFormView::scrollContentsBy(dx, dy);
}

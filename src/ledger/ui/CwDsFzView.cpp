// The bill window's grid view: entry of the bill's lines, the numbering keys on the note
// "凭证号", review, browsing over the chosen bills and the display options.

#include "CwDsFzDoc.h"

#include "KxContext.h"
#include "KxRights.h"
#include "LedgerMenus.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>

namespace {

// The area names are compared with m_cur.sArea and with the area argument of the cell methods, so
// head, text and foot positions with the same row and column stay distinct.
const QString kFzText = QStringLiteral("TEXT");
const QString kFzHead = QStringLiteral("HEAD");
const QString kFzFoot = QStringLiteral("FOOT");

constexpr int ID_FZ_COMPACT = 43415;
constexpr int ID_FZ_REFRESH = 43028;

// The id (last two digits) of shown column `column`; -1 when none.
int FzColumnId(const CCwDsFzDoc* doc, int column)
{
    // Only definition columns whose type is 100 or more are shown, so n counts those and skips the
    // rest. With types 102, 3 and 120, column 1 gives 20. A negative or too large column matches
    // nothing and ends at -1.
    int n = 0;
    for (const CFormItem& c : doc->m_def.aColumns) {
        if (c.nType < 100)
            continue;
        if (n++ == column)
            return c.nType % 100;
    }
    return -1;
}

} // namespace

CCwDsFzView::CCwDsFzView(QWidget* parent)
    : CCwView(parent)
{
}

CCwDsFzView::~CCwDsFzView() = default;

CCwDsFzDoc* CCwDsFzView::GetFzDoc() const
{
    // The cast gives null when there is no document or it is of another class, so callers test the
    // result before using it.
    return dynamic_cast<CCwDsFzDoc*>(GetCwDoc());
}

QString CCwDsFzView::CurrentNoteName() const
{
    // The head and the foot each keep a table from row and column to an index in aNotes; the text
    // area has no notes. A position outside the table gives index -1, for which value() returns an
    // empty note, so the name is empty and no bounds check is needed.
    CCwDsFzDoc* doc = GetFzDoc();
    if (!doc || m_cur.sArea == kFzText)
        return QString();
    const QList<QList<int>>& positions = m_cur.sArea == kFzHead ? doc->m_headNotePositions : doc->m_footNotePositions;
    const int index = positions.value(m_cur.nRow).value(m_cur.nColumn, -1);
    return doc->m_def.aNotes.value(index).sNote;
}

void CCwDsFzView::ResetView()
{
    CCwDsFzDoc* doc = GetFzDoc();
    m_nFootRows = 1;
    if (doc)
        doc->m_nTotalRows = 1;
    // In open mode 0 the cursor starts on the number note, wherever the form puts it, head or
    // foot. The anchor is set to the same cell so that no old one remains, and this happens before
    // the base resets the view. If the form has no such note, the cursor is left alone.
    if (doc && doc->m_nOpenMode == 0) {
        int line = 0, position = 0, footer = 0;
        if (doc->FindNoteByName(QStringLiteral("凭证号"), line, position, footer)) {
            m_cur.nRow = line;
            m_cur.nColumn = position;
            m_cur.nCaret = 0;
            m_cur.sArea = footer ? kFzFoot : kFzHead;
            m_anchor = m_cur;
        }
    }
    CCwView::ResetView();
}

void CCwDsFzView::GetCellInfo(int row, int column, const QString& area, QString& text, QString& spec, int& width,
                              int& decimals)
{
    // The base fills in all the values first; only then can the spec of head and foot cells be
    // replaced, or the base would overwrite it.
    CCwView::GetCellInfo(row, column, area, text, spec, width, decimals);
    if (area != kFzText)
        spec = QStringLiteral("STRING DIGIT");
}

bool CCwDsFzView::IsCellEditable(int row, int column, const QString& area)
{
    Q_UNUSED(row);
    Q_UNUSED(column);
    Q_UNUSED(area);
    // One flag locks the whole bill, so the position does not matter. Without a document nothing
    // can be edited.
    CCwDsFzDoc* doc = GetFzDoc();
    return doc && !doc->m_bReadOnly;
}

void CCwDsFzView::OnCellChanged(const QString& text, int row, int column, const QString& area)
{
    CCwView::OnCellChanged(text, row, column, area);
    CCwDsFzDoc* doc = GetFzDoc();
    if (!doc || area != kFzText || row < 0 || row >= doc->m_rows.size())
        return;
    QStringList& cells = doc->m_rows[row];
    // The hidden cells lie behind the shown columns, at m_nShownColumns plus an offset. A short
    // row is padded first because the assignments below index those cells directly.
    while (cells.size() < doc->m_nShownColumns + CCwDsFzDoc::FZ_CELLS)
        cells.append(QString());
    const int id = FzColumnId(doc, column);
    if (id == CCwDoc::COL_SUMMARY) {
        cells[doc->m_nShownColumns + CCwDsFzDoc::FZ_CELL_SUMMARY] = text;
    } else if (id >= CCwDoc::COL_AUX && id < CCwDoc::COL_AUX + 5) {
        // The item is looked up as typed: its name beside the code, a wrong code flagged.
        QString codes[5];
        // The five codes are handed over together, each prefixed with its group number: group 2
        // with " 015 " typed gives "2015". The edited column uses the typed text, the others their
        // stored cells. An entry whose column is not shown or whose group is negative stays empty.
        for (int i = 0; i < 5; ++i) {
            const int c = doc->Column(CCwDoc::COL_AUX + i);
            const int group = doc->m_account.GetAuxGroup(i);
            if (c >= 0 && group >= 0)
                codes[i] = QString::number(group) + (c == column ? text.trimmed() : cells.value(c));
        }
        doc->FillAuxCells(codes, row);
        // DrawCellCustom takes the name from the hidden cells, so the cell has to be painted again
        // once they are filled.
        RedrawTextCell(row, column);
    } else if (id >= 10 && id <= 49) {
        // The row is worked out before the totals are redrawn, since the totals depend on the
        // row's new figures.
        RecalculateRow(text, row, column);
        RedrawTotals();
    }
}

bool CCwDsFzView::DrawCellCustom(KxFormPaint& dc, int row, int column, const QString& area)
{
    CCwDsFzDoc* doc = GetFzDoc();
    // Outside the text area the id becomes -1, which matches no auxiliary column and leaves the
    // drawing to the base.
    const int id = doc && area == kFzText ? FzColumnId(doc, column) : -1;
    if (id >= CCwDoc::COL_AUX && id < CCwDoc::COL_AUX + 5 && row >= 0 && row < doc->m_rows.size()) {
        const QStringList& cells = doc->m_rows.at(row);
        const QString code = cells.value(column);
        if (code.isEmpty())
            return CCwView::DrawCellCustom(dc, row, column, area);
        const QString name = cells.value(doc->m_nShownColumns + CCwDsFzDoc::FZ_CELL_NAMES + id - CCwDoc::COL_AUX);
        // The code is put in front when the option is on or when there is no name to show. Code
        // 015 with name A gives "015 A" with the option on and "A" with it off; without a name the
        // code is shown either way.
        const QString text = (doc->m_bCodeFirst || name.isEmpty() ? code + QLatin1Char(' ') : QString()) + name;
        // Alignments are indexed by position in the form definition, not by shown column, so the
        // column is translated first.
        const int position = doc->m_columnPositions.value(column, -1);
        DrawCellTextByName(row, column, dc, text, doc->m_aligns.value(position), kFzText, 0, 0);
        return true;
    }
    return CCwView::DrawCellCustom(dc, row, column, area);
}

void CCwDsFzView::OnPrepareContextMenu(QMenu* menu)
{
    CCwView::OnPrepareContextMenu(menu);
    CCwDsFzDoc* doc = GetFzDoc();
    if (!menu || !doc)
        return;
    QAction* before = LedgerMenuAnchor(menu);
    // The enabled state and the action of each item go through IsCommandEnabled and OnCommand, the
    // same path as the shortcut keys, so a rule changed there holds for both.
    InsertLedgerMenuItems(
        menu, before, {
        {ID_CW_NUMBER_GAP, "查找连续可用单据号(&Y)\tF2"},
        {ID_CW_NUMBER_MAX, "查找最大单据号(&M)\tCtrl+F2"},
        {ID_CW_FIND_ACCOUNT, "科目(&S)...\tF2"},
        {ID_CW_DETAIL_BOOK, "查账"},
        {0, nullptr},
        {ID_CW_REVIEW, "复核/取消复核\tF11"},
        {0, nullptr},
        {ID_FZ_COMPACT, "简省格式", doc->IsCompactFormatChecked() ? 1 : 0},
        {ID_FZ_TOGGLE_SUMMARY, "显示摘要栏", doc->m_bShowSummary != 0},
        {ID_FZ_TOGGLE_FULLNAME, "显示全名", doc->m_bFullName != 0},
        {ID_FZ_TOGGLE_CODE, "名称前显示代码", doc->m_bCodeFirst != 0},
        {ID_FZ_PREVIOUS, "上一张凭证\tCtrl+PaUp"},
        {ID_FZ_NEXT, "下一张凭证\tCtrl+PaDn"},
        {0, nullptr},
        },
        this, [this](int id) { return IsCommandEnabled(id); }, [this](int id) { OnCommand(id); });
}

bool CCwDsFzView::IsModuleCommandEnabled(int id)
{
    CCwDsFzDoc* doc = GetFzDoc();
    if (!doc)
        return false;
    // IsCommandEnabled sends the number, account, detail book and review commands here. Number
    // commands need the cursor on the number note, the detail book needs a text cell and the
    // right, and a review state of 0 disables the review.
    switch (id) {
    case ID_CW_NUMBER_MAX:
    case ID_CW_NUMBER_GAP:
        return IsOnNumberNote();
    case ID_CW_DETAIL_BOOK:
        return m_cur.sArea == kFzText && HasModuleRight(2, QStringLiteral("30"));
    case ID_CW_REVIEW: {
        const CVoucherHeader copy = doc->m_header;
        return GetReviewState(copy) != 0;
    }
    default:
        return true;
    }
}

bool CCwDsFzView::IsCommandEnabled(int id)
{
    // Browsing and the display toggles are enabled even without a document; the toggles test for
    // one in OnCommand. The compact format and other ids are left to the base.
    switch (id) {
    case ID_CW_NUMBER_MAX:
    case ID_CW_NUMBER_GAP:
    case ID_CW_FIND_ACCOUNT:
    case ID_CW_DETAIL_BOOK:
    case ID_CW_REVIEW:
        return IsModuleCommandEnabled(id);
    case ID_FZ_PREVIOUS:
    case ID_FZ_NEXT:
    case ID_FZ_TOGGLE_SUMMARY:
    case ID_FZ_TOGGLE_CODE:
    case ID_FZ_TOGGLE_FULLNAME:
        return true;
    default:
        return CCwView::IsCommandEnabled(id);
    }
}

int CCwDsFzView::ShowCurrentCellChoices()
{
    CCwDsFzDoc* doc = GetFzDoc();
    if (!doc)
        return 0;
    // A result of 1 means the request was handled here. On a read-only bill the summary column
    // also leads to the account command, because it cannot start an edit.
    if (m_cur.sArea == kFzText) {
        if (FzColumnId(doc, m_cur.nColumn) == CCwDoc::COL_SUMMARY && !doc->m_bReadOnly)
            BeginCellEdit();
        else
            OnCommand(ID_CW_FIND_ACCOUNT);
        return 1;
    }
    if (CurrentNoteName() == QStringLiteral("凭证号") && !doc->m_bReadOnly) {
        FillVoucherNumber(doc->m_header, 0);
        return 1;
    }
    return CCwView::ShowCurrentCellChoices();
}

void CCwDsFzView::OnReview()
{
    CCwDsFzDoc* doc = GetFzDoc();
    if (!doc)
        return;
    SetCurrentCell(0, 0, kFzText);
    // A toggle that does not succeed triggers a refresh. The steps after it run in both cases: the
    // baseline becomes equal to the current header, and the read-only state is worked out again
    // because it can follow from the review.
    if (!ToggleReview(doc->m_header, doc->m_strReviewer))
        OnCommand(ID_FZ_REFRESH);
    doc->m_baseline = doc->m_header;
    doc->RefreshReadOnly();
    viewport()->update();
}

void CCwDsFzView::ShowSaveFailure()
{
    CCwDsFzDoc* doc = GetFzDoc();
    // A failed row of -1 means that no cell was refused and the cursor stays. A refusal without a
    // column, given as a negative one, points at column 0.
    if (!doc || doc->m_nFailedRow < 0)
        return;
    SetCurrentCell(doc->m_nFailedRow, qMax(doc->m_nFailedColumn, 0), kFzText);
}

bool CCwDsFzView::OnCommand(int id)
{
    CCwDsFzDoc* doc = GetFzDoc();
    switch (id) {
    case ID_CW_NUMBER_MAX:
        if (doc && !doc->m_bReadOnly && IsCommandEnabled(id))
            FillVoucherNumber(doc->m_header, 1);
        return true;
    case ID_CW_NUMBER_GAP:
        if (doc && !doc->m_bReadOnly && IsCommandEnabled(id) && CurrentNoteName() == QStringLiteral("凭证号"))
            FillVoucherNumber(doc->m_header, 0);
        return true;
    case ID_CW_REVIEW:
        if (IsCommandEnabled(id))
            OnReview();
        return true;
    case ID_FZ_PREVIOUS:
    case ID_FZ_NEXT:
        BrowseAdjacent(id == ID_FZ_NEXT ? 1 : 0);
        return true;
    case 57607:
    case 43400:
        // Each bill of the batch is printed through this same command: only the outer one loops.
        if (doc && doc->m_bSeveralKeys && !m_bPrintingBatch) {
            // While the flag is set, the same command coming back from the batch falls through to
            // the base and prints one bill. Empty keys are skipped in the count, so "a;;b;" stands
            // for two bills.
            m_bPrintingBatch = true;
            PrintSeveral(int(doc->m_strKeys.split(QLatin1Char(';'), Qt::SkipEmptyParts).size()), id == 43400 ? 1 : 0);
            m_bPrintingBatch = false;
            return true;
        }
        return CCwView::OnCommand(id);
    case ID_FZ_TOGGLE_SUMMARY:
        if (doc) {
            // The toggle changes the set of columns, so the rows are rebuilt before the cursor is
            // placed. The old cursor column may no longer exist, hence the move to the first cell;
            // ResetView may then move on to the number note.
            doc->ToggleSummaryColumn();
            doc->Rebuild();
            SetCurrentCell(0, 0, kFzText);
            ResetView();
            UpdateScrollSizes(true);
        }
        return true;
    case ID_FZ_TOGGLE_CODE:
        if (doc) {
            // The option affects only how DrawCellCustom composes the text, so a repaint is enough
            // and no data is reloaded.
            doc->m_bCodeFirst = doc->m_bCodeFirst ? 0 : 1;
            viewport()->update();
        }
        return true;
    case ID_FZ_TOGGLE_FULLNAME:
        if (doc) {
            doc->ToggleFullName();
            viewport()->update();
        }
        return true;
    case 57603:
        // The save reaches the document; a refused one points at its cell.
        if (doc) {
            // The mark of an earlier refusal is cleared first; otherwise a save that succeeds
            // would still move the cursor to the old cell. The document gets the command only when
            // the base view did not handle it.
            doc->m_nFailedRow = -1;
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

void CCwDsFzView::keyPressEvent(QKeyEvent* e)
{
    // Only Shift, Ctrl and Alt count, so a key from the numeric keypad, which carries a further
    // modifier flag, still matches.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    int command = 0;
    if (mods == Qt::NoModifier && e->key() == Qt::Key_F11)
        command = ID_CW_REVIEW;
    else if (mods == Qt::ControlModifier && e->key() == Qt::Key_PageUp)
        command = ID_FZ_PREVIOUS;
    else if (mods == Qt::ControlModifier && e->key() == Qt::Key_PageDown)
        command = ID_FZ_NEXT;
    else if (mods == Qt::ControlModifier && e->key() == Qt::Key_F2)
        command = ID_CW_NUMBER_MAX;
    else if (mods == Qt::ControlModifier && e->key() == Qt::Key_P)
        command = 57607;
    else if (mods == Qt::ControlModifier && e->key() == Qt::Key_T)
        command = 43400;
    if (command) {
        // The key is consumed even if OnCommand finds the command disabled, so it does not reach
        // the base as ordinary input.
        OnCommand(command);
        e->accept();
        return;
    }
    CCwView::keyPressEvent(e);
}

/*
 * Shows one stock document as a form of heading notes, table rows and foot notes, and turns
 * entries and commands into changes of that document. Cells are known by the column id or the note
 * name behind them, and the rules on them depend on the document's class, kind and sign. A choice
 * runs from GetCellChoices through AcceptChoice, an entry from OnCellChanged to the row handlers
 * or CommitNote. ExchangeAllNotes(0) brings the notes into m_docRecord before it is read,
 * ExchangeAllNotes(1) brings the record back. Flow steps and moves between documents save first
 * and end in OnRefresh.
 */
#include "ChView.h"

#include "ChCatalogueDialogs.h"
#include "ChDoc.h"
#include "FormDefinition.h"
#include "FormViewPrinting.h"
#include "InventoryParams.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxOperaters.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxTabArray.h"
#include "KxText.h"

#include <QKeyEvent>
#include "KxNumber.h"

#include <memory>

namespace {

// Area names as the cells carry them. The methods below take whatever is neither TEXT nor HEAD for
// the foot, such as the TAIL that FocusNote sets.
const QString kText = QStringLiteral("TEXT");
const QString kHead = QStringLiteral("HEAD");

bool IsTransferKind(int kind) { return kind == 3 || kind == 4; }

} // namespace

CChView::CChView(QWidget* parent) : CChMxbView(parent) {}
CChView::~CChView() = default;

// Null without a document or with one of another class. CommitNote and the choice helpers leave
// that test to their callers.
CChDoc* CChView::GetChDoc() const { return dynamic_cast<CChDoc*>(GetDocument()); }

// Goes from the shown column to its place in the definition and keeps the last two digits of the
// type, so types 24 and 124 both give id 24. A column without a valid place gives -1, which
// matches none of the ids tested below.
int CChView::ColumnId(int column) const
{
    const CChDoc* doc = GetChDoc();
    if (!doc)
        return -1;
    const int position = doc->m_columnPositions.value(column, -1);
    if (position < 0 || position >= doc->m_def.aColumns.size())
        return -1;
    return doc->m_def.aColumns[position].nType % 100;
}

// An empty name stands for a cell without a note; value() with its defaults lets a row or column
// out of range end the same way.
QString CChView::NoteName(int row, int column, const QString& area) const
{
    const CChDoc* doc = GetChDoc();
    if (!doc)
        return QString();
    const QList<QList<int>>& positions = area == kHead ? doc->m_headNotePositions : doc->m_footNotePositions;
    const int note = positions.value(row).value(column, -1);
    return note >= 0 ? doc->m_def.aNotes.value(note).sNote : QString();
}

// ===== Opening state and stamps =====================================================================

void CChView::ResetView()
{
    CChDoc* doc = GetChDoc();
    // Set ahead of the base reset, so that a document with heading notes starts in its heading.
    if (doc && !doc->m_headNotePositions.isEmpty())
        m_cur.sArea = kHead;
    CChMxbView::ResetView();
    if (!doc)
        return;
    const int k = doc->m_nDocKind;
    // A document made from a source, or a new transfer with a positive sign, has contents before
    // anything is typed, so it counts as modified at once.
    if (doc->IsNew()
        && (((k == 0 || k == 6) && !doc->m_sourceRecord.DH.isEmpty()) || (IsTransferKind(k) && doc->m_nDocSign > 0)))
        SetModified(true);
    // Here the state follows IsNew alone and overrides what was set above: a stored document ends
    // up unmodified.
    if (doc->m_nDocClass == 1 && k == 6 && !doc->IsDocumentEmpty(true)) {
        m_bEnterMovesDown = 1;
        SetModified(doc->IsNew());
    }
}

QString CChView::StampText() const
{
    const CChDoc* doc = GetChDoc();
    if (!doc)
        return QString();
    // Tested before the operator in OPR[6], so a void document shows 作废 even when that field is
    // filled.
    if (doc->m_docRecord.DOCASE == 4)
        return QStringLiteral("作废");
    if (!doc->m_docRecord.OPR[6].isEmpty())
        return QStringLiteral("审核");
    return QString();
}

void CChView::DrawTitleAndNotes(KxFormPaint& dc)
{
    CChMxbView::DrawTitleAndNotes(dc);
    // Stamps are shown on the screen only.
    const QString stamp = dc.printing ? QString() : StampText();
    if (!stamp.isEmpty())
        DrawStamp(dc, stamp);
}

// Rows divided by rows per page, rounded up: 45 rows at 20 a page give 2 + 1 = 3 pages, 40 rows
// give 2. No rows, or a page too small for one row, give 0, which the callers treat like a single
// page.
int CChView::PrintedPages() const
{
    const int perPage = GetRowsPerPage(true);
    if (perPage < 1)
        return 0;
    const int rows = m_nBodyRows;
    return rows / perPage + (rows % perPage ? 1 : 0);
}

void CChView::PrepareNote(CFormHeadNote& note, KxFormPaint& dc)
{
    // Shifts the suffix by 4 in nColPecent when NoteDisplayText adds a page mark such as (1/3) to
    // the number.
    if (dc.printing && note.sNote == QStringLiteral("单据号后缀") && PrintedPages() > 1)
        note.nColPecent += 4;
}

// The text to draw in place of what the note holds, or an empty string when nothing replaces it;
// DrawCellCustom then returns false. The note is recognised by comparing its name with the labels
// for this class, kind and sign, since the same field bears different labels in different
// documents.
QString CChView::NoteDisplayText(int row, int column, const QString& area, bool printing, int page) const
{
    const CChDoc* doc = GetChDoc();
    if (!doc)
        return QString();
    const QString name = NoteName(row, column, area);
    const QList<QStringList>& texts = area == kHead ? doc->m_headNoteTexts : doc->m_footNoteTexts;
    const QString value = texts.value(row).value(column);
    if (name.isEmpty())
        return QString();
    const int c = doc->m_nDocClass, k = doc->m_nDocKind, s = doc->m_nDocSign;
    // The number is replaced only on paper and only when there are several pages: number 0001 on
    // page 2 of 3 becomes 0001(2/3).
    if (name == QStringLiteral("单据号")) {
        const int pages = PrintedPages();
        if (!printing || pages <= 1)
            return QString();
        return value + FormatString("(%d/%d)", page, pages);
    }
    // The four entries of m_noteNames are the ones the checks in CommitNote fill: warehouse,
    // transfer unit, counterpart and second counterpart, in this order.
    const auto named = [&](int index) { return doc->m_noteNames[index].isEmpty() ? QString() : doc->m_noteNames[index]; };
    if (name == GetWarehouseLabel(c, k, s))
        return named(0);
    if (name == GetTransferUnitLabel(k, s))
        return named(1);
    if (name == GetCounterpartLabel(c, k, s))
        return named(2);
    if (name == GetSecondCounterpartLabel(c, k, s))
        return named(3);
    if (name == CStockDocEngine::GetFlowStepName(c, k, s, 1, 2) && !doc->m_docRecord.OPR[1].isEmpty())
        return FormatString("%s %s", doc->m_docRecord.OPR[1], GetOperatorName(doc->m_docRecord.OPR[1]));
    // What is left may be a header field; its value lies in NT of the record under the field's rn
    // and is formatted by the field itself.
    CBookCardField field;
    if (doc->FindHeaderField(name, &field))
        return field.FormatValue(doc->m_docRecord.NT[field.rn]);
    return QString();
}

void CChView::GetCellInfo(int row, int column, const QString& area, QString& text, QString& spec, int& width,
                          int& decimals)
{
    CChMxbView::GetCellInfo(row, column, area, text, spec, width, decimals);
    const CChDoc* doc = GetChDoc();
    CBookCardField field;
    // Table cells and notes without a header field keep what the base class gave. For the others
    // the field type decides the format: Numeric takes its decimals from the field, Amount has 2.
    if (area == kText || !doc || !doc->FindHeaderField(NoteName(row, column, area), &field))
        return;
    if (field.lb == CBookCardField::Numeric) {
        spec = QStringLiteral("NUMBER");
        decimals = field.GetDigits();
    } else if (field.lb == CBookCardField::Amount) {
        spec = QStringLiteral("NUMBER");
        decimals = 2;
    } else if (field.lb == CBookCardField::Text) {
        spec = QStringLiteral("MDBSTRING");
    } else {
        spec = QStringLiteral("STRING DIGIT");
    }
}

bool CChView::DrawCellCustom(KxFormPaint& dc, int row, int column, const QString& area)
{
    if (area == kText)
        return CChMxbView::DrawCellCustom(dc, row, column, area);
    const int perPage = GetRowsPerPage(true);
    // The page follows from the first row being laid out: row 40 at 20 rows a page gives 40 / 20 +
    // 1 = 3. Without a usable page size it is page 1.
    const int page = perPage > 0 ? Layout(true).nFirstRow / perPage + 1 : 1;
    const QString text = NoteDisplayText(row, column, area, dc.printing, page);
    if (text.isEmpty())
        return false;
    const QList<QList<KxNoteCell>>& cells = area == kHead ? m_headCells : m_footCells;
    // Drawn from the start column of the note's own cell, so the replaced text stands where the
    // note would.
    DrawCellTextByName(row, cells.value(row).value(column).nStart, dc, text, QStringLiteral("PERCENT"), area, 0, 0);
    return true;
}

void CChView::FocusNote(int side, int line, int position)
{
    // An open list belongs to the cell being left, so it is closed before the current cell moves.
    HideCellChoices(false);
    SetCurrentCell(line, position, side ? QStringLiteral("TAIL") : kHead);
    ScrollToCurrentCell();
    viewport()->update();
}

void CChView::FocusLineCell(int row, int column)
{
    HideCellChoices(false);
    SetCurrentCell(row, column, kText);
    ScrollToCurrentCell();
    viewport()->update();
}

// ===== Commands =====================================================================================

bool CChView::IsCommandEnabled(int id)
{
    CChDoc* doc = GetChDoc();
    if (!doc)
        return CChMxbView::IsCommandEnabled(id);
    switch (id) {
    // Moving on or back is open whenever there is a document; MoveInPool itself reports when the
    // pool has no further one.
    case 43012:
    case 43013:
        return true;
    case 43029:
        return CheckCommandState(43029, false);
    // Flow steps work on a stored document, so a new one has them disabled until it is saved.
    case 43034: case 43035: case 43036: case 43037: case 43038:
        return !doc->IsNew() && CheckCommandState(id, false);
    default:
        return CChMxbView::IsCommandEnabled(id);
    }
}

// True means the command was dealt with here, even when its handler found nothing to do; the base
// class is then not asked.
bool CChView::OnCommand(int id)
{
    switch (id) {
    case 43013: OnNextDocument(); return true;
    case 43012: OnPreviousDocument(); return true;
    case 57607: PrintPool(false); return true;
    case 43400: PrintPool(true); return true;
    case 43029: OnCalculateCost(); return true;
    case 43034: case 43035: case 43036: case 43037: case 43038:
        RunFlowStepCommand(id);
        return true;
    default:
        return CChMxbView::OnCommand(id);
    }
}

// Executes or cancels one flow step, or voids and restores for 43038. The order is: save, find out
// the direction and step, let the user confirm, write under the lock, reload, and only then report
// a failure.
void CChView::RunFlowStepCommand(int id)
{
    CChDoc* doc = GetChDoc();
    if (!doc || id == 43029 || !IsCommandEnabled(id) || !doc->SaveModified())
        return;
    int execute = 0, step = -1;
    // Asked again after the save, so that the answer rests on the saved document. It also yields
    // the step number and the direction: execute is 0 when the step is to be taken back.
    if (!CheckCommandState(id, true, &execute, &step))
        return;
    const int c = doc->m_nDocClass, k = doc->m_nDocKind, s = doc->m_nDocSign;
    // 43038 is no numbered step, so its name is given here instead of being looked up.
    const QString operation =
        id == 43038 ? QStringLiteral("作废") : CStockDocEngine::GetFlowStepName(c, k, s, step, 2);
    const QString title = FormatString("%s该单据的“%s”操作", execute ? "执行" : "取消", operation);
    QString fund;
    int mode = 0;
    bool written = false;
    // Executing this step opens the settlement choice, which takes the place of the yes/no
    // question. Taking the step back goes through the question like the other commands.
    if (id == 43036 && execute) {
        CStockDocEngineArray docs{doc->m_docRecord};
        QString unitText = doc->GetUnitCode();
        if (!CStockDocEngine::ChooseSettlement(doc->m_pDb, s, QString(), &unitText, docs, &mode, &fund))
            return;
        // The settlement dialog has recorded the receipt or payment itself.
        written = mode == 2;
    } else if (KxMessageBox(FormatString("真的要%s吗？", title), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES) {
        return;
    }
    bool ok = true;
    QString message;
    if (!written) {
        // The same table and purpose as in OnCalculateCost, so a flow step and a cost calculation
        // use one lock. Nothing between here and the unlock may return, or the lock would stay
        // held.
        if (!doc->m_pDb->LockExclusiveWrite(GetStockDocTableName(c, true), QStringLiteral("计算存货成本")))
            return;
        // The step works on a copy, so a failure half way leaves the document's own record
        // untouched until OnRefresh.
        CStockDocEngine record(doc->m_docRecord);
        if (id == 43038)
            ok = (execute ? record.VoidDocument(doc->m_pDb, c, &message) : record.RestoreDocument(doc->m_pDb, c, &message))
                 != 0;
        else
            ok = record.ExecuteFlowStep(doc->m_pDb, c, true, step, fund, mode, execute != 0, &message);
        doc->m_pDb->UnlockExclusiveWrite();
    }
    // Runs after a failure too, so the window shows the stored state behind the message.
    OnRefresh();
    if (!ok)
        KxError(id == 43038 ? message : FormatString("%s失败！", title) + (message.isEmpty() ? QString() : u'\n' + message));
}

void CChView::OnCalculateCost()
{
    CChDoc* doc = GetChDoc();
    if (!doc || !IsCommandEnabled(43029))
        return;
    // The check and the calculation read the record, so the notes have to be in it first.
    doc->ExchangeAllNotes(0);
    if (!CheckCommandState(43029, true))
        return;
    if (!doc->m_pDb->LockExclusiveWrite(GetStockDocTableName(doc->m_nDocClass, true), QStringLiteral("计算存货成本")))
        return;
    CStockDocEngineArray records;
    QString message;
    // The calculation runs with m_bCostOnSave at 1 whatever the document had; the old value is put
    // back before the result is looked at, so it returns on failure as well.
    const int saved = doc->m_bCostOnSave;
    doc->m_bCostOnSave = 1;
    const int r = doc->CalculateCost(&records, &message);
    doc->m_bCostOnSave = saved;
    doc->m_pDb->UnlockExclusiveWrite();
    // 0 is failure and ends here, before records or rows are replaced. A result other than 0 and 1
    // goes on, but shows its message if there is one.
    if (r == 0) {
        KxError(message);
        return;
    }
    if (r != 1 && !message.isEmpty())
        KxInfo(message);
    // The cursor goes to the first cell before the rows are cleared, so it cannot point at a row
    // that the new records no longer have.
    HideCellChoices(false);
    SetCurrentCell(0, 0, kText);
    doc->m_records = records;
    // Rows and flags go together, since both are built anew from the records just set.
    doc->m_rows.clear();
    doc->m_rowFlags.clear();
    doc->FillRowsFromRecords();
    doc->Rebuild();
    SetModified(true);
    ResetView();
    // At least 1, so that a document without rows still has a body row for the cursor.
    m_nBodyRows = qMax(1, int(doc->m_rows.size()));
    // ResetView may have put the cursor into the heading; after a calculation it belongs in the
    // table.
    SetCurrentCell(0, 0, kText);
    UpdateCellState();
    UpdateScrollSizes(true);
}

void CChView::keyPressEvent(QKeyEvent* e)
{
    // The modifiers must be exactly Ctrl: with Shift held as well the key goes to the base class.
    if (e->modifiers() == Qt::ControlModifier && (e->key() == Qt::Key_PageDown || e->key() == Qt::Key_PageUp)) {
        OnCommand(e->key() == Qt::Key_PageDown ? 43013 : 43012);
        e->accept();
        return;
    }
    CChMxbView::keyPressEvent(e);
}

// Moves to the next or previous document, within the pool if there is one and otherwise by looking
// up the neighbour in the database. A failed or refused save keeps the current document open.
void CChView::MoveInPool(bool forward)
{
    CChDoc* doc = GetChDoc();
    if (!doc || !doc->SaveModified())
        return;
    if (doc->m_bPoolFlag) {
        const int count = doc->m_extraItems.size();
        if (count <= 1) {
            KxError(QStringLiteral("当前单据池中仅有") + QString::number(count) + QStringLiteral("张单据！"));
            return;
        }
        // A reference, so the assignments below move the document's own pool position.
        int& position = doc->m_nPoolPos;
        if (forward) {
            if (position >= count - 1) {
                KxError(QStringLiteral("当前单据已经是最后一张单据！"));
                return;
            }
            // Clamped before the step, so that a position outside the pool still gives a valid
            // one. With 3 documents, -1 forward gives 0 + 1 = 1, and 5 backward gives 2 - 1 = 1.
            position = qMax(0, position) + 1;
        } else {
            if (position < 1) {
                KxError(QStringLiteral("当前单据已经是最前一张单据！"));
                return;
            }
            position = qMin(position, count - 1) - 1;
        }
    } else {
        const QString key = doc->m_docRecord.FindAdjacentDoc(doc->m_pDb, doc->m_nDocClass, forward);
        if (key.isEmpty())
            return;
        // The neighbour becomes a pool of one at position 0. m_bPoolFlag stays off, so the next
        // move looks in the database again; without a neighbour the method ends silently above.
        doc->m_extraItems = QStringList{key};
        doc->m_nPoolPos = 0;
    }
    doc->m_nOpenMode = 1;
    OnRefresh();
}

// Prints the current document, or with several in the pool each of them in turn. The first print
// runs with m_bDirectPrint at 0 and the following ones with 1, until a failed print or a cleared
// m_bPrinted stops the loop.
void CChView::PrintPool(bool overprint)
{
    CChDoc* doc = GetChDoc();
    if (!doc)
        return;
    const int command = overprint ? 43400 : 57607;
    m_bDirectPrint = 0;
    const int count = doc->m_extraItems.size();
    if (count <= 1) {
        KxRunFormViewPrintCommand(this, command);
        return;
    }
    // The loop loads other documents into this view, so open changes must be saved first. A single
    // document is printed without this.
    if (!doc->SaveModified())
        return;
    for (int i = 0; i < count; ++i) {
        m_bPrinted = 1;
        if (!KxRunFormViewPrintCommand(this, command) || !m_bPrinted)
            break;
        m_bDirectPrint = 1;
        // Goes round from the current position: with 3 documents and a start at 1 the order is 1,
        // 2, 0, and the last step returns to 1. A full run therefore ends on the document it began
        // with; a stopped run stays where it was.
        doc->m_nPoolPos = (qMax(0, doc->m_nPoolPos) + 1) % count;
        OnRefresh();
    }
    m_bDirectPrint = 0;
}

// ===== Cell entry ===================================================================================

bool CChView::CanEditLines() const
{
    const CChDoc* doc = GetChDoc();
    if (!doc || !doc->m_bCanEdit)
        return false;
    const int k = doc->m_nDocKind;
    const bool sourced = !doc->m_docRecord.fDH.isEmpty();
    if (IsTransferKind(k) && (doc->m_nDocSign > 0 || sourced))
        return false;
    if (k == 6 && sourced)
        return false;
    return true;
}

bool CChView::IsCellEditable(int row, int column, const QString& area)
{
    CChDoc* doc = GetChDoc();
    if (!doc)
        return false;
    const int k = doc->m_nDocKind, s = doc->m_nDocSign, c = doc->m_nDocClass;
    if (area == kText) {
        // Clearing a block spans several columns, so only the rule for the lines counts and the
        // column is not looked at.
        if (IsClearingBlock())
            return CanEditLines();
        const int id = ColumnId(column);
        if (id == 1 || id == 9 || id == 10 || id == 11)
            return CanEditLines();
        if (id == 20)
            return !(c == 1 && k == 6) && CanEditLines();
        if (id >= 2 && id <= 8)
            return false;
        // Open under either right, unlike ids 21 to 23 below, which need the cost right.
        if (id == 19)
            return doc->m_bCanEdit || doc->m_bCanEditCost;
        if ((id >= 24 && id <= 28) || (id >= 70 && id <= 79)) {
            // Kind 4 asks for the document's switch alone, so these columns stay open there even
            // when CanEditLines locks the lines.
            if (k == 4)
                return doc->m_bCanEdit != 0;
            if (!CanEditLines())
                return false;
            // Without this right, ids 24, 25 and 27 can be typed only where hidden cell 0 is
            // filled and hidden cell 11 is empty, that is, where SalePriceChoices has no price
            // list to offer. Ids 26, 28 and 70 to 79 are not restricted by it.
            if (k == 0 && s < 0 && (id == 24 || id == 25 || id == 27) && !HasModuleRight(7, QStringLiteral("84")))
                return !doc->HiddenCell(row, 0).isEmpty() && doc->HiddenCell(row, 11).isEmpty();
            return true;
        }
        if (id >= 21 && id <= 23)
            return doc->m_bCanEditCost != 0;
        if (id >= 40 && id <= 59)
            return c == 1 && k == 6 && doc->m_docRecord.fDH.isEmpty();
        return true;
    }
    const QString name = NoteName(row, column, area);
    const QString w = GetWarehouseLabel(c, k, s), u = GetTransferUnitLabel(k, s), cl = GetCounterpartLabel(c, k, s),
                  sl = GetSecondCounterpartLabel(c, k, s);
    // The name must not be empty, because a label can be empty for some documents and would then
    // match every unnamed note.
    const bool party = !name.isEmpty() && (name == w || name == u || name == cl || name == sl);
    // A transfer with a positive sign or with a source has its parties fixed. Kind 0 with a
    // source, next, has only its counterpart fixed.
    if (IsTransferKind(k) && (s > 0 || !doc->m_sourceRecord.DH.isEmpty()) && party)
        return false;
    if (k == 0 && !doc->m_sourceRecord.DH.isEmpty() && !name.isEmpty() && name == cl)
        return false;
    if (c == 1 && k == 6 && !name.isEmpty() && name == GetWarehouseLabel(1, 6, s))
        return false;
    return doc->m_bCanEdit != 0;
}

// Takes an entry into the document. The base class handles a table cell first, then the column id
// decides which dependent cells of the row follow, and the formula columns and totals come last
// because they build on the settled row.
void CChView::OnCellChanged(const QString& text, int row, int column, const QString& area)
{
    CChDoc* doc = GetChDoc();
    if (!doc)
        return;
    if (area != kText) {
        CommitNote(text, row, column, area);
        return;
    }
    CChMxbView::OnCellChanged(text, row, column, area);
    const int id = ColumnId(column);
    bool relayout = false;
    if (id == 1 || id == 11)
        relayout = OnItemCodeEntered(id == 11, text, row, column);
    else if (id == 9)
        OnBatchEntered(text, row, column);
    else if ((id >= 20 && id <= 29) || (id >= 40 && id <= 49))
        OnQuantityOrAmountEntered(text, row, column);
    if (relayout) {
        // Called with 0 to lay the table out anew without switching an option. The cursor is set
        // again because the layout may have moved it.
        int none = 0;
        ToggleDisplayOption(none);
        SetCurrentCell(row, column, kText);
        ScrollToCurrentCell();
    }
    doc->RecalcFormulaColumns();
    InvalidateTotals();
    viewport()->update();
}

// Puts one note into the record, checks it there and marks the note as good or bad. A value that
// fails stays in the record and on the form; only its flag tells the difference.
void CChView::CommitNote(const QString& text, int row, int column, const QString& area)
{
    CChDoc* doc = GetChDoc();
    const QList<QList<int>>& positions = area == kHead ? doc->m_headNotePositions : doc->m_footNotePositions;
    const int note = positions.value(row).value(column, -1);
    if (note < 0)
        return;
    QString value = text;
    // First into the record, since the checks below take no text and read the record's own fields.
    doc->ExchangeNoteValue(note, value, 0);
    const QString name = doc->m_def.aNotes.value(note).sNote;
    const int c = doc->m_nDocClass, k = doc->m_nDocKind, s = doc->m_nDocSign;
    CStockDocEngine& r = doc->m_docRecord;
    QString message;
    bool passed = false, renumber = false;
    if (name.isEmpty()) {
        return;
    } else if (name == GetWarehouseLabel(c, k, s)) {
        passed = r.CheckWarehouse(doc->m_pDb, c, k, s, &doc->m_noteNames[0], &message);
        // The number may depend on a party, so a change of that party asks for a new one: the
        // warehouse for positive signs under parameter 6, and under parameter 7 for negative signs
        // the counterpart, or the second counterpart for kind 0.
        renumber = s > 0 && GetInventoryParamInt(6, doc->m_pDb);
    } else if (name == GetTransferUnitLabel(k, s)) {
        passed = r.CheckAccountingUnit(c, k, s, &doc->m_noteNames[1], &message);
    } else if (name == GetCounterpartLabel(c, k, s)) {
        passed = r.CheckCounterpart(doc->m_pDb, c, k, s, &doc->m_noteNames[2], &message);
        renumber = s < 0 && k != 0 && !IsTransferKind(k) && GetInventoryParamInt(7, doc->m_pDb);
    } else if (name == GetSecondCounterpartLabel(c, k, s)) {
        passed = r.CheckSecondCounterpart(doc->m_pDb, c, k, s, &doc->m_noteNames[3], &message);
        renumber = s < 0 && k == 0 && GetInventoryParamInt(7, doc->m_pDb);
    } else if (name == CStockDocEngine::GetFlowStepName(c, k, s, 1, 2)) {
        CKxTabArray operators;
        QList<QList<int>> extras;
        // Passes only if the code is filled, the operators could be read and one of them has
        // exactly this key.
        passed = !r.OPR[1].isEmpty()
                 && CKxOperaters().SelectRecordsWith(doc->m_pDb, 0, QString(), QString(), QStringList(), operators,
                                                     extras)
                 && LookupOperator(r.OPR[1], &operators, CKxTab::MATCH_KEY, nullptr) > 0;
    } else {
        // Other notes have no check and no flag; their value is already in the record.
        return;
    }
    QList<QStringList>& texts = area == kHead ? doc->m_headNoteTexts : doc->m_footNoteTexts;
    QStringList& flags = area == kHead ? doc->m_headNoteFlags : doc->m_footNoteFlags;
    if (row < texts.size() && column < texts[row].size())
        texts[row][column] = text;
    if (row < flags.size()) {
        // One character per column, 0 for passed and 1 for failed, padded as far as needed: with
        // flags "0", a failure in column 3 gives "0001".
        while (flags[row].size() <= column)
            flags[row].append(u'0');
        flags[row][column] = passed ? u'0' : u'1';
    }
    // Only a new document is renumbered; a stored one keeps its number when a party changes.
    if (passed && renumber && doc->IsNew()) {
        QString reason;
        if (!r.AssignNextDocNumber(doc->m_pDb, c, true, &reason)) {
            // The number stays as it was; the save checks it again.
        }
    }
    // Brings back what the checks or the numbering changed in the record besides the note just
    // entered.
    doc->ExchangeAllNotes(1);
    doc->RecalcFormulaColumns();
    viewport()->update();
}

// Gives the document its next number once the heading notes are valid. Mode 2 fails silently; the
// other modes tell the reason. A refusal by the heading check leaves the old number in the record.
bool CChView::GenerateDocNumber(int mode)
{
    CChDoc* doc = GetChDoc();
    if (!doc)
        return false;
    doc->ExchangeAllNotes(0);
    const QString kept = doc->m_docRecord.DH;
    // A stand-by number of the proper width, so that the check judges the other notes and does not
    // stop at a missing number: with parameter 8 at 2 it is 000001. The old number is back before
    // the result is used.
    doc->m_docRecord.DH = QStringLiteral("1").rightJustified(GetInventoryParamInt(8, doc->m_pDb) + 4, u'0');
    QString message;
    const bool passed = doc->ValidateHeadNotes(message, mode != 2);
    doc->m_docRecord.DH = kept;
    if (!passed) {
        if (mode != 2)
            KxMessageBox(FormatString("不能生成单据号，原因：%s", message), MB_OK);
        return false;
    }
    QString reason;
    if (!doc->m_docRecord.AssignNextDocNumber(doc->m_pDb, doc->m_nDocClass, true, &reason)) {
        if (mode != 2)
            KxMessageBox(FormatString("不能生成单据号，原因：%s", reason), MB_OK);
        return false;
    }
    doc->ExchangeAllNotes(1);
    SetModified(true);
    viewport()->update();
    return true;
}

// True asks for the list in Choices() to be shown. False means no list, also where the request was
// met by filling the cell directly; notes set handled for that. Mode 0 is an explicit request, 1
// comes from SyncCellEditor, 2 from entering or typing, and the last two mostly leave a filled,
// valid cell alone.
bool CChView::GetCellChoices(int mode, int& handled, QSize& size, int row, int column, const QString& area)
{
    CChDoc* doc = GetChDoc();
    if (!doc)
        return false;
    if (area == kText) {
        const int id = ColumnId(column);
        const QString text = doc->m_rows.value(row).value(column);
        CCh item;
        CStockDocEngine line;
        unsigned flags = 0;
        // Flag 0x10 says that the row's item was found; the stock and price choices below need it.
        doc->ReadRow(row, item, line, flags);
        if (id == 1)
            return ItemCodeChoices(mode, handled, size, row, column, text);
        if (id == 5)
            return !(mode == 1 && !text.isEmpty()) && AddItemUnitChoices(Choices(), doc->HiddenCell(row, 1));
        if (id == 9 && m_bEditable && (mode == 0 || text.isEmpty()) && doc->FindValueColumn(1) >= 0) {
            QStringList batches;
            if (QueryDistinctDocColumnValues(doc->m_pDb, line.KNO, 0, &batches) > 0)
                for (const QString& batch : std::as_const(batches))
                    Choices()->addItem(batch);
            return true;
        }
        if (id == 11 && m_bEditable && !(mode == 1 && !text.isEmpty()) && doc->FindValueColumn(1) >= 0) {
            // Without an item or a batch, two typed characters narrow the list enough.
            if (line.KNO.isEmpty() && line.PNO.isEmpty() && text.size() < 2)
                return false;
            QStringList numbers;
            if (QueryDistinctDocColumnValues(doc->m_pDb, line.KNO, 2, &numbers, line.PNO, text) > 0)
                for (const QString& number : std::as_const(numbers))
                    Choices()->addItem(number);
            return true;
        }
        if (id == 21)
            return StocktakeCostChoice(mode, row, text, item, line, flags);
        if ((id == 23 || id == 28) && m_bEditable && mode != 1 && text.isEmpty()) {
            // An emptied tax is worked out again from its amount.
            const int amount = doc->FindValueColumn(id - 1);
            if (amount < 0)
                return false;
            // Entering the unchanged amount again, id 22 for 23 or 27 for 28, runs the handler
            // that fills the tax. The document counts as modified only if the tax cell is no
            // longer empty.
            OnCellChanged(doc->m_rows.value(row).value(amount), row, amount, kText);
            if (doc->m_rows.value(row).value(column) != text)
                SetModified(true);
            return false;
        }
        if (id == 24)
            return SalePriceChoices(mode, row, text, item, line, flags);
        if (id == 20 && (mode == 0 || text.isEmpty())) {
            if (!(flags & 0x10))
                return false;
            QStringList lines;
            // These entries are for reading: AcceptChoice refuses them for id 20.
            if (CStockDocEngine::BuildItemStockInfo(doc->m_pDb, doc->GetUnitCode(), item, line.DW != 0, &lines) > 0)
                for (const QString& entry : std::as_const(lines))
                    Choices()->addItem(entry);
            return true;
        }
        return CChMxbView::GetCellChoices(mode, handled, size, row, column, area);
    }
    // The number and the units used below come from the record, so the notes go there first.
    doc->ExchangeAllNotes(0);
    const QString name = NoteName(row, column, area);
    const QList<QStringList>& texts = area == kHead ? doc->m_headNoteTexts : doc->m_footNoteTexts;
    const QString text = texts.value(row).value(column);
    if (name.isEmpty())
        return false;
    const int c = doc->m_nDocClass, k = doc->m_nDocKind, s = doc->m_nDocSign;
    if (name == QStringLiteral("单据号")) {
        if (!m_bEditable || !(mode == 0 || doc->m_docRecord.DH.isEmpty()))
            return false;
        // No list here: the number is generated on the spot, and handled keeps the request from
        // being treated as unanswered.
        handled = 1;
        GenerateDocNumber(mode);
        return false;
    }
    if (name == CStockDocEngine::GetFlowStepName(c, k, s, 1, 2)) {
        CKxTabArray operators;
        QList<QList<int>> extras;
        if (!CKxOperaters().SelectRecordsWith(doc->m_pDb, 0, QString(), QString(), QStringList(), operators, extras))
            return false;
        if (mode != 0 && !text.isEmpty() && LookupOperator(text, &operators, CKxTab::MATCH_KEY, nullptr) > 0)
            return false;
        handled = 1;
        for (int i = 0; i < operators.GetSize(); ++i)
            Choices()->addItem(operators[i].CodeValue() + u' ' + operators[i].NameValue());
        return true;
    }
    int tableKind = 0;
    std::unique_ptr<CKxTab> table(CStockDocEngine::CreateCodeTableForColumn(name, c, k, s, &tableKind));
    if (!table)
        return false;
    // The other warehouse of a transfer belongs to the other unit.
    const bool transfer = IsTransferKind(k) && name == GetCounterpartLabel(c, k, s);
    const QString unit = transfer ? doc->m_docRecord.FDO : doc->m_docRecord.HDO;
    // A code that exists in the unit needs no list unless one was asked for.
    if (mode != 0 && !text.isEmpty()
        && table->LoadByKey(doc->m_pDb, tableKind, text, nullptr, CKxTab::MATCH_KEY, &unit, 0) > 0)
        return false;
    handled = 1;
    CKxTabArray records;
    bool ok = true;
    table->LoadByKey(doc->m_pDb, tableKind, QString(), &records, CKxTab::MATCH_BRANCH, &unit, 0, QString(), &ok);
    if (!ok)
        return false;
    // The filter by operator is applied to the document's own side and left out for the other
    // warehouse of a transfer.
    if (!transfer) {
        table->LoadRecordOperators(doc->m_pDb, tableKind, unit, records);
        table->FilterAuthorisedRecords(tableKind, records);
    }
    if (records.GetSize() <= 1) {
        // Nothing to choose from: the note takes the one record there is, or nothing.
        const QString chosen = records.GetSize() == 1 ? records[0].CodeValue() : QString();
        // Committing marks the document as modified, so an unchanged value is not committed. With
        // no record at all, a text that was typed is cleared.
        if (chosen != text)
            CommitChosen(chosen, row, column, area);
        return false;
    }
    for (int i = 0; i < records.GetSize(); ++i)
        Choices()->addItem(records[i].CodeValue() + u' ' + records[i].NameValue());
    return true;
}

bool CChView::ItemCodeChoices(int mode, int& handled, QSize& size, int row, int column, const QString& text)
{
    CChDoc* doc = GetChDoc();
    CCh item;
    CStockDocEngine finder;
    // What counts as an item code: bar codes too if parameter 2 is on, and in class 0 also the
    // lookup by identity.
    unsigned flags = GetInventoryParamInt(2, doc->m_pDb) ? CStockDocEngine::kLookupBarCode : 0;
    if (doc->m_nDocClass == 0)
        flags |= CStockDocEngine::kLookupIdentity;
    const bool found = (finder.LookupItem(doc->m_pDb, text, flags, item, nullptr) & 0x10) != 0;
    if (mode == 2) {
        // Entering or typing: the items matching the text, none for a known code. A read-only
        // window opens nothing on merely entering a cell.
        if (!m_bEditable)
            return false;
        // True with nothing added to the list: the code is already known.
        if (found)
            return true;
        QStringList entries;
        if (SearchItems(doc->m_pDb, text, doc->m_nDocClass != 0, doc->m_nDocKind, doc->m_nDocSign, &entries) > 0)
            for (const QString& entry : std::as_const(entries))
                Choices()->addItem(entry);
        size = QSize(400, -1);
        return true;
    }
    if (found && mode != 0)
        return false;
    // Asked for, or Enter on a code the catalogue does not know: the catalogue to choose from.
    handled = 1;
    // Opens at the known item, otherwise with the typed text. Class, kind and sign are handed over
    // before it is shown.
    CChDlg dialog(doc->m_pDb, 1, false, QString(), found ? item.CodeValue() : text);
    dialog.m_production[0] = doc->m_nDocClass;
    dialog.m_production[1] = doc->m_nDocKind;
    dialog.m_production[2] = doc->m_nDocSign;
    if (dialog.DoModal() != IDOK || !dialog.GetTable())
        return false;
    const QString code = dialog.GetTable()->CodeValue();
    // A locked code cell (a transfer-in, a read-only document) only looks.
    if (!m_bEditable || !IsCellEditable(row, column, kText) || code.isEmpty() || code == text)
        return false;
    CommitChosen(code, row, column, kText);
    return false;
}

// Fills the cost cell instead of offering a list, hence false on every path. It acts on an
// explicit request in an empty cell of a found item, in class 0 and kind 6.
bool CChView::StocktakeCostChoice(int mode, int row, const QString& text, const CCh& item, CStockDocEngine line,
                                  unsigned flags)
{
    CChDoc* doc = GetChDoc();
    if (doc->m_nDocClass != 0 || doc->m_nDocKind != 6 || !m_bEditable || mode != 0 || !text.isEmpty())
        return false;
    if (!(flags & 0x10))
        return false;
    // line is this method's own copy; the cost is taken into it and reaches the table through
    // FillRow.
    if (!doc->TakeStockCost(line, doc->IsNew()))
        return false;
    doc->FillRow(item, line, flags, row);
    SetModified(true);
    InvalidateTotals();
    viewport()->update();
    return false;
}

bool CChView::SalePriceChoices(int mode, int row, const QString& text, const CCh& item, const CStockDocEngine& line,
                               unsigned flags)
{
    CChDoc* doc = GetChDoc();
    const QString prices = doc->HiddenCell(row, 11);
    if (!(mode == 0 || text.isEmpty()) || prices.isEmpty() || !(flags & 0x10))
        return false;
    // Hidden cell 11 holds one price per line as kind, tab, price. A kind missing from
    // m_priceKinds is passed over. The price is put last, after blanks, because AcceptChoice takes
    // what follows the last blank.
    for (const QString& entry : prices.split(u'\n', Qt::SkipEmptyParts)) {
        const QString kind = entry.section(u'\t', 0, 0);
        for (int i = 0; i < doc->m_priceKinds.GetSize(); ++i)
            if (doc->m_priceKinds[i].CodeValue() == kind) {
                Choices()->addItem(doc->m_priceKinds[i].NameValue() + QStringLiteral("  ")
                                   + DoubleToText(TextToDouble(entry.section(u'\t', 1))));
                break;
            }
    }
    // Recent sale prices are shown under the same right that opens the price columns in
    // IsCellEditable.
    if (HasModuleRight(7, QStringLiteral("84"))) {
        QStringList dates;
        QList<double> recent;
        if (CStockDocEngine::QueryRecentSalePrices(doc->m_pDb, doc->GetUnitCode(), item, line.DW != 0, &dates,
                                                   &recent) > 0)
            for (int i = 0; i < dates.size(); ++i)
                Choices()->addItem(dates[i] + QStringLiteral("  ") + DoubleToText(recent[i]));
    }
    return true;
}

int CChView::SyncCellEditor()
{
    const int shown = CChMxbView::SyncCellEditor();
    // The base result stands unless it is 0 in the table; then the cell's choices are tried in
    // mode 1.
    if (shown != 0 || m_cur.sArea != kText)
        return shown;
    return ShowCellChoices(1, m_cur.nRow, m_cur.nColumn, m_cur.sArea);
}

void CChView::CommitChosen(const QString& text, int row, int column, const QString& area)
{
    CChDoc* doc = GetChDoc();
    if (!doc)
        return;
    // The cell gets its text before OnCellChanged, so the chosen value goes the same way as a
    // typed one and the row handlers find it in place.
    doc->SetCellText(row, column, area, text);
    OnCellChanged(text, row, column, area);
    SetModified(true);
    viewport()->update();
}

// Cuts a chosen entry down to the value for the cell, or refuses it with false where the list is
// only for reading or the cell is locked.
bool CChView::AcceptChoice(int index, QString& text)
{
    CChDoc* doc = GetChDoc();
    if (doc && m_cur.sArea == kText) {
        const int id = ColumnId(m_cur.nColumn);
        if (id == 20)
            return false;
        if (id == 24) {
            // The entry ends in the price, so the last blank counts: "Retail  12.5" gives 12.5. An
            // entry without a blank is refused.
            const int blank = text.lastIndexOf(u' ');
            if (blank < 0)
                return false;
            text = text.mid(blank + 1);
            return true;
        }
    } else if (doc && doc->m_nDocClass == 1 && doc->m_nDocKind == 6
               && NoteName(m_cur.nRow, m_cur.nColumn, m_cur.sArea) == GetWarehouseLabel(1, 6, doc->m_nDocSign)) {
        // IsCellEditable locks this warehouse note, and a choice must not get round that.
        return false;
    }
    Q_UNUSED(index);
    static const QString cuts = QStringLiteral(" \n\r\t");
    // Other entries begin with the code, so the text ends before its first blank, tab or line
    // break: "0101 Steel" gives 0101.
    for (int i = 0; i < text.size(); ++i)
        if (cuts.contains(text[i])) {
            text = text.left(i);
            break;
        }
    return true;
}

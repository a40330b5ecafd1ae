#pragma once
// The report view: one pane of the report window. It paints the sheet of its document like a
// spreadsheet (column letters, row numbers, cells with lines, backgrounds and rich texts,
// spans, the block selection and the current cell in its edit look with a painted caret),
// scrolls by whole rows and columns in step with the other panes, and edits: keys, typed
// characters, the mouse, the format commands, undo, the clipboard and the formula tools.

#include "ReportPainter.h"

#include <QAbstractScrollArea>
#include <QPoint>

class CKxbbChildFrm;
class CKxbbDoc;
class QMenu;

// Commands of the report window.
namespace KxbbCmd {
enum : int {
    Bold = 32787,
    Italic = 43308,
    Underline = 43309,
    AlignLeft = 43310,
    AlignCentre = 43311,
    AlignRight = 43312,
    AlignDistributed = 43327,
    SpanLeft = 43328,
    SpanCentre = 43329,
    SpanRight = 43330,
    SpanDistributed = 43331,
    RowsTop = 43332,
    RowsBottom = 43333,
    VCentre = 43334,
    RowsCentre = 43335,
    FrameThickGridThin = 43336,
    FrameThickNoGrid = 43337,
    AllThin = 43338,
    FrameThick = 43339,
    FrameThin = 43340,
    GridThick = 43341,
    GridThin = 43342,
    NoGrid = 43343,
    NoFrame = 33354,
    Lines = 43303,
    AlignDialog = 43304,
    RowColSize = 43305,
    InsertRowsCols = 43302,
    DeleteRowsCols = 43317,
    NumberFormat = 43318,
    FontDialog = 43301,
    ModeMaster = 43313,
    ModeSub = 43314,
    ModeAudit = 43315,
    ModeFetch = 43316,
    PrintByRow = 43325,
    PrintByCol = 43326,
    Variables = 43119,
    EditFormula = 33359,
    FunctionWizard = 43354,
    Calculator = 43002,
    InterestCalculator = 43001,
    PayTaxCalculator = 43039,
    Undo = 57643,
    Redo = 57644,
    Copy = 57634,
    Cut = 57635,
    Paste = 57637,
    Calculate = 43319,
    ConsolidateUnits = 43356,
};
}

class CKxbbView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    CKxbbView(CKxbbDoc* doc, CKxbbChildFrm* frame, int paneRow, int paneCol, QWidget* parent = nullptr);
    ~CKxbbView() override;

    CKxbbDoc* GetDocument() const { return m_pDoc; }
    int PaneRow() const { return m_nPaneRow; }
    int PaneCol() const { return m_nPaneCol; }

    // Geometry, in pane pixels (the headers included; the scroll position taken off).
    QPoint GetHeaderOffset() const;
    QPoint GetScreenCellPos(int col, int row) const;
    QRect GetScreenCellRect(int col, int row) const;
    QRect GetSheetArea() const;
    KxReportPaintContext PaintContext() const;
    // The whole sheet with its headers and scroll bars; a frame opens at it.
    QSize sizeHint() const override;
    // The cell under a pane point; kinds: 0 nothing, 10 a cell, 11 the current cell.
    int HitTestCell(QPoint pt, QPoint& cell) const;
    // Headers: 1 a header or the corner, 2 a boundary, 3 the boundary of a hidden column or row.
    int HitTestHeaders(QPoint pt, QPoint& cell, int* offset = nullptr) const;

    // Commands.
    bool OnCommand(int id);
    bool IsCommandEnabled(int id) const;
    bool IsCommandChecked(int id) const;
    void SetZoom(int percent);
    void SetFontFace(const QString& face);
    void SetFontSize(int size);

    void SetCurrentCell(int col, int row);
    void EnsureCellVisible(int col = -1, int row = -1);
    void RedrawAllPanes(bool recomputeScroll = false);
    void ScrollPanesHorz(int firstCol);
    void ScrollPanesVert(int firstRow);
    void UpdateFormatBar();
    void ShowCellStatus();
    QString GetFormulaWordAtCaret() const;
    QMenu* BuildContextMenu();
    // A typed character or an input method's commit.
    void OnChar(const QString& text);

    int nFirstCol = 0;
    int nFirstRow = 0;
    QPoint ptCaretSaved{-100, -100};
    QPoint ptHitCell{0, 0};
    QPoint ptSizingPos{0, 0};
    QPoint ptMouse;
    int nTimerId = 0;
    bool bSelecting = false;
    int nDragKind = 0;
    QRect m_caretRect;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;

private:
    bool HasSheet() const;
    bool IsShown(bool column, int index) const;
    void UpdateScrollSizes();
    void DrawHeaders(QPainter& p);
    void DrawHeaderCell(QPainter& p, int col, int row, const QRect& r);
    void DrawSheet(QPainter& p);
    void DrawEditCell(QPainter& p);
    void PrepareKey(int key, Qt::KeyboardModifiers mods);
    bool StepShown(bool columns, bool forward, bool toEnd, int count, int& index) const;
    bool StepRow(int key, bool ctrl, int& row) const;
    bool StepColumn(int key, bool ctrl, int& col) const;
    void MoveVertical(int key, Qt::KeyboardModifiers mods);
    void MoveHorizontal(int key, Qt::KeyboardModifiers mods);
    void MovePage(int key, Qt::KeyboardModifiers mods);
    // The first column (row) after one page of scrolling forward or back.
    int PageScrollTarget(bool column, bool forward) const;
    void MoveHomeEnd(int key, Qt::KeyboardModifiers mods);
    bool CaretRight(Qt::KeyboardModifiers mods);
    bool CaretLeft(Qt::KeyboardModifiers mods);
    void ClickSelect(int kind, QPoint cell, QPoint pt, Qt::KeyboardModifiers mods);
    void DragSelect(QPoint pt);
    void EndBoundaryDrag();
    int CaretFromPoint(QPoint pt) const;
    void ShowSizingStatus(int kind);
    void ApplyFontChange(const KxTextStyle& style, const QString& codes);
    void OnFontStyle(int id);
    void OnLineCommand(int preset);
    void OnAlignCommand(int code);
    // Dialog 725 inserting (or deleting) rows and columns.
    void OnRowsColsDialog(bool insert);
    void OnSetRowColSize();
    void OnNumberFormat();
    void OnEditFormula();
    void OnFunctionWizard();
    void OnCalculator(int id);
    void OnVariables();
    void OnFontDialog();
    bool OnEditCopy();
    void OnEditPaste();
    void AfterChange();

    CKxbbDoc* m_pDoc;
    CKxbbChildFrm* m_pFrame;
    int m_nPaneRow;
    int m_nPaneCol;
    int m_nDragOffset = 0;
    bool m_bCaretOn = false;
};

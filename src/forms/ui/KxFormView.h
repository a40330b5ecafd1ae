#pragma once
// The base of every grid form window: it lays out a page-like form of six bands (title, head
// notes, column headings, body rows, total rows, foot notes), draws it on the screen and on
// paper, keeps a current cell with a caret and a selection (characters of one cell or a block
// of body cells), and edits cell texts with undo and redo. It owns no data: every text, column
// spec and edit rule comes through its virtual operations, which the derived views forward to
// the document.
//
// The vertical scroll position is a body row; only the visible rows are drawn. Carets, limits
// and cuts count GBK bytes and never split a character. The same geometry (CKxFormLayout)
// serves the screen, a picture and a printer: a print loop calls PreparePrintLayout once for
// its device, then DrawPage for each page.

#include "FormDefinition.h"
#include "KxFormLayout.h"
#include "PrintSettings.h"
#include "VrkDoc.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QList>
#include <QRect>
#include <QString>

class QPainter;
class QPaintDevice;

// One change of one cell: what it held before.
class CKxUndoRecord
{
public:
    CKxUndoRecord() = default;
    CKxUndoRecord(int caret, int row, int column, const QString& area, const QString& text)
    {
        Set(caret, row, column, area, text);
    }
    void Set(int caret, int row, int column, const QString& area, const QString& text)
    {
        nCaret = caret;
        nRow = row;
        nColumn = column;
        sArea = area;
        sText = text;
    }
    bool operator==(const CKxUndoRecord& other) const = default;

    int nCaret = 0;
    int nRow = 0;
    int nColumn = 0;
    QString sArea;
    QString sText;
};

// What a drawing pass draws on: the painter and whether it is a printer page. The layout of
// that device is the view's current one (Layout(printing)).
struct KxFormPaint
{
    QPainter* painter = nullptr;
    bool printing = false;
};

// A cell position with its caret (GBK bytes into the text).
struct KxFormCell
{
    int nCaret = 0;
    int nRow = 0;
    int nColumn = 0;
    QString sArea = QStringLiteral("TEXT");
    bool SameCell(const KxFormCell& o) const { return nRow == o.nRow && nColumn == o.nColumn && sArea == o.sArea; }
};

// A merged block of body cells, inclusive.
struct KxMergedBlock
{
    int nCol1 = 0, nRow1 = 0, nCol2 = 0, nRow2 = 0;
};

class CKxFormView : public QAbstractScrollArea, public IKxDocView
{
    Q_OBJECT

public:
    explicit CKxFormView(QWidget* parent = nullptr);
    ~CKxFormView() override;

    // ----- Virtual operations ----------------------------------------------------------------
    // Re-reads the layout: merged blocks cleared, LoadLayout, the edit cell, the print settings
    // of the form, the column widths.
    virtual void ResetView();
    // Adds `count` empty rows at the end (negative: removes them from the end).
    virtual void AddRows(int count) { Q_UNUSED(count); }
    virtual void DrawTitleAndNotes(KxFormPaint& dc) { Q_UNUSED(dc); }
    virtual void DrawCell(KxFormPaint& dc, int row, int column, const QString& area);
    virtual void GetCellInfo(int row, int column, const QString& area, QString& text, QString& spec, int& width,
                             int& decimals);
    virtual void SetCellText(int row, int column, const QString& area, const QString& text);
    virtual bool IsCellEditable(int row, int column, const QString& area);
    virtual void OnCellChanged(const QString& text, int row, int column, const QString& area);
    // Moves body rows first..last by `offset` rows.
    virtual void MoveRows(int first, int last, int offset);
    virtual void OnCurrentCellChanged(int row, int column, const QString& area);
    virtual void OnLeaveCell(int row, int column, const QString& area);
    virtual KxLogFont GetAreaFont(int row, int column, const QString& area, bool printing) const;
    virtual QColor GetCellTextColor(int column, int row, const QString& area);
    virtual bool CanInsertRows() { return true; }
    // Called when the printer's resolution is known, before the pages are counted.
    virtual void BeforePrint() {}
    virtual void OnMouseMoveCell(int x, int y, int row, int column, int caret, const QString& area);
    // Replaces the print variables in the view's copy of the definition while it is drawn.
    virtual void ExpandPrintVariables(KxFormPaint& dc) { Q_UNUSED(dc); }
    virtual void DrawHeadingBlocks(KxFormPaint& dc) { Q_UNUSED(dc); }
    virtual void PrepareNote(CFormHeadNote& note, KxFormPaint& dc) { Q_UNUSED(note); Q_UNUSED(dc); }
    virtual int GetPrintRowCount() { return m_nBodyRows; }
    virtual void LoadLayout() {}
    virtual bool CopySelection();
    virtual bool CutSelection();
    virtual void PasteClipboard();
    virtual void AppendRowIfFilled();
    // A command of the menus, the keys or the frame; TRUE when handled.
    virtual bool OnCommand(int id);
    virtual bool IsCommandEnabled(int id);

    // ----- Layout ----------------------------------------------------------------------------
    // The layout of the screen or of the printer as last prepared.
    const CKxFormLayout& Layout(bool printing = false) const { return printing ? m_print : m_screen; }
    // Refills the screen layout from the counts, widths, settings and the window's size.
    void PrepareLayout();
    // Prepares the printer layout for `device` (dots per inch from it): scales, margins less
    // the printer's offsets, fonts, rows per page, column boundaries. FALSE when no body row
    // fits the page (printing must refuse then).
    bool PreparePrintLayout(QPaintDevice* device);
    // Draws page `page` (from 1) of the printer layout; `overprint` leaves out what is printed
    // on the paper already. The painter draws on the device given to PreparePrintLayout.
    void DrawPage(QPainter& painter, int page);
    // Draws the screen as it is now into `painter` (a picture of the window).
    void DrawScreen(QPainter& painter);

    int GetRowsPerPage(bool printing = false) const { return Layout(printing).RowsPerPage(); }
    int GetPageCount(bool printing = false) const { return Layout(printing).PageCount(); }
    int GetFixedHeight(bool printing = false) const { return Layout(printing).FixedHeight(); }
    int GetRowY(int row, const QString& area, bool printing = false) const { return Layout(printing).RowY(row, area); }
    int GetRowLineY(int row, const QString& area, bool printing = false) const
    {
        return Layout(printing).RowLineY(row, area);
    }
    int GetColumnX(int column, bool printing, const QString& area, int row = 0, bool byCell = true) const
    {
        return Layout(printing).ColumnX(column, area, row, byCell);
    }
    int GetColumnLineX(int column, bool printing, const QString& area, int row = 0) const
    {
        return Layout(printing).ColumnLineX(column, area, row);
    }
    int GetCellWidth(int column, bool printing, const QString& area, int row = 0) const
    {
        return Layout(printing).CellWidth(column, area, row);
    }
    QRect GetCellRect(int row, int column, const QString& area, bool printing = false) const
    {
        return Layout(printing).CellRect(row, column, area);
    }
    int GetCharWidth(const QString& area, bool printing = false) const
    {
        return Layout(printing).charWidth[KxAreaRegion(area)];
    }
    int GetTextAreaWidth(bool printing = false) const { return Layout(printing).TextAreaWidth(); }
    int GetTextWidth(const QString& text, const QString& area, bool printing = false) const;
    int GetCellCount(int row, const QString& area) const { return m_screen.CellCount(row, area); }
    // The margins (device units) and the page size of the screen or of the printer.
    QRect GetMargins(bool printing) const;
    QSize GetPageSize(bool printing) const;
    // The line spacing in device units.
    int ScaleLength(bool printing) const;
    // The first visible body row.
    int GetScrollY() const { return m_nFirstRow; }
    // The font of a region on the screen or the printer.
    QFont MakeFont(const KxLogFont& font, bool printing) const;
    QColor GetArea(const QString& area) const;

    // ----- Areas and cells -------------------------------------------------------------------
    void SetAreaSizes(int bodyRows, int headRows, int footRows, int headLines, int footLines);
    void ClearNoteLayout();
    void SyncColumnWidths();
    void UpdateCellState();
    void UpdateScrollSizes(bool redraw) override;
    // The form at its own size: its columns unstretched and every body row, with room for the
    // scroll bar; a frame opens at it.
    QSize sizeHint() const override;
    void PlaceCaret(int row, int column, int caret, const QString& area, int x, int y, bool update);
    void SetCurrentCell(int row, int column, const QString& area);
    void ScrollToCurrentCell();
    // The block (ordered) when several body cells are selected; else FALSE and the whole grid.
    bool GetSelectedBlock(int& col1, int& row1, int& col2, int& row2) const;
    bool SelectRowColumnOrAll(int row, int column, const QString& name);
    // The area, row and column under a point of the page (x with the horizontal scroll added).
    QString HitTest(int x, int y, int& row, int& column);
    void ScrollToRow(int row);
    bool HasTextSelection() const;
    bool HasBlock() const;
    // Whether the delete command is clearing a block of cells just now (a view may let every
    // cell of the block be emptied).
    bool IsClearingBlock() const { return m_bClearingBlock != 0; }

    // ----- Undo ------------------------------------------------------------------------------
    void RecordUndo(const CKxUndoRecord& before);
    void UndoRedo(bool undo);
    const QList<CKxUndoRecord>& UndoList() const { return m_undo; }
    const QList<CKxUndoRecord>& RedoList() const { return m_redo; }

    // ----- IKxDocView ------------------------------------------------------------------------
    bool IsFormView() const override { return true; }
    bool IsModified() const override { return m_bModified != 0; }
    void SetModified(bool modified) override { m_bModified = modified ? 1 : 0; }

    // ----- State, read by the derived views and the print loop ---------------------------
    int m_bDirectPrint = 0;
    int m_bPrinted = 0;
    int m_bOverprint = 0;
    int m_bDeleteRowsQuestion = 0;
    int m_bEnterMovesDown = 0;
    int m_bTitleAndNotes = 0;
    int m_bLongColumnLines = 0;
    CFormDefinition m_def;
    int m_nSettingsKey = 0;
    double m_dPrinterScaleX = 0.7085;
    double m_dPrinterScaleY = 0.7085;
    double m_dScreenSpacingScale = 0.2;
    double m_dPrinterFontScale = 1.8;
    QRect m_screenMargins; // left, top, right, bottom as x, y, width, height
    CPrintSettings m_settings;
    int m_bEditable = 0;
    int m_bModified = 0;
    int m_nMouseState = 0;
    KxFormCell m_cur;
    KxFormCell m_anchor;
    KxFormCell m_edit;
    QString m_strEditText;
    QString m_strEditSpec;
    int m_nEditWidth = 0;
    int m_nEditDecimals = 0;
    int m_bSelectMode = 0;
    int m_nHeadLines = 0;
    int m_nHeadRows = 0;
    int m_nBodyRows = 1;
    int m_nFootRows = 0;
    int m_nFootLines = 0;
    QList<int> m_widths;
    QList<QList<KxNoteCell>> m_headCells;
    QList<QList<KxNoteCell>> m_footCells;
    QList<KxMergedBlock> m_merged;

protected:
    void InitMembers();
    void Reinitialize();
    void ClearLayout();
    void FrameCell(KxFormPaint& dc, int row, int column, const QString& area, bool focus);

    // Drawing primitives (the derived views call them from their hooks).
    void DrawTextArea(KxFormPaint& dc);
    void DrawGridLines(KxFormPaint& dc);
    void DrawTextLine(int line, KxFormPaint& dc, const QString& text, const QString& align, const QString& area);
    void DrawCellText(int row, int column, KxFormPaint& dc, const QString& text, const QString& align,
                      const QString& area, int yOffset, bool wrap);
    void DrawHeadingBlockGrid(KxFormPaint& dc, const CFormDefinition& def, const QString& area,
                              const QString& align);
    void DrawHeadingText(KxFormPaint& dc, const QRect& box, const QString& text, int lineHeight,
                         const QString& area, const QString& align);
    void DrawHeadingCell(KxFormPaint& dc, const QString& text, int col1, int row1, int col2, int row2,
                         const QString& area, const QString& align);
    int PenWidth(bool printing) const;

    // Editing.
    void TypeText(const QString& typed);
    void DeleteCharAtCaret(bool backspace);
    void OnDelete();
    void DeleteSelectedText();
    void OnPasteIntoCells();
    void OnFillColumn();
    void InsertEmptyRow(bool after);
    void OnCalculator();
    void OnInterestCalculator();
    void OnSalaryTaxCalculator();
    bool IsWritable(int row, int column, const QString& area);
    void WriteCalculatorResult(const QString& text, const CKxUndoRecord& before);
    // The undo record of a cell as it is now.
    CKxUndoRecord CurrentRecord(int caret, int row, int column, const QString& area);

    // Navigation.
    void MoveRight(int key, Qt::KeyboardModifiers modifiers);
    void MoveLeft(int key);
    void MoveUp();
    void MoveDown();
    void MoveHomeEnd(int key, Qt::KeyboardModifiers modifiers);
    void TrackBorderDrag(int x, int y, int phase, int column, const QString& name);
    // The caret (bytes) under x in a cell.
    int CaretAtX(int row, int column, const QString& area, int x);
    bool IsExtending() const;

    // Qt.
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    // Tab moves between cells, never to another window.
    bool focusNextPrevChild(bool) override { return false; }

    // The horizontal scroll position in pixels.
    int ScrollX() const;
    void SetFirstRow(int row);
    // Refills the layout of the device in use by a drawing pass.
    void FillLayout(CKxFormLayout& layout, bool printing, QPaintDevice* device) const;

    CKxFormLayout m_screen;
    CKxFormLayout m_print;
    int m_nFirstRow = 0;
    QList<CKxUndoRecord> m_undo;
    QList<CKxUndoRecord> m_redo;
    // Drag of a border.
    int m_nDragColumn = 0;
    QPoint m_dragStart;
    QPoint m_guide;
    QString m_strDragName;
    bool m_bHasFocus = false;
    bool m_bShiftHeld = false;
    int m_bClearingBlock = 0;

    friend class CKxFormViewTestAccess;
};

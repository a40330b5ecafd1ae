#pragma once
// The report document: the sheet being edited and the sheet as last loaded or saved, where the
// report is kept (the tables of the open data file or report files), opening with rights,
// passwords and closed months, saving (structure changes carried into every stored
// sub-report in the same save), the title, and the cell accessors, change counters, structure
// change log and undo records the report window works with.

#include "KxbbData.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CKxDatabase;

// One undo record: five numbers and a text; its snapshot of the sheet goes beside it.
struct CUndoRecord
{
    std::array<int, 5> values{};
    QString text;

    // --- report window editing ---
    // values: kind, column, row, caret, edit mode.
    int Kind() const { return values[0]; }
    int Column() const { return values[1]; }
    int Row() const { return values[2]; }
    int Caret() const { return values[3]; }
    int Mode() const { return values[4]; }
    static CUndoRecord Make(int kind, const QString& text, int col = 0, int row = 0, int caret = 0, int mode = 0)
    {
        CUndoRecord r;
        r.values = {kind, col, row, caret, mode};
        r.text = text;
        return r;
    }
};

// The style a rich cell text's codes describe: a font and a colour (0x00BBGGRR).
struct KxTextStyle
{
    KxLogFont font;
    int colour = 0;
};

// Lines and backgrounds of a rectangle of cells: four edges, the grid inside and the
// background; a cleared flag means "mixed" when read and "keep" when applied.
struct KxLineState
{
    int style[5] = {1, 1, 1, 1, 1};      // left, top, right, bottom, grid
    int colour[5] = {0, 0, 0, 0, 0xC0C0C0};
    bool styleKnown[5] = {true, true, true, true, false};
    bool colourKnown[5] = {true, true, true, true, false};
    int background = 0xFFFFFF;
    bool backgroundKnown = true;
};

class CKxbbDoc
{
public:
    CKxbbDoc();
    virtual ~CKxbbDoc();

    // ----- Opening ---------------------------------------------------------------------------
    // A new report: no rows or columns; the view asks for its size.
    bool OnNewDocument();
    // Opens by the storage parameters (nNo, sSubNo, bInDataFile, bReadOnly set first): a
    // report of the data file, or the report file `path`. FALSE after its message.
    bool OnOpenDocument(const QString& path);

    // ----- State -----------------------------------------------------------------------------
    bool IsModified() const;
    // Closing: asks whether to save a modified report. FALSE keeps it open.
    bool SaveModified();
    bool DoFileSave();
    // `path` empty asks for a file; `number` -1 is a new report of the data file.
    bool SaveReport(const QString& path, int number, bool replace);
    QString GetTitle() const { return m_strTitle; }
    QString GetPathName() const { return m_strPathName; }
    void SetPathName(const QString& path = QString());
    void SetSaveFormat(bool inDataFile);
    // "另存为": the export of the sheet with the edit mode as fallback part.
    bool Export();

    // ----- What the view uses --------------------------------------------------------------
    struct CellLayout
    {
        int styles[4] = {0, 0, 0, 0}; // left, top, right, bottom
        int colours[4] = {0, 0, 0, 0};
        int background = 0xFFFFFF;
        KxIntPair align, spanStart, spanEnd;
    };
    CellLayout GetCellLayout(int col, int row) const;
    bool IsEditLocked(int mode = -1) const;
    QString GetCellText(int col, int row, int part) const;
    QString GetDisplayText(int col, int row, bool display, bool formatNumbers) const;
    void SetCellText(int col, int row, const QString& text);
    // Files an undo record (see the editing block below); at most 20 undo records are kept.
    // With takePosition the record's column, row and caret become the current cell and caret;
    // the mode is always the current edit mode. A new change (clearRedo) empties the redo list.
    void AddUndoRecord(const CUndoRecord& record, bool takePosition = false, bool toUndo = true,
                       bool clearRedo = true);
    // Notes rows or columns inserted (positive counts) or deleted (negative counts).
    void AddStructureChange(int col, int row, int cols, int rows);
    const QList<std::array<int, 4>>& StructureLog() const { return m_structureLog; }
    int ChangeCount(int index) const { return arrChangeCount[size_t(index)]; }
    void AddChange(int index) { ++arrChangeCount[size_t(index)]; }
    const QList<CUndoRecord>& UndoRecords() const { return m_undo; }
    const QList<CKxbbData>& UndoSnapshots() const { return m_undoSheets; }
    const QList<CUndoRecord>& RedoRecords() const { return m_redo; }
    const QList<CKxbbData>& RedoSnapshots() const { return m_redoSheets; }

    // New passwords as typed (stored hashed): no value keeps a password, the empty text
    // removes it. Counts one change in counter 8 when anything changed; TRUE then.
    bool ApplyPasswords(const std::optional<QString>& write, const std::optional<QString>& read);

    // ----- Fields ---------------------------------------------------------------------------
    CKxbbData sheet;
    CKxbbData savedSheet;
    int bSavedBefore = 1;
    int nEditMode = 0;
    std::array<int, 10> arrChangeCount{};
    QString strMasterPath;
    QString strSubPath;
    int bSubReport = 0;
    int bReadOnly = 0;
    int bInDataFile = 1;
    int nNo = -1;
    QString sSubNo;

    // Converts the stored sub-reports (for the tests and the window's status line).
    bool ApplyStructureChanges(const QString& text, CKxbbData& target, bool showError = true) const;

    // --- report window editing --- (KxbbEdit.cpp, KxbbRichText.cpp)
    // The two special print modes (row by row, column by column); setting one clears the other.
    int bPrintByRow = 0;
    int bPrintByCol = 0;
    // Undo and redo. Kinds: 0 one cell's text, 1 typing into one cell, 2 a block of texts,
    // 3 sizes, 4 alignment and spans, 5 lines and backgrounds, 6 number formats, 10 structure
    // (with a sheet snapshot), 102/103 texts changed by calculation and audit.
    bool PopUndoRecord(CUndoRecord& record, bool fromUndo);
    void CloseTypingRecord();
    void PushSheetSnapshot(bool toUndo, const CKxbbData& data);
    // Takes back (fromUndo) or does again the newest record; FALSE when there was none.
    bool UndoRedo(bool fromUndo);
    bool DiffSizes(const QList<int>& oldWidths, const QList<int>& oldHeights, CUndoRecord& record) const;
    bool DiffAlignment(const QList<KxIntPair>& oldAlign, const QList<KxIntPair>& oldStart,
                       const QList<KxIntPair>& oldEnd, CUndoRecord& record) const;
    bool DiffLines(const QList<KxIntPair>& oldStyles, const QList<KxIntPair>& oldColours,
                   const QList<int>& oldBackgrounds, CUndoRecord& record) const;
    void ApplySizes(const CUndoRecord& record);
    void ApplyAlignment(const CUndoRecord& record);
    void ApplyLines(const CUndoRecord& record);
    QString ApplyFormatRecord(const QString& text);

    // Selection.
    KxIntRect CurrentBlock() const; // normalised anchor/end block
    bool IsCellInBlock(const KxIntRect& block, int col, int row) const;
    bool IsCellSelected(int col, int row) const;
    bool BeginCtrlSelection(int col, int row, bool shift, bool ctrl);
    void ClampSelection();
    // The blocks a format command covers: the kept ranges and the current block (or cell).
    QList<KxIntRect> SelectionBlocks() const;
    void GetSelectionNumberFormat(KxIntPair& pair, bool& uniform) const;
    QString SetSelectionNumberFormat(int minimum, int maximum);
    QString GetSelectionSumText() const;

    // Lines and backgrounds.
    bool GetLineState(KxLineState& state) const;
    bool ApplyLineState(const KxLineState& state);
    // A preset 0-8 ("框粗网细" ... "去掉边框线") as a state to apply.
    static KxLineState MakeLinePreset(int preset);
    // The line command: a preset or a state, applied with its undo record. TRUE when changed.
    bool ApplyLineCommand(const KxLineState& state);

    // Rows and columns. The commands file the structure record and a snapshot first.
    void InsertColumns(int start, int count);
    void InsertRows(int start, int count);
    void DeleteCells(int startCol, int startRow, int colCount, int rowCount);
    void ShiftCellRef(KxIntPair& cell, int startCol, int startRow, int colCount, int rowCount) const;
    void InsertRowsCols(int startCol, int startRow, int colCount, int rowCount);
    void DeleteRowsCols(int startCol, int startRow, int colCount, int rowCount);

    // Heights and widths.
    void GetSizeRange(KxIntRect& range, KxIntPair& size, bool& widthsUniform, bool& heightsUniform) const;
    void SetSizes(const KxIntRect& range, int width, int height, bool applyWidth, bool applyHeight);
    void SetColumnWidthPx(int col, int px);
    void SetRowHeightPx(int row, int px);
    void ApplySizeToSelection(int col, int row, int px);
    // Sets sizes and files their undo record; TRUE when anything changed.
    bool SetSizesCommand(const KxIntRect& range, int width, int height, bool applyWidth, bool applyHeight);

    // Alignment.
    void GetAlignment(KxIntPair& codes, bool& knownH, bool& knownV, bool& noSpanning) const;
    bool SetAlignment(int h, int v, bool applyH, bool applyV);
    // A bar button (0-7 horizontal, 10+ vertical) or a dialog's pair (-1); TRUE when changed.
    bool AlignCommand(int code, int h = 0, int v = 0, bool applyH = false, bool applyV = false);

    // Number formats: applies and files the record; TRUE when anything changed.
    bool NumberFormatCommand(int minimum, int maximum);

    // Rich cell texts (positions count visible GBK bytes; codes count nothing).
    static int RawPosition(const QString& text, int visible);
    static int VisibleLength(const QString& text);
    static KxTextStyle DefaultStyle();
    static KxTextStyle StyleAt(const QString& text, int visible);
    static void InsertTextAtCaret(QString& text, const QString& insertion, int& caret);
    static void DeleteTextAtCaret(QString& text, int& caret, int count);
    static QString ExtractSelectedText(QString& text, int from, int to);
    static QString BuildStyleDiffCodes(const KxTextStyle& from, const KxTextStyle& to);
    static QString FillStyleCodes(const KxTextStyle& style, const QString& codeSet);
    static QString RemoveStyleCodes(const QString& text, const QString& codeSet);
    static QString ApplyStyleToRange(const QString& text, int from, int to, const KxTextStyle& style,
                                     const QString& codeSet);
    static QString NormalizeCodes(const QString& text);
    static int PrepareDistributedText(QString& text);
    bool ApplyFontToSelection(const KxTextStyle& style, const QString& codeSet);
    void RecordTextsForUndo();
    void GetSelectionFontState(KxTextStyle& style, QString& mixed) const;

    // Cell text editing.
    // Backspace (count -1) or Delete (+1) at the caret; TRUE when the text changed.
    bool DeleteChar(int count);
    // Types `text` at the caret of the current cell in the current mode (one typing run).
    void InsertTypedText(const QString& text);
    // The formula dialogs' result: the fetch formula of the current cell, and the variables.
    void SetCellTextFromDialog(const QString& text, const CFormulaVarList& vars);
    // A calculator's result into the current cell (its own undo record).
    void SetCellTextFromTool(const QString& text);
    // Clipboard. Copy: the plain text, and the block with its codes into `rich` (state 2).
    QString CopySelectionText(QString* rich, bool* block) const;
    void DeleteSelection();
    // Paste: FALSE when only the block selection was ended. `reportClip` is the rich copy.
    bool PasteText(const QString& clip, QString& reportClip);

private:
    bool OpenReportData(const QString& path);
    bool LoadReportFromTables();
    bool LoadReportFromFiles(const QString& path);
    void ResetReportState();
    void ResetEditState();
    bool SaveWithStructureChanges();
    bool ConvertStoredSubReports(CKxDatabase* db) const;
    bool CheckOtherOpenCopies() const;
    bool SaveToTables(bool compare);
    bool SaveReportToFiles(bool alsoMaster);
    void AfterSave();
    CKxDatabase* Db() const;
    QString ReportName() const;

    QString m_strTitle;
    QString m_strPathName;
    QList<CUndoRecord> m_redo;
    QList<CKxbbData> m_redoSheets;
    QList<CUndoRecord> m_undo;
    QList<CKxbbData> m_undoSheets;
    QList<std::array<int, 4>> m_structureLog;

    // --- report printing --- (ReportPagination.cpp)
public:
    // Pagination in tenths of a millimetre, unscaled. Widths of columns [col0, col1) and heights
    // of rows [row0, row1).
    KxIntPair GetRangeSize(int col0, int row0, int col1, int row1) const;
    // (fixed left, fixed top, columns - fixed right, rows - fixed bottom); FALSE when no body.
    bool GetBodyRange(KxIntRect& rect) const;
    // The body space of one page at `scale` percent; FALSE when there is none.
    bool GetPrintableBodySize(int scale, KxIntPair& size) const;
    // (page columns, page rows); (0, 0) without body or space.
    KxIntPair CountPages(int scale) const;
    // The body cells of page (pageCol, pageRow), 0-based: first column and row, end column and
    // row (exclusive); all zero without body or space.
    KxIntRect GetPageRange(int pageCol, int pageRow) const;
    bool IsColumnBreak(int col) const;
    bool IsRowBreak(int row) const;
    // The page grid of the print run and the range printed (first and last page column and row).
    int nPageCols = 0;
    int nPageRows = 0;
    KxIntRect rectPrintRange;
    double dPrintPxX = 0;
    double dPrintPxY = 0;
    // --- end report printing ---
};

// The open report documents (what the template holds); every document registers itself.
QList<CKxbbDoc*>& KxOpenReportDocuments();

// The report's passwords before an opening: `read` asks the read-only password; otherwise the
// modify password, and when that fails and `readOnlyAnswer` is given, the offer to open
// read-only. TRUE to go on.
bool AskReportPasswords(const CKxbbData& sheet, bool read, int* readOnlyAnswer);

// Opens a report in a document: `path` for files, else report `no` / `subNo` of the data
// file (no -1: a new report). Null after its message.
CKxbbDoc* OpenReportDocument(const QString& path, bool inDataFile, int no, const QString& subNo, bool readOnly);
// Finishes the replacing of report files that a save left half done (the save's list of files
// beside the master): each file still under its temporary name is moved in. FALSE when a
// file cannot be moved; TRUE when there was nothing to finish.
[[nodiscard]] bool FinishInterruptedReportSave(const QString& masterPath);
// Closes a document (after SaveModified when `ask`), with the windows that show it; FALSE
// when it stays open.
bool CloseReportDocument(CKxbbDoc* doc, bool ask);
// Installed by the report windows: removes every window showing `doc`, leaving the document.
void SetReportDocumentWindowCloser(std::function<void(CKxbbDoc*)> closer);

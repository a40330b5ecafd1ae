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
#include <memory>
#include <optional>
#include <vector>

class CKxDatabase;

// One undo record: five numbers and a text; its snapshot of the sheet goes beside it.
struct CUndoRecord
{
    std::array<int, 5> values{};
    QString text;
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
    // Files an undo record with a snapshot of the sheet as it was; at most 20 are kept.
    // Counts one change in counter `counter`.
    void AddUndoRecord(const CUndoRecord& record, int counter = 8);
    // Notes rows or columns inserted (positive counts) or deleted (negative counts).
    void AddStructureChange(int col, int row, int cols, int rows);
    const QList<std::array<int, 4>>& StructureLog() const { return m_structureLog; }
    int ChangeCount(int index) const { return arrChangeCount[size_t(index)]; }
    void AddChange(int index) { ++arrChangeCount[size_t(index)]; }
    const QList<CUndoRecord>& UndoRecords() const { return m_undo; }
    const QList<CKxbbData>& UndoSnapshots() const { return m_undoSheets; }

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
    QList<CUndoRecord> m_undo;
    QList<CKxbbData> m_undoSheets;
    QList<std::array<int, 4>> m_structureLog;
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
// Closes a document (after SaveModified when `ask`); FALSE when it stays open.
bool CloseReportDocument(CKxbbDoc* doc, bool ask);

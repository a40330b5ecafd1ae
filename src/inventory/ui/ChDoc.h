#pragma once
// The entry document of one stock document (存货单据, template 150): the header of one
// document of one type and its lines, opened through the browser 824, the source pick 825 or
// the stocktaking range 882, entered in the view CChView, checked line by line and saved with
// its costs through the engine under the write lock of the class's directory table.
//
// The document pool (m_extraItems, kept in the open mode) holds the key texts of the
// documents chosen for browsing; m_nPoolPos is the current one. The existing-document flag is
// the framework's open mode (0 new, 1 read from the tables).

#include "ChMxbDoc.h"

#include <functional>

class CChView;

class CChDoc : public CChMxbDoc
{
public:
    CChDoc();
    ~CChDoc() override;

    // The dialogs of the opening, replaceable by tests: each returns FALSE for Cancel.
    struct OpenDialogs
    {
        // Browser 824: the pool and the filter in and out; `newDocument` set for 43004.
        std::function<bool(CChDoc* doc, bool* newDocument)> browse;
        // Stocktaking range 882: warehouse, class, category out.
        std::function<bool(CChDoc* doc)> stocktakeRange;
        // Source pick 825: the pool (the picked key) out; `source` set for 原单.
        std::function<bool(CChDoc* doc, bool* source)> pick;
        // The selection dialog 696 of a plain new document.
        std::function<bool(CChDoc* doc)> select;
    };
    static OpenDialogs SetOpenDialogs(OpenDialogs dialogs);

    bool IsNew() const { return m_nOpenMode == 0; }
    CChView* GetEntryView() const;

    // ----- Framework slots ----------------------------------------------------------------------
    // A stored document whose month is closed, that is settled, reviewed or void, or that the
    // operator may neither edit nor cost; a new document never.
    bool IsReadOnly() override;
    // Four texts: class, kind, sign and the document's key text (the only one read).
    bool OpenWithParameters(const QStringList& parameters) override;
    bool CanOpen(int flag) override;
    void BeforeLoad() override { FetchRecords(); }
    void Refresh() override;
    // A document the opening turned into a stored one (原单) loads as one.
    void PrepareNew() override
    {
        if (IsNew())
            InitNewRows();
        else
            LoadData();
    }
    void LoadData() override;
    [[nodiscard]] bool SaveData(int flag) override;
    int AskSave(const QString& question) override;
    bool OnCommand(int command) override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    void MakeDefaultHeadNotes(CFormDefinition& definition) override;
    // The print variables of the steps' operators and of the source document.
    void SetModulePrintVariables() override;
    // `argument` points at the direction (0 into the record, other from it); null: from it.
    void OnNote(int position, QString& text, void* argument) override;

    // ----- The document ---------------------------------------------------------------------------
    // The record, the source and the lines of the current pool key, or the defaults of a new
    // document (drawn from the picked source, or the book balances of a stocktaking range).
    bool FetchRecords();
    void InitNewRows();
    // The names of the header's warehouse, transfer unit and counterparts (m_noteNames 0-3).
    void LoadNoteNames();
    // Direction 0 stores `value` into m_docRecord, any other fills it from there.
    void ExchangeNoteValue(int note, QString& value, int direction);
    // The additional header field of the type whose number is the note's name; FALSE when the
    // note is no such field.
    bool FindHeaderField(const QString& noteName, CBookCardField* field) const;
    // Stores every note into (0) or fills every note from (1) the record.
    void ExchangeAllNotes(int direction);
    // The line's cost and input tax at the stock's unit cost of its unit, warehouse, item,
    // batch, expiry and identity (without `keep` the loaded document's own stored lines left
    // out); none without stock. FALSE when the stock could not be read: the line is unchanged.
    bool TakeStockCost(CStockDocEngine& line, bool keep) const;

    // ----- Saving (ChDocSave.cpp) -------------------------------------------------------------------
    // The save command 57603: nothing on a read-only document; the cost question for a type with
    // the cost step, then the framework's save.
    void OnFileSave();
    // The notes, the header, the lines, the identity pages and (with the cost step and
    // m_bCostOnSave) the costs; 0 refused (the view's cell moved to the failing note or line),
    // 1 done, 2 done with notices in `message`. The caller holds the write lock; the lines come
    // back costed in `records`.
    int CalculateCost(CStockDocEngineArray* records, QString* message);
    // The non-blank rows as line records, in row order, with each item's cost method and the
    // row it came from; the identity, batch, expiry, unit, discount and amount checks in their
    // order. 0 at the first refusal: its text in `message`, its row and shown column (-1 when
    // the column is not shown) in `failRow` and `failColumn`. A transfer-in takes the lines of
    // its transfer-out instead of its rows.
    int CheckLines(CStockDocEngineArray* records, QList<int>* costKinds, QList<int>* sourceRows, QString* message,
                   int* failRow = nullptr, int* failColumn = nullptr);
    // Moves the entry view's cursor to the first header note marked bad; FALSE when none is.
    bool FocusFirstBadNote();
    // Moves the entry view's cursor to a line cell (shown column), when both exist.
    void FocusLineCell(int row, int column);

    int m_bCostOnSave = 1;
    QString m_sRangeWarehouse;

private:
    void FetchNewDocument();
    void FetchStoredDocument();
    // The fields remembered in open-mode elements 22-27 for the next new document.
    void RememberHeader();
    // The parties remembered from the last new document of the type, for the notes the form has.
    void ApplyRememberedParties();
    QString StepOneName() const;
};

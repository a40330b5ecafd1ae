#pragma once
// The stored layout of one form: title, columns, column-heading blocks and header and footer
// notes, kept in KxFormList, KxFormFormula, KxFormTopWord and KxFormHeadNote under the
// template number nFlag and the form number nForm. Every value reaches SQL bound, so names,
// specs and words come back exactly as written (trailing blanks aside).
//
// A whole save or delete runs in one transaction: a failure leaves the stored form as it was,
// is shown, and gives FALSE.

#include "FormHeadNote.h"
#include "FormItem.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class CKxDatabase;
class CPrintSettings;
struct CFormVersion;

class CFormDefinition
{
public:
    CFormDefinition() = default;
    CFormDefinition(CKxDatabase* db, int flag, int form) { Bind(db, flag, form); }

    void Clear();
    void Bind(CKxDatabase* db, int flag, int form);
    // Every field and element but the database.
    bool operator==(const CFormDefinition& other) const;
    bool operator!=(const CFormDefinition& other) const { return !(*this == other); }

    // Appends a column; the new number of columns.
    int AddColumn(int type, int fact, int less, int more, const QString& spec);
    // Appends a note; the new number of notes.
    int AddHeadNote(int tail, int row, int colPecent, int use, int system, const QString& note, const QString& words);

    // "flags\tname" when nPrintFlags is set, else the name; and its reading (a leading TAB
    // reads as flags 1, no TAB as flags 0).
    QString GetStoredName() const;
    void SetStoredName(const QString& stored);

    // Loads the stored form; FALSE (name and integers cleared, arrays untouched) when it has no
    // KxFormList row.
    bool LoadFromDatabase(CKxDatabase* db, int flag, int form, CPrintSettings* settings = nullptr);
    // Replaces the stored rows of the form: its list row, and with `full` its columns, blocks and
    // notes, and with `settings` its settings for the current printer. One transaction.
    [[nodiscard]] bool SaveToDatabase(CKxDatabase* db, int flag, int form, bool full,
                                      CPrintSettings* settings = nullptr);

    // The single steps. Loads give the rows read (0 when the query fails, `ok` FALSE then).
    int LoadListRow(bool* ok = nullptr);
    int LoadFormulas(int form = -1, bool* ok = nullptr);
    int LoadHeadingBlocks(int form = -1, bool* ok = nullptr);
    int LoadHeadNotes(bool* ok = nullptr);
    // Saves replace the rows of the form (`form` >= 0: of that other form number) in one
    // transaction.
    [[nodiscard]] bool SaveListRow();
    [[nodiscard]] bool SaveFormulas(int form = -1);
    [[nodiscard]] bool SaveHeadingBlocks(int form = -1);
    [[nodiscard]] bool SaveHeadNotes();

    // The stored form of (nFlag, nForm) as the four single loads read it: its list row (the
    // rows read are the answer), columns, heading blocks and notes; a part whose read fails
    // comes back empty. A connection keeps what it read while the book's form stamp stays (see
    // EnsureFormStamp): any write to the form tables, by any connection, moves the stamp in its
    // own transaction, so the next call reads the rows again. Without an open database only the
    // list row is asked for (none), the rest left empty.
    // `stampRead` gets the stamp as this call read it (read FALSE without one).
    int LoadKeptForm(bool* ok = nullptr, CFormVersion* stampRead = nullptr);

    // Rows of KxFormList under `where` (with its bound `params`) in `order`, appended to the
    // arrays given; the last row's values stay in the definition (name and integers cleared
    // first). The row count; 0 with `ok` FALSE when the query fails.
    int QueryFormList(CKxDatabase* db, const QString& where, const QString& order, const QVariantList& params,
                      QList<int>* flags = nullptr, QList<int>* forms = nullptr, QStringList* names = nullptr,
                      QList<int>* opens = nullptr, QList<int>* topNums = nullptr, QList<int>* printFlags = nullptr,
                      bool* ok = nullptr);

    // Lines the header (side 0) or footer (1) needs: the largest nRow of its notes in use (of
    // all its notes with `all`) plus one; 0 without any.
    int CountNoteRows(int side, bool all) const;
    // Checks the heading blocks: no reversed rectangle, no cell twice, nTopNum × shown
    // columns cells in all. The reason goes to `message`.
    bool ValidateHeadingBlocks(QString& message) const;
    // Every column of each has an equal column in the other.
    bool HasSameColumns(const CFormDefinition& other) const;
    // Columns whose nType is 100 or more.
    int CountShownColumns() const;

    CKxDatabase* m_pDb = nullptr;
    int nFlag = 0;
    int nForm = 0;
    QString sName;
    int nOpen = 0;
    int nTopNum = 0;
    int nPrintFlags = 0;
    QList<CFormItem> aColumns;
    QList<CFormItem> aBlocks;
    QList<CFormHeadNote> aNotes;

private:
    CKxDatabase* Database() const;
    bool WriteListRow(CKxDatabase* db);
    bool WriteFormulas(CKxDatabase* db, int form);
    bool WriteHeadingBlocks(CKxDatabase* db, int form);
    bool WriteHeadNotes(CKxDatabase* db);
};

// Removes every stored row of a form (`form` -1: of every form of the template): the four form
// tables, its print settings for every printer and its parameter rows (SysCsTab 9000). One
// transaction; FALSE, with nothing removed, on failure.
[[nodiscard]] bool DeleteFormDefinition(int flag, int form, CKxDatabase* db);
// Renumbers a template's stored forms, settings and parameter rows from `oldFlag` to
// `newFlag`. One transaction.
[[nodiscard]] bool MoveFormDefinitions(int oldFlag, int newFlag, CKxDatabase* db);
// Creates the four form tables when missing, and the form stamp; FALSE when a table cannot be
// made (a book without the stamp reads its forms at every opening).
[[nodiscard]] bool CreateFormTables(CKxDatabase* db);
// The form stamp: KxFormStamp's one number, moved by triggers on the four form tables at every
// row written, in the writer's transaction. Made (or its triggers made again) in one
// transaction when missing; TRUE when the stamp and all its triggers are there.
// The book tables of FormStampBookTables() that the book has get the same triggers.
[[nodiscard]] bool EnsureFormStamp(CKxDatabase* db);

// One read of the form stamp.
struct CFormVersion
{
    bool read = false;
    qint64 stamp = 0;
    // A data file's schema version (0 on the server).
    qint64 schema = 0;
    // The triggers were counted: always on the server, on a data file only when verified.
    bool counted = false;
    bool formsComplete = false;
    // The book tables whose triggers were counted and are all there.
    QStringList completeBookTables;
    bool inTransaction = false;
    QString connection;
};
// Book tables outside the forms whose writes move the form stamp in books that have them: the
// voucher categories, which the voucher window needs at every opening, and in a data file the
// charts of the two ledgers, whose leaf answers the window keeps.
const QStringList& FormStampBookTables(const CKxDatabase* db);
// Reads the stamp, quietly; `verify` counts a data file's triggers too (the server always
// does). FALSE without a stamp.
bool ReadFormStamp(CKxDatabase* db, bool verify, CFormVersion* read);
// Whether rows of `table` read on this connection after `read` may be kept under its stamp:
// read outside a transaction, and the table's triggers there (a data file is asked again, in
// one statement, and must still have the schema of `read`).
bool MayKeepUnderFormStamp(CKxDatabase* db, const CFormVersion& read, const QString& table);
// Whether a copy of `table` kept under `stamp` and `schema` still holds at `read`.
bool KeptUnderFormStamp(CKxDatabase* db, const CFormVersion& read, const QString& table, qint64 stamp, qint64 schema);

/*
 * Loads, saves, checks, moves and deletes form definitions, whose rows lie in four tables under
 * nFlag and nForm. Writers delete a form's rows and insert them anew inside one transaction, and
 * triggers on those tables then move the number in KxFormStamp. LoadKeptForm reads that number
 * first and takes the copy in g_kept if it was kept under the same number and schema; otherwise it
 * reads the four tables and may keep the result. The two shared hashes, g_keptStamps and g_kept,
 * are each touched only under their own mutex. EnsureFormStamp must have made the stamp and its
 * triggers before copies can be kept.
 */
#include "FormDefinition.h"

#include "FormSql.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxRecordset.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "PrintSettings.h"

#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>

#include <array>
#include <iterator>

namespace {

// Opens `rs` on the rows and hands each to `take`; `ok` tells whether they could be read.
template <class Take>
void ReadFormRows(CKxRecordset& rs, const QString& fileSql, const QString& serverSql, const QVariantList& params,
                  bool* ok, Take take)
{
    // Set before the opening, so that a failed read can be told from one that found no rows: both
    // leave the caller with nothing, but only the second ends with `ok` true.
    if (ok)
        *ok = false;
    if (!rs.Open(fileSql, serverSql, params))
        return;
    if (ok)
        *ok = true;
    for (; !rs.IsEOF(); rs.MoveNext())
        take(rs);
}

// These widths go to FormText at every insert and must agree with the Char sizes in
// CreateFormTables: 200 for sFna and sFormula, 100 for the block words, 20 and 200 for a note's
// name and words.
constexpr int kNameWidth = 200;
constexpr int kFormulaWidth = 200;
constexpr int kBlockWordsWidth = 100;
constexpr int kNoteNameWidth = 20;
constexpr int kNoteWordsWidth = 200;

// Deleting, moving and saving a form and the stamp's triggers all run over this list. A table
// added here also raises the trigger count that makes a stamp complete, so existing books count as
// incomplete until EnsureFormStamp has run again.
const QStringList& FormTables()
{
    static const QStringList tables = {QStringLiteral("KxFormList"), QStringLiteral("KxFormFormula"),
                                       QStringLiteral("KxFormTopWord"), QStringLiteral("KxFormHeadNote")};
    return tables;
}

// "Delete From <table> WHERE nFlag=?" with " And nForm=?" for one form.
bool DeleteFormRows(CKxDatabase* db, const QString& table, int flag, int form)
{
    // A table name cannot be a bound parameter, so it is joined into the text; flag and form are
    // bound.
    QString sql = QStringLiteral("Delete From ") + table + QStringLiteral(" WHERE nFlag=?");
    QVariantList params{flag};
    // A negative form leaves the condition out and so deletes the rows of every form under the
    // flag. Callers that mean the current form must put nForm in place of -1 first.
    if (form >= 0) {
        sql += QStringLiteral(" And nForm=?");
        params << form;
    }
    return FormExec(db, sql, params);
}

// ----- The form stamp ------------------------------------------------------------------------
// One row of KxFormStamp holds a number that the triggers of the four form tables move at every
// row written there, in the writer's own transaction, whatever program writes. It starts at a
// random value, so a book made again never repeats another's numbers. The book tables of
// FormStampBookTables() that a book has move it the same way.

const char* const kTriggerKinds[] = {"I", "U", "D"};

// One trigger per table and event, for example KxFormStamp_KxFormList_I for inserts into
// KxFormList.
QString FileStampTrigger(const QString& table, const char* kind)
{
    return QStringLiteral("KxFormStamp_") + table + u'_' + QLatin1String(kind);
}

// Lower case throughout, because PostgreSQL folds unquoted names to lower case while the search in
// pg_trigger compares them as plain text: KxFormList gives kxformstamp_kxformlist.
QString ServerStampTrigger(const QString& table)
{
    return QStringLiteral("kxformstamp_") + table.toLower();
}

// The names of every trigger the stamp needs on `tables`, as a bound-free list for the
// catalogue query.
QString StampTriggerNames(bool server, const QStringList& tables)
{
    QStringList names;
    for (const QString& table : tables) {
        if (server) {
            names << u'\'' + ServerStampTrigger(table) + u'\'';
        } else {
            for (const char* kind : kTriggerKinds)
                names << u'\'' + FileStampTrigger(table, kind) + u'\'';
        }
    }
    return names.join(u',');
}

// The count the catalogue query must return for the set to be complete. The four form tables need
// 4 × 3 = 12 triggers in a data file and 4 on a server, where one trigger covers all events.
int StampTriggerCount(bool server, const QStringList& tables)
{
    return int(tables.size()) * (server ? 1 : int(std::size(kTriggerKinds)));
}

QString StampTriggerCountSql(bool server, const QStringList& tables)
{
    // A disabled trigger still stands in pg_trigger but would not move the stamp, so it is left
    // out of the count and makes the set incomplete.
    if (server)
        return QStringLiteral("(Select Count(*) From pg_trigger Where tgname In (") + StampTriggerNames(true, tables)
               + QStringLiteral(") And tgenabled<>'D')");
    return QStringLiteral("(Select Count(*) From sqlite_master Where type='trigger' And name In (")
           + StampTriggerNames(false, tables) + QStringLiteral("))");
}

} // namespace

namespace {

// The order of these names fixes the columns of the stamp's statement: table i is counted in
// column 2 + i, both where the text is made and where ReadFormStamp takes the row apart.
const QStringList& StampBookTables(bool server)
{
    // A data file's reads of the stamp and of the chart cost a statement each with no round
    // trip: there the window keeps its leaf answers of the two ledgers' charts under the stamp.
    static const QStringList onServer = {QStringLiteral("CERCLS")};
    static const QStringList inFile = {QStringLiteral("CERCLS"), QStringLiteral("CWPRG10"), QStringLiteral("CWPRG20")};
    return server ? onServer : inFile;
}

// Builds one row: the stamp in column 0, the form tables' trigger count in 1, one count for each
// book table from 2 on, and the schema version last. With three book tables the schema is column
// 5, with one it is column 3. Without `counted` literal zeros fill the counts, so the positions
// stay the same.
QString MakeStampReadSql(bool server, bool counted)
{
    const QStringList& books = StampBookTables(server);
    QString sql = QStringLiteral("Select ") + QLatin1String(server ? "nstamp," : "nStamp,")
                  + (counted ? StampTriggerCountSql(server, FormTables()) : QStringLiteral("0"));
    for (const QString& table : books)
        sql += u',' + (counted ? StampTriggerCountSql(server, {table}) : QStringLiteral("0"));
    // A server gives 0 for the schema, so comparisons of schema hold there by themselves and
    // completeness rests on the trigger counts.
    sql += server ? QStringLiteral(",0 From kxformstamp")
                  : QStringLiteral(",(Select schema_version From pragma_schema_version()) From KxFormStamp");
    return sql;
}

// The stamp's statement of a data file, quiet or counting its triggers, and of a server: made
// once, as it runs at every opening of a document.
const QString& StampReadSql(bool server, bool counted)
{
    static const QString sql[3] = {MakeStampReadSql(false, false), MakeStampReadSql(false, true),
                                   MakeStampReadSql(true, true)};
    // The server has one form only, as it counts at every read; `counted` picks between the two
    // statements of a data file.
    return sql[server ? 2 : counted ? 1 : 0];
}

// The last reads of the stamp, quiet and counted, that each connection made inside a read
// transaction of a data file, with the file's data version they were read under: while the
// version stands nothing was written to the file, by anyone, and the read stands too.
struct CKeptFormVersion
{
    // Tells a filled slot from a fresh one, whose version 0 could otherwise pass for a real data
    // version.
    bool held = false;
    quint32 version = 0;
    CFormVersion read;
};
QMutex g_keptStampsLock;
// Keyed by connection name. The flag `counted` serves as the index, 0 for the quiet read and 1 for
// the counted one: a quiet read says nothing of the triggers and must not answer a caller who
// asked for them.
QHash<QString, std::array<CKeptFormVersion, 2>> g_keptStamps;

// Gives false on a server, without a data version, or when the slot is empty or was read under
// another version. `read` is then left as it was and the caller runs the statement.
bool TakeKeptStampRead(CKxDatabase* db, bool counted, CFormVersion* read)
{
    quint32 version = 0;
    if (db->IsServer() || !db->ReadDataVersion(&version))
        return false;
    QMutexLocker lock(&g_keptStampsLock);
    const auto it = g_keptStamps.constFind(db->ConnectionName());
    if (it == g_keptStamps.constEnd() || !(*it)[counted].held || (*it)[counted].version != version)
        return false;
    *read = (*it)[counted].read;
    return true;
}

void KeepStampRead(CKxDatabase* db, bool counted, const CFormVersion& read)
{
    quint32 version = 0;
    if (db->IsServer() || !db->ReadDataVersion(&version))
        return;
    QMutexLocker lock(&g_keptStampsLock);
    // At 64 connections those Qt no longer knows are dropped. Live ones stay, so the hash may grow
    // past 64 while that many are open.
    if (g_keptStamps.size() >= 64) {
        for (auto it = g_keptStamps.begin(); it != g_keptStamps.end();)
            it = QSqlDatabase::contains(it.key()) ? std::next(it) : g_keptStamps.erase(it);
    }
    g_keptStamps[read.connection][counted] = CKeptFormVersion{true, version, read};
}

} // namespace

// The stamp, quietly (a book without it simply reads its forms each time). The server tells
// in the same statement whether all its triggers are there, those of the form tables and
// those of each book table. A data file gives the version of its schema instead, which every
// change of schema moves (a dropped trigger too), and tells about the triggers only with
// `verify`. Inside a read transaction of a data file, a read of this connection under the same
// data version of the file stands (g_keptStamps).
bool ReadFormStamp(CKxDatabase* db, bool verify, CFormVersion* read)
{
    *read = CFormVersion();
    const bool server = db->IsServer();
    // A server's statement carries the counts in any case, so its answers on completeness always
    // count; for a data file they mean something only with `verify`.
    const bool counted = server || verify;
    if (TakeKeptStampRead(db, counted, read))
        return true;
    const QStringList& books = FormStampBookTables(db);
    const QString& sql = StampReadSql(server, counted);
    // Read through the engine's own API: this runs at every opening of a document.
    int rows = 0;
    // Turned false by toLongLong when the stamp's text is no 64-bit number, which makes the whole
    // read fail rather than yield stamp 0.
    bool whole = true;
    const bool ran = db->ReadRows(
        sql, QVariantList(),
        [&](const CKxRowValues& row) {
            // Only a table with exactly one row gives a stamp. A second row stops the reading with
            // `rows` at 2, and an empty table leaves it at 0; in both cases the result is false.
            if (++rows > 1)
                return false;
            read->stamp = row.Text(0).toLongLong(&whole);
            // Without counting the column is a literal 0 and formsComplete stays false, which
            // means not asked rather than not there.
            read->formsComplete = counted && row.Int(1) == StampTriggerCount(server, FormTables());
            for (int i = 0; i < books.size(); ++i) {
                if (counted && row.Int(2 + i) == StampTriggerCount(server, {books.at(i)}))
                    read->completeBookTables << books.at(i);
            }
            read->schema = row.Text(2 + int(books.size())).toLongLong();
            return true;
        },
        false, true);
    if (!ran || rows == 0 || !whole)
        return false;
    read->counted = counted;
    // MayKeepUnderFormStamp refuses reads marked here, since a stamp seen inside a transaction may
    // be this connection's own uncommitted one.
    read->inTransaction = db->GetTransDepth() != 0;
    read->connection = db->ConnectionName();
    read->read = rows == 1;
    if (read->read)
        KeepStampRead(db, counted, *read);
    return read->read;
}

namespace {

// Hands out single values of the read above; each pointer may be null. When the read fails the
// targets keep their old values, so callers must test the result first.
bool ReadFormStamp(CKxDatabase* db, bool verify, qint64* stamp, qint64* schema, bool* complete)
{
    CFormVersion read;
    if (!ReadFormStamp(db, verify, &read))
        return false;
    if (stamp)
        *stamp = read.stamp;
    if (schema)
        *schema = read.schema;
    if (complete)
        *complete = read.formsComplete;
    return true;
}

// What connections read of their books' forms, by connection and form. Qt never gives two
// connections the same name in one run, so a copy cannot reach another book or a reopened one.
struct FormCacheEntry
{
    // Held beside the key so that KeepForm can ask Qt whether the connection still exists without
    // taking the key apart.
    QString connection;
    qint64 stamp = 0;
    qint64 schema = 0;
    // The number of KxFormList rows found when the copy was made; a hit returns it, so that
    // LoadKeptForm answers alike with and without the copy.
    int listRows = 0;
    CFormDefinition form;
};

QMutex g_keptLock;
// The key is connection name, flag and form joined by bars, as in name|12|3.
QHash<QString, FormCacheEntry> g_kept;

void KeepForm(const QString& key, FormCacheEntry kept)
{
    QMutexLocker lock(&g_keptLock);
    // The same clearing as for the stamps: at 64 copies, those of connections that are gone are
    // removed, and copies of live connections stay even if the hash grows.
    if (g_kept.size() >= 64) {
        for (auto it = g_kept.begin(); it != g_kept.end();)
            it = QSqlDatabase::contains(it->connection) ? std::next(it) : g_kept.erase(it);
    }
    // Replaces an older copy of the same form, so a connection holds at most one copy of each
    // form, under the stamp read last.
    g_kept.insert(key, std::move(kept));
}

} // namespace

// ===== Record ================================================================================

void CFormDefinition::Clear()
{
    // Drops the binding too: until the next Bind, Database() falls back to the context's database.
    m_pDb = nullptr;
    nFlag = nForm = 0;
    sName.clear();
    nOpen = nTopNum = nPrintFlags = 0;
    aColumns.clear();
    aBlocks.clear();
    aNotes.clear();
}

// Sets only where the form belongs. The contents stay, which lets SaveToDatabase write a loaded
// form under another flag or number.
void CFormDefinition::Bind(CKxDatabase* db, int flag, int form)
{
    m_pDb = db;
    nFlag = flag;
    nForm = form;
}

// The database is left out, so equal forms of two books compare equal. Flag, number and the order
// inside the lists do count; HasSameColumns is the comparison that ignores order.
bool CFormDefinition::operator==(const CFormDefinition& other) const
{
    return nFlag == other.nFlag && nForm == other.nForm && sName == other.sName && nOpen == other.nOpen
           && nTopNum == other.nTopNum && nPrintFlags == other.nPrintFlags && aColumns == other.aColumns
           && aBlocks == other.aBlocks && aNotes == other.aNotes;
}

// Returns the new length, which is the column's position counted from 1; WriteFormulas stores nCol
// counted from 0.
int CFormDefinition::AddColumn(int type, int fact, int less, int more, const QString& spec)
{
    aColumns.append(CFormItem(type, fact, less, more, spec));
    return int(aColumns.size());
}

int CFormDefinition::AddHeadNote(int tail, int row, int colPecent, int use, int system, const QString& note,
                                 const QString& words)
{
    aNotes.append(CFormHeadNote(tail, row, colPecent, use, system, note, words));
    return int(aNotes.size());
}

// The print flags share the sFna column with the name, set off by a tab: flags 3 and name A give
// 3, tab, A. With flags 0 the name stands alone, and SetStoredName reads it back as 0.
QString CFormDefinition::GetStoredName() const
{
    if (nPrintFlags != 0)
        return QString::number(nPrintFlags) + QLatin1Char('\t') + sName;
    return sName;
}

void CFormDefinition::SetStoredName(const QString& stored)
{
    // The first tab alone divides, so a later one stays in the name. No tab means flags 0, and a
    // tab with nothing before it means 1.
    const int tab = stored.indexOf(QLatin1Char('\t'));
    if (tab < 0) {
        nPrintFlags = 0;
        sName = stored;
    } else {
        nPrintFlags = tab == 0 ? 1 : TextToInt(stored.left(tab));
        sName = stored.mid(tab + 1);
    }
    // Char columns may come back filled up with spaces, which must not become part of the name.
    sName = TrimTrailingChars(sName, QStringLiteral(" "));
}

CKxDatabase* CFormDefinition::Database() const
{
    return m_pDb ? m_pDb : KxContext().GetDatabase();
}

// ===== Reading ===============================================================================

int CFormDefinition::QueryFormList(CKxDatabase* db, const QString& where, const QString& order,
                                   const QVariantList& params, QList<int>* flags, QList<int>* forms,
                                   QStringList* names, QList<int>* opens, QList<int>* topNums,
                                   QList<int>* printFlags, bool* ok)
{
    if (!db)
        db = Database();
    // Cleared before anything can fail, so after a failed or empty query no fields of an earlier
    // form remain. After a query with rows they hold the last row read.
    sName.clear();
    nOpen = nTopNum = nPrintFlags = 0;
    if (ok)
        *ok = false;
    if (!db)
        return 0;
    // Four integers and one text: the recordset numbers the two kinds apart, so sFna, fifth in the
    // SELECT, is GetString(0). A column added to the SELECT needs these counts and the indexes
    // below changed with it.
    CKxRecordset rs(4, 0, 1, db);
    if (!rs.Open(QStringLiteral("SELECT nFlag,nForm,nOpen,nTopNum,RTrim(sFna) FROM KxFormList ") + where
                     + QLatin1Char(' ') + order,
                 QString(), params))
        return 0;
    if (ok)
        *ok = true;
    int count = 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        SetStoredName(rs.GetString(0));
        nOpen = rs.GetInt(2);
        nTopNum = rs.GetInt(3);
        // Each list may be null and is appended to, not emptied, so a caller can gather several
        // queries in one set of lists.
        if (flags)
            flags->append(rs.GetInt(0));
        if (forms)
            forms->append(rs.GetInt(1));
        if (names)
            names->append(sName);
        if (opens)
            opens->append(nOpen);
        if (topNums)
            topNums->append(nTopNum);
        if (printFlags)
            printFlags->append(nPrintFlags);
        ++count;
    }
    return count;
}

// Looks the form up by the nFlag and nForm bound before, and returns the number of rows: 0 for a
// form that does not exist as well as for a failed read, which `ok` tells apart.
int CFormDefinition::LoadListRow(bool* ok)
{
    return QueryFormList(Database(), QStringLiteral("WHERE nFlag=? AND nForm=?"), QString(), {nFlag, nForm},
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ok);
}

// A form number of 0 or more loads that form's columns into this definition while nForm stays as
// it was; a negative one means nForm itself. The old columns go first, so a failed read leaves the
// list empty.
int CFormDefinition::LoadFormulas(int form, bool* ok)
{
    aColumns.clear();
    CKxRecordset rs(4, 0, 1, Database());
    ReadFormRows(rs,
                 QStringLiteral("Select nType,nFact,nLess,nMore,Rtrim(sFormula) From KxFormFormula "
                                "Where nFlag=? And nForm=? Order By nCol"),
                 QString(), {nFlag, form >= 0 ? form : nForm}, ok, [this](CKxRecordset& r) {
                     AddColumn(r.GetInt(0), r.GetInt(1), r.GetInt(2), r.GetInt(3), r.GetString(0));
                 });
    return int(aColumns.size());
}

// A block uses the item's four numbers as its corners: nType and nFact are the left column and top
// row, nLess and nMore the right column and bottom row. WriteHeadingBlocks writes them back in the
// same order.
int CFormDefinition::LoadHeadingBlocks(int form, bool* ok)
{
    aBlocks.clear();
    CKxRecordset rs(4, 0, 1, Database());
    ReadFormRows(rs,
                 QStringLiteral("Select nCol1,nRow1,nCol2,nRow2,rtrim(sWords) From KxFormTopWord "
                                "Where nFlag=? And nForm=? Order By nCol1,nRow1"),
                 QString(), {nFlag, form >= 0 ? form : nForm}, ok, [this](CKxRecordset& r) {
                     aBlocks.append(CFormItem(r.GetInt(0), r.GetInt(1), r.GetInt(2), r.GetInt(3), r.GetString(0)));
                 });
    return int(aBlocks.size());
}

int CFormDefinition::LoadHeadNotes(bool* ok)
{
    aNotes.clear();
    CKxRecordset rs(5, 0, 2, Database());
    // Header before footer, by line, then by the position digits of nColPecent.
    const QString select = QStringLiteral("Select bIsTail,nRow,nColPecent,bIsUse,bIsSystem,Rtrim(sNote),"
                                          "Rtrim(sWords) From KxFormHeadNote Where nFlag=? And nForm=? Order By "
                                          "bIsTail,nRow,");
    // The server has no Right() of a number: the same two digits by arithmetic.
    ReadFormRows(rs, select + QStringLiteral("Right(100+nColPecent,2)"), select + QStringLiteral("(100+nColPecent)%100"),
                 {nFlag, nForm}, ok, [this](CKxRecordset& r) {
                     AddHeadNote(r.GetInt(0), r.GetInt(1), r.GetInt(2), r.GetInt(3), r.GetInt(4), r.GetString(0),
                                 r.GetString(1));
                 });
    return int(aNotes.size());
}

int CFormDefinition::LoadKeptForm(bool* ok, CFormVersion* stampRead)
{
    CKxDatabase* db = Database();
    if (stampRead)
        *stampRead = CFormVersion();
    // No stamp or copy can be consulted here. The lists are emptied by hand because only the list
    // row's fields are reset by LoadListRow.
    if (!db || !db->IsOpen()) {
        aColumns.clear();
        aBlocks.clear();
        aNotes.clear();
        return LoadListRow(ok);
    }
    CFormVersion opening;
    // The stamp must be read before the rows. If a writer moves it from 500 to 501 in between, the
    // new rows are kept under 500, the next opening finds 501 and reads afresh. Read afterwards,
    // it could put old rows under the new number.
    const bool stamped = ReadFormStamp(db, false, &opening);
    if (stampRead)
        *stampRead = opening;
    const qint64 stamp = opening.stamp;
    const qint64 schema = opening.schema;
    bool complete = opening.formsComplete;
    // A data file's copy was kept with all triggers there, under a schema that has not changed.
    const bool usable = stamped && (complete || !db->IsServer());
    QString key;
    if (usable) {
        key = db->ConnectionName() + u'|' + QString::number(nFlag) + u'|' + QString::number(nForm);
        QMutexLocker lock(&g_keptLock);
        const auto it = g_kept.constFind(key);
        // Both must match: the stamp shows that no row was written, the schema that no trigger of
        // a data file was dropped meanwhile.
        if (it != g_kept.constEnd() && it->stamp == stamp && it->schema == schema) {
            const CFormDefinition& kept = it->form;
            // Only contents are taken over. The database, flag and number are this object's own
            // already, as the key was made from them.
            sName = kept.sName;
            nOpen = kept.nOpen;
            nTopNum = kept.nTopNum;
            nPrintFlags = kept.nPrintFlags;
            aColumns = kept.aColumns;
            aBlocks = kept.aBlocks;
            aNotes = kept.aNotes;
            if (ok)
                *ok = true;
            return it->listRows;
        }
    }
    bool listOk = false;
    bool columnsOk = false;
    bool blocksOk = false;
    bool notesOk = false;
    const int rows = LoadListRow(&listOk);
    LoadFormulas(-1, &columnsOk);
    LoadHeadingBlocks(-1, &blocksOk);
    LoadHeadNotes(&notesOk);
    // One failed part spoils the whole: a half-read form is reported through `ok` and never
    // reaches the cache.
    const bool read = listOk && columnsOk && blocksOk && notesOk;
    if (ok)
        *ok = read;
    // Inside a transaction the rows may be this connection's own and not yet committed: they
    // are never kept.
    bool keep = usable && read && db->GetTransDepth() == 0;
    if (keep && !db->IsServer()) {
        // A data file's first read did not count the triggers, so they are counted now. An
        // unchanged schema proves that they were also there at the first read. The new stamp is
        // not compared, since the copy is kept under the earlier one and a write in between merely
        // makes it useless.
        qint64 now = 0;
        qint64 nowSchema = 0;
        keep = ReadFormStamp(db, true, &now, &nowSchema, &complete) && complete && nowSchema == schema;
    }
    if (keep) {
        FormCacheEntry kept;
        kept.connection = db->ConnectionName();
        kept.stamp = stamp;
        kept.schema = schema;
        kept.listRows = rows;
        kept.form = *this;
        // The cache may outlive the database object, so it holds no pointer to it.
        kept.form.m_pDb = nullptr;
        KeepForm(key, std::move(kept));
    }
    return rows;
}

bool CFormDefinition::LoadFromDatabase(CKxDatabase* db, int flag, int form, CPrintSettings* settings)
{
    Bind(db, flag, form);
    // The list row decides whether the form exists; without it the other tables are not read, and
    // the lists keep what they held before.
    if (LoadListRow() <= 0) {
        sName.clear();
        nOpen = nTopNum = nPrintFlags = 0;
        return false;
    }
    LoadFormulas();
    LoadHeadingBlocks();
    LoadHeadNotes();
    if (settings) {
        // Print settings are stored under the form number written as text; DeleteFormDefinition
        // finds them by the same text in SFIELDMODE.
        settings->FieldMode = QString::number(form);
        settings->Load(Database(), flag, settings->FieldMode);
    }
    return true;
}

// ===== Writing ===============================================================================

bool CFormDefinition::WriteListRow(CKxDatabase* db)
{
    // Deleting first keeps one row per form. The stored name, with the flags and tab in front,
    // must fit the 200 characters as a whole. The caller supplies the transaction, as for the
    // other Write methods.
    return DeleteFormRows(db, QStringLiteral("KxFormList"), nFlag, nForm)
           && FormExec(db, QStringLiteral("Insert into KxFormList(nFlag,nForm,sFna,nOpen,nTopNum) Values(?,?,?,?,?)"),
                  {nFlag, nForm, FormText(GetStoredName(), kNameWidth), nOpen, nTopNum});
}

bool CFormDefinition::WriteFormulas(CKxDatabase* db, int form)
{
    // Expects a real form number: a negative one would clear the columns of all forms under the
    // flag, which is why SaveFormulas replaces it by nForm.
    if (!DeleteFormRows(db, QStringLiteral("KxFormFormula"), nFlag, form))
        return false;
    // The position in the list becomes nCol, by which LoadFormulas sorts, so the order of the
    // columns survives the round trip.
    for (int i = 0; i < aColumns.size(); ++i) {
        const CFormItem& c = aColumns[i];
        if (!FormExec(db,
                 QStringLiteral("Insert into KxFormFormula(nFlag,nForm,nCol,nType,nFact,nLess,nMore,sFormula) "
                                "Values(?,?,?,?,?,?,?,?)"),
                 {nFlag, form, i, c.nType, c.nFact, c.nLess, c.nMore, FormText(c.sFormula, kFormulaWidth)}))
            return false;
    }
    return true;
}

bool CFormDefinition::WriteHeadingBlocks(CKxDatabase* db, int form)
{
    if (!DeleteFormRows(db, QStringLiteral("KxFormTopWord"), nFlag, form))
        return false;
    for (const CFormItem& b : aBlocks) {
        if (!FormExec(db,
                 QStringLiteral("Insert into KxFormTopWord(nFlag,nForm,nCol1,nRow1,nCol2,nRow2,sWords) "
                                "Values(?,?,?,?,?,?,?)"),
                 {nFlag, form, b.nType, b.nFact, b.nLess, b.nMore, FormText(b.sFormula, kBlockWordsWidth)}))
            return false;
    }
    return true;
}

bool CFormDefinition::WriteHeadNotes(CKxDatabase* db)
{
    if (!DeleteFormRows(db, QStringLiteral("KxFormHeadNote"), nFlag, nForm))
        return false;
    // No position in the list is stored: notes come back sorted by side, line and the last two
    // digits of nColPecent, whatever their order here.
    for (const CFormHeadNote& n : aNotes) {
        if (!FormExec(db,
                 QStringLiteral("Insert into KxFormHeadNote(nFlag,nForm,bIsTail,nRow,nColPecent,bIsUse,bIsSystem,"
                                "sNote,sWords) Values(?,?,?,?,?,?,?,?,?)"),
                 {nFlag, nForm, n.bIsTail, n.nRow, n.nColPecent, n.bIsUse, n.bIsSystem,
                  FormText(n.sNote, kNoteNameWidth), FormText(n.sWords, kNoteWordsWidth)}))
            return false;
    }
    return true;
}

bool CFormDefinition::SaveListRow()
{
    CKxDatabase* db = Database();
    CKxTransaction tx(db);
    return tx.IsActive() && WriteListRow(db) && tx.Commit();
}

// With a form number given, this object's columns are written under that form and replace its own;
// nFlag still comes from this object.
bool CFormDefinition::SaveFormulas(int form)
{
    CKxDatabase* db = Database();
    CKxTransaction tx(db);
    return tx.IsActive() && WriteFormulas(db, form >= 0 ? form : nForm) && tx.Commit();
}

bool CFormDefinition::SaveHeadingBlocks(int form)
{
    CKxDatabase* db = Database();
    CKxTransaction tx(db);
    return tx.IsActive() && WriteHeadingBlocks(db, form >= 0 ? form : nForm) && tx.Commit();
}

bool CFormDefinition::SaveHeadNotes()
{
    CKxDatabase* db = Database();
    CKxTransaction tx(db);
    return tx.IsActive() && WriteHeadNotes(db) && tx.Commit();
}

bool CFormDefinition::SaveToDatabase(CKxDatabase* db, int flag, int form, bool full, CPrintSettings* settings)
{
    Bind(db, flag, form);
    // Bind may have been given null; from here on the database actually used is needed for the
    // transaction and the settings alike.
    db = Database();
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    // The form's rows of the four tables are replaced; the settings of other printers and
    // its parameter rows stay until the form itself is deleted.
    for (const QString& table : FormTables()) {
        // All four tables are cleared even when `full` is false, so such a save leaves the form
        // with its list row alone.
        if (!DeleteFormRows(db, table, flag, form))
            return false;
    }
    if (!WriteListRow(db))
        return false;
    if (full && !(WriteFormulas(db, form) && WriteHeadingBlocks(db, form) && WriteHeadNotes(db)))
        return false;
    if (settings) {
        // The settings are written before the commit, so a failure there returns without
        // committing the form either.
        settings->FieldMode = QString::number(form);
        if (!settings->Save(db, flag, settings->FieldMode))
            return false;
    }
    return tx.Commit();
}

// ===== Checks ================================================================================

int CFormDefinition::CountNoteRows(int side, bool all) const
{
    int rows = 0;
    for (const CFormHeadNote& n : aNotes) {
        if (n.bIsTail == side && (all || n.bIsUse) && n.nRow + 1 > rows)
            rows = n.nRow + 1;
    }
    return rows;
}

// Columns with nType from 100 up count as shown: types 100, 3 and 205 give 2.
// ValidateHeadingBlocks takes this as the width of the heading.
int CFormDefinition::CountShownColumns() const
{
    int count = 0;
    for (const CFormItem& c : aColumns) {
        if (c.nType >= 100)
            ++count;
    }
    return count;
}

bool CFormDefinition::ValidateHeadingBlocks(QString& message) const
{
    message.clear();
    // The blocks must cover nTopNum × shown columns without overlap. With 2 heading rows and 3
    // shown columns, one block across row 0 and three single cells in row 1 make 3 + 3 = 6 cells
    // and pass; with no heading rows an empty list passes.
    QSet<qint64> cells;
    qint64 total = 0;
    bool duplicate = false;
    for (const CFormItem& b : aBlocks) {
        // Both corners belong to the block, so equal corners are a valid block of one cell.
        if (b.Col2() < b.Col1() || b.Row2() < b.Row1()) {
            message = FormatString("栏头单元格定义存在不合适的矩形块\n左上角(%d,%d)，右下角(%d,%d)！", b.Col1(), b.Row1(),
                                   b.Col2(), b.Row2());
            return false;
        }
        for (qint64 c = b.Col1(); c <= b.Col2(); ++c) {
            for (qint64 r = b.Row1(); r <= b.Row2(); ++r) {
                ++total;
                if (!duplicate) {
                    // Column in the upper 32 bits, row in the lower: (1,2) gives 4294967298. The
                    // mask keeps a negative row's sign bits out of the column's half.
                    const qint64 key = (c << 32) ^ (r & 0xffffffff);
                    if (cells.contains(key))
                        duplicate = true;
                    else
                        cells.insert(key);
                }
            }
        }
    }
    // Tested before the total, because one cell covered twice and another missed would still give
    // the right sum.
    if (duplicate) {
        message = QStringLiteral("栏头单元格定义存在重复矩形块！");
        return false;
    }
    if (total != qint64(nTopNum) * CountShownColumns()) {
        message = QStringLiteral("栏头单元块未定义完备！");
        return false;
    }
    return true;
}

// Compares as sets, in both directions, as one alone would miss extra columns on the other side.
// Order and repeats do not matter: A, A, B equals B, A.
bool CFormDefinition::HasSameColumns(const CFormDefinition& other) const
{
    for (const CFormItem& c : aColumns) {
        if (!other.aColumns.contains(c))
            return false;
    }
    for (const CFormItem& c : other.aColumns) {
        if (!aColumns.contains(c))
            return false;
    }
    return true;
}

// ===== Stored-form maintenance =================================================================

bool DeleteFormDefinition(int flag, int form, CKxDatabase* db)
{
    if (!db)
        db = KxContext().GetDatabase();
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    // A negative form removes every form under the flag, here and in the settings and parameter
    // rows below, all in one transaction.
    for (const QString& table : FormTables()) {
        if (!DeleteFormRows(db, table, flag, form))
            return false;
    }
    // Print settings of every printer; the widths are stored under the form number too.
    for (const char* table : {"FIELDWIDTH", "KXPAGESET", "KXFONT"}) {
        const QString name = QLatin1String(table);
        // CreateFormTables does not make these tables, so a book may lack them; a missing one is
        // passed over and is no failure.
        if (!db->TableExists(name))
            continue;
        QString sql = QStringLiteral("DELETE FROM ") + name + QStringLiteral(" WHERE nFlag=?");
        QVariantList params{flag};
        if (form >= 0) {
            sql += QStringLiteral(" AND SFIELDMODE=?");
            params << QString::number(form);
        }
        if (!FormExec(db, sql, params))
            return false;
    }
    // In these rows CsN holds the flag and CsNa the form number as text, hence the conversion when
    // one form is meant.
    QString sql = QStringLiteral("Delete From SysCsTab Where Cs=9000 And CsN=?");
    QVariantList params{flag};
    if (form >= 0) {
        sql += QStringLiteral(" And CsNa=?");
        params << QString::number(form);
    }
    if (db->TableExists(QStringLiteral("SysCsTab")) && !FormExec(db, sql, params))
        return false;
    return tx.Commit();
}

bool MoveFormDefinitions(int oldFlag, int newFlag, CKxDatabase* db)
{
    if (!db)
        db = KxContext().GetDatabase();
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    // A copy, since the shared list must stay at the four form tables. Form numbers are unchanged
    // by the move, and rows already under the new flag stay beside those that arrive.
    QStringList tables = FormTables();
    tables << QStringLiteral("FIELDWIDTH") << QStringLiteral("KXPAGESET") << QStringLiteral("KXFONT");
    for (const QString& table : tables) {
        if (!db->TableExists(table))
            continue;
        if (!FormExec(db, QStringLiteral("Update ") + table + QStringLiteral(" Set nFlag=? WHERE nFlag=?"),
                 {newFlag, oldFlag}))
            return false;
    }
    if (db->TableExists(QStringLiteral("SysCsTab"))
        && !FormExec(db, QStringLiteral("Update SysCsTab Set CsN=? Where Cs=9000 And CsN=?"), {newFlag, oldFlag}))
        return false;
    return tx.Commit();
}

bool CreateFormTables(CKxDatabase* db)
{
    // Each name stands beside its statement so that tables already there are skipped, which lets
    // this run again on a finished book.
    static const char* const statements[][2] = {
        {"KxFormList", "CREATE TABLE KxFormList(nFlag Long,nForm Long,sFna Char(200),nOpen Long,nTopNum Long)"},
        {"KxFormFormula", "CREATE TABLE KxFormFormula(nFlag Long,nForm Long,nCol Long,"
                          "nType Long,nFact Long,nLess Long,nMore Long,sFormula Char(200))"},
        {"KxFormTopWord", "CREATE TABLE KxFormTopWord(nFlag Long,nForm Long,"
                          "nCol1 Long,nRow1 Long,nCol2 Long,nRow2 Long,sWords Char(100))"},
        {"KxFormHeadNote", "CREATE TABLE KxFormHeadNote(nFlag Long,nForm Long,bIsTail Long,nRow Long,"
                           "nColPecent Long,bIsUse Long,bIsSystem Long,sNote Char(20),sWords Char(200))"},
    };
    if (!db)
        db = KxContext().GetDatabase();
    bool ok = db != nullptr;
    for (const auto& s : statements) {
        if (!ok)
            break;
        if (db->TableExists(QLatin1String(s[0])))
            continue;
        const QString sql = QLatin1String(s[1]);
        // The second text is the server's, where Long becomes INT: nFlag Long turns into nFlag
        // INT. The replacement works on the whole statement, so no table or column name may
        // contain that word.
        ok = db->Execute(sql, ReplaceAll(sql, QStringLiteral("Long"), QStringLiteral("INT")));
    }
    // Without the stamp (a read-only book, or a user who may not make triggers) every opening
    // reads its form afresh, which is only slower.
    if (ok && !db->IsReadOnly() && !EnsureFormStamp(db))
        qWarning().noquote() << "form stamp not made:" << db->LastError();
    return ok;
}

bool EnsureFormStamp(CKxDatabase* db)
{
    if (!db || !db->IsOpen())
        return false;
    bool ok = true;
    // `ok` separates a missing table from a question that could not be answered; the latter must
    // not lead to creating anything.
    const bool exists = db->TableExists(QStringLiteral("KxFormStamp"), &ok);
    if (!ok)
        return false;
    // The book tables this book has move the stamp too.
    QStringList tables = FormTables();
    QStringList books;
    for (const QString& table : FormStampBookTables(db)) {
        const bool there = db->TableExists(table, &ok);
        if (!ok)
            return false;
        if (there)
            books << table;
    }
    CFormVersion read;
    // Nothing is rewritten when the stamp's row and every needed trigger are there. That matters
    // because remaking them draws a new number and makes all kept copies useless.
    if (exists && ReadFormStamp(db, true, &read) && read.formsComplete) {
        bool all = true;
        for (const QString& table : std::as_const(books))
            all = all && read.completeBookTables.contains(table);
        if (all)
            return true;
    }
    tables << books;
    const bool server = db->IsServer();
    QStringList statements;
    if (!exists)
        statements << QStringLiteral("CREATE TABLE KxFormStamp(nStamp BIGINT NOT NULL)");
    if (server) {
        statements << QStringLiteral("CREATE OR REPLACE FUNCTION kxformstamp_move() RETURNS trigger LANGUAGE plpgsql AS "
                                     "$kxstamp$ BEGIN UPDATE kxformstamp SET nstamp=nstamp+1; RETURN NULL; END $kxstamp$");
    }
    for (const QString& table : std::as_const(tables)) {
        if (server) {
            const QString name = ServerStampTrigger(table);
            // Dropping first replaces a trigger that is there but disabled or out of date. On the
            // server it fires once per statement, however many rows that touches, and TRUNCATE is
            // covered as well.
            statements << QStringLiteral("DROP TRIGGER IF EXISTS ") + name + QStringLiteral(" ON ") + table.toLower()
                       << QStringLiteral("CREATE TRIGGER ") + name + QStringLiteral(" AFTER INSERT OR UPDATE OR DELETE OR "
                                                                                    "TRUNCATE ON ")
                              + table.toLower() + QStringLiteral(" FOR EACH STATEMENT EXECUTE FUNCTION kxformstamp_move()");
            continue;
        }
        for (const char* kind : kTriggerKinds) {
            const QString name = FileStampTrigger(table, kind);
            // The letter that ends the trigger's name also chooses its event, since a SQLite
            // trigger answers to one event only and three are needed for each table.
            const char* event = kind[0] == 'I' ? " INSERT" : kind[0] == 'U' ? " UPDATE" : " DELETE";
            statements << QStringLiteral("DROP TRIGGER IF EXISTS ") + name
                       << QStringLiteral("CREATE TRIGGER ") + name + QStringLiteral(" AFTER") + QLatin1String(event)
                              + QStringLiteral(" ON ") + table
                              + QStringLiteral(" BEGIN UPDATE KxFormStamp SET nStamp=nStamp+1; END");
        }
    }
    // Table, triggers and new number are committed together, so no other connection sees a stamp
    // that lacks some of its triggers.
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    for (const QString& sql : std::as_const(statements)) {
        if (!db->ExecuteNative(sql))
            return false;
    }
    // A stamp made again starts at a new number too: copies read while a trigger or the row was
    // missing are never used.
    const bool stamped = db->ExecuteNative(QStringLiteral("DELETE FROM KxFormStamp"))
                         && db->ExecuteNative(QStringLiteral("INSERT INTO KxFormStamp(nStamp) VALUES(?)"),
                                              {QRandomGenerator::global()->bounded(qint64(1), qint64(1) << 52)});
    // The starting number lies between 1 and 2^52 - 1, which leaves ample room for increments
    // within 64 bits.
    return stamped && tx.Commit();
}

// A null database is taken for a data file. Callers use the result by index against the stamp's
// columns, so its order matters.
const QStringList& FormStampBookTables(const CKxDatabase* db)
{
    return StampBookTables(db && db->IsServer());
}

bool MayKeepUnderFormStamp(CKxDatabase* db, const CFormVersion& read, const QString& table)
{
    // Data read in a transaction may be uncommitted and could still be rolled back, so neither the
    // stamp's read nor the present moment may lie in one. A stamp of another connection proves
    // nothing about this one.
    if (!db || !read.read || read.inTransaction || db->GetTransDepth() != 0
        || read.connection != db->ConnectionName())
        return false;
    if (db->IsServer())
        return read.completeBookTables.contains(table);
    // A data file tells about its triggers only when asked; the schema must be the one read.
    CFormVersion now;
    // The stamp is not compared here: a copy is kept under the number in `read`, and if a write
    // has moved it since, KeptUnderFormStamp will turn the copy down.
    return ReadFormStamp(db, true, &now) && now.completeBookTables.contains(table) && now.schema == read.schema;
}

bool KeptUnderFormStamp(CKxDatabase* db, const CFormVersion& read, const QString& table, qint64 stamp, qint64 schema)
{
    // `read` is the fresh reading, `stamp` and `schema` those the copy was kept under. A copy from
    // stamp 500 and schema 12 is refused at 501 and 12, and at 500 and 13.
    if (!db || !read.read || read.connection != db->ConnectionName() || read.stamp != stamp
        || read.schema != schema)
        return false;
    // The server counts the triggers at every read; a data file's unchanged schema keeps those
    // counted when the copy was kept.
    return !db->IsServer() || read.completeBookTables.contains(table);
}

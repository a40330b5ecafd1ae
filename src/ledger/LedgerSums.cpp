/*
 * Keeps for a book a table of debit and credit totals per account, period, unit and further key
 * columns, so that balances need not be summed from the lines. Triggers on the line table hold it
 * in step, per row on SQLite and per statement on PostgreSQL. EnsureBookSums, run as a book-table
 * hook, builds or upgrades it, and marks in SysCsTab tell whether it is current. Closing a year
 * changes lines and sums together, and BalancesBeforeYearSql reads the sums only when they cover
 * the lines. The rest is arithmetic on balance rows and a filter over the key columns.
 */
#include "LedgerSums.h"

#include "CwPrj.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxRecordset.h"
#include "KxSqlText.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"
#include "SysCsParam.h"

#include <cmath>

namespace {

// The mark of built sums in SysCsTab: group kSumsMark, number = the book.
constexpr int kSumsMark = 2710;
// The version of the triggers a book carries (group kSumsTriggerMark, number = the book): a
// book whose mark is older gets the current triggers at its next opening.
constexpr int kSumsTriggerMark = 2712;
// Has to change whenever the trigger text does: EnsureBookSums compares it with the stamp of a
// book and replaces the triggers where the two differ.
const char* const kSumsTriggerVersion = "2";

// The order matters: CreateSums matches its column widths to these names by position.
const char* const kSumsKeyColumns[] = {"KNO", "TT", "HDO", "K0", "K1", "K2", "K3", "K4", "ye", "jc", "MK", "bz", "DZ"};
// Sizes the width list and its loop in CreateSums, so it must equal the number of names above.
constexpr int kSumsKeyCount = 13;

QString SumsKeyList(const QString& prefix = QString(), const QString& suffix = QString())
{
    QStringList parts;
    for (const char* c : kSumsKeyColumns)
        parts.append(prefix + QString::fromLatin1(c) + suffix);
    return parts.join(u',');
}

// PostgreSQL folds unquoted names to lower case and stores them so in its catalogue; a name bound
// as a value, as in CountSumsTriggers, must therefore be lower case already.
QString SumsLower(const QString& text)
{
    return text.toLower();
}

// The six sums of a set of line rows `r` ("NEW.", "OLD." or a column prefix) as SQL
// expressions: debit and credit of MY, NU and WB. Debit takes (|F|+F)/2 of the value and credit
// (|F|-F)/2, so that F*value = debit - credit for every F.
QStringList SumExpressions(const QString& r, bool server, bool aggregate)
{
    QStringList out;
    for (const char* v : {"MY", "NU", "WB"}) {
        // Side 0 is debit and side 1 credit. A line with F -1 and MY 250 yields debit 250*(1-1)/2
        // = 0 and credit 250*(1+1)/2 = 250.
        for (int side = 0; side < 2; ++side) {
            // A missing F or value counts as 0; without coalesce one null would turn the whole
            // expression null, and a running total cannot take that.
            const QString f = QStringLiteral("coalesce(") + r + QStringLiteral("F,0)");
            const QString value = QStringLiteral("coalesce(") + r + QString::fromLatin1(v) + QStringLiteral(",0)");
            // Dividing by 2.0 keeps a file's result in floating point even where whole numbers are
            // stored.
            QString e = value + QStringLiteral("*(abs(") + f + (side ? QStringLiteral(")-") : QStringLiteral(")+")) + f
                        + (server ? QStringLiteral(")/2") : QStringLiteral(")/2.0"));
            out.append(aggregate ? QStringLiteral("sum(") + e + u')' : e);
        }
    }
    return out;
}

// Paired by index with the result of SumExpressions, so both must keep the order MY, NU, WB with
// debit before credit.
const char* const kSumsValueColumns[] = {"DMY", "CMY", "DNU", "CNU", "DWB", "CWB"};

QString SumsTableOf(int book)
{
    return GetBookSumTable(book);
}

QString SumsLineTableOf(int book)
{
    return QStringLiteral("CWBOOK%1").arg(book);
}

// Runs SQL that carries its values in its own text, for there is no parameter list. `message` may
// be null, which RunOnLinesWithSums uses for an attempt that is allowed to fail.
bool SumsExec(CKxDatabase* db, const QString& sql, QString* message)
{
    if (db->ExecuteNative(sql))
        return true;
    if (message)
        *message = db->LastError();
    return false;
}

// SQLite: row triggers with an upsert into the sums.
QStringList SumsFileTriggers(int book)
{
    const QString sums = SumsTableOf(book);
    const QString lines = SumsLineTableOf(book);
    QStringList keyNew;
    QStringList keyOld;
    // A null key column is stored and looked up as ''. Nulls never compare as equal, neither in a
    // unique index nor in a WHERE, so such a line would otherwise not find its row again.
    for (const char* c : kSumsKeyColumns) {
        keyNew.append(QStringLiteral("coalesce(NEW.%1,'')").arg(QString::fromLatin1(c)));
        keyOld.append(QStringLiteral("%1=coalesce(OLD.%1,'')").arg(QString::fromLatin1(c)));
    }
    const QStringList addNew = SumExpressions(QStringLiteral("NEW."), false, false);
    const QStringList subOld = SumExpressions(QStringLiteral("OLD."), false, false);
    QString upsert = QStringLiteral("INSERT INTO ") + sums + u'(' + SumsKeyList() + QStringLiteral(",DMY,CMY,DNU,CNU,DWB,CWB,N) VALUES(")
                     + keyNew.join(u',') + u',' + addNew.join(u',') + QStringLiteral(",1) ON CONFLICT(") + SumsKeyList()
                     + QStringLiteral(") DO UPDATE SET ");
    QStringList sets;
    for (const char* c : kSumsValueColumns)
        sets.append(QStringLiteral("%1=%1+excluded.%1").arg(QString::fromLatin1(c)));
    // N counts the lines behind a row, which tells a row without lines from one whose amounts
    // happen to be zero.
    upsert += sets.join(u',') + QStringLiteral(",N=N+1;");
    QStringList subs;
    for (int i = 0; i < 6; ++i)
        subs.append(QString::fromLatin1(kSumsValueColumns[i]) + u'=' + QString::fromLatin1(kSumsValueColumns[i]) + u'-' + subOld.at(i));
    const QString where = QStringLiteral(" WHERE ") + keyOld.join(QStringLiteral(" AND "));
    // Takes the old line out and drops the row once no line is left. Going by N and not by the
    // amounts keeps a row whose lines cancel out, and a floating-point residue cannot keep an
    // empty row alive.
    const QString remove = QStringLiteral("UPDATE ") + sums + QStringLiteral(" SET ") + subs.join(u',')
                           + QStringLiteral(",N=N-1") + where + QStringLiteral(";DELETE FROM ") + sums + where
                           + QStringLiteral(" AND N<=0;");
    // The update trigger fires only when one of these columns is set, so the list has to hold
    // everything the sums are made of: the key, F and the three values.
    QStringList watched = SumsKeyList().split(u',');
    watched << QStringLiteral("F") << QStringLiteral("MY") << QStringLiteral("NU") << QStringLiteral("WB");
    const QString prefix = QStringLiteral("CREATE TRIGGER ") + sums;
    // An update removes before it adds. When the sole line of a key goes from debit 100 to 120, N
    // falls to 0, the row is deleted, and the upsert inserts it afresh with DMY 120 and N 1. When
    // the key changes, the two parts work on different rows.
    return {prefix + QStringLiteral("_I AFTER INSERT ON ") + lines + QStringLiteral(" BEGIN ") + upsert + QStringLiteral(" END"),
            prefix + QStringLiteral("_D AFTER DELETE ON ") + lines + QStringLiteral(" BEGIN ") + remove + QStringLiteral(" END"),
            prefix + QStringLiteral("_U AFTER UPDATE OF ") + watched.join(u',') + QStringLiteral(" ON ") + lines
                + QStringLiteral(" BEGIN ") + remove + upsert + QStringLiteral(" END")};
}

// PostgreSQL: statement triggers over the transition tables, one grouped change per statement.
// The server allows no column list on a trigger with transition tables, so an update nets its
// old rows against its new ones per key and writes only the keys whose sums moved: a
// renumbering or a change of a summary writes nothing. Emptied rows are found through a
// partial index that holds only them, never by scanning the sums.
QStringList SumsServerTriggers(int book)
{
    const QString sums = SumsLower(SumsTableOf(book));
    const QString lines = SumsLower(SumsLineTableOf(book));
    const QString keyList = SumsLower(SumsKeyList());
    QStringList keys;
    for (const char* c : kSumsKeyColumns) {
        const QString col = SumsLower(QString::fromLatin1(c));
        keys.append(QStringLiteral("coalesce(") + col + QStringLiteral(",'') AS ") + col);
    }
    const QStringList sumsOf = SumExpressions(QString(), true, false);
    QStringList plus;
    QStringList minus;
    QStringList totals;
    // A key has moved when its line count or one of its six totals changes; the tests are joined
    // with OR in HAVING.
    QStringList moved{QStringLiteral("sum(n)<>0")};
    QStringList adds;
    for (int i = 0; i < 6; ++i) {
        const QString col = SumsLower(QString::fromLatin1(kSumsValueColumns[i]));
        plus.append(sumsOf.at(i) + QStringLiteral(" AS ") + col);
        minus.append(QStringLiteral("-(") + sumsOf.at(i) + QStringLiteral(") AS ") + col);
        totals.append(QStringLiteral("sum(") + col + QStringLiteral(") AS ") + col);
        moved.append(QStringLiteral("sum(") + col + QStringLiteral(")<>0"));
        adds.append(col + QStringLiteral("=s.") + col + QStringLiteral("+excluded.") + col);
    }
    // New lines count 1 with their sums and old lines -1 with theirs negated, so adding both up
    // per key gives the net change.
    const QString newRows = QStringLiteral("SELECT ") + keys.join(u',') + u',' + plus.join(u',')
                            + QStringLiteral(",1 AS n FROM nrows");
    const QString oldRows = QStringLiteral("SELECT ") + keys.join(u',') + u',' + minus.join(u',')
                            + QStringLiteral(",-1 AS n FROM orows");
    // Grouping leaves one row per key, which the upsert needs: PostgreSQL refuses an ON CONFLICT
    // DO UPDATE that hits the same row twice. Raising a debit from 100 to 120 gives +120 and -100,
    // so dmy moves by 20 and n by 0. A changed summary nets to zero in all columns, and HAVING
    // drops the key.
    auto change = [&](const QString& rows) {
        return QStringLiteral("INSERT INTO ") + sums + QStringLiteral(" AS s(") + keyList
               + QStringLiteral(",dmy,cmy,dnu,cnu,dwb,cwb,n) SELECT ") + keyList + u',' + totals.join(u',')
               + QStringLiteral(",sum(n) FROM (") + rows + QStringLiteral(") AS x GROUP BY ") + keyList
               + QStringLiteral(" HAVING ") + moved.join(QStringLiteral(" OR ")) + QStringLiteral(" ON CONFLICT(")
               + keyList + QStringLiteral(") DO UPDATE SET ") + adds.join(u',') + QStringLiteral(",n=s.n+excluded.n;");
    };
    const QString sweep = QStringLiteral("DELETE FROM ") + sums + QStringLiteral(" WHERE n<=0;");
    // The $kxsum$ quoting lets the body hold single quotes as they are. The result of an AFTER
    // trigger is ignored, but plpgsql still demands a RETURN.
    auto function = [&](const QString& name, const QString& body) {
        return QStringLiteral("CREATE OR REPLACE FUNCTION ") + name
               + QStringLiteral("() RETURNS trigger LANGUAGE plpgsql AS $kxsum$ BEGIN ") + body
               + QStringLiteral(" RETURN NULL; END $kxsum$");
    };
    const QString f = sums + QStringLiteral("_f");
    // A trigger can be created only after its function, hence the order. IF NOT EXISTS and OR
    // REPLACE let the list run on a book that already has the index and the functions. An insert
    // needs no sweep, for it only raises n. TRUNCATE fires no delete trigger, so it has one of its
    // own that empties the sums.
    return {QStringLiteral("CREATE INDEX IF NOT EXISTS ") + sums + QStringLiteral("_z ON ") + sums
                + QStringLiteral("(n) WHERE n<=0"),
            function(f + QStringLiteral("i"), change(newRows)), function(f + QStringLiteral("d"), change(oldRows) + sweep),
            function(f + QStringLiteral("u"), change(newRows + QStringLiteral(" UNION ALL ") + oldRows) + sweep),
            function(f + QStringLiteral("t"), QStringLiteral("DELETE FROM ") + sums + u';'),
            QStringLiteral("CREATE TRIGGER ") + sums + QStringLiteral("_i AFTER INSERT ON ") + lines
                + QStringLiteral(" REFERENCING NEW TABLE AS nrows FOR EACH STATEMENT EXECUTE FUNCTION ") + f
                + QStringLiteral("i()"),
            QStringLiteral("CREATE TRIGGER ") + sums + QStringLiteral("_d AFTER DELETE ON ") + lines
                + QStringLiteral(" REFERENCING OLD TABLE AS orows FOR EACH STATEMENT EXECUTE FUNCTION ") + f
                + QStringLiteral("d()"),
            QStringLiteral("CREATE TRIGGER ") + sums + QStringLiteral("_u AFTER UPDATE ON ") + lines
                + QStringLiteral(" REFERENCING OLD TABLE AS orows NEW TABLE AS nrows FOR EACH STATEMENT EXECUTE FUNCTION ")
                + f + QStringLiteral("u()"),
            QStringLiteral("CREATE TRIGGER ") + sums + QStringLiteral("_t AFTER TRUNCATE ON ") + lines
                + QStringLiteral(" FOR EACH STATEMENT EXECUTE FUNCTION ") + f + QStringLiteral("t()")};
}

// The number of the sums' triggers on the line table; -1 when it could not be read.
int CountSumsTriggers(CKxDatabase* db, int book)
{
    bool ok = true;
    const QString sums = SumsLower(SumsTableOf(book));
    // The table name comes first, then the four trigger names, as the placeholders of both queries
    // expect.
    const QVariantList names{SumsLower(SumsLineTableOf(book)), sums + QStringLiteral("_i"), sums + QStringLiteral("_d"),
                             sums + QStringLiteral("_u"), sums + QStringLiteral("_t")};
    int n = 0;
    if (db->IsServer()) {
        n = db->QueryInt(QStringLiteral("Select Count(*) From pg_trigger t Join pg_class c On c.oid=t.tgrelid "
                                        "Where c.relname=? And t.tgname In (?,?,?,?)"),
                         QString(), names, &ok);
    } else {
        // SQLite keeps names as they were written, so they are lowered for the comparison. A file
        // gets no _t trigger, so at most three names match there.
        n = db->QueryInt(QStringLiteral("Select Count(*) From sqlite_master Where type='trigger' And lower(tbl_name)=? "
                                        "And lower(name) In (?,?,?,?)"),
                         QString(), names, &ok);
    }
    return ok ? n : -1;
}

// Whether CountSumsTriggers found every trigger the sums of a book are kept by.
bool AllSumsTriggers(CKxDatabase* db, int triggers)
{
    // Insert, delete and update on both engines, and truncate on a server only.
    return triggers == (db->IsServer() ? 4 : 3);
}

// The triggers hang on the line table and would outlive the sums table, then fail on each write to
// the lines, so they go first. IF EXISTS lets this run on a book that has no sums or only a part
// of them. A server's trigger functions stay and are replaced at the next build.
bool DropSums(CKxDatabase* db, int book, QString* message)
{
    const QString sums = SumsTableOf(book);
    QStringList statements;
    if (db->IsServer()) {
        for (const char* t : {"_i", "_d", "_u", "_t"})
            statements.append(QStringLiteral("DROP TRIGGER IF EXISTS ") + SumsLower(sums) + QString::fromLatin1(t)
                              + QStringLiteral(" ON ") + SumsLower(SumsLineTableOf(book)));
        statements.append(QStringLiteral("DROP TABLE IF EXISTS ") + SumsLower(sums));
    } else {
        for (const char* t : {"_I", "_D", "_U"})
            statements.append(QStringLiteral("DROP TRIGGER IF EXISTS ") + sums + QString::fromLatin1(t));
        statements.append(QStringLiteral("DROP TABLE IF EXISTS ") + sums);
    }
    for (const QString& s : statements) {
        if (!SumsExec(db, s, message))
            return false;
    }
    return true;
}

bool CreateSums(CKxDatabase* db, int book, QString* message)
{
    const QString sums = SumsTableOf(book);
    const bool server = db->IsServer();
    QString create = QStringLiteral("CREATE TABLE ") + (server ? SumsLower(sums) : sums) + u'(';
    // In the order of kSumsKeyColumns: KNO 30, TT 6, HDO 14, K0 to K4 30 each, and the last five 1
    // each.
    const int widths[kSumsKeyCount] = {30, 6, 14, 30, 30, 30, 30, 30, 1, 1, 1, 1, 1};
    for (int i = 0; i < kSumsKeyCount; ++i) {
        const QString col = QString::fromLatin1(kSumsKeyColumns[i]);
        create += (server ? SumsLower(col) : col) + QStringLiteral(" CHAR(%1) NOT NULL DEFAULT '',").arg(widths[i]);
    }
    for (const char* c : kSumsValueColumns) {
        const QString col = QString::fromLatin1(c);
        const bool quantity = col.endsWith(QStringLiteral("NU"));
        // A server gets exact decimals, six places for DNU and CNU and two for the other sums; a
        // file gets doubles.
        create += (server ? SumsLower(col) : col)
                  + (server ? (quantity ? QStringLiteral(" NUMERIC(24,6)") : QStringLiteral(" NUMERIC(20,2)"))
                            : QStringLiteral(" DOUBLE"))
                  + QStringLiteral(" NOT NULL DEFAULT 0,");
    }
    create += server ? QStringLiteral("n BIGINT NOT NULL DEFAULT 0)") : QStringLiteral("N INTEGER NOT NULL DEFAULT 0)");
    QStringList statements{create};
    // Filled from the lines before its key's index and the triggers exist, then kept by them.
    const QStringList sumsOf = SumExpressions(QString(), server, true);
    // Null becomes '' just as in the triggers; otherwise a later change of such a line would miss
    // the row filled here.
    QStringList keys;
    for (const char* c : kSumsKeyColumns)
        keys.append(QStringLiteral("coalesce(%1,'')").arg(QString::fromLatin1(c)));
    statements.append(QStringLiteral("INSERT INTO ") + sums + u'(' + SumsKeyList() + QStringLiteral(",DMY,CMY,DNU,CNU,DWB,CWB,N) SELECT ")
                      + keys.join(u',') + u',' + sumsOf.join(u',') + QStringLiteral(",count(*) FROM ") + SumsLineTableOf(book)
                      + QStringLiteral(" GROUP BY ") + keys.join(u','));
    // The upserts name these thirteen columns in ON CONFLICT, which works only with a unique index
    // on exactly them.
    statements.append(QStringLiteral("CREATE UNIQUE INDEX ") + (server ? SumsLower(sums) : sums) + QStringLiteral("_K ON ")
                      + (server ? SumsLower(sums) : sums) + u'(' + (server ? SumsLower(SumsKeyList()) : SumsKeyList()) + u')');
    statements += server ? SumsServerTriggers(book) : SumsFileTriggers(book);
    // Runs in list order and stops at the first failure; undoing what has already run is left to
    // the transaction around the call.
    for (const QString& s : statements) {
        if (!SumsExec(db, s, message))
            return false;
    }
    return true;
}

// Drops whatever sums there are, sums the lines anew and stamps both marks, all in one
// transaction, so that a mark cannot stand for sums that were not finished.
bool BuildSums(CKxDatabase* db, int book, QString* message)
{
    CKxTransaction tx(db);
    if (!tx.IsActive()) {
        if (message)
            *message = db->LastError();
        return false;
    }
    CSysCsParam mark(db);
    if (!mark.EnsureTable() || !DropSums(db, book, message) || !CreateSums(db, book, message)
        || !mark.Delete(kSumsMark, book))
        return false;
    mark.Set(kSumsMark, book, QStringLiteral("账簿期间汇总"), SumsTableOf(book));
    // `mark` serves for both records, so the first must be inserted before the second Set
    // overwrites it. Deleting before inserting leaves one record per group and book after a
    // rebuild.
    bool stamped = mark.Insert(128, false) && mark.Delete(kSumsTriggerMark, book);
    mark.Set(kSumsTriggerMark, book, QStringLiteral("账簿汇总触发器"), QString::fromLatin1(kSumsTriggerVersion));
    stamped = stamped && mark.Insert(128, false);
    if (!stamped || !tx.Commit()) {
        if (message && message->isEmpty())
            *message = db->LastError();
        return false;
    }
    return true;
}

// Replaces the triggers of built sums by the current ones and stamps their version, in one
// transaction: a failure leaves the old triggers and no stamp, and the next opening tries again.
bool UpgradeSumsTriggers(CKxDatabase* db, int book, QString* message)
{
    CKxTransaction tx(db);
    if (!tx.IsActive()) {
        if (message)
            *message = db->LastError();
        return false;
    }
    // The summed rows are left as they are, so this is right only where a full set of triggers has
    // kept them until now; EnsureBookSums checks that before calling.
    const QString sums = SumsTableOf(book);
    QStringList statements;
    if (db->IsServer()) {
        for (const char* t : {"_i", "_d", "_u", "_t"})
            statements.append(QStringLiteral("DROP TRIGGER IF EXISTS ") + SumsLower(sums) + QString::fromLatin1(t)
                              + QStringLiteral(" ON ") + SumsLower(SumsLineTableOf(book)));
        statements += SumsServerTriggers(book);
    } else {
        for (const char* t : {"_I", "_D", "_U"})
            statements.append(QStringLiteral("DROP TRIGGER IF EXISTS ") + sums + QString::fromLatin1(t));
        statements += SumsFileTriggers(book);
    }
    for (const QString& s : statements) {
        if (!SumsExec(db, s, message))
            return false;
    }
    CSysCsParam mark(db);
    if (!mark.Delete(kSumsTriggerMark, book)) {
        if (message)
            *message = db->LastError();
        return false;
    }
    mark.Set(kSumsTriggerMark, book, QStringLiteral("账簿汇总触发器"), QString::fromLatin1(kSumsTriggerVersion));
    if (!mark.Insert(128, false) || !tx.Commit()) {
        if (message)
            *message = db->LastError();
        return false;
    }
    return true;
}

} // namespace

QString GetBookSumTable(int book)
{
    return QStringLiteral("CwBookSum%1").arg(book);
}

// Hooks run in the order added, so the sums come before the chart indexes. A second call replaces
// both by name instead of adding them again.
void InstallLedgerSums()
{
    AddBookTablesHook(QStringLiteral("sums"), [](CKxDatabase* db, int book) { return EnsureBookSums(db, book); });
    AddBookTablesHook(QStringLiteral("chart indexes"),
                      [](CKxDatabase* db, int book) { return CCwPrj::EnsureCodeOnlyIndexes(db, book); });
}

// There are three ways on. Complete triggers, a mark and the current version need nothing;
// complete triggers and a mark with another version get new triggers; the remaining cases, such as
// a missing table or a dropped trigger, are built from the lines.
bool EnsureBookSums(CKxDatabase* db, int book, QString* message)
{
    bool ok = true;
    const bool exists = db->TableExists(SumsTableOf(book), &ok);
    // A lookup that failed must not pass for a missing table, which would start a build.
    if (!ok) {
        if (message)
            *message = db->LastError();
        return false;
    }
    if (exists) {
        const int triggers = CountSumsTriggers(db, book);
        if (triggers < 0) {
            if (message)
                *message = db->LastError();
            return false;
        }
        CSysCsParam mark(db);
        if (AllSumsTriggers(db, triggers) && mark.EnsureTable() && mark.Load(kSumsMark, book) > 0) {
            CSysCsParam version(db);
            // Trimmed, since a stored value may come back padded with blanks.
            if (version.Load(kSumsTriggerMark, book) > 0 && version.CsVal.trimmed() == QString::fromLatin1(kSumsTriggerVersion))
                return true;
            return UpgradeSumsTriggers(db, book, message);
        }
    }
    return BuildSums(db, book, message);
}

namespace {

// Whether the sums of `book` stand for its lines in a statement whose condition reads the
// lines' period (and, with `marks`, their mark): the sums are built and kept by the current
// triggers, and no line lacks either (the sums hold '' for a missing one, which would not tell
// such a line from an empty one). -1 when it could not be read.
int SumsCoverLines(CKxDatabase* db, int book, bool marks)
{
    const int triggers = CountSumsTriggers(db, book);
    // With a trigger missing, some change of the lines may not have reached the sums, whatever the
    // marks say.
    if (!AllSumsTriggers(db, triggers))
        return triggers < 0 ? -1 : 0;
    CSysCsParam mark(db);
    CSysCsParam version(db);
    if (mark.Load(kSumsMark, book) <= 0 || version.Load(kSumsTriggerMark, book) <= 0
        || version.CsVal.trimmed() != QString::fromLatin1(kSumsTriggerVersion))
        return 0;
    bool ok = true;
    const QString lines = SumsLineTableOf(book);
    // Exists can stop at the first such line, where a count would go through them all; the Case
    // turns the answer into a number for QueryInt.
    QString sql = QStringLiteral("Select Case When Exists(Select 1 From ") + lines + QStringLiteral(" Where TT Is Null)");
    if (marks)
        sql += QStringLiteral(" Or Exists(Select 1 From ") + lines + QStringLiteral(" Where MK Is Null)");
    const int gaps = db->QueryInt(sql + QStringLiteral(" Then 1 Else 0 End"), QString(), QVariantList(), &ok);
    if (!ok)
        return -1;
    return gaps == 0 ? 1 : 0;
}

// The statement that holds the sums trigger `trigger` ("u", "d") of `book` off, or puts it
// back: on a server it is disabled; a file drops it and makes it again, inside the transaction.
QString SumsTriggerSwitch(CKxDatabase* db, int book, const char* trigger, bool on)
{
    const bool update = trigger[0] == 'u';
    if (!db->IsServer()) {
        const QString name = SumsTableOf(book) + (update ? QStringLiteral("_U") : QStringLiteral("_D"));
        if (!on)
            return QStringLiteral("DROP TRIGGER ") + name;
        // The text comes from SumsFileTriggers, so the trigger put back equals the one that was
        // built. The head ends in a space so that it matches the whole name.
        const QString head = QStringLiteral("CREATE TRIGGER ") + name + u' ';
        for (const QString& create : SumsFileTriggers(book)) {
            if (create.startsWith(head))
                return create;
        }
        return QString();
    }
    // A disabled trigger keeps its definition, so enabling it again needs only its name.
    return QStringLiteral("ALTER TABLE ") + SumsLower(SumsLineTableOf(book))
           + (on ? QStringLiteral(" ENABLE TRIGGER ") : QStringLiteral(" DISABLE TRIGGER ")) + SumsLower(SumsTableOf(book))
           + u'_' + QString::fromLatin1(trigger);
}

// One statement over many lines and the statements that move its sums on the sums table.
struct CLineStatement
{
    const char* trigger; // the sums trigger the statement fires ("u", "d")
    // Run in order before `lines`, with their values written into the text.
    QStringList sums;
    QString lines;
    // Bound to the placeholders of `lines` alone.
    QVariantList params;
};

bool RunLineStatement(CKxDatabase* db, const CLineStatement& step, QString* message)
{
    if (db->Execute(step.lines, QString(), step.params))
        return true;
    if (message)
        *message = db->LastError();
    return false;
}

// Expects `tx` to be open and the trigger of each step to be off already; it puts them back and
// commits `tx` itself.
bool MoveSumsWithTriggersOff(CKxDatabase* db, int book, CKxTransaction& tx, const QList<CLineStatement>& steps,
                             QString* message);

// `steps` on the lines of `book`, in order, in one transaction (the caller's when there is one).
// Where the sums may be moved directly, each step's sums statements run first, then its line
// statement with its sums trigger held off; else the line statements alone, their triggers on.
bool RunOnLinesWithSums(CKxDatabase* db, int book, const QList<CLineStatement>& steps, QString* message)
{
    // MK is checked as well because the steps may test it. A line with a null TT or MK fails a
    // comparison such as MK<>'4', while its sums row, holding '', passes it; the sums would then
    // move without the line.
    const int direct = SumsCoverLines(db, book, true);
    if (direct < 0) {
        if (message)
            *message = db->LastError();
        return false;
    }
    if (direct == 1) {
        CKxTransaction tx(db);
        // A login that does not own the table cannot hold its triggers off: then the triggers
        // move the sums, after the attempt is rolled back.
        bool off = tx.IsActive();
        // After the first trigger that cannot be held off, the others are not tried. The steps
        // must name different triggers: on a file a second DROP TRIGGER of the same name fails and
        // sends the work to the path below.
        for (const CLineStatement& step : steps) {
            if (off)
                off = SumsExec(db, SumsTriggerSwitch(db, book, step.trigger, false), nullptr);
        }
        if (off)
            return MoveSumsWithTriggersOff(db, book, tx, steps, message);
    }
    CKxTransaction tx(db);
    if (!tx.IsActive()) {
        if (message)
            *message = db->LastError();
        return false;
    }
    for (const CLineStatement& step : steps) {
        if (!RunLineStatement(db, step, message))
            return false;
    }
    if (tx.Commit())
        return true;
    if (message)
        *message = db->LastError();
    return false;
}

bool MoveSumsWithTriggersOff(CKxDatabase* db, int book, CKxTransaction& tx, const QList<CLineStatement>& steps,
                             QString* message)
{
    // Goes step by step and not through all sums first, so that a later step finds lines and sums
    // as the earlier one left them.
    for (const CLineStatement& step : steps) {
        for (const QString& sql : step.sums) {
            if (!SumsExec(db, sql, message))
                return false;
        }
        if (!RunLineStatement(db, step, message))
            return false;
    }
    // The triggers come back before the commit, so the book that is committed has them all.
    for (const CLineStatement& step : steps) {
        if (!SumsExec(db, SumsTriggerSwitch(db, book, step.trigger, true), message))
            return false;
    }
    if (tx.Commit())
        return true;
    if (message)
        *message = db->LastError();
    return false;
}

// The lines of the years before `year` marked reviewed (MK '4'): every sums row of the marked
// lines moves onto the same key with mark '4'.
CLineStatement MarkBeforeYearStep(CKxDatabase* db, int book, int year)
{
    const QString yearText = QString::number(year);
    const QString sums = SumsLower(SumsTableOf(book));
    QStringList moved;
    QStringList kept;
    for (const char* c : kSumsKeyColumns) {
        const QString col = SumsLower(QString::fromLatin1(c));
        // mk becomes the constant '4' and the other twelve columns pass through. Grouping by those
        // twelve merges rows that differed only in their mark, so the upsert meets each target row
        // once.
        moved.append(col == QStringLiteral("mk") ? QStringLiteral("'4'") : col);
        if (col != QStringLiteral("mk"))
            kept.append(col);
    }
    QStringList totals;
    QStringList adds;
    for (const char* c : kSumsValueColumns) {
        const QString col = SumsLower(QString::fromLatin1(c));
        totals.append(QStringLiteral("sum(") + col + u')');
        adds.append(col + QStringLiteral("=s.") + col + QStringLiteral("+excluded.") + col);
    }
    // The same condition as in the line statement, with the year as a literal because SumsExec
    // takes no parameters. A period begins with its year, so for 2024 the period 202312 gives
    // '2023', which is less than '2024', and qualifies.
    const QString scope =
        QStringLiteral(" WHERE substr(tt,1,4)<") + KxSqlLiteral(yearText, db) + QStringLiteral(" AND mk<>'4'");
    const QString keyList = SumsLower(SumsKeyList());
    // The insert must come first, for it reads the rows that the delete removes; mk<>'4' keeps the
    // delete off the rows just written. If a key has debit 100 under one mark, 50 under another
    // and 30 already under '4', its '4' row ends at 180 and the other two go.
    return {"u",
            {QStringLiteral("INSERT INTO ") + sums + QStringLiteral(" AS s(") + keyList
                 + QStringLiteral(",dmy,cmy,dnu,cnu,dwb,cwb,n) SELECT ") + moved.join(u',') + u',' + totals.join(u',')
                 + QStringLiteral(",sum(n) FROM ") + sums + scope + QStringLiteral(" GROUP BY ") + kept.join(u',')
                 + QStringLiteral(" ON CONFLICT(") + keyList + QStringLiteral(") DO UPDATE SET ") + adds.join(u',')
                 + QStringLiteral(",n=s.n+excluded.n"),
             QStringLiteral("DELETE FROM ") + sums + scope},
            QStringLiteral("Update ") + SumsLineTableOf(book) + QStringLiteral(" Set MK='4' Where Substr(TT,1,4)<? And MK<>'4'"),
            {yearText}};
}

// The lines of `year` deleted. The period is part of every sums key: the year's sums are
// exactly those of its lines.
CLineStatement DeleteYearStep(CKxDatabase* db, int book, int year)
{
    const QString yearText = QString::number(year);
    return {"d",
            {QStringLiteral("DELETE FROM ") + SumsLower(SumsTableOf(book)) + QStringLiteral(" WHERE substr(tt,1,4)=")
             + KxSqlLiteral(yearText, db)},
            QStringLiteral("Delete From ") + SumsLineTableOf(book) + QStringLiteral(" Where Substr(TT,1,4)=?"),
            {yearText}};
}

} // namespace

// For 2024, lines of the years up to 2023 get MK '4' and the lines of 2024 are deleted. Both steps
// share one transaction, so neither is committed without the other.
bool CloseLinesOfYear(CKxDatabase* db, int book, int year, QString* message)
{
    return RunOnLinesWithSums(db, book, {MarkBeforeYearStep(db, book, year), DeleteYearStep(db, book, year)}, message);
}

QString BalancesBeforeYearSql(CKxDatabase* db, int book, int year)
{
    // Any doubt reads the lines.
    const bool fromSums = SumsCoverLines(db, book, false) == 1;
    // Both forms return the same columns in the same order, so a caller need not know the source:
    // DMY-CMY equals the sum of F*MY, debit minus credit. The check above leaves MK out because no
    // condition here reads it.
    QString sql = fromSums ? QStringLiteral("Select Sum(DMY-CMY),Sum(DNU-CNU),Sum(DWB-CWB)")
                           : QStringLiteral("Select Sum(f*My),Sum(f*nu),Sum(f*wb)");
    sql += QStringLiteral(",Rtrim(HDO),Rtrim(KNO)");
    for (int i = 0; i < 5; ++i)
        sql += QStringLiteral(",Rtrim(K%1)").arg(i);
    sql += QStringLiteral(" From ") + (fromSums ? SumsTableOf(book) : SumsLineTableOf(book)) + QStringLiteral(" Where jc='0' And ");
    // Books other than 1 count only the rows with DZ '1' or '3'. DZ is in the sums key, so the
    // condition works on either table.
    if (book != 1)
        sql += QStringLiteral("(DZ='1' Or DZ='3') And ");
    // For 2024 the bound is '2023', which takes in all earlier years and leaves out 2024 itself.
    sql += QStringLiteral("Substr(TT,1,4)<=") + KxSqlLiteral(QString::number(year - 1), db) + QStringLiteral(" Group By HDO,KNO");
    for (int i = 0; i < 5; ++i)
        sql += QStringLiteral(",K%1").arg(i);
    return sql;
}

// Builds even where EnsureBookSums would find triggers, marks and version in order and do nothing.
bool RebuildBookSums(CKxDatabase* db, int book, QString* message)
{
    return BuildSums(db, book, message);
}

// Takes the sums away only from a book without lines, so that lines can then be inserted without
// trigger work and be summed in one go by ResumeBookSums. `suspended` is written at once and must
// not be null; when it comes back true, ResumeBookSums has to follow.
bool SuspendBookSums(CKxDatabase* db, int book, bool* suspended, QString* message)
{
    *suspended = false;
    const int triggers = CountSumsTriggers(db, book);
    if (triggers < 0) {
        if (message)
            *message = db->LastError();
        return false;
    }
    // Missing or incomplete sums are left alone: the call succeeds with `suspended` false, so the
    // caller does not resume what was not there.
    if (!AllSumsTriggers(db, triggers))
        return true;
    bool ok = true;
    const int lines = db->QueryInt(QStringLiteral("Select Count(*) From ") + SumsLineTableOf(book), QString(),
                                   QVariantList(), &ok);
    if (!ok || lines != 0) {
        if (message)
            *message = ok ? QString() : db->LastError();
        return ok; // lines already there stay summed by their triggers
    }
    // The marks in SysCsTab stay, so once ResumeBookSums has made the table and its triggers
    // again, the book counts as built without a new stamp.
    if (!DropSums(db, book, message))
        return false;
    *suspended = true;
    return true;
}

// Sums the lines inserted meanwhile in one grouped statement, then makes the triggers. It begins
// with CREATE TABLE and so fails where the sums still exist; it opens no transaction of its own.
bool ResumeBookSums(CKxDatabase* db, int book, QString* message)
{
    return CreateSums(db, book, message);
}

// ===== Records =====================================================================================

void CBalanceSumRow::Clear()
{
    key.Clear();
    name.clear();
    auxSlot = -1;
    for (auto& group : values) {
        for (double& v : group)
            v = 0;
    }
}

// Price is amount per quantity and rate is amount per foreign amount. A divisor within 1e-7 of
// zero gives 0 instead of a huge quotient. Amount 100 and quantity 3 give 33.33 with `decimals` 2;
// a negative `decimals` leaves the quotient unrounded.
void CBalanceSumRow::RecalcRatios(int decimals)
{
    for (auto& g : values) {
        g[Price] = std::fabs(g[Quantity]) > 1e-7 ? g[Amount] / g[Quantity] : 0;
        g[Rate] = std::fabs(g[Foreign]) > 1e-7 ? g[Amount] / g[Foreign] : 0;
        if (decimals >= 0) {
            g[Price] = RoundDouble(g[Price], decimals);
            g[Rate] = RoundDouble(g[Rate], decimals);
        }
    }
}

void CBalanceSumRow::DeriveOpening()
{
    // Works back from the closing figures: closing 150, debit 80 and credit 30 give an opening of
    // 150 - 80 + 30 = 100. Those three groups must be filled before the call.
    for (int c : {int(Quantity), int(Foreign), int(Amount)})
        values[Opening][c] = values[Closing][c] - values[Debit][c] + values[Credit][c];
    RecalcRatios(-1);
}

void CBalanceSumRow::AddSums(const CBalanceSumRow& other, int valueKind)
{
    // `valueKind` picks the figures to add: 0 amount, 1 quantity, 2 amount and quantity, 3
    // foreign, 4 foreign and amount; a negative value or one above 4 takes all three.
    const bool amount = valueKind == 0 || valueKind == 2 || valueKind == 4 || valueKind > 4 || valueKind < 0;
    const bool quantity = valueKind == 1 || valueKind == 2 || valueKind > 4 || valueKind < 0;
    const bool foreign = valueKind == 3 || valueKind == 4 || valueKind > 4 || valueKind < 0;
    for (int g = 0; g < 4; ++g) {
        if (quantity)
            values[g][Quantity] += other.values[g][Quantity];
        if (foreign)
            values[g][Foreign] += other.values[g][Foreign];
        if (amount)
            values[g][Amount] += other.values[g][Amount];
        // Rounded after each addition so that binary fractions do not pile up: 0.1 + 0.2 ends as
        // 0.3. This runs even when `valueKind` left the amount out.
        values[g][Amount] = RoundDouble(values[g][Amount], 2);
    }
    // Prices and rates cannot be added up, so they are worked out again from the new totals,
    // unrounded.
    RecalcRatios(-1);
}

bool CBalanceSumRow::AddIfMatches(const CBalanceSumRow& other, int valueKind)
{
    if (!other.key.MatchesKey(key))
        return false;
    AddSums(other, valueKind);
    return true;
}

// Goes through all rows, since several may match, and returns 1 when at least one did, not how
// many.
int CBalanceSumRow::AddMatching(const QList<CBalanceSumRow>& rows, int valueKind)
{
    int added = 0;
    for (const CBalanceSumRow& r : rows) {
        if (AddIfMatches(r, valueKind))
            added = 1;
    }
    return added;
}

// Looks at each figure by itself, so a debit and an equal credit do not cancel out; prices and
// rates count as well. Whatever lies within 1e-6 of zero passes as rounding residue.
bool CBalanceSumRow::IsAllZero() const
{
    for (const auto& g : values) {
        for (double v : g) {
            if (std::fabs(v) > 1e-6)
                return false;
        }
    }
    return true;
}

void CInterestRow::Clear()
{
    code.clear();
    name.clear();
    products[0] = products[1] = 0;
    interest[0] = interest[1] = 0;
}

void CReconciliationStatementLine::Clear()
{
    ownDate.clear();
    ownText.clear();
    ownAmount = 0;
    otherDate.clear();
    otherText.clear();
    otherAmount = 0;
}

void CUnitAmountRow::Reset(int columns)
{
    code.clear();
    name.clear();
    // A negative `columns` keeps the present width. The fill below is needed in either case, since
    // resize leaves the old amounts in place.
    if (columns >= 0)
        amounts.resize(columns);
    amounts.fill(0);
}

// Turns six level numbers into the positions they stand at, lowest level first; a negative level
// is unused and ends as -1 at the back. {2, 0, -1, 1, -1, -1} becomes {1, 3, 0, -1, -1, -1}:
// position 1 holds the lowest level, followed by positions 3 and 0.
void SortLevelIndexes(int levels[6])
{
    int index[6] = {0, 1, 2, 3, 4, 5};
    for (int i = 0; i < 5; ++i) {
        for (int j = i + 1; j < 6; ++j) {
            // A negative entry in front gives way to whatever follows, which pushes the unused
            // ones to the end; a negative entry behind is not taken for a smaller level.
            if (levels[i] < 0 || (levels[j] >= 0 && levels[j] < levels[i])) {
                std::swap(levels[i], levels[j]);
                std::swap(index[i], index[j]);
            }
        }
    }
    // levels[k] still holds the sorted level here; it only decides between -1 and the position the
    // level came from.
    for (int k = 0; k < 6; ++k)
        levels[k] = levels[k] < 0 ? -1 : index[k];
}

// ===== Filters ======================================================================================

namespace {

// "(col Like 'a%' Or col Like 'b%')" over the ";"-separated codes, each behind `lead`; empty
// when no code is given.
// Codes are trimmed and those of `minLength` characters or fewer left out, as the books'
// filter does (a one-character auxiliary code names a group only).
QString SumsPrefixAlternatives(const QString& column, const QString& codes, CKxDatabase* db, const QString& lead = QString(),
                               int minLength = 0)
{
    QStringList parts;
    for (QString c : codes.split(u';')) {
        c = c.trimmed();
        // Splitting an empty text or "1001;;1002" leaves empty pieces, and a prefix of no
        // characters would match all codes, so they are dropped. With a `lead`, the lead alone is
        // already a prefix, so an empty code is kept.
        if (c.size() > minLength || !lead.isEmpty())
            parts.append(column + QStringLiteral(" Like ") + KxLikePrefix(lead + c, db));
    }
    if (parts.isEmpty())
        return QString();
    // And binds tighter than Or, so several alternatives need the brackets before the caller joins
    // them to other conditions.
    return parts.size() == 1 ? parts.first() : u'(' + parts.join(QStringLiteral(" Or ")) + u')';
}

} // namespace

// Builds conditions joined by And, without a leading Where and without one on the period; both are
// left to the caller. The columns named here are all part of the sums key.
QString CLedgerBookContext::BuildSumsFilter(const CVoucherLine& key, bool includeUnreviewed, int carryFlag,
                                            const QString* unit) const
{
    QStringList parts;
    const QString account = SumsPrefixAlternatives(QStringLiteral("KNO"), key.KNO, m_db);
    if (!account.isEmpty())
        parts.append(account);
    // One account prefix also as a range, which every engine's index on KNO can seek (a LIKE
    // alone does not on SQLite); the LIKE keeps the exact meaning.
    const QString code = key.KNO.trimmed();
    // For 1001 the range runs from '1001' up to '1001' followed by the highest Unicode code point,
    // so 100101 lies inside and 1002 outside. Several codes have no single range and go by the
    // Like alone.
    if (!code.isEmpty() && !code.contains(u';'))
        parts.append(QStringLiteral("KNO>=") + KxSqlLiteral(code, m_db) + QStringLiteral(" And KNO<")
                     + KxSqlLiteral(code + QStringLiteral("\U0010FFFF"), m_db));
    for (int i = 0; i < 5; ++i) {
        const QString aux = SumsPrefixAlternatives(QStringLiteral("K") + QString::number(i), key.K[i], m_db, QString(), 1);
        if (!aux.isEmpty())
            parts.append(aux);
    }
    const QString units = AppendUnitTreeCondition(0, unit);
    if (!units.isEmpty())
        parts.append(units);
    // Added without a test, so the result is never empty.
    parts.append(QStringLiteral("jc='0'"));
    // The conditions on MK and bz apply to book 1 alone; a negative `carryFlag` sets none on bz.
    if (m_nBook == 1 && !includeUnreviewed)
        parts.append(QStringLiteral("MK='4'"));
    if (m_nBook == 2)
        parts.append(QStringLiteral("(DZ='1' Or DZ='3')"));
    if (m_nBook == 1 && carryFlag >= 0)
        parts.append(QStringLiteral("bz='") + QString::number(carryFlag) + u'\'');
    return parts.join(QStringLiteral(" And "));
}

/*
 * Keeps the program's one work session in a static state and writes its operations as rows of
 * KxLog. Beginning a session fills that state and logs a start row; the first row written creates
 * missing tables, takes a number in KxTask and registers the operator in KxLogOp, and later rows
 * reuse this preparation. Ending stamps the session's end, or removes a session that logged
 * nothing further, and resets the state. A row that fails spoils the open transaction. The
 * loading, listing and deleting functions need only a database, not a session.
 */
#include "KxLogTask.h"

#include "KxClock.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDatabaseState.h"
#include "KxRecordset.h"
#include "KxSqlText.h"
#include "KxTransaction.h"
#include "KxNumber.h"
#include "KxText.h"
#include "SysCsParam.h"

#include <QCoreApplication>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace {

// Width of sOp in KxLog and KxLogOp and the cut made by LogOperator. They must agree, as names are
// compared between the tables. A new value does not widen existing tables, since CreateLogTables
// skips those.
constexpr int kLogOperatorWidth = 80;

// The work session of this program.
struct LogSessionState
{
    CKxLogTask record;
    // Not owned; KxEndWorkSessionOn has to end the session before this database goes away.
    CKxDatabase* db = nullptr;
    bool open = false;
    bool logging = true;
    // Spares later rows the table checks; cleared with the whole state when a session begins or
    // ends.
    bool tablesReady = false;
    bool startLogged = false;   // the row "开始工作" was written
    QString operatorLogged; // the KxLogOp row written in this session
};

LogSessionState& LogSession()
{
    static LogSessionState state;
    return state;
}

std::function<QString(int)>& LogNameSource()
{
    static std::function<QString(int)> source;
    return source;
}

CKxDatabase* LogDatabase(CKxDatabase* db)
{
    return db ? db : KxContext().GetDatabase();
}

QString LogTime()
{
    return KxClock::Now().toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString LogUserName()
{
    // The account of the effective user id; the environment is asked only when that id has no
    // entry in the user database.
    if (const passwd* pw = getpwuid(geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

// "name(code)" of the context's operator.
QString LogOperator()
{
    // The result is never empty: without name and code it is still "()". PrepareLogRows can
    // therefore return an empty text to mean failure.
    const CKxContext& c = KxContext();
    return QStringLiteral("%1(%2)").arg(c.GetOperatorName(), c.GetOperatorCode()).left(kLogOperatorWidth);
}

QString LogOperatorName()
{
    const QString name = KxContext().GetOperatorName();
    return name.isEmpty() ? KxContext().GetOperatorCode() : name;
}

// Gives the session its KxTask row: the next free number, which a unique index keeps from
// being given twice when two programs start at the same moment.
bool InsertSessionRow(LogSessionState& s)
{
    CKxLogTask& r = s.record;
    // Two programs may both read 41 and try 42: the unique index refuses the second, which then
    // reads 42 and takes 43. A refused attempt just starts the next round; an error is shown only
    // after the eighth.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int task = s.db->QueryInt(QStringLiteral("Select Max(nTask) From KxTask")) + 1;
        if (s.db->Execute(QStringLiteral("Insert Into KxTask(nTask,nThreadID,sT1,sT2,sComputer,sUser) Values(?,?,?,?,?,?)"),
                          QString(),
                          {task, r.nThreadID, r.sT1, KxTextValue(r.sT2), KxTextValue(r.sComputer), KxTextValue(r.sUser)},
                          CKxDatabase::dbFailOnError, false)) {
            r.nTask = task;
            return true;
        }
    }
    CKxDatabase::ShowSqlError(QStringLiteral("Insert Into KxTask"));
    return false;
}

// The log's tables, the session row and the operator's name ready for rows of the current
// operator; the operator as the rows name it, or empty when that could not be written.
QString PrepareLogRows(LogSessionState& s)
{
    if (!s.tablesReady) {
        if (!CreateLogTables(s.db))
            return QString();
        s.tablesReady = true;
    }
    // Number 0 means no KxTask row yet. It is inserted with the first row logged, so a session
    // whose log is off from the start leaves no trace in the tables.
    if (s.record.nTask == 0 && !InsertSessionRow(s))
        return QString();
    const QString op = LogOperator();
    // The operator may change within a session, so KxLogOp is looked up whenever the name differs
    // from the last one registered. `read` tells a failed count from a count of 0, which keeps a
    // failed query from adding a duplicate name.
    if (s.operatorLogged != op) {
        bool read = false;
        const int known = s.db->QueryInt(QStringLiteral("Select Count(*) From KxLogOp Where sOp=?"), QString(), {op}, &read);
        if (!read || (known == 0 && !s.db->Execute(QStringLiteral("Insert Into KxLogOp(sOp) Values(?)"), QString(), QVariantList{op})))
            return QString();
        s.operatorLogged = op;
    }
    return op;
}

// Operation rows under the current session, a slice of rows a statement.
bool WriteLogRowsOnce(LogSessionState& s, int code, const QStringList& notes)
{
    const QString op = PrepareLogRows(s);
    if (op.isEmpty())
        return false;
    // Taken once, so that all rows of one call carry the same time even when they span several
    // statements.
    const QString time = LogTime();
    // Five values a row make at most 500 bound values a statement; 250 notes go out as 100, 100
    // and 50 rows.
    constexpr int kSlice = 100;
    for (int first = 0; first < notes.size(); first += kSlice) {
        QString sql = QStringLiteral("Insert Into KxLog(nTask,sOp,sT,nTaskID,sNote) Values");
        QVariantList values;
        for (int i = first; i < notes.size() && i < first + kSlice; ++i) {
            sql += i == first ? QStringLiteral("(?,?,?,?,?)") : QStringLiteral(",(?,?,?,?,?)");
            values << s.record.nTask << op << time << code
                   << KxTextValue(notes[i].isEmpty() ? GetLogFunctionName(code) : notes[i]);
        }
        if (!s.db->Execute(sql, QString(), values))
            return false;
    }
    return true;
}

// A change and its log rows are one: when they cannot be written inside the change's
// transaction, the transaction does not commit.
bool WriteLogRows(int code, const QStringList& notes)
{
    LogSessionState& s = LogSession();
    // A missing session or a log switched off is no failure: the result is false, but the caller's
    // transaction stays intact and can commit.
    if (!s.open || !s.logging || !s.db || !s.db->IsOpen())
        return false;
    // An empty list succeeds without creating tables or taking a session number.
    if (notes.isEmpty() || WriteLogRowsOnce(s, code, notes))
        return true;
    s.db->SpoilTransaction(QStringLiteral("不能写入操作日志：") + s.db->LastError());
    return false;
}

bool WriteLogRow(int code, const QString& note) { return WriteLogRows(code, {note}); }

} // namespace

// --- The record --------------------------------------------------------------------------

CKxLogTask::CKxLogTask(int module, int function, const QString& note)
{
    // Only the row is written; the object keeps its default fields and the result is dropped, so a
    // failed write shows when the surrounding transaction commits. Function numbers have to stay
    // below 100: module 7 with function 135 would give 835, the code of module 8, function 35.
    WriteLogRow(module * 100 + function, note);
}

CKxLogTask::CKxLogTask(int operation, const QString& note)
{
    WriteLogRow(operation, note);
}

bool WriteLogRows(int module, int function, const QStringList& notes)
{
    return WriteLogRows(module * 100 + function, notes);
}

void CKxLogTask::Clear()
{
    nTask = 0;
    nThreadID = 0;
    sT1.clear();
    sT2.clear();
    sComputer.clear();
    sUser.clear();
}

int CKxLogTask::Load(int task, CKxDatabase* db)
{
    QList<CKxLogTask> tasks;
    const int n = LoadTasks(QStringLiteral("Where nTask=?"), QString(), &tasks, db, {task});
    // When nothing is found the object keeps its former values.
    if (n > 0)
        *this = tasks.first();
    return n;
}

int CKxLogTask::LoadTasks(const QString& where, const QString& order, QList<CKxLogTask>* tasks, CKxDatabase* db,
                          const QVariantList& params)
{
    db = LogDatabase(db);
    if (!db)
        return 0;
    CKxRecordset rs(2, 0, 4, db);
    // Both clauses enter the statement as they are, so values belong in `params`. One arg call
    // fills both places, which leaves a "%2" inside `where` untouched. A failed query returns 0,
    // just like an empty result.
    if (!rs.Open(QStringLiteral("SELECT nThreadID,nTask,rtrim(sT1),rtrim(sT2),rtrim(sComputer),rtrim(sUser) From KxTask %1 %2")
                     .arg(where, order),
                 QString(), params))
        return 0;
    int count = 0;
    for (; !rs.IsEOF(); rs.MoveNext(), ++count) {
        if (!tasks)
            continue;
        CKxLogTask t;
        t.nThreadID = rs.GetInt(0);
        t.nTask = rs.GetInt(1);
        t.sT1 = rs.GetString(0);
        t.sT2 = rs.GetString(1);
        t.sComputer = rs.GetString(2);
        t.sUser = rs.GetString(3);
        tasks->append(t);
    }
    return count;
}

// --- The work session --------------------------------------------------------------------

bool BeginWorkSession(CKxDatabase* db)
{
    LogSessionState& s = LogSession();
    // The session still open ends first; the new one starts even when its end could not be
    // logged (the failed statement has been reported).
    if (s.open && !EndWorkSession())
        qWarning("The end of the previous work session could not be logged");
    db = LogDatabase(db);
    if (!db || !db->IsOpen())
        return false;
    // Clears the old session number, the tables' ready mark and the registered operator, so that
    // the new database gets its own.
    s = LogSessionState();
    s.db = db;
    s.open = true;
    // The data file's log switch, when it has one.
    CSysCsParam param(db, 0);
    // Without the column LPO or the parameter row the log keeps its default, on.
    if (db->ColumnExists(param.GetTableName(), QStringLiteral("LPO")) && param.Load(0, 0) > 0)
        s.logging = TextToInt(param.CsVal) != 0;
    CKxLogTask& r = s.record;
    r.nThreadID = -int(QCoreApplication::applicationPid());
    r.sT1 = LogTime();
    // Cut to the Char(64) columns of KxTask, like the user name below.
    r.sComputer = QSysInfo::machineHostName().left(64);
    r.sUser = LogUserName().left(64);
    // Has to follow the filling of the record, because this row triggers the KxTask insert that
    // stores those values. If it is not written, startLogged stays false and the session is still
    // open.
    s.startLogged = WriteLogRow(0, QStringLiteral("操作员：%1 开始工作").arg(LogOperatorName()));
    return true;
}

bool EndWorkSession()
{
    LogSessionState& s = LogSession();
    if (!s.open)
        return true;
    bool ok = true;
    if (s.record.nTask > 0 && s.db && s.db->IsOpen()) {
        const int task = s.record.nTask;
        int logged = s.db->QueryInt(QStringLiteral("Select Count(*) From KxLog Where nTask=?"), QString(), {task}, &ok);
        if (!ok) {
            // Not knowing what it logged, the session is kept: it gets its end.
            logged = 2;
        }
        // The start row does not count as work: 1 row less 1 gives 0 and the session is deleted,
        // while 2 rows less 1 leave one operation and the session gets its end. The 2 set after a
        // failed count always lands on the keeping side.
        if (logged - (s.startLogged ? 1 : 0) <= 0) {
            ok = DeleteLogTask(task, s.db);
        } else {
            // `ok` stands last in both lines so that each write is tried even after an earlier
            // failure, which the result still remembers.
            ok = s.db->Execute(QStringLiteral("Update KxTask Set sT2=? Where nTask=?"), QString(), {LogTime(), task}) && ok;
            ok = WriteLogRow(0, QStringLiteral("操作员：%1 结束工作").arg(LogOperatorName())) && ok;
        }
    }
    // The reset comes last, since the end row above still needs the open session and its number.
    s = LogSessionState();
    return ok;
}

// Ends only a session on this very database. Call it while the database is still open: once
// closed, the session is dropped without an end time or end row.
void KxEndWorkSessionOn(const CKxDatabase* db)
{
    // The database is going away: a failure to log the end has nobody left to tell, and the
    // statement's own failure has been logged as a warning.
    if (LogSession().open && LogSession().db == db && !EndWorkSession())
        qWarning("The end of the work session could not be logged");
}

// Refers to the live state, whose contents change when a session begins or ends; copy the record
// to keep it.
const CKxLogTask& GetWorkSession()
{
    return LogSession().record;
}

void SetLogSwitch(bool on)
{
    // Holds until the next begin or end of a session, which resets the switch; beginning one then
    // reads the data file's setting again.
    LogSession().logging = on;
}

bool GetLogSwitch()
{
    return LogSession().logging;
}

// --- The log -----------------------------------------------------------------------------

QString GetLogFunctionName(int code)
{
    const auto& source = LogNameSource();
    return source ? source(code) : QString();
}

void SetLogFunctionNameSource(std::function<QString(int)> source)
{
    // The source stays in static storage until replaced, so whatever it captures must live that
    // long. An empty function makes all names empty.
    LogNameSource() = std::move(source);
}

bool CreateLogTables(CKxDatabase* db)
{
    db = LogDatabase(db);
    if (!db || !db->IsOpen())
        return false;
    const QString tables[][2] = {
        {QStringLiteral("KxTask"),
         QStringLiteral("Create Table KxTask(nTask Long,nThreadID Long,sT1 Char(14),sT2 Char(14),sComputer Char(64),"
                        "sUser Char(64))")},
        {QStringLiteral("KxLog"),
         QStringLiteral("Create Table KxLog(nTask Long,sOp Char(%1),sT Char(14),nTaskID Long,sNote Memo)").arg(kLogOperatorWidth)},
        {QStringLiteral("KxLogOp"), QStringLiteral("Create Table KxLogOp(sOp Char(%1))").arg(kLogOperatorWidth)},
    };
    // Matched with `tables` by position; the empty text means KxLogOp gets no index.
    // InsertSessionRow relies on the unique one to refuse a number already taken.
    const QString indexes[] = {QStringLiteral("Create Unique Index KxTaskNo On KxTask(nTask)"),
                               QStringLiteral("Create Index KxLogTask On KxLog(nTask)"), QString()};
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
        if (db->TableExists(tables[i][0]))
            continue;
        // Another program may make it at the same moment; the table and its index go together.
        CKxTransaction tx(db);
        if (!tx.IsActive() || !db->ExecuteWithOptions(tables[i][1], QString(), CKxDatabase::dbFailOnError, false)
            || (!indexes[i].isEmpty() && !db->ExecuteWithOptions(indexes[i], QString(), CKxDatabase::dbFailOnError, false))
            || !tx.Commit()) {
            // The failure may only mean that another program was quicker, so the table is looked
            // for again after the rollback; only if it is still missing is the error shown. The
            // loop goes on with the other tables either way.
            tx.Rollback();
            if (!db->TableExists(tables[i][0])) {
                CKxDatabase::ShowSqlError(tables[i][1]);
                ok = false;
            }
        }
    }
    return ok;
}

bool DeleteLogTask(int task, CKxDatabase* db)
{
    db = LogDatabase(db);
    if (!db)
        return false;
    CKxTransaction tx(db);
    // The commit is reached only when both deletes succeeded. KxLogOp is left alone;
    // PurgeLogOpNames clears names that are no longer used.
    return tx.IsActive() && db->Execute(QStringLiteral("Delete From KxTask Where nTask=?"), QString(), QVariantList{task})
        && db->Execute(QStringLiteral("Delete From KxLog Where nTask=?"), QString(), QVariantList{task}) && tx.Commit();
}

int FindLogTasks(const QString& where, QList<int>* tasks, CKxDatabase* db, const QVariantList& params)
{
    db = LogDatabase(db);
    if (!db)
        return -1;
    CKxRecordset rs(1, 0, 0, db);
    // A failed query gives 0, so -1 stands for a missing database alone.
    if (!rs.Open(QStringLiteral("SELECT distinct nTask From KxLog %1").arg(where), QString(), params))
        return 0;
    int count = 0;
    for (; !rs.IsEOF(); rs.MoveNext(), ++count) {
        if (tasks)
            tasks->append(rs.GetInt(0));
    }
    return count;
}

namespace {

int AppendTexts(const QString& sql, QStringList* out, CKxDatabase* db)
{
    db = LogDatabase(db);
    if (!db)
        return 0;
    QStringList column[1];
    const int n = db->QueryStringColumns(sql, column, 1);
    // Adds behind what the list already holds; with a null list only the count is of use.
    if (out)
        out->append(column[0]);
    return n;
}

} // namespace

int GetLogComputers(QStringList* computers, CKxDatabase* db)
{
    return AppendTexts(QStringLiteral("SELECT distinct rtrim(sComputer) From KxTask"), computers, db);
}

int GetLogOpNames(QStringList* names, CKxDatabase* db)
{
    return AppendTexts(QStringLiteral("SELECT RTrim(sOp) From KxLogOp"), names, db);
}

int GetLogPeriods(const QString& prefix, QStringList* periods, CKxDatabase* db)
{
    // The prefix is a part of a time stamp: digits only, so it may stand in the text.
    if (prefix.size() > 12 || (!prefix.isEmpty() && !IsDigitsOnly(prefix)))
        return 0;
    // An empty prefix takes characters 1 to 4 of sT1, the year; "2024" takes 5 and 6, the month;
    // "202405" takes 7 and 8, the day. The longest prefix, 12 digits, reaches the last two of the
    // 14.
    const int next = prefix.isEmpty() ? 4 : 2;
    const QString part = QStringLiteral("Right(Left(sT1,%1),%2)").arg(QString::number(prefix.size() + next), QString::number(next));
    QString sql = QStringLiteral("Select %1 From KxTask").arg(part);
    if (!prefix.isEmpty())
        sql += QStringLiteral(" Where sT1 Like ") + KxLikePrefix(prefix, LogDatabase(db));
    sql += QStringLiteral(" Group By %1 Order By %1").arg(part);
    return AppendTexts(sql, periods, db);
}

bool PurgeLogOpNames(CKxDatabase* db)
{
    db = LogDatabase(db);
    // Not In matches nothing once the inner list holds a null; the rows written here always carry
    // an operator text.
    return db && db->Execute(QStringLiteral("Delete From KxLogOp Where sOp Not In (Select sOp From KxLog)"));
}

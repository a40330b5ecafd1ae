#pragma once
// The operation log of a data file: work sessions (table KxTask, one row a log-in of an
// operator on a computer), the operations done in them (KxLog) and the operators that logged
// any (KxLogOp, each as "name(code)").
//
// A CKxLogTask made with an operation writes one log row at once, under the current work
// session, for the context's operator:
//
//   CKxLogTask(7, 35, note);      // operation 735: module 7, function 35
//   CKxLogTask(3, note);          // operation 3
//
// An empty note is replaced by the operation's name (GetLogFunctionName). Nothing is
// written while no work session is open (BeginWorkSession ... EndWorkSession) or while the
// data file's log switch (SYSCSTAB Cs 0, CsN 0) is off.
// Inside a transaction a row that cannot be written spoils the transaction: its commit rolls
// the change back and fails with "不能写入操作日志：…", so no change is kept without its row.
//
// Made without an operation, a CKxLogTask is the record of one work session as the log views
// read it.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class CKxDatabase;

class CKxLogTask
{
public:
    CKxLogTask() = default;
    CKxLogTask(int module, int function, const QString& note);
    CKxLogTask(int operation, const QString& note);
    ~CKxLogTask() = default;
    CKxLogTask(const CKxLogTask&) = default;
    CKxLogTask& operator=(const CKxLogTask&) = default;

    int nTask = 0;
    // The process of the session, stored negated (the log view shows it with its sign
    // changed).
    int nThreadID = 0;
    QString sT1; // start, "yyyyMMddHHmmss"
    QString sT2; // end; empty while the session runs
    QString sComputer;
    QString sUser;

    void Clear();
    // Loads the session of that number; above 0 when found.
    int Load(int task, CKxDatabase* db = nullptr);
    // Sessions under a clause of the program's own ("Where ...", values in `params`) in the
    // order of `order`; the count.
    static int LoadTasks(const QString& where, const QString& order, QList<CKxLogTask>* tasks,
                         CKxDatabase* db = nullptr, const QVariantList& params = QVariantList());
};

// Rows of one operation at once (a change of many records logs a row for each), written as
// CKxLogTask(module, function, note) writes one. FALSE when nothing was written: no session,
// the log switched off, or a failure (which spoils the open transaction as above).
bool WriteLogRows(int module, int function, const QStringList& notes);

// Starts the operator's work session on `db` (null: the application's database): the
// session record of this program, its KxTask row and the row "操作员：%s 开始工作". A session
// still open is ended first. FALSE without an open database.
[[nodiscard]] bool BeginWorkSession(CKxDatabase* db = nullptr);
// Ends the work session: a session that logged nothing besides its start is removed with its
// row; otherwise its end time is written and "操作员：%s 结束工作" logged. FALSE when that
// could not be written (the session is ended all the same).
[[nodiscard]] bool EndWorkSession();
// The current work session (nTask 0 while none has a row).
const CKxLogTask& GetWorkSession();
// Turns the log on or off for the current session (the environment's log switch).
void SetLogSwitch(bool on);
bool GetLogSwitch();

// The name of an operation, code = module number × 100 + function number, as the module
// descriptors list them; empty when unknown. The layer that holds the descriptors installs
// the source of the names.
QString GetLogFunctionName(int code);
void SetLogFunctionNameSource(std::function<QString(int code)> source);

// Creates KxTask, KxLog and KxLogOp when missing; TRUE when they are all there.
[[nodiscard]] bool CreateLogTables(CKxDatabase* db = nullptr);
// Removes a session with its operations, both or neither.
[[nodiscard]] bool DeleteLogTask(int task, CKxDatabase* db = nullptr);
// The sessions that have operations under a clause ("Where ..."), into `tasks`; the count, -1
// without a database.
int FindLogTasks(const QString& where, QList<int>* tasks, CKxDatabase* db = nullptr,
                 const QVariantList& params = QVariantList());
// The computers of the sessions and the operators of the log, appended; the counts.
int GetLogComputers(QStringList* computers, CKxDatabase* db = nullptr);
int GetLogOpNames(QStringList* names, CKxDatabase* db = nullptr);
// The distinct next parts of the session start times that begin with `prefix`: the years
// for an empty prefix, the months of a year, the days of a month; appended in order, the
// count. A prefix that is not digits gives nothing.
int GetLogPeriods(const QString& prefix, QStringList* periods, CKxDatabase* db = nullptr);
// Forgets the operators that have no operation left in the log.
[[nodiscard]] bool PurgeLogOpNames(CKxDatabase* db = nullptr);

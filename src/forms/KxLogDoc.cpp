/*
 * Shows the operations of one logged session as a form, and lists and deletes sessions for the
 * caller. InitDocument takes the filters and the session number from the template's six remembered
 * lines, LoadData reads that session and turns each entry into a row, and SaveOpenMode writes the
 * lines back. The session list applies the same filters in two queries, one over sessions and one
 * over their operations, and keeps the sessions found by both. The default definition supplies the
 * columns and notes that the loaded values and print variables fill.
 */
#include "KxLogDoc.h"

#include "KxClock.h"
#include "KxLogEntry.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxText.h"
#include "OperatingEnvironment.h"

#include <QSet>

namespace {

QString LogU(const char* text)
{
    return QString::fromUtf8(text);
}

// Empty until SetKxLogFrameFactory is called. KxLogFrameFactory hands out a copy, so a template
// that took the empty one gets no frame and its OpenDocument refuses.
KxFrameFactory& FrameFactory()
{
    static KxFrameFactory factory;
    return factory;
}

// Characters `first`-`last` (counted from 1) of a time stamp.
QString Part(const QString& time, int first, int last)
{
    // Part("20240307153000", 5, 6) is mid(4, 2), "03". A stamp too short gives a shorter or empty
    // text, not an error.
    return time.mid(first - 1, last - first + 1);
}

// The lines are, in order, date, computer, operator, function, module and session number.
// InitDocument and SaveOpenMode rely on this order by index, so a new filter changes all three
// places.
constexpr int kOpenModeLines = 6;

} // namespace

void SetKxLogFrameFactory(KxFrameFactory factory)
{
    FrameFactory() = std::move(factory);
}

KxFrameFactory KxLogFrameFactory()
{
    return FrameFactory();
}

CKxLogDoc::CKxLogDoc() = default;
CKxLogDoc::~CKxLogDoc() = default;

// ===== Texts ===================================================================================

QString CKxLogDoc::SessionStartText(const QString& time)
{
    return Part(time, 1, 4) + u'.' + Part(time, 5, 6) + u'.' + Part(time, 7, 8) + u' ' + Part(time, 9, 10) + u':'
        + Part(time, 11, 12) + u':' + Part(time, 13, 14);
}

QString CKxLogDoc::OperationTimeText(const QString& start, const QString& end)
{
    QString text = Part(start, 1, 4) + LogU("年") + Part(start, 5, 6) + LogU("月") + Part(start, 7, 8) + LogU("日")
        + Part(start, 9, 10) + u':' + Part(start, 11, 12) + u':' + Part(start, 13, 14) + LogU("至");
    // Stamps of equal length with the largest unit first compare as text in time order. An end
    // that is empty or not later than the start shows as " ?".
    if (end > start)
        text += Part(end, 9, 10) + u':' + Part(end, 11, 12) + u':' + Part(end, 13, 14);
    else
        text += QStringLiteral(" ?");
    return text;
}

int CKxLogDoc::LeadingNumber(const QString& text)
{
    const QString head = text.section(u' ', 0, 0);
    // At most nine digits, so toInt cannot overflow. "12 name" gives 12; an empty text, a leading
    // space or a word first gives -1, which the callers take as no number.
    if (head.isEmpty() || head.size() > 9 || !IsDigitsOnly(head))
        return -1;
    return head.toInt();
}

// ===== Hooks ===================================================================================

void CKxLogDoc::InitDocument()
{
    QStringList lines = m_pTemplate ? m_pTemplate->m_openModes : QStringList();
    // With no remembered lines, or the wrong number of them, the date filter starts at the current
    // year and month and the others empty. The defaults are stored on the template as well, so the
    // next document starts from them.
    if (lines.size() != kOpenModeLines) {
        lines = QStringList(kOpenModeLines, QString());
        lines[0] = KxClock::Now().toString(QStringLiteral("yyyyMM")) + QStringLiteral("  ");
        if (m_pTemplate)
            m_pTemplate->m_openModes = lines;
    }
    m_strDateFilter = lines[0];
    m_strComputerFilter = lines[1];
    m_strOperatorFilter = lines[2];
    m_strFunctionFilter = lines[3];
    m_strModuleFilter = lines[4];
    m_task.Clear();
    // Sets the number alone; the session itself is read in LoadData.
    m_task.nTask = TextToInt(lines[5]);
    m_strHelpTopic = LogU("操作日志");
}

bool CKxLogDoc::CanOpen(int)
{
    // A refusal makes OpenFormEntry close the document before any format or data is loaded.
    if (GetAppEnvironment().IsLogOn())
        return true;
    KxError(LogU("日志开关未打开！"));
    return false;
}

void CKxLogDoc::LoadData()
{
    m_rows.clear();
    m_rowFlags.clear();
    // Kept apart from m_task, which is cleared when the session cannot be loaded. The number is
    // then put back, so SaveOpenMode still remembers it, while the start time left empty makes the
    // print variables show nothing.
    const int task = m_task.nTask;
    if (m_task.Load(task, m_pDb) <= 0) {
        m_task.Clear();
        m_task.nTask = task;
        return;
    }
    QList<CKxLogEntry> entries;
    CKxLogEntry::LoadTaskEntries(task, &entries, m_pDb);

    // Identities 2-11: parts of the time stamp.
    const int year = FindValueColumn(2), month = FindValueColumn(3), day = FindValueColumn(4);
    // The columns are looked up once for all entries, by identity and not by position, so the
    // form's columns may stand in another order.
    const int date = FindValueColumn(5), monthDay = FindValueColumn(6), time = FindValueColumn(7);
    const int hourMinute = FindValueColumn(8), hour = FindValueColumn(9), minute = FindValueColumn(10);
    const int second = FindValueColumn(11), op = FindValueColumn(20), number = FindValueColumn(21);
    const int name = FindValueColumn(22), note = FindValueColumn(23);
    for (const CKxLogEntry& e : entries) {
        QStringList row;
        QString flags;
        MakeEmptyRow(row, flags);
        const QString& t = e.sT;
        // Drops a value whose column index lies outside the row, so a form without, say, a seconds
        // column loads the rest as usual.
        auto set = [&row](int column, const QString& text) {
            if (column >= 0 && column < row.size())
                row[column] = text;
        };
        set(year, Part(t, 1, 4));
        set(month, Part(t, 5, 6));
        set(day, Part(t, 7, 8));
        set(date, Part(t, 1, 4) + u'.' + Part(t, 5, 6) + u'.' + Part(t, 7, 8));
        set(monthDay, Part(t, 5, 6) + u'.' + Part(t, 7, 8));
        set(time, Part(t, 9, 10) + u':' + Part(t, 11, 12) + u':' + Part(t, 13, 14));
        set(hourMinute, Part(t, 9, 10) + u':' + Part(t, 11, 12));
        set(hour, Part(t, 9, 10));
        set(minute, Part(t, 11, 12));
        set(second, Part(t, 13, 14));
        set(op, e.sOp);
        set(number, QString::number(e.nTaskID));
        set(name, e.sName);
        set(note, e.sNote);
        // Rows and flags grow together; one index must fit both lists.
        m_rows.append(row);
        m_rowFlags.append(flags);
    }
}

void CKxLogDoc::SetModulePrintVariables()
{
    // A session number that is no longer in the log shows nothing.
    const bool any = m_task.nTask != 0 && !m_task.sT1.isEmpty();
    SetPrintVariable(QStringLiteral("#task_ID"), any ? QString::number(m_task.nTask) : QString(), LogU("任务号"));
    // Shown with its sign reversed, 4096 as -4096. Widening to 64 bits first keeps the lowest
    // 32-bit value from overflowing.
    SetPrintVariable(QStringLiteral("#thread_ID"), any ? QString::number(-qint64(m_task.nThreadID)) : QString(),
                     LogU("线程号"));
    SetPrintVariable(QStringLiteral("#computer"), m_task.sComputer, LogU("机器名"));
    SetPrintVariable(QStringLiteral("#user"), m_task.sUser, LogU("用户名"));
    SetPrintVariable(QStringLiteral("#op_time"), any ? OperationTimeText(m_task.sT1, m_task.sT2) : QString(),
                     LogU("操作时间"));
}

void CKxLogDoc::GetCommandText(int command, bool& remove, QString& text)
{
    // The base answers first, so that its choice for 43007 is overridden here and its answers for
    // other commands stand.
    CKxDoc::GetCommandText(command, remove, text);
    if (command == 43007) {
        text = LogU("删除");
        remove = false;
    }
}

void CKxLogDoc::SaveOpenMode()
{
    if (m_pTemplate) {
        // Must give exactly kOpenModeLines entries, in the order InitDocument reads them; with
        // another count the next document would fall back to the defaults.
        m_pTemplate->m_openModes = {m_strDateFilter,     m_strComputerFilter, m_strOperatorFilter,
                                    m_strFunctionFilter, m_strModuleFilter,   QString::number(m_task.nTask)};
    }
    CKxDoc::SaveOpenMode();
}

void CKxLogDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    definition.sName = LogU("操作日志");
    definition.nOpen = 0;
    definition.nTopNum = 1;
}

void CKxLogDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    // The last two digits of each type match an identity that LoadData looks up: 107 goes with 7,
    // 122 with 22. A column added here stays empty until LoadData sets a value for it.
    const struct
    {
        int type;
        int fact;
        const char* spec;
    } columns[] = {
        {2, 202, "年/STRING/MID"},           {3, 202, "月/STRING/MID"},
        {4, 202, "日/STRING/MID"},           {5, 505, "年月日/STRING/MID"},
        {6, 303, "月日/STRING/MID"},         {107, 404, "时分秒/STRING/MID"},
        {8, 303, "时分/STRING/MID"},         {9, 202, "时/STRING/MID"},
        {10, 202, "分/STRING/MID"},          {11, 202, "秒/STRING/MID"},
        {120, 808, "操作员/MDBSTRING/LEFT"}, {21, 505, "操作模块号/MDBSTRING/MID"},
        {122, 1010, "操作模块/MDBSTRING/LEFT"}, {123, 8080, "操作内容/MDBSTRING/LEFT"},
    };
    for (const auto& c : columns)
        definition.AddColumn(c.type, c.fact, 0, 0, LogU(c.spec));
    CKxDoc::MakeDefaultColumns(definition);
}

void CKxLogDoc::MakeDefaultHeadNotes(CFormDefinition& definition)
{
    // The words name print variables. #task_ID, #thread_ID, #computer, #user and #op_time are set
    // in SetModulePrintVariables, so a renamed variable must change in both places.
    const struct
    {
        int tail;
        int row;
        int percent;
        int use;
        const char* note;
        const char* words;
    } notes[] = {
        {0, 0, 0, 0, "任务号", "任务号：#task_ID"},  {0, 1, 0, 0, "线程号", "线程号：#thread_ID"},
        {0, 0, 70, 0, "机器名", "机器名：#computer"}, {0, 1, 70, 0, "用户名", "用户名：#user"},
        {0, 0, 48, 1, "页码", ""},                   {0, 0, 49, 1, "套打页码", ""},
        {0, 1, 35, 1, "操作时间", "#op_time"},        {1, 0, 0, 0, "主体名", "单位：#co_name"},
        {1, 0, 60, 0, "主管", "主管：#co_manager"},   {1, 0, 80, 1, "制表员", "制表：#cur_opr_name"},
    };
    for (const auto& n : notes)
        definition.AddHeadNote(n.tail, n.row, n.percent, n.use, 0, LogU(n.note), LogU(n.words));
}

// ===== The session list ========================================================================

int CKxLogDoc::LoadSessionRows(QList<QStringList>& rows) const
{
    rows.clear();
    // Sessions by start date and computer.
    QStringList conditions;
    QVariantList params;
    // The date prefix goes into the SQL text through KxLikePrefix, while the computer name is
    // bound. The parameter list must hold one value for each question mark, in the same order.
    if (!m_strDateFilter.isEmpty())
        conditions << QStringLiteral("sT1 Like ") + KxLikePrefix(m_strDateFilter, m_pDb);
    if (!m_strComputerFilter.isEmpty()) {
        conditions << QStringLiteral("sComputer=?");
        params << m_strComputerFilter;
    }
    const QString where = conditions.isEmpty() ? QString() : QStringLiteral("Where ") + conditions.join(QStringLiteral(" And "));
    QList<CKxLogTask> tasks;
    CKxLogTask::LoadTasks(where, QStringLiteral("Order By nTask"), &tasks, m_pDb, params);

    // Sessions with operations by operator, function or module; the function and module
    // filters count only by their numbers.
    QStringList opConditions;
    QVariantList opParams;
    if (!m_strOperatorFilter.isEmpty()) {
        opConditions << QStringLiteral("sOp=?");
        opParams << m_strOperatorFilter;
    }
    // A function filter takes precedence: the module filter is looked at only when the function
    // text is empty, even if that text holds no number.
    if (!m_strFunctionFilter.isEmpty()) {
        const int function = LeadingNumber(m_strFunctionFilter);
        if (function >= 0) {
            opConditions << QStringLiteral("nTaskID=?");
            opParams << function;
        }
    } else if (!m_strModuleFilter.isEmpty()) {
        const int module = LeadingNumber(m_strModuleFilter);
        // A module covers one hundred function numbers: module 12 gives 1200 to 1299. The limit
        // keeps the product within int, since 19999999 * 100 + 100 is 2000000000.
        if (module >= 0 && module < 20000000) {
            opConditions << QStringLiteral("nTaskID>=? And nTaskID<?");
            opParams << module * 100 << module * 100 + 100;
        }
    }
    const QString opWhere =
        opConditions.isEmpty() ? QString() : QStringLiteral("Where ") + opConditions.join(QStringLiteral(" And "));
    QList<int> withOperations;
    FindLogTasks(opWhere, &withOperations, m_pDb, opParams);
    const QSet<int> logged(withOperations.cbegin(), withOperations.cend());

    // Going through the first query's result keeps the order by session number. Even with no
    // operation filter set, a session is listed only if FindLogTasks returned it.
    for (const CKxLogTask& t : tasks) {
        if (!logged.contains(t.nTask))
            continue;
        rows.append({QString::number(t.nTask), SessionStartText(t.sT1), t.sComputer, t.sUser});
    }
    return int(rows.size());
}

int CKxLogDoc::DeleteSessions(const QList<int>& tasks, bool* keptRunning)
{
    // The flag is cleared before the right is checked, so it has a defined value on every return;
    // the caller may pass null.
    if (keptRunning)
        *keptRunning = false;
    QString reason;
    if (!RequireRight(0, QStringLiteral("13"), &reason)) {
        KxError(reason);
        return -1;
    }
    const int running = GetWorkSession().nTask;
    QString note = LogU("清除任务：");
    int deleted = 0;
    bool failed = false;
    for (int task : tasks) {
        // The running session is skipped, not counted as a failure, because this program is still
        // logging to it. A running number of 0 protects nothing.
        if (running != 0 && task == running) {
            if (keptRunning)
                *keptRunning = true;
            continue;
        }
        if (!DeleteLogTask(task, m_pDb)) {
            // The database layer has told why; what was deleted before stays deleted and logged.
            failed = true;
            break;
        }
        note += QString::number(task) + u' ';
        ++deleted;
    }
    // Written after a failure too, with the numbers really deleted, such as "12 15 ". A call that
    // deletes nothing leaves no entry.
    if (deleted > 0) {
        CKxLogTask(11, note);
        // An operator name left over costs only an entry in the operator filter.
        if (!PurgeLogOpNames(m_pDb))
            qWarning("The operators without operations could not be removed from the log");
    }
    // -1 can also mean that some sessions are gone already, so a caller showing the list should
    // load it again in that case too.
    return failed ? -1 : deleted;
}

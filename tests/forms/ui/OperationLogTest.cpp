// The operation-log window: the sessions its filters list, the operations of one session as a
// grid form with its print variables, deleting sessions, the remembered filters; the window
// offscreen, driven by keys and clicks.

#include "FormsFixture.h"
#include "ForthView.h"
#include "GlDataType.h"
#include "KxClock.h"
#include "KxDocTemplate.h"
#include "KxLogChildFrm.h"
#include "KxLogDoc.h"
#include "KxLogTask.h"
#include "KxLogView.h"
#include "KxTabState.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QToolBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The literals in this file hold Chinese text as UTF-8 bytes, so they go through fromUtf8 instead
// of the plain constructor.
QString LgU(const char* text)
{
    return QString::fromUtf8(text);
}

// Every column shown, so that each of the fourteen is filled.
class CAllColumnsLogDoc : public CKxLogDoc
{
public:
    // Answering 1 whatever the definition says makes LoadFormat count fourteen shown columns. The
    // window tests use the ordinary document, whose rows hold fewer cells, so the same value sits
    // at another index there.
    int GetColumnKind(const CFormDefinition&, int) override { return 1; }
};

// Fixture of the document tests. PrepareForms fills the log tables with five sessions, numbered 9
// to 13, and six operations, and the expected lists in the tests below are read off that data. The
// tests are parameterised, one run for each backend.
class OperationLogTest : public FormsDbTest
{
protected:
    void PrepareForms() override
    {
        ASSERT_TRUE(CreateLogTables(Db()));
        // Only 735 gets a name, so a row of the form shows whether the name came from this source
        // or from the stored note: operation 735 has 收付款 from here and 凭证录入 from its note.
        SetLogFunctionNameSource([](int code) { return code == 735 ? LgU("收付款") : QString(); });
        // Times are stored as fourteen digits, year first: 20050315143005 is 15 March 2005,
        // 14:30:05. That order lets a date filter work as a prefix.
        struct Session
        {
            int task;
            const char *start, *end, *computer, *user;
        };
        // 11 logged nothing; 10 ended when it began.
        const Session sessions[] = {
            {9, "20050315143005", "20050315160010", "PC-A", "zhang"},
            {10, "20050316090000", "20050316090000", "PC-B", "li"},
            {11, "20050317080000", "", "PC-A", "zhang"},
            {12, "20060101080000", "20060101090000", "PC-A", "zhang"},
            {13, "20050401080000", "20050401090000", "PC-C", "wang"},
        };
        // The thread number is stored negative, -4300 less the session number. Session 9 gets
        // -4309, and the print variable #thread_ID is expected to show it without the sign as
        // 4309.
        for (const Session& s : sessions) {
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into KxTask(nTask,nThreadID,sT1,sT2,sComputer,sUser) "
                                                     "Values(?,?,?,?,?,?)"),
                                      QString(),
                                      {s.task, -4300 - s.task, LgU(s.start), LgU(s.end), LgU(s.computer), LgU(s.user)}));
        }
        struct Operation
        {
            int task;
            const char *op, *time;
            int number;
            const char* note;
        };
        // Session 9 gets its later operation first, 15:00:00 before 14:30:05, so only sorting by
        // time can give the expected rows. The numbers 699, 799 and 800 sit on the edges of the
        // module that covers 700 to 799.
        const Operation operations[] = {
            {9, "张三(102)", "20050315150000", 2, "年度文件信息"},
            {9, "张三(102)", "20050315143005", 735, "凭证录入"},
            {10, "李四(103)", "20050316090000", 12, "新建文档：工资表"},
            {10, "李四(103)", "20050316091000", 699, "x"},
            {12, "张三(102)", "20060101080001", 800, "y"},
            {13, "王五(104)", "20050401080000", 799, "z"},
        };
        for (const Operation& o : operations) {
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into KxLog(nTask,sOp,sT,nTaskID,sNote) Values(?,?,?,?,?)"),
                                      QString(), {o.task, LgU(o.op), LgU(o.time), o.number, LgU(o.note)}));
        }
        // 赵六(105) is a known operator with no operation at all, and 李四(103) has operations in
        // session 10 only. The deletion test relies on both to see names without log entries
        // disappear.
        for (const char* op : {"张三(102)", "李四(103)", "王五(104)", "赵六(105)"})
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into KxLogOp(sOp) Values(?)"), QString(), {LgU(op)}));
        // With right 0013 DeleteSessions goes through; the deletion test empties the rights to
        // provoke the refusal and then puts this one back.
        KxTabState().SetRightsText(QStringLiteral("0013"));
    }
    void TearDown() override
    {
        // Runs after tests that began no session too, and must succeed there as well. It comes
        // before the base class tears down its part.
        EXPECT_TRUE(EndWorkSession());
        KxClearDocTemplates();
        // The frame factory and the name source are set through free functions and would outlast
        // this test, so both go back to null for the next one.
        SetKxLogFrameFactory(nullptr);
        SetLogFunctionNameSource(nullptr);
        FormsDbTest::TearDown();
    }
    // The running session, begun on 20 March 2005 at 10:00.
    int BeginSession()
    {
        // The clock is fixed only until this method returns. It gives the session a start in March
        // 2005, the month the window shows when first opened.
        KxClock::Scoped clock(QDateTime(QDate(2005, 3, 20), QTime(10, 0, 0)));
        EXPECT_TRUE(BeginWorkSession(Db()));
        return GetWorkSession().nTask;
    }
    static QStringList Numbers(const QList<QStringList>& rows)
    {
        // value(0) yields an empty string for a row without cells, where indexing would be out of
        // range.
        QStringList numbers;
        for (const QStringList& row : rows)
            numbers << row.value(0);
        return numbers;
    }
    QStringList Listed(CKxLogDoc& doc)
    {
        // A fresh list for each call, so that rows of an earlier filter cannot mix with the new
        // ones.
        QList<QStringList> rows;
        doc.LoadSessionRows(rows);
        return Numbers(rows);
    }
    int Count(const QString& table, const QString& where) { return Rows(table, where); }
};

// LoadSessionRows needs only the database and the five filter strings here; the document has
// neither template nor frame.
TEST_P(OperationLogTest, FiltersListOnlySessionsWithMatchingOperations)
{
    CKxLogDoc doc;
    doc.m_pDb = Db();
    struct Case
    {
        const char *date, *computer, *op, *function, *module;
        QStringList listed;
    };
    // A date filter is a prefix of the start time: 200503 finds 9 and 10, while 12 is of 2006 and
    // 13 of April. Function and module filters work by their leading number. A module covers a
    // hundred functions: 7 means 700 to 799, which takes in 735 of session 9 and 799 of session
    // 13, and 0 means 0 to 99, which takes in 2 and 12. A computer filter is compared as a plain
    // name, quotes included.
    const Case cases[] = {
        {"", "", "", "", "", {"9", "10", "12", "13"}}, // 11 logged nothing
        {"2005", "", "", "", "", {"9", "10", "13"}},
        {"200503", "", "", "", "", {"9", "10"}},
        {"20050316", "", "", "", "", {"10"}},
        {"2005%", "", "", "", "", {}}, // wildcards are taken as they are
        {"20_5", "", "", "", "", {}},
        {"", "PC-A", "", "", "", {"9", "12"}},
        {"2005", "PC-A", "", "", "", {"9"}},
        {"", "x' Or '1'='1", "", "", "", {}},
        {"", "", "张三(102)", "", "", {"9", "12"}},
        {"", "", "", "735 凭证录入", "", {"9"}},
        {"", "", "", "", "7 总账", {"9", "13"}}, // 700-799: not 699, not 800
        {"", "", "", "", "0 管理", {"9", "10"}},
        {"", "", "", "2 年度文件信息", "7 总账", {"9"}}, // the function wins over the module
        {"", "", "", "", "管理", {"9", "10", "12", "13"}}, // no number, no condition
        {"", "", "李四(103)", "", "7 总账", {}},
    };
    for (const Case& c : cases) {
        doc.m_strDateFilter = LgU(c.date);
        doc.m_strComputerFilter = LgU(c.computer);
        doc.m_strOperatorFilter = LgU(c.op);
        doc.m_strFunctionFilter = LgU(c.function);
        doc.m_strModuleFilter = LgU(c.module);
        EXPECT_EQ(Listed(doc), c.listed) << c.date << " " << c.computer << " " << c.op << " " << c.function << " "
                                         << c.module;
    }
    // The last case left an operator and a module set that together match no session; the list
    // read below would be empty without this clearing.
    doc.m_strDateFilter.clear();
    doc.m_strComputerFilter.clear();
    doc.m_strOperatorFilter.clear();
    doc.m_strFunctionFilter.clear();
    doc.m_strModuleFilter.clear();
    QList<QStringList> rows;
    doc.LoadSessionRows(rows);
    // Has to stop the test on failure, because first() may not be called on an empty list.
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first(), QStringList({"9", "2005.03.15 14:30:05", "PC-A", "zhang"}));
}

TEST_P(OperationLogTest, ASessionsOperationsFillTheFormAndItsPrintVariables)
{
    CAllColumnsLogDoc doc;
    // The template number is set before LoadFormat and the session number before LoadData. Rebuild
    // follows LoadData, and the print variables are read only after it.
    doc.m_nTemplate = 990;
    doc.m_pDb = Db();
    doc.LoadFormat();
    ASSERT_EQ(doc.m_nShownColumns, 14);
    doc.m_task.nTask = 9;
    doc.LoadData();
    doc.Rebuild();
    ASSERT_EQ(doc.m_rows.size(), 2);
    // In time order: 14:30:05 before 15:00:00.
    EXPECT_EQ(doc.m_rows[0], QStringList({"2005", "03", "15", "2005.03.15", "03.15", "14:30:05", "14:30", "14", "30", "05",
                                          LgU("张三(102)"), "735", LgU("收付款"), LgU("凭证录入")}));
    EXPECT_EQ(doc.m_rows[1].value(5), QStringLiteral("15:00:00"));
    EXPECT_EQ(doc.GetPrintVariable(QStringLiteral("#task_ID")), QStringLiteral("9"));
    EXPECT_EQ(doc.GetPrintVariable(QStringLiteral("#thread_ID")), QStringLiteral("4309"));
    EXPECT_EQ(doc.GetPrintVariable(QStringLiteral("#computer")), QStringLiteral("PC-A"));
    // The end contributes its time alone: 20050315160010 appears as 16:00:10 behind the full date
    // and time of the start.
    EXPECT_EQ(doc.GetPrintVariable(QStringLiteral("#op_time")), LgU("2005年03月15日14:30:05至16:00:10"));

    // An end not later than the start, or none, is not known.
    for (int task : {10, 11}) {
        // Session 10 has an end equal to its start and session 11 an empty one; both must print a
        // question mark.
        doc.m_task.nTask = task;
        doc.LoadData();
        doc.Rebuild();
        EXPECT_TRUE(doc.GetPrintVariable(QStringLiteral("#op_time")).endsWith(QStringLiteral("至 ?"))) << task;
    }

    // A session no longer in the log: an empty grid and empty session variables.
    doc.m_task.nTask = 99;
    // No session 99 exists. The rows must be empty straight after LoadData, and after Rebuild
    // nothing of session 11 may linger in the variables.
    doc.LoadData();
    EXPECT_TRUE(doc.m_rows.isEmpty());
    doc.Rebuild();
    for (const char* name : {"#task_ID", "#thread_ID", "#computer", "#user", "#op_time"})
        EXPECT_TRUE(doc.GetPrintVariable(QLatin1String(name)).isEmpty()) << name;
    // The failed lookup leaves the requested number as it was instead of resetting it to 0.
    EXPECT_EQ(doc.m_task.nTask, 99);
}

TEST_P(OperationLogTest, DeletingKeepsTheRunningSessionAndIsLogged)
{
    const int running = BeginSession();
    // The seeded sessions go up to 13, so a higher number shows that the running session has a row
    // of its own and shares none of theirs.
    ASSERT_GT(running, 13);
    CKxLogDoc doc;
    doc.m_pDb = Db();

    // Without the log right nothing goes.
    KxTabState().SetRightsText(QString());
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(LgU("当前操作员没有此项功能的操作权限！"), IDOK, MB_ICONHAND);
        bool kept = true;
        // A refusal returns -1, distinct from 0 for nothing deleted. The flag starts out true so
        // that the check below proves the call wrote it.
        EXPECT_EQ(doc.DeleteSessions({9, 10}, &kept), -1);
        EXPECT_FALSE(kept);
        prompt.Verify();
    }
    EXPECT_EQ(Count(QStringLiteral("KxTask"), QStringLiteral("Where nTask In (9,10)")), 2);

    KxTabState().SetRightsText(QStringLiteral("0013"));
    bool kept = false;
    // The running session stands between the two others, so skipping it must not end the work
    // early: 9 and 10 both go, the result is 2, and the flag reports that one was kept.
    EXPECT_EQ(doc.DeleteSessions({9, running, 10}, &kept), 2);
    EXPECT_TRUE(kept);
    EXPECT_EQ(Count(QStringLiteral("KxTask"), QStringLiteral("Where nTask In (9,10)")), 0);
    EXPECT_EQ(Count(QStringLiteral("KxLog"), QStringLiteral("Where nTask In (9,10)")), 0);
    EXPECT_EQ(Count(QStringLiteral("KxTask"), QStringLiteral("Where nTask=%1").arg(running)), 1);
    // The deletion is itself logged, as function 11 under the running session, which is therefore
    // the one place where its trace survives.
    EXPECT_EQ(Count(QStringLiteral("KxLog"), QStringLiteral("Where nTask=%1 And nTaskID=11").arg(running)), 1);
    QStringList notes[1];
    Db()->QueryStringColumns(QStringLiteral("Select sNote From KxLog Where nTaskID=11"), notes, 1);
    // The note ends in a blank, which the text column does not give back.
    EXPECT_EQ(notes[0], QStringList({LgU("清除任务：9 10")}));
    // 李四 and 赵六 have nothing left in the log.
    QStringList names;
    // Sorted on reading, since the order of the names does not matter here. Operators whose last
    // operation went with the deleted sessions must drop out of the list the filter offers.
    GetLogOpNames(&names, Db());
    names.sort();
    EXPECT_FALSE(names.contains(LgU("李四(103)")));
    EXPECT_FALSE(names.contains(LgU("赵六(105)")));
    EXPECT_TRUE(names.contains(LgU("张三(102)")));
    EXPECT_TRUE(names.contains(LgU("王五(104)")));

    // The running session alone: nothing deleted, nothing logged.
    EXPECT_EQ(doc.DeleteSessions({running}, &kept), 0);
    EXPECT_TRUE(kept);
    // The one entry is that of the earlier deletion; a second would mean that a call which deleted
    // nothing was logged.
    EXPECT_EQ(Count(QStringLiteral("KxLog"), QStringLiteral("Where nTaskID=11")), 1);
}

TEST_P(OperationLogTest, FiltersAndSessionAreRememberedInTheOpenModeLines)
{
    // Both factories are null because the template opens nothing here; the documents are made by
    // hand and only linked to it.
    CKxDocTemplate docTemplate(308, nullptr, nullptr, 990, false);
    CKxLogDoc doc;
    doc.m_pTemplate = &docTemplate;
    doc.m_nTemplate = 990;
    {
        // A first opening: the current month, two blanks after it.
        KxClock::Scoped clock(QDateTime(QDate(2005, 3, 20), QTime(9, 0)));
        doc.ResetDocument();
    }
    EXPECT_EQ(doc.m_strDateFilter, QStringLiteral("200503  "));
    EXPECT_EQ(doc.m_task.nTask, 0);
    EXPECT_EQ(doc.m_strHelpTopic, LgU("操作日志"));

    doc.m_strDateFilter = QStringLiteral("2005");
    doc.m_strComputerFilter = QStringLiteral("PC-A");
    doc.m_strModuleFilter = LgU("0 管理");
    doc.m_task.nTask = 9;
    doc.SaveOpenMode();
    QStringList lines;
    Env().LoadDocOpenModes(990, 0, lines);
    ASSERT_EQ(lines.size(), 9);
    // The first three of the nine lines are not the log's own filters and are skipped. Then come
    // the date, the computer, two empty lines for operator and function, the module and the
    // session number.
    EXPECT_EQ(lines.mid(3), QStringList({"2005", "PC-A", "", "", LgU("0 管理"), "9"}));

    CKxLogDoc again;
    again.m_pTemplate = &docTemplate;
    again.m_nTemplate = 990;
    // No clock is fixed this time: the year 2005 can come only from the stored lines, which thus
    // take precedence over the current month.
    again.ResetDocument();
    EXPECT_EQ(again.m_strDateFilter, QStringLiteral("2005"));
    EXPECT_EQ(again.m_strModuleFilter, LgU("0 管理"));
    EXPECT_EQ(again.m_task.nTask, 9);

    // Starts out true, so that the check shows the call clearing it and keeping command 43007 for
    // the log.
    bool remove = true;
    QString text;
    again.GetCommandText(43007, remove, text);
    EXPECT_FALSE(remove);
    EXPECT_EQ(text, LgU("删除"));
}

// Adds the real window to the seeded log. Open goes through the form catalogue and the document
// template as the program does, and the helpers then work on the frame it left in m_frame.
class OperationLogWindowTest : public OperationLogTest
{
protected:
    void PrepareForms() override
    {
        OperationLogTest::PrepareForms();
        m_gl = std::make_unique<CGlDataType>();
        m_gl->Register();
        SetKxLogFrameFactory(CKxLogChildFrm::Factory());
    }
    void TearDown() override
    {
        // The templates are cleared while the registered data type still exists, and only then is
        // it released; the base class follows last.
        KxClearDocTemplates();
        m_gl.reset();
        OperationLogTest::TearDown();
    }
    // Opens the log as of 20 March 2005, 11:00, and waits until its window can take input. Returns
    // null when the entry is not found, the opening is refused, the frame is of another type or
    // the window does not appear. Callers must check the result before using the helpers, which go
    // through m_frame.
    CKxLogDoc* Open()
    {
        m_gl->RebuildCatalogue();
        CFormEntry entry;
        if (!CFormDataType::FindFormEntry(entry, 990, 0))
            return nullptr;
        CKxLogDoc* doc = nullptr;
        {
            KxClock::Scoped clock(QDateTime(QDate(2005, 3, 20), QTime(11, 0)));
            doc = dynamic_cast<CKxLogDoc*>(CFormDataType::FindDocTemplate(990)->OpenFormEntry(entry, 1, true));
        }
        if (!doc)
            return nullptr;
        m_frame = dynamic_cast<CKxLogChildFrm*>(doc->m_pFrame);
        if (!m_frame)
            return nullptr;
        m_frame->resize(900, 640);
        m_frame->show();
        if (!QTest::qWaitForWindowExposed(m_frame))
            return nullptr;
        // Keyboard focus works only in the active window; the combo and list keys sent later
        // depend on it.
        QApplication::setActiveWindow(m_frame);
        KxTest::Pump();
        return doc;
    }
    // Looked up through m_frame on each call, so it follows the frame of the latest opening. Valid
    // only after Open has succeeded.
    CKxLogTaskList* List() const { return m_frame->GetLogView()->GetTaskList(); }
    QStringList ListNumbers() const
    {
        QStringList numbers;
        for (int r = 0; r < List()->GetRowCount(); ++r)
            numbers << List()->GetItemText(r, 0);
        return numbers;
    }
    void ClickRow(const QString& number, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        for (int r = 0; r < List()->GetRowCount(); ++r) {
            if (List()->GetItemText(r, 0) == number) {
                QTreeWidgetItem* item = List()->topLevelItem(r);
                List()->scrollToItem(item); // as the user scrolls to it
                // The item's rectangle is in viewport coordinates, hence the click goes to the
                // viewport. It is taken after the scrolling, which moves the item.
                QTest::mouseClick(List()->viewport(), Qt::LeftButton, mods, List()->visualItemRect(item).center());
                return;
            }
        }
        ADD_FAILURE() << "no row " << number.toStdString();
    }
    // Chooses the entry of a combo with the arrow keys, as a user would.
    void ChooseByKeys(int id, const QString& text)
    {
        QComboBox* combo = m_frame->GetLogView()->Combo(id);
        const int target = combo->findText(text);
        // Without this check the loop below would never end: for a missing text the target is -1,
        // and Key_Up cannot move the combo above its first entry.
        ASSERT_GE(target, 0) << text.toStdString();
        combo->setFocus();
        // The index is read again after each key, and the entries passed on the way are selected
        // in turn, so the view filters by them too before the target is reached.
        while (combo->currentIndex() != target)
            QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    }

    std::unique_ptr<CGlDataType> m_gl;
    // Not owned: the frame comes from the document that Open returned, and the tests close it
    // themselves.
    CKxLogChildFrm* m_frame = nullptr;
};

TEST_P(OperationLogWindowTest, ListsFiltersShowsAndDeletesSessions)
{
    // Begun before the window opens, so that the list includes the running session.
    const int running = BeginSession();
    const QString runningText = QString::number(running);
    CKxLogDoc* doc = Open();
    ASSERT_TRUE(doc);

    // The first opening shows the current month; the two blanks found no day and are cut.
    EXPECT_EQ(doc->m_strDateFilter, QStringLiteral("200503"));
    // The filter 200503 is spread over three combos: 1065 shows the year, 1001 the month, and 1066
    // stays on its first entry because no day was given.
    CKxLogView* view = m_frame->GetLogView();
    EXPECT_EQ(view->Combo(1065)->currentText(), QStringLiteral("2005"));
    EXPECT_EQ(view->Combo(1001)->currentText(), QStringLiteral("03"));
    EXPECT_EQ(view->Combo(1066)->currentIndex(), 0);
    EXPECT_TRUE(view->Combo(1066)->isEnabled());
    // Session 11 also began in March 2005 but is missing, having logged nothing.
    EXPECT_EQ(ListNumbers(), QStringList({"9", "10", runningText}));

    // Choosing a session shows its operations below.
    ClickRow(QStringLiteral("9"));
    EXPECT_EQ(doc->m_task.nTask, 9);
    ASSERT_EQ(doc->m_rows.size(), 2);
    // With the ordinary columns the time is the first cell of a row; with all fourteen shown it is
    // the sixth.
    EXPECT_EQ(doc->m_rows[0].value(0), QStringLiteral("14:30:05"));
    EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#op_time")), LgU("2005年03月15日14:30:05至16:00:10"));
    KxTest::SaveScreenshot(m_frame, QStringLiteral("operation_log_session"));

    // The module narrows the functions and the sessions; a function narrows them further.
    ChooseByKeys(1070, LgU("0 管理"));
    EXPECT_EQ(doc->m_strModuleFilter, LgU("0 管理"));
    // The running session stays listed under module 0, so by now it has an operation numbered 0 to
    // 99 of its own.
    EXPECT_EQ(ListNumbers(), QStringList({"9", "10", runningText}));
    ChooseByKeys(1069, LgU("12 新建文档"));
    EXPECT_EQ(ListNumbers(), QStringList({"10"}));
    ChooseByKeys(1069, QString());
    // No year: every session with operations.
    ChooseByKeys(1065, QString());
    EXPECT_TRUE(doc->m_strDateFilter.isEmpty());
    // A month means nothing without a year, so emptying the year disables the month combo as well.
    EXPECT_FALSE(view->Combo(1001)->isEnabled());
    // Sessions 12 and 13 are still held back by the module filter, their operations being 800 and
    // 799; they appear once the module is emptied below.
    EXPECT_EQ(ListNumbers(), QStringList({"9", "10", runningText}));
    ChooseByKeys(1070, QString());
    EXPECT_EQ(ListNumbers(), QStringList({"9", "10", "12", "13", runningText}));
    KxTest::SaveScreenshot(m_frame, QStringLiteral("operation_log_all_sessions"));

    // Deleting a selection that holds the running session deletes the others only.
    ClickRow(QStringLiteral("9"));
    ClickRow(QStringLiteral("10"), Qt::ControlModifier);
    ClickRow(runningText, Qt::ControlModifier);
    // With several sessions selected there is no single one to show, and the document falls back
    // to session 0.
    EXPECT_EQ(doc->m_task.nTask, 0);
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(LgU("真的要删除吗？"), IDYES, MB_ICONQUESTION);
        prompt.ExpectMessage(LgU("不能删除当前任务！"), IDOK);
        QTest::keyClick(List(), Qt::Key_Delete);
        prompt.Verify();
    }
    EXPECT_EQ(ListNumbers(), QStringList({"12", "13", runningText}));
    // The session that was kept is now the only one selected, so the document moves from 0 to it
    // and shows its operations.
    EXPECT_EQ(List()->GetSelectedTexts(), QStringList({runningText}));
    EXPECT_EQ(doc->m_task.nTask, running);
    EXPECT_EQ(Count(QStringLiteral("KxLog"), QStringLiteral("Where nTaskID=11 And nTask=%1").arg(running)), 1);
    KxTest::SaveScreenshot(m_frame, QStringLiteral("operation_log_deleted"));

    // Anything but Yes keeps them.
    ClickRow(QStringLiteral("12"));
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(LgU("真的要删除吗？"), IDNO);
        QTest::keyClick(List(), Qt::Key_Delete);
        prompt.Verify();
    }
    EXPECT_EQ(ListNumbers(), QStringList({"12", "13", runningText}));
    // The frame's 删除 button asks the list too.
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(LgU("真的要删除吗？"), IDCANCEL);
        QAction* button = nullptr;
        // The button is found by the command number in its data, not by its label, which is
        // checked separately.
        for (QAction* a : m_frame->GetToolBar()->actions())
            if (a->data().toInt() == 43007)
                button = a;
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), LgU("删除"));
        button->trigger();
        prompt.Verify();
    }
    EXPECT_EQ(ListNumbers(), QStringList({"12", "13", runningText}));

    // Closing remembers the filters and the session; the next opening comes back to them.
    m_frame->close();
    // Lets the closing finish before the stored lines are read.
    KxTest::Pump();
    QStringList lines;
    Env().LoadDocOpenModes(990, 0, lines);
    // The filters were all emptied above, and 12 is the session still selected after the two
    // declined deletions.
    EXPECT_EQ(lines.mid(3), QStringList({"", "", "", "", "", "12"}));
    doc = Open();
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->m_strDateFilter.isEmpty());
    EXPECT_EQ(List()->GetSelectedTexts(), QStringList({"12"}));
    EXPECT_EQ(doc->m_task.nTask, 12);
    EXPECT_EQ(doc->m_rows.value(0).value(3), QStringLiteral("y"));
    m_frame->close();
}

// Filters read back from the open-mode lines that the log cannot offer are dropped: a date of
// five digits, a computer that never logged, a month the year has no session in.
TEST_P(OperationLogWindowTest, StoredFiltersTheLogCannotOfferAreDropped)
{
    // Only the part that does not fit is dropped. For 200512 the year stays and the month goes, as
    // no session began in December 2005, which lists 9, 10 and 13. An unknown computer PC-X is
    // dropped while the year beside it holds. No session is begun here, so only seeded ones can
    // appear.
    const struct
    {
        const char *date, *computer, *expectedDate;
        QStringList listed;
    } cases[] = {
        {"20050", "", "", {"9", "10", "12", "13"}},
        {"2005", "PC-X", "2005", {"9", "10", "13"}},
        {"200512", "", "2005", {"9", "10", "13"}},
        {"20050315", "PC-A", "20050315", {"9"}},
    };
    for (const auto& c : cases) {
        // Three leading lines, then the five filters and session 0, in the order in which the
        // document saves them.
        ASSERT_TRUE(Env().SaveDocOpenModes(990, 0, {"0", "", "0", LgU(c.date), LgU(c.computer), "", "", "", "0"}));
        CKxLogDoc* doc = Open();
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->m_strDateFilter, LgU(c.expectedDate)) << c.date;
        // Only the last case lists a single session, and it is also the only one whose stored
        // computer is kept.
        EXPECT_EQ(doc->m_strComputerFilter, c.listed.size() == 1 ? QStringLiteral("PC-A") : QString()) << c.date;
        EXPECT_EQ(ListNumbers(), c.listed) << c.date << " " << c.computer;
        m_frame->close();
        // The frame must be gone before the next round stores new lines and opens the log again.
        KxTest::Pump();
    }
}

TEST_P(OperationLogWindowTest, RefusedWhileTheLogSwitchIsOff)
{
    // Set before the opening, because the refusal comes while the document is being opened and not
    // from the window.
    Env().m_nLogSwitch = 0;
    CScriptedPrompt prompt;
    prompt.ExpectMessage(LgU("日志开关未打开！"), IDOK, MB_ICONHAND);
    EXPECT_EQ(Open(), nullptr);
    prompt.Verify();
    // A refused document must not stay behind in its template's list.
    EXPECT_TRUE(CFormDataType::FindDocTemplate(990)->GetDocuments().isEmpty());
}

} // namespace

// Parameterised tests run only for suites that are instantiated. The window fixture is a suite of
// its own although it derives from the other, so it needs its own line.
KX_INSTANTIATE_BACKENDS(OperationLogTest);
KX_INSTANTIATE_BACKENDS(OperationLogWindowTest);

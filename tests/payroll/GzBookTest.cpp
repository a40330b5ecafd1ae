// The payroll data table on every back end: where clauses with whole employee and style codes,
// reads and sums, the month copy with its pruning, and the carry into a new year.

#include "PayrollFixture.h"

#include "CaculateChild.h"
#include "FormDefinition.h"
#include "KxTransaction.h"

#include <QProcess>

// Takes the payroll month table GzBook through its main uses on a real database: rows are put in,
// found through generated where clauses, summed, copied into the next month and carried into the
// file of a new year. Rows turns the stored data into one line of text, so a test can state its
// result as a single string. Employee dates and item copy flags decide what a copy keeps, so they
// are stored before it runs. The last two tests have a fixture of their own; they kill a helper
// process in mid-work and read what it left behind.
class GzBookTest : public PayrollTest
{
protected:
    // T:KNO:XM:My of every row, in that order.
    QString Rows(const QString& where = QString(), CKxDatabase* db = nullptr)
    {
        CGzBookRowArray rows;
        // The fixed order makes the joined text comparable; without it a back end may return the
        // rows in any order.
        CGzBookRow().SelectRows(db ? db : Db(), where, QStringLiteral("Order By T,KNO,XM"), rows);
        QStringList texts;
        for (const CGzBookRow& r : rows)
            texts.append(r.T + u':' + r.KNO + u':' + r.XM + u':' + QString::number(r.My));
        return texts.join(u',');
    }
};

// The amounts are 1, 2, 4 and 8, so a sum names the rows that matched: 11 can only be 1+2+8.
// Employee, item and style codes must match whole, while department and agency codes also take in
// longer codes that begin with them.
TEST_P(GzBookTest, WhereClausesMatchFlatCodesWhole)
{
    EXPECT_EQ(BuildGzBookWhere(false, QString(), QString(), QString(), QString(), QString(), QString(), QString()),
              QString());
    Put("200501", "01", "1", 1, "0101", "1", "01");
    Put("200501", "011", "1", 2, "0102", "10", "0101");
    Put("200501", "01", "10", 4, "02", "1", "");
    Put("200502", "01", "1", 8, "0101", "1", "01");
    const auto sum = [&](const char* period, const char* employee, const char* deps, const char* item,
                         const char* style, const char* agency) {
        return Sum(BuildGzBookWhere(true, QString::fromLatin1(period), QString(), QString::fromLatin1(employee),
                                    QString::fromLatin1(deps), QString::fromLatin1(item), QString::fromLatin1(style),
                                    QString::fromLatin1(agency), Db()));
    };
    // The rows of 1 and 4. A match on the beginning of the code would also take employee 011 and
    // give 7.
    EXPECT_EQ(sum("200501", "01", "", "", "", ""), 5);
    EXPECT_EQ(sum("2005", "011", "", "", "", ""), 2);
    EXPECT_EQ(sum("2005", "", "", "1", "", ""), 11);
    EXPECT_EQ(sum("2005", "", "", "", "1", ""), 13);
    EXPECT_EQ(sum("", "", "01", "", "", ""), 11);
    // A semicolon separates several departments: 2 comes from 0102 and 4 from 02.
    EXPECT_EQ(sum("", "", "0102;02", "", "", ""), 6);
    EXPECT_EQ(sum("", "", "", "", "", "01"), 11);
    // A quote in a code stays a value.
    EXPECT_EQ(sum("", "01' Or '1'='1", "", "", "", ""), 0);
    // Only an upper bound is given, and it is a year. As text 200501 sorts after 2005, so
    // comparing the whole month would lose every row; cut to four characters, all match:
    // 1+2+4+8=15.
    const QString range = BuildGzBookRangeWhere(false, QString(), QStringLiteral("2005"), QString(), QString(),
                                                QString(), QString(), QString(), QString(), Db());
    // A year bound compares the first four characters of the month.
    EXPECT_TRUE(range.contains(QStringLiteral(",4)<='2005'"))) << range.toStdString();
    EXPECT_EQ(Sum(range), 15);
    EXPECT_EQ(Sum(BuildGzBookRangeWhere(false, QStringLiteral("200502"), QStringLiteral("200502"), QString(), QString(),
                                        QString(), QString(), QString(), QString(), Db())),
              8);
}

TEST_P(GzBookTest, AmountsAreStoredToTheCentAndSummed)
{
    Put("200501", "001", "01", 1234.567);
    Put("200501", "001", "02", 10, "", "", "01");
    Put("200502", "001", "01", 100, "", "", "01");
    Put("200501", "002", "01", 3);
    EXPECT_DOUBLE_EQ(Db()->QueryDoubleAndCount(QStringLiteral("MY From GzBook Where XM='01' And T='200501' And KNO='001'")),
                     1234.57);
    CGzBookRowArray sums;
    // Four rows make three pairs of employee and item, because 001 has item 01 in both months:
    // 1234.57+100=1334.57.
    ASSERT_EQ(CGzBookRow().SumByEmployeeAndItem(Db(), false, QStringLiteral("200501"), QStringLiteral("200502"), QString(),
                                                QString(), QString(), QString(), QString(), sums),
              3);
    EXPECT_EQ(sums[0].KNO, QStringLiteral("001"));
    EXPECT_EQ(sums[0].XM, QStringLiteral("01"));
    EXPECT_DOUBLE_EQ(sums[0].My, 1334.57);
    CGzBookRowArray agencies;
    ASSERT_EQ(CGzBookRow().SumRows(Db(), QStringLiteral("KNO"), true, true, QString(), agencies), 2);
    EXPECT_EQ(agencies[0].T, QStringLiteral("200501"));
    CKxTabArray employees;
    // Employee 001 has a row in this month, yet the result is 0: the function returns employee
    // records, and none is stored so far.
    EXPECT_EQ(SelectEmployeesWithRows(Db(), QStringLiteral("200502"), QStringLiteral("200502"), QString(), QString(),
                                      QString(), QString(), QString(), &employees),
              0);
    StoreEmployee("001");
    StoreEmployee("002");
    StoreEmployee("003");
    EXPECT_EQ(SelectEmployeesWithRows(Db(), QStringLiteral("200501"), QStringLiteral("200501"), QString(), QString(),
                                      QString(), QString(), QString(), &employees),
              2);
    // sums[2] belongs to 002 and sums[0] to 001. The records take over that order, and none is
    // lost or doubled.
    OrderRecordsByRows(employees, {sums[2], sums[0]});
    ASSERT_EQ(employees.GetSize(), 2);
    EXPECT_EQ(employees[0].CodeValue(), QStringLiteral("002"));
}

// StoreEmployee takes the code, the first month and the month of leaving; the last argument of
// Item marks it for copying. 200502 gets 001, who has no dates, and 003, who starts then. 002
// leaves in that month and 004 starts a month later, so the first month counts as paid and the
// leaving month does not.
TEST_P(GzBookTest, ACopyDropsUncopiedItemsAndEmployeesNoLongerPaid)
{
    StoreItem(Item("01", "工资", 10, 0, 0, 1));
    StoreItem(Item("02", "加班", 10, 0, 0, 0));
    StoreEmployee("001");
    StoreEmployee("002", "", "200502");
    StoreEmployee("003", "200502");
    StoreEmployee("004", "200503");
    for (const char* e : {"001", "002", "003", "004"}) {
        Put("200501", e, "01", 100);
        Put("200501", e, "02", 7);
    }
    ASSERT_TRUE(CopyGzSheet(Db(), QStringLiteral("200501"), QStringLiteral("200502")));
    EXPECT_EQ(Rows(QStringLiteral("Where T='200502'")), QStringLiteral("200502:001:01:100,200502:003:01:100"));
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("GzBook"), QString(), QStringLiteral("Where T='200501'")), 8);
    EXPECT_EQ(Rows(QStringLiteral("Where T='200502' And BNO='ACC001'")), QStringLiteral("200502:001:01:100"));
}

TEST_P(GzBookTest, AFailedPruneLeavesTheMonthEmpty)
{
    StoreItem(Item("01", "工资", 10));
    Put("200501", "001", "01", 100);
    // Without the employees table the prune fails: the copied rows go with it.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table GzEmpl")));
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错！"));
    EXPECT_FALSE(CopyGzSheet(Db(), QStringLiteral("200501"), QStringLiteral("200502")));
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("GzBook"), QString(), QStringLiteral("Where T='200502'")), 0);
}

// Only the last month is used, with its 100, and not the 90 of 200511. The rules of the monthly
// copy then apply to 200601: item 02 is not marked for copying and 002 leaves in that month, so
// one of December's four rows remains.
TEST_P(GzBookTest, TheLastMonthBecomesJanuaryOfTheNewYear)
{
    StoreItem(Item("01", "工资", 10, 0, 0, 1));
    StoreItem(Item("02", "加班", 10, 0, 0, 0));
    StoreEmployee("001");
    StoreEmployee("002", "", "200601");
    StoreEmployee("003", "200602");
    Put("200511", "001", "01", 90);
    for (const char* e : {"001", "002"}) {
        Put("200512", e, "01", 100);
        Put("200512", e, "02", 7);
    }
    CKxDatabase* target = OpenDatabase(MakeExtraDatabase());
    ASSERT_TRUE(target);
    ASSERT_TRUE(target->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)")));
    ASSERT_TRUE(target->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2006,0)")));
    ASSERT_TRUE(CreateGzTables(target));
    // The new file's items, as the new year's copy of the code lists leaves them.
    ASSERT_TRUE(Item("01", "工资", 10, 0, 0, 1).InsertRecord(target, 0));
    ASSERT_TRUE(Item("02", "加班", 10, 0, 0, 0).InsertRecord(target, 0));
    QString message;
    ASSERT_TRUE(CarryGzBookIntoNewYear(Db(), target, &message)) << message.toStdString();
    EXPECT_EQ(Rows(QString(), target), QStringLiteral("200601:001:01:100"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO) From GzEmpl Order By KNO"), target), QStringLiteral("001"));
    // The old file keeps its year.
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("GzBook")), 5);
}

// Rows that already lie in the new year or later are moved, and December is then not turned into
// January: the target gets 110, not 100. The move succeeds or fails as a whole, so after a refusal
// both files are as before and the call can be repeated once the row is corrected.
TEST_P(GzBookTest, RowsOfTheNewYearMoveAndStayWhenTheTargetRefusesThem)
{
    StoreEmployee("001");
    Put("200512", "001", "01", 100);
    Put("200601", "001", "01", 110);
    Put("200701", "bad", "01", 120);
    CKxDatabase* target = OpenDatabase(MakeExtraDatabase());
    ASSERT_TRUE(target);
    ASSERT_TRUE(target->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)")));
    ASSERT_TRUE(target->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2006,0)")));
    ASSERT_TRUE(CreateGzTables(target));
    // A target that refuses one of the rows.
    ASSERT_TRUE(target->Execute(QStringLiteral("Drop Table GzBook")));
    // The CHECK refuses only the code bad. The row of 200601 would be accepted by itself, so the
    // zero counts below show that nothing is kept when one row fails.
    ASSERT_TRUE(target->Execute(QStringLiteral("CREATE TABLE GzBook(T Char(8),HDO CHAR(14),KNO Char(10),DW Char(20),"
                                               "XM Char(4),XMC Char(4),BANK Char(10),BNO Char(40),My Double,SY Char(40),"
                                               "CHECK (KNO<>'bad'))")));
    QString message;
    EXPECT_FALSE(CarryGzBookIntoNewYear(Db(), target, &message));
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("GzBook")), 3);
    EXPECT_EQ(target->CountRecords(QStringLiteral("GzBook")), 0);
    EXPECT_EQ(target->CountRecords(QStringLiteral("GzEmpl")), 0);

    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GzBook Set KNO='002' Where KNO='bad'")));
    ASSERT_TRUE(CarryGzBookIntoNewYear(Db(), target, &message)) << message.toStdString();
    EXPECT_EQ(Rows(QString(), target), QStringLiteral("200601:001:01:110,200701:002:01:120"));
    EXPECT_EQ(Rows(), QStringLiteral("200512:001:01:100"));
}

TEST_P(GzBookTest, NothingIsCarriedFromAFileWithoutPayroll)
{
    StoreEmployee("001");
    CKxDatabase* target = OpenDatabase(MakeExtraDatabase());
    ASSERT_TRUE(target);
    ASSERT_TRUE(target->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)")));
    ASSERT_TRUE(target->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2006,0)")));
    ASSERT_TRUE(CreateGzTables(target));
    // Having no rows to carry is a success, and the stored employee is then not carried either.
    ASSERT_TRUE(CarryGzBookIntoNewYear(Db(), target));
    EXPECT_EQ(target->CountRecords(QStringLiteral("GzEmpl")), 0);
}

TEST_P(GzBookTest, SheetTitles)
{
    EXPECT_EQ(GetGzSheetTitle(0, false), QStringLiteral("工资表"));
    EXPECT_EQ(GetGzSheetTitle(9, false), QStringLiteral("样式汇总表"));
    EXPECT_EQ(GetGzSheetTitle(0, true), QStringLiteral("工资表"));
    EXPECT_EQ(GetGzSheetTitle(7, true), QStringLiteral("年度单项工资表"));
}

KX_INSTANTIATE_BACKENDS(GzBookTest);

// Separate from GzBookTest so that each can be instantiated for its own back ends: these tests
// need a database that a second process can open from Params().database.
class GzBookFaultTest : public PayrollTest
{
};

TEST_P(GzBookFaultTest, AKilledCopyLeavesTheMonthEmptyOrWhole)
{
    StoreItem(Item("01", "工资", 10, 0, 0, 1));
    StoreItem(Item("02", "加班", 10, 0, 0, 0));
    for (int i = 1; i <= 400; ++i) {
        const QByteArray code = QString::asprintf("%03d", i).toLatin1();
        StoreEmployee(code.constData(), "", i % 4 == 0 ? "200502" : "");
        Put("200501", code.constData(), "01", i);
        Put("200501", code.constData(), "02", i);
    }
    // One copied item for 400 employees, less the 100 whose number divides by 4 and who leave in
    // 200502. A copy cut off before its pruning would show 400.
    const int whole = 300;
    for (int round = 0; round < 3; ++round) {
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QStringLiteral(KX_GZ_COPY_HELPER), {Params().database});
        ASSERT_TRUE(helper.waitForStarted(10000));
        // Killed right after its (round+1)th copy, within the copy that follows.
        for (int copies = 0; copies <= round; ++copies) {
            // A read may bring only part of a line, hence the loop until a whole one is there. If
            // the helper ends or hangs, the wait fails and the test stops instead of blocking.
            while (!helper.canReadLine())
                ASSERT_TRUE(helper.waitForReadyRead(30000)) << "round " << round;
            const QByteArray line = helper.readLine();
            ASSERT_TRUE(line.startsWith("copied")) << line.constData();
        }
        helper.kill(); // no clean-up of any kind
        // The process must be gone before the count, or it could still be writing.
        helper.waitForFinished(10000);
        const int rows = Db()->CountRecords(QStringLiteral("GzBook"), QString(), QStringLiteral("Where T='200502'"));
        EXPECT_TRUE(rows == 0 || rows == whole) << "round " << round << ": " << rows;
    }
}

// Before and after a save, item 01 has one amount in all 5000 rows, so a month that mixes the two
// states shows two different amounts.
TEST_P(GzBookFaultTest, AKilledSheetSaveLeavesTheMonthWhollyOldOrWhollyNew)
{
    constexpr int kEmployees = 5000;
    ASSERT_TRUE(CreateFormTables(Db()));
    StoreItem(Item("01", "工资", 10));
    StoreItem(Item("02", "奖金", 10));
    StoreStyle("1", "01;02");
    {
        // One transaction takes all employees and rows, and the block closes it before the helper
        // opens the database.
        CKxTransaction tx(Db());
        ASSERT_TRUE(tx.IsActive());
        for (int i = 1; i <= kEmployees; ++i) {
            const QByteArray code = QString::asprintf("%05d", i).toLatin1();
            StoreEmployee(code.constData());
            Put("200503", code.constData(), "01", 5, "", "1");
            Put("200503", code.constData(), "02", 1, "", "1");
        }
        ASSERT_TRUE(tx.Commit());
    }
    const QString month = QStringLiteral("Where T='200503' And XM='01'");
    // The rounds share one database, so each starts from what the last kill left. round % 3 runs
    // through 0, 1 and 2, which gives one to three finished saves.
    for (int round = 0; round < 50; ++round) {
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QStringLiteral(KX_GZ_SAVE_HELPER), {Params().database});
        ASSERT_TRUE(helper.waitForStarted(10000));
        // Killed right after one, two or three saves, within the save that follows.
        for (int saves = 0; saves <= round % 3; ++saves) {
            while (!helper.canReadLine())
                ASSERT_TRUE(helper.waitForReadyRead(60000)) << "round " << round;
            const QByteArray line = helper.readLine();
            ASSERT_TRUE(line.startsWith("saved")) << line.constData();
        }
        helper.kill(); // no clean-up of any kind
        helper.waitForFinished(10000);
        // The row count is needed beside the check on amounts: a save cut off halfway could leave
        // fewer rows that still agree on one amount.
        EXPECT_EQ(Db()->CountRecords(QStringLiteral("GzBook"), QString(), month), kEmployees) << "round " << round;
        EXPECT_EQ(Column(QStringLiteral("Select Count(*) From (Select Distinct my From GzBook ") + month
                         + QStringLiteral(") d")),
                  QStringLiteral("1"))
            << "round " << round;
        EXPECT_EQ(Db()->CountRecords(QStringLiteral("GzBook"), QString(), QStringLiteral("Where T='200503' And XM='02'")),
                  kEmployees)
            << "round " << round;
    }
}

KX_INSTANTIATE_FILE_BACKEND(GzBookFaultTest);

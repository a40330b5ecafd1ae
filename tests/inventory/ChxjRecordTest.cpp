// Sales prices and planned stock levels per effective date: the value in force on a day,
// the table of a date saved whole by its maker and under its right, refused when reviewed or
// older than the latest, and carried into a new year as one table of its first day.

#include "AccountingPeriods.h"
#include "ChxjRecord.h"
#include "InventoryFixture.h"
#include "OperatingEnvironment.h"

// Drives the saving, look-up, review, re-dating and yearly carry of CChxjRecord, and compares the
// stored rows, the returned messages and the log notes with exact expectations. Kind 0 holds
// prices and kind 1 stock levels, and both tables exist before a test starts, with January 2005
// closed. Tests build rows with Row, store them through Save as operator 101 and read them back
// through PriceOn or plain SQL. Rights and operator are shared state, so a test that changes them
// must set them again before its later steps.
class ChxjRecordTest : public InventoryTest
{
protected:
    void PrepareDatabase() override
    {
        for (int kind : {0, 1})
            ASSERT_TRUE(CChxjRecord::CreateTable(Db(), kind));
        ASSERT_TRUE(CAccountingPeriods(Db(), 7).CreateTable());
        OpenYear(2005, 1);
    }
    // The maker in OPR[0] is the fixture's own operator, 101; a test that needs another maker
    // overwrites it afterwards. CHZ, the class, stays unset unless the caller fills it.
    static CChxjRecord Row(const char* item, const char* kind, double price, const char* date, int unit = 0)
    {
        CChxjRecord r;
        r.KNO = QString::fromLatin1(item);
        r.CHX = QString::fromLatin1(kind);
        r.PR = price;
        r.T = QString::fromLatin1(date);
        r.DW = unit;
        r.OPR[0] = QStringLiteral("101");
        return r;
    }
    // Asks for item A in unit 0 only. The result -1 means the look-up did not find exactly one
    // row, so no price and several prices look the same here.
    double PriceOn(const char* date, CKxDatabase* db = nullptr)
    {
        CChxjRecord r;
        CChxjRecordArray found;
        if (r.LookupItem(db ? db : Db(), 0, QStringLiteral("A"), 0, QString::fromLatin1(date), &found) != 1)
            return -1;
        return found[0].PR;
    }
    // An empty result means saved; a refusal shows only through the text that SaveTable puts in
    // the message. The first empty argument is the class, and leaving it empty saves across all
    // classes.
    QString Save(int kind, const char* date, const CChxjRecordArray& rows)
    {
        QString message;
        return CChxjRecord::SaveTable(Db(), kind, QString(), QString(), QString::fromLatin1(date), rows, &message)
                   ? QString()
                   : message;
    }

};

TEST_P(ChxjRecordTest, ThePriceInForceOnADay)
{
    // Both rights are needed because this test saves both kinds; 0781 alone is enough for the
    // price saves of the other tests.
    GrantRights({"0781", "0783"});
    // The two rows differ only in unit and price. If the look-up ignored the unit, PriceOn would
    // find two rows and return -1 instead of 10.
    EXPECT_EQ(Save(0, "20050215", {Row("A", "1", 10, "20050215"), Row("A", "1", 99, "20050215", 1)}), QString());
    EXPECT_EQ(Save(0, "20050301", {Row("A", "1", 12, "20050301")}), QString());
    // A price holds from its date until the next table: the 14th lies before the first table and
    // finds nothing, the 20th still gets the 10 of the 15th, and an empty date takes the latest
    // price, 12.
    const struct
    {
        const char* date;
        double price;
    } cases[] = {{"20050214", -1}, {"20050215", 10}, {"20050220", 10}, {"20050301", 12}, {"", 12}};
    for (const auto& c : cases)
        EXPECT_EQ(PriceOn(c.date), c.price) << c.date;

    // The first array receives the table of the date itself, the second the prices it replaced: 10
    // for unit 0 and 99 for unit 1, both from 20050215.
    CChxjRecordArray around[2];
    CChxjRecord reader;
    reader.ReadAtDate(Db(), 0, QString(), QString(), QStringLiteral("20050301"), around);
    ASSERT_EQ(around[0].size(), 1);
    EXPECT_EQ(around[0][0].PR, 12);
    ASSERT_EQ(around[1].size(), 2) << "the earlier price of each unit";
    // Stock levels group without the unit: the later row wins whatever its unit.
    EXPECT_EQ(Save(1, "20050301", {Row("A", "1", 5, "20050301", 1), Row("A", "2", 50, "20050301")}), QString());
    CChxjRecordArray levels;
    // The look-up asks for unit 0, yet the level 5 stored under unit 1 counts as well, so the two
    // CHX values give two rows.
    EXPECT_EQ(reader.LookupItem(Db(), 1, QStringLiteral("A"), 0, QString(), &levels), 2);

    CChxjRecordArray dates;
    // Dates are counted, not rows: the three price rows make two dates, listed oldest first.
    EXPECT_EQ(reader.ListDates(Db(), 0, QString(), QString(), &dates), 2);
    EXPECT_EQ(dates[1].T, QStringLiteral("20050301"));
    // The date passed in is itself left out of the search, so 20050215 comes back although a table
    // of 20050301 exists.
    EXPECT_EQ(CChxjRecord::GetLatestDate(Db(), 0, false, QStringLiteral("20050301")), QStringLiteral("20050215"));
}

TEST_P(ChxjRecordTest, SavingIsRefusedWhereTheTableIsNotOpenToThisOperator)
{
    GrantRights({"0781"});
    ASSERT_TRUE(BeginWorkSession(Db()));
    EXPECT_EQ(Save(0, "20050301", {Row("A", "1", 12, "20050301")}), QString());
    EXPECT_EQ(Column(QStringLiteral("Select sNote From KxLog Where sNote Like '保存%'")),
              QStringLiteral("保存2005年03月01日的销售价格表"));
    // Each case breaks a rule against the table just saved by 101. 20050120 is also older than
    // that table but reports the closed month, and 20050230 reports the impossible date, so both
    // checks come before the comparison with later tables. The last case holds only right 0780.
    const struct
    {
        const char* date;
        const char* rights;
        const char* operatorCode;
        const char* refusal;
    } cases[] = {
        {"20050215", "0781", "101", "此销售价格表启用日之后的2005年03月01日已经有价格表！"},
        {"20050120", "0781", "101", "2005年01月已作月结！"},
        {"20050230", "0781", "101", "启用时间不正确！"},
        {"20050301", "0781", "102", "此销售价格表不是你制作的！"},
        {"20050301", "0780", "101", "(right)"},
    };
    for (const auto& c : cases) {
        GrantRights({c.rights});
        KxContext().SetOperator(QString::fromLatin1(c.operatorCode), QString());
        const QString message = Save(0, c.date, {Row("A", "1", 1, c.date)});
        // "(right)" is a marker, not a message: for a missing right the test only asks that some
        // text is given, without fixing its wording.
        if (QString::fromLatin1(c.refusal) == QStringLiteral("(right)"))
            EXPECT_FALSE(message.isEmpty());
        else
            EXPECT_EQ(message, QString::fromUtf8(c.refusal)) << c.date;
    }
    // The last case left the operator without right 0781; unless it is granted again, the save
    // below would be refused for the right and not for the review.
    KxContext().SetOperator(QStringLiteral("101"), QString());
    GrantRights({"0781"});
    QString message;
    ASSERT_TRUE(CChxjRecord::SetReviewer(Db(), 0, QStringLiteral("20050301"), true, &message));
    // The row list is empty, so a save that went through would leave no table; the review must
    // stop it just as it stops DeleteDate.
    EXPECT_EQ(Save(0, "20050301", {}), QStringLiteral("此日销售价格表已经复核！"));
    EXPECT_FALSE(CChxjRecord::DeleteDate(Db(), 0, QString(), QString(), QStringLiteral("20050301"), &message));
    EXPECT_EQ(PriceOn("20050301"), 12) << "nothing was written by a refused save";
    ASSERT_TRUE(EndWorkSession());
}

TEST_P(ChxjRecordTest, ALargeTableIsStoredWholeWithinItsClassOrNotAtAll)
{
    GrantRights({"0781"});
    // More rows than one statement takes, of class 1, and one row of class 2.
    const auto table = [](int count, double base) {
        CChxjRecordArray rows;
        for (int i = 0; i < count; ++i) {
            // Rows come in pairs: i/2 gives both the same item and price, i%2 tells them apart by
            // CHX, and every third row has unit 1. The 0.125 is exact in binary, so SQL can
            // compare prices with an equals sign.
            CChxjRecord r = Row("", i % 2 ? "2" : "1", base + i / 2 + 0.125, "20050301", i % 3 == 0 ? 1 : 0);
            r.KNO = QString::asprintf("I%04d", i / 2);
            r.CHZ = QStringLiteral("1");
            rows.append(r);
        }
        return rows;
    };
    CChxjRecordArray rows = table(500, 1);
    CChxjRecord other = Row("Z", "1", 9, "20050301");
    other.CHZ = QStringLiteral("2");
    rows.append(other);
    EXPECT_EQ(Save(0, "20050301", rows), QString());
    const auto stored = [this](const char* sql) { return Column(QString::fromLatin1(sql)); };
    EXPECT_EQ(stored("Select count(*) From Chxj"), QStringLiteral("501"));
    // Unit 1 falls on i = 0, 3, ... 498, which is 167 rows; row Z has unit 0.
    EXPECT_EQ(stored("Select count(*) From Chxj Where DW='1'"), QStringLiteral("167"));
    // Price 250.125 is 1 + 249 + 0.125, the last pair, i = 498 and 499. Only 498 divides by 3,
    // hence units 1 and 0. This shows that the end of a table spanning several statements arrived
    // with its columns in place.
    EXPECT_EQ(stored("Select rtrim(KNO)||'/'||rtrim(CHX)||'/'||rtrim(DW)||'/'||rtrim(OPR0) From Chxj Where PR=250.125 "
                     "Order By CHX"),
              QStringLiteral("I0249/1/1/101,I0249/2/0/101"));

    // Saved again for class 1 only: the class-2 row stays.
    QString message;
    ASSERT_TRUE(CChxjRecord::SaveTable(Db(), 0, QStringLiteral("1"), QString(), QStringLiteral("20050301"),
                                       table(300, 1000), &message))
        << qPrintable(message);
    // The 500 rows of class 1 are replaced by 300, not merged with them, and Z makes 301.
    EXPECT_EQ(stored("Select count(*) From Chxj"), QStringLiteral("301"));
    EXPECT_EQ(stored("Select rtrim(KNO) From Chxj Where CHZ='2'"), QStringLiteral("Z"));

    // A code too long for its column, late in the rows, refuses the save before anything goes.
    rows = table(300, 2000);
    // Row 280 of 300 is far enough back that a save checking rows only as it writes them would
    // already have removed or stored something.
    rows[280].KNO = QString(31, u'X');
    EXPECT_EQ(Save(0, "20050301", rows), QStringLiteral("“") + rows[280].KNO + QStringLiteral("”的数据超长或无法保存！"));
    EXPECT_EQ(stored("Select count(*) From Chxj"), QStringLiteral("301"));
    // The rejected prices start at 2000.125, while the stored ones end at 1149.125, so a single
    // row from the refused save would be counted here.
    EXPECT_EQ(stored("Select count(*) From Chxj Where PR>=2000"), QStringLiteral("0"));
}

TEST_P(ChxjRecordTest, TheNewYearStartsWithOneTableOfItsFirstDay)
{
    GrantRights({"0781"});
    // B is priced only in February and A again in December, so the carry has to collect the price
    // in force for each item and not just copy the last table.
    EXPECT_EQ(Save(0, "20050215", {Row("A", "1", 10, "20050215"), Row("B", "1", 7, "20050215")}), QString());
    EXPECT_EQ(Save(0, "20051215", {Row("A", "1", 11, "20051215")}), QString());
    // Tables of the next year, made before the carry.
    CChxjRecord nextYear = Row("A", "1", 12, "20060101");
    nextYear.OPR[0] = QStringLiteral("102");
    ASSERT_TRUE(nextYear.Insert(Db(), 0));
    nextYear = Row("C", "1", 3, "20060301");
    nextYear.OPR[0] = QStringLiteral("102");
    ASSERT_TRUE(nextYear.Insert(Db(), 0));

    // The new year's data file needs its own price table, periods and SysTab row before the carry;
    // the row sets year 2006 with month 0.
    CKxDatabase* next = OpenDatabase(MakeExtraDatabase());
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(CChxjRecord::CreateTable(next, 0));
    ASSERT_TRUE(CAccountingPeriods(next, 7).CreateTable());
    ASSERT_TRUE(next->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)")));
    ASSERT_TRUE(next->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2006,0)")));
    QString message;
    // Prices that cannot be read are no empty table for the new year.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("ALTER TABLE Chxj RENAME TO Chxj_away")));
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错！"));
    EXPECT_FALSE(CChxjRecord::CarryForward(Db(), next, 0, &message));
    Prompt().Verify();
    EXPECT_EQ(next->CountRecords(QStringLiteral("Chxj")), 0);
    ASSERT_TRUE(Db()->Execute(QStringLiteral("ALTER TABLE Chxj_away RENAME TO Chxj")));
    ASSERT_TRUE(CChxjRecord::CarryForward(Db(), next, 0, &message)) << message.toStdString();

    CChxjRecordArray rows;
    CChxjRecord reader;
    ASSERT_EQ(reader.Select(next, 0, QString(), QStringLiteral("Order By T,KNO"), &rows), 3);
    QStringList seen;
    for (const CChxjRecord& r : std::as_const(rows))
        seen.append(r.T + u' ' + r.KNO + u' ' + QString::number(r.PR) + u' ' + r.OPR[0] + u'/' + r.OPR[1]);
    // A's 12 from the table already dated 20060101 wins over December's 11, and B's 7 joins it on
    // that day. Both carried rows show 101 in OPR[0] and OPR[1], even A's, which 102 had made. The
    // later table of C keeps its date, its maker and its empty OPR[1].
    EXPECT_EQ(seen, QStringList({"20060101 A 12 101/101", "20060101 B 7 101/101", "20060301 C 3 102/"}));
}

// The effective-date list's delete, re-date and review, each checked where it runs and written
// with its log row; only the newest table moves or goes, only its maker may, and only the
// reviewer takes a review back.
TEST_P(ChxjRecordTest, TheNewestTableAloneMovesOrGoesAndReviewsBelongToTheirReviewer)
{
    GrantRights({"0781"});
    ASSERT_TRUE(BeginWorkSession(Db()));
    EXPECT_EQ(Save(0, "20050215", {Row("A", "1", 10, "20050215")}), QString());
    EXPECT_EQ(Save(0, "20050301", {Row("A", "1", 12, "20050301"), Row("B", "1", 5, "20050301")}), QString());
    enum Op { Delete, Redate, Review, Unreview, NewDate };
    // The cases run in order on one database and build on each other: the table of 20050301 is
    // reviewed, released, moved to 20050310 and finally deleted, so reordering them changes the
    // results. A new table must be dated after the newest one, so 20050301 is refused and 20050302
    // accepted. A table may keep its own date, but may not move back to that of the older table.
    const struct
    {
        const char* who;
        Op op;
        const char* date;
        const char* newDate;
        const char* refusal; // empty: done
    } cases[] = {
        {"101", Delete, "20050215", "", "不是末张销售价格表！"},
        {"101", Redate, "20050215", "20050220", "启用时间应在末张销售价格表的启用时间"},
        {"101", Redate, "20050301", "20050215", "启用时间应在末张销售价格表的启用时间"},
        {"101", NewDate, "20050301", "", "启用时间应在末张销售价格表的启用时间"},
        {"101", NewDate, "20050302", "", ""},
        {"101", Redate, "20050301", "20050301", ""},
        {"102", Delete, "20050301", "", "此销售价格表不是你制作的！"},
        {"102", Redate, "20050301", "20050305", "此销售价格表不是你制作的，不能修改它的启用时间！"},
        {"101", Unreview, "20050301", "", "此销售价格表还没有复核！"},
        // Any table may be reviewed, also an older one, also by its maker.
        {"101", Review, "20050215", "", ""},
        {"101", Review, "20050215", "", "此销售价格表已经被复核！"},
        {"102", Unreview, "20050215", "", "此销售价格表不是你复核的！"},
        {"101", Review, "20050301", "", ""},
        {"101", Delete, "20050301", "", "此销售价格表已经被复核！"},
        {"101", Redate, "20050301", "20050310", "此销售价格表已经被复核！"},
        {"101", Unreview, "20050301", "", ""},
        {"101", Redate, "20050301", "20050310", ""},
        {"101", Delete, "20050320", "", "启用时间为2005年03月20日的销售价格表已经不存在！"},
        {"101", Redate, "20050310", "20050132", "启用时间不正确！"},
        {"101", Delete, "20050310", "", ""},
    };
    for (const auto& c : cases) {
        // Only the operator changes; right 0781 stays granted throughout, so refusals for 102 come
        // from who made or reviewed the table.
        KxContext().SetOperator(QString::fromLatin1(c.who), QString());
        const QString date = QString::fromLatin1(c.date), newDate = QString::fromLatin1(c.newDate);
        QString message;
        bool done = false;
        switch (c.op) {
        case Delete: done = CChxjRecord::DeleteNewestTable(Db(), 0, date, &message); break;
        case Redate: done = CChxjRecord::RedateNewestTable(Db(), 0, date, newDate, &message); break;
        case Review: done = CChxjRecord::ReviewTable(Db(), 0, date, true, &message); break;
        case Unreview: done = CChxjRecord::ReviewTable(Db(), 0, date, false, &message); break;
        case NewDate: done = CChxjRecord::CheckNewTableDate(Db(), 0, date, &message); break;
        }
        EXPECT_EQ(done, !*c.refusal) << c.who << " " << int(c.op) << " " << c.date << " " << qPrintable(message);
        if (*c.refusal) {
            // Only the start is compared, because some messages may continue with details such as
            // the limiting date.
            EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.refusal))) << qPrintable(message);
        }
        EXPECT_FALSE(Db()->HoldsWriteLock()) << "the lock is given back";
    }
    KxContext().SetOperator(QStringLiteral("101"), QString());
    EXPECT_EQ(Column(QStringLiteral("Select Distinct rtrim(T) From Chxj Order By 1")), QStringLiteral("20050215"));
    // Seven cases succeed but only five notes are expected: checking a new date and re-dating a
    // table to its own date leave no log row, and neither do refused calls.
    EXPECT_EQ(Column(QStringLiteral("Select sNote From KxLog Where sNote Like '%价格表%' And sNote Not Like '保存%' "
                                    "Order By sNote")),
              QStringLiteral("修改销售价格表的启用时间20050301～20050310,删除启用时间为20050310的销售价格表,"
                             "取消2005年03月01日销售价格表的复核,复核2005年02月15日销售价格表,"
                             "复核2005年03月01日销售价格表"));
    // A failed write leaves the table and writes no log row; without the right nothing runs.
    EXPECT_EQ(Save(0, "20050401", {Row("A", "1", 13, "20050401")}), QString());
    // The new date passes every check and the trigger fails the write itself, which tests the
    // undoing of a started change and not another refusal.
    ASSERT_TRUE(AddFailingTrigger(QStringLiteral("Chxj"), QStringLiteral("T"), QStringLiteral("20050405"), true));
    QString message;
    Prompt().ExpectMessage(QString());
    EXPECT_FALSE(CChxjRecord::RedateNewestTable(Db(), 0, QStringLiteral("20050401"), QStringLiteral("20050405"),
                                                &message));
    Prompt().Verify();
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(T) From Chxj Where KNO='A' Order By T")),
              QStringLiteral("20050215,20050401"));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From KxLog Where sNote Like '修改%20050405'")), 0);
    // The grant replaces the whole list, so 0781 is gone; 20050401 is the newest table and made by
    // 101, which leaves the right as the reason for the refusal.
    GrantRights({"0782"});
    EXPECT_FALSE(CChxjRecord::DeleteNewestTable(Db(), 0, QStringLiteral("20050401"), &message));
    EXPECT_FALSE(message.isEmpty());
    ASSERT_TRUE(EndWorkSession());
}

KX_INSTANTIATE_BACKENDS(ChxjRecordTest);

// Sales prices and planned stock levels per effective date: the value in force on a day,
// the table of a date saved whole by its maker and under its right, refused when reviewed or
// older than the latest, and carried into a new year as one table of its first day.

#include "AccountingPeriods.h"
#include "ChxjRecord.h"
#include "InventoryFixture.h"
#include "OperatingEnvironment.h"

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
    double PriceOn(const char* date, CKxDatabase* db = nullptr)
    {
        CChxjRecord r;
        CChxjRecordArray found;
        if (r.LookupItem(db ? db : Db(), 0, QStringLiteral("A"), 0, QString::fromLatin1(date), &found) != 1)
            return -1;
        return found[0].PR;
    }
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
    GrantRights({"0781", "0783"});
    EXPECT_EQ(Save(0, "20050215", {Row("A", "1", 10, "20050215"), Row("A", "1", 99, "20050215", 1)}), QString());
    EXPECT_EQ(Save(0, "20050301", {Row("A", "1", 12, "20050301")}), QString());
    const struct
    {
        const char* date;
        double price;
    } cases[] = {{"20050214", -1}, {"20050215", 10}, {"20050220", 10}, {"20050301", 12}, {"", 12}};
    for (const auto& c : cases)
        EXPECT_EQ(PriceOn(c.date), c.price) << c.date;

    CChxjRecordArray around[2];
    CChxjRecord reader;
    reader.ReadAtDate(Db(), 0, QString(), QString(), QStringLiteral("20050301"), around);
    ASSERT_EQ(around[0].size(), 1);
    EXPECT_EQ(around[0][0].PR, 12);
    ASSERT_EQ(around[1].size(), 2) << "the earlier price of each unit";
    // Stock levels group without the unit: the later row wins whatever its unit.
    EXPECT_EQ(Save(1, "20050301", {Row("A", "1", 5, "20050301", 1), Row("A", "2", 50, "20050301")}), QString());
    CChxjRecordArray levels;
    EXPECT_EQ(reader.LookupItem(Db(), 1, QStringLiteral("A"), 0, QString(), &levels), 2);

    CChxjRecordArray dates;
    EXPECT_EQ(reader.ListDates(Db(), 0, QString(), QString(), &dates), 2);
    EXPECT_EQ(dates[1].T, QStringLiteral("20050301"));
    EXPECT_EQ(CChxjRecord::GetLatestDate(Db(), 0, false, QStringLiteral("20050301")), QStringLiteral("20050215"));
}

TEST_P(ChxjRecordTest, SavingIsRefusedWhereTheTableIsNotOpenToThisOperator)
{
    GrantRights({"0781"});
    ASSERT_TRUE(BeginWorkSession(Db()));
    EXPECT_EQ(Save(0, "20050301", {Row("A", "1", 12, "20050301")}), QString());
    EXPECT_EQ(Column(QStringLiteral("Select sNote From KxLog Where sNote Like '保存%'")),
              QStringLiteral("保存2005年03月01日的销售价格表"));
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
        if (QString::fromLatin1(c.refusal) == QStringLiteral("(right)"))
            EXPECT_FALSE(message.isEmpty());
        else
            EXPECT_EQ(message, QString::fromUtf8(c.refusal)) << c.date;
    }
    KxContext().SetOperator(QStringLiteral("101"), QString());
    GrantRights({"0781"});
    QString message;
    ASSERT_TRUE(CChxjRecord::SetReviewer(Db(), 0, QStringLiteral("20050301"), true, &message));
    EXPECT_EQ(Save(0, "20050301", {}), QStringLiteral("此日销售价格表已经复核！"));
    EXPECT_FALSE(CChxjRecord::DeleteDate(Db(), 0, QString(), QString(), QStringLiteral("20050301"), &message));
    EXPECT_EQ(PriceOn("20050301"), 12) << "nothing was written by a refused save";
    ASSERT_TRUE(EndWorkSession());
}

TEST_P(ChxjRecordTest, TheNewYearStartsWithOneTableOfItsFirstDay)
{
    GrantRights({"0781"});
    EXPECT_EQ(Save(0, "20050215", {Row("A", "1", 10, "20050215"), Row("B", "1", 7, "20050215")}), QString());
    EXPECT_EQ(Save(0, "20051215", {Row("A", "1", 11, "20051215")}), QString());
    // Tables of the next year, made before the carry.
    CChxjRecord nextYear = Row("A", "1", 12, "20060101");
    nextYear.OPR[0] = QStringLiteral("102");
    ASSERT_TRUE(nextYear.Insert(Db(), 0));
    nextYear = Row("C", "1", 3, "20060301");
    nextYear.OPR[0] = QStringLiteral("102");
    ASSERT_TRUE(nextYear.Insert(Db(), 0));

    CKxDatabase* next = OpenDatabase(MakeExtraDatabase());
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(CChxjRecord::CreateTable(next, 0));
    ASSERT_TRUE(CAccountingPeriods(next, 7).CreateTable());
    ASSERT_TRUE(next->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)")));
    ASSERT_TRUE(next->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2006,0)")));
    QString message;
    ASSERT_TRUE(CChxjRecord::CarryForward(Db(), next, 0, &message)) << message.toStdString();

    CChxjRecordArray rows;
    CChxjRecord reader;
    ASSERT_EQ(reader.Select(next, 0, QString(), QStringLiteral("Order By T,KNO"), &rows), 3);
    QStringList seen;
    for (const CChxjRecord& r : std::as_const(rows))
        seen.append(r.T + u' ' + r.KNO + u' ' + QString::number(r.PR) + u' ' + r.OPR[0] + u'/' + r.OPR[1]);
    EXPECT_EQ(seen, QStringList({"20060101 A 12 101/101", "20060101 B 7 101/101", "20060301 C 3 102/"}));
}

KX_INSTANTIATE_BACKENDS(ChxjRecordTest);

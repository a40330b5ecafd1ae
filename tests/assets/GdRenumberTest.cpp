// Batch renumbering of business numbers on every back end: gaps closed, shifts up and down,
// the range refusal, each unit below a parent in its own series, and numbers of one date that
// would land on each other kept apart; fresh series per unit and year after an upgrade.

#include "AssetsFixture.h"

class GdRenumberTest : public AssetsTest
{
protected:
    // "unit asset number" of every business row of GdBk0 by unit and asset, or with the date
    // ("unit asset date number") by unit, asset, date and number.
    QStringList Numbers(bool dated = false)
    {
        QStringList rows[4];
        Db()->QueryStringColumns(
            QStringLiteral("Select rtrim(HDO),rtrim(KNO),rtrim(T),rtrim(DH) From GdBk0 Order By HDO,KNO") +
                (dated ? QStringLiteral(",T,DH") : QString()),
            rows, 4);
        QStringList lines;
        for (int i = 0; i < rows[0].size(); ++i)
            lines.append(rows[0][i] + u' ' + rows[1][i] + u' ' + (dated ? rows[2][i] + u' ' : QString()) + rows[3][i]);
        return lines;
    }
    // Share rows that carry another number than their business row.
    int StrayShares()
    {
        return Count("GdBk1", QStringLiteral("Where Not Exists (Select * From GdBk0 Where GdBk0.HDO=GdBk1.HDO "
                                             "And GdBk0.KNO=GdBk1.KNO And GdBk0.T=GdBk1.T And GdBk0.DH=GdBk1.DH)"));
    }
};

TEST_P(GdRenumberTest, GapsClosedAndShifts)
{
    Save(Business("01", "a", gdAcquisition, "20040105", "0001", 100));
    Save(Business("01", "b", gdAcquisition, "20040106", "0002", 100));
    Save(Business("01", "c", gdAcquisition, "20040107", "0005", 100));
    Save(Business("01", "o", gdOpening, "20031231", "0009", 100));
    EXPECT_EQ(CGdBusinessRecord::RenumberBusinesses(Db(), "20040101", QString(), "01", 0), 1);
    EXPECT_EQ(Numbers(), QStringList({"01 a 0001", "01 b 0002", "01 c 0003", "01 o 0009"}));
    EXPECT_EQ(StrayShares(), 0);
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GdBk0 Set DH='0005' Where KNO='c'")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GdBk1 Set DH='0005' Where KNO='c'")));
    EXPECT_EQ(CGdBusinessRecord::RenumberBusinesses(Db(), "20040101", "0002", "01", 1), 2);
    EXPECT_EQ(Numbers(), QStringList({"01 a 0001", "01 b 0003", "01 c 0006", "01 o 0009"}));
    // Down by 2 from 0003 would make 0001 of 0003: out of range, nothing changes.
    QString message;
    EXPECT_EQ(CGdBusinessRecord::RenumberBusinesses(Db(), "20040101", "0001", "01", -2, &message), -1);
    EXPECT_EQ(message, QStringLiteral("执行此操作后，业务号超界！"));
    EXPECT_EQ(Numbers(), QStringList({"01 a 0001", "01 b 0003", "01 c 0006", "01 o 0009"}));
    EXPECT_EQ(CGdBusinessRecord::RenumberBusinesses(Db(), "20040101", "0003", "01", -1), 2);
    EXPECT_EQ(Numbers(), QStringList({"01 a 0001", "01 b 0002", "01 c 0005", "01 o 0009"}));
    // A year without businesses; the lock is free again each time.
    EXPECT_EQ(CGdBusinessRecord::RenumberBusinesses(Db(), "20050101", QString(), "01", 0), 0);
    EXPECT_FALSE(Db()->HoldsWriteLock());
    EXPECT_EQ(StrayShares(), 0);
}

TEST_P(GdRenumberTest, EachUnitBelowAParentInItsOwnSeries)
{
    Save(Business("0101", "a", gdAcquisition, "20040105", "0002", 100));
    Save(Business("0101", "b", gdAcquisition, "20040106", "0004", 100));
    Save(Business("0102", "a", gdAcquisition, "20040105", "0003", 100));
    Save(Business("02", "a", gdAcquisition, "20040105", "0007", 100));
    EXPECT_EQ(CGdBusinessRecord::RenumberBusinesses(Db(), "20041231", QString(), "01", 0), 3);
    EXPECT_EQ(Numbers(), QStringList({"0101 a 0001", "0101 b 0002", "0102 a 0001", "02 a 0007"}));
}

TEST_P(GdRenumberTest, NumbersOfOneDateNeverMerge)
{
    // In date order 0003 becomes 0001 and 0001 becomes 0002 while 0002 of the same date
    // still stands: it must not take 0002's rows along.
    Save(Business("01", "x", gdAcquisition, "20040105", "0003", 100));
    Save(Business("01", "y", gdAcquisition, "20040106", "0001", 100));
    Save(Business("01", "z", gdAcquisition, "20040106", "0002", 100));
    EXPECT_EQ(CGdBusinessRecord::RenumberBusinesses(Db(), "20040101", QString(), QString(), 0), 3);
    EXPECT_EQ(Numbers(), QStringList({"01 x 0001", "01 y 0002", "01 z 0003"}));
    EXPECT_EQ(StrayShares(), 0);
    // Up by 2 from 0001: each lands on a number still in use, moved first from the top.
    EXPECT_EQ(CGdBusinessRecord::RenumberBusinesses(Db(), "20040101", "0001", QString(), 2), 3);
    EXPECT_EQ(Numbers(), QStringList({"01 x 0003", "01 y 0004", "01 z 0005"}));
}

// Numbering afresh after an upgrade: all units, the units under one, or one year of them.
TEST_P(GdRenumberTest, FreshSeriesByUnitAndYear)
{
    enum Scope { All, Unit, Year };
    struct Row
    {
        const char* unit;
        const char* asset;
        int kind;
        const char* date;
        const char* number;
    };
    struct Case
    {
        const char* name;
        Scope scope;
        QList<Row> rows;
        QStringList expected; // "unit asset date number" by unit, asset, date, number
    };
    const QList<Case> cases = {
        {"each unit and year from 0001, openings kept",
         All,
         {{"01", "a", gdAcquisition, "20030105", "0005"},
          {"01", "b", gdChange, "20030206", "0007"},
          {"01", "c", gdAcquisition, "20040103", "0003"},
          {"01", "o", gdOpening, "20040101", "0009"},
          {"02", "d", gdAcquisition, "20040103", "0009"}},
         {"01 a 20030105 0001", "01 b 20030206 0002", "01 c 20040103 0001", "01 o 20040101 0009",
          "02 d 20040103 0001"}},
        {"the units under one, each its own series",
         Unit,
         {{"01", "a", gdAcquisition, "20040105", "0004"},
          {"0101", "b", gdAcquisition, "20040103", "0006"},
          {"0101", "c", gdAcquisition, "20030103", "0008"},
          {"02", "d", gdAcquisition, "20040103", "0009"}},
         {"01 a 20040105 0001", "0101 b 20040103 0001", "0101 c 20030103 0001", "02 d 20040103 0009"}},
        {"one year only",
         Year,
         {{"01", "a", gdAcquisition, "20040105", "0004"}, {"01", "b", gdAcquisition, "20030103", "0006"}},
         {"01 a 20040105 0001", "01 b 20030103 0006"}},
        {"a month's depreciation rows take one number",
         All,
         {{"01", "x", gdAcquisition, "20040105", "0009"},
          {"01", "a", gdDepreciation, "20040131", "0004"},
          {"01", "b", gdDepreciation, "20040131", "0005"},
          {"01", "c", gdDepreciation, "20040130", "0006"},
          {"01", "a", gdDepreciation, "20040229", "0008"}},
         {"01 a 20040131 0002", "01 a 20040229 0003", "01 b 20040131 0002", "01 c 20040130 0002",
          "01 x 20040105 0001"}},
        {"dates without a month keep their number and take none",
         All,
         {{"01", "a", gdAcquisition, "20041305", "0004"},
          {"01", "b", gdAcquisition, "20040005", "0005"},
          {"01", "c", gdAcquisition, "20040105", "0006"}},
         {"01 a 20041305 0004", "01 b 20040005 0005", "01 c 20040105 0001"}},
        {"two businesses of one asset, date and kind stay apart",
         All,
         {{"01", "a", gdChange, "20040105", "0007"},
          {"01", "a", gdChange, "20040105", "0003"},
          {"01", "b", gdChange, "20040105", "0005"}},
         {"01 a 20040105 0001", "01 a 20040105 0003", "01 b 20040105 0002"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From GdBk0")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From GdBk1")));
        for (const Row& r : c.rows)
            Save(Business(r.unit, r.asset, r.kind, r.date, r.number, 100));
        QString message;
        const bool done = c.scope == All    ? CGdBusinessRecord::RenumberAll(Db(), &message)
                          : c.scope == Unit ? CGdBusinessRecord::RenumberUnit(Db(), "01", &message)
                                            : CGdBusinessRecord::RenumberYear(Db(), "01", "2004", &message);
        EXPECT_TRUE(done) << message.toStdString();
        EXPECT_EQ(Numbers(true), c.expected);
        EXPECT_EQ(StrayShares(), 0);
        EXPECT_FALSE(Db()->HoldsWriteLock());
    }
}

TEST_P(GdRenumberTest, FreshSeriesRefusedWholeWhenAWriteFails)
{
    Save(Business("01", "a", gdAcquisition, "20040105", "0004", 100));
    Save(Business("02", "b", gdAcquisition, "20040105", "0006", 100));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table GdBk1")));
    QString message;
    EXPECT_FALSE(CGdBusinessRecord::RenumberAll(Db(), &message));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(Numbers(true), QStringList({"01 a 20040105 0004", "02 b 20040105 0006"}));
    EXPECT_FALSE(Db()->HoldsWriteLock());
    // A failed read is a refusal too, not an empty year.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table GdBk0")));
    EXPECT_FALSE(CGdBusinessRecord::RenumberYear(Db(), "01", "2004", &message));
    EXPECT_FALSE(message.isEmpty());
}

KX_INSTANTIATE_BACKENDS(GdRenumberTest);

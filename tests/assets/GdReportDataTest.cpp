// The reads behind the fixed-asset reports, on every back end: the business lines of a
// period with their filters, the balances of a date with the assets netting to nothing left
// out, the breakdown of a balance by item code, and the cards by code.

#include "AssetsFixture.h"

#include "Gd.h"
#include "GdReportData.h"

class GdReportDataTest : public AssetsTest
{
protected:
    // Unit 01: asset 1 bought in January over departments D1 (60 %) and D2, asset 10 changed,
    // both depreciated at the end of January (one number), asset 2 with an opening balance, a
    // workload business of asset 10 and an unreviewed retirement of asset 2 in February.
    // Unit 0101 holds an asset 1 of its own.
    void Book()
    {
        Reviewed(Business("01", "2", gdOpening, "20040101", "", 800));
        Reviewed(Business("01", "1", gdAcquisition, "20040110", "0001", 1000), {},
                 {Dep("D1", 60), Dep("D2", 40, "02", "2")});
        Reviewed(Business("01", "10", gdAcquisition, "20040110", "0002", 500));
        CGdBusinessRecord dep1 = Business("01", "1", gdDepreciation, "20040131", "0003", 0);
        dep1.MY1 = 10;
        Reviewed(dep1, {Line("01", 0, 10)});
        CGdBusinessRecord dep10 = Business("01", "10", gdDepreciation, "20040131", "0003", 0);
        dep10.MY1 = 5;
        Reviewed(dep10, {Line("01", 0, 5)});
        CGdBusinessRecord work = Business("01", "10", gdWorkload, "20040131", "0004", 0);
        work.UY2 = 30;
        Reviewed(work);
        CGdBusinessRecord retire = Business("01", "2", gdRetirement, "20040215", "0005", -800);
        Save(retire);
        Reviewed(Business("0101", "1", gdAcquisition, "20040110", "0001", 7000));
    }
    void Reviewed(CGdBusinessRecord b, CGdBusinessArray ways = {}, CGdBusinessArray deps = {})
    {
        b.OPR1 = QStringLiteral("101");
        Save(b, ways, deps);
    }
    GdReportFilter Period(const char* from, const char* to)
    {
        GdReportFilter c;
        c.unit = QStringLiteral("01");
        c.dateFrom = QString::fromLatin1(from);
        c.dateTo = QString::fromLatin1(to);
        return c;
    }
    static QStringList Keys(const CGdBusinessArray& lines)
    {
        QStringList keys;
        for (const CGdBusinessRecord& r : lines)
            keys.append(r.DH + u'/' + r.KNO + u'/' + r.DEP);
        return keys;
    }
    QStringList Lines(const GdReportFilter& c)
    {
        CGdBusinessArray lines;
        EXPECT_TRUE(LoadGdBusinessLines(Db(), c, lines));
        return Keys(lines);
    }
};

TEST_P(GdReportDataTest, BusinessLinesOfAPeriodByTheirConditions)
{
    Book();
    // Opening balances never; a business over two departments a line each; unit 0101 apart.
    GdReportFilter c = Period("20040101", "20041231");
    EXPECT_EQ(Lines(c), QStringList({"0001/1/D1", "0001/1/D2", "0002/10/D1", "0003/1/D1", "0003/10/D1", "0004/10/D1"}));
    c.unreviewed = true;
    EXPECT_EQ(Lines(c).last(), QStringLiteral("0005/2/D1"));

    // No type box covers the workload: it stays when every type is off.
    c.unreviewed = false;
    for (bool& type : c.types)
        type = false;
    EXPECT_EQ(Lines(c), QStringList({"0004/10/D1"}));
    c.types[2] = true;
    EXPECT_EQ(Lines(c), QStringList({"0003/1/D1", "0003/10/D1", "0004/10/D1"}));

    const struct
    {
        const char* from;
        const char* to;
        const char* dep;
        const char* state;
        QStringList expected;
    } cases[] = {
        {"20040111", "20040131", "", "", {"0003/1/D1", "0003/10/D1", "0004/10/D1"}},
        {"200401", "200401", "D2", "", {"0001/1/D2"}},
        {"2004", "2004", "", "02", {"0001/1/D2"}},
        {"20040201", "20041231", "", "", {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.from);
        GdReportFilter f = Period(k.from, k.to);
        f.filter.DEP = QString::fromLatin1(k.dep);
        f.filter.US = QString::fromLatin1(k.state);
        EXPECT_EQ(Lines(f), k.expected);
    }
    // A filter value is data, never SQL.
    GdReportFilter odd = Period("2004", "2004");
    odd.filter.DEP = QStringLiteral("D' Or '1'='1");
    EXPECT_TRUE(Lines(odd).isEmpty());
}

TEST_P(GdReportDataTest, BalancesOfADateLeaveOutWhatNetsToNothing)
{
    Book();
    QList<GdBalanceRow> assets;
    GdReportFilter c = Period("20040131", "");
    ASSERT_TRUE(LoadGdBalances(Db(), c, assets));
    ASSERT_EQ(assets.size(), 3);
    EXPECT_EQ(assets[0].totals.KNO, QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(assets[0].MY0, 1000);
    EXPECT_DOUBLE_EQ(assets[0].MY1, 10);
    EXPECT_DOUBLE_EQ(assets[0].totals.NU, 1);
    EXPECT_EQ(assets[1].totals.KNO, QStringLiteral("10"));
    EXPECT_EQ(assets[2].totals.KNO, QStringLiteral("2"));
    // A day the depreciation comes after leaves it out; a month compares its first six digits.
    ASSERT_TRUE(LoadGdBalances(Db(), Period("20040130", ""), assets));
    ASSERT_EQ(assets.size(), 3);
    EXPECT_DOUBLE_EQ(assets[0].MY1, 0);
    ASSERT_TRUE(LoadGdBalances(Db(), Period("200401", ""), assets));
    ASSERT_EQ(assets.size(), 3);
    EXPECT_DOUBLE_EQ(assets[0].MY1, 10);
    ASSERT_TRUE(LoadGdBalances(Db(), c, assets));

    // Each department's part, a prefix taking both, the depreciation beside the value.
    const CGdBusinessArray& lines = assets[0].lines;
    EXPECT_DOUBLE_EQ(SumGdLinesByCode(lines, 3, QStringLiteral("D1"), false), 600);
    EXPECT_DOUBLE_EQ(SumGdLinesByCode(lines, 3, QStringLiteral("D2"), false), 400);
    EXPECT_DOUBLE_EQ(SumGdLinesByCode(lines, 3, QStringLiteral("D"), false), 1000);
    EXPECT_DOUBLE_EQ(SumGdLinesByCode(lines, 3, QString(), true), 10);
    EXPECT_DOUBLE_EQ(SumGdLinesByCode(lines, 5, QStringLiteral("02"), false), 400);

    // The retirement (unreviewed) counts only when asked for: asset 2 then nets to nothing.
    c = Period("20041231", "");
    ASSERT_TRUE(LoadGdBalances(Db(), c, assets));
    EXPECT_EQ(assets.size(), 3);
    c.unreviewed = true;
    ASSERT_TRUE(LoadGdBalances(Db(), c, assets));
    ASSERT_EQ(assets.size(), 2);
    EXPECT_EQ(assets[1].totals.KNO, QStringLiteral("10"));

    // A cent left keeps the row.
    Reviewed(Business("01", "3", gdAcquisition, "20040301", "0006", 0.01));
    ASSERT_TRUE(LoadGdBalances(Db(), c, assets));
    EXPECT_EQ(assets.size(), 3);

    // The line filters: only assets with a line in department D2.
    c.filter.DEP = QStringLiteral("D2");
    ASSERT_TRUE(LoadGdBalances(Db(), c, assets));
    ASSERT_EQ(assets.size(), 1);
    EXPECT_DOUBLE_EQ(assets[0].MY0, 400);
}

TEST_P(GdReportDataTest, CardsByCode)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table Gd")));
    ASSERT_TRUE(CGd().CreateTable(Db(), 0));
    for (const char* unit : {"01", "0101"}) {
        for (const char* code : {"1", "10"}) {
            CGd card;
            card.UnitValue() = QString::fromLatin1(unit);
            card.CodeValue() = QString::fromLatin1(code);
            card.NameValue() = QString::fromLatin1(unit) + u'-' + QString::fromLatin1(code);
            ASSERT_TRUE(card.InsertRecord(Db(), 0));
        }
    }
    GdCardIndex index;
    ASSERT_TRUE(index.Load(Db(), QStringLiteral("01")));
    ASSERT_NE(index.Find(QStringLiteral("1")), nullptr);
    EXPECT_EQ(index.Find(QStringLiteral("1"))->NameValue(), QStringLiteral("01-1"));
    EXPECT_EQ(index.Find(QStringLiteral("10"))->NameValue(), QStringLiteral("01-10"));
    EXPECT_EQ(index.Find(QStringLiteral("2")), nullptr);
    EXPECT_EQ(index.cards.GetSize(), 2);
}

KX_INSTANTIATE_BACKENDS(GdReportDataTest);

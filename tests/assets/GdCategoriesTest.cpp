// The classification and value kinds, the small texts over them and the current state of
// one asset.

#include "AssetsFixture.h"

#include "GdUs.h"
#include "KxDep.h"
#include "KxTabArray.h"
#include "VoucherRows.h"

// Pins down what the asset record answers about class kinds and value kinds, and how it finds an
// asset's state and builds its ledger rows. The plain tests work on records filled in memory and
// open no database. The parameterised suites first store businesses through the fixture's Save and
// then read them back with LoadCurrentState or BuildLedgerRows, so every parameter and business
// must be in place before the read. Neighbouring keys such as asset 10 beside asset 1 are stored
// on purpose, to catch a match by prefix.
TEST(GdCategories, TableOfKinds)
{
    struct Case
    {
        int kind;
        const char* column;
        char letter;
        // A negative value marks a kind that has no table; the out parameter is then expected to
        // be 0, not the -1 written here.
        int variant;
        bool hasField;
    };
    const Case cases[] = {
        {0, "LB", 'L', 0, true},   {1, "GB", 'G', 0, true}, {2, "BULD", 'Q', 0, true}, {3, "DEP", 'B', 21, true},
        {4, "FUN", 'Y', 0, true},  {5, "US", 'Z', 0, true}, {6, "REMV", 'T', 1, true}, {7, "KNO", 0, 0, false},
        {8, "KNO", 0, -1, false}, {-1, "KNO", 0, -1, false},
    };
    CGdBusinessRecord r;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(CGdBusinessRecord::GetClassColumnName(c.kind), QLatin1String(c.column));
        EXPECT_EQ(CGdBusinessRecord::GetClassLetter(c.kind), c.letter);
        EXPECT_EQ(r.GetClassField(c.kind) != nullptr, c.hasField);
        // -5 is a value no case expects, so a call that leaves the variable untouched fails even
        // for kind 8, where 0 must come back.
        int variant = -5;
        const auto table = GetGdItemTableClass(c.kind, &variant);
        EXPECT_EQ(table != nullptr, c.variant >= 0);
        EXPECT_EQ(variant, c.variant < 0 ? 0 : c.variant);
        // The way back is checked only for kinds with a letter. Kinds 7, 8 and -1 share letter 0,
        // which maps to 7 alone, so the check would fail for the other two.
        if (c.letter) {
            EXPECT_EQ(CGdBusinessRecord::ClassKindFromLetter(c.letter), c.kind);
        }
    }
    // The field is the member itself, and the department table is this module's.
    *r.GetClassField(3) = QStringLiteral("0102");
    EXPECT_EQ(r.DEP, QStringLiteral("0102"));
    int variant = 0;
    const auto dep = GetGdItemTableClass(3, &variant);
    // The cast is unchecked and relies on kind 3 yielding a CKxDep; 21 is the variant the table
    // above expects for that kind.
    EXPECT_EQ(static_cast<CKxDep*>(dep.get())->m_nVariant, 21);
    // Untagged parts are the asset code; an unknown letter is no kind.
    EXPECT_EQ(CGdBusinessRecord::ClassKindFromLetter(0), 7);
    EXPECT_EQ(CGdBusinessRecord::ClassKindFromLetter('X'), -1);
}

// Names need not match in full: 净值合计 still gives kind 3 and the single character 数 gives kind 0.
// An empty name gives 1, the same kind as 余额.
TEST(GdCategories, ValueKindsAndTexts)
{
    EXPECT_EQ(CGdBusinessRecord::GetValueKindName(2), QStringLiteral("折旧"));
    EXPECT_TRUE(CGdBusinessRecord::GetValueKindName(4).isEmpty());
    EXPECT_EQ(CGdBusinessRecord::ValueKindFromName(QStringLiteral("余额")), 1);
    EXPECT_EQ(CGdBusinessRecord::ValueKindFromName(QStringLiteral("净值合计")), 3);
    EXPECT_EQ(CGdBusinessRecord::ValueKindFromName(QStringLiteral("数")), 0);
    EXPECT_EQ(CGdBusinessRecord::ValueKindFromName(QString()), 1);

    CGdBusinessRecord r;
    r.NU = 2;
    r.MY0 = 1000;
    r.MY1 = 300;
    EXPECT_DOUBLE_EQ(r.GetValueByName(QStringLiteral("数量")), 2);
    EXPECT_DOUBLE_EQ(r.GetValueByName(QStringLiteral("原")), 1000);
    EXPECT_DOUBLE_EQ(r.GetValueByName(QStringLiteral("折旧额")), 300);
    // The net value is worked out from the two stored amounts: 1000 - 300 = 700.
    EXPECT_DOUBLE_EQ(r.GetValueByName(QStringLiteral("净值")), 700);
    // No amount is found under 余额, although ValueKindFromName gives that word a kind.
    EXPECT_DOUBLE_EQ(r.GetValueByName(QStringLiteral("余额")), 0);

    EXPECT_EQ(CGdBusinessRecord::TakeCodePart(QStringLiteral("原值2012/03")), QStringLiteral("2012"));
    // Neither the full-width zero nor the part after the slash enters the result; only the plain
    // digit 7 just before the slash remains.
    EXPECT_EQ(CGdBusinessRecord::TakeCodePart(QStringLiteral("类０X7/2")), QStringLiteral("7"));
    EXPECT_TRUE(CGdBusinessRecord::TakeCodePart(QStringLiteral("原值")).isEmpty());
}

// The record the method is called on serves as its work area, so the test checks both the returned
// number and what is left in that record.
TEST(GdCategories, CountDistinctValues)
{
    CGdBusinessRecord a, b, c;
    a.DEP = b.DEP = QStringLiteral("01");
    c.DEP = QStringLiteral("02");
    a.MY0 = 10;
    CGdBusinessRecord r;
    // 99 is a marker: an empty list must return 0 and leave the record as it was.
    r.MY0 = 99;
    EXPECT_EQ(r.CountDistinctValues({}, &CGdBusinessRecord::DEP), 0);
    EXPECT_DOUBLE_EQ(r.MY0, 99);
    EXPECT_EQ(r.CountDistinctValues({a, b}, &CGdBusinessRecord::DEP), 1);
    // The departments run 01, 02, 01, 02 and the expected answer is 3, so a result above 1 says
    // that the lines differ, not how many codes there are.
    EXPECT_EQ(r.CountDistinctValues({a, c, b, c}, &CGdBusinessRecord::DEP), 3);
    EXPECT_DOUBLE_EQ(r.MY0, 10); // the first is left loaded
}

TEST(GdCategories, ShareListText)
{
    // The same object first fills the lookup records and afterwards serves as the table handed to
    // GetShareListText.
    CGdUs us;
    CKxTabArray records;
    for (const auto& [code, name] : {std::pair{"01", "使用中"}, std::pair{"02", "闲置"}}) {
        // Cleared before each code so that no value of the previous row is carried into the next.
        us.ClearValues();
        us.CodeValue() = QString::fromUtf8(code);
        us.NameValue() = QString::fromUtf8(name);
        records.Add(us);
    }
    CGdBusinessRecord scratch;
    const auto line = [](const char* dep, const char* state) {
        CGdBusinessRecord r;
        r.DEP = QString::fromLatin1(dep);
        r.US = QString::fromLatin1(state);
        return r;
    };
    // The lines differ in department but share state 01. Only the member passed in, US, is
    // compared, so the single name comes out without a mark for further ones.
    const CGdBusinessArray one = {line("D1", "01"), line("D2", "01")};
    // The states are 01, 01, 02: the first one's name is written and the differing one is only
    // hinted at by ；……, so 闲置 never appears.
    const CGdBusinessArray two = {line("D1", "01"), line("D1", "01"), line("D2", "02")};
    EXPECT_EQ(GetShareListText(scratch, one, &CGdBusinessRecord::US, us, records, CKxTab::MATCH_KEY),
              QStringLiteral("使用中"));
    EXPECT_EQ(GetShareListText(scratch, two, &CGdBusinessRecord::US, us, records, CKxTab::MATCH_KEY),
              QStringLiteral("使用中；……"));
    // An empty first code clears the table's name.
    const CGdBusinessRecord blank = line("D1", "");
    EXPECT_TRUE(GetShareListText(scratch, {blank}, &CGdBusinessRecord::US, us, records, CKxTab::MATCH_KEY).isEmpty());
}

// GoogleTest does not let TEST and TEST_P share a suite name, so the database tests get this empty
// fixture beside the plain GdCategories suite.
class GdCategoriesTest : public AssetsTest
{
};

TEST_P(GdCategoriesTest, LoadCurrentState)
{
    // The two lines add up to the business's 1000, and the department figures to 100.
    Save(Business("01", "1", gdAcquisition, "20040115", "0001", 1000), {Line("01", 600), Line("02", 400)},
         {Dep("D1", 60), Dep("D2", 40)});
    Save(Business("01", "1", gdChange, "20040301", "0002", 500), {Line("01", 500)}, {Dep("D1", 100)});
    // Asset 10 and unit 011 must not reach asset 1 of unit 01.
    Save(Business("01", "10", gdAcquisition, "20040115", "0003", 7));
    Save(Business("011", "1", gdAcquisition, "20040115", "0001", 9));

    // The record is both question and answer: HDO, KNO and T select the state, and the load writes
    // the amounts into the same object. T is therefore set again before each load, while HDO and
    // KNO must survive the previous one.
    CGdBusinessRecord r;
    r.HDO = QStringLiteral("01");
    r.KNO = QStringLiteral("1");
    r.T = QStringLiteral("20040228");
    CGdBusinessArray lines[2];
    // The return value tells whether a state was found, ok whether the reading itself worked; a
    // caller needs both to tell an empty answer from an error.
    bool ok = false;
    ASSERT_TRUE(r.LoadCurrentState(Db(), lines, &ok));
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(r.MY0, 1000);
    EXPECT_EQ(r.KNO, QStringLiteral("1"));
    ASSERT_EQ(lines[0].size(), 2);
    ASSERT_EQ(lines[1].size(), 2);

    r.T = QStringLiteral("20041231");
    ASSERT_TRUE(r.LoadCurrentState(Db(), lines, &ok));
    // The March change now lies before the date, so 1000 + 500 = 1500; at the end of February it
    // did not count.
    EXPECT_DOUBLE_EQ(r.MY0, 1500);

    // Before its first business the asset has no state; that is not a read failure.
    r.T = QStringLiteral("20040101");
    EXPECT_FALSE(r.LoadCurrentState(Db(), lines, &ok));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(lines[0].isEmpty());
}

// TEST_P bodies run only once their suite is instantiated, so each new database suite needs such a
// line of its own.
KX_INSTANTIATE_BACKENDS(GdCategoriesTest);

class GdLedgerRowsTest : public AssetsTest
{
protected:
    // Builds the rows for asset 1 of unit 01 on a fresh record, so calls do not influence each
    // other. The count is checked with EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    QList<CBookRow> Rows(bool sumEarlierYears, const char* year = "2004")
    {
        QList<CBookRow> rows;
        CGdBusinessRecord scratch;
        const int count = scratch.BuildLedgerRows(Db(), true, sumEarlierYears, QString::fromLatin1(year),
                                                  QStringLiteral("1"), QStringLiteral("01"), rows);
        EXPECT_EQ(count, rows.size());
        return rows;
    }
};

// The rows come as opening, business, year balance. The balance in column 14 runs on from row to
// row: 1000 from the opening plus 500 gives 1500, which the closing row repeats. With a single
// business in the year no total row is put in.
TEST_P(GdLedgerRowsTest, OneBusinessHasNoYearTotal)
{
    Param(0, "1");
    Save(Business("01", "1", gdOpening, "20040101", "", 1000, 120));
    Save(Business("01", "1", gdAcquisition, "20040310", "0001", 500, 0));
    Save(Business("01", "10", gdAcquisition, "20040310", "0002", 7)); // another asset
    const QList<CBookRow> rows = Rows(false);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].nKind, int(CBookRow::Opening));
    EXPECT_DOUBLE_EQ(rows[0].amounts[14], 1000);
    EXPECT_DOUBLE_EQ(rows[0].amounts[12], 120);
    EXPECT_EQ(rows[1].nKind, int(CBookRow::Detail));
    EXPECT_EQ(rows[1].nTag, int(gdAcquisition));
    EXPECT_EQ(rows[1].strSummary, QStringLiteral("新增固定资产"));
    EXPECT_EQ(rows[1].strPeriod, QStringLiteral("200403"));
    EXPECT_DOUBLE_EQ(rows[1].amounts[4], 500);
    EXPECT_DOUBLE_EQ(rows[1].amounts[14], 1500);
    EXPECT_EQ(rows[2].strSummary, QStringLiteral("    本年余额"));
    EXPECT_EQ(rows[2].strDate, QStringLiteral("20041231"));
    EXPECT_DOUBLE_EQ(rows[2].amounts[14], 1500);
}

// A retirement is stored with negative amounts but shown as positive ones in the decrease columns:
// -5000 becomes 5000 in column 9 and -60 becomes 60 in column 7. The balance still falls, 8000 -
// 5000 = 3000.
TEST_P(GdLedgerRowsTest, WithoutDepreciationRetirementDecreases)
{
    Param(0, "0");
    Save(Business("01", "1", gdAcquisition, "20040110", "0001", 8000, 120));
    CGdBusinessRecord out = Business("01", "1", gdRetirement, "20040520", "0002", -5000);
    out.UY0 = -60;
    Save(out);
    const QList<CBookRow> rows = Rows(false);
    // No opening row, two business rows, the year total; no year balance without depreciation.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_DOUBLE_EQ(rows[1].amounts[9], 5000);
    EXPECT_DOUBLE_EQ(rows[1].amounts[7], 60);
    EXPECT_DOUBLE_EQ(rows[1].amounts[4], 0);
    EXPECT_DOUBLE_EQ(rows[1].amounts[14], 3000);
    EXPECT_EQ(rows[2].strSummary, QStringLiteral("    本年合计"));
    // Increases and decreases are totalled apart, 8000 and 5000, and not netted to 3000.
    EXPECT_DOUBLE_EQ(rows[2].amounts[4], 8000);
    EXPECT_DOUBLE_EQ(rows[2].amounts[9], 5000);
}

// The 1000 acquired in 2003 turns into an opening row dated the first day of 2004, and the 2004
// change of 200 then brings the balance to 1200.
TEST_P(GdLedgerRowsTest, EarlierYearsSummedIntoTheOpening)
{
    Param(0, "1");
    Save(Business("01", "1", gdAcquisition, "20030110", "0001", 1000, 120));
    Save(Business("01", "1", gdChange, "20040210", "0001", 200, 0));
    const QList<CBookRow> rows = Rows(true);
    ASSERT_GE(rows.size(), 3);
    EXPECT_EQ(rows[0].strDate, QStringLiteral("20040101"));
    EXPECT_EQ(rows[0].strSummary, QStringLiteral("    年初余额"));
    EXPECT_DOUBLE_EQ(rows[0].amounts[14], 1000);
    EXPECT_DOUBLE_EQ(rows[1].amounts[14], 1200);
    // Without summing, 2003's acquisition is no opening balance of 2004.
    EXPECT_EQ(Rows(false).size(), 2);
}

KX_INSTANTIATE_BACKENDS(GdLedgerRowsTest);

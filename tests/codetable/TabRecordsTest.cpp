// Searches in record arrays already in memory, titles and levels, and code lists.

#include "CodeTableFixture.h"
#include "KxTab.h"
#include "KxTabArray.h"

#include <gtest/gtest.h>

namespace {

// Checks the CKxTab operations that need no database. ItemsOf turns code and name pairs into
// records, Chart keeps one such set for the tests that walk a tree, and CodesOf reduces a result
// to its codes in array order, so a comparison covers content and order together. Chart is shared
// and const, so a test that adds records or computes levels takes its own array first. The
// expectations follow from the chart's rows; a row changed there shifts several tests.
CKxTabArray ItemsOf(std::initializer_list<std::pair<const char*, const char*>> items)
{
    CKxTabArray records;
    for (const auto& [code, name] : items)
        records.Add(MakeItem(code, name));
    return records;
}

QStringList CodesOf(const CKxTabArray& records)
{
    QStringList codes;
    for (const CKxTab& r : records)
        codes.append(r.CodeValue());
    return codes;
}

// Built on the first call and kept, so tests may pass its address. Each level adds two digits:
// 0102 has the child 010201, while 03 is a top record without children and thus also a leaf.
const CKxTabArray& Chart()
{
    static const CKxTabArray chart = ItemsOf({{"01", "资产"}, {"0101", "现金"}, {"0102", "银行"}, {"010201", "工行"},
                                              {"02", "负债"}, {"0201", "应付"}, {"03", "权益"}});
    return chart;
}

} // namespace

TEST(TabRecords, FindInRecordsByMatchMode)
{
    struct Case
    {
        const char* key;
        int mode;
        QStringList found;
        QString current; // the code current afterwards
    } cases[] = {
        {"0102", CKxTab::MATCH_KEY, {"0102"}, "0102"},
        {"09", CKxTab::MATCH_KEY, {}, ""},
        {"01", CKxTab::MATCH_BRANCH, {"01", "0101", "0102", "010201"}, "010201"},
        {"01", CKxTab::MATCH_CHILDREN, {"0101", "0102"}, ""},
        {"", CKxTab::MATCH_CHILDREN, {"01", "02", "03"}, ""}, // the top level
        {"03", CKxTab::MATCH_CHILDREN, {}, ""},
        {"01", CKxTab::MATCH_DESCENDANTS, {"0101", "0102", "010201"}, ""},
        {"01", CKxTab::MATCH_LEAVES, {"0101", "010201"}, ""},
        {"", CKxTab::MATCH_LEAVES, {"0101", "010201", "0201", "03"}, ""},
        {"", CKxTab::MATCH_PARENTS, {"01", "0102", "02"}, ""},
        {"01", 9, {}, ""},
    };
    // With key 01 the leaves are 0101 and 010201; 0102 drops out because 010201 lies below it.
    for (const Case& c : cases) {
        CTestItemTab t;
        // A start value that no case expects: an empty code afterwards shows that the search
        // cleared the record, even when nothing matched.
        t.CodeValue() = QStringLiteral("xx");
        CKxTabArray found;
        const int n = t.FindInRecords(QString::fromUtf8(c.key), &Chart(), c.mode, &found);
        EXPECT_EQ(n, c.found.size()) << c.key << " mode " << c.mode;
        EXPECT_EQ(CodesOf(found), c.found) << c.key << " mode " << c.mode;
        EXPECT_EQ(t.CodeValue(), c.current) << c.key << " mode " << c.mode;
    }
    CTestItemTab t;
    EXPECT_EQ(t.FindInRecords(QStringLiteral("01"), nullptr, 1, nullptr), 0);
}

TEST(TabRecords, AncestorsFirstLeafAndTitles)
{
    CTestItemTab t;
    CKxTabArray ancestors;
    // The code itself is not counted: 010201 yields 01 and 0102, from the top down.
    EXPECT_EQ(t.FindAncestorsInRecords(QStringLiteral("010201"), &Chart(), &ancestors), 2);
    EXPECT_EQ(CodesOf(ancestors), (QStringList{"01", "0102"}));
    EXPECT_EQ(t.CodeValue(), QStringLiteral("0102")); // the nearest
    EXPECT_EQ(t.FindAncestorsInRecords(QStringLiteral("01"), &Chart(), nullptr), 0);

    EXPECT_EQ(t.TakeFirstLeaf(Chart()), 1);
    EXPECT_EQ(t.CodeValue(), QStringLiteral("0101"));
    EXPECT_EQ(t.TakeFirstLeaf(CKxTabArray()), 0);

    struct Case
    {
        const char* code;
        const char* name;
        QString title;
    } titles[] = {
        {"01", "资产", QStringLiteral("一、资产")},
        {"10", "十类", QStringLiteral("一○、十类")},
        {"0102", "银行", QStringLiteral("  2、银行")},
        {"010201", "工行", QStringLiteral("    (1)工行")},
    };
    CKxTabArray chart = Chart();
    chart.Add(ItemsOf({{"10", "十类"}})[0]);
    for (const Case& c : titles) {
        // The number comes from the code's own digits, not its position: 10 is the fourth top
        // record, yet its title begins with 一○.
        t.CodeValue() = QString::fromUtf8(c.code);
        t.NameValue() = QString::fromUtf8(c.name);
        QString title;
        EXPECT_EQ(t.GetNumberedTitle(title, chart), c.title) << c.code;
        EXPECT_EQ(t.CodeValue(), QString::fromUtf8(c.code)); // the record is kept
    }

    t.CodeValue() = QStringLiteral("010201");
    t.NameValue() = QStringLiteral("工行");
    // Two ancestors give level 2, which here puts two spaces before the code and four before the
    // name.
    EXPECT_EQ(t.IndentByLevel(Chart()), 2);
    EXPECT_EQ(t.CodeValue(), QStringLiteral("  010201"));
    EXPECT_EQ(t.NameValue(), QStringLiteral("    工行"));
}

TEST(TabRecords, LevelsGrowByAncestors)
{
    CKxTabArray chart = Chart();
    // The object can be const because the levels are written into the records of the array: 010201
    // gets 2 for its ancestors 01 and 0102.
    const CTestItemTab t;
    t.ComputeLevels(chart);
    QList<int> levels;
    for (const CKxTab& r : chart)
        levels.append(r.IntValue(CTestItemTab::kLevel));
    EXPECT_EQ(levels, (QList<int>{0, 1, 1, 2, 0, 1, 0}));
}

TEST(TabRecords, CodeLists)
{
    struct Case
    {
        bool all;
        const char* text;
        QStringList codes;
    } cases[] = {
        {true, "01;;02", {""}},
        {true, "01;0102;03", {"01", "03"}},
        {true, "01;01;02", {"01", "02"}},
        {false, "01;;0102", {"01", "0102"}},
        {false, "", {}},
        {true, "", {""}},
    };
    // With the flag set, a code below another in the list is dropped, as 0102 is under 01, and an
    // empty part covers everything. Without it, empty parts are skipped and 0102 stays.
    for (const Case& c : cases) {
        QStringList codes;
        EXPECT_EQ(CKxTab::SplitCodeList(c.all, QString::fromUtf8(c.text), codes), c.codes.size()) << c.text;
        EXPECT_EQ(codes, c.codes) << c.text;
    }

    QStringList list{"01", "02", "0301", "04"};
    // Equality is not required: 01 stays because of 0101, while 05 is not added.
    CKxTab::KeepCommonStrings(list, {"0101", "0301", "05"});
    EXPECT_EQ(list, (QStringList{"01", "0301"}));
}

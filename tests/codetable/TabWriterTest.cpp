// The row writers and the lookups they rely on: the stored record found in its own unit, a
// text wider than its column refused, children without a parent column, and the "code and
// its ancestors" clause taking stored codes literally.

#include "CodeTableFixture.h"
#include "KxIncomTax.h"

#include <gtest/gtest.h>

// Tests writes that must fail as well as writes that must succeed, and the lookups and clauses
// around them. Each test starts with a public record 01 and a record 0101 owned by unit 0102, so a
// lookup that applies the wrong unit misses the second one. After a write, the table is read back
// without a unit condition, which shows what was really stored whatever unit is current.
class TabWriterTest : public CodeTableTest
{
protected:
    void SetUpTables() override
    {
        CreateSystemTables();
        ASSERT_TRUE(CTestItemTab().CreateTable(Db(), 0));
        AddItems({{"01", "材料", ""}, {"0101", "钢材", "0102"}});
    }
};

TEST_P(TabWriterTest, AnUpdateFindsTheStoredRecordInItsOwnUnitAndSaysWhenItIsGone)
{
    // With no current unit only public records are visible, so the update has to take the unit
    // 0102 from the stored record.
    KxContext().SetUnitCode(QString());
    CTestItemTab stored = MakeItem("0101", "钢材", "0102");
    CTestItemTab changed = stored;
    changed.NameValue() = QString::fromUtf8("型钢");
    EXPECT_TRUE(changed.UpdateRecord(Db(), 0, stored)) << "a private record while no unit is current";
    CTestItemTab check;
    check.CodeValue() = QStringLiteral("0101");
    // The last -1 drops the unit condition; otherwise the private 0101 would not be found here.
    ASSERT_EQ(check.SelectWhere(Db(), 0, nullptr, false, CKxTab::MATCH_KEY, nullptr, -1), 1);
    EXPECT_EQ(check.NameValue(), QString::fromUtf8("型钢"));

    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From TITEM Where KNO='0101'")));
    // A statement that runs but touches no row still counts as a failure.
    EXPECT_FALSE(changed.UpdateRecord(Db(), 0, stored)) << "no row changed";
}

TEST_P(TabWriterTest, ATextWiderThanItsColumnIsRefusedWithItsCaption)
{
    CTestItemTab item = MakeItem("02", "");
    item.NameValue() = QString(11, QChar(0x6728)); // 22 bytes in a column of 20
    EXPECT_FALSE(item.InsertRecord(Db(), 0));
    // The expected message has to be registered before InsertItem shows it. InsertRecord above
    // fails by its return value alone.
    Prompt().ExpectMessage(QString::fromUtf8("名称长度太长！"), IDOK, MB_ICONERROR);
    EXPECT_EQ(item.InsertItem(Db(), 0, true), 0);
    Prompt().Verify();
    EXPECT_EQ(Codes([&] {
                  CKxTabArray all;
                  CTestItemTab().SelectWhere(Db(), 0, &all, false, -1, nullptr, -1);
                  return all;
              }()),
              (QStringList{"01", "0101"}));
}

TEST_P(TabWriterTest, WithoutAParentColumnTheTopHoldsEveryRecordAndARecordNone)
{
    ASSERT_TRUE(CKxIncomTax().CreateTable(Db(), 0));
    ASSERT_TRUE(CKxIncomTax::InsertDefaultBrackets(Db()));
    CKxIncomTax t;
    CKxTabArray records;
    EXPECT_EQ(t.LoadByKey(Db(), 0, QString(), &records, CKxTab::MATCH_CHILDREN, nullptr, -1), 7);
    EXPECT_EQ(records.GetSize(), 7);
    // The array still holds the seven brackets, so the empty result also shows that a load without
    // a hit clears it.
    EXPECT_EQ(t.LoadByKey(Db(), 0, QStringLiteral("1"), &records, CKxTab::MATCH_CHILDREN, nullptr, -1), 0);
    EXPECT_TRUE(records.IsEmpty());
}

TEST_P(TabWriterTest, StoredCodesWithWildcardCharactersMatchOnlyThemselvesAsAncestors)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table REFS(KM Char(20))")));
    // Used as patterns, the stored codes 0_ and % would both match 0102 and pass for its
    // ancestors.
    for (const char* code : {"01", "0_", "%", "0102", "02", "010203"})
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into REFS(KM) Values(?)"), QString(), {QString::fromLatin1(code)}));
    CTestItemTab item;
    item.CodeValue() = QStringLiteral("0102");
    QStringList found;
    bool ok = false;
    Db()->QueryStringColumns(QStringLiteral("Select KM From REFS") +
                                 item.BuildReferenceWhere(Db(), 0, QStringLiteral("REFS"), QStringLiteral("KM"), QString(),
                                                          true, true),
                             QString(), {}, &found, 1, &ok);
    ASSERT_TRUE(ok);
    // Char(20) pads the values with blanks, which must go before comparing; the sort is needed
    // because the query sets no order.
    for (QString& f : found)
        f = f.trimmed();
    found.sort();
    EXPECT_EQ(found, (QStringList{"01", "0102"}));
}

KX_INSTANTIATE_BACKENDS(TabWriterTest);

// Schema queries and changes on every back end.

#include "DbFixture.h"
#include "KxDatabase.h"

// Runs table lookups, column lookups and schema changes through Db() against a small table,
// CwBook1, that PrepareDatabase creates. Its columns cover texts, an integer, decimals and a
// binary, so one table serves both the lookups and the grouping by type. Tests that change the
// schema then prove the result by using it: they insert a longer value, drop an index by name or
// create a name again.
class DatabaseSchemaTest : public KxDbTest
{
protected:
    void PrepareDatabase() override
    {
        ASSERT_TRUE(Db()->Execute(
            QStringLiteral("Create Table CwBook1(KNO Char(16),NA Char(40),N Long,MY Double,P Numeric(18,2),PIC LongBinary)")));
    }
};

TEST_P(DatabaseSchemaTest, FindsTablesAndColumnsWithoutCase)
{
    EXPECT_TRUE(Db()->TableExists(QStringLiteral("CWBOOK1")));
    EXPECT_TRUE(Db()->TableExists(QStringLiteral("cwbook1")));
    EXPECT_FALSE(Db()->TableExists(QStringLiteral("CwBook2")));
    // The quote belongs to the name looked up. Pasted unescaped into a catalog query, this text
    // would make the condition true and the answer wrong.
    EXPECT_FALSE(Db()->TableExists(QStringLiteral("CwBook1' Or '1'='1")));

    // Starts at a value no column has, so a lookup that leaves it unset shows up.
    int width = -1;
    EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("cwbook1"), QStringLiteral("kno"), &width));
    EXPECT_EQ(width, 16);
    EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("CwBook1"), QStringLiteral("N"), &width));
    // A text column reports its declared length, a Long column reports 4.
    EXPECT_EQ(width, 4);
    EXPECT_FALSE(Db()->ColumnExists(QStringLiteral("CwBook1"), QStringLiteral("XX")));
    EXPECT_FALSE(Db()->ColumnExists(QStringLiteral("Missing"), QStringLiteral("KNO")));
}

TEST_P(DatabaseSchemaTest, ListsOnlyUserTables)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table Abc(N Long)")));
    QStringList tables{QStringLiteral("kept")};
    // The names are appended and the result is the size of the whole list: "kept" plus two tables
    // makes 3. The later comparison also expects the names sorted, as Abc was created after
    // CwBook1.
    EXPECT_EQ(Db()->ListTables(&tables), 3);
    tables.removeFirst();
    // Back ends may differ in the letter case they report, so only the lowered names are compared.
    for (QString& t : tables)
        t = t.toLower();
    EXPECT_EQ(tables, QStringList({QStringLiteral("abc"), QStringLiteral("cwbook1")}));
}

TEST_P(DatabaseSchemaTest, GroupsColumnsByType)
{
    QStringList ints, decimals, texts, binaries;
    // The result counts the columns over all four lists: 1 + 2 + 2 + 1 = 6.
    EXPECT_EQ(Db()->GetColumns(QStringLiteral("CwBook1"), &ints, &decimals, &texts, &binaries), 6);
    auto lower = [](QStringList l) {
        for (QString& s : l)
            s = s.toLower();
        return l;
    };
    EXPECT_EQ(lower(ints), QStringList({QStringLiteral("n")}));
    EXPECT_EQ(lower(decimals), QStringList({QStringLiteral("my"), QStringLiteral("p")}));
    EXPECT_EQ(lower(texts), QStringList({QStringLiteral("kno"), QStringLiteral("na")}));
    EXPECT_EQ(lower(binaries), QStringList({QStringLiteral("pic")}));

    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table Dated(KNO Char(4),T DateTime)")));
    // The DateTime column fits none of the four groups, and that gives up the whole table: the
    // result is 0 although KNO is a text. The lists still hold the columns of CwBook1 here, so the
    // empty texts also show that they are cleared first.
    EXPECT_EQ(Db()->GetColumns(QStringLiteral("Dated"), &ints, &decimals, &texts, &binaries), 0);
    EXPECT_TRUE(texts.isEmpty());
    EXPECT_EQ(Db()->GetColumns(QStringLiteral("Missing"), &ints, &decimals, &texts, &binaries), 0);
}

TEST_P(DatabaseSchemaTest, WidensATextColumnKeepingValuesAndIndexes)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Index CwBook1 On CwBook1(KNO)")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CwBook1(KNO,NA,N) Values('1001','现金',1)")));
    ASSERT_TRUE(Db()->ChangeColumnWidth(QStringLiteral("CwBook1"), QStringLiteral("KNO"), 30));
    int width = 0;
    EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("CwBook1"), QStringLiteral("KNO"), &width));
    EXPECT_EQ(width, 30);
    EXPECT_EQ(Db()->QueryStringAndCount(QStringLiteral("Max(KNO) From CwBook1 Where N=1")), QStringLiteral("1001"));
    // 24 characters: too long for the old width of 16, within the new 30.
    const QString longCode = QStringLiteral("100101020304050607080910");
    EXPECT_TRUE(Db()->Execute(QStringLiteral("Insert Into CwBook1(KNO) Values('%1')").arg(longCode)));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CwBook1 Where KNO='%1'").arg(longCode)), 1);
    // The index named like its table came back with the column and can be dropped by its name.
    EXPECT_TRUE(Db()->Execute(QStringLiteral("Drop Index CwBook1 On CwBook1")));
    // Only the width of a text column can be changed; N is an integer, so the call is refused.
    EXPECT_FALSE(Db()->ChangeColumnWidth(QStringLiteral("CwBook1"), QStringLiteral("N"), 10));
}

TEST_P(DatabaseSchemaTest, IndexesNamedLikeTablesDoNotClash)
{
    // Index "CwBook11" of CwBook1 and table CwBook11 live side by side.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Index CwBook11 On CwBook1(KNO,N)")));
    // Where tables and indexes share one namespace, this fails if the index above was stored under
    // its plain name.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table CwBook11(KNO Char(16))")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Index CwBook11 On CwBook11(KNO)")));
    // Both ways of naming the table in a drop must pick the right one of two indexes with the same
    // name.
    EXPECT_TRUE(Db()->Execute(QStringLiteral("Drop Index CwBook1.CwBook11")));
    EXPECT_TRUE(Db()->Execute(QStringLiteral("Drop Index CwBook11 On CwBook11")));
}

TEST_P(DatabaseSchemaTest, DropsTheIndexesOfAColumnAndRenamesTables)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Index PM3 On CwBook1(KNO)")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Index PM4 On CwBook1(N,KNO)")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Index PM5 On CwBook1(N)")));
    // PM4 has KNO in second place and must go too, while PM5 does not use the column and stays.
    EXPECT_TRUE(Db()->DropColumnIndexes(QStringLiteral("CwBook1"), QStringLiteral("KNO")));
    EXPECT_FALSE(Db()->ExecuteWithOptions(QStringLiteral("Drop Index PM3 On CwBook1"), QString(), 128, false));
    EXPECT_FALSE(Db()->ExecuteWithOptions(QStringLiteral("Drop Index PM4 On CwBook1"), QString(), 128, false));
    EXPECT_TRUE(Db()->Execute(QStringLiteral("Drop Index PM5 On CwBook1")));

    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Index CwBook1 On CwBook1(KNO)")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CwBook1(KNO) Values('1')")));
    EXPECT_TRUE(Db()->RenameObject(QStringLiteral("CwBook1"), QStringLiteral("CwBook9")));
    EXPECT_FALSE(Db()->TableExists(QStringLiteral("CwBook1")));
    EXPECT_TRUE(Db()->TableExists(QStringLiteral("CwBook9")));
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CwBook9")), 1);
    // Its index went with it; the old table's name is free again, for a table and an index.
    EXPECT_TRUE(Db()->Execute(QStringLiteral("Create Table CwBook1(KNO Char(16))")));
    EXPECT_TRUE(Db()->Execute(QStringLiteral("Create Index CwBook1 On CwBook1(KNO)")));
    EXPECT_TRUE(Db()->Execute(QStringLiteral("Drop Index CwBook1 On CwBook9")));
    // The new name is more than a plain identifier, so the rename is refused.
    EXPECT_FALSE(Db()->RenameObject(QStringLiteral("CwBook9"), QStringLiteral("x;Drop Table y")));
}

// TEST_P only defines the tests; this instantiation makes them run, once for each back end.
KX_INSTANTIATE_BACKENDS(DatabaseSchemaTest);

// Older asset data upgraded when the module prepares a file: the account columns of the
// category and department tables become links, once, and a step that fails leaves the data
// as it was and unmarked.

#include "AssetsFixture.h"

#include "ScriptedPrompt.h"
#include "SystemTables.h"
#include "ToZwLink.h"

namespace {

// Steps 2102 and 2103 are both looked up here. The mark and the success of reading it come back
// separately: a failed read fails the test through ok, so it cannot pass for "not marked" in the
// tests that expect false.
bool IsMarked(CKxDatabase* db, int step)
{
    bool ok = false;
    const bool done = CSystemTables::IsStepDone(db, step, &ok);
    EXPECT_TRUE(ok);
    return done;
}

// Shared by the failing cases of both fixtures. The prompt has to exist and know its message
// before the upgrade runs. The checks here do not abort the test, so the caller still goes on to
// examine what the failed upgrade left in the tables.
void UpgradeFailsWithTheDatabaseMessage(CKxDatabase* db)
{
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QString::fromUtf8("执行下列SQL语句时出错"));
    EXPECT_FALSE(CGdBusinessRecord::UpgradeOlderData(db));
    prompt.Verify();
}

} // namespace

// Puts the older account columns and a few telling rows on top of the base fixture's tables, so
// that each test starts from data not yet upgraded. Tests read the result through Links() and the
// step mark.
class GdUpgradeTest : public AssetsTest
{
protected:
    void SetUp() override
    {
        // A skip or fatal failure inside the base SetUp only leaves that function, so it must be
        // asked for here before the database is touched.
        AssetsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The category and department tables of the older layout, with their account columns.
        for (const char* letter : {"Y", "Z"}) {
            // Gives twelve columns: YNO and Y0 to Y4, then ZNO and Z0 to Z4. The NO column holds
            // the account and the numbered ones its auxiliary values, which end up in ZNO and Z0
            // to Z4 of ToZw.
            for (const char* suffix : {"NO", "0", "1", "2", "3", "4"})
                ASSERT_TRUE(Db()->Execute(QStringLiteral("Alter Table GDLB Add %1%2 Char(20)").arg(QLatin1String(letter), QLatin1String(suffix))));
        }
        // The M columns play the same part for departments as Y and Z do for categories; their
        // links get kind 2102 and carry the department in KNO1 instead of KNO0.
        ASSERT_TRUE(Db()->Execute(QStringLiteral(
            "Create Table GdDep(KNO Char(20),NA Char(100),MNO Char(20),M0 Char(20),M1 Char(20),M2 Char(20),M3 Char(20),M4 Char(20))")));
        // Columns just added are NULL in the rows already there. Only the two account columns are
        // made empty text; the numbered ones stay NULL except where a line below fills them.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GDLB Set YNO='',ZNO=''")));
        // 01 and its sub-category 0101 both carry accounts: only 01 is linked. 03 twice: neither.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GDLB Set YNO='1601',Y0='A1',ZNO='1602' Where KNO='01'")));
        // Only the Z account is set, so category 02 must give a 2101 link and no 2100 link.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GDLB Set ZNO='1603' Where KNO='02'")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GDLB Set YNO='1609' Where KNO='03'")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into GDLB(KNO,NA,YNO,ZNO) Values('0101','子类','160101','160201')")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into GDLB(KNO,NA,YNO,ZNO) Values('03','重复','1608','')")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into GdDep(KNO,NA,MNO,M4) Values('D1','一部','5101','')")));
        // M4 is filled to show that the last auxiliary value travels too: it must appear as aux4
        // of the link. D3 below has no account and so must give no link.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into GdDep(KNO,NA,MNO,M4) Values('D2','二部','5102','X')")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into GdDep(KNO,NA,MNO,M4) Values('D3','三部','','')")));
    }
    // "kind|key0|key1|account|aux0|aux4" of every link.
    QString Links()
    {
        // One text for the whole table lets a test compare all links at once, so a surplus link
        // fails as surely as a missing one. The sort order makes the text the same on every back
        // end.
        QStringList columns[6];
        bool ok = false;
        Db()->QueryStringColumns(QStringLiteral("Select LB,rtrim(KNO0),rtrim(KNO1),rtrim(ZNO),rtrim(Z0),rtrim(Z4) From ToZw "
                                                "Order By LB,KNO0,KNO1"),
                                 QString(), {}, columns, 6, &ok);
        EXPECT_TRUE(ok);
        QStringList rows;
        for (int i = 0; i < columns[0].size(); ++i) {
            QStringList row;
            for (const QStringList& c : columns)
                row.append(c[i]);
            rows.append(row.join(u'|'));
        }
        return rows.join(QStringLiteral(", "));
    }
    // 2102 is a step number here; the 2102 at the start of a line from Links() is the link kind of
    // the departments.
    bool Marked() { return IsMarked(Db(), 2102); }
    bool HasColumn(const char* table, const char* column)
    {
        return Db()->ColumnExists(QString::fromLatin1(table), QString::fromLatin1(column));
    }
};

TEST_P(GdUpgradeTest, AccountColumnsBecomeLinksOnce)
{
    ASSERT_TRUE(CGdBusinessRecord::UpgradeOlderData(Db()));
    // Category 01 gives a link of each kind, 1601 with A1 and 1602 without auxiliary values.
    // Missing on purpose are 0101, both rows of 03, and D3.
    const QString links = QStringLiteral("2100|01||1601|A1|, 2101|01||1602||, 2101|02||1603||, 2102||D1|5101||, 2102||D2|5102||X");
    EXPECT_EQ(Links(), links);
    // Y4 and M0 stand for the numbered columns: these must go along with the account columns, even
    // where they never held a value.
    for (const auto& [table, column] : {std::pair{"GDLB", "YNO"}, {"GDLB", "Y4"}, {"GDLB", "ZNO"}, {"GdDep", "MNO"}, {"GdDep", "M0"}})
        EXPECT_FALSE(HasColumn(table, column)) << table << '.' << column;
    EXPECT_TRUE(HasColumn("GDLB", "MATD"));
    EXPECT_TRUE(Marked());
    // Marked, the step does not run again.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Alter Table GDLB Add ZNO Char(20)")));
    ASSERT_TRUE(CGdBusinessRecord::UpgradeOlderData(Db()));
    EXPECT_EQ(Links(), links);
}

TEST_P(GdUpgradeTest, AFileWithoutTheOldColumnsIsMarkedAndUnchanged)
{
    // Covers both ways of having no source: GdDep is gone altogether, and GDLB comes back below
    // without its Y and Z columns.
    ASSERT_TRUE(Db()->DropTables(QStringLiteral("GdDep")));
    ASSERT_TRUE(Db()->DropTables(QStringLiteral("GDLB")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table GDLB(KNO Char(20),NA Char(100),FNO Char(20),NT Char(255),MATD Char(1))")));
    ASSERT_TRUE(CGdBusinessRecord::UpgradeOlderData(Db()));
    // Nothing to convert still counts as done, so the step is marked just as after a real
    // conversion.
    EXPECT_TRUE(Marked());
    EXPECT_EQ(Count("ToZw"), 0);
}

TEST_P(GdUpgradeTest, AFailedStepKeepsItsSourcesAndStaysUnmarked)
{
    // The trigger below needs its table, so ToZw is created before the upgrade runs.
    ASSERT_TRUE(CreateToZwTable(Db()));
    // The second pass fails after the first has dropped its columns.
    ASSERT_TRUE(AddFailingTrigger(QStringLiteral("ToZw"), QStringLiteral("ZNO"), QStringLiteral("1603")));
    UpgradeFailsWithTheDatabaseMessage(Db());
    EXPECT_FALSE(Marked());
    // The links made from the Y columns before the failure must be gone as well, not just the one
    // that was refused.
    EXPECT_EQ(Count("ToZw"), 0);
    for (const auto& [table, column] : {std::pair{"GDLB", "YNO"}, {"GDLB", "Y0"}, {"GDLB", "ZNO"}, {"GdDep", "MNO"}})
        EXPECT_TRUE(HasColumn(table, column)) << table << '.' << column;
    // Looks at a value, not just at the column: a column dropped and added again would exist but
    // have lost A1.
    EXPECT_EQ(Db()->QueryStringAndCount(QStringLiteral("rtrim(Y0) From GDLB Where KNO='01'")), QStringLiteral("A1"));
}

// Parameterised tests run only for a fixture that is instantiated, so each of the two fixtures
// here needs its own line.
KX_INSTANTIATE_BACKENDS(GdUpgradeTest);

// The card and book tables of the older generation.
class GdCardTablesUpgradeTest : public AssetsTest
{
protected:
    // Replaces the card table with its older layout and adds GdCard, GdBook and GdZj as the
    // sources of the step. Gd starts empty, so any card found in it later was put there by the
    // upgrade.
    void SetUp() override
    {
        AssetsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(Db()->DropTables(QStringLiteral("Gd")));
        // Gd and GdCard share these columns; GdCard adds the version's date, YE and three figures.
        const QString card = QStringLiteral("HDO Char(14),KNO Char(20),NA Char(100),SPF Char(100),POS Char(100),OWNER Char(100),"
                                            "MAKER Char(100),LB Char(20),GB Char(20),BT Char(8),DW Char(15),UDW Char(16),NT Char(255)");
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table Gd(") + card + u')'));
        // Both texts describe the same table and differ only in the number types, so a change to
        // the columns must be made in both. The same holds for GdBook below.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table GdCard(") + card
                                  + QStringLiteral(",T Char(8),YE Char(1),UY Long,NU Double,CZ Double)"),
                                  QStringLiteral("Create Table GdCard(") + card
                                  + QStringLiteral(",T Char(8),YE Char(1),UY INT,NU Numeric(16,2),CZ Numeric(16,2))")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral(
            "Create Table GdBook(HDO Char(14),T Char(8),ye Char(1),MRY Char(100),OPR0 Char(3),OPR1 Char(3),TT Char(6),CER Char(11),"
            "KNO Char(20),LB Char(20),GB Char(20),IOMODE1 Char(3),WK Double,IOMODE0 Char(3),MY0 Double,MY1 Double,DEP Char(20),"
            "FUN Char(3),US Char(3))"),
            QStringLiteral(
            "Create Table GdBook(HDO Char(14),T Char(8),ye Char(1),MRY Char(100),OPR0 Char(3),OPR1 Char(3),TT Char(6),CER Char(11),"
            "KNO Char(20),LB Char(20),GB Char(20),IOMODE1 Char(3),WK Numeric(16,2),IOMODE0 Char(3),MY0 Numeric(16,2),"
            "MY1 Numeric(16,2),DEP Char(20),FUN Char(3),US Char(3))")));
        // Stays without rows: the tests only ask whether the table still exists.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table GdZj(KNO Char(20))")));
        // Three versions of asset 1 (the newest by date, then YE); asset 2 in a workload category.
        for (const auto& [asset, name, lb, t, ye, uy, nu, cz] :
             {std::tuple{"1", "旧", "01", "20030101", "1", 5, 1.0, 3.0}, {"1", "新", "01", "20040101", "1", 10, 2.0, 5.0},
              {"1", "中", "01", "20040101", "0", 8, 1.0, 4.0}, {"2", "车床", "02", "20040215", "0", 50000, 1.0, 0.0}})
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into GdCard(HDO,KNO,NA,LB,NT,T,YE,UY,NU,CZ) Values('',?,?,?,'备注',?,?,?,?,?)"),
                                      QString(),
                                      {QString::fromLatin1(asset), QString::fromUtf8(name), QString::fromLatin1(lb),
                                       QString::fromLatin1(t), QString::fromLatin1(ye), uy, nu, cz}));
        // The kind goes into ye and comes out as yw of GdBk0. Asset 1 gets an opening row and a
        // depreciation of 10, asset 2 a row of kind 5.
        for (const auto& [asset, lb, t, kind, my0, my1] :
             {std::tuple{"1", "01", "20040101", "0", 1000.0, 100.0}, {"1", "01", "20040131", "3", 0.0, 10.0},
              {"2", "02", "20040215", "5", 800.0, 0.0}})
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into GdBook(HDO,T,ye,MRY,OPR0,OPR1,TT,CER,KNO,LB,GB,IOMODE1,WK,IOMODE0,"
                                                     "MY0,MY1,DEP,FUN,US) Values('',?,?,'','101','','','',?,?,'','',0,'01',?,?,'D1','1','01')"),
                                      QString(),
                                      {QString::fromLatin1(t), QString::fromLatin1(kind), QString::fromLatin1(asset),
                                       QString::fromLatin1(lb), my0, my1}));
    }
    QString Column(const QString& sql)
    {
        QStringList values;
        bool ok = false;
        Db()->QueryStringColumns(sql, QString(), {}, &values, 1, &ok);
        EXPECT_TRUE(ok);
        return values.join(u',');
    }
    bool Marked() { return IsMarked(Db(), 2103); }
};

TEST_P(GdCardTablesUpgradeTest, NewestCardVersionsAndTheirBusinesses)
{
    ASSERT_TRUE(CGdBusinessRecord::UpgradeOlderData(Db()));
    // Asset 1 has two versions of 20040101; the one with YE 1 wins over the one with YE 0, and the
    // version of 2003 loses by its date.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO)||':'||rtrim(NA)||':'||rtrim(NT) From Gd Order By KNO")),
              QStringLiteral("1:新:备注,2:车床:备注"));
    // Years made months, a workload kept; other kinds keep no life.
    QStringList columns[6];
    bool ok = false;
    Db()->QueryStringColumns(QStringLiteral("Select rtrim(KNO),yw,rtrim(DH),UY0,NU,CZ From GdBk0 Order By KNO,T"), QString(), {},
                             columns, 6, &ok);
    ASSERT_TRUE(ok);
    QStringList rows;
    // NU and CZ pass through a double because the back ends may return 2 or 2.00 for the same
    // value, depending on the column type.
    for (int i = 0; i < columns[0].size(); ++i)
        rows.append(QStringList{columns[0][i], columns[1][i], columns[2][i], columns[3][i],
                                QString::number(columns[4][i].toDouble()), QString::number(columns[5][i].toDouble())}
                        .join(u' '));
    // The opening row has no number, hence the two spaces, and a life of 10 years times 12, or
    // 120, with NU 2 and CZ 5 from the newest card. The other rows are numbered by date, 0001 and
    // 0002. Asset 2 keeps 50000 unmultiplied because its category works by workload.
    EXPECT_EQ(rows.join(u',').toStdString(), "1 0  120 2 5,1 3 0001 0 0 0,2 5 0002 50000 1 0");
    EXPECT_EQ(Count("GdBk1"), 3);
    for (const char* table : {"GdCard", "GdBook", "GdZj"})
        EXPECT_FALSE(Db()->TableExists(QString::fromLatin1(table))) << table;
    EXPECT_TRUE(Marked());
}

TEST_P(GdCardTablesUpgradeTest, AFailedStepKeepsItsSourcesAndStaysUnmarked)
{
    // Only asset 2's share row is refused, so the rows of asset 1 are acceptable by themselves.
    // The counts below show that none of them stays behind.
    ASSERT_TRUE(AddFailingTrigger(QStringLiteral("GdBk1"), QStringLiteral("KNO"), QStringLiteral("2")));
    UpgradeFailsWithTheDatabaseMessage(Db());
    EXPECT_FALSE(Marked());
    EXPECT_EQ(Count("Gd"), 0);
    EXPECT_EQ(Count("GdBk0"), 0);
    // All versions must survive, including the two of asset 1 that the upgrade would have left
    // out.
    EXPECT_EQ(Count("GdCard"), 4);
    EXPECT_EQ(Count("GdBook"), 3);
    EXPECT_TRUE(Db()->TableExists(QStringLiteral("GdZj")));
}

KX_INSTANTIATE_BACKENDS(GdCardTablesUpgradeTest);

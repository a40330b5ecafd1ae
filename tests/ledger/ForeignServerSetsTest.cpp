// The server products' account sets found among the databases of a server: stand-in
// databases on the test server with the tables and columns the readers look for.

#include "DbFixture.h"
#include "ForeignSetFinder.h"
#include "KxDatabase.h"

#include <QSet>

class ForeignServerSetsTest : public KxDbTest
{
protected:
    // A fresh database of the server filled by `sql`; its name.
    QString Make(std::initializer_list<const char*> sql)
    {
        const KxBackendParams p = MakeExtraDatabase();
        CKxDatabase* db = OpenDatabase(p);
        if (!db)
            return QString();
        for (const char* s : sql)
            EXPECT_TRUE(db->Execute(QString::fromUtf8(s))) << s;
        db->Close();
        return p.database;
    }
    // The sets found whose first source is one of `names`, in the order found.
    static QList<CForeignAccountSet> Of(const QList<CForeignAccountSet>& sets, const QStringList& names)
    {
        QList<CForeignAccountSet> mine;
        for (const CForeignAccountSet& s : sets) {
            if (names.contains(s.sources.value(0)))
                mine.append(s);
        }
        return mine;
    }
};

TEST_P(ForeignServerSetsTest, SetsOfOneUnitGetDistinctNamesAndTheirYears)
{
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        names.append(Make({"Create Table PubHsdw(dwmc Char(40))", "Insert Into PubHsdw Values('A')",
                           "Create Table kjqj(kjnd Char(4),kjqj Int,qsrq Char(8),zzrq Char(8))",
                           "Insert Into kjqj Values('2005',1,'20050101','20050131')",
                           "Create Table GL_YEB(kjnd Char(4))", "Insert Into GL_YEB Values('2004')"}));
    }
    // Without the period table the database is not a set of the product.
    names.append(Make({"Create Table PubHsdw(dwmc Char(40))", "Insert Into PubHsdw Values('A')"}));
    CForeignSetFinder f;
    f.FindR9AccountSets(Db());
    const QList<CForeignAccountSet> mine = Of(f.m_sets, names);
    ASSERT_EQ(mine.size(), 3);
    QStringList units;
    for (const CForeignAccountSet& s : mine) {
        units.append(s.unitName);
        EXPECT_EQ(s.years, (QList<int>{2004, 2005}));
        EXPECT_EQ(s.product, QStringLiteral("用友R9"));
    }
    EXPECT_EQ(units, (QStringList{"A", "A1", "A11"}));
}

TEST_P(ForeignServerSetsTest, YearsFromStartToCurrentWithinRange)
{
    const QString swapped = Make({"Create Table t_SystemProfile(FKey Varchar(40),FValue Varchar(80))",
                                  "Insert Into t_SystemProfile Values('CompanyName','K')",
                                  "Insert Into t_SystemProfile Values('StartYear','2006')",
                                  "Insert Into t_SystemProfile Values('CurrentYear','2004')",
                                  "Create Table t_Account(FNumber Varchar(20))"});
    const QString tooOld = Make({"Create Table t_SystemProfile(FKey Varchar(40),FValue Varchar(80))",
                                 "Insert Into t_SystemProfile Values('CompanyName','K')",
                                 "Insert Into t_SystemProfile Values('StartYear','1800')",
                                 "Insert Into t_SystemProfile Values('CurrentYear','2004')",
                                 "Create Table t_Account(FNumber Varchar(20))"});
    CForeignSetFinder f;
    f.FindK3AccountSets(Db());
    const QList<CForeignAccountSet> mine = Of(f.m_sets, {swapped, tooOld});
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine[0].sources.value(0), swapped);
    EXPECT_EQ(mine[0].years, (QList<int>{2004, 2005, 2006}));
    EXPECT_EQ(CForeignSetFinder::RowTexts(mine[0]).value(0), swapped);
}

KX_INSTANTIATE_DIRECT_SERVER_BACKEND(ForeignServerSetsTest);

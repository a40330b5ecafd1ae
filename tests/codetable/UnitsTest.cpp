// Accounting units: the units table and its upgrade, the operators of each unit, the
// operator's rights status, the current unit and the checks of a unit choice.

#include "CodeTableFixture.h"
#include "CurrentUnitGuard.h"
#include "KxDataType.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxUnitServices.h"

#include <QObject>

#include <gtest/gtest.h>

class UnitsTest : public CodeTableTest
{
protected:
    void SetUpTables() override
    {
        CreateSystemTables();
    }

    QString OperatorsOf(const char* code)
    {
        CKxDw unit;
        if (unit.LookupUnit(QString::fromUtf8(code), CKxTab::MATCH_KEY, nullptr, nullptr) != 1)
            return QStringLiteral("<none>");
        return unit.TextValue(unit.FindColumn(QStringLiteral("OPR")));
    }
    static QStringList UnitCodes(const CKxTabArray& units) { return Codes(units); }
};

namespace {

// A module whose table holds unit codes in a column narrower than the units' codes.
class CUnitUserModule : public CKxDataType
{
public:
    void AddCodeReferences(const QString& table, QStringList& tables, QStringList& columns, QStringList& captions,
                           QStringList& fileConditions, QStringList& serverConditions) override
    {
        if (table != QLatin1String("KXDW"))
            return;
        tables << QStringLiteral("PZ\n1") << QStringLiteral("SysCsTab");
        columns << QStringLiteral("HDO:DW,X") << QStringLiteral("CsNa");
        captions << QStringLiteral("凭证") << QStringLiteral("1操作员权限表");
        fileConditions << QString() << QStringLiteral("Cs=4000");
        serverConditions << QString() << QString();
    }
};

} // namespace

TEST_P(UnitsTest, OperatorsOfEachUnit)
{
    AddOperators({{"101", "管理员"}, {"102", "张三"}, {"103", "李四"}});
    GrantUnit("102", "0101");
    GrantUnit("103", "0102");
    AddUnits({{"01", "总部"}, {"0101", "一厂"}, {"0102", "二厂"}});
    EXPECT_EQ(OperatorsOf("0101"), QStringLiteral("101;102"));
    EXPECT_EQ(OperatorsOf("0102"), QStringLiteral("101;103"));
    EXPECT_EQ(OperatorsOf("01"), QStringLiteral("101"));

    // A select into the current record fills it too.
    CKxDw one;
    ASSERT_EQ(one.LoadByKeyDefault(Db(), QStringLiteral("0102"), nullptr, 0, nullptr, 0), 1);
    EXPECT_EQ(one.TextValue(one.FindColumn(QStringLiteral("OPR"))), QStringLiteral("101;103"));

    // Without any rights rows every unit lists every operator; the column is never stored.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From SysCsTab")));
    ReloadUnits();
    EXPECT_EQ(OperatorsOf("0102"), QStringLiteral("101;102;103"));
    EXPECT_FALSE(Db()->ColumnExists(QStringLiteral("KXDW"), QStringLiteral("OPR")));

    // A unit with no free operator and no row of its own has none.
    GrantUnit("101", "0101");
    GrantUnit("102", "0101");
    GrantUnit("103", "0101");
    ReloadUnits();
    EXPECT_EQ(OperatorsOf("0102"), QString());
}

TEST_P(UnitsTest, RightsStatusOfAnOperator)
{
    AddOperators({{"101", "管理员"}, {"102", "张三"}});
    GrantUnit("102", "0101");
    AddUnits({{"01", "总部"}, {"0101", "一厂"}, {"0102", "二厂"}, {"02", "分部"}});
    struct Case
    {
        const char* unit;
        const char* op;
        int mode;
        int status;
        QStringList seen;
    } cases[] = {
        {"", "102", 1, 1, {"", "01", "0101"}}, // the all-units entry, the parent and the usable leaf
        {"", "102", 0, 1, {"01", "0101"}},
        {"02", "102", 1, 0, {}},
        {"0101", "102", 1, 2, {"0101"}},
        {"01", "102", 1, 1, {"01", "0101"}},
        {"", "101", 1, 2, {"", "01", "0101", "0102", "02"}}, // no rows: every unit
        {"09", "101", 1, 0, {}},
        {"", "10", 1, 0, {""}}, // "10" is no operator of any unit, though "101" holds it
    };
    for (const Case& c : cases) {
        CKxDw units;
        CKxTabArray seen;
        EXPECT_EQ(units.GetOperatorUnitRights(c.mode, QString::fromUtf8(c.unit), QString::fromUtf8(c.op), &seen, nullptr),
                  c.status)
            << c.unit << " " << c.op;
        EXPECT_EQ(UnitCodes(seen), c.seen) << c.unit << " " << c.op;
    }

    // Rows that name only units that are gone give no unit at all.
    GrantUnit("101", "09");
    ReloadUnits();
    CKxDw units;
    EXPECT_EQ(units.GetOperatorUnitRights(1, QString(), QStringLiteral("101"), nullptr, nullptr), 0);
    EXPECT_EQ(units.GetOperatorUnitRights(1, QStringLiteral("02"), QStringLiteral("101"), nullptr, nullptr), 0);

    // A book without units restricts nobody.
    State().Units().RemoveAll();
    EXPECT_EQ(units.GetOperatorUnitRights(1, QString(), QStringLiteral("101"), nullptr, nullptr), 2);
}

TEST_P(UnitsTest, AccessChecksAndTheirMessages)
{
    AddOperators({{"101", "管理员"}, {"102", "张三"}});
    GrantUnit("102", "0101");
    AddUnits({{"01", "总部"}, {"0101", "一厂"}, {"0102", "二厂"}});
    KxContext().SetOperator(QStringLiteral("102"), QString());
    EXPECT_TRUE(CheckUnitAccess(QStringLiteral("0101"), true));
    Prompt().ExpectMessage(QStringLiteral("当前操作员没有(0102)二厂的数据访问权！"), IDOK, MB_ICONERROR);
    EXPECT_FALSE(CheckUnitAccess(QStringLiteral("0102"), true));
    Prompt().ExpectMessage(QStringLiteral("当前操作员没有全部单位的数据访问权！"), IDOK, MB_ICONERROR);
    EXPECT_FALSE(CheckUnitAccess(QString(), true));
    EXPECT_FALSE(CheckUnitAccess(QStringLiteral("01"), false)); // silent

    // The choice of a dialog, by its check mode, on the current unit.
    CKxDw units;
    struct Case
    {
        const char* current;
        int mode;
        QString message;
    } cases[] = {
        {"01", 0, QStringLiteral("这不是一个末级单位！")},
        {"", 0, QStringLiteral("这不是一个末级单位！")},
        {"0101", 0, QString()},
        {"0109", 0, QStringLiteral("这不是一个存在的单位！")},
        {"0102", 2, QStringLiteral("当前操作员没有(0102)二厂的数据访问权！")},
        {"0102", 1, QString()},
        {"0102", -1, QString()},
        {"0102", 7, QString()},
    };
    for (const Case& c : cases) {
        KxContext().SetUnitCode(QString::fromUtf8(c.current));
        if (!c.message.isEmpty())
            Prompt().ExpectMessage(c.message, IDOK, MB_ICONERROR);
        EXPECT_EQ(units.ValidateUnitChoice(nullptr, c.mode), c.message.isEmpty()) << c.current << " " << c.mode;
    }
}

TEST_P(UnitsTest, LeafChecksAndTheCurrentUnit)
{
    // A book without units: no unit is a fine choice.
    EXPECT_TRUE(CheckLeafUnit(QString(), nullptr));
    AddUnits({{"01", "总部"}, {"0101", "一厂"}, {"0102", "二厂"}});
    EXPECT_FALSE(CheckLeafUnit(QString(), nullptr));
    EXPECT_TRUE(CheckLeafUnit(QStringLiteral("0101"), nullptr));
    EXPECT_FALSE(CheckLeafUnit(QStringLiteral("09"), nullptr));
    QObject focus;
    Prompt().ExpectMessage(QStringLiteral("应选择一个末级单位！"), IDOK, MB_ICONERROR);
    EXPECT_FALSE(CheckLeafUnit(QStringLiteral("01"), &focus));

    SetCurrentUnit(QStringLiteral("0101"));
    EXPECT_EQ(GetCurrentUnitCode(), QStringLiteral("0101"));
    EXPECT_EQ(KxContext().GetUnitCode(), QStringLiteral("0101"));
    EXPECT_EQ(GetCurrentUnit().NameValue(), QStringLiteral("一厂"));
    EXPECT_TRUE(CheckCurrentUnitIsLeaf(nullptr));
    SetCurrentUnit(QStringLiteral("0102"), true);
    EXPECT_EQ(GetCurrentUnit().NameValue(), QStringLiteral("二厂"));
    RestoreCurrentUnit();
    EXPECT_EQ(GetCurrentUnitCode(), QStringLiteral("0101"));
    SetCurrentUnit(QStringLiteral("09"));
    EXPECT_TRUE(GetCurrentUnitCode().isEmpty());
    EXPECT_TRUE(GetCurrentUnit().NameValue().isEmpty());
    // A unit the context was given directly is taken from the unit list.
    KxContext().SetUnitCode(QStringLiteral("0102"));
    EXPECT_EQ(GetCurrentUnit().NameValue(), QStringLiteral("二厂"));

    CKxDw units;
    const int shortName = units.FindColumn(QStringLiteral("JA"));
    EXPECT_EQ(units.MaxUnitColumnLength(QStringLiteral("01"), shortName), 4); // GBK bytes
    EXPECT_EQ(units.MaxUnitColumnLength(QStringLiteral("099999"), shortName), 6); // no such unit: the code
}

TEST_P(UnitsTest, TheUnitGuardGivesBackTheUnitItFound)
{
    AddUnits({{"01", "总部"}, {"0101", "一厂"}, {"0102", "二厂"}});
    const struct
    {
        const char* before;
        const char* during;
    } cases[] = {{"", "0101"}, {"0101", "0102"}, {"0102", ""}, {"0101", "0101"}, {"0101", "09"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.during);
        SetCurrentUnit(QString::fromLatin1(c.before));
        {
            CCurrentUnitGuard guard(QString::fromLatin1(c.during));
            EXPECT_EQ(GetCurrentUnitCode(), QString::fromLatin1(c.during == QLatin1String("09") ? "" : c.during));
            {
                CCurrentUnitGuard inner(QStringLiteral("01"));
                EXPECT_EQ(GetCurrentUnit().NameValue(), QStringLiteral("总部"));
            }
            EXPECT_EQ(GetCurrentUnitCode(), QString::fromLatin1(c.during == QLatin1String("09") ? "" : c.during));
        }
        EXPECT_EQ(GetCurrentUnitCode(), QString::fromLatin1(c.before));
        EXPECT_EQ(KxContext().GetUnitCode(), QString::fromLatin1(c.before));
        EXPECT_EQ(GetCurrentUnit().CodeValue(), QString::fromLatin1(c.before));
    }
    SetCurrentUnit(QString());
}

TEST_P(UnitsTest, TheUnitGuardGivesThePreviousUnitBack)
{
    AddUnits({{"01", "总部"}, {"0101", "一厂"}, {"0102", "二厂"}});
    for (const char* before : {"", "0102"}) {
        SetCurrentUnit(QString::fromUtf8(before));
        {
            CCurrentUnitGuard guard(QStringLiteral("0101"));
            EXPECT_EQ(GetCurrentUnitCode(), QStringLiteral("0101"));
            EXPECT_EQ(GetCurrentUnit().NameValue(), QStringLiteral("一厂"));
            // What the guarded work does to the unit does not outlive the guard either.
            SetCurrentUnit(QStringLiteral("01"));
        }
        EXPECT_EQ(GetCurrentUnitCode(), QString::fromUtf8(before));
        EXPECT_EQ(GetCurrentUnit().CodeValue(), QString::fromUtf8(before));
    }
    EXPECT_EQ(GetCurrentUnit().NameValue(), QStringLiteral("二厂"));
}

TEST_P(UnitsTest, OlderTablesAreBroughtUpToDate)
{
    CUnitUserModule module;
    module.m_nType = 50;
    KxContext().AddModule(&module);
    AddOperators({{"101", "管理员"}});
    // A units table of an older data file: ten-character codes and no parent column.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table KXDW")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral(
        "Create Table KXDW(KNO Char(10),NA Char(60),JA Char(20),MAR Char(12),MGR Char(12),TEL Char(25),ADR Char(255),"
        "NT Char(255))")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table PZ(DW Char(4),X Char(10))")));
    for (const char* code : {"01", "0101", "010101", "02"})
        ASSERT_TRUE(Db()->Execute(
            QStringLiteral("Insert Into KXDW(KNO,NA,JA) Values('%1','n','s')").arg(QString::fromUtf8(code))));

    ASSERT_TRUE(CKxDw().CreateTable(Db(), 0));
    int width = 0;
    EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("KXDW"), QStringLiteral("KNO"), &width));
    EXPECT_EQ(width, 14);
    EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("PZ"), QStringLiteral("DW"), &width));
    EXPECT_EQ(width, 14);
    // A wider column keeps its width and its values.
    EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("SysCsTab"), QStringLiteral("CsNa"), &width));
    EXPECT_EQ(width, 255);

    QStringList rows[2];
    Db()->QueryStringColumns(QStringLiteral("Select rtrim(KNO),rtrim(FNO) From KXDW Order By KNO"), rows, 2);
    EXPECT_EQ(rows[0], (QStringList{"01", "0101", "010101", "02"}));
    EXPECT_EQ(rows[1], (QStringList{"", "01", "0101", ""}));
    EXPECT_EQ(UnitCodes(State().Units()), rows[0]); // the unit list is loaded on the way

    // Up to date: nothing changes.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update KXDW Set FNO='x' Where KNO='02'")));
    ASSERT_TRUE(CKxDw().CreateTable(Db(), 0));
    EXPECT_EQ(Db()->QueryStringAndCount(QStringLiteral("Max(rtrim(FNO)) From KXDW Where KNO='02'")), QStringLiteral("x"));
    KxContext().RemoveModule(&module);
}

KX_INSTANTIATE_BACKENDS(UnitsTest);

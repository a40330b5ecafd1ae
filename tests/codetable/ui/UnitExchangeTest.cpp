// A unit's data exported into a data file of its own and a data file imported into a unit.

#include "CodeTableFixture.h"
#include "DropDownTree.h"
#include "KxTabPickCtrl.h"
#include "KxTreeCtrl.h"
#include "KxDataType.h"
#include "KxUiSettings.h"
#include "KxDwDlg.h"
#include "KxOperationBackup.h"
#include "KxTestEnv.h"
#include "KxUnitChoiceDlg.h"
#include "KxUnitExchange.h"
#include "KxUnitServices.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTreeWidget>

// A module keeping rows per unit in TDATA and report rows in bbinfo6; operation 9 copies the
// rows of the request's source unit.
class CUnitDataModule : public CKxDataType
{
public:
    // Registers the module in the shared context for as long as the object lives; the destructor
    // takes it out again. Type 1 is the number the tests select with the module list "1", and the
    // name turns up in the message about differing months.
    CUnitDataModule()
    {
        m_nType = 1;
        m_strName = QStringLiteral("账务");
        KxContext().AddModule(this);
    }
    ~CUnitDataModule() override { KxContext().RemoveModule(this); }
    void AddCodeReferences(const QString& table, QStringList& tables, QStringList& columns, QStringList& captions,
                           QStringList& fileConditions, QStringList& serverConditions) override
    {
        // The five lists run in parallel: entry i of each describes the same reference, so a table
        // must add exactly one entry to every list, with an empty string where it has no
        // condition. Tables other than KXDW get nothing from this module.
        if (table != QLatin1String("KXDW"))
            return;
        tables << QStringLiteral("TDATA") << QStringLiteral("bbinfo6");
        columns << QStringLiteral("HDO") << QStringLiteral("HDO");
        captions << QStringLiteral("凭证表") << QStringLiteral("报表");
        fileConditions << QString() << QString();
        serverConditions << QString() << QString();
    }
    bool CreateTables(CKxDatabase* db) override
    {
        MakeTables(db);
        return true;
    }
    static void MakeTables(CKxDatabase* db)
    {
        // SysTab speaks for the whole set: where it exists, the tables are taken as made and
        // nothing is created twice. The fixture, the source file and CreateTables all come through
        // here.
        if (db->TableExists(QStringLiteral("SysTab")))
            return;
        ASSERT_TRUE(db->Execute(QStringLiteral("Create Table SysTab(PY Integer,MM Integer,NA Char(40),KJ Char(20),T1 Char(20))")));
        ASSERT_TRUE(db->Execute(QStringLiteral("Create Table TDATA(HDO Char(14),KM Char(20))")));
        ASSERT_TRUE(db->Execute(QStringLiteral("Create Table bbinfo6(HDO Char(14),NM Char(20))")));
        ASSERT_TRUE(CSysCsParam::EnsureTables(db));
        ASSERT_TRUE(CKxDw().CreateTable(db, 0));
        ASSERT_TRUE(CKxOperaters().CreateTable(db, 0));
    }
    bool HandleRequest(int request, const QString& text, QString*, const QString&) override
    {
        // Logged before anything can fail, so a refused request is in the list too. The line
        // breaks of the text become bars, which gives entries such as 8:01|05|path|1: source unit,
        // target unit, source file and a number.
        m_requests.append(QStringLiteral("%1:").arg(request) + QString(text).replace(u'\n', u'|'));
        if (request != 9)
            return true;
        // The request at hand is already counted. With m_failAt 4 the first four pass and a copy
        // arriving as the fifth fails; -1 turns this off. Requests other than 9 have returned
        // above and never fail.
        if (m_failAt >= 0 && m_requests.size() > m_failAt)
            return false;
        const QStringList lines = text.split(u'\n');
        CKxDatabase source;
        source.SetType(0);
        if (!source.Open(lines.value(2)))
            return false;
        QStringList rows;
        bool ok = false;
        // The rows are read under the source unit's code and written under the target's into the
        // context's database. Char columns may come back padded, hence the trimming. A failed
        // query skips the loop, and the first failed insert ends it.
        source.QueryStringColumns(QStringLiteral("Select KM From TDATA Where HDO=?"), QString(), {lines.value(0)}, &rows,
                                  1, &ok);
        for (int i = 0; ok && i < rows.size(); ++i)
            ok = KxContext().GetDatabase()->Execute(QStringLiteral("Insert Into TDATA(HDO,KM) Values(?,?)"), QString(),
                                                    {lines.value(1), rows.at(i).trimmed()});
        return ok;
    }
    QStringList m_requests;
    int m_failAt = -1;
};

class UnitExchangeTest : public CodeTableTest
{
protected:
    void SetUpTables() override
    {
        CreateSystemTables();
        CUnitDataModule::MakeTables(Db());
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(PY,MM,NA,KJ,T1) Values(2005,1,'总账','王','李')")));
        State().SetRightsText(QStringLiteral("0010"));
        AddOperators({{"101", "管理员"}});
    }
    // Expects a query of exactly two columns and joins them as "first=second", so a row without a
    // unit reads "=pub". Sorting makes the comparison independent of the order in which the
    // database returns the rows.
    QStringList Rows(CKxDatabase* db, const QString& sql)
    {
        QStringList lists[2];
        bool ok = false;
        db->QueryStringColumns(sql, QString(), {}, lists, 2, &ok);
        EXPECT_TRUE(ok) << sql.toStdString();
        QStringList rows;
        for (int i = 0; i < lists[0].size(); ++i)
            rows.append(lists[0][i].trimmed() + u'=' + lists[1].value(i).trimmed());
        rows.sort();
        return rows;
    }
    CKxDw Unit(const char* code)
    {
        // Loads the unit anew on each call, so a test can also use it after an import to see the
        // stored name.
        CKxDw unit;
        EXPECT_EQ(unit.LoadByKey(Db(), 0, QString::fromLatin1(code), nullptr, CKxTab::MATCH_KEY, nullptr, -1), 1);
        return unit;
    }
    // A data file of units 01 and 0101 with a row of each and operator 105.
    QString MakeSourceFile()
    {
        const QString path = KxTest::TempPath(QStringLiteral("source.vuz"));
        CKxDatabase src;
        src.SetType(0);
        EXPECT_TRUE(src.CreateDatabase(path));
        CUnitDataModule::MakeTables(&src);
        EXPECT_TRUE(src.Execute(QStringLiteral("Insert Into SysTab(PY,MM,NA,KJ,T1) Values(2005,3,'分公司','赵','钱')")));
        for (const auto& [code, name] : {std::pair{"01", "东区"}, std::pair{"0101", "东一"}}) {
            CKxDw unit;
            unit.CodeValue() = QString::fromLatin1(code);
            unit.ParentValue() = unit.CodeValue().size() > 2 ? unit.CodeValue().left(2) : QString();
            unit.NameValue() = QString::fromUtf8(name);
            EXPECT_TRUE(unit.InsertRecord(&src, 0));
        }
        EXPECT_TRUE(src.Execute(QStringLiteral("Insert Into TDATA(HDO,KM) Values('01','a')")));
        EXPECT_TRUE(src.Execute(QStringLiteral("Insert Into TDATA(HDO,KM) Values('0101','b')")));
        // Operator 101 is in the target as well, 105 only in this file. An import must therefore
        // add one operator and not two.
        for (const auto& [code, name] : {std::pair{"101", "管理员"}, std::pair{"105", "周"}}) {
            CKxOperaters op;
            op.CodeValue() = QString::fromLatin1(code);
            op.NameValue() = QString::fromUtf8(name);
            EXPECT_TRUE(op.InsertRecord(&src, 0));
        }
        // Closed before the path is handed out, because the import opens the file itself.
        src.Close();
        return path;
    }
    CUnitDataModule m_module;
    CKxUnitServiceInstaller m_service;
};

TEST_P(UnitExchangeTest, ExportingALeafUnitKeepsItsRowsAndThePublicOnesAllMadePublic)
{
    AddUnits({{"01", "总部"}, {"0101", "一厂"}, {"0102", "二厂"}});
    for (const char* row : {"('','pub')", "('0102','mine')", "('0101','other')"})
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into TDATA(HDO,KM) Values") + QString::fromLatin1(row)));
    for (const char* row : {"('','p')", "('0102','r')"})
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into bbinfo6(HDO,NM) Values") + QString::fromLatin1(row)));
    const QString folder = KxTest::TempPath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto chooser = [&] { return folder + QStringLiteral("/"); };

    CKxDw parent = Unit("01");
    // 01 has the sub-units 0101 and 0102, so it is refused before any file is written.
    Prompt().ExpectMessage(QStringLiteral("这不是一个末级单位！"), IDOK, MB_ICONERROR);
    EXPECT_FALSE(ExportUnitData(parent, Db(), chooser));

    // An existing file is replaced only after Yes, and only by a complete one.
    QFile old(folder + QStringLiteral("/2005.vuz"));
    // The export names its file after the book's year, 2005 in SysTab, so this one is in its way.
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    CKxDw unit = Unit("0102");
    int asked = 0;
    // The first answer, No, makes the export ask for a folder again, and the second, Yes, lets it
    // finish. From a third call on the chooser gives up with an empty folder, so an export that
    // kept asking would end instead of looping.
    const auto twice = [&] { return ++asked <= 2 ? folder : QString(); };
    Prompt().ExpectMessage(QStringLiteral("已存在，要删除它吗？"), IDNO, MB_ICONQUESTION);
    Prompt().ExpectMessage(QStringLiteral("已存在，要删除它吗？"), IDYES, MB_ICONQUESTION);
    Prompt().ExpectMessage(QStringLiteral("生成完毕！"), IDOK, MB_ICONINFORMATION);
    EXPECT_TRUE(ExportUnitData(unit, Db(), twice));
    Prompt().Verify();

    CKxDatabase out;
    out.SetType(0);
    ASSERT_TRUE(out.Open(folder + QStringLiteral("/2005.vuz")));
    // The row of unit 0101 is left out, and the rows that were kept have lost their unit code. In
    // bbinfo6 just the unit's own row r arrives, without the public p.
    EXPECT_EQ(Rows(&out, QStringLiteral("Select HDO,KM From TDATA")), (QStringList{"=mine", "=pub"}));
    EXPECT_EQ(Rows(&out, QStringLiteral("Select HDO,NM From bbinfo6")), QStringList{"=r"});
    // The unit becomes a book of its own: its name replaces the book's name, KJ is emptied and the
    // unit table has no entries.
    EXPECT_EQ(Rows(&out, QStringLiteral("Select NA,KJ From SysTab")), QStringList{QString::fromUtf8("二厂=")});
    EXPECT_EQ(Rows(&out, QStringLiteral("Select KNO,NA From KXDW")), QStringList{});
}

TEST_P(UnitExchangeTest, ExportAndImportNeedTheUnitRight)
{
    AddUnits({{"01", "总部"}});
    State().SetRightsText(QString());
    CKxDw unit = Unit("01");
    Prompt().ExpectMessage(QStringLiteral("当前操作员没有此项功能的操作权限！"), IDOK, MB_ICONERROR);
    EXPECT_FALSE(ExportUnitData(unit, Db(), [] { return QStringLiteral("/tmp"); }));
    Prompt().ExpectMessage(QStringLiteral("当前操作员没有此项功能的操作权限！"), IDOK, MB_ICONERROR);
    // Both choosers would let the work go ahead, so the refusal has to come from the check of the
    // rights.
    EXPECT_FALSE(ImportUnitData(unit, Db(), [](KxUnitImportChoice&) { return true; }));
    Prompt().ExpectMessage(QStringLiteral("当前操作员没有此项功能的操作权限！"), IDOK, MB_ICONERROR);
    EXPECT_FALSE(ClearUnitData(unit, Db()));
}

TEST_P(UnitExchangeTest, AWholeFileImportedIntoAUnitBecomesItsSubUnits)
{
    AddUnits({{"01", "总部"}, {"02", "二部"}, {"03", "三部"}});
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into TDATA(HDO,KM) Values('03','old')")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into TDATA(HDO,KM) Values('02','keep')")));
    const QString path = MakeSourceFile();
    EXPECT_TRUE(CheckUnitImportSource(Db(), path, QStringLiteral("1")));
    int backups = 0;
    // Counts the backups and lets the import continue. The hook refers to a local variable, so the
    // previous one is put back before the test ends.
    const KxBackupHook previous = SetKxBackupBeforeOperation([&] { ++backups; return true; });
    CKxDw unit = Unit("03");
    Prompt().ExpectMessage(QStringLiteral("目标单位的上述表中已有数据，要删除它吗？"), IDYES, MB_ICONQUESTION);
    Prompt().ExpectMessage(QStringLiteral("数据导入完毕！"), IDOK, MB_ICONINFORMATION);
    // No source unit is given, which means the whole file. Unit 03 takes the place of the file's
    // root.
    EXPECT_TRUE(ImportUnitData(unit, Db(), [&](KxUnitImportChoice& c) {
        c.path = path;
        c.modules = QStringLiteral("1");
        return true;
    }));
    SetKxBackupBeforeOperation(previous);
    EXPECT_EQ(backups, 1);
    // The target's code is put in front of the source's codes: 01 becomes 0301 and 0101 becomes
    // 030101, with the parents shifted likewise. Unit 03 takes the name of the source book, its
    // old row is gone, and the row of 02 is left alone.
    EXPECT_EQ(Rows(Db(), QStringLiteral("Select KNO,FNO From KXDW")),
              (QStringList{"01=", "02=", "030101=0301", "0301=03", "03="}));
    EXPECT_EQ(Unit("03").NameValue(), QString::fromUtf8("分公司"));
    EXPECT_EQ(Rows(Db(), QStringLiteral("Select HDO,KM From TDATA")), (QStringList{"02=keep", "030101=b", "0301=a"}));
    EXPECT_EQ(Rows(Db(), QStringLiteral("Select OPNO,NA From OPR")).size(), 2) << "operator 105 added";
    // Request 8 checks a unit before anything is copied, and request 9 copies it. The source unit
    // is empty in the first entry because it stands for the file as a whole.
    EXPECT_EQ(m_module.m_requests.first(), QStringLiteral("8:|03|") + path + QStringLiteral("|2"));
    EXPECT_EQ(m_module.m_requests.last(), QStringLiteral("9:0101|030101|") + path + QStringLiteral("|0"));
}

TEST_P(UnitExchangeTest, AModuleFailingItsCopyLeavesEveryTableAsItWas)
{
    AddUnits({{"01", "总部"}, {"03", "三部"}});
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into TDATA(HDO,KM) Values('03','old')")));
    const QString path = MakeSourceFile();
    // Taken before the import. By the time the module fails, one copy has already succeeded, so
    // units, rows and operators have to be compared to show that the work done so far was undone.
    const QStringList units = Rows(Db(), QStringLiteral("Select KNO,NA From KXDW"));
    const QStringList data = Rows(Db(), QStringLiteral("Select HDO,KM From TDATA"));
    const QStringList operators = Rows(Db(), QStringLiteral("Select OPNO,NA From OPR"));
    m_module.m_failAt = 4; // three checks, then the copy of the second unit fails
    CKxDw unit = Unit("03");
    Prompt().ExpectMessage(QStringLiteral("要删除它吗？"), IDYES, MB_ICONQUESTION);
    Prompt().ExpectMessage(QStringLiteral("导入单位数据失败，目标数据文件未作改动！"), IDOK, MB_ICONERROR);
    EXPECT_FALSE(ImportUnitData(unit, Db(), [&](KxUnitImportChoice& c) {
        c.path = path;
        c.modules = QStringLiteral("1");
        return true;
    }));
    EXPECT_EQ(Rows(Db(), QStringLiteral("Select KNO,NA From KXDW")), units);
    EXPECT_EQ(Rows(Db(), QStringLiteral("Select HDO,KM From TDATA")), data);
    EXPECT_EQ(Rows(Db(), QStringLiteral("Select OPNO,NA From OPR")), operators);
}

TEST_P(UnitExchangeTest, ASourceOfAnotherYearIsRefused)
{
    const QString path = MakeSourceFile();
    // The target is moved to another year and the source stays at 2005, so the two no longer
    // match.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set PY=2006")));
    Prompt().ExpectMessage(QStringLiteral("该数据文件与目标数据文件年度不一致！"), IDOK, MB_ICONERROR);
    EXPECT_FALSE(CheckUnitImportSource(Db(), path, QStringLiteral("1")));
    Prompt().ExpectMessage(QStringLiteral("未选择数据模块！"), IDOK, MB_ICONERROR);
    EXPECT_FALSE(CheckUnitImportSource(Db(), path, QString()));
}

TEST_P(UnitExchangeTest, ASourceWithOtherAccountingMonthsOfAChosenModuleIsRefused)
{
    const QString path = MakeSourceFile();
    // Module 7 is registered but not chosen: its months may differ.
    struct CStockModule : CKxDataType
    {
        CStockModule()
        {
            m_nType = 7;
            m_strName = QString::fromUtf8("存货");
            KxContext().AddModule(this);
        }
        ~CStockModule() override { KxContext().RemoveModule(this); }
    } stock;
    // Index 14 is a last day, 14 - 12 = 2 counted from 0, so the message names March. Rows one and
    // two show that 2005 and 2006 are compared. The last two rows are accepted: module 7 is not
    // among the chosen ones, and 2007 lies beyond the years compared.
    struct Case
    {
        int type;
        int year;
        int index; // 0-11 first days, 12-23 last days
        const char* modules;
        const char* message; // empty: accepted
    } cases[] = {
        {1, 2006, 14, "1", "该数据文件与目标数据文件“账务”模块2006年3月的业务月不一致！"},
        {1, 2005, 0, "1;7", "该数据文件与目标数据文件“账务”模块2005年1月的业务月不一致！"},
        {7, 2005, 5, "1", ""},
        {1, 2007, 0, "1", ""},
    };
    for (const Case& c : cases) {
        // Both databases get the same made-up dates, except that the source gets one altered entry
        // for the module, year and index of the case. Any refusal must come from that single
        // difference.
        const KxYearDatesReader previous = SetKxYearDatesReader([&](CKxDatabase* db, int type, int year) {
            QStringList dates;
            for (int i = 0; i < 24; ++i)
                dates.append(QStringLiteral("%1-%2").arg(QString::number(year), QString::number(i)));
            if (db != Db() && type == c.type && year == c.year)
                dates[c.index] += QStringLiteral("x");
            return dates;
        });
        const bool refused = c.message[0] != 0;
        if (refused)
            Prompt().ExpectMessage(QString::fromUtf8(c.message), IDOK, MB_ICONERROR);
        EXPECT_EQ(CheckUnitImportSource(Db(), path, QString::fromLatin1(c.modules)), !refused) << c.message;
        Prompt().Verify();
        // The reader refers to the case of this loop pass, so it has to be replaced before the
        // pass ends.
        SetKxYearDatesReader(previous);
    }
}

TEST_P(UnitExchangeTest, OneUnitOfTheSourceIsChosenInTheDialogAndArrivesBelowTheTarget)
{
    AddUnits({{"01", "总部"}, {"05", "五部"}});
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set MM=3")));
    const QString path = MakeSourceFile();
    // Unit 02 of the source has no data.
    {
        CKxDatabase src;
        src.SetType(0);
        ASSERT_TRUE(src.Open(path));
        CKxDw unit;
        unit.CodeValue() = QStringLiteral("02");
        unit.NameValue() = QString::fromUtf8("西区");
        ASSERT_TRUE(unit.InsertRecord(&src, 0));
    }
    // Brings the application's unit list up to date with the units just added. Its size and the
    // current unit are then compared after each choice, because the choice dialog shows the
    // source's units instead.
    ReloadUnits();
    SetCurrentUnit(QStringLiteral("05"));
    const int ownUnits = State().Units().GetSize();

    // The user picks the entry `row` below "全部" in the unit choice and confirms.
    const auto pickUnit = [&](int row, const QString& shot) {
        // Captured by value, since the handler runs at a later click, when pickUnit has returned
        // and its parameters are gone.
        KxTest::WhenModalShown([=](QWidget* w) {
            auto* choice = qobject_cast<CUnitChoiceDlg*>(w);
            ASSERT_NE(choice, nullptr);
            CDropDownTree* selector = choice->m_pUnitSelector;
            selector->ShowDropDown();
            QTreeWidgetItem* root = selector->GetTree()->topLevelItem(0);
            ASSERT_EQ(root->childCount(), 2) << "the source's units 01 and 02";
            selector->GetTree()->setCurrentItem(root->child(row));
            QTest::keyClick(selector->GetTree(), Qt::Key_Return);
            KxTest::SaveScreenshot(choice, shot);
            KxTest::ClickControl(choice, IDOK);
        });
    };
    // Stored before the dialog is built, so that module 1 is already checked when it opens and
    // ends up in m_choice.
    ASSERT_TRUE(KxWriteUiSetting(QString(), QStringLiteral("KXDW_Import_Type"), QStringLiteral("1")));
    CKxDwImportDlg dlg(path, Db());
    dlg.show();
    KxTest::SaveScreenshot(&dlg, QStringLiteral("UnitImportDlg"));

    pickUnit(1, QStringLiteral("UnitImportChoiceEmpty"));
    Prompt().ExpectMessage(QString::fromUtf8("该单位没有数据！"), IDOK, MB_ICONERROR);
    KxTest::ClickControl(&dlg, IDOK);
    Prompt().Verify();
    EXPECT_TRUE(dlg.isVisible()) << "a unit without data keeps the dialog open";
    EXPECT_EQ(State().Units().GetSize(), ownUnits) << "the application's units come back";
    EXPECT_EQ(GetCurrentUnitCode(), QStringLiteral("05"));

    // Registered before the click, which does not return while the choice dialog is open. Row 0 is
    // unit 01, which has data, so this time the import dialog closes.
    pickUnit(0, QStringLiteral("UnitImportChoice"));
    KxTest::ClickControl(&dlg, IDOK);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.m_choice.sourceUnit, QStringLiteral("01"));
    EXPECT_EQ(dlg.m_choice.modules, QStringLiteral("1"));
    EXPECT_EQ(State().Units().GetSize(), ownUnits);
    EXPECT_EQ(GetCurrentUnitCode(), QStringLiteral("05"));

    CKxDw unit = Unit("05");
    // Unit 05 holds no rows, so no question about deleting data comes first.
    Prompt().ExpectMessage(QStringLiteral("数据导入完毕！"), IDOK, MB_ICONINFORMATION);
    EXPECT_TRUE(ImportUnitData(unit, Db(), [&](KxUnitImportChoice& c) {
        c = dlg.m_choice;
        return true;
    }));
    // A single source unit takes over the target's own code: 01 becomes 05 and 0101 becomes 0501.
    // Importing a whole file would have put 01 below the target instead. The target also takes the
    // name of unit 01.
    EXPECT_EQ(Rows(Db(), QStringLiteral("Select KNO,FNO From KXDW")), (QStringList{"01=", "0501=05", "05="}));
    EXPECT_EQ(Unit("05").NameValue(), QString::fromUtf8("东区"));
    EXPECT_EQ(Rows(Db(), QStringLiteral("Select HDO,KM From TDATA")), (QStringList{"0501=b", "05=a"}));
    // Both units are checked before the first one is copied, so a module can still refuse while
    // the target is unchanged.
    EXPECT_EQ(m_module.m_requests,
              (QStringList{QStringLiteral("8:01|05|") + path + QStringLiteral("|1"),
                           QStringLiteral("8:0101|0501|") + path + QStringLiteral("|0"),
                           QStringLiteral("9:01|05|") + path + QStringLiteral("|1"),
                           QStringLiteral("9:0101|0501|") + path + QStringLiteral("|0")}));

    // A source unit the file does not hold clears nothing.
    Prompt().ExpectMessage(QString::fromUtf8("该单位没有数据！"), IDOK, MB_ICONERROR);
    EXPECT_FALSE(ImportUnitData(unit, Db(), [&](KxUnitImportChoice& c) {
        c = dlg.m_choice;
        c.sourceUnit = QStringLiteral("09");
        return true;
    }));
    EXPECT_EQ(Rows(Db(), QStringLiteral("Select KNO,FNO From KXDW")), (QStringList{"01=", "0501=05", "05="}));
}

KX_INSTANTIATE_BACKENDS(UnitExchangeTest);

TEST(UnitExchange, SavedModuleListsCheckEveryNumberBeginningWithAnEntry)
{
    // A number is checked when its digits begin with an entry: 12 begins with 1 and 71 with 7, but
    // 21 with neither. For the entry 2 this takes 21 and not 12. Blanks and line breaks around an
    // entry do not count, and an empty list checks every module.
    struct Case
    {
        const char* saved;
        int type;
        bool checked;
    } cases[] = {{"1;7", 1, true}, {"1;7", 7, true}, {"1;7", 12, true}, {"1;7", 71, true}, {"1;7", 2, false},
                 {"1;7", 21, false}, {"", 5, true}, {" 2 ;\n", 21, true}, {"2", 12, false}};
    for (const Case& c : cases)
        EXPECT_EQ(ModuleMatchesSavedList(c.type, QString::fromLatin1(c.saved)), c.checked) << c.saved << " " << c.type;
}

// ===== Unit selector and choice ============================================================

class UnitChoiceTest : public CodeTableTest
{
protected:
    void SetUpTables() override
    {
        CreateSystemTables();
        AddOperators({{"101", "管理员"}});
    }
    CKxUnitServiceInstaller m_service;
};

TEST_P(UnitChoiceTest, TheSelectorShowsUnitsByShortNameAndGivesTheCodeBack)
{
    AddUnits({{"01", "总部"}, {"0101", "一厂"}, {"0102", "二厂"}, {"02", "分部"}});
    CKxDw unit;
    unit.LookupUnit(QStringLiteral("0102"), CKxTab::MATCH_KEY, nullptr, nullptr);
    // One line per level, each with the two digits that level adds, so 0102 reads 01 and then 02.
    // A unit without a code leaves the root line by itself.
    EXPECT_EQ(GetUnitItemText(unit, QString::fromUtf8("全部")), QString::fromUtf8(" 全部\n01 总部\n02 二厂"));
    EXPECT_EQ(GetUnitItemText(CKxDw(), QString::fromUtf8("全部")), QString::fromUtf8(" 全部"));

    SetCurrentUnit(QStringLiteral("0102"));
    CDropDownTree selector;
    EXPECT_TRUE(KxUnitService()->FillUnitSelector(&selector, 2, QString(), QString::fromUtf8("全部")));
    EXPECT_EQ(CollectLineCodes(&selector), QStringLiteral("0102"));
    EXPECT_EQ(GetCurrentUnitCode(), QStringLiteral("0102"));
}

TEST_P(UnitChoiceTest, ABookWithoutUnitsConfirmsTheChoiceAtOnce)
{
    // No handler for a modal window is set up, so the call has to succeed without showing the
    // dialog, and the current unit stays empty.
    EXPECT_TRUE(ShowUnitChoiceDialog(1, 2, QString(), QStringLiteral("ignored")));
    EXPECT_TRUE(GetCurrentUnitCode().isEmpty());
}

TEST_P(UnitChoiceTest, ALeafIsRequiredWhenTheCheckModeSaysSo)
{
    AddUnits({{"01", "总部"}, {"0101", "一厂"}});
    // With no current unit the dialog opens on the root entry, which is not a leaf, so the first
    // OK is refused.
    SetCurrentUnit(QString());
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<CUnitChoiceDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(GetDropDownTreeRootText(dlg->m_pUnitSelector), QString::fromUtf8("全部"));
        Prompt().ExpectMessage(QString::fromUtf8("这不是一个末级单位！"), IDOK, MB_ICONERROR);
        KxTest::ClickControl(dlg, IDOK);
        EXPECT_TRUE(dlg->isVisible());
        // The user opens the drop-down, goes to 一厂 and presses Enter.
        CDropDownTree* selector = dlg->m_pUnitSelector;
        selector->ShowDropDown();
        // The path runs from the root entry through 01 to its child 0101. Enter takes the item and
        // closes the drop-down, and the second OK is then accepted.
        QTreeWidgetItem* leaf = selector->GetTree()->topLevelItem(0)->child(0)->child(0);
        selector->GetTree()->setCurrentItem(leaf);
        QTest::keyClick(selector->GetTree(), Qt::Key_Return);
        EXPECT_FALSE(selector->IsDroppedDown());
        KxTest::ClickControl(dlg, IDOK);
    });
    EXPECT_TRUE(ShowUnitChoiceDialog(0, 1, QString(), QStringLiteral("单位")));
    EXPECT_EQ(GetCurrentUnitCode(), QStringLiteral("0101"));
}

KX_INSTANTIATE_BACKENDS(UnitChoiceTest);

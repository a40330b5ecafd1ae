// A unit's data file merged into the summary set on every back end: the refusals in words,
// what the perform run writes, and a merge that fails half-way leaving the summary set as it
// was. The unit's file is another database of the same kind, opened read-only.

#include "KilledHelper.h"
#include "KxTransaction.h"
#include "LedgerExchange.h"
#include "VoucherRowsFixture.h"

#include <QSqlQuery>

class LedgerMergeTest : public VoucherRowsTest
{
protected:
    void SetUp() override
    {
        VoucherRowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        InstallLedgerExchange();
        m_unitParams = MakeExtraDatabase();
        m_unit = OpenDatabase(m_unitParams);
        ASSERT_NE(m_unit, nullptr);
        ASSERT_TRUE(m_zw->CreateTables(m_unit));
        for (const char* t : {"CWBOOK1", "CWDIR1", "CWBOOKC", "CWBOOK2", "CWDIR2", "CERCLS", "CWBZ"}) {
            if (m_unit->TableExists(QString::fromLatin1(t))) {
                ASSERT_TRUE(m_unit->DropTables(QString::fromLatin1(t)));
            }
        }
        for (int book : {1, 2}) {
            CLedgerBookContext ctx(m_unit, book);
            ASSERT_TRUE(ctx.CreateVoucherTables());
            ASSERT_TRUE(ctx.CreateTemplateTables());
            ASSERT_TRUE(ctx.InitCarryOverFlags());
        }
        // The unit "01": public accounts the summary has, one private account, a voucher, a
        // category.
        UnitAccount(1, "1001", "现金");
        UnitAccount(1, "1002", "银行存款");
        UnitAccount(1, "100202", "农行", "1002");
        UnitAccount(1, "5101", "收入");
        UnitAccount(1, "510101", "利息", "5101", "01");
        UnitAccount(-1, "3", "客户");
        UnitAccount(-1, "301", "甲", "3");
        ASSERT_TRUE(m_unit->Execute(QStringLiteral("Insert Into CERCLS(CNO,NA) Values('记','记')")));
        UnitVoucher("01", "0001");
        UnitVoucher("02", "0001"); // another unit of the same file stays out
    }

    void UnitAccount(int book, const char* code, const char* name, const char* parent = "", const char* unit = "",
                     const char* lb = "", const char* ck = "")
    {
        CCwPrj a = Account(book, code, name, lb, ck, unit);
        a.ParentValue() = QString::fromUtf8(parent);
        ASSERT_TRUE(a.InsertRecord(m_unit, book)) << code;
    }
    void UnitVoucher(const char* hdo, const char* cer)
    {
        ASSERT_TRUE(m_unit->Execute(QStringLiteral("Insert Into CWDIR1(HDO,T,TT,CER,OPP,OPN,OPC,PN,LY,MK,bz) "
                                                   "Values(?,'20080301','03',?,'101','','',0,'0','0','0')"),
                                    QString(), {QString::fromUtf8(hdo), QString::fromUtf8(cer)}));
        for (int side : {1, -1}) {
            ASSERT_TRUE(m_unit->Execute(
                QStringLiteral("Insert Into CWBOOK1(HDO,T,TT,CER,DZ,DH,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,LY,bz,jc,ye,RN,F,MY,NU,WB) "
                               "Values(?,'20080301','03',?,'3','','摘要',?,'','','','','','101','4','0','0','0','1',?,?,100,0,0)"),
                QString(),
                {QString::fromUtf8(hdo), QString::fromUtf8(cer), side > 0 ? QStringLiteral("1001") : QStringLiteral("510101"),
                 side > 0 ? 0 : 1, side}));
        }
    }

    // The unit's file as the merge opens it.
    std::unique_ptr<CKxDatabase> OpenUnit()
    {
        auto db = std::make_unique<CKxDatabase>(Kind());
        if (!db->OpenReadOnly(m_unitParams.database, ConnectInfo(m_unitParams)))
            return nullptr;
        return db;
    }
    // The request of the unit import: source code, target code, file, sub-units.
    QString Request(const char* from, const char* to) const
    {
        return QString::fromUtf8(from) + u'\n' + QString::fromUtf8(to) + u'\n' + m_unitParams.database + QStringLiteral("\n0");
    }
    // The check run's message of the merge steps in their order; empty when all passed.
    QString CheckMessage(const char* from, const char* to)
    {
        auto unit = OpenUnit();
        if (!unit)
            return QStringLiteral("(not opened)");
        ILedgerExchange* ex = LedgerExchange();
        QString message;
        const QString f = QString::fromUtf8(from), t = QString::fromUtf8(to);
        const bool ok = ex->MergeAccountsIntoSummarySet(1, t, Db(), f, unit.get(), &message)
                        && ex->MergeAccountsIntoSummarySet(-1, t, Db(), f, unit.get(), &message)
                        && ex->CheckMergeCurrencyAccounts(Db(), unit.get(), &message)
                        && ex->MergeUnitRecords(Db(), 1, f, t, unit.get(), &message);
        return ok ? QString() : (message.isEmpty() ? QStringLiteral("(no message)") : message);
    }
    // The rows of the tables a merge writes, in a fixed order, for before/after comparisons.
    QString Snapshot()
    {
        QString all;
        for (const char* sql : {"Select KNO,NA,HDO,LB From CWPRG10 Order By KNO,HDO", "Select KNO,NA,HDO From CWPRG11 Order By KNO,HDO",
                                "Select KNO,NU From WBT Order By KNO", "Select CNO From CERCLS Order By CNO",
                                "Select RN,NA From CWBZ Order By RN", "Select HDO,CER From CWDIR1 Order By HDO,CER",
                                "Select HDO,CER,KNO,MY From CWBOOK1 Order By HDO,CER,KNO"}) {
            const QString text = QString::fromLatin1(sql);
            const int columns = int(text.section(QStringLiteral(" From "), 0, 0).count(u',')) + 1;
            QStringList lists[4];
            Db()->QueryStringColumns(text, QString(), QVariantList(), lists, columns);
            for (int i = 0; i < lists[0].size(); ++i)
                all += lists[0][i].trimmed() + u'|' + lists[1].value(i).trimmed() + u'|' + lists[2].value(i).trimmed()
                       + u'|' + lists[3].value(i).trimmed() + u'\n';
            all += QStringLiteral("--\n");
        }
        return all;
    }
    void ClearSummary(const char* tables)
    {
        for (const QString& t : QString::fromLatin1(tables).split(u' '))
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From ") + t));
    }

    KxBackendParams m_unitParams;
    CKxDatabase* m_unit = nullptr;
};

TEST_P(LedgerMergeTest, CheckRunRefusalsNameTheConflict)
{
    struct Case
    {
        const char* what;
        std::function<void()> arrange; // summary changes roll back; unit ones are undone
        const char* message;
        const char* undoInUnit;
    };
    const QList<Case> cases{
        {"leaf over a public sub-account",
         [this] { Store(Account(1, "100101", "零钱"), "1001"); },
         "末级源科目“1001_现金”，在目标科目库中有公用子目！", nullptr},
        {"level length clash with another unit's account",
         [this] { Store(Account(1, "51011", "租金", "", "", "05"), "5101"); },
         "源科目“510101_利息”的目标位置已有其他单位的私有科目，代码级长为：1，而源科目的代码级长为：2，两者不一致！", nullptr},
        {"same code, another name",
         [this] {
             ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWPRG10 Set NA='库存现金' Where KNO='1001'")));
         },
         "源科目“1001_现金”，目标科目名称为“库存现金”，与源科目不一致！", nullptr},
        {"no public parent",
         [this] { UnitAccount(1, "2101", "借款"); },
         "源科目“2101_借款”，在目标公用科目库中找不到父目或与之相同的科目！", "Delete From CWPRG10 Where KNO='2101'"},
        {"a new account beside public ones",
         [this] { UnitAccount(1, "100209", "招行", "1002", "01"); },
         "源科目“100209_招行”，在目标科目库中，此级科目已有公用科目，而源科目又不是一个已存在的公用科目！\n"
         "解决方法：将源科目改成目标科目库中此位置下的一个已存在的公用科目，或在目标科目库中增加源科目为公用科目！",
         "Delete From CWPRG10 Where KNO='100209'"},
        {"public account with auxiliary groups the source lacks",
         [this] { UnitAccount(1, "1131", "应收账款"); },
         "源科目“1131_应收账款”，与目标科目辅助核算模式不一致！", "Delete From CWPRG10 Where KNO='1131'"},
        {"private account with auxiliary groups",
         [this] { UnitAccount(1, "510109", "罚息", "5101", "01", "", "3"); },
         "源科目“510109_罚息”，是作为私有科目导入目标位置的，但它具有辅助核算模式", "Delete From CWPRG10 Where KNO='510109'"},
        {"currency of another unit of value",
         [this] {
             ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into WBT(KNO,NA,NU,HO) Values('USD','美元','美元','')")));
             ASSERT_TRUE(m_unit->Execute(QStringLiteral("Insert Into WBT(KNO,NA,NU,HO) Values('USD','美元','元','')")));
         },
         "外币源科目“USD_元”，在目标科目库中未被设置！", "Delete From WBT"},
        {"categories on one side only",
         [this] { ASSERT_TRUE(m_unit->Execute(QStringLiteral("Delete From CERCLS"))); },
         "源、目标账套中“凭证分类”不是同时有或无！", "Insert Into CERCLS(CNO,NA) Values('记','记')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = Snapshot();
        ASSERT_TRUE(Db()->BeginTrans());
        c.arrange();
        EXPECT_EQ(CheckMessage("01", "01").toStdString(), std::string(c.message));
        Db()->Rollback();
        if (c.undoInUnit) {
            ASSERT_TRUE(m_unit->Execute(QString::fromUtf8(c.undoInUnit)));
        }
        ASSERT_EQ(Snapshot(), before);
    }
    // The fixture's files as they stand merge without a conflict.
    EXPECT_EQ(CheckMessage("01", "01"), QString());
}

TEST_P(LedgerMergeTest, PerformRunBringsTheUnitUnderItsTargetCode)
{
    // The summary's own unit "01" keeps its rows when source unit 01 comes in as 03.
    Voucher("03", "20080305", "0007", "1001", 5, "01");
    const QString checkBefore = Snapshot();
    EXPECT_TRUE(m_zw->MergeUnit(8, Request("01", "03"), QStringLiteral("1")));
    EXPECT_EQ(Snapshot(), checkBefore) << "the check run writes nothing";

    ASSERT_TRUE(m_zw->MergeUnit(9, Request("01", "03"), QStringLiteral("1")));
    // Public accounts stand for the source's; the private one arrives for unit 03.
    EXPECT_EQ(Column(QStringLiteral("Select KNO From CWPRG10 Where HDO='03'")), QStringLiteral("510101"));
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From CWPRG10 Where KNO='1001'")), QStringLiteral("1"));
    EXPECT_EQ(Column(QStringLiteral("Select CER From CWDIR1 Where HDO='03'")), QStringLiteral("0001"));
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From CWBOOK1 Where HDO='03'")), QStringLiteral("2"));
    EXPECT_EQ(Column(QStringLiteral("Select CER From CWDIR1 Where HDO='01'")), QStringLiteral("0007"));
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From CWBOOK1 Where HDO='01'")), QStringLiteral("2"));
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From CWBOOK1 Where HDO='02'")), QStringLiteral("0"));
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From CWBOOK1 Where HDO='X'")), QStringLiteral("0"));
}

TEST_P(LedgerMergeTest, EmptySummaryTakesEveryAccountPublicAndTheCurrenciesAndCategories)
{
    ClearSummary("CWPRG10 CWPRG11 CERCLS CWBZ CWDIR1 CWBOOK1");
    Store(Account(-1, "3", "客户"));
    Store(Account(-1, "5", "项目"));
    ASSERT_TRUE(m_unit->Execute(QStringLiteral("Insert Into WBT(KNO,NA,NU,HO) Values('USD','美元','元','')")));
    ASSERT_TRUE(m_unit->Execute(QStringLiteral("Update CWBZ Set NA='源标志' Where RN='1'")));
    EXPECT_EQ(CheckMessage("01", "01"), QString());
    ASSERT_TRUE(m_zw->MergeUnit(9, Request("01", "01"), QStringLiteral("1")));
    EXPECT_EQ(Column(QStringLiteral("Select KNO From CWPRG10 Where HDO='' Or HDO Is Null Order By KNO")),
              QStringLiteral("1001,1002,100202,5101,510101"));
    // A group head of one character alone counts as an empty auxiliary chart.
    EXPECT_EQ(Column(QStringLiteral("Select KNO From CWPRG11 Where HDO='' Or HDO Is Null Order By KNO")),
              QStringLiteral("3,301,5"));
    EXPECT_EQ(Column(QStringLiteral("Select NU From WBT Where KNO='USD'")), QStringLiteral("元"));
    EXPECT_EQ(Column(QStringLiteral("Select CNO From CERCLS")), QStringLiteral("记"));
    EXPECT_EQ(Column(QStringLiteral("Select NA From CWBZ Where RN='1'")), QStringLiteral("源标志"));
}

TEST_P(LedgerMergeTest, AMergeFailingHalfWayLeavesTheSummaryAsItWas)
{
    // The perform run meets the category conflict only after the charts were written.
    ASSERT_TRUE(m_unit->Execute(QStringLiteral("Delete From CERCLS")));
    ASSERT_TRUE(m_unit->Execute(QStringLiteral("Insert Into WBT(KNO,NA,NU,HO) Values('USD','美元','元','')")));
    const QString before = Snapshot();
    EXPECT_FALSE(m_zw->MergeUnit(9, Request("01", "01"), QStringLiteral("1")));
    EXPECT_EQ(Snapshot(), before);

    // A copy that fails on a row (a line whose amount the summary cannot take) ends it too.
    ASSERT_TRUE(m_unit->Execute(QStringLiteral("Insert Into CERCLS(CNO,NA) Values('记','记')")));
    ASSERT_TRUE(Db()->DropTables(QStringLiteral("CWBOOK1")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table CWBOOK1(HDO Char(14),CER Char(10) Not Null,KNO Char(30),MY Float,"
                                             "Constraint OneLine Check (MY<>100))")));
    const QString broken = Snapshot();
    EXPECT_FALSE(m_zw->MergeUnit(9, Request("01", "01"), QStringLiteral("1")));
    EXPECT_EQ(Snapshot(), broken);
}

// The unit import merges the leaves of a unit one after another in its one transaction: when
// the second of three fails, the summary set is as it was before the first.
TEST_P(LedgerMergeTest, AFailureInTheSecondOfThreeUnitsLeavesTheSummaryAsItWas)
{
    UnitVoucher("04", "0001");
    const QString before = Snapshot();
    int merged = 0;
    MergeFaultHook() = [&merged](const QString&) { return ++merged != 2; };
    {
        CKxTransaction tx(Db());
        ASSERT_TRUE(tx.IsActive());
        EXPECT_TRUE(m_zw->MergeUnit(9, Request("01", "11"), QStringLiteral("1")));
        EXPECT_FALSE(m_zw->MergeUnit(9, Request("02", "12"), QStringLiteral("1")));
    } // not committed: the import gives up
    MergeFaultHook() = nullptr;
    EXPECT_EQ(merged, 2);
    EXPECT_EQ(Snapshot(), before);

    {
        CKxTransaction tx(Db());
        ASSERT_TRUE(tx.IsActive());
        for (const auto& [from, to] : {std::pair{"01", "11"}, std::pair{"02", "12"}, std::pair{"04", "14"}})
            ASSERT_TRUE(m_zw->MergeUnit(9, Request(from, to), QStringLiteral("1"))) << from;
        ASSERT_TRUE(tx.Commit());
    }
    EXPECT_EQ(Column(QStringLiteral("Select HDO||':'||Count(*) From CWBOOK1 Where HDO In ('11','12','14') Group By HDO "
                                    "Order By HDO")),
              QStringLiteral("11:2,12:2,14:2"));
}

// A program killed in the middle of a merge, its unit's records copied but not committed,
// leaves the summary set as it was, and the merge goes through afterwards.
TEST_P(LedgerMergeTest, AMergeKilledHalfWayLeavesTheSummaryAsItWas)
{
    const QString before = Snapshot();
    // Killed with the unit's records written and the transaction open.
    const QByteArray line = KillHelperAtFirstLine(QStringLiteral(KX_UNIT_DATA_HELPER),
                                                  {QString::number(Kind()), Params().database, Params().server,
                                                   Params().user, QStringLiteral("2008"), QStringLiteral("merge"),
                                                   m_unitParams.database, QStringLiteral("01"), QStringLiteral("03")},
                                                  Params().password);
    ASSERT_TRUE(line.startsWith("stopped")) << line.constData();

    EXPECT_EQ(Snapshot(), before);
    ASSERT_TRUE(m_zw->MergeUnit(9, Request("01", "03"), QStringLiteral("1")));
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From CWBOOK1 Where HDO='03'")), QStringLiteral("2"));
}

TEST_P(LedgerMergeTest, SubUnitsMeanNothingToMerge)
{
    const QString before = Snapshot();
    QString request = Request("01", "01");
    request.chop(1);
    request += u'2';
    EXPECT_TRUE(m_zw->MergeUnit(9, request, QStringLiteral("1")));
    EXPECT_EQ(Snapshot(), before);
}

KX_INSTANTIATE_BACKENDS(LedgerMergeTest);

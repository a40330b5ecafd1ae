// The year-end carry-forward of the double-entry book from 2008 into a new 2009 database:
// year-begin rows, moved vouchers, accounts resolved in the chart, the old year's changes
// left to the end, and failures at each step that leave both years as they were.

#include "CarryOver.h"
#include <QProcess>
#include "CopyDatabaseTable.h"
#include "CwDataType.h"
#include "KxRecordset.h"
#include "LedgerSums.h"
#include "KxTransaction.h"
#include "NewDataFile.h"
#include "SysCsParam.h"
#include "VoucherRowsFixture.h"

class CarryOverNewYearTest : public VoucherRowsTest
{
protected:
    void SetUp() override
    {
        VoucherRowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The chart's right: a temporary account is added to the new year's chart.
        GrantRights({"0101", "0102", "0103", "0105", "0112", "0113", "0138"});
        AddUnits({{"01", "一厂"}});
        Store(Account(1, "2202", "应付账款"));
        Store(Account(1, "5401", "成本"));
        Store(Account(1, "1221", "其他应收"));
        Store(Account(1, "122102", "乙"), "1221");
        // 2008: unit 01 owes 1200 on 2202; 50 sits on the parent 1221, which has a sub-account
        // now; 0.0004 on 5401 is too small to carry; one row is still unreviewed.
        RowSpec owed{"200805", "20080510", "记0001", "2202", -1, 1200};
        owed.hdo = "01";
        RowSpec cash{"200805", "20080510", "记0001", "1001", 1, 1200};
        cash.hdo = "01";
        cash.mk = "0";
        Row(1, owed, 0);
        Row(1, cash, 1);
        Row(1, {"200806", "20080610", "记0001", "1221", 1, 50}, 0);
        // 100101 is gone from the chart: its 7 land on 1001 and join that balance.
        RowSpec gone{"200806", "20080611", "记0002", "100101", 1, 7};
        gone.hdo = "01";
        RowSpec owedMore{"200806", "20080611", "记0002", "2202", -1, 7};
        owedMore.hdo = "01";
        Row(1, gone, 0);
        Row(1, owedMore, 1);
        Row(1, {"200806", "20080610", "记0001", "5101", -1, 50}, 1);
        Row(1, {"200807", "20080710", "记0001", "5401", 1, 0.0004}, 0);
        // A voucher of 2009 entered in the old year.
        Voucher("200901", "20090105", "记0001", "1001", 30);
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWBOOKC(HDO,T,TT,CER,KNO,F,MY) Values('','20090105','200901','记0001','1001',1,30)")));
        ResetNewYear();
    }
    void TearDown() override
    {
        SetCarryForwardFaultHook(nullptr);
        ClearCarryForwardFinishers();
        VoucherRowsTest::TearDown();
    }

    // A fresh 2009 database with the tables and the chart a new year has before step 5.
    void ResetNewYear()
    {
        m_nextParams = MakeExtraDatabase();
        m_next = OpenDatabase(m_nextParams);
        ASSERT_NE(m_next, nullptr);
        CKxDatabase* n = m_next;
        ASSERT_TRUE(n->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)")));
        ASSERT_TRUE(n->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2009,0)")));
        ASSERT_TRUE(CSysCsParam::EnsureTables(n));
        ASSERT_TRUE(CKxDw().CreateTable(n, 0));
        ASSERT_TRUE(m_zw->CreateTables(n));
        ASSERT_TRUE(CAccountingPeriods(n, 1).CreateTable());
        CLedgerBookContext ctx(n, 1);
        // The tables of the real engine, not those made for the module's own checks.
        for (const char* t : {"CWBOOK1", "CWDIR1", "CWBOOKC", "CWBOOK2", "CWDIR2", "CERCLS"}) {
            if (n->TableExists(QString::fromLatin1(t))) {
                ASSERT_TRUE(n->DropTables(QString::fromLatin1(t)));
            }
        }
        ASSERT_TRUE(ctx.CreateVoucherTables());
        for (const char* t : {"CWPRG10", "CWPRG11", "KXDW"}) {
            ASSERT_TRUE(n->Execute(QStringLiteral("Delete From %1").arg(QLatin1String(t))));
            ASSERT_TRUE(CopyDatabaseTable(Db(), n, QString::fromLatin1(t), QString()));
        }
    }

    // The rows of a table as texts, in a fixed order.
    static QStringList Rows(CKxDatabase* db, const char* table)
    {
        const bool lines = QByteArray(table) != "CWDIR1";
        CKxRecordset rs(0, lines ? 1 : 0, 6, db);
        const QString sql =
            lines ? QStringLiteral("Select MY,rtrim(HDO),rtrim(TT),rtrim(CER),rtrim(KNO),rtrim(MK),rtrim(MRY) From %1 "
                                   "Order By TT,CER,HDO,KNO,MY")
                  : QStringLiteral("Select rtrim(HDO),rtrim(TT),rtrim(CER),rtrim(MK),rtrim(OPP),rtrim(T) From %1 "
                                   "Order By TT,CER,HDO");
        QStringList out;
        EXPECT_TRUE(rs.Open(sql.arg(QLatin1String(table))));
        for (; rs.IsOpen() && !rs.IsEOF(); rs.MoveNext()) {
            QStringList row;
            if (lines)
                row.append(QString::number(rs.GetDouble(0), 'f', 4));
            for (int i = 0; i < 6; ++i)
                row.append(rs.GetString(i));
            out.append(row.join(u'|'));
        }
        return out;
    }
    QList<QStringList> Snapshot(CKxDatabase* db)
    {
        return {Rows(db, "CWBOOK1"), Rows(db, "CWDIR1"), Rows(db, "CWBOOKC")};
    }
    // The carry-forward as the new-data-file run makes it: the new year, then the old year's
    // changes in one transaction.
    bool Run(QString* message)
    {
        ClearCarryForwardFinishers();
        CLedgerBookContext ctx(m_next, 1);
        ILedgerBookContext& seam = ctx;
        if (!seam.CarryForwardToNewYear(Db(), message))
            return false;
        CKxTransaction tx(Db());
        return tx.IsActive() && RunCarryForwardFinishers(Db(), message) && tx.Commit();
    }

    void PlaceOnAParentWithoutAGap(std::initializer_list<const char*> children, const char* placed);
    QStringList OldYearSums();
    void ExpectOldYearSumsFollowLaterChanges();
    void OldYearSumsFollowTheCarry(bool unmarkedLine);

    CKxDatabase* m_next = nullptr;
    KxBackendParams m_nextParams;
};

TEST_P(CarryOverNewYearTest, BalancesBecomeYearBeginRowsAndTheNewYearMoves)
{
    QString message;
    ASSERT_TRUE(Run(&message)) << message.toStdString();

    // The parent 1221 is placed on a temporary sub-account added to the new chart.
    CCwPrj temporary(1);
    CKxTabArray found;
    ASSERT_EQ(temporary.SelectRecords(m_next, 1, QStringLiteral("Where NA='未知(临时)'"), QString(), &found), 1);
    const QString placed = found[0].CodeValue();
    EXPECT_EQ(placed, QStringLiteral("122101"));

    const QStringList rows = Rows(m_next, "CWBOOK1");
    const QString begin = QStringLiteral("|200901||%1|4|  上年结转");
    EXPECT_TRUE(rows.contains(QStringLiteral("-1207.0000|01") + begin.arg(QStringLiteral("2202")))) << rows.join(u'\n').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("1207.0000|01") + begin.arg(QStringLiteral("1001"))));
    EXPECT_TRUE(rows.contains(QStringLiteral("50.0000|") + begin.arg(placed)));
    EXPECT_TRUE(rows.contains(QStringLiteral("-50.0000|") + begin.arg(QStringLiteral("5101"))));
    EXPECT_FALSE(rows.join(u'\n').contains(QStringLiteral("5401"))) << "0.0004 is not carried";
    bool ok = true;
    EXPECT_EQ(m_next->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where ye='0' And F=1 And T='20090101'"),
                               QString(), QVariantList(), &ok),
              4);

    // The 2009 voucher lives in the new year only; the old year's rows are all posted.
    EXPECT_EQ(Rows(m_next, "CWDIR1").size(), 1);
    EXPECT_EQ(Rows(m_next, "CWBOOKC").size(), 1);
    EXPECT_EQ(m_next->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where TT='200901' And ye='1'")), 2);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where Left(TT,4)='2009'")), 0);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1")), 0);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOKC")), 0);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where MK<>'4'")), 0);

    // A second run into the same new year is refused.
    EXPECT_FALSE(Run(&message));
    EXPECT_EQ(message, QStringLiteral("新年度账套中已有账簿记录，不能再次结转账簿！"));
}

// The new year's sums, made once after its lines are in, hold what summing the lines gives, and
// the lines written after the carry are summed again as they come.
TEST_P(CarryOverNewYearTest, TheNewYearsSumsAgreeWithItsLinesAndFollowLaterLines)
{
    const auto sums = [&] {
        QStringList out;
        CKxRecordset rs(1, 2, 3, m_next);
        EXPECT_TRUE(rs.Open(QStringLiteral("Select N,DMY,CMY,rtrim(KNO),rtrim(TT),rtrim(HDO) From ") + GetBookSumTable(1)
                            + QStringLiteral(" Order By KNO,TT,HDO,K0,K1,K2,K3,K4,MK,YE,JC")));
        for (; rs.IsOpen() && !rs.IsEOF(); rs.MoveNext())
            out << rs.GetString(0) + u'|' + rs.GetString(1) + u'|' + rs.GetString(2) + u'|' + QString::number(rs.GetInt(0))
                       + u'|' + QString::number(rs.GetDouble(0), 'f', 2) + u'|' + QString::number(rs.GetDouble(1), 'f', 2);
        return out;
    };
    QString message;
    // A new year made by the program keeps its sums from the start.
    ASSERT_TRUE(EnsureBookSums(m_next, 1, &message)) << message.toStdString();
    ASSERT_TRUE(Run(&message)) << message.toStdString();
    const QStringList carried = sums();
    EXPECT_FALSE(carried.filter(QStringLiteral("2202|200901|01|")).isEmpty()) << carried.join(u'\n').toStdString();
    EXPECT_FALSE(carried.filter(QStringLiteral("1001|200901||")).isEmpty()) << "the moved 2009 voucher";
    ASSERT_TRUE(RebuildBookSums(m_next, 1, &message)) << message.toStdString();
    EXPECT_EQ(sums(), carried);

    ASSERT_TRUE(m_next->Execute(
        QStringLiteral("Insert Into CWBOOK1(HDO,T,TT,CER,DZ,DH,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,LY,bz,jc,ye,RN,F,MY,NU,WB) "
                       "Values('','20090210','200902','记0002','3','','摘要','1001','','','','','','101','0','0','0',"
                       "'0','1',0,1,5,0,0)")));
    EXPECT_TRUE(sums().contains(QStringLiteral("1001|200902||1|5.00|0.00"))) << sums().join(u'\n').toStdString();
}

// The old year's sums follow the carry's marks and the removal of its new-year lines, moved on
// the sums table itself or, when a line has no mark, by the triggers: either way they hold what
// summing the lines gives.
QStringList CarryOverNewYearTest::OldYearSums()
{
    QStringList out;
    CKxRecordset rs(1, 2, 4, Db());
    EXPECT_TRUE(rs.Open(QStringLiteral("Select N,DMY,CMY,rtrim(KNO),rtrim(TT),rtrim(HDO),rtrim(MK) From ")
                        + GetBookSumTable(1) + QStringLiteral(" Order By KNO,TT,HDO,K0,K1,K2,K3,K4,MK,YE,JC")));
    for (; rs.IsOpen() && !rs.IsEOF(); rs.MoveNext())
        out << rs.GetString(0) + u'|' + rs.GetString(1) + u'|' + rs.GetString(2) + u'|' + rs.GetString(3) + u'|'
                   + QString::number(rs.GetInt(0)) + u'|' + QString::number(rs.GetDouble(0), 'f', 2) + u'|'
                   + QString::number(rs.GetDouble(1), 'f', 2);
    return out;
}

// A line of the old year changed and another deleted after a carry (or a failed one) are
// summed again: the sums triggers the carry held off are back.
void CarryOverNewYearTest::ExpectOldYearSumsFollowLaterChanges()
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWBOOK1 Set MY=60 Where TT='200806' And CER='记0001'")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CWBOOK1 Where TT='200806' And CER='记0002'")));
    const QStringList changed = OldYearSums();
    EXPECT_FALSE(changed.filter(QStringLiteral("5101|200806||")).filter(QStringLiteral("|60.00")).isEmpty())
        << changed.join(u'\n').toStdString();
    QString message;
    ASSERT_TRUE(RebuildBookSums(Db(), 1, &message)) << message.toStdString();
    EXPECT_EQ(OldYearSums(), changed);
}

void CarryOverNewYearTest::OldYearSumsFollowTheCarry(bool unmarkedLine)
{
    const auto sums = [&] { return OldYearSums(); };
    if (unmarkedLine) {
        ASSERT_TRUE(Db()->Execute(QStringLiteral(
            "Insert Into CWBOOK1(HDO,T,TT,CER,DZ,DH,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,LY,bz,jc,ye,RN,F,MY,NU,WB) "
            "Values('','20080810','200808','记0009','3','','摘要','1001','','','','','','101',Null,'0','0','0','1',0,1,3,0,0)")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral(
            "Insert Into CWBOOK1(HDO,T,TT,CER,DZ,DH,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,LY,bz,jc,ye,RN,F,MY,NU,WB) "
            "Values('','20080810','200808','记0009','3','','摘要','5101','','','','','','101','0','0','0','0','1',1,-1,3,0,0)")));
    }
    QString message;
    ASSERT_TRUE(EnsureBookSums(Db(), 1, &message)) << message.toStdString();
    const QStringList before = sums();
    EXPECT_FALSE(before.filter(QStringLiteral("|200901||")).isEmpty()) << before.join(u'\n').toStdString();
    EXPECT_FALSE(before.filter(QStringLiteral("|200805|01|0|")).isEmpty()) << before.join(u'\n').toStdString();
    ASSERT_TRUE(Run(&message)) << message.toStdString();
    const QStringList after = sums();
    EXPECT_TRUE(after.filter(QStringLiteral("|2009")).isEmpty()) << after.join(u'\n').toStdString();
    EXPECT_FALSE(after.filter(QStringLiteral("1001|200805|01|4|1|1200.00|0.00")).isEmpty())
        << after.join(u'\n').toStdString();
    ASSERT_TRUE(RebuildBookSums(Db(), 1, &message)) << message.toStdString();
    EXPECT_EQ(sums(), after);
}

TEST_P(CarryOverNewYearTest, TheOldYearsSumsFollowItsMarksAndTheNewYearLeaving)
{
    OldYearSumsFollowTheCarry(false);
}

TEST_P(CarryOverNewYearTest, TheOldYearsSumsFollowTheCarryWhenALineHasNoMark)
{
    OldYearSumsFollowTheCarry(true);
}

TEST_P(CarryOverNewYearTest, TheOldYearKeepsSummingItsLinesAfterTheCarry)
{
    QString message;
    ASSERT_TRUE(EnsureBookSums(Db(), 1, &message)) << message.toStdString();
    ASSERT_TRUE(Run(&message)) << message.toStdString();
    ExpectOldYearSumsFollowLaterChanges();
}

// 1221 holds 50 of its own; its sub-accounts use every number up to the last one. The balance
// goes to a temporary account with the next number at the level's width, or, when the level
// is full, is reported and left out rather than pushed onto a code of another width.
void CarryOverNewYearTest::PlaceOnAParentWithoutAGap(std::initializer_list<const char*> children, const char* placed)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CWPRG10 Where KNO='122102'")));
    for (const char* child : children)
        Store(Account(1, child, "子目"), "1221");
    ResetNewYear();
    if (!placed) {
        Prompt().ExpectMessage(QStringLiteral("出现不正常科目：1221，其余额未被结转！"));
        Prompt().ExpectMessage(QStringLiteral("结转到新年度后余额不平！"));
    }
    QString message;
    ASSERT_TRUE(Run(&message)) << message.toStdString();
    const QString rows = Rows(m_next, "CWBOOK1").join(u'\n');
    bool ok = true;
    const int temporary = m_next->QueryInt(QStringLiteral("Select Count(*) From CWPRG10 Where NA='未知(临时)'"), QString(),
                                           QVariantList(), &ok);
    ASSERT_TRUE(ok);
    if (!placed) {
        EXPECT_EQ(temporary, 0);
        EXPECT_FALSE(rows.contains(QStringLiteral("|1221"))) << rows.toStdString();
        return;
    }
    EXPECT_EQ(temporary, 1);
    EXPECT_EQ(m_next->QueryInt(QStringLiteral("Select Count(*) From CWPRG10 Where NA='未知(临时)' And KNO=?"), QString(),
                               {QString::fromLatin1(placed)}),
              1);
    EXPECT_TRUE(rows.contains(QStringLiteral("50.0000||200901||%1|4|  上年结转").arg(QLatin1String(placed))))
        << rows.toStdString();
}

TEST_P(CarryOverNewYearTest, ABalanceOnAParentWithoutAGapTakesTheNextNumber)
{
    PlaceOnAParentWithoutAGap({"122101", "122102"}, "122103");
}

TEST_P(CarryOverNewYearTest, ABalanceOnAParentWithAFullLevelIsReportedNotCarried)
{
    PlaceOnAParentWithoutAGap({"12211", "12212", "12213", "12214", "12215", "12216", "12217", "12218", "12219"}, nullptr);
}

TEST_P(CarryOverNewYearTest, HistoryAccountsBringTheirRowsAndCurrentAccountsTheirOpenItems)
{
    // 1001 keeps the records of earlier years; 2202 is a current account.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWPRG10 Set LB='000100000000' Where KNO='1001'")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWPRG10 Set LB='000000002000' Where KNO='2202'")));
    QString message;
    ASSERT_TRUE(Run(&message)) << message.toStdString();

    const QStringList rows = Rows(m_next, "CWBOOK1");
    const QString all = rows.join(u'\n');
    EXPECT_FALSE(all.contains(QStringLiteral("1001|4|  上年结转"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("2202|4|  上年结转"))) << all.toStdString();
    // The history as it was, posted now.
    EXPECT_TRUE(rows.contains(QStringLiteral("1200.0000|01|200805|记0001|1001|4|摘要"))) << all.toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("7.0000|01|200806|记0002|100101|4|摘要")));
    // The open items with their own periods and numbers, numbered from 1.
    CKxRecordset rs(1, 1, 2, m_next);
    ASSERT_TRUE(rs.Open(QStringLiteral("Select RN,MY,rtrim(TT),rtrim(CER) From CWBOOK1 Where KNO='2202' Order By RN")));
    const struct { int rn; double my; const char* tt; } items[] = {{1, 1200, "200805"}, {2, 7, "200806"}};
    for (const auto& item : items) {
        ASSERT_FALSE(rs.IsEOF());
        EXPECT_EQ(rs.GetInt(0), item.rn);
        EXPECT_NEAR(rs.GetDouble(0), item.my, 1e-6);
        EXPECT_EQ(rs.GetString(0), QString::fromLatin1(item.tt));
        rs.MoveNext();
    }
    EXPECT_TRUE(rs.IsEOF());
}

// The balances come from the sums where they can tell the years apart; a line without a
// period belongs to no year and is left out either way.
TEST_P(CarryOverNewYearTest, ALineWithoutAPeriodIsNotCarried)
{
    QString message;
    ASSERT_TRUE(EnsureBookSums(Db(), 1, &message)) << message.toStdString();
    ASSERT_TRUE(Db()->Execute(QStringLiteral(
        "Insert Into CWBOOK1(HDO,T,TT,CER,DZ,DH,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,LY,bz,jc,ye,RN,F,MY,NU,WB) "
        "Values('01','20080810',Null,'记0009','3','','摘要','1001','','','','','','101','4','0','0','0','1',0,1,999,0,0)")));
    ASSERT_TRUE(Run(&message)) << message.toStdString();
    const QStringList rows = Rows(m_next, "CWBOOK1");
    EXPECT_TRUE(rows.contains(QStringLiteral("1207.0000|01|200901||1001|4|  上年结转"))) << rows.join(u'\n').toStdString();
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where TT Is Null")), 1);
}

TEST_P(CarryOverNewYearTest, ABadFirstDayChangesNothing)
{
    ASSERT_TRUE(m_next->Execute(QStringLiteral("Insert Into VRKMONTH(nType,YY,MM,T0,T1) Values(1,'2009','01','2009011','20090131')")));
    const QList<QStringList> before = Snapshot(Db());
    QString message;
    EXPECT_FALSE(Run(&message));
    EXPECT_EQ(message, QStringLiteral("从新年度账套中取得的年初日错误，不能结转账簿！"));
    EXPECT_EQ(Snapshot(Db()), before);
    EXPECT_EQ(m_next->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1")), 0);
}

TEST_P(CarryOverNewYearTest, AFailureAtAnyStepLeavesBothYearsAsTheyWereAndANewRunSucceeds)
{
    QString sumsMessage;
    ASSERT_TRUE(EnsureBookSums(Db(), 1, &sumsMessage)) << sumsMessage.toStdString();
    const struct { const char* step; int at; } faults[] = {{"copy:CwDir1", 0}, {"copy:CwBookc", 0}, {"row", 2}, {"old", 0}};
    for (const auto& f : faults) {
        SCOPED_TRACE(f.step);
        const QList<QStringList> before = Snapshot(Db());
        const QString step = QString::fromLatin1(f.step);
        SetCarryForwardFaultHook([&](const QString& s, int count) { return !(s == step && count == f.at); });
        QString message;
        EXPECT_FALSE(Run(&message));
        EXPECT_FALSE(message.isEmpty());
        EXPECT_EQ(Snapshot(Db()), before);
        if (step != QStringLiteral("old")) {
            EXPECT_EQ(m_next->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1")), 0);
            EXPECT_EQ(m_next->QueryInt(QStringLiteral("Select Count(*) From CWDIR1")), 0);
            EXPECT_EQ(m_next->QueryInt(QStringLiteral("Select Count(*) From CWBOOKC")), 0);
            EXPECT_EQ(m_next->QueryInt(QStringLiteral("Select Count(*) From CWPRG10 Where NA='未知(临时)'")), 0);
        } else {
            // The new-data-file run drops the new year after a failure; a fresh one takes its place.
            ResetNewYear();
        }
        SetCarryForwardFaultHook(nullptr);
    }
    // The old year's failure came after its lines were marked and the year's lines deleted.
    ExpectOldYearSumsFollowLaterChanges();
    QString message;
    EXPECT_TRUE(Run(&message)) << message.toStdString();
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1")), 0);
}

TEST_P(CarryOverNewYearTest, AKilledCarryForwardLeavesBothYearsAsTheyWere)
{
    const QList<QStringList> before = Snapshot(Db());
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KX_HELPER_PASSWORD"), Params().password);
    helper.setProcessEnvironment(env);
    helper.start(QStringLiteral(KX_CARRY_FORWARD_HELPER),
                 {QString::number(Kind()), Params().database, m_nextParams.database, Params().server, Params().user});
    ASSERT_TRUE(helper.waitForStarted(10000));
    // Killed while it writes the year-begin rows, after the vouchers moved.
    QByteArray output;
    while (!output.contains("row 2") && helper.state() != QProcess::NotRunning) {
        helper.waitForReadyRead(200);
        output += helper.readAllStandardOutput();
    }
    helper.kill();
    helper.waitForFinished(10000);
    output += helper.readAllStandardOutput();
    ASSERT_TRUE(output.contains("row 2")) << output.toStdString();
    ASSERT_FALSE(output.contains("done")) << output.toStdString();

    EXPECT_EQ(Snapshot(Db()), before);
    for (const char* table : {"CWBOOK1", "CWDIR1", "CWBOOKC"})
        EXPECT_EQ(m_next->QueryInt(QStringLiteral("Select Count(*) From %1").arg(QLatin1String(table))), 0) << table;
    QString message;
    EXPECT_TRUE(Run(&message)) << message.toStdString();
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1")), 0);
}

KX_INSTANTIATE_BACKENDS(CarryOverNewYearTest);

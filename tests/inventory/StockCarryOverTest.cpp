// The stock books carried into the next year's file: opening rows of stock and partners, the
// new year's documents and the open orders copied, the old file changed only by the finisher,
// and a carry that fails leaving both files as they were.

#include "StockDocFixture.h"

#include "AccountingPeriods.h"
#include "ChCodeTables.h"
#include "NewDataFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>

class StockCarryOverTest : public StockDocTest
{
protected:
    void SetUp() override
    {
        StockDocTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ClearCarryForwardFinishers();
        CreateModuleTables();
        for (const char* code : {"01", "02"}) {
            CChLb w(0);
            w.CodeValue() = QString::fromLatin1(code);
            w.NameValue() = QStringLiteral("库");
            ASSERT_TRUE(w.InsertRecord(Db(), 0));
        }
        for (int kind : {0, 1}) {
            CChKh k(kind);
            k.CodeValue() = QString::fromLatin1(kind ? "C1" : "S1");
            k.NameValue() = QStringLiteral("客户");
            ASSERT_TRUE(k.InsertRecord(Db(), 0));
        }
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CH(KNO,NA) Values ('A','甲'),('B','乙'),('C','丙'),"
                                                 "('D','丁'),('E','戊')")));
        m_nextParams = MakeExtraDatabase();
        m_next = OpenDatabase(m_nextParams);
        ASSERT_TRUE(m_next);
        for (int c = 0; c < 3; ++c)
            for (bool d : {false, true})
                ASSERT_TRUE(CreateStockDocTable(m_next, c, d));
        ASSERT_TRUE(CAccountingPeriods(m_next, 7).CreateTable());
        ASSERT_TRUE(m_next->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)")));
    }
    void TearDown() override
    {
        ClearCarryForwardFinishers();
        StockDocTest::TearDown();
    }
    void NextYear(int year)
    {
        ASSERT_TRUE(m_next->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(?,0)"), QString(), {year}));
    }
    // One stored line (and, with `directory`, its directory row).
    void Put(int docClass, int kind, int sign, const char* dh, const char* date, const char* item, double nu, double my,
             double mys = 0, double wlk = 0, const char* partner = "", int state = 0, bool directory = false)
    {
        CStockDocEngine r = Doc(kind, sign, dh, date);
        r.RN = 1;
        r.KNO = QString::fromLatin1(item);
        r.NU = nu;
        r.MY = my;
        r.MYS = mys;
        r.WLK = wlk;
        r.FNO = QString::fromLatin1(partner);
        r.DOCASE = state;
        ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), docClass, false, {r}));
        if (directory) {
            ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), docClass, true, {r}));
        }
    }
    void StockTheBooks()
    {
        Put(0, 0, 1, "0001", "20050105", "A", 10, 1000, 0, 400, "S1");
        Put(0, 0, -1, "0001", "20050210", "A", 4, 400, 800, 300, "C1");
        Put(0, 0, 1, "0002", "20050106", "B", 1, 50);
        Put(0, 5, -1, "0002", "20050107", "B", 1, 50);
        Put(0, 5, 1, "0003", "20050108", "C", 0.0005, 0);
        Put(0, 5, 1, "0004", "20050108", "D", 0.002, 0);
        Put(0, 0, 1, "0005", "20050109", "B", 7, 70, 0, 0, "", 4);
        // Entered in the old file, dated in the new year; an order still open, and one done.
        Put(0, 0, 1, "0001", "20060110", "A", 1, 90, 0, 0, "", 0, true);
        Put(1, 0, 1, "0001", "20051201", "A", 5, 500, 0, 0, "S1", 1, true);
        Put(1, 0, 1, "0002", "20051202", "A", 5, 500, 0, 0, "S1", 2, true);
        // An amount only a raw write could leave with three decimals.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update PCH0 Set MY=10.005 Where KNO='D'")));
    }
    QString Rows(CKxDatabase* db, const char* table, const char* columns)
    {
        QStringList lists[1];
        db->QueryStringColumns(QStringLiteral("Select ") + QString::fromLatin1(columns) + QStringLiteral(" From ")
                                   + QString::fromLatin1(table) + QStringLiteral(" Order By 1"),
                               QString(), QVariantList(), lists, 1);
        return lists[0].join(u',');
    }
    // Everything the six tables of a file hold.
    QString Dump(CKxDatabase* db)
    {
        QString all;
        for (int c = 0; c < 3; ++c)
            for (bool d : {false, true}) {
                const QString t = GetStockDocTableName(c, d);
                all += t + u':'
                       + Rows(db, t.toLatin1().constData(),
                              "rtrim(TT) || rtrim(DH) || rtrim(YW) || F || rtrim(KNO) || rtrim(FNO) || "
                              "rtrim(DOCASE) || ':' || NU || ':' || MY || ':' || WLK")
                       + u'\n';
            }
        return all;
    }
    CKxDatabase* m_next = nullptr;
    KxBackendParams m_nextParams;
};

TEST_P(StockCarryOverTest, BalancesBecomeOpeningRowsAndTheNewYearMovesOnlyInTheFinisher)
{
    NextYear(2006);
    StockTheBooks();
    // A warehouse that is gone keeps its balance behind.
    Put(0, 5, 1, "0006", "20050111", "E", 2, 20);
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update PCH0 Set LNO='09' Where KNO='E'")));
    QString message;
    QStringList notices;
    ASSERT_TRUE(CStockDocEngine::CarryForwardToNewYear(Db(), m_next, &message, &notices)) << qPrintable(message);
    EXPECT_EQ(notices.join(u'|').toStdString(), "存货仓库：“09”,此存货仓库不存在！其余额未被结转！");

    const char* opening = "rtrim(KNO) || rtrim(FNO) || ':' || F || ':' || NU || ':' || MY || ':' || WLK || ':' || "
                          "rtrim(T) || rtrim(TT) || rtrim(MRY) || rtrim(OPR0) || rtrim(OPR8)";
    QStringList rows = Rows(m_next, "PCH0 Where YW=''", opening).split(u',');
    // Stock A 6 at 600, D 0.002 at 10.01; suppliers' S1 owed 600, customer C1 owing 500; B (all
    // issued), C (0.0005) and the voided receipt of B give nothing.
    ASSERT_EQ(rows.size(), 4) << Rows(m_next, "PCH0 Where YW=''", opening).toStdString();
    auto check = [&](int i, const char* head, double nu, double my, double wlk) {
        const QStringList f = rows[i].split(u':');
        ASSERT_EQ(f.size(), 6) << rows[i].toStdString();
        EXPECT_EQ(f[0].toStdString(), head);
        EXPECT_NEAR(f[2].toDouble(), nu, 1e-9) << head;
        EXPECT_NEAR(f[3].toDouble(), my, 1e-9) << head;
        EXPECT_NEAR(f[4].toDouble(), wlk, 1e-9) << head;
        EXPECT_EQ(f[5].toStdString(), "20060101200601  上年结转101101");
    };
    check(0, "A", 6, 600, 0);
    check(1, "C1", 0, 0, -500);
    check(2, "D", 0.002, 10.01, 0);
    check(3, "S1", 0, 0, -600);
    EXPECT_EQ(Rows(m_next, "PCH0 Where YW=''", "F || rtrim(FNO)").toStdString(), "-1C1,1,1,1S1");
    // The new year's document and the open order with its line; the done order stays behind.
    EXPECT_EQ(Rows(m_next, "DCH0", "rtrim(TT) || rtrim(DH)").toStdString(), "2006010001");
    EXPECT_EQ(Rows(m_next, "PCH0 Where YW<>''", "rtrim(TT) || rtrim(DH)").toStdString(), "2006010001");
    EXPECT_EQ(Rows(m_next, "DCH1", "rtrim(DH)").toStdString(), "0001");
    EXPECT_EQ(Rows(m_next, "PCH1", "rtrim(DH)").toStdString(), "0001");
    // Until every module has carried, the old file still has its new-year document.
    EXPECT_EQ(Rows(Db(), "DCH0", "rtrim(TT)").toStdString(), "200601");
    ASSERT_TRUE(Db()->BeginTrans());
    ASSERT_TRUE(RunCarryForwardFinishers(Db(), &message)) << qPrintable(message);
    ASSERT_TRUE(Db()->CommitTrans());
    EXPECT_EQ(Rows(Db(), "DCH0", "rtrim(TT)").toStdString(), "");
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From PCH0 Where Left(TT,4)='2006'")), 0);
    EXPECT_EQ(Rows(Db(), "DCH1", "rtrim(DH)").toStdString(), "0001,0002");
}

TEST_P(StockCarryOverTest, ADocumentAddedAfterTheCopyStopsTheFinisher)
{
    NextYear(2006);
    StockTheBooks();
    QString message;
    QStringList notices;
    ASSERT_TRUE(CStockDocEngine::CarryForwardToNewYear(Db(), m_next, &message, &notices)) << qPrintable(message);
    Put(0, 0, 1, "0002", "20060111", "A", 1, 90);
    ASSERT_TRUE(Db()->BeginTrans());
    EXPECT_FALSE(RunCarryForwardFinishers(Db(), &message));
    ASSERT_TRUE(Db()->Rollback());
    EXPECT_EQ(message.toStdString(), "PCH0中的新年度单据在结转后有变动，不能结转账簿！");
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From PCH0 Where Left(TT,4)='2006'")), 2);
}

TEST_P(StockCarryOverTest, ACarryThatCannotFinishLeavesBothFilesAsTheyWere)
{
    StockTheBooks();
    const QString before = Dump(Db());
    QString message;
    QStringList notices;
    // No year in the new file: no opening date.
    EXPECT_FALSE(CStockDocEngine::CarryForwardToNewYear(Db(), m_next, &message, &notices));
    EXPECT_EQ(message.toStdString(), "从新年度账套中取得的年初日错误，不能结转账簿！");
    NextYear(2006);
    // The new file's line table cannot take the opening rows: the copies go too.
    ASSERT_TRUE(m_next->Execute(QStringLiteral("Drop Table PCH0")));
    ASSERT_TRUE(m_next->Execute(QStringLiteral("Create Table PCH0(TT Char(6),DH Char(10),KNO Char(30),RN Long)")));
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"), IDOK);
    EXPECT_FALSE(CStockDocEngine::CarryForwardToNewYear(Db(), m_next, &message, &notices));
    EXPECT_FALSE(message.isEmpty());
    for (const char* t : {"PCH0", "DCH0", "PCH1", "DCH1"})
        EXPECT_EQ(m_next->QueryInt(QStringLiteral("Select Count(*) From ") + QString::fromLatin1(t)), 0) << t;
    ASSERT_TRUE(Db()->BeginTrans());
    ASSERT_TRUE(RunCarryForwardFinishers(Db(), &message));
    ASSERT_TRUE(Db()->CommitTrans());
    EXPECT_EQ(Dump(Db()), before);
}

KX_INSTANTIATE_BACKENDS(StockCarryOverTest);

// A second program carrying the books, killed in the middle: the old file is byte for byte as
// it was, the new one holds a whole carry or none.
class StockCarryFaultTest : public StockCarryOverTest
{
};

TEST_P(StockCarryFaultTest, AKilledCarryLeavesTheOldFileAndNoHalfNewYear)
{
    NextYear(2006);
    StockTheBooks();
    for (int i = 0; i < 400; ++i) {
        const QByteArray item = "I" + QByteArray::number(1000 + i);
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CH(KNO,NA) Values (?,'货')"), QString(),
                                  {QString::fromLatin1(item)}));
        Put(0, 0, 1, QByteArray::number(2000 + i).constData(), "20050301", item.constData(), 3, 30);
    }
    QString message;
    QStringList notices;
    ASSERT_TRUE(CStockDocEngine::CarryForwardToNewYear(Db(), m_next, &message, &notices)) << qPrintable(message);
    ClearCarryForwardFinishers();
    const QString whole = Rows(m_next, "PCH0", "Count(*)");
    const auto fileSum = [&] {
        QFile file(Params().database);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
    };
    const QByteArray before = fileSum();
    for (int round = 0; round < 4; ++round) {
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QStringLiteral(KX_STOCK_CARRY_HELPER), {Params().database, m_nextParams.database});
        ASSERT_TRUE(helper.waitForStarted(10000));
        // Killed right after its (round+1)th carry, within the one that follows.
        for (int carries = 0; carries <= round; ++carries) {
            while (!helper.canReadLine())
                ASSERT_TRUE(helper.waitForReadyRead(60000)) << "round " << round;
            const QByteArray line = helper.readLine();
            ASSERT_TRUE(line.startsWith("carried")) << line.constData();
        }
        helper.kill(); // no clean-up of any kind
        helper.waitForFinished(10000);
        EXPECT_EQ(fileSum(), before) << "round " << round;
        const QString rows = Rows(m_next, "PCH0", "Count(*)");
        EXPECT_TRUE(rows == whole || rows == QStringLiteral("0")) << "round " << round << ": " << rows.toStdString();
        EXPECT_EQ(Rows(m_next, "PCH0 Where YW=''", "Count(*)") == QStringLiteral("0"), rows == QStringLiteral("0"))
            << "round " << round << ": opening rows with the copies";
    }
}

KX_INSTANTIATE_FILE_BACKEND(StockCarryFaultTest);

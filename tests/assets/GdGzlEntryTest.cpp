// The month's workload typed per asset, on every back end: the remaining workload taken and
// one unit more refused, a row whose asset changed, the states in which the business may not
// be changed, and a save failing at an insert keeping the stored lines.

#include "AssetsFixture.h"

#include "GdGzlEntry.h"

#include <QProcess>

class GdGzlEntryTest : public AssetsTest
{
protected:
    void SetUp() override
    {
        AssetsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        BookYear();
        Card("01", "1", gdWorkloadMethod, "20040110");
        Card("01", "2", gdWorkloadMethod, "20040110");
        WorkloadBusinesses();
        business = Business("01", "", gdWorkload, "20040301", "0004", 0);
    }
    QString Save(QList<GdGzlEntry> rows, int* failed = nullptr)
    {
        QString message;
        int row = -2;
        const bool saved = SaveGdWorkload(Db(), business, rows, &message, &row);
        if (failed)
            *failed = row;
        return saved ? QString() : message.isEmpty() ? QStringLiteral("(refused without a reason)") : message;
    }
    using AssetsTest::Save;

    CGdBusinessRecord business;
};

TEST_P(GdGzlEntryTest, RemainingWorkloadTakenAndOneMoreRefused)
{
    CGdBusinessArray assets;
    ASSERT_EQ(LoadGdWorkloadAssets(Db(), business, assets), 2);
    EXPECT_EQ(assets[0].UY0 - assets[0].UY1, 700);
    EXPECT_EQ(assets[1].UY0 - assets[1].UY1, 400);

    EXPECT_EQ(Save({{"1", 700}, {"2", 0}}), QString());
    EXPECT_EQ(StoredWorkload(), QStringList({"1:700", "2:0"}));

    const struct
    {
        QList<GdGzlEntry> rows;
        const char* message;
        int failed;
    } refusals[] = {
        {{{"1", 701}, {"2", 1}}, "此行本月工作量超界！", 0},
        {{{"1", 5}, {"2", -1}}, "此行本月工作量超界！", 1},
        {{{"1", 5}, {"3", 1}}, "此行的固定资产代码发生了变化！", 1},
        {{{"10", 5}}, "此行的固定资产代码发生了变化！", 0},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.message);
        int failed = -2;
        EXPECT_EQ(Save(r.rows, &failed), QString::fromUtf8(r.message));
        EXPECT_EQ(failed, r.failed);
        EXPECT_EQ(StoredWorkload(), QStringList({"1:700", "2:0"})) << "nothing written";
    }
    EXPECT_EQ(Count("GdBk0", QStringLiteral("Where DH='0004'")), 2);
}

TEST_P(GdGzlEntryTest, RefusedWhereTheBusinessMayNotChange)
{
    const struct
    {
        const char* what;
        const char* sql;
        int closedMonth;
        const char* rights;
    } cases[] = {
        {"reviewed", "Update GdBk0 Set OPR1='101' Where DH='0004'", 0, "2110"},
        {"another operator's", "Update GdBk0 Set OPR0='102' Where DH='0004'", 0, "2110"},
        {"month closed", "", 3, "2110"},
        {"no right 10", "", 0, "2109"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (*c.sql) {
            ASSERT_TRUE(Db()->Execute(QString::fromLatin1(c.sql)));
        }
        GetAppEnvironment().m_nMM = c.closedMonth;
        KxTabState().SetRightsText(QString::fromLatin1(c.rights));
        EXPECT_NE(Save({{"1", 10}}), QString());
        EXPECT_EQ(StoredWorkload(), QStringList({"1:0", "2:0"}));
        // The window asks the same of the business as it stands.
        CGdBusinessArray rows;
        CGdBusinessRecord stored;
        ASSERT_GT(stored.LoadByNumber(Db(), 0, QStringLiteral("01"), QStringLiteral("20040301"), QStringLiteral("0004"),
                                      &rows),
                  0);
        if (c.closedMonth || *c.sql) {
            EXPECT_FALSE(CanEditGdWorkload(stored));
        }
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GdBk0 Set OPR0='101',OPR1='' Where DH='0004'")));
        GetAppEnvironment().m_nMM = 0;
        KxTabState().SetRightsText(QStringLiteral("2109 2110 2112"));
    }
    EXPECT_EQ(Save({{"1", 10}}), QString());
}

TEST_P(GdGzlEntryTest, FailedInsertKeepsTheStoredLines)
{
    ASSERT_EQ(Save({{"1", 100}, {"2", 50}}), QString());
    SetGdInsertFaultAt(2);
    EXPECT_EQ(Save({{"1", 200}, {"2", 60}}), QStringLiteral("保存工作量失败！"));
    EXPECT_EQ(StoredWorkload(), QStringList({"1:100", "2:50"}));
    SetGdInsertFaultAt(0);
}

TEST_P(GdGzlEntryTest, KilledBetweenDeleteAndInsertsKeepsTheStoredLines)
{
    ASSERT_EQ(Save({{"1", 100}, {"2", 50}}), QString());
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QStringLiteral(KX_GD_RUN_HELPER), {QString::number(Params().kind), Params().database, Params().server,
                                                    Params().user, QStringLiteral("workload"),
                                                    QStringLiteral("20040301"), QStringLiteral("0004")});
    ASSERT_TRUE(helper.waitForStarted(10000));
    QByteArray line;
    while (!line.startsWith("deleted") && !line.startsWith("refused")) {
        while (!helper.canReadLine())
            ASSERT_TRUE(helper.waitForReadyRead(60000));
        line = helper.readLine().trimmed();
    }
    ASSERT_EQ(line, QByteArray("deleted"));
    helper.kill(); // its lines deleted, none written yet
    helper.waitForFinished(10000);
    // A server ends the killed program's session when it sees the connection gone, a moment
    // later; until then its write lock counts as held. The server is asked to end it and answers
    // once the session is gone (the bound is no pass or fail: it only keeps a lost server from
    // hanging the test).
    if (Params().kind != 0) {
        bool ok = true;
        Db()->QueryInt(QStringLiteral("Select Count(pg_terminate_backend(nSession, 600000)) From KxExcusive "
                                      "Where nKey=1 And OP='Y' And nSession<>pg_backend_pid()"),
                       QString(), QVariantList(), &ok);
        ASSERT_TRUE(ok) << Db()->LastError().toStdString();
    }
    EXPECT_EQ(StoredWorkload(), QStringList({"1:100", "2:50"}));
    // And the next save goes through.
    EXPECT_EQ(Save({{"1", 7}, {"2", 8}}), QString());
    EXPECT_EQ(StoredWorkload(), QStringList({"1:7", "2:8"}));
}

KX_INSTANTIATE_BACKENDS(GdGzlEntryTest);

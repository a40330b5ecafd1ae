// A program saving every kind of stock document and settlement is killed a hundred times, at
// a different step of its round each time and at a different point of that step: after each
// kill every document is whole or absent, a transfer's two halves agree, orders show the sales
// drawn from them, receipts are numbered without a gap, settlements are whole, and rebuilding
// every outbound cost from the stored lines leaves each item's stock as it was.

#include "SettlementFixture.h"

#include "ChCatalogue.h"
#include "StockCosting.h"

#include <QProcess>

class StockDocKillTest : public SettlementTest
{
protected:
    void SetUp() override
    {
        SettlementTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The cost run reads the items' cost methods: none stored, moving average. Made once
        // the parameter tables exist, which the catalogue's table reads.
        ASSERT_TRUE(CCh().CreateTable(Db(), 0));
    }
    // Every document of class `c` whole: its directory row counts its lines and carries their
    // sums, and no line is without its directory row (settlements have none).
    void ExpectWholeDocuments(int c, int round)
    {
        const QString d = QStringLiteral("DCH") + QString::number(c), p = QStringLiteral("PCH") + QString::number(c);
        const QString same = QStringLiteral("P.DH=D.DH And P.TT=D.TT And P.YW=D.YW And P.F=D.F");
        EXPECT_EQ(Column(QStringLiteral("Select Count(*) From ") + d
                         + QStringLiteral(" D Where D.RN<>(Select Count(*) From ") + p + QStringLiteral(" P Where ") + same
                         + QStringLiteral(") Or Cast(Round(D.NU*100) As Integer)<>(Select Cast(Round(Sum(P.NU)*100) As "
                                          "Integer) From ")
                         + p + QStringLiteral(" P Where ") + same
                         + QStringLiteral(") Or Cast(Round(D.MY*100) As Integer)<>(Select Cast(Round(Sum(P.MY)*100) As "
                                          "Integer) From ")
                         + p + QStringLiteral(" P Where ") + same + u')'),
                  QStringLiteral("0"))
            << "round " << round << ", class " << c << ": a directory row without all its lines";
        EXPECT_EQ(Column(QStringLiteral("Select Count(*) From ") + p
                         + QStringLiteral(" P Where P.YW<>'7' And Not Exists(Select 1 From ") + d + QStringLiteral(" D Where ") + same + u')'),
                  QStringLiteral("0"))
            << "round " << round << ", class " << c << ": lines without their directory row";
    }
    // Per item: quantity, and the amount in cents, of every stored stock line.
    QString StockPerItem()
    {
        return Column(QStringLiteral("Select rtrim(KNO) || ':' || Cast(Round(Sum(F*NU)*100) As Integer) || ':' || "
                                     "Cast(Round(Sum(F*MY)*100) As Integer) From PCH0 Where YW<>'7' Group By KNO "
                                     "Order By KNO"));
    }
};

TEST_P(StockDocKillTest, AKilledSaverLeavesDocumentsPairsOrdersAndStockConsistent)
{
#ifndef KX_STOCK_DOC_MIX_HELPER
    GTEST_SKIP() << "built without the saving program";
#else
    if (IsServer())
        GTEST_SKIP() << "the saving program opens the data file";
    // The rebuild of the costs below is the month's cost run.
    GrantRights({"0702", "0710", "0711", "0712", "0713", "0714", "0715", "0716", "0717", "0720", "0721", "0740",
                 "0741", "0742", "0743", "0744", "0745", "0746", "0750", "0751", "0739", "0770", "0786"});
    constexpr int kRounds = 100;
    // A round of the program prints 18 lines: "begin" and "done" of its nine steps.
    constexpr int kLinesPerRound = 18;
    QSet<QByteArray> killedIn;
    for (int round = 0; round < kRounds; ++round) {
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QStringLiteral(KX_STOCK_DOC_MIX_HELPER), {Params().database});
        ASSERT_TRUE(helper.waitForStarted(10000));
        // Killed after reading 1 to 19 lines: inside a step (after its "begin") or between two.
        const int lines = 1 + (round * 7) % (kLinesPerRound + 1);
        QByteArray last;
        for (int read = 0; read < lines; ++read) {
            while (!helper.canReadLine())
                ASSERT_TRUE(helper.waitForReadyRead(60000)) << "round " << round;
            last = helper.readLine().trimmed();
            ASSERT_TRUE(last.startsWith("begin ") || last.startsWith("done ")) << "round " << round << ": "
                                                                                << last.constData();
        }
        // The kill lands at another point of the step each round: after some work of this
        // program's own, not after a time.
        volatile unsigned spin = 0;
        for (unsigned i = 0, n = 2500000u * unsigned((round * 5) % 8); i < n; ++i)
            spin = spin + i;
        helper.kill(); // no clean-up of any kind
        helper.waitForFinished(10000);
        killedIn.insert(last);
        SCOPED_TRACE(QStringLiteral("round %1, killed after \"%2\"")
                         .arg(QString::number(round), QString::fromLatin1(last))
                         .toStdString());

        for (int c : {0, 1})
            ExpectWholeDocuments(c, round);
        // A renumbered purchase is there under one number only.
        EXPECT_EQ(Column(QStringLiteral("Select Count(*) From (Select MRY From PCH0 Where YW='0' And F>0 And "
                                        "rtrim(MRY)<>'' Group By MRY Having Count(*)<>1) X")),
                  QStringLiteral("0"));
        // A transfer-in has its transfer-out pointing back at it, with the same lines and
        // amounts; a transfer-out pointing at a transfer-in has it.
        EXPECT_EQ(Column(QStringLiteral(
                      "Select Count(*) From DCH0 I Where I.YW='3' And I.F>0 And Not Exists(Select 1 From DCH0 O Where "
                      "O.YW='3' And O.F<0 And O.DH=I.fDH And O.fDH=I.DH And O.RN=I.RN And "
                      "Cast(Round(O.NU*100) As Integer)=Cast(Round(I.NU*100) As Integer) And "
                      "Cast(Round(O.MY*100) As Integer)=Cast(Round(I.MY*100) As Integer))")),
                  QStringLiteral("0"));
        EXPECT_EQ(Column(QStringLiteral("Select Count(*) From DCH0 O Where O.YW='3' And O.F<0 And "
                                        "rtrim(Coalesce(O.fDH,''))<>'' And Not Exists(Select 1 From DCH0 I Where "
                                        "I.YW='3' And I.F>0 And I.DH=O.fDH)")),
                  QStringLiteral("0"));
        // An order is partly executed exactly when a sale was drawn from it, in its directory
        // row and its lines, and points at that sale.
        EXPECT_EQ(Column(QStringLiteral(
                      "Select Count(*) From DCH1 O Where Cast(O.DOCASE As Integer)<>(Case When Exists(Select 1 From "
                      "DCH0 S Where S.YW='0' And S.F<0 And S.fDH=O.DH And S.DH=O.fDH) Then 1 Else 0 End) Or "
                      "Exists(Select 1 From PCH1 P Where P.DH=O.DH And P.DOCASE<>O.DOCASE)")),
                  QStringLiteral("0"));
        EXPECT_EQ(Column(QStringLiteral("Select Count(*) From DCH0 S Where S.YW='0' And S.F<0 And Not Exists(Select 1 "
                                        "From DCH1 O Where O.DH=S.fDH)")),
                  QStringLiteral("0"))
            << "every sale was drawn from an order";
        // Receipts: each whole, numbered 1..n without a gap or a double.
        const QStringList receipts = Column(QStringLiteral("Select Count(*) || ':' || Count(Distinct DH) || ':' || "
                                                           "Coalesce(Max(DH),'0') From PCH0 Where YW='7'"))
                                         .split(u':');
        ASSERT_EQ(receipts.size(), 3);
        EXPECT_EQ(receipts[0], receipts[1]);
        EXPECT_EQ(receipts[0].toInt(), receipts[2].toInt()) << "a receipt number missing";
        EXPECT_EQ(Column(QStringLiteral("Select Count(*) From PCH0 Where YW='7' And (FNO<>'C1' Or JNO<>'J1' Or "
                                        "Cast(Round(WLK*100) As Integer)<>1000 Or OPR5<>'101')")),
                  QStringLiteral("0"));
        // A sale is unsettled or settled by 30.00, in its directory row and spread over its lines.
        EXPECT_EQ(Column(QStringLiteral(
                      "Select Count(*) From DCH0 D Where D.YW='0' And D.F<0 And (Cast(Round(D.WLK*100) As Integer) "
                      "Not In (0,3000) Or Cast(Round(D.WLK*100) As Integer)<>(Select Cast(Round(Sum(P.WLK)*100) As "
                      "Integer) From PCH0 P Where P.YW='0' And P.F<0 And P.DH=D.DH))")),
                  QStringLiteral("0"));
        // Every unit came in at 10.00: the stock of each item is worth ten times its quantity,
        // and rebuilding every outbound cost from the lines changes nothing.
        const QString stock = StockPerItem();
        for (const QString& item : stock.split(u',', Qt::SkipEmptyParts)) {
            const QStringList f = item.split(u':');
            ASSERT_EQ(f.size(), 3) << qPrintable(stock);
            EXPECT_EQ(f[2].toLongLong(), 10 * f[1].toLongLong()) << qPrintable(stock);
        }
        QString message;
        ASSERT_GE(CostOutboundDocumentsFromMonth(Db(), QStringLiteral("200503"), &message), 0) << qPrintable(message);
        EXPECT_EQ(StockPerItem().toStdString(), stock.toStdString());
        if (HasFailure())
            break;
    }
    // The kills fell inside and after every step.
    EXPECT_EQ(killedIn.size(), 2 * 9) << QList<QByteArray>(killedIn.begin(), killedIn.end()).join(',').constData();
    // Each kind of save was made whole many times over.
    for (const char* what : {"DCH0 Where YW='0' And F>0", "DCH0 Where YW='0' And F<0 And WLK<>0",
                             "DCH0 Where YW='3' And F>0", "DCH1 Where DOCASE='1'", "PCH0 Where YW='7'"})
        EXPECT_GE(Db()->QueryInt(QStringLiteral("Select Count(*) From ") + QString::fromLatin1(what)), 5) << what;
#endif
}

KX_INSTANTIATE_BACKENDS(StockDocKillTest);

// The journal rows generated from a selection of cashier documents go in a few statements,
// only those of the selection's years, unit and documents, and all or none.

#include "SlipFixture.h"

#include "VoucherBook.h"

namespace {

class DocumentVouchersTest : public SlipTest
{
protected:
    void SetUp() override
    {
        SlipTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Unit, period, document number, generated; the last letter tells the row apart.
        const char* rows[][5] = {
            {"", "200503", "1000000001", "1", "a"}, {"", "200504", "1000000002", "1", "b"},
            {"", "200601", "1000000001", "1", "c"}, {"B", "200503", "1000000001", "1", "d"},
            {"", "200503", "1000000001", "0", "e"}, {"", "200412", "1000000001", "1", "f"},
            {"", "200503", "1000000003", "1", "g"}, {"", "200503", "1100000001", "1", "h"},
        };
        for (const auto& r : rows)
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWBOOK2(HDO,TT,CER,DH,LY,MRY) Values(?,?,'',?,?,?)"),
                                      QString(),
                                      {QString::fromLatin1(r[0]), QString::fromLatin1(r[1]), QString::fromLatin1(r[2]),
                                       QString::fromLatin1(r[3]), QString::fromLatin1(r[4])}));
    }
    QString Left() { return Column(QStringLiteral("Select Rtrim(MRY) From CWBOOK2 Order By MRY")); }
    static QList<CVoucherBook::CDocumentKey> Selection()
    {
        return {{QStringLiteral("20050310"), 1, 0, QStringLiteral("00000001")},
                {QStringLiteral("200504"), 1, 0, QStringLiteral("00000002")},
                {QStringLiteral("2006"), 1, 0, QStringLiteral("00000001")},
                {QStringLiteral("2005"), 1, 0, QStringLiteral("00000001")}};
    }
};

TEST_P(DocumentVouchersTest, ASelectionTakesOnlyItsOwnGeneratedRows)
{
    CVoucherBook journal(Db(), 2);
    ASSERT_TRUE(journal.DeleteDocumentVouchers(QString(), Selection()));
    // Another unit's, hand-made, other years', other documents' and other ways' rows stay.
    EXPECT_EQ(Left(), QStringLiteral("d,e,f,g,h"));
    // The unit's own and the public rows go for a unit; one document alone as well.
    ASSERT_TRUE(journal.DeleteDocumentVouchers(QStringLiteral("B"), QStringLiteral("200503"), 1, 0,
                                               QStringLiteral("00000001")));
    EXPECT_EQ(Left(), QStringLiteral("e,f,g,h"));
    ASSERT_TRUE(journal.DeleteDocumentVouchers(QString(), QList<CVoucherBook::CDocumentKey>()));
    EXPECT_EQ(Left(), QStringLiteral("e,f,g,h"));
}

TEST_P(DocumentVouchersTest, AFailureInTheSecondYearDeletesNone)
{
    if (GetParam() != 0)
        GTEST_SKIP() << "the failure is injected by a trigger of the file kind";
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Trigger FailJournal Before Delete On CWBOOK2 When "
                                             "Old.MRY='c' Begin Select Raise(Abort,'journal refused'); End")));
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错！"));
    CVoucherBook journal(Db(), 2);
    EXPECT_FALSE(journal.DeleteDocumentVouchers(QString(), Selection()));
    EXPECT_TRUE(Db()->LastError().contains(QStringLiteral("journal refused")));
    EXPECT_EQ(Left(), QStringLiteral("a,b,c,d,e,f,g,h"));
}

KX_INSTANTIATE_BACKENDS(DocumentVouchersTest);

} // namespace

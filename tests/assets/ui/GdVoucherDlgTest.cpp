// The voucher dialog of asset businesses, offscreen, through the real generation base: dated
// on the last day of the businesses' month, a voucher of another year refused before any
// line, and a voucher made from two reviewed acquisitions that links both.

#include "AssetsFixture.h"

#include "GdVoucherDlg.h"
#include "KxEdit.h"
#include "LedgerBookSetup.h"
#include "ScriptedPrompt.h"
#include "ToZwLink.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QProcess>

#include <functional>

class GdVoucherDlgTest : public AssetsTest
{
protected:
    void SetUp() override
    {
        AssetsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        BookYear(2004);
        ASSERT_TRUE(KxTest::CreateLedgerVoucherBook(Db()));
        ASSERT_TRUE(KxTest::AddLedgerAccounts(Db(), {{"1601", "固定资产"}, {"4001", "实收资本"}}));
        ASSERT_TRUE(CreateToZwTable(Db()));
        for (const auto& [kind, account] : {std::pair{2100, "1601"}, std::pair{2103, "4001"}}) {
            CToZwLink link;
            link.ZNO = QString::fromLatin1(account);
            ASSERT_TRUE(link.Insert(Db(), kind));
        }
        for (const auto& [asset, number, cost] : {std::tuple{"1", "0001", 500.0}, {"2", "0002", 300.0}}) {
            CGdBusinessRecord b = Business("", asset, gdAcquisition, "20040310", number, cost);
            b.OPR1 = QStringLiteral("101");
            Save(b);
        }
        KxTabState().SetRightsText(QStringLiteral("0112 2109 2110 2112"));
    }
    // Reviewed acquisitions 0003 to `last` of 10 each, appended to the dates and numbers.
    void MoreBusinesses(int last, QStringList& dates, QStringList& numbers)
    {
        for (int n = 3; n <= last; ++n) {
            const QByteArray number = QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')).toLatin1();
            const QByteArray asset = QByteArray::number(n);
            CGdBusinessRecord b = Business("", asset.constData(), gdAcquisition, "20040310", number.constData(), 10);
            b.OPR1 = QStringLiteral("101");
            Save(b);
            dates << QStringLiteral("20040310");
            numbers << QString::fromLatin1(number);
        }
    }
    const QStringList m_dates = {QStringLiteral("20040310"), QStringLiteral("20040310")};
    const QStringList m_numbers = {QStringLiteral("0001"), QStringLiteral("0002")};
};

TEST_P(GdVoucherDlgTest, VoucherOfTwoAcquisitions)
{
    CScriptedPrompt prompt;
    {
        CGdVoucherDlg dlg(Db(), m_dates, m_numbers);
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        KxTest::Pump();
        // The last day of the businesses' month, whatever today is.
        EXPECT_EQ(dlg.Item<CKxEdit>(1001)->text() + dlg.Item<CKxEdit>(1002)->text() + dlg.Item<CKxEdit>(1003)->text(),
                  QStringLiteral("20040331"));
        KxTest::SaveScreenshot(&dlg, QStringLiteral("GdVoucherDlg"));
        KxTest::TypeInto(&dlg, 1001, QStringLiteral("2005"));
        KxTest::TypeInto(&dlg, 1004, QStringLiteral("0001"));
        prompt.ExpectMessage(QStringLiteral("记账凭证和业务不在同一个年度！"));
        KxTest::ClickControl(&dlg, IDOK);
        KxTest::Pump();
        prompt.Verify();
        EXPECT_EQ(Count("GdBk0", QStringLiteral("Where TT<>''")), 0);
        dlg.reject();
    }
    CGdVoucherDlg dlg(Db(), m_dates, m_numbers);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    KxTest::Pump();
    KxTest::TypeInto(&dlg, 1004, QStringLiteral("0001"));
    KxTest::ClickControl(&dlg, IDOK);
    KxTest::Pump();
    prompt.Verify();
    EXPECT_FALSE(dlg.isVisible()) << prompt.Shown().join(u'\n').toStdString();
    EXPECT_EQ(Count("GdBk0", QStringLiteral("Where TT='200403' And CER<>''")), 2);
    EXPECT_EQ(Count("GdBk1", QStringLiteral("Where TT='200403' And CER<>''")), 2);
    EXPECT_EQ(Db()->QueryDoubleAndCount(QStringLiteral("Sum(MY) From CWBOOK1 Where TT='200403' And F=1")), 800);
}

// 200 businesses, the 150th linked by another machine while the voucher is written: the mark
// fails, and neither the voucher nor any mark is left.
TEST_P(GdVoucherDlgTest, FailedMarkLeavesNoVoucher)
{
    class CRacedVoucherDlg : public CGdVoucherDlg
    {
    public:
        using CGdVoucherDlg::CGdVoucherDlg;
        bool AfterWrite(int lineCount) override
        {
            if (!m_pDatabase->Execute(QStringLiteral("Update GdBk1 Set TT='200402' Where DH='0152'")))
                return false;
            return CGdVoucherDlg::AfterWrite(lineCount);
        }
    };
    QStringList dates = m_dates, numbers = m_numbers;
    MoreBusinesses(200, dates, numbers);
    CScriptedPrompt prompt;
    CRacedVoucherDlg dlg(Db(), dates, numbers);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    KxTest::Pump();
    KxTest::TypeInto(&dlg, 1004, QStringLiteral("0001"));
    prompt.ExpectMessage(QStringLiteral("所选择业务有些已做记账凭证，有些还没有！"));
    KxTest::ClickControl(&dlg, IDOK);
    KxTest::Pump();
    prompt.Verify();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CWDIR1")), 0);
    EXPECT_EQ(Count("CWBOOK1"), 0);
    EXPECT_EQ(Count("GdBk0", QStringLiteral("Where TT<>''")), 0);
    EXPECT_EQ(Count("GdBk1", QStringLiteral("Where TT<>''")), 0);
    dlg.reject();
}

// Two machines post overlapping selections on one server: while the first writes its voucher
// the second is kept out by the write lock, and tried again afterwards it is refused, so one
// voucher is made and each business is marked once.
TEST_P(GdVoucherDlgTest, TwoMachinesPostingOverlappingBusinessesMakeOneVoucher)
{
    if (!IsServer())
        GTEST_SKIP() << "two machines share a server";
    CGdBusinessRecord third = Business("", "3", gdAcquisition, "20040310", "0003", 200);
    third.OPR1 = QStringLiteral("101");
    Save(third);
    CKxDatabase* other = OpenSecond();
    ASSERT_TRUE(other);
    class CFirstMachineDlg : public CGdVoucherDlg
    {
    public:
        using CGdVoucherDlg::CGdVoucherDlg;
        std::function<void()> m_during;
        bool AfterWrite(int lineCount) override
        {
            if (m_during)
                m_during();
            return CGdVoucherDlg::AfterWrite(lineCount);
        }
    };
    CScriptedPrompt prompt;
    const QStringList secondNumbers = {QStringLiteral("0002"), QStringLiteral("0003")};
    const auto second = [&](const char* message, int answer) {
        CGdVoucherDlg dlg(other, m_dates, secondNumbers);
        dlg.show();
        KxTest::Pump();
        KxTest::TypeInto(&dlg, 1004, QStringLiteral("0002"));
        prompt.ExpectMessage(QString::fromUtf8(message), answer);
        KxTest::ClickControl(&dlg, IDOK);
        KxTest::Pump();
        EXPECT_TRUE(dlg.isVisible()) << "the second machine made no voucher";
        dlg.reject();
    };
    CFirstMachineDlg first(Db(), m_dates, m_numbers);
    first.m_during = [&] { second("请稍候后重试！", IDCANCEL); };
    first.show();
    QApplication::setActiveWindow(&first);
    KxTest::Pump();
    KxTest::TypeInto(&first, 1004, QStringLiteral("0001"));
    KxTest::ClickControl(&first, IDOK);
    KxTest::Pump();
    EXPECT_FALSE(first.isVisible()) << prompt.Shown().join(u'\n').toStdString();
    // Afterwards the second machine's selection is half posted already.
    second("所选择业务有些已做记账凭证，有些还没有！", IDOK);
    prompt.Verify();
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CWDIR1")), 1);
    EXPECT_EQ(Count("GdBk0", QStringLiteral("Where TT='200403' And CER<>''")), 2);
    EXPECT_EQ(Count("GdBk0", QStringLiteral("Where DH='0003' And TT=''")), 1);
    EXPECT_EQ(Db()->QueryDoubleAndCount(QStringLiteral("Sum(MY) From CWBOOK1 Where TT='200403' And F=1")), 800);
}

// The program making a voucher of 200 businesses is killed once the voucher and every mark
// are written, before its transaction ends: neither the voucher nor any mark is left.
TEST_P(GdVoucherDlgTest, AKilledGenerationLeavesNoVoucherAndNoMark)
{
    QStringList dates = m_dates, numbers = m_numbers;
    MoreBusinesses(200, dates, numbers);
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QStringLiteral(KX_GD_VOUCHER_HELPER), {QString::number(Params().kind), Params().database,
                                                         Params().server, Params().user, QStringLiteral("200")});
    ASSERT_TRUE(helper.waitForStarted(10000));
    QByteArray line;
    while (!line.startsWith("marked") && !line.startsWith("refused")) {
        ASSERT_TRUE(helper.canReadLine() || helper.waitForReadyRead(120000));
        line = helper.readLine().trimmed();
    }
    ASSERT_EQ(line, QByteArray("marked"));
    helper.kill(); // inside the generation's transaction, no clean-up of any kind
    helper.waitForFinished(10000);
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CWDIR1")), 0);
    EXPECT_EQ(Count("CWBOOK1"), 0);
    EXPECT_EQ(Count("GdBk0", QStringLiteral("Where TT<>'' Or CER<>''")), 0);
    EXPECT_EQ(Count("GdBk1", QStringLiteral("Where TT<>'' Or CER<>''")), 0);
    // The businesses can be posted afterwards.
    CScriptedPrompt prompt;
    CGdVoucherDlg dlg(Db(), dates, numbers);
    dlg.show();
    KxTest::Pump();
    KxTest::TypeInto(&dlg, 1004, QStringLiteral("0001"));
    KxTest::ClickControl(&dlg, IDOK);
    KxTest::Pump();
    EXPECT_FALSE(dlg.isVisible()) << prompt.Shown().join(u'\n').toStdString();
    EXPECT_EQ(Count("GdBk0", QStringLiteral("Where TT='200403' And CER<>''")), 200);
}

KX_INSTANTIATE_BACKENDS(GdVoucherDlgTest);

// The payroll voucher dialog (807), offscreen, through the real generation base: it opens on the
// accrual voucher with the four payroll voucher kinds in order, a kind chosen by keys is the one
// its lines are built for, an empty month posts nothing and a month's earning is accrued.

#include "PayrollFixture.h"

#include "AccountingPeriods.h"
#include "CwDataType.h"
#include "CwPrj.h"
#include "ToZwLink.h"
#include "GzVoucherDlg.h"
#include "LedgerBookSetup.h"
#include "UiTestSupport.h"
#include "VoucherBook.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>

class GzVoucherDlgTest : public PayrollTest
{
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The ledger's voucher tables and periods, which the generation base reads.
        ASSERT_TRUE(KxTest::CreateLedgerVoucherBook(Db()));
    }
    // 5000 of one earning for employee 005 in March 2005, its expense linked to 5501 (600) and
    // the wages payable to 2211 (601); the rights to post.
    void AccrualMonth()
    {
        ASSERT_TRUE(KxTest::AddLedgerAccounts(Db(), {{"5501", "工资费用"}, {"2211", "应付工资"}}));
        ASSERT_TRUE(CreateToZwTable(Db()));
        for (const auto& [kind, account] : {std::pair{600, "5501"}, std::pair{601, "2211"}}) {
            CToZwLink link;
            link.ZNO = QString::fromLatin1(account);
            ASSERT_TRUE(link.Insert(Db(), kind));
        }
        StoreItem(Item("01", "工资", 10));
        StoreEmployee("005");
        Put("200503", "005", "01", 5000);
        GrantRights({"0112", "0612"});
    }
    // Shows the dialog and types the posting date 2005-03-`day` and voucher number 0001.
    static void ShowAndType(CGzVoucherDlg& dlg, const char* day)
    {
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        KxTest::Pump();
        KxTest::TypeInto(&dlg, 1001, QStringLiteral("2005"));
        KxTest::TypeInto(&dlg, 1002, QStringLiteral("03"));
        KxTest::TypeInto(&dlg, 1003, QString::fromLatin1(day));
        KxTest::TypeInto(&dlg, 1004, QStringLiteral("0001"));
    }
};

TEST_P(GzVoucherDlgTest, OpensOnTheAccrualVoucher)
{
    CGzVoucherDlg dlg(Db());
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    KxTest::Pump();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("生成工资会计凭证"));
    auto* kind = qobject_cast<QComboBox*>(dlg.GetDlgItem(2003));
    ASSERT_NE(kind, nullptr);
    QStringList texts;
    for (int i = 0; i < kind->count(); ++i)
        texts.append(kind->itemText(i));
    EXPECT_EQ(texts.join(u','), QStringLiteral("工资计提凭证,工资发放凭证,工资凭证,工资提发凭证"));
    EXPECT_EQ(kind->currentText(), QStringLiteral("工资计提凭证"));
    EXPECT_EQ(dlg.m_nKind, 0);
    KxTest::SaveScreenshot(&dlg, QStringLiteral("GzVoucherDlg"));
    kind->setFocus();
    QTest::keyClick(kind, Qt::Key_Down);
    QTest::keyClick(kind, Qt::Key_Down);
    KxTest::Pump();
    EXPECT_EQ(dlg.m_nKind, 2);
    dlg.reject();
}

TEST_P(GzVoucherDlgTest, AnEmptyMonthPostsNothing)
{
    GrantRights({"0112", "0612"});
    CGzVoucherDlg dlg(Db());
    ShowAndType(dlg, "10");
    Prompt().ExpectMessage(QStringLiteral("没有生成有效的分录行！"));
    KxTest::ClickControl(&dlg, IDOK);
    KxTest::Pump();
    Prompt().Verify();
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CWDIR1")), 0) << "no empty voucher is left";
}

// A month's earning of 5000 accrued: expense debited, wages payable credited, both "计提".
TEST_P(GzVoucherDlgTest, AMonthsEarningIsAccrued)
{
    ASSERT_NO_FATAL_FAILURE(AccrualMonth());
    CGzVoucherDlg dlg(Db());
    ShowAndType(dlg, "31");
    KxTest::ClickControl(&dlg, IDOK);
    KxTest::Pump();
    Prompt().Verify();
    QStringList c[4];
    Db()->QueryStringColumns(QStringLiteral("Select rtrim(KNO),F,MY,rtrim(MRY) From CWBOOK1 Where TT='200503' Order By F Desc"),
                             QString(), QVariantList(), c, 4);
    QStringList lines;
    for (int i = 0; i < c[0].size(); ++i)
        lines.append(c[0][i] + u' ' + c[1][i] + u' ' + c[2][i] + u' ' + c[3][i]);
    EXPECT_EQ(lines.join(u'|'), QStringLiteral("5501 1 5000 计提2005年03月工资|2211 -1 5000 计提2005年03月工资"));
}

// The second line's write refused: the voucher's directory row and first line go with it, the
// dialog stays open with the database's message, and the month can be posted afterwards.
TEST_P(GzVoucherDlgTest, AVoucherWhoseWriteFailsLeavesNothing)
{
    if (GetParam() != 0)
        GTEST_SKIP() << "the failure is injected by a trigger of the file kind";
    ASSERT_NO_FATAL_FAILURE(AccrualMonth());
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Trigger FailLine Before Insert On CWBOOK1 When New.KNO='2211' "
                                             "Begin Select Raise(Abort,'line refused'); End")));
    CGzVoucherDlg dlg(Db());
    ShowAndType(dlg, "31");
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"));
    Prompt().ExpectMessage(QStringLiteral("line refused"));
    KxTest::ClickControl(&dlg, IDOK);
    KxTest::Pump();
    Prompt().Verify();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CWDIR1")), 0);
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CWBOOK1")), 0);

    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Trigger FailLine")));
    KxTest::ClickControl(&dlg, IDOK);
    KxTest::Pump();
    Prompt().Verify();
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CWDIR1")), 1);
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CWBOOK1")), 2);
}

// Paying a month whose deduction is linked under other payables (602) and cash (603): the
// deduction's negative cash line merges into the pay, and a salary wholly deducted leaves no
// cash line at all.
TEST_P(GzVoucherDlgTest, APaymentNetsDeductionsOutOfTheCash)
{
    ASSERT_TRUE(KxTest::AddLedgerAccounts(Db(), {{"2211", "应付工资"}, {"2241", "其它应付款"}, {"1001", "现金"}}));
    ASSERT_TRUE(CreateToZwTable(Db()));
    const struct
    {
        int kind;
        const char* item;
        const char* account;
    } links[] = {{601, "01", "2211"}, {602, "04", "2241"}, {603, "", "1001"}};
    for (const auto& l : links) {
        CToZwLink link;
        link.KNO[2] = QString::fromLatin1(l.item);
        link.ZNO = QString::fromLatin1(l.account);
        ASSERT_TRUE(link.Insert(Db(), l.kind));
    }
    StoreItem(Item("01", "工资", 10));
    StoreItem(Item("04", "扣款", 20));
    StoreEmployee("005");
    GrantRights({"0112", "0612"});
    const struct
    {
        const char* month;
        double deduction;
        const char* lines;
    } cases[] = {
        {"03", 300, "2211 1 5000|1001 -1 4700|2241 -1 300"},
        {"04", 5000, "2211 1 5000|2241 -1 5000"},
    };
    for (const auto& c : cases) {
        const QByteArray month = QByteArray("2005") + c.month;
        Put(month.constData(), "005", "01", 5000);
        Put(month.constData(), "005", "04", c.deduction);
        CGzVoucherDlg dlg(Db());
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        KxTest::Pump();
        auto* kind = qobject_cast<QComboBox*>(dlg.GetDlgItem(2003));
        ASSERT_NE(kind, nullptr);
        kind->setFocus();
        QTest::keyClick(kind, Qt::Key_Down);
        KxTest::Pump();
        ASSERT_EQ(dlg.m_nKind, 1);
        KxTest::TypeInto(&dlg, 1001, QStringLiteral("2005"));
        KxTest::TypeInto(&dlg, 1002, QString::fromLatin1(c.month));
        KxTest::TypeInto(&dlg, 1003, QStringLiteral("28"));
        KxTest::TypeInto(&dlg, 1004, QString::fromLatin1(c.month) + QStringLiteral("01"));
        KxTest::ClickControl(&dlg, IDOK);
        KxTest::Pump();
        Prompt().Verify();
        QStringList rows[3];
        Db()->QueryStringColumns(QStringLiteral("Select rtrim(KNO),F,MY From CWBOOK1 Where TT=? Order By F Desc,MY Desc"),
                                 QString(), {QString::fromLatin1(month)}, rows, 3);
        QStringList lines;
        for (int i = 0; i < rows[0].size(); ++i)
            lines.append(rows[0][i] + u' ' + rows[1][i] + u' ' + rows[2][i]);
        EXPECT_EQ(lines.join(u'|'), QString::fromUtf8(c.lines)) << c.month;
    }
}

KX_INSTANTIATE_BACKENDS(GzVoucherDlgTest);

// The payroll voucher dialog (807), offscreen, through the real generation base: it opens on the
// accrual voucher with the four payroll voucher kinds in order, a kind chosen by keys is the one
// its lines are built for, an empty month posts nothing and a month's earning is accrued.

#include "PayrollFixture.h"

#include "AccountingPeriods.h"
#include "CwDataType.h"
#include "CwPrj.h"
#include "ToZwLink.h"
#include "GzVoucherDlg.h"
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
        CZwDataType ledger;
        ASSERT_TRUE(ledger.CreateTables(Db()));
        ASSERT_TRUE(CAccountingPeriods(Db()).CreateTable());
        CLedgerBookContext book(Db(), 1);
        ASSERT_TRUE(book.CreateVoucherTables());
        ASSERT_TRUE(book.CreateTemplateTables());
        ASSERT_TRUE(book.CreateBookCardTable());
        ASSERT_TRUE(book.InitCarryOverFlags());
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
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    KxTest::Pump();
    KxTest::TypeInto(&dlg, 1001, QStringLiteral("2005"));
    KxTest::TypeInto(&dlg, 1002, QStringLiteral("03"));
    KxTest::TypeInto(&dlg, 1003, QStringLiteral("10"));
    KxTest::TypeInto(&dlg, 1004, QStringLiteral("0001"));
    Prompt().ExpectMessage(QStringLiteral("没有生成有效的分录行！"));
    KxTest::ClickControl(&dlg, IDOK);
    KxTest::Pump();
    Prompt().Verify();
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CWDIR1")), 0) << "no empty voucher is left";
}

// A month's earning of 5000 accrued: expense debited, wages payable credited, both "计提".
TEST_P(GzVoucherDlgTest, AMonthsEarningIsAccrued)
{
    CXmDataType chart;
    ASSERT_TRUE(chart.CreateTables(Db()));
    ASSERT_TRUE(CreateToZwTable(Db()));
    for (const auto& [code, name] : {std::pair{"5501", "工资费用"}, std::pair{"2211", "应付工资"}}) {
        CCwPrj a(1);
        a.CodeValue() = QString::fromUtf8(code);
        a.NameValue() = QString::fromUtf8(name);
        a.Direction() = 1;
        ASSERT_TRUE(a.InsertRecord(Db(), 1)) << code;
    }
    for (const auto& [kind, account] : {std::pair{600, "5501"}, std::pair{601, "2211"}}) {
        CToZwLink link;
        link.ZNO = QString::fromLatin1(account);
        ASSERT_TRUE(link.Insert(Db(), kind));
    }
    StoreItem(Item("01", "工资", 10));
    StoreEmployee("005");
    Put("200503", "005", "01", 5000);
    GrantRights({"0112", "0612"});
    CGzVoucherDlg dlg(Db());
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    KxTest::Pump();
    KxTest::TypeInto(&dlg, 1001, QStringLiteral("2005"));
    KxTest::TypeInto(&dlg, 1002, QStringLiteral("03"));
    KxTest::TypeInto(&dlg, 1003, QStringLiteral("31"));
    KxTest::TypeInto(&dlg, 1004, QStringLiteral("0001"));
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

KX_INSTANTIATE_BACKENDS(GzVoucherDlgTest);

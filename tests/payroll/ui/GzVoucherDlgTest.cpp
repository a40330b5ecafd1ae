// The payroll voucher dialog (807), offscreen: it opens on the accrual voucher with the four
// payroll voucher kinds in order, and a kind chosen by keys is the one its lines are built for.

#include "PayrollFixture.h"

#include "AccountingPeriods.h"
#include "CwDataType.h"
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
        ASSERT_TRUE(CLedgerBookContext(Db(), 1).CreateVoucherTables());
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

KX_INSTANTIATE_BACKENDS(GzVoucherDlgTest);

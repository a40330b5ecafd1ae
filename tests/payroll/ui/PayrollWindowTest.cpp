// Start-up of the payroll module: the descriptor joins the modules and the function tree's
// items open their dialogs, offscreen.

#include "PayrollFixture.h"

#include "LedgerBookSetup.h"

#include "AccountingPeriods.h"
#include "CwDataType.h"
#include "GzDataType.h"
#include "KxDataType.h"
#include "KxTemplateMakers.h"
#include "PayrollWindow.h"
#include "SystemModule.h"
#include "UiTestSupport.h"
#include "VoucherBook.h"

#include <QDialog>

// Points the shared context at the test's database for the length of a test, because the dialogs
// are opened through the module and are not handed a database here.
class PayrollWindowTest : public PayrollTest
{
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        // A skip or fatal failure in the base set-up only returns from that function, so it has to
        // be checked here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The ledger's tables and periods, which the voucher item's dialog reads.
        ASSERT_TRUE(KxTest::CreateLedgerVoucherBook(Db()));
        GrantRights({"0601", "0602", "0603", "0604", "0605", "0611", "0612", "0615"});
        m_previousDb = KxContext().GetDatabase();
        KxContext().SetDatabase(Db());
    }
    void TearDown() override
    {
        // Without a database SetUp returned early and the context was never replaced. The old
        // pointer goes back before the base class tears down.
        if (Db())
            KxContext().SetDatabase(m_previousDb);
        PayrollTest::TearDown();
    }
    CKxDatabase* m_previousDb = nullptr;
};

TEST_P(PayrollWindowTest, StartUpRegistersPayrollAndItsItemsOpenTheirDialogs)
{
    InitPayrollWindows();
    InitPayrollWindows(); // a second start adds nothing
    std::unique_ptr<CKxDataType> payroll;
    int found = 0;
    // The list is a temporary that dies with the loop, so the payroll entry is moved out to
    // outlive it. Counting goes on after a hit, so a double registration would give 2.
    for (auto& m : MakeKxDataTypes()) {
        if (m->m_nType == 6) {
            ++found;
            payroll = std::move(m);
        }
    }
    ASSERT_EQ(found, 1);
    EXPECT_EQ(payroll->m_strName, QStringLiteral("工资"));
    EXPECT_TRUE(KxInstalledDocumentMaker(146)) << "the link window opens from 会计连接";

    auto* gz = dynamic_cast<CGzDataType*>(payroll.get());
    ASSERT_NE(gz, nullptr);
    const int B = CGzDataType::kBase;
    const std::pair<int, const char*> items[] = {
        {B + 2, "CGzXmDlg"},  {B + 3, "CGzXmcDlg"},  {B + 4, "CKxDepDlg"},       {B + 5, "CGzPayDlg"},
        {B + 6, "CGzEmplDlg"}, {B + 7, "CGzDataDlg"}, {10623, "CGzVoucherDlg"},
    };
    for (const auto& [key, className] : items) {
        QString shown;
        // Set before RunEntry, because the modal dialog holds that call until this callback closes
        // it. The key is copied by name since C++17 does not let a lambda capture a structured
        // binding directly.
        KxTest::WhenModalShown([&, key = key](QWidget* w) {
            shown = QString::fromLatin1(w->metaObject()->className());
            KxTest::SaveScreenshot(w, QStringLiteral("payroll_entry_%1").arg(key));
            if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->reject();
            else
                w->close();
        });
        if (key == B + 4) // an empty department list asks first
            Prompt().ExpectMessage(QStringLiteral("如果没有多个使用部门"), IDYES);
        gz->RunEntry(key, -1);
        // The name stays empty when no dialog came up, so that case fails here too.
        EXPECT_EQ(shown, QString::fromLatin1(className)) << key;
    }
}

KX_INSTANTIATE_BACKENDS(PayrollWindowTest);

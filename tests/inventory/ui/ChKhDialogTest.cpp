// The trading-partner record dialog driven offscreen by keys and clicks, with screenshots: a
// partner typed with an opening balance is saved with it, its empty texts derived; the
// balance row is left out while the month value is above 0; a group shows no contact rows.

#include "ChCodeTableDialogs.h"
#include "ChCodeTables.h"
#include "ChDataType.h"
#include "InventoryFixture.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxPrompt.h"
#include "OperatingEnvironment.h"
#include "StockDocEngine.h"
#include "KxListCtrl.h"
#include "KxNumber.h"
#include "UiTestSupport.h"

#include <QTabBar>
#include <QTest>

using KxTest::ClickControl;
using KxTest::TypeInto;

namespace {
QString U(const char* text) { return QString::fromUtf8(text); }
} // namespace

// Fixture that stands in for the stock engine: the balance hooks work on a map in memory, so a
// test can preset a balance or read what the dialog saved without any stock tables. Tests that
// want the real tables install their own hooks over these.
class ChKhDialogTest : public InventoryTest
{
protected:
    void PrepareDatabase() override
    {
        ASSERT_TRUE(CSysCsParam::EnsureTables(Db()));
        CreateModuleTables();
    }
    void SetUp() override
    {
        InventoryTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it is
        // checked here. m_hooked then stays false and TearDown leaves the global state alone.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The month belongs to the whole application, so it is saved before being set to 0, the
        // value at which the balance row can be offered.
        m_month = GetAppEnvironment().m_nMM;
        GetAppEnvironment().m_nMM = 0;
        // The hooks capture this, so they must not outlive the fixture; the returned previous set
        // is kept for TearDown.
        m_previous = SetChKhBalanceHooks(
            {[this](CKxDatabase*, int, const QString&, const QString& code, double* amount) {
                 *amount = m_balances.value(code);
                 // A code without an entry reads as 0 and still counts as a successful reading.
                 return true;
             },
             [this](CKxDatabase*, int, const QString&, const QString& code, double amount, QString*) {
                 m_balances[code] = amount;
                 return true;
             },
             [](CKxDatabase*, int, const QString&, const QString&) { return true; },
             [this](CKxDatabase*, int, const QString&, const QString&, CKxTabArray& records) {
                 // The list reading hands balances over in the remark field of the loaded records,
                 // overwriting the remark in memory only.
                 for (int i = 0; i < records.GetSize(); ++i)
                     records[i].TextValue(CChKh::kNote) = FormatNumber(m_balances.value(records[i].CodeValue()), 0, 2, 2);
                 return true;
             }});
        m_hooked = true;
    }
    void TearDown() override
    {
        // Without this check a skipped test would write an empty hook set and month 0 over values
        // that were never saved.
        if (m_hooked) {
            // Puts back what was installed before SetUp, which also removes hooks a test has set
            // since.
            SetChKhBalanceHooks(m_previous);
            GetAppEnvironment().m_nMM = m_month;
        }
        InventoryTest::TearDown();
    }
    // Searches nested children too; gives null if the id is absent or belongs to a control that is
    // not a CKxEdit.
    static CKxEdit* Edit(QWidget* dlg, int id)
    {
        for (CKxEdit* e : dlg->findChildren<CKxEdit*>())
            if (KxControlId(e) == id)
                return e;
        return nullptr;
    }
    // isVisibleTo asks about visibility relative to the dialog, so the answer does not depend on
    // the dialog itself being on screen. A missing edit counts as not shown.
    static bool Shown(QWidget* dlg, int id)
    {
        CKxEdit* e = Edit(dlg, id);
        return e && e->isVisibleTo(dlg);
    }

    // Keyed by partner code alone; the hooks ignore their other key arguments.
    QMap<QString, double> m_balances;

private:
    ChKhBalanceHooks m_previous;
    int m_month = 0;
    bool m_hooked = false;
};

TEST_P(ChKhDialogTest, APartnerIsSavedWithItsOpeningBalance)
{
    GrantRights({"0762", "0764"});
    CChKh record(0);
    CChKhModifyDlg dlg(Db());
    dlg.AttachTable(&record, 0, 1, 0, 0);
    dlg.show();
    EXPECT_TRUE(Shown(&dlg, 1055));
    TypeInto(&dlg, 1406, QStringLiteral("01"));
    TypeInto(&dlg, 1407, U("甲公司"));
    TypeInto(&dlg, 1011, U("上海路1号"));
    TypeInto(&dlg, 1058, QStringLiteral("5000"));
    TypeInto(&dlg, 1055, QStringLiteral("1200.5"));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("inventory_partner_new"));
    // Registered before the click, because the question is asked while OK is still being handled.
    Prompt().ExpectMessage(U("第一种"), IDYES);
    ClickControl(&dlg, IDOK);
    Prompt().Verify();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_DOUBLE_EQ(m_balances.value("01"), 1200.5);
    // Only the name, address and limit were typed: QA and BHA are expected to take the name.
    EXPECT_EQ(Column(QStringLiteral("SELECT NA || '|' || QA || '|' || BHA || '|' || BADR || '|' || XE FROM CHKH0")),
              U("甲公司|甲公司|甲公司|上海路1号|5000"));
}

TEST_P(ChKhDialogTest, TheBalanceRowIsOfferedOnlyWhileItMayBeEntered)
{
    // The second and third cases each change one condition of the first: the month, then the
    // right.
    const struct
    {
        const char* right;
        int month;
        bool shown;
    } cases[] = {{"0764", 0, true}, {"0764", 2, false}, {"0762", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.right) + "@" + std::to_string(c.month));
        // The third case relies on this replacing the earlier rights, since 0764 was granted in
        // the passes before it.
        GrantRights({c.right});
        GetAppEnvironment().m_nMM = c.month;
        CChKh record(0);
        CChKhModifyDlg dlg(Db());
        dlg.AttachTable(&record, 0, 1, 0, 0);
        dlg.show();
        EXPECT_EQ(Shown(&dlg, 1055), c.shown);
        EXPECT_EQ(dlg.MayEnterBalance(), c.shown);
        // Another edit stays shown in all cases, so a hidden 1055 means that row alone was left
        // out.
        EXPECT_TRUE(Shown(&dlg, 1057));
        dlg.reject();
    }
}

// With the stock engine behind it the typed balance becomes the partner's opening row, and the
// dialog shows it again when the partner is changed.
TEST_P(ChKhDialogTest, TheBalanceIsStoredAsTheOpeningRowOfTheStockTables)
{
    GrantRights({"0774", "0775"});
    OpenYear(2005, 0);
    // From here the amounts go to the stock tables and m_balances plays no part.
    InstallPartnerOpeningBalances();
    CChKh record(1);
    {
        CChKhModifyDlg dlg(Db());
        dlg.AttachTable(&record, 1, 1, 0, 0);
        dlg.show();
        TypeInto(&dlg, 1406, QStringLiteral("01"));
        TypeInto(&dlg, 1407, U("乙公司"));
        TypeInto(&dlg, 1055, QStringLiteral("860.25"));
        Prompt().ExpectMessage(U("第一种"), IDYES);
        ClickControl(&dlg, IDOK);
        Prompt().Verify();
        EXPECT_FALSE(dlg.isVisible());
    }
    // The opening row holds the amount with its sign turned: 860.25 typed is stored as -860.25.
    // Comparing rounded hundredths, -86025, avoids differences in how backends print fractions.
    EXPECT_EQ(Column(QStringLiteral("Select F || ':' || rtrim(FNO) || ':' || Cast(Round(WLK*100) As Integer) From PCH0")),
              QStringLiteral("-1:01:-86025"));

    CChKh stored(1);
    stored.CodeValue() = QStringLiteral("01");
    // Loaded afresh, so the balance shown below cannot come from the first dialog's record.
    ASSERT_GT(stored.LoadByKey(Db(), 1, QStringLiteral("01"), nullptr, 0, nullptr, -1), 0);
    CChKhModifyDlg again(Db());
    again.AttachTable(&stored, 1, 0, 0, 0);
    again.show();
    CKxEdit* balance = Edit(&again, 1055);
    ASSERT_NE(balance, nullptr);
    EXPECT_EQ(balance->text(), QStringLiteral("860.25"));
    KxTest::SaveScreenshot(&again, QStringLiteral("inventory_partner_opening_row"));
    again.reject();
}

TEST_P(ChKhDialogTest, TheListsOpeningViewShowsLimitsAndBalances)
{
    GrantRights({"0762", "0764"});
    for (const auto& [code, name, limit] : {std::tuple{"01", "甲公司", 5000}, {"02", "乙公司", 0}}) {
        CChKh p(0);
        p.CodeValue() = QString::fromLatin1(code);
        p.NameValue() = U(name);
        p.IntValue(CChKh::kCreditLimit) = limit;
        // A remark that is no number, so a column showing remarks instead of balances would be
        // noticed.
        p.TextValue(CChKh::kNote) = U("备注不是余额");
        ASSERT_TRUE(p.InsertRecord(Db(), 0));
    }
    // Partner 02 gets no entry and must therefore show 0.00.
    m_balances["01"] = 1200.5;
    CChKhDlg dlg(Db(), 0, 0);
    dlg.show();
    auto* list = dlg.GetList();
    const auto column = [&](int c) {
        QStringList texts;
        for (int r = 0; r < list->GetRowCount(); ++r)
            texts.append(list->GetItemText(r, c));
        return texts.join(u'|');
    };
    ASSERT_TRUE(KxFindControl(&dlg, 1418)->isVisible());
    // The list page, not the tree.
    auto* pages = qobject_cast<QTabBar*>(KxFindControl(&dlg, 1402));
    ASSERT_NE(pages, nullptr);
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(0).center());
    ASSERT_EQ(dlg.GetMainView(), list);
    ClickControl(&dlg, 1418);
    ASSERT_EQ(list->columnCount(), 4);
    EXPECT_EQ(list->headerItem()->text(2) + list->headerItem()->text(3), U("信用额度年初余额"));
    EXPECT_EQ(column(0), QStringLiteral("01|02"));
    EXPECT_EQ(column(2), QStringLiteral("5,000|0"));
    EXPECT_EQ(column(3), QStringLiteral("1,200.50|0.00"));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("inventory_partner_opening"));
    // Without the stock engine's reading the remarks are not shown as balances.
    const ChKhBalanceHooks hooks = SetChKhBalanceHooks({});
    ClickControl(&dlg, 1418);
    // The first click leaves the opening view, the second enters it again and reads with the empty
    // hooks.
    ClickControl(&dlg, 1418);
    // Two rows with empty text; an empty list would give an empty string.
    EXPECT_EQ(column(3), QStringLiteral("|"));
    SetChKhBalanceHooks(hooks);
    dlg.reject();
}

// With the stock engine behind the list its opening view shows the stored opening rows, a
// total after them.
TEST_P(ChKhDialogTest, TheListsOpeningViewShowsTheStoredOpeningRows)
{
    GrantRights({"0762", "0764"});
    OpenYear(2005, 0);
    InstallPartnerOpeningBalances();
    for (const auto& [code, name] : {std::pair{"01", "甲公司"}, {"02", "乙公司"}}) {
        CChKh p(0);
        p.CodeValue() = QString::fromLatin1(code);
        p.NameValue() = U(name);
        ASSERT_TRUE(p.InsertRecord(Db(), 0));
    }
    QString message;
    // Only 02 gets a balance, so 01 must be listed with 0.00 and the total equals 730.40.
    ASSERT_TRUE(CStockDocEngine::SetCustomerOpeningBalance(Db(), 1, QString(), QStringLiteral("02"), 730.4, &message))
        << message.toStdString();
    CChKhDlg dlg(Db(), 0, 0);
    dlg.resize(640, dlg.height());
    dlg.show();
    auto* list = dlg.GetList();
    auto* pages = qobject_cast<QTabBar*>(KxFindControl(&dlg, 1402));
    ASSERT_NE(pages, nullptr);
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(0).center());
    ClickControl(&dlg, 1418);
    QStringList rows;
    // Column 2, the credit limit, is left out of the compared text.
    for (int r = 0; r < list->GetRowCount(); ++r)
        rows.append(list->GetItemText(r, 0) + u'/' + list->GetItemText(r, 1) + u'/' + list->GetItemText(r, 3));
    // The total row has no code, hence the empty text before its first slash.
    EXPECT_EQ(rows.join(u'|'), U("01/甲公司/0.00|02/乙公司/730.40|/合计/730.40"));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("inventory_partner_opening_rows"));
    dlg.reject();
}

KX_INSTANTIATE_BACKENDS(ChKhDialogTest);

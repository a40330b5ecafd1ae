// The account dialog and the account pickers of other windows, offscreen, driven by keys and
// clicks, on every back end.

#include "AccountInputDlg.h"
#include "CwPrjDlg.h"
#include "CwPrjModifyDlg.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxUiSettings.h"
#include "LedgerWindowsFixture.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

// Works the account dialog with real keys and clicks over a small chart that SetUp stores, then
// does the same with the helpers other windows use to resolve or pick an account. A dialog test
// hands RunDialog a record and a lambda; the lambda acts while DoModal blocks, and it has to close
// the dialog or the test never gets past that call. Prompts are announced before the click that
// raises them. What the dialog saved is read back by SQL, so the checks do not depend on the
// dialog's own members. The picker tests run on loose edits and labels instead.
class AccountDlgTest : public LedgerWindowsTest
{
protected:
    void SetUp() override
    {
        LedgerWindowsTest::SetUp();
        // A skip or fatal failure in the base SetUp leaves only that function, so it is asked for
        // here; otherwise the stores below would run without a prepared database.
        if (IsSkipped() || HasFatalFailure())
            return;
        // 1 is the chart's multi-level list. It is written before a picker opens, because the
        // picker tests select rows and codes in that list.
        KxWriteUiSetting(QString(), QStringLiteral("Tab760_Index"), QStringLiteral("1"));
        Store(Account(1, "1001", "现金"));
        // The digits "35" are the account's auxiliary groups by position: group 3 first, group 5
        // second. The sub-account test and the picker test both rest on this pair.
        Store(Account(1, "1122", "应收账款", "", "35"));
        Store(Account(1, "2202", "应付账款"));
        // This sub-account turns 2202 into a parent, which ResolveAccountInput reports as 2
        // instead of 1.
        Store(Account(1, "220201", "甲公司"), "2202");
        // Book -1 holds the auxiliary groups. A one-digit code is a group and longer codes
        // beginning with that digit are its items, so 302 belongs to group 3.
        Store(Account(-1, "3", "部门"));
        Store(Account(-1, "301", "一车间"), "3");
        Store(Account(-1, "302", "二车间"), "3");
        Store(Account(-1, "5", "项目"));
        Store(Account(-1, "501", "甲项目"), "5");
        // The group of units, left without items so that the address test creates the first one
        // and meets the prompt for it.
        Store(Account(-1, "9", "单位"));
    }

    // Opens the account dialog on `record` (`mode` 1 new) and runs `action` on it.
    int RunDialog(CCwPrj record, int mode, int openingBalance, const std::function<void(CCwPrjModifyDlg*)>& action)
    {
        CCwPrjModifyDlg dlg(Db());
        // The dialog gets a pointer to the by-value parameter, which lives until DoModal has
        // returned; the caller's own record is not touched.
        dlg.AttachTable(&record, record.m_nBook, mode, openingBalance, 0);
        // Has to be set up before DoModal, which does not return until the dialog is closed.
        KxTest::WhenModalShown([&](QWidget* w) {
            auto* d = qobject_cast<CCwPrjModifyDlg*>(w);
            ASSERT_NE(d, nullptr);
            action(d);
        });
        return dlg.DoModal();
    }
    // The id has to belong to a line edit here and to a combo box in Entry; the cast result is
    // used directly.
    static QString Text(QWidget* dlg, int id) { return qobject_cast<QLineEdit*>(KxFindControl(dlg, id))->text(); }
    static QString Entry(QWidget* dlg, int id) { return qobject_cast<QComboBox*>(KxFindControl(dlg, id))->currentText(); }
};

// The leading digit of entry 1263 is derived from two check boxes: 0 with neither, 2 with 1248
// alone, 4 with 1250 alone and 5 with both.
TEST_P(AccountDlgTest, ThePageFormatFollowsTheAccountingOptions)
{
    CWbt usd;
    usd.CodeValue() = QStringLiteral("USD");
    usd.NameValue() = QStringLiteral("美元");
    usd.UnitOfValue() = QStringLiteral("分");
    ASSERT_TRUE(usd.InsertRecord(Db(), 0));
    CCwPrj record(1);
    // No parent code, so this is a new account of the first level.
    record.ParentValue().clear();
    RunDialog(record, 1, 0, [&](CCwPrjModifyDlg* dlg) {
        EXPECT_TRUE(dlg->windowTitle().startsWith(QStringLiteral("新增："))) << dlg->windowTitle().toStdString();
        EXPECT_FALSE(dlg->GetDlgItem(1279)->isVisible()) << "no year-begin values without opening balances";
        // The clicks toggle, so the order matters: 1248 on gives 2, 1250 on as well gives 5, 1248
        // off leaves 4, 1250 off returns to 0.
        const struct
        {
            int click;
            const char* page;
        } steps[] = {{1248, "2"}, {1250, "5"}, {1248, "4"}, {1250, "0"}};
        for (const auto& s : steps) {
            QTest::mouseClick(dlg->Item<QCheckBox>(s.click), Qt::LeftButton);
            EXPECT_TRUE(Entry(dlg, 1263).startsWith(QString::fromLatin1(s.page))) << s.click << Entry(dlg, 1263).toStdString();
        }
        // The loop has left both boxes off, so this click turns 1248 on again, and 1249 must then
        // accept input.
        QTest::mouseClick(dlg->Item<QCheckBox>(1248), Qt::LeftButton);
        EXPECT_TRUE(dlg->GetDlgItem(1249)->isEnabled());
        KxTest::SaveScreenshot(dlg, QStringLiteral("account_quantity"));
        KxTest::ClickControl(dlg, IDCANCEL);
    });
}

// Price 1274, quantity 1271 and amount 1279 are tied by amount = quantity × price; whichever was
// entered last decides which of the others is recalculated.
TEST_P(AccountDlgTest, YearBeginValuesKeepEachOtherConsistent)
{
    CCwPrj cash = Load(1, QStringLiteral("1001"));
    cash.SetProperty(CCwPrj::P_QUANTITY, 1);
    cash.Text(CCwPrj::kQuantityUnit) = QStringLiteral("kg");
    // The account is loaded again for the last argument because cash already carries the changes.
    ASSERT_TRUE(cash.UpdateRecord(Db(), 1, Load(1, QStringLiteral("1001"))));
    // The 1 asks for opening balances; with 0 the year-begin inputs stay hidden, as the page
    // format test shows.
    const int result = RunDialog(Load(1, QStringLiteral("1001")), 0, 1, [&](CCwPrjModifyDlg* dlg) {
        ASSERT_TRUE(dlg->GetDlgItem(1279)->isVisible());
        // A value counts once it is typed in full and Enter moves on.
        const auto type = [&](int id, const char* text) {
            KxTest::TypeInto(dlg, id, QString::fromLatin1(text));
            QTest::keyClick(dlg->GetDlgItem(id), Qt::Key_Return);
        };
        type(1274, "2.5");
        type(1271, "10");
        EXPECT_EQ(Text(dlg, 1279), QStringLiteral("25")) << "quantity 10 at 2.5";
        // The quantity stays at 10, so the price becomes 30 / 10 = 3 and replaces the 2.5 typed
        // before.
        type(1279, "30");
        EXPECT_EQ(Text(dlg, 1274), QStringLiteral("3")) << "a new amount gives a new price";
        KxTest::SaveScreenshot(dlg, QStringLiteral("account_year_begin"));
        KxTest::ClickControl(dlg, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // Column joins several rows with commas, so a bare "1001" also proves that a single year-begin
    // row was written.
    EXPECT_EQ(LedgerTest::Column(QStringLiteral("Select KNO From CWBOOK1 Where ye='0'")), QStringLiteral("1001"));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Sum(MY) From CWBOOK1 Where ye='0'")), 30);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Sum(NU) From CWBOOK1 Where ye='0'")), 10);
}

TEST_P(AccountDlgTest, AFirstSubAccountTakesOverItsParentsBalance)
{
    // The empty period makes these year-begin rows, found again below with ye='0'. The 100 on 1001
    // is the balance the new sub-account has to take over.
    Line(1, "", "", "", "2202", -1, 500, 0);
    Line(1, "", "", "", "1001", 1, 100, 0);
    CCwPrj record(1);
    record.ParentValue() = QStringLiteral("1001");
    const int result = RunDialog(record, 1, 1, [&](CCwPrjModifyDlg* dlg) {
        // The balance is already in the input before a code has been typed: it comes from the
        // parent named in the record.
        EXPECT_EQ(Text(dlg, 1279), QStringLiteral("100"));
        EXPECT_EQ(Entry(dlg, 1267), QStringLiteral("0借")) << "the parent's direction";
        KxTest::TypeInto(dlg, 1406, QStringLiteral("01"));
        KxTest::TypeInto(dlg, 1407, QStringLiteral("零用金"));
        // The first sub-account inherits its parent's rows; the balance then replaces them.
        Prompt().ExpectMessage(QStringLiteral("这是本级第一个新增科目"), IDYES);
        // Both prompts answer the one click on OK: first the question, answered Yes, then the
        // notice that the parent's rows move to the new account.
        Prompt().ExpectMessage(QStringLiteral("这是本级第一个科目，它的父目的账务资料由它继承！"));
        KxTest::ClickControl(dlg, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(LedgerTest::Column(QStringLiteral("Select KNO From CWBOOK1 Where ye='0' Order By KNO")),
              QStringLiteral("100101,2202")) << "no row left on the parent, none doubled";
    // 100 and not 200: the inherited row and the balance in the dialog are the same money and must
    // not be added up.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Sum(MY) From CWBOOK1 Where KNO='100101'")), 100);

    // A sub-account beside an existing one starts from nothing.
    CCwPrj second(1);
    second.ParentValue() = QStringLiteral("1001");
    RunDialog(second, 1, 1, [&](CCwPrjModifyDlg* dlg) {
        EXPECT_EQ(Text(dlg, 1279), QStringLiteral("0"));
        KxTest::ClickControl(dlg, IDCANCEL);
    });
}

TEST_P(AccountDlgTest, ASubAccountShowsItsParentsGroupsFixedAndNoYearBegin)
{
    CCwPrj record(1);
    record.ParentValue() = QStringLiteral("1122");
    // Opening balances are asked for with 1, so the hidden 1279 below is not due to the mode,
    // unlike in the page format test.
    RunDialog(record, 1, 1, [&](CCwPrjModifyDlg* dlg) {
        EXPECT_EQ(Entry(dlg, 1253), QStringLiteral("3部门"));
        EXPECT_EQ(Entry(dlg, 1254), QStringLiteral("5项目"));
        // The groups are shown but locked, since a sub-account has to keep those of its parent.
        EXPECT_FALSE(dlg->GetDlgItem(1253)->isEnabled());
        EXPECT_FALSE(dlg->GetDlgItem(1279)->isVisible());
        EXPECT_FALSE(dlg->GetDlgItem(1261)->isVisible()) << "no address on a ledger chart";
        KxTest::ClickControl(dlg, IDCANCEL);
    });
    // On the single-entry chart there is no category.
    Store(Account(2, "101", "现金"));
    CCwPrj single(2);
    RunDialog(single, 1, 0, [&](CCwPrjModifyDlg* dlg) {
        EXPECT_FALSE(dlg->GetDlgItem(1241)->isVisible());
        EXPECT_TRUE(dlg->GetDlgItem(1267)->isVisible());
        KxTest::ClickControl(dlg, IDCANCEL);
    });
}

TEST_P(AccountDlgTest, AUnitsAddressIsAFolderOrAFourDigitAccountSet)
{
    // The meaning of the address depends on the back end: a number of an account set on a server,
    // a folder for a file database. Input, message and stored value differ accordingly.
    const bool server = Db()->IsServer();
    CCwPrj record(-1);
    // Group 9 is what brings up the address input 1261; the ledger chart in the test before hides
    // it.
    record.ParentValue() = QStringLiteral("9");
    // A letter is refused on the server, a folder that does not exist on a file.
    RunDialog(record, 1, 0, [&](CCwPrjModifyDlg* dlg) {
        ASSERT_TRUE(dlg->GetDlgItem(1261)->isVisible());
        EXPECT_FALSE(dlg->GetDlgItem(1248)->isVisible()) << "no quantities for units";
        KxTest::TypeInto(dlg, 1406, QStringLiteral("01"));
        KxTest::TypeInto(dlg, 1407, QStringLiteral("分厂"));
        if (server) {
            // The edit takes digits only; the check stands behind it.
            dlg->Item<QLineEdit>(1261)->setText(QStringLiteral("12a"));
            Prompt().ExpectMessage(QStringLiteral("账套位置应该是一个四位数的账套号！"), IDOK, MB_ICONHAND);
        } else {
            KxTest::TypeInto(dlg, 1261, QStringLiteral("nowhere"));
            Prompt().ExpectMessage(QStringLiteral("账套位置不存在！"), IDOK, MB_ICONHAND);
        }
        // The first OK is refused: the dialog stays open with the focus on the address, so the
        // same lambda can correct it and press OK again.
        KxTest::ClickControl(dlg, IDOK);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->focusWidget(), dlg->GetDlgItem(1261));
        KxTest::SaveScreenshot(dlg, QStringLiteral("account_address_refused"));
        if (server) {
            // Two digits are enough: the save pads them to the four-digit "0012" checked at the
            // end.
            KxTest::TypeInto(dlg, 1261, QStringLiteral("12"));
        } else {
            // The folder is made beside the database file, because the relative address is looked
            // up from there, and it has to exist before OK is pressed.
            ASSERT_TRUE(QDir(QFileInfo(Db()->GetDatabaseName()).absolutePath()).mkpath(QStringLiteral("unit01")));
            KxTest::TypeInto(dlg, 1261, QStringLiteral("unit01"));
        }
        Prompt().ExpectMessage(QStringLiteral("这是本级第一个新增"), IDYES);
        KxTest::ClickControl(dlg, IDOK);
    });
    // The stored code is the parent's 9 followed by the typed 01. The rtrim keeps trailing blanks
    // of the column out of the comparison.
    EXPECT_EQ(LedgerTest::Column(QStringLiteral("Select rtrim(ADR) From CWPRG11 Where KNO='901'")),
              server ? QStringLiteral("0012") : QStringLiteral("unit01"));
}

// ----- Account input helpers ---------------------------------------------------------------------

TEST_P(AccountDlgTest, ResolvingATypedAccount)
{
    QLineEdit edit;
    QLabel name;
    struct Case
    {
        const char* text;
        // 1 is an account without sub-accounts, 2 one that has them, 0 no match. In "1122\301" the
        // part before the backslash is looked up, so the auxiliary code does not stop 1122 from
        // being found.
        int result;
        const char* name;
    } cases[] = {{"1001", 1, "现金"}, {"2202", 2, "应付账款"}, {"9999", 0, ""}, {"", 0, ""}, {"1122\\301", 1, "应收账款"}};
    for (const Case& c : cases) {
        // A leftover name makes it visible that a failed lookup clears the label: "9999" must turn
        // "old" into an empty text.
        name.setText(QStringLiteral("old"));
        edit.setText(QString::fromUtf8(c.text));
        CCwPrj found(1);
        EXPECT_EQ(ResolveAccountInput(Db(), 1, &edit, &name, 0, &found), c.result) << c.text;
        EXPECT_EQ(name.text(), QString::fromUtf8(c.name)) << c.text;
        if (c.result) {
            EXPECT_EQ(found.NameValue(), QString::fromUtf8(c.name));
        }
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.text)) << "the edit is left alone";
    }
}

TEST_P(AccountDlgTest, PickingAnAccountAndItsAuxiliaryItems)
{
    QLineEdit edit;
    QLabel name;
    edit.setText(QStringLiteral("1001\\302"));
    // The account 1122 keeps groups 3 and 5: the second picker cancelled leaves the edit alone.
    int pickers = 0;
    // A std::function, because the handler passes itself on to the next picker and a lambda held
    // by auto could not name itself.
    std::function<void(QWidget*)> answer = [&](QWidget* w) {
        auto* dlg = qobject_cast<CCwPrjDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        ++pickers;
        if (pickers == 1) {
            // The account is chosen by setting the chart's code and letting the list select the
            // matching row, which does not depend on the row order.
            dlg->Chart()->CodeValue() = QStringLiteral("1122");
            dlg->ChartList()->RestoreSelection();
            // The next handler goes in before the click, since the click itself may bring up the
            // next picker.
            KxTest::WhenModalShown(answer);
            KxTest::ClickControl(dlg, 1411);
        } else if (pickers == 2) {
            // The item typed behind 1001 is offered again although the account is now 1122,
            // because 302 belongs to group 3, the first group of 1122.
            EXPECT_EQ(dlg->ChartList()->GetSelectedTexts(), QStringList{QStringLiteral("302")});
            KxTest::SaveScreenshot(dlg, QStringLiteral("account_aux_picker"));
            KxTest::WhenModalShown(answer);
            KxTest::ClickControl(dlg, 1411);
        } else {
            // Nothing was typed for group 5, so the picker is recognized by its first item.
            // Cancelling here abandons the whole choice, including the two steps already
            // confirmed.
            EXPECT_EQ(dlg->ChartList()->GetItemText(0, 0), QStringLiteral("501"));
            KxTest::ClickControl(dlg, IDCANCEL);
        }
    };
    KxTest::WhenModalShown(answer);
    EXPECT_EQ(SelectAccountInput(Db(), 1, 1, true, &edit, &name, 0, nullptr), 0);
    // One picker for the account and one for each of its two groups.
    EXPECT_EQ(pickers, 3);
    EXPECT_EQ(edit.text(), QStringLiteral("1001\\302"));

    // Without asking for items the typed codes stay behind the chosen account.
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<CCwPrjDlg*>(w);
        dlg->Chart()->CodeValue() = QStringLiteral("1122");
        dlg->ChartList()->RestoreSelection();
        KxTest::ClickControl(dlg, 1411);
    });
    EXPECT_EQ(SelectAccountInput(Db(), 1, 1, false, &edit, &name, 0, nullptr), 1);
    // The account part alone is exchanged: "1001\302" becomes "1122\302".
    EXPECT_EQ(edit.text(), QStringLiteral("1122\\302"));
    EXPECT_EQ(name.text(), QStringLiteral("应收账款"));

    // Several accounts: the codes written, 0 returned, the name left alone.
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<CCwPrjDlg*>(w);
        dlg->ChartList()->SelectRow(0);
        // The false adds row 2 to the selection instead of replacing row 0.
        dlg->ChartList()->SelectRow(2, false);
        KxTest::ClickControl(dlg, 1411);
    });
    EXPECT_EQ(SelectAccountInput(Db(), 1, 3, false, &edit, &name, 0, nullptr), 0);
    EXPECT_TRUE(edit.text().startsWith(QStringLiteral("1001;"))) << edit.text().toStdString();
    // This is still the name from the previous pick; several accounts have no single name to show.
    EXPECT_EQ(name.text(), QStringLiteral("应收账款"));
}

// Gives the parameterized tests their back ends; without it the bodies above would have no
// parameter to run with.
KX_INSTANTIATE_BACKENDS(AccountDlgTest);

// The chart-of-accounts dialog, its list and tree, and the batch property dialog, offscreen,
// driven by keys and clicks, on every back end.

#include "CwPrjDlg.h"
#include "CwPrjModifyMultDlg.h"
#include "KxCommandEvent.h"
#include "KxOperationBackup.h"
#include "KxUiSettings.h"
#include "LedgerWindowsFixture.h"
#include "UiTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QTabBar>
#include <QTest>

// Drives the chart dialog on a small chart that StoreChart writes, and checks what its list and
// tree show, which commands they allow and what those commands leave in the database. SetUp fixes
// the remembered dialog settings, so a test that needs another tab must write its own before it
// creates the dialog. The chart dialogs are shown without a modal loop and ended by reject or a
// click. Batch dialogs and messages are modal, so their answers are registered before the command
// that brings them up.
class ChartDlgTest : public LedgerWindowsTest
{
protected:
    void SetUp() override
    {
        LedgerWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The multi-level list: every account at once.
        KxWriteUiSetting(QString(), QStringLiteral("Tab760_Index"), QStringLiteral("1"));
        // The year-begin test turns its box on with a single click, so the dialog must start with
        // the box off.
        KxWriteUiSetting(QString(), QStringLiteral("Tab760_YE0"), QStringLiteral("0"));
    }

    static QStringList Captions(const CKxTabList* list)
    {
        QStringList captions;
        for (int c = 0; c < list->columnCount(); ++c)
            captions.append(list->headerItem()->text(c));
        return captions;
    }
    // Hides the inherited Column that takes a query, which is why a test here that wants SQL
    // results names LedgerTest::Column in full.
    static QStringList Column(const CKxTabList* list, int column)
    {
        QStringList texts;
        for (int r = 0; r < list->GetRowCount(); ++r)
            texts.append(list->GetItemText(r, column));
        return texts;
    }
    // Three charts in one: book 1 for accounting, 2 for the cashier and -1 for the auxiliary
    // groups. Parents are stored before their children. 2001 and 2202 are credit accounts, and
    // 2202 carries auxiliary group 3, the departments.
    void StoreChart()
    {
        Store(Account(1, "1001", "现金", "01"));
        Store(Account(1, "1002", "银行存款", "01"));
        Store(Account(1, "100201", "工行", "01"), "1002");
        CCwPrj loan = Account(1, "2001", "短期借款", "02");
        loan.Direction() = -1;
        Store(loan);
        CCwPrj payable = Account(1, "2202", "应付账款", "02", "3");
        payable.Direction() = -1;
        Store(payable);
        Store(Account(-1, "3", "部门"));
        Store(Account(-1, "301", "一车间"), "3");
        Store(Account(-1, "302", "二车间"), "3");
        Store(Account(-1, "5", "项目"));
        Store(Account(-1, "501", "甲项目"), "5");
        Store(Account(2, "101", "现金"));
    }
};

TEST_P(ChartDlgTest, EachChartShowsItsOwnColumnsAndDropsTheEmptyOnes)
{
    StoreChart();
    struct Case
    {
        int book;
        QStringList captions;
        const char* screenshot;
    };
    const Case cases[] = {
        // No account keeps currencies, quantities, a remark or a data interface: those columns go.
        {1, {"代码", "名称", "类别", "方向", "账页", "辅助核算项"}, "chart_book1"},
        {2, {"代码", "名称", "方向", "账页"}, "chart_book2"},
        {-1, {"代码", "名称"}, "chart_aux"},
    };
    for (const Case& c : cases) {
        // A new dialog for each book, shown but not run modally, so the test goes on and ends it
        // with reject.
        CCwPrjDlg dlg(Db(), 0, c.book, 2, 0, QString());
        dlg.show();
        CCwPrjList* list = dlg.ChartList();
        EXPECT_EQ(Captions(list), c.captions) << c.book;
        KxTest::SaveScreenshot(&dlg, QString::fromLatin1(c.screenshot));
        if (c.book == 1) {
            EXPECT_EQ(Column(list, 0), (QStringList{"1001", "1002", "100201", "2001", "2202"}));
            EXPECT_EQ(Column(list, 3), (QStringList{"借", "借", "借", "贷", "贷"}));
            // Column numbers count only the columns shown: with six captions the auxiliary group
            // is column 5. It reads as the group's code followed by its name.
            EXPECT_EQ(list->GetItemText(4, 5), QStringLiteral("3部门"));
            EXPECT_TRUE(list->CheckCommand(ID_CW_ALIGN_DIRECTIONS));
            // The same question gets 0 on the auxiliary chart below, so the mode depends on the
            // book and not on the argument alone.
            EXPECT_EQ(list->BatchMode(1), 1);
        }
        if (c.book == -1) {
            EXPECT_FALSE(list->CheckCommand(ID_CW_ALIGN_DIRECTIONS));
            EXPECT_EQ(list->BatchMode(1), 0) << "no batch change on the auxiliary chart";
        }
        dlg.reject();
    }

    // A remark and a quantity unit bring their columns back.
    CCwPrj cash = Load(1, QStringLiteral("1001"));
    cash.Text(CCwPrj::kNote) = QStringLiteral("库存现金");
    cash.SetProperty(CCwPrj::P_QUANTITY, 1);
    cash.Text(CCwPrj::kQuantityUnit) = QStringLiteral("元");
    // Takes the changed record together with a freshly loaded one that still has the stored
    // values.
    ASSERT_TRUE(cash.UpdateRecord(Db(), 1, Load(1, QStringLiteral("1001"))));
    CCwPrjDlg dlg(Db(), 0, 1, 2, 0, QString());
    dlg.show();
    // The unit goes in before the auxiliary group and the remark comes last, so the positions used
    // above hold only for the shorter list.
    EXPECT_EQ(Captions(dlg.ChartList()),
              (QStringList{"代码", "名称", "类别", "方向", "账页", "单位", "辅助核算项", "备注"}));
    dlg.reject();
}

TEST_P(ChartDlgTest, APickerOnTheAuxiliaryChartShowsTheGroupOfItsInitialCode)
{
    StoreChart();
    // The code 302 selects more than a row: it narrows the list to the children of 3, leaving out
    // 3 itself and everything under 5.
    CCwPrjDlg dlg(Db(), 1, -1, 0, -1, QStringLiteral("302"));
    dlg.show();
    EXPECT_EQ(Column(dlg.ChartList(), 0), (QStringList{"301", "302"}));
    EXPECT_EQ(dlg.ChartList()->GetSelectedTexts(), QStringList{QStringLiteral("302")});
    KxTest::SaveScreenshot(&dlg, QStringLiteral("chart_aux_picker"));
    // Accepts the selected row; the account chosen is then read from Chart().
    KxTest::ClickControl(&dlg, 1411);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.Chart()->CodeValue(), QStringLiteral("302"));
}

TEST_P(ChartDlgTest, TheYearBeginBoxShowsBalancesOnTheAccountsSide)
{
    StoreChart();
    // Lines without period, day and number are year-begin balances. 2202 is booked with -1, on its
    // own credit side, and with department 301.
    Line(1, "", "", "", "100201", 1, 300, 0);
    Line(1, "", "", "", "1001", 1, 100, 0);
    Line(1, "", "", "", "2202", -1, 80, 0, 0, {"301"});
    CCwPrjDlg dlg(Db(), 0, 1, 2, 0, QString());
    dlg.show();
    QTest::mouseClick(dlg.Item<QCheckBox>(1418), Qt::LeftButton);
    CCwPrjList* list = dlg.ChartList();
    EXPECT_EQ(Captions(list), (QStringList{"代码", "名称", "方向", "金额"}));
    // 1002 has no line of its own and shows the 300 of 100201; 2001 has no balance and stays empty
    // rather than 0; 2202 shows 80 and not -80, because the amount is given in the account's own
    // direction.
    EXPECT_EQ(Column(list, 3), (QStringList{"100", "300", "300", "", "80"})) << "the parent sums its sub-accounts";
    KxTest::SaveScreenshot(&dlg, QStringLiteral("chart_year_begin"));
    dlg.reject();
}

TEST_P(ChartDlgTest, AligningDirectionsAsksThenCountsTheChangedSubAccounts)
{
    StoreChart();
    CCwPrj sub = Account(1, "220201", "甲公司", "02", "3");
    // Made a debit on purpose under the credit account 2202. It is the only sub-account that
    // disagrees, as 100201 already follows 1002, hence the count of 1.
    sub.Direction() = 1;
    Store(sub, "2202");
    CCwPrjDlg dlg(Db(), 0, 1, 2, 0, QString());
    dlg.show();
    // Both messages are queued before the command, in the order they appear: the question first,
    // then the result.
    Prompt().ExpectMessage(QStringLiteral("真的要将全部明细科目的方向和它的一级科目方向保持一致吗？"), IDYES,
                           MB_ICONQUESTION);
    Prompt().ExpectMessage(QStringLiteral("一共修改了1个子目的方向！"));
    KxSendCommand(dlg.ChartList(), ID_CW_ALIGN_DIRECTIONS);
    Prompt().Verify();
    EXPECT_EQ(Load(1, QStringLiteral("220201")).Direction(), -1);
    // The second run finds nothing left to change and ends with another message; the beginning of
    // the question is enough to recognise it.
    Prompt().ExpectMessage(QStringLiteral("真的要将"), IDYES, MB_ICONQUESTION);
    Prompt().ExpectMessage(QStringLiteral("已经全部一致，不必修改！"));
    KxSendCommand(dlg.ChartList(), ID_CW_ALIGN_DIRECTIONS);
    dlg.reject();
}

TEST_P(ChartDlgTest, AdditionalInformationDesignNeedsExactlyOneRow)
{
    StoreChart();
    CCwPrjDlg dlg(Db(), 0, 1, 2, 0, QString());
    dlg.show();
    CCwPrjList* list = dlg.ChartList();
    list->SelectRow(0);
    EXPECT_TRUE(list->CheckCommand(ID_CW_ADD_INFO_TOPICS));
    // The false keeps row 0 selected, so two rows are now chosen and the command goes off.
    list->SelectRow(1, false);
    EXPECT_FALSE(list->CheckCommand(ID_CW_ADD_INFO_TOPICS));
    dlg.reject();
}

TEST_P(ChartDlgTest, TheTreeDeletesYearBeginBalancesAfterTheQuestionAndTheBackup)
{
    StoreChart();
    // The delete command looks at MM in this table, so the table must be there with 0 before the
    // command is checked.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table SYSTAB(NA CHAR(40),MM LONG)")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(NA,MM) Values('',0)")));
    Line(1, "", "", "", "1001", 1, 100, 0);
    Line(1, "", "", "", "100201", 1, 300, 0);
    // Overrides what SetUp wrote, and does so before the dialog is created: this test needs the
    // tree.
    KxWriteUiSetting(QString(), QStringLiteral("Tab760_Index"), QStringLiteral("2"));
    KxWriteUiSetting(QString(), QStringLiteral("Tab760_YE0"), QStringLiteral("1"));
    int backups = 0;
    // Stands in for the real backup and counts its calls; returning true lets the operation go
    // ahead.
    const KxBackupHook previous = SetKxBackupBeforeOperation([&] {
        ++backups;
        return true;
    });
    CCwPrjDlg dlg(Db(), 0, 1, 2, 0, QStringLiteral("1001"));
    dlg.show();
    CCwPrjTree* tree = dlg.ChartTree();
    ASSERT_TRUE(tree->CheckCommand(ID_CW_DELETE_YEAR_BEGIN));
    Prompt().ExpectMessage(QStringLiteral("科目“(1001)现金”的年初余额(或往年账簿记录)共有1条记录。真的要删除吗？"), IDNO,
                           MB_ICONQUESTION);
    KxSendCommand(tree, ID_CW_DELETE_YEAR_BEGIN);
    // After the answer No both balances are still there.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where ye='0'")), 2);
    Prompt().ExpectMessage(QStringLiteral("科目“(1001)现金”"), IDYES, MB_ICONQUESTION);
    KxSendCommand(tree, ID_CW_DELETE_YEAR_BEGIN);
    // One call for two questions: the refused one never got as far as the backup.
    EXPECT_EQ(backups, 1);
    // Only the balance of 1001 went; the one of 100201 belongs to another account.
    EXPECT_EQ(LedgerTest::Column(QStringLiteral("Select KNO From CWBOOK1 Where ye='0'")), QStringLiteral("100201"));

    // Closed months or no right "03": the command is off.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set MM=1")));
    EXPECT_FALSE(tree->CheckCommand(ID_CW_DELETE_YEAR_BEGIN));
    // Opens the month again, so that the missing right alone can be the reason for the next
    // refusal.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set MM=0")));
    GrantRights({"0101", "0102"});
    EXPECT_FALSE(tree->CheckCommand(ID_CW_DELETE_YEAR_BEGIN));
    SetKxBackupBeforeOperation(previous);
    dlg.reject();
}

// ----- The batch property dialog -----------------------------------------------------------------

TEST_P(ChartDlgTest, BatchChangeKeepsWhatDiffersAndWritesWhatIsSet)
{
    StoreChart();
    CCwPrjDlg chart(Db(), 0, 1, 2, 0, QString());
    chart.show();
    CCwPrjList* list = chart.ChartList();
    // The two rows differ in direction but agree in keeping no quantities, so the batch dialog has
    // one field of each kind to show.
    list->SelectRow(0);
    list->SelectRow(3, false); // 1001 debit, 2001 credit
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<CCwPrjModifyMultDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        // Directions that differ are offered as "keep as is"; the quantity box shows a plain
        // unchecked state because both accounts agree.
        EXPECT_EQ(dlg->Item<QComboBox>(1267)->currentText(), QStringLiteral("?保持原状"));
        EXPECT_EQ(dlg->Item<QCheckBox>(1248)->checkState(), Qt::Unchecked);
        KxTest::SaveScreenshot(dlg, QStringLiteral("chart_batch"));
        // Quantities on for both, with the unit typed.
        QTest::mouseClick(dlg->Item<QCheckBox>(1248), Qt::LeftButton);
        // The unit field opens up only once quantities are on, so the box has to be clicked before
        // typing.
        EXPECT_TRUE(dlg->GetDlgItem(1249)->isEnabled());
        KxTest::TypeInto(dlg, 1249, QStringLiteral("件"));
        KxTest::ClickControl(dlg, IDOK);
    });
    // Returns only after the batch dialog is closed, so the records can be read straight away.
    KxTest::ClickControl(&chart, 1409);
    // The direction was left at "keep as is", so each account still has its own, 1 and -1.
    EXPECT_EQ(Load(1, QStringLiteral("1001")).Direction(), 1);
    EXPECT_EQ(Load(1, QStringLiteral("2001")).Direction(), -1);
    for (const char* code : {"1001", "2001"}) {
        const CCwPrj a = Load(1, QString::fromLatin1(code));
        EXPECT_TRUE(a.HasQuantity()) << code;
        EXPECT_EQ(a.Text(CCwPrj::kQuantityUnit), QStringLiteral("件")) << code;
    }
    chart.reject();
}

TEST_P(ChartDlgTest, UnderAQuantityParentTheQuantityIsNotWritten)
{
    // The last digit, position 6, is the quantity property: on for the parent and 140301, off for
    // 140302.
    CCwPrj parent = Account(1, "1403", "原材料", "0000001");
    parent.Text(CCwPrj::kQuantityUnit) = QStringLiteral("kg");
    Store(parent);
    Store(Account(1, "140301", "钢材", "0000001"), "1403");
    Store(Account(1, "140302", "木材", "0000000"), "1403");
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<CCwPrjModifyMultDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_FALSE(dlg->GetDlgItem(1248)->isEnabled());
        EXPECT_FALSE(dlg->GetDlgItem(1241)->isEnabled()) << "sub-accounts take their parent's category";
        KxTest::ClickControl(dlg, IDOK);
    });
    // Opened without the chart window, with the codes joined by semicolons as the list of accounts
    // to change.
    CCwPrjModifyMultDlg dlg(Db(), QStringLiteral("140301;140302"), 1);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_strCodes, QStringLiteral("140301;140302"));
    // -1 means the property is not to be written. The two children differ here, and both stay as
    // they are even though OK was pressed.
    EXPECT_EQ(dlg.m_properties[CCwPrj::P_QUANTITY], -1) << "position 6 is the chart's to keep";
    EXPECT_EQ(dlg.m_properties[CCwPrj::P_CATEGORY], 0) << "the common category, as shown";
}

TEST_P(ChartDlgTest, ABatchOfOneExistingAccountCancelsItself)
{
    StoreChart();
    // 9999 does not exist and 1001 is named twice, so one account remains, too few for a batch.
    CCwPrjModifyMultDlg dlg(Db(), QStringLiteral("1001;9999;1001"), 1);
    // No callback is registered: the dialog has to end by itself, or DoModal would wait for an
    // answer that never comes.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_strCodes, QStringLiteral("1001"));
}

KX_INSTANTIATE_BACKENDS(ChartDlgTest);

// The banks' and fund accounts' dialogs (760/811, 795/794), offscreen, driven by keys and clicks.

#include "BankDlg.h"
#include "SlipFixture.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

// Works the bank and fund account dialogs through their controls, as a user would, and reads the
// tables back to see what was saved. An editor blocks in DoModal until it closes, so the steps to
// perform inside it are handed over beforehand through WhenModalShown, and expected messages are
// queued before the click that raises them. EditAccount wraps this for fund accounts and returns
// the dialog's result, which tells a saved editor from a cancelled one. The longer tests reuse
// rows stored by their earlier steps, so the order of those steps matters.
class BankDlgTest : public SlipTest
{
protected:
    static QLineEdit* Edit(QWidget* dlg, int id) { return qobject_cast<QLineEdit*>(KxFindControl(dlg, id)); }
    static void Type(QWidget* dlg, int id, const QString& text) { KxTest::TypeInto(dlg, id, text); }
    // Finds the entry by the start of its text, so 03 is enough to pick a bank. It goes there by
    // key presses because setting the index from code would not emit the combo box's activated
    // signal, which a user's choice does.
    static void Choose(QWidget* dlg, int id, const QString& text)
    {
        auto* box = qobject_cast<QComboBox*>(KxFindControl(dlg, id));
        // A failed ASSERT leaves only Choose; the steps after it in the calling test still run.
        ASSERT_NE(box, nullptr) << id;
        const int at = box->findText(text, Qt::MatchStartsWith);
        ASSERT_GE(at, 0) << text.toStdString();
        box->setFocus();
        // Down or up to the entry, as the keys would.
        while (box->currentIndex() < at)
            QTest::keyClick(box, Qt::Key_Down);
        // At most one of the two loops sends keys. If the entry is already current, neither does,
        // and the dialog sees no choice being made.
        while (box->currentIndex() > at)
            QTest::keyClick(box, Qt::Key_Up);
    }
    // Opens the editor for a new (or, with `code`, the stored) fund account and runs `fill`.
    int EditAccount(const char* code, const std::function<void(QWidget*)>& fill)
    {
        CBk record;
        CBk old;
        // A stored account is read by its key before the editor gets the record; for a new one the
        // record stays blank.
        if (code) {
            record.CodeValue() = QString::fromLatin1(code);
            const QString unit;
            record.SelectWhere(Db(), 0, nullptr, false, CKxTab::MATCH_KEY, &unit, 0);
        }
        // This has to be registered before DoModal, which does not return until the dialog closes;
        // the steps run inside that call.
        KxTest::WhenModalShown(fill);
        CBkModifyDlg dlg(Db());
        // The third argument is 1 for a new account and 0 for a stored one. The record is declared
        // before the dialog, so it outlives the dialog that holds its pointer.
        dlg.AttachTable(&record, 0, code ? 0 : 1, 0, 0);
        return dlg.DoModal();
    }
};

TEST_P(BankDlgTest, BanksKeepTheirDefaultRows)
{
    CXmBank record;
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<CXmBankModifyDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(dlg->windowTitle().contains(QStringLiteral("银行"))) << dlg->windowTitle().toStdString();
        // The limit is tried from both sides: 09 is refused and leaves the editor open, then 10,
        // the lowest code allowed, is saved.
        Type(dlg, 1406, QStringLiteral("09"));
        Type(dlg, 1407, QStringLiteral("招商银行"));
        Prompt().ExpectMessage(QStringLiteral("代码序数不能小于10！"));
        KxTest::ClickControl(dlg, IDOK);
        EXPECT_TRUE(dlg->isVisible());
        KxTest::SaveScreenshot(dlg, QStringLiteral("bank_code_below_10"));
        Type(dlg, 1406, QStringLiteral("10"));
        KxTest::ClickControl(dlg, IDOK);
    });
    CXmBankModifyDlg editor(Db());
    editor.AttachTable(&record, 0, 1, 0, 0);
    // The steps above run during this call, and IDOK shows that the second attempt closed the
    // editor.
    EXPECT_EQ(editor.DoModal(), IDOK);
    EXPECT_EQ(Column(QStringLiteral("Select Rtrim(NA) From XmBank Where KNO='10'")), QStringLiteral("招商银行"));

    CXmBankDlg dlg(Db(), 0, QStringLiteral("05"));
    EXPECT_EQ(dlg.GetTemplateId(), 760);
    dlg.show();
    KxTest::Pump();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("银行"));
    // The table's code and the list's selection are both set to bank 05, so that the delete button
    // acts on that bank.
    dlg.GetTable()->CodeValue() = QStringLiteral("05");
    dlg.GetList()->FindAndSelect(QStringLiteral("05"));
    // Deleting asks first and refuses afterwards, so two messages are queued in that order, and
    // the Yes does not help.
    Prompt().ExpectMessage(QStringLiteral("真的要删除"), IDYES);
    Prompt().ExpectMessage(QStringLiteral("代码序数小于10的是默认银行，不能删除！"));
    KxTest::ClickControl(&dlg, 1410);
    Prompt().Verify();
    KxTest::SaveScreenshot(&dlg, QStringLiteral("banks_760"));
    // The count includes bank 10 saved above, so the other five rows, with 05 among them, are
    // still there.
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From XmBank")), QStringLiteral("6"));
    dlg.reject();
}

TEST_P(BankDlgTest, FundAccountEditorFollowsTheCategory)
{
    // Own cash: the bank fields are disabled and emptied on saving.
    EXPECT_EQ(EditAccount(nullptr,
                          [&](QWidget* dlg) {
                              Type(dlg, 1406, QStringLiteral("0001"));
                              Type(dlg, 1407, QStringLiteral("现金"));
                              // The bank account number is typed while its field is still enabled.
                              // Choosing own cash then disables the field, and the saved row must
                              // have it empty.
                              Type(dlg, 1018, QStringLiteral("6222"));
                              Choose(dlg, 1300, QStringLiteral("自用现金账户"));
                              // Only the first account raises this question; account 0002 is added
                              // further down without it.
                              Prompt().ExpectMessage(QStringLiteral("这是第一个新增资金账户"), IDYES);
                              EXPECT_FALSE(Edit(dlg, 1018)->isEnabled());
                              EXPECT_FALSE(KxFindControl(dlg, 1301)->isEnabled());
                              EXPECT_TRUE(Edit(dlg, 1028)->isEnabled());
                              KxTest::SaveScreenshot(dlg, QStringLiteral("fund_account_own_cash"));
                              KxTest::ClickControl(dlg, IDOK);
                          }),
              IDOK);
    // The expected text /5/3 reads as an empty bank account number, category 5 and way 3.
    EXPECT_EQ(Column(QStringLiteral("Select Rtrim(BkNO)+'/'+Rtrim(jb)+'/'+Rtrim(Fs) From YsBank Where KNO='0001'")),
              QStringLiteral("/5/3"));

    // A counterparty account opened in 2007 of a 2005 book, then at an unknown bank.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From XmBank Where KNO='04'")));
    EXPECT_EQ(EditAccount(nullptr,
                          [&](QWidget* dlg) {
                              Type(dlg, 1406, QStringLiteral("0002"));
                              Type(dlg, 1407, QStringLiteral("乙公司"));
                              Choose(dlg, 1300, QStringLiteral("对方一般账户"));
                              // The counterparty category turns field 1028 off, which own cash had
                              // left on, so the enabled fields follow the category.
                              EXPECT_TRUE(Edit(dlg, 1296)->isEnabled());
                              EXPECT_FALSE(Edit(dlg, 1028)->isEnabled());
                              Choose(dlg, 1301, QStringLiteral("03"));
                              // The book is of 2005 and the message sets the limit at 2006, so a
                              // date in 2007 is just beyond it. The editor stays open and accepts
                              // the corrected date.
                              Type(dlg, 1291, QStringLiteral("20070101"));
                              Prompt().ExpectMessage(QStringLiteral("开户时间不能在2006年之后！"));
                              KxTest::ClickControl(dlg, IDOK);
                              EXPECT_TRUE(dlg->isVisible());
                              KxTest::SaveScreenshot(dlg, QStringLiteral("fund_account_opened_2007"));
                              Type(dlg, 1291, QStringLiteral("20050101"));
                              KxTest::ClickControl(dlg, IDOK);
                          }),
              IDOK);
    // Bank 04 was deleted above, so the stored account now refers to a bank that is not in the
    // table.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update YsBank Set HB='04' Where KNO='0002'")));
    EXPECT_EQ(EditAccount("0002",
                          [&](QWidget* dlg) {
                              // Only the remark is edited, so the refusal comes from the bank
                              // already stored and not from something typed here.
                              Type(dlg, 1299, QStringLiteral("备注"));
                              Prompt().ExpectMessage(QStringLiteral("行别不正确！"));
                              KxTest::ClickControl(dlg, IDOK);
                              Choose(dlg, 1301, QStringLiteral("02"));
                              // 0 to 1 passes even for a used account.
                              Choose(dlg, 1300, QStringLiteral("对方基本账户"));
                              KxTest::ClickControl(dlg, IDOK);
                          }),
              IDOK);
    // The bank chosen after the refusal and the category moved from 0 to 1 must both be stored,
    // giving 02/1.
    EXPECT_EQ(Column(QStringLiteral("Select Rtrim(HB)+'/'+Rtrim(jb) From YsBank Where KNO='0002'")),
              QStringLiteral("02/1"));

    // A used own account keeps its category.
    CYsMoneyRecord slip = Slip(2, 0, "20050301", "00001");
    // The stored slip is what makes account 0001 count as used, so it has to exist before the
    // editor is opened.
    MustSave(slip);
    EXPECT_EQ(EditAccount("0001",
                          [&](QWidget* dlg) {
                              Choose(dlg, 1300, QStringLiteral("对方一般账户"));
                              // Bank and opening date are filled in for the new category, so that
                              // the change of category is the only thing left to refuse.
                              Choose(dlg, 1301, QStringLiteral("01"));
                              Type(dlg, 1291, QStringLiteral("20050101"));
                              Prompt().ExpectMessage(QStringLiteral("该账户已经被使用，不能修改它的类别！"));
                              KxTest::ClickControl(dlg, IDOK);
                              KxTest::SaveScreenshot(dlg, QStringLiteral("fund_account_used"));
                              // The refusal keeps the editor open; without Cancel, DoModal would
                              // not return.
                              KxTest::ClickControl(dlg, IDCANCEL);
                          }),
              IDCANCEL);
    EXPECT_EQ(Column(QStringLiteral("Select Rtrim(jb) From YsBank Where KNO='0001'")), QStringLiteral("5"));
}

TEST_P(BankDlgTest, FundAccountDialogHasATabPerCategory)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into YsBank(HDO,KNO,NA,jb,Fs,HB) Values('','0001','现金','5','3','')")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into YsBank(HDO,KNO,NA,jb,Fs,HB) Values('','0002','基本户','2','0','01')")));
    {
        CBkDlg dlg(Db(), 0, 2, QString(), -1);
        dlg.show();
        KxTest::Pump();
        QTabBar* tabs = dlg.CategoryTabs();
        ASSERT_NE(tabs, nullptr);
        // Seven tabs are the one for all accounts and one for each category from 0 to 5.
        EXPECT_EQ(tabs->count(), 7);
        EXPECT_EQ(tabs->tabText(0), QStringLiteral("全部"));
        EXPECT_EQ(tabs->tabText(1), QStringLiteral("自用现金"));
        EXPECT_EQ(dlg.GetList()->GetRowCount(), 2);
        // A tab's position is not its category: tab 2 happens to show category 2, while tab 1 is
        // own cash, which is category 5. The row count drops from 2 to 1 because the cash account
        // is filtered out.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
        EXPECT_EQ(dlg.Category(), 2);
        EXPECT_EQ(dlg.GetList()->GetRowCount(), 1);
        KxTest::SaveScreenshot(&dlg, QStringLiteral("fund_accounts_795"));
        dlg.reject();
    }
    CBkDlg only(Db(), 1, 0, QString(), 1);
    // Set before the dialog is shown. With categories 0 to 4 left out only own cash remains, and
    // the tab for all accounts goes as well.
    only.m_excluded = {0, 1, 2, 3, 4};
    only.show();
    KxTest::Pump();
    EXPECT_EQ(only.CategoryTabs()->count(), 1);
    EXPECT_EQ(only.CategoryTabs()->tabText(0), QStringLiteral("自用现金"));
    EXPECT_EQ(only.Category(), 5);
    EXPECT_EQ(only.GetList()->GetRowCount(), 1);
    only.reject();
}

TEST_P(BankDlgTest, FundAccountTextsRefuseWhatTheFormsCannotCarry)
{
    // The result is ignored because the editor is cancelled at the end; only what the fields keep
    // of the typed text counts.
    EditAccount(nullptr, [&](QWidget* dlg) {
        // Each row gives a field, the text typed and what must remain. In 2005a01-01 the letter
        // and the hyphen are dropped, leaving 20050101; of the 34 digits typed into 1018 the first
        // 30 stay.
        const struct
        {
            int id;
            const char* typed;
            const char* kept;
        } cases[] = {
            {1295, "AB'C|D[E]F\\G", "ABCDEFG"},  // branch name
            {1020, "No.'1|[2]", "No.12"},          // branch address
            {1294, "W[1]'", "W1"},                 // approval number
            {1292, "2005a01-01", "20050101"},      // closing date: digits
            {1291, "x20050101", "20050101"},       // opening date
            {1018, "1234567890123456789012345678901234", "123456789012345678901234567890"}, // 30 wide
            {1299, "it's", "its"},                  // the remark: the data file's own rule
        };
        for (const auto& c : cases) {
            Type(dlg, c.id, QString::fromLatin1(c.typed));
            EXPECT_EQ(Edit(dlg, c.id)->text(), QString::fromLatin1(c.kept)) << c.id;
        }
        KxTest::SaveScreenshot(dlg, QStringLiteral("fund_account_input_rules"));
        KxTest::ClickControl(dlg, IDCANCEL);
    });
}

// The tests above are only patterns until they are instantiated here for the back ends.
KX_INSTANTIATE_BACKENDS(BankDlgTest);

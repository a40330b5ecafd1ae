// The ledger tools' dialogs offscreen, driven by keys and clicks: voucher categories (766 and
// its editor 767), exchange rates (764, 765) and the carry-forward flags (785).

#include "CarryFlagDlg.h"
#include "ExchangeRateDlg.h"
#include "KxLogTask.h"
#include "UiTestSupport.h"
#include "VoucherCategory.h"
#include "VoucherCategoryDlg.h"
#include "VoucherRowsFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Fixture for modal dialogs. DoModal blocks until its window closes, so each test queues its
// handler with When first and calls DoModal last; the handler drives the dialog and closes it. An
// editor opened from inside a dialog is handled the same way, by a When nested in the outer
// handler. Effects on the database and log are checked after DoModal has returned.
class LedgerToolsDialogsTest : public VoucherRowsTest
{
protected:
    void SetUp() override
    {
        // A skip or a fatal failure in the base set-up only leaves that function, so it is tested
        // here before the database is used.
        VoucherRowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // These rights enable the buttons the tests press. Two tests call GrantRights again with a
        // shorter list and expect disabled buttons, so a call replaces the earlier set instead of
        // adding to it.
        GrantRights({"0101", "0107", "0112", "0114", "0116"});
        ASSERT_TRUE(BeginWorkSession(Db()));
    }
    void TearDown() override
    {
        (void)EndWorkSession();
        VoucherRowsTest::TearDown();
    }
    static QString EditText(QWidget* dlg, int id)
    {
        // A missing control, or one that is no line edit, yields a marker text, so the comparison
        // fails readably instead of dereferencing null.
        auto* edit = qobject_cast<QLineEdit*>(KxFindControl(dlg, id));
        return edit ? edit->text() : QStringLiteral("(no edit)");
    }
    static bool Enabled(QWidget* dlg, int id)
    {
        // A missing control counts as disabled, so only a true result also proves that the control
        // exists.
        QWidget* w = KxFindControl(dlg, id);
        return w && w->isEnabled();
    }
    QStringList Numbers()
    {
        // The query fills an array of lists, one list per selected column, hence an array of one.
        // rtrim removes trailing blanks so that the numbers compare exactly, and the ordering puts
        // an empty number first.
        QStringList lists[1];
        Db()->QueryStringColumns(QStringLiteral("Select rtrim(CER) From CWDIR1 Order By 1"), QString(), QVariantList(),
                                 lists, 1);
        return lists[0];
    }
    int Count(const QString& sql)
    {
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. A failed
        // query marks the test as failed and the count is still returned.
        bool ok = true;
        const int n = Db()->QueryInt(sql, QString(), QVariantList(), &ok);
        EXPECT_TRUE(ok) << sql.toStdString();
        return n;
    }
    // The next modal window, which must be of type T; `action` must close it.
    template <class T> static void When(std::function<void(T*)> action)
    {
        // The action is captured by copy, since the handler runs after When has returned.
        KxTest::WhenModalShown([action](QWidget* w) {
            auto* dlg = qobject_cast<T*>(w);
            // A failed ASSERT leaves only this lambda: the action is then not run on a window of
            // the wrong type.
            ASSERT_NE(dlg, nullptr) << w->metaObject()->className();
            action(dlg);
        });
    }
    static void CancelNext()
    {
        // Takes any window type. It ends a series of editors, where each accepted entry brings up
        // the editor again.
        KxTest::WhenModalShown([](QWidget* w) { KxTest::ClickControl(w, IDCANCEL); });
    }
};

TEST_P(LedgerToolsDialogsTest, TheFirstCategoryTypedInLowerCasePrefixesTheNumbers)
{
    // The category must be the first one for existing voucher numbers to be prefixed, so the
    // categories already in the table are removed.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CERCLS")));
    // Two vouchers, one numbered and one without a number, to show that only the numbered one gets
    // the prefix.
    Dir(1, "200803", "0007", "20080301");
    Dir(1, "200803", "", "20080302");

    When<CVoucherCategoryDlg>([&](CVoucherCategoryDlg* dlg) {
        EXPECT_EQ(dlg->List()->GetRowCount(), 0);
        EXPECT_TRUE(Enabled(dlg, 1095));
        EXPECT_FALSE(Enabled(dlg, 1096));
        When<CVoucherCategoryEditDlg>([&](CVoucherCategoryEditDlg* editor) {
            EXPECT_EQ(editor->windowTitle(), QStringLiteral("增加凭证类别..."));
            // Neither an empty description nor an empty code gets through.
            Prompt().ExpectMessage(QStringLiteral("类别说明不能为空，请重输!"), IDOK, MB_ICONHAND);
            KxTest::ClickControl(editor, IDOK);
            EXPECT_EQ(editor->focusWidget(), KxFindControl(editor, 1093));
            KxTest::TypeInto(editor, 1093, QStringLiteral("转账凭证"));
            Prompt().ExpectMessage(QStringLiteral("类别字不能为空，或不能超过6个字符!"), IDOK, MB_ICONHAND);
            KxTest::ClickControl(editor, IDOK);
            EXPECT_EQ(editor->focusWidget(), KxFindControl(editor, 1092));
            KxTest::TypeInto(editor, 1092, QStringLiteral("a"));
            // The code is turned into upper case as it is typed, before OK is pressed.
            EXPECT_EQ(EditText(editor, 1092), QStringLiteral("A"));
            // Doubled and trailing separators go; 1001;1002 against 10 is refused.
            KxTest::TypeInto(editor, 1094, QStringLiteral("10"));
            KxTest::TypeInto(editor, 1095, QStringLiteral("1001;;1002;"));
            // The fields clash by prefix: 10 is the beginning of both 1001 and 1002, so the same
            // account would fall under both lists.
            Prompt().ExpectMessage(QStringLiteral("借方必有必无科目之间存在交集！"), IDOK, MB_ICONHAND);
            KxTest::ClickControl(editor, IDOK);
            EXPECT_TRUE(editor->isVisible());
            EXPECT_EQ(editor->focusWidget(), KxFindControl(editor, 1095));
            KxTest::SaveScreenshot(editor, QStringLiteral("voucher_category_overlap"));
            // With 5 there is no common prefix with 1001 or 1002, so the entry passes. The list
            // later shows 5 and 1001;1002: the surplus separators are dropped from both fields.
            KxTest::TypeInto(editor, 1094, QStringLiteral("5;;"));
            Prompt().ExpectMessage(QStringLiteral("这是第一个分类字，设置后，现有凭证的凭证号前将冠上此分类字！"), IDOK,
                                   MB_ICONINFORMATION);
            KxTest::ClickControl(editor, IDOK);
            // The editor comes again for the next one.
            CancelNext();
        });
        // This click returns only when the editor and its repeat are both closed, so the row can
        // be checked on the next line.
        KxTest::ClickControl(dlg, 1095);
        ASSERT_EQ(dlg->List()->GetRowCount(), 1);
        EXPECT_EQ(dlg->List()->GetItemText(0, 0), QStringLiteral("A"));
        EXPECT_EQ(dlg->List()->GetItemText(0, 2), QStringLiteral("5"));
        EXPECT_EQ(dlg->List()->GetItemText(0, 3), QStringLiteral("1001;1002"));
        KxTest::SaveScreenshot(dlg, QStringLiteral("voucher_category_first"));
        Prompt().ExpectMessage(QStringLiteral("由于设置了凭证类别字"), IDOK, MB_ICONINFORMATION);
        KxTest::ClickControl(dlg, IDCANCEL);
    });
    CVoucherCategoryDlg dlg(Db());
    dlg.DoModal();
    // 0007 has become A0007, while the voucher without a number stays empty instead of turning
    // into a bare A.
    EXPECT_EQ(Numbers(), (QStringList{"", "A0007"}));
    CVoucherCategory stored;
    ASSERT_EQ(CVoucherCategory::LoadByCode(Db(), QStringLiteral("A"), &stored), 1);
    // The editor handler never touched this setting, so the stored value is the one a new category
    // starts with.
    EXPECT_EQ(stored.BK, kVoucherCategoryWhite);
}

TEST_P(LedgerToolsDialogsTest, ARenamedCategoryInUseCannotBeDeleted)
{
    // The number begins with the category's code, which is what ties the voucher to the category.
    Voucher("200803", "20080301", "收0007", "1001", 10);
    When<CVoucherCategoryDlg>([&](CVoucherCategoryDlg* dlg) {
        EXPECT_EQ(dlg->List()->GetRowCount(), 3);
        // A negative result means no such row. The test stops then, because Enter and the delete
        // button below act on the selection.
        ASSERT_GE(dlg->List()->FindAndSelect(QStringLiteral("收")), 0);
        When<CVoucherCategoryEditDlg>([&](CVoucherCategoryEditDlg* editor) {
            EXPECT_EQ(editor->windowTitle(), QStringLiteral("修改凭证类别..."));
            EXPECT_EQ(EditText(editor, 1092), QStringLiteral("收"));
            KxTest::TypeInto(editor, 1092, QStringLiteral("b"));
            KxTest::ClickControl(editor, IDOK);
        });
        // Enter on the dialog modifies rather than closes.
        QTest::keyClick(dlg->List(), Qt::Key_Return);
        // The renamed row stays selected under its new code, so the delete that follows is aimed
        // at B.
        ASSERT_EQ(dlg->List()->GetSelectedTexts(), QStringList{"B"});
        // The two boxes come in this order: the question is answered with yes first, and only then
        // does the check for existing vouchers refuse. The row count below stays at 3.
        Prompt().ExpectMessage(QStringLiteral("真的要删除吗？"), IDYES, MB_ICONQUESTION);
        Prompt().ExpectMessage(QStringLiteral("分类字“B”已有凭证，不能删除！"), IDOK, MB_ICONHAND);
        KxTest::ClickControl(dlg, 1097);
        EXPECT_EQ(dlg->List()->GetRowCount(), 3);
        KxTest::SaveScreenshot(dlg, QStringLiteral("voucher_category_renamed"));
        KxTest::ClickControl(dlg, IDCANCEL);
    });
    CVoucherCategoryDlg dlg(Db());
    dlg.DoModal();
    // Renaming the category rewrote the voucher's number too, from 收0007 to B0007. That is why the
    // refusal above found a voucher under B.
    EXPECT_EQ(Numbers(), QStringList{"B0007"});
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From KxLog Where sNote Like '修改分类字：收 --> B%'")), 1);

    // Without right 14 the list can be browsed only.
    GrantRights({"0101", "0112"});
    When<CVoucherCategoryDlg>([&](CVoucherCategoryDlg* dlg) {
        EXPECT_EQ(dlg->List()->GetRowCount(), 3);
        EXPECT_FALSE(Enabled(dlg, 1095));
        EXPECT_FALSE(Enabled(dlg, 1096));
        EXPECT_FALSE(Enabled(dlg, 1097));
        KxTest::ClickControl(dlg, IDCANCEL);
    });
    CVoucherCategoryDlg browse(Db());
    browse.DoModal();
}

TEST_P(LedgerToolsDialogsTest, RatesAreKeptOnePerDate)
{
    // The dialog offers currencies from this table, and the account stored below carries the same
    // code, which lets GetExchangeRate go from account 1003 to the USD rates.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into WBT(KNO,NA,NU) Values('USD','美元','分')")));
    CCwPrj usd = Account(1, "1003", "美元户", "00000001");
    usd.Text(CCwPrj::kCurrency) = QStringLiteral("USD");
    Store(usd);
    // Fills one editor: the date is split over year, month and day fields, followed by the foreign
    // amount and its value in base currency.
    auto enter = [](CExchangeRateEditDlg* editor, const char* y, const char* m, const char* d, const char* foreign,
                    const char* base) {
        KxTest::TypeInto(editor, 1009, QString::fromLatin1(y));
        KxTest::TypeInto(editor, 1062, QString::fromLatin1(m));
        KxTest::TypeInto(editor, 1063, QString::fromLatin1(d));
        KxTest::TypeInto(editor, 1010, QString::fromLatin1(foreign));
        KxTest::TypeInto(editor, 1011, QString::fromLatin1(base));
    };
    When<CExchangeRateDlg>([&](CExchangeRateDlg* dlg) {
        EXPECT_EQ(dlg->Currencies()->currentText(), QStringLiteral("USD 美元"));
        When<CExchangeRateEditDlg>([&](CExchangeRateEditDlg* first) {
            EXPECT_EQ(first->windowTitle(), QStringLiteral("增加汇率..."));
            EXPECT_EQ(EditText(first, 1010), QStringLiteral("100"));
            EXPECT_EQ(EditText(first, 1009), QStringLiteral("2008"));
            // Only the base amount of 0 is wrong. The focus lands on that field and the other
            // entries stay, so retyping 820 alone is enough for the second OK.
            enter(first, "2005", "01", "01", "100", "0");
            Prompt().ExpectMessage(QStringLiteral("本位币数不合理，重输一数!"), IDOK, MB_ICONHAND);
            KxTest::ClickControl(first, IDOK);
            EXPECT_EQ(first->focusWidget(), KxFindControl(first, 1011));
            KxTest::TypeInto(first, 1011, QStringLiteral("820"));
            KxTest::ClickControl(first, IDOK);
            // An accepted rate brings up a new editor, so each handler queues the next one before
            // it returns. The chain ends when the third editor is cancelled.
            When<CExchangeRateEditDlg>([&](CExchangeRateEditDlg* second) {
                enter(second, "2005", "03", "01", "100", "810");
                KxTest::ClickControl(second, IDOK);
                When<CExchangeRateEditDlg>([&](CExchangeRateEditDlg* third) {
                    enter(third, "2005", "03", "01", "100", "800");
                    Prompt().ExpectMessage(QStringLiteral("当前设置日期的汇率已存在，重新指定一个日期！"), IDOK,
                                           MB_ICONHAND);
                    KxTest::ClickControl(third, IDOK);
                    EXPECT_TRUE(third->isVisible());
                    EXPECT_EQ(third->focusWidget(), KxFindControl(third, 1063));
                    KxTest::SaveScreenshot(third, QStringLiteral("exchange_rate_taken"));
                    KxTest::ClickControl(third, IDCANCEL);
                });
            });
        });
        KxTest::ClickControl(dlg, 1030);
        ASSERT_EQ(dlg->List()->GetRowCount(), 2);
        EXPECT_EQ(dlg->List()->GetItemText(1, 0), QStringLiteral("20050301"));
        // Still 810: the refused third entry with 800 for the same date did not overwrite the
        // stored rate.
        EXPECT_EQ(dlg->List()->GetItemText(1, 2), QStringLiteral("810"));
        KxTest::SaveScreenshot(dlg, QStringLiteral("exchange_rates"));
        // A date between two entries takes the earlier one: 15 February falls after 1 January and
        // before 1 March, so the rate is 820 / 100 = 8.2. A date before the first entry gives 0.
        EXPECT_DOUBLE_EQ(GetExchangeRate(1, QStringLiteral("20050215"), QStringLiteral("1003"), Db()), 8.2);
        EXPECT_DOUBLE_EQ(GetExchangeRate(1, QStringLiteral("20041231"), QStringLiteral("1003"), Db()), 0.0);

        // Both rows selected with the keys and deleted at once.
        dlg->List()->setFocus();
        QTest::keyClick(dlg->List(), Qt::Key_Home);
        QTest::keyClick(dlg->List(), Qt::Key_End, Qt::ShiftModifier);
        Prompt().ExpectMessage(QStringLiteral("真的要删除吗？"), IDYES, MB_ICONQUESTION);
        KxTest::ClickControl(dlg, 1037);
        EXPECT_EQ(dlg->List()->GetRowCount(), 0);
        KxTest::ClickControl(dlg, IDCANCEL);
    });
    CExchangeRateDlg dlg(Db());
    dlg.DoModal();
    // Deleting both rows writes a single log entry naming both dates, whereas each accepted rate
    // was logged on its own, which makes two.
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From KxLog Where sNote Like '删除科目<USD>下列时间的汇率：20050101 20050301%'")),
              1);
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From KxLog Where sNote Like '设置外币(USD)的汇率，时间：2005%'")), 2);
}

TEST_P(LedgerToolsDialogsTest, WithoutCurrenciesTheRateDialogClosesAtOnce)
{
    // No currency is inserted here, so the dialog gives its message and returns IDCANCEL by
    // itself; no window handler is needed.
    Prompt().ExpectMessage(QStringLiteral("未设置外币！"), IDOK, MB_ICONHAND);
    CExchangeRateDlg dlg(Db());
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_P(LedgerToolsDialogsTest, FlagsAreDefinedAndRenumberingOntoATakenFlagIsRefused)
{
    // Flag 4 is defined up front to serve as the occupied target of the refused renumbering.
    CCarryOverFlag four;
    four.RN = 4;
    four.NA = QStringLiteral("四");
    ASSERT_EQ(CLedgerBookContext(Db(), 1).AddCarryOverFlag(four), 1);
    When<CCarryFlagDlg>([&](CCarryFlagDlg* dlg) {
        // Row index and flag number coincide in this list: three steps down from row 0 select flag
        // 3, and row 5 later shows the use of flag 5.
        ASSERT_EQ(dlg->List()->GetRowCount(), 10);
        EXPECT_EQ(dlg->List()->GetItemText(1, 1), QStringLiteral("收支结转"));
        dlg->List()->setFocus();
        QTest::keyClick(dlg->List(), Qt::Key_Home);
        EXPECT_FALSE(Enabled(dlg, IDOK)) << "flag 0 is not operated on";
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(dlg->List(), Qt::Key_Down);
        ASSERT_EQ(dlg->SelectedFlag(), 3);
        // The same button first opens the edit mode and then confirms it; its caption tells which.
        // The list is disabled in between, so the selected flag cannot change under the edit.
        KxTest::ClickControl(dlg, IDOK);
        EXPECT_EQ(dlg->Item<QPushButton>(IDOK)->text(), QStringLiteral("&S.确定"));
        EXPECT_FALSE(dlg->List()->isEnabled());
        // An empty use is refused before any question; 5 is free and is added.
        KxTest::TypeInto(dlg, 1177, QStringLiteral("5"));
        Prompt().ExpectMessage(QStringLiteral("应指明标志数的＜用途＞！"), IDOK, MB_ICONHAND);
        KxTest::ClickControl(dlg, IDOK);
        EXPECT_EQ(dlg->focusWidget(), KxFindControl(dlg, 1178));
        KxTest::TypeInto(dlg, 1178, QStringLiteral("计提折旧"));
        // Starting from row 3 the question is about adding flag 5. Further down, with the defined
        // flag 5 selected, the same field leads to a question about renumbering.
        Prompt().ExpectMessage(QStringLiteral("要增加标志数＜5＞吗？"), IDYES, MB_ICONQUESTION);
        KxTest::ClickControl(dlg, IDOK);
        EXPECT_EQ(dlg->Item<QPushButton>(IDOK)->text(), QStringLiteral("&O.操作"));
        EXPECT_EQ(dlg->SelectedFlag(), 5);
        EXPECT_EQ(dlg->List()->GetItemText(5, 1), QStringLiteral("计提折旧"));

        // 5 onto the taken 4 is refused and the edit mode stays.
        KxTest::ClickControl(dlg, IDOK);
        KxTest::TypeInto(dlg, 1177, QStringLiteral("4"));
        Prompt().ExpectMessage(QStringLiteral("目标标志数＜4＞已存在，不能修改！"), IDOK, MB_ICONHAND);
        KxTest::ClickControl(dlg, IDOK);
        EXPECT_EQ(dlg->Item<QPushButton>(IDOK)->text(), QStringLiteral("&S.确定"));
        KxTest::SaveScreenshot(dlg, QStringLiteral("carry_flag_taken"));
        // 5 onto the free 7 moves it.
        KxTest::TypeInto(dlg, 1177, QStringLiteral("7"));
        Prompt().ExpectMessage(QStringLiteral("要把标志数＜5＞修改成＜7＞吗？"), IDYES, MB_ICONQUESTION);
        KxTest::ClickControl(dlg, IDOK);
        EXPECT_EQ(dlg->SelectedFlag(), 7);
        KxTest::ClickControl(dlg, IDCANCEL);
    });
    CCarryFlagDlg dlg(Db());
    dlg.DoModal();
    CCarryOverFlag seven;
    // Renumbering moves the flag: 7 now loads with the use typed for 5, and loading 5 finds
    // nothing.
    EXPECT_EQ(CLedgerBookContext(Db(), 1).LoadCarryOverFlag(7, seven), 1);
    EXPECT_EQ(seven.NA, QStringLiteral("计提折旧"));
    CCarryOverFlag five;
    EXPECT_EQ(CLedgerBookContext(Db(), 1).LoadCarryOverFlag(5, five), 0);
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From KxLog Where sNote Like '把标志数＜5＞修改成＜7＞%'")), 1);

    // Without right 16 nothing can be operated on.
    GrantRights({"0101", "0112"});
    When<CCarryFlagDlg>([&](CCarryFlagDlg* dlg) {
        dlg->List()->setFocus();
        QTest::keyClick(dlg->List(), Qt::Key_Down);
        EXPECT_FALSE(Enabled(dlg, IDOK));
        KxTest::ClickControl(dlg, IDCANCEL);
    });
    CCarryFlagDlg browse(Db());
    browse.DoModal();
}

KX_INSTANTIATE_BACKENDS(LedgerToolsDialogsTest);

// Combo boxes and list helpers: the year, month and day boxes, the picture combo, the word
// combo over the saved phrases of a data file, and reading and selecting rows by columns.

#include "BusyWindow.h"
#include "DbFixture.h"
#include "KxComboBoxEx.h"
#include "KxComboHelpers.h"
#include "KxDatabase.h"
#include "KxListCtrl.h"
#include "KxListHelpers.h"
#include "KxWordCB.h"
#include "ProgressWnd.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include "KxClock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

// Runs the combo and list helpers on real widgets and compares the entries, return values and
// selections they leave behind. Messages are met by a scripted prompt: the expectation is queued
// before the call that raises the message, and Verify is called after it. The list test carries
// one list all the way through, so most of its steps start from the selection left by the step
// before. The phrase test needs its table created and filled before the combo loads from it.
TEST(KxComboHelpers, YearAndMonthBoxesAreFilledAndRead)
{
    // The clock is fixed because start year 0 lets the list begin at the current year: two entries
    // from 2024 put 2025 at index 1. With the real date these expectations would change every
    // year.
    KxClock::Scoped clock(QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
    QComboBox years;
    FillYearCombo(&years, QStringLiteral("2025"), 0, 2, false);
    EXPECT_EQ(years.count(), 2);
    EXPECT_EQ(years.itemText(0), QString::fromUtf8("2024年"));
    EXPECT_EQ(years.currentIndex(), 1);
    // Three years from 2020 give 2020 to 2022, so 2030 is not among them.
    FillYearCombo(&years, QStringLiteral("2030"), 2020, 3, false);
    EXPECT_EQ(years.currentText(), QString::fromUtf8("2020年")) << "an unknown year selects the first";
    QString year;
    // The year comes back without its 年 suffix, ready to be passed to FillYearCombo again.
    ASSERT_TRUE(GetComboYear(&years, year, false));
    EXPECT_EQ(year, QStringLiteral("2020"));

    QComboBox months;
    // The last argument adds an empty entry in front, so there are 12 + 1 entries and January
    // moves to index 1.
    FillMonthCombo(&months, QString(), 0, true);
    EXPECT_EQ(months.count(), 13);
    EXPECT_EQ(months.currentIndex(), 0) << "an empty month selects the empty entry";
    EXPECT_EQ(months.itemText(1), QString::fromUtf8("01月"));
    // Start month 9 turns the list to 10, 11, 12, 01 and so on up to 09, which puts February at
    // index 4. Selection therefore has to go by the month's text, not by its number as an index.
    FillMonthCombo(&months, QStringLiteral("02"), 9, false);
    EXPECT_EQ(months.itemText(0), QString::fromUtf8("10月")) << "the year begins after the start month";
    EXPECT_EQ(months.itemText(11), QString::fromUtf8("09月"));
    EXPECT_EQ(months.currentText(), QString::fromUtf8("02月"));

    CScriptedPrompt prompt;
    QWidget host;
    auto* none = new QComboBox(&host);
    host.show();
    QApplication::setActiveWindow(&host);
    QString month;
    // With true an empty choice is accepted and no message is expected. With false the same box
    // gives the message, the result false and the focus on the box that needs an answer.
    EXPECT_TRUE(GetComboMonth(none, month, true));
    prompt.ExpectMessage(QString::fromUtf8("未选择月份！"), IDOK, MB_ICONHAND);
    EXPECT_FALSE(GetComboMonth(none, month, false));
    prompt.Verify();
    EXPECT_EQ(host.focusWidget(), none);
    EXPECT_EQ(GetComboSelText(none), QString());
}

TEST(KxComboHelpers, SexAndEthnicGroupsAndCopies)
{
    QComboBox sex;
    FillSexCombo(&sex, 1);
    EXPECT_EQ(sex.currentText(), QString::fromUtf8("女"));
    QComboBox groups;
    // The box must be editable: 穿青人 is not one of the 56 entries, and only an edit line can show a
    // text that is not in the list.
    groups.setEditable(true);
    FillEthnicGroupCombo(&groups, QString::fromUtf8("回族"));
    EXPECT_EQ(groups.count(), 56);
    EXPECT_EQ(groups.currentText(), QString::fromUtf8("回族"));
    FillEthnicGroupCombo(&groups, QString::fromUtf8("穿青人"));
    EXPECT_EQ(groups.currentText(), QString::fromUtf8("穿青人")) << "free text is shown";
    QComboBox copy;
    CopyComboEntries(&sex, &copy);
    EXPECT_EQ(copy.count(), 2);
    EXPECT_EQ(copy.itemText(1), QString::fromUtf8("女"));
}

TEST(KxComboBoxEx, EntriesWithPicturesAndPrefixSelection)
{
    CKxComboBoxEx box;
    box.SetIcons({522, 523});
    box.AddItem(QString::fromUtf8("Cash 现金"), 0);
    // The last argument is the indent, which GetItemIndent reads back for the third entry.
    box.AddItem(QStringLiteral("bank"), 1, 1, -1, 1);
    box.AddItem(QStringLiteral("Bank of X"), 1, 1, -1, 2);
    EXPECT_FALSE(box.itemIcon(0).isNull());
    EXPECT_EQ(box.GetItemIndent(2), 2);
    box.setCurrentIndex(0);
    // The search ignores case and starts after the given index: -1 finds entry 1, and 1 goes on to
    // entry 2. From 2 it does not wrap round to entry 1 but answers -1.
    EXPECT_EQ(box.SelectByPrefix(-1, QStringLiteral("BANK")), 1);
    EXPECT_EQ(box.SelectByPrefix(1, QStringLiteral("bank")), 2);
    EXPECT_EQ(box.SelectByPrefix(2, QStringLiteral("bank")), -1);
    EXPECT_EQ(box.currentIndex(), 2) << "no match leaves the selection";
}

TEST(KxListHelpers, CommonTextsAndSelectionByColumns)
{
    CKxListCtrl list;
    list.SetColumns({QString::fromUtf8("单号"), QString::fromUtf8("行"), QString::fromUtf8("状态")}, {60, 40, 60});
    // The number after the texts is kept with the row. It is read back below as the row's image
    // and, through column -1, as a common text.
    list.AddRow({QStringLiteral("0001"), QStringLiteral("2"), QString::fromUtf8("已审")}, 1);
    list.AddRow({QStringLiteral("0001"), QStringLiteral("10"), QString::fromUtf8("已审")}, 1);
    list.AddRow({QStringLiteral("0002"), QStringLiteral("1"), QString::fromUtf8("未审")}, 0);
    EXPECT_EQ(GetListColumnCount(&list), 3);

    QString text;
    // The result has three cases: -1 when nothing is selected, 1 when the selected rows agree, and
    // 0 when they differ, which also empties the text.
    EXPECT_EQ(GetSelectedCommonText(&list, 2, &text), -1);
    list.SelectRows({QStringLiteral("0001")});
    EXPECT_EQ(GetSelectedCommonText(&list, 2, &text), 1);
    EXPECT_EQ(text, QString::fromUtf8("已审"));
    EXPECT_EQ(GetSelectedCommonText(&list, -1, &text), 1);
    EXPECT_EQ(text, QStringLiteral("1"));
    list.selectAll();
    EXPECT_EQ(GetSelectedCommonText(&list, 2, &text), 0);
    EXPECT_TRUE(text.isEmpty());

    QStringList numbers, lines;
    // Outputs and columns pair up by position: numbers takes column 0 and lines takes column 1.
    // The result is the number of selected rows, all three since selectAll.
    EXPECT_EQ(GetSelectedColumnTexts(&list, {&numbers, &lines}, {0, 1}), 3);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("2"), QStringLiteral("10"), QStringLiteral("1")}));

    // Line numbers compare as numbers: "10" is not below "3".
    EXPECT_EQ(SelectRowAtOrAfter(&list, true, {QStringLiteral("0001"), QStringLiteral("3")}, {0, 1}), 1);
    EXPECT_EQ(SelectRowAtOrAfter(&list, false, {QStringLiteral("0001"), QStringLiteral("3")}, {0, 1}), -1);
    // Nothing lies at or after 0009, so the last row is taken instead of -1.
    EXPECT_EQ(SelectRowAtOrAfter(&list, true, {QStringLiteral("0009"), QString()}, {0, 1}), 2);

    EXPECT_EQ(SelectRowsByColumnTexts(&list, {{QStringLiteral("0001"), QStringLiteral("0002")},
                                              {QStringLiteral("10"), QStringLiteral("1")}},
                                      {0, 1}),
              2);
    EXPECT_EQ(list.GetSelectedRows(), (QList<int>{1, 2}));

    list.AddExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    SetListItemCheck(&list, 2, true);
    EXPECT_TRUE(GetListItemCheck(&list, 2));
    EXPECT_FALSE(GetListItemCheck(&list, 0));
    EXPECT_EQ(GetListItemImage(&list, 2), 0);
    // A row that does not exist gives -1, which stays distinct from the valid image 0.
    EXPECT_EQ(GetListItemImage(&list, 7), -1);
}

TEST(CBusyWindow, ShowsTheWaitWindowAndHourglassForItsLifetime)
{
    // A QPointer turns null when the dialog is destroyed, so it can be tested after the block,
    // where a plain pointer would dangle.
    QPointer<QDialog> shown;
    {
        CBusyWindow busy;
        shown = busy.GetDialog();
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->isVisible());
        EXPECT_EQ(shown->objectName(), QStringLiteral("702"));
        ASSERT_TRUE(QApplication::overrideCursor());
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // Hide only takes the window off the screen; the same dialog must still be there for Show.
        busy.Hide();
        EXPECT_FALSE(shown->isVisible());
        busy.Show();
        EXPECT_TRUE(shown->isVisible());
    }
    EXPECT_FALSE(shown);
    EXPECT_FALSE(QApplication::overrideCursor());

    CProgressWnd progress;
    ASSERT_TRUE(progress.Create(3));
    progress.Show();
    for (int i = 0; i < 5; ++i)
        progress.StepIt();
    EXPECT_EQ(progress.GetPos(), 3) << "steps stop at the end";
    progress.Hide();
    EXPECT_FALSE(progress.GetWindow()->isVisible());
}

// Adds nothing to the base; it gives the tests below a suite name of their own to instantiate.
class KxWordCBTest : public KxDbTest
{
};

TEST_P(KxWordCBTest, OffersTheSavedPhrasesAndRefusesTheExcludedCharacters)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral(
        "Create Table SysCsTab (Cs Long, CsN Long, CsNa VarChar(50), CsVal VarChar(255), LPO VarChar(50))")));
    // Only the first two rows carry both 830 and 7, the pair asked for below. The third differs in
    // one of them and the fourth in both.
    const char* rows[][3] = {{"830", "7", "收到货款"}, {"830", "7", "支付运费"}, {"830", "2", "别组"}, {"7961", "2", "别号"}};
    for (const auto& r : rows) {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysCsTab (Cs, CsN, CsNa, CsVal, LPO) Values (9007, %1, '%2', '%3', '')")
                                      .arg(QString::fromLatin1(r[0]), QString::fromLatin1(r[1]), QString::fromUtf8(r[2]))));
    }
    CKxWordCB box;
    box.show();
    EXPECT_EQ(box.LoadWords(7, 830, Db(), QStringLiteral("'|[]\\")), 2);
    // Sorting reverses the order of insertion, as 支 (U+652F) comes before 收 (U+6536), so a combo
    // filled in table order would fail.
    QStringList expected{QString::fromUtf8("收到货款"), QString::fromUtf8("支付运费")};
    expected.sort(); // in the order of the phrases' characters
    EXPECT_EQ((QStringList{box.itemText(0), box.itemText(1)}), expected);
    box.LimitText(8);
    box.lineEdit()->clear();
    // The five excluded characters are dropped as they are typed and do not use up the limit: of
    // the eleven letters the first eight, a to h, remain.
    QTest::keyClicks(box.lineEdit(), QStringLiteral("a'b|c[d]e\\fghijk"));
    EXPECT_EQ(box.currentText(), QStringLiteral("abcdefgh"));

    CKxWordCB empty;
    EXPECT_EQ(empty.LoadWords(9, 9, Db(), QString()), 0);
}

KX_INSTANTIATE_BACKENDS(KxWordCBTest);

// Typed edits refuse, as they are typed or pasted, what their value type refuses; dates
// typed into three edits are checked with the faulty edit focused.

#include "KxDateEdits.h"
#include "KxEdit.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QVBoxLayout>

namespace {

// What the edit shows after `keys` were typed into an empty edit of `spec`.
QString TypeInto(const QString& spec, int limit1, int limit2, const QString& keys)
{
    // Each call builds its own edit, so neither text nor limits carry over from one case to the
    // next.
    CKxEdit edit;
    edit.SetValueSpec(spec, limit1, limit2);
    edit.show();
    // Keys go in one at a time because a refused key must leave the text so far as it is and let
    // the next key carry on from there. toLatin1() limits the keys to Latin-1 characters.
    for (QChar c : keys)
        QTest::keyClick(&edit, c.toLatin1());
    return edit.text();
}

} // namespace

TEST(KxEdit, TypingIsRefusedWhereTheValueTypeRefusesIt)
{
    // One value type with its two limits, the keys typed and the text left. A limit of -1 sets no
    // bound: the second row takes eleven digits.
    struct Case
    {
        const char* spec;
        int limit1, limit2;
        const char* keys;
        const char* shown;
    };
    // In "20a24x5" with limit 4, a and x are refused without using up room, 2024 fills the edit
    // and the 5 no longer fits. For the numbers, limit1 bounds the digits before the point and
    // limit2 those after it: "1234.567" with 3 and 2 loses the 4, still takes the point, and loses
    // the 7. With no decimals the point itself is refused, so "12.5" becomes 125. "NUMBER 0" also
    // refuses the minus sign.
    const Case cases[] = {
        {"STRING DIGIT", 4, -1, "20a24x5", "2024"},
        {"STRING DIGIT", -1, -1, "12345678901", "12345678901"},
        {"MDBSTRING", -1, -1, "a'b|c[d]e", "abcde"},
        {"MDBSTRING", 5, -1, "abcdefg", "abcde"},
        {"STRING 0123456789.", -1, -1, "1.5e3", "1.53"},
        {"STRING NOT ;,", -1, -1, "a;b,c", "abc"},
        {"NUMBER 0", 16, 2, "-12.345", "12.34"},
        {"NUMBER", 3, 2, "1234.567", "123.56"},
        {"NUMBER", 16, 0, "12.5", "125"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TypeInto(QString::fromLatin1(c.spec), c.limit1, c.limit2, QString::fromLatin1(c.keys)),
                  QString::fromLatin1(c.shown))
            << c.spec << " " << c.limit1 << " typed " << c.keys;
    }
}

TEST(KxEdit, WidthCountsChineseCharactersAsTwoAndPasteIsCheckedWhole)
{
    CKxEdit edit;
    // The limit counts GBK bytes, two for a Chinese character and one for a Latin letter.
    edit.SetValueSpec(QStringLiteral("MDBSTRING"), 6);
    edit.show();
    QApplication::clipboard()->setText(QString::fromUtf8("现金日记"));
    // A paste that does not fit is dropped as a whole; it is not cut down to the three characters
    // that would fit.
    edit.paste();
    EXPECT_EQ(edit.text(), QString()) << "eight GBK bytes do not fit in six";
    // 2 + 2 + 1 = 5 bytes, one short of the limit.
    QApplication::clipboard()->setText(QString::fromUtf8("现金a"));
    edit.paste();
    EXPECT_EQ(edit.text(), QString::fromUtf8("现金a"));
    QApplication::clipboard()->setText(QStringLiteral("b"));
    // The sixth byte still fits and fills the edit exactly. The same paste once more would make
    // seven bytes, so the text must stay as it is.
    edit.paste();
    EXPECT_EQ(edit.text(), QString::fromUtf8("现金ab"));
    edit.paste();
    EXPECT_EQ(edit.text(), QString::fromUtf8("现金ab"));

    CKxEdit quoted;
    quoted.SetValueSpec(QStringLiteral("MDBSTRING"), 16);
    // Typing would lose only the quote, as "a'b" does in the typing test. A paste holding one
    // refused character puts in nothing at all, not "OBrien".
    QApplication::clipboard()->setText(QStringLiteral("O'Brien"));
    quoted.paste();
    EXPECT_EQ(quoted.text(), QString());
}

TEST(KxDateEdits, BadDatesNameTheFaultAndFocusTheEdit)
{
    struct Case
    {
        const char* year;
        const char* month;
        const char* day;
        const char* message; // empty: valid
        int faulty;          // 0 year, 1 month, 2 day; for a valid date the date read
        const char* date = "";
    };
    // 29 February is valid in 2024 and out of range in 2023. The parts are checked from the year
    // on: with all three empty, only the year is reported. "202" is a number, but too small for a
    // year.
    const Case cases[] = {
        {"2024", "02", "29", "", -1, "20240229"},
        {"2023", "02", "29", "日期超界", 2},
        {"2024", "13", "01", "月份超界", 1},
        {"1899", "12", "31", "年份太小", 0},
        // Parts are padded on the left ("%4s%2s%2s") and read as numbers.
        {"2024", "5", "01", "", -1, "20240501"},
        {"202", "05", "01", "年份太小", 0},
        {"", "", "", "年份太小", 0},
    };
    for (const Case& c : cases) {
        CScriptedPrompt prompt;
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        CKxEdit* edits[3];
        // The loop variable is a reference to the pointer, so the array itself is filled. The host
        // owns the edits.
        for (auto*& e : edits) {
            e = new CKxEdit(&host);
            layout->addWidget(e);
        }
        SetDateEdits(edits[0], edits[1], edits[2], QStringLiteral("20240101"));
        host.show();
        QApplication::setActiveWindow(&host);
        // These texts replace the valid date set above, so every case starts from edits already
        // set up as date edits.
        edits[0]->setText(QString::fromLatin1(c.year));
        edits[1]->setText(QString::fromLatin1(c.month));
        edits[2]->setText(QString::fromLatin1(c.day));
        QString date;
        // The message must be announced before the call, because GetDateFromEdits shows it while
        // it runs. An empty string, whose first character is 0, marks a valid date.
        if (*c.message)
            prompt.ExpectMessage(QString::fromUtf8(c.message), IDOK, MB_ICONHAND);
        const bool ok = GetDateFromEdits(edits[0], edits[1], edits[2], date);
        prompt.Verify();
        EXPECT_EQ(ok, *c.message == 0) << c.year << c.month << c.day;
        // Only a refused date may use c.faulty as an index, since it is -1 in the valid rows.
        if (ok)
            EXPECT_EQ(date, QString::fromLatin1(c.date));
        else
            EXPECT_EQ(host.focusWidget(), edits[c.faulty]) << c.message;
    }
}

TEST(KxDateEdits, DateEditsTakeFourTwoAndTwoDigits)
{
    CKxEdit year, month, day;
    SetDateEdits(&year, &month, &day, QStringLiteral("20240315"));
    EXPECT_EQ(year.text(), QStringLiteral("2024"));
    EXPECT_EQ(month.text(), QStringLiteral("03"));
    EXPECT_EQ(day.text(), QStringLiteral("15"));
    // SetDateEdits fills in the text and also sets the value type and the limits, so typing is
    // restricted from then on.
    EXPECT_EQ(year.GetValueSpec(), QStringLiteral("STRING DIGIT"));
    EXPECT_EQ(year.GetLimit1(), 4);
    EXPECT_EQ(day.GetLimit1(), 2);
}

TEST(KxDateEdits, ARangeRefusesAStartAfterItsEnd)
{
    CScriptedPrompt prompt;
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    // e[0] to e[2] hold the year, month and day of the start, e[3] to e[5] those of the end.
    CKxEdit* e[6];
    for (auto*& edit : e) {
        edit = new CKxEdit(&host);
        layout->addWidget(edit);
    }
    SetDateEdits(e[0], e[1], e[2], QStringLiteral("20240501"));
    SetDateEdits(e[3], e[4], e[5], QStringLiteral("20240430"));
    host.show();
    QApplication::setActiveWindow(&host);
    QString from, to;
    prompt.ExpectMessage(QString::fromUtf8("起止时间倒置！"));
    EXPECT_FALSE(CheckDateRange(e[0], e[1], e[2], e[3], e[4], e[5], from, to));
    prompt.Verify();
    // Both dates are valid on their own; the reversed order is blamed on the day of the end date.
    EXPECT_EQ(host.focusWidget(), e[5]);

    // The end is now 31 April. It would still lie before the start, but the impossible day is
    // reported and not the order, so each date is checked before the two are compared.
    e[5]->setText(QStringLiteral("31"));
    prompt.ExpectMessage(QString::fromUtf8("日期超界"));
    EXPECT_FALSE(CheckDateRange(e[0], e[1], e[2], e[3], e[4], e[5], from, to));
    prompt.Verify();

    // With month 05 the end becomes 31 May, which exists and follows 1 May, so both dates come
    // back as eight digits.
    e[4]->setText(QStringLiteral("05"));
    EXPECT_TRUE(CheckDateRange(e[0], e[1], e[2], e[3], e[4], e[5], from, to));
    EXPECT_EQ(from, QStringLiteral("20240501"));
    EXPECT_EQ(to, QStringLiteral("20240531"));

    // 30 February does not exist even in a leap year. With a single edit for the whole date, the
    // focus goes to that edit.
    QString single = QStringLiteral("20240230");
    prompt.ExpectMessage(QString::fromUtf8("日期超界"));
    EXPECT_FALSE(CheckDateEdit(e[0], single));
    prompt.Verify();
    EXPECT_EQ(host.focusWidget(), e[0]);
}

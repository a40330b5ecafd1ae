/*
 * Splits a date text over separate year, month and day edits and joins them again for checking.
 * Results are written to the caller's string only after the check succeeds. On failure a message
 * is shown, if reporting is wanted, and the focus goes to the edit at fault with its text
 * selected, ready to be typed over.
 */
#include "KxDateEdits.h"

#include "KxDate.h"
#include "KxEdit.h"
#include "KxPrompt.h"

#include <QLineEdit>

namespace {

QString DateErrorText(int code)
{
    switch (code) {
    case -1: return QString::fromUtf8("时间位数不足");
    case -2: return QString::fromUtf8("年份太小");
    case -3: return QString::fromUtf8("月份超界");
    // Takes in every remaining error code, so call this for failures alone.
    default: return QString::fromUtf8("日期超界");
    }
}

QString DateEditText(QWidget* w)
{
    auto* edit = qobject_cast<QLineEdit*>(w);
    return edit ? edit->text() : QString();
}

void FocusDateControl(QWidget* w)
{
    if (!w)
        return;
    w->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->selectAll();
}

} // namespace

void SetDateEdits(CKxEdit* year, CKxEdit* month, CKxEdit* day, const QString& date)
{
    const int widths[] = {4, 2, 2};
    CKxEdit* edits[] = {year, month, day};
    int from = 0;
    for (int i = 0; i < 3; ++i) {
        // A missing edit is skipped, but its width still counts: "20240305" without a month edit
        // gives "2024" and "05". A date that is too short leaves the later edits empty.
        if (edits[i]) {
            edits[i]->SetValueSpec(QStringLiteral("STRING DIGIT"), widths[i]);
            edits[i]->setText(date.mid(from, widths[i]));
        }
        from += widths[i];
    }
}

bool GetDateFromEdits(QWidget* year, QWidget* month, QWidget* day, QString& date, bool report)
{
    // Concatenated, not chained through arg(): a typed "%1" must stay what was typed.
    QString text = DateEditText(year).rightJustified(4, u' ') + DateEditText(month).rightJustified(2, u' ')
        + DateEditText(day).rightJustified(2, u' ');
    // Padding on the left keeps each part in its place: "2024", "3" and "5" become "2024 3 5". A
    // missing edit contributes blanks.
    const int code = ValidateDateText(text);
    if (code == 0) {
        date = text;
        return true;
    }
    if (!report)
        return false;
    // The day is assumed at fault unless the code points elsewhere. With code -1, a full year and
    // a month of "3", the month takes the focus.
    QWidget* faulty = day;
    if (code == -1) {
        // The first edit that is not filled to its width.
        if (DateEditText(year).trimmed().size() < 4)
            faulty = year;
        else if (DateEditText(month).trimmed().size() < 2)
            faulty = month;
    } else if (code == -2) {
        faulty = year;
    } else if (code == -3) {
        faulty = month;
    }
    KxError(DateErrorText(code));
    FocusDateControl(faulty);
    return false;
}

bool CheckDateRange(QWidget* year1, QWidget* month1, QWidget* day1, QWidget* year2, QWidget* month2, QWidget* day2,
                    QString& from, QString& to)
{
    // Stops at the first bad date, so the second is not checked then; from may already have been
    // overwritten.
    if (!GetDateFromEdits(year1, month1, day1, from) || !GetDateFromEdits(year2, month2, day2, to))
        return false;
    // Text order matches date order because year, month and day follow each other at fixed widths.
    // Equal dates pass.
    if (from > to) {
        KxError(QString::fromUtf8("起止时间倒置！"));
        FocusDateControl(day2);
        return false;
    }
    return true;
}

bool CheckDateEdit(QWidget* edit, QString& date)
{
    // Checks the text passed in date, not the edit's content; the edit merely receives the focus
    // on failure, and date then keeps its value.
    QString text = date;
    const int code = ValidateDateText(text);
    if (code == 0) {
        date = text;
        return true;
    }
    KxError(DateErrorText(code));
    FocusDateControl(edit);
    return false;
}

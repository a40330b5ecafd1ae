#pragma once
// Dates typed into three edits (year, month, day) and date texts checked at a control. On a
// bad date the message says what is wrong ("时间位数不足", "年份太小", "月份超界", "日期超界") and
// the control concerned takes the focus.

#include <QString>

class CKxEdit;
class QWidget;

// Types the edits as digits of 4, 2 and 2 characters and shows the date's parts.
void SetDateEdits(CKxEdit* year, CKxEdit* month, CKxEdit* day, const QString& date);
// Joins the three texts ("%4s%2s%2s") into `date` when they form a valid date; else, when
// `report`, shows the message and focuses the faulty edit. False then.
bool GetDateFromEdits(QWidget* year, QWidget* month, QWidget* day, QString& date, bool report = true);
// Both dates from their edits, and the start not after the end ("起止时间倒置！" at the end day).
bool CheckDateRange(QWidget* year1, QWidget* month1, QWidget* day1, QWidget* year2, QWidget* month2, QWidget* day2,
                    QString& from, QString& to);
// Checks the eight-digit `date` shown in `edit`; on error the message and the focus there.
bool CheckDateEdit(QWidget* edit, QString& date);

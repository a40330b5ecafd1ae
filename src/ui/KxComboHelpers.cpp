/*
 * Fills combo boxes with fixed-width values and reads the selection back by cutting off its first
 * characters. The year, month and day fillers share one selection rule, and their readers share
 * one check that reports a missing choice. The two sides depend on each other: padding to two
 * digits and the place of the empty entry at the top must stay as they are, or reading and
 * selecting go wrong.
 */
#include "KxComboHelpers.h"

#include "KxApp.h"
#include "KxDate.h"
#include "KxPrompt.h"

#include <QComboBox>

namespace {

// Selects the entry whose text begins with `value`; the empty entry for an empty value when
// there is one; else the first entry.
void SelectComboValue(QComboBox* combo, const QString& value, bool emptyEntry)
{
    // The first match wins. A value that is not found falls back to entry 0, which is the empty
    // entry when the box has one; a box without entries gets -1.
    int index = -1;
    if (!value.isEmpty()) {
        for (int i = 0; i < combo->count() && index < 0; ++i) {
            const QString t = combo->itemText(i);
            if (!t.isEmpty() && t.startsWith(value))
                index = i;
        }
    } else if (emptyEntry) {
        // Relies on the callers adding the empty entry before the others.
        index = 0;
    }
    combo->setCurrentIndex(index >= 0 ? index : (combo->count() > 0 ? 0 : -1));
}

bool TakeComboPrefix(QComboBox* combo, QString& value, int length, bool noneAllowed, const char* message)
{
    value.clear();
    if (combo && combo->currentIndex() >= 0) {
        // With length 4, "2024年" gives "2024"; the empty entry gives an empty value, which passes
        // only when none is allowed.
        value = combo->currentText().left(length).trimmed();
        if (!value.isEmpty() || noneAllowed)
            return true;
    } else if (noneAllowed) {
        return true;
    }
    KxError(QString::fromUtf8(message));
    if (combo)
        combo->setFocus();
    return false;
}

} // namespace

QString GetComboSelText(const QComboBox* combo)
{
    return combo && combo->currentIndex() >= 0 ? combo->itemText(combo->currentIndex()) : QString();
}

void CopyComboEntries(const QComboBox* source, QComboBox* target)
{
    if (!source || !target)
        return;
    // The target is emptied first, so it must not be the source itself. Icon, text and the default
    // user data are copied; data under other roles, such as an indent, is not.
    target->clear();
    for (int i = 0; i < source->count(); ++i)
        target->addItem(source->itemIcon(i), source->itemText(i), source->itemData(i));
}

void FillYearCombo(QComboBox* combo, const QString& year, int firstYear, int count, bool emptyEntry)
{
    if (!combo)
        return;
    combo->clear();
    if (emptyEntry)
        combo->addItem(QString());
    // With firstYear 2020 and count 3 the entries are 2020年, 2021年 and 2022年; zero or less starts
    // at the application's current year.
    const int first = firstYear > 0 ? firstYear : KxApp().GetCurrentYear();
    for (int i = 0; i < count; ++i)
        combo->addItem(QString::fromUtf8("%1年").arg(first + i));
    SelectComboValue(combo, year, emptyEntry);
}

void FillMonthCombo(QComboBox* combo, const QString& month, int startMonth, bool emptyEntry)
{
    if (!combo)
        return;
    combo->clear();
    if (emptyEntry)
        combo->addItem(QString());
    for (int i = 1; i <= 12; ++i) {
        // Wraps round the end of the year: startMonth 3 gives 4 for i = 1, 12 for i = 9, 1 for i =
        // 10 and ends with 3. Both 0 and 12 begin with January.
        const int m = (startMonth + i - 1) % 12 + 1;
        // The leading zero lets a month such as "03" match its entry and keeps the two characters
        // read back complete.
        combo->addItem(QString::fromUtf8("%1月").arg(m, 2, 10, QLatin1Char('0')));
    }
    SelectComboValue(combo, month, emptyEntry);
}

void FillDayCombo(QComboBox* combo, const QString& day, int year, int month, bool emptyEntry)
{
    if (!combo)
        return;
    combo->clear();
    if (emptyEntry)
        combo->addItem(QString());
    const int days = GetDaysInMonth(year, month);
    // A day count of zero or less means the month is not known, and all 31 days are offered.
    for (int d = 1; d <= (days > 0 ? days : 31); ++d)
        combo->addItem(QString::fromUtf8("%1日").arg(d, 2, 10, QLatin1Char('0')));
    SelectComboValue(combo, day, emptyEntry);
}

bool GetComboYear(QComboBox* combo, QString& year, bool noneAllowed)
{
    return TakeComboPrefix(combo, year, 4, noneAllowed, "未选择年度！");
}

bool GetComboMonth(QComboBox* combo, QString& month, bool noneAllowed)
{
    return TakeComboPrefix(combo, month, 2, noneAllowed, "未选择月份！");
}

bool GetComboDay(QComboBox* combo, QString& day, bool noneAllowed)
{
    return TakeComboPrefix(combo, day, 2, noneAllowed, "未选择日期！");
}

void FillSexCombo(QComboBox* combo, int index)
{
    if (!combo)
        return;
    combo->clear();
    combo->addItem(QString::fromUtf8("男"));
    combo->addItem(QString::fromUtf8("女"));
    // An index other than 1 selects the first entry.
    combo->setCurrentIndex(index == 1 ? 1 : 0);
}

void FillEthnicGroupCombo(QComboBox* combo, const QString& text)
{
    static const char* const groups[] = {
        "汉族", "蒙古族", "回族", "藏族", "维吾尔族", "苗族", "彝族", "壮族", "布依族", "朝鲜族",
        "满族", "侗族", "瑶族", "白族", "土家族", "哈尼族", "哈萨克族", "傣族", "黎族", "傈僳族",
        "佤族", "畲族", "高山族", "拉祜族", "水族", "东乡族", "纳西族", "景颇族", "柯尔克孜族", "土族",
        "达斡尔族", "仫佬族", "羌族", "布朗族", "撒拉族", "毛南族", "仡佬族", "锡伯族", "阿昌族", "普米族",
        "塔吉克族", "怒族", "乌孜别克族", "俄罗斯族", "鄂温克族", "德昂族", "保安族", "裕固族", "京族", "塔塔尔族",
        "独龙族", "鄂伦春族", "赫哲族", "门巴族", "珞巴族", "基诺族",
    };
    if (!combo)
        return;
    combo->clear();
    for (const char* g : groups)
        combo->addItem(QString::fromUtf8(g));
    // Compares the whole text, case included, unlike the prefix search used for dates.
    const int index = combo->findText(text);
    if (index >= 0) {
        combo->setCurrentIndex(index);
    } else if (combo->isEditable()) {
        combo->setEditText(text);
    } else {
        // Clears the selection, so that an unknown text does not appear as the first group in the
        // list.
        combo->setCurrentIndex(-1);
    }
}

bool GetComboOperatorCode(QComboBox* combo, QString& code, bool noneAllowed)
{
    code.clear();
    if (combo && combo->currentIndex() >= 0) {
        // Cuts the code from the front of the entry: "101张三" gives "101". Codes must therefore be
        // three characters long.
        code = combo->currentText().left(3);
        return true;
    }
    if (noneAllowed)
        return true;
    KxError(QString::fromUtf8("未选择操作员！"));
    if (combo)
        combo->setFocus();
    return false;
}

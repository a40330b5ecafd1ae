#pragma once
// Filling and reading the combo boxes of dialogs and form views: years "2024年", months
// "03月", days "05日", operators "101张三", sexes and ethnic groups. The value of an entry is
// read back from its first characters.

#include <QString>

class QComboBox;
class CKxDatabase;

// The selected entry's text, empty when none is selected.
QString GetComboSelText(const QComboBox* combo);
// Gives `target` the entries of `source`.
void CopyComboEntries(const QComboBox* source, QComboBox* target);

// `count` years from `firstYear` (0: the book's year) as "%s年", with an empty first entry
// when asked; selects `year`, else the first entry.
void FillYearCombo(QComboBox* combo, const QString& year, int firstYear, int count, bool emptyEntry);
// The twelve months "%s月" (two digits) beginning after `startMonth` (0: from 01), with an
// empty first entry when asked; selects `month`, the empty entry for an empty month when
// there is one, else the first entry.
void FillMonthCombo(QComboBox* combo, const QString& month, int startMonth, bool emptyEntry);
// The days "%s日" of a month (31 without a valid year and month), selected as above.
void FillDayCombo(QComboBox* combo, const QString& day, int year, int month, bool emptyEntry);
// The first four (two) characters of the selection, empty for the empty entry. With nothing
// chosen and none not allowed: "未选择年度！" ("未选择月份！", "未选择日期！"), the box takes the
// focus, false.
bool GetComboYear(QComboBox* combo, QString& year, bool noneAllowed);
bool GetComboMonth(QComboBox* combo, QString& month, bool noneAllowed);
bool GetComboDay(QComboBox* combo, QString& day, bool noneAllowed);

// "男" and "女", selecting index 0 or 1.
void FillSexCombo(QComboBox* combo, int index);
// The 56 ethnic groups; selects `text`, or shows it when it is none of them.
void FillEthnicGroupCombo(QComboBox* combo, const QString& text);

// The operators of `db` as "%s%s" (code and name) in code order, after an empty entry when
// asked; selects the entry that begins with `code`, else the first entry.
void FillOperatorComboOf(QComboBox* combo, CKxDatabase* db, const QString& code, bool addEmpty);
// The first three characters of the selection. With nothing chosen: an empty code, or, when
// none is not allowed, "未选择操作员！", the focus on the box and false.
bool GetComboOperatorCode(QComboBox* combo, QString& code, bool noneAllowed);

// The record model of the coded tables in SQL: where clauses by match mode and unit, selects
// into the current record or a record array, counts and maxima, inserts, updates, table
// creation and the code proposals that rest on them.

#include "KxTab.h"

#include "KxContext.h"
#include "KxDatabase.h"
#include "KxGbk.h"
#include "KxNumber.h"
#include "KxRecordset.h"
#include "KxSqlText.h"
#include "KxTabLayout.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"

#include <QSet>

#include <algorithm>

#include <cmath>

namespace {

// Join 1 starts a where clause, 2 continues one and any other value leaves the condition bare. An
// empty condition stays empty, so no keyword is left dangling in the statement.
QString JoinPrefixed(int join, const QString& condition)
{
    if (condition.isEmpty())
        return condition;
    if (join == 1)
        return QStringLiteral(" Where ") + condition;
    if (join == 2)
        return QStringLiteral(" And ") + condition;
    return condition;
}

// The codes that `code` begins with: lengths 1 to n - 1, and n with `includeSelf`.
QStringList CodePrefixes(const QString& code, bool includeSelf)
{
    QStringList prefixes;
    // Code 1002 gives 1, 10 and 100, and 1002 itself with `includeSelf`. Every length is listed
    // without regard to level widths; a prefix that is no stored code simply matches nothing.
    const int last = includeSelf ? int(code.size()) : int(code.size()) - 1;
    for (int n = 1; n <= last; ++n)
        prefixes.append(code.left(n));
    return prefixes;
}

// The largest number an own part of `width` digits holds (capped for wide parts).
long MaxOwnNumber(int width)
{
    // Width 2 gives 99. From width 9 on the result stays 999999999, which a 32-bit long still
    // holds.
    long max = 1;
    for (int i = 0; i < width && i < 9; ++i)
        max *= 10;
    return max - 1;
}

} // namespace

// Null stands for the current unit. A pointer to an empty text is taken as it is and means the
// public records, so the two must not be exchanged.
QString CKxTab::UnitOrCurrent(const QString* unit)
{
    return unit ? *unit : GetCurrentUnitCode();
}

// ----- Where clauses --------------------------------------------------------------------

QString CKxTab::KeyConditions(CKxDatabase* db) const
{
    QStringList parts;
    // A key id without a column is passed over, and a table without keys gives an empty text,
    // which the callers leave out of the clause.
    for (const int id : Layout().keyIds) {
        const KxTabColumn* c = Layout().Column(id);
        if (c)
            parts.append(c->name + u'=' + GetValueLiteral(id, db));
    }
    return parts.join(QStringLiteral(" And "));
}

// A negative mode, or a table without a unit column, sets no restriction. Mode 0 takes the unit's
// own records and the public ones, whose HDO is empty. Other modes take the public ones and every
// unit whose code begins with this one; there an empty unit means no restriction at all.
QString CKxTab::UnitCondition(const QString* unit, int unitMode, CKxDatabase* db) const
{
    if (unitMode < 0 || Layout().unitId < 0)
        return QString();
    const QString code = UnitOrCurrent(unit);
    if (unitMode == 0) {
        const QString own = QStringLiteral("HDO=") + KxSqlLiteral(code, db);
        // The brackets are needed because callers join this with And, which binds tighter than Or:
        // without them public records would pass whatever the other conditions say.
        return code.isEmpty() ? own : u'(' + own + QStringLiteral(" Or HDO='')");
    }
    if (code.isEmpty())
        return QString();
    return QStringLiteral("(HDO='' Or HDO Like ") + KxLikePrefix(code, db) + u')';
}

// Joins the key conditions, the match on the code or parent column and the unit condition, with
// the values of the current record, which must be set beforehand. A negative match mode leaves the
// match out. With `keyValues` the matched text goes in as marks, while keys and unit stay
// literals; the list must be bound in the order it was filled.
QString CKxTab::BuildWhere(int join, bool parentKey, int matchMode, const QString* unit, int unitMode,
                           CKxDatabase* db, QVariantList* keyValues) const
{
    const KxTabLayout& l = Layout();
    QStringList parts;
    const QString keys = KeyConditions(db);
    if (!keys.isEmpty())
        parts.append(keys);

    const int id = parentKey ? l.parentId : l.codeId;
    const KxTabColumn* key = l.Column(id);
    if (key && matchMode >= 0) {
        // A column id divided by 1000 gives its value group. Marks are used for text columns; a
        // numeric code stays a literal even when `keyValues` is given.
        const bool marked = keyValues && id / 1000 == KX_TEXT;
        // The key's value as a literal or as a mark with its value kept.
        const auto value = [&](const QString& text) {
            if (!marked)
                return KxSqlLiteral(text, db);
            keyValues->append(text);
            return QStringLiteral("?");
        };
        // Every mode above 0 becomes a prefix match on a text column. On a numeric column there is
        // no prefix, so those modes fall through to plain equality.
        if (matchMode > 0 && id / 1000 == KX_TEXT) {
            const QString prefix = TextValue(id);
            const CKxDatabase* target = db ? db : KxContext().GetDatabase();
            QString c;
            if (marked && target && target->OrdersTextsByCode() && !prefix.isEmpty()) {
                // A server plans a kept statement once for all its values, and a Like of a
                // bound pattern is served by no index: in a book ordered by the characters'
                // codes the texts that begin with the prefix are a range (a server's Like is
                // case-sensitive, so the two are one), which the index on the code seeks.
                // (One mark a statement: the values are kept in the marks' order.)
                c = key->name + QStringLiteral(">=") + value(prefix);
                // The highest code point after the prefix closes the range: for prefix 1002, the
                // code 100203 lies below the bound and 1003 above it.
                c += QStringLiteral(" And ") + key->name + QStringLiteral("<")
                     + value(prefix + QStringLiteral("\U0010FFFF"));
            } else {
                c = key->name + QStringLiteral(" Like ")
                    + (marked ? KxBoundLikePrefix(prefix, keyValues) : KxLikePrefix(prefix, db));
                // A data file's Like is served by no index: the same codes also as a range, which
                // the index on the code seeks. Without letters the Like's case rule cannot widen it.
                if (target && !target->IsServer() && !prefix.isEmpty()
                    && std::none_of(prefix.begin(), prefix.end(), [](QChar ch) {
                           return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z');
                       })) {
                    // These two marks follow the Like's in the text, so their values must be
                    // appended after its value. The range narrows the search without changing the
                    // result, since the Like stays in the condition.
                    c += QStringLiteral(" And ") + key->name + QStringLiteral(">=") + value(prefix);
                    c += QStringLiteral(" And ") + key->name + QStringLiteral("<")
                         + value(prefix + QStringLiteral("\U0010FFFF"));
                }
            }
            // A prefix match includes the record that has the prefix itself as its code; for
            // descendants it is taken out again.
            if (matchMode == MATCH_DESCENDANTS)
                c += QStringLiteral(" And ") + key->name + QStringLiteral("<>") + value(prefix);
            parts.append(c);
        } else {
            parts.append(key->name + u'=' + (marked ? value(TextValue(id)) : GetValueLiteral(id, db)));
        }
    }

    const QString units = UnitCondition(unit, unitMode, db);
    if (!units.isEmpty())
        parts.append(units);
    return JoinPrefixed(join, parts.join(QStringLiteral(" And ")));
}

// Join 0 gives the condition without a keyword, so that callers can wrap it in Not(...).
QString CKxTab::ExactCondition(const QString* unit, CKxDatabase* db) const
{
    return BuildWhere(0, false, MATCH_KEY, unit, 0, db);
}

// With `exclude` the record whose code the current record holds is left out of the match. The
// exclusion tests the code column even when the match itself is on the parent column, as in
// counting a record's siblings without the record.
QString CKxTab::BuildWhereEx(bool exclude, int join, bool parentKey, int matchMode, const QString* unit,
                             int unitMode, CKxDatabase* db) const
{
    if (!exclude)
        return BuildWhere(join, parentKey, matchMode, unit, unitMode, db);
    const QString whole = QStringLiteral("Not(") + ExactCondition(unit, db) + u')'
        + BuildWhere(2, parentKey, matchMode, unit, unitMode, db);
    return JoinPrefixed(join, whole);
}

// ----- Selects --------------------------------------------------------------------------

int CKxTab::SelectRecords(CKxDatabase* db, int variant, const QString& where, const QString& order,
                          CKxTabArray* records)
{
    // A failed read and an empty result both return 0 here; SelectRecordsWith tells them apart.
    // The current record is overwritten by the first record found.
    return ReadRecords(db, variant, where, order, QStringList(), records, nullptr, nullptr);
}

// `extras` are integer expressions selected beside the record's own columns, and `extraValues`
// receives one list per row read. The result tells whether the statement ran: no rows is still
// true.
bool CKxTab::SelectRecordsWith(CKxDatabase* db, int variant, const QString& where, const QString& order,
                               const QStringList& extras, CKxTabArray& records, QList<QList<int>>& extraValues,
                               const QVariantList& params)
{
    bool ok = true;
    ReadRecords(db, variant, where, order, extras, &records, &extraValues, &ok, params);
    return ok;
}

// With `records` every row is read and the first becomes the current record; without it one row is
// read into the current record. When the statement fails or finds nothing, the current record
// keeps its values. `ok` is set to false on failure and otherwise not touched, so the caller must
// set it to true first.
int CKxTab::ReadRecords(CKxDatabase* db, int variant, const QString& where, const QString& order,
                        const QStringList& extras, CKxTabArray* records, QList<QList<int>>* extraValues, bool* ok,
                        const QVariantList& params)
{
    const KxTabLayout& l = Layout();
    if (records)
        records->RemoveAll();
    if (extraValues)
        extraValues->clear();
    QString orderText = order;
    if (orderText.isEmpty() && l.codeId >= 0)
        orderText = QStringLiteral("Order By ") + l.codeColumn;

    QStringList select;
    // The id lists grow in step with the select list, so position i of a list is column i of its
    // kind in the recordset. Choice columns are stored as texts and are read together with them.
    QList<int> intIds, numIds, textIds;
    for (int g = 0; g < 4; ++g) {
        for (const KxTabColumn& c : l.groups[g]) {
            if (!c.stored)
                continue;
            if (g == KX_INT) {
                select.append(c.name);
                intIds.append(c.id);
            } else if (g == KX_NUM) {
                select.append(c.name);
                numIds.append(c.id);
            } else {
                // The recordset takes the trailing blanks off: a server's rtrim of every padded
                // text would cost more than the read.
                select.append(c.name);
                textIds.append(c.id);
            }
        }
    }
    if (select.isEmpty())
        return 0;
    // The extra integers follow the record's own: the recordset reads integers first.
    const int ownInts = int(intIds.size());
    // With 3 own integers and 2 extras, the extras take positions 3 and 4 of the select list,
    // ahead of the first number column.
    for (int i = 0; i < extras.size(); ++i)
        select.insert(ownInts + i, extras.at(i));

    CKxRecordset rs(ownInts + int(extras.size()), int(numIds.size()), int(textIds.size()), db);
    const QString sql = QStringLiteral("Select %1 From %2 %3 %4")
                            .arg(select.join(u','), GetTableName(variant), where, orderText);
    if (!rs.Open(sql, QString(), params)) {
        if (ok)
            *ok = false;
        return 0;
    }
    if (rs.IsEOF())
        return 0;

    // Cleared after the statement has succeeded, so that a failed or empty read does not cost the
    // caller the record. Columns that are not stored start empty.
    ClearValues();
    int count = 0;
    while (!rs.IsEOF()) {
        for (int i = 0; i < intIds.size(); ++i)
            IntValue(intIds.at(i)) = rs.GetInt(i);
        for (int i = 0; i < numIds.size(); ++i)
            NumValue(numIds.at(i)) = rs.GetDouble(i);
        for (int i = 0; i < textIds.size(); ++i) {
            const int id = textIds.at(i);
            // A choice that is no number falls back to -1. ValueListText does the reverse and
            // writes a negative choice as an empty text.
            if (id / 1000 == KX_TEXT)
                TextValue(id) = rs.GetString(i);
            else
                Group3Value(id) = TextToInt(rs.GetString(i), -1);
        }
        if (extraValues) {
            QList<int> values;
            for (int i = 0; i < extras.size(); ++i)
                values.append(rs.GetInt(ownInts + i));
            extraValues->append(values);
        }
        ++count;
        if (records) {
            // The current record serves as the buffer for each row, and the array receives it
            // before the next row overwrites it.
            records->Add(*this);
            rs.MoveNext();
            continue;
        }
        rs.MoveNext();
        // Without an array the result 2 stands for more than one row; it is no exact count.
        // Callers can use it to notice an ambiguous match without reading on.
        if (!rs.IsEOF())
            count = 2;
        break;
    }
    // The recordset is closed before AfterLoad runs, since that is handed the same database.
    rs.Close();

    if (records) {
        AfterLoad(db, variant, *records);
        if (!records->IsEmpty())
            CopyValuesFrom(records->ElementAt(0));
    } else {
        // A single record goes through a temporary array, so that AfterLoad treats it just like
        // the records of a list.
        CKxTabArray one;
        one.Add(*this);
        AfterLoad(db, variant, one);
        if (!one.IsEmpty())
            CopyValuesFrom(one.ElementAt(0));
    }
    // This is the number of rows read, taken before AfterLoad was given the array.
    return count;
}

// The conditions come from the values now in the record: keys, and code or parent. Without
// `records` the row found replaces the current record.
int CKxTab::SelectWhere(CKxDatabase* db, int variant, CKxTabArray* records, bool parentKey, int matchMode,
                        const QString* unit, int unitMode, const QString& order, bool* ok)
{
    if (ok)
        *ok = true;
    const QString where = BuildWhere(1, parentKey, matchMode, unit, unitMode, db);
    QString orderText = order;
    if (orderText.isEmpty() && Layout().codeId >= 0)
        orderText = QStringLiteral("Order By ") + Layout().codeColumn;
    if (!records)
        return ReadRecords(db, variant, where, orderText, QStringList(), nullptr, nullptr, ok);
    // ReadRecords leaves its first row in the current record; with an array the caller gets its
    // own values back instead.
    const CKxTab keep(*this);
    const int n = ReadRecords(db, variant, where, orderText, QStringList(), records, nullptr, ok);
    CopyValuesFrom(keep);
    return n;
}

// Writes `key` into the parent value for children and into the code value otherwise, so the
// current record is changed even when nothing is found. Work on a clone where the record is still
// needed.
int CKxTab::LoadByKey(CKxDatabase* db, int variant, const QString& key, CKxTabArray* records, int matchMode,
                      const QString* unit, int unitMode, const QString& order, bool* ok)
{
    if (ok)
        *ok = true;
    if (matchMode == MATCH_CHILDREN) {
        // Without a parent column every record is a child of the top and none of a record.
        if (Layout().parentId < 0) {
            if (key.isEmpty())
                return SelectWhere(db, variant, records, false, -1, unit, unitMode, order, ok);
            if (records)
                records->RemoveAll();
            return 0;
        }
        // The children are the records whose parent column equals the key exactly; deeper
        // descendants have another parent and do not match.
        ParentValue() = key;
        return SelectWhere(db, variant, records, true, MATCH_KEY, unit, unitMode, order, ok);
    }
    CodeValue() = key;
    if (matchMode != MATCH_LEAVES && matchMode != MATCH_PARENTS)
        return SelectWhere(db, variant, records, false, matchMode, unit, unitMode, order, ok);

    // Leaves and parents are not told apart in SQL: the whole branch is read and then filtered.
    // The rows go straight into the caller's array when there is one.
    CKxTabArray local;
    CKxTabArray& rows = records ? *records : local;
    SelectWhere(db, variant, &rows, false, MATCH_BRANCH, unit, unitMode, order, ok);
    // In code order a record is a parent exactly when the next record's code begins with its code.
    const int n = rows.GetSize();
    std::vector<bool> keep(size_t(n), false);
    // For the codes 1, 1002, 100201, 1405 the first two are parents and the last two leaves. The
    // test looks at the next row alone, so an `order` other than by code would spoil it. The last
    // row has no successor and counts as a leaf.
    for (int i = 0; i < n; ++i) {
        const bool parent = i + 1 < n && rows[i + 1].CodeValue().startsWith(rows[i].CodeValue());
        keep[size_t(i)] = matchMode == MATCH_LEAVES ? !parent : parent;
    }
    rows.KeepFlagged(keep);
    return rows.GetSize();
}

int CKxTab::LoadByKeyDefault(CKxDatabase* db, const QString& key, CKxTabArray* records, int matchMode,
                             const QString* unit, int unitMode)
{
    return LoadByKey(db, 0, key, records, matchMode, unit, unitMode);
}

// Counts by the values now in the record. With `exclude` the record of the current code is not
// counted.
int CKxTab::CountWhere(CKxDatabase* db, int variant, bool exclude, bool parentKey, int matchMode,
                       const QString* unit, int unitMode, bool* ok)
{
    const QString sql = QStringLiteral("Select Count(*) From %1 %2")
                            .arg(GetTableName(variant), BuildWhereEx(exclude, 1, parentKey, matchMode, unit, unitMode, db));
    return db->QueryInt(sql, QString(), QVariantList(), ok);
}

int CKxTab::CountByKey(CKxDatabase* db, int variant, const QString& key, int matchMode, const QString* unit,
                       int unitMode)
{
    // These two modes have no where clause of their own, so the rows are loaded and counted, and
    // the current record is restored. The other modes below leave `key` behind in the parent or
    // code value, which is why PasteItem counts on a clone.
    if (matchMode == MATCH_LEAVES || matchMode == MATCH_PARENTS) {
        const CKxTab keep(*this);
        CKxTabArray local;
        const int n = LoadByKey(db, variant, key, &local, matchMode, unit, unitMode);
        CopyValuesFrom(keep);
        return n;
    }
    if (matchMode == MATCH_CHILDREN) {
        ParentValue() = key;
        return CountWhere(db, variant, false, true, MATCH_KEY, unit, unitMode);
    }
    CodeValue() = key;
    return CountWhere(db, variant, false, false, matchMode, unit, unitMode);
}

int CKxTab::CountByKeyDefault(CKxDatabase* db, const QString& key, int matchMode, const QString* unit, int unitMode)
{
    return CountByKey(db, 0, key, matchMode, unit, unitMode);
}

// ----- Maxima and code proposals ---------------------------------------------------------

int CKxTab::LoadMaxCode(CKxDatabase* db, int variant, bool parentKey, bool exclude, const QString* unit)
{
    // Puts the largest code that matches into the code value. A result of 0 means there was none,
    // and the code value is then unchanged. The unit scope is the unit's own and the public
    // records, so another unit may hold a larger code.
    const KxTabLayout& l = Layout();
    if (l.codeId < 0)
        return 0;
    const QString expression = QStringLiteral("max(%1) From %2 %3")
                                   .arg(l.codeColumn, GetTableName(variant),
                                        BuildWhereEx(exclude, 1, parentKey, MATCH_KEY, unit, 0, db));
    int count = 0;
    switch (l.codeId / 1000) {
    case KX_INT:
    case KX_CHOICE: {
        const int value = db->QueryIntAndCount(expression, QString(), &count);
        // A largest code below 1 is reported as none, so a table whose one code is 0 looks empty
        // here.
        if (value < 1)
            return 0;
        if (l.codeId / 1000 == KX_INT)
            IntValue(l.codeId) = value;
        else
            Group3Value(l.codeId) = value;
        return count;
    }
    case KX_TEXT: {
        // A Char column pads its values with blanks; left on, they would count towards the code's
        // width in SuggestNextCode.
        const QString value = TrimTrailingChars(db->QueryStringAndCount(expression, QString(), &count, 255),
                                                QStringLiteral(" "));
        if (value.isEmpty())
            return 0;
        TextValue(l.codeId) = value;
        return count;
    }
    default:
        return 0;
    }
}

bool CKxTab::CodeExistsAnywhere(CKxDatabase* db, int variant) const
{
    if (Layout().codeId < 0)
        return false;
    // Every unit: a code private to another unit cannot be given to a public record.
    const QString sql = QStringLiteral("Select Count(*) From %1 %2")
                            .arg(GetTableName(variant), BuildWhere(1, false, MATCH_KEY, nullptr, -1, db));
    return db->QueryInt(sql) > 0;
}

// The first own part of `width` digits under `parent`, from `candidate` up and then from
// `first` up, that no record of any unit has; empty when the level is full.
QString CKxTab::FreeCodeAfter(CKxDatabase* db, int variant, const QString& parent, int width, int first,
                              int candidate) const
{
    const KxTabLayout& l = Layout();
    QStringList codes;
    // Codes of other lengths under the parent, such as its grandchildren, are left out by the
    // length test. The statement has no unit or key condition, so a number used anywhere in the
    // table counts as taken.
    const QString sql = QStringLiteral("Select rtrim(%1) From %2 Where %1 Like %3 And Len(Rtrim(%1))=%4")
                            .arg(l.codeColumn, GetTableName(variant), KxLikePrefix(parent, db),
                                 QString::number(parent.size() + width));
    db->QueryStringColumns(sql, &codes, 1);
    QSet<QString> used(codes.begin(), codes.end());
    const long max = MaxOwnNumber(width);
    // Under 1002 with width 2 and candidate 5, used codes 100205 and 100206 give 100207. When all
    // from 05 to 99 are taken, the second loop tries from `first` up to 04.
    for (long n = candidate; n <= max; ++n) {
        const QString code = parent + ZeroPadInt(int(n), width);
        if (!used.contains(code))
            return code;
    }
    for (long n = first; n < candidate && n <= max; ++n) {
        const QString code = parent + ZeroPadInt(int(n), width);
        if (!used.contains(code))
            return code;
    }
    return QString();
}

// Proposes a code for a new record from the parent and key values already set, and leaves it in
// the code value. Tables without CODE_DIGITS keep the code they have. A text code comes back empty
// when no free number is left, so callers must expect that.
void CKxTab::SuggestNextCode(CKxDatabase* db, int variant, const QString* unit)
{
    const KxTabLayout& l = Layout();
    const int flags = l.codeFlags;
    if (!(flags & CODE_DIGITS) || l.codeId < 0)
        return;
    const int group = l.codeId / 1000;
    const int first = (flags & CODE_FROM_ZERO) ? 0 : 1;
    const QString parent = HasParentColumn() ? ParentValue() : QString();

    if (group == KX_INT || group == KX_CHOICE) {
        int& value = group == KX_INT ? IntValue(l.codeId) : Group3Value(l.codeId);
        // `value` refers to the same field that LoadMaxCode fills, so it holds the largest code by
        // the time 1 is added: 7 gives 8. If 0 is the sole code and CODE_FROM_ZERO is set, `first`
        // is 0 and taken, and the step below arrives at 0 + 1 = 1.
        value = LoadMaxCode(db, variant, true, false, unit) > 0 ? value + 1 : first;
        if (CodeExistsAnywhere(db, variant)) {
            // Taken in another unit: past the largest code of every unit is free.
            const QString all = QStringLiteral("max(%1) From %2 %3")
                                    .arg(l.codeColumn, GetTableName(variant),
                                         BuildWhere(1, true, MATCH_KEY, nullptr, -1, db));
            value = db->QueryIntAndCount(all) + 1;
        }
        return;
    }
    if (group != KX_TEXT)
        return;

    QString code;
    int width = 0;
    long number = first;
    if (LoadMaxCode(db, variant, true, false, unit) > 0) {
        const QString max = CodeValue();
        if (flags & CODE_LEVELS) {
            // Just the part after the parent is counted up, and its width is kept: 100207 under
            // 1002 gives 07, then 8 at width 2, hence 100208.
            const QString own = max.mid(parent.size());
            width = int(own.size());
            number = TextToLong(own) + 1;
            code = parent + ZeroPadInt(int(number), width);
        } else {
            // Without levels the whole code is the number, so 0007 gives 0008.
            width = int(max.size());
            number = TextToLong(max) + 1;
            code = ZeroPadInt(int(number), width);
        }
    } else if (flags & CODE_LEVELS) {
        // There is no code to count from in this unit's reach. The width then follows the longest
        // code of the level, for which GetLevelCodeLength looks at every unit.
        const int longest = GetLevelCodeLength(db, variant, false, false, nullptr);
        width = HasParentColumn() ? longest - int(parent.size()) : longest;
        if (width < 1) {
            const CKxTab keep(*this);
            // A trial code under the parent makes the parent itself one of the proper prefixes, so
            // LoadAncestors returns the number of stored levels above the new code, the class
            // level included. It also overwrites the current record, which is why the record is
            // kept and restored.
            CodeValue() = parent + u'1';
            const int level = LoadAncestors(db, variant, nullptr, false, nullptr, true, false, nullptr);
            CopyValuesFrom(keep);
            if (level > 0) {
                width = GetLevelWidth(level);
            } else if (HasClassLevel(variant)) {
                // At the top of a table with a class level, the code is a single digit and
                // counting starts at 0.
                width = 1;
                number = 0;
            } else {
                width = GetLevelWidth(0);
            }
        }
        code = parent + ZeroPadInt(int(number), width);
    } else {
        width = 1;
        code = ZeroPadInt(int(number), width);
    }

    // Never a code that a record of any unit has.
    CodeValue() = code;
    if (CodeExistsAnywhere(db, variant)) {
        const QString prefix = (flags & CODE_LEVELS) ? parent : QString();
        // The search begins at the proposed number and wraps round to `first`. Without levels the
        // prefix is empty, so whole codes of the same width are compared.
        code = FreeCodeAfter(db, variant, prefix, width, first, int(qMin<long>(number, MaxOwnNumber(width))));
    }
    CodeValue() = code;
}

// Returns the length of whole codes, parent included, or 0 for a table without levels. A caller
// that wants the own width subtracts the parent's length, as PasteItem and SuggestNextCode do.
// Neither unit nor keys restrict the search; `excluded` takes one record out of it.
int CKxTab::GetLevelCodeLength(CKxDatabase* db, int variant, bool descendants, bool numericLength,
                               const CKxTab* excluded)
{
    const KxTabLayout& l = Layout();
    if (!(l.codeFlags & CODE_LEVELS) || l.codeId < 0)
        return 0;
    const QString table = GetTableName(variant);
    const QString exclusion = excluded ? QStringLiteral("Not(") + excluded->ExactCondition(nullptr, db) + u')'
                                       : QString();
    const bool textParent = l.parentId / 1000 == KX_TEXT && l.parentId >= 0;
    QString where;
    QString parent;
    if (textParent) {
        parent = ParentValue();
        // `descendants` looks at the whole branch below the parent. With CODE_LEVEL_BY_LEN all
        // parents of the same length count as one level, so children of 1405 set the width for a
        // still empty 1002. Otherwise just the parent's own children count.
        if (descendants)
            where = QStringLiteral("Where %1 Like %2").arg(l.parentColumn, KxLikePrefix(parent, db));
        else if (l.codeFlags & CODE_LEVEL_BY_LEN)
            where = QStringLiteral("Where Len(Rtrim(%1))=%2").arg(l.parentColumn, QString::number(parent.size()));
        else
            where = QStringLiteral("Where %1=%2").arg(l.parentColumn, KxSqlLiteral(parent, db));
        if (!exclusion.isEmpty())
            where += QStringLiteral(" And ") + exclusion;
    } else if (!exclusion.isEmpty()) {
        where = QStringLiteral("Where ") + exclusion;
    }

    int count = 0;
    // Measures the largest code without the leading zeros of its own part: 100207 under 1002
    // leaves 07, read as 7, so the result is 1 + 4 = 5 and not 6.
    if (numericLength && !descendants) {
        const QString max = TrimTrailingChars(
            db->QueryStringAndCount(QStringLiteral("Max(%1) From %2 %3").arg(l.codeColumn, table, where), QString(),
                                    &count),
            QStringLiteral(" "));
        if (count < 1 || max.isEmpty())
            return 0;
        const QString own = max.mid(parent.size());
        return int(QString::number(TextToLong(own)).size() + parent.size());
    }
    return db->QueryIntAndCount(QStringLiteral("Max(Len(Rtrim(%1))) From %2 %3").arg(l.codeColumn, table, where),
                                QString(), &count);
}

// ----- Ancestors ------------------------------------------------------------------------

int CKxTab::LoadAncestors(CKxDatabase* db, int variant, CKxTabArray* records, bool includeSelf, QString* path,
                          bool keepClassLevel, bool relativeCodes, int* stored)
{
    const KxTabLayout& l = Layout();
    // This return comes before any output is touched: `records`, `path`, `stored` and the current
    // record keep what they held.
    if (!HasParentColumn() || l.codeId / 1000 != KX_TEXT || l.codeId < 0 || CodeValue().isEmpty())
        return 0;
    if (stored)
        *stored = 1;
    if (path)
        path->clear();

    CKxTabArray local;
    CKxTabArray& chain = records ? *records : local;
    chain.RemoveAll();
    // SelectRecords overwrites the current record, so the clone is what can still be appended as
    // the record itself.
    const std::unique_ptr<CKxTab> self(Clone());
    const QString code = CodeValue();
    const QStringList prefixes = CodePrefixes(code, includeSelf);
    if (!prefixes.isEmpty()) {
        // The stored codes that this code begins with, matched as whole codes.
        const QString unit = UnitValue();
        // Match mode -1 adds just the keys and the unit scope; the code is matched by the In list.
        const QString where = QStringLiteral("Where %1 In %2").arg(l.codeColumn, KxSqlInList(prefixes, db))
            + BuildWhere(2, false, -1, &unit, 0, db);
        // A prefix sorts before every longer code that begins with it, so code order runs from the
        // top level down. The steps below depend on that.
        SelectRecords(db, variant, where, QStringLiteral("Order By ") + l.codeColumn, &chain);
    }
    // The record itself is missing from the table. It still ends the chain with the values it came
    // with, and `stored` tells the caller that it was not found.
    if (includeSelf && (chain.IsEmpty() || chain.Last().CodeValue() != code)) {
        if (stored)
            *stored = 0;
        chain.Add(*self);
    }
    if (HasClassLevel(variant) && !keepClassLevel && !chain.IsEmpty())
        chain.RemoveAt(0);
    if (relativeCodes) {
        // Runs from the end so that each predecessor still has its whole code: 1, 1002, 100203
        // become 1, 002, 03. From the front, the cut would use lengths already shortened.
        for (int i = chain.GetSize() - 1; i > 0; --i)
            chain[i].CodeValue() = chain[i].CodeValue().mid(chain[i - 1].CodeValue().size());
    }
    // The current record becomes the last of the chain: the record itself with `includeSelf`,
    // otherwise its nearest stored ancestor. It has the shortened code if `relativeCodes` was
    // asked for.
    if (chain.IsEmpty())
        ClearValues();
    else
        CopyValuesFrom(chain.Last());
    if (path) {
        QStringList names;
        for (const CKxTab& r : chain)
            names.append(r.NameValue());
        *path = names.join(u'/');
    }
    return chain.GetSize();
}

int CKxTab::LoadCodeInUnit(CKxDatabase* db, int variant, const QString& code, const QString* unit,
                           CKxTabArray* records, bool includeSelf, QString* path, bool keepClassLevel,
                           bool relativeCodes, int* stored)
{
    CodeValue() = code;
    // LoadAncestors takes the unit from the record and not from a parameter, so it has to be set
    // here first.
    if (Layout().unitId >= 0)
        UnitValue() = UnitOrCurrent(unit);
    return LoadAncestors(db, variant, records, includeSelf, path, keepClassLevel, relativeCodes, stored);
}

int CKxTab::CheckCode(CKxDatabase* db, int variant, const QString* code, const QString* unit, bool keepClassLevel,
                      bool relativeCodes, int* stored, CKxTabArray* records)
{
    // A copy is needed because loading overwrites the code value. Null means that the record's own
    // code is checked.
    const QString text = code ? *code : CodeValue();
    QString path;
    const int n = LoadCodeInUnit(db, variant, text, unit, records, true, &path, keepClassLevel, relativeCodes, stored);
    // The name becomes the whole path, its levels joined by '/', so the record should not be
    // written back in this state. A code that was not accepted leaves the name alone.
    if (n != 0)
        NameValue() = path;
    return n;
}

int CKxTab::CheckCode(CKxDatabase* db, const QString* code, const QString* unit, int* stored)
{
    return CheckCode(db, 0, code, unit, false, false, stored, nullptr);
}

// ----- Names and mnemonics ----------------------------------------------------------------

int CKxTab::FindSameName(CKxDatabase* db, int variant, CKxTabArray* records, bool exclude, const CKxTab* excluded,
                         QString* message)
{
    // `message` is a template on entry and is expanded in place, whether or not a record is found.
    if (message)
        *message = ExpandTemplateText(variant, *message);
    const KxTabLayout& l = Layout();
    if (l.nameId < 0)
        return 0;
    // Equal names are looked for under the same parent and keys, among the current unit's own and
    // the public records. The same name under another parent is no match.
    QString where = QStringLiteral("Where %1=%2").arg(l.nameColumn, KxSqlLiteral(NameValue(), db))
        + BuildWhere(2, true, MATCH_KEY, nullptr, 0, db);
    // A record being edited would otherwise find itself.
    if (exclude && excluded)
        where += QStringLiteral(" And Not(") + excluded->ExactCondition(nullptr, db) + u')';
    // The first record found replaces the current one, name and parent included; a caller that
    // still needs them must keep a copy.
    return SelectRecords(db, variant, where, QString(), records);
}

int CKxTab::SearchByMnemonic(CKxDatabase* db, int variant, const QString& text, CKxTabArray* records,
                             const QString* unit, int unitMode)
{
    const KxTabLayout& l = Layout();
    if (l.mnemonicId < 0) {
        if (records)
            records->RemoveAll();
        return 0;
    }
    // The server and the data file name the function differently. The pattern is given the same
    // function as the column, so that case does not matter.
    const QString upper = db->IsServer() ? QStringLiteral("Upper") : QStringLiteral("UCase");
    const QString where = QStringLiteral("Where %1(ZJM) Like %2").arg(upper, KxLikeContains(text, upper, db))
        + BuildWhere(2, false, -1, unit, unitMode, db);
    QString order = QStringLiteral("Order By ");
    // Ordering by unit first puts the public records, whose unit is empty, ahead of the units'
    // own; within a unit the code decides.
    if (l.unitRestricted)
        order += QStringLiteral("HDO,");
    order += l.codeColumn;
    return SelectRecords(db, variant, where, order, records);
}

bool CKxTab::ClearAncestorMnemonics(CKxDatabase* db, int variant)
{
    const KxTabLayout& l = Layout();
    if (l.mnemonicId < 0 || !HasParentColumn() || l.codeId < 0)
        return true;
    // Just the proper prefixes are taken, so the record's own mnemonic stays. For code 1002 that
    // is 1, 10 and 100; those that are no stored codes change nothing.
    const QStringList prefixes = CodePrefixes(CodeValue(), false);
    if (prefixes.isEmpty())
        return true;
    // The record's unit scope and no key condition: an ancestor's mnemonic goes under every
    // key value (every year's copy of the code) alike.
    const QString unit = UnitValue();
    const QString units = UnitCondition(&unit, 0, db);
    const QString sql = QStringLiteral("Update %1 Set ZJM='' Where ZJM<>'' And %2 In %3")
                            .arg(GetTableName(variant), l.codeColumn, KxSqlInList(prefixes, db))
        + JoinPrefixed(2, units);
    // The test for a non-empty ZJM in the statement keeps rows that are already cleared from being
    // written again.
    return db->ExecuteWithOptions(sql, QString(), kExecOptions, true);
}

bool CKxTab::AfterInsert(CKxDatabase*, int)
{
    return true;
}

// ----- Writes ---------------------------------------------------------------------------

// The stored columns and their values as the insert and the update bind them; texts are cut
// to their width, and the record keeps the cut text. Doubles go as doubles, never as texts.
QString CKxTab::ValueListText(CKxDatabase*, QStringList* names, QVariantList* values)
{
    // Names and values are appended in step, one pair per stored column. Both callers rely on
    // this, because mark i is bound to value i.
    for (int g = 0; g < 4; ++g) {
        for (const KxTabColumn& c : Layout().groups[g]) {
            if (!c.stored)
                continue;
            switch (g) {
            case KX_INT:
                values->append(IntValue(c.id));
                break;
            case KX_NUM:
                values->append(NumValue(c.id));
                break;
            case KX_TEXT: {
                // This is a reference into the record, which is how the cut text ends up there as
                // well.
                QString& text = TextValue(c.id);
                if (c.width > 0)
                    text = GbkLeft(text, c.width);
                // An empty text is stored as '', never as NULL.
                values->append(text.isNull() ? QStringLiteral("") : text);
                break;
            }
            default: {
                // An unset choice is negative and is stored as an empty text; ReadRecords turns
                // that back into -1.
                const int choice = Group3Value(c.id);
                values->append(choice < 0 ? QStringLiteral("") : QString::number(choice));
                break;
            }
            }
            names->append(c.name);
        }
    }
    return names->join(u',');
}

bool CKxTab::InsertRecord(CKxDatabase* db, int variant, int options)
{
    // A text wider than its column is refused rather than stored cut short.
    if (!TextTooWide().isEmpty())
        return false;
    // The width check above has to come before this: ValueListText cuts the texts in the record,
    // after which nothing would be too wide any more.
    QStringList names;
    QVariantList values;
    ValueListText(db, &names, &values);
    QStringList marks;
    for (int i = 0; i < names.size(); ++i)
        marks.append(QStringLiteral("?"));
    const QString sql = QStringLiteral("Insert Into %1(%2) Values(%3)")
                            .arg(GetTableName(variant), names.join(u','), marks.join(u','));
    return db->Execute(sql, QString(), values, options, true);
}

// Writes the current values over the row that `stored` describes. Keys, code and unit are part of
// the written columns, so a record can be given a new code this way, as long as `stored` still has
// the old ones.
bool CKxTab::UpdateRecord(CKxDatabase* db, int variant, const CKxTab& stored, int options)
{
    if (!TextTooWide().isEmpty())
        return false;
    QStringList names;
    QVariantList values;
    ValueListText(db, &names, &values);
    // The marks stand in the Set part alone. The where clause is built with literals, so the
    // values need no entries after the columns'.
    QStringList set;
    for (const QString& name : std::as_const(names))
        set.append(name + QStringLiteral("=?"));
    // The stored record is found in its own unit, whatever unit is current.
    QString where = stored.BuildWhere(1, false, MATCH_KEY, nullptr, -1, db);
    // BuildWhere leaves the unit out here, as its mode 0 would also match a public record of the
    // same code. The exact condition is added instead, opening the clause if it is still empty.
    if (Layout().unitId >= 0) {
        const QString unit = stored.UnitValue();
        where += AppendUnitExactCondition(where.isEmpty() ? 1 : 2, &unit);
    }
    const QString sql = QStringLiteral("Update %1 Set %2 %3").arg(GetTableName(variant), set.join(u','), where);
    // A statement that runs but finds no row counts as a failure: the stored record has gone or
    // changed its code meanwhile.
    return db->Execute(sql, QString(), values, options, true) && db->GetRecordsAffected() > 0;
}

bool CKxTab::CreateTable(CKxDatabase* db, int variant, const QString& table)
{
    const QString name = table.isEmpty() ? GetTableName(variant) : table;
    // A table that already exists, or a variant without a table name, counts as success. Its
    // columns are not compared with the layout.
    if (name.isEmpty() || db->TableExists(name))
        return true;
    const KxTabLayout& l = Layout();
    const bool file = !db->IsServer();
    QStringList columns;
    for (const int g : {KX_TEXT, KX_CHOICE, KX_INT, KX_NUM}) {
        for (const KxTabColumn& c : l.groups[g]) {
            if (!c.stored)
                continue;
            QString type;
            if (g == KX_INT) {
                type = file ? QStringLiteral(" Long") : QStringLiteral(" INT");
            } else if (g == KX_NUM) {
                // Words 3 and 4 of the column's definition give the size: 12 and 2 make
                // Numeric(12,2), and a missing fourth word makes Numeric(12,0). Of the fourth word
                // the last character is used.
                const QString decimals = c.Word(4);
                type = file ? QStringLiteral(" Double")
                            : QStringLiteral(" Numeric(%1,%2)").arg(c.Word(3), decimals.isEmpty() ? QStringLiteral("0")
                                                                                                   : decimals.right(1));
            } else {
                // Choice columns are created as text too, matching how ValueListText writes them.
                type = QStringLiteral(" Char(%1)").arg(c.Word(3));
            }
            columns.append(c.name + type);
        }
    }
    // The table and its indexes together: a half-made table would never be made again.
    CKxTransaction tx(db);
    if (!tx.IsActive()
        || !db->ExecuteWithOptions(QStringLiteral("Create Table %1(%2)").arg(name, columns.join(u',')), QString(), kExecOptions,
                        true))
        return false;

    // The leading columns are the ones that BuildWhere usually fixes by value: the unit, then each
    // key. The code or parent column follows them, so a table with a unit and one key is indexed
    // by unit, key and code.
    QStringList indexColumns;
    if (IsUnitRestricted())
        indexColumns.append(QStringLiteral("HDO"));
    for (int k = 0; k < l.keyIds.size(); ++k)
        indexColumns.append(GetKeyColumnName(k));
    const QString lead = indexColumns.join(u',');
    const auto createIndex = [&](const QString& suffix, const QString& column) {
        const QString columnsText = lead.isEmpty() ? column : lead + u',' + column;
        return db->ExecuteWithOptions(QStringLiteral("Create Index %1%2 On %1(%3)").arg(name, suffix, columnsText), QString(),
                           kExecOptions, true);
    };
    if (l.codeId >= 0 && !createIndex(QString(), l.codeColumn))
        return false;
    if (l.parentId >= 0 && !createIndex(QStringLiteral("1"), l.parentColumn))
        return false;
    // The commit comes last and is reached only when every index has been made. The name is passed
    // on because `table` may differ from the variant's own table name.
    return CreateCodeOnlyIndexes(db, variant, false, name) && tx.Commit();
}

// Adds indexes that begin with the code or parent itself, for statements such as FreeCodeAfter's
// that name no unit or key. The suffixes C and P keep them apart from the indexes of CreateTable,
// which have none and 1.
bool CKxTab::CreateCodeOnlyIndexes(CKxDatabase* db, int variant, bool ifMissing, const QString& table)
{
    const QString name = table.isEmpty() ? GetTableName(variant) : table;
    const KxTabLayout& l = Layout();
    // Without a leading unit or key the key indexes already start with the code.
    if (name.isEmpty() || (!IsUnitRestricted() && l.keyIds.isEmpty()))
        return true;
    // With `ifMissing` the method can be run again on a table that already has these indexes;
    // without it a second run would fail on the existing names.
    const QString create = ifMissing ? QStringLiteral("Create Index If Not Exists ") : QStringLiteral("Create Index ");
    const auto createIndex = [&](const QString& suffix, const QString& column) {
        return db->ExecuteWithOptions(create + name + suffix + QStringLiteral(" On ") + name + u'(' + column + u')',
                                      QString(), kExecOptions, true);
    };
    if (l.codeId >= 0 && !createIndex(QStringLiteral("C"), l.codeColumn))
        return false;
    return l.parentId < 0 || createIndex(QStringLiteral("P"), l.parentColumn);
}

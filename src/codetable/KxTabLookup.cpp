// Lookups and display texts of the coded tables: searches in record arrays by match mode,
// list columns and value texts, the checked load of a record by code, adjacent codes,
// numbered titles and the level structure of codes.

#include "KxTab.h"

#include "KxArray.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxSqlText.h"
#include "KxTabLayout.h"
#include "KxText.h"
#include "KxUnitServices.h"

#include <algorithm>

// ----- List columns and value texts ------------------------------------------------------

int CKxTab::GetListColumns(int, QStringList& defs, QList<int>& ids, int) const
{
    defs.clear();
    ids.clear();
    QList<int> orders;
    // The groups are walked in this fixed order, which decides where columns stand before the
    // sort.
    for (const int g : {KX_TEXT, KX_CHOICE, KX_INT, KX_NUM}) {
        for (const KxTabColumn& c : Layout().groups[g]) {
            // A column is listed when its descriptor has at least seven words and word 6 is a
            // positive number. Word 7, if there, is its place in the list; without it the order is
            // -1.
            if (c.words.size() > 6 && TextToInt(c.Word(6)) > 0) {
                defs.append(c.def);
                ids.append(c.id);
                orders.append(c.words.size() > 7 ? TextToInt(c.Word(7)) : -1);
            }
        }
    }
    // Exchange sort: columns without an order go after those with one.
    for (int j = 0; j < orders.size(); ++j) {
        for (int k = j + 1; k < orders.size(); ++k) {
            // Orders {-1, 3, 1} become {3, -1, 1}, then {1, -1, 3}, then {1, 3, -1}. The sort is
            // not stable: with {2, 2, 1} the first exchange carries the first 2 behind the second.
            const bool swap = (orders.at(j) < 0 && orders.at(k) >= 0)
                || (orders.at(j) >= 0 && orders.at(k) >= 0 && orders.at(k) < orders.at(j));
            if (swap) {
                // The three lists are parallel by index, so each exchange must be made in all of
                // them.
                defs.swapItemsAt(j, k);
                ids.swapItemsAt(j, k);
                orders.swapItemsAt(j, k);
            }
        }
    }
    return int(ids.size());
}

// Takes the list columns of GetListColumns, then replaces each descriptor in captions by field 1
// of its column. Only the name column is marked as required.
int CKxTab::CollectNames(CKxDatabase*, int variant, QStringList& captions, QList<int>& ids, QList<int>& required,
                         int)
{
    const int n = GetListColumns(variant, captions, ids, 0);
    required = QList<int>(n, 0);
    const int nameId = FindColumn(GetNameColumn());
    for (int i = 0; i < n; ++i) {
        captions[i] = GetColumnDefField(ids.at(i), 1);
        if (ids.at(i) == nameId)
            required[i] = 1;
    }
    return n;
}

void CKxTab::GetValueText(QString& text, CKxDatabase*, int, int id, bool separators, int, int) const
{
    switch (id / 1000) {
    case KX_INT:
        text = QString::number(IntValue(id));
        break;
    case KX_CHOICE:
        text = QString::number(Group3Value(id));
        break;
    case KX_TEXT:
        text = TextValue(id);
        break;
    case KX_NUM: {
        int minDecimals = 0;
        int maxDecimals = 0;
        GetColumnSize(id, &minDecimals, &maxDecimals);
        text = FormatNumber(NumValue(id), 0, minDecimals, maxDecimals, false);
        // The number is formatted first and its commas are removed afterwards, so the decimals are
        // the same with and without separators.
        if (!separators)
            text.remove(u',');
        break;
    }
    default:
        text.clear();
        break;
    }
}

// Keeps a column if at least one record yields a non-empty text for it; the code and name columns
// stay in any case. An integer or choice value of 0 gives the text "0", which counts as filled, so
// such columns disappear only when there are no records. This record serves as scratch space and
// is restored at the end.
void CKxTab::DropEmptyColumns(CKxDatabase* db, int variant, const CKxTabArray& records, QList<int>& ids,
                              QStringList& defs, QList<int>& ints1, QList<int>& ints2)
{
    const CKxTab keep(*this);
    const int codeId = Layout().codeId;
    const int nameId = Layout().nameId;
    for (int i = 0; i < ids.size();) {
        const int id = ids.at(i);
        bool filled = id == codeId || id == nameId;
        for (int r = 0; !filled && r < records.GetSize(); ++r) {
            CopyValuesFrom(records[r]);
            QString text;
            GetValueText(text, db, variant, id, true);
            filled = !text.isEmpty();
        }
        if (filled) {
            ++i;
            continue;
        }
        // The next column moves into place i, so i does not advance. The other lists may be
        // shorter than ids and lose an entry only where they reach this index.
        ids.removeAt(i);
        if (i < defs.size())
            defs.removeAt(i);
        if (i < ints1.size())
            ints1.removeAt(i);
        if (i < ints2.size())
            ints2.removeAt(i);
    }
    CopyValuesFrom(keep);
}

// ----- Searches in record arrays ---------------------------------------------------------

int CKxTab::FindInRecords(const QString& key, const CKxTabArray* records, int matchMode, CKxTabArray* result)
{
    // This record is cleared even when the search is refused or finds nothing; result, however, is
    // left untouched by an early return.
    ClearValues();
    // The test for a negative id is needed besides the group test: -1 / 1000 is 0 in C++, so a
    // missing code column would otherwise pass for one of group 0.
    if (!records || Layout().codeId / 1000 != KX_TEXT || Layout().codeId < 0)
        return 0;
    // Emptying result before the search means that it must not be the same array as records.
    if (result)
        result->RemoveAll();
    const int n = records->GetSize();
    int count = 0;
    // With current set, the match is also copied into this record, so after a branch search it
    // holds the last match. The modes that pass false leave this record cleared and report only
    // through result and the count.
    const auto take = [&](const CKxTab& r, bool current) {
        if (current)
            CopyValuesFrom(r);
        if (result)
            result->Add(r);
        ++count;
    };
    switch (matchMode) {
    case MATCH_KEY:
        for (const CKxTab& r : *records) {
            if (r.CodeValue() == key) {
                take(r, true);
                break;
            }
        }
        break;
    case MATCH_BRANCH:
        for (const CKxTab& r : *records) {
            if (r.CodeValue().startsWith(key))
                take(r, true);
        }
        break;
    case MATCH_CHILDREN: {
        // The direct children have the length of the record that follows the key's record;
        // before the key is met (or for an empty key) that of the first record.
        int childLength = n > 0 ? int(records->ElementAt(0).CodeValue().size()) : 0;
        // Relies on records in code order. With 1, 101, 10101, 102 and key 1, the record after the
        // key sets the length to 3, so 101 and 102 are taken and 10101 is not. If the key is the
        // last record the length becomes -1, which no code has.
        for (int i = 0; i < n; ++i) {
            const QString code = records->ElementAt(i).CodeValue();
            if (code == key) {
                childLength = i + 1 < n ? int(records->ElementAt(i + 1).CodeValue().size()) : -1;
                continue;
            }
            if (code.startsWith(key) && code.size() == childLength)
                take(records->ElementAt(i), false);
        }
        break;
    }
    case MATCH_DESCENDANTS:
        for (const CKxTab& r : *records) {
            const QString code = r.CodeValue();
            if (code.startsWith(key) && code != key)
                take(r, false);
        }
        break;
    case MATCH_LEAVES:
    case MATCH_PARENTS:
        for (int i = 0; i < n; ++i) {
            const QString code = records->ElementAt(i).CodeValue();
            if (!code.startsWith(key))
                continue;
            // Looking at the next record alone is enough because in code order the descendants
            // follow their ancestor directly. In 1, 101, 102 the code 1 is a parent and the other
            // two are leaves. The key's own record takes part as well.
            const bool parent = i + 1 < n && records->ElementAt(i + 1).CodeValue().startsWith(code);
            if (parent == (matchMode == MATCH_PARENTS))
                take(records->ElementAt(i), false);
        }
        break;
    default:
        return 0;
    }
    return count;
}

// Counts the records whose code begins the key, without the key's own record, and leaves the last
// of them in this record. In code order that is the nearest ancestor: for key 10101 among 1, 101,
// 10101 the result is 2 and this record holds 101. GetNumberedTitle depends on both results. The
// key itself need not be among the records.
int CKxTab::FindAncestorsInRecords(const QString& key, const CKxTabArray* records, CKxTabArray* result)
{
    ClearValues();
    if (!records || Layout().codeId / 1000 != KX_TEXT || Layout().codeId < 0)
        return 0;
    if (result)
        result->RemoveAll();
    int count = 0;
    for (const CKxTab& r : *records) {
        const QString code = r.CodeValue();
        if (!key.startsWith(code))
            continue;
        if (code == key)
            break;
        if (result)
            result->Add(r);
        CopyValuesFrom(r);
        ++count;
    }
    return count;
}

// Needs records in code order: a record is a leaf if the next code does not begin with its own,
// and the last record is one in any case. Of 1, 101, 10101, 102 it takes 10101.
int CKxTab::TakeFirstLeaf(const CKxTabArray& records)
{
    if (records.IsEmpty() || Layout().codeId < 0)
        return 0;
    const int n = records.GetSize();
    for (int i = 0; i < n; ++i) {
        if (i + 1 == n || !records[i + 1].CodeValue().startsWith(records[i].CodeValue())) {
            CopyValuesFrom(records[i]);
            return 1;
        }
    }
    return 0;
}

int CKxTab::LoadFirstLeaf(CKxDatabase* db, int variant, const QString* unit)
{
    CKxTabArray all;
    LoadByKey(db, variant, QString(), &all, MATCH_BRANCH, unit, 0);
    return TakeFirstLeaf(all);
}

// ----- Key columns ----------------------------------------------------------------------

int CKxTab::SetKeyValuesFromTexts(QStringList& texts)
{
    // Texts are consumed from the front, one for each key column in layout order, and whatever
    // follows them stays in the list. After a return of 0 the values already set and the texts
    // already taken are not put back.
    for (const int id : Layout().keyIds) {
        if (texts.isEmpty())
            return 0;
        const QString text = texts.takeFirst();
        switch (id / 1000) {
        case KX_INT:
            IntValue(id) = int(TextToLong(text));
            break;
        case KX_NUM:
            NumValue(id) = TextToDouble(text);
            break;
        case KX_TEXT:
            TextValue(id) = text;
            break;
        case KX_CHOICE:
            Group3Value(id) = TextToInt(text);
            break;
        default:
            return 0;
        }
    }
    return 1;
}

int CKxTab::GetKeyValueTexts(QStringList& texts) const
{
    QStringList keys;
    for (const int id : Layout().keyIds) {
        switch (id / 1000) {
        case KX_INT:
            keys.append(QString::number(IntValue(id)));
            break;
        case KX_NUM:
            // Writes six decimals, so 1.5 becomes "1.500000" and digits beyond the sixth decimal
            // are rounded away.
            keys.append(QString::asprintf("%lf", NumValue(id)));
            break;
        case KX_TEXT:
            keys.append(TextValue(id));
            break;
        case KX_CHOICE:
            keys.append(QString::number(Group3Value(id)));
            break;
        default:
            return 0;
        }
    }
    // The keys go in front of the texts already there, where SetKeyValuesFromTexts expects them.
    // They are collected apart, so a return of 0 leaves texts unchanged.
    texts = keys + texts;
    return 1;
}

// Reads the other record through this record's column ids, so both must belong to the same table
// class. Numeric keys are equal within a tolerance, the others exactly; a class without key
// columns compares as equal.
bool CKxTab::KeyValuesEqual(const CKxTab& other) const
{
    for (const int id : Layout().keyIds) {
        switch (id / 1000) {
        case KX_INT:
            if (IntValue(id) != other.IntValue(id))
                return false;
            break;
        case KX_NUM:
            if (std::abs(NumValue(id) - other.NumValue(id)) > KX_ZERO_TOLERANCE)
                return false;
            break;
        case KX_TEXT:
            if (TextValue(id) != other.TextValue(id))
                return false;
            break;
        case KX_CHOICE:
            if (Group3Value(id) != other.Group3Value(id))
                return false;
            break;
        default:
            return false;
        }
    }
    return true;
}

// ----- Checked loads --------------------------------------------------------------------

int CKxTab::LoadRecordChecked(CKxDatabase* db, int variant, bool checkOperator, QString* message)
{
    // Gives the refusal to the caller when message is set and shows a box otherwise, then passes
    // on the result code: 0 for an empty or unknown code, 2 for a code with descendants, 3 for an
    // operator without authorisation. An accepted code returns 1.
    const auto refuse = [&](const char16_t* text, int result) {
        const QString expanded = ExpandTemplateText(variant, QString::fromUtf16(text));
        if (message)
            *message = expanded;
        else
            KxMessageBox(expanded, MB_OK | MB_ICONSTOP);
        return result;
    };
    // The code and, for a restricted class, the unit are taken from this record, so the caller
    // must set them first, as LoadByCode does.
    const QString unit = IsUnitRestricted() ? UnitValue() : GetCurrentUnitCode();
    const QString code = CodeValue();
    if (code.isEmpty()) {
        // An empty code is accepted only where just leaves are usable and the count finds no
        // record, so that there is nothing to choose from.
        if (OnlyLeavesUsable(variant) && CountWhere(db, variant, false, false, MATCH_BRANCH, &unit, 1) < 1)
            return 1;
        return refuse(u"此##rds@为空！", 0);
    }
    if (LoadByKey(db, variant, code, nullptr, MATCH_KEY, &unit, 0) == 0)
        return refuse(u"此##rds@不存在！", 0);
    if (HasParentColumn()) {
        // The loaded record is put back after the count, so the operator check and the caller
        // still find it here, even when the code is refused for its descendants.
        const CKxTab keep(*this);
        const int below = CountByKey(db, variant, code, MATCH_DESCENDANTS, &unit, 1);
        CopyValuesFrom(keep);
        if (below != 0)
            return refuse(u"此##rds@存在##sub@！", 2);
    }
    if (checkOperator && GetOperatorColumn(variant) >= 0 && !IsAuthorisedOperator(db, variant))
        return refuse(u"此##rds@没有对当前操作员授权！", 3);
    return 1;
}

int CKxTab::LoadByCode(CKxDatabase* db, int variant, const QString* unit, const QString& code, bool checkOperator,
                       QString* message)
{
    // LoadRecordChecked has no parameters for the code and unit, so they are handed over in this
    // record. For a class without unit restriction the unit argument has no effect and the current
    // unit is used.
    CodeValue() = code;
    if (IsUnitRestricted())
        UnitValue() = UnitOrCurrent(unit);
    return LoadRecordChecked(db, variant, checkOperator, message);
}

int CKxTab::LoadByCodeText(CKxDatabase* db, const QString* unit, const QString& code, bool checkOperator,
                           QString* message)
{
    return LoadByCode(db, 0, unit, code, checkOperator, message);
}

void CKxTab::ValidateCodeInput(QString& text, CKxDatabase* db, int variant, const QString* unit, const QString& code,
                               int flag)
{
    // An empty text on return means that the code was empty or not accepted, or that no listed
    // column had a value. The text is cleared before code is read, so the two must not be the same
    // string.
    text.clear();
    if (code.isEmpty())
        return;
    if (HasParentColumn()) {
        int stored = 0;
        if (CheckCode(db, variant, &code, unit, false, false, &stored, nullptr) == 0 || stored == 0)
            return;
    } else if (LoadByKey(db, variant, code, nullptr, MATCH_KEY, unit, 0) == 0) {
        return;
    }
    QStringList defs;
    QList<int> ids;
    GetListColumns(variant, defs, ids, 1);
    for (int i = 0; i < ids.size(); ++i) {
        if (!text.isEmpty())
            text += u'\n';
        QString value;
        GetValueText(value, db, variant, ids.at(i), true, 0, flag);
        if (!value.isEmpty())
            text += GetColumnDefField(ids.at(i), 1) + QStringLiteral("：") + value;
    }
}

int CKxTab::FindAdjacentCode(CKxDatabase* db, int variant, const QString* unit, const QString& code, bool forward)
{
    const KxTabLayout& l = Layout();
    if (l.codeId < 0)
        return 0;
    const bool classLevel = HasClassLevel(variant);
    // With a class level the codes must be longer than one character, which leaves out the class
    // records themselves; otherwise only blank codes are left out.
    const int k = classLevel ? 1 : 0;
    QString where = QStringLiteral("Where Len(rtrim(%1))>%2").arg(l.codeColumn, QString::number(k));
    // A code no longer than k sets no bound, so the search starts at the first or last code: with
    // class levels, "1" going forward leads to the lowest code within class 1. Passing all the
    // values to one arg call keeps a percent sign in the code from being taken for a placeholder.
    if (code.size() > k)
        where += QStringLiteral(" And %1%2%3").arg(l.codeColumn, forward ? QStringLiteral(">") : QStringLiteral("<"),
                                                    KxSqlLiteral(code, db));
    if (IsUnitRestricted())
        where += AppendUnitCondition(2, unit, QStringLiteral("HDO"));
    if (classLevel)
        where += QStringLiteral(" And Left(%1,1)=%2").arg(l.codeColumn, KxSqlLiteral(code.left(1), db));
    // Going backward needs the descending order, so that the nearest smaller code comes first.
    const QString order = QStringLiteral("Order By %1 %2").arg(l.codeColumn, forward ? QString() : QStringLiteral("DESC"));
    return SelectRecords(db, variant, where, order, nullptr);
}

// ----- Titles and levels ----------------------------------------------------------------

QString CKxTab::GetNumberedTitle(QString& title, const CKxTabArray& records)
{
    // The search below overwrites this record with an ancestor, so its own values are kept here
    // and restored before the name is read.
    const CKxTab keep(*this);
    const QString code = keep.CodeValue();
    const int depth = FindAncestorsInRecords(code, &records, nullptr);
    // The number is the part of the code after the nearest ancestor's code. For 10102 with
    // ancestors 1 and 101, n is 3 and the rest "02" gives 2; at depth 2 the title starts with four
    // blanks and "(2)". Without ancestors the whole code is the number.
    const int n = depth > 0 ? int(CodeValue().size()) : 0;
    const long number = TextToLong(code.mid(n));
    QString numbering;
    if (depth == 0) {
        numbering = NumberToChineseDigits(int(number)) + QStringLiteral("、");
    } else {
        // Depths 1 to 4 have their own brackets; deeper ones take those of depth 1.
        static const char* const formats[] = {"%1、", "(%1)", "<%1>", "[%1]"};
        const char* format = depth <= 4 ? formats[depth - 1] : formats[0];
        numbering = QString(2 * depth, u' ') + QString::fromUtf8(format).arg(number);
    }
    CopyValuesFrom(keep);
    title = numbering + NameValue();
    return title;
}

// Puts one blank before the code and two before the name for each ancestor found in records, so at
// depth 2 they get two and four. The change stays in this record, whose code then no longer serves
// as a key.
int CKxTab::IndentByLevel(const CKxTabArray& records)
{
    if (!HasParentColumn())
        return 0;
    const CKxTab keep(*this);
    const int depth = FindAncestorsInRecords(keep.CodeValue(), &records, nullptr);
    CopyValuesFrom(keep);
    for (int i = 0; i < depth; ++i) {
        CodeValue().prepend(u' ');
        NameValue().prepend(QStringLiteral("  "));
    }
    return depth;
}

// Adds 1 to the level of each record once for every ancestor before it, so 1, 101, 10101, 102 get
// 0, 1, 2, 1. The levels must be zero at the start, since a second run would add to the first. The
// inner loop stops at the first code outside the branch and therefore needs code order.
void CKxTab::ComputeLevels(CKxTabArray& records) const
{
    const int levelId = Layout().levelId;
    if (!HasParentColumn() || levelId < 0 || levelId / 1000 != KX_INT)
        return;
    const int n = records.GetSize();
    for (int i = 0; i < n; ++i) {
        const QString code = records[i].CodeValue();
        for (int k = i + 1; k < n && records[k].CodeValue().startsWith(code); ++k)
            records[k].IntValue(levelId) += 1;
    }
}

// Finds the widest code segment of each level below the key. The key's own record is not loaded,
// so its direct children are counted from level 0. With key 1 and codes 101 and 10101, whose
// parents are 1 and 101, the widths are 2 and 2. If records is given, it also receives the loaded
// descendants with their levels.
int CKxTab::DeriveLevelWidths(CKxDatabase* db, int variant, const QString& key, CKxTabArray* records,
                              QList<int>* widths, const QString* unit)
{
    if (!HasParentColumn() || !widths)
        return 0;
    CKxTabArray local;
    CKxTabArray& rows = records ? *records : local;
    LoadByKey(db, variant, key, &rows, MATCH_DESCENDANTS, unit, 0);
    ComputeLevels(rows);
    widths->clear();
    const int levelId = Layout().levelId;
    for (const CKxTab& r : rows) {
        const int own = int(r.CodeValue().size() - r.ParentValue().size());
        // Without a level column every record counts as level 0, and the result is a single width,
        // the largest.
        const int level = levelId >= 0 ? r.IntValue(levelId) : 0;
        // In code order a parent comes before its children, so a new level is at most one past the
        // end and appending puts it at its own index.
        if (level >= 0 && level < widths->size())
            (*widths)[level] = MaxOf(widths->at(level), own);
        else
            widths->append(own);
    }
    return int(widths->size());
}

// Measures codes whose segments are separated by "-", taking the longest text at each position but
// at least 2. The values "1-001" and "12-01-5" give 2, 3, 2. An empty table or column name stands
// for the class's own.
int CKxTab::MeasureSegmentWidths(CKxDatabase* db, int variant, QList<int>* widths, const QString& table,
                                 const QString& column)
{
    if (!widths)
        return 0;
    widths->clear();
    const QString tableName = table.isEmpty() ? GetTableName(variant) : table;
    const QString columnName = column.isEmpty() ? Layout().codeColumn : column;
    QStringList values;
    db->QueryStringColumns(QStringLiteral("Select rtrim(%1) From %2").arg(columnName, tableName), &values, 1);
    for (const QString& value : values) {
        const int n = CountDelimitedFields(value, u'-');
        for (int i = 0; i < n; ++i) {
            if (i >= widths->size())
                widths->append(0);
            (*widths)[i] = MaxOf(widths->at(i), MaxOf(int(GetDelimitedField(value, i, u'-').size()), 2));
        }
    }
    return int(widths->size());
}

// ----- Code lists -----------------------------------------------------------------------

int CKxTab::SplitCodeList(bool all, const QString& text, QStringList& codes)
{
    SplitText(text, codes, u';', QChar(), true, true);
    if (!all) {
        codes.removeAll(QString());
        return int(codes.size());
    }
    // When all is set, an empty entry stands for every code and makes the others superfluous, so
    // the list shrinks to that one entry and 1 is returned.
    if (codes.contains(QString())) {
        codes = QStringList{QString()};
        return 1;
    }
    for (int i = 0; i < codes.size(); ++i) {
        for (int k = i + 1; k < codes.size();) {
            // A later code that begins with an earlier one is already covered by it: 1, 101, 2
            // becomes 1, 2. Repeated codes go the same way.
            if (codes.at(k).startsWith(codes.at(i)))
                codes.removeAt(k);
            else
                ++k;
        }
    }
    return int(codes.size());
}

int CKxTab::FilterExistingCodes(CKxDatabase* db, int variant, bool expand, bool withParents, const QString* unit,
                                const QString&, QStringList* codes, CKxTabArray* records)
{
    if (!codes)
        return 0;
    CKxTabArray local;
    CKxTabArray& all = records ? *records : local;
    // The records of the unit are loaded once and each code is then matched in memory, instead of
    // one query per code. If records is given, it keeps this whole set and not just the matches.
    LoadByKey(db, variant, QString(), &all, MATCH_BRANCH, unit, 0);
    // Without expand a code stays only if its record exists; with it, a code is replaced by its
    // whole branch or, without parents, by the leaves of that branch.
    const int mode = !expand ? MATCH_KEY : (withParents ? MATCH_BRANCH : MATCH_LEAVES);
    QStringList found;
    // Matches are appended code by code, so overlapping codes such as 1 and 101 list the shared
    // records twice when expanded. The search also overwrites this record.
    for (const QString& code : std::as_const(*codes)) {
        CKxTabArray matches;
        FindInRecords(code, &all, mode, &matches);
        for (const CKxTab& r : matches)
            found.append(r.CodeValue());
    }
    *codes = found;
    return int(codes->size());
}

// Keeps the strings that begin at least one string of other, in their old order. The test works
// one way: 1 stays if other has 101, but 101 goes if other has only 1. An empty other empties the
// list.
void CKxTab::KeepCommonStrings(QStringList& list, const QStringList& other)
{
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const QString& s) {
                                  return std::none_of(other.begin(), other.end(),
                                                      [&](const QString& o) { return o.startsWith(s); });
                              }),
               list.end());
}

// The code rules of a coded table, the change of a level's code length, and the code
// references that other tables hold: where clauses over them, carrying a code change into
// them, counting and clearing them.

#include "KxTab.h"

#include "KxDataType.h"
#include "KxDatabase.h"
#include "KxPrompt.h"
#include "KxSqlText.h"
#include "KxTabLayout.h"
#include "KxUnitServices.h"

#include <memory>

namespace {

// The thousands of a column id give its data type. The sign test is needed because integer
// division would turn an absent column's -1 into 0.
bool IsTextId(int id)
{
    return id >= 0 && id / 1000 == CKxTab::KX_TEXT;
}

// The referring code column of a column description "[unit column:]code column[,...]",
// and its unit column (HDO when none is named).
QString ReferenceCodeColumn(const QString& spec, QString* unitColumn = nullptr)
{
    // "U1:C1,C2" yields C1 with unit column U1, and "C1,C2" yields C1 with HDO. ":C1" yields an
    // empty unit column, which BuildReferenceWhere takes as having no unit condition.
    QString rest = spec;
    QString unit = QStringLiteral("HDO");
    const int colon = int(spec.indexOf(u':'));
    if (colon >= 0) {
        unit = spec.left(colon).trimmed();
        rest = spec.mid(colon + 1);
    }
    const int comma = int(rest.indexOf(u','));
    if (comma >= 0)
        rest = rest.left(comma);
    if (unitColumn)
        *unitColumn = unit;
    return rest.trimmed();
}

// An entry consists of fields separated by line feeds, the table name being the first.
// PropagateCodeChange also reads the fourth.
QString ReferenceTableName(const QString& entry)
{
    return entry.section(u'\n', 0, 0).trimmed();
}

// Accepts only the ASCII digits, so full-width digits are refused. An empty text passes, so
// emptiness has to be checked separately.
bool AllDigits(const QString& text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// Runs the statement with the row's two extra conditions and the values bound to its "?".
bool ExecuteReferenceRow(CKxDatabase* db, const QString& statement, const QString& fileCondition,
                         const QString& serverCondition, const QVariantList& params = QVariantList())
{
    QString file;
    QString server;
    MakeDialectPair(statement, fileCondition, serverCondition, &file, &server);
    return db->Execute(file, server, params, CKxTab::kExecOptions, true);
}

} // namespace

// ----- Code rules -----------------------------------------------------------------------

int CKxTab::CheckCodeRules(CKxDatabase* db, int variant, int* levelLength, QString* message)
{
    // Checks the current record's code against its parent and its level; 1 accepts it.
    // `levelLength` receives the total code length of the level, parent part included, and stays 0
    // for a table without code levels. Below, f is the length of the whole code and g that of the
    // parent's.
    const KxTabLayout& l = Layout();
    int unused = 0;
    int& level = levelLength ? *levelLength : unused;
    level = 0;
    if (!(l.codeFlags & CODE_LEVELS) || !IsTextId(l.codeId))
        return 1;
    const QString code = CodeValue();
    const int f = int(code.size());
    level = f;
    if (l.parentId >= 0 && !IsTextId(l.parentId))
        return 0;
    const bool hasParent = l.parentId >= 0;
    const QString parent = hasParent ? ParentValue() : QString();
    const int g = int(parent.size());
    const auto refuse = [&](const QString& text) { return RefuseWith(variant, message, text); };

    if (f == g)
        return refuse(QStringLiteral("##code@不能为空！"));
    if (f - g > 20)
        return refuse(QStringLiteral("##code@长度太长！"));
    if ((l.codeFlags & CODE_DIGITS) && !AllDigits(code))
        return refuse(QStringLiteral("##code@应该由数字构成！"));
    if (HasClassLevel(variant) && g == 0 && f != 1)
        return refuse(QStringLiteral("首级##code@长度应为1！"));

    int depth = 0;
    if (hasParent && !parent.isEmpty()) {
        // A code just below the parent that no record has: its ancestors end with the parent.
        const std::unique_ptr<CKxTab> keep(Clone());
        CodeValue() = parent + u'x';
        depth = LoadAncestors(db, variant, nullptr, false, nullptr, true, false, nullptr);
        const QString nearest = CodeValue();
        // LoadAncestors leaves the nearest ancestor in this object. The entered record is put back
        // before the result is judged, so that a refusal also finds it intact.
        CopyValuesFrom(*keep);
        if (depth < 1 || nearest != parent)
            return refuse(QStringLiteral("当前##rds@的##father@已被修改或删除！"));
    }

    if (l.codeFlags & CODE_FIXED_WIDTH) {
        const int w = GetLevelWidth(depth);
        // With parent "01" and a level width of 2 the level length is 4: "0105" is accepted and
        // "015" is refused with a message. A code shorter than its parent gets 0 with the message
        // cleared.
        level = g + w;
        if (f == g + w)
            return 1;
        if (f > g)
            return refuse(QStringLiteral("##code@长度不符，应为：%1位！").arg(w));
        if (message)
            message->clear();
        return 0;
    }

    int least = 1;
    int deepest = f;
    const int siblings = GetLevelCodeLength(db, variant, false, false, this);
    if (siblings > 0) {
        level = siblings;
        deepest = GetLevelCodeLength(db, variant, true, false, this);
        // The returned length includes the parent part, so g is taken off; at least one character
        // always remains for the record's own part.
        least = qMax(1, GetLevelCodeLength(db, variant, false, true, this) - g);
    } else {
        // The first code of a level sets its length, so the user is asked to confirm it. The
        // question is left out when the caller gave no message pointer, when the column holds one
        // character, and at the top of a table with a class level, where the length is fixed at 1.
        const bool ask = (!HasClassLevel(variant) || depth > 0) && GetColumnSize(l.codeId) > 1 && message;
        if (ask) {
            const QString text = QStringLiteral("这是%1第一##numna@新增##rds@，##code@长度为：%2。")
                                     .arg(hasParent ? QStringLiteral("本级") : QString())
                                     .arg(f - g)
                                 + QStringLiteral("这个##code@长度能够满足你的需要吗？");
            if (KxMessageBox(ExpandTemplateText(variant, text), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES) {
                message->clear();
                return 0;
            }
        }
        deepest = f;
        level = f;
    }
    // Changing a level's length lengthens the codes below it by the same amount, and the deepest
    // must still fit the column. With column size 20, parent "01", level length 4 and deepest code
    // 10, most is 20+4-10-2 = 12: a level of 14 pushes the deepest code to exactly 20.
    const int most = qMin(20, GetColumnSize(l.codeId) + level - deepest - g);
    if (most < 1)
        return refuse(QStringLiteral("##code@长度已用完，不能再增此级##rds@！"));
    if (f - g < least || f - g > most)
        return refuse(QStringLiteral("##code@长度应在%1～%2位之间！").arg(least).arg(most));
    return 1;
}

// Returns 0 if there is nothing to change, 1 to go ahead and 2 if the user declines. Without a
// message pointer a differing length yields 1 with no question. For parent "01", level length 4
// and code "01005" the question speaks of going from 2 to 3.
int CKxTab::AskLevelLengthChange(CKxDatabase* db, int variant, int levelLength, QString* message)
{
    const KxTabLayout& l = Layout();
    if (!(l.codeFlags & CODE_LEVELS) || !IsTextId(l.codeId) || (l.parentId >= 0 && !IsTextId(l.parentId)))
        return 0;
    const int f = int(CodeValue().size());
    const int g = l.parentId >= 0 ? int(ParentValue().size()) : 0;
    if (f == levelLength)
        return 0;
    // Work pending in an open transaction is discarded here, even if the user then agrees, so a
    // caller that gets 1 cannot count on it.
    db->Rollback();
    if (!message)
        return 1;
    const QString text = QStringLiteral("是否要将%1##code@长度从%2%3至%4？")
                             .arg(l.parentId >= 0 ? QStringLiteral("本级") : QString())
                             .arg(levelLength - g)
                             .arg(f < levelLength ? QStringLiteral("缩小") : QStringLiteral("扩大"))
                             .arg(f - g);
    const int answer =
        KxMessageBox(ExpandTemplateText(variant, text), MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
    return answer == IDYES ? 1 : 2;
}

// Brings the codes of a level from `oldLength` to the length of the current record's code, here
// and in the tables that refer to them. Characters are inserted or removed right after the parent
// part. From 4 to 5 below "01", "0103" becomes "01003" and its sub-item "010307" becomes
// "0100307"; from 5 to 4, "01003" becomes "0103". The result is 0 on failure and 1 otherwise.
int CKxTab::ChangeLevelLength(CKxDatabase* db, int variant, int oldLength, CKxTab* other)
{
    const KxTabLayout& l = Layout();
    if (!(l.codeFlags & CODE_LEVELS) || !IsTextId(l.codeId))
        return 1;
    if (l.parentId >= 0 && !IsTextId(l.parentId))
        return 0;
    const QString code = CodeValue();
    const int n = int(code.size());
    const int old = oldLength;
    if (n == old)
        return 1;
    const int g = l.parentId >= 0 ? int(ParentValue().size()) : 0;
    const QString prefix = code.left(g);
    const QString zeros(qMax(0, n - old), u'0');

    // `other` is a record in memory that the updates below do not reach, so it gets the same
    // change of code here.
    if (other && other->CodeValue().startsWith(prefix)) {
        QString& otherCode = other->CodeValue();
        otherCode = n > old ? prefix + zeros + otherCode.mid(g) : prefix + otherCode.mid(g + old - n);
    }

    QStringList lists[5];
    CollectCodeReferences(GetTableName(variant).toUpper(), lists);
    // The table's own columns go first: parent values, then codes.
    const QString self = GetTableName(variant);
    QStringList own;
    if (l.parentId >= 0)
        own.append(l.parentColumn);
    own.append(l.codeColumn);
    // Prepending from the last column to the first leaves the parent column in front. The other
    // lists get empty entries so that all five keep the same indexes.
    for (int i = int(own.size()) - 1; i >= 0; --i) {
        lists[0].prepend(self);
        lists[1].prepend(own.at(i));
        for (int k = 2; k < 5; ++k)
            lists[k].prepend(QString());
    }

    // Every column or none: the caller's transaction takes back what was done before a failure.
    for (int i = 0; i < lists[0].size(); ++i) {
        const QString table = ReferenceTableName(lists[0].at(i));
        const QString column = ReferenceCodeColumn(lists[1].at(i));
        QString sql;
        QVariantList params;
        if (n < old) {
            // Mid counts from 1. With g 2, old 5 and n 4 it starts at position 4, which skips the
            // one character after the parent part.
            sql = QStringLiteral("Update %1 Set %2=Left(%2,%3)+Mid(%2,%4,50)")
                      .arg(table, column, QString::number(g), QString::number(g + (old - n) + 1));
        } else {
            sql = QStringLiteral("Update %1 Set %2=Left(%2,%3)+'%4'+Mid(%2,%5,50)")
                      .arg(table, column, QString::number(g), zeros, QString::number(g + 1));
        }
        // With this flag the level has one length throughout the table, so codes of every branch
        // longer than the parent part change. Otherwise only codes below the prefix do, and the
        // prefix itself is excluded: the parent value "01" of "0103" must stay "01".
        if (l.codeFlags & CODE_LEVEL_BY_LEN) {
            sql += QStringLiteral(" where Len(Rtrim(%1))>%2").arg(column, QString::number(g));
        } else {
            sql += QStringLiteral(" where %1 Like %2 And %1<>?").arg(column, KxLikePrefix(prefix, db));
            params.append(prefix);
        }
        if (!ExecuteReferenceRow(db, sql, lists[3].value(i), lists[4].value(i), params))
            return 0;
    }
    return 1;
}

// ----- Code references ------------------------------------------------------------------

QString CKxTab::BuildReferenceWhere(CKxDatabase* db, int variant, const QString& table, const QString& columnSpec,
                                    const QString& unit, bool ancestors, bool subCodes) const
{
    // Selects the rows that refer to the current code in one of three ways: the exact code, the
    // code with everything below it, or, with `ancestors`, the code and those above it. In the
    // last case the code "0102" finds a stored "01", because its first two characters equal it.
    QString unitColumn;
    const QString column = ReferenceCodeColumn(columnSpec, &unitColumn);
    const QString code = CodeValue();
    QString where;
    if (!subCodes)
        where = QStringLiteral(" where %1=%2").arg(column, KxSqlLiteral(code, db));
    else if (!ancestors)
        where = QStringLiteral(" where %1 Like %2").arg(column, KxLikePrefix(code, db));
    else
        // The stored code is a prefix of the code: compared as text, so that "%" and "_"
        // in a stored code match only themselves.
        where = QStringLiteral(" where Left(%1,Len(Rtrim(%2)))=Rtrim(%2)").arg(KxSqlLiteral(code, db), column);
    // An empty stored code is a prefix of every code and would match in the ancestor form, so it
    // is shut out here unless only leaves are usable.
    if (subCodes && !OnlyLeavesUsable(variant))
        where += QStringLiteral(" And %1<>''").arg(column);
    // Not every referring table has a unit column, so its presence is checked before it is named
    // in the statement.
    if (IsUnitRestricted() && !unitColumn.isEmpty() && db->ColumnExists(table, unitColumn))
        where += ancestors ? AppendUnitCondition(2, &unit, unitColumn) : AppendUnitTreeCondition(2, &unit, unitColumn);
    return where;
}

int CKxTab::PropagateCodeChange(CKxDatabase* db, int variant, const CKxTab& old, const QString& filter,
                                bool subCodes)
{
    // This object holds the new code and `old` the previous one. Each referring column gets the
    // new code in place of the old beginning and keeps the rest: from "0102" to "0205", a stored
    // "010203" becomes "020503". A failed statement returns 0 and leaves earlier updates to the
    // caller's transaction.
    const KxTabLayout& l = Layout();
    if (!IsTextId(l.codeId))
        return 1;
    // The filter is a list such as "A;B", which limits the work to these tables, or "NOT A;B",
    // which leaves them out. An empty filter lets all tables through.
    QString names = filter.trimmed().toUpper();
    bool excluding = false;
    if (names.startsWith(QLatin1String("NOT "))) {
        excluding = true;
        names = names.mid(4).trimmed();
    }
    QStringList filtered;
    for (const QString& name : names.split(u';', Qt::SkipEmptyParts))
        filtered.append(name.trimmed());

    // If the unit changed as well, the longer of the two unit codes is used for the unit
    // condition.
    QString unit = l.unitId >= 0 ? UnitValue() : QString();
    if (l.unitId >= 0 && old.UnitValue().size() > unit.size())
        unit = old.UnitValue();

    const QString newCode = CodeValue();
    const QString oldCode = old.CodeValue();
    const bool related = newCode.startsWith(oldCode) || oldCode.startsWith(newCode);
    const bool units = GetTableName(variant).compare(QLatin1String("KXDW"), Qt::CaseInsensitive) == 0;

    QStringList lists[5];
    const int rows = CollectCodeReferences(GetTableName(variant).toUpper(), lists);
    for (int i = 0; i < rows; ++i) {
        const QString entry = lists[0].at(i);
        const QString table = ReferenceTableName(entry).toUpper();
        if (entry.section(u'\n', 3, 3).trimmed() == QLatin1String("2") && l.parentId >= 0
            && old.ParentValue().isEmpty() && newCode.size() > oldCode.size())
            continue;
        // One comparison serves both forms: without NOT a table that is not listed is skipped,
        // with NOT one that is listed.
        if (!filtered.isEmpty() && filtered.contains(table) == excluding)
            continue;
        if (related && !PropagatesInto(variant, table))
            continue;
        const QString column = ReferenceCodeColumn(lists[1].at(i));
        const QString caption = lists[2].at(i);
        QString sql;
        QVariantList params;
        // When a unit's code is replaced by an empty one, entries marked "2" lose their rows
        // instead of being updated. This Delete has no "?", so params stays empty.
        if (units && !oldCode.isEmpty() && newCode.isEmpty() && caption.startsWith(u'2')) {
            sql = QStringLiteral("Delete From %1").arg(table);
        } else {
            if (units && oldCode.isEmpty() && (caption.startsWith(u'0') || caption.startsWith(u'2')))
                continue;
            sql = QStringLiteral("Update %1 Set %2=?+Mid(%2,%3,100)")
                      .arg(table, column, QString::number(oldCode.size() + 1));
            params.append(newCode);
        }
        // The condition is built from `old`, since the rows still hold the old code when the
        // statement runs.
        sql += old.BuildReferenceWhere(db, variant, table, lists[1].at(i), unit, false, subCodes);
        if (!ExecuteReferenceRow(db, sql, lists[3].at(i), lists[4].at(i), params))
            return 0;
    }
    return 1;
}

// Returns the number of reference entries in use, not of rows, with uses of sub-codes included. A
// failed count gives -1 and puts the reason into `captions`, so callers must tell it apart from 0.
int CKxTab::CountReferences(CKxDatabase* db, int variant, QString* captions, const QStringList& leftOut)
{
    const KxTabLayout& l = Layout();
    if (!IsTextId(l.codeId))
        return 0;
    const QString unit = l.unitId >= 0 ? UnitValue() : QString();
    if (captions)
        captions->clear();
    QStringList lists[5];
    const int rows = CollectCodeReferences(GetTableName(variant).toUpper(), lists);
    int used = 0;
    for (int i = 0; i < rows; ++i) {
        const QString table = ReferenceTableName(lists[0].at(i));
        // Tables whose action has bit 1 set do not count as a use; they are the ones
        // ClearReferences handles even without `all`.
        if (leftOut.contains(table, Qt::CaseInsensitive) || (GetReferenceAction(variant, table) & 1))
            continue;
        const QString statement = QStringLiteral("Select Count(*) From %1 ").arg(table)
            + BuildReferenceWhere(db, variant, table, lists[1].at(i), unit, false, true);
        QString file;
        QString server;
        MakeDialectPair(statement, lists[3].at(i), lists[4].at(i), &file, &server);
        bool ok = true;
        const int count = db->QueryInt(file, server, QVariantList(), &ok);
        if (!ok) {
            // Could not count: neither "unused" nor "in use"; the caller refuses its step.
            if (captions)
                *captions = QStringLiteral("无法统计“%1”中的引用：%2").arg(lists[2].at(i), db->LastError());
            return -1;
        }
        if (count > 0) {
            if (captions) {
                if (!captions->isEmpty())
                    *captions += u'\n';
                *captions += lists[2].at(i);
            }
            ++used;
        }
    }
    return used;
}

int CKxTab::CountCodeUse(CKxDatabase* db, int variant, QString* captions)
{
    return CountReferences(db, variant, captions);
}

// Removes the references to the current code and its sub-codes. Bit 1 of a table's action selects
// it, and bit 2 deletes its rows instead of blanking the column: action 1 blanks, action 3
// deletes. With `all`, tables without bit 1 are handled too, and bit 2 still decides how.
int CKxTab::ClearReferences(CKxDatabase* db, int variant, bool all)
{
    const KxTabLayout& l = Layout();
    if (!IsTextId(l.codeId))
        return 1;
    const QString unit = l.unitId >= 0 ? UnitValue() : QString();
    QStringList lists[5];
    const int rows = CollectCodeReferences(GetTableName(variant).toUpper(), lists);
    for (int i = 0; i < rows; ++i) {
        const QString table = ReferenceTableName(lists[0].at(i));
        const int action = GetReferenceAction(variant, table);
        if (!all && !(action & 1))
            continue;
        QString sql = (action & 2) ? QStringLiteral("Delete From %1 ").arg(table)
                                   : QStringLiteral("Update %1 Set %2='' ").arg(table, ReferenceCodeColumn(lists[1].at(i)));
        sql += BuildReferenceWhere(db, variant, table, lists[1].at(i), unit, false, true);
        // A failure stops at once with 0, and the tables already handled stay changed unless the
        // caller rolls back.
        if (!ExecuteReferenceRow(db, sql, lists[3].at(i), lists[4].at(i)))
            return 0;
    }
    return 1;
}

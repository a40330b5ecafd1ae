// Inserting, modifying (moving, merging) and deleting the records of a coded table. Each
// operation is one transaction: the row, the checks, a level-length change, the carrying of
// the code into the referring tables and the hand-over between parent and sub-item either
// all happen or none does. The checks run in an inner transaction of their own, which a
// level-length change rolls back before it rewrites the level and starts over.

#include "KxTab.h"

#include "KxDataType.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxGbk.h"
#include "KxPrompt.h"
#include "KxSqlText.h"
#include "KxTabLayout.h"
#include "KxTabState.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"

#include <functional>
#include <memory>

namespace {

// Accepts ASCII digits alone, since the value goes on to toLongLong and into the SQL text.
// Eighteen digits is the limit because 999999999999999999 still fits a 64-bit integer, while some
// 19-digit numbers do not. An empty part is no number, so the caller compares the code as text.
bool OwnPartIsNumber(const QString& own)
{
    if (own.isEmpty() || own.size() > 18)
        return false;
    for (const QChar c : own) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// The characters 7 and 8 are the markers of the neutral SQL text: inside a literal they
// would be read as markers, so a code holding them would select other codes than its own.
// No control character belongs in a code.
bool HasControlCharacter(const QString& code)
{
    // Refuses everything below the space and also DEL (0x7F). Codes reach the database inside SQL
    // literals as well as bound parameters, so the test covers more than the two marker
    // characters.
    for (const QChar c : code) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

// When this is false, the unit column carries no meaning: the callers below clear the unit and
// skip their public/private decisions.
bool ApplicationHasUnits()
{
    return !KxTabState().Units().IsEmpty();
}

// An editing command: the operation under the table's write lock ("<verb><caption>"), then its
// text shown, as information after success and as an error after failure.
int RunLockedEdit(CKxDatabase* db, const CKxTab& table, int variant, const QString& verb, bool messages,
                  const std::function<int(QString*)>& operation)
{
    if (!db->LockExclusiveWrite(table.GetTableName(variant), verb + table.GetCaption(variant)))
        return 0;
    QString text;
    const int result = operation(messages ? &text : nullptr);
    // The lock is given back before the box opens, so a user who leaves the result text on the
    // screen does not keep others from writing. Questions asked inside the operation do run under
    // the lock.
    db->UnlockExclusiveWrite();
    if (messages && !text.isEmpty())
        KxMessageBox(text, result ? MB_OK | MB_ICONINFORMATION : MB_OK | MB_ICONERROR);
    return result;
}

} // namespace

// Returns 0 so that a caller can refuse in one statement; in the bool methods the 0 becomes false.
// Placeholders such as ##rds@ and ##code@ are expanded for this table and variant, and nothing is
// built when no message is wanted.
int CKxTab::RefuseWith(int variant, QString* message, const QString& text) const
{
    if (message)
        *message = ExpandTemplateText(variant, text);
    return 0;
}

// Applies to text codes whose column has a known size; a size of 0 or less means no limit is
// checked. The length is measured in GBK, where a Chinese character takes two bytes: six of them
// need 12 and do not fit a column of 10, although QString counts six.
bool CKxTab::CodeTooWide() const
{
    const KxTabLayout& l = Layout();
    return l.codeId / 1000 == KX_TEXT && l.codeId >= 0 && GetColumnSize(l.codeId) > 0
           && GbkLength(CodeValue()) > GetColumnSize(l.codeId);
}

// Returns the caption word of the first stored text column whose value is too long, or a null
// string when all fit. Callers test isEmpty(), so a column without a caption word would pass as
// fitting. Columns that are not stored cannot be cut and are left out.
QString CKxTab::TextTooWide() const
{
    for (const KxTabColumn& c : Layout().groups[KX_TEXT]) {
        const int width = GetColumnSize(c.id);
        if (c.stored && width > 0 && GbkLength(TextValue(c.id)) > width)
            return c.Word(1);
    }
    return QString();
}

bool CKxTab::MayChangeTable(int variant, QString* message) const
{
    if (GetOption(nullptr, 1))
        return true;
    if (message)
        *message = QStringLiteral("你没有%1操作权限！").arg(GetCaption(variant));
    return false;
}

// A negative count means the use could not be determined, which must not be mistaken for 0, "not
// used". The reason is taken from captions when the caller supplied it, otherwise from the
// database's last error.
int CKxTab::CountUseOrRefuse(CKxDatabase* db, int variant, QString* captions, QString* message)
{
    const int used = CountCodeUse(db, variant, captions);
    if (used < 0 && message)
        *message = captions ? *captions : db->LastError();
    return used;
}

// An item that (or whose ancestor) carries an accounting link stays below the linked code:
// the links are found through the "ToZw" rows of the code references the modules declare
// ("ToZw\nkind\ncolumn\n-\nvariant\nmark"; only rows of a kind, with mark 0 and this
// variant take part). The old position is `record` (the stored version of this record), or
// `stored` when no record is given.
bool CKxTab::CheckBeforeModify(CKxDatabase* db, int variant, const CKxTab& stored, bool skip, CKxTab* record,
                               QString* message)
{
    if (skip)
        return true;
    const KxTabLayout& l = Layout();
    if (l.codeId < 0 || l.codeId / 1000 != KX_TEXT || l.parentId < 0)
        return true;
    const CKxTab& old = record ? *record : stored;
    // The links are looked up only when both the code and the parent differ. Renumbering 10101 to
    // 10102 under the same parent 101 ends here; moving it to 20101 under 201 goes on to the
    // check.
    if (old.CodeValue() == CodeValue() || old.ParentValue() == ParentValue())
        return true;

    QStringList lists[5];
    const int rows = CollectCodeReferences(GetTableName(variant).toUpper(), lists);
    // Gives -1 for a missing or blank line and 0 for text that is no number. The difference
    // matters below: a blank kind or mark excludes the row, whereas a mark that is not numeric
    // counts as mark 0.
    const auto lineNumber = [](const QStringList& lines, int i) {
        const QString text = lines.value(i).trimmed();
        if (text.isEmpty())
            return -1;
        bool ok = false;
        const int n = text.toInt(&ok);
        return ok ? n : 0;
    };
    QString unit = l.unitId >= 0 ? UnitValue() : QString();
    // Of the old and new unit the longer one is used. A record going from unit 01 to public
    // (empty) is therefore still searched with 01; on equal length the new unit stays.
    if (l.unitId >= 0 && old.UnitValue().size() > unit.size())
        unit = old.UnitValue();
    const QString newCode = CodeValue();
    for (int i = 0; i < rows; ++i) {
        const QStringList lines = lists[0].at(i).split(u'\n');
        if (lines.value(0).trimmed().compare(QLatin1String("ToZw"), Qt::CaseInsensitive) != 0)
            continue;
        const int kind = lineNumber(lines, 1);
        if (lineNumber(lines, 5) != 0 || kind < 0 || lineNumber(lines, 4) != variant)
            continue;
        const int column = lineNumber(lines, 2);
        // The condition is built from the old position, because the links were stored under the
        // code the record had before the move. The kind was parsed to an int, so it can be
        // appended to the text directly.
        const QString sql = QStringLiteral("Select distinct rtrim(KNO") + QString::number(column)
                            + QStringLiteral(") From ToZw")
                            + old.BuildReferenceWhere(db, variant, QStringLiteral("ToZw"), lists[1].at(i), unit, true, true)
                            + QStringLiteral(" And LB=") + QString::number(kind);
        QStringList codes[1];
        bool ok = true;
        db->QueryStringColumns(sql, QString(), QVariantList(), codes, 1, &ok);
        if (!ok) {
            // Links that could not be read are not taken for "none".
            if (message)
                *message = db->LastError();
            return false;
        }
        for (const QString& code : std::as_const(codes[0])) {
            // The new code must still begin with the linked code. With a link on 101, a move to
            // 10205 is refused, while 10105 would pass. Empty results name no code and are
            // ignored.
            if (!code.isEmpty() && !newCode.startsWith(code)) {
                if (message)
                    *message = QStringLiteral("原位置已定义会计连接，不能修改！");
                return false;
            }
        }
    }
    return true;
}

// The order matters: CheckParentAndUnit fills parent, and CheckBeforeModify then uses it as the
// old position if no record was given. BeforeSave comes first, so both checks see the values it
// leaves behind.
bool CKxTab::PrepareAndCheckModify(CKxDatabase* db, int variant, int flag, CKxTab* record, QString* message)
{
    if (!BeforeSave(db, variant, flag, record, message))
        return false;
    const std::unique_ptr<CKxTab> parent(CreateObject());
    if (!CheckParentAndUnit(db, variant, *parent, message))
        return false;
    return CheckBeforeModify(db, variant, *parent, false, record, message);
}

// ----- Positions: parent, unit, duplicates -----------------------------------------------

int CKxTab::CheckParentAndUnit(CKxDatabase* db, int variant, CKxTab& parent, QString* message)
{
    const KxTabLayout& l = Layout();
    const auto refuse = [&](const QString& text) { return RefuseWith(variant, message, text); };
    parent.ClearValues();
    const std::unique_ptr<CKxTab> keep(Clone());
    if (l.parentId >= 0) {
        if (!ParentValue().isEmpty()) {
            CodeValue() = ParentValue();
            if (SelectWhere(db, variant, nullptr, false, MATCH_KEY, nullptr, 0) < 1) {
                CopyValuesFrom(*keep);
                return refuse(QStringLiteral("##father@不存在！"));
            }
        } else {
            ClearValues();
        }
        parent.CopyValuesFrom(*this);
        CopyValuesFrom(*keep);
    }

    if (l.unitId < 0)
        return 1;
    if (!ApplicationHasUnits()) {
        UnitValue().clear();
        return 1;
    }
    // Public and private records never stand side by side under one parent.
    const QString parentUnit = l.parentId >= 0 ? parent.UnitValue() : QString();
    CKxTabArray siblings;
    const std::unique_ptr<CKxTab> probe(Clone());
    // Insert and modify call this after their row has been written in the inner transaction, so
    // the sibling list can hold the new state of this record too.
    probe->SelectWhere(db, variant, &siblings, true, MATCH_KEY, &parentUnit, parentUnit.isEmpty() ? -1 : 1);
    for (int i = 1; i < siblings.GetSize(); ++i) {
        // Comparing neighbours is enough: if public and private records are mixed in any order, at
        // least one adjacent pair differs. A list of none or one passes. The refusal names the
        // opposite kind of this record as the one already present.
        if (siblings[i].UnitValue().isEmpty() != siblings[i - 1].UnitValue().isEmpty()) {
            const bool isPublic = UnitValue().isEmpty();
            return refuse(QStringLiteral("此位置已有%1有##rds@，").arg(isPublic ? u"私" : u"公")
                          + QStringLiteral("不能再在该位置增加%1有##rds@！").arg(isPublic ? u"公" : u"私"));
        }
    }
    if (!UnitValue().isEmpty()) {
        CKxDw unit;
        if (unit.LoadByKeyDefault(db, UnitValue(), nullptr, MATCH_KEY, nullptr, -1) < 1)
            return refuse(QStringLiteral("该##rds@所属单位“%1”不存在！").arg(UnitValue()));
    }
    return 1;
}

// Chooses the unit of a record about to be inserted and writes it to UnitValue(); an empty unit
// means public. The decision goes from the parent's unit to the kind of the existing siblings, and
// only when neither settles it to the current unit and the user. A refusal leaves UnitValue()
// unchanged.
int CKxTab::CheckInsertPosition(CKxDatabase* db, int variant, const CKxTab& parent, QString* message)
{
    const KxTabLayout& l = Layout();
    if (l.unitId < 0)
        return 1;
    const auto refuse = [&](const QString& text) { return RefuseWith(variant, message, text); };
    const QString current = GetCurrentUnitCode();
    const QString leafOnly = QStringLiteral("此位置只能增加私有##rds@，但当前单位不是一个末级单位！");
    QString unit;
    if (!AllowsPublicRecords(variant)) {
        if (!CheckCurrentUnitIsLeaf(nullptr))
            return refuse(leafOnly);
        unit = current;
    }
    // In a table with parents the parent's unit replaces whatever was chosen before, so a record
    // below a private item belongs to the same unit. The longer decision below is needed only if
    // this leaves the unit empty.
    if (l.parentId >= 0)
        unit = parent.UnitValue();
    const bool hasUnits = ApplicationHasUnits();
    if (!hasUnits)
        unit.clear();
    if (unit.isEmpty() && hasUnits) {
        const bool allUnits = CheckUnitAccess(QString(), false);
        const QString parentUnit = parent.UnitValue();
        CKxTabArray siblings;
        const std::unique_ptr<CKxTab> probe(CreateObject());
        if (l.parentId >= 0)
            probe->ParentValue() = parent.CodeValue();
        probe->SelectWhere(db, variant, &siblings, true, MATCH_KEY, &parentUnit, parentUnit.isEmpty() ? -1 : 1);
        // Siblings that agree fix the kind of the new record, and 0 remains when there are none.
        // One public and one private sibling are refused at once, because either choice would
        // continue the mixture.
        int kind = 0; // 1 public, 2 private
        for (int i = 0; i < siblings.GetSize(); ++i) {
            const int k = siblings[i].UnitValue().isEmpty() ? 1 : 2;
            if (kind && k != kind)
                return refuse(QStringLiteral("此位置公、私有##rds@混杂，不能再在此位置增加科目。"));
            kind = k;
        }
        QString reason;
        const std::unique_ptr<CKxTab> parentCopy(parent.Clone());
        // Asked on a clone, so that CanConvert cannot alter the caller's parent. If the parent
        // cannot be converted, the record has to be public, which requires access to all units;
        // without that access the reason from CanConvert is the refusal.
        if (!CodeValue().isEmpty() && !parentCopy->CanConvert(db, variant, &reason)) {
            if (!allUnits)
                return refuse(reason);
            unit.clear();
        } else if (kind == 1) {
            if (!allUnits)
                return refuse(QStringLiteral("此位置只能增加公有##rds@，你没有全部子单位的")
                              + QStringLiteral("数据操作权，不能在此增加公有##rds@！"));
            unit.clear();
        } else if (kind == 2) {
            if (!CheckCurrentUnitIsLeaf(nullptr))
                return refuse(leafOnly);
            unit = current;
        } else if ((l.parentId < 0 || ParentValue().isEmpty()) && HasClassLevel(variant)) {
            // Top-level records of a table with a class level are public whichever unit is
            // current, so they need access to all units.
            if (!allUnits)
                return refuse(QStringLiteral("##rds@的大类只能是公有的。") + QStringLiteral("但您却没有全部单位的数据操作权！"));
            unit.clear();
        } else if (CheckCurrentUnitIsLeaf(nullptr)) {
            // With a leaf unit current, the record is private by default. The question is put only
            // to users who may write public records, and any answer other than Yes keeps the
            // current unit.
            unit = current;
            if (allUnits
                && KxMessageBox(ExpandTemplateText(variant, QStringLiteral("此##rds@是公有##rds@吗？")),
                                MB_YESNOCANCEL | MB_ICONQUESTION)
                       == IDYES)
                unit.clear();
        } else {
            if (!allUnits)
                return refuse(QStringLiteral("当前单位不是一个末级单位，故此处只能增加公用##rds@。")
                              + QStringLiteral("但您却没有全部单位的数据操作权！"));
            unit.clear();
        }
    }
    UnitValue() = unit;
    return 1;
}

// Counts the records holding this code, including the record itself once it is stored: 1 means
// unique, 2 or more a duplicate, 0 that the write did not arrive. Callers therefore run it after
// their insert or update.
void CKxTab::BuildDuplicateCountSql(QString& sql, CKxDatabase* db, int variant) const
{
    const KxTabLayout& l = Layout();
    // The own part is what follows the parent's code: parent 101 and code 10105 give 05. It is
    // compared as the number 5 among the records at the same position, so 1015 would count as a
    // duplicate.
    const QString own = l.parentId >= 0 ? CodeValue().mid(ParentValue().size()) : CodeValue();
    QString where;
    // Own parts compare as numbers (01 and 1 are one code); a part that is no number is
    // compared as it stands, so that no engine is asked to convert letters.
    if ((l.codeFlags & CODE_LEVELS) && l.codeId / 1000 == KX_TEXT && OwnPartIsNumber(own)) {
        const QString position = BuildWhere(0, true, MATCH_KEY, nullptr, 0, db);
        const QString expression = l.parentId >= 0
                                       ? QStringLiteral("Mid(%1,Len(Rtrim(%2))+1,100)").arg(l.codeColumn, l.parentColumn)
                                       : l.codeColumn;
        where = QStringLiteral("Where ") + position + (position.isEmpty() ? QString() : QStringLiteral(" And "))
                + QStringLiteral("Val(%1)=%2").arg(expression, QString::number(own.toLongLong()));
    } else {
        where = BuildWhere(1, false, MATCH_KEY, nullptr, 0, db);
    }
    sql = QStringLiteral("Select Count(*) From %1 %2").arg(GetTableName(variant), where);
}

// ----- Insert ----------------------------------------------------------------------------

int CKxTab::InsertItem(CKxDatabase* db, int variant, bool messages)
{
    return RunLockedEdit(db, *this, variant, QStringLiteral("插入"), messages,
                         [&](QString* text) { return DoInsert(db, variant, text); });
}

// Stores the row first and checks afterwards, since the duplicate and sibling counts are taken
// from the database. On entry the message may hold "Paste", which must be read before the text is
// cleared; it keeps the wording of CheckCodeRules out of the message. Returns 1 on success and 0
// otherwise.
int CKxTab::DoInsert(CKxDatabase* db, int variant, QString* message)
{
    const KxTabLayout& l = Layout();
    const bool paste = message && *message == QLatin1String("Paste");
    if (message)
        message->clear();
    const auto refuse = [&](const QString& text) { return RefuseWith(variant, message, text); };
    if (!MayChangeTable(variant, message))
        return 0;
    // A code wider than its column would be stored cut short, as another code; other texts
    // would lose their ends.
    if (CodeTooWide())
        return refuse(QStringLiteral("##code@长度太长！"));
    if (const QString caption = TextTooWide(); !caption.isEmpty())
        return refuse(caption + QStringLiteral("长度太长！"));
    if (HasControlCharacter(CodeValue()))
        return refuse(QStringLiteral("##code@中有非法字符！"));
    if (!BeforeSave(db, variant, 1, nullptr, message))
        return 0;
    if (GetOperatorColumn(variant) >= 0 && !CheckRecordOperators(variant, message))
        return 0;
    if (!BeforeOperation(db, variant, 0, nullptr))
        return 0;
    // Without units every record is public; the row is written that way.
    if (l.unitId >= 0 && !ApplicationHasUnits())
        UnitValue().clear();

    const std::unique_ptr<CKxTab> parent(CreateObject());
    // The outer transaction spans the insert, the hand-over from the parent and the follow-up
    // hooks. Each return before whole.Commit() gives up all of it, including steps whose inner
    // transaction was already committed.
    CKxTransaction whole(db);
    if (!whole.IsActive())
        return 0;
    if (!db->BeginTrans())
        return 0;
    if (!InsertRecord(db, variant, kExecOptions)) {
        db->Rollback();
        return 0;
    }

    bool firstSub = false;
    // One pass stores and checks the row. A changed level length leads to another pass, because
    // duplicates, siblings and code rules have to be judged again on the rewritten codes.
    for (;;) {
        if (NeedsExclusiveUse(variant) && !db->CheckExclusiveServer(true)) {
            db->Rollback();
            return 0;
        }
        QString countSql;
        BuildDuplicateCountSql(countSql, db, variant);
        // A count that could not be read is reported separately; otherwise its value could pass
        // for a missing or duplicate record.
        bool read = true;
        const int duplicates = db->QueryInt(countSql, QString(), QVariantList(), &read);
        if (!read) {
            db->Rollback();
            return refuse(db->LastError());
        }
        if (duplicates != 1) {
            db->Rollback();
            return refuse(duplicates > 1 ? QStringLiteral("此##rds@的##code@与其它##rds@的代码重复！")
                                         : QStringLiteral("插入##rds@失败！"));
        }
        if (!CheckParentAndUnit(db, variant, *parent, message)) {
            db->Rollback();
            return 0;
        }

        // The first record under a parent takes over what referred to the parent.
        bool test = false;
        // Decides whether a hand-over is possible at all. Below a parent it is, unless that parent
        // is itself a top-level class record, which has no parent of its own. At the top level it
        // depends on OnlyLeavesUsable.
        if (l.parentId >= 0 && !ParentValue().isEmpty())
            test = !(HasClassLevel(variant) && parent->ParentValue().isEmpty());
        else
            test = OnlyLeavesUsable(variant);
        bool counted = true;
        // The new row is already stored, so a count of exactly 1 means it stands alone at its
        // position. When test is false the count is not run and counted stays true.
        firstSub = test && CountWhere(db, variant, false, true, MATCH_KEY, nullptr, 1, &counted) == 1;
        if (!counted) {
            db->Rollback();
            return refuse(db->LastError());
        }
        if (firstSub) {
            // The heir stands for the parent's data in the hands of the new record: the parent's
            // values with the new record's unit. The parent itself stays untouched because
            // PropagateCodeChange needs its old position later.
            const std::unique_ptr<CKxTab> heir(CreateObject());
            heir->CopyValuesFrom(*parent);
            if (l.unitId >= 0)
                heir->UnitValue() = UnitValue();
            if (l.parentId >= 0 && !ParentValue().isEmpty()
                && !heir->CheckBeforeModify(db, variant, *parent, false, heir.get(), message)) {
                db->Rollback();
                return 0;
            }
            // A check that passed may have left text behind; without clearing, it would be shown
            // as information after a successful insert.
            if (message)
                message->clear();
            heir->CopyValuesFrom(*parent);
            if (l.parentId >= 0 && IsUnitRestricted() && UnitValue() != parent->UnitValue()
                && !heir->HasParentColumn(db, variant, message)) {
                db->Rollback();
                return 0;
            }
        }

        int levelLength = 0;
        if (!CheckCodeRules(db, variant, &levelLength, paste ? nullptr : message)) {
            db->Rollback();
            return 0;
        }
        // Answer 0 keeps the level length and commits the inner transaction, and 2 ends the
        // insert. Otherwise the level is rewritten, a new inner transaction begins and the row is
        // inserted again, as the rollback took the first one away.
        const int change = AskLevelLengthChange(db, variant, levelLength, message);
        if (change == 0) {
            QString reason;
            if (!CheckBeforeModify(db, variant, *parent, true, nullptr, &reason)) {
                db->Rollback();
                return refuse(reason);
            }
            if (message)
                message->clear();
            if (!db->CommitTrans())
                return 0;
            break;
        }
        if (change == 2)
            return 0;
        if (!ChangeLevelLength(db, variant, levelLength, nullptr) || !db->BeginTrans())
            return 0;
        if (!InsertRecord(db, variant, kExecOptions)) {
            db->Rollback();
            return 0;
        }
    }

    // References that pointed at the parent are moved to this record, with the parent passed as
    // the old position. This waits until the inner transaction has been committed, so no later
    // pass can make it happen twice.
    if (firstSub && !PropagateCodeChange(db, variant, *parent, QString(), true))
        return 0;
    if (!ClearAncestorMnemonics(db, variant) || !AfterInsert(db, variant))
        return 0;
    if (GetOperatorColumn(variant) >= 0 && !SaveRecordOperators(db, variant))
        return 0;
    if (!whole.Commit())
        return 0;
    // Runs after the outer commit, so observers are not told of a record that a rollback then
    // removes.
    if (l.mnemonicId >= 0 && HasParentColumn())
        OnRecordChanged(db, variant, 1, nullptr);
    if (firstSub && message) {
        *message = ExpandTemplateText(
            variant, l.parentId >= 0 && !ParentValue().isEmpty()
                         ? QStringLiteral("这是本级第一##numna@##rds@，它的##father@的##imf@由它继承！")
                         : QStringLiteral("这是第一##numna@##rds@，目前所有的##imf@归它所有！"));
    }
    return 1;
}

// ----- Modify, move, merge ---------------------------------------------------------------

int CKxTab::ModifyItem(CKxDatabase* db, int variant, const CKxTab& old, bool openingBalance, bool messages)
{
    const std::unique_ptr<CKxTab> stored(old.Clone());
    return RunLockedEdit(db, *this, variant, QStringLiteral("修改"), messages,
                         [&](QString* text) { return DoModify(db, variant, *stored, openingBalance, text); });
}

int CKxTab::DoModify(CKxDatabase* db, int variant, CKxTab& old, bool openingBalance, QString* message)
{
    const KxTabLayout& l = Layout();
    if (message)
        message->clear();
    const auto refuse = [&](const QString& text) { return RefuseWith(variant, message, text); };
    if (!MayChangeTable(variant, message))
        return 0;
    // The old record is read again under the lock, so the comparison uses the stored values rather
    // than what the caller loaded earlier. If another user has deleted it, the change ends here.
    if (old.SelectWhere(db, variant, nullptr, false, MATCH_KEY, nullptr, 0) < 1)
        return refuse(QStringLiteral("原##rds@已不存在！"));
    if (CodeTooWide())
        return refuse(QStringLiteral("##code@长度太长！"));
    if (const QString caption = TextTooWide(); !caption.isEmpty())
        return refuse(caption + QStringLiteral("长度太长！"));
    if (HasControlCharacter(CodeValue()))
        return refuse(QStringLiteral("##code@中有非法字符！"));
    if (!BeforeSave(db, variant, 0, &old, message))
        return 0;
    if (GetOperatorColumn(variant) >= 0 && !CheckRecordOperators(variant, message))
        return 0;
    if (!BeforeOperation(db, variant, 1, &old))
        return 0;

    // These copies allow both records to be restored after checks that may have altered them. The
    // partner is the record already stored under the new key and is empty if there is none;
    // AllowMerge needs it as it was before the move. When the code is unchanged, the partner is
    // the record itself.
    const std::unique_ptr<CKxTab> newCopy(Clone());
    const std::unique_ptr<CKxTab> oldCopy(old.Clone());
    const std::unique_ptr<CKxTab> partner(Clone());
    if (partner->SelectWhere(db, variant, nullptr, false, MATCH_KEY, nullptr, 0) < 1)
        partner->ClearValues();
    const QString newCode = CodeValue();
    // A branch cannot be placed below itself: 101 may not become 10105, since its sub-items would
    // have to hang under a record that moves along with them.
    if (l.parentId >= 0 && (l.codeFlags & CODE_LEVELS) && newCode != old.CodeValue()
        && newCode.startsWith(old.CodeValue()))
        return refuse(QStringLiteral("%1～%2：不能从父位置往子位置移动##rds@！").arg(old.CodeValue(), newCode));

    CKxTransaction whole(db);
    if (!whole.IsActive())
        return 0;
    const std::unique_ptr<CKxTab> parent(CreateObject());
    CKxTabArray holders;
    int duplicates = 0;
    bool firstPass = true;
    for (;;) {
        // Read anew in each pass, because a level-length change may have rewritten the old
        // record's code.
        const QString oldCode = old.CodeValue();
        const QString from = QString::number(oldCode.size() + 1);
        // One statement moves the whole branch by exchanging the prefix. Going from 101 to 205,
        // from is 4, so 10102 becomes 205 plus 02, which is 20502, and 101 itself becomes 205 with
        // nothing appended.
        QString sql = QStringLiteral("Update %1 Set %2=?+Mid(%2,%3,100) ").arg(GetTableName(variant), l.codeColumn, from);
        QVariantList params{newCode};
        if (l.parentId >= 0) {
            // Sub-items have a parent beginning with the old code and get its prefix exchanged as
            // well. The moved record's own parent does not begin with its code, so it takes the
            // new parent instead. A null parent is bound as an empty text, the form used for
            // top-level records.
            sql += QStringLiteral(",%1=case when %1 Like %2 then ?+Mid(%1,%3,100) else ? end ")
                       .arg(l.parentColumn, KxLikePrefix(oldCode, db), from);
            params << newCode << (ParentValue().isNull() ? QStringLiteral("") : ParentValue());
        }
        sql += old.BuildWhere(1, false, MATCH_BRANCH, nullptr, 1, db);
        if (!db->BeginTrans())
            return 0;
        if (!db->Execute(sql, QString(), params, kExecOptions, true)) {
            db->Rollback();
            return 0;
        }
        const int changed = db->GetRecordsAffected();
        if (NeedsExclusiveUse(variant) && !db->CheckExclusiveServer(true)) {
            db->Rollback();
            return 0;
        }
        QString countSql;
        BuildDuplicateCountSql(countSql, db, variant);
        bool read = true;
        duplicates = db->QueryInt(countSql, QString(), QVariantList(), &read);
        if (!read) {
            db->Rollback();
            return refuse(db->LastError());
        }
        // Both counts are needed: changed shows that the old branch was found, duplicates that a
        // record now stands under the new code.
        if (changed < 1 || duplicates < 1) {
            db->Rollback();
            return refuse(QStringLiteral("修改##rds@失败！"));
        }
        // Two records under one code mean the user has moved onto an existing one. That is
        // accepted only as a merge: AllowMerge must agree, the opening balance state must be off,
        // and the user must confirm, with No as the default button.
        if (duplicates >= 2) {
            QString text = QStringLiteral("修改后##code@与其他##rds@的##code@重复！");
            if (!AllowMerge(db, variant, *partner, old)) {
                db->Rollback();
                return refuse(text);
            }
            if (openingBalance) {
                db->Rollback();
                return refuse(text + QStringLiteral("若您是想执行合并，请取消退出后，去掉“年初余额”状态，再执行合并！"));
            }
            text += QStringLiteral("您是要将它们合并吗？");
            // After a level-length change the loop comes through here again; the answer given in
            // the first pass still holds.
            if (firstPass
                && KxMessageBox(ExpandTemplateText(variant, text), MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2)
                       != IDYES) {
                db->Rollback();
                return 0;
            }
            bool counted = true;
            // The branch has already been moved, so sub-items of both records now lie under the
            // new code and a single count covers the two. Even one is refused, as the merged
            // branches could hold clashing codes.
            if (l.parentId >= 0 && CountWhere(db, variant, false, false, MATCH_DESCENDANTS, nullptr, 0, &counted) > 0) {
                db->Rollback();
                return refuse(QStringLiteral(
                    "合并前两##numna@##rds@中至少有一##numna@##rds@有##sub@，合并后可能会产生冲突！"));
            }
            if (!counted) {
                db->Rollback();
                return refuse(db->LastError());
            }
        }
        if (!CheckParentAndUnit(db, variant, *parent, message)) {
            db->Rollback();
            return 0;
        }
        int levelLength = 0;
        if (!CheckCodeRules(db, variant, &levelLength, message)) {
            db->Rollback();
            return 0;
        }
        // A move under a parent without sub-items: the parent's checks as for a first sub-item.
        bool counted = true;
        // The moved row already counts, so 1 means that the new parent had no sub-items before. A
        // change within the same parent is left out.
        const bool onlyChild = l.parentId >= 0 && ParentValue() != old.ParentValue()
            && CountWhere(db, variant, false, true, MATCH_KEY, nullptr, 0, &counted) == 1;
        if (!counted) {
            db->Rollback();
            return refuse(db->LastError());
        }
        if (onlyChild) {
            const std::unique_ptr<CKxTab> heir(CreateObject());
            heir->CopyValuesFrom(*parent);
            if (IsUnitRestricted())
                heir->UnitValue() = UnitValue();
            if (!heir->CheckBeforeModify(db, variant, *parent, false, heir.get(), message)) {
                db->Rollback();
                return 0;
            }
            if (message)
                message->clear();
            heir->CopyValuesFrom(*parent);
            if (IsUnitRestricted() && UnitValue() != parent->UnitValue()
                && !heir->HasParentColumn(db, variant, message)) {
                db->Rollback();
                return 0;
            }
        }
        const int change = AskLevelLengthChange(db, variant, levelLength, message);
        if (change == 2)
            return 0;
        if (change == 1) {
            // The old record is passed along so that its code follows the new level length. The
            // saved copy is refreshed from it; otherwise the restore at the end of the loop would
            // bring back a code that is no longer stored.
            if (!ChangeLevelLength(db, variant, levelLength, &old))
                return 0;
            oldCopy->CopyValuesFrom(old);
            firstPass = false;
            continue;
        }
        holders.RemoveAll();
        const std::unique_ptr<CKxTab> probe(Clone());
        // Collects the rows as stored under the new code while the move is still in effect: one
        // after a plain change, more when merging. They serve further down as the old versions for
        // UpdateRecord and AfterModify.
        probe->SelectWhere(db, variant, &holders, false, MATCH_KEY, nullptr, 0);
        CopyValuesFrom(*newCopy);
        old.CopyValuesFrom(*oldCopy);
        if (!CheckBeforeModify(db, variant, *parent, false, &old, message)) {
            db->Rollback();
            return 0;
        }
        if (message)
            message->clear();
        // A changed code keeps the move. With the same code there is nothing to keep from the
        // prefix update, so it is rolled back and the fields are written by UpdateRecord alone.
        if (old.CodeValue() != newCode ? !db->CommitTrans() : !db->Rollback())
            return 0;
        break;
    }

    const bool codeChanged = old.CodeValue() != newCode;
    // Merging removes the rows under the new code and inserts a single one with this record's
    // values, so that the references of both have one record to point to.
    if (duplicates >= 2) {
        const QString sql = QStringLiteral("Delete From %1 %2")
                                .arg(GetTableName(variant), BuildWhere(1, false, MATCH_KEY, nullptr, 0, db));
        if (!db->ExecuteWithOptions(sql, QString(), kExecOptions, true) || !InsertRecord(db, variant, kExecOptions))
            return 0;
    }
    // The referring tables follow after the rows have their final code. In a merge, this turns
    // references to the old code into references to the surviving record.
    if (codeChanged && !PropagateCodeChange(db, variant, old, QString(), true))
        return 0;
    for (const CKxTab& holder : holders) {
        if (!UpdateRecord(db, variant, holder, kExecOptions)) {
            // Nothing matched: the record went away meanwhile.
            if (message && message->isEmpty())
                *message = ExpandTemplateText(variant, QStringLiteral("待修改##rds@“%1”不存在！").arg(holder.CodeValue()));
            return 0;
        }
        if (!AfterModify(db, variant, holder))
            return 0;
    }
    if (codeChanged && !OnCodeChanged(db, variant, old))
        return 0;
    if (GetOperatorColumn(variant) >= 0 && !SaveRecordOperators(db, variant))
        return 0;
    if (!whole.Commit())
        return 0;
    // Observers hear of each updated row once the outer transaction has been committed, together
    // with the version it had before the field update.
    for (const CKxTab& holder : holders)
        OnRecordChanged(db, variant, 0, &holder);
    return 1;
}

// ----- Delete ----------------------------------------------------------------------------

int CKxTab::DeleteItem(CKxDatabase* db, int variant, bool messages)
{
    // DoDelete loads the stored values into this object and clears most of them at its end. The
    // caller gets its own values back, whatever the result.
    const std::unique_ptr<CKxTab> keep(Clone());
    return RunLockedEdit(db, *this, variant, QStringLiteral("删除"), messages, [&](QString* text) {
        const int result = DoDelete(db, variant, text);
        CopyValuesFrom(*keep);
        return result;
    });
}

int CKxTab::DoDelete(CKxDatabase* db, int variant, QString* message)
{
    const KxTabLayout& l = Layout();
    if (message)
        message->clear();
    const auto refuse = [&](const QString& text) { return RefuseWith(variant, message, text); };
    const QString gone = QStringLiteral("要删除的##rds@已经不存在了！");
    if (!MayChangeTable(variant, message))
        return 0;
    // A record that is already gone counts as a success: the aim is reached, and the result 1
    // makes RunLockedEdit show the text as information. The same text further down, when the
    // delete itself finds no row, comes with 0 and is shown as an error.
    if (SelectWhere(db, variant, nullptr, false, MATCH_KEY, nullptr, 0) < 1) {
        refuse(gone);
        return 1;
    }
    if (!BeforeOperation(db, variant, 2, nullptr))
        return 0;
    const std::unique_ptr<CKxTab> record(Clone());

    CKxTransaction whole(db);
    if (!whole.IsActive())
        return 0;
    // The delete covers the record and all its sub-items, and runs before the checks so that the
    // counts below describe the table without them. There is no inner transaction here; a refusal
    // simply leaves without committing the outer one.
    const QString sql = QStringLiteral("Delete From %1 %2")
                            .arg(GetTableName(variant), BuildWhere(1, false, MATCH_BRANCH, nullptr, 1, db));
    if (!db->ExecuteWithOptions(sql, QString(), kExecOptions, true))
        return 0;
    const int deleted = db->GetRecordsAffected();
    if (NeedsExclusiveUse(variant) && !db->CheckExclusiveServer(true))
        return 0;
    if (deleted < 1)
        return refuse(gone);

    const bool hasParentValue = l.parentId >= 0 && !ParentValue().isEmpty();
    bool test = false;
    // Counterpart of the test in DoInsert. Here the class level is recognised by the length of the
    // parent's code: under a parent such as 1, a class record, nothing is handed back.
    if (hasParentValue)
        test = !(HasClassLevel(variant) && ParentValue().size() == 1);
    else
        test = OnlyLeavesUsable(variant);
    bool counted = true;
    // The branch is already deleted, so 0 means that no sibling is left. In DoInsert the same
    // question expects 1, because there the row has just been added.
    const bool last = test && CountWhere(db, variant, false, true, MATCH_KEY, nullptr, 1, &counted) == 0;
    if (!counted)
        return refuse(db->LastError());

    QString captions;
    const int used = CountUseOrRefuse(db, variant, &captions, message);
    if (used < 0)
        return 0;
    const QString useText =
        used > 0 ? QStringLiteral("该##rds@或其##sub@的##code@已在下列表中被使用，不能删除！\n%1").arg(captions)
                 : QString();
    const std::unique_ptr<CKxTab> parent(CreateObject());
    if (last) {
        if (hasParentValue) {
            if (deleted > 1)
                return refuse(useText);
            parent->CodeValue() = ParentValue();
            if (parent->SelectWhere(db, variant, nullptr, false, MATCH_KEY, nullptr, 0) < 1) {
                CopyValuesFrom(*record);
                return refuse(QStringLiteral("##father@不存在！"));
            }
            if (IsUnitRestricted() && UnitValue() != parent->UnitValue()) {
                const std::unique_ptr<CKxTab> parentCopy(parent->Clone());
                if (!CheckAgainstParent(db, variant, *parentCopy, message)
                    || !parentCopy->CheckBeforeModify(db, variant, *parent, false, this, message))
                    return 0;
            }
            if (message)
                message->clear();
        }
    } else if (used > 0) {
        // With siblings left, or where no hand-over applies, there is no heir for the references,
        // so a code in use blocks the deletion.
        return refuse(useText);
    }
    if (!CanDelete(db, variant, message))
        return 0;

    // The last record of its parent hands its references and its values to the parent.
    const bool handOver = last && used > 0;
    if (handOver) {
        if (GetOperatorColumn(variant) >= 0 && !hasParentValue && !DeleteRecordOperators(db, variant))
            return 0;
        // The clone of the parent takes over the references, with this record as the old position.
        // For a top-level record the parent is empty, so the references lose their code, which is
        // what the closing message tells the user.
        const std::unique_ptr<CKxTab> heir(parent->Clone());
        if (!heir->PropagateCodeChange(db, variant, *this, QString(), true))
            return 0;
        if (hasParentValue) {
            // The parent receives the deleted record's values but keeps its own identity: code,
            // parent, name and unit are put back before the update. The untouched parent is passed
            // as the stored version.
            const std::unique_ptr<CKxTab> values(Clone());
            values->CodeValue() = parent->CodeValue();
            values->ParentValue() = parent->ParentValue();
            values->NameValue() = parent->NameValue();
            if (l.unitId >= 0)
                values->UnitValue() = parent->UnitValue();
            if (!values->OnChildDeleted(db, variant, *parent)
                || !values->UpdateRecord(db, variant, *parent, kExecOptions))
                return 0;
        }
    }
    if (!ClearReferences(db, variant, true) || !AfterDelete(db, variant))
        return 0;
    if (!whole.Commit())
        return 0;
    {
        // The clone keeps the full values for OnRecordChanged, while this object is reduced to its
        // keys and so represents the state after the deletion.
        const std::unique_ptr<CKxTab> deleted(Clone());
        ClearValuesKeepKeys();
        OnRecordChanged(db, variant, 0, deleted.get());
    }
    if (handOver && message) {
        *message = ExpandTemplateText(
            variant, hasParentValue ? QStringLiteral("被删除的是本级最后一##numna@##rds@，它的##imf@由它的父项继承！")
                                    : QStringLiteral("被删除的是最后一##numna@##rds@，它的##imf@以后将不再具有##rds@属性！"));
    }
    return 1;
}

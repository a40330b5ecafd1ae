// Renumbering the sub-items of a parent, and turning a branch of a unit-restricted table
// public or private.

#include "KxTab.h"

#include "KxDatabase.h"
#include "KxDw.h"
#include "KxLogTask.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxSqlText.h"
#include "KxTabLayout.h"
#include "KxTabState.h"
#include "KxTransaction.h"

#include <memory>

// A linear search that returns the index of the first record with this code, or -1. A hit also
// overwrites this object's current record with the one found, so RearrangeCodes runs it on a
// separate probe object.
int CKxTab::TakeRecordByCode(const QString& code, const CKxTabArray& records)
{
    if (Layout().codeId < 0)
        return -1;
    for (int i = 0; i < records.GetSize(); ++i) {
        if (records[i].CodeValue() == code) {
            CopyValuesFrom(records[i]);
            return i;
        }
    }
    return -1;
}

// Gives the sub-items of `parent` consecutive codes in the order the user picks and returns how
// many records were brought to their target code. It returns 0 when the table may not be changed,
// the parent is refused, the user cancels or the lock is not obtained.
int CKxTab::RearrangeCodes(CKxDatabase* db, int variant, const QString& unit, const QString& parent)
{
    const KxTabLayout& l = Layout();
    if (l.codeId < 0)
        return 0;
    QString refusal;
    if (!MayChangeTable(variant, &refusal)) {
        KxMessageBox(refusal, MB_OK | MB_ICONERROR);
        return 0;
    }
    if (!CheckParentText(db, variant, unit, parent)) {
        KxMessageBox(ExpandTemplateText(variant, QStringLiteral("这个位置不能执行重排##code@功能！")),
                     MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    QString title = QStringLiteral("重排");
    if (!unit.isEmpty()) {
        CKxDw units;
        if (units.LookupUnit(unit, MATCH_KEY, nullptr, nullptr) > 0)
            title += u'(' + units.GetCodeNameText() + u')';
        else
            title += u'(' + unit + u')';
    }
    if (!parent.isEmpty())
        title += QStringLiteral("“%1”的下一级").arg(parent);
    title += ExpandTemplateText(variant, QStringLiteral("##code@"));

    // The two lists run in parallel: choices[0] holds the texts shown, choices[1] the sort order
    // handed to LoadByKey under the same index.
    QStringList choices[2];
    GetSortChoices(db, variant, parent, unit, choices);
    const int choice = KxPrompt().ChooseItem(choices[0], title, QStringLiteral("请选择排序要素"), 0);
    if (choice < 0 || choice >= choices[0].size())
        return 0;

    const QString operation = QStringLiteral("重排代码(%1)").arg(GetCaption(variant));
    // The lock comes after the dialog, so it is not held while the user chooses, and before the
    // load, so that the numbering works on records read under it.
    if (!db->LockExclusiveWrite(GetTableName(variant), operation))
        return 0;
    const CKxBusyCursor busy;
    CKxTabArray records;
    const std::unique_ptr<CKxTab> loader(Clone());
    loader->LoadByKey(db, variant, parent, &records, MATCH_CHILDREN, &unit, 0, choices[1].at(choice));

    const int start = (l.codeFlags & CODE_FROM_ZERO) || (parent.isEmpty() && HasClassLevel(variant)) ? 0 : 1;
    int number = start;
    int count = 0;
    const std::unique_ptr<CKxTab> old(CreateObject());
    // Gives records[i] the code in the array and the database; false when refused.
    const auto renumber = [&](int i, const QString& code) {
        old->CopyValuesFrom(records[i]);
        const std::unique_ptr<CKxTab> record(records[i].Clone());
        record->CodeValue() = code;
        if (!record->DoModify(db, variant, *old, false, nullptr))
            return false;
        // The array takes the new code only once DoModify has succeeded, because the searches
        // below rely on it to tell which codes are in use.
        records[i].CodeValue() = code;
        return true;
    };
    // With parent "01" and the order "0101", "0103", "0105", the first record stays, "0103"
    // becomes "0102", and "0105" becomes "0103", which the step before has freed; count ends at 2.
    for (int i = 0; i < records.GetSize(); ++i) {
        // Each record keeps the length of its own part: "01005" below "01" has width 3, so its
        // target for number 1 is "01001".
        const int width = int(records[i].CodeValue().size() - parent.size());
        const QString target = parent + ZeroPadInt(number, width);
        if (records[i].CodeValue() == target) {
            ++number;
            continue;
        }
        const std::unique_ptr<CKxTab> probe(CreateObject());
        const int blocking = probe->TakeRecordByCode(target, records);
        if (blocking >= 0) {
            // Move the holder of the target aside to the next code that no loaded record has.
            QString own = target.mid(parent.size());
            bool found = false;
            // With the order "0102", "0101" the first record wants "0101": the holder steps past
            // the taken "0102" to "0103" and receives "0102" in its own turn. As n loaded records
            // can block at most n candidates, the bound leaves enough steps to reach a free one.
            for (int step = 0; step <= records.GetSize() + 1; ++step) {
                if (!StepTrailingNumber(own))
                    break;
                if (probe->TakeRecordByCode(parent + own, records) < 0) {
                    found = true;
                    break;
                }
            }
            // Leaving by break rather than return matters, since the exclusive lock is released
            // after the loop. Moving the holder aside is not counted; only reaching a target is.
            if (!found || !renumber(blocking, parent + own))
                break;
        }
        // A refused record keeps its old code and `number` does not advance, so the next record
        // tries for the same target.
        if (renumber(i, target)) {
            ++count;
            ++number;
        }
    }
    db->UnlockExclusiveWrite();
    const QString text = count > 0 ? QStringLiteral("一共有%1##numna@").arg(count) : QStringLiteral("没有");
    KxMessageBox(ExpandTemplateText(variant, text + QStringLiteral("##rds@的##code@被重排！")),
                 MB_OK | MB_ICONINFORMATION);
    return count;
}

// `code` is the parent, not the record converted. With kind 1 its direct children, as seen from
// each leaf unit, become one public record per code; with any other kind its descendants are
// copied to every leaf unit. The checks and the question come before the transaction opens, so a
// refusal there has deleted nothing.
bool CKxTab::ConvertPublicPrivate(CKxDatabase* db, int variant, const QString& code, int kind)
{
    const KxTabLayout& l = Layout();
    if (l.codeId <= 0 || l.nameId <= 0 || l.parentId < 0)
        return false;
    const bool makePublic = kind == 1;
    const auto stop = [&](const QString& text) {
        KxMessageBox(ExpandTemplateText(variant, text), MB_OK | MB_ICONSTOP);
        return false;
    };
    QString refusal;
    if (!MayChangeTable(variant, &refusal))
        return stop(refusal);
    ParentValue() = code;
    if (!BeforeOperation(db, variant, 3, nullptr))
        return false;

    CKxTabArray& units = KxTabState().Units();
    CKxDw().SelectRecords(db, 0, QString(), QString(), &units);
    CKxTabArray leaves;
    CKxDw().LookupUnit(QString(), MATCH_LEAVES, &leaves, &units);
    if (leaves.IsEmpty())
        return false;

    CKxTabArray collected;
    QString differences;
    const std::unique_ptr<CKxTab> loader(Clone());
    const int shortNameId = CKxDw().FindColumn(QStringLiteral("JA"));
    // The first leaf unit that shows a code supplies the record kept in `collected`. Later units
    // are only compared with it, so where names differ the first one wins if the user agrees to go
    // on.
    for (const CKxTab& leaf : leaves) {
        const QString unitCode = leaf.CodeValue();
        CKxTabArray seen;
        loader->LoadByKey(db, variant, code, &seen, makePublic ? MATCH_CHILDREN : MATCH_DESCENDANTS, &unitCode, 0);
        for (const CKxTab& record : seen) {
            CKxTabArray found;
            if (FindInRecords(record.CodeValue(), &collected, MATCH_KEY, &found) > 0) {
                CopyValuesFrom(found[0]);
                if (NameValue() != record.NameValue()) {
                    differences += QStringLiteral("%1\t%2(基准)\t%3(%4)\n")
                                       .arg(record.CodeValue(), NameValue(), record.NameValue(),
                                            leaf.TextValue(shortNameId));
                }
                QString message;
                if (makePublic && !CanConvertRecord(db, variant, record, &message))
                    return stop(message);
            } else {
                collected.Add(record);
                CopyValuesFrom(record);
                QString message;
                if (!makePublic && !CanConvert(db, variant, &message))
                    return stop(message);
            }
        }
    }
    if (!differences.isEmpty()
        && KxMessageBox(ExpandTemplateText(variant, QStringLiteral("经检测，下列##name@不一致，还要执行吗？\n"))
                            + differences,
                        MB_YESNOCANCEL | MB_ICONQUESTION)
               != IDYES)
        return false;

    // The parent is read into a separate object and must be public itself. An empty `code` stands
    // for the top level, which has no parent record to check.
    if (!code.isEmpty()) {
        const std::unique_ptr<CKxTab> position(CreateObject());
        if (position->LoadByKey(db, variant, code, nullptr, MATCH_KEY, nullptr, 0) < 1)
            return stop(QStringLiteral("##rds@“%1”不存在！").arg(code));
        if (!position->UnitValue().isEmpty())
            return stop(QStringLiteral("##rds@“%1”应为公有！##rds@").arg(code));
    } else if (HasClassLevel(variant)) {
        return stop(QStringLiteral("不能对##rds@的一级大类执行此操作！"));
    }

    // Only public records and the leaf units' own are replaced: a record private to a unit
    // with sub-units was never collected and stays where it is.
    QStringList leafCodes;
    for (const CKxTab& leaf : leaves)
        leafCodes.append(leaf.CodeValue());
    // The loop above copied other records over this object, so the parent value has to be set
    // again before the where clause is built.
    ParentValue() = code;
    const QString branch = BuildWhere(1, true, makePublic ? MATCH_KEY : MATCH_BRANCH, nullptr, -1, db);
    const QString owners = l.unitId < 0 ? QString()
                                        : QStringLiteral(" And (HDO='' Or HDO In %1)").arg(KxSqlInList(leafCodes, db));
    CKxTransaction transaction(db);
    if (!transaction.IsActive())
        return false;
    if (!db->ExecuteWithOptions(QStringLiteral("Delete From %1 %2%3").arg(GetTableName(variant), branch, owners), QString(),
                     kExecOptions, true))
        return false;
    const std::unique_ptr<CKxTab> row(CreateObject());
    // Three collected records and four leaf units give three rows when made public and twelve when
    // made private. A failed insert returns before Commit is reached.
    for (const CKxTab& record : collected) {
        row->CopyValuesFrom(record);
        if (makePublic) {
            row->UnitValue().clear();
            if (!row->InsertRecord(db, variant, kExecOptions))
                return false;
            continue;
        }
        for (const QString& leafCode : std::as_const(leafCodes)) {
            row->UnitValue() = leafCode;
            if (!row->InsertRecord(db, variant, kExecOptions))
                return false;
        }
    }
    if (!transaction.Commit())
        return false;
    const QString note = QStringLiteral("将%1##rds@的下%2级##rds@%3有化")
                             .arg(code.isEmpty() ? QStringLiteral("根") : code,
                                  makePublic ? QStringLiteral("一") : QString(),
                                  makePublic ? QStringLiteral("公") : QStringLiteral("私"));
    CKxLogTask(GetOption(nullptr, 10), GetOption(nullptr, 11), ExpandTemplateText(variant, note));
    return true;
}

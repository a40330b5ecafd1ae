// Pasting cut or copied records of a coded table under another parent, in the same data
// file or from another one. Each record is its own insert or move; the paste keeps what it
// finished when a record fails.

#include "KxTab.h"

#include "KxDatabase.h"
#include "KxLogTask.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxTabLayout.h"
#include "KxText.h"
#include "KxUnitServices.h"

#include <memory>

// The clipboard holds the key texts, then the source's unit, variant and parent code, then one own
// code part per cut or copied record. At the end the current record's code value holds the pasted
// codes joined by ';' and their number is returned; a refusal returns 0.
int CKxTab::PasteItem(QStringList clipboard, bool cut, bool sameFile, CKxDatabase* db, int variant,
                      CKxDatabase* source)
{
    const KxTabLayout& l = Layout();
    if (!source || !source->IsOpen())
        return 0;
    QString refusal;
    if (!MayChangeTable(variant, &refusal)) {
        KxMessageBox(refusal, MB_OK | MB_ICONERROR);
        return 0;
    }
    // Both key lists are taken before SetKeyValuesFromTexts writes the clipboard's keys into this
    // record; afterwards the target's own keys could no longer be compared.
    QStringList ownKeys;
    GetKeyValueTexts(ownKeys);
    const int keyCount = int(l.keyIds.size());
    const QStringList clipKeys = clipboard.mid(0, keyCount);
    if (!SetKeyValuesFromTexts(clipboard) || clipboard.size() < 3) {
        KxMessageBox(QStringLiteral("剪贴板信息不足！"), MB_OK | MB_ICONERROR);
        return 0;
    }
    // A cut is a move only within one file and under equal key values. Any other cut takes the
    // copy path below, which inserts and leaves the source records alone.
    const bool move = cut && sameFile && clipKeys == ownKeys;
    QString sourceUnit = clipboard.takeFirst();
    // A source unit that is no leaf counts as public, written as an empty unit. The target unit is
    // reduced the same way further down, so the two can be compared.
    if (move && !CheckLeafUnit(sourceUnit, nullptr))
        sourceUnit.clear();
    const int sourceVariant = clipboard.takeFirst().toInt();
    const QString sourceParent = clipboard.takeFirst();
    const QStringList entries = clipboard;

    const bool exclusive = NeedsExclusiveUse(variant);
    if (exclusive && !db->CheckExclusive(true))
        return 0;
    const QString operation = QStringLiteral("粘贴%1").arg(GetCaption(variant));
    // The exclusive check kept the data file for this connection alone; it is shared again
    // afterwards, and a file that cannot be opened again is said at once.
    const auto share = [&] {
        if (exclusive && !db->IsServer() && !db->Reopen())
            KxMessageBox(QStringLiteral("重新打开数据文件失败！") + db->LastError(), MB_OK | MB_ICONERROR);
    };
    if (!db->LockExclusiveWrite(GetTableName(variant), operation)) {
        share();
        return 0;
    }
    // Undoes the steps in reverse: the write lock goes first, then the file is reopened for
    // sharing. Every return after the lock must pass through here.
    const auto release = [&] {
        db->UnlockExclusiveWrite();
        share();
    };
    const auto fail = [&](const QString& text) {
        release();
        if (!text.isEmpty())
            KxMessageBox(ExpandTemplateText(variant, text), MB_OK | MB_ICONERROR);
        return 0;
    };

    // Keeps the record as it stands now: the loop overwrites the current record for each entry and
    // starts again from this copy.
    const std::unique_ptr<CKxTab> start(Clone());
    const QString target = l.parentId >= 0 ? ParentValue() : QString();
    const std::unique_ptr<CKxTab> parent(CreateObject());
    parent->CopyKeyValues(*this);
    if (!target.isEmpty()) {
        parent->CodeValue() = target;
        if (parent->SelectWhere(db, variant, nullptr, false, MATCH_KEY, nullptr, 0) < 1)
            return fail(QStringLiteral("当前##father@“%1”不存在！").arg(target));
        const std::unique_ptr<CKxTab> probe(parent->Clone());
        QString captions;
        // A target without descendants is a leaf, and a pasted child would end that, so it is
        // refused when its code is in use. A negative count brings its own message text. The probe
        // is a clone because CountByKey overwrites the code value.
        if (probe->CountByKey(db, variant, target, MATCH_DESCENDANTS, nullptr, 0) == 0) {
            const int used = parent->CountCodeUse(db, variant, &captions);
            if (used < 0)
                return fail(captions);
            if (used > 0)
                return fail(QStringLiteral("当前##father@“%1”为末级且已被引用，不能在此粘贴！").arg(target));
        }
    }

    QString unit;
    if (!move) {
        QString message;
        if (!CheckInsertPosition(db, variant, *parent, &message))
            return fail(message);
        unit = UnitValue();
        if (!(l.codeFlags & CODE_LEVELS) && unit == sourceUnit && target == sourceParent)
            return fail(QStringLiteral("不能原地复制##rds@！"));
    } else {
        unit = CheckCurrentUnitIsLeaf(nullptr) ? GetCurrentUnitCode() : QString();
        if (sourceUnit != unit)
            return fail(QStringLiteral("不能跨单位移动##rds@！"));
        if (sourceUnit.isEmpty() && !CheckUnitAccess(QString(), false))
            return fail(QStringLiteral("你没有全部子单位的数据操作权，不能移动公有##rds@！"));
        if (sourceVariant != variant)
            return fail(QStringLiteral("不能跨类别移动##rds@！"));
        if (target == sourceParent)
            return fail(QStringLiteral("不能原地移动##rds@！"));
        // The class is the code's first character: from 1002 to 1405 passes, from 1002 to 2201 is
        // refused.
        if (HasClassLevel(variant) && target.left(1) != sourceParent.left(1))
            return fail(QStringLiteral("不能跨大类移动##rds@！"));
    }
    const bool inPlace = !move && sameFile && unit == sourceUnit && sourceVariant == variant && target == sourceParent;

    // The own width at the target and, for a copy in place, the next free number there.
    const int firstWidth = int(entries.value(0).size());
    CopyValuesFrom(*start);
    ParentValue() = target;
    // GetLevelCodeLength reads the parent value set just above and returns whole code lengths.
    // Under 1002 with a longest code of 6 characters the own width is 6 - 4 = 2. A result of zero
    // or less gives no width to follow, and the source's is used.
    int width = GetLevelCodeLength(db, variant, false, false, nullptr) - int(target.size());
    long long next = 1;
    if (width > 0) {
        QString currentUnit = GetCurrentUnitCode();
        SuggestNextCode(db, variant, &currentUnit);
        next = CodeValue().mid(target.size()).toLongLong();
    } else {
        width = firstWidth;
    }

    CKxProgress progress(QString(), int(entries.size()));
    QString log = (move ? QStringLiteral("移动") : QStringLiteral("复制")) + QStringLiteral("##rds@：");
    QStringList result;
    int failed = 0;
    const std::unique_ptr<CKxTab> loader(CreateObject());
    for (const QString& original : entries) {
        progress.Step(int(result.size()) + 1);
        QString own = original;
        // Fits the own part to the target: 07 becomes 007 at width 3, and 007 becomes 07 at width
        // 2. The first entry's width serves for all entries.
        if (l.parentId >= 0 && (l.codeFlags & CODE_LEVELS)) {
            if (firstWidth < width)
                own = QString(width - firstWidth, u'0') + own;
            else
                own = own.mid(firstWidth - width);
        }
        CopyValuesFrom(*start);
        CodeValue() = target + own;
        UnitValue() = unit;
        ParentValue() = target;
        bool renumbered = false;
        if (inPlace) {
            const std::unique_ptr<CKxTab> probe(Clone());
            // An own part that is still free is kept. A taken one, or one that is no positive
            // number, gets the next number counted up from the proposal.
            if (probe->CountByKey(db, variant, target + own, MATCH_KEY, nullptr, 0) != 0 || own.toLongLong() <= 0) {
                const QString number = QString::number(next);
                // With width 2 the number 100 no longer fits. The break leaves the loop but not
                // the method, so the lock is still released and what was pasted before is logged
                // and returned.
                if (next <= 0 || number.size() > width) {
                    KxMessageBox(ExpandTemplateText(variant, QStringLiteral("当前位置最大##code@已封顶，操作被迫中断！")),
                                 MB_OK | MB_ICONERROR);
                    break;
                }
                own = number.rightJustified(width, u'0');
                ++next;
                renumbered = true;
            }
        }
        const QString newCode = target + own;
        log += u';' + sourceParent + original;

        QString message;
        bool pasted = true;
        // One failed record marks the whole entry as failed, though the rest of its branch is
        // still tried. The text is shown for a single entry only; an untouched "Paste" is the
        // value passed in and no message.
        const auto report = [&](int ok) {
            pasted = pasted && ok;
            if (!ok && entries.size() == 1 && !message.isEmpty() && message != QLatin1String("Paste"))
                KxMessageBox(message, MB_OK | MB_ICONERROR);
        };
        if (!move) {
            CKxTabArray records;
            loader->LoadByKey(source, sourceVariant, sourceParent + original, &records, MATCH_BRANCH, &sourceUnit, 0);
            for (int i = 0; i < records.GetSize(); ++i) {
                const CKxTab& record = records[i];
                const int cutAt = int(sourceParent.size()) + firstWidth;
                CopyValuesFrom(record);
                UnitValue() = unit;
                // With source parent 1002, own width 2 and new code 140501, cutAt is 6: record
                // 10020301 becomes 14050101, and its parent 100203 becomes 140501.
                CodeValue() = newCode + record.CodeValue().mid(cutAt);
                if (l.parentId >= 0) {
                    ParentValue() = record.ParentValue() == sourceParent
                                        ? target
                                        : newCode.left(target.size() + width) + record.ParentValue().mid(cutAt);
                }
                if (i == 0 && renumbered && !NameValue().contains(QStringLiteral("(复件)")))
                    NameValue() += QStringLiteral("(复件)");
                message = QStringLiteral("Paste");
                report(DoInsert(db, variant, &message));
            }
        } else {
            const std::unique_ptr<CKxTab> old(CreateObject());
            old->CopyKeyValues(*this);
            // A source record that is not found is skipped, counted neither as pasted nor as
            // failed.
            if (old->LoadByKey(source, sourceVariant, sourceParent + original, nullptr, MATCH_KEY, &sourceUnit, 0) < 1)
                continue;
            CopyValuesFrom(*old);
            CodeValue() = newCode;
            ParentValue() = target;
            message = QStringLiteral("Paste");
            report(DoModify(db, variant, *old, false, &message));
        }
        // A record that failed is not named among the pasted ones, but counted.
        if (pasted)
            result.append(newCode);
        else
            ++failed;
    }
    release();
    if (failed > 0 && entries.size() > 1)
        KxMessageBox(ExpandTemplateText(variant, QStringLiteral("有%1##numna@##rds@未能粘贴！").arg(failed)),
                     MB_OK | MB_ICONERROR);

    const QString joined = result.join(u';');
    CKxLogTask(GetOption(nullptr, 10), GetOption(nullptr, 11),
               ExpandTemplateText(variant, QStringLiteral("%1 --> %2").arg(log, joined)));
    CopyValuesFrom(*start);
    CodeValue() = joined;
    return joined.isEmpty() ? 0 : CountDelimitedFields(joined, u';');
}

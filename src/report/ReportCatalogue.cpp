/*
 * Reads and maintains the catalogue of reports in bbInfo7, where a master has an empty sSubNo and
 * a sub-report a path such as "1\2". The tree exists only in these texts, so renaming or deleting
 * a sub-report has to reach each row that begins with its number, in bbInfo7 as well as in bbInfo6
 * with the values per unit. Load and LoadList supply the entries on which the changing methods
 * work. Those methods do their writes in a CKxTransaction and report success only after Commit, so
 * an early return leaves without committing. Whole sheets are carried between databases through
 * CKxbbData.
 */
#include "ReportCatalogue.h"

#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxTransaction.h"
#include "KxbbData.h"

#include <QSet>

namespace {

// Rows of sub-report `subNo` and everything below it; the prefix is compared with substr,
// so no character of a number acts as a pattern.
QString SubTreeCondition(const QString& subNo)
{
    // The compared length includes the backslash. For "1\2" the first 4 characters must be "1\2\",
    // so "1\2\5" belongs to the tree and "1\20" does not.
    return QStringLiteral("(sSubNo=? Or substr(sSubNo,1,%1)=?)").arg(subNo.size() + 1);
}

// Supplies the two values in the order of the question marks in SubTreeCondition; values for marks
// earlier in the statement, such as nNo, have to stand before them.
QVariantList SubTreeValues(const QString& subNo)
{
    return {subNo, subNo + QLatin1Char('\\')};
}

// The table of variables need not exist in a database, so renaming and deleting ask here before
// they touch it.
bool HasVariableTable(CKxDatabase* db)
{
    return db->TableExists(QStringLiteral("KXVAR"));
}

} // namespace

// A number is not below itself: "1" under "1" gives false. With an empty prefix each sub-report
// counts as below, and the master does not.
bool IsSubReportBelow(const QString& subNo, const QString& prefix)
{
    return prefix.isEmpty() ? !subNo.isEmpty() : subNo.startsWith(prefix + QLatin1Char('\\'));
}

// Pass ok to tell a failed query from a report that has no value rows.
bool CReportCatalogueEntry::HasSubReportValues(int no, CKxDatabase* db, bool* ok)
{
    return db->QueryInt(QStringLiteral("Select Count(*) From bbInfo6 Where nNo=?"), QString(), KxBind(QVariantList{no}), ok) > 0;
}

bool CReportCatalogueEntry::Load(int no, const QString& subNo, CKxDatabase* db)
{
    QStringList c[2];
    const int rows = db->QueryStringColumns(
        QStringLiteral("Select rtrim(sNa),rtrim(srptNo) From bbInfo7 Where nNo=? And sSubNo=?"), QString(),
        KxBind(QVariantList{no, subNo}), c, 2);
    // The entry is left untouched when the row is missing; CopyStructureFromDataFile relies on
    // this to see afterwards whether its entry was filled.
    if (rows < 1)
        return false;
    nNo = no;
    sSubNo = subNo;
    sNa = c[0].at(0);
    srptNo = c[1].at(0);
    return true;
}

// Suggests numbers without reserving them, as nothing is written. If both a master and a
// sub-report are asked for, the sub-report is sought under the new master number, whose empty list
// leads to "1" when no parent is given.
bool CReportCatalogueEntry::ProposeNumbers(CKxDatabase* db, bool newMaster, bool newSub, int no,
                                           const QString& parentSubNo, int* masterNo, QString* subNo,
                                           QString* subName, QString* message)
{
    auto failed = [&]() {
        if (message)
            *message = db->LastError().isEmpty() ? QString::fromUtf8("读取报表目录失败！") : db->LastError();
        return false;
    };
    bool ok = true;
    if (newMaster) {
        const int highest = db->QueryInt(QStringLiteral("Select max(nNo) From bbInfo7"), QString(), QVariantList(), &ok);
        if (!ok)
            return failed();
        no = highest + 1;
        if (masterNo)
            *masterNo = no;
    }
    if (!newSub)
        return true;
    QList<CReportCatalogueEntry> list;
    LoadList(2, list, db, no, QString(), &ok);
    if (!ok)
        return failed();
    long highest = 0;
    QString largestName;
    for (const CReportCatalogueEntry& e : list) {
        // Only direct children count. Under parent "1", the entry "1\3" leaves "3" and is used,
        // while "1\3\2" leaves "3\2" and is skipped; the proposal is then "1\4".
        QString rest;
        if (parentSubNo.isEmpty())
            rest = e.sSubNo;
        else if (e.sSubNo.startsWith(parentSubNo + QLatin1Char('\\')))
            rest = e.sSubNo.mid(parentSubNo.size() + 1);
        else
            continue;
        if (rest.isEmpty() || rest.contains(QLatin1Char('\\')))
            continue;
        highest = qMax(highest, TextToLong(rest));
        // The greatest name in text order, which need not belong to the highest number. If no
        // sibling has a name, the caller's subName stays as it was.
        if (e.sNa > largestName)
            largestName = e.sNa;
    }
    if (subNo)
        *subNo = parentSubNo.isEmpty() ? QString::number(highest + 1)
                                       : parentSubNo + QLatin1Char('\\') + QString::number(highest + 1);
    if (subName && !largestName.isEmpty())
        *subName = largestName;
    return true;
}

// Appends to the list without clearing it. Kind 0 gives all rows, 1 the masters, 2 the sub-reports
// of a report at every depth, and other kinds those below subNo. Kinds 0 and 1 are sorted by
// number; the rest come in the order of the database.
int CReportCatalogueEntry::LoadList(int kind, QList<CReportCatalogueEntry>& list, CKxDatabase* db, int no,
                                    const QString& subNo, bool* ok)
{
    QString clause;
    QVariantList values;
    switch (kind) {
    case 0: clause = QStringLiteral("Order by nNo"); break;
    case 1: clause = QStringLiteral("Where sSubNo='' Order by nNo"); break;
    case 2:
        clause = QStringLiteral("Where nNo=? And sSubNo<>''");
        values = {no};
        break;
    default:
        clause = QStringLiteral("Where nNo=? And substr(sSubNo,1,%1)=?").arg(subNo.size() + 1);
        values = {no, subNo + QLatin1Char('\\')};
        break;
    }
    QStringList c[4];
    const int rows = db->QueryStringColumns(
        QStringLiteral("Select nNo,rtrim(sSubNo),rtrim(sNa),rtrim(srptNo) From bbInfo7 ") + clause, QString(), values,
        c, 4, ok);
    for (int i = 0; i < rows; ++i) {
        CReportCatalogueEntry e;
        e.nNo = c[0].at(i).trimmed().toInt();
        e.sSubNo = c[1].at(i);
        e.sNa = c[2].at(i);
        e.srptNo = c[3].at(i);
        list.append(e);
    }
    return rows;
}

// Writes this entry over the old one. A change of number is carried through the tables that use
// it; an unchanged entry succeeds without touching the database.
bool CReportCatalogueEntry::Update(const CReportCatalogueEntry& old, CKxDatabase* db) const
{
    if (IsEqual(old))
        return true;
    if (sSubNo.isEmpty() && old.sSubNo.isEmpty()) {
        CKxTransaction tx(db);
        if (!tx.IsActive()
            || !db->Execute(QStringLiteral("Update bbInfo Set nNo=?,sNa=? Where nNo=?"), QString(), KxBind(QVariantList{nNo, sNa, old.nNo})))
            return false;
        bool ok = false;
        // The number is tested after the update: when 3 is renamed to 5 and a report 5 exists, two
        // rows now have 5. Any count but 1 is rolled back.
        if (db->QueryInt(QStringLiteral("Select Count(*) From bbInfo Where nNo=?"), QString(), KxBind(QVariantList{nNo}), &ok) != 1
            || !ok) {
            tx.Rollback();
            if (ok)
                KxMessageBox(QString::fromUtf8("该报表已存在！"), MB_OK);
            return false;
        }
        // Must run before the loop below, because it looks for the master row under the old
        // number, which the loop replaces in bbInfo7.
        if (!db->Execute(QStringLiteral("Update bbInfo7 Set sNa=?,srptNo=? Where nNo=? And sSubNo=''"), QString(),
                         KxBind(QVariantList{sNa, srptNo, old.nNo})))
            return false;
        if (nNo != old.nNo) {
            // bbInfo has its new number already; the seven numbered tables follow within the same
            // transaction, so that the parts of the report stay together.
            for (int t = 1; t <= 7; ++t)
                if (!db->Execute(QStringLiteral("Update bbInfo%1 Set nNo=? Where nNo=?").arg(t), QString(),
                                 KxBind(QVariantList{nNo, old.nNo})))
                    return false;
            if (HasVariableTable(db)
                && !db->Execute(QStringLiteral("Update KXVAR Set nNo=? Where nSoft=3 And nNo=?"), QString(),
                                KxBind(QVariantList{nNo, old.nNo})))
                return false;
        }
        return tx.Commit();
    }
    // A master cannot become a sub-report or the reverse, and a sub-report cannot move to another
    // report; such a call fails without a message.
    if (sSubNo.isEmpty() || old.sSubNo.isEmpty() || nNo != old.nNo)
        return false;
    CKxTransaction tx(db);
    if (!tx.IsActive()
        || !db->Execute(QStringLiteral("Update bbInfo7 Set sSubNo=?,sNa=?,srptNo=? Where nNo=? And sSubNo=?"),
                        QString(), KxBind(QVariantList{sSubNo, sNa, srptNo, nNo, old.sSubNo})))
        return false;
    bool ok = false;
    // The same test as for a master: a second row with the new number means that another
    // sub-report already had it.
    if (db->QueryInt(QStringLiteral("Select Count(*) From bbInfo7 Where nNo=? And sSubNo=?"), QString(),
                     KxBind(QVariantList{nNo, sSubNo}), &ok)
            != 1
        || !ok) {
        tx.Rollback();
        if (ok)
            KxMessageBox(QString::fromUtf8("该子表已存在！"), MB_OK);
        return false;
    }
    // The longest number below the old one decides whether every renamed number still fits.
    QList<CReportCatalogueEntry> below;
    LoadList(3, below, db, nNo, old.sSubNo, &ok);
    if (!ok)
        return false;
    int h = 0;
    for (const CReportCatalogueEntry& e : below)
        h = qMax(h, int(e.sSubNo.size()));
    // With nothing below, the renamed number itself is the longest one.
    if (h < 1)
        h = int(old.sSubNo.size());
    // Numbers may have at most 15 characters. If the new number has 12, the old one 3 and the
    // longest below it 7, the result would have 12 + 7 - 3 = 16 and is refused.
    if (sSubNo.size() + h - old.sSubNo.size() >= 16) {
        tx.Rollback();
        KxMessageBox(QString::fromUtf8("修改成目标表号后表号超长！"), MB_OK);
        return false;
    }
    if (sSubNo != old.sSubNo) {
        QStringList values[1];
        // Value rows exist once per unit and sub-report, so the distinct numbers are read and each
        // is renamed for all its units in one statement.
        db->QueryStringColumns(QStringLiteral("Select Distinct rtrim(sSubNo) From bbInfo6 Where nNo=? And ")
                                   + SubTreeCondition(old.sSubNo),
                               QString(), KxBind(QVariantList{nNo} + SubTreeValues(old.sSubNo)), values, 1, &ok);
        if (!ok)
            return false;
        for (const QString& number : values[0]) {
            // Only the leading part is exchanged: when "1\2" becomes "1\12", "1\2\10" keeps its
            // "\10" and becomes "1\12\10".
            const QString renamed = sSubNo + number.mid(old.sSubNo.size());
            if (!db->Execute(QStringLiteral("Update bbInfo6 Set sSubNo=? Where nNo=? And sSubNo=?"), QString(),
                             KxBind(QVariantList{renamed, nNo, number})))
                return false;
        }
        for (const CReportCatalogueEntry& e : below) {
            const QString renamed = sSubNo + e.sSubNo.mid(old.sSubNo.size());
            if (!db->Execute(QStringLiteral("Update bbInfo7 Set sSubNo=? Where nNo=? And sSubNo=?"), QString(),
                             KxBind(QVariantList{renamed, nNo, e.sSubNo})))
                return false;
        }
    }
    return tx.Commit();
}

// With an empty subNo the whole report goes, otherwise the sub-report and everything below it.
bool CReportCatalogueEntry::Delete(int no, const QString& subNo, CKxDatabase* db)
{
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    if (!subNo.isEmpty()) {
        // Values and catalogue rows are removed together, so no figures remain for a number that
        // the catalogue no longer lists.
        for (const char* table : {"bbInfo6", "bbInfo7"})
            if (!db->Execute(QStringLiteral("Delete From %1 Where nNo=? And ").arg(QLatin1String(table))
                                 + SubTreeCondition(subNo),
                             QString(), KxBind(QVariantList{no} + SubTreeValues(subNo))))
                return false;
        return tx.Commit();
    }
    // The empty suffix is bbInfo itself, followed by bbInfo1 to bbInfo7, the same tables that a
    // change of number updates.
    for (const QString& suffix : {QString(), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                 QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")})
        if (!db->Execute(QStringLiteral("Delete From bbInfo%1 Where nNo=?").arg(suffix), QString(), KxBind(QVariantList{no})))
            return false;
    if (HasVariableTable(db)
        && !db->Execute(QStringLiteral("Delete From KXVAR Where nSoft=3 And nNo=?"), QString(), KxBind(QVariantList{no})))
        return false;
    return tx.Commit();
}

// Copies layout, sub-report names and values of a report. The source number is kept if it is free
// in the target; newNo tells the caller which number was used, and it can be set even when the
// copy fails later.
bool CReportCatalogueEntry::CopyReport(int sourceNo, int& newNo, CKxDatabase* source, CKxDatabase* target,
                                       const QString* sourceUnit, const QString* targetUnit)
{
    const QString none;
    CKxbbData sheet;
    if (!sheet.LoadFromTables(&none, sourceNo, QString(), false, source))
        return false;
    CKxTransaction tx(target);
    if (!tx.IsActive())
        return false;
    CReportCatalogueEntry existing;
    newNo = sourceNo;
    if (existing.Load(sourceNo, QString(), target)) {
        bool ok = false;
        // The number is taken, so the copy gets the one after the highest. With 3 and 8 as the
        // only reports, a copy of 3 becomes 9.
        newNo = target->QueryInt(QStringLiteral("Select max(nNo) From bbInfo"), QString(), KxBind(QVariantList{}), &ok) + 1;
        if (!ok)
            return false;
        const QString prefix = QString::fromUtf8("复件_");
        // The prefix is put on once; a copy of a copy keeps the name it has.
        if (!sheet.sNa.startsWith(prefix))
            sheet.sNa = prefix + sheet.sNa;
        sheet.strCaption = sheet.sNa;
    }
    if (!sheet.SaveAllToTables(&none, newNo, QString(), false, target))
        return false;
    QList<CReportCatalogueEntry> subs;
    bool ok = false;
    LoadList(2, subs, source, sourceNo, QString(), &ok);
    if (!ok)
        return false;
    // The catalogue rows first, so that sub-reports without values come along too.
    for (const CReportCatalogueEntry& e : subs) {
        CKxbbData names;
        names.strCaption = e.sNa;
        names.srptNo = e.srptNo;
        if (!names.SaveSubName(newNo, e.sSubNo, target))
            return false;
    }
    QList<std::pair<QString, QString>> pairs;
    // With both units given, the values of one unit go to one other. If either is missing, each
    // unit found in the source's value rows is copied under its own code.
    if (sourceUnit && targetUnit) {
        pairs.append({*sourceUnit, *targetUnit});
    } else {
        QStringList units[1];
        source->QueryStringColumns(QStringLiteral("Select Distinct rtrim(HDO) From bbInfo6 Where nNo=?"), QString(),
                                   KxBind(QVariantList{sourceNo}), units, 1, &ok);
        if (!ok)
            return false;
        for (const QString& u : units[0])
            pairs.append({u, u});
    }
    for (const auto& [from, to] : pairs) {
        for (const CReportCatalogueEntry& e : subs) {
            // Every load starts from a fresh copy of the sheet, so cells from the previous unit or
            // sub-report cannot show through.
            CKxbbData values = sheet;
            if (!values.LoadSubValues(&from, sourceNo, e.sSubNo, true, source))
                return false;
            if (!values.SaveSubValues(&to, newNo, e.sSubNo, true, target))
                return false;
        }
    }
    return tx.Commit();
}

// Copies numbers, names and srptNo of the sub-reports below the source to a place below the
// target; values are not copied. The source sub-report itself is not among them, since kind 3
// lists only what lies beneath it.
bool CReportCatalogueEntry::PasteSubReportStructure(int sourceNo, const QString& sourceSubNo, int targetNo,
                                                    const QString& targetSubNo, CKxDatabase* target,
                                                    CKxDatabase* source)
{
    QList<CReportCatalogueEntry> entries;
    bool ok = false;
    LoadList(sourceSubNo.isEmpty() ? 2 : 3, entries, source, sourceNo, sourceSubNo, &ok);
    if (!ok)
        return false;
    CKxTransaction tx(target);
    if (!tx.IsActive())
        return false;
    for (const CReportCatalogueEntry& e : entries) {
        QString number;
        if (sourceSubNo.isEmpty()) {
            // From a whole report the numbers are hung under the target as they are: "1\2" pasted
            // into "4" becomes "4\1\2".
            number = targetSubNo.isEmpty() ? e.sSubNo : targetSubNo + QLatin1Char('\\') + e.sSubNo;
        } else {
            // The rest begins with the backslash: source "3" and entry "3\1" leave "\1". Target
            // "4" gives "4\1"; for an empty target the backslash is cut off, leaving "1".
            const QString rest = e.sSubNo.mid(sourceSubNo.size());
            number = targetSubNo.isEmpty() ? rest.mid(1) : targetSubNo + rest;
        }
        // A number over 15 characters is left out without a message, while the remaining ones are
        // still pasted.
        if (number.size() > 15 || number.isEmpty())
            continue;
        CReportCatalogueEntry there;
        if (there.Load(targetNo, number, target)) {
            // A sub-report that is already there takes over name and srptNo only. Its number stays
            // the same, so Update has no rows to renumber. Update opens a CKxTransaction of its
            // own inside the one above.
            CReportCatalogueEntry renamed = there;
            renamed.sNa = e.sNa;
            renamed.srptNo = e.srptNo;
            if (!renamed.Update(there, target))
                return false;
        } else {
            CKxbbData names;
            names.strCaption = e.sNa;
            names.srptNo = e.srptNo;
            if (!names.SaveSubName(targetNo, number, target))
                return false;
        }
    }
    return tx.Commit();
}

// Carries the sub-report values of one unit from another data file, matching reports by name. With
// an error pointer the call only checks and writes nothing; with a null pointer it does the
// copying.
bool CReportCatalogueEntry::CopyStructureFromDataFile(const QString& sourceUnit, const QString& targetUnit,
                                                      CKxDatabase* source, CKxDatabase* target, QString* error)
{
    QString text;
    // The text is captured by reference, so a message starts with the report that the loops had
    // reached when the failure came.
    auto failWith = [&](const QString& more) {
        if (error)
            *error = text + more;
        return false;
    };
    QList<CReportCatalogueEntry> sourceMasters, targetMasters;
    bool okSource = false, okTarget = false;
    LoadList(1, sourceMasters, source, 0, QString(), &okSource);
    LoadList(1, targetMasters, target, 0, QString(), &okTarget);
    if (!okSource || !okTarget)
        return failWith(QString::fromUtf8("无法读出报表目录！"));
    // Relies on kind 1 being sorted by number: the last master has the highest one.
    int next = targetMasters.isEmpty() ? 1 : targetMasters.last().nNo + 1;
    const bool checking = error != nullptr;
    if (checking) {
        for (const auto* list : {&sourceMasters, &targetMasters}) {
            for (const CReportCatalogueEntry& e : *list) {
                int same = 0;
                // The entry also counts itself, so a number above 1 means a duplicate. Names have
                // to be unique on both sides because they decide below which reports belong
                // together.
                for (const CReportCatalogueEntry& o : *list)
                    same += o.sNa == e.sNa ? 1 : 0;
                if (same > 1) {
                    text = QString::fromUtf8("报表(%1)%2，").arg(e.nNo).arg(e.sNa);
                    return failWith(QString::fromUtf8(list == &sourceMasters ? "源报表中有%1个同名报表！"
                                                                              : "目标报表中有%1个同名报表！")
                                        .arg(same));
                }
            }
        }
    }
    CKxTransaction tx(target);
    if (!tx.IsActive())
        return failWith(QString());
    for (const CReportCatalogueEntry& e : sourceMasters) {
        text = QString::fromUtf8("报表(%1)%2，").arg(e.nNo).arg(e.sNa);
        const CReportCatalogueEntry* match = nullptr;
        // The first target report of the same name is taken; its number may differ. The pointer
        // stays valid, as the list is not changed inside the loop.
        for (const CReportCatalogueEntry& t : targetMasters)
            if (t.sNa == e.sNa) {
                match = &t;
                break;
            }
        if (match) {
            CKxbbData a, b;
            if (!a.LoadMasterRow(e.nNo, source))
                return failWith(QString::fromUtf8("读取源报表信息记录异常！"));
            if (!b.LoadMasterRow(match->nNo, target))
                return failWith(QString::fromUtf8("读取目标报表信息记录异常！"));
            // Values are transferred cell by cell, so both sheets need the same rows and columns.
            // This is tested in the copying call as well as in the checking one.
            if (a.nRowNum != b.nRowNum || a.nColNum != b.nColNum)
                return failWith(QString::fromUtf8("源报表%1行，%2栏，目标报表%3行，%4栏，两者不一致！")
                                    .arg(a.nRowNum)
                                    .arg(a.nColNum)
                                    .arg(b.nRowNum)
                                    .arg(b.nColNum));
        }
        if (checking)
            continue;
        // Only a report without a partner uses up a new number: with 7 as the highest in the
        // target, two such reports get 8 and 9.
        const int targetNo = match ? match->nNo : next++;
        CKxbbData master;
        if (!match) {
            // A new report is saved with its full layout. For a matched one the source sheet is
            // loaded only as the base for its values, and the target keeps its own layout. A sheet
            // that cannot be loaded is skipped in both cases.
            if (!master.LoadFromTables(&sourceUnit, e.nNo, QString(), false, source))
                continue;
            if (!master.SaveAllToTables(&targetUnit, targetNo, QString(), false, target))
                return failWith(QString());
        } else if (!master.LoadFromTables(&sourceUnit, e.nNo, QString(), false, source)) {
            continue;
        }
        QList<CReportCatalogueEntry> subs;
        bool ok = false;
        LoadList(2, subs, source, e.nNo, QString(), &ok);
        if (!ok)
            return failWith(QString());
        for (const CReportCatalogueEntry& s : subs) {
            CReportCatalogueEntry there;
            // Only missing sub-reports are entered in the catalogue; those already there keep
            // their names.
            if (!there.Load(targetNo, s.sSubNo, target)) {
                CKxbbData names;
                names.strCaption = s.sNa;
                names.srptNo = s.srptNo;
                if (!names.SaveSubName(targetNo, s.sSubNo, target))
                    return failWith(QString());
            }
            CKxbbData values = master;
            if (!values.LoadSubValues(&sourceUnit, e.nNo, s.sSubNo, true, source))
                return failWith(QString());
            // The condition holds only if Load found the row. The caption is then the target's own
            // name, so saving the values does not carry in the source's name.
            if (there.nNo == targetNo && !there.sSubNo.isEmpty())
                values.strCaption = there.sNa;
            if (!values.SaveSubValues(&targetUnit, targetNo, s.sSubNo, true, target))
                return failWith(QString());
        }
    }
    // The check leaves without Commit; nothing has been written up to here.
    if (checking)
        return true;
    return tx.Commit() || failWith(QString());
}

// Creates twelve sub-reports, one for each month, below a report or a sub-report that has none
// yet.
bool CReportCatalogueEntry::CreateMonthSubReports(int no, const QString& subNo, CKxDatabase* db)
{
    bool ok = false;
    int count = 0;
    if (subNo.isEmpty())
        count = db->QueryInt(QStringLiteral("Select Count(*) From bbInfo7 Where nNo=? And sSubNo<>''"), QString(),
                             KxBind(QVariantList{no}), &ok);
    else
        count = db->QueryInt(QStringLiteral("Select Count(*) From bbInfo7 Where nNo=? And substr(sSubNo,1,%1)=?")
                                 .arg(subNo.size() + 1),
                             QString(), KxBind(QVariantList{no, subNo + QLatin1Char('\\')}), &ok);
    if (!ok)
        return false;
    // One existing entry beneath the chosen place is enough to refuse, so the numbers inserted
    // below cannot meet rows that are already there.
    if (count > 0) {
        KxMessageBox(QString::fromUtf8("该表已有子表！"), MB_OK | MB_ICONERROR);
        return false;
    }
    // The longest addition is "\12" with 3 characters; 12 + 3 reaches the limit of 15 that
    // renaming and pasting also keep.
    if (subNo.size() > 12) {
        KxMessageBox(QString::fromUtf8("该表子表的长度不够！"), MB_OK | MB_ICONERROR);
        return false;
    }
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    for (int k = 1; k <= 12; ++k) {
        // Below "4" this gives "4\1" to "4\12", and directly below the master "1" to "12". The
        // number alone tells the months apart, as all of them get the same name.
        const QString number = subNo.isEmpty() ? QString::number(k) : subNo + QLatin1Char('\\') + QString::number(k);
        if (!db->Execute(QStringLiteral("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(?,?,?,'')"), QString(),
                         KxBind(QVariantList{no, number, QString::fromUtf8("月")})))
            return false;
    }
    return tx.Commit();
}

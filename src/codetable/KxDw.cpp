/*
 * Keeps the tree of accounting units and works out which of them an operator may use. Loading a
 * unit list computes the OPR text of each unit from the operator table and the unit-rights rows of
 * SysCsTab; GetOperatorUnitRights later reads only that text, so its answer is as fresh as the
 * list it works on. Lookups that are given no list use the shared one of KxTabState, which
 * CreateTable also fills when it adds the parent column to an older table.
 */
#include "KxDw.h"

#include "KxContext.h"
#include "KxDataType.h"
#include "KxDatabase.h"
#include "KxGbk.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxTabState.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "SysCsParam.h"
#include "KxUnitServices.h"

#include <QHash>

// Lays out the columns in full. Blank() has to use this constructor: the default one copies
// Blank() and would lead back into it.
CKxDw::CKxDw(LayoutMaker)
{
    InitValueArrays();
}

const CKxDw& CKxDw::Blank()
{
    // Never destroyed: records may be made while the program ends.
    static const CKxDw* const blank = new CKxDw(LayoutMaker{});
    return *blank;
}

CKxDw::CKxDw() : CKxTab(Blank()) {}

QString CKxDw::GetTableName(int) const
{
    return QStringLiteral("KXDW");
}

QString CKxDw::GetCaption(int) const
{
    return QStringLiteral("独立核算单位");
}

int CKxDw::GetOption(QObject*, int question) const
{
    switch (question) {
    case 0:
    case 2:
        return 1;
    case 1:
        return RequireRight(0, QStringLiteral("09")) ? 1 : 0;
    case 10:
        return 0;
    case 11:
        return 27;
    case 12:
        return 548;
    case 13:
        return 506;
    default:
        return 0;
    }
}

bool CKxDw::OnlyLeavesUsable(int) const
{
    return true;
}

QString CKxDw::GetTemplateWord(int, const QString& key) const
{
    return TemplateWordOf(key, {u"代码", u"单位", u"上级单位", u"下级单位", u"单位名称", u"个", u"数据"});
}

bool CKxDw::NeedsExclusiveUse(int) const
{
    return true;
}

int CKxDw::DeclareTextColumns(QStringList* defs) const
{
    // The 10 has to equal the number of entries in the list below.
    if (!defs)
        return 10;
    // The same for every unit; made once.
    static const QStringList declared = {
        QStringLiteral("KNO 单位代码 0 %1 0 0 80 0 LEFT").arg(kCodeWidth),
        QStringLiteral("FNO 上级单位 0 %1 0 0 0 0 LEFT").arg(kCodeWidth),
        QStringLiteral("NA 单位名称 0 60 0 0 160 1 LEFT"),
        QStringLiteral("JA 单位简称 0 20 0 0 100 2 LEFT"),
        QStringLiteral("MAR 负责人 0 12 0 1 80 3 LEFT"),
        QStringLiteral("MGR 主管 0 12 0 1 80 4 LEFT"),
        QStringLiteral("TEL 电话 0 25 0 1 100 5 LEFT"),
        QStringLiteral("ADR 地址 0 255 0 1 160 6 LEFT"),
        QStringLiteral("OPR 操作员 1 255 0 0 160 7 LEFT"),
        QStringLiteral("NT 备注 0 255 0 1 160 8 LEFT"),
    };
    defs->append(declared);
    return int(defs->size());
}

QString CKxDw::GetParentColumn() const
{
    return QStringLiteral("FNO");
}

bool CKxDw::AllowMerge(CKxDatabase*, int, const CKxTab&, const CKxTab&)
{
    return false;
}

int CKxDw::GetReferenceAction(int, const QString& table) const
{
    return table.compare(QLatin1String("SysCsTab"), Qt::CaseInsensitive) == 0 ? 3 : 2;
}

void CKxDw::AfterLoad(CKxDatabase* db, int, CKxTabArray& records)
{
    const int column = FindColumn(QStringLiteral("OPR"));
    if (records.IsEmpty() || column < 0)
        return;
    // The operators without unit-rights rows may use every unit.
    QStringList free;
    // One row is enough to take an operator off this list, even a row that names no unit.
    db->QueryStringColumns(QStringLiteral("Select rtrim(OPNO) From OPR Where OPNO Not In "
                                          "(Select CsVal From SysCsTab Where Cs=4000 And CsN=1)"),
                           &free, 1);
    const QString everyone = JoinStringArray(free, QStringLiteral(";"), true);
    QList<CSysCsParam> rows;
    CSysCsParam(db).LoadSortedAll(4000, 1, &rows);
    QHash<QString, QStringList> granted;
    for (const CSysCsParam& row : std::as_const(rows))
        granted[row.CsNa].append(row.CsVal);
    // Grants go by the exact unit code and are not passed on to sub-units or parents. If 101 is
    // free and 103 has a row for unit 0102, then 0102 gets 101;103 and the other units get 101.
    for (CKxTab& unit : records) {
        QString text = everyone;
        for (const QString& op : granted.value(unit.CodeValue())) {
            if (!text.isEmpty())
                text += u';';
            text += op;
        }
        unit.TextValue(column) = text;
    }
}

namespace {

// The referring code column of a code reference: after "unit column:" when there is one, cut
// at the first comma.
QString ReferringCodeColumn(const QString& spec)
{
    // "A:B,C" gives B, and so does a plain "B".
    const int colon = spec.indexOf(u':');
    const QString rest = colon >= 0 ? spec.mid(colon + 1) : spec;
    return rest.section(u',', 0, 0).trimmed();
}

// Widens a text column to the unit code's width; a wider column is left as it is, so that
// no value is cut.
bool WidenToUnitCode(CKxDatabase* db, const QString& table, const QString& column)
{
    // A column that does not exist counts as done, so the result is false only when a change of
    // width fails.
    int width = 0;
    if (db->ColumnExists(table, column, &width) && width < CKxDw::kCodeWidth)
        return db->ChangeColumnWidth(table, column, CKxDw::kCodeWidth);
    return true;
}

} // namespace

bool CKxDw::CreateTable(CKxDatabase* db, int variant, const QString& table)
{
    const QString name = table.isEmpty() ? GetTableName(variant) : table;
    // A missing table is made with the present columns at once; the steps after this are for older
    // tables.
    if (!db->TableExists(name))
        return CKxTab::CreateTable(db, variant, name);
    int width = 0;
    // The step can be repeated after a failure: if the third referring column cannot be widened,
    // KNO is still narrow, so the next call starts again and passes over the two that already have
    // the width.
    if (db->ColumnExists(QStringLiteral("KXDW"), QStringLiteral("KNO"), &width) && width < kCodeWidth) {
        // The referring columns first: the unit code's own width is what marks this step done.
        QStringList references[5];
        const int n = CollectCodeReferences(QStringLiteral("KXDW"), references);
        for (int i = 0; i < n; ++i) {
            // The table's name is the part of the entry before the first line break.
            const QString referring = references[0].at(i).section(u'\n', 0, 0).trimmed();
            if (!WidenToUnitCode(db, referring, ReferringCodeColumn(references[1].at(i))))
                return false;
        }
        if (!db->ChangeColumnWidth(QStringLiteral("KXDW"), QStringLiteral("KNO"), kCodeWidth))
            return false;
    }
    if (db->ColumnExists(QStringLiteral("KXDW"), QStringLiteral("FNO")))
        return true;

    // Each unit's parent is its nearest ancestor: in code order the last update that reaches
    // a unit is the one of that ancestor. All or nothing.
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    // The new column is set to an empty text first, so that top units, which no later update
    // reaches, hold an empty parent and not a null.
    bool ok = db->ExecuteWithOptions(QStringLiteral("Alter Table KXDW Add FNO Char(%1)").arg(kCodeWidth), QString(),
                          kExecOptions, true)
        && db->ExecuteWithOptions(QStringLiteral("Update KXDW Set FNO=''"), QString(), kExecOptions, true);
    CKxTabArray& units = KxTabState().Units();
    // Read only after FNO has been added, because FNO is among the columns this class declares.
    if (ok)
        SelectRecords(db, variant, QString(), QString(), &units);
    // With 01, 0101 and 010101, the update for 01 sets the parent of both others to 01, then the
    // one for 0101 corrects 010101 to 0101. Another order of the records would leave wrong
    // parents. KNO<>? keeps a unit from becoming its own parent.
    for (int i = 0; ok && i < units.GetSize(); ++i) {
        const QString code = units[i].CodeValue();
        ok = db->Execute(QStringLiteral("Update KXDW Set FNO=? Where KNO<>? And KNO Like %1").arg(KxLikePrefix(code, db)),
                         QString(), QVariantList{code, code}, kExecOptions, true);
    }
    return ok && tx.Commit();
}

int CKxDw::CollectNames(CKxDatabase* db, int variant, QStringList& captions, QList<int>& ids, QList<int>& required,
                        int option)
{
    CKxTab::CollectNames(db, variant, captions, ids, required, option);
    const int operators = FindColumn(QStringLiteral("OPR"));
    const int shortName = FindColumn(QStringLiteral("JA"));
    // The three lists run in parallel, so an entry leaves all of them at the same index. The index
    // then stays where it is, because the next entry has moved into the gap.
    for (int i = 0; i < ids.size();) {
        if (ids.at(i) == operators) {
            ids.removeAt(i);
            captions.removeAt(i);
            required.removeAt(i);
            continue;
        }
        if (ids.at(i) == shortName)
            required[i] = 1;
        ++i;
    }
    return int(ids.size());
}

// ----- Unit services --------------------------------------------------------------------

int CKxDw::LookupUnit(const QString& code, int matchMode, CKxTabArray* result, const CKxTabArray* units)
{
    return FindInRecords(code, units ? units : &KxTabState().Units(), matchMode, result);
}

int CKxDw::GetOperatorUnitRights(int mode, const QString& unit, const QString& operatorCode, CKxTabArray* result,
                                 const CKxTabArray* units)
{
    // An empty operator code stands for the operator now at work.
    const QString op = operatorCode.isEmpty() ? KxContext().GetOperatorCode() : operatorCode;
    CKxTabArray local;
    CKxTabArray& found = result ? *result : local;
    const int n = LookupUnit(unit, MATCH_BRANCH, &found, units);
    const int column = FindColumn(QStringLiteral("OPR"));

    // Leaves are evaluated; a parent (its next record is one of its sub-units) is not (-1).
    QList<int> flags(n, -1);
    int status = -1;
    for (int i = 0; i < n; ++i) {
        const QString code = found[i].CodeValue();
        // Relies on the code order of the list, in which a parent is directly followed by its
        // first sub-unit: of 01, 0101 and 0102 only the last two are evaluated.
        if (i + 1 < n && found[i + 1].CodeValue().startsWith(code))
            continue;
        flags[i] = ListHasCode(found[i].TextValue(column), op) ? 1 : 0;
        // The first leaf sets 2 or 0, and a later leaf that differs turns the status into 1, where
        // it stays. Leaves allowed, allowed, refused give 2, 2, 1.
        if (status < 0)
            status = flags[i] == 1 ? 2 : 0;
        else if (flags[i] == 1)
            status = status == 2 ? 2 : 1;
        else
            status = status != 0 ? 1 : 0;
    }
    // No leaf was evaluated, which happens when the lookup found nothing.
    if (status < 0)
        status = 0;

    if (status == 0) {
        // A book without units restricts nobody; an operator who reaches no leaf unit of the
        // book may use none.
        if (unit.isEmpty() && n == 0)
            status = 2;
        else
            found.RemoveAll();
    } else if (status == 1) {
        // Runs backwards so that a parent is judged after its sub-units: it stays only if one of
        // them still follows it. With 01, 0101 refused, 02 and 0201 allowed, 0101 goes first, then
        // 01 is followed by 02 and goes too. The flags are removed together with the records to
        // keep the indexes equal.
        for (int i = found.GetSize() - 1; i >= 0; --i) {
            if (flags.at(i) == 1)
                continue;
            const bool keepParent = flags.at(i) == -1 && i + 1 < found.GetSize()
                && found[i + 1].CodeValue().startsWith(found[i].CodeValue());
            if (!keepParent) {
                found.RemoveAt(i);
                flags.removeAt(i);
            }
        }
    }
    // Comes last because it shifts the records against their flags. The entry is added even when
    // the list was emptied above.
    if ((mode == 1 || mode == 5) && unit.isEmpty())
        found.InsertAt(0, CKxDw());
    return status;
}

bool CKxDw::ValidateUnitChoice(QObject*, int checkMode)
{
    const QString code = GetCurrentUnitCode();
    QString message;
    if (checkMode == 0) {
        CKxDw unit;
        // A parent is refused before existence is asked. The second test spares an empty code, so
        // a book in which no unit is found can go on without one.
        if (unit.LookupUnit(code, MATCH_DESCENDANTS, nullptr, nullptr) > 0)
            message = QStringLiteral("这不是一个末级单位！");
        else if (!code.isEmpty() && unit.LookupUnit(code, MATCH_KEY, nullptr, nullptr) == 0)
            message = QStringLiteral("这不是一个存在的单位！");
    } else if (checkMode == 2) {
        // The answer is passed on as it is, with no message added here.
        return CheckUnitAccess(code, true);
    }
    if (message.isEmpty())
        return true;
    KxMessageBox(message, MB_OK | MB_ICONERROR);
    return false;
}

int CKxDw::MaxUnitColumnLength(const QString& code, int column)
{
    CKxTabArray found;
    const int n = LookupUnit(code, MATCH_BRANCH, &found, nullptr);
    // With no such unit the length of the code itself is the answer.
    if (n <= 0)
        return GbkLength(code);
    int longest = 0;
    // Bytes are counted, not characters: in GBK a Chinese character takes two, so "单位1" counts 5.
    for (const CKxTab& unit : found)
        longest = qMax(longest, GbkLength(unit.TextValue(column)));
    return longest;
}

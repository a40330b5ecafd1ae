/*
 * Keeps the payroll sheet styles in step with the item rows that belong to them. In memory a
 * style's list is one text joined by ";": AfterLoad builds it from GzXmcs, and WriteItemRows
 * splits it into rows again after an insert or a modification. BeforeSave tidies the list and
 * refuses repeats or an empty one, while CheckBeforeModify compares it with the known items and
 * the payroll data. LoadStyleItems prepares a record for use, either from a stored style or from
 * the whole item list.
 */
#include "GzXmc.h"

#include "GzXm.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxRights.h"

#include <QSet>

namespace {

// Codes are trimmed and blank entries dropped, so " 0010;;0020 " gives 0010 and 0020 and callers
// can compare whole strings. Order and repeats are kept, since BeforeSave has to see the repeats.
QStringList SplitItems(const QString& list)
{
    QStringList codes;
    for (const QString& c : list.split(u';', Qt::SkipEmptyParts)) {
        const QString t = c.trimmed();
        if (!t.isEmpty())
            codes.append(t);
    }
    return codes;
}

} // namespace

CGzXmc::CGzXmc()
{
    InitValueArrays();
}

QString CGzXmc::GetTableName(int) const
{
    return QStringLiteral("GzXmc");
}

QString CGzXmc::GetCaption(int) const
{
    return QStringLiteral("工资表样式");
}

int CGzXmc::GetOption(QObject*, int question) const
{
    switch (question) {
    case 0:
    case 2:
        return 1;
    case 1:
        return int(HasModuleRight(6, QStringLiteral("11")));
    case 10:
        return 6;
    case 11:
        return 11;
    case 12:
        return 533;
    case 13:
        return 527;
    default:
        return 0;
    }
}

QString CGzXmc::GetTemplateWord(int variant, const QString& key) const
{
    if (key == QLatin1String("##code@"))
        return QStringLiteral("序号");
    if (key == QLatin1String("##rds@"))
        return QStringLiteral("样式");
    if (key == QLatin1String("##father@"))
        return QStringLiteral("父项");
    if (key == QLatin1String("##sub@"))
        return QStringLiteral("子项");
    if (key == QLatin1String("##name@"))
        return QStringLiteral("样式名");
    return CKxTab::GetTemplateWord(variant, key);
}

int CGzXmc::DeclareTextColumns(QStringList* defs) const
{
    if (!defs)
        return 3;
    defs->append(QStringLiteral("KNO 序号 0 4 0 0 50 0"));
    defs->append(QStringLiteral("NA 名称 0 40 0 0 160 1"));
    // XM comes third among the text columns and its id kXM is 2002, so its place in this list and
    // the constant have to change together.
    defs->append(QStringLiteral("XM 项目 1 1000 0 0 200 3 LEFT"));
    return int(defs->size());
}

int CGzXmc::GetReferenceAction(int, const QString& table) const
{
    return table.compare(QLatin1String("GzXmcs"), Qt::CaseInsensitive) == 0 ? 3 : 2;
}

bool CGzXmc::CreateTable(CKxDatabase* db, int variant, const QString& table)
{
    if (!CKxTab::CreateTable(db, variant, table))
        return false;
    // An existing GzXmcs is left as it is, with its rows; the index is created just after a new
    // table.
    if (db->TableExists(QStringLiteral("GzXmcs")))
        return true;
    return db->Execute(QStringLiteral("CREATE TABLE GzXmcs(KNO CHAR(4),XM CHAR(4))"))
           && db->Execute(QStringLiteral("CREATE INDEX GzXmcs ON GzXmcs(KNO)"));
}

void CGzXmc::AfterLoad(CKxDatabase* db, int variant, CKxTabArray& records)
{
    CKxTab::AfterLoad(db, variant, records);
    if (records.GetSize() == 0)
        return;
    QStringList c[2];
    // rtrim takes the padding off the CHAR(4) codes; without it a shorter code would not be found
    // through CodeValue() below. Ordering by XM is what puts the joined list in ascending order.
    db->QueryStringColumns(QStringLiteral("Select rtrim(KNO),rtrim(XM) From GzXmcs Order By KNO,XM"), QString(),
                           QVariantList(), c, 2);
    QHash<QString, QStringList> lists;
    for (int i = 0; i < c[0].size(); ++i)
        lists[c[0][i]].append(c[1][i]);
    // A style without rows in GzXmcs gets an empty list, because value() returns an empty default
    // for a code it does not know.
    for (CKxTab& r : records)
        r.TextValue(kXM) = lists.value(r.CodeValue()).join(u';');
    if (records.GetSize() > 0)
        TextValue(kXM) = records[0].TextValue(kXM);
}

bool CGzXmc::BeforeSave(CKxDatabase* db, int variant, int flag, const CKxTab* other, QString* message)
{
    if (!CKxTab::BeforeSave(db, variant, flag, other, message))
        return false;
    const QStringList codes = SplitItems(Items());
    QSet<QString> seen;
    // For "0010;0020;0010" the loop stops at the third code and names 0010 in the message.
    for (const QString& c : codes) {
        if (seen.contains(c)) {
            if (message)
                *message = QStringLiteral("“%1”项目重复！").arg(c);
            return false;
        }
        seen.insert(c);
    }
    // The tidied text replaces the one entered: " 0010;;0020" becomes "0010;0020". The other steps
    // that read Items() then work on clean codes.
    Items() = codes.join(u';');
    if (codes.isEmpty()) {
        if (message)
            *message = QStringLiteral("未设置所需的项目！");
        return false;
    }
    return true;
}

bool CGzXmc::CheckBeforeModify(CKxDatabase* db, int variant, const CKxTab& stored, bool skip, CKxTab* record,
                               QString* message)
{
    if (!CKxTab::CheckBeforeModify(db, variant, stored, skip, record, message))
        return false;
    const auto refuse = [&](const QString& text) {
        if (message)
            *message = text;
        return false;
    };
    const QStringList codes = SplitItems(Items());
    QStringList items[1];
    bool ok = true;
    db->QueryStringColumns(QStringLiteral("Select rtrim(KNO) From GzXm"), QString(), QVariantList(), items, 1, &ok);
    if (!ok)
        return refuse(db->LastError());
    const QSet<QString> known(items[0].begin(), items[0].end());
    for (const QString& c : codes) {
        if (!known.contains(c))
            return refuse(QStringLiteral("“%1”项目不存在！").arg(c));
    }
    // The existence test above also covers a new style. The comparison below needs a stored
    // version to compare with, so it is left out without one.
    if (skip || !record)
        return true;
    // The items the stored style loses must hold no payroll data.
    QStringList old[1];
    db->QueryStringColumns(QStringLiteral("Select rtrim(XM) From GzXmcs Where KNO=?"), QString(),
                           {record->CodeValue()}, old, 1, &ok);
    if (!ok)
        return refuse(db->LastError());
    const QSet<QString> kept(codes.begin(), codes.end());
    // With 0010, 0020 and 0030 stored and a new list of 0010 and 0030, just 0020 is looked up. The
    // query asks for the item alone and not for the style, so payroll data of the item blocks its
    // removal whichever style it was entered under.
    for (const QString& c : std::as_const(old[0])) {
        if (kept.contains(c))
            continue;
        const QString found = db->QueryStringAndCount(QStringLiteral("max(KNO)+'-'+max(T) From GzBook Where XM=?"),
                                                      QString(), {c}, nullptr, 255, &ok);
        if (!ok)
            return refuse(db->LastError());
        const int dash = int(found.indexOf(u'-'));
        // No payroll row means no dash in the text, and the item may leave the style.
        if (dash > 0) {
            return refuse(QStringLiteral("“%1”员工，%2已经有“%3”项目的工资数据，")
                              .arg(found.left(dash).trimmed(), FormatDateText(found.mid(dash + 1).trimmed().left(6)), c)
                          + QStringLiteral("不能在此样式中删除此项目！"));
        }
    }
    return true;
}

// Deleting first keeps rows of items that left the list from staying behind. An empty `oldCode`,
// as on an insert, skips the delete. The new rows go under CodeValue(), not under `oldCode`, and
// an empty list succeeds without writing a row.
bool CGzXmc::WriteItemRows(CKxDatabase* db, const QString& oldCode)
{
    if (!oldCode.isEmpty() && !db->Execute(QStringLiteral("Delete From GzXmcs Where KNO=?"), QString(), {oldCode}))
        return false;
    const QStringList codes = SplitItems(Items());
    if (codes.isEmpty())
        return true;
    // One statement for the whole list.
    QString sql = QStringLiteral("Insert Into GzXmcs(KNO,XM) Values");
    QVariantList values;
    for (int i = 0; i < codes.size(); ++i) {
        // Two items give "Values(?,?),(?,?)" and four bound values, the style code and an item
        // code in turn; the placeholders and `values` have to grow together.
        sql += i ? QStringLiteral(",(?,?)") : QStringLiteral("(?,?)");
        values << CodeValue() << codes[i];
    }
    return db->Execute(sql, QString(), values);
}

bool CGzXmc::AfterInsert(CKxDatabase* db, int variant)
{
    return CKxTab::AfterInsert(db, variant) && WriteItemRows(db, QString());
}

bool CGzXmc::AfterModify(CKxDatabase* db, int variant, const CKxTab& other)
{
    return CKxTab::AfterModify(db, variant, other) && WriteItemRows(db, CodeValue());
}

// This step removes the rows under the former code. Rows under the new code come from
// WriteItemRows, the one place here that inserts into GzXmcs, and it takes them from the list in
// memory.
bool CGzXmc::OnCodeChanged(CKxDatabase* db, int variant, const CKxTab& old)
{
    // A renumbered style takes its item rows along.
    return CKxTab::OnCodeChanged(db, variant, old)
           && db->Execute(QStringLiteral("Delete From GzXmcs Where KNO=?"), QString(), {old.CodeValue()});
}

bool CGzXmc::AfterDelete(CKxDatabase* db, int variant)
{
    return CKxTab::AfterDelete(db, variant)
           && db->Execute(QStringLiteral("Delete From GzXmcs Where KNO=?"), QString(), {CodeValue()});
}

bool CGzXmc::LoadStyleItems(CKxDatabase* db, bool allowWithoutStyle, const QString& code, QString* error)
{
    const auto refuse = [&](const char16_t* text) {
        if (error)
            *error = QString::fromUtf16(text);
        return false;
    };
    // Clearing comes first so that a refusal further down does not leave an earlier style in the
    // record.
    ClearValues();
    CKxTabArray styles;
    // A second object does the reading, because AfterLoad writes the first style's list into the
    // object it runs on and this record has to stay clear.
    CGzXmc all;
    all.SelectRecords(db, 0, QString(), QString(), &styles);
    if (!code.isEmpty()) {
        for (const CKxTab& s : styles) {
            if (s.CodeValue() == code) {
                CopyValuesFrom(s);
                return true;
            }
        }
        return refuse(u"此工资表样式不存在！");
    }
    // Without a code, existing styles make the choice compulsory unless the caller allows
    // otherwise. With no style defined, the whole item list below is used in either case.
    if (styles.GetSize() > 0 && !allowWithoutStyle)
        return refuse(u"未指定工资表样式！");
    QStringList items[1];
    db->QueryStringColumns(QStringLiteral("Select rtrim(KNO) From GzXm Order By KNO"), QString(), QVariantList(), items,
                           1);
    if (items[0].isEmpty())
        return refuse(u"未设置工资项目！");
    Items() = items[0].join(u';');
    return true;
}

// Both lists go through SplitItems and become sets, so "0010;0020" equals "0020; 0010;0010", while
// one additional item on either side makes them differ.
bool CGzXmc::HasSameItems(const QString& list) const
{
    const QStringList mine = SplitItems(Items());
    const QStringList theirs = SplitItems(list);
    return QSet<QString>(mine.begin(), mine.end()) == QSet<QString>(theirs.begin(), theirs.end());
}

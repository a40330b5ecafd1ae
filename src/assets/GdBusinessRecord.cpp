/*
 * Turns business records into SQL on GdBk0 and its share table GdBk1 and back, and does the
 * arithmetic on their parts. For a read, BuildCondition makes the Where text, BuildSelectList
 * turns the mask into columns and a grouping, and Query runs both and fills records by column
 * position. Insert and InsertMany write through one shared column order. InitNew prepares a new
 * record from the last months and numbers found in GdBk0. Column lists and the code that reads or
 * fills them by position have to change together.
 */
#include "GdBusinessRecord.h"

#include "GdParams.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxNumber.h"
#include "KxSqlText.h"
#include "OperatingEnvironment.h"

#include <QSqlQuery>

#include <cmath>

namespace {

// Text columns of the asset-card table by condition code 2000 + index.
const char* const kCardColumns[] = {"KNO", "NA", "SPF", "POS", "OWNER", "MAKER", "LB",
                                    "GB",  "BT", "DW",  "UDW", "NT",    "HDO"};

// Absorbs floating-point noise: 0.1 + 0.2 equals 0.3 here, while a difference of one cent still
// counts.
bool NearlyEqual(double a, double b) { return std::fabs(a - b) <= 1e-7; }

// Removes only trailing blanks, with which CHAR columns are padded; leading ones stay, as in the
// text InitNew gives an opening balance.
QString TrimRight(const QString& s)
{
    int n = s.size();
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    return s.left(n);
}

// Rounds instead of cutting, so a sum read as 119.9999999 becomes 120; a null gives 0.
int ToInt(const QVariant& v) { return int(std::llround(v.toDouble())); }

QString LikeCondition(CKxDatabase* db, const QString& column, const QString& value)
{
    if (column.isEmpty() || value.isEmpty())
        return QString();
    return QStringLiteral(" And ") + column + QStringLiteral(" Like ") + KxLikePrefix(value, db);
}

// Compares as many leading characters of T as the value has, so <= '202405' still takes in
// 20240531; the whole date would compare greater.
QString LeftOf(int length, const char* op, const QString& value, CKxDatabase* db)
{
    return QStringLiteral(" And Left(T,") + QString::number(length) + QStringLiteral(")") + QLatin1String(op) +
           KxSqlLiteral(value, db);
}

} // namespace

// --- Parts -------------------------------------------------------------------------------

void CGdBusinessRecord::ClearParts(int mask)
{
    // HDO belongs to both the header and the class part, so clearing either empties it; CopyParts
    // and EqualParts treat it the same way.
    if (mask & (gdPartHeader | gdPartClass))
        HDO.clear();
    if (mask & gdPartHeader) {
        T.clear();
        yw = 0;
        DH.clear();
        MRY.clear();
        OPR0.clear();
        OPR1.clear();
        TT.clear();
        CER.clear();
    }
    if (mask & gdPartClass) {
        KNO.clear();
        LB.clear();
        GB.clear();
        REMV.clear();
    }
    if (mask & gdPartQuantity) {
        NU = 0;
        UY0 = UY1 = UY2 = 0;
        CZ = 0;
    }
    if (mask & gdPartBuild)
        BULD.clear();
    if (mask & gdPartAmount)
        MY0 = MY1 = 0;
    if (mask & gdPartUsage) {
        DEP.clear();
        FUN.clear();
        US.clear();
    }
    if (mask & gdPartShare)
        USEP = 0;
}

void CGdBusinessRecord::CopyParts(const CGdBusinessRecord& o, int mask)
{
    if (mask & (gdPartHeader | gdPartClass))
        HDO = o.HDO;
    if (mask & gdPartHeader) {
        T = o.T;
        yw = o.yw;
        DH = o.DH;
        MRY = o.MRY;
        OPR0 = o.OPR0;
        OPR1 = o.OPR1;
        TT = o.TT;
        CER = o.CER;
    }
    if (mask & gdPartClass) {
        KNO = o.KNO;
        LB = o.LB;
        GB = o.GB;
        REMV = o.REMV;
    }
    if (mask & gdPartQuantity) {
        NU = o.NU;
        UY0 = o.UY0;
        UY1 = o.UY1;
        UY2 = o.UY2;
        CZ = o.CZ;
    }
    if (mask & gdPartBuild)
        BULD = o.BULD;
    if (mask & gdPartAmount) {
        MY0 = o.MY0;
        MY1 = o.MY1;
    }
    if (mask & gdPartUsage) {
        DEP = o.DEP;
        FUN = o.FUN;
        US = o.US;
    }
    if (mask & gdPartShare)
        USEP = o.USEP;
}

// Text and whole numbers must match exactly, the floating-point fields within the tolerance of
// NearlyEqual. A mask of 0 compares nothing and gives true.
bool CGdBusinessRecord::EqualParts(const CGdBusinessRecord& o, int mask) const
{
    if ((mask & (gdPartHeader | gdPartClass)) && HDO != o.HDO)
        return false;
    if ((mask & gdPartHeader) && (T != o.T || yw != o.yw || DH != o.DH || MRY != o.MRY || OPR0 != o.OPR0 ||
                                  OPR1 != o.OPR1 || TT != o.TT || CER != o.CER))
        return false;
    if ((mask & gdPartClass) && (KNO != o.KNO || LB != o.LB || GB != o.GB || REMV != o.REMV))
        return false;
    if ((mask & gdPartQuantity) && (!NearlyEqual(NU, o.NU) || UY0 != o.UY0 || UY1 != o.UY1 || UY2 != o.UY2 ||
                                    !NearlyEqual(CZ, o.CZ)))
        return false;
    if ((mask & gdPartBuild) && BULD != o.BULD)
        return false;
    if ((mask & gdPartAmount) && (!NearlyEqual(MY0, o.MY0) || !NearlyEqual(MY1, o.MY1)))
        return false;
    if ((mask & gdPartUsage) && (DEP != o.DEP || FUN != o.FUN || US != o.US))
        return false;
    if ((mask & gdPartShare) && !NearlyEqual(USEP, o.USEP))
        return false;
    return true;
}

// Acts on the numeric parts; text parts in the mask are ignored. Factor -1 reverses a record, and
// 0 clears it for SumParts.
void CGdBusinessRecord::ScaleParts(int factor, int mask)
{
    if (mask & gdPartQuantity) {
        NU *= factor;
        UY0 *= factor;
        UY1 *= factor;
        UY2 *= factor;
        CZ *= factor;
    }
    if (mask & gdPartAmount) {
        MY0 *= factor;
        MY1 *= factor;
    }
    if (mask & gdPartShare)
        USEP *= factor;
}

// Factor -1 subtracts: MY0 of 1000 and o.MY0 of 300 give 700. Text is left alone, so the result
// keeps this record's codes.
void CGdBusinessRecord::AddParts(CGdBusinessRecord o, int factor, int mask)
{
    if (mask & gdPartQuantity) {
        NU += factor * o.NU;
        UY0 += factor * o.UY0;
        UY1 += factor * o.UY1;
        UY2 += factor * o.UY2;
        CZ += factor * o.CZ;
    }
    if (mask & gdPartAmount) {
        MY0 += factor * o.MY0;
        MY1 += factor * o.MY1;
    }
    if (mask & gdPartShare)
        USEP += factor * o.USEP;
}

// No rows give zeros. This record must not be an element of rows, since it is zeroed before the
// adding starts.
void CGdBusinessRecord::SumParts(const CGdBusinessArray& rows, int mask)
{
    ScaleParts(0, mask);
    for (const CGdBusinessRecord& r : rows)
        AddParts(r, 1, mask);
}

void CGdBusinessRecord::SetCardCodes(const QString& unit, const QString& asset, const QString& lb, const QString& gb)
{
    HDO = unit;
    KNO = asset;
    LB = lb;
    GB = gb;
}

// --- Tables ------------------------------------------------------------------------------

QString GetGdBkTableName(int index) { return QStringLiteral("GdBk%1").arg(index); }

bool CreateGdBkTable(CKxDatabase* db, int index, const QString& name)
{
    const QString table = name.isEmpty() ? GetGdBkTableName(index) : name;
    bool ok = false;
    if (db->TableExists(table, &ok))
        return true;
    if (!ok)
        return false;
    const QString columns = QStringLiteral(
        "HDO CHAR(14),T Char(8),yw Char(1),DH Char(4),MRY Char(100),OPR0 Char(3),OPR1 Char(3),TT Char(6),"
        "CER CHAR(11),KNO Char(20),LB Char(20),GB Char(20),REMV Char(3),NU Double,UY0 Long,UY1 Long,UY2 Long,"
        "CZ Double,BULD Char(3),MY0 Double,MY1 Double,DEP Char(20),FUN Char(3),US Char(3),USEP Double");
    QString server = columns;
    server.replace(QStringLiteral("Double"), QStringLiteral("Numeric(16,2)"));
    server.replace(QStringLiteral("Long"), QStringLiteral("INT"));
    const QString create = QStringLiteral("Create Table ") + table + u'(';
    return db->Execute(create + columns + u')', create + server + u')') &&
           db->Execute(QStringLiteral("Create Index ") + table + QStringLiteral(" On ") + table +
                       QStringLiteral("(HDO,KNO)")) &&
           db->Execute(QStringLiteral("Create Index ") + table + QStringLiteral("1 On ") + table +
                       QStringLiteral("(HDO,T)"));
}

namespace {
int g_insertFaultAt = 0;
} // namespace

// Makes the count-th row inserted from now on fail, counted across Insert and InsertMany. With 3,
// two rows pass, the third returns false, and the counter then rests at 0, which switches it off.
void SetGdInsertFaultAt(int count) { g_insertFaultAt = count; }

namespace {

// The order is binding for AppendInsertValues, and kInsertMarks holds one mark per column; a new
// column needs all three changed, and the 25 used in InsertMany.
const char* const kInsertColumns =
    "(HDO,T,DH,yw,MRY,OPR0,OPR1,TT,CER,KNO,LB,GB,REMV,NU,UY0,UY1,UY2,CZ,BULD,MY0,MY1,DEP,FUN,US,USEP)";
const QString kInsertMarks = QStringLiteral("(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");

// The values of one row in the column order above; FALSE for a number the four-digit column
// cannot hold (never cut into another business's number).
bool AppendInsertValues(const CGdBusinessRecord& r, QVariantList& params)
{
    if (r.DH.size() > 4)
        return false;
    // Two decimals match the Numeric(16,2) columns; NU, CZ and USEP are rounded the same way as
    // money.
    auto money = [](double v) { return QVariant(RoundDouble(v, 2)); };
    params << r.HDO << r.T << r.DH << QString::number(r.yw < 0 ? 0 : r.yw) << r.MRY << r.OPR0 << r.OPR1 << r.TT
           << r.CER << r.KNO << r.LB << r.GB << r.REMV << money(r.NU) << r.UY0 << r.UY1 << r.UY2 << money(r.CZ)
           << r.BULD << money(r.MY0) << money(r.MY1) << r.DEP << r.FUN << r.US << money(r.USEP);
    return true;
}

} // namespace

bool CGdBusinessRecord::Insert(CKxDatabase* db, int table, int options) const
{
    if (g_insertFaultAt > 0 && --g_insertFaultAt == 0)
        return false;
    QVariantList params;
    if (!AppendInsertValues(*this, params))
        return false;
    return db->Execute(QStringLiteral("Insert Into ") + GetGdBkTableName(table ? 1 : 0) +
                           QLatin1String(kInsertColumns) + QStringLiteral(" Values") + kInsertMarks,
                       QString(), params, options);
}

// Statements already executed are not undone here when a later one fails, so a caller that needs
// all or nothing has to hold a transaction. An empty list succeeds without sending a statement.
bool CGdBusinessRecord::InsertMany(CKxDatabase* db, int table, const CGdBusinessArray& rows)
{
    // 25 values a row: 32 rows stay below the 999 parameters every engine accepts; a
    // PostgreSQL statement takes up to 65,535, and each statement is one trip to the server.
    const int kRowsPerStatement = db->GetType() == 2 ? 1000 : 32;
    for (int first = 0; first < rows.size(); first += kRowsPerStatement) {
        const int count = std::min<int>(kRowsPerStatement, int(rows.size()) - first);
        QVariantList params;
        params.reserve(count * 25);
        QString sql = QStringLiteral("Insert Into ") + GetGdBkTableName(table ? 1 : 0) +
                      QLatin1String(kInsertColumns) + QStringLiteral(" Values");
        for (int i = 0; i < count; ++i) {
            if (g_insertFaultAt > 0 && --g_insertFaultAt == 0)
                return false;
            if (!AppendInsertValues(rows[first + i], params))
                return false;
            if (i)
                sql += u',';
            sql += kInsertMarks;
        }
        if (!db->Execute(sql, QString(), params, 128))
            return false;
    }
    return true;
}

// --- Queries -----------------------------------------------------------------------------

QString CGdBusinessRecord::BuildSelectList(int mask, QString& groupBy)
{
    // Bit 0 picks the table and does not group, so masks 0 and 1 list single rows; a column bit
    // above it groups. Mask 4 sums per KNO, mask 5 does so in GdBk1.
    const bool grouped = (mask & ~gdQueryGroupsOnly) > 1;
    const bool groupsOnly = grouped && (mask & gdQueryGroupsOnly);
    // Columns not grouped by still keep their place, as '' or a maximum, because Query reads by
    // position.
    const QString ungrouped = groupsOnly ? QStringLiteral(",''") : QStringLiteral(",max(");
    QStringList groups;
    QString list;
    const QStringList numbers = {"UY0", "UY1", "UY2", "NU", "CZ", "MY0", "MY1"};
    for (int i = 0; i < numbers.size(); ++i) {
        if (i)
            list += u',';
        list += grouped ? QStringLiteral("sum(") + numbers[i] + u')' : numbers[i];
    }
    // A share percentage is not summed: when rows are grouped, it is either grouped by or given as
    // its maximum.
    list += (!grouped || (mask & 0x400)) ? QStringLiteral(",USEP") : QStringLiteral(",max(USEP)");
    for (const char* c : {"MRY", "OPR0", "OPR1", "TT", "CER"}) {
        if (groupsOnly)
            list += ungrouped;
        else
            list += (grouped ? QStringLiteral(",max(") : QStringLiteral(",rtrim(")) + QLatin1String(c) + u')';
    }
    static const struct { const char* name; int bit; } texts[] = {
        {"T", 0x1000},   {"YW", 0x2000},   {"DH", 0x800},  {"HDO", 2},    {"KNO", 4},     {"LB", 8},
        {"GB", 0x10},    {"REMV", 0x20},   {"BULD", 0x40}, {"DEP", 0x80}, {"FUN", 0x100}, {"US", 0x200},
    };
    for (const auto& t : texts) {
        const bool set = mask & t.bit;
        // 0x3e covers HDO, KNO, LB, GB and REMV: when not grouped by, these still come back as a
        // maximum in groups-only mode, the others as ''.
        if (groupsOnly && !set && !(t.bit & 0x3e))
            list += ungrouped;
        else
            list += ((set || !grouped) ? QStringLiteral(",rtrim(") : QStringLiteral(",max(")) + QLatin1String(t.name) +
                    u')';
        if (set && grouped)
            groups.append(QLatin1String(t.name));
    }
    if (grouped && (mask & 0x400))
        groups.append(QStringLiteral("USEP"));
    groupBy = groups.join(u',');
    return list;
}

// Leaves the first row in this record and gives the row count; with no match the record stays as
// it was. Without rows the reading stops at the second row, so 2 then means more than one. A
// failed query also gives 0, which ok tells apart from an empty result.
int CGdBusinessRecord::Query(CKxDatabase* db, int mask, const QString& condition, const QString& order,
                             CGdBusinessArray* rows, bool* ok)
{
    if (rows)
        rows->clear();
    QString groupBy;
    const QString list = BuildSelectList(mask, groupBy);
    QString sql = QStringLiteral("Select ") + list + QStringLiteral(" From ") + GetGdBkTableName(mask & 1);
    if (!condition.isEmpty())
        sql += u' ' + condition;
    if (!groupBy.isEmpty())
        sql += QStringLiteral(" Group By ") + groupBy;
    // An order passed in has to contain its own Order By. The default sorts by the grouping
    // columns or by unit, date and number, which decides the row that counts as first.
    if (!order.isEmpty())
        sql += u' ' + order;
    else
        sql += QStringLiteral(" Order By ") + (groupBy.isEmpty() ? QStringLiteral("HDO,T,DH,yw,KNO") : groupBy);
    QSqlQuery q;
    const bool opened = db->OpenQuery(q, db->TranslateSql(sql), QVariantList(), true);
    if (ok)
        *ok = opened;
    if (!opened)
        return 0;
    int count = 0;
    CGdBusinessRecord first;
    while (q.next()) {
        if (!rows && count == 1) {
            *this = first;
            return 2;
        }
        CGdBusinessRecord r = *this;
        r.UY0 = ToInt(q.value(0));
        r.UY1 = ToInt(q.value(1));
        r.UY2 = ToInt(q.value(2));
        r.NU = q.value(3).toDouble();
        r.CZ = q.value(4).toDouble();
        r.MY0 = q.value(5).toDouble();
        r.MY1 = q.value(6).toDouble();
        r.USEP = q.value(7).toDouble();
        // Same order as the texts in BuildSelectList, from column 8 on; the null marks YW, column
        // 14, which is converted to a number.
        QString* texts[] = {&r.MRY, &r.OPR0, &r.OPR1, &r.TT, &r.CER, &r.T, nullptr, &r.DH, &r.HDO,
                            &r.KNO, &r.LB,   &r.GB,   &r.REMV, &r.BULD, &r.DEP, &r.FUN, &r.US};
        for (int i = 0; i < 17; ++i) {
            const QString v = TrimRight(q.value(8 + i).toString());
            if (texts[i])
                *texts[i] = v;
            else
                r.yw = TextToInt(v);
        }
        if (count == 0)
            first = r;
        if (rows)
            rows->append(r);
        ++count;
    }
    if (count)
        *this = first;
    return count;
}

// Joins the entries with And. Empty values are skipped for the prefix and period codes, so leaving
// one out widens the result; the exact codes apply even when empty and then match only empty
// columns. Unknown codes are ignored.
QString CGdBusinessRecord::BuildCondition(CKxDatabase* db, int mode, const QList<GdCondition>& entries)
{
    QString text;
    for (const GdCondition& e : entries) {
        const QString v = e.value.toString();
        const int code = e.code;
        if (code == 80 && e.value.toInt())
            text += QStringLiteral(" And OPR1<>''");
        else if (code == 81 && e.value.toInt())
            text += QStringLiteral(" And OPR1=''");
        else if (code == 82 && e.value.toInt())
            text += QStringLiteral(" And TT<>''");
        else if (code == 83 && e.value.toInt())
            text += QStringLiteral(" And TT=''");
        else if (code >= 2000 && code <= 2012) {
            // The national category counts only while the national classification is used.
            if (code == 2007 && GetFixedAssetParamInt(1, db) == 0)
                continue;
            // A prefix match, so a unit or category code takes in the codes that begin with it.
            // Columns GdBk lacks, such as NA, suit conditions on the card table alone.
            text += LikeCondition(db, QLatin1String(kCardColumns[code - 2000]), v);
        } else if (code >= 2080 && code <= 2085) {
            static const char* const cols[] = {"BULD", "DEP", "FUN", "US", "REMV", "T"};
            text += LikeCondition(db, QLatin1String(cols[code - 2080]), v);
        } else if (code >= 2091 && code <= 2096) {
            static const char* const cols[] = {"DH", "MRY", "OPR0", "OPR1", "TT", "CER"};
            text += LikeCondition(db, QLatin1String(cols[code - 2091]), v);
        } else if (code == 2086 && !v.isEmpty()) {
            // Everything before the period, plus kind 0 whatever its date. The brackets keep the
            // Or from loosening the other conditions.
            text += QStringLiteral(" And (YW='0' Or Left(T,") + QString::number(v.size()) + QStringLiteral(")<") +
                    KxSqlLiteral(v, db) + u')';
        } else if ((code == 2087 || code == 2090) && !v.isEmpty()) {
            text += LeftOf(v.size(), "<=", v, db);
        } else if (code == 2088) {
            // The ends are independent and may differ in length: 2024 to 202406 gives
            // Left(T,4)>='2024' And Left(T,6)<='202406'.
            if (!v.isEmpty())
                text += LeftOf(v.size(), ">=", v, db);
            if (!e.value2.isEmpty())
                text += LeftOf(e.value2.size(), "<=", e.value2, db);
        } else if (code == 2089 && !v.isEmpty()) {
            text += LeftOf(v.size(), ">=", v, db);
        } else if ((code == 2097 || code == 2098) && !v.isEmpty()) {
            // The value is a year followed by a number. 20240012 takes all earlier years and,
            // within 2024, DH up to 0012; code 2098 stops before 0012.
            const QString year = v.left(4);
            text += QStringLiteral(" And (T<") + KxSqlLiteral(year, db) + QStringLiteral(" Or (T Like ") +
                    KxLikePrefix(year, db) + QStringLiteral(" And DH") +
                    (code == 2097 ? QStringLiteral("<=") : QStringLiteral("<")) + KxSqlLiteral(v.mid(4), db) +
                    QStringLiteral("))");
        } else if (code == 3080 && e.value.toInt() >= 0) {
            // A negative kind means any kind, because 0 is a kind of its own.
            text += QStringLiteral(" And YW='") + QString::number(e.value.toInt()) + u'\'';
        } else if (code == 3081 && e.value.toInt() >= 0) {
            text += QStringLiteral(" And YW<>'") + QString::number(e.value.toInt()) + u'\'';
        } else if (code == 3082) {
            text += QStringLiteral(" And YW<>'2'");
        } else if (code == 3083) {
            text += QStringLiteral(" And YW<>'0'");
        } else if (code == 3084) {
            text += QStringLiteral(" And YW<>'2' And YW<>'0'");
        } else if (code == gdExactUnit) {
            text += QStringLiteral(" And HDO=") + KxSqlLiteral(v, db);
        } else if (code == gdExactAsset) {
            text += QStringLiteral(" And KNO=") + KxSqlLiteral(v, db);
        } else if (code == gdExactNumber) {
            text += QStringLiteral(" And DH=") + KxSqlLiteral(v, db);
        }
    }
    if (text.isEmpty())
        return text;
    // The text starts with a blank, And and a blank. Mode 0 cuts these off for a bare condition,
    // mode 1 puts Where in their place, and other modes keep them for appending to an existing
    // Where.
    if (mode == 0)
        return text.mid(5);
    if (mode == 1)
        return QStringLiteral(" Where") + text.mid(4);
    return text;
}

// --- Numbering ---------------------------------------------------------------------------

QString CGdBusinessRecord::GetMaxNumber(CKxDatabase* db, const QString& unit, const QString& date, bool* ok)
{
    // The unit is a prefix here, so numbers of units below it count as well. The maximum is one of
    // text, which agrees with the numeric order as long as numbers are padded to four digits.
    const QString cond = BuildCondition(db, 1, {{2012, unit}, {2085, date.left(4)}});
    int count = 0;
    return TrimRight(db->QueryStringAndCount(QStringLiteral("max(DH) From GdBk0") + cond, QString(), QVariantList(),
                                             &count, 255, ok));
}

// Gives an empty string when the query fails, so a failure is not taken for a year without
// numbers, which starts at 0001. 0099 leads to 0100, and 9999 to 10000, which AppendInsertValues
// refuses.
QString CGdBusinessRecord::GetNextNumber(CKxDatabase* db, const QString& unit, const QString& date)
{
    bool ok = false;
    const QString max = GetMaxNumber(db, unit, date, &ok);
    if (!ok)
        return QString();
    // Never cut to four digits: 10000 would become another business's 0000.
    return QStringLiteral("%1").arg(TextToLong(max) + 1, 4, 10, QLatin1Char('0'));
}

// Finds the latest business by one maximum over date, number and OPR1 joined, so the highest
// number wins within a day. This needs full widths: 202405310012003 splits into 20240531, 0012 and
// 003.
bool CGdBusinessRecord::FindLastOfKind(CKxDatabase* db, int kind, const QString& unit, bool all,
                                       const CGdBusinessRecord* skip, CGdBusinessRecord* found)
{
    // Text comparison: 20240101 is greater than 2024 and 20231231 is not, so the search starts
    // with the open year and includes later ones.
    QString cond = QStringLiteral(" Where T>") + KxSqlLiteral(QString::number(GetAppEnvironment().m_nPY), db);
    if (!unit.isEmpty())
        cond += QStringLiteral(" And (HDO Like ") + KxLikePrefix(unit, db) + QStringLiteral(" Or HDO='')");
    if (kind >= 0)
        cond += QStringLiteral(" And YW='") + QString::number(kind) + u'\'';
    if (!all && skip)
        cond += QStringLiteral(" And Not(Left(T,4)=") + KxSqlLiteral(skip->T.left(4), db) +
                QStringLiteral(" And DH=") + KxSqlLiteral(skip->DH, db) + u')';
    int count = 0;
    const QString max = db->QueryStringAndCount(
        QStringLiteral("max(rtrim(T)+rtrim(DH)+rtrim(OPR1)) From GdBk0") + cond, QString(), &count);
    // Filled even when nothing is found: then T is empty, and unit and kind are set.
    if (found) {
        found->ClearParts(gdPartAll);
        found->HDO = unit;
        found->yw = kind;
    }
    if (max.isEmpty())
        return false;
    if (found) {
        found->T = max.left(8);
        found->DH = max.mid(8, 4);
        found->OPR1 = TrimRight(max.mid(12));
    }
    return true;
}

// Needs yw set beforehand, and T too for kinds other than opening, workload and depreciation.
// FALSE means the next month lies beyond the year after the open one; T then holds that month and
// nothing else has changed.
bool CGdBusinessRecord::InitNew(CKxDatabase* db)
{
    const int year = GetAppEnvironment().m_nPY;
    if (yw == gdOpening) {
        T = QString::number(year) + QStringLiteral("0101");
        DH.clear();
    }
    if (yw == gdWorkload || yw == gdDepreciation) {
        const QString unit = KxContext().GetUnitCode();
        CGdBusinessRecord work, dep;
        const bool hasWork = FindLastOfKind(db, gdWorkload, unit, true, nullptr, &work);
        const bool hasDep = FindLastOfKind(db, gdDepreciation, unit, true, nullptr, &dep);
        QString month;
        if (!hasWork && !hasDep) {
            month = MakeYmdText(year, 1);
        } else {
            const QString workMonth = hasWork ? work.T.left(6) : QString();
            const QString depMonth = hasDep ? dep.T.left(6) : QString();
            // A month with workload but no depreciation yet comes first: workload 202405 and
            // depreciation 202404 give 202405, both at 202405 give 202406.
            month = workMonth > depMonth ? workMonth : GetNextDateCode(depMonth);
        }
        if (month > MakeYmdText(year + 1, 12)) {
            T = month;
            return false;
        }
        T = month;
    }
    if (yw != gdOpening) {
        // T has to be complete before the number is drawn, as numbering runs per year of T.
        T = NormalizeDateCode(T);
        DH = GetNextNumber(db, KxContext().GetUnitCode(), T);
    }
    OPR0 = KxContext().GetOperatorCode();
    if (yw == gdOpening) {
        MRY = QStringLiteral("    年初余额");
        // An opening balance counts as reviewed from the start, by the operator who enters it.
        OPR1 = OPR0;
    }
    TT.clear();
    CER.clear();
    if (yw != gdRetirement)
        REMV.clear();
    if (yw == gdWorkload || yw == gdDepreciation) {
        NU = 0;
        CZ = 0;
        UY0 = 0;
    } else if (yw == gdOpening || yw == gdAcquisition) {
        if (NU < 0.001)
            NU = 1;
        if (CZ < -0.001)
            CZ = 0;
        if (UY0 <= 0)
            UY0 = 120;
    }
    // Reset for all kinds, so stored amounts have to be loaded after this call.
    UY1 = UY2 = 0;
    MY0 = MY1 = 0;
    USEP = 100;
    return true;
}

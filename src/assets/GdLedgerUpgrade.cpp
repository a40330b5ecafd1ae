// Files whose fixed assets lived as sub-accounts of "固定资产" in the double-entry book, with a
// side table of asset details (AST, later CWAST1), become cards, openings and the year's
// businesses of the module, with its categories, departments and item tables, and may be
// linked to the book. The source, the chart and the book are read once, the conversion is
// worked out in memory and written in bulk, all inside the caller's transaction.

#include "GdBusinessRecord.h"

#include "CwPrj.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxDw.h"
#include "KxInsertRows.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxSqlText.h"
#include "KxTabArray.h"
#include "KxTabState.h"
#include "KxText.h"
#include "OperatingEnvironment.h"
#include "SysCsParam.h"
#include "ToZwLink.h"

#include <QHash>
#include <QSet>

#include <functional>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Amounts smaller than this count as no balance at all. The conversion uses it to decide that an
// asset had no opening, and that a voucher brought its value down to nothing.
constexpr double kZero = 1e-6;
// The smallest amount taken as real money. It guards the divisions in the salvage and month
// calculations, and separates vouchers that move an asset's value from those that only depreciate
// it.
constexpr double kCent = 0.001;
constexpr int kParamGroup = 4210;

QString Utf(const char* text)
{
    return QString::fromUtf8(text);
}

// The line break keeps the two parts apart, so that unit "1" with code "23" and unit "12" with
// code "3" do not share a key. The maps for line counts, salvage, cards and padded codes are all
// built on it.
QString Key(const QString& unit, const QString& code)
{
    return unit + u'\n' + code;
}

// A FALSE result means two things: with `ok` set the table is absent, with `ok` cleared the check
// itself failed. Callers must look at `ok` before they treat the table as missing.
bool Exists(CKxDatabase* db, const QString& table, bool* ok)
{
    bool read = false;
    const bool exists = db->TableExists(table, &read);
    *ok = read;
    return exists;
}

bool Run(CKxDatabase* db, const QString& sql, const QVariantList& values = {})
{
    return db->Execute(sql, QString(), values, 128, true);
}

// Reads `n` columns; FALSE when the query failed.
bool Read(CKxDatabase* db, const QString& sql, const QVariantList& values, QStringList* columns, int n)
{
    bool ok = false;
    db->QueryStringColumns(sql, QString(), values, columns, n, &ok);
    return ok;
}

// Filled by position from the chart query (KNO, FNO, NA, NT, HDO, LB), so the order of the fields
// and of the selected columns must change together. An empty `unit` marks a public account.
struct ChartAccount
{
    QString code, parent, name, note, unit, properties;
};

// One row of the side table.
struct SourceRow
{
    // `expense` and `depreciation` are account texts that may carry auxiliary codes;
    // SplitAccountText takes them apart before they are compared with the chart or the book.
    QString unit, code, place, spec, measure, start, remark, expense, depreciation;
    // In years. The opening stores months, so a life of 5 becomes 60.
    int life = 0;
    double quantity = 0, salvage = 0;
    bool depreciated = true;
};

struct Card
{
    // Two brace lists fill this by position, one for the side table's rows and one for cards made
    // from the chart. A field added in the middle would shift the values in both.
    QString HDO, KNO, NA, SPF, POS, LB, BT, DW, UDW, NT;
};

// A card travels with its opening, and both hold the unit, code and category, which have to be
// changed together. Dropped entries are only marked, since the asset index refers to positions in
// the list and removing one would shift the rest.
struct CardEntry
{
    Card card;
    CGdBusinessRecord opening;
    bool kept = true;
};

// Signed sums of book lines of one unit, account and auxiliary codes (and voucher).
struct LedgerSum
{
    QString unit, code, aux[5], period, number, date;
    // Set for the year-begin sums only, where it tells an account whose lines cancel to zero from
    // an account without lines. Voucher sums leave it at 0.
    int count = 0;
    double amount = 0;
};

// The chart sorted by code, with prefix counts per visible unit.
class Chart
{
public:
    // Must be sorted before CountBelow or IsLeaf is called, as both rely on codes with a common
    // beginning standing together. Find and Root go through the whole list and work in any order.
    QList<ChartAccount> accounts;

    void Sort()
    {
        std::sort(accounts.begin(), accounts.end(),
                  [](const ChartAccount& a, const ChartAccount& b) { return a.code < b.code; });
    }
    // Accounts the unit sees (its own and the public ones) whose code begins with `prefix`
    // and differs from it; whether one has exactly the code.
    int CountBelow(const QString& unit, const QString& prefix, bool* exact) const
    {
        *exact = false;
        int n = 0;
        // In sorted order the codes that begin with the prefix form one run starting here, so the
        // loop may stop at the first code that does not begin with it.
        auto it = std::lower_bound(accounts.begin(), accounts.end(), prefix,
                                   [](const ChartAccount& a, const QString& c) { return a.code < c; });
        for (; it != accounts.end() && it->code.startsWith(prefix); ++it) {
            if (!it->unit.isEmpty() && it->unit != unit)
                continue;
            if (it->code == prefix)
                *exact = true;
            else
                ++n;
        }
        return n;
    }
    // Sorting puts the first sub-account right behind its upper account, so the next entry
    // decides: "1501" followed by "150101" is no leaf. The last account has nothing behind it and
    // is a leaf.
    bool IsLeaf(int i) const
    {
        return i + 1 >= accounts.size() || !accounts[i + 1].code.startsWith(accounts[i].code) ||
               accounts[i + 1].code == accounts[i].code;
    }
    // When a unit and the public chart both have the code, the public account wins. The pointer
    // leads into `accounts` and is lost once that list is changed; nullptr means the chart has no
    // such code.
    const ChartAccount* Find(const QString& code) const
    {
        const ChartAccount* found = nullptr;
        for (const ChartAccount& a : accounts)
            if (a.code == code && (!found || a.unit.isEmpty()))
                found = &a;
        return found;
    }
    // The greatest code of a top-level account named `name`.
    QString Root(const QString& name) const
    {
        // Stays empty when no top-level account bears the name. The conversion reads an empty root
        // as "no such group of accounts" and leaves out the steps that need it.
        QString code;
        for (const ChartAccount& a : accounts)
            if (a.parent.isEmpty() && a.name == name && a.code > code)
                code = a.code;
        return code;
    }
};

// Book sums sorted by account for prefix lookups.
class LedgerSums
{
public:
    QList<LedgerSum> rows;
    void Sort()
    {
        std::sort(rows.begin(), rows.end(), [](const LedgerSum& a, const LedgerSum& b) { return a.code < b.code; });
    }
    // The balance of the account (and its sub-accounts) with the auxiliary codes given (and
    // theirs) of the unit, its sub-units and the public rows; FALSE when no row was found.
    bool Balance(const QString& code, const QStringList& aux, const QString& unit, double* sum) const
    {
        // Lines are counted beside the total, because a balance of zero made of real lines is a
        // result, while no line at all must leave the caller's `sum` untouched.
        int count = 0;
        double total = 0;
        auto it = std::lower_bound(rows.begin(), rows.end(), code,
                                   [](const LedgerSum& a, const QString& c) { return a.code < c; });
        for (; it != rows.end() && it->code.startsWith(code); ++it) {
            // An empty `unit` takes in the rows of all units. Otherwise sub-units are recognised
            // by their code beginning with the unit's, and rows without a unit count for
            // everybody.
            if (!unit.isEmpty() && !it->unit.isEmpty() && !it->unit.startsWith(unit))
                continue;
            bool match = true;
            // A position that is missing or empty in `aux` puts no condition on the line. A given
            // code also takes in the codes that begin with it, so "01" matches "0102".
            for (int i = 0; i < 5 && match; ++i)
                match = aux.value(i).isEmpty() || it->aux[i].startsWith(aux.value(i));
            if (match) {
                count += it->count;
                total += it->amount;
            }
        }
        if (count > 0)
            *sum = total;
        return count > 0;
    }
};

// " And (…)" keeping the accounts under `prefixes` (their values appended); empty for none.
QString AccountRanges(const QStringList& prefixes, QVariantList* values)
{
    QStringList parts;
    for (const QString& p : prefixes) {
        // Raising the last character gives the end of a half-open range: "1501" becomes
        // KNO>='1501' And KNO<'1502', which covers 1501 and its sub-accounts. A prefix must not be
        // empty, since it has to have a last character.
        QString next = p;
        next[next.size() - 1] = QChar(char16_t(next.back().unicode() + 1));
        parts.append(QStringLiteral("(KNO>=? And KNO<?)"));
        *values << p << next;
    }
    return parts.isEmpty() ? QString() : QStringLiteral(" And (") + parts.join(QStringLiteral(" Or ")) + u')';
}

// A whole percentage. Salvage of 500 on a value of 10000 gives 5; 9500 gives 95, which lies
// outside 0 to 90 and is replaced by 3. The value must not be zero, so callers first check that it
// exceeds kCent.
double SalvageRate(double salvage, double value)
{
    const double rate = RoundDouble(100.0 * salvage / value, 0);
    return rate < -1e-7 || rate > 90.0000001 ? 3 : rate;
}

// The months of a life of `life` months already depreciated by `depreciation` of `value`.
int DepreciatedMonths(double depreciation, double value, double rate, int life)
{
    // The part of the value that can be depreciated at all. With a value of 10000, a rate of 5 and
    // a life of 60 months it is 9500; depreciation of 2000 then gives 12.63, cut to 12 months. If
    // next to nothing is left to depreciate, the division is avoided and 0 returned.
    const double base = (1 - rate * 0.01) * value;
    if (base <= kCent)
        return 0;
    return int(std::trunc(depreciation / base * life));
}

// The property digits of chart accounts rewritten in one statement through a scratch table.
bool WriteProperties(CKxDatabase* db, const QList<ChartAccount>& accounts)
{
    if (accounts.isEmpty())
        return true;
    const QString scratch = QStringLiteral("GdUpgradeCharts");
    bool read = false;
    // A scratch table left from an earlier run is dropped first, or the creation below would fail.
    // A failed check for the table ends the step as well.
    if ((db->TableExists(scratch, &read) && !db->DropTables(scratch)) || !read)
        return false;
    QVariantList values;
    for (const ChartAccount& a : accounts)
        values << a.unit << a.code << a.properties;
    const QString of = QStringLiteral(" From ") + scratch +
                       QStringLiteral(" s Where s.KNO=CWPRG10.KNO And s.HDO=CWPRG10.HDO");
    // The Exists condition limits the update to accounts that have a row in the scratch table.
    // Without it the subquery would find nothing for the other accounts and set their LB to null.
    return Run(db, QStringLiteral("Create Table ") + scratch + QStringLiteral("(HDO CHAR(14),KNO CHAR(30),LB CHAR(20))")) &&
           KxInsertRows(db, scratch, {QStringLiteral("HDO"), QStringLiteral("KNO"), QStringLiteral("LB")}, values) &&
           Run(db, QStringLiteral("Update CWPRG10 Set LB=(Select s.LB") + of + QStringLiteral(") Where Exists(Select *") +
                       of + u')') &&
           db->DropTables(scratch);
}

// Lines of one voucher that the folding of sub-accounts into `codes` made equal (account,
// auxiliary codes and direction) become the first of them with their sums: the groups are
// summed into a scratch table, then one update and one delete join it.
bool MergeFoldedLines(CKxDatabase* db, const QStringList& codes, int year)
{
    const QString scratch = QStringLiteral("GdUpgradeLines");
    bool read = false;
    if ((db->TableExists(scratch, &read) && !db->DropTables(scratch)) || !read)
        return false;
    // One placeholder for each code, followed by the year. The insert, the update and the delete
    // each contain the `chosen` condition exactly once, so the same value list serves all three.
    QString in;
    QVariantList values;
    for (const QString& c : codes) {
        in += (in.isEmpty() ? QString() : QStringLiteral(",")) + u'?';
        values.append(c);
    }
    // Periods are compared as text, and "2024" sorts before "202401", so the bare year lets in its
    // first period and those after it.
    values.append(QString::number(year));
    // The direction F belongs to the key, so a debit and a credit line on the same account stay
    // two lines and are not added up as if they were alike.
    const QString keys = QStringLiteral("HDO,TT,CER,KNO,K0,K1,K2,K3,K4,F");
    QString same;
    for (const QString& k : keys.split(u','))
        same += QStringLiteral(" And s.") + k + QStringLiteral("=CWBOOK1.") + k;
    const QString chosen = QStringLiteral(" Where KNO In (") + in + QStringLiteral(") And TT>=? And YE<>'0'");
    const QString of = QStringLiteral(" From ") + scratch + QStringLiteral(" s Where s.RN=CWBOOK1.RN") + same;
    const QString create = QStringLiteral("Create Table ") + scratch +
                           QStringLiteral("(HDO CHAR(14),TT CHAR(6),CER CHAR(11),KNO CHAR(30),K0 CHAR(30),K1 CHAR(30),"
                                          "K2 CHAR(30),K3 CHAR(30),K4 CHAR(30),F %1,RN %1,MY %2,NU %3,WB %2)");
    return db->Execute(create.arg(QStringLiteral("LONG"), QStringLiteral("DOUBLE"), QStringLiteral("DOUBLE")),
                       create.arg(QStringLiteral("INT"), QStringLiteral("Numeric(18,2)"), QStringLiteral("Numeric(18,6)")),
                       {}, 128, true) &&
           Run(db, QStringLiteral("Insert Into ") + scratch + u'(' + keys + QStringLiteral(",RN,MY,NU,WB) Select ") + keys +
                       QStringLiteral(",Min(RN),Sum(MY),Sum(NU),Sum(WB) From CWBOOK1") + chosen + QStringLiteral(" Group By ") +
                       keys + QStringLiteral(" Having Count(*)>1"),
               values) &&
           Run(db, QStringLiteral("Create Index ") + scratch + QStringLiteral(" On ") + scratch + QStringLiteral("(TT,CER,KNO)")) &&
           Run(db,
               QStringLiteral("Update CWBOOK1 Set MY=(Select s.MY") + of + QStringLiteral("),NU=(Select s.NU") + of +
                   QStringLiteral("),WB=(Select s.WB") + of + QStringLiteral(")") + chosen + QStringLiteral(" And Exists(Select *") +
                   of + u')',
               values) &&
           Run(db,
               QStringLiteral("Delete From CWBOOK1") + chosen + QStringLiteral(" And Exists(Select * From ") + scratch +
                   QStringLiteral(" s Where s.RN<CWBOOK1.RN") + same + u')',
               values) &&
           db->DropTables(scratch);
}

bool SetParam(CKxDatabase* db, int number, bool on)
{
    // The old value is deleted before the new one is inserted, so that the number is not stored
    // twice. The switch is kept as the text 1 or 0.
    CSysCsParam p(db);
    if (!p.Delete(kParamGroup, number))
        return false;
    p.Set(kParamGroup, number, QString(), on ? QStringLiteral("1") : QStringLiteral("0"));
    return p.Insert();
}

// Item rows not yet in their table, in one statement.
bool InsertMissingItems(CKxDatabase* db, const QString& table, const QStringList& columns, const QList<QVariantList>& rows)
{
    // The first value of each row must be its code, since only that is compared with the table. A
    // code already present keeps its existing row unchanged, name included, and when nothing is
    // missing no insert is sent.
    QStringList present;
    if (!Read(db, QStringLiteral("Select rtrim(KNO) From ") + table, {}, &present, 1))
        return false;
    QVariantList values;
    for (const QVariantList& row : rows)
        if (!present.contains(row.first().toString()))
            values += row;
    return values.isEmpty() || KxInsertRows(db, table, columns, values);
}

std::function<void()>& Seam()
{
    // Created on first use and shared by the whole process. It is empty until someone sets it,
    // which the conversion checks before calling.
    static std::function<void()> seam;
    return seam;
}

} // namespace

// The function given here runs inside the conversion, after the cards, businesses and item tables
// are written and before the businesses are renumbered. It stays in force for later conversions
// until another one, or an empty one, is set.
void CGdBusinessRecord::SetLedgerUpgradeSeam(std::function<void()> seam)
{
    Seam() = std::move(seam);
}

// AST is looked for first and wins if both tables exist. An empty result with `ok` set means that
// there is nothing to convert; with `ok` cleared, that the database could not be asked.
QString CGdBusinessRecord::LedgerAssetSource(CKxDatabase* db, bool* ok)
{
    for (const char* table : {"AST", "CWAST1"}) {
        if (Exists(db, QString::fromLatin1(table), ok))
            return QString::fromLatin1(table);
        if (!*ok)
            return QString();
    }
    return QString();
}

// TRUE with nothing done when no side table exists. Up to the writing section the database is only
// read, so an early FALSE leaves it as it was; a later one can leave part of the data written, and
// the caller then has to roll back.
bool CGdBusinessRecord::UpgradeFromLedgerAssets(CKxDatabase* db, bool link)
{
    bool ok = true;
    const QString source = LedgerAssetSource(db, &ok);
    if (source.isEmpty())
        return ok;
    const bool oldest = source == QLatin1String("AST");
    const int year = GetAppEnvironment().m_nPY;
    const QString yearText = QString::number(year);

    // ----- What is read: the side table, the chart, the book's lines --------------------------
    QStringList s[13];
    // The two tables differ in their columns: AST has no unit and no ZJ, CWAST1 is read without
    // BZ. Constants fill the gaps, so that both yield the same 13 columns and the loop below need
    // not know which table it reads.
    if (!Read(db,
              QStringLiteral("Select ") + (oldest ? QStringLiteral("''") : QStringLiteral("rtrim(HDO)")) +
                  QStringLiteral(",rtrim(KNO),rtrim(cfdd),rtrim(ggtz),rtrim(DW),rtrim(BT),") +
                  (oldest ? QStringLiteral("rtrim(BZ)") : QStringLiteral("''")) +
                  QStringLiteral(",rtrim(ZO),rtrim(MO),UY,NU,ZY,") + (oldest ? QStringLiteral("'1'") : QStringLiteral("rtrim(ZJ)")) +
                  QStringLiteral(" From ") + source,
              {}, s, 13))
        return false;
    QList<SourceRow> sourceRows;
    QHash<QString, double> salvageOf;
    for (int i = 0; i < s[0].size(); ++i) {
        SourceRow a;
        a.unit = s[0][i];
        a.code = s[1][i];
        a.place = s[2][i];
        a.spec = s[3][i];
        a.measure = s[4][i];
        a.start = s[5][i];
        a.remark = s[6][i];
        a.expense = s[7][i];
        a.depreciation = s[8][i];
        a.life = int(std::lround(s[9][i].toDouble()));
        a.quantity = s[10][i].toDouble();
        a.salvage = s[11][i].toDouble();
        a.depreciated = s[12][i] == QLatin1String("1");
        // Keyed by the full account code as the side table has it, and added up if a code occurs
        // more than once. The prefix is later cut from the cards' codes, so the lookup has to put
        // it back in front.
        salvageOf[Key(a.unit, a.code)] += a.salvage;
        sourceRows.append(a);
    }

    Chart chart;
    // A book without this chart is no error. The chart then stays empty, no source code finds its
    // account, and the clean-up drops all the side table's cards.
    if (Exists(db, QStringLiteral("CWPRG10"), &ok)) {
        QStringList c[6];
        if (!Read(db, QStringLiteral("Select rtrim(KNO),rtrim(FNO),rtrim(NA),rtrim(NT),rtrim(HDO),rtrim(LB) From CWPRG10"), {}, c,
                  6))
            return false;
        for (int i = 0; i < c[0].size(); ++i)
            chart.accounts.append({c[0][i], c[1][i], c[2][i], c[3][i], c[4][i], c[5][i]});
        chart.Sort();
    } else if (!ok) {
        return false;
    }

    const QString fixedRoot = chart.Root(Utf("固定资产"));
    QString depreciationRoot = chart.Root(Utf("累计折旧"));
    const bool hasBook = Exists(db, QStringLiteral("CWBOOK1"), &ok);
    if (!ok)
        return false;
    QHash<QString, int> lineCounts;
    LedgerSums yearBegin;
    QList<LedgerSum> lines;
    if (hasBook) {
        // Only the lines of the asset accounts and the depreciation accounts are read: those
        // under the two roots and the few other depreciation accounts the side table names.
        QStringList prefixes;
        // Without a fixed asset root the list stays empty, AccountRanges adds no condition and the
        // whole book is read.
        if (!fixedRoot.isEmpty()) {
            prefixes.append(fixedRoot);
            if (!depreciationRoot.isEmpty())
                prefixes.append(depreciationRoot);
            for (const SourceRow& a : std::as_const(sourceRows)) {
                QString code;
                QStringList aux;
                CCwPrj::SplitAccountText(a.depreciation, &code, &aux);
                // An asset without a depreciation account adds no prefix; an empty one would break
                // AccountRanges, which changes the last character. Accounts already covered by a
                // prefix in the list are not added again.
                bool under = code.isEmpty();
                for (int i = 0; i < prefixes.size() && !under; ++i)
                    under = code.startsWith(prefixes[i]);
                if (!under)
                    prefixes.append(code);
            }
            // Past 32 prefixes the condition is given up and all accounts are read. That costs
            // time but not correctness, because the lines are picked by account again in memory.
            if (prefixes.size() > 32)
                prefixes.clear();
        }
        QVariantList values;
        // This count has no limit on the period, so an account whose lines all lie in earlier
        // years still counts as used and keeps or gets its card.
        const QString accounts = AccountRanges(fixedRoot.isEmpty() ? QStringList() : QStringList{fixedRoot}, &values);
        const QString aux = QStringLiteral("rtrim(K0),rtrim(K1),rtrim(K2),rtrim(K3),rtrim(K4)");
        QStringList n[3];
        if (!Read(db, QStringLiteral("Select rtrim(HDO),rtrim(KNO),Count(*) From CWBOOK1 Where 1=1") + accounts +
                          QStringLiteral(" Group By HDO,KNO"),
                  values, n, 3))
            return false;
        // The period has to be the first value, as its placeholder comes before the account ranges
        // that AccountRanges appends.
        values = {MakeYmdText(year, 1)};
        const QString books = AccountRanges(prefixes, &values);
        for (int i = 0; i < n[0].size(); ++i)
            lineCounts[Key(n[0][i], n[1][i])] += n[2][i].toInt();
        QStringList b[9];
        if (!Read(db,
                  QStringLiteral("Select rtrim(HDO),rtrim(KNO),") + aux +
                      QStringLiteral(",Count(*),Sum(F*MY) From CWBOOK1 Where jc='0' And (YE='0' Or TT<?)") + books +
                      QStringLiteral(" Group By HDO,KNO,K0,K1,K2,K3,K4"),
                  values, b, 9))
            return false;
        for (int i = 0; i < b[0].size(); ++i) {
            LedgerSum r;
            r.unit = b[0][i];
            r.code = b[1][i];
            for (int k = 0; k < 5; ++k)
                r.aux[k] = b[2 + k][i];
            r.count = b[7][i].toInt();
            r.amount = b[8][i].toDouble();
            yearBegin.rows.append(r);
        }
        yearBegin.Sort();
        QStringList v[11];
        // The voucher query also starts with one period and goes on with the same ranges, so
        // replacing the first value is enough to reuse the list.
        values[0] = yearText;
        if (!Read(db,
                  QStringLiteral("Select rtrim(HDO),rtrim(TT),rtrim(CER),Min(rtrim(T)),rtrim(KNO),") + aux +
                      QStringLiteral(",Sum(F*MY) From CWBOOK1 Where TT>=? And YE<>'0'") + books +
                      QStringLiteral(" Group By HDO,TT,CER,KNO,K0,K1,K2,K3,K4"),
                  values, v, 11))
            return false;
        for (int i = 0; i < v[0].size(); ++i) {
            LedgerSum r;
            r.unit = v[0][i];
            r.period = v[1][i];
            r.number = v[2][i];
            r.date = v[3][i];
            r.code = v[4][i];
            for (int k = 0; k < 5; ++k)
                r.aux[k] = v[5 + k][i];
            r.amount = v[10][i].toDouble();
            lines.append(r);
        }
    }
    const CKxTabArray& units = KxTabState().Units();

    // ----- Cards and openings from the side table ---------------------------------------------
    QList<CardEntry> assets;
    for (const SourceRow& a : std::as_const(sourceRows)) {
        CardEntry x;
        // The name stays empty here and is taken from the chart account further down. The start
        // has no day, so the first is added: 202103 becomes 20210301.
        x.card = {a.unit, a.code, QString(), a.spec, a.place, a.code, a.start + QStringLiteral("01"), a.measure, Utf("年"),
                  a.remark};
        CGdBusinessRecord& o = x.opening;
        o.HDO = a.unit;
        o.KNO = a.code;
        // For now the category is the account code itself. The category step replaces it, and an
        // asset that no upper account covers keeps it.
        o.LB = a.code;
        o.BULD = QStringLiteral("06");
        o.US = a.depreciated ? QStringLiteral("01") : QStringLiteral("06");
        o.FUN = QStringLiteral("02");
        // Holds the text of the expense account until the departments are made, and then the
        // number of the department.
        o.DEP = a.expense;
        o.T = yearText + QStringLiteral("0101");
        // Only borrowed during the conversion to carry the depreciation account's text to the
        // steps that read the book. It is emptied again before the rows are written.
        o.MRY = a.depreciation;
        o.OPR0 = o.OPR1 = QStringLiteral("101");
        o.yw = gdOpening;
        o.UY0 = 12 * a.life;
        o.NU = a.quantity;
        o.CZ = a.salvage;
        o.USEP = 100;
        assets.append(x);
    }

    // ----- Clean-up: rows of no unit, upper codes, codes that are no leaf account -------------
    {
        QHash<QString, QStringList> codesOfUnit;
        for (const CardEntry& a : std::as_const(assets))
            codesOfUnit[a.card.HDO].append(a.card.KNO);
        for (QStringList& codes : codesOfUnit)
            std::sort(codes.begin(), codes.end());
        for (CardEntry& a : assets) {
            const QString& unit = a.card.HDO;
            const QString& code = a.card.KNO;
            // Rows without a unit are dropped only if the file has units. In a file without units
            // the empty unit is the ordinary case, and the rows stay.
            if (units.GetSize() > 0 && unit.isEmpty()) {
                a.kept = false;
                continue;
            }
            const QStringList& codes = codesOfUnit[unit];
            int below = 0;
            // The codes of the unit are sorted, so those beginning with this one follow each other
            // from here; the code itself, and any repetition of it, is not counted.
            for (auto it = std::lower_bound(codes.begin(), codes.end(), code); it != codes.end() && it->startsWith(code); ++it)
                below += *it != code;
            bool exact = false;
            // The unit's own and the public accounts are the accounts it keeps assets on.
            const int accountsBelow = chart.CountBelow(unit, code, &exact);
            if (below > 1 || accountsBelow > 1 || !exact)
                a.kept = false;
        }
    }
    QString fixed = fixedRoot;
    bool anyCard = false;
    bool anyDepreciation = false;
    for (const CardEntry& a : std::as_const(assets)) {
        anyCard = anyCard || a.kept;
        anyDepreciation = anyDepreciation || (a.kept && !a.opening.MRY.isEmpty());
    }
    // Without a remaining card the root is emptied, which turns off the steps for cards,
    // categories and linking. The item tables are still filled and the side table is still
    // dropped.
    if (!anyCard)
        fixed.clear();
    // If no remaining asset names a depreciation account, depreciation is off for the whole
    // conversion: new cards get no such account and parameter 0 is written as 0.
    if (!anyDepreciation)
        depreciationRoot.clear();
    link = link && !fixed.isEmpty();

    // ----- Cards for the leaf asset accounts the book uses ------------------------------------
    QHash<QString, int> assetAt;
    // Finds a card by unit and full account code, so it has to be built and used before the prefix
    // is cut off. Dropped entries are left out.
    const auto index = [&] {
        assetAt.clear();
        for (int i = 0; i < assets.size(); ++i)
            if (assets[i].kept)
                assetAt.insert(Key(assets[i].card.HDO, assets[i].card.KNO), i);
    };
    index();
    if (!fixed.isEmpty()) {
        QStringList leafUnits;
        CKxTabArray leaves;
        CKxDw().LookupUnit(QString(), CKxTab::MATCH_LEAVES, &leaves, nullptr);
        for (int i = 0; i < leaves.GetSize(); ++i)
            leafUnits.append(leaves[i].CodeValue());
        // A file without units is handled as one unit with an empty code, so that the loop below
        // runs once.
        if (leafUnits.isEmpty())
            leafUnits.append(QString());
        for (const QString& unit : std::as_const(leafUnits)) {
            for (int i = 0; i < chart.accounts.size(); ++i) {
                const ChartAccount& account = chart.accounts[i];
                if (!account.code.startsWith(fixed) || !chart.IsLeaf(i) || (!account.unit.isEmpty() && account.unit != unit))
                    continue;
                const QString key = Key(unit, account.code);
                const auto at = assetAt.constFind(key);
                // An account that the unit never used in the book stands for no asset there, so a
                // card the side table had for it is dropped and no new one is made.
                if (lineCounts.value(key) == 0) {
                    if (at != assetAt.constEnd())
                        assets[*at].kept = false;
                    continue;
                }
                // The side table's card gets its name from the account. Its own remark takes
                // precedence, and the account's note is used only where there is none.
                if (at != assetAt.constEnd()) {
                    Card& card = assets[*at].card;
                    card.NA = account.name;
                    if (card.NT.isEmpty())
                        card.NT = account.note;
                    continue;
                }
                CardEntry x;
                x.card = {unit, account.code, account.name, QString(), QString(), account.code,
                          QString::number(year - 1) + QStringLiteral("1201"), Utf("件"), Utf("年"), Utf("数据升级前未设置卡片")};
                CGdBusinessRecord& o = x.opening;
                o.HDO = unit;
                o.KNO = o.LB = account.code;
                o.BULD = QStringLiteral("06");
                o.US = depreciationRoot.isEmpty() ? QStringLiteral("01") : QStringLiteral("06");
                o.FUN = QStringLiteral("01");
                o.USEP = 100;
                o.T = yearText + QStringLiteral("0101");
                // The depreciation account is assumed to be built like the asset account. With the
                // roots 1501 and 1502, asset account 150103 gets 150203.
                o.MRY = depreciationRoot.isEmpty() ? QString() : depreciationRoot + account.code.mid(fixed.size());
                o.OPR0 = o.OPR1 = QStringLiteral("101");
                o.NU = 1;
                o.yw = gdOpening;
                assets.append(x);
                assetAt.insert(key, int(assets.size()) - 1);
            }
        }
    }

    // ----- Categories from the upper accounts under 固定资产 ------------------------------------
    QList<QVariantList> categories;
    if (!fixed.isEmpty()) {
        QList<int> uppers;
        for (int i = 0; i < chart.accounts.size(); ++i) {
            const ChartAccount& a = chart.accounts[i];
            // Only public accounts become categories, because the category table is shared by the
            // units. Leaf accounts are the assets themselves.
            if (a.unit.isEmpty() && a.code.startsWith(fixed) && !chart.IsLeaf(i))
                uppers.append(i);
        }
        for (const int i : std::as_const(uppers)) {
            const ChartAccount& a = chart.accounts[i];
            const QString suffix = a.code.mid(fixed.size());
            QString category = suffix;
            // The root is an upper account too, but it serves as a category only when there is no
            // other. All its assets then go into the single category 01; otherwise the accounts
            // below it supply the categories.
            if (suffix.isEmpty()) {
                if (uppers.size() > 1)
                    continue;
                category = QStringLiteral("01");
                categories.append({category, Utf("未分类"), QString(), QString(), QStringLiteral("0")});
            } else {
                // Codes lose the root's prefix: under 1501, account 150102 becomes category 02,
                // and its upper category is empty because its parent is the root itself.
                categories.append({category, a.name, a.parent.mid(fixed.size()), QString(),
                                   depreciationRoot.isEmpty() ? QString() : QStringLiteral("0")});
            }
            // In the chart's order, so that a deeper category overrides a higher one.
            for (CardEntry& x : assets) {
                // Compares full account codes, and so must run before the prefix is cut from the
                // cards. The category goes to the card and its opening alike.
                if (x.kept && x.card.KNO.startsWith(a.code))
                    x.card.LB = x.opening.LB = category;
            }
        }
    }

    // ----- Departments from the expense accounts ----------------------------------------------
    QStringList expenses;
    for (const CardEntry& a : std::as_const(assets))
        if (a.kept && !a.opening.DEP.isEmpty() && !expenses.contains(a.opening.DEP))
            expenses.append(a.opening.DEP);
    // Sorting makes the department numbers depend on the account texts alone and not on the order
    // in which the side table returned its rows.
    std::sort(expenses.begin(), expenses.end());
    QList<QVariantList> departments;
    QList<CToZwLink> departmentLinks;
    QHash<QString, std::pair<QString, QString>> departmentOf;
    for (int i = 0; i < expenses.size(); ++i) {
        QString code;
        QStringList aux;
        CCwPrj::SplitAccountText(expenses[i], &code, &aux);
        const ChartAccount* account = chart.Find(code);
        CCwPrj properties(1);
        // A text that names no account of the chart keeps the text as the department's name.
        QString name = account ? account->name : expenses[i];
        if (account)
            properties.Text(CCwPrj::kProperties) = account->properties;
        name.replace(u'/', u'-');
        const QString number = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        // The use follows from the expense account: category 4 gives 03, a name beginning with
        // 管理费用 gives 01, and everything else, including a text without an account, gives 02.
        const QString use = properties.GetProperty(CCwPrj::P_CATEGORY) == 4 ? QStringLiteral("03")
                            : name.startsWith(Utf("管理费用"))                   ? QStringLiteral("01")
                                                                                  : QStringLiteral("02");
        departments.append({number, name, QString(), QString(), QString()});
        departmentOf.insert(expenses[i], {number, use});
        // The first department is also stored under the empty text, so that assets without an
        // expense account end up in it.
        if (i == 0)
            departmentOf.insert(QString(), {number, use});
        // Ties the department's number to its expense account and auxiliary codes. The list is
        // written only if the module is linked to the book.
        CToZwLink l;
        l.KNO[1] = number;
        l.ZNO = code;
        for (int k = 0; k < 5; ++k)
            l.Z[k] = aux.value(k);
        departmentLinks.append(l);
    }
    for (CardEntry& a : assets) {
        const auto d = departmentOf.constFind(a.opening.DEP);
        if (a.kept && d != departmentOf.constEnd()) {
            a.opening.DEP = d->first;
            a.opening.FUN = d->second;
        }
    }

    // ----- Asset codes without the 固定资产 prefix ----------------------------------------------
    if (!fixed.isEmpty()) {
        // From here on an asset's code is short: 150103 becomes 03 under root 1501. Wherever the
        // book or the salvage is looked up later, the root is put in front again.
        for (CardEntry& a : assets) {
            if (a.kept && a.card.KNO.startsWith(fixed))
                a.card.KNO = a.opening.KNO = a.card.KNO.mid(fixed.size());
        }
    }

    // ----- Values of the openings and the year's businesses from the book ---------------------
    QHash<QString, QList<int>> linesOf;
    // Keeps positions in `lines` by unit and account, so that the loop over the assets does not
    // search all voucher sums for each of them.
    for (int i = 0; i < lines.size(); ++i)
        linesOf[Key(lines[i].unit, lines[i].code)].append(i);
    // Taken before any missing life is filled in, so a life borrowed by one asset is not passed on
    // to another.
    QHash<QString, int> longestLife;
    for (const CardEntry& a : std::as_const(assets))
        if (a.kept)
            longestLife.insert(a.opening.LB, std::max(longestLife.value(a.opening.LB), a.opening.UY0));
    CGdBusinessArray businesses;
    for (CardEntry& a : assets) {
        if (!a.kept)
            continue;
        CGdBusinessRecord& r = a.opening;
        const QString account = fixed + r.KNO;
        QString depCode;
        QStringList depAux;
        CCwPrj::SplitAccountText(r.MRY, &depCode, &depAux);
        const bool hasDep = !r.MRY.isEmpty();
        double sum = 0;
        if (yearBegin.Balance(account, {}, r.HDO, &sum))
            r.MY0 = sum;
        // The stripped code is joined with the root again, because salvage was stored under the
        // full account code.
        const double salvage = salvageOf.value(Key(r.HDO, account));
        r.CZ = r.MY0 > kCent ? SalvageRate(salvage, r.MY0) : 0;
        r.UY1 = 0;
        if (hasDep && yearBegin.Balance(depCode, depAux, r.HDO, &sum)) {
            // Depreciation stands on the credit side, where the signed sum is negative; the sign
            // is turned so that the record holds a positive amount.
            r.MY1 = -sum;
            if (r.UY0 != 0 && std::abs(r.MY1) > kCent && r.MY0 > kCent)
                r.UY1 = DepreciatedMonths(r.MY1, r.MY0, r.CZ, r.UY0);
        }
        // A missing life is borrowed from the longest one in the asset's category or a category
        // below it. This comes after the months already used are worked out, so a borrowed life
        // does not produce any.
        if (r.UY0 == 0) {
            for (auto it = longestLife.constBegin(); it != longestLife.constEnd(); ++it)
                if (it.key().startsWith(r.LB))
                    r.UY0 = std::max(r.UY0, it.value());
        }
        // The vouchers of the year on the asset's account or its depreciation account.
        struct Voucher
        {
            QString period, number, date;
            double value = 0, depreciation = 0;
        };
        QList<Voucher> vouchers;
        QHash<QString, int> voucherAt;
        // Lines on the value account and on the depreciation account meet in one entry if period
        // and voucher number agree, so one voucher becomes one business. Depreciation is turned
        // positive, as in the opening.
        const auto add = [&](const LedgerSum& line, bool value) {
            const QString key = line.period + u'\n' + line.number;
            auto at = voucherAt.constFind(key);
            if (at == voucherAt.constEnd()) {
                at = voucherAt.insert(key, int(vouchers.size()));
                vouchers.append({line.period, line.number, line.date});
            }
            // Taken only after a possible append, since growing the list may move its entries. The
            // earliest date among the lines becomes the voucher's date.
            Voucher& v = vouchers[*at];
            v.date = std::min(v.date, line.date);
            (value ? v.value : v.depreciation) += value ? line.amount : -line.amount;
        };
        for (const int i : linesOf.value(Key(r.HDO, account)))
            add(lines[i], true);
        if (hasDep) {
            for (const int i : linesOf.value(Key(r.HDO, depCode))) {
                bool match = true;
                // Only the auxiliary codes that the asset's depreciation text really gives are
                // compared; an empty one accepts any line.
                for (int k = 0; k < depAux.size() && k < 5 && match; ++k)
                    match = depAux[k].isEmpty() || lines[i].aux[k] == depAux[k];
                if (match)
                    add(lines[i], false);
            }
        }
        // The order matters: only the first voucher can be the acquisition, and the running value
        // that reveals a retirement has to grow in the order of the books.
        std::sort(vouchers.begin(), vouchers.end(), [](const Voucher& x, const Voucher& y) {
            return x.period != y.period ? x.period < y.period : x.number < y.number;
        });
        // The asset's value after each voucher. From 10000, a voucher of -4000 leaves 6000 and is
        // a change; a further -6000 leaves 0 and is a retirement.
        double value = r.MY0;
        for (int k = 0; k < vouchers.size(); ++k) {
            const Voucher& v = vouchers[k];
            value += v.value;
            // An asset without opening value and depreciation whose first voucher adds value was
            // bought during the year. No separate opening is kept, and the loop goes on to the
            // next voucher.
            if (k == 0 && std::abs(r.MY0) < kZero && std::abs(r.MY1) < kZero && v.value > kCent) {
                // The opening becomes the asset's acquisition.
                r.yw = gdAcquisition;
                // The rate could not be worked out from an opening value of zero, so it is taken
                // again from the value of the voucher.
                r.CZ = SalvageRate(salvage, v.value);
                if (r.UY0 != 0 && v.depreciation > kCent)
                    r.UY1 = DepreciatedMonths(v.depreciation, v.value, r.CZ, r.UY0);
                r.MY0 = v.value;
                r.MY1 = v.depreciation;
                r.T = v.date;
                r.TT = v.period;
                r.CER = v.number;
                continue;
            }
            // The copy brings along unit, code, category and department. The amounts, lives and
            // salvage belong to the opening and are set anew, or they would be counted again with
            // each business.
            CGdBusinessRecord b = r;
            b.T = v.date;
            b.TT = v.period;
            b.CER = v.number;
            b.MY0 = v.value;
            b.MY1 = v.depreciation;
            b.UY0 = b.UY2 = 0;
            b.CZ = 0;
            if (std::abs(v.value) > kCent) {
                const bool retired = std::abs(value) < kZero;
                b.yw = retired ? gdRetirement : gdChange;
                b.NU = retired ? -1 : 0;
                b.UY1 = 0;
                // The one retirement reason the conversion creates, so that the asset leaves
                // the depreciation runs.
                b.REMV = retired ? QStringLiteral("01") : QString();
            } else {
                // A voucher that leaves the asset's value alone counts as one month of
                // depreciation.
                b.yw = gdDepreciation;
                b.NU = 0;
                b.UY1 = 1;
            }
            businesses.append(b);
        }
    }

    // ----- Codes padded to one width ----------------------------------------------------------
    int longest = 0, shortest = INT_MAX;
    for (const CardEntry& a : std::as_const(assets)) {
        if (a.kept) {
            longest = std::max(longest, int(a.card.KNO.size()));
            shortest = std::min(shortest, int(a.card.KNO.size()));
        }
    }
    // Codes of equal length need nothing. Otherwise shorter ones get zeros at the end, so that 1
    // becomes 100 beside a code of three digits.
    if (longest != 0 && longest != shortest) {
        QHash<QString, QString> padded;
        for (CardEntry& a : assets) {
            if (a.kept && a.card.KNO.size() < longest) {
                const QString code = a.card.KNO.leftJustified(longest, u'0');
                // The businesses have no reference to their card, so the old code of each unit is
                // remembered here and used below to give them the same new one.
                padded.insert(Key(a.card.HDO, a.card.KNO), code);
                a.card.KNO = a.opening.KNO = code;
            }
        }
        for (CGdBusinessRecord& b : businesses) {
            const auto p = padded.constFind(Key(b.HDO, b.KNO));
            if (p != padded.constEnd())
                b.KNO = *p;
        }
    }

    // Two cards of one unit under one code would become one asset: padding can make "1" the
    // "10" that is already there, and the side table may hold a code twice. Nothing is written then.
    {
        QSet<QString> seen;
        for (const CardEntry& a : std::as_const(assets)) {
            if (!a.kept)
                continue;
            const QString key = Key(a.card.HDO, a.card.KNO);
            if (seen.contains(key)) {
                KxError(FormatString("固定资产数据升级失败：单位“%s”有两个资产的编码是“%s”，请先修改原数据！", a.card.HDO,
                                     a.card.KNO));
                return false;
            }
            seen.insert(key);
        }
    }

    // ----- Writing ----------------------------------------------------------------------------
    QVariantList cards;
    CGdBusinessArray rows;
    for (const CardEntry& a : std::as_const(assets)) {
        if (!a.kept)
            continue;
        const Card& c = a.card;
        // The 13 values have to follow the order of `cardColumns` below; the empty ones are the
        // owner, the maker and GB, for which the conversion has no data.
        cards << c.HDO << c.KNO << c.NA << c.SPF << c.POS << QString() << QString() << c.LB << QString() << c.BT << c.DW
              << c.UDW << c.NT;
        rows.append(a.opening);
    }
    rows += businesses;
    // The depreciation account texts have served their purpose and must not reach the business
    // tables.
    for (CGdBusinessRecord& r : rows)
        r.MRY.clear();
    const QStringList cardColumns = {QStringLiteral("HDO"), QStringLiteral("KNO"), QStringLiteral("NA"), QStringLiteral("SPF"),
                                     QStringLiteral("POS"), QStringLiteral("OWNER"), QStringLiteral("MAKER"), QStringLiteral("LB"),
                                     QStringLiteral("GB"), QStringLiteral("BT"), QStringLiteral("DW"), QStringLiteral("UDW"),
                                     QStringLiteral("NT")};
    // Into a file without businesses the share rows are copied on the database's side.
    const int before = db->QueryInt(QStringLiteral("Select (Select Count(*) From GdBk0)+(Select Count(*) From GdBk1)"), QString(), {}, &ok);
    if (!ok || (!cards.isEmpty() && !KxInsertRows(db, QStringLiteral("Gd"), cardColumns, cards)))
        return false;
    if (!rows.isEmpty() &&
        (!InsertMany(db, 0, rows) ||
         !(before == 0 ? Run(db, QStringLiteral("Insert Into GdBk1 Select * From GdBk0")) : InsertMany(db, 1, rows))))
        return false;
    const QStringList three = {QStringLiteral("KNO"), QStringLiteral("NA"), QStringLiteral("NT")};
    bool depHasUnit = false;
    if (!categories.isEmpty() &&
        !InsertMissingItems(db, QStringLiteral("GDLB"),
                            {QStringLiteral("KNO"), QStringLiteral("NA"), QStringLiteral("FNO"), QStringLiteral("NT"),
                             QStringLiteral("MATD")},
                            categories))
        return false;
    // These are the codes the conversion put into the openings and businesses: 01 and 06 for US,
    // 06 for BULD, 01 for REMV, and 01 to 03 for FUN. A new code used above needs its row here.
    if (!InsertMissingItems(db, QStringLiteral("GDUS"), {QStringLiteral("KNO"), QStringLiteral("NA"), QStringLiteral("NT"), QStringLiteral("ZJ")},
                            {{QStringLiteral("01"), Utf("使用中"), QString(), QStringLiteral("1")},
                             {QStringLiteral("06"), Utf("未使用"), QString(), QStringLiteral("0")}}) ||
        !InsertMissingItems(db, QStringLiteral("GDBIS"), three,
                            {{QStringLiteral("01"), Utf("接受投资"), QString()}, {QStringLiteral("06"), Utf("直接购入"), QString()}}) ||
        !InsertMissingItems(db, QStringLiteral("GDOUT"), three, {{QStringLiteral("01"), Utf("报废"), QString()}}) ||
        !InsertMissingItems(db, QStringLiteral("GDFUN"), three,
                            {{QStringLiteral("01"), Utf("管理用"), QString()},
                             {QStringLiteral("02"), Utf("经营用"), QString()},
                             {QStringLiteral("03"), Utf("生产用"), QString()}}))
        return false;
    if (!departments.isEmpty()) {
        // Not every file has a unit column in this table. Where there is one, each row gets an
        // empty unit as an extra value, so that rows and columns keep the same length.
        depHasUnit = db->ColumnExists(QStringLiteral("GdDep"), QStringLiteral("HDO"), nullptr, &ok);
        if (!ok)
            return false;
        QStringList columns = {QStringLiteral("KNO"), QStringLiteral("NA"), QStringLiteral("FNO"), QStringLiteral("MGR"),
                               QStringLiteral("NT")};
        if (depHasUnit) {
            columns.append(QStringLiteral("HDO"));
            for (QVariantList& d : departments)
                d.append(QString());
        }
        if (!InsertMissingItems(db, QStringLiteral("GdDep"), columns, departments))
            return false;
    }
    if (Seam())
        Seam()();
    if (!RenumberAll(db) || !SetParam(db, 0, !depreciationRoot.isEmpty()) || !SetParam(db, 3, link))
        return false;
    // Once the side table is gone, a later call no longer finds it and cannot convert the same
    // assets a second time.
    if (!db->DropTables(source))
        return false;
    if (!oldest) {
        const bool second = Exists(db, QStringLiteral("CWAST2"), &ok);
        if (!ok || (second && !db->DropTables(QStringLiteral("CWAST2"))))
            return false;
    }
    if (!link)
        return true;

    // ----- The module linked to the book: sub-accounts folded into their roots ----------------
    QList<ChartAccount> changed;
    QVariantList links;
    // Makes the root a single account: its chart entry gets the interface role, its sub-accounts
    // are deleted, and their book lines move to it. The changed properties are only collected here
    // and written together at the end.
    const auto root = [&](const QString& code, int role) {
        const ChartAccount* found = nullptr;
        for (const ChartAccount& a : chart.accounts)
            if (a.code == code && a.unit.isEmpty())
                found = &a;
        if (found) {
            ChartAccount a = *found;
            CCwPrj p(1);
            p.Text(CCwPrj::kProperties) = a.properties;
            p.SetProperty(CCwPrj::P_INTERFACE, role);
            a.properties = p.Text(CCwPrj::kProperties);
            changed.append(a);
        }
        // The prefix pattern also matches the root, which the first condition protects from
        // deletion. In the book no such exception is needed: a line on 150103 moves to 1501, and
        // one already on 1501 stays there.
        return Run(db, QStringLiteral("Delete From CWPRG10 Where KNO<>? And KNO Like ") + KxLikePrefix(code, db), {code}) &&
               (!hasBook ||
                Run(db, QStringLiteral("Update CWBOOK1 Set KNO=? Where KNO Like ") + KxLikePrefix(code, db), {code}));
    };
    QStringList folded = {fixed};
    QString depCode;
    QStringList depAux;
    CCwPrj::SplitAccountText(depreciationRoot, &depCode, &depAux);
    if (!root(fixed, 2) || (!depCode.isEmpty() && !root(depCode, 3)))
        return false;
    // The twelve values must follow `linkColumns` below: kind, unit, four module codes, the
    // account and its five auxiliary codes.
    const auto addLink = [&](int kind, const CToZwLink& l) {
        links << kind << QString() << l.KNO[0] << l.KNO[1] << l.KNO[2] << l.KNO[3] << l.ZNO;
        for (int k = 0; k < 5; ++k)
            links << l.Z[k];
    };
    CToZwLink fixedLink;
    fixedLink.ZNO = fixed;
    addLink(2100, fixedLink);
    if (!depCode.isEmpty()) {
        folded.append(depCode);
        CToZwLink l;
        l.ZNO = depCode;
        for (int k = 0; k < 5; ++k)
            l.Z[k] = depAux.value(k);
        addLink(2101, l);
    }
    // Several departments can share one account and differ only in auxiliary codes; the set lets
    // each chart entry be changed once.
    QSet<QString> expenseAccounts;
    for (const CToZwLink& l : std::as_const(departmentLinks)) {
        addLink(2102, l);
        expenseAccounts.insert(l.ZNO);
    }
    for (const ChartAccount& a : std::as_const(chart.accounts)) {
        // Accounts under the two roots are left out: their sub-accounts have just been deleted,
        // and the roots are already in `changed` with their interface role.
        if (!expenseAccounts.contains(a.code) || a.code.startsWith(fixed) || (!depCode.isEmpty() && a.code.startsWith(depCode)))
            continue;
        ChartAccount e = a;
        CCwPrj p(1);
        p.Text(CCwPrj::kProperties) = e.properties;
        p.SetProperty(CCwPrj::P_ROLE, 9);
        e.properties = p.Text(CCwPrj::kProperties);
        changed.append(e);
    }
    QStringList linkColumns = {QStringLiteral("LB"),   QStringLiteral("HDO"),  QStringLiteral("KNO0"), QStringLiteral("KNO1"),
                               QStringLiteral("KNO2"), QStringLiteral("KNO3"), QStringLiteral("ZNO")};
    for (int k = 0; k < 5; ++k)
        linkColumns.append(QStringLiteral("Z%1").arg(k));
    // The lines can be merged only now, after the folding has given them equal accounts, and the
    // link table has to exist before its rows go in. The first step that fails stops the rest.
    return WriteProperties(db, changed) && (!hasBook || MergeFoldedLines(db, folded, year)) && CreateToZwTable(db) &&
           KxInsertRows(db, QStringLiteral("ToZw"), linkColumns, links);
}

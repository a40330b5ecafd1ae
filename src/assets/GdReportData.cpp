/*
 * Turns a report's filter into condition lists, runs grouped statements over GdBk0 and GdBk1, and
 * hands back arrays that a report can total in memory. The loaders share no state with each other;
 * small helpers add the unit and review conditions, trim texts and build asset keys so that
 * results of the two tables can be matched. Balances and change figures each need both tables: one
 * result is indexed by asset in a hash and the other is joined to it. GdCardIndex is the one type
 * here that keeps data between calls, so its Load has to succeed before Find can return a card.
 */
#include "GdReportData.h"

#include "KxSqlText.h"

#include "Gd.h"
#include "KxDatabase.h"

#include <QSqlQuery>

#include <cmath>
#include <functional>

namespace {

// Unit exact: unit 01 must not take in 011's or 0101's assets, whose cards it does not load.
void AddReportUnit(QList<GdCondition>& entries, const QString& unit)
{
    // An empty unit adds no entry, so the statement then covers every unit. The change statement
    // and the summary do not come through here: they pass the unit under 2012, which takes in
    // sub-units.
    if (!unit.isEmpty())
        entries.append(GdCondition(gdExactUnit, unit));
}

void AddReportReviewed(QList<GdCondition>& entries, bool unreviewed)
{
    // The entry is a restriction, so it is added when unreviewed businesses are not wanted; with
    // `unreviewed` set, both sorts are read.
    if (!unreviewed)
        entries.append(GdCondition(80, 1));
}

bool ReportLineNets(const CGdBusinessRecord& r)
{
    // The magnitudes are added, not the signed values: a line with MY0 5 and MY1 -5 gives 10 and
    // counts, where a plain sum of 0 would drop it.
    return std::fabs(r.MY0) + std::fabs(r.MY1) >= 0.001;
}

// Drops trailing white space only, so that codes read from the two tables give equal hash keys
// even when a column pads its text; leading blanks stay part of the code.
QString ReportTrimRight(const QString& text)
{
    int n = int(text.size());
    while (n > 0 && text.at(n - 1).isSpace())
        --n;
    return n == text.size() ? text : text.left(n);
}

QString ReportAssetKey(const QString& unit, const QString& code)
{
    // The tab keeps the two parts apart: unit 01 with asset 1A and unit 011 with asset A would
    // otherwise both give 011A.
    return unit + u'\t' + code;
}

} // namespace

bool LoadGdBusinessLines(CKxDatabase* db, const GdReportFilter& c, CGdBusinessArray& lines)
{
    lines.clear();
    QList<GdCondition> entries = {{2088, c.dateFrom, c.dateTo}, {3083}};
    const int kinds[4] = {gdAcquisition, gdChange, gdDepreciation, gdRetirement};
    // Each type switched off adds an exclusion, instead of the chosen ones being listed, so a kind
    // outside these four is not lost by the choice.
    for (int i = 0; i < 4; ++i) {
        if (!c.types[i])
            entries.append(GdCondition(3081, kinds[i]));
    }
    AddReportUnit(entries, c.unit);
    entries.append(GdCondition(2006, c.filter.LB));
    entries.append(GdCondition(2007, c.filter.GB));
    entries.append(GdCondition(2080, c.filter.BULD));
    entries.append(GdCondition(2081, c.filter.DEP));
    entries.append(GdCondition(2082, c.filter.FUN));
    entries.append(GdCondition(2083, c.filter.US));
    AddReportReviewed(entries, c.unreviewed);
    // Starts as false, so the read counts as failed unless Query reports success.
    bool ok = false;
    CGdBusinessRecord().Query(db, 1, CGdBusinessRecord::BuildCondition(db, 1, entries), QString(), &lines, &ok);
    return ok;
}

bool LoadGdBalances(CKxDatabase* db, const GdReportFilter& c, QList<GdBalanceRow>& assets)
{
    assets.clear();
    // T holds eight-digit dates: a whole date compares T itself, which the servers read far
    // faster than a function of the column (Left(T,8) took twice the time on PostgreSQL).
    const bool wholeDate = c.dateFrom.size() == 8;
    // Conditions that both tables can answer. The copy made from them below adds the four
    // classifications that are asked of GdBk1 only.
    QList<GdCondition> common;
    if (!wholeDate)
        common.append(GdCondition(2087, c.dateFrom));
    AddReportUnit(common, c.unit);
    common.append(GdCondition(2006, c.filter.LB));
    common.append(GdCondition(2007, c.filter.GB));
    AddReportReviewed(common, c.unreviewed);
    QList<GdCondition> detailed = common;
    detailed.append(GdCondition(2080, c.filter.BULD));
    detailed.append(GdCondition(2081, c.filter.DEP));
    detailed.append(GdCondition(2082, c.filter.FUN));
    detailed.append(GdCondition(2083, c.filter.US));

    // Only the columns the table shows: each row becomes a record without the texts it
    // does not need.
    CGdBusinessArray rows, lines;
    // Runs one statement and makes a record of each row. `texts` is the number of leading text
    // columns, and MY0 and MY1 must follow them directly; `take` puts the texts into their fields.
    // With 2 texts it is the GdBk0 statement, whose columns 4 to 7 carry NU, UY0, UY1 and CZ. A
    // change to either select list must keep these positions.
    const auto read = [&](const QString& sql, int texts, const std::function<void(CGdBusinessRecord&,
                                                                                  const QStringList&)>& take,
                          CGdBusinessArray& into) {
        QSqlQuery q;
        if (!db->OpenQuery(q, db->TranslateSql(sql), QVariantList(), true))
            return false;
        QStringList values;
        while (q.next()) {
            values.clear();
            for (int i = 0; i < texts; ++i)
                values.append(ReportTrimRight(q.value(i).toString()));
            CGdBusinessRecord r;
            r.MY0 = q.value(texts).toDouble();
            r.MY1 = q.value(texts + 1).toDouble();
            take(r, values);
            if (texts == 2) {
                r.NU = q.value(4).toDouble();
                r.UY0 = q.value(5).toInt();
                r.UY1 = q.value(6).toInt();
                r.CZ = q.value(7).toDouble();
            }
            into.append(r);
        }
        return true;
    };
    // A whole date such as 20240131 opens the Where itself, and BuildCondition is called with 2 to
    // continue it with And. A shorter one such as 202401 is already in `common` as entry 2087, and
    // mode 1 writes the Where.
    const auto where = [&](const QList<GdCondition>& entries) {
        if (!wholeDate)
            return CGdBusinessRecord::BuildCondition(db, 1, entries);
        return QStringLiteral(" Where T<=") + KxSqlLiteral(c.dateFrom, db) +
               CGdBusinessRecord::BuildCondition(db, 2, entries);
    };
    const QString common0 = where(common);
    const QString common1 = where(detailed);
    // The second statement runs only if the first succeeded, and `assets` is filled after both, so
    // a failure leaves it empty. GdBk1 is grouped by USEP too, though it is not selected: lines
    // differing only in USEP stay separate.
    if (!read(QStringLiteral("Select HDO,KNO,sum(MY0),sum(MY1),sum(NU),sum(UY0),sum(UY1),sum(CZ) From GdBk0") + common0 +
                  QStringLiteral(" Group By HDO,KNO Order By HDO,KNO"),
              2,
              [](CGdBusinessRecord& r, const QStringList& v) {
                  r.HDO = v[0];
                  r.KNO = v[1];
              },
              rows) ||
        !read(QStringLiteral("Select HDO,KNO,BULD,DEP,FUN,US,max(LB),max(GB),max(REMV),sum(MY0),sum(MY1) From GdBk1") +
                  common1 + QStringLiteral(" Group By HDO,KNO,BULD,DEP,FUN,US,USEP Order By HDO,KNO,BULD,DEP,FUN,US"),
              9,
              [](CGdBusinessRecord& r, const QStringList& v) {
                  r.HDO = v[0];
                  r.KNO = v[1];
                  r.BULD = v[2];
                  r.DEP = v[3];
                  r.FUN = v[4];
                  r.US = v[5];
                  r.LB = v[6];
                  r.GB = v[7];
                  r.REMV = v[8];
              },
              lines))
        return false;

    // An asset's lines stand together (ordered by unit and asset): its first line and count.
    QHash<QString, QPair<int, int>> byAsset;
    byAsset.reserve(rows.size());
    for (int i = 0; i < lines.size(); ++i) {
        // A new hash entry starts as (0, 0), so a count of 0 marks an asset's first line. Lines A,
        // A, B give A the pair (0, 2) and B (2, 1). This relies on the statement's order by HDO
        // and KNO; with scattered lines the later mid() would take those of other assets.
        auto& range = byAsset[ReportAssetKey(lines[i].HDO, lines[i].KNO)];
        if (range.second == 0)
            range.first = i;
        ++range.second;
    }
    assets.reserve(rows.size());
    for (const CGdBusinessRecord& row : std::as_const(rows)) {
        const auto found = byAsset.constFind(ReportAssetKey(row.HDO, row.KNO));
        // No line passed the classification filters, so the asset is left out although it has a
        // row in GdBk0.
        if (found == byAsset.constEnd())
            continue;
        GdBalanceRow asset;
        asset.totals = row;
        asset.lines = lines.mid(found->first, found->second);
        // The values are summed from the lines and not taken from `totals`, because the filters
        // may have kept only part of the asset: of 100 split 60 and 40 over two departments, a
        // filter on the first leaves 60.
        for (const CGdBusinessRecord& line : std::as_const(asset.lines)) {
            asset.MY0 += line.MY0;
            asset.MY1 += line.MY1;
        }
        // Tested after summing, so lines of +100 and -100 cancel and the asset is dropped if its
        // MY1 nets to nothing as well.
        if (std::fabs(asset.MY0) + std::fabs(asset.MY1) < 0.001)
            continue;
        assets.append(asset);
    }
    return true;
}

double SumGdLinesByCode(const CGdBusinessArray& lines, int kind, const QString& code, bool depreciation)
{
    double sum = 0;
    for (CGdBusinessRecord line : lines) {
        const QString* field = line.GetClassField(kind);
        // The code is a prefix: 01 also takes in 0102. The 0.001 limit applies to each line by
        // itself, and a kind for which GetClassField gives null adds nothing.
        if (!ReportLineNets(line) || !field || !field->startsWith(code))
            continue;
        sum += depreciation ? line.MY1 : line.MY0;
    }
    return sum;
}

bool GdCardIndex::Load(CKxDatabase* db, const QString& unit)
{
    cards.RemoveAll();
    positions.clear();
    bool ok = false;
    CGd().LoadByKey(db, 0, QString(), &cards, CKxTab::MATCH_BRANCH, unit.isEmpty() ? nullptr : &unit, 0, QString(),
                    &ok);
    if (!ok)
        return false;
    // Runs backwards because insert replaces an existing key: when a code occurs twice, the card
    // with the lowest position is written last and is the one found.
    for (int i = cards.GetSize() - 1; i >= 0; --i)
        positions.insert(cards[i].CodeValue(), i);
    return true;
}

const CGd* GdCardIndex::Find(const QString& code) const
{
    const auto found = positions.constFind(code);
    if (found == positions.constEnd())
        return nullptr;
    // The cast holds because Load fills the array through CGd. The pointer leads into `cards`, so
    // it must not be used after the next Load or once the index is gone.
    return static_cast<const CGd*>(&cards[*found]);
}

bool LoadGdAssetTotals(CKxDatabase* db, const QString& unit, const QString& date, CGdBusinessArray& totals)
{
    // Date and unit are the only limits given: unlike the other loaders, this one takes no filter
    // and adds no review condition.
    QList<GdCondition> entries = {GdCondition(2087, date)};
    AddReportUnit(entries, unit);
    bool ok = false;
    CGdBusinessRecord().Query(db, 0x2 | 0x4, CGdBusinessRecord::BuildCondition(db, 1, entries), QString(), &totals,
                              &ok);
    return ok;
}

bool LoadGdChangeFigures(CKxDatabase* db, const GdReportFilter& c, int rowClass, QList<GdFseEntry>& entries)
{
    entries.clear();
    // Group conditions over fixed column names; only the dates are values, and bound.
    const QString from = c.dateFrom;
    // Dates are compared over the length of dateFrom, so 202401 compares the first six characters
    // of T and 2024 the first four.
    const QString length = QString::number(from.size());
    const int kinds[4] = {gdAcquisition, gdChange, gdDepreciation, gdRetirement};
    // Builds the 12 sums, two columns for each of six groups. Group 0 takes opening rows and those
    // before the start, 1 to 4 one kind each from the start on, and 5 everything up to dateTo.
    // Every placeholder gets its value in the order of the text, ten in all when a start date is
    // given; a change of the conditions must keep text and `params` in step.
    const auto select = [&](const char* first, const char* second, QVariantList& params) {
        QString list;
        for (int g = 0; g < 6; ++g) {
            QString condition;
            if (g == 0 && !from.isEmpty())
                condition = QStringLiteral("YW='0' Or Left(T,") + length + QStringLiteral(")<?");
            else if (g >= 1 && g <= 4)
                condition = (from.isEmpty() ? QString() : QStringLiteral("Left(T,") + length + QStringLiteral(")>=? And ")) +
                            QStringLiteral("YW='") + QString::number(kinds[g - 1]) + u'\'';
            for (const char* column : {first, second}) {
                if (condition.isEmpty()) {
                    list += QStringLiteral("sum(") + QLatin1String(column) + QStringLiteral("),");
                    continue;
                }
                list += QStringLiteral("sum(case when ") + condition + QStringLiteral(" then ") +
                        QLatin1String(column) + QStringLiteral(" else 0 end),");
                if (!from.isEmpty())
                    params.append(from);
            }
        }
        return list;
    };
    // A class outside 0 to 6 leaves this empty: the statement then selects an empty text as class
    // code and groups by asset alone.
    const QString classColumn = rowClass >= 0 && rowClass <= 6 ? CGdBusinessRecord::GetClassColumnName(rowClass)
                                                                  : QString();
    const auto where = [&](bool lines) {
        // This list hides the function's output parameter of the same name; nothing here touches
        // the result.
        QList<GdCondition> entries = {GdCondition(3082), GdCondition(2087, c.dateTo), GdCondition(2012, c.unit),
                                      GdCondition(2006, c.filter.LB), GdCondition(2007, c.filter.GB)};
        if (lines) {
            entries.append(GdCondition(2080, c.filter.BULD));
            entries.append(GdCondition(2081, c.filter.DEP));
            entries.append(GdCondition(2082, c.filter.FUN));
            entries.append(GdCondition(2083, c.filter.US));
        }
        entries.append(GdCondition(2084, c.filter.REMV));
        AddReportReviewed(entries, c.unreviewed);
        return CGdBusinessRecord::BuildCondition(db, 1, entries);
    };

    // The lines first: values and depreciation by asset and classification.
    QVariantList params;
    QString sql = QStringLiteral("Select ") + select("MY0", "MY1", params) + QStringLiteral("rtrim(KNO),") +
                  (classColumn.isEmpty() ? QStringLiteral("''") : QStringLiteral("rtrim(") + classColumn + u')') +
                  QStringLiteral(" From GdBk1") + where(true);
    const QString keys = classColumn.isEmpty() ? QStringLiteral("KNO") : classColumn + QStringLiteral(",KNO");
    sql += QStringLiteral(" Group By ") + keys + QStringLiteral(" Order By ") + keys;
    QSqlQuery q;
    if (!db->OpenQuery(q, db->TranslateSql(sql), params, true))
        return false;
    QHash<QString, int> first;
    while (q.next()) {
        GdFseEntry e;
        e.code = ReportTrimRight(q.value(12).toString());
        e.classCode = ReportTrimRight(q.value(13).toString());
        for (int g = 0; g < 6; ++g) {
            // Example for group 1: columns 2 and 3 go to values 7 and 8, and value 9 is their
            // difference. Values 5 and 6 wait for the second statement.
            e.values[5 * g + 2] = q.value(2 * g).toDouble();
            e.values[5 * g + 3] = q.value(2 * g + 1).toDouble();
            e.values[5 * g + 4] = e.values[5 * g + 2] - e.values[5 * g + 3];
        }
        // The statement is ordered by class code and then asset, so this remembers the entry with
        // the asset's first class code.
        if (!first.contains(e.code))
            first.insert(e.code, int(entries.size()));
        entries.append(e);
    }
    // Then quantities and periods by asset, into the asset's first entry.
    params.clear();
    sql = QStringLiteral("Select ") + select("NU", "UY1", params) + QStringLiteral("rtrim(KNO) From GdBk0") +
          where(false) + QStringLiteral(" Group By KNO Order By KNO");
    QSqlQuery rows;
    if (!db->OpenQuery(rows, db->TranslateSql(sql), params, true)) {
        entries.clear();
        return false;
    }
    while (rows.next()) {
        // An asset without an entry had no line passing the filters and is skipped. Writing to one
        // entry only keeps a total over all classes from counting the quantity of a split asset
        // more than once.
        const int at = first.value(ReportTrimRight(rows.value(12).toString()), -1);
        if (at < 0)
            continue;
        for (int g = 0; g < 6; ++g) {
            entries[at].values[5 * g] = rows.value(2 * g).toDouble();
            entries[at].values[5 * g + 1] = rows.value(2 * g + 1).toDouble();
        }
    }
    // Retirements read as positive figures.
    for (GdFseEntry& e : entries) {
        // Values 20 to 24 are group 4. The turn comes last so that quantity and periods are
        // included; group 5 has its own sum and is not affected.
        for (int n = 0; n < 5; ++n)
            e.values[20 + n] = -e.values[20 + n];
    }
    return true;
}

bool LoadGdSummaryBusinesses(CKxDatabase* db, const GdReportFilter& c, int figure, int rowClass, int colClass,
                             bool detail, CGdBusinessArray businesses[2])
{
    // The Query mask bit of each class kind, indexed by kind. The bits do not rise with the index:
    // kind 6 has 0x20, between those of kinds 1 and 2.
    static const int kindBits[7] = {0x8, 0x10, 0x40, 0x80, 0x100, 0x200, 0x20};
    const int kinds[4] = {gdAcquisition, gdChange, gdDepreciation, gdRetirement};
    const auto onRows = [](int kind) { return kind == 0 || kind == 1 || kind == 6; };
    for (int t = 0; t < 2; ++t) {
        businesses[t].clear();
        QList<GdCondition> entries = {GdCondition(2012, c.unit)};
        AddReportReviewed(entries, c.unreviewed);
        entries.append(GdCondition(2006, c.filter.LB));
        entries.append(GdCondition(2007, c.filter.GB));
        entries.append(GdCondition(2084, c.filter.REMV));
        // Figure 0 is bounded by dateFrom under 2086 alone, figure 5 by dateTo under 2087 alone,
        // and 1 to 4 by dateTo and by dateFrom under 2089. The entries not needed are passed with
        // an empty text.
        entries.append(GdCondition(2086, figure == 0 ? c.dateFrom : QString()));
        entries.append(GdCondition(2087, figure == 0 ? QString() : c.dateTo));
        entries.append(GdCondition(2089, figure == 0 || figure == 5 ? QString() : c.dateFrom));
        entries.append(GdCondition(3082));
        // Figures 1 to 4 are held to one kind, so figure 3 reads depreciation; 0 and 5 pass -1, as
        // they add up all kinds that 3082 leaves.
        entries.append(GdCondition(3080, figure >= 1 && figure <= 4 ? kinds[figure - 1] : -1));
        if (t == 1) {
            entries.append(GdCondition(2080, c.filter.BULD));
            entries.append(GdCondition(2081, c.filter.DEP));
            entries.append(GdCondition(2082, c.filter.FUN));
            entries.append(GdCondition(2083, c.filter.US));
        }
        // Example with detail, row kind 2 and column kind 3: the lines get 1 + 4 + 0x40 + 0x80 =
        // 0xC5, while the rows get just 4, since GdBk0 carries neither kind.
        int mask = t + (detail ? 4 : 0);
        for (int kind : {colClass, rowClass}) {
            if (kind >= 0 && kind <= 6 && (t == 1 || onRows(kind)))
                mask |= kindBits[kind];
        }
        QStringList order;
        // The same test as for the mask, so the order names a class column only where the
        // statement also groups by it.
        if (rowClass >= 0 && rowClass <= 6 && (t == 1 || onRows(rowClass)))
            order.append(CGdBusinessRecord::GetClassColumnName(rowClass));
        if (detail)
            order.append(QStringLiteral("KNO"));
        bool ok = false;
        CGdBusinessRecord().Query(db, mask, CGdBusinessRecord::BuildCondition(db, 1, entries),
                                  order.isEmpty() ? QString() : QStringLiteral("Order By ") + order.join(u','),
                                  &businesses[t], &ok);
        if (!ok)
            return false;
    }
    return true;
}

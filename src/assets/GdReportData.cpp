#include "GdReportData.h"

#include "Gd.h"
#include "KxDatabase.h"

#include <QSqlQuery>

#include <cmath>
#include <functional>

namespace {

// Unit exact: unit 01 must not take in 011's or 0101's assets, whose cards it does not load.
void AddReportUnit(QList<GdCondition>& entries, const QString& unit)
{
    if (!unit.isEmpty())
        entries.append(GdCondition(gdExactUnit, unit));
}

void AddReportReviewed(QList<GdCondition>& entries, bool unreviewed)
{
    if (!unreviewed)
        entries.append(GdCondition(80, 1));
}

bool ReportLineNets(const CGdBusinessRecord& r)
{
    return std::fabs(r.MY0) + std::fabs(r.MY1) >= 0.001;
}

QString ReportTrimRight(const QString& text)
{
    int n = int(text.size());
    while (n > 0 && text.at(n - 1).isSpace())
        --n;
    return n == text.size() ? text : text.left(n);
}

QString ReportAssetKey(const QString& unit, const QString& code)
{
    return unit + u'\t' + code;
}

} // namespace

bool LoadGdBusinessLines(CKxDatabase* db, const GdReportFilter& c, CGdBusinessArray& lines)
{
    lines.clear();
    QList<GdCondition> entries = {{2088, c.dateFrom, c.dateTo}, {3083}};
    const int kinds[4] = {gdAcquisition, gdChange, gdDepreciation, gdRetirement};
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
    bool ok = false;
    CGdBusinessRecord().Query(db, 1, CGdBusinessRecord::BuildCondition(db, 1, entries), QString(), &lines, &ok);
    return ok;
}

bool LoadGdBalances(CKxDatabase* db, const GdReportFilter& c, QList<GdBalanceRow>& assets)
{
    assets.clear();
    QList<GdCondition> common = {{2087, c.dateFrom}};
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
    const QString common0 = CGdBusinessRecord::BuildCondition(db, 1, common);
    const QString common1 = CGdBusinessRecord::BuildCondition(db, 1, detailed);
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
        auto& range = byAsset[ReportAssetKey(lines[i].HDO, lines[i].KNO)];
        if (range.second == 0)
            range.first = i;
        ++range.second;
    }
    assets.reserve(rows.size());
    for (const CGdBusinessRecord& row : std::as_const(rows)) {
        const auto found = byAsset.constFind(ReportAssetKey(row.HDO, row.KNO));
        if (found == byAsset.constEnd())
            continue;
        GdBalanceRow asset;
        asset.totals = row;
        asset.lines = lines.mid(found->first, found->second);
        for (const CGdBusinessRecord& line : std::as_const(asset.lines)) {
            asset.MY0 += line.MY0;
            asset.MY1 += line.MY1;
        }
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
    for (int i = cards.GetSize() - 1; i >= 0; --i)
        positions.insert(cards[i].CodeValue(), i);
    return true;
}

const CGd* GdCardIndex::Find(const QString& code) const
{
    const auto found = positions.constFind(code);
    if (found == positions.constEnd())
        return nullptr;
    return static_cast<const CGd*>(&cards[*found]);
}

bool LoadGdAssetTotals(CKxDatabase* db, const QString& unit, const QString& date, CGdBusinessArray& totals)
{
    QList<GdCondition> entries = {GdCondition(2087, date)};
    AddReportUnit(entries, unit);
    bool ok = false;
    CGdBusinessRecord().Query(db, 0x2 | 0x4, CGdBusinessRecord::BuildCondition(db, 1, entries), QString(), &totals,
                              &ok);
    return ok;
}

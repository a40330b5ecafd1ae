#pragma once
// The data of the fixed-asset reports: each report reads its businesses with a few grouped
// statements whose values are bound or quoted by the database layer, never one statement
// per asset; what the grid shows is derived from these arrays in memory.

#include "GdBusinessRecord.h"
#include "KxTabArray.h"

#include <QHash>
#include <QList>
#include <QString>

class CKxDatabase;

// What a report is asked for: the unit (exact; empty: every unit), the period, the
// classification filters in the record's LB, GB, BULD, DEP, FUN, US and REMV (prefixes; empty:
// none), the business types 取得, 变更, 折旧, 退役 and whether unreviewed businesses count.
struct GdReportFilter
{
    QString unit;
    QString dateFrom;
    QString dateTo;
    bool unreviewed = false;
    CGdBusinessRecord filter;
    bool types[4] = {true, true, true, true};
};

// The use lines (GdBk1) of the period's businesses, opening balances left out, in the order
// unit, date, number, kind, asset; a business split over departments gives a line each.
// Workload businesses come whatever types are chosen (no type covers them). FALSE when the
// lines could not be read.
[[nodiscard]] bool LoadGdBusinessLines(CKxDatabase* db, const GdReportFilter& conditions,
                                       CGdBusinessArray& lines);

// One asset of the balance table: its summed business rows (quantity, life, periods from
// GdBk0) and its detail lines summed by acquisition way, department, use and usage state.
struct GdBalanceRow
{
    CGdBusinessRecord totals;
    CGdBusinessArray lines;
    double MY0 = 0;
    double MY1 = 0;
};

// The assets with a value on the report date (dateFrom, inclusive): two grouped statements,
// the rows by asset and the detail lines by asset and classification, the second filtered
// by BULD, DEP, FUN and US too. An asset whose summed 原值 and 累计折旧 have magnitudes adding
// up to less than 0.001, or that has no matching line, is left out. FALSE when unread.
[[nodiscard]] bool LoadGdBalances(CKxDatabase* db, const GdReportFilter& conditions,
                                  QList<GdBalanceRow>& assets);

// The sum of MY0 (or MY1 with `depreciation`) over the lines whose code of `kind` begins with
// `code` (empty: every line); lines netting below 0.001 in both figures count for nothing.
double SumGdLinesByCode(const CGdBusinessArray& lines, int kind, const QString& code, bool depreciation);

// The cards of a unit (empty: all) indexed by code, so the report fills its rows without a
// lookup statement per asset. FALSE when unread.
struct GdCardIndex
{
    CKxTabArray cards;
    QHash<QString, int> positions;
    [[nodiscard]] bool Load(CKxDatabase* db, const QString& unit);
    // The card of an asset; null when it has none.
    const class CGd* Find(const QString& code) const;
};

// Each asset of the unit (exact) summed over its businesses up to and including `date`, in
// one grouped statement: quantity, life, periods, 原值 and 累计折旧. FALSE when unread.
[[nodiscard]] bool LoadGdAssetTotals(CKxDatabase* db, const QString& unit, const QString& date,
                                     CGdBusinessArray& totals);

// One asset of the change statement: its code, its code of the row classification and the
// six figure groups 期初, 新置, 变更, 折旧, 退役, 期末 of five measures each (value 5g + n: n 0
// 数量, 1 折旧期, 2 原值, 3 折旧, 4 净值); the retirements with their sign reversed.
struct GdFseEntry
{
    QString code;
    QString classCode;
    double values[30] = {};
};

// The change statement's figures from dateFrom to dateTo: two statements, one per business
// table, each summing its 12 conditional figures by asset (and by the code of `rowClass`, -1
// none, for the lines), workload businesses left out, the dates bound. The unit is a prefix
// here: a parent unit takes in its sub-units. An asset that falls into several groups has its
// quantity and periods in the first. FALSE when unread.
[[nodiscard]] bool LoadGdChangeFigures(CKxDatabase* db, const GdReportFilter& filter, int rowClass,
                                       QList<GdFseEntry>& entries);

// The classified summary's businesses of one figure (0 期初, 1 新置, 2 变更, 3 折旧, 4 退役, 5
// 期末): [0] the rows (GdBk0) and [1] the lines (GdBk1), each summed by asset (with `detail`)
// and by the codes of the row and column kinds (the rows only by kinds 0, 1 and 6, which they
// carry), ordered by the row kind's code and the asset. Workload businesses never count; the
// unit is a prefix. FALSE when a read failed.
[[nodiscard]] bool LoadGdSummaryBusinesses(CKxDatabase* db, const GdReportFilter& filter, int figure, int rowClass,
                                           int colClass, bool detail, CGdBusinessArray businesses[2]);

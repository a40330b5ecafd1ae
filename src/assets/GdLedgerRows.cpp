// The detail ledger of one asset: book rows with periods (life or workload) in the second
// amount and values in the amount of each group.

#include "GdBusinessRecord.h"

#include "AccountingPeriods.h"
#include "GdParams.h"
#include "VoucherBook.h"
#include "VoucherRows.h"

#include <cmath>

namespace {

// Positions of the periods and the amount in the increase (0), decrease (1) and balance (2) groups.
int Periods(int group)
{
    // Each group is five columns wide, so the periods sit at 2, 7 and 12 and the amounts at 4, 9
    // and 14.
    return group * 5 + 2;
}
int Amount(int group)
{
    return group * 5 + 4;
}

} // namespace

// This record serves as the work area: the opening query fills it and each business is then copied
// over it, so its earlier content is lost. The result is the row count, or -1 when a query fails;
// a failure in the second query can leave the opening row in `rows`.
int CGdBusinessRecord::BuildLedgerRows(CKxDatabase* db, bool includeUnreviewed, bool sumEarlierYears,
                                       const QString& year, const QString& asset, const QString& unit,
                                       QList<CBookRow>& rows)
{
    rows.clear();
    const bool depreciation = GetFixedAssetParamInt(0, db) != 0;
    CBookRow total, balance;
    total.nKind = balance.nKind = CBookRow::YearToDate;
    total.strSummary = QStringLiteral("    本年合计");
    balance.strSummary = QStringLiteral("    本年余额");
    const auto copyBalance = [](CBookRow& target, const CBookRow& source) {
        CBookRow::CopyColumns(target, source, {Periods(2), Amount(2)});
    };

    // With sumEarlierYears the opening is summed from the entries before the year and follows
    // includeUnreviewed. Otherwise a stored opening entry is read, and the row below shows its own
    // date and summary.
    const QString opening =
        sumEarlierYears
            ? BuildCondition(db, 1, {{80, !includeUnreviewed}, {2086, year}, {gdExactUnit, unit}, {gdExactAsset, asset}})
            : BuildCondition(db, 1, {{3080, 0}, {gdExactUnit, unit}, {gdExactAsset, asset}});
    bool ok = false;
    if (Query(db, 6, opening, QString(), nullptr, &ok) > 0) {
        CBookRow row;
        row.nKind = CBookRow::Opening;
        row.nTag = gdOpening;
        row.strDate = sumEarlierYears ? year + QStringLiteral("0101") : T;
        row.strSummary = sumEarlierYears ? QStringLiteral("    年初余额") : MRY;
        // With depreciation the balance is a difference: a life of 120 with 24 periods done leaves
        // 96, and a value of 50000 with 9500 depreciated leaves 40500. Without it only the balance
        // columns are filled.
        if (depreciation) {
            row.amounts[Periods(0)] = UY0;
            row.amounts[Amount(0)] = MY0;
            row.amounts[Periods(1)] = UY1;
            row.amounts[Amount(1)] = MY1;
            row.amounts[Periods(2)] = UY0 - UY1;
            row.amounts[Amount(2)] = MY0 - MY1;
        } else {
            row.amounts[Periods(2)] = UY0;
            row.amounts[Amount(2)] = MY0;
        }
        rows.append(row);
        // The opening enters `balance` in full, but `total` receives only its balance columns, so
        // the year's increases and decreases start from zero.
        balance.AddAmounts(row);
        copyBalance(total, balance);
    } else if (!ok) {
        return -1;
    }

    CGdBusinessArray businesses;
    const QString cond = BuildCondition(
        db, 1, {{80, !includeUnreviewed}, {2085, year}, {gdExactUnit, unit}, {gdExactAsset, asset}, {3084}});
    Query(db, 0, cond, QString(), &businesses, &ok);
    // A year without businesses is no failure; only an unread query ends the ledger here.
    if (!ok)
        return -1;
    int businessRows = 0;
    for (int i = 0; i < businesses.size(); ++i) {
        *this = businesses[i];
        GetSummaryText();
        CBookRow row;
        row.nKind = CBookRow::Detail;
        row.nTag = yw;
        row.strDate = T;
        row.strPeriod = T.left(6);
        row.strVoucherNo = DH;
        row.strSummary = MRY;
        row.strOperator = OPR0;
        row.strDocument = TT + CER;
        if (depreciation) {
            row.amounts[Periods(0)] = UY0;
            row.amounts[Amount(0)] = MY0;
            row.amounts[Periods(1)] = UY1;
            row.amounts[Amount(1)] = MY1;
        } else {
            // Without depreciation the sign chooses the side: UY0 of -3 becomes a decrease of 3,
            // and MY0 of -200 a decrease of 200. Values within 0.001 of zero count as zero, which
            // absorbs rounding residue in the doubles.
            row.amounts[Periods(0)] = UY0 >= 1 ? UY0 : 0;
            row.amounts[Periods(1)] = UY0 < 0 ? -UY0 : 0;
            row.amounts[Amount(0)] = MY0 > 0.001 ? MY0 : 0;
            row.amounts[Amount(1)] = MY0 < -0.001 ? -MY0 : 0;
        }
        total.AddMovement(row);
        // The movement must be added before the copy, so that each row shows the balance after
        // itself.
        balance.AddMovement(row);
        copyBalance(row, balance);
        rows.append(row);
        ++businessRows;
        // The size test comes first and keeps the look at the next business inside the list. A
        // change from 20231220 to 20240105 closes 2023 with rows dated 20231231.
        const bool lastOfYear = i + 1 == businesses.size() || businesses[i + 1].T.left(4) != T.left(4);
        if (lastOfYear) {
            for (CBookRow* r : {&total, &balance}) {
                r->strDate = T.left(4) + QStringLiteral("1231");
                r->strPeriod = T.left(4) + QStringLiteral("12");
            }
            // A single business would equal its own total, so the total row needs at least two.
            if (businessRows > 1)
                rows.append(total);
            if (depreciation)
                rows.append(balance);
        }
    }

    // The carry line belongs only to the view that sums earlier years, and its request covers
    // months 01 to 12 of the given year. It comes last because it works on the finished rows.
    if (sumEarlierYears) {
        QStringList dates;
        CAccountingPeriods(db, 21).GetYearDates(year, dates);
        CBookRequest request;
        request.includeUnreviewed = includeUnreviewed;
        request.periodGiven = true;
        request.year = year;
        request.months[0] = QStringLiteral("01");
        request.months[1] = QStringLiteral("12");
        CLedgerBookContext(db, 21).AddCarryToNextYearLine(request, dates, rows);
    }
    return int(rows.size());
}

/*
 * Holds the amounts of one book row and does the arithmetic on them. A standard row is three
 * groups of five columns: movements of direction 0 or above, movements below 0, and the balance,
 * each with NU, its price, WB, its price and MY. Multi-column rows use the same list for one
 * amount per column and a total in the last place. AddMovement carries movements into a balance,
 * and the two list methods use the row they are called on as that accumulator, to run balances
 * through a list or to cut it down to its open items.
 */
#include "VoucherRows.h"

#include "KxNumber.h"

#include <algorithm>
#include <cmath>

namespace bookrow {

bool Zero(double v) { return std::fabs(v) <= KX_ZERO_TOLERANCE; }

// The books round as everything else does (RoundDouble).
double Round(double value, int decimals)
{
    return RoundDouble(value, decimals);
}

} // namespace bookrow

CBookRow::CBookRow(int columns)
{
    Reset(columns);
}

void CBookRow::Reset(int columns)
{
    nKind = 0;
    nFlag = 0;
    nTag = -1;
    strDate.clear();
    strPeriod.clear();
    strVoucherNo.clear();
    strSummary.clear();
    strOperator.clear();
    strExtra.clear();
    for (QString& a : strAux)
        a.clear();
    // A count of 0 drops the columns and a negative one keeps their number; the amounts left are
    // set to 0 either way.
    if (columns == 0)
        amounts = QList<double>();
    else if (columns > 0)
        amounts.resize(columns);
    amounts.fill(0.0);
}

void CBookRow::AddAmounts(const CBookRow& other)
{
    for (int i = 0; i < amounts.size(); ++i)
        amounts[i] = bookrow::Round(amounts[i] + other.amounts.value(i), 2);
}

void CBookRow::CopyColumns(CBookRow& target, const CBookRow& source, std::initializer_list<int> columns)
{
    for (int c : columns) {
        if (c >= 0 && c < target.amounts.size() && c < source.amounts.size())
            target.amounts[c] = source.amounts[c];
    }
}

void CBookRow::ClearGroups(CBookRow& row, std::initializer_list<int> groups)
{
    for (int g : groups) {
        if (g < 0 || g > 2)
            continue;
        for (int i = 0; i < 5 && g * 5 + i < row.amounts.size(); ++i)
            row.amounts[g * 5 + i] = 0.0;
    }
}

bool CBookRow::IsGroupZero(int group, int test) const
{
    using bookrow::Zero;
    auto at = [&](int c) { return amounts.value(c); };
    if (test == -1) {
        // Test -1 ignores `group` and asks whether both movement groups are zero, prices included.
        for (int c = 0; c < 10; ++c) {
            if (!Zero(at(c)))
                return false;
        }
        return true;
    }
    const int b = group * 5;
    const bool q = Zero(at(b));
    const bool f = Zero(at(b + 2));
    const bool m = Zero(at(b + 4));
    switch (test) {
    case 0: return m;
    case 1: return q;
    case 2: return q && m;
    case 3: return f;
    case 4: return f && m;
    case 5: return q && f && m;
    default: return true;
    }
}

void CBookRow::CalcUnitPrices(int decimals)
{
    if (amounts.size() < kStandardColumns)
        return;
    for (int g = 0; g < 3; ++g) {
        const int b = g * 5;
        // Pair 0 divides MY by NU, pair 1 by WB: 1200 over 100 gives 12. A divisor of about 0
        // gives price 0, and negative `decimals` leaves the price unrounded.
        for (int pair = 0; pair < 2; ++pair) {
            const double divisor = amounts[b + pair * 2];
            double price = 0;
            if (std::fabs(divisor) > KX_ZERO_TOLERANCE) {
                price = amounts[b + 4] / divisor;
                if (decimals >= 0)
                    price = bookrow::Round(price, decimals);
            }
            amounts[b + pair * 2 + 1] = price;
        }
    }
}

void CBookRow::SetFromVoucherLine(const CVoucherHeader& header, const CVoucherLine& line, bool balanceMode)
{
    Reset(-1);
    if (amounts.size() < kStandardColumns)
        amounts.resize(kStandardColumns);
    strDate = header.T;
    strPeriod = header.TT;
    strVoucherNo = header.CER;
    strDocument = header.DH;
    for (int i = 0; i < 5; ++i)
        strAux[i] = line.K[i];
    strSummary = line.MRY;
    strOperator = line.OPNO;
    int base = line.F >= 0 ? 0 : 5;
    double factor = 1;
    // A balance row puts the line in the third group with its sign instead of choosing a group by
    // it.
    if (balanceMode) {
        base = 10;
        factor = line.F;
    }
    amounts[base] = line.NU * factor;
    amounts[base + 2] = line.WB * factor;
    amounts[base + 4] = line.MY * factor;
    nFlag = header.bz;
    CalcUnitPrices(-1);
}

void CBookRow::AddMovement(const CBookRow& other)
{
    if (amounts.size() < kStandardColumns || other.amounts.size() < kStandardColumns)
        return;
    for (int b : {0, 5}) {
        amounts[b] += other.amounts[b];
        amounts[b + 2] += other.amounts[b + 2];
        amounts[b + 4] = bookrow::Round(amounts[b + 4] + other.amounts[b + 4], 2);
    }
    // The balance grows by the first group less the second: 100 with movements 50 and 30 becomes
    // 120. Only the MY columns are rounded.
    amounts[10] += other.amounts[0] - other.amounts[5];
    amounts[12] += other.amounts[2] - other.amounts[7];
    amounts[14] = bookrow::Round(other.amounts[4] + amounts[14] - other.amounts[9], 2);
    CalcUnitPrices(-1);
}

void CBookRow::TotalLastColumn()
{
    if (amounts.isEmpty())
        return;
    const int last = int(amounts.size()) - 1;
    amounts[last] = 0;
    for (int i = 0; i < last; ++i)
        amounts[last] = bookrow::Round(amounts[i] + amounts[last], 2);
}

void CBookRow::ScaleBalance(int pageStyle, int factor)
{
    if (pageStyle == 6) {
        if (!amounts.isEmpty())
            amounts.last() *= factor;
        return;
    }
    if (amounts.size() < kStandardColumns)
        return;
    amounts[10] *= factor;
    amounts[12] *= factor;
    amounts[14] *= factor;
}

// The sign is -1 for column 9, since that group counts against the balance. An all-zero row gives
// column 4.
double* CBookRow::FirstNonZeroAmount(int* sign)
{
    if (sign)
        *sign = 1;
    if (amounts.size() < kStandardColumns)
        return nullptr;
    for (int c : {4, 9, 14}) {
        if (!bookrow::Zero(amounts[c])) {
            if (sign && c == 9)
                *sign = -1;
            return &amounts[c];
        }
    }
    return &amounts[4];
}

void CBookRow::SetRunningBalances(QList<CBookRow>& rows)
{
    Reset(-1);
    if (rows.isEmpty())
        return;
    *this = rows.first();
    // The balance of the first row is the start and its own movement is then added, so an opening
    // balance of 100 followed by 50 and then 30 on the other side runs 100, 150, 120.
    for (CBookRow& row : rows) {
        AddMovement(row);
        for (int c = 10; c < 15 && c < row.amounts.size(); ++c)
            row.amounts[c] = amounts.value(c);
        row.CalcUnitPrices(-1);
    }
}

// Keeps the latest rows that make up the balance. For movements 100, 50 and -120 the balance is
// 30: walking back, -120 is removed for its sign, 50 covers the remaining 30 and is cut to it, and
// the older 100 goes.
void CBookRow::ReduceToOpenItems(QList<CBookRow>& rows)
{
    Reset(-1);
    if (!rows.isEmpty()) {
        *this = rows.first();
        for (const CBookRow& row : rows)
            AddMovement(row);
    }
    const double balance = amounts.value(14);
    if (std::fabs(balance) < 0.001) {
        rows.clear();
        return;
    }
    const int s = CompareToZero(balance);
    double remainder = std::fabs(balance);
    int stoppedAt = -1;
    for (int i = int(rows.size()) - 1; i >= 0; --i) {
        int sign = 1;
        double* amount = rows[i].FirstNonZeroAmount(&sign);
        const double signedAmount = amount ? *amount * sign : 0;
        if (CompareToZero(signedAmount) == s) {
            const double magnitude = std::fabs(*amount);
            if (remainder - magnitude > KX_ZERO_TOLERANCE) {
                remainder -= magnitude;
                continue;
            }
            *amount = remainder * s * sign;
            stoppedAt = i;
            break;
        }
        rows.removeAt(i);
    }
    // Rows were only removed behind this index, so it still points to the cut row.
    if (stoppedAt > 0)
        rows.erase(rows.begin(), rows.begin() + stoppedAt);
}

// Recalculating a line of a stock document after one of its cells was committed: the item and
// its taxes after a new code, the expiry of a batch, and the amounts and taxes after a new
// quantity, price, amount or discount. Each works on the row's records and writes the row back,
// so that shown and hidden cells stay consistent.

#include "ChView.h"

#include "ChDoc.h"

#include "InventoryParams.h"
#include "KxDatabase.h"
#include "KxNumber.h"

namespace {

// Rates, quantities and discounts closer together than this are treated as equal, so rounding
// noise triggers no recalculation.
constexpr double kRecalcNil = 1e-7;

double Round2(double value) { return RoundDouble(value, 2); }

// The tax inside an amount that includes it, at `rate` percent.
double TaxIncluded(double amount, double rate) { return Round2(amount * rate / (rate + 100)); }

} // namespace

// Returns whether the tracking flags of the whole document changed through this row, not whether
// the code was found. Text that matches nothing is kept as the code, unless identity is set; then
// the item stays as it was.
bool CChView::OnItemCodeEntered(bool identity, const QString& text, int row, int column)
{
    CChDoc* doc = GetChDoc();
    if (!doc)
        return false;
    // Taken before the row is rewritten, as the last line compares it with the flags afterwards.
    const int before = doc->UpdateTrackingFlagsFromRows();
    CCh item;
    CStockDocEngine line;
    unsigned flags = 0;
    doc->ReadRow(row, item, line, flags);
    // The old rates must be read now, because item is overwritten by the one found.
    const double r1 = item.NumValue(CCh::kInputTax), r2 = item.NumValue(CCh::kOutputTax);
    unsigned search = GetInventoryParamInt(2, doc->m_pDb) ? CStockDocEngine::kLookupBarCode : 0;
    if (doc->m_nDocClass == 0)
        search |= CStockDocEngine::kLookupIdentity;
    CCh found;
    CStockDocEngine stored;
    const unsigned result = stored.LookupItem(doc->m_pDb, text, search, found, nullptr);
    if (result & 0x10) {
        // Emptied first so that no value of the previous item survives where the new one has none.
        item.ClearValues();
        item.CopyValuesFrom(found);
        line.KNO = item.CodeValue();
        flags = result;
        // Only an item of cost method 2 takes over the stored batch, expiry and identity number;
        // for others the row keeps its own.
        if ((result & CStockDocEngine::kLookupIdentity) && item.Group3Value(CCh::kCostMethod) == 2) {
            line.PNO = stored.PNO;
            line.QNO = stored.QNO;
            line.MNO = stored.MNO;
        }
    } else if (!identity) {
        item.ClearValues();
        item.CodeValue() = text;
        line.KNO = text;
        flags = result;
    }
    const double n1 = item.NumValue(CCh::kInputTax), n2 = item.NumValue(CCh::kOutputTax);
    // The tax is touched only when the rate changed, so a tax corrected by hand survives entering
    // an item with the same rate. An amount of 113 at 13 percent contains 113 * 13 / 113 = 13.
    if (qAbs(n1 - r1) > kRecalcNil)
        line.TAX = GetInventoryParamInt(0, doc->m_pDb) ? TaxIncluded(line.MY, n1) : 0;
    if (qAbs(n2 - r2) > kRecalcNil)
        line.TAXS = TaxIncluded(line.MYS, n2);
    doc->ForceIdentityQuantity(item, line, column);
    doc->FillRow(item, line, flags, row);
    return doc->UpdateTrackingFlagsFromRows() != before;
}

// Returns false only without a document or after a failed query. When there is nothing to look up
// it returns true and leaves the row untouched.
bool CChView::OnBatchEntered(const QString& text, int row, int column)
{
    CChDoc* doc = GetChDoc();
    if (!doc)
        return false;
    Q_UNUSED(column);
    CCh item;
    CStockDocEngine line;
    unsigned flags = 0;
    doc->ReadRow(row, item, line, flags);
    const int tracking = item.Group3Value(CCh::kOtherMethod);
    const bool byIdentity = item.Group3Value(CCh::kCostMethod) == 2;
    // The lookup is worthwhile only for an item kept by batch that also has an expiry to fill or
    // is costed by identity number.
    if (line.KNO.isEmpty() || !(tracking & 1) || !((tracking & 2) || byIdentity) || text.isEmpty())
        return true;
    QStringList columns[1];
    bool ok = true;
    // The aggregate picks the latest expiry recorded for this batch. For an unknown batch it
    // yields no text, and the expiry already in the row is kept.
    doc->m_pDb->QueryStringColumns(QStringLiteral("Select max(QNO) From PCH0 Where QNO<>'' And KNO=? And PNO=?"), QString(),
                              {line.KNO, text}, columns, 1, &ok);
    if (!ok)
        return false;
    const QString expiry = columns[0].value(0).trimmed();
    if (!expiry.isEmpty())
        line.QNO = expiry;
    line.PNO = text;
    doc->FillRow(item, line, flags, row);
    return true;
}

// Recalculates whichever figures depend on the committed cell. The work is done on amounts that
// include tax, whatever the columns show, and FillRow writes the result back.
void CChView::OnQuantityOrAmountEntered(const QString& text, int row, int column)
{
    CChDoc* doc = GetChDoc();
    if (!doc)
        return;
    const int position = doc->m_columnPositions.value(column, -1);
    if (position < 0 || row < 0 || row >= doc->m_rows.size() || column >= doc->m_rows[row].size())
        return;
    // Drops the hundreds of the column type, leaving the id that the branches below compare.
    const int c = doc->m_def.aColumns[position].nType % 100;
    // The new text must be in the row before ReadRow, or the record would be built from the old
    // value.
    doc->m_rows[row][column] = text;
    CCh item;
    CStockDocEngine line;
    unsigned flags = 0;
    doc->ReadRow(row, item, line, flags);
    doc->ForceIdentityQuantity(item, line, column);
    const double r1 = item.NumValue(CCh::kInputTax), r2 = item.NumValue(CCh::kOutputTax);
    const bool costWithTax = doc->m_bSwitches[CChMxbDoc::CostInclTax] != 0, salesWithTax = doc->m_bSwitches[CChMxbDoc::SalesInclTax] != 0;
    const bool taxed = GetInventoryParamInt(0, doc->m_pDb) != 0;
    // A column that is not shown still has its value in a hidden cell, so the price is found
    // either way.
    const auto number = [doc, row](int id, int hidden) {
        const int at = doc->FindValueColumn(id);
        return TextToDouble(at >= 0 ? doc->m_rows[row].value(at) : doc->HiddenCell(row, hidden));
    };

    // A price shown without tax is raised to include it: 100 at 13 percent becomes 113.
    double p1 = number(21, 5);
    if (!costWithTax)
        p1 *= 1 + r1 * 0.01;
    const bool fromNet = doc->PriceFromNetAmount(20);
    // A reference, so assigning base below changes the net or the gross amount of the line itself.
    double& base = fromNet ? line.MYS : line.MYM;
    double p2 = 0;
    if (doc->FindValueColumn(24) >= 0)
        p2 = TextToDouble(doc->m_rows[row].value(doc->FindValueColumn(24)));
    else if (qAbs(line.NU) > kRecalcNil)
        p2 = base / line.NU;
    if (!salesWithTax)
        p2 *= 1 + r2 * 0.01;

    // The cost side: the amounts include the input tax.
    if (c == 20 || c == 21) {
        // For example, 3 at 113 gives 339, of which 39 is tax at 13 percent.
        line.MY = Round2(line.NU * p1);
        line.TAX = taxed ? TaxIncluded(line.MY, r1) : 0;
    } else if (c == 22 && costWithTax) {
        line.TAX = taxed ? TaxIncluded(line.MY, r1) : 0;
    } else if (c == 22) {
        // MY still contains the previous tax, which comes off before the new one goes on: 213 with
        // an old tax of 13 is 200 net, then 26 at 13 percent, so MY ends at 226.
        const double net = line.MY - line.TAX;
        line.TAX = taxed ? Round2(net * r1 * 0.01) : 0;
        line.MY = net + line.TAX;
    }
    // Runs after the amounts are settled, so it clears the tax without changing MY.
    if (doc->m_nDocKind == 1 && doc->m_nDocSign > 0)
        line.TAX = 0;

    // The sales side: the gross and net amounts include the output tax.
    const double d = line.MYPERCENT * 0.01;
    // Guards the divisions by 1 - d, which would be by zero at 100 percent. It is also true
    // without a discount, where the divisor is simply 1.
    const bool discounted = qAbs(line.MYPERCENT - 100) > kRecalcNil;
    if (c == 20 || c == 24 || (salesWithTax && (c == 25 || c == 26 || c == 27))) {
        if (c == 20 || c == 24)
            base = Round2(line.NU * p2);
        // Whichever amount was set leads and the other follows: a gross 200 at 10 percent gives
        // net 180, and a net 180 gives back gross 200.
        if (((c == 20 || c == 24) && !fromNet) || c == 25 || c == 26)
            line.MYS = Round2((1 - d) * line.MYM);
        else if (discounted)
            line.MYM = Round2(line.MYS / (1 - d));
        line.TAXS = TaxIncluded(line.MYS, r2);
    } else if (c == 25 || c == 26 || c == 27) {
        if (c == 27) {
            line.MYS -= line.TAXS;
        } else {
            // The old tax belongs to the net amount, so it is scaled up to gross before it comes
            // off: 23.40 at 10 percent discount is 26, taking 226 down to 200.
            if (discounted)
                line.MYM -= Round2(line.TAXS / (1 - d));
            line.MYS = Round2((1 - d) * line.MYM);
        }
        // Tax is now added on top instead of extracted: 180 at 13 percent gives 23.40, so net
        // becomes 203.40 and gross 226.
        line.TAXS = Round2(line.MYS * r2 * 0.01);
        line.MYS += line.TAXS;
        if (discounted)
            line.MYM = Round2(line.MYS / (1 - d));
    }
    // The quantity is always the difference here, so it overrides whatever was entered in its own
    // cell.
    if (doc->m_nDocClass == 1 && doc->m_nDocKind == 6)
        line.NU = line.KNU0 - line.KNU1;
    doc->FillRow(item, line, flags, row);
}

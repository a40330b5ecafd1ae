// The check of a stock document's lines before it is saved: each non-blank row becomes a line
// record with its item found again in the catalogue, and is refused, with the row and column to
// show, when its identity number, batch, expiry date, unit, discount or amounts do not hold.

#include "ChDoc.h"

#include "InventoryParams.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxRights.h"

namespace {

// Quantities and amounts are doubles here, so anything within this distance of zero counts as
// zero.
constexpr double kCheckNil = 1e-7;

// Gives the code in brackets followed by the name with origin, the form in which the messages
// below quote an item.
QString ItemText(const CCh& item) { return u'(' + item.CodeValue() + u')' + item.GetNameWithOrigin(); }

} // namespace

// Fills three parallel lists: entry i of records, costKinds and sourceRows describes the same
// line. Returns 1 when every row holds, 0 at the first that does not; the lists then still contain
// the lines accepted before it, so a caller must not use them after a 0. Blank rows are passed
// over, so a document with nothing but blank rows returns 1 with empty lists.
int CChDoc::CheckLines(CStockDocEngineArray* records, QList<int>* costKinds, QList<int>* sourceRows,
                          QString* message, int* failRow, int* failColumn)
{
    QString local;
    QString& m = message ? *message : local;
    records->clear();
    costKinds->clear();
    sourceRows->clear();
    // Declared outside the loop because fail reports it: it names the row being checked, or stays
    // -1 when the transfer's source lines cannot be loaded.
    int row = -1;
    const auto fail = [&](const QString& text, int id) {
        m = text;
        if (failRow)
            *failRow = row;
        if (failColumn)
            *failColumn = Shown(id);
        return 0;
    };
    const bool transferIn = m_nDocClass == 0 && (m_nDocKind == 3 || m_nDocKind == 4) && m_nDocSign > 0;
    if (transferIn) {
        // The transfer-in receives its transfer-out's lines, whatever the rows show.
        CStockDocEngineArray lines;
        // A negative count is a database error; a source without lines passes and leaves the lists
        // empty.
        if (m_sourceRecord.LoadDocumentLines(m_pDb, 0, &lines) < 0)
            return fail(m_pDb->LastError(), 1);
        for (int i = 0; i < lines.size(); ++i) {
            CStockDocEngine line = lines[i];
            // Item and amounts stay those of the source line, while the header becomes this
            // document's own.
            line.CopyHeader(m_docRecord);
            records->append(line);
            // No catalogue lookup is made on this path, so the cost method is inferred: a line
            // with an identity number is reported as method 2, the one that the loop below ties to
            // identity numbers.
            costKinds->append(line.MNO.isEmpty() ? 0 : 2);
            // The source may have more lines than the grid has rows; the surplus lines point at
            // row 0 so that the index stays within the grid.
            sourceRows->append(i < m_rows.size() ? i : 0);
        }
        return 1;
    }
    m_docRecord.ResetAmounts();
    unsigned lookup = GetInventoryParamInt(2, m_pDb) ? CStockDocEngine::kLookupBarCode : 0;
    if (m_nDocClass == 0)
        lookup |= CStockDocEngine::kLookupIdentity;
    // Where this is false, identity number, batch and expiry are cleared from the record, even if
    // the row has them.
    const bool tracked = m_nDocClass == 0 || m_nDocKind == 6;
    const ColumnTable columns(this);
    CCh catalogue, other, rowItem;
    bool haveItem = false;
    for (row = 0; row < m_rows.size(); ++row) {
        if (IsRowEmpty(row, true))
            continue;
        CStockDocEngine s;
        unsigned flags = 0;
        ReadRow(row, rowItem, s, flags);
        CStockDocEngine found;
        unsigned result = CStockDocEngine::kLookupByCode;
        // Consecutive rows with the same code share one lookup: codes A, A, B search the catalogue
        // twice, not three times. On reuse the result stays kLookupByCode, because the text
        // already equals the catalogue code.
        if (!(haveItem && !records->isEmpty() && catalogue.CodeValue() == s.KNO)) {
            QString why;
            result = found.LookupItem(m_pDb, s.KNO, lookup, catalogue, &why);
            // Bit 0x10 of the result means that an item was found; without it, catalogue is not to
            // be used.
            if (!(result & 0x10))
                return fail(why, 1);
            haveItem = true;
        }
        const bool byIdentity = result == CStockDocEngine::kLookupByIdentity;
        // The cell may have held a bar code or an identity number, so the record takes the code of
        // the item found.
        s.KNO = catalogue.CodeValue();
        s.CHZ = catalogue.TextValue(CCh::kClass);
        s.CHD = catalogue.TextValue(CCh::kCategory);
        const QString item = ItemText(catalogue);
        const int method = catalogue.Group3Value(CCh::kCostMethod);
        const int tracking = catalogue.Group3Value(CCh::kOtherMethod);
        // The row's record carries no side: the document's.
        const auto outbound = [this, &s] { return m_nDocSign * s.NU < -kCheckNil; };

        if (method == 2 && tracked) {
            // The number was typed in the code cell, so the stored record supplies batch, expiry
            // and identity together.
            if (byIdentity) {
                s.PNO = found.PNO;
                s.QNO = found.QNO;
                s.MNO = found.MNO;
            }
            if (s.MNO.isEmpty())
                return fail(QStringLiteral("货物<") + item + QStringLiteral(">是按个别计价法处理成本的，应录入货物的身份号！"), 11);
            // Only earlier rows are compared, which still catches each pair once, at its later
            // row. The check needs the identity column on screen; a negative index skips it.
            const int identity = Shown(11);
            for (int j = 0; j < row && identity >= 0; ++j)
                if (m_rows[j].value(identity) == s.MNO)
                    return fail(QStringLiteral("货物<") + item + QStringLiteral(">的身份号<") + s.MNO + QStringLiteral(">与第")
                                    + QString::number(j + 1) + QStringLiteral("行的身份号重复！"),
                                11);
            CStockDocEngine holder;
            unsigned as = CStockDocEngine::kLookupNone;
            if (!byIdentity) {
                as = holder.LookupItem(m_pDb, s.MNO, CStockDocEngine::kLookupBarCode | CStockDocEngine::kLookupIdentity,
                                       other, nullptr);
                // The number may already be known as a code, bar code or identity, but only a
                // match with a different item is refused here, with a message for each of the
                // three cases.
                if ((as & 0x10) && other.CodeValue() != s.KNO) {
                    const QString otherItem = ItemText(other);
                    if (as == CStockDocEngine::kLookupByBarCode)
                        return fail(QStringLiteral("身份号<") + s.MNO + QStringLiteral(">已是货物<") + otherItem
                                        + QStringLiteral(">的条码！"),
                                    11);
                    if (as == CStockDocEngine::kLookupByCode)
                        return fail(QStringLiteral("身份号<") + s.MNO + QStringLiteral(">已是货物<") + otherItem
                                        + QStringLiteral(">的代码！"),
                                    11);
                    return fail(QStringLiteral("身份号<") + s.MNO + QStringLiteral(">归属于货物<") + otherItem
                                    + QStringLiteral(">！"),
                                11);
                }
            }
            // Has to come before outbound() is asked, since that reads the quantity through a
            // reference to s.
            ForceIdentityQuantity(catalogue, s, Shown(11));
            if (outbound() && !byIdentity)
                return fail(QStringLiteral("身份号为<") + s.MNO + QStringLiteral(">的货物<") + item + QStringLiteral(">不存在！"),
                            11);
        } else {
            s.MNO.clear();
        }

        if ((tracking & 1) && tracked) {
            if (s.PNO.isEmpty())
                return fail(QStringLiteral("货物<") + item + QStringLiteral(">是按批次法核算的，应录入货物的批号！"), 9);
            CStockDocEngine batch;
            bool ok = true;
            const int held = batch.LoadRecords(m_pDb, m_nDocClass, false, QStringLiteral("Where KNO=? And PNO=?"),
                                               QString(), nullptr, {s.KNO, s.PNO}, &ok);
            if (!ok)
                return fail(m_pDb->LastError(), 9);
            // A batch already on record dictates the expiry and replaces what the row shows, so
            // this block must stay ahead of the expiry check.
            if (held > 0)
                s.QNO = batch.QNO;
            else if (outbound())
                return fail(QStringLiteral("批号为<") + s.PNO + QStringLiteral(">的货物<") + ItemText(rowItem)
                                + QStringLiteral(">不存在！"),
                            9);
        } else {
            s.PNO.clear();
        }

        if ((tracking & 2) && tracked) {
            if (s.QNO.isEmpty())
                return fail(QStringLiteral("货物<") + item + QStringLiteral(">需要指明效期！"), 10);
            // The check works on a copy, so a refusal can still quote the date as entered; the
            // copy is stored back once it passes.
            QString date = s.QNO;
            if (ValidateDateText(date) < 0)
                return fail(QStringLiteral("货物<") + item + QStringLiteral(">的效期<") + s.QNO + QStringLiteral(">不正确！"), 10);
            s.QNO = date;
            // This is a text comparison, which follows date order only while both dates are
            // written alike, year first. An expiry equal to the document's date still passes, and
            // kind 6 or the module right lifts the rule.
            if (m_nDocKind != 6 && !HasModuleRight(7, QStringLiteral("87")) && s.QNO < m_docRecord.T)
                return fail(QStringLiteral("货物<") + item + QStringLiteral(">的效期<") + s.QNO + QStringLiteral(">,已过期！"),
                            10);
        } else {
            s.QNO.clear();
        }

        // The difference replaces any value read from the row: 8 and 10 give -2. It is taken
        // before the unit conversion below, which then scales all three figures alike.
        if (m_nDocClass == 1 && m_nDocKind == 6)
            s.NU = s.KNU0 - s.KNU1;
        const double factor = catalogue.NumValue(CCh::kFactor);
        // With DW set, the quantities are multiplied by the factor further down, and a factor of
        // zero would wipe them out.
        if (s.DW != 0 && qAbs(factor) <= kCheckNil)
            return fail(QStringLiteral("计量单位不正确！"), 5);
        // Exactly 100 is refused too: it exceeds 99.999999 by 0.000001, far above the 1e-9
        // allowance. The message points to column 26, or to column 20 when 26 is not shown.
        if (s.MYPERCENT < -kCheckNil || s.MYPERCENT - 99.999999 > 1e-9)
            return fail(QStringLiteral("扣率应在0～100之间！"), Shown(26) >= 0 ? 26 : 20);
        // One nonzero figure is enough, so a line that carries only an amount and no quantity is
        // accepted.
        if (qAbs(s.NU) <= kCheckNil && qAbs(s.MY) <= kCheckNil && qAbs(s.MYS) <= kCheckNil && qAbs(s.KNU0) <= kCheckNil
            && qAbs(s.KNU1) <= kCheckNil)
            return fail(QStringLiteral("数量、金额不能全为零！"), 20);
        for (const CBookCardField& f : GetLineFieldDefs()) {
            // NT is indexed by rn, so a field definition numbered outside 0 to 9 is skipped rather
            // than read past the ten places.
            if (f.rn < 0 || f.rn >= 10)
                continue;
            QString why;
            if (!f.ParseInput(s.NT[f.rn], &why))
                return fail(why, m_nExtraFieldBase + f.rn);
        }
        s.CopyHeader(m_docRecord);
        if (s.MRY.isEmpty())
            s.MRY = s.MakeDefaultMemo(m_nDocClass, m_noteNames[2]);
        // Only the quantities are converted, as amounts do not depend on the unit: with a factor
        // of 12, 3 becomes 36.
        if (s.DW != 0) {
            s.NU *= factor;
            s.KNU0 *= factor;
            s.KNU1 *= factor;
        }
        records->append(s);
        costKinds->append(method);
        // Skipped blank rows make line and row numbers differ: with rows 0 and 2 filled, this list
        // holds 0 and 2.
        sourceRows->append(row);
    }
    return 1;
}

// Opening balances: the opening rows of partners (one per sign, unit and code, the balance
// with its sign reversed in WLK) and of items (per unit, warehouse, item and batch, expiry or
// identity number), read for the lists and dialogs and replaced in one transaction.

#include "StockDocEngine.h"

#include "AccountingPeriods.h"
#include "ChCatalogue.h"
#include "ChCodeTables.h"
#include "ChDataType.h"
#include "InventoryParams.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxNumber.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxTabArray.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"
#include "StockLedgerPages.h"
#include "ToZwLink.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <memory>

namespace {

// Reads and replaces the opening rows in the stock document table and hands these operations out
// as two sets of hooks, one for partners and one for items. A blank YW marks an opening row; a
// filled FNO makes it a partner's balance in WLK, a blank FNO an item's quantity, amount and tax.
// Saving one partner or item checks the right, the codes and the unit first, then deletes the old
// rows and inserts new ones inside a transaction. New rows start from a common record that carries
// the year, operator and unit. The item path also lists the old lines before deleting them,
// because the change check compares them with the new ones.
QString OpeningText(const char* text) { return QString::fromUtf8(text); }

// Returns FALSE so that a failed check can set its message and leave the caller in one statement.
bool Refuse(QString& message, const QString& text)
{
    message = text;
    return false;
}

// The message is touched only on refusal. The caller picks the right by what it is about to
// change: 64 or 75 for the two partner signs, 05 for items.
bool MayEnterOpeningBalances(const char* right, QString& message)
{
    if (HasModuleRight(7, QString::fromLatin1(right)))
        return true;
    return Refuse(message, OpeningText("你没有录入年初余额的权限！"));
}

// Opening values change only in a leaf unit while no month of the year is closed.
bool OpeningValuesOpen(const QString& unit) { return CheckLeafUnit(unit, nullptr) && GetAppEnvironment().m_nMM < 1; }

// An opening row of the current year made by the current operator; FALSE when the year's
// first day could not be read.
bool MakeOpeningRecord(CKxDatabase* db, const QString& unit, CStockDocEngine& row)
{
    row.Reset();
    row.YW = -1;
    // With F at 1 an item line counts as a plus in F*NU, F*MY and F*TAX. The partner functions
    // overwrite it with their own sign.
    row.F = 1;
    CAccountingPeriods periods(db, 7);
    row.T = periods.GetMonthDate(-1, 1, 0).trimmed();
    row.TT = QString::number(GetAppEnvironment().m_nPY) + QStringLiteral("01");
    const QString op = KxContext().GetOperatorCode();
    for (QString& o : row.OPR)
        o = op;
    row.MRY = OpeningText("    年初余额");
    row.HDO = unit;
    // The date text must have eight characters. The record is already filled when this fails, so a
    // caller has to drop it on FALSE.
    return row.T.size() == 8;
}

// The opening rows of partners of one side: the unit with its sub-units, `code` as a prefix.
QString CustomerOpeningFilter(CKxDatabase* db, const QString& unit, const QString& code)
{
    // The sign is the single bound parameter, and callers pass just that one; the unit and code
    // conditions go in as text. FNO<>'' keeps the item rows out. An empty unit or an empty code
    // leaves its condition off, so the result then covers all units or all partners.
    QString where = QStringLiteral("Where DOCASE<>'4' And F=? And FNO<>'' And YW=''");
    if (!unit.isEmpty())
        where += AppendUnitTreeCondition(2, &unit);
    if (!code.isEmpty())
        where += QStringLiteral(" And FNO Like ") + KxLikePrefix(code, db);
    return where;
}

} // namespace

// ----- Partners -----------------------------------------------------------------------------------------

double CStockDocEngine::GetCustomerOpeningBalance(CKxDatabase* db, int sign, const QString& unit,
                                                  const QString& code, bool* ok)
{
    // The minus undoes the reversal made on saving: a balance of 250 is stored as WLK -250 and
    // comes back as 250. Since the code is a prefix, a group's code gives the sum of the partners
    // below it.
    return db->QueryDoubleAndCount(QStringLiteral("-Sum(WLK) From ") + GetStockDocTableName(0, false) + u' '
                                       + CustomerOpeningFilter(db, unit, code),
                                   QString(), {sign}, nullptr, ok);
}

// Reads one sum per partner code in a single query and spreads it over the rows whose code begins
// that code, so groups and partners are filled together. Returns the number of rows, the added
// total included, or -1 when the query fails.
int CStockDocEngine::FillCustomerOpeningBalances(CKxDatabase* db, int sign, const QString& unit,
                                                 const QString& prefix, CKxTabArray& rows)
{
    // A total is added just when there is more than one row. It borrows the prefix as its code for
    // now, so the matching below gives it the sum of everything the query returned.
    if (rows.size() > 1) {
        const std::unique_ptr<CKxTab> total(rows[0].CreateObject());
        total->CodeValue() = prefix;
        total->NameValue() = OpeningText("合计");
        rows.Add(*total);
    }
    QList<double> sums(rows.size(), 0.0);
    QStringList columns[2];
    bool ok = true;
    db->QueryStringColumns(QStringLiteral("Select -Sum(WLK),rtrim(FNO) From ") + GetStockDocTableName(0, false) + u' '
                               + CustomerOpeningFilter(db, unit, prefix) + QStringLiteral(" Group By rtrim(FNO)"),
                           QString(), {sign}, columns, 2, &ok);
    if (!ok)
        return -1;
    for (int k = 0; k < columns[0].size(); ++k) {
        const double balance = TextToDouble(columns[0][k]);
        for (int i = 0; i < rows.size(); ++i) {
            const QString code = rows[i].CodeValue();
            // For code 0101 with 100 and 0102 with 50, row 01 receives both and shows 150, while
            // row 0101 shows 100. A row with an empty code takes every sum. Rounding at each step
            // keeps binary remainders from building up in long lists.
            if (code.isEmpty() || columns[1][k].startsWith(code))
                sums[i] = RoundDouble(sums[i] + balance, 2);
        }
    }
    for (int i = 0; i < rows.size(); ++i)
        rows[i].TextValue(CChKh::kNote) = FormatNumber(sums[i], 0, 2, 2);
    // The prefix was lent to the total for matching; left there, the row would look like the
    // record with that code. The size test holds in the same cases as the one that added the
    // total, so a lone row keeps its code.
    if (rows.size() > 1)
        rows.Last().CodeValue().clear();
    return rows.size();
}

// Matches HDO exactly as well, so rows of sub-units stay, although the reading functions take them
// into their sums.
bool CStockDocEngine::DeleteCustomerOpeningRows(CKxDatabase* db, int sign, const QString& unit, const QString& code)
{
    // Exactly this partner's rows: a prefix would take its sub-codes' rows with them.
    return db->Execute(QStringLiteral("Delete From ") + GetStockDocTableName(0, false)
                           + QStringLiteral(" Where YW='' And F=? And HDO=? And FNO=?"),
                       QString(), {sign, unit, code}, 128, true);
}

// Replaces one partner's balance in one unit. A positive sign selects right 64 and catalogue kind
// 0, any other sign right 75 and kind 1. The checks run before the transaction starts, so a
// refusal there has changed nothing.
bool CStockDocEngine::SetCustomerOpeningBalance(CKxDatabase* db, int sign, const QString& unit, const QString& code,
                                                double amount, QString* message)
{
    QString local;
    QString& m = message ? *message : local;
    if (!MayEnterOpeningBalances(sign > 0 ? "64" : "75", m))
        return false;
    CChKh partner(sign > 0 ? 0 : 1);
    const int found = partner.LoadByCode(db, partner.m_nKind, &unit, code, false, &m);
    // A group's balance is the sum of its partners': it has none of its own.
    if (found != 1)
        return false;
    if (!OpeningValuesOpen(unit))
        return false;
    // From here a return without Commit leaves the delete uncommitted, so the old balance is not
    // lost when the new row cannot be written.
    CKxTransaction tx(db);
    if (!tx.IsActive() || !DeleteCustomerOpeningRows(db, sign, unit, code))
        return Refuse(m, db->LastError());
    // An amount below 0.001 in size writes no row: the delete alone stands for a zero balance.
    if (qAbs(amount) >= 0.001) {
        CStockDocEngine row;
        if (!MakeOpeningRecord(db, unit, row))
            return Refuse(m, OpeningText("读不到本年度的年初日！"));
        row.F = sign;
        row.FNO = code;
        row.WLK = -amount;
        if (!row.InsertRecord(db, 0, false))
            return Refuse(m, db->LastError());
    }
    if (!tx.Commit())
        return Refuse(m, db->LastError());
    return true;
}

// Replaces the balances of the partners named in the hash and leaves other partners alone. It
// opens no transaction and checks neither right nor unit, so the caller does that beforehand and
// keeps a transaction open if the delete and the insert must stand or fall together.
bool CStockDocEngine::ReplaceCustomerOpeningBalances(CKxDatabase* db, int sign, const QString& unit,
                                                     const QHash<QString, double>& amounts, QString* message)
{
    QString local;
    QString& m = message ? *message : local;
    // With no codes there is nothing to replace, and the In list below would be empty.
    if (amounts.isEmpty())
        return true;
    QStringList codes = amounts.keys();
    // A hash has no fixed order; sorting makes the rows go in by partner code.
    codes.sort();
    if (!db->Execute(QStringLiteral("Delete From ") + GetStockDocTableName(0, false)
                         + QStringLiteral(" Where YW='' And F=? And HDO=? And FNO In ") + KxSqlInList(codes, db),
                     QString(), {sign, unit}, 128, true))
        return Refuse(m, db->LastError());
    CStockDocEngine row;
    if (!MakeOpeningRecord(db, unit, row))
        return Refuse(m, OpeningText("读不到本年度的年初日！"));
    row.F = sign;
    QList<CStockDocEngine> rows;
    for (const QString& code : std::as_const(codes)) {
        // A zero in the hash still has an effect: its old row went with the delete above, and no
        // new one follows.
        if (qAbs(amounts.value(code)) < 0.001)
            continue;
        // One record serves as the template for the whole list; only the code and the balance
        // differ between the rows, and the append stores a copy.
        row.FNO = code;
        row.WLK = -amounts.value(code);
        rows.append(row);
    }
    if (!InsertRecords(db, 0, false, rows))
        return Refuse(m, db->LastError());
    return true;
}

// When parameter 1 is 0 there is nothing to refresh, and that counts as success. Otherwise the
// link set for the given kind does the work with the four codes.
bool CStockDocEngine::RefreshLinkedYearBegin(CKxDatabase* db, int linkKind, const QString& unit,
                                             const QString codes[4])
{
    if (GetInventoryParamInt(1, db) == 0)
        return true;
    CToZwLinkSet set = BuildLinkSet(linkKind, db);
    return set.RefreshYearBeginForItem(db, unit, codes);
}

// Registers the partner functions as callbacks. Each lambda only adapts the arguments and the
// result to the hook's form; the rules stay in the functions they call.
void InstallPartnerOpeningBalances()
{
    ChKhBalanceHooks hooks;
    hooks.read = [](CKxDatabase* db, int sign, const QString& unit, const QString& code, double* amount) {
        bool ok = true;
        *amount = CStockDocEngine::GetCustomerOpeningBalance(db, sign, unit, code, &ok);
        return ok;
    };
    hooks.store = [](CKxDatabase* db, int sign, const QString& unit, const QString& code, double amount,
                     QString* message) {
        return CStockDocEngine::SetCustomerOpeningBalance(db, sign, unit, code, amount, message);
    };
    // The ledger's year-begin balance of the account linked to the partner (kinds 705 and 706),
    // while the module posts to the ledger.
    hooks.refreshYearBegin = [](CKxDatabase* db, int linkKind, const QString& unit, const QString& code) {
        // The link set takes four codes; a partner fills the first and leaves the other three
        // empty.
        const QString codes[4] = {code, QString(), QString(), QString()};
        return CStockDocEngine::RefreshLinkedYearBegin(db, linkKind, unit, codes);
    };
    // A count of 0 is a success with nothing to fill; just the -1 of a failed query becomes FALSE.
    hooks.fill = [](CKxDatabase* db, int sign, const QString& unit, const QString& parent, CKxTabArray& records) {
        return CStockDocEngine::FillCustomerOpeningBalances(db, sign, unit, parent, records) >= 0;
    };
    SetChKhBalanceHooks(std::move(hooks));
}

// ----- Items --------------------------------------------------------------------------------------------

void CItemOpeningLines::Append(const QString& batch, const QString& expiry, const QString& identity, double quantity,
                               double amount, double tax)
{
    batches.append(batch);
    expiries.append(expiry);
    identities.append(identity);
    quantities.append(quantity);
    amounts.append(amount);
    taxes.append(tax);
}

void CItemOpeningLines::Append(const CItemOpeningLines& other)
{
    for (int i = 0; i < other.size(); ++i)
        Append(other.batches[i], other.expiries[i], other.identities[i], other.quantities[i], other.amounts[i],
               other.taxes[i]);
}

// Needs at least one line, since removing from an empty list is not allowed. The caller here tests
// the size first.
void CItemOpeningLines::RemoveLast()
{
    for (QStringList* list : {&batches, &expiries, &identities})
        list->removeLast();
    for (QList<double>* list : {&quantities, &amounts, &taxes})
        list->removeLast();
}

namespace {

// The catalogue's note column, which lists use to show the opening sums.
constexpr int kItemNote = 2011;

// The opening rows of exactly this unit, warehouse and item.
constexpr const char* kItemOpeningRows = " Where YW='' And HDO=? And LNO=? And KNO=? And FNO=''";

// Batch, expiry and identity number together identify a line; quantities and amounts are compared
// apart from them.
bool SameEntry(const CItemOpeningLines& a, int i, const CItemOpeningLines& b, int j)
{
    return a.batches[i] == b.batches[j] && a.expiries[i] == b.expiries[j] && a.identities[i] == b.identities[j];
}

// Values that went through text and arithmetic may differ in the last digits, so they are compared
// with a tolerance. Against 0 it serves as the test for an empty value.
bool Differs(double a, double b) { return qAbs(a - b) > 1e-7; }

} // namespace

// Fills the note column with the opening quantity, amount and tax of each row and returns the
// number of rows, the total included, or -1 when the query fails. A group row receives the sums of
// the items below its code.
int CStockDocEngine::FillItemOpeningBalances(CKxDatabase* db, const QString& unit, const QString& warehouse,
                                             const QString& itemClass, const QString& category, CKxTabArray& rows)
{
    if (rows.size() > 1) {
        const std::unique_ptr<CKxTab> total(rows[0].CreateObject());
        total->NameValue() = OpeningText("合计");
        // Items may carry different quantity decimals; six on the total keeps their fractions from
        // being rounded to a coarser step.
        total->IntValue(CCh::kQtyDecimals) = 6;
        total->IntValue(CCh::kPriceDecimals) = 2;
        rows.Add(*total);
    }
    QVariantList params;
    // The filter adds its values to params in the order of its placeholders. The text must be a
    // complete Where clause, as a further And condition is joined to it below.
    const QString where = BuildStockLineFilter(&params, 0, unit, warehouse, itemClass, category, QString(), QString(),
                                               QString(), QString(), db);
    QStringList columns[4];
    bool ok = true;
    db->QueryStringColumns(QStringLiteral("Select Sum(F*NU),Sum(F*MY),Sum(F*TAX),rtrim(KNO) From ")
                               + GetStockDocTableName(0, false) + u' ' + where
                               + QStringLiteral(" And YW='' Group By rtrim(KNO)"),
                           QString(), params, columns, 4, &ok);
    if (!ok)
        return -1;
    QList<std::array<double, 3>> sums(rows.size(), {0.0, 0.0, 0.0});
    // A sum belongs to every row whose code begins it: the rows found by the sum's code and
    // each of its beginnings, not by comparing every row with every sum.
    QHash<QString, QList<int>> rowsByCode;
    // The lists hold row indexes, so no row may be added or moved between here and the end of the
    // matching.
    for (int i = 0; i < rows.size(); ++i)
        rowsByCode[rows[i].CodeValue()].append(i);
    for (int k = 0; k < columns[0].size(); ++k) {
        const QString& code = columns[3][k];
        QList<int> matched;
        // Code 0102 is looked up as the empty text, 0, 01, 010 and 0102. Length 0 is included for
        // rows without a code, which take every sum. A row has one code and each length gives a
        // different key, so no row is matched twice.
        for (int length = 0; length <= code.size(); ++length) {
            const auto found = rowsByCode.constFind(code.left(length));
            if (found != rowsByCode.constEnd())
                matched += *found;
        }
        std::sort(matched.begin(), matched.end());
        for (const int i : std::as_const(matched)) {
            // Quantities are rounded to the row's own decimals, amount and tax to two.
            const int decimals[3] = {rows[i].IntValue(CCh::kQtyDecimals), 2, 2};
            for (int f = 0; f < 3; ++f)
                sums[i][f] = RoundDouble(sums[i][f] + TextToDouble(columns[f][k]), decimals[f]);
        }
    }
    // The three sums share one text in the order quantity, amount, tax, separated by semicolons;
    // whoever reads the column has to split it the same way.
    for (int i = 0; i < rows.size(); ++i)
        rows[i].TextValue(kItemNote) = FormatString("%lf;%lf;%lf", sums[i][0], sums[i][1], sums[i][2]);
    if (rows.size() > 1)
        rows.Last().CodeValue().clear();
    return rows.size();
}

// Uses the same condition as ListItemOpeningLines, so the lines listed just before are the ones
// deleted.
bool CStockDocEngine::DeleteItemOpeningRows(CKxDatabase* db, const QString& unit, const QString& warehouse,
                                            const QString& item)
{
    // Exactly this item's rows: a prefix would take the rows of the items below its code.
    return db->Execute(QStringLiteral("Delete From ") + GetStockDocTableName(0, false)
                           + QLatin1String(kItemOpeningRows),
                       QString(), {unit, warehouse, item}, 1, true);
}

int CStockDocEngine::ListItemOpeningLines(CKxDatabase* db, const QString& unit, const QString& warehouse,
                                          const QString& item, CItemOpeningLines* lines, bool addTotal)
{
    *lines = CItemOpeningLines();
    QStringList columns[6];
    bool ok = true;
    // RN was set from the line's position on saving, so the lines come back in the order they were
    // entered.
    db->QueryStringColumns(QStringLiteral("Select F*NU,F*MY,F*TAX,rtrim(PNO),rtrim(QNO),rtrim(MNO) From ")
                               + GetStockDocTableName(0, false) + QLatin1String(kItemOpeningRows)
                               + QStringLiteral(" Order By RN"),
                           QString(), {unit, warehouse, item}, columns, 6, &ok);
    if (!ok)
        return -1;
    double total[3] = {0, 0, 0};
    for (int k = 0; k < columns[0].size(); ++k) {
        double values[3];
        for (int f = 0; f < 3; ++f) {
            values[f] = TextToDouble(columns[f][k]);
            total[f] += values[f];
        }
        lines->Append(columns[3][k], columns[4][k], columns[5][k], values[0], values[1], values[2]);
    }
    // The total's label sits in the identity column. A single line gets no total, which is why
    // SetItemOpeningBalance removes the last line only when there are several.
    if (lines->size() > 1 && addTotal)
        lines->Append(QString(), QString(), OpeningText("合计"), total[0], total[1], total[2]);
    return lines->size();
}

// Refuses a change to a batch, expiry or identity number that other stored lines of the item
// already use, and an identity number taken elsewhere. The item's old opening rows must be deleted
// beforehand, or a changed line would find itself among the stored ones. On success the old lines
// have been appended to lines, so the caller must note the new count first.
bool CStockDocEngine::CheckOpeningLineChanges(CKxDatabase* db, const CKxTab& item, const QString& itemCode,
                                              CItemOpeningLines& lines, const CItemOpeningLines& old,
                                              QString* message)
{
    QString local;
    QString& m = message ? *message : local;
    const int method = item.Group3Value(CCh::kCostMethod);
    const int flags = item.Group3Value(CCh::kOtherMethod);
    // Without identity numbers, batches or expiries the lines have nothing to be tracked by. The
    // old lines are still appended, so lines has the same form on either way out.
    if (method != 2 && flags == 0) {
        lines.Append(old);
        return true;
    }
    const int newCount = lines.size();
    // Identity numbers that are item codes or bar codes, or another item's: one read each.
    QStringList identities;
    for (const QString& id : std::as_const(lines.identities)) {
        if (!id.isEmpty() && !identities.contains(id))
            identities.append(id);
    }
    if (!identities.isEmpty()) {
        CCh catalogue;
        CKxTabArray found;
        const QString list = KxSqlInList(identities, db);
        catalogue.SelectRecords(db, 0, QStringLiteral("Where KNO In ") + list + QStringLiteral(" Or TXM In ") + list,
                                QStringLiteral("Order By KNO"), &found);
        CStockDocEngineArray used;
        bool ok = true;
        CStockDocEngine loader;
        // The item's own rows are left out here; they are compared line by line further down.
        loader.LoadRecords(db, 0, false, QStringLiteral("Where KNO<>? And MNO In ") + list,
                           QStringLiteral("Order By T,RD,DH,RN"), &used, {itemCode}, &ok);
        if (!ok)
            return Refuse(m, db->LastError());
        // Going by the entered lines rather than by the records found makes the message name the
        // first offending line.
        for (int i = 0; i < newCount; ++i) {
            const QString& id = lines.identities[i];
            if (id.isEmpty())
                continue;
            for (const CKxTab& f : found) {
                const CCh& other = static_cast<const CCh&>(f);
                if (other.CodeValue() == id || other.TextValue(CCh::kBarCode) == id)
                    return Refuse(m, FormatString("身份号“%s”已经是存货“(%s)%s”的存货%s码！", id, other.CodeValue(),
                                                  other.GetNameWithOrigin(),
                                                  other.CodeValue() == id ? OpeningText("代") : OpeningText("条")));
            }
            for (const CStockDocEngine& r : std::as_const(used)) {
                if (r.MNO == id)
                    return Refuse(m, FormatString("身份号“%s”已经用于存货“%s”！", id, r.KNO));
            }
        }
    }
    // Which entries change: a new line without an equal old one, an old line without a new one.
    lines.Append(old);
    // Everything counts as changed until a match proves otherwise. With new lines A 10, B 6, C 1
    // and old lines A 10, B 5, the list is A, B, C, A, B. Both A entries are cleared, the old B is
    // cleared because a new B stands for it, and the new B and C stay marked. An old line dropped
    // from the new ones stays marked too.
    QList<bool> changed(lines.size(), true);
    for (int i = 0; i < newCount; ++i) {
        for (int j = newCount; j < lines.size(); ++j) {
            if (!SameEntry(lines, i, lines, j))
                continue;
            changed[j] = false;
            if (!Differs(lines.quantities[i], lines.quantities[j]) && !Differs(lines.amounts[i], lines.amounts[j])
                && !Differs(lines.taxes[i], lines.taxes[j]))
                changed[i] = false;
        }
    }
    // The item's stored lines, its other opening lines among them, in every unit and warehouse.
    CStockDocEngineArray stored;
    bool ok = true;
    CStockDocEngine loader;
    loader.LoadRecords(db, 0, false, QStringLiteral("Where DOCASE<>'4' And KNO=?"), QString(), &stored, {itemCode},
                       &ok);
    if (!ok)
        return Refuse(m, db->LastError());
    for (int i = 0; i < lines.size(); ++i) {
        if (!changed[i])
            continue;
        for (const CStockDocEngine& r : std::as_const(stored)) {
            // All three parts must agree. A stored line of the same batch with another expiry does
            // not block the change.
            if (r.PNO != lines.batches[i] || r.QNO != lines.expiries[i] || r.MNO != lines.identities[i])
                continue;
            QString text;
            if (!r.PNO.isEmpty())
                text += OpeningText("，(批号)") + r.PNO;
            if (!r.QNO.isEmpty())
                text += OpeningText("，(效期)") + r.QNO;
            if (!r.MNO.isEmpty())
                text += OpeningText("，(身份号)") + r.MNO;
            // Each part was added with a leading comma; mid(1) cuts off the first.
            return Refuse(m, text.mid(1) + OpeningText("已经发生了业务！"));
        }
    }
    return true;
}

// Checks the item and the entered lines, then replaces the item's opening rows in one unit and
// warehouse. The lines come by value because unused fields are cleared, the total is cut off and
// the old lines are appended.
bool CStockDocEngine::SetItemOpeningBalance(CKxDatabase* db, int costMethod, const QString& unit,
                                            const QString& warehouse, const QString& item, CItemOpeningLines lines,
                                            bool hasTotal, QString* message)
{
    QString local;
    QString& m = message ? *message : local;
    if (!MayEnterOpeningBalances("05", m))
        return false;
    CChLb store(0);
    if (store.LoadByCode(db, 0, &unit, warehouse, false, &m) != 1)
        return false;
    CCh record;
    if (record.LoadByCodeText(db, &unit, item, false, &m) != 1)
        return false;
    const int method = record.Group3Value(CCh::kCostMethod);
    const int flags = record.Group3Value(CCh::kOtherMethod);
    // The lines were entered for the caller's cost method. If the catalogue now holds another, the
    // rules below would judge them wrongly.
    if (method != costMethod)
        return Refuse(m, OpeningText("存货的成本核算方法发生了变化！"));
    if (!OpeningValuesOpen(unit))
        return false;
    if (costMethod == 0 && flags == 0 && lines.size() > 1)
        return Refuse(m, OpeningText("不能有多条余额记录！"));
    // The total is no entry and must go before the checks, which would take its label for an
    // identity number. Two lines with a total arrive as three and leave as two.
    if (hasTotal && lines.size() > 1)
        lines.RemoveLast();
    // Bit 1 asks for a batch and bit 2 for an expiry, so a value of 3 asks for both.
    const bool batches = flags & 1, expiries = flags & 2;
    bool identityMissing = false;
    for (int i = 0; i < lines.size() && !identityMissing; ++i) {
        // Fields the item does not use are cleared, so stray text is neither stored nor makes a
        // line look different from its old one.
        if (costMethod != 2)
            lines.identities[i].clear();
        else if (lines.identities[i].isEmpty()) {
            identityMissing = true;
            break;
        }
        if (!batches)
            lines.batches[i].clear();
        else if (lines.batches[i].isEmpty())
            return Refuse(m, OpeningText("没有指定存货的批次！"));
        if (expiries) {
            if (lines.expiries[i].isEmpty())
                return Refuse(m, OpeningText("没有指定存货的效期！"));
            // The check runs on a copy; the text as entered is what the message quotes and the row
            // stores.
            QString date = lines.expiries[i];
            if (ValidateDateText(date) != 0)
                return Refuse(m, FormatString("效期“%s”不正确！", lines.expiries[i]));
        } else {
            lines.expiries[i].clear();
        }
        // Identity numbers must be unique under method 2. Under method 0 a batch may occur once,
        // or an expiry if there are no batches; other methods may repeat them. A batch with two
        // expiries is refused in any case, though under method 0 the repeated batch is reported
        // first.
        for (int j = i + 1; j < lines.size(); ++j) {
            if (costMethod == 2 && lines.identities[i] == lines.identities[j])
                return Refuse(m, FormatString("身份号“%s”重复！", lines.identities[i]));
            if (batches && costMethod == 0 && lines.batches[i] == lines.batches[j])
                return Refuse(m, FormatString("批号“%s”重复！", lines.batches[i]));
            if (expiries && !batches && costMethod == 0 && lines.expiries[i] == lines.expiries[j])
                return Refuse(m, FormatString("效期“%s”重复！", lines.expiries[i]));
            if (batches && expiries && lines.batches[i] == lines.batches[j] && lines.expiries[i] != lines.expiries[j])
                return Refuse(m, FormatString("批号“%s”有多个效期！", lines.batches[i]));
        }
    }
    if (identityMissing)
        return Refuse(m, OpeningText("没有指定存货的身份号！"));

    CKxTransaction tx(db);
    if (!tx.IsActive())
        return Refuse(m, db->LastError());
    CItemOpeningLines old;
    // The order matters: the old lines are read while they exist, then deleted, so that the check
    // that follows sees just the other rows of the item.
    if (ListItemOpeningLines(db, unit, warehouse, item, &old, false) < 0 || !DeleteItemOpeningRows(db, unit, warehouse, item))
        return Refuse(m, db->LastError());
    // Taken before the check, which appends the old lines to the list. Looping to the grown size
    // would write the old lines back.
    const int count = lines.size();
    if (!CheckOpeningLineChanges(db, record, item, lines, old, &m))
        return false;
    CStockDocEngine head;
    if (!MakeOpeningRecord(db, unit, head))
        return Refuse(m, OpeningText("读不到本年度的年初日！"));
    CStockDocEngineArray rows;
    for (int j = 0; j < count; ++j) {
        if (!Differs(lines.quantities[j], 0) && !Differs(lines.amounts[j], 0) && !Differs(lines.taxes[j], 0))
            continue;
        CStockDocEngine row = head;
        row.RN = j;
        row.LNO = warehouse;
        row.KNO = item;
        row.PNO = lines.batches[j];
        row.QNO = lines.expiries[j];
        row.MNO = lines.identities[j];
        row.CHZ = record.TextValue(CCh::kClass);
        row.CHD = record.TextValue(CCh::kCategory);
        row.NU = lines.quantities[j];
        row.MY = lines.amounts[j];
        row.TAX = lines.taxes[j];
        rows.append(row);
    }
    // With no rows left the insert is skipped and the commit makes the delete final, which clears
    // the item's opening balance.
    if ((!rows.isEmpty() && !InsertRecords(db, 0, false, rows)) || !tx.Commit())
        return Refuse(m, db->LastError());
    return true;
}

void InstallItemOpeningBalances()
{
    ChItemOpeningHooks hooks;
    // Adds up the lines of all batches, expiries and identity numbers. The total line is not
    // requested, since it would double the sums. The outputs stay untouched when the read fails.
    hooks.read = [](CKxDatabase* db, const QString& unit, const QString& warehouse, const QString& item,
                    double* quantity, double* amount, double* tax) {
        CItemOpeningLines lines;
        if (CStockDocEngine::ListItemOpeningLines(db, unit, warehouse, item, &lines, false) < 0)
            return false;
        *quantity = *amount = *tax = 0;
        for (int i = 0; i < lines.size(); ++i) {
            *quantity += lines.quantities[i];
            *amount += lines.amounts[i];
            *tax += lines.taxes[i];
        }
        return true;
    };
    hooks.fill = [](CKxDatabase* db, const QString& unit, const QString& warehouse, CKxTabArray& records) {
        // The records come already chosen by class and category.
        return CStockDocEngine::FillItemOpeningBalances(db, unit, warehouse, QString(), QString(), records) >= 0;
    };
    // Passes one line without batch, expiry or identity number. SetItemOpeningBalance therefore
    // refuses items that need one of them; their balances have to be entered line by line.
    hooks.store = [](CKxDatabase* db, const QString& unit, const QString& warehouse, const QString& item,
                     int costMethod, double quantity, double amount, double tax, QString* message) {
        CItemOpeningLines lines;
        lines.Append(QString(), QString(), QString(), quantity, amount, tax);
        return CStockDocEngine::SetItemOpeningBalance(db, costMethod, unit, warehouse, item, lines, false, message);
    };
    SetChItemOpeningHooks(std::move(hooks));
}

// The columns of the detail list family: the default columns of a type, which of them the
// framework must show, may show or must hide by the column switches, and the adjustments made
// when the format loads.

#include "ChMxbDoc.h"

#include "FormDefinition.h"
#include "InventoryParams.h"
#include "KxNumber.h"

namespace {

// The last two digits identify a column and the hundreds are a separate mark, so 19 and 119 are
// both column 19.
int IdOf(const CFormItem& column) { return column.nType % 100; }

} // namespace

// The switches are normalised before the base class loads the format, because GetColumnKind
// answers from them.
void CChMxbDoc::LoadFormat()
{
    CStockDocEngine::NormalizeDisplayOptions(m_nDocClass, m_nDocKind, m_nDocSign, m_bSwitches);
    CKxDoc::LoadFormat();
    const int digits = GetInventoryParamInt(8, m_pDb);
    for (CFormHeadNote& note : m_def.aNotes) {
        // Keeps the last two digits and replaces the hundreds with the document number's length
        // plus 4: with 6 digits, 808 becomes 8 + 1000 = 1008.
        if (note.sNote == QStringLiteral("单据号"))
            note.nColPecent = note.nColPecent % 100 + (digits + 4) * 100;
    }
}

// Builds the list from scratch, in the order date, document number, summary, parties, item,
// figures and extra fields. MarkValueColumns comes last because it has to see the finished list.
void CChMxbDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    const int c = m_nDocClass, k = m_nDocKind, s = m_nDocSign;
    definition.AddColumn(90, 404, 0, 0, QStringLiteral("年/MDBSTRING/MID"));
    definition.AddColumn(191, 303, 0, 0, QStringLiteral("月/MDBSTRING/MID"));
    definition.AddColumn(192, 303, 0, 0, QStringLiteral("日/MDBSTRING/MID"));
    definition.AddColumn(193, 808, 0, 0, QStringLiteral("单据号/MDBSTRING/LEFT"));
    // Class 0, kind 6 gets the same column 19 with the hundreds mark set.
    definition.AddColumn(c == 0 && k == 6 ? 119 : 19, 3050, 0, 0, QStringLiteral("摘  要/MDBSTRING/LEFT"));
    // Adds a code column and, under the next id, its name column. A type without such a party has
    // an empty label and gets neither, which is why the ids passed below go up in steps of two.
    const auto pair = [&definition](const QString& label, int id, int codeFact, int nameFact) {
        if (label.isEmpty())
            return;
        definition.AddColumn(id, codeFact, 0, 0, label + QStringLiteral("码/MDBSTRING/LEFT"));
        definition.AddColumn(id + 1, nameFact, 0, 0, label + QStringLiteral("/MDBSTRING/LEFT"));
    };
    pair(GetWarehouseLabel(c, k, s), 80, 1010, 3030);
    pair(GetCounterpartLabel(c, k, s), 82, 8, 24);
    pair(GetTransferUnitLabel(k, s), 84, 8, 24);
    pair(GetSecondCounterpartLabel(c, k, s), 86, 1010, 3030);
    AddSequenceColumn(definition);
    AddItemColumns(definition);
    AddQuantityAmountColumns(definition, 20);
    AddExtraFieldColumns(definition, m_nExtraFieldBase);
    MarkValueColumns(definition);
}

// Adds every item column a list could have; whether one appears is left to GetColumnKind.
void CChMxbDoc::AddItemColumns(CFormDefinition& definition) const
{
    definition.AddColumn(1, 3050, 0, 0, QStringLiteral("代码/MDBSTRING/LEFT"));
    definition.AddColumn(2, 5050, 0, 0, QStringLiteral("品名及规格/MDBSTRING/LEFT"));
    definition.AddColumn(3, 3030, 0, 0, QStringLiteral("名称/MDBSTRING/LEFT"));
    definition.AddColumn(4, 2020, 0, 0, QStringLiteral("规格/MDBSTRING/LEFT"));
    definition.AddColumn(6, 808, 0, 0, QStringLiteral("产地/MDBSTRING/LEFT"));
    definition.AddColumn(8, 1640, 0, 0, QStringLiteral("条码/MDBSTRING/LEFT"));
    definition.AddColumn(7, 1699, 0, 0, QStringLiteral("货位号/MDBSTRING/LEFT"));
    definition.AddColumn(105, 606, 0, 0, QStringLiteral("单位/MDBSTRING/MID"));
    // Other list modes have no batch, expiry or identity columns at all, so no switch can bring
    // them back.
    if (m_nListMode == 0 || m_nListMode == 1) {
        definition.AddColumn(9, 1630, 0, 0, QStringLiteral("批号/MDBSTRING/LEFT"));
        definition.AddColumn(10, 808, 0, 0, QStringLiteral("效期/STRING DIGIT/LEFT"));
        definition.AddColumn(11, 1630, 0, 0, QStringLiteral("身份号/MDBSTRING/LEFT"));
    }
}

// Adds one block of figures with ids counted from base. GetColumnKind reads the final digit of
// these ids, so the offsets here and the cases there must stay in step.
void CChMxbDoc::AddQuantityAmountColumns(CFormDefinition& definition, int base) const
{
    // Only list mode 2 labels its blocks, base 20 as the current period and any other base as the
    // cumulative figures. The text is appended after the last slash of the specification.
    const QString suffix = m_nListMode != 2 ? QString()
                           : base == 20    ? QStringLiteral("本期数")
                                           : QStringLiteral("年初至期末累计数");
    const int c = m_nDocClass, k = m_nDocKind, s = m_nDocSign;
    const bool inbound = s > 0;
    // An outbound document can show a cost price beside a sales price, so its cost columns get a
    // prefix; an inbound one has plain names.
    const QString p = inbound ? QString() : QStringLiteral("成本");
    const QString q = inbound ? QString() : QStringLiteral("进项");
    // Two nested cases: sales adds price and amount for outbound kinds 0, 2 and 4, while sale is
    // only class 0, kind 0 and further adds gross amount, discount rate and output tax.
    const bool sales = s < 0 && (k == 0 || k == 2 || k == 4);
    const bool sale = s < 0 && c == 0 && k == 0;
    const auto add = [&](int id, int fact, int less, int more, const QString& spec) {
        definition.AddColumn(id, fact, less, more, spec + suffix);
    };
    if (c == 1 && k == 6) {
        // With base 20 the two counted figures become columns 40 and 41, outside the 20 to 39
        // range, and the difference stays at 20.
        add(base + 20, 1014, 0, 6, QStringLiteral("盘点数量/NUMBER/RIGHT/0010/0/"));
        add(base + 21, 1014, 0, 6, QStringLiteral("账面数量/NUMBER/RIGHT/0010/0/"));
        add(base, 1014, 0, 6, QStringLiteral("损溢数量/NUMBER/RIGHT/0010/0/"));
    } else {
        add(base, 1014, 0, 6, QStringLiteral("数量/NUMBER/RIGHT/0010/0/"));
    }
    // Cost columns are left out only for outbound documents outside class 0.
    if (c == 0 || inbound) {
        add(base + 1, 1214, 2, 6, p + QStringLiteral("单价/NUMBER/RIGHT/0010/0/"));
        add(base + 2, 1414, 2, 2, p + QStringLiteral("金额/NUMBER/RIGHT/0010/0/"));
    }
    if (c == 0)
        add(base + 3, 1414, 2, 2, q + QStringLiteral("税额/NUMBER/RIGHT/0010/0/"));
    if (sales)
        add(base + 4, 1214, 2, 6, QStringLiteral("单价/NUMBER/RIGHT/0010/0/"));
    if (sale) {
        add(base + 5, 1414, 2, 2, QStringLiteral("毛额/NUMBER/RIGHT/0010/0/"));
        add(base + 6, 403, 0, 4, QStringLiteral("扣率/NUMBER 0 99/RIGHT/0010/0/"));
    }
    if (sales)
        add(base + 7, 1414, 2, 2, QStringLiteral("金额/NUMBER/RIGHT/0010/0/"));
    if (sale)
        add(base + 8, 1414, 2, 2, QStringLiteral("税额/NUMBER/RIGHT/0010/0/"));
}

void CChMxbDoc::AddExtraFieldColumns(CFormDefinition& definition, int firstId) const
{
    for (const CBookCardField& f : GetLineFieldDefs()) {
        const bool number = f.lb == CBookCardField::Numeric || f.lb == CBookCardField::Amount;
        const QString type = number ? QStringLiteral("NUMBER")
                             : f.lb == CBookCardField::Text ? QStringLiteral("MDBSTRING")
                                                            : QStringLiteral("STRING DIGIT");
        const QString spec = f.NA + u'/' + type + u'/' + (number ? QStringLiteral("RIGHT") : QStringLiteral("LEFT"))
                             + QStringLiteral("/0000");
        // GetDigits serves two purposes: for a number it is the upper limit of decimals, for other
        // types it goes into the size, so 20 digits give 1420. Amounts show at least 2 decimals.
        definition.AddColumn(firstId + f.rn, number ? 1416 : 1400 + f.GetDigits(), f.lb == CBookCardField::Amount ? 2 : 0,
                             number ? f.GetDigits() : 0, spec);
    }
}

// Returns 0 for a column that must be hidden, 1 for one that must be shown and 2 for one the user
// may choose.
int CChMxbDoc::GetColumnKind(const CFormDefinition& definition, int position)
{
    const int a = IdOf(definition.aColumns.value(position));
    // In list mode 1 the columns that tell one item's lines apart become compulsory; in other
    // modes they are optional.
    const int s = m_nListMode == 1 ? 1 : 2;
    if (a >= 40 && a < 60) {
        if (a >= 50)
            return 0;
        if (m_nDocClass == 1 && m_nDocKind == 6)
            return s;
    } else if (a >= 20 && a < 40) {
        // Ids 30 to 39 repeat the figures of 20 to 29 for the year to date, so one switch hides
        // the whole block.
        if (a >= 30 && !m_bSwitches[ShowYearToDate])
            return 0;
        // The final digit covers both blocks at once: 22 and 32 both follow ShowCost.
        switch (a % 10) {
        case 0: return 1;
        case 1: case 2: return m_bSwitches[ShowCost] ? 1 : 0;
        case 3: return m_bSwitches[ShowInputTax] ? 1 : 0;
        case 4: case 7: return m_bSwitches[ShowSales] ? 1 : 0;
        // With discounts on, the rate is compulsory but the gross amount stays optional, as it can
        // be worked out from net amount and rate.
        case 5: return m_bSwitches[ShowDiscount] ? 2 : 0;
        case 6: return m_bSwitches[ShowDiscount] ? 1 : 0;
        case 8: return m_bSwitches[ShowOutputTax] ? 1 : 0;
        default: break;
        }
    }
    switch (a) {
    case 1: return 1;
    case 5: return s;
    case 7: return GetInventoryParamInt(13, m_pDb) ? 2 : 0;
    case 8: return GetInventoryParamInt(2, m_pDb) ? 2 : 0;
    case 9: return m_bSwitches[HasBatch] ? s : 0;
    case 10: return m_bSwitches[HasExpiry] ? s : 0;
    case 11: return m_bSwitches[HasIdentity] ? s : 0;
    // The extra fields take ten ids from the base and follow the item columns; everything else,
    // such as date and parties, is optional.
    default: return a >= m_nExtraFieldBase && a < m_nExtraFieldBase + 10 ? s : 2;
    }
}

// Works on the given definition, or on the current one when passed null. Only a name column with
// the hundreds mark counts; an unmarked one is ignored.
bool CChMxbDoc::HasItemNameColumn(const CFormDefinition* definition) const
{
    const CFormDefinition& d = definition ? *definition : m_def;
    for (const CFormItem& c : d.aColumns) {
        const int id = IdOf(c);
        if (c.nType >= 100 && (id == 2 || id == 3 || id == 4))
            return true;
    }
    return false;
}

// The base class has to create the blocks first, since this only rewrites them. Without a name
// column in the list, a heading with the bare code would leave the reader without the item's name,
// so it shows name and specification instead.
void CChMxbDoc::MakeDefaultHeadingBlocks(CFormDefinition& definition)
{
    CKxDoc::MakeDefaultHeadingBlocks(definition);
    if (HasItemNameColumn(&definition))
        return;
    for (CFormItem& block : definition.aBlocks) {
        if (block.sFormula == QStringLiteral("代码"))
            block.sFormula = QStringLiteral("品名及规格");
    }
}

// Gives the total in words for the amount column of the document's side, 22 inbound and 27
// outbound. The result is empty when the option is off, the column is absent or the total is zero,
// and align is then left unchanged.
QString CChMxbDoc::GetTotalsSuffix(const QStringList& totals, QString* align) const
{
    if (!m_bTotalInWords)
        return QString();
    const int column = FindValueColumn(m_nDocSign > 0 ? 22 : 27);
    if (column < 0)
        return QString();
    // A totals list shorter than the column index yields empty text here instead of an
    // out-of-range access.
    const double amount = TextToDouble(totals.value(column));
    if (qAbs(amount) < 1e-7)
        return QString();
    if (align)
        *align = QStringLiteral("LEFT");
    return QStringLiteral("：") + GetAmountInWords(amount);
}

/*
 * Computes the formula cells of a payroll sheet. The sheet calculator writes formula texts for the
 * computed item types from the loaded items and tax brackets, then lets a second calculator
 * evaluate them over a copy of the items in which the name field holds the row's cell text.
 * Formulas see other cells through these copies alone, so a result has to reach the copy before
 * the next column is computed. Items and brackets must be loaded, and columns, employees and cells
 * filled in, before any calculation.
 */
#include "GzCaculate.h"

#include "GzXm.h"
#include "KxDatabase.h"
#include "KxIncomTax.h"
#include "KxNumber.h"
#include "KxText.h"

namespace {

// An empty text passes as well, which is what lets "#c_19" and "#c11_" reach the range handling
// below.
bool DigitsOnly(const QString& text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// The result points into the array passed in, so it is good only as long as that array is left
// unchanged.
const CGzXm* FindItem(const CKxTabArray& items, const QString& code)
{
    for (const CKxTab& item : items) {
        if (item.CodeValue() == code)
            return static_cast<const CGzXm*>(&item);
    }
    return nullptr;
}

} // namespace

// Takes "#c" or "#C" followed by digits with at most one underscore; a name of another shape goes
// to the base calculator.
bool CGzCaculate::GetVariableValue(const QString& name, int& type, QString& text)
{
    if (name.size() <= 2 || name.left(2).toLower() != QLatin1String("#c"))
        return CCaculate::GetVariableValue(name, type, text);
    const QString rest = name.mid(2);
    const int bar = int(rest.indexOf(u'_'));
    const QString first = bar < 0 ? rest : rest.left(bar);
    const QString second = bar < 0 ? QString() : rest.mid(bar + 1);
    if (!DigitsOnly(first) || !DigitsOnly(second) || (bar >= 0 && second.contains(u'_')))
        return CCaculate::GetVariableValue(name, type, text);
    // Bounds by example: "#c11" gives 11 to 11, "#c11_" also 11 to 11, "#c_19" gives 0 to 19, and
    // "#c19_11" is swapped to 11 to 19.
    int low = first.isEmpty() ? 0 : first.toInt();
    int high = bar < 0 || second.isEmpty() ? low : second.toInt();
    if (bar >= 0 && second.isEmpty())
        high = low;
    if (high < low)
        std::swap(low, high);

    text.clear();
    bool matched = false;
    int valueType = KX_TYPE_NUMBER;
    // The index counts as present when its length equals the number of items. Replacing m_items by
    // an array of the same length therefore needs a new IndexItems call, or the old codes are
    // used.
    const bool indexed = m_codes.size() == m_items.GetSize();
    for (int k = 0; k < m_items.GetSize(); ++k) {
        const CKxTab& item = m_items[k];
        const int code = indexed ? m_codes.at(k) : TextToInt(item.CodeValue());
        if (code < low || code > high)
            continue;
        const bool isText = indexed ? m_textItems.at(k) : item.Group3Value(CGzXm::kSTR) == 1;
        // The first match sets the kind, and a later text item turns the whole result into text
        // for good: the values 5, A and 3 give "5A3", while 5 and 3 give 8.
        if (!matched)
            valueType = isText ? KX_TYPE_TEXT : KX_TYPE_NUMBER;
        else if (isText)
            valueType = KX_TYPE_TEXT;
        matched = true;
        if (valueType == KX_TYPE_TEXT)
            text += item.NameValue();
        else
            text = DoubleToText(TextToDouble(text) + TextToDouble(item.NameValue()));
    }
    // When no item lies in the range, the text stays empty, the caller's type is left as it was,
    // and the result is still TRUE, so a missing item does not fail the formula. Sums below 1e-7
    // become a plain 0 to drop rounding residue.
    if (matched) {
        type = valueType;
        if (type == KX_TYPE_NUMBER && std::abs(TextToDouble(text)) < 1e-7)
            text = QStringLiteral("0");
    }
    return true;
}

// The items travel together with their index so that the size test in GetVariableValue also holds
// in the copy. A target of another class gets the base context only.
void CGzCaculate::CopyContextTo(CCaculate& other) const
{
    CCaculate::CopyContextTo(other);
    if (auto* gz = dynamic_cast<CGzCaculate*>(&other)) {
        gz->m_items = m_items;
        gz->m_codes = m_codes;
        gz->m_textItems = m_textItems;
    }
}

// Both lists run parallel to m_items, one entry per item in the same order.
void CGzCaculate::IndexItems()
{
    m_codes.clear();
    m_textItems.clear();
    for (const CKxTab& item : m_items) {
        m_codes.append(TextToInt(item.CodeValue()));
        m_textItems.append(item.Group3Value(CGzXm::kSTR) == 1);
    }
}

bool CGzSheetCalc::Load(CKxDatabase* db)
{
    // Both arrays are emptied first, so a second load does not add to the first. Without a tax
    // table the brackets stay empty, and GeneratedFormulas then gives type 51 an empty formula.
    m_items.RemoveAll();
    m_brackets.RemoveAll();
    CGzXm items;
    items.SelectRecords(db, 0, QString(), QString(), &m_items);
    CKxIncomTax brackets;
    if (db->TableExists(brackets.GetTableName(0)))
        brackets.SelectRecords(db, 0, QString(), QString(), &m_brackets);
    return true;
}

// Example: item 01 of type 10 and item 11 of type 20 give "#c01" for 19, "#c11" for 29, and
// "#c01-#c11" for both 30 and 70.
QHash<int, QString> CGzSheetCalc::GeneratedFormulas() const
{
    QHash<int, QString> f;
    QString taxBase;
    const auto add = [](QString& formula, char sign, const QString& code) {
        formula += QChar::fromLatin1(sign) + QStringLiteral("#c") + code;
    };
    for (const CKxTab& record : m_items) {
        const CGzXm& item = static_cast<const CGzXm&>(record);
        const QString c = item.CodeValue();
        const bool taxable = item.Taxable() == 1;
        switch (item.Type()) {
        case 10:
            add(f[19], '+', c), add(f[30], '+', c), add(f[70], '+', c);
            if (taxable)
                add(taxBase, '+', c);
            break;
        case 20:
            add(f[29], '+', c), add(f[30], '-', c), add(f[70], '-', c);
            if (taxable)
                add(taxBase, '-', c);
            break;
        case 40:
            add(f[49], '+', c), add(f[60], '+', c), add(f[70], '+', c);
            if (taxable)
                add(taxBase, '+', c);
            break;
        case 50:
            add(f[59], '+', c), add(f[60], '-', c), add(f[70], '-', c);
            if (taxable)
                add(taxBase, '-', c);
            break;
        // Summed like type 50 but kept out of the tax base, because its own value is computed from
        // that base and would refer to itself.
        case 51:
            add(f[59], '+', c), add(f[60], '-', c), add(f[70], '-', c);
            break;
        default:
            break;
        }
    }
    for (auto it = f.begin(); it != f.end(); ++it) {
        if (it.value().startsWith(u'+'))
            it.value().remove(0, 1);
    }
    if (taxBase.startsWith(u'+'))
        taxBase.remove(0, 1);
    QString tax;
    // With n brackets the call carries n+1 thresholds followed by n+1 factors. Starts 0 and 3000
    // with rates 3 and 10 over item 01 give "caseif(#c01,-10000000,0,3000,0,0.03,0.1)".
    if (!taxBase.isEmpty() && m_brackets.GetSize() > 0) {
        QString args = taxBase + QStringLiteral(",-10000000");
        for (const CKxTab& b : m_brackets)
            args += u',' + DoubleToText(b.NumValue(CKxIncomTax::kStart));
        args += QStringLiteral(",0");
        for (const CKxTab& b : m_brackets)
            args += u',' + DoubleToText(b.NumValue(CKxIncomTax::kRate) * 0.01);
        tax = QStringLiteral("caseif(") + args + u')';
    }
    f[51] = tax;
    return f;
}

// The row must exist. Items without a column get an empty value, and a computed type loses its
// stored formula to the generated one, which is empty when no item feeds it.
int CGzSheetCalc::BuildRowItems(int row, CKxTabArray& out) const
{
    out = m_items;
    const QHash<int, QString> generated = GeneratedFormulas();
    const QStringList& cells = m_cells.at(row);
    for (CKxTab& record : out) {
        CGzXm& item = static_cast<CGzXm&>(record);
        item.NameValue().clear();
        const int column = int(m_columns.indexOf(item.CodeValue()));
        if (column >= 0)
            item.NameValue() = cells.value(column);
        if (item.IsComputedType())
            item.Formula() = generated.value(item.Type());
    }
    return out.GetSize();
}

// TRUE means the cell was a formula cell and has been rewritten, even if its formula failed;
// `failure` is filled in only in that case. For FALSE the cell keeps its text.
bool CGzSheetCalc::CalculateCell(int row, int column, KxGzCellFailure* failure)
{
    const QString code = m_columns.value(column);
    if (code.isEmpty())
        return false;
    const CGzXm* item = FindItem(m_items, code);
    if (!item || (item->Formula().isEmpty() && !item->IsComputedType()))
        return false;
    QString& cell = m_cells[row][column];
    // Emptied before the row items are built, so that a formula naming its own item does not read
    // the old result.
    cell.clear();
    CGzCaculate calc;
    BuildRowItems(row, calc.m_items);
    const CGzXm* own = FindItem(calc.m_items, code);
    QString value;
    int type = KX_TYPE_ANY;
    // A computed type with an empty generated formula is no failure; its value stays empty and a
    // numeric cell becomes 0.
    const bool ok = own->Formula().isEmpty() || calc.Calculate(own->Formula(), value, type);
    if (!ok) {
        value.clear();
        if (failure) {
            failure->row = row;
            failure->item = code;
            failure->employee = m_employees.value(row);
            calc.GetErrorText(failure->message);
        }
    }
    cell = item->IsText() == 1 ? value : DoubleToText(TextToDouble(value));
    return true;
}

QList<KxGzCellFailure> CGzSheetCalc::RecalculateAll()
{
    // The same as CalculateCell column by column, with the row items built once a row: after
    // each cell only that item's value changes.
    QList<KxGzCellFailure> failures;
    const QHash<int, QString> generated = GeneratedFormulas();
    QList<int> itemOfColumn;
    for (const QString& code : std::as_const(m_columns)) {
        int found = -1;
        for (int k = 0; !code.isEmpty() && k < m_items.GetSize() && found < 0; ++k) {
            if (m_items[k].CodeValue() == code)
                found = k;
        }
        itemOfColumn.append(found);
    }
    // The calculator's items once, with the generated formulas; each row then only gives every
    // item its value (a formula changes only an item's value).
    CGzCaculate calc;
    calc.m_items = m_items;
    QList<int> columnOfItem;
    for (CKxTab& record : calc.m_items) {
        CGzXm& item = static_cast<CGzXm&>(record);
        columnOfItem.append(int(m_columns.indexOf(item.CodeValue())));
        if (item.IsComputedType())
            item.Formula() = generated.value(item.Type());
    }
    calc.IndexItems();
    for (int row = 0; row < m_cells.size(); ++row) {
        // Rows without an employee code keep their cells as they are.
        if (m_employees.value(row).isEmpty())
            continue;
        QStringList& cells = m_cells[row];
        for (int k = 0; k < calc.m_items.GetSize(); ++k) {
            const int column = columnOfItem.at(k);
            calc.m_items[k].NameValue() = column >= 0 ? cells.value(column) : QString();
        }
        for (int column = 0; column < m_columns.size(); ++column) {
            const int k = itemOfColumn.value(column, -1);
            if (k < 0)
                continue;
            CGzXm& item = static_cast<CGzXm&>(calc.m_items[k]);
            if (item.Formula().isEmpty() && !item.IsComputedType())
                continue;
            // The item's own old value must be gone before its formula runs, as in CalculateCell.
            item.NameValue().clear();
            QString value;
            int type = KX_TYPE_ANY;
            if (!item.Formula().isEmpty() && !calc.Calculate(item.Formula(), value, type)) {
                KxGzCellFailure failure;
                failure.row = row;
                failure.item = item.CodeValue();
                failure.employee = m_employees.value(row);
                calc.GetErrorText(failure.message);
                failures.append(failure);
                value.clear();
            }
            cells[column] = item.IsText() == 1 ? value : DoubleToText(TextToDouble(value));
            // Hands the new value to the columns further right. A formula that names an item to
            // its right still reads the text that cell had before.
            item.NameValue() = cells[column];
        }
    }
    return failures;
}

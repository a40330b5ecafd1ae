// The voucher document's auxiliary detail lines: the lines the lower pane of the voucher window
// shows and edits for the grid row under the cursor, with their display texts.

#include "CwpzDoc.h"

#include "KxNumber.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QtGlobal>

#include <cmath>

namespace {

// Quotient shown as unit price or rate: 0 for a zero divisor or a negative quotient.
QString PzDetailQuotientText(double amount, double divisor)
{
    // The tolerance catches divisors too small to count as a quantity or foreign amount, so the
    // division below never runs with zero.
    if (std::fabs(divisor) <= 1e-7)
        return DoubleToText(0);
    // Signs that agree cancel: -100 over -8 still gives 12.5, while -100 over 8 would be -12.5 and
    // shows as 0.
    const double q = amount / divisor;
    return DoubleToText(q < -1e-7 ? 0 : q);
}

// An auxiliary item's code has more than one character: none shorter is looked up.
bool IsAuxItemCode(const QString& code)
{
    // The first character is the group digit. A cell that was emptied leaves that digit alone, as
    // in "3", which names no item.
    return code.size() > 1;
}

} // namespace

// ===== Detail lines and their texts =================================================================

void CCwpzDoc::ClearDetailLines()
{
    m_details.clear();
    for (int p = 0; p < 5; ++p) {
        m_leafMarks[p].clear();
        m_itemNames[p].clear();
    }
    m_amountTexts.clear();
    m_quantityTexts.clear();
    m_priceTexts.clear();
    m_foreignTexts.clear();
    m_rateTexts.clear();
}

// The order matters: RefreshDetailAuxInfo only appends, so the old marks and names must be gone
// first or they would sit at the wrong indexes. Because clearing comes before `lines` is read, the
// argument must not be m_details itself.
void CCwpzDoc::SetDetailLines(const QList<CVoucherLine>& lines)
{
    ClearDetailLines();
    RefreshDetailAuxInfo(lines);
    m_details.reserve(lines.size());
    for (QStringList* list : {&m_amountTexts, &m_quantityTexts, &m_priceTexts, &m_foreignTexts, &m_rateTexts})
        list->reserve(lines.size());
    for (const CVoucherLine& line : lines) {
        m_details.append(line);
        UpdateDetailTexts(int(m_details.size()) - 1);
    }
}

// Fills the five value texts of one line from its stored numbers. Unit price and rate are derived
// here from the amount: MY 650 with WB 100 gives a rate of 6.5, and with NU 0 a price of 0.
void CCwpzDoc::UpdateDetailTexts(int index)
{
    const CVoucherLine& line = m_details.at(index);
    const QString values[5] = {DoubleToText(line.MY), DoubleToText(line.NU), PzDetailQuotientText(line.MY, line.NU),
                               DoubleToText(line.WB), PzDetailQuotientText(line.MY, line.WB)};
    QStringList* lists[5] = {&m_amountTexts, &m_quantityTexts, &m_priceTexts, &m_foreignTexts, &m_rateTexts};
    for (int k = 0; k < 5; ++k) {
        // SetDetailLines has just appended the line, so the text lists are still one entry short
        // of it.
        if (lists[k]->size() <= index)
            lists[k]->resize(index + 1);
        (*lists[k])[index] = values[k];
    }
}

// Appends one mark and one name per position for each line, and touches neither m_details nor the
// value texts. Mark '1' stands for an item without descendants, '0' for one with descendants, a
// missing one or an empty position.
void CCwpzDoc::RefreshDetailAuxInfo(const QList<CVoucherLine>& lines)
{
    // Items repeat over the lines of a voucher: each code is looked up once, and (outside the
    // lookup within the unit's tree) all of them in one read.
    QHash<QString, QPair<QChar, QString>> known;
    // With the look-up within the unit `known` starts empty, and the loop at the end fills it
    // through LookupAuxItem, still once per distinct code.
    if (!m_bLookupInUnit) {
        QStringList codes;
        QSet<QString> seen;
        for (const CVoucherLine& line : lines) {
            for (int p = 0; p < 5; ++p) {
                if (IsAuxItemCode(line.K[p]) && !seen.contains(line.K[p])) {
                    seen.insert(line.K[p]);
                    codes.append(line.K[p]);
                }
            }
        }
        QHash<QString, QPair<CCwPrj, bool>> found;
        // A failed read leaves every item to its own lookup below.
        if (!codes.isEmpty() && CCwPrj::ReadCodes(m_pDb, -1, codes, GetUnitCode(), 0, 0, &found)) {
            // Codes the read did not return are recorded too, with '0' and no name; otherwise the
            // loop below would query each of them again.
            for (const QString& code : std::as_const(codes)) {
                auto it = found.constFind(code);
                if (it == found.constEnd())
                    known.insert(code, {QLatin1Char('0'), QString()});
                else
                    known.insert(code, {it->second ? QLatin1Char('0') : QLatin1Char('1'), it->first.NameValue()});
            }
        }
    }
    for (int p = 0; p < 5; ++p) {
        m_leafMarks[p].reserve(m_leafMarks[p].size() + lines.size());
        m_itemNames[p].reserve(m_itemNames[p].size() + lines.size());
    }
    for (const CVoucherLine& line : lines) {
        for (int p = 0; p < 5; ++p) {
            // Positions without an item still get an entry, since mark and name are found by the
            // line's index.
            if (!IsAuxItemCode(line.K[p])) {
                m_leafMarks[p].append(QLatin1Char('0'));
                m_itemNames[p].append(QString());
                continue;
            }
            auto found = known.constFind(line.K[p]);
            if (found == known.constEnd()) {
                QChar mark;
                QString name;
                LookupAuxItem(line.K[p], &mark, &name);
                found = known.insert(line.K[p], {mark, name});
            }
            m_leafMarks[p].append(found.value().first);
            m_itemNames[p].append(found.value().second);
        }
    }
}

// Single look-up behind RefreshDetailAuxInfo and the editing of a pane cell. Both outputs are
// reset first, so a code that is too short or not found leaves '0' and an empty name.
void CCwpzDoc::LookupAuxItem(const QString& code, QChar* mark, QString* name) const
{
    *mark = QLatin1Char('0');
    name->clear();
    if (!IsAuxItemCode(code))
        return;
    const QString unit = GetUnitCode();
    CCwPrj item(-1);
    int stored = 0;
    if (m_bLookupInUnit)
        item.CheckCode(m_pDb, -1, &code, &unit, false, false, &stored);
    else
        stored = item.LoadByKey(m_pDb, -1, code, nullptr, CKxTab::MATCH_KEY, &unit, 0) > 0 ? 1 : 0;
    if (stored > 0) {
        // The count of descendants runs on a second object, so `item` still holds the name read
        // above. Only a count of exactly 0 makes the item a leaf.
        CCwPrj probe(-1);
        if (probe.CountByKey(m_pDb, -1, code, CKxTab::MATCH_DESCENDANTS, &unit, 0) == 0)
            *mark = QLatin1Char('1');
        *name = item.NameValue();
    }
}

CVoucherLine CCwpzDoc::FreshDetailLine() const
{
    // Account and direction are what CountPaneRows and DetailIndexOfPaneRow match on; without them
    // the new line would not appear in the pane.
    CVoucherLine line;
    line.KNO = m_account.CodeValue();
    line.F = m_nDirection;
    return line;
}

void CCwpzDoc::InsertFreshDetail(int index)
{
    // The index is clamped against m_details alone, so the text and name lists must already be as
    // long as it. Each one gets an entry at the same place, which keeps the later lines paired
    // with their texts.
    index = qBound(0, index, int(m_details.size()));
    m_details.insert(index, FreshDetailLine());
    for (QStringList* list : {&m_amountTexts, &m_quantityTexts, &m_priceTexts, &m_foreignTexts, &m_rateTexts})
        list->insert(index, QString());
    for (int p = 0; p < 5; ++p) {
        m_leafMarks[p].insert(index, QLatin1Char('0'));
        m_itemNames[p].insert(index, QString());
    }
}

void CCwpzDoc::RemoveDetail(int index)
{
    // DetailIndexOfPaneRow answers the detail count when there is no such row; that value is
    // ignored here.
    if (index < 0 || index >= m_details.size())
        return;
    m_details.removeAt(index);
    for (QStringList* list : {&m_amountTexts, &m_quantityTexts, &m_priceTexts, &m_foreignTexts, &m_rateTexts}) {
        if (index < list->size())
            list->removeAt(index);
    }
    for (int p = 0; p < 5; ++p) {
        if (index < m_leafMarks[p].size())
            m_leafMarks[p].remove(index, 1);
        if (index < m_itemNames[p].size())
            m_itemNames[p].removeAt(index);
    }
}

// ===== The current row ==============================================================================

int CCwpzDoc::OnCurrentRowChanged(int row, const QString& area)
{
    if (area != QStringLiteral("TEXT")) {
        m_account.ClearValues();
        m_nLeafCheck = 0;
        return 2;
    }
    const int codeColumn = FindValueColumn(COL_CODE);
    const int debitColumn = FindValueColumn(COL_AMOUNT);
    const int creditColumn = FindValueColumn(COL_CREDIT);
    // Leaves before anything is changed: account, direction and column bits stay those of the row
    // before.
    if (codeColumn < 0 || debitColumn < 0 || creditColumn < 0)
        return 0;
    const bool rowExists = row >= 0 && row < m_rows.size();
    const auto cell = [&](int r, int c) { return m_rows.at(r).value(c).trimmed(); };
    // Absolute values, so that a negative entry also decides the side: -50 in the debit column
    // still means direction 1.
    const auto amount = [&](int r, int c) { return std::fabs(TextToDouble(cell(r, c))); };
    if (rowExists) {
        const QString text = cell(row, codeColumn);
        // The account is read again only when the code differs, so moving between rows of one
        // account costs no look-up.
        if (text != m_account.CodeValue()) {
            if (!text.isEmpty()) {
                const QString unit = GetUnitCode();
                m_account = CCwPrj(m_nBook);
                m_nLeafCheck = CheckLeaf(m_account, m_nBook, text, unit);
                // A missing account keeps its code: the pane still belongs to the typed text.
                m_account.CodeValue() = text;
            } else {
                m_account = CCwPrj(m_nBook);
                m_nLeafCheck = 0;
            }
        }
    }
    // Done before the direction is chosen: a blank line must not vote in the search through the
    // details below, which skips direction 0, nor stay among the rows of its former side.
    for (CVoucherLine& line : m_details) {
        if (line.IsBlank())
            line.F = 0;
    }
    const QString account = m_account.CodeValue();
    int direction = 0;
    if (rowExists) {
        if (amount(row, debitColumn) > 1e-7) {
            direction = 1;
        } else if (amount(row, creditColumn) > 1e-7) {
            direction = -1;
        } else {
            // A row without amounts takes its side from the first other row with the same account,
            // as the opposite of that row's. If that one has no amounts either, the upper row is
            // debit: with the account on rows 2 and 5, row 2 finds 5 and gets 1, row 5 finds 2 and
            // gets -1.
            bool decided = false;
            for (int r = 0; r < m_rows.size() && !decided; ++r) {
                if (r == row || account.isEmpty() || cell(r, codeColumn) != account)
                    continue;
                decided = true;
                if (amount(r, debitColumn) > 0.00001)
                    direction = -1;
                else if (amount(r, creditColumn) > 0.00001)
                    direction = 1;
                else
                    direction = r > row ? 1 : -1;
            }
            // With no other row of the account, the first detail line of that account that has a
            // direction decides; failing that, the direction stays 0.
            if (!decided) {
                for (const CVoucherLine& line : std::as_const(m_details)) {
                    if (line.KNO == account && line.F != 0) {
                        direction = line.F;
                        break;
                    }
                }
            }
        }
    }
    m_nDirection = direction;
    m_nAccountBits = 0;
    for (int p = 0; p < 5; ++p)
        m_bAuxUsed[p] = !account.isEmpty() && m_account.GetAuxGroup(p) >= 0 ? 1 : 0;
    if (!account.isEmpty())
        m_nAccountBits = (m_account.GetProperty(CCwPrj::P_QUANTITY) ? 1 : 0) | (m_account.GetProperty(CCwPrj::P_FOREIGN) ? 2 : 0);
    return 2;
}

// ===== Pane layout ==================================================================================

int CCwpzDoc::GetPaneLayoutKey() const
{
    // Two auxiliary positions, quantity without foreign amount, and the summary column give 10 + 2
    // + 10 + 5 = 27.
    int used = 0;
    for (int p = 0; p < 5; ++p)
        used += m_bAuxUsed[p] ? 1 : 0;
    return 10 + used + 10 * m_nAccountBits + 5 * (m_paneOptions[0] ? 1 : 0);
}

// Counts the columns shown to the left of the field. With the summary, two auxiliary positions and
// quantity only, quantity is column 3, unit price 4 and amount 5. A field that is not shown gets
// an answer too: foreign amount would also be 5 here, so callers must know that the field is
// shown.
int CCwpzDoc::PaneColumnOfField(int field) const
{
    const int s = m_paneOptions[0] ? 1 : 0;
    const int q = (m_nAccountBits & 1) ? 1 : 0;
    const int f = (m_nAccountBits & 2) ? 1 : 0;
    int column = s;
    const int before = field >= 5 ? 5 : field;
    for (int p = 0; p < before; ++p)
        column += m_bAuxUsed[p] ? 1 : 0;
    if (field > 5)
        column += q;
    if (field > 6)
        column += q;
    if (field > 7)
        column += f;
    if (field >= 9)
        column += f;
    return column;
}

int CCwpzDoc::CountPaneColumns() const
{
    // The amount is the last column and is shown for every account, so its position gives the
    // count.
    return PaneColumnOfField(FIELD_AMOUNT) + 1;
}

// The field a pane column shows: -1 the summary, 0-4 the auxiliary positions, 5-9 the values.
static int PzPaneFieldOfColumn(const CCwpzDoc& doc, int column)
{
    // Hidden fields are skipped because PaneColumnOfField gives them the position of a shown
    // neighbour. Columns past the last one also end in -1, so callers check for column 0 before
    // taking it as the summary.
    for (int field = 0; field <= CCwpzDoc::FIELD_AMOUNT; ++field) {
        if (field < 5 && !doc.m_bAuxUsed[field])
            continue;
        if ((field == CCwpzDoc::FIELD_QUANTITY || field == CCwpzDoc::FIELD_PRICE) && !(doc.m_nAccountBits & 1))
            continue;
        if ((field == CCwpzDoc::FIELD_FOREIGN || field == CCwpzDoc::FIELD_RATE) && !(doc.m_nAccountBits & 2))
            continue;
        if (doc.PaneColumnOfField(field) == column)
            return field;
    }
    return -1;
}

// ===== Pane rows ====================================================================================

int CCwpzDoc::CountPaneRows() const
{
    const QString account = m_account.CodeValue();
    int n = 0;
    for (const CVoucherLine& line : m_details)
        n += line.KNO == account && line.F == m_nDirection ? 1 : 0;
    return n;
}

int CCwpzDoc::DetailIndexOfPaneRow(int n) const
{
    const QString account = m_account.CodeValue();
    // `n` goes down only on lines of the current account and direction, as it is tested last. A
    // negative n or one past the last row yields the detail count, which callers must test before
    // indexing.
    if (n >= 0) {
        for (int i = 0; i < m_details.size(); ++i) {
            const CVoucherLine& line = m_details.at(i);
            if (line.KNO == account && line.F == m_nDirection && n-- == 0)
                return i;
        }
    }
    return int(m_details.size());
}

void CCwpzDoc::GetPaneCellInfo(int paneRow, int column, const QString& area, QString& text, QString& type, int& width,
                               int& decimals) const
{
    // Here and at the returns below, the outputs keep whatever the caller put in them.
    if (area != QStringLiteral("TEXT"))
        return;
    const int index = DetailIndexOfPaneRow(paneRow);
    if (index >= m_details.size())
        return;
    const CVoucherLine& line = m_details.at(index);
    const int field = PzPaneFieldOfColumn(*this, column);
    if (field < 0) {
        if (column != 0 || !m_paneOptions[0])
            return;
        text = line.MRY;
        type = QStringLiteral("MDBSTRING");
        width = 60;
        decimals = 0;
        return;
    }
    if (field < 5) {
        // Drops the group digit that SetPaneCellText puts in front: "3001" is shown as "001".
        text = line.K[field].mid(1);
        type = QStringLiteral("STRING DIGIT");
        width = 29;
        decimals = 0;
        return;
    }
    // Must follow the field numbers 5 to 9, amount last; UpdateDetailTexts lists the same texts in
    // another order.
    const QStringList* texts[5] = {&m_quantityTexts, &m_priceTexts, &m_foreignTexts, &m_rateTexts, &m_amountTexts};
    text = texts[field - 5]->value(index);
    type = QStringLiteral("NUMBER");
    width = 18;
    decimals = field == FIELD_AMOUNT ? 2 : 6;
}

void CCwpzDoc::SetPaneCellText(int paneRow, int column, const QString& area, const QString& text)
{
    if (area != QStringLiteral("TEXT"))
        return;
    const int index = DetailIndexOfPaneRow(paneRow);
    if (index >= m_details.size())
        return;
    CVoucherLine& line = m_details[index];
    switch (PzPaneFieldOfColumn(*this, column)) {
    case FIELD_AMOUNT:
        m_amountTexts[index] = text;
        // The cell keeps the text as typed while the line stores the amount rounded to two
        // decimals.
        line.MY = RoundDouble(TextToDouble(text), 2);
        line.F = m_nDirection;
        break;
    case FIELD_RATE:
        // Rate and unit price live only as texts: no number of the line changes, and the other
        // cells are not recalculated here.
        m_rateTexts[index] = text;
        break;
    case FIELD_FOREIGN:
        m_foreignTexts[index] = text;
        line.WB = TextToDouble(text);
        break;
    case FIELD_PRICE:
        m_priceTexts[index] = text;
        break;
    case FIELD_QUANTITY:
        m_quantityTexts[index] = text;
        line.NU = TextToDouble(text);
        break;
    // Column 0 lands here only when the summary is shown; without it, column 0 belongs to a field.
    // Other columns that arrive are out of range and change nothing.
    case -1:
        if (column == 0)
            line.MRY = text;
        break;
    default: {
        const int position = PzPaneFieldOfColumn(*this, column);
        // The group number goes in front as a single digit, which GetPaneCellInfo cuts off again.
        // An emptied cell stores the digit alone, and the look-up then clears mark and name.
        line.K[position] = QString::number(m_account.GetAuxGroup(position)) + text;
        // The item's mark and name follow the code they are shown for.
        QChar mark;
        QString name;
        LookupAuxItem(line.K[position], &mark, &name);
        if (index < m_leafMarks[position].size())
            m_leafMarks[position][index] = mark;
        if (index < m_itemNames[position].size())
            m_itemNames[position][index] = name;
        break;
    }
    }
}

void CCwpzDoc::AppendPaneRow()
{
    InsertFreshDetail(int(m_details.size()));
}

void CCwpzDoc::ResizePaneRows(int delta)
{
    if (delta > 0) {
        const int rows = CountPaneRows();
        // New rows go right behind the last pane row, not at the end of the array, which may hold
        // lines of other accounts after it.
        const int at = rows > 0 ? DetailIndexOfPaneRow(rows - 1) + 1 : int(m_details.size());
        for (int k = 0; k < delta; ++k)
            InsertFreshDetail(at);
    } else if (delta < 0) {
        // Removes from the bottom and counts anew each time, since every removal shortens the
        // pane.
        for (int k = qMin(-delta, CountPaneRows()); k > 0; --k)
            RemoveDetail(DetailIndexOfPaneRow(CountPaneRows() - 1));
        // The pane keeps at least one row to type in: three rows with a delta of -5 lose all three
        // and gain a fresh one.
        if (CountPaneRows() == 0)
            AppendPaneRow();
    }
}

void CCwpzDoc::ShiftPaneRows(int first, int last, int count)
{
    // Insertion point of a fresh line before pane row n (after the last row when n is past it).
    const auto insertAt = [this](int n) {
        const int rows = CountPaneRows();
        if (n < rows)
            return DetailIndexOfPaneRow(qMax(n, 0));
        return rows > 0 ? DetailIndexOfPaneRow(rows - 1) + 1 : int(m_details.size());
    };
    // The same n is used each time because the rows below move up after a removal.
    const auto removeRows = [this](int n, int c) {
        for (int k = 0; k < c; ++k) {
            const int index = DetailIndexOfPaneRow(n);
            if (index >= m_details.size())
                break;
            RemoveDetail(index);
        }
    };
    // Moves rows first to last down by `count`: the rows they would cover are removed, then fresh
    // ones open the gap. Rows A B C D with first 1, last 2 and count 1 lose D and become A, fresh,
    // B, C. The removal comes first, while last + 1 still names the right row.
    if (count > 0) {
        removeRows(last + 1, count);
        const int at = insertAt(first);
        for (int k = 0; k < count; ++k)
            InsertFreshDetail(at);
    } else if (count < 0) {
        // Upwards, the covered rows above are removed and the gap opens behind the moved block: A
        // B C D E with first 2, last 3 and count -1 loses B, and the fresh row goes in at 3,
        // giving A, C, D, fresh, E.
        const int c = -count;
        removeRows(qMax(first - c, 0), c);
        const int at = insertAt(last - c + 1);
        for (int k = 0; k < c; ++k)
            InsertFreshDetail(at);
    }
}

// Row `to` is not included, and a range reaching past the last row simply ends there. Adds the
// stored amounts, not the cell texts.
double CCwpzDoc::SumPaneAmounts(int from, int to) const
{
    double sum = 0;
    for (int n = qMax(from, 0); n < to; ++n) {
        const int index = DetailIndexOfPaneRow(n);
        if (index >= m_details.size())
            break;
        sum += m_details.at(index).MY;
    }
    return sum;
}

/*
 * Produces a report with catalogue items as rows and the codes of a grouping element as columns,
 * spread over column pages. The open dialog loads the group codes, MakeDefaultColumns turns them
 * into columns and notes each one's page and code, and GetColumnKind lets through only those of
 * the current page. LoadData then sums the stock records into the shown columns, and the heading
 * and totals methods recognise a column by its number. The view changes m_nPage and refreshes,
 * which loads the format again before the data; printing walks through the pages the same way.
 */
#include "ChColRptDoc.h"

#include "BusyWindow.h"
#include "ChCatalogue.h"
#include "FormDefinition.h"
#include "FormViewPrinting.h"
#include "KxNumber.h"
#include "KxTab.h"
#include "KxUnitServices.h"
#include "StockReportVocabulary.h"

#include <QHash>
#include <QKeyEvent>
#include <QMenu>

#include <memory>

namespace {

// Indexed by sub-column 0 to 2. Each name is two characters long, and MakeDefaultHeadingBlocks
// relies on that when it cuts the name off a caption.
const char* const kSubColumnNames[3] = {"数量", "单价", "金额"};

// A shown value column of the loaded definition: its cell and number, and for a group
// column its sub-column and code.
struct PageColumn
{
    int cell = -1;
    int number = 0;
    int sub = -1;
};

} // namespace

CChColRptDoc::CChColRptDoc()
{
    m_bColumnMode = 1;
}

CChColRptDoc::~CChColRptDoc() = default;

bool CChColRptDoc::RunOpenDialog()
{
    if (!CChGrpRptDoc::RunOpenDialog())
        return false;
    // The result is not needed here: without group codes the report still has its item, unit and
    // total columns.
    LoadGroupCodes();
    return true;
}

// Takes the children of the condition's value as groups and, if that yields 0, its branch instead.
// It also goes back to the first page and counts the sub-columns per group. Returns false when no
// group was found.
bool CChColRptDoc::LoadGroupCodes()
{
    m_groupCodes.RemoveAll();
    int tableKind = 0;
    std::unique_ptr<CKxTab> table(CreateElementTable(&tableKind));
    if (table) {
        const QString unit = GetCurrentUnitCode();
        const QString value = ElementConditionValue();
        if (table->LoadByKey(m_pDb, tableKind, value, &m_groupCodes, CKxTab::MATCH_CHILDREN, &unit, 0) == 0)
            table->LoadByKey(m_pDb, tableKind, value, &m_groupCodes, CKxTab::MATCH_BRANCH, &unit, 0);
    }
    m_nPage = 0;
    m_nSubColumns = 0;
    // Flags 0 to 2 choose quantity, price and amount within each group; with quantity and amount
    // set, every group takes 2 columns. Flag 3 and those from 4 on belong to the total columns.
    for (int flag = 0; flag < 3; ++flag)
        m_nSubColumns += m_bShowColumn[flag] ? 1 : 0;
    return m_groupCodes.GetSize() > 0;
}

// Columns are added only through `add`, which lengthens the definition, m_columnPages and
// m_columnCodes together, so one position means the same column in all three. Page -1 stands for
// every page. Total columns have an empty code, group columns their group's.
void CChColRptDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    // Two places go to the item and unit columns that are on every page: 12 columns per page leave
    // 10. At least 1 remains, however small the setting.
    const int limit = std::max(1, m_nColumnsPerPage - 2);
    definition.aColumns.clear();
    m_columnPages.clear();
    m_columnCodes.clear();
    int page = 0;
    int n = 0;
    const auto add = [&](int number, int fact, int less, int more, const QString& spec, int onPage,
                         const QString& code = QString()) {
        definition.AddColumn(number, fact, less, more, spec);
        m_columnPages.append(onPage);
        m_columnCodes.append(code);
    };
    add(102, 4040, 0, 0, QStringLiteral("品名及规格/MDBSTRING/LEFT"), -1);
    add(105, 606, 0, 0, QStringLiteral("单位/MDBSTRING/MID"), -1);
    if (m_bShowColumn[3]) {
        add(23, 1014, 0, 6, QStringLiteral("数量/NUMBER/RIGHT"), 0);
        n = 1;
    }
    QList<int> ids;
    QStringList prices, amounts;
    ListValueKinds(m_nDocClass != 0, m_nBusinessKind, nSign, &ids, &prices, 1);
    ListValueKinds(m_nDocClass != 0, m_nBusinessKind, nSign, nullptr, &amounts, 2);
    for (int i = 0; i < 3; ++i) {
        // The captions follow the order of `ids`, not the kind itself: with ids 0 and 2, kind 2
        // takes prices[1] and amounts[1]. A kind not listed gets no columns.
        const int at = int(ids.indexOf(i));
        if (at < 0)
            continue;
        for (int k = 0; k < 2; ++k) {
            if (!m_bShowColumn[4 + 2 * i + k])
                continue;
            if (n >= limit) {
                ++page;
                n = 0;
            }
            // The numbers 24 to 29 alternate between price (even) and amount (odd) for kinds 0 to
            // 2. LoadData and AddRowToTotals depend on this numbering.
            add(24 + 2 * i + k, 1014, 2, k == 0 ? 6 : 2, (k == 0 ? prices[at] : amounts[at]) + QStringLiteral("/NUMBER/RIGHT"),
                page);
            ++n;
        }
    }
    const int facts[3] = {814, 1014, 1214};
    const int less[3] = {0, 2, 2};
    const int more[3] = {6, 6, 2};
    for (int g = 0; g < m_groupCodes.GetSize(); ++g) {
        const QString code = m_groupCodes[g].CodeValue();
        const QString name = m_groupCodes[g].NameValue();
        // The page is checked only at a group's first shown sub-column, so a group begun on a page
        // may run past the limit. With a limit of 10, three sub-columns and no totals, the fourth
        // group starts at n = 9 and ends at 12; the fifth opens the next page.
        bool first = true;
        for (int s = 0; s < 3; ++s) {
            if (!m_bShowColumn[s])
                continue;
            // A group's columns stay on one page.
            if (first && n >= limit) {
                ++page;
                n = 0;
            }
            first = false;
            const QString caption = m_nSubColumns > 1 ? name + QString::fromUtf8(kSubColumnNames[s]) : name;
            add(50 + s, facts[s], less[s], more[s], caption + QStringLiteral("/NUMBER/RIGHT/0010"), page, code);
            ++n;
        }
    }
    m_nPageCount = page + 1;
    // The current page survives a rebuild of the columns unless there are now too few pages; then
    // the first one is shown.
    if (m_nPage >= m_nPageCount)
        m_nPage = 0;
    CKxDoc::MakeDefaultColumns(definition);
}

// Returns 1 for a column to show and 0 for one on another page. A position beyond m_columnPages
// also yields -1 and is shown.
int CChColRptDoc::GetColumnKind(const CFormDefinition&, int position)
{
    const int page = m_columnPages.value(position, -1);
    return page == -1 || page == m_nPage ? 1 : 0;
}

// The format comes first because the set of shown columns depends on m_nPage; otherwise a page
// change would refill the columns of the page before.
void CChColRptDoc::Refresh()
{
    LoadFormat();
    CKxDoc::Refresh();
}

void CChColRptDoc::MakeDefaultHeadingBlocks(CFormDefinition& definition)
{
    definition.aBlocks.clear();
    CKxDoc::MakeDefaultHeadingBlocks(definition);
    if (m_nSubColumns <= 1)
        return;
    const int split = definition.nTopNum / 2;
    QList<CFormItem> groups;
    int shown = 0;
    for (int p = 0; p < definition.aColumns.size(); ++p) {
        const CFormItem& c = definition.aColumns[p];
        if (c.nType < 100)
            continue;
        // Counts shown columns from 1, as the blocks do, and so must advance before the columns
        // outside the groups are skipped.
        ++shown;
        const int number = c.nType % 100;
        if (number < 50 || number > 59)
            continue;
        for (CFormItem& block : definition.aBlocks) {
            if (block.nType == shown && block.nLess == shown) {
                block.nFact = split + 1;
                block.sFormula = QString::fromUtf8(kSubColumnNames[number % 10]);
            }
        }
        // The first sub-column of a group carries the group's name over all its columns.
        if (m_columnCodes.value(p - 1) != m_columnCodes.value(p)) {
            // The caption is the group's name plus a two-character sub-column name; cutting two
            // characters leaves the group's name. With 2 sub-columns, a block starting at shown
            // column 3 spans columns 3 to 4.
            const QString title = c.GetColumnTitle();
            groups.append(CFormItem(shown, 1, shown + m_nSubColumns - 1, split, title.left(title.size() - 2)));
        }
    }
    definition.aBlocks.append(groups);
}

// Sums the records into one row per catalogue item that has any, in the order the catalogue
// returns the items. A failed query leaves the report without rows. m_rows and m_rowFlags grow
// together.
void CChColRptDoc::LoadData()
{
    CBusyWindow busy;
    m_rows.clear();
    m_rowFlags.clear();
    const QString dates[2] = {m_strDateFrom, LastDay()};
    CStockDocEngineArray records;
    // Only the sums the report shows: quantity, amount and selling amount with their taxes.
    const int sums = CStockDocEngine::SUM_NU | CStockDocEngine::SUM_MY | CStockDocEngine::SUM_TAX
                     | CStockDocEngine::SUM_MYS | CStockDocEngine::SUM_TAXS;
    if (CStockDocEngine::QueryItemColumnTotals(m_pDb, m_nDocClass, GetGroupingDimensionColumn(m_nGroupElement), dates,
                                               BuildCondition(), &records, sums)
        < 0)
        records.clear();
    // Tax mode 0 takes the tax out of both amounts: MY 113 with TAX 13 becomes 100. This precedes
    // all summing, so the prices formed from the sums are without tax too.
    if (m_nTaxMode == 0) {
        for (CStockDocEngine& r : records) {
            r.MY -= r.TAX;
            r.MYS -= r.TAXS;
        }
    }
    // The records come ordered by item: each item's run of them.
    QHash<QString, QPair<int, int>> runs;
    // Each run is the half-open range from i to `end`. The order matters: if an item's records
    // were not adjacent, a later run would replace the earlier one in the hash and its sums would
    // be lost.
    for (int i = 0; i < records.size();) {
        int end = i + 1;
        while (end < records.size() && records[end].KNO == records[i].KNO)
            ++end;
        runs.insert(records[i].KNO, {i, end});
        i = end;
    }

    // The shown columns; the group columns of a code found by the code.
    QList<PageColumn> shown;
    QHash<QString, QList<int>> groupColumns;
    // Indexed by column number less 20, so 23 is the total quantity and 24 to 29 are the prices
    // and amounts. A column not on this page keeps -1, which `put` ignores.
    int totalCells[10];
    std::fill(std::begin(totalCells), std::end(totalCells), -1);
    for (int n = 0; n < m_nShownColumns; ++n) {
        const int p = m_columnPositions.value(n, -1);
        if (p < 0 || p >= m_def.aColumns.size())
            continue;
        PageColumn c;
        c.cell = n;
        c.number = m_def.aColumns[p].nType % 100;
        if (c.number >= 20 && c.number <= 29)
            totalCells[c.number - 20] = n;
        if (c.number >= 50 && c.number <= 99) {
            // 50, 51 and 52 become sub-columns 0, 1 and 2. The hash stores the index within
            // `shown`, not the cell, because invalid positions are left out above and the two can
            // differ.
            c.sub = c.number % 50;
            groupColumns[m_columnCodes.value(p)].append(int(shown.size()));
        }
        shown.append(c);
    }

    CCh catalogue;
    CKxTabArray items;
    catalogue.SelectRecords(m_pDb, 0, CCh::BuildClassCondition(m_strItemClass, m_strItemCategory, 1, m_pDb), QString(),
                            &items);
    const int itemCell = FindValueColumn(2);
    const int unitCell = FindValueColumn(5);
    QList<double> quantity(shown.size()), amount(shown.size());
    for (int i = 0; i < items.GetSize(); ++i) {
        const auto& item = static_cast<const CCh&>(items[i]);
        const QString code = item.CodeValue();
        const auto run = runs.constFind(code);
        if (run == runs.constEnd())
            continue;
        double totalQuantity = 0;
        double totalAmounts[3] = {0, 0, 0};
        std::fill(quantity.begin(), quantity.end(), 0.0);
        std::fill(amount.begin(), amount.end(), 0.0);
        for (int k = run->first; k < run->second; ++k) {
            const CStockDocEngine& r = records[k];
            // Amount, selling amount and their difference: MY 100 and MYS 150 give 100, 150 and
            // 50. All three go into the totals, while the group columns take the one that
            // m_nAmountKind chooses.
            const double values[3] = {r.MY, r.MYS, r.MYS - r.MY};
            totalQuantity += r.NU;
            for (int a = 0; a < 3; ++a)
                totalAmounts[a] += values[a];
            // Every group column whose code the group value begins with.
            const QString& value = r.FNO;
            // Tries every prefix of the value: 0102 is looked up as 0, 01, 010 and 0102, so a
            // record counts in the column of a parent code as well as in its own. An empty value
            // reaches no group column but is already in the totals.
            for (int length = 1; length <= value.size(); ++length) {
                const auto columns = groupColumns.constFind(value.left(length));
                if (columns == groupColumns.constEnd())
                    continue;
                for (int c : *columns) {
                    quantity[c] += r.NU;
                    amount[c] += values[qBound(0, m_nAmountKind, 2)];
                }
            }
        }
        // The row is filled before it is added; a group without movements shows the item's
        // texts of nothing, made once.
        QStringList row;
        QString flags;
        MakeEmptyRow(row, flags);
        const auto put = [&row](int cell, const QString& text) {
            if (cell >= 0 && cell < row.size())
                row[cell] = text;
        };
        // This cell lies just past the last shown column, so the item's code stays with the row
        // without being a column itself.
        put(m_nShownColumns, code);
        put(itemCell, item.GetNameWithOrigin());
        put(unitCell, item.GetBigUnitText());
        put(totalCells[3], item.FormatQtyByUnits(totalQuantity));
        for (int a = 0; a < 3; ++a) {
            // The price comes from the summed quantity and amount, not from adding or averaging
            // single prices.
            put(totalCells[4 + 2 * a], item.FormatPriceByUnits(totalQuantity, totalAmounts[a]));
            put(totalCells[5 + 2 * a], DoubleToText(totalAmounts[a]));
        }
        const QString noText[3] = {item.FormatQtyByUnits(0.0), item.FormatPriceByUnits(0.0, 0.0), DoubleToText(0.0)};
        for (int c = 0; c < shown.size(); ++c) {
            const PageColumn& column = shown[c];
            if (column.sub < 0 || column.sub > 2)
                continue;
            if (quantity[c] == 0.0 && amount[c] == 0.0)
                put(column.cell, noText[column.sub]);
            else if (column.sub == 0)
                put(column.cell, item.FormatQtyByUnits(quantity[c]));
            else if (column.sub == 1)
                put(column.cell, item.FormatPriceByUnits(quantity[c], amount[c]));
            else
                put(column.cell, DoubleToText(amount[c]));
        }
        m_rows.append(std::move(row));
        m_rowFlags.append(QString());
    }
    // Can be determined only once all rows are in place; AddRowToTotals needs it to decide whether
    // quantities may be added.
    bUnitUniform = IsColumnUniform(this, 5) ? 1 : 0;
}

// The base adds the row first, then the sums without a meaning are put back to 0 after each row,
// so they cannot build up. The amounts, 25, 27, 29 and 52, keep their sums.
int CChColRptDoc::AddRowToTotals(const QStringList& row, QList<double>& sums)
{
    const int result = CKxDoc::AddRowToTotals(row, sums);
    for (int n = 0; n < m_nShownColumns && n < sums.size(); ++n) {
        const int p = m_columnPositions.value(n, -1);
        if (p < 0 || p >= m_def.aColumns.size())
            continue;
        const int number = m_def.aColumns[p].nType % 100;
        // Prices never add up; quantities only in one unit.
        if (number == 51 || number == 24 || number == 26 || number == 28
            || (!bUnitUniform && (number == 50 || number == 23)))
            sums[n] = 0;
    }
    return result;
}

void CChColRptDoc::GetCommandText(int command, bool& remove, QString& text)
{
    CKxDoc::GetCommandText(command, remove, text);
    if (command == 43026 || command == 43027) {
        // Set after the base call, so that the two page commands are kept whatever the base
        // decided.
        remove = false;
        text = command == 43026 ? QStringLiteral("左一页") : QStringLiteral("右一页");
    }
}

QString CChColRptDoc::GetCellTip(QString& text, void*, int row, int column, const QString& area)
{
    CCh item;
    return DescribeRowCode(text, row, column, area, 0, 1, 9, item, 0);
}

// ===== The view ==================================================================================

CChColRptView::CChColRptView(QWidget* parent) : CPchView(parent)
{
}

CChColRptView::~CChColRptView() = default;

CChColRptDoc* CChColRptView::GetColDoc() const
{
    return dynamic_cast<CChColRptDoc*>(GetDocument());
}

void CChColRptView::OnPrepareContextMenu(QMenu* menu)
{
    CChColRptDoc* doc = GetColDoc();
    if (doc && doc->m_nPageCount > 1)
        InsertMenuItems(menu, {{43026, QStringLiteral("左栏页\tCtrl+←")}, {43027, QStringLiteral("右栏页\tCtrl+→")}});
}

bool CChColRptView::IsCommandEnabled(int command)
{
    CChColRptDoc* doc = GetColDoc();
    if (doc && command == 43026)
        return doc->m_nPageCount > 1 && doc->m_nPage > 0;
    if (doc && command == 43027)
        return doc->m_nPageCount > 1 && doc->m_nPage < doc->m_nPageCount - 1;
    return CPchView::IsCommandEnabled(command);
}

// Tests IsCommandEnabled itself because the keyboard handler calls it directly. That test keeps
// m_nPage between 0 and the page count less 1, as the two page methods do not check the range. A
// page command that is not possible still counts as handled.
bool CChColRptView::OnCommand(int id)
{
    switch (id) {
    case 43026:
        if (IsCommandEnabled(id))
            OnPrevColumnPage();
        return true;
    case 43027:
        if (IsCommandEnabled(id))
            OnNextColumnPage();
        return true;
    case 57607:
    case 43400:
        PrintAllPages(id == 43400);
        return true;
    default:
        return CPchView::OnCommand(id);
    }
}

void CChColRptView::OnPrevColumnPage()
{
    if (CChColRptDoc* doc = GetColDoc()) {
        --doc->m_nPage;
        OnRefresh();
    }
}

void CChColRptView::OnNextColumnPage()
{
    if (CChColRptDoc* doc = GetColDoc()) {
        ++doc->m_nPage;
        OnRefresh();
    }
}

// Prints every column page, starting with the current one and wrapping round: of 3 pages, starting
// at page 1, it prints 1, 2 and 0 and ends on 1 again. If a page is not printed the loop stops and
// that page stays current. Returns true once at least one page was printed.
bool CChColRptView::PrintAllPages(bool overprint)
{
    CChColRptDoc* doc = GetColDoc();
    const int command = overprint ? 43400 : 57607;
    m_bDirectPrint = 0;
    const int pages = doc ? std::max(1, doc->m_nPageCount) : 1;
    bool any = false;
    for (int k = 0; k < pages; ++k) {
        // Cleared before each page, so that a flag left from the page before cannot hide a
        // cancelled print.
        m_bPrinted = 0;
        if (!KxRunFormViewPrintCommand(this, command) || !m_bPrinted)
            break;
        any = true;
        if (!doc || pages <= 1)
            break;
        // The next pages skip the print dialog.
        m_bDirectPrint = 1;
        doc->m_nPage = (doc->m_nPage + 1) % pages;
        OnRefresh();
    }
    // Reset on every way out of the loop, so that the next print command shows its dialog again.
    m_bDirectPrint = 0;
    return any;
}

void CChColRptView::keyPressEvent(QKeyEvent* e)
{
    // Ctrl must be the only one of the three modifiers held; Ctrl+Shift with an arrow goes on to
    // the base class. The keypad modifier is not looked at.
    const bool ctrl = (e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) == Qt::ControlModifier;
    if (ctrl && (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right)) {
        e->accept();
        OnCommand(e->key() == Qt::Key_Left ? 43026 : 43027);
        return;
    }
    CPchView::keyPressEvent(e);
}

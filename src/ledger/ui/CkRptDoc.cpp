/*
 * Builds a detail report of auxiliary ledger sums as a tree of rows over up to six nested
 * positions, with a view that steps through and prints a series of such reports. The choices pass
 * between template and document as a list of texts, and SelectSeriesReport puts the unit and
 * restrictions of the current series entry in force. LoadData then sums the ledgers, loads the
 * items, nests them into rows, evaluates the formulas and drops empty rows; each step needs the
 * results of earlier ones. A row carries its six position codes in extra cells behind the shown
 * columns, which the formulas, pruning and totals read.
 */
#include "CkRptDoc.h"

#include "BusyWindow.h"
#include "CkCaculate.h"
#include "CurrentUnitGuard.h"
#include "CwPrj.h"
#include "FormViewPrinting.h"
#include "FunctionWizardDlg.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxDocTemplate.h"
#include "KxNumber.h"
#include "KxTabArray.h"
#include "KxUnitServices.h"
#include "LedgerMenus.h"
#include "OperatingEnvironment.h"

#include <QDate>
#include <QKeyEvent>
#include <QMenu>

namespace {

// The number of texts GetOpenTexts writes: 6+6+6+5+6+4+2+2+2+5+1. SetOpenTexts drops a list of any
// other length, so adding a choice means changing this number, both methods and any default index
// behind it.
constexpr int kCkRptTexts = 45;
// The level columns' tens by dimension 0-4, and the name, item-code and account columns.
constexpr int kCkLevelTens[5] = {0, 1, 5, 6, 2};
// These are ids modulo 100: MakeDefaultColumns adds the name column as 130 and the code column of
// dimension 2 as 142, while the account column keeps the plain 31.
constexpr int kCkNameColumn = 30;
constexpr int kCkCodeColumn = 40;
constexpr int kCkAccountColumn = 31;
// Indexed by m_nAmountUnit, 0 to 6. Entries 0 and 1 read the same, but CapDecimalsByUnit leaves
// two decimals for 0 and none for 1.
const char* const kCkUnitWords[7] = {"元", "元", "百元", "千元", "万元", "百万元", "亿元"};

// One asker serves the documents of the whole program. As a local static it is built at the first
// call, so it can be set whatever the start-up order.
CCkRptDoc::OpenAsker& CkRptAsker()
{
    static CCkRptDoc::OpenAsker asker;
    return asker;
}


// The tens tell the dimension and the last digit the level, counted from 1: dimension 2, level 3
// gives 10 * 5 + 3 = 53. MakeDefaultHeadingBlocks splits the id again, so the two must change
// together.
int CkLevelColumnId(int dimension, int level)
{
    return 10 * kCkLevelTens[dimension] + level;
}

// Gives the 30 ids in dimension order: 1-6, 11-16, 51-56, 61-66, 21-26.
QList<int> CkLevelColumnIds()
{
    QList<int> ids;
    for (int d = 0; d < 5; ++d) {
        for (int k = 1; k <= 6; ++k)
            ids.append(CkLevelColumnId(d, k));
    }
    return ids;
}

// The codes of a restriction text (";"-separated).
QStringList CkCodes(const QString& text)
{
    // Blank parts are dropped: "01; ;02" gives 01 and 02. An empty text gives an empty list, which
    // LoadItems takes as no restriction.
    QStringList codes;
    for (const QString& c : text.split(u';')) {
        if (!c.trimmed().isEmpty())
            codes.append(c.trimmed());
    }
    return codes;
}

} // namespace

CCkRptDoc::CCkRptDoc() = default;
CCkRptDoc::~CCkRptDoc() = default;

// Hands back the asker that was set before, so a caller can put it back when done.
CCkRptDoc::OpenAsker CCkRptDoc::SetOpenAsker(OpenAsker asker)
{
    OpenAsker old = CkRptAsker();
    CkRptAsker() = std::move(asker);
    return old;
}

// The order written here is the stored form: SetOpenTexts reads each text by its fixed index, so
// moving one line shifts the meaning of those after it.
QStringList CCkRptDoc::GetOpenTexts() const
{
    QStringList t;
    auto n = [&t](int v) { t.append(QString::asprintf("%d", v)); };
    for (int d = 0; d < 6; ++d)
        t.append(m_strRestrict[d]);
    for (int p = 0; p < 6; ++p)
        n(m_columnOrder[p]);
    for (int d = 0; d < 6; ++d)
        n(m_groups[d]);
    for (int d = 0; d < 5; ++d)
        n(m_lowestLevel[d]);
    for (int d = 0; d < 6; ++d)
        n(m_skipEmpty[d]);
    // The single settings begin at index 29, after 6+6+6+5+6 texts.
    n(m_bBookRecords);
    n(m_bReportedRecords);
    n(m_nAmountUnit);
    n(m_bUnreviewed);
    t.append(m_strPeriod[0]);
    t.append(m_strPeriod[1]);
    t.append(m_strUnitFilters[0]);
    t.append(m_strUnitFilters[1]);
    n(m_bRange);
    n(m_bEnumerateUnits);
    for (int d = 0; d < 5; ++d)
        n(m_enumerate[d]);
    n(m_bDynamicHeading);
    return t;
}

// Takes over a list made by GetOpenTexts. A list of the wrong length is replaced as a whole, never
// read in part, since the indexes would no longer fit.
void CCkRptDoc::SetOpenTexts(const QStringList& texts)
{
    QStringList t = texts;
    if (t.size() != kCkRptTexts) {
        // Defaults: K0 of group 0 at the first position, book lines of the current month.
        t = QStringList(kCkRptTexts, QString());
        t[6] = t[12] = QStringLiteral("0");
        t[29] = QStringLiteral("1");
        t[30] = t[31] = t[32] = QStringLiteral("0");
        t[33] = t[34] = QString::asprintf("%d", GetAppEnvironment().m_nPY) + QDate::currentDate().toString(QStringLiteral("MM"));
        t[44] = QStringLiteral("1");
    }
    // The second argument is the value for a blank text. Thus the defaults need only fill a few
    // entries: unused positions and groups become -1, lowest levels 3 and the skipping of empty
    // items 1.
    auto n = [&t](int i, int blank) { return TextToInt(t[i], blank); };
    for (int d = 0; d < 6; ++d)
        m_strRestrict[d] = t[d];
    for (int p = 0; p < 6; ++p)
        m_columnOrder[p] = n(6 + p, p == 0 ? 0 : -1);
    for (int d = 0; d < 6; ++d)
        m_groups[d] = n(12 + d, d == 0 ? 0 : -1);
    for (int d = 0; d < 5; ++d)
        m_lowestLevel[d] = n(18 + d, 3);
    for (int d = 0; d < 6; ++d)
        m_skipEmpty[d] = n(23 + d, 1);
    m_bBookRecords = n(29, 1);
    m_bReportedRecords = n(30, 0);
    // Kept within 0-6 because the value later picks a word from kCkUnitWords.
    m_nAmountUnit = qBound(0, n(31, 0), 6);
    m_bUnreviewed = n(32, 0);
    m_strPeriod[0] = t[33];
    m_strPeriod[1] = t[34];
    m_strUnitFilters[0] = t[35];
    m_strUnitFilters[1] = t[36];
    m_bRange = n(37, 0);
    m_bEnumerateUnits = n(38, 0);
    for (int d = 0; d < 5; ++d)
        m_enumerate[d] = n(39 + d, 0);
    m_bDynamicHeading = n(44, 1);
}

void CCkRptDoc::InitDocument()
{
    m_strHelpTopic = QStringLiteral("辅助账明细表");
    // Room for the six position codes that BuildRowsAtDepth writes from m_nShownColumns on.
    m_nExtraCells = 6;
    m_nTotalRows = 1;
    QStringList texts = m_pTemplate ? m_pTemplate->m_openModes : QStringList();
    SetOpenTexts(texts);
    // Defaults were used, so the template gets them as a full list in place of the one that did
    // not fit.
    if (m_pTemplate && texts.size() != kCkRptTexts)
        m_pTemplate->m_openModes = GetOpenTexts();
    for (QStringList& list : m_series)
        list.clear();
    m_nCurrent = 0;
}

// Without an asker, or when it refuses, the report does not open and the template keeps its old
// choices. The asker works on this document directly and may fill m_series.
bool CCkRptDoc::CanOpen(int)
{
    if (!CkRptAsker() || !CkRptAsker()(this))
        return false;
    // A series of none is the one report of the choices themselves.
    if (m_series[0].isEmpty()) {
        // List 0 of the series holds the units and lists 1 to 5 the restrictions of dimensions 0
        // to 4; the same index in the six lists makes one report.
        m_series[0].append(GetCurrentUnitCode());
        for (int d = 0; d < 5; ++d)
            m_series[d + 1].append(m_strRestrict[d]);
    }
    m_nCurrent = 0;
    if (m_pTemplate)
        m_pTemplate->m_openModes = GetOpenTexts();
    return true;
}

void CCkRptDoc::BeforeLoad()
{
    SelectSeriesReport();
}

// Overwrites the five auxiliary restrictions from the series, so a change made only in
// m_strRestrict is lost at the next load. The account restriction, index 5, is not part of the
// series and stays. An index outside the series changes nothing.
void CCkRptDoc::SelectSeriesReport()
{
    if (m_nCurrent < 0 || m_nCurrent >= SeriesLength())
        return;
    for (int d = 0; d < 5; ++d)
        m_strRestrict[d] = m_series[d + 1].value(m_nCurrent);
    SetUnit(m_series[0].value(m_nCurrent));
}

void CCkRptDoc::Refresh()
{
    // The entry is chosen before the format is loaded because the default head notes depend on
    // which restrictions are set.
    SelectSeriesReport();
    LoadFormat();
    CKxDoc::Refresh();
}

QString CCkRptDoc::ChooseColumnFormula(QString& text, void* context, const QString& formula)
{
    auto* offered = static_cast<int*>(context);
    // The context is a counter owned by the caller: while it is 0 the given formula is returned
    // unasked and the counter set to 1. Later calls, and calls with no context, open the wizard.
    if (offered && *offered == 0) {
        *offered = 1;
        text = formula;
        return text;
    }
    CFunctionWizardDlg wizard;
    wizard.m_nContext = Book() == 2 ? 3 : 2;
    wizard.m_strFormula = formula;
    // Leaving the wizard other than by OK keeps the formula as it was.
    text = wizard.DoModal() == IDOK ? wizard.m_strFormula : formula;
    return text;
}

bool CCkRptDoc::UseStoredFormat(int part)
{
    // With a dynamic heading, part 3 is never taken from the store; the other parts are left to
    // the base class.
    if (part == 3 && m_bDynamicHeading)
        return false;
    return CKxDoc::UseStoredFormat(part);
}

// Limits the decimals of the totalled number columns, in the definition and in the loaded limits
// alike. Values are only lowered: a column with 1 decimal stays at 1 under unit 0 and falls to 0
// under the others.
void CCkRptDoc::CapDecimalsByUnit()
{
    const int limit = m_nAmountUnit == 0 ? 2 : 0;
    for (int i = 0; i < m_def.aColumns.size(); ++i) {
        if (!m_types.value(i).startsWith(QLatin1String("NUMBER")) || m_totals.value(i) != 1)
            continue;
        CFormItem& c = m_def.aColumns[i];
        c.nLess = qMin(c.nLess, limit);
        c.nMore = qMin(c.nMore, limit);
        if (i < m_minDecimals.size())
            m_minDecimals[i] = qMin(m_minDecimals[i], limit);
        if (i < m_maxDecimals.size())
            m_maxDecimals[i] = qMin(m_maxDecimals[i], limit);
    }
}

// Fills m_items per position, not per dimension, with the chart items in code order, parents
// before children. BuildRowsAtDepth relies on that order. It must run after the sums are made,
// since they decide on the "--" item.
void CCkRptDoc::LoadItems()
{
    QList<CCwPrj> groups;
    for (int p = 0; p < 6; ++p) {
        m_items[p].clear();
        const int d = m_columnOrder[p];
        if (d < 0 || d > 5)
            continue;
        QList<CCkRptItem>& items = m_items[p];
        const QStringList restrict = CkCodes(m_strRestrict[d]);
        CKxTabArray records;
        QString prefix;
        int levelLimit = 9;
        if (d == 5) {
            // Group value 1 means the chart of book 2; other values take book 1.
            const int book = m_groups[5] == 1 ? 2 : 1;
            CCwPrj(book).LoadByKey(m_pDb, book, QString(), &records, CKxTab::MATCH_DESCENDANTS, nullptr, 0);
        } else {
            if (m_groups[d] < 0)
                continue;
            prefix = QString::number(m_groups[d]);
            levelLimit = m_lowestLevel[d];
            // Lines without a code at this position, when the sums hold any.
            bool bare = false;
            // One sum with "--" in this dimension is enough to put a single bare item at the head
            // of the list.
            for (const CAuxLedgerSum& s : m_sums)
                bare = bare || s.K[d] == QLatin1String("--");
            if (bare)
                items.append({QStringLiteral("--"), QStringLiteral("*** *** ***"), 0});
            CCwPrj(-1).LoadByKey(m_pDb, -1, prefix, &records, CKxTab::MATCH_DESCENDANTS, nullptr, 0);
        }
        QStringList path;
        for (int r = 0; r < records.size(); ++r) {
            const QString code = records[r].CodeValue();
            // The group's own record comes back with its items and is no item itself.
            if (code == prefix)
                continue;
            // The path holds the ancestors of the current code, and its length is the level. For
            // 901, 90101, 902 the levels are 0, 1, 0: the third code drops both earlier ones. This
            // holds only while records arrive in code order.
            while (!path.isEmpty() && !code.startsWith(path.last()))
                path.removeLast();
            const int level = int(path.size());
            path.append(code);
            // Tested after the code joined the path, so records below the limit still find their
            // right level. The limit counts from 0: a limit of 3 lets four levels through.
            if (level > levelLimit)
                continue;
            bool wanted = restrict.isEmpty();
            // A restriction keeps the item, its descendants and its ancestors. With group 9 and
            // "0102", 90102 and 9010201 stay, and so does 901, which the tree needs as their
            // parent.
            for (const QString& c : restrict)
                wanted = wanted || code.startsWith(prefix + c) || (prefix + c).startsWith(code);
            if (!wanted)
                continue;
            items.append({code, records[r].NameValue(), level});
        }
    }
}

void CCkRptDoc::LoadData()
{
    // The guard lasts to the end of the method, so the sums, the items and the formulas are worked
    // out under the report's unit.
    CCurrentUnitGuard unit(GetUnitCode());
    CapDecimalsByUnit();
    CBusyWindow busy;
    m_sums.clear();
    CAuxLedgerQuery query;
    for (int d = 0; d < 5; ++d) {
        query.codes[d] = m_strRestrict[d];
        query.groups[d] = m_groups[d];
    }
    query.codes[5] = m_strRestrict[5];
    // Packs the auxiliary dimensions in display order, leaving out accounts and unused positions:
    // an order of 5, 0, 2 fills the slots with 0, 2.
    int shown = 0;
    for (int p = 0; p < 6; ++p) {
        if (m_columnOrder[p] >= 0 && m_columnOrder[p] < 5)
            query.shownSlots[shown++] = m_columnOrder[p];
    }
    query.dates[0] = m_strPeriod[0];
    query.dates[1] = m_strPeriod[1];
    query.includeUnreviewed = m_bUnreviewed != 0;
    query.ownLines = m_bBookRecords != 0;
    query.externalLines = m_bReportedRecords != 0;
    query.units[0] = m_strUnitFilters[0];
    query.units[1] = m_strUnitFilters[1];
    const int chart = m_groups[5];
    // A chart of -1 takes both books, 0 only the first, 1 only the second. Both calls get the same
    // list, which was cleared once above.
    if (chart == -1 || chart == 0) {
        CLedgerBookContext context(m_pDb, 1);
        context.SumAuxLedger(query, m_sums);
    }
    if (chart == -1 || chart == 1) {
        bool exists = false;
        // The second book's table may not exist; the report then goes on with what it has.
        if (m_pDb->TableExists(QStringLiteral("CWBOOK2"), &exists) && exists) {
            CLedgerBookContext context(m_pDb, 2);
            context.SumAuxLedger(query, m_sums);
        }
    }
    LoadItems();
    m_rows.clear();
    m_rowFlags.clear();
    // Looked up before the rows are built, which write the indented names into it; negative when
    // the column is absent.
    m_nNameColumn = FindValueColumn(kCkNameColumn);
    QString codes[6];
    int levels[6] = {0, 0, 0, 0, 0, 0};
    BuildRowsAtDepth(0, codes, levels);
    // Pruning has to come last, as it judges rows by the values that the formulas put in.
    EvaluateValueColumns();
    PruneEmptyRows();
}

// Tells whether at least one sum falls under the given codes. Positions without a code do not
// restrict, so a row is tested on its filled positions only.
bool CCkRptDoc::HasMatchingSums(const QString codes[6]) const
{
    for (const CAuxLedgerSum& s : m_sums) {
        bool all = true;
        for (int p = 0; p < 6 && all; ++p) {
            const int d = m_columnOrder[p];
            if (d < 0 || codes[p].isEmpty())
                continue;
            // Accounts must match exactly, auxiliary items by prefix: item 901 is matched by a sum
            // on 90102, while account 1001 is not matched by one on 100101.
            all = d == 5 ? s.KNO == codes[p] : s.K[d].startsWith(codes[p]);
        }
        if (all)
            return true;
    }
    return false;
}

// Adds a row for each item at this depth and, under leaf items, the rows of the next position, so
// m_rows ends up in tree order. The first unused position ends the nesting. The two arrays are
// shared by the whole recursion and hold the path to the current row.
void CCkRptDoc::BuildRowsAtDepth(int depth, QString codes[6], int levels[6])
{
    if (depth >= 6 || m_columnOrder[depth] < 0)
        return;
    const int d = m_columnOrder[depth];
    const QList<CCkRptItem>& items = m_items[depth];
    for (int i = 0; i < items.size(); ++i) {
        const CCkRptItem& x = items.at(i);
        codes[depth] = x.code;
        levels[depth] = d < 5 && x.code != QLatin1String("--") ? x.level : 0;
        // The codes of the outer positions are already set, so an item is skipped when it has no
        // sums within this branch, even if it has some elsewhere.
        if (m_skipEmpty[d] && !HasMatchingSums(codes))
            continue;
        QStringList row;
        QString flags;
        MakeEmptyRow(row, flags);
        for (int p = 0; p < 6; ++p)
            row[m_nShownColumns + p] = codes[p];
        if (m_nNameColumn >= 0) {
            // Two blanks for each position and each item level above: at depth 1 with levels 1 and
            // 2 the indent is 1+1+2 = 4, or 8 blanks.
            int indent = depth;
            for (int p = 0; p < 5; ++p)
                indent += levels[p];
            row[m_nNameColumn] = QString(2 * indent, u' ') + x.name;
        }
        FillRowCodeCells(row, x);
        m_rows.append(row);
        m_rowFlags.append(flags);
        // A parent item nests nothing; its leaf sub-items carry the next position.
        const bool parent = d < 5 && i + 1 < items.size() && items.at(i + 1).code.startsWith(x.code);
        // Of 901, 90101, 902 the first is a parent and gets only its own row, while 90101 and 902
        // carry the next position. Accounts are never treated as parents.
        if (!parent)
            BuildRowsAtDepth(depth + 1, codes, levels);
    }
    // Cleared so that the next row of an outer position does not carry a code from this one.
    codes[depth].clear();
    levels[depth] = 0;
}

// Fills the code cells for the row's deepest position only; the outer codes already stand in the
// rows above. Columns the format lacks are passed over.
void CCkRptDoc::FillRowCodeCells(QStringList& row, const CCkRptItem& item)
{
    int own = -1;
    // The filled positions are contiguous from 0, so the search can stop at the first gap.
    for (int p = 0; p < 6; ++p) {
        if (m_columnOrder[p] < 0 || row.value(m_nShownColumns + p).isEmpty())
            break;
        own = p;
    }
    if (own < 0)
        return;
    const int d = m_columnOrder[own];
    const QString code = row.value(m_nShownColumns + own);
    if (d == 5) {
        const int c = FindValueColumn(kCkAccountColumn);
        if (c >= 0)
            row[c] = code;
        return;
    }
    const int codeColumn = FindValueColumn(kCkCodeColumn + d);
    if (code == QLatin1String("--")) {
        const int level = FindValueColumn(CkLevelColumnId(d, 1));
        if (codeColumn >= 0)
            row[codeColumn] = code;
        if (level >= 0)
            row[level] = code;
        return;
    }
    const int L = item.level;
    // The first character is the group digit and is not shown; the code is indented by one blank
    // per level.
    if (codeColumn >= 0 && L < 6)
        row[codeColumn] = QString(L, u' ') + code.mid(1);
    if (L <= 5) {
        const int level = FindValueColumn(CkLevelColumnId(d, L + 1));
        if (level >= 0) {
            // The part of the code that follows the parent item's code.
            QString parent;
            // The longest item code that is a true prefix of this one is the direct parent.
            for (int i = 0; i < m_items[own].size(); ++i) {
                const QString& other = m_items[own].at(i).code;
                if (other.size() < code.size() && code.startsWith(other) && other.size() > parent.size())
                    parent = other;
            }
            // Item 90102 under 901 shows "02" in its level 2 column, while the code column shows "
            // 0102". A top item shows its code without the group digit.
            row[level] = L == 0 || parent.isEmpty() ? code.mid(1) : code.mid(parent.size());
        }
    }
}

// Works out the formula columns row by row with one calculator, which gets the codes of each row
// before its formulas run.
void CCkRptDoc::EvaluateValueColumns()
{
    CCkCaculate calc;
    calc.SetSums(&m_sums, m_columnOrder);
    calc.m_nAmountUnit = m_nAmountUnit;
    calc.m_nWildcardMode = m_pDb ? m_pDb->GetType() : 0;
    QList<int> columns;
    for (int n = 0; n < m_nShownColumns; ++n) {
        // n counts the shown columns, whereas kinds and formulas are kept by position in the
        // definition. An unknown position yields defaults and drops the column.
        const int position = m_columnPositions.value(n, -1);
        if (m_kinds.value(position) == 1 && !m_formulas.value(position).isEmpty())
            columns.append(n);
    }
    for (QStringList& row : m_rows) {
        calc.SetRowCodes(row.mid(m_nShownColumns, 6));
        for (int n : columns) {
            QString result;
            int type = 0;
            // A failed formula leaves the cell empty, and PruneEmptyRows counts that as no value.
            row[n] = calc.Calculate(m_formulas.value(m_columnPositions.value(n)), result, type) ? result : QString();
        }
    }
}

// Removes rows without any number, unless a row below still needs them as its heading or their
// dimension is set to show empty items.
void CCkRptDoc::PruneEmptyRows()
{
    QList<int> numbers;
    for (int n = 0; n < m_nShownColumns; ++n) {
        if (m_types.value(m_columnPositions.value(n)).startsWith(QLatin1String("NUMBER")))
            numbers.append(n);
    }
    const int base = m_nShownColumns;
    // Runs from the bottom up: children are gone before their parent is judged, so an emptied
    // branch disappears whole, and a removal does not shift the rows still to come.
    for (int r = int(m_rows.size()) - 1; r >= 0; --r) {
        const QStringList& row = m_rows.at(r);
        bool keep = false;
        // Any text counts as a value, a written 0 included.
        for (int n : numbers)
            keep = keep || !row.value(n).trimmed().isEmpty();
        // Rows stand in tree order: a row's descendants, if any remain, follow it at once.
        if (!keep && r + 1 < m_rows.size()) {
            // The next row is a descendant when it extends each code this row has; positions this
            // row leaves empty do not matter.
            bool descendant = true;
            for (int p = 0; p < 6 && descendant; ++p) {
                const QString& code = row.value(base + p);
                if (m_columnOrder[p] >= 0 && !code.isEmpty())
                    descendant = m_rows.at(r + 1).value(base + p).startsWith(code);
            }
            keep = descendant;
        }
        if (keep)
            continue;
        int deepest = -1;
        for (int p = 0; p < 6; ++p) {
            if (m_columnOrder[p] >= 0 && !row.value(base + p).isEmpty())
                deepest = p;
        }
        // The deepest filled position tells which item the row stands for, and so whose setting
        // applies. Rows and flags are parallel lists and must lose the same index.
        if (deepest < 0 || m_skipEmpty[m_columnOrder[deepest]]) {
            m_rows.removeAt(r);
            m_rowFlags.removeAt(r);
        }
    }
}

// The name of the dimension's group, or a numbered title when no group is set or its name is
// blank; dimension 0 gives 第1子目.
QString CCkRptDoc::DimensionTitle(int dimension) const
{
    QList<CCwPrj> groups;
    CCwPrj::GetAuxGroups(m_pDb, groups);
    const int g = m_groups[dimension];
    if (g >= 0) {
        for (const CCwPrj& group : groups) {
            if (group.CodeValue() == QString::number(g) && !group.NameValue().isEmpty())
                return group.NameValue();
        }
    }
    return QStringLiteral("第%1子目").arg(dimension + 1);
}

void CCkRptDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    definition.sName = QStringLiteral("××明细表");
    // Two heading rows let MakeDefaultHeadingBlocks put a joint block over the level numerals.
    definition.nTopNum = 2;
}

// Lays out the code columns in the order of the positions, then the name, then the value columns.
// The base class is called last, on the finished list.
void CCkRptDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    // The user's own value columns (ids of whole hundreds) replace the default ones.
    CFormDefinition stored(m_pDb, m_nTemplate, m_entry.nForm);
    stored.LoadFormulas(GetFormId());
    QList<CFormItem> own;
    for (const CFormItem& c : stored.aColumns) {
        if (c.nType % 100 == 0)
            own.append(c);
    }
    definition.aColumns.clear();
    for (int p = 0; p < 6; ++p) {
        const int d = m_columnOrder[p];
        if (d < 0 || d > 5)
            continue;
        if (d == 5) {
            definition.AddColumn(kCkAccountColumn, 505, 0, 0, QStringLiteral("会计\\科目/STRING/LEFT"));
            continue;
        }
        const QString title = DimensionTitle(d);
        definition.AddColumn(100 + kCkCodeColumn + d, 808, 0, 0, title + QStringLiteral("/STRING/LEFT/0010"));
        // The limit counts from 0 but the columns from 1: a lowest level of 3 gives columns 1 to
        // 4. Six is the most the column ids have room for.
        for (int k = 1; k <= m_lowestLevel[d] + 1 && k <= 6; ++k)
            definition.AddColumn(CkLevelColumnId(d, k), 202, 0, 0, QStringLiteral("%1%2级/STRING/MID/0010").arg(title).arg(k));
    }
    definition.AddColumn(100 + kCkNameColumn, 3030, 0, 0, QStringLiteral("名    称/STRING/LEFT/0000"));
    if (own.isEmpty()) {
        // With no columns of the user's, each account the condition selects gets a column with the
        // formula y(code). Their id 100 is a whole hundred too, so once stored they count as the
        // user's own.
        CCwPrj chart(Book());
        CKxTabArray accounts;
        chart.SelectRecords(m_pDb, Book(), QStringLiteral("Where CK<>'' And F=1"), QStringLiteral("Order By KNO"), &accounts);
        for (int a = 0; a < accounts.size(); ++a) {
            QString name = accounts[a].NameValue();
            name.replace(u'\\', u'/');
            definition.AddColumn(100, 1515, 0, 2,
                                 QStringLiteral("%1/NUMBER/RIGHT/1/0/y(%2)").arg(name, accounts[a].CodeValue()));
        }
    } else {
        for (const CFormItem& c : own)
            definition.aColumns.append(c);
    }
    CKxDoc::MakeDefaultColumns(definition);
}

int CCkRptDoc::GetColumnKind(const CFormDefinition& definition, int position)
{
    if (position < 0 || position >= definition.aColumns.size())
        return 2;
    // Compared modulo 100, since the name column is added as 130.
    return definition.aColumns[position].nType % 100 == kCkNameColumn ? 1 : 2;
}

void CCkRptDoc::MakeDefaultHeadingBlocks(CFormDefinition& definition)
{
    CKxDoc::MakeDefaultHeadingBlocks(definition);
    int first = -1;
    QList<int> found;
    // Fewer than two level columns need no joint block, and the base class's blocks are left as
    // they are.
    if (!CheckColumnsByList(definition, first, found, CkLevelColumnIds()) || found.size() < 2 || first < 0)
        return;
    const int H = definition.nTopNum;
    const int n = int(found.size());
    static const QString numerals = QStringLiteral("⑴⑵⑶⑷⑸⑹①②③④⑤⑥");
    for (CFormItem& block : definition.aBlocks) {
        // The block over exactly one of the level columns becomes its lower numeral block.
        if (block.Col1() == block.Col2() && block.Col1() >= first + 1 && block.Col1() <= first + n) {
            // Columns of blocks count from 1 and first from 0, hence the extra 1.
            const int id = found.at(block.Col1() - first - 1);
            const int level = id % 10;
            const int dimension = id / 10;
            // These are the id's tens, not the dimension number: 0 and 5 take the bracketed
            // numerals, the rest the circled ones. Id 53 becomes ⑶ and id 12 becomes ②.
            const int set = dimension == 0 || dimension == 5 ? 0 : 1;
            block.Set(block.Col1(), H / 2 + 1, block.Col2(), H, numerals.mid(set * 6 + qBound(1, level, 6) - 1, 1));
        }
    }
    // The joint block takes the upper half and the numerals the lower: with two heading rows, row
    // 1 and row 2. qMax keeps it one row high even when there is just one.
    definition.aBlocks.append(CFormItem(first + 1, 1, first + n, qMax(1, H / 2), QStringLiteral("科目")));
}

void CCkRptDoc::MakeDefaultHeadNotes(CFormDefinition& definition)
{
    QList<QPair<QString, QString>> notes;
    notes.append({QStringLiteral("编表单位"), QStringLiteral("编表单位：#co_name")});
    // A restriction gets a note only when its group is in use, so the number of notes varies from
    // 2 to 8 and the places are worked out below.
    if (m_groups[5] >= 0 && !m_strRestrict[5].isEmpty())
        notes.append({QStringLiteral("账户"), QStringLiteral("账户：(#cw_code)#cw_name")});
    for (int i = 1; i <= 5; ++i) {
        if (m_groups[i - 1] >= 0 && !m_strRestrict[i - 1].isEmpty()) {
            notes.append({QStringLiteral("第%1限制科目组").arg(i),
                          QStringLiteral("#fz_grp%1_name：(#fz%1_code)#fz%1_name").arg(i)});
        }
    }
    notes.append({QStringLiteral("金额单位"), QStringLiteral("金额单位：#jedw")});
    definition.aNotes.clear();
    const int n = int(notes.size());
    // (n - 1) / 2 is the last of the note lines, so the period stands level with the amount unit.
    definition.AddHeadNote(0, (n - 1) / 2, 45, 1, 0, QStringLiteral("报告期"), QStringLiteral("#report_time"));
    const int c = (n + 1) / 2;
    for (int j = 0; j < n; ++j) {
        const int s = n % 2 == 1 && j >= c ? j + 1 : j;
        definition.AddHeadNote(0, s % c, 70 * (s / c), 1, 0, notes[j].first, notes[j].second);
    }
    definition.AddHeadNote(1, 0, 50, 1, 0, QStringLiteral("页码"), QString());
    definition.AddHeadNote(1, 0, 51, 1, 0, QStringLiteral("套打页码"), QString());
    definition.AddHeadNote(1, 0, 0, 1, 0, QStringLiteral("主管"), QStringLiteral("会计主管：#co_manager"));
    definition.AddHeadNote(1, 0, 80, 1, 0, QStringLiteral("制表"), QStringLiteral("制表：#cur_opr_name"));
}

void CCkRptDoc::SetModulePrintVariables()
{
    SetPrintVariable(QStringLiteral("#report_time"),
                     FormatDateRangeText(m_strPeriod[0], m_strPeriod[1], QString(), 1), QStringLiteral("报告期"));
    SetPrintVariable(QStringLiteral("#jedw"), QString::fromUtf8(kCkUnitWords[qBound(0, m_nAmountUnit, 6)]),
                     QStringLiteral("金额单位"));
    // The account and the restricted items by their paths in the chart.
    auto pathOf = [this](int book, const QString& code, CKxTabArray& path) {
        // Several codes have no single path; the path stays empty and the names print blank.
        if (code.isEmpty() || code.contains(u';'))
            return;
        CCwPrj chart(book);
        CKxTabArray all;
        chart.LoadByKey(m_pDb, book, code, &all, CKxTab::MATCH_KEY, nullptr, 0);
        if (all.size() == 0)
            return;
        // Every stored prefix of the code, from the top down.
        for (int len = 1; len <= code.size(); ++len) {
            // Not every prefix is a record: for 90102 the lengths 1 to 5 are tried, and only
            // stored ones such as 9, 901 and 90102 join the path.
            CKxTabArray one;
            if (CCwPrj(book).LoadByKey(m_pDb, book, code.left(len), &one, CKxTab::MATCH_KEY, nullptr, 0) > 0
                && one.size() > 0)
                path.Add(one[0]);
        }
    };
    CKxTabArray accountPath;
    SetPrintVariable(QStringLiteral("#cw_code"), m_strRestrict[5], QStringLiteral("账户代码"));
    pathOf(m_groups[5] == 1 ? 2 : 1, m_strRestrict[5], accountPath);
    // -1 when there is no single known account; the names, path codes and levels below then come
    // out empty.
    const int last = accountPath.size() - 1;
    SetPrintVariable(QStringLiteral("#cw_name"), last >= 0 ? accountPath[last].NameValue() : QString(),
                     QStringLiteral("账户名称"));
    QStringList names;
    for (int k = 0; k <= last; ++k)
        names.append(accountPath[k].NameValue());
    SetPrintVariable(QStringLiteral("#cw_allname"), names.join(u'-'), QStringLiteral("账户全名"));
    for (int L = 1; L <= 9; ++L) {
        SetPrintVariable(QStringLiteral("#cw%1_code").arg(L), L - 1 <= last ? accountPath[L - 1].CodeValue() : QString(),
                         QStringLiteral("%1级账户码").arg(L));
        SetPrintVariable(QStringLiteral("#cw%1_name").arg(L), L - 1 <= last ? accountPath[L - 1].NameValue() : QString(),
                         QStringLiteral("%1级账户名").arg(L));
    }
    for (int i = 1; i <= 5; ++i) {
        const int g = m_groups[i - 1];
        const QString& restrict = m_strRestrict[i - 1];
        SetPrintVariable(QStringLiteral("#fz_grp%1_code").arg(i), g >= 0 ? QString::number(g) : QString(),
                         QStringLiteral("第%1限制科目组组码").arg(i));
        QString groupName = QStringLiteral("第%1组辅助科目").arg(i);
        if (g >= 0) {
            CKxTabArray group;
            if (CCwPrj(-1).LoadByKey(m_pDb, -1, QString::number(g), &group, CKxTab::MATCH_KEY, nullptr, 0) > 0
                && group.size() > 0)
                groupName = group[0].NameValue();
        }
        SetPrintVariable(QStringLiteral("#fz_grp%1_name").arg(i), groupName, QStringLiteral("第%1限制科目组组名").arg(i));
        CKxTabArray path;
        // An empty restriction must not get the group digit in front: "9" alone would find the
        // group record and print its name as the item's.
        if (g >= 0)
            pathOf(-1, restrict.isEmpty() || restrict.contains(u';') ? QString() : QString::number(g) + restrict, path);
        const int end = path.size() - 1;
        SetPrintVariable(QStringLiteral("#fz%1_code").arg(i), g >= 0 ? restrict : QString(),
                         QStringLiteral("第%1限制科目组科目码").arg(i));
        SetPrintVariable(QStringLiteral("#fz%1_name").arg(i), end >= 0 ? path[end].NameValue() : QString(),
                         QStringLiteral("第%1限制科目组科目名").arg(i));
        QStringList all;
        // Starts at 1 because entry 0 is the group record. The account path has no such record, so
        // there level L is entry L - 1.
        for (int k = 1; k <= end; ++k)
            all.append(path[k].NameValue());
        SetPrintVariable(QStringLiteral("#fz%1_allname").arg(i), all.join(u'-'),
                         QStringLiteral("第%1限制科目组科目全名").arg(i));
        for (int L = 1; L <= 9; ++L) {
            // Level 1 is the first item level below the group record.
            const bool has = L <= end;
            SetPrintVariable(QStringLiteral("#fz%1%2_code").arg(i).arg(L), has ? path[L].CodeValue() : QString(),
                             QStringLiteral("第%1限制科目组%2级科目码").arg(i).arg(L));
            SetPrintVariable(QStringLiteral("#fz%1%2_name").arg(i).arg(L), has ? path[L].NameValue() : QString(),
                             QStringLiteral("第%1限制科目组%2级科目名").arg(i).arg(L));
        }
    }
}

void CCkRptDoc::GetCommandText(int command, bool& remove, QString& text)
{
    CKxDoc::GetCommandText(command, remove, text);
    // Overrides the base class's answer only for a real series; with a single report its answer
    // stands.
    if (SeriesLength() >= 2 && (command == ID_CKRPT_PREVIOUS || command == ID_CKRPT_NEXT)) {
        remove = false;
        text = command == ID_CKRPT_PREVIOUS ? QStringLiteral("上一张") : QStringLiteral("下一张");
    }
}

void CCkRptDoc::SaveOpenMode()
{
    // The template is brought up to date first, so the base class finds the current choices there.
    if (m_pTemplate)
        m_pTemplate->m_openModes = GetOpenTexts();
    CKxDoc::SaveOpenMode();
}

// ===== The view ==================================================================================

CCkRptView::CCkRptView(QWidget* parent) : CForthView(parent) {}
CCkRptView::~CCkRptView() = default;

// Null when the view has no document or one of another type; callers check for it.
CCkRptDoc* CCkRptView::GetCkDoc() const
{
    return dynamic_cast<CCkRptDoc*>(GetKxDoc());
}

void CCkRptView::ResetView()
{
    // Set again on each reset, before the base class runs, so the report keeps its one total row.
    if (CKxDoc* doc = GetKxDoc())
        doc->m_nTotalRows = 1;
    CForthView::ResetView();
}

void CCkRptView::OnPrepareContextMenu(QMenu* menu)
{
    // Both entries and the separator go in before the same anchor, so they appear in the order
    // they are inserted.
    QAction* before = LedgerMenuAnchor(menu);
    const struct
    {
        int id;
        const char* text;
    } items[] = {{ID_CKRPT_PREVIOUS, "上一张单据\tCtrl+PaUp"}, {ID_CKRPT_NEXT, "下一张单据\tCtrl+PaDn"}};
    for (const auto& item : items) {
        auto* action = new QAction(QString::fromUtf8(item.text), menu);
        action->setData(item.id);
        action->setEnabled(IsCommandEnabled(item.id));
        menu->insertAction(before, action);
    }
    menu->insertSeparator(before);
}

bool CCkRptView::IsCommandEnabled(int command)
{
    CCkRptDoc* doc = GetCkDoc();
    switch (command) {
    case ID_CKRPT_PREVIOUS: return doc && doc->SeriesLength() > 1 && doc->m_nCurrent > 0;
    case ID_CKRPT_NEXT: return doc && doc->SeriesLength() > 1 && doc->m_nCurrent < doc->SeriesLength() - 1;
    default: return CForthView::IsCommandEnabled(command);
    }
}

bool CCkRptView::OnCommand(int command)
{
    CCkRptDoc* doc = GetCkDoc();
    switch (command) {
    case ID_CKRPT_PREVIOUS:
    case ID_CKRPT_NEXT:
        if (doc && IsCommandEnabled(command)) {
            // The index moves first, so that the command passed on works with the new entry.
            // IsCommandEnabled has already ruled out a step past either end.
            doc->m_nCurrent += command == ID_CKRPT_NEXT ? 1 : -1;
            CForthView::OnCommand(43028);
        }
        // Also handled when there is nowhere to go, so the base class does not see these two
        // commands.
        return true;
    case 57607: PrintSeries(false); return true;
    case 43400: PrintSeries(true); return true;
    default: return CForthView::OnCommand(command);
    }
}

// Ctrl with PageUp or PageDown is taken even at the end of a series, so the key does not scroll
// the page instead.
void CCkRptView::keyPressEvent(QKeyEvent* e)
{
    if ((e->modifiers() & Qt::ControlModifier) && (e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown)) {
        OnCommand(e->key() == Qt::Key_PageUp ? ID_CKRPT_PREVIOUS : ID_CKRPT_NEXT);
        e->accept();
        return;
    }
    CForthView::keyPressEvent(e);
}

// Adds only leaf rows to the totals. A parent item covers the same sums as the rows below it, so
// adding both would count them twice.
void CCkRptView::AddRowToTotals(int row, QList<double>& sums)
{
    CCkRptDoc* doc = GetCkDoc();
    if (!doc || row < 0 || row >= doc->m_rows.size())
        return;
    const int base = doc->m_nShownColumns;
    // The last row has nothing below it. Any other is a leaf once the next row fails to extend one
    // of its codes: 901 before 90101 is none, 90101 before 902 is one.
    bool leaf = row == doc->m_rows.size() - 1;
    for (int p = 0; p < 6 && !leaf; ++p) {
        const QString code = doc->m_rows[row].value(base + p);
        if (doc->m_columnOrder[p] >= 0 && !code.isEmpty() && !doc->m_rows[row + 1].value(base + p).startsWith(code))
            leaf = true;
    }
    if (!leaf)
        return;
    // Bounded by both lists; a column counts when it is a number or has a formula, and is marked
    // for totalling.
    for (int n = 0; n < doc->m_nShownColumns && n < sums.size(); ++n) {
        const int p = doc->m_columnPositions.value(n, -1);
        const bool counted = doc->m_types.value(p).startsWith(QLatin1String("NUMBER")) || !doc->m_formulas.value(p).isEmpty();
        if (counted && doc->m_totals.value(p) == 1)
            sums[n] += TextToDouble(doc->m_rows[row].value(n));
    }
}

// Prints the whole series, starting with the current report. A single report, or no document, goes
// straight to the base class.
void CCkRptView::PrintSeries(bool overprint)
{
    CCkRptDoc* doc = GetCkDoc();
    const int command = overprint ? 43400 : 57607;
    m_bDirectPrint = 0;
    const int n = doc ? doc->SeriesLength() : 0;
    if (n <= 1) {
        CForthView::OnCommand(command);
    } else {
        for (int k = 0; k < n; ++k) {
            if (!KxRunFormViewPrintCommand(this, command))
                break;
            // The flag is 0 for the first report and 1 for the later ones; it goes back to 0 at
            // the end, also after a break.
            m_bDirectPrint = 1;
            // Wraps round, so after n reports the index is where it began: with n = 3 and current
            // 1, the order is 1, 2, 0 and then 1 again. If a print fails, the loop stops with that
            // report current.
            doc->m_nCurrent = (doc->m_nCurrent + 1) % n;
            CForthView::OnCommand(43028);
        }
    }
    m_bDirectPrint = 0;
}

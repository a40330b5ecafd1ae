/*
 * Builds the summary table of stock documents: one row for each KNO group, with a block of figures
 * for the period and one for the year to date, and optionally prices. LoadData sets the order:
 * totals are queried first, prices are read for those records, rows are filled from both, and rows
 * without values are dropped last. Rows, flags, records and price lists are tied together by index
 * alone, so whatever moves or removes a row must do the same in all of them.
 */
#include "ChRptDoc.h"

#include "CurrentUnitGuard.h"
#include "FormDefinition.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "StockLedgerPages.h"

#include <algorithm>
#include <memory>

namespace {

// Amounts up to this size count as zero when rows are dropped.
constexpr double kNil = 1e-7;

} // namespace

CChRptDoc::CChRptDoc() { m_nListMode = 2; }

void CChRptDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    // The list's form with "汇总表" for "明细表" and two heading rows.
    CChMxbDoc::MakeDefaultDefinition(definition);
    definition.nTopNum = 2;
    // Cuts exactly three characters, so the inherited name must end in a three-character word.
    definition.sName.chop(3);
    definition.sName += QStringLiteral("汇总表");
}

void CChRptDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    AddSequenceColumn(definition);
    AddItemColumns(definition);
    AddQuantityAmountColumns(definition, 20);
    AddQuantityAmountColumns(definition, 30);
    if (HasPriceColumns()) {
        const QString side = m_nDocSign > 0 ? QStringLiteral("采\\购") : QStringLiteral("销\\售");
        definition.AddColumn(160, 1214, 2, 6, QStringLiteral("末笔") + side + QStringLiteral("单价/NUMBER/RIGHT/0010/0/"));
        definition.AddColumn(161, 1214, 2, 6, QStringLiteral("期末库\\存单价/NUMBER/RIGHT/0010/0/"));
    }
    MarkValueColumns(definition);
}

void CChRptDoc::MakeDefaultHeadingBlocks(CFormDefinition& definition)
{
    CChMxbDoc::MakeDefaultHeadingBlocks(definition);
    const int rows = definition.nTopNum;
    if (rows < 2 || m_nListMode != 2)
        return;
    QList<int> period, total;
    for (int id = 20; id < 30; ++id)
        period.append(id);
    for (int id = 30; id < 40; ++id)
        total.append(id);
    int first[2] = {-1, -1};
    QList<int> found[2];
    CheckColumnsByList(definition, first[0], found[0], period);
    CheckColumnsByList(definition, first[1], found[1], total);
    // A group heading is made only if both groups show at least two columns; otherwise the
    // headings stay as the base class made them.
    if (found[0].size() < 2 || found[1].size() < 2)
        return;
    // With two heading rows half is 1: the group words take row 1 and the column headings below
    // them get row 2. Columns outside both groups keep their blocks unchanged.
    const int half = rows / 2;
    // The shown positions (from 1) of each block's columns.
    QList<int> columns[2];
    for (int b = 0; b < 2; ++b)
        for (int id : std::as_const(found[b]))
            columns[b].append(FindValueColumn(id, &definition) + 1);
    for (CFormItem& block : definition.aBlocks) {
        if (columns[0].contains(block.Col1()) || columns[1].contains(block.Col1()))
            block.nFact = half + 1;
    }
    const QString words[2] = {QStringLiteral("本期数"), QStringLiteral("年初至期末累计数")};
    for (int b = 0; b < 2; ++b) {
        // The heading runs from the lowest to the highest shown position of its group; columns at
        // 4, 5 and 6 give a block from 4 to 6.
        const auto [low, high] = std::minmax_element(columns[b].cbegin(), columns[b].cend());
        definition.aBlocks.append(CFormItem(*low, 1, *high, half, words[b]));
    }
}

void CChRptDoc::GetCommandText(int command, bool& remove, QString& text)
{
    CChMxbDoc::GetCommandText(command, remove, text);
    if (command == 43044) {
        text = QStringLiteral("查存货账");
        // Set after the base call, so the command stays even where the base class would remove it.
        remove = false;
    }
}

bool CChRptDoc::BuildRows()
{
    // Cleared before the date check, so a failure leaves no records of an earlier run. Going by
    // the column blocks, m_records holds the period and m_periodRecords, despite its name, the
    // year to date.
    m_records.clear();
    m_periodRecords.clear();
    // Without 至 the period is its start alone; the year to date runs up to the period's end.
    const QString dates[2] = {m_dateRange[0], m_dateRange[1].isEmpty() ? m_dateRange[0] : m_dateRange[1]};
    if (dates[0].isEmpty() || BuildQueryCondition().isEmpty()) {
        KxError(QStringLiteral("日期不正确！"));
        return false;
    }
    const bool done = m_bFlowStepDone != 0;
    QString where = CStockDocEngine::BuildDocFilter(m_nDocKind, m_nDocSign, m_condRecord, &m_nFlowStep, &done,
                                                    &m_sFlowOperator, GetUnitCode(), m_pDb);
    QVariantList params;
    // The line filter loses its first five characters and is joined on with " And", which relies
    // on a lead-in of that length. Its placeholders are filled from params, so text and params
    // must go to the query together.
    const QString lines = BuildStockLineFilterRange(&params, 0, QString(), QString(), m_sItemClass, m_sItemCategory,
                                                    QString(), QString(), QString(), QString(), QString(), m_pDb);
    where += QStringLiteral(" And") + lines.mid(5);
    if (CStockDocEngine::QueryGroupedPeriodTotals(m_pDb, m_nDocClass, QStringLiteral("KNO"), dates, where, &m_records,
                                                  &m_periodRecords, params)
        < 0) {
        m_records.clear();
        m_periodRecords.clear();
        return false;
    }
    return true;
}

// Goes straight to CKxDoc, past the direct base class.
void CChRptDoc::Refresh() { CKxDoc::Refresh(); }

void CChRptDoc::ReadPrices()
{
    // Lists 0 and 1 take the last unit prices, 2 and 3 the average costs. All are emptied first,
    // and a pair is filled only if its column is shown; when a query fails its pair is emptied
    // again, so no partial prices remain.
    for (QList<double>& values : m_summaryValues)
        values.clear();
    if (!HasPriceColumns())
        return;
    const QString last = m_dateRange[1].isEmpty() ? m_dateRange[0] : m_dateRange[1];
    if (ShownColumn(60) >= 0
        && !CStockDocEngine::QueryLastUnitPrices(m_pDb, m_nDocSign, last, m_records, &m_summaryValues[0],
                                                 &m_summaryValues[1])) {
        m_summaryValues[0].clear();
        m_summaryValues[1].clear();
    }
    if (ShownColumn(61) >= 0) {
        CStockDocEngine scope;
        scope.CHZ = m_sItemClass;
        scope.CHD = m_sItemCategory;
        if (!scope.QueryAverageUnitCosts(m_pDb, last, m_condRecord.LNO, GetUnitCode(), m_records, &m_summaryValues[2],
                                         &m_summaryValues[3])) {
            m_summaryValues[2].clear();
            m_summaryValues[3].clear();
        }
    }
}

void CChRptDoc::LoadData()
{
    CKxBusyCursor busy;
    // The report's unit is made current only while loading; the guard lives to the end of the
    // method and so covers all the queries. Without a unit code none is created.
    std::unique_ptr<CCurrentUnitGuard> unit;
    if (!GetUnitCode().isEmpty())
        unit = std::make_unique<CCurrentUnitGuard>(GetUnitCode());
    // The result is not tested, because after a failure both record arrays are empty and the steps
    // below work from those.
    BuildRows();
    ReadPrices();
    FillRowsFromRecords();
    RemoveRowsWithoutValues();
}

void CChRptDoc::RemoveRowsWithoutValues()
{
    const ColumnTable bulk(this);
    QList<int> values;
    for (int id = 20; id < 40; ++id)
        values.append(id);
    values << 60 << 61;
    QList<int> shown;
    for (int id : std::as_const(values))
        if (Shown(id) >= 0)
            shown.append(id);
    // The rows, their records and their prices go together: a drill-down reads the row's record.
    int kept = 0;
    for (int r = 0; r < m_rows.size(); ++r) {
        bool any = false;
        for (int id : std::as_const(shown)) {
            // Columns 20 and 30 are judged by NU in the record, the others by the number in the
            // cell text. Only shown columns count, and a price alone is enough to keep a row.
            if (id % 10 == 0 && id < 40) {
                const CStockDocEngineArray& block = id < 30 ? m_records : m_periodRecords;
                any = r < block.size() && qAbs(block[r].NU) > kNil;
            } else {
                any = qAbs(TextToDouble(m_rows[r].value(Shown(id)))) > kNil;
            }
            if (any)
                break;
        }
        if (!any)
            continue;
        // Kept rows move up in place; kept never passes r, so no unread row is overwritten. If row
        // 1 of four is empty, row 2 goes to 1, row 3 to 2, and three remain.
        if (kept != r) {
            m_rows[kept] = m_rows[r];
            m_rowFlags[kept] = m_rowFlags[r];
            if (r < m_records.size())
                m_records[kept] = m_records[r];
            if (r < m_periodRecords.size())
                m_periodRecords[kept] = m_periodRecords[r];
            for (QList<double>& v : m_summaryValues)
                if (r < v.size())
                    v[kept] = v[r];
        }
        ++kept;
    }
    m_rows.resize(kept);
    m_rowFlags.resize(kept);
    const auto cut = [kept](auto& list) {
        // Only ever shortens: a plain resize would fill an empty price list with zeros, as if
        // prices had been read.
        if (list.size() > kept)
            list.resize(kept);
    };
    cut(m_records);
    cut(m_periodRecords);
    for (QList<double>& v : m_summaryValues)
        cut(v);
}

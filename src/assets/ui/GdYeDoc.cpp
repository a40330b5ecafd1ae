/*
 * Builds a report with one row per asset, from balances loaded under the report's conditions. The
 * column set is defined first, with runs of breakdown columns per classification table, and group
 * headings are laid over those runs. Loading then finds which breakdown columns are shown, sums
 * the asset's lines into them and fills card and class columns at the end. The view opens the
 * detail ledger from the asset code hidden behind the shown cells.
 */
#include "GdYeDoc.h"

#include "GdLb.h"
#include "GdReportData.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxTabArray.h"
#include "KxText.h"

void CGdYeDoc::GetCommandText(int command, bool& remove, QString& text)
{
    CGdBaseDoc::GetCommandText(command, remove, text);
    if (command == 43043) {
        remove = false;
        text = QStringLiteral("查账");
    }
}

void CGdYeDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    AddAssetColumns(definition, 1);
    AddClassColumns(definition, 10);
    AddQuantityColumns(definition, 45);
    AddLifeColumns(definition, true, 50);
    AddClassBreakdownColumns(definition, 0, 180);
    AddClassBreakdownColumns(definition, 1, 90);
    AddRemarkColumn(definition, false, 9);
    CKxDoc::MakeDefaultColumns(definition);
}

void CGdYeDoc::MakeDefaultHeadingBlocks(CFormDefinition& definition)
{
    CKxDoc::MakeDefaultHeadingBlocks(definition);
    // The group headings take a heading row of their own, so a form with fewer than two gets none.
    if (definition.nTopNum < 2)
        return;
    // Positions in this list count just the columns of type 100 and up; the block indexes and
    // heading spans below rely on that count.
    QList<int> shown;
    for (const CFormItem& c : std::as_const(definition.aColumns)) {
        if (c.nType >= 100)
            shown.append(c.nType);
    }
    for (int kind = 0; kind <= 6; ++kind) {
        int variant = 0;
        const auto table = GetGdItemTableClass(kind, &variant);
        if (!table)
            continue;
        const QString caption = table->GetCaption(variant).mid(4);
        for (int figure = 0; figure < 2; ++figure) {
            // For kind 2 the original values have type 183 and the depreciation 193.
            const int id = (figure ? 91 : 81) + kind + 100;
            const int start = int(shown.indexOf(id));
            if (start < 0)
                continue;
            // With shown types 180, 181, 181, 181, 190, id 181 starts at 1 and runs for 3: blocks
            // 1 to 3 are changed and the heading spans columns 2 to 4, counted from one.
            int length = 0;
            while (start + length < shown.size() && shown[start + length] == id)
                ++length;
            for (int k = start; k < start + length && k < definition.aBlocks.size(); ++k)
                definition.aBlocks[k].nFact = 2;
            const QString words = (figure ? QStringLiteral("累计折旧") : QStringLiteral("原值")) +
                                  FormatString("(按%s列示)", caption);
            definition.aBlocks.append(CFormItem(start + 1, 1, start + length, 1, words));
        }
    }
}

void CGdYeDoc::LoadData()
{
    QList<GdBalanceRow> assets;
    // A failed load returns before the rows are cleared, so the earlier report stays.
    if (!LoadGdBalances(m_pDb, Conditions(), assets)) {
        KxError(m_pDb->LastError());
        return;
    }
    m_rows.clear();
    m_rowFlags.clear();
    // A negative position means that the total has no shown column; the loop below then skips it.
    const int totalAt[2] = {FindValueColumn(80), FindValueColumn(90)};
    // The shown item columns: position, kind, figure and item code (the column's last part
    // up to its first blank).
    struct ItemColumn
    {
        int position;
        int kind;
        bool depreciation;
        QString code;
    };
    QList<ItemColumn> items;
    const bool national = UsesNationalCategories();
    for (int c = 0; c < m_nShownColumns; ++c) {
        const CFormItem& column = m_def.aColumns[m_columnPositions[c]];
        // The hundred is dropped: type 193 becomes 93, the depreciation of kind 2, and 183 becomes
        // 83, its original value.
        const int id = column.nType % 100;
        const bool depreciation = id >= 91 && id <= 97;
        if (!(id >= 81 && id <= 87) && !depreciation)
            continue;
        const int kind = id - (depreciation ? 91 : 81);
        // Without national categories the kind 1 cells stay as MakeEmptyRow left them.
        if (kind == 1 && !national)
            continue;
        const QString last = column.sFormula.section(u'/', -1);
        items.append({c, kind, depreciation, last.section(u' ', 0, 0)});
    }
    // totals gets one record per row, in row order, while lines pools the use lines of the assets.
    CGdBusinessArray totals, lines;
    for (const GdBalanceRow& asset : std::as_const(assets)) {
        QStringList row;
        QString flags;
        MakeEmptyRow(row, flags);
        row[m_nShownColumns] = asset.totals.KNO;
        if (totalAt[0] >= 0)
            row[totalAt[0]] = DoubleToText(asset.MY0);
        if (totalAt[1] >= 0)
            row[totalAt[1]] = DoubleToText(asset.MY1);
        for (const ItemColumn& item : std::as_const(items))
            row[item.position] = DoubleToText(SumGdLinesByCode(asset.lines, item.kind, item.code, item.depreciation));
        m_rows.append(row);
        m_rowFlags.append(flags);
        totals.append(asset.totals);
        lines += asset.lines;
    }
    FillCardColumns(0, totals, GetUnitCode(), false);
    for (int kind = 0; kind <= 6; ++kind)
        FillClassColumns(kind, 10 + kind, 0, lines);
}

// ===== The view ==================================================================================

CGdYeView::CGdYeView(QWidget* parent) : CGdBaseView(parent)
{
}

CGdYeView::~CGdYeView() = default;

int CGdYeView::ShowCurrentCellChoices()
{
    // Index 0 is the hidden cell in which LoadData stored the asset code.
    OpenDetailLedger(0);
    return 1;
}

bool CGdYeView::OnCommand(int id)
{
    if (id == 43043) {
        OpenDetailLedger(0);
        return true;
    }
    return CGdBaseView::OnCommand(id);
}

/*
 * Loads and lays out the stock balance report and its period variants, and opens the item ledger
 * from their view. The conditions live in the template's m_openModes as a list read by position:
 * LoadOpenParams copies them to the members, AskConditions lets the user change them, and
 * SaveOpenMode writes them back in the same order. LoadRows then queries CStockDocEngine with
 * those members and places figures by value-column number, which is a group base plus a kind: 0
 * quantity, 1 price, 2 to 4 amounts. MakeDefaultColumns has to hand out the same numbers that
 * LoadRows looks up. CChFseDoc keeps this path but replaces the dialog number, columns and query.
 */
#include "ChYeDoc.h"

#include "AccountingPeriods.h"
#include "BusyWindow.h"
#include "ChCatalogue.h"
#include "ChCodeTables.h"
#include "ChYeDlg.h"
#include "FormDefinition.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxDocTemplate.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxText.h"
#include "StockDocEngine.h"
#include "StockReportVocabulary.h"

#include <QKeyEvent>
#include <QMenu>

namespace {

// One runner serves every report document in the process. The local static is built on first use,
// so it does not depend on the order in which other statics are set up.
CChYeDoc::ConditionRunner& YeRunnerSlot()
{
    static CChYeDoc::ConditionRunner runner;
    return runner;
}

QStringList& YeNoParameters()
{
    static QStringList none;
    return none;
}

// Year, month and the rest of a date code.
void YeSplitDate(const QString& code, QString& year, QString& month, QString& day)
{
    // "20240315" gives "2024", "03" and "15"; a month code such as "202403" leaves the day empty,
    // and joining the three parts again restores the same code.
    year = code.left(4);
    month = code.mid(4, 2);
    day = code.mid(6);
}

} // namespace

CChYeDoc::CChYeDoc() = default;
CChYeDoc::~CChYeDoc() = default;

// The caller gets the old runner back so that it can put it in again afterwards; passing an empty
// function brings back the real dialog.
CChYeDoc::ConditionRunner CChYeDoc::SetConditionRunner(ConditionRunner runner)
{
    ConditionRunner previous = std::move(YeRunnerSlot());
    YeRunnerSlot() = std::move(runner);
    return previous;
}

// The result is a reference into the template, so a caller that assigns to it changes the
// parameters the template keeps.
QStringList& CChYeDoc::Parameters()
{
    if (!m_pTemplate) {
        YeNoParameters().clear();
        return YeNoParameters();
    }
    return m_pTemplate->m_openModes;
}

// ===== Opening ===================================================================================

void CChYeDoc::LoadOpenParams()
{
    m_nExtraCells = 1;
    m_nTotalRows = 1;
    nItemKey = 0;
    QStringList& texts = Parameters();
    // A list of another length is dropped whole: its positions cannot be trusted.
    if (texts.size() != kParameterCount) {
        // texts refers to the template's own list, so the defaults are stored there too. Both
        // period ends become the same month, the first six characters of the normalized date code;
        // the other five entries stay empty.
        texts = QStringList(kParameterCount, QString());
        texts[0] = texts[1] = CAccountingPeriods::NormalizeDateCode(QString()).left(6);
    }
    sPeriod[0] = texts[0];
    sPeriod[1] = texts[1];
    // Position 1 serves both as the single time of the balance report and as the end of the
    // period.
    sTime = texts[1];
    sWarehouse = texts[2];
    sClass = texts[3];
    sCategory = texts[4];
    sCustomerGroup = texts[5];
    nLedgerKind = TextToInt(texts[6]);
    // These are the settings of the plain balance report. CChFseDoc overrides the dialog number
    // and the range flag in its RunOpenDialog, which therefore has to run after this.
    nDialogId = 834;
    bPeriodRange = 0;
    bWarehouseLedger = 1;
}

// The order must match the positions read in LoadOpenParams, and the count must stay
// kParameterCount, or the next opening drops the whole list. Position 1 is written from sTime,
// which CChFseDoc sets to the period end once its dialog is accepted.
void CChYeDoc::SaveOpenMode()
{
    if (m_pTemplate)
        m_pTemplate->m_openModes = {sPeriod[0],     sTime, sWarehouse, sClass, sCategory,
                                    sCustomerGroup, QString::number(nLedgerKind)};
    CPchDoc::SaveOpenMode();
}

bool CChYeDoc::CanOpen(int)
{
    return RunOpenDialog();
}

bool CChYeDoc::RunOpenDialog()
{
    return AskConditions();
}

// The members are the dialog's input and, only after OK, its output; a cancelled dialog leaves
// them as they were. An installed runner replaces all of this and has to set the document's
// members itself.
bool CChYeDoc::AskConditions()
{
    if (YeRunnerSlot())
        return YeRunnerSlot()(this);
    CChYeDlg dlg(m_pDb, nDialogId);
    dlg.m_strCaption = sDialogTitle;
    dlg.m_nSign = nSign;
    dlg.m_strWarehouse = sWarehouse;
    dlg.m_strClass = sClass;
    dlg.m_strCategory = sCategory;
    dlg.m_strCustomerGroup = sCustomerGroup;
    dlg.m_nLedgerKind = nLedgerKind;
    dlg.m_bWarehouseLedger = bWarehouseLedger;
    dlg.m_bRange = bPeriodRange;
    YeSplitDate(sTime, dlg.m_strYear, dlg.m_strMonth, dlg.m_strDay);
    YeSplitDate(sPeriod[0], dlg.m_strYear1, dlg.m_strMonth1, dlg.m_strDay1);
    YeSplitDate(sPeriod[1], dlg.m_strYear2, dlg.m_strMonth2, dlg.m_strDay2);
    if (dlg.DoModal() != IDOK)
        return false;
    sWarehouse = dlg.m_strWarehouse;
    sClass = dlg.m_strClass;
    sCategory = dlg.m_strCategory;
    sCustomerGroup = dlg.m_strCustomerGroup;
    nLedgerKind = dlg.m_nLedgerKind;
    sTime = dlg.m_strYear + dlg.m_strMonth + dlg.m_strDay;
    sPeriod[0] = dlg.m_strYear1 + dlg.m_strMonth1 + dlg.m_strDay1;
    sPeriod[1] = dlg.m_strYear2 + dlg.m_strMonth2 + dlg.m_strDay2;
    return true;
}

// ===== Form defaults =============================================================================

void CChYeDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    definition.sName = QStringLiteral("存货余额表");
    definition.nOpen = 0;
    definition.nTopNum = 2;
}

// The value columns are numbered from 20, the base LoadRows searches. Only as many kinds are added
// as GetReportValueColumnCount allows; the loader skips the kinds it cannot find.
void CChYeDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    AddSequenceColumn(definition);
    AddItemColumns(definition, 1);
    const int kinds = GetReportValueColumnCount(m_pDb);
    for (int i = 0; i < kinds; ++i)
        AddValueColumn(definition, i, 20 + i, 1, QString());
    CKxDoc::MakeDefaultColumns(definition);
}

// The # names are placeholders that SetPrintVariables fills, so a name changed here must be
// changed there as well.
void CChYeDoc::MakeDefaultHeadNotes(CFormDefinition& definition)
{
    definition.aNotes.clear();
    definition.AddHeadNote(0, 0, 45, 1, 0, QStringLiteral("时间"), QStringLiteral("#ch_time"));
    definition.AddHeadNote(0, 0, 0, 1, 0, QStringLiteral("仓库"), QStringLiteral("仓库：#ch_lb"));
    definition.AddHeadNote(0, 0, 70, 1, 0, QStringLiteral("类组"), QStringLiteral("类组：#ch_ch"));
    SetPageFootFields(definition.aNotes);
}

void CChYeDoc::SetPrintVariables()
{
    SetPrintVariable(QStringLiteral("#ch_time"), FormatDateRangeText(sTime, sTime, QString(), 1),
                     QStringLiteral("时间"));
    const QString unit = GetUnitCode();
    // The code itself is the fallback text: it is printed when no category record is found for it.
    // The warehouse below is handled the same way.
    QString group = sCategory;
    if (!sCategory.isEmpty()) {
        CChd category;
        if (category.LoadByKey(m_pDb, 0, sCategory, nullptr, CKxTab::MATCH_KEY, &unit, 0) > 0)
            group = category.GetCodeNameText();
    }
    if (!sClass.isEmpty())
        group = FormatString("%s－%s", CChz::GetClassName(TextToInt(sClass)), group);
    SetPrintVariable(QStringLiteral("#ch_ch"), group, QStringLiteral("存货类组"));
    QString warehouse = sWarehouse;
    if (!sWarehouse.isEmpty()) {
        CChLb table(0);
        if (table.LoadByKey(m_pDb, 0, sWarehouse, nullptr, CKxTab::MATCH_KEY, &unit, 0) > 0)
            warehouse = table.NameValue();
    }
    SetPrintVariable(QStringLiteral("#ch_lb"), warehouse, QStringLiteral("存货仓库"));
}

void CChYeDoc::GetCommandText(int command, bool& remove, QString& text)
{
    GetItemCommandText(command, remove, text);
}

QString CChYeDoc::GetCellTip(QString& text, void*, int row, int column, const QString& area)
{
    CCh item;
    return DescribeRowCode(text, row, column, area, nItemKey, 1, 9, item, 0);
}

// ===== Loading ===================================================================================

int CChYeDoc::PriceSource(int group) const
{
    const int price = FindValueColumn(group + 1);
    int nearest = -1, nearestAt = -1, first = -1;
    for (int kind = 2; kind <= 4; ++kind) {
        const int at = FindValueColumn(group + kind);
        if (at < 0)
            continue;
        if (first < 0)
            first = group + kind;
        if (price >= 0 && at > price && (nearestAt < 0 || at < nearestAt)) {
            nearest = group + kind;
            nearestAt = at;
        }
    }
    return nearest >= 0 ? nearest : first;
}

void CChYeDoc::LoadData()
{
    // A statement that fails has been shown by the database; the report then has no rows.
    CBusyWindow busy;
    LoadRows();
}

bool CChYeDoc::LoadRows()
{
    QStringList items;
    QList<double> sums[3];
    const int count = CStockDocEngine::QueryItemBalances(m_pDb, sTime, nLedgerKind, GetUnitCode(), sWarehouse,
                                                         sClass, sCategory, &items, sums);
    // A negative count means the query failed. The rows are reset even then, so figures of an
    // earlier load do not stay on screen.
    ResetRows(std::max(count, 0));
    if (count < 0)
        return false;
    QList<int> quantityDecimals, priceDecimals;
    QList<double> factors;
    const bool read = FillItemColumns(1, items, quantityDecimals, priceDecimals, factors, 1);
    int at[5];
    for (int k = 0; k < 5; ++k)
        at[k] = FindValueColumn(20 + k);
    // Turns the column number into an index into values, 2 to 4; -1 makes the price cell show
    // zero.
    const int source = at[1] >= 0 ? PriceSource(20) - 20 : -1;
    for (int i = 0; i < count; ++i) {
        SetKeyCell(i, 0, items[i]);
        double values[5];
        values[0] = RoundDouble(sums[0][i], quantityDecimals[i]);
        values[2] = RoundDouble(sums[1][i], 2);
        values[4] = RoundDouble(sums[2][i], 2);
        // The difference is taken from the rounded amounts so that the printed figures agree with
        // each other: 10.006 and 3.004 show as 10.01 and 3.00, and the difference as 7.01, while
        // the raw values would give 7.00.
        values[3] = RoundDouble(values[2] - values[4], 2);
        if (at[0] >= 0)
            SetCell(i, at[0], CCh::FormatQtyInUnits(values[0], factors[i], quantityDecimals[i]));
        if (at[1] >= 0)
            SetCell(i, at[1], source >= 0 ? CCh::FormatPriceInUnits(values[0], values[source], factors[i],
                                                                     priceDecimals[i])
                                          : DoubleToText(0));
        for (int k = 2; k < 5; ++k) {
            if (at[k] >= 0)
                SetCell(i, at[k], DoubleToText(values[k]));
        }
    }
    return read;
}

// ===== Balance and turnover ======================================================================

int CChFseDoc::GroupBase(int group)
{
    static const int bases[4] = {10, 15, 20, 25};
    if (group < 4)
        return bases[group];
    const int j = (group - 4) / 2;
    return 30 + 10 * j + 5 * ((group - 4) % 2);
}

// Variants 1 and 2 show the balances and the totals, 3 and 4 the balances and the single kinds,
// each pair first as quantity and then as amount. Variants 5 and 6 show quantities of the in side
// or the out side without balances. Variant 0 shows balances and totals with every value kind. For
// example, kind j = 2 on the in side has a = 4, b = 0, so its quantity appears in variants 3 and
// 5.
bool CChFseDoc::ColumnSetIncludes(int variant, int a, int b, int c)
{
    switch (variant) {
    case 1:
        return a <= 1 && c == 0;
    case 2:
        return a <= 1 && c == 2;
    case 3:
        return a != 1 && c == 0;
    case 4:
        return a != 1 && c == 2;
    case 5:
        return a != 0 && b == 0 && c == 0;
    case 6:
        return a != 0 && b == 1 && c == 0;
    default:
        return a <= 1;
    }
}

// The form number is the variant; a number outside 0 to 6 falls back to variant 0.
int CChFseDoc::Variant()
{
    const int form = GetFormId();
    return form >= 0 && form <= 6 ? form : 0;
}

bool CChFseDoc::RunOpenDialog()
{
    // Both must be set before the base call, because AskConditions passes them to the dialog.
    nDialogId = 836;
    bPeriodRange = 1;
    if (!CChYeDoc::RunOpenDialog())
        return false;
    // The report's time follows the chosen period, so that a drill-down and the next opening
    // see the period the user asked for.
    sTime = sPeriod[1];
    return true;
}

void CChFseDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    definition.sName = GetStockReportTitle(Variant());
    definition.nOpen = 0;
    definition.nTopNum = 3;
}

void CChFseDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    AddSequenceColumn(definition);
    AddItemColumns(definition, 1);
    const int variant = Variant();
    const int kinds = GetReportValueColumnCount(m_pDb);
    // Columns are added for every group whatever the variant; ColumnSetIncludes only decides the 1
    // or 0 handed on with each. The bases used below equal those of GroupBase: kind 3 on the out
    // side is 30 + 30 + 5 = 65, the base of group 11.
    const auto add = [&](int base, int a, int b, const QString& prefix) {
        for (int i = 0; i < kinds; ++i)
            AddValueColumn(definition, i, base + i, ColumnSetIncludes(variant, a, b, i) ? 1 : 0, prefix);
    };
    add(10, 0, 0, QStringLiteral("期初"));
    for (int side = 0; side < 2; ++side) {
        const int sign = side == 0 ? 1 : -1;
        for (int j = 0; j <= 6; ++j) {
            // Kinds that do not exist for this direction get no columns. LoadRows then finds no
            // position for them and skips their figures.
            if (IsValidStockDocType(0, j, sign))
                add(30 + 10 * j + 5 * side, j + 2, side, CStockDocEngine::GetBusinessTypeName(0, j, sign));
        }
        add(side == 0 ? 20 : 25, 1, side, side == 0 ? QStringLiteral("入库") : QStringLiteral("出库"));
    }
    add(15, 0, 1, QStringLiteral("期末"));
    CKxDoc::MakeDefaultColumns(definition);
}

// The base sets #ch_time to the single time, so the period text has to be set after it.
void CChFseDoc::SetPrintVariables()
{
    CChYeDoc::SetPrintVariables();
    SetPrintVariable(QStringLiteral("#ch_time"), FormatDateRangeText(sPeriod[0], sPeriod[1], QString(), 1),
                     QStringLiteral("时间"));
}

bool CChFseDoc::LoadRows()
{
    QStringList items;
    QList<double> table[CStockDocEngine::kItemMovementArrays];
    const int count = CStockDocEngine::QueryItemBalanceMovements(m_pDb, sPeriod[0], sPeriod[1], nLedgerKind,
                                                                 GetUnitCode(), sWarehouse, sClass, sCategory,
                                                                 &items, table);
    ResetRows(std::max(count, 0));
    if (count < 0)
        return false;
    QList<int> quantityDecimals, priceDecimals;
    QList<double> factors;
    const bool read = FillItemColumns(1, items, quantityDecimals, priceDecimals, factors, 1);
    // The engine returns three arrays for each group, in the order quantity, first amount, second
    // amount; group g starts at table[g * 3].
    constexpr int kGroups = CStockDocEngine::kItemMovementArrays / 3;
    int at[kGroups][5];
    int source[kGroups];
    for (int g = 0; g < kGroups; ++g) {
        const int base = GroupBase(g);
        source[g] = 2;
        for (int k = 0; k < 5; ++k)
            at[g][k] = FindValueColumn(base + k);
        // Counting down lets the lowest shown amount kind win: with kinds 3 and 4 shown, source
        // ends as 3. Unlike PriceSource, column positions play no part, and kind 2 is used when no
        // amount is shown.
        for (int k = 4; k >= 2; --k) {
            if (at[g][k] >= 0)
                source[g] = k;
        }
    }
    for (int i = 0; i < count; ++i) {
        SetKeyCell(i, 0, items[i]);
        for (int g = 0; g < kGroups; ++g) {
            double values[5];
            values[0] = RoundDouble(table[g * 3][i], quantityDecimals[i]);
            values[2] = RoundDouble(table[g * 3 + 1][i], 2);
            values[4] = RoundDouble(table[g * 3 + 2][i], 2);
            values[3] = RoundDouble(values[2] - values[4], 2);
            // Hidden columns get nothing: no text is made for them.
            if (at[g][0] >= 0)
                SetCell(i, at[g][0], CCh::FormatQtyInUnits(values[0], factors[i], quantityDecimals[i]));
            if (at[g][1] >= 0)
                SetCell(i, at[g][1],
                        CCh::FormatPriceInUnits(values[0], values[source[g]], factors[i], priceDecimals[i]));
            for (int k = 2; k < 5; ++k) {
                if (at[g][k] >= 0)
                    SetCell(i, at[g][k], DoubleToText(values[k]));
            }
        }
    }
    // Only rows without any text go: an item whose figures are all zero keeps its row.
    for (int r = int(m_rows.size()) - 1; r >= 0; --r) {
        if (IsRowEmpty(r, false)) {
            m_rows.removeAt(r);
            m_rowFlags.removeAt(r);
        }
    }
    return read;
}

// ===== The view ==================================================================================

CChYeView::CChYeView(QWidget* parent) : CPchView(parent)
{
}

CChYeView::~CChYeView() = default;

// Null when the view has no document or one of another type; callers have to test it.
CChYeDoc* CChYeView::GetYeDoc() const
{
    return dynamic_cast<CChYeDoc*>(GetDocument());
}

int CChYeView::ShowCurrentCellChoices()
{
    OnItemLedger();
    return 1;
}

// The ledger opens with the report's own time and warehouse. In the period reports sTime is the
// end of the chosen period.
void CChYeView::OnItemLedger()
{
    if (CChYeDoc* doc = GetYeDoc())
        OpenItemLedger(doc->sTime, doc->sWarehouse);
}

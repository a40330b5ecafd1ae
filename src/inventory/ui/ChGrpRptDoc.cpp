/*
 * Adds up the lines of one stock document type by a chosen element and lists one row per code,
 * with a period block and a year block of amounts. LoadOpenParams must come first, because the
 * form id it decodes decides the title, the columns, the code table and the query condition.
 * RunOpenDialog then lets the user change the settings, and a cancel leaves them as they were.
 * LoadData joins the element's code table with the grouped query and writes the rows;
 * AddRowToTotals later relies on their order and key cell. SaveOpenMode stores the settings by
 * position, in the order LoadOpenParams reads them.
 */
#include "ChGrpRptDoc.h"

#include "BusyWindow.h"
#include "ChCatalogue.h"
#include "ChGrpRptDlg.h"
#include "FormDefinition.h"
#include "KxDate.h"
#include "KxDocTemplate.h"
#include "KxNumber.h"
#include "KxTab.h"
#include "KxTabArray.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "StockReportVocabulary.h"

#include <QHash>

#include <cmath>
#include <memory>

namespace {

// Stands in for the template's list when the document has no template. It is one static list: the
// first load fills it with the defaults, and SaveOpenMode does not write to it, so later loads
// find the same defaults.
QStringList& GrpNoParameters()
{
    static QStringList none;
    return none;
}

// The amounts of one code: stock amount and its tax, selling amount and its tax.
struct GroupSums
{
    double my = 0, tax = 0, mys = 0, taxs = 0;
    void Add(const CStockDocEngine& r)
    {
        my += r.MY;
        tax += r.TAX;
        mys += r.MYS;
        taxs += r.TAXS;
    }
    // Each amount is tested by itself, so +5 and -5 in two fields do not pass for zero. The
    // tolerance of 0.001 absorbs what is left over from adding doubles.
    bool IsZero() const
    {
        return std::fabs(my) <= 0.001 && std::fabs(tax) <= 0.001 && std::fabs(mys) <= 0.001
               && std::fabs(taxs) <= 0.001;
    }
};

// A kept flow step: a step of the document columns, else none (-1) for a blank, unreadable or
// unknown text, so that a load without the dialog filters on no step.
int KeptFlowStep(const QString& text)
{
    // "8" gives 8, while "12", "-1" and "" give -1. The limit of two digits is tested before the
    // conversion, so a long run of digits is never converted.
    const QString t = text.trimmed();
    const int step = !t.isEmpty() && IsDigitsOnly(t) && t.size() <= 2 ? TextToInt(t) : -1;
    return step <= 8 ? step : -1;
}

} // namespace

CChGrpRptDoc::CChGrpRptDoc() = default;
CChGrpRptDoc::~CChGrpRptDoc() = default;

void CChGrpRptDoc::LoadOpenParams()
{
    CStockDocEngine::DecodeDocType(GetFormId(), &nSign, &m_nDocClass, &m_nBusinessKind);
    // The one extra cell behind the shown columns is the key cell that LoadData fills and
    // AddRowToTotals reads.
    m_nExtraCells = 1;
    m_nTotalRows = 1;
    QStringList& texts = m_pTemplate ? m_pTemplate->m_openModes : GrpNoParameters();
    // A list that is too short is replaced as a whole, not padded, so none of its old texts
    // survive. As texts is a reference, the template's own list is changed here.
    if (texts.size() < kParameterCount) {
        texts = QStringList(kParameterCount, QString());
        // 含税 on first use.
        texts[13] = QStringLiteral("1");
    }
    m_filter.LNO = texts[0];
    m_filter.FDO = texts[1];
    m_filter.FNO = texts[2];
    m_filter.FNO2 = texts[3];
    m_nFlowStep = KeptFlowStep(texts[4]);
    m_bStepDone = TextToInt(texts[5]);
    m_strOperator = texts[6];
    m_strDateFrom = texts[7];
    m_strDateTo = texts[8];
    m_strItemClass = texts[9];
    m_strItemCategory = texts[10];
    m_bPeriodEnd = TextToInt(texts[11]);
    m_nGroupElement = TextToInt(texts[12]);
    m_nTaxMode = TextToInt(texts[13]);
    m_nAmountKind = TextToInt(texts[14]);
    m_nColumnsPerPage = TextToInt(texts[15]);
    // The ten flags take the texts 16 to 25, the last of the 26.
    for (int i = 0; i < 10; ++i)
        m_bShowColumn[i] = TextToInt(texts[16 + i]);
}

void CChGrpRptDoc::SaveOpenMode()
{
    if (m_pTemplate) {
        // The position is the only link between a text and its setting, so a new setting needs the
        // same index here and in LoadOpenParams. Sixteen texts here and ten flags below make
        // kParameterCount; with fewer, the next load would drop them all for the defaults.
        QStringList texts{m_filter.LNO,
                          m_filter.FDO,
                          m_filter.FNO,
                          m_filter.FNO2,
                          QString::number(m_nFlowStep),
                          QString::number(m_bStepDone),
                          m_strOperator,
                          m_strDateFrom,
                          m_strDateTo,
                          m_strItemClass,
                          m_strItemCategory,
                          QString::number(m_bPeriodEnd),
                          QString::number(m_nGroupElement),
                          QString::number(m_nTaxMode),
                          QString::number(m_nAmountKind),
                          QString::number(m_nColumnsPerPage)};
        for (int flag : m_bShowColumn)
            texts.append(QString::number(flag));
        m_pTemplate->m_openModes = texts;
    }
    CPchDoc::SaveOpenMode();
}

bool CChGrpRptDoc::RunOpenDialog()
{
    // The rights are checked before any dialog appears, and a refusal ends the opening just as a
    // cancel does.
    if (!CStockDocEngine::CheckFlowStepRights(m_nDocClass, m_nBusinessKind, nSign, -2, true))
        return false;
    // The definition is filled only to borrow its name, so that the dialog carries the same title
    // as the report.
    CFormDefinition scratch;
    MakeDefaultDefinition(scratch);
    CChGrpRptDlg dlg(m_pDb, m_nDocClass, m_nBusinessKind, nSign);
    dlg.m_bColumnMode = m_bColumnMode;
    dlg.m_strTitle = scratch.sName;
    // The day texts are cut by position: four characters of year, two of month, and the rest as
    // the day. They are joined again in that order after OK.
    dlg.m_strYear1 = m_strDateFrom.left(4);
    dlg.m_strMonth1 = m_strDateFrom.mid(4, 2);
    dlg.m_strDay1 = m_strDateFrom.mid(6);
    dlg.m_strYear2 = m_strDateTo.left(4);
    dlg.m_strMonth2 = m_strDateTo.mid(4, 2);
    dlg.m_strDay2 = m_strDateTo.mid(6);
    dlg.m_bRange = m_bPeriodEnd;
    dlg.m_filter = m_filter;
    dlg.m_nFlowStep = m_nFlowStep;
    dlg.m_bStepDone = m_bStepDone;
    dlg.m_strOperator = m_strOperator;
    dlg.m_strItemClass = m_strItemClass;
    dlg.m_strItemCategory = m_strItemCategory;
    dlg.m_nGroupElement = m_nGroupElement;
    dlg.m_nTaxMode = m_nTaxMode;
    dlg.m_nAmountKind = m_nAmountKind;
    dlg.m_nColumnsPerPage = m_nColumnsPerPage;
    for (int i = 0; i < 10; ++i)
        dlg.m_bShowColumn[i] = m_bShowColumn[i];
    if (dlg.DoModal() != IDOK)
        return false;
    m_strDateFrom = dlg.m_strYear1 + dlg.m_strMonth1 + dlg.m_strDay1;
    // Without "至" the period is the one of its start; the end boxes are not read then.
    m_strDateTo = dlg.m_bRange ? dlg.m_strYear2 + dlg.m_strMonth2 + dlg.m_strDay2 : m_strDateFrom;
    m_filter = dlg.m_filter;
    // Must follow the copy of the filter, which would otherwise overwrite the unit with the
    // dialog's value.
    m_filter.HDO = GetCurrentUnitCode();
    m_nFlowStep = dlg.m_nFlowStep;
    m_bStepDone = dlg.m_bStepDone;
    m_strOperator = dlg.m_strOperator;
    m_strItemClass = dlg.m_strItemClass;
    m_strItemCategory = dlg.m_strItemCategory;
    m_bPeriodEnd = dlg.m_bRange;
    m_nGroupElement = dlg.m_nGroupElement;
    m_nTaxMode = dlg.m_nTaxMode;
    m_nAmountKind = dlg.m_nAmountKind;
    m_nColumnsPerPage = dlg.m_nColumnsPerPage;
    for (int i = 0; i < 10; ++i)
        m_bShowColumn[i] = dlg.m_bShowColumn[i];
    return true;
}

void CChGrpRptDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    definition.sName = CStockDocEngine::GetDocTitle(false, m_nDocClass, m_nBusinessKind, nSign, false)
                       + QStringLiteral("汇总表");
    definition.nOpen = 0;
    definition.nTopNum = 2;
}

// The last digit of an id fixes the meaning: 0 is the selling amount, 1 the stock amount and 2
// their difference. For class 0, kind 2 and a negative sign the period block is 120 零售价, 121 成本
// and 122 进销差价. Another class with that kind and sign gets 120 金额 alone, and a positive sign gets
// 121 金额 alone.
void CChGrpRptDoc::AddAmountColumns(CFormDefinition& definition, bool yearToDate) const
{
    const int b = yearToDate ? 130 : 120;
    const QString prefix = yearToDate ? QStringLiteral("累计") : QString();
    const auto add = [&](int number, const QString& name) {
        definition.AddColumn(number, 1414, 2, 2, prefix + name + QStringLiteral("/NUMBER/RIGHT"));
    };
    const int kind = m_nBusinessKind;
    if (nSign < 0 && (kind == 0 || kind == 2 || kind == 4)) {
        QString revenue = QStringLiteral("金额");
        if (m_nDocClass == 0)
            revenue = kind == 0 ? QStringLiteral("销售收入") : kind == 2 ? QStringLiteral("零售价") : QStringLiteral("调出价");
        add(b, revenue);
        if (m_nDocClass == 0) {
            add(b + 1, QStringLiteral("成本"));
            add(b + 2, kind == 0 ? QStringLiteral("销售毛利") : kind == 2 ? QStringLiteral("进销差价") : QStringLiteral("价差"));
        }
    } else {
        add(b + 1, QStringLiteral("金额"));
    }
}

void CChGrpRptDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    AddSequenceColumn(definition);
    definition.AddColumn(101, 1050, 0, 0, QStringLiteral("代码/MDBSTRING/LEFT"));
    // The heading of the name column follows the chosen element, so the columns have to be made
    // after the dialog has set it.
    definition.AddColumn(102, 5050, 0, 0,
                         GetGroupingDimensionLabel(m_nDocClass, m_nBusinessKind, nSign, m_nGroupElement)
                             + QStringLiteral("/MDBSTRING/LEFT"));
    AddAmountColumns(definition, false);
    AddAmountColumns(definition, true);
    CKxDoc::MakeDefaultColumns(definition);
}

void CChGrpRptDoc::MakeDefaultHeadNotes(CFormDefinition& definition)
{
    SetTimeAndFootNotes(definition);
}

void CChGrpRptDoc::SetModulePrintVariables()
{
    SetPrintVariable(QStringLiteral("#ch_t"), FormatDateRangeText(m_strDateFrom, LastDay(), QString(), 1),
                     QStringLiteral("时间"));
}

CKxTab* CChGrpRptDoc::CreateElementTable(int* tableKind) const
{
    return CreateGroupingDimensionTable(m_nDocClass, m_nBusinessKind, nSign, m_nGroupElement, tableKind);
}

// Narrows the code table to the branch the user chose. BuildCondition puts the same choices on the
// documents, so the rows and the sums cover the same selection.
QString CChGrpRptDoc::ElementConditionValue() const
{
    switch (m_nGroupElement) {
    case 0: return m_filter.LNO;
    case 1: return m_filter.FDO;
    case 2: return m_filter.FNO;
    case 3: return m_filter.FNO2;
    case 4: return m_strItemClass;
    case 5: return m_strItemCategory;
    default: return QString();
    }
}

QString CChGrpRptDoc::BuildCondition() const
{
    // The filter takes the flag by address as a bool, while the member is an int.
    const bool done = m_bStepDone != 0;
    // The lines of voided documents count nowhere.
    return CStockDocEngine::BuildDocFilter(m_nBusinessKind, nSign, m_filter, &m_nFlowStep, &done, &m_strOperator,
                                           GetUnitCode(), m_pDb)
           + QStringLiteral(" And DOCASE<>'4'") + CCh::BuildClassCondition(m_strItemClass, m_strItemCategory, 2, m_pDb);
}

QString CChGrpRptDoc::LastDay() const
{
    // An end day without the flag gives way to the start day. An empty end day is returned empty,
    // with or without the flag.
    return m_bPeriodEnd || m_strDateTo.isEmpty() ? m_strDateTo : m_strDateFrom;
}

void CChGrpRptDoc::LoadData()
{
    CBusyWindow busy;
    m_rows.clear();
    m_rowFlags.clear();
    int tableKind = 0;
    std::unique_ptr<CKxTab> table(CreateElementTable(&tableKind));
    if (!table)
        return;
    const bool indent = table->HasParentColumn();
    const QString unit = GetUnitCode();
    CKxTabArray codes;
    table->LoadByKey(m_pDb, tableKind, ElementConditionValue(), &codes, CKxTab::MATCH_BRANCH, &unit, 0);

    const QString dates[2] = {m_strDateFrom, LastDay()};
    CStockDocEngineArray period, all;
    // The two results are parallel: all[g] holds the year's sums of the group in period[g]. On
    // failure both are emptied, so every sum stays zero and the report has no rows.
    if (CStockDocEngine::QueryGroupedPeriodTotals(m_pDb, m_nDocClass, GetGroupingDimensionColumn(m_nGroupElement),
                                                  dates, BuildCondition(), &period, &all)
        < 0) {
        period.clear();
        all.clear();
    }

    // Each group goes to every loaded code it begins with: its own and its ancestors'.
    const int n = codes.GetSize();
    // Maps a code to its position in codes. If a code is loaded twice the later entry takes the
    // sums, and the earlier one stays zero and gets no row.
    QHash<QString, int> index;
    index.reserve(n);
    for (int i = 0; i < n; ++i)
        index.insert(codes[i].CodeValue(), i);
    QList<GroupSums> sums[2];
    sums[0].resize(n);
    sums[1].resize(n);
    for (int g = 0; g < period.size(); ++g) {
        const QString& value = period[g].KNO;
        // Every leading part of the value is looked up. With 01 and 0102 loaded, a group 010203 is
        // added to both. A group with an empty value, or with no loaded code at its start, is
        // added nowhere.
        for (int length = 1; length <= value.size(); ++length) {
            const auto found = index.constFind(value.left(length));
            if (found == index.constEnd())
                continue;
            sums[0][*found].Add(period[g]);
            sums[1][*found].Add(all[g]);
        }
    }

    // The numbers are the column ids less 100, so 20 to 22 find the period block 120 to 122 and 30
    // to 32 the year block. Within a block the order is selling amount, stock amount, difference.
    const int at[2][3] = {{FindValueColumn(20), FindValueColumn(21), FindValueColumn(22)},
                          {FindValueColumn(30), FindValueColumn(31), FindValueColumn(32)}};
    const int codeCell = FindValueColumn(1);
    const int nameCell = FindValueColumn(2);
    for (int i = 0; i < n; ++i) {
        // A code with nothing in the period still gets a row if it has an amount in the year. The
        // test runs before the tax is taken off, so it does not depend on the tax mode.
        if (sums[0][i].IsZero() && sums[1][i].IsZero())
            continue;
        QStringList row;
        QString flags;
        MakeEmptyRow(row, flags);
        // The row has to be in the list first, because the cell setters below reach it by its
        // index.
        m_rows.append(row);
        m_rowFlags.append(QString());
        const int r = int(m_rows.size()) - 1;
        const QString code = codes[i].CodeValue();
        // The key holds the bare code, while the shown code is indented with blanks. Comparisons
        // between rows therefore have to use the key.
        SetKeyCell(r, 0, code);
        for (int k = 0; k < 2; ++k) {
            // Works on a copy, which leaves the sums as loaded. With my 113, tax 13, mys 226 and
            // taxs 26, mode 0 shows 200, 100 and 100; otherwise the cells are 226, 113 and 113.
            GroupSums a = sums[k][i];
            if (m_nTaxMode == 0) {
                a.my -= a.tax;
                a.mys -= a.taxs;
            }
            SetCell(r, at[k][0], DoubleToText(a.mys));
            SetCell(r, at[k][1], DoubleToText(a.my));
            SetCell(r, at[k][2], DoubleToText(a.mys - a.my));
        }
        // One blank before the code and two before the name for each loaded ancestor.
        int depth = 0;
        // The code itself is not counted, as the length stops one short of it. With 01 and 0102
        // loaded, 0102 has depth 1: one blank before the code and two before the name.
        for (int length = 1; indent && length < code.size(); ++length)
            depth += index.contains(code.left(length)) ? 1 : 0;
        SetCell(r, codeCell, QString(depth, u' ') + code);
        SetCell(r, nameCell, QString(2 * depth, u' ') + codes[i].NameValue());
    }
}

int CChGrpRptDoc::AddRowToTotals(const QStringList& row, QList<double>& sums)
{
    // A row followed by one of its descendants is summed through them. The views hand the
    // document's own row: its place is found without a search.
    const QStringList* first = m_rows.constData();
    // A row from outside the list is searched by content; if it is not found the index is -1 and
    // the row is simply added.
    const int index = &row >= first && &row < first + m_rows.size() ? int(&row - first) : int(m_rows.indexOf(row));
    const QString key = row.value(m_nShownColumns);
    // Of the rows 01, 0101 and 0102 the first is left out, because the next key begins with 01,
    // and the other two are added. Only the next row is looked at, so descendants must stand
    // directly below their ancestor. The last row and a row without a key are added.
    if (index >= 0 && index + 1 < m_rows.size() && !key.isEmpty()
        && m_rows[index + 1].value(m_nShownColumns).startsWith(key))
        return 0;
    return CPchDoc::AddRowToTotals(row, sums);
}

QString CChGrpRptDoc::GetCellTip(QString& text, void*, int row, int column, const QString& area)
{
    // Cleared first, so that an element without a code table gives an empty tip and not the
    // caller's old text.
    text.clear();
    int tableKind = 0;
    std::unique_ptr<CKxTab> table(CreateElementTable(&tableKind));
    if (!table)
        return text;
    return DescribeRowCode(text, row, column, area, 0, 1, 9, *table, tableKind);
}

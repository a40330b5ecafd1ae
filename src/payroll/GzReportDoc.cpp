#include "GzReportDoc.h"

#include "KxNumber.h"

void CGzBankDoc::InitDocument()
{
    CGzDoc::InitDocument();
    m_nKind = 0;
    m_nGroup = 1;
}

void CGzBankDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    MakeEmployeeItemColumns(definition);
}

void CGzBankDoc::LoadData()
{
    LoadEmployeeRows(true);
}

void CGzSumDoc::InitDocument()
{
    CGzDoc::InitDocument();
    m_nKind = 0;
    m_nGroup = m_nGrouping;
}

void CGzSumDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    switch (m_nGroup) {
    case 2: AddDepartmentColumns(definition); break;
    case 3: AddAgencyColumns(definition); break;
    default: AddStyleColumns(definition); break;
    }
    AddItemColumns(definition);
    CKxDoc::MakeDefaultColumns(definition);
}

void CGzSumDoc::LoadData()
{
    switch (m_nGroup) {
    case 2: LoadDepartmentRows(); break;
    case 3: LoadAgencyRows(); break;
    default: LoadStyleRows(); break;
    }
}

// ===== Multi-column lists =======================================================================

void CGzMultDoc::InitDocument()
{
    CGzDoc::InitDocument();
    m_nKind = 2;
    m_nGroup = m_nGrouping;
}

void CGzMultDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    CFormDefinition set;
    switch (m_nGroup) {
    case 2: AddDepartmentColumns(set); break;
    case 3: AddAgencyColumns(set); break;
    default: AddEmployeeColumns(set); break;
    }
    AddItemColumns(set);
    for (int copy = 0; copy < qMax(1, m_nRepeat); ++copy)
        definition.aColumns += set.aColumns;
    CKxDoc::MakeDefaultColumns(definition);
}

int CGzMultDoc::GetColumnKind(const CFormDefinition& definition, int position)
{
    if (position < 0 || position >= definition.aColumns.size())
        return 2;
    return definition.aColumns[position].nType % 100 == 0 ? 0 : 2;
}

void CGzMultDoc::LoadData()
{
    switch (m_nGroup) {
    case 1: LoadEmployeeRows(true); break;
    case 2: LoadDepartmentRows(); break;
    case 3: LoadAgencyRows(); break;
    default: LoadEmployeeRows(false); break;
    }
    FoldRows();
}

void CGzMultDoc::FoldRows()
{
    const int n = m_nRepeat;
    if (n < 1 || m_nShownColumns % n != 0 || m_rows.size() <= 1)
        return;
    QStringList totals;
    QString flags;
    MakeEmptyRow(totals, flags);
    for (int c = 0; c < m_nShownColumns; ++c) {
        if (!IsSummedColumn(c))
            continue;
        double sum = 0;
        for (const QStringList& row : std::as_const(m_rows))
            sum += TextToDouble(row.value(c));
        totals[c] = DoubleToText(sum);
    }
    int first = 0, last = 0;
    GetLabelColumns(first, last);
    if (first >= 0 && first < m_nShownColumns)
        totals[first] = QStringLiteral("合计");
    m_rows.append(totals);
    m_rowFlags.append(flags);

    const int rows = int(m_rows.size());
    const int kept = (rows - 1) / n + 1;
    const int width = m_nShownColumns / n;
    for (int i = 0; i < kept; ++i) {
        for (int g = 1; g < n; ++g) {
            const int source = g * kept + i;
            for (int c = 0; c < width; ++c)
                m_rows[i][g * width + c] = source < rows ? m_rows[source].value(c) : QString();
        }
    }
    m_rows.resize(kept);
    m_rowFlags.resize(kept);
}

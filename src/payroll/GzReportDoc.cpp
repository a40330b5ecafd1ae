/*
 * Builds the columns and rows of the payroll reports on top of CGzDoc. InitDocument fixes the kind
 * and the grouping, MakeDefaultColumns lays out the columns for them, and LoadData makes the rows
 * and puts the summed amounts in. Rows are made before amounts are posted. The plain sums leave
 * all this to base helpers, while the multi-column, unpaid and monthly reports rework the rows
 * afterwards.
 */
#include "GzReportDoc.h"

#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxPrompt.h"

#include <QHash>
#include <QSet>

void CGzBankDoc::InitDocument()
{
    // The base runs first in each InitDocument here, so that the kind and group assigned after it
    // stand whatever it has set.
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
    AddKeyColumns(definition);
    AddItemColumns(definition);
    CKxDoc::MakeDefaultColumns(definition);
}

void CGzSumDoc::LoadData()
{
    LoadRowsByGroup();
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
    AddKeyColumns(set);
    AddItemColumns(set);
    // With a repeat count of 3 and a set of one key and two item columns, nine columns result; a
    // count below 1 still gives one set.
    for (int copy = 0; copy < qMax(1, m_nRepeat); ++copy)
        definition.aColumns += set.aColumns;
    CKxDoc::MakeDefaultColumns(definition);
}

int CGzMultDoc::GetColumnKind(const CFormDefinition& definition, int position)
{
    if (position < 0 || position >= definition.aColumns.size())
        return 2;
    // The last two digits of the type name the variable and the hundreds carry the shown mark, so
    // 0 and 100 are both kind 0.
    return definition.aColumns[position].nType % 100 == 0 ? 0 : 2;
}

bool CGzMultDoc::HasRequiredColumns()
{
    RebuildStoredColumns(m_def);
    return true;
}

void CGzMultDoc::RebuildStoredColumns(CFormDefinition& definition)
{
    CFormDefinition set;
    AddKeyColumns(set);
    AddItemColumns(set);
    QList<CFormItem> fresh, taken;
    // The column is copied, because its type may be changed below before it goes into the fresh
    // list.
    for (CFormItem column : std::as_const(set.aColumns)) {
        const int variable = column.nType % 100;
        const CFormItem* stored = nullptr;
        for (const CFormItem& s : std::as_const(definition.aColumns)) {
            // The variable alone identifies a column except for variable 2, which all item columns
            // share: there the item code must match too, or one item would take over the settings
            // of another. The first match wins, so a layout stored with three groups shrinks to
            // one here.
            if (s.nType >= 100 && s.nType % 100 == variable
                && (variable != 2 || ColumnItemCode(s) == ColumnItemCode(column))) {
                stored = &s;
                break;
            }
        }
        if (stored) {
            fresh.append(*stored);
            taken.append(*stored);
        } else {
            // Dropping the hundreds turns 102 into 2: the column stays in the definition without
            // its shown mark.
            column.nType = variable;
            fresh.append(column);
        }
    }
    // Only columns taken over are repeated. With a set of five, four of them taken, and a count of
    // 3, the result is 5 + 4 + 4 = 13 columns, of which 12 are shown. That number divides by 3, as
    // FoldRows requires; repeating the unmarked column would add nothing to the form.
    for (int copy = 1; copy < qMax(1, m_nRepeat); ++copy)
        fresh += taken;
    definition.aColumns = fresh;
}

void CGzMultDoc::LoadData()
{
    LoadRowsByGroup();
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
    // The totals are summed before folding, while each row still holds one record. Afterwards a
    // column of one group would cover only the part of the records that landed in it.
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
    // The division rounds up. Six records and the totals make 7 rows, so with n = 3 kept is 6 / 3
    // + 1 = 3: row 0 takes rows 0, 3 and 6, row 1 takes 1 and 4, row 2 takes 2 and 5. The totals
    // end up at the top of the third group, and sources 7 and 8 give blanks.
    const int kept = (rows - 1) / n + 1;
    const int width = m_nShownColumns / n;
    for (int i = 0; i < kept; ++i) {
        for (int g = 1; g < n; ++g) {
            // For g of 1 and above the source is at least kept, while writing stays below kept. No
            // row is therefore read after it was changed, and the folding needs no second list.
            const int source = g * kept + i;
            for (int c = 0; c < width; ++c)
                m_rows[i][g * width + c] = source < rows ? m_rows[source].value(c) : QString();
        }
    }
    // The rows from kept on have been copied into the groups. The flags run parallel to the rows
    // and must be cut to the same length.
    m_rows.resize(kept);
    m_rowFlags.resize(kept);
}

// ===== One item by month ========================================================================

void CGzYearDoc::InitDocument()
{
    CGzDoc::InitDocument();
    m_nKind = 3;
    m_nGroup = m_nGrouping;
}

void CGzYearDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    AddKeyColumns(definition);
    AddMonthColumns(definition);
    CKxDoc::MakeDefaultColumns(definition);
}

void CGzYearDoc::LoadData()
{
    const QString unit = GetUnitCode();
    const bool agencyOnly = m_nGroup == 1 || m_nGroup == 3;
    // Department and agency rows can be made at once. Employee rows wait until the sums are read,
    // because their order may depend on them.
    if (m_nGroup == 2) {
        FillDepartmentRows();
    } else if (m_nGroup == 3) {
        FillAgencyRows();
    } else {
        m_employees.RemoveAll();
        SelectEmployeesWithRows(m_pDb, m_strFrom, m_strTo, unit, m_xm.CodeValue(), m_xmc.CodeValue(),
                                m_pay.CodeValue(), m_dep.CodeValue(), &m_employees);
    }
    // The sums are grouped by the column that the rows stand for: department, agency or employee.
    // A mismatch would leave the amounts without a row to go to.
    const QString column = m_nGroup == 2 ? QStringLiteral("DW") : m_nGroup == 3 ? QStringLiteral("BANK") : QStringLiteral("KNO");
    const QString where = BuildGzBookRangeWhere(false, m_strFrom, m_strTo, unit, QString(), m_dep.CodeValue(),
                                                m_xm.CodeValue(), m_xmc.CodeValue(), m_pay.CodeValue(), m_pDb);
    CGzBookRowArray sums;
    bool ok = true;
    CGzBookRow().SumRows(m_pDb, column, true, agencyOnly, where, sums, &ok);
    if (!ok)
        KxError(m_pDb->LastError());
    if (m_nGroup == 0 || m_nGroup == 1) {
        // Of the two employee groupings only 1 gets here with agencyOnly set. The list is put in
        // the order of the sums before the rows are made from it.
        if (agencyOnly)
            OrderRecordsByRows(m_employees, sums);
        FillEmployeeRows(m_employees);
        m_employees.RemoveAll();
    }
    PostAmountsByMonth(sums);
}

// ===== Unpaid wages =============================================================================

void CGzNotDoc::InitDocument()
{
    CGzDoc::InitDocument();
    m_nKind = -1;
    m_nGroup = 2;
}

void CGzNotDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    AddEmployeeColumns(definition);
    AddMonthColumns(definition);
    CKxDoc::MakeDefaultColumns(definition);
}

void CGzNotDoc::LoadData()
{
    const QString unit = GetUnitCode();
    const QString year = m_strFrom.left(4);
    m_employees.RemoveAll();
    // With a condition set, only employees with rows somewhere in the year are listed. Without one
    // the whole employee table is read, so somebody never paid in the year appears as well.
    if (!m_xmc.CodeValue().isEmpty() || !m_pay.CodeValue().isEmpty() || !m_dep.CodeValue().isEmpty() || !unit.isEmpty())
        SelectEmployeesWithRows(m_pDb, year, year, unit, QString(), m_xmc.CodeValue(), m_pay.CodeValue(),
                                m_dep.CodeValue(), &m_employees);
    else
        CGzEmpl().SelectRecords(m_pDb, 0, QString(), QStringLiteral("Order By KNO"), &m_employees);
    FillEmployeeRows(m_employees);
    m_employees.RemoveAll();

    const QString where = BuildGzBookRangeWhere(false, year, year, unit, QString(), m_dep.CodeValue(), QString(),
                                                m_xmc.CodeValue(), m_pay.CodeValue(), m_pDb);
    CGzBookRowArray sums;
    bool ok = true;
    CGzBookRow().SumRows(m_pDb, QStringLiteral("KNO"), true, false, where, sums, &ok);
    if (!ok)
        KxError(m_pDb->LastError());
    // Collects the months in which anybody within the conditions has rows. A month missing here
    // had no payroll and must not count as unpaid.
    QSet<QString> months;
    QHash<QString, int> rowOf;
    for (int r = 0; r < m_rows.size(); ++r)
        rowOf.insert(RowKey(r), r);
    for (const CGzBookRow& s : std::as_const(sums)) {
        months.insert(s.T.left(6));
        const int month = TextToInt(s.T.mid(4, 2));
        // Month columns are variables 50 to 61 and their count is 62, so "202503" gives month 3
        // and variable 52.
        const int column = FindValueColumn(49 + month);
        const int row = rowOf.value(s.KNO, -1);
        // The "0" is a temporary mark for a paid month; the loop below clears it again.
        if (month >= 1 && month <= 12 && column >= 0 && row >= 0)
            m_rows[row][column] = QStringLiteral("0");
    }
    const int total = FindValueColumn(62);
    // Runs from the last row up, since rows are removed on the way and the indexes still to come
    // must not shift.
    for (int r = int(m_rows.size()) - 1; r >= 0; --r) {
        int count = 0;
        for (int t = 1; t <= 12; ++t) {
            const int column = FindValueColumn(49 + t);
            if (column < 0)
                continue;
            QString& cell = m_rows[r][column];
            // Say payroll ran in months 1 to 3 and the employee has rows in 1 and 3. Cells 1 and 3
            // go from "0" to blank, cell 2 becomes "1", and cells 4 to 12 stay blank because their
            // months are not in the set. The count is 1.
            if (cell == QLatin1String("0")) {
                cell.clear();
            } else if (months.contains(year + QString::asprintf("%02d", t))) {
                cell = QStringLiteral("1");
                ++count;
            }
        }
        if (count > 0) {
            if (total >= 0)
                m_rows[r][total] = QString::number(count);
        } else {
            // An employee who missed no month is dropped, together with the flags entry at the
            // same index.
            m_rows.removeAt(r);
            m_rowFlags.removeAt(r);
        }
    }
}

// ===== The months of a year =====================================================================

void CGzTimeDoc::InitDocument()
{
    CGzDoc::InitDocument();
    m_nKind = 1;
    m_nGroup = m_nGrouping;
}

void CGzTimeDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    definition.AddColumn(130, 510, 0, 0, QStringLiteral("月份/STRING DIGIT/LEFT"));
    if (m_nGroup == 0) {
        // Types 20 and 22 lack the hundreds of 121, so these two columns start without the shown
        // mark. LoadData looks all three up by variable and fills those it finds.
        definition.AddColumn(20, 610, 0, 0, QStringLiteral("部门代码/STRING DIGIT/LEFT"));
        definition.AddColumn(121, 1010, 0, 0, QStringLiteral("所在部门/MDBSTRING/LEFT"));
        definition.AddColumn(22, 606, 0, 0, QStringLiteral("部门负责人/MDBSTRING/LEFT"));
    }
    AddItemColumns(definition);
    CKxDoc::MakeDefaultColumns(definition);
}

void CGzTimeDoc::LoadData()
{
    const QString unit = GetUnitCode();
    // The chosen employee counts for grouping 0 only; otherwise the sums cover everybody the
    // remaining conditions admit.
    const QString employee = m_nGroup == 0 ? m_empl.CodeValue() : QString();
    const QString where = BuildGzBookWhere(true, m_strFrom.left(4), unit, employee, m_dep.CodeValue(), QString(),
                                           m_xmc.CodeValue(), m_pay.CodeValue(), m_pDb);
    CGzBookRowArray sums;
    bool ok = true;
    CGzBookRow().SumRows(m_pDb, QStringLiteral("T"), false, false, where, sums, &ok);
    if (!ok)
        KxError(m_pDb->LastError());
    // The months with rows are those of the sums: one reading of the year.
    FillPeriodRows(sums);
    PostAmountsByItem(sums);
    if (m_nGroup != 0)
        return;
    // The department of each month's rows, with its name and responsible person.
    QStringList departments[2];
    // An employee may have rows under two departments in one month. max(DW) keeps one line per
    // month and takes the greater code.
    m_pDb->QueryStringColumns(QStringLiteral("Select rtrim(T),max(DW) From GzBook") + where + QStringLiteral(" Group By T"),
                              QString(), QVariantList(), departments, 2, &ok);
    CKxTabArray records;
    CKxDep().SelectRecords(m_pDb, 6, QString(), QString(), &records);
    // The map points into records, which must stay unchanged until the rows are filled.
    QHash<QString, const CKxTab*> departmentOf;
    for (const CKxTab& d : records)
        departmentOf.insert(d.CodeValue(), &d);
    const int code = FindValueColumn(20), name = FindValueColumn(21), manager = FindValueColumn(22);
    for (int i = 0; i < departments[0].size(); ++i) {
        for (int r = 0; r < m_rows.size(); ++r) {
            if (RowKey(r) != departments[0][i])
                continue;
            const QString dw = departments[1].value(i).trimmed();
            const CKxTab* d = departmentOf.value(dw, nullptr);
            QStringList& cells = m_rows[r];
            // The code also goes into a cell behind the shown columns, whether or not its own
            // column is found. Each row must therefore hold at least m_nShownColumns + 2 cells.
            cells[m_nShownColumns + 1] = dw;
            if (code >= 0)
                cells[code] = dw;
            // A code without a department record still shows as a code, with its name left blank.
            if (name >= 0)
                cells[name] = d ? d->NameValue() : QString();
            if (manager >= 0 && d)
                cells[manager] = d->TextValue(d->FindColumn(QStringLiteral("MGR")));
        }
    }
}

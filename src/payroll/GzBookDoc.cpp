/*
 * Loads, calculates, checks and saves the payroll sheet of one month, unit and style as a grid of
 * text cells, in a read-only document and an editable one built on it. The visible cells of a row
 * are followed by hidden ones, the first of which holds the employee code that a save uses as its
 * key. Calculation copies the grid into m_calc and takes the results back. A save recalculates,
 * checks the grid, which also refreshes the hidden codes, and then replaces the stored rows of the
 * employees on the sheet in one transaction. The department state found at loading decides whether
 * employee codes can be edited and which department the saved rows get.
 */
#include "GzBookDoc.h"

#include "GzBatch.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxSqlText.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"

#include <QHash>
#include <QSet>

namespace {

// Employees deleted by one statement of a save.
constexpr int kDeleteChunk = 500;

} // namespace

// Returns -1 without a database or when the count fails. For an empty code the result is 1 when
// the unit has no departments, so the unit itself can take rows, and 0 when it has some. Otherwise
// the result is that of LoadByCode. The editable sheet treats 1 as the state in which rows belong
// directly to the chosen department.
int LookupGzDepartment(CKxDatabase* db, const QString& unit, const QString& code)
{
    if (!db)
        return -1;
    CKxDep dep;
    if (code.isEmpty()) {
        bool ok = true;
        // Departments with an empty HDO count for whichever unit is asked about, so a single one
        // of them makes the result 0 for an empty code.
        const int count = db->QueryInt(QStringLiteral("Select Count(*) From GzDep Where HDO=? Or HDO=''"), QString(),
                                       {unit}, &ok);
        if (!ok)
            return -1;
        return count == 0 ? 1 : 0;
    }
    QString message;
    return dep.LoadByCode(db, 6, &unit, code, true, &message);
}

// ===== The read-only sheet ======================================================================

void CGzbDoc::InitDocument()
{
    CGzDoc::InitDocument();
    m_nDepState = 2;
    m_nKind = 0;
    m_nGroup = 0;
}

void CGzbDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    MakeEmployeeItemColumns(definition);
}

void CGzbDoc::LoadData()
{
    // A failed load of the calculation data is reported but does not stop the employee rows from
    // being shown.
    if (!m_calc.Load(m_pDb))
        KxError(m_pDb->LastError());
    // The editor shows the employees the open dialog prepared; the read-only sheet those
    // with rows.
    LoadEmployeeRows(false, !IsSheetEditor());
}

QString CGzbDoc::GetCellTip(QString& text, void*, int row, int column, const QString& area)
{
    text.clear();
    if (area != QLatin1String("TEXT") || row < 0 || row >= m_rows.size())
        return text;
    const CGzXm* item = FindItem(ColumnItem(column));
    // The name comes from the second hidden cell, just after the employee code; value() gives an
    // empty text if the row is shorter.
    if (item)
        text = QStringLiteral("项目：") + item->NameValue() + QStringLiteral("\n姓名：")
               + m_rows[row].value(m_nShownColumns + 1);
    return text;
}

// ===== The editable sheet =======================================================================

void CGzBookDoc::InitDocument()
{
    CGzbDoc::InitDocument();
    m_nKind = -1;
    m_nGroup = 0;
    m_nExtraCells = 3;
}

bool CGzBookDoc::IsReadOnly()
{
    return IsGzSheetReadOnly(m_strFrom, m_strTo);
}

void CGzBookDoc::LoadData()
{
    // SaveData looks the state up again and refuses to save if it differs from the one kept here,
    // because rows edited under one state would get the wrong department under another.
    m_nDepState = LookupGzDepartment(m_pDb, GetUnitCode(), m_dep.CodeValue());
    CGzbDoc::LoadData();
}

void CGzBookDoc::GetCommandText(int command, bool& remove, QString& text)
{
    // The base class goes first so that its answer for the two commands below is overridden.
    CGzbDoc::GetCommandText(command, remove, text);
    if (command == 43029) {
        text = QStringLiteral("计算");
        remove = false;
    } else if (command == 43043) {
        text = QStringLiteral("目录查询");
        remove = false;
    }
}

bool CGzBookDoc::IsCommandEnabled(int command)
{
    if (command == 43029)
        return !m_bReadOnly;
    if (command == 43043)
        return true;
    return CGzbDoc::IsCommandEnabled(command);
}

int CGzBookDoc::GetColumnKind(const CFormDefinition& definition, int position)
{
    if (position < 0 || position >= definition.aColumns.size())
        return 2;
    // Only the last two digits of the type tell the column's identity, so 2 and 102 are handled
    // alike, as are 15 and 115.
    switch (definition.aColumns[position].nType % 100) {
    case 2:
    case 10:
        return 1;
    case 15:
    case 16:
        return m_nAgencies > 0 ? 1 : 0;
    default:
        return 2;
    }
}

// An employee code can be edited only in department state 1, since in the other states a save
// keeps stored departments and skips employees without any. Item cells are open only when no
// formula or computed type supplies their value, as a recalculation would overwrite the entry.
bool CGzBookDoc::CanEditCell(int row, int column) const
{
    if (m_bReadOnly || row < 0 || row >= m_rows.size() || column < 0 || column >= m_nShownColumns)
        return false;
    // A column without a position in the definition gets identity -1, which matches no case below
    // and so stays closed.
    const int p = m_columnPositions.value(column, -1);
    const int identity = p >= 0 ? m_def.aColumns[p].nType % 100 : -1;
    if (identity == 10)
        return m_nDepState == 1;
    if (identity == 15 || identity == 16)
        return true;
    if (identity != 2)
        return false;
    const CGzXm* item = FindItem(ColumnItem(column));
    return item && item->Formula().trimmed().isEmpty() && !item->IsComputedType();
}

// ===== Calculation ============================================================================

void CGzBookDoc::CalcFromRows()
{
    // Columns, employees and cells are rebuilt together because m_calc pairs them by index:
    // employee r belongs to cell row r, and column n to item n. The hidden cells are cut off by
    // mid().
    m_calc.m_columns.clear();
    for (int n = 0; n < m_nShownColumns; ++n)
        m_calc.m_columns.append(ColumnItem(n));
    const int code = FindValueColumn(10);
    m_calc.m_employees.clear();
    m_calc.m_cells.clear();
    for (const QStringList& row : std::as_const(m_rows)) {
        m_calc.m_employees.append(code >= 0 ? row.value(code).trimmed() : QString());
        m_calc.m_cells.append(row.mid(0, m_nShownColumns));
    }
}

void CGzBookDoc::CalcToRows()
{
    // Stops at the shorter of the two row lists; hidden cells are left as they are.
    for (int r = 0; r < m_rows.size() && r < m_calc.m_cells.size(); ++r) {
        for (int n = 0; n < m_nShownColumns; ++n)
            m_rows[r][n] = m_calc.m_cells[r].value(n);
    }
}

bool CGzBookDoc::CalculateCell(int row, int column)
{
    if (row < 0 || row >= m_rows.size())
        return false;
    CalcFromRows();
    const bool computed = m_calc.CalculateCell(row, column);
    if (computed)
        m_rows[row][column] = m_calc.m_cells[row].value(column);
    return computed;
}

// The grid is copied once, before the loop. Results stay in m_calc.m_cells while the columns are
// taken from left to right, so copying again is not needed between cells.
void CGzBookDoc::CalculateRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    CalcFromRows();
    for (int n = 0; n < m_nShownColumns; ++n) {
        if (m_calc.CalculateCell(row, n))
            m_rows[row][n] = m_calc.m_cells[row].value(n);
    }
}

void CGzBookDoc::RecalculateAll()
{
    CalcFromRows();
    const QList<KxGzCellFailure> failures = m_calc.RecalculateAll();
    // Results are taken back before failures are looked at, so the grid is updated even when some
    // formulas fail. The warning does not stop a caller: SaveData goes on to its checks.
    CalcToRows();
    if (failures.isEmpty())
        return;
    QString text = QStringLiteral("下列工资项目公式计算出错，其值按0计：");
    for (const KxGzCellFailure& f : failures) {
        const CGzXm* item = FindItem(f.item);
        text += QStringLiteral("\n员工") + f.employee + QStringLiteral("，项目") + f.item
                + (item ? item->NameValue() : QString()) + QStringLiteral("：") + f.message;
    }
    KxWarning(text);
}

// ===== Check and save ===========================================================================

bool CGzBookDoc::CheckSheet(int& row, int& column, QString& message)
{
    // On failure row and column name the cell to show; on success both return to 0. Checks made
    // before the row loop point at row 0.
    row = 0;
    column = 0;
    const int codeColumn = FindValueColumn(10);
    if (codeColumn < 0) {
        message = QStringLiteral("没有员工代码栏！");
        return false;
    }
    column = codeColumn;
    if (!CheckLeafUnit(GetUnitCode(), nullptr)) {
        message = QStringLiteral("当前不是末级核算单位！");
        return false;
    }
    CGzXmc style;
    QString error;
    if (!style.LoadStyleItems(m_pDb, false, m_xmc.CodeValue(), &error)) {
        message = QStringLiteral("工资表样式设置发生了变化！");
        return false;
    }
    // A save deletes an employee's rows for the whole style but writes back only the shown items.
    // If the style had gained an item since loading, that item's rows would be lost.
    if (!style.HasSameItems(m_xmc.Items())) {
        message = QStringLiteral("此工资表样式发生了变化！");
        return false;
    }
    // The employees and agencies, read once.
    CKxTabArray employees, agencies;
    CGzEmpl().SelectRecords(m_pDb, 0, QString(), QString(), &employees);
    CGzPay().SelectRecords(m_pDb, 0, QString(), QString(), &agencies);
    // The hash points into the employees array, which must stay unchanged until the loop below
    // ends.
    QHash<QString, const CGzEmpl*> employeeOf;
    for (const CKxTab& e : employees)
        employeeOf.insert(e.CodeValue(), static_cast<const CGzEmpl*>(&e));
    QSet<QString> agencyCodes, parents;
    for (const CKxTab& a : agencies) {
        agencyCodes.insert(a.CodeValue());
        // An agency that another one names as its parent is not a leaf, and rows may not be paid
        // through it.
        if (!a.ParentValue().isEmpty())
            parents.insert(a.ParentValue());
    }
    const QString month = m_strFrom.left(6);
    const int agencyColumn = FindValueColumn(15);
    const int accountColumn = FindValueColumn(16);
    QSet<QString> seen;
    for (int r = 0; r < m_rows.size(); ++r) {
        if (IsRowEmpty(r, false))
            continue;
        row = r;
        column = codeColumn;
        QStringList& cells = m_rows[r];
        const QString code = cells[codeColumn].trimmed();
        // SaveData takes its key from this hidden cell, so the check has to run before the rows
        // are built.
        cells[m_nShownColumns] = code;
        if (code.isEmpty()) {
            message = QStringLiteral("未指定员工！");
            return false;
        }
        const CGzEmpl* employee = employeeOf.value(code, nullptr);
        if (!employee) {
            message = QStringLiteral("员工<") + code + QStringLiteral(">不存在！");
            return false;
        }
        const QString start = employee->TextValue(CGzEmpl::kTT0).trimmed();
        const QString end = employee->TextValue(CGzEmpl::kTT1).trimmed();
        if (!start.isEmpty() && start > month) {
            message = QStringLiteral("员工") + employee->GetCodeNameText() + QStringLiteral("起薪时间")
                      + FormatDateText(start) + QStringLiteral("在本月之后！");
            return false;
        }
        // The texts compare in date order, and the end month itself is no longer paid: with an end
        // of 202403, February 202402 passes and March 202403 is refused. A start of 202403, by
        // contrast, allows March.
        if (!end.isEmpty() && end <= month) {
            message = QStringLiteral("员工") + employee->GetCodeNameText() + QStringLiteral("止薪时间为")
                      + FormatDateText(end) + QStringLiteral("，本月不能录入他的工资数据！");
            return false;
        }
        // Two rows of one employee would both be inserted after a single delete and so double his
        // values.
        if (seen.contains(code)) {
            message = QStringLiteral("员工") + employee->GetCodeNameText() + QStringLiteral("重复！");
            return false;
        }
        seen.insert(code);
        const QString agency = agencyColumn >= 0 ? cells[agencyColumn].trimmed() : QString();
        const QString account = accountColumn >= 0 ? cells[accountColumn].trimmed() : QString();
        // Agency and account go together: either both are filled or both are empty.
        if (!agency.isEmpty()) {
            column = agencyColumn;
            if (!agencyCodes.contains(agency)) {
                message = QStringLiteral("此代发机构不存在！");
                return false;
            }
            if (parents.contains(agency)) {
                message = QStringLiteral("此代发机构不是末级！");
                return false;
            }
            if (account.isEmpty()) {
                column = accountColumn;
                message = QStringLiteral("未录入代发工资账号！");
                return false;
            }
        } else if (!account.isEmpty()) {
            column = agencyColumn >= 0 ? agencyColumn : accountColumn;
            message = QStringLiteral("未录入代发机构！");
            return false;
        }
    }
    row = 0;
    column = 0;
    message.clear();
    return true;
}

bool CGzBookDoc::SaveData(int)
{
    // The rights and the month are checked where the rows are written, whatever window asks.
    QString reason;
    if (!CanChangeGzMonth(m_strFrom, &reason) || m_strFrom != m_strTo) {
        KxError(reason.isEmpty() ? QStringLiteral("此工资表不能修改！") : reason);
        return false;
    }
    // Taken before the department, style and stored rows are read, so that they are judged under
    // the lock. From here on each exit must release it, which refuse does for the failures.
    if (!m_pDb->LockExclusiveWrite(QStringLiteral("GzBook"), QStringLiteral("保存工资表")))
        return false;
    const auto refuse = [this](const QString& text) {
        m_pDb->UnlockExclusiveWrite();
        KxError(text);
        return false;
    };
    const QString unit = GetUnitCode();
    if (LookupGzDepartment(m_pDb, unit, m_dep.CodeValue()) != m_nDepState)
        return refuse(QStringLiteral("工资部门发生了变化！"));
    // Comes before the check and the building of rows so that the stored values agree with the
    // current formulas.
    RecalculateAll();
    int failedRow = 0, failedColumn = 0;
    QString message;
    if (!CheckSheet(failedRow, failedColumn, message)) {
        if (m_onFailedCell)
            m_onFailedCell(failedRow, failedColumn);
        return refuse(message);
    }

    const QString month = m_strFrom;
    const QString style = m_xmc.CodeValue();
    const int agencyColumn = FindValueColumn(15);
    const int accountColumn = FindValueColumn(16);
    // Department and agency are left open on purpose: an employee's rows of this style are
    // replaced wherever they were stored, so a changed agency leaves no old rows behind.
    const QString where = BuildGzBookWhere(false, month, unit, QString(), QString(), QString(), style, QString(), m_pDb);
    // Without a leaf department an employee keeps the department of his stored rows, and one
    // without stored rows is not saved.
    QHash<QString, QString> storedDepartment;
    if (m_nDepState != 1) {
        QStringList columns[2];
        bool ok = true;
        m_pDb->QueryStringColumns(QStringLiteral("Select rtrim(KNO),rtrim(DW) From GzBook") + where
                                      + QStringLiteral(" Order By KNO"),
                                  QString(), QVariantList(), columns, 2, &ok);
        if (!ok)
            return refuse(m_pDb->LastError());
        for (int i = 0; i < columns[0].size(); ++i) {
            // The first department read for an employee wins if his rows name several.
            if (!storedDepartment.contains(columns[0][i]))
                storedDepartment.insert(columns[0][i], columns[1].value(i));
        }
    }

    CGzBookRowArray inserts;
    QStringList saved;
    CGzBookRow base;
    base.T = month;
    base.HDO = unit;
    base.XMC = style;
    for (const QStringList& cells : std::as_const(m_rows)) {
        const QString key = cells.value(m_nShownColumns).trimmed();
        if (key.isEmpty())
            continue;
        CGzBookRow row = base;
        row.KNO = key;
        row.DW = m_dep.CodeValue();
        row.BANK = agencyColumn >= 0 ? cells.value(agencyColumn).trimmed() : QString();
        row.BNO = accountColumn >= 0 ? cells.value(accountColumn).trimmed() : QString();
        if (m_nDepState != 1) {
            if (!storedDepartment.contains(key))
                continue;
            row.DW = storedDepartment.value(key);
        }
        // Noted before the cells are looked at, so an employee whose cells are all empty still has
        // his old rows deleted. This is how a cleared value disappears from the table.
        saved.append(key);
        for (int n = 0; n < m_nShownColumns; ++n) {
            const CGzXm* item = FindItem(ColumnItem(n));
            if (!item)
                continue;
            CGzBookRow value = row;
            value.XM = item->CodeValue();
            QString cell = cells.value(n);
            // Leading spaces are kept, as they may belong to a text value.
            while (cell.endsWith(u' '))
                cell.chop(1);
            if (item->IsText() == 1) {
                if (cell.isEmpty())
                    continue;
                value.SY = cell;
            } else {
                value.My = TextToDouble(cell);
                // An amount such as 0.0005 gets no row, and the delete below removes the one
                // stored earlier.
                if (qAbs(value.My) < 0.001)
                    continue;
            }
            inserts.append(std::move(value));
        }
    }

    CKxTransaction tx(m_pDb);
    bool written = tx.IsActive();
    // With 1200 employees the statements take 500, 500 and 200 codes. Employees who are not on the
    // sheet keep their rows.
    for (int first = 0; written && first < saved.size(); first += kDeleteChunk) {
        written = m_pDb->Execute(QStringLiteral("Delete From GzBook") + where + QStringLiteral(" And KNO In ")
                                     + KxSqlInList(saved.mid(first, kDeleteChunk), m_pDb),
                                 QString(), QVariantList(), CKxDatabase::dbFailOnError, false);
    }
    if (written)
        written = CGzBookRow::InsertAll(m_pDb, inserts);
    if (written)
        written = tx.Commit();
    if (!written) {
        // Read before the rollback, which could replace the database's last error.
        const QString error = m_pDb->LastError();
        tx.Rollback();
        return refuse(QStringLiteral("保存工资表失败，工资数据没有改变：\n") + error);
    }
    m_pDb->UnlockExclusiveWrite();
    return true;
}

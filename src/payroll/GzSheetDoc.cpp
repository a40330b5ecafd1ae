/*
 * Prepares pay slips, one per employee, each holding one value for every item of the chosen style.
 * CanOpen repeats the dialog until the choice has rows and leaves the employees found in
 * m_employees. LoadData uses up that list and empties it, so a later load selects the employees
 * anew. The line count of a slip comes from m_slipItems and holds only after LoadData.
 */
#include "GzSheetDoc.h"

#include "KxDatabase.h"
#include "KxDate.h"
#include "KxNumber.h"
#include "KxPrompt.h"

#include <QHash>

void CGzSheetDoc::InitDocument()
{
    CGzDoc::InitDocument();
    m_nKind = -1;
    m_nGroup = 1;
}

void CGzSheetDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    CGzDoc::MakeDefaultDefinition(definition);
    definition.nTopNum = 1;
}

void CGzSheetDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    definition.AddColumn(1, 2008, 0, 0, QStringLiteral("项目/MDBSTRING/LEFT"));
    definition.AddColumn(2, 2006, 0, 2, QStringLiteral("金额/NUMBER/RIGHT"));
    CKxDoc::MakeDefaultColumns(definition);
}

bool CGzSheetDoc::UseStoredFormat(int part)
{
    return part == 1;
}

bool CGzSheetDoc::CanOpen(int mode)
{
    // The dialog again until its choice has payroll rows, or the user cancels.
    for (;;) {
        if (!CGzDoc::CanOpen(mode))
            return false;
        // Each pass starts from an empty list, so employees of a rejected choice do not carry
        // over.
        m_employees.RemoveAll();
        if (SelectEmployeesWithRows(m_pDb, m_strFrom, m_strTo, GetUnitCode(), QString(), m_xmc.CodeValue(),
                                    m_pay.CodeValue(), m_dep.CodeValue(), &m_employees)
            > 0)
            return true;
        KxError(QStringLiteral("没有适合条件的工资数据！"));
    }
}

int CGzSheetDoc::PairsPerLine() const
{
    // The lower bound of 1 also keeps LinesPerSlip from dividing by zero.
    return qMax(1, m_nRepeat);
}

int CGzSheetDoc::LinesPerSlip() const
{
    // Rounds up: with 3 pairs per line, 7 items give 6 / 3 + 1 = 3 lines and 6 items give 5 / 3 +
    // 1 = 2. A slip without items still takes one line; without the inner bound, one pair per line
    // would make it 0.
    return qMax(0, int(m_slipItems.size()) - 1) / PairsPerLine() + 1;
}

QString CGzSheetDoc::SlipTitle() const
{
    return FormatDateText(m_strFrom) + QStringLiteral("工资单");
}

void CGzSheetDoc::GetCommandText(int command, bool& remove, QString& text)
{
    if (command == 43012 || command == 43013) {
        text = command == 43012 ? QStringLiteral("上一页") : QStringLiteral("下一页");
        remove = false;
        return;
    }
    CGzDoc::GetCommandText(command, remove, text);
}

void CGzSheetDoc::LoadData()
{
    m_slipItems.clear();
    m_slips.clear();
    LoadItems();
    // The style's item list sets the order on the slip. Blank parts and codes without an item are
    // passed over, so m_slipItems can be shorter than that list.
    for (const QString& code : m_xmc.Items().split(u';', Qt::SkipEmptyParts)) {
        if (const CGzXm* item = FindItem(code.trimmed()))
            m_slipItems.append(*item);
    }

    const QString unit = GetUnitCode();
    if (m_employees.GetSize() == 0)
        SelectEmployeesWithRows(m_pDb, m_strFrom, m_strTo, unit, QString(), m_xmc.CodeValue(), m_pay.CodeValue(),
                                m_dep.CodeValue(), &m_employees);
    CGzBookRowArray sums;
    bool ok = true;
    CGzBookRow().SumByEmployeeAndItem(m_pDb, false, m_strFrom, m_strTo, unit, QString(), m_xmc.CodeValue(),
                                      m_pay.CodeValue(), m_dep.CodeValue(), sums, &ok);
    if (!ok)
        KxError(m_pDb->LastError());

    QHash<QString, int> slipOf;
    for (int i = 0; i < m_employees.GetSize(); ++i) {
        CGzSlip slip;
        slip.code = m_employees[i].CodeValue();
        slip.name = m_employees[i].NameValue();
        // Every slip gets a cell for each item now, because the values are later written by item
        // index.
        slip.values = QStringList(m_slipItems.size(), QString());
        slipOf.insert(slip.code, int(m_slips.size()));
        m_slips.append(slip);
    }
    m_employees.RemoveAll();
    QHash<QString, int> itemOf;
    for (int i = 0; i < m_slipItems.size(); ++i)
        itemOf.insert(m_slipItems[i].CodeValue(), i);
    QList<QList<double>> amounts(m_slips.size(), QList<double>(m_slipItems.size(), 0.0));
    // Tells an item whose rows add up to 0 from one that has no rows: the first is converted to
    // text, the second stays blank.
    QList<QList<bool>> seen(m_slips.size(), QList<bool>(m_slipItems.size(), false));
    for (const CGzBookRow& s : std::as_const(sums)) {
        const int slip = slipOf.value(s.KNO, -1), item = itemOf.value(s.XM, -1);
        // Sums for an employee without a slip or an item outside the style are left out.
        if (slip < 0 || item < 0)
            continue;
        if (m_slipItems[item].IsText() == 1) {
            // Text cannot be added up, so several rows are joined in the order of the sums with
            // nothing between them: "A" and "B" give "AB".
            m_slips[slip].values[item] += s.SY;
        } else {
            amounts[slip][item] += s.My;
            seen[slip][item] = true;
        }
    }
    for (int slip = 0; slip < m_slips.size(); ++slip)
        for (int item = 0; item < m_slipItems.size(); ++item)
            if (seen[slip][item])
                m_slips[slip].values[item] = DoubleToText(amounts[slip][item]);

    // The two columns of the form: a missing one keeps its default width.
    m_itemColumn = {8, QString(), QStringLiteral("LEFT")};
    m_amountColumn = {6, QString(), QStringLiteral("RIGHT")};
    for (const CFormItem& column : std::as_const(m_def.aColumns)) {
        // Only the last two digits count, so a column is used here with or without its shown mark.
        const int variable = column.nType % 100;
        if (variable != 1 && variable != 2)
            continue;
        QString name, type, align, formula;
        int kind, scale, total, wrap, abbreviate;
        ParseColumnSpec(column, name, type, align, kind, formula, scale, total, wrap, abbreviate);
        CGzSlipColumn& target = variable == 1 ? m_itemColumn : m_amountColumn;
        // The width is in the last two digits: the default 2008 gives 8 and 2006 gives 6, the same
        // as the fallbacks above. If a variable occurs twice, the later column wins.
        target = {column.nFact % 100, name, align};
    }
}

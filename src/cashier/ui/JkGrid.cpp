/*
 * Edits a list of item codes with amounts in a four-column grid, where the name column follows
 * from the code and the amounts add up to a total for the owning form. The owner sets the
 * database, the account and the stored lines first; FillFromLines then moves the lines into the
 * cells, and ItemRows reads the cells back for saving. An item's full key is its group digit
 * followed by its code. The cells show the code alone, so each lookup puts the digit of the
 * account's group back in front.
 */
#include "JkGrid.h"

#include "CwPrjDlg.h"
#include "KxEdit.h"
#include "KxNumber.h"
#include "KxTabArray.h"
#include "KxUnitServices.h"

#include <QHash>

CJkGrid::CJkGrid(QWidget* parent) : CMSFlexGrid(parent)
{
}

CJkGrid::~CJkGrid() = default;

CFlexGridColumn CJkGrid::GetColumnDef(int column) const
{
    CFlexGridColumn c;
    switch (column) {
    case 0:
        c.m_nWidth = 300;
        c.m_nAlign = 4;
        c.m_nEditKind = FLEX_EDIT_NONE;
        break;
    case 1:
        c.m_strCaption = QStringLiteral("代码");
        c.m_nEditKind = FLEX_EDIT_CHOOSER;
        c.m_strType = QStringLiteral("STRING DIGIT");
        c.m_nLimit1 = 30;
        break;
    case 2:
        c.m_strCaption = QStringLiteral("项目名称");
        c.m_nWidth = 3300;
        c.m_nEditKind = FLEX_EDIT_READONLY;
        c.m_strType = QStringLiteral("MDBSTRING");
        break;
    default:
        c.m_strCaption = QStringLiteral("金额");
        c.m_nWidth = 1500;
        c.m_nAlign = 7;
        c.m_strType = QStringLiteral("NUMBER");
        c.m_nLimit1 = 16;
        c.m_nLimit2 = 2;
        c.m_nFormat = 2;
        break;
    }
    return c;
}

int CJkGrid::Position() const
{
    // The account's own position wins; m_position, which FillFromLines takes from the stored
    // lines, counts only while the account has none.
    const int position = m_account.GetFirstAuxPosition();
    return position >= 0 ? position : m_position;
}

int CJkGrid::Group() const
{
    const int position = Position();
    if (position < 0)
        return -1;
    return m_account.GetAuxGroup(position);
}

QString CJkGrid::ItemName(const QString& key) const
{
    CCwPrj item(-1);
    const QString unit = GetCurrentUnitCode();
    // A key needs the group digit and at least one character of code, so anything shorter returns
    // an empty name without a read.
    if (!m_pDatabase || key.size() < 2 || item.LoadByKey(m_pDatabase, -1, key, nullptr, CKxTab::MATCH_KEY, &unit, 0) <= 0)
        return QString();
    return item.NameValue();
}

void CJkGrid::FillFromLines()
{
    m_position = -1;
    // With no position in the account, the first line decides: the first of its five K values
    // longer than one character gives the position. With "", "", "3001" that is 2, while a lone
    // "3" would not count.
    if (m_account.GetFirstAuxPosition() < 0 && !m_lines.isEmpty()) {
        for (int p = 0; p < 5 && m_position < 0; ++p)
            if (m_lines.first().K[p].size() > 1)
                m_position = p;
    }
    // The names of every line's item in one read of their groups.
    QHash<QString, QString> names;
    const int position = Position();
    if (position >= 0 && m_pDatabase) {
        QStringList groups;
        // Collects each group digit once, so lines with 3001, 3002 and 4001 cause two reads, not
        // three.
        for (const CYsMoneyRecord& line : std::as_const(m_lines))
            if (line.K[position].size() > 1 && !groups.contains(line.K[position].left(1)))
                groups.append(line.K[position].left(1));
        const QString unit = GetCurrentUnitCode();
        for (const QString& group : std::as_const(groups)) {
            CKxTabArray items;
            CCwPrj reader(-1);
            reader.LoadByKey(m_pDatabase, -1, group, &items, CKxTab::MATCH_BRANCH, &unit, 0);
            for (int i = 0; i < items.GetSize(); ++i)
                names.insert(items[i].CodeValue(), items[i].NameValue());
        }
    }
    SetRows(GetFixedRows() + int(m_lines.size()));
    for (int i = 0; i < m_lines.size(); ++i) {
        const CYsMoneyRecord& line = m_lines[i];
        const int row = i + GetFixedRows();
        SetRowNumber(row);
        SetCellText(row, 3, FormatNumber(line.My, 0, 2, 2));
        if (position >= 0) {
            // Drops the group digit, so 3001 shows as 001; the name is looked up by the whole key
            // and stays empty when the group's read did not return it.
            SetCellText(row, 1, line.K[position].mid(1));
            SetCellText(row, 2, names.value(line.K[position]));
        }
    }
    m_lines.clear();
}

bool CJkGrid::HasCodes() const
{
    return !IsColumnBlank(1);
}

void CJkGrid::OnCellsChanged(int row, int column)
{
    CMSFlexGrid::OnCellsChanged(row, column);
    const QString total = DoubleToText(GetColumnTotal(3));
    // A blank total goes out as "0", because the form takes an empty total as a sign to leave its
    // amount alone.
    emit itemsChanged(HasCodes(), total.isEmpty() ? QStringLiteral("0") : total);
}

void CJkGrid::CommitCellEdit()
{
    // Taken before the base class commits, so that the name lands in the edited row even if the
    // commit moves the cursor.
    const int row = GetRow();
    const int column = GetCol();
    CMSFlexGrid::CommitCellEdit();
    if (column != 1 || Group() < 0)
        return;
    const QString code = GetCellText(row, 1).trimmed();
    SetCellText(row, 2, code.isEmpty() ? QString() : ItemName(QString::number(Group()) + code));
}

void CJkGrid::OnCellButton()
{
    CMSFlexGrid::OnCellButton();
    if (GetColumn(GetCol()).m_nEditKind == FLEX_EDIT_CHECK || GetCol() != 1 || Group() < 0)
        return;
    // The chooser starts from the text in the cell editor and writes its choice there, so an edit
    // has to be open first.
    if (!IsEditing() && !StartCellEdit())
        return;
    const QString group = QString::number(Group());
    CCwPrjDlg dlg(m_pDatabase, 1, -1, 0, -1, group + GetCellEditor()->text(), &group, 760, true, this);
    if (dlg.DoModal() == IDOK) {
        GetCellEditor()->setText(dlg.Chart()->CodeValue().mid(1));
        EndCellEdit(true);
    }
    setFocus();
}

QList<CYsNoteItemRow> CJkGrid::ItemRows() const
{
    QList<CYsNoteItemRow> rows;
    for (int row = GetFixedRows(); row < GetRows(); ++row) {
        if (IsRowBlank(row))
            continue;
        // Keeps the real grid row, so numbers can have gaps after blank rows and a failed save can
        // select the right cell.
        rows.append({row, GetCellText(row, 1), GetCellText(row, 3)});
    }
    return rows;
}

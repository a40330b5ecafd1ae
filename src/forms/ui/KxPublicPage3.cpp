/*
 * Shows and edits the heading blocks held in m_pDef->aBlocks, which the page, its list and the
 * block dialog all share through one pointer. The page gives the list its document and definition
 * before the first LoadRows. The list shows the blocks in array order, so a row number doubles as
 * an index into aBlocks. Adding and modifying run the dialog, whose CheckData writes an accepted
 * block straight into aBlocks; the list then merely reloads and selects a row.
 */
#include "KxPublicPage3.h"

#include "FormDefinition.h"
#include "KxCommandEvent.h"
#include "KxDoc.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxMenus.h"
#include "KxNumber.h"
#include "SpinButtonCtrl.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Column comes before row, so "(3,1)" is column 3 of row 1. CollectCopyRows takes this text apart
// again and depends on its form.
QString Corner(int col, int row)
{
    return QStringLiteral("(%1,%2)").arg(QString::number(col), QString::number(row));
}

// Both corners belong to the block: (2,1) to (3,1) covers columns 2 and 3 of row 1, and equal
// corners cover a single cell.
bool Covers(const CFormItem& block, int col, int row)
{
    return col >= block.Col1() && col <= block.Col2() && row >= block.Row1() && row <= block.Row2();
}

} // namespace

// ===== The list ===================================================================================

QStringList CHeadingBlockList::CollectCopyRows() const
{
    // Each block becomes two strings, its words and then its four numbers: corners (2,1) and (3,1)
    // give "2,1,3,1". Keeping the words apart lets them contain commas without upsetting the split
    // in PasteRows.
    QStringList rows;
    for (int r : GetSelectedRows()) {
        QString corners = GetItemText(r, 1) + QLatin1Char(',') + GetItemText(r, 2);
        corners.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
        rows << GetItemText(r, 0) << corners;
    }
    return rows;
}

void CHeadingBlockList::PasteRows(const QStringList& rows, bool, bool, CKxDatabase*)
{
    // An odd count cannot be made of pairs, so nothing is pasted.
    if (rows.size() % 2 != 0)
        return;
    // Pasted blocks go to the end, so the old count is the index of the first new one and, after
    // LoadRows, its row.
    const int first = int(m_pDef->aBlocks.size());
    for (int i = 0; i + 1 < rows.size(); i += 2) {
        const QStringList f = rows[i + 1].split(QLatin1Char(','));
        m_pDef->aBlocks.append(CFormItem(TextToInt(f.value(0)), TextToInt(f.value(1)), TextToInt(f.value(2)),
                                         TextToInt(f.value(3)), rows[i]));
    }
    LoadRows();
    clearSelection();
    for (int r = first; r < GetRowCount(); ++r)
        SelectRow(r, false);
}

void CHeadingBlockList::AddContextMenuItems(QMenu* menu)
{
    KxRemoveMenuItem(menu, ID_KX_OPEN);
    KxRemoveMenuItem(menu, ID_EDIT_CUT);
    InsertDefaultsMenuItem(menu);
}

bool CHeadingBlockList::IsCommandAllowed(int id) const
{
    // One dialog edits one block, hence exactly one selected row for modifying. Deleting stays
    // allowed with no selection; OnDelete returns by itself then.
    switch (id) {
    case ID_KX_OPEN:
    case ID_KX_MODIFY: return GetSelectedRows().size() == 1;
    case ID_EDIT_CUT: return false;
    default: return true;
    }
}

int CHeadingBlockList::GetColumnFormat(int column) const
{
    return column == 0 ? LVCFMT_LEFT : LVCFMT_CENTER;
}

void CHeadingBlockList::LoadRows()
{
    // Rows must stay in array order, since OnModify and OnDelete use the row number as the index
    // into aBlocks.
    DeleteAllRows();
    for (const CFormItem& b : m_pDef->aBlocks)
        AddRow({b.sFormula, Corner(b.Col1(), b.Row1()), Corner(b.Col2(), b.Row2())}, 0);
}

void CHeadingBlockList::OnAdd()
{
    // No index is needed when adding. The dialog appends the block, which is why the last row is
    // selected afterwards.
    CHeadingBlockDlg dlg(true, m_pDef, -1, this);
    if (dlg.DoModal() != IDOK)
        return;
    LoadRows();
    SelectRow(GetRowCount() - 1);
}

void CHeadingBlockList::OnModify()
{
    const int row = GetSelectedIndex();
    if (row < 0)
        return;
    CHeadingBlockDlg dlg(false, m_pDef, row, this);
    if (dlg.DoModal() != IDOK)
        return;
    LoadRows();
    SelectRow(row);
}

void CHeadingBlockList::OnDelete()
{
    const QList<int> rows = GetSelectedRows();
    if (rows.isEmpty())
        return;
    // Removing from the highest index down keeps the remaining indexes valid; this relies on the
    // rows being in ascending order.
    for (int i = int(rows.size()) - 1; i >= 0; --i)
        m_pDef->aBlocks.removeAt(rows[i]);
    LoadRows();
    // Selects the block that followed the last deleted one. Deleting rows 1, 2 and 4 of six gives
    // 4 - 3 + 1 = 2, where old row 5 now stands. Deleting the final row falls back to the new last
    // row.
    if (GetRowCount() > 0)
        SelectRow(qMin(rows.last() - int(rows.size()) + 1, GetRowCount() - 1));
}

void CHeadingBlockList::OnDefaultBlocks()
{
    if (m_pDoc)
        m_pDoc->MakeDefaultHeadingBlocks(*m_pDef);
    LoadRows();
}

bool CHeadingBlockList::OnCommand(int id)
{
    if (id == ID_KX_FORMAT_DEFAULTS) {
        OnDefaultBlocks();
        return true;
    }
    return CKxListCtrl::OnCommand(id);
}

// ===== The page ===================================================================================

CKxPublicPage3::CKxPublicPage3(QWidget* parent) : CKxPublicPage(755, parent)
{
    setWindowTitle(QStringLiteral("栏头属性"));
    m_pList = new CHeadingBlockList(this);
    KxSetControlId(m_pList, 1008);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList);
}

bool CKxPublicPage3::OnInitDialog()
{
    CKxPublicPage::OnInitDialog();
    // Both pointers must be set before LoadRows, which uses m_pDef without testing it.
    m_pList->m_pDoc = m_pDoc;
    m_pList->m_pDef = m_pDef;
    m_pList->ApplySavedLook();
    m_pList->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    // The column order matches the cells added by LoadRows and the indexes read by
    // CollectCopyRows.
    m_pList->SetColumns({QStringLiteral("单元块内文字"), QStringLiteral("左上角(栏,行)"), QStringLiteral("右下角(栏,行)")},
                        {250, 100, 100});
    m_pList->LoadRows();
    return true;
}

// ===== The block dialog ===========================================================================

CHeadingBlockDlg::CHeadingBlockDlg(bool add, CFormDefinition* def, int index, QWidget* parent)
    : CKxAppDlg(756, nullptr, parent, 128), m_pDef(def), m_bAdd(add), m_nIndex(index)
{
    setWindowTitle(QStringLiteral("修改栏头单元块属性"));
    m_pTextEdit = new CKxEdit(this);
    KxSetControlId(m_pTextEdit, 1028);
    m_pTextEdit->SetValueSpec(QStringLiteral("STRING NOT |[]'\""), -1, -1);
    m_pTextEdit->setMaxLength(50);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("单元块内文字："), this), 0, 0);
    grid->addWidget(m_pTextEdit, 0, 1, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("单元块左上角坐标："), this), 1, 0);
    // The first id is that of the number field, which OnInitDialog and CheckData use; the spin
    // pointer is returned through the last argument.
    grid->addWidget(MakeSpinRow(this, 1029, 1030, &m_pCol1Spin), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("栏"), this), 1, 2);
    grid->addWidget(MakeSpinRow(this, 1031, 1032, &m_pRow1Spin), 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("行"), this), 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("单元块右下角坐标："), this), 2, 0);
    grid->addWidget(MakeSpinRow(this, 1033, 1034, &m_pCol2Spin), 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("栏"), this), 2, 2);
    grid->addWidget(MakeSpinRow(this, 1035, 1000, &m_pRow2Spin), 2, 3);
    grid->addWidget(new QLabel(QStringLiteral("行"), this), 2, 4);
    auto* ok = new QPushButton(QStringLiteral("&S.确认"), this);
    KxSetControlId(ok, IDOK);
    auto* cancel = new QPushButton(QStringLiteral("&X.取消"), this);
    KxSetControlId(cancel, IDCANCEL);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);
}

bool CHeadingBlockDlg::OnInitDialog()
{
    CKxAppDlg::OnInitDialog();
    if (m_bAdd)
        setWindowTitle(QStringLiteral("新增栏头单元块"));
    const int columns = m_pDef->CountShownColumns();
    const int rows = m_pDef->nTopNum;
    // A new block starts as the first free cell, searched row by row from the left. With three
    // columns, two rows and a block from (1,1) to (3,1), it starts at (1,2).
    if (m_bAdd) {
        bool found = false;
        for (int r = 1; r <= rows && !found; ++r) {
            for (int c = 1; c <= columns && !found; ++c) {
                bool covered = false;
                for (const CFormItem& b : m_pDef->aBlocks)
                    covered = covered || Covers(b, c, r);
                if (!covered) {
                    m_nCol1 = m_nCol2 = c;
                    m_nRow1 = m_nRow2 = r;
                    found = true;
                }
            }
        }
        if (!found) {
            KxMessageBox(QStringLiteral("栏头单元块已被定义完毕！"), MB_OK);
            // The dialog is still being initialised, so closing waits for the event loop. OnAdd
            // then gets IDCANCEL and leaves the list as it is.
            QTimer::singleShot(0, this, [this] { done(IDCANCEL); });
            return true;
        }
    } else {
        const CFormItem& b = m_pDef->aBlocks.at(m_nIndex);
        m_strText = b.sFormula;
        m_nCol1 = b.Col1();
        m_nRow1 = b.Row1();
        m_nCol2 = b.Col2();
        m_nRow2 = b.Row2();
    }
    // With a single heading row both row numbers can only be 1.
    if (rows == 1) {
        GetDlgItem(1031)->setEnabled(false);
        GetDlgItem(1035)->setEnabled(false);
    }
    // CheckData tests the typed numbers against these ranges, which end at the shown columns and
    // the heading rows.
    m_pCol1Spin->SetRange(1, columns);
    m_pCol2Spin->SetRange(1, columns);
    m_pRow1Spin->SetRange(1, rows);
    m_pRow2Spin->SetRange(1, rows);
    m_pCol1Spin->SetPos(m_nCol1);
    m_pRow1Spin->SetPos(m_nRow1);
    m_pCol2Spin->SetPos(m_nCol2);
    m_pRow2Spin->SetPos(m_nRow2);
    m_pTextEdit->setText(m_strText);
    return true;
}

bool CHeadingBlockDlg::CheckData()
{
    const struct
    {
        CSpinButtonCtrl* spin;
        int edit;
        const char* message;
    } corners[] = {{m_pCol1Spin, 1029, "左上角栏坐标超界！"},
                   {m_pRow1Spin, 1031, "左上角行坐标超界！"},
                   {m_pCol2Spin, 1033, "右下角栏坐标超界！"},
                   {m_pRow2Spin, 1035, "右下角行坐标超界！"}};
    // The typed text is tested before any position is read, and the first number out of range ends
    // the check.
    for (const auto& c : corners) {
        if (!c.spin->InRange(TextToInt(c.spin->GetBuddy()->text())))
            return FailAt(c.edit, QString::fromUtf8(c.message), MB_OK);
    }
    const int col1 = m_pCol1Spin->GetPos();
    const int row1 = m_pRow1Spin->GetPos();
    const int col2 = m_pCol2Spin->GetPos();
    const int row2 = m_pRow2Spin->GetPos();
    QString text = m_pTextEdit->text();
    // Words made only of spaces become empty here and are refused below; leading spaces stay.
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    if (!m_bAdd) {
        const CFormItem& b = m_pDef->aBlocks.at(m_nIndex);
        // An unchanged block is accepted at once, without the checks below and without writing to
        // aBlocks.
        if (b == CFormItem(col1, row1, col2, row2, text))
            return true;
    }
    // Equal corners pass, as they make a block of one cell.
    if (col2 < col1 || row2 < row1)
        return FailAt(1029, QStringLiteral("单元块定义不合适！"), MB_OK);
    if (text.isEmpty())
        return FailAt(1028, QStringLiteral("栏名不能为空！"), MB_OK);
    for (int i = 0; i < m_pDef->aBlocks.size(); ++i) {
        // The block being changed is skipped, or it would collide with its own old place.
        if (!m_bAdd && i == m_nIndex)
            continue;
        // One shared cell is enough to refuse: (2,1) to (3,2) meets a block from (3,2) to (4,2) at
        // column 3, row 2.
        for (int c = col1; c <= col2; ++c) {
            for (int r = row1; r <= row2; ++r) {
                if (Covers(m_pDef->aBlocks[i], c, r))
                    return FailAt(1029, QStringLiteral("当前定义的单元块与已定义的重叠！"), MB_OK);
            }
        }
    }
    // Reached only when every check has passed, so a refused entry leaves both the members and the
    // definition untouched.
    m_strText = text;
    m_nCol1 = col1;
    m_nRow1 = row1;
    m_nCol2 = col2;
    m_nRow2 = row2;
    if (m_bAdd)
        m_pDef->aBlocks.append(CFormItem(col1, row1, col2, row2, text));
    else
        m_pDef->aBlocks[m_nIndex].Set(col1, row1, col2, row2, text);
    return true;
}

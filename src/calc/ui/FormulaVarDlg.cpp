/*
 * Shows a list of formula variables as a table and lets an installed editor add or change them.
 * The dialog works on its own copy of the list, so a caller that ignores m_varList after a cancel
 * keeps its variables unchanged. After each accepted edit the whole table is filled again and the
 * edited row selected. Table rows and list entries share the same index, which the selection
 * methods and OnModify depend on.
 */
#include "FormulaVarDlg.h"

#include "Caculate.h"
#include "KxLayout.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kVarListId = 1000;
constexpr int kVarAddId = 1001;
constexpr int kVarModifyId = 1002;

// Built on first use, so an editor can be installed even during the static initialisation of
// another file.
CFormulaVarDlg::VariableEditor& VariableEditorSlot()
{
    static CFormulaVarDlg::VariableEditor editor;
    return editor;
}

// A type other than number or text is shown as automatic.
QString VarTypeText(int type)
{
    if (type == KX_TYPE_NUMBER)
        return QStringLiteral("数值");
    if (type == KX_TYPE_TEXT)
        return QStringLiteral("字符");
    return QStringLiteral("自动");
}

} // namespace

CFormulaVarDlg::VariableEditor CFormulaVarDlg::SetVariableEditor(VariableEditor editor)
{
    VariableEditor previous = VariableEditorSlot();
    VariableEditorSlot() = std::move(editor);
    return previous;
}

CFormulaVarDlg::CFormulaVarDlg(const CFormulaVarList& list, QWidget* parent)
    : CKxDlg(720, parent), m_varList(list)
{
    setWindowTitle(QStringLiteral("变量表"));
    m_list = new QTreeWidget(this);
    KxSetControlId(m_list, kVarListId);
    m_list->setRootIsDecorated(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setHeaderLabels({QStringLiteral("变量名"), QStringLiteral("变量值"), QStringLiteral("类型"),
                             QStringLiteral("说明")});
    m_list->setMinimumSize(560, 300);
    m_list->header()->resizeSection(0, 80);
    m_list->header()->resizeSection(1, 240);
    m_list->header()->resizeSection(2, 50);
    // The handler takes the selected row, not the clicked item, so it behaves just like the modify
    // button.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnModify(); });

    auto* add = new QPushButton(QStringLiteral("&A.新增"), this);
    KxSetControlId(add, kVarAddId);
    auto* modify = new QPushButton(QStringLiteral("&M.修改"), this);
    KxSetControlId(modify, kVarModifyId);
    auto* ok = new QPushButton(QStringLiteral("&S.确认"), this);
    KxSetControlId(ok, IDOK);
    auto* cancel = new QPushButton(QStringLiteral("&X.取消"), this);
    KxSetControlId(cancel, IDCANCEL);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(modify);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
}

CFormulaVarDlg::~CFormulaVarDlg() = default;

bool CFormulaVarDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    // Asked once on opening: an editor installed while the dialog is shown does not enable the
    // buttons.
    const bool canEdit = bool(VariableEditorSlot());
    GetDlgItem(kVarAddId)->setEnabled(canEdit);
    GetDlgItem(kVarModifyId)->setEnabled(canEdit);
    FillList();
    SelectIndex(0);
    m_list->setFocus();
    return true;
}

void CFormulaVarDlg::FillList()
{
    // Clearing also drops the selection, so callers select a row again afterwards. Rows are added
    // in list order and must stay unsorted, or the index of a row would no longer be that of its
    // variable.
    m_list->clear();
    for (const CFormulaVar& var : m_varList.Variables()) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, var.m_strName);
        item->setText(1, var.m_strExp);
        item->setText(2, VarTypeText(var.m_nType));
        item->setText(3, var.m_strNote);
    }
}

int CFormulaVarDlg::GetSelectedIndex() const
{
    QTreeWidgetItem* item = m_list->currentItem();
    // The current row can be deselected, and then it does not count as chosen.
    return item && item->isSelected() ? m_list->indexOfTopLevelItem(item) : -1;
}

void CFormulaVarDlg::SelectIndex(int index)
{
    // An index outside the table is ignored, so OnInitDialog can ask for row 0 of an empty list.
    if (index < 0 || index >= m_list->topLevelItemCount())
        return;
    QTreeWidgetItem* item = m_list->topLevelItem(index);
    m_list->setCurrentItem(item);
    item->setSelected(true);
    m_list->scrollToItem(item);
}

void CFormulaVarDlg::OnAdd()
{
    const VariableEditor& editor = VariableEditorSlot();
    if (!editor)
        return;
    CFormulaVar var(QStringLiteral("#"), QString(), KX_TYPE_ANY, QString());
    // The new variable joins the list only after the editor returns true; until then it exists
    // only in this local.
    if (!editor(*this, QStringLiteral("新增变量"), QString(), var))
        return;
    m_varList.Add(var);
    FillList();
    SelectIndex(m_varList.GetCount() - 1);
}

void CFormulaVarDlg::OnModify()
{
    const VariableEditor& editor = VariableEditorSlot();
    const int index = GetSelectedIndex();
    // A double-click gets here without passing the disabled button, so the missing editor is
    // tested again.
    if (!editor || index < 0)
        return;
    // The editor changes a copy, and a cancel leaves the list as it was. The old name travels
    // separately because the editor may overwrite the one in var.
    CFormulaVar var = m_varList.GetAt(index);
    const QString oldName = var.m_strName;
    if (!editor(*this, QStringLiteral("修改变量"), oldName, var))
        return;
    m_varList[index] = var;
    FillList();
    SelectIndex(index);
}

bool CFormulaVarDlg::OnCommand(int id)
{
    switch (id) {
    case kVarAddId: OnAdd(); return true;
    case kVarModifyId: OnModify(); return true;
    default: return CKxDlg::OnCommand(id);
    }
}

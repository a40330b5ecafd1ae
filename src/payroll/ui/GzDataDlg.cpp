/*
 * Lists the employees who have payroll rows in the chosen month, unit, style, department and
 * agency, and moves or deletes those rows for the selected ones. OnInitDialog fills the selectors,
 * restores remembered codes and builds the first list; later choices lead back to FillList, which
 * ends in UpdateButtons. The selection lives only in the list, as "code name" texts that go to the
 * batch functions unchanged. A change asks first, takes the write lock, calls its batch function,
 * unlocks and refills the list. Closing stores the selectors' codes in the registry.
 */
#include "GzDataDlg.h"

#include "DropDownTree.h"
#include "GzBatch.h"
#include "GzBook.h"
#include "GzPay.h"
#include "GzPayDlg.h"
#include "GzXmc.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxDep.h"
#include "KxDepDlg.h"
#include "KxLayout.h"
#include "KxPrompt.h"
#include "KxTabPickCtrl.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"
#include "RegistryKey.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// Remembered and StoreSelection share this key, so a value written on closing is found at the next
// opening; each product key has its own.
QString RegistrySubkey()
{
    return QStringLiteral("Software\\zuzedad\\") + KxContext().GetProductKey();
}

// The result of the read is not checked: the value starts out empty, and an empty code stands for
// "全部" in the selectors.
QString Remembered(const char* name)
{
    QString value;
    CRegistryKey::GetString(HKEY_CURRENT_USER, RegistrySubkey(), QString::fromLatin1(name), value);
    return value;
}

// "全部" (empty code) and the records as "code name", the code in the item data.
void FillCodeCombo(QComboBox* combo, const CKxTabArray& records, const QString& select)
{
    combo->clear();
    combo->addItem(QStringLiteral("全部"), QString());
    for (const CKxTab& r : records)
        combo->addItem(r.CodeValue() + u' ' + r.NameValue(), r.CodeValue());
    // A code no longer among the records gives -1 and falls back to entry 0, "全部".
    const int index = combo->findData(select);
    combo->setCurrentIndex(index < 0 ? 0 : index);
}

} // namespace

CGzDataDlg::CGzDataDlg(CKxDatabase* db, QWidget* parent) : CKxAppDlg(881, db, parent)
{
    setWindowTitle(QStringLiteral("成批操作工资数据"));
    auto* grid = new QGridLayout(this);
    // The unit row (label 2000, selector 2001) becomes a drop-down tree when there are units to choose.
    auto* unitLabel = new QLabel(this);
    KxSetControlId(unitLabel, 2000);
    auto* unit = new QComboBox(this);
    KxSetControlId(unit, 2001);
    unitLabel->setBuddy(unit);
    grid->addWidget(unitLabel, 0, 0);
    grid->addWidget(unit, 0, 1);
    const struct
    {
        int id;
        const char16_t* label;
        bool tree;
    } combos[] = {{2004, u"&N.年度：", false},     {2005, u"&M.月份：", false},      {1501, u"&Y.表格样式：", false},
                  {1505, u"&D.部门：", true},       {1503, u"&B.代发机构：", true}};
    int row = 1;
    for (const auto& c : combos) {
        auto* label = new QLabel(QString::fromUtf16(c.label), this);
        QWidget* control = nullptr;
        if (c.tree) {
            auto* tree = new CDropDownTree(this);
            connect(tree, &CDropDownTree::itemChosen, this, [this] { FillList(); });
            control = tree;
        } else {
            auto* combo = new QComboBox(this);
            // The activated signal comes only from the user's choice, so filling a combo or
            // setting its index in code does not query the employees.
            connect(combo, qOverload<int>(&QComboBox::activated), this, [this] { FillList(); });
            control = combo;
        }
        KxSetControlId(control, c.id);
        label->setBuddy(control);
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row++, 1);
    }
    m_pList = new QListWidget(this);
    KxSetControlId(m_pList, 1048);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setMinimumHeight(200);
    // Row 0 holds the unit and the five selectors take rows 1 to 5, so row is 6 here and the list
    // spans seven rows, 0 to 6, the last being the stretching one.
    grid->addWidget(m_pList, 0, 2, row + 1, 1);
    // The list's extra height goes below the selectors, so a hidden selector leaves no gap.
    grid->setRowStretch(row, 1);
    connect(m_pList, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    auto* buttons = new QVBoxLayout;
    const struct
    {
        int id;
        const char16_t* text;
    } commands[] = {{1049, u"修改部门"}, {1051, u"修改代发机构"}, {1052, u"删除工资数据"}, {IDCANCEL, u"&X.关闭"}};
    for (const auto& c : commands) {
        auto* button = new QPushButton(QString::fromUtf16(c.text), this);
        KxSetControlId(button, c.id);
        // In a dialog Qt makes push buttons auto-default, and Enter could then press one of these,
        // the deletion included.
        button->setAutoDefault(false);
        buttons->addWidget(button);
        ConnectCommandButton(button);
    }
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 3, row + 1, 1);
}

bool CGzDataDlg::OnInitDialog()
{
    CKxAppDlg::OnInitDialog();
    const COperatingEnvironment& env = GetAppEnvironment();
    auto* year = Item<QComboBox>(2004);
    year->clear();
    // With m_nPY 2024 the entries are 2023 and 2024, and the last one, 2024, is chosen below.
    for (int y = env.m_nPY - 1; y <= env.m_nPY; ++y)
        year->addItem(QString::number(y));
    year->setCurrentIndex(year->count() - 1);
    auto* month = Item<QComboBox>(2005);
    month->clear();
    for (int m = 1; m <= 12; ++m)
        month->addItem(QString::asprintf("%02d", m));
    month->setCurrentIndex(qBound(0, env.m_nMM, 11));
    InitUnitSelector(2000, 2001, -1, 1, QString(), QStringLiteral("全部"));
    CKxTabArray styles, agencies;
    CGzXmc().SelectRecords(m_pDatabase, 0, QString(), QString(), &styles);
    FillCodeCombo(Item<QComboBox>(1501), styles, Remembered("GzData_XMC"));
    CGzPay agency;
    agency.SelectRecords(m_pDatabase, 0, QString(), QString(), &agencies);
    FillCodeTree(agency, 0, 1503, agencies, Remembered("GzData_BANK"));
    FillDepartments(Remembered("GzData_DEP"));
    HideIfEmpty(1501, styles.IsEmpty());
    // Comes last because the query reads the month, unit, style, agency and department from the
    // selectors filled above.
    FillList();
    return true;
}

// A tree yields the codes of its chosen line through CollectLineCodes, a combo the item data set
// by FillCodeCombo. The year and month entries carry no data, which is why GetMonth reads their
// text instead.
QString CGzDataDlg::ComboCode(int id) const
{
    if (auto* tree = qobject_cast<CDropDownTree*>(GetDlgItem(id)))
        return CollectLineCodes(tree);
    auto* combo = Item<QComboBox>(id);
    return combo ? combo->currentData().toString() : QString();
}

// A selector without entries is hidden with its label; the grid closes the gap.
void CGzDataDlg::HideIfEmpty(int id, bool empty)
{
    QWidget* control = GetDlgItem(id);
    control->setVisible(!empty);
    // The label is recognised by the buddy set in the constructor; a selector added without a
    // buddy would leave its label standing.
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->buddy() == control)
            label->setVisible(!empty);
    }
}

// The records as a tree of their code levels under "全部", the remembered code chosen.
void CGzDataDlg::FillCodeTree(CKxTab& tab, int variant, int id, CKxTabArray& records, const QString& select)
{
    auto* tree = qobject_cast<CDropDownTree*>(GetDlgItem(id));
    QString current = select;
    // Filling and selecting would otherwise emit itemChosen and run FillList while the selectors
    // are half filled. The callers therefore refill the list themselves afterwards.
    const QSignalBlocker quiet(tree);
    FillTreeCtrl(tab, m_pDatabase, variant, tree, nullptr, QStringLiteral("全部"), QString(), &current, nullptr, &records,
                 1);
    // No code (or one no longer there) shows "全部".
    if (current.isEmpty())
        tree->SelectItemByText(QStringLiteral(" 全部"));
    HideIfEmpty(id, records.IsEmpty());
}

// The departments are read with a condition built from the current unit, so this has to run again
// whenever the unit changes. The given code stays chosen if the new tree still has it.
void CGzDataDlg::FillDepartments(const QString& select)
{
    CKxDep dep;
    dep.m_nVariant = 6;
    const QString unit = GetCurrentUnitCode();
    CKxTabArray departments;
    dep.SelectRecords(m_pDatabase, 6, AppendUnitTreeCondition(1, &unit), QString(), &departments);
    FillCodeTree(dep, 6, 1505, departments, select);
}

void CGzDataDlg::RefillUnitCombo()
{
    // The base class may change the current unit, so the code is taken before and compared after;
    // with the same unit the department tree and the list stay as they are.
    const QString before = GetCurrentUnitCode();
    CKxAppDlg::RefillUnitCombo();
    if (GetCurrentUnitCode() == before)
        return;
    FillDepartments(ComboCode(1505));
    FillList();
}

// Joins the two texts: "2024" and "03" give "202403". The month entries are written with two
// digits so that the result always has six.
QString CGzDataDlg::GetMonth() const
{
    return Item<QComboBox>(2004)->currentText() + Item<QComboBox>(2005)->currentText();
}

// The month is passed as both ends of the period. Clearing the list drops the selection, so the
// buttons are updated at the end even if no employee is found.
void CGzDataDlg::FillList()
{
    m_pList->clear();
    const QString month = GetMonth();
    CKxTabArray employees;
    SelectEmployeesWithRows(m_pDatabase, month, month, GetCurrentUnitCode(), QString(), ComboCode(1501), ComboCode(1503),
                            ComboCode(1505), &employees);
    for (const CKxTab& e : employees)
        m_pList->addItem(e.CodeValue() + u' ' + e.NameValue());
    UpdateButtons();
}

// Walks the rows from top to bottom, so the entries come in list order and first() is the topmost
// selected employee, whatever the order of clicking.
QStringList CGzDataDlg::SelectedEntries() const
{
    QStringList entries;
    for (int i = 0; i < m_pList->count(); ++i) {
        if (m_pList->item(i)->isSelected())
            entries.append(m_pList->item(i)->text());
    }
    return entries;
}

// Needs both a month that may be changed and at least one selected employee. ChangeColumn and
// DeleteRows rely on the state set here, so it must follow each change of month or selection.
void CGzDataDlg::UpdateButtons()
{
    const bool enabled = CanChangeGzMonth(GetMonth()) && !SelectedEntries().isEmpty();
    for (const int id : {1049, 1051, 1052})
        GetDlgItem(id)->setEnabled(enabled);
}

bool CGzDataDlg::OnCommand(int id)
{
    switch (id) {
    case 1049:
        ChangeColumn(true);
        return true;
    case 1051:
        ChangeColumn(false);
        return true;
    case 1052:
        DeleteRows();
        return true;
    default:
        return CKxAppDlg::OnCommand(id);
    }
}

// Moves the selected employees to one department (true) or one paying agency (false). Only the
// month, the style and the entries go to the batch function; the department and agency selectors
// merely narrow the list.
void CGzDataDlg::ChangeColumn(bool department)
{
    const QStringList chosen = SelectedEntries();
    // OnCommand does not look at the button, so its state is tested here; that keeps a locked
    // month from being changed by a command arriving another way.
    if (chosen.isEmpty() || !GetDlgItem(department ? 1049 : 1051)->isEnabled())
        return;
    const QString month = GetMonth();
    const QString style = ComboCode(1501);
    CGzBookRowArray rows;
    // The rows of the first selected employee only supply the starting value of the pick dialog;
    // from "0012 Name" the code "0012" is taken. Without a row nothing is asked or changed.
    CGzBookRow().SelectRows(m_pDatabase,
                            BuildGzBookWhere(false, month, GetCurrentUnitCode(), chosen.first().section(u' ', 0, 0),
                                             QString(), QString(), style, QString(), m_pDatabase),
                            QString(), rows);
    if (rows.isEmpty())
        return;
    QString code, label;
    if (department) {
        CKxDepDlg dlg(m_pDatabase, 1, 6, 1, 0, rows.last().DW);
        if (dlg.DoModal() != IDOK)
            return;
        code = dlg.GetTable()->CodeValue();
        label = dlg.GetTable()->GetCodeNameText();
    } else {
        CGzPayDlg dlg(m_pDatabase, 1, rows.last().BANK);
        if (dlg.DoModal() != IDOK)
            return;
        code = dlg.GetTable()->CodeValue();
        label = dlg.GetTable()->GetCodeNameText();
    }
    // Style "02" adds "、02格式" to the question; with "全部" the question names no style.
    const QString styleText = style.isEmpty() ? QString() : QStringLiteral("、%1格式").arg(style);
    const QString question = QStringLiteral("真的要把") + FormatDateText(month) + styleText
                             + (department ? QStringLiteral("、所选择员工的工资部门修改成") : QStringLiteral("、所选择员工的工资代发机构修改成"))
                             + label + QStringLiteral("吗？");
    if (KxMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    // Taken only after the pick dialog and the question, so other writers do not wait for the
    // user's answers. Without the lock nothing is changed.
    if (!m_pDatabase->LockExclusiveWrite(QStringLiteral("GzBook"),
                                         department ? QStringLiteral("修改员工部门") : QStringLiteral("修改员工工资代发机构")))
        return;
    QString message;
    const bool done = department ? ChangeGzDepartment(m_pDatabase, month, style, chosen, code, label, &message)
                                 : ChangeGzAgency(m_pDatabase, month, style, chosen, code, label, &message);
    // Released before the error is shown, so the lock is not held while a message box is open. No
    // return may be put between locking and this line.
    m_pDatabase->UnlockExclusiveWrite();
    if (!done)
        KxError(message);
    FillList();
    Reselect(chosen.first());
}

// Follows the order of ChangeColumn: test the button, ask, lock, delete, unlock, report, refill.
// No and Cancel both leave the rows alone.
void CGzDataDlg::DeleteRows()
{
    const QStringList chosen = SelectedEntries();
    if (chosen.isEmpty() || !GetDlgItem(1052)->isEnabled())
        return;
    if (KxMessageBox(QStringLiteral("真的要删除所选择员工的指定月份和样式的工资数据吗？"), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    if (!m_pDatabase->LockExclusiveWrite(QStringLiteral("GzBook"), QStringLiteral("删除工资数据")))
        return;
    QString message;
    const bool done = DeleteGzEmployeeRows(m_pDatabase, GetMonth(), ComboCode(1501), chosen, &message);
    m_pDatabase->UnlockExclusiveWrite();
    if (!done)
        KxError(message);
    FillList();
    Reselect(chosen.first());
}

// The entry may be gone after the change, for instance when the employee was moved out of the
// department the list is limited to; then nothing is selected and the buttons stay disabled.
void CGzDataDlg::Reselect(const QString& entry)
{
    const QList<QListWidgetItem*> found = m_pList->findItems(entry, Qt::MatchExactly);
    if (!found.isEmpty()) {
        found.first()->setSelected(true);
        m_pList->setCurrentItem(found.first());
    }
}

void CGzDataDlg::StoreSelection() const
{
    const QString key = RegistrySubkey();
    // The writes are chained, so the first one that fails skips the rest, and those values keep
    // their earlier contents.
    const bool stored = CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("GzData_HDO"), GetCurrentUnitCode())
                        && CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("GzData_XMC"), ComboCode(1501))
                        && CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("GzData_DEP"), ComboCode(1505))
                        && CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("GzData_BANK"), ComboCode(1503));
    // A selection that could not be remembered is chosen again next time; nothing is lost.
    Q_UNUSED(stored);
}

// The selectors are read before the base class closes the dialog.
void CGzDataDlg::OnCancel()
{
    StoreSelection();
    CKxAppDlg::OnCancel();
}

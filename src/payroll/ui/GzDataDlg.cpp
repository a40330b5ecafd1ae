#include "GzDataDlg.h"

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
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"
#include "RegistryKey.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

QString RegistrySubkey()
{
    return QStringLiteral("Software\\zuzedad\\") + KxContext().GetProductKey();
}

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
    const int index = combo->findData(select);
    combo->setCurrentIndex(index < 0 ? 0 : index);
}

} // namespace

CGzDataDlg::CGzDataDlg(CKxDatabase* db, QWidget* parent) : CKxAppDlg(881, db, parent)
{
    setWindowTitle(QStringLiteral("成批操作工资数据"));
    auto* grid = new QGridLayout(this);
    const struct
    {
        int id;
        const char16_t* label;
    } combos[] = {{2004, u"&N.年度："}, {2005, u"&M.月份："}, {1501, u"&Y.表格样式："}, {1505, u"&D.部门："},
                  {1503, u"&B.代发机构："}};
    int row = 0;
    for (const auto& c : combos) {
        auto* label = new QLabel(QString::fromUtf16(c.label), this);
        auto* combo = new QComboBox(this);
        KxSetControlId(combo, c.id);
        label->setBuddy(combo);
        grid->addWidget(label, row, 0);
        grid->addWidget(combo, row++, 1);
        connect(combo, qOverload<int>(&QComboBox::activated), this, [this] { FillList(); });
    }
    m_pList = new QListWidget(this);
    KxSetControlId(m_pList, 1048);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setMinimumHeight(200);
    grid->addWidget(m_pList, 0, 2, row + 1, 1);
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
    for (int y = env.m_nPY - 1; y <= env.m_nPY; ++y)
        year->addItem(QString::number(y));
    year->setCurrentIndex(year->count() - 1);
    auto* month = Item<QComboBox>(2005);
    month->clear();
    for (int m = 1; m <= 12; ++m)
        month->addItem(QString::asprintf("%02d", m));
    month->setCurrentIndex(qBound(0, env.m_nMM, 11));
    CKxTabArray styles, departments, agencies;
    CGzXmc().SelectRecords(m_pDatabase, 0, QString(), QString(), &styles);
    CKxDep dep;
    dep.m_nVariant = 6;
    const QString unit = GetCurrentUnitCode();
    dep.SelectRecords(m_pDatabase, 6, AppendUnitTreeCondition(1, &unit), QString(), &departments);
    CGzPay().SelectRecords(m_pDatabase, 0, QString(), QString(), &agencies);
    FillCodeCombo(Item<QComboBox>(1501), styles, Remembered("GzData_XMC"));
    FillCodeCombo(Item<QComboBox>(1505), departments, Remembered("GzData_DEP"));
    FillCodeCombo(Item<QComboBox>(1503), agencies, Remembered("GzData_BANK"));
    // A selector without entries is hidden with its label.
    for (const int id : {1501, 1505, 1503}) {
        auto* combo = Item<QComboBox>(id);
        if (combo->count() <= 1) {
            combo->hide();
            for (QLabel* label : findChildren<QLabel*>()) {
                if (label->buddy() == combo)
                    label->hide();
            }
        }
    }
    FillList();
    return true;
}

QString CGzDataDlg::ComboCode(int id) const
{
    auto* combo = Item<QComboBox>(id);
    return combo ? combo->currentData().toString() : QString();
}

QString CGzDataDlg::GetMonth() const
{
    return Item<QComboBox>(2004)->currentText() + Item<QComboBox>(2005)->currentText();
}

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

QStringList CGzDataDlg::SelectedEntries() const
{
    QStringList entries;
    for (int i = 0; i < m_pList->count(); ++i) {
        if (m_pList->item(i)->isSelected())
            entries.append(m_pList->item(i)->text());
    }
    return entries;
}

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

void CGzDataDlg::ChangeColumn(bool department)
{
    const QStringList chosen = SelectedEntries();
    if (chosen.isEmpty() || !GetDlgItem(department ? 1049 : 1051)->isEnabled())
        return;
    const QString month = GetMonth();
    const QString style = ComboCode(1501);
    CGzBookRowArray rows;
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
    const QString styleText = style.isEmpty() ? QString() : QStringLiteral("、%1格式").arg(style);
    const QString question = QStringLiteral("真的要把") + FormatDateText(month) + styleText
                             + (department ? QStringLiteral("、所选择员工的工资部门修改成") : QStringLiteral("、所选择员工的工资代发机构修改成"))
                             + label + QStringLiteral("吗？");
    if (KxMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    if (!m_pDatabase->LockExclusiveWrite(QStringLiteral("GzBook"),
                                         department ? QStringLiteral("修改员工部门") : QStringLiteral("修改员工工资代发机构")))
        return;
    QString message;
    const bool done = department ? ChangeGzDepartment(m_pDatabase, month, style, chosen, code, label, &message)
                                 : ChangeGzAgency(m_pDatabase, month, style, chosen, code, label, &message);
    m_pDatabase->UnlockExclusiveWrite();
    if (!done)
        KxError(message);
    FillList();
    Reselect(chosen.first());
}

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
    const bool stored = CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("GzData_HDO"), GetCurrentUnitCode())
                        && CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("GzData_XMC"), ComboCode(1501))
                        && CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("GzData_DEP"), ComboCode(1505))
                        && CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("GzData_BANK"), ComboCode(1503));
    // A selection that could not be remembered is chosen again next time; nothing is lost.
    Q_UNUSED(stored);
}

void CGzDataDlg::OnCancel()
{
    StoreSelection();
    CKxAppDlg::OnCancel();
}

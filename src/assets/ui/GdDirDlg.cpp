#include "GdDirDlg.h"

#include "Gd.h"
#include "GdModifyDlg.h"
#include "KxApp.h"
#include "KxCommandEvent.h"
#include "KxMenus.h"
#include "KxUnitServices.h"
#include "RegistryKey.h"

#include "KxDatabase.h"
#include "KxComboHelpers.h"
#include "KxLayout.h"
#include "OperatingEnvironment.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace {

const QString kSelectedAsset = QStringLiteral("GdDirDlg_GD");
const QString kUnit = QStringLiteral("GdDirDlg_HDO");

QString ReadValue(const QString& name)
{
    QString value;
    CRegistryKey::GetString(HKEY_CURRENT_USER, KxApp().GetAppRegistryKey(), name, value);
    return value;
}

} // namespace

CGdList::CGdList(QWidget* parent) : CKxTabList(parent) {}

void CGdList::AddContextMenuItems(QMenu* menu)
{
    CKxTabList::AddContextMenuItems(menu);
    if (m_nPurpose == 0 || m_nPurpose == 1)
        KxRemoveMenuItem(menu, ID_KX_NEW);
    for (int id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE})
        KxRemoveMenuItem(menu, id);
}

bool CGdList::CheckCommand(int id) const
{
    switch (id) {
    case ID_KX_NEW:
    case 43177:
        return m_nPurpose != 0 && m_nPurpose != 1 && CKxTabList::CheckCommand(id);
    case ID_KX_OPEN:
        if (m_pSelectMode && *m_pSelectMode == 0)
            return GetSelectedRows().size() == 1;
        return CKxTabList::CheckCommand(id);
    case ID_KX_MODIFY:
        return GetSelectedRows().size() == 1 && CKxTabList::CheckCommand(id);
    case ID_EDIT_CUT:
    case ID_EDIT_COPY:
    case ID_EDIT_PASTE:
        return false;
    default:
        return CKxTabList::CheckCommand(id);
    }
}

void CGdList::OnColumnsBuilt(QStringList& captions, QList<int>& widths, QList<int>& formats, QList<int>& ids)
{
    CGd::BuildListColumns(m_pDatabase, m_pnDisplayPage ? *m_pnDisplayPage : 0, captions, widths, formats, ids);
}

CGdDirDlg::CGdDirDlg(CKxDatabase* db, int mode, const QString& code) : CKxTabDlg(mode, 760, db, 0), m_nMode(mode)
{
    static CGd table;
    m_tabs.m_pTableClass = &table;
    m_tabs.m_listClass = [] { return new CGdList; };
    m_tabs.m_pRecordDlg = new CGdModifyDlg(m_pDatabase, nullptr);
    // The record dialog shows the card alone (the directory's kinds 0 and 1).
    m_tabs.m_nExtra = mode == 0 ? 0 : 1;
    m_tabs.m_nSettings = 844;
    m_tabs.CreateViews();
    GetTable()->CodeValue() = code;
    if (auto* list = static_cast<CGdList*>(GetList())) {
        list->m_pDatabase = m_pDatabase;
        list->m_pnDisplayPage = &m_nListPage;
    }
}

bool CGdDirDlg::PickAsset(CKxDatabase* db, QWidget* parent, QString& code)
{
    CGdDirDlg dlg(db, 1, code);
    dlg.setParent(parent, dlg.windowFlags());
    if (dlg.exec() != IDOK)
        return false;
    const QString chosen = dlg.GetTable()->CodeValue();
    if (chosen.isEmpty() || chosen.contains(QLatin1Char(';')))
        return false;
    code = chosen;
    return true;
}

bool CGdDirDlg::PickLedgerAssets(CKxDatabase* db, QWidget* parent, QString& year, int& withUnreviewed,
                                 QStringList& codes)
{
    CGdDirDlg dlg(db, 3);
    if (auto* list = static_cast<CGdList*>(dlg.GetList()))
        list->m_nPurpose = 1;
    if (parent)
        dlg.setParent(parent, dlg.windowFlags());
    // The years the businesses span, and the book's year.
    QStringList range[2];
    int first = GetAppEnvironment().m_nPY, last = first;
    if (db->QueryStringColumns(QStringLiteral("Select Min(T),Max(T) From GdBk0 Where T<>''"), range, 2) > 0) {
        const int low = range[0].value(0).left(4).toInt(), high = range[1].value(0).left(4).toInt();
        if (low > 0)
            first = std::min(first, low);
        if (high > 0)
            last = std::max(last, high);
    }
    // The base's year box with an empty first entry: every year.
    auto* years = new QComboBox(&dlg);
    KxSetControlId(years, 2004);
    dlg.m_bYearOptional = true;
    dlg.m_nFirstYear = first;
    dlg.m_nYearCount = last - first + 1;
    dlg.m_strYear = year;
    auto* unreviewed = new QCheckBox(QStringLiteral("包含未核业务"), &dlg);
    KxSetControlId(unreviewed, 1199);
    unreviewed->setChecked(withUnreviewed != 0);
    if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout())) {
        // Below the list, beside each other.
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(QStringLiteral("年度："), &dlg);
        label->setBuddy(years);
        row->addWidget(label);
        row->addWidget(years);
        row->addSpacing(12);
        row->addWidget(unreviewed);
        row->addStretch(1);
        grid->addLayout(row, grid->rowCount(), 0, 1, 2);
    }
    if (dlg.exec() != IDOK)
        return false;
    year = GetComboSelText(years).left(4).trimmed();
    withUnreviewed = unreviewed->isChecked() ? 1 : 0;
    codes.clear();
    for (const QString& code : dlg.GetTable()->CodeValue().split(QLatin1Char(';'), Qt::SkipEmptyParts))
        codes << code.trimmed();
    return !codes.isEmpty();
}

bool CGdDirDlg::OnInitDialog()
{
    const QString unit = ReadValue(kUnit);
    // A stored unit becomes current only when it is still there and the operator may use it.
    if (!unit.isEmpty() && unit != GetCurrentUnitCode() && CheckUnitAccess(unit, false)) {
        const QString before = GetCurrentUnitCode();
        SetCurrentUnit(unit);
        if (GetCurrentUnitCode() != unit)
            SetCurrentUnit(before);
    }
    if (GetTable()->CodeValue().isEmpty())
        GetTable()->CodeValue() = ReadValue(kSelectedAsset);
    if (!CKxTabDlg::OnInitDialog())
        return false;
    if (m_nMode == 0)
        if (auto* open = qobject_cast<QAbstractButton*>(GetDlgItem(1411)))
            open->setText(QStringLiteral("&M.修改"));
    return true;
}

void CGdDirDlg::done(int result)
{
    // Stored whatever the result; a failed write only loses the remembered place.
    QString code;
    if (GetList() && GetList()->TakeSelection() == 1)
        code = GetTable()->CodeValue();
    const QString key = KxApp().GetAppRegistryKey();
    const bool stored = CRegistryKey::SetString(HKEY_CURRENT_USER, key, kSelectedAsset, code) &&
                        CRegistryKey::SetString(HKEY_CURRENT_USER, key, kUnit, GetCurrentUnitCode());
    Q_UNUSED(stored);
    CKxTabDlg::done(result);
}

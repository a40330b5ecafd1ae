#include "GdDirDlg.h"

#include "Gd.h"
#include "GdModifyDlg.h"
#include "KxApp.h"
#include "KxCommandEvent.h"
#include "KxMenus.h"
#include "KxUnitServices.h"
#include "RegistryKey.h"

#include <QAbstractButton>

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

/*
 * Carries the work the list and the tree views of a coded table have in common. Notifications
 * climb the widget's parent chain to the nearest table dialog and do nothing when there is none.
 * Commands read their settings through pointers that may be null, so menus are built from the
 * values current at that moment.
 */
#include "KxTabView.h"

#include "KxCommandEvent.h"
#include "KxCommandTarget.h"
#include "KxMenus.h"
#include "KxTab.h"
#include "KxTabCommands.h"
#include "KxTabDlg.h"
#include "KxTextImportDlg.h"

#include <QMenu>
#include <QWidget>

CKxTabView::~CKxTabView() = default;

bool CKxTabView::MayEdit() const
{
    return m_pTable && m_pTable->GetOption(nullptr, 1) != 0;
}

CKxTabDlg* CKxTabView::ParentTabDlg() const
{
    for (QObject* p = m_pView->parent(); p; p = p->parent()) {
        if (auto* dlg = qobject_cast<CKxTabDlg*>(p))
            return dlg;
    }
    return nullptr;
}

void CKxTabView::NotifyCodeTaken()
{
    if (CKxTabDlg* dlg = ParentTabDlg())
        dlg->OnCodeTaken();
}

void CKxTabView::NotifyRecordSaved()
{
    if (CKxTabDlg* dlg = ParentTabDlg())
        dlg->OnRecordSaved();
}

bool CKxTabView::RunTextImport()
{
    // The record, variant and option must be set before DoModal, because the dialog's
    // initialisation already reads them to build its list of captions.
    CTableTextImportDlg dlg(m_pTarget->GetDatabase());
    dlg.m_pRecord = m_pTable;
    dlg.m_nVariant = Variant();
    dlg.m_nImportOption = m_nImportOption;
    return dlg.DoModal() == IDOK;
}

void CKxTabView::AddTableMenuItems(QMenu* menu, int publicPrivate, const QString& publicPrivateText,
                                   const QString& rearrange) const
{
    if (publicPrivate)
        KxInsertMenuItem(menu, ID_KX_DELETE, ID_KX_PUBLIC_PRIVATE, publicPrivateText);
    const int flags = m_pCodeFlags ? *m_pCodeFlags : 0;
    if ((flags & CKxTab::CODE_LEVELS) && MayEdit())
        KxInsertMenuItem(menu, ID_KX_OPEN, ID_KX_TABLE_IMPORT, QString::fromUtf8("从文本文档导入 ..."));
    if (!rearrange.isEmpty())
        KxInsertMenuItem(menu, ID_KX_DELETE, ID_KX_REARRANGE, rearrange);
    // The column id counts as present from 0 upwards; a null pointer or a negative id means no
    // parent column.
    if (!HasParentColumn())
        KxRemoveMenuItem(menu, ID_EDIT_CUT);
}

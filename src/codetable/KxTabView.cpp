/*
 * Links a table view to its surroundings: events go up to the nearest enclosing tab dialog, and a
 * text import starts with the view's own table, variant and option.
 */
#include "KxTabView.h"

#include "KxCommandTarget.h"
#include "KxTab.h"
#include "KxTabDlg.h"
#include "KxTextImportDlg.h"

#include <QWidget>

CKxTabView::~CKxTabView() = default;

bool CKxTabView::MayEdit() const
{
    return m_pTable && m_pTable->GetOption(nullptr, 1) != 0;
}

CKxTabDlg* CKxTabView::ParentTabDlg() const
{
    // Starts at the view's parent; outside a tab dialog the result is null and both notifications
    // do nothing.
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
    CTableTextImportDlg dlg(m_pTarget->GetDatabase());
    dlg.m_pRecord = m_pTable;
    dlg.m_nVariant = Variant();
    dlg.m_nImportOption = m_nImportOption;
    return dlg.DoModal() == IDOK;
}

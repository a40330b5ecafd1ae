/*
 * Checks the menu right first, so the list's rules run only for permitted commands.
 */
#include "KxListView.h"

#include "KxApp.h"

CKxListView::CKxListView(QWidget* parent) : CKxListCtrl(parent)
{
}

CKxListView::~CKxListView() = default;

bool CKxListView::IsCommandEnabled(int id) const
{
    return KxApp().HasMenuRight(id) && CKxListCtrl::IsCommandEnabled(id);
}

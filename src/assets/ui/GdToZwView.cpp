/*
 * Serves the accounting link window with fixed-asset link kinds and sets by forwarding to GdLink.
 */
#include "GdToZwView.h"

#include "GdLink.h"

CGdToZwView::CGdToZwView(CToZwDoc* doc, QWidget* parent) : CToZwView(doc, parent)
{
}

void CGdToZwView::ListLinkKinds(int listing)
{
    m_kinds = GetGdLinkKinds(listing != 0);
}

CToZwLinkSet CGdToZwView::GetLinkSet(int kind) const
{
    return GetGdLinkSet(kind);
}

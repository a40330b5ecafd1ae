/*
 * Gives the base link view the kind numbers 600 to 603 and builds each kind's link set on request.
 */
#include "GzToZwView.h"

#include "GzVoucher.h"

CGzToZwView::CGzToZwView(CToZwDoc* doc, QWidget* parent) : CToZwView(doc, parent)
{
}

void CGzToZwView::ListLinkKinds(int listing)
{
    Q_UNUSED(listing);
    m_kinds = {600, 601, 602, 603};
}

CToZwLinkSet CGzToZwView::GetLinkSet(int kind) const
{
    return MakeGzLinkSet(kind);
}

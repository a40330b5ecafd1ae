/*
 * Passes both link queries of the base view on to CStockDocEngine with the document's database, or
 * null without a document.
 */
#include "ChToZwView.h"

#include "StockDocEngine.h"
#include "ToZwLink.h"

CChToZwView::CChToZwView(CToZwDoc* doc, QWidget* parent) : CToZwView(doc, parent)
{
}

void CChToZwView::ListLinkKinds(int listing)
{
    m_kinds = CStockDocEngine::ListLinkKinds(listing != 0, GetDocument() ? GetDocument()->m_pDb : nullptr);
}

CToZwLinkSet CChToZwView::GetLinkSet(int kind) const
{
    return CStockDocEngine::BuildLinkSet(kind, GetDocument() ? GetDocument()->m_pDb : nullptr);
}

#pragma once
// The inventory view of the accounting links (template 155, form 832, 会计连接): the kinds
// 700-716 the inventory parameters use. The definitions come from the stock engine.

#include "ToZwView.h"

class CChToZwView : public CToZwView
{
    Q_OBJECT

public:
    explicit CChToZwView(CToZwDoc* doc, QWidget* parent = nullptr);

    // The window lists the kinds that apply; the where-used list looks at all seventeen.
    void ListLinkKinds(int listing) override;
    CToZwLinkSet GetLinkSet(int kind) const override;
};

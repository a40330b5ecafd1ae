#pragma once
// The fixed-asset view of the accounting links (form 832, 会计连接): the kinds 2100-2104 that
// the parameters use. The definitions come from the fixed-asset engine (GdLink.h).

#include "ToZwView.h"

class CGdToZwView : public CToZwView
{
    Q_OBJECT

public:
    explicit CGdToZwView(CToZwDoc* doc, QWidget* parent = nullptr);

    // The window lists the kinds in use; the where-used list looks at all five.
    void ListLinkKinds(int listing) override;
    CToZwLinkSet GetLinkSet(int kind) const override;
};

#pragma once
// The payroll view of the accounting links (form 832, 会计连接): the four payroll link kinds
// 工资费用, 应付工资, 其它应付项目 and 现金, each keyed by department, sheet style, item and employee.
// It keeps no data of its own; the definitions come from the payroll engine (GzVoucher.h).

#include "ToZwView.h"

class CGzToZwView : public CToZwView
{
    Q_OBJECT

public:
    explicit CGzToZwView(CToZwDoc* doc, QWidget* parent = nullptr);

    void ListLinkKinds(int listing) override;
    CToZwLinkSet GetLinkSet(int kind) const override;
};

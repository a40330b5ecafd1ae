#pragma once
// The frame of the cash-flow item window: the form frame with panes, holding the item window
// (CCshfFormView) on the document's parameters.

#include "FormChildFrm1.h"

class CCshfFormView;

class CCshfChildFrm : public CFormChildFrm1
{
    Q_OBJECT

public:
    CCshfChildFrm(CVrkDoc* doc, int resourceId, QWidget* parent = nullptr);
    ~CCshfChildFrm() override;

    void InitialUpdateFrame(bool visible) override;
    CCshfFormView* GetFormView() const { return m_pView; }

protected:
    bool OnCommand(int id) override;
    void DetachViews() override;

private:
    CCshfFormView* m_pView = nullptr;
};

#pragma once
// The frame of the operation-log window: two panes, one above the other; the filters and
// the session list (CKxLogView) above, the grid view of the chosen session's operations below.
// Commands go to the pane that has the focus, then to the grid view and the document; delete
// is the session list's.

#include "FormChildFrm1.h"

class CForthView;
class CKxLogView;

class CKxLogChildFrm : public CFormChildFrm1
{
    Q_OBJECT

public:
    CKxLogChildFrm(CVrkDoc* doc, int resourceId, QWidget* parent = nullptr);
    ~CKxLogChildFrm() override;

    bool Create() override;
    void InitialUpdateFrame(bool visible) override;

    CKxLogView* GetLogView() const { return m_pLogView; }
    CForthView* GetGridView() const { return m_pGridView; }

    // The maker of the log window's frames for its template.
    static KxFrameFactory Factory();

protected:
    bool OnCommand(int id) override;
    void DetachViews() override;

private:
    CKxLogView* m_pLogView = nullptr;
    CForthView* m_pGridView = nullptr;
};

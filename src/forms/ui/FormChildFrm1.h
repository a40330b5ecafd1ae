#pragma once
// The form frame of modules that split their client area into panes: the editing keys
// (Delete; Ctrl with F, H, A, R, X, C, V, Z or Insert; Shift+Insert) reach the focused pane
// instead of the frame's accelerators.

#include "FormChildFrm.h"

class QSplitter;

class CFormChildFrm1 : public CFormChildFrm
{
    Q_OBJECT

public:
    CFormChildFrm1(CVrkDoc* doc, int resourceId, QWidget* parent = nullptr);
    ~CFormChildFrm1() override;

    bool Create() override;
    QSplitter* GetSplitter() const { return m_wndSplitter; }

protected:
    bool PreTranslateMessage(QKeyEvent* key) override;

    QSplitter* m_wndSplitter = nullptr;
};

#pragma once
// The frame of a form document: a tool bar (307) whose buttons the document labels and
// removes, a status bar naming the operator, and the accelerator keys of the document's
// template, which are translated before the focused window sees the key.

#include "KxChildFrm.h"
#include "KxDocTemplate.h"

#include <QHash>
#include <QKeySequence>

class CVrkDoc;
class QKeyEvent;
class QLabel;
class QStatusBar;

class CFormChildFrm : public CKxChildFrm, public IKxDocFrame
{
    Q_OBJECT

public:
    CFormChildFrm(CVrkDoc* doc, int resourceId, QWidget* parent = nullptr);
    ~CFormChildFrm() override;

    // Status bar, operator text and accelerators; FALSE when the frame cannot be made.
    virtual bool Create();
    CVrkDoc* GetDocument() const { return m_pDoc; }
    QStatusBar* GetStatusBar() const { return m_statusBar; }
    // What the last action did, in the first pane of the status bar; `StatusMessage` reads it.
    void ShowStatusMessage(const QString& text);
    QString StatusMessage() const;
    // The commands of tool bar 307, 0 for a separator.
    static const QList<int>& ToolBar307();

    // IKxDocFrame
    void SetupToolBar() override;
    void OnDocumentShown() override {}
    void InitialUpdateFrame(bool visible) override;
    void DestroyFrame() override;

    // The frame maker of a template for frames of class `Frame`.
    template <class Frame>
    static KxFrameFactory Factory()
    {
        return [](CVrkDoc* doc, CKxDocTemplate* docTemplate) -> IKxDocFrame* {
            auto* frame = new Frame(doc, docTemplate->m_nResourceId);
            if (!frame->Create()) {
                delete frame;
                return nullptr;
            }
            return frame;
        };
    }

protected:
    void GetButtonText(int id, bool& hide, QString& text) const override;
    bool OnCommand(int id) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    // The frame's views drop the document, which is about to be deleted.
    virtual void DetachViews();
    // TRUE when the key was an accelerator and its command ran.
    virtual bool PreTranslateMessage(QKeyEvent* key);

    int m_nToolBarId = 307;
    int m_nResourceId = 307;
    CVrkDoc* m_pDoc = nullptr;
    QStatusBar* m_statusBar = nullptr;
    QHash<QKeySequence, int> m_accelerators;
};

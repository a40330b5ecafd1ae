#pragma once
// The frame of a grid form document: the form frame with a grid view of the document as its
// client. The view is made when the document has loaded, so that it starts on the loaded rows.

#include "FormChildFrm.h"

#include <functional>

class CThirdView;

class CGridChildFrm : public CFormChildFrm
{
    Q_OBJECT

public:
    using ViewFactory = std::function<CThirdView*()>;

    CGridChildFrm(CVrkDoc* doc, int resourceId, ViewFactory makeView, QWidget* parent = nullptr);
    ~CGridChildFrm() override;

    CThirdView* GetView() const { return m_pView; }
    void InitialUpdateFrame(bool visible) override;

    // The frame maker of a template whose documents show in views of class `View`
    // (CForthView or a module view).
    template <class View>
    static KxFrameFactory Factory()
    {
        return [](CVrkDoc* doc, CKxDocTemplate* docTemplate) -> IKxDocFrame* {
            auto* frame = new CGridChildFrm(doc, docTemplate->m_nResourceId, [] { return new View; });
            if (!frame->Create()) {
                delete frame;
                return nullptr;
            }
            return frame;
        };
    }

private:
    ViewFactory m_makeView;
    CThirdView* m_pView = nullptr;
};

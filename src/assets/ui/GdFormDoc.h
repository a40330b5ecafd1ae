#pragma once
// The business directory window "固定资产业务" (template 307): the period asked in 845
// before it opens, and the business list of that period. The window remembers its period
// and the selected rows from one opening to the next; the four status filters always
// start off.

#include "AppFormView.h"
#include "FormChildFrm1.h"
#include "VrkDoc.h"

#include <QStringList>

#include <functional>

class CGdCategoryPane;
class CGdFormView;
class CKxDocTemplate;

// The saved texts of a fixed-asset window with the navigator, kept by its template (or in
// `own` without one): twelve of them; a first opening shows the navigator, the rest empty.
QStringList& GdNavigatorWindowTexts(CKxDocTemplate* docTemplate, QStringList& own);
// A command of the frame for `view` while the focus is in it; TRUE when the view took it.
bool GdSendToFocusedView(QWidget* view, int id);
class CGdYwList;

class CGdFormDoc : public CVrkDoc
{
public:
    CGdFormDoc();
    ~CGdFormDoc() override;

    // The period in 845; FALSE (cancel) opens no window.
    bool CanOpen(int mode) override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    void SaveOpenMode() override;

    // The saved texts: 0 the navigator shown, 1 its page, 2 its code, 3 the display page (kept),
    // 5 the period, 10 and 11 the selected rows' time and number joined by "-".
    QStringList& OpenTexts();

    // The current unit has assets of a workload category (工作量 applies).
    bool m_bWorkload = false;
    QString m_sCondition;
    bool m_bOnlyReviewed = false;
    bool m_bOnlyUnreviewed = false;
    bool m_bOnlyPosted = false;
    bool m_bOnlyUnposted = false;
    CGdFormView* m_pView = nullptr;


private:
    QStringList m_ownTexts;
};

class CGdFormView : public CAppFormView
{
    Q_OBJECT

public:
    CGdFormView(CGdFormDoc* doc, QWidget* parent = nullptr);
    ~CGdFormView() override;

    CGdFormDoc* GetDocument() const { return m_pDoc; }
    void DetachDocument() { m_pDoc = nullptr; }
    CGdYwList* GetList() const { return m_pList; }
    CGdCategoryPane* GetPane() const { return m_pPane; }

    // 新增 reaches the list as its own new command; 导航窗口 is never passed on.
    int TranslateCommand(int id) const override;

protected:
    void InitPeriodControls() override;
    bool OnCommand(int id) override;

private:
    CGdYwList* m_pList = nullptr;
    CGdCategoryPane* m_pPane = nullptr;
    CGdFormDoc* m_pDoc;
};

class CGdFormChildFrm : public CFormChildFrm1
{
    Q_OBJECT

public:
    CGdFormChildFrm(CVrkDoc* doc, int resourceId, QWidget* parent = nullptr);
    ~CGdFormChildFrm() override;

    void InitialUpdateFrame(bool visible) override;
    CGdFormView* GetView() const { return m_pView; }
    // The tool bar as the list allows its commands now, the filters and the navigator checked.
    void UpdateToolStates();

protected:
    bool OnCommand(int id) override;

private:
    CGdFormView* m_pView = nullptr;
};

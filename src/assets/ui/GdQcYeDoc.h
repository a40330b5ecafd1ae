#pragma once
// The opening balances window "年初余额" (template 306): the asset cards of the current unit
// with their figures on the first day of the book year, beside the category navigator, on
// five display pages (全部属性, 特征, 分类, 使用, 金额), ending with the total row when more
// than one card is listed. Cards are added, changed and deleted with their opening balance in
// the asset-card dialog. The unit is asked before the window opens; the navigator, the
// display page and the selected card are remembered.

#include "AppFormView.h"
#include "FormChildFrm1.h"
#include "VrkDoc.h"

#include <QStringList>

#include <memory>

class CGdCategoryPane;
class CGdList;
class CTableViewTabs;
class QTabBar;
class CGdQcYeView;

class CGdQcYeDoc : public CVrkDoc
{
public:
    CGdQcYeDoc();
    ~CGdQcYeDoc() override;

    // The unit in the choice dialog (confirmed at once without units to choose); FALSE (cancel)
    // opens no window.
    bool CanOpen(int mode) override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    void SaveOpenMode() override;

    // The saved texts: 0 the navigator shown, 1 its page, 2 its code, 3 the display page, 4 the
    // selected card.
    QStringList& OpenTexts();

    CGdQcYeView* m_pView = nullptr;

private:
    QStringList m_ownTexts;
};

class CGdQcYeView : public CAppFormView
{
    Q_OBJECT

public:
    CGdQcYeView(CGdQcYeDoc* doc, QWidget* parent = nullptr);
    ~CGdQcYeView() override;

    CGdQcYeDoc* GetDocument() const { return m_pDoc; }
    void DetachDocument() { m_pDoc = nullptr; }
    CGdList* GetList() const;
    CGdCategoryPane* GetPane() const { return m_pPane; }
    QTabBar* GetDisplayTabs() const { return m_pDisplayTabs; }
    int DisplayPage() const { return m_nDisplayPage; }
    // The selected card's code; empty without one.
    QString SelectedCard() const;
    int TranslateCommand(int id) const override;

protected:
    void InitPeriodControls() override;
    bool OnCommand(int id) override;

private:
    // The list refilled, the selected cards selected again.
    void RefillKeepingSelection();

    CGdQcYeDoc* m_pDoc;
    std::unique_ptr<CTableViewTabs> m_views;
    CGdCategoryPane* m_pPane = nullptr;
    QTabBar* m_pDisplayTabs = nullptr;
    int m_nDisplayPage = 0;
};

class CGdQcYeChildFrm : public CFormChildFrm1
{
    Q_OBJECT

public:
    CGdQcYeChildFrm(CVrkDoc* doc, int resourceId, QWidget* parent = nullptr);
    ~CGdQcYeChildFrm() override;

    void InitialUpdateFrame(bool visible) override;
    CGdQcYeView* GetView() const { return m_pView; }

protected:
    bool OnCommand(int id) override;

private:
    CGdQcYeView* m_pView = nullptr;
};

#pragma once
// The item catalogue window "存货目录" (template 168, form 848): the catalogue as a child
// window, on the coded table's pages (单级列表, 多级列表 or 助记码, 树型) with the catalogue list
// and the item's record dialog 816, below filters of accounting unit, warehouse, accounting
// class and category. 年初余额 (43045) switches the list to the items' opening balances in the
// chosen warehouse. Warehouse, class, category and the item selected last are remembered as
// the window's four open texts; the page and the opening-balance switch by the view tabs.

#include "AppFormView.h"
#include "FormChildFrm1.h"
#include "VrkDoc.h"

#include <QStringList>

#include <memory>

class CChList;
class CChModifyDlg;
class CChFormView;
class CDropDownTree;
class CTableViewTabs;
class QComboBox;
class QTabBar;

class CChDirDoc : public CVrkDoc
{
public:
    enum : int { kOpeningCommand = 43045 };

    CChDirDoc();
    ~CChDirDoc() override;

    // Unless exactly four texts were kept (warehouse, class, categories, item), four empty ones.
    void InitDocument() override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    void SaveOpenMode() override;

    QStringList& OpenTexts();

    CChFormView* m_pView = nullptr;

private:
    QStringList m_ownTexts;
};

class CChFormView : public CAppFormView
{
    Q_OBJECT

public:
    CChFormView(CChDirDoc* doc, QWidget* parent = nullptr);
    ~CChFormView() override;

    void DetachDocument() { m_pDoc = nullptr; }
    CTableViewTabs& Tabs() const { return *m_views; }
    CChList* GetList() const;
    QWidget* GetCurrentView() const;
    QTabBar* GetPages() const { return m_pPages; }
    QComboBox* GetWarehouseCombo() const { return m_pWarehouseCombo; }
    QComboBox* GetClassCombo() const { return m_pClassCombo; }
    CDropDownTree* GetCategoryTree() const { return m_pCategoryTree; }
    bool IsOpeningView() const;
    // Whether the operator may see and enter opening balances (the catalogue's question 2).
    bool MayShowOpening() const;

    QString m_strWarehouse; // LNO
    QString m_strClass;     // CHZ
    QString m_strCategory;  // CHD

    int TranslateCommand(int id) const override;

protected:
    void InitPeriodControls() override;
    bool OnCommand(int id) override;
    void OnUnitChanged() override;

private:
    void FillWarehouses();
    void LayoutUnitRow();
    void LayoutViews();
    void OnWarehouseChosen();
    void OnClassChosen();
    void OnCategoryChosen();
    // The view reloaded when a filter changed; the selection kept.
    void ApplyFilter(QString& filter, const QString& chosen);
    void OnOpeningBalances();
    void OnPageChanged(int page);
    void FocusView();

    CChDirDoc* m_pDoc;
    std::unique_ptr<CTableViewTabs> m_views;
    CChModifyDlg* m_pEditor = nullptr;
    QTabBar* m_pPages = nullptr;
    QComboBox* m_pWarehouseCombo = nullptr;
    QComboBox* m_pClassCombo = nullptr;
    CDropDownTree* m_pCategoryTree = nullptr;
    bool m_bWarehouseFilled = false;
    bool m_bUnitShown = false;
    bool m_bReady = false;
};

class CChDirChildFrm : public CFormChildFrm1
{
    Q_OBJECT

public:
    CChDirChildFrm(CVrkDoc* doc, int resourceId, QWidget* parent = nullptr);
    ~CChDirChildFrm() override;

    void InitialUpdateFrame(bool visible) override;
    CChFormView* GetView() const { return m_pView; }
    // The tool bar's 年初余额 shows a check mark while the opening-balance view is on.
    void UpdateOpeningCheck();

protected:
    bool OnCommand(int id) override;

private:
    CChFormView* m_pView = nullptr;
};

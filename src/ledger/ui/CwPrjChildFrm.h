#pragma once
// The opening-balance window's frame: the chart tree on the left (a quarter of the width), the
// balance grid on the right. Picking another account in the tree first lets the document save
// or drop its changes; declining keeps the old account selected.

#include "FormChildFrm1.h"
#include "KxDocTemplate.h"
#include "KxTabFormView.h"

#include <memory>

class CCwPrj;
class CCwPrjDoc;
class CCwPrjModifyDlg;
class CCwPrjTree;
class CCwPrjView;

class CCwPrjFormView : public CKxTabFormView
{
    Q_OBJECT

public:
    explicit CCwPrjFormView(CCwPrjDoc* doc, QWidget* parent = nullptr);
    ~CCwPrjFormView() override;

    CCwPrjTree* GetChartTree() const;
    // The grid the tree refreshes.
    void SetGridView(CCwPrjView* view) { m_pGrid = view; }

protected:
    void CreateTableAndTree() override;
    void FillTree() override;
    QString GetCurrentCode() const override;
    void SetCurrentCode(const QString& code) override;
    bool SaveModified() override;
    void Refresh() override;

private:
    CCwPrjDoc* m_pDoc;
    CCwPrjView* m_pGrid = nullptr;
    std::unique_ptr<CCwPrj> m_table;
    std::unique_ptr<CCwPrj> m_root;
    CCwPrjModifyDlg* m_pRecordDlg = nullptr;
    int m_nSelectMode = 0;
    int m_nViewMode = 1;
    int m_nCodeId = -1;
    int m_nParentId = -1;
    int m_nNameId = -1;
    int m_nUnitId = -1;
    int m_nSettings = 0;
    int m_nCodeFlags = 0;
    int m_nVariant = 1;
};

class CCwPrjChildFrm : public CFormChildFrm1
{
    Q_OBJECT

public:
    CCwPrjChildFrm(CVrkDoc* doc, int resourceId, QWidget* parent = nullptr);
    ~CCwPrjChildFrm() override;

    void InitialUpdateFrame(bool visible) override;

    CCwPrjFormView* GetTreeView() const { return m_pTreeView; }
    CCwPrjView* GetGridView() const { return m_pGridView; }

    static KxFrameFactory Factory();

protected:
    bool OnCommand(int id) override;

private:
    CCwPrjFormView* m_pTreeView = nullptr;
    CCwPrjView* m_pGridView = nullptr;
};

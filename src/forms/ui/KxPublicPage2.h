#pragma once
// The columns page (栏 属 性) of the format sheet: every column of the form with its
// attributes; a column is shown or hidden by its check box (as far as the module allows),
// changed, moved, added as a formula or calculated column, deleted when the user added it, and
// the module's columns are restored. The dialog (754) of one column.

#include "KxAppDlg.h"
#include "KxListCtrl.h"
#include "KxPublicPage.h"

class CFormDefinition;
class CKxDoc;
class CKxEdit;
class CSpinButtonCtrl;
class QComboBox;

class CFormColumnList : public CKxListCtrl
{
    Q_OBJECT

public:
    explicit CFormColumnList(QWidget* parent = nullptr);

    CFormDefinition* m_pDef = nullptr;
    CKxDoc* m_pDoc = nullptr;
    int m_bFilling = 0;

    void AddContextMenuItems(QMenu* menu) override;
    bool IsCommandAllowed(int id) const override;
    int GetColumnFormat(int column) const override { return column <= 2 ? LVCFMT_LEFT : LVCFMT_CENTER; }
    void GetIconIds(QList<int>& ids) const override { ids = {526}; }
    void LoadRows() override;
    void OnAdd() override;
    void OnOpen() override { OnModify(); }
    void OnModify() override;
    void OnDelete() override;
    void OnDefaultColumns();

protected:
    bool OnCommand(int id) override;

private:
    void OnItemChanging(int row, bool checked);
    void RunColumnDialog(bool add);
};

class CKxPublicPage2 : public CKxPublicPage
{
    Q_OBJECT

public:
    explicit CKxPublicPage2(QWidget* parent = nullptr);
    CFormColumnList* m_pList = nullptr;

protected:
    bool OnInitDialog() override;
};

class CColumnPropertyDlg : public CKxAppDlg
{
    Q_OBJECT

public:
    CColumnPropertyDlg(int position, QWidget* parent = nullptr);

    CKxEdit* m_pNameEdit = nullptr;
    CKxEdit* m_pFormulaEdit = nullptr;
    QComboBox* m_pKindCombo = nullptr;
    QComboBox* m_pScaleCombo = nullptr;
    CSpinButtonCtrl* m_pPositionSpin = nullptr;
    CSpinButtonCtrl* m_pMostSpin = nullptr;
    CSpinButtonCtrl* m_pLeastSpin = nullptr;
    CSpinButtonCtrl* m_pEditWidthSpin = nullptr;
    CSpinButtonCtrl* m_pDisplayWidthSpin = nullptr;
    QString m_strName;
    QString m_strFormula;
    int m_bNumber = 1;
    int m_bText = 0;
    int m_bLeft = 1;
    int m_bCentre = 0;
    int m_bRight = 0;
    int m_nTotal = -1;
    int m_bWrap = 0;
    int m_bAbbreviate = 1;
    QComboBox* m_pTotalCombo = nullptr;
    bool m_bAdd = false;
    CKxDoc* m_pDoc = nullptr;
    CFormColumnList* m_pList = nullptr;
    CFormDefinition* m_pDef = nullptr;
    int m_nPosition;
    int m_bChooser = 0;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckData() override;
    bool OnCommand(int id) override;

private:
    // Number columns have decimals, a scale and a total; text columns may be abbreviated.
    void EnableByType();
    int m_nKind = 0;
};

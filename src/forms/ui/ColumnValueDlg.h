#pragma once
// Dialog 843 "整栏操作栏值": fills one numeric column of a grid form with the result of a
// formula over the column variables "#c1", "#c2", ... row by row. Every row is computed
// before any cell changes; a formula that fails for any row changes nothing. The formula is
// remembered per form template.

#include "Caculate.h"
#include "KxDlg.h"
#include "KxListCtrl.h"

class CKxDoc;
class CForthView;

// The column variables of one row of a grid document.
class CColCaculate : public CCaculate
{
    KX_CACULATE_CLASS(CColCaculate)

public:
    bool GetVariableValue(const QString& name, int& type, QString& text) override;
    void CopyContextTo(CCaculate& other) const override;

    CKxDoc* m_pDoc = nullptr;
    int m_nRow = 0;
};

// The numeric columns with their variables.
class CColValList : public CKxListCtrl
{
    Q_OBJECT

public:
    explicit CColValList(QWidget* parent = nullptr);
    void AddContextMenuItems(QMenu* menu) override;
    bool IsCommandAllowed(int id) const override;
    void SetupColumns() override;
    void OnOpen() override;
};

class CColumnValueDlg : public CKxDlg
{
    Q_OBJECT

public:
    CColumnValueDlg(CForthView* view, QWidget* parent = nullptr);
    ~CColumnValueDlg() override;

    // Computes the values of every row; FALSE with the reason when the formula fails for one.
    // The results go to `results` (one per document row, empty rows empty).
    bool ComputeColumn(const QString& formula, int column, QStringList& results, QString& error);

    QString m_strFormula;
    QString m_strNote;
    int m_nColumn = -1;
    CKxDoc* m_pDoc = nullptr;
    CForthView* m_pView = nullptr;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckData() override;
    bool OnCommand(int id) override;
    void done(int result) override;

    friend class CColValList;

private:
    QString RegistryName() const;
};

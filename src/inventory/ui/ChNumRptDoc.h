#pragma once
// The stock-level monitoring report 储量监控情况表 (template 351): for one date every
// catalogue item of the chosen class and category with its stock on hand against the planned
// lower and upper levels in force then, sorted into 低储, 正常, 超储 or 未设置, the statuses
// listed as ticked in dialog 851. One key cell a row: the item code. No totals row.
//
// Seven open parameters: date, class, category, then the four status flags.

#include "KxVrkDlg.h"
#include "PchDoc.h"

class CDropDownTree;

// The status of stock `q` against lower level `low` and upper level `high` (0: not set).
enum class StockLevelStatus { Low, Normal, Over, Unset };
StockLevelStatus ClassifyStockLevel(double q, double low, double high);

class CChNumRptDoc : public CPchDoc
{
public:
    static constexpr int kParameterCount = 7;

    CChNumRptDoc();
    ~CChNumRptDoc() override;

    // What runs the condition dialog (empty: the dialog itself); returns the previous one.
    using ConditionRunner = std::function<bool(CChNumRptDoc* doc)>;
    static ConditionRunner SetConditionRunner(ConditionRunner runner);

    void LoadOpenParams();
    bool RunOpenDialog();
    void InitDocument() override { LoadOpenParams(); }
    bool CanOpen(int) override { return RunOpenDialog(); }
    bool IsReadOnly() override { return true; }
    void SaveOpenMode() override;
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    void MakeDefaultHeadNotes(CFormDefinition& definition) override;
    void SetModulePrintVariables() override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    QString GetCellTip(QString& text, void* view, int row, int column, const QString& area) override;
    void LoadData() override;

    QString sTime;
    QString sCategory;
    QString sClass;
    int bShowLow = 1;
    int bShowNormal = 1;
    int bShowOver = 1;
    int bShowUnset = 1;
};

class CChNumRptView : public CPchView
{
    Q_OBJECT

public:
    explicit CChNumRptView(QWidget* parent = nullptr);
    ~CChNumRptView() override;

    // 下限储量 and 上限储量 in blue; every other cell in its area's colour.
    QColor GetCellTextColor(int column, int row, const QString& area) override;
    void OnPrepareContextMenu(QMenu* menu) override { InsertItemMenuItems(menu); }
    int ShowCurrentCellChoices() override;
    void OnItemLedger() override;
};

class CChNumRptDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    explicit CChNumRptDlg(CKxDatabase* db, QWidget* parent = nullptr);
    ~CChNumRptDlg() override;

    QString m_strItemCategory;
    QString m_strItemClass;
    int m_bShowLow = 1;
    int m_bShowNormal = 1;
    int m_bShowOver = 1;
    int m_bShowUnset = 1;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    // "应该至少选择一种监测状态！" with the focus on 低储 when no status is ticked.
    bool CheckAndSave() override;

private:
    CDropDownTree* m_treeItemCategory = nullptr;
};

#pragma once
// The stock balance report 存货余额表 (CChYeDoc, template 156): quantity, price and amounts of
// every item with stock at one time; and the balance and turnover reports (CChFseDoc,
// template 159, variants 0-6 by form number): opening, movements in and out by business kind,
// their totals and closing of every item over a period. One key cell a row: the item code.
//
// Seven open parameters: 0 period start, 1 time (period end), 2 warehouse, 3 class,
// 4 category, 5 customer group, 6 ledger kind.

#include "PchDoc.h"

class CChYeDoc : public CPchDoc
{
public:
    static constexpr int kParameterCount = 7;

    CChYeDoc();
    ~CChYeDoc() override;

    // What runs the condition dialog (empty: the dialog itself): TRUE when the user chose.
    // Tests drive the dialog through it. Returns the previous one.
    using ConditionRunner = std::function<bool(CChYeDoc* doc)>;
    static ConditionRunner SetConditionRunner(ConditionRunner runner);

    virtual void LoadOpenParams();
    virtual bool RunOpenDialog();
    void InitDocument() override { LoadOpenParams(); }
    bool CanOpen(int mode) override;
    bool IsReadOnly() override { return true; }
    void SaveOpenMode() override;
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    void MakeDefaultHeadNotes(CFormDefinition& definition) override;
    void SetModulePrintVariables() override { SetPrintVariables(); }
    virtual void SetPrintVariables();
    void GetCommandText(int command, bool& remove, QString& text) override;
    QString GetCellTip(QString& text, void* view, int row, int column, const QString& area) override;
    void LoadData() override;
    // FALSE (shown) when the engine could not read the figures.
    virtual bool LoadRows();

    QString sTime;
    QString sPeriod[2];
    QString sWarehouse;
    QString sClass;
    QString sCategory;
    QString sCustomerGroup;
    int nLedgerKind = 0;
    int bWarehouseLedger = 1;
    int nDialogId = 834;
    int bPeriodRange = 0;
    QString sDialogTitle;

protected:
    QStringList& Parameters();
    // Runs the dialog with the members, or the installed runner.
    bool AskConditions();
    // The column number of the amount kind that gives the price of a group's price column.
    int PriceSource(int group) const;
};

class CChFseDoc : public CChYeDoc
{
public:
    // Group bases of the value columns: 10 opening, 15 closing, 20 in, 25 out, 30 + 10 j kind j
    // in, 35 + 10 j kind j out.
    static int GroupBase(int group);
    // Whether variant `variant` shows the column of group class a (0 opening and closing, 1
    // the totals, j + 2 kind j), side b (0 opening and in, 1 closing and out), value kind c.
    static bool ColumnSetIncludes(int variant, int a, int b, int c);

    bool RunOpenDialog() override;
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    void SetPrintVariables() override;
    bool LoadRows() override;
    int Variant();
};

class CChYeView : public CPchView
{
    Q_OBJECT

public:
    explicit CChYeView(QWidget* parent = nullptr);
    ~CChYeView() override;

    CChYeDoc* GetYeDoc() const;
    void OnPrepareContextMenu(QMenu* menu) override { InsertItemMenuItems(menu); }
    int ShowCurrentCellChoices() override;
    void OnItemLedger() override;
};

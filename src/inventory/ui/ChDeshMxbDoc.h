#pragma once
// The money detail list 实付货款明细表 / 实收货款明细表 (template 162; form 162 the pay side,
// 163 the receive side): one row per document whose payment or receipt was recorded (flow
// step 5), with its date, number, customer, fund account, amount and collector; conditions
// asked in dialog 837. Four key cells a row: customer code, document key, business kind and
// fund-account code, read by 查往来账 and 查单据.
//
// Eight open parameters: from date, to date, account code, customer code, ledger kind, the
// range flag, collector code, reviewer code.

#include "PchDoc.h"

class CChDeshMxbDoc : public CPchDoc
{
public:
    static constexpr int kParameterCount = 8;

    CChDeshMxbDoc();
    ~CChDeshMxbDoc() override;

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

    QString sPeriod[2];
    QString sAccount;
    QString sCustomer;
    QString sOperators[2];
    int nLedgerKind = 0;
    int bRange = 0;
};

class CChDeshMxbView : public CPchView
{
    Q_OBJECT

public:
    explicit CChDeshMxbView(QWidget* parent = nullptr);
    ~CChDeshMxbView() override;

    void OnPrepareContextMenu(QMenu* menu) override;
    bool OnCommand(int id) override;
    void OnCustomerLedger();
    void OnSourceDocument();
};

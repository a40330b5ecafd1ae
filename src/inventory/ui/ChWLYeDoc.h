#pragma once
// What is owed on goods, one row per counterpart of one side: the customer balance report
// (CChWLYeDoc, template 157; form 157 应付货款余额表 the pay side, 158 应收货款余额表 the
// receive side) and its balance and turnover report (CChWLFseDoc, template 160; forms 160 and
// 161). One key cell a row: the customer code. The open parameters are the stock reports'.

#include "ChYeDoc.h"

class CChWLYeDoc : public CChYeDoc
{
public:
    void LoadOpenParams() override;
    bool RunOpenDialog() override;
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    void MakeDefaultHeadNotes(CFormDefinition& definition) override;
    void SetPrintVariables() override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    QString GetCellTip(QString& text, void* view, int row, int column, const QString& area) override;
    bool LoadRows() override;
};

class CChWLFseDoc : public CChWLYeDoc
{
public:
    void LoadOpenParams() override;
    bool RunOpenDialog() override;
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    void SetPrintVariables() override;
    bool LoadRows() override;
};

class CChWLYeView : public CPchView
{
    Q_OBJECT

public:
    explicit CChWLYeView(QWidget* parent = nullptr);
    ~CChWLYeView() override;

    void OnPrepareContextMenu(QMenu* menu) override;
    int ShowCurrentCellChoices() override;
    bool OnCommand(int id) override;
    void OnCustomerLedger();
};

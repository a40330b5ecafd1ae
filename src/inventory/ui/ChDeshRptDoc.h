#pragma once
// The money summary 实付货款汇总表 / 实收货款汇总表 (template 164; form 164 the pay side, 165 the
// receive side): one row per operator who recorded payments or receipts (flow step 5), with
// the number of documents and their settled amount for every fund account and in total. Its
// columns follow the fund accounts at every load; the notes may be stored. No key cells.
//
// Four open parameters: from date, to date, ledger kind, the range flag.

#include "KxVrkDlg.h"
#include "PchDoc.h"

class CChDeshRptDoc : public CPchDoc
{
public:
    static constexpr int kParameterCount = 4;

    CChDeshRptDoc();
    ~CChDeshRptDoc() override;

    // What runs the condition dialog (empty: dialog 838); returns the previous one.
    using ConditionRunner = std::function<bool(CChDeshRptDoc* doc)>;
    static ConditionRunner SetConditionRunner(ConditionRunner runner);

    void LoadOpenParams();
    bool RunOpenDialog();
    void InitDocument() override { LoadOpenParams(); }
    bool CanOpen(int) override { return RunOpenDialog(); }
    bool IsReadOnly() override { return true; }
    void SaveOpenMode() override;
    // Columns and heading blocks always from the defaults; the notes may be stored.
    bool UseStoredFormat(int part) override { return part != 1 && part != 2; }
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    void MakeDefaultHeadingBlocks(CFormDefinition& definition) override;
    void MakeDefaultHeadNotes(CFormDefinition& definition) override;
    void SetModulePrintVariables() override;
    void LoadData() override;

    QString sPeriod[2];
    int nLedgerKind = 0;
    int bRange = 0;

private:
    // The fund accounts of the document's unit, in code order: codes and names.
    void LoadAccounts(QStringList& codes, QStringList& names);
};

class CChDeshRptDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    CChDeshRptDlg(CKxDatabase* db, int templateId = 838, QWidget* parent = nullptr);
    ~CChDeshRptDlg() override;

    QString m_strTitle;
    int m_nLedgerKind = 0;
    int m_nSign = 1;

protected:
    bool OnInitDialog() override;
    bool CheckAndSave() override;
};

#pragma once
// The customer payment ledger 应付/应收货款明细账 (template 152; form 152 the pay side, 153 the
// receive side) on the account book: one page per supplier or customer with its opening row,
// its goods documents and payments or receipts, and totals, in the groups 已付/应付 or 应收/已收.
// Opened through dialog 831 (one partner, or several after a question, with 下级, 类组 and
// 仅未结清) or by a link of three texts (date, unit, partner). The view is the item ledger's.

#include "ChBookDoc.h"
#include "ChCodeTables.h"

class CChJsBookDoc : public CCwBookDoc
{
public:
    CChJsBookDoc();
    ~CChJsBookDoc() override;

    void LoadOpenParams() override;
    bool OpenWithParameters(const QStringList& parameters) override;
    bool AskOpenParams() override;
    void BuildBook() override;
    void SetModulePrintVariables() override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    void SaveOpenMode() override;
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    int GetColumnKind(const CFormDefinition& definition, int position) override;
    void MakeDefaultHeadNotes(CFormDefinition& definition) override;
    void MakeDefaultHeadingBlocks(CFormDefinition& definition) override;
    void SetHeadingVariables(CFormDefinition&) override {}
    bool UseStoredFormat(int) override { return true; }
    bool MoveToAdjacentAccount(int direction) override;
    void FormatRow(const QList<int>& positions, const CBookRow& source, QStringList& cells, QString& flags) override;

    // +1 the pay side (suppliers), -1 the receive side (customers).
    int m_nSign = 1;
    int m_bClassGroup = 0;
    int m_bDocLines = 0;
    int m_bUnsettledOnly = 0;
    int m_nLedgerKind = 0;
    CChKh m_customer;

    int CustomerKind() const { return m_nSign > 0 ? 0 : 1; }
};

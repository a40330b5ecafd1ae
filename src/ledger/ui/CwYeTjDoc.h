#pragma once
// The bank balance reconciliation statement (余额调节表, template 137 of the single-entry
// ledger): the balance of one bank account of the cashier's book beside the bank's statement
// balance typed by the operator, each adjusted by the items only the other side has recorded.
// The lines come from the ledger engine (CLedgerBookContext::BuildBankReconciliation); the
// own book is on the left, the bank on the right. Nothing is written to the books.
//
// The open choices are the template's four open-mode texts: start date, end date (eight-digit
// day codes), account code and the bank's balance ("%lf"). They are asked for by dialog 775,
// whose unit becomes the statement's own; the statement is built under that unit and the
// application keeps the unit it had.

#include "CwPrj.h"
#include "KxDoc.h"

#include <QString>

#include <memory>

class CCurrentUnitGuard;

class CCwYeTjDoc : public CKxDoc
{
public:
    static constexpr int kOpenTexts = 4;

    CCwYeTjDoc();
    ~CCwYeTjDoc() override;

    // Takes the open-mode texts into the document; the first opening in a book starts on the
    // whole current accounting year and account "1001".
    virtual void LoadOpenParams();
    // Dialog 775 on the document's values; FALSE when the operator cancels.
    virtual bool RunOpenDialog();

    void ResetDocument() override;
    void InitDocument() override { LoadOpenParams(); }
    bool CanOpen(int mode) override;
    bool IsReadOnly() override { return true; }
    void LoadData() override;
    void SetModulePrintVariables() override;
    void SaveOpenMode() override;
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    int GetColumnKind(const CFormDefinition& definition, int position) override;
    void MakeDefaultHeadNotes(CFormDefinition& definition) override;
    void MakeDefaultHeadingBlocks(CFormDefinition& definition) override;

    // The ledger book the statement reads: the single-entry ledger's unless opened by the other.
    int Book() const { return m_nModule == 1 ? 1 : 2; }

    QString m_strDates[2];
    // Its current record is the statement's account: the code, and the full name once chosen.
    CCwPrj m_account;
    double m_dBalance = 0;

private:
    // The unit that was current before the document was reset; put back once the open dialog
    // has been answered.
    std::unique_ptr<CCurrentUnitGuard> m_pCallerUnit;
};

// Installs the makers of template 137: the statement in a grid view.
void InstallBankReconciliationWindow();

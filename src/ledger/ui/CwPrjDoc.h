#pragma once
// The opening-balance window's document (科目年初余额, template 100): the account chosen in the
// chart tree and a grid of its year-begin balances. An account with sub-accounts, or without
// auxiliary groups, shows one row per direct sub-account (or itself when it is a leaf); a leaf
// account with auxiliary groups shows one row per auxiliary combination that has a balance,
// and new combinations are typed into new rows.
//
// Each grid row carries hidden cells after the shown ones: the row flags as a number, then for
// auxiliary positions 1-5 the item's "code name". Row flags: 1 the balance belongs to a
// sub-ledger (the account's data interface is set), 2 quantities, 4 foreign amounts, 8 the row's
// account has sub-accounts, 16 the row's account has auxiliary groups.
//
// The form number, under which the layout is stored, follows the account's shape: 1 auxiliary
// rows, + 2 quantities, + 4 foreign amounts, + 8 auxiliary groups.

#include "CwDoc.h"
#include "KxTabArray.h"

#include <QList>

class CCwPrjDoc : public CCwDoc
{
public:
    enum { ROW_INTERFACE = 1, ROW_QUANTITY = 2, ROW_FOREIGN = 4, ROW_SUBACCOUNTS = 8, ROW_AUX = 16 };

    CCwPrjDoc();
    ~CCwPrjDoc() override;

    // The remembered account and unit of the window.
    virtual void LoadOpenParams();
    // The current account, its family and the auxiliary groups; the mode and form number.
    virtual void LoadAccount();
    virtual int GetFormNumber() const { return m_nFormNumber; }

    // ----- The form document's hooks ------------------------------------------------------------
    void InitDocument() override { LoadOpenParams(); }
    // The account decides the form number and columns before the format is loaded.
    void BeforeLoad() override { LoadAccount(); }
    void ResetDocument() override;
    bool IsReadOnly() override;
    void LoadData() override;
    [[nodiscard]] bool SaveData(int flag) override;
    void SetModulePrintVariables() override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    void SaveOpenMode() override;
    int GetFormId() override { return m_nFormNumber; }
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    int GetColumnKind(const CFormDefinition& definition, int position) override;
    void MakeDefaultHeadNotes(CFormDefinition& definition) override;
    void Refresh() override;
    bool UseStoredFormat(int part) override { return part == 0 || part == 3; }
    int AddRowToTotals(const QStringList& row, QList<double>& sums) override;
    // Rows a sub-ledger keeps, and rows of accounts with sub-accounts or auxiliary groups, are
    // shown only and never saved from here.
    bool IsRowEntered(int row) override;
    int CellTipKind() const override { return 3; }

    // The footer's texts from the signed sums of AddRowToTotals: the total's side from the sign
    // of the amount (else quantity, else foreign amount), the three sums on that side, price and
    // rate from them, the side word in the direction cell.
    void FillTotalRow(const QList<double>& sums, QStringList& texts) const;

    // The row flags of a grid row (its first hidden cell).
    int RowFlags(int row) const;

    // ----- Members ------------------------------------------------------------------------------
    CCwPrj m_previous;
    QList<CCwPrj> m_auxGroups;
    CKxTabArray m_family;
    int m_nFormNumber = 0;
    // Where a refused save left off: the row and shown column to select, and why.
    int m_nFailedRow = -1;
    int m_nFailedColumn = -1;
    QString m_strFailure;
};

#pragma once
// The current-account tables of template 113: the balance table (往来账余额表, forms 113/133)
// lists every current account under the chosen account with its balance at a date, its card
// values and a remark column; the aging table (往来账账龄表, forms 119/139) lists the open
// voucher lines of those accounts, each with its age and its amount spread over aging buckets.
// The buckets are the formula columns of the form: their conditions are the user's text over
// 天数, 月数 and 年数, evaluated by the calculator (never put into SQL); a condition that fails
// counts as false.
//
// Every row carries two hidden cells: the account code and the account's balance side ("%d").
// The template keeps five texts: account, all sub-accounts, include unreviewed, as-of date and
// card code.

#include "BookCardField.h"
#include "CwPrj.h"
#include "ForthView.h"
#include "KxDoc.h"

#include <QList>
#include <QString>

class CCardSheetDoc : public CKxDoc
{
public:
    enum { CELL_CODE = 0, CELL_SIDE, HIDDEN_CELLS };
    static constexpr int kParameterCount = 5;

    CCardSheetDoc();
    ~CCardSheetDoc() override;

    virtual void LoadOpenParams();
    virtual bool AskOpenParams();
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
    // Top-level rows only; the balance in the root account's direction.
    int AddRowToTotals(const QStringList& row, QList<double>& sums) override;

    void BuildBalanceRows();
    void BuildAgingRows();
    // The card fields of the card code (or of the account's card when none is set).
    void LoadCardFields();
    QString HiddenCell(int row, int cell) const { return m_rows.value(row).value(m_nShownColumns + cell); }

    int m_bAging = 0;
    CCwPrj m_account;
    CCwPrj m_root;
    QString m_strCard;
    QString m_strDate;
    QList<CBookCardField> m_cardFields;
    int m_bIncludeUnreviewed = 0;
    int m_bAllSubAccounts = 0;
};

class CCardSheetView : public CForthView
{
    Q_OBJECT

public:
    explicit CCardSheetView(QWidget* parent = nullptr) : CForthView(parent) {}
    void ResetView() override;
};

#pragma once
// The interest calculation table (template 108; forms 108 and 128): the balance-by-days
// products (积数) of an account's sub-accounts over a period and the interest at a debit-side
// and a credit-side rate, from the ledger engine. From the table the operator opens an
// account's detail book (43044 查账) and posts the interest (43029 生成凭证, 记账 in the
// single-entry ledger).
//
// The open choices are nine open-mode texts: from date, to date, account, debit rate, credit
// rate, rate unit, equal-month flag, all-sub-accounts flag, include unreviewed. Every row
// keeps two hidden cells; the first holds the account name.

#include "AccountPeriodDlg.h"
#include "CwPrj.h"
#include "ForthView.h"
#include "KxDoc.h"

#include <QString>

#include <functional>

struct CInterestVoucherRequest;

constexpr int ID_LEDGER_MAKE_VOUCHER = 43029;
constexpr int ID_LEDGER_VIEW_BOOK = 43044;

class CCwLxDoc : public CKxDoc
{
public:
    CCwLxDoc();
    ~CCwLxDoc() override;

    void InitDocument() override;
    bool CanOpen(int mode) override;
    void LoadData() override;
    void SetModulePrintVariables() override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    void SaveOpenMode() override;
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    int GetColumnKind(const CFormDefinition& definition, int position) override;
    void MakeDefaultHeadNotes(CFormDefinition& definition) override;

    int Book() const { return m_nModule == 2 ? 2 : 1; }
    // The table's parameters as an interest voucher takes them.
    void FillVoucherRequest(CInterestVoucherRequest& request) const;

    // What the opening asks; dialog 776 unless a test installed a stand-in. Returns the one
    // installed before.
    using OpenAsker = std::function<bool(CCwLxDoc* doc)>;
    static OpenAsker SetOpenAsker(OpenAsker asker);

    QString m_strDates[2];
    CCwPrj m_account;
    double m_rates[2] = {0, 0};
    int m_nRateUnit = 0;
    int m_bThirtyDays = 0;
    int m_bAllLevels = 0;
    int m_bUnreviewed = 0;
};

class CCwLxView : public CForthView
{
    Q_OBJECT

public:
    explicit CCwLxView(QWidget* parent = nullptr);
    ~CCwLxView() override;

    CCwLxDoc* GetLxDoc() const;

    void ResetView() override;
    void OnPrepareContextMenu(QMenu* menu) override;
    bool IsCommandEnabled(int command) override;
    bool OnCommand(int command) override;
    bool DrawCellCustom(KxFormPaint& dc, int row, int column, const QString& area) override;

    void OnViewDetailBook();
    void OnMakeVoucher();

    // What 43029 runs: the interest voucher dialog with the table's parameters and the to date
    // as posting date. The ledger's windows install it; returns the one installed before.
    using VoucherMaker = std::function<void(CCwLxDoc* doc, const CInterestVoucherRequest& request)>;
    static VoucherMaker SetVoucherMaker(VoucherMaker maker);
};

// Dialog 776 "利息计算" on the account-and-period base: from and to date, the account, the rate
// unit, the two rates, the counting method, all sub-accounts and include unreviewed. Any
// existing account may be chosen, or none; the to date may be the day after the year's end.
class CInterestDlg : public CAccountPeriodDlg
{
    Q_OBJECT

public:
    CInterestDlg(CKxDatabase* db, int module, const QString dates[2], const QString& account, const double rates[2],
                 int rateUnit, int thirtyDays, int allLevels, int unreviewed, QWidget* parent = nullptr);
    ~CInterestDlg() override;

    int m_nModule = 1;
    double m_rates[2] = {0, 0};
    int m_nRateUnit = 0;
    int m_bThirtyDays = 0;
    int m_bAllLevels = 0;
    int m_bUnreviewed = 0;

    // Box 1000 closed up on another unit: both rates are turned into it.
    void OnRateUnitChange();

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckData() override;

private:
    int m_nPreviousUnit = 0;
};

#pragma once
// The settlement window (template 151): the payments (form 0) or receipts (any other form) of
// the chosen period, fund account, customer and operators, entered, changed, deleted,
// reviewed and turned into ledger vouchers from its list. The filters are kept from one
// opening to the next.

#include "AppFormView.h"
#include "ChDocList.h"
#include "FormChildFrm1.h"
#include "VrkDoc.h"

#include <functional>

class CChJsView;
class QComboBox;

// The list of the settlements of one side: number, date, summary, customer, amount, maker,
// reviewer and (with the ledger link) voucher, and a total row for two or more.
class CChJsList : public CChDocList
{
    Q_OBJECT

public:
    explicit CChJsList(QWidget* parent = nullptr);

    CChJsView* m_pView = nullptr;
    // The unit code of the window's document (null: none).
    QString* m_pOwnerUnit = nullptr;

    // What opens a ledger voucher (form 101) or the customer ledger (152/153) with its
    // parameters; tests record them.
    using FormOpener = std::function<bool(int form, const QStringList& parameters)>;
    static FormOpener SetFormOpener(FormOpener opener);

    void AddContextMenuItems(QMenu* menu) override;
    bool IsCommandAllowed(int id) const override;
    int GetColumnFormat(int column) const override;
    void GetIconIds(QList<int>& ids) const override;
    void SetupColumns() override;
    void LoadRows() override;
    QString BuildWhere() const override;
    void OnAdd() override;
    void OnOpen() override { OnModify(); }
    void OnModify() override;
    void OnDelete() override;
    void OnReview();
    void OnVoucher();
    void OnCustomerLedger();
    bool OnCommand(int id) override;

    // The key of the first selected row's settlement, after a reload its row again.
    void ReloadSelecting(const QStringList& keys);

private:
    bool Refuse(const QString& message) const;
    // The command's selection: the command allowed, the rights of `step`, the keys into
    // m_arrKeys and every one of their months open; FALSE (refusals shown) when it may not run.
    bool TakeSelection(int command, int step);
    QString Some(int n) const;
    // Every key's month open, else "<…>已经月结！" for the first that is not.
    bool InOpenMonths() const;
    bool HasLedgerLink() const;
};

class CChJsDoc : public CVrkDoc
{
public:
    CChJsDoc();
    ~CChJsDoc() override;

    void InitDocument() override;
    bool CanOpen(int mode) override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    void SaveOpenMode() override;
    int GetMenuId() const override { return 313; }

    // The seven kept texts: year, month, day, account, maker, reviewer, customer.
    QStringList& OpenTexts();

    // +1 payments, -1 receipts.
    int m_nSign = 1;
    CChJsView* m_pView = nullptr;

private:
    QStringList m_ownTexts;
};

class CChJsView : public CAppFormView
{
    Q_OBJECT

public:
    CChJsView(CChJsDoc* doc, QWidget* parent = nullptr);
    ~CChJsView() override;

    CChJsDoc* GetDocument() const { return m_pDoc; }
    void DetachDocument() { m_pDoc = nullptr; }
    CChJsList* GetList() const { return m_pList; }

    // The filter: FNO the customer, JNO the account, OPR5 the maker, OPR6 the reviewer.
    CStockDocEngine m_filter;
    int m_nAccountCount = 0;

    // After the entry dialog closed: the window's unit comes back; with OK the filters follow
    // the saved settlement so that it stays in the list.
    void ShowSavedSettlement(const CStockDocEngine& record, int result);
    void RefillUnitCombo() override;
    // The texts the window keeps, in their order.
    QStringList OpenTexts() const;

protected:
    void InitPeriodControls() override;
    void OnPeriodChange(int id) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnFilterChanged(int id);
    // The customer tree closed: its chosen code (with its sub-codes) filters the list.
    void OnCustomerCloseUp();
    void FillFilters();
    // The customers of the side in the unit under "全部", the filter's code chosen.
    void FillCustomerTree();
    void SelectComboCode(int id, const QString& code);
    CChJsList* m_pList = nullptr;
    CChJsDoc* m_pDoc;
};

class CChJsChildFrm : public CFormChildFrm1
{
    Q_OBJECT

public:
    CChJsChildFrm(CVrkDoc* doc, int resourceId, QWidget* parent = nullptr);
    ~CChJsChildFrm() override;

    void InitialUpdateFrame(bool visible) override;
    CChJsView* GetView() const { return m_pView; }

private:
    CChJsView* m_pView = nullptr;
};

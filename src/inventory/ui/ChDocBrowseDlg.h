#pragma once
// The browser of the stock documents of one type (824 "存货单据"): the document list under the
// condition base, from which documents are opened or a new one is started, and on whose
// selection the workflow steps, voiding or restoring and deleting run at once. The selection
// is checked first as a whole; the writes then run document by document under the write lock,
// each re-read and re-checked by the engine, and the documents it refuses are reported.

#include "ChCondDlg.h"
#include "ChDocList.h"

#include <functional>

class CChDocBrowseList : public CChDocList
{
    Q_OBJECT

public:
    explicit CChDocBrowseList(QWidget* parent = nullptr);

    int m_bNewDocument = 0;

    // What opens a voucher of the ledger (form 101) with its key "month_number"; tests record it.
    using VoucherOpener = std::function<bool(const QString& key)>;
    static VoucherOpener SetVoucherOpener(VoucherOpener opener);

    void AddContextMenuItems(QMenu* menu) override;
    bool IsCommandAllowed(int id) const override;
    bool OnCommand(int id) override;

    void OnDeleteItems();
    void OnVoidOrRestore();
    void OnRunFlowStep(int step);

private:
    // The column of a step (its place in the list's steps plus 2); -1 when the type lacks it.
    int StepColumn(int step) const;
    // The name of a step in the list's wording.
    QString StepName(int step) const;
    // "有的" before the predicate when several documents are chosen.
    QString Some() const;
    // Whether some chosen document lies in a closed month; its description in `which`.
    bool AnyInClosedMonth(QString* which) const;
    // The common text of a column over the selection: 1 one text, 0 they differ, -1 none read.
    int Common(int column, QString* text) const;
    bool Refuse(const QString& message) const;
    // The checks over the selection before a change: no document in a closed month, no later
    // step done (but cost), every document made by this operator; each refusal is shown.
    // The keys of the selection into m_arrKeys and the type's steps; FALSE when the command
    // may not run or there is nothing to act on.
    bool TakeSelection(int command, QList<int>* steps);
    bool InOpenMonths() const;
    bool LaterStepsUndone(const QList<int>& steps) const;
    bool MadeByMe(const QList<int>& steps, const QString& action) const;
    void RunVoucherStep(int step);
    void RunMarkingStep(int step);
};

class CChDocBrowseDlg : public CChCondDlg
{
    Q_OBJECT

public:
    CChDocBrowseDlg(CKxDatabase* db, int docClass, int kind, int sign, QWidget* parent = nullptr);
    ~CChDocBrowseDlg() override;

    CChDocBrowseList* m_pList = nullptr;

    CKxListCtrl* GetMainList() const override;
    void GetCommandButtons(QList<int>& commands, QList<int>& buttons) const override;

    void OnNewDocument();
    void OnOpenDocuments();

protected:
    bool OnInitDialog() override;
    bool CheckAndSave() override;
    bool OnCommand(int id) override;
    void BeforeInitSelectors() override;
    void OnConditionChanged() override;
};

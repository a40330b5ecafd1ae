#pragma once
// The upper pane of the operation-log window (form 759): the filters of the sessions by
// start date (year, month, day), computer, operator, function and module, and the list of
// the sessions that match. Choosing one session shows its operations in the grid view below;
// Delete removes the chosen sessions (never the running one).

#include "KxListCtrl.h"
#include "VrkFormView.h"

class CKxLogDoc;
class CKxLogView;
class QComboBox;

// The session list (control 1000).
class CKxLogTaskList : public CKxListCtrl
{
    Q_OBJECT

public:
    explicit CKxLogTaskList(CKxLogView* view);

    void AddContextMenuItems(QMenu* menu) override;
    bool IsCommandAllowed(int id) const override;
    void GetIconIds(QList<int>& ids) const override { ids << 560; }
    bool GetOwnSettingsKey(int& number, QString& caption) const override;
    void SetupColumns() override;
    // Lists the sessions that match the document's filters, keeping the selection.
    void LoadRows() override;
    void Refresh() override { LoadRows(); }
    void OnDelete() override;
    void OnSelectionChanged() override;

private:
    CKxLogView* m_pView;
    // Rows are being replaced: their selection changes are nobody's choice.
    bool m_bFilling = false;
};

class CKxLogView : public CVrkFormView
{
    Q_OBJECT

public:
    explicit CKxLogView(CKxLogDoc* doc, QWidget* parent = nullptr);
    ~CKxLogView() override;

    CKxLogDoc* GetDocument() const { return m_pDoc; }
    // The document is going: the view keeps its rows but no longer reaches it.
    void Detach() { m_pDoc = nullptr; }
    CKxLogTaskList* GetTaskList() const { return m_pList; }
    QComboBox* Combo(int id) const;

    // The session shown becomes `task`; the grid view, when shown, reloads.
    void ShowSession(int task);

protected:
    void OnInitialUpdate() override;

private:
    void FillYears();
    void FillMonths();
    void FillDays();
    void FillChoices(int id, const QStringList& entries, QString& filter);
    void FillFunctions();
    void OnYearChosen();
    void OnMonthChosen();
    void OnDayChosen();
    void OnTextChosen(int id);

    CKxLogDoc* m_pDoc;
    CKxLogTaskList* m_pList = nullptr;
};

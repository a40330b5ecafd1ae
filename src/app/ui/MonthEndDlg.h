#pragma once
// Dialog 780 "月结": closes the next month of the year or takes back the last closed one. It
// stays open after each step and always offers the next month to close and the last to undo.

#include "KxVrkDlg.h"

class CMonthEndDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    // `db` null: the application's database.
    explicit CMonthEndDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);
    ~CMonthEndDlg() override;

    // The closed months read when the buttons were last updated.
    int ClosedMonths() const { return m_nClosedMonths; }
    // Closes the next month after the checks and questions; TRUE when it was closed.
    bool CloseMonth();
    // Takes back the last closed month after asking; TRUE when it was taken back.
    bool CancelMonth();

protected:
    bool OnInitDialog() override;
    bool CheckAndSave() override;
    bool OnCommand(int id) override;

private:
    void UpdateButtons();
    int m_nClosedMonths = 0;
};

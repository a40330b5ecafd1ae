#pragma once
// The currencies' table dialog (on the coded-table dialog layout 760) and the record dialog
// of one currency (778 "外币"): code, name and the unit of value, which must not be empty.

#include "KxTabDlg.h"
#include "KxTabModifyDlg.h"

class CWbtModifyDlg : public CKxTabModifyDlg
{
    Q_OBJECT

public:
    explicit CWbtModifyDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);

protected:
    bool DoDataExchange(bool save) override;
    bool CheckAndSave() override;
};

class CWbtDlg : public CKxTabDlg
{
    Q_OBJECT

public:
    // `selectMode` 0: maintenance.
    explicit CWbtDlg(int selectMode, CKxDatabase* db = nullptr, QWidget* parent = nullptr);
    // The dialog's own number, apart from the layout it shares with the chart dialog.
    int m_nDialogId = 1010;
};

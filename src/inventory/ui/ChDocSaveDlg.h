#pragma once
// The question asked before a changed stock document is left (884 "存货单据保存"): save it,
// leave it unsaved or stay, with the option to compute the document's stock cost while saving.
// The caller reads the answer and the option after the dialog, whatever it returned.

#include "KxVrkDlg.h"

class CChDocSaveDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    explicit CChDocSaveDlg(bool computeCost, QWidget* parent = nullptr);
    ~CChDocSaveDlg() override;

    int m_bComputeCost = 0;
    int m_nResult = IDCANCEL;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool OnCommand(int id) override;

private:
    // Takes the option and closes with the answer.
    void Answer(int result);
};

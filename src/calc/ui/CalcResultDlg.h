#pragma once
// The base of the calculator dialogs: a value computed from what was typed, shown by the
// compute button, and kept as text on OK when the caller wants it (without such a caller
// there is nothing to confirm and OK is hidden).

#include "KxDlg.h"

class QBoxLayout;

class CCalcResultDlg : public CKxDlg
{
    Q_OBJECT

public:
    CCalcResultDlg(int templateId, int bWritable, int computeId, QWidget* parent);
    ~CCalcResultDlg() override;

    // Computes and shows the value; FALSE when it cannot. On OK (`onOk`) a failure is said in
    // a message at the field concerned.
    virtual bool Compute(bool onOk = false) = 0;

    int m_bWritable;
    // The value after OK.
    QString m_strResult;

protected:
    // The compute, OK and cancel buttons, right-aligned in a row.
    QBoxLayout* MakeButtons();
    // The value that OK keeps.
    virtual QString ResultText() const = 0;

    bool OnInitDialog() override;
    bool CheckData() override;
    bool OnCommand(int id) override;

private:
    int m_nComputeId;
};

#pragma once
// The calculator (dialog 700): an expression, typed or handed over, and its value.

#include "CalcResultDlg.h"

class CCalculatorDlg : public CCalcResultDlg
{
    Q_OBJECT

public:
    CCalculatorDlg(int bWritable, const QString& expression = QString(), QWidget* parent = nullptr);
    ~CCalculatorDlg() override;

    // Evaluates the expression shown; the value or the error appears below it.
    bool Compute(bool onOk = false) override;

    QString m_strExpression;

protected:
    QString ResultText() const override { return m_strShown; }
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool OnEnterKey() override;

private:
    QString m_strShown;
    QString m_strError;
};

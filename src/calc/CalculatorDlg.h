#pragma once
// The calculator (dialog 700): an expression, typed or handed over, and its value. When the
// caller wants the result, OK evaluates once more and keeps the value as text.

#include "KxDlg.h"

class CCalculatorDlg : public CKxDlg
{
    Q_OBJECT

public:
    CCalculatorDlg(int bWritable, const QString& expression = QString(), QWidget* parent = nullptr);
    ~CCalculatorDlg() override;

    // Evaluates the expression shown; TRUE with the value shown, FALSE with the error shown.
    bool Evaluate();

    int m_bWritable;
    QString m_strExpression;
    // The value after OK.
    QString m_strResult;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckData() override;
    bool OnCommand(int id) override;
    bool OnEnterKey() override;

private:
    QString m_strShown;
    QString m_strError;
};

#pragma once
// The interest calculator (dialog 777): principal × daily rate × days between two dates,
// optionally with every month counted as 30 days. When the caller wants the result, OK keeps
// the interest as text.

#include "CalcResultDlg.h"

class CInterestCalcDlg : public CCalcResultDlg
{
    Q_OBJECT

public:
    explicit CInterestCalcDlg(int bWritable, QWidget* parent = nullptr);
    ~CInterestCalcDlg() override;

    // Reads and checks the fields and shows days and interest; FALSE after the message at
    // the field that is wrong.
    bool Compute(bool onOk = false) override;

    QString m_strPrincipal;
    // Percent per day.
    QString m_strRate;
    QString m_strFrom;
    QString m_strTo;
    int m_bThirtyDayMonths = 0;
    int m_nDays = 0;

protected:
    QString ResultText() const override { return m_strInterestShown; }
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool OnEnterKey() override;

private:
    QString m_strDaysShown;
    QString m_strInterestShown;
};

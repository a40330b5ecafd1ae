#pragma once
// Dialog 845 "录入本期工作量": a date prefix (year, month, day), the accounting unit and,
// when wanted, a business number. The business directory asks its period with it; the
// month-end dialog builds on it.

#include "KxVrkDlg.h"

class CGdPeriodDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    // `date`: year, then month from position 4, then day from position 6 (each may be absent).
    CGdPeriodDlg(CKxDatabase* db, const QString& date, QWidget* parent = nullptr);

    QString m_strCaption;
    QString m_strNumber;
    int m_bYearEnabled = 1, m_bMonthEnabled = 1, m_bDayEnabled = 1;
    int m_bYearShown = 1, m_bMonthShown = 1, m_bDayShown = 1;
    // The unit selector's fill mode; after opening, 0 when there was no unit to choose.
    int m_nUnitSelector = 2;
    int m_bShowNumber = 0;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
};

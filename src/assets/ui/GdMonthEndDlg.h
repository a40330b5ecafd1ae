#pragma once
// The month end of the asset books (845): 计提本月折旧 writes the month's depreciation
// business, 录入本月工作量 the month's workload businesses, each in the engine's one run under
// the write lock. The dialog proposes the next month, asks before months are skipped and
// before depreciating without the month's workload, and reports what the run did. Its query
// forms select a stored month-end business and may give it another day and number.

#include "GdBusinessRecord.h"
#include "GdPeriodDlg.h"

class CGdMonthEndDlg : public CGdPeriodDlg
{
    Q_OBJECT

public:
    CGdMonthEndDlg(CKxDatabase* db, const QString& date, QWidget* parent = nullptr);

    // 3 the depreciation, 2 the workload; set before the dialog is shown.
    int m_nBusinessKind = gdDepreciation;
    // The entry forms; FALSE the query forms, whose business (T, DH) the creator sets.
    bool m_bEntry = true;
    CGdBusinessRecord m_business;
    CGdBusinessRecord m_initial;

protected:
    bool OnInitDialog() override;
    bool CheckAndSave() override;

private:
    bool StayAtMonth();
};

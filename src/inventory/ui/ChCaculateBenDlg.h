#pragma once
// Dialog 826 "按月计算出库存货成本": a start month (year 2004, month 2005), the explanation and
// afterwards the result (edit 1038), "&S.开始计算" recomputing the outbound costs from that
// month on, as often as asked, and "&X.取消". The last start month is remembered per user.

#include "KxVrkDlg.h"

class CChCaculateBenDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    explicit CChCaculateBenDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);

    // The text of edit 1038.
    QString m_strText;

protected:
    bool DoDataExchange(bool save) override;
    bool OnInitDialog() override;
    // Runs the costing; the dialog stays open.
    bool CheckAndSave() override;
};

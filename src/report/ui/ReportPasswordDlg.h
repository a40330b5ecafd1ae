#pragma once
// Dialog 735 "密码": asks for the password that guards a report and closes with OK only when
// it was typed right (letters without case).

#include "KxDlg.h"

class CReportPasswordDlg : public CKxDlg
{
    Q_OBJECT

public:
    CReportPasswordDlg(const QString& prompt, const QString& stored, QWidget* parent = nullptr);
    ~CReportPasswordDlg() override;

protected:
    bool OnInitDialog() override;
    bool CheckData() override;

private:
    QString m_strPrompt;
    QString m_strStored;
};

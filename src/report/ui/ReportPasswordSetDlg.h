#pragma once
// Dialog 736 "密码设置" with its confirmation dialog 737 "确认密码": the modify and read-only
// passwords of a report. A stored password is shown as an untouched mask: left alone it stays,
// cleared it is removed, typed over it is replaced and must be confirmed. Nothing is shown or
// kept of a stored password but the fact that there is one.

#include "KxDlg.h"

#include <optional>

class CKxbbDoc;

class CReportPasswordSetDlg : public CKxDlg
{
    Q_OBJECT

public:
    CReportPasswordSetDlg(const QString& fileName, bool hasRead, bool hasWrite, QWidget* parent = nullptr);
    ~CReportPasswordSetDlg() override;

    // After OK: the new passwords; no value keeps the stored one, the empty text removes it.
    std::optional<QString> m_newWrite;
    std::optional<QString> m_newRead;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    bool OnEnterKey() override;

private:
    void OnConfirm();

    bool m_bHadRead;
    bool m_bHadWrite;
    bool m_bWriteTouched = false;
    bool m_bReadTouched = false;
    int m_nLastFocus = 1;
};

class CReportPasswordConfirmDlg : public CKxDlg
{
    Q_OBJECT

public:
    // An empty expectation disables its edit.
    CReportPasswordConfirmDlg(const QString& read, const QString& write, QWidget* parent = nullptr);
    ~CReportPasswordConfirmDlg() override;

protected:
    bool OnInitDialog() override;
    bool CheckData() override;

private:
    QString m_strRead;
    QString m_strWrite;
};

// Command 43324 "报表加密...": runs dialog 736 for the document and files the new passwords
// (hashed) in its sheet, counting one change; TRUE when they changed.
bool RunReportPasswordCommand(CKxbbDoc* doc, QWidget* parent = nullptr);

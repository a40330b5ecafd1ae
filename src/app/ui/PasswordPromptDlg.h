#pragma once
// A small dialog that asks for a password and accepts only the right one (letters compared
// without case). The caller gives what proves the password: the stored hash of an operator,
// or a check of its own. A file without a password (the empty text passes) is never asked.

#include "KxDlg.h"

#include <functional>

class CKxOperaters;

class CPasswordPromptDlg : public CKxDlg
{
    Q_OBJECT

public:
    using Verifier = std::function<bool(const QString& typed)>;

    // An empty title gives "密码校验", an empty prompt "请输入密码：".
    CPasswordPromptDlg(const QString& title, const QString& prompt, Verifier verifier, QWidget* parent = nullptr);
    // Proves the password of the operator as the operators table holds it.
    CPasswordPromptDlg(const QString& title, const QString& prompt, const CKxOperaters& op, QWidget* parent = nullptr);
    ~CPasswordPromptDlg() override;

    // IDOK at once when there is no password to prove; otherwise the dialog's answer.
    int DoModal();
    QString GetTyped() const { return m_strTyped; }

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckData() override;

private:
    void Build();

    QString m_strTitle;
    QString m_strPrompt;
    Verifier m_verifier;
    QString m_strTyped;
};

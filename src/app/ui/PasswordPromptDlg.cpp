/*
 * Runs a password prompt on the controls of the server user dialog, with the proof of the password
 * left to a callable. DoModal first tries the empty text, and only when that fails opens the
 * dialog. OnInitDialog then hides the unused rows, DoDataExchange carries the typed text into
 * m_strTyped, and CheckData hands it to m_verifier, which alone decides whether OK closes the
 * dialog.
 */
#include "PasswordPromptDlg.h"

#include "KxEdit.h"
#include "KxOperaters.h"
#include "SqlUserDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

CPasswordPromptDlg::CPasswordPromptDlg(const QString& title, const QString& prompt, Verifier verifier, QWidget* parent)
    : CKxDlg(693, parent, 128),
      m_strTitle(title.isEmpty() ? QString::fromUtf8("密码校验") : title),
      m_strPrompt(prompt.isEmpty() ? QString::fromUtf8("请输入密码：") : prompt), m_verifier(std::move(verifier))
{
    Build();
}

// The lambda holds its own copy of the operator, so the caller's object need not outlive the
// dialog.
CPasswordPromptDlg::CPasswordPromptDlg(const QString& title, const QString& prompt, const CKxOperaters& op,
                                       QWidget* parent)
    : CPasswordPromptDlg(title, prompt, [op](const QString& typed) { return op.VerifyPassword(typed); }, parent)
{
}

CPasswordPromptDlg::~CPasswordPromptDlg() = default;

void CPasswordPromptDlg::Build()
{
    // The template of the server user dialog; only the password row is shown, the prompt
    // beside its edit.
    QGridLayout* grid = BuildSqlUserRows(this);
    grid->addWidget(GetDlgItem(1148), 2, 0);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(MakeDialogButtons(this, QString::fromUtf8("&S.确定"), QString::fromUtf8("&X.取消")));
}

int CPasswordPromptDlg::DoModal()
{
    if (m_verifier && m_verifier(QString()))
        return IDOK;
    return CKxDlg::DoModal();
}

bool CPasswordPromptDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    // A null verifier gets past DoModal's test and ends here. The zero timer lets initialisation
    // finish before done() closes the dialog.
    if (!m_verifier || m_verifier(QString())) {
        // No password is no question.
        QTimer::singleShot(0, this, [this] { done(IDOK); });
        return true;
    }
    // Label 1149 has to go because it shares grid cell (2, 0) with the prompt 1148.
    for (int id : {1150, 1089, 1149, 1087})
        ShowItem(id, SW_HIDE);
    setWindowTitle(m_strTitle);
    UpdateData(false);
    GetDlgItem(1088)->setFocus();
    adjustSize();
    return true;
}

bool CPasswordPromptDlg::DoDataExchange(bool save)
{
    if (save) {
        m_strTyped = Item<QLineEdit>(1088)->text();
    } else {
        Item<QLabel>(1148)->setText(m_strPrompt);
        Item<QLineEdit>(1088)->setText(m_strTyped);
    }
    return true;
}

bool CPasswordPromptDlg::CheckData()
{
    if (m_verifier && m_verifier(m_strTyped))
        return true;
    return FailAt(1088, QString::fromUtf8("密码不正确，请重新录入！"));
}

/*
 * Asks for a report's password and compares the typed text with the stored form when the dialog is
 * confirmed. The comparison is left to CKxbbData::CheckPassword, and CheckData reports a missing
 * or wrong entry at the edit.
 */
#include "ReportPasswordDlg.h"

#include "KxEdit.h"
#include "KxbbData.h"
#include "SqlUserDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

CReportPasswordDlg::CReportPasswordDlg(const QString& prompt, const QString& stored, QWidget* parent)
    : CKxDlg(735, parent, 128), m_strPrompt(prompt), m_strStored(stored)
{
    setWindowTitle(QString::fromUtf8("密码"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(m_strPrompt);
    KxSetControlId(text, 1013);
    layout->addWidget(text);
    auto* grid = new QGridLayout;
    auto* label = new QLabel(QString::fromUtf8("密码(&P):"));
    auto* edit = new CKxEdit;
    KxSetControlId(edit, 1045);
    // The edit takes only the digits and Latin letters listed here, the same set as the dialog
    // that assigns the passwords.
    edit->SetValueSpec(
        QStringLiteral("STRING 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"), 20);
    edit->setEchoMode(QLineEdit::Password);
    label->setBuddy(edit);
    grid->addWidget(label, 0, 0);
    grid->addWidget(edit, 0, 1);
    layout->addLayout(grid);
    layout->addLayout(MakeDialogButtons(this, QString::fromUtf8("&S.确定"), QString::fromUtf8("&X.取消")));
}

CReportPasswordDlg::~CReportPasswordDlg() = default;

bool CReportPasswordDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    // With a single edit there is no next field for Enter to move to.
    m_bEnterMovesFocus = false;
    GetDlgItem(1045)->setFocus();
    return true;
}

bool CReportPasswordDlg::CheckData()
{
    const QString typed = Item<QLineEdit>(1045)->text();
    // An empty entry is answered first, so the user is asked to type something rather than told
    // that the password is wrong.
    if (typed.isEmpty())
        return FailAt(1045, QString::fromUtf8("请输入密码以进行验证!"));
    if (!CKxbbData::CheckPassword(m_strStored, typed))
        return FailAt(1045, QString::fromUtf8("输入的密码不正确!"));
    return true;
}

/*
 * Lets the logged-in operator change the password in two stages over the same entry field. Stage 0
 * asks for the old password; stage 1 takes the new one twice, and an operator without a password
 * starts there. CheckData drives the move between stages and, at the end, saves to the database
 * and then brings the environment in line with it.
 */
#include "OperatorPasswordDlg.h"

#include "KxDatabase.h"
#include "KxEdit.h"
#include "KxLogTask.h"
#include "KxOperaters.h"
#include "KxText.h"
#include "OperatingEnvironment.h"
#include "SqlUserDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

COperatorPasswordDlg::COperatorPasswordDlg(CKxDatabase* db, COperatingEnvironment& env, QWidget* parent)
    : CKxDlg(712, parent, 128), m_pDatabase(db), m_env(env)
{
    setWindowTitle(QString::fromUtf8("操作员密码设置"));
    auto* note = new QLabel(QString::fromUtf8("设置密码是保护操作员身份的有效手段"), this);
    KxSetControlId(note, 1164);
    auto* entryLabel = new QLabel(QString::fromUtf8("输入密码："), this);
    KxSetControlId(entryLabel, 1065);
    auto* entry = new CKxEdit(this);
    KxSetControlId(entry, 1005);
    entry->setEchoMode(QLineEdit::Password);
    auto* confirmLabel = new QLabel(QString::fromUtf8("确认密码："), this);
    KxSetControlId(confirmLabel, 1066);
    auto* confirm = new CKxEdit(this);
    KxSetControlId(confirm, 1006);
    confirm->setEchoMode(QLineEdit::Password);
    auto* grid = new QGridLayout;
    grid->addWidget(note, 0, 0, 1, 2);
    grid->addWidget(entryLabel, 1, 0);
    grid->addWidget(entry, 1, 1);
    grid->addWidget(confirmLabel, 2, 0);
    grid->addWidget(confirm, 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(MakeDialogButtons(this, QString::fromUtf8("&S.确定"), QString::fromUtf8("&X.取消")));
}

COperatorPasswordDlg::~COperatorPasswordDlg() = default;

bool COperatorPasswordDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    // Builds the permitted characters as digits followed by letter pairs, "0123456789AaBb" up to
    // "Zz", 62 in all. Both fields get the same set and the same length, so whatever is accepted
    // in one can be repeated in the other.
    QString chars = QStringLiteral("0123456789");
    for (char c = 'A'; c <= 'Z'; ++c)
        chars += QLatin1Char(c) + QString(QLatin1Char(char(c - 'A' + 'a')));
    for (int id : {1005, 1006})
        Item<CKxEdit>(id)->SetValueSpec(FormatString("STRING %s", chars), 9, -1);
    if (m_env.OperatorHasNoPassword()) {
        // Nothing to prove: the operator sets his first password.
        EnterStageOne();
    } else {
        Item<QLabel>(1065)->setText(QString::fromUtf8("输入老密码："));
        ShowItem(1066, SW_HIDE);
        ShowItem(1006, SW_HIDE, 0);
        UpdateData(false);
    }
    GetDlgItem(1005)->setFocus();
    return true;
}

// Reached from OnInitDialog or after the old password was proved. Both strings are cleared and
// written to the fields, otherwise the old password would still stand in the entry and count as
// the new one.
void COperatorPasswordDlg::EnterStageOne()
{
    ShowItem(1006, SW_SHOW, 1);
    Item<QLabel>(1065)->setText(QString::fromUtf8("输入密码："));
    ShowItem(1066, SW_SHOW);
    m_strEntry.clear();
    m_strConfirm.clear();
    m_nStage = 1;
    UpdateData(false);
    GetDlgItem(1005)->setFocus();
}

bool COperatorPasswordDlg::DoDataExchange(bool save)
{
    DDX_Text(save, 1005, m_strEntry);
    DDX_Text(save, 1006, m_strConfirm);
    if (save) {
        m_strEntry.truncate(10);
        m_strConfirm.truncate(10);
    }
    return true;
}

bool COperatorPasswordDlg::CheckData()
{
    CKxOperaters stored;
    // The old password is checked against the environment's stored form, so this stage needs no
    // database access.
    stored.CodeValue() = m_env.GetOperatorCode();
    stored.PasswordValue() = m_env.GetOperatorPassword();
    if (m_nStage == 0) {
        if (!stored.VerifyPassword(m_strEntry))
            return FailAt(1005, QString::fromUtf8("老密码校验不能通过！"));
        EnterStageOne();
        // False here is no error: it keeps the dialog open so that the new password can be entered
        // in the fields just shown.
        return false;
    }
    if (m_strEntry.compare(m_strConfirm, Qt::CaseInsensitive) != 0)
        return FailAt(1006, QString::fromUtf8("两次输入不一致！请重新确认。"));
    // An empty password would let anyone in under this operator.
    if (m_strEntry.isEmpty())
        return FailAt(1005, QString::fromUtf8("密码不能为空！"));
    // A missing database is reported like a failed save. Success is logged and announced only
    // after this point, and the environment stays untouched until then.
    if (!m_pDatabase || !CKxOperaters::ChangePassword(m_env.GetOperatorCode(), m_strEntry, m_pDatabase))
        return FailAt(1005, FormatString("操作员(%s)的密码未能保存！", m_env.GetOperatorCode()));
    CKxLogTask(0, 3, FormatString("操作员(%s)", m_env.GetOperatorCode()));
    // The environment keeps the stored form, as a log-in loads it.
    CKxOperaters saved;
    // The record is read back instead of keeping m_strEntry, because VerifyPassword and the
    // comparison in COpenDataFileDlg both work with the stored form.
    if (saved.LoadByKeyDefault(m_pDatabase, m_env.GetOperatorCode(), nullptr, 0, nullptr, -1) > 0)
        m_env.SetOperatorPassword(saved.PasswordValue());
    KxMessageBox(QString::fromUtf8("您的密码设置成功，请牢记之！"), MB_OK | MB_ICONINFORMATION);
    return true;
}

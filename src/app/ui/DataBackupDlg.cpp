/*
 * One dialog serves both directions: backup writes the open database into an archive file, restore
 * puts an archive's data in its place, and the mode given at construction decides which.
 * UpdateData carries the path between the field and m_strPath, so typed text must be fetched
 * before the member is used. ShowHeader previews the chosen archive in restore mode. CheckAndSave
 * then runs Backup or Restore; both check the operator's right before touching files or data.
 */
#include "DataBackupDlg.h"

#include "KxDatabase.h"
#include "KxEdit.h"
#include "KxLogTask.h"
#include "KxMDBBak.h"
#include "KxOperaters.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxText.h"
#include "OperatingEnvironment.h"
#include "PasswordPromptDlg.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString DbU(const char* text)
{
    return QString::fromUtf8(text);
}

const QString kArchiveFilter = QStringLiteral("Backup (*.bak)");

} // namespace

CDataBackupDlg::CDataBackupDlg(int mode, CKxDatabase* db, QWidget* parent)
    : CKxVrkDlg(mode == ModeRestore ? 718 : 717, db, parent, 128), m_nMode(mode)
{
    setWindowTitle(mode == ModeRestore ? DbU("数据恢复") : DbU("数据备份"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(mode == ModeRestore ? DbU("备份文件：") : DbU("备份到："), this), 0, 0);
    auto* path = new CKxEdit(this);
    KxSetControlId(path, 1097);
    path->setMinimumWidth(320);
    grid->addWidget(path, 0, 1);
    auto* browse = new QPushButton(DbU("…"), this);
    KxSetControlId(browse, 1099);
    grid->addWidget(browse, 0, 2);
    auto* header = new QLabel(this);
    KxSetControlId(header, 1147);
    header->setWordWrap(true);
    grid->addWidget(header, 1, 0, 1, 3);
    header->setVisible(mode == ModeRestore);
    auto* ok = new QPushButton(DbU("&S.确认"), this);
    KxSetControlId(ok, IDOK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(DbU("&X.取消"), this);
    KxSetControlId(cancel, IDCANCEL);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // Typing a path does the same as browsing: the text is fetched first because ShowHeader reads
    // the member, not the field.
    connect(path, &QLineEdit::editingFinished, this, [this] {
        if (m_nMode == ModeRestore) {
            UpdateData(true);
            ShowHeader();
        }
    });
}

CDataBackupDlg::~CDataBackupDlg() = default;

bool CDataBackupDlg::OnInitDialog()
{
    CKxVrkDlg::OnInitDialog();
    Item<CKxEdit>(1097)->SetValueSpec(QStringLiteral("STRING NOT *?\"<>|"), 260);
    // A path set before the dialog opens is kept; the suggestion fills only an empty one.
    if (m_nMode == ModeBackup && m_strPath.isEmpty()) {
        COperatingEnvironment& env = GetAppEnvironment();
        int mode = 1, period = 1;
        QString folder;
        // The user's backup folder, the default one when he chose none.
        env.LoadBackupSettings(&mode, &period, &folder);
        m_strPath = COperatingEnvironment::MakeBackupFileName(folder, GetSysTabNA(env), env.m_nPY);
    }
    UpdateData(false);
    ShowHeader();
    return true;
}

bool CDataBackupDlg::DoDataExchange(bool save)
{
    DDX_Text(save, 1097, m_strPath);
    return true;
}

bool CDataBackupDlg::OnCommand(int id)
{
    if (id == 1099) {
        Browse();
        return true;
    }
    return CKxVrkDlg::OnCommand(id);
}

void CDataBackupDlg::Browse()
{
    // Typed text is fetched first so that the file prompt starts from it.
    UpdateData(true);
    const QString chosen = m_nMode == ModeRestore
        ? KxPrompt().AskOpenFile(windowTitle(), QFileInfo(m_strPath).absolutePath(), kArchiveFilter)
        : KxPrompt().AskSaveFile(windowTitle(), m_strPath, kArchiveFilter);
    if (chosen.isEmpty())
        return;
    m_strPath = chosen;
    UpdateData(false);
    ShowHeader();
}

void CDataBackupDlg::ShowHeader()
{
    if (m_nMode != ModeRestore)
        return;
    // Stays empty when the path is no readable archive, which wipes the details of a file chosen
    // earlier.
    QString text;
    CKxMDBBak bak(m_pDatabase);
    if (!m_strPath.isEmpty() && QFileInfo(m_strPath).isFile() && QFileInfo(m_strPath).size() > 0
        && bak.RestoreFromFile(m_strPath, CKxMDBBak::ModeHeader))
        text = FormatString("单位：%s\n年度：%d\n操作员：%s\n备份时间：%s", bak.UnitName, bak.Year, bak.OperatorText,
                            bak.BackupTime);
    Item<QLabel>(1147)->setText(text);
}

bool CDataBackupDlg::CheckAndSave()
{
    m_strPath = m_strPath.trimmed();
    if (m_strPath.isEmpty())
        return FailAt(1097, DbU("请指定备份文件！"));
    return m_nMode == ModeRestore ? Restore() : Backup();
}

bool CDataBackupDlg::Backup()
{
    QString reason;
    if (!RequireRight(0, QStringLiteral("06"), &reason))
        return FailAt(1097, reason);
    const QFileInfo target(m_strPath);
    // Missing folders on the way to the target are created, so a new path may be typed.
    if (!QDir().mkpath(target.absolutePath()))
        return FailAt(1097, FormatString("不能创建文件：\n%s", m_strPath));
    // No and Cancel both leave the existing file untouched.
    if (target.exists() && KxMessageBox(FormatString("文件“%s”已存在，要替换它吗？", m_strPath),
                                        MB_YESNOCANCEL | MB_ICONQUESTION)
            != IDYES)
        return false;
    CKxBusyCursor busy;
    // The archive is written beside the file and takes its place only when complete.
    CKxMDBBak bak(m_pDatabase);
    if (!bak.SaveToFile(m_strPath))
        return FailAt(1097, FormatString("数据备份失败：%s", m_strPath));
    // Logged only after SaveToFile has succeeded, so a failed backup leaves no entry here.
    CKxLogTask(0, 22, FormatString("备份到%s", m_strPath));
    KxInfo(DbU("数据备份成功！"));
    return true;
}

// The order matters: right, archive header, administrator password and a backup step all come
// before the restore, since that replaces the present data. A gate that fails ends the method with
// the restore not begun.
bool CDataBackupDlg::Restore()
{
    QString reason;
    if (!RequireRight(0, QStringLiteral("04"), &reason))
        return FailAt(1097, reason);
    CKxMDBBak header(m_pDatabase);
    // The file is checked anew, as the preview keeps no result and the file may have changed
    // since.
    if (!QFileInfo(m_strPath).isFile() || QFileInfo(m_strPath).size() == 0
        || !header.RestoreFromFile(m_strPath, CKxMDBBak::ModeHeader))
        return FailAt(1097, FormatString("“%s”不是数据备份文件！", m_strPath));
    // Only the administrator of the data file may put other data in its place.
    CKxOperaters admin;
    // Zero or less is taken as a failed load; the prompt below needs this record, so the restore
    // stops with the database's error.
    if (admin.LoadByKeyDefault(m_pDatabase, QStringLiteral("101"), nullptr, 0, nullptr, -1) <= 0)
        return FailAt(1097, m_pDatabase->LastError());
    CPasswordPromptDlg prompt(QString(), DbU("请录入系统管理员的密码："), admin, this);
    if (prompt.DoModal() != IDOK)
        return false;
    COperatingEnvironment& env = GetAppEnvironment();
    // A false answer stops the restore while the present data is still in place.
    if (!env.BackupBeforeOperation())
        return false;
    CKxBusyCursor busy;
    CKxMDBBak bak(m_pDatabase);
    const bool restored = bak.RestoreFromFile(m_strPath, CKxMDBBak::ModeRestore);
    if (!restored)
        return false;
    CKxLogTask(0, 23, FormatString("从%s恢复", m_strPath));
    return true;
}

/*
 * Shows the free and paid upgrade offers and carries out the chosen one. CheckVersion has to fill
 * the offers before OnInitDialog, which sets texts, visibility and positions from them. OnCommand
 * maps control numbers to actions, and both upgrades meet in RunUpgrade, which makes a stage,
 * downloads, verifies, asks the user and installs. All of this runs synchronously in the command
 * handler, with failures and success reported in message boxes.
 */
#include "UpgradeDlg.h"

#include "BusyWindow.h"
#include "CloseRequest.h"
#include "HyperLink.h"
#include "KxFonts.h"
#include "KxLayout.h"
#include "KxPrompt.h"
#include "UpgradeBuildSettings.h"
#include "UpgradeInstaller.h"
#include "UpgradeServer.h"
#include "UpgradeSignature.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>

#include <unistd.h>

// An empty server or key argument selects the configured address or the build's key; other values
// replace them.
CUpgradeDlg::CUpgradeDlg(const CUpgradeArguments& args, QWidget* parent, const QString& server, const QByteArray& publicKey)
    : CKxDlg(102, parent), m_args(args), m_server(server.isEmpty() ? CUpgradeServer::ConfiguredAddress() : server),
      m_publicKey(publicKey.isEmpty() ? UpgradeBuiltInPublicKey() : publicKey)
{
    setWindowTitle(QStringLiteral("岚衡泰软件自动升级程序"));
    setFixedSize(420, 330);
    m_title = new QLabel(this);
    KxSetControlId(m_title, 1000);
    m_title->setGeometry(20, 15, 380, 36);
    m_title->setAlignment(Qt::AlignCenter);
    // The numbers set on the links are the ones OnCommand switches on: 1001 free, 1002 paid and 2
    // exit. Both places must change together.
    m_freeLink = new CHyperLink(this);
    KxSetControlId(m_freeLink, 1001);
    m_freeLink->setGeometry(FreeLinkRect());
    m_freeText = new QLabel(this);
    KxSetControlId(m_freeText, 1003);
    m_freeText->setGeometry(FreeTextRect());
    m_freeText->setWordWrap(true);
    m_paidLink = new CHyperLink(this);
    KxSetControlId(m_paidLink, 1002);
    m_paidLink->setGeometry(30, 170, 360, 22);
    m_paidText = new QLabel(this);
    KxSetControlId(m_paidText, 1005);
    m_paidText->setGeometry(50, 196, 340, 80);
    m_paidText->setWordWrap(true);
    m_exitLink = new CHyperLink(QStringLiteral("退出"), this);
    KxSetControlId(m_exitLink, 2);
    m_exitLink->setGeometry(340, 290, 60, 22);
}

bool CUpgradeDlg::CheckVersion()
{
    // Dropping earlier offers first means that a FALSE from the access tests below leaves no offer
    // to show.
    m_offers = CUpgradeOffers();
    // Where nothing can be written, nothing can be installed.
    const QString parent = QFileInfo(m_args.ProgramFolder).absolutePath();
    // The stage and the renames need write access to the folder above, so a writable program
    // folder alone is not enough.
    if (m_args.ProgramFolder.isEmpty() || ::access(QFile::encodeName(parent).constData(), W_OK) != 0 ||
        ::access(QFile::encodeName(m_args.ProgramFolder).constData(), W_OK) != 0)
        return false;
    CBusyWindow busy;
    CUpgradeServer server(m_server, m_publicKey);
    return server.CheckVersions(m_args, &m_offers);
}

bool CUpgradeDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    const bool free = m_offers.HasFree();
    const bool paid = m_offers.HasPaid();
    m_freeLink->setVisible(free);
    m_freeLink->setEnabled(free);
    m_freeText->setVisible(free);
    m_paidLink->setVisible(paid);
    m_paidLink->setEnabled(paid);
    m_paidText->setVisible(paid);
    // True when exactly one offer exists. With both, the constructor's positions stay; with none,
    // both links and texts are hidden.
    if (free != paid) {
        // The one offer stands where the free offer stands in the template, 20 pixels lower.
        CHyperLink* link = free ? m_freeLink : m_paidLink;
        QLabel* text = free ? m_freeText : m_paidText;
        link->move(FreeLinkRect().topLeft() + QPoint(0, 20));
        // translated moves the text 20 pixels down with its link, and adjusted then lowers only
        // the bottom edge: a box at y 80 with height 60 would end at y 100 with height 80.
        text->setGeometry(FreeTextRect().translated(0, 20).adjusted(0, 0, 0, 20));
    }
    m_title->setText(m_args.TitleText());
    m_freeLink->setText(m_offers.FreeText(m_args));
    m_paidLink->setText(m_offers.PaidText(m_args));
    m_freeText->setText(QStringLiteral("执行此升级，软件的主版本号不变，不影响用户的使用权益，不影响用户的数据文件，"
                                       "并且是免费的。建议立即升级。"));
    m_paidText->setText(QStringLiteral("执行此升级，软件的主版本号将改变，"
                                       "使用新软件打开过的用户数据文件将不可以再用原软件打开，"
                                       "而且还需支付一定的升级费用。建议先跟岚衡泰公司联系后再升级。"));
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(24);
    titleFont.setFamily(QStringLiteral("黑体"));
    m_title->setFont(titleFont);
    QFont textFont = m_freeText->font();
    textFont.setPixelSize(16);
    QString kai;
    for (const QString& family : QFontDatabase::families()) {
        // Takes the first installed family whose name begins with 楷体, so a name such as 楷体_GB2312
        // matches too. Without a match kai stays empty and the choice is left to Qt's font
        // matching.
        if (family.startsWith(QStringLiteral("楷体"))) {
            kai = family;
            break;
        }
    }
    textFont.setFamily(kai);
    m_freeText->setFont(textFont);
    m_paidText->setFont(textFont);
    m_paidLink->SetURL(QString());
    m_freeLink->SetURL(QString());
    m_exitLink->SetURL(QString());
    return true;
}

bool CUpgradeDlg::OnCommand(int id)
{
    switch (id) {
    case 1001:
        OnFreeUpgrade();
        return true;
    case 1002:
        OnPaidUpgrade();
        return true;
    case 2:
        OnCancel();
        return true;
    default:
        return CKxDlg::OnCommand(id);
    }
}

void CUpgradeDlg::OnFreeUpgrade()
{
    // Tested again here because the handler does not depend on the link's state; without an offer
    // there is no version name to download.
    if (m_offers.HasFree())
        RunUpgrade(false);
}

void CUpgradeDlg::OnPaidUpgrade()
{
    if (m_offers.HasPaid())
        RunUpgrade(true);
}

void CUpgradeDlg::RunUpgrade(bool paid)
{
    const QString versionName = paid ? m_offers.Paid.VersionName : m_offers.Free.VersionName;
    // As a local object the installer removes its stage on every return. The explicit RemoveStage
    // calls ahead of message boxes free the disk space without waiting for the user's answer.
    CUpgradeInstaller installer(m_args, m_publicKey);
    CBusyWindow busy;
    QString reason;
    // The stage must exist before the download, because ArchivePath lies inside it.
    if (!installer.MakeStage(&reason)) {
        busy.Hide();
        KxMessageBox(QStringLiteral("软件安装失败！\n") + reason, MB_OK | MB_ICONERROR);
        return;
    }
    CUpgradeServer server(m_server, m_publicKey);
    // Kept in memory and handed to the installer, which checks the archive against it once more
    // before unpacking.
    QByteArray signature;
    // Nothing that fails its signature goes further.
    if (!server.DownloadArchive(versionName, m_args.ProgramTitle, installer.ArchivePath(), &signature, &reason) ||
        !CUpgradeSignature::VerifyFile(CUpgradeSignature::ArchiveHeader(m_args.ProgramTitle, versionName),
                                       installer.ArchivePath(), signature, m_publicKey)) {
        installer.RemoveStage();
        busy.Hide();
        KxMessageBox(QStringLiteral("下载软件失败！"), MB_OK | MB_ICONERROR);
        return;
    }
    // The busy window is hidden before each message box and shown again only when the installation
    // starts.
    busy.Hide();
    // Any answer but Yes deletes the stage with the archive, so a later attempt downloads it
    // again.
    if (KxMessageBox(QStringLiteral("软件下载完毕，要安装吗？"), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES) {
        installer.RemoveStage();
        return;
    }
    busy.Show();
    const QString folder = m_args.ProgramFolder;
    const int timeout = m_nCloseTimeoutMs;
    // Folder and timeout are captured by value, so the callback needs nothing from the dialog. The
    // installer calls it after unpacking, so a damaged archive does not close the user's program.
    installer.CloseRunningProgram = [folder, timeout](QString* why) { return CloseRunningPrograms(folder, timeout, why); };
    QString newFolder;
    // Both calls report failure through reason, which the message below shows to the user.
    const bool ok = paid ? installer.InstallPaid(versionName, signature, &newFolder, &reason)
                         : installer.InstallFree(versionName, signature, &reason);
    // After a success the stage is already gone and this does nothing; after a failure it deletes
    // the prepared files.
    installer.RemoveStage();
    busy.Hide();
    if (!ok) {
        KxMessageBox(QStringLiteral("软件安装失败！\n") + reason, MB_OK | MB_ICONERROR);
        return;
    }
    KxMessageBox(QStringLiteral("软件升级完毕！"), MB_OK | MB_ICONINFORMATION);
}

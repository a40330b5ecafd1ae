// The log-in dialog's commands on the book tree's items: the connections of server items,
// the deletion, conversion and copying of a year, the recent book roots and the surface.

#include "OpenDataFileDlg.h"

#include "AppSurface.h"
#include "BookDirTreeCtrl.h"
#include "BookDirectory.h"
#include "ChooseOptionDlg.h"
#include "KxCommandEvent.h"
#include "KxComboHelpers.h"
#include "KxDatabase.h"
#include "KxOperaters.h"
#include "KxPath.h"
#include "KxText.h"
#include "NewDataFileDlg.h"
#include "OdbcSourceDlg.h"
#include "OdbcSources.h"
#include "SqlUserDlg.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>

namespace {

constexpr int kChooseSurface = 43181;
constexpr int kRecentRoot = 43200;

} // namespace

void COpenDataFileDlg::RefillTree()
{
    // Selection changes during the rebuild are not to be acted on one by one; the final selection
    // is handled once by the direct call afterwards.
    m_bFilling = true;
    m_tree->Refill();
    m_bFilling = false;
    OnTreeSelChanged();
}

void COpenDataFileDlg::OnDialogCommand(int id)
{
    switch (id) {
    case CBookDirTree::kCarryForward: NewOrCarryForward(1); break;
    case CBookDirTree::kConvertKind: OnConvertKind(); break;
    case CBookDirTree::kNewFromTemplate: OnNewFromTemplate(); break;
    case ID_KX_MODIFY: OnModifyConnection(); break;
    case ID_KX_OPEN: OnConnectionSettings(0); break;
    case ID_KX_DELETE: OnDeleteYear(); break;
    default: break;
    }
}

CKxConnectInfo COpenDataFileDlg::ServerConnection(int kind, const QString& server) const
{
    // The connection in use is returned whole when it belongs to the wanted kind and server. In
    // other cases a fresh one is built, which takes no more than server and user from the saved
    // one.
    if (kind == m_nKind && !server.isEmpty() && m_env.m_connectInfo.server.compare(server, Qt::CaseInsensitive) == 0)
        return m_env.m_connectInfo;
    CKxConnectInfo info(kind);
    if (!server.isEmpty())
        info.server = server;
    // The saved connection counts for its own server only.
    COperatingEnvironment saved;
    saved.SetKind(kind);
    CKxConnectInfo stored = info;
    // An empty server, as OnConvertKind passes for the ADO choice, accepts whatever server was
    // saved. A named one must match, regardless of case.
    if (saved.LoadConnectInfo(stored) && (server.isEmpty() || stored.server.compare(server, Qt::CaseInsensitive) == 0)) {
        info.server = stored.server;
        info.user = stored.user;
    }
    return info;
}

// ----- Server items ---------------------------------------------------------------------------

void COpenDataFileDlg::OnConnectionSettings(int flag)
{
    if (!m_tree->IsServerSelected())
        return;
    const QString server = m_tree->GetSelectedPath().last();
    CKxConnectInfo info = ServerConnection(m_nKind, server);
    info.database = QStringLiteral("master");
    // Closed before the dialog appears, so the environment's database stays closed even when the
    // user cancels.
    m_env.GetDatabase()->Close();
    m_env.GetDatabase()->SetType(m_nKind);
    CKxDatabase probe(m_nKind);
    // Opening a server item passes 0 and tries the connection first; OnModifyConnection passes 1
    // and goes straight to the dialog.
    if (flag == 0) {
        // Only a try: the dialog shows either way.
        static_cast<void>(probe.Open(QStringLiteral("master"), info));
        probe.Close();
    }
    CSqlUserDlg dlg(this);
    dlg.m_nMode = m_nKind;
    dlg.m_info = info;
    // The dialog only borrows this database; declared earlier, it outlives the dialog.
    dlg.m_pDatabase = &probe;
    if (dlg.DoModal() != IDOK)
        return;
    probe.Close();
    // The new connection is in use from here on, even if saving it fails and the warning appears.
    m_env.m_connectInfo = dlg.m_info;
    if (!m_env.SaveConnectInfo(dlg.m_info))
        KxMessageBox(QString::fromUtf8("未能保存数据库连接！"), MB_OK | MB_ICONWARNING);
    SelectAndRefill(QString(), dlg.m_info.server);
    RefillTree();
}

void COpenDataFileDlg::OnModifyConnection()
{
    if (!m_tree->IsServerSelected())
        return;
    // Only kind 1 has a data source with host and port to edit; for the others the connection
    // itself is changed.
    if (m_nKind != 1) {
        OnConnectionSettings(1);
        return;
    }
    const QString name = m_tree->GetSelectedPath().last();
    // Starting values for the dialog, kept wherever ReadOdbcSource does not replace them.
    QString host = QStringLiteral("localhost");
    int port = 5432;
    ReadOdbcSource(name, host, port);
    COdbcSourceDlg dlg(name, host, port, this);
    if (dlg.DoModal() != IDOK)
        return;
    QString error;
    if (!WriteOdbcSource(name, dlg.m_strHost, dlg.m_nPort, &error)) {
        KxMessageBox(error.isEmpty() ? QString::fromUtf8("无法打开此数据源！") : error, MB_OK | MB_ICONHAND);
        return;
    }
    // The present selection is noted before the refill, so that the tree can return to the same
    // item.
    m_tree->m_path = m_tree->GetSelectedPath();
    RefillTree();
}

// ----- Years ------------------------------------------------------------------------------------

void COpenDataFileDlg::OnDeleteYear()
{
    // Brings the typed password into m_strPassword, which is compared further down.
    UpdateData(true);
    QString file, server;
    if (!m_tree->GetSelection(file, server)) {
        FailAt(m_tree, QString::fromUtf8("未选择年度数据文件！"));
        return;
    }
    auto* op = Item<QComboBox>(1051);
    if (op->currentIndex() < 0) {
        FailAt(1051, QString::fromUtf8("未选择操作员！"), MB_OK | MB_ICONWARNING);
        return;
    }
    // The entry begins with the operator's code, followed by a blank and more text, so cutting at
    // the blank leaves "101".
    if (CutAtBlank(GetComboSelText(op)) != QLatin1String("101")) {
        FailAt(1051, QString::fromUtf8("请选择系统管理操作员“101”，并输入其密码！"));
        return;
    }
    // The book is opened only to load the record of operator 101 from it. The password is
    // therefore checked against the very file that is to be deleted.
    if (!m_env.OpenByName(server, file, QStringLiteral("101"), true)) {
        m_tree->setFocus();
        return;
    }
    CKxOperaters admin;
    const bool hasAdmin = m_env.GetOperatorCode() == QLatin1String("101")
        && admin.LoadByKeyDefault(m_env.GetDatabase(), QStringLiteral("101"), nullptr, 0, nullptr, -1) > 0;
    // The record is already in memory, so the book can be closed here; it must not be held open by
    // this program when DropDatabase runs. Every way out below leaves it closed as well.
    m_env.GetDatabase()->Close();
    if (!hasAdmin) {
        FailAt(1051, QString::fromUtf8("该年度文件中无操作员列表！"));
        return;
    }
    if (!admin.VerifyPassword(m_strPassword)) {
        FailAt(1049, QString::fromUtf8("系统操作员密码有误，请重输！"));
        return;
    }
    if (KxMessageBox(FormatString("真的要删除下列数据文件吗？\n\t%s", file), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    if (!m_env.GetDatabase()->DropDatabase(file, m_env.m_connectInfo)) {
        KxMessageBox(QString::fromUtf8("删除数据文件失败，可能是别人正在使用该数据文件！"), MB_OK | MB_ICONHAND);
        return;
    }
    KxMessageBox(FormatString("下列数据文件已被删除！\n\t%s", file), MB_OK | MB_ICONINFORMATION);
    // The deleted year no longer has an item, so its entry is cut from the path and the selection
    // falls back to the item above it.
    m_tree->m_path = m_tree->GetSelectedPath();
    if (!m_tree->m_path.isEmpty())
        m_tree->m_path.removeLast();
    RefillTree();
}

void COpenDataFileDlg::OnConvertKind()
{
    QString file, server;
    if (!m_tree->GetSelection(file, server))
        return;
    int target = 0;
    QString targetServer;
    CKxConnectInfo targetInfo(0);
    // A file book can go to either server kind, so the target is asked for. A server book skips
    // this block and keeps the target 0, a file.
    if (m_nKind == 0) {
        QStringList sources;
        // The inner block ends the busy cursor before the choice is shown.
        QStringList choices;
        {
            CKxBusyCursor busy;
            sources = ListServerOdbcSources();
        }
        for (const QString& name : sources)
            choices.append(QStringLiteral("ODBC ") + name);
        choices.append(QString::fromUtf8("ADO  数据源"));
        const int chosen = ChooseOption(choices, QString::fromUtf8("请选择SQL Server 数据源"), QString(), 0);
        if (chosen < 0)
            return;
        // ADO is added after the ODBC sources: with two sources, choices 0 and 1 give kind 1, and
        // choice 2 gives kind 2.
        target = chosen < sources.size() ? 1 : 2;
        targetInfo = ServerConnection(target, target == 1 ? sources[chosen] : QString());
        targetInfo.database = QStringLiteral("master");
        // The server is tried before the dialog opens, so an unreachable one is reported before
        // anything has to be filled in.
        CKxDatabase master(target);
        if (!master.Open(QStringLiteral("master"), targetInfo)) {
            KxMessageBox(QString::fromUtf8("无法连接到此数据源！"), MB_OK | MB_ICONHAND);
            return;
        }
        targetServer = targetInfo.server;
    }
    m_env.GetDatabase()->Close();
    // The dialog is built for the target kind, while the source's kind and connection go in
    // through Job(). They are taken from m_nKind, which therefore changes only after the dialog
    // has succeeded.
    CNewDataFileDlg dlg(target, QString(), targetInfo, false);
    dlg.Job().m_nMode = CNewDataFile::ModeConvert;
    dlg.Job().m_strSource = file;
    dlg.Job().m_nSourceKind = m_nKind;
    dlg.Job().m_sourceInfo = m_nKind == 0 ? CKxConnectInfo(0) : ServerConnection(m_nKind, server);
    if (dlg.DoModal() != IDOK)
        return;
    const QString created = dlg.Job().m_strNewFile;
    m_nKind = target;
    Item<QComboBox>(1090)->setCurrentIndex(target);
    // The root moves only when the new file lies outside it. With the root "D:\Books" and a new
    // file "E:\New\a.mdb" it becomes "E:\New"; a file below "D:\Books" leaves it alone.
    if (target == 0 && (m_strRootDir.isEmpty() || !IsPathUnderFolder(m_strRootDir, created))) {
        m_strRootDir = GetParentPath(created);
        m_env.m_strRootDir = m_strRootDir;
    }
    UpdateRootButton();
    m_env.SetKind(target);
    if (target != 0)
        m_env.m_connectInfo = targetInfo;
    SelectAndRefill(created, targetServer);
}

void COpenDataFileDlg::OnNewFromTemplate()
{
    QString file, server;
    if (!m_tree->GetSelection(file, server))
        return;
    CKxConnectInfo info(0);
    // File books need no connection and keep the empty one of kind 0. For the server kinds the
    // same connection serves both the source and the copy.
    if (m_nKind != 0) {
        info = ServerConnection(m_nKind, server);
        CKxDatabase master(m_nKind);
        if (!master.Open(QStringLiteral("master"), info)) {
            KxMessageBox(QString::fromUtf8("无法打开此数据源！"), MB_OK | MB_ICONHAND);
            return;
        }
    }
    // The source is released here before the copy is made from it.
    m_env.GetDatabase()->Close();
    CNewDataFileDlg dlg(m_nKind, file, info, false);
    dlg.Job().m_nMode = CNewDataFile::ModeCopy;
    dlg.Job().m_strSource = file;
    dlg.Job().m_nSourceKind = m_nKind;
    dlg.Job().m_sourceInfo = info;
    if (dlg.DoModal() != IDOK)
        return;
    SelectAndRefill(dlg.Job().m_strNewFile, m_nKind != 0 ? info.server : QString());
}

// ----- The dialog's own menu -----------------------------------------------------------------

void COpenDataFileDlg::contextMenuEvent(QContextMenuEvent* event)
{
    // The recent roots are folders, which only file books have, so the server kinds show no menu.
    if (m_nKind != 0)
        return;
    QMenu menu(this);
    const QString surfaces = GetAppSurfaceList();
    // One semicolon already means two surfaces; with a single one there is nothing to choose.
    if (surfaces.count(QLatin1Char(';')) >= 1) {
        menu.addSeparator();
        QAction* choose = menu.addAction(QString::fromUtf8("选择软件界面 ..."));
        choose->setData(kChooseSurface);
        connect(choose, &QAction::triggered, this, [this] { OnChooseSurface(); });
    }
    QStringList recent[2];
    const int count = m_env.LoadRecentLists(recent);
    if (count > 0)
        menu.addSeparator();
    // At most six roots are listed, with the data values 43200 to 43205.
    for (int i = 0; i < count && i <= 5; ++i) {
        QAction* root = menu.addAction(recent[0][i]);
        root->setData(kRecentRoot + i);
        connect(root, &QAction::triggered, this, [this, i] { OnCommand(kRecentRoot + i); });
    }
    // A menu that is empty or holds just a separator is not opened.
    if (menu.actions().size() > 1 || (menu.actions().size() == 1 && !menu.actions().first()->isSeparator()))
        menu.exec(event->globalPos());
}

bool COpenDataFileDlg::OnRecentRoot(int index)
{
    QStringList recent[2];
    // LoadRecentLists reads into the environment; the working copy's values stay.
    COperatingEnvironment reader(m_env);
    const int count = reader.LoadRecentLists(recent);
    // The list is read anew and may be shorter than the index expects; the command still counts as
    // handled then.
    if (index < 0 || index >= count)
        return true;
    // Both lists run in parallel: entry i of the first is the root, entry i of the second the book
    // to select under it.
    m_strRootDir = TrimTrailingChars(recent[0][index], QStringLiteral("/\\"));
    m_env.m_strRootDir = m_strRootDir;
    BuildSelectionPath(recent[1][index], QString());
    UpdateData(false);
    RefillTree();
    return true;
}

void COpenDataFileDlg::OnChooseSurface()
{
    const QString surfaces = GetAppSurfaceList();
    const QStringList choices = surfaces.split(QLatin1Char(';'));
    if (choices.size() < 2)
        return;
    // A cancelled choice comes back negative, and nothing is saved.
    const int chosen = ChooseOption(choices, QString::fromUtf8("选择软件界面"), QString(), GetSurfaceIndex(surfaces));
    if (chosen >= 0 && !SaveSurfaceIndex(surfaces, chosen))
        KxMessageBox(QString::fromUtf8("未能保存软件界面的选择！"), MB_OK | MB_ICONWARNING);
}

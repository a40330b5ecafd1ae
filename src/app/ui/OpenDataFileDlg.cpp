/*
 * Runs the log-in: a back-end kind and a book are picked in the tree, which loads that file's
 * operators, and OK proves the choice against the file. The handlers share m_env, a working copy
 * of the environment, together with m_nKind, m_strRootDir and m_strOperatorCode. Changes of kind
 * or root rebuild the tree with m_bFilling set and then call OnTreeSelChanged by hand, because the
 * tree's signal is ignored meanwhile. Listing operators opens the database only briefly;
 * CheckAndSave opens it again for the log-in and closes it before reporting success.
 */
#include "OpenDataFileDlg.h"

#include "AppVersion.h"
#include "BookDirTreeCtrl.h"
#include "BookDirectory.h"
#include "FolderDlg.h"
#include "KxComboBoxEx.h"
#include "KxComboHelpers.h"
#include "KxDatabase.h"
#include "KxEdit.h"
#include "KxNumber.h"
#include "KxOperaters.h"
#include "KxPath.h"
#include "KxTabArray.h"
#include "KxTabState.h"
#include "KxText.h"
#include "ModuleBroadcasts.h"
#include "NewDataFileDlg.h"
#include "OdbcSources.h"
#include "RegistryKey.h"
#include "PasswordPromptDlg.h"
#include "SqlUserDlg.h"
#include "SysCsParam.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Group of the parameter rows that name the program which stamped the file. CheckDataVersion tries
// row 2 first and falls back to row 1.
constexpr int kStampGroup = 9133;

QPushButton* MakeButton(QWidget* parent, int id, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    KxSetControlId(button, id);
    return button;
}

} // namespace

COpenDataFileDlg::COpenDataFileDlg(const COperatingEnvironment& env, QWidget* parent)
    : CKxDlg(715, parent, 128), m_env(env)
{
    m_nKind = m_env.m_nKind;
    m_strOperatorCode = m_env.GetOperatorCode();
    // Trailing separators go, so "D:\Books\" and "D:\Books" count as the same root when
    // OnRootFolder compares a newly chosen folder with this one.
    m_strRootDir = TrimTrailingChars(m_env.m_strRootDir, QStringLiteral("/\\"));
    if (m_strRootDir.isEmpty())
        m_strRootDir = GetDefaultDataFolder();
    // For the file kind the root must contain the current data file, or the tree could not show
    // it. With root D:/Books and file E:/Old/a.mdb the root becomes E:/Old.
    if (m_nKind == 0 && !m_env.m_strDataName.isEmpty() && !IsPathUnderFolder(m_strRootDir, m_env.m_strDataName))
        m_strRootDir = GetParentPath(m_env.m_strDataName);
    m_env.m_strRootDir = m_strRootDir;
    // Taken before anything is opened, since a log-in attempt overwrites the operator in m_env.
    // CheckAndSave compares the new file's operator with these three values to decide whether the
    // password may be left blank.
    m_strRememberedCode = m_env.GetOperatorCode();
    m_strRememberedName = m_env.GetOperatorName();
    m_strRememberedPassword = m_env.GetOperatorPassword();

    auto* kind = new CKxComboBoxEx(this);
    KxSetControlId(kind, 1090);
    auto* root = MakeButton(this, 1303, QString::fromUtf8("&B.账套位置"));
    m_tree = new CBookDirTree(m_env, m_strRootDir, m_nKind, this);
    KxSetControlId(m_tree, 1050);
    m_tree->setMinimumSize(320, 260);
    auto* operatorLabel = new QLabel(QString::fromUtf8("&C.操作员:"), this);
    auto* op = new CKxComboBoxEx(this);
    KxSetControlId(op, 1051);
    operatorLabel->setBuddy(op);
    auto* passwordLabel = new QLabel(QString::fromUtf8("&K.密码:"), this);
    auto* password = new CKxEdit(this);
    KxSetControlId(password, 1049);
    password->setEchoMode(QLineEdit::Password);
    passwordLabel->setBuddy(password);

    auto* open = MakeButton(this, IDOK, QString::fromUtf8("&O.打开"));
    open->setDefault(true);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(open);
    buttons->addWidget(MakeButton(this, 1075, QString::fromUtf8("&N.新建")));
    buttons->addWidget(MakeButton(this, 1076, QString::fromUtf8("&Z.年度结转")));
    buttons->addWidget(MakeButton(this, IDCANCEL, QString::fromUtf8("&X.取消")));
    buttons->addWidget(MakeButton(this, 57670, QString::fromUtf8("F1.帮助")));
    buttons->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addWidget(kind, 1);
    top->addWidget(root);
    auto* grid = new QGridLayout;
    grid->addWidget(operatorLabel, 0, 0);
    grid->addWidget(op, 0, 1);
    grid->addWidget(passwordLabel, 1, 0);
    grid->addWidget(password, 1, 1);
    auto* left = new QVBoxLayout;
    left->addLayout(top);
    left->addWidget(m_tree, 1);
    left->addLayout(grid);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    connect(kind, qOverload<int>(&QComboBox::activated), this, [this] { OnKindChanged(); });
    connect(op, qOverload<int>(&QComboBox::activated), this, [this] { OnOperatorChanged(); });
    // Rebuilding the tree moves the current item as well. Without the flag each such move would
    // open a data file and reload the operators in the middle of a refill.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_bFilling)
            OnTreeSelChanged();
    });
    connect(m_tree, &CBookDirTree::NewRequested, this, [this] { NewOrCarryForward(0); });
    connect(m_tree, &CBookDirTree::OpenRequested, this, [this] { OnOK(); });
    connect(m_tree, &CBookDirTree::DeleteServerRequested, this, [this] { OnDeleteServer(); });
    connect(m_tree, &CBookDirTree::DialogCommand, this, [this](int id) { OnDialogCommand(id); });
}

COpenDataFileDlg::~COpenDataFileDlg()
{
    m_env.GetDatabase()->Close();
}

bool COpenDataFileDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    setWindowTitle(FormatString("%s(%s.%d%s版)：打开岚衡泰数据文件", GetProductName(), GetVersionName(),
                                KX_DATA_REVISION, QString()));
    auto* kind = Item<CKxComboBoxEx>(1090);
    kind->SetIcons({591, 592});
    kind->clear();
    // The position of an item is the kind number itself: 0 Access, 1 ODBC, 2 ADO. OnKindChanged
    // stores currentIndex straight into m_nKind, so reordering these lines would change the back
    // end that gets opened.
    kind->AddItem(QString::fromUtf8("Access 数据库"), 0, 0);
    kind->AddItem(QString::fromUtf8("SQL Server 库ODBC连接"), 1, 1);
    kind->AddItem(QString::fromUtf8("SQL Server 库ADO连接"), 1, 1);
    kind->setCurrentIndex(qBound(0, m_nKind, 2));
    UpdateRootButton();
    Item<CKxComboBoxEx>(1051)->SetIcons({519, 551});
    Item<CKxEdit>(1049)->SetValueSpec(QStringLiteral("MDBSTRING"), 9);
    m_strPassword.clear();
    m_tree->Prepare();
    // The path and the server connection are both prepared before Refill, so the tree is built
    // once, with the last used book as its target.
    BuildSelectionPath(m_env.m_strDataName, m_env.m_connectInfo.server);
    if (m_nKind != 0)
        EnsureServerConnection();
    m_bFilling = true;
    m_tree->Refill();
    m_bFilling = false;
    UpdateData(false);
    // The signal was muted during the refill, so the operator list for the initial selection has
    // to be loaded explicitly.
    OnTreeSelChanged();
    UpdateOperatorTip();
    return true;
}

// Only the password travels both ways. The operator is read on save, cut to the code before the
// blank ("101 Name" gives "101"); on load nothing is selected here, because OnTreeSelChanged fills
// and positions that list.
bool COpenDataFileDlg::DoDataExchange(bool save)
{
    DDX_Text(save, 1049, m_strPassword);
    auto* op = Item<QComboBox>(1051);
    if (save)
        m_strOperatorCode = CutAtBlank(GetComboSelText(op));
    return true;
}

QString COpenDataFileDlg::GetControlTip(int id) const
{
    switch (id) {
    case 1049: return QString::fromUtf8("密码最长为9位，可以是数字、字母组合，字母区分大小写。");
    case 1075: return QString::fromUtf8("建立新的数据文件，是最先使用的功能。");
    case 1303: return QString::fromUtf8("指定数据文件的根位置。");
    default: return CKxDlg::GetControlTip(id);
    }
}

bool COpenDataFileDlg::OnCommand(int id)
{
    switch (id) {
    case 1303: OnRootFolder(); return true;
    case 1075: NewOrCarryForward(0); return true;
    case 1076: NewOrCarryForward(1); return true;
    case 43181: OnChooseSurface(); return true;
    default:
        // Six menu commands map to recent roots 0 to 5, so 43203 opens root 3. They apply to the
        // file kind alone; under a server kind the ids go on to the base class.
        if (id >= 43200 && id <= 43205 && m_nKind == 0)
            return OnRecentRoot(id - 43200);
        return CKxDlg::OnCommand(id);
    }
}

void COpenDataFileDlg::UpdateRootButton()
{
    GetDlgItem(1303)->setEnabled(m_nKind == 0);
}

void COpenDataFileDlg::UpdateOperatorTip()
{
    Item<QComboBox>(1051)->setToolTip(m_strOperatorCode == QLatin1String("101")
                                          ? QString::fromUtf8("系统管理员，管理其他操作人员。")
                                          : QString::fromUtf8("普通操作员，在系统管理员授权后，可进行普通业务操作。"));
}

// Tries the current connection on the "master" database and asks the user only when that fails.
// When no server is set, it starts from the kind's defaults and the first server the tree lists.
// m_env.m_connectInfo changes only after a successful open or an OK in the dialog, so a cancel
// leaves it as it was.
bool COpenDataFileDlg::EnsureServerConnection()
{
    if (m_nKind == 0)
        return true;
    CKxConnectInfo info = m_env.m_connectInfo;
    if (info.server.isEmpty()) {
        info = CKxConnectInfo(m_nKind);
        const QStringList servers = m_tree->ListServers();
        if (!servers.isEmpty())
            info.server = servers.first();
    }
    CKxDatabase master(m_nKind);
    if (master.Open(QStringLiteral("master"), info)) {
        m_env.m_connectInfo = info;
        return true;
    }
    CSqlUserDlg dlg(this);
    dlg.m_nMode = m_nKind;
    dlg.m_info = info;
    // The dialog works on this local object through a pointer, so master has to outlive DoModal.
    dlg.m_pDatabase = &master;
    if (dlg.DoModal() != IDOK)
        return false;
    master.Close();
    m_env.m_connectInfo = dlg.m_info;
    return true;
}

void COpenDataFileDlg::OnKindChanged()
{
    auto* kind = Item<QComboBox>(1090);
    int selected = kind->currentIndex();
    if (selected < 0) {
        selected = 0;
        kind->setCurrentIndex(0);
    }
    // The activated signal also fires when the user picks the item already shown. Returning here
    // keeps the connection and the tree selection in that case.
    if (selected == m_nKind)
        return;
    if (m_strRootDir.isEmpty())
        m_strRootDir = GetDefaultDataFolder();
    m_nKind = selected;
    UpdateRootButton();
    m_env.SetKind(m_nKind);
    // The old kind's connection is dropped before EnsureServerConnection runs, because that method
    // starts from whatever m_connectInfo holds.
    m_env.m_connectInfo = CKxConnectInfo(m_nKind);
    if (m_nKind != 0)
        EnsureServerConnection();
    m_bFilling = true;
    m_tree->Refresh();
    m_bFilling = false;
    OnTreeSelChanged();
}

// Reloads the operator list from the selected file. The file is opened as operator 101 just long
// enough to read the records, then closed. When nothing usable is selected or the file does not
// open, the list stays empty while m_strOperatorCode is kept, so the next book can still preselect
// the same operator.
void COpenDataFileDlg::OnTreeSelChanged()
{
    auto* op = Item<CKxComboBoxEx>(1051);
    op->clear();
    QString file, server;
    if (!m_tree->GetSelection(file, server))
        return;
    // A password typed for the previous file must not be carried over to this one.
    m_strPassword.clear();
    Item<QLineEdit>(1049)->clear();
    if (!m_env.OpenByName(server, file, QStringLiteral("101"), false))
        return;
    CKxOperaters table;
    // This is the shared list, not a local copy. CheckDataVersion later looks up the administrator
    // in it, so it has to hold the operators of the file being opened.
    CKxTabArray& operators = KxTabState().Operators();
    operators.RemoveAll();
    table.SelectRecords(m_env.GetDatabase(), 0, QString(), QString(), &operators);
    m_env.GetDatabase()->Close();
    for (int i = 0; i < operators.GetSize(); ++i) {
        auto& record = static_cast<CKxOperaters&>(operators[i]);
        op->AddItem(record.CodeValue() + QLatin1Char(' ') + record.NameValue(), 0, 1);
    }
    // The blank after the code makes the match exact: "10 " does not hit "101 Name". If the former
    // operator is not in this file, the second entry is taken when there is one, otherwise the
    // only one. With 101 and 102 listed and 105 remembered, 102 is selected and becomes
    // m_strOperatorCode.
    if (op->SelectByPrefix(-1, m_strOperatorCode + QLatin1Char(' ')) < 0 && op->count() > 0) {
        op->setCurrentIndex(op->count() > 1 ? 1 : 0);
        m_strOperatorCode = CutAtBlank(op->currentText());
    }
    UpdateOperatorTip();
    GetDlgItem(1049)->setFocus();
}

void COpenDataFileDlg::OnOperatorChanged()
{
    GetDlgItem(1049)->setFocus();
    const QString code = CutAtBlank(GetComboSelText(Item<QComboBox>(1051)));
    // Picking the same operator again keeps the password typed so far; only a different code
    // clears it.
    if (code != m_strOperatorCode) {
        m_strOperatorCode = code;
        m_strPassword.clear();
        Item<QLineEdit>(1049)->clear();
        UpdateOperatorTip();
    }
}

void COpenDataFileDlg::OnRootFolder()
{
    CFolderDlg dlg(m_strRootDir, QString::fromUtf8("选择账套的根文件夹"), 704, this);
    if (dlg.DoModal() != IDOK)
        return;
    const QString chosen = TrimTrailingChars(dlg.GetPathName(), QStringLiteral("/\\"));
    if (chosen.isEmpty() || chosen.compare(m_strRootDir, Qt::CaseInsensitive) == 0)
        return;
    // The selection is read before the root changes, then turned into a path under the new root,
    // so the same file is looked for again after the refill.
    QString file, server;
    m_tree->GetSelection(file, server);
    m_strRootDir = chosen;
    m_env.m_strRootDir = chosen;
    BuildSelectionPath(file, server);
    UpdateData(false);
    m_bFilling = true;
    m_tree->Refill();
    m_bFilling = false;
    OnTreeSelChanged();
    m_tree->setFocus();
}

void COpenDataFileDlg::BuildSelectionPath(const QString& dataFile, const QString& server)
{
    m_tree->m_path = BuildBookPath(m_nKind, m_strRootDir, dataFile, server);
}

void COpenDataFileDlg::SelectAndRefill(const QString& dataFile, const QString& server)
{
    UpdateData(true);
    // A file created outside the root pulls the root to its own folder, in the dialog and in m_env
    // alike; otherwise the tree would have no place to show it. Server books have no folder and
    // skip this.
    if (m_nKind == 0 && !IsPathUnderFolder(m_strRootDir, dataFile)) {
        m_strRootDir = GetParentPath(dataFile);
        m_env.m_strRootDir = m_strRootDir;
    }
    UpdateData(false);
    BuildSelectionPath(dataFile, server);
    m_bFilling = true;
    m_tree->Refill();
    m_bFilling = false;
    OnTreeSelChanged();
}

// Starts the new-file dialog from the selected item. On the top item of the ODBC tree, mode 0
// creates a data source instead, while mode 1 is refused because it needs a book; a server item is
// refused for mode 1 as well.
void COpenDataFileDlg::NewOrCarryForward(int mode)
{
    const QStringList path = m_tree->GetSelectedPath();
    if (m_nKind == 1 && path.size() == 1) {
        if (mode == 1) {
            KxMessageBox(QString::fromUtf8("不能将选择项置于“数据源”处，") + QString::fromUtf8("应该选择一个待结转的账套！"),
                         MB_OK | MB_ICONHAND);
        } else {
            CreateOdbcDataSource();
        }
        return;
    }
    if (mode == 1 && m_tree->IsServerSelected()) {
        KxMessageBox(QString::fromUtf8("应该选择一个待结转的账套！"), MB_OK | MB_ICONHAND);
        return;
    }
    QString file, server;
    BuildBookSelection(m_nKind, path, file, server);
    CKxConnectInfo info = m_env.m_connectInfo;
    if (m_nKind != 0) {
        // The current connection serves only for its own server, compared without regard to case.
        // For another one the settings start again from the kind's defaults, so one server's
        // log-in data is not used on the next.
        if (!server.isEmpty() && info.server.compare(server, Qt::CaseInsensitive) != 0) {
            info = CKxConnectInfo(m_nKind);
            info.server = server;
        }
        CKxDatabase master(m_nKind);
        // The server is probed first, so an unreachable one is reported before the user fills in
        // the new-file dialog.
        if (!master.Open(QStringLiteral("master"), info)) {
            KxMessageBox(QString::fromUtf8("无法打开此数据源！"), MB_OK | MB_ICONHAND);
            return;
        }
    } else if (file.isEmpty()) {
        // A new user's first book goes into the root folder, made here when missing.
        QDir().mkpath(m_strRootDir);
        file = m_strRootDir;
    }
    m_env.GetDatabase()->Close();
    CNewDataFileDlg dlg(m_nKind, file, info, false);
    if (dlg.DoModal() != IDOK)
        return;
    const QString created = dlg.Job().m_strNewFile;
    SelectAndRefill(created, m_nKind != 0 ? info.server : QString());
    if (dlg.Job().m_bOpenNow) {
        m_nNewFile = 1;
        // The log-in is queued and runs from the event loop after this handler has returned.
        // m_nNewFile must be set by then, since it makes CheckAndSave log in as 101 with an empty
        // password. With the dialog as context object, the call is dropped if the dialog is
        // destroyed first.
        QTimer::singleShot(0, this, [this] { OnOK(); });
    }
}

// Proves the log-in step by step: a book selected, an operator chosen, the file opened, the
// operator found in it, the password, the data version. Once the file is open, each way out closes
// the database, and a refusal puts the focus where the user can correct the choice.
bool COpenDataFileDlg::CheckAndSave()
{
    m_env.m_strRootDir = m_strRootDir;
    QString file, server;
    if (!m_tree->GetSelection(file, server))
        return FailAt(m_tree, QString::fromUtf8("不是有效的年度数据文件！"), MB_OK | MB_ICONWARNING);
    if (m_nNewFile) {
        m_strOperatorCode = QStringLiteral("101");
        m_strPassword.clear();
    }
    if (m_strOperatorCode.isEmpty())
        return FailAt(1051, QString::fromUtf8("未选择操作员！"), MB_OK | MB_ICONWARNING);
    if (!m_env.OpenByName(server, file, m_strOperatorCode, true)) {
        m_tree->setFocus();
        return false;
    }
    CKxOperaters op;
    // The operator must be in the file: Open leaves nobody logged in otherwise.
    if (m_env.GetOperatorCode() != m_strOperatorCode
        || op.LoadByKeyDefault(m_env.GetDatabase(), m_strOperatorCode, nullptr, 0, nullptr, -1) <= 0) {
        m_env.GetDatabase()->Close();
        m_tree->setFocus();
        return false;
    }
    // The stored password goes into m_env before the test below, which compares the new file's
    // stored form with the one remembered at construction. If operator 101 has a different
    // password in this book, the two differ and it must be typed.
    m_env.SetOperatorPassword(op.PasswordValue());

    // The operator logged in already may change books without retyping: same code, name and
    // stored password.
    const bool same = m_strPassword.isEmpty() && m_strRememberedCode == m_env.GetOperatorCode()
        && m_strRememberedName == m_env.GetOperatorName() && m_strRememberedPassword == m_env.GetOperatorPassword()
        && !m_strRememberedCode.isEmpty();
    if (!same && !op.VerifyPassword(m_strPassword)) {
        m_env.GetDatabase()->Close();
        return FailAt(1049, QString::fromUtf8("操作员密码不正确！"), MB_OK | MB_ICONWARNING);
    }

    // The check reads the stamp and may make a backup through the open database, so the close has
    // to come after it.
    const bool passed = CheckDataVersion();
    m_env.GetDatabase()->Close();
    if (!passed)
        m_tree->setFocus();
    return passed;
}

// Compares the file's stamp with this program, version first and revision second. A newer file is
// refused, an equal one passes, and an older one needs the user's consent, the administrator's
// password and a backup. CheckAndSave must have the database open.
bool COpenDataFileDlg::CheckDataVersion()
{
    CKxDatabase* db = m_env.GetDatabase();
    int k = -1, v = -1, r = -1;
    QString text;
    if (ReadDataVersionStamp(db, &k, &v, &r) > 0) {
        CSysCsParam row(db);
        if (row.Load(kStampGroup, 2) > 0 || row.Load(kStampGroup, 1) > 0)
            text = row.CsVal;
    } else {
        // A failed read may leave some of the values filled, so all three return to -1, meaning
        // unstamped. Such a file takes the older-version path, and its missing kind suppresses the
        // notice at the end.
        k = v = r = -1;
    }
    if (v > KX_DATA_VERSION || (v == KX_DATA_VERSION && r > KX_DATA_REVISION)) {
        KxMessageBox(FormatString("这是高版本软件“%s”创建的数据文件,不能打开！", text), MB_OK | MB_ICONHAND);
        return false;
    }
    bool passed = true;
    if (!(v == KX_DATA_VERSION && r >= KX_DATA_REVISION)) {
        bool upgradable = true;
        // A file one version behind goes straight to the question. For a larger gap the modules
        // are asked whether it can be bridged in one step, and for an unstamped file their answer
        // also supplies the version number.
        if (v < KX_DATA_VERSION - 1) {
            QString answer;
            upgradable = CheckOperationInModules(14, FormatString("%d\n%d", v, db->GetType()), &answer, QString(), db);
            if (v < 0) {
                v = TextToInt(answer);
                text = FormatString("%s%s版", GetProductName(), GetVersionNameOf(v));
            }
        }
        QString message = FormatString("这是低版本软件“%s”创建的数据文件，", text);
        if (!upgradable) {
            // Names the versions to pass through, from the file's own up to the one before this
            // program. A file two versions behind lists two names. The lower bound of 0 keeps a
            // still negative v from asking for a name that has no version.
            QStringList chain;
            for (int i = qMax(v, 0); i <= KX_DATA_VERSION - 1; ++i)
                chain.append(GetVersionNameOf(i));
            message += FormatString("不能一次性升级到%s版，请按", GetVersionName())
                + FormatString("%s版，逐级升级，方可保证升级后数据完整！", chain.join(QString::fromUtf8("→")));
            KxMessageBox(message, MB_OK | MB_ICONHAND);
            return false;
        }
        message += QString::fromUtf8("要升级数据吗？");
        // No and Cancel have the same effect: without a clear yes the log-in is refused and the
        // file is left alone.
        if (KxMessageBox(message, MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
            return false;
        CKxOperaters admin;
        if (admin.FindInRecords(QStringLiteral("101"), &KxTabState().Operators(), CKxTab::MATCH_KEY, nullptr) <= 0) {
            KxMessageBox(FormatString("数据文件“%s”无系统管理员！", db->GetDatabaseName()), MB_OK | MB_ICONHAND);
            return false;
        }
        CPasswordPromptDlg prompt(QString(), QString::fromUtf8("请录入数据文件系统管理员的密码："), admin, this);
        if (prompt.DoModal() != IDOK)
            return false;
        // The result of the backup decides the log-in, so a false here refuses the file.
        passed = m_env.BackupBeforeOperation();
    }
    // Only a change between Access and a server back end matters. Kind 0 opened on a server gives
    // the notice; kind 1 opened as type 2 does not, as both are non-zero. It informs and does not
    // refuse.
    if (passed && k != -1 && (k == 0) != (db->GetType() == 0)) {
        KxMessageBox(FormatString("此文件中的数据原来是%s数据库格式的，", k == 0 ? QStringLiteral("Access")
                                                                                   : QStringLiteral("SQL Server"))
                         + QString::fromUtf8("用此版软件打开后，需要手工修改部份公式，方可正常使用！"),
                     MB_OK | MB_ICONINFORMATION);
    }
    return passed;
}

// Asks for host and port and writes a new source under a generated name. Cancelling either prompt
// returns before anything is written.
void COpenDataFileDlg::CreateOdbcDataSource()
{
    const QString name = NewOdbcSourceName(ListServerOdbcSources());
    QString host = QStringLiteral("localhost");
    if (!KxPrompt().AskText(FormatString("新建数据源“%s”", name), QString::fromUtf8("服务器："), host, false))
        return;
    QString port = QStringLiteral("5432");
    if (!KxPrompt().AskText(FormatString("新建数据源“%s”", name), QString::fromUtf8("端口："), port, false))
        return;
    QString error;
    if (!WriteOdbcSource(name, host.trimmed(), TextToInt(port), &error)) {
        KxMessageBox(error.isEmpty() ? QString::fromUtf8("无法打开此数据源！") : error, MB_OK | MB_ICONHAND);
        return;
    }
    // The path is the tree's top item followed by the new name, set before Refill so that the new
    // source becomes the target of the selection.
    m_tree->m_path = {QString::fromUtf8("数据源"), name};
    m_bFilling = true;
    m_tree->Refill();
    m_bFilling = false;
}

void COpenDataFileDlg::OnDeleteServer()
{
    const QStringList path = m_tree->GetSelectedPath();
    if (path.isEmpty())
        return;
    const QString name = path.last();
    if (KxMessageBox(FormatString("真的要删除“%s”这个数据库连接吗？", name), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    // An ODBC source is removed by its name, while the direct connection is a registry value named
    // after the kind, "DSN2" for kind 2. A failure returns before the refill, so the tree keeps
    // showing the item.
    if (m_nKind == 1) {
        if (!RemoveOdbcSource(name)) {
            KxMessageBox(QString::fromUtf8("删除数据库连接失败，可能此连接正在被使用！"), MB_OK | MB_ICONHAND);
            return;
        }
        KxMessageBox(QString::fromUtf8("已成功删除数据库连接！"), MB_OK | MB_ICONINFORMATION);
    } else if (!CRegistryKey::DeleteValue(HKEY_CURRENT_USER, GetAppRegistryKey(), QStringLiteral("DSN%1").arg(m_nKind))) {
        KxMessageBox(QString::fromUtf8("删除数据库连接失败，可能此连接正在被使用！"), MB_OK | MB_ICONHAND);
        return;
    }
    m_bFilling = true;
    m_tree->Refill();
    m_bFilling = false;
    OnTreeSelChanged();
}

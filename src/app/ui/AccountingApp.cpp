#include "AccountingApp.h"

#include "KxLogTask.h"
#include "KxRights.h"

#include "AccountingPeriods.h"
#include "AppVersion.h"
#include "QtPromptService.h"
#include "FunctionBoxBar.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxLogTask.h"
#include "KxOperationBackup.h"
#include "KxPlatform.h"
#include "KxMainFrm.h"
#include "KxOprDlg.h"
#include "KxOtherBook.h"
#include "KxTabModifyDlg.h"
#include "KxTabState.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "ModuleBroadcasts.h"
#include "ModuleLogNames.h"
#include "OpenDataFileDlg.h"
#include "OperatorPasswordDlg.h"
#include "OtherBookAccess.h"
#include "RegistryKey.h"
#include "SysCsParam.h"
#include "SystemModule.h"
#include "SystemTables.h"
#include "Upgrader.h"

#include <QApplication>
#include <QDebug>

CAccountingApp::CAccountingApp() : m_context(m_env)
{
}

CAccountingApp::~CAccountingApp()
{
    ExitInstance();
    StopShell();
    m_frame.reset();
    m_modules.clear();
    // What was in force before comes back, also when that was the plain default (null).
    if (m_installed) {
        SetKxContext(m_previousContext);
        SetAppEnvironment(m_previousEnv);
        SetKxYearDatesReader(std::move(m_previousYearDates));
        SetKxBackupBeforeOperation(m_previousBackup);
        SetLogFunctionNameSource(nullptr);
        RemoveHooks();
    }
}

namespace {

QtMessageHandler g_previousMessageHandler = nullptr;
bool g_hooksInstalled = false;

} // namespace

void CAccountingApp::InstallHooks()
{
    if (!g_hooksInstalled)
        g_previousMessageHandler = CKxDatabase::InstallMessageHandler();
    g_hooksInstalled = true;
    CKxTabModifyDlg::SetBookMonthSource([] { return GetAppEnvironment().m_nMM; });
    COperatorRightsTree::SetProductKindSource([] { return KX_PRODUCT_NUMBER; });
    ForgetOtherBookPasswords();
    SetKxOtherBookGate(&OpenOtherBook);
}

void CAccountingApp::RemoveHooks()
{
    if (g_hooksInstalled)
        qInstallMessageHandler(g_previousMessageHandler);
    g_hooksInstalled = false;
    CKxTabModifyDlg::SetBookMonthSource({});
    COperatorRightsTree::SetProductKindSource({});
    SetKxOtherBookGate({});
    ForgetOtherBookPasswords();
}

bool CAccountingApp::InitInstance()
{
    return InitInstance(QString());
}

bool CAccountingApp::InitInstance(const QString& dataFile)
{
    if (!CKxApp::InitInstance())
        return false;
    // Message boxes carry the product's name, not the program file's.
    CQtPromptService::SetDefaultCaption(GetProductName());
    // File dialogs open in the data folder unless the caller names another.
    CQtPromptService::SetDefaultFolder([] { return GetAppEnvironment().m_strRootDir; });
    m_bStarting = 1;
    // Without a working file driver no book can be opened: the user is told which is missing.
    QString engineMessage;
    if (!CheckDatabaseEngine(&engineMessage)) {
        KxMessageBox(engineMessage, MB_OK | MB_ICONHAND);
        return false;
    }
    if (!LaunchUpgrader())
        qInfo("No upgrader was started");
    if (!m_installed) {
        m_previousContext = SetKxContext(&m_context);
        m_previousEnv = SetAppEnvironment(&m_env);
        // A unit import compares the accounting months of both data files.
        m_previousYearDates = SetKxYearDatesReader([](CKxDatabase* db, int type, int year) {
            CAccountingPeriods periods(db, type);
            QStringList dates;
            periods.GetYearDates(QString::number(year), dates);
            return dates;
        });
        // Operations that rewrite much data back the open file up first; the log names
        // operations as the modules list them.
        m_previousBackup = SetKxBackupBeforeOperation([this] { return m_env.BackupDataFile(false, nullptr); });
        SetLogFunctionNameSource(&GetModuleLogFunctionName);
        InstallHooks();
        m_installed = true;
    }
    RegisterDataTypes();
    {
        // The printer last used stays the current one until a book lists others.
        QString printer;
        CRegistryKey::GetString(HKEY_CURRENT_USER, GetAppRegistryKey(), QStringLiteral("Current_Printer"), printer);
        // A printer of the suite is a set of print settings, not the device the pages go to.
        m_context.SetPrinterName(printer);
    }
    m_catalogue.clear();
    BuildModuleCatalogue();
    // Management alone (the ledgers not yet registered) leaves the catalogue empty; the
    // program still runs on management.
    BuildModuleList(m_catalogue);
    m_frame = std::make_unique<CKxMainFrm>();
    m_frame->SetCommandHandler([this](int id) { return OnCommand(id); });
    m_frame->SetCommandStateHandler([this](int id) { return IsShellCommandEnabled(id); });
    SetMainWnd(m_frame.get());
    StartShell();
    if (!LogInEnvironment(dataFile))
        return false;
    m_frame->show();
    return true;
}

void CAccountingApp::EndSession()
{
    // The session ends whether or not its end could be logged; the log only misses the time.
    if (m_sessionOpen && !EndWorkSession())
        qWarning("The end of the work session could not be logged");
    m_sessionOpen = false;
}

void CAccountingApp::ExitInstance()
{
    EndSession();
    const bool wasOpen = m_env.GetDatabase()->IsOpen();
    m_env.GetDatabase()->Close();
    if (wasOpen && !CRegistryKey::SetString(HKEY_CURRENT_USER, GetAppRegistryKey(), QStringLiteral("Current_Printer"),
                                            m_context.GetPrinterName()))
        qWarning("The current printer could not be saved");
}

void CAccountingApp::AddDataType(std::unique_ptr<CKxDataType> module)
{
    module->Register();
    m_modules.push_back(std::move(module));
}

CKxDatabase* CAccountingApp::GetDatabase() const
{
    return m_env.GetDatabase();
}

bool CAccountingApp::HasMenuRight(int id) const
{
    Q_UNUSED(id);
    return true;
}

bool CAccountingApp::HasExportRight() const
{
    return HasModuleRight(0, QStringLiteral("12"));
}

void CAccountingApp::LogExport(const QString& note)
{
    CKxLogTask(29, note);
}

QString CAccountingApp::GetUnitCaption() const
{
    return QString::fromUtf8("独立核算单位");
}

bool CAccountingApp::IsFeatureAvailable(int type, int kind) const
{
    Q_UNUSED(type);
    Q_UNUSED(kind);
    return true;
}

bool CAccountingApp::OnCommand(int id)
{
    if (OnShellCommand(id))
        return true;
    switch (id) {
    case 43100:
        LogInEnvironment();
        return true;
    case 43105: {
        COperatorPasswordDlg dlg(m_env.GetDatabase(), m_env, m_frame.get());
        dlg.DoModal();
        return true;
    }
    default:
        return false;
    }
}

bool CAccountingApp::LogInEnvironment(const QString& dataFile)
{
    const bool change = m_env.GetDatabase()->IsOpen();
    if (change) {
        m_treePath = m_frame->FunctionTree()->GetSelectedPath();
    } else {
        m_env.LoadSettings();
        if (!dataFile.isEmpty()) {
            // A file that cannot be opened says why; the dialog follows.
            m_env.SetKind(0);
            m_env.OpenByName(QString(), dataFile, QString(), true);
            m_env.GetDatabase()->Close();
        }
        m_env.SetOperatorCode(QString());
        m_env.SetOperatorName(QString());
        m_env.SetOperatorPassword(QString());
        QString path;
        if (CRegistryKey::GetString(HKEY_CURRENT_USER, GetAppRegistryKey(), QStringLiteral("DTTreeItem"), path)
            && !path.isEmpty())
            m_treePath = path.split(QLatin1Char('\n'));
        else
            m_treePath = {QString::fromUtf8("软件功能"), QString::fromUtf8("管理")};
    }

    for (;;) {
        COpenDataFileDlg dlg(m_env, change ? m_frame.get() : nullptr);
        if (dlg.DoModal() != IDOK) {
            // A cancelled change keeps the running work session on the open file.
            return change;
        }
        COperatingEnvironment previous(m_env);
        if (change) {
            EndSession();
            m_env.GetDatabase()->Close();
        }
        m_env = dlg.Environment();
        m_env.GetDatabase()->SetType(m_env.m_nKind);
        m_bStarting = 0;
        if (CompleteLogIn(dlg.m_nNewFile != 0))
            return true;
        // The chosen file did not come up: back to the choice, from where it was.
        m_env.GetDatabase()->Close();
        if (change) {
            m_env = previous;
            m_env.GetDatabase()->SetType(m_env.m_nKind);
            if (m_env.ReopenDataFile(true) && CompleteLogIn(false))
                return true;
            m_env.GetDatabase()->Close();
        }
    }
}

bool CAccountingApp::CompleteLogIn(bool newFile)
{
    CKxBusyCursor busy;
    const QString operatorCode = m_env.GetOperatorCode();
    const QString storedPassword = m_env.GetOperatorPassword();
    if (!m_env.Open(m_env.m_connectInfo, m_env.m_strDataName, operatorCode, true))
        return false;
    if (m_env.GetOperatorCode() != operatorCode || m_env.GetOperatorPassword() != storedPassword) {
        // The operator changed between the dialog's check and now: prove nothing on a guess.
        KxMessageBox(QString::fromUtf8("操作员密码不正确！"), MB_OK | MB_ICONWARNING);
        return false;
    }
    CKxDatabase* db = m_env.GetDatabase();
    // Lock rows left behind by a broken session are cleared; the answer itself is not needed.
    (void)db->IsWriteLocked();
    SetCurrentUnit(QString());
    m_env.LoadInterfaceSettings(&m_nRecentMenuCount, &m_nImeAutoChange);
    m_env.LoadToolTipWaitTime(&m_nToolTipWaitTime);
    if (!m_env.SaveSettings())
        qWarning("The settings of the log-in could not be saved");

    int kind = -1, version = -1, revision = -1;
    const bool current = ReadDataVersionStamp(db, &kind, &version, &revision) > 0 && kind == db->GetType()
        && version == KX_DATA_VERSION && revision == KX_DATA_REVISION;
    bool ready = false;
    if (current) {
        CKxDw units;
        units.CreateTable(db, 0);
        KxTabState().Units().RemoveAll();
        ready = db->TableExists(units.GetTableName(0))
            && units.SelectRecords(db, 0, QString(), QString(), &KxTabState().Units()) >= 0;
        // A book of this version made before the form stamp gets it now; without it every
        // opening of a window only reads its form again.
        const KxSystemTableHooks& hooks = CSystemTables::Hooks();
        if (ready && hooks.createFormTables && !hooks.createFormTables(db))
            qWarning().noquote() << "form tables not checked:" << db->LastError();
    } else {
        // The stamp is written only once every module's tables are up to date.
        ready = UpgradeModules(db);
    }
    if (!ready) {
        KxMessageBox(FormatString("数据文件“%s”未能升级到本版本，不能使用！", m_env.m_strDataName), MB_OK | MB_ICONHAND);
        return false;
    }

    int menuCount = 0;
    if (!m_env.LoadRightsText() || (menuCount = m_env.LoadMenuRights()) < 0) {
        KxMessageBox(FormatString("未能读取操作员(%s)的权限！", m_env.GetOperatorCode()), MB_OK | MB_ICONHAND);
        return false;
    }
    ApplyModuleAvailability(m_catalogue, m_env.GetOperatorCode(), m_env.m_menuRights,
                            m_frame->ShowsAllFunctions());
    m_frame->FunctionTree()->m_strOperatorCode = m_env.GetOperatorCode();
    RunLogInChecks(db);
    m_frame->FunctionTree()->Rebuild();
    m_sessionOpen = BeginWorkSession(db);

    if (m_env.OperatorHasNoPassword()) {
        // Nobody works under an operator without a password: he sets one first.
        COperatorPasswordDlg dlg(db, m_env, m_frame.get());
        if (dlg.DoModal() != IDOK) {
            EndSession();
            return false;
        }
    }

    QString backupMessage;
    if (!m_env.BackupDataFile(true, &backupMessage) && !backupMessage.isEmpty())
        KxMessageBox(backupMessage, MB_OK | MB_ICONWARNING);
    // The current printer must be one of the book's; the list's reader sets it.
    CSysCsParam::GetValueList(db);

    m_frame->OnUpdateFrameTitle();
    CFunctionBoxTree* tree = m_frame->FunctionTree();
    if (!tree->SelectPath(m_treePath) && tree->topLevelItemCount() > 0)
        tree->SelectItem(tree->topLevelItem(0));
    tree->scrollToTop();
    tree->setFocus();
    SwitchImeMode(tree, false);
    if (newFile) {
        // A brand-new book is described and given its operators first.
        OnCommand(43108);
        OnCommand(43104);
    }
    return true;
}

// ----- This suite ---------------------------------------------------------------------------

void CTavqApp::BuildModuleCatalogue()
{
    BuildTavqModuleCatalogue(CatalogueRef());
}

void CTavqApp::RegisterDataTypes()
{
    // The layers above install the makers (system management first) before the start.
    for (auto& module : MakeKxDataTypes())
        AddDataType(std::move(module));
}

bool CTavqApp::IsFeatureAvailable(int type, int kind) const
{
    return ::IsFeatureAvailable(Catalogue(), GetDatabase()->IsOpen(), type, kind);
}

QString CTavqApp::GetOtherDataFileExts() const
{
    return QStringLiteral("gzd;xmd;zwd;zkd;bwd;bkd;ckd;cqd;chd");
}

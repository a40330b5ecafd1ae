/*
 * Holds the installer's shared choices and runs it: the catalogue is loaded first, and the window
 * opens only if that succeeds.
 */
#include "SetupApp.h"

#include "BusyWindow.h"
#include "InstallRunDlg.h"
#include "KxPath.h"

#include <QDir>

namespace {
CSetupApp* g_setupApp = nullptr;
}

CSetupApp::CSetupApp(const QString& setupFolder)
    : m_catalogue(setupFolder)
{
    // The newest object becomes the one GetSetupApp() returns; before that it returns null.
    g_setupApp = this;
    // For this user, never for the whole system: a folder of the user's own.
    m_programFolder = QDir::homePath() + QStringLiteral("/.local/opt/ZUZEdad/");
    m_dataFolder = GetDefaultDataFolder() + QLatin1Char('/');
}

CSetupApp* GetSetupApp()
{
    return g_setupApp;
}

bool CSetupApp::LoadCatalogue()
{
    CBusyWindow busy;
    if (!m_catalogue.LoadInstallInfo())
        return false;
    m_catalogue.ComputeSizes();
    busy.Hide();
    return m_catalogue.RemoveEmpty();
}

int CSetupApp::Run()
{
    if (!LoadCatalogue())
        return 1;
    CInstallRunDlg dlg(*this);
    SetMainWnd(&dlg);
    dlg.exec();
    SetMainWnd(nullptr);
    // The exit code is 0 only after a completed installation.
    return dlg.IsInstalled() ? 0 : 1;
}

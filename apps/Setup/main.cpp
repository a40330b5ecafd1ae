// Setup: installs the suite from the medium it runs from, for the user who runs it. Copied into
// the program folder as "Uninstall", it removes what its manifest names.

#include "KxPath.h"
#include "KxPrompt.h"
#include "SetupApp.h"
#include "UninstallManifest.h"

#include <QApplication>
#include <QFileInfo>

#include <unistd.h>

namespace {

int Uninstall()
{
    if (!KxAskYesNo(QStringLiteral("要从您的计算机上卸载岚衡泰软件吗？")))
        return 1;
    CUninstallManifest manifest(GetParentPath(GetExePath()));
    QStringList left;
    if (!manifest.Uninstall(&left)) {
        KxMessageBox(QStringLiteral("下列文件没有被删除：\n") + left.join(QLatin1Char('\n')), MB_OK | MB_ICONHAND);
        return 1;
    }
    KxMessageBox(QStringLiteral("岚衡泰软件已经从您的计算机上卸载。"));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    CSetupApp app;
    if (!app.InitInstance())
        return 1;
    // An installation belongs to the user who runs it; as root it would land in root's home
    // with files the user cannot change.
    if (::geteuid() == 0) {
        KxMessageBox(QStringLiteral("请以普通用户身份运行安装程序，不要使用 root 或 sudo。"), MB_OK | MB_ICONHAND);
        return 1;
    }
    if (QFileInfo(GetExePath()).fileName() == QLatin1String("Uninstall"))
        return Uninstall();
    return app.Run();
}

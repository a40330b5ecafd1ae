/*
 * Gives each test a new temporary folder and turns the home, XDG and QSettings paths to it,
 * through a listener that googletest calls around every test. The path functions all build on
 * TempDir, which shares g_dir with the listener.
 */
#include "KxTestEnv.h"

#include "RegistryKey.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace KxTest {
namespace {

// Null between tests; resetting it deletes the folder unless auto-removal was switched off.
std::unique_ptr<QTemporaryDir> g_dir;

// KX_TEST_TMPDIR, when set, takes the place of the system's temporary folder.
QString BaseFolder()
{
    QString base = qEnvironmentVariable("KX_TEST_TMPDIR");
    if (base.isEmpty())
        base = QDir::tempPath();
    return base;
}

// Gives each test its own folders and points every settings path at them.
class CTestEnvListener final : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        g_dir = std::make_unique<QTemporaryDir>(BaseFolder() + QStringLiteral("/kxtest-XXXXXX"));
        g_dir->setAutoRemove(qEnvironmentVariableIsEmpty("KX_KEEP_TEST_FILES"));
        const QString root = g_dir->path();
        QDir(root).mkpath(QStringLiteral("home"));
        QDir(root).mkpath(QStringLiteral("config"));
        QDir(root).mkpath(QStringLiteral("data"));
        QDir(root).mkpath(QStringLiteral("cache"));
        qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/cache")));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, root + QStringLiteral("/config"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root + QStringLiteral("/config"));
        // Settings kept in memory from an earlier test would hide the new, empty folder.
        CRegistryKey::ForgetKeptSettings();
    }

    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        // A failed test's folder stays on disk so that its files can be looked at.
        if (info.result() && info.result()->Failed() && g_dir)
            g_dir->setAutoRemove(false);
        g_dir.reset();
    }
};

} // namespace

QString TempDir()
{
    if (!g_dir) // outside a test (a global set-up); still never the user's home
        g_dir = std::make_unique<QTemporaryDir>(BaseFolder() + QStringLiteral("/kxtest-XXXXXX"));
    return g_dir->path();
}

QString TempPath(const QString& name)
{
    return TempDir() + QLatin1Char('/') + name;
}

QString SettingsDir()
{
    return TempDir() + QStringLiteral("/config");
}

// The listener list takes ownership of the object. Call this before the tests run, and once only.
void InstallTestEnvironment()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new CTestEnvListener);
}

} // namespace KxTest

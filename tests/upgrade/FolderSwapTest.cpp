/*
 * Checks that swapping a staged folder with the program folder leaves one whole version under the
 * program path, whether one exchange or two renames do it. The helpers build small trees below a
 * temporary path and read single files back, and the bytes "old" and "new" in one file tell the
 * versions apart. The last test lays out on disk what a half-done swap leaves and then runs the
 * recovery.
 */
#include "FolderSwap.h"
#include "KxTestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A file that cannot be opened reads as "<missing>", so it never passes for an empty one.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(FolderSwap, ExchangeOrTwoRenamesLeaveTheNewFolderWhole)
{
    for (const bool exchange : {true, false}) {
        const QString base = KxTest::TempPath(exchange ? QStringLiteral("x") : QStringLiteral("r"));
        const QString program = base + QStringLiteral("/总账(A6.5版)");
        const QString stage = base + QStringLiteral("/.stage/new");
        WriteFile(program + QStringLiteral("/Tavq"), "old");
        WriteFile(program + QStringLiteral("/old-only"), "old");
        WriteFile(stage + QStringLiteral("/Tavq"), "new");
        QString reason;
        ASSERT_TRUE(SwapFolders(program, stage, &reason, exchange)) << reason.toStdString();
        EXPECT_EQ(ReadFile(program + QStringLiteral("/Tavq")), QByteArray("new"));
        // Only the old folder had this file, so its absence shows a replacement and not a merge.
        EXPECT_FALSE(QFileInfo::exists(program + QStringLiteral("/old-only")));
        EXPECT_EQ(ReadFile(stage + QStringLiteral("/Tavq")), QByteArray("old"));
        // Two renames park the old folder under this name for a moment; it must end up as the
        // stage itself.
        EXPECT_FALSE(QFileInfo::exists(stage + QStringLiteral(".old")));
    }
}

TEST(FolderSwap, FailedSecondRenameRollsBack)
{
    const QString base = KxTest::TempPath(QStringLiteral("b"));
    const QString program = base + QStringLiteral("/prog");
    WriteFile(program + QStringLiteral("/Tavq"), "old");
    QString reason;
    EXPECT_FALSE(SwapFolders(program, base + QStringLiteral("/.stage/missing"), &reason, false));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(ReadFile(program + QStringLiteral("/Tavq")), QByteArray("old"));
    EXPECT_FALSE(SwapFolders(program, base + QStringLiteral("/.stage/missing"), &reason, true));
    EXPECT_EQ(ReadFile(program + QStringLiteral("/Tavq")), QByteArray("old"));
}

TEST(FolderSwap, RecoveryAfterACutBetweenTheRenames)
{
    const QString base = KxTest::TempPath(QStringLiteral("c"));
    const QString program = base + QStringLiteral("/prog");
    const QString stage = base + QStringLiteral("/.stage/new");
    // The first rename happened, the second did not.
    WriteFile(stage + QStringLiteral(".old/Tavq"), "old");
    // The new folder is complete as well, yet recovery must choose the parked old one.
    WriteFile(stage + QStringLiteral("/Tavq"), "new");
    ASSERT_TRUE(RecoverSwap(program, stage));
    EXPECT_EQ(ReadFile(program + QStringLiteral("/Tavq")), QByteArray("old"));
    // Nothing to do when the program folder is there.
    ASSERT_TRUE(RecoverSwap(program, stage));
    EXPECT_EQ(ReadFile(program + QStringLiteral("/Tavq")), QByteArray("old"));
}

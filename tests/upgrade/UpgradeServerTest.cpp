/*
 * Drives the upgrade client against a local HTTP server that holds a version list, an archive and
 * a separate signature for each. CheckVersions may report offers only for a list that is correctly
 * signed and has something newer, and DownloadArchive may leave a file only when the archive and
 * its signature both arrive within the limits. The refusal cases also check that no offers or
 * partial files remain.
 */
#include "KxTestEnv.h"
#include "LoopbackHttpServer.h"
#include "UpgradeFixture.h"
#include "UpgradeServer.h"
#include "UpgradeSignature.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

namespace {

// With 6.5.3 installed this gives both offers: minor 7 from the second line, whose title differs
// in case, and 7.0.2 from the third.
const QByteArray kList = "PrgVersion1 Tavq 6.5 5\r\nPrgVersion1 tavq 6.5 7\r\nPrgVersion1 Tavq 7.0 2\r\n";

// Signs whatever list it is given, so a case can serve an odd list with a valid signature and be
// refused for its content alone.
void PutList(LoopbackHttpServer& server, const QByteArray& list, const QByteArray& secretKey)
{
    server.Put(QStringLiteral("/VRKPrg/stt/PrgVer.txt"), list);
    server.Put(QStringLiteral("/VRKPrg/stt/PrgVer.txt.sig"), CUpgradeSignature::Sign(CUpgradeSignature::ListHeader(), list, secretKey));
}

} // namespace

TEST(UpgradeServer, SignedListGivesTheOffers)
{
    UpgradeFixtureData f;
    LoopbackHttpServer server;
    ASSERT_TRUE(server.Start());
    PutList(server, kList, f.SecretKey);
    CUpgradeServer upgrade(server.Address(), f.PublicKey);
    CUpgradeOffers offers;
    QString reason;
    ASSERT_TRUE(upgrade.CheckVersions(f.Args, &offers, &reason)) << reason.toStdString();
    EXPECT_EQ(offers.FreeText(f.Args), QStringLiteral("免费升级：A6.5.3～A6.5.7版"));
    EXPECT_EQ(offers.PaidText(f.Args), QStringLiteral("付费升级：A6.5.3～7.0.2版"));
}

TEST(UpgradeServer, ListsThatOfferNothing)
{
    UpgradeFixtureData f;
    QByteArray otherPub, otherSec;
    ASSERT_TRUE(CUpgradeSignature::MakeKeyPair(&otherPub, &otherSec));
    struct Case { const char* what; QByteArray list; QByteArray signingKey; QByteArray publicKey; int permissions; bool withSig; };
    // Each row departs from the good setup in one point. One unknown keyword discards the whole
    // list, even though the lines before it would give offers. The oversized list is correctly
    // signed but has 2 << 20 = 2097152 blanks added. "Nothing newer" is no error, yet it also
    // returns false with a reason.
    const Case cases[] = {
        {"signed by another key", kList, otherSec, f.PublicKey, 3, true},
        {"no signature", kList, f.SecretKey, f.PublicKey, 3, false},
        {"a build without a key", kList, f.SecretKey, QByteArray(), 3, true},
        {"no permissions", kList, f.SecretKey, f.PublicKey, 0, true},
        {"an unknown keyword", kList + "PrgVersion9 Tavq 7.5 1\r\n", f.SecretKey, f.PublicKey, 3, true},
        {"nothing newer", "PrgVersion1 Tavq 6.5 3\r\n", f.SecretKey, f.PublicKey, 3, true},
        {"a list past the size limit", kList + QByteArray(2 << 20, ' '), f.SecretKey, f.PublicKey, 3, true},
    };
    for (const Case& c : cases) {
        LoopbackHttpServer server;
        ASSERT_TRUE(server.Start());
        PutList(server, c.list, c.signingKey);
        // Taken away after both were put, so the list itself is still served.
        if (!c.withSig)
            server.Remove(QStringLiteral("/VRKPrg/stt/PrgVer.txt.sig"));
        CUpgradeServer upgrade(server.Address(), c.publicKey);
        CUpgradeArguments args = f.Args;
        args.Permissions = c.permissions;
        CUpgradeOffers offers;
        QString reason;
        EXPECT_FALSE(upgrade.CheckVersions(args, &offers, &reason)) << c.what;
        EXPECT_FALSE(offers.Any()) << c.what;
        EXPECT_FALSE(reason.isEmpty()) << c.what;
    }
    // No server at all.
    CUpgradeServer none(QStringLiteral("http://127.0.0.1:1"), f.PublicKey);
    CUpgradeOffers offers;
    EXPECT_FALSE(none.CheckVersions(f.Args, &offers));
    EXPECT_FALSE(CUpgradeServer(QStringLiteral("file:///etc"), f.PublicKey).CheckVersions(f.Args, &offers));
}

TEST(UpgradeServer, ArchiveDownloadWithLimits)
{
    UpgradeFixtureData f;
    LoopbackHttpServer server;
    ASSERT_TRUE(server.Start());
    const QByteArray archive = MakeTestArchive(UpgradeFixtureData::NewVersion());
    // The folder on the server is the version followed by 版, and the file is named after the
    // program title.
    server.Put(QStringLiteral("/VRKPrg/7.0版/Tavq.rar"), archive);
    server.Put(QStringLiteral("/VRKPrg/7.0版/Tavq.rar.sig"), f.Sign(archive, QStringLiteral("7.0")));
    CUpgradeServer upgrade(server.Address(), f.PublicKey);
    const QString path = KxTest::TempPath(QStringLiteral("Tavq.rar"));
    QByteArray sig;
    QString reason;
    ASSERT_TRUE(upgrade.DownloadArchive(QStringLiteral("7.0"), QStringLiteral("Tavq"), path, &sig, &reason)) << reason.toStdString();
    QFile got(path);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), archive);
    // Signs afresh for the comparison, which relies on equal input and key giving equal signature
    // bytes.
    EXPECT_EQ(sig, f.Sign(archive, QStringLiteral("7.0")));
    // Removed so that the existence checks below can only see what the later downloads leave.
    got.remove();

    // Too big: refused and nothing left behind.
    upgrade.MaxArchiveBytes = archive.size() - 1;
    EXPECT_FALSE(upgrade.DownloadArchive(QStringLiteral("7.0"), QStringLiteral("Tavq"), path, &sig, &reason));
    EXPECT_FALSE(QFileInfo::exists(path));
    // The limit fits the archive again, so the next refusals have another cause.
    upgrade.MaxArchiveBytes = archive.size();
    // Missing version.
    EXPECT_FALSE(upgrade.DownloadArchive(QStringLiteral("8.0"), QStringLiteral("Tavq"), path, &sig, &reason));
    EXPECT_FALSE(QFileInfo::exists(path));
    // A server that never answers: the inactivity timeout ends the wait.
    server.Stall(QStringLiteral("/VRKPrg/7.0版/Tavq.rar.sig"));
    upgrade.TimeoutMs = 200;
    EXPECT_FALSE(upgrade.DownloadArchive(QStringLiteral("7.0"), QStringLiteral("Tavq"), path, &sig, &reason));
    // The archive itself was available and only its signature hung, but an archive without a
    // signature must not stay either.
    EXPECT_FALSE(QFileInfo::exists(path));
}

/*
 * Drives the upgrade dialog against a loopback server and a temporary program folder, and checks
 * the link control by itself. DlgSetup publishes a signed version list and signed archives; a test
 * then builds the dialog with the server's address and a public key, calls CheckVersion, and shows
 * the dialog only if there is an offer. Clicks on the links start the download, scripted prompts
 * stand for the user's answers, and folder snapshots tell what was changed on disk.
 */
#include "HyperLink.h"
#include "KxLayout.h"
#include "KxTestEnv.h"
#include "LoopbackHttpServer.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"
#include "UpgradeDlg.h"
#include "UpgradeFixture.h"
#include "UpgradeSignature.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

namespace {

// Two lines offer 6.5 under names that differ only in case. The dialog is expected to offer 6.5.7,
// so the name is compared without regard to case and the higher number wins over 5.
const QByteArray kDlgList = "PrgVersion1 Tavq 6.5 5\r\nPrgVersion1 TAVQ 6.5 7\r\nPrgVersion1 Tavq 7.0 2\r\n";

struct DlgSetup
{
    UpgradeFixtureData f;
    LoopbackHttpServer server;
    QByteArray archive = MakeTestArchive(UpgradeFixtureData::NewVersion());

    // The list is signed with the fixture's own key whatever it contains, so a test that passes an
    // odd list checks how its content is read and not a bad signature.
    DlgSetup(const QByteArray& list = kDlgList)
    {
        if (!server.Start())
            qFatal("no loopback server");
        server.Put(QStringLiteral("/VRKPrg/stt/PrgVer.txt"), list);
        server.Put(QStringLiteral("/VRKPrg/stt/PrgVer.txt.sig"),
                   CUpgradeSignature::Sign(CUpgradeSignature::ListHeader(), list, f.SecretKey));
        // Both versions serve the same bytes, but each signature is made for its own version name.
        for (const char* v : {"6.5", "7.0"}) {
            const QString dir = QStringLiteral("/VRKPrg/") + QString::fromLatin1(v) + QStringLiteral("版/Tavq.rar");
            server.Put(dir, archive);
            server.Put(dir + QStringLiteral(".sig"), f.Sign(archive, QString::fromLatin1(v)));
        }
    }
};

void Click(QWidget* w)
{
    // The point lies near the left edge at half height, so it hits the start of the link's text
    // even if the control is wider than that.
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(5, w->height() / 2));
    KxTest::Pump();
}

} // namespace

TEST(UpgradeDlg, OffersShownAndEnterDoesNotClose)
{
    DlgSetup s;
    CUpgradeDlg dlg(s.f.Args, nullptr, s.server.Address(), s.f.PublicKey);
    ASSERT_TRUE(dlg.CheckVersion());
    dlg.show();
    KxTest::Pump();
    auto* free = dlg.Item<CHyperLink>(1001);
    auto* paid = dlg.Item<CHyperLink>(1002);
    ASSERT_TRUE(free && paid);
    EXPECT_EQ(free->text(), QStringLiteral("免费升级：A6.5.3～A6.5.7版"));
    EXPECT_EQ(paid->text(), QStringLiteral("付费升级：A6.5.3～7.0.2版"));
    EXPECT_TRUE(free->isVisible() && paid->isVisible());
    EXPECT_EQ(dlg.Item<QLabel>(1000)->text(), QStringLiteral("总账"));
    EXPECT_EQ(free->pos(), CUpgradeDlg::FreeLinkRect().topLeft());
    KxTest::SaveScreenshot(&dlg, QStringLiteral("upgrade_dlg_102_both"));
    // Return often triggers a dialog's default button; here it must leave the dialog open, and
    // only the exit link with id 2 closes it.
    QTest::keyClick(&dlg, Qt::Key_Return);
    KxTest::Pump();
    EXPECT_TRUE(dlg.isVisible());
    Click(dlg.Item<CHyperLink>(2));
    EXPECT_FALSE(dlg.isVisible());
}

TEST(UpgradeDlg, PaidOfferAloneStandsLower)
{
    DlgSetup s;
    // The fixture's value 3 gives both offers, 2 leaves the paid one alone, and 0, used in the
    // next test, leaves none.
    s.f.Args.Permissions = 2;
    CUpgradeDlg dlg(s.f.Args, nullptr, s.server.Address(), s.f.PublicKey);
    ASSERT_TRUE(dlg.CheckVersion());
    dlg.show();
    KxTest::Pump();
    EXPECT_FALSE(dlg.Item<CHyperLink>(1001)->isVisible());
    EXPECT_FALSE(dlg.Item<QLabel>(1003)->isVisible());
    EXPECT_TRUE(dlg.Item<CHyperLink>(1002)->isVisible());
    // Without the free offer the paid link takes the free link's place, moved down by 20 pixels.
    EXPECT_EQ(dlg.Item<CHyperLink>(1002)->pos(), CUpgradeDlg::FreeLinkRect().topLeft() + QPoint(0, 20));
    EXPECT_EQ(dlg.Item<QLabel>(1005)->pos(), CUpgradeDlg::FreeTextRect().topLeft() + QPoint(0, 20));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("upgrade_dlg_102_paid_only"));
}

TEST(UpgradeDlg, NoDialogWithoutAnOffer)
{
    {
        // The first three lines would give offers, yet one line of an unknown kind makes the whole
        // list count for nothing.
        DlgSetup s(kDlgList + "PrgUnknown Tavq 7.5 1\r\n");
        EXPECT_FALSE(CUpgradeDlg(s.f.Args, nullptr, s.server.Address(), s.f.PublicKey).CheckVersion());
    }
    {
        DlgSetup s;
        s.f.Args.Permissions = 0;
        EXPECT_FALSE(CUpgradeDlg(s.f.Args, nullptr, s.server.Address(), s.f.PublicKey).CheckVersion());
    }
    {
        DlgSetup s;
        DlgSetup other;
        // The list is signed with one key and checked with another, so it is refused although its
        // text is good.
        EXPECT_FALSE(CUpgradeDlg(s.f.Args, nullptr, s.server.Address(), other.f.PublicKey).CheckVersion());
    }
    {
        UpgradeFixtureData f;
        EXPECT_FALSE(CUpgradeDlg(f.Args, nullptr, QStringLiteral("http://127.0.0.1:1"), f.PublicKey).CheckVersion());
    }
    {
        // A line feed alone: every field empty, nothing to check against.
        DlgSetup s;
        CUpgradeArguments empty;
        ASSERT_TRUE(empty.Parse(QStringLiteral("\n")));
        EXPECT_FALSE(CUpgradeDlg(empty, nullptr, s.server.Address(), s.f.PublicKey).CheckVersion());
    }
}

TEST(UpgradeDlg, NoAfterTheDownloadChangesNothingYesInstalls)
{
    DlgSetup s;
    CUpgradeDlg dlg(s.f.Args, nullptr, s.server.Address(), s.f.PublicKey);
    ASSERT_TRUE(dlg.CheckVersion());
    dlg.show();
    KxTest::Pump();
    // The snapshot covers the parent folder and not just the program folder, because stages are
    // made beside the program and would be missed otherwise.
    const auto before = UpgradeFixtureData::Snapshot(s.f.Parent);
    {
        CScriptedPrompt prompt;
        // The question comes after the download, so answering no must drop what was fetched and
        // leave the dialog usable for the second try below.
        prompt.ExpectMessage(QStringLiteral("软件下载完毕，要安装吗？"), IDNO);
        Click(dlg.Item<CHyperLink>(1001));
        prompt.Verify();
    }
    EXPECT_EQ(UpgradeFixtureData::Snapshot(s.f.Parent), before);
    EXPECT_TRUE(dlg.isVisible());
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QStringLiteral("软件下载完毕，要安装吗？"), IDYES);
        prompt.ExpectMessage(QStringLiteral("软件升级完毕！"));
        Click(dlg.Item<CHyperLink>(1001));
        prompt.Verify();
    }
    EXPECT_EQ(UpgradeFixtureData::Snapshot(s.f.ProgramFolder).value(QStringLiteral("Tavq")), "new program");
    EXPECT_TRUE(s.f.Stages().isEmpty());
    // An archive that fails its signature is never unpacked.
    s.server.Put(QStringLiteral("/VRKPrg/7.0版/Tavq.rar.sig"), s.f.Sign(s.archive, QStringLiteral("6.5")));
    const auto now = UpgradeFixtureData::Snapshot(s.f.Parent);
    {
        CScriptedPrompt prompt;
        // The archive's bytes are unchanged; its signature was made for 6.5 while the path offers
        // 7.0. The version name alone must be enough to fail the download, with no question about
        // installing.
        prompt.ExpectMessage(QStringLiteral("下载软件失败！"));
        Click(dlg.Item<CHyperLink>(1002));
        prompt.Verify();
    }
    EXPECT_EQ(UpgradeFixtureData::Snapshot(s.f.Parent), now);
}

TEST(HyperLink, ColoursAndABlankTargetSendsItsId)
{
    QWidget parent;
    parent.resize(200, 100);
    CHyperLink link(QStringLiteral("退出"), &parent);
    KxSetControlId(&link, 2);
    link.SetURL(QString());
    parent.show();
    KxTest::Pump();
    // Wherever the pointer starts, it leaves first.
    QEvent out(QEvent::Leave);
    QCoreApplication::sendEvent(&link, &out);
    // The link is blue at rest, red under the pointer and purple once it has been clicked and the
    // pointer has left.
    EXPECT_EQ(link.CurrentColour(), QColor(0, 0, 255));
    EXPECT_TRUE(link.font().underline());
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(&link, &enter);
    EXPECT_EQ(link.CurrentColour(), QColor(255, 0, 0));
    QSignalSpy spy(&link, &CHyperLink::Clicked);
    Click(&link);
    ASSERT_EQ(spy.count(), 1);
    // With a blank target there is no page to open, so the signal carries the control id for the
    // parent to act on.
    EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&link, &leave);
    EXPECT_EQ(link.CurrentColour(), QColor(85, 26, 139));
    KxTest::SaveScreenshot(&parent, QStringLiteral("hyperlink_visited"));
    link.SetURL(QStringLiteral("https://example.invalid/"));
    EXPECT_EQ(link.toolTip(), QStringLiteral("https://example.invalid/"));
    // Schemes that could open local files or run script are turned down.
    EXPECT_FALSE(CHyperLink::GotoURL(QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(CHyperLink::GotoURL(QStringLiteral("javascript:alert(1)")));
}

// The main window's place, the module catalogue and availability, and the operator's own
// password dialog.

#include "KxDataType.h"
#include "KxMainFrm.h"
#include "KxOperaters.h"
#include "ModuleCatalogue.h"
#include "OperatingEnvironment.h"
#include "OperatorPasswordDlg.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include <memory>
#include <vector>

namespace {

// A module with nothing but a type number and a name made from it, such as t21 for type 21. It
// lets the catalogue test register any set of modules it wants without the program's real ones.
class CTestType : public CKxDataType
{
public:
    explicit CTestType(int type) { m_nType = type; }
    void RegisterTemplates() override { m_strName = QStringLiteral("t%1").arg(m_nType); }
};

} // namespace

TEST(MainFrame, PlacementOnAScreenWithATaskBar)
{
    // The work area is the screen less 30 rows at its bottom, 1024 - 994, where the task bar
    // stands.
    const QRect screen(0, 0, 1280, 1024);
    const QRect work(0, 0, 1280, 994);
    struct Case
    {
        const char* stored;
        QRect expected;
    };
    // The second row keeps its corner but takes 1280 * 3/4 = 960 by 994 * 3/4 = 745.5, cut to 745.
    // In the fourth row the rectangle starts at 1000,900 and so misses the centre of the work area
    // near 640,497: the size stays and the corner goes to 0,0. Text with a part that is no number
    // counts as no text at all, and a fifth number leaves the rectangle as it is.
    const Case cases[] = {
        {"", QRect(0, 0, 1024, 738)},
        {"10 20 300 200", QRect(10, 20, 960, 745)}, // too small: three quarters of the work area
        {"100 50 900 800", QRect(100, 50, 900, 800)},
        {"1000 900 800 600", QRect(0, 0, 800, 600)}, // the work area's centre outside
        {"1 2 x 4", QRect(0, 0, 1024, 738)},
        {"100 50 900 800 1", QRect(100, 50, 900, 800)}, // left maximised: the place it returns to
    };
    for (const Case& c : cases)
        EXPECT_EQ(CKxMainFrm::ComputePlacement(screen, work, QLatin1String(c.stored)), c.expected) << c.stored;

    // Maximised on the first start, then as the user left it.
    const std::pair<const char*, bool> maximized[] = {
        {"", true}, {"1 2 x 4", true}, {"100 50 900 800", false}, {"100 50 900 800 0", false},
        {"100 50 900 800 1", true}};
    // Four numbers without a fifth mean a normal window; text that can't be read gives the same
    // answer as the empty text of a first start.
    for (const auto& [stored, expected] : maximized)
        EXPECT_EQ(CKxMainFrm::StartsMaximized(QLatin1String(stored)), expected) << stored;

    // Starts as false, so the true expected after the second call can only have been set by that
    // call.
    bool remove = false;
    EXPECT_EQ(CKxMainFrm::GetToolBarButtonText(43100, &remove), QString::fromUtf8("改变操作环境"));
    EXPECT_FALSE(remove);
    CKxMainFrm::GetToolBarButtonText(57669, &remove);
    EXPECT_TRUE(remove);
}

TEST(ModuleCatalogue, EntriesFollowTheRegisteredModulesAndWithheldItemsHideModules)
{
    // The vector owns the modules and must outlive the lookups, which hand back pointers to
    // registered objects.
    std::vector<std::unique_ptr<CTestType>> modules;
    for (int type : {0, 1, 2, 21, 7, 6, 3}) {
        modules.push_back(std::make_unique<CTestType>(type));
        modules.back()->Register();
    }
    CModuleInfoArray catalogue;
    BuildTavqModuleCatalogue(catalogue);
    ASSERT_TRUE(BuildModuleList(catalogue));
    EXPECT_EQ(catalogue.size(), 18);
    EXPECT_EQ(catalogue[6].m_nModule, 10) << "bills stand between 5 and 6";
    EXPECT_TRUE(IsFeatureAvailable(catalogue, false, 1, 1)) << "before the first log-in";
    EXPECT_FALSE(IsFeatureAvailable(catalogue, true, 1, 1));
    EXPECT_TRUE(IsFeatureAvailable(catalogue, true, 7, 6));
    EXPECT_FALSE(IsFeatureAvailable(catalogue, true, 3, -1));

    // The first number of a withheld item is the module's type. The next call repeats operator and
    // item with only the last argument changed, so it also proves that a hidden module comes back.
    ApplyModuleAvailability(catalogue, QStringLiteral("102"), {QStringLiteral("6/0/0")}, false);
    EXPECT_EQ(FindModuleDataType(6, true), nullptr) << "payroll withheld";
    EXPECT_NE(FindModuleDataType(1, true), nullptr);
    ApplyModuleAvailability(catalogue, QStringLiteral("102"), {QStringLiteral("6/0/0")}, true);
    EXPECT_NE(FindModuleDataType(6, true), nullptr) << "rights mode shows every module";
    // Operators 101 and 102 get the same withheld item 0/0/0; the code alone decides that one
    // keeps module 0 and the other loses it.
    ApplyModuleAvailability(catalogue, QStringLiteral("101"), {QStringLiteral("0/0/0")}, false);
    EXPECT_NE(FindModuleDataType(0, true), nullptr) << "the administrator keeps 管理";
    ApplyModuleAvailability(catalogue, QStringLiteral("102"), {QStringLiteral("0/0/0")}, false);
    EXPECT_EQ(FindModuleDataType(0, true), nullptr);

    // Without the ledgers their features go; management alone keeps no entry.
    modules.erase(modules.begin() + 1, modules.end());
    // Only type 0 is left. Nothing but the destruction of the other six objects takes them out of
    // the registration, so the list built here depends on it.
    CModuleInfoArray alone;
    BuildTavqModuleCatalogue(alone);
    EXPECT_FALSE(BuildModuleList(alone));
}

TEST(OperatorPasswordDlg, TheOldPasswordIsProvedFirstAndAnEmptyNewOneIsRefused)
{
    COperatingEnvironment env;
    env.SetOperatorCode(QStringLiteral("102"));
    CKxOperaters stored;
    // The plain text is converted in place, so the environment receives the password in its stored
    // form and not as typed.
    stored.PasswordValue() = QStringLiteral("Old1");
    ASSERT_TRUE(stored.ConvertPassword(true));
    env.SetOperatorPassword(stored.PasswordValue());

    COperatorPasswordDlg dlg(nullptr, env);
    // A control reports itself as invisible while its window is hidden, so without this the check
    // on 1006 below would prove nothing.
    dlg.show();
    EXPECT_EQ(dlg.GetStage(), 0);
    EXPECT_EQ(dlg.Item<QLabel>(1065)->text(), QString::fromUtf8("输入老密码："));
    EXPECT_FALSE(dlg.GetDlgItem(1006)->isVisible());
    KxTest::SaveScreenshot(&dlg, QStringLiteral("password_old"));

    CScriptedPrompt prompt;
    auto* entry = dlg.Item<QLineEdit>(1005);
    auto* confirm = dlg.Item<QLineEdit>(1006);
    entry->setText(QStringLiteral("old2"));
    // Expected before the click, because the message is raised and answered while the click is
    // being handled.
    prompt.ExpectMessage(QString::fromUtf8("老密码校验不能通过！"), IDOK, MB_ICONHAND);
    KxTest::ClickControl(&dlg, IDOK);
    prompt.Verify();
    EXPECT_EQ(dlg.GetStage(), 0);

    // Differs from Old1 in case only. Once it passes, field 1005 is emptied and used again for the
    // new password, with 1006 appearing for its repetition.
    entry->setText(QStringLiteral("oLD1"));
    KxTest::ClickControl(&dlg, IDOK);
    EXPECT_EQ(dlg.GetStage(), 1) << "any letter case";
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(entry->text().isEmpty());
    EXPECT_TRUE(confirm->isVisible());

    entry->setText(QStringLiteral("New1"));
    confirm->setText(QStringLiteral("New2"));
    prompt.ExpectMessage(QString::fromUtf8("两次输入不一致！请重新确认。"), IDOK, MB_ICONHAND);
    KxTest::ClickControl(&dlg, IDOK);
    prompt.Verify();
    EXPECT_EQ(dlg.focusWidget(), confirm);

    // Two empty fields agree with each other, so this gets past the comparison and reaches the
    // check for an empty password.
    entry->clear();
    confirm->clear();
    prompt.ExpectMessage(QString::fromUtf8("密码不能为空！"), IDOK, MB_ICONHAND);
    KxTest::ClickControl(&dlg, IDOK);
    prompt.Verify();
    EXPECT_TRUE(dlg.isVisible());
    dlg.reject();
    EXPECT_EQ(env.GetOperatorPassword(), stored.PasswordValue()) << "a cancel changes nothing";
}

#include "RecentItems.h"

TEST(RecentItems, TheMostUsedComeFirstAndTheEnvironmentRegistrationNever)
{
    // A and B both have count 2 and come out as B, A: among equal counts the later entry goes
    // first.
    EXPECT_EQ(OrderRecentItems({"A", "B", "C"}, {2, 2, 3}, 6), QStringList({"C", "B", "A"}));
    // The registration entry is dropped before the limit of 3 is applied; its count of 9 would
    // otherwise take a place and push out d.
    EXPECT_EQ(OrderRecentItems({"a", QString::fromUtf8("x\n操作环境注册"), "b", "c", "d", "e"}, {1, 9, 5, 4, 3, 2}, 3),
              QStringList({"b", "c", "d"}));
    EXPECT_TRUE(OrderRecentItems({}, {}, 6).isEmpty());

    const QStringList path{QString::fromUtf8("软件功能"), QString::fromUtf8("管理"), QStringLiteral("x")};
    ASSERT_TRUE(RecordItemUse(path));
    // The second use gives this path count 2, which keeps it ahead of the item recorded after it.
    ASSERT_TRUE(RecordItemUse(path));
    ASSERT_TRUE(RecordItemUse({QString::fromUtf8("软件功能"), QStringLiteral("y")}));
    EXPECT_EQ(LoadRecentItems(6), QStringList({path.join(QLatin1Char('\n')), QString::fromUtf8("软件功能\ny")}));
    EXPECT_EQ(LoadRecentItems(1).size(), 1);
}

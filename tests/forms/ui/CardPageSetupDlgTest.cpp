// The card page set-up driven as a user would: it opens on the stored settings with the page
// shown upright, reads the paper typed in the combo box's edit, refuses what cannot be a card
// page and stores what it takes, on every back end.

#include "CardPageSetupDlg.h"
#include "FormsFixture.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class CardPageSetupDlgTest : public FormsDbTest
{
protected:
    // With a database, the title call also reads the settings stored under key 41; with a null one
    // the layout keeps its defaults. Each use shares that key, so what one dialog stores the next
    // one finds.
    static CCardPageLayout Card(CKxDatabase* db)
    {
        CCardPageLayout card;
        card.SetTitle(41, 10, QStringLiteral("进账单"), db);
        return card;
    }
    // Real key events go to the combo box's inner edit, as a user's would. The old text is
    // selected and deleted first, because the dialog opens with a paper already shown there.
    static void TypePaper(CCardPageSetupDlg& dlg, const QString& text)
    {
        QLineEdit* edit = dlg.Item<QComboBox>(1019)->lineEdit();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
};

TEST_P(CardPageSetupDlgTest, ALandscapeA4OpensUprightAndTypedPapersAreReadOrRefused)
{
    CCardPageLayout stored = Card(Db());
    // In the layout a landscape page is measured as it lies, so A4 is 2970 wide and 2100 long
    // here, while the combo box shows it upright as 2100 x 2970.
    stored.landscape = 1;
    stored.paperWidth = 2970;
    stored.paperLength = 2100;
    ASSERT_TRUE(stored.SaveSettings(Db()));

    {
        CCardPageSetupDlg dlg;
        // The layout handed over has only defaults, so the landscape choice and the paper checked
        // below must have been read by the dialog itself through m_pDb.
        dlg.m_layout = Card(nullptr);
        dlg.m_pDb = Db();
        dlg.show();
        KxTest::Pump();
        EXPECT_EQ(dlg.Item<QComboBox>(1019)->currentText(), QStringLiteral("2100 x 2970 A4纸"));
        EXPECT_TRUE(dlg.Item<QRadioButton>(1035)->isChecked());
        KxTest::SaveScreenshot(&dlg, QStringLiteral("card-page-setup"));
        // Control 1034 chooses portrait and 1027 is OK. The layout then has its width back at
        // 2100, and the cases below start from an upright page, so their sizes are compared
        // unturned.
        KxTest::ClickControl(&dlg, 1034);
        KxTest::ClickControl(&dlg, 1027);
        EXPECT_EQ(dlg.result(), IDOK);
        EXPECT_EQ(dlg.m_layout.landscape, 0);
        EXPECT_EQ(dlg.m_layout.paperWidth, 2100);
    }

    // Either * or x separates the two numbers, and leading blanks and trailing words are ignored.
    // "A4" has no number to begin with and is refused for its width, while "2100" has a width but
    // no length and is refused as too small.
    const struct
    {
        const char* paper;
        const char* refusal; // nullptr: taken
        int width, length;
    } cases[] = {
        {"2100*2970", nullptr, 2100, 2970},
        {"  2100 x 2970 mm", nullptr, 2100, 2970},
        {"1900 x 1016 slip", nullptr, 1900, 1016},
        {"A4", "未录入有效的纸张宽度！", 0, 0},
        {"450 x 2970", "纸张太小！", 0, 0},
        {"2100", "纸张太小！", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paper);
        CCardPageSetupDlg dlg;
        dlg.m_layout = Card(nullptr);
        dlg.m_pDb = Db();
        dlg.show();
        KxTest::Pump();
        TypePaper(dlg, QString::fromUtf8(c.paper));
        // The message comes up inside the click on OK, so the expected answer has to be queued
        // before it.
        CScriptedPrompt prompt;
        if (c.refusal)
            prompt.ExpectMessage(QString::fromUtf8(c.refusal), IDOK, MB_ICONHAND);
        KxTest::ClickControl(&dlg, 1027);
        KxTest::Pump();
        // A refusal leaves the dialog open with the focus on the paper. Either the combo box or
        // its inner edit may hold it, so both are accepted.
        if (c.refusal) {
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_TRUE(dlg.Item<QComboBox>(1019)->hasFocus() || dlg.Item<QComboBox>(1019)->lineEdit()->hasFocus());
            dlg.reject();
            continue;
        }
        EXPECT_EQ(dlg.result(), IDOK);
        // The card is read afresh from the database, which proves that OK stored the paper and did
        // not merely change the dialog's own layout.
        const CCardPageLayout back = Card(Db());
        EXPECT_EQ(back.paperWidth, c.width);
        EXPECT_EQ(back.paperLength, c.length);
    }
}

TEST_P(CardPageSetupDlgTest, ACustomPaperKeepsItsSizeAndMarginsMustFitThePaper)
{
    // 2000 by 3000 is not a listed paper, so the dialog shows it with the custom label instead of
    // snapping to a near one.
    CCardPageLayout stored = Card(Db());
    stored.paperWidth = 2000;
    stored.paperLength = 3000;
    ASSERT_TRUE(stored.SaveSettings(Db()));

    // Margins of exactly the width are taken; one more tenth is refused.
    for (const auto& [margin, refused] : {std::pair{1000, false}, std::pair{1001, true}}) {
        CCardPageSetupDlg dlg;
        dlg.m_layout = Card(nullptr);
        dlg.m_pDb = Db();
        dlg.show();
        KxTest::Pump();
        EXPECT_EQ(dlg.Item<QComboBox>(1019)->currentText(), QStringLiteral("2000 x 3000 自定义"));
        // The two margins are added and compared with the width of 2000: 1000 + 1000 just fits,
        // 1001 + 1000 = 2001 does not.
        KxTest::TypeInto(&dlg, 1023, QString::number(margin));
        KxTest::TypeInto(&dlg, 1026, QStringLiteral("1000"));
        CScriptedPrompt prompt;
        if (refused)
            prompt.ExpectMessage(QStringLiteral("纸张宽度无法与纸边距匹配！"), IDOK, MB_ICONHAND);
        KxTest::ClickControl(&dlg, 1027);
        KxTest::Pump();
        EXPECT_EQ(dlg.isVisible(), refused);
        if (refused) {
            dlg.reject();
            continue;
        }
        const CCardPageLayout back = Card(Db());
        EXPECT_EQ(back.paperWidth, 2000);
        EXPECT_EQ(back.paperLength, 3000);
        EXPECT_EQ(back.printMargins[0], 1000);
    }
}

TEST_P(CardPageSetupDlgTest, APrintOnlyCardHidesTheScreenSizeYetStillChecksIt)
{
    CCardPageLayout stored = Card(Db());
    // A width of 40 is too small for a card on the screen, but it can be saved directly, since the
    // check belongs to the dialog and not to SaveSettings.
    stored.screenSize = QSize(40, 600);
    ASSERT_TRUE(stored.SaveSettings(Db()));
    CCardPageLayout card = Card(Db());
    CCardPageSetupDlg dlg;
    dlg.m_layout = card;
    dlg.m_pDb = Db();
    dlg.m_bPrintOnly = true;
    dlg.show();
    KxTest::Pump();
    EXPECT_FALSE(dlg.GetDlgItem(1029)->isVisible());
    KxTest::SaveScreenshot(&dlg, QStringLiteral("card-page-setup-print-only"));
    CScriptedPrompt prompt;
    // OK checks the stored screen size even though its control is hidden, so the user is refused
    // for a value this dialog does not show.
    prompt.ExpectMessage(QStringLiteral("屏幕尺寸太小！"), IDOK, MB_ICONHAND);
    KxTest::ClickControl(&dlg, 1027);
    KxTest::Pump();
    EXPECT_TRUE(dlg.isVisible());
    dlg.reject();
}

KX_INSTANTIATE_BACKENDS(CardPageSetupDlgTest);

} // namespace

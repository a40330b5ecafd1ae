// The arrows beside the page set-up's numbers: a step of 0.1 mm within the paper, a beep and
// no change past it, and every edit shown again from what the dialog holds.

#include "PageSetupDlg.h"
#include "PrintSettings.h"
#include "UiTestSupport.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Clicks the up (true) or down arrow of the spin numbered `id`.
void ClickArrow(CKxDlg& dlg, int id, bool up)
{
    QWidget* spin = dlg.GetDlgItem(id);
    ASSERT_TRUE(spin);
    const QList<QToolButton*> arrows = spin->findChildren<QToolButton*>();
    ASSERT_EQ(arrows.size(), 2);
    QTest::mouseClick(arrows[up ? 0 : 1], Qt::LeftButton);
    KxTest::Pump(1);
}

QString Text(CKxDlg& dlg, int id)
{
    return dlg.Item<QLineEdit>(id)->text();
}

TEST(PageSetupSpins, StepWithinThePaperAndShowTheHeldTextsAgain)
{
    CPrintSettings settings;
    settings.PageWidth = 2100;
    settings.PageLength = 2970;
    settings.PageLeft = 1000;
    settings.PageRight = 1100; // the margins fill the width exactly
    settings.PageTop = 0;
    settings.Portrait = 1;
    CPageSetupDlg dlg(&settings, 0);
    dlg.show();
    KxTest::Pump();

    const struct
    {
        int spin;
        bool up;
        int edit;
        const char* shown;
    } steps[] = {
        {1026, false, 1017, "209.9"}, // width down while the margins still fit
        {1026, false, 1017, "209.9"}, // now they would not: refused
        {1030, true, 1021, "100.0"},  // left up past the width: refused
        {1031, false, 1022, "109.9"}, // right down
        {1030, true, 1021, "100.1"},  // now there is room again
        {1028, false, 1019, "0.0"},   // top cannot go below nought
        {1028, true, 1019, "0.1"},
        {1026, true, 1017, "210.0"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.spin);
        ClickArrow(dlg, s.spin, s.up);
        EXPECT_EQ(Text(dlg, s.edit), QString::fromLatin1(s.shown));
    }
    // A number typed into another edit and not yet taken shows its held text again.
    dlg.Item<QLineEdit>(1020)->setText(QStringLiteral("55"));
    ClickArrow(dlg, 1040, true);
    EXPECT_EQ(Text(dlg, 1020), QStringLiteral("20.0"));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("page-setup-spins"));

    // OK wants 5 cm of print width: a narrower left margin typed, the stepped numbers kept.
    KxTest::TypeInto(&dlg, 1021, QStringLiteral("50"));
    KxTest::ClickControl(&dlg, IDOK);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(settings.PageWidth, 2100);
    EXPECT_EQ(settings.PageLeft, 500);
    EXPECT_EQ(settings.PageRight, 1099);
    EXPECT_EQ(settings.PageTop, 1);
}

} // namespace

// Placing controls against others by anchor codes, stretching them to a reference, and pages
// and dialogs that give their controls tips.

#include "KxLayout.h"
#include "KxClipboard.h"
#include "KxPropertyPage.h"

#include "KxPlatform.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// A hand-placed form 400 x 300 with a reference box at (100, 100, 80 x 40).
struct CPlacedForm
{
    // Owns the two boxes as its children. Every case makes a new form, since placing or stretching
    // changes the geometry the next case would start from.
    QWidget form;
    QWidget* ref;
    QWidget* box;
    CPlacedForm()
    {
        form.resize(400, 300);
        ref = new QWidget(&form);
        ref->setGeometry(100, 100, 80, 40);
        box = new QWidget(&form);
        // The box starts at (10, 10) and is 20 x 10; the expected rectangles below are worked out
        // from this.
        box->setGeometry(10, 10, 20, 10);
        form.show();
    }
};

} // namespace

TEST(KxLayout, PlaceWindowByMeetsTheAnchorPoints)
{
    struct Case
    {
        // A code has two digits. The tens choose the height: 1 top, 2 middle, 3 bottom. The units
        // choose the side: 1 left, 2 centre, 3 right. A 0 leaves that direction alone. `code`
        // names the point on the box and `code2` the one on the reference; -1 takes the same point
        // on both.
        int flag, code, code2;
        QRect expected;
    };
    // For 33 the reference ends at (180, 140), so the box starts at (180 - 20, 140 - 10) = (160,
    // 130). With flag 1 the box keeps its top-left corner and grows: for code 3 the right edge
    // goes to 180, which makes the width 180 - 10 = 170.
    const Case cases[] = {
        {0, 11, -1, QRect(100, 100, 20, 10)}, // top-left on top-left
        {0, 10, -1, QRect(10, 100, 20, 10)},  // top edges only
        {0, 33, -1, QRect(160, 130, 20, 10)}, // bottom-right on bottom-right
        {0, 22, -1, QRect(130, 115, 20, 10)}, // centres
        {0, 13, 11, QRect(80, 100, 20, 10)},  // its top-right on the reference's top-left
        {0, 31, 11, QRect(100, 90, 20, 10)},  // its bottom-left on the top-left: just above
        {1, 3, -1, QRect(10, 10, 170, 10)},   // stretched: only its right edge moves
        {1, 30, 10, QRect(10, 10, 20, 90)},   // stretched: its bottom to the reference's top
    };
    for (const Case& c : cases) {
        CPlacedForm f;
        QRect out;
        // The last argument is optional and receives the rectangle the box was given.
        ASSERT_TRUE(PlaceWindowBy(c.flag, f.box, f.ref, c.code, c.code2, &out)) << c.code;
        EXPECT_EQ(f.box->geometry(), c.expected) << "flag " << c.flag << " code " << c.code << "/" << c.code2;
        EXPECT_EQ(out, c.expected) << c.code;
    }
    CPlacedForm f;
    // Without a reference there is nothing to place against, and the call reports failure.
    EXPECT_FALSE(PlaceWindowBy(0, f.box, nullptr, 11));
}

TEST(KxLayout, StretchWindowToMovesRightAndBottomEdgesWithAMargin)
{
    struct Case
    {
        // Here the code names only the line on the reference: the tens move the bottom edge of the
        // box, the units its right edge. The margin is added to each edge moved and may be
        // negative.
        int code, margin;
        QRect expected;
    };
    // For 21 with -5 the right edge goes to 100 - 5 = 95, a width of 85, and the bottom to 120 - 5
    // = 115, a height of 105. Code 0 moves no edge, so its margin has no effect.
    const Case cases[] = {
        {30, 16, QRect(10, 10, 20, 146)}, // bottom to the reference's bottom + 16
        {3, 0, QRect(10, 10, 170, 10)},   // right to the reference's right
        {21, -5, QRect(10, 10, 85, 105)}, // right to its left - 5, bottom to its middle - 5
        {0, 9, QRect(10, 10, 20, 10)},    // nothing
    };
    for (const Case& c : cases) {
        CPlacedForm f;
        StretchWindowTo(f.box, f.ref, c.code, c.margin);
        EXPECT_EQ(f.box->geometry(), c.expected) << c.code;
    }
}

TEST(KxLayout, PlaceAndShiftCarryOtherControlsAlong)
{
    CPlacedForm f;
    auto* below = new QWidget(&f.form);
    below->setGeometry(10, 40, 20, 10);
    auto* far = new QWidget(&f.form);
    far->setGeometry(10, 200, 20, 10);
    // Code 10 moves the box down from 10 to 100. The listed control goes the same 90 pixels, from
    // 40 to 130.
    PlaceWindowAndShift(f.box, f.ref, 10, -1, {below});
    EXPECT_EQ(f.box->y(), 100);
    EXPECT_EQ(below->y(), 130);

    CPlacedForm g;
    auto* between = new QWidget(&g.form);
    between->setGeometry(10, 30, 20, 10);
    auto* beyond = new QWidget(&g.form);
    beyond->setGeometry(10, 250, 20, 10);
    auto* limit = new QWidget(&g.form);
    limit->setGeometry(10, 200, 20, 10);
    // No list is passed here: the controls to carry along are found by where they lie. The box
    // moves by (90, 90), which takes `between` from (10, 30) to (100, 120), while `limit` and what
    // lies below it stay.
    PlaceWindowBeside(g.box, limit, g.ref, 11);
    EXPECT_EQ(g.box->pos(), QPoint(100, 100));
    EXPECT_EQ(between->pos(), QPoint(100, 120)) << "between the box and the far reference: moved along";
    EXPECT_EQ(beyond->pos(), QPoint(10, 250));
    EXPECT_EQ(limit->pos(), QPoint(10, 200));
}

TEST(KxLayout, ShowControlAndMaxChildId)
{
    QWidget form;
    auto* label = new QLabel(QStringLiteral("a"), &form);
    KxSetControlId(label, 1050);
    auto* edit = new QLineEdit(&form);
    KxSetControlId(edit, 1051);
    ShowControl(label, SW_HIDE, 0);
    ShowControl(edit, SW_HIDE);
    EXPECT_TRUE(label->isEnabled()) << "static texts are only hidden";
    // Hiding an edit disables it as well, and showing it enables it again.
    EXPECT_FALSE(edit->isEnabled());
    ShowControl(edit, SW_SHOW);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_EQ(GetMaxChildId(&form), 1051);
    EXPECT_EQ(KxFindControl(&form, 1050), label);
}

TEST(KxPropertyPage, ControlsGetTheStandardTipsOnceShown)
{
    class CSettingsPage : public CKxPropertyPage
    {
    public:
        CSettingsPage() : CKxPropertyPage(811)
        {
            auto* layout = new QVBoxLayout(this);
            auto* edit = new QLineEdit(this);
            KxSetControlId(edit, 1001);
            auto* check = new QCheckBox(QString::fromUtf8("自动备份"), this);
            KxSetControlId(check, 1002);
            // This tip is set on the control itself, so it must win over whatever the page would
            // supply.
            check->setToolTip(QString::fromUtf8("每天退出时备份"));
            layout->addWidget(edit);
            layout->addWidget(check);
        }
        QString GetControlTip(int id) const override
        {
            // Only 1001 gets a text of its own; other IDs are left to the base class.
            return id == 1001 ? QString::fromUtf8("备份文件夹") : CKxPropertyPage::GetControlTip(id);
        }
    } page;
    // The page must be shown before the tips are read, because that is when they are handed out.
    page.show();
    EXPECT_EQ(page.GetDlgItem(1001)->toolTip(), QString::fromUtf8("备份文件夹"));
    EXPECT_EQ(page.GetDlgItem(1002)->toolTip(), QString::fromUtf8("每天退出时备份")) << "a control's own tip stays";
}

TEST(KxClipboard, LinesGoOutAsPlainTextEachWithALineBreak)
{
    ASSERT_TRUE(CopyLinesToClipboard({QString::fromUtf8("科目\t余额"), QStringLiteral("1001\t10.00")}));
    QString text;
    ASSERT_TRUE(GetClipboardText(text));
    // The last line ends with a break too, so two lines give two breaks.
    EXPECT_EQ(text, QString::fromUtf8("科目\t余额\n1001\t10.00\n"));
    ASSERT_TRUE(PutTextOnClipboard(QString(), CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(512));
}

TEST(KxLayout, LabelsGiveTheirAccessKeyToTheNextControlAndNeverShowAnAmpersand)
{
    QWidget dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* code = new QLabel(QStringLiteral("&D.代码："));
    auto* edit = new QLineEdit;
    auto* spare = new QLabel(QStringLiteral("&K.科目："));            // nothing to focus after it
    auto* plain = new QLabel(QStringLiteral("甲&&乙"));                 // an escaped ampersand
    auto* rich = new QLabel(QStringLiteral("<b>A&amp;B</b>"));
    // The order in the layout decides which control follows a label. `spare` goes in last so that
    // nothing comes after it.
    layout->addWidget(code);
    layout->addWidget(edit);
    layout->addWidget(plain);
    layout->addWidget(rich);
    layout->addWidget(spare);
    // Not shown: showing runs the same handling for every window of the application.
    EXPECT_EQ(KxLabelsShowingAmpersand(&dialog).size(), 3);
    // QLabel reads an ampersand as the mark of an access key only when it has a buddy; without one
    // it draws the character. So labels that find no control to point to must have their text
    // changed.
    KxSetLabelBuddies(&dialog);
    EXPECT_EQ(code->buddy(), edit) << "the key goes to the edit that follows";
    EXPECT_EQ(code->text(), QStringLiteral("&D.代码："));
    EXPECT_EQ(spare->buddy(), nullptr);
    // The mark goes, but the letter and the rest of the text stay.
    EXPECT_EQ(spare->text(), QStringLiteral("K.科目："));
    EXPECT_EQ(plain->text(), QStringLiteral("甲&乙")) << "shown as it would be read";
    // In rich text the ampersand begins an HTML entity. Taking it out would spoil the markup, so
    // the text is left alone.
    EXPECT_EQ(rich->text(), QStringLiteral("<b>A&amp;B</b>"));
    EXPECT_EQ(KxLabelsShowingAmpersand(&dialog).size(), 1) << "only the one the text itself asks for";
}

// The report sheet in memory: defaults, the parts of a cell text and the block writer.

#include "ReportTestText.h"
#include "KxbbData.h"

#include <gtest/gtest.h>

namespace {

// Checks the sheet's static text helpers and its block and password methods on sheets built in
// memory, with no database or file. A cell text holds parts split by the separator S, the master
// text first and the formula second. Each part may begin with format codes that start with this
// escape character. The tests follow such a text from merging and showing to the font it selects,
// and check that a block write can be undone.
const QString Esc(QChar(27));

TEST(ReportSheet, EmptySheetHasOneVertexAndThePageDefaults)
{
    CKxbbData s;
    // Must hold before the next lines read element 0, so it is an ASSERT.
    ASSERT_EQ(s.arrLineStyle.size(), 1);
    EXPECT_EQ(s.arrLineStyle[0], (KxIntPair{1, 1}));
    EXPECT_EQ(s.arrLineColor[0], (KxIntPair{0xC0C0C0, 0xC0C0C0}));
    EXPECT_EQ(s.rectBound, (KxIntRect{200, 250, 200, 200}));
    EXPECT_EQ(s.rectStatic, (KxIntRect{1, 2, 1, 1}));
    EXPECT_EQ(s.sizePaper, (KxIntPair{2100, 2970}));
    EXPECT_EQ(s.sCopyRight, QStringLiteral("Kxbb-> 1.0"));
    // A copy is equal part by part.
    CKxbbData copy = s;
    // Each call compares one group of fields, so all four are needed to cover the header, look,
    // page setup and texts.
    EXPECT_TRUE(copy.IsSameHeader(s) && copy.IsSameLook(s) && copy.IsSamePageSetup(s) && copy.IsSameTexts(s));
}

TEST(ReportSheet, MergeCellPartPadsAndRefusesValuesUnderMasterContent)
{
    const QString bold = Esc + QStringLiteral("G");
    struct Case
    {
        QString text, value;
        // Index of the part to write, counted from 0. Missing separators are added on the way:
        // mode 2 on "a" puts two of them before the value. A refused value still leaves the
        // padding, as the second case shows.
        int mode;
        QString expected;
    } cases[] = {
        {QStringLiteral("a"), QStringLiteral("v"), 2, QStringLiteral("a") + S + S + QStringLiteral("v")},
        // A master text with a visible character takes no sub-report value.
        {QStringLiteral("x") + S + S, QStringLiteral("9"), 3, QStringLiteral("x") + S + S + S},
        // Commas only, or codes only, count as no content.
        {QStringLiteral(",,") + S + S, QStringLiteral("9"), 3, QStringLiteral(",,") + S + S + S + QStringLiteral("9")},
        {bold + S + S, QStringLiteral("9"), 3, bold + S + S + S + QStringLiteral("9")},
        // Formula modes drop the codes of the value.
        {QString(), bold + QStringLiteral("f"), 1, S + QStringLiteral("f")},
        // Master text over a cell with a value cuts the value off.
        {QStringLiteral("x") + S + S + S + QStringLiteral("7"), QStringLiteral("y"), 0,
         QStringLiteral("y") + S + S},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CKxbbData::MergeCellPart(c.text, c.value, c.mode), c.expected) << c.text.toStdString();
}

TEST(ReportSheet, ShownTextFallsBackToTheMasterText)
{
    const QString cell = Esc + QStringLiteral("G") + QStringLiteral("合计") + S + S;
    // The formula part is empty here, so the master text is shown; the last argument decides
    // whether its codes stay in front.
    EXPECT_EQ(CKxbbData::GetShownText(cell, 1, true), Esc + QStringLiteral("G") + QStringLiteral("合计"));
    EXPECT_EQ(CKxbbData::GetShownText(cell, 1, false), QStringLiteral("合计"));
    const QString formula = Esc + QStringLiteral("G") + QStringLiteral("x") + S + QStringLiteral("a+b") + S;
    // The text comes from the formula part but the codes still come from the master part, so the
    // formula is shown in the master's format.
    EXPECT_EQ(CKxbbData::GetShownText(formula, 1, true), Esc + QStringLiteral("Ga+b"));
    EXPECT_EQ(CKxbbData::GetShownText(formula, 1, false), QStringLiteral("a+b"));
}

TEST(ReportSheet, BlockTextWrittenBackRestoresTheCells)
{
    CKxbbData s;
    s.nRowNum = 3;
    s.nColNum = 3;
    // The cell array follows the row and column counts, so they must be set before this call and
    // before any cell is written.
    s.ResizeArrays();
    for (int i = 0; i < 9; ++i)
        s.arrCellText[i] = QString::number(i);
    const CKxbbData before = s;
    // Tabs part columns and line breaks part rows. Starting at row 1, column 1 of three columns,
    // the block covers cells 4, 5, 7 and 8. The call returns the block's former text, which is
    // what undoes it below.
    const QString old = s.WriteBlockText(QStringLiteral("a\t") + QChar(3) + QStringLiteral("\nb\tc"), 1, 1);
    EXPECT_EQ(s.arrCellText[4], QStringLiteral("a"));
    EXPECT_EQ(s.arrCellText[5], QStringLiteral("5")); // the character 3 keeps the cell
    EXPECT_EQ(s.arrCellText[7], QStringLiteral("b"));
    KxIntRect rect;
    EXPECT_FALSE(s.CompareBlockText(before, rect).isEmpty());
    // Cells 4, 7 and 8 differ, and the smallest rectangle around them spans rows and columns 1 to
    // 2, unchanged cell 5 included.
    EXPECT_EQ(rect, (KxIntRect{1, 1, 2, 2}));
    s.WriteBlockText(old, 1, 1);
    EXPECT_TRUE(s.IsSameTexts(before));
    EXPECT_TRUE(s.CompareBlockText(before, rect).isEmpty());
}

TEST(ReportSheet, LeadingCodesDecideTheFontOnly)
{
    KxLogFont font;
    int colour = 0;
    // The code stands after a visible character, so it is not a leading one and the weight stays
    // at the default 400.
    CKxbbData::ApplyTextCodes(QStringLiteral("a") + Esc + QStringLiteral("G"), 0, font, colour);
    EXPECT_EQ(font.lfWeight, 400);
    CKxbbData::ApplyTextCodes(Esc + QStringLiteral("G") + Esc + QStringLiteral("P20") + QChar(28) + QStringLiteral("a"),
                              0, font, colour);
    // Both leading codes apply in one call: G sets the weight to 700, and the digits between P and
    // the character 28 set the height to 20.
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfHeight, 20);
}

TEST(ReportSheet, PasswordsAreStoredHashedAndCheckedWithoutCase)
{
    const QString stored = CKxbbData::HashPassword(QStringLiteral("Abc9"));
    // The search ignores case, so a password merely changed to capitals would fail here as well.
    EXPECT_FALSE(stored.contains(QStringLiteral("Abc9"), Qt::CaseInsensitive));
    EXPECT_TRUE(CKxbbData::CheckPassword(stored, QStringLiteral("aBC9")));
    EXPECT_FALSE(CKxbbData::CheckPassword(stored, QStringLiteral("abc8")));
    // An old plain password still opens, without case, and is hashed before it is written.
    CKxbbData s;
    s.sWritePsd = QStringLiteral("old1");
    EXPECT_TRUE(CKxbbData::CheckPassword(s.sWritePsd, QStringLiteral("OLD1")));
    ASSERT_TRUE(s.HashPlainPasswords());
    EXPECT_NE(s.sWritePsd, QStringLiteral("old1"));
    // Hashing must keep the rule that case does not count, or users of old reports could be locked
    // out after a save.
    EXPECT_TRUE(CKxbbData::CheckPassword(s.sWritePsd, QStringLiteral("Old1")));
}

} // namespace

/*
 * Pins down how the argument text splits into fields, how version texts are ordered, and which
 * lines of a version list become a free or a paid offer. The order goes byte by byte and not by
 * number, and it carries through to the server version name and the offers. The parsing tests feed
 * Parse, while the offer tests build their arguments with Installed and their list with Line and
 * hand both to CUpgradeOffers::Compute.
 */
#include "UpgradeArguments.h"

#include <gtest/gtest.h>

TEST(UpgradeArguments, FieldsOfTheArgumentText)
{
    CUpgradeArguments args;
    // The program folder is the second line. The first one is not checked here, but it has to be
    // present, or every later field would move up by one.
    ASSERT_TRUE(args.Parse(QStringLiteral("/opt/VrkUp\n/opt/kx/总账(A6.5版)\nTavq\n总账\nA\n6.5\nA6.5\n3\n3")));
    EXPECT_EQ(args.ProgramFolder, QStringLiteral("/opt/kx/总账(A6.5版)"));
    EXPECT_EQ(args.ProgramTitle, QStringLiteral("Tavq"));
    EXPECT_EQ(args.ProgramName, QStringLiteral("总账"));
    EXPECT_EQ(args.EditionLetter, QStringLiteral("A"));
    EXPECT_EQ(args.Version, QStringLiteral("6.5"));
    EXPECT_EQ(args.ProductCode, QStringLiteral("A6.5"));
    EXPECT_EQ(args.MinorNumber, 3);
    EXPECT_EQ(args.Permissions, 3);
}

TEST(UpgradeArguments, MissingOrShortTexts)
{
    CUpgradeArguments args;
    EXPECT_FALSE(args.Parse(QString()));
    // Blanks do not separate fields: a text without a line feed is refused just like an empty one.
    EXPECT_FALSE(args.Parse(QStringLiteral("/opt/kx 3.5 Tavq")));
    // A line feed alone: started by the program, every field empty.
    ASSERT_TRUE(args.Parse(QStringLiteral("\n")));
    EXPECT_TRUE(args.ProgramFolder.isEmpty());
    EXPECT_TRUE(args.ProgramTitle.isEmpty());
    EXPECT_EQ(args.MinorNumber, 0);
    EXPECT_EQ(args.Permissions, 0);
    // Blanks and quotes are part of the fields; non-numbers read as 0.
    ASSERT_TRUE(args.Parse(QStringLiteral("\n\"/a b\"\nT\nN\nA\n6.5\nA6.5\nx7\n")));
    EXPECT_EQ(args.ProgramFolder, QStringLiteral("\"/a b\""));
    EXPECT_EQ(args.MinorNumber, 0);
}

TEST(UpgradeArguments, ServerVersionNameAndPermissions)
{
    struct Case { const char* letter; const char* version; const char* expected; };
    // The letter goes in front only when the version is at least "4.0" in byte order: "3.5" stays
    // plain and "4.0" becomes "S4.0". An empty version gives an empty name, without the letter.
    const Case cases[] = {{"S", "3.5", "3.5"}, {"S", "4.0", "S4.0"}, {"A", "6.5", "A6.5"},
                          {"A", "10.0", "10.0"} /* byte-wise: "10.0" < "4.0" */, {"A", "", ""}};
    for (const Case& c : cases) {
        CUpgradeArguments args;
        args.EditionLetter = QString::fromUtf8(c.letter);
        args.Version = QString::fromUtf8(c.version);
        EXPECT_EQ(args.ServerVersionName(), QString::fromUtf8(c.expected)) << c.version;
    }
    struct Perm { int value; bool free; bool paid; };
    // For 0 to 3, the 1 allows free upgrades and the 2 paid ones. Negative values count by
    // magnitude and not by their two's complement bits: -1 allows only the free kind although its
    // second bit is set, and -3 allows both although that bit is clear.
    for (const Perm p : {Perm{0, false, false}, Perm{1, true, false}, Perm{2, false, true}, Perm{3, true, true},
                         Perm{-1, true, false}, Perm{-3, true, true}}) {
        CUpgradeArguments args;
        args.Permissions = p.value;
        EXPECT_EQ(args.AllowsFree(), p.free) << p.value;
        EXPECT_EQ(args.AllowsPaid(), p.paid) << p.value;
    }
}

TEST(UpgradeArguments, VersionTextsCompareByteByByte)
{
    // The first byte that differs decides, so '1' against '9' puts "10.0" below "9.0". When one
    // text is the start of the other, the shorter sorts first, which keeps "6.5" and "6.50" apart.
    EXPECT_LT(CompareVersionText(QStringLiteral("10.0"), QStringLiteral("9.0")), 0);
    EXPECT_LT(CompareVersionText(QStringLiteral("6.5"), QStringLiteral("7.0")), 0);
    EXPECT_LT(CompareVersionText(QStringLiteral("6.5"), QStringLiteral("6.50")), 0);
    EXPECT_EQ(CompareVersionText(QStringLiteral("A6.5"), QStringLiteral("A6.5")), 0);
    EXPECT_GT(CompareVersionText(QStringLiteral("a6.5"), QStringLiteral("A6.5")), 0);
    EXPECT_LT(CompareVersionText(QString(), QStringLiteral("1")), 0);
}

namespace {

CProgramVersion Line(const char* title, const char* name, int minor)
{
    CProgramVersion v;
    v.Title = QString::fromUtf8(title);
    v.VersionName = QString::fromUtf8(name);
    v.MinorNumber = minor;
    return v;
}

// The product code is derived from the letter and the version, so both must be set before it: "A"
// and "6.5" give "A6.5", while "S" and "3.5" give plain "3.5".
CUpgradeArguments Installed(const char* letter, const char* version, int minor, int permissions = 3)
{
    CUpgradeArguments args;
    args.ProgramTitle = QStringLiteral("Tavq");
    args.ProgramName = QStringLiteral("总账");
    args.EditionLetter = QString::fromUtf8(letter);
    args.Version = QString::fromUtf8(version);
    args.ProductCode = args.ServerVersionName();
    args.MinorNumber = minor;
    args.Permissions = permissions;
    return args;
}

} // namespace

TEST(UpgradeOffers, FreeAndPaidOffersAndTheirTexts)
{
    const CUpgradeArguments args = Installed("A", "6.5", 3);
    // Installed 6.5 is plain "6.5" to lines without a letter.
    const QList<CProgramVersion> list = {Line("Tavq", "6.5", 5), Line("Tavq", "6.5", 7), Line("Tavq", "7.0", 2),
                                         Line("Other", "9.0", 1)};
    const CUpgradeOffers offers = CUpgradeOffers::Compute(args, list);
    ASSERT_TRUE(offers.HasFree());
    ASSERT_TRUE(offers.HasPaid());
    EXPECT_EQ(offers.Free, list.at(1));
    EXPECT_EQ(offers.Paid, list.at(2));
    // The free text shows the lettered name on both sides although the list line says plain "6.5".
    // The paid text takes the name from its line, so "7.0" gets no letter.
    EXPECT_EQ(offers.FreeText(args), QStringLiteral("免费升级：A6.5.3～A6.5.7版"));
    EXPECT_EQ(offers.PaidText(args), QStringLiteral("付费升级：A6.5.3～7.0.2版"));
}

TEST(UpgradeOffers, WhichLinesAreOffered)
{
    struct Case
    {
        const char* what;
        CUpgradeArguments args;
        QList<CProgramVersion> lines;
        const char* free; // expected version/minor, "" for none
        const char* paid;
    };
    // An offer that was not made has an empty title and becomes the empty text, which matches ""
    // in the table; a made one reads like "6.5/7".
    auto text = [](const CProgramVersion& v) {
        return v.Title.isEmpty() ? QString() : v.VersionName + QChar('/') + QString::number(v.MinorNumber);
    };
    // A free offer needs the installed version with a higher minor number, and the last such line
    // wins: after 7 a line with 5 still takes over, since both exceed 3. A paid offer needs a
    // greater version; the minor number does not break ties, so "8.0" with 1 stays ahead of a
    // later "8.0" with 5. For S4.5, the A5.0 line is not offered although its number is greater
    // than that of S4.6.
    const Case cases[] = {
        {"equal minor offers nothing", Installed("A", "6.5", 3), {Line("Tavq", "6.5", 3)}, "", ""},
        {"lower version skipped", Installed("A", "6.5", 3), {Line("Tavq", "6.0", 9)}, "", ""},
        {"title in another case", Installed("A", "6.5", 3), {Line("TAVQ", "6.5", 4)}, "6.5/4", ""},
        {"other program", Installed("A", "6.5", 3), {Line("Setup", "6.5", 4), Line("Setup", "7.0", 1)}, "", ""},
        {"lettered lines never for 5 and later", Installed("A", "6.5", 3), {Line("Tavq", "A6.5", 9), Line("Tavq", "A7.0", 1)}, "", ""},
        {"S4.5 gets S lines and plain later versions", Installed("S", "4.5", 1),
         {Line("Tavq", "S4.5", 2), Line("Tavq", "A4.5", 7), Line("Tavq", "A5.0", 1), Line("Tavq", "S4.6", 1), Line("Tavq", "4.6", 1)},
         "S4.5/2", "S4.6/1"},
        {"greatest paid, first among equals", Installed("A", "6.5", 3),
         {Line("Tavq", "7.0", 2), Line("Tavq", "8.0", 1), Line("Tavq", "8.0", 5), Line("Tavq", "7.5", 1)}, "", "8.0/1"},
        {"later free line replaces an earlier", Installed("A", "6.5", 3), {Line("Tavq", "6.5", 7), Line("Tavq", "6.5", 5)}, "6.5/5", ""},
        {"10.0 sorts before 9.0", Installed("A", "9.0", 1), {Line("Tavq", "10.0", 1)}, "", ""},
        {"permissions 0", Installed("A", "6.5", 3, 0), {Line("Tavq", "6.5", 7), Line("Tavq", "7.0", 2)}, "", ""},
        {"free only", Installed("A", "6.5", 3, 1), {Line("Tavq", "6.5", 7), Line("Tavq", "7.0", 2)}, "6.5/7", ""},
        {"paid only", Installed("A", "6.5", 3, 2), {Line("Tavq", "6.5", 7), Line("Tavq", "7.0", 2)}, "", "7.0/2"},
        {"below 4.0 the plain version", Installed("S", "3.5", 1), {Line("Tavq", "3.5", 2), Line("Tavq", "S4.0", 1)}, "3.5/2", ""},
    };
    for (const Case& c : cases) {
        const CUpgradeOffers offers = CUpgradeOffers::Compute(c.args, c.lines);
        EXPECT_EQ(text(offers.Free), QString::fromUtf8(c.free)) << c.what;
        EXPECT_EQ(text(offers.Paid), QString::fromUtf8(c.paid)) << c.what;
    }
}

TEST(UpgradeArguments, TitleAndPaidFolderName)
{
    CUpgradeArguments args = Installed("A", "6.5", 3);
    EXPECT_EQ(args.TitleText(), QStringLiteral("总账"));
    EXPECT_EQ(args.PaidFolderName(QStringLiteral("7.0")), QStringLiteral("总账(7.0版)"));
    // The ending after the version in the product code is carried along: the title shows it in
    // parentheses, and the folder name puts it between the new version and 版. The network edition
    // thus gets another folder than the plain one.
    args.ProductCode = QStringLiteral("A6.5网络");
    EXPECT_EQ(args.TitleText(), QStringLiteral("总账(网络版)"));
    EXPECT_EQ(args.PaidFolderName(QStringLiteral("7.0")), QStringLiteral("总账(7.0网络版)"));
}

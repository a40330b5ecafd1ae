/*
 * Checks how an installation catalogue is read, from single words up to finished entries. Keyword
 * lookup and tokens come first, then whole texts parsed from memory, then info files loaded from a
 * small medium that MakeMedium builds on disk. Parsing takes GBK bytes, so texts with Chinese
 * names pass through ToGbk, while tokens are read from decoded text. The medium tests run as a
 * sequence on one catalogue: later checks depend on selections made and files deleted earlier. An
 * expected message is queued on the scripted prompt before the call that shows it.
 */
#include "KxGbk.h"
#include "KxTestEnv.h"
#include "ProgramCatalogue.h"
#include "ScriptedPrompt.h"
#include "TestMedium.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// Calls ReadToken until the text is used up, so the loop ends only if the calls move the position
// in file forward. Empty tokens are dropped, which lets a text holding just a comment give an
// empty list. An empty quoted value would be lost here in the same way; ParseResults covers that
// case.
QStringList Tokens(const QString& text)
{
    CCatalogueText file{text, 0};
    QStringList tokens;
    while (!file.AtEnd()) {
        const QString t = CProgramCatalogue::ReadToken(file);
        if (!t.isEmpty())
            tokens << t;
    }
    return tokens;
}

} // namespace

TEST(ProgramCatalogue, KeywordIdsInTableOrderAnyCase)
{
    // The order is part of the test: index i must give the id 10 + i, so PrgBegin is 10, PrgName
    // 16 and PrgVersion1 23. Putting a keyword in the middle would move the ids of those behind
    // it.
    const char* const keywords[] = {"PrgBegin",   "prgno",       "PRGDBNO", "PrgVerNo", "PrgVerNa",
                                    "PrgVersionEx", "prgname",   "PrgTitle", "PrgDataExt", "PrgDataType",
                                    "PrgNote",    "UpdateTab",   "DataFile", "PrgVersion1"};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(CProgramCatalogue::GetKeywordId(QString::fromLatin1(keywords[i])), 10 + i) << keywords[i];
    // No word gives 0 and an unknown word -1, so the two can be told apart. Both lie outside the
    // keyword range of 10 to 23.
    EXPECT_EQ(CProgramCatalogue::GetKeywordId(QString()), 0);
    EXPECT_EQ(CProgramCatalogue::GetKeywordId(QStringLiteral("PrgFoo")), -1);
}

TEST(ProgramCatalogue, TokensCommentsAndQuotes)
{
    const struct
    {
        const char* text;
        QStringList tokens;
    } cases[] = {
        {"a//b c", {QStringLiteral("a//b"), QStringLiteral("c")}},
        {"\"x\"//c\nd", {QStringLiteral("x"), QStringLiteral("d")}},
        {"a /* b\n c */ d", {QStringLiteral("a"), QStringLiteral("d")}},
        {"\"two words\nand a line\" e", {QStringLiteral("two words\nand a line"), QStringLiteral("e")}},
        {"a/*b", {QStringLiteral("a/*b")}},
        {"\t last", {QStringLiteral("last")}},
        {"// only a comment", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tokens(QString::fromUtf8(c.text)), c.tokens) << c.text;
}

TEST(ProgramCatalogue, ParseResults)
{
    // The entry count is compared only for texts that parse. Of three PrgBegin in the fifth text
    // two lead to an entry, because a repeated PrgBegin with no field between adds nothing. The
    // last two texts fail for want of a value: UpdateTab needs a table and a column, PrgVersion1 a
    // third word after title and version.
    const struct
    {
        const char* text;
        bool ok;
        int entries;
    } cases[] = {
        {"PrgBegin PrgName 财务 PrgTitle Tavq", true, 1}, // last value without a line break
        {"PrgName \"\" PrgTitle Tavq", false, 0},          // an empty quoted value fails the file
        {"PrgName 财务 PrgColour red", false, 0},          // unknown keyword
        {"DataFile \"样\" a Tavq UpdateTab T C", true, 1}, // catalogue lines alone: one empty entry
        {"PrgBegin PrgBegin PrgName a PrgBegin PrgName b", true, 2},
        {"UpdateTab CWPZ", false, 0},
        {"PrgVersion1 Tavq 6.5", false, 0},
    };
    for (const auto& c : cases) {
        // A new catalogue for each text keeps the entries of one case out of the count of the
        // next.
        CProgramCatalogue catalogue(KxTest::TempDir());
        EXPECT_EQ(catalogue.ParseText(ToGbk(QString::fromUtf8(c.text))), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(catalogue.Entries().size(), c.entries) << c.text;
        }
    }
    CProgramCatalogue catalogue(KxTest::TempDir());
    // Plain ASCII has the same bytes in GBK, so no conversion is needed. There is no PrgBegin
    // either: the first field opens the entry by itself.
    ASSERT_TRUE(catalogue.ParseText("prgname Ab prgtitle Tavq UpdateTab CWPZ RQ"));
    EXPECT_EQ(catalogue.Entries().at(0).PrgName, QStringLiteral("Ab"));
    EXPECT_EQ(catalogue.UpdateTables(), QStringList{QStringLiteral("CWPZ")});
    // A missing column still keeps the table: the lists then differ (the year shift says so).
    CProgramCatalogue uneven(KxTest::TempDir());
    EXPECT_FALSE(uneven.ParseText("UpdateTab CWPZ"));
    EXPECT_EQ(uneven.UpdateTables().size(), 1);
    EXPECT_EQ(uneven.UpdateColumns().size(), 0);
}

TEST(ProgramCatalogue, LoadCompletesEntriesFromTheMedium)
{
    KxSetupTest::Program p;
    const QString medium = KxSetupTest::MakeMedium(KxTest::TempPath(QStringLiteral("medium")), {p});
    CScriptedPrompt prompt;
    // Paths come from the setup folder, whatever the current folder is.
    QDir::setCurrent(KxTest::TempDir());
    CProgramCatalogue catalogue(medium);
    ASSERT_TRUE(catalogue.LoadInstallInfo());
    ASSERT_EQ(catalogue.Entries().size(), 1);
    const CProgramEntry& e = catalogue.Entries().at(0);
    EXPECT_EQ(e.DisplayName, QStringLiteral("财务(6.5S版)"));
    // The edition S shows in the names but not in the folder, which is made of version and title
    // alone. The row text also takes in the minor number from the PrgVersion1 line: 6.5, 3 and S
    // become 6.5.3S.
    EXPECT_EQ(e.SourceFolder, QStringLiteral("6.5版/Tavq"));
    EXPECT_EQ(e.VersionText, QStringLiteral("6.5S"));
    EXPECT_EQ(e.GetRowText(), QStringLiteral("财务(6.5.3S版)"));
    EXPECT_EQ(e.MinorNumber, 3);
    ASSERT_EQ(e.DataFiles.size(), 1);
    EXPECT_EQ(e.DataFiles.at(0).Path, QStringLiteral("范例/示例公司"));

    catalogue.ComputeSizes();
    // The program file has 4096 bytes and the help text 100. Nothing is needed until the entry is
    // selected; then 4196 / 1024 = 4.09 is given as 4, so the figure is not rounded up.
    EXPECT_EQ(catalogue.Entries().at(0).SizeBytes, 4096 + 100);
    EXPECT_EQ(catalogue.GetNeededKB(), 0);
    catalogue.Entries()[0].Selected = 1;
    EXPECT_EQ(catalogue.GetNeededKB(), 4);

    // Installation expands the chosen folder into its data files, paths relative to the medium.
    CProgramEntry expanded = catalogue.Entries().at(0);
    // Work is done on a copy of the entry, so the catalogue's own entry keeps the folder as its
    // data file.
    expanded.DataFiles[0].Selected = 1;
    expanded.ExpandSelectedDataFiles(medium);
    ASSERT_EQ(expanded.DataFiles.size(), 1);
    // The catalogue gives the extension as vuz and the file on the medium is 2004.VUZ: the match
    // ignores case and the path keeps the spelling found on disk. The description is carried over
    // from the folder's DataFile line.
    EXPECT_EQ(expanded.DataFiles.at(0).Path, QStringLiteral("范例/示例公司/2004.VUZ"));
    EXPECT_EQ(expanded.DataFiles.at(0).Description, QStringLiteral("示例账套"));
}

TEST(ProgramCatalogue, EntriesDroppedAndNothingLeft)
{
    KxSetupTest::Program s;
    s.edition = QString();
    s.version = QStringLiteral("S4.0"); // an S version gets no sample data
    const QString medium = KxSetupTest::MakeMedium(KxTest::TempPath(QStringLiteral("medium")), {s});
    CProgramCatalogue catalogue(medium);
    ASSERT_TRUE(catalogue.LoadInstallInfo());
    ASSERT_EQ(catalogue.Entries().size(), 1);
    EXPECT_TRUE(catalogue.Entries().at(0).DataFiles.isEmpty());

    // An empty program folder leaves nothing to install.
    QFile::remove(medium + QStringLiteral("/S4.0版/Tavq/Tavq"));
    QFile::remove(medium + QStringLiteral("/S4.0版/Tavq/帮助.txt"));
    catalogue.ComputeSizes();
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QStringLiteral("没有可安装的文件！"));
    EXPECT_FALSE(catalogue.RemoveEmpty());
    prompt.Verify();

    // A name that would lead out of the program folder drops the entry.
    QFile inf(medium + QStringLiteral("/stt/Setup.inf"));
    ASSERT_TRUE(inf.open(QIODevice::Append));
    inf.write(ToGbk(QStringLiteral("PrgBegin PrgName ../../.config PrgTitle Tavq PrgVerNa S4.0 PrgDataExt vuz\r\n")));
    inf.close();
    ASSERT_TRUE(catalogue.LoadInstallInfo());
    // The first entry is back, because its folder exists even though it is empty. The appended
    // entry points to that same folder through S4.0 and Tavq, so only its name can be what drops
    // it.
    EXPECT_EQ(catalogue.Entries().size(), 1);

    // A missing source folder drops the entry; a missing info file is told.
    QDir(medium + QStringLiteral("/S4.0版")).removeRecursively();
    ASSERT_TRUE(catalogue.LoadInstallInfo());
    // Loading succeeds with no entry left, so callers must look at the list as well as the result.
    // The empty list also shows that a load starts afresh and does not add to the entries of the
    // one before.
    EXPECT_TRUE(catalogue.Entries().isEmpty());
    prompt.ExpectMessage(QStringLiteral("安装信息文件“"));
    EXPECT_FALSE(catalogue.ParseFile(medium + QStringLiteral("/stt/none.inf")));
}

TEST(ProgramCatalogue, SecondLoaderDuplicatesAndVersionNames)
{
    KxSetupTest::Program a;
    a.edition = QStringLiteral("S");
    const QString medium = KxSetupTest::MakeMedium(KxTest::TempPath(QStringLiteral("medium")), {a});
    QFile inf(medium + QStringLiteral("/stt/More.inf"));
    ASSERT_TRUE(inf.open(QIODevice::WriteOnly));
    // Source folders need not exist for the second loader; samples attach by the titles of their line.
    inf.write(ToGbk(QStringLiteral("PrgBegin PrgName 财务 PrgTitle Tavq PrgVerNa 6.5 PrgVersionEx S PrgDataExt vuz\r\n"
                                   "PrgBegin PrgName 总账 PrgTitle Zz PrgVerNa A7.0 PrgDataExt vuz\r\n"
                                   "PrgBegin PrgName 总账 PrgTitle Zz PrgVerNa a6.5 PrgDataExt vuz\r\n")));
    inf.close();
    CProgramCatalogue catalogue(medium);
    ASSERT_TRUE(catalogue.LoadSetupFolder());
    ASSERT_EQ(catalogue.Entries().size(), 4);
    // Index 0 is a Tavq entry and index 2 a Zz entry whichever of the two info files is read
    // first, so these checks do not depend on the file order.
    EXPECT_EQ(catalogue.Entries().at(0).DataFiles.size(), 1); // Tavq is on the sample's line
    EXPECT_TRUE(catalogue.Entries().at(2).DataFiles.isEmpty());
    // The result is the number of entries left, not the number removed. The two 财务 entries count
    // as the same although the one in More.inf has no note, numbers or PrgVersion1 line.
    EXPECT_EQ(catalogue.RemoveDuplicates(), 3);
    QStringList names;
    // Versions compare byte by byte: "a6.5" sorts after "A7.0".
    EXPECT_EQ(catalogue.GetVersionNames(names), 2);
    // The first characters decide the order: '6' is 0x36, 'A' 0x41 and 'a' 0x61. The call above
    // returns 2 for these three names, so its result must not be taken as the length of the list.
    EXPECT_EQ(names, (QStringList{QStringLiteral("6.5"), QStringLiteral("A7.0"), QStringLiteral("a6.5")}));
    EXPECT_FALSE(catalogue.AnySelected());
}

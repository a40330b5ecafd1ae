// Per-printer print settings: defaults, the landscape swap, split field modes, repeated saves
// and the upgrade of old tables, on every back end.

#include "FormsFixture.h"
#include "KxDataType.h"
#include "PrintSettings.h"

#include <gtest/gtest.h>

namespace {

// A module that gives its form 300 landscape paper and widths of its own.
class WideModule : public CKxDataType
{
public:
    // Only form 300 is given these values, so a Load for another form number keeps what the record
    // already had. The two widths are there to be dropped: the test that loads form 300 expects an
    // empty width list afterwards.
    void SetDefaultPrintSettings(int form, const QString&, CPrintSettings* settings) override
    {
        if (form == 300) {
            settings->Portrait = 0;
            settings->SetColumnWidths({11, 22});
        }
    }
};

TEST(PrintSettingsRecord, DefaultsComparisonAndBackColour)
{
    CPrintSettings a;
    EXPECT_EQ(a.PageWidth, 2100);
    EXPECT_EQ(a.PageLength, 2970);
    EXPECT_EQ(a.Fonts[0].lfHeight, -29);
    EXPECT_EQ(a.Fonts[0].lfFaceName, QStringLiteral("黑体"));
    EXPECT_EQ(a.Fonts[2].lfHeight, -14);
    EXPECT_EQ(a.Fonts[1].lfFaceName, a.Fonts[3].lfFaceName);

    // FieldMode takes no part in the comparison: b differs from a in that one member and still
    // counts as equal.
    CPrintSettings b = a;
    b.FieldMode = QStringLiteral("7");
    EXPECT_TRUE(a.Equals(b));
    // The change is made in the last of the four fonts, so a comparison that stopped at an earlier
    // one would be noticed.
    b.Fonts[3].lfFaceName = QStringLiteral("x");
    EXPECT_TRUE(a.Differs(b));
    // b is made equal to a again, so that the difference found below can come from the widths
    // alone. SetColumnWidths returns how many widths it took: 0 for an empty list, 2 for {5, 6}.
    b = a;
    EXPECT_EQ(b.SetColumnWidths({}), 0);
    EXPECT_EQ(b.SetColumnWidths({5, 6}), 2);
    EXPECT_TRUE(a.Differs(b));

    // With the argument true the answer is white although BK is set. With false it is BK,
    // 0x123456, until UseAltBackColor is 1; AltBackColor alone has no effect.
    a.BK = 0x123456;
    a.AltBackColor = 0x00FF00;
    EXPECT_EQ(a.GetBackColor(true), 0xFFFFFFu);
    EXPECT_EQ(a.GetBackColor(false), 0x123456u);
    a.UseAltBackColor = 1;
    EXPECT_EQ(a.GetBackColor(false), 0x00FF00u);
}

class PrintSettingsDbTest : public FormsDbTest
{
};

TEST_P(PrintSettingsDbTest, KeepsLandscapeSplitModesAndOneSetOfRows)
{
    // The record keeps its upright default paper, 2100 by 2970, and only the flag says landscape.
    // The turn happens on the way to the table.
    CPrintSettings s;
    s.Portrait = 0;
    s.PageRow = 40;
    s.TextColor = 0x0000FF;
    s.Fonts[2].lfWeight = 700;
    s.Fonts[2].lfItalic = 255;
    // The apostrophe would end an SQL text literal early if the name were put into a statement as
    // it stands.
    s.Fonts[2].lfFaceName = QStringLiteral("宋'体");
    s.ColumnWidths = {100, 200, 300};
    // The tab splits the mode: the part before it, 3, keys the KXFONT rows and the part after it,
    // 17, keys the FIELDWIDTH rows.
    const QString mode = QStringLiteral("3\t17");
    ASSERT_TRUE(s.Save(Db(), 104, mode));
    // The second save has to replace the first. If it only added rows, the counts below would be
    // 2, 8 and 6 instead of 1, 4 and 3.
    ASSERT_TRUE(s.Save(Db(), 104, mode));

    EXPECT_EQ(Rows(QStringLiteral("KXPAGESET")), 1);
    EXPECT_EQ(Rows(QStringLiteral("KXFONT"), QStringLiteral("Where sFieldMode='3'")), 4);
    EXPECT_EQ(Rows(QStringLiteral("FIELDWIDTH"), QStringLiteral("Where SFIELDMODE='17'")), 3);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select PageWidth From KXPAGESET")), 2970);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select PageLength From KXPAGESET")), 2100);

    CPrintSettings loaded;
    // Load turns the stored 2970 by 2100 back, so the record in memory is upright again and equals
    // the one saved. A swap on one side only would fail here.
    ASSERT_TRUE(loaded.Load(Db(), 104, mode));
    EXPECT_TRUE(loaded.Equals(s));
    EXPECT_EQ(loaded.PageWidth, 2100);
    EXPECT_EQ(loaded.PageLength, 2970);

    // A mode followed by a tab alone keeps the widths under the same text.
    ASSERT_TRUE(s.Save(Db(), 105, QStringLiteral("4\t")));
    EXPECT_EQ(Rows(QStringLiteral("FIELDWIDTH"), QStringLiteral("Where NFLAG=105 And SFIELDMODE='4'")), 3);

    // Another printer keeps its own rows.
    const QString other = QStringLiteral("票据打印机");
    // The printer name is part of what identifies the rows: this save leaves the unnamed row of
    // form 104 alone, which makes two.
    ASSERT_TRUE(s.Save(Db(), 104, mode, &other));
    EXPECT_EQ(Rows(QStringLiteral("KXPAGESET"), QStringLiteral("Where nFlag=104")), 2);
}

TEST_P(PrintSettingsDbTest, AFormWithoutRowsTakesTheModuleDefaults)
{
    WideModule module;
    KxContext().AddModule(&module);
    CPrintSettings s;
    // A width left from earlier use shows that Load empties the list when the form has no stored
    // widths, rather than leaving it as it was.
    s.ColumnWidths = {1};
    ASSERT_TRUE(s.Load(Db(), 300, QStringLiteral("0")));
    KxContext().RemoveModule(&module);
    EXPECT_EQ(s.Portrait, 0);
    // Landscape turns the default paper.
    EXPECT_EQ(s.PageWidth, 2970);
    EXPECT_TRUE(s.ColumnWidths.isEmpty());
}

TEST_P(PrintSettingsDbTest, UpgradesOldTables)
{
    ASSERT_TRUE(Db()->DropTables(QStringLiteral("KXPAGESET FIELDWIDTH KXFONT")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("CREATE TABLE KXPAGESET(nFlag Long,sFieldMode Char(20),AllPage Long)"),
                              QStringLiteral("CREATE TABLE KXPAGESET(nFlag INT,sFieldMode Char(20),AllPage INT)")));
    // A row written before the upgrade shows what existing data gets in the new columns: an empty
    // LPO, so it belongs to the unnamed printer, and the window colour as BK.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into KXPAGESET(nFlag,sFieldMode,AllPage) Values(1,'0',1)")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("CREATE TABLE FIELDWIDTH(NFLAG Long,SFIELDMODE CHAR(20),NFIELD Long,NWIDTH Long)"),
                              QStringLiteral("CREATE TABLE FIELDWIDTH(NFLAG INT,SFIELDMODE CHAR(20),NFIELD INT,NWIDTH INT)")));
    // Run over existing tables, this adds the columns they lack and creates KXFONT, which was
    // dropped above and not rebuilt.
    ASSERT_TRUE(CSystemTables::CreateTables(Db()));
    EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("KXPAGESET"), QStringLiteral("LPO")));
    EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("KXPAGESET"), QStringLiteral("BK")));
    EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("FIELDWIDTH"), QStringLiteral("LPO")));
    EXPECT_TRUE(Db()->TableExists(QStringLiteral("KXFONT")));
    EXPECT_EQ(Rows(QStringLiteral("KXPAGESET"), QStringLiteral("Where LPO=''")), 1);
    EXPECT_EQ(unsigned(Db()->QueryInt(QStringLiteral("Select BK From KXPAGESET"))), CPrintSettings::WindowColor());
}

TEST_P(PrintSettingsDbTest, ANewDataFileHasTheFormTables)
{
    for (const char* t : {"KxFormList", "KxFormFormula", "KxFormTopWord", "KxFormHeadNote", "KXPAGESET", "KXFONT",
                          "FIELDWIDTH"})
        EXPECT_TRUE(Db()->TableExists(QLatin1String(t))) << t;
}

KX_INSTANTIATE_BACKENDS(PrintSettingsDbTest);

} // namespace

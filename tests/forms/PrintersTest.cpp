// The suite's printers (named sets of print settings): the first printer takes the unnamed
// settings and the last gives them back, names stay unique, a rename moves the name and its
// settings together or not at all, and only an operator with the right changes them.

#include "FormsFixture.h"
#include "PrintSettings.h"
#include "Printers.h"
#include "KxTabState.h"
#include "ScriptedPrompt.h"
#include "SysCsParam.h"

#include <gtest/gtest.h>

namespace {

class PrintersTest : public FormsDbTest
{
protected:
    void PrepareForms() override
    {
        KxTabState().SetRightsText(QStringLiteral("0011"));
        // Settings of a form and of a list, kept while the data file has no printer.
        CPrintSettings s;
        s.PageRow = 33;
        ASSERT_TRUE(s.Save(Db(), 301, QStringLiteral("0")));
        CSysCsParam p(Db(), 1);
        p.Set(9002, 7, QStringLiteral("0"), QStringLiteral("99"), QString());
        ASSERT_TRUE(p.Insert());
    }
    // Rows of every settings table kept under `printer`.
    int SettingsRows(const QString& printer)
    {
        int total = 0;
        for (const QString& table : PrinterSettingsTables())
            total += Rows(table, QStringLiteral("Where LPO='%1'").arg(printer));
        return total;
    }
    QStringList Names()
    {
        QStringList names;
        CSysCsParam::GetValueList(Db(), &names);
        return names;
    }
    // Fails every update of `table` that sets LPO to `value`.
    bool FailUpdatesTo(const QString& table, const QString& value)
    {
        if (Kind() == 0)
            return Db()->ExecuteNative(QStringLiteral("CREATE TRIGGER kx_fail_upd BEFORE UPDATE ON %1 WHEN rtrim(NEW.LPO)='%2' "
                                                      "BEGIN SELECT RAISE(ABORT,'refused'); END")
                                           .arg(table, value));
        return Db()->ExecuteNative(QStringLiteral("CREATE FUNCTION kx_fail_upd() RETURNS trigger AS $$ BEGIN "
                                                  "IF rtrim(NEW.lpo::text)='%1' THEN RAISE EXCEPTION 'refused'; END IF; "
                                                  "RETURN NEW; END $$ LANGUAGE plpgsql")
                                       .arg(value))
               && Db()->ExecuteNative(QStringLiteral("CREATE TRIGGER kx_fail_upd BEFORE UPDATE ON %1 FOR EACH ROW "
                                                     "EXECUTE FUNCTION kx_fail_upd()")
                                          .arg(table.toLower()));
    }
};

TEST_P(PrintersTest, TheFirstPrinterTakesTheUnnamedSettingsAndTheLastGivesThemBack)
{
    const int unnamed = SettingsRows(QString());
    ASSERT_GE(unnamed, 4); // page set-up, four fonts, the list row

    ASSERT_TRUE(AddPrinter(Db(), QStringLiteral("  甲打印机\t")));
    EXPECT_EQ(Names(), QStringList{QStringLiteral("甲打印机")});
    EXPECT_EQ(SettingsRows(QString()), 0);
    EXPECT_EQ(SettingsRows(QStringLiteral("甲打印机")), unnamed);
    EXPECT_EQ(KxContext().GetPrinterName(), QStringLiteral("甲打印机"));

    // A second printer starts without settings; deleting it deletes only its own rows.
    ASSERT_TRUE(AddPrinter(Db(), QStringLiteral("乙")));
    CPrintSettings s;
    const QString second = QStringLiteral("乙");
    ASSERT_TRUE(s.Save(Db(), 301, QStringLiteral("0"), &second));
    EXPECT_GT(SettingsRows(second), 0);
    EXPECT_EQ(SettingsRows(QStringLiteral("甲打印机")), unnamed);
    ASSERT_TRUE(DeletePrinter(Db(), second));
    EXPECT_EQ(SettingsRows(second), 0);
    EXPECT_EQ(SettingsRows(QStringLiteral("甲打印机")), unnamed);

    ASSERT_TRUE(DeletePrinter(Db(), QStringLiteral("甲打印机")));
    EXPECT_TRUE(Names().isEmpty());
    EXPECT_EQ(SettingsRows(QString()), unnamed);
    EXPECT_EQ(KxContext().GetPrinterName(), QString());
}

TEST_P(PrintersTest, NamesStayUniqueAndARenameMovesTheSettings)
{
    ASSERT_TRUE(AddPrinter(Db(), QStringLiteral("甲")));
    ASSERT_TRUE(AddPrinter(Db(), QStringLiteral("乙")));
    const int rows = SettingsRows(QStringLiteral("甲"));
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QStringLiteral("打印机名“甲”重复！"), IDOK, MB_ICONSTOP);
        EXPECT_FALSE(AddPrinter(Db(), QStringLiteral(" 甲 ")));
        prompt.ExpectMessage(QStringLiteral("打印机名“乙”重复！"), IDOK, MB_ICONSTOP);
        EXPECT_FALSE(RenamePrinter(Db(), QStringLiteral("甲"), QStringLiteral("乙")));
    }
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("乙"), QStringLiteral("甲")}));
    EXPECT_EQ(SettingsRows(QStringLiteral("甲")), rows);

    // The same name changes nothing, not even the log.
    EXPECT_TRUE(RenamePrinter(Db(), QStringLiteral("甲"), QStringLiteral("甲 ")));
    KxContext().SetPrinterName(QStringLiteral("甲"));
    ASSERT_TRUE(RenamePrinter(Db(), QStringLiteral("甲"), QStringLiteral("丙")));
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("丙"), QStringLiteral("乙")}));
    EXPECT_EQ(SettingsRows(QStringLiteral("丙")), rows);
    EXPECT_EQ(SettingsRows(QStringLiteral("甲")), 0);
    EXPECT_EQ(KxContext().GetPrinterName(), QStringLiteral("丙"));
    // The other printer's rows and the unnamed ones were never touched.
    EXPECT_EQ(SettingsRows(QStringLiteral("乙")), 0);
    EXPECT_EQ(SettingsRows(QString()), 0);
}

TEST_P(PrintersTest, ARenameWhoseSettingsCannotMoveChangesNothing)
{
    ASSERT_TRUE(AddPrinter(Db(), QStringLiteral("甲")));
    const int rows = SettingsRows(QStringLiteral("甲"));
    ASSERT_TRUE(FailUpdatesTo(QStringLiteral("KXPAGESET"), QStringLiteral("丙")));
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QString()); // the database's own message
        EXPECT_FALSE(RenamePrinter(Db(), QStringLiteral("甲"), QStringLiteral("丙")));
    }
    EXPECT_EQ(Names(), QStringList{QStringLiteral("甲")});
    EXPECT_EQ(SettingsRows(QStringLiteral("甲")), rows);
    EXPECT_EQ(SettingsRows(QStringLiteral("丙")), 0);
}

TEST_P(PrintersTest, OnlyAnOperatorWithTheRightChangesPrinters)
{
    ASSERT_TRUE(AddPrinter(Db(), QStringLiteral("甲")));
    KxTabState().SetRightsText(QStringLiteral("0010 0111"));
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QString(), IDOK, MB_ICONERROR);
        EXPECT_FALSE(AddPrinter(Db(), QStringLiteral("乙")));
        prompt.ExpectMessage(QString(), IDOK, MB_ICONERROR);
        EXPECT_FALSE(RenamePrinter(Db(), QStringLiteral("甲"), QStringLiteral("乙")));
        prompt.ExpectMessage(QString(), IDOK, MB_ICONERROR);
        EXPECT_FALSE(DeletePrinter(Db(), QStringLiteral("甲")));
    }
    EXPECT_EQ(Names(), QStringList{QStringLiteral("甲")});
}

TEST(PrinterNames, TypedNamesAreCutToThirtyBytesOfWholeCharacters)
{
    EXPECT_EQ(CutPrinterName(QString(40, QLatin1Char('a'))), QString(30, QLatin1Char('a')));
    // 29 bytes, then a two-byte character that would end at byte 31.
    EXPECT_EQ(CutPrinterName(QString(29, QLatin1Char('b')) + QStringLiteral("甲乙")), QString(29, QLatin1Char('b')));
    EXPECT_EQ(CutPrinterName(QStringLiteral(" \t名\r\n")), QStringLiteral("名"));
}

KX_INSTANTIATE_BACKENDS(PrintersTest);

} // namespace

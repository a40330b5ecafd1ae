// The parameter tables: texts survive as given, printers keep their own rows, the loaders'
// orders and counts, the printer list, and old tables upgraded.

#include "DbFixture.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "ScriptedPrompt.h"
#include "SysCsParam.h"

// Runs the parameter records against each database backend the suite is instantiated for. A row is
// found by the numbers Cs and CsN and carries a name, a value and a printer name; kind 0 keeps its
// rows in SysCsTab, kind 1 in SYSPRTCS. The fixture creates both tables before a test body, tests
// fill them through Add, and a separate record object then reads them back, so what is compared
// has passed through the database. Several tests also depend on state outside the tables: the
// current printer name in KxContext.
class SysCsParamTest : public KxDbTest
{
protected:
    void PrepareDatabase() override { ASSERT_TRUE(CSysCsParam::EnsureTables(Db())); }

    // Inserts and never replaces, so repeating a key gives a further row; the printer and ordering
    // tests rely on that. ASSERT_TRUE leaves only this helper, so the calling test carries on
    // after a failed insert and fails again at its own counts.
    void Add(int kind, int cs, int csn, const QString& na, const QString& val, const QString& lpo = QString())
    {
        CSysCsParam p(Db(), kind);
        p.Set(cs, csn, na, val, lpo);
        ASSERT_TRUE(p.Insert()) << Db()->LastError().toStdString();
    }
    static QStringList Values(const QList<CSysCsParam>& rows)
    {
        QStringList out;
        // The numbers go in first and the three texts in one multi-argument call, which
        // substitutes in a single pass: a "%1" inside a stored text stays as it is. Cs 20, CsN 1,
        // name a, value 5 and no printer give "20/1/a=5@".
        for (const CSysCsParam& r : rows)
            out << QStringLiteral("%1/%2/%3=%4@%5").arg(r.Cs).arg(r.CsN).arg(r.CsNa, r.CsVal, r.LPO);
        return out;
    }
};

TEST_P(SysCsParamTest, TextsWithQuotesBarsAndChineseSurviveARoundTrip)
{
    const QString name = QStringLiteral("O'Neil|\"名称\"");
    // The quote would end an SQL literal, the dashes would start an SQL comment, and % and _ are
    // LIKE wildcards; all of them must come back as plain text.
    const QString value = QStringLiteral("a'b|c'';--|账务 \\ 100%_x");
    const QString printer = QStringLiteral("打印机'1|A");
    for (int kind : {0, 1}) {
        Add(kind, 7, 1, name, value, printer);
        CSysCsParam p(Db(), kind);
        ASSERT_EQ(p.Load(7, 1), 1);
        EXPECT_EQ(p.Cs, 7);
        EXPECT_EQ(p.CsN, 1);
        EXPECT_EQ(p.CsNa, name);
        EXPECT_EQ(p.CsVal, value);
        EXPECT_EQ(p.LPO, printer);
        // The lookup by name has to match the quote and the bar as well, not merely return them.
        EXPECT_EQ(p.GetValueByName(7, 1, name), value);
        EXPECT_EQ(p.LoadList(7, 1, printer), 1);
        EXPECT_TRUE(p.Delete(7, 1, printer));
        EXPECT_EQ(p.Load(7, 1), 0);
    }
}

TEST_P(SysCsParamTest, LongTextsAreCutToTheirColumns)
{
    // The limit counts characters, not bytes: 255 of these take 765 bytes in UTF-8, and all 255
    // must be kept.
    const QString longText(300, QChar(0x8D26)); // 账
    // Overlong text must not make the insert fail; 300 characters are stored as 255, and the 40 of
    // the printer name as 30.
    Add(0, 1, 1, longText, longText, QString(40, u'P'));
    CSysCsParam p(Db());
    ASSERT_EQ(p.Load(1, 1), 1);
    EXPECT_EQ(p.CsNa, longText.left(255));
    EXPECT_EQ(p.CsVal, longText.left(255));
    EXPECT_EQ(p.LPO, QString(30, u'P'));
}

TEST_P(SysCsParamTest, PrintersKeepTheirOwnRows)
{
    // The empty name is a printer of its own; no name means every printer.
    Add(1, 9003, 5, QStringLiteral("1"), QStringLiteral("a"), QString());
    Add(1, 9003, 5, QStringLiteral("1"), QStringLiteral("b"), QStringLiteral("HP"));
    Add(1, 9003, 5, QStringLiteral("1"), QStringLiteral("c"), QStringLiteral("Epson"));
    CSysCsParam p(Db(), 1);
    QList<CSysCsParam> rows;
    EXPECT_EQ(p.LoadSorted(9003, 5, &rows, QStringLiteral("HP")), 1);
    // value(0) gives a default record when the list is empty, so a load that found nothing fails
    // the comparison instead of reading past the end.
    EXPECT_EQ(rows.value(0).CsVal, QStringLiteral("b"));
    rows.clear();
    EXPECT_EQ(p.LoadSorted(9003, 5, &rows, QString()), 1);
    EXPECT_EQ(rows.value(0).CsVal, QStringLiteral("a"));
    // A null list is allowed when only the count is wanted.
    EXPECT_EQ(p.LoadSortedAll(9003, 5, nullptr), 3);

    // Removes row a alone, because an empty printer name is a filter like any other; b and c
    // remain, hence 2.
    ASSERT_TRUE(p.Delete(9003, 5, QString()));
    EXPECT_EQ(p.LoadList(9003, 5), 2);
    // Works on the whole of Cs 9003 without a CsN, but for HP only, which leaves the Epson row.
    ASSERT_TRUE(p.DeleteGroup(9003, QStringLiteral("HP")));
    EXPECT_EQ(p.LoadList(9003, 5, std::nullopt, &rows), 1);
    // LoadList fills the record itself as well as the list.
    EXPECT_EQ(p.LPO, QStringLiteral("Epson"));
    // Without a printer argument the delete covers the rows of every printer.
    ASSERT_TRUE(p.Delete(9003, 5));
    EXPECT_EQ(p.LoadList(9003, 5), 0);
}

TEST_P(SysCsParamTest, LoadersReadInTheirOrdersAndKeepTheRecordWhenNothingMatches)
{
    // The rows go in out of order on purpose: a loader that returned them as inserted would fail
    // below.
    Add(0, 20, 2, QStringLiteral("b"), QStringLiteral("2"));
    Add(0, 20, 1, QStringLiteral("b"), QStringLiteral("9"));
    Add(0, 20, 1, QStringLiteral("a"), QStringLiteral("5"));
    Add(0, 20, 1, QStringLiteral("b"), QStringLiteral("1"));
    Add(0, 21, 1, QStringLiteral("x"), QStringLiteral("x"));
    CSysCsParam p(Db());
    QList<CSysCsParam> rows;
    EXPECT_EQ(p.LoadGroup(20, &rows), 4);
    // Sorted by CsN, then name, then value: b=1 comes before b=9 although it was inserted later,
    // and the row with CsN 2 comes last.
    EXPECT_EQ(Values(rows), QStringList({QStringLiteral("20/1/a=5@"), QStringLiteral("20/1/b=1@"),
                                         QStringLiteral("20/1/b=9@"), QStringLiteral("20/2/b=2@")}));
    rows.clear();
    EXPECT_EQ(p.LoadSorted(20, 1, &rows), 3);
    EXPECT_EQ(Values(rows).first(), QStringLiteral("20/1/a=5@"));

    // Marker contents: a load that finds nothing must leave them alone, while the next one that
    // finds rows overwrites them.
    p.Set(1, 2, QStringLiteral("kept"), QStringLiteral("kept"));
    EXPECT_EQ(p.Load(99, 0), 0);
    EXPECT_EQ(p.CsNa, QStringLiteral("kept"));
    EXPECT_EQ(p.Load(20, 1), 3);
    EXPECT_EQ(p.Cs, 20);

    // The values fill the question marks in order. Of the four rows in group 20 only b=9 escapes
    // the condition, and group 21 is not touched.
    ASSERT_TRUE(p.DeleteWhere(QStringLiteral("Where Cs=? And CsVal<>?"), QString(), {20, QStringLiteral("9")}));
    EXPECT_EQ(p.LoadGroup(20, nullptr), 1);
    EXPECT_EQ(p.LoadGroup(21, nullptr), 1);

    QList<CSysCsParam> copy{p, p};
    copy[0].Set(30, 1, QStringLiteral("n"), QStringLiteral("v"));
    copy[1].Set(30, 2, QStringLiteral("n"), QStringLiteral("v"));
    ASSERT_TRUE(CSysCsParam::InsertAll(copy, Db()));
    EXPECT_EQ(p.LoadGroup(30, nullptr), 2);
}

TEST_P(SysCsParamTest, PrinterListSetsTheCurrentPrinter)
{
    CSysCsParam p(Db());
    QStringList names{QStringLiteral("before")};
    KxContext().SetPrinterName(QStringLiteral("gone"));
    // An empty table leaves the caller's list as it was but still clears the current printer, so
    // this call is more than a query.
    EXPECT_EQ(CSysCsParam::GetValueList(Db(), &names), 0);
    EXPECT_EQ(names, QStringList{QStringLiteral("before")});
    EXPECT_TRUE(KxContext().GetPrinterName().isEmpty());

    Add(0, 4001, 1, QString(), QStringLiteral("乙打印机"));
    Add(0, 4001, 2, QString(), QStringLiteral("甲打印机"));
    names.clear();
    KxContext().SetPrinterName(QStringLiteral("gone"));
    // A null connection must reach the same rows. The current printer "gone" is not among them, so
    // the first name read takes its place.
    EXPECT_EQ(CSysCsParam::GetValueList(nullptr, &names), 2);
    EXPECT_EQ(names, QStringList({QStringLiteral("乙打印机"), QStringLiteral("甲打印机")}));
    EXPECT_EQ(KxContext().GetPrinterName(), QStringLiteral("乙打印机"));

    KxContext().SetPrinterName(QStringLiteral("甲打印机"));
    // Blanks, tab and line end around the name are ignored in the comparison, and counting leaves
    // the current printer unchanged.
    EXPECT_EQ(CSysCsParam::CountValue(Db(), QStringLiteral(" 甲打印机\t\n")), 1);
    EXPECT_EQ(KxContext().GetPrinterName(), QStringLiteral("甲打印机"));
    EXPECT_EQ(CSysCsParam::CountValue(Db(), QStringLiteral("丙")), 0);
    // The context outlives this test, so the printer name is cleared for whatever runs next.
    KxContext().SetPrinterName(QString());
}

TEST_P(SysCsParamTest, AnOldTableGetsThePrinterColumn)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table SYSCSTAB")));
    // The layout without the LPO column, holding one row that must survive the upgrade.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table SysCsTab(Cs Long,CsN Long,CsNa Char(255),CsVal Char(255))")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(0,0,'日志开关','1')")));
    CSysCsParam p(Db());
    // Starts as true so that the false expected below can only come from EnsureTable: adding a
    // column does not count as creating the table.
    bool created = true;
    EXPECT_TRUE(p.EnsureTable(&created));
    EXPECT_FALSE(created);
    EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("SysCsTab"), QStringLiteral("LPO")));
    ASSERT_EQ(p.Load(0, 0), 1);
    EXPECT_EQ(p.CsVal, QStringLiteral("1"));
    EXPECT_TRUE(p.LPO.isEmpty());
    // A second run finds nothing left to add and must succeed all the same.
    EXPECT_TRUE(p.EnsureTable(&created));
    EXPECT_FALSE(created);

    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table SYSPRTCS")));
    // Here created is still false from the call before, so true has to be written by this one.
    EXPECT_TRUE(CSysCsParam(Db(), 1).EnsureTable(&created));
    EXPECT_TRUE(created);
    EXPECT_TRUE(Db()->TableExists(QStringLiteral("SYSPRTCS")));
}

TEST_P(SysCsParamTest, AMissingTableIsReportedNotTakenForNoRows)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table SYSPRTCS")));
    CScriptedPrompt prompt;
    // One message belongs to the insert and one to the load. Load returns 0 for a missing table
    // just as for no rows, so the message is the only thing that tells the two apart.
    prompt.ExpectMessage(QStringLiteral("执行下列SQL语句时出错！"), IDOK);
    prompt.ExpectMessage(QStringLiteral("执行下列SQL语句时出错！"), IDOK);
    CSysCsParam p(Db(), 1);
    p.Set(1, 1, QStringLiteral("n"), QStringLiteral("v"));
    EXPECT_FALSE(p.Insert());
    EXPECT_EQ(p.Load(1, 1), 0);
    prompt.Verify();
}

KX_INSTANTIATE_BACKENDS(SysCsParamTest);

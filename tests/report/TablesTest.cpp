// The report sheet in the tables of a data file, on every back end.

#include "ReportTestText.h"
#include "ReportFixture.h"

namespace {


// Holds no state of its own. The separate name is what the macro at the end needs to run these
// tests once for each back end; Db(), Store and Rows come from the base.
class ReportTablesTest : public ReportDbTest
{
};

// Nothing is created here before the checks, so the tables must already be there when the fixture
// hands over its database.
TEST_P(ReportTablesTest, NewDataFileGetsTheEightTables)
{
    for (const char* t : {"bbInfo", "bbInfo1", "bbInfo2", "bbInfo3", "bbInfo4", "bbInfo5", "bbInfo6", "bbInfo7"})
        EXPECT_TRUE(Db()->TableExists(QString::fromLatin1(t))) << t;
    EXPECT_FALSE(Db()->TableExists(QStringLiteral("bbInfotmp")));
    int width = 0;
    // The width is compared on a server only; a file back end just has to have the column.
    ASSERT_TRUE(Db()->ColumnExists(QStringLiteral("bbInfo6"), QStringLiteral("HDO"), &width));
    if (IsServer()) {
        EXPECT_EQ(width, 14);
    }
    // A second opening changes nothing.
    EXPECT_TRUE(CreateOrUpgradeReportTables(Db()));
}

TEST_P(ReportTablesTest, SheetRoundTripsWithNegatedCountsQuotesAndScriptChunks)
{
    // Cells lie row by row: with 3 rows and 2 columns, index 3 is the second cell of the second
    // row and index 5 the last cell. S separates the parts of a cell's text, so cell 0 gets two
    // filled parts and an empty third one.
    CKxbbData s = MakeSheet(3, 2);
    s.arrCellText[0] = QStringLiteral("it's") + S + QStringLiteral("a+'b'") + S;
    s.arrRowHeight = {50, 60, 70};
    s.arrColWidth = {200, 300};
    s.arrBkColor[3] = 0xFF;
    s.arrNumFormat[1] = {-1, 0};
    s.arrLineStyle[4] = {2, 0};
    s.arrColBreak = {1};
    s.bIsRowFirst = 2;
    s.sizePaper = {2970, 2100};
    QString script;
    // 58 letters and two blanks make 60 characters, which are stored in pieces of 27, 27 and 6.
    // The last piece is "cdef" and the two blanks.
    for (int i = 0; i < 58; ++i)
        script += QChar('a' + i % 26);
    script += QStringLiteral("  "); // trailing blanks survive
    s.strConsolidation = script;
    Store(s, 7);

    // The tables hold the counts negated, -3 and -2, while loading gives back 3 and 2. Code that
    // reads bbInfo directly has to allow for the sign.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select nRowNum From bbInfo Where nNo=7")), -3);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select nColNum From bbInfo Where nNo=7")), -2);
    // An array of lists, one for each selected column, hence the size of 1. Ordering by ny brings
    // the pieces back in script order.
    QStringList chunks[1];
    Db()->QueryStringColumns(QStringLiteral("Select sValue From bbInfo4 Where nNo=7 And sFlg='7' Order By ny"), chunks, 1);
    ASSERT_EQ(chunks[0].size(), 3);
    // Each stored piece ends in a blank and the character 15, so the script's own trailing blanks
    // are not the last characters in the column.
    const QString end = QStringLiteral(" ") + QChar(15);
    EXPECT_EQ(chunks[0][0], script.left(27) + end);
    EXPECT_EQ(chunks[0][1], script.mid(27, 27) + end);
    EXPECT_EQ(chunks[0][2], script.mid(54) + end);
    // The pattern is bound as a parameter, so the quote in it needs no escaping in the statement.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From bbInfo5 Where sValue Like ?"), QString(),
                             {QStringLiteral("%'%")}),
              0)
        << "a quote is stored as the character 15";

    CKxbbData back;
    ASSERT_TRUE(back.LoadFromTables(nullptr, 7, QString(), false, Db()));
    EXPECT_EQ(back.nRowNum, 3);
    EXPECT_EQ(back.nColNum, 2);
    EXPECT_EQ(back.arrCellText[0], s.arrCellText[0]);
    EXPECT_EQ(back.arrCellText[5], S + S) << "a cell without rows has two separators";
    EXPECT_EQ(back.strConsolidation, script);
    EXPECT_EQ(back.sizePaper, (KxIntPair{2970, 2100}));
    EXPECT_EQ(back.arrRowHeight, s.arrRowHeight);
    EXPECT_TRUE(back.IsSameLook(s)) << "look as stored";
    EXPECT_EQ(back.arrColBreak, s.arrColBreak);
}

// The stored form keeps a quote as the character 15: a cell holding that character is refused
// rather than stored and given back as a quote.
TEST_P(ReportTablesTest, ACellHoldingTheQuoteMarkIsRefusedNotChanged)
{
    // A good sheet is stored first, so that the load at the end can show that the refused save
    // left it as it was.
    CKxbbData s = MakeSheet(3, 2);
    s.arrCellText[0] = QStringLiteral("it's") + S + S;
    Store(s, 7);
    CKxbbData changed = s;
    changed.arrCellText[0] = QStringLiteral("a") + QChar(15) + QStringLiteral("b") + S + S;
    CScriptedPrompt prompt;
    // The message names the cell as a user sees it: index 0 is A1.
    prompt.ExpectMessage(QStringLiteral("单元格A1的内容含有不能保存的字符"), IDOK);
    {
        // Commit is not called, and the block ends the transaction object before the sheet is read
        // back.
        CKxTransaction tx(Db());
        ASSERT_TRUE(tx.IsActive());
        EXPECT_FALSE(changed.SaveAllToTables(nullptr, 7, QString(), false, Db()));
    }
    prompt.Verify();
    CKxbbData back;
    ASSERT_TRUE(back.LoadFromTables(nullptr, 7, QString(), false, Db()));
    EXPECT_EQ(back.arrCellText[0], s.arrCellText[0]);
}

TEST_P(ReportTablesTest, DefaultLookWritesNoLookRowAndUnchangedSaveWritesOnlyValues)
{
    // A sheet straight from MakeSheet has the default look, so bbInfo4 gets no row for it.
    CKxbbData s = MakeSheet(2, 2);
    Store(s, 1);
    EXPECT_EQ(Rows(QStringLiteral("bbInfo4")), 0);

    CKxbbData loaded;
    // Nothing is stored for sub-report 3 yet, but loading with its number still adds a third
    // separator. The text then has the parts 0 to 3, and part 3 is the sub-report's own value.
    ASSERT_TRUE(loaded.LoadFromTables(nullptr, 1, QStringLiteral("3"), false, Db()));
    EXPECT_EQ(loaded.arrCellText[0], S + S + S) << "a sub-report adds its part";
    // The copy is the state to compare with, so it has to be taken before the edit below. Only
    // part 3 of cell 0 then differs.
    CKxbbData saved = loaded;
    saved.varList = loaded.varList;
    loaded.arrCellText[0] = S + S + S + QStringLiteral("12");
    // Rows of the master tables would come back if they were written.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From bbInfo3")));
    CKxTransaction tx(Db());
    ASSERT_TRUE(loaded.SaveChangedToTables(nullptr, saved, true, 1, QStringLiteral("3"), Db()));
    ASSERT_TRUE(tx.Commit());
    // bbInfo3 was emptied before the save, so a count of 0 shows that the master's part was not
    // written again.
    EXPECT_EQ(Rows(QStringLiteral("bbInfo3")), 0);
    EXPECT_EQ(Rows(QStringLiteral("bbInfo6"), QStringLiteral("Where nNo=1 And sSubNo='3'")), 1);
    EXPECT_EQ(Db()->QueryStringAndCount(QStringLiteral("rtrim(sValue) From bbInfo6 Where nNo=1")), QStringLiteral("12"));
}

TEST_P(ReportTablesTest, SubReportValuesKeepQuotesAndBelongToTheirUnit)
{
    // Two units store values for the same sub-report but in different cells. The position is
    // column, then row: {1, 0} is index 1 in this sheet of one row.
    CKxbbData s = MakeSheet(1, 2);
    Store(s, 2);
    StoreValues(2, QStringLiteral("1"), QStringLiteral("01"), {{{0, 0}, QStringLiteral("O'Neil")}});
    StoreValues(2, QStringLiteral("1"), QStringLiteral("02"), {{{1, 0}, QStringLiteral("5")}});
    CKxbbData a;
    const QString unit = QStringLiteral("01");
    ASSERT_TRUE(a.LoadFromTables(&unit, 2, QStringLiteral("1"), false, Db()));
    EXPECT_EQ(CKxbbData::GetPart(a.arrCellText[0], 3), QStringLiteral("O'Neil"));
    // The 5 in this cell belongs to unit 02, so loading for unit 01 must leave the part empty.
    EXPECT_EQ(CKxbbData::GetPart(a.arrCellText[1], 3), QString());
}

TEST_P(ReportTablesTest, PeriodOfASubReportFollowsTheLevelNames)
{
    CKxbbData s = MakeSheet(1, 1);
    Store(s, 3);
    // An ASSERT inside a lambda leaves only the lambda; the test itself goes on after a failed
    // insert.
    auto name = [&](const QString& sub, const QString& na) {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(3,?,?,'')"),
                                  QString(), {sub, na}));
    };
    name(QStringLiteral("2"), QString::fromUtf8("月"));
    name(QStringLiteral("13"), QString::fromUtf8("月"));
    name(QStringLiteral("101"), QString::fromUtf8("月"));
    name(QStringLiteral("401"), QString::fromUtf8("一季"));
    name(QStringLiteral("202"), QString::fromUtf8("下半年"));
    name(QStringLiteral("9"), QString::fromUtf8("其他"));
    name(QStringLiteral("2004"), QString::fromUtf8("年"));
    name(QStringLiteral("2004\\5"), QString::fromUtf8("月"));
    // The name decides how a number is read: 2 as a month is 202602, 401 as the first quarter ends
    // in 202603 and 202 as the second half-year in 202612. Month 101 falls in the next year,
    // 202701, while 13 gives nothing. In 2004\5 the month comes from the last level, and the 2004
    // does not supply the year. 77 has no row, so its period is empty.
    const struct
    {
        const char* sub;
        const char* period;
    } cases[] = {{"2", "202602"},    {"13", ""},       {"101", "202701"}, {"401", "202603"},
                 {"202", "202612"},  {"9", ""},        {"2004\\5", "202605"}, {"77", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(CKxbbData::GetSubReportPeriod(Db(), 3, QString::fromLatin1(c.sub)), QString::fromLatin1(c.period))
            << c.sub;
    }
}

TEST_P(ReportTablesTest, OldFileIsUpgradedWithHashedPasswords)
{
    // A data file of the old layout: numeric sub-report numbers, positive counts, plain passwords.
    for (const char* t : {"bbInfo", "bbInfo6", "bbInfo7"})
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table %1").arg(QLatin1String(t))));
    // bbInfo and bbInfo6 are put back in their old shape, but bbInfo7 stays dropped, so the
    // upgrade has to create it. The two texts differ only in the integer type.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table bbInfo(nNo Long,sNa Char(60),sCopyRight Char(10),"
                                             "sWritePsd Char(20),sReadPsd Char(20),nRowNum Long,nColNum Long)"),
                              QStringLiteral("Create Table bbInfo(nNo INT,sNa Char(60),sCopyRight Char(10),"
                                             "sWritePsd Char(20),sReadPsd Char(20),nRowNum INT,nColNum INT)")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table bbInfo6(nNo Long,nSubNo Long,nx Long,ny Long,sValue char(250))"),
                              QStringLiteral("Create Table bbInfo6(nNo INT,nSubNo INT,nx INT,ny INT,sValue char(250))")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into bbInfo Values(1,'表','Kxbb-> 1.0','Secret','',2,3)")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into bbInfo6 Values(1,4,1,1,'8')")));
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QString::fromUtf8("报表的多级化"));
    ASSERT_TRUE(CreateOrUpgradeReportTables(Db()));
    prompt.Verify();
    // The upgrade negates the old count 2. The value row of sub-report 4 also gets a catalogue row
    // in bbInfo7, with the number as text and a month's name.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select nRowNum From bbInfo Where nNo=1")), -2);
    EXPECT_EQ(Db()->QueryStringAndCount(QStringLiteral("rtrim(sNa) From bbInfo7 Where nNo=1 And sSubNo='4'")),
              QString::fromUtf8("月"));
    EXPECT_EQ(Db()->QueryStringAndCount(QStringLiteral("rtrim(HDO) From bbInfo6 Where nNo=1")), QString());
    const QString stored = Db()->QueryStringAndCount(QStringLiteral("rtrim(sWritePsd) From bbInfo Where nNo=1"));
    EXPECT_NE(stored, QStringLiteral("Secret"));
    // The check ignores case: "sEcReT" matches the old password "Secret".
    EXPECT_TRUE(CKxbbData::CheckPassword(stored, QStringLiteral("sEcReT")));
    // The next opening finds nothing to do and keeps the counts negative.
    ASSERT_TRUE(CreateOrUpgradeReportTables(Db()));
    // Negating once more would turn -2 back into 2, so the upgrade must recognise a file it has
    // already converted.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select nRowNum From bbInfo Where nNo=1")), -2);
}

KX_INSTANTIATE_BACKENDS(ReportTablesTest);

} // namespace

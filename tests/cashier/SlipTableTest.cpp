// The cashier's document table: creation and upgrade, numbering, the number length, saving,
// changing, deleting, review and the journal rows, on every back end.

#include "SlipFixture.h"

#include "AccountingPeriods.h"
#include "CopyDatabaseTable.h"
#include "KxContext.h"
#include "KxTransaction.h"
#include "NewDataFile.h"
#include "SysCsParam.h"

// SlipTest does all the set-up. The empty class gives the TEST_P cases below a suite name of their
// own, which KX_INSTANTIATE_BACKENDS takes to run them on the back ends.
class SlipTableTest : public SlipTest
{
};

// Plain TEST, not TEST_P: these helpers are called without a database, so one run is enough
// whatever the back end.
TEST(SlipKindTest, NamesWaysAndNoteCounts)
{
    // Way 4 of kind 0 and way 2 of kind 1 have no name and give an empty string. Kind 5 is named
    // even with way 3, and kind 2 with way -1 gets a name that covers both directions.
    EXPECT_EQ(GetSlipTypeName(0, 4), QString());
    EXPECT_EQ(GetSlipTypeName(1, 2), QString());
    EXPECT_EQ(GetSlipTypeName(5, 3), QStringLiteral("汇款单"));
    EXPECT_EQ(GetSlipTypeName(0, 2), QStringLiteral("电汇凭证"));
    EXPECT_EQ(GetSlipTypeName(1, 0), QStringLiteral("现金支票"));
    EXPECT_EQ(GetSlipTypeName(2, -1), QStringLiteral("收付款单据"));
    QList<int> codes;
    // The return value is the number of ways. The codes come in list order, not numeric order, so
    // a position in the list must be turned into a code through this list and not used as the code
    // itself.
    EXPECT_EQ(GetWayList(-1, &codes, nullptr), 6);
    EXPECT_EQ(codes, (QList<int>{5, 2, 3, 1, 0, 4}));
    EXPECT_EQ(GetWayList(3, &codes, nullptr), 0);
    EXPECT_EQ(GetWayList(6, &codes, nullptr), 0);
    EXPECT_EQ(GetWayName(6, 0), QString());
    // Only the whole name matches: the first character of a valid name gives -1, not the way that
    // starts with it.
    EXPECT_EQ(FindWayCode(0, QStringLiteral("电汇")), 2);
    EXPECT_EQ(FindWayCode(0, QStringLiteral("电")), -1);
    EXPECT_EQ(GetPartyLabel(2, -1), QStringLiteral("付收款人"));
    EXPECT_EQ(GetAccountLabel(2, 0), QStringLiteral("收款账户"));
    EXPECT_EQ(GetPartyFields(1), 3);
    EXPECT_EQ(GetSummaryCaption(9), QStringLiteral("款项来源"));

    // Denominations are in fen, so 200 is 2 yuan and 50 is 5 jiao. A value that is no single note
    // or coin, such as 15 or 250, and a negative one give the "unknown" name, while 0 still gets a
    // text.
    EXPECT_EQ(GetDenominationName(15), QStringLiteral("未知"));
    EXPECT_EQ(GetDenominationName(250), QStringLiteral("未知"));
    EXPECT_EQ(GetDenominationName(-5), QStringLiteral("未知"));
    EXPECT_EQ(GetDenominationName(200), QStringLiteral("2元"));
    EXPECT_EQ(GetDenominationName(0), QStringLiteral("0分"));
    EXPECT_EQ(GetDenominationName(50), QStringLiteral("5角"));
    // One slot for each of the 13 denominations from 1 fen to 10000 fen in rising order: slot 5 is
    // 50 fen and slot 12 is 10000 fen. The text has one "denomination, tab, count" line per slot
    // in use, smallest first; empty slots are left out.
    QList<int> counts(13, 0);
    counts[12] = 3;
    counts[5] = 2;
    const QString text = FormatNoteCounts(counts);
    EXPECT_EQ(text, QStringLiteral("50\t2\n10000\t3"));
    QList<int> back;
    // The result is 13, the number of slots, and not the four lines read. The list passed in is
    // empty and comes back with a slot for every denomination.
    EXPECT_EQ(ParseNoteCounts(text + QStringLiteral("\n7\t9\n50\t4"), &back), 13);
    counts[5] = 4; // a later line wins, an unknown denomination is ignored
    EXPECT_EQ(back, counts);
    // A list without the full 13 slots cannot be matched to denominations and gives an empty text,
    // not a partial one.
    EXPECT_EQ(FormatNoteCounts(QList<int>{1, 2}), QString());
    counts[6] = 1;
    counts[7] = 2;
    EXPECT_DOUBLE_EQ(SumNoteCounts(counts, 100, false), 3);
    EXPECT_DOUBLE_EQ(SumNoteCounts(counts, 100, true), 5);
    // With 0 as the second argument all denominations count, and the sum is in yuan: 3 x 100, plus
    // 4 x 0.5, plus 1 x 1 and 2 x 2, which makes 307.
    EXPECT_DOUBLE_EQ(SumNoteCounts(counts, 0, true), 300 + 2 + 5);
}

TEST(SlipKindTest, DisplayNumbersAndDirection)
{
    CYsMoneyRecord r;
    r.LB = 1;
    r.Fs = 1;
    r.DH = QStringLiteral("00000012");
    // For a cheque the display number is a one-character mark for the way followed by the stored
    // number. ParseDisplayNumber is the reverse: it takes the mark off the text in place and
    // reports the way.
    EXPECT_EQ(r.GetDisplayNumber(), QStringLiteral("转00000012"));
    QString text = QStringLiteral("转00000012");
    // Neither outcome of the parse yields -2, so the checks below show that the way was really
    // written.
    int way = -2;
    EXPECT_TRUE(r.ParseDisplayNumber(1, &way, text));
    EXPECT_EQ(way, 1);
    EXPECT_EQ(text, QStringLiteral("00000012"));
    text = QStringLiteral("00000012");
    // A number without its mark is refused, the way becomes -1 and the text is emptied, so a
    // caller that still needs the typed text has to keep a copy before the call.
    EXPECT_FALSE(r.ParseDisplayNumber(1, &way, text));
    EXPECT_EQ(way, -1);
    EXPECT_TRUE(text.isEmpty());
    r.LB = 6;
    EXPECT_EQ(r.GetDisplayNumber(), r.DH);
    // Kind 2 is listed with both ways because its sign turns with the way: way 0 gives 1 and way 1
    // gives -1.
    const struct
    {
        int kind, way, direction;
    } cases[] = {{2, 1, -1}, {2, 0, 1}, {3, 0, 1}, {4, 0, 1}, {6, 0, 1}, {0, 2, -1}, {1, 0, -1}, {5, 0, -1}};
    for (const auto& c : cases) {
        r.LB = c.kind;
        r.Fs = c.way;
        EXPECT_EQ(r.GetDirection(), c.direction) << c.kind << '/' << c.way;
    }
    CYsMoneyRecord a, b;
    // Amounts are compared with a tolerance, so a difference of 1e-7 still counts as equal, while
    // a differing text field makes the records unequal.
    b.My = 1e-7;
    EXPECT_TRUE(a == b);
    b.K[3] = QStringLiteral("x");
    EXPECT_TRUE(a != b);
}

TEST_P(SlipTableTest, OldTablesAreUpgradedNewOnesIndexed)
{
    // SetUp has already made the table in its present layout. It has to go before one in the old
    // layout can take its name.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table YsMoney")));
    // The old layout has two-character periods, the accounts in KNO0 and KNO1, and no columns for
    // kind, way, typ or PSD.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table YsMoney(DH Char(10),T Char(8),TT Char(2),RN Long,Mry Char(100),"
                                             "KNO0 Char(30),KNO1 Char(30),My Double,MNO0 Char(10),MNO1 Char(10),"
                                             "OPNO0 Char(3),OPNO1 Char(3),KTT Char(2),CER Char(11),PR Long)")));
    // The first row has an account and a voucher, the second has neither, so the upgrade is
    // checked on filled and on empty values.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into YsMoney(DH,T,TT,RN,Mry,KNO0,KNO1,My,MNO0,MNO1,OPNO0,OPNO1,KTT,"
                                             "CER,PR) Values('00001','20050310','03',0,'a','101','9x',5,'1','2','101',"
                                             "'','03','记0001',0)")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into YsMoney(DH,T,TT,RN,Mry,KNO0,KNO1,My,MNO0,MNO1,OPNO0,OPNO1,KTT,"
                                             "CER,PR) Values('00002','20050410','04',0,'b','','',6,'1','2','101','',"
                                             "'','',0)")));
    ASSERT_TRUE(UpgradeYsMoneyTable(Db()));
    // The month alone is widened with the year: '03' in a document dated 20050310 becomes 200503.
    // An empty KTT stays empty and does not turn into a bare year, which would look like a voucher
    // link.
    EXPECT_EQ(Column(QStringLiteral("Select Rtrim(TT) From YsMoney Order By DH")), QStringLiteral("200503,200504"));
    EXPECT_EQ(Column(QStringLiteral("Select Rtrim(KTT) From YsMoney Order By DH")), QStringLiteral("200503,"));
    EXPECT_EQ(Column(QStringLiteral("Select Rtrim(K0) From YsMoney Order By DH")), QStringLiteral("101,"));
    // Rows from before the columns existed count as kind 0, way 0 and typ 1.
    EXPECT_EQ(Column(QStringLiteral("Select Rtrim(LB) From YsMoney Order By DH")), QStringLiteral("0,0"));
    EXPECT_EQ(Column(QStringLiteral("Select typ From YsMoney Order By DH")), QStringLiteral("1,1"));
    // The account has moved to K0, checked above, and the old column is gone, so code may not read
    // KNO0 after an upgrade.
    EXPECT_FALSE(Db()->ColumnExists(QStringLiteral("YsMoney"), QStringLiteral("KNO0")));
    int width = 0;
    EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("YsMoney"), QStringLiteral("PSD"), &width));
    EXPECT_GE(width, 40);
    EXPECT_EQ(Column(QStringLiteral("Select Rtrim(Fs) From YsMoney Order By DH")), QStringLiteral("0,0"));
    EXPECT_TRUE(Db()->IndexExists(QStringLiteral("YsMoney"), QStringLiteral("YsMoney1")));
    // A second run finds nothing to do.
    ASSERT_TRUE(UpgradeYsMoneyTable(Db()));
    EXPECT_EQ(Column(QStringLiteral("Select Rtrim(TT) From YsMoney Order By DH")), QStringLiteral("200503,200504"));
    // The upgraded book saves a slip (which writes the way) and numbers after the old ones.
    MustSave(Slip(0, 2, "20050315", "00003"));
    EXPECT_EQ(Column(QStringLiteral("Select Rtrim(Fs) From YsMoney Order By DH")), QStringLiteral("0,0,2"));
    const QString all;
    EXPECT_EQ(CYsMoneyRecord::NextNumber(&all, 0, -1, QStringLiteral("20050320"), Db()), QStringLiteral("00004"));

    // An empty old table keeps its two-character periods.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table OldSlips(DH Char(10),TT Char(2),KTT Char(2),My Double)")));
    ASSERT_TRUE(UpgradeYsMoneyTable(Db(), QStringLiteral("OldSlips")));
    EXPECT_TRUE(Db()->ColumnExists(QStringLiteral("OldSlips"), QStringLiteral("TT"), &width));
    EXPECT_EQ(width, 2);
}

// The number check and the next number read one kind and way over every unit; a book made
// before their index gets it when its table is upgraded at opening, and still saves.
TEST_P(SlipTableTest, NumberReadsHaveTheirIndexAlsoInAnOlderBook)
{
    const QString table = QStringLiteral("YsMoney");
    const QString index = QStringLiteral("YsMoney1");
    EXPECT_TRUE(Db()->IndexExists(table, index)) << "a new book";
    // Saved before the index is dropped: the refusal of the same number further down shows that
    // the rows outlive the rebuilding.
    MustSave(Slip(1, 1, "20050301", "00000012"), QStringLiteral("01"));
    // Dropping the index puts the book in the state of one made before the index existed.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Index YsMoney1 On YsMoney")));
    bool ok = false;
    // The false result alone could also mean that the lookup failed. The ok flag tells "no such
    // index" from "could not be read".
    EXPECT_FALSE(Db()->IndexExists(table, index, &ok));
    EXPECT_TRUE(ok);
    ASSERT_TRUE(LedgerCashier()->CreateTables(Db()));
    EXPECT_TRUE(Db()->IndexExists(table, index));
    ASSERT_TRUE(LedgerCashier()->CreateTables(Db())) << "a second opening finds it there";

    // The plans are taken of these texts and not of the statements the engine runs, so a change to
    // the engine's number reads has to be repeated here to keep the test meaningful.
    const QString check = QStringLiteral("Select Count(*) From YsMoney Where LB='1' And Fs='1' And Left(TT,4)='2005' "
                                         "And DH='00000012'");
    // No year condition here, unlike the cheque's: the deposit slip's next number is asked for
    // below with an empty date, which reads all years.
    const QString nextDepositSlip = QStringLiteral("Select Count(*),Max(DH) From YsMoney Where LB='4' And Fs='0'");
    const QString nextCheque = QStringLiteral("Select Max(DH) From YsMoney Where LB='1' And Fs='1' And Left(TT,4)='2005'");
    for (const QString& sql : {check, nextDepositSlip, nextCheque}) {
        const QString plan = QueryPlan(sql);
        if (IsServer()) {
            EXPECT_TRUE(plan.contains(QStringLiteral("Index"), Qt::CaseInsensitive)
                        && plan.contains(QStringLiteral("ix_ysmoney__ysmoney1"), Qt::CaseInsensitive))
                << plan.toStdString();
        } else {
            // SEARCH, as opposed to SCAN, means the index is used to find the rows, with both LB
            // and Fs bound. The two parts are matched separately because SQLite may put COVERING
            // before INDEX, and the bracket is left open for further columns.
            EXPECT_TRUE(plan.contains(QStringLiteral("SEARCH YsMoney USING "))
                        && plan.contains(QStringLiteral("INDEX ix_YsMoney__YsMoney1 (LB=? AND Fs=?")))
                << plan.toStdString();
        }
    }

    // Numbers are still checked over every unit, and the next ones read.
    EXPECT_EQ(Save(Slip(1, 1, "20050305", "00000012"), QStringLiteral("02")), QStringLiteral("该单号已被使用！"));
    MustSave(Slip(1, 1, "20050305", "00000013"), QStringLiteral("02"));
    MustSave(Slip(4, 0, "20050305", "00000007"), QStringLiteral("01"));
    const QString unit02 = QStringLiteral("02");
    // Unit 02 has no deposit slip of its own; 00000008 follows unit 01's 00000007.
    EXPECT_EQ(CYsMoneyRecord::NextNumber(&unit02, 4, 0, QString(), Db()), QStringLiteral("00000008"));
    EXPECT_EQ(CYsMoneyRecord::NextNumber(&unit02, 1, 1, QStringLiteral("20050306"), Db()), QStringLiteral("00000014"));
}

TEST_P(SlipTableTest, NumbersRunPerKindWayAndYear)
{
    const QString all;
    // With nothing saved yet the first number shows each kind's width: five digits for kind 0,
    // eight for cheques and ten for kind 6.
    EXPECT_EQ(CYsMoneyRecord::NextNumber(&all, 0, -1, QStringLiteral("20050301"), Db()), QStringLiteral("00001"));
    EXPECT_EQ(CYsMoneyRecord::NextNumber(&all, 1, 0, QStringLiteral("20050301"), Db()), QStringLiteral("00000001"));
    EXPECT_EQ(CYsMoneyRecord::NextNumber(&all, 6, 0, QStringLiteral("20050301"), Db()), QStringLiteral("0000000001"));
    MustSave(Slip(0, 0, "20050301", "00099"));
    // The number is raised as a number and padded again, so 00099 gives 00100 and the width stays
    // at five.
    EXPECT_EQ(CYsMoneyRecord::NextNumber(&all, 0, -1, QStringLiteral("20050302"), Db()), QStringLiteral("00100"));
    // The four ways of kind 0 share one series.
    EXPECT_EQ(Save(Slip(0, 2, "20050302", "00099")), QStringLiteral("该单号已被使用！"));
    // Another year starts again; an empty date reads every year.
    EXPECT_EQ(CYsMoneyRecord::NextNumber(&all, 0, -1, QStringLiteral("20060101"), Db()), QStringLiteral("00001"));
    MustSave(Slip(0, 0, "20040301", "00500"));
    // Without a date the largest number of all years counts: 00500 from 2004 beats 00099 from
    // 2005.
    EXPECT_EQ(CYsMoneyRecord::NextNumber(&all, 0, -1, QString(), Db()), QStringLiteral("00501"));
    // A series at its end gives its last number, which is used.
    MustSave(Slip(0, 0, "20050303", "99999"));
    const QString next = CYsMoneyRecord::NextNumber(&all, 0, -1, QStringLiteral("20050304"), Db());
    EXPECT_EQ(next, QStringLiteral("99999"));
    EXPECT_EQ(Save(Slip(0, 0, "20050304", "99999")), QStringLiteral("该单号已被使用！"));
    EXPECT_EQ(Numbers(0), QStringLiteral("00500,00099,99999"));

    // Cheques: per way, over every unit, and per year.
    MustSave(Slip(1, 0, "20050301", "00000001"), QStringLiteral("01"));
    // The same number in the same unit and month is accepted because way 1 is a series apart from
    // way 0.
    MustSave(Slip(1, 1, "20050301", "00000001"), QStringLiteral("01"));
    EXPECT_EQ(Save(Slip(1, 0, "20050305", "00000001"), QStringLiteral("02")), QStringLiteral("该单号已被使用！"));
    const QString unit02 = QStringLiteral("02");
    EXPECT_EQ(CYsMoneyRecord::NextNumber(&unit02, 1, 0, QStringLiteral("20050305"), Db()), QStringLiteral("00000002"));
    MustSave(Slip(1, 0, "20060105", "00000001"), QStringLiteral("02"));

    // A number that could not be read is no number, not the first one.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Alter Table YsMoney Rename To YsMoneyGone")));
    // The table is renamed so that the read fails. A caller must therefore treat an empty result
    // as an error, since 00000001 would look like a fresh series.
    EXPECT_EQ(CYsMoneyRecord::NextNumber(&all, 1, 0, QStringLiteral("20050305"), Db()), QString());
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Alter Table YsMoneyGone Rename To YsMoney")));
}

TEST_P(SlipTableTest, SavingSkipsZeroLinesAndWritesTheJournal)
{
    CYsMoneyRecord head = Slip(6, 0, "20050310", "0000000007", 0);
    // All three lines start from the head, whose amount is 0. The line named zero keeps that
    // amount and is the one to be skipped; K[1] tells the other two apart.
    CYsMoneyRecord a = head, zero = head, b = head;
    a.My = 10;
    a.K[1] = QStringLiteral("1x");
    b.My = 2.5;
    b.K[1] = QStringLiteral("1y");
    QString message;
    ASSERT_TRUE(head.SaveNewSlip(QString(), {a, zero, b}, Db(), &message)) << message.toStdString();
    // Line numbers are given to the stored lines only, so the skipped middle line leaves no gap: 0
    // and 1, not 0 and 2.
    EXPECT_EQ(Column(QStringLiteral("Select RN From YsMoney Order By RN")), QStringLiteral("0,1"));
    EXPECT_EQ(Column(QStringLiteral("Select Rtrim(K1) From YsMoney Order By RN")), QStringLiteral("1x,1y"));
    // Slip() leaves OPNO0 empty; saving fills in the current operator, 101, on each stored line.
    EXPECT_EQ(Column(QStringLiteral("Select Rtrim(OPNO0) From YsMoney Order By RN")), QStringLiteral("101,101"));
    CYsMoneyRecord total;
    const QString all;
    // The result is the number of lines, 2, while the record itself receives their sum, 10 + 2.5.
    EXPECT_EQ(total.LoadSlipTotal(&all, 6, 0, QStringLiteral("2005"), QStringLiteral("0000000007"), nullptr, Db()), 2);
    EXPECT_DOUBLE_EQ(total.My, 12.5);
    // No line of any amount stores nothing.
    ASSERT_TRUE(head.SaveNewSlip(QString(), {zero}, Db(), &message));
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From YsMoney")), QStringLiteral("2"));

    SaveWithJournal(Slip(1, 1, "20050311", "00000042"));
    // The journal number is the kind digit, the way digit and the document number: 1, 1 and
    // 00000042.
    EXPECT_EQ(Column(QStringLiteral("Select Rtrim(DH) From CWBOOK2")), QStringLiteral("1100000042"));
    EXPECT_EQ(Column(QStringLiteral("Select Rtrim(LY)+Rtrim(MK)+Rtrim(bz)+Rtrim(ye) From CWBOOK2")),
              QStringLiteral("1411"));
    // The journal row carries the document's direction, which is -1 for a cheque.
    EXPECT_EQ(Column(QStringLiteral("Select F From CWBOOK2")), QStringLiteral("-1"));
}

TEST_P(SlipTableTest, SummariesGroupPerDocumentAndYear)
{
    MustSave(Slip(1, 0, "20050301", "00000001", 5));
    MustSave(Slip(1, 0, "20040301", "00000001", 7));
    MustSave(Slip(1, 0, "20050401", "00000003", 11));
    CYsMoneyRecord r;
    QList<CYsMoneyRecord> rows;
    QVariantList params;
    const QString all;
    const QString where = CYsMoneyRecord::BuildWhere(1, 0, &all, QString(), nullptr, QString(), QString(), QString(),
                                                     QString(), 1, params);
    // Three summaries, though two cheques share a number, because they belong to different years.
    // The order is by period first, so 2004 comes before both of 2005.
    ASSERT_EQ(r.LoadSlipSummaries(where, params, &rows, Db()), 3);
    EXPECT_EQ(rows[0].TT, QStringLiteral("200403"));
    EXPECT_DOUBLE_EQ(rows[1].My, 5);
    EXPECT_EQ(rows[2].DH, QStringLiteral("00000003"));
    // Deleting the 2005 cheque leaves the 2004 one of the same number.
    ASSERT_TRUE(CYsMoneyRecord::DeleteSlip(QString(), 1, 0, QStringLiteral("2005"), QStringLiteral("00000001"), Db()));
    EXPECT_EQ(Numbers(1), QStringLiteral("00000001,00000003"));
    EXPECT_EQ(Column(QStringLiteral("Select Rtrim(TT) From YsMoney Order By TT")), QStringLiteral("200403,200504"));

    // Where clauses: period by its length, values bound.
    params.clear();
    // A bound's length decides the column and how much of it is compared: six characters are held
    // against the period, seven against the start of the date. The upper bound 2005033 thus takes
    // in the 30th and 31st of March.
    const QString range[2] = {QStringLiteral("200501"), QStringLiteral("2005033")};
    const QString w = CYsMoneyRecord::BuildWhere(-1, -1, &all, QStringLiteral("20050401"), range, QString(),
                                                 QStringLiteral("a'b"), QString(), QString(), 0, params);
    // The value with a quote in it appears only as a placeholder. The parameters have to be bound
    // in the order of the clauses, and kind -1 and way -1 add no clause.
    EXPECT_EQ(w, QStringLiteral("T=? And Left(TT,6)>=? And Left(T,7)<=? And MNO0=?"));
    EXPECT_EQ(params.size(), 4);
    params.clear();
    // With no condition the result is an empty string, so a caller cannot simply put "Where" in
    // front of it.
    EXPECT_EQ(CYsMoneyRecord::BuildWhere(-1, -1, &all, QString(), nullptr, QString(), QString(), QString(), QString(), 1,
                                         params),
              QString());
}

TEST_P(SlipTableTest, NumberLengthFollowsTheParameter)
{
    SaveWithJournal(Slip(1, 0, "20050311", "00042"));
    SaveWithJournal(Slip(0, 1, "20050311", "00042"));
    QString message;
    // The parameter is the number length less three: 4 means seven digits, 2 means five. Setting
    // it rewrites the stored cheque numbers, here from 00042 to 0000042.
    ASSERT_TRUE(SetLedgerParam(Db(), 2, 5, 4, &message)) << message.toStdString();
    EXPECT_EQ(Numbers(1), QStringLiteral("0000042"));
    EXPECT_EQ(Numbers(0), QStringLiteral("00042"));
    // The cheque's journal number is widened along with it: 1, 0 and 0000042. The other row is
    // kind 0, which keeps five digits; its way digit is 0 although it was saved with way 1, as the
    // ways of that kind share one series.
    EXPECT_EQ(JournalNumbers(), QStringLiteral("0000042,100000042"));
    EXPECT_EQ(GetLedgerParam(2, 5, Db()), 4);
    // Shortening takes off leading zeros only, so 0000042 becomes 00042 and the journal row
    // follows.
    ASSERT_TRUE(SetLedgerParam(Db(), 2, 5, 2, &message)) << message.toStdString();
    EXPECT_EQ(Numbers(1), QStringLiteral("00042"));
    EXPECT_EQ(JournalNumbers(), QStringLiteral("0000042,1000042"));

    // Shorter than the largest number's digits is refused, and the parameter stays.
    MustSave(Slip(1, 0, "20050312", "12345"));
    // The value 1 would mean four digits, and 12345 needs five. The refusal comes before any
    // change: the parameter and both cheque numbers stay as they were.
    EXPECT_FALSE(SetLedgerParam(Db(), 2, 5, 1, &message));
    EXPECT_EQ(message, QStringLiteral("根据目前已有的支票，长度至少也要设置成5位！"));
    EXPECT_EQ(GetLedgerParam(2, 5, Db()), 2);
    EXPECT_EQ(Numbers(1), QStringLiteral("00042,12345"));
    EXPECT_FALSE(SetYsMoneyNumberLength(Db(), 1, 21, &message));
    EXPECT_EQ(message, QStringLiteral("支票票据号长度长度应设置在3～20位之间！"));
}

TEST_P(SlipTableTest, DeleteChecksInOrder)
{
    const QString all;
    QString message;
    // The message is emptied before each call, so a text left from an earlier refusal cannot
    // satisfy the next check.
    const auto erase = [&](int way, const char* number) {
        message.clear();
        return CYsMoneyRecord::DeleteSlip(QString(), 2, way, QStringLiteral("2005"), QString::fromLatin1(number), Db(),
                                          &message);
    };
    EXPECT_FALSE(erase(0, "00001"));
    EXPECT_EQ(message, QStringLiteral("单据(00001)已不存在！"));

    MustSave(Slip(2, 0, "20050301", "00001"));
    // The document gets all its obstacles at once, and they are then taken away one by one. Each
    // refusal names the first that remains: voucher, then review, then maker.
    ASSERT_TRUE(CYsMoneyRecord::SetVoucherLink(&all, 2, 0, QStringLiteral("2005"), QStringLiteral("00001"),
                                               QStringLiteral("200503"), QStringLiteral("记0001"), Db()));
    // Reviewed by another and made by another, but the voucher is named first.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update YsMoney Set OPNO0='102',OPNO1='103'")));
    EXPECT_FALSE(erase(0, "00001"));
    EXPECT_EQ(message, QStringLiteral("单据(00001)已生成记账凭证！"));
    // An empty period and voucher number remove the link again.
    ASSERT_TRUE(CYsMoneyRecord::SetVoucherLink(&all, 2, 0, QStringLiteral("2005"), QStringLiteral("00001"), QString(),
                                               QString(), Db()));
    EXPECT_FALSE(erase(0, "00001"));
    EXPECT_EQ(message, QStringLiteral("单据(00001)已经复核！"));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update YsMoney Set OPNO1=''")));
    EXPECT_FALSE(erase(0, "00001"));
    EXPECT_EQ(message, QStringLiteral("单据(00001)制作员不是当前操作员！"));

    // The same number as the document above but with way 1, so it is another document. Deleting it
    // must take its journal row along and leave the way 0 document alone.
    SaveWithJournal(Slip(2, 1, "20050302", "00001"));
    ASSERT_TRUE(erase(1, "00001")) << message.toStdString();
    EXPECT_EQ(Column(QStringLiteral("Select Rtrim(Fs) From YsMoney")), QStringLiteral("0"));
    EXPECT_EQ(JournalNumbers(), QString());

    // Without the kind's right the engine refuses.
    MustSave(Slip(2, 1, "20050303", "00002"));
    // The list takes the place of the rights given in SetUp; if it were added to them, the
    // deletion below would still be allowed.
    GrantRights({"0250"});
    EXPECT_FALSE(erase(1, "00002"));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(Save(Slip(2, 1, "20050303", "00003")).isEmpty(), false);
    EXPECT_EQ(Numbers(2), QStringLiteral("00001,00002"));
}

TEST_P(SlipTableTest, ReviewAndItsUndoing)
{
    const QString all;
    const QString period = QStringLiteral("200503");
    const QString number = QStringLiteral("00000005");
    MustSave(Slip(1, 0, "20050301", "00000005"));
    EXPECT_TRUE(CYsMoneyRecord::Review(&all, 1, 0, period, QStringLiteral("00000009"), Db())); // none: nothing to do
    ASSERT_TRUE(CYsMoneyRecord::Review(&all, 1, 0, period, number, Db()));
    EXPECT_EQ(Column(QStringLiteral("Select Rtrim(OPNO1) From YsMoney")), QStringLiteral("101"));
    // A document already reviewed cannot be reviewed again, not even by the same operator.
    EXPECT_FALSE(CYsMoneyRecord::Review(&all, 1, 0, period, number, Db()));

    // The review was made by 101, so 102 may not undo it. The operator is set back at once because
    // the checks after this need the reviewer himself.
    KxContext().SetOperator(QStringLiteral("102"), QStringLiteral("乙"));
    EXPECT_FALSE(CYsMoneyRecord::CancelReview(&all, 1, 0, period, number, Db()));
    KxContext().SetOperator(QStringLiteral("101"), QStringLiteral("管理员"));
    ASSERT_TRUE(CYsMoneyRecord::SetVoucherLink(&all, 1, 0, period, number, period, QStringLiteral("记0001"), Db()));
    EXPECT_FALSE(CYsMoneyRecord::CancelReview(&all, 1, 0, period, number, Db()));
    // The link is removed first, so that the closed month is the only thing left to refuse the
    // undoing.
    ASSERT_TRUE(CYsMoneyRecord::SetVoucherLink(&all, 1, 0, period, number, QString(), QString(), Db()));
    // A closed month keeps its reviews.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set MM=3")));
    EXPECT_FALSE(CYsMoneyRecord::CancelReview(&all, 1, 0, period, number, Db()));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set MM=2")));
    ASSERT_TRUE(CYsMoneyRecord::CancelReview(&all, 1, 0, period, number, Db()));
    EXPECT_EQ(Column(QStringLiteral("Select Rtrim(OPNO1) From YsMoney")), QString());
}

TEST_P(SlipTableTest, ChangedSlipKeepsItsRowsWhenTheWriteFails)
{
    SaveWithJournal(Slip(1, 0, "20050301", "00000005"));
    // The old record need not be loaded from the table; it tells SaveChangedSlip which stored
    // document is to be replaced.
    CYsMoneyRecord old = Slip(1, 0, "20050301", "00000005");
    // A changed key that is used is refused before anything changes.
    MustSave(Slip(1, 0, "20050301", "00000006"));
    CYsMoneyRecord changed = old;
    changed.DH = QStringLiteral("00000006");
    QString message;
    EXPECT_FALSE(changed.SaveChangedSlip(QString(), old, {changed}, Db(), &message));
    EXPECT_EQ(message, QStringLiteral("该单号已被使用！"));

    // A write that fails after the old rows went brings them back with their journal row.
    if (IsServer())
        ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("Alter Table YsMoney Add Constraint nofail Check (Mry<>'boom')")));
    else
        ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("Create Trigger nofail Before Insert On YsMoney When "
                                                       "NEW.Mry='boom' Begin Select Raise(Abort,'boom'); End")));
    changed = old;
    changed.Mry = QStringLiteral("boom");
    changed.My = 300;
    CVoucherBook journal(Db(), 2);
    ASSERT_TRUE(changed.FillJournalEntry(QString(), QStringLiteral("101"), journal));
    // The expected message has to be announced before the call that brings it up.
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"), IDOK);
    EXPECT_FALSE(changed.SaveChangedSlip(QString(), old, {changed}, Db(), &message, &journal));
    EXPECT_EQ(Column(QStringLiteral("Select Rtrim(Mry) From YsMoney Where DH='00000005'")), QStringLiteral("办公费"));
    // The journal row has to come back together with the document: both are replaced in the same
    // all-or-nothing step.
    EXPECT_EQ(JournalNumbers(), QStringLiteral("1000000005"));

    // A good change replaces rows and journal row.
    changed.Mry = QStringLiteral("差旅费");
    // The entry is filled again because the text has changed since the journal object was last
    // filled.
    ASSERT_TRUE(changed.FillJournalEntry(QString(), QStringLiteral("101"), journal));
    ASSERT_TRUE(changed.SaveChangedSlip(QString(), old, {changed}, Db(), &message, &journal)) << message.toStdString();
    EXPECT_EQ(Column(QStringLiteral("Select Rtrim(Mry) From YsMoney Where DH='00000005'")), QStringLiteral("差旅费"));
    EXPECT_EQ(Column(QStringLiteral("Select MY From CWBOOK2")).toDouble(), 300);
}

KX_INSTANTIATE_BACKENDS(SlipTableTest);

class SlipLedgerFilesTest : public SlipTest
{
};

TEST_P(SlipLedgerFilesTest, TheSingleEntryLedgerMakesTheCashierTablesThroughTheSeam)
{
    // SetUp made these tables through the cashier directly. They are dropped so that the ledger's
    // own CreateTables has to make them.
    ASSERT_TRUE(Db()->DropTables(QStringLiteral("YsMoney XmBank YsBank")));
    ASSERT_TRUE(m_xm->CreateTables(Db()));
    EXPECT_TRUE(Db()->TableExists(QStringLiteral("YsMoney")));
    EXPECT_TRUE(Db()->TableExists(QStringLiteral("YsBank")));
    ASSERT_TRUE(LedgerCashier()->InsertDefaultBanks(Db()));
    // The second call must add nothing: the count below stays at five banks.
    ASSERT_TRUE(LedgerCashier()->InsertDefaultBanks(Db()));
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From XmBank")), QStringLiteral("5"));
    MustSave(Slip(1, 0, "20050301", "00000001"));
    EXPECT_EQ(Numbers(1), QStringLiteral("00000001"));
}

KX_INSTANTIATE_BACKENDS(SlipLedgerFilesTest);

// The single-entry book carried from 2005 into a new 2006 book with the cashier's real tables:
// the documents of 2006 written in the old year move whole, with their lines, journal rows and
// the deposit slip's line feeds, and the old year keeps its own.
class SlipCarryForwardTest : public SlipTest
{
protected:
    // The rows of YsMoney as texts, in a fixed order.
    static QStringList Documents(CKxDatabase* db)
    {
        // One list per selected column; the loop below turns them into one text per row. PSD is
        // selected without Rtrim, so its line feeds are compared as they are stored.
        QStringList c[8];
        EXPECT_TRUE(db->QueryStringColumns(QStringLiteral("Select LB,Fs,Rtrim(DH),Rtrim(TT),RN,PSD,My,Rtrim(MNO0) From "
                                                          "YsMoney Order By TT,LB,Fs,DH,RN"),
                                           QString(), QVariantList(), c, 8));
        QStringList rows;
        for (int i = 0; i < c[0].size(); ++i) {
            QStringList row;
            // Column 6 is the amount. It is written with two decimals so that a different
            // rendering of the same number does not count as a difference.
            for (int k = 0; k < 8; ++k)
                row.append(k == 6 ? QString::number(c[k][i].toDouble(), 'f', 2) : c[k][i]);
            rows.append(row.join(u'|'));
        }
        return rows;
    }
};

TEST_P(SlipCarryForwardTest, TheNewYearsDocumentsMoveWholeAndTheOldYearKeepsItsOwn)
{
    // The only document of 2005. Documents() sorts by period, so it is the first row, and the
    // checks at the end can split the list after it.
    SaveWithJournal(Slip(1, 0, "20051220", "00000007", 70));
    SaveWithJournal(Slip(1, 0, "20060105", "00000001", 10));
    CYsMoneyRecord twoLines = Slip(6, 0, "20060110", "00000001", 20);
    CYsMoneyRecord second = twoLines;
    second.My = 5;
    QString message;
    ASSERT_TRUE(twoLines.SaveNewSlip(QString(), {twoLines, second}, Db(), &message)) << message.toStdString();
    CYsMoneyRecord deposit = Slip(4, 0, "20060112", "00000003", 30);
    // The text starts with a line feed and holds more inside, so trimming or splitting it on the
    // way would show. It names a cheque by its number.
    deposit.PSD = QStringLiteral("\n转账支票\n1\n00000002\n1");
    MustSave(deposit);
    const QStringList before = Documents(Db());
    ASSERT_EQ(before.size(), 5);

    // The new book as the new-data-file run makes it before this step.
    const KxBackendParams nextParams = MakeExtraDatabase();
    CKxDatabase* next = OpenDatabase(nextParams);
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(next->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)")));
    ASSERT_TRUE(next->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2006,0)")));
    ASSERT_TRUE(CSysCsParam::EnsureTables(next));
    ASSERT_TRUE(CKxDw().CreateTable(next, 0));
    ASSERT_TRUE(CAccountingPeriods(next, 2).CreateTable());
    ASSERT_TRUE(m_xm->CreateTables(next));
    CLedgerBookContext ctx(next, 2);
    ASSERT_TRUE(ctx.CreateVoucherTables());

    // The finishers are kept in a list outside ctx. It is emptied before the run, so that none
    // left from elsewhere run here, and again afterwards, so that none reach a later test.
    ClearCarryForwardFinishers();
    ASSERT_TRUE(ctx.CarryForwardToNewYear(Db(), &message)) << message.toStdString();
    {
        // The finishers work on the old book, so the transaction is opened there. If one fails,
        // the commit is not reached and the old book keeps its documents.
        CKxTransaction tx(Db());
        ASSERT_TRUE(tx.IsActive());
        ASSERT_TRUE(RunCarryForwardFinishers(Db(), &message)) << message.toStdString();
        ASSERT_TRUE(tx.Commit());
    }
    ClearCarryForwardFinishers();

    // The rows after the first are those of 2006: the cheque, the deposit slip and the two lines
    // of kind 6. The order is the same in both books, so the lists can be compared directly.
    EXPECT_EQ(Documents(next), before.mid(1)) << "2006's documents, line for line";
    EXPECT_EQ(Documents(Db()), before.mid(0, 1));
    QStringList moved[1];
    ASSERT_TRUE(next->QueryStringColumns(QStringLiteral("Select Rtrim(DH) From CWBOOK2 Where LY='1' Order By DH"),
                                         QString(), QVariantList(), moved, 1));
    EXPECT_EQ(moved[0], QStringList{QStringLiteral("1000000001")});
    EXPECT_EQ(JournalNumbers(), QStringLiteral("1000000007"));
    // The new year numbers on from what came over; its deposit slip still names its cheque.
    const QString everyUnit;
    EXPECT_EQ(CYsMoneyRecord::NextNumber(&everyUnit, 1, 0, QStringLiteral("20060201"), next), QStringLiteral("00000002"));
    CYsMoneyRecord found;
    ASSERT_EQ(found.LoadSlipSummary(&everyUnit, 4, 0, QStringLiteral("2006"), QStringLiteral("00000003"), next), 1);
    EXPECT_EQ(found.PSD, deposit.PSD);
}

KX_INSTANTIATE_BACKENDS(SlipCarryForwardTest);

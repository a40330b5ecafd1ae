// Printing cashier documents on bank forms and plain paper: the box helpers, the values a
// document fills in, the default layouts, and prints read back from PDF with their print
// count and log entry, on every back end.

#include "KxContext.h"
#include "KxLogTask.h"
#include "KxOperaters.h"
#include "PrintTestSupport.h"
#include "PrinterPaper.h"
#include "ScriptedPrompt.h"
#include "SlipFixture.h"
#include "SlipPrintValues.h"
#include "YsPrinters.h"

namespace {

// Places across the page and the pitch between lines are held to this. Absolute heights get a
// looser 1 mm, since yMin is the top of the word and not the stored place itself.
const double kTolerance = 3 * kPointsPerTenthMm; // 0.3 mm

// The helpers work on text, so the table also feeds them input that is no date. What can't be a
// day or month gives an empty text and not an error.
TEST(SlipPrintBoxes, DatesAndAmountsDigitByDigit)
{
    // The day flag decides the leading 零: "03" is 叁 as a month but 零叁 as a day, and "10" as a day
    // is 零壹拾. A single digit counts as if padded, so "9" gives 零玖. The range isn't checked: "20"
    // as a month still converts. Three characters, a letter or no text at all give an empty
    // result.
    const struct
    {
        const char* text;
        bool day;
        const char* expected;
    } dates[] = {
        {"01", false, "零壹"}, {"10", true, "零壹拾"}, {"12", false, "壹拾贰"}, {"31", true, "叁拾壹"},
        {"03", false, "叁"},   {"03", true, "零叁"},   {"05", true, "零伍"},   {"00", true, "零"},
        {"20", false, "零贰拾"}, {"9", true, "零玖"},  {"123", true, ""},      {"1a", true, ""},
        {"", false, ""},
    };
    for (const auto& c : dates)
        EXPECT_EQ(GetCapitalMonthDayText(QString::fromUtf8(c.text), c.day), QString::fromUtf8(c.expected))
            << c.text << " " << c.day;
    // The year is read digit by digit and needs exactly four digits. Qt compares a null and an
    // empty string as equal, so the two refusals below accept either.
    EXPECT_EQ(GetCapitalYearDigits(QStringLiteral("2005")), QStringLiteral("贰零零伍"));
    EXPECT_EQ(GetCapitalYearDigits(QStringLiteral("200")), QString());
    EXPECT_EQ(GetCapitalYearDigits(QStringLiteral("20a5")), QString());

    // The amount is written in fen without a decimal point, one full-width digit to a box: 1234.5
    // becomes 123450. The two flags are tried here only both on or both off. On gives the ￥ sign
    // and leaves a zero amount blank.
    EXPECT_EQ(GetAmountDigitsText(1234.5, true, true), QStringLiteral("￥１２３４５０"));
    EXPECT_EQ(GetAmountDigitsText(1234.5, false, false), QStringLiteral("１２３４５０"));
    EXPECT_EQ(GetAmountDigitsText(0, true, true), QString());
    // With the flags off, zero still fills three boxes, for yuan, jiao and fen.
    EXPECT_EQ(GetAmountDigitsText(0, false, false), QStringLiteral("０００"));
    EXPECT_EQ(GetAmountCapitalDigits(1234.5, 0), QStringLiteral("壹贰叁肆伍零"));
    // The second argument is the number of blanks between digits, to match the spacing of
    // preprinted boxes. 12.3 is 1230 fen, so four digits come out with three gaps.
    EXPECT_EQ(GetAmountCapitalDigits(12.3, 1), QStringLiteral("壹 贰 叁 零"));
    EXPECT_EQ(GetAmountCapitalDigits(0, 0), QStringLiteral("零零零"));
}

TEST(SlipPrintLayouts, DefaultFieldsPerLayout)
{
    // A count is the catalogue rows plus the placed rows. The catalogue sizes build on 31 common
    // rows: 90 is 31 + 52 + 7, 34 is 31 + 3 and 35 is 31 + 4. A layout with 0 has no default
    // fields, and 8700 has a catalogue but places nothing. Adding a catalogue row changes the
    // first number of each layout of its kind.
    const struct
    {
        int layout;
        int count;
        int kind; // the note printer's kind afterwards; -1 for the slip printer
    } cases[] = {
        {9601, 14, -1}, {9602, 15, -1}, {9603, 15, -1}, {9604, 13, -1}, {9605, 0, -1}, {9600, 0, -1},
        // Catalogue rows (31, 32 with the payment password, kind 3 with 52 + 7 note rows, kind 4
        // with the three bill rows, kind 6 with the four line rows), then the placed rows.
        {8101, 32 + 23, 1}, {8102, 32 + 23, 1}, {8200, 31 + 11, 2}, {8201, 31 + 11, 2},
        {8301, 90 + 39, 3}, {8302, 90 + 10, 3}, {8303, 90 + 18, 3}, {8304, 90 + 8, 3}, {8305, 90 + 33, 3},
        {8401, 34 + 15, 4}, {8402, 34 + 29, 4}, {8501, 32 + 15, 5}, {8502, 32 + 14, 5}, {8600, 35 + 23, 6},
        {8700, 31, 7},
    };
    for (const auto& c : cases) {
        QStringList names, texts, values;
        if (c.kind < 0) {
            CYsSlipPrinter slips;
            EXPECT_EQ(slips.GetDefaultFields(c.layout, names, texts, values), c.count) << c.layout;
            continue;
        }
        // A new printer for each case, so that m_kind comes from this layout and can't be left
        // over from the one before.
        CYsNotePrinter notes;
        EXPECT_EQ(notes.GetDefaultFields(c.layout, names, texts, values), c.count) << c.layout;
        EXPECT_EQ(notes.m_kind, c.kind) << c.layout;
        // The right code follows from the kind, 52 for kind 1 up to 64 for kind 7. The log tasks
        // checked further down are 200 above it: 252 for kind 1, 254 for kind 2, 262 for kind 6.
        EXPECT_EQ(notes.GetRightCode(), QString::number(50 + 2 * c.kind));
    }

    // 9602 and 9603 are the same; a catalogue row has its mark and no place.
    QStringList a[3], b[3];
    CYsSlipPrinter slips;
    slips.GetDefaultFields(9602, a[0], a[1], a[2]);
    slips.GetDefaultFields(9603, b[0], b[1], b[2]);
    EXPECT_EQ(a[1], b[1]);
    EXPECT_EQ(a[2], b[2]);

    CYsNotePrinter notes;
    QStringList names, texts, values;
    notes.GetDefaultFields(8102, names, texts, values);
    // A name is the caption, three backspaces and a number, all in one string. Code that shows or
    // compares captions has to cut at the backspaces.
    EXPECT_EQ(names[0], QStringLiteral("开单年(大写)\b\b\b2"));
    EXPECT_TRUE(values[0].isEmpty());
    EXPECT_EQ(names[15], QStringLiteral("收款人\b\b\b2")) << "the catalogue names #sky by the whole caption";
    EXPECT_EQ(texts.indexOf(QStringLiteral("#mima")), 17);
    // Layout 8102 is of kind 1, whose 32 catalogue rows come first, so index 32 is the first row
    // with a place.
    const int placed = 32;
    EXPECT_EQ(texts[placed], QStringLiteral("#YY"));
    // The first two numbers are the place across and down in tenths of a millimetre. The cheque
    // test below finds the printed year at 880 plus the form's offset.
    EXPECT_EQ(values[placed], QStringLiteral("880 130 14 400 100 0 宋体"));
    EXPECT_EQ(names[placed + 3], QStringLiteral("单据号\b\b\b10"));
    EXPECT_EQ(values[placed + 3], QStringLiteral("1800 140 14 400 200 0 宋体"));
    EXPECT_EQ(values[placed + 8], QStringLiteral("2000 275 14 400 5200 0 宋体"));

    // The receipt layouts name the party by the way's caption.
    QStringList r0[3], r1[3];
    notes.GetDefaultFields(8200, r0[0], r0[1], r0[2]);
    notes.GetDefaultFields(8201, r1[0], r1[1], r1[2]);
    // Kind 2 has 31 catalogue rows, so this is the fourth placed row. The two ways differ in its
    // caption, while the places compared below are the same for both.
    EXPECT_EQ(r0[0][31 + 3], QStringLiteral("付款人"));
    EXPECT_EQ(r1[0][31 + 3], QStringLiteral("收款人"));
    EXPECT_EQ(r0[2].mid(31), r1[2].mid(31));

    // Kind 3: the note rows in letter order after the common rows.
    QStringList n[3];
    notes.GetDefaultFields(8301, n[0], n[1], n[2]);
    // The 52 note rows are 13 denominations under four letters. They take indexes 31 to 82, from
    // #s1f to #q100y, and the seven total rows follow, ending with #sh at 89.
    EXPECT_EQ(n[1][31], QStringLiteral("#s1f"));
    EXPECT_EQ(n[0][31 + 51], QStringLiteral("100元券金额(去角分位)\b\b\b2"));
    EXPECT_EQ(n[1][31 + 51], QStringLiteral("#q100y"));
    EXPECT_EQ(n[1][31 + 52 + 6], QStringLiteral("#sh"));
    // #q100y stands in the list twice, first as a catalogue row without a place and later as a
    // placed row. Searching from the end finds the one that has coordinates.
    const int q100 = int(n[1].lastIndexOf(QStringLiteral("#q100y")));
    EXPECT_EQ(n[2][q100], QStringLiteral("635 760 16 400 8200 0 宋体"));
}

// Adds to the common fixture a printer name, a work session and the bank accounts that decide
// which form a document goes on.
class SlipPrintTest : public SlipTest
{
protected:
    void SetUp() override
    {
        SlipTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it must be asked
        // for here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        KxContext().SetPrinterName(QStringLiteral("套打机"));
        InstallPrinterPaperSetup();
        // The session is opened on the test's database and has to end before the base class takes
        // that database down, hence the order in TearDown.
        ASSERT_TRUE(BeginWorkSession(Db()));
        // The own bank account 0001 at bank 01; payees of the ways 0, 2 and 4; own cash 0005;
        // another own bank account 0006 at bank 02.
        const char* rows[] = {
            "'0001','基本户','2','0','01','1100001','本单位','工行城东支行','城东路1号'",
            "'0002','甲公司','0','0','01','2200002','甲公司','工行城西支行','城西路2号'",
            "'0003','乙公司','0','2','02','3300003','乙公司','建行南街支行','南街3号'",
            "'0004','丙公司','0','4','03','4400004','丙公司','农行北街支行','北街4号'",
            "'0005','现金','5','0','','','','',''",
            "'0006','一般户','2','0','02','6600006','本单位','建行南街支行','南街3号'",
        };
        // Each string holds nine values in the order of the columns after HDO, which is filled
        // with the empty text in front. A new column needs a value in all six rows.
        for (const char* r : rows)
            ASSERT_TRUE(Db()->Execute(
                QStringLiteral("Insert Into YsBank(HDO,KNO,NA,jb,Fs,HB,BkNO,BkHA,BkNA,BkADR) Values(''," )
                + QString::fromUtf8(r) + u')'));
    }
    void TearDown() override
    {
        if (!IsSkipped())
            (void)EndWorkSession();
        SlipTest::TearDown();
    }
    // Looks up by kind and number alone, without the year, so a test must not use one number twice
    // within a kind. Max gives one figure for a document stored in several rows.
    int PrintCount(int kind, const char* number)
    {
        return Db()->QueryInt(QStringLiteral("Select Max(PR) From YsMoney Where LB=? And DH=?"), QString(),
                              {QString::number(kind), QString::fromLatin1(number)});
    }
    // Notes come in the order of their time. The tests also rely on an empty result when the task
    // has no entry.
    QString LogNotes(int operation)
    {
        return Column(QStringLiteral("Select sNote From KxLog Where nTaskID=") + QString::number(operation)
                      + QStringLiteral(" Order By sT"));
    }
    // A cash cheque from the fixture's default account to payee 0002. The note has an empty middle
    // line on purpose, to show that it keeps its place when the note is split or joined.
    static CYsMoneyRecord Cheque(const char* number, double amount)
    {
        CYsMoneyRecord r = Slip(1, 0, "20050110", number, amount);
        r.MNO[1] = QStringLiteral("0002");
        r.MNA1 = QStringLiteral("甲公司");
        r.PSD = QStringLiteral("1234-5678");
        r.NT = QStringLiteral("第一行\n\n第三行");
        return r;
    }
};

// The form follows the payee's way in YsBank: way 0 goes to 9601 and way 2 to 9603, that is 9601
// plus the way. Way 4 would be 9605, which has no default fields and prints nothing.
TEST_P(SlipPrintTest, ASlipPrintsOnThePayeesFormAndEveryPrintCounts)
{
    CYsMoneyRecord slip = Slip(0, 0, "20050310", "00012", 1234.5);
    slip.MNO[1] = QStringLiteral("0002");
    slip.K[0] = QStringLiteral("1");
    MustSave(slip);
    const QString maker = GetOperatorName(KxContext().GetOperatorCode());

    // The seam catches the print as a PDF under the given name, so the page can be read back
    // without a printer. Its dialog counter shows that this way of printing asks nothing.
    CTestPrintSeam seam(QStringLiteral("slip-9601.pdf"));
    // The period may be a month, as here, or just the year, as in the later calls.
    ASSERT_TRUE(PrintSlipOnBankForm(QString(), QStringLiteral("200503"), QStringLiteral("00012"), Db()));
    EXPECT_EQ(seam.dialogs, 0);
    const PdfFacts facts = ReadPdfInfo(seam.File());
    EXPECT_EQ(facts.pages, 1);
    // The form is 190 mm by 101.6 mm. The slack of 0.6 points is about 0.2 mm.
    EXPECT_NEAR(facts.size.width(), 1900 * kPointsPerTenthMm, 0.6);
    EXPECT_NEAR(facts.size.height(), 1016 * kPointsPerTenthMm, 0.6);
    const QList<PdfWord> words = ReadPdfWords(seam.File());
    const QString text = PageText(words, 1);
    const PdfWord* made = FindWord(words, QStringLiteral("开单：") + maker);
    ASSERT_TRUE(made) << text.toStdString();
    EXPECT_NEAR(made->xMin, 15 * kPointsPerTenthMm, kTolerance);
    EXPECT_NEAR(made->yMin, 95 * kPointsPerTenthMm, 10 * kPointsPerTenthMm);
    EXPECT_TRUE(FindWord(words, QStringLiteral("1,234.50"))) << text.toStdString();
    EXPECT_TRUE(FindWord(words, QStringLiteral("甲公司"))) << text.toStdString();
    EXPECT_TRUE(FindWord(words, QStringLiteral("2005年03月10日"))) << text.toStdString();
    // Field names start with #, so a # left on the page is a name that got no value.
    EXPECT_FALSE(text.contains(u'#')) << "every name is filled in, a one-character K0 too: " << text.toStdString();
    EXPECT_EQ(PrintCount(0, "00012"), 1);

    // A cancelled print counts too; the count has no log entry of its own.
    CTestPrintSeam again(QStringLiteral("slip-again.pdf"));
    // PR goes from 1 to 2, so a second print of the same slip adds to the count and doesn't set it
    // anew.
    ASSERT_TRUE(PrintSlipOnBankForm(QString(), QStringLiteral("2005"), QStringLiteral("00012"), Db()));
    EXPECT_EQ(PrintCount(0, "00012"), 2);

    // Payee way 2 prints on 9603 with its own stored fields; way 4 prints nothing and counts
    // nothing; an unknown slip neither.
    CYsMoneyRecord wired = Slip(0, 0, "20050311", "00013");
    wired.MNO[1] = QStringLiteral("0003");
    MustSave(wired);
    CYsMoneyRecord none = Slip(0, 0, "20050312", "00014");
    none.MNO[1] = QStringLiteral("0004");
    MustSave(none);
    CTestPrintSeam wire(QStringLiteral("slip-9603.pdf"));
    ASSERT_TRUE(PrintSlipOnBankForm(QString(), QStringLiteral("2005"), QStringLiteral("00013"), Db()));
    // Printing on 9603 leaves the form's field rows in SYSPRTCS under the layout number. The last
    // check of this test wants none for 9605, as way 4 must stop before anything is stored.
    EXPECT_GT(Db()->QueryInt(QStringLiteral("Select Count(*) From SYSPRTCS Where Cs=9603")), 0);
    EXPECT_TRUE(FindWord(ReadPdfWords(wire.File()), QStringLiteral("乙公司")));
    CTestPrintSeam nothing(QStringLiteral("slip-none.pdf"));
    // Having nothing to print is no failure: both calls return true, yet no file appears and no
    // count moves. One seam serves both, since neither may write to it.
    ASSERT_TRUE(PrintSlipOnBankForm(QString(), QStringLiteral("2005"), QStringLiteral("00014"), Db()));
    ASSERT_TRUE(PrintSlipOnBankForm(QString(), QStringLiteral("2005"), QStringLiteral("00099"), Db()));
    EXPECT_FALSE(QFile::exists(nothing.File()));
    EXPECT_EQ(PrintCount(0, "00014"), 0);
    EXPECT_EQ(PrintCount(0, "00013"), 1);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From SYSPRTCS Where Cs=9605")), 0);
}

TEST_P(SlipPrintTest, AChequeFillsItsBoxesAndPrintsWithItsFormsOffsets)
{
    CYsMoneyRecord cheque = Cheque("00000012", 1234.5);
    MustSave(cheque);
    CYsMoneyRecord loaded;
    ASSERT_EQ(loaded.LoadSlipSummary(nullptr, 1, 0, QStringLiteral("2005"), QStringLiteral("00000012"), Db()), 1);

    CPrintValues v;
    // The values are built from a copy, so that loaded stays as read for the print and for the
    // second build at the end.
    CYsMoneyRecord copy = loaded;
    // The form number is 8000 plus 100 times the kind plus the bank of the own account: kind 1 at
    // bank 01 gives 8101. Deposit slips below follow the same sum with 8301 and 8401.
    EXPECT_EQ(BuildNotePrintValues(copy, Db(), v, nullptr), 8101);
    // The date 20050110 shows both zero rules, 零壹 for the month and 零壹拾 for the day. The joined
    // note keeps the empty line, hence two ；in a row, while #fjxx2 alone is empty. #fkhna is the
    // bank of the own account 0001 and #szhho the account number of payee 0002.
    const struct
    {
        const char* name;
        const char* value;
    } expected[] = {
        {"#YY", "贰零零伍"}, {"#MM", "零壹"},           {"#DD", "零壹拾"},       {"#je", "￥1,234.50"},
        {"#nje", "￥１２３４５０"}, {"#AJE", "壹贰叁肆伍零"}, {"#sky", "甲公司"},       {"#mima", "1234-5678"},
        {"#allfjxx", "第一行；；第三行"}, {"#fjxx2", ""}, {"#fjxx3", "第三行"},        {"#fkhna", "工行城东支行"},
        {"#szhho", "2200002"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(v.Value(QString::fromLatin1(e.name)), QString::fromUtf8(e.value)) << e.name;
    // Longer names first: "#shmna" before "#sh", "#nje" before "#nj".
    EXPECT_LT(v.names.indexOf(QStringLiteral("#shmna")), v.names.indexOf(QStringLiteral("#JE")));

    CTestPrintSeam seam(QStringLiteral("cheque-8101.pdf"));
    ASSERT_TRUE(PrintOnBankForm(loaded, Db()));
    const QList<PdfWord> words = ReadPdfWords(seam.File());
    const QString text = PageText(words, 1);
    const PdfWord* year = FindWord(words, QStringLiteral("贰零零伍"));
    ASSERT_TRUE(year) << text.toStdString();
    // The form's offsets move every field: 77.5 mm across and 63 mm down; the year is centred.
    EXPECT_NEAR((year->xMin + year->xMax) / 2, (880 + 775) * kPointsPerTenthMm, kTolerance);
    EXPECT_NEAR(year->yMin, (130 + 630) * kPointsPerTenthMm, 10 * kPointsPerTenthMm);
    EXPECT_TRUE(FindWord(words, QStringLiteral("1234-5678")));
    EXPECT_FALSE(FindWord(words, QStringLiteral("00000012"))) << "the number is stored but not printed";
    EXPECT_EQ(PrintCount(1, "00000012"), 1);
    EXPECT_EQ(LogNotes(252), QStringLiteral("套打现金支票№00000012"));

    // The same cheque after its account moved to bank 02 prints on 8102.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update YsBank Set HB='02' Where KNO='0001'")));
    CPrintValues moved;
    copy = loaded;
    EXPECT_EQ(BuildNotePrintValues(copy, Db(), moved, nullptr), 8102);
}

TEST_P(SlipPrintTest, DepositSlipsFillTheirNoteCountsAndBills)
{
    // The amount agrees with the notes counted below: 3 of 100 yuan and 2 of 5 fen make 300.10.
    CYsMoneyRecord cash = Slip(3, 0, "20050310", "00000003", 300.1);
    cash.MNA1 = QStringLiteral("丁");
    QList<int> counts(13, 0);
    QList<int> fen;
    // The denominations are in fen, so 10000 is the 100 yuan note and 5 the 5 fen coin. The counts
    // run parallel to this list, and FormatNoteCounts packs them into the text kept in DSH.
    GetNoteDenominations(&fen);
    counts[fen.indexOf(10000)] = 3;
    counts[fen.indexOf(5)] = 2;
    cash.DSH = FormatNoteCounts(counts);
    CPrintValues v;
    EXPECT_EQ(BuildNotePrintValues(cash, Db(), v, nullptr), 8301);
    // For each denomination #s is the count, #e the amount, #n the amount in full-width fen and #q
    // the same cut to whole yuan: 300.00 gives ３００００ and ３００. #sf, #ef and #nf sum the fen coins,
    // and #sh counts all pieces, 3 + 2 = 5. A denomination without pieces gives 0 and not a blank.
    const struct
    {
        const char* name;
        const char* value;
    } expected[] = {
        {"#s100y", "3"},   {"#e100y", "300.00"}, {"#n100y", "３００００"}, {"#q100y", "３００"}, {"#s5f", "2"},
        {"#e5f", "0.10"},  {"#sf", "2"},         {"#ef", "0.10"},         {"#nf", "０１０"},    {"#sj", "0"},
        {"#sh", "5"},      {"#q5f", "０"},        {"#s50y", "0"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(v.Value(QString::fromLatin1(e.name)), QString::fromUtf8(e.value)) << e.name;
    // The order matters wherever names are replaced within a text: with #sh (5) taken first,
    // #shmna would turn into 5mna.
    EXPECT_LT(v.names.indexOf(QStringLiteral("#shmna")), v.names.indexOf(QStringLiteral("#sh")));
    EXPECT_LT(v.names.indexOf(QStringLiteral("#nje")), v.names.indexOf(QStringLiteral("#nj")));

    // A transfer cheque between own accounts brings its deposit slip, found again by its
    // number as text or as number.
    CYsMoneyRecord cheque = Slip(1, 1, "20050312", "00000012", 800);
    cheque.MNO[1] = QStringLiteral("0006");
    const QString everyUnit;
    // The next number of kind 4 is asked for before the slip is made, so that the number it gets
    // can be compared with it.
    const QString next = CYsMoneyRecord::NextNumber(&everyUnit, 4, 0, QString(), Db());
    ASSERT_TRUE(next.endsWith(u'1')) << next.toStdString();
    // The call turns the record itself into the deposit slip, so it works on a copy and the cheque
    // stays for the searches below. The two accounts change places: 0006 receives and 0001 is the
    // payer.
    CYsMoneyRecord deposit = cheque;
    ASSERT_TRUE(deposit.MakeTransferDepositSlip(Db(), QString()));
    EXPECT_EQ(deposit.LB, 4);
    EXPECT_EQ(deposit.Fs, 0);
    EXPECT_EQ(deposit.MNO[0], QStringLiteral("0006"));
    EXPECT_EQ(deposit.MNO[1], QStringLiteral("0001"));
    // For this kind PSD holds the bills, one item to a line, the first line empty here. The second
    // line fills #pjzl and the fourth #pjhm further down.
    EXPECT_EQ(deposit.PSD, QStringLiteral("\n转账支票\n1\n00000012\n1"));
    EXPECT_EQ(deposit.DH, next);
    // The slip is stored with the cheque number as 12, without its zeros. The search for 00000012
    // must still find it, which a comparison of texts alone would not do.
    deposit.PSD = QStringLiteral("\n转账支票\n1\n12\n1");
    MustSave(deposit);
    CYsMoneyRecord found = cheque;
    ASSERT_TRUE(found.FindTransferDepositSlip(Db(), QString()));
    EXPECT_EQ(found.LB, 4);
    EXPECT_EQ(found.DH, deposit.DH);
    // A search without a hit must leave the record as it was, because the caller goes on using it
    // as the cheque.
    CYsMoneyRecord other = cheque;
    other.DH = QStringLiteral("00000013");
    EXPECT_FALSE(other.FindTransferDepositSlip(Db(), QString()));
    EXPECT_EQ(other.DH, QStringLiteral("00000013"));

    found.PSD = QStringLiteral("\n转账支票\n1\n00000012\n1");
    CPrintValues bills;
    EXPECT_EQ(BuildNotePrintValues(found, Db(), bills, nullptr), 8401) << "the paying account's bank";
    EXPECT_EQ(bills.Value(QStringLiteral("#pjzl")), QStringLiteral("转账支票"));
    EXPECT_EQ(bills.Value(QStringLiteral("#pjzs")), QStringLiteral("1"));
    EXPECT_EQ(bills.Value(QStringLiteral("#pjhm")), QStringLiteral("00000012"));
    // PSD is the payment password on a cheque but bill data here, so the password name must not be
    // offered for this kind.
    EXPECT_FALSE(bills.names.contains(QStringLiteral("#mima")));
}

TEST_P(SlipPrintTest, PaymentInFormsPrintTheirLinesUpToTheLayoutsMost)
{
    CYsMoneyRecord form = Slip(6, 0, "20050310", "00000001");
    QList<CYsMoneyRecord> lines;
    // Five lines of 10 to 50, one more than the form holds. The second code is "2" followed by 401
    // to 405, and the words looked for on the page are the part after that first character.
    for (int i = 0; i < 5; ++i) {
        CYsMoneyRecord line;
        line.My = 10 * (i + 1);
        line.K[0] = QStringLiteral("1");
        line.K[1] = QStringLiteral("2") + QString::number(401 + i);
        lines.append(line);
    }
    QString message;
    ASSERT_TRUE(form.SaveNewSlip(QString(), lines, Db(), &message)) << message.toStdString();
    CYsMoneyRecord five;
    ASSERT_EQ(five.LoadSlipSummary(nullptr, 6, 0, QStringLiteral("2005"), QStringLiteral("00000001"), Db()), 1);
    {
        CTestPrintSeam seam(QStringLiteral("payin-five.pdf"));
        CScriptedPrompt prompt;
        // The refusal comes as an error box before anything is printed, so the call returns false
        // with no file, no count and no log entry.
        prompt.ExpectMessage(QStringLiteral("明细项目数最多只能有4项！"), IDOK, MB_ICONERROR);
        EXPECT_FALSE(PrintOnBankForm(five, Db()));
        EXPECT_FALSE(QFile::exists(seam.File()));
    }
    EXPECT_EQ(PrintCount(6, "00000001"), 0);
    EXPECT_EQ(LogNotes(262), QString());

    CYsMoneyRecord form3 = Slip(6, 0, "20050311", "00000002");
    // The first three lines add up to 10 + 20 + 30, the ￥60.00 expected as the total.
    ASSERT_TRUE(form3.SaveNewSlip(QString(), lines.mid(0, 3), Db(), &message)) << message.toStdString();
    CYsMoneyRecord three;
    ASSERT_EQ(three.LoadSlipSummary(nullptr, 6, 0, QStringLiteral("2005"), QStringLiteral("00000002"), Db()), 1);
    CTestPrintSeam seam(QStringLiteral("payin-three.pdf"));
    ASSERT_TRUE(PrintOnBankForm(three, Db()));
    const QList<PdfWord> words = ReadPdfWords(seam.File());
    const QString text = PageText(words, 1);
    const char* codes[] = {"401", "402", "403"};
    const PdfWord* first = FindWord(words, QStringLiteral("401"));
    ASSERT_TRUE(first) << text.toStdString();
    for (int i = 0; i < 3; ++i) {
        const PdfWord* w = FindWord(words, QString::fromLatin1(codes[i]));
        ASSERT_TRUE(w) << codes[i] << " " << text.toStdString();
        // Lines are 4 mm apart, the first about 51 mm down and the third about 59 mm. The pitch is
        // checked against the first line within 0.3 mm, so a common shift of all lines doesn't
        // hide a wrong pitch.
        EXPECT_NEAR(w->yMin - first->yMin, i * 40 * kPointsPerTenthMm, kTolerance) << codes[i];
        EXPECT_NEAR(w->yMin, 510 * kPointsPerTenthMm + i * 40 * kPointsPerTenthMm, 10 * kPointsPerTenthMm);
    }
    EXPECT_TRUE(FindWord(words, QStringLiteral("30.00"))) << text.toStdString();
    EXPECT_TRUE(FindWord(words, QStringLiteral("￥60.00"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("404")));
    EXPECT_FALSE(text.contains(u'#')) << text.toStdString();
    EXPECT_EQ(PrintCount(6, "00000002"), 1);
    EXPECT_EQ(LogNotes(262), QStringLiteral("套打缴款单№00000002"));
}

// Way 0 of kind 2 is money received, so the party is captioned 付款人, as in layout 8200.
TEST_P(SlipPrintTest, ReceiptsPrintOnPlainPaper)
{
    CYsMoneyRecord receipt = Slip(2, 0, "20050315", "00000007", 88);
    receipt.MNA1 = QStringLiteral("戊先生");
    MustSave(receipt);
    CYsMoneyRecord loaded;
    ASSERT_EQ(loaded.LoadSlipSummary(nullptr, 2, 0, QStringLiteral("2005"), QStringLiteral("00000007"), Db()), 1);
    CTestPrintSeam seam(QStringLiteral("receipt-plain.pdf"));
    ASSERT_TRUE(PrintOnPlainPaper(loaded, Db()));
    const QString text = PageText(ReadPdfWords(seam.File()), 1);
    for (const char* word : {"收款单据", "付款人", "戊先生", "办公费", "￥88.00", "№00000007", "2005年03月15日"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word << " in " << text.toStdString();
    EXPECT_EQ(PrintCount(2, "00000007"), 1);
    // A plain print is logged under the same task as a print on the bank form would be for this
    // kind, 200 + 54, but its note starts with 打印 instead of 套打.
    EXPECT_EQ(LogNotes(254), QStringLiteral("打印收款单据№00000007"));
}

KX_INSTANTIATE_BACKENDS(SlipPrintTest);

} // namespace

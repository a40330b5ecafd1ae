// The rows of the account books built from stored voucher lines, and the resolution of a
// book's account, on every back end.

#include "LedgerSums.h"
#include "VoucherRowsFixture.h"

#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QFile>

namespace {

// Writes the kinds of the rows as one string, a digit per row, so that a single comparison checks
// both their number and their order. In the strings expected below 1 is the opening row, 0 a
// voucher line, 2 a month total and 3 the year to date.
QString Kinds(const QList<CBookRow>& rows)
{
    QString text;
    for (const CBookRow& r : rows)
        text += QString::number(r.nKind);
    return text;
}

} // namespace

class BookRowsTest : public VoucherRowsTest
{
protected:
    // 1001 with a year-begin balance of 100, posted lines in February to May and an unreviewed
    // one in April.
    void CashBook()
    {
        // Reviewed lines alone take the balance from 100 to 150 after February, 155 after March,
        // 162 after April and 165 after May. The unreviewed 1000 in April is large enough to show
        // at once in any balance that counts it.
        RowSpec begin{"200801", "20080101", "", "1001", 1, 100, "    年初余额"};
        begin.ye = "0";
        Row(1, begin);
        const struct
        {
            const char* tt;
            const char* t;
            const char* cer;
            int f;
            double my;
            const char* mk;
        } lines[] = {{"200802", "20080210", "记0001", 1, 50, "4"}, {"200803", "20080305", "记0001", 1, 10, "4"},
                     {"200803", "20080320", "记0002", -1, 5, "4"}, {"200804", "20080402", "记0001", 1, 7, "4"},
                     {"200804", "20080403", "记0002", 1, 1000, "0"}, {"200805", "20080503", "记0001", 1, 1, "4"},
                     {"200805", "20080510", "记0002", 1, 2, "4"}};
        for (const auto& l : lines) {
            RowSpec r{l.tt, l.t, l.cer, "1001", l.f, l.my};
            r.mk = l.mk;
            Row(1, r);
        }
    }
    // A request for whole months of 2008 with no other option set; the tests switch on what they
    // need. The days stay blank, which matters where period sums may answer instead of lines.
    CBookRequest Request(const char* first, const char* last, const char* kno = "1001")
    {
        CBookRequest r;
        r.periodGiven = true;
        r.year = QStringLiteral("2008");
        r.months[0] = QString::fromLatin1(first);
        r.months[1] = QString::fromLatin1(last);
        r.account = MakeLine(kno, 1, 0);
        return r;
    }
};

TEST_P(BookRowsTest, DetailBookOfThreeMonths)
{
    CashBook();
    CLedgerBookContext ctx(Db(), 1);
    CBookRequest request = Request("03", "05");
    QList<CBookRow> rows;
    // The count is asserted, not just expected, because the checks below index the rows up to 9.
    ASSERT_EQ(ctx.BuildBookRows(request, rows), 10);
    // March gives two lines and a month total but no year to date, as the first month shown. April
    // has a single line, so its month total is left out and the year to date follows directly. May
    // has two lines and gets both.
    EXPECT_EQ(Kinds(rows), QStringLiteral("1002030023"));
    EXPECT_EQ(rows[0].strSummary, QStringLiteral("    期初余额"));
    EXPECT_EQ(rows[0].strPeriod, QStringLiteral("200803"));
    // In this book amounts[4] holds the debit, amounts[9] the credit and amounts[14] the balance.
    // The opening debit is February's 50 alone; the 100 from the year begin enters only the
    // balance, giving 150.
    EXPECT_DOUBLE_EQ(rows[0].amounts[4], 50) << "the year's movement before the book";
    EXPECT_DOUBLE_EQ(rows[0].amounts[14], 150);
    // Total rows repeat the balance of the line above them: 155 stands for March's last line and
    // its total, 162 for April's line and year to date, 165 for May's last line and both totals.
    const double balances[] = {150, 160, 155, 155, 162, 162, 163, 165, 165, 165};
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_DOUBLE_EQ(rows[i].amounts[14], balances[i]) << i;
    EXPECT_EQ(rows[3].strSummary, QStringLiteral("    本月合计"));
    EXPECT_EQ(rows[3].strDate, QStringLiteral("20080331"));
    EXPECT_DOUBLE_EQ(rows[3].amounts[4], 10);
    EXPECT_DOUBLE_EQ(rows[3].amounts[9], 5);
    EXPECT_EQ(rows[5].strSummary, QStringLiteral("    本年累计"));
    // April's year to date is 10 + 7, and May's below adds 1 + 2 to reach 20. February's 50 is in
    // neither, since it lies before the first month shown.
    EXPECT_DOUBLE_EQ(rows[5].amounts[4], 17) << "the year to date counts the months shown";
    EXPECT_DOUBLE_EQ(rows[9].amounts[4], 20);
    EXPECT_EQ(rows[1].strVoucherNo, QStringLiteral("记0001"));

    // With the unreviewed voucher, and from January: the stored year-begin caption.
    request = Request("01", "04");
    request.includeUnreviewed = true;
    // The same list is passed again and must be filled afresh: a leftover first row would still
    // carry the caption of the March book. The last balance is 100 + 50 + 10 - 5 + 7 + 1000 =
    // 1162.
    ctx.BuildBookRows(request, rows);
    EXPECT_EQ(rows[0].strSummary, QStringLiteral("    年初余额"));
    EXPECT_DOUBLE_EQ(rows.last().amounts[14], 1162);

    // Without a span: from the year-begin balance on, no carry to the next year.
    CBookRequest open;
    // periodGiven is left unset here, so the book starts at the date of the year-begin line and
    // runs through May. The unreviewed 1000 is out again, hence 165.
    open.account = MakeLine("1001", 1, 0);
    ctx.BuildBookRows(open, rows);
    EXPECT_EQ(rows[0].strDate, QStringLiteral("20080101"));
    EXPECT_EQ(rows.last().nKind, CBookRow::YearToDate);
    EXPECT_DOUBLE_EQ(rows.last().amounts[14], 165);
}

TEST_P(BookRowsTest, CarriedToTheNextYearOnlyForTheWholeClosedYear)
{
    CashBook();
    CLedgerBookContext ctx(Db(), 1);
    QList<CBookRow> rows;
    CBookRequest year = Request("01", "12");
    ctx.BuildBookRows(year, rows);
    EXPECT_NE(rows.last().nKind, CBookRow::CarryToNextYear) << "month 03 is open and no 2009 file";
    // The month reached by the closing comes from the application environment, not from the
    // request or the context. The same two objects therefore give the carry row on the second
    // call, dated the last day of the year.
    GetAppEnvironment().m_nMM = 12;
    ctx.BuildBookRows(year, rows);
    ASSERT_EQ(rows.last().nKind, CBookRow::CarryToNextYear);
    EXPECT_EQ(rows.last().strSummary, QStringLiteral("    结转下年"));
    EXPECT_EQ(rows.last().strDate, QStringLiteral("20081231"));
    EXPECT_EQ(rows.last().strPeriod, QStringLiteral("200812"));

    // Each variant starts from a new request and breaks one condition only: unreviewed vouchers
    // included, another mode, or an end before December. December stays closed throughout, so a
    // missing carry row can only come from that one change.
    for (int variant = 0; variant < 3; ++variant) {
        CBookRequest r = Request("01", "12");
        if (variant == 0)
            r.includeUnreviewed = true;
        if (variant == 1)
            r.mode = 1;
        if (variant == 2)
            r.months[1] = QStringLiteral("11");
        ctx.BuildBookRows(r, rows);
        EXPECT_NE(rows.last().nKind, CBookRow::CarryToNextYear) << variant;
    }
    // A cleared balance is not carried.
    RowSpec clear{"200806", "20080601", "记0009", "1001", -1, 165};
    Row(1, clear);
    ctx.BuildBookRows(year, rows);
    EXPECT_NE(rows.last().nKind, CBookRow::CarryToNextYear);
}

TEST_P(BookRowsTest, ActivityFiltersAndPlainBooksOfAuxiliaryLines)
{
    // Two amounts sit exactly on the limits of the range and two a cent outside, which shows that
    // both limits are inclusive: 100 and 200 remain and add up to 300.
    for (double my : {99.99, 100.0, 200.0, 200.01}) {
        RowSpec r{"200803", "20080305", "记0001", "1001", 1, my};
        Row(1, r);
    }
    CLedgerBookContext ctx(Db(), 1);
    CBookRequest activity = Request("03", "03");
    activity.mode = 1;
    activity.amountRange[0] = QStringLiteral("100");
    activity.amountRange[1] = QStringLiteral("200");
    QList<CBookRow> rows;
    ctx.BuildBookRows(activity, rows);
    ASSERT_EQ(Kinds(rows), QStringLiteral("002")) << "no opening row; 100 and 200 with their month total";
    EXPECT_DOUBLE_EQ(rows[2].amounts[4], 300);

    // A voucher splitting 1131 into auxiliary lines shows as one line in the plain book.
    RowSpec main{"200803", "20080306", "记0002", "1131", 1, 0};
    RowSpec a{"200803", "20080306", "记0002", "1131", 1, 20, ""};
    a.k0 = "301";
    RowSpec b{"200803", "20080306", "记0002", "1131", 1, 30};
    b.k0 = "302";
    Row(1, main, 0);
    Row(1, a, 1);
    Row(1, b, 2);
    CBookRequest plain = Request("03", "03", "1131");
    ctx.BuildBookRows(plain, rows);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_DOUBLE_EQ(rows[0].amounts[4], 50);
    EXPECT_EQ(rows[0].strSummary, QStringLiteral("摘要"));
    // The auxiliary book does not merge: the lines of 20 and 30 stand alone, and being two they
    // bring back the month total.
    plain.auxBook = true;
    ctx.BuildBookRows(plain, rows);
    EXPECT_EQ(Kinds(rows), QStringLiteral("002")) << "the zero main line goes, each item shows";
}

TEST_P(BookRowsTest, GeneralBookOfTheMonthsWithLines)
{
    for (const char* t : {"20080210", "20080211", "20080520"}) {
        // Naming the month string keeps the pointer from c_str valid until Row has used it.
        const std::string tt = std::string(t).substr(0, 6);
        RowSpec r{tt.c_str(), t, "记0001", "1001", 1, 10};
        Row(1, r);
    }
    RowSpec credit{"200805", "20080521", "记0002", "1001", -1, 4};
    Row(1, credit);
    CLedgerBookContext ctx(Db(), 1);
    CBookRequest general = Request("01", "12");
    general.monthRowsOnly = true;
    QList<CBookRow> rows;
    ctx.BuildBookRows(general, rows);
    // Only February and May have lines, so the other ten months give no row. There is no balance
    // before January and thus no opening row, and the year to date appears after May but not after
    // February, the first month shown.
    ASSERT_EQ(Kinds(rows), QStringLiteral("223"));
    EXPECT_EQ(rows[0].strPeriod, QStringLiteral("200802"));
    // A month row is dated the last day of its month, here the 29th because 2008 is a leap year.
    EXPECT_EQ(rows[0].strDate, QStringLiteral("20080229"));
    EXPECT_DOUBLE_EQ(rows[0].amounts[4], 20);
    EXPECT_DOUBLE_EQ(rows[1].amounts[9], 4);
    // February's 20 plus May's 10 less 4 leaves 26.
    EXPECT_DOUBLE_EQ(rows[1].amounts[14], 26);
    EXPECT_DOUBLE_EQ(rows[2].amounts[4], 30);
    EXPECT_DOUBLE_EQ(rows[2].amounts[9], 4);
}

TEST_P(BookRowsTest, MultiColumnBookOfSubAccounts)
{
    // These make four sub-accounts below 1002, each a possible column. 100203 has only an opening
    // balance and 100204 has nothing at all, which separates the two cases of hiding empty
    // columns.
    Store(Account(1, "100203", "建行"), "1002");
    Store(Account(1, "100204", "中行"), "1002");
    RowSpec begin{"200801", "20080101", "", "100203", 1, 7};
    begin.ye = "0";
    Row(1, begin);
    RowSpec a{"200803", "20080305", "记0001", "10020101", 1, 10};
    RowSpec b{"200803", "20080305", "记0001", "100202", 1, 5};
    RowSpec c{"200803", "20080306", "记0002", "100202", -1, 2};
    Row(1, a, 0);
    Row(1, b, 1);
    Row(1, c, 0);
    CLedgerBookContext ctx(Db(), 1);
    CBookRequest book = Request("03", "03", "1002");
    book.pageStyle = 6;
    book.hideEmptyColumns = true;
    QList<CBookRow> rows;
    // The build also writes to the request: it fills columnAccounts and debitColumnCount, which
    // are read back below to know what the amounts of each row stand for.
    ctx.BuildBookRows(book, rows);
    ASSERT_EQ(book.columnAccounts.size(), 3) << "the column no row uses is gone";
    EXPECT_EQ(book.columnAccounts[2].CodeValue(), QStringLiteral("100203")) << "kept for the opening row";
    EXPECT_EQ(book.debitColumnCount, 3);
    ASSERT_EQ(Kinds(rows), QStringLiteral("10023"));
    // A row holds one amount per column and then their sum. The sum is the row's own and not a
    // running balance: the next row ends in 15, not 22. The line on 10020101 counts in the column
    // of its parent 100201, and a credit shows as a negative amount in the debit column.
    EXPECT_EQ(rows[0].amounts, QList<double>({0, 0, 7, 7}));
    EXPECT_EQ(rows[1].amounts, QList<double>({10, 5, 0, 15})) << "one voucher, one row";
    EXPECT_EQ(rows[2].amounts, QList<double>({0, -2, 0, -2}));
    EXPECT_EQ(rows[3].amounts, QList<double>({10, 3, 0, 13}));

    // The request is reused with the three columns of the first build still in it. The build must
    // set them up again from the chart, so the hidden fourth column returns and the sum moves to
    // index 4.
    book.monthRowsOnly = true;
    book.hideEmptyColumns = false;
    ctx.BuildBookRows(book, rows);
    EXPECT_EQ(book.columnAccounts.size(), 4);
    ASSERT_EQ(Kinds(rows), QStringLiteral("123"));
    EXPECT_EQ(rows[1].amounts, QList<double>({10, 3, 0, 0, 13}));
}

TEST_P(BookRowsTest, AccountResolutionCodes)
{
    // This gives 501 a sub-account, while 50101 itself has none. The last two cases depend on that
    // difference.
    Store(Account(-1, "50101", "一号一"), "501");
    CLedgerBookContext ctx(Db(), 1);
    // In these cases a result of 0 comes with an error code, and any other result with error 0.
    // group is the value column holds before the call. A styleAfter of -1 means the style is not
    // checked.
    const struct
    {
        const char* kno;
        std::initializer_list<const char*> aux;
        bool batch;
        bool auxBook;
        int style;
        int group;
        int result;
        int error;
        int styleAfter;
        int column;
    } cases[] = {
        {"9999", {}, false, false, -1, -1, 0, 1, -1, -1},
        {"1001", {}, false, false, 6, -1, 0, 2, 0, -1},
        {"1002", {}, false, false, 6, -1, 3, 0, 6, -1},
        {"1131", {"309"}, false, true, 0, -1, 0, 10, 0, -1},
        {"1131", {}, true, true, 5, -1, 1, 0, 0, -1},
        {"1131", {"3"}, false, true, 6, 3, 1, 0, 6, 0},
        {"1131", {"", "", "50101"}, false, true, 6, 5, 0, 22, 0, -1},
        {"1131", {"", "", "501"}, true, true, 6, 9, 1, 0, 6, 0},
    };
    for (const auto& c : cases) {
        // The call changes its arguments, as style and column show, so each case gets its own
        // copies. error starts at -1 so that an expected 0 proves the call has set it.
        CVoucherLine line = MakeLine(c.kno, 0, 0, "", c.aux);
        bool auxBook = c.auxBook;
        int style = c.style;
        int column = c.group;
        int family = -1;
        int error = -1;
        CCwPrj chart(1);
        CCwPrj aux[5];
        EXPECT_EQ(ctx.ResolveBookAccount(c.batch, &family, auxBook, style, column, line, chart, aux, &error), c.result)
            << c.kno << " " << c.style;
        EXPECT_EQ(error, c.error) << c.kno << " " << c.style;
        if (c.styleAfter >= 0) {
            EXPECT_EQ(style, c.styleAfter) << c.kno << " " << c.style;
        }
        EXPECT_EQ(column, c.column) << c.kno << " " << c.style;
    }
    // The text of code 22 names the kind of auxiliary account and the account itself. A code
    // without a text of its own, such as 7, gets the general message.
    EXPECT_EQ(BookAccountErrorText(22, QStringLiteral("项目"), QStringLiteral("50101一号一")),
              QStringLiteral("你指定了以“项目”辅助科目“50101一号一”的子目为多栏式账的栏，但此科目无子目！"));
    EXPECT_EQ(BookAccountErrorText(7), QStringLiteral("未知错误信息！"));
}

// The instantiation belongs to the whole suite, so the BookRowsTest cases further down run on the
// same back ends.
KX_INSTANTIATE_BACKENDS(BookRowsTest);

TEST_P(BookRowsTest, BatchListsOnlyBooksWithRows)
{
    RowSpec cash{"200803", "20080305", "记0001", "1001", 1, 5};
    Row(1, cash);
    RowSpec later{"200806", "20080605", "记0001", "1002", 1, 5};
    Row(1, later);
    RowSpec a{"200803", "20080306", "记0002", "1131", 1, 20};
    a.k0 = "301";
    Row(1, a);
    // Only the line of item 301 gets the further code 501. The line of 302 keeps none, so the keys
    // below show both a full code and the bare group 5.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWBOOK1 Set K2='501' Where K0='301'")));
    RowSpec b{"200803", "20080307", "记0003", "1131", 1, 30};
    b.k0 = "302";
    Row(1, b);
    CLedgerBookContext ctx(Db(), 1);
    CBookRequest r = Request("01", "03", "1001;1002;1131");
    QList<CVoucherLine> books;
    EXPECT_EQ(ctx.ListAccountAuxCombinations(-1, r, -1, false, books), 2) << "1002 has no rows by March";
    EXPECT_EQ(books[0].GetKeyText(), QStringLiteral("1001"));
    // Without the auxiliary book the items collapse to their groups: 301 and 302 both become 3,
    // and 501 becomes 5, so the two lines make one book.
    EXPECT_EQ(books[1].GetKeyText(), QStringLiteral("1131\\3\\\\5"));

    r.auxBook = true;
    ctx.ListAccountAuxCombinations(-1, r, -1, true, books);
    QStringList keys;
    for (const CVoucherLine& l : books)
        keys.append(l.GetKeyText());
    // With the auxiliary book the collapsed book of 1131 stays and one book per item follows it.
    EXPECT_EQ(keys, QStringList({"1001", "1131\\3\\\\5", "1131\\301\\\\501", "1131\\302\\\\5"}));

    r.auxBook = false;
    r.account.K[0] = QStringLiteral("301");
    EXPECT_EQ(ctx.ListAccountAuxCombinations(-1, r, -1, false, books), 0) << "an item without the auxiliary book";
}

TEST_P(BookRowsTest, BatchWithSubAccountsOpensEachBookOnceInChartOrder)
{
    // Lines of March: 1001, two leaves below 1002 and 1131 with items 302, 301 and 301 again.
    for (const char* kno : {"1001", "10020101", "100202"}) {
        RowSpec r{"200803", "20080305", "记0001", kno, 1, 10};
        Row(1, r);
    }
    // Entered out of order and with 301 twice, so that the expected keys prove the items are
    // sorted and listed once.
    for (const char* item : {"302", "301", "301"}) {
        RowSpec r{"200803", "20080306", "记0002", "1131", 1, 20};
        r.k0 = item;
        Row(1, r);
    }
    const struct
    {
        const char* pageOf1002;
        QStringList keys;
    } cases[] = {
        // A parent and its sub-accounts are books of their own; 10020102 has no lines.
        {"000000000000", {"1131\\3\\\\5", "1131\\301\\\\5", "1131\\302\\\\5", "1002", "100201", "10020101", "100202", "1001"}},
        // Below a multi-column account its sub-accounts are its columns.
        {"000000000060", {"1131\\3\\\\5", "1131\\301\\\\5", "1131\\302\\\\5", "1002", "1001"}},
    };
    CLedgerBookContext ctx(Db(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pageOf1002);
        // The page setting changes after the context was made and again between the cases, so the
        // listing has to use the stored value of the moment and not one kept from an earlier call.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWPRG10 Set LB=? Where KNO='1002'"), QString(),
                                  {QString::fromLatin1(c.pageOf1002)}));
        // 1131 twice: the second is the same book.
        CBookRequest r = Request("01", "03", "1131;1002;1001;1131");
        r.auxBook = true;
        QList<CVoucherLine> books;
        EXPECT_EQ(ctx.ListAccountAuxCombinations(-1, r, -1, true, books), int(c.keys.size()));
        QStringList keys;
        for (const CVoucherLine& l : books)
            keys.append(l.GetKeyText());
        EXPECT_EQ(keys, c.keys);
    }
}

TEST_P(BookRowsTest, PeriodSumsAnswerForWholeMonths)
{
    CashBook();
    CLedgerBookContext ctx(Db(), 1);
    // Builds March to May in one of three ways: month rows only, all lines, or from a given day of
    // March to 31 May. The last is no span of whole months.
    auto build = [&](bool months, const char* firstDay = "") {
        CBookRequest r = Request("03", "05");
        r.monthRowsOnly = months;
        r.days[0] = QString::fromLatin1(firstDay);
        if (*firstDay)
            r.days[1] = QStringLiteral("31");
        QList<CBookRow> rows;
        ctx.BuildBookRows(r, rows);
        return rows;
    };
    // Appends the amounts of all rows to one flat list. The lists are compared exactly, which
    // works because all amounts are whole numbers.
    auto amounts = [](const QList<CBookRow>& rows) {
        QList<double> all;
        for (const CBookRow& r : rows)
            all += r.amounts;
        return all;
    };
    // These three results must be taken before the sums exist, so that they come from the lines
    // and can serve as the reference.
    const QList<double> general = amounts(build(true));
    const QList<double> detail = amounts(build(false));
    const QList<double> fromDay = amounts(build(false, "10"));
    // The ledger sums of the book, kept by their triggers from here on.
    QString message;
    ASSERT_TRUE(EnsureBookSums(Db(), 1, &message)) << message.toStdString();
    EXPECT_EQ(amounts(build(true)), general);
    EXPECT_EQ(amounts(build(false)), detail);
    // They are what the general book and the opening row read; a range from a day reads lines.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CwBookSum1 Set DMY=DMY+1000 Where TT='200802'")));
    const QList<CBookRow> rows = build(true);
    EXPECT_DOUBLE_EQ(rows[0].amounts[4], 1050) << "the opening row's movement from the sums";
    EXPECT_EQ(amounts(build(false, "10")), fromDay);
}

// The account condition of a book reaches the account indexes on every engine, also for a
// prefix, for the lines and for the opening sums.
class BookIndexTest : public VoucherRowsTest
{
};

TEST_P(BookIndexTest, AccountPrefixUsesTheIndexes)
{
    CLedgerBookContext ctx(Db(), 1);
    CVoucherLine line = MakeLine("1002", 1, 0);
    const QString filter = ctx.BuildBookFilter(nullptr, -1, line, false, 0);
    // The two statements take opposite sides of the opening: this one reads the lines of March to
    // May without the year-begin lines, the other sums the year-begin lines and whatever lies
    // before March. The Or in the second must not keep the engine from using the account
    // condition.
    const QString lines = QStringLiteral("Select KNO,MY From CWBOOK1 Where ") + filter
                          + QStringLiteral(" And ye<>'0' And TT>='200803' And TT<='200805' Order By T,HDO,CER,RN");
    const QString sums = QStringLiteral("Select F,sum(MY) From CWBOOK1 Where (ye='0' Or TT<'200803') And ") + filter
                         + QStringLiteral(" Group By ye,f");
    for (const QString& sql : {lines, sums}) {
        const QString plan = QueryPlan(sql);
        // Each engine words its plan differently. The server must name the account in an index
        // condition; SQLite must report a search, not a scan, with a range on KNO as the first
        // index term, which is how a prefix reaches an index.
        if (IsServer()) {
            EXPECT_TRUE(plan.contains(QStringLiteral("Index Cond"), Qt::CaseInsensitive)
                        && plan.contains(QStringLiteral("kno"), Qt::CaseInsensitive))
                << plan.toStdString();
        } else {
            EXPECT_TRUE(plan.contains(QStringLiteral("SEARCH CWBOOK1 USING INDEX")) && plan.contains(QStringLiteral("(KNO>?")))
                << plan.toStdString();
        }
    }
}

KX_INSTANTIATE_BACKENDS(BookIndexTest);

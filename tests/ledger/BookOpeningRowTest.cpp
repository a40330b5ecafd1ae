// The opening row of an account book takes the summary its year-begin line stored, whether
// the amounts come from the period sums or from the lines.

#include "LedgerSums.h"
#include "VoucherRowsFixture.h"

class BookOpeningRowTest : public VoucherRowsTest
{
protected:
    // Builds the book of kno from the given month to December 2008 and returns the summary of its
    // top row. The fallback text tells a book without an opening row from one whose caption is
    // empty.
    QString OpeningSummary(const char* kno, const char* first, const char* firstDay = "")
    {
        CBookRequest r;
        r.periodGiven = true;
        r.year = QStringLiteral("2008");
        r.months[0] = QString::fromLatin1(first);
        r.months[1] = QStringLiteral("12");
        r.days[0] = QString::fromLatin1(firstDay);
        // An empty firstDay leaves both days blank, so the request covers whole months; otherwise
        // the span runs from that day to the 31st.
        if (*firstDay)
            r.days[1] = QStringLiteral("31");
        r.account = MakeLine(kno, 1, 0);
        QList<CBookRow> rows;
        CLedgerBookContext(Db(), 1).BuildBookRows(r, rows);
        if (rows.isEmpty() || rows.first().nKind != CBookRow::Opening)
            return QStringLiteral("(no opening row)");
        return rows.first().strSummary;
    }
};

TEST_P(BookOpeningRowTest, StoredSummaryOfTheYearBeginLine)
{
    // 1001 begins the year with its own caption; 100201 without one; 100202 has no year-begin
    // line, only February's movement.
    RowSpec cash{"200801", "20080101", "", "1001", 1, 100, "上年结转"};
    cash.ye = "0";
    Row(1, cash);
    RowSpec bank{"200801", "20080101", "", "100201", 1, 40, ""};
    bank.ye = "0";
    Row(1, bank);
    Row(1, {"200802", "20080210", "记0001", "100202", 1, 50});
    Row(1, {"200802", "20080210", "记0001", "1001", -1, 50});

    // The stored caption counts only for a book that starts in January: from March, 1001 opens
    // with the general caption. 1002 has no line of its own here and opens on the 40 of 100201.
    // 100202 has nothing before January, but February's 50 before March.
    const struct
    {
        const char* kno;
        const char* first;
        const char* firstDay;
        const char* summary;
    } cases[] = {{"1001", "01", "", "上年结转"},          {"1001", "03", "", "    期初余额"},
                 {"1001", "01", "01", "上年结转"},        {"100201", "01", "", "    年初余额"},
                 {"1002", "01", "", "    年初余额"},      {"100202", "03", "", "    期初余额"},
                 {"100202", "01", "", "(no opening row)"}};
    // The pass from the lines must come first, because the sums stay in the database once they are
    // made.
    for (bool sums : {false, true}) {
        if (sums) {
            QString message;
            ASSERT_TRUE(EnsureBookSums(Db(), 1, &message)) << message.toStdString();
        }
        for (const auto& c : cases) {
            EXPECT_EQ(OpeningSummary(c.kno, c.first, c.firstDay), QString::fromUtf8(c.summary))
                << c.kno << " from " << c.first << c.firstDay << (sums ? " with the period sums" : " from the lines");
        }
    }
}

KX_INSTANTIATE_BACKENDS(BookOpeningRowTest);

// Item and counterpart balances and movements of the inventory reports, read from stored
// lines: what each figure set counts, what it leaves out, and that a failed statement is a
// failure rather than an empty report.

#include "StockDocFixture.h"

#include <cmath>

class StockQueriesTest : public StockDocTest
{
protected:
    // One stored line; `kind` -1 an opening record.
    struct Row
    {
        int kind;
        int sign;
        const char* date;
        const char* item;
        double nu, my, tax;
        // From here on the fields have defaults, so item rows can stop after the tax and account
        // rows go on to the party and amounts. Rows are filled by position: a new field belongs at
        // the end, or the existing rows shift.
        const char* party = "";
        double mys = 0, wlk = 0;
        const char* dh = "0001";
    };
    // Warehouse, state and reviewer hold for a whole call, so a test that mixes them calls Store
    // again. A failed assertion in here returns from Store but not from the calling test.
    void Store(std::initializer_list<Row> rows, const char* warehouse = "01", int state = 0, const char* reviewed = "")
    {
        CStockDocEngineArray lines;
        int rn = 0;
        for (const Row& r : rows) {
            CStockDocEngine l = Doc(r.kind, r.sign, r.dh, r.date);
            l.LNO = QString::fromUtf8(warehouse);
            l.KNO = QString::fromUtf8(r.item);
            l.FNO = QString::fromUtf8(r.party);
            l.NU = r.nu;
            l.MY = r.my;
            l.TAX = r.tax;
            l.MYS = r.mys;
            l.WLK = r.wlk;
            l.RN = ++rn;
            l.DOCASE = state;
            l.OPR[6] = QString::fromLatin1(reviewed);
            lines.append(l);
        }
        ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, lines));
    }
    // Value i of each array belongs to code i, which gives for instance "A 12 130 10.2; C 2 22 0".
    // Codes keep the order the query returned them in, so a comparison checks that order too.
    // Rounding to two decimals keeps binary remainders out of the text.
    static QString Figures(const QStringList& codes, std::initializer_list<const QList<double>*> arrays)
    {
        QStringList out;
        for (int i = 0; i < codes.size(); ++i) {
            QStringList v{codes[i]};
            for (const QList<double>* a : arrays)
                v.append(QString::number(std::round(a->at(i) * 100) / 100));
            out.append(v.join(u' '));
        }
        return out.join(QStringLiteral("; "));
    }
};

TEST_P(StockQueriesTest, ItemBalancesCountWhatTheFilterKeeps)
{
    // Up to the end of March item A has 10 + 5 - 3 = 12 pieces and 100 + 60 - 30 = 130 in amount.
    // Without an end date the April receipt counts as well and makes it 13 and 141.
    Store({{-1, 1, "20050101", "A", 10, 100, 0},
           {0, 1, "20050310", "A", 5, 60, 10.2},
           {0, -1, "20050312", "A", 3, 30, 0},
           {0, 1, "20050320", "B", 5, 50, 0},
           {0, -1, "20050321", "B", 5, 50, 0},
           {0, 1, "20050410", "A", 1, 11, 0}});
    Store({{0, 1, "20050311", "A", 100, 1000, 0}}, "01", 4);     // voided
    // As an unescaped LIKE pattern "0_" would match "01" too and bring A into the case that asks
    // for this warehouse. C is also the one item with a reviewer, so ledger kind 2 returns C and
    // nothing else.
    Store({{0, 1, "20050311", "C", 2, 22, 0}}, "0_", 0, "101");  // another warehouse, reviewed
    struct Case
    {
        // An end date may be cut to a month or a year and then covers all of it: "200503" gives
        // the figures of "20050331", while "2004" ends before the first stored line.
        const char* end;
        int ledgerKind;
        const char* warehouse;
        const char* expected;
    } cases[] = {
        {"20050331", 0, "", "A 12 130 10.2; C 2 22 0"},     // B comes to nothing
        {"200503", 0, "", "A 12 130 10.2; C 2 22 0"},
        {"", 0, "", "A 13 141 10.2; C 2 22 0"},
        {"20050331", 0, "01", "A 12 130 10.2"},
        {"20050331", 0, "0_", "C 2 22 0"},                   // "_" matches itself only
        {"20050331", 2, "", "C 2 22 0"},                     // reviewed documents
        {"2004", 0, "", ""},
    };
    for (const Case& c : cases) {
        QStringList items;
        QList<double> sums[3];
        const int n = CStockDocEngine::QueryItemBalances(Db(), QString::fromLatin1(c.end), c.ledgerKind, QString(),
                                                         QString::fromLatin1(c.warehouse), QString(), QString(),
                                                         &items, sums);
        EXPECT_EQ(n, items.size());
        EXPECT_EQ(Figures(items, {&sums[0], &sums[1], &sums[2]}), QString::fromLatin1(c.expected))
            << c.end << " " << c.ledgerKind << " " << c.warehouse;
    }
}

TEST_P(StockQueriesTest, StockForLevelsKeepsZeroStockAndNeedsADate)
{
    // B comes to 5 - 5 = 0 and is still one of the two items expected, where QueryItemBalances
    // would drop it.
    Store({{0, 1, "20050320", "B", 5, 50, 0}, {0, -1, "20050321", "B", 5, 50, 0}, {0, 1, "20050322", "A", 2, 20, 0}});
    QStringList items;
    QList<double> quantities;
    ASSERT_EQ(CStockDocEngine::QueryItemStockForLevels(Db(), QStringLiteral("20050331"), QString(), QString(), &items,
                                                       &quantities),
              2);
    items.sort();
    EXPECT_EQ(items.join(u','), QStringLiteral("A,B"));
    // `items` still holds A and B from the call above, so finding it empty afterwards shows that a
    // refused query clears its output.
    EXPECT_EQ(CStockDocEngine::QueryItemStockForLevels(Db(), QString(), QString(), QString(), &items, &quantities), -1);
    EXPECT_TRUE(items.isEmpty());
}

TEST_P(StockQueriesTest, ItemMovementTableSplitsThePeriodByKindAndSide)
{
    // From 1 March the opening is 10 + 2 = 12 pieces: the opening record and the February line of
    // kind 3. March brings 5 in and 3 + 1 = 4 out, so the closing is 12 + 5 - 4 = 13; the amounts
    // give 120 + 60 - 40 = 140. The April line lies past the end and counts nowhere.
    Store({{-1, 1, "20050101", "A", 10, 100, 0},
           {3, 1, "20050201", "A", 2, 20, 0},
           {0, 1, "20050310", "A", 5, 60, 10.2},
           {0, -1, "20050312", "A", 3, 30, 0},
           {5, -1, "20050315", "A", 1, 10, 0},
           {0, 1, "20050401", "A", 9, 90, 0}});
    struct Case
    {
        const char* start;
        // quantities and amounts of: opening, closing, in, out, kind 0 in, kind 0 out, kind 3 in, kind 5 out
        double q[8], a[8];
    } cases[] = {
        {"20050301", {12, 13, 5, 4, 5, 3, 0, 1}, {120, 140, 60, 40, 60, 30, 0, 10}},
        {"200503", {12, 13, 5, 4, 5, 3, 0, 1}, {120, 140, 60, 40, 60, 30, 0, 10}},
        // No start: everything is movement, the opening record counted as kind 0.
        {"", {0, 13, 17, 4, 15, 3, 2, 1}, {0, 140, 180, 40, 160, 30, 20, 10}},
    };
    // A group is three arrays in a row: quantity, amount, tax. Groups 0 to 3 are the totals; after
    // them each kind has one group for in and one for out, so kind k starts at 4 + 2 * k. Kind 5
    // out is group 15, with its quantity in array 45 and its amount in array 46.
    const int groups[8] = {0, 1, 2, 3, 4, 5, 4 + 2 * 3, 4 + 2 * 5 + 1};
    for (const Case& c : cases) {
        QStringList items;
        QList<double> table[CStockDocEngine::kItemMovementArrays];
        ASSERT_EQ(CStockDocEngine::QueryItemBalanceMovements(Db(), QString::fromLatin1(c.start),
                                                             QStringLiteral("20050331"), 0, QString(), QString(),
                                                             QString(), QString(), &items, table),
                  1);
        for (int g = 0; g < 8; ++g) {
            EXPECT_NEAR(table[groups[g] * 3][0], c.q[g], 1e-9) << c.start << " group " << groups[g];
            EXPECT_NEAR(table[groups[g] * 3 + 1][0], c.a[g], 1e-9) << c.start << " group " << groups[g];
        }
        // One stored line carries tax, the March purchase, so the same 10.2 must appear in the
        // closing and in kind 0 in, whatever the start.
        EXPECT_NEAR(table[1 * 3 + 2][0], 10.2, 1e-9);
        EXPECT_NEAR(table[4 * 3 + 2][0], 10.2, 1e-9);
    }
}

TEST_P(StockQueriesTest, AccountsShowOpenAmountsAndThePeriodBySide)
{
    // The last four values are party, `mys`, `wlk` and `dh`. A sale leaves `mys` less `wlk` open,
    // so C1 has 200 + 300 - 100 = 400; the purchase leaves `my` less `wlk`, 500 - 200 = 300. The
    // quote and percent sign in "C'%" test how the party is written into the statement.
    Store({{-1, -1, "20050101", "", 0, 0, 0, "C1", 200, 0, ""},
           {0, -1, "20050310", "A", 1, 0, 0, "C1", 300, 100, "0001"},
           {0, -1, "20050310", "A", 1, 0, 0, "C2", 50, 50, "0002"},
           {0, -1, "20050311", "A", 1, 0, 0, "C'%", 70, 0, "0003"},
           {0, 1, "20050312", "A", 1, 500, 0, "S1", 0, 200, "0001"}});
    struct Case
    {
        int sign;
        // Matched by its beginning, so "C'" finds "C'%". A percent sign counts as a plain
        // character: "C%" finds none of the codes that start with C.
        const char* party;
        const char* balances;
        // C2 ends at 50 - 50 = 0 and is missing from the balances, but it moved in the period and
        // stays here. The sides swap with the sign: a sale debits the amount billed and credits
        // the amount paid, while S1 is debited with the 200 paid and credited with the 500 bought.
        const char* movements;   // opening debit credit closing
    } cases[] = {
        {-1, "", "C'% 70; C1 400", "C'% 0 70 0 70; C1 200 300 100 400; C2 0 50 50 0"},
        {-1, "C'", "C'% 70", "C'% 0 70 0 70"},
        {-1, "C'%", "C'% 70", "C'% 0 70 0 70"},
        {-1, "C%", "", ""},
        {1, "", "S1 300", "S1 0 200 500 300"},
    };
    for (const Case& c : cases) {
        QStringList codes;
        QList<double> amounts, sums[4];
        const QString party = QString::fromUtf8(c.party);
        // A case may rightly find nothing, so 0 passes; -1 is the answer of a failed statement.
        ASSERT_GE(CStockDocEngine::QueryAccountBalances(Db(), c.sign, QStringLiteral("20050331"), 0, QString(), party,
                                                        &codes, &amounts),
                  0);
        EXPECT_EQ(Figures(codes, {&amounts}), QString::fromUtf8(c.balances)) << c.sign << c.party;
        ASSERT_GE(CStockDocEngine::QueryAccountBalanceMovements(Db(), c.sign, QStringLiteral("20050301"),
                                                                QStringLiteral("20050331"), 0, QString(), party,
                                                                &codes, sums),
                  0);
        EXPECT_EQ(Figures(codes, {&sums[0], &sums[1], &sums[2], &sums[3]}), QString::fromUtf8(c.movements))
            << c.sign << c.party;
    }
}

TEST_P(StockQueriesTest, OpenAmountLeavesOutTheDocumentItIsAskedFor)
{
    // C1 owes 600 + 300 = 900, or 600 once document 0002 is left out. C10 begins with the same
    // letters but is another customer; matching by prefix would add its 999.
    Store({{0, -1, "20050301", "A", 1, 0, 0, "C1", 600, 0, "0001"},
           {0, -1, "20050302", "A", 1, 0, 0, "C1", 300, 0, "0002"},
           {0, -1, "20050302", "A", 1, 0, 0, "C10", 999, 0, "0003"}});
    CStockDocEngine current = Doc(0, -1, "0002", "20050302");
    current.FNO = QStringLiteral("C1");
    bool ok = false;
    EXPECT_NEAR(CStockDocEngine::QueryAccountOpenAmount(Db(), -1, QString(), QStringLiteral("C1"), &current, &ok), 600,
                1e-9);
    EXPECT_TRUE(ok);
    EXPECT_NEAR(CStockDocEngine::QueryAccountOpenAmount(Db(), -1, QString(), QStringLiteral("C1"), nullptr, &ok), 900,
                1e-9);
    // C1 has no lines on the purchase side, which is a valid answer of 0 and no failure.
    EXPECT_NEAR(CStockDocEngine::QueryAccountOpenAmount(Db(), 1, QString(), QStringLiteral("C1"), nullptr, &ok), 0,
                1e-9);
    EXPECT_TRUE(ok);
}

TEST_P(StockQueriesTest, AFailedStatementIsAFailureNotAnEmptyAnswer)
{
    Store({{0, 1, "20050310", "A", 5, 60, 0, "S1"}});
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table PCH0")));
    // Five statements report their failure; the single value is read silently.
    for (int i = 0; i < 5; ++i)
        Prompt().ExpectMessage(QStringLiteral("PCH0"));
    // Leftover values go in first, so that finding both lists empty proves the failed query
    // cleared them.
    QStringList codes{QStringLiteral("stale")};
    QList<double> a[CStockDocEngine::kItemMovementArrays];
    a[0].append(1);
    EXPECT_EQ(CStockDocEngine::QueryItemBalances(Db(), QString(), 0, QString(), QString(), QString(), QString(), &codes,
                                                 a),
              -1);
    EXPECT_TRUE(codes.isEmpty());
    EXPECT_TRUE(a[0].isEmpty());
    EXPECT_EQ(CStockDocEngine::QueryAccountBalances(Db(), 1, QString(), 0, QString(), QString(), &codes, a), -1);
    EXPECT_EQ(CStockDocEngine::QueryAccountBalanceMovements(Db(), 1, QString(), QString(), 0, QString(), QString(),
                                                            &codes, a),
              -1);
    EXPECT_EQ(CStockDocEngine::QueryItemBalanceMovements(Db(), QString(), QString(), 0, QString(), QString(), QString(),
                                                         QString(), &codes, a),
              -1);
    // The date is needed here: without one this query returns -1 with no message, as the test of
    // the levels shows, and the fifth expected message would not come.
    EXPECT_EQ(CStockDocEngine::QueryItemStockForLevels(Db(), QStringLiteral("2005"), QString(), QString(), &codes, a),
              -1);
    // `ok` starts as true, so false must come from the call. The returned amount could not tell,
    // since 0 is also a valid answer.
    bool ok = true;
    CStockDocEngine::QueryAccountOpenAmount(Db(), 1, QString(), QStringLiteral("S1"), nullptr, &ok);
    EXPECT_FALSE(ok);
}

TEST_P(StockQueriesTest, GroupedSumsAndSettledDocuments)
{
    // Hides the fixture's Row, because this test also sets `MYM` and the settling operator, which
    // Store does not fill.
    struct Row
    {
        const char* date;
        const char* dh;
        const char* party;
        const char* item;
        double nu, my, mym, mys;
        const char* settledBy;
    } rows[] = {
        {"20050201", "0001", "C2", "A", 3, 30, 60, 60, ""},
        {"20050301", "0002", "C1", "A", 1, 10, 25, 20, "101"},
        {"20050301", "0002", "C1", "B", 1, 10, 25, 20, "101"},
        {"20050301", "0002", "C1", "A", 1, 10, 0.001, 20, "101"},
        {"20050315", "0003", "C1", "B", 2, 20, 40, 40, ""},
        {"20050316", "0004", "", "A", 9, 90, 90, 90, "101"},
    };
    CStockDocEngineArray lines;
    for (const Row& r : rows) {
        CStockDocEngine l = Doc(0, -1, r.dh, r.date);
        l.FNO = QString::fromLatin1(r.party);
        l.KNO = QString::fromLatin1(r.item);
        l.NU = r.nu;
        l.MY = r.my;
        l.MYM = r.mym;
        l.MYS = l.WLK = r.mys;
        l.OPR[5] = QString::fromLatin1(r.settledBy);
        l.RN = int(lines.size()) + 1;
        lines.append(l);
    }
    ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, lines));
    const QString march[2] = {QStringLiteral("200503"), QStringLiteral("200503")};
    const QString filter = CStockDocEngine::BuildDocFilter(0, -1, CStockDocEngine(), nullptr, nullptr, nullptr, QString(), Db());
    CStockDocEngineArray period, all;
    ASSERT_EQ(CStockDocEngine::QueryGroupedPeriodTotals(Db(), 0, QStringLiteral("FNO"), march, filter, &period, &all), 2);
    // The group's code comes back in KNO although the grouping is by FNO. C1 has 1 + 1 + 1 + 2 = 5
    // pieces, 50 in `MY` and 20 + 20 + 20 + 40 = 100 in `MYS`. Against 90 in `MYM` that is (90 -
    // 100) / 90, or -11.11 percent; the line with 0.001 does not show at two decimals.
    const auto text = [](const CStockDocEngine& r) {
        return r.KNO + u' ' + QString::number(r.NU) + u'/' + QString::number(r.MY) + u'/' + QString::number(r.MYS) + u'/'
               + QString::number(std::round(r.MYPERCENT * 100) / 100);
    };
    // The group without a counterpart is left out; both arrays describe the same groups.
    EXPECT_EQ(text(period[0]), QStringLiteral("C1 5/50/100/-11.11"));
    EXPECT_EQ(text(all[0]), QStringLiteral("C1 5/50/100/-11.11"));
    // C2 has a February line and none in March. Its period figures are zero, but it keeps its
    // place, so index 1 means C2 in both arrays.
    EXPECT_EQ(text(period[1]), QStringLiteral("C2 0/0/0/0"));
    EXPECT_EQ(text(all[1]), QStringLiteral("C2 3/30/60/0"));
    CStockDocEngineArray items;
    // One record per item and counterpart. A with C2 rests on a February line alone, and its `MY`
    // is expected to be non-zero below, so these sums are not cut down to March.
    ASSERT_EQ(CStockDocEngine::QueryItemColumnTotals(Db(), 0, QStringLiteral("FNO"), march, filter, &items), 3);
    EXPECT_EQ(items[0].KNO + items[0].FNO + items[1].KNO + items[1].FNO + items[2].KNO + items[2].FNO,
              QStringLiteral("AC1AC2BC1"));
    // With a choice of columns the chosen sums are the same and the others read 0.
    CStockDocEngineArray chosen;
    ASSERT_EQ(CStockDocEngine::QueryItemColumnTotals(Db(), 0, QStringLiteral("FNO"), march, filter, &chosen,
                                                     CStockDocEngine::SUM_NU | CStockDocEngine::SUM_MYS),
              3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(chosen[i].KNO + chosen[i].FNO, items[i].KNO + items[i].FNO);
        EXPECT_EQ(chosen[i].NU, items[i].NU) << i;
        EXPECT_EQ(chosen[i].MYS, items[i].MYS) << i;
        EXPECT_NE(items[i].MY, 0) << i;
        EXPECT_EQ(chosen[i].MY, 0) << i;
        EXPECT_EQ(chosen[i].MYPERCENT, 0) << i;
    }
    // A column outside the fixed list, or a missing date, makes no statement.
    EXPECT_EQ(CStockDocEngine::QueryGroupedPeriodTotals(Db(), 0, QStringLiteral("FNO;Drop Table PCH0"), march, filter,
                                                        &period, &all),
              -1);
    const QString noStart[2] = {QString(), QStringLiteral("200503")};
    EXPECT_EQ(CStockDocEngine::QueryGroupedPeriodTotals(Db(), 0, QStringLiteral("FNO"), noStart, filter, &period, &all),
              -1);
    // A partial line read takes only a line's own column names.
    EXPECT_EQ(CStockDocEngine::LoadLineColumns(Db(), 0, {QStringLiteral("NU")}, {QStringLiteral("KNO;Drop Table PCH0")},
                                               filter, QString(), &items),
              -1);
    // An expression is refused even when its alias is a known column: the whole text has to be a
    // column name.
    EXPECT_EQ(CStockDocEngine::LoadLineColumns(Db(), 0, {QStringLiteral("1 As NU")}, {QStringLiteral("KNO")}, filter,
                                               QString(), &items),
              -1);
    // All six lines come back, the one without a counterpart included. Sorted by date the February
    // line of C2 is first; it was stored with `NU` 3, so the 0 read below shows that the column
    // was not fetched.
    ASSERT_EQ(CStockDocEngine::LoadLineColumns(Db(), 0, {QStringLiteral("MYS")}, {QStringLiteral("KNO")}, filter,
                                               QStringLiteral("Order By T,RD,DH,RN"), &items),
              6);
    EXPECT_EQ(items[0].KNO + u' ' + QString::number(items[0].MYS) + u' ' + QString::number(items[0].NU),
              QStringLiteral("A 60 0"))
        << "a column not asked for stays nil";
    // The settled sale of three lines is one document; unsettled ones stay out.
    const QString operators[2];
    CStockDocEngineArray settled;
    ASSERT_EQ(CStockDocEngine::LoadSettledDocuments(Db(), -1, march, 0, QString(), QString(), QString(), operators,
                                                    &settled),
              2);
    // The paid amount is summed over the three lines of the document, 3 * 20 = 60.
    EXPECT_EQ(settled[0].DH + u' ' + settled[0].FNO + u' ' + QString::number(settled[0].WLK),
              QStringLiteral("0002 C1 60"));
    // Document 0004 has no counterpart and is listed all the same, unlike in the grouped sums.
    EXPECT_EQ(settled[1].DH, QStringLiteral("0004"));
    // The first operator is compared with the one who settled the document. The settled lines all
    // carry 101, so 102 finds nothing, which is 0 and not the -1 of a failure.
    const QString someoneElse[2] = {QStringLiteral("102"), QString()};
    EXPECT_EQ(CStockDocEngine::LoadSettledDocuments(Db(), -1, march, 0, QString(), QString(), QString(), someoneElse,
                                                    &settled),
              0);
}

KX_INSTANTIATE_BACKENDS(StockQueriesTest);

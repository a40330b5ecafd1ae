// The six stock document tables on every back end: creation once with its indexes, rows
// written with their values bound and rounded, loaded back as records, and the narrow
// updates of state, voucher steps and source links.

#include "InventoryFixture.h"
#include "KxPrompt.h"
#include "KxSqlText.h"
#include "KxSqlTranslator.h"
#include "StockDocEngine.h"
#include "StockLedgerPages.h"

class StockDocTablesTest : public InventoryTest
{
protected:
    void PrepareDatabase() override
    {
        for (int c = 0; c < 3; ++c)
            for (bool d : {false, true})
                ASSERT_TRUE(CreateStockDocTable(Db(), c, d));
    }
    static CStockDocEngine Doc(int kind, int sign, const char* dh, const char* tt = "200503")
    {
        CStockDocEngine r;
        r.YW = kind;
        r.F = sign;
        r.TT = QString::fromLatin1(tt);
        r.T = r.TT + QStringLiteral("05");
        r.DH = QString::fromLatin1(dh);
        r.LNO = QStringLiteral("01");
        return r;
    }
};

TEST_P(StockDocTablesTest, TablesAreMadeOnceWithTheirColumns)
{
    QStringList ints, decimals, texts, binaries;
    Db()->GetColumns(QStringLiteral("DCH0"), &ints, &decimals, &texts, &binaries);
    EXPECT_TRUE(texts.contains(QStringLiteral("NT9"), Qt::CaseInsensitive));
    Db()->GetColumns(QStringLiteral("PCH2"), &ints, &decimals, &texts, &binaries);
    EXPECT_TRUE(texts.contains(QStringLiteral("NT4"), Qt::CaseInsensitive));
    EXPECT_FALSE(texts.contains(QStringLiteral("NT5"), Qt::CaseInsensitive));
    // An existing table is left alone, the rows in it too.
    ASSERT_TRUE(Doc(0, 1, "0001").InsertRecord(Db(), 0, true));
    EXPECT_TRUE(CreateStockDocTable(Db(), 0, true));
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("DCH0")), 1);

    const QString server = GetStockDocCreateSql(0, true, true);
    for (const char* part : {"NT9 CHAR(50)", "RD INT", "RN INT", ",NU Numeric(16,6)", "MY Numeric(16,2)",
                             "MYPERCENT Numeric(7,4)", "KNU1 Numeric(16,6)", "MYS Numeric(16,2)"})
        EXPECT_TRUE(server.contains(QString::fromLatin1(part))) << part;
    EXPECT_FALSE(server.contains(QStringLiteral("Double")));
}

TEST_P(StockDocTablesTest, RowsRoundTripAsRecords)
{
    CStockDocEngine r = Doc(-1, 1, "0001");
    r.MRY = QStringLiteral("O'Neil 年初余额");
    r.FNO = QStringLiteral("A%1_'");
    r.NU = 1.23456789;
    r.MY = 10.005;
    r.MYPERCENT = 12.345678;
    r.DW = 2;
    r.DOCASE = 3;
    r.OPR[8] = QStringLiteral("101");
    r.NT[4] = QStringLiteral("附加");
    r.HDO = QStringLiteral("01");
    ASSERT_TRUE(r.InsertRecord(Db(), 0, false));
    EXPECT_EQ(Column(QStringLiteral("Select YW From PCH0")).trimmed(), QString()) << "no kind is stored as ''";

    CStockDocEngine loaded;
    loaded.NT[7] = QStringLiteral("kept");
    ASSERT_EQ(loaded.LoadRecords(Db(), 0, false, QStringLiteral("Where MRY=?"), QString(), nullptr, {r.MRY}), 1);
    EXPECT_EQ(loaded.YW, -1);
    EXPECT_EQ(loaded.MRY, r.MRY);
    EXPECT_EQ(loaded.FNO, r.FNO);
    EXPECT_NEAR(loaded.NU, 1.234568, 1e-9);
    EXPECT_NEAR(loaded.MY, 10.01, 1e-9);
    EXPECT_NEAR(loaded.MYPERCENT, 12.3457, 1e-9);
    EXPECT_EQ(QList<int>({loaded.F, loaded.DW, loaded.DOCASE}), QList<int>({1, 2, 3}));
    EXPECT_EQ(QStringList({loaded.OPR[8], loaded.NT[4], loaded.NT[7], loaded.HDO}),
              QStringList({"101", "附加", "kept", "01"}))
        << "a line row carries five additional fields; the others stay";

    // Without an array: 2 for more than one row, the first in the record; with one, all.
    for (const char* dh : {"0002", "0003"})
        ASSERT_TRUE(Doc(0, 1, dh).InsertRecord(Db(), 0, false));
    CStockDocEngine first;
    EXPECT_EQ(first.LoadRecords(Db(), 0, false, QString(), QStringLiteral("Order By DH"), nullptr), 2);
    EXPECT_EQ(first.DH, QStringLiteral("0001"));
    CStockDocEngineArray all;
    EXPECT_EQ(first.LoadRecords(Db(), 0, false, QStringLiteral("Where YW<>''"), QStringLiteral("Order By DH Desc"), &all), 2);
    EXPECT_EQ(first.DH, QStringLiteral("0003"));
    EXPECT_EQ(first.LoadRecords(Db(), 0, false, QStringLiteral("Where DH='x'"), QString(), &all), 0);
    EXPECT_TRUE(all.isEmpty());
}

TEST_P(StockDocTablesTest, AnOverlongTextIsRefusedNotCut)
{
    CStockDocEngine r = Doc(0, 1, "0001");
    r.MRY = QString(31, QChar(0x5E93)); // 62 GBK bytes in a 60-byte column
    Prompt().ExpectMessage(QStringLiteral("MRY"), IDOK);
    EXPECT_FALSE(r.InsertRecord(Db(), 0, false));
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("PCH0")), 0);
    r.MRY = QString(30, QChar(0x5E93));
    EXPECT_TRUE(r.InsertRecord(Db(), 0, false));
}

TEST_P(StockDocTablesTest, ManyLinesAreInsertedTogetherOrNotAtAll)
{
    // 2,001 lines cross the statement boundaries of every kind (many rows a statement, more on
    // PostgreSQL), the last statement a short one; each line keeps its own values.
    constexpr int kCount = 2001;
    CStockDocEngineArray lines;
    for (int i = 0; i < kCount; ++i) {
        CStockDocEngine l = Doc(0, -1, "0007");
        l.RN = i;
        l.KNO = QStringLiteral("K%1").arg(i);
        l.NU = i + 0.5;
        lines.append(l);
    }
    lines[kCount - 1].MRY = QString(31, QChar(0x5E93));
    Prompt().ExpectMessage(QStringLiteral("MRY"), IDOK);
    EXPECT_FALSE(CStockDocEngine::InsertRecords(Db(), 0, false, lines));
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("PCH0")), 0);

    lines[kCount - 1].MRY.clear();
    ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, lines));
    CStockDocEngine first;
    CStockDocEngineArray all;
    ASSERT_EQ(first.LoadRecords(Db(), 0, false, QStringLiteral("Where DH='0007'"), QStringLiteral("Order By RN"), &all),
              kCount);
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(all[i].RN, i);
        EXPECT_EQ(all[i].KNO, QStringLiteral("K%1").arg(i));
        EXPECT_DOUBLE_EQ(all[i].NU, i + 0.5);
    }
}

TEST_P(StockDocTablesTest, StateVoucherStepsAndLinksChangeOnlyTheDocument)
{
    // Numbering by month (parameters 6 and 7 both 1): the series is month, kind, side, unit.
    StoreParam(6, 1);
    StoreParam(7, 1);
    CStockDocEngine sale = Doc(0, -1, "0001");
    CStockDocEngine other = Doc(0, -1, "0002");
    CStockDocEngine april = Doc(0, -1, "0001", "200504");
    for (const CStockDocEngine& d : {sale, other, april})
        ASSERT_TRUE(d.InsertRecord(Db(), 0, true));

    ASSERT_TRUE(sale.SetDocState(Db(), 0, true, 4));
    EXPECT_EQ(Column(QStringLiteral("Select DOCASE From DCH0 Order By TT,DH")).remove(u' '), QStringLiteral("4,0,0"));

    sale.TT0 = QStringLiteral("200503");
    sale.CER0 = QStringLiteral("记-0001");
    sale.OPR[7] = QStringLiteral("101");
    sale.TT1 = QStringLiteral("200503");
    sale.CER1 = QStringLiteral("记-0002");
    sale.OPR[8] = QStringLiteral("102");
    ASSERT_TRUE(sale.UpdateVoucherSteps(Db(), 9, true));
    CStockDocEngine stored;
    ASSERT_EQ(stored.LoadRecords(Db(), 0, true, QStringLiteral("Where CER0<>''"), QString(), nullptr), 1);
    EXPECT_EQ(QStringList({stored.DH, stored.CER0, stored.CER1, stored.OPR[7], stored.OPR[8]}),
              QStringList({"0001", "记-0001", "记-0002", "101", "102"}));
    EXPECT_FALSE(sale.UpdateVoucherSteps(Db(), 6, true));

    // A sale executing an order points at it; relinking follows a renumbered order.
    CStockDocEngine order = Doc(0, -1, "0005");
    ASSERT_TRUE(order.InsertRecord(Db(), 1, true));
    CStockDocEngine executing = Doc(0, -1, "0009");
    executing.SetSourceWithCounterpart(order);
    ASSERT_TRUE(executing.InsertRecord(Db(), 0, true));
    CStockDocEngine renumbered = order;
    renumbered.DH = QStringLiteral("0006");
    ASSERT_TRUE(order.RelinkReferencingDocs(Db(), 1, true, renumbered));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(fDH) From DCH0 Where DH='0009'")), QStringLiteral("0006"));
    ASSERT_TRUE(renumbered.RelinkReferencingDocs(Db(), 1, true, CStockDocEngine()));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(fDH) From DCH0 Where DH='0009'")), QString());
}

// The movements are read by item: the item ledger's lines (a code prefix and the period) and
// the identity check on saving (items and identities) seek the item-led index, which a book
// made before it gets at its next opening; a failed creation fails the opening and is tried
// again at the next.
TEST_P(StockDocTablesTest, ItemReadsHaveTheirIndexAlsoInAnOlderBook)
{
    const QString table = QStringLiteral("PCH0"), index = QStringLiteral("PCH03");
    EXPECT_TRUE(Db()->IndexExists(table, index)) << "a new book";
    EXPECT_FALSE(Db()->IndexExists(QStringLiteral("DCH0"), QStringLiteral("DCH03"))) << "movements only";
    ASSERT_TRUE(Doc(0, 1, "0001").InsertRecord(Db(), 0, false));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Index PCH03 On PCH0")));
    bool ok = false;
    EXPECT_FALSE(Db()->IndexExists(table, index, &ok));
    EXPECT_TRUE(ok);

    // A relation of the index's stored name makes the creation fail.
    const QString blocker = CKxSqlTranslator::IndexName(index, table);
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table ") + blocker + QStringLiteral("(A Long)")));
    Prompt().ExpectMessage(QString::fromUtf8("执行下列SQL语句时出错！"));
    EXPECT_FALSE(CChDataType().CreateTables(Db()));
    EXPECT_FALSE(Db()->IndexExists(table, index));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table ") + blocker));
    ASSERT_TRUE(CChDataType().CreateTables(Db())) << "tried again";
    EXPECT_TRUE(Db()->IndexExists(table, index));
    ASSERT_TRUE(CChDataType().CreateTables(Db())) << "a second opening finds it there";
    EXPECT_EQ(Db()->CountRecords(table), 1);

    // Enough items, all of the period, that the planners weigh the indexes as in a real book.
    CStockDocEngineArray many;
    for (int i = 0; i < 400; ++i) {
        CStockDocEngine line = Doc(0, 1, "0002");
        line.KNO = QStringLiteral("I%1").arg(i, 3, 10, QLatin1Char('0'));
        line.RN = i;
        many.append(line);
    }
    ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, many));
    ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("Analyze")));

    QVariantList params;
    QString ledger = QStringLiteral("Select NU,MY From PCH0 ")
                     + BuildStockLineFilter(&params, 0, QString(), QString(), QString(), QString(),
                                            QStringLiteral("L01"), QString(), QString(), QString(), Db())
                     + QStringLiteral(" And yw<>'' And TT>='200501' And TT<='200512' Order By T,RD,DH,RN");
    for (const QVariant& v : std::as_const(params))
        ledger.replace(ledger.indexOf(u'?'), 1, KxSqlLiteral(v.toString(), Db()));
    ASSERT_FALSE(ledger.contains(u'?'));
    const QString identities = QStringLiteral("Select NU,MY From PCH0 Where DOCASE<>'4' And KNO In ('L01','L02') "
                                              "And MNO In ('S1') Order By T,RD,DH,RN");
    struct Case
    {
        const QString& sql;
        const char* fileSearch;
    } cases[] = {{ledger, "(KNO>? AND KNO<?)"}, {identities, "(KNO=? AND MNO=?)"}};
    for (const Case& c : cases) {
        const QString plan = QueryPlan(c.sql);
        if (IsServer()) {
            EXPECT_TRUE(plan.contains(QStringLiteral("Index Cond"), Qt::CaseInsensitive)
                        && plan.contains(QStringLiteral("ix_pch0__pch03"), Qt::CaseInsensitive))
                << plan.toStdString();
        } else {
            EXPECT_TRUE(plan.contains(QStringLiteral("USING INDEX ix_PCH0__PCH03 ") + QLatin1String(c.fileSearch)))
                << plan.toStdString();
        }
    }
}

// A new document's day sequence follows the largest of its day in the directory and the lines,
// found through the day index of each of the six tables; a directory counts a number series
// from its number index alone. A book made before them gets them at its next opening.
TEST_P(StockDocTablesTest, DayAndNumberIndexesServeTheSaveAlsoInAnOlderBook)
{
    for (int c = 0; c < 3; ++c)
        for (bool d : {false, true}) {
            const QString table = GetStockDocTableName(c, d);
            EXPECT_TRUE(Db()->IndexExists(table, table + u'4')) << qPrintable(table) << " of a new book";
            EXPECT_EQ(Db()->IndexExists(table, table + u'5'), d) << qPrintable(table) << " of a new book";
        }
    const char* const dropped[][2] = {{"DCH0", "DCH04"}, {"PCH1", "PCH14"}, {"DCH2", "DCH25"}};
    for (const auto& [table, index] : dropped)
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Index ") + QString::fromLatin1(index) + QStringLiteral(" On ")
                                  + QString::fromLatin1(table)));
    EXPECT_FALSE(Db()->IndexExists(QStringLiteral("DCH0"), QStringLiteral("DCH04")));
    for (int c = 0; c < 3; ++c)
        for (bool d : {false, true})
            ASSERT_TRUE(CreateStockDocTable(Db(), c, d)) << "the next opening";
    for (const auto& [table, index] : dropped)
        EXPECT_TRUE(Db()->IndexExists(QString::fromLatin1(table), QString::fromLatin1(index))) << index;

    // Documents on many days, enough that the planners weigh the index as in a real book.
    CStockDocEngineArray days;
    for (int i = 0; i < 336; ++i) {
        CStockDocEngine doc = Doc(0, -1, "0001", "200501");
        doc.TT = QStringLiteral("2005%1").arg(1 + i / 28, 2, 10, QLatin1Char('0'));
        doc.T = doc.TT + QStringLiteral("%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        doc.DH = QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0'));
        doc.RD = 1 + i % 3;
        days.append(doc);
    }
    days[100].RD = 7;
    CStockDocEngineArray lines = days;
    lines[200].RD = 5; // a line whose directory row was lost still holds its sequence
    ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, true, days));
    ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, lines));
    ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("Analyze")));
    bool ok = true; // made FALSE by a failed read
    EXPECT_EQ(CStockDocEngine::GetMaxDaySequence(Db(), 0, days[100].T, &ok), 7);
    EXPECT_EQ(CStockDocEngine::GetMaxDaySequence(Db(), 0, days[200].T, &ok), 5);
    EXPECT_EQ(CStockDocEngine::GetMaxDaySequence(Db(), 0, QStringLiteral("20051231"), &ok), 0);
    EXPECT_TRUE(ok);
    for (const char* table : {"DCH0", "PCH0"}) {
        const QString plan = QueryPlan(QStringLiteral("Select max(RD) From ") + QString::fromLatin1(table)
                                       + QStringLiteral(" Where T='20050301'"));
        EXPECT_TRUE(plan.contains(QStringLiteral("ix_") + QString::fromLatin1(table) + QStringLiteral("__")
                                      + QString::fromLatin1(table) + u'4',
                                  Qt::CaseInsensitive))
            << plan.toStdString();
    }
    if (!IsServer()) {
        const QString plan = QueryPlan(QStringLiteral("Select Count(*),max(case when DH<'0100' then T else ' ' end) From DCH0 "
                                                      "Where TT>='2005' And TT<'2006' And YW='0' And F<0 And HDO=''"));
        EXPECT_TRUE(plan.contains(QStringLiteral("COVERING INDEX ix_DCH0__DCH05"))) << plan.toStdString();
    }
}

KX_INSTANTIATE_BACKENDS(StockDocTablesTest);

// The new-year hooks: the groups offered, the tables a new year starts empty, the checks of
// the books and the copies into the new year's file.

#include "LedgerFixture.h"
#include "ModuleBroadcasts.h"

// Takes the two ledger modules, m_zw for the double-entry book and m_xm for the single-entry one,
// through the opening of a new year: listing what can be carried, checking the old year, then
// copying into the new file. The double-entry check reads the last closed month from SysTab, so a
// test calls PrepareSysTab before it. Questions about the vouchers go to m_book, which records
// what it was asked and whose unreviewed text makes a check fail. Its lists grow from call to call
// until a test clears them.
class CarryOverTest : public LedgerTest
{
protected:
    void PrepareSysTab(int closedMonth)
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2024,?)"), QString(), QVariantList{closedMonth}));
    }
};

TEST_P(CarryOverTest, GroupsAndClearedTablesOfBothKinds)
{
    // The three lists run in parallel, double-entry items first, so index 5 is number 2002, 单式账科目.
    // The digits after the thousands are the item numbers the other hooks take: 2005 is item 5 of
    // the single-entry module.
    QList<int> numbers;
    QStringList names, tables;
    CollectCarryItems(numbers, names, tables);
    EXPECT_EQ(numbers, (QList<int>{1001, 1002, 1003, 1004, 1005, 2002, 2005}));
    EXPECT_EQ(names, (QStringList{"外币及汇率", "复式账科目", "凭证类别", "分录模板", "复式账", "单式账科目", "单式账"}));
    EXPECT_EQ(tables[5], QStringLiteral("CWPRG20 CWPRG11 BookCardTop2 BookCard2"));
    // A first year made from an example file keeps its chart and currencies: only the
    // voucher tables (and the single-entry ledger's cashier tables) start empty.
    EXPECT_EQ(CollectClearedTables(), QStringLiteral("CwBook1 CwDir1 CwBook2 CwDir2 WBR CwBookc YsBank YsMoney"));
}

TEST_P(CarryOverTest, TheBooksWaitForTheYearsLastClosing)
{
    const struct { int closed; int result; const char* message; } cases[] = {
        {9, 1, "上年度月结才做到9月份！"}, {0, 1, "上年度未做月结！"}, {12, 0, ""}};
    for (const auto& c : cases) {
        // The first pass may find no SysTab, so a failed drop is accepted; later passes need the
        // drop because PrepareSysTab creates the table anew.
        ASSERT_TRUE(Db()->ExecuteWithOptions(QStringLiteral("Drop Table SysTab"), QString(), 128, false) || true);
        PrepareSysTab(c.closed);
        QString message;
        EXPECT_EQ(m_zw->CheckCarryForward(5, QStringLiteral("复式账"), QString(), 0, Db(), &message), c.result)
            << c.closed;
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << message.toStdString();
    }
    // Monthly numbering: the continuity of every month of the old year.
    EXPECT_EQ(m_book.continuityPeriods.size(), 36);
    // The 36 entries are three calls of twelve months, so a refused closing still has its months
    // examined.
    EXPECT_EQ(m_book.continuityPeriods.first(), QStringLiteral("202401"));

    m_book.continuityPeriods.clear();
    m_book.unreviewed = QStringLiteral("202412_0003未复核");
    QString message;
    // The book's own complaint comes back as -1 with its text unchanged, whereas a missing closing
    // gave 1.
    EXPECT_EQ(m_xm->CheckCarryForward(5, QStringLiteral("单式账"), QString(), 0, Db(), &message), -1);
    EXPECT_EQ(message, QStringLiteral("202412_0003未复核")) << "the single-entry ledger has no closing to report";
}

TEST_P(CarryOverTest, TheChecksPutBackTheUnitAndTheParameterCache)
{
    PrepareSysTab(12);
    CSysCsParam row(Db());
    row.Set(4014, 1, QStringLiteral("0"), QStringLiteral("1"));
    ASSERT_TRUE(row.Insert());
    KxContext().SetUnitCode(QStringLiteral("01"));
    const int cached = GetLedgerParam(1, 0); // the open file's value, cached
    // Deleting the row only after its value was cached makes file and cache disagree, so the
    // twelve monthly periods expected below can only come from reading the file.
    ASSERT_TRUE(row.DeleteWhere(QStringLiteral("Where Cs=4014")));
    QString message;
    EXPECT_EQ(m_zw->CheckCarryForward(5, QStringLiteral("复式账"), QString(), 0, Db(), &message), 0);
    EXPECT_EQ(m_book.continuityPeriods, (QStringList{"202401", "202401", "202402", "202403", "202404", "202405",
                                                      "202406", "202407", "202408", "202409", "202410", "202411",
                                                      "202412"}).mid(1))
        << "read from the old year's file: monthly";
    EXPECT_EQ(KxContext().GetUnitCode(), QStringLiteral("01"));
    EXPECT_EQ(GetLedgerParam(1, 0), cached);
}

TEST_P(CarryOverTest, TheChartAndCurrenciesAreCopiedIntoTheNewYear)
{
    Store(Account(1, "1001", "库存现金"));
    Store(Account(2, "101", "现金"));
    Store(Account(-1, "1", "客户"));
    CWbt usd;
    usd.CodeValue() = QStringLiteral("USD");
    usd.NameValue() = QStringLiteral("美元");
    usd.UnitOfValue() = QStringLiteral("元");
    ASSERT_TRUE(usd.InsertRecord(Db(), 0));

    const KxBackendParams next = MakeExtraDatabase();
    CKxDatabase* target = OpenDatabase(next);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(m_zw->CreateTables(target));
    ASSERT_TRUE(m_xm->CreateTables(target));
    QString message;
    // The single-entry chart goes first, while CWPRG11 is still empty in the target; after the
    // double-entry copy the zero below could no longer be tested.
    EXPECT_TRUE(m_xm->CarryToNewYear(2, Db(), target, &message)) << message.toStdString();
    EXPECT_EQ(target->QueryInt(QStringLiteral("Select Count(*) From CWPRG20")), 1);
    EXPECT_EQ(target->QueryInt(QStringLiteral("Select Count(*) From CWPRG11")), 0)
        << "the shared chart goes with the double-entry ledger";
    EXPECT_TRUE(m_zw->CarryToNewYear(2, Db(), target, &message));
    EXPECT_TRUE(m_zw->CarryToNewYear(1, Db(), target, &message));
    EXPECT_EQ(target->QueryInt(QStringLiteral("Select Count(*) From CWPRG11")), 1);
    EXPECT_EQ(target->QueryInt(QStringLiteral("Select Count(*) From WBT")), 1);
    EXPECT_TRUE(m_zw->CarryToNewYear(5, Db(), target, &message));
    // Of the four copies only item 5 reaches m_book; the charts and currencies leave no entry
    // there.
    EXPECT_EQ(m_book.carried, (QStringList{"1"}));
}

KX_INSTANTIATE_BACKENDS(CarryOverTest);

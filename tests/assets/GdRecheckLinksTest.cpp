// The ledger's year-begin balances of the linked asset accounts follow the opening balances of
// the assets: by the link and depreciation settings, and after a card is deleted.

#include "AssetsFixture.h"

#include "AccountingPeriods.h"
#include "CwPrj.h"
#include "Gd.h"
#include "ToZwLink.h"
#include "VoucherBook.h"

class GdRecheckLinksTest : public AssetsTest
{
protected:
    void SetUp() override
    {
        AssetsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        BookYear();
        ASSERT_TRUE(CAccountingPeriods(Db()).CreateTable());
        CLedgerBookContext book(Db(), 1);
        ASSERT_TRUE(book.CreateVoucherTables());
        ASSERT_TRUE(CreateToZwTable(Db()));
        ASSERT_TRUE(CCwPrj(1).CreateTable(Db(), 1));
        for (const char* code : {"1601", "1602"}) {
            CCwPrj a(1);
            a.CodeValue() = QString::fromLatin1(code);
            a.NameValue() = QString::fromLatin1(code);
            a.Direction() = 1;
            ASSERT_TRUE(a.InsertRecord(Db(), 1));
        }
        for (const auto& [kind, account] : {std::pair{2100, "1601"}, {2101, "1602"}})
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into ToZw(LB,HDO,KNO0,KNO1,KNO2,KNO3,ZNO) Values(?,'','','','','',?)"),
                                      QString(), {kind, QString::fromLatin1(account)}));
        // Two assets' opening balances; a later acquisition is no opening balance.
        for (const auto& [asset, cost, depreciation] : {std::tuple{"1", 1000.0, 300.0}, {"2", 500.0, 100.0}}) {
            Card("", asset, 0, "20031201");
            CGdBusinessRecord b = Business("", asset, gdOpening, "20040101", "", cost);
            b.MY1 = depreciation;
            Save(b);
        }
        Save(Business("", "3", gdAcquisition, "20040201", "0001", 700));
    }
    // "account amount" of every year-begin row of the ledger, by account.
    QString YearBeginRows()
    {
        QStringList rows;
        QStringList columns[2];
        EXPECT_GE(Db()->QueryStringColumns(
                      QStringLiteral("Select rtrim(KNO),F*MY From CWBOOK1 Where YE='0' Order By KNO"), columns, 2),
                  0);
        for (int i = 0; i < columns[0].size(); ++i)
            rows.append(columns[0][i] + u' ' + QString::number(columns[1][i].toDouble()));
        return rows.join(QStringLiteral(", "));
    }
};

TEST_P(GdRecheckLinksTest, YearBeginBalancesByLinkAndDepreciationSetting)
{
    struct Case
    {
        const char* name;
        const char* linked;
        const char* depreciation;
        const char* rows;
    };
    const Case cases[] = {
        {"not linked", "0", "1", ""},
        {"linked without depreciation", "1", "0", "1601 1500"},
        {"linked with depreciation", "1", "1", "1601 1500, 1602 -400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CWBOOK1")));
        Param(3, c.linked);
        Param(0, c.depreciation);
        ASSERT_TRUE(CGd::RecheckAccountLinks(Db()));
        EXPECT_EQ(YearBeginRows(), QString::fromLatin1(c.rows));
    }
}

TEST_P(GdRecheckLinksTest, ADeletedCardLeavesTheBalances)
{
    Param(3, "1");
    Param(0, "1");
    ASSERT_TRUE(CGd::RecheckAccountLinks(Db()));
    CGd card;
    card.UnitValue() = QString();
    card.CodeValue() = QStringLiteral("2");
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From Gd Where KNO='2'")));
    ASSERT_TRUE(card.AfterDelete(Db(), 0));
    EXPECT_EQ(YearBeginRows(), QStringLiteral("1601 1000, 1602 -300"));
}

// A link table that cannot be read is no answer: the recheck fails and leaves the ledger's
// balances alone instead of taking "no links" and succeeding.
TEST_P(GdRecheckLinksTest, UnreadableLinksFailTheRecheck)
{
    Param(3, "1");
    Param(0, "1");
    ASSERT_TRUE(CGd::RecheckAccountLinks(Db()));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Alter Table ToZw Rename Column ZNO To ZNO9")));
    EXPECT_FALSE(CGd::RecheckAccountLinks(Db()));
    EXPECT_EQ(YearBeginRows(), QStringLiteral("1601 1500, 1602 -400"));
}

KX_INSTANTIATE_BACKENDS(GdRecheckLinksTest);

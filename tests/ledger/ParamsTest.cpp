// The accounting parameters: defaults without rows, rows out of range, and a change stored
// with its log entry in one transaction under the right "05".

#include "LedgerFixture.h"

namespace {

// Refuses each length change with a fixed text and keeps the arguments as "slipType:digits", so a
// test can check both the refusal and what the cashier was asked.
class RefusingCashier final : public ILedgerCashier
{
public:
    bool CreateTables(CKxDatabase*) override { return true; }
    bool InsertDefaultBanks(CKxDatabase*) override { return true; }
    bool SetYsMoneyNumberLength(CKxDatabase*, int slipType, int digits, QString* message) override
    {
        asked = QStringLiteral("%1:%2").arg(slipType).arg(digits);
        if (message)
            *message = QStringLiteral("已有票据号超长！");
        return false;
    }
    QString asked;
};

} // namespace

class ParamsTest : public LedgerTest
{
protected:
    // Reads without a database, so after the first read the values come from the cache and not
    // from rows changed behind it.
    QList<int> All(int module)
    {
        QList<int> values;
        for (int i = 0; i < 12; ++i)
            values.append(GetLedgerParam(module, i));
        return values;
    }
    // The parameter rows of module 1 lie under Cs 4014, those of module 2 under 4024.
    int StoredRows(int module)
    {
        return Db()->QueryInt(QStringLiteral("Select Count(*) From SysCsTab Where Cs=%1 And CsN=1").arg(module * 10 + 4004));
    }
};

TEST_P(ParamsTest, WithoutRowsTheDefaultsHoldAndRowsOutOfRangeChangeNothing)
{
    EXPECT_EQ(All(1), (QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Slip number lengths 5, 8, 5, 5, 5, 5 and 10 digits: option c is c + 3 digits.
    EXPECT_EQ(All(2), (QList<int>{0, 0, 0, 0, 2, 5, 2, 2, 2, 2, 7, 0}));
    EXPECT_EQ(GetLedgerParamOption(2, 5, 5), QStringLiteral("8位"));
    EXPECT_EQ(GetLedgerParamOption(2, 3, 5), QStringLiteral("指定第1、3组"));

    CSysCsParam row(Db());
    // Index 12 is one past the last, -1 lies below the first and x is no number. A 9 in the lists
    // below would show that one of these rows was taken.
    for (const char* index : {"12", "-1", "x"}) {
        row.Set(4024, 1, QString::fromLatin1(index), QStringLiteral("9"));
        ASSERT_TRUE(row.Insert());
    }
    row.Set(4024, 1, QStringLiteral("1"), QStringLiteral("1"));
    ASSERT_TRUE(row.Insert());
    // This read must come before the lists below: All passes no database and would otherwise still
    // see the cached 0.
    EXPECT_EQ(GetLedgerParam(2, 1, Db()), 1) << "a database given reads afresh";
    EXPECT_EQ(All(2), (QList<int>{0, 1, 0, 0, 2, 5, 2, 2, 2, 2, 7, 0}));
    EXPECT_EQ(All(1), (QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})) << "each module its own rows";

    // After a log-in the cache is read again.
    ASSERT_TRUE(row.DeleteWhere(QStringLiteral("Where Cs=4024")));
    // The rows were deleted without SetLedgerParam, so nothing has told the cache.
    EXPECT_EQ(GetLedgerParam(2, 1), 1) << "cached";
    m_xm->AfterLogin(Db());
    EXPECT_EQ(GetLedgerParam(2, 1), 0);
}

TEST_P(ParamsTest, AChangeIsStoredAndLoggedAtOnceUnderTheRight)
{
    ASSERT_TRUE(BeginWorkSession(Db()));
    QString message;
    ASSERT_TRUE(SetLedgerParam(Db(), 1, 0, 1, &message)) << message.toStdString();
    EXPECT_EQ(GetLedgerParam(1, 0), 1);
    ASSERT_TRUE(SetLedgerParam(Db(), 1, 0, 0, &message));
    EXPECT_EQ(StoredRows(1), 1) << "the row is replaced";
    EXPECT_EQ(Column(QStringLiteral("Select sNote From KxLog Where sNote Like '设置核算参数%' Order By sT")),
              QStringLiteral("设置核算参数(凭证号编排模式)：按月连续编排->按年连续编排,"
                             "设置核算参数(凭证号编排模式)：按年连续编排->按月连续编排"));

    // 0102 does not stand in for 0105, and the refusal must leave parameter 1 at 0.
    GrantRights({"0101", "0102"});
    EXPECT_FALSE(SetLedgerParam(Db(), 1, 1, 1, &message));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(GetLedgerParam(1, 1, Db()), 0);
    // With the right for both modules granted, the next two refusals can only come from the
    // parameter and option checks.
    GrantRights({"0105", "0205"});
    EXPECT_FALSE(SetLedgerParam(Db(), 1, 4, 1, &message)) << "the double-entry ledger has no parameter 4";
    EXPECT_FALSE(SetLedgerParam(Db(), 2, 4, 18, &message)) << "no option 18";
    ASSERT_TRUE(EndWorkSession());
}

TEST_P(ParamsTest, ARefusedSlipNumberLengthStoresNothing)
{
    RefusingCashier cashier;
    // The cashier is a local object, so the previous one is put back before the results are
    // checked.
    ILedgerCashier* previous = SetLedgerCashier(&cashier);
    QString message;
    EXPECT_FALSE(SetLedgerParam(Db(), 2, 5, 6, &message));
    SetLedgerCashier(previous);
    // Option 6 means 6 + 3 = 9 digits, and parameter 5 belongs to slip type 1.
    EXPECT_EQ(cashier.asked, QStringLiteral("1:9"));
    EXPECT_EQ(message, QStringLiteral("已有票据号超长！"));
    EXPECT_EQ(StoredRows(2), 0);
    EXPECT_EQ(GetLedgerParam(2, 5, Db()), 5);
}

KX_INSTANTIATE_BACKENDS(ParamsTest);

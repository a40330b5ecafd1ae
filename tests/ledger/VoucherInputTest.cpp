// What a voucher may hold, tried through the engine's one save on every back end: amounts the
// amount columns keep, a real date inside the voucher's period, texts every kind stores and
// gives back as they are, and a save that waits a bounded time for another operator's save.

#include "KxSqlText.h"
#include "ScriptedPrompt.h"
#include "VoucherBook.h"
#include "VoucherRowsFixture.h"

#include <limits>

namespace {

// Takes a book's save lock as another operator's save holds it.
class CSaveLockHolder : public CLedgerBookContext
{
public:
    using CLedgerBookContext::CLedgerBookContext;
    using CVoucherBook::LockBookForSave;
};

} // namespace

class VoucherInputTest : public VoucherRowsTest
{
protected:
    void TearDown() override
    {
        CKxDatabase::SetLockWaitMs(10000);
        VoucherRowsTest::TearDown();
    }
    // A new voucher 记0001 of March 2008 through the one save; the message of a refusal.
    QString Save(const QList<CVoucherLine>& lines, const char* tt = "200803", const char* t = "20080305",
                 CKxDatabase* db = nullptr)
    {
        CLedgerBookContext ctx(db ? db : Db(), 1);
        ctx.m_header.Clear();
        ctx.m_header.TT = QString::fromUtf8(tt);
        ctx.m_header.CER = QStringLiteral("记0001");
        ctx.m_header.T = QString::fromUtf8(t);
        ctx.m_header.OPP = KxContext().GetOperatorCode();
        QString message;
        return ctx.SaveVoucher(true, QString(), QString(), lines, {}, &message) ? QString() : message;
    }
    static QList<CVoucherLine> Pair(double my, const QString& summary = QStringLiteral("摘要"))
    {
        CVoucherLine debit = MakeLine("1001", 1, my);
        CVoucherLine credit = MakeLine("5101", -1, my);
        debit.MRY = credit.MRY = summary;
        return {debit, credit};
    }
    int Stored()
    {
        return Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1"))
               + Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1"));
    }
};

TEST_P(VoucherInputTest, AmountsTheColumnsCannotKeepAreRefusedBeforeAnythingIsStored)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double my;
        double nu;
        double wb;
        const char* message;
    } cases[] = {
        {nan, 0, 0, "第1行的金额不是有效的数值！"},
        {inf, 0, 0, "第1行的金额不是有效的数值！"},
        {-inf, 0, 0, "第1行的金额不是有效的数值！"},
        {1e16, 0, 0, "第1行的金额超出了允许的范围！"},
        {-2e20, 0, 0, "第1行的金额超出了允许的范围！"},
        {1, nan, 0, "第1行的数量不是有效的数值！"},
        {1, 1e12, 0, "第1行的数量超出了允许的范围！"},
        {1, 0, inf, "第1行的外币金额不是有效的数值！"},
        {1, 0, 1e17, "第1行的外币金额超出了允许的范围！"},
    };
    for (const auto& c : cases) {
        QList<CVoucherLine> lines = Pair(c.my);
        lines[0].NU = c.nu;
        lines[0].WB = c.wb;
        EXPECT_EQ(Save(lines), QString::fromUtf8(c.message)) << c.my << " " << c.nu << " " << c.wb;
        EXPECT_EQ(Stored(), 0);
    }
    // The largest amount the columns keep is stored as it is.
    ASSERT_EQ(Save(Pair(9999999999999.99)), QString());
    EXPECT_EQ(Db()->QueryDoubleAndCount(QStringLiteral("Max(MY) From CWBOOK1")), 9999999999999.99);
}

TEST_P(VoucherInputTest, AVoucherDateIsARealDateInsideItsPeriod)
{
    // March closes on the 25th: the 28th belongs to April.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into VRKMONTH(nType,YY,MM,T0,T1) Values(1,'2008','03','20080301','20080325')")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into VRKMONTH(nType,YY,MM,T0,T1) Values(1,'2008','04','20080326','20080430')")));
    const struct
    {
        const char* tt;
        const char* t;
        const char* message;
    } cases[] = {
        {"200802", "20080230", "凭证日期“20080230”不是有效的日期！"},
        {"200803", "00000000", "凭证日期“00000000”不是有效的日期！"},
        {"200803", "", "凭证日期“”不是有效的日期！"},
        {"200803", "2008035", "凭证日期“2008035”不是有效的日期！"},
        {"200803", "2008O305", "凭证日期“2008O305”不是有效的日期！"},
        {"200813", "20081301", "凭证的会计期间“200813”不正确！"},
        {"200813", "20080305", "凭证的会计期间“200813”不正确！"},
        {"200800", "20080105", "凭证的会计期间“200800”不正确！"},
        {"", "20080305", "凭证的会计期间“”不正确！"},
        {"200803", "20080228", "凭证日期“20080228”不在会计期间“200803”之内！"},
        {"200803", "20080328", "凭证日期“20080328”不在会计期间“200803”之内！"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Save(Pair(5), c.tt, c.t), QString::fromUtf8(c.message)) << c.tt << " " << c.t;
        EXPECT_EQ(Stored(), 0);
    }
    ASSERT_EQ(Save(Pair(5), "200804", "20080328"), QString());
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1 Where T='20080328' And TT='200804'")), 1);

    // Months that cannot be read are not calendar months: the 28th would pass for March.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Alter Table VRKMONTH Rename To VRKMONTH_AWAY")));
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QString::fromUtf8("执行下列SQL语句时出错"));
    EXPECT_TRUE(Save(Pair(5), "200803", "20080328").startsWith(QString::fromUtf8("读取会计期间失败！")));
    prompt.Verify();
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Alter Table VRKMONTH_AWAY Rename To VRKMONTH")));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1 Where TT='200803'")), 0);
}

TEST_P(VoucherInputTest, TextsComeBackExactlyOrAreRefusedAlikeOnEveryKind)
{
    const QString nul = QStringLiteral("现金") + QChar(0) + QStringLiteral("收入");
    const QString lone = QStringLiteral("A") + QChar(0xD83D) + QStringLiteral("B");
    const QString reversed = QStringLiteral("A") + QChar(0xDE00) + QChar(0xD83D) + QStringLiteral("B");
    const struct
    {
        QString summary;
        QString message;
    } refused[] = {
        {QString(101, u'摘'), QStringLiteral("摘要长度太长！")},
        {QString(300, u'a'), QStringLiteral("摘要长度太长！")},
        {nul, KxUnkeepableTextMessage(QStringLiteral("摘要"))},
        {lone, KxUnkeepableTextMessage(QStringLiteral("摘要"))},
        {reversed, KxUnkeepableTextMessage(QStringLiteral("摘要"))},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(Save(Pair(5, c.summary)), c.message) << c.summary.size();
        EXPECT_EQ(Stored(), 0);
    }
    QList<CVoucherLine> longCode = Pair(5);
    longCode[0].K[0] = QString(31, u'1');
    EXPECT_EQ(Save(longCode), QStringLiteral("辅助核算代码长度太长！"));

    // A full column and a character outside the basic plane come back as they went in.
    const QString full = QString(99, u'摘') + QString::fromUtf8("😀");
    ASSERT_EQ(Save(Pair(5, full)), QString());
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(MRY) From CWBOOK1 Where F=1")), full);

    // The database layer refuses such a text for every writer, not only the voucher's.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table KEEPT(S Char(20))")));
    EXPECT_FALSE(Db()->Execute(QStringLiteral("Insert Into KEEPT(S) Values(?)"), QString(), {nul}, 128, false));
    EXPECT_EQ(Db()->LastError(), KxUnkeepableTextMessage(QStringLiteral("文本")));
    EXPECT_FALSE(Db()->Execute(QStringLiteral("Insert Into KEEPT(S) Values(?)"), QString(), {lone}, 128, false));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From KEEPT")), 0);
}

// While another operator's save holds the book, a save waits only the bound the program sets
// and then says so; it writes nothing, and goes through once the other save is over.
TEST_P(VoucherInputTest, ASaveWaitsABoundedTimeForAnotherOperatorsSave)
{
    CKxDatabase::SetLockWaitMs(150);
    CKxDatabase* other = OpenSecond();
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->BeginTrans());
    CSaveLockHolder holder(other, 1);
    ASSERT_TRUE(holder.LockBookForSave());

    EXPECT_EQ(Save(Pair(5)), CKxDatabase::SaveLockBusyMessage());
    EXPECT_EQ(Db()->GetTransDepth(), 0);
    ASSERT_TRUE(other->Rollback());
    EXPECT_EQ(Stored(), 0);

    ASSERT_EQ(Save(Pair(5)), QString());
    EXPECT_EQ(Stored(), 3);
}

KX_INSTANTIATE_BACKENDS(VoucherInputTest);

// The auxiliary rows of the balance tables: the breakdown by item equals the item-by-item walk
// over every sum (same rows, same order, the same values to the last bit, since totals are
// rounded as they grow), and the whole table on every back end.

#include "LedgerFixture.h"
#include "KxNumber.h"
#include "KxTabArray.h"
#include "LedgerSums.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"

#include <QLocale>
#include <QRandomGenerator>

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// The breakdown as the items list defines it: every item of the slot's group in list order,
// each against every sum; leaf items go on to the next slots.
void WalkItems(int valueKind, const CCwPrj& account, const CBalanceSumRow& row, int lastSlot, const CKxTabArray& items,
               const QList<CBalanceSumRow>& sums, QList<CBalanceSumRow>& rows)
{
    // lastSlot is the slot already broken down, -1 for none. The key has five slots, 0 to 4, so
    // the recursion ends once slot 4 is done.
    const int slot = lastSlot + 1;
    if (slot >= 5)
        return;
    const int group = account.GetAuxGroup(slot);
    if (group < 0) {
        // A slot without a group adds no level: the same row goes on to the next slot. With groups
        // " 4", slot 0 is passed over and the items of group 4 appear at slot 1.
        WalkItems(valueKind, account, row, slot, items, sums, rows);
        return;
    }
    for (int i = 0; i < items.size(); ++i) {
        const QString code = items[i].CodeValue();
        const int digit = TextToInt(code.left(1));
        // The walk stops at the first higher digit even if items of the group follow later. In the
        // test list 501 ends group 4, so the 404 behind it is never reached.
        if (digit > group)
            break;
        if (digit < group)
            continue;
        CBalanceSumRow sub;
        // The copied key keeps the codes chosen in earlier slots, so each deeper row narrows the
        // one above it.
        sub.key = row.key;
        sub.key.K[slot] = code;
        sub.name = items[i].NameValue();
        // Every item adds up the full list of sums afresh instead of building on its parent's row;
        // the result decides whether the row is kept.
        if (sub.AddMatching(sums, valueKind)) {
            sub.auxSlot = slot;
            rows.append(sub);
        }
        // An item counts as a parent when the next one in the list starts with its code: 301
        // before 30101 is a parent, 30102 before 302 a leaf. Of the two 302 entries in a row, the
        // first therefore counts as a parent and only the second is broken down further.
        if (!(i + 1 < items.size() && items[i + 1].CodeValue().startsWith(code)))
            WalkItems(valueKind, account, sub, slot, items, sums, rows);
    }
}

QString Describe(const CBalanceSumRow& r)
{
    QString text = r.key.KNO;
    for (const QString& k : r.key.K)
        text += u'/' + k;
    text += u' ' + r.name + QStringLiteral(" slot ") + QString::number(r.auxSlot);
    for (const auto& group : r.values) {
        // Seventeen significant digits are enough to tell any two different doubles apart, so a
        // last-bit difference shows in the message.
        for (double v : group)
            text += u' ' + QString::number(v, 'g', 17);
    }
    return text;
}

void ExpectSameRows(const QList<CBalanceSumRow>& actual, const QList<CBalanceSumRow>& expected, const QString& what)
{
    // The loop below indexes both lists by the same number, so a difference in length has to end
    // the comparison here. The assertion leaves only this function; the caller goes on with its
    // next case.
    ASSERT_EQ(actual.size(), expected.size()) << what.toStdString();
    for (int i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(Describe(actual[i]), Describe(expected[i])) << what.toStdString() << " row " << i;
        for (int g = 0; g < 4; ++g) {
            // Compared exactly, with no tolerance, because a different order of adding may show
            // only in the last bit.
            for (int c = 0; c < 5; ++c)
                ASSERT_EQ(actual[i].values[g][c], expected[i].values[g][c]) << what.toStdString() << " row " << i;
        }
    }
}

CCwPrj Item(const QString& code, const QString& name)
{
    // Items are built with -1, where the account in the test below is built with 1.
    CCwPrj item(-1);
    item.CodeValue() = code;
    item.NameValue() = name;
    return item;
}

} // namespace

// Random sums over an items list with nested items, a repeated code, codes the list does not
// hold, a list out of digit order (the walk stops at the first higher digit) and a non-digit
// code; accounts with one, two and three breakdown slots; rows that bring a later slot's code.
TEST(BalanceAuxRows, BreakdownEqualsTheItemWalk)
{
    const QStringList codes = {"A1",  "301",   "30101", "3010101", "3010102", "30102", "302",  "302",  "303",
                               "3031", "30311", "401",   "40101",   "40102",   "402",   "4021", "403",  "501",
                               "50101", "502",  "201",   "404",     "601"};
    CKxTabArray items;
    for (int i = 0; i < codes.size(); ++i)
        items.Add(Item(codes[i], QStringLiteral("项%1").arg(i)));
    // Codes the sums carry: every listed one, some below or beside them, and none.
    QStringList used = codes;
    // The two empty strings make a blank code twice as likely as any one of the unlisted codes.
    used << "3010103" << "309" << "30" << "4" << "40103" << "5019" << "" << "";

    struct Case
    {
        // The position of a character is its slot and the digit its group: "3 4" breaks slot 0
        // down by group 3 and slot 2 by group 4, while "34" uses slots 0 and 1.
        const char* groups;
        int valueKind;
        const char* laterCode; // brought by the account's row into slot 2
    } cases[] = {{"3", 0, ""},        {"3 4", 2, ""},    {"34", 5, ""},     {"3 4 5", 1, ""},
                 {" 4", 3, ""},       {"4 3", 4, ""},    {"3", 0, "401"},   {"9", 0, ""},
                 {"", 0, ""}};
    // A fixed seed gives the same sums on every run, so a failure can be repeated.
    QRandomGenerator random(32);
    for (const Case& c : cases) {
        CCwPrj account(1);
        account.CodeValue() = QStringLiteral("1131");
        account.Text(CCwPrj::kGroups) = QString::fromLatin1(c.groups);
        QList<CBalanceSumRow> sums;
        for (int n = 0; n < 400; ++n) {
            CBalanceSumRow s;
            // About one sum in ten is on the sub-account 113101 instead of 1131 itself.
            s.key.KNO = random.bounded(10) ? QStringLiteral("1131") : QStringLiteral("113101");
            for (int k = 0; k < 5; ++k)
                s.key.K[k] = used[int(random.bounded(int(used.size())))];
            // Group 0 is left out here because DeriveOpening works it out from the other three; it
            // has to run after they are filled.
            for (int g = 1; g < 4; ++g) {
                // Dividing by 7e4 and by 3 gives values with no short binary form, so that sums
                // added in another order tend to differ in their last bits.
                s.values[g][CBalanceSumRow::Quantity] = double(random.bounded(2000000)) / 7e4;
                s.values[g][CBalanceSumRow::Foreign] = double(random.bounded(100000)) / 3.0;
                s.values[g][CBalanceSumRow::Amount] = double(random.bounded(10000000)) / 100;
            }
            s.DeriveOpening();
            sums.append(s);
        }
        CBalanceSumRow row;
        row.key.KNO = QStringLiteral("1131");
        row.key.F = -1;
        row.name = QStringLiteral("应收账款");
        // With groups "3", slot 2 has no breakdown of its own, so the 401 stays in the key of
        // every row below and narrows what matches.
        row.key.K[2] = QString::fromLatin1(c.laterCode);
        QList<CBalanceSumRow> expected;
        WalkItems(c.valueKind, account, row, -1, items, sums, expected);
        QList<CBalanceSumRow> actual;
        // The context has a null database: the expansion has to manage with the account, items and
        // sums passed in.
        CLedgerBookContext(nullptr, 1).ExpandAuxRows(c.valueKind, account, row, -1, items, sums, actual);
        const QString what = QStringLiteral("groups '%1' kind %2 later '%3'")
                                 .arg(QString::fromLatin1(c.groups))
                                 .arg(c.valueKind)
                                 .arg(QString::fromLatin1(c.laterCode));
        ExpectSameRows(actual, expected, what);
        // Guards against two empty lists passing as equal. Groups "9" and "" are left out, since
        // no listed item falls under them and an empty result is right.
        if (QByteArray(c.groups).contains('3') || QByteArray(c.groups).contains('4')) {
            EXPECT_FALSE(expected.isEmpty()) << what.toStdString();
        }
        // Starting below the first slot leaves the earlier ones alone.
        expected.clear();
        actual.clear();
        // A lastSlot of 0 starts at slot 1: "34" then gives only the items of group 4, and "3"
        // gives no rows.
        WalkItems(c.valueKind, account, row, 0, items, sums, expected);
        CLedgerBookContext(nullptr, 1).ExpandAuxRows(c.valueKind, account, row, 0, items, sums, actual);
        ExpectSameRows(actual, expected, what + QStringLiteral(" from slot 1"));
    }
}

namespace {

// The one rounding by text alone: the nudged value's shortest decimal text, rounded at two
// places with a half going away from zero, read back.
double DecimalTextCents(double value)
{
    // Infinities and NaN have no decimal digits to round and come back unchanged.
    if (!std::isfinite(value))
        return value;
    // The nudge goes away from zero and lifts values such as 1.005, stored slightly below the
    // half, over it. Negative zero is not below 0, so it is nudged upwards and ends as positive
    // zero.
    const double nudged = value + (value < 0 ? -1e-10 : 1e-10);
    // The shortest text that reads back as the same double. The sign is taken off so that rounding
    // up means away from zero, and it is put back at the end.
    QString text = QString::number(std::fabs(nudged), 'f', QLocale::FloatingPointShortest);
    const qsizetype dot = text.indexOf(u'.');
    // With two decimals or fewer there is nothing to round; a very large value has no point at
    // all.
    if (dot < 0 || text.size() - dot - 1 <= 2)
        return nudged < 0 ? -text.toDouble() : text.toDouble();
    // The third decimal alone decides: 2.675 is nudged to 2.6750000001, its third decimal is 5,
    // and the result is 2.68.
    const bool up = text.at(dot + 3) >= u'5';
    text.truncate(dot + 3);
    QString digits = text;
    // Without the point, a carry can run through the whole number: 9.995 leaves "999", which
    // becomes "000" and then "1000".
    digits.remove(dot, 1);
    if (up) {
        int i = int(digits.size()) - 1;
        for (; i >= 0 && digits.at(i) == u'9'; --i)
            digits[i] = u'0';
        if (i < 0)
            digits.prepend(u'1');
        else
            digits[i] = QChar(digits.at(i).unicode() + 1);
    }
    // The point is placed counting from the end, so a number that gained a digit still has two
    // decimals: "1000" becomes "10.00".
    digits.insert(digits.size() - 2, u'.');
    const double magnitude = digits.toDouble();
    return nudged < 0 ? -magnitude : magnitude;
}

} // namespace

// RoundDouble's binary path gives the decimal text rounding's value to the bit. Halves (exact
// ones after the nudge too), values just either side of them, signs, zeros, the largest
// amounts and sums of cents.
TEST(BalanceAuxRows, CentsRoundingEqualsTheDecimalTextRounding)
{
    const struct
    {
        const char* name;
        double (*binary)(double);
        double (*text)(double);
    } roundings[] = {{"RoundDouble", [](double v) { return RoundDouble(v, 2); }, DecimalTextCents}};
    for (const auto& rounding : roundings) {
        int differ = 0;
        auto check = [&](double v) {
            const double expected = rounding.text(v);
            const double actual = rounding.binary(v);
            // Compared by bytes, because == would take 0.0 and -0.0 as equal and a NaN as
            // different from itself. All differences are counted, but only the first ten are
            // printed.
            if (std::memcmp(&expected, &actual, sizeof(double)) != 0 && ++differ <= 10) {
                ADD_FAILURE() << rounding.name << " " << QString::number(v, 'g', 17).toStdString() << ": " << expected
                              << " != " << actual;
            }
        };
        for (double v : {0.0, -0.0, 0.005, -0.005, 0.125, -0.125, 0.375, 1.005, -1.005, 2.675, 0.0049999999, 1e-11,
                         -1e-11, 39999999999999.99, 4e13, -4e13, 58299643891339.125, 1048576.125, 1e14, 123456789.125,
                         1e300, -1e300, HUGE_VAL, -HUGE_VAL, std::nan("")}) {
            check(v);
        }
        // The halves run from -199.995 to 199.995.
        for (long long k = -20000; k < 20000; ++k) {
            const double half = (double(k) + 0.5) / 100.0;
            // The values whose nudged form lies on or next to the half.
            double v = half - (half < 0 ? -1e-10 : 1e-10);
            for (int step = 0; step < 3; ++step)
                v = std::nextafter(v, -HUGE_VAL);
            // After the three steps back, seven neighbouring doubles are checked: three below the
            // starting value, the value itself and three above.
            for (int step = 0; step < 7; ++step) {
                check(v);
                v = std::nextafter(v, HUGE_VAL);
            }
            // Eighths are exact in binary, so k = 1 gives 0.125, a true half with no
            // representation error.
            check(double(k) / 8.0);
            check(half);
        }
        // From 2^20 up, neighbouring doubles are at least 2^-32 apart, about 2.3e-10. Adding 1e-10
        // is then lost, and 0.125 remains an exact half even after the nudge. At 2^47 the spacing
        // is 1/32, wider than a cent.
        for (int e = 20; e < 48; ++e) {
            for (double fraction : {0.005, 0.015, 0.125, 0.375, 0.625, 0.875, 0.995}) {
                check(std::ldexp(1.0, e) + fraction);
                check(-std::ldexp(1.0, e) - fraction);
                check(std::ldexp(1.0, e) * 1.5 + fraction);
            }
        }
        QRandomGenerator random(11);
        for (int i = 0; i < 200000; ++i) {
            // a is a whole number of cents times 37, so a + b is a sum of cents carrying
            // floating-point error; the next two checks cover values away from whole cents and
            // widely varying magnitudes.
            const double a = double(qint64(random.bounded(2000000000)) - 1000000000) / 100.0 * 37;
            const double b = double(qint64(random.bounded(2000000000)) - 1000000000) / 100.0;
            check(a + b);
            check(a - b * 0.37);
            check(std::ldexp(random.generateDouble() - 0.5, int(random.bounded(48))));
        }
        EXPECT_EQ(differ, 0) << rounding.name;
    }
}

// Runs the whole balance table against a real database with a small 2005 book: accounts with and
// without breakdown groups, and nested items in groups 3 and 4. The accounting year is global
// state, so SetUp changes it and TearDown has to put it back.
class BalanceAuxTableTest : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        InstallLedgerSums();
        // Any of these tables already there are dropped before CreateVoucherTables runs below.
        for (const char* t : {"CWBOOK1", "CWDIR1", "CWBOOKC", "CWBOOK2", "CWDIR2", "CERCLS"}) {
            if (Db()->TableExists(QString::fromLatin1(t))) {
                ASSERT_TRUE(Db()->DropTables(QString::fromLatin1(t)));
            }
        }
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2005,0)")));
        ASSERT_TRUE(CAccountingPeriods(Db(), 1).CreateTable());
        COperatingEnvironment& env = GetAppEnvironment();
        m_savedYear = env.m_nPY;
        env.m_nPY = 2005;
        // Set only once the old year is saved; a SetUp that returned early would otherwise make
        // TearDown write 0 into the environment.
        m_restoreYear = true;
        CLedgerBookContext ctx(Db(), 1);
        ASSERT_TRUE(ctx.CreateVoucherTables());
        Store(Account(1, "1002", "银行存款"));
        Store(Account(1, "1131", "应收账款"));
        // Slot 0 takes the items of group 3 and slot 2 those of group 4; account 113102 has slot 0
        // only.
        Store(Account(1, "113101", "本地", "", "3 4"), "1131");
        Store(Account(1, "113102", "外地", "", "3"), "1131");
        Store(Account(-1, "3", "客户"));
        for (const auto& [code, name] : {std::pair{"301", "甲"}, {"30101", "甲一"}, {"302", "乙"}, {"303", "丙"},
                                         {"30301", "丙一"}, {"30302", "丙二"}, {"304", "丁"}})
            Store(Account(-1, code, name), "3");
        Store(Account(-1, "4", "项目"));
        Store(Account(-1, "401", "一号"), "4");
        Store(Account(-1, "402", "二号"), "4");
    }
    void TearDown() override
    {
        if (m_restoreYear)
            GetAppEnvironment().m_nPY = m_savedYear;
        LedgerTest::TearDown();
    }
    // Posts one voucher line on the 15th of month tt. An f of 1 makes my a debit and -1 a credit,
    // and the growing m_rn gives each line its own number.
    void Line(const char* tt, const char* kno, int f, double my, const char* k0 = "", const char* k2 = "", double nu = 0)
    {
        ASSERT_TRUE(Db()->Execute(
            QStringLiteral("Insert Into CWBOOK1(HDO,T,TT,CER,DZ,DH,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,LY,bz,jc,ye,RN,F,MY,NU,WB) "
                           "Values('',?,?,'记0001','3','','摘要',?,?,'',?,'','','101','4','0','0','0','1',?,?,?,?,0)"),
            QString(),
            BoundValues({QString::fromLatin1(tt) + QStringLiteral("15"), QString::fromLatin1(tt), QString::fromLatin1(kno),
                         QString::fromLatin1(k0), QString::fromLatin1(k2), ++m_rn, f, my, nu})));
    }

    int m_rn = 0;
    int m_savedYear = 0;
    bool m_restoreYear = false;
};

// Parent items keep their own row and are not broken down further; a row of nothing stays only
// above a kept row of its own; codes outside the items list and accounts without groups give
// no auxiliary rows.
TEST_P(BalanceAuxTableTest, WholeChartWithAuxiliaryRows)
{
    Line("200501", "113101", 1, 100, "30101", "401", 2);
    Line("200502", "113101", -1, 40, "30101", "402");
    Line("200502", "113101", 1, 25, "302", "401");
    // December 2004 lies before the period, so these lines reach only the opening balance. 30301
    // opens at 5 and 30302 at -5; their parent 303 comes to 0 but stays because rows of its own
    // follow it.
    Line("200412", "113101", 1, 5, "30301", "402");
    Line("200412", "113101", -1, 5, "30302", "402");
    // 3 less 3 leaves 304 at nothing with no kept row beneath it, so it gives no row.
    Line("200412", "113101", 1, 3, "304", "401");
    Line("200412", "113101", -1, 3, "304", "401");
    // 309 is not in the items list, and 1002 below has no groups; neither gives a row.
    Line("200503", "113101", 1, 7, "309", "401");
    Line("200501", "113102", -1, 60, "302");
    Line("200501", "1002", 1, 999);
    // April lies outside the months 01 to 03 summed below, so 301 does not appear under 113102.
    Line("200504", "113102", 1, 11, "301");

    CLedgerBookContext ctx(Db(), 1);
    const QString months[2] = {QStringLiteral("01"), QStringLiteral("03")};
    const QString days[2];
    const QString aux[5];
    QList<CBalanceSumRow> rows;
    // Asserted, because the loop below indexes twelve rows.
    ASSERT_EQ(ctx.SumBalanceAndTurnover(0, 2, 1, 1, 0, -1, QStringLiteral("2005"), months, days, QString(), QString(),
                                        aux, rows),
              12);
    const struct
    {
        const char* kno;
        const char* k0;
        const char* k2;
        int slot;
        // Closing is opening plus debit less credit: 30101 has 0 + 100 - 40 = 60, which its rows
        // for 401 (100) and 402 (-40) add up to.
        double opening, debit, credit, closing;
    } expected[] = {{"113101", "301", "", 0, 0, 100, 40, 60},      {"113101", "30101", "", 0, 0, 100, 40, 60},
                    {"113101", "30101", "401", 2, 0, 100, 0, 100}, {"113101", "30101", "402", 2, 0, 0, 40, -40},
                    {"113101", "302", "", 0, 0, 25, 0, 25},        {"113101", "302", "401", 2, 0, 25, 0, 25},
                    {"113101", "303", "", 0, 0, 0, 0, 0},          {"113101", "30301", "", 0, 5, 0, 0, 5},
                    {"113101", "30301", "402", 2, 5, 0, 0, 5},     {"113101", "30302", "", 0, -5, 0, 0, -5},
                    {"113101", "30302", "402", 2, -5, 0, 0, -5},   {"113102", "302", "", 0, 0, 0, 60, -60}};
    for (int i = 0; i < 12; ++i) {
        const auto& e = expected[i];
        const CBalanceSumRow& r = rows[i];
        const std::string at = "row " + std::to_string(i);
        EXPECT_EQ(r.key.KNO, QString::fromLatin1(e.kno)) << at;
        EXPECT_EQ(r.key.K[0], QString::fromLatin1(e.k0)) << at;
        EXPECT_EQ(r.key.K[2], QString::fromLatin1(e.k2)) << at;
        EXPECT_EQ(r.auxSlot, e.slot) << at;
        EXPECT_DOUBLE_EQ(r.values[CBalanceSumRow::Opening][CBalanceSumRow::Amount], e.opening) << at;
        EXPECT_DOUBLE_EQ(r.values[CBalanceSumRow::Debit][CBalanceSumRow::Amount], e.debit) << at;
        EXPECT_DOUBLE_EQ(r.values[CBalanceSumRow::Credit][CBalanceSumRow::Amount], e.credit) << at;
        EXPECT_DOUBLE_EQ(r.values[CBalanceSumRow::Closing][CBalanceSumRow::Amount], e.closing) << at;
    }
    EXPECT_EQ(rows[0].name, QStringLiteral("甲"));
    // A row is named after the item of its own slot: this one is 30101 with 402 and bears the name
    // of 402.
    EXPECT_EQ(rows[3].name, QStringLiteral("二号"));
    // Only the first posted line carries a quantity, 2, so it shows on 301, 30101 and 401, and the
    // row for 402 has none.
    for (int i : {0, 1, 2}) {
        EXPECT_DOUBLE_EQ(rows[i].values[CBalanceSumRow::Debit][CBalanceSumRow::Quantity], 2) << i;
        EXPECT_DOUBLE_EQ(rows[i].values[CBalanceSumRow::Closing][CBalanceSumRow::Quantity], 2) << i;
    }
    EXPECT_DOUBLE_EQ(rows[3].values[CBalanceSumRow::Closing][CBalanceSumRow::Quantity], 0);
}

KX_INSTANTIATE_BACKENDS(BalanceAuxTableTest);

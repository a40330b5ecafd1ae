// The asset-card dialog's rules that need no data file: where a line may go among the
// business's lines, and the change log of a change.

#include "Gd.h"
#include "GdCardEntry.h"

#include <gtest/gtest.h>

namespace {

// A line of list 0, the ways: MY0 is the original value and MY1 the accumulated depreciation. The
// other fields keep their defaults, so two lines differ only in what the caller passes.
CGdBusinessRecord Way(const char* build, double cost, double depreciation = 0)
{
    CGdBusinessRecord r;
    r.BULD = QString::fromLatin1(build);
    r.MY0 = cost;
    r.MY1 = depreciation;
    return r;
}

// A line of list 1, the departments. Use and state are fixed, so a difference between two such
// lines comes from the department or the share.
CGdBusinessRecord Use(const char* dep, double share)
{
    CGdBusinessRecord r;
    r.DEP = QString::fromLatin1(dep);
    r.FUN = QStringLiteral("1");
    r.US = QStringLiteral("01");
    r.USEP = share;
    return r;
}

} // namespace

TEST(GdCardEntryTest, LinePlaces)
{
    struct Case
    {
        const char* name;
        int list;
        CGdBusinessArray lines;
        // The index the line is to take. An index equal to the number of lines appends, as with 1
        // after a single line; a smaller one replaces the line there.
        int target;
        CGdBusinessRecord line;
        const char* message; // empty: accepted
        int control;
    };
    // A replaced line counts neither as a duplicate nor towards the sum: putting 40 in place of 40
    // beside 60 gives 100, not 140. The sum has a small tolerance, so 100.00000005 is accepted and
    // 100.01 is refused.
    const Case cases[] = {
        {"60 then 40", 1, {Use("D1", 60)}, 1, Use("D2", 40), "", 0},
        {"a third department", 1, {Use("D1", 60), Use("D2", 40)}, 2, Use("D3", 0.01),
         "所有使用部门的份额之和不超过100％", 1084},
        {"shares within rounding of 100", 1, {Use("D1", 60)}, 1, Use("D2", 40.00000005), "", 0},
        {"a department twice", 1, {Use("D1", 30)}, 1, Use("D1", 10), "已有此使用部门", 1151},
        {"a way twice", 0, {Way("01", 100)}, 1, Way("01", 50), "已有此取得方式", 1148},
        {"a line replaced by itself", 0, {Way("01", 100), Way("02", 5)}, 0, Way("01", 120), "", 0},
        {"a share replaced, not added", 1, {Use("D1", 60), Use("D2", 40)}, 1, Use("D2", 40), "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString message;
        int control = 0;
        const bool placed = CheckGdLinePlace(c.list, c.lines, c.target, c.line, &message, &control);
        EXPECT_EQ(placed, !*c.message);
        // An accepted line must leave the message empty and the control at the 0 it started with.
        EXPECT_EQ(message, QString::fromUtf8(c.message));
        EXPECT_EQ(control, c.control);
    }
}

// Each case edits a copy of the same card, business and lines, and the log must list just the
// differences, each on its own line ended by CR LF.
TEST(GdCardEntryTest, ChangeLogLines)
{
    CGd priorCard;
    priorCard.CodeValue() = QStringLiteral("1");
    priorCard.NameValue() = QStringLiteral("车床");
    CGdBusinessRecord prior;
    prior.NU = 1;
    prior.UY0 = 10;
    prior.UY1 = 27;
    prior.CZ = 5;
    const CGdBusinessArray priorLines[2] = {{Way("01", 1000, 100)}, {Use("D1", 100)}};
    struct Case
    {
        const char* name;
        // The array argument points to both line lists: l[0] holds the ways and l[1] the
        // departments.
        std::function<void(CGd&, CGdBusinessRecord&, CGdBusinessArray*)> edit;
        const char* log;
    };
    // The same number of departments with other contents is logged as a changed use, a different
    // number as a changed composition. A changed way is followed by the totals that differ. One
    // thousandth counts in the depreciation total, 100 to 100.001, but not in the quantity, 1 to
    // 1.001.
    const QList<Case> cases = {
        {"nothing", [](CGd&, CGdBusinessRecord&, CGdBusinessArray*) {}, ""},
        {"moved to another department",
         [](CGd&, CGdBusinessRecord&, CGdBusinessArray* l) { l[1] = {Use("D2", 100)}; }, "使用情况发生了变化\r\n"},
        {"a second department",
         [](CGd&, CGdBusinessRecord&, CGdBusinessArray* l) { l[1] = {Use("D1", 60), Use("D2", 40)}; },
         "使用情况构成发生了变化\r\n"},
        {"original value raised",
         [](CGd&, CGdBusinessRecord&, CGdBusinessArray* l) { l[0][0].MY0 = 1200; },
         "取得方式发生了变化\r\n原值：1000 --> 1200\r\n"},
        {"a total changed by one thousandth",
         [](CGd&, CGdBusinessRecord&, CGdBusinessArray* l) { l[0][0].MY1 = 100.001; },
         "取得方式发生了变化\r\n累计折旧：100 --> 100.001\r\n"},
        {"quantity changed by one thousandth", [](CGd&, CGdBusinessRecord& b, CGdBusinessArray*) { b.NU = 1.001; }, ""},
        {"quantity", [](CGd&, CGdBusinessRecord& b, CGdBusinessArray*) { b.NU = 3; }, "数量：1 --> 3\r\n"},
        {"residual rate", [](CGd&, CGdBusinessRecord& b, CGdBusinessArray*) { b.CZ = 3; }, "残值率：5 --> 3\r\n"},
        {"life and periods",
         [](CGd&, CGdBusinessRecord& b, CGdBusinessArray*) {
             b.UY0 = 12;
             b.UY1 = 30;
         },
         "使用年限：10 --> 12\r\n已提折旧期：27 --> 30\r\n"},
        {"name and place",
         [](CGd& c, CGdBusinessRecord&, CGdBusinessArray*) {
             c.NameValue() = QStringLiteral("数控车床");
             c.TextValue(CGd::kPlace) = QStringLiteral("二楼");
         },
         "名称：车床 --> 数控车床\r\n座落或存放位置： --> 二楼\r\n"},
        {"no code, no log",
         [](CGd& c, CGdBusinessRecord& b, CGdBusinessArray*) {
             // The quantity changes too, so the empty log comes from the missing code and not from
             // a lack of differences.
             c.CodeValue().clear();
             b.NU = 3;
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh copies for each case, so that one case's edits do not show up in the next log.
        CGd card = priorCard;
        CGdBusinessRecord business = prior;
        CGdBusinessArray lines[2] = {priorLines[0], priorLines[1]};
        c.edit(card, business, lines);
        const QString log = BuildGdChangeLog(card, priorCard, business, prior, lines, priorLines, false);
        EXPECT_EQ(log.toStdString(), std::string(c.log));
    }
    // The workload method names its own periods.
    CGdBusinessRecord business = prior;
    // Only UY0 differs here, because the same card and the same lines are passed as new and as
    // prior. The final true selects the workload wording for that one line.
    business.UY0 = 5000;
    EXPECT_EQ(BuildGdChangeLog(priorCard, priorCard, business, prior, priorLines, priorLines, true),
              QStringLiteral("总工作量：10 --> 5000\r\n"));
}

// The checks return some texts with the full-width exclamation mark and some without.
// GdMessageText adds it only where it is missing, so it can be applied to either kind.
TEST(GdCardEntryTest, MessagesEndInOneExclamation)
{
    EXPECT_EQ(GdMessageText(QStringLiteral("没有选择取得方式")), QStringLiteral("没有选择取得方式！"));
    EXPECT_EQ(GdMessageText(QStringLiteral("数量应为一正数！")), QStringLiteral("数量应为一正数！"));
}

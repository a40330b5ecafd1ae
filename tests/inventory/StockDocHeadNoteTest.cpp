// The checks of a stock document's header notes: number, date and accounting month, salesman,
// the code columns and the additional fields, each normalising its value in the record, and
// the run over a document's notes with and without stopping at the first bad one.

#include "AccountingPeriods.h"
#include "ChDataType.h"
#include "KxOperaters.h"
#include "StockDocFixture.h"
#include "StockDocHeadNote.h"

// Feeds header values to CStockDocHeadNoteCheck and looks at the verdict, the message, the name to
// mark and the value left in the record. The checker is built for one class, kind and sign,
// optionally with additional fields. CheckNote handles one note and CheckNotes a list of them,
// both working on the caller's record, so a check can change what a later comparison reads. The
// fixture adds the code, period and operator tables to the stock document tables of its base.
class StockDocHeadNoteTest : public StockDocTest
{
protected:
    void PrepareDatabase() override
    {
        StockDocTest::PrepareDatabase();
        CChDataType module;
        ASSERT_TRUE(module.CreateTables(Db()));
        ASSERT_TRUE(CAccountingPeriods(Db(), 7).CreateTable());
        ASSERT_TRUE(Db()->Execute(QStringLiteral("CREATE TABLE TABOPR(HDO Char(14),TNA Char(20),KNO Char(30),OPR Char(3))")));
        CKxOperaters op;
        ASSERT_TRUE(op.CreateTable(Db(), 0));
        // Operator 102 is the salesman the first test accepts; 999 is never inserted and must be
        // refused.
        op.CodeValue() = QStringLiteral("102");
        op.NameValue() = QStringLiteral("张三");
        ASSERT_TRUE(op.InsertRecord(Db(), 0));
    }
    static QList<CBookCardField> HeaderFields()
    {
        CBookCardField weight;
        // The position serves twice: the note is addressed by the name "3" and its value is kept
        // in NT[3].
        weight.rn = 3;
        weight.NA = QStringLiteral("重量");
        weight.lb = CBookCardField::Numeric;
        // Two decimals, so an entered 1.236 is stored as 1.24.
        weight.dot = 2;
        return {weight};
    }
};

TEST_P(StockDocHeadNoteTest, EachNoteChecksAndNormalisesItsValue)
{
    // With this setting 00012 is padded to 00000012 and nine digits are refused. The run test
    // below leaves the parameter alone and gets 5 padded to 0005.
    ChangeParam(8, 4); // numbers of 8 digits
    // Closes the months up to March, so 20050305 is refused and 20050415 passes.
    OpenYear(2005, 3);
    struct Case
    {
        const char* note;
        std::function<void(CStockDocEngine&)> set;
        bool passed;
        const char* message;
        // The name to mark can differ from the note checked: 开单年 covers the whole date, but month
        // 13 marks 开单月 and 30 February marks 开单日.
        const char* markName;
        // Null where the record is not compared. The closed-month case does compare: TT becomes
        // 200503 although the date is refused.
        std::function<QString(const CStockDocEngine&)> stored;
        const char* expected;
    } cases[] = {
        {"单据号", [](CStockDocEngine& r) { r.DH = QStringLiteral("00012"); }, true, "", "单据号",
         [](const CStockDocEngine& r) { return r.DH; }, "00000012"},
        {"单据号", [](CStockDocEngine& r) { r.DH = QStringLiteral("123456789"); }, false, "单据号长度应为8位！",
         "单据号", nullptr, ""},
        {"单据号", [](CStockDocEngine& r) { r.DH = QStringLiteral("0"); }, false, "单据号应大于零！", "单据号",
         nullptr, ""},
        {"单据号", [](CStockDocEngine& r) { r.DH = QStringLiteral("12a"); }, false, "单据号应为数字！", "单据号",
         nullptr, ""},
        {"单据号", [](CStockDocEngine& r) { r.DH.clear(); }, false, "未录入单据号！", "单据号", nullptr, ""},
        {"开单年", [](CStockDocEngine& r) { r.T = QStringLiteral("2004131"); }, false, "时间位数不足", "开单年",
         nullptr, ""},
        {"开单年", [](CStockDocEngine& r) { r.T = QStringLiteral("20051305"); }, false, "月份超界", "开单月",
         nullptr, ""},
        {"开单年", [](CStockDocEngine& r) { r.T = QStringLiteral("20050230"); }, false, "日期超界", "开单日",
         nullptr, ""},
        {"开单年", [](CStockDocEngine& r) { r.T = QStringLiteral("18990101"); }, false, "年份太小", "开单年",
         nullptr, ""},
        {"开单年", [](CStockDocEngine& r) { r.T = QStringLiteral("20030305"); }, false, "时间不在账套年度内", "开单年",
         nullptr, ""},
        {"开单年", [](CStockDocEngine& r) { r.T = QStringLiteral("20050305"); }, false, "本月已作月结！", "开单年",
         [](const CStockDocEngine& r) { return r.TT; }, "200503"},
        {"开单年", [](CStockDocEngine& r) { r.T = QStringLiteral("20050415"); }, true, "", "开单年",
         [](const CStockDocEngine& r) { return r.TT; }, "200504"},
        // The same month of the next year lies in the period table and is not closed.
        {"开单年", [](CStockDocEngine& r) { r.T = QStringLiteral("20060305"); }, true, "", "开单年",
         [](const CStockDocEngine& r) { return r.TT; }, "200603"},
        {"业务", [](CStockDocEngine& r) { r.OPR[1] = QStringLiteral("999"); }, false, "业务员“999”不存在！", "业务",
         nullptr, ""},
        {"业务", [](CStockDocEngine& r) { r.OPR[1].clear(); }, false, "未录入业务员！", "业务", nullptr, ""},
        {"业务", [](CStockDocEngine& r) { r.OPR[1] = QStringLiteral("102"); }, true, "", "业务", nullptr, ""},
        {"3", [](CStockDocEngine& r) { r.NT[3] = QStringLiteral("1.236"); }, true, "", "3",
         [](const CStockDocEngine& r) { return r.NT[3]; }, "1.24"},
        {"3", [](CStockDocEngine& r) { r.NT[3] = QStringLiteral("abc"); }, false, "不是数值型！", "3", nullptr, ""},
    };
    CStockDocHeadNoteCheck check(Db(), 1, 0, -1, HeaderFields()); // a sales order: its salesman step is "业务"
    for (const Case& c : cases) {
        // Each case gets a fresh record, so one case's normalised value cannot reach the next. TT
        // starts as 200504 and the setters change only T, so a TT of 200503 or 200603 must come
        // from the check.
        CStockDocEngine r = Doc(0, -1, "0001", "20050415");
        c.set(r);
        StockDocNoteCheck outcome;
        const QString what = QString::fromUtf8(c.note) + QLatin1Char(' ') + QString::fromUtf8(c.message);
        // The return value says only that the note has a check; whether the value is good is in
        // outcome.passed. A refused value therefore still returns true here.
        ASSERT_TRUE(check.CheckNote(QString::fromUtf8(c.note), r, &outcome)) << qPrintable(what);
        EXPECT_EQ(outcome.passed, c.passed) << qPrintable(what);
        EXPECT_EQ(outcome.message, QString::fromUtf8(c.message)) << qPrintable(what);
        EXPECT_EQ(outcome.markName, QString::fromUtf8(c.markName)) << qPrintable(what);
        // Calling an empty std::function would throw, so cases without a getter skip the
        // comparison.
        if (c.stored) {
            EXPECT_EQ(c.stored(r), QString::fromUtf8(c.expected)) << qPrintable(what);
        }
    }
    CStockDocEngine r = Doc(0, -1, "0001");
    EXPECT_FALSE(check.CheckNote(QStringLiteral("备注"), r, nullptr)) << "a note without a check";
    EXPECT_FALSE(check.CheckNote(QStringLiteral("7"), r, nullptr)) << "no additional field at position 7";
}

TEST_P(StockDocHeadNoteTest, CodeNotesCheckTheirTablesAndGiveTheNames)
{
    GrantRights({"0703"});
    AddWarehouse("01", "主仓");

    CStockDocHeadNoteCheck check(Db(), 0, 6, 1);
    // A code column's note goes by its label, so the name is taken from the label function instead
    // of being written out.
    const QString label = GetWarehouseLabel(0, 6, 1);
    ASSERT_FALSE(label.isEmpty());
    CStockDocEngine r = Doc(6, 1, "0001");
    QString names[4];
    StockDocNoteCheck outcome;
    ASSERT_TRUE(check.CheckNote(label, r, &outcome, names));
    EXPECT_TRUE(outcome.passed) << qPrintable(outcome.message);
    // The warehouse's name arrives in the first slot of the array.
    EXPECT_EQ(names[0], QStringLiteral("主仓"));
    r.LNO = QStringLiteral("09");
    ASSERT_TRUE(check.CheckNote(label, r, &outcome, names));
    EXPECT_FALSE(outcome.passed);
    EXPECT_FALSE(outcome.message.isEmpty());
}

TEST_P(StockDocHeadNoteTest, ARunReportsEveryFailureOrStopsAtTheFirstPlacedOne)
{
    CStockDocHeadNoteCheck check(Db(), 0, 0, 1);
    // 备注 has no check. It is passed over without failing the run or adding an outcome.
    const QStringList notes = {QStringLiteral("单据号"), QStringLiteral("备注"), QStringLiteral("开单年")};
    CStockDocEngine r = Doc(0, 1, "12a", "20051305");
    QString message;
    QList<StockDocNoteCheck> outcomes;
    EXPECT_FALSE(check.CheckNotes(notes, r, false, &message, &outcomes));
    // Without stop the messages are joined by line breaks in the order of the notes, and two
    // outcomes result from three notes.
    EXPECT_EQ(message, QStringLiteral("单据号应为数字！\n月份超界"));
    ASSERT_EQ(outcomes.size(), 2);
    EXPECT_EQ(outcomes[1].markName, QStringLiteral("开单月"));

    // A later good note does not hide an earlier failure.
    r = Doc(0, 1, "12a", "20050415");
    EXPECT_FALSE(check.CheckNotes(notes, r, false, &message, nullptr));
    EXPECT_EQ(message, QStringLiteral("单据号应为数字！"));

    // With stop the run ends at the first bad note that lies in a line.
    r = Doc(0, 1, "12a", "20051305");
    // Emptied before each run because the sizes below count one run's outcomes.
    outcomes.clear();
    // The date is bad as well, but the run ends at the number, so one outcome is left instead of
    // two.
    EXPECT_FALSE(check.CheckNotes(notes, r, true, &message, &outcomes));
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_EQ(outcomes[0].name, QStringLiteral("单据号"));
    outcomes.clear();
    // Says which notes lie in a line. The bad number is not among them, so the run goes past it
    // and stops at the date, and the only outcome is the date's.
    const auto onlyDate = [](const QString& name) { return name.startsWith(QStringLiteral("开单")); };
    EXPECT_FALSE(check.CheckNotes(notes, r, true, &message, &outcomes, nullptr, onlyDate));
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_EQ(outcomes[0].markName, QStringLiteral("开单月"));

    r = Doc(0, 1, "5", "20050415");
    // Every checked note passes, and the number is normalised in r as with CheckNote. The message
    // variable is shared with the runs above, so no earlier text may remain in it.
    EXPECT_TRUE(check.CheckNotes(notes, r, true, &message, nullptr));
    EXPECT_EQ(r.DH, QStringLiteral("0005"));
    EXPECT_TRUE(message.isEmpty());
    // A run succeeds only if at least one note was actually checked, so a list of unchecked notes
    // fails just as the empty list does.
    EXPECT_FALSE(check.CheckNotes({QStringLiteral("备注")}, r, false, &message, nullptr)) << "nothing checked";
    EXPECT_FALSE(check.CheckNotes({}, r, false, &message, nullptr));
}

// The TEST_P bodies above run only through an instantiation, so the fixture has to be named here.
KX_INSTANTIATE_BACKENDS(StockDocHeadNoteTest);

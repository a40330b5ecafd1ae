// Workflow steps on stored stock documents: settlement with its fund account and amount,
// the review after the listed steps, and the refusals that keep the order of the steps.

#include "ChDataType.h"
#include "KxPrompt.h"
#include "StockDocFixture.h"

// Stores small stock documents through the base fixture, drives them with CStockDocEngine's step
// calls and reads the outcome back with plain SQL, so the checks rest on the stored rows and not
// on the engine's own record. Several tests look at the directory rows in DCH0 and the lines in
// PCH0, since a step has to reach both. A step taken by the test's operator shows as 101, and 102
// stands for somebody else's. The second suite covers the questions asked before a settlement and
// puts its own dialogs in place, which its TearDown takes out again.
class StockDocStepsTest : public StockDocTest
{
protected:
    // Column joins the rows it finds with commas, so a caller that wants one value must narrow the
    // query to one row or use an aggregate. The default condition finds documents of kind 0 only.
    QString Row(const char* columns, const char* table = "DCH0", const char* where = "YW='0'")
    {
        return Column(QStringLiteral("Select ") + QString::fromLatin1(columns) + QStringLiteral(" From ")
                      + QString::fromLatin1(table) + QStringLiteral(" Where ") + QString::fromLatin1(where));
    }
};

TEST_P(StockDocStepsTest, SettlementWritesTheAccountAndTheSettledAmount)
{
    CStockDocEngine doc = KeyOf(Stored(0, Doc(0, 1, "0001"), {Line("A", 1, 10), Line("B", 2, 25.5)}));
    struct Case
    {
        int mode;
        bool execute;
        const char* account;
        double settled;
    } cases[] = {
        {1, true, "K1", 35.5},
        {1, false, "", 0},
        {0, true, "K2", 0},
        {0, false, "", 0},
    };
    // The cases run on one document, so each cancel must clear what the case before it wrote. Mode
    // 1 writes K1 and settles 10 + 25.5 = 35.5; mode 0 writes K2 and leaves the settled amount at
    // 0.
    for (const Case& c : cases) {
        ASSERT_TRUE(doc.ExecuteFlowStep(Db(), 0, true, 5, QString::fromLatin1(c.account), c.mode, c.execute))
            << c.mode << c.execute;
        EXPECT_EQ(Row("rtrim(JNO)"), QString::fromLatin1(c.account));
        EXPECT_EQ(Row("WLK").toDouble(), c.settled);
        EXPECT_EQ(Row("Sum(WLK)", "PCH0").toDouble(), c.mode == 1 && c.execute ? 35.5 : 0.0) << "every line settled";
        // RN=1 picks a single line; without it the operators of both lines would come back joined
        // as one text.
        EXPECT_EQ(Row("rtrim(OPR5)", "PCH0", "RN=1"), c.execute ? QStringLiteral("101") : QString());
    }
}

TEST_P(StockDocStepsTest, StepsKeepTheirOrder)
{
    // Parameter 5 brings step 2 into the flow, which makes the review, step 6, wait for it.
    ChangeParam(5, 1);
    CStockDocEngine doc = KeyOf(Stored(0, Doc(0, 1, "0001"), {Line("A", 1, 10)}));
    ChangeParam(1, 1);
    struct Case
    {
        const char* what;
        int step;
        bool execute;
        const char* before; // statement run first, or empty
        bool done;
    } cases[] = {
        {"a voucher step", 8, true, "", false},
        {"review before the warehouse step", 6, true, "", false},
        {"warehouse step", 2, true, "", true},
        {"review without settlement", 6, true, "", true},
        {"a step on a reviewed document", 2, false, "", false},
        {"review cancelled after a voucher", 6, false, "Update DCH0 Set OPR7='101'", false},
        {"review cancelled", 6, false, "Update DCH0 Set OPR7=''", true},
        {"another's step cancelled", 2, false, "Update DCH0 Set OPR2='102'", false},
    };
    // The cases build on each other and cannot be reordered: the review is refused until step 2 is
    // done, then blocks the cancelling of step 2. A voucher operator in OPR7 in turn blocks the
    // cancelling of the review until it is blanked again.
    for (const Case& c : cases) {
        if (*c.before) {
            ASSERT_TRUE(Db()->Execute(QString::fromLatin1(c.before)));
        }
        EXPECT_EQ(doc.ExecuteFlowStep(Db(), 0, true, c.step, QString(), 0, c.execute), c.done) << c.what;
    }
    // The refused last cancel must leave 102 in OPR2, while the review cancelled before it stays
    // empty; had the cancel gone through, the text would be a lone slash.
    EXPECT_EQ(Row("rtrim(OPR2) || '/' || rtrim(OPR6)"), QStringLiteral("102/"));
}

TEST_P(StockDocStepsTest, CostingASamePriceTransferOutCostsItsTransferIn)
{
    CStockDocEngine out = Doc(3, -1, "0001");
    out.FNO = QStringLiteral("02");
    out = Stored(0, out, {Line("A", 1, 10)});
    // The transfer in is stored second because it takes the key of the transfer out as its source;
    // that link is what ties the two together.
    Stored(0, Doc(3, 1, "0001", "20050306"), {Line("A", 1, 10)}, KeyOf(out));
    CStockDocEngine costing = KeyOf(out);
    ASSERT_TRUE(costing.ExecuteFlowStep(Db(), 0, true, 4, QString(), 0, true));
    // The step was run on the negative side only, so F>0 looks at the partner. The default
    // condition of Row would find nothing here, as these documents are of kind 3.
    EXPECT_EQ(Row("rtrim(OPR4)", "DCH0", "F>0"), QStringLiteral("101"));
    EXPECT_EQ(Row("rtrim(OPR4)", "PCH0", "F>0"), QStringLiteral("101"));
}

// Several documents take a step as one action: the engine reads each again, leaves out the
// ones that may not take it now (voided, in a closed month, already done by another) and
// changes the others together; without the step's rights, or when a write fails, none changes.
TEST_P(StockDocStepsTest, SeveralDocumentsAreReviewedTogetherLeavingOutThoseThatMayNotBe)
{
    OpenYear(2005, 1);
    QStringList keys;
    for (const char* dh : {"0001", "0002", "0003", "0004", "0005"})
        keys.append(KeyOf(Stored(0, Doc(0, 1, dh), {Line("A", 1, 10), Line("B", 2, 20)})).GetDocKeyText(0));
    CStockDocEngine january = Doc(0, 1, "0006", "20050110");
    // This row goes in by plain SQL and without lines, so PCH0 holds only the 5 × 2 lines of the
    // documents above. Its month is the closed one, and its key, keys[5], must be left out.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into DCH0(YW,F,T,TT,LNO,DH,RD,RN,HDO,DOCASE,OPR0) "
                                             "Values('0',1,'20050110','200501','01','0006',1,1,'','0','101')")));
    keys.append(KeyOf(january).GetDocKeyText(0));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update DCH0 Set DOCASE='4' Where DH='0002'")));
    // With 0002 voided and 0003 reviewed by 102, only 0001, 0004 and 0005 can still be reviewed:
    // keys 0, 3 and 4.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update DCH0 Set OPR6='102' Where DH='0003'")));
    // Gives one text with the reviewer of every document, so that a single comparison shows
    // whether anything changed. The coalesce makes a NULL and an empty reviewer look alike.
    const auto reviewers = [this] {
        return Column(QStringLiteral("Select rtrim(DH) || ':' || coalesce(rtrim(OPR6),'') From DCH0 Order By DH"));
    };
    const QString before = reviewers();

    // Without the review's rights nothing is read or changed.
    GrantRights({"0710", "0750"});
    QStringList done;
    QString message;
    EXPECT_FALSE(CStockDocEngine::ExecuteFlowStepOnDocuments(Db(), 0, true, 0, 1, keys, 6, QString(), 0, true, &done,
                                                             &message));
    EXPECT_TRUE(message.startsWith(QStringLiteral("执行此功能，需要同时具有："))) << qPrintable(message);
    EXPECT_EQ(reviewers(), before);
    GrantStockRights();

    // A write failing half-way: the documents already changed come back as they were.
    ASSERT_TRUE(AddFailingTrigger(QStringLiteral("PCH0"), QStringLiteral("OPR6"), QStringLiteral("101"), true));
    // The message has to be announced before the call that raises it.
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"));
    EXPECT_FALSE(CStockDocEngine::ExecuteFlowStepOnDocuments(Db(), 0, true, 0, 1, keys, 6, QString(), 0, true, &done,
                                                             &message));
    // Documents changed before the failing write must not be reported as done either, since their
    // changes were taken back.
    EXPECT_TRUE(done.isEmpty());
    EXPECT_EQ(reviewers(), before);
    // The trigger has to go before the next call, which writes the same 101 into OPR6 and would
    // fail on it too.
    ASSERT_TRUE(RemoveFailingTrigger(QStringLiteral("PCH0")));

    ASSERT_TRUE(CStockDocEngine::ExecuteFlowStepOnDocuments(Db(), 0, true, 0, 1, keys, 6, QString(), 0, true, &done,
                                                            &message))
        << qPrintable(message);
    EXPECT_EQ(done, (QStringList{keys[0], keys[3], keys[4]}));
    EXPECT_EQ(reviewers(), QStringLiteral("0001:101,0002:,0003:102,0004:101,0005:101,0006:"));
    // Three documents with two lines each give 6; the lines of the documents left out stay
    // unmarked.
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From PCH0 Where OPR6='101'")), QStringLiteral("6"));

    // Taken back together; the other operator's review stays.
    ASSERT_TRUE(CStockDocEngine::ExecuteFlowStepOnDocuments(Db(), 0, true, 0, 1, keys, 6, QString(), 0, false, &done));
    EXPECT_EQ(done, (QStringList{keys[0], keys[3], keys[4]}));
    EXPECT_EQ(reviewers(), before);
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From PCH0 Where OPR6='101'")), QStringLiteral("0"));
}

// Numbered by month, one number stands for a document in each month: a selection of several
// months takes each number only in its own month.
TEST_P(StockDocStepsTest, SeveralMonthsTakeEachNumberOnlyInItsOwnMonth)
{
    ChangeParam(6, 1);
    QStringList keys;
    for (const char* date : {"20050305", "20050405"})
        for (const char* dh : {"0001", "0002"}) {
            // The month is the outer loop, so keys holds March 0001, March 0002, April 0001 and
            // April 0002. Choosing the first and the last catches a selection that matches months
            // and numbers separately, as that would take all four.
            const CStockDocEngine doc = KeyOf(Stored(0, Doc(0, 1, dh, date), {Line("A", 1, 10), Line("B", 2, 20)}));
            keys.append(doc.GetDocKeyText(0));
        }
    // March's 0001 and April's 0002.
    const QStringList chosen = {keys[0], keys[3]};
    QStringList done;
    QString message;
    ASSERT_TRUE(CStockDocEngine::ExecuteFlowStepOnDocuments(Db(), 0, true, 0, 1, chosen, 6, QString(), 0, true, &done,
                                                            &message))
        << qPrintable(message);
    EXPECT_EQ(done.size(), 2);
    EXPECT_TRUE(done.contains(keys[0]) && done.contains(keys[3])) << qPrintable(done.join(u' '));
    const QString reviewed = QStringLiteral("200503:0001:101,200503:0002:,200504:0001:,200504:0002:101");
    // Distinct folds the two lines of a document into one entry, so both tables must give the same
    // text; a document with only one line marked would show up twice.
    for (const char* table : {"DCH0", "PCH0"})
        EXPECT_EQ(Column(QStringLiteral("Select Distinct rtrim(TT) || ':' || rtrim(DH) || ':' || coalesce(rtrim(OPR6),'') From ")
                         + QString::fromLatin1(table)
                         + QStringLiteral(" Order By 1")),
                  reviewed)
            << table;
}

KX_INSTANTIATE_BACKENDS(StockDocStepsTest);

// Deriving brings in the helpers but not the parent's tests, as gtest registers TEST_P bodies
// under their own suite name. The suite therefore needs its own instantiation at the end.
class StockDocSettlementTest : public StockDocStepsTest
{
protected:
    void PrepareDatabase() override
    {
        StockDocStepsTest::PrepareDatabase();
        CChDataType module;
        ASSERT_TRUE(module.CreateTables(Db()));
    }
    // The dialogs are installed outside the fixture and capture locals of the test by reference.
    // Left in place, they would let a later test call into variables that no longer exist.
    void TearDown() override
    {
        SetStockSettlementDialogs(StockSettlementDialogs());
        StockDocStepsTest::TearDown();
    }
    // FNO carries the customer; an empty one makes the sale a cash sale.
    CStockDocEngine Sale(const char* dh, const char* customer)
    {
        CStockDocEngine sale = Doc(0, -1, dh);
        sale.FNO = QString::fromLatin1(customer);
        return KeyOf(Stored(0, sale, {Line("A", 1, 10, 12)}));
    }
};

TEST_P(StockDocSettlementTest, TheConfirmationAsksAsTheSelectionNeeds)
{
    const CStockDocEngine cash1 = Sale("0001", ""), cash2 = Sale("0002", ""), billed = Sale("0003", "C1");
    QList<int> entered;
    StockSettlementDialogs dialogs;
    // Returning true stands for a dialog the user accepted; the recorded F shows which side it was
    // opened for and how often.
    dialogs.enter = [&](CKxDatabase*, const CStockDocEngine& doc) {
        entered.append(doc.F);
        return true;
    };
    SetStockSettlementDialogs(dialogs);
    // Both start with values no answer gives, so the checks below prove that the call wrote them.
    int mode = -1;
    QString account = QStringLiteral("x");

    // Cash sales alone: one question.
    Prompt().ExpectMessage(QString::fromUtf8("真的要做收款确认吗？"), IDYES);
    EXPECT_TRUE(CStockDocEngine::ChooseSettlement(Db(), -1, QString(), nullptr, {cash1, cash2}, &mode, &account));
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(account, QString());
    Prompt().ExpectMessage(QString::fromUtf8("真的要做收款确认吗？"), IDNO);
    EXPECT_FALSE(CStockDocEngine::ChooseSettlement(Db(), -1, QString(), nullptr, {cash1}, &mode, &account));

    // One document with a customer: the settlement dialog, with the document's side.
    EXPECT_TRUE(CStockDocEngine::ChooseSettlement(Db(), -1, QString(), nullptr, {billed}, &mode, &account));
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(entered, QList<int>({-1}));

    // Several, some with a customer: the two modes to choose from.
    Prompt().ExpectChoice(QString::fromUtf8("未指定客户的现款现货，指定了的请选择"), 0);
    EXPECT_TRUE(CStockDocEngine::ChooseSettlement(Db(), -1, QString(), nullptr, {cash1, cash2, billed}, &mode, &account));
    EXPECT_EQ(mode, 0);

    // A document deleted meanwhile stops the confirmation.
    EXPECT_FALSE(CStockDocEngine::ChooseSettlement(Db(), -1, QString(), nullptr, {cash1, KeyOf(Doc(0, -1, "0099"))},
                                                   &mode, &account));
}

KX_INSTANTIATE_BACKENDS(StockDocSettlementTest);

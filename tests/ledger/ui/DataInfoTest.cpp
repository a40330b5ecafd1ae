// The ledger's page of the data-information dialog and its module requests, on every back end.

#include "DataInfoItem.h"
#include "KxUnitServices.h"
#include "LedgerExchange.h"
#include "LedgerWindowsFixture.h"

// Checks the lines a ledger module gives to the data-information page and its answers to numbered
// requests, for the double-entry module m_zw and the single-entry module m_xm. The page tests
// store accounts, lines and vouchers, call Fill for a month and look lines up by topic. The
// request tests call HandleRequest and compare its result and the answer text. For merges a
// FakeExchange takes the place of the real exchange, recording the steps and writing rows, so that
// the tests can see which rows a transaction kept.
class DataInfoTest : public LedgerWindowsTest
{
protected:
    // Checks the log number, the right and the title at every call, so both kinds of ledger are
    // held to the same three values. The items come back by value and belong to the caller.
    QList<CDataInfoItem> Fill(CCwDataType& module, const char* month = "03")
    {
        QList<CDataInfoItem> items;
        int log = 0;
        QString right;
        QString title;
        module.FillDataInfoPage(Db(), QStringLiteral("2026"), QString::fromLatin1(month), log, right, title, items);
        EXPECT_EQ(log, 22);
        EXPECT_EQ(right, QStringLiteral("36"));
        EXPECT_EQ(title, QStringLiteral("账务信息"));
        return items;
    }
    // The result points into the list that was passed in and is null when the topic is missing.
    // Filling that list again makes earlier pointers useless, which is why the tests look a line
    // up anew after each Fill; the list must also outlive the pointer.
    static const CDataInfoItem* Find(const QList<CDataInfoItem>& items, const QString& topic)
    {
        for (const CDataInfoItem& item : items) {
            if (item.sTopic == topic)
                return &item;
        }
        return nullptr;
    }
    // Keeps the order of the page, so a comparison checks the sequence of the lines as well as
    // their presence.
    static QStringList Topics(const QList<CDataInfoItem>& items)
    {
        QStringList topics;
        for (const CDataInfoItem& item : items)
            topics.append(item.sTopic);
        return topics;
    }
};

TEST_P(DataInfoTest, TheTwoKindsListTheirOwnItemsAndAnEmptyBookSaysSo)
{
    const QList<CDataInfoItem> zw = Fill(*m_zw);
    const QList<CDataInfoItem> xm = Fill(*m_xm);
    // The first part of the page has a fixed order that differs between the two kinds; the lines
    // after it are looked up by topic.
    EXPECT_EQ(Topics(zw).mid(0, 12),
              (QStringList{"最新余额", "年初余额", "年末余额", "月初余额", "月末余额", "最后账务时间", "本月凭证数",
                           "本月凭证号连续性", "截止本月末未复核凭证", "截止本月末不平的凭证", "期末余额应结平的账户",
                           "会计一级科目"}));
    EXPECT_EQ(Topics(xm).mid(0, 6), (QStringList{"最后账务时间", "本月单据数", "本月普通单式账", "本月单据号连续性",
                                                 "截止本月末未复核单据", "会计一级科目"}));
    EXPECT_EQ(Find(zw, QStringLiteral("本月普通单式账")), nullptr);

    const CDataInfoItem* last = Find(zw, QStringLiteral("最后账务时间"));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->sResult, QStringLiteral("空账"));
    EXPECT_TRUE(last->sDetails.isEmpty());
    // An empty book is neither good nor bad: the state is 2, where a check that holds, such as the
    // balance below, gives 1.
    EXPECT_EQ(last->nImage, 2);
    EXPECT_EQ(Find(zw, QStringLiteral("本月凭证数"))->sResult, QStringLiteral("无"));
    EXPECT_EQ(Find(zw, QStringLiteral("最新余额"))->nImage, 1);
    EXPECT_EQ(Find(zw, QStringLiteral("外币"))->sResult, QStringLiteral("未设置"));
    EXPECT_EQ(Find(zw, QStringLiteral("往来客户信息"))->sDetails, QStringLiteral("未设置往来账户根科目"));
}

TEST_P(DataInfoTest, PostingDatesVoucherCountsAndUnbalancedVouchers)
{
    AddUnits({{"01", "总部"}, {"02", "分部"}});
    // Unit 01 is in balance with 100 against 100. Unit 02 has only a debit of 50, a month earlier,
    // so it spoils the checks that run up to the month's end while the month itself stays clean.
    Line(1, "01", "202603", "0001", "1001", 1, 100);
    Line(1, "01", "202603", "0001", "2001", -1, 100);
    Line(1, "02", "202602", "0001", "1001", 1, 50); // no credit line: out of balance
    // Lines and directory rows are separate: these two directory rows make the count of 2, and the
    // empty last argument leaves 0002 unreviewed.
    Voucher(1, "01", "202603", "0001");
    Voucher(1, "01", "202603", "0002", "");

    // With no unit set the page covers all units and breaks the last date down by unit.
    KxContext().SetUnitCode(QString());
    QList<CDataInfoItem> items = Fill(*m_zw);
    const CDataInfoItem* last = Find(items, QStringLiteral("最后账务时间"));
    EXPECT_EQ(last->sResult, QStringLiteral("2026年03月15日"));
    EXPECT_TRUE(last->sDetails.contains(QStringLiteral("01 总部："))) << last->sDetails.toStdString();
    EXPECT_TRUE(last->sDetails.contains(QStringLiteral("02 分部："))) << last->sDetails.toStdString();
    EXPECT_EQ(Find(items, QStringLiteral("本月凭证数"))->sResult, QStringLiteral("2张"));

    // Unbalanced vouchers make the check fail (state 0), each listed with its unit.
    const CDataInfoItem* unbalanced = Find(items, QStringLiteral("截止本月末不平的凭证"));
    EXPECT_EQ(unbalanced->nImage, 0);
    EXPECT_EQ(unbalanced->sResult, QStringLiteral("共1张"));
    // The voucher of February is found on the page of March, because the check reaches back over
    // earlier periods.
    EXPECT_EQ(unbalanced->sDetails, QStringLiteral("(02)分部：2026年02月0001\r\n"));
    // Debits of 150 against credits of 100 leave 50 over, so the whole book is out of balance.
    EXPECT_EQ(Find(items, QStringLiteral("最新余额"))->sResult, QStringLiteral("不平"));
    EXPECT_EQ(Find(items, QStringLiteral("截止本月末未复核凭证"))->nImage, 0);

    // Only the unit's own rows: its date, no details.
    SetCurrentUnit(QStringLiteral("01"));
    items = Fill(*m_zw);
    // The pointers taken from the earlier list are not used after this refill; Find is called
    // again.
    EXPECT_TRUE(Find(items, QStringLiteral("最后账务时间"))->sDetails.isEmpty());
    SetCurrentUnit(QString());

    // The missing credit of 50 evens out unit 02, and the same check must now pass with state 1
    // and nothing listed.
    Line(1, "02", "202602", "0001", "2001", -1, 50);
    items = Fill(*m_zw);
    EXPECT_EQ(Find(items, QStringLiteral("截止本月末不平的凭证"))->nImage, 1);
    EXPECT_EQ(Find(items, QStringLiteral("截止本月末不平的凭证"))->sResult, QStringLiteral("无"));
}

TEST_P(DataInfoTest, TheChartsShapeAuxiliaryGroupsAndCurrentAccountRoots)
{
    // Four first-level accounts are stored in the double-entry chart. 1122 has a child and is
    // therefore the one group account; the accounts without children are 1001, 112201, 2202 and
    // 5001, which makes four again. Records with book -1 form the auxiliary chart and must not
    // enter these counts.
    Store(Account(1, "1001", "现金"));
    Store(Account(1, "1122", "应收账款", "000000002"));
    Store(Account(1, "112201", "甲公司"), "1122");
    Store(Account(1, "2202", "应付账款", "000000002"));
    Store(Account(1, "5001", "生产成本", "", "3"));
    Store(Account(-1, "3", "部门"));
    Store(Account(-1, "301", "一车间"), "3");
    Store(Account(-1, "30101", "一组"), "301");
    Store(Account(-1, "5", "项目"));

    const QList<CDataInfoItem> items = Fill(*m_zw);
    EXPECT_EQ(Find(items, QStringLiteral("会计一级科目"))->sResult, QStringLiteral("4个"));
    EXPECT_EQ(Find(items, QStringLiteral("会计末级科目"))->sResult, QStringLiteral("4个"));
    EXPECT_EQ(Find(items, QStringLiteral("组科目"))->sResult, QStringLiteral("1个"));
    const CDataInfoItem* levels = Find(items, QStringLiteral("科目级数及各级级最大级长"));
    EXPECT_EQ(levels->sResult, QStringLiteral("2级"));
    // The length of a level is what it adds to its parent's code: 1122 has 4 characters, and
    // 112201 adds 2.
    EXPECT_EQ(levels->sDetails, QStringLiteral("1级最大级长：4\r\n2级最大级长：2\r\n"));

    // Group 3 counts its first level without the group digit; group 5 has no levels; the
    // other digits have no record and no line.
    const CDataInfoItem* group3 = Find(items, QStringLiteral("＜3部门＞辅助科目级数及各级级最大级长"));
    ASSERT_NE(group3, nullptr);
    EXPECT_EQ(group3->sResult, QStringLiteral("2级"));
    EXPECT_EQ(group3->sDetails, QStringLiteral("1级最大级长：1\r\n2级最大级长：2\r\n"));
    const CDataInfoItem* group5 = Find(items, QStringLiteral("＜5项目＞辅助科目级数及各级级最大级长"));
    ASSERT_NE(group5, nullptr);
    EXPECT_EQ(group5->sResult, QStringLiteral("未设置"));
    EXPECT_EQ(group5->sDetails, QStringLiteral("未设置"));
    // Counts the lines of all auxiliary groups, so a line for a digit without a record would show
    // up as a third.
    int auxLines = 0;
    for (const QString& t : Topics(items))
        auxLines += t.contains(QStringLiteral("辅助科目级数")) ? 1 : 0;
    EXPECT_EQ(auxLines, 2);

    const CDataInfoItem* aux = Find(items, QStringLiteral("辅助核算科目"));
    EXPECT_EQ(aux->sResult, QStringLiteral("1个"));
    // 5001 is the only account stored with an auxiliary group, the "3" in its last argument.
    EXPECT_EQ(aux->sDetails, QStringLiteral("5001 生产成本\r\n"));

    // The heading names the root accounts of current accounts.
    const CDataInfoItem* current = Find(items, QStringLiteral("往来客户信息"));
    // 1122 and 2202 carry the mark of current accounts. The child 112201 was stored without it and
    // is not named among the roots.
    EXPECT_EQ(current->sResult, QStringLiteral("2种"));
    EXPECT_TRUE(current->sDetails.startsWith(QStringLiteral("往来账户根科目：1122、2202\r\n")))
        << current->sDetails.toStdString();
    EXPECT_TRUE(current->sDetails.contains(QStringLiteral("1122  应收账款\r\n")));
}

// A data exchange that records the merge steps and fails where told.
class FakeExchange final : public ILedgerExchange
{
public:
    CKxDatabase* db = nullptr;
    // Counts from 1, like the length of steps after a step is added; 0 therefore never matches and
    // lets all steps pass.
    int failAt = 0;
    // Includes the step that failed. A test that wants the same failAt to hit again has to clear
    // the list first.
    QStringList steps;

    // The writers' and the imports' texts begin with the set's folder on a line of its own.
    QString GetExportDescription(int book) override { return QStringLiteral("desc%1").arg(book); }
    bool ExportElectronicBook(CKxDatabase*, int, const QString&) override { return true; }
    QString WriteAccountSetDescription(int) override { return QString(); }
    bool ExportAccountSetText(CKxDatabase*, int, const QString&) override { return true; }
    bool ExportStandardTables(CKxDatabase*, int, int, const QString&) override { return false; }
    bool MergeAccountsIntoSummarySet(int book, const QString&, CKxDatabase* summary, const QString& unit, CKxDatabase*,
                                     QString* message) override
    {
        // The book number goes into the step's name, so the double-entry chart (1), the
        // single-entry chart (2) and the auxiliary chart (-1) can be told apart in the recorded
        // order.
        return Step(summary, QStringLiteral("accounts%1 %2").arg(book).arg(unit), message);
    }
    bool CheckMergeCurrencyAccounts(CKxDatabase* summary, CKxDatabase*, QString* message) override
    {
        return Step(summary, QStringLiteral("currencies"), message);
    }
    bool MergeUnitRecords(CKxDatabase* summary, int, const QString&, const QString&, CKxDatabase*,
                          QString* message) override
    {
        return Step(summary, QStringLiteral("records"), message);
    }

private:
    // Notes the step first and then decides whether it fails, so a failing step is seen in steps
    // but leaves no row. Rows go through the summary connection handed in by the module, and so
    // are undone or kept with the module's own transaction.
    bool Step(CKxDatabase* summary, const QString& name, QString* message)
    {
        steps.append(name);
        if (int(steps.size()) == failAt) {
            // The caller may pass no place for the message.
            if (message)
                *message = QStringLiteral("合并失败：") + name;
            return false;
        }
        // One directory row per step, each with a number of its own.
        return summary->Execute(QStringLiteral("Insert Into CWDIR1(HDO,TT,CER) Values('09','202603',?)"), QString(),
                                {QString::number(steps.size())});
    }
};

TEST_P(DataInfoTest, Requests)
{
    // 12: the tables holding auxiliary codes, only for the module's own book.
    QString answer;
    // The book asked about is not this module's own, so the request succeeds and leaves the answer
    // alone.
    EXPECT_TRUE(m_zw->HandleRequest(12, QStringLiteral("2"), &answer, QString()));
    EXPECT_TRUE(answer.isEmpty());
    EXPECT_TRUE(m_zw->HandleRequest(12, QStringLiteral("1"), &answer, QString()));
    // One line per table, the table's name and the column text parted by a tab.
    EXPECT_EQ(answer, QStringLiteral("CWBOOK1\tK\nToZw\tZ\nCashFlowPrg\tP\n"));
    answer.clear();
    EXPECT_TRUE(m_xm->HandleRequest(12, QStringLiteral("2"), &answer, QString()));
    EXPECT_EQ(answer, QStringLiteral("CWBOOK2\tK\n"));

    // 13: an empty period.
    EXPECT_TRUE(m_zw->HandleRequest(13, QStringLiteral("202603"), nullptr, QString()));
    // The voucher belongs to book 1, so the period is no longer empty for m_zw while m_xm still
    // finds it empty.
    Voucher(1, "", "202603", "0001");
    EXPECT_FALSE(m_zw->HandleRequest(13, QStringLiteral("202603"), nullptr, QString()));
    EXPECT_TRUE(m_xm->HandleRequest(13, QStringLiteral("202603"), nullptr, QString()));

    // 2: both ledgers with unreviewed vouchers.
    Voucher(1, "", "202603", "0002", "");
    Voucher(2, "", "202603", "0001", "");
    answer.clear();
    EXPECT_TRUE(m_zw->HandleRequest(2, QStringLiteral("202603"), &answer, QString()));
    // The same answer text is passed on without clearing: the second module adds its number behind
    // the first one's, giving "1;2".
    EXPECT_TRUE(m_xm->HandleRequest(2, QStringLiteral("202603"), &answer, QString()));
    EXPECT_EQ(answer, QStringLiteral("1;2"));

    // 15 while the module is disabled: TRUE, nothing said.
    m_zw->m_bEnabled = 0;
    // A marker that would be lost if the disabled module wrote anything to the answer.
    answer = QStringLiteral("x");
    EXPECT_TRUE(m_zw->HandleRequest(15, QStringLiteral("\n202603"), &answer, QString()));
    EXPECT_EQ(answer, QStringLiteral("x"));
    m_zw->m_bEnabled = 1;
    // Enabled again, the same request now refuses, and the answer is replaced by a text that
    // starts with the heading of the unreviewed vouchers.
    EXPECT_FALSE(m_zw->HandleRequest(15, QStringLiteral("\n202603"), &answer, QString()));
    EXPECT_TRUE(answer.startsWith(QStringLiteral("截止本月末未复核凭证(复式账)："))) << answer.toStdString();

    // Unknown requests and the double-entry-only exports in the single-entry kind.
    EXPECT_TRUE(m_zw->HandleRequest(7, QString(), nullptr, QString()));
    EXPECT_TRUE(m_xm->HandleRequest(11, QString(), nullptr, QString()));
    // An import without a folder refuses with its reason.
    Prompt().ExpectMessage(QString(), IDOK, MB_ICONSTOP);
    EXPECT_FALSE(m_zw->HandleRequest(11, QString(), nullptr, QString()));
}

TEST_P(DataInfoTest, AUnitMergeIsOneTransactionAndTheDryRunKeepsNothing)
{
    if (Db()->IsServer())
        GTEST_SKIP() << "the unit's data file is a file of the file kind";
    FakeExchange exchange;
    // The exchange is shared by the modules and the fake one lives on this function's stack, so
    // the previous one must be put back before the end. The checks after this point are EXPECTs,
    // which do not leave the test early and so cannot jump over that last line.
    ILedgerExchange* previous = SetLedgerExchange(&exchange);
    // The book under test also stands in for the unit's data file; the fake steps never read from
    // it.
    const QString unitFile = Db()->GetDatabaseName();
    // Counts the rows that Step writes, which it marks with '09'.
    auto rows = [this] { return Db()->QueryInt(QStringLiteral("Select Count(*) From CWDIR1 Where HDO='09'")); };

    // A count other than 0: nothing done.
    EXPECT_TRUE(m_zw->HandleRequest(9, QStringLiteral("09\n09\n") + unitFile + QStringLiteral("\n1"), nullptr, QString()));
    EXPECT_TRUE(exchange.steps.isEmpty());

    // The dry run goes through every step and keeps none of them.
    EXPECT_TRUE(m_zw->HandleRequest(8, QStringLiteral("09\n09\n") + unitFile + QStringLiteral("\n0"), nullptr, QString()));
    // Accounts come before records, and the auxiliary chart is merged by the double-entry kind
    // after its own. Four rows were written on the way, and none is left after the dry run.
    EXPECT_EQ(exchange.steps, (QStringList{"accounts1 09", "accounts-1 09", "currencies", "records"}));
    EXPECT_EQ(rows(), 0);

    // A failing third step: its message in a stop box, and the first two undone.
    exchange.steps.clear();
    // Steps one and two succeed and write their rows; the third, the currency check, refuses
    // before the records are reached.
    exchange.failAt = 3;
    Prompt().ExpectMessage(QStringLiteral("合并失败：currencies"), IDOK, MB_ICONSTOP);
    EXPECT_FALSE(m_zw->HandleRequest(8, QStringLiteral("09\n09\n") + unitFile + QStringLiteral("\n0"), nullptr, QString()));
    EXPECT_EQ(rows(), 0);
    // Without clearing, the list would already hold three steps and the next would be the fourth,
    // so the failure would not come up again.
    exchange.steps.clear();
    // Request 9 is the merge that keeps its rows, but after a failed step it must leave none
    // either.
    EXPECT_FALSE(m_zw->HandleRequest(9, QStringLiteral("09\n09\n") + unitFile + QStringLiteral("\n0"), nullptr, QString()));
    EXPECT_EQ(rows(), 0);

    // The single-entry kind leaves the auxiliary chart to the double-entry kind.
    exchange.steps.clear();
    exchange.failAt = 0;
    EXPECT_TRUE(m_xm->HandleRequest(9, QStringLiteral("09\n09\n") + unitFile + QStringLiteral("\n0"), nullptr,
                                    QStringLiteral("1;2")));
    EXPECT_EQ(exchange.steps, (QStringList{"accounts2 09", "currencies", "records"}));
    // Three steps passed and their three rows stay, the one case in this test where the
    // transaction is kept.
    EXPECT_EQ(rows(), 3);
    SetLedgerExchange(previous);
}

KX_INSTANTIATE_BACKENDS(DataInfoTest);

// Voucher categories as stored: the words they put into and take out of voucher numbers, the
// refusals of duplicates and of words still in use, the rights, the overlap of the account
// lists, and a failure part-way through a rename leaving every number as it was.

#include "KxLogTask.h"
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include "KxRecordset.h"
#include "VoucherCategory.h"
#include "VoucherRowsFixture.h"

// Runs the voucher category operations against a test database and reads the tables back to see
// what each call left. The fixture adds rights, reference data and a work session to the base
// fixture; a test then plants numbered rows, adds, renames or deletes a category, and compares the
// sorted numbers, the log and the returned message. A derived fixture starts a second program on
// the same database, kills it, and checks that the numbers still agree with the category table.
// Steps within a test build on the rows left by earlier ones, so their order matters.
class VoucherCategoryTest : public VoucherRowsTest
{
protected:
    void SetUp() override
    {
        VoucherRowsTest::SetUp();
        // A fatal failure or a skip inside the base SetUp returns from that method alone, so it
        // has to be tested here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        GrantRights({"0101", "0112", "0114"});
        RegisterReferences();
        ASSERT_TRUE(BeginWorkSession(Db()));
    }
    void TearDown() override
    {
        (void)EndWorkSession();
        VoucherRowsTest::TearDown();
    }
    QStringList Numbers(const char* table, const char* column = "CER")
    {
        QStringList lists[1];
        // Sorting by the first result column makes the lists comparable whatever the storage
        // order, with empty numbers first. The table and column names become part of the SQL text,
        // so pass fixed names, not data.
        Db()->QueryStringColumns(QStringLiteral("Select rtrim(%1) From %2 Order By 1").arg(QLatin1String(column),
                                                                                           QLatin1String(table)),
                                 QString(), QVariantList(), lists, 1);
        return lists[0];
    }
    void Reference(const char* number)
    {
        // The number is bound, so Chinese category words reach the table unchanged. A failed
        // ASSERT leaves this helper but not the calling test, which goes on with the row absent.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into XREF(P,N) Values('200803',?)"), QString(),
                                  {QString::fromUtf8(number)}));
    }
    void CashFlowRow(const char* number)
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWBOOKC(HDO,T,TT,CER,KNO,RN,F,MY) "
                                                 "Values('','20080301','200803',?,'1001',0,1,1)"),
                                  QString(), {QString::fromUtf8(number)}));
    }
    CVoucherCategory Category(const char* code, const char* name)
    {
        CVoucherCategory c;
        c.CNO = QString::fromUtf8(code);
        c.NA = QString::fromUtf8(name);
        return c;
    }
    int Count(const QString& sql)
    {
        // The flag tells a failed query from a true count of zero; many callers expect zero and
        // would otherwise pass on an error.
        bool ok = true;
        const int n = Db()->QueryInt(sql, QString(), QVariantList(), &ok);
        EXPECT_TRUE(ok) << sql.toStdString();
        return n;
    }
};

TEST_P(VoucherCategoryTest, FirstWordPrefixesEveryNumberAndLastWordStripsThemAgain)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CERCLS")));
    Voucher("200803", "20080301", "0001", "1001", 10);
    Voucher("200803", "20080302", "0002", "1001", 20);
    // This directory row has no number. It must stay empty when the word A is added and when it is
    // stripped again, which is why the expected lists begin with an empty string.
    Dir(1, "200803", "", "20080303");
    CashFlowRow("0002");
    Reference("0001");

    CVoucherCategory a = Category("a", "转账");
    QString notice;
    ASSERT_TRUE(a.Add(Db(), nullptr, &notice));
    EXPECT_EQ(notice, QStringLiteral("这是第一个分类字，设置后，现有凭证的凭证号前将冠上此分类字！"));
    EXPECT_EQ(a.CNO, QStringLiteral("A"));
    EXPECT_EQ(Numbers("CWDIR1"), (QStringList{"", "A0001", "A0002"}));
    // Each stored voucher has two lines in CWBOOK1 and one row in CWDIR1, so every number shows up
    // twice here.
    EXPECT_EQ(Numbers("CWBOOK1"), (QStringList{"A0001", "A0001", "A0002", "A0002"}));
    EXPECT_EQ(Numbers("CWBOOKC"), QStringList{"A0002"});
    EXPECT_EQ(Numbers("XREF", "N"), QStringList{"A0001"});
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From KxLog Where sNote Like '新增分类字：A(转账)%'")), 1);

    // A second category leaves the numbers alone.
    CVoucherCategory b = Category("b", "收款");
    notice.clear();
    ASSERT_TRUE(b.Add(Db(), nullptr, &notice));
    EXPECT_TRUE(notice.isEmpty());
    EXPECT_EQ(Numbers("CWDIR1"), (QStringList{"", "A0001", "A0002"}));

    // B carries no voucher: gone without a word; A is the last one and strips the numbers.
    ASSERT_TRUE(CVoucherCategory().Delete(QStringLiteral("B"), Db(), nullptr, &notice));
    EXPECT_TRUE(notice.isEmpty());
    // A is still carried by vouchers, yet the deletion succeeds because no other category remains:
    // the word is taken off the numbers instead. With other words left, a word in use is refused,
    // as the rename test shows for 收款.
    ASSERT_TRUE(CVoucherCategory().Delete(QStringLiteral("A"), Db(), nullptr, &notice));
    EXPECT_EQ(notice, QStringLiteral("这是最后一个分类字，删除后，所有凭证号前将没有分类字！"));
    EXPECT_EQ(Numbers("CWDIR1"), (QStringList{"", "0001", "0002"}));
    EXPECT_EQ(Numbers("CWBOOKC"), QStringList{"0002"});
    EXPECT_EQ(Numbers("XREF", "N"), QStringList{"0001"});
    EXPECT_EQ(CountVoucherCategories(Db()), 0);
}

TEST_P(VoucherCategoryTest, RenameTouchesOnlyTheWholeWord)
{
    Voucher("200803", "20080301", "收0007", "1001", 10);
    // 收款0001 also begins with 收. A rename that matched the bare prefix would turn it into 付款0001;
    // the word has to be compared as everything before the digits.
    Voucher("200803", "20080302", "收款0001", "1001", 20);
    CashFlowRow("收0007");
    Reference("收款0001");
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into AUTDIR(N,NA,bz,lb,usetime,ph,cls) Values(1,'t','0','1','0','0','收')")));

    CVoucherCategory c;
    ASSERT_EQ(CVoucherCategory::LoadByCode(Db(), QStringLiteral("收"), &c), 1);
    c.CNO = QStringLiteral("付");
    // The old word is passed separately because CNO already holds the new one by now.
    ASSERT_TRUE(c.Modify(QStringLiteral("收"), Db()));
    EXPECT_EQ(Numbers("CWDIR1"), (QStringList{"付0007", "收款0001"}));
    EXPECT_EQ(Numbers("CWBOOKC"), QStringList{"付0007"});
    EXPECT_EQ(Numbers("XREF", "N"), QStringList{"收款0001"});
    EXPECT_EQ(Numbers("AUTDIR", "cls"), QStringList{"付"});
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From KxLog Where sNote Like '修改分类字：收 --> 付%'")), 1);

    // 收款 still carries a voucher while other words remain.
    QString message;
    EXPECT_FALSE(CVoucherCategory().Delete(QStringLiteral("收款"), Db(), &message));
    EXPECT_EQ(message, QStringLiteral("分类字“收款”已有凭证，不能删除！"));
    EXPECT_EQ(CountVoucherCategories(Db(), QStringLiteral("收款")), 1);
    // 记 carries none: its templates lose the word.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update AUTDIR Set cls='记'")));
    ASSERT_TRUE(CVoucherCategory().Delete(QStringLiteral("记"), Db(), &message));
    EXPECT_EQ(Numbers("AUTDIR", "cls"), QStringList{""});
}

TEST_P(VoucherCategoryTest, DuplicatesRightsAndLookupsAreRefusedOrFound)
{
    QString message;
    CVoucherCategory dup = Category("收", "again");
    EXPECT_FALSE(dup.Add(Db(), &message));
    EXPECT_EQ(message, QStringLiteral("新增分类字和已有分类字重复！"));
    EXPECT_EQ(CountVoucherCategories(Db(), QStringLiteral("收")), 1);

    CVoucherCategory c;
    ASSERT_EQ(CVoucherCategory::LoadByCode(Db(), QStringLiteral("记"), &c), 1);
    c.CNO = QStringLiteral("收");
    EXPECT_FALSE(c.Modify(QStringLiteral("记"), Db(), &message));
    EXPECT_EQ(message, QStringLiteral("改后的分类字和已有分类字重复！"));
    EXPECT_EQ(CountVoucherCategories(Db(), QStringLiteral("记")), 1);

    // Stored and read in upper case; the lookup in an array is exact.
    CVoucherCategory lower = Category("xy", "小写");
    lower.BK = 255;
    ASSERT_TRUE(lower.Add(Db()));
    QList<CVoucherCategory> all;
    // Three categories from the fixture and the new XY make four. The fill flag is true here too,
    // but it adds nothing to a table that has rows.
    ASSERT_EQ(CVoucherCategory::LoadVoucherCategories(Db(), &all, true), 4);
    CVoucherCategory found;
    EXPECT_EQ(found.FindInArray(QStringLiteral("xy"), all), 0);
    // FindInArray copies the match into the object it is called on, so the colour 255 stored above
    // can be read from it afterwards.
    EXPECT_EQ(found.FindInArray(QStringLiteral("XY"), all), 1);
    EXPECT_EQ(found.BK, 255);
    // The width is that of the longest code: both XY and 收款 have two characters.
    EXPECT_EQ(GetVoucherCategoryCodeWidth(Db()), 2);

    // The fill flag gives one empty category, white, for an empty table.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CERCLS")));
    all.clear();
    EXPECT_EQ(CVoucherCategory::LoadVoucherCategories(Db(), &all, false), 0);
    ASSERT_EQ(CVoucherCategory::LoadVoucherCategories(Db(), &all, true), 1);
    EXPECT_TRUE(all.first().CNO.isEmpty());
    EXPECT_EQ(all.first().BK, kVoucherCategoryWhite);
    EXPECT_EQ(GetVoucherCategoryCodeWidth(Db()), 0);

    // Without right 14 nothing is written.
    GrantRights({"0101", "0112"});
    // The table was emptied above, so a count of zero afterwards proves that the refused Add
    // stored nothing.
    EXPECT_FALSE(Category("Z", "z").Add(Db(), &message));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(CountVoucherCategories(Db()), 0);
}

TEST_P(VoucherCategoryTest, ListsOfOneSideMustNotOverlap)
{
    struct Case
    {
        const char* debitForbidden;
        const char* debitRequired;
        const char* voucherForbidden;
        const char* voucherRequired;
        const char* message;
    };
    // Lists overlap by prefix: 10 covers 1001 and 1002, while 1001 and 1002 do not meet and an
    // empty list meets nothing. In the last row two sides conflict at once, and a single message
    // names both.
    const Case cases[] = {
        {"1001;1002", "10", "", "", "借方必有必无科目之间存在交集！"},
        {"1001", "1002", "", "", ""},
        {"", "10", "", "", ""},
        {"1001", "1001", "5", "51", "借方、凭证必有必无科目之间存在交集！"},
    };
    for (const Case& k : cases) {
        CVoucherCategory c;
        c.XNO[0] = QString::fromUtf8(k.debitForbidden);
        c.XNO[1] = QString::fromUtf8(k.debitRequired);
        c.XNO[4] = QString::fromUtf8(k.voucherForbidden);
        c.XNO[5] = QString::fromUtf8(k.voucherRequired);
        // The old text must be gone after a successful check as well, so the rows without a
        // conflict also prove that the message is cleared.
        QString message = QStringLiteral("stale");
        const bool ok = c.CheckListOverlap(Db(), &message);
        EXPECT_EQ(message, QString::fromUtf8(k.message)) << k.debitForbidden << " / " << k.debitRequired;
        EXPECT_EQ(ok, message.isEmpty());
    }
}

TEST_P(VoucherCategoryTest, FailureAtTheThirdRenamedTableChangesNothing)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CERCLS")));
    Voucher("200803", "20080301", "0001", "1001", 10);
    // Without this table one of the renaming statements fails after others have run. The category
    // row, the numbers already changed and the log entry must then all be undone together.
    ASSERT_TRUE(Db()->DropTables(QStringLiteral("CWBOOKC")));

    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"));
    QString message;
    EXPECT_FALSE(Category("A", "a").Add(Db(), &message));
    EXPECT_EQ(CountVoucherCategories(Db()), 0);
    EXPECT_EQ(Numbers("CWDIR1"), QStringList{"0001"});
    EXPECT_EQ(Numbers("CWBOOK1"), (QStringList{"0001", "0001"}));
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From KxLog Where sNote Like '新增分类字%'")), 0);
}

TEST_P(VoucherCategoryTest, TwoConnectionsAddingOneWordStoreOneRow)
{
    CKxDatabase other(Db()->GetType());
    ASSERT_TRUE(other.OpenSameAs(*Db()));
    ASSERT_TRUE(Category("B", "one").Add(Db()));
    QString message;
    // The duplicate is found although it comes in lower case and over another connection, because
    // the code is put in upper case before it is compared.
    EXPECT_FALSE(Category("b", "two").Add(&other, &message));
    EXPECT_EQ(message, QStringLiteral("新增分类字和已有分类字重复！"));
    EXPECT_EQ(CountVoucherCategories(Db(), QStringLiteral("B")), 1);
}

KX_INSTANTIATE_BACKENDS(VoucherCategoryTest);

// The category switched on and off by a second program killed at random moments: the table and
// every voucher number always agree (all numbers carry the word while it exists, none after).
class VoucherCategoryKillTest : public VoucherCategoryTest
{
protected:
    void TearDown() override
    {
        // An ASSERT can leave the test while the helper is still running. It must be stopped
        // before the base TearDown, since it works on the same database; that is also why the
        // process is a member and not a local of the test.
        if (m_helper.state() != QProcess::NotRunning) {
            m_helper.kill();
            m_helper.waitForFinished(10000);
        }
        VoucherCategoryTest::TearDown();
    }
    QProcess m_helper;
};

TEST_P(VoucherCategoryKillTest, AKilledRenameLeavesTheNumbersWhole)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CERCLS")));
    for (int i = 1; i <= 200; ++i) {
        const QByteArray number = QByteArray::number(i).rightJustified(4, '0');
        Voucher("200803", "20080301", number.constData(), "1001", i);
    }
    // The rounds are not reset: each one starts from whatever state the previous kill left, with
    // or without the word.
    for (int round = 0; round < 30; ++round) {
        m_helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_helper.start(QStringLiteral(KX_CATEGORY_RENAME_HELPER),
                       {QString::number(Kind()), Params().database, Params().server, Params().user});
        ASSERT_TRUE(m_helper.waitForStarted(10000));
        QByteArray output;
        QElapsedTimer waited;
        waited.start();
        // The wait ends at the helper's word, after 20 seconds or when the helper exits, so a
        // helper that fails early does not hang the test; the assertion below then reports its
        // output.
        while (!output.contains("done") && waited.elapsed() < 20000 && m_helper.state() == QProcess::Running) {
            m_helper.waitForReadyRead(50);
            output += m_helper.readAllStandardOutput();
        }
        ASSERT_TRUE(output.contains("done")) << "round " << round << ": " << output.toStdString();
        // The upper bound is exclusive, so the kill falls 0 to 59 milliseconds later, at a
        // different point of the helper's work each round.
        QThread::msleep(QRandomGenerator::global()->bounded(0, 60));
        m_helper.kill();
        m_helper.waitForFinished(10000);
        const int category = CountVoucherCategories(Db(), QStringLiteral("A"));
        ASSERT_GE(category, 0);
        // The numbers were stored with four digits, as in 0001; with the word they have five
        // characters, as in A0001. A single row of another length means a rename was left half
        // done.
        const int width = category == 1 ? 5 : 4;
        for (const char* table : {"CWBOOK1", "CWDIR1"}) {
            EXPECT_EQ(Count(QStringLiteral("Select Count(*) From ") + QLatin1String(table)
                            + QStringLiteral(" Where Len(rtrim(CER))<>") + QString::number(width)),
                      0)
                << "round " << round << " " << table << " with category " << category;
        }
        EXPECT_EQ(Count(QStringLiteral("Select Count(*) From CWDIR1")), 200);
    }
}

KX_INSTANTIATE_FILE_BACKEND(VoucherCategoryKillTest);

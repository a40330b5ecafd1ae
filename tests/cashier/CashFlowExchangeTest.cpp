// The item exchange file on every back end: export and import round-trip, files that are not
// item files, the question before replacing, and an import that fails part-way.

#include "CashFlowFixture.h"
#include "CshfExchange.h"
#include "KxOperationBackup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Runs export and import against real files in a temporary directory. The book starts with three
// links, and the tests take State() before and after an import to see whether the items and links
// changed.
class CashFlowExchangeTest : public CashFlowTest
{
protected:
    void SetUp() override
    {
        CashFlowTest::SetUp();
        // An ASSERT in the base set-up leaves only that function, so its outcome has to be asked
        // for here. Without the check, links would be saved in a book that was not set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The replacement hook reports success without backing up anything. The former hook is
        // kept for TearDown.
        m_previousBackup = SetKxBackupBeforeOperation([] { return true; });
        m_hooked = true;
        // Three links: one cash account, one credit account and one debit account with a detail.
        // The link count in the conflict test and the trigger in the fault test rely on this
        // number.
        MustLink("0", -1, "1001");
        MustLink("1111", 1, "6001");
        MustLink("1113", 0, "1122\\301");
    }
    void TearDown() override
    {
        // m_previousBackup holds something to restore only after the swap, so the flag decides.
        // Left in place, the replacement hook would also serve later tests in the same process.
        if (m_hooked)
            SetKxBackupBeforeOperation(m_previousBackup);
        CashFlowTest::TearDown();
    }
    // Items as code:name, then "|", then links as item/account/first detail, all in a fixed order
    // so that two states compare as text. The side of a link is not included and has to be checked
    // separately.
    QString State()
    {
        return Column(QStringLiteral("Select rtrim(KNO)+':'+rtrim(NA) From CashFlow Order By KNO")) + u'|'
               + Column(QStringLiteral("Select rtrim(KNO)+'/'+rtrim(PNO)+'/'+rtrim(P0) From CashFlowPrg Order By KNO,PNO"));
    }
    QString Path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir m_dir;
    KxBackupHook m_previousBackup;
    bool m_hooked = false;
};

TEST_P(CashFlowExchangeTest, ExportThenImportRoundTrips)
{
    const QString path = Path("现金流量项目.MDB");
    QString message;
    ASSERT_TRUE(ExportCashFlowItems(Db(), path, &message)) << message.toStdString();
    EXPECT_EQ(message, QStringLiteral("现金流量表项目已导出到文件：") + path);
    // Hidden files are listed as well, so a temporary or lock file left beside the export would
    // show up.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("现金流量项目.MDB")});
    const QString before = State();

    // The book changes; the import asks (with the cash-flow rows named) and puts the file's back.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CashFlow Set NA='改' Where KNO='1111'")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CashFlowPrg Where KNO='1113'")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWBOOKC(HDO,TT,CER,KNO,F,MY) Values('','200801','记0001','1111',1,5)")));
    // Answering No makes the import return false, and the cash-flow row is still there afterwards.
    Prompt().ExpectMessage(QStringLiteral("当前数据文件中已经有现金流量表项目，还有现金流量账，导入前必须将它清除，你愿意这么做吗？"), IDNO);
    EXPECT_FALSE(ImportCashFlowItems(Db(), path, &message));
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CWBOOKC")), 1);

    Prompt().ExpectMessage(QStringLiteral("当前数据文件中已经有现金流量表项目，还有现金流量账"), IDYES);
    ASSERT_TRUE(ImportCashFlowItems(Db(), path, &message)) << message.toStdString();
    EXPECT_EQ(message, QStringLiteral("已从“") + path + QStringLiteral("”中导入现金流量表项目！"));
    EXPECT_EQ(State(), before);
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CWBOOKC")), 0);
    // The cash link comes back with the side the file gave it.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(IDX) From CashFlowPrg Where KNO='0'")), QStringLiteral("0"));

    // Exporting again replaces the file whole.
    ASSERT_TRUE(ExportCashFlowItems(Db(), path, &message)) << message.toStdString();
}

TEST_P(CashFlowExchangeTest, FilesThatAreNoItemFilesChangeNothing)
{
    const QString before = State();
    QString message;
    EXPECT_FALSE(ImportCashFlowItems(Db(), Path("none.MDB"), &message));
    EXPECT_EQ(message, QStringLiteral("打开数据文件“") + Path("none.MDB") + QStringLiteral("”失败！"));

    // A data file with the items but without the link table.
    const QString noLinks = Path("nolinks.MDB");
    {
        // The inner block closes the file before the import opens it.
        CKxDatabase file(0);
        ASSERT_TRUE(file.CreateDatabase(noLinks));
        ASSERT_TRUE(file.Execute(QStringLiteral("Create Table CashFlow(KNO Char(20),NA Char(255),FNO Char(20))")));
        ASSERT_TRUE(file.Execute(QStringLiteral("Insert Into CashFlow(KNO,NA,FNO) Values('0','现金','')")));
        file.Close();
    }
    EXPECT_FALSE(ImportCashFlowItems(Db(), noLinks, &message));
    EXPECT_EQ(message, QStringLiteral("数据文件“") + noLinks + QStringLiteral("”中没有现金流量表项目信息！"));

    // Items whose parents are missing.
    const QString orphan = Path("orphan.MDB");
    ASSERT_TRUE(ExportCashFlowItems(Db(), orphan, &message)) << message.toStdString();
    {
        CKxDatabase file(0);
        ASSERT_TRUE(file.Open(orphan));
        // A valid export is damaged by one row: item 1991 names 199 as its parent, and 199 is not
        // in the table.
        ASSERT_TRUE(file.Execute(QStringLiteral("Insert Into CashFlow(KNO,NA,FNO) Values('1991','孤','199')")));
        file.Close();
    }
    EXPECT_FALSE(ImportCashFlowItems(Db(), orphan, &message));
    EXPECT_EQ(message, QStringLiteral("现金流量项目“1991”的代码不正确！"));
    // One comparison covers all three refused files. None of them has an answer set up for the
    // question about replacing.
    EXPECT_EQ(State(), before);
}

TEST_P(CashFlowExchangeTest, RefusedLinksAreNamedOnce)
{
    const QString path = Path("conflict.MDB");
    QString message;
    ASSERT_TRUE(ExportCashFlowItems(Db(), path, &message)) << message.toStdString();
    {
        CKxDatabase file(0);
        ASSERT_TRUE(file.Open(path));
        // The same credit account in a second item, and an account the chart lacks.
        ASSERT_TRUE(file.Execute(QStringLiteral("Insert Into CashFlowPrg(KNO,IDX,PNO,P0,P1,P2,P3,P4) Values('1112','1','6001','','','','','')")));
        ASSERT_TRUE(file.Execute(QStringLiteral("Insert Into CashFlowPrg(KNO,IDX,PNO,P0,P1,P2,P3,P4) Values('1112','0','9999','','','','','')")));
        file.Close();
    }
    // This is the shorter form of the question. The book has no cash-flow rows here, so the text
    // goes straight on to the words about importing.
    Prompt().ExpectMessage(QStringLiteral("当前数据文件中已经有现金流量表项目，导入前"), IDYES);
    // Refused links do not fail the import: it returns true and lists them in the message. The
    // file holds five links, two are left out and three are stored.
    ASSERT_TRUE(ImportCashFlowItems(Db(), path, &message)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("下列科目没有导入：\n1112项目的")));
    EXPECT_TRUE(message.contains(QStringLiteral("现金流量项目科目之间可以包含，但不能重复、交叉")));
    EXPECT_TRUE(message.contains(QStringLiteral("科目“9999”不存在！")));
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CashFlowPrg")), 3);
}

KX_INSTANTIATE_BACKENDS(CashFlowExchangeTest);

// A suite of its own, so that it can be instantiated for the file back end alone; the trigger
// below is written in SQLite's own SQL.
class CashFlowExchangeFaultTest : public CashFlowExchangeTest
{
};

// An import whose insert of a link fails leaves the items, links and rows as they were.
TEST_P(CashFlowExchangeFaultTest, ImportFailingAtTheNthLinkChangesNothing)
{
    const QString path = Path("items.MDB");
    QString message;
    ASSERT_TRUE(ExportCashFlowItems(Db(), path, &message)) << message.toStdString();
    // The book is made to differ from the file before the snapshot. Otherwise an import that
    // replaced the items would look the same as one that was rolled back.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CashFlow Set NA='改' Where KNO='1111'")));
    const QString before = State();
    // The condition counts the rows already present. Once the import has cleared the table, the
    // first link sees 0 and the second 1, and the third sees 2 and is aborted.
    ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral(
        "CREATE TRIGGER kx_fail_link BEFORE INSERT ON CashFlowPrg WHEN (SELECT Count(*) FROM CashFlowPrg) >= 2 "
        "BEGIN SELECT RAISE(ABORT, 'injected'); END")));
    Prompt().ExpectMessage(QStringLiteral("当前数据文件中已经有现金流量表项目"), IDYES);
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"), IDOK);
    EXPECT_FALSE(ImportCashFlowItems(Db(), path, &message));
    EXPECT_EQ(State(), before);
    // The failure path has to give the write lock back too, or other connections would keep
    // waiting for it.
    EXPECT_FALSE(Db()->HoldsWriteLock());
}

KX_INSTANTIATE_FILE_BACKEND(CashFlowExchangeFaultTest);

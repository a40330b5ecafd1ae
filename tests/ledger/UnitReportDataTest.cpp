// External units' reported data on every back end: the report file a book writes (whole or
// not at all, under its final name only when complete), the reported rows it and a unit's
// own data bring in, the batch's choice of files, deletion by month, year and all, the rights,
// and files that are not what they claim to be.

#include "KilledHelper.h"
#include "LedgerFixture.h"
#include "KxLogTask.h"
#include "LedgerSums.h"
#include "SystemTables.h"
#include "UnitReportData.h"
#include "VoucherBook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class UnitReportDataTest : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        GrantRights({"0101", "0102", "0103", "0133", "0233"});
        StartSummedBook(2005);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set NA='总公司',AN='00'")));
        Store(Account(1, "1002", "银行存款"));
        Store(Account(1, "1131", "应收账款", "", "3"));
        Store(Account(1, "113101", "本地", "", "3"), "1131");
        Store(Account(-1, "3", "客户"));
        Store(Account(-1, "301", "甲"), "3");
        Store(Account(-1, "302", "乙"), "3");
        Store(Account(-1, "9", "外部单位"));
        Store(Account(-1, "901", "分厂"), "9");
        Store(Account(-1, "902", "二厂"), "9");
    }

    // A reporting unit's book of 2005, account-set number "01": a year-begin row and lines of
    // January, March and May, each with a counter line without auxiliary codes.
    CKxDatabase* MakeUnitBook()
    {
        CKxDatabase* unit = OpenDatabase(MakeExtraDatabase());
        if (!unit)
            return nullptr;
        EXPECT_TRUE(CSysCsParam::EnsureTables(unit));
        EXPECT_TRUE(unit->Execute(QStringLiteral("Create Table SysTab(NA Char(40),AN Char(10),PY Long,MM Long)")));
        EXPECT_TRUE(unit->Execute(QStringLiteral("Insert Into SysTab(NA,AN,PY,MM) Values('分厂','01',2005,0)")));
        EXPECT_TRUE(CCwPrj(1).CreateTable(unit, 1));
        EXPECT_TRUE(CCwPrj(2).CreateTable(unit, 2));
        EXPECT_TRUE(CCwPrj(-1).CreateTable(unit, -1));
        EXPECT_TRUE(CKxDw().CreateTable(unit, 0));
        for (int book : {1, 2}) {
            CLedgerBookContext ctx(unit, book);
            EXPECT_TRUE(ctx.CreateVoucherTables());
        }
        CLedgerBookContext book(unit, 1);
        EXPECT_TRUE(Account(1, "1131", "应收账款", "", "3").InsertRecord(unit, 1));
        CCwPrj leaf = Account(1, "113101", "本地", "", "3");
        leaf.ParentValue() = QStringLiteral("1131");
        EXPECT_TRUE(leaf.InsertRecord(unit, 1));
        EXPECT_TRUE(Account(1, "1002", "银行存款").InsertRecord(unit, 1));
        int rn = 0;
        auto put = [&](const char* tt, const char* kno, int f, double my, int ye, const char* k0) {
            return PutLine(book, ++rn, tt, kno, f, my, ye, k0);
        };
        for (const char* tt : {"", "200501", "200503", "200505"}) {
            EXPECT_TRUE(put(tt, "113101", 1, 10, tt[0] ? 1 : 0, tt[0] == 0 || tt[5] != '3' ? "301" : "302"));
            EXPECT_TRUE(put(tt, "1002", -1, 10, tt[0] ? 1 : 0, ""));
        }
        return unit;
    }

    int Reported(const char* where = "")
    {
        return Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where jc='1'") + QString::fromUtf8(where));
    }
    void PutReported(const char* k4, const char* tt, int ye = 1)
    {
        CLedgerBookContext ctx(Db(), 1);
        ASSERT_TRUE(PutLine(ctx, ++m_rn, tt, "113101", 1, 1, ye, "301", 1, k4));
    }

    // Runs the second program on this book (year 2005) with `args` until it stops in the
    // middle of its write, then kills it there. FALSE when it ended before stopping.
    bool KillHelperWhenStopped(const QStringList& args)
    {
        const QByteArray line = KillHelperAtFirstLine(QStringLiteral(KX_UNIT_DATA_HELPER),
                                                      QStringList{QString::number(Kind()), Params().database,
                                                                  Params().server, Params().user, QStringLiteral("2005")}
                                                          + args,
                                                      Params().password);
        EXPECT_TRUE(line.startsWith("stopped")) << line.constData();
        return line.startsWith("stopped");
    }
    QString ReportedRows()
    {
        return Column(QStringLiteral("Select rtrim(K4)||':'||rtrim(ye)||rtrim(TT)||':'||rtrim(KNO) From CWBOOK1 "
                                     "Where jc='1' Order By K4,ye,TT,KNO"));
    }

    int m_rn = 0;
};

TEST_P(UnitReportDataTest, ReportFileIsWrittenWholeAndImportedAsReportedRows)
{
    CKxDatabase* unitBook = MakeUnitBook();
    ASSERT_NE(unitBook, nullptr);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("分厂200505.ckrpt"));
    CUnitReportData sender(unitBook, 1);
    QString message;

    // Without the right nothing is written.
    GrantRights({"0101"});
    EXPECT_FALSE(sender.WriteReportFile(path, QStringLiteral("200505"), false, &message));
    EXPECT_FALSE(QFileInfo::exists(path));
    GrantRights({"0101", "0133", "0233"});

    ASSERT_TRUE(sender.WriteReportFile(path, QStringLiteral("200505"), false, &message)) << message.toStdString();
    // Only the finished file is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("分厂200505.ckrpt")});
    {
        CKxDatabase file(0);
        ASSERT_TRUE(CUnitReportData::OpenReportFile(&file, path));
        for (int book : {1, 2})
            EXPECT_TRUE(CUnitReportData::HasUnitTables(&file, book, Db())) << book;
        EXPECT_EQ(file.QueryInt(QStringLiteral("Select Count(*) From CWBOOK1")), 8);
        EXPECT_EQ(file.QueryInt(QStringLiteral("Select Count(*) From CWPRG10")), 3);
        EXPECT_EQ(file.QueryInt(QStringLiteral("Select Count(*) From CWDIR1")), 0);
        EXPECT_EQ(file.QueryStringAndCount(QStringLiteral("max(AN) From SysTab")).trimmed(), QStringLiteral("01"));
        EXPECT_FALSE(file.Execute(QStringLiteral("Delete From CWBOOK1"), QString(), {}, CKxDatabase::dbFailOnError, false))
            << "opened read-only";
    }
    // An existing file is replaced only when the user agreed; a folder of that name never.
    const QByteArray written = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_FALSE(sender.WriteReportFile(path, QStringLiteral("200505"), false, &message));
    EXPECT_TRUE(message.contains(QStringLiteral("已存在，要替换它吗？"))) << message.toStdString();
    ASSERT_TRUE(sender.WriteReportFile(path, QStringLiteral("200505"), true, &message)) << message.toStdString();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("x200505.ckrpt")));
    EXPECT_FALSE(sender.WriteReportFile(dir.filePath(QStringLiteral("x200505.ckrpt")), QStringLiteral("200505"), true,
                                        &message));
    EXPECT_TRUE(message.contains(QStringLiteral("是一个已存在的文件夹"))) << message.toStdString();
    EXPECT_FALSE(written.isEmpty());

    // A report file brings every row of the unit whatever its period, marked as the unit's;
    // lines without auxiliary codes stay out. The import is logged.
    ASSERT_TRUE(BeginWorkSession(Db()));
    CUnitReportData receiver(Db(), 1);
    PutReported("901", "200512");
    ASSERT_TRUE(receiver.ImportFile(QStringLiteral("901"), path, QStringLiteral("200503"), &message))
        << message.toStdString();
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(ye)||rtrim(TT)||':'||rtrim(K0)||rtrim(K4) From CWBOOK1 Where jc='1' "
                                    "Order By ye,TT")),
              QStringLiteral("0:301901,1200501:301901,1200503:302901,1200505:301901"));
    EXPECT_EQ(Reported(" And KNO='1002'"), 0);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From KxLog Where sNote=?"), QString(),
                             {QStringLiteral("导入分厂2005年03月辅助账报表")}),
              1)
        << Column(QStringLiteral("Select sNote From KxLog")).toStdString();
    EXPECT_TRUE(EndWorkSession());

    // The unit's own data up to March: the rows to March and the year-begin row, replacing all
    // of the unit's earlier rows.
    auto units = receiver.LoadUnits({QStringLiteral("901")});
    ASSERT_EQ(units.size(), 1);
    ASSERT_TRUE(receiver.ImportUnit(units[0], QStringLiteral("200503"), unitBook, QStringLiteral("200503"), &message))
        << message.toStdString();
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(TT) From CWBOOK1 Where jc='1' Order By ye,TT")),
              QStringLiteral(",200501,200503"));
    EXPECT_TRUE(CUnitReportData::FormatImportReport({QStringLiteral("分厂")}, {}) == QStringLiteral("数据导入完毕！"));

    // A unit that is no leaf below "9" cannot receive a file.
    EXPECT_FALSE(receiver.ImportFile(QStringLiteral("9"), path, QString(), &message));
    EXPECT_EQ(message, QStringLiteral("应在列表框中选择一个末级数据接收单位！"));
}

// A unit's lines go in several statements; every line comes, once, with its own row number.
TEST_P(UnitReportDataTest, ManyLinesOfAUnitComeOverWhole)
{
    CKxDatabase* unitBook = MakeUnitBook();
    ASSERT_NE(unitBook, nullptr);
    CLedgerBookContext book(unitBook, 1);
    int rn = 8;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(PutLine(book, ++rn, "200502", "113101", 1, i + 1, 1, "302"));
        ASSERT_TRUE(PutLine(book, ++rn, "200502", "1002", -1, i + 1, 1, ""));
    }
    PutReported("901", "200501");
    CUnitReportData receiver(Db(), 1);
    bool read = false;
    const auto units = receiver.LoadUnits({QStringLiteral("901")}, &read);
    ASSERT_TRUE(read);
    ASSERT_EQ(units.size(), 1);
    QString message;
    ASSERT_TRUE(receiver.ImportUnit(units[0], QString(), unitBook, QString(), &message)) << message.toStdString();
    EXPECT_EQ(Reported(), 104);
    EXPECT_EQ(Reported(" And TT='200502' And K0='302' And K4='901'"), 100);
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(Distinct RN) From CWBOOK1 Where jc='1' And TT='200502'")), 100);
    EXPECT_EQ(Reported(" And TT='200502' And MY>99.5"), 1) << "the last line's amount";
}

TEST_P(UnitReportDataTest, FilesThatAreNotReportsAreRefusedAndChangeNothing)
{
    PutReported("901", "200502");
    QTemporaryDir dir;
    CUnitReportData receiver(Db(), 1);
    QString message;

    // Not a data file at all.
    const QString junk = dir.filePath(QStringLiteral("junk.ckrpt"));
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("SQLite format 3\0garbage garbage", 32);
    }
    EXPECT_FALSE(receiver.ImportFile(QStringLiteral("901"), junk, QString(), &message));
    EXPECT_EQ(Reported(), 1);

    // A data file whose tables lack columns the import reads: refused before the unit's rows go.
    const QString thin = dir.filePath(QStringLiteral("thin.ckrpt"));
    {
        CKxDatabase file(0);
        ASSERT_TRUE(file.CreateDatabase(thin));
        ASSERT_TRUE(file.Execute(QStringLiteral("Create Table SysTab(PY Long,AN Char(10))")));
        ASSERT_TRUE(file.Execute(QStringLiteral("Insert Into SysTab(PY,AN) Values(2005,'01')")));
        ASSERT_TRUE(CCwPrj(1).CreateTable(&file, 1));
        ASSERT_TRUE(CCwPrj(-1).CreateTable(&file, -1));
        ASSERT_TRUE(file.Execute(QStringLiteral("Create Table CWBOOK1(KNO Char(30),TT Char(6),K0 Char(30),MY Double)")));
        ASSERT_TRUE(file.Execute(QStringLiteral("Insert Into CWBOOK1(KNO,TT,K0,MY) Values('113101','200501','301',5)")));
    }
    EXPECT_FALSE(receiver.ImportFile(QStringLiteral("901"), thin, QString(), &message));
    EXPECT_TRUE(message.contains(QStringLiteral("没有所需要的辅助账报表！"))) << message.toStdString();
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(TT) From CWBOOK1 Where jc='1'")), QStringLiteral("200502"));

    // A missing file.
    EXPECT_FALSE(receiver.ImportFile(QStringLiteral("901"), dir.filePath(QStringLiteral("none.ckrpt")), QString(),
                                     &message));
    EXPECT_TRUE(message.startsWith(QStringLiteral("打开数据文件“"))) << message.toStdString();
    EXPECT_EQ(Reported(), 1);
}

TEST_P(UnitReportDataTest, BatchTakesTheLatestUsableFileOfEachUnit)
{
    CKxDatabase* unitBook = MakeUnitBook();
    ASSERT_NE(unitBook, nullptr);
    QTemporaryDir dir;
    CUnitReportData sender(unitBook, 1);
    QString message;
    const QString report = dir.filePath(QStringLiteral("a200505.ckrpt"));
    ASSERT_TRUE(sender.WriteReportFile(report, QStringLiteral("200505"), false, &message)) << message.toStdString();
    CUnitReportData receiver(Db(), 1);

    // Without a period only where nothing else is found; the year after the book's counts,
    // the year before does not; directories and unreadable files are passed over.
    for (const char* name : {"b.ckrpt", "c200405.ckrpt"})
        ASSERT_TRUE(QFile::copy(report, dir.filePath(QString::fromLatin1(name))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("z200612.ckrpt")));
    {
        QFile f(dir.filePath(QStringLiteral("y200611.ckrpt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a data file");
    }
    auto found = receiver.FindReportFiles(dir.path());
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].code, QStringLiteral("901"));
    EXPECT_EQ(found[0].title, QStringLiteral("a200505"));
    ASSERT_TRUE(QFile::copy(report, dir.filePath(QStringLiteral("d200605.ckrpt"))));
    found = receiver.FindReportFiles(dir.path());
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].title, QStringLiteral("d200605"));

    QStringList done, failed;
    QString messages;
    receiver.ImportFiles(found, &done, &failed, &messages);
    EXPECT_EQ(done, QStringList{QStringLiteral("分厂")}) << messages.toStdString();
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(Reported(), 4);

    // No file of any unit.
    QTemporaryDir empty;
    EXPECT_TRUE(receiver.FindReportFiles(empty.path()).isEmpty());
}

// A failed read of the external units is no empty list: every operation on them refuses and
// the book keeps its rows.
TEST_P(UnitReportDataTest, UnitsThatCannotBeReadRefuseEveryOperationOnThem)
{
    CKxDatabase* unitBook = MakeUnitBook();
    ASSERT_NE(unitBook, nullptr);
    QTemporaryDir dir;
    QString message;
    const QString report = dir.filePath(QStringLiteral("a200505.ckrpt"));
    ASSERT_TRUE(CUnitReportData(unitBook, 1).WriteReportFile(report, QStringLiteral("200505"), false, &message))
        << message.toStdString();
    PutReported("901", "200502");
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table CWPRG11")));
    CUnitReportData receiver(Db(), 1);
    const QString refusal = QStringLiteral("读取外部单位失败！");
    // The failed statement is shown once by each of the six reads.
    for (int i = 0; i < 6; ++i)
        Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错！"));

    bool ok = true;
    EXPECT_TRUE(receiver.LoadUnits({QStringLiteral("901")}, &ok).isEmpty());
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_TRUE(receiver.FindReportFiles(dir.path(), &ok).isEmpty());
    EXPECT_FALSE(ok);

    EXPECT_FALSE(receiver.ImportFile(QStringLiteral("901"), report, QString(), &message));
    EXPECT_TRUE(message.startsWith(refusal)) << message.toStdString();

    QStringList done, failed;
    QString messages;
    receiver.ImportFromAddresses({QStringLiteral("901")}, QStringLiteral("200505"), &done, &failed, &messages);
    EXPECT_TRUE(messages.startsWith(refusal)) << messages.toStdString();
    EXPECT_TRUE(done.isEmpty() && failed.isEmpty());

    QTemporaryDir backups;
    message.clear();
    EXPECT_FALSE(receiver.BackupUnits({QStringLiteral("901")}, backups.path(), &done, &failed, &message));
    EXPECT_TRUE(message.startsWith(refusal)) << message.toStdString();
    message.clear();
    EXPECT_FALSE(receiver.RestoreUnits({QStringLiteral("901")}, backups.path(), dir.path(), &done, &failed, &message));
    EXPECT_TRUE(message.startsWith(refusal)) << message.toStdString();
    EXPECT_TRUE(done.isEmpty() && failed.isEmpty());
    EXPECT_TRUE(QDir(backups.path()).isEmpty());

    EXPECT_EQ(Column(QStringLiteral("Select rtrim(TT) From CWBOOK1 Where jc='1'")), QStringLiteral("200502"));
}

TEST_P(UnitReportDataTest, DeletionGoesByMonthYearOrAllAndNeedsTheRight)
{
    PutReported("901", "", 0);
    PutReported("901", "200503");
    PutReported("901", "200504");
    PutReported("90101", "200503");
    PutReported("901", "200601");
    PutReported("902", "200503");
    CUnitReportData data(Db(), 1);
    QString message;

    GrantRights({"0101"});
    EXPECT_FALSE(data.DeleteReportedRows(QString(), {QStringLiteral("901")}, &message));
    EXPECT_EQ(Reported(), 6);
    GrantRights({"0101", "0133"});

    ASSERT_TRUE(data.DeleteReportedRows(QStringLiteral("200503"), {QStringLiteral("901")}, &message));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(K4)||':'||rtrim(TT) From CWBOOK1 Where jc='1' Order By K4,TT")),
              QStringLiteral("901:,901:200504,901:200601,902:200503"));
    ASSERT_TRUE(data.DeleteReportedRows(QStringLiteral("2005"), {QStringLiteral("901")}, &message));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(K4)||':'||rtrim(TT) From CWBOOK1 Where jc='1' Order By K4,TT")),
              QStringLiteral("901:,901:200601,902:200503"));
    ASSERT_TRUE(data.DeleteReportedRows(QString(), {QStringLiteral("901")}, &message));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(K4)||':'||rtrim(TT) From CWBOOK1 Where jc='1' Order By K4,TT")),
              QStringLiteral("902:200503"));
    // The book's own rows are never touched.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where jc='0'")), 0);
}

TEST_P(UnitReportDataTest, BatchOfThreeWhoseSecondFailsKeepsEachUnitWholeAndListsTheFailure)
{
    CKxDatabase* unitBook = MakeUnitBook();
    ASSERT_NE(unitBook, nullptr);
    Store(Account(-1, "903", "三厂"), "9");
    PutReported("902", "200502");
    QTemporaryDir dir;
    CUnitReportData sender(unitBook, 1);
    QString message;
    const QString first = dir.filePath(QStringLiteral("a200505.ckrpt"));
    ASSERT_TRUE(sender.WriteReportFile(first, QStringLiteral("200505"), false, &message)) << message.toStdString();
    // The other two units' files: the same rows under their own account-set numbers; the
    // second unit's is of another year and so refused.
    for (const char* an : {"02", "03"}) {
        const QString path = dir.filePath(QStringLiteral("%1200505.ckrpt").arg(QLatin1Char(an[1] == '2' ? 'b' : 'c')));
        ASSERT_TRUE(QFile::copy(first, path));
        CKxDatabase file(0);
        ASSERT_TRUE(file.Open(path));
        ASSERT_TRUE(file.Execute(QStringLiteral("Update SysTab Set AN=?"), QString(), {QString::fromLatin1(an)}));
        if (an[1] == '2') {
            ASSERT_TRUE(file.Execute(QStringLiteral("Update SysTab Set PY=2004")));
        }
    }
    CUnitReportData receiver(Db(), 1);
    const QList<CUnitReportFile> found = receiver.FindReportFiles(dir.path());
    ASSERT_EQ(found.size(), 3);
    QStringList done, failed;
    QString messages;
    receiver.ImportFiles(found, &done, &failed, &messages);
    EXPECT_EQ(done, (QStringList{QStringLiteral("分厂"), QStringLiteral("三厂")}));
    EXPECT_EQ(failed, QStringList{QStringLiteral("二厂")});
    EXPECT_TRUE(messages.contains(QStringLiteral("与当前账套文件的年度不一致！"))) << messages.toStdString();
    // The first and third units are in whole, the second keeps its earlier row.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(K4)||':'||Count(*) From CWBOOK1 Where jc='1' Group By K4 Order By K4")),
              QStringLiteral("901:4,902:1,903:4"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(TT) From CWBOOK1 Where jc='1' And K4='902'")), QStringLiteral("200502"));
    EXPECT_TRUE(CUnitReportData::FormatImportReport(done, failed)
                    .endsWith(QStringLiteral("\n下列1个单位数据无法处理：\n    二厂\t")));
}

// A program killed while it writes a report file leaves no file under the final name and the
// file it was replacing as it was; one killed while it imports a report file leaves the unit's
// earlier rows, and the next import goes through.
TEST_P(UnitReportDataTest, AProgramKilledInAReportExportOrImportLeavesEverythingAsItWas)
{
    CKxDatabase* unitBook = MakeUnitBook();
    ASSERT_NE(unitBook, nullptr);
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("分厂200505.ckrpt"));
    QString message;
    ASSERT_TRUE(CUnitReportData(unitBook, 1).WriteReportFile(report, QStringLiteral("200505"), false, &message))
        << message.toStdString();

    // The export of this book over an older file of the same name.
    PutReported("902", "200502");
    const QString own = dir.filePath(QStringLiteral("总公司200505.ckrpt"));
    ASSERT_TRUE(QFile::copy(report, own));
    const QByteArray older = [&] {
        QFile f(own);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_TRUE(KillHelperWhenStopped({QStringLiteral("export"), own, QStringLiteral("200505")}));
    QFile kept(own);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll() == older);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.ckrpt")}, QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("分厂200505.ckrpt"), QStringLiteral("总公司200505.ckrpt")}));

    // The import of the unit's report file, killed once its rows were written.
    PutReported("901", "200512");
    const QString before = ReportedRows();
    ASSERT_TRUE(KillHelperWhenStopped({QStringLiteral("import"), report, QStringLiteral("901")}));
    EXPECT_EQ(ReportedRows(), before);
    CUnitReportData receiver(Db(), 1);
    ASSERT_TRUE(receiver.ImportFile(QStringLiteral("901"), report, QString(), &message)) << message.toStdString();
    EXPECT_EQ(ReportedRows(), QStringLiteral("901:0:113101,901:1200501:113101,901:1200503:113101,901:1200505:113101,"
                                             "902:1200502:113101"));
}

KX_INSTANTIATE_BACKENDS(UnitReportDataTest);

// Backups of the units' own data files at their set addresses (a folder beside the open file
// on the file kind; the server kinds' four-digit numbers need databases named as a book's).
class UnitReportFilesTest : public UnitReportDataTest
{
protected:
    // What the system-management module makes in a restored file: the book table.
    class CBookTableModule : public CKxDataType
    {
    public:
        bool CreateTables(CKxDatabase* db) override { return CSystemTables::CreateBookTable(db); }
    };
    void SetUp() override
    {
        UnitReportDataTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_system.Register();
    }
    CBookTableModule m_system;
};

TEST_P(UnitReportFilesTest, UnitsAreBackedUpAndRestoredFromTheirNewestBackup)
{
    const QFileInfo open(Db()->GetDatabaseName());
    const QDir base(open.absolutePath());
    QTemporaryDir unitDir(base.filePath(QStringLiteral("unitA-XXXXXX")));
    QTemporaryDir backups;
    QTemporaryDir saved;
    {
        CKxDatabase unit(0);
        ASSERT_TRUE(unit.CreateDatabase(QDir(unitDir.path()).filePath(open.fileName())));
        ASSERT_TRUE(m_zw->CreateTables(&unit));
        ASSERT_TRUE(CSystemTables::CreateBookTable(&unit));
        ASSERT_TRUE(unit.Execute(QStringLiteral("Insert Into SysTab(NA,PY,MM) Values('分厂',2005,0)")));
        ASSERT_TRUE(Account(-1, "3", "客户").InsertRecord(&unit, -1));
    }
    // The address relative to the open file's folder; the second unit has none.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWPRG11 Set ADR=? Where KNO='901'"), QString(),
                              {QFileInfo(unitDir.path()).fileName()}));
    CUnitReportData data(Db(), 1);
    QStringList done, failed;

    QString message;

    GrantRights({"0101"});
    EXPECT_FALSE(data.BackupUnits({QStringLiteral("901")}, backups.path(), &done, &failed, &message));
    EXPECT_TRUE(done.isEmpty() && failed.isEmpty()) << "nothing without the right";
    GrantRights({"0101", "0133"});

    ASSERT_TRUE(data.BackupUnits({QStringLiteral("901"), QStringLiteral("902")}, backups.path(), &done, &failed,
                                 &message))
        << message.toStdString();
    EXPECT_EQ(done, QStringList{QStringLiteral("分厂")});
    EXPECT_EQ(failed, QStringList{QStringLiteral("二厂")});
    EXPECT_EQ(QDir(backups.path()).entryList(QDir::Files).size(), 1);

    // The unit's file changes; the restore saves it first, then brings the backup back.
    {
        CKxDatabase unit(0);
        ASSERT_TRUE(unit.Open(QDir(unitDir.path()).filePath(open.fileName())));
        ASSERT_TRUE(Account(-1, "4", "供应商").InsertRecord(&unit, -1));
    }
    done.clear();
    failed.clear();
    ASSERT_TRUE(data.RestoreUnits({QStringLiteral("901"), QStringLiteral("902")}, backups.path(), saved.path(), &done,
                                  &failed, &message))
        << message.toStdString();
    EXPECT_EQ(done, QStringList{QStringLiteral("分厂")});
    EXPECT_EQ(failed, QStringList{QStringLiteral("二厂")});
    EXPECT_EQ(QDir(saved.path()).entryList(QDir::Files).size(), 1) << "the content before the restore";
    CKxDatabase unit(0);
    ASSERT_TRUE(unit.OpenReadOnly(QDir(unitDir.path()).filePath(open.fileName())));
    QStringList codes[1];
    unit.QueryStringColumns(QStringLiteral("Select rtrim(KNO) From CWPRG11 Order By KNO"), QString(), QVariantList(),
                            codes, 1);
    EXPECT_EQ(codes[0], QStringList{QStringLiteral("3")});
    EXPECT_EQ(unit.QueryStringAndCount(QStringLiteral("max(NA) From SysTab")).trimmed(), QStringLiteral("分厂"));
}

KX_INSTANTIATE_FILE_BACKEND(UnitReportFilesTest);

TEST(UnitReportResult, ListsAreCutToFiftyNamesTwoToALine)
{
    QStringList done, failed;
    for (int i = 0; i < 60; ++i)
        done.append(QStringLiteral("单位%1").arg(i));
    for (int i = 0; i < 10; ++i)
        failed.append(QStringLiteral("坏%1").arg(i));
    const QString text = CUnitReportData::FormatResultReport(done, failed);
    const QString head = QStringLiteral("下列60个单位数据已被成功处理：\n");
    const QString fail = QStringLiteral("\n下列10个单位数据无法处理：\n");
    ASSERT_TRUE(text.startsWith(head));
    const qsizetype at = text.indexOf(fail);
    ASSERT_GT(at, 0);
    const QString ok = text.mid(head.size(), at - head.size());
    EXPECT_EQ(ok.count(QStringLiteral("单位")), 35);
    EXPECT_TRUE(ok.startsWith(QStringLiteral("    单位0\t    单位1\n")));
    EXPECT_TRUE(ok.endsWith(QStringLiteral("    单位34\t    ……… ………\n"))) << ok.toStdString();
    const QString bad = text.mid(at + fail.size());
    EXPECT_EQ(bad.count(QStringLiteral("坏")), 10);
    EXPECT_FALSE(bad.contains(QStringLiteral("………")));
    EXPECT_TRUE(bad.endsWith(QStringLiteral("    坏9\n")));

    // Few names are all listed; a failure turns the end message into the lists.
    EXPECT_EQ(CUnitReportData::FormatResultReport({QStringLiteral("甲")}, {}),
              QStringLiteral("下列1个单位数据已被成功处理：\n    甲\t"));
    EXPECT_TRUE(CUnitReportData::FormatImportReport({}, {QStringLiteral("乙")})
                    .startsWith(QStringLiteral("\n下列1个单位数据无法处理：\n")));
}

// Units of a summary set: their data files, backups and the checks before a merge; account
// entries with auxiliary codes; on every back end.

#include "AccountingPeriods.h"
#include "AppVersion.h"
#include "LedgerWindowsFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// Drives the unit and chart methods of CCwPrj against stored accounts and, on the file back end,
// real data files. The tests seed accounts with Store, call a method, then compare its return
// value, its output arguments and the rows or files it leaves. A prompt that a call should raise
// is queued on Prompt() before that call, together with the answer it gets. Tests that need a
// second data file copy the open one, so they branch on IsServer() and leave that part out on a
// server.
class UnitFilesTest : public LedgerWindowsTest
{
protected:
    // Builds a record in memory only; it is never inserted. The name matters because the prompt
    // for an empty address quotes it, and the address is what the lookup resolves. The code 901 is
    // the same for each item.
    static CCwPrj UnitItem(const char* name, const char* address)
    {
        CCwPrj item(-1);
        item.CodeValue() = QStringLiteral("901");
        item.NameValue() = QString::fromUtf8(name);
        item.Text(CCwPrj::kAddress) = QString::fromUtf8(address);
        return item;
    }
    // The name is set name, date, underscore, accounting year, underscore, data file extension,
    // then .bak, so A_B and 20200101 give A_B20200101_ followed by year and extension. Year and
    // extension are asked for at run time, so the names follow the set that is open. The date is
    // not checked, which lets a test form a malformed one.
    static QString BackupName(const QString& name, const char* date)
    {
        return name + QString::fromLatin1(date)
               + QStringLiteral("_%1_%2.bak").arg(CAccountingPeriods::GetCurrentAccountingYear()).arg(GetDataFileExt());
    }
};

TEST_P(UnitFilesTest, AUnitsAddressNamesItsDataFile)
{
    CKxDatabase target;
    Prompt().ExpectMessage(QStringLiteral("<分厂>未指定地址！"), IDOK, MB_ICONHAND);
    EXPECT_EQ(CCwPrj::FindUnitDataFile(&target, true, UnitItem("分厂", ""), Db()), 0);
    if (Db()->IsServer()) {
        // Only a four-digit number beside an eleven-character database name names a database;
        // anything else opens nothing and says nothing.
        EXPECT_EQ(CCwPrj::FindUnitDataFile(&target, true, UnitItem("分厂", "012"), Db()), 0);
        EXPECT_EQ(CCwPrj::FindUnitDataFile(&target, true, UnitItem("分厂", "../x"), Db()), 0);
        return;
    }
    // The copy goes into unitA, beside the open file's folder, and keeps the open file's name. An
    // address gives only a folder, so the lookup has to supply the file name from the open set.
    const QFileInfo open(Db()->GetDatabaseName());
    const QString sibling = open.absoluteDir().absoluteFilePath(QStringLiteral("../unitA"));
    ASSERT_TRUE(QDir().mkpath(sibling));
    ASSERT_TRUE(QFile::copy(open.absoluteFilePath(), QDir(sibling).absoluteFilePath(open.fileName())));
    // Relative to the open data file's folder, in either separator.
    EXPECT_EQ(CCwPrj::FindUnitDataFile(&target, true, UnitItem("分厂", "..\\unitA\\"), Db()), 1);
    // Canonical paths drop the ".." steps, so two spellings of one file compare equal.
    EXPECT_EQ(QFileInfo(target.GetDatabaseName()).canonicalFilePath(),
              QFileInfo(QDir(sibling).absoluteFilePath(open.fileName())).canonicalFilePath());
    EXPECT_TRUE(target.IsReadOnly());
    // The same object serves the next lookups, so it must not keep the copy open.
    target.Close();
    // One prompt is queued for two failing lookups. With the flag true the missing folder is
    // reported; with false the result is the same 0, without a prompt.
    Prompt().ExpectMessage(QStringLiteral("文件“"), IDOK, MB_ICONHAND);
    EXPECT_EQ(CCwPrj::FindUnitDataFile(&target, true, UnitItem("分厂", "nowhere"), Db()), 0);
    EXPECT_EQ(CCwPrj::FindUnitDataFile(&target, false, UnitItem("分厂", "nowhere"), Db()), 0);
}

TEST_P(UnitFilesTest, TheNewestBackupOfTheUnitIsFound)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table SYSTAB(NA CHAR(40),KJ CHAR(8),AN CHAR(10),PY LONG,MM LONG,"
                                             "JT CHAR(3),T1 CHAR(8),T13 CHAR(8))")));
    // The slash in A/B cannot stand in a file name, which is why the expected backups below begin
    // with A_B.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(NA,MM,PY) Values('A/B',0,0)")));
    QTemporaryDir temp;
    const QString folder = temp.path();
    // With no backup in the folder the search gives an empty string and the restore gives 0; no
    // prompt is queued for either.
    EXPECT_EQ(CCwPrj::FindLatestUnitBackup(Db(), folder), QString());
    EXPECT_EQ(CCwPrj::RestoreUnitDataFile(Db(), folder), 0);
    // The account-set name becomes a safe file-name part.
    const QString today = QDir(folder).absoluteFilePath(
        BackupName(QStringLiteral("A_B"), QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toLatin1().constData()));
    // A server set has no data file to back up, so an empty file under the right name takes its
    // place. That is enough, as the search is judged here by names and not by contents.
    if (Db()->IsServer()) {
        QFile f(today);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    } else {
        ASSERT_TRUE(CCwPrj::BackupUnitDataFile(Db(), folder));
        EXPECT_TRUE(QFileInfo::exists(today));
    }
    // An older date and one that has the right length but is no date. Both files are written after
    // today's, so a search by modification time would not reliably pick today's; the date in the
    // name has to decide.
    for (const char* date : {"20200101", "2020010x"}) {
        QFile f(QDir(folder).absoluteFilePath(BackupName(QStringLiteral("A_B"), date)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(CCwPrj::FindLatestUnitBackup(Db(), folder), today);

}

TEST_P(UnitFilesTest, AccountEntriesWithAuxiliaryCodes)
{
    // Account 1122 carries auxiliary group 3, and 2202 has a child. On chart -1 the items nest as
    // 3, 301, 30101, so 30101 is the only leaf of the group.
    Store(Account(1, "1122", "应收账款", "", "3"));
    Store(Account(1, "2202", "应付账款"));
    Store(Account(1, "220201", "甲公司"), "2202");
    Store(Account(-1, "3", "部门"));
    Store(Account(-1, "301", "一车间"), "3");
    Store(Account(-1, "30101", "一组"), "301");
    // An entry is an account code, a backslash and an item code whose first digit is the group. In
    // 1122\3 only the group is given: that passes while leaf is false, but counts as an empty item
    // once leaf is true. Item 301 has a child, 399 does not exist, and 501 belongs to group 5
    // where the account wants 3.
    struct Case
    {
        const char* entry;
        bool leaf;
        const char* message; // empty: valid
    } cases[] = {
        {"1122\\3", false, ""},
        {"1122\\3", true, "科目“1122”第1辅助核算项不能为空"},
        {"1122\\30101", true, ""},
        {"1122\\301", true, "科目“1122”第1辅助核算项非末级！"},
        {"1122\\399", false, "科目“1122”第1辅助核算项不存在！"},
        {"1122\\501", false, "科目“1122”第1辅助核算项不匹配！"},
        {"2202", true, "科目“2202”非末级科目！"},
        {"2202", false, ""},
        {"9999", false, "科目“9999”不存在！"},
    };
    for (const Case& c : cases) {
        // A new object for each case, so nothing a former check left in it can influence the next.
        CCwPrj chart(1);
        QString message;
        const bool ok = chart.CheckAccountEntry(Db(), 1, c.leaf, QString::fromUtf8(c.entry), QString(), &message);
        EXPECT_EQ(ok, c.message[0] == 0) << c.entry << " " << c.leaf;
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.entry << " " << c.leaf;
    }
    // One slot for each group digit, 0 to 9, so the digit itself is the index.
    int used[10];
    CCwPrj::GetUsedAuxGroups(Db(), 1, used);
    EXPECT_EQ(used[3], 1);
    EXPECT_EQ(used[5], 0);
    // 2202 is replaced by its leaf 220201 while 1122 is a leaf already, which makes two. The
    // result follows the order of the list given: sorted by code, 1122 would come first.
    CKxTabArray leaves;
    EXPECT_EQ(CCwPrj::LoadLeafAccounts(Db(), 1, QStringLiteral("2202;1122"), &leaves), 2);
    EXPECT_EQ(leaves[0].CodeValue(), QStringLiteral("220201"));

    CCwPrj chart(1);
    const QString description = chart.DescribeAccount(Db(), 1, QString(), QStringLiteral("1122"));
    EXPECT_TRUE(description.startsWith(QStringLiteral("代码：1122\n名称：应收账款\n类别："))) << description.toStdString();
    EXPECT_TRUE(description.contains(QStringLiteral("\n方向：借\n")));
    EXPECT_TRUE(description.contains(QStringLiteral("\n辅助核算项：3部门")));
    EXPECT_FALSE(description.contains(QStringLiteral("外币："))) << "empty texts are left out";
    EXPECT_EQ(chart.DescribeAccount(Db(), 1, QString(), QStringLiteral("9999")), QString());
}

TEST_P(UnitFilesTest, AUnitsAccountsAreComparedUnderTheirSummaryAccounts)
{
    if (Db()->IsServer())
        GTEST_SKIP() << "the unit's set is a second data file of the file kind";
    Store(Account(1, "1122", "应收账款", "", "3"));
    Store(Account(1, "1231", "其他应收", "", "5"));
    Store(Account(-1, "3", "部门"));
    Store(Account(-1, "301", "一车间"), "3");
    const QFileInfo open(Db()->GetDatabaseName());
    const QString unitPath = open.absoluteDir().absoluteFilePath(QStringLiteral("unit.vuz"));
    ASSERT_TRUE(QFile::copy(open.absoluteFilePath(), unitPath));
    CKxDatabase unitDb;
    ASSERT_TRUE(unitDb.Open(unitPath));
    // CWPRG10 holds the accounts of chart 1 but not the auxiliary items, so the unit keeps the
    // copied group 3 and item 301 and gets accounts of its own below.
    ASSERT_TRUE(unitDb.Execute(QStringLiteral("Delete From CWPRG10")));
    // 113901 is kept under 1122 in the summary set; 2241 has no counterpart there.
    CCwPrj mapped = Account(1, "113901", "甲", "", "3");
    mapped.Text(CCwPrj::kSummaryAccount) = QStringLiteral("1122");
    ASSERT_TRUE(mapped.InsertRecord(&unitDb, 1));
    ASSERT_TRUE(Account(1, "2241", "其他应付", "", "3").InsertRecord(&unitDb, 1));
    CCwPrj item = Account(-1, "302", "二车间");
    // The record goes straight into the unit's database and not through Store, so its parent is
    // set by hand.
    item.ParentValue() = QStringLiteral("3");
    ASSERT_TRUE(item.InsertRecord(&unitDb, -1));

    // Receives the group digits the unit really uses. The undefined 2241 only raises a question,
    // and the answer yes lets the check succeed.
    QString used;
    Prompt().ExpectMessage(QStringLiteral("  分厂\n在汇总账中未被定义辅助核算的科目：\n  (2241)其他应付\n\n\t继续吗？"), IDYES,
                           MB_ICONQUESTION);
    EXPECT_TRUE(CCwPrj::CheckConsolidationAux(1, QStringLiteral("分厂"), &used, Db(), &unitDb));
    EXPECT_EQ(used, QStringLiteral("3")) << "113901 compared as 1122";

    // A group other than the summary account's: refused.
    ASSERT_TRUE(Account(1, "1231", "其他应收", "", "3").InsertRecord(&unitDb, 1));
    // 1231 carries group 5 in the summary set and 3 in the unit. 2241 is still undefined, yet no
    // question about it is queued: the conflict ends the check with a plain notice.
    Prompt().ExpectMessage(QStringLiteral("与汇总账中辅助核算模式不相容的科目：\n  (1231)其他应收"), IDOK, MB_ICONHAND);
    EXPECT_FALSE(CCwPrj::CheckConsolidationAux(1, QStringLiteral("分厂"), &used, Db(), &unitDb));

    // The unit's items of the used groups must be leaves of the summary set.
    EXPECT_TRUE(CCwPrj::CheckConsolidationSubAccounts(QStringLiteral("分厂"), QString(), Db(), &unitDb));
    // With no groups given, as in the call before, nothing is compared and the check passes. With
    // group 3, item 302 is missing from the summary set and is shown as 3(02), the group digit
    // apart from the rest.
    Prompt().ExpectMessage(QStringLiteral("  分厂\n下列多维子目在汇总账中未被定义或非末级：\n  3(02)二车间\n"), IDOK,
                           MB_ICONHAND);
    EXPECT_FALSE(CCwPrj::CheckConsolidationSubAccounts(QStringLiteral("分厂"), QStringLiteral("3"), Db(), &unitDb));
}

TEST_P(UnitFilesTest, PaddedLevelCodesAndRebuiltParents)
{
    Store(Account(1, "1001", "现金"));
    Store(Account(1, "1002", "银行存款"));
    Store(Account(1, "100201", "工行"), "1002");
    Store(Account(1, "10029", "其他"), "1002");
    Store(Account(-1, "3", "部门"));
    Store(Account(-1, "31", "一车间"), "3");
    Store(Account(-1, "3101", "一组"), "31");
    Store(Account(-1, "302", "二车间"), "3");

    CKxTabArray records;
    QList<int> widths;
    CCwPrj::BuildPaddedCodes(Db(), 1, QString(), &records, &widths);
    // Each width is the widest step found at that level: four digits at the top, then two, because
    // 100201 adds two digits although 10029 adds one.
    EXPECT_EQ(widths, (QList<int>{4, 2}));
    CCwPrj chart(1);
    // The lookup rewrites the code in place, padding the short step 9 to 09, and loads the record
    // found into chart. A miss is -1, since 0 is a valid index.
    QString code = QStringLiteral("10029");
    EXPECT_EQ(chart.LookupPaddedCode(code, records), 3);
    EXPECT_EQ(code, QStringLiteral("100209"));
    EXPECT_EQ(chart.NameValue(), QStringLiteral("其他"));
    code = QStringLiteral("9999");
    EXPECT_EQ(chart.LookupPaddedCode(code, records), -1);

    // On the auxiliary chart the group digit leads every code.
    CCwPrj::BuildPaddedCodes(Db(), -1, QStringLiteral("3xx"), &records, &widths);
    // The padded code is kept in the note field of each record. Below the group digit both levels
    // are two wide, so 31 becomes 301 and 3101 becomes 30101; the group's own row 3 is not in the
    // list.
    QStringList padded;
    for (int i = 0; i < records.GetSize(); ++i)
        padded.append(records[i].TextValue(CCwPrj::kNote));
    EXPECT_EQ(padded, (QStringList{"302", "301", "30101"})) << "in code order: 302, 31, 3101";

    // A parent code lost or left short is rebuilt from the existing codes.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWPRG10 Set FNO='' Where KNO='100201'")));
    ASSERT_TRUE(CCwPrj::RebuildParentCodes(Db(), 1));
    // rtrim removes the blanks that pad the code columns. 1001 and 1002 have no shorter code in
    // front of them, so their parent stays empty.
    EXPECT_EQ(LedgerTest::Column(QStringLiteral("Select rtrim(KNO)||':'||rtrim(FNO) From CWPRG10 Order By KNO")),
              QStringLiteral("1001:,1002:,100201:1002,10029:1002"));
}

KX_INSTANTIATE_BACKENDS(UnitFilesTest);

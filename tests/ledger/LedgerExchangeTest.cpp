// The standard-interface sets of a ledger year on every back end: the files as written, the
// temporary folder that keeps a failed export out of the chosen one, and export then import
// giving the book back.

#include "KilledHelper.h"
#include "LedgerExchange.h"
#include "LedgerExchangeFiles.h"
#include "KxGbk.h"
#include "KxOperaters.h"
#include "TextFile.h"
#include "VoucherRowsFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The file's lines; the text must end with CR LF and hold no bare LF.
QStringList ReadLines(const QString& path, QByteArray* raw = nullptr)
{
    // On a failed check the result is a single element that starts with "<", so a comparison with
    // the expected lines fails and prints the reason. An empty file gets the "no CR LF" marker,
    // because there is nothing to end with.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing>")};
    const QByteArray bytes = file.readAll();
    // Handed over undecoded, before the line checks, so a caller can still look at the encoding
    // mark when the text itself is refused. If the file does not open, the caller's array stays as
    // it was.
    if (raw)
        *raw = bytes;
    QString text = KxDecodeText(bytes);
    if (!text.endsWith(QStringLiteral("\r\n")))
        return {QStringLiteral("<no CR LF at the end>")};
    // The closing CR LF goes first; otherwise the split would add an empty last line and every
    // size check would be one too high.
    text.chop(2);
    // A CR LF counts once on both sides, while a lone LF counts on the left side alone, so unequal
    // counts mean a bare LF somewhere.
    if (text.count(u'\n') != text.count(QStringLiteral("\r\n")))
        return {QStringLiteral("<bare LF>")};
    return text.split(QStringLiteral("\r\n"));
}

// The quotes stay on the fields, so the expected values show which columns are written as quoted
// text and which as plain numbers.
QStringList Fields(const QString& line)
{
    return line.split(u'\t');
}

} // namespace

class LedgerExchangeTest : public VoucherRowsTest
{
protected:
    // A skip or a fatal failure in the base set-up returns from that function alone, so it has to
    // be asked for here before anything touches the environment. The unit name set afterwards is
    // what the exports write and what the imports are later compared with.
    void SetUp() override
    {
        VoucherRowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_folder.isValid());
        GetAppEnvironment().m_strNA = QStringLiteral("甲公司");
        InstallLedgerExchange();
    }

    // A line row with every value the sets carry.
    void Line(const char* tt, const char* t, const char* cer, const char* kno, int f, double my, int rn = 0,
              double nu = 0, double wb = 0, const char* ye = "1", const char* mk = "4",
              std::initializer_list<const char*> k = {}, const char* mry = "摘要")
    {
        // There are five code columns, K0 to K4, filled from the left; codes not given are stored
        // as empty strings. A list of more than five would index past the end.
        QStringList aux(5);
        int i = 0;
        for (const char* a : k)
            aux[i++] = QString::fromUtf8(a);
        // The columns come as T, TT, so the full date is bound before the month although the
        // parameters run the other way round. `ye` "0" makes a year-begin row and "1" a movement;
        // `mk` "4" is a posted line and "0" an unposted one.
        ASSERT_TRUE(Db()->Execute(
            QStringLiteral("Insert Into CWBOOK1(HDO,T,TT,CER,DZ,DH,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,LY,bz,jc,ye,RN,F,MY,NU,WB) "
                           "Values('',?,?,?,'3','',?,?,?,?,?,?,?,'101',?,'0','0','0',?,?,?,?,?,?)"),
            QString(),
            BoundValues({QString::fromUtf8(t), QString::fromUtf8(tt), QString::fromUtf8(cer), QString::fromUtf8(mry),
                         QString::fromUtf8(kno), aux[0], aux[1], aux[2], aux[3], aux[4], QString::fromUtf8(mk),
                         QString::fromUtf8(ye), rn, f, my, nu, wb})));
    }
    // Empties both the accounts (CWPRG10) and the auxiliary groups and items (CWPRG11), so a test
    // that compares a whole file knows each row it can contain.
    void ClearChart()
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CWPRG10")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CWPRG11")));
    }
    // Works on its own copy and returns it, so calls can be nested inside Store. The direction is
    // written on each call: leaving it out sets 1, and a credit-normal account has to pass -1.
    static CCwPrj Prop(CCwPrj a, int position, int value, int direction = 1)
    {
        a.SetProperty(position, value);
        a.Direction() = direction;
        return a;
    }
    // The exports take one string: the folder, a line feed, then the encoding number. 0 gives
    // UTF-16 with the FF FE mark and 1 gives GBK, as the checks on the raw bytes show.
    QString Target(int encoding = 0) const { return m_folder.path() + u'\n' + QString::number(encoding); }
    QString File(const QString& name) const { return QDir(m_folder.path()).filePath(name); }
    bool ExportBook(int encoding = 0) { return LedgerExchange()->ExportElectronicBook(Db(), 1, Target(encoding)); }
    bool ExportSet(int encoding = 0) { return LedgerExchange()->ExportAccountSetText(Db(), 1, Target(encoding)); }
    // Folders and hidden entries are listed as well, so a temporary folder left by a failed export
    // would show up in the comparison.
    QStringList Entries() const
    {
        return QDir(m_folder.path()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                                               QDir::Name);
    }

    // Made anew for each test and removed with its contents when the fixture goes, so no test sees
    // the files of another.
    QTemporaryDir m_folder;
};

TEST_P(LedgerExchangeTest, ElectronicBookDescriptionAndItemFilesFollowTheUsedGroups)
{
    // The chart here is the base fixture's. Its account 1131 keeps groups, which is why the
    // sections for 客户 and 项目 appear.
    ASSERT_TRUE(ExportBook());
    const QStringList gssm = ReadLines(File(QStringLiteral("GSSM.TXT")));
    const QStringList head = {"[电子账簿]", "DZZB.txt", "电子账簿编号,C..5", "电子账簿名称,C..30", "会计核算单位,C..60",
                              "组织机构代码,C..20", "单位性质,C8", "行业,C..20", "开发单位,C..60", "版本号,C..20",
                              "年度,C4", "本位币,C..14", "科目结构,C..30", "", "[会计科目]", "KJKM.txt",
                              "科目编号,C..30", "科目名称,C..60", "科目级次,I..2", "辅助核算标志,C1",
                              "辅助核算项,C..60", "科目类型,C..20", "计量单位,C..10", "余额方向,C..4", "",
                              "[辅助核算项档案]", "客户", "项目", "", "[客户]", "XM3.txt", "客户编号,C..30",
                              "客户名称,C..60", "", "[项目]", "XM5.txt", "项目编号,C..30", "项目名称,C..60", "",
                              "[科目余额及发生额]", "KMYE.txt", "科目编号,C..30"};
    ASSERT_GE(gssm.size(), head.size());
    EXPECT_EQ(gssm.mid(0, head.size()), head);
    EXPECT_EQ(gssm.last(), QStringLiteral("作废标志,C1"));
    // The head has 42 lines and ends with the first balance field. After it come the other 15 of
    // the 16 balance fields, a blank line, the voucher section's name and file, and 26 voucher
    // fields: 86 lines in all.
    EXPECT_EQ(gssm.size(), head.size() + 15 + 1 + 2 + 26);
    EXPECT_EQ(ReadLines(File(QStringLiteral("XM3.txt"))), (QStringList{"\"01\"\t\"甲\"", "\"02\"\t\"乙\""}));
    EXPECT_EQ(ReadLines(File(QStringLiteral("XM5.txt"))), (QStringList{"\"01\"\t\"一号\""}));
    // The values stand in the order of the eleven fields listed under [电子账簿] in the head above:
    // index 1 is the book's name, 8 the year and 10 the code structure.
    const QStringList dzzb = Fields(ReadLines(File(QStringLiteral("DZZB.txt"))).value(0));
    ASSERT_EQ(dzzb.size(), 11);
    EXPECT_EQ(dzzb[1], QStringLiteral("\"甲公司会计账簿\""));
    EXPECT_EQ(dzzb[8], QStringLiteral("\"2008\""));
    EXPECT_EQ(dzzb[10], QStringLiteral("\"4,2,2\""));

    // Without an account that keeps groups: no group sections and no item files.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CWPRG10 Where KNO='1131'")));
    // A second folder is needed, since the XM files of the first export would still lie in the old
    // one and hide whether this export writes them.
    QTemporaryDir other;
    // This call builds its own target with encoding 1, so the variant without groups is also
    // written in GBK.
    ASSERT_TRUE(LedgerExchange()->ExportElectronicBook(Db(), 1, other.path() + QStringLiteral("\n1")));
    const QStringList plain = ReadLines(QDir(other.path()).filePath(QStringLiteral("GSSM.TXT")));
    EXPECT_FALSE(plain.contains(QStringLiteral("[辅助核算项档案]")));
    EXPECT_EQ(plain.value(25), QStringLiteral("[科目余额及发生额]"));
    EXPECT_FALSE(QFile::exists(QDir(other.path()).filePath(QStringLiteral("XM3.txt"))));
    // No temporary folder is left behind.
    EXPECT_EQ(QDir(other.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 5);
}

TEST_P(LedgerExchangeTest, ElectronicBookCodesBalancesAndVoucherFields)
{
    // The code structure and the list of accounts are compared in full below, so the chart must
    // hold just the accounts stored here.
    ClearChart();
    Store(Account(1, "1001", "现金"));
    Store(Account(1, "10011", "零钱"), "1001");
    Store(Account(1, "1002", "银行"));
    Store(Account(1, "100212", "美元户"), "1002");
    Store(Prop(Account(1, "2202", "应付\t\"账款\""), CCwPrj::P_CATEGORY,
               CCwPrj::FindPropertyChoice(1, CCwPrj::P_CATEGORY, QStringLiteral("负债")), -1));
    // The currency code is set on the account itself; the voucher file takes its "USD" from here,
    // as the voucher rows written below carry a foreign amount and no currency.
    CCwPrj foreign = Prop(Account(1, "1003", "外币"), CCwPrj::P_FOREIGN, 1);
    foreign.Text(CCwPrj::kCurrency) = QStringLiteral("USD");
    Store(foreign);
    // A credit-normal account with a year-begin credit of 100.
    Line("200801", "20080101", "", "2202", -1, 100, 0, 0, 0, "0");
    Line("200803", "20080310", "0003", "10011", 1, 100, 0);
    Line("200803", "20080310", "0003", "2202", -1, 100, 1, 0, 0, "1", "4", {}, "付\t款\"单\"");
    Dir(1, "200803", "0003", "20080310");
    Line("200803", "20080311", "记0004", "1003", 1, 100, 0, 0, 12.5, "1", "0");
    Line("200803", "20080311", "记0004", "1003", -1, 100, 1, 0, 0.00001, "1", "0");
    Line("200803", "20080311", "记0004", "9999", -1, 5, 2);
    Dir(1, "200803", "记0004", "20080311");
    ASSERT_TRUE(ExportBook(1));

    QByteArray raw;
    const QStringList kjkm = ReadLines(File(QStringLiteral("KJKM.txt")), &raw);
    EXPECT_FALSE(raw.startsWith("\xFF\xFE")) << "GBK";
    QStringList codes;
    for (const QString& line : kjkm)
        codes.append(Fields(line)[0] + u' ' + Fields(line)[2]);
    // Sub-codes of uneven length are brought to one width per level. The longest second part is
    // two digits (100212), so 10011 under 1001 goes out as 100101, and the structure is "4,2".
    EXPECT_EQ(codes, (QStringList{"\"1001\" 1", "\"100101\" 2", "\"1002\" 1", "\"100212\" 2", "\"1003\" 1",
                                  "\"2202\" 1"}));
    // A tab or a quote inside a name would break the columns, so the tab is written as a blank and
    // the quotes as their full-width forms. The direction -1 becomes 贷.
    EXPECT_EQ(Fields(kjkm.last()).mid(1),
              (QStringList{"\"应付 ＂账款＂\"", "1", "\"0\"", "\"\"", "\"负债\"", "\"\"", "\"贷\""}));
    EXPECT_EQ(Fields(ReadLines(File(QStringLiteral("DZZB.txt"))).value(0)).value(10), QStringLiteral("\"4,2\""));

    const QStringList kmye = ReadLines(File(QStringLiteral("KMYE.txt")));
    QStringList credit;
    for (const QString& line : kmye) {
        if (line.startsWith(QStringLiteral("\"2202\"")))
            credit.append(line);
    }
    // One row per month, including months without movement, so index 2 is March.
    ASSERT_EQ(credit.size(), 12);
    // The year-begin credit of 100 is a positive opening in January, because the figures are given
    // on the account's own side and 2202 is credit-normal.
    EXPECT_EQ(Fields(credit[0]).mid(3, 1), QStringList{"100.000000"});
    // March: credit movement 100, closing 200 on the account's own side.
    EXPECT_EQ(Fields(credit[2]),
              (QStringList{"\"2202\"", "\"\"", "\"\"", "100.000000", "0.000000", "0.000000", "0.000000", "0.000000",
                           "0.000000", "100.000000", "0.000000", "0.000000", "200.000000", "0.000000", "0.000000",
                           "\"03\""}));

    const QStringList jzpz = ReadLines(File(QStringLiteral("JZPZ.txt")));
    // Five voucher rows were stored and the one on 9999 falls away. The year-begin row is not a
    // voucher and is not among them either.
    ASSERT_EQ(jzpz.size(), 4) << "the line of an account missing from the chart is left out";
    const QStringList first = Fields(jzpz[0]);
    ASSERT_EQ(first.size(), 26);
    EXPECT_EQ(first.mid(0, 8), (QStringList{"\"20080310\"", "\"\"", "\"0003\"", "1", "\"摘要\"", "\"100101\"",
                                            "100.00", "0.00"}));
    EXPECT_EQ(Fields(jzpz[1]).mid(3, 3), (QStringList{"2", "\"付 款＂单＂\"", "\"2202\""}));
    const QStringList usd = Fields(jzpz[2]);
    // The stored number 记0004 is split into the kind 记 and the number 0004. In 0003 there is
    // nothing before the digits, so its kind is empty.
    EXPECT_EQ(usd.mid(1, 3), (QStringList{"\"记\"", "\"0004\"", "1"}));
    // The rate is the amount over the foreign amount: 100 / 12.5 = 8. The other line of this
    // account has a foreign amount of 0.00001, which would give a rate of 10,000,000; the file is
    // expected to hold 0 there instead.
    EXPECT_EQ(usd.mid(8, 4), (QStringList{"\"USD\"", "12.50", "0.00", "8.000000"}));
    EXPECT_EQ(usd.mid(20), (QStringList{"\"101\"", "\"\"", "\"\"", "\"\"", "\"0\"", "\"0\""}));
    EXPECT_EQ(Fields(jzpz[3]).value(11), QStringLiteral("0.000000"));
    // Index 24 is the posted flag: "1" for the line stored with MK 4, "0" for the USD line stored
    // with MK 0.
    EXPECT_EQ(Fields(jzpz[0]).value(24), QStringLiteral("\"1\""));
}

TEST_P(LedgerExchangeTest, AccountSetBalancesTakeTheirSideAndIncludeSubAccounts)
{
    // With just three accounts left, the rows of the balance file can be addressed by position
    // further down.
    ClearChart();
    Store(Prop(Account(1, "1001", "现金"), CCwPrj::P_QUANTITY, 1));
    Store(Account(1, "1002", "银行"));
    Store(Account(1, "100201", "工行"), "1002");
    // Year-begin quantity -5 with no amount: a credit quantity of 5.
    Line("200801", "20080101", "", "1001", -1, 0, 0, 5, 0, "0");
    // Debit 30 at the start, credit movement 50 in April: closing credit 20.
    Line("200801", "20080101", "", "100201", 1, 30, 0, 0, 0, "0");
    // The posted credit of 50 turns the opening debit of 30 into a closing credit of 20. The
    // unposted debit of 7 on the same voucher must not count: with it the closing credit would be
    // 13.
    Line("200804", "20080410", "0001", "100201", -1, 50, 0);
    Line("200804", "20080410", "0001", "100201", 1, 7, 1, 0, 0, "1", "0"); // not posted
    Dir(1, "200804", "0001", "20080410");
    // Two months are closed. The calendar in Format.ini must then end its line with 1 for period 1
    // and with 0 for period 3.
    GetAppEnvironment().m_nMM = 2;
    ASSERT_TRUE(ExportSet());

    QByteArray raw;
    const QStringList yue = ReadLines(File(QStringLiteral("余额.txt")), &raw);
    EXPECT_TRUE(raw.startsWith("\xFF\xFE"));
    // Three accounts with twelve months each. The rows run by account and then by month, so 1002
    // starts at 12 and 100201 at 24, and adding 3 gives April.
    ASSERT_EQ(yue.size(), 36);
    const QStringList cash = Fields(yue[0]);
    ASSERT_EQ(cash.size(), 22);
    EXPECT_EQ(cash.mid(0, 4), (QStringList{"2008", "1", "1001", ""}));
    // A direction of -1 with a quantity of 5 is a signed -5, which goes to the credit side as a
    // positive 5. This holds although the amount is 0, so the side of the quantity cannot be taken
    // from the amount. Index 21 is the opening credit quantity, as the last line of Format.ini
    // says.
    EXPECT_EQ(cash.mid(16), (QStringList{"0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "5.000000"}));
    // The parent 1002 in April: opening debit 30, credit movement 50, closing credit 20.
    const QStringList bank = Fields(yue[12 + 3]);
    EXPECT_EQ(bank.mid(1, 2), (QStringList{"4", "1002"}));
    // This would be 7 if the unposted line were counted as a movement of April.
    EXPECT_EQ(bank[5], QStringLiteral("0.000000"));
    EXPECT_EQ(bank[8], QStringLiteral("50.000000"));
    EXPECT_EQ(bank[11], QStringLiteral("0.000000"));
    EXPECT_EQ(bank[14], QStringLiteral("20.000000"));
    EXPECT_EQ(bank[17], QStringLiteral("30.000000"));
    // 1002 has no rows of its own and one sub-account, so its row must be the same as that of
    // 100201 in all but the code.
    EXPECT_EQ(Fields(yue[24 + 3]), bank.mid(0, 2) + QStringList{"100201"} + bank.mid(3));

    const QStringList pz = ReadLines(File(QStringLiteral("凭证.txt")));
    // The voucher file carries unposted lines too, unlike the balances. Its last column tells them
    // apart: 1 for posted, 0 for not posted.
    ASSERT_EQ(pz.size(), 2);
    // In this set the text fields stand without quotes, unlike the electronic book, and the period
    // is the two-digit month.
    EXPECT_EQ(Fields(pz[0]), (QStringList{"04", "20080410", "", "0001", "摘要", "100201", "", "0.000000", "0.000000",
                                          "0.00", "50.00", "0.000000", "0.000000", "101", "", "", "0", "1"}));
    EXPECT_EQ(Fields(pz[1]).last(), QStringLiteral("0"));
    EXPECT_TRUE(ReadLines(File(QStringLiteral("货币.txt"))).value(0).startsWith(u'<')) << "an empty file";

    const QStringList ini = ReadLines(File(QStringLiteral("Format.ini")));
    // Element 6 is compared with itself, so that line of the description may hold any text while
    // the lines around it stay fixed.
    EXPECT_EQ(ini.mid(0, 11), (QStringList{"[帐套]", "帐套名称=甲公司", "单位名称=甲公司", "启用会计期=20080101",
                                           "会计年度=2008", "软件名称=岚衡泰财务软件", ini.value(6), "帐套号=0001",
                                           "[会计月历]", "期间数=12", "期间=1,20080101,20080131,1"}));
    // The calendar starts at index 10 with period 1, so index 12 is period 3 and the section [科目]
    // follows the twelfth period at index 22.
    EXPECT_EQ(ini.value(12), QStringLiteral("期间=3,20080301,20080331,0"));
    EXPECT_EQ(ini.mid(22, 6), (QStringList{"[科目]", "文件名=会计科目.txt", "科目级数=2", "科目结构=4,2", "字段数=7",
                                           "字段=科目代码,0,2"}));
    EXPECT_TRUE(ini.contains(QStringLiteral("字段=科目级次,1,1")));
    EXPECT_EQ(ini.last(), QStringLiteral("字段=期初贷方数量,21,2"));
}

TEST_P(LedgerExchangeTest, AFailedExportLeavesTheFolderAsItWas)
{
    // The old file has the name of the set's own description file, so the test would notice both
    // an overwritten file and an added one.
    QFile old(File(QStringLiteral("GSSM.TXT")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // The voucher file cannot be made without the directory table. The export therefore fails
    // after it has begun, and what it had written by then must not reach the chosen folder.
    ASSERT_TRUE(Db()->DropTables(QStringLiteral("CWDIR1")));
    // Two messages are expected in this order: the database layer reports the failed statement
    // first, then the export names the file it could not make.
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"));
    Prompt().ExpectMessage(QStringLiteral("创建记账凭证文件失败！"), IDOK, MB_ICONSTOP);
    EXPECT_FALSE(ExportBook());
    EXPECT_EQ(Entries(), QStringList{"GSSM.TXT"});
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));

    // A folder that is not absolute, or missing, is refused before anything is written.
    EXPECT_FALSE(LedgerExchange()->ExportElectronicBook(Db(), 1, QStringLiteral("relative\n0")));
    EXPECT_FALSE(LedgerExchange()->ExportAccountSetText(Db(), 1, File(QStringLiteral("missing")) + u'\n'));
    // The single-entry kind has no set: nothing written, success.
    EXPECT_TRUE(LedgerExchange()->ExportElectronicBook(Db(), 2, Target()));
    EXPECT_TRUE(LedgerExchange()->GetExportDescription(2).isEmpty());
}

// A program killed while it writes a set, after its first file, leaves the folder's files as
// they were: none of the new set under its name, the older set's files unchanged. The next
// export goes through.
TEST_P(LedgerExchangeTest, AnExportKilledHalfWayLeavesTheFolderAsItWas)
{
    Store(Account(1, "1001", "现金"));
    // Twenty rows of 10 that alternate between debit and credit, so the voucher balances.
    for (int i = 1; i <= 20; ++i)
        Line("200803", "20080310", "0001", "1001", i % 2 ? 1 : -1, 10, i);
    for (const char* name : {"GSSM.TXT", "JZPZ.txt"}) {
        QFile old(File(QString::fromLatin1(name)));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // Folders are left out here, unlike in Entries(): a killed program cannot clear up its
    // temporary folder, so the promise covers the files alone.
    const auto files = [this] { return QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); };
    const QStringList before = files();

    // Killed with one file of the set written in the temporary folder.
    const QByteArray line = KillHelperAtFirstLine(QStringLiteral(KX_EXCHANGE_IMPORT_HELPER),
                                                  {QString::number(Kind()), Params().database, Params().server,
                                                   Params().user, m_folder.path(), QStringLiteral("10"),
                                                   QStringLiteral("2008"), QStringLiteral("export")},
                                                  Params().password);
    // An empty line would mean that the helper ended before it reached its write, and the checks
    // below would then prove nothing.
    ASSERT_TRUE(line.startsWith("writing")) << line.constData();

    EXPECT_EQ(files(), before);
    for (const char* name : {"GSSM.TXT", "JZPZ.txt"}) {
        QFile old(File(QString::fromLatin1(name)));
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("old")) << name;
    }
    ASSERT_TRUE(ExportBook());
    QFile description(File(QStringLiteral("GSSM.TXT")));
    ASSERT_TRUE(description.open(QIODevice::ReadOnly));
    // The old content does not start with the UTF-16 mark, so finding the mark shows that the
    // description was replaced.
    EXPECT_TRUE(description.readAll().startsWith("\xFF\xFE"));
    EXPECT_TRUE(files().contains(QStringLiteral("DZZB.txt")));
}

KX_INSTANTIATE_BACKENDS(LedgerExchangeTest);

// ----- Import -------------------------------------------------------------------------------

namespace {

// A set's files in a folder: GBK with CR LF, or UTF-16 with its mark.
void WriteSetFile(const QString& folder, const QString& name, const QStringList& lines, bool utf16 = false)
{
    // The ASSERT below leaves this function and not the caller, so the test goes on after a failed
    // write and meets the missing file in its own checks.
    QFile file(QDir(folder).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The closing CR LF is written even for an empty list, so a file without rows holds one blank
    // line and is not empty.
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    if (utf16) {
        file.write("\xFF\xFE", 2);
        // The size is counted in 16-bit units, hence the doubling. The bytes go out in the
        // machine's own order, which matches the FF FE mark on a little-endian machine.
        file.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    } else {
        file.write(ToGbk(text));
    }
}

// An electronic-book set of 2008 with the given group names, items, accounts and voucher lines.
QString WriteBook(const QString& folder, const QString& unit, const QStringList& groups,
                  const QList<QStringList>& items, const QStringList& accounts, const QStringList& vouchers,
                  const QStringList& balances = {}, bool lineNumbers = true)
{
    // The description is written to GSSM.TXT and also returned with plain line feeds. Tests hand
    // the returned text to the reader, and can edit it there without touching the files in the
    // folder.
    QStringList d = {"[电子账簿]", "DZZB.txt", "会计核算单位,C..60", "年度,C4", "", "[会计科目]", "KJKM.txt",
                     "科目编号,C..30", "科目名称,C..60", "辅助核算项,C..60", "余额方向,C..4", ""};
    if (!groups.isEmpty()) {
        d << "[辅助核算项档案]" << groups << "";
        // The number in the XM file name is the group's place in `groups`, not the group number
        // used in the book. The description links name and file, so the two need not agree.
        for (int g = 0; g < groups.size(); ++g)
            d << u'[' + groups[g] + u']' << QStringLiteral("XM%1.txt").arg(g) << groups[g] + QStringLiteral("编号,C..30")
              << groups[g] + QStringLiteral("名称,C..60") << "";
    }
    d << "[科目余额及发生额]" << "KMYE.txt" << "科目编号,C..30" << "辅助核算组,C..255" << "期初余额,D20.2"
      << "会计月度,C2" << "" << "[记账凭证]" << "JZPZ.txt" << "凭证日期,C8" << "凭证种类,C..12" << "凭证编号,C..20";
    // The columns follow the order of the description, so a caller that passes false must leave
    // the number out of its voucher lines as well.
    if (lineNumbers)
        d << "行号,I..5";
    d << "摘要,C..100" << "科目编号,C..30" << "借方金额,D18.2" << "贷方金额,D18.2" << "辅助核算组,C..255";
    WriteSetFile(folder, QStringLiteral("GSSM.TXT"), d);
    WriteSetFile(folder, QStringLiteral("DZZB.txt"), {u'"' + unit + QStringLiteral("\"\t\"2008\"")});
    // `items` may be shorter than `groups`: value() gives an empty list for a group without items,
    // and its file is still written because the description names it.
    for (int g = 0; g < groups.size(); ++g)
        WriteSetFile(folder, QStringLiteral("XM%1.txt").arg(g), items.value(g));
    WriteSetFile(folder, QStringLiteral("KJKM.txt"), accounts);
    WriteSetFile(folder, QStringLiteral("KMYE.txt"), balances);
    WriteSetFile(folder, QStringLiteral("JZPZ.txt"), vouchers);
    return d.join(u'\n');
}

QString WriteAccountSet(const QString& folder, const QStringList& head, const QStringList& calendar,
                        const QStringList& balances, const QStringList& vouchers = {})
{
    // The first number after a field name is its column. The account section counts from 1 and the
    // other sections from 0, so the reader has to cope with both ways of counting.
    QStringList d = QStringList{"[帐套]"} + head + QStringList{"[会计月历]"} + calendar
                    + QStringList{"[科目]", "文件名=会计科目.txt", "字段数=3", "字段=科目代码,1,2", "字段=科目名称,2,2",
                                  "字段=借贷方向,3,2", "[货币]", "文件名=货币.txt", "字段数=1", "字段=货币代码,0,2",
                                  "[凭证]", "文件名=凭证.txt", "字段数=6", "字段=期间,0,2", "字段=凭证字,1,2",
                                  "字段=凭证号,2,2", "字段=科目代码,3,2", "字段=借方金额,4,2", "字段=贷方金额,5,2",
                                  "[余额]", "文件名=余额.txt", "字段数=4", "字段=会计期间,0,2", "字段=科目代码,1,2",
                                  "字段=本位币期初借方余额,2,2", "字段=本位币期初贷方余额,3,2"};
    WriteSetFile(folder, QStringLiteral("Format.ini"), d);
    WriteSetFile(folder, QStringLiteral("会计科目.txt"), {"1001\t现金\t借", "2202\t应付\t贷"});
    WriteSetFile(folder, QStringLiteral("货币.txt"), {});
    WriteSetFile(folder, QStringLiteral("凭证.txt"), vouchers);
    WriteSetFile(folder, QStringLiteral("余额.txt"), balances);
    return d.join(u'\n');
}

} // namespace

// Reading a set needs no database, so these are plain tests that run once and not per back end.
TEST(StandardSetReaderTest, ElectronicBookGroupsItemsAndLines)
{
    QTemporaryDir dir;
    QStringList vouchers;
    // 5,001 lines without 行号: the last is numbered 1 again.
    for (int i = 0; i < 5001; ++i)
        vouchers.append(QStringLiteral("\"20080105\"\t\"记\"\t\"0001\"\t\"行\"\t\"1001\"\t\"1.00\"\t\"0\"\t\"\""));
    // Account 1131 keeps 客户/部门, so "x/A-01" holds one code for each group: x is not in any item
    // file, while A-01 is the third item of 部门.
    vouchers.append(QStringLiteral("\"20081231\"\t\"记\"\t\"0002\"\t\"年末\"\t\"1131\"\t\"5\"\t\"0\"\t\"x/A-01\""));
    // The date is written with dashes here, so the year check must work on this form as well.
    vouchers.append(QStringLiteral("\"2009-01-01\"\t\"记\"\t\"0003\"\t\"次年\"\t\"1001\"\t\"5\"\t\"0\"\t\"\""));
    const QString text = WriteBook(dir.path(), QStringLiteral("A B"), {"客户", "往来单位", "部门"},
                                   {{}, {}, {"\"01\"\t\"甲\"", "\"02\"\t\"乙\"", "\"A-01\"\t\"丙\""}},
                                   {"\"1001\"\t\"现金\"\t\"\"\t\"借\"", "\"1131\"\t\"应收\"\t\"客户/部门\"\t\"借\""},
                                   vouchers, {}, false);
    CStandardSet set;
    QString message;
    ASSERT_TRUE(ReadStandardSet(dir.path(), 10, text, 2008, &set, &message)) << message.toStdString();
    EXPECT_EQ(set.unitName, QStringLiteral("A B")) << "the electronic book keeps inner blanks";
    // A group's number is not its place in the description: 往来单位 comes second but gets 9, and 部门
    // comes third but gets 1.
    EXPECT_EQ(set.groupNames[0], QStringLiteral("客户"));
    EXPECT_EQ(set.groupNames[9], QStringLiteral("往来单位"));
    EXPECT_EQ(set.groupNames[1], QStringLiteral("部门"));
    // The item is looked up by `note`, which keeps the code as the set had it; `code` holds the
    // one made for the book.
    const auto item = std::find_if(set.items.begin(), set.items.end(),
                                   [](const CStandardSet::CItem& i) { return i.note == QStringLiteral("A-01"); });
    ASSERT_NE(item, set.items.end());
    // The group number 1 comes first, then 0003 for the third item of its file.
    EXPECT_EQ(item->code, QStringLiteral("10003"));
    ASSERT_EQ(set.accounts.size(), 2);
    // The names 客户/部门 in the account row are turned into the group numbers 0 and 1, in the order
    // written there.
    EXPECT_EQ(set.accounts[1].groups[0], 0);
    EXPECT_EQ(set.accounts[1].groups[1], 1);
    // The 5,001 lines of January and the one of 31 December remain. The line left out is not lost
    // silently: it is counted under its reason in `skipped`.
    ASSERT_EQ(set.lines.size(), 5002) << "31 December in, 1 January of the next year out";
    // Without numbers in the file the lines of a voucher are counted up to 5000 and then start
    // again at 1, so index 4999 has 5000 and index 5000 has 1.
    EXPECT_EQ(set.lines[4999].rn, 5000);
    EXPECT_EQ(set.lines[5000].rn, 1);
    // The codes are stored by position: k[0] belongs to the account's first group and k[1] to its
    // second. An unknown code still gets its group number in front, so x becomes 0x.
    EXPECT_EQ(set.lines[5001].k[1], QStringLiteral("10003"));
    EXPECT_EQ(set.lines[5001].k[0], QStringLiteral("0x")) << "a code no item names stays as read";
    EXPECT_EQ(set.skipped.value(QStringLiteral("不在本年度的凭证行")), 1);
}

TEST(StandardSetReaderTest, RefusalsAndHeaders)
{
    QTemporaryDir dir;
    CStandardSet set;
    QString message;
    // Another year.
    QString text = WriteBook(dir.path(), QStringLiteral("甲"), {}, {}, {}, {});
    EXPECT_FALSE(ReadStandardSet(dir.path(), 10, text, 2004, &set, &message));
    EXPECT_EQ(message, QStringLiteral("电子账簿中的数据年度为：2008,与当前数据文件年度不一致!"));
    // 10 is the electronic book and 11 the account set. Other numbers are refused even when the
    // text itself is readable.
    EXPECT_FALSE(ReadStandardSet(dir.path(), 12, text, 2008, &set, &message));
    EXPECT_EQ(message, QStringLiteral("未选择接口标准！"));
    // A file name that would leave the folder is not read.
    QString escaping = text;
    // The files in the folder stay as they are and just the description text changes, so the
    // refusal comes from the name it gives.
    escaping.replace(QStringLiteral("KJKM.txt"), QStringLiteral("../KJKM.txt"));
    EXPECT_FALSE(ReadStandardSet(dir.path(), 10, escaping, 2008, &set, &message));
    EXPECT_EQ(message, QStringLiteral("会计科目表文件“../KJKM.txt”找不到！"));
    // A required field missing from the description.
    QString missing = text;
    missing.replace(QStringLiteral("科目名称,C..60"), QString());
    EXPECT_FALSE(ReadStandardSet(dir.path(), 10, missing, 2008, &set, &message));
    EXPECT_EQ(message, QStringLiteral("会计科目表中无“科目名称”字段！"));

    // Account set: blanks leave the unit name; a 50-byte name keeps 40 bytes, or 39 when byte 40
    // would split a character; the first open month gives MM.
    const struct
    {
        const char* name;
        const char* stored;
    } names[] = {{"A B", "AB"},
                 {"12345678901234567890123456789012345678901234567890", "1234567890123456789012345678901234567890"},
                 {"123456789012345678901234567890123456789一二三", "123456789012345678901234567890123456789"}};
    for (const auto& c : names) {
        QTemporaryDir sets;
        // The calendar claims 14 periods but lists five, and its first begins in the December
        // before. The first period ending in 0 is the fourth, so three months count as closed.
        const QString ini = WriteAccountSet(
            sets.path(), {QStringLiteral("单位名称=") + QString::fromUtf8(c.name), "会计年度=2008"},
            {"期间数=14", "期间=1,20071226,20080125,1", "期间=2,20080126,20080225,1", "期间=3,20080226,20080325,1",
             "期间=4,20080326,20080425,0", "期间=13,20081226,20081231,0"},
            {"1\t2202\t30\t50", "2\t1001\t9\t0"});
        ASSERT_TRUE(ReadStandardSet(sets.path(), 11, ini, 2008, &set, &message)) << message.toStdString();
        EXPECT_EQ(set.unitName, QString::fromUtf8(c.stored));
        EXPECT_EQ(set.closedMonths, 3);
        EXPECT_EQ(set.monthStarts[0], QStringLiteral("20071226"));
        // Opening rows come from period 1 alone: the row "2 1001 9 0" belongs to the second period
        // and gives none.
        ASSERT_EQ(set.openings.size(), 1);
        // 30 debit less 50 credit is -20, stored as direction -1 with the amount 20. Its date is
        // the start of the first period, not 1 January.
        EXPECT_EQ(set.openings[0].f, -1);
        EXPECT_EQ(set.openings[0].my, 20);
        EXPECT_EQ(set.openings[0].t, QStringLiteral("20071226"));
    }
    QTemporaryDir noYear;
    const QString ini = WriteAccountSet(noYear.path(), {"单位名称=甲"}, {}, {});
    EXPECT_FALSE(ReadStandardSet(noYear.path(), 11, ini, 2008, &set, &message));
    EXPECT_EQ(message, QStringLiteral("格式文件中无年度信息!"));
}

class LedgerImportTest : public LedgerExchangeTest
{
protected:
    void SetUp() override
    {
        LedgerExchangeTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The import asks for the operator's rights before it reads anything, so they have to be
        // granted here for the later tests to get that far.
        GrantRights({"0101", "0103", "0105", "0112", "0113", "0137", "0138", "0205", "0212", "0213", "0238"});
        // The table is built anew with the year, the closed months and the unit name, so that the
        // tests start from known values and can see which of them an import changes.
        ASSERT_TRUE(Db()->DropTables(QStringLiteral("SysTab")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long,NA Char(60))")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(PY,MM,NA) Values(2008,3,'甲公司')")));
    }
    void TearDown() override
    {
        // The hook is shared by the whole program. A test that stops at a failed ASSERT would
        // otherwise leave it set and make the next import fail.
        ExchangeFaultHook() = nullptr;
        LedgerExchangeTest::TearDown();
    }

    // A book with two auxiliary groups, quantities, a foreign currency, year-begin rows and
    // posted and unposted vouchers, as far as the electronic book carries them.
    void MakeBook(bool aux)
    {
        ClearChart();
        if (aux) {
            // A group is stored under its number, and an item's code begins with that number: 001
            // and 002 belong to group 0, 101 to group 1. These are the codes the voucher rows use.
            Store(Account(-1, "0", "客户"));
            Store(Account(-1, "001", "甲"), "0");
            Store(Account(-1, "002", "乙"), "0");
            Store(Account(-1, "1", "项目"));
            Store(Account(-1, "101", "一号"), "1");
        }
        CCwPrj cash = Prop(Account(1, "1001", "现金"), CCwPrj::P_QUANTITY, 1);
        cash.Text(CCwPrj::kQuantityUnit) = QStringLiteral("个");
        Store(cash);
        Store(Account(1, "1002", "银行"));
        CCwPrj usd = Prop(Account(1, "100201", "美元户"), CCwPrj::P_FOREIGN, 1);
        usd.Text(CCwPrj::kCurrency) = QStringLiteral("USD");
        Store(usd, "1002");
        // The last argument "01" lists the groups the account keeps, 0 and 1, so its rows take a
        // code of group 0 in K0 and one of group 1 in K1.
        if (aux)
            Store(Account(1, "1131", "应收", "", "01"));
        Store(Prop(Account(1, "2202", "应付"), CCwPrj::P_CATEGORY,
                   CCwPrj::FindPropertyChoice(1, CCwPrj::P_CATEGORY, QStringLiteral("负债")), -1));
        // Prop is used here for the direction -1; the category is given as 0 because the helper
        // always sets a property too.
        Store(Prop(Account(1, "5101", "收入"), CCwPrj::P_CATEGORY, 0, -1));
        const char* begin = "    年初余额";
        // The leading blanks matter: the comparison trims on the right only, so the import must
        // give its year-begin rows the same text with the blanks.
        Line("200801", "20080101", "", "1001", 1, 500, 0, 10, 0, "0", "4", {}, begin);
        Line("200801", "20080101", "", "100201", 1, 800, 0, 0, 100, "0", "4", {}, begin);
        Line("200801", "20080101", "", "2202", -1, 700, 0, 0, 0, "0", "4", {}, begin);
        if (aux) {
            Line("200801", "20080101", "", "1131", 1, 200, 0, 0, 0, "0", "4", {"001", "101"}, begin);
            Line("200803", "20080315", "0001", "1131", 1, 100.1, 1, 0, 0, "1", "4", {"001", "101"});
            // A second record of row 1 with neither codes nor amount. It gives 1131 a combination
            // without codes, on which the notice expected in the electronic book test depends.
            Line("200803", "20080315", "0001", "1131", 1, 0, 1);
            Line("200803", "20080315", "0001", "5101", -1, 100.1, 2);
            Dir(1, "200803", "0001", "20080315");
        }
        Line("200803", "20080320", "收0002", "100201", 1, 125, 1, 0, 20);
        Line("200803", "20080320", "收0002", "2202", -1, 125, 2);
        Dir(1, "200803", "收0002", "20080320");
        // This May voucher stays unposted, so a round trip has to keep both states apart.
        Line("200805", "20080501", "0003", "1001", 1, 30, 1, 3, 0, "1", "0");
        Line("200805", "20080501", "0003", "5101", -1, 30, 2, 0, 0, "1", "0");
        Dir(1, "200805", "0003", "20080501");
        // The directory rows of the posted vouchers are posted too.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWDIR1 Set MK='4' Where TT='200803'")));
    }
    // The rows of a query, columns joined by "|", rows by ",".
    QString Table(const QString& sql, int columns)
    {
        // Room for twenty columns; the widest query here asks for twelve.
        QStringList lists[20];
        const int n = Db()->QueryStringColumns(sql, QString(), {}, lists, columns);
        QStringList rows;
        for (int r = 0; r < n; ++r) {
            QStringList row;
            for (int c = 0; c < columns; ++c)
                row.append(lists[c].value(r));
            rows.append(row.join(u'|'));
        }
        return rows.join(u',');
    }
    // Joins the text columns and the figures into one string, so a whole book can be compared
    // before and after. The sort ends with KNO and K0, which fixes the order of two records with
    // the same row number.
    QString Rows(bool withRowNumbers)
    {
        return Table(QStringLiteral("Select rtrim(TT),rtrim(T),rtrim(CER),rtrim(KNO),rtrim(K0),rtrim(K1),rtrim(K2),"
                                    "rtrim(K3),rtrim(K4),rtrim(MK),rtrim(YE),rtrim(MRY) From CWBOOK1 "
                                    "Order By YE,TT,CER,RN,KNO,K0"),
                     12)
               + u'\n' + Figures(withRowNumbers);
    }
    // Amounts to the cent, quantities and foreign amounts, directions and row numbers.
    QString Figures(bool withRowNumbers)
    {
        QStringList lists[6];
        Db()->QueryStringColumns(QStringLiteral("Select F,MY,NU,WB,RN,rtrim(K0) From CWBOOK1 Order By YE,TT,CER,RN,KNO,K0"),
                                 QString(), {}, lists, 6);
        QStringList rows;
        // The numbers are converted and written again with fixed decimals, so the differing number
        // formats of the back ends do not show. With `withRowNumbers` false a 0 stands in place of
        // the row number.
        for (int i = 0; i < lists[0].size(); ++i)
            rows.append(QStringLiteral("%1 %2 %3 %4 %5")
                            .arg(lists[0][i].toInt())
                            .arg(lists[1][i].toDouble(), 0, 'f', 2)
                            .arg(lists[2][i].toDouble(), 0, 'f', 4)
                            .arg(lists[3][i].toDouble(), 0, 'f', 2)
                            .arg(withRowNumbers ? lists[4][i].toInt() : 0));
        return rows.join(u';');
    }
    QString Chart(bool foreign)
    {
        // Without `foreign` an empty constant takes the place of WB, which keeps the column count
        // at six. The account properties, the auxiliary items and the voucher directory are all
        // part of the result.
        return Table(QStringLiteral("Select rtrim(KNO),rtrim(NA),rtrim(CK),rtrim(NU),") + (foreign ? QStringLiteral("rtrim(WB)") : QStringLiteral("''"))
                         + QStringLiteral(",F From CWPRG10 Order By KNO"),
                     6)
               + u'\n' + Table(QStringLiteral("Select rtrim(KNO),rtrim(NA) From CWPRG11 Order By KNO"), 2) + u'\n'
               + Table(QStringLiteral("Select rtrim(TT),rtrim(CER),rtrim(T),rtrim(MK) From CWDIR1 Order By TT,CER"), 4);
    }
    bool Import(int standard)
    {
        return LedgerExchange()->ExportStandardTables(Db(), 1, standard, m_folder.path());
    }
    // Where a data file's import builds the new year.
    QString StagedFile() { return Db()->GetDatabaseName(true) + QStringLiteral(".import"); }
    // What no set carries: an operator with a password and rights, a withheld menu item and a
    // table of another module.
    void AddWhatTheSetDoesNotCarry()
    {
        CKxOperaters operators;
        ASSERT_TRUE(operators.CreateTable(Db(), 0));
        CKxOperaters clerk;
        clerk.CodeValue() = QStringLiteral("102");
        clerk.NameValue() = QStringLiteral("出纳");
        clerk.PasswordValue() = QStringLiteral("secret");
        ASSERT_TRUE(clerk.InsertRecord(Db(), 0));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into PWR(OPNO,PWR) Values('102','0101')")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into NOMENU(OPNO,nTyp,nFlag,nForm) Values('102',1,2,3)")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table GzOther(N Long)")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into GzOther(N) Values(7)")));
    }
    QString WhatTheSetDoesNotCarry()
    {
        // Operator 103 is left out because an import adds it. The rest must be the same before and
        // after.
        return Table(QStringLiteral("Select rtrim(OPNO),rtrim(NA),rtrim(PSD) From OPR Where OPNO<>'103' Order By OPNO"), 3)
               + u'\n' + Table(QStringLiteral("Select rtrim(OPNO),rtrim(PWR) From PWR Order By OPNO,PWR"), 2) + u'\n'
               + Table(QStringLiteral("Select rtrim(OPNO),nTyp,nFlag,nForm From NOMENU"), 4) + u'\n'
               + Table(QStringLiteral("Select N From GzOther"), 1);
    }
};

TEST_P(LedgerImportTest, AnElectronicBookComesBackAsItWasInBothEncodings)
{
    AddWhatTheSetDoesNotCarry();
    const QString kept = WhatTheSetDoesNotCarry();
    // Two failed queries would compare as equal, so the first reading is checked for a known row.
    ASSERT_TRUE(kept.contains(QStringLiteral("102|0101"))) << kept.toStdString();
    for (int encoding : {0, 1}) {
        SCOPED_TRACE(encoding);
        // The book anew: the electronic book does not carry an account's foreign currency.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CWBOOK1")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CWDIR1")));
        MakeBook(true);
        // Taken before the export and before the changes below, so the import has to bring back
        // this state and not the one it finds.
        const QString rows = Rows(true);
        const QString chart = Chart(false);
        ASSERT_TRUE(ExportBook(encoding));
        // What the import must replace.
        Line("200806", "20080601", "0009", "1001", 1, 1, 1);
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CWPRG11 Where KNO='002'")));
        // The combination of 1131 without codes carries a year-begin value it cannot place.
        Prompt().ExpectMessage(QStringLiteral("非末级科目或辅助核算项的年初余额：1"), IDOK, MB_ICONINFORMATION);
        ASSERT_TRUE(Import(10));
        EXPECT_EQ(Rows(true).toStdString(), rows.toStdString());
        EXPECT_EQ(Chart(false).toStdString(), chart.toStdString());
        // Still one after the second round, so importing again does not add the operator twice.
        EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From OPR Where OPNO='103'")), 1);
        EXPECT_EQ(WhatTheSetDoesNotCarry().toStdString(), kept.toStdString());
        EXPECT_FALSE(QFileInfo::exists(StagedFile()));
    }
    EXPECT_EQ(GetAppEnvironment().m_strNA, QStringLiteral("甲公司"));
    // The book is open shared again and takes writes.
    Line("200806", "20080601", "0009", "1001", 1, 1, 1);
}

TEST_P(LedgerImportTest, AnAccountSetComesBackAsFarAsItCarriesTheBook)
{
    // Built without auxiliary groups, so this book has neither 1131 nor its voucher 0001.
    MakeBook(false);
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From WBT")));
    CWbt usd;
    usd.CodeValue() = QStringLiteral("USD");
    usd.NameValue() = QStringLiteral("美元");
    ASSERT_TRUE(usd.InsertRecord(Db(), 0));
    // Row numbers are left out of the comparison here, while the chart is compared with its
    // foreign currency, the reverse of the electronic book.
    const QString rows = Rows(false);
    const QString chart = Chart(true);
    ASSERT_TRUE(ExportSet(1));
    // The currency is removed after the export, so the one found at the end must come from the
    // set. The 7 written to MM serves the same purpose for the closed months.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From WBT")));
    Line("200806", "20080601", "0009", "1001", 1, 1, 1);
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set MM=7")));
    Prompt().ExpectMessage(QStringLiteral("非末级科目的年初余额：1"), IDOK, MB_ICONINFORMATION);
    // This import goes through the module's request handler with number 11 instead of the direct
    // call, and the folder is followed by a line feed with no encoding number.
    ASSERT_TRUE(m_zw->HandleRequest(11, m_folder.path() + u'\n', nullptr, QString()));
    EXPECT_EQ(Rows(false).toStdString(), rows.toStdString());
    EXPECT_EQ(Chart(true).toStdString(), chart.toStdString());
    EXPECT_EQ(Table(QStringLiteral("Select rtrim(KNO),rtrim(NA) From WBT"), 2), QStringLiteral("USD|美元"));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select MM From SysTab")), 3) << "the months the set gives as closed";
}

TEST_P(LedgerImportTest, AFailureHalfWayLeavesTheYearAsItWas)
{
    MakeBook(true);
    QStringList vouchers;
    // Each line is a voucher of its own, numbered 0001 to 1200. There must be more than 1000 of
    // them for the fault below to strike with part of the rows written.
    for (int i = 1; i <= 1200; ++i)
        vouchers.append(QStringLiteral("\"20080105\"\t\"\"\t\"%1\"\t\"行\"\t\"1001\"\t\"1.00\"\t\"0\"\t\"\"").arg(i % 10000, 4, 10,
                                                                                                          QLatin1Char('0')));
    WriteBook(m_folder.path(), QStringLiteral("乙公司"), {}, {}, {"\"1001\"\t\"现金\"\t\"\"\t\"借\""}, vouchers, {},
              false);
    const QString rows = Rows(true);
    const QString chart = Chart(true);
    // The import asks the hook with a running count and stops when it answers true, here at 1000
    // of 1200 vouchers.
    ExchangeFaultHook() = [](int n) { return n == 1000; };
    Prompt().ExpectMessage(QStringLiteral("写入凭证失败！"), IDOK, MB_ICONSTOP);
    EXPECT_FALSE(Import(10));
    EXPECT_EQ(Rows(true).toStdString(), rows.toStdString());
    EXPECT_EQ(Chart(true).toStdString(), chart.toStdString());
    // The new unit name 乙公司 may show neither in the table nor in the running program's
    // environment.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(NA) From SysTab")), QStringLiteral("甲公司"));
    EXPECT_EQ(GetAppEnvironment().m_strNA, QStringLiteral("甲公司"));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From OPR Where OPNO='103'")), 0);
    // The half-built year is gone, and the book is open shared again.
    EXPECT_FALSE(QFileInfo::exists(StagedFile()));
    // A second connection can open the book only if the failed import has given up its exclusive
    // hold on it.
    CKxDatabase other(Kind());
    EXPECT_TRUE(other.OpenSameAs(*Db()));
    other.Close();

    // The next import goes through.
    ExchangeFaultHook() = nullptr;
    ASSERT_TRUE(Import(10));
    // Exactly 1200: the rows of the old book are gone and none of the failed attempt were kept.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1")), 1200);
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(NA) From SysTab")), QStringLiteral("乙公司"));

    // Without the right nothing is read or written.
    GrantRights({"0101"});
    Prompt().ExpectMessage(QString(), IDOK, MB_ICONSTOP);
    EXPECT_FALSE(Import(10));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1")), 1200);
}

TEST_P(LedgerImportTest, AnImportKilledHalfWayLeavesTheYearAsItWas)
{
    MakeBook(true);
    QStringList vouchers;
    for (int i = 1; i <= 1200; ++i)
        vouchers.append(QStringLiteral("\"20080105\"\t\"\"\t\"%1\"\t\"行\"\t\"1001\"\t\"1.00\"\t\"0\"\t\"\"").arg(i % 10000, 4, 10,
                                                                                                          QLatin1Char('0')));
    WriteBook(m_folder.path(), QStringLiteral("乙公司"), {}, {}, {"\"1001\"\t\"现金\"\t\"\"\t\"借\""}, vouchers, {},
              false);
    const QString rows = Rows(true);
    const QString chart = Chart(true);

    // Killed in the middle of the year's one transaction.
    const QByteArray line = KillHelperAtFirstLine(QStringLiteral(KX_EXCHANGE_IMPORT_HELPER),
                                                  {QString::number(Kind()), Params().database, Params().server,
                                                   Params().user, m_folder.path(), QStringLiteral("10"),
                                                   QStringLiteral("2008")},
                                                  Params().password);
    // The helper reports once it is writing, so the kill falls after the first changes and before
    // they are complete.
    ASSERT_TRUE(line.startsWith("writing")) << line.constData();
    // A data file's new year was being built beside it.
    if (Kind() == 0) {
        EXPECT_TRUE(QFileInfo::exists(StagedFile()));
    }

    // Read through this test's own connection, which stayed open while the helper was killed.
    EXPECT_EQ(Rows(true).toStdString(), rows.toStdString());
    EXPECT_EQ(Chart(true).toStdString(), chart.toStdString());
    EXPECT_EQ(Table(QStringLiteral("Select rtrim(NA) From SysTab"), 1), QStringLiteral("甲公司"));
    // The next import goes through and takes away what the killed one left.
    ASSERT_TRUE(Import(10));
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1")), 1200);
    EXPECT_EQ(Table(QStringLiteral("Select rtrim(NA) From SysTab"), 1), QStringLiteral("乙公司"));
    EXPECT_FALSE(QFileInfo::exists(StagedFile()));
}

// A derived fixture is a suite of its own and needs its own instantiation. The tests of the base
// fixture are not run again under it.
KX_INSTANTIATE_BACKENDS(LedgerImportTest);

// The backup archive of a data file: its encoding byte for byte, a backup restored on every
// back end, and archives that are damaged, crafted, of another year or of another file.

#include "AppFixture.h"
#include "KxArchive.h"
#include "KxMDBBak.h"
#include "KxTestEnv.h"
#include "ModuleBroadcasts.h"
#include "ScriptedPrompt.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QSqlQuery>

// Tests the archive at two levels: CKxArchive alone on memory buffers, then CKxMDBBak saving and
// restoring a database. The fixture fills a new book of 2024 with three TDATA rows; a typical test
// saves it, spoils the live rows, restores and compares the rows as texts. Messages a restore will
// show must be queued on the scripted prompt beforehand, with the answer to give, and are checked
// by Verify afterwards. Archives that no backup would produce are written by hand through
// CKxArchive. Two derived fixtures hold the cases peculiar to data files and to servers.
TEST(KxArchive, WritesLengthsValuesAndTextsByteForByte)
{
    // Lengths up to 254 take one byte. From 255 a marker ff is followed by two bytes, low byte
    // first: 300 is 0x012c, hence ff 2c01. The two-byte form ends at 65533; from 65534 it holds
    // ffff and four more bytes carry the length, so 70000, which is 0x11170, ends in 70110100.
    const struct
    {
        quint32 length;
        const char* prefix;
    } lengths[] = {
        {0, "00"},           {254, "fe"},           {255, "ffff00"},           {300, "ff2c01"},
        {65533, "fffdff"},   {65534, "fffffffeff0000"}, {70000, "ffffff70110100"},
    };
    for (const auto& c : lengths)
        EXPECT_EQ(CKxArchive::EncodeLength(c.length).toHex(), QByteArray(c.prefix)) << c.length;

    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        CKxArchive ar(&buffer, CKxArchive::Store);
        ar.WriteInt(-2);
        ar.WriteDouble(1.5);
        ar.WriteText(QString::fromUtf8("甲'公司"));
        ar.WriteText(QString(300, u'x'));
        ar.WriteBlock(QByteArray("\0\1", 2));
        ar.WriteBlock(QByteArray());
        ASSERT_TRUE(ar.Flush());
    }
    // The offsets below add up the sizes written: 4 for the integer and 8 for the double lead to
    // 12; the first text has one length byte and seven text bytes, leading to 20; the long text
    // has 3 and 300, leading to 323; the block has 4 and 2, leading to 329.
    const QByteArray bytes = buffer.data();
    EXPECT_EQ(bytes.left(4).toHex(), QByteArray("feffffff"));
    EXPECT_EQ(bytes.mid(4, 8).toHex(), QByteArray("000000000000f83f"));
    // GBK: two bytes a Chinese character.
    EXPECT_EQ(bytes.mid(12, 8).toHex(), QByteArray("07bcd727b9abcbbe"));
    EXPECT_EQ(bytes.mid(20, 3).toHex(), QByteArray("ff2c01"));
    // A block carries a plain four-byte count, not the variable length of a text, so even an empty
    // block takes four bytes.
    EXPECT_EQ(bytes.mid(323, 6).toHex(), QByteArray("020000000001"));
    EXPECT_EQ(bytes.mid(329).toHex(), QByteArray("00000000"));

    buffer.seek(0);
    CKxArchive in(&buffer, CKxArchive::Load);
    EXPECT_EQ(in.ReadInt(), -2);
    EXPECT_EQ(in.ReadDouble(), 1.5);
    EXPECT_EQ(in.ReadText(), QString::fromUtf8("甲'公司"));
    EXPECT_EQ(in.ReadText(), QString(300, u'x'));
    EXPECT_EQ(in.ReadBlock(), QByteArray("\0\1", 2));
    EXPECT_TRUE(in.ReadBlock().isEmpty());
    EXPECT_TRUE(in.IsOk());
    EXPECT_TRUE(in.AtEnd());
    // Reaching the end exactly is no error, as the two checks before this show. The state turns
    // bad only with this further read.
    in.ReadInt();
    EXPECT_FALSE(in.IsOk()) << "a read past the end fails";
}

TEST(KxArchive, ALengthBeyondTheFileIsRefusedWithoutReadingIt)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    // The first seven bytes announce a text of 0x7fffffff bytes, about two thousand million, while
    // five bytes follow. The length has to be compared with what is left before memory is reserved
    // for it. The blanks in the hex text are skipped by fromHex.
    buffer.write(QByteArray::fromHex("ffffff ffffff7f 41"));
    buffer.write(QByteArray::fromHex("ffffffff"));
    buffer.seek(0);
    CKxArchive in(&buffer, CKxArchive::Load);
    EXPECT_TRUE(in.ReadText().isEmpty());
    EXPECT_FALSE(in.IsOk());

    QBuffer negative;
    // As a signed 32-bit number, low byte first, this is -16. A check for "too large" alone would
    // let it pass, so a count below zero needs its own refusal.
    negative.setData(QByteArray::fromHex("f0ffffff"));
    negative.open(QIODevice::ReadOnly);
    CKxArchive blocks(&negative, CKxArchive::Load);
    EXPECT_TRUE(blocks.ReadBlock().isEmpty()) << "a negative count";
    EXPECT_FALSE(blocks.IsOk());
}

// A module with one table of every kind of value.
class CDataModule : public CKxDataType
{
public:
    void RegisterTemplates() override { m_nType = 7; }
    // An existing table counts as success, so the call can be repeated on the same database. The
    // failure is tied to one database object by its address; creation on any other object still
    // works.
    bool CreateTables(CKxDatabase* db) override
    {
        if (db == failOn)
            return false;
        return db->TableExists(QStringLiteral("TDATA"))
            || db->Execute(QStringLiteral("CREATE TABLE TDATA(N Long,AMT Double,NA Char(60),NOTE Memo,PIC LongBinary)"),
                           QStringLiteral("CREATE TABLE TDATA(N INT,AMT Double,NA Char(60),NOTE Memo,PIC LongBinary)"));
    }
    // The database on which the module's creation fails.
    CKxDatabase* failOn = nullptr;
};

class BackupArchiveTest : public AppDbTest
{
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The module must be registered before the new book is made, because MakeNewBook creates
        // the tables of the modules and AddRow needs TDATA.
        m_module.Register();
        MakeNewBook(2024);
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set AN='A1',NA='甲公司'")));
        // The rows cover values that are easily lost on the way: quotes, a zero byte inside binary
        // data, a negative fraction, empty fields, a separator character, a long text and 5000
        // bytes of binary data. The explicit size 4 is needed because the literal starts with a
        // zero byte.
        AddRow(1, -0.1, QString::fromUtf8("中文'引号\"双"), QStringLiteral("note"), QByteArray("\0\1\2\xff", 4));
        AddRow(2, 1e15, QString(), QString(), QByteArray());
        AddRow(3, 12345.678901, QStringLiteral("a|b"), QString(300, u'长'), QByteArray(5000, 'z'));
        KxContext().SetOperator(QStringLiteral("101"), QString::fromUtf8("管理员"));
    }
    void TearDown() override
    {
        KxContext().SetOperator(QString(), QString());
        AppDbTest::TearDown();
    }
    // An empty picture is bound as a null that still has the byte-array type, so the driver knows
    // the column's type without a value.
    void AddRow(int n, double amt, const QString& na, const QString& note, const QByteArray& pic)
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into TDATA(N,AMT,NA,NOTE,PIC) Values(?,?,?,?,?)"), QString(),
                                  QVariantList{n, amt, na, note, pic.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(pic)}));
    }
    // The rows of TDATA as texts, in number order.
    QStringList Dump()
    {
        // An empty list also stands for a query that failed. Trailing blanks of NA are removed
        // since a Char(60) column may come back padded, and 17 significant digits tell any two
        // different doubles apart. Null and empty texts look the same here.
        QStringList rows;
        QSqlQuery q;
        if (!Db()->OpenQuery(q, QStringLiteral("Select N,AMT,NA,NOTE,PIC From TDATA Order By N"), {}, true))
            return rows;
        while (q.next()) {
            QString na = q.value(2).toString();
            while (na.endsWith(u' '))
                na.chop(1);
            rows.append(QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(q.value(0).toInt())
                            .arg(q.value(1).toDouble(), 0, 'g', 17)
                            .arg(na, q.value(3).toString(), QString::fromLatin1(q.value(4).toByteArray().toHex())));
        }
        return rows;
    }
    QString Backup()
    {
        const QString path = KxTest::TempPath(QStringLiteral("backup.bak"));
        CKxMDBBak bak(Db());
        // EXPECT is used because a function that returns a value cannot contain an ASSERT. A
        // failed backup is reported here and the path is returned all the same.
        EXPECT_TRUE(bak.SaveToFile(path));
        return path;
    }
    // Leaves rows 2, 3 and 9, again three in number, so it is the contents and not the count that
    // tell the spoilt state from the saved one.
    void Spoil()
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From TDATA Where N=1")));
        AddRow(9, 9.0, QStringLiteral("later"), QString(), QByteArray("x"));
    }

    CDataModule m_module;
};


TEST_P(BackupArchiveTest, ABackupRestoresEveryTablesRows)
{
    const QStringList before = Dump();
    ASSERT_EQ(before.size(), 3);
    const int operators = Rows(QStringLiteral("OPR"));
    const QString path = Backup();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(40);
    // The first text: signature, "/", identity code.
    EXPECT_EQ(head.left(13).toHex(), QByteArray("0c020306040" "81b151007" "2f4131"));
    file.close();

    Spoil();
    ASSERT_NE(Dump(), before);
    CScriptedPrompt prompt;
    CKxMDBBak reader(Db());
    EXPECT_TRUE(reader.RestoreFromFile(path, CKxMDBBak::ModeRecognise));
    // The header mode fills the public fields without touching the rows. No message has been
    // queued, so all three modes are expected to run without asking anything.
    ASSERT_TRUE(reader.RestoreFromFile(path, CKxMDBBak::ModeHeader));
    EXPECT_EQ(reader.Year, 2024);
    EXPECT_EQ(reader.UnitName, QString::fromUtf8("甲公司"));
    EXPECT_EQ(reader.OperatorText, QString::fromUtf8("管理员(101)"));
    EXPECT_EQ(reader.FileIdentityCode, QStringLiteral("A1"));
    ASSERT_TRUE(reader.RestoreFromFile(path, CKxMDBBak::ModeRestore));
    prompt.Verify();

    ASSERT_TRUE(Db()->IsOpen());
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(Rows(QStringLiteral("OPR")), operators);
    EXPECT_EQ(Db()->QueryStringAndCount(QStringLiteral("max(NA) From SysTab")), QString::fromUtf8("甲公司"));
    EXPECT_FALSE(QFile::exists(Db()->GetDatabaseName() + QStringLiteral(".restore")));
}

TEST_P(BackupArchiveTest, ATruncatedArchiveIsRefusedAndTheDataStay)
{
    const QString path = Backup();
    Spoil();
    const QStringList spoilt = Dump();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The signature at the front stays intact, so the archive is still recognised and the damage
    // has to be found while its contents are read. The live rows must survive that late discovery.
    ASSERT_TRUE(file.resize(file.size() - 700));
    file.close();

    CScriptedPrompt prompt;
    CKxMDBBak bak(Db());
    prompt.ExpectMessage(QString::fromUtf8("备份文件已损坏或不完整"), IDOK, MB_ICONHAND);
    EXPECT_FALSE(bak.RestoreFromFile(path, CKxMDBBak::ModeRestore));
    prompt.Verify();
    ASSERT_TRUE(Db()->IsOpen());
    EXPECT_EQ(Dump(), spoilt);
    // On a server the database name is not a file path, so looking for a leftover file makes sense
    // for a data file only.
    if (!IsServer()) {
        EXPECT_FALSE(QFile::exists(Db()->GetDatabaseName() + QStringLiteral(".restore")));
    }

    // A file without the signature is not even recognised.
    const QString other = KxTest::TempPath(QStringLiteral("other.bak"));
    QFile junk(other);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an archive at all");
    junk.close();
    EXPECT_FALSE(bak.RestoreFromFile(other, CKxMDBBak::ModeRecognise));
    EXPECT_FALSE(bak.RestoreFromFile(other, CKxMDBBak::ModeHeader));
}

TEST_P(BackupArchiveTest, AnotherYearIsRefusedSilentlyAndAnotherFileOnlyOnYes)
{
    const QString path = Backup();
    Spoil();
    const QStringList spoilt = Dump();
    CScriptedPrompt prompt;
    {
        // The archive holds 2024, so a book of 2025 refuses it in both modes, and no message is
        // queued for it. The year is set back afterwards so that the next refusal can come from
        // the identity code alone.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set PY=2025")));
        CKxMDBBak bak(Db());
        EXPECT_FALSE(bak.RestoreFromFile(path, CKxMDBBak::ModeHeader));
        EXPECT_FALSE(bak.RestoreFromFile(path, CKxMDBBak::ModeRestore));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set PY=2024")));
    }
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set AN='B2'")));
    CKxMDBBak bak(Db());
    prompt.ExpectMessage(QString::fromUtf8("当前数据文件的标识码为：“B2”，\n备份件的标识码为：“A1”"), IDNO, MB_ICONQUESTION);
    EXPECT_FALSE(bak.RestoreFromFile(path, CKxMDBBak::ModeRestore));
    prompt.Verify();
    EXPECT_EQ(Dump(), spoilt);
}

TEST_P(BackupArchiveTest, NamesOfAnArchiveCountOnlyAsNamesOfTheSchema)
{
    // An archive made by hand: a table no module makes (its name an attempt at SQL), then
    // TDATA with a column the table does not have.
    const QString path = KxTest::TempPath(QStringLiteral("crafted.bak"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        CKxArchive ar(&file, CKxArchive::Store);
        // Signature, identity code and the year 2024 further down match the open book. Otherwise
        // the restore would be refused or ask a question before it came to the table names under
        // test.
        ar.WriteText(CKxMDBBak::MakeSignature() + QStringLiteral("/A1"));
        ar.WriteText(QStringLiteral("x"));
        ar.WriteInt(1);
        ar.WriteInt(2024);
        ar.WriteText(QStringLiteral("u"));
        ar.WriteText(QStringLiteral("o"));
        ar.WriteText(QStringLiteral("t"));
        ar.WriteInt(2);
        ar.WriteText(QStringLiteral("TDATA;DROP TABLE OPR;--(N)"));
        // The first four numbers count the columns: total, integers, decimals and texts. Then come
        // the number of rows, 2, and one integer for each row, 7 and 8. These values must be read
        // past even though the table is unknown, or the next table's name would be read from the
        // wrong place.
        for (int v : {1, 1, 0, 0, 2, 7, 8})
            ar.WriteInt(v);
        ar.WriteText(QStringLiteral("TDATA(N,BOGUS,NA)"));
        // Three columns, of which two are integers and one is a text, and two rows. Each row is
        // then written in column order: N, BOGUS, NA.
        for (int v : {3, 2, 0, 1, 2})
            ar.WriteInt(v);
        for (int n : {41, 42}) {
            ar.WriteInt(n);
            ar.WriteInt(-1);
            ar.WriteText(QStringLiteral("r%1").arg(n));
        }
        ASSERT_TRUE(ar.Flush());
    }
    const int operators = Rows(QStringLiteral("OPR"));
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QString::fromUtf8("表数目与当前数据文件中的表数目不一致"), IDYES);
    prompt.ExpectMessage(QStringLiteral("Select * From TDATA;DROP TABLE OPR;--"), IDOK, MB_ICONHAND);
    // The unknown column is marked with a cross in the message for row 41. The answer No stops
    // further reports, not the restore: row 42 meets the same unknown column without a message,
    // and both rows are stored with the columns that exist.
    prompt.ExpectMessage(QString::fromUtf8("中插入下列记录出错！\nN：41\n×BOGUS：-1\nNA：r41\n继续报错吗？"), IDNO);
    CKxMDBBak bak(Db());
    ASSERT_TRUE(bak.RestoreFromFile(path, CKxMDBBak::ModeRestore));
    prompt.Verify();
    EXPECT_EQ(Dump(), (QStringList{QStringLiteral("41|0|r41||"), QStringLiteral("42|0|r42||")}));
    EXPECT_TRUE(Db()->TableExists(QStringLiteral("OPR")));
    // The restored file has the tables the modules make, empty but for what the archive held.
    EXPECT_EQ(Rows(QStringLiteral("OPR")), 0);
    // Guards the check before it: an OPR that had been empty from the start would prove nothing
    // about the restore.
    EXPECT_NE(operators, 0);
}

TEST_P(BackupArchiveTest, ColumnCountsThatDoNotAddUpAreRefused)
{
    // Counts of a table's columns as a damaged or crafted archive may give them; their
    // differences overflow a 32-bit number.
    const struct
    {
        // In the first case 1 - (-2147483647) is 2147483648, one more than a signed 32-bit number
        // holds; in the second the two counts sum to 4294967294. The last case stays small and is
        // simply wrong, since 1+1+1 is 3 and not 2. The sums therefore need a wider type or range
        // checks first.
        qint32 total, ints, decimals, texts;
    } cases[] = {
        {1, -2147483647, 0, 0},
        {1, 2147483647, 2147483647, 0},
        {-2147483647, 2147483647, 0, 0},
        {2, 1, 1, 1},
    };
    const QStringList before = Dump();
    for (const auto& c : cases) {
        QByteArray bytes;
        {
            QBuffer out(&bytes);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            CKxArchive ar(&out, CKxArchive::Store);
            ar.WriteText(QStringLiteral("TDATA(N)"));
            for (qint32 v : {c.total, c.ints, c.decimals, c.texts, qint32(1), qint32(5)})
                ar.WriteInt(v);
            ASSERT_TRUE(ar.Flush());
        }
        QBuffer in(&bytes);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        CKxArchive ar(&in, CKxArchive::Load);
        CKxMDBBak bak(Db());
        // ReadTables is called directly on the live database, without the header or the
        // preparations of a full restore. A refusal must come before the first row is written,
        // which the comparison after the loop confirms.
        EXPECT_FALSE(bak.ReadTables(ar, 1, Db())) << c.total << " " << c.ints << " " << c.decimals;
    }
    EXPECT_EQ(Dump(), before);
}

KX_INSTANTIATE_BACKENDS(BackupArchiveTest);

// Inherits the rows and helpers, while the cases written for BackupArchiveTest stay with that
// suite. The separate instantiation therefore runs just the cases defined under this name.
class FileRestoreTest : public BackupArchiveTest
{
};

TEST_P(FileRestoreTest, ADataFileOpenElsewhereIsNotReplaced)
{
    const QString path = Backup();
    Spoil();
    const QStringList spoilt = Dump();
    CKxDatabase other(0);
    // A second connection to the same file stands for another user. As long as it is open, the
    // restore cannot get the file for itself and must give up before replacing it.
    ASSERT_TRUE(other.Open(Db()->GetDatabaseName()));

    CScriptedPrompt prompt;
    prompt.ExpectMessage(QString::fromUtf8("不能以独占方式打开当前数据库文件"), IDOK);
    CKxMDBBak bak(Db());
    EXPECT_FALSE(bak.RestoreFromFile(path, CKxMDBBak::ModeRestore));
    prompt.Verify();
    ASSERT_TRUE(Db()->IsOpen());
    EXPECT_EQ(Dump(), spoilt);
    // The other user goes on with the same file, and so do the data he writes.
    EXPECT_TRUE(other.Execute(QStringLiteral("Update TDATA Set NA='其他' Where N=9")));
    // Reading the other connection's change through Db() shows that both still work on one file.
    // Had the file been swapped underneath, each side would see its own data.
    EXPECT_EQ(Db()->QueryStringAndCount(QStringLiteral("max(rtrim(NA)) From TDATA Where N=9")), QString::fromUtf8("其他"));
    other.Close();

    // Alone with it, the restore goes through.
    ASSERT_TRUE(bak.RestoreFromFile(path, CKxMDBBak::ModeRestore));
    EXPECT_EQ(Dump().size(), 3);
}

KX_INSTANTIATE_FILE_BACKEND(FileRestoreTest);

class ServerRestoreTest : public BackupArchiveTest
{
};

TEST_P(ServerRestoreTest, ARestoreThatFailsOnTheServerLeavesTheDatabaseAsItWas)
{
    const QString path = Backup();
    Spoil();
    const QStringList spoilt = Dump();
    const int operators = Rows(QStringLiteral("OPR"));
    QStringList before;
    // The number of tables is kept as well as the rows, so that tables left behind by the failed
    // attempt would be noticed.
    const int tables = Db()->ListTables(&before);

    // The archive is complete, but a module cannot make its table in the live database.
    m_module.failOn = Db();
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QString::fromUtf8("重新创建当前年度数据文件失败"), IDOK, MB_ICONHAND);
    CKxMDBBak bak(Db());
    // Only the live database object is set to fail, so the error comes when its tables are made
    // again, at a point where the archive itself has given no cause for refusal. Rows, operators
    // and table count must then all be as before.
    EXPECT_FALSE(bak.RestoreFromFile(path, CKxMDBBak::ModeRestore));
    prompt.Verify();
    ASSERT_TRUE(Db()->IsOpen());
    EXPECT_EQ(Dump(), spoilt);
    EXPECT_EQ(Rows(QStringLiteral("OPR")), operators);
    QStringList after;
    EXPECT_EQ(Db()->ListTables(&after), tables);

    // With the obstacle gone, the same archive and the same CKxMDBBak object succeed, so the
    // failed attempt has left neither of them unusable.
    m_module.failOn = nullptr;
    ASSERT_TRUE(bak.RestoreFromFile(path, CKxMDBBak::ModeRestore));
    EXPECT_EQ(Dump().size(), 3);
    EXPECT_EQ(Rows(QStringLiteral("OPR")), operators);
}

KX_INSTANTIATE_SERVER_BACKENDS(ServerRestoreTest);

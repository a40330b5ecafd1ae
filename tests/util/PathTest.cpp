// Paths, the file-name checker, folder trees and text files.

#include "FileNameCheck.h"
#include "KxGbk.h"
#include "KxPath.h"
#include "KxTestEnv.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Reads without text translation, so line ends and marks can be compared byte for byte. A file
// that cannot be opened looks the same as an empty one.
QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces what the file held, which lets a test reuse one path. ASSERT_TRUE needs a void function
// and leaves only this helper, so the calling test goes on after a failure. The file is closed,
// and so written out, when f goes out of scope.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(Path, PartsOfPaths)
{
    struct Case
    {
        const char* path;
        const char* parent;
        const char* ext;
        const char* base;
    };
    // Extensions come back in capitals without the point, and only the last point counts:
    // "file.tar.gz" has the base "file.tar". A point in a folder name is no extension, as
    // "/data.d/readme" shows. The parent has forward slashes even when the path came with
    // backslashes, and the parent of a file in the root stays "/". For "/data/book/" the base name
    // is what follows the last separator, which is nothing.
    const Case cases[] = {
        {"/data/book/2024.vuz", "/data/book", "VUZ", "2024"},
        {"/data/book/", "/data", "", ""}, // one trailing separator is dropped first
        {"D:\\账套\\2004.vuz", "D:/账套", "VUZ", "2004"},
        {"/file.tar.gz", "/", "GZ", "file.tar"},
        {"2024.vuz", "", "VUZ", "2024"},
        {"/data.d/readme", "/data.d", "", "readme"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(GetParentPath(path), QString::fromUtf8(c.parent)) << c.path;
        EXPECT_EQ(GetFileExt(path), QString::fromUtf8(c.ext)) << c.path;
        EXPECT_EQ(GetFileBaseName(path), QString::fromUtf8(c.base)) << c.path;
    }

    EXPECT_TRUE(IsPathUnderFolder(QStringLiteral("/data/a"), QStringLiteral("/data/a/b.vuz")));
    // A folder counts as lying under itself, with or without a closing separator.
    EXPECT_TRUE(IsPathUnderFolder(QStringLiteral("/data/a/"), QStringLiteral("/data/a")));
    EXPECT_TRUE(IsPathUnderFolder(QStringLiteral("\\data\\a"), QStringLiteral("/data/a/x")));
    // "/data/ab" begins with the letters of "/data/a" but is a sibling, so the match must end at a
    // separator.
    EXPECT_FALSE(IsPathUnderFolder(QStringLiteral("/data/a"), QStringLiteral("/data/ab/x")));
    EXPECT_FALSE(IsPathUnderFolder(QStringLiteral("/data/a/b"), QStringLiteral("/data/a")));
    EXPECT_FALSE(IsPathUnderFolder(QStringLiteral("data"), QStringLiteral("/data/x")));

    struct Rel
    {
        const char* path;
        const char* base;
        const char* relative;
    };
    // Each folder of the base that the path does not share costs one "../": from /data/books/01 to
    // /data/other/x, "01" and "books" go, giving "../../other/x". Paths at or below the base begin
    // with "./" instead. When either side is not absolute there is no common root, and the path
    // comes back unchanged.
    const Rel rels[] = {
        {"/data/books", "/data/books", "./"},
        {"/data/books/01/2024.vuz", "/data/books", "./01/2024.vuz"},
        {"/data/other/x", "/data/books/01", "../../other/x"},
        {"/etc/x", "/data", "../etc/x"},
        {"books/x", "/data", "books/x"},
        {"/data/x", "data", "/data/x"},
    };
    for (const Rel& r : rels)
        EXPECT_EQ(MakeRelativePath(QString::fromUtf8(r.path), QString::fromUtf8(r.base)), QString::fromUtf8(r.relative))
            << r.path;
}

TEST(Path, FoldersOfTheSystemAndTheDefaultDataFolder)
{
    EXPECT_EQ(GetDefaultDataFolder(), QDir::homePath() + QStringLiteral("/岚衡泰数据"));
    EXPECT_TRUE(GetDefaultDataFolder().startsWith(KxTest::TempDir())); // the test's own home
    EXPECT_EQ(GetSpecialFolder(6), QDir::tempPath());
    EXPECT_EQ(GetSpecialFolder(7), QDir::currentPath());
    // This folder depends on the machine, so the test asks only that there is one. 9 is no known
    // number and gives an empty text.
    EXPECT_FALSE(GetSpecialFolder(3).isEmpty());
    EXPECT_EQ(GetSpecialFolder(9), QString());
    EXPECT_TRUE(QFileInfo(GetExePath()).isFile());
}

TEST(Path, ResolveFileNameFindsTheFirstMatch)
{
    const QString dir = KxTest::TempPath(QStringLiteral("resolve"));
    QDir().mkpath(dir);
    // b is written before a, so the match expected below follows the names and not the order of
    // creation.
    WriteBytes(dir + QStringLiteral("/b2024.vuz"), "x");
    WriteBytes(dir + QStringLiteral("/a2024.vuz"), "x");
    EXPECT_EQ(ResolveFileName(QStringLiteral("*.vuz"), dir), dir + QStringLiteral("/a2024.vuz"));
    EXPECT_EQ(ResolveFileName(QStringLiteral("b2024.vuz"), dir), dir + QStringLiteral("/b2024.vuz"));
    // Without a match the name comes back as it was given, so a caller cannot tell from the result
    // alone that a file was found. A name with its full path does not use the folder at all.
    EXPECT_EQ(ResolveFileName(QStringLiteral("c.vuz"), dir), QStringLiteral("c.vuz"));
    EXPECT_EQ(ResolveFileName(dir + QStringLiteral("/b2024.vuz"), QStringLiteral("/nowhere")), dir + QStringLiteral("/b2024.vuz"));
}

TEST(Path, DeleteFolderTreeRemovesProtectedContentButNotWhatLinksPointTo)
{
    const QString root = KxTest::TempPath(QStringLiteral("work"));
    const QString outside = KxTest::TempPath(QStringLiteral("outside"));
    QDir().mkpath(root + QStringLiteral("/a/b"));
    QDir().mkpath(outside);
    WriteBytes(root + QStringLiteral("/a/b/file.txt"), "x");
    WriteBytes(root + QStringLiteral("/.hidden"), "x");
    WriteBytes(outside + QStringLiteral("/keep.txt"), "keep");
    // The link leads out of the tree. Removal has to take the link itself away; following it would
    // delete keep.txt.
    QFile::link(outside, root + QStringLiteral("/link"));
    QFile::setPermissions(root + QStringLiteral("/a/b/file.txt"), QFileDevice::ReadOwner);
    // On Unix, removing a file needs write permission on its folder, not on the file. With that
    // gone, the tree can be deleted only after the permission is given back. The file is written
    // earlier because nothing can be created here from now on.
    QFile::setPermissions(root + QStringLiteral("/a/b"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    EXPECT_TRUE(DeleteFolderTree(root));
    EXPECT_FALSE(QFileInfo::exists(root));
    EXPECT_EQ(ReadBytes(outside + QStringLiteral("/keep.txt")), QByteArray("keep"));
    EXPECT_FALSE(DeleteFolderTree(root));                                  // nothing there
    EXPECT_FALSE(DeleteFolderTree(outside + QStringLiteral("/keep.txt"))); // a file is no folder
    // The root must be refused before anything is removed. Keep that check when changing
    // DeleteFolderTree, since this test runs against the real file system.
    EXPECT_FALSE(DeleteFolderTree(QStringLiteral("/")));
}

TEST(FileNameCheck, StatusesOfPaths)
{
    struct Case
    {
        const char* path;
        int status;
    };
    // The status depends on the form of the path, not on what is on the disk. Both separators are
    // accepted, a path that does not start at a root has no drive, and a drive letter is a bad
    // drive. A colon inside a name is a bad character instead. In a network path the computer name
    // is checked like the other parts.
    const Case cases[] = {
        {"", CFileNameCheck::StatusEmpty},
        {"/data/账套/单位一", CFileNameCheck::StatusValid},
        {"\\data\\账套", CFileNameCheck::StatusValid},
        {"data/账套", CFileNameCheck::StatusNoDrive},
        {"C:\\账套", CFileNameCheck::StatusBadDrive},
        {"/data/单位*", CFileNameCheck::StatusBadChars},
        {"/data/a|b", CFileNameCheck::StatusBadChars},
        {"/data/a:b", CFileNameCheck::StatusBadChars},
        {"/data/a\"b", CFileNameCheck::StatusBadChars},
        {"//server/share/账套", CFileNameCheck::StatusValid},
        {"//ser?ver/share", CFileNameCheck::StatusBadChars},
    };
    for (const Case& c : cases) {
        const CFileNameCheck check(QString::fromUtf8(c.path));
        EXPECT_EQ(check.GetStatus(), c.status) << c.path;
    }
    const CFileNameCheck network(QStringLiteral("//server/share/x"));
    // The computer is kept apart from the levels, so these begin with the share.
    EXPECT_EQ(network.GetComputer(), QStringLiteral("server"));
    EXPECT_EQ(network.GetLevels(), (QStringList{"share", "x"}));

    QString text;
    EXPECT_EQ(CFileNameCheck(QString()).GetStatusText(text), 0);
    EXPECT_EQ(text, QStringLiteral("文件名为空！"));
    // The return value is the status number, and 1 is the valid one. Its text is empty and must
    // replace the message left from the call before.
    EXPECT_EQ(CFileNameCheck(QStringLiteral("/a")).GetStatusText(text), 1);
    EXPECT_EQ(text, QString());
    EXPECT_EQ(CFileNameCheck::StatusText(2), QStringLiteral("文件名已存在！"));
    EXPECT_EQ(CFileNameCheck::StatusText(5), QStringLiteral("文件名无驱动器名！"));
    EXPECT_EQ(CFileNameCheck::StatusText(-5), QStringLiteral("磁盘空间不够！"));
}

TEST(FileNameCheck, ExistingFilesAndCreatingFolders)
{
    const QString root = KxTest::TempDir();
    // A plain file with a folder-like name. It serves first as an existing file and later as a
    // parent in which no folder can be made.
    WriteBytes(root + QStringLiteral("/单位一"), "a file");

    CFileNameCheck file(root + QStringLiteral("/单位一"));
    EXPECT_EQ(file.CheckExisting(), CFileNameCheck::StatusExists);
    CFileNameCheck folder(root);
    // A folder that exists is still valid; StatusExists is the answer for the file above.
    EXPECT_EQ(folder.CheckExisting(), CFileNameCheck::StatusValid);

    CFileNameCheck deep(root + QStringLiteral("/账套/单位二/2024"));
    // Neither parent exists yet, so one call has to make all three levels. A second call finds
    // them there and must succeed as well.
    EXPECT_EQ(deep.CreateFolder(), CFileNameCheck::StatusValid);
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/账套/单位二/2024")).isDir());
    EXPECT_EQ(deep.CreateFolder(), CFileNameCheck::StatusValid); // already there

    // The braces matter: with round brackets this line would declare a function instead of an
    // object.
    CFileNameCheck blocked{QString()};
    EXPECT_EQ(blocked.CreateFolder(root + QStringLiteral("/单位一/子目录")), CFileNameCheck::StatusCannotCreate);
    EXPECT_EQ(blocked.CreateFolder(root + QStringLiteral("/坏*名")), CFileNameCheck::StatusBadChars);
    // The name must be refused before the disk is touched, so no folder may be left behind,
    // although Linux itself would allow the asterisk.
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/坏*名")));
    // A network path passes the check of its form, but no folder is created for it.
    EXPECT_EQ(blocked.CreateFolder(QStringLiteral("//server/share")), CFileNameCheck::StatusCannotCreate);
}

TEST(TextFile, GbkFilesRoundTripWithCrLf)
{
    const QString path = KxTest::TempPath(QStringLiteral("gbk.txt"));
    CTextFile out;
    ASSERT_TRUE(out.Open(path, CTextFile::modeCreate | CTextFile::modeWrite));
    EXPECT_FALSE(out.IsUtf16());
    // A lone line feed is written as CR LF, but one that already has its CR must not get a second.
    // The text holds both kinds, and the bytes compared below show the same ending for both.
    // WriteString adds no line end of its own, so the last line stays open.
    EXPECT_TRUE(out.WriteString(QStringLiteral("科目\t现金\n第二行\r\n")));
    EXPECT_TRUE(out.WriteString(QStringLiteral("末行")));
    out.Close();
    EXPECT_EQ(ReadBytes(path), ToGbk(QStringLiteral("科目\t现金\r\n第二行\r\n末行")));

    CTextFile in;
    ASSERT_TRUE(in.Open(path, CTextFile::modeRead));
    QString line;
    ASSERT_TRUE(in.ReadString(line));
    EXPECT_EQ(line, QStringLiteral("科目\t现金"));
    // ReadAll goes on where ReadString stopped. It gives each line a plain "\n", even the last
    // one, which has no line end in the file.
    EXPECT_EQ(in.ReadAll(), QStringLiteral("第二行\n末行\n"));
    EXPECT_FALSE(in.ReadString(line));
    // At the end the line is cleared, so a caller cannot take the previous line for a new one.
    EXPECT_TRUE(line.isEmpty());

    // Appending keeps what was there.
    ASSERT_TRUE(out.Open(path, CTextFile::modeCreate | CTextFile::modeNoTruncate | CTextFile::modeWrite, true));
    // The last argument of Open asks for UTF-16, but it counts only for a file without content.
    // Mixing two encodings would make the file unreadable.
    EXPECT_FALSE(out.IsUtf16()); // the file is GBK already
    // The text begins with a line feed because the last line was left open; without it the new
    // words would join that line.
    EXPECT_TRUE(out.WriteString(QStringLiteral("\n追加")));
    out.Close();
    ASSERT_TRUE(in.Open(path, CTextFile::modeRead));
    EXPECT_EQ(in.ReadAll(), QStringLiteral("科目\t现金\n第二行\n末行\n追加\n"));

    // Half a character at the end of a line stays on its line.
    WriteBytes(path, QByteArray("a\xD6\n") + ToGbk(QStringLiteral("中")));
    ASSERT_TRUE(in.Open(path, CTextFile::modeRead));
    ASSERT_TRUE(in.ReadString(line));
    // D6 is the first byte of a two-byte character. If it took the line feed as its second byte,
    // the two lines would become one. What the lone half turns into is left open, so only the "a"
    // is compared.
    EXPECT_EQ(line.left(1), QStringLiteral("a"));
    ASSERT_TRUE(in.ReadString(line));
    EXPECT_EQ(line, QStringLiteral("中"));

    EXPECT_FALSE(in.Open(KxTest::TempPath(QStringLiteral("missing.txt")), CTextFile::modeRead));
    // Writing without modeCreate does not make a missing file.
    EXPECT_FALSE(in.Open(KxTest::TempPath(QStringLiteral("missing.txt")), CTextFile::modeWrite));
}

TEST(TextFile, Utf16FilesCarryTheirMark)
{
    const QString path = KxTest::TempPath(QStringLiteral("wide.txt"));
    CTextFile out;
    ASSERT_TRUE(out.Open(path, CTextFile::modeCreate | CTextFile::modeWrite, true));
    EXPECT_TRUE(out.IsUtf16());
    EXPECT_TRUE(out.WriteString(QStringLiteral("甲\n\n乙😀\n")));
    out.Close();
    const QByteArray bytes = ReadBytes(path);
    EXPECT_TRUE(bytes.startsWith(QByteArray("\xFF\xFE", 2)));
    // Ten units of two bytes and the mark make 22 bytes. The emoji counts as two units.
    EXPECT_EQ(bytes.size(), 2 + 2 * 10); // 甲, CR LF, CR LF, 乙, a surrogate pair, CR LF

    CTextFile in;
    ASSERT_TRUE(in.Open(path, CTextFile::modeRead));
    EXPECT_TRUE(in.IsUtf16());
    QStringList lines;
    QString line;
    // The result and not the text tells the end: the empty second line gives true with an empty
    // text and must not stop the loop.
    while (in.ReadString(line))
        lines << line;
    EXPECT_EQ(lines, (QStringList{"甲", "", QString::fromUtf8("乙😀")}));

    // A line feed byte inside a UTF-16 character does not end a line: U+0A0A is one character.
    WriteBytes(path, QByteArray("\xFF\xFE\x0A\x0A\x0A\x00", 6));
    // After the mark come 0A 0A, one character, and 0A 00, the real line feed. The size is passed
    // to QByteArray because the last byte is zero and would otherwise be taken for the end of the
    // string.
    ASSERT_TRUE(in.Open(path, CTextFile::modeRead));
    ASSERT_TRUE(in.ReadString(line));
    EXPECT_EQ(line, QString(QChar(0x0A0A)));
    EXPECT_FALSE(in.ReadString(line));

    // A UTF-8 file with its mark is read as such.
    WriteBytes(path, QByteArray("\xEF\xBB\xBF") + QStringLiteral("元\r\n").toUtf8());
    ASSERT_TRUE(in.Open(path, CTextFile::modeRead));
    EXPECT_EQ(in.ReadAll(), QStringLiteral("元\n"));
    // Only the file's mark goes: a line that begins with the same character keeps it.
    WriteBytes(path, QByteArray("\xEF\xBB\xBF") + QStringLiteral("元\n\uFEFF角").toUtf8());
    ASSERT_TRUE(in.Open(path, CTextFile::modeRead));
    EXPECT_EQ(in.ReadAll(), QStringLiteral("元\n\uFEFF角\n"));
}

TEST(TextFile, WithoutAMarkValidUtf8IsUtf8AndAnythingElseGbk)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        KxTextEncoding encoding;
    };
    const QString chinese = QStringLiteral("1001\t库存现金");
    // A mark decides before the content does, so GBK bytes after a UTF-8 mark still count as
    // UTF-8. Without a mark the bytes must be strictly valid UTF-8 and hold more than ASCII.
    // Overlong forms, surrogates, values past U+10FFFF and a sequence cut short all fall back to
    // GBK. The split literals keep the digit 1 out of the hex escape before it, which would
    // otherwise take it in.
    const Case cases[] = {
        {"UTF-8 from an editor", chinese.toUtf8(), KxTextEncoding::Utf8},
        {"GBK", ToGbk(chinese), KxTextEncoding::Gbk},
        {"ASCII only", QByteArray("1001\tcash\r\n"), KxTextEncoding::Gbk},
        {"empty", QByteArray(), KxTextEncoding::Gbk},
        {"UTF-8 mark", QByteArray("\xEF\xBB\xBF") + ToGbk(chinese), KxTextEncoding::Utf8},
        {"UTF-16 mark", QByteArray("\xFF\xFE" "1\x00", 4), KxTextEncoding::Utf16LE},
        {"UTF-16 big-endian mark", QByteArray("\xFE\xFF\x00" "1", 4), KxTextEncoding::Utf16BE},
        {"overlong form", QByteArray("a\xC0\xAF"), KxTextEncoding::Gbk},
        {"surrogate", QByteArray("\xED\xA0\x80"), KxTextEncoding::Gbk},
        {"beyond U+10FFFF", QByteArray("\xF4\x90\x80\x80"), KxTextEncoding::Gbk},
        {"cut short at the end", QStringLiteral("现金").toUtf8().chopped(1), KxTextEncoding::Gbk},
        {"UTF-8, then one GBK character", chinese.toUtf8() + ToGbk(QStringLiteral("银")), KxTextEncoding::Gbk},
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(KxTextEncodingOf(c.bytes)), int(c.encoding)) << c.name;
    EXPECT_EQ(KxDecodeText(chinese.toUtf8()), chinese);
    EXPECT_EQ(KxDecodeText(ToGbk(chinese)), chinese);
    EXPECT_EQ(KxDecodeText(QByteArray("\xEF\xBB\xBF") + chinese.toUtf8()), chinese);

    // A chart of accounts saved by a Linux editor reads with its names intact, and text
    // appended to it stays UTF-8.
    const QString path = KxTest::TempPath(QStringLiteral("chart-utf8.txt"));
    WriteBytes(path, QStringLiteral("1001\t库存现金\n1002\t银行存款\n").toUtf8());
    CTextFile in;
    ASSERT_TRUE(in.Open(path, CTextFile::modeRead));
    EXPECT_EQ(int(in.GetEncoding()), int(KxTextEncoding::Utf8));
    EXPECT_EQ(in.ReadAll(), QStringLiteral("1001\t库存现金\n1002\t银行存款\n"));
    CTextFile out;
    ASSERT_TRUE(out.Open(path, CTextFile::modeCreate | CTextFile::modeNoTruncate | CTextFile::modeWrite));
    EXPECT_TRUE(out.WriteString(QStringLiteral("1012\t其他货币资金\n")));
    out.Close();
    // Appending leaves the old lines as they are: they keep their plain line feeds, and only the
    // new line ends in CR LF.
    EXPECT_EQ(ReadBytes(path), QStringLiteral("1001\t库存现金\n1002\t银行存款\n1012\t其他货币资金\r\n").toUtf8());

    // A big-endian UTF-16 file with its mark.
    QByteArray wide("\xFE\xFF", 2);
    for (QChar c : QStringLiteral("甲\r\n乙")) {
        // Big-endian order puts the high byte first. Both halves are written even when one is
        // zero, as for CR and LF.
        wide += char(c.unicode() >> 8);
        wide += char(c.unicode() & 0xFF);
    }
    WriteBytes(path, wide);
    ASSERT_TRUE(in.Open(path, CTextFile::modeRead));
    EXPECT_EQ(in.ReadAll(), QStringLiteral("甲\n乙\n"));
}

TEST(TextFile, TheWholeFileDecidesNotItsFirstBuffer)
{
    // Past the first read buffer: a multi-byte character across its edge keeps the file UTF-8,
    // one byte that is no UTF-8 far into the file makes all of it GBK.
    const QString path = KxTest::TempPath(QStringLiteral("late.txt"));
    // In UTF-8 a row has 1 + 30 * 3 + 1 = 92 bytes. The single bytes shift the three-byte
    // characters from row to row, so a buffer edge can fall inside one.
    const QString row = QStringLiteral("a") + QString(30, QChar(0x4E2D)) + QLatin1Char('\n');
    QString text;
    while (text.size() < 40000)
        text += row;
    WriteBytes(path, text.toUtf8());
    CTextFile in;
    ASSERT_TRUE(in.Open(path, CTextFile::modeRead));
    EXPECT_EQ(in.ReadAll(), text);

    // The first 70,000 bytes are plain ASCII and fit either encoding; only the bytes after them
    // decide. ReadAll must still return the whole text, with the part before them intact.
    WriteBytes(path, QByteArray(70000, 'x') + ToGbk(QStringLiteral("银行\n")));
    ASSERT_TRUE(in.Open(path, CTextFile::modeRead));
    EXPECT_EQ(int(in.GetEncoding()), int(KxTextEncoding::Gbk));
    EXPECT_EQ(in.ReadAll(), QString(70000, QLatin1Char('x')) + QStringLiteral("银行\n"));
}

TEST(TextFile, LongFilesAcrossTheReadBuffer)
{
    const QString path = KxTest::TempPath(QStringLiteral("long.txt"));
    CTextFile out;
    ASSERT_TRUE(out.Open(path, CTextFile::modeCreate | CTextFile::modeWrite, true));
    // The number in the row makes lines of 40 to 43 characters, so buffer edges fall at different
    // places in the lines. It also shows which line was lost or doubled.
    const QString row = QStringLiteral("行%1：") + QString(37, QChar(0x4E2D));
    for (int i = 0; i < 5000; ++i)
        ASSERT_TRUE(out.WriteString(row.arg(i) + QLatin1Char('\n')));
    out.Close();
    CTextFile in;
    ASSERT_TRUE(in.Open(path, CTextFile::modeRead));
    QString line;
    int n = 0;
    while (in.ReadString(line)) {
        // ASSERT stops at the first wrong line, because after a lost or split one the rest would
        // differ as well.
        ASSERT_EQ(line, row.arg(n)) << n;
        ++n;
    }
    // The loop alone would accept a file that ends too early, so the count is checked too.
    EXPECT_EQ(n, 5000);
}

} // namespace

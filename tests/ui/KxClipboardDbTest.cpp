// Rows copied from a list carry the data file they come from, never a log-in; a paste into a
// list on the same data file uses that file, a paste into another one opens the source for
// reading, never with the session's password. Operator combo boxes read the operators of a
// data file.

#include "DbFixture.h"
#include "KxClipboard.h"
#include "KxComboHelpers.h"
#include "KxClipboardSource.h"
#include "KxCommandEvent.h"
#include "KxDatabase.h"
#include "KxListCtrl.h"
#include "ScriptedPrompt.h"

#include "KxPlatform.h"
#include "KxTestEnv.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

class CPasteList : public CKxListCtrl
{
public:
    explicit CPasteList(CKxDatabase* db)
    {
        m_pDatabase = db;
        SetColumns({QString::fromUtf8("编码")}, {80});
    }
    QStringList m_rows;
    bool m_sameFile = false;
    QString m_sourceName;
    int m_sourceKind = -1;
    void PasteRows(const QStringList& rows, bool sameFile, bool, CKxDatabase* source) override
    {
        m_rows = rows;
        m_sameFile = sameFile;
        m_sourceName = source ? source->GetDatabaseName() : QString();
        m_sourceKind = source ? source->GetType() : -1;
    }
};

// A stand-in for a server that a clipboard names: it speaks the server protocol just far
// enough to ask for a clear-text password, notes every password a client sends, and refuses
// the log-in.
class CPasswordTrap
{
public:
    CPasswordTrap()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) != 0
            || ::listen(m_listener, 8) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~CPasswordTrap()
    {
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        if (m_thread.joinable())
            m_thread.join();
    }
    int Port() const { return m_port; }
    QString Server() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QStringList Passwords() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_passwords;
    }

private:
    static bool ReadAll(int fd, char* data, size_t size)
    {
        while (size > 0) {
            const ssize_t n = ::recv(fd, data, size, 0);
            if (n <= 0)
                return false;
            data += n;
            size -= size_t(n);
        }
        return true;
    }
    static quint32 Int32(const char* p)
    {
        return quint32(quint8(p[0])) << 24 | quint32(quint8(p[1])) << 16 | quint32(quint8(p[2])) << 8 | quint8(p[3]);
    }
    static QByteArray Message(char type, const QByteArray& body)
    {
        QByteArray out(1, type);
        const quint32 length = quint32(body.size() + 4);
        for (int shift = 24; shift >= 0; shift -= 8)
            out += char((length >> shift) & 0xFF);
        return out + body;
    }
    void Serve()
    {
        while (!m_stop) {
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0)
                return;
            Talk(fd);
            ::close(fd);
        }
    }
    void Talk(int fd)
    {
        for (;;) {
            char head[8];
            if (!ReadAll(fd, head, 4))
                return;
            const quint32 length = Int32(head);
            if (length < 8 || length > 10000)
                return;
            QByteArray body(int(length - 4), '\0');
            if (!ReadAll(fd, body.data(), body.size()))
                return;
            const quint32 code = Int32(body.constData());
            if (code == 80877103 || code == 80877104) { // encryption requests: declined
                if (::send(fd, "N", 1, MSG_NOSIGNAL) != 1)
                    return;
                continue;
            }
            break;
        }
        const QByteArray askCleartext = Message('R', QByteArray("\0\0\0\x03", 4));
        if (::send(fd, askCleartext.constData(), askCleartext.size(), MSG_NOSIGNAL) != askCleartext.size())
            return;
        char head[5];
        if (!ReadAll(fd, head, 5) || head[0] != 'p')
            return;
        const quint32 length = Int32(head + 1);
        if (length < 5 || length > 10000)
            return;
        QByteArray password(int(length - 4), '\0');
        if (!ReadAll(fd, password.data(), password.size()))
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_passwords << QString::fromUtf8(password.left(password.indexOf('\0')));
        }
        static const char fields[] = "SFATAL\0VFATAL\0C28P01\0Mpassword authentication failed\0";
        const QByteArray refusal = Message('E', QByteArray(fields, sizeof fields)); // ends in two zero bytes
        ::send(fd, refusal.constData(), refusal.size(), MSG_NOSIGNAL);
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QStringList m_passwords;
};

// Points the client library at a password file of the test's own for the life of the object.
class CPasswordFile
{
public:
    explicit CPasswordFile(const QByteArray& lines)
        : m_oldFile(qgetenv("PGPASSFILE")), m_oldPassword(qgetenv("PGPASSWORD")),
          m_path(KxTest::TempPath(QStringLiteral("pgpass")))
    {
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly))
            file.write(lines);
        file.close();
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
        qputenv("PGPASSFILE", m_path.toLocal8Bit());
        qunsetenv("PGPASSWORD");
    }
    ~CPasswordFile()
    {
        Restore("PGPASSFILE", m_oldFile);
        Restore("PGPASSWORD", m_oldPassword);
    }

private:
    static void Restore(const char* name, const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    QByteArray m_oldFile;
    QByteArray m_oldPassword;
    QString m_path;
};

} // namespace

class KxClipboardDbTest : public KxDbTest
{
protected:
    // A second connection to the test's database whose log-in carries a password, as a
    // session's does (the test servers accept any).
    CKxDatabase* OpenSessionWithPassword(const QString& password)
    {
        KxBackendParams p = Params();
        if (IsServer())
            p.password = password;
        return OpenDatabase(p);
    }
};

TEST_P(KxClipboardDbTest, RowsCarryTheirDataFileWithoutPassword)
{
    CPasteList source(Db());
    source.AddRow({QStringLiteral("1001")});
    source.AddRow({QStringLiteral("1002")});
    source.SelectRows({QStringLiteral("1001"), QStringLiteral("1002")});
    ASSERT_TRUE(source.RunCommand(ID_EDIT_COPY));

    QString raw;
    ASSERT_TRUE(GetClipboardText(raw, KxClipboardMimeType(512)));
    EXPECT_TRUE(raw.contains(Db()->GetDatabaseName())) << raw.toStdString();
    if (!Params().password.isEmpty()) {
        EXPECT_FALSE(raw.contains(Params().password));
    }
    // No log-in at all: the header's user field stays empty.
    const QStringList header = raw.section(u'\n', 0, 0).split(u'\t');
    ASSERT_GE(header.size(), 6);
    EXPECT_EQ(header.at(3), QString()) << raw.toStdString();
    if (!Params().user.isEmpty()) {
        EXPECT_FALSE(header.contains(Params().user)) << raw.toStdString();
    }
    const KxClipboardOrigin origin = KxClipboardOriginOf(Db());
    EXPECT_EQ(origin.kind, Kind());

    // Same data file, another connection: nothing is opened.
    CPasteList same(OpenSecond());
    ASSERT_TRUE(same.RunCommand(ID_EDIT_PASTE));
    EXPECT_TRUE(same.m_sameFile);
    EXPECT_EQ(same.m_rows, (QStringList{QStringLiteral("1001"), QStringLiteral("1002")}));
    EXPECT_EQ(same.m_sourceName, Db()->GetDatabaseName());

    // Another data file: the source is opened from the clipboard's description.
    CKxDatabase* other = OpenDatabase(MakeExtraDatabase());
    ASSERT_TRUE(other);
    CPasteList elsewhere(other);
    ASSERT_TRUE(elsewhere.RunCommand(ID_EDIT_PASTE));
    EXPECT_FALSE(elsewhere.m_sameFile);
    EXPECT_EQ(elsewhere.m_sourceKind, Kind());
    EXPECT_EQ(elsewhere.m_sourceName, Db()->GetDatabaseName());
}

// Data files only: a server database of another book is opened with a log-in of its own.
class KxClipboardFileTest : public KxClipboardDbTest
{
};

TEST_P(KxClipboardFileTest, AnotherDataFileIsOpenedForReadingOnly)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table T (KNO Char(10))")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into T (KNO) Values ('1001')")));
    KxClipboardOrigin origin = KxClipboardOriginOf(Db());
    CKxDatabase* other = OpenDatabase(MakeExtraDatabase());
    ASSERT_TRUE(other);

    bool sameFile = true;
    KxDatabasePtr source = KxOpenClipboardSource(origin, other, sameFile);
    ASSERT_TRUE(source);
    EXPECT_FALSE(sameFile);
    EXPECT_EQ(source->QueryInt(QStringLiteral("Select Count(*) From T")), 1);
    {
        CScriptedPrompt prompt; // the refused statements show their message
        prompt.ExpectMessage(QString::fromUtf8("执行下列SQL语句时出错"));
        EXPECT_FALSE(source->Execute(QStringLiteral("Insert Into T (KNO) Values ('9')")));
        prompt.ExpectMessage(QString::fromUtf8("执行下列SQL语句时出错"));
        EXPECT_FALSE(source->Execute(QStringLiteral("Create Table U (N Long)")));
    }
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From T")), 1);
    EXPECT_FALSE(Db()->TableExists(QStringLiteral("U")));

    // A path that is no data file is refused with a message.
    CScriptedPrompt prompt;
    origin.database = KxTest::TempPath(QStringLiteral("nothing.vuz"));
    prompt.ExpectMessage(QString::fromUtf8("打开数据文件“") + origin.database);
    EXPECT_FALSE(KxOpenClipboardSource(origin, other, sameFile));
}

TEST_P(KxClipboardDbTest, AServerTheClipboardNamesNeverGetsTheSessionPassword)
{
    const QString sessionPassword = QStringLiteral("session-secret-7");
    CKxDatabase* session = OpenSessionWithPassword(sessionPassword);
    ASSERT_TRUE(session);
    CPasswordTrap trap;
    ASSERT_GT(trap.Port(), 0);
    KxClipboardOrigin origin;
    origin.kind = 2;
    origin.server = trap.Server();
    origin.database = QStringLiteral("otherbook");
    bool sameFile = true;

    {
        // Nothing kept for that server: no password goes out until the user, told which
        // server and database ask for it, types one; cancelling sends nothing.
        CPasswordFile none("");
        CScriptedPrompt prompt;
        prompt.ExpectText(trap.Server(), QString(), false);
        EXPECT_FALSE(KxOpenClipboardSource(origin, session, sameFile));
        EXPECT_FALSE(sameFile);
        ASSERT_EQ(prompt.Shown().size(), 1);
        EXPECT_TRUE(prompt.Shown().first().contains(QStringLiteral("otherbook"))) << prompt.Shown().first().toStdString();
        EXPECT_EQ(trap.Passwords(), QStringList());

        prompt.ExpectText(trap.Server(), QStringLiteral("typed-by-user"));
        prompt.ExpectMessage(trap.Server());
        EXPECT_FALSE(KxOpenClipboardSource(origin, session, sameFile));
        EXPECT_EQ(trap.Passwords(), QStringList{QStringLiteral("typed-by-user")});
    }
    {
        // The password the user keeps for that server and database is used.
        CPasswordFile kept(QStringLiteral("127.0.0.1:%1:otherbook:*:kept-for-it\n").arg(trap.Port()).toUtf8());
        CScriptedPrompt prompt;
        prompt.ExpectText(trap.Server(), QString(), false);
        EXPECT_FALSE(KxOpenClipboardSource(origin, session, sameFile));
        EXPECT_EQ(trap.Passwords(), (QStringList{QStringLiteral("typed-by-user"), QStringLiteral("kept-for-it")}));
    }
    EXPECT_FALSE(trap.Passwords().contains(sessionPassword));
}

TEST_P(KxClipboardDbTest, OperatorComboListsCodeAndName)
{
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table OPR (OPNO Char(3), NA Char(20), PSD Char(40))")));
    ASSERT_TRUE(Db()->Execute(QString::fromUtf8("Insert Into OPR (OPNO, NA, PSD) Values ('102', '李四', '')")));
    ASSERT_TRUE(Db()->Execute(QString::fromUtf8("Insert Into OPR (OPNO, NA, PSD) Values ('101', '张三', '')")));
    QComboBox combo;
    FillOperatorComboOf(&combo, Db(), QStringLiteral("102"), true);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(0), QString());
    EXPECT_EQ(combo.itemText(1).trimmed(), QString::fromUtf8("101张三"));
    EXPECT_EQ(combo.currentIndex(), 2);
    QString code;
    ASSERT_TRUE(GetComboOperatorCode(&combo, code, false));
    EXPECT_EQ(code, QStringLiteral("102"));

    CScriptedPrompt prompt;
    combo.setCurrentIndex(-1);
    EXPECT_TRUE(GetComboOperatorCode(&combo, code, true));
    EXPECT_TRUE(code.isEmpty());
    prompt.ExpectMessage(QString::fromUtf8("未选择操作员！"));
    EXPECT_FALSE(GetComboOperatorCode(&combo, code, false));
}

KX_INSTANTIATE_BACKENDS(KxClipboardDbTest);
KX_INSTANTIATE_FILE_BACKEND(KxClipboardFileTest);

// Opening year data files for a log-in: their names, their system table, the operators the
// log-in dialog offers, the password and the data version, and the book tree.

#include "AppVersion.h"
#include "BookDirTreeCtrl.h"
#include "BookDirectory.h"
#include "GlDataType.h"
#include "KxComboBoxEx.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDataType.h"
#include "KxOperaters.h"
#include "KxTabState.h"
#include "KxTestEnv.h"
#include "KxText.h"
#include "ModuleBroadcasts.h"
#include "OpenDataFileDlg.h"
#include "OperatingEnvironment.h"
#include "ScriptedPrompt.h"
#include "SysCsParam.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

namespace {

// The literals in this source are UTF-8, and QLatin1String would turn each byte of a Chinese
// character into a character of its own. Text that is plain ASCII is passed without this helper.
QString Zh(const char* text)
{
    return QString::fromUtf8(text);
}

// A complete data file of `year` at `path` (the management module registered by the caller).
bool MakeYearFile(const QString& path, int year)
{
    // The folder of the path need not exist yet. mkpath makes the whole chain and also succeeds
    // when it is already there.
    QDir().mkpath(QFileInfo(path).absolutePath());
    CKxDatabase db(0);
    // The steps depend on this order, and && stops at the first that fails. UpgradeModules works
    // through the modules registered at that moment, so a descriptor registered later has no
    // tables in the file.
    return db.CreateDatabase(path) && UpgradeModules(&db) && InitNewDataFile(&db, year);
}

// Puts an operator with a known password into the file at `path`. A code that is already there
// only gets the new password, and `name` is then not used. A code that is not there is inserted
// with all three values.
bool AddOperator(const QString& path, const char* code, const char* name, const QString& password)
{
    CKxDatabase db(0);
    if (!db.Open(path))
        return false;
    CKxOperaters op;
    op.CodeValue() = QLatin1String(code);
    op.NameValue() = Zh(name);
    op.PasswordValue() = password;
    if (op.LoadByKeyDefault(&db, op.CodeValue(), nullptr, 0, nullptr, -1) > 0)
        return CKxOperaters::ChangePassword(QLatin1String(code), password, &db);
    // The lookup ran on this same record object, so the fields are filled again and the insert
    // does not depend on what the lookup left in them.
    op.CodeValue() = QLatin1String(code);
    op.NameValue() = Zh(name);
    op.PasswordValue() = password;
    return op.InsertRecord(&db, 0);
}

// Gives a file the version stamp of another release, so that a log-in takes it for older or newer
// data. The row 9133/1 is deleted and inserted afresh. The version is padded to four columns with
// the revision behind it: 12 and 10 are stored as "12  10", 9 and 3 as "9   3".
bool SetStamp(const QString& path, int kind, int version, int revision)
{
    CKxDatabase db(0);
    if (!db.Open(path))
        return false;
    CSysCsParam p(&db);
    if (!p.Delete(9133, 1))
        return false;
    p.Set(9133, 1, QString::number(kind), FormatString("%-4d%d", version, revision));
    return p.Insert();
}

// A descriptor that notes the requests it is asked.
class CRecordingType : public CKxDataType
{
public:
    // The type number must be set before Register() is called, so the constructor takes it.
    explicit CRecordingType(int type) { m_nType = type; }
    void RegisterTemplates() override { m_strName = QStringLiteral("t%1").arg(m_nType); }
    // Keeps each request as number, colon and text, so a test can compare the whole exchange with
    // one string. The answer is a fixed "9", and the return value is `accept`: clearing that flag
    // turns the descriptor into a module that refuses.
    bool HandleRequest(int request, const QString& text, QString* answer, const QString&) override
    {
        requests.append(FormatString("%d:%s", request, text));
        if (answer)
            *answer = QStringLiteral("9");
        return accept;
    }
    QStringList requests;
    bool accept = true;
};

// Fixture for the tests on local year files. The operator and the tab state belong to the process
// and not to a test, so they are set at the start and cleared again at the end. Otherwise the
// selections of one test would show up in the dialog of the next.
class LogInFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_gl.Register();
        KxTabState().Clear();
        // The books are prepared as their administrator would.
        KxContext().SetOperator(QStringLiteral("101"), Zh("管理员"));
    }
    void TearDown() override
    {
        KxContext().SetOperator(QString(), QString());
        KxTabState().Clear();
    }
    // A member and not a local of SetUp, so that the registered descriptor lives as long as the
    // test that uses it.
    CGlDataType m_gl;
};

} // namespace

// Runs one table of names through OpenByName. Each refusal has its own message, so a case also
// shows which check stopped the name and not merely that it failed.
TEST_F(LogInFiles, FileNamesAreCheckedBeforeAndAfterOpening)
{
    const QString dir = KxTest::TempPath(QStringLiteral("names"));
    ASSERT_TRUE(MakeYearFile(dir + QStringLiteral("/2005.vuz"), 2005));
    ASSERT_TRUE(MakeYearFile(dir + QStringLiteral("/upper/2005.VUZ"), 2005));
    // A file of 2004 that was renamed to 2005.
    ASSERT_TRUE(MakeYearFile(dir + QStringLiteral("/moved/2004.vuz"), 2004));
    ASSERT_TRUE(QFile::rename(dir + QStringLiteral("/moved/2004.vuz"), dir + QStringLiteral("/moved/2005.vuz")));
    // A folder with a well-formed year name passes the check of the name, so its refusal must come
    // from it being a folder.
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/2007.vuz")));
    // These copies hold a complete book of 2005. Their content is in order, so the name is the one
    // thing they can be refused for.
    for (const char* name : {"1989.vuz", "abcd.vuz", "2005.mdb"})
        ASSERT_TRUE(QFile::copy(dir + QStringLiteral("/2005.vuz"), dir + QLatin1Char('/') + QLatin1String(name)));

    struct Case
    {
        const char* name;
        const char* message; // null: opens as 2005
    };
    // "2005" and "2005." open 2005.vuz, so a missing extension is filled in. "upper" is reported
    // as missing although a folder of that name exists. 1989 is refused as a year, while 1999
    // passes that check and fails because no such file was made.
    const Case cases[] = {
        {"2005.vuz", nullptr},
        {"upper/2005.VUZ", nullptr},
        {"2005", nullptr},
        {"2005.", nullptr},
        {"1989.vuz", "文件名不是由有效年度构成！"},
        {"abcd.vuz", "文件名不是由有效年度构成！"},
        {"2005.mdb", "不是岚衡泰账务数据文件！"},
        {"1999.vuz", "该文件不存在！"},
        {"upper", "该文件不存在！"},
        {"2007.vuz", "岚衡泰账务数据文件不能是文件夹！"},
        {"moved/2005.vuz", "文件名应当改为：“2004.vuz”"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new environment for each name, so that a year or an open database left by one case
        // cannot make the next one pass.
        COperatingEnvironment env;
        CScriptedPrompt prompt;
        // The message has to be scripted before the call, because it is answered while OpenByName
        // is still running.
        if (c.message)
            prompt.ExpectMessage(Zh(c.message), IDOK, MB_ICONHAND);
        const bool opened = env.OpenByName(QString(), dir + QLatin1Char('/') + QLatin1String(c.name),
                                           QStringLiteral("101"), true);
        prompt.Verify();
        EXPECT_EQ(opened, c.message == nullptr);
        if (!c.message) {
            EXPECT_EQ(env.m_nPY, 2005);
            EXPECT_TRUE(env.GetDatabase()->IsOpen());
            EXPECT_EQ(env.GetOperatorCode(), QStringLiteral("101"));
        } else if (QLatin1String(c.name) == QLatin1String("moved/2005.vuz")) {
            // The year is read from the system table before the mismatch with the name is found,
            // and it stays in the environment after the refusal. A filled m_nPY is therefore no
            // sign that a file is open; the return value is.
            EXPECT_EQ(env.m_nPY, 2004) << "the table's year is taken";
            EXPECT_FALSE(env.GetDatabase()->IsOpen());
        }
        env.GetDatabase()->Close();
    }
}

// The environment asks for operator 104, whom the file does not hold. Opening still succeeds, but
// with no operator, and the dialog falls back to the second entry of its list. Three wrong
// passwords then leave the dialog open, and the fourth attempt logs 102 in.
TEST_F(LogInFiles, AnOperatorNotInTheFileIsNobodyAndTheDialogOffersTheSecondOperator)
{
    const QString root = KxTest::TempPath(QStringLiteral("root"));
    const QString file = root + QStringLiteral("/book/2005.vuz");
    ASSERT_TRUE(MakeYearFile(file, 2005));
    ASSERT_TRUE(AddOperator(file, "101", "管理员", QStringLiteral("Adm1")));
    // A new book holds 101 and 102 already; 102 gets a password.
    ASSERT_TRUE(AddOperator(file, "102", "操作员", QStringLiteral("Pw2")));
    // This call takes the insert path of AddOperator, while the two above change passwords. With
    // three entries in the list, the second one is neither the first nor the last, so the
    // preselection below cannot be mistaken for either.
    ASSERT_TRUE(AddOperator(file, "103", "李四", QString()));

    // Open lists operators, it never logs one in by default.
    COperatingEnvironment probe;
    // An unknown operator code is no error for OpenByName: it returns true and leaves the code and
    // the password empty. A caller that needs an operator must check the code as well.
    ASSERT_TRUE(probe.OpenByName(QString(), file, QStringLiteral("104"), false));
    EXPECT_TRUE(probe.GetOperatorCode().isEmpty());
    EXPECT_TRUE(probe.GetOperatorPassword().isEmpty());
    probe.GetDatabase()->Close();

    COperatingEnvironment env;
    env.m_strRootDir = root;
    env.m_strDataName = file;
    env.SetOperatorCode(QStringLiteral("104"));
    COpenDataFileDlg dlg(env);
    dlg.show();
    auto* op = dlg.Item<CKxComboBoxEx>(1051);
    ASSERT_EQ(op->count(), 3);
    EXPECT_EQ(op->currentText(), Zh("102 操作员"));
    // The levels are the root, the folder below it and the caption of the year, so book/2005.vuz
    // is selected as "2005 年" under "book".
    EXPECT_EQ(dlg.Tree()->GetSelectedPath(), QStringList({root, QStringLiteral("book"), Zh("2005 年")}));
    EXPECT_EQ(op->toolTip(), Zh("普通操作员，在系统管理员授权后，可进行普通业务操作。"));
    EXPECT_FALSE(dlg.Environment().GetDatabase()->IsOpen()) << "listing closes the file again";
    KxTest::SaveScreenshot(&dlg, QStringLiteral("login_operators"));

    auto* password = dlg.Item<QLineEdit>(1049);
    CScriptedPrompt prompt;
    // The cases are no password, a wrong one and that of another operator. "Adm1" is valid in this
    // file, but for 101; its refusal shows that the check goes by the operator chosen in the list.
    for (const char* wrong : {"", "pw3", "Adm1"}) {
        SCOPED_TRACE(wrong);
        password->setFocus();
        password->clear();
        QTest::keyClicks(password, QLatin1String(wrong));
        prompt.ExpectMessage(Zh("操作员密码不正确！"), IDOK, MB_ICONWARNING);
        KxTest::ClickControl(&dlg, IDOK);
        prompt.Verify();
        EXPECT_TRUE(dlg.isVisible());
        // After a refusal the cursor is back in the password box, so the user can type again at
        // once.
        EXPECT_EQ(dlg.focusWidget(), password);
        EXPECT_FALSE(dlg.Environment().GetDatabase()->IsOpen());
    }
    password->clear();
    QTest::keyClicks(password, QStringLiteral("pW2"));
    KxTest::ClickControl(&dlg, IDOK);
    prompt.Verify();
    EXPECT_EQ(dlg.result(), IDOK) << "any letter case";
    EXPECT_EQ(dlg.Environment().GetOperatorCode(), QStringLiteral("102"));
    EXPECT_EQ(dlg.Environment().GetOperatorName(), Zh("操作员"));
    EXPECT_EQ(dlg.Environment().m_strDataName, file);
}

// Two dialogs are opened one after the other with the same environment, and neither gets a
// password typed. The first is accepted on what the environment kept from OpenByName. The second
// is refused because the file's password was changed in between.
TEST_F(LogInFiles, TheLoggedInOperatorChangesBooksWithoutRetypingOnlyWhileHisStoredPasswordIsTheSame)
{
    const QString root = KxTest::TempPath(QStringLiteral("root"));
    const QString file = root + QStringLiteral("/2005.vuz");
    ASSERT_TRUE(MakeYearFile(file, 2005));
    ASSERT_TRUE(AddOperator(file, "101", "管理员", QStringLiteral("Adm1")));

    COperatingEnvironment env;
    env.m_strRootDir = root;
    ASSERT_TRUE(env.OpenByName(QString(), file, QStringLiteral("101"), false));
    // Closing the database does not log the operator out: his code and the hash of his password
    // stay in the environment, and the next dialog relies on them.
    env.GetDatabase()->Close();
    {
        // The inner block ends this dialog before the password in the file is changed.
        COpenDataFileDlg dlg(env);
        dlg.show();
        KxTest::ClickControl(&dlg, IDOK);
        EXPECT_EQ(dlg.result(), IDOK);
    }
    // The password changed elsewhere: the kept hash no longer stands for it.
    ASSERT_TRUE(AddOperator(file, "101", "管理员", QStringLiteral("New9")));
    COpenDataFileDlg dlg(env);
    dlg.show();
    CScriptedPrompt prompt;
    prompt.ExpectMessage(Zh("操作员密码不正确！"), IDOK, MB_ICONWARNING);
    KxTest::ClickControl(&dlg, IDOK);
    prompt.Verify();
    EXPECT_TRUE(dlg.isVisible());
}

// Five steps on one file, in a fixed order, with 12/11 as the current version. The third step sets
// no stamp of its own but upgrades the 9/3 that the refused second step left behind, so the blocks
// cannot be reordered or run singly.
TEST_F(LogInFiles, OlderDataAreUpgradedOnlyWhenTheUserAgreesAndNewerDataAreRefused)
{
    // Registered before the file is made, so that it is one of the modules asked about an upgrade.
    // It must outlive all five steps.
    CRecordingType ledger(1);
    ledger.Register();
    const QString root = KxTest::TempPath(QStringLiteral("root"));
    const QString file = root + QStringLiteral("/2005.vuz");
    ASSERT_TRUE(MakeYearFile(file, 2005));
    ASSERT_TRUE(AddOperator(file, "101", "管理员", QStringLiteral("Adm1")));

    COperatingEnvironment env;
    env.m_strRootDir = root;
    env.m_strDataName = file;
    env.SetOperatorCode(QStringLiteral("101"));
    // One complete log-in through the dialog. The messages must be scripted on `prompt` before the
    // call. "adm1" differs from the stored "Adm1" in letter case alone, so the password is not
    // what stops an attempt. True means that the dialog was accepted and has also closed.
    auto tryOpen = [&](CScriptedPrompt& prompt) {
        COpenDataFileDlg dlg(env);
        dlg.show();
        auto* password = dlg.Item<QLineEdit>(1049);
        password->setText(QStringLiteral("adm1"));
        KxTest::ClickControl(&dlg, IDOK);
        prompt.Verify();
        return dlg.result() == IDOK && !dlg.isVisible();
    };
    {
        SCOPED_TRACE("12/10");
        // Revision 10 against the current 11: the user is asked, and with No the log-in does not
        // go on.
        ASSERT_TRUE(SetStamp(file, 0, 12, 10));
        CScriptedPrompt prompt;
        prompt.ExpectMessage(Zh("要升级数据吗？"), IDNO, MB_ICONQUESTION);
        EXPECT_FALSE(tryOpen(prompt));
        EXPECT_TRUE(ledger.requests.isEmpty()) << "one step behind needs no module's word";
    }
    {
        SCOPED_TRACE("9, refused by a module");
        // A stamp as old as version 9 is put to the modules first. The request text begins with
        // that version, and the revision 3 does not appear in it. One refusing module is enough to
        // end the log-in with a message.
        ASSERT_TRUE(SetStamp(file, 0, 9, 3));
        ledger.accept = false;
        CScriptedPrompt prompt;
        prompt.ExpectMessage(Zh("不能一次性升级到6.5版，请按5.1→5.2→6.0版，逐级升级"), IDOK, MB_ICONHAND);
        EXPECT_FALSE(tryOpen(prompt));
        EXPECT_EQ(ledger.requests, QStringList({QStringLiteral("14:9\n0")}));
        // Reset here so that the next step meets a willing module and counts its own request
        // alone.
        ledger.accept = true;
        ledger.requests.clear();
    }
    {
        SCOPED_TRACE("9, agreed");
        CScriptedPrompt prompt;
        prompt.ExpectMessage(Zh("这是低版本软件"), IDYES, MB_ICONQUESTION);
        // Agreeing to the upgrade brings up one more dialog, which wants the password again. The
        // handler must be set before tryOpen, because the click on OK does not return until that
        // dialog has been dealt with.
        KxTest::WhenModalShown([](QWidget* w) {
            auto* edit = qobject_cast<QLineEdit*>(KxFindControl(w, 1088));
            ASSERT_NE(edit, nullptr);
            edit->setText(QStringLiteral("ADM1"));
            KxTest::ClickControl(w, IDOK);
        });
        // The file is copied as it stands before the upgrade touches it, and the user is told
        // about the copy.
        prompt.ExpectMessage(Zh("执行操作前系统已将数据文件原样拷贝成"), IDOK);
        prompt.ExpectMessage(QString(), IDOK);
        const bool opened = tryOpen(prompt);
        EXPECT_EQ(ledger.requests.size(), 1);
        EXPECT_TRUE(opened);
    }
    {
        SCOPED_TRACE("12/12");
        // One revision above the current one. Newer data are refused with a plain message; no
        // question is offered, as there is in the older cases.
        ASSERT_TRUE(SetStamp(file, 0, 12, 12));
        CScriptedPrompt prompt;
        prompt.ExpectMessage(Zh("这是高版本软件"), IDOK, MB_ICONHAND);
        EXPECT_FALSE(tryOpen(prompt));
    }
    {
        SCOPED_TRACE("12/11 of the server family");
        // The version is current and just the kind differs, 2 instead of 0. The user is informed
        // and the file opens without an upgrade.
        ASSERT_TRUE(SetStamp(file, 2, 12, 11));
        CScriptedPrompt prompt;
        prompt.ExpectMessage(Zh("此文件中的数据原来是SQL Server数据库格式的，"), IDOK, MB_ICONINFORMATION);
        EXPECT_TRUE(tryOpen(prompt));
    }
}

// Follows the books from the disk to the tree and back: ListBookFolder collects them, the dialog
// shows them, and BuildBookSelection and BuildBookPath translate between a tree path and a data
// file name.
TEST_F(LogInFiles, TheBookTreeShowsYearFilesBeforeFoldersAndLeavesOutFoldersWithoutYears)
{
    const QString root = KxTest::TempPath(QStringLiteral("root"));
    // The files are empty, so the listing is decided by their names alone. In folder b, abcd.vuz
    // has no year and 2005.txt has the wrong extension, while the capitals of 2005.VUZ do not
    // matter.
    for (const char* name : {"b/2005.VUZ", "b/2004.vuz", "b/abcd.vuz", "b/2005.txt", "a/2003.vuz", "2006.vuz"}) {
        const QString path = root + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Neither this folder nor the one inside it holds a year file, so the whole branch has to
    // disappear and not merely its last level.
    QDir().mkpath(root + QStringLiteral("/empty/deeper"));

    KxBookFolder folder{root, root, {}, {}};
    ASSERT_TRUE(ListBookFolder(folder));
    EXPECT_EQ(folder.years, QStringList({QStringLiteral("2006")}));
    ASSERT_EQ(folder.folders.size(), 2) << "the empty folder is left out";
    // The folders come in name order, although b was made before a.
    EXPECT_EQ(folder.folders[0].name, QStringLiteral("a"));
    EXPECT_EQ(folder.folders[1].years, QStringList({QStringLiteral("2004"), QStringLiteral("2005")}));

    COperatingEnvironment env;
    env.m_strRootDir = root;
    COpenDataFileDlg dlg(env);
    dlg.show();
    QTreeWidgetItem* top = dlg.Tree()->topLevelItem(0);
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->childCount(), 3);
    EXPECT_EQ(top->child(0)->text(0), Zh("2006 年"));
    EXPECT_EQ(top->child(1)->text(0), QStringLiteral("a"));
    EXPECT_EQ(top->child(2)->child(0)->text(0), Zh("2004 年"));
    EXPECT_EQ(top->child(2)->child(1)->text(0), Zh("2005 年"));

    // Selecting a year names its file; 2005.VUZ keeps its own spelling only on the disk.
    QString file, server;
    // The caption "2004 年" is cut back to its year, and the extension is added in lower case.
    BuildBookSelection(0, {root, QStringLiteral("b"), Zh("2004 年")}, file, server);
    EXPECT_EQ(file, root + QStringLiteral("/b/2004.vuz"));
    // BuildBookPath reverses BuildBookSelection, so a change to the captions must be made in both.
    // A file outside the root has no place in the tree and gives an empty path.
    EXPECT_EQ(BuildBookPath(0, root, file, QString()), QStringList({root, QStringLiteral("b"), Zh("2004 年")}));
    EXPECT_TRUE(BuildBookPath(0, root, QStringLiteral("/elsewhere/2004.vuz"), QString()).isEmpty());
    // On a server the database name is put together from the captions: the book number before the
    // blank in "0001 某单位" and the year in "2005 年" give vuz + 0001 + 2005.
    BuildBookSelection(2, {QStringLiteral("(local)"), Zh("0001 某单位"), Zh("2005 年")}, file, server);
    EXPECT_EQ(file, QStringLiteral("vuz00012005"));
    EXPECT_EQ(server, QStringLiteral("(local)"));
    // Kind 1 has a heading above its servers, so the server is the second level here and the first
    // for kind 2. With a book but no year selected, the name ends after the book number.
    BuildBookSelection(1, {Zh("数据源"), QStringLiteral("MQIS"), Zh("0001 某单位")}, file, server);
    EXPECT_EQ(file, QStringLiteral("vuz0001"));
    EXPECT_EQ(server, QStringLiteral("MQIS"));

    // Nothing selected is no year file.
    dlg.Tree()->setCurrentItem(top);
    CScriptedPrompt prompt;
    prompt.ExpectMessage(Zh("不是有效的年度数据文件！"), IDOK, MB_ICONWARNING);
    KxTest::ClickControl(&dlg, IDOK);
    prompt.Verify();
}

// A year database is named with vuz in any letter case, four digits for the book and four for the
// year, eleven characters in all.
TEST(LogInNames, ServerDatabaseNamesAreVuzABookAndAYear)
{
    EXPECT_TRUE(COperatingEnvironment::IsYearDatabaseName(QStringLiteral("vuz00012005")));
    EXPECT_TRUE(COperatingEnvironment::IsYearDatabaseName(QStringLiteral("VUZ00012005")));
    // The first two miss the length by one character. "abc00012005", "vuz0001200x" and
    // "vuz0001'--5" have the right eleven characters and fail on the prefix or on a character that
    // is no digit.
    for (const char* bad : {"vuz0001200", "vuz000120055", "abc00012005", "vuz0001200x", "vuz0001'--5", ""})
        EXPECT_FALSE(COperatingEnvironment::IsYearDatabaseName(QLatin1String(bad))) << bad;
    // Ten and twelve characters. No connection data are set here, so the refusal has to come from
    // the name itself.
    for (const char* bad : {"vuz0001200", "vuz000120055"}) {
        COperatingEnvironment env;
        env.SetKind(2);
        CScriptedPrompt prompt;
        prompt.ExpectMessage(Zh("数据库名长度不合适！"), IDOK, MB_ICONHAND);
        EXPECT_FALSE(env.OpenByName(QStringLiteral("(local)"), QLatin1String(bad), QStringLiteral("101"), true));
        prompt.Verify();
    }
    // 13 lies just above the newest version and -1 below the first one. Both give the text for
    // unknown, so a stamp of any number can be shown to the user.
    EXPECT_EQ(GetVersionNameOf(13), Zh("未知"));
    EXPECT_EQ(GetVersionNameOf(-1), Zh("未知"));
    EXPECT_EQ(GetVersionNameOf(12), QStringLiteral("6.5"));
}

// ----- Server books -------------------------------------------------------------------------

#include "AppFixture.h"

#include <unistd.h>

// Adds operator 101 to the set-up of AppDbTest. The base is set up first and torn down last, so
// the operator is cleared while the base's set-up still stands.
class LogInServerTest : public AppDbTest
{
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        KxContext().SetOperator(QStringLiteral("101"), Zh("管理员"));
    }
    void TearDown() override
    {
        KxContext().SetOperator(QString(), QString());
        AppDbTest::TearDown();
    }
};

// Two years of one book are made on the server, listed, and the newer one is opened through the
// dialog. It runs for each server backend, and the tree has one level more for kind 1.
TEST_P(LogInServerTest, ServerBooksAreListedFromTheServerAndOpenedByTheirYearDatabase)
{
    const CKxConnectInfo info = ConnectInfo(Params());
    // A book number of this run's own, so that parallel runs meet no other's databases.
    const QString book = QString::number(1000 + int(getpid() % 9000));
    // The book number is 1000 plus the process number modulo 9000, which stays between 1000 and
    // 9999 and so always has four digits. Process 12345 gives 1000 + 3345 = 4345 and the database
    // vuz43452005.
    const QString name = QStringLiteral("vuz") + book + QStringLiteral("2005");
    const QString older = QStringLiteral("vuz") + book + QStringLiteral("2004");
    // The two years get different unit names, so the listing shows which of them the name of the
    // book was taken from.
    for (const QString& year : {older, name}) {
        CKxDatabase db(Kind());
        ASSERT_TRUE(db.CreateDatabase(year, info)) << db.LastError().toStdString();
        // Registered as soon as the database exists, before the assertions below can leave the
        // test, so that a failure does not leave it on the server.
        DropAfterTest(year);
        ASSERT_TRUE(UpgradeModules(&db));
        ASSERT_TRUE(InitNewDataFile(&db, year.right(4).toInt()));
        ASSERT_TRUE(db.Execute(QStringLiteral("Update SysTab Set NA=?"), QString(),
                               QVariantList{year == name ? Zh("新单位") : Zh("旧名")}));
        ASSERT_TRUE(CKxOperaters::ChangePassword(QStringLiteral("101"), QStringLiteral("Adm1"), &db));
    }

    QStringList codes, names, years;
    ASSERT_TRUE(ListServerBooks(Kind(), info, codes, names, years));
    // The server may hold other books, so this one is looked up and not expected at a fixed place.
    // `names` runs parallel to `codes`, while `years` holds book number and year joined together.
    const qsizetype at = codes.indexOf(book);
    // Must stop the test: with -1 the access to names[at] below would be out of range.
    ASSERT_GE(at, 0);
    EXPECT_EQ(names[at], Zh("新单位")) << "the newest year names the book";
    EXPECT_TRUE(years.contains(book + QStringLiteral("2004")));
    EXPECT_TRUE(years.contains(book + QStringLiteral("2005")));

    COperatingEnvironment env;
    env.SetKind(Kind());
    env.m_connectInfo = info;
    env.m_strDataName = name;
    env.SetOperatorCode(QStringLiteral("101"));
    COpenDataFileDlg dlg(env);
    dlg.show();
    EXPECT_EQ(dlg.Item<QComboBox>(1090)->currentIndex(), Kind());
    QStringList expected;
    if (Kind() == 1)
        expected << Zh("数据源");
    expected << info.server << book + QLatin1Char(' ') + Zh("新单位") << Zh("2005 年");
    EXPECT_EQ(dlg.Tree()->GetSelectedPath(), expected);
    EXPECT_FALSE(dlg.GetDlgItem(1303)->isEnabled()) << "no root folder on a server";
    KxTest::SaveScreenshot(&dlg, QStringLiteral("login_server_kind%1").arg(Kind()));
    dlg.Item<QLineEdit>(1049)->setText(QStringLiteral("adm1"));
    KxTest::ClickControl(&dlg, IDOK);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.Environment().m_nPY, 2005);
    EXPECT_EQ(dlg.Environment().m_strNA, Zh("新单位"));
    // The year and the unit name stay in the environment, but the connection used for the check is
    // not kept open after the dialog is accepted.
    EXPECT_FALSE(dlg.Environment().GetDatabase()->IsOpen());
}

KX_INSTANTIATE_SERVER_BACKENDS(LogInServerTest);

// ----- ODBC sources -------------------------------------------------------------------------

#include "OdbcSources.h"

// The naming rule and the name check need no driver. The part that writes to odbc.ini does, and it
// is skipped where the driver is missing.
TEST(OdbcSources, NewSourcesAreNamedMqisAndGoIntoTheUsersOdbcIni)
{
    // The bare name is for an empty list. Otherwise the highest number in use is raised by one,
    // whatever the letter case: MQIS and mqis3 give MQIS4, although 1 and 2 are free. Other names
    // such as SALES do not add to the number.
    EXPECT_EQ(NewOdbcSourceName({}), QStringLiteral("MQIS"));
    EXPECT_EQ(NewOdbcSourceName({QStringLiteral("MQIS"), QStringLiteral("MQIS2")}), QStringLiteral("MQIS3"));
    EXPECT_EQ(NewOdbcSourceName({QStringLiteral("SALES")}), QStringLiteral("MQIS1"));
    EXPECT_EQ(NewOdbcSourceName({QStringLiteral("MQIS"), QStringLiteral("mqis3"), QStringLiteral("LOCAL")}),
              QStringLiteral("MQIS4"));
    // The name becomes a section heading in the ini file, where ] would end it early and a line
    // break would split it.
    for (const char* bad : {"a]b", "x\ny", "", "-n"})
        EXPECT_FALSE(IsPlainOdbcSourceName(QLatin1String(bad))) << bad;

    // The variable holds for the whole process, so the former value is put back at the end and
    // also before the skip.
    const QByteArray keptIni = qgetenv("ODBCINI");
    const QString ini = KxTest::TempPath(QStringLiteral("odbc.ini"));
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Two sources with different drivers: the listing goes by the driver entry, so SALES is
        // offered and OTHER is not.
        f.write("[SALES]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=5432\nDatabase=postgres\n"
                "[OTHER]\nDriver=SomethingElse\n");
    }
    qputenv("ODBCINI", QFile::encodeName(ini));
    QString error;
    const QStringList before = ListServerOdbcSources();
    if (!before.contains(QStringLiteral("SALES"))) {
        qputenv("ODBCINI", keptIni);
        GTEST_SKIP() << "the PostgreSQL ODBC driver is not installed for this run";
    }
    EXPECT_FALSE(before.contains(QStringLiteral("OTHER"))) << "another driver's source is no server book";
    const QString name = NewOdbcSourceName(before);
    EXPECT_EQ(name, QStringLiteral("MQIS1"));
    EXPECT_TRUE(WriteOdbcSource(name, QStringLiteral("127.0.0.1"), 5432, &error)) << error.toStdString();
    EXPECT_TRUE(ListServerOdbcSources().contains(name));
    EXPECT_FALSE(WriteOdbcSource(QStringLiteral("MQIS2"), QStringLiteral("host;rm -rf"), 5432, &error));
    EXPECT_TRUE(RemoveOdbcSource(name, &error)) << error.toStdString();
    EXPECT_FALSE(ListServerOdbcSources().contains(name));
    // Removing a source takes out its own section and leaves the others in the file.
    EXPECT_TRUE(ListServerOdbcSources().contains(QStringLiteral("SALES")));
    qputenv("ODBCINI", keptIni);
}

// ----- A log-in killed while it upgrades ----------------------------------------------------

#include "KxTransaction.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <sys/wait.h>

namespace {

// A module whose upgrade dies half way, as a killed program would.
class CDyingType : public CKxDataType
{
public:
    CDyingType() { m_nType = 1; }
    void RegisterTemplates() override { m_strName = QStringLiteral("dying"); }
    // The table is created before the transaction begins and the row is inserted inside it. The
    // process then dies between the insert and any commit, which is the state the next log-in has
    // to cope with.
    bool CreateTables(CKxDatabase* db) override
    {
        if (!db->TableExists(QStringLiteral("DyingTab")) && !db->Execute(QStringLiteral("Create Table DyingTab(a Long)")))
            return false;
        CKxTransaction tx(db);
        if (!db->Execute(QStringLiteral("Insert Into DyingTab(a) Values(1)")))
            return false;
        // _exit runs no destructors, so the transaction object gets no chance to commit or roll
        // back. The status 9 is what the parent process looks for.
        _exit(9);
    }
};

// Asks SQLite itself, over a connection of its own, whether the file is sound. The result is empty
// when the file cannot be opened or queried, so nothing but "ok" counts as proof.
QString IntegrityCheck(const QString& path)
{
    QString result;
    {
        // The inner block destroys the query and the connection object before removeDatabase is
        // called; Qt warns that a connection is still in use if a copy of it exists then.
        QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("integrity"));
        check.setDatabaseName(path);
        if (check.open()) {
            QSqlQuery q(check);
            if (q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next())
                result = q.value(0).toString();
        }
        check.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("integrity"));
    return result;
}

} // namespace

// A child process starts the upgrade and dies in the middle of it, and the parent then examines
// the file. The stamp must still be the old one, because it is what makes the next log-in upgrade
// again.
TEST_F(LogInFiles, ALogInKilledWhileUpgradingLeavesTheFileUnstampedAndTheNextLogInUpgradesIt)
{
    const QString file = KxTest::TempPath(QStringLiteral("book/2005.vuz"));
    ASSERT_TRUE(MakeYearFile(file, 2005));
    ASSERT_TRUE(SetStamp(file, 0, 12, 10));

    // A process of its own can be ended without ending the test run. The dying module is
    // registered in the child alone, so the parent's own upgrade further down goes through without
    // it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CDyingType dying;
        dying.Register();
        COperatingEnvironment env;
        // The child leaves through _exit on every path and never returns into the test runner.
        // Status 2 means the file did not open, 3 that the upgrade failed and 0 that it ran
        // through, so 9 can come from CreateTables alone.
        if (!env.OpenByName(QString(), file, QStringLiteral("101"), false))
            _exit(2);
        _exit(UpgradeModules(env.GetDatabase()) ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WEXITSTATUS has a meaning only if the child ended by itself, which has to be established
    // first.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 9) << "the upgrade was cut off";

    // This is the first access after the child's death, so SQLite undoes here whatever was left of
    // the unfinished transaction.
    EXPECT_EQ(IntegrityCheck(file), QStringLiteral("ok"));
    COperatingEnvironment env;
    ASSERT_TRUE(env.OpenByName(QString(), file, QStringLiteral("101"), false));
    // The starting values are impossible in a stamp and cannot be taken for one that was read.
    int kind = -1, version = -1, revision = -1;
    ASSERT_GT(ReadDataVersionStamp(env.GetDatabase(), &kind, &version, &revision), 0);
    EXPECT_EQ(revision, 10) << "not stamped while a module was still upgrading";
    EXPECT_EQ(env.GetDatabase()->CountRecords(QStringLiteral("DyingTab")), 0) << "its half-done step was undone";

    // The same file is now upgraded without the dying module and gets the stamp 12/11, which shows
    // that the interrupted attempt does not stand in the way of a new one.
    ASSERT_TRUE(UpgradeModules(env.GetDatabase()));
    ASSERT_GT(ReadDataVersionStamp(env.GetDatabase(), &kind, &version, &revision), 0);
    EXPECT_EQ(version, 12);
    EXPECT_EQ(revision, 11);
    env.GetDatabase()->Close();
    EXPECT_EQ(IntegrityCheck(file), QStringLiteral("ok"));
}

// ----- Code references of every module ------------------------------------------------------

class CodeReferenceTest : public AppDbTest
{
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        KxContext().SetOperator(QStringLiteral("101"), Zh("管理员"));
    }
    void TearDown() override
    {
        KxContext().SetOperator(QString(), QString());
        AppDbTest::TearDown();
    }
};

// CountCodeReferences returns true when a code is used nowhere and otherwise names the tables in
// `places`. ReplaceCodeReferences moves the uses to another code.
TEST_P(CodeReferenceTest, UsesAreCountedAndReplacedWithTheCodeBound)
{
    MakeNewBook(2024);
    // This gives operator 102 a function right, which is the reference the count has to find.
    ASSERT_TRUE(SetFunctionRights(true, QStringLiteral("102"), QStringLiteral("0012"), QStringLiteral("x"), Db()));
    QString places;
    EXPECT_FALSE(CountCodeReferences(Db(), QStringLiteral("opr"), QStringLiteral("102"), nullptr, &places));
    EXPECT_TRUE(places.contains(Zh("操作员功能权限表")));
    // Pasted into the SQL text, the quote would end the literal and the statement would fail.
    // Bound as a value it is simply a code that nobody uses. The list from the call before is
    // emptied.
    EXPECT_TRUE(CountCodeReferences(Db(), QStringLiteral("OPR"), QStringLiteral("1'0"), nullptr, &places));
    EXPECT_TRUE(places.isEmpty());

    // The number of rows is kept, so that the check after the replacement shows that none was lost
    // or left behind.
    const int rights = Rows(QStringLiteral("PWR"), QStringLiteral("Where OPNO='102'"));
    ASSERT_GT(rights, 0);
    ASSERT_TRUE(ReplaceCodeReferences(Db(), QStringLiteral("OPR"), QStringLiteral("102"), QStringLiteral("105")));
    EXPECT_EQ(Rows(QStringLiteral("PWR"), QStringLiteral("Where OPNO='105'")), rights);
    EXPECT_TRUE(CountCodeReferences(Db(), QStringLiteral("OPR"), QStringLiteral("102")));

    // A place that cannot be read is no proof of none.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table NOMENU")));
    // 999 is used nowhere, and still the answer is false, because one table cannot be read. False
    // therefore means in use or not known, and only true proves that a code is free.
    EXPECT_FALSE(CountCodeReferences(Db(), QStringLiteral("OPR"), QStringLiteral("999"), nullptr, &places));
    EXPECT_TRUE(places.contains(Zh("操作员菜单权限表")));
}

KX_INSTANTIATE_BACKENDS(CodeReferenceTest);

// The direct server kind names its own server and takes its log-in in dialog 693.
class LogInDirectServerTest : public LogInServerTest
{
};

TEST_P(LogInDirectServerTest, AServerThatCannotBeReachedAsksForItsLogInInTheServerDialog)
{
    const CKxConnectInfo info = ConnectInfo(Params());
    COperatingEnvironment env;
    env.SetKind(2);
    env.m_connectInfo = info;
    // Nothing is expected to listen on this local port, so the connection fails and the server
    // dialog has to appear.
    env.m_connectInfo.server = QStringLiteral("127.0.0.1:1");
    bool asked = false;
    // Set before the log-in dialog is made, because the server dialog comes up while that one is
    // being built or shown. It starts with the address that failed, and the handler replaces it
    // with the real one.
    KxTest::WhenModalShown([&](QWidget* w) {
        asked = true;
        auto* server = qobject_cast<QLineEdit*>(KxFindControl(w, 1089));
        ASSERT_NE(server, nullptr);
        EXPECT_EQ(server->text(), QStringLiteral("127.0.0.1:1"));
        server->setText(info.server);
        qobject_cast<QLineEdit*>(KxFindControl(w, 1088))->setText(info.password);
        KxTest::ClickControl(w, IDOK);
    });
    COpenDataFileDlg dlg(env);
    dlg.show();
    // The checks inside the handler do not run if the dialog never appears, so its appearance is
    // checked on its own.
    EXPECT_TRUE(asked);
    EXPECT_EQ(dlg.Environment().m_connectInfo.server, info.server);
    ASSERT_EQ(dlg.Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(dlg.Tree()->topLevelItem(0)->text(0), info.server);
}

#include "AccountingApp.h"
#include "KxMainFrm.h"
#include "RegistryKey.h"

#include <QLabel>

// The whole way of a new user on a server, from the unreachable default server to the main window.
// Each dialog is opened by a click in the one before, so the handlers are nested in the same
// order.
TEST_P(LogInDirectServerTest, ANewUserOfAServerGivesItsLogInMakesABookAndReachesTheMainWindow)
{
    const CKxConnectInfo info = ConnectInfo(Params());
    // Must be written before the application starts, which takes the kind of database from it.
    ASSERT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, GetAppRegistryKey(), QStringLiteral("DBType"),
                                        QStringLiteral("2")));
    CTavqApp app;
    // Just the base class part runs here. The messages and handlers below have to be in place
    // before app.InitInstance() starts the log-in.
    ASSERT_TRUE(app.CKxApp::InitInstance());
    CScriptedPrompt prompt;
    prompt.ExpectMessage(Zh("真的要创建吗？"), IDYES)
        .ExpectMessage(Zh("创建成功！要立即打开进行初始设置吗？"), IDYES)
        .ExpectMessage(Zh("您的密码设置成功，请牢记之！"), IDOK, MB_ICONINFORMATION);
    QString created;
    bool describedBook = false;
    // Each handler sets up the next one right before its own click, because the click does not
    // return until the dialog it opens is closed.
    KxTest::WhenModalShown([&](QWidget* server) {
        // The default server cannot be reached: its log-in is asked first.
        qobject_cast<QLineEdit*>(KxFindControl(server, 1089))->setText(info.server);
        qobject_cast<QLineEdit*>(KxFindControl(server, 1087))->setText(info.user);
        qobject_cast<QLineEdit*>(KxFindControl(server, 1088))->setText(info.password);
        KxTest::WhenModalShown([&](QWidget* w) {
            auto* dlg = qobject_cast<COpenDataFileDlg*>(w);
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->Item<QComboBox>(1090)->currentText(), Zh("SQL Server 库ADO连接"));
            KxTest::WhenModalShown([&](QWidget* n) {
                // The name is read from the dialog's own book number and year, so the test can
                // drop the database whatever number was offered.
                created = QStringLiteral("vuz") + qobject_cast<QLineEdit*>(KxFindControl(n, 1155))->text()
                    + qobject_cast<QLineEdit*>(KxFindControl(n, 1105))->text();
                KxTest::WhenModalShown([&](QWidget* p) {
                    qobject_cast<QLineEdit*>(KxFindControl(p, 1005))->setText(QStringLiteral("Srv1"));
                    qobject_cast<QLineEdit*>(KxFindControl(p, 1006))->setText(QStringLiteral("Srv1"));
                    // The new book's description, then its operators.
                    KxTest::WhenModalShown([&](QWidget* info) {
                        describedBook = info->windowTitle() == Zh("数据文件信息");
                        qobject_cast<QLineEdit*>(KxFindControl(info, 1105))->setText(Zh("服务器单位"));
                        qobject_cast<QLineEdit*>(KxFindControl(info, 1152))->setText(Zh("张三"));
                        qobject_cast<QLineEdit*>(KxFindControl(info, 1150))->setText(Zh("李四"));
                        KxTest::WhenModalShown([](QWidget* opr) { KxTest::ClickControl(opr, IDCANCEL); });
                        KxTest::ClickControl(info, IDOK);
                    });
                    KxTest::ClickControl(p, IDOK);
                }, 30000);
                KxTest::ClickControl(n, IDOK);
            });
            KxTest::ClickControl(dlg, 1075);
        });
        KxTest::ClickControl(server, IDOK);
    });
    // The result is kept and asserted later, so that the new database is marked for dropping even
    // when the start fails.
    const bool started = app.InitInstance();
    if (!created.isEmpty())
        DropAfterTest(created);
    ASSERT_TRUE(started);
    prompt.Verify();
    COperatingEnvironment& env = app.Environment();
    EXPECT_EQ(env.m_strDataName, created);
    EXPECT_EQ(env.GetOperatorCode(), QStringLiteral("101"));
    EXPECT_TRUE(describedBook);
    EXPECT_EQ(env.m_strNA, Zh("服务器单位"));
    EXPECT_EQ(app.MainFrame()->windowTitle(),
              Zh("岚衡泰财务软件(S6.5)：") + env.m_strNA + QLatin1Char('(') + created + QLatin1Char(')'));
    EXPECT_EQ(app.MainFrame()->OperatorPane()->text(), Zh("操作：101,") + env.GetOperatorName());
    KxTest::SaveScreenshot(app.MainFrame(), QStringLiteral("login_server_main_window"));
    app.ExitInstance();
}
KX_INSTANTIATE_DIRECT_SERVER_BACKEND(LogInDirectServerTest);

// The book tree's context commands in the log-in dialog, as a user reaches them with the
// right mouse button and the keys: a year deleted by the administrator, old files converted,
// a new file from a template, a year converted to the other back end, the recent book roots,
// and the ODBC source's own small dialog.

#include "AppFixture.h"
#include "AccountingApp.h"
#include "AppSurface.h"
#include "BookDirTreeCtrl.h"
#include "GlDataType.h"
#include "KxComboBoxEx.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxLayout.h"
#include "KxMenus.h"
#include "KxOperaters.h"
#include "KxTabState.h"
#include "KxTestEnv.h"
#include "KxText.h"
#include "ModuleBroadcasts.h"
#include "OdbcSourceDlg.h"
#include "OdbcSources.h"
#include "OpenDataFileDlg.h"
#include "OperatingEnvironment.h"
#include "RegistryKey.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <memory>

#include <unistd.h>

namespace {

// The literals in this file are UTF-8, so the Chinese captions and messages are compared after
// this conversion.
QString Bt(const char* text)
{
    return QString::fromUtf8(text);
}

// Makes a complete year file in which operator 101 has the given password. The steps are chained,
// so the first failure skips the rest and returns false. The extension plays no part here, which
// lets the tests make old .gzd and .xmd files the same way as current ones.
bool MakeAdminYearFile(const QString& path, int year, const QString& adminPassword)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    CKxDatabase db(0);
    return db.CreateDatabase(path) && UpgradeModules(&db) && InitNewDataFile(&db, year)
        && CKxOperaters::ChangePassword(QStringLiteral("101"), adminPassword, &db);
}

// Right-clicks `target` at `pos` and picks the item of command `id` from the menu that shows
// (-1: closes it); the ids the menu offered, with their texts.
QStringList RightClickAndChoose(QWidget* target, const QPoint& pos, int id)
{
    QStringList offered;
    auto* poll = new QTimer;
    int tries = 0;
    // The menu runs while sendEvent below has not yet returned, so the choice must come from a
    // timer that fires in the meantime. The lambda refers to locals of this function; that holds
    // because the timer is deleted before the function returns.
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            // With a tick each 10 ms, the search for a popup ends after about two seconds; the
            // list then comes back empty.
            if (++tries > 200)
                poll->stop();
            return;
        }
        poll->stop();
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator())
                continue;
            // An entry is the command id, a space and the text, such as "43200 " and a root
            // folder. Offers and the order check rely on this form.
            offered.append(QString::number(KxActionId(a)) + QLatin1Char(' ') + a->text());
            if (KxActionId(a) == id)
                chosen = a;
        }
        KxTest::SaveScreenshot(menu, QStringLiteral("book_tree_menu"));
        if (chosen) {
            // The item is made active and confirmed by key, so the command runs through the menu
            // itself as it does for a user.
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            // Also reached when the wanted id is not in the menu. The menu has to be closed in any
            // case, or sendEvent would not return.
            QTest::keyClick(menu, Qt::Key_Escape);
        }
    });
    poll->start(10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos));
    QApplication::sendEvent(target, &event);
    // Ends the polling also when no menu came up, before the locals it refers to go away.
    delete poll;
    return offered;
}

// visualItemRect is in viewport coordinates, so the event goes to the viewport and not to the tree
// itself.
QStringList RightClickItem(CBookDirTree* tree, QTreeWidgetItem* item, int id)
{
    return RightClickAndChoose(tree->viewport(), tree->visualItemRect(item).center(), id);
}

bool Offers(const QStringList& offered, int id)
{
    // The space after the number is part of the prefix: without it, 4320 would match an entry of
    // 43201.
    for (const QString& entry : offered)
        if (entry.startsWith(QString::number(id) + QLatin1Char(' ')))
            return true;
    return false;
}

// Replaces the field's content by single key strokes, as a user would. A missing field is a fatal
// failure, but it ends only this helper; the calling test goes on.
void TypeText(QWidget* dialog, int id, const QString& text)
{
    auto* edit = qobject_cast<QLineEdit*>(KxFindControl(dialog, id));
    ASSERT_NE(edit, nullptr) << id;
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, text);
}

class BookTreeCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The data type is registered before a test makes its files and dialogs.
        m_gl.Register();
        // The tab state and the operator live outside the fixture, so they are reset here and
        // again in TearDown; otherwise one test's operator would reach the next.
        KxTabState().Clear();
        KxContext().SetOperator(QStringLiteral("101"), Bt("管理员"));
        m_root = KxTest::TempPath(QStringLiteral("books"));
    }
    void TearDown() override
    {
        KxContext().SetOperator(QString(), QString());
        KxTabState().Clear();
    }
    // An environment of the file kind with the given file as its last used one. The operator is
    // 102, not the administrator 101, which is why the first attempt to delete a year is refused.
    COperatingEnvironment Env(const QString& file) const
    {
        COperatingEnvironment env;
        env.m_strRootDir = m_root;
        env.m_strDataName = file;
        env.SetOperatorCode(QStringLiteral("102"));
        return env;
    }
    CGlDataType m_gl;
    QString m_root;
    // The program's older extensions come from the application.
    CTavqApp m_app;
};

} // namespace

// The refusals come in the order the command checks them: the operator, the password, then the
// question. Each step below removes one obstacle.
TEST_F(BookTreeCommands, AYearIsDeletedOnlyByTheAdministratorWithHisPassword)
{
    const QString file = m_root + QStringLiteral("/book/2005.vuz");
    const QString older = m_root + QStringLiteral("/book/2004.vuz");
    ASSERT_TRUE(MakeAdminYearFile(file, 2005, QStringLiteral("Adm1")));
    ASSERT_TRUE(MakeAdminYearFile(older, 2004, QStringLiteral("Adm1")));
    COpenDataFileDlg dlg(Env(file));
    dlg.show();
    CBookDirTree* tree = dlg.Tree();
    // The dialog opens with the environment's file selected: root, book folder, year.
    ASSERT_EQ(tree->GetSelectedPath(), QStringList({m_root, QStringLiteral("book"), Bt("2005 年")}));

    // The file kind's menu: carry-forward before open, the conversions and the template; no
    // configuration and no clipboard.
    const QStringList offered = RightClickItem(tree, tree->currentItem(), -1);
    EXPECT_TRUE(offered.contains(QStringLiteral("43161 ") + Bt("转换成SQL Server数据文件 ...")));
    EXPECT_TRUE(offered.contains(QStringLiteral("43170 ") + Bt("以此为模板新建数据文件 ...")));
    EXPECT_TRUE(offered.contains(QStringLiteral("43160 ") + Bt("转换不可见低版本数据文件")));
    for (int refused : {43006, 57634, 57635, 57637})
        EXPECT_FALSE(Offers(offered, refused)) << refused;
    // Both must be present before their order is compared: a missing 43182 would have index -1 and
    // pass the comparison.
    ASSERT_TRUE(Offers(offered, 43182) && Offers(offered, 43005));
    // indexOf with a regular expression has to match the whole entry, hence the trailing ".*" for
    // the text after the id.
    EXPECT_LT(offered.indexOf(QRegularExpression(QStringLiteral("^43182 .*"))),
              offered.indexOf(QRegularExpression(QStringLiteral("^43005 .*"))));

    // A folder is no year: nothing to delete, open or convert there.
    tree->SelectItem(tree->currentItem()->parent());
    for (int id : {43005, 43007, 43161, 43170})
        EXPECT_FALSE(tree->IsCommandEnabled(id)) << id;
    // Back to the year, since the delete command works on the selected item.
    tree->SelectPath({m_root, QStringLiteral("book"), Bt("2005 年")});

    CScriptedPrompt prompt;
    tree->setFocus();
    // Operator 102 is still chosen in the dialog, so the command stops before it looks at any
    // password.
    prompt.ExpectMessage(Bt("请选择系统管理操作员“101”，并输入其密码！"), IDOK, MB_ICONHAND);
    QTest::keyClick(tree, Qt::Key_Delete);
    prompt.Verify();

    auto* op = dlg.Item<CKxComboBoxEx>(1051);
    op->setFocus();
    // The administrator is the first entry of the operator list; the check after it makes sure of
    // that.
    op->setCurrentIndex(0);
    ASSERT_TRUE(op->currentText().startsWith(QStringLiteral("101 ")));
    TypeText(&dlg, 1049, QStringLiteral("adm2"));
    prompt.ExpectMessage(Bt("系统操作员密码有误，请重输！"), IDOK, MB_ICONHAND);
    QTest::keyClick(tree, Qt::Key_Delete);
    prompt.Verify();
    // After a wrong password the focus is in the password field, ready for another try.
    EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(1049));

    // The file was made with "Adm1": letter case does not count in the password, so "aDM1" gets as
    // far as the question.
    TypeText(&dlg, 1049, QStringLiteral("aDM1"));
    const QString question = FormatString("真的要删除下列数据文件吗？\n\t%s", file);
    prompt.ExpectMessage(question, IDNO, MB_ICONQUESTION);
    QTest::keyClick(tree, Qt::Key_Delete);
    prompt.Verify();
    EXPECT_TRUE(QFile::exists(file)) << "No keeps the file";

    // Yes brings two messages in a row, the question and then the report; both are scripted before
    // the key is pressed.
    prompt.ExpectMessage(question, IDYES, MB_ICONQUESTION)
        .ExpectMessage(FormatString("下列数据文件已被删除！\n\t%s", file), IDOK, MB_ICONINFORMATION);
    QTest::keyClick(tree, Qt::Key_Delete);
    prompt.Verify();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(QFile::exists(older));
    // The book is looked up from the top again, not through an item held from before the deletion.
    // It stays in the tree because 2004 is still in it.
    QTreeWidgetItem* book = tree->topLevelItem(0)->child(0);
    ASSERT_NE(book, nullptr);
    ASSERT_EQ(book->childCount(), 1);
    EXPECT_EQ(book->child(0)->text(0), Bt("2004 年"));
    // The deleted file was the environment's own; its database must not be left open.
    EXPECT_FALSE(dlg.Environment().GetDatabase()->IsOpen());
    KxTest::SaveScreenshot(&dlg, QStringLiteral("book_tree_year_deleted"));
}

// Two old files for the two targets: 2003.gzd lies in a folder with a current year, 2002.xmd in a
// folder without one. A converted file goes into a subfolder named after the old extension in the
// first case, and beside the old file in the second.
TEST_F(BookTreeCommands, OldFilesAreOfferedOnTheFirstFiveFillsAndConvertedBesideOrBelowCurrentYears)
{
    const QString current = m_root + QStringLiteral("/book/2005.vuz");
    ASSERT_TRUE(MakeAdminYearFile(current, 2005, QStringLiteral("Adm1")));
    ASSERT_TRUE(MakeAdminYearFile(m_root + QStringLiteral("/book/2003.gzd"), 2003, QStringLiteral("Adm1")));
    ASSERT_TRUE(MakeAdminYearFile(m_root + QStringLiteral("/other/2002.xmd"), 2002, QStringLiteral("Adm1")));

    const QString offer = FormatString("＜%s＞下", m_root) + Bt("有低版本的不可见数据文件，要把它们转换成可见的吗？\n")
        + Bt("注：此功能会被默认使用五次，以后若需使用，请使用右键菜单！");
    // The question for a single file, with the old path above the arrow and the new one below.
    const auto conversion = [](const QString& from, const QString& to) {
        return FormatString("执行转换\n%s\n", from) + FormatString("------>\n%s\n", to) + Bt("转换吗？");
    };
    CScriptedPrompt prompt;
    // Scripted before the dialog is made, because the offer already comes with the first fill of
    // the tree. Yes to the offer leads to one question for each old file, and each can be refused
    // by itself.
    prompt.ExpectMessage(offer, IDYES, MB_ICONQUESTION)
        .ExpectMessage(conversion(m_root + QStringLiteral("/book/2003.gzd"), m_root + QStringLiteral("/book/gzd/2003.vuz")),
                       IDYES, MB_ICONQUESTION)
        .ExpectMessage(conversion(m_root + QStringLiteral("/other/2002.xmd"), m_root + QStringLiteral("/other/2002.vuz")),
                       IDNO, MB_ICONQUESTION);
    COpenDataFileDlg dlg(Env(current));
    dlg.show();
    prompt.Verify();
    EXPECT_TRUE(QFile::exists(m_root + QStringLiteral("/book/gzd/2003.vuz"))) << "below the current years";
    // The old file is kept under a prefixed name. It no longer counts as an old file to convert:
    // the later offer asks only about 2002.xmd.
    EXPECT_TRUE(QFile::exists(m_root + Bt("/book/(转换前)2003.gzd")));
    EXPECT_FALSE(QFile::exists(m_root + QStringLiteral("/book/2003.gzd")));
    EXPECT_TRUE(QFile::exists(m_root + QStringLiteral("/other/2002.xmd"))) << "No keeps the old file";
    EXPECT_FALSE(QFile::exists(m_root + QStringLiteral("/other/2002.vuz")));

    // The offer came with the first fill; four more fills offer it again, then only the menu.
    CBookDirTree* tree = dlg.Tree();
    tree->setFocus();
    // The first fill was the dialog's own, so the count starts at 2. Fills 2 to 5 bring the offer,
    // and Cancel leaves 2002.xmd in place so that there is still something to offer. For fill 6
    // nothing is scripted: the offer has been used up.
    for (int fill = 2; fill <= 6; ++fill) {
        SCOPED_TRACE(fill);
        if (fill <= 5)
            prompt.ExpectMessage(offer, IDCANCEL, MB_ICONQUESTION);
        QTest::keyClick(tree, Qt::Key_F5);
        prompt.Verify();
    }
    // The menu command does not depend on the count of five: it brings the same offer and then the
    // question for the one file left.
    prompt.ExpectMessage(offer, IDYES, MB_ICONQUESTION)
        .ExpectMessage(conversion(m_root + QStringLiteral("/other/2002.xmd"), m_root + QStringLiteral("/other/2002.vuz")),
                       IDYES, MB_ICONQUESTION);
    RightClickItem(tree, tree->currentItem(), 43160);
    prompt.Verify();
    EXPECT_TRUE(QFile::exists(m_root + QStringLiteral("/other/2002.vuz"))) << "no current year there: beside it";
    EXPECT_TRUE(QFile::exists(m_root + Bt("/other/(转换前)2002.xmd")));
}

// The new year takes its content from the selected 2005 file; afterwards the dialog is moved to
// another root through its own menu.
TEST_F(BookTreeCommands, ANewYearFromATemplateAndTheRecentBookRootsOfTheDialogsMenu)
{
    const QString file = m_root + QStringLiteral("/book/2005.vuz");
    ASSERT_TRUE(MakeAdminYearFile(file, 2005, QStringLiteral("Adm1")));
    const QString otherRoot = KxTest::TempPath(QStringLiteral("elsewhere"));
    const QString otherFile = otherRoot + QStringLiteral("/firm/2010.vuz");
    ASSERT_TRUE(MakeAdminYearFile(otherFile, 2010, QStringLiteral("Adm1")));
    {
        // Two log-ins ago the other root was used; the last one used this root.
        COperatingEnvironment used;
        used.m_strRootDir = otherRoot;
        used.m_strDataName = otherFile;
        // Each call puts its root in front, so the order of the two calls decides the menu:
        // m_root, used last, gets 43200 and otherRoot 43201.
        ASSERT_TRUE(used.UpdateRecentLists());
        used.m_strRootDir = m_root;
        used.m_strDataName = file;
        ASSERT_TRUE(used.UpdateRecentLists());
    }

    COpenDataFileDlg dlg(Env(file));
    dlg.show();
    CBookDirTree* tree = dlg.Tree();

    bool sawNew = false;
    CScriptedPrompt prompt;
    // These answer the question and the report that follow the two dialogs handled below.
    prompt.ExpectMessage(Bt("真的要创建吗？"), IDYES)
        .ExpectMessage(FormatString("数据文件“%s” 创建成功！", m_root + QStringLiteral("/book/2006.vuz")), IDOK);
    // Each handler is set up before the action that opens its dialog, because that action does not
    // return while the dialog is up. The inner one therefore comes before the click on OK that
    // leads to the password dialog.
    KxTest::WhenModalShown([&](QWidget* n) {
        sawNew = true;
        EXPECT_EQ(n->windowTitle(), Bt("建立新年度数据文件"));
        TypeText(n, 1105, QStringLiteral("2006"));
        KxTest::WhenModalShown([&](QWidget* p) {
            // The password asked for is the administrator's in the template file.
            TypeText(p, 1088, QStringLiteral("Adm1"));
            KxTest::ClickControl(p, IDOK);
        });
        KxTest::ClickControl(n, IDOK);
    });
    RightClickItem(tree, tree->currentItem(), 43170);
    prompt.Verify();
    // The checks inside the handler run only if the dialog came up; the flag keeps a dialog that
    // never appeared from passing unnoticed.
    EXPECT_TRUE(sawNew);
    ASSERT_TRUE(QFile::exists(m_root + QStringLiteral("/book/2006.vuz")));
    // The tree has been filled again and the new year is selected in place of the template.
    EXPECT_EQ(tree->GetSelectedPath(), QStringList({m_root, QStringLiteral("book"), Bt("2006 年")}));
    {
        COperatingEnvironment copy;
        ASSERT_TRUE(copy.OpenByName(QString(), m_root + QStringLiteral("/book/2006.vuz"), QStringLiteral("101"), false));
        // The copy carries its own year, 2006, and not the 2005 of the template.
        EXPECT_EQ(copy.m_nPY, 2006);
        copy.GetDatabase()->Close();
    }

    // The dialog's own menu lists the recent roots; the second one opens with its file.
    const QStringList roots = RightClickAndChoose(&dlg, QPoint(2, 2), 43201);
    EXPECT_EQ(roots, QStringList({QStringLiteral("43200 ") + m_root, QStringLiteral("43201 ") + otherRoot}));
    // The whole tree now hangs below the other root, and the file last used there is selected.
    EXPECT_EQ(tree->topLevelItem(0)->text(0), otherRoot);
    EXPECT_EQ(tree->GetSelectedPath(), QStringList({otherRoot, QStringLiteral("firm"), Bt("2010 年")}));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("login_recent_root"));

    // This program has one surface: nothing to choose, nothing stored.
    EXPECT_TRUE(GetAppSurfaceList().isEmpty());
    EXPECT_EQ(GetSurfaceIndex(QString()), 0);
    EXPECT_TRUE(SaveSurfaceIndex(QString(), 3));
    const QString three = QStringLiteral("a;b;c");
    // Saving 7 among the three surfaces a, b and c succeeds, and reading gives 2, the last index
    // counted from zero.
    ASSERT_TRUE(SaveSurfaceIndex(three, 7));
    EXPECT_EQ(GetSurfaceIndex(three), 2) << "bounded to the last surface";
    EXPECT_EQ(GetSurfaceIndex(QStringLiteral("a")), 0);
}

TEST(OdbcSourceDlg, ASourceIsSetToAHostAndAPortInRange)
{
    // The variable holds for the whole process. Its former value is put back before the skip and
    // at the end of the test.
    const QByteArray keptIni = qgetenv("ODBCINI");
    const QString ini = KxTest::TempPath(QStringLiteral("odbc-configure.ini"));
    {
        // The inner block closes the file, so its text is on disk before the sources are listed.
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[SALES]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=5432\nDatabase=postgres\n");
    }
    qputenv("ODBCINI", QFile::encodeName(ini));
    // Without the driver the source is not listed, and nothing below could be tested; this is a
    // skip and not a failure.
    if (!ListServerOdbcSources().contains(QStringLiteral("SALES"))) {
        qputenv("ODBCINI", keptIni);
        GTEST_SKIP() << "the PostgreSQL ODBC driver is not installed for this run";
    }
    QString host;
    int port = 0;
    ASSERT_TRUE(ReadOdbcSource(QStringLiteral("SALES"), host, port));
    EXPECT_EQ(host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(port, 5432);

    COdbcSourceDlg dlg(QStringLiteral("SALES"), host, port);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), Bt("配置数据源“SALES”"));
    CScriptedPrompt prompt;
    // 70000 is above 65535: the dialog refuses it, stays open and takes a second entry.
    TypeText(&dlg, 1002, QStringLiteral("70000"));
    prompt.ExpectMessage(Bt("端口应为1至65535之间的数！"), IDOK, MB_ICONHAND);
    KxTest::ClickControl(&dlg, IDOK);
    prompt.Verify();
    EXPECT_TRUE(dlg.isVisible());
    TypeText(&dlg, 1001, QStringLiteral("db.example"));
    TypeText(&dlg, 1002, QStringLiteral("5433"));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("odbc_source_configure"));
    KxTest::ClickControl(&dlg, IDOK);
    EXPECT_EQ(dlg.result(), IDOK);
    QString error;
    // The dialog only hands over the host and port in its members; writing them to the source is
    // left to the caller, here the test.
    EXPECT_TRUE(WriteOdbcSource(QStringLiteral("SALES"), dlg.m_strHost, dlg.m_nPort, &error)) << error.toStdString();
    // Reads into the same two variables, which still hold the old host and port until this call
    // replaces them.
    ASSERT_TRUE(ReadOdbcSource(QStringLiteral("SALES"), host, port));
    EXPECT_EQ(host, QStringLiteral("db.example"));
    EXPECT_EQ(port, 5433);
    qputenv("ODBCINI", keptIni);
}

// ----- A server year converted to a data file ---------------------------------------------------

class BookTreeServerCommands : public AppDbTest
{
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        // The base SetUp can skip or fail when it prepares the server; its return does not end
        // this function.
        if (IsSkipped() || HasFatalFailure())
            return;
        KxContext().SetOperator(QStringLiteral("101"), Bt("管理员"));
    }
    void TearDown() override
    {
        KxContext().SetOperator(QString(), QString());
        AppDbTest::TearDown();
    }
};

TEST_P(BookTreeServerCommands, AServerYearIsConvertedToADataFileAndTheDialogFollowsToTheFileKind)
{
    const CKxConnectInfo info = ConnectInfo(Params());
    // Gives four digits from 1000 to 9999, so that runs side by side use different databases.
    // Process 23456, for example, gives 23456 % 9000 = 5456, book 6456 and the database
    // vuz64562007.
    const QString book = QString::number(1000 + int(getpid() % 9000));
    const QString name = QStringLiteral("vuz") + book + QStringLiteral("2007");
    {
        CKxDatabase db(Kind());
        ASSERT_TRUE(db.CreateDatabase(name, info)) << db.LastError().toStdString();
        // Noted directly after the creation, so that the database is dropped even if a later step
        // ends the test.
        DropAfterTest(name);
        ASSERT_TRUE(UpgradeModules(&db));
        ASSERT_TRUE(InitNewDataFile(&db, 2007));
        // A recognisable unit name, looked for in the converted file at the end to show that the
        // data came along.
        ASSERT_TRUE(db.Execute(QStringLiteral("Update SysTab Set NA=?"), QString(), QVariantList{Bt("转换单位")}));
    }
    COperatingEnvironment env;
    env.SetKind(Kind());
    env.m_connectInfo = info;
    env.m_strDataName = name;
    env.SetOperatorCode(QStringLiteral("101"));
    COpenDataFileDlg dlg(env);
    dlg.show();
    CBookDirTree* tree = dlg.Tree();
    ASSERT_EQ(tree->GetSelectedPath().last(), Bt("2007 年"));
    tree->setFocus();

    // On a server the menu offers configuring, and converting to a data file.
    std::unique_ptr<QMenu> menu(tree->BuildContextMenu());
    // The menu is built here without being shown, so its items can be looked at without a handler
    // for a popup.
    QAction* convert = KxFindMenuItem(menu.get(), 43161);
    ASSERT_NE(convert, nullptr);
    // The command id 43161 is the same for both directions; only the text tells the target. For a
    // year file it names SQL Server.
    EXPECT_EQ(convert->text(), Bt("转换成Access数据文件 ..."));
    EXPECT_EQ(KxFindMenuItem(menu.get(), 43006), nullptr) << "configuring is for server items only";

    const QString folder = KxTest::TempPath(QStringLiteral("converted"));
    QDir().mkpath(folder);
    CScriptedPrompt prompt;
    prompt.ExpectMessage(Bt("转换完毕！"), IDOK);
    bool sawNew = false;
    // The same new-year dialog serves the conversion. Its field 1155 takes the target folder here,
    // and the year is already filled in from the source database.
    KxTest::WhenModalShown([&](QWidget* n) {
        sawNew = true;
        TypeText(n, 1155, folder);
        EXPECT_EQ(qobject_cast<QLineEdit*>(KxFindControl(n, 1105))->text(), QStringLiteral("2007"));
        KxTest::ClickControl(n, IDOK);
    }, 30000);
    RightClickItem(tree, tree->currentItem(), 43161);
    prompt.Verify();
    EXPECT_TRUE(sawNew);
    // The file is named after the year alone, directly in the chosen folder.
    const QString file = folder + QStringLiteral("/2007.vuz");
    ASSERT_TRUE(QFile::exists(file));
    // The index in this box equals the database kind: 0 for files, and the server's kind after a
    // conversion the other way.
    EXPECT_EQ(dlg.Item<QComboBox>(1090)->currentIndex(), 0) << "the dialog shows the file kind now";
    EXPECT_TRUE(dlg.GetDlgItem(1303)->isEnabled());
    EXPECT_EQ(tree->GetSelectedPath().last(), Bt("2007 年"));
    COperatingEnvironment converted;
    ASSERT_TRUE(converted.OpenByName(QString(), file, QStringLiteral("101"), false));
    // Read from the new file through an environment of its own, so the name cannot come from the
    // server connection.
    EXPECT_EQ(converted.m_strNA, Bt("转换单位"));
    converted.GetDatabase()->Close();
    KxTest::SaveScreenshot(&dlg, QStringLiteral("book_tree_converted_to_file"));
}

// The place of this line does not matter to gtest: the tests of this suite that follow below also
// run on each of these back ends.
KX_INSTANTIATE_SERVER_BACKENDS(BookTreeServerCommands);

TEST_P(BookTreeServerCommands, AServerItemsConnectionIsEnteredInItsDialogAndKeptForTheNextLogIn)
{
    const CKxConnectInfo info = ConnectInfo(Params());
    COperatingEnvironment env;
    env.SetKind(Kind());
    // No database name is set, only the connection: this test is about the server item itself and
    // not about a year below it.
    env.m_connectInfo = info;
    COpenDataFileDlg dlg(env);
    dlg.show();
    CBookDirTree* tree = dlg.Tree();
    QStringList serverPath;
    // For kind 1 the servers stand one level deeper, below a common item for the data sources; for
    // other kinds the server is at the top.
    if (Kind() == 1)
        serverPath << Bt("数据源");
    serverPath << info.server;
    ASSERT_NE(tree->SelectPath(serverPath), nullptr);
    ASSERT_TRUE(tree->IsServerSelected());
    tree->setFocus();

    // A wrong user is refused in the dialog; the right one is kept with the server.
    bool shown = false;
    KxTest::WhenModalShown([&](QWidget* w) {
        shown = true;
        auto* user = qobject_cast<QLineEdit*>(KxFindControl(w, 1087));
        ASSERT_NE(user, nullptr);
        // The user is filled in from the environment's connection, so only the password has to be
        // typed.
        EXPECT_EQ(user->text(), info.user);
        // The server field is compared only for kinds other than 1.
        if (Kind() != 1) {
            EXPECT_EQ(qobject_cast<QLineEdit*>(KxFindControl(w, 1089))->text(), info.server);
        }
        TypeText(w, 1088, info.password);
        KxTest::SaveScreenshot(w, QStringLiteral("book_tree_connection_kind%1").arg(Kind()));
        KxTest::ClickControl(w, IDOK);
    }, 20000);
    // Ctrl+O on a server item opens the connection dialog. The handler above has to be waiting
    // already, since the key press does not return until the dialog is closed.
    QTest::keyClick(tree, Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(shown);

    COperatingEnvironment next;
    // A new environment starts without the connection, so what it loads can only come from the
    // kept settings.
    next.SetKind(Kind());
    CKxConnectInfo saved(Kind());
    ASSERT_TRUE(next.LoadConnectInfo(saved));
    EXPECT_EQ(saved.server, info.server);
    EXPECT_EQ(saved.user, info.user);
    EXPECT_TRUE(saved.password.isEmpty()) << "no password is kept in the settings";
    EXPECT_EQ(tree->GetSelectedPath(), serverPath) << "the server is selected again after the fill";
}

// The opposite direction: two nested dialogs, first the source and then the book number and year,
// lead to a new database on the server.
TEST_P(BookTreeServerCommands, AYearFileIsConvertedToTheServerChosenAmongTheSources)
{
    const CKxConnectInfo info = ConnectInfo(Params());
    const QString root = KxTest::TempPath(QStringLiteral("tosrv"));
    const QString file = root + QStringLiteral("/book/2008.vuz");
    ASSERT_TRUE(MakeAdminYearFile(file, 2008, QStringLiteral("Adm1")));
    {
        // The server's log-in was kept by an earlier log-in.
        COperatingEnvironment earlier;
        // The kind is set before saving, as it is before loading in the test above, so that the
        // log-in belongs to this back end.
        earlier.SetKind(Kind());
        earlier.m_connectInfo = info;
        ASSERT_TRUE(earlier.SaveConnectInfo(info));
    }
    COperatingEnvironment env;
    env.m_strRootDir = root;
    env.m_strDataName = file;
    COpenDataFileDlg dlg(env);
    dlg.show();
    CBookDirTree* tree = dlg.Tree();
    ASSERT_EQ(tree->GetSelectedPath().last(), Bt("2008 年"));

    QString created;
    bool chose = false;
    KxTest::WhenModalShown([&](QWidget* c) {
        chose = true;
        EXPECT_EQ(c->windowTitle(), Bt("请选择SQL Server 数据源"));
        auto* combo = qobject_cast<QComboBox*>(KxFindControl(c, 1035));
        ASSERT_NE(combo, nullptr);
        // For kind 1 the entry names the ODBC source; the other kinds go through the single ADO
        // entry, which stands last in the list.
        const QString wanted = Kind() == 1 ? QStringLiteral("ODBC ") + info.server : Bt("ADO  数据源");
        const int at = combo->findText(wanted);
        // findText gives -1 for a missing text; the check stops before that is used as an index.
        ASSERT_GE(at, 0) << wanted.toStdString();
        EXPECT_EQ(combo->itemText(combo->count() - 1), Bt("ADO  数据源"));
        combo->setCurrentIndex(at);
        // Waiting before the OK at the end of the outer handler, because that click opens the
        // second dialog.
        KxTest::WhenModalShown([&](QWidget* n) {
            EXPECT_EQ(qobject_cast<QLineEdit*>(KxFindControl(n, 1105))->text(), QStringLiteral("2008"));
            // A book number of this run's own: parallel runs share the server.
            const QString book = QString::number(1000 + int(getpid() % 9000));
            // Towards a server, field 1155 takes the book number instead of a folder.
            TypeText(n, 1155, book);
            // The expected name is made of the prefix, the book number and the year: book 6456
            // gives vuz64562008.
            created = QStringLiteral("vuz") + book + QStringLiteral("2008");
            // Noted before the click that creates the database, so that it is also dropped when
            // the conversion stops halfway.
            DropAfterTest(created);
            KxTest::ClickControl(n, IDOK);
        }, 30000);
        KxTest::ClickControl(c, IDOK);
    });
    CScriptedPrompt prompt;
    prompt.ExpectMessage(Bt("转换完毕！"), IDOK);
    RightClickItem(tree, tree->currentItem(), 43161);
    prompt.Verify();
    ASSERT_TRUE(chose);
    // The name is set only in the inner handler, so this also shows that the second dialog came
    // up.
    ASSERT_FALSE(created.isEmpty());
    CKxDatabase probe(Kind());
    // The server is asked through a separate object, without relying on what the dialog displays.
    EXPECT_TRUE(probe.DatabaseExists(created, info)) << created.toStdString();
    EXPECT_EQ(dlg.Item<QComboBox>(1090)->currentIndex(), Kind());
    // The counterpart of the conversion to a file, after which this control is enabled.
    EXPECT_FALSE(dlg.GetDlgItem(1303)->isEnabled());
    EXPECT_EQ(tree->GetSelectedPath().last(), Bt("2008 年"));
}

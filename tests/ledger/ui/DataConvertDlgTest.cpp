// Dialog 810 driven by keys and clicks: the sets of a folder listed one row per unit, a set
// converted into a book per year while the dialog stays open, the refusals on the way, and
// the folders remembered when the dialog closes.

#include "DataConvertDlg.h"
#include "ForeignSourceFiles.h"
#include "GlDataType.h"
#include "KxCommandEvent.h"
#include "KxLayout.h"
#include "KxMenus.h"
#include "LedgerWindowsFixture.h"
#include "OperatingEnvironment.h"
#include "RegistryKey.h"
#include "UiTestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

// Drives the conversion dialog with keys and clicks against small source sets made for the test,
// then opens the books it wrote. SetUp makes three source files of two units, registers the system
// tables' module and points the remembered source folder at an empty one, so a dialog starts with
// no sets listed. The expected message or folder choice is queued with Prompt() before the click
// that causes it, and Verify() follows. The remembered folders live in the registry, which
// outlasts a single test, so SetUp clears them first.
class DataConvertDlgTest : public LedgerWindowsTest
{
protected:
    void SetUp() override
    {
        LedgerWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The new files get the system tables as in the program.
        m_gl = std::make_unique<CGlDataType>();
        m_gl->Register();
        // "0137" is the right that the convert command asks for;
        // FolderSetIsConvertedAndTheDialogStays later grants "0101" alone to see the command go
        // off.
        GrantRights({"0101", "0137"});
        for (const char* name : {"CwChgDlg_Rsd0", "CwChgDlg_Rsd1", "CwChgDlg_Opt"})
            CRegistryKey::DeleteValue(HKEY_CURRENT_USER, GetAppRegistryKey(), QString::fromLatin1(name));
        // The dialog opens on an empty folder, not on the default data folder.
        ASSERT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, GetAppRegistryKey(), QStringLiteral("CwChgDlg_Rsd0"),
                                            m_empty.path()));
        // The first two files belong to the same unit, 甲公司, and differ in year; the third has the
        // same year as the first but another unit. Listing them thus shows both the joining by
        // unit and the parting by unit: three files, two rows.
        ASSERT_TRUE(MakeKisFile(Source("a/2005.ais"), {}));
        KisSource older;
        older.year = 2004;
        ASSERT_TRUE(MakeKisFile(Source("b/2004.ais"), older));
        KisSource again;
        again.unit = QStringLiteral("乙公司");
        ASSERT_TRUE(MakeKisFile(Source("c/2005.ais"), again));
    }
    void TearDown() override
    {
        LedgerWindowsTest::TearDown();
        // The module goes last, after the base fixture has been taken down.
        m_gl.reset();
    }
    // Reads what a closed dialog left in the registry, where SetUp removed the values of earlier
    // tests.
    static QString Remembered(const char* name)
    {
        QString value;
        CRegistryKey::GetString(HKEY_CURRENT_USER, GetAppRegistryKey(), QString::fromLatin1(name), value);
        return value;
    }
    QString Source(const char* name) const { return m_source.filePath(QString::fromUtf8(name)); }
    // Looks into the folder that the conversion makes for the unit below the target. The list is
    // sorted by name, so years come in rising order, and it is empty while the folder does not
    // exist.
    QStringList BookFiles() const
    {
        return QDir(m_target.filePath(QStringLiteral("甲公司"))).entryList(QDir::Files, QDir::Name);
    }
    // The four columns are the source path, the unit, its years and the kind of software.
    static QStringList RowTexts(CKxListCtrl* list, int row)
    {
        QStringList texts;
        for (int c = 0; c < 4; ++c)
            texts.append(list->GetItemText(row, c));
        return texts;
    }

    QTemporaryDir m_empty;
    QTemporaryDir m_source;
    QTemporaryDir m_target;
    std::unique_ptr<CGlDataType> m_gl;
};

TEST_P(DataConvertDlgTest, FolderSetIsConvertedAndTheDialogStays)
{
    CDataConvertDlg dlg;
    dlg.show();
    KxTest::Pump();
    CDataConvertList* list = dlg.List();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("将其他软件账务数据转换成岚衡泰软件数据"));
    EXPECT_EQ(list->GetRowCount(), 0);

    // The folder chosen with a trailing separator: the years of one unit make one row.
    Prompt().ExpectFolder(m_source.path() + QStringLiteral("/"));
    KxTest::ClickControl(&dlg, CDataConvertDlg::IDC_BROWSE_SOURCE);
    Prompt().Verify();
    ASSERT_EQ(list->GetRowCount(), 2);
    // Two files stand behind this row, so the path of the first ends in "…" and the years are
    // listed newest first. The row below has a single file and shows its plain path.
    EXPECT_EQ(RowTexts(list, 0),
              (QStringList{Source("a/2005.ais") + QStringLiteral("…"), "甲公司", "2005、2004", "金蝶KIS"}));
    EXPECT_EQ(RowTexts(list, 1), (QStringList{Source("c/2005.ais"), "乙公司", "2005", "金蝶KIS"}));
    // The separator at the end of the chosen folder has been dropped.
    EXPECT_EQ(dlg.Item<QLineEdit>(CDataConvertDlg::IDC_SOURCE)->text(), m_source.path());

    // Nothing selected: 转换 does nothing.
    KxTest::ClickControl(&dlg, IDOK);
    EXPECT_TRUE(dlg.isVisible());

    list->setFocus();
    // From no selection, one Down selects the first row.
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(list->GetSelectedIndex(), 0);
    // The target is emptied with a set already selected, so the refusal can only be about the
    // target.
    KxTest::TypeInto(&dlg, CDataConvertDlg::IDC_TARGET, QString());
    Prompt().ExpectMessage(QStringLiteral("没有指定目标账套位置！"), IDOK, MB_ICONSTOP);
    KxTest::ClickControl(&dlg, IDOK);
    Prompt().Verify();
    EXPECT_TRUE(dlg.isVisible());

    KxTest::TypeInto(&dlg, CDataConvertDlg::IDC_TARGET, m_target.path());
    KxTest::SaveScreenshot(&dlg, QStringLiteral("DataConvertDlg-folder"));
    Prompt().ExpectMessage(QStringLiteral("转换完毕！"), IDOK, MB_ICONINFORMATION);
    KxTest::ClickControl(&dlg, IDOK);
    Prompt().Verify();
    EXPECT_TRUE(dlg.isVisible()) << "转换 never closes the dialog";
    // One book per source year, named by the year, in the folder of the unit.
    EXPECT_EQ(BookFiles(), (QStringList{"2004.vuz", "2005.vuz"}));
    CKxDatabase book(0);
    // The book is opened over a connection of its own, apart from the dialog, to see that the
    // unit's name and the vouchers' directory rows arrived in it.
    ASSERT_TRUE(book.Open(m_target.filePath(QStringLiteral("甲公司/2005.vuz"))));
    EXPECT_EQ(book.QueryStringAndCount(QStringLiteral("max(NA) From SysTab")), QStringLiteral("甲公司"));
    EXPECT_EQ(book.QueryInt(QStringLiteral("Select Count(*) From CWDIR1")), 2);
    // The test must not hold the book open while the dialog is asked to convert the same set
    // again.
    book.Close();

    // The context menu's entry and Ctrl+M convert the same set: No keeps the book.
    std::unique_ptr<QMenu> menu(list->BuildContextMenu());
    QAction* convert = KxFindMenuItem(menu.get(), ID_KX_MODIFY);
    ASSERT_TRUE(convert);
    EXPECT_EQ(convert->text(), QStringLiteral("转换(&M)\tCtrl+M"));
    EXPECT_TRUE(convert->isEnabled());
    EXPECT_FALSE(KxFindMenuItem(menu.get(), ID_KX_DELETE));
    // The key goes to the list's shortcut; the focus is put back because the button was clicked
    // last.
    list->setFocus();
    Prompt().ExpectMessage(QStringLiteral("已存在，要删除它吗？"), IDNO, MB_ICONQUESTION);
    QTest::keyClick(list, Qt::Key_M, Qt::ControlModifier);
    Prompt().Verify();
    EXPECT_EQ(BookFiles(), (QStringList{"2004.vuz", "2005.vuz"}));

    // Without right "37" the command is off and 转换 asks nothing.
    GrantRights({"0101"});
    EXPECT_FALSE(list->IsCommandEnabled(ID_KX_MODIFY));
    KxTest::ClickControl(&dlg, IDOK);
    EXPECT_TRUE(dlg.isVisible());

    KxTest::ClickControl(&dlg, IDCANCEL);
    EXPECT_FALSE(dlg.isVisible());
    // Leaving by Cancel stores the folders too. No server was used, so the third value is the
    // default "(local)".
    EXPECT_EQ(Remembered("CwChgDlg_Rsd0"), m_source.path());
    EXPECT_EQ(Remembered("CwChgDlg_Opt"), m_target.path());
    EXPECT_EQ(Remembered("CwChgDlg_Rsd1"), QStringLiteral("(local)"));
}

TEST_P(DataConvertDlgTest, TargetFolderChosenAndRememberedOnReopening)
{
    // Replaces the empty folder that SetUp remembered, so the dialog finds the sets without a
    // folder being chosen.
    ASSERT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, GetAppRegistryKey(), QStringLiteral("CwChgDlg_Rsd0"),
                                        m_source.path()));
    {
        CDataConvertDlg dlg;
        dlg.show();
        KxTest::Pump();
        EXPECT_EQ(dlg.List()->GetRowCount(), 2) << "the remembered folder is read at once";
        // Here the trailing separator is a backslash, and it is dropped like the slash of a source
        // folder.
        Prompt().ExpectFolder(m_target.path() + QStringLiteral("\\"));
        KxTest::ClickControl(&dlg, CDataConvertDlg::IDC_BROWSE_TARGET);
        Prompt().Verify();
        EXPECT_EQ(dlg.Item<QLineEdit>(CDataConvertDlg::IDC_TARGET)->text(), m_target.path());
        KxTest::ClickControl(&dlg, IDCANCEL);
    }
    CDataConvertDlg dlg;
    dlg.show();
    KxTest::Pump();
    // A new dialog object can know both folders only from the registry, since the first was
    // destroyed with its block.
    EXPECT_EQ(dlg.Item<QLineEdit>(CDataConvertDlg::IDC_TARGET)->text(), m_target.path());
    EXPECT_EQ(dlg.Item<QLineEdit>(CDataConvertDlg::IDC_SOURCE)->text(), m_source.path());
    KxTest::ClickControl(&dlg, IDCANCEL);
}

// The server kind: dialog 693 connects, the server's sets are listed, and one converts.
TEST_P(DataConvertDlgTest, ServerSetListedAfterLogInAndConverted)
{
    if (!ServerConfigured(2))
        GTEST_SKIP() << "no test server";
    const KxBackendParams p = MakeDatabaseOfKind(2);
    CKxDatabase* s = OpenDatabase(p);
    ASSERT_TRUE(s);
    // The least a set needs to be listed and converted here: one year, one user, two accounts, one
    // voucher group and voucher 7, to which both entries refer by their first value. That single
    // voucher is the one counted in the converted book below.
    const char* sql[] = {
        "Create Table t_SystemProfile(FKey Varchar(40),FValue Varchar(80))",
        "Insert Into t_SystemProfile Values('StartYear','2005')",
        "Insert Into t_SystemProfile Values('CurrentYear','2005')",
        kK3UserTable,
        "Insert Into t_User Values(1,'张三')",
        kK3AccountTable,
        "Insert Into t_Account Values(1,1,0,'1001','现金')",
        "Insert Into t_Account Values(-1,2,0,'6001','收入')",
        kK3GroupTable,
        "Insert Into t_VoucherGroup Values(1,'记')",
        kK3VoucherTable,
        "Insert Into t_Voucher Values(2005,1,1,1,1,0,0,0,7,'2005-01-05','销售')",
        kK3EntryTable,
        "Insert Into t_VoucherEntry Values(7,0,1,0,1,0,0,0,10,'')",
        "Insert Into t_VoucherEntry Values(7,1,2,0,0,0,0,0,10,'')",
    };
    for (const char* q : sql)
        ASSERT_TRUE(s->Execute(QString::fromUtf8(q), QString::fromUtf8(q))) << q;
    // A unit of its own: the runs on the other back ends list their stand-ins on the same server.
    const QString unit = QStringLiteral("己公司") + p.database;
    ASSERT_TRUE(s->Execute(QStringLiteral("Insert Into t_SystemProfile Values('CompanyName',?)"), QString(), {unit}));
    s->Close();
    const CKxConnectInfo server = ConnectInfo(p);

    CDataConvertDlg dlg;
    dlg.show();
    KxTest::Pump();
    // The target is typed while the dialog is still on the folder kind; the log-in only concerns
    // the source.
    KxTest::TypeInto(&dlg, CDataConvertDlg::IDC_TARGET, m_target.path());
    // Dialog 693 proposes no user; the server, user and password are typed.
    KxTest::WhenModalShown([&server](QWidget* w) {
        EXPECT_TRUE(KxFindControl(w, 1087) && qobject_cast<QLineEdit*>(KxFindControl(w, 1087))->text().isEmpty());
        KxTest::TypeInto(w, 1089, server.server);
        KxTest::TypeInto(w, 1087, server.user);
        KxTest::TypeInto(w, 1088, server.password);
        KxTest::ClickControl(w, IDOK);
    });
    // Changing the kind by one step opens the log-in, so its handler must already be waiting when
    // the key is pressed.
    auto* kind = dlg.Item<QComboBox>(CDataConvertDlg::IDC_KIND);
    kind->setFocus();
    QTest::keyClick(kind, Qt::Key_Down);
    KxTest::Pump();
    EXPECT_EQ(dlg.m_nKind, 2);
    // The source field now holds the server's name instead of a folder.
    EXPECT_EQ(dlg.Item<QLineEdit>(CDataConvertDlg::IDC_SOURCE)->text(), server.server);
    CDataConvertList* list = dlg.List();
    // The server may hold other sets as well, so the row is looked up by database name instead of
    // being assumed to be the first.
    int row = -1;
    for (int i = 0; i < list->GetRowCount(); ++i) {
        if (list->GetItemText(i, 0) == p.database)
            row = i;
    }
    ASSERT_GE(row, 0) << "the stand-in is listed";
    EXPECT_EQ(RowTexts(list, row), (QStringList{p.database, unit, "2005", "金蝶K3"}));
    list->setFocus();
    // Home gives a known start, and as many Downs as the row's index lead to it: for row 2, Home
    // selects 0 and two Downs select 2.
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < row; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(list->GetSelectedIndex(), row);
    KxTest::SaveScreenshot(&dlg, QStringLiteral("DataConvertDlg-server"));
    Prompt().ExpectMessage(QStringLiteral("转换完毕！"), IDOK, MB_ICONINFORMATION);
    KxTest::ClickControl(&dlg, IDOK);
    Prompt().Verify();
    EXPECT_TRUE(dlg.isVisible());
    CKxDatabase book(0);
    ASSERT_TRUE(book.Open(m_target.filePath(unit + QStringLiteral("/2005.vuz"))));
    EXPECT_EQ(book.QueryInt(QStringLiteral("Select Count(*) From CWDIR1")), 1);
    book.Close();

    KxTest::ClickControl(&dlg, IDCANCEL);
    // After a log-in the typed server is remembered in place of "(local)".
    EXPECT_EQ(Remembered("CwChgDlg_Rsd1"), server.server);
}

KX_INSTANTIATE_BACKENDS(DataConvertDlgTest);

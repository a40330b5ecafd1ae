// Dialog 793 on every back end, driven by keys and clicks: an export into a folder with its
// overwrite question, an import that finds its standard in the folder and replaces the year,
// and the refusals that keep the dialog open.

#include "LedgerExchange.h"
#include "LedgerWindowsFixture.h"
#include "OperatingEnvironment.h"
#include "RegistryKey.h"
#include "DropDownTree.h"
#include "KxUnitService.h"
#include "StdExchangeDlg.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Every test starts from the same small book: two accounts, one voucher of two lines with its
// CWDIR1 row, and a SysTab that names the year 2026 and the unit 甲公司. The tests work the dialog
// through its control numbers, and queue each answer in Prompt() before the click that raises the
// question, because the click returns only after the dialog has dealt with it.
class StdExchangeDlgTest : public LedgerWindowsTest
{
protected:
    void SetUp() override
    {
        LedgerWindowsTest::SetUp();
        // A skip or a fatal failure in the base class returns only from the base SetUp, so it has
        // to be asked for here before the database is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        GrantRights({"0101", "0137"});
        InstallLedgerExchange();
        // Create Table below needs the name to be free, and the test relies on its own columns, so
        // a SysTab already there goes first.
        if (Db()->TableExists(QStringLiteral("SysTab"))) {
            ASSERT_TRUE(Db()->DropTables(QStringLiteral("SysTab")));
        }
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long,NA Char(60))")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(PY,MM,NA) Values(2026,0,'甲公司')")));
        COperatingEnvironment& env = GetAppEnvironment();
        m_year = env.m_nPY;
        env.m_nPY = 2026;
        env.m_strNA = QStringLiteral("甲公司");
        // These are the values Remembered() reads. They live under the user's registry key and
        // outlast a test, so without the delete an empty folder after a declined export would
        // prove nothing.
        for (const char* name : {"CwDataExchange_Dir", "CwDataExchange_LB", "CwDataExchange_Code"})
            CRegistryKey::DeleteValue(HKEY_CURRENT_USER, GetAppRegistryKey(), QString::fromLatin1(name));
        Store(Account(1, "1001", "现金"));
        Store(Account(1, "6001", "收入"));
        // The signs 1 and -1 on the same 80 cancel out, so the voucher balances. These two lines
        // are also the 2 that Lines() returns after a successful import.
        Line(1, "", "202603", "0001", "1001", 1, 80);
        Line(1, "", "202603", "0001", "6001", -1, 80);
        // The directory row has to carry the period 202603 and the number 0001 of the two lines
        // above to belong to their voucher.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWDIR1(HDO,T,TT,CER,OPP,OPN,OPC,PN,LY,MK,bz) "
                                                 "Values('','20260315','202603','0001','101','','',0,'0','4','0')")));
    }
    void TearDown() override
    {
        GetAppEnvironment().m_nPY = m_year;
        LedgerWindowsTest::TearDown();
    }
    // The result of GetString is not looked at, so the tests see only the text and take an empty
    // one to mean that nothing was remembered.
    static QString Remembered(const char* name)
    {
        QString value;
        CRegistryKey::GetString(HKEY_CURRENT_USER, GetAppRegistryKey(), QString::fromLatin1(name), value);
        return value;
    }
    // Counts the whole table without regard to year or unit, which works because the test itself
    // put every line there.
    int Lines() { return Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1")); }

    // A new folder for each test, since each test gets its own fixture object; it is deleted
    // together with the fixture.
    QTemporaryDir m_folder;
    int m_year = 0;
};

TEST_P(StdExchangeDlgTest, ExportAsksBeforeOverwritingAndRemembersOnlyASuccess)
{
    // The known content "old" is what later shows whether the declined export left the file alone.
    // It is closed at once so that the text is on disk before the dialog looks.
    QFile old(QDir(m_folder.path()).filePath(QStringLiteral("Format.ini")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    CStdExchangeDlg dlg(true, m_zw.get());
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("导出标准接口数据"));
    EXPECT_TRUE(dlg.GetDlgItem(1214)->isVisible());
    KxTest::TypeInto(&dlg, 1013, m_folder.path());
    auto* standard = dlg.Item<QComboBox>(1213);
    standard->setFocus();
    // One step down takes the list from entry 0 to entry 1, and the encoding list below likewise;
    // the registry is checked for these two "1" at the end.
    QTest::keyClick(standard, Qt::Key_Down); // 协标CSTA/ABM 98001
    auto* encoding = dlg.Item<QComboBox>(1214);
    encoding->setFocus();
    QTest::keyClick(encoding, Qt::Key_Down); // 美国码(ANSI)
    KxTest::SaveScreenshot(&dlg, QStringLiteral("StdExchangeDlg-export"));

    // No keeps the old description and the dialog.
    Prompt().ExpectMessage(QStringLiteral("格式文件：“") + QDir::toNativeSeparators(m_folder.path())
                               + QStringLiteral("/Format.ini”已存在，要覆盖它吗？"),
                           IDNO, MB_ICONQUESTION);
    KxTest::ClickControl(&dlg, IDOK);
    Prompt().Verify();
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    old.close();
    // The folder was typed and OK was clicked, yet nothing may be stored, since the export did not
    // take place.
    EXPECT_TRUE(Remembered("CwDataExchange_Dir").isEmpty());

    // The same dialog is used again with its entries unchanged. A fragment of the question is
    // enough here, and the two messages are queued in the order in which they appear.
    Prompt().ExpectMessage(QStringLiteral("已存在，要覆盖它吗？"), IDYES, MB_ICONQUESTION);
    Prompt().ExpectMessage(QStringLiteral("数据导出完毕！"), IDOK, MB_ICONINFORMATION);
    KxTest::ClickControl(&dlg, IDOK);
    Prompt().Verify();
    EXPECT_FALSE(dlg.isVisible());
    QFile written(QDir(m_folder.path()).filePath(QStringLiteral("凭证.txt")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // FF FE is the byte order mark of little-endian UTF-16, so a file that starts with it was not
    // written in the chosen encoding.
    EXPECT_FALSE(written.readAll().startsWith("\xFF\xFE")) << "GBK as chosen";
    // Both sides are brought to forward slashes and a tidy path, otherwise the backslashes of a
    // stored Windows path would fail the comparison.
    EXPECT_EQ(QDir::fromNativeSeparators(Remembered("CwDataExchange_Dir")), QDir::cleanPath(m_folder.path()));
    EXPECT_EQ(Remembered("CwDataExchange_LB"), QStringLiteral("1"));
    EXPECT_EQ(Remembered("CwDataExchange_Code"), QStringLiteral("1"));
}

TEST_P(StdExchangeDlgTest, ImportFindsItsStandardAndReplacesTheYearOnYes)
{
    // The export is taken while the book holds two lines; the third is added only afterwards, so
    // that the book and the folder differ. The folder and the "0" travel in one string, parted by
    // a newline.
    ASSERT_TRUE(LedgerExchange()->ExportElectronicBook(Db(), 1, m_folder.path() + QStringLiteral("\n0")));
    // Written before the dialog is built, because the dialog takes its starting folder from here:
    // the test types none and still expects the standard to be found.
    ASSERT_TRUE(CRegistryKey::SetString(HKEY_CURRENT_USER, GetAppRegistryKey(), QStringLiteral("CwDataExchange_Dir"),
                                        m_folder.path()));
    Line(1, "", "202604", "0002", "1001", 1, 5);
    ASSERT_EQ(Lines(), 3);

    CStdExchangeDlg dlg(false, m_zw.get());
    dlg.show();
    KxTest::Pump();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("导入标准接口数据"));
    EXPECT_FALSE(dlg.GetDlgItem(1214)->isVisible()) << "no encoding on import";
    EXPECT_EQ(dlg.Item<QComboBox>(1213)->currentIndex(), 0) << "the folder holds GSSM.TXT";
    KxTest::SaveScreenshot(&dlg, QStringLiteral("StdExchangeDlg-import"));

    // No to the question: nothing replaced, the dialog stays.
    Prompt().ExpectMessage(QStringLiteral("会计核算单位：甲公司\n"), IDNO, MB_ICONQUESTION);
    KxTest::ClickControl(&dlg, IDOK);
    Prompt().Verify();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(Lines(), 3);

    Prompt().ExpectMessage(QStringLiteral("导入此数据时,将先删除当前年度数据文件中的数据,继续吗?"), IDYES, MB_ICONQUESTION);
    KxTest::ClickControl(&dlg, IDOK);
    Prompt().Verify();
    EXPECT_FALSE(dlg.isVisible());
    // The three lines were deleted and the two exported ones read back. An import that only added
    // would leave 3 + 2 = 5, one that did nothing 3.
    EXPECT_EQ(Lines(), 2);
    EXPECT_EQ(Remembered("CwDataExchange_LB"), QStringLiteral("0"));
}

TEST_P(StdExchangeDlgTest, RefusalsKeepTheDialogOpen)
{
    // A folder without a description file chooses no standard.
    CStdExchangeDlg dlg(false, m_zw.get());
    dlg.show();
    KxTest::TypeInto(&dlg, 1013, m_folder.path());
    KxTest::Pump();
    Prompt().ExpectMessage(QStringLiteral("未选择接口标准！"), IDOK, MB_ICONHAND);
    // Index -1 is a combo box without a selection. Setting it by hand keeps the refusal
    // independent of what the typed folder left selected.
    dlg.Item<QComboBox>(1213)->setCurrentIndex(-1);
    KxTest::ClickControl(&dlg, IDOK);
    Prompt().Verify();
    EXPECT_TRUE(dlg.isVisible());

    // A missing folder the user declines to create.
    CStdExchangeDlg out(true, m_zw.get());
    out.show();
    // A name inside the fresh temporary folder is certain not to exist yet.
    const QString missing = QDir(m_folder.path()).filePath(QStringLiteral("新建"));
    KxTest::TypeInto(&out, 1013, missing);
    Prompt().ExpectMessage(QStringLiteral("不存在，要创建它吗？"), IDNO);
    KxTest::ClickControl(&out, IDOK);
    Prompt().Verify();
    EXPECT_TRUE(out.isVisible());
    EXPECT_FALSE(QDir(missing).exists());
}

namespace {

// Two units to choose from on export; none on import, whose selector mode offers none.
class CTwoUnits final : public IKxUnitService
{
public:
    // SetKxUnitService hands back the service it replaces, and the destructor puts that one back.
    // The object must therefore be declared before the dialogs that use it, so that they are
    // destroyed first.
    CTwoUnits() { m_previous = SetKxUnitService(this); }
    ~CTwoUnits() override { SetKxUnitService(m_previous); }
    bool FillUnitSelector(CDropDownTree* selector, int fillMode, const QString&, const QString&) override
    {
        // A newline parts the levels of a path, so both units end up below 全部. The items are
        // filled in for either mode; only the result tells the dialog whether there is a choice.
        selector->DeleteAllItems();
        for (const char* path : {" 全部", " 全部\n01 一厂", " 全部\n02 二厂"})
            selector->AddPathText(QString::fromUtf8(path));
        return fillMode != 0;
    }
    int TakeUnitFromSelector(CDropDownTree*) override { return 0; }
    bool ValidateUnitChoice(QWidget*, int) override { return true; }

private:
    IKxUnitService* m_previous = nullptr;
};

} // namespace

// With units to choose the unit row stands above the standard and the encoding; without it the
// standard takes the unit row's place and the encoding the standard's, and the dialog ends
// below its buttons. On import the encoding row is gone as well.
TEST_P(StdExchangeDlgTest, TheRowsBelowTheUnitMoveUpWhenItIsHidden)
{
    struct Rows
    {
        // -1 stands for a row that is not shown, which no visible row in these dialogs can have as
        // its top.
        int unit = -1, standard = -1, encoding = -1, buttonsBottom = -1, height = -1;
    };
    const auto measure = [](CStdExchangeDlg& dlg) {
        dlg.show();
        KxTest::Pump();
        Rows r;
        // Geometry is relative to the parent widget, so the tops of different dialogs can be
        // compared wherever their windows stand on the screen.
        const auto top = [&dlg](int id) {
            QWidget* w = dlg.GetDlgItem(id);
            return w && w->isVisible() ? w->geometry().top() : -1;
        };
        r.unit = top(2001);
        r.standard = top(1213);
        r.encoding = top(1214);
        r.buttonsBottom = dlg.GetDlgItem(IDCANCEL)->geometry().bottom();
        r.height = dlg.height();
        return r;
    };
    Rows withUnits, without, import;
    {
        CTwoUnits units;
        CStdExchangeDlg dlg(true, m_zw.get());
        withUnits = measure(dlg);
        KxTest::SaveScreenshot(&dlg, QStringLiteral("StdExchangeDlg-units"));
        // Built while CTwoUnits is still installed, so it is the import mode and not a lack of
        // units that hides the row.
        CStdExchangeDlg in(false, m_zw.get());
        import = measure(in);
    }
    {
        CStdExchangeDlg dlg(true, m_zw.get());
        without = measure(dlg);
        KxTest::SaveScreenshot(&dlg, QStringLiteral("StdExchangeDlg-no-units"));
    }
    // Has to stop the test: with -1 here the next comparison would pass without meaning, and the
    // later ones would measure against a row that was never shown.
    ASSERT_GE(withUnits.unit, 0);
    EXPECT_LT(withUnits.unit, withUnits.standard);
    EXPECT_LT(withUnits.standard, withUnits.encoding);

    EXPECT_EQ(without.unit, -1);
    EXPECT_EQ(without.standard, withUnits.unit);
    EXPECT_EQ(without.encoding, withUnits.standard);
    EXPECT_LT(without.height, withUnits.height);
    // The space below the buttons must stay the same. If, say, a row of 30 goes, a height of 300
    // and a bottom of 280 become 270 and 250, and both leave 20.
    EXPECT_EQ(without.height - without.buttonsBottom, withUnits.height - withUnits.buttonsBottom);

    EXPECT_EQ(import.unit, -1);
    EXPECT_EQ(import.standard, withUnits.unit);
    EXPECT_EQ(import.encoding, -1);
    // Import lacks the encoding row as well as the unit row, so it must be shorter than an export
    // that lacks only the unit.
    EXPECT_LT(import.height, without.height);
    EXPECT_EQ(import.height - import.buttonsBottom, withUnits.height - withUnits.buttonsBottom);
}

// The TEST_P cases above run only through this line, once for each back end.
KX_INSTANTIATE_BACKENDS(StdExchangeDlgTest);

// The asset-card dialog driven offscreen by keys and clicks, with screenshots: an opening
// balance with its periods, an acquisition's lines and their refusals, a change with its log
// and a picture, a retirement, the card alone from the directory, and an operator without
// the right to save.

#include "AssetsFixture.h"

#include "Gd.h"
#include "GdBis.h"
#include "GdFun.h"
#include "GdGb.h"
#include "GdLb.h"
#include "GdModifyDlg.h"
#include "GdUs.h"
#include "ImageStore.h"
#include "KxDep.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxListCtrl.h"
#include "KxMenus.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

using KxTest::ChooseByKeys;
using KxTest::ClickControl;
using KxTest::TypeInto;

namespace {

// Clicks the middle of a tab and checks that the dialog followed. The pane matters beyond what is
// visible: button 1193 adds to list 1135 on pane 0 and to list 1136 on pane 1, so a switch that
// failed would send later lines to the wrong list. A failed ASSERT here leaves this helper, not
// the calling test.
void ChoosePane(CGdModifyDlg& dlg, int pane)
{
    auto* tabs = qobject_cast<QTabBar*>(dlg.GetDlgItem(1132));
    ASSERT_TRUE(tabs);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(pane).center());
    KxTest::Pump();
    ASSERT_EQ(dlg.m_nPane, pane);
}

// Gives the list as the user sees it, one string a row with cells joined by '|', as in
// "购入|3,000.00". A total row is included. A missing list gives no rows, so the caller's comparison
// fails instead of crashing.
QStringList ListRows(CGdModifyDlg& dlg, int id)
{
    auto* list = qobject_cast<CKxListCtrl*>(dlg.GetDlgItem(id));
    QStringList rows;
    for (int r = 0; list && r < list->GetRowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells << list->GetItemText(r, c);
        rows << cells.join(u'|');
    }
    return rows;
}

// Rows count from 0 and the total row, where there is one, comes last. The click goes to the
// viewport because visualItemRect returns viewport coordinates. A row that does not exist gives a
// null item and stops the helper.
void ClickRow(CGdModifyDlg& dlg, int id, int row)
{
    auto* list = qobject_cast<CKxListCtrl*>(dlg.GetDlgItem(id));
    ASSERT_TRUE(list);
    QTreeWidgetItem* item = list->topLevelItem(row);
    ASSERT_TRUE(item);
    const QRect rect = list->visualItemRect(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    KxTest::Pump();
}

} // namespace

// Each test opens the dialog on a CGd card, works it by control ids and compares the rows left in
// GdBk0 (the business), GdBk1 (its amounts by way and department) and Gd (the card). A new change
// or retirement first asks the static asset picker for its asset, so those tests install a picker
// before they open the dialog.
class GdModifyDlgTest : public AssetsTest
{
protected:
    void SetUp() override
    {
        AssetsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        CardDialogItems();
        // A fatal failure inside CardDialogItems returns only from that function, so it is checked
        // again before going on.
        if (HasFatalFailure())
            return;
        // Both rights are granted here. The last test grants 2109 alone and finds OK disabled.
        KxTabState().SetRightsText(QStringLiteral("2109 2110"));
    }
    void TearDown() override
    {
        // The picker is static and outlives a test. One test installs a lambda that refers to a
        // local variable, which would dangle if the picker stayed set.
        CGdModifyDlg::SetAssetPicker(nullptr);
        AssetsTest::TearDown();
    }
    // To be called before the dialog opens: the fields for depreciation are hidden or shown by
    // this setting.
    void DepreciationOff() { Param(0, "0"); }
    // Opens the dialog of `kind` on `card`: a new business of `type` on `date`, or with
    // `number` the stored business of that date and number.
    static void Open(CGdModifyDlg& dlg, CGd& card, int kind, int type, const char* date, const char* number = nullptr)
    {
        // The third argument is 1 for a new business and 0 for a stored one. In these tests kind 2
        // goes with an opening balance, 3 with the later businesses and 0 with the card alone.
        dlg.AttachTable(&card, 0, number ? 0 : 1, 0, kind);
        // The business is filled in between AttachTable and show(), since the dialog's title,
        // visible fields and proposed start date depend on it once it is shown.
        dlg.m_business.yw = type;
        dlg.m_business.T = QString::fromLatin1(date);
        if (number)
            dlg.m_business.DH = QString::fromLatin1(number);
        dlg.show();
        KxTest::Pump();
    }
    // Takes a query of exactly four columns. An empty column keeps its place, so a business
    // without a number reads "1:0::1000".
    QString Rows(const char* sql)
    {
        QStringList lists[4];
        Db()->QueryStringColumns(QString::fromUtf8(sql), lists, 4);
        QStringList out;
        for (int i = 0; i < lists[0].size(); ++i)
            out.append(QStringList{lists[0][i], lists[1][i], lists[2][i], lists[3][i]}.join(u':'));
        return out.join(u',');
    }
};

TEST_P(GdModifyDlgTest, OpeningBalanceWithItsPeriods)
{
    CScriptedPrompt prompt;
    CGd card;
    CGdModifyDlg dlg(Db());
    Open(dlg, card, 2, gdOpening, "20040101");
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("新增：固定资产(年初余额)"));
    // No start date: the day before the business date.
    EXPECT_EQ(dlg.Item<QDateEdit>(1183)->date(), QDate(2003, 12, 31));
    EXPECT_FALSE(dlg.GetDlgItem(1184)->isVisible()) << "an opening balance has no business row";
    TypeInto(&dlg, 1406, QStringLiteral("7"));
    TypeInto(&dlg, 1407, QStringLiteral("厂房"));
    // Typing the category's code is enough: the dialog looks up its name and shows it in 1143.
    TypeInto(&dlg, 1141, QStringLiteral("01"));
    EXPECT_EQ(dlg.Item<CKxEdit>(1143)->text(), QStringLiteral("房屋"));
    TypeInto(&dlg, 1156, QStringLiteral("1"));
    TypeInto(&dlg, 1157, QStringLiteral("座"));
    // Periods are typed in years and stored in months. The 10 here becomes UY0 = 120, and the next
    // two fields, 2 years and 3 months, become UY1 = 2 * 12 + 3 = 27.
    TypeInto(&dlg, 1162, QStringLiteral("10"));
    TypeInto(&dlg, 1166, QStringLiteral("2"));
    TypeInto(&dlg, 1168, QStringLiteral("3"));
    ChooseByKeys(&dlg, 1148, QStringLiteral("01 购入"));
    // The original value, stored as MY0. The accumulated depreciation of 900 typed next is stored
    // as MY1.
    TypeInto(&dlg, 1087, QStringLiteral("5000"));
    TypeInto(&dlg, 1092, QStringLiteral("900"));
    ChoosePane(dlg, 1);
    TypeInto(&dlg, 1151, QStringLiteral("01"));
    ChooseByKeys(&dlg, 1150, QStringLiteral("1 生产"));
    ChooseByKeys(&dlg, 1149, QStringLiteral("01 使用中"));
    TypeInto(&dlg, 1084, QStringLiteral("100"));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("GdModifyDlg-opening"));
    // One line a list: OK takes the fields as the lines, without 增列表项.
    prompt.ExpectMessage(QStringLiteral("代码长度为：1"), IDYES);
    ClickControl(&dlg, IDOK);
    KxTest::Pump();
    prompt.Verify();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(Rows("Select rtrim(KNO),YW,UY0,UY1 From GdBk0"), QStringLiteral("7:0:120:27"));
    // One way and one department with a share of 100 give a single row with the whole amounts.
    EXPECT_EQ(Rows("Select rtrim(BULD),rtrim(DEP),MY0,MY1 From GdBk1"), QStringLiteral("01:01:5000:900"));
    // BT is the start date the dialog proposed, the day before 2004-01-01, stored although it was
    // not typed.
    EXPECT_EQ(Rows("Select rtrim(KNO),rtrim(NA),BT,rtrim(DW) From Gd"), QStringLiteral("7:厂房:20031231:座"));
}

TEST_P(GdModifyDlgTest, AcquisitionLinesAndTheirRefusals)
{
    // Set before the dialog is made, so that the depreciation fields checked below are hidden from
    // the start.
    DepreciationOff();
    CScriptedPrompt prompt;
    CGd card;
    CGdModifyDlg dlg(Db());
    Open(dlg, card, 3, gdAcquisition, "20040310");
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("新增：固定资产"));
    EXPECT_FALSE(dlg.GetDlgItem(1092)->isVisible()) << "no depreciation, no accumulated depreciation";
    EXPECT_FALSE(dlg.GetDlgItem(1166)->isVisible());
    EXPECT_FALSE(dlg.GetDlgItem(1202)->isVisible()) << "only a change shows its log";
    TypeInto(&dlg, 1406, QStringLiteral("5"));
    TypeInto(&dlg, 1407, QStringLiteral("货车"));
    TypeInto(&dlg, 1141, QStringLiteral("01"));
    TypeInto(&dlg, 1156, QStringLiteral("1"));
    TypeInto(&dlg, 1157, QStringLiteral("辆"));
    // 8 years, read back at the end as UY0 = 96 months.
    TypeInto(&dlg, 1162, QStringLiteral("8"));
    // Two acquisition ways; the same way again is refused.
    ChooseByKeys(&dlg, 1148, QStringLiteral("01 购入"));
    TypeInto(&dlg, 1087, QStringLiteral("3000"));
    // 1193 adds the current fields to the list as a new line.
    ClickControl(&dlg, 1193);
    ChooseByKeys(&dlg, 1148, QStringLiteral("02 自建"));
    TypeInto(&dlg, 1087, QStringLiteral("1500"));
    ClickControl(&dlg, 1193);
    // The total row is counted by the list itself: 3000 + 1500 = 4500.
    EXPECT_EQ(ListRows(dlg, 1135),
              QStringList({"购入|3,000.00", "自建|1,500.00", "合计|4,500.00"}));
    prompt.ExpectMessage(QStringLiteral("已有此取得方式！"), IDOK, MB_ICONHAND);
    // Nothing has been typed since the last add, so the fields still hold way 02 and the click
    // offers it a second time.
    ClickControl(&dlg, 1193);
    // Row 2 is the total row, below the two lines. 1194 writes the fields back into the selected
    // row, which is refused for the total.
    ClickRow(dlg, 1135, 2);
    prompt.ExpectMessage(QStringLiteral("不能修改合计行！"), IDOK, MB_ICONHAND);
    ClickControl(&dlg, 1194);
    // Departments: 60 and 40, then a third is refused.
    ChoosePane(dlg, 1);
    ChooseByKeys(&dlg, 1150, QStringLiteral("1 生产"));
    ChooseByKeys(&dlg, 1149, QStringLiteral("01 使用中"));
    TypeInto(&dlg, 1151, QStringLiteral("01"));
    TypeInto(&dlg, 1084, QStringLiteral("60"));
    ClickControl(&dlg, 1193);
    // Only department and share are typed again. Use and state stay from the line before, as the
    // second row of the list shows.
    TypeInto(&dlg, 1151, QStringLiteral("02"));
    TypeInto(&dlg, 1084, QStringLiteral("40"));
    ClickControl(&dlg, 1193);
    // 60 + 40 + 1 = 101 is over the limit, so the line is refused and the list below still ends at
    // 100％.
    TypeInto(&dlg, 1151, QStringLiteral("03"));
    TypeInto(&dlg, 1084, QStringLiteral("1"));
    prompt.ExpectMessage(QStringLiteral("所有使用部门的份额之和不超过100％！"), IDOK, MB_ICONHAND);
    ClickControl(&dlg, 1193);
    EXPECT_EQ(ListRows(dlg, 1136), QStringList({"一车间|生产|使用中|60％", "二车间|生产|使用中|40％", "合计|||100％"}));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("GdModifyDlg-lines"));
    // The total row is not deleted; a line is, after the question.
    ClickRow(dlg, 1136, 2);
    // No message is queued here: on the total row the delete button does not even ask.
    ClickControl(&dlg, 1195);
    ClickRow(dlg, 1136, 1);
    prompt.ExpectMessage(QStringLiteral("真的要删除吗？"), IDNO);
    ClickControl(&dlg, 1195);
    // Two lines and the total: after the answer No nothing was removed.
    EXPECT_EQ(ListRows(dlg, 1136).size(), 3);
    // Checked in the middle as well, so that a refusal that did not come is reported before the
    // save adds messages of its own.
    prompt.Verify();
    prompt.ExpectMessage(QStringLiteral("代码长度为：1"), IDYES);
    ClickControl(&dlg, IDOK);
    KxTest::Pump();
    prompt.Verify();
    // Should the dialog stay open, the messages it showed are printed, since they usually tell why
    // the save was refused.
    ASSERT_FALSE(dlg.isVisible()) << prompt.Shown().join(u'\n').toStdString();
    // The number 0001 was not typed. It is given to the business when it is saved.
    EXPECT_EQ(Rows("Select rtrim(KNO),YW,UY0,DH From GdBk0"), QStringLiteral("5:5:96:0001"));
    // Each way is split over the departments by their shares, giving 2 * 2 rows: 3000 becomes 1800
    // and 1200, 1500 becomes 900 and 600. Together they are again 4500.
    EXPECT_EQ(Rows("Select rtrim(BULD),rtrim(DEP),MY0,USEP From GdBk1 Order By BULD,DEP"),
              QStringLiteral("01:01:1800:60,01:02:1200:40,02:01:900:60,02:02:600:40"));
}

TEST_P(GdModifyDlgTest, ZeroOriginalValueAsksFirst)
{
    DepreciationOff();
    CScriptedPrompt prompt;
    CGd card;
    CGdModifyDlg dlg(Db());
    Open(dlg, card, 3, gdAcquisition, "20040310");
    TypeInto(&dlg, 1406, QStringLiteral("5"));
    TypeInto(&dlg, 1407, QStringLiteral("赠品"));
    TypeInto(&dlg, 1141, QStringLiteral("01"));
    TypeInto(&dlg, 1156, QStringLiteral("1"));
    TypeInto(&dlg, 1157, QStringLiteral("件"));
    TypeInto(&dlg, 1162, QStringLiteral("5"));
    // The way is chosen but no amount is typed, which leaves the original value at zero.
    ChooseByKeys(&dlg, 1148, QStringLiteral("01 购入"));
    ChoosePane(dlg, 1);
    TypeInto(&dlg, 1151, QStringLiteral("01"));
    TypeInto(&dlg, 1084, QStringLiteral("100"));
    // The question about the value comes before the one about the code's length, so after No the
    // second is not reached and is not queued.
    prompt.ExpectMessage(QStringLiteral("固定资产原值为零，继续吗？"), IDNO);
    ClickControl(&dlg, IDOK);
    KxTest::Pump();
    prompt.Verify();
    EXPECT_TRUE(dlg.isVisible());
    // No leaves the dialog open with its fields and writes nothing, so the same dialog can be
    // confirmed again below.
    EXPECT_EQ(Count("GdBk0"), 0);
    prompt.ExpectMessage(QStringLiteral("固定资产原值为零，继续吗？"), IDYES);
    prompt.ExpectMessage(QStringLiteral("代码长度为：1"), IDYES);
    ClickControl(&dlg, IDOK);
    KxTest::Pump();
    prompt.Verify();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(Count("GdBk0"), 1);
}

TEST_P(GdModifyDlgTest, ChangeShowsItsLogAndKeepsPictures)
{
    DepreciationOff();
    // A change needs a stored asset. This gives asset 1, 车床, with an opening balance of 1000 in
    // one acquisition line.
    OpeningCard();
    ASSERT_FALSE(HasFatalFailure());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("card.png"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(file));
    CScriptedPrompt prompt;
    {
        // Cancelling the asset pick closes the dialog.
        CGdModifyDlg::SetAssetPicker([](CKxDatabase*, QWidget*, QString&) { return false; });
        CGd card;
        CGdModifyDlg dlg(Db());
        Open(dlg, card, 3, gdChange, "20040310");
        KxTest::Pump(5);
        EXPECT_FALSE(dlg.isVisible());
        // Nobody pressed a button: the dialog ended itself, with the result of a cancel.
        EXPECT_EQ(dlg.result(), IDCANCEL);
    }
    CGdModifyDlg::SetAssetPicker([](CKxDatabase*, QWidget*, QString& code) {
        code = QStringLiteral("1");
        return true;
    });
    CGd card;
    CGdModifyDlg dlg(Db());
    Open(dlg, card, 3, gdChange, "20040310");
    ASSERT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("新增：固定资产(变更)"));
    EXPECT_EQ(dlg.Item<CKxEdit>(1407)->text(), QStringLiteral("车床"));
    // The code is fixed because the change belongs to the asset that was picked.
    EXPECT_TRUE(dlg.Item<CKxEdit>(1406)->isReadOnly());
    auto* log = dlg.Item<QPlainTextEdit>(1202);
    ASSERT_TRUE(log);
    EXPECT_TRUE(log->isVisible());
    EXPECT_EQ(log->toPlainText(), QString());
    // The only acquisition line raised from 1000 to 1200.
    ClickRow(dlg, 1135, 0);
    TypeInto(&dlg, 1087, QStringLiteral("1200"));
    ClickControl(&dlg, 1194);
    EXPECT_EQ(log->toPlainText(), QStringLiteral("取得方式发生了变化\n原值：1000 --> 1200\n"));
    TypeInto(&dlg, 1138, QStringLiteral("二楼"));
    // The position shows in the log as soon as it is typed, without a button. It stands above the
    // earlier change of the value, so the log has a fixed order of its own and not that of the
    // edits. The old position was empty, hence nothing before the arrow.
    EXPECT_EQ(log->toPlainText(),
              QStringLiteral("座落或存放位置： --> 二楼\n取得方式发生了变化\n原值：1000 --> 1200\n"));
    // A picture added in the picture pane.
    ChoosePane(dlg, 2);
    // The reply to the file dialog has to be queued before the click that opens it.
    prompt.ExpectOpenFile(file);
    ClickControl(&dlg, 2020);
    KxTest::Pump();
    EXPECT_EQ(dlg.m_pictures.size(), 1);
    KxTest::SaveScreenshot(&dlg, QStringLiteral("GdModifyDlg-change"));
    ClickControl(&dlg, IDOK);
    KxTest::Pump();
    prompt.Verify();
    ASSERT_FALSE(dlg.isVisible()) << prompt.Shown().join(u'\n').toStdString();
    // A change is stored as the difference: 1200 - 1000 = 200. The opening row keeps its 1000 and
    // has no number.
    EXPECT_EQ(Rows("Select rtrim(KNO),YW,DH,MY0 From GdBk0 Order By YW"),
              QStringLiteral("1:0::1000,1:6:0001:200"));
    // The new position goes into the card itself, not into the business.
    EXPECT_EQ(Rows("Select rtrim(KNO),rtrim(POS),rtrim(NA),rtrim(LB) From Gd Where KNO='1'"), QStringLiteral("1:二楼:车床:01"));
    CImageDataArray stored;
    EXPECT_EQ(CImageStore::ReadItemImages(Db(), 21, stored, QStringLiteral("1"), card.UnitValue()), 1);

    // The change opened again shows what it alters and is replaced, not added to.
    CGd again;
    CGdModifyDlg open(Db());
    Open(open, again, 3, gdChange, "20040310", "0001");
    ASSERT_TRUE(open.isVisible());
    EXPECT_EQ(open.windowTitle(), QStringLiteral("修改：固定资产(变更)"));
    // A stored change stays with its asset, so the button for picking another is hidden.
    EXPECT_FALSE(open.GetDlgItem(1090)->isVisible());
    EXPECT_EQ(open.m_pictures.size(), 1);
    auto* reopened = open.Item<QPlainTextEdit>(1202);
    // The line about the position is gone because the card already holds 二楼. The value is still
    // compared with the 1000 from before this change.
    EXPECT_EQ(reopened->toPlainText(), QStringLiteral("取得方式发生了变化\n原值：1000 --> 1200\n"));
    ClickRow(open, 1135, 0);
    TypeInto(&open, 1087, QStringLiteral("1300"));
    ClickControl(&open, 1194);
    EXPECT_EQ(reopened->toPlainText(), QStringLiteral("取得方式发生了变化\n原值：1000 --> 1300\n"));
    ClickControl(&open, IDOK);
    KxTest::Pump();
    prompt.Verify();
    ASSERT_FALSE(open.isVisible()) << prompt.Shown().join(u'\n').toStdString();
    // 1300 - 1000 = 300, counted from the value before the change and not from the 1200 saved
    // first. There is still one change row, under the same number.
    EXPECT_EQ(Rows("Select rtrim(KNO),YW,DH,MY0 From GdBk0 Order By YW"), QStringLiteral("1:0::1000,1:6:0001:300"));
    // Saving again does not store the picture a second time.
    EXPECT_EQ(CImageStore::ReadItemImages(Db(), 21, stored, QStringLiteral("1"), card.UnitValue()), 1);
}

// The "…" beside the code picks another asset: one without a business is not taken.
TEST_P(GdModifyDlgTest, AnotherAssetPicked)
{
    DepreciationOff();
    OpeningCard();
    ASSERT_FALSE(HasFatalFailure());
    QString next = QStringLiteral("1");
    // The variable is captured by reference, so the test can alter the picker's next answer
    // without installing another picker.
    CGdModifyDlg::SetAssetPicker([&next](CKxDatabase*, QWidget*, QString& code) {
        code = next;
        return true;
    });
    CScriptedPrompt prompt;
    CGd card;
    CGdModifyDlg dlg(Db());
    Open(dlg, card, 3, gdChange, "20040310");
    ASSERT_TRUE(dlg.GetDlgItem(1090)->isVisible());
    // Asset 2 has no business yet, so there are no figures for the dialog to read.
    next = QStringLiteral("2");
    prompt.ExpectMessage(QStringLiteral("没有读取到指定的固定资产数据！"), IDOK, MB_ICONHAND);
    ClickControl(&dlg, 1090);
    KxTest::Pump();
    prompt.Verify();
    EXPECT_EQ(dlg.Item<CKxEdit>(1407)->text(), QStringLiteral("车床")) << "the shown asset stays";
    // The failed pick must leave the business on asset 1 as well. Otherwise a save would book the
    // change on an asset other than the one shown.
    EXPECT_EQ(dlg.m_business.KNO, QStringLiteral("1"));
    // Stores an opening balance of 700 for asset 2 directly, past the dialog. The same click then
    // succeeds without a message.
    Save(Business("", "2", gdOpening, "20040101", "", 700), {Line("01", 700)}, {Dep("02", 100)});
    ClickControl(&dlg, 1090);
    KxTest::Pump();
    prompt.Verify();
    EXPECT_EQ(dlg.Item<CKxEdit>(1407)->text(), QStringLiteral("钻床"));
    // With a single line the list has no total row.
    EXPECT_EQ(ListRows(dlg, 1135), QStringList({"购入|700.00"}));
    dlg.reject();
}

TEST_P(GdModifyDlgTest, RetirementKeepsTheCardAsItIs)
{
    DepreciationOff();
    OpeningCard();
    ASSERT_FALSE(HasFatalFailure());
    CGdModifyDlg::SetAssetPicker([](CKxDatabase*, QWidget*, QString& code) {
        code = QStringLiteral("1");
        return true;
    });
    CScriptedPrompt prompt;
    CGd card;
    CGdModifyDlg dlg(Db());
    Open(dlg, card, 3, gdRetirement, "20040320");
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("新增：固定资产(退役)"));
    // The card's fields and the three buttons for the lines are shut, as a retirement takes the
    // asset over unchanged.
    for (int id : {1407, 1137, 1141, 1156, 1162, 1087, 1148, 1193, 1194, 1195})
        EXPECT_FALSE(dlg.GetDlgItem(id)->isEnabled()) << id;
    EXPECT_TRUE(dlg.Item<CKxEdit>(1172)->isReadOnly());
    auto* reasons = dlg.Item<QComboBox>(1171);
    ASSERT_TRUE(reasons);
    EXPECT_TRUE(reasons->isVisible());
    // With no empty entry a reason is selected from the start, which is why REMV is stored as 1
    // without a choice being made.
    EXPECT_EQ(reasons->count(), 1) << "no empty entry";
    // The Delete key does nothing in a retirement's lists; their menu offers no editing.
    ClickRow(dlg, 1135, 0);
    {
        auto* list = qobject_cast<CKxListCtrl*>(dlg.GetDlgItem(1135));
        // BuildContextMenu hands over a new menu, which the unique_ptr deletes.
        std::unique_ptr<QMenu> menu(list->BuildContextMenu());
        ASSERT_TRUE(menu);
        for (QAction* action : menu->actions()) {
            const int id = KxActionId(action);
            // These five entries must be absent. 43007 may be in the menu, but then it has to be
            // disabled.
            EXPECT_TRUE(id != 43004 && id != 43006 && id != 57634 && id != 57635 && id != 57637) << id;
            if (id == 43007) {
                EXPECT_FALSE(action->isEnabled());
            }
        }
    }
    QTest::keyClick(dlg.GetDlgItem(1135), Qt::Key_Delete);
    // m_lines[0] holds the lines behind list 1135, so this checks the data and not just the
    // display.
    EXPECT_EQ(dlg.m_lines[0].size(), 1);
    TypeInto(&dlg, 1176, QStringLiteral("报废"));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("GdModifyDlg-retirement"));
    ClickControl(&dlg, IDOK);
    KxTest::Pump();
    prompt.Verify();
    ASSERT_FALSE(dlg.isVisible()) << prompt.Shown().join(u'\n').toStdString();
    // A retirement takes the full original value off again, so it is stored as -1000.
    EXPECT_EQ(Rows("Select YW,rtrim(REMV),rtrim(MRY),MY0 From GdBk0 Where YW='9'"), QStringLiteral("9:1:报废:-1000"));
}

TEST_P(GdModifyDlgTest, DirectoryShowsTheCardAlone)
{
    OpeningCard();
    ASSERT_FALSE(HasFatalFailure());
    CScriptedPrompt prompt;
    CGd card;
    // The code is put into the card beforehand. With 0 as the third argument below, the dialog
    // reads the stored card by it and asks no picker.
    card.CodeValue() = QStringLiteral("1");
    CGdModifyDlg dlg(Db());
    dlg.AttachTable(&card, 0, 0, 0, 0);
    dlg.show();
    KxTest::Pump();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("修改：固定资产(目录)"));
    for (int id : {1156, 1162}) {
        auto* edit = dlg.Item<CKxEdit>(id);
        EXPECT_FALSE(edit->isEnabled());
        // Quantity and period are masked with asterisks. Any length passes, but an empty field
        // does not.
        EXPECT_TRUE(!edit->text().isEmpty() && edit->text().count(u'*') == edit->text().size()) << id;
    }
    for (int id : {1132, 1135, 1193, 1184})
        EXPECT_FALSE(dlg.GetDlgItem(id)->isVisible()) << id;
    TypeInto(&dlg, 1140, QStringLiteral("机床厂"));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("GdModifyDlg-directory"));
    ClickControl(&dlg, IDOK);
    KxTest::Pump();
    prompt.Verify();
    EXPECT_FALSE(dlg.isVisible());
    // Only the maker has changed. The name and the start date are written back as they were, and
    // the masks do not hinder the save.
    EXPECT_EQ(Rows("Select rtrim(KNO),rtrim(MAKER),rtrim(NA),BT From Gd Where KNO='1'"), QStringLiteral("1:机床厂:车床:20030115"));
    // Saving the card alone adds no business.
    EXPECT_EQ(Count("GdBk0"), 1);
}

// A picture over the size limit of the parameters (level 1, 10 KB) is shrunk before the card
// keeps it.
TEST_P(GdModifyDlgTest, PicturesShrinkToTheLimit)
{
    OpeningCard();
    ASSERT_FALSE(HasFatalFailure());
    Param(4, "1");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("large.png"));
    QImage image(300, 300, QImage::Format_RGB32);
    // A fixed seed makes the same picture on each run. Noise is used because PNG can hardly
    // compress it, which brings the file over the limit.
    quint32 seed = 7;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1103515245u + 12345u;
            // The shift drops the lowest bits, which repeat after short cycles in such a
            // generator.
            image.setPixel(x, y, seed >> 8);
        }
    ASSERT_TRUE(image.save(file));
    // A smaller file would need no shrinking and the test would prove nothing.
    ASSERT_GT(QFileInfo(file).size(), 10 * 1024);
    CScriptedPrompt prompt;
    CGd card;
    card.CodeValue() = QStringLiteral("1");
    CGdModifyDlg dlg(Db());
    dlg.AttachTable(&card, 0, 0, 0, 2);
    dlg.m_business.yw = gdOpening;
    dlg.show();
    KxTest::Pump();
    ChoosePane(dlg, 2);
    prompt.ExpectOpenFile(file);
    ClickControl(&dlg, 2020);
    KxTest::Pump();
    ASSERT_EQ(dlg.m_pictures.size(), 1);
    // Queued after the picture was added, since the conversion takes place at OK and not when the
    // file is chosen.
    prompt.ExpectMessage(QStringLiteral("转换成jpg格式"));
    ClickControl(&dlg, IDOK);
    KxTest::Pump();
    prompt.Verify();
    ASSERT_FALSE(dlg.isVisible()) << prompt.Shown().join(u'\n').toStdString();
    CImageDataArray stored;
    ASSERT_EQ(CImageStore::ReadItemImages(Db(), 21, stored, QStringLiteral("1"), card.UnitValue()), 1);
    // The picture went in as png. The stored extension has to follow the conversion, or the data
    // would be read under the wrong format.
    EXPECT_EQ(stored[0].m_strExt, QStringLiteral("jpg"));
    EXPECT_LE(stored[0].GetSize(), 10 * 1024);
}

TEST_P(GdModifyDlgTest, WithoutTheRightNothingIsSaved)
{
    // Replaces the rights given in SetUp, leaving out 2110, before the dialog is made.
    KxTabState().SetRightsText(QStringLiteral("2109"));
    CGd card;
    CGdModifyDlg dlg(Db());
    Open(dlg, card, 2, gdOpening, "20040101");
    EXPECT_FALSE(dlg.GetDlgItem(IDOK)->isEnabled());
    dlg.reject();
}

KX_INSTANTIATE_BACKENDS(GdModifyDlgTest);

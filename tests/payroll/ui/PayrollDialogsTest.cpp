// The payroll code-list editors driven offscreen by keys and clicks, with screenshots: the item
// editor's refusals, the employee editor's months and photos, and the style editor's items.

#include "PayrollFixture.h"

#include "GzEmplDlg.h"
#include "GzXmDlg.h"
#include "GzXmcDlg.h"
#include "KxTestEnv.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

using KxTest::ChooseByKeys;
using KxTest::ClickControl;
using KxTest::TypeInto;

namespace {


// Writes a 40 by 30 PNG of one colour into the test's temporary folder and returns its path. The
// employee editor's photo button is answered with such a path, so the file has to exist on disk,
// and each picture needs its own name or it would overwrite the last.
QString Picture(const char* name, Qt::GlobalColor color)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(color);
    const QString path = KxTest::TempPath(QString::fromLatin1(name));
    image.save(path, "PNG");
    return path;
}

} // namespace

// Adds nothing to the fixture; it gives these tests a suite name of their own, to which TEST_P and
// the instantiation at the end are tied.
class PayrollDialogsTest : public PayrollTest
{
};

TEST_P(PayrollDialogsTest, TheItemEditorUndoesASecondTotalAndKeepsADataTypeInUse)
{
    // This stored total is what makes item 02 below the second one of its kind.
    StoreItem(Item("01", "应发合计", 30));
    StoreItem(Item("11", "备注", 90, 1));
    // Pay data for employee 005 in 200503 on item 11. This row is what locks the item's data type
    // in the second half.
    Put("200503", "005", "11", 0, "", "", "", "", "甲");
    {
        CGzXm record;
        CGzXmModifyDlg dlg(Db());
        // The third argument is 1 for a new record and 0 where a stored one is reopened, here and
        // in the tests below.
        dlg.AttachTable(&record, 0, 1, 0, 0);
        dlg.show();
        TypeInto(&dlg, 1406, QStringLiteral("02"));
        TypeInto(&dlg, 1407, QStringLiteral("合计"));
        ChooseByKeys(&dlg, 1040, QStringLiteral("应发合计"));
        // A generated type has no formula and no tax.
        EXPECT_FALSE(dlg.GetDlgItem(1009)->isEnabled());
        EXPECT_FALSE(dlg.GetDlgItem(1011)->isEnabled());
        EXPECT_FALSE(dlg.GetDlgItem(1032)->isEnabled());
        KxTest::SaveScreenshot(&dlg, QStringLiteral("GzXmModifyDlg-total"));
        // Messages are scripted before the click because OK raises them while the click is still
        // being handled.
        Prompt().ExpectMessage(QStringLiteral("“应发合计”只能有一个项目！"));
        ClickControl(&dlg, IDOK);
        Prompt().Verify();
        // A refusal must leave the dialog open with its entries; reject() then leaves it without
        // saving.
        EXPECT_TRUE(dlg.isVisible());
        dlg.reject();
    }
    // The refused 02 is absent, so nothing was written before the check.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO) From GzXm Order By KNO")), QStringLiteral("01,11"));
    {
        CGzXm record;
        // The code set here tells the dialog which stored item to load.
        record.CodeValue() = QStringLiteral("11");
        CGzXmModifyDlg dlg(Db());
        dlg.AttachTable(&record, 0, 0, 0, 0);
        dlg.show();
        // Shows that the stored type was loaded, so that choosing 1031 below really is a change.
        EXPECT_TRUE(qobject_cast<QRadioButton*>(dlg.GetDlgItem(1032))->isChecked());
        // The radio takes the space key where a click on its wide cell could miss its label.
        dlg.GetDlgItem(1031)->setFocus();
        QTest::keyClick(dlg.GetDlgItem(1031), Qt::Key_Space);
        EXPECT_TRUE(qobject_cast<QRadioButton*>(dlg.GetDlgItem(1031))->isChecked());
        KxTest::SaveScreenshot(&dlg, QStringLiteral("GzXmModifyDlg-datatype"));
        // The employee and month in the text come from the row stored above: 200503 is shown as
        // 2005年03月.
        Prompt().ExpectMessage(QStringLiteral("“005”员工，2005年03月已经有此项目的工资数据，不能修改此项目的数据类型！"));
        ClickControl(&dlg, IDOK);
        Prompt().Verify();
        dlg.reject();
    }
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(bSTR) From GzXm Where KNO='11'")), QStringLiteral("1"));
}

TEST_P(PayrollDialogsTest, TheEmployeeEditorChecksMonthsAndKeepsPhotosNumbered)
{
    StoreEmployee("001");
    const QString red = Picture("red.png", Qt::red);
    const QString green = Picture("green.png", Qt::green);
    const QString blue = Picture("blue.png", Qt::blue);
    {
        CGzEmpl record;
        CGzEmplModifyDlg dlg(Db());
        dlg.AttachTable(&record, 0, 1, 0, 0);
        dlg.show();
        TypeInto(&dlg, 1406, QStringLiteral("005"));
        TypeInto(&dlg, 1407, QStringLiteral("王五"));
        // Equal months are the boundary case: 200503 to 200503 is refused, so the last month must
        // be strictly later than the first. 200512 passes below.
        TypeInto(&dlg, 1410, QStringLiteral("200503"));
        TypeInto(&dlg, 1411, QStringLiteral("200503"));
        Prompt().ExpectMessage(QStringLiteral("止薪月应该在起薪月之后！"));
        ClickControl(&dlg, IDOK);
        Prompt().Verify();
        // After the refusal the focus is on the field to correct, the last month.
        EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(1411));
        TypeInto(&dlg, 1411, QStringLiteral("200512"));
        // One file answer is queued for each click, so every press of 2020 takes the next picture.
        for (const QString& file : {red, green, blue}) {
            Prompt().ExpectOpenFile(file);
            ClickControl(&dlg, 2020);
        }
        EXPECT_EQ(dlg.m_photos.size(), 3);
        KxTest::SaveScreenshot(&dlg, QStringLiteral("GzEmplModifyDlg-photos"));
        ClickControl(&dlg, IDOK);
        Prompt().Verify();
        EXPECT_FALSE(dlg.isVisible());
    }
    // The numbers start at 1 and have no gaps.
    EXPECT_EQ(Column(QStringLiteral("Select RN From GzImage Where KNO='005' Order By RN")), QStringLiteral("1,2,3"));
    {
        CGzEmpl record;
        record.CodeValue() = QStringLiteral("005");
        CGzEmplModifyDlg dlg(Db());
        dlg.AttachTable(&record, 0, 0, 0, 0);
        dlg.show();
        EXPECT_EQ(dlg.m_photos.size(), 3);
        // Takes one of the three photos out. The check after saving is on the numbering, which
        // must close up to 1,2; which picture remains is not looked at.
        ClickControl(&dlg, 2022);
        ClickControl(&dlg, IDOK);
        Prompt().Verify();
        EXPECT_FALSE(dlg.isVisible());
    }
    EXPECT_EQ(Column(QStringLiteral("Select RN From GzImage Where KNO='005' Order By RN")), QStringLiteral("1,2"));
    // Reopening and saving for the photos alone must leave both months as they were entered.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(TT0)+'-'+rtrim(TT1) From GzEmpl Where KNO='005'")),
              QStringLiteral("200503-200512"));
}

TEST_P(PayrollDialogsTest, TheStyleEditorKeepsItemsInCodeOrderAndThoseWithData)
{
    // Stored as 03, 01, 02 on purpose: the order 01, 02, 03 expected below cannot come from the
    // order of insertion.
    StoreItem(Item("03", "扣款", 20));
    StoreItem(Item("01", "工资", 10));
    StoreItem(Item("02", "奖金", 10));
    StoreStyle("9", "01");
    {
        CGzXmc record;
        CGzXmcModifyDlg dlg(Db());
        dlg.AttachTable(&record, 0, 1, 0, 0);
        dlg.show();
        TypeInto(&dlg, 1406, QStringLiteral("1"));
        TypeInto(&dlg, 1407, QStringLiteral("月工资"));
        auto* items = qobject_cast<QTreeWidget*>(dlg.GetDlgItem(1044));
        // Fatal on a mismatch, since the lines below use the items by index and a missing one
        // would be a null pointer.
        ASSERT_EQ(items->topLevelItemCount(), 3);
        EXPECT_EQ(items->topLevelItem(0)->text(0), QStringLiteral("01 工资"));
        // A new style starts with every item ticked.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(items->topLevelItem(i)->checkState(0), Qt::Checked);
        KxTest::SaveScreenshot(&dlg, QStringLiteral("GzXmcModifyDlg-new"));
        ClickControl(&dlg, IDOK);
        Prompt().Verify();
        EXPECT_FALSE(dlg.isVisible());
    }
    CGzXmc style;
    // Reads the saved style back through the record class, which joins the item codes with
    // semicolons.
    ASSERT_TRUE(style.LoadStyleItems(Db(), false, QStringLiteral("1"), nullptr));
    EXPECT_EQ(style.Items(), QStringLiteral("01;02;03"));
    // Stored only after the style was saved, so item 02 now has pay data when the style is opened
    // again.
    Put("200504", "007", "02", 5);
    {
        CGzXmc record;
        record.CodeValue() = QStringLiteral("1");
        CGzXmcModifyDlg dlg(Db());
        dlg.AttachTable(&record, 0, 0, 0, 0);
        dlg.show();
        auto* items = qobject_cast<QTreeWidget*>(dlg.GetDlgItem(1044));
        items->setFocus();
        // Index 1 is item 02, the tree being in code order from 0. The space key toggles the
        // current item, so focus and current item are set first.
        items->setCurrentItem(items->topLevelItem(1));
        QTest::keyClick(items, Qt::Key_Space);
        // The tree itself lets the tick go; the refusal comes only with OK.
        EXPECT_EQ(items->topLevelItem(1)->checkState(0), Qt::Unchecked);
        Prompt().ExpectMessage(QStringLiteral("“007”员工，2005年04月已经有“02”项目的工资数据，不能在此样式中删除此项目！"));
        ClickControl(&dlg, IDOK);
        Prompt().Verify();
        KxTest::SaveScreenshot(&dlg, QStringLiteral("GzXmcModifyDlg-refused"));
        dlg.reject();
    }
    // All three rows are still there, so the refused save did not remove 02.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(XM) From GzXmcs Where KNO='1' Order By XM")), QStringLiteral("01,02,03"));
}

// Parameterised tests run only once they are instantiated; this line supplies the backends.
KX_INSTANTIATE_BACKENDS(PayrollDialogsTest);

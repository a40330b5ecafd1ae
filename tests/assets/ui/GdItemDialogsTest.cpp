// The dialogs of the fixed-asset item tables driven offscreen by keys and clicks, with
// screenshots: a category's method (inherited from its parent), a usage state's depreciation
// flag, and the plain tables' record dialogs.

#include "AssetsFixture.h"

#include "GdBis.h"
#include "GdFun.h"
#include "GdGb.h"
#include "GdItemDlg.h"
#include "GdLb.h"
#include "GdLbDlg.h"
#include "GdUs.h"
#include "GdUsDlg.h"
#include "KxLayout.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTest>

using KxTest::ChooseByKeys;
using KxTest::ClickControl;
using KxTest::TypeInto;

// Each test types into a dialog, presses OK and then reads the table back with SQL, so what is
// compared is the stored row and not the dialog's fields. The questions a dialog asks on the way
// are answered by a CScriptedPrompt, which has to hold the reply before the click that raises the
// question. The tests run once per database backend.
class GdItemDialogsTest : public AssetsTest
{
protected:
    void SetUp() override
    {
        AssetsTest::SetUp();
        // A skip or fatal failure raised in the base SetUp leaves only that function, so it has to
        // be asked for here before the tables are created.
        if (IsSkipped() || HasFatalFailure())
            return;
        KxTabState().SetRightsText(QStringLiteral("2102 2103 2104 2105 2106 2107"));
        CreateItemTables();
    }
    // Takes a query of exactly three columns and joins columns with ':' and rows with ','. The
    // rows come in the query's order, so a query that can return several needs an Order By. No
    // rows give an empty string.
    QString Rows(const char* sql)
    {
        QStringList lists[3];
        Db()->QueryStringColumns(QString::fromUtf8(sql), lists, 3);
        QStringList out;
        for (int i = 0; i < lists[0].size(); ++i)
            out.append(lists[0][i] + u':' + lists[1][i] + u':' + lists[2][i]);
        return out.join(u',');
    }
};

TEST_P(GdItemDialogsTest, CategoryDialogSetsAndInheritsTheMethod)
{
    // One script spans both dialogs, so the single Verify() near the end covers the messages of
    // both.
    CScriptedPrompt prompt;
    {
        CGdLb record;
        CGdLbModifyDlg dlg(Db());
        // The third argument, 1, opens the dialog for a new record.
        dlg.AttachTable(&record, 0, 1, 0, 0);
        dlg.show();
        TypeInto(&dlg, 1406, QStringLiteral("01"));
        TypeInto(&dlg, 1407, QStringLiteral("运输设备"));
        // The digit in front of the entry is what gets stored: "1 工作量法" is read back below as MATD
        // 1.
        ChooseByKeys(&dlg, 1009, QStringLiteral("1 工作量法"));
        KxTest::SaveScreenshot(&dlg, QStringLiteral("GdLbModifyDlg-new"));
        prompt.ExpectMessage(QStringLiteral("这是本级第一个新增类别，代码长度为：2。"), IDYES);
        ClickControl(&dlg, IDOK);
        EXPECT_FALSE(dlg.isVisible());
    }
    {
        // Under a parent with a method the combo shows it and cannot change it.
        CGdLb record;
        // The parent goes into the record before AttachTable, so the dialog has it when it fills
        // the method. No code is typed in this block: 0101 in the final query is the parent's 01
        // followed by a two-digit part of its own.
        record.TextValue(CGdLb::kParent) = QStringLiteral("01");
        CGdLbModifyDlg dlg(Db());
        dlg.AttachTable(&record, 0, 1, 0, 0);
        dlg.show();
        auto* method = qobject_cast<QComboBox*>(dlg.GetDlgItem(1009));
        ASSERT_TRUE(method);
        EXPECT_FALSE(method->isEnabled());
        EXPECT_EQ(method->currentText(), QStringLiteral("1 工作量法"));
        TypeInto(&dlg, 1407, QStringLiteral("汽车"));
        KxTest::SaveScreenshot(&dlg, QStringLiteral("GdLbModifyDlg-inherited"));
        prompt.ExpectMessage(QStringLiteral("这是本级第一个新增类别，代码长度为：2。"), IDYES);
        // Raised in addition to the length question because 0101 is the first category under 01.
        prompt.ExpectMessage(QStringLiteral("这是本级第一个类别，它的父类的账务资料由它继承！"));
        ClickControl(&dlg, IDOK);
        EXPECT_FALSE(dlg.isVisible());
    }
    // rtrim drops the trailing blanks a fixed-width column would bring. The second row has MATD 1
    // although its combo was disabled, which proves that the inherited method is stored and not
    // merely shown.
    EXPECT_EQ(Rows("Select rtrim(KNO),rtrim(NA),rtrim(MATD) From GDLB Order By KNO"),
              QStringLiteral("01:运输设备:1,0101:汽车:1"));
    prompt.Verify();
    // The table dialog lists both.
    CGdLbDlg table(Db(), 0);
    table.show();
    KxTest::Pump();
    EXPECT_EQ(table.windowTitle(), QStringLiteral("固定资产内部类别"));
    KxTest::SaveScreenshot(&table, QStringLiteral("GdLbDlg"));
    table.reject();
}

TEST_P(GdItemDialogsTest, StateDialogKeepsTheDepreciationFlag)
{
    CScriptedPrompt prompt;
    {
        CGdUs record;
        CGdUsModifyDlg dlg(Db());
        dlg.AttachTable(&record, 0, 1, 0, 0);
        dlg.show();
        TypeInto(&dlg, 1406, QStringLiteral("01"));
        TypeInto(&dlg, 1407, QStringLiteral("使用中"));
        auto* box = qobject_cast<QCheckBox*>(dlg.GetDlgItem(1024));
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isVisible());
        // Space toggles the box, so it is sent only when the box is off. The test then holds
        // whichever state the dialog starts with.
        if (!box->isChecked()) {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Space);
        }
        EXPECT_TRUE(box->isChecked());
        KxTest::SaveScreenshot(&dlg, QStringLiteral("GdUsModifyDlg"));
        prompt.ExpectMessage(QStringLiteral("代码长度为：2。"), IDYES);
        ClickControl(&dlg, IDOK);
        EXPECT_FALSE(dlg.isVisible());
    }
    // Depreciation off: no check box, and the new state is not depreciated.
    CSysCsParam p(Db());
    // The setting has to be in the table before the next dialog opens.
    p.Set(4210, 0, QString(), QStringLiteral("0"));
    ASSERT_TRUE(p.Insert());
    {
        CGdUs record;
        CGdUsModifyDlg dlg(Db());
        dlg.AttachTable(&record, 0, 1, 0, 0);
        dlg.show();
        // Asked after show(), because Qt reports the children of a window not yet shown as
        // invisible and the check would then pass without proving anything.
        EXPECT_FALSE(dlg.GetDlgItem(1024)->isVisible());
        TypeInto(&dlg, 1406, QStringLiteral("02"));
        TypeInto(&dlg, 1407, QStringLiteral("闲置"));
        KxTest::SaveScreenshot(&dlg, QStringLiteral("GdUsModifyDlg-off"));
        // No length question is queued: state 01 has already settled the length at two digits.
        ClickControl(&dlg, IDOK);
    }
    EXPECT_EQ(Rows("Select rtrim(KNO),rtrim(NA),rtrim(ZJ) From GDUS Order By KNO"),
              QStringLiteral("01:使用中:1,02:闲置:0"));
    prompt.Verify();
}

TEST_P(GdItemDialogsTest, PlainTablesTakeTheirRecords)
{
    CScriptedPrompt prompt;
    // One table under test. The two functions return new objects that the loop takes over, and
    // variant is the number handed to AttachTable.
    struct Case
    {
        std::function<CKxTabDlg*()> make;
        std::function<CKxTab*()> record;
        int variant;
        const char* title;
        const char* table;
        const char* shot;
    };
    // GdBis serves two tables, 0 for GDBIS and 1 for GDOUT. The same number must go to the table
    // dialog, the record and AttachTable.
    const QList<Case> cases = {
        {[&] { return new CGdBisDlg(Db(), 0, 0); }, [] { return new CGdBis(0); }, 0, "固定资产取得方式", "GDBIS",
         "GdBisDlg-ways"},
        {[&] { return new CGdBisDlg(Db(), 0, 1); }, [] { return new CGdBis(1); }, 1, "固定资产退役方式", "GDOUT",
         "GdBisDlg-reasons"},
        {[&] { return new CGdFunDlg(Db(), 0); }, [] { return new CGdFun; }, 0, "固定资产用途", "GDFUN", "GdFunDlg"},
        {[&] { return new CGdGbDlg(Db(), 0); }, [] { return new CGdGb; }, 0, "固定资产国标类别", "GDGB", "GdGbDlg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        std::unique_ptr<CKxTabDlg> table(c.make());
        table->show();
        KxTest::Pump();
        EXPECT_EQ(table->windowTitle(), QString::fromUtf8(c.title));
        std::unique_ptr<CKxTab> record(c.record());
        // The record dialog belongs to the table dialog, so it is borrowed here and not deleted.
        auto* dlg = qobject_cast<CKxTabModifyDlg*>(table->m_tabs.m_pRecordDlg);
        ASSERT_TRUE(dlg);
        dlg->AttachTable(record.get(), c.variant, 1, 0, 0);
        dlg->show();
        TypeInto(dlg, 1406, QStringLiteral("01"));
        TypeInto(dlg, 1407, QStringLiteral("甲"));
        KxTest::SaveScreenshot(dlg, QString::fromLatin1(c.shot));
        prompt.ExpectMessage(QStringLiteral("代码长度为："), IDYES);
        ClickControl(dlg, IDOK);
        EXPECT_FALSE(dlg->isVisible());
        // The record is declared after the table dialog and so is destroyed before it. Detaching
        // first keeps the record dialog from holding a pointer to a deleted record.
        dlg->DetachTable();
        table->reject();
        EXPECT_EQ(Count(c.table), 1);
    }
    prompt.Verify();
}

// A TEST_P body runs only through an instantiation, so without this line none of the tests above
// would run.
KX_INSTANTIATE_BACKENDS(GdItemDialogsTest);

// The printer list dialog driven as a user would: add by typing a row's name, rename, set as
// current, delete after the question, and the refusals (empty name, paste in place).

#include "FormsFixture.h"
#include "KxCommandEvent.h"
#include "KxTabState.h"
#include "PrinterListDlg.h"
#include "ScriptedPrompt.h"
#include "SysCsParam.h"
#include "UiTestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class PrinterListDlgTest : public FormsDbTest
{
protected:
    void PrepareForms() override { KxTabState().SetRightsText(QStringLiteral("0011")); }

    // Types `name` into the row editor the list opened, and ends with `key`.
    static void TypeName(CKxListCtrl* list, const QString& name, Qt::Key key = Qt::Key_Return)
    {
        KxTest::Pump();
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : list->findChildren<QLineEdit*>())
            if (e->isVisible())
                editor = e;
        ASSERT_TRUE(editor) << "no row editor open";
        editor->selectAll();
        editor->insert(name); // typed text; the test keyboard knows no Chinese keys
        QTest::keyClick(editor, key);
        KxTest::Pump(5);
    }
    static QStringList RowsOf(CKxListCtrl* list)
    {
        QStringList rows;
        for (int r = 0; r < list->GetRowCount(); ++r)
            rows << list->GetItemText(r, 0);
        return rows;
    }
};

TEST_P(PrinterListDlgTest, PrintersAreAddedRenamedMadeCurrentAndDeleted)
{
    CPrinterListDlg dlg(nullptr, Db());
    dlg.show();
    KxTest::Pump();
    CKxListCtrl* list = dlg.GetMainList();
    ASSERT_TRUE(list);
    EXPECT_TRUE(RowsOf(list).isEmpty());

    CScriptedPrompt prompt;
    KxTest::ClickControl(&dlg, 1140);
    TypeName(list, QStringLiteral("  针式打印机 "));
    EXPECT_EQ(RowsOf(list), QStringList{QStringLiteral("针式打印机")});
    KxTest::ClickControl(&dlg, 1140);
    TypeName(list, QStringLiteral("激光"));
    // Esc leaves everything as it was; an empty name is refused.
    KxTest::ClickControl(&dlg, 1140);
    TypeName(list, QStringLiteral("不要"), Qt::Key_Escape);
    prompt.ExpectMessage(QStringLiteral("打印机名不能为空！"), IDOK, MB_ICONSTOP);
    KxTest::ClickControl(&dlg, 1140);
    TypeName(list, QStringLiteral("   "));
    EXPECT_EQ(RowsOf(list), (QStringList{QStringLiteral("激光"), QStringLiteral("针式打印机")}));

    list->FindAndSelect(QStringLiteral("激光"));
    KxTest::ClickControl(&dlg, 1141);
    TypeName(list, QStringLiteral("喷墨"));
    EXPECT_EQ(RowsOf(list), (QStringList{QStringLiteral("喷墨"), QStringLiteral("针式打印机")}));
    EXPECT_EQ(list->GetItemText(list->GetSelectedIndex(), 0), QStringLiteral("喷墨"));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("printer-list"));

    prompt.ExpectMessage(QStringLiteral("设置成功！"), IDOK, MB_ICONINFORMATION);
    KxTest::ClickControl(&dlg, IDOK);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(KxContext().GetPrinterName(), QStringLiteral("喷墨"));

    prompt.ExpectMessage(QStringLiteral("真的要删除打印机“喷墨”吗？"), IDNO);
    KxTest::ClickControl(&dlg, 1142);
    prompt.ExpectMessage(QStringLiteral("真的要删除打印机“喷墨”吗？"), IDYES);
    KxTest::ClickControl(&dlg, 1142);
    EXPECT_EQ(RowsOf(list), QStringList{QStringLiteral("针式打印机")});
    EXPECT_EQ(KxContext().GetPrinterName(), QStringLiteral("针式打印机"));

    prompt.ExpectMessage(QStringLiteral("不能就地粘贴！"), IDOK, MB_ICONERROR);
    list->PasteRows({QStringLiteral("针式打印机")}, true, false, Db());
    prompt.Verify();

    // Without the right the buttons that change printers are off.
    KxTabState().SetRightsText(QString());
    dlg.UpdateControlStates();
    EXPECT_FALSE(dlg.GetDlgItem(1140)->isEnabled());
    EXPECT_FALSE(dlg.GetDlgItem(1142)->isEnabled());
    EXPECT_TRUE(dlg.GetDlgItem(IDOK)->isEnabled());
    dlg.reject();
}

KX_INSTANTIATE_FILE_BACKEND(PrinterListDlgTest);

} // namespace

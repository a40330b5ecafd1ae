// The inventory code-table windows driven offscreen by keys and clicks, with screenshots: the
// tax-rate editor storing a rate once and refusing it twice, and the tree items of the module
// opening their table dialogs.

#include "ChCodeTableDialogs.h"
#include "ChCodeTables.h"
#include "ChDataType.h"
#include "InventoryFixture.h"
#include "InventoryWindow.h"
#include "KxPrompt.h"
#include "UiTestSupport.h"

#include <QTest>

using KxTest::ClickControl;
using KxTest::TypeInto;

// Checks the inventory code tables through their windows. One test types two rates into the
// tax-rate editor and then counts the stored records; the other runs the module's tree entries and
// reads which table each dialog has attached. Both rely on PrepareDatabase having created the
// module's tables.
class ChCodeTableDialogsTest : public InventoryTest
{
protected:
    void PrepareDatabase() override
    {
        CChDataType module;
        ASSERT_TRUE(module.CreateTables(Db()));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("CREATE TABLE TABOPR(HDO Char(14),TNA Char(20),KNO Char(30),OPR Char(3))")));
        // This record is one of the two that the tax-rate test counts at its end.
        ASSERT_TRUE(CChTaxRate::InsertZeroRate(Db()));
    }
};

TEST_P(ChCodeTableDialogsTest, TheTaxRateEditorStoresARateOnce)
{
    GrantRights({"0708"});
    const struct
    {
        const char* code;
        const char* name;
        const char* rate;
        // Empty when the rate is to be stored. 17.00000005 differs from 17 by only 0.00000005 and
        // must be refused as the same rate, so the comparison cannot be an exact one.
        const char* refusal;
    } cases[] = {{"2", "增值税", "17", ""}, {"3", "销项税", "17.00000005", "此税率已经被设置，不能再重复设置此税率！"}};
    for (const auto& c : cases) {
        // Declared before the dialog that is attached to it, so it outlives the dialog.
        CChTaxRate record;
        CChTaxRateModifyDlg dlg(Db());
        dlg.AttachTable(&record, 0, 1, 0, 0);
        dlg.show();
        TypeInto(&dlg, 1406, QString::fromLatin1(c.code));
        TypeInto(&dlg, 1407, QString::fromUtf8(c.name));
        TypeInto(&dlg, 1030, QString::fromLatin1(c.rate));
        KxTest::SaveScreenshot(&dlg, QStringLiteral("inventory_tax_rate_") + QString::fromLatin1(c.code));
        // Expected before the click, since the message comes up while OK is being handled.
        if (*c.refusal)
            Prompt().ExpectMessage(QString::fromUtf8(c.refusal));
        ClickControl(&dlg, IDOK);
        Prompt().Verify();
        // A refusal keeps the editor open for correction; a stored rate closes it.
        EXPECT_EQ(dlg.isVisible(), *c.refusal != 0) << c.rate;
        if (dlg.isVisible())
            dlg.reject();
    }
    EXPECT_EQ(CChTaxRate::SelectByRate(Db(), 17, nullptr), 1);
    // The zero rate and 17; the refused rate added nothing.
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("ChTaxRate")), 2);
}

TEST_P(ChCodeTableDialogsTest, TheSettingItemsOpenTheirTables)
{
    InitInventoryWindows();
    CChDataType module;
    module.m_nType = 7;
    const struct
    {
        int offset;
        const char* table;
    } cases[] = {{4, "ChLb"},      {8, "ChBm"}, {9, "CHKH0"}, {10, "CHKH1"}, {11, "ChDesh"},
                 {13, "CHFUN"}, {16, "ChTaxRate"}, {17, "CHD"}, {19, "Chx"}};
    for (const auto& c : cases) {
        // Fresh for each entry, so one that opens no dialog compares as empty and not as the table
        // before it.
        QString table;
        KxTest::WhenModalShown([&](QWidget* w) {
            auto* dlg = qobject_cast<CKxTabDlg*>(w);
            ASSERT_NE(dlg, nullptr);
            // The variant is needed because one table class can serve several database tables.
            table = dlg->GetTable()->GetTableName(dlg->m_tabs.m_nVariant);
            KxTest::SaveScreenshot(dlg, QStringLiteral("inventory_table_") + table);
            ClickControl(dlg, IDCANCEL);
        });
        module.RunEntry(CChDataType::kBase + c.offset, 0);
        EXPECT_EQ(table, QString::fromLatin1(c.table)) << c.offset;
    }
}

KX_INSTANTIATE_BACKENDS(ChCodeTableDialogsTest);

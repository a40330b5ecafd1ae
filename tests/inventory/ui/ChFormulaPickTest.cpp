// The function wizard's picker of inventory objects, driven as the user would: the kind chosen
// from the list, then a code in its dialog (a key and OK) or, for accounting classes, from
// their fixed list; a cancel anywhere leaves the argument as it was.

#include "ChCatalogue.h"
#include "ChCatalogueDialogs.h"
#include "ChDataType.h"
#include "ChFormulaPick.h"
#include "InventoryFixture.h"
#include "InventoryWindow.h"
#include "KxListCtrl.h"
#include "KxPrompt.h"
#include "UiTestSupport.h"

#include <QTest>

class ChFormulaPickTest : public InventoryTest
{
protected:
    void PrepareDatabase() override
    {
        CreateCatalogueBook(true);
        for (const char* code : {"0001", "0002", "0003"}) {
            CCh item;
            item.CodeValue() = QString::fromLatin1(code);
            item.NameValue() = QStringLiteral("物品") + QString::fromLatin1(code);
            item.TextValue(CCh::kUnit) = QStringLiteral("个");
            item.TextValue(CCh::kClass) = QStringLiteral("0");
            item.TextValue(CCh::kCategory) = QStringLiteral("01");
            item.IntValue(CCh::kPriceDecimals) = 2;
            ASSERT_TRUE(item.InsertRecord(Db(), 0));
        }
    }
};

TEST_P(ChFormulaPickTest, KindThenCodeGiveTheNewArgument)
{
    GrantRights({"0704"});
    // The kinds in letter order: L, K, C ... V, E, then the items (index 13).
    Prompt().ExpectChoice(QStringLiteral("请选择对象"), 13);
    KxTest::WhenModalShown([](QWidget* w) {
        auto* dlg = qobject_cast<CChDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        auto* list = dlg->GetList();
        list->SelectRow(1);
        KxTest::SaveScreenshot(w, QStringLiteral("inventory_formula_pick_item"));
        KxTest::ClickControl(w, 1411);
    });
    EXPECT_EQ(PickChFormulaObject(1, QStringLiteral("L01")), QStringLiteral("L01\\0002"));

    // Accounting classes come from their fixed list; a second class replaces the first.
    Prompt().ExpectChoice(QStringLiteral("请选择对象"), 1).ExpectChoice(QStringLiteral("请选择会计分类"), 3);
    EXPECT_EQ(PickChFormulaObject(1, QStringLiteral("L01\\K1")), QStringLiteral("L01\\K3"));
    Prompt().ExpectChoice(QStringLiteral("请选择对象"), 1).ExpectChoice(QStringLiteral("请选择会计分类"), 4);
    EXPECT_EQ(PickChFormulaObject(0, QStringLiteral("L01\\K1")), QStringLiteral("K4"));

    // Cancelled at either step, or a letter that names nothing: unchanged.
    Prompt().ExpectChoice(QStringLiteral("请选择对象"), -1);
    EXPECT_EQ(PickChFormulaObject(1, QStringLiteral("L01\\C02")), QStringLiteral("L01\\C02"));
    Prompt().ExpectChoice(QStringLiteral("请选择对象"), 1).ExpectChoice(QStringLiteral("请选择会计分类"), -1);
    EXPECT_EQ(PickChFormulaObject(1, QStringLiteral("L01")), QStringLiteral("L01"));
    EXPECT_EQ(PickChFormulaObject(0, QStringLiteral("H01")), QStringLiteral("H01"));
    // The module's picker, installed with the windows, is the one the wizard reaches.
    InitInventoryWindows();
    CChDataType module;
    Prompt().ExpectChoice(QStringLiteral("请选择对象"), -1);
    EXPECT_EQ(module.PickFormulaArgument(1, QStringLiteral("L01")), QStringLiteral("L01"));
}

KX_INSTANTIATE_BACKENDS(ChFormulaPickTest);

// The range of a new stocktaking order: the warehouse row only with warehouses to choose, the
// rows closing up without it, and the codes handed back.

#include "ChStocktakeRangeDlg.h"
#include "InventoryFixture.h"
#include "KxLayout.h"
#include "KxUnitChoiceDlg.h"
#include "UiTestSupport.h"

#include <QComboBox>

// Runs the stocktaking range dialog modally, once with no warehouse in the database and once with
// two. Each pass registers its handler with WhenModalShown before calling DoModal, because DoModal
// blocks until the dialog closes and the handler is what clicks it shut. The first handler carries
// positions out through captured variables, and the second pass reads the chosen codes from the
// dialog's members after DoModal has returned.
class ChStocktakeRangeDlgTest : public InventoryTest
{
protected:
    void PrepareDatabase() override
    {
        ASSERT_TRUE(CSysCsParam::EnsureTables(Db()));
        ASSERT_TRUE(CChDataType().CreateTables(Db()));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("CREATE TABLE TABOPR(HDO Char(14),TNA Char(20),KNO Char(30),OPR Char(3))")));
    }
};

TEST_P(ChStocktakeRangeDlgTest, TheRowsWithSomethingToChooseShowAndTheCodesComeBack)
{
    CKxUnitServiceInstaller units;
    {
        // No warehouse: the class row moves up to the first row.
        CChStocktakeRangeDlg dlg(Db());
        int classTop = -1, firstTop = -1;
        KxTest::WhenModalShown([&](QWidget* w) {
            classTop = KxFindControl(w, 2002)->y();
            firstTop = KxFindControl(w, 2001)->y();
            EXPECT_TRUE(KxFindControl(w, 1046)->isHidden());
            KxTest::ClickControl(w, IDCANCEL);
        });
        dlg.DoModal();
        EXPECT_EQ(classTop, firstTop);
    }
    // The right and both warehouses are in place before the second dialog is constructed.
    GrantRights({"0702", "0703"});
    AddWarehouse("01", "总库");
    AddWarehouse("02", "分库");
    CChStocktakeRangeDlg dlg(Db());
    KxTest::WhenModalShown([](QWidget* w) {
        auto* box = qobject_cast<QComboBox*>(KxFindControl(w, 1046));
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->isHidden());
        // Looked up by the code at the start of the text, so the choice does not rest on a fixed
        // position; findText gives -1 when nothing matches.
        const int second = box->findText(QStringLiteral("02"), Qt::MatchStartsWith);
        ASSERT_GE(second, 0);
        KxTest::ChooseInCombo(w, 1046, second);
        KxTest::ChooseInCombo(w, 2002, 1);
        KxTest::SaveScreenshot(w, QStringLiteral("inventory_stocktake_range"));
        KxTest::ClickControl(w, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), int(IDOK));
    EXPECT_EQ(dlg.m_strWarehouse, QStringLiteral("02"));
    EXPECT_FALSE(dlg.m_strItemClass.isEmpty());
}

KX_INSTANTIATE_BACKENDS(ChStocktakeRangeDlgTest);

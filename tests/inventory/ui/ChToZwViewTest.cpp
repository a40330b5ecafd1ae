// The inventory accounting-link view (832), offscreen with screenshots: the kinds the
// parameters use, none while the module is not linked.

#include "ChToZwView.h"
#include "StockDocFixture.h"
#include "ToZwLink.h"
#include "UiTestSupport.h"

#include <memory>

// Lists the link kinds the view offers under three settings of parameters 0 and 1. One document
// serves the whole test, while Kinds builds a new view after each parameter change, so every list
// is made under the settings just written.
class ChToZwViewTest : public StockDocTest
{
protected:
    void SetUp() override
    {
        StockDocTest::SetUp();
        // The base SetUp can skip or fail and still return here, so the tables are built only
        // after a good start.
        if (IsSkipped() || HasFatalFailure())
            return;
        CreateModuleTables();
        ASSERT_TRUE(CreateToZwTable(Db()));
        m_doc = std::make_unique<CToZwDoc>();
        m_doc->m_pDb = Db();
    }
    void TearDown() override
    {
        // The view goes before the document whose raw pointer it was given.
        m_view.reset();
        m_doc.reset();
        StockDocTest::TearDown();
    }
    QStringList Kinds(const char* screenshot)
    {
        m_view = std::make_unique<CChToZwView>(m_doc.get());
        m_view->resize(820, 480);
        m_view->show();
        KxTest::Pump();
        KxTest::SaveScreenshot(m_view.get(), QString::fromLatin1(screenshot));
        QStringList kinds;
        for (int r = 0; r < m_view->m_pKindList->GetRowCount(); ++r)
            kinds.append(m_view->m_pKindList->GetItemText(r, 0));
        return kinds;
    }

    std::unique_ptr<CToZwDoc> m_doc;
    std::unique_ptr<CChToZwView> m_view;
};

TEST_P(ChToZwViewTest, KindsByTheParameters)
{
    ChangeParam(1, 1);
    ChangeParam(0, 1);
    QStringList kinds = Kinds("inventory_links");
    ASSERT_EQ(kinds.size(), 17);
    EXPECT_EQ(kinds.first(), QStringLiteral("库存成本"));
    EXPECT_EQ(kinds[1], QStringLiteral("进项税"));
    EXPECT_EQ(kinds.last(), QStringLiteral("完工产品成本"));
    // m_view is still the one Kinds built last.
    EXPECT_EQ(m_view->GetLinkSet(706).elements[0].name, QStringLiteral("应收客户"));
    // With parameter 0 back at 0 the input tax kind drops out, 17 to 16.
    ChangeParam(0, 0);
    kinds = Kinds("inventory_links_small_taxpayer");
    EXPECT_EQ(kinds.size(), 16);
    EXPECT_FALSE(kinds.contains(QStringLiteral("进项税")));
    ChangeParam(1, 0);
    EXPECT_TRUE(Kinds("inventory_links_unlinked").isEmpty());
}

KX_INSTANTIATE_BACKENDS(ChToZwViewTest);

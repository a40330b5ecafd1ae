// The fixed-asset accounting-link view (832), offscreen with screenshots: the kinds the
// parameters use, none while the module is not linked.

#include "AssetsFixture.h"

#include "GdToZwView.h"
#include "ToZwLink.h"
#include "UiTestSupport.h"

// Keeps one link document for the whole test and builds a new view on it for each reading of the
// kinds.
class GdToZwViewTest : public AssetsTest
{
protected:
    void SetUp() override
    {
        AssetsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(CreateToZwTable(Db()));
        m_doc = std::make_unique<CToZwDoc>();
        m_doc->m_pDb = Db();
    }
    void TearDown() override
    {
        // The view was built on the document's plain pointer, so it is released first.
        m_view.reset();
        m_doc.reset();
        AssetsTest::TearDown();
    }
    // A fresh view each time lets a changed parameter show in the list. The last one stays in
    // m_view for further checks.
    QStringList Kinds(const char* screenshot)
    {
        m_view = std::make_unique<CGdToZwView>(m_doc.get());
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
    std::unique_ptr<CGdToZwView> m_view;
};

TEST_P(GdToZwViewTest, KindsByTheParameters)
{
    EXPECT_EQ(Kinds("GdToZwView"), QStringList({"固定资产", "累计折旧", "折旧费用", "取得方式", "固定资产清理"}));
    EXPECT_EQ(m_view->GetLinkSet(2102).elements[1].name, QStringLiteral("使用部门"));
    // Takes away the two depreciation kinds, leaving three of five.
    Param(0, "0");
    EXPECT_EQ(Kinds("GdToZwView_no_depreciation"), QStringList({"固定资产", "取得方式", "固定资产清理"}));
    // Parameter 0 is still "0" here; parameter 3 empties the remaining three.
    Param(3, "0");
    EXPECT_TRUE(Kinds("GdToZwView_unlinked").isEmpty());
}

KX_INSTANTIATE_BACKENDS(GdToZwViewTest);

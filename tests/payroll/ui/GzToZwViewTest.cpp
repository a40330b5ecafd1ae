// The payroll accounting-link view (832), offscreen: its four kinds in order, each keyed by the
// same four elements.

#include "PayrollFixture.h"

#include "GzToZwView.h"
#include "KxDep.h"
#include "ToZwLink.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

// Opens the accounting-link view on a document that holds the test database, then reads back its
// list of kinds and the link set behind each kind. SetUp creates the link table and the document;
// Open builds the view on that document.
class GzToZwViewTest : public PayrollTest
{
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(CreateToZwTable(Db()));
        m_doc = std::make_unique<CToZwDoc>();
        m_doc->m_pDb = Db();
    }
    void TearDown() override
    {
        // The view was given a plain pointer to the document, so it must go first.
        m_view.reset();
        m_doc.reset();
        PayrollTest::TearDown();
    }
    CGzToZwView& Open()
    {
        m_view = std::make_unique<CGzToZwView>(m_doc.get());
        m_view->resize(820, 480);
        m_view->show();
        KxTest::Pump();
        return *m_view;
    }

    std::unique_ptr<CToZwDoc> m_doc;
    std::unique_ptr<CGzToZwView> m_view;
};

TEST_P(GzToZwViewTest, ListsThePayrollKindsInOrder)
{
    CGzToZwView& v = Open();
    QStringList kinds;
    for (int r = 0; r < v.m_pKindList->GetRowCount(); ++r)
        kinds.append(v.m_pKindList->GetItemText(r, 0));
    EXPECT_EQ(kinds.join(u','), QStringLiteral("工资费用,应付工资,其它应付项目,现金"));
    KxTest::SaveScreenshot(&v, QStringLiteral("GzToZwView"));
    // Every kind is keyed by the same four elements.
    for (const int kind : {600, 601, 602, 603}) {
        // The four names are joined in index order, so two elements that changed places would fail
        // as surely as a wrong name.
        const CToZwLinkSet set = v.GetLinkSet(kind);
        EXPECT_EQ(set.elements[0].name + u'/' + set.elements[1].name + u'/' + set.elements[2].name + u'/'
                      + set.elements[3].name,
                  QStringLiteral("工资部门/样式/工资项目/员工"))
            << kind;
    }
}

// Runs the test once for each database backend.
KX_INSTANTIATE_BACKENDS(GzToZwViewTest);

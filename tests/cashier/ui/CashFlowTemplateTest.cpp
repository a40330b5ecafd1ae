// The cash-flow item window as the program opens it: template 103 of the double-entry ledger,
// its document and frame made by the makers the cash-flow windows install at start-up.

#include "CashFlowFixture.h"
#include "CashierWindow.h"
#include "CshfChildFrm.h"
#include "CshfDlg.h"
#include "CshfDoc.h"
#include "CshfFormView.h"
#include "FormDataType.h"
#include "FormTreeCtrl.h"
#include "KxContext.h"
#include "KxDocTemplate.h"
#include "KxFormTree.h"
#include "KxTemplateMakers.h"
#include "KxTreeCtrl.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

// Opens the cash-flow item window through the template registry and works it with keys and clicks.
// A test reaches its document either through Open() or through the function box, then keeps
// document and frame in m_doc and m_frame, on which View() and ClickItem() depend. SetUp installs
// the makers and rebuilds the ledger's catalogue before a test looks up a form entry. A test that
// closes the document itself sets m_doc to null, so TearDown closes only what is still open.
class CashFlowTemplateTest : public CashFlowTest
{
protected:
    void SetUp() override
    {
        CashFlowTest::SetUp();
        // A skip or a fatal failure in the base SetUp leaves only that function, so without this
        // check the lines below would run on an unprepared fixture.
        if (IsSkipped() || HasFatalFailure())
            return;
        InitCashierWindows();
        KxContext().SetDatabase(Db());
        m_zw->RebuildCatalogue();
    }
    void TearDown() override
    {
        // Still set when a fatal assertion ended the test early; the document is then closed here,
        // before the base class takes its data down.
        if (m_doc)
            m_doc->CloseDocument();
        SetCashFlowDialogs(nullptr, nullptr);
        CashFlowTest::TearDown();
    }
    // Opens 现金流量项目 through its template, with `parameters` when given.
    CCshfDoc* Open(const QStringList* parameters = nullptr)
    {
        CFormEntry entry;
        // A false result means the catalogue does not list the form. Open turns this and the later
        // failures into null, so a caller needs one assertion.
        if (!CFormDataType::FindFormEntry(entry, 103, 103))
            return nullptr;
        CKxDocTemplate* docTemplate = CFormDataType::FindDocTemplate(103);
        if (!docTemplate)
            return nullptr;
        // The parameters choose the item: with {"1113"} the window opens on 1113.
        CVrkDoc* doc = parameters ? docTemplate->OpenFormEntryWithParameters(entry, *parameters, true)
                                  : docTemplate->OpenFormEntry(entry, 1, true);
        // The cast of null is null, so a template that refused and a document of another class end
        // in the same return. m_doc is set before the frame is checked, so TearDown still closes a
        // document whose frame is missing.
        m_doc = dynamic_cast<CCshfDoc*>(doc);
        if (!m_doc)
            return nullptr;
        m_frame = dynamic_cast<CCshfChildFrm*>(m_doc->m_pFrame);
        if (!m_frame || !m_frame->GetFormView())
            return nullptr;
        m_frame->resize(1000, 640);
        m_frame->show();
        // ClickItem asks the tree for item rectangles, so the window has to be shown and laid out
        // first.
        KxTest::Pump();
        return m_doc;
    }
    // Usable only after m_frame has been set; there is no null check here.
    CCshfFormView* View() const { return m_frame->GetFormView(); }
    void ClickItem(const char* code)
    {
        CKxTreeCtrl* tree = View()->GetTree();
        QTreeWidgetItem* found = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it && !found; ++it) {
            if (View()->GetItemCode(*it) == QString::fromLatin1(code))
                found = *it;
        }
        // Guards the use of `found` below. It leaves only this helper, with the test marked as
        // failed.
        ASSERT_NE(found, nullptr) << code;
        // The rectangle is relative to the viewport, so an item scrolled out of sight would be
        // missed by the click.
        tree->scrollToItem(found);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found).center());
        KxTest::Pump();
        ASSERT_EQ(View()->SelectedCode(), QString::fromLatin1(code));
    }

    CCshfDoc* m_doc = nullptr;
    // Set together with m_doc but not cleared on closing, so it is used only while a document is
    // open.
    CCshfChildFrm* m_frame = nullptr;
};

TEST_P(CashFlowTemplateTest, TheItemWindowOpensFromItsTemplateAndWorks)
{
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("现金流量项目"));
    // Opened without parameters, the document still holds one; the check after the insert reads
    // the selected code from it.
    ASSERT_EQ(m_doc->GetOpenParams()->size(), 1);

    // A new item under the cash branch, by the tree's Insert key and the item dialog.
    ClickItem("0");
    // Both answers are registered before the key is pressed, because the messages come up while
    // Insert is still being handled.
    Prompt().ExpectMessage(QStringLiteral("这是本级第一个"), IDYES);
    Prompt().ExpectMessage(QStringLiteral("它的父项的账务资料由它继承"));
    KxTest::WhenModalShown([&](QWidget* shown) {
        auto* dlg = qobject_cast<CCshfModifyDlg*>(shown);
        ASSERT_NE(dlg, nullptr);
        // The dialog takes only the last part of the code: "1" typed under "0" gives "01", the KNO
        // queried below.
        KxTest::TypeInto(dlg, 1406, QStringLiteral("1"));
        KxTest::TypeInto(dlg, 1407, QStringLiteral("备用金"));
        KxTest::ClickControl(dlg, IDOK);
    });
    QTest::keyClick(View()->GetTree(), Qt::Key_Insert);
    KxTest::Pump();
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(NA) From CashFlow Where KNO='01'")), QStringLiteral("备用金"));
    EXPECT_EQ(m_doc->GetOpenParams()->value(0), QStringLiteral("01")) << "the document follows the selection";

    // A credit link of 6001 in 1111.
    ClickItem("1111");
    auto* side = View()->Item<QComboBox>(1307);
    // The two loops end on index 1 from either side: from 2 one Up is sent, from 0 one Down.
    while (side->currentIndex() > 1)
        QTest::keyClick(side, Qt::Key_Up);
    while (side->currentIndex() < 1)
        QTest::keyClick(side, Qt::Key_Down);
    KxTest::TypeInto(View(), 1304, QStringLiteral("6001"));
    EXPECT_EQ(View()->Item<QLineEdit>(1311)->text(), QStringLiteral("主营业务收入"));
    KxTest::ClickControl(View(), 1305);
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(KNO) From CashFlowPrg Where PNO='6001'")), QStringLiteral("1111"));
    CCshfLinkList* links = View()->GetLinkList();
    ASSERT_EQ(links->GetRowCount(), 1);
    EXPECT_EQ(links->GetItemText(0, 0) + u' ' + links->GetItemText(0, 1), QStringLiteral("贷方 6001"));
    KxTest::SaveScreenshot(m_frame, QStringLiteral("cashflow_template_window"));

    // Closing drops the document before the frame's widgets; the view lets go of its parameters.
    m_doc->OnCloseDocument();
    // Keeps TearDown from closing the document a second time.
    m_doc = nullptr;
    KxTest::Pump();
    EXPECT_TRUE(CFormDataType::FindDocTemplate(103)->GetDocuments().isEmpty());
}

TEST_P(CashFlowTemplateTest, ParametersChooseTheItemAndMissingMakersOpenNothing)
{
    const QStringList parameters{QStringLiteral("1113")};
    ASSERT_NE(Open(&parameters), nullptr);
    EXPECT_EQ(View()->SelectedCode(), QStringLiteral("1113"));
    m_doc->CloseDocument();
    m_doc = nullptr;
    KxTest::Pump();

    // Without the cash-flow windows the template refuses cleanly.
    SetKxTemplateMakers(103, nullptr, nullptr);
    Prompt().ExpectMessage(QStringLiteral("无法创建文档。"));
    CFormEntry entry;
    // The entry is still found without makers, so the refusal comes from making the document and
    // not from the lookup.
    ASSERT_TRUE(CFormDataType::FindFormEntry(entry, 103, 103));
    EXPECT_EQ(CFormDataType::FindDocTemplate(103)->OpenFormEntry(entry, 1, true), nullptr);
    InitCashierWindows();
}

TEST_P(CashFlowTemplateTest, TheFunctionBoxOpensTheItemWindow)
{
    // The ledger's branch of the function box, as the main window fills it.
    CFormTreeCtrl* bridge = InitFormWindows();
    CKxTreeCtrl box;
    box.setColumnCount(1);
    auto* branch = new QTreeWidgetItem(&box, QStringList(QStringLiteral("账务")));
    // The bridge gets the address of a local tree, so it has to let go of it before this test
    // returns.
    bridge->SetFunctionTree(&box);
    m_zw->FillFunctionTree(&box, branch);
    QTreeWidgetItem* found = nullptr;
    for (QTreeWidgetItemIterator it(&box); *it && !found; ++it) {
        // The parent's text is compared too, so an entry of the same name in another branch is not
        // taken. Top-level items have no parent, hence the null test first.
        if ((*it)->text(0) == QStringLiteral("现金流量项目") && (*it)->parent()
            && (*it)->parent()->text(0) == QStringLiteral("现金流量表"))
            found = *it;
    }
    ASSERT_NE(found, nullptr) << "现金流量项目 under 现金流量表";
    box.setCurrentItem(found);
    EXPECT_TRUE(m_zw->OpenTreeItem(found));
    // OpenTreeItem only reports success, so the document is fetched from its template's list; a
    // size of one also shows that no other was left open.
    const QList<CVrkDoc*> open = CFormDataType::FindDocTemplate(103)->GetDocuments();
    ASSERT_EQ(open.size(), 1);
    m_doc = dynamic_cast<CCshfDoc*>(open.first());
    ASSERT_NE(m_doc, nullptr);
    // Fills the same members as Open(), which lets ClickItem work on this window.
    m_frame = dynamic_cast<CCshfChildFrm*>(m_doc->m_pFrame);
    ASSERT_NE(m_frame, nullptr);
    m_frame->resize(1000, 640);
    m_frame->show();
    KxTest::Pump();
    ClickItem("1122");
    KxTest::SaveScreenshot(m_frame, QStringLiteral("cashflow_template_from_box"));
    m_doc->CloseDocument();
    m_doc = nullptr;
    // Undoes the link to `box` while the tree still exists.
    bridge->SetFunctionTree(nullptr);
    SetKxFormTree(nullptr);
}

// Supplies the parameters of the TEST_P cases, which have nothing to run with otherwise.
KX_INSTANTIATE_BACKENDS(CashFlowTemplateTest);

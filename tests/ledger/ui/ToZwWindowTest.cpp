// The accounting-link window and the link dialog of a test module with two kinds, driven
// offscreen by keys and clicks on every back end; the links are checked in ToZw.

#include "FormDataType.h"
#include "KxDep.h"
#include "KxCommandEvent.h"
#include "KxDocTemplate.h"
#include "KxMenus.h"
#include "KxTemplateMakers.h"
#include "KxDw.h"
#include "LedgerWindowsFixture.h"
#include "OperatingEnvironment.h"
#include "ToZwLinkDlg.h"
#include "ToZwView.h"
#include "KxText.h"
#include "UiTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace {

// Two kinds: "工资费用" keyed by wage department and asset department, "现金" by nothing.
class TestLinkView final : public CToZwView
{
public:
    using CToZwView::CToZwView;
    // 801 gets the two-element set below and any other number the one without elements. A test
    // changes the list before show(), so that the window is filled from it.
    QList<int> kinds{801, 802};
    // The first kind is stock-like: its accounts get year-begin balances from the opening documents.
    bool stockLike = false;

    void ListLinkKinds(int) override { m_kinds = kinds; }
    // Builds a new set on each call, so a change to stockLike shows only in sets asked for
    // afterwards.
    CToZwLinkSet GetLinkSet(int kind) const override
    {
        CToZwLinkSet set;
        set.LB = kind;
        set.module = 6;
        set.logItem = 12;
        if (kind == 801) {
            set.name = QStringLiteral("工资费用");
            // These fields tie the kind to a document table and say which column holds what.
            // Element 0 is matched with DNO and element 1 with WNO, so a document with 01 in both
            // belongs to the link 01/01. The columns must agree with the KCDOC table that the
            // balance test creates.
            if (stockLike) {
                set.propertyPosition = 0;
                set.propertyValue = 3;
                set.documentTable = QStringLiteral("KCDOC");
                set.amountExpression = QStringLiteral("AMT");
                set.periodColumn = QStringLiteral("TT");
                set.voucherPeriodColumn = QStringLiteral("VTT");
                set.voucherNumberColumn = QStringLiteral("VCER");
                set.elements[0].documentColumn = QStringLiteral("DNO");
                set.elements[1].documentColumn = QStringLiteral("WNO");
            }
            set.elements[0].name = QStringLiteral("工资部门");
            set.elements[0].hasItems = true;
            set.elements[0].itemClass = std::make_shared<CKxDep>();
            // Both elements use the same item class, and only this number tells their tables
            // apart: 6 for the wage departments, 21 for the asset departments. SetUp creates and
            // fills both.
            set.elements[0].tableParameter = 6;
            set.elements[1].name = QStringLiteral("资产部门");
            set.elements[1].hasItems = true;
            set.elements[1].itemClass = std::make_shared<CKxDep>();
            set.elements[1].tableParameter = 21;
        } else {
            // No element is filled in, so there is nothing to choose from and the kind has a
            // single link as a whole.
            set.name = QStringLiteral("现金");
        }
        return set;
    }
};

} // namespace

// SetUp prepares the tables, the departments and a document but no window, because several tests
// must first store links, units or a saved row that the window reads when it opens. Tests then
// call Open(), work the lists by keys, and check the result with Links(), which reads the table
// and not the screen.
class ToZwWindowTest : public LedgerWindowsTest
{
protected:
    void SetUp() override
    {
        LedgerWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        GrantRights({"0101", "0112", "0602", "2108"});
        if (Db()->TableExists(QStringLiteral("SysTab"))) {
            ASSERT_TRUE(Db()->DropTables(QStringLiteral("SysTab")));
        }
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2008,0)")));
        m_savedYear = GetAppEnvironment().m_nPY;
        // The year decides what counts as opening: the document of 200712 in the balance test lies
        // before 2008.
        GetAppEnvironment().m_nPY = 2008;
        ASSERT_TRUE(CreateToZwTable(Db()));
        // Each table gets the codes 01 to 03, with names such as 车间01 in table 6 and 仓库01 in table
        // 21. The different names show which table a list was filled from, and the three records
        // are the three rows the link list is expected to have.
        for (const int variant : {6, 21}) {
            ASSERT_TRUE(CKxDep().CreateTable(Db(), variant));
            for (const char* code : {"01", "02", "03"}) {
                CKxDep dep;
                dep.CodeValue() = QString::fromLatin1(code);
                dep.NameValue() = (variant == 6 ? QStringLiteral("车间") : QStringLiteral("仓库")) + dep.CodeValue();
                ASSERT_TRUE(dep.InsertRecord(Db(), variant));
            }
        }
        Store(Account(1, "1001", "现金"));
        Store(Account(1, "5101", "制造费用"));
        doc = std::make_unique<CToZwDoc>();
        doc->m_pDb = Db();
    }
    void TearDown() override
    {
        // The view was built on a plain pointer to the document, and the document points to the
        // database, so they go in this order and before the base class tears down its part.
        view.reset();
        doc.reset();
        GetAppEnvironment().m_nPY = m_savedYear;
        LedgerWindowsTest::TearDown();
    }

    // The kinds are set between construction and show(), so that the window comes up with them.
    // The fixed size keeps layout checks and screenshots comparable. The reference is good only
    // until view is reset or replaced.
    TestLinkView& Open(const QList<int>& kinds = {801, 802})
    {
        view = std::make_unique<TestLinkView>(doc.get());
        view->kinds = kinds;
        view->resize(820, 480);
        view->show();
        KxTest::Pump();
        return *view;
    }
    // The links of a kind as "wage/asset=account".
    QString Links(int kind)
    {
        QList<CToZwLink> links;
        CToZwLink reader;
        reader.Load(Db(), QStringLiteral("Where LB=") + QString::number(kind), QStringLiteral("Order By KNO0,KNO1"), &links);
        QStringList texts;
        for (const CToZwLink& l : links)
            texts.append(l.HDO + (l.HDO.isEmpty() ? QString() : QStringLiteral(":")) + l.KNO[0] + u'/' + l.KNO[1] + u'='
                         + l.ZNO);
        return texts.join(u' ');
    }
    // Makes the selection exactly the given codes: the old one is cleared first, and each
    // SelectRow with false adds to it. A row is known by its first column up to the blank, so "01
    // 仓库01" answers to "01"; a code without a row is passed over. The final Pump lets the view
    // take over the new selection.
    void SelectLinkRows(const QStringList& codes)
    {
        CToZwLinkList* list = view->m_pLinkList;
        list->setFocus();
        list->clearSelection();
        for (int r = 0; r < list->GetRowCount(); ++r) {
            if (codes.contains(CutAtBlank(list->GetItemText(r, 0))))
                list->SelectRow(r, false);
        }
        KxTest::Pump();
    }
    // Ctrl+M in the link list, the account typed into dialog 833 and OK.
    void SetLinkTo(const QString& account, const std::function<void(QWidget*)>& check = {})
    {
        KxTest::WhenModalShown([account, check](QWidget* w) {
            if (check)
                check(w);
            KxTest::TypeInto(w, 1002, account);
            KxTest::SaveScreenshot(w, QStringLiteral("account_link_dialog"));
            KxTest::ClickControl(w, IDOK);
            // A dialog that refuses OK would stay open and hold up the whole run, so the failure
            // is recorded and the dialog cancelled.
            if (w->isVisible()) {
                ADD_FAILURE() << "dialog 833 refused the link";
                KxTest::ClickControl(w, IDCANCEL);
            }
        });
        QTest::keyClick(view->m_pLinkList, Qt::Key_M, Qt::ControlModifier);
        KxTest::Pump();
    }

    // Declared before the view, since members are destroyed in reverse order and the view must not
    // outlive its document.
    std::unique_ptr<CToZwDoc> doc;
    std::unique_ptr<TestLinkView> view;
    int m_savedYear = 0;
};

TEST_P(ToZwWindowTest, AModuleWithoutKindsShowsOnlyTheKindList)
{
    TestLinkView& v = Open({});
    EXPECT_EQ(v.m_pKindList->GetRowCount(), 0);
    EXPECT_FALSE(v.m_pLinkList->isVisibleTo(&v));
    // isVisibleTo asks whether the control would show along with the window, so the answer does
    // not depend on the state of the window itself.
    for (QComboBox* combo : v.m_pCombos)
        EXPECT_FALSE(combo->isVisibleTo(&v));
    EXPECT_GT(v.m_pKindList->width(), v.width() / 2) << "the kinds take the whole width";
}

TEST_P(ToZwWindowTest, LinksAreSetForEveryCombinationChangedAndRemoved)
{
    TestLinkView& v = Open();
    ASSERT_EQ(v.m_pKindList->GetRowCount(), 2);
    EXPECT_EQ(v.m_pKindList->GetItemText(0, 0), QStringLiteral("工资费用"));
    // Two elements: one combo (the first element, in the last combo position) and the list.
    EXPECT_FALSE(v.m_pCombos[0]->isVisibleTo(&v));
    EXPECT_FALSE(v.m_pCombos[1]->isVisibleTo(&v));
    ASSERT_TRUE(v.m_pCombos[2]->isVisibleTo(&v));
    EXPECT_EQ(v.m_pLabels[2]->text(), QStringLiteral("工资部门："));
    ASSERT_TRUE(v.m_pLinkList->isVisibleTo(&v));
    // One row for each asset department in table 21.
    EXPECT_EQ(v.m_pLinkList->GetRowCount(), 3);
    EXPECT_EQ(v.m_pLinkList->headerItem()->text(0), QStringLiteral("资产部门"));

    // Wage department 02, asset departments 01 and 02: both combinations are stored.
    v.m_pCombos[2]->setFocus();
    QTest::keyClick(v.m_pCombos[2], Qt::Key_Down);
    // The arrow key changes the entry without opening the drop-down list, so no close-up follows
    // by itself and the handler is called directly. The 2 is the position of the combo; the
    // element it sets is the first, KNO[0].
    v.OnComboCloseUp(2);
    ASSERT_EQ(v.m_linkSet.link.KNO[0], QStringLiteral("02"));
    SelectLinkRows({QStringLiteral("01"), QStringLiteral("02")});
    // Several selected rows are joined with semicolons into one code. When the link is stored the
    // code is taken apart again, so 02 with "01;02" gives the two links 02/01 and 02/02.
    EXPECT_EQ(v.m_linkSet.link.KNO[1], QStringLiteral("01;02"));
    SetLinkTo(QStringLiteral("5101"), [](QWidget* w) {
        EXPECT_EQ(qobject_cast<QLineEdit*>(KxFindControl(w, 1005))->text(), QStringLiteral("01;02"));
        EXPECT_EQ(qobject_cast<QCheckBox*>(KxFindControl(w, 1285))->text(), QStringLiteral("工资部门"));
        EXPECT_FALSE(KxFindControl(w, 1287)->isVisibleTo(w)) << "an element without a table has no row";
    });
    EXPECT_EQ(Links(801), QStringLiteral("02/01=5101 02/02=5101"));
    EXPECT_EQ(v.m_pLinkList->GetItemText(0, 1), QStringLiteral("5101 制造费用"));
    // Row 2 is asset department 03, which was not selected and so must show no account.
    EXPECT_EQ(v.m_pLinkList->GetItemText(2, 1), QString());
    KxTest::SaveScreenshot(&v, QStringLiteral("accounting_link_window"));

    // Changed for one of them, then removed by an empty account.
    SelectLinkRows({QStringLiteral("02")});
    SetLinkTo(QStringLiteral("1001"));
    // The link 02/02 was replaced and not added to, since two links for the same codes would show
    // up here as a third entry.
    EXPECT_EQ(Links(801), QStringLiteral("02/01=5101 02/02=1001"));
    SelectLinkRows({QStringLiteral("02")});
    SetLinkTo(QString());
    EXPECT_EQ(Links(801), QStringLiteral("02/01=5101"));

    // Deleting rows of which none is linked asks nothing.
    SelectLinkRows({QStringLiteral("03")});
    QTest::keyClick(v.m_pLinkList, Qt::Key_Delete);
    EXPECT_EQ(Links(801), QStringLiteral("02/01=5101"));
    // A linked row: the question, then the link goes.
    SelectLinkRows({QStringLiteral("01"), QStringLiteral("03")});
    Prompt().ExpectMessage(QStringLiteral("真的要删除被选择会计连接吗？"), IDYES);
    QTest::keyClick(v.m_pLinkList, Qt::Key_Delete);
    KxTest::Pump();
    EXPECT_EQ(Links(801), QString());
    // The commands above changed the table, and none may leave the write lock behind once it has
    // ended.
    EXPECT_FALSE(Db()->HoldsWriteLock());
}

TEST_P(ToZwWindowTest, KindWideDeleteAndYearBeginBalances)
{
    // The links differ in the wage department, 01/01 and 02/01, so the delete has to reach further
    // than the one department the window shows.
    for (const char* wage : {"01", "02"}) {
        CToZwLink link;
        link.KNO[0] = QString::fromLatin1(wage);
        link.KNO[1] = QStringLiteral("01");
        link.ZNO = QStringLiteral("5101");
        ASSERT_TRUE(link.Insert(Db(), 801));
    }
    // The first text is the saved row of the kind list. Two kinds give the rows 0 and 1, so 7 lies
    // beyond them. It must be in place before Open(), as the window reads it when it comes up.
    doc->m_openTexts = {QStringLiteral("7"), QString(), QString(), QString(), QString()};
    TestLinkView& v = Open();
    EXPECT_EQ(v.m_pKindList->GetSelectedIndex(), 0) << "a saved row beyond the kinds selects the first";
    EXPECT_EQ(v.m_pKindList->GetItemText(0, 1), QStringLiteral("工资部门×资产部门"));
    {
        // The caller owns the menu, and the items found in it live only as long as it does, hence
        // the block.
        const std::unique_ptr<QMenu> menu(v.m_pKindList->BuildContextMenu());
        ASSERT_TRUE(menu);
        EXPECT_EQ(KxFindMenuItem(menu.get(), 43029), nullptr) << "a kind without tag has no year-begin balances";
    }

    // Declined: nothing changes; accepted: every link of the kind goes.
    v.m_pKindList->setFocus();
    Prompt().ExpectMessage(QStringLiteral("真的要删除被选择会计连接吗？"), IDNO);
    // The list that receives the key decides the extent: in the link list Delete takes the
    // selected rows, here it takes the whole kind.
    QTest::keyClick(v.m_pKindList, Qt::Key_Delete);
    EXPECT_EQ(Links(801), QStringLiteral("01/01=5101 02/01=5101"));
    Prompt().ExpectMessage(QStringLiteral("真的要删除被选择会计连接吗？"), IDYES);
    QTest::keyClick(v.m_pKindList, Qt::Key_Delete);
    KxTest::Pump();
    EXPECT_EQ(Links(801), QString());
    EXPECT_FALSE(Db()->HoldsWriteLock());

    // The year-begin balances of a stock-like kind, from its opening documents.
    ASSERT_TRUE(Db()->Execute(QStringLiteral(
        "Create Table KCDOC(HDO Char(14),DNO Char(10),WNO Char(10),AMT Double,TT Char(6),VTT Char(6),VCER Char(10))")));
    // Both codes are 01, which matches the link stored next, and the period 200712 comes before
    // the year 2008. The 250 is therefore the amount that must arrive as the opening balance of
    // account 5101.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into KCDOC(HDO,DNO,WNO,AMT,TT,VTT,VCER) "
                                             "Values('','01','01',250,'200712','','')")));
    CToZwLink link;
    link.KNO[0] = QStringLiteral("01");
    link.KNO[1] = QStringLiteral("01");
    link.ZNO = QStringLiteral("5101");
    ASSERT_TRUE(link.Insert(Db(), 801));
    // The old view goes before a new one is built on the same document, and kinds and stockLike
    // are set before show(). The document still carries the saved row 7, which again falls back to
    // the only kind there is.
    view.reset();
    view = std::make_unique<TestLinkView>(doc.get());
    view->kinds = {801};
    view->stockLike = true;
    view->show();
    KxTest::Pump();
    view->m_pKindList->setFocus();
    {
        const std::unique_ptr<QMenu> menu(view->m_pKindList->BuildContextMenu());
        ASSERT_TRUE(menu);
        EXPECT_NE(KxFindMenuItem(menu.get(), 43029), nullptr) << "offered for a stock-like kind";
        EXPECT_EQ(KxFindMenuItem(menu.get(), ID_KX_NEW), nullptr);
        EXPECT_EQ(KxFindMenuItem(menu.get(), ID_EDIT_COPY), nullptr);
        if (QAction* set = KxFindMenuItem(menu.get(), ID_KX_MODIFY)) {
            EXPECT_EQ(set->text(), QStringLiteral("设置(&M)\tCtrl+M"));
        }
    }
    // Two messages in this order: the question with the name of the kind, then the notice that the
    // work is done.
    Prompt().ExpectMessage(QStringLiteral("真的要由本模块生成会计连接“工资费用”所指定的复式账会计科目的余额吗？"), IDYES);
    Prompt().ExpectMessage(QStringLiteral("生成完毕！"));
    view->m_pKindList->RunCommand(43029);
    EXPECT_FALSE(Db()->HoldsWriteLock());
    // F holds the sign and MY the amount, so the sum is the signed balance; with a single document
    // it must be exactly its 250.
    EXPECT_EQ(Column(QStringLiteral("Select Sum(F*MY) From CWBOOK1 Where KNO='5101' And ye='0'")), QStringLiteral("250"));
}

TEST_P(ToZwWindowTest, PrivateLinksNeedALeafUnit)
{
    AddUnits({{"01", "总部"}, {"0101", "一分部"}, {"0102", "二分部"}});
    CToZwLink link;
    link.HDO = QStringLiteral("0101");
    link.KNO[0] = QStringLiteral("01");
    link.KNO[1] = QStringLiteral("01");
    link.ZNO = QStringLiteral("5101");
    ASSERT_TRUE(link.Insert(Db(), 801));
    // 0101 and 0102 begin with 01, so unit 01 has units below it and is no leaf, while the stored
    // link is private to 0101.
    KxContext().SetUnitCode(QStringLiteral("01"));
    TestLinkView& v = Open({801});
    SelectLinkRows({QStringLiteral("01")});
    Prompt().ExpectMessage(QStringLiteral("当前连接已被定义成私有连接，请选择一个末级核算单位！"));
    CToZwLinkDlg dlg(Db(), v.m_linkSet);
    // Nothing is prepared to work the dialog, so it has to give up by itself after the message.
    // The link must then read as it did before.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(Links(801), QStringLiteral("0101:01/01=5101"));
    // The unit code belongs to a context shared with the tests that follow, so it is set back to
    // none.
    KxContext().SetUnitCode(QString());
}

// A record linked for the whole book and for the current unit shows the book's link; a link of
// another unit is not the current unit's.
TEST_P(ToZwWindowTest, ARecordLinkedForTheBookAndForTheUnitShowsTheBooksLink)
{
    AddUnits({{"01", "总部"}, {"02", "分部"}});
    const struct
    {
        const char* unit;
        const char* asset;
        const char* account;
    } links[] = {{"01", "01", "1001"}, {"", "01", "5101"}, {"02", "02", "5101"}, {"01", "03", "1001"}};
    // Asset department 01 has the link of unit 01 to 1001 and that of the book to 5101, with the
    // unit's stored first, so the order of storing alone cannot let the book's win. Department 02
    // is linked only by unit 02, department 03 only by unit 01. Seen from unit 01 the three rows
    // must show 5101, nothing and 1001.
    for (const auto& l : links) {
        CToZwLink link;
        link.HDO = QString::fromLatin1(l.unit);
        link.KNO[0] = QStringLiteral("01");
        link.KNO[1] = QString::fromLatin1(l.asset);
        link.ZNO = QString::fromLatin1(l.account);
        ASSERT_TRUE(link.Insert(Db(), 801));
    }
    KxContext().SetUnitCode(QStringLiteral("01"));
    TestLinkView& v = Open({801});
    ASSERT_EQ(v.m_pLinkList->GetRowCount(), 3);
    EXPECT_EQ(v.m_pLinkList->GetItemText(0, 1), QStringLiteral("5101 制造费用"));
    EXPECT_EQ(v.m_pLinkList->GetItemText(1, 1), QString());
    EXPECT_EQ(v.m_pLinkList->GetItemText(2, 1), QStringLiteral("1001 现金"));
    KxContext().SetUnitCode(QString());
}

TEST_P(ToZwWindowTest, TheModulesTemplateOpensTheWindowOnItsSavedKind)
{
    const int number = 9832;
    // The makers are asked for by number before InstallToZwWindow says which view belongs to it,
    // so they must look that up when a document is opened.
    KxAddDocTemplate(std::make_unique<CKxDocTemplate>(307, KxInstalledDocumentMaker(number),
                                                      KxInstalledFrameMaker(number), number, false));
    InstallToZwWindow(number, [](CToZwDoc* d, QWidget* parent) { return new TestLinkView(d, parent); });
    // The first text is the saved row again. Row 1 of the default kinds 801 and 802 is 现金.
    CVrkDoc* opened = CFormDataType::OpenTemplateDocument(number, number, {QStringLiteral("1"), QString(), QString(),
                                                                           QString(), QString()});
    ASSERT_NE(opened, nullptr);
    auto* frame = dynamic_cast<CToZwChildFrm*>(opened->m_pFrame);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->GetView(), nullptr);
    frame->resize(820, 480);
    frame->show();
    KxTest::Pump();
    CToZwView* v = frame->GetView();
    EXPECT_EQ(v->m_pKindList->GetSelectedIndex(), 1) << "the kind saved in the open mode";
    EXPECT_FALSE(v->m_pLinkList->isVisibleTo(v)) << "现金 is linked as a whole";
    // The window is closed through its document and not deleted here; the Pump lets deferred
    // deletions run. Neither frame nor v may be used after this.
    opened->OnCloseDocument();
    KxTest::Pump();
    // The makers are registered outside the fixture, so they are cleared to keep this test view
    // from later tests.
    SetKxTemplateMakers(number, nullptr, nullptr);
}

KX_INSTANTIATE_BACKENDS(ToZwWindowTest);

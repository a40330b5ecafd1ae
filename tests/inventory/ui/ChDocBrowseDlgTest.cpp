// The stock document browser: the step buttons of the type closing up, the menu naming the
// steps, deleting and voiding a selection checked as a whole and then document by document,
// the documents the engine refuses reported and left selected.

#include "ChDocBrowseDlg.h"
#include "KxLayout.h"
#include "KxOperaters.h"
#include "KxUnitChoiceDlg.h"
#include "StockDocFixture.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>

#include <memory>

// Drives the stock document browser against a real test database, with documents written straight
// into the tables and commands sent to the dialog's list. A test stores its purchases first, then
// calls Open, selects rows by document number, queues the prompts it expects, and only then issues
// the command. Results are read back from DCH0 with SQL, so they show what was stored and not just
// what the list displays. The fixture owns the dialog and the unit service installer it runs with.
class ChDocBrowseDlgTest : public StockDocTest
{
protected:
    void PrepareDatabase() override
    {
        ASSERT_TRUE(CSysCsParam::EnsureTables(Db()));
        ASSERT_TRUE(CChDataType().CreateTables(Db()));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("CREATE TABLE TABOPR(HDO Char(14),TNA Char(20),KNO Char(30),OPR Char(3))")));
        ASSERT_TRUE(CKxOperaters().CreateTable(Db(), 0));
        StockDocTest::PrepareDatabase();
    }
    void TearDown() override
    {
        // Reverse of the order in Open: the dialog goes while the installer and the database it
        // was built on still exist.
        dlg.reset();
        units.reset();
        StockDocTest::TearDown();
    }
    // A purchase of one line by this operator, in its state.
    void AddPurchase(const char* dh, int state = 0)
    {
        CStockDocEngine head = Doc(0, 1, dh);
        head.DOCASE = state;
        head.RN = 1;
        // The line starts as a copy of the head, so both share number, state and operator; only
        // the item, quantity and amount are added.
        CStockDocEngine line = head;
        line.KNO = QStringLiteral("A01");
        line.NU = 1;
        line.MY = 10;
        ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, true, {head}));
        ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, {line}));
    }
    CChDocBrowseDlg& Open(int docClass = 0, int kind = 0, int sign = 1)
    {
        units = std::make_unique<CKxUnitServiceInstaller>();
        dlg = std::make_unique<CChDocBrowseDlg>(Db(), docClass, kind, sign);
        // Year and month are set before show(), so the first display already works on March 2005,
        // where the fixture's purchases are expected to appear.
        dlg->m_strYear = QStringLiteral("2005");
        dlg->m_strMonth = QStringLiteral("03");
        dlg->show();
        QApplication::setActiveWindow(dlg.get());
        KxTest::Pump();
        return *dlg;
    }
    QStringList Rows() const
    {
        QStringList keys;
        for (int i = 0; i < dlg->m_pList->GetRowCount(); ++i)
            keys.append(dlg->m_pList->GetItemText(i, 0));
        return keys;
    }
    // Rows by their numbers: a purchase's row key carries its warehouse, "0001_01".
    void Select(const QStringList& numbers)
    {
        QStringList keys;
        for (const QString& n : numbers)
            keys.append(n + QStringLiteral("_01"));
        // Cleared first, so rows left selected by an earlier step cannot join the new selection.
        dlg->m_pList->clearSelection();
        dlg->m_pList->SelectRows(keys);
    }
    // One "number:state" entry per head in number order, such as "0001:0,0002:4"; rtrim drops the
    // padding of fixed-width columns.
    QString Stored() { return Column(QStringLiteral("Select rtrim(DH) || ':' || rtrim(DOCASE) From DCH0 Order By DH")); }
    std::unique_ptr<CKxUnitServiceInstaller> units;
    std::unique_ptr<CChDocBrowseDlg> dlg;
};

TEST_P(ChDocBrowseDlgTest, TheStepButtonsOfTheTypeCloseUpAndTheMenuNamesThem)
{
    AddPurchase("0001");
    CChDocBrowseDlg& d = Open();
    ASSERT_EQ(Rows(), QStringList({QStringLiteral("0001_01")}));
    QList<int> shownTops;
    QStringList captions;
    // The ids must stay in top-to-bottom order, because the loop below compares neighbours.
    // Buttons 26 apart have closed up; a hidden one that still kept its place would leave 52.
    for (int id : {1035, 1036, 1045, 1046, 1047, 1048, 1050, 1051, 1052}) {
        auto* b = qobject_cast<QPushButton*>(KxFindControl(&d, id));
        ASSERT_NE(b, nullptr);
        if (!b->isHidden()) {
            shownTops.append(b->y());
            captions.append(b->text());
        }
    }
    ASSERT_FALSE(shownTops.isEmpty());
    for (int i = 1; i < shownTops.size(); ++i)
        EXPECT_EQ(shownTops[i] - shownTops[i - 1], 26) << "no gap before button " << i;
    QList<int> steps;
    CStockDocEngine::ListFlowSteps(2, 0, 0, 1, &steps);
    // Name form 2 is the button caption; the menu and the prompts use form 1 of the same step.
    EXPECT_EQ(captions.first(), CStockDocEngine::GetFlowStepName(0, 0, 1, steps.first(), 2));

    d.m_pList->SelectRow(0);
    // The menu is built without being run, so its entries can be read with no modal loop; the
    // pointer frees it.
    std::unique_ptr<QMenu> menu(d.m_pList->BuildContextMenu());
    QStringList texts;
    for (QAction* a : menu->actions())
        texts.append(a->text());
    EXPECT_TRUE(texts.contains(CStockDocEngine::GetFlowStepName(0, 0, 1, steps.first(), 1))) << qPrintable(texts.join(u'|'));
    EXPECT_TRUE(texts.contains(QStringLiteral("作废")));
    KxTest::SaveScreenshot(&d, QStringLiteral("inventory_document_browser"));
}

TEST_P(ChDocBrowseDlgTest, ADeleteLeavesTheDocumentsTheEngineRefusesSelectedAndNamesThem)
{
    for (const char* dh : {"0001", "0002", "0003"})
        AddPurchase(dh);
    CChDocBrowseDlg& d = Open();
    ASSERT_EQ(Rows().size(), 3);
    // Another machine reviews 0002 after the list was read: the engine, reading it again,
    // refuses it.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update DCH0 Set OPR6='102' Where DH='0002'")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update PCH0 Set OPR6='102' Where DH='0002'")));
    Select({QStringLiteral("0001"), QStringLiteral("0002"), QStringLiteral("0003")});
    // Prompts are queued before the command because it runs through them before returning: first
    // the confirmation, then the report of what was left.
    Prompt().ExpectMessage(QStringLiteral("真的要删除所选择单据吗？"), IDYES);
    Prompt().ExpectMessage(QStringLiteral("所选择单据没有被完全删除！"));
    d.m_pList->OnCommand(43007);
    // 0001 and 0003 are gone although 0002 between them was refused, so one refusal does not end
    // the run.
    EXPECT_EQ(Stored(), QStringLiteral("0002:0"));
    EXPECT_EQ(d.m_pList->GetSelectedTexts().size(), 1);

    // Another operator's documents are refused as a whole before anything is written.
    AddPurchase("0004");
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update DCH0 Set OPR0='102' Where DH='0004'")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update PCH0 Set OPR0='102' Where DH='0004'")));
    // 0004 was stored after the list was read, so it cannot be selected until the rows are loaded
    // again.
    d.m_pList->LoadRows();
    Select({QStringLiteral("0004")});
    Prompt().ExpectMessage(QStringLiteral("所选择单据非你所做，不能由你来删除！"));
    d.m_pList->OnCommand(43007);
    EXPECT_TRUE(Stored().contains(QStringLiteral("0004")));

    // A closed month stops the delete, naming the document.
    OpenYear(2005, 3);
    Select({QStringLiteral("0004")});
    // 0004 still belongs to operator 102, so getting this message instead of the previous one
    // shows that the month is checked before the maker.
    Prompt().ExpectMessage(QStringLiteral(">已经月结！"));
    d.m_pList->OnCommand(43007);
}

TEST_P(ChDocBrowseDlgTest, VoidingNeedsOneStateAndRestoresVoidedDocuments)
{
    AddPurchase("0001");
    AddPurchase("0002", 4);
    AddPurchase("0003", 4);
    CChDocBrowseDlg& d = Open();
    Select({QStringLiteral("0001"), QStringLiteral("0002")});
    // The same command voids state 0 and restores state 4, so a selection holding both gives it no
    // direction and nothing is confirmed or written.
    Prompt().ExpectMessage(QStringLiteral("所选择单据存废状态不一致，无法判断操作模式！"));
    d.m_pList->OnCommand(44227);
    QList<int> steps;
    CStockDocEngine::ListFlowSteps(2, 0, 0, 1, &steps);
    // steps[1] is used below, so the type must have at least two steps.
    ASSERT_GE(steps.size(), 2);
    Select({QStringLiteral("0002")});
    Prompt().ExpectMessage(QStringLiteral("所选择单据中含有已作废单据！"));
    d.m_pList->OnRunFlowStep(steps[1]);

    Select({QStringLiteral("0002"), QStringLiteral("0003")});
    Prompt().ExpectMessage(QStringLiteral("真的要恢复所选择单据吗？"), IDYES);
    d.m_pList->OnCommand(44227);
    // Both selected documents went from 4 back to 0; 0001, not selected, kept its 0.
    EXPECT_EQ(Stored(), QStringLiteral("0001:0,0002:0,0003:0"));
    Select({QStringLiteral("0001")});
    Prompt().ExpectMessage(QStringLiteral("真的要作废所选择单据吗？"), IDYES);
    d.m_pList->OnCommand(44227);
    EXPECT_EQ(Stored(), QStringLiteral("0001:4,0002:0,0003:0"));
}

TEST_P(ChDocBrowseDlgTest, TheReviewRunsOverTheSelectionAndIsTakenBackByItsReviewer)
{
    AddPurchase("0001");
    AddPurchase("0002");
    QList<int> steps;
    CStockDocEngine::ListFlowSteps(1, 0, 0, 1, &steps);
    ASSERT_TRUE(steps.contains(6));
    // Every earlier step but payment done by this operator, on 0002 one of them missing.
    QString set;
    // Column OPRn holds the operator of step n. Steps 2 and 3, for example, would give
    // ",OPR2='101',OPR3='101'", and mid(1) later drops the leading comma.
    for (int s : steps)
        if (s != 0 && s != 1 && s < 5)
            set += QStringLiteral(",OPR%1='101'").arg(s);
    if (!set.isEmpty()) {
        for (const char* table : {"DCH0", "PCH0"})
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Update ") + QString::fromLatin1(table) + QStringLiteral(" Set ")
                                      + set.mid(1)));
    }
    // Opened only after the stamps are stored, so the list reads the earlier steps as done.
    CChDocBrowseDlg& d = Open();
    const QString review = CStockDocEngine::GetFlowStepName(0, 0, 1, 6, 1);
    Select({QStringLiteral("0001"), QStringLiteral("0002")});
    Prompt().ExpectMessage(QStringLiteral("要对所选择单据执行“") + review + QStringLiteral("”流程操作吗？"), IDYES);
    d.m_pList->OnCommand(44220);
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(OPR6) From DCH0 Order By DH")), QStringLiteral("101,101"));

    // The reviewer takes the review of one of them back; another operator may not.
    Select({QStringLiteral("0001")});
    Prompt().ExpectMessage(QStringLiteral("要取消所选择单据的“") + review + QStringLiteral("”流程操作吗？"), IDYES);
    // The command that ran the review now cancels it, since the selected document already carries
    // one.
    d.m_pList->OnCommand(44220);
    // The empty first entry is 0001 with its reviewer cleared; 0002 keeps 101.
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(OPR6) From DCH0 Order By DH")), QStringLiteral(",101"));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update DCH0 Set OPR6='102' Where DH='0002'")));
    // Reloaded so the list sees 102 as the reviewer; the refusal then comes without a
    // confirmation.
    d.m_pList->LoadRows();
    Select({QStringLiteral("0002")});
    Prompt().ExpectMessage(QStringLiteral("作业非你所做，不能由你来取消此流程作业！"));
    d.m_pList->OnCommand(44220);
}

// The TEST_P bodies above run only through this instantiation, once for each backend it supplies.
KX_INSTANTIATE_BACKENDS(ChDocBrowseDlgTest);

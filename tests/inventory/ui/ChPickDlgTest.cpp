// The choice of source documents for a new stock document: which documents each type lists,
// how many 新单 and 原单 take, and what the dialog hands back.

#include "ChPickDlg.h"
#include "KxLayout.h"
#include "KxOperaters.h"
#include "KxUnitChoiceDlg.h"
#include "StockDocFixture.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QMenu>

#include <memory>

// Fills the document tables with sources, opens the pick dialog for the type of document to be
// written, and works its list directly. Add stores a head and one line for each source; Open then
// shows the dialog without a modal loop, so the test keeps control and can read the list, the
// commands and the result in turn. The answer comes back in three places: the dialog's result, the
// list's m_arrKeys with the chosen documents, and m_bNewDocument telling 新单 from 原单.
class ChPickDlgTest : public StockDocTest
{
protected:
    void PrepareDatabase() override
    {
        // A failed assertion leaves this method at once, so the base class does not prepare its
        // part on top of a missing table.
        ASSERT_TRUE(CSysCsParam::EnsureTables(Db()));
        ASSERT_TRUE(CChDataType().CreateTables(Db()));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("CREATE TABLE TABOPR(HDO Char(14),TNA Char(20),KNO Char(30),OPR Char(3))")));
        ASSERT_TRUE(CKxOperaters().CreateTable(Db(), 0));
        StockDocTest::PrepareDatabase();
    }
    void TearDown() override
    {
        // The reverse of the order in Open: the dialog goes first, while the unit service and the
        // database are still there.
        dlg.reset();
        units.reset();
        StockDocTest::TearDown();
    }
    void Add(int docClass, int kind, int sign, const char* dh, int state = 0, const char* linked = "")
    {
        CStockDocEngine head = Doc(kind, sign, dh);
        head.DOCASE = state;
        head.fDH = QString::fromLatin1(linked);
        head.FNO = QStringLiteral("02");
        head.RN = 1;
        // Copied after the head is complete, so the line carries the same number, state and link.
        CStockDocEngine line = head;
        line.KNO = QStringLiteral("A01");
        line.NU = 1;
        ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), docClass, true, {head}));
        ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), docClass, false, {line}));
    }
    // The arguments describe the document to be written, not the sources; the dialog works out the
    // source type itself.
    CChPickDlg& Open(int docClass, int kind, int sign)
    {
        units = std::make_unique<CKxUnitServiceInstaller>();
        dlg = std::make_unique<CChPickDlg>(Db(), docClass, kind, sign);
        dlg->show();
        QApplication::setActiveWindow(dlg.get());
        KxTest::Pump();
        return *dlg;
    }
    QStringList Numbers() const
    {
        QStringList numbers;
        // Column 0 holds the key text, with parts joined by underscores. The second part is the
        // number: "x_0001_y" would give 0001.
        for (int i = 0; i < dlg->m_pList->GetRowCount(); ++i)
            numbers.append(dlg->m_pList->GetItemText(i, 0).section(u'_', 1, 1));
        return numbers;
    }
    std::unique_ptr<CKxUnitServiceInstaller> units;
    std::unique_ptr<CChPickDlg> dlg;
};

TEST_P(ChPickDlgTest, ATransferInTakesExactlyOneOpenTransferOut)
{
    // Four transfers-out, two of which must drop out: 0002 by its state 4 and 0003 because it is
    // already linked to 0009.
    Add(0, 3, -1, "0001");
    Add(0, 3, -1, "0002", 4);
    Add(0, 3, -1, "0003", 0, "0009");
    Add(0, 3, -1, "0004");
    CChPickDlg& d = Open(0, 3, 1);
    EXPECT_EQ(d.m_nSign, -1) << "the dialog lists the source type";
    EXPECT_EQ(Numbers(), QStringList({QStringLiteral("0001"), QStringLiteral("0004")}))
        << "neither voided nor taken over";
    EXPECT_TRUE(KxFindControl(&d, 1045)->isHidden()) << "no 中止 but for goods orders";
    EXPECT_FALSE(d.m_pList->IsCommandEnabled(43004)) << "none chosen";
    d.m_pList->SelectRow(0);
    EXPECT_TRUE(d.m_pList->IsCommandEnabled(43004));
    // SelectRows takes key texts where SelectRow takes an index. Together with the checks above,
    // 新单 is tried with none, one and two rows, and one alone enables it.
    d.m_pList->SelectRows({d.m_pList->GetItemText(0, 0), d.m_pList->GetItemText(1, 0)});
    EXPECT_FALSE(d.m_pList->IsCommandEnabled(43004)) << "two chosen";
    KxTest::SaveScreenshot(&d, QStringLiteral("inventory_document_pick"));

    // 原单 on one transfer-out closes with it to be opened itself.
    d.m_pList->clearSelection();
    // Row 1 is 0004, since the list skips 0002 and 0003.
    d.m_pList->SelectRow(1);
    d.m_pList->OnCommand(44224);
    EXPECT_EQ(d.result(), int(IDOK));
    EXPECT_EQ(d.m_pList->m_bNewDocument, 0);
    ASSERT_EQ(d.m_pList->m_arrKeys.size(), 1);
    CStockDocEngine key;
    // The key is read with the sign of the source, -1, although the dialog was opened for +1.
    key.SetKeyFromKeyText(0, 3, -1, d.m_pList->m_arrKeys.first());
    EXPECT_EQ(key.DH, QStringLiteral("0004"));
}

TEST_P(ChPickDlgTest, AGoodsDocumentTakesAtMostOneOpenOrder)
{
    // The orders have states 0 to 3; those with 0 and 1 count as open and are listed.
    Add(1, 0, 1, "0001");
    Add(1, 0, 1, "0002", 1);
    Add(1, 0, 1, "0003", 2);
    Add(1, 0, 1, "0004", 3);
    CChPickDlg& d = Open(0, 0, 1);
    EXPECT_EQ(d.m_nDocClass, 1);
    EXPECT_EQ(Numbers(), QStringList({QStringLiteral("0001"), QStringLiteral("0002")})) << "open orders only";
    EXPECT_FALSE(KxFindControl(&d, 1045)->isHidden());
    d.m_pList->SelectRows({d.m_pList->GetItemText(0, 0), d.m_pList->GetItemText(1, 0)});
    EXPECT_FALSE(d.m_pList->IsCommandEnabled(43004));
    d.m_pList->OnCommand(44224);
    EXPECT_TRUE(d.isVisible()) << "two orders: the dialog stays";
    // The refused 原单 must not leave its 0 behind in the flag.
    EXPECT_EQ(d.m_pList->m_bNewDocument, 1);

    // The caller owns the menu returned, so the pointer frees it.
    std::unique_ptr<QMenu> menu(d.m_pList->BuildContextMenu());
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            texts.append(a->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("新单"))) << qPrintable(texts.join(u'|'));
    EXPECT_TRUE(texts.contains(QStringLiteral("原单")));
    EXPECT_TRUE(texts.contains(QStringLiteral("中止")));

    // One order: 新单 writes the purchase from it.
    d.m_pList->clearSelection();
    // Row 1 is order 0002, so 新单 is also shown to work on a source whose state is not 0.
    d.m_pList->SelectRow(1);
    d.m_pList->OnCommand(43004);
    EXPECT_EQ(d.result(), int(IDOK));
    EXPECT_EQ(d.m_pList->m_bNewDocument, 1);
    ASSERT_EQ(d.m_pList->m_arrKeys.size(), 1);
}

KX_INSTANTIATE_BACKENDS(ChPickDlgTest);

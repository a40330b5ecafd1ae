// The item ledger's open dialog driven offscreen by clicks, with screenshots, on every back
// end: the tracking rows shown by the catalogue's modes (stale texts cleared), batch opening
// keeping the items with lines in the order chosen after its question, and the batch, expiry
// and identity checks by exact values; the book then opens on the dialog's pages.

#include "StockDocFixture.h"

#include "ChBookDoc.h"
#include "ChBookOpenDlg.h"
#include "ChCatalogue.h"
#include "KxCommandEvent.h"
#include "KxDocTemplate.h"
#include "KxLayout.h"
#include "KxListCtrl.h"
#include "KxTabListCtrl.h"
#include "ScriptedPrompt.h"
#include "SystemTables.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include <QTest>

class ChBookOpenDlgTest : public StockDocTest
{
protected:
    static QString Cn(const char* text) { return QString::fromUtf8(text); }
    void PrepareDatabase() override
    {
        StockDocTest::PrepareDatabase();
        ASSERT_TRUE(CSystemTables::CreateTables(Db()));
        CreateModuleTables();
        // The chart of accounts every account book reads.
        ASSERT_TRUE(Db()->Execute(QStringLiteral(
            "Create Table CWPRG11(F Int,KNO Char(30),FNO Char(30),NA Char(60),LB Char(10),NU Char(10),WB Char(10),"
            "HNO Char(10),CK Char(30),ADR Char(60),NT Char(60),HDO Char(14))")));
        for (const auto& [code, name] : {std::pair{"A", "铅笔"}, {"B", "钢笔"}, {"C", "毛笔"}}) {
            CCh item;
            item.CodeValue() = QString::fromLatin1(code);
            item.NameValue() = Cn(name);
            item.TextValue(CCh::kUnit) = Cn("支");
            item.TextValue(CCh::kClass) = QStringLiteral("0");
            ASSERT_TRUE(item.InsertRecord(Db(), 0));
        }
        // A and C moved in March; B never. A's batch B10 of 2006-12-31 with identity S1; C's
        // batch B10 too, with identity S2.
        AddLine("A", "0001", "20050310", "B10", "20061231", "S1");
        AddLine("C", "0002", "20050312", "B10", "", "S2");
    }
    void AddLine(const char* item, const char* dh, const char* date, const char* batch, const char* expiry,
                 const char* identity)
    {
        CStockDocEngine l = Doc(0, 1, dh, date);
        l.KNO = QString::fromLatin1(item);
        l.PNO = QString::fromLatin1(batch);
        l.QNO = QString::fromLatin1(expiry);
        l.MNO = QString::fromLatin1(identity);
        l.NU = 1;
        l.MY = 2;
        l.RN = 1;
        ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, {l}));
    }
    // The dialog as the book runs it: no period unless `endDay` (a day of March 2005) is given.
    std::unique_ptr<CChBookOpenDlg> Dialog(int tracking, const char* batch = "", const char* expiry = "",
                                           const char* identity = "", const char* endDay = nullptr)
    {
        auto dlg = std::make_unique<CChBookOpenDlg>(Db(), QString(), QString(), QString::fromLatin1(batch),
                                                    QString::fromLatin1(expiry), QString::fromLatin1(identity), 9);
        dlg->m_nTracking = tracking;
        dlg->m_bPeriodGiven = endDay ? 1 : 0;
        dlg->m_strYear = QStringLiteral("2005");
        dlg->m_strMonth1 = dlg->m_strMonth2 = QStringLiteral("03");
        dlg->m_strDay1 = QStringLiteral("01");
        dlg->m_strDay2 = QString::fromLatin1(endDay ? endDay : "31");
        dlg->m_bRange = 1;
        dlg->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        KxTest::Pump();
        return dlg;
    }
    // Clicks the row of the first code and Ctrl-clicks the others; no codes: the first row
    // clicked and Ctrl-clicked again, so that nothing is selected.
    static void Pick(CChBookOpenDlg& dlg, const QStringList& codes)
    {
        CKxListCtrl* list = dlg.GetList();
        const auto click = [list](int row, bool control) {
            const QRect rect = list->visualItemRect(list->topLevelItem(row));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, control ? Qt::ControlModifier : Qt::NoModifier,
                              QPoint(10, rect.center().y()));
        };
        if (codes.isEmpty()) {
            click(0, false);
            click(0, true);
            return;
        }
        for (int i = 0; i < codes.size(); ++i) {
            for (int r = 0; r < list->GetRowCount(); ++r) {
                if (list->GetItemText(r, 0) == codes[i])
                    click(r, i > 0);
            }
        }
    }
    // OK as the user's Enter on the dialog; whether it closed with pages.
    static bool Ok(CChBookOpenDlg& dlg)
    {
        KxSendCommand(&dlg, IDOK);
        KxTest::Pump();
        return dlg.result() == IDOK && !dlg.isVisible();
    }
    static QString Pages(const CChBookOpenDlg& dlg)
    {
        QStringList out;
        for (const CVoucherLine& p : dlg.m_pages)
            out.append(p.KNO);
        return out.join(u',');
    }
};

TEST_P(ChBookOpenDlgTest, TrackingRowsFollowTheCatalogueAndStaleTextsAreCleared)
{
    {
        auto dlg = Dialog(0, "B10", "2006", "S1");
        for (int id : {1041, 1042, 1043, 1044, 1040, 1039})
            EXPECT_FALSE(dlg->GetDlgItem(id)->isVisible()) << id;
        KxTest::SaveScreenshot(dlg.get(), QStringLiteral("inventory_item_ledger_open_plain"));
        Pick(*dlg, {QStringLiteral("A")});
        ASSERT_TRUE(Ok(*dlg));
        EXPECT_EQ(Pages(*dlg), QStringLiteral("A"));
        EXPECT_TRUE(dlg->m_strBatch.isEmpty() && dlg->m_strExpiry.isEmpty() && dlg->m_strIdentity.isEmpty());
        EXPECT_EQ(dlg->m_nLedgerKind, 0) << "a kept kind outside 0-3 starts as 0";
    }
    auto dlg = Dialog(1 | 4);
    EXPECT_TRUE(dlg->GetDlgItem(1042)->isVisible());
    EXPECT_FALSE(dlg->GetDlgItem(1044)->isVisible());
    EXPECT_TRUE(dlg->GetDlgItem(1039)->isVisible());
    // The batch box drops down with the batches of the chosen item.
    Pick(*dlg, {QStringLiteral("A")});
    auto* batch = qobject_cast<QComboBox*>(KxFindControl(dlg.get(), 1042));
    batch->showPopup();
    KxTest::Pump();
    ASSERT_EQ(batch->count(), 1);
    EXPECT_EQ(batch->itemText(0), QStringLiteral("B10"));
    batch->hidePopup();
    KxTest::SaveScreenshot(dlg.get(), QStringLiteral("inventory_item_ledger_open_tracking"));
}

TEST_P(ChBookOpenDlgTest, BatchOpeningKeepsTheItemsWithLinesAfterItsQuestion)
{
    {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(Cn("适合指定条件的账页的账户共有2个，要打开他们吗？"), IDNO, MB_ICONQUESTION);
        prompt.ExpectMessage(Cn("适合指定条件的账页的账户共有2个"), IDYES);
        auto dlg = Dialog(0);
        Pick(*dlg, {QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")});
        EXPECT_FALSE(Ok(*dlg)) << "否 keeps the dialog open";
        EXPECT_TRUE(dlg->m_pages.isEmpty());
        ASSERT_TRUE(Ok(*dlg));
        EXPECT_EQ(Pages(*dlg), QStringLiteral("A,C")) << "in the list's order, B has no lines";
        prompt.Verify();
    }
    // None of the chosen items has a line up to the period's end.
    CScriptedPrompt prompt;
    prompt.ExpectMessage(Cn("成批打开：指定条件的账户全为空账户！"), IDOK, MB_ICONHAND);
    auto dlg = Dialog(0, "", "", "", "11");
    KxTest::SaveScreenshot(dlg.get(), QStringLiteral("inventory_item_ledger_open_period"));
    Pick(*dlg, {QStringLiteral("B"), QStringLiteral("C")});
    EXPECT_FALSE(Ok(*dlg));
    EXPECT_TRUE(dlg->m_pages.isEmpty());
    prompt.Verify();
}

TEST_P(ChBookOpenDlgTest, BatchExpiryAndIdentityAreCheckedByExactValues)
{
    const struct
    {
        const char* items;
        const char* batch;
        const char* expiry;
        const char* identity;
        const char* message; // empty: OK passes with `page`
        const char* page;
    } cases[] = {
        {"A", "B10", "", "", "", "A"},
        {"A", "B1", "", "", "<B1>不是存货<(A)铅笔>的批号！", ""},
        {"A", "", "2006", "", "<2006>不是存货<(A)铅笔>的效期！", ""},
        {"A", "", "20061231", "", "", "A"},
        {"A;C", "B10", "", "", "只有指定了唯一的存货，才能指定批号或效期！", ""},
        {"", "", "", "S2", "", "C"},
        {"A;C", "", "", "S2", "", "C"},
        {"A;B", "", "", "S2", "<S2>不是一个已存在的存货的身份号！", ""},
        {"A", "", "", "S9", "<S9>不是一个已存在的存货的身份号！", ""},
        {"A", "B10", "", "S2", "指定批号或效期的存货没有身份号为<S2>的货物！", ""},
        {"A", "B10", "", "S1", "", "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.items) + " " + c.batch + " " + c.expiry + " " + c.identity);
        CScriptedPrompt prompt;
        if (*c.message)
            prompt.ExpectMessage(Cn(c.message), IDOK, MB_ICONHAND);
        auto dlg = Dialog(7);
        Pick(*dlg, QString::fromLatin1(c.items).split(u';', Qt::SkipEmptyParts));
        KxTest::TypeInto(dlg.get(), 1042, QString::fromLatin1(c.batch));
        KxTest::TypeInto(dlg.get(), 1044, QString::fromLatin1(c.expiry));
        KxTest::TypeInto(dlg.get(), 1039, QString::fromLatin1(c.identity));
        EXPECT_EQ(Ok(*dlg), *c.message == 0);
        EXPECT_EQ(Pages(*dlg), QString::fromLatin1(c.page));
        prompt.Verify();
    }
}

TEST_P(ChBookOpenDlgTest, TheBookOpensOnTheDialogsPages)
{
    CKxDocTemplate docTemplate{313, nullptr, nullptr, 154, false};
    CChBookDoc doc;
    doc.m_pTemplate = &docTemplate;
    doc.m_nTemplate = 154;
    doc.m_nModule = 7;
    doc.m_pDb = Db();
    doc.InitDocument();
    CScriptedPrompt prompt;
    prompt.ExpectMessage(Cn("共有2个"), IDYES);
    KxTest::WhenModalShown([](QWidget* w) {
        auto* dlg = dynamic_cast<CChBookOpenDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        Pick(*dlg, {QStringLiteral("A"), QStringLiteral("C")});
        KxSendCommand(dlg, IDOK);
    });
    ASSERT_TRUE(doc.AskOpenParams());
    ASSERT_EQ(doc.PageCount(), 2);
    EXPECT_EQ(doc.m_pages[0].KNO, QStringLiteral("A"));
    EXPECT_EQ(doc.m_pages[1].KNO, QStringLiteral("C"));
    EXPECT_FALSE(doc.MoveToAdjacentAccount(1)) << "a book of several pages keeps its items";
    prompt.Verify();
    // Cancelled: nothing opens.
    KxTest::WhenModalShown([](QWidget* w) { KxTest::ClickControl(w, IDCANCEL); });
    EXPECT_FALSE(doc.AskOpenParams());
}

KX_INSTANTIATE_BACKENDS(ChBookOpenDlgTest);

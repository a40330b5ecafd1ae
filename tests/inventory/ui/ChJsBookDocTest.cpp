// The customer payment ledger on every back end: form 153 the customers' side (应收/已收, goods
// quantities in the first group) and form 152 the suppliers' side (已付/应付, in the second),
// opened by link with 货单 on and through dialog 831 driven by clicks (会计账 only with the
// ledger link, 下级 through the count and its question), with screenshots.

#include "StockDocFixture.h"

#include "ChBookOpenDlg.h"
#include "ChCodeTables.h"
#include "ChJsBookDoc.h"
#include "FormDefinition.h"
#include "KxCommandEvent.h"
#include "KxDocTemplate.h"
#include "KxLayout.h"
#include "KxTabTreeCtrl.h"
#include "ScriptedPrompt.h"
#include "SystemTables.h"
#include "UiTestSupport.h"

#include <QRadioButton>
#include <QTest>

class ChJsBookDocTest : public StockDocTest
{
protected:
    static QString Utf(const char* text) { return QString::fromUtf8(text); }
    void PrepareDatabase() override
    {
        StockDocTest::PrepareDatabase();
        ASSERT_TRUE(CSystemTables::CreateTables(Db()));
        CreateModuleTables();
        ASSERT_TRUE(Db()->Execute(QStringLiteral(
            "Create Table CWPRG11(F Int,KNO Char(30),FNO Char(30),NA Char(60),LB Char(10),NU Char(10),WB Char(10),"
            "HNO Char(10),CK Char(30),ADR Char(60),NT Char(60),HDO Char(14))")));
        for (const auto& [kind, code, name] : {std::tuple{1, "K1", "顺发"}, {1, "K2", "长城"}, {0, "S1", "宏达"}}) {
            CChKh partner(kind);
            partner.CodeValue() = QString::fromLatin1(code);
            partner.NameValue() = Utf(name);
            partner.TextValue(CChKh::kFullName) = Utf(name) + Utf("有限公司");
            ASSERT_TRUE(partner.InsertRecord(Db(), kind));
        }
        // K1 bought 3 for 300 in February and paid 120 in March; S1 sold us 4 for 200, paid 50.
        Store(0, -1, "0001", "20050212", "K1", 3, 0, 300, 0);
        Store(7, -1, "0002", "20050315", "K1", 0, 0, 0, 120);
        Store(0, 1, "0003", "20050214", "S1", 4, 200, 0, 0);
        Store(7, 1, "0004", "20050316", "S1", 0, 0, 0, 50);
    }
    void Store(int kind, int sign, const char* dh, const char* date, const char* party, double nu, double my,
               double mys, double wlk)
    {
        CStockDocEngine l = Doc(kind, sign, dh, date);
        l.KNO = kind == 7 ? QString() : QStringLiteral("A");
        l.FNO = QString::fromLatin1(party);
        l.NU = nu;
        l.MY = my;
        l.MYS = mys;
        l.WLK = wlk;
        l.RN = 1;
        ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, {l}));
    }
    std::unique_ptr<CChJsBookDoc> Make(int form)
    {
        auto doc = std::make_unique<CChJsBookDoc>();
        doc->m_pTemplate = &docTemplate;
        doc->m_nTemplate = 152;
        doc->m_entry.nForm = form;
        doc->m_pDb = Db();
        doc->InitDocument();
        return doc;
    }
    static void Load(CChJsBookDoc& doc)
    {
        doc.BeforeLoad();
        doc.LoadFormat();
        doc.LoadData();
        doc.Rebuild();
        doc.SetModulePrintVariables();
    }
    // "summary: first quantity|first amount|second quantity|second amount|balance" per row.
    static QStringList Rows(const CChJsBookDoc& doc)
    {
        QStringList out;
        const int summary = doc.FindValueColumn(5);
        for (int r = 0; r < doc.m_rows.size(); ++r) {
            QStringList cells;
            for (int id : {10, 14, 15, 19, 24})
                cells.append(doc.m_rows[r].value(doc.FindValueColumn(id)).trimmed());
            out.append(doc.m_rows[r].value(summary).trimmed() + QStringLiteral(": ") + cells.join(u'|'));
        }
        return out;
    }
    static int KindOf(CChJsBookDoc& doc, int id)
    {
        for (int p = 0; p < doc.m_def.aColumns.size(); ++p) {
            if (doc.m_def.aColumns[p].nType % 100 == id)
                return doc.GetColumnKind(doc.m_def, p);
        }
        return -1;
    }

    CKxDocTemplate docTemplate{313, nullptr, nullptr, 152, false};
};

TEST_P(ChJsBookDocTest, EachSideHasItsTitleHeadingsAndGoodsColumns)
{
    GrantRights({"0772", "0773"});
    const struct
    {
        int form;
        const char* party;
        const char* title;
        const char* first;
        const char* second;
        int firstQuantity, secondQuantity;
        const char* goods;   // the goods row: its quantity and amount in the owed group
        const char* settled; // the settlement row's amount, in the other group
    } cases[] = {
        {153, "K1", "应收货款明细账", "应收", "已收", 1, 0, "0001: 3|300||0|300", "0002: 0|0||120|180"},
        {152, "S1", "应付货款明细账", "已付", "应付", 0, 1, "0003: |0|4|200|200", "0004: |50|0|0|150"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        auto doc = Make(c.form);
        EXPECT_FALSE(doc->OpenWithParameters({QStringLiteral("20050331"), QString()})) << "a link of two texts";
        ASSERT_TRUE(doc->OpenWithParameters({QStringLiteral("20050331"), QString(), QString::fromLatin1(c.party)}));
        EXPECT_EQ(doc->m_bDocLines, 1);
        EXPECT_EQ(doc->m_bUnsettledOnly, 0);
        EXPECT_EQ(doc->m_nLedgerKind, 0);
        Load(*doc);
        EXPECT_EQ(doc->m_strBookTitle, Utf(c.title));
        // The groups in their order, 借/贷 and 方 of the book's headings replaced.
        QStringList headings;
        for (const CFormItem& b : doc->m_def.aBlocks)
            headings.append(QString(b.sFormula).remove(u' '));
        const QString joined = headings.join(u',');
        const qsizetype first = joined.indexOf(Utf(c.first)), second = joined.indexOf(Utf(c.second));
        EXPECT_TRUE(first >= 0 && second > first) << joined.toStdString();
        EXPECT_FALSE(joined.contains(Utf("借")) || joined.contains(Utf("贷"))) << joined.toStdString();
        EXPECT_EQ(KindOf(*doc, 10), c.firstQuantity);
        EXPECT_EQ(KindOf(*doc, 15), c.secondQuantity);
        EXPECT_EQ(KindOf(*doc, 20), 0) << "no quantity in the balance";
        const QString rows = Rows(*doc).join(u';');
        EXPECT_TRUE(rows.contains(QString::fromLatin1(c.goods))) << rows.toStdString();
        EXPECT_TRUE(rows.contains(QString::fromLatin1(c.settled))) << rows.toStdString();
        EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#kh_qa")).right(4), Utf("有限公司"));

        CChBookView view;
        view.SetDocument(doc.get());
        view.resize(1100, 320);
        view.OnInitialUpdate();
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        KxTest::Pump();
        KxTest::SaveScreenshot(&view, QStringLiteral("inventory_account_ledger_%1").arg(c.form));
        // 查单据 on the goods row only: settlements (kind 7) have no document window here.
        int enabled = 0;
        for (int r = 0; r < doc->m_rows.size(); ++r) {
            view.SetCurrentCell(r, 0, QStringLiteral("TEXT"));
            enabled += view.IsCommandEnabled(43044) ? 1 : 0;
        }
        EXPECT_EQ(enabled, 1);
        view.SetDocument(nullptr);
    }
}

TEST_P(ChJsBookDocTest, TheDialogOffersItsKindsAndCountsSubCustomersFirst)
{
    GrantRights({"0772", "0773"});
    auto doc = Make(153);
    doc->m_nLedgerKind = 3;
    // Without the ledger link 会计账 is not offered and the kept kind shows as 核后账.
    KxTest::WhenModalShown([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), Utf("打开应收货款明细账"));
        EXPECT_FALSE(KxFindControl(w, 1044)->isVisible());
        EXPECT_TRUE(qobject_cast<QRadioButton*>(KxFindControl(w, 1043))->isChecked());
        KxTest::SaveScreenshot(w, QStringLiteral("inventory_account_ledger_open"));
        KxTest::ClickControl(w, IDCANCEL);
    });
    EXPECT_FALSE(doc->AskOpenParams());
    EXPECT_EQ(doc->m_nLedgerKind, 3) << "a cancelled dialog changes nothing";

    // One customer with 下级 goes through the count: K1 alone has lines.
    CScriptedPrompt prompt;
    prompt.ExpectMessage(Utf("适合指定条件的账页的账户共有1个，要打开他们吗？"), IDYES, MB_ICONQUESTION);
    KxTest::WhenModalShown([](QWidget* w) {
        auto* dlg = dynamic_cast<CChJsBookOpenDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        // The partners show as a tree: K1 is clicked there.
        QTreeWidget* tree = dlg->GetTree();
        ASSERT_TRUE(tree && tree->isVisible());
        const QList<QTreeWidgetItem*> found = tree->findItems(QStringLiteral("K1"), Qt::MatchStartsWith | Qt::MatchRecursive);
        ASSERT_FALSE(found.isEmpty());
        tree->scrollToItem(found[0]);
        const QRect rect = tree->visualItemRect(found[0]);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(rect.x() + 10, rect.center().y()));
        KxTest::ClickControl(w, 1130);
        KxTest::ClickControl(w, 1041);
        KxSendCommand(w, IDOK);
    });
    ASSERT_TRUE(doc->AskOpenParams());
    ASSERT_EQ(doc->PageCount(), 1);
    EXPECT_EQ(doc->m_pages[0].KNO, QStringLiteral("K1"));
    EXPECT_EQ(doc->m_nLedgerKind, 0);
    EXPECT_EQ(doc->m_bWithSubAccounts, 1);
    prompt.Verify();
}

KX_INSTANTIATE_BACKENDS(ChJsBookDocTest);

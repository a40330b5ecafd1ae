// The money summary on every back end: documents counted once per collector and fund account
// (and in total), the side chosen by the form, operators outside the list or without documents
// left out, the heading blocks over the accounts, the ledger views of dialog 838 and the
// report opened through the dialog offscreen.

#include "StockDocFixture.h"

#include "ChCodeTables.h"
#include "ChDeshRptDoc.h"
#include "ForthView.h"
#include "KxDocTemplate.h"
#include "KxLayout.h"
#include "SystemTables.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>

class ChDeshRptDocTest : public StockDocTest
{
protected:
    void PrepareDatabase() override
    {
        StockDocTest::PrepareDatabase();
        ASSERT_TRUE(CSystemTables::CreateTables(Db()));
        CreateModuleTables();
    }
    void SetUp() override
    {
        StockDocTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* sql : {"Delete From OPR", "Insert Into OPR(OPNO,NA,PSD) Values('101','管理员','')",
                                "Insert Into OPR(OPNO,NA,PSD) Values('102','李四','')",
                                "Insert Into OPR(OPNO,NA,PSD) Values('103','王五','')"})
            ASSERT_TRUE(Db()->Execute(QString::fromUtf8(sql)));
        for (const auto& [code, name] : {std::pair{"1", "现金"}, std::pair{"2", "银行"}}) {
            CChDesh account;
            account.CodeValue() = QString::fromLatin1(code);
            account.NameValue() = QString::fromUtf8(name);
            ASSERT_TRUE(account.InsertRecord(Db(), 0));
        }
    }
    void TearDown() override
    {
        view.reset();
        doc.reset();
        StockDocTest::TearDown();
    }
    // One settled line: kind, side, number, fund account, collector, settled amount.
    void Settled(int kind, int sign, const char* dh, const char* account, const char* collector, double wlk,
                 int rn = 1, const char* reviewer = "")
    {
        CStockDocEngine l = Doc(kind, sign, dh, "20050310");
        l.JNO = QString::fromLatin1(account);
        l.FNO = QStringLiteral("K1");
        l.KNO = kind == 7 ? QString() : QStringLiteral("A");
        l.WLK = wlk;
        l.MYS = l.MY = wlk;
        l.RN = rn;
        l.OPR[5] = QString::fromLatin1(collector);
        l.OPR[6] = QString::fromLatin1(reviewer);
        ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, {l}));
    }
    void Book()
    {
        Settled(0, -1, "0001", "1", "102", 100, 1); // one sale of two lines
        Settled(0, -1, "0001", "1", "102", 50, 2);
        Settled(7, -1, "0002", "2", "102", 30, 1, "101");
        Settled(7, -1, "0003", "", "101", 20);      // no account: in the totals only
        Settled(7, -1, "0004", "1", "999", 40);     // not an operator of the list
        Settled(7, -1, "0006", "1", "", 60);        // not yet received
        Settled(0, 1, "0005", "1", "101", 70);      // a purchase paid
    }
    void Make(int form, QStringList modes)
    {
        view.reset();
        docTemplate.m_openModes = modes;
        doc = std::make_unique<CChDeshRptDoc>();
        doc->m_pTemplate = &docTemplate;
        doc->m_nTemplate = 164;
        doc->m_entry.nForm = form;
        doc->m_nModule = 7;
        doc->m_pDb = Db();
        doc->InitDocument();
    }
    void Load()
    {
        doc->LoadFormat();
        doc->LoadData();
        doc->Rebuild();
        doc->SetModulePrintVariables();
    }
    QStringList Rows() const
    {
        QStringList out;
        for (const QStringList& r : doc->m_rows) {
            if (!r.value(0).isEmpty())
                out.append(r.mid(0, doc->m_nShownColumns).join(u'|'));
        }
        return out;
    }
    QStringList Headings() const
    {
        QStringList out;
        for (const CFormItem& b : doc->m_def.aBlocks)
            out.append(QStringLiteral("%1-%2/%3-%4:%5").arg(b.nType).arg(b.nLess).arg(b.nFact).arg(b.nMore).arg(b.sFormula));
        return out;
    }
    static QStringList Modes(int ledgerKind = 0)
    {
        return {QStringLiteral("200503"), QStringLiteral("200503"), QString::number(ledgerKind), QStringLiteral("0")};
    }

    CKxDocTemplate docTemplate{313, nullptr, nullptr, 164, false};
    std::unique_ptr<CChDeshRptDoc> doc;
    std::unique_ptr<CForthView> view;
};

TEST_P(ChDeshRptDocTest, EachDocumentCountsOnceForItsCollectorAndAccount)
{
    Book();
    struct Case
    {
        int form;
        int ledgerKind;
        const char* title;
        QStringList rows; // code|name|现金 count|amount|银行 count|amount|合计 count|amount|备注
    } cases[] = {
        {165, 0, "实收货款汇总表", {"101|管理员|||||1|20|", "102|李四|1|150|1|30|2|180|"}},
        {164, 0, "实付货款汇总表", {"101|管理员|1|70|||1|70|"}},
        {165, 2, "实收货款汇总表", {"102|李四|||1|30|1|30|"}}, // reviewed only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form * 10 + c.ledgerKind);
        Make(c.form, Modes(c.ledgerKind));
        Load();
        EXPECT_EQ(doc->m_def.sName, QString::fromUtf8(c.title));
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(doc->m_def.aColumns[0].sFormula.section(u'/', 0, 0),
                  c.form == 164 ? QStringLiteral("付款员代码") : QStringLiteral("收款员代码"));
    }
    // Every count and amount is summed into the totals row, the operator columns are not.
    QList<int> summed;
    for (int n = 0; n < doc->m_nShownColumns; ++n)
        if (doc->IsSummedColumn(n))
            summed.append(n);
    EXPECT_EQ(summed, QList<int>({2, 3, 4, 5, 6, 7}));
    // The accounts head their two columns; the collector columns share one block.
    EXPECT_EQ(Headings(), QStringList({"9-9/1-2:备注", "1-2/1-2:收款员", "3-4/1-1:现金", "3-3/2-2:单据数",
                                       "4-4/2-2:金额", "5-6/1-1:银行", "5-5/2-2:单据数", "6-6/2-2:金额",
                                       "7-8/1-1:合计", "7-7/2-2:单据数", "8-8/2-2:金额"}));
    // A stored list of another length starts over with this month at both ends.
    Make(165, QStringList(3, QStringLiteral("x")));
    EXPECT_EQ(doc->sPeriod[0].size(), 6);
    EXPECT_EQ(doc->sPeriod[1], doc->sPeriod[0]);
    EXPECT_EQ(doc->nLedgerKind, 0);
}

TEST_P(ChDeshRptDocTest, OpenedThroughItsDialog)
{
    Book();
    ChangeParam(1, 0);
    Make(165, Modes(3));
    QStringList kinds;
    KxTest::WhenModalShown([&](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("打开实收货款汇总表"));
        auto* box = qobject_cast<QComboBox*>(KxFindControl(w, 2015));
        for (int i = 0; box && i < box->count(); ++i)
            kinds.append(box->itemText(i));
        EXPECT_EQ(box ? box->currentText() : QString(), QStringLiteral("2核后账")) << "no ledger link: 3 becomes 2";
        KxTest::ChooseByKeys(w, 2015, QStringLiteral("0业务账"));
        KxTest::ChooseByKeys(w, 2008, QStringLiteral("03月"));
        KxTest::SaveScreenshot(w, QStringLiteral("inventory_money_summary_dialog"));
        KxTest::ClickControl(w, IDOK);
    });
    ASSERT_TRUE(doc->CanOpen(0));
    EXPECT_EQ(kinds, QStringList({"0业务账", "2核后账"}));
    EXPECT_EQ(doc->nLedgerKind, 0);
    doc->sPeriod[0] = doc->sPeriod[1] = QStringLiteral("200503");
    Load();
    EXPECT_EQ(Rows().size(), 2);
    view = std::make_unique<CForthView>();
    view->SetDocument(doc.get());
    view->resize(900, 300);
    view->OnInitialUpdate();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    KxTest::Pump();
    KxTest::SaveScreenshot(view.get(), QStringLiteral("inventory_money_summary"));
    doc->SaveOpenMode();
    EXPECT_EQ(docTemplate.m_openModes.mid(3), QStringList({"200503", "200503", "0", "0"}));
}

TEST_P(ChDeshRptDocTest, WithoutAnEndThePeriodIsItsStart)
{
    // A stored end from an earlier opening does not outlive an untick of "至".
    Make(165, {QStringLiteral("200501"), QStringLiteral("200512"), QStringLiteral("0"), QStringLiteral("0")});
    KxTest::WhenModalShown([&](QWidget* w) { KxTest::ClickControl(w, IDOK); });
    ASSERT_TRUE(doc->CanOpen(0));
    EXPECT_EQ(doc->bRange, 0);
    EXPECT_EQ(doc->sPeriod[1], doc->sPeriod[0]);
}

KX_INSTANTIATE_BACKENDS(ChDeshRptDocTest);

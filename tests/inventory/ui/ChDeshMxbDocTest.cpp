// The money detail list on every back end: one row per settled document of the form's side,
// filtered by account and customer prefixes, collector, reviewer and ledger view; its key
// cells behind 查往来账 and 查单据; the print variables; dialog 837 driven by keys offscreen;
// and the query right checked before the dialog opens.

#include "StockDocFixture.h"

#include "ChCodeTables.h"
#include "ChDeshMxbDoc.h"
#include "KxDocTemplate.h"
#include "KxLayout.h"
#include "KxOperaters.h"
#include "KxTabState.h"
#include "SystemTables.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTest>

// Seeds a small book of settled lines in the test database, builds the detail report's document by
// hand with no frame window, and compares what it shows with rows worked out in advance. Each test
// books its lines, passes the stored open texts to Make and then either loads the report or runs
// its dialog. Commands that would open another document end up as texts in a list the tests read.
// The document points to the fixture's template and the view to the document, so they are rebuilt
// and released in that order of dependence.
class ChDeshMxbDocTest : public StockDocTest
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
        // A return inside the base SetUp leaves only that function, so a skip or fatal failure
        // there has to be checked here before the database is used. m_ready then stays false,
        // which TearDown relies on.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The table is emptied first so that exactly the two operators named in the expected rows
        // exist.
        for (const char* sql : {"Delete From OPR", "Insert Into OPR(OPNO,NA,PSD) Values('101','管理员','')",
                                "Insert Into OPR(OPNO,NA,PSD) Values('102','李四','')"})
            ASSERT_TRUE(Db()->Execute(QString::fromUtf8(sql)));
        // The stock rights, 单据查询 (38) and the receivable ledger (73).
        GrantRights({"0702", "0710", "0711", "0712", "0713", "0714", "0715", "0716", "0717", "0720", "0721", "0740",
                     "0741", "0742", "0743", "0744", "0745", "0746", "0750", "0751", "0739", "0738", "0773"});
        // The operator list lives in shared tab state, not in the fixture. It is read after the
        // OPR rows are replaced, and TearDown empties it so that the next test does not see these
        // names.
        CKxOperaters().SelectRecords(Db(), 0, QString(), QString(), &KxTabState().Operators());
        for (const auto& [code, name] : {std::pair{"1", "现金"}, std::pair{"2", "银行"}}) {
            CChDesh account;
            account.CodeValue() = QString::fromLatin1(code);
            account.NameValue() = QString::fromUtf8(name);
            ASSERT_TRUE(account.InsertRecord(Db(), 0));
        }
        // Code 01 exists under both kinds with different names, 顺发 for kind 1 and 宏达 for kind 0,
        // so a name looked up on the wrong side shows in the expected rows. 0102 begins with 01
        // and 02 does not, which gives the prefix filter something to keep and something to drop.
        for (const auto& [kind, code, name] : {std::tuple{1, "01", "顺发"}, std::tuple{1, "0102", "顺发分店"},
                                               std::tuple{1, "02", "远方"}, std::tuple{0, "01", "宏达"}}) {
            CChKh customer(kind);
            customer.CodeValue() = QString::fromLatin1(code);
            customer.NameValue() = QString::fromUtf8(name);
            ASSERT_TRUE(customer.InsertRecord(Db(), kind));
        }
        // The opener is a shared hook. This one records a text such as 150/…:… and opens no
        // window. It captures the fixture, so it must not outlive it: TearDown puts the previous
        // one back.
        m_previousOpener = CPchView::SetDocumentOpener([this](int t, int form, const QStringList& parameters) {
            opened.append(QStringLiteral("%1/%2:%3").arg(t).arg(form).arg(parameters.join(u',')));
            return true;
        });
        m_ready = true;
    }
    void TearDown() override
    {
        // The view holds a raw pointer to the document, so it goes first.
        view.reset();
        doc.reset();
        KxTabState().Operators().RemoveAll();
        // If SetUp stopped early, m_previousOpener was never filled, and restoring it would
        // replace the real opener with an empty one.
        if (m_ready)
            CPchView::SetDocumentOpener(m_previousOpener);
        StockDocTest::TearDown();
    }
    // One settled line: kind, side, number, date, fund account, customer, collector, amount.
    void Settled(int kind, int sign, const char* dh, const char* date, const char* account, const char* customer,
                 const char* collector, double wlk, int rn = 1, const char* reviewer = "")
    {
        CStockDocEngine l = Doc(kind, sign, dh, date);
        l.JNO = QString::fromLatin1(account);
        l.FNO = QString::fromLatin1(customer);
        // Kind 7 is money without goods, so the line carries no item code. Other kinds get item A.
        l.KNO = kind == 7 ? QString() : QStringLiteral("A");
        l.MRY = QStringLiteral("货款");
        l.WLK = wlk;
        l.MYS = l.MY = wlk;
        l.RN = rn;
        // Slot 5 holds the collector and slot 6 the reviewer. An empty collector means the money
        // has not been received, and such a line must stay out of the report.
        l.OPR[5] = QString::fromLatin1(collector);
        l.OPR[6] = QString::fromLatin1(reviewer);
        ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, {l}));
    }
    // For form 163 in March 2005 this leaves three rows: 0001 with 100 + 50 = 150, 0002 with 30,
    // and the unnumbered receipt with 20. 0006 has no collector, 0007 falls in April and 0005
    // belongs to the other side.
    void Book()
    {
        Settled(0, -1, "0001", "20050310", "1", "01", "102", 100, 1); // one sale of two lines
        Settled(0, -1, "0001", "20050310", "1", "01", "102", 50, 2);
        Settled(7, -1, "0002", "20050312", "2", "0102", "102", 30, 1, "101");
        Settled(7, -1, "", "20050315", "1", "02", "101", 20);   // a receipt without a number
        Settled(7, -1, "0006", "20050316", "1", "02", "", 60);  // not yet received
        Settled(0, -1, "0007", "20050402", "1", "01", "102", 10); // another month
        Settled(0, 1, "0005", "20050311", "1", "01", "101", 70);  // a purchase paid
    }
    // Open texts: account, customer, ledger view, collector, reviewer; March 2005.
    static QStringList Modes(const char* account = "", const char* customer = "", int ledgerKind = 0,
                             const char* collector = "", const char* reviewer = "")
    {
        // InitDocument reads these eight texts by position: period start, period end, account,
        // customer, ledger view, a fixed 0, collector, reviewer. A list of another length is
        // dropped as a whole, so a new setting has to be added here too.
        return {QStringLiteral("200503"),    QStringLiteral("200503"),     QString::fromLatin1(account),
                QString::fromLatin1(customer), QString::number(ledgerKind), QStringLiteral("0"),
                QString::fromLatin1(collector), QString::fromLatin1(reviewer)};
    }
    void Make(int form, QStringList modes)
    {
        // The old view still points to the document that is replaced below, so it is released
        // before that happens.
        view.reset();
        docTemplate.m_openModes = modes;
        doc = std::make_unique<CChDeshMxbDoc>();
        doc->m_pTemplate = &docTemplate;
        doc->m_nTemplate = 162;
        // The template number stays 162 for both reports. The form number alone picks the side:
        // 163 for money received, 162 for money paid.
        doc->m_entry.nForm = form;
        doc->m_nModule = 7;
        doc->m_pDb = Db();
        doc->InitDocument();
    }
    void Load()
    {
        // The order matters: the format sets up the columns, the data fills them, Rebuild makes
        // the shown rows, and the print variables come last.
        doc->LoadFormat();
        doc->LoadData();
        doc->Rebuild();
        doc->SetModulePrintVariables();
    }
    // The shown cells of every document row.
    QStringList Rows() const
    {
        QStringList out;
        for (int r = 0; r < doc->m_rows.size(); ++r) {
            // Rows with an empty first key cell do not stand for a document and are skipped. The
            // cells after the shown columns are cut off, so the expected texts hold visible cells
            // only.
            if (!doc->KeyCell(r, 0).isEmpty())
                out.append(doc->m_rows[r].mid(0, doc->m_nShownColumns).join(u'|'));
        }
        return out;
    }
    void Show(const char* screenshot)
    {
        // Needs a loaded document. The window is exposed, activated and focused before the
        // screenshot, so that the commands sent later reach a live view.
        view = std::make_unique<CChDeshMxbView>();
        view->SetDocument(doc.get());
        view->resize(900, 320);
        view->OnInitialUpdate();
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        QApplication::setActiveWindow(view.get());
        view->setFocus();
        KxTest::Pump();
        KxTest::SaveScreenshot(view.get(), QString::fromLatin1(screenshot));
    }

    CKxDocTemplate docTemplate{313, nullptr, nullptr, 162, false};
    std::unique_ptr<CChDeshMxbDoc> doc;
    std::unique_ptr<CChDeshMxbView> view;
    QStringList opened;
    CPchView::DocumentOpener m_previousOpener;
    bool m_ready = false;
};

TEST_P(ChDeshMxbDocTest, OneRowPerSettledDocumentOfTheSide)
{
    Book();
    // The type names are asked from the program, so the expected number cells follow its wording.
    const QString sale = GetBusinessTypeShortName(0, 0, -1), receipt = GetBusinessTypeShortName(0, 7, -1);
    const QString r1 = QStringLiteral("03|10|") + sale + QStringLiteral("0001|顺发|现金|150|李四");
    const QString r2 = QStringLiteral("03|12|") + receipt + QStringLiteral("0002|顺发分店|银行|30|李四");
    // Without a number the whole cell stays blank, type name included, hence the two bars in a
    // row.
    const QString r3 = QStringLiteral("03|15||远方|现金|20|管理员");
    struct Case
    {
        int form;
        QStringList modes;
        const char* title;
        QStringList rows; // 月|日|单号|客户名称|账户名称|金额|collector
    } cases[] = {
        {163, Modes(), "实收货款明细表", {r1, r2, r3}},
        {163, Modes("2"), "实收货款明细表", {r2}},                    // account
        {163, Modes("", "01"), "实收货款明细表", {r1, r2}},           // customer prefix
        {163, Modes("", "", 0, "101"), "实收货款明细表", {r3}},       // collector
        {163, Modes("", "", 0, "", "101"), "实收货款明细表", {r2}},   // reviewer
        {163, Modes("", "", 2), "实收货款明细表", {r2}},              // reviewed only
        {163, Modes("9"), "实收货款明细表", {}},                      // an account nobody uses
        {162, Modes(), "实付货款明细表",
         {QStringLiteral("03|11|") + GetBusinessTypeShortName(0, 0, 1) + QStringLiteral("0005|宏达|现金|70|管理员")}},
    };
    for (const Case& c : cases) {
        // The trace number is the form times 100 plus the case's index: the first case gives
        // 16300, the last 16207.
        SCOPED_TRACE(c.form * 100 + int(&c - cases));
        Make(c.form, c.modes);
        Load();
        EXPECT_EQ(doc->m_def.sName, QString::fromUtf8(c.title));
        EXPECT_EQ(Rows(), c.rows);
    }
    // Only the amount is summed; the collector column names the side.
    QList<int> summed;
    for (int n = 0; n < doc->m_nShownColumns; ++n)
        if (doc->IsSummedColumn(n))
            summed.append(n);
    EXPECT_EQ(summed, QList<int>({5}));
    // The document left by the loop is the last case, form 162, so the heading reads 付款员. The text
    // before the first slash is the heading.
    EXPECT_EQ(doc->m_def.aColumns[doc->m_columnPositions[6]].sFormula.section(u'/', 0, 0), QStringLiteral("付款员"));
    // A stored list of another length starts over with this month at both ends.
    Make(163, QStringList(6, QStringLiteral("x")));
    // Six texts were stored where eight are expected. None of the x values may come through: the
    // period is a six-character year and month, and the filters are empty.
    EXPECT_EQ(doc->sPeriod[0].size(), 6);
    EXPECT_EQ(doc->sPeriod[1], doc->sPeriod[0]);
    EXPECT_TRUE(doc->sAccount.isEmpty());
    EXPECT_TRUE(doc->sOperators[0].isEmpty());
}

TEST_P(ChDeshMxbDocTest, NotesTipsAndDrillDowns)
{
    Book();
    Make(163, Modes("9", "01"));
    Load();
    // A code the tables do not hold stays as it is; a known one gives its name.
    EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#ch_kh")), QStringLiteral("顺发"));
    EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#ch_dsh")), QStringLiteral("9"));
    QStringList notes;
    // Each note becomes tail flag/row/percent across:words, so 0/1/45:#ch_time is a head note in
    // row 1 at 45 percent.
    for (const CFormHeadNote& n : doc->m_def.aNotes)
        notes.append(QStringLiteral("%1/%2/%3:%4").arg(n.bIsTail).arg(n.nRow).arg(n.nColPecent).arg(n.sWords));
    EXPECT_EQ(notes.mid(0, 5), QStringList({"0/1/45:#ch_time", "0/0/0:客户：#ch_kh", "0/1/0:账户：#ch_dsh",
                                            "0/0/80:收款：#ch_js", "0/1/80:复核：#ch_fh"}));

    Make(163, Modes());
    Load();
    Show("inventory_money_detail_drill");
    const int customer = doc->FindValueColumn(82), account = doc->FindValueColumn(71);
    QString tip;
    // Row 1 is receipt 0002 of customer 0102 on account 2. Tips come from text cells of the
    // customer and account columns; a heading or another column gives none.
    EXPECT_TRUE(doc->GetCellTip(tip, nullptr, 1, customer, QStringLiteral("TEXT")).contains(QStringLiteral("顺发分店")));
    EXPECT_TRUE(doc->GetCellTip(tip, nullptr, 1, account, QStringLiteral("TEXT")).contains(QStringLiteral("银行")));
    EXPECT_TRUE(doc->GetCellTip(tip, nullptr, 1, customer, QStringLiteral("HEAD")).isEmpty());
    EXPECT_TRUE(doc->GetCellTip(tip, nullptr, 1, doc->FindValueColumn(22), QStringLiteral("TEXT")).isEmpty());

    // 查单据: a sale opens, a receipt (kind 7) or a row without a number does not.
    struct Case
    {
        int row;
        bool document;
    } cases[] = {{0, true}, {1, false}, {2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        opened.clear();
        view->SetCurrentCell(c.row, 1, QStringLiteral("TEXT"));
        EXPECT_EQ(view->IsCommandEnabled(43043), c.document);
        // The command is sent even when it is disabled, so the handler itself has to refuse rows 1
        // and 2.
        view->OnCommand(43043);
        EXPECT_EQ(opened.size(), c.document ? 1 : 0);
        if (c.document) {
            EXPECT_TRUE(opened.value(0).startsWith(QStringLiteral("150/"))) << opened.value(0).toStdString();
        }
        // 查应收货款明细账 opens the row's customer at the report's end.
        opened.clear();
        EXPECT_TRUE(view->IsCommandEnabled(43040));
        view->OnCommand(43040);
        EXPECT_EQ(opened.join(u';'), QStringLiteral("152/153:200503,,") + doc->KeyCell(c.row, 0));
    }
    QMenu menu;
    menu.addAction(QStringLiteral("剪切"))->setData(57635);
    view->OnPrepareContextMenu(&menu);
    // The two commands and a separator go in front of the existing 剪切 entry. The assertion keeps
    // the indexing below within the list.
    ASSERT_GE(menu.actions().size(), 3);
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("查应收货款明细账"));
    EXPECT_EQ(menu.actions()[1]->text(), QStringLiteral("查单据"));
    EXPECT_TRUE(menu.actions()[2]->isSeparator());
    // Without the customer ledger right nothing opens, whatever the window offered.
    GrantRights({"0702"});
    opened.clear();
    view->OnCommand(43040);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_P(ChDeshMxbDocTest, OpenedThroughDialog837ByKeys)
{
    Book();
    // With this parameter at 0 the ledger link is off, so the dialog offers views 0 and 2 only and
    // the stored 3 has to fall back to 2.
    ChangeParam(1, 0);
    Make(163, Modes("1", "", 3));
    QStringList kinds, operators;
    QString name;
    // The handler is registered before CanOpen, which blocks while the dialog is up. It copies
    // what it sees into the locals above, and these are checked after the dialog has closed.
    KxTest::WhenModalShown([&](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("打开实收货款明细表"));
        auto* label = qobject_cast<QLabel*>(KxFindControl(w, 1060));
        EXPECT_EQ(label ? label->text() : QString(), QStringLiteral("&C.收款："));
        auto* account = qobject_cast<QComboBox*>(KxFindControl(w, 1050));
        EXPECT_EQ(account ? account->currentText() : QString(), QStringLiteral("(1)现金")) << "the stored account";
        auto* box = qobject_cast<QComboBox*>(KxFindControl(w, 2015));
        for (int i = 0; box && i < box->count(); ++i)
            kinds.append(box->itemText(i));
        EXPECT_EQ(box ? box->currentText() : QString(), QStringLiteral("2核后账")) << "no ledger link: 3 becomes 2";
        auto* collectors = qobject_cast<QComboBox*>(KxFindControl(w, 1426));
        for (int i = 0; collectors && i < collectors->count(); ++i)
            operators.append(collectors->itemText(i));
        // Choosing the blank entry clears the stored account 1, so sAccount must come back empty.
        KxTest::ChooseByKeys(w, 1050, QString());
        KxTest::ChooseByKeys(w, 2015, QStringLiteral("0业务账"));
        KxTest::ChooseByKeys(w, 1426, QStringLiteral("102李四"));
        KxTest::TypeInto(w, 1052, QStringLiteral("01"));
        // Lets the typed customer code take effect before the name beside it is read.
        KxTest::Pump();
        auto* shown = qobject_cast<QLabel*>(KxFindControl(w, 1069));
        name = shown ? shown->text() : QString();
        KxTest::SaveScreenshot(w, QStringLiteral("inventory_money_detail_dialog"));
        // Comes last, since OK ends the dialog whose controls were read above.
        KxTest::ClickControl(w, IDOK);
    });
    ASSERT_TRUE(doc->CanOpen(0));
    EXPECT_EQ(kinds, QStringList({"0业务账", "2核后账"}));
    EXPECT_EQ(operators.value(0), QString()) << "any collector";
    EXPECT_EQ(name, QStringLiteral("顺发")) << "a group of customers shows its name";
    EXPECT_EQ(doc->nLedgerKind, 0);
    EXPECT_TRUE(doc->sAccount.isEmpty());
    EXPECT_EQ(doc->sCustomer, QStringLiteral("01"));
    EXPECT_EQ(doc->sOperators[0], QStringLiteral("102"));
    EXPECT_TRUE(doc->sOperators[1].isEmpty());
    EXPECT_EQ(doc->bRange, 0);
    EXPECT_EQ(doc->sPeriod[1], doc->sPeriod[0]) << "without 至 the period is its start";
    // Set directly so that the rows match the booked dates whatever period the dialog left.
    doc->sPeriod[0] = doc->sPeriod[1] = QStringLiteral("200503");
    Load();
    // Prefix 01 with collector 102 keeps 0001 and 0002; the receipts of customer 02 drop out.
    EXPECT_EQ(Rows().size(), 2);
    Show("inventory_money_detail");
    doc->SaveOpenMode();
    // The saved list has three entries in front of the eight report texts, which follow in the
    // order Modes uses.
    EXPECT_EQ(docTemplate.m_openModes.mid(3),
              QStringList({"200503", "200503", "", "01", "0", "0", "102", ""}));

    // Cancel leaves the report closed.
    KxTest::WhenModalShown([&](QWidget* w) { KxTest::ClickControl(w, IDCANCEL); });
    Make(163, Modes());
    EXPECT_FALSE(doc->CanOpen(0));
}

TEST_P(ChDeshMxbDocTest, WithoutTheQueryRightTheDialogDoesNotOpen)
{
    // Granting replaces the earlier set of rights, so this call takes the query right away.
    GrantRights({"0702"});
    Make(163, Modes());
    // The refusal comes before the dialog: no modal window is answered here.
    Prompt().ExpectMessage(QStringLiteral("执行此功能，需要同时具有："));
    EXPECT_FALSE(doc->CanOpen(0));
}

// The TEST_P bodies above are only patterns; this line makes them run once for each back end.
KX_INSTANTIATE_BACKENDS(ChDeshMxbDocTest);

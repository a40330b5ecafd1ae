// The stock and customer balance reports on every back end: which items and customers get a
// row, the value columns (kinds, titles, widths, sums), the price taken from the amount column
// nearest to its right, quantities in big units, the shown columns of each turnover variant,
// the side words of the customer reports, the conditions kept between openings, the drill-down
// gates with their rights, and each report opened through its dialog by keys, offscreen.

#include "StockDocFixture.h"

#include "SystemTables.h"

#include "ChCatalogue.h"
#include "ChWLYeDoc.h"
#include "ChYeDlg.h"
#include "ChYeDoc.h"
#include "DropDownTree.h"
#include "FormDefinition.h"
#include "KxDocTemplate.h"
#include "KxLayout.h"
#include "KxNumber.h"
#include "KxRecordset.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

// Runs the balance reports as an opened document would run, without the main program around them.
// A test fills the stock and customer tables through the helpers, Make builds a document on a
// template with its open conditions, Load fills it, and Rows or Cell read it back by column id.
// Show puts a view over the same document, so Make and Load have to come first. Commands that
// would open another document end in a recording opener, and `opened` holds what they asked for.
class ChBalanceReportsTest : public StockDocTest
{
protected:
    void PrepareDatabase() override
    {
        StockDocTest::PrepareDatabase();
        ASSERT_TRUE(CSystemTables::CreateTables(Db()));
        CreateModuleTables();
    }
    // The base class may skip the back end or fail. Then the opener is left alone and m_ready
    // stays false, so TearDown does not put back an opener that was never saved. The recording
    // opener writes template, form and parameters as one text, such as "157/0:a,b" for template
    // 157, form 0 and two parameters, and answers true as if the document had opened.
    void SetUp() override
    {
        StockDocTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_previousOpener = CPchView::SetDocumentOpener([this](int t, int form, const QStringList& parameters) {
            opened.append(QStringLiteral("%1/%2:%3").arg(t).arg(form).arg(parameters.join(u',')));
            return true;
        });
        m_ready = true;
    }
    // The view goes before the document it points to, and both go before the base class tears
    // down, since the document holds the database pointer taken from Db().
    void TearDown() override
    {
        view.reset();
        doc.reset();
        if (m_ready)
            CPchView::SetDocumentOpener(m_previousOpener);
        StockDocTest::TearDown();
    }

    // A factor above 0 also gives the item the big unit 箱; with 0 the big unit stays empty and
    // quantities read as plain numbers. Every item gets class "0", which is why a filter on class
    // "1" finds nothing. A failed insert ends only this helper, and the test itself goes on.
    void Item(const char* code, const char* name, const char* spec = "", double factor = 0, int qtyDecimals = 2,
              int priceDecimals = 2, const char* origin = "", const char* position = "")
    {
        CCh item;
        item.CodeValue() = QString::fromLatin1(code);
        item.NameValue() = QString::fromUtf8(name);
        item.TextValue(CCh::kSpec) = QString::fromUtf8(spec);
        item.TextValue(CCh::kUnit) = QStringLiteral("个");
        item.TextValue(CCh::kBigUnit) = factor > 0 ? QStringLiteral("箱") : QString();
        item.TextValue(CCh::kOrigin) = QString::fromUtf8(origin);
        item.TextValue(CCh::kPosition) = QString::fromUtf8(position);
        item.TextValue(CCh::kClass) = QStringLiteral("0");
        item.NumValue(CCh::kFactor) = factor;
        item.IntValue(CCh::kQtyDecimals) = qtyDecimals;
        item.IntValue(CCh::kPriceDecimals) = priceDecimals;
        ASSERT_TRUE(item.InsertRecord(Db(), 0));
    }
    // Kind 0 is used here for the parties the firm owes and kind 1 for those who owe it. The kind
    // goes both to the record and to the insert.
    void Customer(int kind, const char* code, const char* name)
    {
        CChKh customer(kind);
        customer.CodeValue() = QString::fromLatin1(code);
        customer.NameValue() = QString::fromUtf8(name);
        customer.TextValue(CChKh::kFullName) = QString::fromUtf8(name) + QStringLiteral("有限公司");
        ASSERT_TRUE(customer.InsertRecord(Db(), kind));
    }
    // One stored line; `kind` -1 an opening record.
    struct Row
    {
        int kind;
        int sign;
        const char* date;
        const char* item;
        // `nu` counts single pieces even for items with a big unit: 30 of an item with 12 to the
        // box reads 2/6 in the reports.
        double nu, my, tax;
        const char* party = "";
        // These two matter to the customer reports. A purchase with `my` 1000 and `wlk` 400 leaves
        // 600 owed, and a sale with `mys` 300 and `wlk` 0 leaves 300 owed.
        double mys = 0, wlk = 0;
        const char* dh = "0001";
    };
    // Puts all the lines in with one insert. RN counts on through the whole call, across document
    // numbers, and starts at 1 again in the next call.
    void Store(std::initializer_list<Row> rows)
    {
        CStockDocEngineArray lines;
        int rn = 0;
        for (const Row& r : rows) {
            CStockDocEngine l = Doc(r.kind, r.sign, r.dh, r.date);
            l.KNO = QString::fromUtf8(r.item);
            l.FNO = QString::fromUtf8(r.party);
            l.NU = r.nu;
            l.MY = r.my;
            l.TAX = r.tax;
            l.MYS = r.mys;
            l.WLK = r.wlk;
            l.RN = ++rn;
            lines.append(l);
        }
        ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, lines));
    }
    // Items A (two decimals), B (all gone by March), C (boxes of 12).
    void StockBook()
    {
        // A keeps two decimals for quantity and price, C none for quantity and four for price. B
        // takes the defaults and has no spec, so its name shows without brackets.
        Item("A", "钢笔", "黑色", 0, 2, 2, "上海", "A-01");
        Item("B", "墨水");
        Item("C", "铅笔", "", 12, 0, 4);
        // At the end of March A stands at 10 + 5 - 3 = 12 pieces worth 100 + 60 - 30 = 130, with
        // 10.2 of tax in it. B stands at 5 - 5 = 0. C stands at 30 - 4 = 26 pieces, 2 boxes and 2,
        // worth 90 - 12 = 78. The expected rows of several tests rest on these sums, so a changed
        // line here changes them too.
        Store({{-1, 1, "20050101", "A", 10, 100, 0},
               {0, 1, "20050310", "A", 5, 60, 10.2},
               {0, -1, "20050312", "A", 3, 30, 0},
               {0, 1, "20050205", "B", 5, 50, 0},
               {0, -1, "20050220", "B", 5, 50, 0},
               {0, 1, "20050315", "C", 30, 90, 0},
               {5, -1, "20050320", "C", 4, 12, 0}});
    }

    // Builds a document of the given class and replaces the current one. The old view goes first,
    // because it points to the old document. The template has its modes, and the document its
    // template, form and database, before InitDocument runs, since that is where the conditions
    // are taken from the modes: tests read sTime and sPeriod right after Make, without Load.
    template <class Doc>
    void Make(int templateNumber, int form, QStringList modes = {})
    {
        view.reset();
        docTemplate = std::make_unique<CKxDocTemplate>(313, nullptr, nullptr, templateNumber, false);
        docTemplate->m_openModes = modes;
        auto made = std::make_unique<Doc>();
        made->m_pTemplate = docTemplate.get();
        made->m_nTemplate = templateNumber;
        made->m_entry.nForm = form;
        made->m_nModule = 7;
        made->m_pDb = Db();
        made->InitDocument();
        doc = std::move(made);
    }
    // The columns have to stand before the data is read, because a row's price depends on which
    // amount column lies to its right. Tests that look only at headings call LoadFormat alone, and
    // tests that change a condition afterwards call LoadData again.
    void Load()
    {
        doc->LoadFormat();
        doc->LoadData();
        doc->Rebuild();
        doc->SetModulePrintVariables();
    }
    // The seven open conditions in their stored order: start and end of the period, warehouse,
    // item class, category, one more left empty, and the ledger kind as text. Kind "0" with empty
    // filters lets every stored line count.
    static QStringList Modes(const char* from, const char* to)
    {
        return {QString::fromLatin1(from), QString::fromLatin1(to), QString(), QString(), QString(), QString(),
                QStringLiteral("0")};
    }
    // Shows the loaded document in a window of the given view class and waits until it is exposed
    // and has the focus, so that the screenshot shows a painted view. A window that never appears
    // ends only this helper, not the test.
    template <class View>
    void Show(const char* screenshot, int width = 1100)
    {
        view = std::make_unique<View>();
        view->SetDocument(doc.get());
        view->resize(width, 360);
        view->OnInitialUpdate();
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        QApplication::setActiveWindow(view.get());
        view->setFocus();
        KxTest::Pump();
        KxTest::SaveScreenshot(view.get(), QString::fromLatin1(screenshot));
    }
    // "-" means that the report has no such column, while an empty text means an empty cell or a
    // row past the end, as value() gives a default there. The two must stay apart for a test to
    // tell a missing column from a blank figure.
    QString Cell(int row, int id) const
    {
        const int at = doc->FindValueColumn(id);
        return at < 0 ? QStringLiteral("-") : doc->m_rows.value(row).value(at);
    }
    // "code: cells of the ids" of every row.
    QStringList Rows(std::initializer_list<int> ids) const
    {
        QStringList out;
        for (int r = 0; r < doc->m_rows.size(); ++r) {
            QStringList cells;
            for (int id : ids)
                cells.append(Cell(r, id));
            // An empty cell leaves its separating blank behind, so "B: 0  0" with two blanks says
            // that the middle one of three ids is empty. The expected texts have to keep these
            // blanks, also at the end of a row.
            out.append(doc->KeyCell(r, 0) + QStringLiteral(": ") + cells.join(u' '));
        }
        return out;
    }
    // The other program that saves documents into this book, in one of its modes.
    void StartSaver(QProcess& saver, const char* mode)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KX_HELPER_PASSWORD"), Params().password);
        saver.setProcessEnvironment(env);
        // Only the error output is passed through to the test's own. Standard output stays
        // readable here, because the tests wait for the "saved" lines on it.
        saver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        saver.start(QStringLiteral(KX_STOCK_SAVE_HELPER), {QString::number(Kind()), Params().database, Params().server,
                                                           Params().user, QString::fromLatin1(mode)});
    }
    // m_columnPositions holds indexes into the column definitions in the order shown, so the ids
    // come out from left to right and without the hidden columns. The id is the type modulo 100:
    // type 122 gives 22.
    QList<int> ShownIds() const
    {
        QList<int> ids;
        for (int position : doc->m_columnPositions)
            ids.append(doc->m_def.aColumns[position].nType % 100);
        return ids;
    }
    // Searches hidden columns too, unlike ShownIds, and gives null for an id the report does not
    // define. The pointer leads into the current document's definition and is void after the next
    // Make.
    const CFormItem* Column(int id) const
    {
        for (const CFormItem& c : doc->m_def.aColumns)
            if (c.nType % 100 == id)
                return &c;
        return nullptr;
    }
    QStringList opened;
    // Members are destroyed in reverse order of declaration: view, then document, then template.
    // Each holds a plain pointer to the one before it, so this order has to stay.
    std::unique_ptr<CKxDocTemplate> docTemplate;
    std::unique_ptr<CChYeDoc> doc;
    std::unique_ptr<CPchView> view;

private:
    CPchView::DocumentOpener m_previousOpener;
    bool m_ready = false;
};

// The stock balance with its value columns in another order, as a user may lay them out.
class PlainYeDoc : public CChYeDoc
{
public:
    static inline QList<int> order; // ids of the value columns, in their new order
    // Like `order`, static because Make creates the document itself and leaves no way to hand it a
    // layout. A test that sets either list must clear it again, or the next PlainYeDoc takes it
    // over.
    static inline QList<int> hidden;
    // Turns the stored layout down, so that LoadFormat falls back on the default columns below,
    // whatever the database holds.
    bool UseStoredFormat(int) override { return false; }
    // Moves each id of `order` to the end in turn, so the listed columns end up last and in the
    // listed order. With {22, 21, 24, 23} column 20 stays in front and the price, 21, gets the
    // tax, 24, as its right neighbour. The inner loop has to stop after the move, since the list
    // has shifted under its index.
    void MakeDefaultColumns(CFormDefinition& definition) override
    {
        CChYeDoc::MakeDefaultColumns(definition);
        SetColumnsShown(definition, false, hidden);
        for (int id : std::as_const(order)) {
            for (int i = 0; i < definition.aColumns.size(); ++i) {
                if (definition.aColumns[i].nType % 100 == id) {
                    definition.aColumns.append(definition.aColumns.takeAt(i));
                    break;
                }
            }
        }
    }
};

// Parameter 0 decides between three value columns and five. It is changed before Make, so that
// each document is built under its own setting.
TEST_P(ChBalanceReportsTest, TheValueColumnsFollowTheTaxpayerParameter)
{
    struct Case
    {
        int general;
        QStringList titles; // 120..124
        QList<int> widths;
    } cases[] = {
        {0, {"数量", "单价", "金额"}, {1010, 1212, 1414}},
        {1, {"数量", "单价", "金额(\\含税)", "金额(不\\含税)", "税额"}, {1010, 1212, 1414, 1414, 1414}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.general);
        ChangeParam(0, c.general);
        Make<PlainYeDoc>(156, 156, Modes("200503", "200503"));
        doc->LoadFormat();
        QStringList titles;
        QList<int> widths;
        // With the parameter at 0 ids 23 and 24 are not defined, Column gives null and the lists
        // stay three long. A column's formula is a text split by slashes: part 0 is the heading
        // and part 3 the flags that say whether it is summed.
        for (int id = 20; id < 25; ++id) {
            if (const CFormItem* column = Column(id)) {
                titles.append(column->sFormula.section(u'/', 0, 0));
                widths.append(column->nFact);
                // Only amounts are summed into the totals row.
                EXPECT_EQ(column->sFormula.section(u'/', 3, 3), id >= 22 ? QStringLiteral("0010") : QStringLiteral("0000"));
            }
        }
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(widths, c.widths);
    }
    // A heading of eight bytes stays one line.
    CFormDefinition definition;
    doc->AddValueColumn(definition, 0, 10, 1, QStringLiteral("期初"));
    EXPECT_EQ(definition.aColumns[0].sFormula.section(u'/', 0, 0), QStringLiteral("期初数量"));
}

// A's price is 130 / 12 = 10.83, and its amount without tax 130 - 10.2 = 119.8. C costs 78 / 26 =
// 3 a piece, shown as 36/3 because a box holds 12.
TEST_P(ChBalanceReportsTest, TheStockBalanceListsTheItemsInStock)
{
    ChangeParam(0, 1);
    StockBook();
    Make<PlainYeDoc>(156, 156, Modes("200503", "200503"));
    Load();
    // B is gone; the price takes the nearest amount to its right, 金额(含税); C counts boxes of 12.
    EXPECT_EQ(Rows({1, 2, 5, 20, 21, 22, 23, 24}),
              QStringList({"A: A 钢笔(黑色) 个 12 10.83 130 119.8 10.2", "C: C 铅笔 箱/个 2/2 36/3 78 78 0"}));
    EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#ch_time")), QStringLiteral("2005年03月"));
    for (int n = 0; n < doc->m_nShownColumns; ++n) {
        const int id = doc->m_def.aColumns[doc->m_columnPositions[n]].nType % 100;
        EXPECT_EQ(doc->IsSummedColumn(n), id >= 22 && id <= 24) << id;
    }

    // The price between 金额 and 税额 takes 税额; at the far right the first amount, 金额;
    // without any amount shown it reads 0.
    struct Order
    {
        QList<int> order;
        QList<int> hidden;
        const char* price;
    } orders[] = {
        {{22, 21, 24, 23}, {}, "0.85"}, // 10.2 / 12
        {{22, 24, 23, 21}, {}, "10.83"},
        {{}, {22, 23, 24}, "0"},
    };
    for (const Order& o : orders) {
        // The lists have to be set before Make and Load, because they are read while the columns
        // are laid out.
        PlainYeDoc::order = o.order;
        PlainYeDoc::hidden = o.hidden;
        Make<PlainYeDoc>(156, 156, Modes("200503", "200503"));
        Load();
        EXPECT_EQ(Cell(0, 21), QString::fromLatin1(o.price)) << o.price;
    }
    // Cleared for the documents made later. The loop below goes on with the last document, whose
    // amounts are hidden, and reads only the quantity.
    PlainYeDoc::order.clear();
    PlainYeDoc::hidden.clear();

    // Earlier times and filters.
    struct Case
    {
        const char* time;
        const char* warehouse;
        const char* itemClass;
        QStringList rows;
    } cases[] = {
        {"200502", "", "", {"A: 10"}}, // B came and went in February
        {"20050219", "", "", {"A: 10", "B: 5"}},
        {"200503", "02", "", {}},
        {"200503", "01", "1", {}},
    };
    // The conditions are changed on the document itself, and reading the data again is enough,
    // since the columns do not depend on them. A time of six digits means the end of that month,
    // one of eight the end of that day: on 20050219 B's 5 pieces are in, and they leave only on
    // the 20th.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        doc->sTime = QString::fromLatin1(c.time);
        doc->sWarehouse = QString::fromLatin1(c.warehouse);
        doc->sClass = QString::fromLatin1(c.itemClass);
        doc->LoadData();
        EXPECT_EQ(Rows({20}), c.rows);
    }
}

// Ids 10 to 12 are quantity, price and amount at the start, 15 to 17 the same at the end, 20 and
// 22 what came in, 25 and 27 what went out. For A that is 10 + 5 - 3 = 12 pieces and 100 + 60 - 30
// = 130.
TEST_P(ChBalanceReportsTest, TheTurnoverKeepsEveryItemAndEachVariantShowsItsColumns)
{
    ChangeParam(0, 0);
    StockBook();
    Make<CChFseDoc>(159, 0, Modes("200503", "200503"));
    Load();
    EXPECT_EQ(doc->m_def.sName, QStringLiteral("存货余额及发生额表"));
    EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#ch_time")), QStringLiteral("2005年03月"));
    // B moved only in February: still a row, of zeros, with an empty price.
    EXPECT_EQ(Rows({10, 11, 12, 20, 22, 25, 27, 15, 16, 17}),
              QStringList({"A: 10 10 100 5 60 3 30 12 10.83 130", "B: 0  0 0 0 0 0 0  0",
                           "C:   0 2/6 90 0/4 12 2/2 36/3 78"}));

    // The shown value columns of each variant (three value kinds: no taxpayer).
    const QList<int> in = {30, 40, 60, 70, 80, 90}, out = {35, 45, 55, 65, 75, 85};
    // A value column's id is its group's base plus its kind, 0 for the quantity and 2 for the
    // amount. Variant 4 thus shows 32, 42, 62 and so on where variant 3 shows 30, 40, 60.
    const auto ids = [](const QList<int>& bases, int kind) {
        QList<int> r;
        for (int b : bases)
            r.append(b + kind);
        return r;
    };
    struct Case
    {
        int variant;
        const char* title;
        QList<int> values;
    } cases[] = {
        {1, "存货数量余额及发生额表", {10, 20, 25, 15}},
        {2, "存货成本余额及发生额表", {12, 22, 27, 17}},
        {3, "库存数量变动情况表", QList<int>{10} + ids(in, 0) + ids(out, 0) + QList<int>{15}},
        {4, "库存成本变动情况表", QList<int>{12} + ids(in, 2) + ids(out, 2) + QList<int>{17}},
        {5, "入库汇总表", ids(in, 0) + QList<int>{20}},
        {6, "出库汇总表", ids(out, 0) + QList<int>{25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        Make<CChFseDoc>(159, c.variant, Modes("200503", "200503"));
        doc->LoadFormat();
        EXPECT_EQ(doc->m_def.sName, QString::fromUtf8(c.title));
        // The first three shown columns describe the item; the value columns start after them.
        QList<int> values = ShownIds().mid(3);
        EXPECT_EQ(values, c.values);
        // Hidden columns are kept, ready for the format sheet.
        EXPECT_NE(Column(10), nullptr);
        EXPECT_NE(Column(15), nullptr);
    }
    // The in-summary shows quantities in only.
    Make<CChFseDoc>(159, 5, Modes("200503", "200503"));
    // A's 5 pieces of March are a purchase of kind 0 and fall into group 30 as well as into the
    // total, 20. Group 80 stays empty for C, whose row therefore ends in a blank.
    Load();
    EXPECT_EQ(Rows({20, 30, 80}), QStringList({"A: 5 5 0", "B: 0 0 0", "C: 2/6 2/6 "}));
}

// S1 owes 1000 - 400 = 600, S2 200 - 200 = 0 and so gets no row, and K1 has 300 open. The line of
// kind 7 carries no amounts and changes nothing. The 400 stands on the February purchase itself,
// so the March turnover opens at 600 with nothing paid in the month.
TEST_P(ChBalanceReportsTest, CustomerBalancesPerSide)
{
    Customer(0, "S1", "宏达");
    Customer(0, "S2", "远方");
    Customer(1, "K1", "顺发");
    // S1 bought 1000 (400 paid in March), S2 paid in full; K1 owes 300 from February.
    Store({{0, 1, "20050210", "A", 10, 1000, 0, "S1", 0, 400, "0001"},
           {0, 1, "20050211", "A", 2, 200, 0, "S2", 0, 200, "0002"},
           {7, 1, "20050315", "", 0, 0, 0, "S1", 0, 0, "0003"},
           {0, -1, "20050212", "A", 3, 0, 0, "K1", 300, 0, "0004"}});
    struct Case
    {
        int form;
        const char* title;
        QStringList rows;
    } cases[] = {
        {157, "应付货款余额表", {"S1: S1 宏达 600"}},
        {158, "应收货款余额表", {"K1: K1 顺发 300"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        Make<CChWLYeDoc>(157, c.form, Modes("200503", "200503"));
        Load();
        EXPECT_EQ(doc->m_def.sName, QString::fromUtf8(c.title));
        EXPECT_EQ(Rows({81, 82, 22}), c.rows);
        // 客户代码 to 税号 tell about the row's customer; the amount does not.
        QString tip;
        EXPECT_TRUE(doc->GetCellTip(tip, nullptr, 0, doc->FindValueColumn(82), QStringLiteral("TEXT")).contains(
            c.form == 157 ? QStringLiteral("宏达") : QStringLiteral("顺发")));
        EXPECT_TRUE(doc->GetCellTip(tip, nullptr, 0, doc->FindValueColumn(22), QStringLiteral("TEXT")).isEmpty());
        EXPECT_EQ(doc->nSign, c.form == 157 ? 1 : -1);
        EXPECT_EQ(doc->bWarehouseLedger, 0);
    }
    // The turnover: the pay side pays first, the receive side incurs first.
    struct Turnover
    {
        int form;
        QStringList headings;
        QStringList rows;
    } turnovers[] = {
        {160, {"期初余额", "已付发生额", "应付发生额", "期末余额"}, {"S1: 600 0 0 600"}},
        {161, {"期初余额", "应收发生额", "已收发生额", "期末余额"}, {"K1: 300 0 0 300"}},
    };
    for (const Turnover& t : turnovers) {
        SCOPED_TRACE(t.form);
        // Unlike the stock turnover, which keeps B with zeros, this one lists no party without a
        // balance or a movement: S2 is missing from the expected rows.
        Make<CChWLFseDoc>(160, t.form, Modes("200503", "200503"));
        Load();
        QStringList headings;
        for (int id = 20; id <= 23; ++id)
            headings.append(Column(id)->sFormula.section(u'/', 0, 0));
        EXPECT_EQ(headings, t.headings);
        EXPECT_EQ(Rows({20, 21, 22, 23}), t.rows);
        EXPECT_EQ(doc->m_def.sName, t.form == 160 ? QStringLiteral("应付货款余额及发生额表")
                                                  : QStringLiteral("应收货款余额及发生额表"));
    }
}

TEST_P(ChBalanceReportsTest, TheConditionsComeBackNextTime)
{
    // A first opening: this month at both ends, nothing filtered.
    Make<CChYeDoc>(156, 156, QStringList(6, QStringLiteral("x")));
    // The month is today's, so only its length, year and month in six digits, can be checked.
    EXPECT_EQ(doc->sTime.size(), 6);
    EXPECT_EQ(doc->sPeriod[0], doc->sTime);
    EXPECT_TRUE(doc->sWarehouse.isEmpty() && doc->sClass.isEmpty() && doc->sCategory.isEmpty());
    EXPECT_EQ(doc->nLedgerKind, 0);
    EXPECT_EQ(doc->nItemKey, 0);

    // The turnover's time follows the period chosen in its dialog.
    const auto previous = CChYeDoc::SetConditionRunner([](CChYeDoc* d) {
        d->sPeriod[0] = QStringLiteral("20050301");
        d->sPeriod[1] = QStringLiteral("20050331");
        d->sWarehouse = QStringLiteral("01");
        d->nLedgerKind = 2;
        return true;
    });
    // The modes name 2004 on purpose: every value found afterwards must come from the runner,
    // which stands in for the dialog when CanOpen asks for the conditions. sTime then takes the
    // end of the chosen period.
    Make<CChFseDoc>(159, 0, Modes("200401", "200402"));
    ASSERT_TRUE(doc->CanOpen(0));
    CChYeDoc::SetConditionRunner(previous);
    EXPECT_EQ(doc->nDialogId, 836);
    EXPECT_EQ(doc->sTime, QStringLiteral("20050331"));
    doc->SaveOpenMode();
    // SaveOpenMode puts three entries in front of the seven conditions. Without them the list has
    // the form Make takes, and the next document has to read the same values back.
    const QStringList saved = docTemplate->m_openModes.mid(3);
    EXPECT_EQ(saved, QStringList({"20050301", "20050331", "01", "", "", "", "2"}));
    Make<CChFseDoc>(159, 0, saved);
    EXPECT_EQ(doc->sPeriod[1], QStringLiteral("20050331"));
    EXPECT_EQ(doc->sWarehouse, QStringLiteral("01"));
    EXPECT_EQ(doc->nLedgerKind, 2);
}

// Each command is tried three times on the same row: without its right, with it, and with the cell
// outside the body. OnCommand is called even while the command is disabled, so it has to check the
// right itself.
TEST_P(ChBalanceReportsTest, DrillDownsNeedTheirKeyAndRight)
{
    ChangeParam(0, 0);
    StockBook();
    Customer(1, "K1", "顺发");
    Store({{0, -1, "20050212", "A", 3, 0, 0, "K1", 300, 0, "0004"}});
    struct Case
    {
        int templateNumber, form;
        int command;
        const char* right;
        const char* opened;
    } cases[] = {
        {156, 156, 43044, "0771", "154/0:200503,,,A,,,"},
        {157, 158, 43040, "0773", "152/153:200503,,K1"},
        {157, 157, 43040, "0772", ""}, // the pay side has no rows here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        opened.clear();
        if (c.templateNumber == 156)
            Make<CChYeDoc>(156, c.form, Modes("200503", "200503"));
        else
            Make<CChWLYeDoc>(157, c.form, Modes("200503", "200503"));
        Load();
        if (c.templateNumber == 156)
            Show<CChYeView>("inventory_stock_balance_drill");
        else
            Show<CChWLYeView>("inventory_customer_balance_drill");
        view->SetCurrentCell(0, 1, QStringLiteral("TEXT"));
        GrantRights({"0702"});
        EXPECT_FALSE(view->IsCommandEnabled(c.command)) << "without the right";
        view->OnCommand(c.command);
        EXPECT_TRUE(opened.isEmpty());
        GrantRights({"0702", c.right});
        // An empty `opened` means that the command stays off even with the right, because there is
        // no row to take a key from.
        EXPECT_EQ(view->IsCommandEnabled(c.command), *c.opened != 0);
        view->OnCommand(c.command);
        EXPECT_EQ(opened.join(u';'), QString::fromLatin1(c.opened));
        // Outside the body nothing is offered.
        view->SetCurrentCell(0, 1, QStringLiteral("HEAD"));
        EXPECT_FALSE(view->IsCommandEnabled(c.command));
    }
    // The menus name the side's ledger; the other side's right does not open it.
    for (int form : {157, 158}) {
        Make<CChWLYeDoc>(157, form, Modes("200503", "200503"));
        Load();
        Show<CChWLYeView>("inventory_customer_balance_receive");
        QMenu menu;
        // The menu starts with another entry, so finding the ledger at position 0 shows that the
        // view puts it in front.
        menu.addAction(QStringLiteral("剪切"))->setData(57635);
        view->OnPrepareContextMenu(&menu);
        EXPECT_EQ(menu.actions().value(0)->text(), form == 157 ? QStringLiteral("查应付货款明细账")
                                                                : QStringLiteral("查应收货款明细账"));
        EXPECT_EQ(menu.actions().value(0)->data().toInt(), 43040);
    }
    view->SetCurrentCell(0, 1, QStringLiteral("TEXT"));
    // Relies on GrantRights replacing the earlier rights: 0773 was granted in the cases above and
    // must no longer count here.
    GrantRights({"0702", "0772"});
    EXPECT_FALSE(view->IsCommandEnabled(43040));
}

// A warehouse that is found shows its name, one that is not shows its code. A known category alone
// reads as "(01)文具"; with a class the class name comes first, then the category code or nothing.
TEST_P(ChBalanceReportsTest, PrintVariablesAndTipsNameTheChosenCodes)
{
    ChangeParam(0, 0);
    StockBook();
    GrantRights({"0703"});
    AddWarehouse("01", "总库");
    AddCategory("01", "文具");
    struct Case
    {
        const char* warehouse;
        const char* itemClass;
        const char* category;
        const char* lb;
        const char* ch;
    } cases[] = {
        {"01", "", "01", "总库", "(01)文具"},
        {"09", "0", "", "09", "商品－"}, // a class without a category; a warehouse not found
        {"", "1", "09", "", "原材料－09"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ch);
        // The print variables rest on the conditions alone, so no data is loaded for them.
        Make<CChYeDoc>(156, 156, {QStringLiteral("200503"), QStringLiteral("200503"), QString::fromLatin1(c.warehouse),
                                  QString::fromLatin1(c.itemClass), QString::fromLatin1(c.category), QString(),
                                  QStringLiteral("0")});
        doc->LoadFormat();
        doc->SetModulePrintVariables();
        EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#ch_lb")), QString::fromUtf8(c.lb));
        EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#ch_ch")), QString::fromUtf8(c.ch));
    }
    // The item columns tell about the row's item; the figures do not.
    Make<CChYeDoc>(156, 156, Modes("200503", "200503"));
    Load();
    QString tip;
    const int name = int(doc->FindValueColumn(2)), quantity = int(doc->FindValueColumn(20));
    EXPECT_TRUE(doc->GetCellTip(tip, nullptr, 0, name, QStringLiteral("TEXT")).contains(QStringLiteral("钢笔")));
    EXPECT_TRUE(doc->GetCellTip(tip, nullptr, 0, quantity, QStringLiteral("TEXT")).isEmpty());
    EXPECT_TRUE(doc->GetCellTip(tip, nullptr, 0, name, QStringLiteral("HEAD")).isEmpty());
    // Codes the tables do not hold leave their cells empty; the item decimals fall back to 0 and 4.
    doc->ResetRows(2);
    QList<int> quantityDecimals, priceDecimals;
    QList<double> factors;
    // Row n takes the item of code n, so ResetRows must have made at least as many rows as there
    // are codes. The decimals come back in the same order: A gives 2 and 2, the unknown ZZ 0 and
    // 4.
    ASSERT_TRUE(doc->FillItemColumns(1, {QStringLiteral("A"), QStringLiteral("ZZ")}, quantityDecimals, priceDecimals,
                                     factors, 1));
    EXPECT_EQ(quantityDecimals, QList<int>({2, 0}));
    EXPECT_EQ(priceDecimals, QList<int>({2, 4}));
    EXPECT_EQ(Cell(0, 2), QStringLiteral("钢笔(黑色)"));
    EXPECT_TRUE(Cell(1, 2).isEmpty() && Cell(1, 1).isEmpty());
}

// A report with document keys, as the money reports keep them.
class DocKeysDoc : public CPchDoc
{
public:
    // The two extra cells follow the two columns in each row: key 0, the document number, is at
    // index 2 and key 1, the kind, at index 3. The rows of the test below are written in that
    // order.
    DocKeysDoc()
    {
        m_nExtraCells = 2;
        nDocNumberKey = 0;
        nDocKindKey = 1;
        nSign = -1;
    }
    void MakeDefaultColumns(CFormDefinition& definition) override
    {
        definition.aColumns.clear();
        definition.AddColumn(101, 1010, 0, 0, QStringLiteral("X/MDBSTRING/LEFT"));
        definition.AddColumn(102, 1010, 0, 0, QStringLiteral("Y/MDBSTRING/LEFT"));
    }
    bool UseStoredFormat(int) override { return false; }
};

TEST_P(ChBalanceReportsTest, DocumentsAndUniformColumns)
{
    // This report is not a CChYeDoc, so it cannot go into `doc`, and the test keeps it in a local
    // pointer. Make and Load are not used; only the template, the database and the format are set.
    docTemplate = std::make_unique<CKxDocTemplate>(313, nullptr, nullptr, 164, false);
    auto made = std::make_unique<DocKeysDoc>();
    made->m_pTemplate = docTemplate.get();
    made->m_pDb = Db();
    made->LoadFormat();
    made->ResetRows(3);
    const struct
    {
        const char* x;
        const char* y;
        const char* number;
        const char* kind;
    } rows[] = {{"", "1", "0007", "0"}, {"X", "1", "0008", "7"}, {"X", "2", "", "0"}};
    for (int r = 0; r < 3; ++r) {
        made->m_rows[r] = {QString::fromLatin1(rows[r].x), QString::fromLatin1(rows[r].y),
                           QString::fromLatin1(rows[r].number), QString::fromLatin1(rows[r].kind)};
    }
    // Empty, X, X: the same; X, empty, X is not; hidden columns never are.
    EXPECT_TRUE(IsColumnUniform(made.get(), 1));
    // The rows become X, empty, X. Blank cells before the first value are passed over, but a blank
    // after a value breaks the column.
    made->m_rows[1][0].clear();
    made->m_rows[0][0] = QStringLiteral("X");
    EXPECT_FALSE(IsColumnUniform(made.get(), 1));
    EXPECT_FALSE(IsColumnUniform(made.get(), 3));
    for (QStringList& r : made->m_rows)
        r[0] = r[1] = QString();
    EXPECT_TRUE(IsColumnUniform(made.get(), 1)) << "only blank rows";

    GrantRights({"0702", "0710", "0738", "0751"});
    CPchDoc* keys = made.get();
    view = std::make_unique<CPchView>();
    view->SetDocument(keys);
    // The command looks at the keys of the current row: row 0 has a number and kind 0, row 1 is of
    // kind 7, and row 2 has no number.
    view->SetCurrentCell(0, 0, QStringLiteral("TEXT"));
    EXPECT_TRUE(view->IsCommandEnabled(43043));
    view->SetCurrentCell(1, 0, QStringLiteral("TEXT"));
    EXPECT_FALSE(view->IsCommandEnabled(43043)) << "a settlement";
    view->SetCurrentCell(2, 0, QStringLiteral("TEXT"));
    EXPECT_FALSE(view->IsCommandEnabled(43043)) << "no number";
    view->SetCurrentCell(0, 0, QStringLiteral("TEXT"));
    view->OpenSourceDocument(-1);
    EXPECT_EQ(opened, QStringList({"150/0:0,0,-1,0007"}));
    // The report is local and would be gone before TearDown releases the view that points to it,
    // so the view is released here first.
    view.reset();
    made.reset();
}

TEST_P(ChBalanceReportsTest, TheDialogOffersTheRowsOfItsReport)
{
    GrantRights({"0703"});
    AddWarehouse("01", "总库");
    AddCategory("01", "文具");
    Customer(1, "K1", "顺发");
    struct Case
    {
        int dialog;
        int storedKind;
        // The warehouse ledger is offered where `warehouseLedger` and parameter 5 are both 1;
        // dialog 835 has only the parameter and leaves it out. The accounting ledger comes with
        // parameter 1.
        int warehouseLedger;
        int param5, param1;
        QStringList kinds;
        // A stored kind that is not offered falls to the nearest lower one that is: 3 becomes 2 in
        // dialog 836, and 1 becomes 0 in dialog 835.
        int chosen;
        bool warehouse, category, group;
    } cases[] = {
        {834, 1, 1, 1, 0, {"0业务账", "1仓库账", "2核后账"}, 1, true, true, false},
        {836, 3, 1, 0, 0, {"0业务账", "2核后账"}, 2, true, true, false},
        {835, 1, 0, 1, 1, {"0业务账", "2核后账", "3会计账"}, 0, false, false, true},
        {889, 3, 0, 0, 1, {"0业务账", "2核后账", "3会计账"}, 3, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        ChangeParam(5, c.param5);
        ChangeParam(1, c.param1);
        CChYeDlg dlg(Db(), c.dialog);
        dlg.m_nLedgerKind = c.storedKind;
        dlg.m_bWarehouseLedger = c.warehouseLedger;
        dlg.m_nSign = -1;
        dlg.m_strWarehouse = QStringLiteral("01");
        dlg.m_strCategory = QStringLiteral("01");
        dlg.m_strCustomerGroup = QStringLiteral("K1");
        dlg.m_strYear = dlg.m_strYear1 = dlg.m_strYear2 = QStringLiteral("2005");
        dlg.m_strMonth = dlg.m_strMonth1 = dlg.m_strMonth2 = QStringLiteral("03");
        QStringList kinds;
        bool warehouse = false, category = false, group = false;
        // DoModal returns only once the dialog has closed, so the steps inside it are registered
        // beforehand. They note what is visible, then press OK, and the checks follow after the
        // return.
        KxTest::WhenModalShown([&](QWidget* w) {
            auto* box = qobject_cast<QComboBox*>(KxFindControl(w, 2015));
            for (int i = 0; box && i < box->count(); ++i)
                kinds.append(box->itemText(i));
            const auto shown = [w](int id) {
                QWidget* c = KxFindControl(w, id);
                return c && !c->isHidden();
            };
            warehouse = shown(1024);
            category = shown(1047);
            group = shown(1027);
            KxTest::SaveScreenshot(w, QStringLiteral("inventory_balance_dialog_%1").arg(c.dialog));
            KxTest::ClickControl(w, IDOK);
        });
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(dlg.m_nLedgerKind, c.chosen);
        EXPECT_EQ(warehouse, c.warehouse);
        EXPECT_EQ(category, c.category);
        EXPECT_EQ(group, c.group);
        // All three filters were filled before opening. One whose control the dialog hides has to
        // come back empty, or it would narrow the report without the user seeing it.
        EXPECT_EQ(dlg.m_strWarehouse, c.warehouse ? QStringLiteral("01") : QString());
        EXPECT_EQ(dlg.m_strCategory, c.category ? QStringLiteral("01") : QString());
        EXPECT_EQ(dlg.m_strCustomerGroup, c.group ? QStringLiteral("K1") : QString());
    }
}

// The modes lie before all stored lines. C first comes in on 20050315, so it can be counted as a
// row only once the dialog's choice has replaced them. The added purchase gives the pay side its
// single party, S1, with 1000 - 400 = 600 open.
TEST_P(ChBalanceReportsTest, EachReportOpensThroughItsDialogByKeys)
{
    StockBook();
    Customer(0, "S1", "宏达");
    Store({{0, 1, "20050210", "A", 10, 1000, 0, "S1", 0, 400, "0009"}});
    struct Case
    {
        int templateNumber, form;
        const char* screenshot;
        int rows;
    } cases[] = {
        {156, 156, "inventory_stock_balance", 2},
        {159, 0, "inventory_stock_turnover", 3},
        {157, 157, "inventory_payable_balance", 1},
        {160, 160, "inventory_payable_turnover", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templateNumber);
        switch (c.templateNumber) {
        case 156:
            Make<CChYeDoc>(156, c.form, Modes("200401", "200401"));
            break;
        case 159:
            Make<CChFseDoc>(159, c.form, Modes("200401", "200401"));
            break;
        case 157:
            Make<CChWLYeDoc>(157, c.form, Modes("200401", "200401"));
            break;
        default:
            Make<CChWLFseDoc>(160, c.form, Modes("200401", "200401"));
        }
        // The user picks March at every date and opens.
        KxTest::WhenModalShown([&](QWidget* w) {
            // The dialogs differ in how many dates they have, so a month control that is missing
            // is passed over.
            for (int id : {2005, 2008, 2011})
                if (KxFindControl(w, id))
                    KxTest::ChooseByKeys(w, id, QStringLiteral("03月"));
            KxTest::SaveScreenshot(w, QString::fromLatin1(c.screenshot) + QStringLiteral("_dialog"));
            QTest::keyClick(w, Qt::Key_O, Qt::AltModifier);
        });
        ASSERT_TRUE(doc->CanOpen(0));
        Load();
        EXPECT_EQ(doc->m_rows.size(), c.rows);
        if (c.templateNumber == 156 || c.templateNumber == 159)
            Show<CChYeView>(c.screenshot);
        else
            Show<CChWLYeView>(c.screenshot);
    }
}

TEST_P(ChBalanceReportsTest, AnUnreadableStockTableIsSaidAndListsNothing)
{
    StockBook();
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table PCH0")));
    Make<CChYeDoc>(156, 156, Modes("200503", "200503"));
    // The message comes up while the data is loaded, so it has to be announced before Load.
    Prompt().ExpectMessage(QStringLiteral("PCH0"));
    Load();
    EXPECT_TRUE(doc->IsDocumentEmpty(false));
}

// Another program rewrites a transfer-out of 40 items and its transfer-in over and over, one
// line and forty lines in turn; every committed state leaves each item its opening 5 over the
// warehouses together. Each reload of the stock balance, taken while it writes, must show that.
TEST_P(ChBalanceReportsTest, EveryReloadShowsOneCommittedState)
{
    if (Kind() == 0)
        GTEST_SKIP() << "several writers share a book through the server";
    CStockDocEngineArray openings;
    for (int k = 0; k < 40; ++k) {
        CStockDocEngine l = Doc(-1, 1, "", "20050101");
        l.KNO = QStringLiteral("I%1").arg(k);
        l.NU = 5;
        l.MY = 50;
        l.RN = k + 1;
        openings.append(l);
    }
    ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, openings));
    CStockDocEngine out = Doc(3, -1, "0001");
    out.FNO = QStringLiteral("02");
    // The stored document is taken back because the transfer-in needs its key to be tied to it.
    // Both start with one line, before the other program begins to rewrite them.
    out = Stored(0, out, {Line("I0", 1, 0)});
    Stored(0, Doc(3, 1, "0001", "20050306"), {Line("I0", 1, 0)}, KeyOf(out));

    QProcess saver;
    StartSaver(saver, "transfer");
    ASSERT_TRUE(saver.waitForStarted(-1));
    // December lies after all the dates stored here, so the balance takes in both halves of the
    // transfer.
    Make<CChYeDoc>(156, 156, Modes("200512", "200512"));
    doc->LoadFormat();
    QStringList expected;
    for (int k = 0; k < 40; ++k)
        expected.append(QStringLiteral("I%1: 5 50").arg(k));
    // Sorted as text, I10 comes before I2. The loaded rows are sorted the same way, so the order
    // in which the database returns them does not matter.
    expected.sort();
    for (int reload = 0; reload < 30; ++reload) {
        // Each reload after the saver's next save, while it goes on with the one after.
        while (!saver.canReadLine())
            ASSERT_TRUE(saver.waitForReadyRead(60000)) << "reload " << reload;
        // One line is taken for each reload. waitForReadyRead may return with half a line, which
        // is why the loop above asks for a whole one again.
        ASSERT_TRUE(saver.readLine().startsWith("saved"));
        doc->LoadData();
        QStringList rows = Rows({20, 22});
        rows.sort();
        ASSERT_EQ(rows, expected) << "reload " << reload;
    }
    // The other program would go on writing, so it is stopped and waited for before the tables are
    // cleaned up. If an assertion leaves the test early, the destructor of QProcess ends it.
    saver.kill();
    saver.waitForFinished(-1);
}

// Another program saves purchases of 1,000 lines over 50 items, document n at amount n a
// line, so that the lines of the first m documents are those of amount m and less. Each reload
// of the stock balance while it saves must show, item by item, the raw sums of one committed
// state: the lines of the first m documents, m at least the count saved before the reload.
TEST_P(ChBalanceReportsTest, EachReloadWhileDocumentsAreSavedShowsTheRawSumsOfOneState)
{
    if (Kind() == 0)
        GTEST_SKIP() << "several writers share a book through the server";
    QProcess saver;
    StartSaver(saver, "lines");
    ASSERT_TRUE(saver.waitForStarted(-1));
    Make<CChYeDoc>(156, 156, Modes("200512", "200512"));
    doc->LoadFormat();
    // Per reload: the documents saved before it, and its rows.
    QList<std::pair<int, QStringList>> reloads;
    // The reloads are only collected here and compared once the other program has stopped.
    // Checking between them would slow the reading down and overlap with fewer saves.
    for (int reload = 0; reload < 20; ++reload) {
        while (!saver.canReadLine())
            ASSERT_TRUE(saver.waitForReadyRead(60000)) << "reload " << reload;
        // The line reads "saved <count>"; mid(6) further down cuts off the word and its blank.
        const QByteArray line = saver.readLine().trimmed();
        ASSERT_TRUE(line.startsWith("saved ")) << line.constData();
        doc->LoadData();
        QStringList rows;
        // The figures go through a number and back to text, so that they are written in the same
        // way as the sums read from the table.
        for (int r = 0; r < doc->m_rows.size(); ++r)
            rows.append(doc->KeyCell(r, 0) + u' ' + DoubleToText(TextToDouble(Cell(r, 20))) + u' '
                        + DoubleToText(TextToDouble(Cell(r, 22))));
        rows.sort();
        reloads.append({line.mid(6).toInt(), rows});
    }
    saver.kill();
    saver.waitForFinished(-1);
    // Rebuilds the state after m documents from the table as it stands at the end. Later documents
    // have larger line amounts and drop out through MY<=m. A query that fails ends only this
    // lambda and leaves the list empty, so the comparison fails as well.
    const auto rawState = [this](int m, QStringList* rows) {
        CKxRecordset rs(0, 2, 1, Db());
        ASSERT_TRUE(rs.Open(QStringLiteral("Select sum(F*NU),sum(F*MY),rtrim(KNO) From PCH0 Where DOCASE<>'4' And MY<=? "
                                           "Group By KNO"),
                            QString(), {m}));
        // The recordset numbers its texts and its doubles separately: text 0 is the item code, the
        // third column of the query, and doubles 0 and 1 are the two sums.
        for (; !rs.IsEOF(); rs.MoveNext())
            rows->append(rs.GetString(0) + u' ' + DoubleToText(rs.GetDouble(0)) + u' ' + DoubleToText(rs.GetDouble(1)));
        rows->sort();
    };
    int last = 0;
    for (const auto& [saved, rows] : reloads) {
        // Also guards the use of the first row below. 1,000 lines over 50 items make 20 lines per
        // item and document, so a quantity of 60 means m = 3, with an amount of 20 * (1 + 2 + 3) =
        // 120.
        ASSERT_EQ(rows.size(), 50) << "after " << saved << " documents";
        // The state the first item names: 20 lines of quantity 1 a document.
        const int m = qRound(TextToDouble(rows.first().section(u' ', 1, 1)) / 20);
        // m may be larger than the count, since the other program can commit more documents
        // between its line and the reload.
        EXPECT_GE(m, saved) << "a reload misses a document saved before it";
        EXPECT_GE(m, last) << "a reload goes back to an older state";
        last = m;
        // A half-read document shows here: a quantity of 50 gives 2.5, rounds to m = 3, and the
        // raw sum of 60 does not match.
        QStringList expected;
        rawState(m, &expected);
        EXPECT_EQ(rows, expected) << "after " << saved << " documents, state " << m;
    }
}

// The tests above take the back end as their parameter and run only through this line, once for
// each.
KX_INSTANTIATE_BACKENDS(ChBalanceReportsTest);

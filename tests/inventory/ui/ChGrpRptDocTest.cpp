// The grouped and column summaries of a stock document type on every back end: the rows of
// options dialog 850 in each mode with its default flags and refusals, the amounts of a sale
// grouped by warehouse without tax, a customer group summing its members while the totals
// count each movement once, and the column summary's pages, headings, totals and printing,
// each opened offscreen through the dialog by keys and clicks.

#include "StockDocFixture.h"

#include "ChCatalogue.h"
#include "ChColRptDoc.h"
#include "ChGrpRptDlg.h"
#include "ChGrpRptDoc.h"
#include "FormDefinition.h"
#include "KxApp.h"
#include "KxDocTemplate.h"
#include "KxDw.h"
#include "KxTabState.h"
#include "KxLayout.h"
#include "KxUnitChoiceDlg.h"
#include "SystemTables.h"
#include "UiTestSupport.h"
#include "../../forms/ui/PrintTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <cmath>

// Tests for the row and column summaries of stock movements, each run against every back end the
// suite is instantiated for. A test fills the book through the small insert helpers and Store,
// then Make builds a document from kept conditions, either taken as they stand or changed in the
// dialog opened by CanOpen. Load turns the document into rows, which Rows, Totals and Titles
// flatten into strings for comparison. Show puts the same document in a view for screenshots, key
// presses and printing. The views hold a bare pointer to the document, so whatever replaces or
// frees the document drops the views first.
class ChGrpRptTest : public StockDocTest
{
protected:
    void PrepareDatabase() override
    {
        // The base tables must exist before the system and module tables are added. A failed
        // ASSERT returns from this function only, so CreateModuleTables is then not reached.
        StockDocTest::PrepareDatabase();
        ASSERT_TRUE(CSystemTables::CreateTables(Db()));
        CreateModuleTables();
    }
    void SetUp() override
    {
        StockDocTest::SetUp();
        // A skip or a fatal failure inside the base SetUp leaves only that function, so it has to
        // be checked here. Otherwise rights would be granted on a fixture that was never
        // completed.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The document rights and the right to query them (单据查询).
        GrantRights({"0702", "0710", "0711", "0712", "0713", "0714", "0715", "0716", "0717", "0720", "0721", "0740",
                     "0741", "0742", "0743", "0744", "0745", "0746", "0750", "0751", "0739", "0738"});
        // OK checks the operator's access to the chosen unit, as the application does.
        m_units = std::make_unique<CKxUnitServiceInstaller>();
    }
    void TearDown() override
    {
        m_units.reset();
        // The views go before the document they point to, and the document goes before the base
        // fixture, whose database it holds through m_pDb.
        view.reset();
        colView.reset();
        doc.reset();
        StockDocTest::TearDown();
    }
    // The code is read as Latin-1 but the name and unit as UTF-8, since those are Chinese
    // literals. The unit matters to the totals: items in different units make the quantity and
    // price totals show 0. A failed insert ends only this helper; the calling test runs on.
    void Item(const char* code, const char* name, const char* unit = "个")
    {
        CCh item;
        item.CodeValue() = QString::fromLatin1(code);
        item.NameValue() = QString::fromUtf8(name);
        item.TextValue(CCh::kUnit) = QString::fromUtf8(unit);
        item.TextValue(CCh::kClass) = QStringLiteral("0");
        item.IntValue(CCh::kQtyDecimals) = 2;
        item.IntValue(CCh::kPriceDecimals) = 2;
        ASSERT_TRUE(item.InsertRecord(Db(), 0));
    }
    void Warehouse(const QString& code, const QString& name)
    {
        CChLb w(0);
        w.CodeValue() = code;
        w.NameValue() = name;
        ASSERT_TRUE(w.InsertRecord(Db(), 0));
    }
    // An empty parent makes a top-level customer. Insert the parent before its members, as the
    // group test does with 01 before 0101 and 0102.
    void Customer(const char* code, const char* name, const char* parent = "")
    {
        CChKh customer(1);
        customer.CodeValue() = QString::fromLatin1(code);
        customer.NameValue() = QString::fromUtf8(name);
        customer.ParentValue() = QString::fromLatin1(parent);
        ASSERT_TRUE(customer.InsertRecord(Db(), 1));
    }
    // One movement for Store. Party and docase come last with defaults so that most rows can omit
    // them; a docase of 4 marks the voided sale in the warehouse test.
    struct Row
    {
        int kind, sign;
        const char* date;
        const char* warehouse;
        const char* item;
        double nu, my, tax, mys, taxs;
        const char* party = "";
        int docase = 0;
    };
    // The year the period boxes offer: the book's open year.
    static QString Year() { return QString::number(GetAppEnvironment().m_nPY); }
    // Lines dated `date` ("MMDD") of that year, one document each.
    void Store(std::initializer_list<Row> rows)
    {
        CStockDocEngineArray lines;
        for (const Row& r : rows) {
            CStockDocEngine l = Doc(r.kind, r.sign, "0001");
            l.T = Year() + QString::fromLatin1(r.date);
            // The first six characters are year and month: 20050305 gives 200503, the same form as
            // the period in the kept conditions.
            l.TT = l.T.left(6);
            // The counter is a fixture member, so numbers go on across several Store calls in one
            // test: 0001, 0002 and so on. Each test gets a new fixture and starts again at 0001.
            l.DH = QStringLiteral("%1").arg(++m_rn, 4, 10, QLatin1Char('0'));
            l.LNO = QString::fromLatin1(r.warehouse);
            l.KNO = QString::fromLatin1(r.item);
            l.FNO = QString::fromLatin1(r.party);
            l.NU = r.nu;
            l.MY = r.my;
            l.TAX = r.tax;
            l.MYS = r.mys;
            l.TAXS = r.taxs;
            l.DOCASE = r.docase;
            l.RN = 1;
            lines.append(l);
        }
        ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, lines));
    }
    template <class Doc>
    void Make(int docClass, int kind, int sign, QStringList modes = {})
    {
        // The old views are dropped first because they still point to the document that is
        // replaced at the end of this function.
        view.reset();
        colView.reset();
        // The kept conditions must be on the template before InitDocument runs: tests read the
        // period and tax mode straight after Make, with no load between. An empty list gives the
        // defaults of a first opening.
        docTemplate.m_openModes = modes;
        auto made = std::make_unique<Doc>();
        made->m_pTemplate = &docTemplate;
        // The form number is picked from the document class at compile time: 352 for the column
        // summary, 350 for the row summary. The entry's nForm packs sign, document class and kind
        // into one value, which selects the movements to summarize.
        made->m_nTemplate = std::is_same_v<Doc, CChColRptDoc> ? 352 : 350;
        made->m_entry.nForm = CStockDocEngine::EncodeDocType(sign, docClass, kind);
        made->m_nModule = 7;
        made->m_pDb = Db();
        made->InitDocument();
        doc = std::move(made);
    }
    // Kept conditions of one period grouped by `element`: no flow condition, 含税.
    static QStringList Modes(const char* period, int element)
    {
        // The list always has 26 entries, and those not set stay empty. Entry 4 is the flow step,
        // with -1 for none, 7 and 8 are the two ends of the period, 12 is the grouping element and
        // 13 the tax mode. The column summary tests also set 15, the columns per page, and the
        // tick flags that start at 16.
        QStringList modes(26);
        modes[4] = QStringLiteral("-1");
        modes[7] = modes[8] = QString::fromLatin1(period);
        modes[12] = QString::number(element);
        modes[13] = QStringLiteral("1");
        return modes;
    }
    // Gives null when the current document is a row summary, so call it only after
    // Make<CChColRptDoc>.
    CChColRptDoc* Col() const { return dynamic_cast<CChColRptDoc*>(doc.get()); }
    void Load()
    {
        // The format comes first because the rows are laid out in its columns. A test that skips
        // CanOpen on a column summary must call LoadGroupCodes before this, or there are no group
        // columns to build.
        doc->LoadFormat();
        doc->LoadData();
        doc->Rebuild();
        doc->SetModulePrintVariables();
    }
    // The cells of the shown columns with these numbers, each row as "key: a|b|...".
    QStringList Rows(const QList<int>& numbers) const
    {
        // Columns are looked up by number, not position, so the expected strings survive a change
        // in column order. QStringList::value gives an empty string for a position outside the
        // row, so a missing column shows as an empty cell and not as a crash.
        QStringList out;
        for (int r = 0; r < doc->m_rows.size(); ++r) {
            QStringList cells;
            for (int id : numbers)
                cells.append(doc->m_rows[r].value(doc->FindValueColumn(id)));
            out.append(doc->KeyCell(r, 0) + QStringLiteral(": ") + cells.join(u'|'));
        }
        return out;
    }
    // The totals row as the view sums it, for the shown columns with these numbers.
    QStringList Totals(const QList<int>& numbers) const
    {
        // The document decides what each row adds, so a member row already counted in its group
        // can add nothing. QString::number keeps six significant digits, which hides the rounding
        // noise of binary sums: 190.9 + 100 prints as 290.9.
        QList<double> sums(doc->m_nShownColumns, 0.0);
        for (const QStringList& row : doc->m_rows)
            doc->AddRowToTotals(row, sums);
        QStringList out;
        for (int id : numbers)
            out.append(QString::number(sums.value(doc->FindValueColumn(id))));
        return out;
    }
    // The titles of the shown columns.
    QStringList Titles() const
    {
        // Columns with an nType below 100 are passed over, so the list holds just the headings
        // that the tests compare.
        QStringList out;
        for (const CFormItem& c : doc->m_def.aColumns)
            if (c.nType >= 100)
                out.append(c.GetColumnTitle());
        return out;
    }
    // The holder owns the view; the returned pointer is good until the next Make or TearDown
    // resets it. The document is set before OnInitialUpdate, which needs it. EXPECT is used here
    // because ASSERT cannot be used in a function that returns a value.
    template <class View>
    View* Show(std::unique_ptr<View>& holder, const QString& screenshot)
    {
        holder = std::make_unique<View>();
        holder->SetDocument(doc.get());
        holder->resize(1100, 360);
        holder->OnInitialUpdate();
        holder->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(holder.get()));
        KxTest::Pump();
        KxTest::SaveScreenshot(holder.get(), screenshot);
        return holder.get();
    }
    static bool Shown(QWidget* w, int id)
    {
        // isHidden tells whether the control itself was hidden, whatever the state of its parents,
        // which isVisible would mix in. A control that does not exist counts as not shown.
        QWidget* c = KxFindControl(w, id);
        return c && !c->isHidden();
    }

    // Documents keep a pointer to this template, so it is declared before them. Members are
    // destroyed in reverse order: the views, then the document, then the template.
    CKxDocTemplate docTemplate{313, nullptr, nullptr, 350, false};
    std::unique_ptr<CChGrpRptDoc> doc;
    std::unique_ptr<CForthView> view;
    std::unique_ptr<CChColRptView> colView;

private:
    int m_rn = 0;
    std::unique_ptr<CKxUnitServiceInstaller> m_units;
};

TEST_P(ChGrpRptTest, TheDialogShowsTheRowsOfItsModeAndTheTypesAmountKinds)
{
    StoreParam(0, 1); // a general taxpayer may leave the tax out of documents
    struct Case
    {
        const char* name;
        int columnMode, docClass, kind, sign;
        // The expected visibility of controls 1087, 1084, 1081 and 1096, in that order. The
        // entries of 1084 are compared even where it is hidden, as in the row summary of sales.
        bool pages, amountKind, tax, boxes;
        QStringList kinds;     // entries of 1084
        QStringList captions;  // of the shown total boxes 1089-1095
    } cases[] = {
        {"row_sale", 0, 0, 0, -1, false, false, true, false, {"成本", "销售额", "毛利额"}, {}},
        {"column_sale", 1, 0, 0, -1, true, true, true, true, {"成本", "销售额", "毛利额"},
         {"数量", "成本价", "成本额", "销售价", "销售额", "毛利价", "毛利额"}},
        {"column_purchase", 1, 0, 0, 1, true, false, true, true, {"金额"}, {"数量", "单价", "金额"}},
        {"column_sale_order", 1, 1, 0, -1, true, false, false, true, {"销售额"}, {"数量", "销售价", "销售额"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CChGrpRptDlg dlg(Db(), c.docClass, c.kind, c.sign);
        dlg.m_bColumnMode = c.columnMode;
        dlg.m_strYear1 = dlg.m_strYear2 = QStringLiteral("2005");
        dlg.m_strMonth1 = dlg.m_strMonth2 = QStringLiteral("03");
        bool pages = false, amountKind = false, tax = false, boxes = false;
        QStringList kinds, captions, checked, elements;
        QString perPage, label;
        int firstBoxX = -1, secondBoxX = -1;
        int rowStep[2] = {0, 0};
        // The callback is registered before DoModal because DoModal blocks until the dialog
        // closes. It copies what it sees into the locals above, and the checks follow once the
        // dialog has been cancelled.
        KxTest::WhenModalShown([&](QWidget* w) {
            pages = Shown(w, 1087);
            amountKind = Shown(w, 1084);
            tax = Shown(w, 1081);
            boxes = Shown(w, 1096);
            auto* box = qobject_cast<QComboBox*>(KxFindControl(w, 1084));
            for (int i = 0; box && i < box->count(); ++i)
                kinds.append(box->itemText(i));
            auto* elementBox = qobject_cast<QComboBox*>(KxFindControl(w, 1079));
            for (int i = 0; elementBox && i < elementBox->count(); ++i)
                elements.append(elementBox->itemText(i));
            for (int id = 1089; id <= 1095; ++id)
                if (Shown(w, id))
                    captions.append(KxFindControl(w, id)->property("text").toString());
            for (int flag = 0; flag < 10; ++flag) {
                // Flags 0 to 2 are the group columns and 3 to 9 the total columns, so for a sale
                // flag 4 is the cost price and 6 the sale price. The ticks are recorded by flag
                // and not by caption.
                auto* check = qobject_cast<QCheckBox*>(KxFindControl(w, CChGrpRptDlg::ColumnBoxId(flag)));
                if (check && check->isChecked())
                    checked.append(QString::number(flag));
            }
            perPage = qobject_cast<QComboBox*>(KxFindControl(w, 1087))->currentText();
            label = KxFindControl(w, 1080)->property("text").toString();
            firstBoxX = KxFindControl(w, 1090)->x();
            secondBoxX = KxFindControl(w, 1092)->x();
            // Distances between neighbouring rows of controls. Equal steps show that hiding
            // controls left no gap above the time row.
            rowStep[0] = KxFindControl(w, 1081)->y() - KxFindControl(w, 1079)->y();
            rowStep[1] = KxFindControl(w, 2007)->y() - KxFindControl(w, 1081)->y();
            KxTest::SaveScreenshot(w, QStringLiteral("inventory_group_dialog_") + QString::fromLatin1(c.name));
            KxTest::ClickControl(w, IDCANCEL);
        });
        dlg.DoModal();
        EXPECT_EQ(pages, c.pages);
        EXPECT_EQ(amountKind, c.amountKind);
        EXPECT_EQ(tax, c.tax);
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(label, c.columnMode ? QStringLiteral("&C.栏按：") : QStringLiteral("&C.行按："));
        EXPECT_TRUE(elements.contains(QStringLiteral("会计分类"))) << elements.join(u',').toStdString();
        if (c.columnMode) {
            EXPECT_EQ(captions, c.captions);
            EXPECT_EQ(perPage, QStringLiteral("10 栏"));
            // A first opening ticks group 数量 and 金额, the total 数量 and the first two prices.
            const QStringList defaults = c.captions.size() == 7 ? QStringList{"0", "2", "3", "4", "6"}
                                                                : QStringList{"0", "2", "3", "4"};
            if (c.docClass == 0) {
                EXPECT_EQ(checked, defaults);
            } else {
                // A sales order has no cost, so flag 4 is absent from the ticked boxes, while flag
                // 6, its sale price, keeps its default tick.
                EXPECT_EQ(checked, QStringList({"0", "2", "3", "6"})) << "the kept flag of a kind the type lacks";
            }
        } else {
            // Only the tax box is left in the 金额 row, and the time row follows it.
            EXPECT_GT(rowStep[0], 0);
            EXPECT_EQ(rowStep[1], rowStep[0]);
        }
        if (c.docClass == 1) {
            // Box 1090 is the cost price and 1092 the sale price of a sale. Without a cost the
            // second must sit at the x of the first.
            EXPECT_EQ(secondBoxX, firstBoxX) << "the kind of sales moves into the place of the missing cost";
        }
    }
}

TEST_P(ChGrpRptTest, TheDialogRefusesAMissingElementAndAnEmptyColumnChoice)
{
    CChGrpRptDlg dlg(Db(), 0, 0, -1);
    dlg.m_bColumnMode = 1;
    dlg.m_strYear1 = QStringLiteral("2005");
    dlg.m_strMonth1 = QStringLiteral("03");
    KxTest::WhenModalShown([&](QWidget* w) {
        // Index -1 clears the selection, a state that cannot be reached by picking from the list.
        qobject_cast<QComboBox*>(KxFindControl(w, 1079))->setCurrentIndex(-1);
        // The expected message is queued before the click, since the prompt is answered while the
        // click is still being handled. After a refusal the dialog must stay open with the focus
        // on the control to correct.
        Prompt().ExpectMessage(QStringLiteral("未选择按什么要素分类汇总！"));
        KxTest::ClickControl(w, IDOK);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->focusWidget(), KxFindControl(w, 1079));
        KxTest::ChooseInCombo(w, 1079, 0);
        // Every ticked box unticked.
        for (int flag : {0, 2, 3, 4, 6})
            KxTest::ClickControl(w, CChGrpRptDlg::ColumnBoxId(flag));
        Prompt().ExpectMessage(QStringLiteral("未选择栏！"));
        KxTest::ClickControl(w, IDOK);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->focusWidget(), KxFindControl(w, 1089));
        KxTest::SaveScreenshot(w, QStringLiteral("inventory_group_dialog_no_column"));
        // Ticks the box of flag 1 alone. One group column is enough for OK, and the checks after
        // DoModal find flag 1 set and flags 0, 2 and 3 clear.
        KxTest::ClickControl(w, 1097);
        KxTest::ClickControl(w, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_bShowColumn[1], 1);
    EXPECT_EQ(dlg.m_bShowColumn[0] + dlg.m_bShowColumn[2] + dlg.m_bShowColumn[3], 0);
    EXPECT_EQ(dlg.m_nColumnsPerPage, 10);
    EXPECT_EQ(dlg.m_nGroupElement, dlg.m_elementCodes.value(0));
}

// Sales of March and January in warehouses 01 and 02 (a quantity-only line in 03, a voided
// sale in 02), grouped by warehouse with the tax left out.
TEST_P(ChGrpRptTest, SalesByWarehouseWithoutTax)
{
    StoreParam(0, 1);
    Item("A", "钢笔");
    Warehouse(QStringLiteral("01"), QStringLiteral("总库"));
    Warehouse(QStringLiteral("02"), QStringLiteral("分库"));
    Warehouse(QStringLiteral("03"), QStringLiteral("空库"));
    Store({{0, -1, "0305", "01", "A", 2, 100, 17, 150, 25.5},
           {0, -1, "0310", "01", "A", 1, 50, 8.5, 80, 13.6},
           {0, -1, "0110", "01", "A", 1, 40, 0, 60, 0},
           {0, -1, "0320", "02", "A", 3, 90, 0, 120, 20},
           {0, -1, "0321", "03", "A", 5, 0, 0, 0, 0},
           {0, -1, "0322", "02", "A", 4, 400, 0, 500, 0, "", 4}, // voided
           {0, 1, "0301", "01", "A", 9, 900, 0, 0, 0}}); // a purchase is another type
    Make<CChGrpRptDoc>(0, 0, -1);
    EXPECT_EQ(doc->m_nTaxMode, 1) << "含税 on first use";
    // The kept period is January and the kept element 4, both unlike what the dialog then picks,
    // so the later checks prove that the choices reached the document. The pointer from qPrintable
    // lives only to the end of this statement, which is enough because Modes copies the text.
    Make<CChGrpRptDoc>(0, 0, -1, Modes(qPrintable(Year() + QStringLiteral("01")), 4));
    KxTest::WhenModalShown([&](QWidget* w) {
        KxTest::ChooseByKeys(w, 2008, QStringLiteral("03月"));
        KxTest::ChooseByKeys(w, 1079, QStringLiteral("仓库"));
        KxTest::ChooseByKeys(w, 1081, QStringLiteral("不含税"));
        KxTest::SaveScreenshot(w, QStringLiteral("inventory_group_sales_dialog"));
        QTest::keyClick(w, Qt::Key_O, Qt::AltModifier);
    });
    ASSERT_TRUE(doc->CanOpen(0));
    EXPECT_EQ(doc->m_nGroupElement, 0);
    EXPECT_EQ(doc->m_nTaxMode, 0);
    // Warehouse 01 in March: income (150 - 25.5) + (80 - 13.6) = 190.9, cost (100 - 17) + (50 -
    // 8.5) = 124.5, margin 66.4. January adds 60 and 40 to the running columns, giving 250.9,
    // 164.5 and 86.4. Warehouse 02 has 120 - 20 = 100 against 90; its voided sale of 500 is left
    // out.
    Load();
    EXPECT_EQ(Titles(), QStringList({"代码", "仓库", "销售收入", "成本", "销售毛利", "累计销售收入",
                                     "累计成本", "累计销售毛利"}));
    // 销售收入 = Σ(MYS − TAXS), 成本 = Σ(MY − TAX), margin their difference; 03 has no amount.
    EXPECT_EQ(Rows({20, 21, 22, 30, 31, 32}),
              QStringList({"01: 190.9|124.5|66.4|250.9|164.5|86.4", "02: 100|90|10|100|90|10"}));
    EXPECT_EQ(Totals({20, 31}), QStringList({"290.9", "254.5"}));
    EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#ch_t")), Year() + QStringLiteral("年03月"));
    Show(view, QStringLiteral("inventory_group_sales_by_warehouse"));

    doc->SaveOpenMode();
    // The saved list carries three entries ahead of the 26 conditions, and Make takes the
    // conditions alone. Feeding them back checks the round trip: the period, element 0 and tax
    // mode 0 must return as chosen.
    const QStringList kept = docTemplate.m_openModes.mid(3);
    ASSERT_EQ(kept.size(), 26);
    EXPECT_EQ(kept.mid(12, 2), QStringList({"0", "0"}));
    Make<CChGrpRptDoc>(0, 0, -1, kept);
    EXPECT_EQ(doc->m_strDateFrom, Year() + QStringLiteral("03"));
    EXPECT_EQ(doc->m_nTaxMode, 0);
}

// Opened without the dialog (a load straight from the kept conditions), a blank, unreadable or
// unknown flow step means no step; only a kept step filters. The sales' first step is done.
TEST_P(ChGrpRptTest, AKeptFlowStepOnlyFiltersWhenItIsAStep)
{
    Item("A", "钢笔");
    Warehouse(QStringLiteral("01"), QStringLiteral("总库"));
    Store({{0, -1, "0305", "01", "A", 2, 100, 0, 150, 0}});
    const struct
    {
        // The step and done texts go into entries 4 and 5 as they stand. Step 0 with done 0 asks
        // for sales whose first step is not done, so the stored sale disappears; with done 1 it
        // shows. Step " 0 " is trimmed to a real step, and its empty done text counts as 0.
        const char* step;
        const char* done;
        bool shown;
    } cases[] = {{"", "", true},    {" ", "0", true},  {"x", "0", true}, {"-1", "0", true}, {"9", "0", true},
                 {"12", "0", true}, {"0", "0", false}, {"0", "1", true}, {" 0 ", "", false}};
    for (const auto& c : cases) {
        QStringList modes = Modes(qPrintable(Year() + QStringLiteral("03")), 0);
        modes[4] = QString::fromLatin1(c.step);
        modes[5] = QString::fromLatin1(c.done);
        Make<CChGrpRptDoc>(0, 0, -1, modes);
        Load();
        EXPECT_EQ(Rows({20}).contains(QStringLiteral("01: 150")), c.shown)
            << "step '" << c.step << "' done '" << c.done << "'";
        Make<CChColRptDoc>(0, 0, -1, modes);
        // CanOpen is not called here, so the group codes have to be loaded by hand. The rows of
        // the column summary are items, hence the key A below; the empty check comes first so that
        // KeyCell is not asked for a missing row.
        Col()->LoadGroupCodes();
        Load();
        EXPECT_EQ(!doc->m_rows.isEmpty() && doc->KeyCell(0, 0) == QStringLiteral("A"), c.shown)
            << "column summary, step '" << c.step << "'";
    }
}

TEST_P(ChGrpRptTest, AGroupSumsItsMembersAndTheTotalsCountEachMovementOnce)
{
    Item("A", "钢笔");
    Warehouse(QStringLiteral("01"), QStringLiteral("总库"));
    Customer("01", "华东");
    Customer("0101", "上海", "01");
    Customer("0102", "杭州", "01");
    Customer("02", "华南");
    Store({{0, -1, "0305", "01", "A", 1, 10, 0, 100, 0, "0101"},
           {0, -1, "0306", "01", "A", 1, 20, 0, 200, 0, "0102"},
           {0, -1, "0307", "01", "A", 1, 30, 0, 400, 0, "02"}});
    // Element 2 groups a sale by customer. Row 01 holds 100 + 200 = 300 from its two members,
    // which are also listed, indented, below it. The total is 300 + 400 = 700; adding up all four
    // rows would give 1000.
    Make<CChGrpRptDoc>(0, 0, -1, Modes(qPrintable(Year() + QStringLiteral("03")), 2));
    Load();
    EXPECT_EQ(Rows({1, 2, 20}), QStringList({"01: 01|华东|300", "0101:  0101|  上海|100", "0102:  0102|  杭州|200",
                                             "02: 02|华南|400"}));
    EXPECT_EQ(Totals({20, 21, 30}), QStringList({"700", "60", "700"}));
    Show(view, QStringLiteral("inventory_group_customer_groups"));
}

// Twelve warehouses, the group columns 数量 and 金额 and the three default total columns at
// 10 栏 a page: pages of 3 + 4 + 4 + 1 warehouses, a warehouse's columns never split.
TEST_P(ChGrpRptTest, TwelveWarehousesOnFourColumnPages)
{
    StoreParam(0, 1);
    Item("A", "钢笔");
    Item("B", "墨水", "箱");
    for (int i = 1; i <= 12; ++i)
        Warehouse(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("仓%1").arg(i));
    CStockDocEngineArray lines;
    for (int i = 1; i <= 12; ++i) {
        // The date is fixed in 2005 while the conditions are built from Year(), so lines and
        // period meet only while the fixture's open year is 2005.
        CStockDocEngine l = Doc(0, -1, "0001", "20050305");
        l.DH = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        l.LNO = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        l.KNO = QStringLiteral("A");
        l.NU = i;
        // Over the twelve lines the quantity is 1 + ... + 12 = 78 and the cost 780, so the cost
        // price is 10. Sales less tax come to 1560 - 156 = 1404, a price of 18.
        l.MY = 10 * i;
        l.MYS = 20 * i;
        l.TAXS = 2 * i;
        l.RN = 1;
        lines.append(l);
    }
    // A copy of the first line, so it keeps warehouse 01, the date and DH; the item, the figures
    // and RN differ. Its item has another unit, which is what stops quantities and prices from
    // being totalled.
    CStockDocEngine b = lines[0];
    b.KNO = QStringLiteral("B");
    b.NU = 1;
    b.MY = 5;
    b.MYS = 8;
    b.TAXS = 1;
    b.RN = 2;
    lines.append(b);
    ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, lines));

    Make<CChColRptDoc>(0, 0, -1, Modes(qPrintable(Year() + QStringLiteral("01")), 4));
    KxTest::WhenModalShown([&](QWidget* w) {
        KxTest::ChooseByKeys(w, 2008, QStringLiteral("03月"));
        KxTest::ChooseByKeys(w, 1079, QStringLiteral("仓库"));
        KxTest::ChooseByKeys(w, 1084, QStringLiteral("销售额"));
        KxTest::ChooseByKeys(w, 1081, QStringLiteral("不含税"));
        KxTest::SaveScreenshot(w, QStringLiteral("inventory_column_summary_dialog"));
        QTest::keyClick(w, Qt::Key_O, Qt::AltModifier);
    });
    ASSERT_TRUE(doc->CanOpen(0));
    EXPECT_EQ(doc->m_nColumnsPerPage, 10);
    EXPECT_EQ(doc->m_nAmountKind, 1);
    // CanOpen has already loaded the group codes, one for each warehouse, so no separate
    // LoadGroupCodes is needed before Load.
    ASSERT_EQ(Col()->m_groupCodes.GetSize(), 12);
    Load();
    EXPECT_EQ(Col()->m_nPageCount, 4);
    const QStringList pages[4] = {
        {"品名及规格", "单位", "数量", "成本价", "销售价", "仓1数量", "仓1金额", "仓2数量", "仓2金额", "仓3数量", "仓3金额"},
        {"品名及规格", "单位", "仓4数量", "仓4金额", "仓5数量", "仓5金额", "仓6数量", "仓6金额", "仓7数量", "仓7金额"},
        {"品名及规格", "单位", "仓8数量", "仓8金额", "仓9数量", "仓9金额", "仓10数量", "仓10金额", "仓11数量",
         "仓11金额"},
        {"品名及规格", "单位", "仓12数量", "仓12金额"}};
    EXPECT_EQ(Titles(), pages[0]);
    // Amounts of 销售额 less the output tax: 18 an item in warehouse i, i items there.
    EXPECT_EQ(Rows({2, 5, 23, 24, 26, 50, 52}), QStringList({"A: 钢笔|个|78|10|18|1|18", "B: 墨水|箱|1|5|7|1|7"}));
    // Two units: no quantity and no price adds up; the amounts do.
    EXPECT_EQ(Totals({23, 24, 26, 50, 52}), QStringList({"0", "0", "0", "0", "25"}));
    // The group's name over its two columns, 数量 and 金额 under it.
    bool groupBlock = false, subBlock = false;
    // Here nType and nLess are the first and last column of a heading block, counted from 1, and
    // nFact and nMore its rows. Five columns precede the first warehouse, so its two columns are 6
    // and 7, and its 金额 heading stands over column 7 in the second row.
    for (const CFormItem& block : doc->m_def.aBlocks) {
        groupBlock = groupBlock || (block.sFormula == QStringLiteral("仓1") && block.nType == 6 && block.nLess == 7
                                    && block.nFact == 1 && block.nMore == 1);
        subBlock = subBlock || (block.sFormula == QStringLiteral("金额") && block.nType == 7 && block.nFact == 2);
    }
    EXPECT_TRUE(groupBlock);
    EXPECT_TRUE(subBlock);

    CChColRptView* v = Show(colView, QStringLiteral("inventory_column_summary_page1"));
    // Command 43026 turns to the left page and 43027 to the right one. On the first page only the
    // right one may be enabled, on the last page it must be disabled.
    EXPECT_FALSE(v->IsCommandEnabled(43026));
    EXPECT_TRUE(v->IsCommandEnabled(43027));
    QMenu menu;
    v->OnPrepareContextMenu(&menu);
    QStringList items;
    for (QAction* a : menu.actions())
        if (!a->isSeparator())
            items.append(a->text());
    EXPECT_EQ(items, QStringList({"左栏页\tCtrl+←", "右栏页\tCtrl+→"}));
    for (int page = 1; page < 4; ++page) {
        QTest::keyClick(v, Qt::Key_Right, Qt::ControlModifier);
        EXPECT_EQ(Col()->m_nPage, page);
        EXPECT_EQ(Titles(), pages[page]);
    }
    EXPECT_FALSE(v->IsCommandEnabled(43027));
    QTest::keyClick(v, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Col()->m_nPage, 3) << "no page after the last";
    // Numbers 50 and 52 belong to the first warehouse of the current page: warehouse 1 on page
    // one, warehouse 12 here. Item A sold 12 there at 18, which is 216; item B was sold only in
    // warehouse 1, so it shows zeros.
    EXPECT_EQ(Rows({2, 50, 52}), QStringList({"A: 钢笔|12|216", "B: 墨水|0|0"}));
    KxTest::SaveScreenshot(v, QStringLiteral("inventory_column_summary_page4"));
    QTest::keyClick(v, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(Col()->m_nPage, 2);
}

// Eight warehouses with one group column each and the total quantity at 5 栏: three pages.
TEST_P(ChGrpRptTest, PrintingEveryPageFromTheCurrentOneEndsOnIt)
{
    Item("A", "钢笔");
    CStockDocEngineArray lines;
    for (int i = 1; i <= 8; ++i) {
        const QString code = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        Warehouse(code, QStringLiteral("仓%1").arg(i));
        CStockDocEngine l = Doc(0, 1, "0001", "20050305");
        l.DH = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        l.LNO = code;
        l.KNO = QStringLiteral("A");
        l.NU = 1;
        l.MY = i;
        l.RN = 1;
        lines.append(l);
    }
    ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, lines));
    QStringList modes = Modes("200503", 0);
    modes[15] = QStringLiteral("5");
    // Flag 2 is the group amount and flag 3 the total quantity. With one column per warehouse the
    // three pages hold warehouses 1-2, 3-5 and 6-8, the total quantity taking a place on the
    // first.
    modes[16 + 2] = modes[16 + 3] = QStringLiteral("1");
    Make<CChColRptDoc>(0, 0, 1, modes);
    Col()->LoadGroupCodes();
    Load();
    ASSERT_EQ(Col()->m_nPageCount, 3);
    // One sub-column: the captions are the names alone and no block spans a group.
    EXPECT_EQ(Titles(), QStringList({"品名及规格", "单位", "数量", "仓1", "仓2"}));
    // One heading block for each of the five columns and none above them.
    EXPECT_EQ(doc->m_def.aBlocks.size(), 5);
    EXPECT_EQ(Totals({23, 52}), QStringList({"8", "1"})) << "one unit: the quantities add up";
    CChColRptView* v = Show(colView, QStringLiteral("inventory_column_summary_print"));
    QTest::keyClick(v, Qt::Key_Right, Qt::ControlModifier);
    ASSERT_EQ(Col()->m_nPage, 1);

    // Notes which page the document is on whenever an output file is asked for, then lets the base
    // class answer. This gives the order in which pages are printed.
    class PageSeam : public CTestPrintSeam
    {
    public:
        PageSeam(CChColRptDoc* doc) : CTestPrintSeam(QStringLiteral("inventory_column_summary.pdf")), m_doc(doc) {}
        QString AskOutputFile(QPrinter& printer, QWidget* parent) override
        {
            printed.append(m_doc->m_nPage);
            return CTestPrintSeam::AskOutputFile(printer, parent);
        }
        QList<int> printed;

    private:
        CChColRptDoc* m_doc;
    } seam(Col());
    v->OnCommand(57607);
    // Printing starts at the current page, index 1, goes on to the last and wraps round to 0. The
    // view must then be back on page 1 with that page's columns.
    EXPECT_EQ(seam.printed, QList<int>({1, 2, 0}));
    EXPECT_EQ(seam.dialogs, 1) << "the print dialog is asked once";
    EXPECT_EQ(Col()->m_nPage, 1);
    EXPECT_EQ(Titles(), QStringList({"品名及规格", "单位", "仓3", "仓4", "仓5"}));

    seam.printed.clear();
    // With the print dialog cancelled no output file is asked for, and the page must not move.
    seam.cancel = true;
    v->OnCommand(57607);
    EXPECT_TRUE(seam.printed.isEmpty());
    EXPECT_EQ(Col()->m_nPage, 1);
}

// A transfer grouped by its counterpart warehouses needs one leaf transfer unit: they are
// that unit's warehouses.
TEST_P(ChGrpRptTest, ATransferByCounterpartNeedsALeafTransferUnit)
{
    for (const auto& [code, parent] : {std::pair{"01", ""}, std::pair{"0101", "01"}}) {
        CKxDw unit;
        unit.CodeValue() = QString::fromLatin1(code);
        unit.NameValue() = QStringLiteral("单位") + QString::fromLatin1(code);
        unit.ParentValue() = QString::fromLatin1(parent);
        KxTabState().Units().Add(unit);
    }
    Warehouse(QStringLiteral("01"), QStringLiteral("总库"));
    Warehouse(QStringLiteral("02"), QStringLiteral("分库"));
    CChGrpRptDlg dlg(Db(), 0, 3, -1);
    dlg.m_strYear1 = Year();
    dlg.m_strMonth1 = QStringLiteral("03");
    // Unit 01 has 0101 below it, so it is not a leaf and OK must refuse it. Element 2 means the
    // counterpart warehouses for a transfer, and the dialog has to keep it on opening even with
    // this unit.
    dlg.m_filter.FDO = QStringLiteral("01");
    dlg.m_nGroupElement = 2;
    int chosen = -1;
    KxTest::WhenModalShown([&](QWidget* w) {
        chosen = dlg.m_nGroupElement;
        Prompt().ExpectMessage(QStringLiteral("应选择一个末级单位！"));
        KxTest::ClickControl(w, IDOK);
        EXPECT_TRUE(w->isVisible());
        // The refusal leaves the dialog open, so it has to be cancelled for DoModal to return.
        KxTest::ClickControl(w, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(chosen, 2);
}

// Another program saves purchases of 1,000 lines into warehouse 01, the nth with every line's
// amount n. Each reload of the summary by warehouse, taken while it writes, must show the sum
// of whole documents: 1,000 × (1 + 2 + ... + k) for some k of at least the saves reported.
TEST_P(ChGrpRptTest, EveryReloadShowsOneCommittedState)
{
    if (Kind() == 0)
        GTEST_SKIP() << "several writers share a book through the server";
    Warehouse(QStringLiteral("01"), QStringLiteral("总库"));
    QProcess saver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password is passed in the environment and so stays out of the helper's argument list.
    env.insert(QStringLiteral("KX_HELPER_PASSWORD"), Params().password);
    saver.setProcessEnvironment(env);
    // Only the error channel is forwarded to the console; standard output stays readable here, as
    // the loop depends on its "saved" lines.
    saver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    saver.start(QStringLiteral(KX_STOCK_SAVE_HELPER), {QString::number(Kind()), Params().database, Params().server,
                                                       Params().user, QStringLiteral("lines")});
    ASSERT_TRUE(saver.waitForStarted(-1));
    Make<CChGrpRptDoc>(0, 0, 1, Modes("200503", 0));
    // The format is loaded once, as the columns do not change between reloads; LoadData alone
    // refills the rows.
    doc->LoadFormat();
    for (int reload = 0; reload < 20; ++reload) {
        // Each reload after the saver's next save, while it goes on with the one after.
        while (!saver.canReadLine())
            ASSERT_TRUE(saver.waitForReadyRead(60000)) << "reload " << reload;
        const QByteArray line = saver.readLine();
        ASSERT_TRUE(line.startsWith("saved")) << line.constData();
        // Drops the six characters of "saved " and reads the number after them, so "saved 3" gives
        // 3.
        const int saved = line.mid(6).trimmed().toInt();
        doc->LoadData();
        ASSERT_EQ(doc->m_rows.size(), 1) << "reload " << reload;
        const double amount = doc->m_rows[0].value(doc->FindValueColumn(21)).toDouble();
        // All purchases fall in the one period asked for, so the period amount and the running
        // amount must agree. A difference would mean that the two were read from different states
        // of the book.
        EXPECT_EQ(doc->m_rows[0].value(doc->FindValueColumn(31)).toDouble(), amount);
        // The loop finds the smallest k whose sum 1 + ... + k reaches the amount in thousands:
        // 6000 gives 6 and k = 3. With three documents and half of the fourth the amount would be
        // 8000, k would be 4, and 10000 does not match.
        const long long units = std::llround(amount / 1000);
        long long k = 0;
        while (k * (k + 1) / 2 < units)
            ++k;
        ASSERT_EQ(k * (k + 1) / 2 * 1000, std::llround(amount)) << "reload " << reload << ": a part of a document";
        // The save was reported before this reload began, so it must be included. A larger k is
        // fine, because the helper goes on saving meanwhile.
        EXPECT_GE(k, saved) << "reload " << reload;
    }
    // The helper may still be writing, so it is killed and waited for before the fixture is torn
    // down.
    saver.kill();
    saver.waitForFinished(-1);
}

// TEST_P bodies run only when the suite is instantiated; this creates one run of each test for
// each back end.
KX_INSTANTIATE_BACKENDS(ChGrpRptTest);

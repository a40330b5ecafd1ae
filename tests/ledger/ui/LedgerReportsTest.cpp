// The ledger's report documents on the engine's sums, shown offscreen in their grid views:
// the cash-flow statement over the cashier's real items, the balance summary across units in
// both forms, and the interest calculation table with its dialog and voucher lines.

#include "CashFlowSheetDoc.h"
#include "CkRptDoc.h"
#include "CwLxDoc.h"
#include "CwYesDoc.h"
#include "FormDataType.h"
#include "InterestVoucherDlg.h"
#include "KxDate.h"
#include "KxLayout.h"
#include "KxNumber.h"
#include "KxTemplateMakers.h"
#include "KxTestEnv.h"
#include "KxUnitChoiceDlg.h"
#include "OperatingEnvironment.h"
#include "PrintJob.h"
#include "LedgerInterest.h"
#include "LedgerWindowsFixture.h"
#include "SystemTables.h"
#include "UiTestSupport.h"

#if __has_include("CashFlowItems.h")
#include "CashFlowItems.h"
// Writes voucher lines straight into the test database, opens the report documents on them and
// compares the cells of the grid with sums worked out by hand. Put and PutAux store the lines;
// Open takes a document through its opening with the dialog's answers given by a callback; Amount,
// HasRow and Rows find cells by column identity. A test has one document and one view at a time,
// so each Open invalidates the pointers of the one before. Modal scripts and expected messages are
// queued before the call that needs them. This macro compiles the cash-flow test in when the
// cashier's header is present.
#define KX_REPORTS_WITH_CASHIER 1
#endif

#include <QApplication>
#include <QDate>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QTest>

#include <memory>

// Base of the report tests. It owns the open document and its view, and numbers the vouchers it
// writes.
class LedgerReportsTest : public LedgerWindowsTest
{
protected:
    void SetUp() override
    {
        LedgerWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(CSystemTables::CreateTables(Db()));
        // The table is created by hand where CreateTables has not made it; the statements below
        // need it to exist.
        if (!Db()->TableExists(QStringLiteral("SYSTAB"))) {
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table SYSTAB(NA CHAR(40),MM LONG)")));
        }
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From SysTab")));
        // A single row with month 0: no month is closed.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(NA,MM) Values('',0)")));
    }
    // The view points to the document, so it is destroyed first.
    void TearDown() override
    {
        view.reset();
        doc.reset();
        LedgerWindowsTest::TearDown();
    }

    // One stored line (and, with `cashFlow`, one cash-flow row) of a reviewed voucher.
    void Put(const char* unit, const char* date, const char* code, int f, double my, bool cashFlow = false,
             int mk = 4)
    {
        CLedgerBookContext ctx(Db(), 1);
        ctx.m_header.Clear();
        ctx.m_header.HDO = QString::fromUtf8(unit);
        ctx.m_header.T = QString::fromLatin1(date);
        // The first six digits of the date: 20240105 gives 202401, so the date and the period
        // cannot disagree.
        ctx.m_header.TT = QString::fromLatin1(date).left(6);
        // Padded to four digits, the first call gives 记0001. The same counter is the key in
        // InsertLine, so each call makes a voucher of its own.
        ctx.m_header.CER = QStringLiteral("记%1").arg(++m_rn, 4, 10, QLatin1Char('0'));
        ctx.m_header.MK = mk;
        ctx.m_line.Clear();
        ctx.m_line.KNO = QString::fromUtf8(code);
        ctx.m_line.F = f;
        ctx.m_line.MY = my;
        ctx.m_line.DZ = 3;
        ASSERT_TRUE(ctx.InsertLine(m_rn, 1, 0, cashFlow));
    }

    // The document opened as its template opens it, with the open dialog's answers from `ask`,
    // and shown in `View`.
    template <class Doc, class View>
    Doc* Open(int templateNumber, int form, const std::function<void(Doc*)>& ask)
    {
        // The old view goes before the document it shows is replaced.
        view.reset();
        auto* d = new Doc;
        doc.reset(d);
        d->m_nTemplate = templateNumber;
        d->m_nModule = 1;
        d->m_entry.nForm = form;
        d->ResetDocument();
        d->m_pDb = Db();
        // The asker is static and refers to this call's `ask`, so it is valid only until CanOpen
        // returns and is exchanged back at once. Returning true stands for a confirmed dialog.
        typename Doc::OpenAsker previous = Doc::SetOpenAsker([&ask](Doc* opened) {
            ask(opened);
            return true;
        });
        const bool opened = d->CanOpen(1);
        Doc::SetOpenAsker(previous);
        EXPECT_TRUE(opened);
        d->LoadFormat();
        d->Refresh();
        d->RefreshReadOnly();
        auto* v = new View;
        view.reset(v);
        v->SetDocument(d);
        v->resize(760, 360);
        v->OnInitialUpdate();
        v->show();
        // Screenshots and key presses need a window that is really on the screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(v));
        KxTest::Pump();
        return d;
    }

    // The amount in the column of identity `id` of the row whose code cell is `code`; NaN when
    // no such row.
    double Amount(int codeId, const QString& code, int id) const
    {
        // The position is looked up from the identity on each call, because columns stand in
        // different places in different formats. The first matching row is taken.
        const int c = doc->FindValueColumn(codeId);
        const int a = doc->FindValueColumn(id);
        for (const QStringList& row : doc->m_rows) {
            if (row.value(c) == code)
                return TextToDouble(row.value(a));
        }
        // NaN equals no number, so a missing row fails the comparison instead of passing for an
        // amount of 0.
        return std::nan("");
    }
    // Asks for the row itself, where Amount could not tell an unlisted account from a wrong sum.
    bool HasRow(int codeId, const QString& code) const
    {
        const int c = doc->FindValueColumn(codeId);
        for (const QStringList& row : doc->m_rows) {
            if (row.value(c) == code)
                return true;
        }
        return false;
    }

    // Declared before the view: members are destroyed in reverse order, so the document outlives
    // the view here too.
    std::unique_ptr<CKxDoc> doc;
    std::unique_ptr<CForthView> view;
    // Shared by Put and PutAux, so that voucher numbers do not repeat within a test.
    int m_rn = 0;
};

#ifdef KX_REPORTS_WITH_CASHIER
// An outflow is stored with the sign -1 and shown as a positive amount in its own row, but counts
// negatively in the heading: 111 has 500, 112 shows 300, and their prefix 11 shows 500 - 300 =
// 200.
TEST_P(LedgerReportsTest, CashFlowStatementSumsItemsByPrefixAndTurnsOutflows)
{
    ICashFlowItems* previous = InstallCashFlowItems();
    // A failed ASSERT leaves the function early; the destructor restores the installed items on
    // that path as well.
    struct CRestore
    {
        ICashFlowItems* items;
        ~CRestore() { SetCashFlowItems(items); }
    } restore{previous};
    ASSERT_TRUE(CashFlowItems()->CreateTable(Db()));
    // The default items are inserted only into an empty table, so that existing items are not
    // doubled.
    if (Db()->CountRecords(QStringLiteral("CashFlow")) == 0) {
        ASSERT_TRUE(CashFlowItems()->InsertDefaultItems(Db()));
    }
    Put("", "20240105", "111", 1, 500, true);
    Put("", "20240106", "112", -1, 300, true);
    // An unreviewed voucher and one after the period stay out.
    Put("", "20240107", "111", 1, 70, true, 0);
    // March lies outside January to February, so the 9 must not appear in 111.
    Put("", "20240305", "111", 1, 9, true);

    auto* sheet = Open<CCashFlowSheetDoc, CForthView>(117, 117, [](CCashFlowSheetDoc* d) {
        d->m_strYear = QStringLiteral("2024");
        d->m_strMonth1 = QStringLiteral("01");
        d->m_strMonth2 = QStringLiteral("02");
    });
    EXPECT_EQ(sheet->m_nTotalRows, 0);
    EXPECT_DOUBLE_EQ(Amount(1, QStringLiteral("11"), 10), 200);
    EXPECT_DOUBLE_EQ(Amount(1, QStringLiteral("111"), 10), 500);
    EXPECT_DOUBLE_EQ(Amount(1, QStringLiteral("112"), 10), 300);
    EXPECT_EQ(sheet->GetPrintVariable(QStringLiteral("#book_time")),
              FormatDateRangeText(QStringLiteral("202401"), QStringLiteral("202402"), QString(), 1));
    KxTest::SaveScreenshot(view.get(), QStringLiteral("cash_flow_statement"));

    // Unreviewed vouchers by the dialog's choice; the days narrow the range to dates.
    auto* wider = Open<CCashFlowSheetDoc, CForthView>(117, 117, [](CCashFlowSheetDoc* d) {
        d->m_strYear = QStringLiteral("2024");
        d->m_strMonth1 = QStringLiteral("01");
        d->m_strMonth2 = QStringLiteral("01");
        // From 6 January on, the 500 of the 5th drops out of 111 and the unreviewed 70 of the 7th
        // comes in, which leaves 70. The 300 of the 6th falls on the first day and still counts.
        d->m_strDay1 = QStringLiteral("06");
        d->m_strDay2 = QStringLiteral("31");
        d->m_bUnreviewed = 1;
    });
    EXPECT_DOUBLE_EQ(Amount(1, QStringLiteral("111"), 10), 70);
    EXPECT_DOUBLE_EQ(Amount(1, QStringLiteral("112"), 10), 300);

    // Regenerating needs the right 41 of the ledger, in the command itself too.
    bool remove = true;
    QString text;
    wider->GetCommandText(ID_LEDGER_REGENERATE, remove, text);
    EXPECT_EQ(text, QStringLiteral("重新生成流量表"));
    EXPECT_FALSE(wider->IsCommandEnabled(ID_LEDGER_REGENERATE));
    // The command reports itself handled although it is disabled, so the return value says nothing
    // about the work; the row count below does.
    EXPECT_TRUE(wider->OnCommand(ID_LEDGER_REGENERATE)); // nothing asked, nothing rebuilt
    // One cash-flow row for each of the four Put calls.
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("CWBOOKC")), 4);
    GrantRights({"0141"});
    EXPECT_TRUE(wider->IsCommandEnabled(ID_LEDGER_REGENERATE));
}
#endif

// The same vouchers are summed twice over: accounts as rows with a column for each unit, then
// units as rows with a column for each account. Both forms need an operator with access to every
// unit.
TEST_P(LedgerReportsTest, BalanceSummaryInBothForms)
{
    AddUnits({{"01", "北京分公司"}, {"02", "上海分公司"}});
    // Every operator may use both units.
    CKxDw units;
    const int opr = units.FindColumn(QStringLiteral("OPR"));
    for (CKxTab& u : State().Units())
        u.TextValue(opr) = QStringLiteral("101");
    Store(Account(1, "1001", "现金"));
    Store(Account(1, "1002", "银行存款"));
    Store(Account(1, "100201", "工行"), "1002");
    CCwPrj payable = Account(1, "2202", "应付账款");
    // A credit account: the 30 posted with the sign -1 below is then shown as a positive 30.
    payable.Direction() = -1;
    Store(payable);
    Store(Account(1, "1403", "原材料"));
    Put("01", "20240105", "1001", 1, 100);
    Put("02", "20240106", "1001", 1, 50);
    Put("01", "20240107", "2202", -1, 30);
    // Posted to the sub-account 100201; the table lists the first level only, so the 20 has to
    // appear in 1002 under unit 02.
    Put("02", "20240108", "100201", 1, 20);
    // Not zero, but too small to be an amount: 1403 is listed among all accounts and is left out
    // once empty rows are removed.
    Put("01", "20240109", "1403", 1, 0.0004);

    const struct
    {
        const char* what;
        int removeEmpty;
        bool listsEmpty;
    } cases[] = {{"every account", 0, true}, {"去掉空行", 1, false}};
    for (const auto& c : cases) {
        auto* summary = Open<CCwYesDoc, CCwYesView>(115, 115, [&c](CCwYesDoc* d) {
            d->m_strYear = QStringLiteral("2024");
            d->m_strMonth = QStringLiteral("01");
            d->m_bRemoveEmpty = c.removeEmpty;
        });
        EXPECT_EQ(summary->m_nMode, 0) << c.what;
        EXPECT_EQ(summary->m_nTotalRows, 0) << c.what;
        // The total column, then a column per unit with the unit code as its formula.
        const int total = summary->FindValueColumn(0);
        ASSERT_GE(total, 0);
        const int code = summary->FindValueColumn(1);
        double sums[3] = {0, 0, 0};
        for (const QStringList& row : summary->m_rows) {
            if (row.value(code) == QStringLiteral("1001")) {
                // The total and the two units stand side by side, so for 1001 the offsets 0, 1 and
                // 2 read 150, 100 and 50.
                for (int k = 0; k < 3; ++k)
                    sums[k] = TextToDouble(row.value(total + k));
            }
            if (row.value(code) == QStringLiteral("2202")) {
                EXPECT_DOUBLE_EQ(TextToDouble(row.value(total)), 30) << c.what;
            }
            if (row.value(code) == QStringLiteral("1002")) {
                EXPECT_DOUBLE_EQ(TextToDouble(row.value(total + 2)), 20) << c.what;
            }
        }
        EXPECT_DOUBLE_EQ(sums[0], 150) << c.what;
        EXPECT_DOUBLE_EQ(sums[1], 100) << c.what;
        EXPECT_DOUBLE_EQ(sums[2], 50) << c.what;
        EXPECT_EQ(HasRow(1, QStringLiteral("1403")), c.listsEmpty) << c.what;
        EXPECT_FALSE(HasRow(1, QStringLiteral("100201"))) << c.what; // first level only
    }
    KxTest::SaveScreenshot(view.get(), QStringLiteral("balance_summary_accounts"));

    // Units by account: the code column hidden, a column per top-level account, totals on;
    // with every unit listed the totals take only the rows of the first row's length.
    AddUnits({{"0101", "海淀"}});
    for (CKxTab& u : State().Units())
        u.TextValue(opr) = QStringLiteral("101");
    // Unit 0101 lies below 01, so its 7 is contained in the row of 01 as well as in its own.
    Put("0101", "20240110", "1001", 1, 7);
    // Template 115 again, but form 116, which turns the table round into mode 1.
    auto* byUnit = Open<CCwYesDoc, CCwYesView>(115, 116, [](CCwYesDoc* d) {
        d->m_strYear = QStringLiteral("2024");
        d->m_strMonth = QStringLiteral("01");
        d->m_bAll = 1;
    });
    EXPECT_EQ(byUnit->m_nMode, 1);
    EXPECT_EQ(byUnit->m_nTotalRows, 1);
    EXPECT_LT(byUnit->FindValueColumn(1), 0);
    QStringList codes;
    // The code has no shown column in this form; it is read from the first cell behind the shown
    // ones.
    for (const QStringList& row : byUnit->m_rows)
        codes.append(row.value(byUnit->m_nShownColumns));
    EXPECT_EQ(codes, QStringList({"01", "0101", "02"}));
    int cash = -1;
    for (int n = 0; n < byUnit->m_nShownColumns; ++n) {
        // A shown column is mapped to its place in the format first; for an account column the
        // formula there is the account's code.
        if (byUnit->m_formulas.value(byUnit->m_columnPositions.value(n)) == QStringLiteral("1001"))
            cash = n;
    }
    ASSERT_GE(cash, 0);
    QList<double> totals(byUnit->m_nShownColumns, 0.0);
    // The row of 01 brings 100 + 7 and the row of 02 brings 50, together 157. The row of 0101 is
    // passed over because its code is longer than that of the first row; adding it would give 164.
    for (int r = 0; r < byUnit->m_rows.size(); ++r)
        view->AddRowToTotals(r, totals);
    EXPECT_DOUBLE_EQ(totals.value(cash), 157); // 01 (with 0101) and 02, not 0101 again
    KxTest::SaveScreenshot(view.get(), QStringLiteral("balance_summary_units"));
    // The tip of a name cell describes the row's unit; a value cell has none.
    QString tip;
    const int nameColumn = byUnit->FindValueColumn(2);
    // Row 2 is the third one, unit 02.
    byUnit->GetCellTip(tip, view.get(), 2, nameColumn, QStringLiteral("TEXT"));
    EXPECT_TRUE(tip.contains(QStringLiteral("上海分公司"))) << tip.toStdString();
    byUnit->GetCellTip(tip, view.get(), 2, cash, QStringLiteral("TEXT"));
    EXPECT_TRUE(tip.isEmpty());

    // Without access to every unit neither form opens.
    State().Units()[1].TextValue(opr) = QStringLiteral("102");
    // The document is opened directly and not through Open, which expects the opening to succeed.
    Prompt().ExpectMessage(QStringLiteral("当前操作员没有全部单位的数据访问权！"));
    CCwYesDoc refused;
    refused.m_nTemplate = 115;
    refused.m_entry.nForm = 116;
    refused.ResetDocument();
    EXPECT_FALSE(refused.CanOpen(1));
}

// Interest is balance times days times rate, with debit and credit balances kept apart. In
// calendar days 100201 holds 1000 for the 31 days of January, a product of 31000, and 0.5 per
// thousand of it is 15.5. The end date 20240201 itself is not counted.
TEST_P(LedgerReportsTest, InterestTableByDaysAndSides)
{
    Store(Account(1, "1002", "银行存款"));
    Store(Account(1, "100201", "工行"), "1002");
    Store(Account(1, "100202", "建行"), "1002");
    Put("", "20240101", "100201", 1, 1000);
    Put("", "20240101", "100202", 1, 1000);
    // 100202 holds 1000 for ten days, a debit product of 10000. From the 11th it stands at -500
    // for 21 days, a credit product of 10500 with 5.25 interest.
    Put("", "20240111", "100202", -1, 1500);

    const struct
    {
        const char* what;
        // With months of 30 days 100201 comes to 30000, and the second stretch of 100202 has 20
        // days in place of 21: 500 times 20 is 10000.
        int thirtyDays;
        int unit;
        // A yearly rate is divided by 360 days: 180 / 360 is 0.5, so the third case has to repeat
        // the results of the first.
        double rate;
        double expected[2][4]; // 100201, 100202: products and interest, debit and credit
    } cases[] = {
        {"calendar days", 0, 0, 0.5, {{31000, 0, 15.5, 0}, {10000, 10500, 5.0, 5.25}}},
        {"equal months", 1, 0, 0.5, {{30000, 0, 15, 0}, {10000, 10000, 5.0, 5.0}}},
        {"an annual rate", 0, 2, 180, {{31000, 0, 15.5, 0}, {10000, 10500, 5.0, 5.25}}},
    };
    for (const auto& c : cases) {
        auto* table = Open<CCwLxDoc, CCwLxView>(108, 108, [&c](CCwLxDoc* d) {
            d->m_strDates[0] = QStringLiteral("20240101");
            d->m_strDates[1] = QStringLiteral("20240201");
            d->m_account.CodeValue() = QStringLiteral("1002");
            d->m_rates[0] = d->m_rates[1] = c.rate;
            d->m_nRateUnit = c.unit;
            d->m_bThirtyDays = c.thirtyDays;
        });
        EXPECT_EQ(table->m_nTotalRows, 1) << c.what;
        EXPECT_EQ(table->GetPrintVariable(QStringLiteral("#book_prg_name")), QStringLiteral("银行存款")) << c.what;
        EXPECT_EQ(table->GetPrintVariable(QStringLiteral("#book_rate_name")),
                  c.unit == 2 ? QStringLiteral("年利率") : QStringLiteral("日利率"))
            << c.what;
        const char* accounts[2] = {"100201", "100202"};
        for (int a = 0; a < 2; ++a) {
            // In the order of the expected values: the debit and credit products, then the debit
            // and credit interest.
            const int ids[4] = {20, 30, 21, 31};
            for (int k = 0; k < 4; ++k) {
                EXPECT_NEAR(Amount(2, QString::fromLatin1(accounts[a]), ids[k]), c.expected[a][k], 1e-9)
                    << c.what << " " << accounts[a] << " column " << ids[k];
            }
        }
    }
    KxTest::SaveScreenshot(view.get(), QStringLiteral("interest_table"));

    // Posting needs the right 12, checked by the command as well.
    auto* lx = static_cast<CCwLxView*>(view.get());
    int made = 0;
    // Replaces the step that would open the voucher dialog, and counts the requests that get
    // through. It refers to the local counter, so the earlier maker is put back below.
    CCwLxView::VoucherMaker previous = CCwLxView::SetVoucherMaker([&made](CCwLxDoc*, const CInterestVoucherRequest& r) {
        EXPECT_EQ(r.dates[1], QStringLiteral("20240201"));
        ++made;
    });
    EXPECT_FALSE(lx->IsCommandEnabled(ID_LEDGER_MAKE_VOUCHER));
    // Handled but without effect while the right is missing: the counter stays at 0.
    EXPECT_TRUE(lx->OnCommand(ID_LEDGER_MAKE_VOUCHER));
    EXPECT_EQ(made, 0);
    GrantRights({"0112"});
    EXPECT_TRUE(lx->IsCommandEnabled(ID_LEDGER_MAKE_VOUCHER));
    EXPECT_TRUE(lx->OnCommand(ID_LEDGER_MAKE_VOUCHER));
    EXPECT_EQ(made, 1);
    CCwLxView::SetVoucherMaker(previous);

    // With every sub-account the totals row goes.
    auto* all = Open<CCwLxDoc, CCwLxView>(108, 108, [](CCwLxDoc* d) {
        d->m_strDates[0] = QStringLiteral("20240101");
        d->m_strDates[1] = QStringLiteral("20240201");
        d->m_account.CodeValue() = QStringLiteral("1002");
        d->m_rates[0] = d->m_rates[1] = 0.5;
        d->m_bAllLevels = 1;
    });
    // The choice of all levels changes the totals row, not the sums: 100201 keeps its 31000.
    EXPECT_EQ(all->m_nTotalRows, 0);
    EXPECT_NEAR(Amount(2, QStringLiteral("100201"), 20), 31000, 1e-9);
}

namespace {

// Stands for the detail book: notes the parameters it was opened with and declines.
class CReportsBookStandIn : public CVrkDoc
{
public:
    // Static, because the document is created by the template's maker and the test holds no
    // pointer to it.
    static QStringList& Opened()
    {
        static QStringList parameters;
        return parameters;
    }
    bool OpenWithParameters(const QStringList& parameters) override
    {
        // Declining after the parameters are noted ends the opening without a format, data or a
        // window.
        Opened() = parameters;
        return false;
    }
};

} // namespace

TEST_P(LedgerReportsTest, InterestTableOpensTheDetailBookOfTheRow)
{
    Store(Account(1, "1002", "银行存款"));
    Store(Account(1, "100201", "工行"), "1002");
    Put("", "20240101", "100201", 1, 1000);
    SetKxTemplateMakers(104, [] { return static_cast<CVrkDoc*>(new CReportsBookStandIn); }, nullptr);
    struct CRestore
    {
        ~CRestore() { SetKxTemplateMakers(104, nullptr, nullptr); }
    } restore;
    // The list outlives a single test, and this one runs once for each back end.
    CReportsBookStandIn::Opened().clear();
    Open<CCwLxDoc, CCwLxView>(108, 108, [](CCwLxDoc* d) {
        d->m_strDates[0] = QStringLiteral("20240101");
        d->m_strDates[1] = QStringLiteral("20240201");
        d->m_account.CodeValue() = QStringLiteral("1002");
        d->m_rates[0] = d->m_rates[1] = 0.5;
    });
    auto* lx = static_cast<CCwLxView*>(view.get());
    // 查账 needs the right 30 of the ledger.
    EXPECT_FALSE(lx->IsCommandEnabled(ID_LEDGER_VIEW_BOOK));
    GrantRights({"0130"});
    // The catalogue takes the operator's rights when it is built.
    for (CKxDataType* module : KxContext().GetModules()) {
        // Only the form modules have this catalogue; the other modules are passed over.
        if (auto* forms = dynamic_cast<CFormDataType*>(module))
            forms->RebuildCatalogue();
    }
    ASSERT_TRUE(lx->IsCommandEnabled(ID_LEDGER_VIEW_BOOK));
    Prompt().ExpectMessage(QStringLiteral("无法打开指定的"));
    EXPECT_TRUE(lx->OnCommand(ID_LEDGER_VIEW_BOOK));
    // Seven parameters, of which only the second is filled, with the account of the current row
    // and not the 1002 the table was opened for.
    EXPECT_EQ(CReportsBookStandIn::Opened(),
              QStringList({QString(), QStringLiteral("100201"), QString(), QString(), QString(), QString(), QString()}));
}

// One dialog is taken through a change of rate unit, two refusals and a final OK, so each refusal
// also has to leave it usable.
TEST_P(LedgerReportsTest, InterestDialogConvertsRatesAndRefusesZero)
{
    Store(Account(1, "1002", "银行存款"));
    CAccountingPeriods periods(Db(), 1);
    const QString first = periods.GetMonthDate(-1, 1, 0);
    // The next line cuts the year out of this text, so its length is made certain first.
    ASSERT_EQ(first.size(), 8);
    const QString dates[2] = {first, first.left(4) + QStringLiteral("0201")};
    // The credit rate of 0 is deliberate: it provokes the first refusal and is replaced by 0.3
    // later.
    const double rates[2] = {0.5, 0};
    // The dialog's unit check asks the application's unit service.
    CKxUnitServiceInstaller units;
    // Declared after the unit service, and therefore destroyed before it.
    CInterestDlg dlg(Db(), 1, dates, QStringLiteral("1002"), rates, 0, 0, 0, 0);
    // An ASSERT inside the script leaves only the script; this flag shows that it ran through to
    // its last step.
    bool checked = false;
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* box = qobject_cast<QComboBox*>(KxFindControl(w, 1000));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(qobject_cast<QLineEdit*>(KxFindControl(w, 1213))->text(), QStringLiteral("银行存款"));
        // 日利率 to 年利率 and back.
        box->setFocus();
        // Two steps lead from index 0 to index 2, and the shown rate is converted to 0.5 * 360 =
        // 180.
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Down);
        EXPECT_EQ(box->currentIndex(), 2);
        EXPECT_DOUBLE_EQ(TextToDouble(qobject_cast<QLineEdit*>(KxFindControl(w, 1206))->text()), 180);
        KxTest::SaveScreenshot(w, QStringLiteral("interest_dialog"));
        QTest::keyClick(box, Qt::Key_Up);
        QTest::keyClick(box, Qt::Key_Up);
        // Going back divides by 360 again and has to give exactly the starting rate.
        EXPECT_DOUBLE_EQ(TextToDouble(qobject_cast<QLineEdit*>(KxFindControl(w, 1206))->text()), 0.5);
        // A credit rate of 0 is refused, whatever the balances.
        Prompt().ExpectMessage(QStringLiteral("日利率是一个千分数，且不得小于或等“0”，请重输!"));
        KxTest::ClickControl(w, IDOK);
        EXPECT_TRUE(w->isVisible());
        // The focus is on the credit rate, the field that has to be corrected.
        EXPECT_EQ(QApplication::focusWidget(), KxFindControl(w, 1209));
        // A missing account as well.
        KxTest::TypeInto(w, 1209, QStringLiteral("0.3"));
        // With the rate in order, the account is the next thing OK objects to.
        KxTest::TypeInto(w, 1210, QStringLiteral("9999"));
        Prompt().ExpectMessage(QStringLiteral("科目不存在，请重输!"));
        KxTest::ClickControl(w, IDOK);
        EXPECT_TRUE(w->isVisible());
        KxTest::TypeInto(w, 1210, QStringLiteral("1002"));
        // Set before the last click, which closes the dialog and ends the script.
        checked = true;
        KxTest::ClickControl(w, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(checked);
    EXPECT_DOUBLE_EQ(dlg.m_rates[1], 0.3);
    EXPECT_EQ(dlg.m_account.CodeValue(), QStringLiteral("1002"));
    EXPECT_EQ(dlg.m_strDates[1], dates[1]);
}

// Checks the lines in memory, before anything is posted: each line of interest is followed by a
// line of the same amount on the counter account with the opposite sign.
TEST_P(LedgerReportsTest, InterestVoucherLinesBalanceOnTheCounterAccount)
{
    Store(Account(1, "1002", "银行存款"));
    Store(Account(1, "100201", "工行"), "1002");
    Store(Account(1, "100202", "建行"), "1002");
    Store(Account(1, "100203", "存货专户", "1"), "1002"); // a special role
    Store(Account(1, "100204", "零星户"), "1002");
    Store(Account(1, "6603", "财务费用"));
    Store(Account(1, "6601", "销售费用", "1"));
    Put("", "20240101", "100201", 1, 1000);
    Put("", "20240101", "100202", 1, 1000);
    Put("", "20240111", "100202", -1, 1500);
    Put("", "20240101", "100203", 1, 1000);
    // One day on 0.01 at 0.5 per thousand is 0.000005. No line may come of it, nor a counter line.
    Put("", "20240131", "100204", 1, 0.01); // interest far below a cent

    CInterestVoucherRequest request;
    request.dates[0] = QStringLiteral("20240101");
    request.dates[1] = QStringLiteral("20240201");
    request.account = QStringLiteral("1002");
    request.rates[0] = request.rates[1] = 0.5;

    const struct
    {
        const char* counter;
        const char* refusal;
    } refused[] = {{"", "请输入利息的对方科目！"},
                   {"9999", "对方科目不存在，请重输!"},
                   {"6601", "对方科目不能是特殊用途科目！"},
                   {"1002", "对方科目应为末级科目！"}};
    // Each counter account is refused for a reason of its own: none given, unknown, of a special
    // role, or not at the lowest level. No line may be left in the list after a refusal.
    for (const auto& r : refused) {
        request.counterAccount = QString::fromLatin1(r.counter);
        QList<CVoucherLine> lines;
        QString message;
        EXPECT_FALSE(BuildInterestVoucherLines(Db(), 1, request, QStringLiteral("101"), lines, &message)) << r.counter;
        EXPECT_EQ(message, QString::fromUtf8(r.refusal));
        EXPECT_TRUE(lines.isEmpty());
    }

    request.counterAccount = QStringLiteral("6603");
    QList<CVoucherLine> lines;
    QString message;
    ASSERT_TRUE(BuildInterestVoucherLines(Db(), 1, request, QStringLiteral("101"), lines, &message)) << message.toStdString();
    QStringList got;
    double balance = 0;
    const QString summary = InterestVoucherSummary(request.dates);
    EXPECT_TRUE(summary.endsWith(QStringLiteral("计息")));
    for (const CVoucherLine& l : lines) {
        got.append(QStringLiteral("%1 %2 %3").arg(l.KNO).arg(l.F).arg(l.MY));
        // Sign times amount, added over all lines: 15.5 - 15.5 + 5 - 5 - 5.25 + 5.25 gives 0.
        balance += l.F * l.MY;
        EXPECT_EQ(l.MRY, summary);
        EXPECT_EQ(l.OPNO, QStringLiteral("101"));
        // A line without an amount would leave the balance at 0, so it has to be looked for
        // separately.
        EXPECT_GE(std::fabs(l.MY), 1e-7);
    }
    EXPECT_NEAR(balance, 0, 1e-9);
    // 100203 is missing although it holds 1000 all month, because of its special role; 100204 is
    // missing because its interest is too small. 100202 appears twice, once for each side.
    EXPECT_EQ(got, QStringList({"100201 1 15.5", "6603 -1 15.5", "100202 1 5", "6603 -1 5", "100202 -1 5.25",
                                "6603 1 5.25"}));
}

// Three runs of the voucher dialog: one that posts, one that finds no interest, and one whose
// write fails in the database. Counts of vouchers and lines around each run show what stayed.
TEST_P(LedgerReportsTest, InterestVoucherPostsBalancedOrNothing)
{
    Store(Account(1, "1001", "现金"));
    Store(Account(1, "1002", "银行存款"));
    Store(Account(1, "100201", "工行"), "1002");
    Store(Account(1, "100202", "建行"), "1002");
    Store(Account(1, "100203", "存货专户", "1"), "1002");
    Store(Account(1, "6603", "财务费用"));
    Put("", "20240101", "100201", 1, 1000);
    Put("", "20240101", "100202", 1, 1000);
    Put("", "20240111", "100202", -1, 1500);
    Put("", "20240101", "100203", 1, 1000);
    GrantRights({"0112"});
    {
        CLedgerBookContext ctx(Db(), 1);
        ASSERT_TRUE(ctx.CreateTemplateTables());
        ASSERT_TRUE(ctx.InitCarryOverFlags());
    }
    // The new voucher needs a class; one is added only where the book has none.
    if (Db()->CountRecords(QStringLiteral("CERCLS")) == 0) {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CERCLS(CNO,NA) Values(?,?)"), QString(),
                                  {QStringLiteral("记"), QStringLiteral("记账")}));
    }
    const QString postingDate = CAccountingPeriods(Db(), 1).GetMonthDate(-1, 1, 0);
    ASSERT_EQ(postingDate.size(), 8);
    // The open year is the periods' year.
    const int previousYear = GetAppEnvironment().m_nPY;
    // The voucher is posted in the open year, which has to be the year of the posting date and not
    // that of the interest period.
    GetAppEnvironment().m_nPY = postingDate.left(4).toInt();
    // Restores the open year on every way out of the test, including a failed ASSERT.
    struct CYear
    {
        int year;
        ~CYear() { GetAppEnvironment().m_nPY = year; }
    } restoreYear{previousYear};
    auto count = [this](const char* table) { return Db()->CountRecords(QString::fromLatin1(table)); };
    const int lines = count("CWBOOK1");

    CInterestVoucherRequest request;
    request.dates[0] = QStringLiteral("20240101");
    request.dates[1] = QStringLiteral("20240201");
    request.account = QStringLiteral("1002");
    request.rates[0] = request.rates[1] = 0.5;
    QString lastMessage;
    // Opens the dialog with the given request and the common posting date, plays the script in it
    // and returns the dialog's result. A script that leaves the dialog open therefore ends in
    // IDCANCEL.
    auto run = [&](const CInterestVoucherRequest& r, const std::function<void(QWidget*)>& script) {
        CInterestVoucherDlg dlg(Db(), 1);
        dlg.m_request = r;
        dlg.m_header.T = postingDate;
        KxTest::WhenModalShown([&script](QWidget* w) {
            script(w);
            // A dialog the script left open is closed, so that a failure cannot hang the test.
            if (w->isVisible())
                KxTest::ClickControl(w, IDCANCEL);
        });
        const int result = dlg.DoModal();
        lastMessage = dlg.m_strMessage;
        return result;
    };

    // Without a counter account OK is refused; with one the voucher balances on it.
    const int answer = run(request, [&](QWidget* w) {
        KxTest::SaveScreenshot(w, QStringLiteral("interest_voucher"));
        Prompt().ExpectMessage(QStringLiteral("请输入利息的对方科目！"));
        KxTest::ClickControl(w, IDOK);
        EXPECT_TRUE(w->isVisible());
        KxTest::TypeInto(w, 1301, QStringLiteral("6603"));
        // The new voucher then opens in its window, which these tests do not install.
        Prompt().ExpectMessage(QStringLiteral("无法创建文档"));
        // The voucher is stored first and its window opened afterwards, so the failure to open one
        // is reported while the result is still IDOK.
        KxTest::ClickControl(w, IDOK);
    });
    EXPECT_EQ(answer, IDOK);
    // Put writes lines without a directory row, so this one belongs to the posted voucher.
    EXPECT_EQ(count("CWDIR1"), 1);
    QStringList got[3];
    // Limited to the posting period; rtrim removes the padding a fixed-width code column may
    // carry, so that the texts compare equal.
    Db()->QueryStringColumns(QStringLiteral("Select rtrim(KNO),F,MY From CWBOOK1 Where TT=? Order By KNO,F"), QString(),
                             {postingDate.left(6)}, got, 3);
    double balance = 0;
    QStringList posted;
    for (int i = 0; i < got[0].size(); ++i) {
        balance += got[1][i].toInt() * got[2][i].toDouble();
        posted.append(got[0][i] + u' ' + got[1][i] + u' ' + QString::number(got[2][i].toDouble()));
        EXPECT_GE(got[2][i].toDouble(), 1e-7);
    }
    EXPECT_NEAR(balance, 0, 1e-9);
    // The counter lines of one side are merged into one.
    EXPECT_EQ(posted, QStringList({"100201 1 15.5", "100202 -1 5.25", "100202 1 5", "6603 -1 20.5", "6603 1 5.25"}));

    // An account without interest posts nothing, not even an empty voucher.
    CInterestVoucherRequest none = request;
    // No line was posted to 1001, so there is no balance to bear interest.
    none.account = QStringLiteral("1001");
    run(none, [&](QWidget* w) {
        KxTest::TypeInto(w, 1301, QStringLiteral("6603"));
        Prompt().ExpectMessage(QStringLiteral("没有生成有效的分录行！"));
        KxTest::ClickControl(w, IDOK);
    });
    EXPECT_EQ(count("CWDIR1"), 1);

    // A write that fails after the directory row leaves no row, no line and no used number.
    CLedgerBookContext numbers(Db(), 1);
    const QString period = postingDate.left(6);
    // Noted before the write that fails and asked for again after it: equal answers mean that the
    // number was not used up.
    const QString next = numbers.GetNewVoucherNumber(true, QString(), period, nullptr);
    const bool sqlite = Db()->GetType() == 0;
    // The trigger rejects each new line, so the directory row is already written when the failure
    // comes and has to be taken back with it. SQLite raises the error in the trigger itself, while
    // PostgreSQL needs a function for it, created first.
    ASSERT_TRUE(sqlite ? Db()->ExecuteNative(QStringLiteral("CREATE TRIGGER kx_lrep_fail BEFORE INSERT ON CWBOOK1 "
                                                             "BEGIN SELECT RAISE(ABORT,'injected'); END"))
                       : Db()->ExecuteNative(QStringLiteral("CREATE FUNCTION kx_lrep_fail() RETURNS trigger AS $$ BEGIN "
                                                            "RAISE EXCEPTION 'injected'; END $$ LANGUAGE plpgsql"))
                             && Db()->ExecuteNative(QStringLiteral("CREATE TRIGGER kx_lrep_fail BEFORE INSERT ON cwbook1 "
                                                                   "FOR EACH ROW EXECUTE FUNCTION kx_lrep_fail()")));
    const int linesBefore = count("CWBOOK1");
    const int answerFailed = run(request, [&](QWidget* w) {
        KxTest::TypeInto(w, 1301, QStringLiteral("6603"));
        // Two texts are expected: the notice about the SQL statement, and the database's own
        // error.
        Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"));
        Prompt().ExpectMessage(QStringLiteral("injected"));
        KxTest::ClickControl(w, IDOK);
        EXPECT_TRUE(w->isVisible());
    });
    // The dialog stayed open after the failure and was closed by the helper, hence IDCANCEL.
    EXPECT_EQ(answerFailed, IDCANCEL);
    // Dropped before the checks, so that a failed one cannot leave the table refusing lines.
    ASSERT_TRUE(Db()->ExecuteNative(sqlite ? QStringLiteral("DROP TRIGGER kx_lrep_fail")
                                           : QStringLiteral("DROP TRIGGER kx_lrep_fail ON cwbook1")));
    EXPECT_EQ(count("CWDIR1"), 1);
    EXPECT_EQ(count("CWBOOK1"), linesBefore);
    EXPECT_EQ(numbers.GetNewVoucherNumber(true, QString(), period, nullptr), next);
    // The first run did add lines, so the equal counts above do not merely compare a table that
    // was never written.
    EXPECT_GT(linesBefore, lines);
}

namespace {

// Prints go into one PDF file per print; the report current at each print is noted.
class CCkSeriesPrintSeam : public IKxPrintSeam
{
public:
    // Installs itself for as long as it lives and gives the earlier seam back in the destructor.
    // The document has to outlive it, since each print reads its current report.
    explicit CCkSeriesPrintSeam(const CCkRptDoc* doc) : m_doc(doc) { m_previous = SetKxPrintSeam(this); }
    ~CCkSeriesPrintSeam() override { SetKxPrintSeam(m_previous); }
    // Counts the dialogs, to tell one question for the whole series from one for each report. A
    // set `cancel` answers as the user's refusal.
    bool PrintDialog(QPrinter&, KxPrintInfo&, QWidget*) override
    {
        ++dialogs;
        return !cancel;
    }
    QString AskOutputFile(QPrinter&, QWidget*) override
    {
        // Noted before the name is formed, so the first file is number 1.
        printed.append(m_doc->m_nCurrent);
        const QString file = KxTest::TempDir() + QStringLiteral("/aux_series_%1.pdf").arg(printed.size());
        // Removes what an earlier run left, so that a file found later was written by this print.
        QFile::remove(file);
        files.append(file);
        return file;
    }
    int dialogs = 0;
    bool cancel = false;
    // Indexes into the series in the order of printing, not numbers of pages.
    QList<int> printed;
    QStringList files;

private:
    const CCkRptDoc* m_doc;
    IKxPrintSeam* m_previous = nullptr;
};

} // namespace

// Adds departments and two expense accounts kept by department to the report tests, with lines in
// January 2024. 302 gets no line and 303 only lines on its sub-items, so an empty item and a
// parent summed from its children are both covered.
class AuxLedgerReportTest : public LedgerReportsTest
{
protected:
    void SetUp() override
    {
        LedgerReportsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Departments (group 3): 303 has a sub-item; two debit accounts keep them.
        Store(Account(-1, "3", "部门"));
        Store(Account(-1, "301", "一车间"), "3");
        Store(Account(-1, "302", "二车间"), "3");
        Store(Account(-1, "303", "三车间"), "3");
        Store(Account(-1, "30301", "一班"), "303");
        Store(Account(-1, "30302", "二班"), "303");
        Store(Account(1, "1001", "现金"));
        Store(Account(1, "6601", "销售费用", "", "3"));
        Store(Account(1, "6602", "管理费用", "", "3"));
        PutAux("6601", "301", 100);
        PutAux("6601", "30301", 50);
        PutAux("6602", "30302", 123456.78);
    }
    // The counterpart of Put for a line with a department; it takes its number from the same
    // counter. Date and period are fixed to January 2024, the period OpenReport asks for.
    void PutAux(const char* code, const char* dept, double my)
    {
        CLedgerBookContext ctx(Db(), 1);
        ctx.m_header.Clear();
        ctx.m_header.T = QStringLiteral("20240110");
        ctx.m_header.TT = QStringLiteral("202401");
        ctx.m_header.CER = QStringLiteral("记%1").arg(++m_rn, 4, 10, QLatin1Char('0'));
        ctx.m_header.MK = 4;
        ctx.m_line.Clear();
        ctx.m_line.KNO = QString::fromLatin1(code);
        ctx.m_line.K[0] = QString::fromLatin1(dept);
        ctx.m_line.F = 1;
        ctx.m_line.MY = my;
        ctx.m_line.DZ = 3;
        ASSERT_TRUE(ctx.InsertLine(m_rn, 1, 0, false));
    }
    // Departments at position 0, then optionally the accounts; the period January 2024.
    CCkRptDoc* OpenReport(bool withAccounts, int unit, const QStringList& series = QStringList())
    {
        // The answers of the open dialog: departments of group 3 come first, then the accounts at
        // position 5 or, with -1, nothing. With a series the lists decide which department each
        // report is restricted to.
        return Open<CCkRptDoc, CCkRptView>(110, 110, [&](CCkRptDoc* d) {
            d->m_strPeriod[0] = d->m_strPeriod[1] = QStringLiteral("202401");
            d->m_columnOrder[0] = 0;
            d->m_groups[0] = 3;
            d->m_columnOrder[1] = withAccounts ? 5 : -1;
            d->m_groups[5] = withAccounts ? 0 : -1;
            d->m_nAmountUnit = unit;
            for (const QString& restrict : series) {
                // Each report of the series adds one entry to all six lists, which keeps them the
                // same length; the restriction itself goes into the second.
                d->m_series[0].append(QString());
                d->m_series[1].append(restrict);
                for (int k = 2; k < 6; ++k)
                    d->m_series[k].append(QString());
            }
        });
    }
    // Row texts: the name cell and the value of each shown value column.
    QStringList Rows() const
    {
        QStringList out;
        const int name = doc->FindValueColumn(30);
        for (const QStringList& row : doc->m_rows) {
            QString text = row.value(name);
            for (int n = 0; n < doc->m_nShownColumns; ++n) {
                // Value columns are those of type 100. The amounts are written with 12 digits,
                // because the default of 6 would turn 123456.78 into 123457.
                if (doc->m_def.aColumns.value(doc->m_columnPositions.value(n)).nType == 100)
                    text += u'|' + QString::number(TextToDouble(row.value(n)), 'g', 12);
            }
            out.append(text);
        }
        return out;
    }
};

// Accounts are listed below the lowest departments only, and a parent shows the sum of its
// children: 三车间 has 50 from 一班 and 123456.78 from 二班. Each level indents the name by two blanks,
// and 二车间, without a line, is missing.
TEST_P(AuxLedgerReportTest, ParentsNestNothingAndTotalsAddLeaves)
{
    auto* report = OpenReport(true, 0);
    // One y() column per debit account with auxiliary accounting.
    QStringList formulas;
    for (const CFormItem& c : report->m_def.aColumns) {
        // The part after the last slash, which names the account the column sums. 1001 keeps no
        // departments and gets no column.
        if (c.nType == 100)
            formulas.append(c.sFormula.section(u'/', -1));
    }
    EXPECT_EQ(formulas, QStringList({"y(6601)", "y(6602)"}));
    EXPECT_EQ(Rows(), QStringList({"一车间|100|0", "  销售费用|100|0", "三车间|50|123456.78", "  一班|50|0",
                                   "    销售费用|50|0", "  二班|0|123456.78", "    管理费用|0|123456.78"}));
    // The code column indents by item level and leaves out the group digit.
    QStringList codes;
    const int codeColumn = report->FindValueColumn(40);
    for (const QStringList& row : report->m_rows) {
        // Account rows have no item code and are skipped. Of 301 the column shows 01, and of 30301
        // it shows 0301 with one blank for its level.
        if (!row.value(codeColumn).isEmpty())
            codes.append(row.value(codeColumn));
    }
    EXPECT_EQ(codes, QStringList({"01", "03", " 0301", " 0302"}));
    // The totals take the leaf rows only.
    QList<double> totals(report->m_nShownColumns, 0.0);
    // The leaves give 100 + 50 = 150 in the first column. With 三车间 counted as well as its 一班 it
    // would be 200.
    for (int r = 0; r < report->m_rows.size(); ++r)
        view->AddRowToTotals(r, totals);
    const int first = report->FindValueColumn(0);
    EXPECT_DOUBLE_EQ(totals.value(first), 150);
    EXPECT_DOUBLE_EQ(totals.value(first + 1), 123456.78);
    KxTest::SaveScreenshot(view.get(), QStringLiteral("aux_ledger_report"));

    // 万元: amounts in ten thousands, shown without decimals.
    OpenReport(false, 4);
    // 123456.78 is 12.345678 ten thousands and is shown as 12; 100 becomes 0.01 and is shown as 0.
    // Its row stays, because the amount behind it is not zero.
    EXPECT_EQ(Rows(), QStringList({"一车间|0|0", "三车间|0|12", "  一班|0|0", "  二班|0|12"}));
    EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#jedw")), QStringLiteral("万元"));
    for (const CFormItem& c : doc->m_def.aColumns) {
        if (c.nType == 100) {
            // The number of decimals is a property of the column, so each value column is checked.
            EXPECT_EQ(c.nMore, 0);
        }
    }
}

// Steps through three reports, each restricted to one department, and then prints them all with a
// single command.
TEST_P(AuxLedgerReportTest, SeriesStepsAndPrintsWhole)
{
    auto* report = OpenReport(false, 0, {"01", "02", "03"});
    auto* ck = static_cast<CCkRptView*>(view.get());
    EXPECT_EQ(report->SeriesLength(), 3);
    // The first report has none before it; the last, further down, has none after it.
    EXPECT_FALSE(ck->IsCommandEnabled(ID_CKRPT_PREVIOUS));
    ASSERT_TRUE(ck->IsCommandEnabled(ID_CKRPT_NEXT));
    bool remove = true;
    QString text;
    report->GetCommandText(ID_CKRPT_NEXT, remove, text);
    EXPECT_EQ(text, QStringLiteral("下一张"));
    // Ctrl+PageDown twice: the third report, the last.
    ck->setFocus();
    // The key goes through the view's own handling, which the command alone would not test.
    QTest::keyClick(ck, Qt::Key_PageDown, Qt::ControlModifier);
    QTest::keyClick(ck, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(report->m_nCurrent, 2);
    // Stepping copies the entry of the series into the restriction of the document, and the rows
    // follow from it.
    EXPECT_EQ(report->m_strRestrict[0], QStringLiteral("03"));
    EXPECT_FALSE(ck->IsCommandEnabled(ID_CKRPT_NEXT));
    EXPECT_EQ(Rows(), QStringList({"三车间|50|123456.78", "  一班|50|0", "  二班|0|123456.78"}));
    QTest::keyClick(ck, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(report->m_nCurrent, 1);
    EXPECT_TRUE(Rows().isEmpty() || Rows() == QStringList({"|0|0"})); // 二车间 has no lines
    QTest::keyClick(ck, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(report->m_nCurrent, 2);

    // Put in place with the third report open, so that the order of printing shows where the
    // series begins.
    CCkSeriesPrintSeam seam(report);
    ck->OnCommand(57607);
    EXPECT_EQ(seam.dialogs, 1);
    // The report on the screen is printed first, then the others from the start: 2, 0, 1. One
    // dialog serves all three, and afterwards the third is current again.
    EXPECT_EQ(seam.printed, QList<int>({2, 0, 1}));
    EXPECT_EQ(report->m_nCurrent, 2);
    for (const QString& file : seam.files)
        EXPECT_GT(QFile(file).size(), 0) << file.toStdString();

    // A cancelled dialog prints nothing and keeps the report.
    seam.cancel = true;
    // Cleared so that anything listed afterwards must come from the cancelled print.
    seam.printed.clear();
    ck->OnCommand(57607);
    EXPECT_TRUE(seam.printed.isEmpty());
    EXPECT_EQ(report->m_nCurrent, 2);
}

// Needs no database and so runs once, not for each back end. The stored answers are a list of 45
// texts, and one of any other length is ignored as a whole.
TEST(AuxLedgerReportChoices, ListsOfAnotherLengthGiveTheDefaults)
{
    CCkRptDoc doc;
    // The default period is the open year with the current month.
    const int year = GetAppEnvironment().m_nPY;
    GetAppEnvironment().m_nPY = 2024;
    // Nothing at all, one text too few and one too many; the 5s of the second list would show in
    // the fields if it were read in part.
    for (const QStringList& stored : {QStringList(), QStringList(44, QStringLiteral("5")), QStringList(46, QString())}) {
        doc.SetOpenTexts(stored);
        EXPECT_EQ(doc.m_columnOrder[0], 0);
        EXPECT_EQ(doc.m_columnOrder[1], -1);
        EXPECT_EQ(doc.m_groups[0], 0);
        EXPECT_EQ(doc.m_groups[5], -1);
        EXPECT_EQ(doc.m_lowestLevel[4], 3);
        EXPECT_EQ(doc.m_skipEmpty[5], 1);
        EXPECT_EQ(doc.m_bBookRecords, 1);
        EXPECT_EQ(doc.m_bReportedRecords, 0);
        EXPECT_EQ(doc.m_bDynamicHeading, 1);
        // Only the year is set by the test; the month comes from the day it runs.
        EXPECT_EQ(doc.m_strPeriod[0], QStringLiteral("2024") + QDate::currentDate().toString(QStringLiteral("MM")));
        EXPECT_EQ(doc.GetOpenTexts().size(), 45);
    }
    GetAppEnvironment().m_nPY = year;
    // A list of the right length is read as it stands.
    QStringList texts = doc.GetOpenTexts();
    // Position 0 holds the first restriction and position 31 the amount unit. Writing the list out
    // again has to give the same texts.
    texts[0] = QStringLiteral("01;02");
    texts[31] = QStringLiteral("4");
    doc.SetOpenTexts(texts);
    EXPECT_EQ(doc.m_strRestrict[0], QStringLiteral("01;02"));
    EXPECT_EQ(doc.m_nAmountUnit, 4);
    EXPECT_EQ(doc.GetOpenTexts(), texts);
}

// First a common heading over level columns, which needs two of them side by side, then the
// placing of the notes above the table.
TEST_P(AuxLedgerReportTest, HeadingOverLevelColumnsAndNotesInTwoColumns)
{
    auto* report = OpenReport(false, 0);
    // The level columns of K0 are ids 1 to 4 (lowest level 3), hidden by default.
    const struct
    {
        const char* what;
        QList<int> shown;
        bool block;
    } cases[] = {
        {"two adjacent levels", {1, 2}, true}, {"one level", {1}, false}, {"a gap between them", {1, 2}, false}};
    for (const auto& c : cases) {
        // A copy for each case, so that the columns shown for one are hidden again for the next.
        CFormDefinition def = report->m_def;
        for (CFormItem& column : def.aColumns) {
            // Adding 100 to the type shows a hidden column: level 1 becomes 101.
            if (c.shown.contains(column.nType))
                column.nType += 100;
        }
        if (!c.block && c.shown.size() == 2) {
            // The shown item-code column moved between the two levels.
            int code = -1;
            int second = -1;
            for (int i = 0; i < def.aColumns.size(); ++i) {
                // 140 is the code column in its shown form, and 102 the second level just made
                // visible.
                if (def.aColumns[i].nType == 140)
                    code = i;
                if (def.aColumns[i].nType == 102)
                    second = i;
            }
            ASSERT_TRUE(code >= 0 && second >= 0);
            // QList::move takes the column out before it counts the target. With the code column
            // standing before both levels, second - 1 then lies exactly between them.
            def.aColumns.move(code, second - 1);
        }
        report->MakeDefaultHeadingBlocks(def);
        int spans = 0;
        for (const CFormItem& b : def.aBlocks) {
            if (b.sFormula == QStringLiteral("科目")) {
                ++spans;
                // Both ends belong to the block, so a difference of 1 means two columns.
                EXPECT_EQ(b.Col2() - b.Col1(), 1) << c.what;
            }
        }
        EXPECT_EQ(spans, c.block ? 1 : 0) << c.what;
    }

    // With a restricted item three notes are listed: the right column begins on the second row,
    // and "报告期" stands on that row.
    auto* restricted = OpenReport(false, 0, {"03"});
    QStringList placed;
    for (const CFormHeadNote& n : restricted->m_def.aNotes) {
        // Row and horizontal place in percent are part of the text, so a note that moved fails
        // like one that is missing.
        if (!n.bIsTail)
            placed.append(QStringLiteral("%1@%2,%3").arg(n.sNote).arg(n.nRow).arg(n.nColPecent));
    }
    EXPECT_EQ(placed, QStringList({"报告期@1,45", "编表单位@0,0", "第1限制科目组@1,0", "金额单位@1,70"}));
    EXPECT_EQ(restricted->GetPrintVariable(QStringLiteral("#fz1_name")), QStringLiteral("三车间"));
    EXPECT_EQ(restricted->GetPrintVariable(QStringLiteral("#fz_grp1_name")), QStringLiteral("部门"));
}

namespace {

// Ticks a check box from the keyboard.
void ReportsToggle(QWidget* dialog, int id)
{
    // Looked up as the common base class, so the helper serves any kind of button. A missing
    // control ends only the helper and not the calling script.
    auto* box = qobject_cast<QAbstractButton*>(KxFindControl(dialog, id));
    ASSERT_NE(box, nullptr) << id;
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
}

} // namespace

// Checks the open dialogs alone, without a document: which controls show, and how ticks come back
// as members after OK.
TEST_P(LedgerReportsTest, OpenDialogsOfTheStatementAndTheSummary)
{
    const QString months[2] = {QStringLiteral("01"), QStringLiteral("01")};
    const QString days[2];
    CCashFlowOpenDlg cashFlow(Db(), QString::number(GetAppEnvironment().m_nPY), months, days, 0, 0);
    KxTest::WhenModalShown([](QWidget* w) {
        // A book without units has no unit row; the end of the range shows with "至".
        EXPECT_FALSE(KxFindControl(w, 2001)->isVisible());
        EXPECT_FALSE(KxFindControl(w, 2011)->isVisible());
        // Switches to a range, which the dialog returns as m_bRange; the tick further down comes
        // back as m_bUnreviewed.
        ReportsToggle(w, 2013);
        EXPECT_TRUE(KxFindControl(w, 2011)->isVisible());
        ReportsToggle(w, 1126);
        KxTest::SaveScreenshot(w, QStringLiteral("cash_flow_open"));
        KxTest::ClickControl(w, IDOK);
    });
    ASSERT_EQ(cashFlow.DoModal(), IDOK);
    EXPECT_EQ(cashFlow.m_bRange, 1);
    EXPECT_EQ(cashFlow.m_bUnreviewed, 1);

    const struct
    {
        int mode;
        const char* name;
        const char* all;
    } modes[] = {{0, "科目余额汇总表", "&Z.所有子目"}, {1, "单位余额汇总表", "&Z.所有单位"}};
    for (const auto& m : modes) {
        CBalanceSummaryOpenDlg dlg(Db(), m.mode, 1, QString::number(GetAppEnvironment().m_nPY), QStringLiteral("01"),
                                   QString(), 0, 0, 0, QString::fromUtf8(m.name));
        KxTest::WhenModalShown([&m](QWidget* w) {
            // One class serves both forms: the mode and the name passed in decide the title and
            // the text of the box for all rows.
            EXPECT_EQ(w->windowTitle(), QStringLiteral("打开") + QString::fromUtf8(m.name));
            EXPECT_EQ(qobject_cast<QCheckBox*>(KxFindControl(w, 1152))->text(), QString::fromUtf8(m.all));
            EXPECT_FALSE(KxFindControl(w, 2001)->isVisible());
            // The only box ticked, so m_bRemoveEmpty has to be 1 and m_bAll still 0; a mix-up of
            // the two would show.
            ReportsToggle(w, 1155);
            KxTest::ClickControl(w, IDOK);
        });
        ASSERT_EQ(dlg.DoModal(), IDOK) << m.mode;
        EXPECT_EQ(dlg.m_bRemoveEmpty, 1) << m.mode;
        EXPECT_EQ(dlg.m_bAll, 0) << m.mode;
    }
}

KX_INSTANTIATE_BACKENDS(LedgerReportsTest);
// Parameterised tests are instantiated by suite name, so the derived fixture needs a line of its
// own for its tests to run.
KX_INSTANTIATE_BACKENDS(AuxLedgerReportTest);

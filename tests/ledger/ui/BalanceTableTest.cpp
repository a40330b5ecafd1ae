// The balance tables: the open dialog's account checks and styles, the rows and totals the
// document makes of the engine's sums, and 查账 from a row, on every back end.

#include "BalanceOpenDlg.h"
#include "CwBookView.h"
#include "CwYeDoc.h"
#include "KxDocTemplate.h"
#include "KxNumber.h"
#include "LedgerSums.h"
#include "SystemTables.h"
#include "UiTestSupport.h"
#include "VoucherRowsFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

// Covers the balance tables from the styles and account checks of the open dialog to the rows,
// totals and key handling of the document and its view. Some tests feed the document hand-made
// sums to pin down signs and sides, and one goes from voucher lines through the engine to the
// screen. The fixture points the shared context at the test database and replaces the document
// opener with a recorder, and both are put back afterwards. A document must be made before it is
// filled or shown, and its view must go before it does.
TEST(BalanceStyles, OfferedByTheAccountingModes)
{
    EXPECT_EQ(BalanceStyleChoices(0), QList<int>({0}));
    EXPECT_EQ(BalanceStyleChoices(1), QList<int>({0, 1, 2}));
    EXPECT_EQ(BalanceStyleChoices(2), QList<int>({0, 3, 4}));
    // Modes combine: 3 offers the styles of 1 and of 2 and adds style 5, which neither has alone.
    EXPECT_EQ(BalanceStyleChoices(3), QList<int>({0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(BalanceStyleText(0), QStringLiteral("0 金额式"));
    EXPECT_EQ(BalanceStyleText(5), QStringLiteral("5 数量复币式"));
}

class BalanceTableTest : public VoucherRowsTest
{
protected:
    void SetUp() override
    {
        VoucherRowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(CSystemTables::CreateTables(Db()));
        // The balances read the period sums the ledger keeps beside its lines.
        InstallLedgerSums();
        ASSERT_TRUE(EnsureBookSums(Db(), 1));
        // The context is shared by the whole program, so the former database is kept for TearDown.
        m_previousDb = KxContext().GetDatabase();
        KxContext().SetDatabase(Db());
        CCwPrj payable = Account(1, "2202", "应付账款");
        // A credit account, marked -1 before it is stored; the test of the representative's
        // direction reads this back.
        payable.Direction() = -1;
        Store(payable);
        CCwPrj supplier = Account(1, "220201", "甲供应商");
        supplier.Direction() = -1;
        Store(supplier, "2202");
        Store(Account(1, "113101", "本地"), "1131");
        // Only notes what would be opened, as template/form:parameters, and reports success. It
        // captures this fixture, so it must be taken out before the fixture is destroyed.
        m_previousOpener = CCwBookView::SetDocumentOpener([this](int t, int form, const QStringList& parameters) {
            opened.append(QStringLiteral("%1/%2:%3").arg(t).arg(form).arg(parameters.join(u',')));
            return true;
        });
    }
    void TearDown() override
    {
        // The view was given a plain pointer to the document, so it is destroyed first.
        view.reset();
        doc.reset();
        // Still -1 when SetUp stopped early; then nothing was replaced and there is nothing to put
        // back.
        if (m_previousDb != reinterpret_cast<CKxDatabase*>(-1)) {
            CCwBookView::SetDocumentOpener(m_previousOpener);
            KxContext().SetDatabase(m_previousDb);
        }
        VoucherRowsTest::TearDown();
    }

    // A document of form 106 or 107 with the format of `style`, without its dialog.
    void Make(int form, int style, const char* account = "")
    {
        // An old view would be left pointing at the document that is replaced next.
        view.reset();
        doc = std::make_unique<CCwYeDoc>();
        doc->m_pTemplate = &docTemplate;
        doc->m_nTemplate = 106;
        doc->m_entry.nForm = form;
        doc->m_nModule = 1;
        doc->m_pDb = Db();
        // Comes before the style and accounts are set, so that the values passed to Make win over
        // loaded ones.
        doc->LoadOpenParams();
        doc->m_nStyle = style;
        doc->m_account.CodeValue() = QString::fromUtf8(account);
        doc->m_representative.CodeValue() = QString::fromUtf8(account);
        // Called last, when form, style and account are in place for it to use.
        doc->LoadFormat();
    }
    void Show()
    {
        doc->Rebuild();
        view = std::make_unique<CCwYeView>();
        view->SetDocument(doc.get());
        view->resize(900, 360);
        view->OnInitialUpdate();
        view->show();
        // Waits until the window is really on screen; the activation and focus after it are needed
        // for key presses to arrive.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        QApplication::setActiveWindow(view.get());
        view->setFocus();
        KxTest::Pump();
    }
    // Amounts are signed, debit positive and credit negative, while f is the account's own
    // direction. Missing auxiliary codes become empty strings.
    static CBalanceSumRow SumRow(const char* code, int f, double opening, double closing, int auxSlot = -1,
                                 QStringList aux = QStringList())
    {
        CBalanceSumRow row;
        row.key.KNO = QString::fromUtf8(code);
        row.key.F = f;
        for (int k = 0; k < 5; ++k)
            row.key.K[k] = aux.value(k);
        row.name = QString::fromUtf8(code);
        row.auxSlot = auxSlot;
        row.values[CBalanceSumRow::Opening][CBalanceSumRow::Amount] = opening;
        row.values[CBalanceSumRow::Closing][CBalanceSumRow::Amount] = closing;
        return row;
    }
    // A row or column that does not exist gives an empty string, so callers check the row count
    // first.
    QString Cell(int row, int id) const { return doc->m_rows.value(row).value(doc->FindValueColumn(id)); }
    QList<double> Totals()
    {
        // One sum per shown column, starting at zero; the document decides which rows and cells
        // count.
        QList<double> sums(doc->m_nShownColumns, 0.0);
        for (const QStringList& row : doc->m_rows)
            doc->AddRowToTotals(row, sums);
        return sums;
    }

    QStringList opened;
    // Declared before the document that points to it, so it is destroyed after it.
    CKxDocTemplate docTemplate{307, nullptr, nullptr, 106, false};
    std::unique_ptr<CCwYeDoc> doc;
    std::unique_ptr<CCwYeView> view;

private:
    // The value -1 means not replaced yet; null would not do, as it could be a real former
    // setting.
    CKxDatabase* m_previousDb = reinterpret_cast<CKxDatabase*>(-1);
    CCwBookView::DocumentOpener m_previousOpener;
};

TEST_P(BalanceTableTest, AccountListsOfOneLevelAndOneParent)
{
    // All codes of a list must be on one level and under one parent. 1001 and 100201 fail on the
    // level, while 100201 and 113101 share a level but have the parents 1002 and 1131.
    const struct
    {
        int kind;
        const char* root;
        const char* text;
        const char* message; // empty: accepted
    } cases[] = {
        {0, "", "1001;1002", ""},
        {0, "", "100201;100202", ""},
        {0, "", "1001;100201", "<100201>不是同级科目！"},
        {0, "", "100201;113101", "科目<113101>与<100201>不同父科目！"},
        {0, "", "9999", "科目不存在！"},
        {0, "", "100209", "科目不存在！"}, // under an existing parent
        {0, "", "1001;9999", "科目<9999>不存在！"},
        {3, "1131", "1001", "不是往来客户根科目1131、或其类组科目！"},
        {3, "1131", "113101", ""},
    };
    for (const auto& c : cases) {
        QString text = QString::fromUtf8(c.text);
        CCwPrj representative(1);
        int family = 0;
        QString message;
        const bool ok = CBalanceOpenDlg::CheckAccounts(Db(), 1, c.kind, QString::fromUtf8(c.root), text, representative,
                                                       &family, &message);
        // The expected message decides both checks: an empty one means the list must be accepted.
        EXPECT_EQ(ok, c.message[0] == 0) << c.text;
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.text;
    }
    // A single code is taken with its family; several give their first account to follow.
    QString text = QStringLiteral("2202");
    CCwPrj representative(1);
    int family = 0;
    ASSERT_TRUE(CBalanceOpenDlg::CheckAccounts(Db(), 1, 0, QString(), text, representative, &family, nullptr));
    EXPECT_EQ(family, 2);
    // The representative was built with the ledger number only, so -1 must come from the stored
    // account.
    EXPECT_EQ(representative.Direction(), -1);
}

TEST_P(BalanceTableTest, DialogOffersTheStylesOfTheAccountsAndRefusesOtherLevels)
{
    const QString aux[5];
    const QString months[2] = {QStringLiteral("01"), QStringLiteral("03")};
    const QString days[2];
    CBalanceOpenDlg dialog(Db(), 0, 1, QStringLiteral("1001"), aux, QStringLiteral("2008"), months, days, 5, 0, 0, 0);
    QStringList styles;
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* box = qobject_cast<QComboBox*>(KxFindControl(w, 1158));
        // Without the box the list stays empty and the comparison of styles below fails, rather
        // than the test crashing.
        for (int i = 0; box && i < box->count(); ++i)
            styles << box->itemText(i);
        KxTest::SaveScreenshot(w, QStringLiteral("balance_open_dialog"));
        // Both attempts happen in one run of the dialog: the first OK is refused and leaves it
        // open, the second closes it.
        KxTest::TypeInto(w, 1155, QStringLiteral("1001;100201"));
        Prompt().ExpectMessage(QStringLiteral("<100201>不是同级科目！"), IDOK);
        KxTest::ClickControl(w, IDOK);
        KxTest::Pump();
        EXPECT_TRUE(w->isVisible()) << "a refused check keeps the dialog open";
        KxTest::TypeInto(w, 1155, QStringLiteral("1001;1002"));
        KxTest::ClickControl(w, IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(styles, QStringList({QStringLiteral("0 金额式")}));
    EXPECT_EQ(dialog.m_nStyle, 0) << "a saved style 5 falls back to 0";
    EXPECT_EQ(dialog.m_account.CodeValue(), QStringLiteral("1001;1002"));
    // The text keeps both codes, while the first one alone stands for the list.
    EXPECT_EQ(dialog.m_representative.CodeValue(), QStringLiteral("1001"));
}

TEST_P(BalanceTableTest, BalanceTableSidesByAmountThenQuantity)
{
    Make(106, 2);
    CBalanceSumRow row = SumRow("1001", 1, 0, 0);
    // The closing amount is 0, so the quantity picks the side: -5 is a credit and shows as 5
    // without its sign. The other row has an amount of 30, which settles its side as debit.
    row.values[CBalanceSumRow::Closing][CBalanceSumRow::Quantity] = -5;
    CBalanceSumRow debit = SumRow("1002", 1, 0, 30);
    doc->FillRows({row, debit});
    ASSERT_EQ(doc->m_rows.size(), 2);
    EXPECT_EQ(Cell(0, 35), QStringLiteral("5")) << "贷余(数量)";
    EXPECT_TRUE(Cell(0, 30).isEmpty()) << "借余(数量)";
    EXPECT_EQ(Cell(1, 34), QStringLiteral("30")) << "借余(金额)";
    EXPECT_EQ(doc->FindValueColumn(14), -1) << "the balance table shows no opening";
}

TEST_P(BalanceTableTest, TurnoverTotalsNetInTheRepresentativeDirection)
{
    Make(107, 0, "2202");
    // Make sets only the code of the representative, so its direction is given here; the totals
    // depend on it.
    doc->m_representative.Direction() = -1;
    // The parent 2202 (left out of the totals), its leaf and a debit account, then an item of
    // group 5 under an account whose group-3 code is long.
    doc->FillRows({SumRow("2202", -1, -100, -150), SumRow("220201", -1, -100, -150), SumRow("1001", 1, 50, 20),
                   SumRow("1131", 1, 0, 0, 1, {QStringLiteral("301"), QStringLiteral("501")})});
    ASSERT_EQ(doc->m_rows.size(), 4);
    // A row is judged by the one after it: 2202 is followed by 220201 and so is no leaf, while the
    // last row has no successor.
    EXPECT_EQ(doc->HiddenCell(0, CCwYeDoc::CELL_LEAF), QStringLiteral("0"));
    EXPECT_EQ(doc->HiddenCell(1, CCwYeDoc::CELL_LEAF), QStringLiteral("1"));
    EXPECT_EQ(doc->HiddenCell(3, CCwYeDoc::CELL_LEAF), QStringLiteral("1")) << "the last row is a leaf";
    EXPECT_EQ(Cell(1, 14), QStringLiteral("100")) << "a credit opening shows positive";
    EXPECT_EQ(Cell(1, 29), QStringLiteral("150"));
    EXPECT_EQ(Cell(3, 1), QStringLiteral("    01")) << "indented by its level and the long code before it";
    const QList<double> sums = Totals();
    EXPECT_DOUBLE_EQ(sums.value(doc->FindValueColumn(14)), 50) << "(100 credit - 50 debit) on the credit side";
    // The same way for the closing: 150 credit less 20 debit. Counting the parent 2202 as well
    // would give 280.
    EXPECT_DOUBLE_EQ(sums.value(doc->FindValueColumn(29)), 130);
}

TEST_P(BalanceTableTest, RowsFromTheEngineAndTheirBook)
{
    // The two lines form one balanced voucher, 50 debit to 1001 and 50 credit to 5101, in a month
    // inside the range 01 to 03 set below.
    Row(1, RowSpec{"200802", "20080210", "记0001", "1001", 1, 50});
    Row(1, RowSpec{"200802", "20080210", "记0001", "5101", -1, 50});
    Make(107, 0, "1001");
    doc->m_strYear = QStringLiteral("2008");
    doc->m_strMonths[0] = QStringLiteral("01");
    doc->m_strMonths[1] = QStringLiteral("03");
    doc->LoadData();
    ASSERT_GE(doc->m_rows.size(), 1);
    EXPECT_EQ(doc->HiddenCell(0, CCwYeDoc::CELL_KEY), QStringLiteral("1001"));
    // Compared as a number, so the way the cell writes its decimals does not matter.
    EXPECT_EQ(TextToDouble(Cell(0, 19)), 50) << "借发(金额)";
    // No opening was entered, so the closing equals the month's debit of 50.
    EXPECT_EQ(TextToDouble(Cell(0, 29)), 50) << "期末(金额)";
    Show();
    KxTest::SaveScreenshot(view.get(), QStringLiteral("balance_turnover_table"));
    // F2 acts on the current cell, so the row of 1001 is made current first.
    view->SetCurrentCell(0, 0, QStringLiteral("TEXT"));
    QTest::keyClick(view.get(), Qt::Key_F2);
    KxTest::Pump();
    ASSERT_EQ(opened.size(), 1);
    // Seven parameters joined by commas, of which only the second, the account of the row, is
    // filled.
    EXPECT_EQ(opened[0], QStringLiteral("104/104:,1001,,,,,"));
}

KX_INSTANTIATE_BACKENDS(BalanceTableTest);

// 会计与出纳对账单 and its open dialog 774, driven offscreen by keys and clicks on every back
// end: the statement's groups under the unit chosen in the dialog, the only-differences flag,
// the dialog's refusals, and the look-ups into the voucher window and the cashier's journal.

#include "CwBookView.h"
#include "CwXmDeshDlg.h"
#include "CwXmDeshDoc.h"
#include "DropDownTree.h"
#include "FormDataType.h"
#include "KxCommandEvent.h"
#include "KxDocTemplate.h"
#include "KxTemplateMakers.h"
#include "KxTreeCtrl.h"
#include "KxUnitChoiceDlg.h"
#include "KxUnitServices.h"
#include "LedgerSums.h"
#include "SystemTables.h"
#include "UiTestSupport.h"
#include "VoucherRowsFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include <functional>

// Checks a month's statement that sets accounting book 1 beside cashier book 2, voucher number by
// voucher number. SetUp points the global database, the current unit and the document opener at
// the test's own data, and TearDown undoes that. The usual path is PutMay, which fills both books,
// then Open, which builds a document, answers the modal dialog through a callback and, if it was
// accepted, loads the rows and shows a view on them. The tests then read the document's rows, the
// view's menu, or the list opened, where the replaced opener records a look-up instead of showing
// a window.
class CashierReconciliationWindowTest : public VoucherRowsTest
{
protected:
    void SetUp() override
    {
        VoucherRowsTest::SetUp();
        // A skip or fatal failure in the base only returns from the base's own SetUp, so it has to
        // be asked for here, before Db() is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(CSystemTables::CreateTables(Db()));
        InstallLedgerSums();
        ASSERT_TRUE(EnsureBookSums(Db(), 1));
        ASSERT_TRUE(EnsureBookSums(Db(), 2));
        // Saved before the switch, because TearDown takes a changed m_previousDb as the sign that
        // the context was really replaced.
        m_previousDb = KxContext().GetDatabase();
        KxContext().SetDatabase(Db());
        // The dialog is only given a month, so the year comes from here: May becomes 200505.
        GetAppEnvironment().m_nPY = 2005;
        m_units = std::make_unique<CKxUnitServiceInstaller>();
        AddUnits({{"01", "一分公司"}, {"02", "二分公司"}});
        // The operator may see unit 01 only.
        const int opr = CKxDw().FindColumn(QStringLiteral("OPR"));
        for (CKxTab& u : State().Units())
            u.TextValue(opr) = u.CodeValue() == QStringLiteral("01") ? QStringLiteral("101") : QStringLiteral("999");
        SetCurrentUnit(QString());
        // The look-up tests depend on 0130 and 0210, the catalogue entry on 0216; later
        // GrantRights calls leave some of them out to see what goes away.
        GrantRights({"0130", "0210", "0216"});
        // A sub-account of 1001, so that a voucher line booked below the reconciled account must
        // still be counted in it (50 of 记0003).
        Store(Account(1, "100101", "备用金"), "1001");
        // Look-ups end up here as template/form:parameters, and returning true tells the caller
        // that a document was opened. The lambda holds this, so it must be taken out again before
        // the fixture is destroyed.
        m_previousOpener = CCwBookView::SetDocumentOpener([this](int t, int form, const QStringList& parameters) {
            opened.append(QStringLiteral("%1/%2:%3").arg(t).arg(form).arg(parameters.join(u',')));
            return true;
        });
    }
    void TearDown() override
    {
        // The view holds a plain pointer to the document and therefore goes first.
        view.reset();
        doc.reset();
        // Still the marker value if SetUp returned early; then nothing global was replaced and
        // there is nothing to put back.
        if (m_previousDb != reinterpret_cast<CKxDatabase*>(-1)) {
            CCwBookView::SetDocumentOpener(m_previousOpener);
            KxContext().SetDatabase(m_previousDb);
            SetCurrentUnit(QString());
        }
        m_units.reset();
        VoucherRowsTest::TearDown();
    }

    // One line of `book` on day `date` (yyyymmdd) of unit `unit`.
    void Put(int book, const char* unit, const char* date, const char* number, const char* code, int f, double my,
             const char* summary, int rn = 0)
    {
        // A named local, so that the pointer given to RowSpec stays valid until Row has run.
        const std::string period = std::string(date).substr(0, 6);
        RowSpec r{period.c_str(), date, number, code, f, my, summary};
        r.hdo = unit;
        Row(book, r, rn);
    }
    // An opening balance is a row without period, day or number, marked by ye "0"; f is fixed at
    // 1, so the balance is a debit for a positive amount.
    void YearBegin(int book, const char* code, double my)
    {
        RowSpec r{"", "", "", code, 1, my};
        r.ye = "0";
        Row(book, r);
    }
    // A month of both books: the numbers 记0001 (equal), 记0002 (nets to nothing on the
    // accounting side), 记0003 (three accounting lines, one cashier line) and 记0009 (the
    // cashier's only); unit 02's line must not show.
    void PutMay()
    {
        YearBegin(1, "1001", 1000);
        YearBegin(2, "101", 900);
        Put(1, "01", "20050503", "记0001", "1001", 1, 80, "提现");
        Put(1, "01", "20050504", "记0002", "1001", 1, 100, "收回", 0);
        Put(1, "01", "20050504", "记0002", "1001", -1, 100, "冲回", 1);
        Put(1, "01", "20050510", "记0003", "1001", 1, 100, "甲", 1);
        Put(1, "01", "20050510", "记0003", "100101", 1, 50, "乙", 2);
        // This line has no unit at all and still belongs to the group under unit 01: 100+50-30
        // gives the 120 that the cashier booked.
        Put(1, "", "20050510", "记0003", "1001", -1, 30, "丙", 3);
        Put(1, "02", "20050511", "记0005", "1001", 1, 500, "他单位");
        // Uses the number 记0001 again in June; pairing by number alone, without the month, would
        // turn May's 80 into 81.
        Put(1, "01", "20050601", "记0001", "1001", 1, 1, "下月");
        Put(2, "01", "20050503", "记0001", "101", 1, 80, "提现");
        // The cashier's day is the 12th, the accountant's the 10th, so the pair is only found if
        // the day plays no part in it.
        Put(2, "01", "20050512", "记0003", "101", 1, 120, "收款");
        Put(2, "01", "20050531", "记0009", "101", -1, 7, "付款");
    }

    // Fills dialog 774 as the operator does: the two codes, May, and the unit of that row under
    // "全部" in the unit tree (01, 02; -1 leaves the selector as it is).
    static void Fill(CCwXmDeshDlg* d, const char* book, const char* cash, int unit = 0)
    {
        // Typed keys go to the focused widget of the active window, so the dialog has to be active
        // first.
        QApplication::setActiveWindow(d);
        KxTest::TypeInto(d, 1001, QString::fromLatin1(book));
        KxTest::TypeInto(d, 1005, QString::fromLatin1(cash));
        auto* month = d->Item<QComboBox>(1004);
        month->setFocus();
        // Four steps lead to May only from the first entry, January.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(month, Qt::Key_Down);
        if (unit >= 0) {
            CDropDownTree* selector = d->m_pUnitSelector;
            // The tree is used as the operator would: it is dropped down, a child of the root is
            // made current, and Return takes the choice over and not merely the highlight.
            selector->ShowDropDown();
            QTreeWidgetItem* root = selector->GetTree()->topLevelItem(0);
            selector->GetTree()->setCurrentItem(root->child(unit));
            QTest::keyClick(selector->GetTree(), Qt::Key_Return);
        }
        KxTest::Pump();
    }

    // Opens the statement; `drive` answers dialog 774 and must close it.
    bool Open(const std::function<void(CCwXmDeshDlg*)>& drive)
    {
        // The old view must be gone before the next line destroys the document it points to.
        view.reset();
        doc = std::make_unique<CCwXmDeshDoc>();
        doc->m_pTemplate = &docTemplate;
        doc->m_nTemplate = 131;
        doc->m_entry.nForm = 131;
        doc->m_nModule = 2;
        doc->ResetDocument();
        // Registered before CanOpen, because CanOpen runs the dialog modally and does not return
        // until it is closed. Capturing by reference is fine for that reason: drive is still alive
        // when the callback runs.
        KxTest::WhenModalShown([&](QWidget* w) {
            auto* d = qobject_cast<CCwXmDeshDlg*>(w);
            if (!d) {
                ADD_FAILURE() << "not dialog 774";
                // An unexpected window is closed as well as reported, since CanOpen would
                // otherwise wait for it forever.
                w->close();
                return;
            }
            drive(d);
        });
        // Cancelled or refused: doc stays for the caller to inspect, but there is no view.
        if (!doc->CanOpen(1))
            return false;
        // The view is attached only after the format, the data and the rows built from them are in
        // place.
        doc->LoadFormat();
        doc->LoadData();
        doc->Rebuild();
        view = std::make_unique<CCwXmDeshView>();
        view->SetDocument(doc.get());
        view->resize(1000, 420);
        view->OnInitialUpdate();
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        KxTest::Pump();
        return true;
    }
    static void PressOk(CCwXmDeshDlg* d)
    {
        KxTest::ClickControl(d, IDOK);
        KxTest::Pump();
    }

    // The rows as "number|summary|dir|amount|day|cash summary|cash dir|cash amount".
    QStringList Rows() const
    {
        QStringList texts;
        // Value ids, not column positions: 1 to 4 are the accounting side, 11 to 14 the cashier's.
        // FindValueColumn translates them, and QStringList::value yields an empty text for a
        // position outside the row.
        const int ids[] = {1, 2, 3, 4, 11, 12, 13, 14};
        for (const QStringList& row : doc->m_rows) {
            QStringList cells;
            for (int id : ids)
                cells << row.value(doc->FindValueColumn(id));
            texts << cells.join(u'|');
        }
        return texts;
    }
    // Finds the heading row of a group, since its detail rows have an empty number; -1 if the
    // number is not in the statement.
    int RowOf(const QString& number) const
    {
        for (int r = 0; r < doc->m_rows.size(); ++r) {
            if (doc->VoucherNumber(r) == number)
                return r;
        }
        return -1;
    }
    // The context menu's item of that caption, as the operator sees it on the current row.
    bool MenuOffers(const QString& caption)
    {
        QMenu menu;
        view->FillContextMenu(&menu);
        for (QAction* a : menu.actions()) {
            if (a->text() == caption)
                return a->isEnabled();
        }
        ADD_FAILURE() << "no menu item " << caption.toStdString();
        return false;
    }

    // Declared before doc, which keeps a pointer to it, so that it is destroyed after doc.
    CKxDocTemplate docTemplate{307, nullptr, nullptr, 131, false};
    std::unique_ptr<CCwXmDeshDoc> doc;
    std::unique_ptr<CCwXmDeshView> view;
    QStringList opened;

private:
    // A marker no real database has; null would not do, because null may be the very value that
    // has to be restored.
    CKxDatabase* m_previousDb = reinterpret_cast<CKxDatabase*>(-1);
    std::unique_ptr<CKxUnitServiceInstaller> m_units;
    CCwBookView::DocumentOpener m_previousOpener;
};

TEST_P(CashierReconciliationWindowTest, PairsTheBooksByVoucherNumberUnderTheChosenUnit)
{
    PutMay();
    // A cheap fingerprint of both books, the row count of one and the signed sum of the other,
    // compared again at the end.
    const QString checksum = Column(QStringLiteral("Select Count(*) From CWBOOK1")) + u'/'
                             + Column(QStringLiteral("Select sum(F*MY) From CWBOOK2"));
    ASSERT_TRUE(Open([](CCwXmDeshDlg* d) {
        Fill(d, "1001", "101");
        EXPECT_EQ(d->Item<QLineEdit>(1002)->text(), QStringLiteral("现金"));
        KxTest::SaveScreenshot(d, QStringLiteral("cashier_reconciliation_dialog"));
        PressOk(d);
    }));
    EXPECT_EQ(doc->GetUnitCode(), QStringLiteral("01")) << "the statement keeps the unit chosen";
    EXPECT_EQ(GetCurrentUnitCode(), QString()) << "the application keeps its own";
    EXPECT_EQ(doc->MonthCode(), QStringLiteral("200505"));
    // A group of one line shows that line's own summary; with several lines the heading gives
    // their count and net amount, and the lines follow below. 记0002 nets to 100-100 = 0 and so has
    // the direction 平 and no cashier side, while 记0009 has nothing but a cashier side.
    EXPECT_EQ(Rows(), (QStringList{
                          QStringLiteral("|  期初余额|借|1000||  期初余额|借|900"),
                          QStringLiteral("记0001|提现|借|80|03|提现|借|80"),
                          QStringLiteral("记0002|共2条记录|平|0||||"),
                          QStringLiteral("|收回|借|100||||"),
                          QStringLiteral("|冲回|贷|100||||"),
                          QStringLiteral("记0003|共3条记录|借|120|12|收款|借|120"),
                          QStringLiteral("|甲|借|100||||"),
                          QStringLiteral("|乙|借|50||||"),
                          QStringLiteral("|丙|贷|30||||"),
                          QStringLiteral("记0009||||31|付款|贷|7"),
                          QStringLiteral("|  期末余额|借|1200||  期末余额|借|1093"),
                      }));
    // For a paired group the date kept is the cashier's, the 12th, not the accountant's 10th.
    EXPECT_EQ(doc->HiddenDate(RowOf(QStringLiteral("记0003"))), QStringLiteral("20050512"));
    EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#book_time")), QStringLiteral("2005年05月"));
    EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#book_other_code")), QStringLiteral("101"));
    KxTest::SaveScreenshot(view.get(), QStringLiteral("cashier_reconciliation_statement"));

    // Refresh reads the books again under the statement's unit.
    Put(2, "01", "20050520", "记0010", "101", 1, 3, "补记");
    view->OnCommand(ID_KX_REFRESH);
    // The eleven rows were 0 to 10 with the closing balance last; the new number sorts after 记0009
    // in row 9, takes row 10 and pushes the balance to 11.
    EXPECT_EQ(RowOf(QStringLiteral("记0010")), 10);
    EXPECT_EQ(GetCurrentUnitCode(), QString());
    // The test's own extra row has to go before the fingerprint is compared.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CWBOOK2 Where CER='记0010'")));
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From CWBOOK1")) + u'/'
                  + Column(QStringLiteral("Select sum(F*MY) From CWBOOK2")),
              checksum)
        << "the statement writes nothing";
}

TEST_P(CashierReconciliationWindowTest, OnlyDifferencesDropsTheGroupsThatAgree)
{
    PutMay();
    ASSERT_TRUE(Open([](CCwXmDeshDlg* d) {
        Fill(d, "1001", "101");
        // Turns on the only-differences flag, which comes back as the last of the open modes, "1".
        KxTest::ClickControl(d, 1009);
        PressOk(d);
    }));
    QStringList numbers;
    for (int r = 0; r < doc->m_rows.size(); ++r) {
        if (!doc->VoucherNumber(r).isEmpty())
            numbers << doc->VoucherNumber(r);
    }
    // 记0001 and 记0003 agree (three accounting lines netting to the cashier's one).
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("记0002"), QStringLiteral("记0009")}));
    // Opening balance, 记0002 with its two details, 记0009 and closing balance make six.
    EXPECT_EQ(doc->m_rows.size(), 6) << "the details of 记0002 and the balance rows stay";
    EXPECT_EQ(docTemplate.m_openModes,
              (QStringList{QStringLiteral("2005"), QStringLiteral("05"), QStringLiteral("1001"), QStringLiteral("101"),
                           QStringLiteral("1")}))
        << "the choices start the next opening";
}

TEST_P(CashierReconciliationWindowTest, DialogRefusesWhatCannotBeReconciled)
{
    // A focus of -1 means that no particular control is expected to have the focus after the
    // refusal; a unit of -1 leaves the selector on all units, which is what that case is about.
    const struct
    {
        const char* name;
        const char* book;
        const char* cash;
        int unit;
        QString message;
        int focus;
    } cases[] = {
        {"unknown accounting account", "9999", "101", 0, QStringLiteral("科目不存在！"), 1001},
        {"accounting account with auxiliary groups", "1131", "101", 0,
         QStringLiteral("带辅助核算的科目不能在这里对账！"), 1001},
        {"unknown cashier account", "1001", "999", 0, QStringLiteral("科目不存在！"), 1005},
        {"cashier account with auxiliary groups", "1001", "103", 0,
         QStringLiteral("带辅助核算的科目不能在这里对账！"), 1005},
        {"all units", "1001", "101", -1, QStringLiteral("这不是一个末级单位！"), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool stayed = false;
        QWidget* focus = nullptr;
        QWidget* expected = nullptr;
        EXPECT_FALSE(Open([&](CCwXmDeshDlg* d) {
            Fill(d, c.book, c.cash, c.unit);
            // The expectation has to be set before the click, since the message appears while OK
            // is being handled.
            Prompt().ExpectMessage(c.message);
            PressOk(d);
            // Read inside the callback, while the refused dialog still exists; the checks after
            // Open use only these copies.
            stayed = d->isVisible();
            focus = d->focusWidget();
            // Without an expected control the focus is compared with itself, so that check passes
            // by design.
            expected = c.focus > 0 ? d->GetDlgItem(c.focus) : focus;
            if (c.focus == 1001)
                KxTest::SaveScreenshot(d, QStringLiteral("cashier_reconciliation_refused"));
            // A refusal leaves the modal loop running; Cancel ends it and makes Open return false.
            KxTest::ClickControl(d, IDCANCEL);
        }));
        Prompt().Verify();
        EXPECT_TRUE(stayed) << "the dialog stays open";
        EXPECT_EQ(focus, expected);
        EXPECT_EQ(GetCurrentUnitCode(), QString()) << "the application's unit comes back";
    }
    // Accounts with sub-accounts are taken as they are.
    EXPECT_TRUE(Open([](CCwXmDeshDlg* d) {
        Fill(d, "1002", "102");
        PressOk(d);
    }));
    EXPECT_EQ(GetCurrentUnitCode(), QString()) << "the application's unit after every opening, cancelled or not";
}

TEST_P(CashierReconciliationWindowTest, WithoutTheDoubleEntryLedgerNothingOpens)
{
    // The module list belongs to the global context, so the module is added again at the end. The
    // checks between are EXPECTs, which do not leave the test early.
    KxContext().RemoveModule(m_zw.get());
    doc = std::make_unique<CCwXmDeshDoc>();
    doc->m_pTemplate = &docTemplate;
    doc->m_nModule = 2;
    doc->ResetDocument();
    Prompt().ExpectMessage(QStringLiteral("没有复式账模块！"));
    // No callback waits for a dialog here: the refusal has to come before one is shown.
    EXPECT_FALSE(doc->CanOpen(1));
    KxContext().AddModule(m_zw.get());
}

TEST_P(CashierReconciliationWindowTest, LooksUpTheVoucherAndTheCashiersJournal)
{
    PutMay();
    ASSERT_TRUE(Open([](CCwXmDeshDlg* d) {
        Fill(d, "1001", "101");
        PressOk(d);
    }));
    const int group = RowOf(QStringLiteral("记0003"));
    // -1 must not reach SetCurrentCell as a row.
    ASSERT_GE(group, 0);
    view->SetCurrentCell(group, 0, QStringLiteral("TEXT"));
    ASSERT_TRUE(MenuOffers(QStringLiteral("查凭证")));
    ASSERT_TRUE(MenuOffers(QStringLiteral("查单式账")));
    view->OnCommand(43044);
    view->OnCommand(43029);
    // The voucher window gets month, number and unit; the journal gets first and last month, the
    // cashier account and the unit. Both take the statement's unit 01, although the application's
    // own is empty.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("101/101:200505_记0003_01"),
                                   QStringLiteral("121/121:200505,200505,101,01")}));
    EXPECT_EQ(GetCurrentUnitCode(), QString());

    // A detail row has no voucher number; the accounting-only group no cashier date.
    view->SetCurrentCell(group + 1, 0, QStringLiteral("TEXT"));
    EXPECT_FALSE(MenuOffers(QStringLiteral("查凭证")));
    view->SetCurrentCell(RowOf(QStringLiteral("记0002")), 0, QStringLiteral("TEXT"));
    EXPECT_FALSE(MenuOffers(QStringLiteral("查单式账")));

    // The rights are asked again when the command runs.
    view->SetCurrentCell(group, 0, QStringLiteral("TEXT"));
    // Replaces the whole set of rights while the statement stays open.
    GrantRights({"0216"});
    EXPECT_FALSE(MenuOffers(QStringLiteral("查凭证")));
    EXPECT_FALSE(MenuOffers(QStringLiteral("查单式账")));
    // Sent directly, past the disabled menu items, so the command itself has to refuse; the list
    // keeps its two earlier entries.
    view->OnCommand(43044);
    view->OnCommand(43029);
    EXPECT_EQ(opened.size(), 2);
}

TEST_P(CashierReconciliationWindowTest, OpensFromTheSingleEntryLedgersTreeUnderItsRight)
{
    PutMay();
    InstallCashierReconciliationWindow();
    m_xm->RebuildCatalogue();
    CFormEntry entry;
    ASSERT_TRUE(CFormDataType::FindFormEntry(entry, 131, 131));
    EXPECT_EQ(entry.sName, QStringLiteral("会计与出纳对账单"));
    EXPECT_TRUE(entry.bHasRight);
    CKxDocTemplate* statements = CFormDataType::FindDocTemplate(131);
    ASSERT_NE(statements, nullptr);
    // OpenFormEntry shows the dialog itself, so the answer must be waiting beforehand.
    KxTest::WhenModalShown([](QWidget* w) {
        auto* d = qobject_cast<CCwXmDeshDlg*>(w);
        ASSERT_NE(d, nullptr);
        Fill(d, "1001", "101");
        PressOk(d);
    });
    // A document, not the fixture's list of the same name, which it hides here. The template
    // creates it, so it is closed through OnCloseDocument and not held in doc.
    CVrkDoc* opened = statements->OpenFormEntry(entry, 1, true);
    ASSERT_NE(opened, nullptr);
    auto* statement = dynamic_cast<CCwXmDeshDoc*>(opened);
    ASSERT_NE(statement, nullptr);
    EXPECT_EQ(statement->m_rows.size(), 11);
    EXPECT_EQ(statement->GetUnitCode(), QStringLiteral("01"));
    EXPECT_EQ(GetCurrentUnitCode(), QString());
    opened->OnCloseDocument();
    KxTest::Pump();
    // Takes back the registration made for 131, which is global and would be seen by later tests.
    SetKxTemplateMakers(131, nullptr, nullptr);

    GrantRights({"0130", "0210"});
    m_xm->RebuildCatalogue();
    // Passes whether the entry is gone or merely lacks its right; the order of the two matters,
    // because entry is filled only when it is found.
    EXPECT_FALSE(CFormDataType::FindFormEntry(entry, 131, 131) && entry.bHasRight)
        << "the entry needs right 16 of the single-entry ledger";
}

// A TEST_P runs only once it is instantiated; this gives each test above one run per back end.
KX_INSTANTIATE_BACKENDS(CashierReconciliationWindowTest);

// The voucher summary table: vouchers chosen in the directory totalled by account, with the
// header's range and counts, drilling down into sub-accounts and back up, offscreen, on every
// back end.

#include "CwpzSumDoc.h"
#include "GridChildFrm.h"
#include "KxClock.h"
#include "KxDocTemplate.h"
#include "KxLayout.h"
#include "SystemTables.h"
#include "UiTestSupport.h"
#include "VoucherDirDlg.h"
#include "VoucherRowsFixture.h"

#include <QApplication>
#include <QTest>

// Fixture that seeds book 1 with two balanced vouchers, opens the summary on chosen keys and reads
// the result back as text. SetUp points the shared context at the test database, Open drives the
// modal directory and creates the document, Rows and View give the tests its totals and its
// commands. TearDown closes the documents first and only then hands the context its former
// database.
class VoucherSummaryTest : public VoucherRowsTest
{
protected:
    void SetUp() override
    {
        VoucherRowsTest::SetUp();
        // A fatal failure or skip in the base SetUp only returns from that function, so it is
        // tested here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Kept for TearDown. The field starts as -1 because null may be a genuine earlier value
        // that has to be put back.
        m_previousDb = KxContext().GetDatabase();
        KxContext().SetDatabase(Db());
        // The grid reads its fonts, widths and page settings from the system tables.
        ASSERT_TRUE(CSystemTables::CreateTables(Db()));
        // The single child of 1131 lets the first test check an account that has a sub-account and
        // still cannot be drilled into.
        Store(Account(1, "113101", "甲客户"), "1131");
        // 记0001: 工行一户 100 against income; 记0002: 工行二户 30 and cash 20 against income.
        Dir(1, "200805", "记0001", "20080510", "", 2);
        // Side 1 is debit and -1 credit, so this voucher gives 1002 a debit of 100 and 5101 a
        // credit of 100.
        Row(1, {"200805", "20080510", "记0001", "10020101", 1, 100});
        Row(1, {"200805", "20080510", "记0001", "5101", -1, 100}, 1);
        // The last arguments of the two Dir calls, 2 and 1, make the 3 that the first test expects
        // from #fjsu.
        Dir(1, "200805", "记0002", "20080511", "", 1);
        Row(1, {"200805", "20080511", "记0002", "10020102", 1, 30});
        Row(1, {"200805", "20080511", "记0002", "1001", 1, 20}, 1);
        Row(1, {"200805", "20080511", "记0002", "5101", -1, 50}, 2);
    }
    void TearDown() override
    {
        // The template is null when the test was skipped or never called Open.
        if (m_window)
            m_window->CloseAllDocuments();
        m_window.reset();
        // Still -1 when SetUp stopped early; the context was not changed then and is left as it
        // is.
        if (m_previousDb != reinterpret_cast<CKxDatabase*>(-1))
            KxContext().SetDatabase(m_previousDb);
        VoucherRowsTest::TearDown();
    }

    // Opens the summary through its template, choosing `keys` in the directory; null when the
    // window did not open.
    CCwpzSumDoc* Open(const QStringList& keys)
    {
        m_window = std::make_unique<CKxDocTemplate>(307, [] { return static_cast<CVrkDoc*>(new CCwpzSumDoc); },
                                                    CGridChildFrm::Factory<CCwpzSumView>(), 102, false);
        m_window->m_nModule = 1;
        // The first directory starts on the current month.
        KxClock::Scoped clock(QDateTime(QDate(2008, 5, 20), QTime(9, 0)));
        // Registered before OpenFormEntry, which runs the directory as a modal dialog and returns
        // only when that is closed.
        KxTest::WhenModalShown([keys](QWidget* w) {
            auto* dlg = qobject_cast<CVoucherDirDlg*>(w);
            ASSERT_NE(dlg, nullptr);
            EXPECT_TRUE(KxFindControl(dlg, 1205)->isHidden()) << "no New from the summary";
            // An empty choice stands for cancelling, which makes Open return null.
            if (keys.isEmpty()) {
                KxTest::ClickControl(dlg, IDCANCEL);
                return;
            }
            dlg->List()->setFocus();
            dlg->List()->SelectKeys(keys);
            QTest::keyClick(dlg->List(), Qt::Key_Return);
            // Return should have closed the dialog. If it is still up, the rows on offer are
            // reported and the dialog is rejected, so that the test fails instead of hanging in
            // the modal loop.
            if (dlg->isVisible()) {
                QStringList shown;
                for (int r = 0; r < dlg->List()->GetRowCount(); ++r)
                    shown << dlg->List()->GetItemText(r, 0);
                ADD_FAILURE() << "the directory did not take the choice: " << shown.join(u' ').toStdString() << " "
                              << dlg->GetOpenParams().value(0).toStdString();
                dlg->reject();
            }
        });
        CFormEntry entry;
        entry.nForm = 0;
        entry.sName = QStringLiteral("记账凭证汇总表");
        auto* doc = dynamic_cast<CCwpzSumDoc*>(m_window->OpenFormEntry(entry, 1, true));
        if (doc) {
            // Set only when a document opened; after a cancelled directory the field keeps its
            // earlier value.
            m_frame = dynamic_cast<CGridChildFrm*>(doc->m_pFrame);
            if (m_frame) {
                m_frame->resize(720, 400);
                m_frame->show();
                EXPECT_TRUE(QTest::qWaitForWindowExposed(m_frame));
                KxTest::Pump();
            }
        }
        return doc;
    }
    // Turns each row into "code name debit/credit", such as "1001 现金 20/0". Columns are looked up
    // by id, and value() gives an empty string for a missing one, so a lost column shows up as a
    // failed comparison and not as a crash.
    static QStringList Rows(CCwpzSumDoc* doc)
    {
        QStringList rows;
        for (int r = 0; r < doc->m_rows.size(); ++r) {
            const QStringList& row = doc->m_rows.at(r);
            rows << row.value(doc->Column(CCwpzSumDoc::COL_SUM_CODE)) + u' '
                        + row.value(doc->Column(CCwpzSumDoc::COL_SUM_NAME)) + u' '
                        + row.value(doc->Column(CCwpzSumDoc::COL_SUM_DEBIT)) + u'/'
                        + row.value(doc->Column(CCwpzSumDoc::COL_SUM_CREDIT));
        }
        return rows;
    }
    CCwpzSumView* View() const { return m_frame ? qobject_cast<CCwpzSumView*>(m_frame->GetView()) : nullptr; }

    std::unique_ptr<CKxDocTemplate> m_window;
    // Borrowed from the open document; it is no longer valid once the documents are closed.
    CGridChildFrm* m_frame = nullptr;
    CKxDatabase* m_previousDb = reinterpret_cast<CKxDatabase*>(-1);
};

// The lines are booked on the lowest accounts and come back on the first level: 1002 gets 100 from
// 10020101 and 30 from 10020102, 5101 gets 100 + 50 = 150.
TEST_P(VoucherSummaryTest, TotalsTheChosenVouchersByAccountAndDrillsDown)
{
    CCwpzSumDoc* doc = Open({QStringLiteral("05_记0001"), QStringLiteral("05_记0002")});
    ASSERT_NE(doc, nullptr);
    // Debit lines add to the debit total only, credit lines to the credit total only.
    EXPECT_EQ(Rows(doc), (QStringList{"1001 现金 20/0", "1002 银行存款 130/0", "5101 收入 0/150"}));
    EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#pzh0")), QStringLiteral("200805_记0001"));
    EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#pzh1")), QStringLiteral("200805_记0002"));
    EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#pzsu")), QStringLiteral("2"));
    EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#fjsu")), QStringLiteral("3"));
    KxTest::SaveScreenshot(m_frame, QStringLiteral("voucher_summary"));

    CCwpzSumView* view = View();
    ASSERT_NE(view, nullptr);
    // Cash has no sub-accounts, 1131 only one: neither can be drilled into.
    EXPECT_FALSE(doc->CanDrillInto(QStringLiteral("1001")));
    EXPECT_FALSE(doc->CanDrillInto(QStringLiteral("1131")));
    EXPECT_FALSE(view->IsCommandEnabled(ID_CW_SUM_UP));
    // Row 1 is 1002, the account with two levels below it.
    view->SetCurrentCell(1, 0, QStringLiteral("TEXT"));
    ASSERT_TRUE(view->IsCommandEnabled(ID_CW_SUM_DOWN));
    view->OnCommand(ID_CW_SUM_DOWN);
    EXPECT_EQ(Rows(doc), QStringList{QStringLiteral("100201 工行 130/0")});
    view->SetCurrentCell(0, 0, QStringLiteral("TEXT"));
    view->OnCommand(ID_CW_SUM_DOWN);
    EXPECT_EQ(Rows(doc), (QStringList{"10020101 工行一户 100/0", "10020102 工行二户 30/0"}));
    KxTest::SaveScreenshot(m_frame, QStringLiteral("voucher_summary_drilled"));

    // Back up, level by level, each time on the row that was drilled into.
    view->OnCommand(ID_CW_SUM_UP);
    EXPECT_EQ(Rows(doc), QStringList{QStringLiteral("100201 工行 130/0")});
    view->OnCommand(ID_CW_SUM_UP);
    EXPECT_EQ(Rows(doc).size(), 3);
    // Row 1 is 1002 again; at the top level there is nothing further up, so the command is
    // disabled.
    EXPECT_EQ(view->m_cur.nRow, 1);
    EXPECT_FALSE(view->IsCommandEnabled(ID_CW_SUM_UP));
}

TEST_P(VoucherSummaryTest, OneVoucherGivesOneKeyAndNoChoiceOpensNothing)
{
    CCwpzSumDoc* doc = Open({QStringLiteral("05_记0002")});
    ASSERT_NE(doc, nullptr);
    // With a single voucher the first and the last key of the range are the same.
    EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#pzh0")), doc->GetPrintVariable(QStringLiteral("#pzh1")));
    EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#pzsu")), QStringLiteral("1"));
    m_window->CloseAllDocuments();
    // Open leaves m_frame alone when nothing opens, so the pointer to the closed frame is cleared
    // by hand.
    m_frame = nullptr;
    EXPECT_EQ(Open({}), nullptr);
}

KX_INSTANTIATE_BACKENDS(VoucherSummaryTest);

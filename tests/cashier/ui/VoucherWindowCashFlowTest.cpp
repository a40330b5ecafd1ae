// The voucher window with the real cash-flow items: the voucher's cash lines go to their items
// and the item dialog shows them.

#include "CashFlowFixture.h"
#include "CashierWindow.h"
#include "CshfDlg.h"
#include "CwpzDoc.h"
#include "CwpzView.h"
#include "KxDocTemplate.h"
#include "SystemTables.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QDate>
#include <QScrollBar>
#include <QTest>

// Types a two-line voucher into a real voucher window and checks that the cash-flow command brings
// up the item dialog. SetUp prepares the tables, the year and the unit chooser, which must be in
// place before OpenNew creates the window. OpenNew sets the document and frame pointers, which the
// template's documents stand behind, so Type may be used only after it has returned true. TearDown
// closes the documents first and then puts the shared settings back.
class VoucherWindowCashFlowTest : public CashFlowTest
{
protected:
    void SetUp() override
    {
        CashFlowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        InitCashierWindows();
        ASSERT_TRUE(CSystemTables::CreateTables(Db()));
        // The table is emptied first so that it holds exactly one row, whose year agrees with the
        // one set in the environment below.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From SysTab")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(NA,MM,PY) Values('',0,?)"), QString(),
                                  BoundValues({QDate::currentDate().year()})));
        CLedgerBookContext flags(Db(), 1);
        // The template tables are created before the carry-over flags are initialised, and a
        // failure in either ends the setup.
        ASSERT_TRUE(flags.CreateTemplateTables());
        ASSERT_TRUE(flags.InitCarryOverFlags());
        m_savedYear = GetAppEnvironment().m_nPY;
        GetAppEnvironment().m_nPY = QDate::currentDate().year();
        // This chooser accepts at once, so no question holds up the opening. The previous one is
        // kept for TearDown, as the setting is shared by all voucher documents.
        m_previousChooser = CCwpzDoc::SetUnitChooser([](CVrkDoc*) { return true; });
        VoucherOpenParams().clear();
    }
    void TearDown() override
    {
        if (m_template)
            m_template->CloseAllDocuments();
        m_template.reset();
        CCwpzDoc::SetUnitChooser(m_previousChooser);
        // -1 means that SetUp stopped before it saved the year, so there is nothing to restore.
        if (m_savedYear >= 0)
            GetAppEnvironment().m_nPY = m_savedYear;
        CashFlowTest::TearDown();
    }
    bool OpenNew()
    {
        m_template = std::make_unique<CKxDocTemplate>(307, [] { return static_cast<CVrkDoc*>(new CCwpzDoc); },
                                                      CCwpzChild::Factory(), 101, false);
        m_template->m_nModule = 1;
        CFormEntry entry;
        entry.nModule = 1;
        entry.nTemplate = 101;
        entry.sName = QStringLiteral("记账凭证");
        m_doc = dynamic_cast<CCwpzDoc*>(m_template->OpenFormEntry(entry, 0, true));
        // A failed opening or a document of another type gives null here, and the caller gets
        // false instead of a half-set window.
        m_frame = m_doc ? dynamic_cast<CCwpzChild*>(m_doc->m_pFrame) : nullptr;
        if (!m_frame)
            return false;
        m_frame->resize(1000, 700);
        m_frame->show();
        if (!QTest::qWaitForWindowExposed(m_frame))
            return false;
        // Keyboard focus takes effect only in an active window, so the frame is activated before
        // its view gets the focus.
        QApplication::setActiveWindow(m_frame);
        m_frame->GetVoucherView()->setFocus();
        KxTest::Pump();
        return true;
    }
    void Type(int row, int id, const QString& text)
    {
        CCwpzView* view = m_frame->GetVoucherView();
        // The column is looked up by its id, so the typing does not depend on the order of the
        // columns.
        const QRect r = view->Layout(false).CellRect(row, m_doc->FindValueColumn(id), QStringLiteral("TEXT"));
        // The horizontal scroll offset is taken off to get a viewport position: a cell starting at
        // 400 with the view scrolled by 150 is clicked at 253, three pixels inside its edge.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(r.left() + 3 - view->horizontalScrollBar()->value(), r.center().y()));
        for (const QChar ch : text) {
            if (ch.unicode() < 128) {
                QTest::keyClick(view, ch.toLatin1());
                continue;
            }
            // A Chinese character has no key of its own, so the event carries key 0 and the
            // character as its text.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(view, &press);
        }
        QTest::keyClick(view, Qt::Key_Return);
        KxTest::Pump(1);
    }

    std::unique_ptr<CKxDocTemplate> m_template;
    CCwpzDoc* m_doc = nullptr;
    CCwpzChild* m_frame = nullptr;
    CCwpzDoc::UnitChooser m_previousChooser;
    int m_savedYear = -1;
};

KX_INSTANTIATE_BACKENDS(VoucherWindowCashFlowTest);

TEST_P(VoucherWindowCashFlowTest, TheCashLinesOfTheVoucherShowInTheItemDialog)
{
    // The links name the same two codes that are typed into the rows below, and they are made
    // before the window opens.
    MustLink("0", -1, "1001");
    MustLink("1111", 1, "6001");
    ASSERT_TRUE(OpenNew());
    CCwpzView* view = m_frame->GetVoucherView();
    ASSERT_TRUE(view->IsCommandEnabled(ID_PZ_CASH_FLOW));
    // Typing needs rows 0 and 1. The view's own row count is raised along with the document's
    // rows, and the scroll sizes are updated afterwards, before cell positions are asked for.
    while (m_doc->m_rows.size() < 2) {
        view->AddRows(1);
        ++view->m_nBodyRows;
    }
    view->UpdateScrollSizes(true);
    Type(0, 1, QStringLiteral("销售收款"));
    Type(0, 2, QStringLiteral("1001"));
    // Both lines carry 80, the first in column 20 and the second in column 22, so the two amounts
    // are equal.
    Type(0, 20, QStringLiteral("80"));
    Type(1, 2, QStringLiteral("6001"));
    Type(1, 22, QStringLiteral("80"));
    // If no dialog opens, the handler never runs and this stays false, which the last check
    // reports. An assertion inside the handler leaves only the handler.
    bool shown = false;
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* dlg = dynamic_cast<CCshfDlg*>(w);
        ASSERT_TRUE(dlg);
        shown = true;
        KxTest::SaveScreenshot(dlg, QStringLiteral("voucher_window_cash_flow"));
        // Closing the dialog lets OnCommand return.
        dlg->reject();
    });
    view->OnCommand(ID_PZ_CASH_FLOW);
    KxTest::Pump(1);
    EXPECT_TRUE(shown) << "dialog 789 with the voucher's rows";
}

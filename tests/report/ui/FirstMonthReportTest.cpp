// The report at the end of the first month: on the book kept through the ledger's windows, a
// new balance sheet typed in the report window with ledger figures that name no period,
// calculated before it is saved, printed to PDF and read back; every figure is the ledger's.

#include "BbDataType.h"
#include "FirstMonthBook.h"
#include "KxClock.h"
#include "KxNumber.h"
#include "KxbbChildFrm.h"
#include "KxbbDoc.h"
#include "KxbbView.h"
#include "MonthEnd.h"
#include "OperatingEnvironment.h"
#include "PrintTestSupport.h"
#include "ReportCatalogue.h"
#include "ReportTables.h"
#include "UiTestSupport.h"

#include <QAction>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

namespace {

class FirstMonthReportTest : public FirstMonthBookTest
{
protected:
    void SetUp() override
    {
        FirstMonthBookTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        GrantRights({"0014", "0101", "0102", "0103", "0105", "0112", "0113", "0115", "0130", "0140", "0301", "0302",
                     "0303", "0304", "0305"});
        InitReportLayer();
        m_module.m_nType = kReportModule;
        KxContext().AddModule(&m_module);
        m_savedMonth = GetAppEnvironment().m_nMM;
    }
    void TearDown() override
    {
        m_frame.reset();
        m_report.reset();
        GetAppEnvironment().m_nMM = m_savedMonth;
        KxContext().RemoveModule(&m_module);
        FirstMonthBookTest::TearDown();
    }

    CKxbbView* ReportView() const { return m_frame->ViewAt(0, 0); }
    void Go(int col, int row)
    {
        const QRect cell = ReportView()->GetScreenCellRect(col, row);
        QTest::mouseClick(ReportView()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        KxTest::Pump(1);
        ASSERT_EQ(m_report->sheet.nCurCol, col);
        ASSERT_EQ(m_report->sheet.nCurRow, row);
    }
    // Chinese text comes through the input method, as a user's does.
    void TypeText(int col, int row, const QString& text)
    {
        Go(col, row);
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(ReportView(), &commit);
        QTest::keyClick(ReportView(), Qt::Key_Down);
        KxTest::Pump(1);
    }
    // The fetch formula of a cell typed in its dialog (Ctrl+Enter) and tried there first; the
    // value the trial shows.
    QString TypeFormula(int col, int row, const QString& formula)
    {
        Go(col, row);
        QString tried;
        KxTest::WhenModalShown([&](QWidget* dlg) {
            auto* edit = qobject_cast<QPlainTextEdit*>(KxFindControl(dlg, 1045));
            if (!edit)
                return;
            edit->setFocus();
            QTest::keyClicks(edit, formula);
            KxTest::ClickControl(dlg, 1098);
            if (auto* result = qobject_cast<QLineEdit*>(KxFindControl(dlg, 1097)))
                tried = result->text();
            KxTest::ClickControl(dlg, IDOK);
        });
        QTest::keyClick(ReportView(), Qt::Key_Return, Qt::ControlModifier);
        KxTest::Pump(1);
        return tried;
    }
    // The ledger's balance of the accounts beginning with `code` at the start (year-begin
    // rows) or at the end of January, debit minus credit.
    double LedgerBalance(const char* code, bool atEnd)
    {
        return m_book.QueryDoubleAndCount(QStringLiteral("Sum(MY*F) From CWBOOK1 Where KNO Like '")
                                          + QString::fromLatin1(code) + QStringLiteral("%'")
                                          + (atEnd ? QString() : QStringLiteral(" And YE='0'")));
    }

    // An amount as shown, with its thousands separators.
    static double Amount(QString text) { return TextToDouble(text.remove(QLatin1Char(','))); }

    CBbDataType m_module;
    std::unique_ptr<CKxbbDoc> m_report;
    std::unique_ptr<CKxbbChildFrm> m_frame;
    int m_savedMonth = 0;
};

TEST_P(FirstMonthReportTest, ABalanceSheetWithoutPeriodsPrintsTheLedgersBalances)
{
    const KxClock::Scoped clock(QDateTime(QDate(2026, 1, 20), QTime(10, 0)));
    KeepJanuary();
    if (HasFatalFailure())
        return;
    // The book opens on its first month not yet closed.
    GetAppEnvironment().m_nMM = ReadClosedMonths(&m_book);
    ASSERT_EQ(GetAppEnvironment().m_nMM, 0);

    // A new report of four columns and five rows: a new report's fixed parts keep the first
    // column, the title and heading rows, the last column and the last row around the figures.
    m_report = std::make_unique<CKxbbDoc>();
    ASSERT_TRUE(m_report->OnNewDocument());
    m_report->InsertRowsCols(0, 0, 4, 5);
    m_report->sheet.nCurCol = m_report->sheet.nCurRow = 0;
    m_frame = std::make_unique<CKxbbChildFrm>(m_report.get());
    m_frame->resize(900, 500);
    m_frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
    QApplication::setActiveWindow(m_frame.get());
    ReportView()->setFocus();
    KxTest::Pump();

    TypeText(0, 0, QStringLiteral("资产负债表"));
    TypeText(0, 1, QStringLiteral("项目"));
    TypeText(1, 1, QStringLiteral("年初数"));
    TypeText(2, 1, QStringLiteral("期末数"));
    TypeText(0, 2, QStringLiteral("货币资金"));
    TypeText(0, 3, QStringLiteral("实收资本"));
    TypeText(0, 4, QStringLiteral("单位：元"));
    struct Figure
    {
        int col, row;
        const char* formula;
        double expected;
    } figures[] = {
        {1, 2, "yc(\"1001;1002\")", LedgerBalance("1001", false) + LedgerBalance("1002", false)},
        {2, 2, "y(\"1001;1002\")", LedgerBalance("1001", true) + LedgerBalance("1002", true)},
        {1, 3, "ydc(\"4001\")", -LedgerBalance("4001", false)},
        {2, 3, "yd(\"4001\")", -LedgerBalance("4001", true)},
    };
    // The ledger itself: 3,000 of cash and capital at the start, 53,000 of each at the end.
    EXPECT_DOUBLE_EQ(figures[0].expected, 3000);
    EXPECT_DOUBLE_EQ(figures[1].expected, 53000);
    EXPECT_DOUBLE_EQ(figures[3].expected, 53000);
    // The trial in the formula dialog takes the same month as the calculation.
    for (const Figure& f : figures)
        EXPECT_EQ(Amount(TypeFormula(f.col, f.row, QString::fromLatin1(f.formula))), f.expected) << f.formula;
    KxTest::SaveScreenshot(m_frame.get(), QStringLiteral("first_month_report_typed"));

    // Calculated from the context menu before it is saved.
    std::unique_ptr<QMenu> menu(ReportView()->BuildContextMenu());
    QAction* calculate = nullptr;
    for (QAction* a : menu->actions())
        if (a->data().toInt() == KxbbCmd::Calculate)
            calculate = a;
    ASSERT_NE(calculate, nullptr);
    ASSERT_TRUE(calculate->isEnabled());
    KxTest::WhenModalShown([](QWidget* dlg) {
        KxTest::ClickControl(dlg, 1049);
        KxTest::SaveScreenshot(dlg, QStringLiteral("first_month_report_calculation"));
        KxTest::ClickControl(dlg, 1049);
    });
    calculate->trigger();
    KxTest::Pump();
    menu.reset();
    for (const Figure& f : figures)
        EXPECT_EQ(Amount(m_report->GetCellText(f.col, f.row, 0)), f.expected) << f.formula;
    KxTest::SaveScreenshot(m_frame.get(), QStringLiteral("first_month_report_calculated"));

    // Printed, the page shows the same figures.
    CTestPrintSeam seam(QStringLiteral("first_month_balance_sheet.pdf"));
    ASSERT_TRUE(m_frame->RunCommand(ID_FILE_PRINT));
    EXPECT_EQ(seam.dialogs, 1);
    const QList<PdfWord> words = ReadPdfWords(seam.File());
    const QString page = PageText(words, 1);
    EXPECT_TRUE(page.contains(QStringLiteral("资产负债表"))) << page.toStdString();
    for (const Figure& f : figures) {
        const QString shown = m_report->GetDisplayText(f.col, f.row, true, true);
        EXPECT_EQ(Amount(shown), f.expected) << f.formula;
        EXPECT_TRUE(FindWord(words, shown, 1)) << f.formula << " " << shown.toStdString() << " in " << page.toStdString();
    }
}

} // namespace

KX_INSTANTIATE_FILE_BACKEND(FirstMonthReportTest);

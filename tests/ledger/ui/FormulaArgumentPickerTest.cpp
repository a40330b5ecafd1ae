// The function wizard's choosers of ledger arguments: the chart for an account, the months
// of the year for a period; a cancelled choice keeps the text.

#include "CwDataType.h"
#include "CwPrjDlg.h"
#include "KxUiSettings.h"
#include "LedgerWindow.h"
#include "LedgerWindowsFixture.h"
#include "OperatingEnvironment.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include <QInputDialog>
#include <QTest>

// Calls PickFormulaArgument on a ledger module and checks the argument text it returns, with
// PickLedgerFormulaArgument installed as the chooser behind it. Each test first queues a script
// for the modal window and then makes the call, because the call does not return until that window
// has closed. The picker, the open year and the open month are global state: SetUp saves and
// replaces them, and TearDown puts them back for the tests that follow.
class FormulaArgumentPickerTest : public LedgerWindowsTest
{
protected:
    void SetUp() override
    {
        LedgerWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Store(Account(1, "1001", "现金", "01"));
        Store(Account(1, "1002", "银行存款", "01"));
        // The setter hands back the picker in force before, which is the only copy of it, so it
        // has to be kept for TearDown.
        m_previous = CCwDataType::SetArgumentPicker(PickLedgerFormulaArgument);
        m_savedYear = GetAppEnvironment().m_nPY;
        m_savedMonth = GetAppEnvironment().m_nMM;
        GetAppEnvironment().m_nPY = 2026;
        // With 2 as the last closed month the period list starts on 202603; the second test
        // depends on this value.
        GetAppEnvironment().m_nMM = 2;
    }
    void TearDown() override
    {
        CCwDataType::SetArgumentPicker(m_previous);
        GetAppEnvironment().m_nPY = m_savedYear;
        GetAppEnvironment().m_nMM = m_savedMonth;
        LedgerWindowsTest::TearDown();
    }
    // The chart's list page: double-clicks the row of `code`, or cancels when it is empty.
    static void ChooseAccount(const QString& code, QString* offered)
    {
        // Stored before the chart opens, so that it comes up on the page whose first column is
        // compared with the code below.
        KxWriteUiSetting(QString(), QStringLiteral("Tab760_Index"), QStringLiteral("1"));
        // The script runs after this function has returned, so the code is captured by value; the
        // string behind `offered` belongs to the caller and has to live until the chart has
        // closed.
        KxTest::WhenModalShown([code, offered](QWidget* w) {
            auto* chart = qobject_cast<CCwPrjDlg*>(w);
            ASSERT_NE(chart, nullptr);
            *offered = chart->Chart() ? chart->Chart()->CodeValue() : QString();
            CCwPrjList* list = chart->ChartList();
            ASSERT_NE(list, nullptr);
            int row = -1;
            for (int r = 0; r < list->GetRowCount(); ++r) {
                if (list->GetItemText(r, 0) == code)
                    row = r;
            }
            // An empty code matches no row and leaves -1, which is how a caller asks for a
            // cancelled choice.
            if (row < 0) {
                chart->reject();
                return;
            }
            KxTest::SaveScreenshot(chart, QStringLiteral("formula_argument_chart"));
            const QRect r = list->visualItemRect(list->topLevelItem(row));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
            // The double click may already have closed the chart; accepting is the fallback for a
            // list that is still open.
            if (chart->isVisible())
                chart->accept();
        });
    }

    CCwDataType::ArgumentPicker m_previous;
    int m_savedYear = 0;
    int m_savedMonth = 0;
};

// Arguments are pieces separated by semicolons. From "1001;1001" the chart opens on the last
// piece, and picking 1002 changes that piece alone, giving "1001;1002". A cancelled chart returns
// the text it was given.
TEST_P(FormulaArgumentPickerTest, AnAccountArgumentOpensTheChartAndThePickedCodeReplacesTheLastPiece)
{
    CZwDataType module;
    QString offered;
    ChooseAccount(QStringLiteral("1002"), &offered);
    EXPECT_EQ(module.PickFormulaArgument(0, QStringLiteral("1001;1001")), QStringLiteral("1001;1002"));
    EXPECT_EQ(offered, QStringLiteral("1001")) << "the chart starts at the piece's account";
    ChooseAccount(QString(), &offered);
    EXPECT_EQ(module.PickFormulaArgument(0, QStringLiteral("1001")), QStringLiteral("1001")) << "cancelled";
}

// An empty argument gives no starting month, so the preselected one comes from the open period.
TEST_P(FormulaArgumentPickerTest, APeriodArgumentOffersTheMonthsOfTheYearFromTheOpenOne)
{
    CZwDataType module;
    QStringList shown;
    QString current;
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        auto* box = dialog->findChild<QComboBox*>();
        ASSERT_NE(box, nullptr);
        for (int i = 0; i < box->count(); ++i)
            shown << box->itemText(i);
        current = box->currentText();
        KxTest::SaveScreenshot(dialog, QStringLiteral("formula_argument_period"));
        // Index 4 is the fifth month, 202605. It differs from the preselected 202603, so the
        // result shows the choice and not the default.
        box->setCurrentIndex(4);
        dialog->accept();
    });
    EXPECT_EQ(module.PickFormulaArgument(2, QString()), QStringLiteral("202605"));
    // An assertion and not an expectation, because first() below may not be called on an empty
    // list.
    ASSERT_EQ(shown.size(), 12);
    EXPECT_EQ(shown.first(), QStringLiteral("202601"));
    EXPECT_EQ(current, QStringLiteral("202603")) << "the month after the last closed one";
}

KX_INSTANTIATE_BACKENDS(FormulaArgumentPickerTest);

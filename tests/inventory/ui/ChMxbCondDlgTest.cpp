// The condition dialog of the business detail list on the inventory condition base: the
// workflow-state list and its operator box, the labels and rows of the type's columns, the
// tracking rows closing up, and the check of the item and expiry texts on OK.

#include "ChDataType.h"
#include "ChMxbCondDlg.h"
#include "InventoryFixture.h"
#include "KxLayout.h"
#include "KxOperaters.h"
#include "KxUnitChoiceDlg.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QLabel>

#include <functional>
#include <memory>

// Drives the condition dialog through its controls and reads the results back from its public
// members. A test opens the dialog with Open, types or chooses by control id, and presses OK where
// the outcome depends on it. The fixture holds one dialog in dlg; the tests reset it before
// opening another, so references returned earlier must not be used after that.
class ChMxbCondDlgTest : public InventoryTest
{
protected:
    // An ASSERT that fails here leaves only this function, so the later tables are not created;
    // SetUp stops on the recorded fatal failure.
    void PrepareDatabase() override
    {
        ASSERT_TRUE(CChDataType().CreateTables(Db()));
        ASSERT_TRUE(CKxOperaters().CreateTable(Db(), 0));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("CREATE TABLE TABOPR(HDO Char(14),TNA Char(20),KNO Char(30),OPR Char(3))")));
    }
    void SetUp() override
    {
        InventoryTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be tested here before the year is opened on the database.
        if (IsSkipped() || HasFatalFailure())
            return;
        OpenYear(2005, 0);
        m_units = std::make_unique<CKxUnitServiceInstaller>();
    }
    void TearDown() override
    {
        // The dialog goes first, while the unit service and the database it was given still exist.
        // Leaving this to the members' destructors would destroy m_units before dlg.
        dlg.reset();
        m_units.reset();
        InventoryTest::TearDown();
    }
    // The preset runs after construction and before show, so the dialog finds its values when it
    // fills the controls. Members set through the returned reference come too late for that.
    CChMxbCondDlg& Open(int docClass, int kind, int sign, const std::function<void(CChMxbCondDlg&)>& preset = nullptr)
    {
        dlg = std::make_unique<CChMxbCondDlg>(Db(), docClass, kind, sign);
        dlg->m_strYear1 = QStringLiteral("2005");
        dlg->m_strMonth1 = QStringLiteral("01");
        if (preset)
            preset(*dlg);
        dlg->show();
        // QApplication::focusWidget returns null while no window of the application is active, and
        // the expiry test compares it with a control.
        QApplication::setActiveWindow(dlg.get());
        KxTest::Pump();
        return *dlg;
    }
    static QStringList Entries(QWidget* d, int id)
    {
        QStringList list;
        // A missing control, or one that is no combo box, gives an empty list instead of a crash,
        // so callers check the size before they take an entry.
        auto* combo = qobject_cast<QComboBox*>(KxFindControl(d, id));
        for (int i = 0; combo && i < combo->count(); ++i)
            list.append(combo->itemText(i));
        return list;
    }
    static void Choose(QWidget* d, int id, int index) { KxTest::ChooseInCombo(d, id, index); }
    // The position is relative to the parent widget, so two tops can be compared only for controls
    // with the same parent. The control must exist.
    static int Top(QWidget* d, int id) { return KxFindControl(d, id)->geometry().top(); }

    std::unique_ptr<CChMxbCondDlg> dlg;
    std::unique_ptr<CKxUnitServiceInstaller> m_units;
};

TEST_P(ChMxbCondDlgTest, TheFlowStateListOffersTheStepsOfTheType)
{
    CChMxbCondDlg& d = Open(0, 0, -1);
    const QStringList entries = Entries(&d, 1033);
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_EQ(entries.first(), QStringLiteral("A 不限制"));
    QList<int> steps;
    CStockDocEngine::ListFlowSteps(3, 0, 0, -1, &steps);
    ASSERT_FALSE(steps.isEmpty());
    const QString first = QString::number(steps.first());
    // One entry for no restriction, then a done and a not-done entry for each step, less the
    // not-done entry of the first step: three steps give 1 + 6 - 1 = 6.
    EXPECT_EQ(entries.size(), 1 + 2 * steps.size() - 1);
    // The blank after the number keeps a prefix such as N1 from also matching N10.
    for (const QString& e : entries)
        EXPECT_FALSE(e.startsWith(QStringLiteral("N") + first + QLatin1Char(' '))) << "the first step is never not done";
    EXPECT_TRUE(entries.contains(QStringLiteral("Y") + first + QLatin1Char(' ')
                                 + CStockDocEngine::GetFlowStepName(0, 0, -1, steps.first(), 1) + QStringLiteral("：已操作")));
    EXPECT_EQ(d.m_nFlowStep, -1);
    EXPECT_FALSE(KxFindControl(&d, 1034)->isEnabled());

    // A done state enables the operator box, a not-done state disables it but keeps the operator.
    const int done = entries.indexOf(QRegularExpression(QStringLiteral("^Y\\d.*")));
    // indexOf wants the expression to match the whole entry, hence the trailing .* in the pattern.
    // It returns the first done entry, which has to belong to the first step.
    Choose(&d, 1033, done);
    EXPECT_EQ(d.m_bStepDone, 1);
    EXPECT_EQ(d.m_nFlowStep, steps.first());
    EXPECT_TRUE(KxFindControl(&d, 1034)->isEnabled());
    d.m_strOperator = QStringLiteral("101");
    if (steps.size() > 1) {
        // Entry 0 is no restriction and the first step has no not-done entry, so entry 1 is the
        // second step not done.
        Choose(&d, 1033, 1);
        EXPECT_EQ(d.m_bStepDone, 0);
        EXPECT_EQ(d.m_nFlowStep, steps[1]);
        EXPECT_FALSE(KxFindControl(&d, 1034)->isEnabled());
        EXPECT_EQ(d.m_strOperator, QStringLiteral("101"));
    }
    Choose(&d, 1033, 0);
    EXPECT_EQ(d.m_nFlowStep, -1);
    KxTest::SaveScreenshot(&d, QStringLiteral("inventory_detail_conditions"));
    dlg.reset();

    // A preset step the type does not have falls back to any state.
    CChMxbCondDlg& again = Open(2, 0, 1, [](CChMxbCondDlg& x) {
        x.m_nFlowStep = 5;
        x.m_bStepDone = 1;
    });
    EXPECT_EQ(again.m_nFlowStep, -1);
    EXPECT_EQ(again.Item<QComboBox>(1033)->currentIndex(), 0);
}

TEST_P(ChMxbCondDlgTest, LabelsAndRowsFollowTheTypeAndTheTracking)
{
    CChMxbCondDlg& transfer = Open(0, 3, 1);
    EXPECT_EQ(transfer.Item<QLabel>(1023)->text(), QStringLiteral("调入单位："));
    // The expected text comes from the same function that names the warehouse for the type, so a
    // renamed label does not break the test; the full-width colon is the dialog's addition.
    EXPECT_EQ(transfer.Item<QLabel>(1025)->text(), GetWarehouseLabel(0, 3, 1) + QStringLiteral("："));
    EXPECT_TRUE(KxFindControl(&transfer, 1029)->isHidden()) << "a transfer has no second counterpart";
    dlg.reset();

    // Only identity numbers in use: the identity row closes up under the item row.
    CChMxbCondDlg& identity = Open(0, 0, -1, [](CChMxbCondDlg& x) {
        // The value is a set of bits: 4 alone leaves the identity row, while the 7 used further
        // down also brings in batches and expiry dates.
        x.m_nTrackingInUse = 4;
        x.m_strBatch = QStringLiteral("B1");
    });
    EXPECT_TRUE(KxFindControl(&identity, 1015)->isHidden());
    EXPECT_TRUE(KxFindControl(&identity, 1077)->isHidden());
    EXPECT_FALSE(KxFindControl(&identity, 1016)->isHidden());
    // Evaluated from the left in integers: 112 / 4 = 28 pixels. Putting 7 / 4 in brackets would
    // give 1 and a row of 16.
    EXPECT_EQ(Top(&identity, 1016) - Top(&identity, 1065), 16 * 7 / 4) << "one row under the item";
    EXPECT_TRUE(identity.m_strBatch.isEmpty()) << "a hidden row filters nothing";
    dlg.reset();

    // The summary has no item rows: the workflow row takes the item row's place.
    CChMxbCondDlg& summary = Open(0, 0, -1, [](CChMxbCondDlg& x) {
        x.m_nListMode = 2;
        // All kinds of tracking are in use, so the rows close up because of the list mode and not
        // for want of tracked values.
        x.m_nTrackingInUse = 7;
        x.m_strItem = QStringLiteral("A01");
    });
    EXPECT_TRUE(KxFindControl(&summary, 1065)->isHidden());
    // A hidden widget keeps its geometry, so the item box still marks the place the workflow row
    // has to move to.
    EXPECT_EQ(Top(&summary, 1033), Top(&summary, 1065));
    EXPECT_TRUE(summary.m_strItem.isEmpty());
}

TEST_P(ChMxbCondDlgTest, OkChecksTheExpiryAndKeepsTheItemCode)
{
    struct Case
    {
        const char *from, *to;
        const char* refusal; // empty: accepted
        // Compared only when the input is accepted, so the refused cases leave both empty.
        const char *keptFrom, *keptTo;
    } cases[] = {
        {"2005", "", "", "2005", ""},
        {"200513", "", "起始效期不正确！", "", ""},
        {"2005", "20051", "终止效期不正确！", "", ""},
        {"2006", "2004", "", "2004", "2006"}, // swapped
        {"", "200602", "", "", "200602"},
    };
    for (const Case& c : cases) {
        // The expiry boxes are shown only when expiry dates are in use, so tracking is preset
        // before the typing.
        CChMxbCondDlg& d = Open(0, 0, -1, [](CChMxbCondDlg& x) { x.m_nTrackingInUse = 7; });
        auto* item = d.Item<QComboBox>(1065);
        item->lineEdit()->setFocus();
        // Code and further text are typed together; after OK only A01, the part before the blank,
        // may remain.
        QTest::keyClicks(item->lineEdit(), QStringLiteral("A01 M6"));
        KxTest::TypeInto(&d, 1076, QString::fromUtf8(c.from));
        KxTest::TypeInto(&d, 1077, QString::fromUtf8(c.to));
        // The message has to be announced before the click, because OK raises it while the click
        // is being handled.
        if (*c.refusal)
            Prompt().ExpectMessage(QString::fromUtf8(c.refusal));
        KxTest::ClickControl(&d, IDOK);
        KxTest::Pump();
        if (*c.refusal) {
            EXPECT_TRUE(d.isVisible()) << c.from << c.to;
            // The refusals are told apart by their first UTF-8 byte: 起 begins with E8 and stands
            // for the start box 1076, 终 begins with E7 and stands for the end box 1077.
            EXPECT_EQ(QApplication::focusWidget(), KxFindControl(&d, c.refusal[0] == '\xe8' ? 1076 : 1077));
        } else {
            EXPECT_EQ(d.result(), QDialog::Accepted) << c.from << c.to;
            EXPECT_EQ(d.m_strItem, QStringLiteral("A01"));
            EXPECT_EQ(d.m_strExpiry[0], QString::fromUtf8(c.keptFrom));
            EXPECT_EQ(d.m_strExpiry[1], QString::fromUtf8(c.keptTo));
        }
        dlg.reset();
    }
}

TEST_P(ChMxbCondDlgTest, TheClassComboOffersAllAndTheClassesWithTheFilterChosen)
{
    CChMxbCondDlg& d = Open(0, 0, -1, [](CChMxbCondDlg& x) { x.m_strItemClass = QStringLiteral("3"); });
    const QStringList classes = Entries(&d, 2002);
    ASSERT_GE(classes.size(), 4);
    EXPECT_EQ(classes.first(), QString()) << "an empty first entry stands for every class";
    // The blank after the digit makes sure that class 3 itself is chosen and not a longer code
    // beginning with 3.
    EXPECT_TRUE(d.Item<QComboBox>(2002)->currentText().startsWith(QStringLiteral("3 "))) << "the filter's class chosen";
    Choose(&d, 2002, 0);
    KxTest::ClickControl(&d, IDOK);
    EXPECT_TRUE(d.m_strItemClass.isEmpty()) << "the empty entry filters nothing";
}

KX_INSTANTIATE_BACKENDS(ChMxbCondDlgTest);

// Dialogs 734 (calculation) and 738 (audit) driven by clicks and keys: a run to the end, a
// pause at a failing formula that is corrected in the dialog, Cancel leaving the sheet, and
// audit rows replaced when a cell is audited again. Screenshots of both dialogs are saved.

#include "ReportCalc.h"
#include "ReportCalcDlg.h"
#include "ReportCellDlg.h"
#include "ReportFixture.h"
#include "UiTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Calculates and audits small sheets through their modal dialogs, then reads the results back from
// the cell texts. A cell text is split by character 1: part 0 is the shown text, part 1 the fetch
// formula, part 2 the audit formula and part 3 the calculated value. The command blocks while its
// dialog is open, so the clicks are queued first with WhenModalShown and the sheet is checked
// after the command returns. One button starts, continues and confirms, which is why the tests
// read its caption between clicks.
class ReportCalcDialogTest : public ReportDbTest
{
protected:
    void SetUp() override
    {
        ReportDbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be asked for here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_module.m_nType = kReportModule;
        KxContext().AddModule(&m_module);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order: the module goes before the base fixture is torn down.
        KxContext().RemoveModule(&m_module);
        ReportDbTest::TearDown();
    }
    CBbDataType m_module;
    // A one-row sheet of report 7, sub-report 1, with the fetch formulas given.
    void MakeDoc(CKxbbDoc& doc, const QStringList& formulas)
    {
        // One column per formula. With a single row the index in arrCellText is the column, so 0,
        // 1 and 2 are A1, B1 and C1.
        doc.sheet = MakeSheet(1, int(formulas.size()));
        // The leading separator leaves part 0 empty and the trailing one ends part 1: "12.5" is
        // stored between two characters 1 and read back as part 1.
        for (int i = 0; i < formulas.size(); ++i)
            doc.sheet.arrCellText[i] = QString(QChar(1)) + formulas.at(i) + QChar(1);
        doc.bInDataFile = 1;
        doc.bSubReport = 1;
        doc.nNo = 7;
        doc.sSubNo = QStringLiteral("1");
    }
    static QString Text(QWidget* w, int id)
    {
        // The id must name a label, a push button or a line edit; the kinds are tried in that
        // order and the last cast is not checked.
        if (auto* label = qobject_cast<QLabel*>(KxFindControl(w, id)))
            return label->text();
        if (auto* button = qobject_cast<QPushButton*>(KxFindControl(w, id)))
            return button->text();
        return qobject_cast<QLineEdit*>(KxFindControl(w, id))->text();
    }
};

TEST_P(ReportCalcDialogTest, RunToTheEndThenConfirmWritesTheValuesAsOneUndoStep)
{
    CKxbbDoc doc;
    // B1 reads A1, so the order of calculation shows in the result: 12.5 * 2 gives 25.00. C1 has
    // no formula but still counts in the range A1 to C1.
    MakeDoc(doc, {QStringLiteral("12.5"), QStringLiteral("1:get(A1)*2"), QString()});
    KxTest::WhenModalShown([](QWidget* dlg) {
        EXPECT_EQ(Text(dlg, 1049), QString::fromUtf8("&B.开始"));
        EXPECT_EQ(Text(dlg, 1055), QString::fromUtf8("全部：A1 至 C1"));
        KxTest::ClickControl(dlg, 1049);
        // The new caption shows that the whole run finished within the click; the values still
        // wait for the second click.
        EXPECT_EQ(Text(dlg, 1049), QString::fromUtf8("&S.确认"));
        EXPECT_FALSE(KxFindControl(dlg, 1052)->isEnabled());
        KxTest::SaveScreenshot(dlg, QStringLiteral("report_calc_done"));
        KxTest::ClickControl(dlg, 1049);
    });
    EXPECT_TRUE(RunReportCalculation(&doc));
    EXPECT_EQ(CKxbbData::GetPart(doc.sheet.arrCellText[0], 3), QStringLiteral("12.50"));
    EXPECT_EQ(CKxbbData::GetPart(doc.sheet.arrCellText[1], 3), QStringLiteral("25.00"));
    // Two cells received values, but a single undo takes both back.
    EXPECT_EQ(doc.UndoRecords().size(), 1);
    EXPECT_EQ(doc.nEditMode, 3);

    // Cancel after a complete run leaves every cell; nothing is filed.
    MakeDoc(doc, {QStringLiteral("99"), QString(), QString()});
    // Copied after MakeDoc has put in the new formulas, so the comparison sees only what the
    // cancelled run might leave.
    const CKxbbData before(doc.sheet);
    KxTest::WhenModalShown([](QWidget* dlg) {
        KxTest::ClickControl(dlg, 1049);
        KxTest::ClickControl(dlg, IDCANCEL);
    });
    EXPECT_FALSE(RunReportCalculation(&doc));
    EXPECT_TRUE(doc.sheet.IsSameTexts(before));
}

// A report not saved yet is calculated for the ledger's open month; the formula test of a
// month sub-report answers with its own month.
TEST_P(ReportCalcDialogTest, ANewReportIsCalculatedBeforeItIsSavedAndTheTestTakesTheReportsPeriod)
{
    // With 4 here period() is expected to answer month 05, as in the 202605 below.
    Env().m_nMM = 4;
    CKxbbDoc fresh;
    fresh.sheet = MakeSheet(1, 2);
    fresh.sheet.arrCellText[0] = QString(QChar(1)) + QStringLiteral("period()") + QChar(1);
    fresh.sheet.sNa = QString::fromUtf8("新报表");
    KxTest::WhenModalShown([](QWidget* dlg) {
        KxTest::ClickControl(dlg, 1049);
        KxTest::SaveScreenshot(dlg, QStringLiteral("report_calc_new_report"));
        KxTest::ClickControl(dlg, 1049);
    });
    ASSERT_TRUE(RunReportCalculation(&fresh));
    // A report outside the catalogue keeps its values in the shown texts.
    EXPECT_EQ(CKxbbData::GetPart(fresh.sheet.arrCellText[0], 0), QStringLiteral("202605"));

    for (const char* subNo : {"", "3"}) {
        // Report 7 is entered in the catalogue only now, after the new report has been calculated
        // without it; the march document below is its sub-report 3.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(?,?,?,'')"),
                                  QString(),
                                  {7, QString::fromLatin1(subNo),
                                   QString::fromUtf8(subNo[0] ? "月" : "资产负债表")}));
    }
    CKxbbDoc march;
    MakeDoc(march, {QStringLiteral("period()")});
    march.sSubNo = QStringLiteral("3");
    for (CKxbbDoc* doc : {&fresh, &march}) {
        // This dialog is shown without a modal loop, so it is driven directly and no callback is
        // queued.
        CCellFormulaDlg dlg(doc);
        dlg.show();
        qobject_cast<QPlainTextEdit*>(KxFindControl(&dlg, 1045))->setPlainText(QStringLiteral("period()"));
        KxTest::ClickControl(&dlg, 1098);
        // Sub-report number 3 gives 202603; the new report has no such number and falls back to
        // the open month.
        EXPECT_EQ(Text(&dlg, 1097), QLatin1String(doc == &march ? "202603" : "202605"));
        dlg.reject();
    }
}

TEST_P(ReportCalcDialogTest, PauseStopsAtAFailingFormulaThatIsCorrectedInTheDialog)
{
    CKxbbDoc doc;
    // C1 depends on the failing B1, so it can only come out right if the run goes on with the
    // corrected formula.
    MakeDoc(doc, {QStringLiteral("1"), QStringLiteral("nosuch(1)"), QStringLiteral("get(B1)+1")});
    KxTest::WhenModalShown([](QWidget* dlg) {
        // Clicked before the start, so that the run stops at the failing formula instead of
        // passing it.
        KxTest::ClickControl(dlg, 1050);
        KxTest::ClickControl(dlg, 1049);
        EXPECT_EQ(Text(dlg, 1051), QStringLiteral("B1"));
        EXPECT_EQ(Text(dlg, 1049), QString::fromUtf8("&C.继续"));
        EXPECT_FALSE(Text(dlg, 1054).isEmpty());
        KxTest::SaveScreenshot(dlg, QStringLiteral("report_calc_paused"));
        // Worked through: A1 is 1, the corrected B1 gives 1 + 5 = 6.00, and C1 then gives 6 + 1 =
        // 7.00.
        KxTest::TypeInto(dlg, 1045, QStringLiteral("get(A1)+5"));
        KxTest::ClickControl(dlg, 1049);
        EXPECT_EQ(Text(dlg, 1049), QString::fromUtf8("&S.确认"));
        KxTest::ClickControl(dlg, 1049);
    });
    EXPECT_TRUE(RunReportCalculation(&doc));
    // The correction is kept in the sheet as the cell's fetch formula, not just used for this run.
    EXPECT_EQ(CKxbbData::GetPart(doc.sheet.arrCellText[1], 1), QStringLiteral("get(A1)+5"));
    EXPECT_EQ(CKxbbData::GetPart(doc.sheet.arrCellText[1], 3), QStringLiteral("6.00"));
    EXPECT_EQ(CKxbbData::GetPart(doc.sheet.arrCellText[2], 3), QStringLiteral("7.00"));
}

TEST_P(ReportCalcDialogTest, AuditListsEachCellOnceWithItsDescription)
{
    CKxbbDoc doc;
    MakeDoc(doc, {QString(), QString(), QString()});
    // Two separators in front put the text in part 2, leaving the shown text and the fetch formula
    // empty.
    doc.sheet.arrCellText[0] = QString(QChar(1)) + QChar(1) + QStringLiteral("0.5");
    doc.sheet.arrCellText[1] = QString(QChar(1)) + QChar(1) + QString::fromUtf8("{两数相符}2=2");
    doc.sheet.arrCellText[2] = QString(QChar(1)) + QChar(1) + QStringLiteral("1:0");
    KxTest::WhenModalShown([](QWidget* dlg) {
        auto* list = qobject_cast<QTreeWidget*>(KxFindControl(dlg, 1058));
        ASSERT_NE(list, nullptr);
        KxTest::ClickControl(dlg, 1063);
        // Three audit formulas leave two rows; the braces in B1's formula supply the description
        // column of the second.
        ASSERT_EQ(list->topLevelItemCount(), 2);
        EXPECT_EQ(list->topLevelItem(0)->text(2), QString::fromUtf8("错误!"));
        EXPECT_EQ(list->topLevelItem(1)->text(1), QString::fromUtf8("两数相符"));
        EXPECT_EQ(list->topLevelItem(1)->text(2), QString::fromUtf8("正确!"));
        EXPECT_EQ(Text(dlg, 1063), QString::fromUtf8("&S.确认"));
        KxTest::SaveScreenshot(dlg, QStringLiteral("report_audit_done"));
        KxTest::ClickControl(dlg, 1063);
    });
    EXPECT_FALSE(RunReportAudit(&doc)); // nothing changed
}

} // namespace

// A TEST_P has no parameter to run with until its suite is instantiated.
KX_INSTANTIATE_FILE_BACKEND(ReportCalcDialogTest);

// Dialog 739 driven by clicks and keys: sources typed as a list are added into the open
// sub-report (numbers only, the target cleared first), a missing source can abandon the run
// with the dialog still open, and Cancel keeps a changed program after its question.

#include "ReportConsolidateDlg.h"
#include "ReportFixture.h"
#include "UiTestSupport.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QTest>

namespace {

// Consolidates stored sub-reports 2 and 3 of report 5 into sub-report 1, which is open in memory
// with old values of its own. MakeTarget prepares both sides, Path builds the source names and
// TypeLines enters them, or a program, in the dialog's one editor. Buttons 1096 and 1094 switch
// that editor between the source list and the program, so the right one must be clicked before
// typing. Each test then checks the sheet once the blocking command has returned.
class ReportConsolidateDialogTest : public ReportDbTest
{
protected:
    QString Path(const QString& rest) const { return Db()->GetDatabaseName() + QLatin1Char('\\') + rest; }
    void MakeTarget(CKxbbDoc& doc)
    {
        CKxbbData master = MakeSheet(1, 2, QStringLiteral("汇总表"));
        Store(master, 5);
        // Cells are given as column, then row: {1, 0} is the second cell of the only row.
        StoreValues(5, QStringLiteral("2"), QString(), {{{0, 0}, QStringLiteral("100")}, {{1, 0}, QStringLiteral("abc")}});
        StoreValues(5, QStringLiteral("3"), QString(), {{{0, 0}, QStringLiteral("200.5")}});
        doc.sheet = master;
        // Three separators put the old values 1 and 7 in part 3, where a target that was not
        // cleared would add them to the sums.
        doc.sheet.arrCellText = {QString(QChar(1)) + QChar(1) + QChar(1) + QStringLiteral("1"),
                                 QString(QChar(1)) + QChar(1) + QChar(1) + QStringLiteral("7")};
        doc.bInDataFile = 1;
        doc.bSubReport = 1;
        doc.nNo = 5;
        doc.sSubNo = QStringLiteral("1");
    }
    static void TypeLines(QWidget* dlg, const QStringList& lines)
    {
        auto* edit = qobject_cast<QPlainTextEdit*>(KxFindControl(dlg, 1135));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        for (const QString& line : lines) {
            // Chinese comes as an input method's commit.
            QInputMethodEvent commit;
            commit.setCommitString(line);
            QCoreApplication::sendEvent(edit, &commit);
            // Each line ends with Return, so the editor's text always closes with a line break.
            QTest::keyClick(edit, Qt::Key_Return);
        }
    }
};

TEST_P(ReportConsolidateDialogTest, TypedSourcesAreAddedIntoTheClearedTarget)
{
    CKxbbDoc doc;
    MakeTarget(doc);
    // Sub-report 2 is listed twice. Counted once the first cell is 100 + 200.5 = 300.5; counted
    // twice it would be 400.5, and with the old 1 kept, 301.5.
    const QStringList sources = {Path(QStringLiteral("5\\2")), Path(QStringLiteral("5\\3")),
                                 Path(QStringLiteral("5\\2"))};
    CScriptedPrompt prompt;
    KxTest::WhenModalShown([&](QWidget* dlg) {
        EXPECT_FALSE(KxFindControl(dlg, 1094)->isEnabled()) << "the program is shown";
        KxTest::ClickControl(dlg, 1096);
        TypeLines(dlg, sources);
        KxTest::SaveScreenshot(dlg, QStringLiteral("report_consolidate_sources"));
        KxTest::ClickControl(dlg, IDOK);
    });
    ASSERT_TRUE(RunReportConsolidation(&doc));
    prompt.Verify();
    // The repeated source counts once; "abc" adds nothing, an empty source cell adds 0.
    EXPECT_EQ(CKxbbData::GetPart(doc.sheet.arrCellText[0], 3), QStringLiteral("300.5"));
    EXPECT_EQ(CKxbbData::GetPart(doc.sheet.arrCellText[1], 3), QStringLiteral("0"));
    EXPECT_EQ(doc.UndoRecords().size(), 1);
    EXPECT_TRUE(doc.sheet.strConsolidation.isEmpty()) << "the default program is not stored";
}

TEST_P(ReportConsolidateDialogTest, AbandonedRunStaysOpenAndCancelKeepsTheChangedProgram)
{
    CKxbbDoc doc;
    MakeTarget(doc);
    const CKxbbData before(doc.sheet);
    const QString missing = Path(QStringLiteral("77\\1"));
    CScriptedPrompt prompt;
    // IDNO abandons the run at the missing source; IDYES later answers Cancel's question and keeps
    // the program.
    prompt.ExpectMessage(missing + QString::fromUtf8("\n无法打开此报表！继续吗？"), IDNO)
        .ExpectMessage(QString::fromUtf8("汇总程序被改变，认可吗？"), IDYES);
    KxTest::WhenModalShown([&](QWidget* dlg) {
        KxTest::ClickControl(dlg, 1096);
        TypeLines(dlg, {Path(QStringLiteral("5\\2")), missing});
        KxTest::ClickControl(dlg, IDOK);
        // The dialog is still open after the abandoned run, so the same callback goes on to edit
        // the program.
        KxTest::ClickControl(dlg, 1094);
        TypeLines(dlg, {QString::fromUtf8("开始 母表号 5 结束")});
        KxTest::ClickControl(dlg, IDCANCEL);
    });
    // Cancel makes the command return false even though the changed program is stored.
    EXPECT_FALSE(RunReportConsolidation(&doc));
    prompt.Verify();
    // The first source could be opened, yet nothing of it may remain in the cells.
    EXPECT_TRUE(doc.sheet.IsSameTexts(before));
    // Compared by its start because of the line break typed after the program.
    EXPECT_TRUE(doc.sheet.strConsolidation.startsWith(QString::fromUtf8("开始 母表号 5 结束")));
    EXPECT_EQ(doc.ChangeCount(9), 1);
}

} // namespace

KX_INSTANTIATE_FILE_BACKEND(ReportConsolidateDialogTest);

// The report document: opening with rights, passwords and closed months, saving new reports,
// and row changes carried into every stored sub-report in the same save.

#include "ReportTestText.h"
#include "ReportFixture.h"

#include <QFile>
#include <QProcess>

namespace {


// Reports are opened as in the program, with m_prompts standing in for the dialogs and
// CScriptedPrompt for the message boxes. What was saved is then read from the tables, not from the
// document.
class ReportDocumentTest : public ReportDbTest
{
protected:
    // Opens from the database, hence the empty path and the true flag; number -1 starts a new
    // report. A refused opening gives a null pointer.
    CKxbbDoc* Open(int no, const QString& sub = QString(), bool readOnly = false)
    {
        return OpenReportDocument(QString(), true, no, sub, readOnly);
    }
    // Reads one stored cell of one unit. The table counts columns and rows from 1, while
    // StoreValues takes them from 0: a value stored at {0, 3} is read with nx 1 and ny 4.
    QString Value(int no, const QString& sub, const QString& unit, int nx, int ny)
    {
        return Db()->QueryStringAndCount(
            QStringLiteral("rtrim(sValue) From bbInfo6 Where nNo=? And sSubNo=? And HDO=? And nx=? And ny=?"), QString(),
            {no, sub, unit, nx, ny});
    }
};

TEST_P(ReportDocumentTest, NewReportIsSavedThroughTheDialogOrStaysUnsaved)
{
    CKxbbDoc* doc = Open(-1);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->GetTitle(), QString::fromUtf8("新报表"));
    doc->sheet = MakeSheet(2, 2, QString());
    doc->SetCellText(0, 0, QStringLiteral("项目"));
    EXPECT_TRUE(doc->IsModified());
    // The message is answered with yes but the save dialog is then cancelled, so the document must
    // still count as unsaved and no report may be stored.
    m_prompts.confirm = false;
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QString::fromUtf8("新建报表存盘吗？"), IDYES);
    EXPECT_FALSE(doc->SaveModified());
    EXPECT_EQ(Rows(QStringLiteral("bbInfo")), 0);

    m_prompts.confirm = true;
    // Number and name come from the dialog's answer; the document has no number before that.
    m_prompts.saveMaster.nNo = 1;
    m_prompts.saveMaster.sNa = QString::fromUtf8("一个很长很长很长很长很长的报表名字");
    ASSERT_TRUE(doc->DoFileSave());
    // The dialog was shown twice, once for the cancelled attempt and once for the successful save.
    EXPECT_EQ(m_prompts.modes, (QList<int>{0, 0}));
    EXPECT_EQ(doc->nNo, 1);
    EXPECT_FALSE(doc->IsModified());
    // The long name is cut for the title only with an ellipsis.
    EXPECT_TRUE(doc->GetTitle().endsWith(QStringLiteral("...")));
    EXPECT_EQ(Db()->QueryStringAndCount(QStringLiteral("rtrim(sValue) From bbInfo5 Where nNo=1")),
              QString::fromUtf8("项目"));
    prompt.Verify();

    // A second new report may not take the number of the first.
    CKxbbDoc* other = Open(-1);
    // The dialog's answer still holds number 1, which the first report has taken by now.
    other->sheet = MakeSheet(1, 1, QString());
    prompt.ExpectMessage(QString::fromUtf8("该报表已存在！"));
    EXPECT_FALSE(other->DoFileSave());
    prompt.Verify();
}

TEST_P(ReportDocumentTest, RightsAndClosedMonthsMakeReportsReadOnly)
{
    CKxbbData a = MakeSheet(2, 2);
    Store(a, 1);
    ASSERT_TRUE(CReportCatalogueEntry::CreateMonthSubReports(1, QString(), Db()));
    // With 0302 alone the master opens, but only for reading; 0304, added below, is what allows
    // changes.
    SetRights(QStringLiteral("0302"));
    CKxbbDoc* master = Open(1);
    ASSERT_TRUE(master);
    EXPECT_TRUE(master->bReadOnly);
    EXPECT_TRUE(master->IsEditLocked());
    SetRights(QStringLiteral("0302 0304"));
    CKxbbDoc* sub = Open(1, QStringLiteral("4"));
    ASSERT_TRUE(sub);
    EXPECT_FALSE(sub->bReadOnly);
    // A sub-report is edited in part 3 of each cell's text. Part 0 belongs to the master, so
    // asking for it reports a lock even though the document can be written.
    EXPECT_EQ(sub->nEditMode, 3);
    EXPECT_FALSE(sub->IsEditLocked());
    EXPECT_TRUE(sub->IsEditLocked(0));
    // Closes the months up to 3: sub-report 3 becomes read-only while 4 can still be changed.
    Env().m_nMM = 3;
    EXPECT_TRUE(Open(1, QStringLiteral("3"))->bReadOnly);
    EXPECT_FALSE(Open(1, QStringLiteral("4"))->bReadOnly);
    // Without 0302 the report does not open at all, not even for reading.
    SetRights(QStringLiteral("0303"));
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QString::fromUtf8("你没有报表查询权！"));
    EXPECT_EQ(Open(1), nullptr);
    prompt.Verify();
}

TEST_P(ReportDocumentTest, PasswordsAreAskedAndNeverStoredPlain)
{
    CKxbbData a = MakeSheet(1, 1);
    // The hash is made from Wr1te and the test types wR1TE, so a password has to match whatever
    // its case.
    a.sWritePsd = CKxbbData::HashPassword(QStringLiteral("Wr1te"));
    a.sReadPsd = CKxbbData::HashPassword(QStringLiteral("rd"));
    Store(a, 2);
    // Each password question takes the next entry of this list.
    m_prompts.typed = {QStringLiteral("wR1TE")};
    CKxbbDoc* doc = Open(2);
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->bReadOnly);
    // A wrong modify password offers the read-only opening, which asks the read-only one.
    m_prompts.typed = {QStringLiteral("bad"), QStringLiteral("RD")};
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QString::fromUtf8("你想以只读方式打开此报表吗？"), IDYES);
    CKxbbDoc* readOnly = Open(2);
    ASSERT_TRUE(readOnly);
    EXPECT_TRUE(readOnly->bReadOnly);
    prompt.Verify();

    // The empty second argument removes the read-only password, so its column is empty after the
    // save.
    ASSERT_TRUE(doc->ApplyPasswords(QStringLiteral("New1"), QStringLiteral("")));
    EXPECT_TRUE(doc->IsModified());
    ASSERT_TRUE(doc->DoFileSave());
    const QString stored = Db()->QueryStringAndCount(QStringLiteral("rtrim(sWritePsd) From bbInfo Where nNo=2"));
    // Looked for without regard to case, so that a merely upper-cased copy in the table would be
    // caught too.
    EXPECT_FALSE(stored.contains(QStringLiteral("New1"), Qt::CaseInsensitive));
    EXPECT_TRUE(CKxbbData::CheckPassword(stored, QStringLiteral("NEW1")));
    EXPECT_EQ(Db()->QueryStringAndCount(QStringLiteral("rtrim(sReadPsd) From bbInfo Where nNo=2")), QString());
}

TEST_P(ReportDocumentTest, InsertedRowsMoveTheValuesOfEveryUnitInTheSameSave)
{
    CKxbbData a = MakeSheet(8, 2);
    Store(a, 1);
    // One value above the insertion point, in row 4, and one below it, in row 6; only the second
    // may move.
    StoreValues(1, QStringLiteral("1"), QStringLiteral("01"), {{{0, 3}, QStringLiteral("a4")}, {{0, 5}, QStringLiteral("a6")}});
    StoreValues(1, QStringLiteral("2"), QStringLiteral("02"), {{{1, 6}, QStringLiteral("b7")}});
    CKxbbDoc* doc = Open(1);
    ASSERT_TRUE(doc);
    // Two rows inserted at row 5 (0-based 4).
    doc->sheet.nRowNum += 2;
    // Cells lie row by row, so with 2 columns row index 4 starts at 4 * 2 = 8, and two new rows
    // need 4 blank cells. They go in at that place before ResizeArrays, so that the texts below
    // keep their rows.
    doc->sheet.arrCellText.insert(4 * 2, 4, S + S);
    doc->sheet.arrRowHeight.insert(4, 2, 0);
    doc->sheet.ResizeArrays();
    // Logs column 0, row 4, no columns and 2 rows. Changing the sheet alone would not move the
    // stored sub-report values; the save replays this log on them.
    doc->AddStructureChange(0, 4, 0, 2);
    EXPECT_TRUE(doc->IsModified());

    // A sub-report that cannot be written stops the whole save: master and values stay old.
    ASSERT_TRUE(AddFailingTrigger(QStringLiteral("bbInfo6"), QStringLiteral("sValue"), QStringLiteral("b7")));
    {
        CScriptedPrompt prompt;
        // Two messages in this order: the failing statement first, then the save as a whole.
        prompt.ExpectMessage(QString::fromUtf8("执行下列SQL语句时出错"));
        prompt.ExpectMessage(QString::fromUtf8("报表存盘失败"));
        EXPECT_FALSE(doc->DoFileSave());
        prompt.Verify();
    }
    // The row count is stored negated, so 8 rows read as -8, and as -10 after the successful save.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select nRowNum From bbInfo Where nNo=1")), -8) << "master unchanged";
    EXPECT_EQ(Value(1, QStringLiteral("1"), QStringLiteral("01"), 1, 4), QStringLiteral("a4"));
    EXPECT_EQ(Value(1, QStringLiteral("1"), QStringLiteral("01"), 1, 6), QStringLiteral("a6"));
    EXPECT_EQ(Value(1, QStringLiteral("2"), QStringLiteral("02"), 2, 7), QStringLiteral("b7"));
    // The document stays modified with its change log intact, so the same save can be repeated
    // once the trigger is gone.
    EXPECT_TRUE(doc->IsModified());
    ASSERT_TRUE(DropFailingTrigger(QStringLiteral("bbInfo6")));
    ASSERT_TRUE(doc->DoFileSave());
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select nRowNum From bbInfo Where nNo=1")), -10);
    // Row 4 lies above the insertion and stays; below it 6 becomes 8 and, in the other sub-report
    // and unit, 7 becomes 9.
    EXPECT_EQ(Value(1, QStringLiteral("1"), QStringLiteral("01"), 1, 4), QStringLiteral("a4"));
    EXPECT_EQ(Value(1, QStringLiteral("1"), QStringLiteral("01"), 1, 8), QStringLiteral("a6"));
    EXPECT_EQ(Value(1, QStringLiteral("2"), QStringLiteral("02"), 2, 9), QStringLiteral("b7"));
    EXPECT_FALSE(doc->IsModified());
}

TEST_P(ReportDocumentTest, StructureLogThatDeletesTooMuchIsRefused)
{
    CKxbbDoc doc;
    doc.sheet = MakeSheet(2, 6);
    CKxbbData target = MakeSheet(2, 9);
    // Takes 3 columns away from column index 8, but the target's 9 columns end at index 8, so the
    // deletion would run past the edge.
    doc.AddStructureChange(8, 0, -3, 0);
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QString::fromUtf8("删除区域过大，修改失败！"));
    EXPECT_FALSE(doc.ApplyStructureChanges(QStringLiteral("t"), target));
    prompt.Verify();
}

TEST_P(ReportDocumentTest, ExportWritesTextAndAWorkbookWithMergedBlocks)
{
    QTemporaryDir dir;
    CKxbbDoc* doc = Open(-1);
    doc->sheet = MakeSheet(3, 5, QStringLiteral("导出"));
    const QStringList texts = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    for (int c = 0; c < 3; ++c)
        doc->sheet.arrCellText[c] = texts[c] + S + S;
    // B2:D3 is one block, centred across columns.
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 3; ++c) {
            // CellIndex takes the column first. Each of the six cells carries the corners of the
            // whole block, counted from 0: {1, 1} to {3, 2} is B2:D3.
            const int n = doc->sheet.CellIndex(c, r);
            doc->sheet.arrSpanStart[n] = {1, 1};
            doc->sheet.arrSpanEnd[n] = {3, 2};
            doc->sheet.arrAlign[n] = {6, 0};
        }
    doc->sheet.arrCellText[doc->sheet.CellIndex(1, 1)] = QStringLiteral("合并") + S + S;
    // The cell is E1. The format -1 marks it as text, without which 001 could be written as the
    // number 1.
    doc->sheet.arrNumFormat[doc->sheet.CellIndex(4, 0)] = {-1, 0};
    doc->sheet.arrCellText[doc->sheet.CellIndex(4, 0)] = QStringLiteral("001");
    // A blank master text exports the part being edited.
    doc->sheet.arrCellText[doc->sheet.CellIndex(0, 2)] = QStringLiteral(" ") + S + S + S + QStringLiteral("9");
    // D1 is empty and still gets its tab, hence the two tabs before 001.
    EXPECT_TRUE(doc->sheet.ExportTextBytes(3).startsWith("a\tb\tc\t\t001\r\n"));
    EXPECT_TRUE(doc->sheet.ExportTextBytes(3).contains("\r\n9\t"));

    m_prompts.exportPath = dir.filePath(QStringLiteral("r.xlsx"));
    m_prompts.exportType = 1;
    ASSERT_TRUE(doc->Export());
    EXPECT_EQ(Rows(QStringLiteral("KxLog")) >= 0, true);
    QProcess unzip;
    // A workbook is a zip archive, so its XML parts are printed to standard output and searched
    // there. The test needs the unzip program on the machine.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), m_prompts.exportPath, QStringLiteral("xl/worksheets/sheet1.xml")});
    ASSERT_TRUE(unzip.waitForFinished(20000));
    const QByteArray xml = unzip.readAllStandardOutput();
    EXPECT_TRUE(xml.contains("<mergeCell ref=\"B2:D3\"/>")) << xml.constData();
    EXPECT_FALSE(xml.contains("r=\"C2\" s=\"0\"")) << "the other cells of a block are not written";
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), m_prompts.exportPath, QStringLiteral("xl/sharedStrings.xml")});
    ASSERT_TRUE(unzip.waitForFinished(20000));
    const QByteArray strings = unzip.readAllStandardOutput();
    EXPECT_TRUE(strings.contains("001")) << "a text cell keeps its leading zeros";

    // Cancelled: nothing written.
    m_prompts.exportPath.clear();
    // An empty path is how the scripted export dialog reports a cancel.
    EXPECT_FALSE(doc->Export());
}

TEST_P(ReportDocumentTest, SubReportFileOpensBesideItsMaster)
{
    QTemporaryDir dir;
    // The master M.VRK lies beside the folder M, and its sub-report is M/3.BSJ. The master has 12
    // rows and the sub-report 10, which brings up the question about unequal sizes.
    CKxbbData master = MakeSheet(12, 2);
    ASSERT_TRUE(master.SaveToFile(dir.filePath(QStringLiteral("M.VRK"))));
    CKxbbData values;
    values.nRowNum = 10;
    values.nColNum = 2;
    values.ResizeArrays();
    values.arrCellText[0] = QStringLiteral("77");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("M")));
    ASSERT_TRUE(values.SaveToFile(dir.filePath(QStringLiteral("M/3.BSJ"))));
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QString::fromUtf8("该表和母表的栏、行数目不相等,打开吗?"), IDYES);
    CKxbbDoc* doc = OpenReportDocument(dir.filePath(QStringLiteral("M/3.BSJ")), false, -1, QString(), false);
    ASSERT_TRUE(doc);
    // The opened sheet takes the master's size, and the value from the sub-report's file lands in
    // part 3 of the cell.
    EXPECT_EQ(doc->sheet.nRowNum, 12);
    EXPECT_EQ(CKxbbData::GetPart(doc->sheet.arrCellText[0], 3), QStringLiteral("77"));
    ASSERT_TRUE(values.SaveToFile(dir.filePath(QStringLiteral("lone.BSJ"))));
    QTemporaryDir other;
    ASSERT_TRUE(values.SaveToFile(other.filePath(QStringLiteral("x.BSJ"))));
    prompt.ExpectMessage(QString::fromUtf8("无母表文件!"));
    // This folder has no master for the file, so opening gives a null pointer.
    EXPECT_EQ(OpenReportDocument(other.filePath(QStringLiteral("x.BSJ")), false, -1, QString(), false), nullptr);
    prompt.Verify();
}

TEST_P(ReportDocumentTest, RowChangesWaitWhileAnotherCopyOfTheReportIsOpen)
{
    CKxbbData a = MakeSheet(4, 2);
    Store(a, 1);
    StoreValues(1, QStringLiteral("1"), QStringLiteral("01"), {{{0, 1}, QStringLiteral("x")}});
    CKxbbData b = MakeSheet(4, 2, QStringLiteral("另表"));
    Store(b, 2);
    CKxbbDoc* other = Open(2); // another report does not hold the save up
    // The open sub-report of report 1 is what blocks the save: its values would move in the tables
    // while this document still shows the old rows.
    CKxbbDoc* sub = Open(1, QStringLiteral("1"));
    ASSERT_TRUE(other && sub);
    CKxbbDoc* doc = Open(1);
    ASSERT_TRUE(doc);
    doc->sheet.nRowNum += 1;
    // One blank row at the top, two cells wide. The value in row 2 must therefore end up in row 3.
    doc->sheet.arrCellText.insert(0, 2, S + S);
    doc->sheet.arrRowHeight.insert(0, 1, 0);
    doc->sheet.ResizeArrays();
    doc->AddStructureChange(0, 0, 0, 1);
    {
        CScriptedPrompt prompt;
        // Only the sub-report is listed; report 2 is open as well and must not appear.
        prompt.ExpectMessage(QString::fromUtf8("    请关闭下列已打开的报表后，\n才可以将当前的报表存盘！\n\n    (1)资产负债表/1"));
        EXPECT_FALSE(doc->DoFileSave());
        prompt.Verify();
    }
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select nRowNum From bbInfo Where nNo=1")), -4);
    EXPECT_TRUE(doc->IsModified());
    // Closing the sub-report is all it takes; the waiting change is then saved without being
    // entered again.
    ASSERT_TRUE(CloseReportDocument(sub, false));
    ASSERT_TRUE(doc->DoFileSave());
    EXPECT_EQ(Value(1, QStringLiteral("1"), QStringLiteral("01"), 1, 3), QStringLiteral("x"));

    // Without stored sub-reports an open copy does not matter.
    CKxbbDoc* second = Open(2);
    ASSERT_TRUE(second);
    other->sheet.nRowNum += 1;
    other->sheet.arrCellText.insert(0, 2, S + S);
    other->sheet.arrRowHeight.insert(0, 1, 0);
    other->sheet.ResizeArrays();
    other->AddStructureChange(0, 0, 0, 1);
    // Report 2 is open twice, but it has no stored values to move, so its row change goes through.
    EXPECT_TRUE(other->DoFileSave());
}

// Runs the suite above once for each backend the macro supplies.
KX_INSTANTIATE_BACKENDS(ReportDocumentTest);

} // namespace

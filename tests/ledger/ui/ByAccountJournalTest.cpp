// The single-entry ledger's by-account journal: rows of one account over a span with their
// reconciliation marks, the opening and closing balances, the editing rules and the save that
// rewrites the span, offscreen and typed into, on every back end.

#include "CwDsDoc.h"
#include "JournalWindowsFixture.h"
#include "KxNumber.h"
#include "LedgerRepairs.h"

namespace {

// Handed as the last argument to both IsCellEditable and GetCellTextColor, so the locking test
// asks about the edit right and the colour of a cell under the same text.
const QString kJournalText = QStringLiteral("TEXT");

} // namespace

// Tests put rows straight into CWBOOK2 with Row, load a span of them with Open, change the loaded
// rows by TypeCell or directly in m_rows, and then compare what SaveData left in the table through
// Stored. The table is the only link between these steps, so rows must be inserted before Open to
// be seen.
class ByAccountJournalTest : public JournalWindowsTest<CCwDsDoc, CCwDsView>
{
protected:
    void SetUp() override
    {
        JournalWindowsTest::SetUp();
        // A skip or a fatal failure in the base SetUp only leaves that function, so without this
        // check the accounts would be stored in a database that was never made ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        Store(Account(2, "100201", "工行"), "1002");
        Store(Account(2, "1131", "应收账款", "", "3"));
        Store(Account(-1, "3", "部门"));
    }

    // A journal row: date, number, summary, side, amount, mark, source, author.
    void Row(const char* date, const char* number, const char* summary, int f, double my, int dz = 3, int ly = 0,
             const char* author = "101", const char* code = "1001", const char* ye = "1")
    {
        // The accounting period TT is simply the first six digits of the date, so 20260328 gets
        // 202603. A test that needs another period has to overwrite TT afterwards.
        const QString t = QString::fromLatin1(date);
        // The bound values must keep the order of the question marks. The amount is given positive
        // and f carries the side, 1 for debit and -1 for credit. RN is 0 in every row, so rows of
        // one account sharing a date have no defined order in Stored; give them different dates. A
        // failed insert leaves Row only, and the calling test goes on.
        ASSERT_TRUE(Db()->Execute(
            QStringLiteral("Insert Into CWBOOK2(T,HDO,TT,CER,DH,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,LY,bz,jc,ye,DZ,RN,F,MY,NU,WB) "
                           "Values(?,'',?,?,'',?,?,'','','','','',?,'4',?,'0','0',?,?,0,?,?,0,0)"),
            QString(),
            BoundValues({t, t.left(6), QString::fromUtf8(number), QString::fromUtf8(summary), QString::fromLatin1(code),
                         QString::fromLatin1(author), QString::number(ly), QString::fromLatin1(ye),
                         QString::number(dz), f, my})));
    }
    void Open(const char* from, const char* to, const char* code = "1001", bool external = false)
    {
        NewDocument(121);
        // The mode has to be in place before the rows are read, because it decides which of them
        // are loaded: the same March span gives two rows without it and three with it.
        doc->m_bExternal = external ? 1 : 0;
        ASSERT_TRUE(doc->OpenWithParameters(
            {QString::fromLatin1(from), QString::fromLatin1(to), QString::fromLatin1(code), QString()}));
        ShowDocument(900);
    }
    // Stored rows of the account as "T CER MY·F DZ LY", in date order.
    QStringList Stored(const char* code = "1001")
    {
        // One list for each selected column, in the order of the Select; the array size, the count
        // passed to the query and the columns must change together.
        QStringList lists[6];
        const int n = Db()->QueryStringColumns(
            QStringLiteral("Select rtrim(T),rtrim(CER),F,MY,rtrim(DZ),rtrim(LY) From CWBOOK2 Where KNO='")
                + QString::fromLatin1(code) + QStringLiteral("' Order By T,RN"),
            lists, 6);
        QStringList rows;
        // Amount and side are folded into one signed number, so a credit of 20 reads -20. A row
        // without a number keeps both separators, as in "20260320  12 3 0" with its two spaces.
        for (int i = 0; i < n; ++i)
            rows << lists[0][i] + u' ' + lists[1][i] + u' ' + DoubleToText(TextToDouble(lists[2][i]) * TextToDouble(lists[3][i]))
                        + u' ' + lists[4][i] + u' ' + lists[5][i];
        return rows;
    }
};

// The opening balance is the 100 of 15 February; the 40 of 20 February carries mark 2 and is left
// out. In the span 30 is added and 20 taken away, which gives 110. The row of 1 April lies past
// the end and counts nowhere.
TEST_P(ByAccountJournalTest, TheSpanShowsOwnRowsBetweenItsBalances)
{
    Row("20260215", "1", "上月", 1, 100);
    Row("20260220", "2", "对方", 1, 40, 2);
    Row("20260305", "3", "收款", 1, 30, 1);
    Row("20260310", "4", "付款", -1, 20, 3);
    Row("20260312", "5", "对方未达", 1, 7, 2);
    Row("20260401", "6", "下月", 1, 1);
    Open("20260301", "20260331");
    ASSERT_EQ(doc->m_rows.size(), 2) << "the span's own-side rows";
    EXPECT_EQ(Cell(0, CCwDsDoc::COL_MONTH), QStringLiteral("03"));
    EXPECT_EQ(Cell(0, CCwDsDoc::COL_DAY), QStringLiteral("05"));
    EXPECT_EQ(Cell(0, CCwDsDoc::COL_DS_SUMMARY), QStringLiteral("收款"));
    EXPECT_EQ(Cell(0, CCwDoc::COL_DEBIT), QStringLiteral("30"));
    EXPECT_EQ(Cell(1, CCwDoc::COL_CREDIT), QStringLiteral("20"));
    EXPECT_DOUBLE_EQ(doc->m_opening[0], 100) << "rows of the other side alone stay out of the balance";
    EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#book_ye0")), QStringLiteral("期初：100.00"));
    // repaint draws at once, where update would only queue the drawing, so the closing balance is
    // read after a finished paint.
    view->viewport()->repaint();
    EXPECT_DOUBLE_EQ(doc->m_closing[0], 110);
    KxTest::SaveScreenshot(view.get(), QStringLiteral("journal_by_account"));

    // External mode: the other side shows with the mark column.
    Open("20260301", "20260331", "1001", true);
    EXPECT_EQ(doc->m_rows.size(), 3);
    // Without this stop, a mark column that is not laid out would send the next check to a
    // negative column index.
    ASSERT_GE(doc->Column(CCwDoc::COL_MARK), 0);
    // Rows come in date order, so index 2 is the row of 12 March with mark 2. Its 7 is shown but
    // not added, otherwise the closing balance would be 117.
    EXPECT_EQ(Cell(2, CCwDoc::COL_MARK), QStringLiteral("2"));
    view->viewport()->repaint();
    EXPECT_DOUBLE_EQ(doc->m_closing[0], 110) << "the closing balance counts own-side rows only";
}

// Three kinds of row meet in one save: an ordinary one, a generated one (LY 1) and one of the
// other side that was never loaded. Since the save rewrites the span, the last must be spared in
// the table although the document does not hold it.
TEST_P(ByAccountJournalTest, ASaveRewritesTheSpanAndKeepsWhatOthersOwn)
{
    Row("20260305", "3", "收款", 1, 30, 1);
    Row("20260306", "G1", "转来", 1, 50, 3, 1);
    Row("20260312", "5", "对方未达", 1, 7, 2);
    Open("20260301", "20260331");
    ASSERT_EQ(doc->m_rows.size(), 2);
    doc->AppendEmptyRow();
    // The view has to learn of the appended row before cells in it can be typed into.
    view->UpdateScrollSizes(true);
    // A new row typed with both amounts is a debit; without a mark it counts for both sides.
    TypeCell(2, CCwDsDoc::COL_MONTH, QStringLiteral("3"));
    TypeCell(2, CCwDsDoc::COL_DAY, QStringLiteral("20"));
    TypeCell(2, CCwDsDoc::COL_DS_SUMMARY, QStringLiteral("new"));
    // Both amounts go directly into m_rows, past the typing path, so that the save itself has to
    // settle the conflict: 12 is stored as a debit and the 5 is dropped.
    doc->m_rows[2][doc->Column(CCwDoc::COL_DEBIT)] = QStringLiteral("12");
    doc->m_rows[2][doc->Column(CCwDoc::COL_CREDIT)] = QStringLiteral("5");
    // The generated row keeps its amount; only its number may change.
    doc->m_rows[1][doc->Column(CCwDsDoc::COL_NUMBER)] = QStringLiteral("G2");
    // The 999 must not reach the table: the generated row comes back with its stored 50, while the
    // new number G2 is kept.
    doc->m_rows[1][doc->Column(CCwDoc::COL_DEBIT)] = QStringLiteral("999");
    ASSERT_TRUE(doc->SaveData(0));
    // Month 3 and day 20 become 20260320, with the year coming from the span. The empty mark is
    // stored as 3, and the new row's source is 0.
    EXPECT_EQ(Stored(), (QStringList{"20260305 3 30 1 0", "20260306 G2 50 3 1", "20260312 5 7 2 0",
                                     "20260320  12 3 0"}))
        << "the other side's row survives outside the external mode";
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(MK) From CWBOOK2 Where T='20260320'")).trimmed(), QStringLiteral("4"));
}

// The by-account journal keeps the same watch over its account's span.
TEST_P(ByAccountJournalTest, ASpanChangedElsewhereSinceLoadingIsNotOverwritten)
{
    Row("20260305", "3", "收款", 1, 30, 1);
    Open("20260301", "20260331");
    ASSERT_EQ(doc->m_rows.size(), 1);
    // The change goes past the document and alters only an amount. Date and number of rows stay
    // the same, so a check that merely counted rows would miss it.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWBOOK2 Set MY=31 Where T='20260305'")));
    // The expected message is set before the save because the prompt comes up inside that call.
    Prompt().ExpectMessage(QStringLiteral("其他人已修改了这段账簿记录，请刷新后再保存！"), IDOK, MB_ICONSTOP);
    EXPECT_FALSE(doc->SaveData(0));
    Prompt().Verify();
    EXPECT_EQ(Column(QStringLiteral("Select MY From CWBOOK2 Where T='20260305'")).trimmed().toDouble(), 31.0);
}

// Rows whose period was emptied get back the accounting month that holds their date: with March
// closing on the 25th, the 28th belongs to April. Opening the journal repairs nothing; the engine's
// repair does, under the journal right, and without it nothing is written.
TEST_P(ByAccountJournalTest, LostPeriodsComeBackFromTheAccountingMonths)
{
    // The year's months of this type are cleared first, so the two inserted below are the only
    // ones a date can fall into.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From VRKMONTH Where nType=2 And YY='2026'")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into VRKMONTH(nType,YY,MM,T0,T1) Values(2,'2026','03','20260301','20260325')")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into VRKMONTH(nType,YY,MM,T0,T1) Values(2,'2026','04','20260326','20260430')")));
    Row("20260310", "3", "收款", 1, 30, 1);
    Row("20260328", "4", "付款", -1, 8, 1);
    // Row had given both rows 202603. Once that is emptied, the 202604 expected for 28 March can
    // only come from the month table, not from the digits of the date.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWBOOK2 Set TT=''")));
    NewDocument(121);
    GrantRights({"0201", "0212"});
    EXPECT_TRUE(doc->ChooseAccount(0));
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From CWBOOK2 Where TT=''")).trimmed(), QStringLiteral("2"));

    // The set granted here replaces the former one, which takes 0212 away. The refusal is -1 with
    // a message, and the count after it shows both periods still empty.
    GrantRights({"0201"});
    QString report;
    QString message;
    EXPECT_EQ(RepairLostPeriods(Db(), &report, &message), -1);
    EXPECT_EQ(message, QStringLiteral("当前操作员没有此项功能的操作权限！"));
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From CWBOOK2 Where TT=''")).trimmed(), QStringLiteral("2"));

    GrantRights({"0201", "0212"});
    EXPECT_EQ(RepairLostPeriods(Db(), &report, &message), 2) << message.toStdString();
    EXPECT_TRUE(report.endsWith(QStringLiteral("有2条账簿记录的会计月被置空！系统把它们找了回来！"))) << report.toStdString();
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(TT) From CWBOOK2 Where T='20260310'")).trimmed(), QStringLiteral("202603"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(TT) From CWBOOK2 Where T='20260328'")).trimmed(), QStringLiteral("202604"));
    // A second run finds nothing left to do and returns 0, which callers must keep apart from the
    // -1 of a refusal or an error.
    EXPECT_EQ(RepairLostPeriods(Db(), &report, &message), 0);

    // A book whose rows cannot be read is refused with the database's message, not "none lost".
    ASSERT_TRUE(Db()->DropTables(QStringLiteral("CWBOOK2")));
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错！"), IDOK);
    EXPECT_EQ(RepairLostPeriods(Db(), &report, &message), -1);
    Prompt().Verify();
    EXPECT_FALSE(message.isEmpty());
}

// Each case spoils one thing in a new row, and the save must name the fault, put the cursor on the
// guilty cell and leave the table as it was.
TEST_P(ByAccountJournalTest, RefusedRowsStopOnTheirCellAndNothingIsWritten)
{
    Row("20260305", "3", "收款", 1, 30, 1);
    struct Case {
        const char* name;
        const char* month;
        const char* day;
        const char* debit;
        const char* mark;
        int faultId;
        const char* message;
    };
    // A row holds month and day but no year, and 1 May is outside the March span. The other two
    // cases use 9 March, inside the span, so that the date check passes and the amount or the mark
    // is what stops the save.
    const Case cases[] = {
        {"outside the span in both years", "5", "1", "10", "", CCwDsDoc::COL_MONTH, "时间超界！"},
        {"no amount", "3", "9", "", "", CCwDoc::COL_DEBIT, "金额为零！"},
        {"a mark other than 1-3", "3", "9", "10", "5", CCwDoc::COL_MARK, "对账标志不正确！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening again in each round drops the faulty row of the round before; the external mode
        // is needed for the mark column. As nothing was saved, the new row is at index 1 each
        // time.
        Open("20260301", "20260331", "1001", true);
        doc->AppendEmptyRow();
        const int r = int(doc->m_rows.size()) - 1;
        doc->m_rows[r][doc->Column(CCwDsDoc::COL_MONTH)] = QString::fromLatin1(c.month);
        doc->m_rows[r][doc->Column(CCwDsDoc::COL_DAY)] = QString::fromLatin1(c.day);
        doc->m_rows[r][doc->Column(CCwDsDoc::COL_DS_SUMMARY)] = QStringLiteral("x");
        doc->m_rows[r][doc->Column(CCwDoc::COL_DEBIT)] = QString::fromLatin1(c.debit);
        doc->m_rows[r][doc->Column(CCwDoc::COL_MARK)] = QString::fromLatin1(c.mark);
        Prompt().ExpectMessage(QString::fromUtf8(c.message), IDOK, MB_ICONSTOP);
        EXPECT_FALSE(doc->SaveData(0));
        EXPECT_EQ(view->m_cur.nRow, r);
        EXPECT_EQ(view->m_cur.nColumn, doc->Column(c.faultId));
        EXPECT_EQ(Stored(), QStringList{"20260305 3 30 1 0"});
        Prompt().Verify();
    }
}

TEST_P(ByAccountJournalTest, OthersRowsAndClosedMonthsAreGreyAndLocked)
{
    Row("20260105", "1", "一月", 1, 5);
    Row("20260305", "2", "他人", 1, 30, 3, 0, "102");
    Row("20260306", "3", "生成", 1, 30, 3, 1);
    // This closes January, so row 0 is locked entirely, while the March rows are limited only by
    // their author or source.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set MM=1")));
    Open("20260101", "20260331", "1001", true);
    ASSERT_EQ(doc->m_rows.size(), 3);
    doc->AppendEmptyRow();
    const int summary = doc->Column(CCwDsDoc::COL_DS_SUMMARY);
    const int number = doc->Column(CCwDsDoc::COL_NUMBER);
    const int mark = doc->Column(CCwDoc::COL_MARK);
    struct Case {
        int row;
        bool summaryEditable;
        bool numberEditable;
    };
    // In order: closed month, another operator's row, generated row, new empty row. The middle two
    // still let number and mark be changed, and the mark is checked against the same flag as the
    // number.
    const Case cases[] = {{0, false, false}, {1, false, true}, {2, false, true}, {3, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(view->IsCellEditable(c.row, summary, kJournalText), c.summaryEditable);
        EXPECT_EQ(view->IsCellEditable(c.row, number, kJournalText), c.numberEditable);
        EXPECT_EQ(view->IsCellEditable(c.row, mark, kJournalText), c.numberEditable);
        // Comparing two truth values checks both directions: locked summaries are grey and
        // editable ones are not. Note that this call takes the column before the row, the reverse
        // of IsCellEditable.
        EXPECT_EQ(view->GetCellTextColor(summary, c.row, kJournalText) == QColor(127, 127, 127), !c.summaryEditable);
    }
    KxTest::SaveScreenshot(view.get(), QStringLiteral("journal_by_account_locked"));
}

TEST_P(ByAccountJournalTest, TheOpenDialogGivesTheAccountTheSpanAndTheMode)
{
    auto journal = std::make_unique<CCwDsDoc>();
    journal->m_pDb = Db();
    journal->InitDocument();
    // Only months are typed; choosing the account turns 202603 and 202603 into the first and last
    // day, 20260301 and 20260331.
    journal->m_typedDates[0] = QStringLiteral("202603");
    journal->m_typedDates[1] = QStringLiteral("202603");
    journal->m_account.CodeValue() = QStringLiteral("1001");
    journal->m_bRangeFlag = 1;
    QString shown;
    // The handler is registered first because ChooseAccount does not return while its dialog is
    // open.
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* dialog = qobject_cast<CCwDsPrjDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        KxTest::Pump();
        shown = dialog->windowTitle();
        KxTest::SaveScreenshot(dialog, QStringLiteral("journal_by_account_open"));
        KxTest::ClickControl(dialog, 1102);
        KxTest::ClickControl(dialog, 1411);
        KxTest::Pump();
        // A dialog still open after the clicks is rejected, so a failure ends in the assertion
        // below instead of a test that waits forever.
        if (dialog->isVisible())
            dialog->reject();
    });
    ASSERT_TRUE(journal->ChooseAccount(1));
    EXPECT_EQ(shown, QStringLiteral("科目表"));
    EXPECT_EQ(journal->m_account.CodeValue(), QStringLiteral("1001"));
    EXPECT_EQ(journal->m_bExternal, 1);
    EXPECT_EQ(journal->m_dates[0], QStringLiteral("20260301"));
    EXPECT_EQ(journal->m_dates[1], QStringLiteral("20260331"));
    EXPECT_EQ(journal->m_nColumnBits, 4) << "the mark column in the external mode";

    KxTest::WhenModalShown([&](QWidget* w) { KxTest::ClickControl(w, IDCANCEL); });
    EXPECT_FALSE(journal->ChooseAccount(1)) << "Cancel leaves the window unopened";
}

// TEST_P bodies run only once the suite is instantiated; this line gives them their back ends.
KX_INSTANTIATE_BACKENDS(ByAccountJournalTest);

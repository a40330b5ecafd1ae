// The payroll document base and the payroll sheet, driven without a window: the default
// form, the stored layout check, the totals, loading, the checks before a save and the save
// itself, which replaces exactly the rows of the sheet in one transaction.

#include "PayrollFixture.h"

#include "FormDefinition.h"
#include "GzBookDoc.h"
#include "GzOpenSheet.h"
#include "KxDep.h"
#include "KxNumber.h"
#include "KxSqlText.h"
#include "KxTransaction.h"

#include <memory>

// Takes a payroll sheet from stored GzBook rows to an editable document and back, on every
// instantiated backend. SetUp stores the items, styles and employees; Open builds a document for
// one style and month and brings it through selection, layout and loading in that order. The tests
// then edit cells in memory, recalculate, check or save, and compare the table as one line of text
// from Rows. Failures inside a save come from a database trigger, so the rollback that is tested
// is the real one.
class GzBookDocTest : public PayrollTest
{
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns to this point, so it has to be
        // checked before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(CreateFormTables(Db()));
        StoreItem(Item("01", "基本工资", 10));
        StoreItem(Item("02", "奖金", 10));
        // Item 03 is computed as a tenth of item 01: 1500 in 01 gives 150 here. The tests rely on
        // it to see whether a row was recalculated.
        StoreItem(Item("03", "补贴", 10, 0, 0, 1, "#c01*0.1"));
        StoreItem(Item("04", "扣款", 20));
        StoreItem(Item("09", "备注", 90, 1));
        StoreItem(Item("30", "应发合计", 30));
        StoreItem(Item("70", "实发合计", 70));
        StoreStyle("1", "01;02;03;04;09;30;70");
        // Style 2 lacks item 03, which the stale layout test adds later.
        StoreStyle("2", "01;02");
        StoreEmployee("01");
        // 011 begins with 01, so comparing codes by prefix would mix up these two employees.
        StoreEmployee("011");
        StoreEmployee("02");
    }

    // The sheet as the open dialog and the template prepare it.
    std::unique_ptr<CGzBookDoc> Open(const char* style = "1", const char* month = "200503", bool load = true,
                                     int agencies = 0)
    {
        auto doc = std::make_unique<CGzBookDoc>();
        doc->m_pDb = Db();
        // The same number is the nFlag under which the stale layout test stores and counts the
        // form.
        doc->m_nTemplate = 145;
        doc->InitDocument();
        QString error;
        EXPECT_TRUE(doc->m_xmc.LoadStyleItems(Db(), false, QString::fromLatin1(style), &error)) << error.toStdString();
        const QString m = QString::fromLatin1(month);
        // "200503" is split into 2005, 03 and 03: the first and last month are the same, so the
        // sheet covers one month.
        doc->AcceptSelection(m.left(4), m.mid(4, 2), m.mid(4, 2), false);
        doc->m_nAgencies = agencies;
        // Without loading, the document has its selection but no employees, layout or rows, which
        // is enough for building the default header notes.
        if (!load)
            return doc;
        // Fills m_employees through the last argument, before the layout and the rows are loaded.
        OpenGzSheet(Db(), false, 1, doc->m_strFrom, doc->m_strTo, QString(), doc->m_xmc.CodeValue(), QString(),
                    QString(), &doc->m_employees);
        doc->LoadFormat();
        doc->RefreshReadOnly();
        doc->LoadData();
        return doc;
    }
    // Compares the whole key and gives -1 when the employee has no row on the sheet.
    static int RowOf(const CGzBookDoc& doc, const char* employee)
    {
        for (int r = 0; r < doc.m_rows.size(); ++r) {
            if (doc.RowKey(r) == QLatin1String(employee))
                return r;
        }
        return -1;
    }
    // Returns a reference into m_rows, so assigning to it edits the sheet but recalculates
    // nothing; that waits for CalculateRow or SaveData. The employee must be on the sheet and the
    // item in its style, as the indexes are used unchecked. Don't keep the reference once rows are
    // added or removed.
    static QString& Cell(CGzBookDoc& doc, const char* employee, const char* item)
    {
        return doc.m_rows[RowOf(doc, employee)][doc.FindItemColumn(QString::fromLatin1(item))];
    }
    // Every later insert of the employee's GzBook rows fails inside the database.
    void FailInsertsOf(const QString& employee)
    {
        if (Kind() == 0) {
            ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("CREATE TRIGGER kx_fail_gz BEFORE INSERT ON GzBook WHEN NEW.KNO=")
                                            + KxSqlLiteral(employee, Db())
                                            + QStringLiteral(" BEGIN SELECT RAISE(ABORT,'fault'); END")));
        } else {
            // PostgreSQL needs a function behind the trigger. It must return NEW for the other
            // employees, because a BEFORE row trigger that returns null silently drops the row.
            // The code is trimmed before the comparison in case the column pads it with blanks.
            ASSERT_TRUE(Db()->ExecuteNative(
                QStringLiteral("CREATE OR REPLACE FUNCTION kx_fail_gz() RETURNS trigger AS $$ BEGIN IF rtrim(NEW.kno)=")
                + KxSqlLiteral(employee, Db())
                + QStringLiteral(" THEN RAISE EXCEPTION 'fault'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql")));
            ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral(
                "CREATE TRIGGER kx_fail_gz BEFORE INSERT ON gzbook FOR EACH ROW EXECUTE FUNCTION kx_fail_gz()")));
        }
    }
    // Gives the rows as employee/style/item=amount, with the text directly after the amount: item
    // 09 with amount 0 and a remark reads "01/1/09=0备注". The fixed order lets whole tables be
    // compared as one string, and passing amounts through a double evens out how the backends
    // print decimals.
    QString Rows(const char* where = "")
    {
        QStringList lists[5];
        Db()->QueryStringColumns(QStringLiteral("Select rtrim(KNO),rtrim(XMC),rtrim(XM),my,rtrim(SY) From GzBook ")
                                     + QString::fromLatin1(where) + QStringLiteral(" Order By KNO,XMC,XM"),
                                 QString(), QVariantList(), lists, 5);
        QStringList rows;
        for (int i = 0; i < lists[0].size(); ++i)
            rows.append(lists[0][i] + u'/' + lists[1][i] + u'/' + lists[2][i] + u'='
                        + DoubleToText(TextToDouble(lists[3][i])) + lists[4][i]);
        return rows.join(u' ');
    }
};

TEST_P(GzBookDocTest, HeaderNotesSitTwoToARow)
{
    struct Case
    {
        const char* selections; // style, department, agency
        QStringList notes;      // name@row,percent
    };
    // A position holding '1' has that selection, a '.' leaves it out. The pay period always stands
    // at 45 percent of the last row used: row 0 beside the style or alone, row 1 once department
    // and agency are there.
    const Case cases[] = {
        {"1..", {QStringLiteral("样式@0,0"), QStringLiteral("工资时间@0,45")}},
        {"111", {QStringLiteral("样式@0,0"), QStringLiteral("部门@1,0"), QStringLiteral("代发机构@1,65"),
                 QStringLiteral("工资时间@1,45")}},
        {"...", {QStringLiteral("工资时间@0,45")}},
    };
    for (const Case& c : cases) {
        auto doc = Open("1", "200503", false);
        // Open has already loaded the style, so it must be cleared to be absent; department and
        // agency start empty and are filled in instead.
        if (c.selections[0] == '.')
            doc->m_xmc.ClearValues();
        if (c.selections[1] == '1')
            doc->m_dep.CodeValue() = QStringLiteral("01");
        if (c.selections[2] == '1')
            doc->m_pay.CodeValue() = QStringLiteral("1");
        CFormDefinition def;
        doc->MakeDefaultHeadNotes(def);
        QStringList head;
        for (const CFormHeadNote& n : def.aNotes) {
            // Notes at the foot of the form are in the same list and are left out here.
            if (!n.bIsTail)
                head.append(n.sNote + u'@' + QString::number(n.nRow) + u',' + QString::number(n.nColPecent));
        }
        EXPECT_EQ(head, c.notes) << c.selections;
        EXPECT_EQ(def.aNotes.first().sWords, c.selections[0] == '1' ? QStringLiteral("样式：#gz_xmcall")
                                                                    : QStringLiteral("#gz_time"));
    }
}

TEST_P(GzBookDocTest, DefaultFormHasTheStyleItemsUnderTheirCaptions)
{
    Put("200503", "01", "01", 1000, "", "1");
    auto doc = Open();
    EXPECT_EQ(doc->m_def.sName, QStringLiteral("#co_name工资表"));
    EXPECT_EQ(doc->m_def.nTopNum, 4);
    // The code and the seven items; the name is the user's choice, the agency columns are not
    // shown without agencies.
    QStringList shown;
    // The code column belongs to no item and gives an empty entry, which is why the expected text
    // starts with a comma.
    for (int n = 0; n < doc->m_nShownColumns; ++n)
        shown.append(doc->ColumnItem(n));
    EXPECT_EQ(shown.join(u','), QStringLiteral(",01,02,03,04,09,30,70"));
    // 01, 02 (earnings) and 03 (deduction) under 应发工资总额 with 30, each group captioned.
    QStringList captions;
    for (const CFormItem& b : doc->m_def.aBlocks) {
        // Keeps only blocks that end above row 4, which leaves the group captions; a column's own
        // caption reaches further down. Columns 2 to 4 are items 01 to 03, as column 1 is the
        // code.
        if (b.Row1() < 4 && b.Row2() < 4)
            captions.append(b.sFormula + u'@' + QString::number(b.Col1()) + u'-' + QString::number(b.Col2()) + u'/'
                            + QString::number(b.Row1()));
    }
    // The earnings 01 to 03 under 应发项目, beside the deduction 04; their own blocks start a
    // row lower.
    EXPECT_EQ(captions.join(u' '), QStringLiteral("应发项目@2-4/1"));
    for (const CFormItem& b : doc->m_def.aBlocks) {
        // Column 3 is item 02, the middle of the group. It starts at row 2 because the group
        // caption takes row 1.
        if (b.Col1() == 3 && b.Col2() == 3) {
            EXPECT_EQ(b.Row1(), 2);
        }
    }
    QString text;
    doc->GetTotalsCountText(text, 3);
    EXPECT_EQ(text, QStringLiteral("3人"));
}

TEST_P(GzBookDocTest, AParentDepartmentIsLeftOutOfTheTotalsWhenItsChildFollows)
{
    Put("200503", "01", "01", 1000, "", "1");
    auto doc = Open();
    doc->m_nKind = 0;
    doc->m_nGroup = 2;
    doc->m_rows.clear();
    const char* keys[] = {"01", "0101", "02", "03"};
    for (const char* key : keys) {
        doc->AppendEmptyRow();
        // The row's key sits in the cell just past the shown columns, so it is not one of the
        // visible values.
        doc->m_rows.last()[doc->m_nShownColumns] = QString::fromLatin1(key);
        doc->m_rows.last()[doc->FindItemColumn(QStringLiteral("01"))] = QStringLiteral("10");
    }
    QList<double> sums(doc->m_nShownColumns, 0.0);
    for (const QStringList& row : std::as_const(doc->m_rows))
        doc->AddRowToTotals(row, sums);
    // Four rows of 10 give 30, not 40: 01 is skipped because 0101, its child, comes right after
    // it, and 0101, 02 and 03 are counted.
    EXPECT_DOUBLE_EQ(sums[doc->FindItemColumn(QStringLiteral("01"))], 30.0);
}

TEST_P(GzBookDocTest, AStaleStoredLayoutIsRebuilt)
{
    Put("200503", "01", "01", 1000, "", "2");
    {
        auto doc = Open("2");
        // Stores the layout for the two items the style has now, so that it is out of date once
        // the style changes.
        ASSERT_TRUE(doc->m_def.SaveToDatabase(Db(), 145, 2, true));
    }
    // Makes sure there is a stored layout to throw away; otherwise the zero below would prove
    // nothing.
    EXPECT_GT(Db()->QueryInt(QStringLiteral("Select Count(*) From KxFormFormula Where nFlag=145 And nForm=2")), 0);
    // The style gains an item: the stored columns no longer match.
    CGzXmc style;
    QString message;
    ASSERT_EQ(style.LoadByCode(Db(), 0, nullptr, QStringLiteral("2"), false, &message), 1);
    // DoModify is given the style as it was before the change, so the copy has to be taken before
    // Items() is altered.
    CGzXmc stored = style;
    style.Items() = QStringLiteral("01;02;03");
    ASSERT_TRUE(style.DoModify(Db(), 0, stored, false, &message)) << message.toStdString();
    // The message appears while the sheet is being opened, so it has to be expected before Open is
    // called.
    Prompt().ExpectMessage(QStringLiteral("工资项目发生了变化，需要重新生成栏！"));
    auto doc = Open("2");
    // The outdated layout is deleted and the rebuilt one is not stored by opening; it exists only
    // in the document.
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From KxFormFormula Where nFlag=145 And nForm=2")), 0);
    EXPECT_GE(doc->FindItemColumn(QStringLiteral("03")), 0);
}

TEST_P(GzBookDocTest, LoadsTheSheetsAmountsAndOnlyEditableCellsTakeInput)
{
    Put("200503", "01", "01", 1000, "", "1", "", "", "");
    // Item 09 holds text: its amount is 0 and the cell shows the remark instead.
    Put("200503", "01", "09", 0, "", "1", "", "", "备注甲");
    Put("200503", "011", "01", 2000, "", "1");
    auto doc = Open();
    EXPECT_EQ(Cell(*doc, "01", "01"), QStringLiteral("1000"));
    EXPECT_EQ(Cell(*doc, "011", "01"), QStringLiteral("2000"));
    EXPECT_EQ(Cell(*doc, "01", "09"), QStringLiteral("备注甲"));
    const int row = RowOf(*doc, "01");
    EXPECT_TRUE(doc->CanEditCell(row, doc->FindItemColumn(QStringLiteral("01"))));
    // Items 03 and 30 are calculated, so typing into them is refused, while the plain item 01
    // takes input.
    EXPECT_FALSE(doc->CanEditCell(row, doc->FindItemColumn(QStringLiteral("03"))));
    EXPECT_FALSE(doc->CanEditCell(row, doc->FindItemColumn(QStringLiteral("30"))));
    EXPECT_TRUE(doc->CanEditCell(row, doc->FindValueColumn(10)));
    EXPECT_FALSE(doc->CanEditCell(row, doc->FindValueColumn(11)));
    // A changed item recomputes its row only.
    Cell(*doc, "01", "01") = QStringLiteral("1500");
    // 03 becomes 1500 * 0.1 = 150 and 30 becomes 1500 + 150 = 1650. The total of 011 stays empty,
    // since loading fills in only what is stored and no other row is recalculated.
    doc->CalculateRow(row);
    EXPECT_EQ(Cell(*doc, "01", "03"), QStringLiteral("150"));
    EXPECT_EQ(Cell(*doc, "01", "30"), QStringLiteral("1650"));
    EXPECT_EQ(Cell(*doc, "011", "30"), QString());
}

TEST_P(GzBookDocTest, SavingReplacesExactlyTheSheetsRows)
{
    Put("200503", "01", "01", 1000, "", "1");
    Put("200503", "01", "04", 50, "", "1");
    Put("200503", "011", "01", 2000, "", "1");
    // This row and the next share employee and item with the sheet and differ only in style or
    // month, so a delete with too wide a condition would take them.
    Put("200503", "01", "01", 7, "", "2");
    Put("200502", "01", "01", 9, "", "1");
    auto doc = Open();
    Cell(*doc, "01", "01") = QStringLiteral("1200");
    // Rounds to 0.00 at two decimals, so no row for item 02 is expected after the save.
    Cell(*doc, "01", "02") = QStringLiteral("0.0004");
    // An emptied cell must remove the stored 50, not leave it behind.
    Cell(*doc, "01", "04") = QString();
    Cell(*doc, "01", "09") = QStringLiteral("备注   ");
    // 011's row leaves the sheet before the save: his stored rows are not the sheet's business.
    doc->m_rows.removeAt(RowOf(*doc, "011"));
    // Saving recomputes: 03 = 120, 30 = 1320.0004, stored to two decimals.
    ASSERT_TRUE(doc->SaveData(0));
    // Item 09 keeps its row although its amount is 0, because it has text; 02 and 04 have neither
    // and are gone.
    EXPECT_EQ(Rows("Where T='200503' And KNO='01' And XMC='1'"),
              QStringLiteral("01/1/01=1200 01/1/03=120 01/1/09=0备注 01/1/30=1320 01/1/70=1320"));
    // Employee 011, the other style and the other month keep their rows.
    EXPECT_EQ(Rows("Where KNO='011'"), QStringLiteral("011/1/01=2000"));
    EXPECT_EQ(Rows("Where XMC='2'"), QStringLiteral("01/2/01=7"));
    EXPECT_EQ(Rows("Where T='200502'"), QStringLiteral("01/1/01=9"));
    EXPECT_FALSE(Db()->HoldsWriteLock());
}

TEST_P(GzBookDocTest, CheckSheetNamesTheFailingCell)
{
    // Employee 05 starts in April, a month after the sheet. 06 ends in March, the month of the
    // sheet itself, and is refused too: the end month no longer counts as paid.
    StoreEmployee("05", "200504");
    StoreEmployee("06", "", "200503");
    CGzPay parent, child;
    parent.CodeValue() = QStringLiteral("1");
    parent.NameValue() = QStringLiteral("工行");
    ASSERT_TRUE(parent.InsertRecord(Db(), 0));
    child.CodeValue() = QStringLiteral("101");
    child.NameValue() = QStringLiteral("工行一");
    // Having a child makes agency 1 a parent, so only 101 can be chosen on a sheet.
    child.ParentValue() = QStringLiteral("1");
    ASSERT_TRUE(child.InsertRecord(Db(), 0));
    Put("200503", "01", "01", 1000, "", "1");
    struct Case
    {
        const char* code;
        const char* agency;
        const char* account;
        int column; // 10 code, 15 agency, 16 account
        const char* message;
    };
    // The cases for 02 need an employee who is not on the sheet yet, or they would stop at the
    // duplicate check; 01 is there already and gives exactly that error. The last case, with
    // column -1, is a complete row that passes.
    const Case cases[] = {
        {"", "", "", 10, "未指定员工！"},
        {"99", "", "", 10, "员工<99>不存在！"},
        {"05", "", "", 10, "员工(05)员工05起薪时间2005年04月在本月之后！"},
        {"06", "", "", 10, "员工(06)员工06止薪时间为2005年03月，本月不能录入他的工资数据！"},
        {"01", "", "", 10, "员工(01)员工01重复！"},
        {"02", "7", "X", 15, "此代发机构不存在！"},
        {"02", "1", "X", 15, "此代发机构不是末级！"},
        {"02", "101", "", 16, "未录入代发工资账号！"},
        {"02", "", "X", 15, "未录入代发机构！"},
        {"02", "101", "X", -1, ""},
    };
    for (const Case& c : cases) {
        auto doc = Open("1", "200503", true, 2);
        // An account without an agency is an error of its own, as the ninth case shows. Emptying
        // it in the loaded row lets the check get as far as the appended one.
        doc->m_rows[0][doc->FindValueColumn(16)].clear();
        doc->AppendEmptyRow();
        QStringList& row = doc->m_rows.last();
        // The amount makes this a filled row, so the case without a code is a row with data but no
        // employee.
        row[doc->FindItemColumn(QStringLiteral("01"))] = QStringLiteral("1");
        row[doc->FindValueColumn(10)] = QString::fromLatin1(c.code);
        row[doc->FindValueColumn(15)] = QString::fromLatin1(c.agency);
        row[doc->FindValueColumn(16)] = QString::fromLatin1(c.account);
        int failedRow = -1, failedColumn = -1;
        QString message;
        const bool ok = doc->CheckSheet(failedRow, failedColumn, message);
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.code << c.agency;
        EXPECT_EQ(ok, c.column < 0);
        if (c.column >= 0) {
            // The appended row is blamed, also for a duplicate: the second 01 is reported, not the
            // first.
            EXPECT_EQ(failedRow, int(doc->m_rows.size()) - 1);
            EXPECT_EQ(failedColumn, doc->FindValueColumn(c.column)) << c.message;
        }
    }
}

TEST_P(GzBookDocTest, ARefusedSaveWritesNothing)
{
    Put("200503", "01", "01", 1000, "", "1");
    Put("200503", "02", "01", 3000, "", "1");
    const QString before = Rows();
    {
        // The department changed since the sheet was opened.
        auto doc = Open();
        // Puts the document in the state in which the save reports a changed department, without
        // touching the department table.
        doc->m_nDepState = 0;
        Prompt().ExpectMessage(QStringLiteral("工资部门发生了变化！"));
        EXPECT_FALSE(doc->SaveData(0));
    }
    {
        // Without the right to change payroll sheets the engine refuses whatever the window did.
        auto doc = Open();
        GrantRights({"0601"});
        Cell(*doc, "01", "01") = QStringLiteral("5");
        Prompt().ExpectMessage(QString());
        EXPECT_FALSE(doc->SaveData(0));
        // The rights are given back so that the next block gets as far as the database and fails
        // there.
        GrantRights({"0601", "0603", "0604", "0605", "0611", "0615"});
    }
    {
        // A failure at the second employee's rows leaves the first one's old rows too.
        auto doc = Open();
        Cell(*doc, "01", "01") = QStringLiteral("5");
        Cell(*doc, "02", "01") = QStringLiteral("6");
        // Nothing drops the trigger again, so this block has to be the last one that saves.
        FailInsertsOf("02");
        // Two messages in this order: the failed statement first, then the save telling the user
        // that nothing was changed.
        Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"), IDOK, MB_ICONHAND);
        Prompt().ExpectMessage(QStringLiteral("保存工资表失败，工资数据没有改变"), IDOK, MB_ICONHAND);
        EXPECT_FALSE(doc->SaveData(0));
        EXPECT_FALSE(Db()->HoldsWriteLock());
    }
    // One comparison covers all three blocks, because none of them may leave a trace in the table.
    EXPECT_EQ(Rows(), before);
}

TEST_P(GzBookDocTest, AFailureAtTheMiddleEmployeeOfALargeSheetChangesNothing)
{
    constexpr int kEmployees = 5000;
    {
        // One transaction for the whole setup spares the database a commit for each of the
        // thousands of rows.
        CKxTransaction tx(Db());
        ASSERT_TRUE(tx.IsActive());
        for (int i = 1; i <= kEmployees; ++i) {
            const QByteArray code = QString::asprintf("%05d", i).toLatin1();
            StoreEmployee(code.constData());
            Put("200503", code.constData(), "01", i, "", "1");
            Put("200503", code.constData(), "02", 1, "", "1");
        }
        ASSERT_TRUE(tx.Commit());
    }
    const QString before = Rows();
    auto doc = Open();
    // Five digits keep text and number order the same, so 05000 is row 4999. It also shows that
    // the three employees from SetUp, who have no rows this month, are not on the sheet; they
    // would sort before it.
    ASSERT_EQ(RowOf(*doc, "05000"), kEmployees - 1);
    // Changes the sheet throughout, so employees written before the failure would show up in the
    // comparison.
    for (int r = 0; r < kEmployees; ++r)
        doc->m_rows[r][doc->FindItemColumn(QStringLiteral("01"))] = QStringLiteral("7");
    // Fails halfway, with 2499 employees ahead of this one and 2500 after it.
    FailInsertsOf(QStringLiteral("02500"));
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"), IDOK, MB_ICONHAND);
    Prompt().ExpectMessage(QStringLiteral("保存工资表失败，工资数据没有改变"), IDOK, MB_ICONHAND);
    EXPECT_FALSE(doc->SaveData(0));
    EXPECT_FALSE(Db()->HoldsWriteLock());
    EXPECT_EQ(Rows(), before);
}

TEST_P(GzBookDocTest, TwoUsersSavingOneSheetNeverDoubleARow)
{
    Put("200503", "01", "01", 1000, "", "1");
    Put("200503", "011", "01", 2000, "", "1");
    auto mine = Open();
    // Both sheets are opened before either is saved, so the second one still holds the amounts
    // from before the first save.
    auto theirs = Open();
    CKxDatabase* other = OpenSecond();
    ASSERT_NE(other, nullptr);
    // The second connection makes this document another user to the database; on the same one the
    // two would share the lock.
    theirs->m_pDb = other;
    // While the other user saves, this one is asked to wait; giving up writes nothing.
    ASSERT_TRUE(other->LockExclusiveWrite(QStringLiteral("GzBook"), QStringLiteral("保存工资表")));
    Cell(*mine, "01", "01") = QStringLiteral("1100");
    // Cancel answers the question whether to go on waiting for the lock; the save then gives up
    // before it writes.
    Prompt().ExpectMessage(QStringLiteral("正在执行着下列操作"), IDCANCEL);
    EXPECT_FALSE(mine->SaveData(0));
    EXPECT_EQ(Rows("Where XM='01'"), QStringLiteral("01/1/01=1000 011/1/01=2000"));
    // The other user must let go of the lock first, or the next save would run into the same
    // question.
    other->UnlockExclusiveWrite();
    // One after the other: the last save wins and every row is there once.
    ASSERT_TRUE(mine->SaveData(0));
    Cell(*theirs, "01", "01") = QStringLiteral("1200");
    ASSERT_TRUE(theirs->SaveData(0));
    // The 1100 saved in between is replaced by 1200, not joined by it, and 011 is still there once
    // although both saves wrote it.
    EXPECT_EQ(Rows("Where XM='01'"), QStringLiteral("01/1/01=1200 011/1/01=2000"));
}

KX_INSTANTIATE_BACKENDS(GzBookDocTest);

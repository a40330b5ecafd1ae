// The voucher document on the real voucher engine, on every back end: choosing and opening
// vouchers, new vouchers and their numbers, browsing a key list, the auxiliary detail lines of
// the lower pane, and whole-voucher saves with their refusals and log entries.

#include "VoucherDocFixture.h"

#include "KxDatabase.h"
#include "UnattendedPrompt.h"

#include <cstring>
#include <functional>
#include <vector>

#include <QDate>

// ===== Choosing and opening ===========================================================================

TEST_P(VoucherDocTest, ANewVoucherTakesTheLastClassDateAndCashierAndTheFirstFreeNumber)
{
    // Class 收 has 0001 and 0003 stored, which leaves 0002 as its gap. The first opening still runs
    // with class 记 from the fixture, so the gap counts only once OP_LAST_CLASS is set to 收.
    StoredVoucher("收0001", {{"200803", "20080315", "", "1001", 1, 10}});
    StoredVoucher("收0003", {{"200803", "20080315", "", "1001", 1, 10}});
    ASSERT_TRUE(Open(0));
    EXPECT_EQ(doc->m_strKeys, QStringLiteral("12345678901"));
    EXPECT_EQ(doc->m_header.OPP, QStringLiteral("101"));
    EXPECT_EQ(doc->m_strMaker, QStringLiteral("管理员(101)"));
    EXPECT_EQ(doc->m_rows.size(), 1);
    EXPECT_EQ(doc->m_details.size(), 1);
    EXPECT_FALSE(doc->m_bReadOnly);

    // VoucherOpenParams() hands out one shared list by reference, and an opening reads it when it
    // runs, so these writes must come before Open(0). The class leads to 收0002, the date gives
    // both T and its period 200803, and the cashier code ends up in OPC.
    VoucherOpenParams()[CCwpzDoc::OP_LAST_CLASS] = QStringLiteral("收");
    VoucherOpenParams()[CCwpzDoc::OP_LAST_DATE] = QStringLiteral("20080320");
    VoucherOpenParams()[CCwpzDoc::OP_CASHIER] = QStringLiteral("102");
    ASSERT_TRUE(Open(0));
    EXPECT_EQ(doc->m_header.CER, QStringLiteral("收0002")) << "the first gap of the class";
    EXPECT_EQ(doc->m_header.TT, QStringLiteral("200803"));
    EXPECT_EQ(doc->m_header.T, QStringLiteral("20080320"));
    EXPECT_EQ(doc->m_header.OPC, QStringLiteral("102"));

    // Six characters are not a full yyyyMMdd date. The opening does not refuse it or guess a day:
    // the new voucher takes today's date.
    VoucherOpenParams()[CCwpzDoc::OP_LAST_DATE] = QStringLiteral("200803");
    ASSERT_TRUE(Open(0));
    EXPECT_EQ(doc->m_header.T, QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
}

// With no keys given, Open(0) goes through CanOpen, and the refusal comes from there. The fixture
// then returns false before PrepareNew runs, so no voucher is proposed.
TEST_P(VoucherDocTest, WithoutTheMakingRightNoNewVoucherOpens)
{
    GrantRights({"0101", "0113"});
    Prompt().ExpectMessage(QStringLiteral("您无记账凭证制作权！"));
    EXPECT_FALSE(Open(0));
}

// The three runners stand for the three ways out of the directory: stored keys chosen, a new
// voucher chosen, cancelled. Each replaces the fixture's runner, which fails the test when the
// directory opens unasked; TearDown puts the earlier one back.
TEST_P(VoucherDocTest, TheDirectoryChoosesStoredVouchersOrNew)
{
    StoredVoucher("记0001", {{"200803", "20080315", "", "1001", 1, 10}, {"200803", "20080315", "", "5101", -1, 10}});
    QStringList seen;
    // The runner answers in four ways: the edited parameters, the keys, the flag for a new
    // voucher, and a return value that is false when the operator cancels. The record "1,,0" means
    // kind 1, an empty number and hideNew false.
    CCwpzDoc::SetDirectoryRunner([&](int kind, QStringList& params, int, bool hideNew, QString* keys, bool* newChosen) {
        seen << QString::number(kind) << params.value(CCwpzDoc::OP_NUMBER) << QString::number(hideNew);
        params[5] = QStringLiteral("记");
        *keys = QStringLiteral("200803_记0001_");
        *newChosen = false;
        return true;
    });
    ASSERT_TRUE(Open(1));
    EXPECT_EQ(seen.join(u','), QStringLiteral("1,,0"));
    EXPECT_EQ(VoucherOpenParams().value(5), QStringLiteral("记")) << "the dialog's parameters are kept";
    EXPECT_EQ(doc->m_header.CER, QStringLiteral("记0001"));
    EXPECT_EQ(doc->m_nOpenMode, 1);
    EXPECT_EQ(doc->m_rows.size(), 2);

    // Choosing "new" turns an opening in mode 1 into mode 0. The fixture looks at m_nOpenMode only
    // after CanOpen, so it goes on to PrepareNew instead of LoadData. With 记0001 stored, the class
    // written here leads to 记0002.
    CCwpzDoc::SetDirectoryRunner([](int, QStringList& params, int, bool, QString*, bool* newChosen) {
        params[CCwpzDoc::OP_LAST_CLASS] = QStringLiteral("记");
        *newChosen = true;
        return true;
    });
    ASSERT_TRUE(Open(1));
    EXPECT_EQ(doc->m_nOpenMode, 0);
    EXPECT_EQ(doc->m_header.CER, QStringLiteral("记0002"));

    CCwpzDoc::SetDirectoryRunner([](int, QStringList&, int, bool, QString*, bool*) { return false; });
    EXPECT_FALSE(Open(1)) << "cancelled";
}

TEST_P(VoucherDocTest, AStoredVoucherShowsItsAuxiliaryLinesSummedIntoTheirMainLine)
{
    // A filled k0 makes a stored line an auxiliary detail of its account. Both details carry
    // account 1131 on side 1, the same as the main line they belong to.
    RowSpec detail1{"200803", "20080315", "", "1131", 1, 30};
    detail1.k0 = "301";
    RowSpec detail2 = detail1;
    detail2.my = 12.5;
    detail2.k0 = "302";
    // Four lines are stored but only two are grid rows. The main line of 1131 is stored with
    // amount 0 and is shown as 30 + 12.5 = 42.5, the sum of its details; the details go to
    // m_details.
    StoredVoucher("记0001", {{"200803", "20080315", "", "1131", 1, 0}, detail1, detail2,
                             {"200803", "20080315", "", "5101", -1, 42.5}});
    ASSERT_TRUE(Open(1, {QStringLiteral("200803_记0001_")}));
    ASSERT_EQ(doc->m_rows.size(), 2);
    EXPECT_EQ(doc->m_rows[0][doc->Column(CCwpzDoc::COL_CODE)], QStringLiteral("1131"));
    EXPECT_DOUBLE_EQ(TextToDouble(doc->m_rows[0][doc->Column(CCwpzDoc::COL_DEBIT)]), 42.5);
    ASSERT_EQ(doc->m_details.size(), 2);
    // The cursor starts on row 0: the pane shows both items of the debit side.
    EXPECT_EQ(doc->CountPaneRows(), 2);
    // Names and leaf marks are kept per code position, with one entry for each detail in the order
    // of m_details. In "01" the first mark belongs to 301, which has 30101 and 30102 below it, and
    // the second to the leaf 302.
    EXPECT_EQ(doc->m_itemNames[0].join(u','), QStringLiteral("甲,乙"));
    EXPECT_EQ(doc->m_leafMarks[0], QStringLiteral("01")) << "301 has sub-items";
    QString text, type;
    int width = 0, decimals = 0;
    doc->GetPaneCellInfo(1, doc->PaneColumnOfField(CCwpzDoc::FIELD_AMOUNT), kTextArea, text, type, width, decimals);
    EXPECT_EQ(text, QStringLiteral("12.5"));

    // A key is period, number and unit joined by underscores; the unit is empty here, hence the
    // underscore at the end. Keys joined by a semicolon form a list to browse, which the directory
    // may return but an opening by parameters refuses.
    EXPECT_FALSE(Open(1, {QStringLiteral("200803_记0009_")})) << "a key that names no voucher";
    EXPECT_FALSE(Open(1, {QStringLiteral("200803_记0001_;200803_记0002_")})) << "several keys";
}

// A stored voucher whose lines cannot be read opens read-only with the reason, and its save is
// refused: the empty rows shown never replace the stored lines.
TEST_P(VoucherDocTest, AVoucherWhoseLinesCannotBeReadOpensReadOnlyAndIsNotSaved)
{
    StoredVoucher("记0001", {{"200803", "20080315", "", "1001", 1, 10}, {"200803", "20080315", "", "5101", -1, 10}});
    const QStringList key{QStringLiteral("200803_记0001_")};
    ASSERT_TRUE(Open(1, key));
    ASSERT_FALSE(doc->m_bReadOnly);
    // The steps of Open are written out here because the table has to vanish between ResetDocument
    // and OpenWithParameters, and because each message must be tied to its own step. Verify after
    // each step shows which one spoke.
    doc = std::make_unique<CCwpzDoc>();
    doc->m_nTemplate = 101;
    doc->m_nModule = 1;
    doc->m_nOpenMode = 1;
    doc->ResetDocument();
    doc->m_pDb = Db();
    // Only the lines become unreadable. The header in CWDIR1 can still be read, so the opening
    // succeeds and the document has to remember by itself that its lines are missing.
    ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("ALTER TABLE CWBOOK1 RENAME TO CWBOOK1_away")));
    // The opening reads the lines with the header, and tells why it could not once it shows them.
    Prompt().ExpectMessage(QStringLiteral("执行下列SQL语句时出错"));
    ASSERT_TRUE(doc->OpenWithParameters(key));
    Prompt().Verify();
    doc->LoadFormat();
    Prompt().ExpectMessage(QStringLiteral("分录读不出来，只能查看"));
    doc->LoadData();
    Prompt().Verify();
    doc->Rebuild();
    doc->RefreshReadOnly();
    EXPECT_TRUE(doc->m_bReadOnly) << "no save may replace lines it did not read";
    // The table is back before the save, so the refusal below can only come from what the document
    // remembers of the failed read, not from a failing statement.
    ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("ALTER TABLE CWBOOK1_away RENAME TO CWBOOK1")));
    // The two rows balance at 100 and would pass as an ordinary change. Without the refusal they
    // would take the place of the two stored lines of 10, which the count below looks for.
    SetRow(0, QStringLiteral("x"), QStringLiteral("1001"), QStringLiteral("100"));
    SetRow(1, QStringLiteral("x"), QStringLiteral("5101"), QString(), QStringLiteral("100"));
    Prompt().ExpectMessage(QStringLiteral("分录读不出来，不能保存"));
    EXPECT_FALSE(doc->SaveDocument(0));
    Prompt().Verify();
    EXPECT_EQ(Db()->QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where CER='记0001' And MY=10")), 2);

    // Read again, it opens as before.
    ASSERT_TRUE(Open(1, key));
    EXPECT_FALSE(doc->m_bReadOnly);
    EXPECT_EQ(doc->m_rows.size(), 2);
}

// The operator is 101. The first voucher was made by 102, the second is his own but carries
// reviewer 103, and the third is his own with no reviewer: only that one may be edited.
TEST_P(VoucherDocTest, ReviewedOrOthersVouchersOpenReadOnly)
{
    StoredVoucher("记0001", {{"200803", "20080315", "", "1001", 1, 10}}, "102");
    StoredVoucher("记0002", {{"200803", "20080315", "", "1001", 1, 10}}, "101", "103");
    StoredVoucher("记0003", {{"200803", "20080315", "", "1001", 1, 10}}, "101");
    for (const auto& [key, readOnly] : {std::pair{"200803_记0001_", true}, std::pair{"200803_记0002_", true},
                                        std::pair{"200803_记0003_", false}}) {
        ASSERT_TRUE(Open(1, {QString::fromUtf8(key)})) << key;
        EXPECT_EQ(doc->m_bReadOnly != 0, readOnly) << key;
        QString tip;
        // The tip on a summary cell belongs to editing. It is expected to be empty exactly when
        // the voucher is read-only, so one flag serves both checks.
        doc->GetCellTip(tip, nullptr, 0, doc->Column(CCwDoc::COL_SUMMARY), kTextArea);
        EXPECT_EQ(tip.isEmpty(), readOnly) << key;
    }
}

// The window's form as another connection saves it shows at the next opening, though this
// connection opened the window with the form before.
TEST_P(VoucherDocTest, AFormSavedByAnotherConnectionShowsAtTheNextOpening)
{
    StoredVoucher("记0001", {{"200803", "20080315", "", "1001", 1, 10}});
    const QStringList key{QStringLiteral("200803_记0001_")};
    ASSERT_TRUE(Open(1, key));
    // The second opening gives this connection the chance to use a form it kept from the first.
    // Without it, the change below might be seen merely because nothing had been kept yet.
    ASSERT_TRUE(Open(1, key));
    CFormDefinition form = doc->m_def;
    ASSERT_FALSE(doc->m_columnPositions.isEmpty());
    // m_columnPositions maps a shown column to its index in the form's aColumns, while
    // m_displayWidths follows the shown order. The form is changed through the mapped index and
    // the result is read at the shown position.
    const int shown = doc->m_columnPositions.first();
    const int width = doc->m_displayWidths.first();
    CKxDatabase* other = OpenSecond();
    ASSERT_NE(other, nullptr);
    form.sName = QStringLiteral("另一台的凭证");
    form.nTopNum = qMax(form.nTopNum, 1);
    // nFact counts in hundredths of the display width: 300 more here makes the first column 3
    // wider after the next opening.
    form.aColumns[shown].nFact += 300;
    ASSERT_TRUE(form.SaveToDatabase(other, 101, doc->m_entry.nForm, true));

    ASSERT_TRUE(Open(1, key));
    EXPECT_EQ(doc->m_def.sName, QStringLiteral("另一台的凭证"));
    ASSERT_FALSE(doc->m_displayWidths.isEmpty());
    EXPECT_EQ(doc->m_displayWidths.first(), width + 3);
    EXPECT_EQ(doc->m_rows.size(), 1);
}

// The class word's note follows the voucher categories as any connection leaves them, though the
// connection keeps the count it read at an opening while nothing changes: every write of CerCls
// moves the form stamp. A book whose CerCls lost a trigger reads its categories at every opening.
TEST_P(VoucherDocTest, TheCategoriesOfAnyConnectionShowAtTheNextOpening)
{
    StoredVoucher("记0001", {{"200803", "20080315", "", "1001", 1, 10}});
    const QStringList key{QStringLiteral("200803_记0001_")};
    ASSERT_TRUE(EnsureFormStamp(Db()));
    CFormVersion stamp;
    ASSERT_TRUE(ReadFormStamp(Db(), true, &stamp));
    // This has to hold before the steps start. If CerCls did not move the stamp, its categories
    // would be read at every opening, and the steps would pass without showing anything about the
    // kept count.
    ASSERT_TRUE(stamp.completeBookTables.contains(QStringLiteral("CERCLS"))) << "CerCls moves the stamp";
    CKxDatabase* other = OpenSecond();
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CERCLS")));
    // Opens the voucher anew and tells whether its form has the class word. The three numbers are
    // only outputs that FindNoteByName asks for. EXPECT is used since ASSERT would return from a
    // lambda that has to return bool.
    const auto wordShown = [&]() {
        EXPECT_TRUE(Open(1, key));
        int line = 0, position = 0, footer = 0;
        return doc->FindNoteByName(QStringLiteral("凭证字"), line, position, footer);
    };
    const auto insert = [](CKxDatabase* db, const char* word) {
        return db->Execute(QStringLiteral("Insert Into CERCLS(CNO,NA) Values(?,?)"), QString(),
                           {QString::fromUtf8(word), QString::fromUtf8(word)});
    };
    // The first call lets the connection read and keep a count of zero; the second asks again with
    // nothing changed. The steps then start from a kept answer.
    EXPECT_FALSE(wordShown());
    EXPECT_FALSE(wordShown());

    struct Step
    {
        const char* what;
        std::function<bool()> write;
        bool shown;
    };
    // The steps build on each other: each starts from the table its forerunner left, so their
    // order cannot be changed. A rename keeps the number of categories and the word stays; a
    // rolled back insert leaves the table empty and the word must not appear. The comma after
    // Rollback() only supplies the true that the step has to return.
    const std::vector<Step> steps = {
        {"another connection adds the first category", [&] { return insert(other, "现"); }, true},
        {"nothing changes", [] { return true; }, true},
        {"this connection deletes it", [&] { return Db()->Execute(QStringLiteral("Delete From CERCLS")); }, false},
        {"another connection adds one again", [&] { return insert(other, "银"); }, true},
        {"another connection renames it",
         [&] { return other->Execute(QStringLiteral("Update CERCLS Set NA='银行' Where CNO='银'")); }, true},
        {"another connection deletes it", [&] { return other->Execute(QStringLiteral("Delete From CERCLS")); }, false},
        {"this connection adds one and rolls it back",
         [&] { return Db()->BeginTrans() && insert(Db(), "转") && (Db()->Rollback(), true); }, false},
        {"another connection adds one", [&] { return insert(other, "转"); }, true},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(step.write()) << step.what;
        EXPECT_EQ(wordShown(), step.shown) << step.what;
    }
    // TRUNCATE does not fire triggers on DELETE, so emptying the table this way is a case of its
    // own beside the Delete steps. It runs only where IsServer() is true.
    if (Db()->IsServer()) {
        ASSERT_TRUE(other->ExecuteNative(QStringLiteral("TRUNCATE cercls")));
        EXPECT_FALSE(wordShown()) << "emptied at once";
        ASSERT_TRUE(insert(other, "转"));
        EXPECT_TRUE(wordShown());
    }

    // A change made while the directory is open, after the window's set-up read the stamp.
    EXPECT_TRUE(wordShown());
    // The deletion happens inside the runner, later than the set-up's look at the stamp. A count
    // judged by that earlier stamp would still show the word. If the deletion fails, the runner
    // returns false, which counts as cancelled, and the assertion on Open reports it.
    CCwpzDoc::SetDirectoryRunner([&](int, QStringList&, int, bool, QString* keys, bool*) {
        *keys = key.first();
        return other->Execute(QStringLiteral("Delete From CERCLS"));
    });
    ASSERT_TRUE(Open(1));
    int line = 0, position = 0, footer = 0;
    EXPECT_FALSE(doc->FindNoteByName(QStringLiteral("凭证字"), line, position, footer)) << "changed in the directory";
    ASSERT_TRUE(insert(other, "转"));

    // For Kind() 0 only the delete trigger goes, and the next write is a delete: exactly the
    // change the stamp can no longer report. The other back ends have one trigger on the table for
    // all of this. The table no longer counts as complete, so the opening must read it each time.
    ASSERT_TRUE(Db()->ExecuteNative(Kind() == 0 ? QStringLiteral("DROP TRIGGER KxFormStamp_CERCLS_D")
                                                : QStringLiteral("DROP TRIGGER kxformstamp_cercls ON cercls")));
    EXPECT_TRUE(wordShown());
    ASSERT_TRUE(other->Execute(QStringLiteral("Delete From CERCLS")));
    EXPECT_FALSE(wordShown()) << "read again without the trigger";
    ASSERT_TRUE(insert(other, "现"));
    EXPECT_TRUE(wordShown());
}

// Whether a line's account is a leaf shows as the chart stands when the voucher is shown, at an
// opening and at a step, though a data file's connection keeps the answers it read while
// nothing writes its chart (every write moves the form stamp). Without the chart's trigger the
// chart is read every time.
TEST_P(VoucherDocTest, TheChartOfAnyConnectionShowsAtTheNextOpeningAndStep)
{
    // Both vouchers have account 1001 in their first row. Whichever of them a step lands on, the
    // check concerns the same account.
    StoredVoucher("记0001", {{"200803", "20080315", "", "1001", 1, 10}});
    StoredVoucher("记0002", {{"200803", "20080316", "", "1001", 1, 20}});
    ASSERT_TRUE(EnsureFormStamp(Db()));
    if (Kind() == 0) {
        CFormVersion stamp;
        ASSERT_TRUE(ReadFormStamp(Db(), true, &stamp));
        ASSERT_TRUE(stamp.completeBookTables.contains(QStringLiteral("CWPRG10"))) << "the chart moves the stamp";
    }
    CKxDatabase* other = OpenSecond();
    ASSERT_NE(other, nullptr);
    // A step needs a list to move in, and an opening by parameters takes one key only, so the two
    // keys come from the directory.
    CCwpzDoc::SetDirectoryRunner([](int, QStringList&, int, bool, QString* keys, bool*) {
        *keys = QStringLiteral("200803_记0001_;200803_记0002_");
        return true;
    });
    // Whether the first row's account is refused as no leaf, shown by `how`.
    const auto refused = [&](const char* how) {
        // "step" moves on in the document already open, and anything else opens a new one. The
        // texts are compared with strcmp because `how` is a char pointer, for which == would
        // compare addresses.
        if (std::strcmp(how, "step") == 0)
            EXPECT_TRUE(doc && doc->BrowseVoucher(1));
        else
            EXPECT_TRUE(Open(1));
        if (!doc || doc->m_rowFlags.isEmpty())
            return false;
        // A row's flags are one string with a character per grid column; '1' at the code column
        // marks the account as refused. The guards return false for a missing row or column, since
        // the lambda cannot assert.
        const QString& flags = doc->m_rowFlags.first();
        const int code = doc->Column(CCwDoc::COL_CODE);
        return code >= 0 && code < flags.size() && flags.at(code) == QLatin1Char('1');
    };
    // Giving 1001 a child 100101 is what stops it from being a leaf. The row of 1001 itself is not
    // written, so the change shows only when the chart is asked again.
    const auto addSub = [](CKxDatabase* db) {
        CCwPrj sub = LedgerTest::Account(1, "100101", "现金一");
        sub.ParentValue() = QStringLiteral("1001");
        return sub.InsertRecord(db, 1);
    };
    const auto dropSub = [](CKxDatabase* db) { return db->Execute(QStringLiteral("Delete From CWPRG10 Where KNO='100101'")); };
    EXPECT_FALSE(refused("open"));
    EXPECT_FALSE(refused("open"));

    struct Step
    {
        const char* what;
        std::function<bool()> write;
        const char* how;
        bool refused;
    };
    // Openings and steps are mixed so that both ways of showing a voucher meet writes of both
    // connections. The order matters: the sub-account is added, deleted, added and deleted again,
    // and the rollback then has to leave 1001 a leaf. The rename changes no leaf but does change
    // the name checked afterwards.
    const std::vector<Step> steps = {
        {"nothing changes", [] { return true; }, "step", false},
        {"another connection adds a sub-account", [&] { return addSub(other); }, "open", true},
        {"this connection deletes it", [&] { return dropSub(Db()); }, "step", false},
        {"another connection adds it again", [&] { return addSub(other); }, "step", true},
        {"another connection deletes it", [&] { return dropSub(other); }, "open", false},
        {"this connection adds it and rolls it back",
         [&] { return Db()->BeginTrans() && addSub(Db()) && (Db()->Rollback(), true); }, "open", false},
        {"another connection renames the account", [&] {
             return other->Execute(QStringLiteral("Update CWPRG10 Set NA='库存现金' Where KNO='1001'"));
         }, "step", false},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(step.write()) << step.what;
        EXPECT_EQ(refused(step.how), step.refused) << step.what;
    }
    // The form need not show a name column, so the name is checked only where there is one. The
    // last step above was a browse step, which therefore has to bring the new name too.
    const int name = doc->Column(CCwDoc::COL_NAME);
    if (name >= 0) {
        EXPECT_EQ(doc->m_rows.first().value(name), QStringLiteral("库存现金")) << "the renamed account's name";
    }

    // Only a data file's connection keeps leaf answers, so only there does a lost trigger matter.
    // The insert trigger is dropped because the next write is an insert, which the stamp then
    // cannot report.
    if (Kind() == 0) {
        ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("DROP TRIGGER KxFormStamp_CWPRG10_I")));
        EXPECT_FALSE(refused("open"));
        ASSERT_TRUE(addSub(other));
        EXPECT_TRUE(refused("open")) << "read again without the trigger";
        EXPECT_TRUE(refused("step"));
    }
}

TEST_P(VoucherDocTest, BrowsingAKeyListWrapsFromTheLastToTheFirst)
{
    StoredVoucher("记0001", {{"200803", "20080315", "", "1001", 1, 10}});
    StoredVoucher("记0002", {{"200803", "20080316", "", "1001", 1, 20}, {"200803", "20080316", "", "5101", -1, 20}});
    CCwpzDoc::SetDirectoryRunner([](int, QStringList&, int, bool, QString* keys, bool*) {
        *keys = QStringLiteral("200803_记0001_;200803_记0002_");
        return true;
    });
    ASSERT_TRUE(Open(1));
    EXPECT_EQ(doc->m_bSeveralKeys, 1);
    ASSERT_TRUE(doc->BrowseVoucher(1));
    EXPECT_EQ(doc->m_header.CER, QStringLiteral("记0002"));
    // The baseline moves together with the header. If it stayed on 记0001, the document would show
    // one voucher and hold another as its stored state.
    EXPECT_EQ(doc->m_baseline.CER, QStringLiteral("记0002"));
    EXPECT_EQ(doc->m_rows.size(), 2);
    // With two keys the index goes 0, 1 and back to 0. No message about the end of the book is
    // expected while a list is browsed.
    ASSERT_TRUE(doc->BrowseVoucher(1));
    EXPECT_EQ(doc->m_header.CER, QStringLiteral("记0001"));
    EXPECT_EQ(doc->m_nKeyIndex, 0);
}

// Units number their vouchers on their own: a step to another unit's voucher shows that voucher's lines.
// The opening reads a voucher's lines with its header for its first showing only: a step back to
// it later shows the lines as another connection changed them meanwhile.
TEST_P(VoucherDocTest, AVoucherSteppedBackToShowsItsLinesAsTheyAreNow)
{
    StoredVoucher("记0001", {{"200803", "20080315", "", "1001", 1, 10}});
    StoredVoucher("记0002", {{"200803", "20080316", "", "1001", 1, 20}});
    CCwpzDoc::SetDirectoryRunner([](int, QStringList&, int, bool, QString* keys, bool*) {
        *keys = QStringLiteral("200803_记0001_;200803_记0002_");
        return true;
    });
    CKxDatabase* other = OpenSecond();
    ASSERT_NE(other, nullptr);
    // Returns an empty text when there is no row or no debit column, so that a failed opening
    // shows as a wrong value and not as an index out of range.
    const auto debit = [&]() {
        const int column = doc->Column(CCwpzDoc::COL_DEBIT);
        return doc->m_rows.isEmpty() || column < 0 ? QString() : doc->m_rows.first().value(column);
    };
    ASSERT_TRUE(Open(1));
    EXPECT_EQ(debit(), QStringLiteral("10"));
    // Written while 记0001 is on show, between its first showing and the step back. The opening's
    // lines say 10, a fresh read says 30, so the number tells which of the two was used.
    ASSERT_TRUE(other->Execute(QStringLiteral("Update CWBOOK1 Set MY=30 Where TT='200803' And CER='记0001'")));
    ASSERT_TRUE(doc->BrowseVoucher(1));
    EXPECT_EQ(debit(), QStringLiteral("20"));
    ASSERT_TRUE(doc->BrowseVoucher(1));
    EXPECT_EQ(doc->m_header.CER, QStringLiteral("记0001"));
    EXPECT_EQ(debit(), QStringLiteral("30")) << "read afresh, not the opening's lines";

    // A stored voucher opened by its key alone shows the lines its header came with.
    ASSERT_TRUE(other->Execute(QStringLiteral("Update CWBOOK1 Set MY=40 Where TT='200803' And CER='记0002'")));
    // Another fresh document, opened by key: its lines must be those of this opening, 40, and not
    // the 20 that the earlier document showed for the same voucher.
    ASSERT_TRUE(Open(1, {QStringLiteral("200803_记0002_")}));
    EXPECT_EQ(debit(), QStringLiteral("40"));
}

TEST_P(VoucherDocTest, BrowsingKeysOfTwoUnitsShowsEachVouchersOwnLines)
{
    AddUnits({{"01", "一分厂"}, {"02", "二分厂"}});
    // Both vouchers have the same period and number and differ only in the unit. A read of the
    // lines by period and number alone would mix them, giving two rows instead of one. The account
    // tells whose line is shown: 1001 for unit 01 and 1403 for unit 02.
    for (const char* unit : {"01", "02"}) {
        Dir(1, "200803", "记0001", "20080315", unit);
        RowSpec line{"200803", "20080315", "记0001", std::strcmp(unit, "01") == 0 ? "1001" : "1403", 1, 10};
        line.hdo = unit;
        Row(1, line, 1);
    }
    CCwpzDoc::SetDirectoryRunner([](int, QStringList&, int, bool, QString* keys, bool*) {
        *keys = QStringLiteral("200803_记0001_01;200803_记0001_02");
        return true;
    });
    ASSERT_TRUE(Open(1));
    ASSERT_EQ(doc->m_rows.size(), 1);
    EXPECT_EQ(doc->m_rows[0][doc->Column(CCwpzDoc::COL_CODE)], QStringLiteral("1001"));
    // The opening shows unit 01, so the first step reaches 1403 of unit 02 and the second wraps
    // round to 1001 of unit 01. Going back also shows that the unit is taken from the key at each
    // step and not left from the step before.
    for (const char* code : {"1403", "1001"}) {
        ASSERT_TRUE(doc->BrowseVoucher(1));
        EXPECT_EQ(doc->GetUnitCode(), QString::fromLatin1(std::strcmp(code, "1001") == 0 ? "01" : "02"));
        ASSERT_EQ(doc->m_rows.size(), 1);
        EXPECT_EQ(doc->m_rows[0][doc->Column(CCwpzDoc::COL_CODE)], QString::fromLatin1(code));
    }
}

// A browse step reads the next voucher's header, lines and accounts together, but tells the
// end of the book with the data file let go: another user's save never waits on the message.
TEST_P(VoucherDocTest, TheEndOfTheBookIsToldWithTheFileLetGo)
{
    StoredVoucher("记0001", {{"200803", "20080315", "", "1001", 1, 10}});
    StoredVoucher("记0002", {{"200803", "20080316", "", "1001", 1, 20}, {"200803", "20080316", "", "5101", -1, 20}});
    // Opened by one key there is no list, so the steps go through the stored vouchers themselves.
    // 记0002 is the last of them, and a step forward must meet the end.
    ASSERT_TRUE(Open(1, {QStringLiteral("200803_记0002_")}));
    ASSERT_EQ(doc->m_bSeveralKeys, 0);
    // Takes the message in place of the fixture's prompt and notes at that very moment whether the
    // connection still holds its reads. A check after BrowseVoucher returned would come too late:
    // the hold could have ended just after the message.
    struct CHeldAtMessage final : KxHelperProgram::CUnattendedPrompt
    {
        int MessageBox(const QString& text, const QString&, unsigned) override
        {
            shown << text;
            held << db->HoldsReads();
            return IDOK;
        }
        CKxDatabase* db = nullptr;
        QStringList shown;
        QList<bool> held;
    } prompt;
    // Must be set before the first browse step, because MessageBox uses the pointer without a
    // check.
    prompt.db = Db();
    EXPECT_FALSE(doc->BrowseVoucher(1));
    EXPECT_EQ(prompt.shown, QStringList({QStringLiteral("已经是最后一张了！")}));
    EXPECT_EQ(prompt.held, QList<bool>({false}));
    // Stepping back finds 记0001, reads its lines and lets the file go as well. The count of
    // messages stays at one: a step that succeeds says nothing.
    ASSERT_TRUE(doc->BrowseVoucher(0));
    EXPECT_EQ(doc->m_header.CER, QStringLiteral("记0001"));
    EXPECT_EQ(doc->m_rows.size(), 1);
    EXPECT_FALSE(Db()->HoldsReads());
    EXPECT_EQ(prompt.shown.size(), 1);
}

TEST_P(VoucherDocTest, TheHeaderNotesFollowTheVoucherCategories)
{
    ASSERT_TRUE(Open(0));
    // The first set of notes is made while the book has categories, the second after they are
    // deleted. MakeDefaultHeadNotes thus looks at the table when it is called and not only at the
    // opening.
    CFormDefinition with;
    doc->MakeDefaultHeadNotes(with);
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From CERCLS")));
    CFormDefinition without;
    doc->MakeDefaultHeadNotes(without);
    // A note that is absent comes back as an empty one, so an empty sNote stands for "not there"
    // in the checks below.
    const auto find = [](const CFormDefinition& d, const char* name) {
        for (const CFormHeadNote& n : d.aNotes) {
            if (n.sNote == QString::fromUtf8(name))
                return n;
        }
        return CFormHeadNote();
    };
    // Without categories the class word goes, which makes 19 notes of 20. The number and its
    // suffix each lose one unit of width, 467 to 466 and 72 to 71, and the lead-in shrinks from 字第
    // to 第 because no word precedes it.
    EXPECT_EQ(find(with, "凭证字").nColPecent, 658);
    EXPECT_EQ(find(with, "凭证号").nColPecent, 467);
    EXPECT_EQ(find(with, "凭证号后缀").nColPecent, 72);
    EXPECT_EQ(find(with, "凭证号前导").sWords, QStringLiteral("字第"));
    EXPECT_TRUE(find(without, "凭证字").sNote.isEmpty());
    EXPECT_EQ(find(without, "凭证号").nColPecent, 466);
    EXPECT_EQ(find(without, "凭证号后缀").nColPecent, 71);
    EXPECT_EQ(find(without, "凭证号前导").sWords, QStringLiteral("第"));
    EXPECT_EQ(with.aNotes.size(), 20);
    EXPECT_EQ(without.aNotes.size(), 19);
}

TEST_P(VoucherDocTest, TheOpenParametersStartOnceAndKeepThePaneOptions)
{
    // An empty list is the state before the first opening. Open(0) must fill all 20 places, since
    // later code reaches them by fixed OP_ indexes.
    VoucherOpenParams().clear();
    ASSERT_TRUE(Open(0));
    // Bound by reference to the shared list, so the checks after SaveOpenMode see what it wrote
    // without fetching the list again.
    const QStringList& params = VoucherOpenParams();
    ASSERT_EQ(params.size(), 20);
    EXPECT_EQ(params[CCwpzDoc::OP_NUMBER], QStringLiteral("0001"));
    EXPECT_EQ(params[CCwpzDoc::OP_FLAG3], QStringLiteral("-1"));
    EXPECT_EQ(params[CCwpzDoc::OP_CASHIER], QStringLiteral("101"));
    EXPECT_EQ(params[CCwpzDoc::OP_DATE].left(4), QStringLiteral("2008"));
    // Of the four values tried, only "10000" switches the option off. "1", "20000" and even the
    // unreadable "x" leave it on.
    for (const auto& [stored, on] : {std::pair{"1", 1}, std::pair{"10000", 0}, std::pair{"20000", 1}, std::pair{"x", 1}}) {
        VoucherOpenParams()[CCwpzDoc::OP_PANE + 1] = QString::fromLatin1(stored);
        ASSERT_TRUE(Open(0));
        EXPECT_EQ(doc->m_paneOptions[1], on) << stored;
    }
    // The loop left option 1 on, and only option 0 is switched off here. Written back, off becomes
    // 10000 and on becomes 20000, which gives "10000,20000,20000"; the reading above takes both
    // values back the same way.
    doc->m_paneOptions[0] = 0;
    doc->m_bLookupInUnit = 1;
    doc->m_header.OPC = QStringLiteral("102");
    doc->SaveOpenMode();
    EXPECT_EQ(params.mid(CCwpzDoc::OP_PANE, 3).join(u','), QStringLiteral("10000,20000,20000"));
    EXPECT_EQ(params[CCwpzDoc::OP_LOOKUP], QStringLiteral("1"));
    EXPECT_EQ(params[CCwpzDoc::OP_CASHIER], QStringLiteral("102"));
}

// ===== Auxiliary detail lines =========================================================================

TEST_P(VoucherDocTest, ThePaneColumnsFollowTheAccountAndTheSummaryOption)
{
    Store(Account(1, "1132", "其他应收", "0000001", "3"));
    ASSERT_TRUE(Open(0));
    // The amount is the last column in each case, so amountColumn is one less than columns. For
    // 1131 with the summary: summary, positions 0 and 2, amount make four, with the amount at 3.
    // The layout key differs in all four cases, as their columns do.
    struct Case
    {
        const char* account;
        int summary;
        int columns;
        int amountColumn;
        int layout;
    } cases[] = {
        {"1131", 0, 3, 2, 12},  // positions 0 and 2, amount
        {"1131", 1, 4, 3, 17},  // the summary column first
        {"1132", 0, 4, 3, 21},  // position 0, quantity and price, amount
        {"1001", 1, 2, 1, 15},  // no auxiliary groups
    };
    for (const Case& c : cases) {
        // The pane's columns are worked out when the current row changes. The account and the
        // summary option therefore have to be set before OnCurrentRowChanged.
        SetRow(0, QString(), QString::fromUtf8(c.account), QStringLiteral("1"));
        doc->m_paneOptions[0] = c.summary;
        doc->OnCurrentRowChanged(0, kTextArea);
        EXPECT_EQ(doc->CountPaneColumns(), c.columns) << c.account << c.summary;
        EXPECT_EQ(doc->PaneColumnOfField(CCwpzDoc::FIELD_AMOUNT), c.amountColumn) << c.account << c.summary;
        EXPECT_EQ(doc->GetPaneLayoutKey(), c.layout) << c.account << c.summary;
    }
    SetRow(0, QString(), QStringLiteral("1131"), QStringLiteral("1"));
    doc->m_paneOptions[0] = 0;
    doc->OnCurrentRowChanged(0, kTextArea);
    // Columns are packed: 1131 does not use position 1, so field 2 stands in column 1. Going from
    // a field to its column must pass through PaneColumnOfField and not use the field's number.
    EXPECT_EQ(doc->PaneColumnOfField(2), 1) << "position 2 comes right after position 0";
}

TEST_P(VoucherDocTest, PaneCellsAreStoredAsTheLineValues)
{
    Store(Account(1, "1133", "存货", "0000001", "3"));
    ASSERT_TRUE(Open(0));
    SetRow(0, QStringLiteral("领料"), QStringLiteral("1133"), QString(), QStringLiteral("1"));
    doc->m_paneOptions[0] = 0;
    doc->OnCurrentRowChanged(0, kTextArea);
    // The amount stands in the credit column, which makes the direction -1. Lines added in the
    // pane take this side, as F shows below.
    ASSERT_EQ(doc->m_nDirection, -1);
    doc->ResizePaneRows(1);
    ASSERT_EQ(doc->CountPaneRows(), 1);
    const int code = doc->PaneColumnOfField(0);
    const int quantity = doc->PaneColumnOfField(CCwpzDoc::FIELD_QUANTITY);
    const int price = doc->PaneColumnOfField(CCwpzDoc::FIELD_PRICE);
    const int amount = doc->PaneColumnOfField(CCwpzDoc::FIELD_AMOUNT);
    // The operator types the code without its group: "0102" in group 3 is stored as 30102 and
    // shown as "0102" again. Code that reads K directly must expect the full form.
    doc->SetPaneCellText(0, code, kTextArea, QStringLiteral("0102"));
    doc->SetPaneCellText(0, quantity, kTextArea, QStringLiteral("3"));
    doc->SetPaneCellText(0, price, kTextArea, QStringLiteral("2.345"));
    // The amount is taken as typed and not worked out from the other cells: 3 times 2.345 would be
    // 7.035. Nor is the price worked out again from it, for the cell still reads 2.345 afterwards.
    doc->SetPaneCellText(0, amount, kTextArea, QStringLiteral("12.345"));
    const CVoucherLine& line = doc->m_details.at(doc->DetailIndexOfPaneRow(0));
    EXPECT_EQ(line.K[0], QStringLiteral("30102"));
    EXPECT_DOUBLE_EQ(line.MY, 12.35) << "rounded to cents";
    EXPECT_DOUBLE_EQ(line.NU, 3);
    EXPECT_EQ(line.F, -1) << "the side of the grid row";
    QString text, type;
    int width = 0, decimals = 0;
    doc->GetPaneCellInfo(0, code, kTextArea, text, type, width, decimals);
    EXPECT_EQ(text, QStringLiteral("0102"));
    EXPECT_EQ(type, QStringLiteral("STRING DIGIT"));
    EXPECT_EQ(doc->m_itemNames[0].value(doc->DetailIndexOfPaneRow(0)), QStringLiteral("甲二"));
    doc->GetPaneCellInfo(0, price, kTextArea, text, type, width, decimals);
    EXPECT_EQ(text, QStringLiteral("2.345"));
    EXPECT_EQ(decimals, 6);
    EXPECT_DOUBLE_EQ(doc->SumPaneAmounts(0, 1), 12.35);

    // Price and rate shown from stored lines: 0 for a zero divisor or a negative quotient.
    CVoucherLine stored;
    // The price would be 10 / 0, which has no value, and the rate 10 / -5 = -2, which is negative.
    // Both are shown as 0.
    stored.KNO = QStringLiteral("1133");
    stored.MY = 10;
    stored.NU = 0;
    stored.WB = -5;
    doc->SetDetailLines({stored});
    EXPECT_EQ(doc->m_priceTexts.value(0), QStringLiteral("0"));
    EXPECT_EQ(doc->m_rateTexts.value(0), QStringLiteral("0"));
}

TEST_P(VoucherDocTest, PaneRowsAreInsertedRemovedAndShiftedWithinTheAccount)
{
    ASSERT_TRUE(Open(0));
    SetRow(0, QString(), QStringLiteral("1131"), QStringLiteral("1"));
    SetRow(1, QString(), QStringLiteral("5101"), QString(), QStringLiteral("1"));
    doc->m_paneOptions[0] = 1;
    // Another account's line between: the pane's rows are those of 1131 on the debit side.
    CVoucherLine other;
    // This line stands first in m_details, so pane row 0 is not detail 0. All access has to go
    // through DetailIndexOfPaneRow, or the edits below would hit the line of 1132.
    other.KNO = QStringLiteral("1132");
    other.F = 1;
    other.MY = 99;
    doc->SetDetailLines({other});
    doc->OnCurrentRowChanged(0, kTextArea);
    ASSERT_EQ(doc->CountPaneRows(), 0);
    doc->ResizePaneRows(3);
    ASSERT_EQ(doc->CountPaneRows(), 3);
    const auto summaries = [&] {
        QStringList s;
        for (int n = 0; n < doc->CountPaneRows(); ++n)
            s << doc->m_details.at(doc->DetailIndexOfPaneRow(n)).MRY;
        return s.join(u',');
    };
    // Pane column 0 is the summary, because option 0 is on. The three letters mark the rows so
    // that the shifts can be followed.
    for (int n = 0; n < 3; ++n)
        doc->SetPaneCellText(n, 0, kTextArea, QString(QChar(u'a' + n)));
    EXPECT_EQ(summaries(), QStringLiteral("a,b,c"));
    // Moving rows 0 and 1 down by one turns a,b,c into blank,a,b: c is overwritten and row 0
    // becomes empty. The number of rows stays three.
    doc->ShiftPaneRows(0, 1, 1);
    EXPECT_EQ(summaries(), QStringLiteral(",a,b")) << "rows 0-1 moved down; the row below dropped";
    doc->ShiftPaneRows(1, 2, -1);
    EXPECT_EQ(summaries(), QStringLiteral("a,b,")) << "rows 1-2 moved up; the row above dropped";
    // Seven is more than the three rows there are. The surplus is ignored, the line of 1132 is not
    // taken in their place, and the pane keeps one empty row to type in.
    doc->ResizePaneRows(-7);
    EXPECT_EQ(doc->CountPaneRows(), 1) << "all removed, one fresh row left";
    EXPECT_EQ(summaries(), QString());
    EXPECT_EQ(doc->m_details.first().KNO, QStringLiteral("1132")) << "other accounts' lines stay";
    // The texts and marks are lists running parallel to m_details. Inserting or removing a detail
    // has to change each of them, or later indexes would show another line's values.
    EXPECT_EQ(doc->m_amountTexts.size(), doc->m_details.size());
    EXPECT_EQ(doc->m_leafMarks[4].size(), doc->m_details.size());
}

// ===== Saving =========================================================================================

TEST_P(VoucherDocTest, ANewVoucherIsSavedWholeAndLogged)
{
    // Registered before the save, which asks it for the cash-flow rows. It is a member of the
    // fixture, so TearDown must put the former one back before the fixture is destroyed.
    SetCashFlowItems(&cashFlow);
    ASSERT_TRUE(Open(0));
    SetRow(0, QStringLiteral("收款"), QStringLiteral("1001"), QStringLiteral("100"));
    SetRow(1, QString(), QStringLiteral("5101"), QString(), QStringLiteral("100"));
    ASSERT_TRUE(doc->SaveDocument(0));
    EXPECT_EQ(doc->m_nOpenMode, 1);
    EXPECT_EQ(doc->m_baseline.CER, QStringLiteral("记0001"));
    EXPECT_EQ(Lines("记0001"), QStringLiteral("1001 1 100, 5101 -1 100"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(MRY) From CWBOOK1 Order By RN")), QStringLiteral("收款,收款"))
        << "an empty summary takes the one above";
    // The test's cash flow folds the two lines into a single row, so one row in CWBOOKC shows that
    // its answer was stored with the voucher.
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From CWBOOKC")), 1);
    EXPECT_EQ(Logged(), QStringLiteral("新增凭证：200803_记0001"));
    EXPECT_EQ(VoucherOpenParams().last(), QStringLiteral("200803_记0001_"));
    EXPECT_EQ(VoucherOpenParams().value(CCwpzDoc::OP_LAST_CLASS), QStringLiteral("记"));

    // Saved again as it stands, then renumbered.
    ASSERT_TRUE(doc->SaveDocument(0));
    // The number is changed in the header directly, and ForEachNote is run with 1 before saving,
    // as before each save in these tests that follows such a change. The stored voucher must move
    // as a whole: nothing may be left under 记0001, and the log names both numbers.
    doc->m_header.CER = QStringLiteral("记0007");
    int toNotes = 1;
    doc->ForEachNote(&toNotes);
    ASSERT_TRUE(doc->SaveDocument(0));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(CER) From CWDIR1")), QStringLiteral("记0007"));
    EXPECT_EQ(Lines("记0001"), QString());
    EXPECT_EQ(Logged(), QStringLiteral("新增凭证：200803_记0001,修改凭证：200803_记0001,"
                                       "修改凭证：200803_记0001 --> 200803_记0007"));

    // No line left: the stored voucher goes.
    doc->m_rows.clear();
    // The grid keeps one empty row, which counts as no line. For a stored voucher, saving this
    // deletes the directory row, the lines and the cash flow together, and the document goes back
    // to mode 0 as a new one.
    doc->AppendEmptyRow();
    ASSERT_TRUE(doc->SaveDocument(0));
    EXPECT_EQ(doc->m_nOpenMode, 0);
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From CWDIR1")), 0);
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From CWBOOK1")), 0);
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From CWBOOKC")), 0);
    EXPECT_TRUE(Logged().endsWith(QStringLiteral(",删除凭证：200803_记0007")));
}

TEST_P(VoucherDocTest, AnEmptyNewVoucherLeavesNothingAndDeletesNothing)
{
    // The operator's own voucher under the number the new one proposes is not touched.
    ASSERT_TRUE(Open(0));
    // Stored only after the opening, so the new voucher still proposes 记0001. In mode 0 an empty
    // save succeeds and does nothing; treated as the deletion of a stored voucher it would remove
    // this one, which has the same number and maker.
    StoredVoucher("记0001", {{"200803", "20080315", "", "1001", 1, 10}});
    ASSERT_EQ(doc->m_header.CER, QStringLiteral("记0001"));
    ASSERT_TRUE(doc->SaveDocument(0));
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From CWBOOK1")), 1);
    EXPECT_EQ(Logged(), QString());
}

// An unbalanced voucher is kept as a draft only when the operator says Yes (No is the default).
TEST_P(VoucherDocTest, AnUnbalancedVoucherIsSavedOnlyWhenConfirmed)
{
    ASSERT_TRUE(Open(0));
    SetRow(0, QStringLiteral("x"), QStringLiteral("1001"), QStringLiteral("100"));
    SetRow(1, QStringLiteral("x"), QStringLiteral("5101"), QString(), QStringLiteral("30"));
    // Debit 100 against credit 30. Answering No makes SaveDocument return false with nothing
    // written, and the rows stay in the document, so the same document can be saved again with
    // Yes.
    Prompt().ExpectMessage(QStringLiteral("借贷不平！是否仍然保存？"), IDNO, MB_ICONQUESTION);
    EXPECT_FALSE(doc->SaveDocument(0));
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From CWBOOK1")), 0);
    Prompt().ExpectMessage(QStringLiteral("借贷不平！是否仍然保存？"), IDYES, MB_ICONQUESTION);
    ASSERT_TRUE(doc->SaveDocument(0));
    EXPECT_EQ(Lines("记0001"), QStringLiteral("1001 1 100, 5101 -1 30"));
}

TEST_P(VoucherDocTest, AuxiliaryLinesAreSummedIntoOneMainLine)
{
    ASSERT_TRUE(Open(0));
    // The amounts of 1 in the two rows of 1131 are only placeholders. The details give 20 + 30 =
    // 50, which balances the credit of 50, and no question about the balance is asked.
    SetRow(0, QStringLiteral("销售"), QStringLiteral("1131"), QStringLiteral("1"));
    SetRow(1, QStringLiteral("销售"), QStringLiteral("1131"), QStringLiteral("1"));
    SetRow(2, QStringLiteral("销售"), QStringLiteral("5101"), QString(), QStringLiteral("50"));
    CVoucherLine a;
    a.KNO = QStringLiteral("1131");
    a.F = 1;
    a.K[0] = QStringLiteral("302");
    a.K[2] = QStringLiteral("501");
    a.MY = 20;
    CVoucherLine b = a;
    b.K[0] = QStringLiteral("30101");
    b.MY = 30;
    doc->SetDetailLines({a, b});
    ASSERT_TRUE(doc->SaveDocument(0));
    // The two rows of 1131 become one main line stored with 0, the amounts being in the details,
    // which follow after the main lines. Storing the sum in the main line as well would count it
    // twice when lines are added up, as the reading of stored vouchers does.
    EXPECT_EQ(Lines("记0001"), QStringLiteral("1131 1 0, 5101 -1 50, 1131/302 1 20, 1131/30101 1 30"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(OPNO) From CWBOOK1 Where K0<>''")), QStringLiteral("101,101"));

    // Details that cancel out take their main line with them.
    doc->m_details[0].MY = 30;
    // 30 - 30 = 0, so neither the main line of 1131 nor its details are stored. What is left is a
    // credit of 1 with no debit, hence the question about the balance.
    doc->m_details[1].MY = -30;
    SetRow(2, QStringLiteral("销售"), QStringLiteral("5101"), QString(), QStringLiteral("1"));
    Prompt().ExpectMessage(QStringLiteral("借贷不平！是否仍然保存？"), IDYES);
    ASSERT_TRUE(doc->SaveDocument(0));
    EXPECT_EQ(Lines("记0001"), QStringLiteral("5101 -1 1"));
}

TEST_P(VoucherDocTest, TheCompactFormatFoldsDetailLinesButTheSaveStoresThemWhole)
{
    ASSERT_TRUE(Open(0));
    SetRow(0, QStringLiteral("销售"), QStringLiteral("1131"), QStringLiteral("5"));
    SetRow(1, QStringLiteral("销售"), QStringLiteral("5101"), QString(), QStringLiteral("5"));
    CVoucherLine a;
    a.KNO = QStringLiteral("1131");
    a.F = 1;
    a.MRY = QStringLiteral("甲乙");
    a.K[0] = QStringLiteral("302");
    a.K[2] = QStringLiteral("501");
    a.MY = 2;
    CVoucherLine b = a;
    b.K[0] = QStringLiteral("30101");
    b.MY = 3;
    doc->SetDetailLines({a, b});
    // Folding blanks the values in m_details itself and not just on the screen. K[0] differs
    // between the two lines and stays.
    doc->ToggleCompactFormat();
    ASSERT_TRUE(doc->IsCompactFormatChecked());
    EXPECT_EQ(doc->m_details[1].MRY, QString()) << "a repeated summary is blanked";
    EXPECT_EQ(doc->m_details[1].K[2], QString()) << "so is a repeated code";
    EXPECT_EQ(doc->m_details[1].K[0], QStringLiteral("30101"));
    // The save has to put the blanked values back before it writes, or the second line would be
    // stored without its summary and without 501. Afterwards it folds again, so the operator sees
    // no change.
    ASSERT_TRUE(doc->DoFileSave());
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(MRY) From CWBOOK1 Where K0<>'' Order By RN")), QStringLiteral("甲乙,甲乙"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(K2) From CWBOOK1 Where K0<>'' Order By RN")), QStringLiteral("501,501"));
    EXPECT_TRUE(doc->m_details[1].MRY.isEmpty()) << "folded again after the save";
    doc->ToggleCompactFormat();
    EXPECT_EQ(doc->m_details[1].MRY, QStringLiteral("甲乙"));
    EXPECT_EQ(doc->m_details[1].K[2], QStringLiteral("501"));
}

TEST_P(VoucherDocTest, FaultyDetailCodesPointAtTheirPaneCell)
{
    // Gives the case "401" an account that exists and is a leaf but belongs to group 4, while 1131
    // takes group 3 at position 0. The refusal is then due to the group alone.
    Store(Account(-1, "401", "丁"));
    struct Case
    {
        const char* k0;
        const char* why;
    } cases[] = {{"401", "another group"}, {"309", "not in the chart"}, {"301", "has sub-items"}, {"", "empty"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(Open(0));
        doc->m_paneOptions[0] = 0;
        // The faulty line is placed away from the start on purpose: 1131 is in grid row 1 and the
        // good detail comes before the bad one. The expected row numbers of 1 cannot be mistaken
        // for an untouched 0.
        SetRow(0, QStringLiteral("x"), QStringLiteral("5101"), QString(), QStringLiteral("5"));
        SetRow(1, QStringLiteral("x"), QStringLiteral("1131"), QStringLiteral("5"));
        CVoucherLine good;
        good.KNO = QStringLiteral("1131");
        good.F = 1;
        good.K[0] = QStringLiteral("302");
        good.K[2] = QStringLiteral("501");
        good.MY = 2;
        CVoucherLine bad = good;
        bad.K[0] = QString::fromUtf8(c.k0);
        // With the good line's 2 this makes 5, the same as the credit. The voucher balances, so
        // the code is its only fault.
        bad.MY = 3;
        doc->SetDetailLines({good, bad});
        Prompt().ExpectMessage(QStringLiteral("科目为空、不存在、不是末级科目、或不匹配！"));
        EXPECT_FALSE(doc->SaveDocument(0)) << c.why;
        EXPECT_EQ(doc->m_nFailedRow, 1) << c.why;
        // The place is told on both levels: the grid cell whose pane holds the fault, here the
        // debit of 1131, and the cell within the pane. Pane column 0 is the first code because the
        // summary column is off.
        EXPECT_EQ(doc->m_nFailedColumn, doc->Column(CCwpzDoc::COL_DEBIT)) << c.why;
        EXPECT_EQ(doc->m_nFailedPaneRow, 1) << c.why;
        EXPECT_EQ(doc->m_nFailedPaneColumn, 0) << c.why;
        EXPECT_EQ(Count(QStringLiteral("Select Count(*) From CWDIR1")), 0) << c.why;
    }
}

TEST_P(VoucherDocTest, RefusedSavesWriteNothing)
{
    Store(Account(1, "1134", "其他", "", "3"));
    const auto fill = [&] {
        SetRow(0, QStringLiteral("x"), QStringLiteral("1001"), QStringLiteral("100"));
        SetRow(1, QStringLiteral("x"), QStringLiteral("5101"), QString(), QStringLiteral("100"));
    };

    ASSERT_TRUE(Open(0));
    fill();
    // The fixture stores operators 101 and 102 only, so 999 names nobody. The cashier is looked up
    // before anything is written.
    doc->m_header.OPC = QStringLiteral("999");
    int toNotes = 1;
    doc->ForEachNote(&toNotes);
    Prompt().ExpectMessage(QStringLiteral("代码为“999”的出纳员不存在！\n\n不能存盘！"), IDOK, MB_ICONHAND);
    EXPECT_FALSE(doc->SaveDocument(0));

    // With MM at 3, March counts as closed, and the date of 10 March falls in it. The save reads
    // the system table again, so the value need not be known to the session. It is set back to 0
    // afterwards, or the later cases would be refused for this reason instead of their own.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set MM=3")));
    ASSERT_TRUE(Open(0));
    fill();
    doc->m_header.T = QStringLiteral("20080310");
    doc->ForEachNote(&toNotes);
    Prompt().ExpectMessage(QStringLiteral("本月已作月结！\n\n不能存盘！"));
    EXPECT_FALSE(doc->SaveDocument(0));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set MM=0")));

    // A detail line without an amount.
    ASSERT_TRUE(Open(0));
    fill();
    SetRow(2, QStringLiteral("x"), QStringLiteral("1134"), QStringLiteral("1"));
    CVoucherLine zero;
    zero.KNO = QStringLiteral("1134");
    zero.F = 1;
    zero.K[0] = QStringLiteral("302");
    // The line has a quantity but no amount. A quantity alone does not make it valid, and the
    // failed pane cell is the amount.
    zero.NU = 1;
    doc->SetDetailLines({zero});
    Prompt().ExpectMessage(QStringLiteral("金额为零！"));
    EXPECT_FALSE(doc->SaveDocument(0));
    EXPECT_EQ(doc->m_nFailedPaneColumn, doc->PaneColumnOfField(CCwpzDoc::FIELD_AMOUNT));

    // Quantity and amount of opposite signs: No keeps the voucher unsaved, silently.
    doc->m_details[0].MY = 5;
    doc->m_details[0].NU = -1;
    Prompt().ExpectMessage(QStringLiteral("数量、金额不同号！"), IDNO);
    EXPECT_FALSE(doc->SaveDocument(0));
    EXPECT_EQ(doc->m_nFailedPaneColumn, doc->PaneColumnOfField(CCwpzDoc::FIELD_QUANTITY));

    // The cash-flow items refuse.
    SetCashFlowItems(&cashFlow);
    // BuildVoucherCashFlow now returns 0 with this text. The save must show the text and give up
    // the whole voucher, although its own lines are in order.
    cashFlow.refusal = QStringLiteral("现金流量项目未指定！");
    ASSERT_TRUE(Open(0));
    fill();
    Prompt().ExpectMessage(QStringLiteral("现金流量项目未指定！"));
    EXPECT_FALSE(doc->SaveDocument(0));

    // Checked once for all five refusals. Any of them that had written a row or a log entry before
    // giving up would show here.
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From CWDIR1")), 0);
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From CWBOOK1")), 0);
    EXPECT_EQ(Logged(), QString());
    EXPECT_FALSE(Db()->HoldsWriteLock()) << "the lock is released on every path";
}

TEST_P(VoucherDocTest, OnlyTheMakerChangesAnUnreviewedVoucher)
{
    StoredVoucher("记0001", {{"200803", "20080315", "", "1001", 1, 10}, {"200803", "20080315", "", "5101", -1, 10}});
    ASSERT_TRUE(Open(1, {QStringLiteral("200803_记0001_")}));
    // Reviewed by another machine after the window opened.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update CWDIR1 Set OPN='103'")));
    // The document opened as editable and still believes so. The save must read the reviewer from
    // CWDIR1 again, and the stored lines of 10 prove that the 20 was not written.
    SetRow(0, QStringLiteral("x"), QStringLiteral("1001"), QStringLiteral("20"));
    SetRow(1, QStringLiteral("x"), QStringLiteral("5101"), QString(), QStringLiteral("20"));
    Prompt().ExpectMessage(QStringLiteral("不能修改"));
    EXPECT_FALSE(doc->SaveDocument(0));
    EXPECT_EQ(Lines("记0001"), QStringLiteral("1001 1 10, 5101 -1 10"));
}

TEST_P(VoucherDocTest, TheMakingRightIsCheckedWhenSaving)
{
    // The right is present at the opening, so the opening's own check passes. The save asks again
    // and refuses with a different text from the one used at the opening.
    ASSERT_TRUE(Open(0));
    SetRow(0, QStringLiteral("x"), QStringLiteral("1001"), QStringLiteral("10"));
    SetRow(1, QStringLiteral("x"), QStringLiteral("5101"), QString(), QStringLiteral("10"));
    // Taken away while the window was open.
    GrantRights({"0101", "0113"});
    Prompt().ExpectMessage(QStringLiteral("当前操作员没有此项功能的操作权限！"));
    EXPECT_FALSE(doc->SaveDocument(0));
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From CWDIR1")), 0);
    EXPECT_EQ(Logged(), QString());
}

TEST_P(VoucherDocTest, TwoWindowsWithTheSameProposedNumberNeverShareIt)
{
    const auto fill = [&] {
        SetRow(0, QStringLiteral("x"), QStringLiteral("1001"), QStringLiteral("10"));
        SetRow(1, QStringLiteral("x"), QStringLiteral("5101"), QString(), QStringLiteral("10"));
    };
    ASSERT_TRUE(Open(0));
    fill();
    // Open puts a new document into `doc`, which would destroy the first one. Moving it out keeps
    // both windows alive, each with its own unsaved voucher.
    std::unique_ptr<CCwpzDoc> first = std::move(doc);
    ASSERT_TRUE(Open(0));
    fill();
    // An opening only proposes a number and reserves nothing. The duplicate has to be found at the
    // save.
    ASSERT_EQ(first->m_header.CER, doc->m_header.CER) << "both propose the first free number";
    ASSERT_TRUE(first->SaveDocument(0));
    // The second save meets the number already stored by the first. It is refused and not given
    // another number silently, and the lines of the first voucher stay as they were.
    Prompt().ExpectMessage(QStringLiteral("凭证号重复！"));
    EXPECT_FALSE(doc->SaveDocument(0));
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From CWDIR1")), 1);
    EXPECT_EQ(Lines("记0001"), QStringLiteral("1001 1 10, 5101 -1 10"));
    // The operator takes the next number and saves.
    doc->m_header.CER = QStringLiteral("记0002");
    int toNotes = 1;
    doc->ForEachNote(&toNotes);
    EXPECT_TRUE(doc->SaveDocument(0));
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From CWDIR1")), 2);
}

// A suite of TEST_P cases runs only for the parameters it is instantiated with. This line gives
// the cases above their back ends, so a new case must also hold on each of them or ask Kind() or
// IsServer() first.
KX_INSTANTIATE_BACKENDS(VoucherDocTest);

// The single-entry ledger's bill window: a new bill typed in and saved, opened again by its key,
// browsed over the chosen bills, the display options, and the refusals that write nothing, on
// every back end, offscreen and driven by keys and clicks.

#include "CwDsFzDoc.h"
#include "KxContext.h"
#include "KxLogTask.h"
#include "KxNumber.h"
#include "LedgerWindowsFixture.h"
#include "OperatingEnvironment.h"
#include "SystemTables.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

namespace {

const QString kBillText = QStringLiteral("TEXT");

} // namespace

// Open builds a document and a view by hand, in the order the window needs, and the tests then
// type into the view as a user would. What was written is read back with SQL through Stored,
// Directory and Logged, not from the document, so a save is judged by the tables. The directory
// and the account picker are replaced by callbacks that answer from m_chosenKeys and
// m_pickedAccount, which a test sets before it calls Open.
class BillDetailTest : public LedgerWindowsTest
{
protected:
    void SetUp() override
    {
        LedgerWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The table is dropped and made again so that the row inserted next is the only one. Its
        // MM of 0 means that no month is closed; the refusal test raises it.
        ASSERT_TRUE(Db()->DropTables(QStringLiteral("SysTab")));
        ASSERT_TRUE(CSystemTables::CreateTables(Db()));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(NA,KJ,AN,PY,MM,JT,T1,T13) "
                                                 "Values('','','',2026,0,'','','')")));
        ASSERT_TRUE(BeginWorkSession(Db()));
        COperatingEnvironment& env = GetAppEnvironment();
        // The saved year also tells TearDown that the environment was changed: it stays -1 if the
        // set-up ended earlier.
        m_nSavedYear = env.m_nPY;
        m_nSavedMonth = env.m_nMM;
        env.m_nPY = 2026;
        env.m_nMM = 0;
        GrantRights({"0201", "0202", "0212", "0213", "0230"});
        // Account 1001 has no group and 1131 has group 3. The bill's department codes leave the
        // group digit out, so 01 means 301. Item 302 has the child 30201, which makes 02 a code
        // with sub-items that a line may not use.
        Store(Account(2, "1001", "现金"));
        Store(Account(2, "1131", "应收账款", "", "3"));
        Store(Account(-1, "3", "部门"));
        Store(Account(-1, "301", "销售部"), "3");
        Store(Account(-1, "302", "市场部"), "3");
        Store(Account(-1, "30201", "一组"), "302");
        Store(Account(-1, "303", "采购部"), "3");
        // An empty m_chosenKeys acts as the choice of a new bill in the directory; otherwise the
        // keys are handed over as chosen.
        m_previousDirectory = CCwDsFzDoc::SetDirectoryRunner([this](int kind, QStringList&, int, bool, QString* keys,
                                                                    bool* newChosen) {
            EXPECT_EQ(kind, 2);
            *keys = m_chosenKeys;
            *newChosen = m_chosenKeys.isEmpty();
            return true;
        });
        // An empty m_pickedAccount makes the picker report that nothing was chosen.
        m_previousPicker = CCwDsFzDoc::SetAccountPicker([this](CKxDatabase*, const QString&, QString* picked) {
            *picked = m_pickedAccount;
            return !m_pickedAccount.isEmpty();
        });
        // All parameters start empty, then the display options from OP_SHOW_SUMMARY to
        // OP_FULL_NAME are switched on. The last date, 20260315, puts a new bill into month
        // 202603.
        m_params = QStringList(20, QString());
        for (int i = CCwDsFzDoc::OP_SHOW_SUMMARY; i <= CCwDsFzDoc::OP_FULL_NAME; ++i)
            m_params[i] = QStringLiteral("1");
        m_params[CCwDsFzDoc::OP_LAST_DATE] = QStringLiteral("20260315");
    }
    void TearDown() override
    {
        // The view goes before the document it points to. The two callbacks are put back because
        // they capture this fixture, which is about to be destroyed.
        view.reset();
        doc.reset();
        CCwDsFzDoc::SetDirectoryRunner(m_previousDirectory);
        CCwDsFzDoc::SetAccountPicker(m_previousPicker);
        (void)EndWorkSession();
        if (m_nSavedYear >= 0) {
            GetAppEnvironment().m_nPY = m_nSavedYear;
            GetAppEnvironment().m_nMM = m_nSavedMonth;
        }
        LedgerWindowsTest::TearDown();
    }

    // Opens the window: flag 1 through the directory (m_chosenKeys), 0 a new bill, or by `key`.
    bool Open(int flag, const QString& key = QString())
    {
        // An old view is dropped before its document is replaced, for it would otherwise point to
        // a deleted object.
        view.reset();
        doc = std::make_unique<CCwDsFzDoc>();
        doc->m_nTemplate = 123;
        doc->m_nModule = 2;
        // A key decides the mode whatever `flag` says: it is 1 and the bill is opened by that key.
        // Without one, CanOpen runs with the flag. On a refusal the function returns false with a
        // document but no view, so a caller must not touch the view then.
        doc->m_nOpenMode = key.isEmpty() ? flag : 1;
        doc->ResetDocument();
        doc->m_pDb = Db();
        doc->OpenParameters() = m_params;
        doc->InitDocument();
        const bool opened = key.isEmpty() ? doc->CanOpen(flag) : doc->OpenWithParameters({key});
        if (!opened)
            return false;
        doc->LoadFormat();
        // The mode is read from the document and not from `flag`, because opening by key leaves
        // the flag without meaning.
        if (doc->m_nOpenMode == 1)
            doc->LoadData();
        else
            doc->PrepareNew();
        doc->Rebuild();
        doc->RefreshReadOnly();
        view = std::make_unique<CCwDsFzView>();
        view->SetDocument(doc.get());
        view->resize(900, 460);
        view->OnInitialUpdate();
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // The view must be active and have the focus before keys are sent. The scroll sizes are
        // worked out last, when the window has its real size.
        QApplication::setActiveWindow(view.get());
        view->setFocus();
        KxTest::Pump();
        view->UpdateScrollSizes(true);
        return true;
    }
    // An unknown row or a column that is not shown gives an empty text instead of failing, because
    // both look-ups fall back to a default value.
    QString Cell(int row, int id) const { return doc->m_rows.value(row).value(doc->Column(id)); }
    // A row carries further cells behind the shown ones; `k` counts from the first of them, so it
    // stays right when columns are switched on or off.
    QString Hidden(int row, int k) const { return doc->m_rows.value(row).value(doc->m_nShownColumns + k); }
    void Click(int row, int id)
    {
        // The point lies three pixels inside the left edge of the cell, and the horizontal scroll
        // position is taken off to get from the layout to the viewport.
        const QRect r = view->Layout(false).CellRect(row, doc->Column(id), kBillText);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(r.left() + 3 - view->horizontalScrollBar()->value(), r.center().y()));
    }
    void TypeCell(int row, int id, const QString& text)
    {
        // Missing rows are added until the index exists: typing into row 1 of a bill with one row
        // appends one.
        while (doc->m_rows.size() <= row) {
            doc->AppendEmptyRow();
            view->UpdateScrollSizes(true);
        }
        Click(row, id);
        // End followed by Shift+Home selects the whole text, so Delete empties the cell and the
        // new text replaces the old one.
        QTest::keyClick(view.get(), Qt::Key_End);
        QTest::keyClick(view.get(), Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClick(view.get(), Qt::Key_Delete);
        bool ascii = true;
        for (QChar ch : text)
            ascii = ascii && ch.unicode() < 128;
        if (ascii) {
            QTest::keyClicks(view.get(), text);
        } else {
            // Chinese comes as an input method's commit, as from a user's input method.
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(view.get(), &commit);
        }
        // Tab leaves the cell, so that the typed value is taken over before the callers read
        // names, flags or stored lines.
        QTest::keyClick(view.get(), Qt::Key_Tab);
        KxTest::Pump();
    }
    // A bill line typed: summary, department code (without the group digit), debit, credit.
    void TypeLine(int row, const char* summary, const char* department, const char* debit, const char* credit = "")
    {
        // An empty debit or credit leaves its cell untouched, while "0" is typed like any other
        // amount.
        TypeCell(row, CCwDoc::COL_SUMMARY, QString::fromUtf8(summary));
        TypeCell(row, CCwDoc::COL_AUX, QString::fromLatin1(department));
        if (*debit)
            TypeCell(row, CCwDoc::COL_DEBIT, QString::fromLatin1(debit));
        if (*credit)
            TypeCell(row, CCwDoc::COL_CREDIT, QString::fromLatin1(credit));
    }
    // Stored lines of the bills as "CER KNO/K0 F MY MRY bz", in number and line order.
    QStringList Stored()
    {
        // Lines whose amount is below 0.001 either way are left out. A debit of 100 for 301 reads
        // as the number followed by "1131/301 1 100 货款 2".
        QStringList lists[7];
        const int n = Db()->QueryStringColumns(
            QStringLiteral("Select rtrim(CER),rtrim(KNO),rtrim(K0),F,MY,rtrim(MRY),rtrim(bz) From CWBOOK2 "
                           "Order By CER,RN"),
            lists, 7);
        QStringList rows;
        for (int i = 0; i < n; ++i) {
            if (std::fabs(TextToDouble(lists[4][i])) < 0.001)
                continue;
            rows << lists[0][i] + u' ' + lists[1][i] + u'/' + lists[2][i] + u' ' + QString::number(lists[3][i].toInt())
                        + u' ' + DoubleToText(TextToDouble(lists[4][i])) + u' ' + lists[5][i] + u' ' + lists[6][i];
        }
        return rows;
    }
    // Directory rows of the bills as "TT_CER bz".
    QString Directory()
    {
        QStringList lists[3];
        const int n = Db()->QueryStringColumns(
            QStringLiteral("Select rtrim(TT),rtrim(CER),rtrim(bz) From CWDIR2 Order By CER"), lists, 3);
        QStringList rows;
        for (int i = 0; i < n; ++i)
            rows << lists[0][i] + u'_' + lists[1][i] + u' ' + lists[2][i];
        return rows.join(u',');
    }
    QString Logged() { return Column(QStringLiteral("Select sNote From KxLog Where nTaskID=210 Order By sT")); }
    // A new bill of two lines saved; its key.
    QString SaveNewBill(const char* first, const char* second)
    {
        // The chosen keys are emptied, so a test that wants to browse must set them after this
        // call. The bill has 100 in debit for 01 and 40 in credit for 03. The key is month and
        // number, each followed by an underscore, and the window stays open on the saved bill.
        m_chosenKeys.clear();
        EXPECT_TRUE(Open(0));
        TypeLine(0, first, "01", "100");
        TypeLine(1, second, "03", "", "40");
        EXPECT_TRUE(view->OnCommand(57603));
        return doc->m_header.TT + QLatin1Char('_') + doc->m_header.CER + QLatin1Char('_');
    }

    // Members are destroyed in reverse order, so with the document declared first the view still
    // goes before it.
    std::unique_ptr<CCwDsFzDoc> doc;
    std::unique_ptr<CCwDsFzView> view;
    QStringList m_params;
    // Several keys are separated by semicolons, and each ends with an underscore.
    QString m_chosenKeys;
    QString m_pickedAccount = QStringLiteral("1131");
    CCwDsFzDoc::DirectoryRunner m_previousDirectory;
    CCwDsFzDoc::AccountPicker m_previousPicker;
    int m_nSavedYear = -1;
    int m_nSavedMonth = 0;
};

TEST_P(BillDetailTest, ANewBillIsTypedSavedReopenedAndBrowsed)
{
    ASSERT_TRUE(Open(0));
    EXPECT_EQ(doc->m_nOpenMode, 0);
    EXPECT_EQ(doc->m_header.bz, 2);
    EXPECT_EQ(doc->m_header.TT, QStringLiteral("202603")) << "the date of the last saved bill";
    ASSERT_GE(doc->Column(CCwDoc::COL_AUX), 0) << "the account's group is a column";
    EXPECT_LT(doc->Column(CCwDoc::COL_QUANTITY), 0);
    TypeLine(0, "货款", "01", "100");
    TypeLine(1, "退货", "03", "", "40");
    EXPECT_EQ(Hidden(0, CCwDsFzDoc::FZ_CELL_NAMES), QStringLiteral("销售部"));
    EXPECT_EQ(Hidden(1, CCwDsFzDoc::FZ_CELL_SUMMARY), QStringLiteral("退货"));
    KxTest::SaveScreenshot(view.get(), QStringLiteral("bill_detail_new"));
    ASSERT_TRUE(view->OnCommand(57603));
    const QString cer = doc->m_header.CER;
    ASSERT_FALSE(cer.isEmpty());
    EXPECT_EQ(doc->m_nOpenMode, 1) << "the window stays on the saved bill";
    EXPECT_EQ(Directory(), QStringLiteral("202603_") + cer + QStringLiteral(" 2"));
    // A credit is stored with direction -1 and a positive amount, so the 40 has no sign of its
    // own.
    EXPECT_EQ(Stored(), (QStringList{cer + " 1131/301 1 100 货款 2", cer + " 1131/303 -1 40 退货 2"}));
    EXPECT_EQ(Logged(), QStringLiteral("新增凭证：202603_") + cer);
    EXPECT_TRUE(doc->OpenParameters().last().startsWith(QStringLiteral("202603_") + cer));

    // Opened again by its key, the rows come back from the stored lines.
    ASSERT_TRUE(Open(1, QStringLiteral("202603_") + cer + QStringLiteral("_")));
    ASSERT_EQ(doc->m_rows.size(), 2);
    EXPECT_EQ(doc->m_account.CodeValue(), QStringLiteral("1131")) << "the account comes from the bill's lines";
    EXPECT_EQ(Cell(0, CCwDoc::COL_SUMMARY), QStringLiteral("货款"));
    // The stored item is 301, but the cell shows it again without the group digit, as it was
    // typed.
    EXPECT_EQ(Cell(0, CCwDoc::COL_AUX), QStringLiteral("01"));
    EXPECT_EQ(Cell(0, CCwDoc::COL_DEBIT), QStringLiteral("100"));
    EXPECT_EQ(Cell(1, CCwDoc::COL_CREDIT), QStringLiteral("40"));
    EXPECT_EQ(Hidden(1, CCwDsFzDoc::FZ_CELL_NAMES), QStringLiteral("采购部"));
    KxTest::SaveScreenshot(view.get(), QStringLiteral("bill_detail_stored"));

    // A second bill, then both chosen in the directory and browsed with Ctrl+PageDown/Up.
    const QString second = SaveNewBill("二号", "二号退");
    ASSERT_NE(second, QStringLiteral("202603_") + cer + QStringLiteral("_"));
    m_chosenKeys = QStringLiteral("202603_") + cer + QStringLiteral("_;") + second;
    ASSERT_TRUE(Open(1));
    EXPECT_EQ(doc->m_bSeveralKeys, 1);
    EXPECT_EQ(Cell(0, CCwDoc::COL_SUMMARY), QStringLiteral("货款"));
    QTest::keyClick(view.get(), Qt::Key_PageDown, Qt::ControlModifier);
    KxTest::Pump();
    EXPECT_EQ(Cell(0, CCwDoc::COL_SUMMARY), QStringLiteral("二号"));
    // The baseline has to move along with the header while browsing, or the bill now shown would
    // be compared with the one before it.
    EXPECT_EQ(doc->m_baseline.CER, doc->m_header.CER);
    QTest::keyClick(view.get(), Qt::Key_PageUp, Qt::ControlModifier);
    KxTest::Pump();
    EXPECT_EQ(doc->m_header.CER, cer);
    EXPECT_EQ(Cell(1, CCwDoc::COL_SUMMARY), QStringLiteral("退货"));

    // Ctrl+P prints one copy per chosen key, each of its own bill.
    QStringList printed;
    // The printer callback captures local variables by reference, so the former one must be put
    // back before they go out of scope. It notes the bill shown at the moment of each copy.
    const CCwView::VoucherPrinter previous = CCwView::SetVoucherPrinter([&](CCwView*, int overprint) {
        EXPECT_EQ(overprint, 0);
        printed << doc->m_header.CER;
        return true;
    });
    QTest::keyClick(view.get(), Qt::Key_P, Qt::ControlModifier);
    KxTest::Pump();
    CCwView::SetVoucherPrinter(previous);
    EXPECT_EQ(printed, (QStringList{cer, second.section(QLatin1Char('_'), 1, 1)}));
}

TEST_P(BillDetailTest, ChangingRenumberingAndEmptyingAStoredBillAreLogged)
{
    const QString key = SaveNewBill("货款", "退货");
    const QString cer = doc->m_header.CER;
    ASSERT_TRUE(Open(1, key));
    TypeCell(0, CCwDoc::COL_DEBIT, QStringLiteral("120"));
    ASSERT_TRUE(view->OnCommand(57603));
    EXPECT_EQ(Stored(), (QStringList{cer + " 1131/301 1 120 货款 2", cer + " 1131/303 -1 40 退货 2"}))
        << "the old lines are replaced, not added to";

    // A new number moves the bill; the log names both keys.
    doc->m_header.CER = QStringLiteral("0009");
    int toNotes = 1;
    doc->ForEachNote(&toNotes);
    ASSERT_TRUE(view->OnCommand(57603));
    EXPECT_EQ(Directory(), QStringLiteral("202603_0009 2"));
    // The log still holds the entries of the earlier saves, so only its end is compared.
    EXPECT_TRUE(Logged().endsWith(QStringLiteral("修改凭证：202603_") + cer + QStringLiteral(" --> 202603_0009")))
        << Logged().toStdString();

    // Every row emptied: the stored bill goes.
    for (QStringList& cells : doc->m_rows)
        for (int c = 0; c < doc->m_nShownColumns; ++c)
            cells[c].clear();
    // Saving a bill whose shown cells are all empty removes it from the directory and the lines,
    // and the window falls back to the mode of a new bill. The hidden cells were not cleared and
    // do not keep it alive.
    ASSERT_TRUE(view->OnCommand(57603));
    EXPECT_TRUE(Directory().isEmpty());
    EXPECT_TRUE(Stored().isEmpty());
    EXPECT_TRUE(Logged().endsWith(QStringLiteral("删除凭证：202603_0009")));
    EXPECT_EQ(doc->m_nOpenMode, 0);
}

TEST_P(BillDetailTest, RefusedSavesWriteNothing)
{
    const QString key = SaveNewBill("货款", "退货");
    const QStringList before = Stored();
    const QString directory = Directory();
    const QString logged = Logged();
    struct Case {
        const char* name;
        const char* number;  // typed into the header; empty keeps it
        const char* department;
        const char* debit;
        int closedMonths;
        const char* message;
    };
    // Each case differs from the stored bill in one value only: 01 and 100 are what the first line
    // already holds, and an empty number keeps the present one. The refusal can therefore be
    // traced to that value. With three months closed, a bill of 202603 lies in the last closed
    // month.
    const Case cases[] = {
        {"sequence 0000", "0000", "01", "100", 0, "未录入有效单据号\n\n不能存盘！"},
        {"no digits", "ABCD", "01", "100", 0, "未录入有效单据号\n\n不能存盘！"},
        {"zero amount", "", "01", "0", 0, "金额为零！"},
        {"unknown item", "", "99", "100", 0, ""},
        {"item with sub-items", "", "02", "100", 0, ""},
        {"closed month", "", "01", "100", 3, "不能存盘！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The closed months are set before the bill is opened. Opening it again in every case also
        // throws away what the previous case typed.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set MM=?"), QString(), BoundValues({c.closedMonths})));
        ASSERT_TRUE(Open(1, key));
        if (*c.number) {
            doc->m_header.CER = QString::fromLatin1(c.number);
            int toNotes = 1;
            doc->ForEachNote(&toNotes);
        }
        TypeCell(0, CCwDoc::COL_AUX, QString::fromLatin1(c.department));
        TypeCell(0, CCwDoc::COL_DEBIT, QString::fromLatin1(c.debit));
        Prompt().ExpectMessage(QString::fromUtf8(c.message));
        view->OnCommand(57603);
        // The message is checked inside the loop, so one that did not appear is reported under the
        // case that missed it.
        Prompt().Verify();
        EXPECT_EQ(Stored(), before);
        EXPECT_EQ(Directory(), directory);
        EXPECT_EQ(Logged(), logged);
        EXPECT_EQ(doc->m_nOpenMode, 1);
    }
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update SysTab Set MM=0")));
    KxTest::SaveScreenshot(view.get(), QStringLiteral("bill_detail_refused"));
}

TEST_P(BillDetailTest, AccountsWithoutGroupsAndMissingRightsKeepTheWindowShut)
{
    // Account 1001 was stored without a group, so the opening is refused although an account was
    // picked.
    m_pickedAccount = QStringLiteral("1001");
    Prompt().ExpectMessage(QStringLiteral("账单科目应该带辅助核算！"));
    EXPECT_FALSE(Open(0));
    Prompt().Verify();

    m_pickedAccount = QStringLiteral("1131");
    // The picked account is valid again, which leaves the missing right as the reason for the
    // refusal.
    GrantRights({"0201", "0202"});
    Prompt().ExpectMessage(QStringLiteral("您无单据制作权！"));
    EXPECT_FALSE(Open(0));
    Prompt().Verify();
    EXPECT_TRUE(Directory().isEmpty());
}

TEST_P(BillDetailTest, DisplayOptionsKeepTheRowsAndFlagWrongItems)
{
    const QString key = SaveNewBill("货款", "退货");
    ASSERT_TRUE(Open(1, key));
    // The context menu's display options carry the state's check marks; choosing one runs it.
    const auto menuAction = [this](const QString& caption) -> QAction* {
        auto* menu = new QMenu(view.get());
        view->FillContextMenu(menu);
        for (QAction* a : menu->actions()) {
            if (a->text() == caption)
                return a;
        }
        return nullptr;
    };
    QAction* summary = menuAction(QStringLiteral("显示摘要栏"));
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->isCheckable());
    EXPECT_EQ(summary->isChecked(), doc->m_bShowSummary != 0);
    ASSERT_NE(menuAction(QStringLiteral("查找最大单据号(&M)\tCtrl+F2")), nullptr);
    // Summary column off (from the menu) and on again: each row keeps its summary.
    ASSERT_TRUE(doc->m_bShowSummary != 0);
    summary->trigger();
    EXPECT_EQ(menuAction(QStringLiteral("显示摘要栏"))->isChecked(), false);
    EXPECT_LT(doc->Column(CCwDoc::COL_SUMMARY), 0);
    // The columns after the summary have moved by one place, yet the department must still be
    // found under its id. The summary itself is meanwhile read from the hidden cell, from which
    // the shown column is filled again.
    EXPECT_EQ(Cell(1, CCwDoc::COL_AUX), QStringLiteral("03"));
    EXPECT_EQ(Hidden(1, CCwDsFzDoc::FZ_CELL_SUMMARY), QStringLiteral("退货"));
    view->OnCommand(ID_FZ_TOGGLE_SUMMARY);
    ASSERT_GE(doc->Column(CCwDoc::COL_SUMMARY), 0);
    EXPECT_EQ(Cell(0, CCwDoc::COL_SUMMARY), QStringLiteral("货款"));
    EXPECT_EQ(Cell(1, CCwDoc::COL_SUMMARY), QStringLiteral("退货"));
    EXPECT_EQ(Cell(0, CCwDoc::COL_DEBIT), QStringLiteral("100"));

    // A code that is not a leaf, or unknown, is flagged and has no name.
    struct Case {
        const char* typed;
        QChar flag;
        const char* name;
    };
    // 01 is the leaf 301, 02 is 302 with a child, and 77 would be 377, which was never stored.
    const Case cases[] = {{"01", u'0', "销售部"}, {"02", u'1', ""}, {"77", u'1', ""}};
    const int aux = doc->Column(CCwDoc::COL_AUX);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TypeCell(0, CCwDoc::COL_AUX, QString::fromLatin1(c.typed));
        // The flags are one text per row with one character per column. The column's place was
        // taken after the summary came back, since switching it moves the others.
        EXPECT_EQ(doc->m_rowFlags.value(0).mid(aux, 1), QString(c.flag));
        EXPECT_EQ(Hidden(0, CCwDsFzDoc::FZ_CELL_NAMES), QString::fromUtf8(c.name));
    }
    // The full-name look-up names an item by its path.
    TypeCell(0, CCwDoc::COL_AUX, QStringLiteral("01"));
    // The first check only asks that the name contain 销售部, so a path in front of it would pass;
    // after the switch the name must be exactly that.
    EXPECT_TRUE(Hidden(0, CCwDsFzDoc::FZ_CELL_NAMES).contains(QStringLiteral("销售部")));
    view->OnCommand(ID_FZ_TOGGLE_FULLNAME);
    EXPECT_EQ(Hidden(0, CCwDsFzDoc::FZ_CELL_NAMES), QStringLiteral("销售部"));
    KxTest::SaveScreenshot(view.get(), QStringLiteral("bill_detail_options"));
}

KX_INSTANTIATE_BACKENDS(BillDetailTest);

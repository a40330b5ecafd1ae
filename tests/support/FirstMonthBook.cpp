/*
 * Drives the real windows with synthetic clicks and keys until a new book holds two reviewed
 * vouchers. KeepJanuary runs the steps in an order they depend on: MakeBook leaves m_book open and
 * makes it the context's database, and the later steps read and write that book. Open leaves
 * m_template, doc and frame behind, and the typing helpers reach the voucher window through them,
 * so it has to succeed first. SetUp replaces dialogs and environment values that outlive a single
 * test, and TearDown puts them back. Questions the windows ask are answered from the script in
 * Prompt(), queued before the key or click that raises them.
 */
#include "FirstMonthBook.h"

#include "CkView.h"
#include "CwPrjChildFrm.h"
#include "CwPrjDlg.h"
#include "CwPrjModifyDlg.h"
#include "CwPrjDoc.h"
#include "CwPrjView.h"
#include "KxContext.h"
#include "KxOperaters.h"
#include "LedgerSums.h"
#include "NewDataFile.h"
#include "OperatingEnvironment.h"
#include "OperatorPasswordDlg.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

void FirstMonthBookTest::SetUp()
{
    LedgerWindowsTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it is tested here.
    // Leaving now keeps m_savedKind at -1, which tells TearDown that no environment values were
    // saved.
    if (IsSkipped() || HasFatalFailure())
        return;
    GrantRights({"0014", "0101", "0102", "0103", "0105", "0112", "0113", "0115", "0130", "0140"});
    COperatingEnvironment& env = GetAppEnvironment();
    m_savedYear = env.m_nPY;
    m_savedKind = env.m_nKind;
    m_savedBookDir = env.m_strBookDir;
    m_savedOperator = env.GetOperatorCode();
    // Answers yes at once, so that opening a voucher does not wait for a choice of unit.
    m_previousChooser = CCwpzDoc::SetUnitChooser([](CVrkDoc*) { return true; });
    VoucherOpenParams().clear();
    InstallLedgerSums();
    m_previousDialog = CCwBookDoc::SetOpenDialog([this](int, CCwBookDoc&, CBookOpenValues& values) {
        values = m_bookAnswer;
        return true;
    });
    // Reports success without opening anything, so a book view that asks for another document
    // stays alone.
    m_previousOpener = CCwBookView::SetDocumentOpener([](int, int, const QStringList&) { return true; });
    ASSERT_TRUE(m_dir.isValid());
}

// Undoes SetUp and the steps in a fixed order: documents are closed before their template goes,
// views are destroyed before their documents, and the context leaves m_book before m_book is
// closed.
void FirstMonthBookTest::TearDown()
{
    if (m_template)
        m_template->CloseAllDocuments();
    m_template.reset();
    CCwpzDoc::SetUnitChooser(m_previousChooser);
    // Set back to none, not to an earlier value: the steps install their own runner each time and
    // SetUp saves none.
    CCwpzDoc::SetDirectoryRunner(nullptr);
    m_bookView.reset();
    m_bookDoc.reset();
    m_balanceView.reset();
    m_balanceDoc.reset();
    CCwBookDoc::SetOpenDialog(m_previousDialog);
    CCwBookView::SetDocumentOpener(m_previousOpener);
    // -1 is the member's starting value and means that SetUp left early; restoring then would
    // write empty values over the real environment.
    if (m_savedKind >= 0) {
        COperatingEnvironment& env = GetAppEnvironment();
        env.m_nPY = m_savedYear;
        env.m_nKind = m_savedKind;
        env.m_strBookDir = m_savedBookDir;
        env.SetOperatorCode(m_savedOperator);
    }
    // MakeBook pointed the context at m_book. It must point at the fixture's own database again
    // before m_book closes, or code run by the base TearDown could reach a closed one.
    KxContext().SetDatabase(Db());
    m_book.Close();
    LedgerWindowsTest::TearDown();
}

// The operator is kept in two places, the context and the application environment, and both have
// to change together. Codes are plain Latin-1; names are Chinese and so are read as UTF-8.
void FirstMonthBookTest::BecomeOperator(const char* code, const char* name)
{
    KxContext().SetOperator(QString::fromLatin1(code), QString::fromUtf8(name));
    GetAppEnvironment().SetOperatorCode(QString::fromLatin1(code));
    GetAppEnvironment().SetOperatorName(QString::fromUtf8(name));
}

// Replaces any voucher window still open and returns true only when the new one is exposed and
// ready for keys. After false, doc or frame may be null, so View() and Col() must not be used.
bool FirstMonthBookTest::Open(int mode)
{
    if (m_template)
        m_template->CloseAllDocuments();
    m_template = std::make_unique<CKxDocTemplate>(307, [] { return static_cast<CVrkDoc*>(new CCwpzDoc); },
                                                  CCwpzChild::Factory(), 101, false);
    m_template->m_nModule = 1;
    CFormEntry entry;
    entry.nForm = 0;
    entry.nModule = 1;
    entry.nTemplate = 101;
    entry.sName = QStringLiteral("记账凭证");
    // The cast gives null both when nothing was opened and when the document is of another type.
    doc = dynamic_cast<CCwpzDoc*>(m_template->OpenFormEntry(entry, mode, true));
    if (!doc)
        return false;
    frame = dynamic_cast<CCwpzChild*>(doc->m_pFrame);
    if (!frame)
        return false;
    frame->resize(1000, 720);
    frame->show();
    if (!QTest::qWaitForWindowExposed(frame))
        return false;
    // A widget gets the keyboard focus only in the active window, so the window is activated
    // before setFocus.
    QApplication::setActiveWindow(frame);
    View()->setFocus();
    KxTest::Pump();
    View()->UpdateScrollSizes(true);
    return true;
}

// keyClick takes a plain character for ASCII, but a Chinese one has no key: 记 is code 35760, past
// 127, so it goes as a key press with key 0 that carries the text, as an input method's result
// might. The loop runs over UTF-16 units, so text outside the basic plane would arrive in halves.
void FirstMonthBookTest::Keys(QWidget* view, const QString& text)
{
    for (const QChar ch : text) {
        if (ch.unicode() < 128) {
            QTest::keyClick(view, ch.toLatin1());
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(view, &press);
    }
}

// The cell's rectangle does not count the horizontal scrolling, so the bar's value is taken off: a
// cell starting at 120 in a view scrolled by 40 is clicked at 120 + 3 - 40 = 83. The 3 pixels put
// the click inside the left border.
void FirstMonthBookTest::ClickIn(int row, int column)
{
    const QRect r = View()->Layout(false).CellRect(row, column, QStringLiteral("TEXT"));
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(r.left() + 3 - View()->horizontalScrollBar()->value(), r.center().y()));
    KxTest::Pump(1);
}

// `id` is a value id that Col turns into the column of the loaded format, so the tests do not
// depend on the column order. End, Shift+Home and Delete clear the old text first, as typing would
// otherwise add to it; Return then finishes the cell.
void FirstMonthBookTest::Type(int row, int id, const QString& text)
{
    ClickIn(row, Col(id));
    QTest::keyClick(View(), Qt::Key_End);
    QTest::keyClick(View(), Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClick(View(), Qt::Key_Delete);
    Keys(View(), text);
    QTest::keyClick(View(), Qt::Key_Return);
    KxTest::Pump(1);
}

// Fills a named field outside the body. FindNoteByName gives its place, and a `footer` other than
// 0 sends the click to the foot area instead of the head. A failed assertion ends only this
// method; a caller that must stop has to ask HasFatalFailure.
void FirstMonthBookTest::TypeNote(const char* name, const QString& text)
{
    int line = 0, position = 0, footer = 0;
    ASSERT_TRUE(doc->FindNoteByName(QString::fromUtf8(name), line, position, footer)) << name;
    const QString area = footer ? QStringLiteral("FOOT") : QStringLiteral("HEAD");
    const QRect r = View()->Layout(false).CellRect(line, position, area);
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(r.left() + 3 - View()->horizontalScrollBar()->value(), r.center().y()));
    KxTest::Pump(1);
    // Proves that the click reached the right field before its text is deleted.
    ASSERT_EQ(View()->CurrentNoteName(), QString::fromUtf8(name));
    QTest::keyClick(View(), Qt::Key_End);
    QTest::keyClick(View(), Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClick(View(), Qt::Key_Delete);
    Keys(View(), text);
    // Going to the first body cell leaves the field, which ends the typing in it.
    ClickIn(0, 0);
}

// Adds rows one at a time and counts them in m_nBodyRows, which AddRows leaves to its caller here.
// With no rows and `rows` 2 it goes round twice; with enough rows it only refreshes the scroll
// sizes.
void FirstMonthBookTest::EnsureRows(int rows)
{
    while (doc->m_rows.size() < rows) {
        View()->AddRows(1);
        ++View()->m_nBodyRows;
    }
    View()->UpdateScrollSizes(true);
}

// Types a voucher of two lines and saves it. Row 0 takes the summary, the debit account and the
// amount in value column 20; row 1 takes the credit account and the same amount in column 22, so
// both sides agree, such as 50000 against 50000.
void FirstMonthBookTest::EnterVoucher(const QString& summary, const char* debit, const char* credit,
                                      const char* amount, const QString& shot)
{
    // A new voucher of the month chosen in the directory.
    CCwpzDoc::SetDirectoryRunner([](int, QStringList& params, int, bool, QString* keys, bool* newChosen) {
        // The list may arrive shorter, and writing to an index past its end is not allowed, so it
        // is padded to 20 entries first.
        while (params.size() < 20)
            params << QString();
        params[CCwpzDoc::OP_PERIOD] = QStringLiteral("202601");
        // No keys together with newChosen set asks for a new voucher rather than an existing one.
        keys->clear();
        *newChosen = true;
        return true;
    });
    ASSERT_TRUE(Open(1));
    EXPECT_EQ(doc->m_header.TT, QStringLiteral("202601"));
    TypeNote("凭证字", QStringLiteral("记"));
    EnsureRows(2);
    Type(0, 1, summary);
    Type(0, 2, QString::fromLatin1(debit));
    Type(0, 20, QString::fromLatin1(amount));
    Type(1, 2, QString::fromLatin1(credit));
    Type(1, 22, QString::fromLatin1(amount));
    QTest::keyClick(View(), Qt::Key_S, Qt::ControlModifier);
    KxTest::Pump(1);
    KxTest::SaveScreenshot(frame, shot);
    EXPECT_EQ(doc->m_nOpenMode, 1) << "saved";
}

void FirstMonthBookTest::ShowAndShoot(QWidget* view, const QString& shot)
{
    view->resize(900, 420);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    QApplication::setActiveWindow(view);
    view->setFocus();
    KxTest::Pump();
    KxTest::SaveScreenshot(view, shot);
}

// Types one amount for each account given. Moving to another account raises the question whether
// to save, so an amount is stored only when the next account is clicked: with 1001 and 4001, the
// click on 4001 saves 1001 and the closing click on 1002 saves 4001.
void FirstMonthBookTest::EnterOpeningBalances(const QList<std::pair<QString, QString>>& amounts)
{
    CKxDocTemplate window(307, [] { return static_cast<CVrkDoc*>(new CCwPrjDoc); }, CCwPrjChildFrm::Factory(),
                          100, false);
    window.m_nModule = 1;
    CFormEntry entry;
    entry.nForm = 0;
    entry.sName = QStringLiteral("科目年初余额");
    auto* opened = dynamic_cast<CCwPrjDoc*>(window.OpenFormEntry(entry, 1, true));
    ASSERT_TRUE(opened);
    auto* openingFrame = dynamic_cast<CCwPrjChildFrm*>(opened->m_pFrame);
    ASSERT_TRUE(openingFrame);
    openingFrame->resize(900, 500);
    openingFrame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(openingFrame));
    QApplication::setActiveWindow(openingFrame);
    KxTest::Pump();
    CCwPrjTree* tree = openingFrame->GetTreeView()->GetChartTree();
    CCwPrjView* grid = openingFrame->GetGridView();
    ASSERT_TRUE(tree && grid);
    // An assertion that fails in here leaves only the lambda, and the loop below goes on.
    const auto clickAccount = [&](const QString& code) {
        QTreeWidgetItem* item = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it && !item; ++it) {
            if (tree->ItemCode(*it) == code)
                item = *it;
        }
        ASSERT_TRUE(item) << code.toStdString();
        // An item under a collapsed parent has no rectangle to click, so all its ancestors are
        // opened first.
        for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
            up->setExpanded(true);
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(item).center());
        KxTest::Pump();
    };
    bool first = true;
    for (const auto& [code, amount] : amounts) {
        // The first account has no earlier entry to save, so no question is expected for it.
        if (!first)
            Prompt().ExpectMessage(QString(), IDYES);
        first = false;
        clickAccount(code);
        EXPECT_EQ(opened->m_account.CodeValue(), code);
        const QRect r = grid->Layout(false).CellRect(0, opened->Column(CCwDoc::COL_AMOUNT), QStringLiteral("TEXT"));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(r.center().x() - grid->horizontalScrollBar()->value(), r.center().y()));
        KxTest::Pump();
        QTest::keyClicks(grid, amount);
        QTest::keyClick(grid, Qt::Key_Return);
        KxTest::Pump();
        EXPECT_EQ(opened->m_rows.value(0).value(opened->Column(CCwDoc::COL_AMOUNT)), amount) << code.toStdString();
    }
    KxTest::SaveScreenshot(openingFrame, QStringLiteral("first_month_opening_balances"));
    // The last account is saved by going to another one.
    Prompt().ExpectMessage(QString(), IDYES);
    // 1002 serves only as a place to go to; a list that ended with 1002 itself would not raise the
    // question here.
    clickAccount(QStringLiteral("1002"));
    // Reports a save question that was expected but never came.
    Prompt().Verify();
    window.CloseAllDocuments();
}
// Creates the book from the example, opens it as m_book and makes it the one the application works
// on, with operator 101 logged in. The later steps need all of this.
void FirstMonthBookTest::MakeBook()
{
    // A folder that does not exist yet.
    m_folder = m_dir.filePath(QStringLiteral("data/first"));
    ASSERT_FALSE(QDir(m_folder).exists());
    CNewDataFile job(0, QString(), CKxConnectInfo(), false);
    job.m_strLocation = m_folder;
    job.ProposeYear();
    // Replaces the proposed year by a fixed one, so the run does not depend on today's date and
    // agrees with the period 202601 used for the vouchers.
    job.m_strYear = QStringLiteral("2026");
    job.m_strExampleFolder = QStringLiteral(KX_EXAMPLE_DIR);
    job.FillExamples();
    job.m_bAskToOpen = false;
    job.m_nExample = int(job.m_exampleTexts.indexOf(QStringLiteral("企业会计准则（记账凭证）(2006)")));
    // indexOf gives -1 when the example is not in the list; entry 0 is refused as well.
    ASSERT_GT(job.m_nExample, 0);
    // Create does not return until its questions are answered, so both answers are queued before
    // it, in the order they are asked.
    Prompt().ExpectMessage(QStringLiteral("真的要创建吗？"), IDYES);
    Prompt().ExpectMessage(QStringLiteral("想使用"), IDYES);
    ASSERT_TRUE(job.Create());
    Prompt().Verify();
    ASSERT_TRUE(m_book.Open(job.m_strNewFile));
    EXPECT_EQ(m_book.QueryInt(QStringLiteral("Select Count(*) From CWPRG10")), 171);
    ASSERT_TRUE(EnsureBookSums(&m_book, 1));

    KxContext().SetDatabase(&m_book);
    COperatingEnvironment& env = GetAppEnvironment();
    // The environment must name the new book's year and folder too; SetUp saved the old values for
    // TearDown.
    env.m_nPY = 2026;
    env.m_nKind = 0;
    env.m_strBookDir = m_folder;
    // The second operator, who reviews.
    if (m_book.QueryInt(QStringLiteral("Select Count(*) From OPR Where OPNO='102'")) <= 0) {
        CKxOperaters op;
        op.CodeValue() = QStringLiteral("102");
        op.NameValue() = QStringLiteral("操作员");
        ASSERT_TRUE(op.InsertRecord(&m_book, 0));
    }
    // The session's list of operators is read again after the insert, so that it contains 102.
    CKxOperaters().SelectRecords(&m_book, 0, QString(), QString(), &State().Operators());
    BecomeOperator("101", "管理员");
}

// 101 sets his password: nothing old to prove in a new book, the new one typed twice.
void FirstMonthBookTest::SetAdministratorPassword()
{
    COperatingEnvironment& env = GetAppEnvironment();
    CKxOperaters admin;
    ASSERT_GT(admin.LoadByKeyDefault(&m_book, QStringLiteral("101"), nullptr, 0, nullptr, -1), 0);
    // The dialog works with the environment's copy of the stored password, so that copy must come
    // from the new book before the dialog is made.
    env.SetOperatorPassword(admin.PasswordValue());
    COperatorPasswordDlg dlg(&m_book, env);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.GetStage(), 1);
    KxTest::TypeInto(&dlg, 1005, QStringLiteral("Abc12"));
    KxTest::TypeInto(&dlg, 1006, QStringLiteral("Abc12"));
    KxTest::SaveScreenshot(&dlg, QStringLiteral("first_month_password"));
    Prompt().ExpectMessage(QStringLiteral("您的密码设置成功"), IDOK);
    KxTest::ClickControl(&dlg, IDOK);
    Prompt().Verify();
    // Read into a fresh record, so the check covers what was stored and not what the dialog holds.
    CKxOperaters saved;
    ASSERT_GT(saved.LoadByKeyDefault(&m_book, QStringLiteral("101"), nullptr, 0, nullptr, -1), 0);
    // The password was typed as Abc12, so accepting abc12 shows that the case of letters does not
    // count.
    EXPECT_TRUE(saved.VerifyPassword(QStringLiteral("abc12")));
}

// 100201 added under 1002 in the account dialog.
void FirstMonthBookTest::AddBankSubAccount()
{
    CCwPrj record(1);
    // The dialog asks only for the part below the parent: 01 under 1002 becomes 100201.
    record.ParentValue() = QStringLiteral("1002");
    CCwPrjModifyDlg dlg(&m_book);
    dlg.AttachTable(&record, 1, 1, 1, 0);
    // DoModal blocks until the dialog closes, so the typing is arranged beforehand and runs once
    // the dialog is shown.
    KxTest::WhenModalShown([&](QWidget* w) {
        KxTest::TypeInto(w, 1406, QStringLiteral("01"));
        KxTest::TypeInto(w, 1407, QStringLiteral("工商银行"));
        KxTest::SaveScreenshot(w, QStringLiteral("first_month_new_account"));
        Prompt().ExpectMessage(QStringLiteral("这是本级第一个新增科目"), IDYES);
        Prompt().ExpectMessage(QStringLiteral("这是本级第一个科目，它的父目的账务资料由它继承！"));
        KxTest::ClickControl(w, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    Prompt().Verify();
    EXPECT_EQ(m_book.QueryInt(QStringLiteral("Select Count(*) From CWPRG10 Where KNO='100201'")), 1);
}

// The second operator reviews both, F11 on each, Ctrl+PageDown between them.
void FirstMonthBookTest::ReviewVouchers()
{
    const QString period = QStringLiteral("202601");
    // Hands over two existing vouchers as keys separated by a semicolon, 202601_记0001_ and
    // 202601_记0002_, with newChosen false. Both open in one window, which is why Ctrl+PageDown can
    // go from one to the other.
    CCwpzDoc::SetDirectoryRunner([period](int, QStringList&, int, bool, QString* keys, bool* newChosen) {
        *keys = period + QStringLiteral("_记0001_;") + period + QStringLiteral("_记0002_");
        *newChosen = false;
        return true;
    });
    // The new book names operator 102 "操作员".
    BecomeOperator("102", "操作员");
    ASSERT_TRUE(Open(1));
    // Neither voucher has an auxiliary line: the pane below keeps only a strip.
    EXPECT_LT(frame->GetPane()->height(), frame->height() / 6);
    doc->RefreshReadOnly();
    // Not yet reviewed, so neither reviewed nor posted: no name after 复核 or 记账.
    EXPECT_TRUE(doc->GetPrintVariable(QStringLiteral("#cur_opr_fh")).isEmpty());
    EXPECT_TRUE(doc->GetPrintVariable(QStringLiteral("#cur_opr_jz")).isEmpty());
    QTest::keyClick(View(), Qt::Key_F11);
    KxTest::Pump(1);
    EXPECT_EQ(doc->m_header.OPN, QStringLiteral("102"));
    // Review posts the lines (MK '4'), so the reviewer's name shows after both.
    EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#cur_opr_fh")), QStringLiteral("操作员"));
    EXPECT_EQ(doc->GetPrintVariable(QStringLiteral("#cur_opr_jz")), QStringLiteral("操作员"));
    // A voucher typed by EnterVoucher has two lines, and both must carry the mark.
    EXPECT_EQ(m_book.QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where YE=1 And MK='4' And CER='记0001'")), 2);
    QTest::keyClick(View(), Qt::Key_PageDown, Qt::ControlModifier);
    KxTest::Pump(1);
    QTest::keyClick(View(), Qt::Key_F11);
    KxTest::Pump(1);
    EXPECT_EQ(doc->m_header.OPN, QStringLiteral("102"));
    KxTest::SaveScreenshot(frame, QStringLiteral("first_month_reviewed"));
    // CWDIR1 has one row for each voucher, so 2 means that the second F11 reached the second
    // voucher.
    EXPECT_EQ(m_book.QueryInt(QStringLiteral("Select Count(*) From CWDIR1 Where OPN='102'")), 2);
    m_template->CloseAllDocuments();
    m_template.reset();
}

void FirstMonthBookTest::KeepJanuary()
{
    MakeBook();
    // Assertions in a step end only that step, so KeepJanuary has to stop by itself where the next
    // steps could not work.
    if (HasFatalFailure())
        return;
    SetAdministratorPassword();
    AddBankSubAccount();
    if (HasFatalFailure())
        return;

    // Opening balances: 3,000 of cash, as capital.
    EnterOpeningBalances({{QStringLiteral("1001"), QStringLiteral("3000")}, {QStringLiteral("4001"), QStringLiteral("3000")}});
    // The product MY*F carries the side: the debit balance of 1001 counts as +3000 and the credit
    // balance of 4001 as -3000, so the opening balances add up to 0.
    EXPECT_DOUBLE_EQ(m_book.QueryDoubleAndCount(QStringLiteral("Sum(MY*F) From CWBOOK1 Where YE=0 And KNO='1001'")), 3000);
    EXPECT_DOUBLE_EQ(m_book.QueryDoubleAndCount(QStringLiteral("Sum(MY*F) From CWBOOK1 Where YE=0 And KNO='4001'")), -3000);

    // Two vouchers by keys: capital paid into the bank, then cash drawn from it.
    EnterVoucher(QStringLiteral("收到投资"), "100201", "4001", "50000", QStringLiteral("first_month_voucher1"));
    EnterVoucher(QStringLiteral("提现"), "1001", "100201", "2000", QStringLiteral("first_month_voucher2"));
    ASSERT_EQ(m_book.QueryInt(QStringLiteral("Select Count(*) From CWDIR1")), 2);
    // Two vouchers of two lines make 4. The opening balances have YE=0 and are not counted.
    EXPECT_EQ(m_book.QueryInt(QStringLiteral("Select Count(*) From CWBOOK1 Where YE=1")), 4);
    ReviewVouchers();
}

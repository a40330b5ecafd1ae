// The register of cheques and deposit slips offscreen, driven by keys and clicks: opening
// refused without an own bank account, the filters by day, month, year, way and account with
// the total row, the commands' checks on a selection before any question, and writing a new
// cheque that widens the filter.

#include "CashierWindow.h"
#include "FormDataType.h"
#include "KxClock.h"
#include "KxDocTemplate.h"
#include "KxTemplateMakers.h"
#include "KxCommandEvent.h"
#include "KxLayout.h"
#include "KxMenus.h"
#include "SlipFixture.h"
#include "UiTestSupport.h"
#include "XmZpDlg.h"
#include "XmZpDoc.h"
#include "YsPrinters.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace {

// The voucher window's document as far as the parameters it is opened with.
class CRecordingDoc final : public CVrkDoc
{
public:
    // `opened` belongs to the test and must outlive the document.
    explicit CRecordingDoc(QStringList* opened) : m_opened(opened) {}
    // Appends instead of replacing, so a second opening would show up in the list as well.
    // Returning true lets the opening go on as if a voucher had been loaded.
    bool OpenWithParameters(const QStringList& parameters) override
    {
        *m_opened += parameters;
        return true;
    }

private:
    QStringList* m_opened;
};

// Builds the register's document and view by hand inside a plain widget; only the last test goes
// through a template. Open() must have returned true before m_view and m_list are used. The
// helpers read the list as text and work it by keys, clicks and commands. Messages and dialog
// handlers are registered before the action that raises them.
class ChequeRegisterTest : public SlipTest
{
protected:
    void SetUp() override
    {
        SlipTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        StartWorkSession();
        // 0001 and 0003 are the own bank accounts the filters use, 0005 is the cash account, and
        // 0002 is an outside company for payment-in forms.
        AddFunds({"'0001','基本户','2','0','01','101'", "'0003','专用户','2','0','01',''", "'0005','现金','5','0','',''",
                  "'0002','甲公司','0','0','01',''"});
    }
    void TearDown() override
    {
        // The frame goes first because its child view was given the document; the document goes
        // next, while the database it points to is still there.
        m_frame.reset();
        m_doc.reset();
        SlipTest::TearDown();
    }
    // Opens the register of `kind` on 15 March 2005 as a new one: filtered on that day.
    bool Open(int kind)
    {
        m_doc = std::make_unique<CXmZpDoc>();
        // CanOpen depends on the database and on the kind, so both are set before it is asked.
        m_doc->m_pDb = Db();
        // The tests use kind 1 for cheques, 2 for receipts and payments, and 6 for payment-in
        // forms.
        m_doc->m_entry.nForm = kind;
        // After a refusal no frame or view has been made, so m_view and m_list must not be used.
        if (!m_doc->CanOpen(0))
            return false;
        m_frame = std::make_unique<QWidget>();
        auto* row = new QHBoxLayout(m_frame.get());
        // Owned by the frame as its parent; m_view only borrows it.
        m_view = new CXmZpView(m_doc.get(), m_frame.get());
        row->addWidget(m_view);
        m_frame->resize(1100, 420);
        m_frame->show();
        m_view->InitialUpdate();
        KxTest::Pump();
        m_list = m_view->m_pList;
        return true;
    }
    // Joins one column from top to bottom, the total row included, so an empty cell there leaves a
    // trailing comma. It hides the base class's Column, which takes a query; that one has to be
    // called as SlipTest::Column.
    QString Column(int column)
    {
        QStringList texts;
        for (int r = 0; r < m_list->GetRowCount(); ++r)
            texts.append(m_list->GetItemText(r, column));
        return texts.join(u',');
    }
    // Picks the entry of a filter combo whose text starts with `text` by arrow keys.
    void Pick(QWidget* window, int id, const QString& text)
    {
        auto* combo = qobject_cast<QComboBox*>(KxFindControl(window, id));
        ASSERT_NE(combo, nullptr);
        int target = -1;
        // An empty `text` looks for the empty entry, which lifts a filter. It needs its own test,
        // because every string starts with an empty one.
        for (int i = 0; i < combo->count() && target < 0; ++i)
            if (text.isEmpty() ? combo->itemText(i).isEmpty() : combo->itemText(i).startsWith(text))
                target = i;
        ASSERT_GE(target, 0) << text.toStdString();
        combo->setFocus();
        // The target is an index found beforehand, so the entries must keep their places while the
        // keys move through them.
        while (combo->currentIndex() != target)
            QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        KxTest::Pump();
    }
    // Selects the rows of the given numbers as shown, by clicks with Ctrl.
    void Select(const QStringList& shown)
    {
        m_list->clearSelection();
        bool first = true;
        for (int r = 0; r < m_list->GetRowCount(); ++r) {
            // Compares with the first column as displayed. For cheques that includes the leading
            // character of the way's name, not just the stored number.
            if (!shown.contains(m_list->GetItemText(r, 0)))
                continue;
            QTreeWidgetItem* item = m_list->topLevelItem(r);
            // The plain first click starts a new selection and the later ones add to it with Ctrl.
            // Rows are clicked from the top down, whatever the order in `shown`.
            QTest::mouseClick(m_list->viewport(), Qt::LeftButton, first ? Qt::KeyboardModifiers() : Qt::ControlModifier,
                              m_list->visualItemRect(item).center());
            first = false;
        }
        KxTest::Pump();
    }
    void Command(int id)
    {
        m_list->setFocus();
        // A command that opens a message or dialog comes back only after it is answered, so
        // expectations must be in place before Command() is called.
        KxSendCommand(m_list, id);
        KxTest::Pump();
    }
    static CYsMoneyRecord Cheque(int way, const char* date, const char* number, double amount, const char* account = "0001")
    {
        CYsMoneyRecord r = Slip(1, way, date, number, amount);
        // This account is what the account filter and column 3 go by: 0001 is shown there as 基本户.
        // The name set on the next line appears in column 4.
        r.MNO[0] = QString::fromLatin1(account);
        r.MNA1 = QStringLiteral("张三");
        return r;
    }
    QString Reviewers()
    {
        // Gives number and reviewer pairs such as "00000001:". Coalesce is needed because joining
        // a null reviewer would make the whole text null and lose the number.
        return SlipTest::Column(QStringLiteral("Select Rtrim(DH)||':'||Coalesce(Rtrim(OPNO1),'') From YsMoney Where "
                                               "LB='1' Order By Fs,DH"));
    }

    // As a member it is in force before SetUp runs, so the fixture's preparation already sees 15
    // March 2005.
    KxClock::Scoped m_clock{QDateTime(QDate(2005, 3, 15), QTime(9, 0))};
    // Declared before m_frame, so that even without TearDown the frame would be destroyed ahead of
    // the document.
    std::unique_ptr<CXmZpDoc> m_doc;
    std::unique_ptr<QWidget> m_frame;
    CXmZpView* m_view = nullptr;
    CXmZpList* m_list = nullptr;
};

TEST_P(ChequeRegisterTest, OpensOnlyWithAnOwnAccountOfTheKind)
{
    // Takes away both own bank accounts but leaves the cash account, so kind 1 is refused while
    // kind 2 still opens.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From YsBank Where jb='2'")));
    Prompt().ExpectMessage(QStringLiteral("请先在“资金账户”处设置自用银行账户"));
    EXPECT_FALSE(Open(1));
    // Settles the expectation at this point, so the message has to come from the first opening and
    // not from the second.
    Prompt().Verify();
    // Receipts and payments may use an own cash account.
    EXPECT_TRUE(Open(2));
    // isVisibleTo asks only about the control within the view and does not depend on the window
    // being shown.
    EXPECT_TRUE(m_view->GetDlgItem(1005)->isVisibleTo(m_view));
    // Their page on plain paper is set up from the register.
    QString shown;
    KxTest::WhenModalShown([&](QWidget* modal) {
        shown = QString::fromLatin1(modal->metaObject()->className());
        // RouteCommand below does not return until this dialog is closed.
        modal->close();
    });
    m_doc->RouteCommand(43035);
    EXPECT_EQ(shown, QStringLiteral("CCardPageSetupDlg"));
}

TEST_P(ChequeRegisterTest, FiltersByDayMonthYearWayAndAccountWithATotalRow)
{
    // The five cheques are chosen so that lifting a filter adds exactly one: 1 and 2 match the
    // day, 3 comes in with the month, 4 with the year, and the one of way 1 when every way is
    // shown. Account 0003 then leaves only number 3.
    CYsMoneyRecord coded = Cheque(0, "20050315", "00000001", 100);
    coded.PSD = QStringLiteral("123456");
    MustSave(coded);
    MustSave(Cheque(0, "20050315", "00000002", 50.5));
    MustSave(Cheque(0, "20050310", "00000003", 20, "0003"));
    // Has the same number as the first cheque but another way, so the number alone does not
    // identify a cheque.
    MustSave(Cheque(1, "20050315", "00000001", 30));
    MustSave(Cheque(0, "20050402", "00000004", 7));
    ASSERT_TRUE(Open(1));

    // A new register: that day's cash cheques and their total.
    const QString cash = GetWayName(1, 0).left(1);
    const QString transfer = GetWayName(1, 1).left(1);
    // The trailing comma comes from the total row, whose number cell is empty.
    EXPECT_EQ(Column(0), cash + QStringLiteral("00000001,") + cash + QStringLiteral("00000002,"));
    EXPECT_EQ(Column(2), QStringLiteral("办公费,办公费,    合计(2张)"));
    // The last amount is the sum of the rows above: 100.00 + 50.50 = 150.50.
    EXPECT_EQ(Column(5), QStringLiteral("100.00,50.50,150.50"));
    EXPECT_EQ(m_list->GetRowImage(2), 4);
    EXPECT_EQ(m_list->headerItem()->text(8), QStringLiteral("支付密码"));
    // Stars appear only for the cheque saved with a code; the second cheque and the total row have
    // empty cells.
    EXPECT_EQ(Column(8), QStringLiteral("******,,")) << "the payment code is not shown";
    EXPECT_EQ(Column(1).section(u',', 0, 0), QStringLiteral("2005.03.15"));
    EXPECT_EQ(Column(3).section(u',', 0, 0), QStringLiteral("基本户"));
    EXPECT_EQ(Column(4).section(u',', 0, 0), QStringLiteral("张三"));
    KxTest::SaveScreenshot(m_frame.get(), QStringLiteral("cheque-register-day"));

    // Empties the day box, which brings in the cheque of 10 March.
    Pick(m_view, 2006, QString());
    EXPECT_EQ(Column(0), cash + QStringLiteral("00000001,") + cash + QStringLiteral("00000002,") + cash
                             + QStringLiteral("00000003,"))
        << "the month";
    // Empties the month box, so the cheque of 2 April is listed too.
    Pick(m_view, 2005, QString());
    EXPECT_EQ(m_list->GetRowCount(), 5) << "the year: four and the total";
    EXPECT_EQ(m_list->GetItemText(4, 2), QStringLiteral("    合计(4张)"));
    Pick(m_view, 1005, QString());
    // Five cheques and the total, now with the transfer cheque.
    EXPECT_EQ(m_list->GetRowCount(), 6) << "every way";
    EXPECT_TRUE(Column(0).contains(transfer + QStringLiteral("00000001")));
    // Only one cheque is drawn on 0003, and a single document gets no total row.
    Pick(m_view, 1003, QStringLiteral("0003"));
    EXPECT_EQ(Column(0), cash + QStringLiteral("00000003")) << "one document, no total row";
    EXPECT_EQ(Column(3), QStringLiteral("专用户"));
    KxTest::SaveScreenshot(m_frame.get(), QStringLiteral("cheque-register-account"));

    // The print set-up opens at the bank form of the selected cheque's account.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update YsBank Set HB='02' Where KNO='0003'")));
    Select({cash + QStringLiteral("00000003")});
    QStringList numbers, names, pages;
    // The printer supplies matching lists of numbers, names and pages, so the expected name is
    // looked up by form number and not spelled out here.
    CYsNotePrinter(Db(), 0).GetPrintForms(numbers, names, pages);
    // A missing number gives index -1, and value() then returns an empty string, which the
    // assertion below catches.
    const QString bank = names.value(numbers.indexOf(QStringLiteral("8102")));
    ASSERT_FALSE(bank.isEmpty());
    QStringList chosen;
    // Collects the text of all combo boxes in the dialog, so the check does not depend on which
    // one holds the form.
    KxTest::WhenModalShown([&](QWidget* modal) {
        for (auto* combo : modal->findChildren<QComboBox*>())
            chosen.append(combo->currentText());
        KxTest::SaveScreenshot(modal, QStringLiteral("cheque-register-print-setup"));
        modal->close();
    });
    m_list->setFocus();
    m_doc->RouteCommand(43051);
    EXPECT_TRUE(chosen.contains(bank)) << chosen.join(u',').toStdString();

    // The filter is remembered for the next opening.
    m_doc->SaveOpenMode();
    // The texts run year, month, day, way, account. Empty stands for no limit and -1 for every
    // way, which matches the boxes emptied above; what follows the first six is not compared.
    EXPECT_EQ(m_doc->OpenTexts().mid(0, 6),
              (QStringList{QStringLiteral("2005"), QString(), QString(), QStringLiteral("-1"), QStringLiteral("0003"),
                           QStringLiteral("1")}));
}

TEST_P(ChequeRegisterTest, ListFiltersCommandsBeforeTheEngineWrites)
{
    // All are cash cheques of the day the register opens on, so they are listed without touching a
    // filter.
    for (const char* number : {"00000001", "00000002", "00000003"})
        MustSave(Cheque(0, "20050315", number, 10));
    ASSERT_TRUE(Open(1));
    const QString cash = GetWayName(1, 0).left(1);
    const QString n1 = cash + QStringLiteral("00000001"), n2 = cash + QStringLiteral("00000002"),
                  n3 = cash + QStringLiteral("00000003");

    // The context menu: review after delete, the prints before the clipboard items, which go.
    {
        Select({n1});
        // The menu is handed over to the caller, so the test frees it.
        std::unique_ptr<QMenu> menu(m_list->BuildContextMenu());
        QList<int> ids;
        // Skips separators and entries without a number, so neighbours in `ids` are neighbouring
        // commands even when a line is drawn between them.
        for (QAction* a : menu->actions())
            if (KxActionId(a) > 0)
                ids.append(KxActionId(a));
        const qsizetype del = ids.indexOf(ID_KX_DELETE);
        // Without this, an index of -1 would make the next check look at the first entry of the
        // menu.
        ASSERT_GE(del, 0);
        EXPECT_EQ(ids.value(del + 1), 43037);
        EXPECT_LT(ids.indexOf(43052), ids.indexOf(43029));
        // The casts give the list a single type. 43047 makes vouchers for payment-in forms and is
        // not offered for cheques.
        for (const int gone : {int(ID_KX_OPEN), int(ID_EDIT_CUT), int(ID_EDIT_COPY), int(ID_EDIT_PASTE), 43047})
            EXPECT_FALSE(ids.contains(gone)) << gone;
        // The entry is in the menu but disabled for the selected cheque.
        EXPECT_FALSE(m_list->IsCommandEnabled(43029)) << "a cash cheque has no deposit slip";
    }
    // Enter on a row changes it in 812.
    bool shown = false;
    KxTest::WhenModalShown([&](QWidget* modal) {
        shown = true;
        auto* dlg = dynamic_cast<CXmZpDlg*>(modal);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("修改支票"));
        EXPECT_EQ(dlg->Item<QLineEdit>(1313)->text(), QStringLiteral("00000001"));
        KxTest::ClickControl(dlg, IDCANCEL);
    });
    m_list->setFocus();
    // Works on the first cheque, which is still selected from the menu check above.
    QTest::keyClick(m_list, Qt::Key_Return);
    KxTest::Pump();
    // The handler's own checks do not run if no dialog opens, so the flag proves that it did.
    EXPECT_TRUE(shown);
    // Enter in a filter combo changes it too, through the hidden default button.
    EXPECT_TRUE(m_view->GetDlgItem(3)->isHidden());
    for (const int filter : {2004, 1005}) {
        // Cleared in both rounds, so the second combo cannot pass on the result of the first.
        shown = false;
        KxTest::WhenModalShown([&](QWidget* modal) {
            auto* dlg = dynamic_cast<CXmZpDlg*>(modal);
            ASSERT_NE(dlg, nullptr);
            shown = dlg->Item<QLineEdit>(1313)->text() == QStringLiteral("00000001");
            KxTest::ClickControl(dlg, IDCANCEL);
        });
        QWidget* combo = m_view->GetDlgItem(filter);
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Return);
        KxTest::Pump();
        EXPECT_TRUE(shown) << filter;
    }

    // Reviewing the second; its row shows the reviewer.
    Select({n2});
    Prompt().ExpectMessage(QStringLiteral("真的要复核所选择支票吗？"), IDYES);
    // The same command reviews and cancels a review: the state of the selected rows decides which
    // question is asked, as the second use below shows.
    Command(43037);
    const QString me = KxContext().GetOperatorCode();
    EXPECT_EQ(Reviewers(), QStringLiteral("00000001:,00000002:") + me + QStringLiteral(",00000003:"));
    EXPECT_EQ(m_list->GetSelectedTexts(), QStringList{n2}) << "the reviewed row stays selected";
    // Row 1 is the second cheque, and column 7 holds the reviewer.
    EXPECT_EQ(m_list->GetItemText(1, 7), me);

    // A mixed selection is refused before the question.
    Select({n1, n2});
    // No answer with Yes is registered here, because the command stops at this message.
    Prompt().ExpectMessage(QStringLiteral("所选择支票复核状态或复核员参差不齐！"));
    Command(43037);
    // Deleting the three: the second is reviewed, none goes.
    Select({n1, n2, n3});
    Prompt().ExpectMessage(QStringLiteral("真的要删除所选择支票吗？"), IDYES);
    // The deletion is all or nothing: one reviewed cheque stops it after the question, and the two
    // unreviewed ones stay as well.
    Prompt().ExpectMessage(n2 + QStringLiteral("已复核！"));
    m_list->setFocus();
    QTest::keyClick(m_list, Qt::Key_Delete);
    KxTest::Pump();
    EXPECT_EQ(Numbers(1), QStringLiteral("00000001,00000002,00000003"));
    // The total row is no document: a selection ending on it deletes nothing.
    m_list->selectAll();
    EXPECT_FALSE(m_list->IsCommandEnabled(43007));

    // Cancelling the review by its reviewer, then deleting the first two by the Delete key.
    Select({n2});
    Prompt().ExpectMessage(QStringLiteral("真的要取消所选择支票的复核吗？"), IDYES);
    // All selected rows are reviewed by the current operator, so the command now takes the review
    // back.
    Command(43037);
    EXPECT_EQ(Reviewers(), QStringLiteral("00000001:,00000002:,00000003:"));
    Select({n1, n2});
    Prompt().ExpectMessage(QStringLiteral("真的要删除所选择支票吗？"), IDYES);
    m_list->setFocus();
    QTest::keyClick(m_list, Qt::Key_Delete);
    KxTest::Pump();
    // With the review gone, both selected cheques are deleted.
    EXPECT_EQ(Numbers(1), QStringLiteral("00000003"));
    EXPECT_EQ(Column(0), n3);
    // The selection moves to the remaining cheque. It is the only row, since a single document has
    // no total.
    EXPECT_EQ(m_list->GetSelectedTexts(), QStringList{n3});

    // A cheque printed twice asks first; No prints nothing.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update YsMoney Set PR=2 Where LB='1'")));
    // The count was changed in the table directly, so the list has to read it again before the
    // command can see it.
    Command(ID_KX_REFRESH);
    Select({n3});
    Prompt().ExpectMessage(QStringLiteral("该支票已经被套打过2次了，还要套打吗？"), IDNO);
    Command(43052);
    // Answering No leaves the count at 2.
    EXPECT_EQ(SlipTest::Column(QStringLiteral("Select PR From YsMoney Where LB='1'")), QStringLiteral("2"));
    KxTest::SaveScreenshot(m_frame.get(), QStringLiteral("cheque-register-commands"));

    // Without the register's right the engine refuses at once.
    GrantRights({"0250"});
    Select({n3});
    // No question comes before this message: the right is checked first, for reviewing as well as
    // for deleting.
    Prompt().ExpectMessage(QStringLiteral("你没有支票操作权限！"));
    Command(43037);
    Prompt().ExpectMessage(QStringLiteral("你没有支票操作权限！"));
    Command(43007);
    EXPECT_EQ(Numbers(1), QStringLiteral("00000003"));
}

TEST_P(ChequeRegisterTest, PaymentInFormsAreReviewedAndPostedOnlyWhenTheSelectionAgrees)
{
    for (const char* number : {"00000001", "00000002"}) {
        CYsMoneyRecord r = Slip(6, 0, "20050315", number, 10);
        // The second place takes the outside company, while the own account is in the first.
        r.MNO[1] = QStringLiteral("0002");
        MustSave(r);
    }
    // Gives only the second form a voucher, number 0007 of period 200503, so the two rows differ.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update YsMoney Set KTT='200503',Cer='0007' Where DH='00000002'")));
    ASSERT_TRUE(Open(6));
    EXPECT_EQ(m_list->headerItem()->text(8), QStringLiteral("记账凭证"));
    // The first cell is empty for the form without a voucher and the last one for the total row;
    // the one between joins period and number.
    EXPECT_EQ(Column(8), QStringLiteral(",200503_0007,"));
    // The row with the voucher has a picture of its own.
    EXPECT_EQ(m_list->GetRowImage(1), 1);
    EXPECT_TRUE(m_view->GetDlgItem(1005)->isHidden()) << "payment-in forms have no ways";
    // Without ways the numbers are shown as stored, with no leading character.
    Select({QStringLiteral("00000001"), QStringLiteral("00000002")});
    // One form with a voucher among the selected is enough to refuse the review.
    Prompt().ExpectMessage(QStringLiteral("所选择缴款单已做会计凭证！"));
    Command(43037);
    EXPECT_TRUE(m_list->IsCommandEnabled(43047));
    // Neither form has a reviewer yet, and that is reported before any voucher is looked at.
    Prompt().ExpectMessage(QStringLiteral("所选择缴款单没有全部复核！"));
    Command(43047);

    // A reviewed form without a voucher goes to the voucher dialog of slips.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update YsMoney Set OPNO1=? Where LB='6'"), QString(),
                              {KxContext().GetOperatorCode()}));
    // The reviewer was written by a query, so the list is read again.
    Command(ID_KX_REFRESH);
    Select({QStringLiteral("00000001")});
    QString shown;
    KxTest::WhenModalShown([&](QWidget* modal) {
        shown = QString::fromLatin1(modal->metaObject()->className());
        modal->close();
    });
    // Form 1 is selected alone: it is reviewed and has no voucher, so a new one is to be made.
    Command(43047);
    EXPECT_EQ(shown, QStringLiteral("CSlipVoucherDlg"));

    // Forms sharing one voucher open it in the voucher window (template and form 101).
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update YsMoney Set KTT='200503',Cer='0007' Where LB='6'")));
    Command(ID_KX_REFRESH);
    Select({QStringLiteral("00000001"), QStringLiteral("00000002")});
    QStringList opened;
    GrantRights({"0101", "0110", "0112", "0250", "0262"});
    // The catalogues are rebuilt after the rights are granted, so the entry of form 101 can be
    // found. Modules that are no form modules give null in the cast and are passed over.
    for (CKxDataType* module : KxContext().GetModules())
        if (auto* forms = dynamic_cast<CFormDataType*>(module))
            forms->RebuildCatalogue();
    // The document maker records the parameters and there is no frame maker, so the opening ends
    // with the message expected below, after the parameters have arrived. The cast gives the
    // lambda the base pointer as its return type.
    SetKxTemplateMakers(101, [&opened] { return static_cast<CVrkDoc*>(new CRecordingDoc(&opened)); }, nullptr);
    Prompt().ExpectMessage(QStringLiteral("无法创建文档"));
    Command(43047);
    // The maker refers to the local `opened`, so it is removed before the test ends.
    SetKxTemplateMakers(101, nullptr, nullptr);
    // Two forms are selected but the window is opened once: they share period 200503 and voucher
    // 0007, joined by underscores.
    EXPECT_EQ(opened, QStringList{QStringLiteral("200503_0007_")});
}

TEST_P(ChequeRegisterTest, ANewChequeWidensTheFilterAndTheNextOneFollows)
{
    MustSave(Cheque(0, "20050315", "00000001", 10));
    ASSERT_TRUE(Open(1));
    // Narrows the register to 0001, so a cheque on 0003 dated in April would be hidden by account,
    // month and day.
    Pick(m_view, 1003, QStringLiteral("0001"));
    ASSERT_EQ(m_view->m_account, QStringLiteral("0001"));

    // Declared outside both handlers, because the inner one fills it and the check comes after
    // they have ended.
    QString secondNumber;
    KxTest::WhenModalShown([&](QWidget* modal) {
        auto* dlg = dynamic_cast<CXmZpDlg*>(modal);
        ASSERT_NE(dlg, nullptr);
        // One above the cheque saved at the start of the test.
        EXPECT_EQ(dlg->Item<QLineEdit>(1313)->text(), QStringLiteral("00000002"));
        // The dialog uses the same control numbers as the register's filters for month, day and
        // account, which is why Pick is told the window.
        Pick(dlg, 2005, QStringLiteral("04"));
        Pick(dlg, 2006, QStringLiteral("02"));
        Pick(dlg, 1003, QStringLiteral("0003"));
        Pick(dlg, 1015, QStringLiteral("0005"));
        KxTest::TypeInto(dlg, 1314, QStringLiteral("25"));
        auto* purpose = dlg->Item<QComboBox>(1008);
        purpose->setFocus();
        // The combo is editable, and the keys go to its line edit.
        QTest::keyClicks(purpose->lineEdit(), QStringLiteral("cash"));
        // The next new cheque opens with what was typed, the next number and no amount.
        KxTest::WhenModalShown([&](QWidget* next) {
            auto* again = dynamic_cast<CXmZpDlg*>(next);
            ASSERT_NE(again, nullptr);
            secondNumber = again->Item<QLineEdit>(1313)->text();
            EXPECT_EQ(again->Item<QComboBox>(1003)->currentText(), QStringLiteral("0003 专用户"));
            EXPECT_EQ(again->Item<QComboBox>(1008)->currentText(), QStringLiteral("cash"));
            EXPECT_EQ(again->Item<QComboBox>(2005)->currentText().left(2), QStringLiteral("04"));
            EXPECT_TRUE(again->Item<QLineEdit>(1314)->text().isEmpty());
            KxTest::SaveScreenshot(again, QStringLiteral("cheque-register-next-cheque"));
            // Cancelling the second dialog ends the chain, so only one new cheque is written.
            KxTest::ClickControl(again, IDCANCEL);
        });
        // Saves this cheque and opens the next dialog within the click, so the inner handler had
        // to be registered first.
        KxTest::ClickControl(dlg, 1317);
    });
    m_list->setFocus();
    QTest::keyClick(m_list, Qt::Key_N, Qt::ControlModifier);
    KxTest::Pump();

    EXPECT_EQ(Numbers(1), QStringLiteral("00000001,00000002"));
    // The proposal moved on to 3, so the cheque with number 2 was already saved when the next
    // dialog opened.
    EXPECT_EQ(secondNumber, QStringLiteral("00000003"));
    // Day, month and account no longer hide it; the year and the way stay.
    EXPECT_EQ(m_view->m_strYear, QStringLiteral("2005"));
    EXPECT_TRUE(m_view->m_strMonth.isEmpty());
    EXPECT_TRUE(m_view->m_strDay.isEmpty());
    EXPECT_TRUE(m_view->m_account.isEmpty());
    // The new cheque is a cash cheque of 2005 and fits these two filters, so they did not have to
    // be widened.
    EXPECT_EQ(m_view->m_way, 0);
    const QString cash = GetWayName(1, 0).left(1);
    EXPECT_EQ(Column(0), cash + QStringLiteral("00000001,") + cash + QStringLiteral("00000002,"));
    // The new cheque is selected, not the one that was listed before.
    EXPECT_EQ(m_list->GetSelectedTexts(), QStringList{cash + QStringLiteral("00000002")});
    KxTest::SaveScreenshot(m_frame.get(), QStringLiteral("cheque-register-new"));
}

TEST_P(ChequeRegisterTest, OpensFromItsTemplateAndReopensWithItsFilter)
{
    KxContext().SetDatabase(Db());
    InitCashierWindows();
    MustSave(Cheque(0, "20050315", "00000001", 10));
    // A local template made from the installed makers of 202. The entry below is filled by hand,
    // so this test needs no lookup in a catalogue.
    CKxDocTemplate docTemplate(310, KxInstalledDocumentMaker(202), KxInstalledFrameMaker(202), 202, false);
    CFormEntry entry;
    entry.sName = GetSlipTypeName(1, -1);
    entry.nTemplate = 202;
    entry.nForm = 1;
    // Set by hand, since no catalogue fills in the right here.
    entry.bHasRight = 1;
    const auto open = [&]() -> CXmZpView* {
        auto* doc = dynamic_cast<CXmZpDoc*>(docTemplate.OpenFormEntry(entry, 1, true));
        // A document that was not made gives no frame, and the lambda then returns null for either
        // failure.
        auto* frame = doc ? dynamic_cast<CXmZpChildFrm*>(doc->m_pFrame) : nullptr;
        if (!frame)
            return nullptr;
        frame->resize(1100, 420);
        frame->show();
        KxTest::Pump();
        return frame->GetView();
    };
    CXmZpView* view = open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_pList->GetItemText(0, 0), GetWayName(1, 0).left(1) + QStringLiteral("00000001"));
    Pick(view, 2006, QString());
    // The only cheque is on 0001, so the list has nothing to show now; what matters is the filter
    // that closing leaves behind.
    Pick(view, 1003, QStringLiteral("0003"));
    KxTest::SaveScreenshot(view->window(), QStringLiteral("cheque-register-202"));
    // Closing alone stores the filter, with no call of SaveOpenMode here. `view` must not be used
    // again until it is assigned by the next opening.
    view->GetDocument()->OnCloseDocument();

    view = open();
    ASSERT_NE(view, nullptr);
    // The stored filter wins over the current day: a new register would have had 15 as its day.
    EXPECT_EQ(view->m_strYear + u'|' + view->m_strMonth + u'|' + view->m_strDay, QStringLiteral("2005|03|"));
    EXPECT_EQ(view->m_account, QStringLiteral("0003"));
    EXPECT_EQ(view->m_way, 0);
    EXPECT_EQ(view->Item<QComboBox>(1003)->currentText(), QStringLiteral("0003 专用户"));
    // Closes the reopened register while the template and its makers are still in place.
    docTemplate.CloseAllDocuments();
    // The makers are kept outside the fixture, so they are taken out by hand and not left to later
    // tests.
    SetKxTemplateMakers(201, nullptr, nullptr);
    SetKxTemplateMakers(202, nullptr, nullptr);
}

// Gives the TEST_P cases above the parameters they run with.
KX_INSTANTIATE_BACKENDS(ChequeRegisterTest);

} // namespace

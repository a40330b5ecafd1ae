// The appropriation slip window offscreen: the list with its "新单" row, the card following the
// payee's way before saving, typing and saving a slip by keys and clicks, and deleting it from
// the list.

#include "BankDlg.h"
#include "KxLayout.h"
#include "KxListCtrl.h"
#include "SlipFixture.h"
#include "UiTestSupport.h"
#include "YsBkDoc.h"
#include "YsBkViews.h"

#include "CashierWindow.h"
#include "KxCommandEvent.h"
#include "KxContext.h"
#include "KxDocTemplate.h"
#include "KxTemplateMakers.h"
#include "YsSlipSave.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTest>

namespace {

// Drives the slip list and the slip form, both bound to one document, with real key and mouse
// events, and checks what they show against what reaches the database. SetUp stores the accounts,
// opens the document, then builds the views in a plain widget; the tests act through the helpers
// and read back from widgets, document and tables. A handler for a modal dialog has to be
// registered before the click that opens it, since that click returns only once the dialog is
// closed. The second fixture opens the same window through the document template, so that the open
// dialog and the real frame take part.
class SlipWindowTest : public SlipTest
{
protected:
    void SetUp() override
    {
        SlipTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so this one
        // has to stop by itself. TearDown still runs then, with both owning pointers empty.
        if (IsSkipped() || HasFatalFailure())
            return;
        StartWorkSession();
        // 0002 and 0004 are the two payees: the tests expect a card of 27 cells for the first and
        // of 31 for the second.
        AddFunds({"'0001','基本户','2','0','01','101'", "'0002','甲公司','0','0','01',''", "'0004','乙公司','1','1','01',''"});
        // Each account gets its own name as holder and a number built from its code, so the card
        // has distinct texts to show for each payee.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update YsBank Set BkHA=NA,BkNO='6222'||KNO,BkNA='工行' Where jb<>'9'")));
        m_doc = std::make_unique<CYsBkDoc>();
        m_doc->m_nTemplate = 201;
        m_doc->m_pDb = Db();
        m_doc->ResetDocument();
        // The month and the date are set after ResetDocument and before InitDocument, which takes
        // no arguments and has to find them in the document. The same month returns in the
        // question asked before deleting.
        m_doc->OpenParameters()[0] = QStringLiteral("200503");
        m_doc->OpenParameters()[4] = QStringLiteral("20050315");
        m_doc->InitDocument();
        m_frame = std::make_unique<QWidget>();
        auto* row = new QHBoxLayout(m_frame.get());
        auto* splitter = new QSplitter(m_frame.get());
        row->addWidget(splitter);
        // The splitter is the parent of both views, so they are deleted with the frame; the plain
        // pointers kept here own nothing.
        m_list = new CYsBkListView(m_doc.get(), splitter);
        m_form = new CYsBkFrmView(m_doc.get(), splitter);
        splitter->addWidget(m_list);
        splitter->addWidget(m_form);
        splitter->setSizes({160, 1000});
        m_frame->resize(1200, 640);
        m_frame->show();
        // There is no document template in this fixture to start the view, so the test does it by
        // hand once the frame is shown.
        m_form->InitialUpdate();
        KxTest::Pump();
    }
    void TearDown() override
    {
        // The frame goes first because its views were given a plain pointer to the document; the
        // base class follows last, as the document uses its database.
        m_frame.reset();
        m_doc.reset();
        SlipTest::TearDown();
    }
    QString ListNumbers()
    {
        // Column 0 is joined in row order, the row for a new slip included: one stored slip gives
        // "0012,新单", an empty month just "新单".
        QStringList numbers;
        for (int r = 0; r < m_list->GetRowCount(); ++r)
            numbers.append(m_list->GetItemText(r, 0));
        return numbers.join(u',');
    }
    void ChoosePayer(int index)
    {
        auto* box = m_form->Item<QComboBox>(1013);
        box->setFocus();
        // Alt+Down opens the popup, and the following keys go to its view. Home first makes the
        // index independent of the current choice, so index 0 needs no Down at all.
        QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
        KxTest::Pump();
        QTest::keyClick(box->view(), Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(box->view(), Qt::Key_Down);
        QTest::keyClick(box->view(), Qt::Key_Return);
        KxTest::Pump();
    }
    // Chooses the payee `code` in the fund accounts dialog the payee button opens.
    void ChoosePayee(const QString& code)
    {
        KxTest::WhenModalShown([code](QWidget* dlg) {
            // Each category tab in turn until the account's row shows; then open it.
            auto* bank = dynamic_cast<CBkDlg*>(dlg);
            // With another kind of dialog tabs stays null, the loop is passed over and the failure
            // below reports -1 tabs.
            QTabBar* tabs = bank ? bank->CategoryTabs() : nullptr;
            for (int t = 0; tabs && t < tabs->count(); ++t) {
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(t).center());
                KxTest::Pump();
                // The search finds the lists of all tabs, so the hidden ones are left out; keys
                // must go to the list the user would see.
                for (auto* list : dlg->findChildren<CKxListCtrl*>()) {
                    if (!list->isVisible())
                        continue;
                    list->setFocus();
                    QTest::keyClick(list, Qt::Key_Home);
                    for (int r = 0; r < list->GetRowCount(); ++r) {
                        // The walk follows the current item, moved by Home and Down, so the row
                        // that matches is also the one that 1411 opens. Trimming lets a code
                        // padded with blanks match.
                        if (list->GetItemText(list->indexOfTopLevelItem(list->currentItem()), 0).trimmed() == code) {
                            KxTest::ClickControl(dlg, 1411);
                            KxTest::Pump();
                            // A dialog still visible has refused the choice. It is cancelled so
                            // that the click on 1040 can return and the test fails instead of
                            // hanging.
                            if (dlg->isVisible()) {
                                ADD_FAILURE() << "opening " << code.toStdString() << " did not choose it";
                                KxTest::ClickControl(dlg, IDCANCEL);
                            }
                            return;
                        }
                        QTest::keyClick(list, Qt::Key_Down);
                    }
                }
            }
            // For the failure text the rows of all lists are collected, hidden ones too, which
            // shows whether the account is missing or merely was not reached.
            QStringList seen;
            for (auto* list : dlg->findChildren<CKxListCtrl*>())
                for (int r = 0; r < list->GetRowCount(); ++r)
                    seen.append(list->GetItemText(r, 0) + u'|' + list->GetItemText(r, 1));
            ADD_FAILURE() << "no row " << code.toStdString() << " in " << seen.join(u',').toStdString() << " tabs "
                          << (tabs ? tabs->count() : -1);
            KxTest::ClickControl(dlg, IDCANCEL);
        });
        KxTest::ClickControl(m_form, 1040);
        KxTest::Pump();
    }
    void RowClick(int row)
    {
        // visualItemRect gives viewport coordinates, so the click has to go to the viewport and
        // not to the list itself.
        QTreeWidgetItem* item = m_list->topLevelItem(row);
        QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, m_list->visualItemRect(item).center());
        KxTest::Pump();
    }

    // Declared before the frame, the document is destroyed after it, the same order as in
    // TearDown.
    std::unique_ptr<CYsBkDoc> m_doc;
    std::unique_ptr<QWidget> m_frame;
    CYsBkListView* m_list = nullptr;
    CYsBkFrmView* m_form = nullptr;
};

TEST_P(SlipWindowTest, TheCardFollowsThePayeesWayAndASlipIsTypedSavedAndDeleted)
{
    EXPECT_EQ(ListNumbers(), QStringLiteral("新单"));
    EXPECT_EQ(m_list->GetSelectedTexts(), QStringList({QStringLiteral("新单")}));
    const int length = CYsMoneyRecord::NumberLength(0, Db());
    // The number is padded with zeros to the configured length: a length of 4 gives "0001".
    EXPECT_EQ(m_form->Item<QLineEdit>(1012)->text(), QString(length - 1, u'0') + u'1') << "the next free number";
    EXPECT_EQ(m_doc->m_card.cells.size(), 27);
    EXPECT_EQ(m_doc->m_card.cells[2].text, QStringLiteral("拨款日期："));

    // Type the slip: number, payer, payee of way 1, amount, purpose.
    KxTest::TypeInto(m_form, 1012, QStringLiteral("12"));
    ChoosePayer(0);
    ChoosePayee(QStringLiteral("0004"));
    EXPECT_EQ(m_doc->m_card.cells.size(), 31) << "a remittance payee before saving";
    EXPECT_EQ(m_doc->m_card.cells[2].text, QStringLiteral("委托日期："));
    EXPECT_EQ(m_doc->m_card.title.text, QStringLiteral("信汇凭证"));
    ChoosePayee(QStringLiteral("0002"));
    // Going back from 31 to 27 cells shows that the card is laid out anew for each payee. This
    // check is fatal because cells 15 and 22 are read by index below.
    ASSERT_EQ(m_doc->m_card.cells.size(), 27);
    EXPECT_EQ(m_doc->m_card.cells[15].text, QStringLiteral("甲公司"));
    KxTest::TypeInto(m_form, 1041, QStringLiteral("500"));
    auto* purpose = m_form->Item<QComboBox>(1018);
    purpose->setFocus();
    QTest::keyClicks(purpose->lineEdit(), QStringLiteral("fund"));
    KxTest::Pump();
    EXPECT_FALSE(m_list->isEnabled()) << "the list waits while the slip is changed";
    EXPECT_EQ(m_doc->m_card.cells[22].text, QStringLiteral("￥500.00"));
    KxTest::SaveScreenshot(m_frame.get(), QStringLiteral("slip-window-typed"));

    KxTest::ClickControl(m_form, IDOK);
    KxTest::Pump();
    // The typed 12 is stored padded: with a length of 4, two zeros and "12" make "0012", and the
    // journal number checked below is then "000012".
    const QString stored = QString(length - 2, u'0') + QStringLiteral("12");
    EXPECT_EQ(Numbers(0), stored);
    EXPECT_EQ(ListNumbers(), stored + QStringLiteral(",新单"));
    EXPECT_EQ(m_list->GetSelectedTexts(), QStringList({QStringLiteral("新单")})) << "the next new slip";
    EXPECT_TRUE(m_list->isEnabled());
    EXPECT_EQ(JournalNumbers(), QStringLiteral("00") + stored);
    KxTest::SaveScreenshot(m_frame.get(), QStringLiteral("slip-window-saved"));

    // A refusal keeps what was typed: no purpose.
    purpose->setFocus();
    purpose->lineEdit()->selectAll();
    QTest::keyClick(purpose->lineEdit(), Qt::Key_Delete);
    // The expected message and its answer are set before the click, because the prompt comes up
    // while the click is being handled.
    Prompt().ExpectMessage(QStringLiteral("未指明款项用途！"), IDOK);
    KxTest::ClickControl(m_form, IDOK);
    EXPECT_EQ(Numbers(0), stored);
    // An editable combo box may pass the focus to its inner line edit, so both the box and a
    // widget inside it count.
    QWidget* focus = m_frame->focusWidget();
    EXPECT_TRUE(focus == purpose || purpose->isAncestorOf(focus)) << "the purpose is pointed at";

    // Selecting the stored slip shows it; Delete removes slip and journal row.
    KxTest::ClickControl(m_form, IDCANCEL);
    // The list is disabled while a slip is being changed, so the cancel above has to come before
    // this click for the row to be selected.
    RowClick(0);
    EXPECT_EQ(m_form->Item<QLineEdit>(1012)->text(), stored);
    EXPECT_EQ(m_form->Item<QLineEdit>(1041)->text(), QStringLiteral("500"));
    Prompt().ExpectMessage(QStringLiteral("真的要删除200503月份第") + stored, IDYES);
    m_list->setFocus();
    QTest::keyClick(m_list, Qt::Key_Delete);
    KxTest::Pump();
    EXPECT_EQ(Numbers(0), QString());
    EXPECT_EQ(JournalNumbers(), QString());
    EXPECT_EQ(ListNumbers(), QStringLiteral("新单"));
}

TEST_P(SlipWindowTest, ASlipWithAVoucherIsOnlyShownAndTheListReviewsASelection)
{
    // These slips are saved past the window, so the list knows nothing of them until LoadRows is
    // called below.
    for (const char* n : {"1", "2"}) {
        CYsSlipEdit e = TypedSlip(n);
        CYsSlipResult saved;
        ASSERT_TRUE(SaveYsSlip(Db(), QString(), e, saved)) << saved.message.toStdString();
    }
    const int length = CYsMoneyRecord::NumberLength(0, Db());
    const QString first = QString(length - 1, u'0') + u'1';
    // The update looks for the padded number, "0001" with a length of 4; a bare "1" would match no
    // row. Column 3 then shows both values joined as 200503_0007.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update YsMoney Set KTT='200503',Cer='0007' Where DH=?"), QString(), {first}));
    m_list->LoadRows();
    ASSERT_EQ(m_list->GetRowCount(), 3);
    EXPECT_EQ(m_list->GetItemText(0, 3), QStringLiteral("200503_0007"));
    EXPECT_EQ(m_list->GetRowImage(0), 1) << "a voucher was made";
    RowClick(0);
    EXPECT_FALSE(m_form->Item<QPushButton>(IDOK)->isEnabled()) << "a slip with a voucher is only shown";
    EXPECT_TRUE(m_form->Item<QLineEdit>(1041)->isReadOnly());
    // The second slip has no voucher, so this shows that the lock is lifted again when the
    // selection moves on.
    RowClick(1);
    EXPECT_TRUE(m_form->Item<QPushButton>(IDOK)->isEnabled());

    // Both selected, 复核: the maker reviews his own slips.
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      m_list->visualItemRect(m_list->topLevelItem(0)).center());
    KxTest::Pump();
    ASSERT_EQ(m_list->GetSelectedRows().size(), 2);
    EXPECT_TRUE(KxSendCommand(m_list, 43562));
    const QString me = KxContext().GetOperatorCode();
    EXPECT_EQ(m_list->GetItemText(0, 2), me);
    EXPECT_EQ(m_list->GetItemText(1, 2), me);
    EXPECT_EQ(m_list->GetSelectedRows().size(), 2) << "the reviewed slips stay selected";
    KxTest::SaveScreenshot(m_frame.get(), QStringLiteral("slip-window-reviewed"));
}

KX_INSTANTIATE_BACKENDS(SlipWindowTest);

// Opens the window by way of the makers that InitCashierWindows installs. The test does not create
// the document, so the database is handed over through the context beforehand.
class SlipTemplateTest : public SlipTest
{
protected:
    void SetUp() override
    {
        SlipTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        StartWorkSession();
        AddFunds({"'0001','基本户','2','0','01',''", "'0002','甲公司','0','0','01',''"});
        KxContext().SetDatabase(Db());
        InitCashierWindows();
    }
    void TearDown() override
    {
        // The dialog hook and the makers for 201 outlive the fixture, so they are cleared here to
        // keep them from later tests.
        CYsBkDoc::OpenDialog() = nullptr;
        SetKxTemplateMakers(201, nullptr, nullptr);
        SlipTest::TearDown();
    }
    void SaveSlip(const char* number, const char* date)
    {
        CYsSlipEdit e = TypedSlip(number, date);
        CYsSlipResult saved;
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(SaveYsSlip(Db(), QString(), e, saved)) << saved.message.toStdString();
    }
};

TEST_P(SlipTemplateTest, TheOpenDialogPicksTheMonthAndCancelLeavesTheWindowUnopened)
{
    // One slip in March and one in April let the rows listed later tell which month was opened.
    SaveSlip("1", "20050310");
    SaveSlip("2", "20050402");
    CKxDocTemplate docTemplate(310, KxInstalledDocumentMaker(201), KxInstalledFrameMaker(201), 201, false);
    CFormEntry entry;
    entry.sName = QStringLiteral("拨款单");
    entry.nTemplate = 201;
    entry.bHasRight = 1;
    docTemplate.m_openModes = QStringList(8, QString());
    // The template starts with March, so 200504 in the opened document can only come from the
    // dialog.
    docTemplate.m_openModes[0] = QStringLiteral("200503");
    docTemplate.m_openModes[4] = QStringLiteral("20050315");

    KxTest::WhenModalShown([](QWidget* dlg) { KxTest::ClickControl(dlg, IDCANCEL); });
    EXPECT_EQ(docTemplate.OpenFormEntry(entry, 1, true), nullptr);

    // 2005 and April by keys, then 打开.
    KxTest::WhenModalShown([](QWidget* dlg) {
        auto* year = KxFindControl(dlg, 1235);
        year->setFocus();
        QTest::keyClick(year, Qt::Key_Home);
        auto* month = KxFindControl(dlg, 1236);
        month->setFocus();
        QTest::keyClick(month, Qt::Key_Home);
        // Home selects January, and three steps down lead to April.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(month, Qt::Key_Down);
        KxTest::SaveScreenshot(dlg, QStringLiteral("slip-open-797"));
        KxTest::ClickControl(dlg, IDOK);
    });
    auto* doc = dynamic_cast<CYsBkDoc*>(docTemplate.OpenFormEntry(entry, 1, true));
    ASSERT_NE(doc, nullptr);
    auto* frame = dynamic_cast<CYsBkChildFrm*>(doc->m_pFrame);
    ASSERT_NE(frame, nullptr);
    frame->resize(1200, 640);
    frame->show();
    KxTest::Pump();
    EXPECT_EQ(doc->OpenParameters().value(0), QStringLiteral("200504"));
    CYsBkListView* list = frame->GetListView();
    ASSERT_NE(list, nullptr);
    const int length = CYsMoneyRecord::NumberLength(0, Db());
    ASSERT_EQ(list->GetRowCount(), 2);
    EXPECT_EQ(list->GetItemText(0, 0), QString(length - 1, u'0') + u'2');
    EXPECT_EQ(list->GetItemText(1, 0), QStringLiteral("新单"));
    EXPECT_EQ(list->GetSelectedTexts(), QStringList({QStringLiteral("新单")}));
    EXPECT_EQ(doc->m_card.cells.size(), 27);
    KxTest::SaveScreenshot(frame, QStringLiteral("slip-window-201"));
    // The documents are closed while the template and the database they use still exist.
    docTemplate.CloseAllDocuments();
}

KX_INSTANTIATE_BACKENDS(SlipTemplateTest);

} // namespace

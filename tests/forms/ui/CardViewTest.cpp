// Card documents and their views: a document without a layout is read-only, a card form view
// answers for its document; the scroll view fits the card to its window unless a screen size
// is stored; both views print, overprint and set up the card page; Enter walks the controls
// of a card form and saves on OK, and the paired list waits while the card holds changes.

#include "CardPageLayout.h"
#include "FormsFixture.h"
#include "KxLogTask.h"
#include "KxCardView.h"
#include "KxDocTemplate.h"
#include "KxLayout.h"
#include "KxListView.h"
#include "KxPrompt.h"
#include "PrintTestSupport.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A card document whose layout can be withheld: with hasLayout false, GetPageLayout returns null
// and the base class has to manage without a card.
class CardSlipDoc : public CKxCardDoc
{
public:
    CCardPageLayout* GetPageLayout() override { return hasLayout ? &layout : nullptr; }
    int GetTitleHeight(int page) override
    {
        Q_UNUSED(page);
        return 10;
    }
    bool hasLayout = true;
    CCardPageLayout layout;
};

// A slip form: two edits over the first two cells, OK and Cancel; the record is a text.
class CardSlipFormView : public CKxCardFrmView
{
public:
    // The controls are created in the order 1001, 1002, OK, Cancel, which is also Qt's default tab
    // order. The Enter test relies on it when it expects to get from the first edit to the second.
    explicit CardSlipFormView(QWidget* parent = nullptr) : CKxCardFrmView(900, parent)
    {
        for (int id : {1001, 1002}) {
            auto* e = new QLineEdit(this);
            KxSetControlId(e, id);
        }
        for (const auto& [id, text] : {std::pair{IDOK, "保存"}, std::pair{IDCANCEL, "取消"}}) {
            auto* b = new QPushButton(QString::fromUtf8(text), this);
            KxSetControlId(b, id);
            // With IDOK 1 and IDCANCEL 2 the buttons land at x = 90 and x = 170, side by side
            // below the cells.
            b->move(10 + 80 * id, 300);
        }
    }
    // Direction 1 takes the edit's text into the record; any other value writes the record to the
    // edit. Only 1001 is exchanged, as 1002 is just a place for the focus to go.
    void ExchangeData(int direction) override
    {
        auto* name = Item<QLineEdit>(1001);
        if (direction == 1)
            shown = name->text();
        else
            name->setText(shown);
    }
    bool IsReadOnly() override { return readOnly; }
    // The question is filled in whatever the answer. The comparison is between shown and saved, so
    // typed text does not count as a change until ExchangeData(1) has taken it in.
    bool NeedsSave(QString& question) override
    {
        question = QStringLiteral("保存吗？");
        return shown != saved;
    }
    bool SaveData(int flag) override
    {
        Q_UNUSED(flag);
        saved = shown;
        ++saves;
        return true;
    }

    bool readOnly = false;
    QString shown;
    QString saved;
    int saves = 0;
};

class CardViewTest : public FormsDbTest
{
protected:
    // Log rows are written within a work session.
    void PrepareForms() override { ASSERT_TRUE(BeginWorkSession(Db())); }
    // The session is ended before the base class tears down the fixture. The check on nTask skips
    // this when no session is running, for instance because PrepareForms failed.
    void TearDown() override
    {
        if (GetWorkSession().nTask != 0) {
            EXPECT_TRUE(EndWorkSession());
        }
        FormsDbTest::TearDown();
    }
    // Template 55 and the entry name are what later tests look for as layout key 550, as the
    // printed title and in the log note. The cells span 300 units across. The first one has 0
    // where the others have 1 in the last argument but one, which leaves it out when overprinting.
    std::unique_ptr<CardSlipDoc> MakeDoc()
    {
        auto doc = std::make_unique<CardSlipDoc>();
        doc->m_nTemplate = 55;
        doc->m_entry.sName = QStringLiteral("进账单");
        doc->ResetDocument();
        doc->m_pDb = Db();
        CCardPageLayout& card = doc->layout;
        card.AddCell(QStringLiteral("户名"), 0, 0, 100, 20, 1, 1, 1, 1, 0, 0);
        card.AddCell(QStringLiteral("张三"), 100, 0, 300, 20, 1, 1, 1, 1, 1, 0);
        card.AddCell(QStringLiteral("金额"), 0, 20, 300, 40, 1, 1, 1, 1, 1, 6);
        return doc;
    }
    // Counts the log rows of task 17 whose note names this card. The rtrim keeps the match
    // independent of blanks that pad the stored note.
    int PrintLogRows()
    {
        return Db()->QueryInt(QStringLiteral("Select Count(*) From KxLog Where nTaskID=17 And rtrim(sNote)=?"), QString(),
                              {QStringLiteral("打印“进账单”")});
    }
};

TEST_P(CardViewTest, ADocumentWithoutALayoutIsReadOnlyAndAFormViewAnswersForIt)
{
    CardSlipDoc bare;
    bare.hasLayout = false;
    // 1900 differs from the default width of 2100, so a reset that touched the layout in spite of
    // the null answer would show.
    bare.layout.paperWidth = 1900;
    bare.ResetDocument();
    EXPECT_EQ(bare.layout.paperWidth, 1900) << "no layout given, none touched";
    EXPECT_TRUE(bare.IsReadOnly());
    QString question;
    // Without a card there is nothing to ask about, and saving reports success, so closing such a
    // document is not held up.
    EXPECT_FALSE(bare.NeedsSave(question));
    EXPECT_TRUE(bare.SaveData(0));

    auto doc = MakeDoc();
    doc->layout.paperWidth = 1900;
    doc->layout.screenSize = QSize(100, 100);
    // A reset brings back the default paper and screen size; the margin of 200 is 20 mm in tenths
    // of a millimetre.
    doc->ResetDocument();
    EXPECT_EQ(doc->layout.paperWidth, 2100);
    EXPECT_EQ(doc->layout.screenSize, QSize(790, 470));
    EXPECT_EQ(doc->layout.printMargins[0], 200);
    {
        CardSlipFormView view;
        // From here on the document passes its questions to the view: read-only follows the view's
        // flag, and the question and the save come from its NeedsSave and SaveData.
        view.SetDocument(doc.get());
        EXPECT_FALSE(doc->IsReadOnly());
        view.readOnly = true;
        EXPECT_TRUE(doc->IsReadOnly());
        // The record now differs from the empty saved text, which is enough for NeedsSave although
        // the edit was never typed in.
        view.shown = QStringLiteral("李四");
        EXPECT_TRUE(doc->NeedsSave(question));
        EXPECT_EQ(question, QStringLiteral("保存吗？"));
        EXPECT_TRUE(doc->SaveData(0));
        EXPECT_EQ(view.saves, 1);
    }
    // The view was destroyed at the end of the block. The document must have let go of it by then,
    // or this call would reach a dead object.
    EXPECT_TRUE(doc->IsReadOnly()) << "the view went with its window";
}

TEST_P(CardViewTest, TheScrollViewFitsTheCardToItsWindowUnlessASizeIsStored)
{
    auto doc = MakeDoc();
    CKxCardView view;
    view.SetDocument(doc.get());
    view.resize(640, 420);
    view.show();
    // No frame opens this view, so the test makes the call itself. The layout's key and title are
    // expected only after it.
    view.OnInitialUpdate();
    KxTest::Pump();
    EXPECT_EQ(doc->layout.key, 550) << "page 0 of template 55";
    EXPECT_EQ(doc->layout.title.text, QStringLiteral("进账单"));
    const QSize shown = view.viewport()->size();
    EXPECT_EQ(doc->layout.screenSize, shown);
    // 20 pixels of the width are kept free and the rest is shared by the card's 300 units. A
    // viewport 620 wide would give 600 / 300 = 2 pixels a unit.
    EXPECT_DOUBLE_EQ(doc->layout.scales.screenX, (shown.width() - 20) / 300.0);
    view.resize(500, 300);
    KxTest::Pump();
    EXPECT_EQ(doc->layout.screenSize, view.viewport()->size()) << "refitted to the new window";
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
    KxTest::SaveScreenshot(&view, QStringLiteral("card-view"));

    // A stored screen size wins over the window: the card keeps it and scrolls.
    CCardPageLayout stored = doc->layout;
    // The size is larger than the coming window of 520 by 320 in both directions, so both scroll
    // bars must get a range. The copy carries key 550 along, so the row is saved where the view
    // looks for it.
    stored.screenSize = QSize(1200, 900);
    ASSERT_TRUE(stored.SaveSettings(Db()));
    // The resize is what makes the view look at the stored settings again; until then it still has
    // the fitted size.
    view.resize(520, 320);
    KxTest::Pump();
    EXPECT_EQ(doc->layout.screenSize, QSize(1200, 900));
    EXPECT_GT(view.verticalScrollBar()->maximum(), 0);
    EXPECT_GT(view.horizontalScrollBar()->maximum(), 0);
}

TEST_P(CardViewTest, BothViewsPrintOverprintAndSetUpTheCardPage)
{
    auto doc = MakeDoc();
    CKxCardView view;
    view.SetDocument(doc.get());
    view.resize(640, 420);
    view.show();
    view.OnInitialUpdate();

    // 43400 and 43408 are the overprinting counterparts of print and preview. A preview is not
    // logged, with or without overprinting.
    const struct
    {
        int command;
        bool borders;   // the unmarked cell and the title are printed too
        bool logged;
        bool previewed;
    } cases[] = {
        {ID_FILE_PRINT, true, true, false},
        {ID_FILE_PRINT_DIRECT, true, true, false},
        {ID_FILE_PRINT_PREVIEW, true, false, true},
        {43400, false, true, false},
        {43408, false, false, true},
    };
    // Log rows pile up over the loop, so the expected count is a running total: 1, 2, 2, 3, 3.
    int logged = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        CTestPrintSeam seam(QStringLiteral("card-view.pdf"));
        ASSERT_TRUE(KxSendCommand(&view, c.command));
        EXPECT_EQ(seam.previews, c.previewed ? 1 : 0);
        // If the flag stayed set after 43400, the next ordinary print would lose its title and its
        // unmarked cells.
        EXPECT_EQ(view.m_bOverprint, 0) << "overprinting lasts one print";
        logged += c.logged ? 1 : 0;
        EXPECT_EQ(PrintLogRows(), logged);
        const QList<PdfWord> words = ReadPdfWords(seam.File());
        EXPECT_EQ(FindWord(words, QStringLiteral("户名")) != nullptr, c.borders);
        EXPECT_EQ(FindWord(words, QStringLiteral("进账单")) != nullptr, c.borders);
        // The expected left edge is 200 + 1700 / 3 + 5, about 771.7 tenths of a millimetre or
        // 218.7 points. The 1700 is the paper's 2100 less two margins of 200. It is the same for
        // overprinting, because leaving out a cell must not shift the others.
        const PdfWord* name = FindWord(words, QStringLiteral("张三"));
        ASSERT_TRUE(name);
        // A4 upright, 20 mm margins: 张三's cell starts a third of the way in.
        EXPECT_NEAR(name->xMin, (200 + 1700 / 3.0 + 5) * kPointsPerTenthMm, 3 * kPointsPerTenthMm);
        const PdfFacts facts = ReadPdfInfo(seam.File());
        EXPECT_NEAR(facts.size.width(), 595.3, 0.6);
    }

    // The page set-up turns the page; the form view prints it so at once.
    KxTest::WhenModalShown([](QWidget* dlg) {
        KxTest::ClickControl(dlg, 1035);
        KxTest::ClickControl(dlg, 1027);
    });
    // The dialog is modal and runs inside this call, so the clicks on landscape (1035) and OK
    // (1027) had to be arranged beforehand.
    ASSERT_TRUE(KxSendCommand(&view, ID_FILE_PAGE_SETUP));
    EXPECT_EQ(doc->layout.landscape, 1);
    EXPECT_EQ(doc->layout.paperWidth, 2970);
    view.hide();
    CardSlipFormView form;
    // The form view is given the same document, so it prints the landscape layout just set through
    // the other view, with no set-up of its own.
    form.SetDocument(doc.get());
    form.resize(700, 400);
    form.show();
    KxTest::Pump();
    CTestPrintSeam seam(QStringLiteral("card-form.pdf"));
    ASSERT_TRUE(KxSendCommand(&form, ID_FILE_PRINT_DIRECT));
    const PdfFacts facts = ReadPdfInfo(seam.File());
    EXPECT_NEAR(facts.size.width(), 841.9, 0.6);
    EXPECT_NEAR(facts.size.height(), 595.3, 0.6);
}

TEST_P(CardViewTest, EnterWalksTheCardFormAndTheListWaitsForUnsavedChanges)
{
    auto doc = MakeDoc();
    QWidget frame;
    auto* row = new QHBoxLayout(&frame);
    // Nothing here ties the list to the form. They only share a parent frame, and that has to be
    // enough for the form to find the list it disables.
    auto* list = new CKxListView(&frame);
    auto* form = new CardSlipFormView(&frame);
    row->addWidget(list);
    row->addWidget(form, 1);
    form->SetDocument(doc.get());
    frame.resize(1000, 500);
    frame.show();
    // Qt gives a widget the keyboard focus only in an active window, so the hasFocus check below
    // depends on this.
    frame.activateWindow();
    KxTest::Pump();

    auto* name = form->Item<QLineEdit>(1001);
    // Cell 1 is the second one, and 4 is the inset in pixels on each side: the edit starts 4 to
    // the right of the cell, is 8 narrower and sits centred on its height.
    form->PlaceOverCell(name, 1, 4, true);
    const QRect cell = doc->layout.GetCellScreenRect(1, false);
    EXPECT_EQ(name->geometry().left(), cell.left() + 4);
    EXPECT_EQ(name->width(), cell.width() - 8);
    EXPECT_NEAR(name->geometry().center().y(), cell.center().y(), 1);

    // Enter on an edit goes to the next control and takes the record.
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Zhang"));
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(form->Item<QLineEdit>(1002)->hasFocus());
    EXPECT_EQ(form->shown, QStringLiteral("Zhang"));
    // The list is disabled because NeedsSave now finds "Zhang" in the record against an empty
    // saved text.
    form->UpdateListState();
    EXPECT_FALSE(list->isEnabled()) << "no other record while the card holds changes";
    KxTest::SaveScreenshot(&frame, QStringLiteral("card-form-view"));

    // Enter on OK saves; the list is free again.
    auto* ok = form->Item<QPushButton>(IDOK);
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Return);
    EXPECT_EQ(form->saves, 1);
    EXPECT_EQ(form->saved, QStringLiteral("Zhang"));
    // The test does not call UpdateListState after the save, so handling Enter on OK must do it.
    EXPECT_TRUE(list->isEnabled());

    // Cancel after a change lets the list decide and frees it when the card is read-only.
    QTest::keyClicks(name, QStringLiteral("X"));
    // No Enter follows this typing, so the text is taken into the record by hand; without that
    // NeedsSave would see no change.
    form->ExchangeData(1);
    form->UpdateListState();
    EXPECT_FALSE(list->isEnabled());
    // The flag is set before the click because no UpdateListState call follows: handling Cancel
    // has to bring the list up to date by itself.
    form->readOnly = true;
    KxTest::ClickControl(form, IDCANCEL);
    EXPECT_TRUE(list->isEnabled());
}

TEST_P(CardViewTest, ACardDocumentOpensThroughItsTemplateAndPrintsFromItsFrame)
{
    // The template is given factories for the document and for the frame with its view, so opening
    // an entry builds all three. Its number 56 matches the entry's nTemplate below.
    CKxDocTemplate docTemplate(
        307, [] { return new CardSlipDoc; }, CCardChildFrm::Factory([] { return new CKxCardView; }), 56, false);
    CFormEntry entry;
    entry.sName = QStringLiteral("进账单");
    entry.nTemplate = 56;
    entry.bHasRight = 1;
    auto* doc = dynamic_cast<CardSlipDoc*>(docTemplate.OpenFormEntry(entry, 1, true));
    ASSERT_TRUE(doc);
    // This document does not come from MakeDoc and has no cells yet, so one is added for the print
    // to find.
    doc->layout.AddCell(QStringLiteral("张三"), 0, 0, 100, 20, 1, 1, 1, 1, 1, 0);
    auto* frame = dynamic_cast<CCardChildFrm*>(doc->m_pFrame);
    ASSERT_TRUE(frame);
    auto* view = qobject_cast<CKxCardView*>(frame->GetView());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->GetDocument(), doc);
    // The key is the template number times ten plus the page, 56 * 10 + 0. It and the title are
    // already set here, so opening through the template includes the initial update that the other
    // tests call by hand.
    EXPECT_EQ(doc->layout.key, 560);
    EXPECT_EQ(doc->layout.title.text, QStringLiteral("进账单"));
    // The frame hands the print to its view.
    CTestPrintSeam seam(QStringLiteral("card-frame.pdf"));
    ASSERT_TRUE(KxSendCommand(frame, ID_FILE_PRINT_DIRECT));
    EXPECT_TRUE(FindWord(ReadPdfWords(seam.File()), QStringLiteral("张三")));
    EXPECT_EQ(PrintLogRows(), 1);
    // The template made the document and also closes it with its frame, so the test deletes
    // neither.
    docTemplate.CloseAllDocuments();
}

KX_INSTANTIATE_BACKENDS(CardViewTest);

} // namespace

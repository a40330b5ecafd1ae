// A grid form printed to PDF: empty rows at the end of an editable form stay off the paper,
// page numbers print only as their notes say, the start page continues from print to print,
// odd or even pages alone, a page too small for a row refuses, and the preview gives the rows
// back.

#include "FormViewPrinting.h"
#include "FormsFixture.h"
#include "ForthView.h"
#include "KxDoc.h"
#include "PrintStartPageDlg.h"
#include "PrintTestSupport.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Supplies a two-column form with three head notes built in code. Saving always succeeds without
// storing anything, and readOnly switches between the editable and the read-only printing rules.
class CPrintTestDoc : public CKxDoc
{
public:
    void MakeDefaultDefinition(CFormDefinition& d) override { d.sName = QStringLiteral("凭证汇总"); }
    void MakeDefaultColumns(CFormDefinition& d) override
    {
        d.AddColumn(101, 1212, 0, 0, QStringLiteral("摘要/STRING/LEFT/1000"));
        d.AddColumn(102, 1212, 2, 2, QStringLiteral("金额/NUMBER/RIGHT/0010"));
        CKxDoc::MakeDefaultColumns(d);
    }
    // The last two digits of the column type decide the kind: 101 % 100 is 1, so 摘要 is kind 1,
    // while 102 leaves 2, so 金额 is kind 2.
    int GetColumnKind(const CFormDefinition& d, int position) override
    {
        return d.aColumns[position].nType % 100 == 1 ? 1 : 2;
    }
    // The first two notes pass an empty last string and are told apart by name alone. The third
    // joins a literal 起始 to the start page variable, so a page starting at 5 reads 起始5.
    void MakeDefaultHeadNotes(CFormDefinition& d) override
    {
        d.AddHeadNote(1, 0, 0, 1, 0, QStringLiteral("页码"), QString());
        d.AddHeadNote(1, 0, 300, 1, 0, QStringLiteral("套打页码"), QString());
        d.AddHeadNote(1, 0, 600, 1, 0, QStringLiteral("起始"), QStringLiteral("起始#printstartpage"));
    }
    bool IsReadOnly() override { return readOnly; }
    bool SaveData(int) override { return true; }
    bool readOnly = false;
};

// Remembers how many body rows each printed page saw.
class CRecordingView : public CForthView
{
public:
    // Samples the row count while the page is being drawn, because the view puts the full count
    // back before the command returns. Screen painting is skipped so that a repaint cannot
    // overwrite the printed value; with several pages the last one wins.
    void ExpandPrintVariables(KxFormPaint& dc) override
    {
        if (dc.printing)
            bodyRowsSeen = m_nBodyRows;
        CForthView::ExpandPrintVariables(dc);
    }
    // Stays -1 until something has been printed, so a print that never drew a page cannot pass for
    // one with no rows.
    int bodyRowsSeen = -1;
};

class GridPrintTest : public FormsDbTest
{
protected:
    // The view holds a raw pointer to the document, so it must go first. Both go before the base
    // class tears down the fixture, since the document holds the pointer from Db().
    void TearDown() override
    {
        view.reset();
        doc.reset();
        FormsDbTest::TearDown();
    }
    // May be called repeatedly within one test. The old view is dropped before its document is
    // replaced, and the new document gets its format, rows and print variables before the view is
    // attached and initialised.
    void Open(int rows, bool readOnly = false)
    {
        view.reset();
        doc = std::make_unique<CPrintTestDoc>();
        doc->m_nTemplate = 104;
        doc->m_entry.sName = QStringLiteral("凭证汇总");
        doc->m_pDb = Db();
        doc->readOnly = readOnly;
        doc->LoadFormat();
        doc->ResetRows(rows);
        doc->SetStandardPrintVariables();
        view = std::make_unique<CRecordingView>();
        view->SetDocument(doc.get());
        view->resize(700, 500);
        view->OnInitialUpdate();
        view->show();
        KxTest::Pump();
    }
    // Page texts of the last print.
    QStringList Pages(const CTestPrintSeam& seam)
    {
        // The words are read once and then sorted out by page. PDF pages count from 1, so entry 0
        // of the result is the first page in the file, whatever number is printed on it.
        const QList<PdfWord> words = ReadPdfWords(seam.File());
        QStringList pages;
        for (int p = 1; p <= ReadPdfInfo(seam.File()).pages; ++p)
            pages << PageText(words, p);
        return pages;
    }
    // Declared before view, so plain member destruction also takes the view down first.
    std::unique_ptr<CPrintTestDoc> doc;
    std::unique_ptr<CRecordingView> view;
};

TEST_P(GridPrintTest, EmptyRowsAtTheEndOfAnEditableFormAreNotPrinted)
{
    // The same 12 filled rows out of 20 are printed both ways: the editable form stops after the
    // last filled row, the read-only form prints all 20.
    for (bool readOnly : {false, true}) {
        Open(20, readOnly);
        for (int r = 0; r < 12; ++r)
            doc->m_rows[r][0] = QStringLiteral("r%1").arg(r);
        CTestPrintSeam seam(QStringLiteral("rows.pdf"));
        ASSERT_TRUE(view->OnCommand(ID_FILE_PRINT_DIRECT));
        EXPECT_EQ(view->bodyRowsSeen, readOnly ? 20 : 12);
        EXPECT_EQ(view->m_nBodyRows, 20) << "the row count comes back";
        EXPECT_EQ(view->m_bPrinted, 1);
        // r11 is the last filled row, so finding it shows that the cut did not take a row with
        // data.
        EXPECT_TRUE(Pages(seam).join(QLatin1Char(' ')).contains(QStringLiteral("r11")));
    }
}

TEST_P(GridPrintTest, PageNumbersPrintOnNormalPrintsAndBarePageNumbersWhenOverprinting)
{
    Open(3);
    // The row texts carry no digits, so they cannot add to the count of bare 1s below.
    for (int r = 0; r < 3; ++r)
        doc->m_rows[r][0] = QStringLiteral("行%1").arg(QChar(u'甲' + r));
    {
        CTestPrintSeam seam(QStringLiteral("normal.pdf"));
        ASSERT_TRUE(view->OnCommand(ID_FILE_PRINT_DIRECT));
        const QString page = Pages(seam).value(0);
        EXPECT_TRUE(page.contains(QStringLiteral("第 1 页"))) << page.toStdString();
        // The bare number is the overprint's; here only the one inside 第 1 页.
        EXPECT_EQ(page.split(QLatin1Char(' ')).count(QStringLiteral("1")), 1) << page.toStdString();
    }
    {
        CTestPrintSeam seam(QStringLiteral("over.pdf"));
        view->m_bDirectPrint = 1;
        ASSERT_TRUE(view->OnCommand(43400));
        view->m_bDirectPrint = 0;
        // The overprint flag lasts for this one command, so a later print is a normal one again.
        EXPECT_EQ(view->m_bOverprint, 0);
        const QString page = Pages(seam).value(0);
        EXPECT_FALSE(page.contains(QStringLiteral("第"))) << page.toStdString();
        EXPECT_TRUE(page.split(QLatin1Char(' ')).contains(QStringLiteral("1"))) << page.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("行甲")));
    }
    // On the screen the variables read 0 and the marked texts are left out.
    CFormDefinition def = view->m_def;
    // Expands the local copy def, leaving the definition in the view as it is for later drawing.
    KxExpandPrintVariables(def, doc.get(), false, false, 5, 3);
    for (const CFormHeadNote& note : def.aNotes) {
        if (note.sNote == QStringLiteral("页码") || note.sNote == QStringLiteral("套打页码")) {
            EXPECT_TRUE(note.sWords.isEmpty());
        }
    }
}

TEST_P(GridPrintTest, TheStartPageIsAskedAndTheNextPrintContinuesTheNumbering)
{
    Open(30);
    for (int r = 0; r < 30; ++r)
        doc->m_rows[r][0] = QStringLiteral("r%1").arg(r);
    view->m_settings.PageRow = 150; // a few rows a page
    doc->m_nPrintStartPage = 5;
    CTestPrintSeam seam(QStringLiteral("start.pdf"));
    // Printing starts at page 2 to separate the two numberings: the first sheet reads 第 2 页 but
    // 起始5, because the start number belongs to the first page printed, not to page 1 of the form.
    seam.from = 2;
    seam.to = 3;
    CScriptedPrompt prompt;
    // 0 is refused, then 5 is taken.
    prompt.ExpectMessage(QStringLiteral("打印起始页码应大于0！"), IDOK, MB_ICONERROR);
    // Must be set up before the command, which does not return until the modal dialog is closed.
    KxTest::WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<CPrintStartPageDlg*>(w);
        ASSERT_TRUE(dlg);
        auto* edit = dlg->Item<QLineEdit>(1037);
        EXPECT_EQ(edit->text(), QStringLiteral("5"));
        edit->setText(QStringLiteral("0"));
        KxTest::ClickControl(dlg, IDOK);
        KxTest::Pump();
        ASSERT_TRUE(dlg->isVisible());
        edit->setText(QStringLiteral("123456"));
        // The edit holds at most four characters, so the six typed digits are cut.
        EXPECT_EQ(edit->text().size(), 4);
        edit->setText(QStringLiteral("5"));
        KxTest::SaveScreenshot(dlg, QStringLiteral("print-start-page"));
        KxTest::ClickControl(dlg, IDOK);
    });
    ASSERT_TRUE(view->OnCommand(ID_FILE_PRINT));
    const QStringList pages = Pages(seam);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("起始5"))) << pages[0].toStdString();
    EXPECT_TRUE(pages[1].contains(QStringLiteral("起始6"))) << pages[1].toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("第 2 页")));
    // Two pages were printed from 5, so the next print starts at 5 + 2 = 7.
    EXPECT_EQ(doc->m_nPrintStartPage, 7);

    // Cancel in the start-page dialog prints nothing and keeps the number.
    CTestPrintSeam again(QStringLiteral("again.pdf"));
    KxTest::WhenModalShown([&](QWidget* w) { qobject_cast<CKxDlg*>(w)->reject(); });
    // A cancelled print still counts as a handled command, so success has to be read from
    // m_bPrinted and the absence of the file.
    EXPECT_TRUE(view->OnCommand(ID_FILE_PRINT));
    EXPECT_EQ(view->m_bPrinted, 0);
    EXPECT_FALSE(QFile::exists(again.File()));
    EXPECT_EQ(doc->m_nPrintStartPage, 7);
}

TEST_P(GridPrintTest, OddOrEvenPagesAloneAndAPageWithoutRoomRefuses)
{
    Open(50, true);
    for (int r = 0; r < 50; ++r)
        doc->m_rows[r][0] = QStringLiteral("r%1").arg(r);
    view->m_settings.PageRow = 150;
    const struct
    {
        int parity;
        const char* first;
    } cases[] = {{1, "第 1 页"}, {2, "第 2 页"}};
    int all = 0;
    {
        CTestPrintSeam seam(QStringLiteral("all.pdf"));
        ASSERT_TRUE(view->OnCommand(ID_FILE_PRINT_DIRECT));
        all = int(Pages(seam).size());
        // With at least four pages both the odd and the even run have a second page, so the check
        // on pages[1] is reached in each.
        ASSERT_GE(all, 4);
    }
    for (const auto& c : cases) {
        view->m_nPageParity = c.parity;
        CTestPrintSeam seam(QStringLiteral("parity.pdf"));
        ASSERT_TRUE(view->OnCommand(ID_FILE_PRINT_DIRECT));
        const QStringList pages = Pages(seam);
        // The odd run takes the extra page when the total is odd: five pages give three odd and
        // two even ones.
        EXPECT_EQ(pages.size(), c.parity == 1 ? (all + 1) / 2 : all / 2);
        EXPECT_TRUE(pages.value(0).contains(QString::fromUtf8(c.first))) << pages.value(0).toStdString();
        if (pages.size() > 1) {
            // Pages keep their own numbers when others are left out, so the second sheet is 第 3 页
            // or 第 4 页.
            EXPECT_TRUE(pages[1].contains(QStringLiteral("第 %1 页").arg(c.parity + 2)));
        }
    }
    // The parity stays set on the view between prints and would otherwise filter the next one too.
    view->m_nPageParity = 0;

    // A row this tall does not fit on the paper, so the print stops with a message before any file
    // is made.
    view->m_settings.PageRow = 4000;
    CTestPrintSeam seam(QStringLiteral("none.pdf"));
    CScriptedPrompt prompt;
    prompt.ExpectMessage(QStringLiteral("行距太大，或纸张太小！"), IDOK, MB_ICONERROR);
    view->OnCommand(ID_FILE_PRINT_DIRECT);
    EXPECT_EQ(view->m_bPrinted, 0);
    EXPECT_FALSE(QFile::exists(seam.File()));
}

TEST_P(GridPrintTest, ThePreviewShowsNoTrailingEmptyRowsAndGivesThemBack)
{
    Open(8);
    doc->m_rows[0][0] = QStringLiteral("r0");
    CTestPrintSeam seam(QStringLiteral("preview.pdf"));
    ASSERT_TRUE(view->OnCommand(ID_FILE_PRINT_PREVIEW));
    EXPECT_EQ(seam.previews, 1);
    // The preview draws through the same printing path, so the recorder sees the one filled row
    // out of 8.
    EXPECT_EQ(view->bodyRowsSeen, 1);
    EXPECT_EQ(view->m_nBodyRows, 8);
    EXPECT_TRUE(Pages(seam).value(0).contains(QStringLiteral("r0")));
}

// Parameterised tests are expanded when the run starts, so the test further down is covered too.
KX_INSTANTIATE_FILE_BACKEND(GridPrintTest);

} // namespace

namespace {

TEST_P(GridPrintTest, ThePageSetUpShowsThePageAsItLiesRefusesBadLengthsAndStoresTenths)
{
    Open(3);
    // Sizes are kept upright in tenths of a millimetre, with the orientation apart. With Portrait
    // 0 the dialog shows them swapped, 297.0 wide and 210.0 long.
    view->m_settings.PageWidth = 2100;
    view->m_settings.PageLength = 2970;
    view->m_settings.Portrait = 0;
    // Each entry is tried in a fresh dialog. 21O ends in a letter, not a zero. The 195 case fails
    // because the 20.0 page head already there makes 215, more than the 210.0 shown.
    const struct
    {
        int edit;
        const char* value;
        const char* message;
    } refusals[] = {
        {1017, "21O", "无效的页面宽度"},
        {1017, "-5", "无效的页面宽度"},
        {1019, "210", "无效的页头长度"}, // the length shown is 210.0 in landscape
        {1020, "195", "所给页面除去页头和页脚长度已没有打印区域"},
        {1021, "130", "所给页面除去左右边距外，已没有打印区域"},
    };
    for (const auto& r : refusals) {
        CScriptedPrompt prompt;
        prompt.ExpectMessage(QString::fromUtf8(r.message), IDOK, MB_ICONERROR);
        KxTest::WhenModalShown([&](QWidget* w) {
            auto* dlg = qobject_cast<CKxDlg*>(w);
            ASSERT_TRUE(dlg);
            dlg->Item<QLineEdit>(r.edit)->setText(QString::fromUtf8(r.value));
            // The message concerns both side margins together, so this case fills the second edit
            // as well.
            if (r.edit == 1021)
                dlg->Item<QLineEdit>(1022)->setText(QStringLiteral("130"));
            KxTest::ClickControl(dlg, IDOK);
            KxTest::Pump();
            EXPECT_TRUE(dlg->isVisible()) << r.value;
            // A refusal leaves the dialog open, so it has to be closed here or the command would
            // never return.
            dlg->reject();
        });
        view->OnCommand(ID_FILE_PAGE_SETUP);
        prompt.Verify();
    }
    EXPECT_EQ(view->m_settings.PageTop, 200) << "Cancel keeps the view's settings";

    KxTest::WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<CKxDlg*>(w);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->Item<QLineEdit>(1017)->text(), QStringLiteral("297.0"));
        EXPECT_EQ(dlg->Item<QLineEdit>(1018)->text(), QStringLiteral("210.0"));
        dlg->Item<QLineEdit>(1019)->setText(QStringLiteral("12.34"));
        KxTest::SaveScreenshot(dlg, QStringLiteral("page-setup"));
        KxTest::ClickControl(dlg, IDOK);
    });
    view->OnCommand(ID_FILE_PAGE_SETUP);
    // 12.34 mm is kept as 123 tenths; the second decimal is lost.
    EXPECT_EQ(view->m_settings.PageTop, 123);
    // The swap is for display only: after OK the upright width and length are unchanged.
    EXPECT_EQ(view->m_settings.PageWidth, 2100);
    EXPECT_EQ(view->m_settings.PageLength, 2970);
    // Loading into a fresh object shows that OK wrote the settings to the database and not just to
    // the view.
    CPrintSettings stored;
    ASSERT_TRUE(stored.Load(Db(), view->m_nSettingsKey, view->m_settings.FieldMode));
    EXPECT_EQ(stored.PageTop, 123);
    EXPECT_EQ(stored.Portrait, 0);

    // The printed page is A4 across.
    CTestPrintSeam seam(QStringLiteral("landscape.pdf"));
    ASSERT_TRUE(view->OnCommand(ID_FILE_PRINT_DIRECT));
    const PdfFacts facts = ReadPdfInfo(seam.File());
    // PDF sizes are in points, 72 to the inch: 297 mm / 25.4 * 72 is 841.9, and 210 mm gives
    // 595.3.
    EXPECT_NEAR(facts.size.width(), 841.9, 0.6);
    EXPECT_NEAR(facts.size.height(), 595.3, 0.6);
}

} // namespace

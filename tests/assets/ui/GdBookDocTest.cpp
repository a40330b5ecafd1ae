// The detail ledger of fixed assets (template 301) on every back end, offscreen with
// screenshots: a time-based asset with depreciation, a workload asset and the rebuilt
// format when the next asset is time-based, the book without depreciation, the print
// variables, 查单据 by row kind and right, the function tree's opening through the
// directory, F8's pictures, and the whole book printed to PDF.

#include "GdReportsFixture.h"

#include "GdBookDoc.h"
#include "GdDirDlg.h"
#include "ImageStore.h"
#include "KxImageShow.h"
#include "KxImageShowDlg.h"
#include "KxDw.h"
#include "KxLayout.h"
#include "KxTabState.h"
#include "KxNumber.h"
#include "../../forms/ui/PrintTestSupport.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>

// Drives the detail ledger of fixed assets from stored cards and businesses to the screen, the
// print variables and PDF pages. SetUp stores a time-based lathe and a workload truck whose
// figures the tests follow through the rows. A test makes a document, opens it with parameters or
// through the asset directory, loads it and, where a window is needed, shows it in a view. The
// document and its view are shared fixture members, and the view must go before its document is
// replaced or destroyed.
class GdBookDocTest : public GdReportsTest
{
protected:
    void SetUp() override
    {
        GdReportsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        YearWithWorkloadCategory();
        // YearWithWorkloadCategory may fail with a fatal assertion of its own, which does not end
        // this function, so the outcome is asked for again.
        if (HasFatalFailure())
            return;
        // Parameter 0 switches the depreciation columns on;
        // WithoutDepreciationTheBookShowsIncreaseDecreaseAndBalance sets it to "0" before it opens
        // the book.
        Param(0, "1");
        CKxDw unit;
        unit.CodeValue() = QStringLiteral("01");
        unit.NameValue() = QStringLiteral("总厂");
        KxTabState().Units().Add(unit);
        // Lathe 1: opened with 12 of its 120 months depreciated, January's depreciation and a
        // change in February. Truck 2: a workload asset of 1000 km with 300 run.
        Card("1", "车床", "C6140");
        // The lathe's net value runs through the tests: 12000 - 1200 = 10800 at the opening, 10710
        // after January's 90, and 11310 after February's change of 600.
        CGdBusinessRecord opening = Business("01", "1", gdOpening, "20040101", "", 12000, 120);
        opening.UY1 = 12;
        opening.MY1 = 1200;
        Reviewed(opening, {Line("01", 12000, 1200)});
        CGdBusinessRecord dep = Business("01", "1", gdDepreciation, "20040131", "0001", 0);
        dep.UY1 = 1;
        dep.MY1 = 90;
        Reviewed(dep, {Line("01", 0, 90)});
        Reviewed(Business("01", "1", gdChange, "20040215", "0002", 600), {Line("01", 600)});
        Card("2", "货车", "", "02");
        // The truck has 1000 - 300 = 700 km left and a net value of 5000 - 1500 = 3500; the last 5
        // is the residual rate that the print variable shows as 5％.
        CGdBusinessRecord truck = Business("01", "2", gdOpening, "20040101", "", 5000, 1000, 5);
        truck.UY1 = 300;
        truck.MY1 = 1500;
        Reviewed(truck, {Line("01", 5000, 1500)}, {}, "02");
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Update Gd Set UDW='公里' Where KNO='2'")));
    }
    void TearDown() override
    {
        // The view holds a pointer to the document and the document one to the database, so they
        // go in this order, before the base class tears down its part.
        bookView.reset();
        book.reset();
        GdReportsTest::TearDown();
    }
    // Replaces the document with a fresh one that has no rows yet. The old view is dropped first
    // because it still points at the old document. The fixture keeps ownership, so the returned
    // pointer is good only until the next Make or TearDown.
    CGdBookDoc* Make()
    {
        bookView.reset();
        book = std::make_unique<CGdBookDoc>();
        book->m_pTemplate = &bookTemplate;
        book->m_nTemplate = 301;
        book->m_entry.nForm = 301;
        book->m_nModule = 21;
        book->m_pDb = Db();
        book->m_unit.CodeValue() = QStringLiteral("01");
        book->InitDocument();
        return book.get();
    }
    // Opens one asset of unit 01 without any dialog and loads its rows. On a refusal it returns
    // false with nothing loaded, which is why the tests assert on it.
    bool Open(const char* asset)
    {
        Make();
        if (!book->OpenWithParameters({QStringLiteral("01"), QString::fromLatin1(asset)}))
            return false;
        LoadBook();
        return true;
    }
    // The loading steps stand apart from Open because the tests that choose assets through CanOpen
    // need them as well. The columns depend on the page's asset, so the steps run after the asset
    // is known.
    void LoadBook()
    {
        book->BuildBook();
        book->LoadFormat();
        book->LoadData();
        book->Rebuild();
    }
    void ShowBook(const char* screenshot)
    {
        // The document must already be loaded here: the view only receives it, and gets it before
        // OnInitialUpdate runs.
        bookView = std::make_unique<CGdBookView>();
        bookView->SetDocument(book.get());
        bookView->resize(1100, 360);
        bookView->OnInitialUpdate();
        bookView->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bookView.get()));
        QApplication::setActiveWindow(bookView.get());
        bookView->setFocus();
        KxTest::Pump();
        KxTest::SaveScreenshot(bookView.get(), QString::fromLatin1(screenshot));
    }
    QList<int> ShownIds() const
    {
        QList<int> ids;
        // A column is counted as shown when its nType is 100 or more, and the last two digits are
        // its id: 114 gives 14. The ids come in column order, so the tests check the arrangement
        // too.
        for (const CFormItem& c : book->m_def.aColumns)
            if (c.nType >= 100)
                ids.append(c.nType % 100);
        return ids;
    }
    QString BookCell(int row, int id) const
    {
        const int column = book->FindValueColumn(id);
        // A column that is not there gives "-", which tells it from an empty cell. The value()
        // calls let a row beyond the end read as empty instead of stopping the test run.
        return column < 0 ? QStringLiteral("-") : book->m_rows.value(row).value(column);
    }
    // The cells hold formatted text, so the thousands commas are taken out first: "10,710.00"
    // becomes 10710.
    double Amount(int row, int id) const { return TextToDouble(BookCell(row, id).remove(u',')); }
    QString Title(int id) const
    {
        const int at = book->FindColumn(id);
        return at < 0 ? QString() : book->m_def.aColumns[at].GetColumnTitle();
    }
    // Declared before the document, and so destroyed after it, because the document keeps a
    // pointer to this template.
    CKxDocTemplate bookTemplate{301, nullptr, nullptr, 301, false};
    std::unique_ptr<CGdBookDoc> book;
    std::unique_ptr<CGdBookView> bookView;
};

TEST_P(GdBookDocTest, ATimeBasedAssetShowsLifeValueDepreciationAndNetValue)
{
    ASSERT_TRUE(Open("1"));
    EXPECT_EQ(book->m_def.sName, QStringLiteral("固定资产明细账"));
    EXPECT_EQ(book->m_nMethod, 0);
    EXPECT_EQ(book->GetFormId(), 1000);
    EXPECT_EQ(ShownIds(), QList<int>({2, 3, 4, 5, 6, 12, 14, 19, 24}));
    EXPECT_EQ(Title(12), QStringLiteral("使用年限"));
    EXPECT_EQ(Title(14), QStringLiteral("原值"));
    // Id 17 is not among the shown ids above but still has a title, since Title looks through the
    // definition with FindColumn and not through the shown columns.
    EXPECT_EQ(Title(17), QStringLiteral("折旧期(月)"));
    EXPECT_EQ(Title(24), QStringLiteral("净值"));
    // Opening, January's depreciation, February's change, the year's total and balance.
    ASSERT_EQ(book->m_rows.size(), 5);
    EXPECT_EQ(book->HiddenCell(0, CCwBookDoc::CELL_KIND), QStringLiteral("1"));
    EXPECT_EQ(BookCell(0, 12), QStringLiteral("10年")) << "months shown as years";
    EXPECT_EQ(Amount(0, 14), 12000);
    EXPECT_EQ(Amount(0, 24), 10800);
    EXPECT_EQ(BookCell(1, 5), QStringLiteral("0001"));
    // The hidden third cell carries the business kind; here it tells the depreciation row from the
    // change row below.
    EXPECT_EQ(book->HiddenCell(1, CCwBookDoc::CELL_THIRD), QString::number(gdDepreciation));
    EXPECT_EQ(Amount(1, 19), 90);
    EXPECT_EQ(Amount(1, 24), 10710);
    EXPECT_EQ(book->HiddenCell(2, CCwBookDoc::CELL_THIRD), QString::number(gdChange));
    EXPECT_EQ(Amount(2, 24), 11310);
    EXPECT_EQ(Amount(4, 24), 11310) << "the year's balance";

    // The card's data as print variables; the national category only with its parameter.
    book->SetModulePrintVariables();
    // #gd_gb is empty because parameter 1 is not set in this test, and the residual rate ends
    // without a figure because the lathe's opening was given none.
    const QStringList expected[] = {
        {"#gd_kno", "1"},          {"#gd_na", "车床"},    {"#gd_spf", "C6140"},
        {"#gd_lb", "办公楼"},      {"#gd_gb", ""},        {"#gd_buld", "购入"},
        {"#gd_dep", "一车间"},     {"#gd_us", "使用中"},  {"#gd_fun", "生产"},
        {"#gd_nu", "1台"},         {"#gd_bt", "2004年01月10日"}, {"#gd_uy_cz", "使用年限：10年，残值率："},
        {"#fy", "2004年"},
    };
    for (const QStringList& v : expected)
        EXPECT_EQ(book->GetPrintVariable(v[0]), v[1]) << v[0].toStdString();
    ShowBook("GdBookView_time");
}

TEST_P(GdBookDocTest, AWorkloadAssetHasItsOwnColumnsAndTheNextAssetRebuildsThem)
{
    ASSERT_TRUE(Open("2"));
    EXPECT_EQ(book->m_nMethod, 1);
    EXPECT_EQ(book->GetFormId(), 1010);
    // Compared with the time-based book, the workload adds ids 17 and 22, the quantity depreciated
    // and the quantity left.
    EXPECT_EQ(ShownIds(), QList<int>({2, 3, 4, 5, 6, 12, 14, 17, 19, 22, 24}));
    EXPECT_EQ(Title(12), QStringLiteral("总工作量"));
    EXPECT_EQ(Title(17), QStringLiteral("折旧量"));
    EXPECT_EQ(Title(22), QStringLiteral("剩余折旧量"));
    ASSERT_GE(book->m_rows.size(), 1);
    EXPECT_EQ(Amount(0, 12), 1000) << "a workload stays a number";
    EXPECT_EQ(Amount(0, 22), 700);
    book->SetModulePrintVariables();
    EXPECT_EQ(book->GetPrintVariable(QStringLiteral("#gd_uy_cz")), QStringLiteral("总工作量：1000公里，残值率：5％"));
    ShowBook("GdBookView_workload");

    // One page: the previous asset is the lathe, time-based, and the columns follow it.
    bookView->OnCommand(43012);
    EXPECT_EQ(book->PageAsset(), QStringLiteral("1"));
    EXPECT_EQ(book->m_nMethod, 0);
    EXPECT_EQ(book->GetFormId(), 1000);
    EXPECT_EQ(Title(12), QStringLiteral("使用年限"));
    // The column for the remaining workload must be gone from the rebuilt format, not merely
    // empty.
    EXPECT_EQ(book->FindValueColumn(22), -1);
    KxTest::Pump();
    KxTest::SaveScreenshot(bookView.get(), QStringLiteral("GdBookView_next_asset"));
}

TEST_P(GdBookDocTest, WithoutDepreciationTheBookShowsIncreaseDecreaseAndBalance)
{
    // The parameters are set before Open because the columns and their titles are settled while
    // the book loads.
    Param(0, "0");
    Param(1, "1");
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into GDGB(KNO,NA,FNO,NT) Values('G1','机器设备','','')")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update Gd Set GB='G1' Where KNO='1'")));
    ASSERT_TRUE(Open("1"));
    EXPECT_EQ(book->m_nMethod, 0);
    EXPECT_EQ(book->GetFormId(), 1000);
    // Id 22 now stands before 14, while the workload book has it after 19. Ids 14, 19 and 24 stay
    // but take other titles, so an id alone does not tell what a column is called.
    EXPECT_EQ(ShownIds(), QList<int>({2, 3, 4, 5, 6, 22, 14, 19, 24}));
    EXPECT_EQ(Title(14), QStringLiteral("增加"));
    EXPECT_EQ(Title(19), QStringLiteral("减少"));
    EXPECT_EQ(Title(24), QStringLiteral("余额"));
    book->SetModulePrintVariables();
    EXPECT_EQ(book->GetPrintVariable(QStringLiteral("#gd_gb")), QStringLiteral("国标类别：机器设备"));
    EXPECT_EQ(book->GetPrintVariable(QStringLiteral("#gd_uy_cz")), QString()) << "no depreciation";
    ShowBook("GdBookView_no_depreciation");
}

TEST_P(GdBookDocTest, FindingTheDocumentFollowsTheRowKindAndTheRight)
{
    ASSERT_TRUE(Open("1"));
    ShowBook("GdBookView_find");
    // The parameter is changed with the book already open, and the command has to follow it
    // without the book being loaded again.
    Param(3, "0");
    EXPECT_FALSE(book->IsCommandEnabled(43044)) << "not linked with the ledger";
    Param(3, "1");
    QStringList viewed;
    // The replacement viewer only records what it is asked to show. It is shared by all views and
    // its lambda refers to a local list, so the earlier one is put back at the end of the test.
    const auto previous = CGdBookView::SetBusinessViewer(
        [&viewed](CKxDatabase*, const QString& unit, const QString& date, const QString& number) {
            viewed << unit + u',' + date + u',' + number;
        });
    const struct
    {
        int row;
        const char* rights;
        bool enabled;
    } cases[] = {
        {0, "2109", false}, // the opening row
        {1, "2110", false}, // no query right
        {1, "2109", true},  {2, "2109", true}, {4, "2109", false},
    };
    for (const auto& c : cases) {
        KxTabState().SetRightsText(QString::fromLatin1(c.rights));
        bookView->SetCurrentCell(c.row, 0, QStringLiteral("TEXT"));
        EXPECT_EQ(bookView->IsCommandEnabled(43044), c.enabled) << c.row << " " << c.rights;
        // The command is sent in the disabled cases too. The two lists checked after the loop hold
        // one entry each, from the two enabled cases, which proves that the others opened nothing.
        bookView->OnCommand(43044);
    }
    // The depreciation opens its table, the change the card dialog.
    EXPECT_EQ(opened, QStringList({"309/0:01,20040131,0001"}));
    EXPECT_EQ(viewed, QStringList({"01,20040215,0002"}));
    CGdBookView::SetBusinessViewer(previous);
}

TEST_P(GdBookDocTest, TheFunctionTreeOpensTheAssetsChosenInTheDirectory)
{
    // Cancel, or nothing chosen, opens nothing.
    Make();
    // The handler is set up before CanOpen, because the dialog is modal and CanOpen does not
    // return until it is closed.
    KxTest::WhenModalShown([](QWidget* modal) { KxTest::ClickControl(modal, IDCANCEL); });
    EXPECT_FALSE(book->CanOpen(0));

    // The directory in its ledger mode: both assets, the year and the unreviewed businesses.
    KxContext().SetUnitCode(QStringLiteral("01"));
    Make();
    KxTest::WhenModalShown([](QWidget* modal) {
        auto* dlg = qobject_cast<CGdDirDlg*>(modal);
        auto* years = qobject_cast<QComboBox*>(KxFindControl(modal, 2004));
        auto* unreviewed = qobject_cast<QCheckBox*>(KxFindControl(modal, 1199));
        CKxTabList* list = dlg ? dlg->GetList() : nullptr;
        const bool ready = years && unreviewed && list && list->GetRowCount() == 2;
        EXPECT_TRUE(ready);
        // If a control or one of the two rows is missing, the dialog is cancelled, since otherwise
        // CanOpen would wait without end.
        if (!ready) {
            KxTest::ClickControl(modal, IDCANCEL);
            return;
        }
        EXPECT_TRUE(years->isVisible());
        EXPECT_EQ(years->itemText(0), QString()) << "every year";
        // findText gives -1 when 2004 is not offered; max turns that into entry 0, every year, and
        // the check of m_strYear then fails.
        years->setCurrentIndex(std::max(0, years->findText(QStringLiteral("2004"), Qt::MatchStartsWith)));
        unreviewed->setChecked(true);
        list->SelectRow(0);
        // The false adds this row to the selection instead of replacing the first, so both assets
        // become pages.
        list->SelectRow(1, false);
        KxTest::SaveScreenshot(dlg, QStringLiteral("GdBookDirDlg"));
        KxTest::ClickControl(dlg, 1411);
    });
    ASSERT_TRUE(book->CanOpen(0));
    EXPECT_EQ(book->PageCount(), 2);
    EXPECT_EQ(book->m_strYear, QStringLiteral("2004"));
    EXPECT_EQ(book->m_bIncludeUnreviewed, 1);
    LoadBook();
    ShowBook("GdBookView_pages");
    EXPECT_EQ(book->PageAsset(), QStringLiteral("1"));
    // With a year the opening sums the earlier years: one opening row.
    EXPECT_EQ(book->m_rows.value(0).value(book->FindValueColumn(6)).trimmed(), QStringLiteral("年初余额"));
    // 43013 goes forward one page, as 43012 goes back in the workload test. The truck's page must
    // bring its own method and titles with it.
    bookView->OnCommand(43013);
    EXPECT_EQ(book->PageAsset(), QStringLiteral("2"));
    EXPECT_EQ(book->m_nMethod, 1);
    EXPECT_EQ(Title(12), QStringLiteral("总工作量"));
}

TEST_P(GdBookDocTest, F8ShowsThePicturesOfThePagesAsset)
{
    // 21 is the module number that Make gives the document; pictures stored under another would
    // not belong to this book.
    ASSERT_TRUE(CImageStore::CreateTable(Db(), 21));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
    CImageDataArray pictures;
    pictures.append(CImageData(QStringLiteral("png"), bytes));
    pictures.append(CImageData(QStringLiteral("png"), bytes));
    ASSERT_TRUE(CImageStore::WriteItemImages(Db(), 21, pictures, QStringLiteral("1"), QStringLiteral("01")));

    ASSERT_TRUE(Open("2"));
    ShowBook("GdBookView_pictures");
    // No modal handler is waiting here, so the call has to return false without opening a viewer.
    EXPECT_FALSE(book->OnShowPicture()) << "the truck has no pictures";
    ASSERT_TRUE(Open("1"));
    ShowBook("GdBookView_pictures");
    // The size is filled in by the handler while the viewer is open. If F8 opens nothing it stays
    // invalid, and the comparison after the key press fails.
    QSize shown;
    KxTest::WhenModalShown([&shown](QWidget* modal) {
        auto* viewer = qobject_cast<CKxImageShowDlg*>(modal);
        ASSERT_TRUE(viewer);
        shown = viewer->GetImageShow()->GetShownImage().size();
        KxTest::SaveScreenshot(viewer, QStringLiteral("GdBookView_F8"));
        KxTest::ClickControl(viewer, IDCANCEL);
    });
    QTest::keyClick(bookView.get(), Qt::Key_F8);
    EXPECT_EQ(shown, QSize(40, 30));
}

TEST_P(GdBookDocTest, EveryAssetIsPrintedOnItsOwnPageWithItsOwnColumns)
{
    // Stands in for the directory dialog and chooses both assets of 2004, without unreviewed
    // businesses.
    const auto previous = CGdBookDoc::SetAssetChooser([](CGdBookDoc&, QString& year, int& unreviewed, QStringList& codes) {
        year = QStringLiteral("2004");
        unreviewed = 0;
        codes = {QStringLiteral("1"), QStringLiteral("2")};
        return true;
    });
    KxContext().SetUnitCode(QStringLiteral("01"));
    Make();
    const bool chosen = book->CanOpen(0);
    // The chooser is put back before the assertion on the result, so that a failure cannot leave
    // it in place for later tests.
    CGdBookDoc::SetAssetChooser(previous);
    ASSERT_TRUE(chosen);
    ASSERT_EQ(book->PageCount(), 2);
    LoadBook();
    ASSERT_EQ(book->PageAsset(), QStringLiteral("1"));
    ASSERT_GE(book->m_rows.size(), 3);
    ShowBook("GdBookView_print");

    // One file per printed page, so that each asset's page can be read back.
    struct PageFiles : CTestPrintSeam
    {
        using CTestPrintSeam::CTestPrintSeam;
        QString AskOutputFile(QPrinter&, QWidget*) override
        {
            // The name is built from the count before the append, so the first page goes to
            // GdBook-1.pdf. A file left by an earlier run is removed so that its text cannot be
            // read as this run's.
            files.append(KxTest::TempDir() + QStringLiteral("/GdBook-%1.pdf").arg(files.size() + 1));
            QFile::remove(files.last());
            return files.last();
        }
        QStringList files;
    } seam(QStringLiteral("GdBook.pdf"));
    // The book numbers its pages: the print asks for the first page's number once.
    KxTest::WhenModalShown([](QWidget* dialog) { KxTest::ClickControl(dialog, IDOK); });
    bookView->OnCommand(57607);
    EXPECT_EQ(seam.dialogs, 1) << "one dialog for the whole book";
    ASSERT_EQ(seam.files.size(), 2);
    EXPECT_EQ(book->PageAsset(), QStringLiteral("1")) << "the book ends on the page where it started";

    // Each asset has a file of its own, so page 1 of each file is the whole page of that asset.
    const QString lathe = PageText(ReadPdfWords(seam.files[0]), 1);
    const QString truck = PageText(ReadPdfWords(seam.files[1]), 1);
    const auto has = [](const QString& text, const char* word) { return text.contains(QString::fromUtf8(word)); };
    for (const char* word : {"固定资产明细账", "代码：1", "名称：车床", "规格型号：C6140", "使用年限：10年，残值率：",
                             "使用年限", "净值", "年初余额", "0001", "0002", "10,710.00", "11,310.00"})
        EXPECT_TRUE(has(lathe, word)) << word << "\n" << lathe.toStdString();
    // The book goes from a time-based to a workload asset during one print. Each page must have
    // its own columns and header, so the lathe's page may not show the remaining workload, nor the
    // truck's page the lathe's name.
    EXPECT_FALSE(has(lathe, "剩余折旧量")) << lathe.toStdString();
    for (const char* word : {"固定资产明细账", "代码：2", "名称：货车", "总工作量：1000公里，残值率：5％", "总工作量",
                             "剩余折旧量", "3,500.00"})
        EXPECT_TRUE(has(truck, word)) << word << "\n" << truck.toStdString();
    EXPECT_FALSE(has(truck, "车床")) << truck.toStdString();
    for (const QString& file : seam.files)
        QFile::remove(file);
}

KX_INSTANTIATE_BACKENDS(GdBookDocTest);

// The picture control in a record dialog and the picture viewer, driven through their
// buttons: pictures are added, replaced, deleted and paged through, a damaged file is
// refused with its message, and a picture is saved in another format and printed.

#include "ImageTestSupport.h"
#include "KxDlg.h"
#include "KxImageShow.h"
#include "KxImageShowDlg.h"
#include "KxLayout.h"
#include "KxTestEnv.h"
#include "ScriptedPrompt.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// A record dialog as the item editors lay it out: the picture control in group box 1090 with
// the buttons 2020-2024 beside it.
class CPictureHostDlg : public CKxDlg
{
public:
    // The picture control starts without a parent. Adding it to the layout of the group box gives
    // it one, so it is deleted with the dialog.
    CPictureHostDlg() : CKxDlg(804), m_show(new CKxImageShow)
    {
        setWindowTitle(QString::fromUtf8("员工"));
        auto* group = new QGroupBox(QString::fromUtf8("照片"), this);
        KxSetControlId(group, 1090);
        auto* inside = new QVBoxLayout(group);
        inside->addWidget(m_show);
        auto* buttons = new QHBoxLayout;
        const char* captions[] = {"增", "换", "删", "↑", "↓"};
        // The IDs follow the captions: 2020 adds, 2021 changes, 2022 deletes, 2023 goes back and
        // 2024 goes forward. No click is connected here, so the IDs must stay as they are for the
        // buttons to act on the picture control.
        for (int i = 0; i < 5; ++i) {
            auto* b = new QPushButton(QString::fromUtf8(captions[i]), this);
            KxSetControlId(b, 2020 + i);
            buttons->addWidget(b);
        }
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(group, 1);
        layout->addLayout(buttons);
        resize(360, 320);
    }

    // SetImages is given a pointer to this array, so the tests see here directly what the buttons
    // add, replace or delete.
    CImageDataArray m_images;
    CKxImageShow* m_show;
};

// The states in the order add, change, delete, back, forward. Every ID must exist, because the
// result of the lookup is used unchecked; the viewer, which has no button 2020, cannot be passed
// in.
QList<bool> ButtonStates(QWidget* dlg)
{
    QList<bool> states;
    for (int id = 2020; id <= 2024; ++id)
        states << KxFindControl(dlg, id)->isEnabled();
    return states;
}

// Writes an encoded sample under `name` and returns its path. The format is given apart from the
// name, so the caller has to keep the two in step.
QString PictureFile(const QString& name, KxImageFormat format, int width = 120, int height = 90)
{
    return KxTest::WritePictureFile(name, KxTest::EncodedSample(format, width, height));
}

} // namespace

TEST(CKxImageShow, EditablePicturesAreAddedChangedDeletedAndPagedByTheButtons)
{
    CPictureHostDlg host;
    host.m_images = {CImageData(QStringLiteral("png"), KxTest::EncodedSample(KxImageFormat::Png))};
    host.show();
    host.m_show->SetImages(&host.m_images, 0);
    host.m_show->SetEditable(true);
    // With a single picture there is nothing to page to, so only the three editing buttons are
    // enabled.
    EXPECT_EQ(ButtonStates(&host), (QList<bool>{true, true, true, false, false}));

    CScriptedPrompt prompt;
    // The answer is queued before the click, because the file picker opens while the click is
    // being handled.
    prompt.ExpectOpenFile(PictureFile(QStringLiteral("card.jp2"), KxImageFormat::Jp2));
    KxTest::ClickControl(&host, 2020);
    // An ASSERT, since the next line reads m_images[1].
    ASSERT_EQ(host.m_images.size(), 2);
    EXPECT_EQ(host.m_images[1].m_strExt, QStringLiteral("jp2"));
    // The new picture is appended and becomes the one shown. Being the last, it leaves only the
    // way back enabled.
    EXPECT_EQ(host.m_show->GetCurrentIndex(), 1);
    EXPECT_FALSE(host.m_show->GetShownImage().isNull());
    EXPECT_EQ(ButtonStates(&host), (QList<bool>{true, true, true, true, false}));

    // A damaged file is refused with its message; a cancelled choice does nothing.
    const QByteArray jpeg = KxTest::EncodedSample(KxImageFormat::Jpeg, 120, 90);
    // The first two thirds of the bytes still begin like a JPEG, so the damage shows only when the
    // picture data runs out.
    prompt.ExpectOpenFile(KxTest::WritePictureFile(QStringLiteral("torn.jpg"), jpeg.left(jpeg.size() * 2 / 3)));
    prompt.ExpectMessage(QString::fromUtf8("torn.jpg”：JPEG图片已损坏或不完整"), IDOK, MB_ICONHAND);
    KxTest::ClickControl(&host, 2020);
    // An empty path stands for a cancelled choice. No message is queued for it.
    prompt.ExpectOpenFile(QString());
    KxTest::ClickControl(&host, 2020);
    EXPECT_EQ(host.m_images.size(), 2);

    // Back to the first of the two pictures: the paging buttons swap their states.
    KxTest::ClickControl(&host, 2023);
    EXPECT_EQ(host.m_show->GetCurrentIndex(), 0);
    EXPECT_EQ(ButtonStates(&host), (QList<bool>{true, true, true, false, true}));
    KxTest::ClickControl(&host, 2024);
    EXPECT_EQ(host.m_show->GetCurrentIndex(), 1);

    // Change replaces the picture shown, in place.
    prompt.ExpectOpenFile(PictureFile(QStringLiteral("scan.tiff"), KxImageFormat::Tiff, 60, 200));
    KxTest::ClickControl(&host, 2021);
    ASSERT_EQ(host.m_images.size(), 2);
    // The file was named .tiff, but the extension is stored in its short form "tif".
    EXPECT_EQ(host.m_images[1].m_strExt, QStringLiteral("tif"));
    // 60 x 200 differs from the 120 x 90 of the picture replaced, so the size proves that the new
    // one is shown.
    EXPECT_EQ(host.m_show->GetShownImage().size(), QSize(60, 200));
    KxTest::SaveScreenshot(&host, QStringLiteral("KxImageShow"));

    // The picture deleted is the last one, so the one before it becomes current.
    KxTest::ClickControl(&host, 2022);
    ASSERT_EQ(host.m_images.size(), 1);
    EXPECT_EQ(host.m_images[0].m_strExt, QStringLiteral("png"));
    EXPECT_EQ(host.m_show->GetCurrentIndex(), 0);
    KxTest::ClickControl(&host, 2022);
    EXPECT_TRUE(host.m_images.isEmpty());
    // With no picture left the index is -1, and adding is the only thing still possible.
    EXPECT_EQ(host.m_show->GetCurrentIndex(), -1);
    EXPECT_EQ(ButtonStates(&host), (QList<bool>{true, false, false, false, false}));
    prompt.Verify();
}

TEST(CKxImageShow, AShowOnlyControlChangesNothing)
{
    CPictureHostDlg host;
    host.m_images = {CImageData(QStringLiteral("bmp"), KxTest::EncodedSample(KxImageFormat::Bmp)),
                     CImageData(QStringLiteral("png"), KxTest::EncodedSample(KxImageFormat::Png))};
    // SetEditable is never called here: a control is show-only until told otherwise. Paging still
    // works, so the second of two pictures enables the way back.
    host.m_show->SetImages(&host.m_images, 1);
    EXPECT_EQ(ButtonStates(&host), (QList<bool>{false, false, false, true, false}));
    CScriptedPrompt prompt; // no picker may open
    // The methods are called directly because the disabled buttons would not let a click through.
    // They must refuse by themselves.
    EXPECT_FALSE(host.m_show->AddImage());
    EXPECT_FALSE(host.m_show->ChangeImage());
    EXPECT_FALSE(host.m_show->DeleteImage());
    EXPECT_EQ(host.m_images.size(), 2);
}

TEST(CKxImageShow, AStoredPictureThatCannotBeReadShowsWhy)
{
    CPictureHostDlg host;
    const QByteArray png = KxTest::EncodedSample(KxImageFormat::Png, 80, 60, true);
    // Only the first third of the PNG is kept. The array takes the bytes as they are, and the
    // fault comes out when the control tries to show them.
    host.m_images = {CImageData(QStringLiteral("png"), png.left(png.size() / 3))};
    host.m_show->SetImages(&host.m_images);
    EXPECT_TRUE(host.m_show->GetShownImage().isNull());
    EXPECT_TRUE(host.m_show->GetShownError().contains(QString::fromUtf8("PNG图片已损坏或不完整")));
    EXPECT_FALSE(KxTest::SaveScreenshot(&host, QStringLiteral("KxImageShowDamaged")).isEmpty());
}

TEST(CKxImageShow, ZoomShowsTheOwnSizeWithScrollBars)
{
    CPictureHostDlg host;
    // Far larger than the 360 x 320 dialog, so the picture fits only when it is scaled down.
    host.m_images = {CImageData(QStringLiteral("png"), KxTest::EncodedSample(KxImageFormat::Png, 900, 700))};
    host.show();
    host.m_show->SetImages(&host.m_images);
    EXPECT_EQ(host.m_show->GetViewMode(), CKxImageShow::ViewKeepRatio);
    EXPECT_EQ(host.m_show->horizontalScrollBar()->maximum(), 0);
    host.m_show->SetViewMode(CKxImageShow::ViewZoom);
    // In its own size the picture overhangs by at least 900 - 360 = 540 pixels across. Down it is
    // 700 - 320 = 380 plus what the group box and the button row take from the height.
    EXPECT_GT(host.m_show->horizontalScrollBar()->maximum(), 500);
    EXPECT_GT(host.m_show->verticalScrollBar()->maximum(), 400);
    // Stretching fits the picture to the view as keeping the ratio does, so the scroll range falls
    // back to nothing.
    host.m_show->SetViewMode(CKxImageShow::ViewStretch);
    EXPECT_EQ(host.m_show->verticalScrollBar()->maximum(), 0);
}

TEST(CKxImageShow, SavesInTheFormatAskedAndPrints)
{
    CImageDataArray pictures{CImageData(QStringLiteral("jpg"), KxTest::EncodedSample(KxImageFormat::Jpeg, 200, 150))};
    // The control also works alone, without a dialog or buttons around it.
    CKxImageShow show;
    show.SetImages(&pictures);
    CScriptedPrompt prompt;
    // The picture goes in as jpg; the name chosen here is what asks for PNG.
    const QString path = KxTest::TempPath(QStringLiteral("saved.png"));
    prompt.ExpectSaveFile(path);
    ASSERT_TRUE(show.SaveImageAs());
    CImageData saved;
    ASSERT_TRUE(saved.LoadFile(path));
    EXPECT_EQ(saved.m_strExt, QStringLiteral("png"));

    // Without a printer, printing asks for a file and writes a PDF. The skip stands after the
    // checks on saving, so those have run in either case.
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "a printer is installed here; printing goes to it, not to a file";
    const QString pdf = KxTest::TempPath(QStringLiteral("picture.pdf"));
    prompt.ExpectSaveFile(pdf);
    ASSERT_TRUE(show.PrintImage());
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A PDF file begins with these four bytes.
    EXPECT_TRUE(file.read(4) == "%PDF");
    EXPECT_GT(file.size(), 2000) << "the page holds the picture";
}

TEST(CKxImageShowDlg, TheViewerPagesThroughEveryFormat)
{
    CImageDataArray pictures;
    // One picture for each format, all of the same size, so the sizes collected below must all be
    // equal.
    for (KxImageFormat f : KxTest::PictureFormats())
        pictures.append(CImageData(CKxImageCodec::ExtensionOf(f), KxTest::EncodedSample(f, 160, 100)));
    CKxImageShowDlg dlg;
    dlg.SetImages(pictures);
    QList<QSize> seen;
    // Set up before DoModal, which does not return until the viewer is closed. The function runs
    // while the viewer is open, and its click on IDCANCEL at the end is what lets the test go on.
    KxTest::WhenModalShown([&](QWidget* modal) {
        auto* viewer = static_cast<CKxImageShowDlg*>(modal);
        CKxImageShow* show = viewer->GetImageShow();
        EXPECT_EQ(KxFindControl(viewer, 2020), nullptr) << "the viewer adds nothing";
        EXPECT_FALSE(show->IsEditable());
        seen << show->GetShownImage().size();
        // Starts at 1 because the first picture is recorded before any click.
        for (int i = 1; i < pictures.size(); ++i) {
            KxTest::ClickControl(viewer, 2024);
            seen << show->GetShownImage().size();
        }
        EXPECT_FALSE(KxFindControl(viewer, 2024)->isEnabled());
        EXPECT_TRUE(KxFindControl(viewer, 2023)->isEnabled());
        KxTest::SaveScreenshot(viewer, QStringLiteral("KxImageShowDlg"));
        KxTest::ClickControl(viewer, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // A picture that could not be decoded would give a null image, whose size is not 160 x 100, so
    // this checks both the number of pages and that each one was readable.
    EXPECT_EQ(seen, QList<QSize>(pictures.size(), QSize(160, 100)));
}

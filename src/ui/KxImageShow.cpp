/*
 * Shows one picture at a time from a list that the caller owns, and lets the user page, edit, save
 * and print it. The index and the decoded picture are the shared state: ShowImage sets the index,
 * and Refresh decodes that entry, then updates the scroll bars, the view and the buttons. Buttons
 * in the same window and the context menu both go through RunCommand, and IsCommandEnabled decides
 * what is allowed for them. Painting and printing use the decoded picture, while saving uses the
 * stored entry.
 */
#include "KxImageShow.h"

#include "KxApp.h"
#include "KxImageCodec.h"
#include "KxLayout.h"
#include "KxPrinterPage.h"
#include "KxPrompt.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>

CKxImageShow::CKxImageShow(QWidget* parent) : QAbstractScrollArea(parent)
{
    // Strong focus lets a click or Tab bring the keyboard here, which Page Up and Page Down need.
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMinimumSize(80, 60);
}

CKxImageShow::~CKxImageShow() = default;

void CKxImageShow::SetImages(CImageDataArray* images, int first)
{
    // The array is used in place, not copied, so it must live as long as it is set here. Code that
    // changes it from outside has to call Refresh. Null shows nothing.
    m_images = images;
    m_index = -1;
    ConnectButtons();
    ShowImage(first);
}

void CKxImageShow::ShowImage(int index)
{
    const int count = m_images ? int(m_images->size()) : 0;
    // The index is clamped: with three pictures 7 becomes 2 and -5 becomes 0. An empty list gives
    // -1, which stands for no picture.
    m_index = count == 0 ? -1 : qBound(0, index, count - 1);
    Refresh();
}

void CKxImageShow::Refresh()
{
    // Both are cleared first, so a failed decode leaves no old picture behind and paintEvent shows
    // the error in its place.
    m_shown = QImage();
    m_error.clear();
    // The list may have shrunk since the last call. An empty one brings the index to -1.
    if (m_images && m_index >= int(m_images->size()))
        m_index = int(m_images->size()) - 1;
    if (m_images && m_index >= 0)
        (*m_images)[m_index].Decode(m_shown, &m_error);
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
    UpdateButtons();
}

void CKxImageShow::SetEditable(bool editable)
{
    m_editable = editable;
    UpdateButtons();
}

void CKxImageShow::SetViewMode(ViewMode mode)
{
    m_mode = mode;
    // The ranges come before the repaint, because PictureRect reads the scroll positions. The
    // picture is not decoded again.
    UpdateScrollBars();
    viewport()->update();
}

// The single rule for buttons, menu entries and the commands themselves. With three pictures, next
// is allowed at indexes 0 and 1 but not at 2.
bool CKxImageShow::IsCommandEnabled(int id) const
{
    const int count = m_images ? int(m_images->size()) : 0;
    switch (id) {
    case IDC_IMAGE_ADD: return m_editable && m_images;
    case IDC_IMAGE_CHANGE:
    case IDC_IMAGE_DELETE: return m_editable && m_index >= 0;
    case IDC_IMAGE_PREVIOUS: return m_index > 0;
    case IDC_IMAGE_NEXT: return m_index >= 0 && m_index < count - 1;
    default: return false;
    }
}

void CKxImageShow::ConnectButtons()
{
    QWidget* owner = window();
    // The loop relies on the numbers from IDC_IMAGE_ADD to IDC_IMAGE_NEXT being consecutive;
    // another control numbered between them would be wired as well.
    for (int id = IDC_IMAGE_ADD; id <= IDC_IMAGE_NEXT; ++id) {
        auto* button = qobject_cast<QAbstractButton*>(KxFindControl(owner, id));
        if (!button || button->property("kxImageShowConnected").toBool())
            continue;
        // ConnectButtons runs at every update, so this mark is what keeps one click from running a
        // command several times.
        button->setProperty("kxImageShowConnected", true);
        connect(button, &QAbstractButton::clicked, this, [this, id] { RunCommand(id); });
    }
}

void CKxImageShow::UpdateButtons()
{
    // Connecting again here picks up buttons that were added to the window after SetImages.
    ConnectButtons();
    QWidget* owner = window();
    for (int id = IDC_IMAGE_ADD; id <= IDC_IMAGE_NEXT; ++id) {
        if (QWidget* button = KxFindControl(owner, id))
            button->setEnabled(IsCommandEnabled(id));
    }
}

bool CKxImageShow::RunCommand(int id)
{
    switch (id) {
    case IDC_IMAGE_ADD: return AddImage();
    case IDC_IMAGE_CHANGE: return ChangeImage();
    case IDC_IMAGE_DELETE: return DeleteImage();
    case IDC_IMAGE_PREVIOUS: return ShowPrevious();
    case IDC_IMAGE_NEXT: return ShowNext();
    default: return false;
    }
}

// False means either that the user cancelled, which is silent, or that loading failed, which has
// shown its message. Callers can simply stop.
bool CKxImageShow::AskImageFile(const QString& caption, CImageData& picture)
{
    const QString path = KxPrompt().AskOpenFile(caption, QString(), CKxImageCodec::FileFilter());
    if (path.isEmpty())
        return false;
    QString error;
    if (!picture.LoadFile(path, &error)) {
        KxError(error);
        return false;
    }
    return true;
}

bool CKxImageShow::AddImage()
{
    if (!IsCommandEnabled(IDC_IMAGE_ADD))
        return false;
    CImageData picture;
    if (!AskImageFile(QString::fromUtf8("增加图片"), picture))
        return false;
    // The list is touched only once the file has loaded, so a cancel or a failure leaves it as it
    // was.
    m_images->append(picture);
    // The new picture is current before imagesChanged goes out, so listeners see the final state.
    ShowImage(int(m_images->size()) - 1);
    emit imagesChanged();
    return true;
}

bool CKxImageShow::ChangeImage()
{
    if (!IsCommandEnabled(IDC_IMAGE_CHANGE))
        return false;
    CImageData picture;
    if (!AskImageFile(QString::fromUtf8("更换图片"), picture))
        return false;
    (*m_images)[m_index] = picture;
    Refresh();
    emit imagesChanged();
    return true;
}

bool CKxImageShow::DeleteImage()
{
    if (!IsCommandEnabled(IDC_IMAGE_DELETE))
        return false;
    m_images->removeAt(m_index);
    // The same index now means the following picture. After deleting the last of three, index 2 is
    // clamped to 1; after deleting the only one it becomes -1.
    ShowImage(m_index);
    emit imagesChanged();
    return true;
}

bool CKxImageShow::ShowPrevious()
{
    if (!IsCommandEnabled(IDC_IMAGE_PREVIOUS))
        return false;
    ShowImage(m_index - 1);
    return true;
}

bool CKxImageShow::ShowNext()
{
    if (!IsCommandEnabled(IDC_IMAGE_NEXT))
        return false;
    ShowImage(m_index + 1);
    return true;
}

bool CKxImageShow::SaveImageAs()
{
    if (m_index < 0)
        return false;
    const CImageData& picture = (*m_images)[m_index];
    // The suggested name counts from 1: index 0 with the extension "jpg" gives "图片1.jpg".
    const QString path = KxPrompt().AskSaveFile(QString::fromUtf8("图片另存为"),
                                                QString::fromUtf8("图片%1.%2").arg(QString::number(m_index + 1), picture.m_strExt),
                                                CKxImageCodec::FileFilter());
    if (path.isEmpty())
        return false;
    QString error;
    if (!picture.SaveFile(path, &error)) {
        KxError(error);
        return false;
    }
    return true;
}

bool CKxImageShow::PrintImage()
{
    if (m_shown.isNull())
        return false;
    KxPrinterPage page;
    if (!KxApp().CreatePrinterDC(page))
        return false;
    QPrinter* printer = KxApp().GetPrinter();
    if (printer->outputFormat() == QPrinter::PdfFormat) {
        // No printer here: the page goes into a PDF file of the user's choice.
        const QString path = KxPrompt().AskSaveFile(QString::fromUtf8("打印到文件"), QString::fromUtf8("图片.pdf"),
                                                    QString::fromUtf8("PDF文件 (*.pdf)"));
        if (path.isEmpty())
            return false;
        // The file name must be set before the painter begins, since that opens the output.
        printer->setOutputFileName(path);
    }
    printer->setDocName(QString::fromUtf8("图片"));
    QPainter painter;
    if (!painter.begin(printer)) {
        KxError(QString::fromUtf8("打印机不能开始打印！"));
        return false;
    }
    const QRect area = printer->pageLayout().paintRectPixels(printer->resolution());
    const QSize fitted = m_shown.size().scaled(area.size(), Qt::KeepAspectRatio);
    // Centres the picture in the printable area: 1000 by 1000 in an area of 4000 by 6000 becomes
    // 4000 by 4000, placed 1000 from the top.
    const QRect target(QPoint((area.width() - fitted.width()) / 2, (area.height() - fitted.height()) / 2), fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_shown);
    // Ending the painter finishes the print job, so its result is the result of printing.
    return painter.end();
}

QRect CKxImageShow::PictureRect() const
{
    const QSize view = viewport()->size();
    if (m_shown.isNull())
        return QRect();
    switch (m_mode) {
    case ViewStretch: return QRect(QPoint(0, 0), view);
    case ViewKeepRatio: {
        // A square picture of 400 in a view of 800 by 600 grows to 600 by 600 and starts at x 100.
        const QSize fitted = m_shown.size().scaled(view, Qt::KeepAspectRatio);
        return QRect(QPoint((view.width() - fitted.width()) / 2, (view.height() - fitted.height()) / 2), fitted);
    }
    case ViewZoom: {
        const QSize size = m_shown.size();
        // Each axis is decided by itself. A picture narrower than the view is centred; a wider one
        // moves left by the scroll position, so a position of 150 gives x -150.
        const int x = size.width() < view.width() ? (view.width() - size.width()) / 2 : -horizontalScrollBar()->value();
        const int y = size.height() < view.height() ? (view.height() - size.height()) / 2 : -verticalScrollBar()->value();
        return QRect(QPoint(x, y), size);
    }
    }
    return QRect();
}

void CKxImageShow::UpdateScrollBars()
{
    const QSize view = viewport()->size();
    const bool zoom = m_mode == ViewZoom && !m_shown.isNull();
    // A picture 1000 wide in a view of 600 scrolls from 0 to 400, where its right edge meets the
    // view's. In the fitted modes the range is empty, which hides the bars.
    horizontalScrollBar()->setRange(0, zoom ? qMax(0, m_shown.width() - view.width()) : 0);
    verticalScrollBar()->setRange(0, zoom ? qMax(0, m_shown.height() - view.height()) : 0);
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
}

void CKxImageShow::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().base());
    if (!m_shown.isNull()) {
        // Smoothing is needed only where the picture is scaled; ViewZoom draws it at its own size.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, m_mode != ViewZoom);
        painter.drawImage(PictureRect(), m_shown);
    } else if (!m_error.isEmpty()) {
        painter.drawText(viewport()->rect().adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, m_error);
    }
}

void CKxImageShow::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // The scroll ranges depend on the viewport's size and have to follow it.
    UpdateScrollBars();
}

void CKxImageShow::keyPressEvent(QKeyEvent* e)
{
    // The page keys end here even at the first or last picture, so they never scroll the view.
    switch (e->key()) {
    case Qt::Key_PageUp: ShowPrevious(); return;
    case Qt::Key_PageDown: ShowNext(); return;
    default: QAbstractScrollArea::keyPressEvent(e);
    }
}

void CKxImageShow::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu menu(this);
    // Entries use the same commands and the same enabling rule as the buttons, so the two cannot
    // disagree.
    const auto add = [&menu, this](const QString& text, int id) {
        QAction* a = menu.addAction(text, this, [this, id] { RunCommand(id); });
        a->setEnabled(IsCommandEnabled(id));
    };
    if (m_editable) {
        add(QString::fromUtf8("增加图片..."), IDC_IMAGE_ADD);
        add(QString::fromUtf8("更换图片..."), IDC_IMAGE_CHANGE);
        add(QString::fromUtf8("删除图片"), IDC_IMAGE_DELETE);
        menu.addSeparator();
    }
    add(QString::fromUtf8("上一张"), IDC_IMAGE_PREVIOUS);
    add(QString::fromUtf8("下一张"), IDC_IMAGE_NEXT);
    menu.addSeparator();
    const auto mode = [&menu, this](const QString& text, ViewMode m) {
        QAction* a = menu.addAction(text, this, [this, m] { SetViewMode(m); });
        a->setCheckable(true);
        a->setChecked(m_mode == m);
    };
    mode(QString::fromUtf8("拉伸"), ViewStretch);
    mode(QString::fromUtf8("保持比例"), ViewKeepRatio);
    mode(QString::fromUtf8("原始大小"), ViewZoom);
    menu.addSeparator();
    menu.addAction(QString::fromUtf8("另存为..."), this, [this] {
        // A failed save has told the user why.
        static_cast<void>(SaveImageAs());
    })->setEnabled(m_index >= 0);
    menu.addAction(QString::fromUtf8("打印..."), this, [this] { PrintImage(); })->setEnabled(!m_shown.isNull());
    // exec returns only after the menu has closed, so the menu can live on the stack.
    menu.exec(e->globalPos());
}

#pragma once
// The picture control of the record dialogs: shows one picture of a picture array at a time
// and, when editable, adds, replaces and deletes pictures in it. The dialog owns the array
// and the buttons 2020 add, 2021 change, 2022 delete, 2023 previous and 2024 next; the
// control answers their clicks and enables them (UpdateButtons). Its context menu also
// stretches the picture to the control, keeps its proportions or shows it at its own size
// (with scroll bars), saves it under another name or format and prints it.
//
// A picture that cannot be read is never added; one already in the array that cannot be
// read is shown as the reason why.

#include "ImageData.h"

#include <QAbstractScrollArea>
#include <QImage>

class CKxImageShow : public QAbstractScrollArea
{
    Q_OBJECT

public:
    enum ViewMode { ViewStretch, ViewKeepRatio, ViewZoom };
    enum Command {
        IDC_IMAGE_ADD = 2020,
        IDC_IMAGE_CHANGE = 2021,
        IDC_IMAGE_DELETE = 2022,
        IDC_IMAGE_PREVIOUS = 2023,
        IDC_IMAGE_NEXT = 2024,
    };

    explicit CKxImageShow(QWidget* parent = nullptr);
    ~CKxImageShow() override;

    // The array shown (the caller's; add, change and delete work on it) and the picture to
    // show first.
    void SetImages(CImageDataArray* images, int first = 0);
    CImageDataArray* GetImages() const { return m_images; }
    // Shows the picture at `index` (clamped); -1 when the array is empty.
    void ShowImage(int index);
    int GetCurrentIndex() const { return m_index; }
    // Reads the shown picture again after the array changed.
    void Refresh();

    void SetEditable(bool editable);
    bool IsEditable() const { return m_editable; }
    // Enables the window's buttons 2020-2024 by what applies now.
    void UpdateButtons();
    void SetViewMode(ViewMode mode);
    ViewMode GetViewMode() const { return m_mode; }

    // The commands; false when nothing was done (not editable, cancelled, failed after its
    // message).
    bool AddImage();
    bool ChangeImage();
    bool DeleteImage();
    bool ShowPrevious();
    bool ShowNext();
    [[nodiscard]] bool SaveImageAs();
    bool PrintImage();
    // Runs a command by its button number.
    bool RunCommand(int id);
    bool IsCommandEnabled(int id) const;

    // The shown picture decoded; null when there is none or it cannot be read.
    const QImage& GetShownImage() const { return m_shown; }
    // Why the shown picture cannot be read (empty when it can).
    QString GetShownError() const { return m_error; }

signals:
    void imagesChanged();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // Asks for a picture file and reads it; false after the message when it is no picture.
    bool AskImageFile(const QString& caption, CImageData& picture);
    void ConnectButtons();
    void UpdateScrollBars();
    QRect PictureRect() const;

    CImageDataArray* m_images = nullptr;
    int m_index = -1;
    bool m_editable = false;
    ViewMode m_mode = ViewKeepRatio;
    QImage m_shown;
    QString m_error;
};

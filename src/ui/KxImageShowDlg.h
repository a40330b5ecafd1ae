#pragma once
// The picture viewer (880): a modal window over a picture array given to it before it runs,
// with the buttons 2023 previous and 2024 next.

#include "ImageData.h"
#include "KxDlg.h"

class CKxImageShow;

class CKxImageShowDlg : public CKxDlg
{
    Q_OBJECT

public:
    explicit CKxImageShowDlg(QWidget* parent = nullptr);
    ~CKxImageShowDlg() override;

    // The pictures to show, and the one shown first.
    void SetImages(const CImageDataArray& images, int first = 0);
    CKxImageShow* GetImageShow() const { return m_pShow; }

    CImageDataArray m_images;

protected:
    bool OnInitDialog() override;

private:
    CKxImageShow* m_pShow;
    int m_nFirst = 0;
};

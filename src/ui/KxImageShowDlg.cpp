/*
 * Builds a picture window that does not allow editing: a group box with the picture control above
 * a row of previous, next and close buttons. SetImages only stores its arguments, and OnInitDialog
 * passes them to the control, so SetImages has to be called before the dialog runs.
 */
#include "KxImageShowDlg.h"

#include "KxImageShow.h"
#include "KxLayout.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// The control starts without a parent; adding it to the group box's layout gives it one, which
// then deletes it.
CKxImageShowDlg::CKxImageShowDlg(QWidget* parent) : CKxDlg(880, parent), m_pShow(new CKxImageShow)
{
    setWindowTitle(QString::fromUtf8("图片"));
    setSizeGripEnabled(true);
    resize(640, 520);
    auto* group = new QGroupBox(this);
    KxSetControlId(group, 1090);
    auto* inside = new QVBoxLayout(group);
    inside->addWidget(m_pShow);

    auto* previous = new QPushButton(QStringLiteral("<<"), this);
    KxSetControlId(previous, CKxImageShow::IDC_IMAGE_PREVIOUS);
    auto* next = new QPushButton(QStringLiteral(">>"), this);
    KxSetControlId(next, CKxImageShow::IDC_IMAGE_NEXT);
    auto* close = new QPushButton(QString::fromUtf8("&X.关闭"), this);
    KxSetControlId(close, IDCANCEL);
    for (QPushButton* b : {previous, next})
        b->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(previous);
    buttons->addWidget(next);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addLayout(buttons);
}

CKxImageShowDlg::~CKxImageShowDlg() = default;

void CKxImageShowDlg::SetImages(const CImageDataArray& images, int first)
{
    m_images = images;
    m_nFirst = first;
}

bool CKxImageShowDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    m_pShow->SetEditable(false);
    // The control gets a pointer to the dialog's own copy, so the caller's array may change or go
    // away meanwhile.
    m_pShow->SetImages(&m_images, m_nFirst);
    m_pShow->setFocus();
    return true;
}

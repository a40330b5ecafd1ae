/*
 * Lets the user type the page number the next printout starts with. The number travels as text in
 * m_text from the constructor to the edit and back to CheckData, which alone changes m_nStartPage
 * afterwards, so a rejected entry leaves the caller's number as it was.
 */
#include "PrintStartPageDlg.h"

#include "KxEdit.h"
#include "KxLayout.h"
#include "KxNumber.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CPrintStartPageDlg::CPrintStartPageDlg(int startPage, QWidget* parent)
    : CKxDlg(751, parent), m_nStartPage(startPage), m_text(QString::number(startPage))
{
    setWindowTitle(QString::fromUtf8("设置本次打印起始页码"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QString::fromUtf8("起始页码："), this);
    KxSetControlId(label, 1036);
    auto* edit = new CKxEdit(this);
    KxSetControlId(edit, 1037);
    label->setBuddy(edit);
    row->addWidget(label);
    row->addWidget(edit, 1);
    layout->addLayout(row);
    auto* ok = new QPushButton(QString::fromUtf8("确认(&S)"), this);
    KxSetControlId(ok, IDOK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QString::fromUtf8("取消(&X)"), this);
    KxSetControlId(cancel, IDCANCEL);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

CPrintStartPageDlg::~CPrintStartPageDlg() = default;

bool CPrintStartPageDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    auto* edit = Item<CKxEdit>(1037);
    edit->SetValueSpec(QStringLiteral("STRING DIGIT"), 4, -1);
    // Four digits cap the number at 9999.
    edit->setMaxLength(4);
    // The text goes in before it is selected, so the first key typed replaces the old number.
    UpdateData(false);
    edit->setFocus();
    edit->selectAll();
    return true;
}

bool CPrintStartPageDlg::DoDataExchange(bool save)
{
    DDX_Text(save, 1037, m_text);
    return true;
}

bool CPrintStartPageDlg::CheckData()
{
    // Works on m_text, not on the edit, so the exchange with save set has to come first.
    const int page = TextToInt(m_text);
    if (page <= 0)
        return FailAt(1037, QString::fromUtf8("打印起始页码应大于0！"));
    m_nStartPage = page;
    return true;
}

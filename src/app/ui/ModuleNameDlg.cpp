/*
 * Edits one module name that the caller passes in and reads back from m_strName. The constructor
 * builds the field, OnInitDialog fills it, and DoDataExchange carries the text between field and
 * member in both directions.
 */
#include "ModuleNameDlg.h"

#include "KxEdit.h"
#include "SqlUserDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CModuleNameDlg::CModuleNameDlg(const QString& name, QWidget* parent) : CKxDlg(718, parent, 128), m_strName(name)
{
    auto* label = new QLabel(QString::fromUtf8("软件模块名称："), this);
    auto* edit = new CKxEdit(this);
    KxSetControlId(edit, 1064);
    label->setBuddy(edit);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(edit, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(MakeDialogButtons(this, QString::fromUtf8("&S.确认"), QString::fromUtf8("&X.取消")));
}

CModuleNameDlg::~CModuleNameDlg() = default;

bool CModuleNameDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    setWindowTitle(QString::fromUtf8("修改软件模块名称"));
    UpdateData(false);
    auto* edit = Item<QLineEdit>(1064);
    edit->setFocus();
    // Selecting has to follow UpdateData, which puts the old name into the field; typing then
    // replaces it whole.
    edit->selectAll();
    return true;
}

bool CModuleNameDlg::DoDataExchange(bool save)
{
    auto* edit = Item<QLineEdit>(1064);
    if (save)
        m_strName = edit->text();
    else
        edit->setText(m_strName);
    return true;
}

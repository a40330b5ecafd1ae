/*
 * Builds the rows and buttons that the server user dialog and the password prompt have in common,
 * and proves a server connection by opening it. In CSqlUserDlg the caller fills m_info, m_nMode
 * and m_pDatabase before DoModal; DoDataExchange moves m_info to and from the edits, and CheckData
 * connects with it. The controls are reached by id, so the ids given in BuildSqlUserRows must
 * match those used in the dialogs.
 */
#include "SqlUserDlg.h"

#include "KxDatabase.h"
#include "KxEdit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The grid comes back without a parent layout, so the caller has to add it to one; the labels and
// edits already belong to the dialog.
QGridLayout* BuildSqlUserRows(CKxDlg* dialog)
{
    auto* grid = new QGridLayout;
    const struct
    {
        int label;
        int edit;
        const char* text;
    } rows[] = {{1150, 1089, "&F.服 务 器:"}, {1148, 1087, "&U.用 户 名:"}, {1149, 1088, "&P.用户密码:"}};
    int r = 0;
    for (const auto& row : rows) {
        auto* label = new QLabel(QString::fromUtf8(row.text), dialog);
        KxSetControlId(label, row.label);
        auto* edit = new CKxEdit(dialog);
        KxSetControlId(edit, row.edit);
        edit->setMinimumWidth(180);
        label->setBuddy(edit);
        grid->addWidget(label, r, 0);
        grid->addWidget(edit, r, 1);
        ++r;
    }
    dialog->Item<QLineEdit>(1088)->setEchoMode(QLineEdit::Password);
    return grid;
}

QBoxLayout* MakeDialogButtons(CKxDlg* dialog, const QString& okText, const QString& cancelText)
{
    auto* ok = new QPushButton(okText, dialog);
    KxSetControlId(ok, IDOK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(cancelText, dialog);
    KxSetControlId(cancel, IDCANCEL);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    return buttons;
}

CSqlUserDlg::CSqlUserDlg(QWidget* parent) : CKxDlg(693, parent, 128)
{
    setWindowTitle(QString::fromUtf8("SQL Server 数据库用户及密码"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(BuildSqlUserRows(this));
    layout->addLayout(MakeDialogButtons(this, QString::fromUtf8("&S.确定"), QString::fromUtf8("&X.取消")));
}

CSqlUserDlg::~CSqlUserDlg() = default;

bool CSqlUserDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    if (m_nMode == 1) {
        // A data source names its own server: the layout closes the row's gap.
        ShowItem(1150, SW_HIDE);
        ShowItem(1089, SW_HIDE);
    }
    UpdateData(false);
    adjustSize();
    return true;
}

bool CSqlUserDlg::DoDataExchange(bool save)
{
    DDX_Text(save, 1089, m_info.server);
    DDX_Text(save, 1087, m_info.user);
    DDX_Text(save, 1088, m_info.password);
    return true;
}

bool CSqlUserDlg::CheckData()
{
    // Blank fields get defaults in m_info, and the UpdateData(false) below shows the operator what
    // is really being tried.
    if (m_info.server.trimmed().isEmpty())
        m_info.server = QStringLiteral("(local)");
    if (m_info.user.trimmed().isEmpty())
        m_info.user = QStringLiteral("sa");
    UpdateData(false);
    if (!m_pDatabase)
        return false;
    CKxBusyCursor busy;
    // The connection goes to "master" through a copy, so m_info keeps the database name the caller
    // put there.
    CKxConnectInfo info = m_info;
    info.database = QStringLiteral("master");
    if (m_pDatabase->Open(QStringLiteral("master"), info))
        return true;
    // In mode 1 the server edit 1089 is hidden, so the failure is reported at the user edit 1087
    // instead.
    return FailAt(m_nMode == 1 ? 1087 : 1089, QString::fromUtf8("无法连接此数据源！"));
}

QString GetLoginControlTip(int id)
{
    switch (id) {
    case 1049:
        return QString::fromUtf8("密码最长为9位，可以是数字、字母组合，字母区分大小写。");
    case 1075:
        return QString::fromUtf8("建立新的数据文件，是最先使用的功能。");
    case 1303:
        return QString::fromUtf8("指定数据文件的根位置。");
    default:
        return QString();
    }
}

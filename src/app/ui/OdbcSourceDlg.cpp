/*
 * Lets the user set the host and port of one named data source. The caller's values go into the
 * fields on opening; on accepting, DoDataExchange reads them back and CheckData judges the
 * members, not the fields. The name appears only in the title and is not edited.
 */
#include "OdbcSourceDlg.h"

#include "KxEdit.h"
#include "KxNumber.h"
#include "KxText.h"
#include "SqlUserDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr int kHostControl = 1001;
constexpr int kPortControl = 1002;

} // namespace

COdbcSourceDlg::COdbcSourceDlg(const QString& name, const QString& host, int port, QWidget* parent)
    : CKxDlg(694, parent, 128), m_strName(name), m_strHost(host), m_nPort(port)
{
    auto* grid = new QGridLayout;
    // Builds one row; the label is the field's buddy, so its & letter moves the focus there.
    const auto addRow = [&](int row, const QString& label, int id) {
        auto* text = new QLabel(label, this);
        auto* edit = new CKxEdit(this);
        KxSetControlId(edit, id);
        text->setBuddy(edit);
        grid->addWidget(text, row, 0);
        grid->addWidget(edit, row, 1);
    };
    addRow(0, QString::fromUtf8("&S.服务器："), kHostControl);
    addRow(1, QString::fromUtf8("&P.端口："), kPortControl);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(MakeDialogButtons(this, QString::fromUtf8("&O.确定"), QString::fromUtf8("&X.取消")));
}

COdbcSourceDlg::~COdbcSourceDlg() = default;

bool COdbcSourceDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    setWindowTitle(FormatString("配置数据源“%s”", m_strName));
    UpdateData(false);
    GetDlgItem(kHostControl)->setFocus();
    return true;
}

bool COdbcSourceDlg::DoDataExchange(bool save)
{
    auto* host = Item<QLineEdit>(kHostControl);
    auto* port = Item<QLineEdit>(kPortControl);
    if (save) {
        m_strHost = host->text().trimmed();
        // The fallback of -1 lies outside the valid range, so text that is no number is refused by
        // CheckData.
        m_nPort = TextToInt(port->text().trimmed(), -1);
    } else {
        host->setText(m_strHost);
        port->setText(QString::number(m_nPort));
    }
    return true;
}

bool COdbcSourceDlg::CheckData()
{
    // The host was trimmed on reading, so one made of blanks is refused too.
    if (m_strHost.isEmpty())
        return FailAt(kHostControl, QString::fromUtf8("服务器不能为空！"));
    // 1 and 65535 still pass; 0 and 65536 do not.
    if (m_nPort <= 0 || m_nPort > 65535)
        return FailAt(kPortControl, QString::fromUtf8("端口应为1至65535之间的数！"));
    return true;
}

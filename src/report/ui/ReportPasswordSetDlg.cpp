/*
 * Lets the user set, replace or remove a report's modify and read-only passwords. The first dialog
 * is told only whether each password exists, and it notes which edits the user touched. OnConfirm
 * turns that into two optional texts, has newly typed passwords repeated in the second dialog, and
 * closes with OK only when there is something to apply. RunReportPasswordCommand then hands both
 * texts to the document; the dialogs themselves change nothing there.
 */
#include "ReportPasswordSetDlg.h"

#include "KxEdit.h"
#include "KxbbDoc.h"
#include "SqlUserDlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Stands in an edit for a stored password; no password can be typed with it.
const QString kMask = QStringLiteral("********");

// Shared by both dialogs, so whatever can be typed as a new password can also be typed again to
// confirm it.
CKxEdit* AddPasswordEdit(QGridLayout* grid, int row, const QString& label, int id)
{
    auto* text = new QLabel(label);
    auto* edit = new CKxEdit;
    KxSetControlId(edit, id);
    edit->SetValueSpec(QStringLiteral("STRING 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"), 20);
    edit->setEchoMode(QLineEdit::Password);
    text->setBuddy(edit);
    grid->addWidget(text, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

} // namespace

CReportPasswordSetDlg::CReportPasswordSetDlg(const QString& fileName, bool hasRead, bool hasWrite, QWidget* parent)
    : CKxDlg(736, parent, 128), m_bHadRead(hasRead), m_bHadWrite(hasWrite)
{
    setWindowTitle(QString::fromUtf8("密码设置"));
    auto* layout = new QVBoxLayout(this);
    auto* file = new QLabel(QString::fromUtf8("文件:") + fileName);
    KxSetControlId(file, 1013);
    layout->addWidget(file);
    auto* grid = new QGridLayout;
    CKxEdit* write = AddPasswordEdit(grid, 0, QString::fromUtf8("&M.修改权限密码:"), 1045);
    CKxEdit* read = AddPasswordEdit(grid, 1, QString::fromUtf8("&R.只读权限密码:"), 1054);
    layout->addLayout(grid);
    auto* confirm = new QPushButton(QString::fromUtf8("确认"));
    KxSetControlId(confirm, 1055);
    auto* buttons = MakeDialogButtons(this, QString::fromUtf8("&S.确定"), QString::fromUtf8("&X.取消"));
    buttons->insertWidget(0, confirm);
    layout->addLayout(buttons);
    // textEdited is raised by the user's editing but not by setText, so placing the mask in
    // OnInitDialog does not count as touching the field. With textChanged the mask itself would be
    // taken for a new password.
    connect(write, &QLineEdit::textEdited, this, [this] { m_bWriteTouched = true; });
    connect(read, &QLineEdit::textEdited, this, [this] { m_bReadTouched = true; });
    // Focus on other widgets, such as the buttons, leaves the last value, so m_nLastFocus tells
    // which password edit was used last.
    connect(qApp, &QApplication::focusChanged, this, [this, write, read](QWidget*, QWidget* now) {
        if (now == write)
            m_nLastFocus = 1;
        else if (now == read)
            m_nLastFocus = 2;
    });
}

CReportPasswordSetDlg::~CReportPasswordSetDlg() = default;

bool CReportPasswordSetDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    Item<QLineEdit>(1045)->setText(m_bHadWrite ? kMask : QString());
    Item<QLineEdit>(1054)->setText(m_bHadRead ? kMask : QString());
    // The OK button is not the way out; "确认" is.
    if (auto* ok = GetDlgItem(IDOK))
        ok->hide();
    GetDlgItem(1045)->setFocus();
    return true;
}

bool CReportPasswordSetDlg::OnEnterKey()
{
    // Enter moves on; after the read-only edit "确认" becomes the default button.
    const bool fromRead = m_nLastFocus == 2;
    focusNextChild();
    if (fromRead)
        if (auto* confirm = Item<QPushButton>(1055)) {
            confirm->setDefault(true);
            confirm->setFocus();
        }
    return true;
}

bool CReportPasswordSetDlg::OnCommand(int id)
{
    if (id == 1055) {
        OnConfirm();
        return true;
    }
    if (id == IDOK)
        return true; // never closes through OK
    return CKxDlg::OnCommand(id);
}

void CReportPasswordSetDlg::OnConfirm()
{
    const QString writeText = Item<QLineEdit>(1045)->text();
    const QString readText = Item<QLineEdit>(1054)->text();
    // No value means untouched; an empty text means that the user cleared the field.
    std::optional<QString> write, read;
    if (m_bWriteTouched)
        write = writeText;
    if (m_bReadTouched)
        read = readText;
    // Unchanged means untouched, or empty where no password was stored. If both are so, the dialog
    // ends as cancelled and the caller applies nothing.
    const bool writeSame = !write || (write->isEmpty() && !m_bHadWrite);
    const bool readSame = !read || (read->isEmpty() && !m_bHadRead);
    if (writeSame && readSame) {
        done(IDCANCEL);
        return;
    }
    // The state that would result: an untouched field counts as empty only when no password was
    // stored for it.
    const bool writeEmpty = write ? write->isEmpty() : !m_bHadWrite;
    const bool readEmpty = read ? read->isEmpty() : !m_bHadRead;
    if ((m_bHadRead || m_bHadWrite) && writeEmpty && readEmpty) {
        // The protection is removed without confirmation.
        m_newWrite = QString::fromLatin1("");
        m_newRead = QString::fromLatin1("");
        done(IDOK);
        return;
    }
    // A read-only password needs a modify password beside it. Only Yes goes on; No, the default
    // button, and Cancel both return to the modify edit with the entries kept.
    if (!readEmpty && writeEmpty) {
        const QString text = QString::fromUtf8("    设置了只读权限密码必须同时设置修改权密码。\r\r"
                                               "若您坚持不设置修改权限密码，则本系统自动为您设\r\r"
                                               "置修改权限密码与只读权限密码一样样。\r\r\r您愿意这样做吗？");
        if (KxPrompt().MessageBox(text, QString::fromUtf8("黄牌警告："),
                                  MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONEXCLAMATION)
            != IDYES) {
            GetDlgItem(1045)->setFocus();
            return;
        }
    }
    // Only passwords typed now are confirmed. An untouched or cleared one is passed as empty text,
    // which disables its edit; if both are empty, as when just the read-only password is cleared,
    // the second dialog is skipped.
    const QString confirmWrite = write && !write->isEmpty() ? *write : QString();
    const QString confirmRead = read && !read->isEmpty() ? *read : QString();
    if (!confirmWrite.isEmpty() || !confirmRead.isEmpty()) {
        // The constructor takes the read-only password first, the reverse of the order on screen.
        // Cancelling the confirmation returns to this dialog with its entries intact.
        CReportPasswordConfirmDlg confirm(confirmRead, confirmWrite, this);
        if (confirm.DoModal() != IDOK)
            return;
    }
    KxPrompt().MessageBox(QString::fromUtf8("请牢记密码。存盘时，系统将提示“其他设置”已改变，\r\r"
                                            "您应确保其他设置被选中并存盘，否则设置无效。"),
                          QString::fromUtf8("岚衡泰软件"), MB_OK | MB_ICONINFORMATION);
    m_newWrite = write;
    m_newRead = read;
    // After the Yes above, the modify password takes the newly typed read-only one: with "abc1"
    // typed as read-only and the modify field empty, both become "abc1".
    if (writeEmpty && !readEmpty)
        m_newWrite = read ? read : std::optional<QString>();
    if (writeEmpty && !readEmpty && !read)
        m_newWrite.reset(); // the stored read-only password cannot be copied: it stays as it is
    done(IDOK);
}

CReportPasswordConfirmDlg::CReportPasswordConfirmDlg(const QString& read, const QString& write, QWidget* parent)
    : CKxDlg(737, parent, 128), m_strRead(read), m_strWrite(write)
{
    setWindowTitle(QString::fromUtf8("确认密码"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    AddPasswordEdit(grid, 0, QString::fromUtf8("&M.确认修改权限密码:"), 1045);
    AddPasswordEdit(grid, 1, QString::fromUtf8("&R.确认只读权限密码:"), 1057);
    layout->addLayout(grid);
    layout->addWidget(new QLabel(QString::fromUtf8("密码只有在文件存过一次盘后才生效；忘记密码的报表将再也无法打开。")));
    layout->addLayout(MakeDialogButtons(this, QString::fromUtf8("&S.确定"), QString::fromUtf8("&X.取消")));
}

CReportPasswordConfirmDlg::~CReportPasswordConfirmDlg() = default;

bool CReportPasswordConfirmDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    // Only the passwords being replaced can be repeated here; the focus below goes to the first
    // edit that is enabled.
    GetDlgItem(1045)->setEnabled(!m_strWrite.isEmpty());
    GetDlgItem(1057)->setEnabled(!m_strRead.isEmpty());
    m_bEnterMovesFocus = false;
    (m_strWrite.isEmpty() ? GetDlgItem(1057) : GetDlgItem(1045))->setFocus();
    return true;
}

bool CReportPasswordConfirmDlg::CheckData()
{
    // Letter case is ignored, so "Abc1" is confirmed by "aBC1"; the text from the first dialog is
    // the one used. A disabled edit stays empty and so equals its empty expectation.
    if (Item<QLineEdit>(1045)->text().compare(m_strWrite, Qt::CaseInsensitive) != 0)
        return FailAt(1045, QString::fromUtf8("确认的修改密码与先前输入的不一致！"));
    if (Item<QLineEdit>(1057)->text().compare(m_strRead, Qt::CaseInsensitive) != 0)
        return FailAt(1057, QString::fromUtf8("确认的只读密码与先前输入的不一致！"));
    return true;
}

bool RunReportPasswordCommand(CKxbbDoc* doc, QWidget* parent)
{
    // Nothing is offered without a document, for a sheet without rows or columns, or while editing
    // is locked.
    if (!doc || doc->sheet.nRowNum <= 0 || doc->sheet.nColNum <= 0 || doc->IsEditLocked())
        return false;
    // Only the presence of each stored password is passed on, not its content.
    CReportPasswordSetDlg dlg(doc->sheet.sNa, !doc->sheet.sReadPsd.isEmpty(), !doc->sheet.sWritePsd.isEmpty(), parent);
    if (dlg.DoModal() != IDOK)
        return false;
    return doc->ApplyPasswords(dlg.m_newWrite, dlg.m_newRead);
}

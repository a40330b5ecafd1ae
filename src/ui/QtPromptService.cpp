/*
 * Asks the user through Qt dialogs and turns the result into the plain values of the prompt
 * interface. Each question hangs on the window PromptParent finds, and a message box carries its
 * answer numbers in the object names of its buttons. File questions pass through StartPath first.
 * The default caption and the folder callback are shared by all instances, while the busy count
 * and the progress window belong to one. BeginBusy pairs with EndBusy, and BeginProgress comes
 * before SetProgress and EndProgress.
 */
#include "QtPromptService.h"

#include "ChooseOptionDlg.h"
#include "KxApp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

namespace {

// A modal window goes first because it blocks the others, and a question parented elsewhere could
// open behind it. With neither a modal nor an active window, as when another program has the
// focus, the main window is used.
QWidget* PromptParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return KxApp().GetMainWnd();
}

// The standard button gives Qt the role and lets the box be searched for Cancel or Ok; the id is
// the number MessageBox returns, and the text replaces Qt's own label.
struct PromptButtonSpec
{
    QMessageBox::StandardButton button;
    int id;
    const char* text;
};

} // namespace

CQtPromptService::CQtPromptService() = default;

CQtPromptService::~CQtPromptService()
{
    // The pointer is already null when the parent window destroyed the dialog first.
    delete m_progress.data();
}

namespace {
QString& ProductCaption()
{
    static QString caption;
    return caption;
}
} // namespace

// A callback rather than a string, so the folder is asked for at each file dialog and may change
// while the program runs.
static std::function<QString()>& DefaultFolder()
{
    static std::function<QString()> folder;
    return folder;
}

void CQtPromptService::SetDefaultFolder(std::function<QString()> folder)
{
    DefaultFolder() = std::move(folder);
}

// With the folder "D:/data", an empty path becomes "D:/data", "a.jpg" becomes "D:/data/a.jpg", and
// "sub/a.jpg" or a full path stays as it is. When no folder is set, or it does not exist, the
// caller's path is used unchanged.
QString CQtPromptService::StartPath(const QString& path)
{
    const QString folder = DefaultFolder() ? DefaultFolder()() : QString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return path;
    if (path.isEmpty())
        return folder;
    if (QFileInfo(path).isRelative() && !path.contains(u'/') && !path.contains(u'\\'))
        return folder + u'/' + path;
    return path;
}

void CQtPromptService::SetDefaultCaption(const QString& caption)
{
    ProductCaption() = caption;
}

QString CQtPromptService::DefaultCaption()
{
    if (!ProductCaption().isEmpty())
        return ProductCaption();
    const QString name = QApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("Tavq") : name;
}

QMessageBox* CQtPromptService::CreateMessageBox(const QString& text, const QString& caption, unsigned type, QWidget* parent)
{
    auto* box = new QMessageBox(parent);
    box->setWindowTitle(caption.isEmpty() ? DefaultCaption() : caption);
    box->setText(text);
    // Plain text keeps Qt from reading a message with tags in it as markup.
    box->setTextFormat(Qt::PlainText);

    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: box->setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box->setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box->setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box->setIcon(QMessageBox::Information); break;
    default: box->setIcon(QMessageBox::NoIcon); break;
    }

    static const PromptButtonSpec ok{QMessageBox::Ok, IDOK, "确定"};
    static const PromptButtonSpec cancel{QMessageBox::Cancel, IDCANCEL, "取消"};
    static const PromptButtonSpec abort{QMessageBox::Abort, IDABORT, "中止(&A)"};
    static const PromptButtonSpec retry{QMessageBox::Retry, IDRETRY, "重试(&R)"};
    static const PromptButtonSpec ignore{QMessageBox::Ignore, IDIGNORE, "忽略(&I)"};
    static const PromptButtonSpec yes{QMessageBox::Yes, IDYES, "是(&Y)"};
    static const PromptButtonSpec no{QMessageBox::No, IDNO, "否(&N)"};
    QList<PromptButtonSpec> buttons;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {ok, cancel}; break;
    case MB_ABORTRETRYIGNORE: buttons = {abort, retry, ignore}; break;
    case MB_YESNOCANCEL: buttons = {yes, no, cancel}; break;
    case MB_YESNO: buttons = {yes, no}; break;
    case MB_RETRYCANCEL: buttons = {retry, cancel}; break;
    default: buttons = {ok}; break;
    }
    // MB_DEFBUTTON2 is 0x100, so the shift gives index 1, the No button of a Yes/No box. An index
    // past the last button falls back to the first.
    const int def = int((type & MB_DEFMASK) >> 8);
    for (int i = 0; i < buttons.size(); ++i) {
        QPushButton* b = box->addButton(buttons[i].button);
        b->setText(QString::fromUtf8(buttons[i].text));
        b->setObjectName(QString::number(buttons[i].id));
        if (i == def || (def >= buttons.size() && i == 0))
            box->setDefaultButton(b);
    }
    // Esc answers Cancel where there is one, and OK in a box that has only OK.
    if (box->button(QMessageBox::Cancel))
        box->setEscapeButton(QMessageBox::Cancel);
    else if (buttons.size() == 1)
        box->setEscapeButton(QMessageBox::Ok);
    return box;
}

int CQtPromptService::MessageBox(const QString& text, const QString& caption, unsigned type)
{
    QMessageBox* box = CreateMessageBox(text, caption, type, PromptParent());
    // A busy cursor must not hide the question from the user.
    const bool busy = m_busy > 0;
    // Override cursors form a stack: one arrow on top covers any number of nested waits, and
    // taking it off brings the wait cursor back.
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    box->exec();
    if (busy)
        QApplication::restoreOverrideCursor();
    // This answer stands only if the box closes without a clicked button and has no Cancel button.
    int answer = KxDefaultAnswer(type & ~MB_DEFMASK);
    if (QAbstractButton* clicked = box->clickedButton()) {
        bool ok = false;
        const int id = clicked->objectName().toInt(&ok);
        if (ok)
            answer = id;
    } else if (box->button(QMessageBox::Cancel)) {
        answer = IDCANCEL;
    }
    delete box;
    return answer;
}

int CQtPromptService::ChooseItem(const QStringList& choices, const QString& caption, const QString& label, int preselected)
{
    // The label stands before the list, followed by "：".
    QString shown = label;
    if (!shown.isEmpty() && !shown.endsWith(QString::fromUtf8("：")))
        shown += QString::fromUtf8("：");
    return CChooseOptionDlg::Run(choices, caption, shown, preselected, PromptParent());
}

// `value` is both the starting text and the result; it is written only on OK, so after a cancel
// the caller still holds what it passed in.
bool CQtPromptService::AskText(const QString& caption, const QString& label, QString& value, bool password)
{
    QInputDialog dlg(PromptParent());
    dlg.setWindowTitle(caption.isEmpty() ? DefaultCaption() : caption);
    dlg.setLabelText(label);
    dlg.setTextValue(value);
    dlg.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    dlg.setOkButtonText(QString::fromUtf8("确定"));
    dlg.setCancelButtonText(QString::fromUtf8("取消"));
    if (dlg.exec() != QDialog::Accepted)
        return false;
    value = dlg.textValue();
    return true;
}

QString CQtPromptService::AskOpenFile(const QString& caption, const QString& dir, const QString& filter)
{
    return QFileDialog::getOpenFileName(PromptParent(), caption, StartPath(dir), filter);
}

QString CQtPromptService::AskSaveFile(const QString& caption, const QString& path, const QString& filter)
{
    return QFileDialog::getSaveFileName(PromptParent(), caption, StartPath(path), filter);
}

QString CQtPromptService::AskFolder(const QString& caption, const QString& dir)
{
    return QFileDialog::getExistingDirectory(PromptParent(), caption, StartPath(dir));
}

void CQtPromptService::BeginBusy()
{
    ++m_busy;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CQtPromptService::EndBusy()
{
    // An EndBusy without its BeginBusy would otherwise take off a cursor that someone else set.
    if (m_busy <= 0)
        return;
    --m_busy;
    QApplication::restoreOverrideCursor();
}

void CQtPromptService::BeginProgress(const QString& title, int maximum)
{
    // The old dialog goes first, or PromptParent could pick it, being application-modal, as the
    // parent of the new one.
    delete m_progress.data();
    auto* dlg = new QProgressDialog(PromptParent());
    dlg->setWindowTitle(title.isEmpty() ? DefaultCaption() : title);
    dlg->setLabelText(title);
    dlg->setCancelButtonText(QString::fromUtf8("停止"));
    dlg->setRange(0, qMax(0, maximum));
    dlg->setMinimumDuration(0);
    // Reaching the maximum neither hides nor resets the window, so it can still show texts until
    // EndProgress.
    dlg->setAutoClose(false);
    dlg->setAutoReset(false);
    dlg->setWindowModality(Qt::ApplicationModal);
    dlg->setValue(0);
    m_progress = dlg;
}

// Gives false once the user pressed the stop button; the job must check this and end itself. With
// no window open it gives true, so a job without a progress window runs on.
bool CQtPromptService::SetProgress(int value, const QString& text)
{
    if (!m_progress)
        return true;
    if (!text.isEmpty())
        m_progress->setLabelText(text);
    m_progress->setValue(value);
    QCoreApplication::processEvents();
    return !m_progress->wasCanceled();
}

void CQtPromptService::EndProgress()
{
    delete m_progress.data();
}

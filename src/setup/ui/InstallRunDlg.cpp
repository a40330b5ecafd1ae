/*
 * Shows the installer's full-screen window and the small progress window, and drives the
 * installation from a timer. Once shown, the main window runs the wizard; a finished wizard builds
 * the queue from the folders kept in the application object and starts the timer. Each tick steps
 * the queue and copies its texts and sizes to the progress window. A cancel there is passed to the
 * queue as a request, and the ticks go on until the queue reports its end. OnInstallEnd() is the
 * common exit, for an abandoned wizard too.
 */
#include "InstallRunDlg.h"

#include "InstallQueue.h"
#include "KxLayout.h"
#include "KxPrompt.h"
#include "SetupApp.h"
#include "SetupSheet.h"
#include "SetupTasks.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QColor kRunBlue(0, 0, 128);

} // namespace

CInstallProgressDlg::CInstallProgressDlg(QWidget* parent)
    : QDialog(parent, Qt::Tool)
{
    KxSetControlId(this, 111);
    setWindowTitle(QStringLiteral("岚衡泰软件安装程序_正在安装"));
    auto* layout = new QVBoxLayout(this);
    m_source = new QLabel(this);
    m_target = new QLabel(this);
    KxSetControlId(m_source, 1008);
    KxSetControlId(m_target, 1009);
    layout->addWidget(m_source);
    layout->addWidget(new QLabel(QStringLiteral("==>>"), this));
    layout->addWidget(m_target);
    m_bar = new QWidget(this);
    m_bar->setMinimumHeight(26);
    KxSetControlId(m_bar, 1012);
    // The bar is a plain QWidget; eventFilter() catches its paint events and draws it, which saves
    // a class of its own.
    m_bar->installEventFilter(this);
    layout->addWidget(m_bar);
    m_cancel = new QPushButton(QStringLiteral("取消(&X)"), this);
    KxSetControlId(m_cancel, 2);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_cancel);
    layout->addLayout(row);
    connect(m_cancel, &QPushButton::clicked, this, &CInstallProgressDlg::reject);
    resize(420, 170);
}

void CInstallProgressDlg::PlaceBottomRight()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.right() - frameGeometry().width(), area.bottom() - frameGeometry().height());
    }
}

// QDialog also sends Esc and the closing of the window here. The base method is not called, so the
// window stays until OnInstallEnd() hides it.
void CInstallProgressDlg::reject()
{
    // The window stays; the run undoes what it did.
    m_cancelled = true;
    m_cancel->setEnabled(false);
    emit cancelRequested();
}

void CInstallProgressDlg::SetTexts(const QString& source, const QString& target)
{
    m_source->setText(source);
    m_target->setText(target);
}

void CInstallProgressDlg::DrawProgress(qint64 totalKB, qint64 doneKB)
{
    // Without a total there is nothing to divide by; the last values stay shown.
    if (totalKB == 0)
        return;
    m_total = totalKB;
    m_done = doneKB;
    // 50 KB done of 200 KB gives 50 * 100 / 200 = 25.
    m_percent = int(doneKB * 100 / totalKB);
    m_bar->update();
}

bool CInstallProgressDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Until DrawProgress() has brought a total above zero, the bar paints as an ordinary widget.
    if (watched == m_bar && event->type() == QEvent::Paint && m_total > 0) {
        QPainter p(m_bar);
        const QRect r = m_bar->rect().adjusted(2, 2, -2, -2);
        // The widening to 64 bits keeps width times kilobytes from overflowing. In a bar 104
        // pixels wide the inner part is 100, from 2 to 101; with 30 of 120 KB done the split is 2
        // + 25 = 27, so 25 pixels are filled and 75 remain.
        const int split = r.left() + int(qint64(r.width()) * m_done / m_total);
        const QString text = QStringLiteral("%1％").arg(m_done * 100 / m_total);
        const QRect done(r.left(), r.top(), split - r.left(), r.height());
        const QRect rest(split, r.top(), r.right() - split + 1, r.height());
        const QPoint at(r.left() + r.width() / 2 - 16, r.top() + 5 + p.fontMetrics().ascent());
        const QColor window = palette().color(QPalette::Window);
        const QColor text2 = palette().color(QPalette::WindowText);
        // The text over the done part shows inverted.
        p.fillRect(done, kRunBlue);
        // The same text is drawn twice at the same point, each time clipped to one part, so a
        // digit lying across the split changes colour in the middle.
        p.setClipRect(done);
        p.setPen(window);
        p.drawText(at, text);
        p.setClipRect(rest);
        p.fillRect(rest, window);
        p.setPen(text2);
        p.drawText(at, text);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

CInstallRunDlg::CInstallRunDlg(CSetupApp& app, QWidget* parent)
    : QDialog(parent)
    , m_app(app)
{
    KxSetControlId(this, 110);
    setWindowTitle(QStringLiteral("岚衡泰软件安装程序"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kRunBlue);
    setPalette(pal);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    const QStringList titles = {QStringLiteral("岚衡泰软件"), QStringLiteral("版权协议"), QStringLiteral("选择安装项目"),
                                QStringLiteral("选择安装位置"), QStringLiteral("正在安装")};
    for (int i = 0; i < titles.size(); ++i) {
        auto* picture = new QLabel(titles[i], this);
        picture->setAlignment(Qt::AlignCenter);
        picture->setStyleSheet(QStringLiteral("color:white;font-size:40px;"));
        KxSetControlId(picture, 1000 + i);
        picture->hide();
        layout->addWidget(picture, 1);
        m_pictures.append(picture);
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());
    m_progress = new CInstallProgressDlg(this);
    m_progress->hide();
    // The queue is made only after the wizard, hence the test. Cancel() is just a request; the
    // timer must keep running for the undoing.
    connect(m_progress, &CInstallProgressDlg::cancelRequested, this, [this] {
        if (m_queue)
            m_queue->Cancel();
    });
}

// Defined here and not in the header, as the unique_ptr needs the complete CInstallQueue to delete
// it.
CInstallRunDlg::~CInstallRunDlg() = default;

// A number outside the list, such as -1, hides all the pictures.
void CInstallRunDlg::ShowPicture(int n)
{
    for (int i = 0; i < m_pictures.size(); ++i)
        m_pictures[i]->setVisible(i == n);
    m_shown = n;
}

void CInstallRunDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_started) {
        m_started = true;
        // The wizard runs its own event loop, so it is started from the event loop after this show
        // event has returned. m_started keeps a later show from starting it again.
        QTimer::singleShot(0, this, &CInstallRunDlg::OnStartWizard);
    }
}

void CInstallRunDlg::OnStartWizard()
{
    CSetupSheet sheet(m_app, this, this);
    if (sheet.exec() != ID_WIZFINISH) {
        OnInstallEnd();
        return;
    }
    m_progress->show();
    // The frame's size is counted in frameGeometry() only once the window is shown, so the placing
    // follows show().
    m_progress->PlaceBottomRight();
    ShowPicture(4);
    RunInstall();
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &CInstallRunDlg::OnTimer);
    m_timer->start(m_interval);
}

void CInstallRunDlg::RunInstall()
{
    // The folders are taken from the application object at this moment, so the wizard must have
    // stored its choices before.
    m_queue = std::make_unique<CInstallQueue>(m_app.m_catalogue, m_app.m_programFolder, m_app.m_dataFolder);
    if (!m_uninstallerSource.isEmpty())
        m_queue->SetUninstallerSource(m_uninstallerSource);
    m_queue->SetYear(m_year);
    m_queue->RunInstall();
}

void CInstallRunDlg::OnTimer()
{
    if (!m_queue)
        return;
    // The texts and sizes are read after the step, so they show the state that this tick has led
    // to.
    const CInstallQueue::State state = m_queue->Step();
    m_progress->SetTexts(m_queue->CurrentSource(), m_queue->CurrentTarget());
    m_progress->DrawProgress(m_queue->TotalKB(), m_queue->DoneKB());
    if (state == CInstallQueue::State::Ended)
        OnInstallEnd();
}

void CInstallRunDlg::OnInstallEnd()
{
    // There is no timer when the wizard was abandoned. Otherwise it stops first, so that no tick
    // steps the queue again while the message below is open.
    if (m_timer)
        m_timer->stop();
    m_progress->hide();
    // No queue, or an EndRun() that returns false, counts as not installed.
    m_installed = m_queue && m_queue->EndRun();
    if (m_installed) {
        CSetupTasks(m_app.m_catalogue)
            .FinishInstall(m_app.m_programFolder, m_app.m_dataFolder, &m_queue->Manifest(), m_queue->HasDownloader());
        QString text = QStringLiteral("软件安装完毕！");
        if (!m_queue->KeptDataFiles().isEmpty())
            text += QStringLiteral("\n\n下列数据文件已经存在，没有用范例数据文件替换：\n")
                    + m_queue->KeptDataFiles().join(QLatin1Char('\n'));
        KxMessageBox(text, MB_OK | MB_ICONINFORMATION);
    } else {
        KxMessageBox(QStringLiteral("软件没有被安装在您的计算机上！"), MB_OK | MB_ICONINFORMATION);
    }
    emit installEnded(m_installed);
    // done() is called directly because accept() and reject() of this window do nothing. It ends
    // the exec() in CSetupApp::Run().
    done(m_installed ? QDialog::Accepted : QDialog::Rejected);
}

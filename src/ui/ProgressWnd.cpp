/*
 * Drives a small progress dialog for a job that runs on the GUI thread. Create builds it hidden,
 * Show and StepIt let Qt repaint between records, and without Create, or once the parent has
 * destroyed the window, the other calls do nothing.
 */
#include "ProgressWnd.h"

#include "KxApp.h"

#include <QCoreApplication>
#include <QDialog>
#include <QProgressBar>
#include <QVBoxLayout>

CProgressWnd::CProgressWnd() = default;

CProgressWnd::~CProgressWnd()
{
    delete m_window.data();
}

bool CProgressWnd::Create(int steps, QWidget* parent, const QString& title)
{
    delete m_window.data();
    auto* window = new QDialog(parent ? parent : KxApp().GetMainWnd(), Qt::Dialog);
    window->setModal(false);
    window->setWindowTitle(title.isEmpty() ? QString::fromUtf8("请稍候") : title);
    auto* bar = new QProgressBar(window);
    bar->setRange(0, qMax(0, steps));
    bar->setValue(0);
    bar->setMinimumWidth(300);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(bar);
    m_window = window;
    m_bar = bar;
    return true;
}

void CProgressWnd::Show()
{
    if (!m_window)
        return;
    m_window->show();
    // User input stays queued here and in StepIt, so a click cannot start another command in the
    // middle of the job.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CProgressWnd::StepIt()
{
    if (!m_bar)
        return;
    m_bar->setValue(qMin(m_bar->maximum(), m_bar->value() + 1));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CProgressWnd::Hide()
{
    if (m_window)
        m_window->hide();
}

int CProgressWnd::GetPos() const
{
    return m_bar ? m_bar->value() : 0;
}

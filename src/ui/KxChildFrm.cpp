#include "KxChildFrm.h"

#include "KxApp.h"
#include "KxCommandEvent.h"
#include "KxIcons.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

CKxChildFrm::CKxChildFrm(QWidget* parent) : QMainWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

CKxChildFrm::~CKxChildFrm() = default;

void CKxChildFrm::GetButtonText(int id, bool& hide, QString& text) const
{
    Q_UNUSED(id);
    hide = false;
    text.clear();
}

QToolBar* CKxChildFrm::CreateToolBar(const QList<int>& commands, const QString& title)
{
    delete m_toolBar;
    m_toolBar = addToolBar(title);
    m_toolBar->setIconSize(QSize(16, 15));
    m_toolBar->setStyleSheet(QStringLiteral("QToolButton { max-width: 200px; min-height: 22px; }"));
    for (int id : commands) {
        if (id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        bool hide = false;
        QString text;
        GetButtonText(id, hide, text);
        if (hide)
            continue;
        QAction* action = m_toolBar->addAction(KxLoadIcon(id), text);
        action->setData(id);
        if (!text.isEmpty()) {
            if (auto* button = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(action)))
                button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        }
        connect(action, &QAction::triggered, this, [this, id] { KxSendCommand(this, id); });
    }
    return m_toolBar;
}

void CKxChildFrm::ShowFrame()
{
    auto* main = qobject_cast<QMainWindow*>(KxApp().GetMainWnd());
    auto* area = main && main != this ? qobject_cast<QMdiArea*>(main->centralWidget()) : nullptr;
    if (!area || parentWidget()) {
        show();
        return;
    }
    QMdiSubWindow* sub = area->addSubWindow(this);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // A frame closed by its document leaves no empty child window behind.
    QPointer<QMdiSubWindow> guard(sub);
    connect(this, &QObject::destroyed, area, [guard] {
        if (guard)
            guard->deleteLater();
    });
    // Sized to its content, as far as the client area holds it; the tool bar folds the buttons
    // that do not fit, so the width is the central widget's.
    QSize content = sizeHint();
    if (QWidget* central = centralWidget(); central && central->sizeHint().isValid())
        content.setWidth(central->sizeHint().width());
    const QSize decoration = sub->sizeHint() - sizeHint();
    sub->resize((content + decoration).boundedTo(area->viewport()->size()));
    sub->show();
    area->setActiveSubWindow(sub);
}

bool CKxChildFrm::OnCommand(int id)
{
    if (KxSendCommand(GetActiveView(), id))
        return true;
    QWidget* main = KxApp().GetMainWnd();
    return main && main != this && KxSendCommand(main, id);
}

bool CKxChildFrm::event(QEvent* e)
{
    return KxDispatchCommand(e, [this](int id) { return OnCommand(id); }) || QMainWindow::event(e);
}

void CKxChildFrm::closeEvent(QCloseEvent* e)
{
    QMainWindow::closeEvent(e);
    // A child window of the MDI area goes with its frame, at once for the area's list.
    if (e->isAccepted())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
            sub->hide();
            sub->deleteLater();
        }
    // Queued: the main window looks at its document windows once this one is gone.
    if (e->isAccepted())
        KxPostCommand(KxApp().GetMainWnd(), ID_KX_CHILD_CLOSED);
}

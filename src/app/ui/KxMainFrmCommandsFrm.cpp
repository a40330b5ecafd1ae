// The main window's own commands and its document windows.

#include "KxMainFrm.h"

#include "FunctionBoxBar.h"
#include "KxApp.h"
#include "KxChildFrm.h"
#include "KxCommandEvent.h"
#include "RecentItems.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QToolBar>

// Each event is offered to OnFrameCommand first. Whatever it does not handle, including a command
// that RunCommand turns down, goes on to QMainWindow.
bool CKxMainFrm::event(QEvent* e)
{
    return KxDispatchCommand(e, [this](int id) { return OnFrameCommand(id); }) || QMainWindow::event(e);
}

bool CKxMainFrm::OnFrameCommand(int id)
{
    const int recent = KxApp().m_nRecentMenuCount;
    // Recent items form a range as long as the configured count, so they are tested ahead of the
    // switch. With a count of 5, ids 43140 to 43144 open items 0 to 4.
    if (id >= 43140 && id < 43140 + recent) {
        FunctionTree()->OpenRecentItem(id - 43140);
        return true;
    }
    switch (id) {
    case ID_KX_CHILD_CLOSED:
        OnDocumentClosed();
        return true;
    case ID_KX_OPEN:
        return KxSendCommand(FunctionTree(), ID_KX_OPEN);
    case 43120:
        if (auto* bar = findChild<QToolBar*>())
            bar->setVisible(!bar->isVisible());
        return true;
    case 43121:
        statusBar()->setVisible(!statusBar()->isVisible());
        return true;
    case 43175:
        FunctionBox()->setVisible(!FunctionBox()->isVisible());
        return true;
    default:
        return RunCommand(id);
    }
}

QList<QWidget*> CKxMainFrm::DocumentWindows() const
{
    QList<QWidget*> windows;
    if (auto* area = qobject_cast<QMdiArea*>(centralWidget()))
        for (QMdiSubWindow* sub : area->subWindowList())
            if (sub->isVisible())
                windows.append(sub);
    // Document frames of their own are top-level windows outside the client area, so they are
    // looked up separately. Subwindows come first in the result, and OnDocumentClosed takes the
    // first entry.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<CKxChildFrm*>(w) && w->isVisible())
            windows.append(w);
    return windows;
}

void CKxMainFrm::OnDocumentClosed()
{
    auto* area = qobject_cast<QMdiArea*>(centralWidget());
    // The visibility test keeps a hidden window that is still the active one from counting as a
    // document in front.
    if (area && area->activeSubWindow() && area->activeSubWindow()->isVisible())
        return;
    if (auto* active = qobject_cast<CKxChildFrm*>(QApplication::activeWindow()); active && active->isVisible())
        return;
    const QList<QWidget*> windows = DocumentWindows();
    if (!windows.isEmpty()) {
        QWidget* next = windows.first();
        // A subwindow is activated through its area, a frame of its own as a normal window.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(next); sub && area)
            area->setActiveSubWindow(sub);
        else
            next->activateWindow();
        next->raise();
        return;
    }
    // Shown outright rather than toggled, because each bar may have been hidden by its command.
    statusBar()->show();
    if (auto* bar = findChild<QToolBar*>())
        bar->show();
    FunctionBox()->show();
    FunctionTree()->setFocus();
}

void CKxMainFrm::keyPressEvent(QKeyEvent* e)
{
    // Enter on the numeric pad arrives with KeypadModifier, so that modifier is let through as
    // well.
    if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            OnFrameCommand(ID_KX_OPEN);
            return;
        }
        if (e->key() == Qt::Key_Escape) {
            QTreeWidgetItem* item = FunctionTree()->currentItem();
            // A top-level item has no parent: Esc is then used up without moving the selection.
            if (item && item->parent())
                FunctionTree()->SelectItem(item->parent());
            return;
        }
    }
    QMainWindow::keyPressEvent(e);
}

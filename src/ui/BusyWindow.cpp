/*
 * Puts up a wait cursor and a small frameless dialog in the constructor and takes both down in the
 * destructor, so the object's scope is the length of the wait. Hide and Show act on the dialog
 * alone; the cursor stays.
 */
#include "BusyWindow.h"

#include "KxApp.h"
#include "KxLayout.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

CBusyWindow::CBusyWindow()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto* dlg = new QDialog(KxApp().GetMainWnd(), Qt::Dialog | Qt::FramelessWindowHint);
    KxSetControlId(dlg, 702);
    dlg->setAttribute(Qt::WA_DeleteOnClose, false);
    dlg->setModal(false);
    auto* picture = new QLabel(QString::fromUtf8("正在处理，请稍候……"), dlg);
    picture->setAlignment(Qt::AlignCenter);
    picture->setFrameShape(QFrame::Box);
    picture->setMargin(16);
    auto* layout = new QVBoxLayout(dlg);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(picture);
    dlg->adjustSize();
    m_dialog = dlg;
    Show();
}

CBusyWindow::~CBusyWindow()
{
    // The QPointer is null if the main window, as parent, has already destroyed the dialog;
    // deleting null does nothing.
    delete m_dialog.data();
    // Qt stacks override cursors, so this pairs with the one set in the constructor; with nested
    // objects the hourglass lasts until the outermost goes.
    QApplication::restoreOverrideCursor();
}

void CBusyWindow::Show()
{
    if (!m_dialog)
        return;
    const QWidget* owner = m_dialog->parentWidget();
    const QRect area = owner ? KxScreenRect(owner) : QGuiApplication::primaryScreen()->availableGeometry();
    // Half the dialog's size is taken off the centre: for a centre of (960, 540) and a dialog of
    // 200 by 60 the corner is (860, 510).
    m_dialog->move(area.center() - QPoint(m_dialog->width() / 2, m_dialog->height() / 2));
    m_dialog->show();
    // Painted now: the job that follows keeps the event loop from doing it.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CBusyWindow::Hide()
{
    if (m_dialog)
        m_dialog->hide();
}

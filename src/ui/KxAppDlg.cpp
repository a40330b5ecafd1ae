/*
 * Places a dialog before the base class initialises it and stores its place when it is accepted.
 * Both steps go through the application's placement store under the template number; without a
 * store, opening still checks that the dialog is on screen. Closing with another result leaves the
 * stored place as it was.
 */
#include "KxAppDlg.h"

#include "KxApp.h"
#include "KxDialogPlacement.h"

#include <QGuiApplication>
#include <QScreen>

CKxAppDlg::CKxAppDlg(int templateId, CKxDatabase* db, QWidget* parent, int iconId)
    : CKxVrkDlg(templateId, db, parent, iconId)
{
}

CKxAppDlg::~CKxAppDlg() = default;

bool CKxAppDlg::OnInitDialog()
{
    PlaceAtOpening();
    return CKxVrkDlg::OnInitDialog();
}

void CKxAppDlg::PlaceAtOpening()
{
    // The size must be settled first, as the checks and centring below use the frame's size.
    if (!testAttribute(Qt::WA_Resized))
        adjustSize();
    IKxDialogPlacement* store = KxApp().GetDialogPlacement();
    if (store) {
        if (m_nPlaceKind != 0)
            store->PlaceDialog(GetTemplateId(), this, m_nPlaceKind, m_bNoMainWindow, m_pPlaceReference);
        else
            store->RestoreWindowPos(GetTemplateId(), this);
    }
    // A place remembered on another screen layout must not leave the dialog out of reach.
    QScreen* screen = QGuiApplication::screenAt(frameGeometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect work = screen->availableGeometry();
    const QRect frame = frameGeometry();
    // Only the centre and top left corner must be inside, so a dialog hanging over the right or
    // bottom edge stays put.
    if (!work.contains(frame.center()) || !work.contains(frame.topLeft())) {
        const QRect around = parentWidget() ? parentWidget()->window()->frameGeometry() : work;
        QRect centred(QPoint(0, 0), frame.size());
        centred.moveCenter(work.intersects(around) ? around.center() : work.center());
        move(centred.topLeft());
    }
}

void CKxAppDlg::done(int result)
{
    if (result == IDOK) {
        if (IKxDialogPlacement* store = KxApp().GetDialogPlacement())
            store->SaveWindowPos(GetTemplateId(), this);
    }
    CKxVrkDlg::done(result);
}

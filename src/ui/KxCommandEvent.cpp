/*
 * Carries command numbers to windows as Qt events, either at once or through the event queue. The
 * accepted flag is the answer: it starts false, the receiver's dispatcher sets it from its
 * handler, and the immediate sender returns it.
 */
#include "KxCommandEvent.h"

#include <QCoreApplication>
#include <QPointer>

QEvent::Type CKxCommandEvent::EventType()
{
    // Registered once and kept, since each registration yields a new number and sender and
    // receiver must compare the same one.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

bool KxSendCommand(QObject* target, int id)
{
    if (!target)
        return false;
    CKxCommandEvent event(id);
    QCoreApplication::sendEvent(target, &event);
    return event.isAccepted();
}

void KxPostCommand(QObject* target, int id)
{
    // The event must be on the heap: the queue takes ownership and deletes it.
    if (target)
        QCoreApplication::postEvent(target, new CKxCommandEvent(id));
}

bool KxDispatchCommand(QEvent* e, const std::function<bool(int)>& handler)
{
    if (e->type() != CKxCommandEvent::EventType())
        return false;
    e->setAccepted(handler(static_cast<CKxCommandEvent*>(e)->Id()));
    // True says that the event was a command, even if the handler declined it; the accepted flag
    // tells that apart.
    return true;
}

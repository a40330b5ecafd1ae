#pragma once
// Command numbers that menus, buttons, keys, lists, trees, dialogs and frames share, and
// the event that carries one of them to the window that handles it.

#include <QEvent>

#include <functional>

class QObject;

enum KxCommandId : int {
    ID_KX_CALCULATOR = 43002,
    ID_KX_INTEREST_CALCULATOR = 43001,
    ID_KX_NEW = 43004,
    ID_KX_OPEN = 43005,
    ID_KX_MODIFY = 43006,
    ID_KX_DELETE = 43007,
    ID_KX_VIEW_LARGEICON = 43008,
    ID_KX_VIEW_SMALLICON = 43009,
    ID_KX_VIEW_LIST = 43010,
    ID_KX_VIEW_DETAILS = 43011,
    ID_KX_GO_UP = 43012,
    ID_KX_ENTER_LEVEL = 43013,
    ID_KX_INVERT_SELECTION = 43025,
    ID_KX_REFRESH = 43028,
    ID_KX_CLIPBOARD_CHANGED = 43031,
    ID_KX_FONT = 43032,
    ID_KX_BKCOLOR = 43033,
    ID_KX_TAX_CALCULATOR = 43039,
    ID_KX_CHILD_CLOSED = 43172,
    ID_KX_LIST_LOADED = 43180,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PAGE_SETUP = 57605,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_FIND = 57636,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_REPEAT = 57640,
    ID_EDIT_SELECT_ALL = 57642,
};

// A command sent to a window. The window's event() hands it to its command handler and
// accepts the event when the command was handled.
class CKxCommandEvent : public QEvent
{
public:
    explicit CKxCommandEvent(int id) : QEvent(EventType()), m_id(id) { setAccepted(false); }
    int Id() const { return m_id; }
    static QEvent::Type EventType();

private:
    int m_id;
};

// Sends command `id` to `target` at once; true when the target handled it.
bool KxSendCommand(QObject* target, int id);
// Queues command `id` for `target` (the target may be gone by then; nothing happens then).
void KxPostCommand(QObject* target, int id);
// For a window's event(): when `e` carries a command, hands its number to `handler`, accepts
// the event when the handler did, and returns true; false for any other event.
bool KxDispatchCommand(QEvent* e, const std::function<bool(int)>& handler);

/*
 * Holds the command handling that list and tree widgets have in common. Context menu choices and
 * command events both end in RunCommand, which asks whether the command applies before the
 * widget's own handler sees it; keys are merely translated into command numbers here. Copy and
 * paste use the same database and clipboard format, so a subclass that changes the format changes
 * both directions and the paste rule together.
 */
#include "KxCommandTarget.h"

#include "KxApp.h"
#include "KxCommandEvent.h"
#include "KxLook.h"
#include "KxMenus.h"

#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

CKxCommandTarget::~CKxCommandTarget() = default;

CKxDatabase* CKxCommandTarget::GetDatabase() const
{
    return m_pDatabase ? m_pDatabase : KxApp().GetDatabase();
}

bool CKxCommandTarget::RunCommand(int id)
{
    // Checked again at this point because a command may arrive without a menu, or after the state
    // has changed.
    if (!IsCommandEnabled(id))
        return false;
    return OnCommand(id);
}

void CKxCommandTarget::ShowContextMenu(const QPoint& globalPos)
{
    QMenu* menu = BuildContextMenu();
    if (!menu)
        return;
    QAction* chosen = menu->isEmpty() ? nullptr : menu->exec(globalPos);
    // The number is read before the menu is deleted, as the chosen action may go with it; the
    // command runs once the menu is gone.
    const int id = KxActionId(chosen);
    delete menu;
    if (id >= 0)
        RunCommand(id);
}

bool CKxCommandTarget::ReadClipboardRows(QStringList& rows, bool& cut, bool& sameFile, KxDatabasePtr& source)
{
    return KxReadClipboardRows(m_self, GetClipboardFormat(), GetDatabase(), rows, cut, sameFile, source);
}

bool CKxCommandTarget::ChooseFont(QFont& font)
{
    return KxFontDialog(m_self, font);
}

bool CKxCommandTarget::ChooseColor(QColor& color)
{
    return KxColorDialog(m_self, color);
}

bool CKxCommandTarget::OnCommonCommand(int id)
{
    switch (id) {
    case ID_KX_FONT: {
        QFont f = m_self->font();
        if (ChooseFont(f))
            KxSetLookFont(m_self, LookSettingsPath(), f);
        // A cancelled dialog still counts as handled; the look just stays unchanged.
        return true;
    }
    case ID_KX_BKCOLOR: {
        QColor c = m_self->palette().color(QPalette::Base);
        if (ChooseColor(c))
            KxSetLookBkColor(m_self, LookSettingsPath(), c);
        return true;
    }
    case ID_KX_CALCULATOR:
    case ID_KX_INTEREST_CALCULATOR:
    case ID_KX_TAX_CALCULATOR:
        // The answer comes from the main window: false when there is none or when it does not
        // accept the command.
        return KxSendCommand(KxApp().GetMainWnd(), id);
    default:
        return false;
    }
}

bool CKxCommandTarget::IsBaseCommandEnabled(int id, int selected, bool& known) const
{
    known = true;
    switch (id) {
    case ID_KX_OPEN:
    case ID_KX_MODIFY:
    case ID_KX_DELETE:
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
        return selected >= 1;
    case ID_EDIT_PASTE:
        // Looks at the format alone. Reading the rows or opening their data file can still fail
        // during the paste.
        return IsClipboardFormatAvailable(GetClipboardFormat());
    case ID_KX_FONT:
    case ID_KX_BKCOLOR:
        return true;
    case ID_KX_CALCULATOR:
    case ID_KX_INTEREST_CALCULATOR:
    case ID_KX_TAX_CALCULATOR:
        return KxApp().GetMainWnd() != nullptr;
    default:
        // Tells the caller to apply its own rule; the false returned with it does not mean that
        // the command is disabled.
        known = false;
        return false;
    }
}

int CKxCommandTarget::CommandForKey(const QKeyEvent* e, bool enterOpens)
{
    // The keypad flag is dropped so that Enter on the keypad works like Return. Other
    // combinations, such as Ctrl+Shift+C, give no command.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier) {
        switch (e->key()) {
        case Qt::Key_N: return ID_KX_NEW;
        case Qt::Key_O: return ID_KX_OPEN;
        case Qt::Key_M: return ID_KX_MODIFY;
        case Qt::Key_C: return ID_EDIT_COPY;
        case Qt::Key_X: return ID_EDIT_CUT;
        case Qt::Key_V: return ID_EDIT_PASTE;
        case Qt::Key_A: return ID_EDIT_SELECT_ALL;
        case Qt::Key_F: return ID_EDIT_FIND;
        default: return -1;
        }
    }
    if (mods != Qt::NoModifier)
        return -1;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return enterOpens ? ID_KX_OPEN : -1;
    case Qt::Key_F2: return ID_KX_MODIFY;
    case Qt::Key_Delete: return ID_KX_DELETE;
    case Qt::Key_F3: return ID_EDIT_REPEAT;
    case Qt::Key_F5: return ID_KX_REFRESH;
    default: return -1;
    }
}

bool CKxCommandTarget::DispatchCommandEvent(QEvent* e)
{
    return KxDispatchCommand(e, [this](int id) { return RunCommand(id); });
}

void CKxCommandTarget::PasteClipboardRows(const std::function<void(const QStringList&, bool, bool, CKxDatabase*)>& paste)
{
    QStringList rows;
    bool cut = false, sameFile = false;
    KxDatabasePtr source;
    if (!ReadClipboardRows(rows, cut, sameFile, source))
        return;
    // The callback takes sameFile before cut, the reverse of the reading call above. A database
    // opened as the source is closed when this method returns, so the callback must not keep the
    // pointer. Rows without an origin are pasted against the widget's own database.
    paste(rows, sameFile, cut, source ? source.get() : GetDatabase());
    // Emptied after the callback has used the rows, so a second paste cannot move them again.
    if (cut)
        KxEmptyClipboard();
}

bool CKxCommandTarget::PutRowsOnClipboard(const QStringList& rows, bool cut)
{
    return CopyLinesToClipboard(m_self, KxClipboardOriginOf(GetDatabase()), GetClipboardFormat(), rows, cut);
}

#pragma once
// Where the ledger's views put their own context-menu items.

#include "KxCommandEvent.h"

#include <QAction>
#include <QMenu>

// The item a view's own entries go before: the cut item; without one, the first item when
// `orFirst` is set, else none (the entries go at the end).
inline QAction* LedgerMenuAnchor(QMenu* menu, bool orFirst = false)
{
    for (QAction* a : menu->actions()) {
        if (a->data().toInt() == ID_EDIT_CUT)
            return a;
    }
    return orFirst && !menu->actions().isEmpty() ? menu->actions().first() : nullptr;
}

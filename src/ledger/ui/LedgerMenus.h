#pragma once
// Where the ledger's views put their own context-menu items.

#include "KxCommandEvent.h"

#include <QAction>
#include <QMenu>

#include <functional>
#include <initializer_list>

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

// One entry of a view's own context-menu items: id 0 is a separator; `checked` -1 gives no
// check mark, 0 or 1 a check mark in that state.
struct LedgerMenuItem
{
    int id;
    const char* text;
    int checked = -1;
};

// Puts the items before `before` (at the end without one), each enabled as `enabled` says and
// running `run` with its id when chosen, as long as `context` lives.
inline void InsertLedgerMenuItems(QMenu* menu, QAction* before, std::initializer_list<LedgerMenuItem> items,
                                  QObject* context, const std::function<bool(int)>& enabled,
                                  const std::function<void(int)>& run)
{
    for (const LedgerMenuItem& item : items) {
        auto* action = new QAction(menu);
        if (!item.id) {
            action->setSeparator(true);
        } else {
            action->setText(QString::fromUtf8(item.text));
            action->setData(item.id);
            action->setEnabled(enabled(item.id));
            if (item.checked >= 0) {
                action->setCheckable(true);
                action->setChecked(item.checked != 0);
            }
            const int id = item.id;
            QObject::connect(action, &QAction::triggered, context, [run, id] { run(id); });
        }
        menu->insertAction(before, action);
    }
}

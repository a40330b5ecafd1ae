#pragma once
// Pieces the ledger tool dialogs build alike: the command button row under a list, the
// confirm/cancel row of an editor, the "…" picker button, and a list reloaded with a row
// selected again.

#include "KxCommandEvent.h"
#include "KxLayout.h"
#include "KxListCtrl.h"
#include "KxMenus.h"
#include "KxPrompt.h"

#include <QHBoxLayout>
#include <QPushButton>

#include <functional>
#include <initializer_list>

struct LedgerDlgButton
{
    int id;
    const char16_t* text;
};

// Adds the buttons to the row, none of them a default button. Every button but the one
// numbered `plainId` (closing or confirming the dialog by itself) is handed to `connectCommand`.
// With `tabFocus` a click leaves the focus where it was.
inline void AddLedgerDlgButtons(QWidget* owner, QHBoxLayout* row, std::initializer_list<LedgerDlgButton> items,
                                int plainId, const std::function<void(QWidget*)>& connectCommand,
                                bool tabFocus = false)
{
    for (const LedgerDlgButton& item : items) {
        auto* button = new QPushButton(QString::fromUtf16(item.text), owner);
        KxSetControlId(button, item.id);
        button->setAutoDefault(false);
        if (tabFocus)
            button->setFocusPolicy(Qt::TabFocus);
        if (item.id != plainId)
            connectCommand(button);
        row->addWidget(button);
    }
}

// The "&S.确认" / "&X.取消" row that closes an editor, right aligned.
inline QHBoxLayout* MakeLedgerConfirmRow(QWidget* owner)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("&S.确认"), owner);
    KxSetControlId(ok, IDOK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&X.取消"), owner);
    KxSetControlId(cancel, IDCANCEL);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    return buttons;
}

// The narrow "…" button beside an edit that opens a chooser.
inline QPushButton* MakeLedgerPickButton(QWidget* parent, int id, const std::function<void(QWidget*)>& connectCommand)
{
    auto* button = new QPushButton(QStringLiteral("…"), parent);
    button->setAutoDefault(false);
    button->setFixedWidth(28);
    KxSetControlId(button, id);
    connectCommand(button);
    return button;
}

// Lists that cannot cut, copy or paste drop those items from their context menu.
inline void RemoveLedgerClipboardItems(QMenu* menu)
{
    KxRemoveMenuItem(menu, ID_EDIT_CUT);
    KxRemoveMenuItem(menu, ID_EDIT_COPY);
    KxRemoveMenuItem(menu, ID_EDIT_PASTE);
}

// Loads the rows again and selects `select`; when it is gone and `ordered` is set, the last row.
inline void ReloadLedgerList(CKxListCtrl* list, const QString& select, int ordered)
{
    list->LoadRows();
    if (list->GetRowCount() > 0 && list->FindAndSelect(select, ordered) < 0 && ordered)
        list->SelectRow(list->GetRowCount() - 1);
    emit list->rowsLoaded();
}

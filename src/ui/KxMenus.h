#pragma once
// The context menus of lists (300) and trees (302), and small operations on menus whose
// items carry command numbers.

#include <QString>

class QAction;
class QMenu;
class QWidget;

// A new menu with the items of menu `menuId`; null for an unknown number.
QMenu* KxLoadMenu(int menuId, QWidget* parent);
// The command number of an item, -1 for a separator or an item without one.
int KxActionId(const QAction* action);
QAction* KxFindMenuItem(const QMenu* menu, int id);
// Inserts an item before the item `beforeId` (-1 or not found: at the end).
QAction* KxInsertMenuItem(QMenu* menu, int beforeId, int id, const QString& text);
// Inserts a separator before the item `beforeId` (-1 or not found: at the end).
void KxInsertMenuSeparator(QMenu* menu, int beforeId);
bool KxRemoveMenuItem(QMenu* menu, int id);
// Removes separators at the start and the end and doubled ones.
void CleanMenuSeparators(QMenu* menu);
// Removes the view-mode items 43008 to 43011.
void RemoveViewModeItems(QMenu* menu);

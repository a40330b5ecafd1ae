#pragma once
// What the form catalogue needs of the function tree, the menus and the clipboard, given by
// the window layer (FormTreeCtrl.h), so that the catalogue and its commands stay free of
// windows. Items and trees are passed through as they come from the function box.

#include <QStringList>

#include <memory>

class CKxDatabase;
class CKxTreeCtrl;
class QMenu;
class QTreeWidgetItem;

class IKxFormTree
{
public:
    virtual ~IKxFormTree();

    // The parent of an item; null for a top item (a module's item).
    virtual QTreeWidgetItem* Parent(QTreeWidgetItem* item) = 0;
    virtual int ChildCount(QTreeWidgetItem* item) = 0;
    virtual QTreeWidgetItem* Child(QTreeWidgetItem* item, int index) = 0;
    // Appends an item with `text` and the image of icon `icon` (0: none) under `parent`.
    virtual QTreeWidgetItem* InsertItem(CKxTreeCtrl* tree, QTreeWidgetItem* parent, const QString& text, int icon) = 0;
    virtual void SetItemCheck(CKxTreeCtrl* tree, QTreeWidgetItem* item, int check) = 0;
    virtual int GetItemCheck(QTreeWidgetItem* item) = 0;
    virtual void SetRedraw(CKxTreeCtrl* tree, bool on) = 0;
    // The main window's function tree (null without one) and its selected item.
    virtual CKxTreeCtrl* FunctionTree() = 0;
    virtual QTreeWidgetItem* SelectedItem(CKxTreeCtrl* tree) = 0;
    virtual void SelectItem(CKxTreeCtrl* tree, QTreeWidgetItem* item) = 0;
    virtual void FocusFunctionTree() = 0;
    // Inserts a command before the item of command `before` (appended without one).
    virtual void InsertMenuCommand(QMenu* menu, int before, const QString& text, int command) = 0;
    // Removes the commands that the tree does not allow now.
    virtual void RemoveRejectedCommands(QMenu* menu, CKxTreeCtrl* tree) = 0;
    // The rows of the tree's clipboard in `format`: whether they were cut, whether they come from
    // `current`'s data file, and otherwise the source data file, opened. FALSE when the
    // clipboard holds no such rows or the source cannot be opened.
    virtual bool ReadClipboardRows(int format, const CKxDatabase* current, QStringList& rows, bool& cut,
                                   bool& sameFile, std::unique_ptr<CKxDatabase>& source) = 0;
};

// The installed bridge (null until the window layer installs one); returns the previous one.
IKxFormTree* KxFormTree();
IKxFormTree* SetKxFormTree(IKxFormTree* tree);

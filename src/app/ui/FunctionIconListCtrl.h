#pragma once
// The empty client area of the main window shows the functions of the function tree's current
// group as large icons, the current function selected: a second face of the tree. Opening a
// group's icon selects the group in the tree; opening a function opens it as the tree does;
// Escape goes one level up; the other commands act on the corresponding tree item. The list
// keeps the middle three quarters of the area each way; the rest takes its background.

#include "KxListCtrl.h"

class CFunctionBoxTree;
class CKxMainFrm;
class QTreeWidgetItem;

class CFunctionIconList : public CKxListCtrl
{
    Q_OBJECT

public:
    CFunctionIconList(CFunctionBoxTree* tree, QWidget* parent);

    // The tree item of the list's selection: the group (the tree's selected item when it has
    // children, else its parent), or with one row selected that row's child of the group.
    QTreeWidgetItem* GetTreeItem() const;
    // Rows from the tree's current group, the current function selected.
    void FillRows();
    // The group whose children the rows are; null: the top level.
    QTreeWidgetItem* Group() const;

    bool IsCommandAllowed(int id) const override;
    bool GetOwnSettingsKey(int& number, QString& caption) const override;
    int GetContextMenuId() const override { return 302; }
    void OnAdd() override;
    void OnOpen() override;
    void OnModify() override;
    void OnDelete() override;
    void Refresh() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool ForwardToTree(int command);
    CFunctionBoxTree* m_tree;
};

// Puts the icon list on the frame's client area and keeps it in step with the function tree.
void InstallFunctionIconList(CKxMainFrm* frame);
// The frame's icon list; null before it was installed.
CFunctionIconList* FunctionIconListOf(CKxMainFrm* frame);
// The list's place in a client area of that size: an eighth off each side.
QRect FunctionIconListRect(const QSize& client);

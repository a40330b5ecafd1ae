#pragma once
// The function box (docking bar 43175 "软件功能框") of the main window: a tree whose root is
// "软件功能" with one top item per enabled module, under which each module puts its functions.

#include "KxDataType.h"
#include "KxTreeCtrl.h"

#include <QDockWidget>

class CFunctionBoxTree : public CKxTreeCtrl, public IKxFunctionBox
{
    Q_OBJECT

public:
    explicit CFunctionBoxTree(QWidget* parent = nullptr);
    ~CFunctionBoxTree() override;

    // Root and every enabled module's top item with its functions; the top items stand in
    // the order of the enabled descriptors.
    void Rebuild();
    // The type number of the module an item belongs to; -1 for the root or none.
    int GetItemModule(QTreeWidgetItem* item = nullptr) const;
    QTreeWidgetItem* FindModuleItem(int type) const;
    QTreeWidgetItem* ClearModuleItem(int type, CKxTreeCtrl** tree) override;
    // Opens recent item `index` (the most used first): selects it and opens it.
    void OpenRecentItem(int index);
    // The selected item's path, kept as "DTTreeItem" for the next start.
    [[nodiscard]] bool SaveSelection() const;

    // Rights mode shows every module for the operator whose menu rights are edited.
    bool m_bRightsMode = false;
    QString m_strOperatorCode;

protected:
    void GetIconIds(QList<int>& ids) const override;
    // The item's module opens it; each opening counts one use.
    void Open() override;

private:
    QList<CKxDataType*> EnabledModules() const;
};

class CKxDTBox : public QDockWidget
{
    Q_OBJECT

public:
    explicit CKxDTBox(QWidget* parent = nullptr);
    CFunctionBoxTree* Tree() const { return m_tree; }

private:
    CFunctionBoxTree* m_tree;
};

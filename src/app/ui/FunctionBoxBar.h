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

    // ----- Commands and rights mode --------------------------------------------------------
    int GetClipboardFormat() const override;
    // The module of the item (the selected one when null); null for the root or none.
    CKxDataType* GetItemDataType(QTreeWidgetItem* item = nullptr) const;
    // Whether the check mark of `item` may be toggled now (rights mode only).
    bool CanToggleCheck(QTreeWidgetItem* item) const;
    // A check mark toggled in rights mode: the modules write the menu right, the log keeps it.
    void OnItemCheckChanged(QTreeWidgetItem* item, int granted);
    // Renames a module's top item (dialog 718); the name is kept per user.
    bool RenameModule(QTreeWidgetItem* item);
    // Rights mode on for the operator (empty: nobody chosen, the tree stays empty) or off;
    // the tree is built again.
    void SetRightsMode(bool on, const QString& operatorCode);
    void GoToParent();
    void Refill() override { Rebuild(); }

protected:
    void GetIconIds(QList<int>& ids) const override;
    int GetSettingsNumber() const override { return 1000; }
    bool CheckCommand(int id) const override;
    void AddContextMenuItems(QMenu* menu) override;
    QStringList CollectCopyItems() const override;
    void PasteItems(const QStringList& rows, bool sameFile, bool cut, CKxDatabase* source) override;
    void AddRecord() override;
    // The item's module opens it; each opening counts one use.
    void Open() override;
    void ModifySelected() override;
    void DeleteSelected() override;
    void Refresh() override;
    bool OnCommand(int id) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QList<CKxDataType*> EnabledModules() const;
    void OnItemChanged(QTreeWidgetItem* item);
    // Notes the check marks of `item` and those below it as the marks the user changes from.
    void RememberChecks(QTreeWidgetItem* item);
    void OnItemExpandedOrCollapsed(QTreeWidgetItem* item);
    // Keeps the check marks as they were; guards the marks set while filling.
    int m_nSettingChecks = 0;
    // Only a key or a click of the user toggles a right; marks set by code never do.
    int m_nUserInput = 0;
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

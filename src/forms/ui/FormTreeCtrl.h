#pragma once
// The function tree, menus and clipboard as the form catalogue reaches them (KxFormTree.h),
// on the suite's tree control.

#include "KxFormTree.h"

class CFormTreeCtrl : public IKxFormTree
{
public:
    QTreeWidgetItem* Parent(QTreeWidgetItem* item) override;
    int ChildCount(QTreeWidgetItem* item) override;
    QTreeWidgetItem* Child(QTreeWidgetItem* item, int index) override;
    QTreeWidgetItem* InsertItem(CKxTreeCtrl* tree, QTreeWidgetItem* parent, const QString& text, int icon) override;
    void SetItemCheck(CKxTreeCtrl* tree, QTreeWidgetItem* item, int check) override;
    int GetItemCheck(QTreeWidgetItem* item) override;
    void SetRedraw(CKxTreeCtrl* tree, bool on) override;
    CKxTreeCtrl* FunctionTree() override { return m_pFunctionTree; }
    QTreeWidgetItem* SelectedItem(CKxTreeCtrl* tree) override;
    void SelectItem(CKxTreeCtrl* tree, QTreeWidgetItem* item) override;
    void FocusFunctionTree() override;
    void InsertMenuCommand(QMenu* menu, int before, const QString& text, int command) override;
    void RemoveRejectedCommands(QMenu* menu, CKxTreeCtrl* tree) override;
    bool ReadClipboardRows(int format, const CKxDatabase* current, QStringList& rows, bool& cut, bool& sameFile,
                           std::unique_ptr<CKxDatabase>& source) override;

    // The main window's function tree.
    void SetFunctionTree(CKxTreeCtrl* tree) { m_pFunctionTree = tree; }

private:
    CKxTreeCtrl* m_pFunctionTree = nullptr;
};

// Start-up of the form windows, after InitFormLayer: installs the tree bridge (one for the
// program's life), the printer's paper set-up and the list printing, and returns the bridge,
// so the main window can give it its function tree.
CFormTreeCtrl* InitFormWindows();

#pragma once
// The tree view of a coded table: one item per record, nested by code, under one root item
// (the root record, or " caption" for the whole table). It runs the same editing commands as
// the list on the selected item. The fields point into the table dialog's companion object.

#include "KxTabView.h"
#include "KxTreeCtrl.h"


class CKxTabTree : public CKxTreeCtrl, public CKxTabView
{
    Q_OBJECT

public:
    explicit CKxTabTree(QWidget* parent = nullptr);
    ~CKxTabTree() override;

    int m_nFilling = 0;

    // The selected item's full code into the working record (its parent too); `hasChildren`
    // tells whether the item has child items. 1 when the code is not empty.
    int TakeSelection(int* hasChildren = nullptr);
    // Selects the item of the working record's code; whether that code is not empty.
    int RestoreSelection(int exact);
    void ShowSelectionLevel();
    int GetPublicPrivateCommand(QString* text = nullptr);
    QString GetRearrangeCommand();
    // The full code of an item: the code parts along its path.
    QString ItemCode(const QTreeWidgetItem* item) const;

    int GetClipboardFormat() const override;
    void GetIconIds(QList<int>& ids) const override;
    void AddContextMenuItems(QMenu* menu) override;
    bool CheckCommand(int id) const override;
    QStringList CollectCopyItems() const override;
    void PasteItems(const QStringList& rows, bool sameFile, bool cut, CKxDatabase* source) override;
    QString GetItemDisplayText(const QTreeWidgetItem* item) const override;
    int GetSettingsNumber() const override { return m_pSettings ? *m_pSettings : 0; }
    void Refill() override;
    void Refresh() override;
    void DeleteSelected() override;
    void AddRecord() override;
    void ModifySelected() override;
    void Open() override;

protected:
    bool OnCommand(int id) override;

private:
    void SwitchImage(QTreeWidgetItem* item, bool expanded);
};

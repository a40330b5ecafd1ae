#pragma once
// The tree control of the suite: derived trees give the item icons, fill the items and say
// what each command does. The base keeps the font and background colour under the tree's
// settings number, walks items by their texts and codes, shows the context menu (302) with
// only the commands the tree allows now, and moves items through the clipboard in the tree's
// private format together with the data file they come from.

#include "KxCommandTarget.h"

#include <QStringList>
#include <QTreeWidget>

class QMenu;

class CKxTreeCtrl : public QTreeWidget, public CKxCommandTarget
{
    Q_OBJECT

public:
    explicit CKxTreeCtrl(QWidget* parent = nullptr);
    ~CKxTreeCtrl() override;

    // Image list from GetIconIds, then the font and background colour saved under the
    // settings number.
    void Prepare();
    // The index of icon `iconId` among the tree's images, -1 when it has none.
    int GetImageIndex(int iconId) const;
    QTreeWidgetItem* InsertItem(const QString& text, int image = -1, QTreeWidgetItem* parent = nullptr);
    void SetItemImage(QTreeWidgetItem* item, int image);
    int GetItemImage(const QTreeWidgetItem* item) const;
    // Shows an item's check mark: 1 checked, 0 unchecked.
    void SetItemCheck(QTreeWidgetItem* item, int kind);
    int GetItemCheck(const QTreeWidgetItem* item) const;
    void DeleteAllItems() { clear(); }

    // The texts from the top item down to `item` (as GetItemDisplayText gives them).
    QStringList GetItemPath(const QTreeWidgetItem* item) const;
    // The path of the selected item; empty without one.
    QStringList GetSelectedPath() const;
    void GetSelectedPath(QStringList& path) const { path = GetSelectedPath(); }
    // Selects the item reached by matching `path` level by level from the top (as far as it
    // matches); null when not even the first level matches.
    QTreeWidgetItem* SelectPath(const QStringList& path);
    // Descends through the items whose codes begin the rest of `code`, expanding each; without
    // `exact`, where no item matches it goes on to the nearest item in code order. Selects the
    // item reached and sets `code` to the code of its path; null when nothing was reached.
    QTreeWidgetItem* SelectCode(QString& code, bool exact);
    void SelectItem(QTreeWidgetItem* item);

    // The base's own rules, then CheckCommand.
    bool IsCommandEnabled(int id) const override;
    // Menu 302 with the tree's own items, keeping only what applies.
    QMenu* BuildContextMenu() override;
    void CopyItems(bool cut);
    void OnEditPaste();

    // --- what derived trees give ----------------------------------------------------------
    virtual QString GetItemDisplayText(const QTreeWidgetItem* item) const;
    virtual void GetIconIds(QList<int>& ids) const { Q_UNUSED(ids); }
    // The number under which the tree keeps its font and colour (0: none).
    virtual int GetSettingsNumber() const { return 0; }
    virtual bool CheckCommand(int id) const { Q_UNUSED(id); return true; }
    virtual void AddContextMenuItems(QMenu* menu) { Q_UNUSED(menu); }
    virtual QStringList CollectCopyItems() const;
    virtual void PasteItems(const QStringList& rows, bool sameFile, bool cut, CKxDatabase* source);
    virtual void AddRecord() {}
    virtual void Open() {}
    virtual void ModifySelected() {}
    virtual void DeleteSelected() {}
    // Fills the items again (base: nothing).
    virtual void Refill() {}
    // Keeps the selected path, refills and selects the path again.
    virtual void Refresh();

protected:
    bool OnCommand(int id) override;
    QString LookSettingsPath() const override { return SettingsPath(); }
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    QString SettingsPath() const;

    QList<int> m_iconIds;
    QList<QIcon> m_icons;
};

// Deletes every child of `item`.
void DeleteTreeChildren(QTreeWidget* tree, QTreeWidgetItem* item);

#pragma once
// The module descriptor of a module with form documents. Its catalogue, an ordered list of
// entries, is rebuilt each time the function tree is filled: the entries the module adds in
// AddEntries, less those the operator may not see, merged with the copies of forms stored in
// KxFormList (grouped under generated headings 20000 + 100 × module + n), less empty groups.
// It answers the function box for its items: icons, clipboard lines (format 519), context
// menu, command states, New, Open, Delete, adding and pasting copies, and menu rights.
//
// The tree, menus and clipboard are reached through the bridge of KxFormTree.h.

#include "FormEntry.h"
#include "KxDataType.h"

#include <QList>
#include <QStringList>

#include <memory>

class CKxDocTemplate;
class CVrkDoc;

class CFormDataType : public CKxDataType
{
public:
    CFormDataType();
    ~CFormDataType() override;

    // ----- Registration ------------------------------------------------------------------
    // Adds the template to the application's list under this module, unless a template of the
    // same number is registered (then FALSE and the template is dropped).
    bool AddDocTemplate(std::unique_ptr<CKxDocTemplate> docTemplate);
    // Appends an entry (`templateNumber` -1: the key). A two-character right code gets the
    // module number in two digits in front.
    void AddFormEntry(int key, int templateNumber, int parentKey, bool isDocument, int form, const QString& name,
                      const QString& title, bool queryOnly, const QString& rightCode, int icon, bool deletable);

    // ----- Lookups over every form module ----------------------------------------------------
    static CKxDocTemplate* FindDocTemplate(int templateNumber);
    static bool FindFormEntry(CFormEntry& entry, int templateNumber, int form);
    static int CollectChildEntries(int parentKey, QList<CFormEntry>& entries);
    static int MaxFormNumber(int templateNumber);
    // The tree item of an entry; without `exact` the form 0 of the template stands in.
    static QTreeWidgetItem* FindFormEntryItem(int templateNumber, int form, bool exact);
    // The entry of a tree item of this module (null: the function tree's selected item).
    bool FindEntryForItem(CFormEntry& entry, QTreeWidgetItem* item = nullptr) const;

    // ----- The function box's operations -------------------------------------------------------
    void CollectItemIcons(QList<int>& icons) override;
    int GetClipboardFormat() override { return 519; }
    int GetClipboardLines(QStringList& lines, QTreeWidgetItem* item) override;
    void FillFunctionTree(CKxTreeCtrl* tree, QTreeWidgetItem* item) override;
    void AddTreeMenuItems(QMenu* menu, QTreeWidgetItem* item) override;
    bool OnUpdateTreeCommand(int command, QTreeWidgetItem* item) override;
    bool RouteTreeCommand(int command, int code, void* extra, void* handlerInfo, QTreeWidgetItem* item) override;
    bool NewTreeItem(QTreeWidgetItem* item) override { return OpenSelectedItem(0, item); }
    bool OpenTreeItem(QTreeWidgetItem* item) override { return OpenSelectedItem(1, item); }
    int DeleteTreeItem(QTreeWidgetItem* item) override { return DeleteStoredForm(item) ? 1 : 0; }
    void OnTreeItemChanged(CKxTreeCtrl* tree, QTreeWidgetItem* item, int checked) override;

    // ----- What modules give ----------------------------------------------------------------
    virtual bool IsEntryAvailable(int templateNumber);
    virtual void AddEntries() {}
    // The number of entries left at the top level.
    virtual int RebuildCatalogue();
    virtual void RunEntry(int key, int templateNumber);

    // ----- Steps and commands ---------------------------------------------------------------
    void ApplyRights();
    void MergeStoredForms();
    int PruneEmptyGroups(int parentKey);
    void InsertTreeItems(int parentKey, CKxTreeCtrl* tree, QTreeWidgetItem* parent);
    bool OpenSelectedItem(int open, QTreeWidgetItem* item);
    static CVrkDoc* OpenFormDocument(int templateNumber, int form, const QStringList& parameters);
    static CVrkDoc* OpenTemplateDocument(int key, int form, const QStringList& parameters);
    bool AddCopy(QTreeWidgetItem* item);
    bool PasteForms(QTreeWidgetItem* item);
    bool DeleteStoredForm(QTreeWidgetItem* item);
    // Rebuilds the module's branch of the function tree and selects the form's item there.
    void RefreshAndSelect(int templateNumber, int form);
    // Writes the edited operator's menu right of the item and those below it, and of the items
    // above it by their check marks; the administrator only, in one transaction.
    bool PropagateMenuRight(CKxTreeCtrl* tree, QTreeWidgetItem* item, int granted);

    const QList<CFormEntry>& GetEntries() const { return m_entries; }

protected:
    QList<CFormEntry> m_entries;
    // Where FillFunctionTree put the catalogue last.
    CKxTreeCtrl* m_pTree = nullptr;
    QTreeWidgetItem* m_pModuleItem = nullptr;

private:
    static QList<CFormDataType*> FormModules(bool enabledOnly);
    bool IsTopItem(QTreeWidgetItem* item) const;
    QTreeWidgetItem* ItemOrSelected(QTreeWidgetItem* item) const;
    QTreeWidgetItem* ItemOfEntry(int index) const;
    // A new form number of the template: above every catalogue entry and every stored form;
    // -1 when the stored forms cannot be read.
    static int NextFormNumber(int templateNumber, CKxDatabase* db);
    bool WriteMenuRights(QTreeWidgetItem* item, int granted, bool recursive, const QString& operatorCode);
};

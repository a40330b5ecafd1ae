#pragma once
// The dialog in which a user keeps the records of a coded table or picks some of them. It
// shows the table as a list (单级列表, 多级列表 or 助记码) and as a tree (树型) on three pages and
// edits a record in the record dialog. CTableViewTabs wires the table objects, the views and
// the record dialog together and remembers the page last chosen for each dialog template.
// Every code-list dialog of the suite derives from CKxTabDlg (template 760 in general).

#include "KxVrkDlg.h"

#include <functional>

class CKxTab;
class CKxTabDlg;
class CKxTabList;
class CKxTabModifyDlg;
class CKxTabTree;
class QTabBar;

class CTableViewTabs
{
public:
    CTableViewTabs();
    ~CTableViewTabs();
    CTableViewTabs(const CTableViewTabs&) = delete;
    CTableViewTabs& operator=(const CTableViewTabs&) = delete;

    CKxDatabase* m_pDatabase = nullptr;
    QTabBar* m_pPages = nullptr;
    CKxTabList* m_pList = nullptr;
    CKxTabTree* m_pTree = nullptr;
    CKxTab* m_pTable = nullptr;
    CKxTab* m_pRoot = nullptr;
    // The classes: a table object to copy the class from, and makers of the views (null: the
    // framework's own).
    const CKxTab* m_pTableClass = nullptr;
    std::function<CKxTabList*()> m_listClass;
    std::function<CKxTabTree*()> m_treeClass;
    CKxTabModifyDlg* m_pRecordDlg = nullptr;
    int m_nSelectMode = 0;
    int m_nViewMode = 2;
    int m_nCodeId = -1;
    int m_nParentId = -1;
    int m_nNameId = -1;
    int m_nUnitId = -1;
    int m_nVariant = 0;
    int m_nSettings = 0;
    int m_bShowCommands = 1;
    int m_nCodeFlags = 0;
    int m_nExtra = 0;
    int m_nOpeningBalance = 0;
    int m_nImportOption = 0;
    QString m_strMnemonic;

    // Reads the stored page, makes the views and the records, wires them. The record dialog
    // must be set.
    void CreateViews();
    void SetImportOption(int option);
    int TakeSelection(int* hasSubs = nullptr);
    int RestoreSelection();
    QWidget* GetCurrentView() const;
    void RefillCurrentView();
    void LayoutViews(CKxTabDlg* dlg);
    void PlaceParentEdit(CKxTabDlg* dlg);
    void SetUpOpeningBalance(CKxTabDlg* dlg);
    void InsertPages();

private:
    bool m_bCreated = false;
};

class CKxTabDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    // Selection mode: 0 keep, 1 pick one record without sub-records, 2 pick one, 3 pick some.
    // With `createViews` the views are made at once with the framework's classes; deriving
    // dialogs pass 0, set their classes and record dialog and call CreateViews themselves.
    CKxTabDlg(int selectMode, int templateId = 760, CKxDatabase* db = nullptr, int createViews = 1,
              QWidget* parent = nullptr, const CKxTab* tableClass = nullptr);
    ~CKxTabDlg() override;

    CTableViewTabs m_tabs;
    // Whether the unit selector is shown, and its fill mode.
    bool m_bUnitShown = false;
    int m_nUnitFillMode = 1;

    CKxTab* GetTable() const { return m_tabs.m_pTable; }
    CKxTab* GetRoot() const { return m_tabs.m_pRoot; }
    CKxTabList* GetList() const { return m_tabs.m_pList; }
    CKxTabTree* GetTree() const { return m_tabs.m_pTree; }

    QWidget* GetMainView() const override;
    void UpdateControlStates() override;
    virtual void BuildCommandButtons(QList<int>& commands, QList<int>& buttons) const;
    virtual void LayoutViews();
    virtual void RefillCurrentView();
    virtual void PlaceParentEdit();
    virtual void SetUpDialog();
    // Hooks of deriving dialogs: codes were put into the working record (or records are about
    // to be loaded); a record was added or modified in the record dialog.
    virtual void OnCodeTaken() {}
    virtual void OnRecordSaved() {}
    // Sends open (43005) to the current view.
    virtual void OpenSelected();

protected:
    bool DoDataExchange(bool save) override;
    bool OnInitDialog() override;
    bool OnEnterKey() override;
    void OnClipboardChanged() override;
    bool OnCommand(int id) override;
    void RefillUnitCombo() override;
    void GetCommandButtons(QList<int>& commands, QList<int>& buttons) const override;
    // The layout of template 760 (deriving templates build their own with the same numbers).
    void BuildTemplate760();

private:
    void OnPageChanged(int page);
    // The views hold the opener's selection only once they are filled.
    bool m_bViewsFilled = false;
    void OnSelectionChanged();
};

#pragma once
// The operators and their rights (dialog 710): the operators on the left, and for the one
// selected the function-rights tree (with the unit authorisations) or the menu-rights tree on
// the right. A check box written is a right granted or revoked at once; rights are copied
// from one operator to another, also between data files, through the clipboard. Operators
// are added and changed in dialog 711.

#include "KxTabDlg.h"
#include "KxTabModifyDlg.h"
#include "KxTreeCtrl.h"

#include <functional>

class CKxTabList;

class COperatorRightsTree : public CKxTreeCtrl
{
    Q_OBJECT

public:
    explicit COperatorRightsTree(QWidget* parent = nullptr);

    CKxTabList* m_pOperators = nullptr;
    QStringList m_moduleNumbers;
    QStringList m_moduleRights;

    // The product kind that rights copies carry (the application's; 0 without one).
    static void SetProductKindSource(std::function<int()> source);
    static int ProductKind();

    int GetClipboardFormat() const override { return 550; }
    void GetIconIds(QList<int>& ids) const override;
    void AddContextMenuItems(QMenu* menu) override;
    bool CheckCommand(int id) const override;
    QStringList CollectCopyItems() const override;
    void PasteItems(const QStringList& rows, bool sameFile, bool cut, CKxDatabase* source) override;
    void Refill() override;
    // Writes the right or unit authorisation that the item stands for.
    virtual void OnItemCheckChanged(QTreeWidgetItem* item, int state);

    // The one operator selected in the list; empty for none or several.
    QString SelectedOperator() const;

private:
    bool MayWriteRights() const;
    int m_nFilling = 0;
};

class CKxOprModifyDlg : public CKxTabModifyDlg
{
    Q_OBJECT

public:
    explicit CKxOprModifyDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
    bool InitForRecord() override;
    bool CheckAndSave() override;
};

class CKxOprDlg : public CKxTabDlg
{
    Q_OBJECT

public:
    explicit CKxOprDlg(int selectMode = 0, CKxDatabase* db = nullptr);
    ~CKxOprDlg() override;

    COperatorRightsTree* GetRightsTree() const { return m_pRights; }
    CKxTreeCtrl* GetMenuTree() const { return m_pMenus; }
    int m_nRightsPage = 0;
    QString m_strMenuOperator;

protected:
    bool OnInitDialog() override;
    void done(int result) override;

private:
    void ShowRightsPage(int page);
    void OnOperatorChanged();
    void ReloadLists();

    COperatorRightsTree* m_pRights = nullptr;
    CKxTreeCtrl* m_pMenus = nullptr;
};

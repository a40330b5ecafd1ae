#pragma once
// The cash-flow item window (form 791): the item tree on the left; on the right the links of
// the selected item and its sub-items, the entry of one link (side, account with auxiliary
// codes), the link buttons, the check, export and import of the items, and a help text.

#include "KxListCtrl.h"
#include "KxTabFormView.h"

#include <functional>

class CCshfFormView;
class CKxDatabase;
class CVoucherLine;
class QComboBox;
class QLineEdit;

// The link list: no clipboard or item commands; Delete with one selected row deletes the link.
class CCshfLinkList : public CKxListCtrl
{
    Q_OBJECT

public:
    explicit CCshfLinkList(CCshfFormView* view, QWidget* parent = nullptr);

protected:
    bool IsCommandAllowed(int id) const override;
    void OnDelete() override;
    void GetIconIds(QList<int>& ids) const override;

private:
    CCshfFormView* m_pView;
};

class CCshfFormView : public CKxTabFormView
{
    Q_OBJECT

public:
    // `openParams`: the opener's parameters, entry 0 the item to select (kept up to date).
    explicit CCshfFormView(CKxDatabase* db, QStringList* openParams = nullptr, QWidget* parent = nullptr);
    ~CCshfFormView() override;

    // The file dialog of the exchange file (tests put their own in): TRUE with the path.
    using FileAsker = std::function<bool(bool open, QString* path)>;
    static void SetFileAsker(FileAsker asker);

    CCshfLinkList* GetLinkList() const { return m_pLinks; }
    // The opener's parameters are about to go (their document closes): the view keeps its own
    // copy from here on.
    void DetachOpenParams();
    QString SelectedCode() const { return m_strCode; }

    void SaveEnteredLink(bool adding);
    void OnDeleteLink();
    void OnCheckLinks();
    void OnExportItems();
    void OnImportItems();
    void UpdateLinkPanel();
    // The items, from the tree: Insert adds under the selected item, F2 changes it, Delete
    // deletes it, through the item dialog and the table's rules.
    void AddItem();
    void ModifyItem();
    void DeleteItem();

protected:
    void CreateTableAndTree() override;
    void FillTree() override;
    QString GetCurrentCode() const override { return m_strCode; }
    void SetCurrentCode(const QString& code) override;
    void Refresh() override { FillLinkList(); }
    void InitPeriodControls() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildForm();
    void SetUpLinkColumns();
    void FillLinkList();
    bool GetSelectedLink(CVoucherLine* link) const;
    void GetEnteredLink(CVoucherLine* link) const;
    void RefreshLinkList(const CVoucherLine& link, bool keepPosition);
    bool SelectedIsLeaf() const;
    bool AskItemFile(bool open, QString* path);
    void ReloadTree(const QString& code);

    CKxDatabase* m_pDatabase;
    QStringList* m_pOpenParams;
    QStringList m_ownParams;
    QString m_strCode;
    CCshfLinkList* m_pLinks = nullptr;
    QLineEdit* m_pAccount = nullptr;
    QLineEdit* m_pAccountName = nullptr;
    QComboBox* m_pSide = nullptr;
};

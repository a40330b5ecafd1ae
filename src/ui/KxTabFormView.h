#pragma once
// The form view of a coded table beside a document: the table's tree (1401) and the unit
// selector (2001). The derived view makes the table and its tree; when the user picks another
// item, its code becomes the table's current code, the document settles its pending changes,
// and the view refreshes (43028).

#include "AppFormView.h"

class CKxTreeCtrl;
class QTreeWidgetItem;

class CKxTabFormView : public CAppFormView
{
    Q_OBJECT

public:
    explicit CKxTabFormView(int templateId, QWidget* parent = nullptr);
    ~CKxTabFormView() override;

    CKxTreeCtrl* GetTree() const { return m_pTree; }
    // The code of an item: the code parts ("code name") from the top item down.
    QString GetItemCode(const QTreeWidgetItem* item) const;

protected:
    // Makes the table and the tree (the tree takes the place of control 1401).
    virtual void CreateTableAndTree() {}
    // Unit selector ("全部"), the tree's items, the table's current code selected.
    void InitPeriodControls() override;
    virtual void FillTree() {}
    virtual QString GetCurrentCode() const { return QString(); }
    virtual void SetCurrentCode(const QString& code) { Q_UNUSED(code); }
    // Whether the document may leave the record it shows (it saves or drops its changes).
    virtual bool SaveModified() { return true; }
    virtual void Refresh() {}
    bool OnCommand(int id) override;
    // Puts `tree` in the place of control 1401.
    void SetTree(CKxTreeCtrl* tree);

private:
    void OnTreeSelectionChanged();

    CKxTreeCtrl* m_pTree = nullptr;
    bool m_bSelecting = false;
    QString m_shownCode;
};

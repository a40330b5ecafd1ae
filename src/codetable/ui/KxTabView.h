#pragma once
// What the list and the tree of a coded table share: the fields that point into the table
// dialog's companion object (read live), the editing right, the way back to the dialog and
// the text import on the working record.

class CKxCommandTarget;
class CKxTab;
class CKxTabDlg;
class CKxTabModifyDlg;
class QMenu;
class QString;
class QWidget;

class CKxTabView
{
public:
    virtual ~CKxTabView();

    int* m_pSelectMode = nullptr;
    int* m_pViewMode = nullptr;
    CKxTab* m_pTable = nullptr;
    CKxTab* m_pRoot = nullptr;
    CKxTabModifyDlg* m_pRecordDlg = nullptr;
    int* m_pCodeId = nullptr;
    int* m_pParentId = nullptr;
    int* m_pNameId = nullptr;
    int* m_pUnitId = nullptr;
    int* m_pSettings = nullptr;
    int* m_pCodeFlags = nullptr;
    int* m_pVariant = nullptr;
    int m_nImportOption = 0;

    virtual void NotifyCodeTaken();
    virtual void NotifyRecordSaved();
    // The text-import dialog on the working record (872); true after an import.
    virtual bool RunTextImport();

    bool HasParentColumn() const { return m_pParentId && *m_pParentId >= 0; }
    int Variant() const { return m_pVariant ? *m_pVariant : 0; }

protected:
    // `view` is the widget itself, `target` its command side (database and commands).
    CKxTabView(QWidget* view, const CKxCommandTarget* target) : m_pView(view), m_pTarget(target) {}
    CKxTabDlg* ParentTabDlg() const;
    bool MayEdit() const;
    // The table's items of a context menu: public/private (when `publicPrivate` is not 0, with
    // its text), the text import on a levelled code, rearrangement (when its text is given),
    // and no cut without a parent column.
    void AddTableMenuItems(QMenu* menu, int publicPrivate, const QString& publicPrivateText,
                           const QString& rearrange) const;

private:
    QWidget* m_pView;
    const CKxCommandTarget* m_pTarget;
};

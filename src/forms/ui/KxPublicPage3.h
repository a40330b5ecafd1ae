#pragma once
// The heading-block page (栏头属性) of the format sheet: the blocks of the column heading,
// each a rectangle of heading cells with its words, added, changed, deleted, copied and
// pasted; the dialog (756) of one block refuses a block that leaves the heading or overlaps
// another.

#include "KxAppDlg.h"
#include "KxListCtrl.h"
#include "KxPublicPage.h"

class CFormDefinition;
class CKxDoc;
class CKxEdit;
class CSpinButtonCtrl;

class CHeadingBlockList : public CKxListCtrl
{
    Q_OBJECT

public:
    using CKxListCtrl::CKxListCtrl;

    CKxDoc* m_pDoc = nullptr;
    CFormDefinition* m_pDef = nullptr;

    QStringList CollectCopyRows() const override;
    void PasteRows(const QStringList& rows, bool sameFile, bool cut, CKxDatabase* source) override;
    void AddContextMenuItems(QMenu* menu) override;
    bool IsCommandAllowed(int id) const override;
    int GetClipboardFormat() const override { return 541; }
    int GetColumnFormat(int column) const override;
    void GetIconIds(QList<int>& ids) const override { ids = {527}; }
    void LoadRows() override;
    void OnAdd() override;
    void OnOpen() override { OnModify(); }
    void OnModify() override;
    void OnDelete() override;
    void OnDefaultBlocks();

protected:
    bool OnCommand(int id) override;
};

class CKxPublicPage3 : public CKxPublicPage
{
    Q_OBJECT

public:
    explicit CKxPublicPage3(QWidget* parent = nullptr);
    CHeadingBlockList* m_pList = nullptr;

protected:
    bool OnInitDialog() override;
};

class CHeadingBlockDlg : public CKxAppDlg
{
    Q_OBJECT

public:
    // `index` the block changed (-1 or any value when adding).
    CHeadingBlockDlg(bool add, CFormDefinition* def, int index, QWidget* parent = nullptr);

    CKxEdit* m_pTextEdit = nullptr;
    CSpinButtonCtrl* m_pRow2Spin = nullptr;
    CSpinButtonCtrl* m_pCol2Spin = nullptr;
    CSpinButtonCtrl* m_pRow1Spin = nullptr;
    CSpinButtonCtrl* m_pCol1Spin = nullptr;
    QString m_strText;
    CFormDefinition* m_pDef;
    bool m_bAdd;
    int m_nIndex;
    int m_nCol1 = 1;
    int m_nRow1 = 1;
    int m_nCol2 = 1;
    int m_nRow2 = 1;

protected:
    bool OnInitDialog() override;
    bool CheckData() override;
};

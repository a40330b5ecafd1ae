#pragma once
// The header and footer page (表头表尾属性) of the format sheet: the notes above and below the
// body, added, changed, deleted, copied and pasted; the dialog (758) of one note. A note that
// carries a value of the module keeps its prompt and words and cannot be deleted.

#include "KxAppDlg.h"
#include "KxListCtrl.h"
#include "KxPublicPage.h"

class CFormDefinition;
class CKxDoc;
class CKxEdit;
class CSpinButtonCtrl;
class QComboBox;

class CFormHeadNoteList : public CKxListCtrl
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
    int GetClipboardFormat() const override { return 542; }
    int GetColumnFormat(int column) const override;
    void GetIconIds(QList<int>& ids) const override { ids = {515}; }
    void LoadRows() override;
    void OnAdd() override;
    void OnOpen() override { OnModify(); }
    void OnModify() override;
    void OnDelete() override;
    void OnDefaultNotes();

protected:
    bool OnCommand(int id) override;
};

class CKxPublicPage4 : public CKxPublicPage
{
    Q_OBJECT

public:
    explicit CKxPublicPage4(QWidget* parent = nullptr);
    CFormHeadNoteList* m_pList = nullptr;

protected:
    bool OnInitDialog() override;
};

class CHeadNoteFieldDlg : public CKxAppDlg
{
    Q_OBJECT

public:
    CHeadNoteFieldDlg(bool add, QWidget* parent = nullptr);

    CSpinButtonCtrl* m_pRowSpin = nullptr;
    CSpinButtonCtrl* m_pLengthSpin = nullptr;
    CSpinButtonCtrl* m_pPlaceSpin = nullptr;
    QComboBox* m_pWordsCombo = nullptr;
    CKxEdit* m_pNoteEdit = nullptr;
    QString m_strNote;
    QString m_strWords;
    CKxDoc* m_pDoc = nullptr;
    CFormDefinition* m_pDef = nullptr;
    int m_nIndex = -1;
    bool m_bAdd;

protected:
    bool OnInitDialog() override;
    bool CheckData() override;
};

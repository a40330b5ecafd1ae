#pragma once
// The choice of the source documents of a new stock document (825 "存货单据"): the open orders
// of a goods document, the transfer-outs a transfer-in can receive, the stocktaking orders of a
// loss document. 新单 writes the new document from the chosen sources (or from none), 原单 opens
// the chosen sources themselves, 中止 stops or resumes goods orders. The dialog and its list
// work on the source type.

#include "ChCondDlg.h"
#include "ChDocList.h"

class CChPickList : public CChDocList
{
    Q_OBJECT

public:
    explicit CChPickList(QWidget* parent = nullptr);

    int m_bNewDocument = 1;

    QString BuildWhere() const override;
    void AddContextMenuItems(QMenu* menu) override;
    bool IsCommandAllowed(int id) const override;
    bool OnCommand(int id) override;

    void OnAddItem();
    void OnSourceDocument();
};

class CChPickDlg : public CChCondDlg
{
    Q_OBJECT

public:
    // The type of the document to be written; the dialog lists its source type.
    CChPickDlg(CKxDatabase* db, int docClass, int kind, int sign, QWidget* parent = nullptr);
    ~CChPickDlg() override;

    // The source type of a document type: class, kind, sign.
    static void GetSourceType(int docClass, int kind, int sign, int* sourceClass, int* sourceKind, int* sourceSign);

    CChPickList* m_pList = nullptr;

    CKxListCtrl* GetMainList() const override;
    void GetCommandButtons(QList<int>& commands, QList<int>& buttons) const override;

protected:
    bool OnInitDialog() override;
    bool CheckAndSave() override;
    bool OnCommand(int id) override;
    void OnConditionChanged() override;
};

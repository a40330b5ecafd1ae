#pragma once
// The document-format sheet (文档属性) of a grid form document: the general page, and the
// columns, heading-block and header/footer pages for the parts the document keeps stored. The
// pages change a working copy of the document's definition; OK checks it, asks the document to
// approve each changed part and stores it (FormatStore.h). The open document keeps what it
// loaded; the new format shows when it loads its format again.

#include "FormDefinition.h"
#include "KxDlg.h"

class CKxDoc;
class CKxPublicPage1;
class CKxPublicPage2;
class CKxPublicPage3;
class CKxPublicPage4;
class QTabWidget;

class CKxPublicSheet : public CKxDlg
{
    Q_OBJECT

public:
    CKxPublicSheet(CKxDoc* doc, const QString& caption, QWidget* parent = nullptr);
    ~CKxPublicSheet() override;

    QTabWidget* GetTabs() const { return m_pTabs; }

    CKxPublicPage1* m_pPage1 = nullptr;
    CKxPublicPage2* m_pPage2 = nullptr;
    CKxPublicPage3* m_pPage3 = nullptr;
    CKxPublicPage4* m_pPage4 = nullptr;
    CKxDoc* m_pDoc;
    CFormDefinition m_def;
    CFormDefinition m_initial;

protected:
    bool CheckAndSave() override;

private:
    // Shows the general page with the focus on control `id`.
    void FocusGeneral(int id);
    QTabWidget* m_pTabs = nullptr;
};

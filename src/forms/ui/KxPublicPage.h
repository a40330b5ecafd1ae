#pragma once
// The pages of the document-format sheet (文档属性). Each page works on the sheet's working
// definition of the document's form; the sheet stores it on OK. CKxPublicPage1 is the general
// page (综合设置): title, form number, heading rows and print flags.

#include "KxPropertyPage.h"

class CFormDefinition;
class CKxDoc;
class CKxEdit;
class CSpinButtonCtrl;
class QMenu;

// The lists of the pages: "取默认值(De&f)" (43406) at the second place of their context menu.
constexpr int ID_KX_FORMAT_DEFAULTS = 43406;
void InsertDefaultsMenuItem(QMenu* menu);

class CKxPublicPage : public CKxPropertyPage
{
    Q_OBJECT

public:
    CKxPublicPage(int templateId, QWidget* parent = nullptr);

    // One character (code 1) for every control: the pages show no standard tips.
    QString GetControlTip(int id) const override;

    CKxDoc* m_pDoc = nullptr;
    CFormDefinition* m_pDef = nullptr;
};

class CKxPublicPage1 : public CKxPublicPage
{
    Q_OBJECT

public:
    explicit CKxPublicPage1(QWidget* parent = nullptr);

    // Controls to the definition (`save`) or back; the heading rows are taken when the number
    // typed lies within the allowed range.
    void DoDataExchange(bool save);
    // Each time the page shows: heading rows may not drop below the rows the blocks use.
    void OnSetActive();
    void OnPrintFlagClicked();

    CKxEdit* m_pTitleEdit = nullptr;
    CSpinButtonCtrl* m_pTopSpin = nullptr;

protected:
    bool OnInitDialog() override;
    void showEvent(QShowEvent* e) override;
};

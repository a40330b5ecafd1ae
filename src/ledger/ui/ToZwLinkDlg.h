#pragma once
// Dialog 833 "设置会计连接": the ledger account of one accounting link, with the element codes
// it is keyed by (several codes of one element, joined by ";", make one link each). The box of
// an element takes it out of the link; an empty account removes the link. OK saves under the
// write lock "TOZW"; the caller's definition is never written back.

#include "KxAppDlg.h"
#include "ToZwLink.h"

class CKxEdit;

class CToZwLinkDlg : public CKxAppDlg
{
    Q_OBJECT

public:
    CToZwLinkDlg(CKxDatabase* db, const CToZwLinkSet& linkSet, QWidget* parent = nullptr);
    ~CToZwLinkDlg() override;

    CToZwLinkSet m_linkSet;
    QString m_strAccountText;
    QString m_strAccountName;
    CKxEdit* m_pAccountEdit = nullptr;

protected:
    bool DoDataExchange(bool save) override;
    bool OnInitDialog() override;
    bool CheckAndSave() override;
    bool OnCommand(int id) override;

    void OnAccountChange();
    void OnPickAccount();

private:
    // Closes the dialog with Cancel once it has opened (it cannot close while it opens).
    void CloseAtOpening(const QString& message);
};

#pragma once
// Dialog 732 "文件保存": number and name of a master report and, where one is involved, of a
// sub-report; by mode a new master (0), a new master with a sub-report (1), a new
// sub-report (2), or the renaming of a master (3) or a sub-report (4). The renaming modes
// are carried out by the caller through the catalogue in one transaction.

#include "KxDlg.h"
#include "ReportCatalogue.h"

class CKxDatabase;

class CReportSaveDlg : public CKxDlg
{
    Q_OBJECT

public:
    CReportSaveDlg(int mode, int no, const QString& subNo, QWidget* parent = nullptr);
    ~CReportSaveDlg() override;

    CReportCatalogueEntry m_master;
    CReportCatalogueEntry m_sub;
    CReportCatalogueEntry m_old;
    QString m_strMasterNo;
    int m_nMode = 0;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckData() override;

private:
    CKxDatabase* Db() const;
};

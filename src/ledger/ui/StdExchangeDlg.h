#pragma once
// Dialog 793 "标准接口数据交换": the folder, unit, interface standard and (export) text
// encoding of a standard-interface exchange. OK exports the open year as the chosen set
// (10193) or, after the set's unit, year and software are shown and confirmed, replaces the
// open year by it (10194); both through the ledger's numbered data functions. The choices are
// remembered only after a run that succeeded.

#include "KxUnitChoiceDlg.h"

class CCwDataType;
class QComboBox;

class CStdExchangeDlg : public CUnitFolderDlg
{
    Q_OBJECT

public:
    CStdExchangeDlg(bool exportMode, CCwDataType* module, QWidget* parent = nullptr);

    bool m_bExport;
    int m_nStandard = 0; // 0 the electronic book, 1 the account set, -1 none
    int m_nEncoding = 0; // 0 UTF-16, 1 GBK, -1 none

    static QString DescriptionFile(int standard);

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckData() override;

private:
    // On import the folder's description file chooses the standard.
    void ChooseStandardOfFolder();
    bool ExportFiles(const QString& folder);
    bool ImportFiles(const QString& folder);

    CCwDataType* m_pModule;
    QComboBox* m_pStandard = nullptr;
    QComboBox* m_pEncoding = nullptr;
};

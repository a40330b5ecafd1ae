#pragma once
// The new-data-file dialog (713 "建立新年度数据文件"): the book's location (a folder, or a
// server's four-digit book number), the year, and an example data file to start from. Its
// accept check makes the file (CNewDataFile); in automatic mode it runs at once.

#include "KxDlg.h"
#include "NewDataFile.h"

class CNewDataFileDlg : public CKxDlg
{
    Q_OBJECT

public:
    // `info`: the server connection of the server kinds.
    CNewDataFileDlg(int kind, const QString& currentPath, const CKxConnectInfo& info, bool automatic,
                    QWidget* parent = nullptr);
    ~CNewDataFileDlg() override;

    // Set mode, source and the like here before DoModal; read m_strNewFile and m_bOpenNow after.
    CNewDataFile& Job() { return m_job; }

    QString GetControlTip(int id) const override;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckData() override;
    bool OnCommand(int id) override;

private:
    void OnLocationChanged();
    void FillExampleList();
    void BrowseLocation();
    void BrowseExampleFolder();
    void ShowExampleTip();

    CNewDataFile m_job;
    bool m_bFilling = false;
};

#pragma once
// The page number the next printout starts with ("设置本次打印起始页码"): digits only, at most
// four, above 0.

#include "KxDlg.h"

class CPrintStartPageDlg : public CKxDlg
{
    Q_OBJECT

public:
    explicit CPrintStartPageDlg(int startPage, QWidget* parent = nullptr);
    ~CPrintStartPageDlg() override;

    int m_nStartPage;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckData() override;

private:
    QString m_text;
};

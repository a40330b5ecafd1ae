#pragma once
// 797 "打开拨款单": the period, way, payee unit and unprinted filter of the slip list.

#include "KxVrkDlg.h"

#include <QString>

class CYsBkOpenDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    CYsBkOpenDlg(const QString& year, const QString& month, const QString& way, int unprinted, const QString& unit,
                 CKxDatabase* db, QWidget* parent = nullptr);
    ~CYsBkOpenDlg() override;

    QString m_year, m_month, m_way, m_unit;
    int m_unprinted = 0;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckData() override;

private:
    void SelectUnit();
    QString m_unitText;
};

#pragma once
// Dialog 714 "设置会计月...": the twelve accounting months of a module's year with their first
// and last days. OK starts editing the selected month and then stores it; Cancel goes back to
// browsing, and closes the dialog only from there. Only an operator with the module's month
// right may change a month: without it the edits and OK stay locked while editing, and the
// store refuses as well.

#include "KxListCtrl.h"
#include "KxVrkDlg.h"

#include <QStringList>

class CKxDataType;

// Whether a month's new limits may stand: 0 yes; 1 the first day after the last; 2 the
// first day more than 20 days before the month's first calendar day; 3 the last day more than
// 20 days after its last calendar day. Dates are "YYYYMMDD".
int CheckMonthLimits(int year, int month, const QString& first, const QString& last);

class CAccountingMonthList : public CKxListCtrl
{
    Q_OBJECT

public:
    explicit CAccountingMonthList(QWidget* parent = nullptr);
    QStringList m_dates;
    bool m_bMayChange = false;

    void Reload();
    bool IsCommandAllowed(int id) const override;
    void OnOpen() override { OnModify(); }
    void OnModify() override;
};

class CAccountingMonthDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    // `module` null: the module of the function box's selected item.
    explicit CAccountingMonthDlg(CKxDatabase* db = nullptr, CKxDataType* module = nullptr, QWidget* parent = nullptr);
    ~CAccountingMonthDlg() override;

    int DoModal();
    int Mode() const { return m_nMode; }
    QString GetControlTip(int id) const override;

protected:
    bool OnInitDialog() override;
    bool CheckAndSave() override;
    void OnCancel() override;

private:
    void LoadYear();
    void OnMonthChanged();
    void UpdateControls();
    bool HoldsMonthRight() const;

    CKxDataType* m_pModule;
    int m_nRight = -1;
    QString m_strPeriodName;
    QString m_strYear;
    QString m_strMonth = QStringLiteral("01");
    int m_nMode = 0;
    CAccountingMonthList* m_list;
};

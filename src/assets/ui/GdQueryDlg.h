#pragma once
// Dialog 873 "打开固定资产明细表": the conditions of a fixed-asset report before it opens —
// unit, period, a filter code per classification, the business types (business detail
// report), unreviewed businesses, and for the change statement and classified summary the
// row and column classifications and the column figure. OK refuses what the report cannot
// use, with the focus on the control to mend.
//
// Report kinds: 0 balances, 1 business detail, 2 change statement, 3 classified summary.

#include "GdBusinessRecord.h"
#include "KxVrkDlg.h"

#include <QList>
#include <QStringList>

class QComboBox;

class CGdQueryDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    CGdQueryDlg(CKxDatabase* db, int kind, int form, QWidget* parent = nullptr);
    ~CGdQueryDlg() override;

    int m_nKind = 0;
    int m_nForm = 0;
    int m_bUnreviewed = 0;
    CGdBusinessRecord m_cond;
    int m_bTypes[4] = {1, 1, 1, 1};
    int m_bDetail = 0;
    int m_nRowClass = -1;
    int m_nColClass = -1;
    int m_nColFigure = 0;
    // The classifications offered (0-6, 1 only with national categories) and their names.
    QList<int> m_classes;
    QStringList m_classNames;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckAndSave() override;
    virtual void SetUpControls();

private:
    void Pick(int kind, int editId);
    QComboBox* Combo(int id);
    QComboBox* m_pCombos[4] = {};
};

#pragma once
// The condition dialog of the business detail list and summary (839 "存货业务明细表"): the
// base's period, classes, unit, workflow state and code columns, with the rows of the item,
// the batch, the expiry range and the identity number, each shown only when the catalogue
// uses it (none in the summary). The shown rows close up; the buttons follow the last one.

#include "ChCondDlg.h"

class CChMxbCondDlg : public CChCondDlg
{
    Q_OBJECT

public:
    CChMxbCondDlg(CKxDatabase* db, int docClass, int kind, int sign, QWidget* parent = nullptr);
    ~CChMxbCondDlg() override;

    QString m_strItem;       // an item code, or a code, a blank and the name
    QString m_strBatch;
    QString m_strExpiry[2];  // as typed: a year, a year and month, or a date
    QString m_strIdentity;
    int m_nListMode = 0;     // non-zero: the summary
    int m_nTrackingInUse = 0; // 1 batches, 2 expiry dates, 4 identity numbers

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckAndSave() override;
    // Puts OK and Cancel by the last shown condition row and ends the dialog under it.
    void PlaceButtons();
    void OnConditionChanged() override { PlaceButtons(); }
};

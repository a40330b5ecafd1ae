#pragma once
// Dialog 739 "报表汇总": the source reports of a consolidation, typed as a list or generated
// by the source-report program, with the reduction scale, decimals and clearing of the
// target. The program and settings are kept with the master report.

#include "KxDlg.h"

#include <QStringList>

class CKxbbDoc;

class CReportConsolidateDlg : public CKxDlg
{
    Q_OBJECT

public:
    CReportConsolidateDlg(CKxbbDoc* doc, QWidget* parent = nullptr);
    ~CReportConsolidateDlg() override;

    // After OK: the target's values with the sources added.
    QStringList m_values;
    QString m_strProgram;
    QString m_strSources;
    int m_nScale = 0;
    int m_nDecimals = 2;
    int m_bClear = 1;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    bool CheckData() override;
    void OnCancel() override;

private:
    void SwitchText(int shown);
    void ReadControls();
    void OnGenerateSources();
    void SaveProgram(bool ask);
    QString DefaultProgram() const;

    CKxbbDoc* m_pDoc;
    QString m_strInitial;
    QString m_strTarget;
    QStringList m_initialValues;
    int m_nShown = 0;
};

// Command 43323: dialog 739 and, on OK, the sums into the sheet's value part as one undo step.
bool RunReportConsolidation(CKxbbDoc* doc, QWidget* parent = nullptr);

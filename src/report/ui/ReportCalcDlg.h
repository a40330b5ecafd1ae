#pragma once
// Dialog 734 "按公式填制报表:" (report calculation, F5) and dialog 738 "报表审核" (audit, F7):
// they walk the cells of the selection or the whole sheet, run to the end, stop at a failing
// formula when asked, or step one cell at a time. The sheet changes only after OK, as one
// undoable step (RunReportCalculation, RunReportAudit).

#include "KxDlg.h"

#include <memory>

class CKxbbDoc;
class CReportCalculation;

class CReportCalcDlg : public CKxDlg
{
    Q_OBJECT

public:
    CReportCalcDlg(CKxbbDoc* doc, QWidget* parent = nullptr);
    ~CReportCalcDlg() override;

    CReportCalculation& Run() { return *m_pRun; }
    QString m_strTitle;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    bool CheckData() override;

private:
    void RunToEnd();
    void OnNext();
    void Refresh();
    void UpdateButtons();

    CKxbbDoc* m_pDoc;
    std::unique_ptr<CReportCalculation> m_pRun;
    bool m_bPause = false;
};

class CReportAuditDlg : public CKxDlg
{
    Q_OBJECT

public:
    CReportAuditDlg(CKxbbDoc* doc, QWidget* parent = nullptr);
    ~CReportAuditDlg() override;

    CReportCalculation& Run() { return *m_pRun; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    void AuditCurrent();
    void RunToEnd();
    void UpdateButtons();

    CKxbbDoc* m_pDoc;
    std::unique_ptr<CReportCalculation> m_pRun;
    bool m_bPause = false;
    bool m_bStarted = false;
};

// The title a calculation shows and its formulas name the report by: "<data file>\no\subNo"
// for a report kept in the data file, else the sub-report's or master's name.
QString GetReportCalcTitle(const CKxbbDoc& doc);
// Command 43319: the period notice to the other modules, dialog 734, and on OK the values and
// edited formulas into the sheet as one undo record. TRUE when the sheet changed.
bool RunReportCalculation(CKxbbDoc* doc, QWidget* parent = nullptr);
// Command 43320: dialog 738; on OK the audit formulas back into the sheet.
bool RunReportAudit(CKxbbDoc* doc, QWidget* parent = nullptr);

// The view's calculation commands: 43319 calculation, 43320 audit, 43323 consolidation,
// 43356 consolidation over the leaf units. TRUE when the sheet changed (the view redraws).
bool RunReportCalcCommand(CKxbbDoc* doc, int command, QWidget* parent = nullptr);

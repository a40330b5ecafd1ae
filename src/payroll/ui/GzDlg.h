#pragma once
// The open dialog of every payroll document (806 "打开工资表"): the period, the unit, the
// sheet style, the paying agency, the department (the employee for the employee's year
// report), the item of the annual single-item reports and the repeat count of the
// multi-column reports and payslips. For the sheet editor its 打开 also prepares the month's
// payroll data (OpenGzSheet).

#include "GzEmpl.h"
#include "GzPay.h"
#include "GzXm.h"
#include "GzXmc.h"
#include "KxTabArray.h"
#include "KxTabDlg.h"

class QComboBox;

class CGzDlg : public CKxTabDlg
{
    Q_OBJECT

public:
    CGzDlg(CKxDatabase* db, int kind, int group, const QString& item, const QString& style, const QString& department,
           const QString& employee, const QString& agency, int repeat, QWidget* parent = nullptr);
    ~CGzDlg() override;

    // The chosen department (CKxDep) or employee (CGzEmpl): the table's current record.
    QString ChosenCode() const;
    bool ChoosesEmployee() const { return m_nKind == 1 && m_nGroup == 0; }

    int m_nKind;
    int m_nGroup;
    CGzXm m_xm;
    CGzXmc m_xmc;
    CGzPay m_pay;
    int m_nRepeat;
    int m_nAgencies = 0;
    // The sheet editor's department state (LookupGzDepartment) found on 打开.
    int m_nDepState = 2;
    // Filled by OpenGzSheet for the sheet editor.
    CKxTabArray* m_pEmployees = nullptr;

protected:
    bool OnInitDialog() override;
    bool CheckAndSave() override;
    void OpenSelected() override;
    void RefillUnitCombo() override;

private:
    bool IsSheetEditor() const { return m_nKind == -1 && m_nGroup == 0; }
    bool IsPayslips() const { return m_nKind == -1 && m_nGroup == 1; }
    bool IsUnpaidTable() const { return m_nKind == -1 && m_nGroup == 2; }
    // Hides a row of the form (label and control).
    void HideRow(int label, int control);
    void LayoutTablePart();
    int CountTableRecords() const;
    // Shows the message and closes the dialog as cancelled once it is up.
    void CancelAtOnce(const QString& message);

    QString m_strDepartment;
    QString m_strEmployee;
};

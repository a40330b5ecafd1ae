#pragma once
// The base of every payroll grid document: the selection it was opened with (period, range,
// department or employee, paying agency, sheet style, item, repeat count), the payroll items,
// the report kind and grouping a subclass sets, the default form (title, notes, heading
// blocks), the print variables, the check that a stored column layout still matches the
// items, the totals' people count and which rows enter the totals. The column and row
// routines append the payroll columns and fill rows from GzBook.
//
// Every row carries, after its shown cells, the row's key code and the key's name.

#include "GzBook.h"
#include "GzEmpl.h"
#include "GzPay.h"
#include "GzXm.h"
#include "GzXmc.h"
#include "KxDep.h"
#include "KxDoc.h"
#include "KxTabArray.h"

#include <functional>

class CGzDoc : public CKxDoc
{
public:
    CGzDoc();
    ~CGzDoc() override;

    // What the open dialog does for a document (the windows install it): TRUE when the user
    // chose, with the selection written into the document.
    using OpenDialogRunner = std::function<bool(CGzDoc* doc)>;
    static OpenDialogRunner SetOpenDialogRunner(OpenDialogRunner runner);

    // ----- Overrides of the form document ---------------------------------------------------
    void InitDocument() override;
    void LoadFormat() override;
    bool CanOpen(int mode) override;
    void SetModulePrintVariables() override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    bool OnCommand(int command) override;
    bool IsCommandEnabled(int command) override;
    void SaveOpenMode() override;
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    void MakeDefaultHeadNotes(CFormDefinition& definition) override;
    void MakeDefaultHeadingBlocks(CFormDefinition& definition) override;
    QString GetTotalsCountText(QString& text, int rows) override;
    int AddRowToTotals(const QStringList& row, QList<double>& sums) override;

    // Whether the rows are employees whose photos command 43050 shows.
    virtual bool HasPhotoCommand() const;
    // Where command 43050 shows an employee's photos (the windows install it).
    using PhotoRunner = std::function<void(CKxDatabase* db, const QString& employee)>;
    static PhotoRunner SetPhotoRunner(PhotoRunner runner);
    // The row whose photos 43050 shows; the grid view keeps it current.
    int m_nCurrentRow = -1;

    // Takes the open dialog's answer: the year, the two months, the range flag and the records
    // already set by the dialog; cuts the periods to the year where the kind wants it and
    // chooses the form number.
    void AcceptSelection(const QString& year, const QString& month1, const QString& month2, bool range);
    // Whether the stored columns still match the items and the sheet style; a stale layout is
    // deleted and the defaults rebuilt, with the message. FALSE when it was stale.
    bool CheckStoredLayout();
    // The unpaid wages table (kind -1, grouping 2).
    bool IsUnpaidTable() const { return m_nKind == -1 && m_nGroup == 2; }
    bool IsPayslips() const { return m_nKind == -1 && m_nGroup == 1; }
    bool IsSheetEditor() const { return m_nKind == -1 && m_nGroup == 0; }

    // ----- Column routines ------------------------------------------------------------------
    void AddEmployeeColumns(CFormDefinition& definition);
    void AddDepartmentColumns(CFormDefinition& definition);
    void AddStyleColumns(CFormDefinition& definition);
    void AddAgencyColumns(CFormDefinition& definition);
    void AddItemColumns(CFormDefinition& definition);
    // The twelve month columns (150-161) and, for a numeric item, 合计 (162).
    void AddMonthColumns(CFormDefinition& definition);
    // The key columns of the grouping: employees (0, 1), departments (2), paying agencies (3)
    // or sheet styles (4).
    void AddKeyColumns(CFormDefinition& definition);
    // The rows of the grouping with their sums by item (employees of 1 paid through an agency).
    void LoadRowsByGroup();
    // The employee and item columns, marked: the default columns of the employee lists.
    void MakeEmployeeItemColumns(CFormDefinition& definition);

    // ----- Row routines ---------------------------------------------------------------------
    // One row a record of `employees` (CGzEmpl).
    void FillEmployeeRows(const CKxTabArray& employees);
    // Writes the employee into row `row`: key cells and the employee columns.
    void SetEmployeeCells(int row, const CGzEmpl& employee);
    // Posts the sums into the item columns of the rows whose key begins the row's KNO.
    void PostAmountsByItem(const CGzBookRowArray& rows);
    void PostAgencyCells(const CGzBookRowArray& rows);
    // One row a period of `sums` (summed by T, the period in KNO), in order: the period in the
    // key cell, "03月" in the month column (130).
    void FillPeriodRows(const CGzBookRowArray& sums);
    // Posts sums by period (T) into the month columns of the rows of their key; a numeric
    // item also into 合计.
    void PostAmountsByMonth(const CGzBookRowArray& rows);
    // One row a payroll department (restricted to the selected ones, their parents and their
    // sub-departments), sheet style or paying agency.
    void FillDepartmentRows();
    void FillStyleRows();
    void FillAgencyRows();
    // The rows of the groups with their summed amounts and, with a 人数 column, the people
    // of each group and its sub-groups.
    void LoadDepartmentRows();
    void LoadStyleRows();
    void LoadAgencyRows();
    // The employees with rows in the range (with `select`; else those of the employee list),
    // their sums (with `agencyOnly` only rows paid through an agency, the employees then in
    // the order of the sums). The employee list is emptied.
    void LoadEmployeeRows(bool agencyOnly, bool select = true);

    // The key cell (first extra cell) of a row.
    QString RowKey(int row) const;
    // The shown column of item `code`; -1 when none.
    int FindItemColumn(const QString& code) const;
    // The item code of a shown column (kind 2 column); empty for the others.
    QString ColumnItem(int column) const;
    const CGzXm* FindItem(const QString& code) const;
    // The variable part of a column's spec: an item column's item code.
    static QString ColumnItemCode(const CFormItem& column);

    // ----- Selection ------------------------------------------------------------------------
    QString m_strFrom;
    QString m_strTo;
    int m_bRange = 0;
    CKxDep m_dep;
    CGzPay m_pay;
    CGzEmpl m_empl;
    CGzXmc m_xmc;
    CGzXm m_xm;
    int m_nRepeat = 3;
    int m_nAgencies = 0;
    CKxTabArray m_items;
    CKxTabArray m_employees;
    int m_nKind = -1;
    int m_nGroup = 0;

protected:
    void LoadItems();
    // Fills the rows of a group table: key and name, code, name, text and responsible columns.
    void FillGroupRows(const CKxTabArray& records, int codeId, int nameId, int textId, int managerId);
    // Sums grouped by `column` (DW, XMC, BANK), posted, and the people counted.
    void LoadGroupRows(const QString& column, bool agencyOnly);
};

#pragma once
// The payroll sheet of one month: CGzbDoc loads employees and their amounts from GzBook (also
// the read-only sheet of template 173); CGzBookDoc is the editable sheet of template 145,
// which recomputes, checks and saves its rows.
//
// A save is one transaction under the write lock "GzBook": for every employee of the sheet
// the rows of exactly that month, unit, employee and sheet style go and the new ones come;
// a failure rolls all of it back and the sheet stays modified.

#include "GzCaculate.h"
#include "GzDoc.h"

#include <functional>

// The department state of a sheet: 1 a leaf payroll department the operator may use (or none
// chosen in a unit without departments), 0 none chosen while the unit has some or an unknown
// code, 2 a department with sub-departments, 3 one the operator may not use. -1 when the
// departments could not be read.
int LookupGzDepartment(CKxDatabase* db, const QString& unit, const QString& code);

class CGzbDoc : public CGzDoc
{
public:
    void InitDocument() override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    void LoadData() override;
    QString GetCellTip(QString& text, void* view, int row, int column, const QString& area) override;

    // See LookupGzDepartment.
    int m_nDepState = 2;
    // The items and the income-tax brackets the rows compute with.
    CGzSheetCalc m_calc;
};

class CGzBookDoc : public CGzbDoc
{
public:
    void InitDocument() override;
    bool IsReadOnly() override;
    void LoadData() override;
    [[nodiscard]] bool SaveData(int flag) override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    bool IsCommandEnabled(int command) override;
    int GetColumnKind(const CFormDefinition& definition, int position) override;

    // The checks before a save; FALSE with the message and the failing cell (row, shown column).
    bool CheckSheet(int& row, int& column, QString& message);
    // Computes one cell from the row's current cells; FALSE when it is no formula cell.
    bool CalculateCell(int row, int column);
    // Every column of the row, left to right.
    void CalculateRow(int row);
    // Every row with an employee code; the failing formulas are named in one message.
    void RecalculateAll();

    // Whether the cell may take input: employee code (with a leaf department), agency and
    // account, and the items without formula.
    bool CanEditCell(int row, int column) const;

    // Where a refused save puts the failing cell (the view installs it).
    std::function<void(int row, int column)> m_onFailedCell;

private:
    // Copies the shown cells of the rows into the calculator and back.
    void CalcFromRows();
    void CalcToRows();
};

#pragma once
// The payroll calculator and the calculation of a sheet's rows.
//
// CGzCaculate resolves the item variables "#c01" (item 01) and "#c11_19" (items 11 to 19,
// either way round) over the row items of one employee's row: numeric items sum, and once a
// text item takes part the values are joined as texts.
//
// CGzSheetCalc holds what a sheet computes with: every payroll item in item order, the
// income-tax brackets, the item code of each column (empty for the other columns), the
// employee code and the cell texts of each row. A cell is computed from the row's current
// cells, so the columns' order is the order of evaluation.

#include "Caculate.h"
#include "KxTabArray.h"

#include <QList>
#include <QStringList>

class CKxDatabase;

class CGzCaculate : public CCaculate
{
    KX_CACULATE_CLASS(CGzCaculate)

public:
    bool GetVariableValue(const QString& name, int& type, QString& text) override;
    void CopyContextTo(CCaculate& other) const override;

    // CGzXm records: KNO the item, NA its value in the row, FLA its formula, bSTR and TAX.
    CKxTabArray m_items;

    // Reads every item's code and kind once for the rows to come; until m_items is replaced a
    // variable then reads only the items' values. Without it each variable reads them afresh.
    void IndexItems();

private:
    QList<int> m_codes;
    QList<bool> m_textItems;
};

// A cell whose formula failed: it was left 0 (empty for a text item).
struct KxGzCellFailure
{
    int row = -1;
    QString item;
    QString employee;
    QString message;
};

class CGzSheetCalc
{
public:
    // Loads every payroll item and the income-tax brackets. FALSE when a read failed.
    bool Load(CKxDatabase* db);

    // The row items of a row, with values and the generated formulas of the computed types.
    int BuildRowItems(int row, CKxTabArray& out) const;
    // The generated formula of each computed type (19, 29, 30, 49, 51, 59, 60, 70).
    QHash<int, QString> GeneratedFormulas() const;
    // Computes one cell; FALSE when the cell is no formula cell. A failing formula leaves 0
    // (a text item empty) and, with `failure`, says why.
    bool CalculateCell(int row, int column, KxGzCellFailure* failure = nullptr);
    // Every row with an employee code, every cell left to right; the cells that failed.
    QList<KxGzCellFailure> RecalculateAll();

    CKxTabArray m_items;
    CKxTabArray m_brackets;
    QStringList m_columns;
    QStringList m_employees;
    QList<QStringList> m_cells;
};

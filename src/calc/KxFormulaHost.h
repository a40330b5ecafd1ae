#pragma once
// What the formula engine asks of the modules above it: the module descriptors' formula
// functions and variables, their argument pickers for the function wizard, and the cells of
// a report. The application installs its own host (it offers each call to the registered
// module descriptors in turn); without one, no module answers.

#include <QString>
#include <QStringList>

class CCaculateChild;
class CFormulaVarList;

class IKxFormulaHost
{
public:
    virtual ~IKxFormulaHost();

    // Offers a function the report-formula calculator does not know to the modules, in their
    // order: 0 when none takes it, 1 done (result and type set), any other value failed (the
    // calculator holds the error).
    virtual int CallModuleFormulaFunctions(CCaculateChild& calc, const QString& name, const QString& arguments,
                                           QString& result, int& type);
    // Adds the variables of module `module` to a list that was just reset to its built-ins.
    virtual void AddModuleVariables(int module, CFormulaVarList& list);
    // Lets the user choose the value of a function argument of module `module` (`flag` as
    // the wizard's catalogue gives it); returns the new argument text, `text` when cancelled.
    virtual QString PickFormulaParameter(int module, int flag, const QString& text);
    // Reads the cells of a report: `reference` is a ".VRK" or ".BSJ" file or a report inside
    // data file `dataFile` (empty: the application's), for accounting unit `unit`. TRUE with
    // the row and column counts and the cell texts, row by row.
    virtual bool LoadReportCells(const QString& dataFile, const QString& reference, const QString& unit, int& rows,
                                 int& columns, QStringList& cells);
};

// The host in force (never null) and its replacement; returns the previous one.
IKxFormulaHost& KxFormulaHost();
IKxFormulaHost* SetKxFormulaHost(IKxFormulaHost* host);

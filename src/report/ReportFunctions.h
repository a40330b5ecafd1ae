#pragma once
// The report module's formula functions and variables (dir, bbxh, sum, count, get, period
// ...), and the sheet a run of fetch formulas is computing, so that formulas naming the
// report being calculated read the values of this run rather than those stored.

#include <QString>
#include <QStringList>

class CCaculateChild;
class CFormulaVarList;

// 0 when `name` is no report function, 1 done, -1 failed with the calculator's error set.
int CallReportFormulaFunction(CCaculateChild& calc, const QString& name, const QString& arguments, QString& result,
                              int& type);
// The built-in variables of report formulas ("#d" ... "#dwa").
void AddReportFormulaVariables(CFormulaVarList& list);

// The removal of `levels` trailing "\" levels from a report path; empty once none is left.
QString RemoveReportPathLevels(const QString& path, int levels);
// The year a data file belongs to: the year that names a file-kind data file (".../2004.vuz")
// or ends a server database name ("vuz00012004"); 0 when the name carries none.
int DataFileYear(const QString& dataFile);

// A sheet being calculated, known by its report path while it is registered. Group
// functions that read that report for the current unit read these values.
class CReportRunSheet
{
public:
    CReportRunSheet(const QString& path, int rows, int columns, QStringList* values);
    ~CReportRunSheet();
    CReportRunSheet(const CReportRunSheet&) = delete;
    CReportRunSheet& operator=(const CReportRunSheet&) = delete;

    static const CReportRunSheet* Find(const QString& path);

    QString m_strPath;
    int m_nRows = 0;
    int m_nColumns = 0;
    QStringList* m_pValues = nullptr;
};

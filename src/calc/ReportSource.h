#pragma once
// One report whose cells formulas read: the data file and report it came from, its size and
// its cell texts row by row, and the current cell.

#include <QList>
#include <QString>
#include <QStringList>

class CReportSource
{
public:
    CReportSource();
    ~CReportSource();

    // Reads report `reference` for accounting unit `unit`: a ".VRK" or ".BSJ" file (case
    // ignored), which must exist, or a report inside data file `dataFile` (empty: the
    // application's) named by data file, report number and sub-report number joined by "\".
    // Any other extension, or a report that cannot be read, gives FALSE and leaves the
    // source as it was.
    bool Load(const QString& dataFile, const QString& reference, const QString& unit = QString());
    // Takes cells that are already in memory (the sheet being calculated).
    void SetCells(const QString& dataFile, const QString& name, int rows, int columns, const QStringList& cells);
    // Adds the numbers of `source` into this source over the rows and columns both have: a
    // cell whose target format is numeric (`minDecimals` of the cell, row × columns + column,
    // 0 or more) and whose source text is a number gets source × 10^-scale added, written
    // with up to `decimals` decimals and no separators; a target text that is not a number is
    // left as it is.
    void AddCellsFrom(const CReportSource& source, const QList<int>& minDecimals, int scale, int decimals);

    // The text of a cell as formulas read it; empty outside the sheet.
    QString GetCell(int column, int row) const;
    // The texts of cells read from a report file keep print codes: the text before the first
    // character 1, with the formatting codes removed.
    static QString NormalizeCellText(const QString& text);

    bool IsLoaded(const QString& dataFile, const QString& reference, const QString& unit) const;

    QString m_strDataFile;
    QString m_strName;
    QString m_strUnit;
    int m_nRows = 0;
    int m_nColumns = 0;
    QStringList m_cells;
    int m_nCol = 0;
    int m_nRow = 0;

private:
    bool m_bLoaded = false;
    bool m_bFromFile = false;
};

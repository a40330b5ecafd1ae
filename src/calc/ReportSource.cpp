/*
 * Holds the cells of one report as a flat list, row after row, and hands out single texts or adds
 * another report's numbers to its own. The cells come either from the formula host through Load or
 * from memory through SetCells. Load changes the members only after its checks have passed, and
 * IsLoaded then recognises the same report; SetCells clears that mark. GetCell strips print codes
 * only when the cells came from a report file.
 */
#include "ReportSource.h"

#include "KxFormulaHost.h"
#include "KxNumber.h"
#include "KxText.h"
#include "ReportHelper.h"

#include <QFileInfo>

#include <cmath>

CReportSource::CReportSource() = default;
CReportSource::~CReportSource() = default;

bool CReportSource::Load(const QString& dataFile, const QString& reference, const QString& unit)
{
    QString filePart;
    QString subNo;
    int reportNo = 0;
    const int kind = CReportHelper::ParseReportPath(reference, filePart, subNo, reportNo);
    if (kind != 1 && kind != 2 && kind != 3)
        return false;
    const bool fromFile = kind != 1;
    // Only kinds 2 and 3 name a file that can be looked up on disk; kind 1 goes straight to the
    // host.
    if (fromFile && !QFileInfo(reference).isFile())
        return false;
    int rows = 0;
    int columns = 0;
    QStringList cells;
    if (!KxFormulaHost().LoadReportCells(fromFile ? QString() : dataFile, reference, unit, rows, columns, cells))
        return false;
    // Multiplied in 64 bits, so large counts cannot wrap around and match the list size by
    // accident.
    if (rows < 0 || columns < 0 || qint64(rows) * columns != cells.size())
        return false;
    m_strDataFile = dataFile;
    m_strName = reference;
    m_strUnit = unit;
    m_nRows = rows;
    m_nColumns = columns;
    m_cells = cells;
    m_nCol = 0;
    m_nRow = 0;
    m_bLoaded = true;
    m_bFromFile = fromFile;
    return true;
}

void CReportSource::SetCells(const QString& dataFile, const QString& name, int rows, int columns,
                             const QStringList& cells)
{
    m_strDataFile = dataFile;
    m_strName = name;
    m_strUnit.clear();
    m_nRows = std::max(rows, 0);
    m_nColumns = std::max(columns, 0);
    m_cells = cells;
    // Cells that do not come with the counts stay empty rather than read past the list.
    const qint64 size = qint64(m_nRows) * m_nColumns;
    while (m_cells.size() < size)
        m_cells.append(QString());
    m_nCol = 0;
    m_nRow = 0;
    m_bLoaded = false;
    m_bFromFile = false;
}

bool CReportSource::IsLoaded(const QString& dataFile, const QString& reference, const QString& unit) const
{
    // The texts are compared exactly, so the same report written with other separators or another
    // case counts as a different one.
    return m_bLoaded && m_strDataFile == dataFile && m_strName == reference && m_strUnit == unit;
}

QString CReportSource::NormalizeCellText(const QString& text)
{
    QString plain = text;
    const qsizetype stop = plain.indexOf(QChar(1));
    if (stop >= 0)
        plain.truncate(stop);
    int count = -1;
    StripTextCodes(plain, count);
    return plain;
}

QString CReportSource::GetCell(int column, int row) const
{
    if (column < 0 || row < 0 || column >= m_nColumns || row >= m_nRows)
        return QString();
    // With 5 columns, column 2 of row 3 is at 3 * 5 + 2 = 17.
    const qint64 index = qint64(row) * m_nColumns + column;
    if (index >= m_cells.size())
        return QString();
    const QString& text = m_cells.at(index);
    return m_bFromFile ? NormalizeCellText(text) : text;
}

void CReportSource::AddCellsFrom(const CReportSource& source, const QList<int>& minDecimals, int scale, int decimals)
{
    const int rows = std::min(m_nRows, source.m_nRows);
    const int columns = std::min(m_nColumns, source.m_nColumns);
    // A scale of 4 gives 0.0001, so a source cell of 25000 adds 2.5.
    const double factor = std::pow(10.0, -scale);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // The index uses this sheet's width, also for minDecimals; the source may be wider or
            // narrower, so its cell is fetched by column and row.
            const qint64 index = qint64(r) * m_nColumns + c;
            if (index >= minDecimals.size() || minDecimals.at(index) < 0 || index >= m_cells.size())
                continue;
            const QString from = source.GetCell(c, r).trimmed();
            if (!IsNumberText(from))
                continue;
            const QString to = m_cells.at(index).trimmed();
            if (!IsNumberText(to))
                continue;
            const double sum = TextToDouble(to) + TextToDouble(from) * factor;
            // The stored text is what the next call adds to, so each further source builds on the
            // value as written with these decimals.
            m_cells[index] = RemoveChars(FormatNumber(sum, 0, 0, decimals, false, QString()), QStringLiteral(","));
        }
    }
}

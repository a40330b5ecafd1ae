#pragma once
// Calculation and audit of a report sheet's formulas. Fetch formulas run area by area, in
// passes 0 to 99 (the "NN:" prefix), row by row and column by column; each cell runs once
// and a formula reads what the values hold at that moment. A cell whose constant get, sum
// or count ranges reach back to itself within its pass (directly or through other cells of
// the pass) is not evaluated: its error names the cells of the cycle.

#include "KxbbData.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class CCaculateChild;

// The areas of a sheet's selection: the whole sheet, the current cell, or the further
// selected blocks followed by the current block.
QList<KxIntRect> BuildCalcAreas(const CKxbbData& sheet);
// "多区域：共 %d 个区域", "单元格：%s%d", "全部：..." or "单区域：...".
QString GetCalcAreaText(const QList<KxIntRect>& areas, int rows, int columns);

class CReportCalculation
{
public:
    // valuePart 3 for a sub-report, 0 for a master; `path` the report's path (its name in
    // formulas); `audit` runs the audit formulas (part 2) without passes.
    CReportCalculation(const CKxbbData& sheet, int valuePart, const QString& path, bool audit = false);
    ~CReportCalculation();
    CReportCalculation(const CReportCalculation&) = delete;
    CReportCalculation& operator=(const CReportCalculation&) = delete;

    void SetAreas(const QList<KxIntRect>& areas);
    // The calculator's readiness (default report, unit); FALSE with its error text.
    bool Prepare(QString* error = nullptr);

    bool HasCell() const { return m_nArea < m_areas.size(); }
    int Column() const { return m_nCol; }
    int Row() const { return m_nRow; }
    int Pass() const { return m_nPass; }
    bool AtStart() const;
    // Evaluates the current cell; FALSE when its formula failed (the hint holds the error).
    bool EvaluateCell();
    // Moves to the next cell, repeating an area for its next pass; FALSE when none remains.
    bool NextCell();
    // The formula of the current cell as edited during the run.
    void SetCurrentFormula(const QString& formula);
    QString CurrentFormula() const;
    int AreaCount() const { return int(m_areas.size()); }
    const QList<KxIntRect>& Areas() const { return m_areas; }

    QString m_strHint;
    QString m_strResult;
    // Audit: the description, and whether the check held.
    QString m_strDescription;
    bool m_bAuditHeld = false;
    bool m_bAuditListed = false;

    // Numbers written as the batch writes them (rounded, trailing zeros dropped) rather than
    // with the cell's decimals.
    bool m_bBatchFormat = false;

    QStringList m_formulas;
    QStringList m_values;
    // Cells ("B3") whose figure a module refused to this operator, in the order met; such a
    // cell shows the refusal's text in place of a value.
    QStringList m_refusedCells;
    // "没有取数权限的单元格：B3、C3" after a run that met refused cells; empty otherwise.
    QString RefusedCellsText() const;

private:
    void FindCycles();
    void CountCell(int order);
    int FormulaPass(int index) const;
    int ReadFormulaPass(int index) const;

    const CKxbbData& m_sheet;
    QString m_strPath;
    bool m_bAudit = false;
    std::unique_ptr<CCaculateChild> m_pCalc;
    QList<KxIntRect> m_areas;
    int m_nArea = 0;
    int m_nCol = 0;
    int m_nRow = 0;
    int m_nPass = 0;
    int m_nCounted = 0;
    int m_nHighestPass = 0;
    QSet<int> m_done;
    QList<int> m_passes;
    // Cells in a reference cycle of their pass and the text of their error.
    QHash<int, QString> m_cycles;
};

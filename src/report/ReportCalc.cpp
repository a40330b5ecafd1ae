/*
 * Evaluates the formulas of a report sheet cell by cell and keeps the results in its own copy of
 * the values. The constructor copies formulas and values and hands the values to the calculator's
 * report source; SetAreas then fixes the cells to visit. The caller calls Prepare, then alternates
 * EvaluateCell and NextCell while HasCell holds. Each result goes into m_values and into the
 * source, so later cells read it. Passes and reference cycles are worked out in advance by
 * FindCycles, again after each change of areas or formula. The sheet is held by reference and must
 * outlive the run.
 */
#include "ReportCalc.h"

#include "CaculateChild.h"
#include "KxContext.h"
#include "KxNumber.h"
#include "KxText.h"
#include "ReportFigures.h"
#include "ReportFunctions.h"
#include "ReportSource.h"

#include <QHash>
#include <QPoint>
#include <QRegularExpression>

#include <algorithm>

namespace {

QString RcCellName(int col, int row)
{
    return GetColumnName(col) + QString::number(row + 1);
}

// The constant ranges of the current report that the get, sum and count calls of a formula
// read; a call naming another report or unit, or a range computed at run time, adds nothing.
QList<KxIntRect> RcConstantReadRanges(const QString& formula)
{
    // The search goes on right behind each opening bracket, so a get nested in the arguments of a
    // sum is found as a call of its own.
    QList<KxIntRect> ranges;
    static const QRegularExpression call(QStringLiteral("\\b(get|sum|count)\\s*\\("));
    static const QRegularExpression cellRange(QStringLiteral("^[A-Za-z]{1,3}[0-9]{1,7}(:[A-Za-z]{1,3}[0-9]{1,7})?$"));
    auto it = call.globalMatch(formula);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        int depth = 1;
        // Counts brackets outside quotes and stops one past the closing one, hence the "- 1" when
        // the arguments are cut out. In "sum(A1:B2)" start is 4 and i ends at 10, which leaves the
        // 5 characters "A1:B2".
        qsizetype i = m.capturedEnd(0);
        const qsizetype start = i;
        bool quoted = false;
        for (; i < formula.size() && depth > 0; ++i) {
            const QChar c = formula.at(i);
            if (c == QLatin1Char('"'))
                quoted = !quoted;
            else if (!quoted && c == QLatin1Char('('))
                ++depth;
            else if (!quoted && c == QLatin1Char(')'))
                --depth;
        }
        // With no closing bracket the arguments have no end; the search stops and the ranges found
        // so far are returned.
        if (depth != 0)
            break;
        const QString arguments = formula.mid(start, i - 1 - start);
        if (!CCaculate::GetArgument(arguments, 1).trimmed().isEmpty()
            || !CCaculate::GetArgument(arguments, 2).trimmed().isEmpty())
            continue;
        QStringList pieces;
        // The first argument may list several ranges, as in "A1;B2:B4"; each is checked by itself,
        // with or without quotes around it.
        SplitText(CCaculate::GetArgument(arguments, 0), pieces, QLatin1Char(';'), QLatin1Char('"'));
        for (QString piece : pieces) {
            piece = piece.trimmed();
            if (piece.size() >= 2 && piece.startsWith(QLatin1Char('"')) && piece.endsWith(QLatin1Char('"')))
                piece = piece.mid(1, piece.size() - 2).trimmed();
            if (!cellRange.match(piece).hasMatch())
                continue;
            QPoint a, b;
            if (!CCaculateChild::ParseRange(piece, a, b))
                continue;
            // The corners may be written in any order: B3:A1 gives the same rectangle as A1:B3.
            // FindCycles loops from the low edge to the high one and relies on this.
            ranges.append({std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
                           std::max(a.y(), b.y())});
        }
    }
    return ranges;
}

} // namespace

QList<KxIntRect> BuildCalcAreas(const CKxbbData& sheet)
{
    QList<KxIntRect> areas;
    if (sheet.nInputState == 1) {
        areas.append({sheet.nCurCol, sheet.nCurRow, sheet.nCurCol, sheet.nCurRow});
    } else if (sheet.nInputState == 2) {
        // The further blocks are taken over as they are, while the current block is put in order,
        // since its anchor may lie below or to the right of its end.
        areas = sheet.arrSelRanges;
        areas.append({std::min(sheet.ptSelAnchor.a, sheet.ptSelEnd.a), std::min(sheet.ptSelAnchor.b, sheet.ptSelEnd.b),
                      std::max(sheet.ptSelAnchor.a, sheet.ptSelEnd.a), std::max(sheet.ptSelAnchor.b, sheet.ptSelEnd.b)});
    } else {
        areas.append({0, 0, sheet.nColNum - 1, sheet.nRowNum - 1});
    }
    return areas;
}

QString GetCalcAreaText(const QList<KxIntRect>& areas, int rows, int columns)
{
    if (areas.size() > 1)
        return FormatString("多区域：共 %d 个区域", int(areas.size()));
    if (areas.isEmpty())
        return QString();
    const KxIntRect& a = areas.first();
    if (a.left == a.right && a.top == a.bottom)
        return FormatString("单元格：%s%d", GetColumnName(a.left), a.top + 1);
    // "全部" appears only if the area covers the sheet exactly: with 10 rows and 4 columns that is
    // columns 0 to 3 and rows 0 to 9, shown as A1 to D10.
    const bool whole = a.left == 0 && a.top == 0 && a.right == columns - 1 && a.bottom == rows - 1;
    return QString::fromUtf8(whole ? "全部" : "单区域")
           + FormatString("：%s%d 至 %s%d", GetColumnName(a.left), a.top + 1, GetColumnName(a.right), a.bottom + 1);
}

CReportCalculation::CReportCalculation(const CKxbbData& sheet, int valuePart, const QString& path, bool audit)
    : m_sheet(sheet), m_strPath(path), m_bAudit(audit), m_pCalc(std::make_unique<CCaculateChild>())
{
    sheet.GetFieldArray(m_formulas, audit ? 2 : 1);
    // A copy: the sheet does not change during the run, and the caller has to write m_values back,
    // as CalculateAll does with SetFieldArray.
    sheet.GetFieldArray(m_values, valuePart);
    m_pCalc->GetReportSource().SetCells(QString(), path, sheet.nRowNum, sheet.nColNum, m_values);
    m_pCalc->m_varList = sheet.varList;
    m_pCalc->m_strReportPath = path;
    m_pCalc->m_bDefaultReport = path.isEmpty() ? 0 : 1;
    m_pCalc->m_bStrip = 1;
    m_pCalc->m_bPass = audit ? 0 : 1;
    // Must come last, because SetAreas calls FindCycles, which reads the formulas filled in above.
    SetAreas(BuildCalcAreas(sheet));
}

CReportCalculation::~CReportCalculation() = default;

// Clips each area to the sheet and drops those that lie outside or have swapped edges; columns -1
// to 5 on a sheet of 4 become 0 to 3. The position goes back to the first cell and pass 0, while
// values and refused cells from earlier evaluations stay. With no area left, HasCell is false at
// once.
void CReportCalculation::SetAreas(const QList<KxIntRect>& areas)
{
    m_areas.clear();
    for (KxIntRect a : areas) {
        a.left = std::max(a.left, 0);
        a.top = std::max(a.top, 0);
        a.right = std::min(a.right, m_sheet.nColNum - 1);
        a.bottom = std::min(a.bottom, m_sheet.nRowNum - 1);
        if (a.left <= a.right && a.top <= a.bottom)
            m_areas.append(a);
    }
    m_nArea = 0;
    m_nPass = 0;
    m_done.clear();
    m_nHighestPass = 0;
    if (!m_areas.isEmpty()) {
        m_nCol = m_areas.first().left;
        m_nRow = m_areas.first().top;
    }
    FindCycles();
}

bool CReportCalculation::Prepare(QString* error)
{
    if (m_pCalc->IsReady())
        return true;
    if (error)
        m_pCalc->GetErrorText(*error);
    return false;
}

bool CReportCalculation::AtStart() const
{
    return m_nArea == 0 && m_nPass == 0 && !m_areas.isEmpty() && m_nCol == m_areas.first().left
           && m_nRow == m_areas.first().top && m_done.isEmpty();
}

int CReportCalculation::FormulaPass(int index) const
{
    return m_passes.value(index, 0);
}

// Comments are taken out first, since the order prefix is looked for at the very start of the
// text. A formula whose comments cannot be stripped counts as pass 0 and so still gets its turn.
int CReportCalculation::ReadFormulaPass(int index) const
{
    QString text = m_formulas.value(index);
    if (text.trimmed().isEmpty())
        return 0;
    CCaculate strip;
    if (!strip.StripLineComment(text) || !strip.StripBlockComments(text, false) || !strip.StripBlockComments(text, true))
        return 0;
    text = text.trimmed();
    return CCaculate::TakeOrderPrefix(text);
}

// Fills m_passes and m_cycles for the whole sheet, not just for the chosen areas. An audit run has
// no passes, so its cells stay at pass 0 without cycles.
void CReportCalculation::FindCycles()
{
    m_cycles.clear();
    const int cells = m_sheet.CellCount();
    m_passes = QList<int>(cells, 0);
    if (m_bAudit)
        return;
    QList<int>& pass = m_passes;
    QList<QList<int>> edges(cells);
    for (int i = 0; i < cells; ++i) {
        if (m_formulas.value(i).trimmed().isEmpty())
            continue;
        // The passes of all cells are needed before the next loop, as it compares a cell with
        // others that may come later in the sheet.
        pass[i] = ReadFormulaPass(i);
    }
    for (int i = 0; i < cells; ++i) {
        if (m_formulas.value(i).trimmed().isEmpty())
            continue;
        for (const KxIntRect& r : RcConstantReadRanges(m_formulas.at(i))) {
            for (int row = r.top; row <= std::min(r.bottom, m_sheet.nRowNum - 1); ++row)
                for (int col = r.left; col <= std::min(r.right, m_sheet.nColNum - 1); ++col) {
                    const int j = m_sheet.CellIndex(col, row);
                    // An edge means that cell i reads cell j. Cells without a formula do not
                    // change during the run, and a cell of another pass is evaluated at another
                    // time, so neither can close a cycle.
                    if (!m_formulas.at(j).trimmed().isEmpty() && pass[j] == pass[i])
                        edges[i].append(j);
                }
        }
    }
    // Strongly connected components (Tarjan, without recursion).
    QList<int> index(cells, -1), low(cells, 0);
    QList<bool> onStack(cells, false);
    QList<int> stack;
    int counter = 0;
    for (int start = 0; start < cells; ++start) {
        // A cell that reads no other formula cell cannot be part of a cycle, so no search starts
        // from it.
        if (index[start] >= 0 || edges[start].isEmpty())
            continue;
        QList<std::pair<int, int>> work{{start, 0}};
        index[start] = low[start] = counter++;
        stack.append(start);
        onStack[start] = true;
        while (!work.isEmpty()) {
            // Both names are references into the last entry of work, so next++ remembers where to
            // resume. Appending to work may move its entries; that is why the round ends right
            // after the append.
            auto& [v, next] = work.last();
            if (next < edges[v].size()) {
                const int w = edges[v].at(next++);
                if (index[w] < 0) {
                    index[w] = low[w] = counter++;
                    stack.append(w);
                    onStack[w] = true;
                    work.append({w, 0});
                } else if (onStack[w]) {
                    low[v] = std::min(low[v], index[w]);
                }
                continue;
            }
            // Copied, because v refers to the entry that the next line removes.
            const int done = v;
            work.removeLast();
            if (!work.isEmpty())
                low[work.last().first] = std::min(low[work.last().first], low[done]);
            // Only the first cell reached in a component has equal numbers here; the others stay
            // on the stack until that cell collects them.
            if (low[done] != index[done])
                continue;
            QList<int> component;
            int w = -1;
            do {
                w = stack.takeLast();
                onStack[w] = false;
                component.append(w);
            } while (w != done);
            // A component of one cell is a cycle only if the cell reads itself, such as A1 with
            // sum(A1:A3).
            const bool cycle = component.size() > 1 || edges[done].contains(done);
            if (!cycle)
                continue;
            // Sorted by index, the names come row by row. On a sheet of 4 columns, index 5 is
            // column 1 and row 1, which is B2.
            std::sort(component.begin(), component.end());
            QStringList names;
            for (int c : component)
                names << RcCellName(c % m_sheet.nColNum, c / m_sheet.nColNum);
            const QString text = QString::fromUtf8("单元格循环引用！") + names.join(QLatin1Char(','));
            for (int c : component)
                m_cycles.insert(c, text);
        }
    }
}

// Returns true also when there is nothing to do: no cell left, an empty formula, or a cell that
// belongs to another pass. Hint, result and audit fields are cleared first, so they describe this
// cell alone.
bool CReportCalculation::EvaluateCell()
{
    m_strHint.clear();
    m_strResult.clear();
    m_strDescription.clear();
    m_bAuditListed = false;
    m_bAuditHeld = false;
    if (!HasCell())
        return true;
    const int i = m_sheet.CellIndex(m_nCol, m_nRow);
    const QString formula = m_formulas.value(i);
    CCaculateChild& calc = *m_pCalc;
    calc.m_nCol = m_nCol;
    calc.m_nRow = m_nRow;
    CReportSource& source = calc.GetReportSource();
    // A group function may have loaded another report: the run's own values come back.
    if (source.m_strName != m_strPath || source.IsLoaded(source.m_strDataFile, source.m_strName, source.m_strUnit))
        source.SetCells(QString(), m_strPath, m_sheet.nRowNum, m_sheet.nColNum, m_values);
    source.m_nCol = m_nCol;
    source.m_nRow = m_nRow;
    // Gets a pointer to m_values and lives until the method returns, so it spans the calculation
    // below.
    CReportRunSheet run(m_strPath, m_sheet.nRowNum, m_sheet.nColNum, &m_values);

    if (m_bAudit) {
        if (formula.trimmed().isEmpty())
            return true;
        calc.m_nPass = 0;
        double value = 0;
        const bool ok = calc.CalculateNumber(formula, value);
        // An audit formula with an order other than 0 is passed over and does not appear in the
        // list.
        if (calc.m_nOrder != 0)
            return true;
        m_strDescription = calc.m_strComment;
        m_bAuditListed = true;
        if (ok) {
            // The value is cut to a whole number before the test: 1 and -1 hold, while 0.5 becomes
            // 0 and counts as an error.
            m_bAuditHeld = qint64(value) != 0;
            m_strResult = QString::fromUtf8(m_bAuditHeld ? "正确!" : "错误!");
        } else {
            QString error;
            calc.GetErrorText(error);
            m_strResult = QString::fromUtf8("公式错误：") + error;
        }
        return ok;
    }

    QString stripped = formula;
    stripped.remove(QLatin1Char(' '));
    if (stripped.isEmpty()) {
        m_strHint = QString::fromUtf8("无公式!");
        return true;
    }
    // Pass 0 stops at every cell of the area, so cells of a later pass come by here and are left
    // for their turn.
    if (FormulaPass(i) != m_nPass)
        return true;
    // Checked before the calculator is called; the cell's old value stays in m_values.
    if (m_cycles.contains(i)) {
        m_strHint = m_cycles.value(i);
        return false;
    }
    calc.m_nPass = m_nPass;
    QString result;
    int type = KX_TYPE_ANY;
    if (!calc.Calculate(formula, result, type)) {
        calc.GetErrorText(m_strHint);
        if (m_strHint.isEmpty())
            m_strHint = QString::fromUtf8("错误!");
        // A refused figure is never left looking like a value: the cell says why.
        if (calc.GetError() == KXCALC_REFUSED) {
            m_strResult = m_strHint;
            m_values[i] = m_strHint;
            const QString cell = GetColumnName(m_nCol) + QString::number(m_nRow + 1);
            if (!m_refusedCells.contains(cell))
                m_refusedCells.append(cell);
        }
        return false;
    }
    m_strHint = QString::fromUtf8("正确!");
    if (type == KX_TYPE_NUMBER) {
        // A cell without a format gets two decimals. In the other branch grouping commas are
        // removed, so "1,234.50" is kept as "1234.50" and can be read as a number by later
        // formulas.
        const KxIntPair format = m_sheet.arrNumFormat.value(i, KxIntPair{2, 2});
        if (m_bBatchFormat)
            result = DoubleToText(RoundDouble(result.toDouble(), format.b));
        else
            result = FormatNumber(result.toDouble(), 0, format.a, format.b).remove(QLatin1Char(','));
    }
    m_strResult = result;
    m_values[i] = result;
    // The source has its own copy of the cells. It is updated only while it still holds this run's
    // report; if the formula loaded another one, the next EvaluateCell puts m_values back.
    if (source.m_strName == m_strPath && !source.IsLoaded(source.m_strDataFile, m_strPath, source.m_strUnit)
        && i < source.m_cells.size())
        source.m_cells[i] = result;
    return true;
}

QString CReportCalculation::RefusedCellsText() const
{
    if (m_refusedCells.isEmpty())
        return QString();
    return QString::fromUtf8("没有取数权限的单元格：") + m_refusedCells.join(QString::fromUtf8("、"));
}

bool CReportCalculation::NextCell()
{
    if (!HasCell())
        return false;
    const int current = m_sheet.CellIndex(m_nCol, m_nRow);
    // A cell merely passed by outside its own pass is not marked, because EvaluateCell has not
    // calculated it yet.
    if (FormulaPass(current) == m_nPass)
        m_done.insert(current);
    // Pass 0 visits each cell of the area, so by its end the highest pass is known. With formulas
    // in passes 0 and 2, pass 1 finds no cell and the loop goes straight on to pass 2.
    m_nHighestPass = std::max(m_nHighestPass, FormulaPass(current));
    for (;;) {
        const KxIntRect& a = m_areas.at(m_nArea);
        if (++m_nCol > a.right) {
            m_nCol = a.left;
            ++m_nRow;
        }
        if (m_nRow > a.bottom) {
            // The area again for its next pass, until its highest pass has run.
            if (m_nPass < m_nHighestPass) {
                ++m_nPass;
            } else {
                m_nPass = 0;
                m_nHighestPass = 0;
                m_done.clear();
                // The area number now equals the area count, which makes HasCell false and ends
                // the run.
                if (++m_nArea >= m_areas.size())
                    return false;
            }
            m_nCol = m_areas.at(m_nArea).left;
            m_nRow = m_areas.at(m_nArea).top;
        }
        const int i = m_sheet.CellIndex(m_nCol, m_nRow);
        if (m_nPass == 0 || (!m_done.contains(i) && FormulaPass(i) == m_nPass))
            return true;
    }
}

void CReportCalculation::SetCurrentFormula(const QString& formula)
{
    if (!HasCell())
        return;
    const int i = m_sheet.CellIndex(m_nCol, m_nRow);
    if (i < 0 || i >= m_formulas.size() || m_formulas.at(i) == formula)
        return;
    m_formulas[i] = formula;
    // The new text may carry another order prefix or read other cells, so passes and cycles are
    // worked out anew for the whole sheet.
    FindCycles();
}

QString CReportCalculation::CurrentFormula() const
{
    return HasCell() ? m_formulas.value(m_sheet.CellIndex(m_nCol, m_nRow)) : QString();
}

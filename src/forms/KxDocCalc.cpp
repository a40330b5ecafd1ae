// The grid document's work on its rows: calculated columns, number scaling, totals support,
// emptiness tests, cell checks and the abbreviated format.

#include "CaculateChild.h"
#include "KxDatabase.h"
#include "KxDoc.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxText.h"

#include <cmath>

// Out-of-range columns need no check: Position gives -1, value() then returns an empty type, and
// the answer is false.
bool CKxDoc::IsNumberColumn(int column) const
{
    return m_types.value(Position(column)).startsWith(QLatin1String("NUMBER"));
}

// A column counts as summed when its totals flag is 1 and it is either a number or of a kind other
// than 0, so a calculated column can be summed even if its type is not NUMBER.
bool CKxDoc::IsSummedColumn(int column) const
{
    const int p = Position(column);
    return p >= 0 && m_totals.value(p) == 1 && (IsNumberColumn(column) || m_kinds.value(p) != 0);
}

bool CKxDoc::IsLabelColumn(int column) const
{
    const int p = Position(column);
    return p >= 0 && !IsNumberColumn(column) && m_kinds.value(p) == 0;
}

void CKxDoc::Refresh()
{
    LoadData();
    Rebuild();
}

// The order of steps matters. Formulas run first and see the numbers unscaled; their results are
// then scaled and rounded with the rest; blanking repeats comes after both, so formulas still find
// the full texts. Scaling changes the cells in place, so this expects freshly loaded rows, as
// Refresh supplies them.
void CKxDoc::Rebuild()
{
    // Keeps at least one row in the grid when nothing was loaded.
    if (m_rows.isEmpty())
        AppendEmptyRow();
    RecalcFormulaColumns();
    NormalizeNumberCells();
    QString message;
    if (!m_def.ValidateHeadingBlocks(message)) {
        const int answer = KxMessageBox(message + QStringLiteral("\n要恢复默认栏头吗？"),
                                        MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
        // Any answer but yes leaves the heading blocks as they are and the rebuild goes on.
        if (answer == IDYES) {
            MakeDefaultHeadingBlocks(m_def);
            if (!m_def.SaveHeadingBlocks(GetFormId())) {
                // The database layer has shown why; the default heading holds for this opening.
            }
        }
    }
    if (m_bRemembered)
        ApplyCompactFormat(true);
    bool summed = false;
    for (int n = 0; n < m_nShownColumns && !summed; ++n)
        summed = IsSummedColumn(n);
    // Without a summed column there is nothing to show in totals rows, so their number drops to 0.
    if (!summed)
        m_nTotalRows = 0;
    CVrkDoc::Rebuild();
}

// ===== Calculated columns =====================================================================

QString CKxDoc::ExpandColumnRanges(const QString& formula)
{
    QString text = formula;
    // Each pass replaces one range and with it one colon. "#c2:4*2" splits into "#c2" and "4*2",
    // the loop adds "2+#c" and "3+#c", and the result is "(#c2+#c3+#c4)*2". The first colon that
    // does not follow "#c" and digits ends the work and leaves the remaining text as it is.
    for (int guard = 0; guard < 1000; ++guard) {
        const int colon = text.indexOf(QLatin1Char(':'));
        if (colon < 0)
            break;
        const QString left = text.left(colon);
        const QString right = text.mid(colon + 1);
        const int hash = left.lastIndexOf(QLatin1Char('#'));
        if (hash < 0 || hash + 1 >= left.size() || left[hash + 1] != QLatin1Char('c') || left.size() < 3
            || right.isEmpty())
            break;
        const QString digitsA = left.mid(hash + 2);
        if (digitsA.isEmpty() || !IsDigitsOnly(digitsA))
            break;
        int lengthB = 0;
        while (lengthB < right.size() && right[lengthB].isDigit() && right[lengthB].unicode() < 128)
            ++lengthB;
        const QString digitsB = right.left(lengthB);
        const int a = digitsA.toInt();
        const int b = digitsB.toInt();
        QString sum = QStringLiteral("(#c");
        for (int k = a; k < b; ++k)
            sum += QString::number(k) + QStringLiteral("+#c");
        sum += digitsB + QLatin1Char(')');
        text = left.left(hash) + sum + right.mid(lengthB);
    }
    return text;
}

// Prepares the calculator once for all rows: gathers the columns of kind 2 with their formulas,
// strips comments, expands ranges, sorts by order and declares the variables. On false, the caller
// must not go on to evaluate rows, although the two lists may already be filled.
bool CKxDoc::EvaluateColumnFormulas(CCaculateChild& calc, QList<int>& columns, QStringList& formulas)
{
    columns.clear();
    formulas.clear();
    for (int n = 0; n < m_nShownColumns; ++n) {
        if (m_kinds.value(Position(n)) == 2) {
            columns.append(n);
            formulas.append(m_formulas.value(Position(n)));
        }
    }
    if (columns.isEmpty() || m_rows.isEmpty())
        return false;

    QList<int> orders;
    for (QString& f : formulas) {
        QString text = f;
        if (!calc.StripLineComment(text) || !calc.StripBlockComments(text, false)
            || !calc.StripBlockComments(text, true)) {
            KxMessageBox(QStringLiteral("栏公式：“") + f + QStringLiteral("”出错！"), MB_OK);
            return false;
        }
        orders.append(CCaculate::TakeOrderPrefix(text));
        f = ExpandColumnRanges(text.trimmed());
    }
    // Lower order first.
    for (int i = 0; i < orders.size(); ++i) {
        // The three lists are parallel, so every swap is made in all of them. Formulas of equal
        // order may change places: orders 2, 2, 1 end with the two 2s reversed.
        for (int k = i + 1; k < orders.size(); ++k) {
            if (orders[k] < orders[i]) {
                orders.swapItemsAt(i, k);
                formulas.swapItemsAt(i, k);
                columns.swapItemsAt(i, k);
            }
        }
    }

    // EvaluateRowFormulas addresses these variables by index: shown column n must sit at index n
    // and "#kxorder" directly after the last column.
    calc.m_varList.Clear();
    for (int n = 0; n < m_nShownColumns; ++n)
        calc.m_varList.Add(CFormulaVar(FormatString("#c%d", n + 1), QString(),
                                       IsNumberColumn(n) ? KX_TYPE_NUMBER : KX_TYPE_TEXT));
    calc.m_varList.Add(CFormulaVar(QStringLiteral("#kxorder"), QString(), KX_TYPE_ANY));
    if (m_pDb)
        calc.UseDataFile(m_pDb->GetDatabaseName());
    calc.IsReady();
    calc.m_bStrip = 1;
    calc.m_bPass = 1;
    calc.m_nOrder = 0;
    return true;
}

// Fills the variables from one row and runs the sorted formulas over it. The calculator must come
// from EvaluateColumnFormulas, with the same lists. An empty formula keeps the cell's text and a
// failed one empties it; the return value counts all formulas, including those skipped for a short
// row.
int CKxDoc::EvaluateRowFormulas(CCaculateChild& calc, const QList<int>& columns, const QStringList& formulas,
                                QStringList& row, int index)
{
    // Numbers go in without thousands separators, "1,234" as 1234; other texts go in as quoted
    // literals.
    auto variableText = [this](int n, const QString& cell) {
        return IsNumberColumn(n) ? RemoveChars(cell, QStringLiteral(","))
                                 : QLatin1Char('"') + cell + QLatin1Char('"');
    };
    for (int n = 0; n < m_nShownColumns && n < row.size(); ++n)
        calc.m_varList[n].m_strExp = variableText(n, row[n]);
    calc.m_varList[m_nShownColumns].m_strExp = QString::number(index + 1);
    calc.m_nPass = 0;
    for (int k = 0; k < formulas.size(); ++k) {
        const int n = columns[k];
        if (n >= row.size())
            continue;
        QString text = row[n];
        if (!formulas[k].isEmpty()) {
            int type = 0;
            if (!calc.Calculate(formulas[k], text, type))
                text.clear();
        }
        if (calc.m_nOrder == calc.m_nPass) {
            row[n] = text;
            // The new result replaces the column's variable at once, so formulas of a higher order
            // calculate with it instead of the old cell text.
            calc.m_varList[n].m_strExp = variableText(n, text);
        }
    }
    ++calc.m_nPass;
    return int(formulas.size());
}

void CKxDoc::RecalcFormulaColumns()
{
    // Most forms have no calculated column: the calculator is not set up for none.
    bool calculated = false;
    for (int n = 0; n < m_nShownColumns && !calculated; ++n)
        calculated = m_kinds.value(Position(n)) == 2;
    if (!calculated || m_rows.isEmpty())
        return;
    QList<int> columns;
    QStringList formulas;
    CCaculateChild calc;
    if (!EvaluateColumnFormulas(calc, columns, formulas))
        return;
    for (int r = 0; r < m_rows.size(); ++r)
        EvaluateRowFormulas(calc, columns, formulas, m_rows[r], r);
}

// Multiplies each number by ten to the power of the column's scale and rounds it to the column's
// maximum decimals. With scale -3 and 2 decimals, "12,345.6" becomes 12.3456 and then 12.35. Empty
// cells stay empty. A second run over the same rows would scale them again.
void CKxDoc::NormalizeNumberCells()
{
    if (m_rows.isEmpty() || m_nShownColumns == 0)
        return;
    for (int n = 0; n < m_nShownColumns; ++n) {
        if (!IsNumberColumn(n))
            continue;
        const int p = Position(n);
        const double factor = std::pow(10.0, m_scales.value(p));
        const int decimals = m_maxDecimals.value(p);
        for (QStringList& row : m_rows) {
            if (n >= row.size())
                continue;
            // A cell without separators is read as it stands and keeps its text when it is no
            // number.
            const bool plain = !row.at(n).isEmpty() && !row.at(n).contains(QLatin1Char(','));
            QString cell = plain ? row.at(n) : RemoveChars(row.at(n), QStringLiteral(","));
            if (!cell.trimmed().isEmpty() && IsNumberText(cell))
                cell = DoubleToText(RoundDouble(TextToDouble(cell) * factor, decimals));
            row[n] = cell;
        }
    }
}

// ===== Totals and emptiness ====================================================================

int CKxDoc::AddRowToTotals(const QStringList& row, QList<double>& sums)
{
    // The caller sizes and zeroes sums, one entry per shown column; columns beyond its size are
    // left out.
    for (int n = 0; n < m_nShownColumns && n < sums.size(); ++n) {
        if (IsSummedColumn(n))
            sums[n] += TextToDouble(row.value(n));
    }
    return m_nShownColumns;
}

// Counts from first up to but not including limit, with both clipped to the existing rows.
int CKxDoc::CountNonEmptyRows(int first, int limit)
{
    int count = 0;
    const int end = qMin(limit, int(m_rows.size()));
    for (int r = qMax(0, first); r < end; ++r) {
        if (!IsRowEmpty(r, false))
            ++count;
    }
    return count;
}

// Finds the first unbroken run of label columns, both ends included. For number, text, text,
// number it gives 1 and 2. With no label column first is m_nShownColumns and last is one less, so
// last < first means none.
void CKxDoc::GetLabelColumns(int& first, int& last)
{
    first = m_nShownColumns;
    for (int n = 0; n < m_nShownColumns; ++n) {
        if (IsLabelColumn(n)) {
            first = n;
            break;
        }
    }
    last = first;
    while (last < m_nShownColumns && IsLabelColumn(last))
        ++last;
    --last;
}

// A row outside the list counts as empty. With inputOnly, columns of a kind other than 0 are
// passed over, so a row holding only calculated results is still empty. A "0" is content here,
// unlike in IsRowZero.
bool CKxDoc::IsRowEmpty(int row, bool inputOnly) const
{
    if (row < 0 || row >= m_rows.size())
        return true;
    for (int n = 0; n < m_nShownColumns; ++n) {
        if (inputOnly && m_kinds.value(Position(n)) != 0)
            continue;
        if (!TrimChars(m_rows[row].value(n), QStringLiteral(" \n\t\r\n")).isEmpty())
            return false;
    }
    return true;
}

bool CKxDoc::IsDocumentEmpty(bool inputOnly) const
{
    for (int r = 0; r < m_rows.size(); ++r) {
        if (!IsRowEmpty(r, inputOnly))
            return false;
    }
    return true;
}

// Looks at number columns only, with 1e-7 as the tolerance: a row with a name and zero amounts is
// zero, and so is any row when no number column is shown. The row index must be valid.
bool CKxDoc::IsRowZero(int row) const
{
    for (int n = 0; n < m_nShownColumns; ++n) {
        if (IsNumberColumn(n) && std::fabs(TextToDouble(m_rows[row].value(n))) > 1e-7)
            return false;
    }
    return true;
}

void CKxDoc::RemoveBlankRows()
{
    // The index moves on only when a row stays, since removal brings the next row to the same
    // place. Rows and flags are removed together to keep them parallel.
    for (int r = 0; r < m_rows.size();) {
        if (IsRowZero(r)) {
            m_rows.removeAt(r);
            m_rowFlags.removeAt(r);
        } else {
            ++r;
        }
    }
}

// ===== Typed cells ===========================================================================

bool CKxDoc::ValidateCellInput(int, int, QString&, QString&)
{
    return true;
}

// Stores the text even when it is refused; the flag "1" and the return value tell of the refusal.
// An index outside the grid changes nothing.
bool CKxDoc::StoreCellInput(int row, int column, const QString& input)
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_nShownColumns)
        return false;
    const int paired = m_pairedCells.value(column, -1);
    if (paired >= 0 && paired < m_rows[row].size())
        m_rows[row][paired].clear();
    // The check works on copies and may change both: the text to store and the text for the paired
    // hidden cell.
    QString text = input;
    QString pairedText;
    const bool accepted = ValidateCellInput(row, column, text, pairedText);
    QString& flags = m_rowFlags[row];
    while (flags.size() < m_nShownColumns)
        flags += QLatin1Char('0');
    flags[column] = accepted ? QLatin1Char('0') : QLatin1Char('1');
    m_rows[row][column] = text;
    // The paired cell was emptied before the check, so a refused text never keeps the hidden value
    // of the text it replaced.
    if (accepted && paired >= 0 && paired < m_rows[row].size())
        m_rows[row][paired] = pairedText;
    return accepted;
}

// Puts each cell of the non-empty rows through StoreCellInput again, which also renews flags and
// paired cells and may rewrite the texts. Refusals at row index 2, columns 1 and 4, are reported
// from 1 as "3行：2栏、5栏".
bool CKxDoc::CheckCells(bool showMessage)
{
    m_strCheckMessage.clear();
    if (showMessage && IsDocumentEmpty(false)) {
        KxMessageBox(QStringLiteral("空文档！"), MB_OK | MB_ICONINFORMATION);
        return true;
    }
    QString report;
    for (int r = 0; r < m_rows.size(); ++r) {
        if (IsRowEmpty(r, false))
            continue;
        QStringList refused;
        for (int n = 0; n < m_nShownColumns; ++n) {
            if (!StoreCellInput(r, n, m_rows[r].value(n)))
                refused << FormatString("%d栏", n + 1);
        }
        if (!refused.isEmpty())
            report += FormatString("%d行：%s\n", r + 1, refused.join(QStringLiteral("、")));
    }
    if (report.isEmpty())
        return true;
    m_strCheckMessage = QStringLiteral("下列单元格出错：\n") + report;
    if (showMessage)
        KxMessageBox(m_strCheckMessage, MB_OK | MB_ICONERROR);
    return false;
}

// ===== Abbreviated format ======================================================================

void CKxDoc::ApplyCompactFormat(bool on)
{
    for (int n = 0; n < m_nShownColumns; ++n) {
        const int p = Position(n);
        if (IsNumberColumn(n) || m_abbreviates.value(p) == 0)
            continue;
        const int paired = m_pairedCells.value(n, -1);
        if (on) {
            // Runs upwards so that each cell is compared with a neighbour not yet blanked: A, A, A
            // becomes A and two blanks. Downwards, the third A would meet a blank and stay.
            for (int r = int(m_rows.size()) - 1; r >= 1; --r) {
                if (m_rows[r].value(n) == m_rows[r - 1].value(n)) {
                    m_rows[r][n].clear();
                    if (paired >= 0 && paired < m_rows[r].size())
                        m_rows[r][paired].clear();
                }
            }
        } else {
            // Runs downwards so that a text just restored serves the next row too. Wholly empty
            // rows stay empty.
            for (int r = 1; r < m_rows.size(); ++r) {
                if (m_rows[r].value(n).isEmpty() && !IsRowEmpty(r, false)) {
                    m_rows[r][n] = m_rows[r - 1].value(n);
                    if (paired >= 0 && paired < m_rows[r].size())
                        m_rows[r][paired] = m_rows[r - 1].value(paired);
                }
            }
        }
    }
}

void CKxDoc::ToggleCompactFormat()
{
    // The flag is switched first because it decides the direction here, and Rebuild reads it to
    // blank repeats again after a reload.
    m_bRemembered = m_bRemembered ? 0 : 1;
    ApplyCompactFormat(m_bRemembered != 0);
    if (IKxDocView* view = FindFormView())
        view->UpdateScrollSizes(true);
}

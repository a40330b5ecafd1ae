// Find and replace in the body of a grid view: the texts come from the find dialog, the walk
// goes through the cells in reading order and wraps at the end of the searched block. Head,
// foot and total cells are never searched.

#include "ThirdView.h"

#include "FindReplaceDlg.h"
#include "KxGbk.h"
#include "KxText.h"
#include "KxTypedValue.h"

#include <algorithm>

namespace {

const QString kFindBody = QStringLiteral("TEXT");

} // namespace

QString CThirdView::GetCurrentCellText() const
{
    QString text, spec;
    int width = 0, decimals = 0;
    const_cast<CThirdView*>(this)->GetCellInfo(m_cur.nRow, m_cur.nColumn, m_cur.sArea, text, spec, width, decimals);
    if (m_anchor.SameCell(m_cur) && m_anchor.nCaret != m_cur.nCaret) {
        const int from = std::min(m_anchor.nCaret, m_cur.nCaret);
        const int to = std::max(m_anchor.nCaret, m_cur.nCaret);
        return GbkMid(text, from, to - from);
    }
    return text;
}

void CThirdView::SetFindTexts(bool findMode, const QString& text, const QString& replacement, bool wholeCell)
{
    if (findMode) {
        m_strSearch = text;
    } else {
        m_strReplaceFrom = text;
        m_strReplaceTo = replacement;
    }
    m_bWholeCell = wholeCell ? 1 : 0;
}

QPoint CThirdView::NextCellInRange(int column, int row, const QRect& range)
{
    ++column;
    if (column > range.right()) {
        column = range.left();
        ++row;
        if (row > range.bottom())
            row = range.top();
    }
    return QPoint(column, row);
}

void CThirdView::FindCell(bool withDialog)
{
    int col1 = 0, row1 = 0, col2 = 0, row2 = 0;
    const bool block = GetSelectedBlock(col1, row1, col2, row2);
    QPoint start(m_cur.nColumn, m_cur.nRow);
    bool startInBody = m_cur.sArea == kFindBody;
    if (withDialog) {
        CFindReplaceDlg dlg(this, 1, this);
        if (dlg.exec() != QDialog::Accepted)
            return;
        m_searchRange = QRect(QPoint(col1, row1), QPoint(col2, row2));
        if (block) {
            start = QPoint(col2, row2);
            startInBody = true;
        }
    } else if (m_strSearch.isEmpty()) {
        return;
    }
    // A stored range may reach beyond the body after rows or columns went away.
    const QRect body(QPoint(0, 0), QPoint(int(m_widths.size()) - 1, m_nBodyRows - 1));
    const QRect range = m_searchRange.intersected(body);
    if (range.isEmpty() || m_strSearch.isEmpty())
        return;
    // A start outside the range is never met again: walk from the range's first cell then,
    // and in every case stop once each cell was seen.
    QPoint cell;
    if (startInBody && range.contains(start)) {
        cell = NextCellInRange(start.x(), start.y(), range);
    } else {
        cell = range.topLeft();
        start = QPoint(-1, -1);
    }
    const qint64 cells = qint64(range.width()) * range.height();
    for (qint64 seen = 0; seen < cells && cell != start; ++seen) {
        QString text, spec;
        int width = 0, decimals = 0;
        GetCellInfo(cell.y(), cell.x(), kFindBody, text, spec, width, decimals);
        const bool match = m_bWholeCell ? text == m_strSearch : text.contains(m_strSearch);
        if (match) {
            PlaceCaret(cell.y(), cell.x(), 0, kFindBody, 0, 0, true);
            ScrollToCurrentCell();
            viewport()->update();
            return;
        }
        cell = NextCellInRange(cell.x(), cell.y(), range);
    }
}

void CThirdView::OnReplace()
{
    CFindReplaceDlg dlg(this, 0, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    (void)ReplaceInBlock();
}

int CThirdView::ReplaceInBlock()
{
    if (!m_bEditable || m_strReplaceFrom.isEmpty())
        return 0;
    int col1 = 0, row1 = 0, col2 = 0, row2 = 0;
    (void)GetSelectedBlock(col1, row1, col2, row2);
    const QRect range(QPoint(col1, row1), QPoint(col2, row2));
    if (range.isEmpty())
        return 0;
    int replaced = 0;
    // Every cell of the block once, from its first cell.
    QPoint cell = range.topLeft();
    const qint64 cells = qint64(range.width()) * range.height();
    for (qint64 seen = 0; seen < cells; ++seen, cell = NextCellInRange(cell.x(), cell.y(), range)) {
        if (!IsCellEditable(cell.y(), cell.x(), kFindBody))
            continue;
        QString text, spec;
        int width = 0, decimals = 0;
        GetCellInfo(cell.y(), cell.x(), kFindBody, text, spec, width, decimals);
        if (m_bWholeCell && text != m_strReplaceFrom)
            continue;
        if (!text.contains(m_strReplaceFrom))
            continue;
        const QString changed = ReplaceAll(text, m_strReplaceFrom, m_strReplaceTo);
        if (!CheckTypedValue(changed, QString(), 0, spec, width, decimals))
            continue;
        SetCellText(cell.y(), cell.x(), kFindBody, changed);
        OnCellChanged(changed, cell.y(), cell.x(), kFindBody);
        ++replaced;
    }
    if (replaced > 0) {
        m_cur.nCaret = 0;
        m_anchor.nCaret = 0;
        viewport()->update();
        m_bModified = 1;
    }
    return replaced;
}

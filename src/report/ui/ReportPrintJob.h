#pragma once
// Printing a report sheet: the page grid of the run, then each page's fixed bands and body
// piece drawn by the same cell painters as the report window, at the print scale, placed at
// the sheet's margins from the paper's edge.

#include "KxbbDoc.h"
#include "PrintJob.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

class CReportPrintJob : public CPrintJobBase
{
public:
    explicit CReportPrintJob(CKxbbDoc& doc) : m_doc(doc) {}

    // Prepares the printer for the sheet's paper and counts the pages; FALSE (no message) when
    // the sheet has no body or the paper no room for it, or the printer set-up failed.
    bool OnPreparePrinting(KxPrintInfo& info) override;
    void OnBeginPrinting(QPainter& painter, KxPrintInfo& info) override;
    void OnPrint(QPainter& painter, KxPrintInfo& info) override;
    // A preview hides the report window's bar while it is shown.
    void OnEndPrinting(QPainter& painter, KxPrintInfo& info) override;

    // Draws the cells of columns [col0, col1) and rows [row0, row1) with (col0, row0) at `at`;
    // the closing lines on the block's last column and row when asked.
    void DrawCellBlock(QPainter& painter, int col0, int row0, int col1, int row1, QPoint at, bool closeRight,
                       bool closeBottom) const;

    // The page being printed (1-based) and the page count of the run.
    int nPrintPage = 0;
    int nPrintPages = 0;
    // The report bar of the window printing (none: nothing to hide).
    QPointer<QWidget> pReportBar;

private:
    CKxbbDoc& m_doc;
    QRect m_printRect;
};

#pragma once
// The payslips' view (template 172): the payslips laid out on pages, as many across and down
// as the printable area holds, one page on the screen at a time (43012, 43013), printed page
// by page. Nothing in it can be edited.

#include "ForthView.h"

#include <QFont>
#include <QRect>

class CGzSheetDoc;

// Where the payslips go on one device: their size, how many fit across and down, the pages.
struct CGzSlipGrid
{
    QRect area;  // the printable area
    QSize slip;
    int nAcross = 0;
    int nDown = 0;
    int nPages = 0;
    int nSpacing = 0;
    int nCharWidth = 0;
    int nTitleHeight = 0, nHeadHeight = 0, nBodyHeight = 0;
    QFont titleFont, headFont, bodyFont;

    // The place of the k-th payslip of a page: columns and rows spread over the free room.
    QRect SlipRect(int k) const;
};

class CGzSheetView : public CForthView
{
    Q_OBJECT

public:
    explicit CGzSheetView(QWidget* parent = nullptr);
    ~CGzSheetView() override;

    CGzSheetDoc* GetSheetDoc() const;

    void OnInitialUpdate() override;
    bool OnCommand(int id) override;
    bool IsCommandEnabled(int id) override;
    // The scroll bars span the shown page.
    void UpdateScrollSizes(bool redraw) override;

    // The grid of the screen (0.38 and 0.305 device units a tenth of a millimetre) or of the
    // printer (its resolution, once the print scales were taken from it).
    CGzSlipGrid ComputeGrid(bool printing, QPaintDevice* device) const;
    // Draws page `page` (from 0) of `grid`.
    void DrawSlipPage(QPainter& painter, const CGzSlipGrid& grid, int page, bool printing) const;
    // The screen's grid again, the page kept within it.
    void UpdateSlipLayout();
    // Prints (57607, 57608) or previews (57609); FALSE when nothing was printed.
    bool PrintSlips(int command);

    int m_nPage = 0;
    CGzSlipGrid m_grid;

protected:
    void paintEvent(QPaintEvent* e) override;
    // The payslips take no keys, clicks or menus of the grid.
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void DrawSlip(QPainter& painter, const CGzSlipGrid& grid, const QRect& box, int slip) const;
};

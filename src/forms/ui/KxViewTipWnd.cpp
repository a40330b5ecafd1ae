/*
 * Shows a small text window beside the grid cell under the mouse. Mouse reports only record the
 * hovered cell; a repeating timer compares it with the cell last handled and, when they differ,
 * fetches the text, places the window and shows or hides it. m_bBusy keeps the two steps from
 * running into each other. ComputeSize and paintEvent share one layout rule and must be changed
 * together.
 */
#include "KxViewTipWnd.h"

#include "KxApp.h"
#include "KxDoc.h"
#include "ThirdView.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

CKxViewTip::CKxViewTip(CThirdView* view)
    : QWidget(view, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_pView(view),
      m_timer(new QTimer(this))
{
    // The tip must not take activation or keyboard focus away from the grid.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(14);
    setFont(font);
    resize(200, 100);
    connect(m_timer, &QTimer::timeout, this, &CKxViewTip::OnTimer);
    Hide();
}

CKxViewTip::~CKxViewTip() = default;

bool CKxViewTip::IsTipArea(const QString& area)
{
    return area == QLatin1String("HEAD") || area == QLatin1String("FORMHEAD") || area == QLatin1String("TEXT")
           || area == QLatin1String("FORMFOOT") || area == QLatin1String("FOOT");
}

void CKxViewTip::UpdateTimer()
{
    auto* doc = dynamic_cast<CKxDoc*>(m_pView ? m_pView->GetDocument() : nullptr);
    // Mode 2 stops at a count of 10: 9 still gives tips, 10 does not.
    const bool wanted = doc && (doc->m_nTipMode == 1 || (doc->m_nTipMode == 2 && doc->m_nTipCount < 10));
    if (wanted) {
        // A running timer is left alone, since starting it again would restart the wait with every
        // call.
        if (!m_timer->isActive())
            m_timer->start(KxApp().m_nToolTipWaitTime);
        return;
    }
    m_timer->stop();
    Hide();
}

bool CKxViewTip::IsTimerRunning() const
{
    return m_timer->isActive();
}

void CKxViewTip::Show()
{
    // When the window is already visible show() does nothing, so new text needs its own repaint.
    update();
    setEnabled(true);
    show();
}

void CKxViewTip::Hide()
{
    setEnabled(false);
    hide();
}

void CKxViewTip::SetHovered(int row, int column, const QString& area, const QPoint& point)
{
    // Reports for other areas are dropped, so the last tip cell stays recorded.
    if (!IsTipArea(area) || m_bBusy)
        return;
    m_bBusy = 1;
    m_nHoveredRow = row;
    m_nHoveredColumn = column;
    m_strHoveredArea = area;
    m_hoveredPoint = point;
    m_bBusy = 0;
}

void CKxViewTip::OnTimer()
{
    if (m_bBusy)
        return;
    m_bBusy = 1;
    // Same cell as at the last step: the window stays as it is. This also covers a cell whose tip
    // was empty, so its text is not fetched again. Like each exit below, this one must clear
    // m_bBusy, or later steps would be ignored for good.
    if (IsTipArea(m_strShownArea) && m_nHoveredRow == m_nShownRow && m_nHoveredColumn == m_nShownColumn
        && m_strHoveredArea == m_strShownArea) {
        m_bBusy = 0;
        return;
    }
    if (!IsTipArea(m_strHoveredArea)) {
        Hide();
        m_bBusy = 0;
        return;
    }
    m_nShownRow = m_nHoveredRow;
    m_nShownColumn = m_nHoveredColumn;
    m_strShownArea = m_strHoveredArea;
    m_shownPoint = m_hoveredPoint;
    m_pView->GetTipText(m_strText, m_nShownRow, m_nShownColumn, m_strShownArea);
    if (m_strText.isEmpty()) {
        Hide();
    } else {
        Place();
        Show();
    }
    m_bBusy = 0;
}

QSize CKxViewTip::ComputeSize() const
{
    const QFontMetrics fm(font());
    const QStringList lines = m_strText.split(QLatin1Char('\n'));
    int widest = 0, c = 0;
    const int h = fm.height();
    for (const QString& line : lines) {
        const int w = fm.horizontalAdvance(line);
        widest = std::max(widest, w);
        // The average character width of the last non-empty line sets the side margins, two
        // characters on each side.
        if (!line.isEmpty())
            c = w / int(line.size());
    }
    const int n = int(lines.size());
    // Half a line of space goes above, between and below the lines: two lines of height 16 need 32
    // + 16 * 3 / 2 = 56.
    return QSize(widest + 4 * c, n * h + h * (n + 1) / 2);
}

void CKxViewTip::Place()
{
    const QSize size = ComputeSize();
    // The recorded x counts from the left of the page, so the scroll offset is taken off: 500
    // scrolled by 120 lies at 380.
    const QPoint local(m_shownPoint.x() - m_pView->horizontalScrollBar()->value(), m_shownPoint.y());
    const QPoint p = m_pView->viewport()->mapToGlobal(local);
    const QRect view(m_pView->mapToGlobal(QPoint(0, 0)), m_pView->size());
    int x = p.x() + 10;
    // Without room on the right the window flips to the left of the point: with the view ending at
    // 799, point 700 and width 200, x becomes 490. The vertical test works alike.
    if (view.right() < p.x() + size.width() + 10)
        x = p.x() - size.width() - 10;
    int y = p.y() + 5;
    if (view.bottom() < p.y() + size.height() + 5)
        y = p.y() - size.height() - 5;
    setGeometry(x, y, size.width(), size.height());
}

void CKxViewTip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_backColor);
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(m_textColor);
    const QFontMetrics fm(font());
    const QStringList lines = m_strText.split(QLatin1Char('\n'));
    int c = 0;
    for (const QString& line : lines)
        if (!line.isEmpty())
            c = fm.horizontalAdvance(line) / int(line.size());
    const int h = fm.height();
    int y = 0;
    for (const QString& line : lines) {
        y += h / 2;
        // drawText takes the baseline, so the ascent is added to the top of the line.
        painter.drawText(QPoint(2 * c, y + fm.ascent()), line);
        y += h;
    }
}

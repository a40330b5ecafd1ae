/*
 * Draws a dock's title bar by hand and turns its two buttons and a double click into hiding,
 * floating and docking. The dock keeps the state: the bar asks it for floating and area each time,
 * and the dock's signals bring buttons and grips into line after a change. InstallKxBar is the way
 * in and makes the bar a child of the dock.
 */
#include "KxBar.h"

#include "KxLayout.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

namespace {

constexpr int kButton = 13;

QToolButton* CaptionButton(QWidget* parent, int id, QStyle::StandardPixmap icon, const QString& tip)
{
    auto* b = new QToolButton(parent);
    KxSetControlId(b, id);
    b->setObjectName(QString::number(id));
    b->setIcon(parent->style()->standardIcon(icon));
    b->setIconSize(QSize(kButton - 2, kButton - 2));
    b->setFixedSize(kButton, kButton);
    b->setAutoRaise(false);
    b->setToolTip(tip);
    return b;
}

} // namespace

CKxBarTitle::CKxBarTitle(QDockWidget* dock) : QWidget(dock), m_dock(dock)
{
    m_hide = CaptionButton(this, 43173, QStyle::SP_TitleBarCloseButton, QStringLiteral("Hide Docked Window"));
    m_float = CaptionButton(this, 43174, QStyle::SP_TitleBarNormalButton, QStringLiteral("Minimize Docked Window"));
    connect(m_hide, &QToolButton::clicked, dock, [dock] { dock->hide(); });
    connect(m_float, &QToolButton::clicked, dock, [dock] { dock->setFloating(!dock->isFloating()); });
    connect(dock, &QDockWidget::featuresChanged, this, [this] { PlaceButtons(); });
    connect(dock, &QDockWidget::topLevelChanged, this, [this] { PlaceButtons(); update(); });
    connect(dock, &QDockWidget::dockLocationChanged, this, [this] { PlaceButtons(); update(); });
}

// False while floating or without a main window as parent, so the layout across the top is the
// fallback.
bool CKxBarTitle::IsHorizontalDock() const
{
    auto* frame = qobject_cast<QMainWindow*>(m_dock->parentWidget());
    if (!frame || m_dock->isFloating())
        return false;
    const Qt::DockWidgetArea area = frame->dockWidgetArea(m_dock);
    return area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
}

QSize CKxBarTitle::sizeHint() const
{
    // Across the top: one button high with a margin; down the side: one button wide.
    return IsHorizontalDock() ? QSize(kButton + 6, kMinimumSize) : QSize(kMinimumSize, kButton + 6);
}

void CKxBarTitle::PlaceButtons()
{
    const bool floating = m_dock->isFloating();
    // A floating box has its window's own caption.
    m_hide->setVisible(!floating);
    m_float->setVisible(!floating);
    if (floating)
        return;
    if (IsHorizontalDock()) {
        m_hide->move(2, 3);
        m_float->move(2, 3 + 14);
    } else {
        // A bar 200 wide puts the float button at x 169 and the hide button at 183; each is 13
        // wide, so one pixel lies between them and four stay free at the right.
        const int x = width() - 19;
        m_float->move(x - 12, 3);
        m_hide->move(x - 12 + 14, 3);
    }
}

void CKxBarTitle::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceButtons();
}

void CKxBarTitle::paintEvent(QPaintEvent*)
{
    if (m_dock->isFloating())
        return;
    QPainter p(this);
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    // Two raised grip bars along the free side.
    QRect grip = IsHorizontalDock() ? QRect(QPoint(4, 33), QPoint(7, height() - 4))
                                    : QRect(QPoint(4, 6), QPoint(width() - 34, 9));
    // Light lines at the top and left with dark ones at the bottom and right make a grip look
    // raised. On a bar 200 wide across the top it spans x 4 to 166, short of the float button at
    // 169.
    for (int i = 0; i < 2; ++i) {
        p.setPen(light);
        p.drawLine(grip.topLeft(), grip.topRight());
        p.drawLine(grip.topLeft(), grip.bottomLeft());
        p.setPen(dark);
        p.drawLine(grip.bottomLeft(), grip.bottomRight());
        p.drawLine(grip.topRight(), grip.bottomRight());
        grip.translate(IsHorizontalDock() ? QPoint(4, 0) : QPoint(0, 4));
    }
}

void CKxBarTitle::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_dock->setFloating(!m_dock->isFloating());
    event->accept();
}

void InstallKxBar(QDockWidget* dock)
{
    dock->setTitleBarWidget(new CKxBarTitle(dock));
    // The limits go on the dock's content, so the dock needs its widget before this call.
    if (QWidget* inner = dock->widget())
        inner->setMinimumSize(CKxBarTitle::kMinimumSize, CKxBarTitle::kMinimumSize);
}

/*
 * Shows a label as a link and acts on a left click. The setters and the enter and leave events
 * change the state, then UpdateLook pushes the underline and current colour into the label's font
 * and palette, and FitToText resizes it where the text's size may change. A release inside the
 * label marks it visited first, then either emits Clicked and posts a command or hands the address
 * to GotoURL.
 */
#include "HyperLink.h"

#include "KxCommandEvent.h"
#include "KxLayout.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QUrl>

CHyperLink::CHyperLink(QWidget* parent) : CHyperLink(QString(), parent)
{
}

CHyperLink::CHyperLink(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setCursor(m_cursor);
    setTextFormat(Qt::PlainText);
    UpdateLook();
}

void CHyperLink::SetURL(const QString& url)
{
    m_url = url;
    // Only an empty label takes the address as its text; a caption already there stays, and the
    // address shows just in the tip.
    if (text().isEmpty())
        setText(url);
    setToolTip(url);
    FitToText();
}

void CHyperLink::SetColours(const QColor& link, const QColor& visited, const QColor& hover)
{
    m_linkColour = link;
    m_visitedColour = visited;
    m_hoverColour = hover.isValid() ? hover : palette().color(QPalette::Highlight);
    UpdateLook();
}

void CHyperLink::SetVisited(bool visited)
{
    m_visited = visited;
    UpdateLook();
}

void CHyperLink::SetLinkCursor(const QCursor& cursor)
{
    m_cursor = cursor;
    setCursor(m_cursor);
}

void CHyperLink::SetUnderline(bool underline)
{
    m_underline = underline;
    UpdateLook();
    FitToText();
}

void CHyperLink::SetAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    FitToText();
}

QColor CHyperLink::CurrentColour() const
{
    // Hover wins over visited, so a visited link still lights up under the mouse.
    if (m_hover)
        return m_hoverColour;
    return m_visited ? m_visitedColour : m_linkColour;
}

void CHyperLink::UpdateLook()
{
    QFont f = font();
    f.setUnderline(m_underline);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, CurrentColour());
    setPalette(p);
    update();
}

void CHyperLink::FitToText()
{
    if (m_autoSize)
        resize(sizeHint());
}

bool CHyperLink::GotoURL(const QString& url)
{
    const QUrl u(url.trimmed());
    // An address without a scheme is refused too, because its scheme is empty.
    if (!u.isValid() || (u.scheme() != QLatin1String("http") && u.scheme() != QLatin1String("https")))
        return false;
    return QDesktopServices::openUrl(u);
}

void CHyperLink::enterEvent(QEnterEvent* e)
{
    m_hover = true;
    UpdateLook();
    QLabel::enterEvent(e);
}

void CHyperLink::leaveEvent(QEvent* e)
{
    m_hover = false;
    UpdateLook();
    QLabel::leaveEvent(e);
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* e)
{
    QLabel::mouseReleaseEvent(e);
    // Releasing outside the label cancels the click, as with a button.
    if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint()))
        return;
    SetVisited(true);
    const int id = KxControlId(this);
    if (m_url.trimmed().isEmpty()) {
        emit Clicked(id);
        if (parentWidget() && id >= 0)
            KxPostCommand(parentWidget(), id);
        return;
    }
    // A failure to open shows nothing.
    (void)GotoURL(m_url);
}

#pragma once
// A text that behaves like a link of a web page: blue, purple once clicked, red under the
// mouse, underlined, a pointing hand, its target as the tip. A click with a blank target sends
// the control's number to its parent as a command; another target is opened by the desktop,
// for http and https only.

#include <QColor>
#include <QCursor>
#include <QLabel>

class CHyperLink : public QLabel
{
    Q_OBJECT

public:
    explicit CHyperLink(QWidget* parent = nullptr);
    CHyperLink(const QString& text, QWidget* parent = nullptr);

    void SetURL(const QString& url);
    QString GetURL() const { return m_url; }
    // An invalid hover colour takes the palette's highlight.
    void SetColours(const QColor& link, const QColor& visited, const QColor& hover = QColor());
    QColor GetLinkColour() const { return m_linkColour; }
    QColor GetVisitedColour() const { return m_visitedColour; }
    QColor GetHoverColour() const { return m_hoverColour; }
    void SetVisited(bool visited);
    bool GetVisited() const { return m_visited; }
    void SetLinkCursor(const QCursor& cursor);
    QCursor GetLinkCursor() const { return m_cursor; }
    void SetUnderline(bool underline);
    bool GetUnderline() const { return m_underline; }
    void SetAutoSize(bool autoSize);
    bool GetAutoSize() const { return m_autoSize; }
    bool IsHovered() const { return m_hover; }
    // The colour the text is drawn in now.
    QColor CurrentColour() const;

    // Opens an http or https address with the desktop; FALSE for any other.
    static bool GotoURL(const QString& url);

signals:
    void Clicked(int id);

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void UpdateLook();
    void FitToText();

    QColor m_linkColour{0, 0, 255};
    QColor m_visitedColour{85, 26, 139};
    QColor m_hoverColour{255, 0, 0};
    bool m_hover = false;
    bool m_visited = false;
    bool m_underline = true;
    bool m_autoSize = true;
    QString m_url;
    QCursor m_cursor{Qt::PointingHandCursor};
};

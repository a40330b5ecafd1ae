#pragma once
// The operation-tip window of the grid views: while the mouse rests on a cell, a small yellow
// window shows the document's tip for it. A timer with the application's tool-tip delay looks
// whether the mouse now rests on another cell; it runs only while the document's tip mode
// wants tips (always, or fewer than 10 openings of the form).

#include <QPoint>
#include <QString>
#include <QWidget>

class CThirdView;
class QTimer;

class CKxViewTip : public QWidget
{
    Q_OBJECT

public:
    explicit CKxViewTip(CThirdView* view);
    ~CKxViewTip() override;

    // Starts the timer when the document wants tips, else stops it and hides the window.
    void UpdateTimer();
    bool IsTimerRunning() const;
    void Show();
    void Hide();
    // The cell under the mouse (page coordinates of the view).
    void SetHovered(int row, int column, const QString& area, const QPoint& point);
    // One timer step (public so that the view and tests can run it at once).
    void OnTimer();
    // The size the window takes for its text.
    QSize ComputeSize() const;

    QString m_strHoveredArea;
    int m_nHoveredRow = -1;
    int m_nHoveredColumn = -1;
    QPoint m_hoveredPoint;
    QString m_strShownArea;
    int m_nShownRow = -1;
    int m_nShownColumn = -1;
    QPoint m_shownPoint;
    QString m_strText;
    QColor m_textColor = Qt::black;
    QColor m_backColor = QColor(0xFF, 0xFF, 0xDC);
    int m_bBusy = 0;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    static bool IsTipArea(const QString& area);
    void Place();

    CThirdView* m_pView;
    QTimer* m_timer;
};

#pragma once
// The title bar of the main window's docking function box: a gripper and two small caption
// buttons, 43173 hiding the box and 43174 floating or docking it, with their tips. Docked at
// the left or right the bar runs across the top with the buttons on the right; docked at the
// top or bottom it runs down the left side with the buttons at its top. The box never gets
// narrower or lower than 32 pixels when its edge is dragged.

#include <QWidget>

class QDockWidget;
class QToolButton;

class CKxBarTitle : public QWidget
{
    Q_OBJECT

public:
    explicit CKxBarTitle(QDockWidget* dock);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Whether the bar is laid out for a box docked at the top or bottom.
    bool IsHorizontalDock() const;

    static constexpr int kMinimumSize = 32;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void PlaceButtons();
    QDockWidget* m_dock;
    QToolButton* m_hide;
    QToolButton* m_float;
};

// Gives the dock our title bar and the edge limits.
void InstallKxBar(QDockWidget* dock);

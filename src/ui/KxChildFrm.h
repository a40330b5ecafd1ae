#pragma once
// The document window base. Its tool bar takes its buttons from command numbers; a derived
// frame may give a button a text (shown beside the icon, the button sized to fit) or hide it.
// Commands of the tool bar go to the view in the frame first. When the frame has closed, the
// main window hears of it (command 43172).

#include <QList>
#include <QMainWindow>

class QToolBar;

class CKxChildFrm : public QMainWindow
{
    Q_OBJECT

public:
    explicit CKxChildFrm(QWidget* parent = nullptr);
    ~CKxChildFrm() override;

    // Makes the frame's tool bar from command numbers (0: a separator).
    QToolBar* CreateToolBar(const QList<int>& commands, const QString& title = QString());
    QToolBar* GetToolBar() const { return m_toolBar; }
    // The view in the frame.
    QWidget* GetActiveView() const { return centralWidget(); }
    // Shows the frame: as a child window of the main window's MDI area when the main window
    // has one, else as a window of its own. The child window goes with the frame.
    void ShowFrame();

protected:
    // The text of the button of command `id` (empty: icon only); set `hide` to drop the button.
    virtual void GetButtonText(int id, bool& hide, QString& text) const;
    // A command of the frame; the base hands it to the view, then to the main window.
    virtual bool OnCommand(int id);
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QToolBar* m_toolBar = nullptr;
};

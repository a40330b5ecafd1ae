#pragma once
// The main window: its toolbar, the status bar with the operator pane, and the docking
// function box. It keeps its place and size and the box's size and side per user.

#include <QMainWindow>
#include <QRect>

#include <functional>

class CKxDTBox;
class CFunctionBoxTree;
class QLabel;
class QMenu;

class CKxMainFrm : public QMainWindow
{
    Q_OBJECT

public:
    CKxMainFrm();
    ~CKxMainFrm() override;

    // The frame's rectangle on a screen with that work area, from the stored
    // "left top width height" (empty: the default).
    static QRect ComputePlacement(const QRect& screen, const QRect& workArea, const QString& stored);
    // Whether the window opens maximised: on the first start (nothing stored) and when it was
    // left maximised (a fifth stored number not 0).
    static bool StartsMaximized(const QString& stored);
    // Places the frame on its screen from MainFramePosAndSize.
    void PlaceFrame();
    // "岚衡泰财务软件(A6.5)：<book>(<file>)" and "操作：<code>,<name>".
    void OnUpdateFrameTitle();

    CKxDTBox* FunctionBox() const { return m_box; }
    CFunctionBoxTree* FunctionTree() const;
    QLabel* OperatorPane() const { return m_operatorPane; }
    // Whether the function box shows every function (the operators dialog edits rights).
    bool ShowsAllFunctions() const;
    // The application's commands (change of environment, password, ...); TRUE when handled.
    void SetCommandHandler(std::function<bool(int)> handler) { m_handler = std::move(handler); }
    bool RunCommand(int id);
    // Whether the application's command may run now; without a handler every one may.
    void SetCommandStateHandler(std::function<bool(int)> handler) { m_stateHandler = std::move(handler); }
    bool IsCommandEnabled(int id) const;
    // Enables the toolbar's buttons by their commands' states (the focus decides some).
    void UpdateCommandStates();
    // The view menu of the client area (303): 43100, the most used function items (43140 + i),
    // the bars with their check marks, help and the calculators; items whose command may not
    // run now are grayed. The caller owns it.
    QMenu* BuildViewMenu();
    // The texts of the toolbar's buttons; empty for none, `remove` for a button left out.
    static QString GetToolBarButtonText(int id, bool* remove);

    // Saves the states of the box and the frame (the close does it too).
    [[nodiscard]] bool SaveStates();

    // The frame's own commands: recent items 43140 + i, a document window closed (43172),
    // open (43005) and the bars' visibility (43120, 43121, 43175); the rest goes to the
    // application's handler. TRUE when handled.
    bool OnFrameCommand(int id);
    // After a document window closed: another one comes forward, or, with none left, the bars
    // show again and the function tree takes the focus.
    void OnDocumentClosed();
    // The document windows open now (the client area's and the frames of their own).
    QList<QWidget*> DocumentWindows() const;

protected:
    bool event(QEvent* event) override;
    // Enter opens the selected function; Esc goes to the parent item.
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The view menu with the most used function items (43140 + i).
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void SetupToolBar();
    void RestoreBoxState();

    CKxDTBox* m_box = nullptr;
    QLabel* m_operatorPane = nullptr;
    std::function<bool(int)> m_handler;
    std::function<bool(int)> m_stateHandler;
};

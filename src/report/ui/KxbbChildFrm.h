#pragma once
// The window of a report document, and the start-up of the report windows: the module's
// registration with the program and the dialogs the report engine asks through.
// The frame holds the report bar (font, size, bold, italic, underline, alignment, lines,
// zoom), up to 2 × 2 panes of report views on the one document, and a status bar whose
// pane 2 names the current cell ("B栏,7行") and pane 0 the size being dragged.

#include "KxChildFrm.h"

#include <QList>

class CKxbbDoc;
class CKxbbView;
class QAction;
class QComboBox;
class QLabel;
class QSplitter;
class QToolBar;

class CKxbbChildFrm : public CKxChildFrm
{
    Q_OBJECT

public:
    explicit CKxbbChildFrm(CKxbbDoc* doc, QWidget* parent = nullptr);
    ~CKxbbChildFrm() override;

    CKxbbDoc* Document() const { return m_pDoc; }
    // Shows the sheet again (title and panes).
    void Refresh();

    // Panes: every visible view, the one that had the focus last, the view of a pane.
    QList<CKxbbView*> Views() const;
    CKxbbView* ActiveView() const { return m_pActive; }
    CKxbbView* ViewAt(int row, int col) const;
    void SetActiveView(CKxbbView* view);
    // Shows 1 or 2 pane rows and columns.
    void SplitPanes(int rows, int cols);

    // The report bar's state after a change of the current cell or selection.
    void UpdateBar();
    void SetStatusText(int pane, const QString& text);
    QString StatusText(int pane) const;
    QToolBar* ReportBar() const { return m_pBar; }
    QComboBox* FontBox() const { return m_pFontBox; }
    QComboBox* SizeBox() const { return m_pSizeBox; }
    QComboBox* ZoomBox() const { return m_pZoomBox; }
    QAction* BarAction(int command) const;
    // Runs a command on the active view.
    bool RunCommand(int command);

protected:
    bool OnCommand(int id) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildReportBar();
    void OnComboPicked(int box, int index);

    CKxbbDoc* m_pDoc;
    CKxbbView* m_pViews[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
    CKxbbView* m_pActive = nullptr;
    QSplitter* m_pRows = nullptr;
    QSplitter* m_pCols[2] = {nullptr, nullptr};
    QToolBar* m_pBar = nullptr;
    QComboBox* m_pFontBox = nullptr;
    QComboBox* m_pSizeBox = nullptr;
    QComboBox* m_pZoomBox = nullptr;
    QLabel* m_pStatus[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    QList<QAction*> m_actions;
    bool m_bFirstShow = true;
    bool m_bDeleteDoc = false;
    int m_nPaneRows = 1;
    int m_nPaneCols = 1;
};

// Registers the report module with the program and installs the report dialogs; once, at
// start-up, before the application is made.
void InitReportWindows();

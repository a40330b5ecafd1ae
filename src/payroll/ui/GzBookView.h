#pragma once
// The payroll sheet editor's grid (template 145): only the employee code (with a leaf
// department), the paying agency and account and the items without formula take input (a
// block being cleared empties every cell, so whole rows can go); a changed item recomputes
// its row, a typed or picked employee or agency fills its cells; 43029 recomputes the whole
// sheet after asking.

#include "ForthView.h"

class CGzBookDoc;

class CGzBookView : public CForthView
{
    Q_OBJECT

public:
    explicit CGzBookView(QWidget* parent = nullptr);
    ~CGzBookView() override;

    CGzBookDoc* GetBookDoc() const;

    void ResetView() override;
    bool IsCellEditable(int row, int column, const QString& area) override;
    void OnCellChanged(const QString& text, int row, int column, const QString& area) override;
    void OnCurrentCellChanged(int row, int column, const QString& area) override;
    bool CanInsertRows() override;
    void OnPrepareContextMenu(QMenu* menu) override;
    bool OnCommand(int id) override;
    bool IsCommandEnabled(int id) override;
    void GetTipText(QString& text, int row, int column, const QString& area) override;
    // The employee code and agency cells look their code up: Enter on an unknown code, F2,
    // a double click and 43043 open the employees' or agencies' pick dialog at the typed code.
    bool GetCellChoices(int mode, int& handled, QSize& size, int row, int column, const QString& area) override;
    int SyncCellEditor() override;

    // 43029: the whole sheet by the items' formulas.
    void OnRecalculate();
};

// The unpaid wages table (181): an unpaid month ("1") is drawn as ×.
class CGzNotView : public CForthView
{
    Q_OBJECT

public:
    explicit CGzNotView(QWidget* parent = nullptr) : CForthView(parent) {}
    bool DrawCellCustom(KxFormPaint& dc, int row, int column, const QString& area) override;
};

// Shows 806 for the document and takes its answer; FALSE when cancelled.
class CGzDoc;
bool RunGzOpenDialog(CGzDoc* doc);
// The sheet editor (145), the read-only sheet (173), the reports of one period (147, 148,
// 174, 184) and their multi-column forms (179, 180, 182, 183), the payslips (172) with their
// windows, and the open dialog of every payroll document.
void InstallGzSheetWindows();

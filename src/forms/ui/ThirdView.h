#pragma once
// The middle layer of the grid form views: it takes the title, heading blocks and notes from
// the document's form definition and arranges the note lines, prints only odd or only even
// pages, refreshes from the data, offers the context menu with its enabling rules, shows a
// list of choices under a cell, and owns the operation-tip window.

#include "FindReplaceDlg.h"
#include "KxFormView.h"

#include <QListWidget>

class CKxViewTip;
class CThirdView;
class CVrkDoc;

// The list of choices under a cell (child number 1200 of the view).
class CCellListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit CCellListBox(CThirdView* view);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    CThirdView* m_pView;
};

class CThirdView : public CKxFormView, public IKxFindView
{
    Q_OBJECT

public:
    explicit CThirdView(QWidget* parent = nullptr);
    ~CThirdView() override;

    // The document the view shows (the view registers with it).
    void SetDocument(CVrkDoc* doc);
    CVrkDoc* GetDocument() const { return m_pDocument; }
    // Tip window and choice list, the plain-numbers flag, the layout; once after the document
    // is set.
    virtual void OnInitialUpdate();

    // ----- Own virtual operations ------------------------------------------------------------
    virtual void DrawTextLineByName(int line, KxFormPaint& dc, const QString& text, const QString& align,
                                    const QString& area);
    virtual void DrawCellTextByName(int row, int position, KxFormPaint& dc, const QString& text,
                                    const QString& align, const QString& area, int yOffset, int wrap);
    bool IsCommandEnabled(int command) override;
    virtual void OnPrepareContextMenu(QMenu* menu) { Q_UNUSED(menu); }
    virtual bool IsCommandAllowed(int command) { Q_UNUSED(command); return true; }
    virtual QString GetFieldMode();
    virtual const CFormDefinition* GetFormDefinition() { return nullptr; }
    virtual int SyncCellEditor();
    virtual void DrawTitleAndFixedNotes(KxFormPaint& dc);
    virtual bool IsNoteVisible(KxFormPaint& dc, const CFormHeadNote& note) { Q_UNUSED(dc); Q_UNUSED(note); return true; }
    virtual int ShowCellChoices(int mode, int row, int column, const QString& area);
    virtual void HideCellChoices(bool focus);
    // A module fills the list (Choices()) and may give a size; TRUE when it offers a list.
    virtual bool GetCellChoices(int mode, int& handled, QSize& size, int row, int column, const QString& area);
    virtual bool AcceptChoice(int index, QString& text);
    virtual void GetTipText(QString& text, int row, int column, const QString& area);
    virtual int ShowCurrentCellChoices();

    // ----- Overrides -------------------------------------------------------------------------
    void ResetView() override;
    void DrawTitleAndNotes(KxFormPaint& dc) override;
    void ExpandPrintVariables(KxFormPaint& dc) override;
    void DrawHeadingBlocks(KxFormPaint& dc) override;
    void OnCurrentCellChanged(int row, int column, const QString& area) override;
    void OnLeaveCell(int row, int column, const QString& area) override;
    void OnMouseMoveCell(int x, int y, int row, int column, int caret, const QString& area) override;
    bool OnCommand(int id) override;

    // ----- Other operations ------------------------------------------------------------------
    void OpenCellChoices(QSize size, int row, int column, const QString& area);
    // Reads (load) or writes the remembered size of the list of a cell.
    bool ListSize(int row, int column, const QString& area, bool load, QSize& size);
    void ChooseListItem(bool placeCaret, int row, int column, const QString& area);
    void BeginCellEdit();
    void RedrawTextCell(int row, int column) { Q_UNUSED(row); Q_UNUSED(column); viewport()->update(); }
    void RedrawTextRow(int row) { Q_UNUSED(row); viewport()->update(); }
    void DrawNoteText(const QString& name, const QString& text, KxFormPaint& dc);
    void SetNoteLineCells(const QString& area, int line, const QList<KxNoteCell>& cells);
    void SetColumnWidths(const QList<int>& widths);
    void OnRefresh();
    // The items of the context menu (menu 306) as they apply now.
    void FillContextMenu(QMenu* menu);
    CCellListBox* Choices() const { return m_list; }
    CKxViewTip* Tip() const { return m_tip; }
    // Whether the choice list is shown.
    bool IsChoiceListVisible() const;

    // ----- Find and replace in the body (ThirdView2.cpp) --------------------------------
    QString GetCurrentCellText() const override;
    void SetFindTexts(bool findMode, const QString& text, const QString& replacement, bool wholeCell) override;
    // The cell after (column, row) in reading order inside `range`, wrapping at its end.
    static QPoint NextCellInRange(int column, int row, const QRect& range);
    // Searches from the current cell; with the dialog first asks for the text.
    void FindCell(bool withDialog);
    void OnFind() { FindCell(true); }
    void OnFindNext() { FindCell(false); }
    void OnReplace();
    // Replaces in the selected block (else the whole body) without asking; the count.
    int ReplaceInBlock();

    // ----- Text load and exports (ThirdView3.cpp) -------------------------------------
    void OnLoadText();
    // Inserts the lines of a tab-separated text as new rows at the current row; the count.
    int LoadTabText(const QString& text);
    void OnExport();
    bool OnUpdateExport() const;
    [[nodiscard]] bool ExportToText(const QString& path);
    [[nodiscard]] bool ExportToExcel(const QString& path);
    [[nodiscard]] bool ExportToTable(const QString& path);

    int m_nPageParity = 0;
    int m_bReady = 0;
    int m_bInitialised = 0;
    QString m_strSearch;
    QString m_strReplaceFrom;
    QString m_strReplaceTo;
    int m_bWholeCell = 0;
    QRect m_searchRange;
    int m_bPlainNumbers = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void HideTip();

    CVrkDoc* m_pDocument = nullptr;
    CCellListBox* m_list = nullptr;
    CKxViewTip* m_tip = nullptr;

    friend class CCellListBox;
};

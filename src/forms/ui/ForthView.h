#pragma once
// The view of every module form with a grid document: cell texts, edits, row insertion and
// movement go to the document; cells are drawn with their column formats, refused cells in
// blue; the total rows 合计 and 累计 are summed once after each change of the rows and drawn
// from that sum; it offers the
// whole-column value command and the overprint preview, and refresh for read-only forms.

#include "KxFormLayout.h"
#include "ThirdView.h"

class CKxDoc;

class CForthView : public CThirdView
{
    Q_OBJECT

public:
    explicit CForthView(QWidget* parent = nullptr);
    ~CForthView() override;

    CKxDoc* GetKxDoc() const;

    // ----- Own virtual operations ------------------------------------------------------------
    virtual bool DrawCellCustom(KxFormPaint& dc, int row, int column, const QString& area);
    virtual void DrawTotalColumnLines(KxFormPaint& dc);
    virtual void DrawTotalColumnLine(int column, KxFormPaint& dc);
    virtual void DrawTotalColumnLinesEarly(KxFormPaint& dc) { DrawTotalColumnLines(dc); }
    virtual void DrawTotals(KxFormPaint& dc);
    virtual void RedrawTotals();
    virtual void AddRowToTotals(int row, QList<double>& sums);
    virtual void DrawTotalRow(int firstRow, int lastRow, const QStringList& texts, KxFormPaint& dc);
    virtual bool UpdateRefreshCommand();

    // ----- Overrides -------------------------------------------------------------------------
    void ResetView() override;
    void AddRows(int count) override;
    void DrawTitleAndNotes(KxFormPaint& dc) override;
    void DrawCell(KxFormPaint& dc, int row, int column, const QString& area) override;
    void GetCellInfo(int row, int column, const QString& area, QString& text, QString& spec, int& width,
                     int& decimals) override;
    void SetCellText(int row, int column, const QString& area, const QString& text) override;
    void OnCellChanged(const QString& text, int row, int column, const QString& area) override;
    void MoveRows(int first, int last, int offset) override;
    void DrawHeadingBlocks(KxFormPaint& dc) override;
    QColor GetCellTextColor(int column, int row, const QString& area) override;
    const CFormDefinition* GetFormDefinition() override;
    int SyncCellEditor() override;
    bool OnCommand(int id) override;
    bool IsCommandEnabled(int command) override;
    void OnInitialUpdate() override;

    // ----- Other operations ------------------------------------------------------------------
    // The text a body cell shows: numbers with the column's decimals and "," unless plain.
    QString FormatCellText(int row, int column);
    // The total text rows of one drawing (one per pass) and its plan.
    KxTotalsPlan ComputeTotals(bool printing, int firstRow, QList<QStringList>& rows);
    // The labels of the total rows for that plan (row 0, and the running total's).
    QStringList TotalLabels(const KxTotalsPlan& plan);
    // The label of a single total row followed by TotalsSuffix of these totals, with the
    // label's alignment ("MID" unless the suffix asks for another).
    QString SingleTotalLabel(const QString& label, const QStringList& totals, QString* align);
    // A text drawn after the total row's label, from the totals (one text per shown column);
    // it may set `align` for the label. The base adds none.
    virtual QString TotalsSuffix(const QStringList& totals, QString* align);
    // A total as its column shows it.
    QString FormatTotalText(int column, const QString& text);
    void DrawStamp(KxFormPaint& dc, const QString& text);
    void OnWholeColumnValue();
    void OnOverprintPreview();
    void OnEndPrintPreview();

    // Forgets the screen's totals: the next paint sums them again.
    void InvalidateTotals() { m_totals.valid = false; }

private:
    int Position(int column) const;
    // The screen's totals with what they were summed from. A copy of the document's rows
    // shares their storage until the document changes them: a change of storage means
    // changed rows.
    struct CScreenTotals
    {
        bool valid = false;
        const CKxDoc* doc = nullptr;
        QList<QStringList> rows;
        QList<QStringList> headNotes;
        QList<QStringList> footNotes;
        int firstRow = 0;
        int bodyRows = 0;
        int footRows = 0;
        int rowsPerPage = 0;
        int shownColumns = 0;
        KxTotalsPlan plan;
        QList<QStringList> totals;
        QStringList labels;
    };
    bool ScreenTotalsValid(int firstRow) const;
    KxTotalsPlan SumTotals(bool printing, int firstRow, QList<QStringList>& rows);
    CScreenTotals m_totals;
};

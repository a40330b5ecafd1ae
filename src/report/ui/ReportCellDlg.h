#pragma once
// The dialogs of the report window's cell commands: rows and columns (725), heights and
// widths (729), lines and backgrounds (728), alignment (726), number format (733) and the
// cell formula editor (740); and the font dialog run for a cell selection.

#include "FormulaVarList.h"
#include "KxAppDlg.h"
#include "KxDlg.h"
#include "KxbbDoc.h"

class QLabel;
class QPlainTextEdit;

// Rows and columns to insert (mode 1) or delete (mode 0).
class CRowColDlg : public CKxDlg
{
    Q_OBJECT

public:
    CRowColDlg(int mode, QWidget* parent = nullptr);
    ~CRowColDlg() override;

    // A spin button's step (id of the spin, up raises the number); FALSE (with a beep) when refused.
    bool SpinStep(int spinId, bool up);

    int m_nMode;
    int m_nRows = 0, m_nCols = 0, m_nCurRow = 0, m_nCurCol = 0;
    int m_nStartRow = 0, m_nStartCol = 0, m_nRowCount = 0, m_nColCount = 0;

protected:
    bool OnInitDialog() override;
    bool CheckData() override;
    bool OnCommand(int id) override;
};

// Row heights and column widths of a range, in millimetres.
class CRowHeightDlg : public CKxDlg
{
    Q_OBJECT

public:
    explicit CRowHeightDlg(QWidget* parent = nullptr);
    ~CRowHeightDlg() override;
    // A spin button's step; FALSE (with a beep) when refused.
    bool SpinStep(int spinId, bool up);

    KxIntRect m_range;
    int m_nWidth = 0, m_nHeight = 0;
    bool m_bWidthUniform = true, m_bHeightUniform = true;
    bool m_bApplyWidth = false, m_bApplyHeight = false;
    int m_nRows = 0, m_nCols = 0;
    QList<int> m_widths, m_heights;

protected:
    bool OnInitDialog() override;
    bool CheckData() override;
    bool OnCommand(int id) override;

private:
    void EnableGroup(bool rows, bool on, bool refill);
    void CheckField(int id);
};

// Lines of a block's frame and grid, and its background.
class CLineSetDlg : public CKxDlg
{
    Q_OBJECT

public:
    CLineSetDlg(const KxLineState& state, QWidget* parent = nullptr);
    ~CLineSetDlg() override;
    void GetLineState(KxLineState& state) const;

    // Per kind (0 top, 1 bottom, 2 left, 3 right, 4 grid): choice 0-3 a style, 4 keep.
    int m_choice[5] = {4, 4, 4, 4, 4};
    int m_colour[5] = {0, 0, 0, 0, 0};
    bool m_colourKnown[5] = {false, false, false, false, false};
    int m_background = 0xFFFFFF;
    bool m_backgroundKnown = false;
    int m_nKind = 0;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowKind();
    void PickColour(bool background);
};

// Horizontal and vertical alignment.
class CAlignDlg : public CKxDlg
{
    Q_OBJECT

public:
    CAlignDlg(int h, int v, bool knownH, bool knownV, bool noSpanning, QWidget* parent = nullptr);
    ~CAlignDlg() override;

    int m_nHAlign, m_nVAlign;
    bool m_bKnownH, m_bKnownV, m_bNoSpanning;

protected:
    bool OnInitDialog() override;
    bool CheckData() override;
};

// The number format of the selection, with a preview.
class CNumberFormatDlg : public CKxDlg
{
    Q_OBJECT

public:
    CNumberFormatDlg(int minimum, int maximum, bool uniform, QWidget* parent = nullptr);
    ~CNumberFormatDlg() override;
    bool SpinStep(int spinId, bool up);
    // The preview's lines.
    QStringList PreviewLines() const;

    int m_nMin, m_nMax;
    bool m_bUniform;
    bool m_bKeep;
    bool m_bText;

protected:
    bool OnInitDialog() override;
    bool CheckData() override;
    bool OnCommand(int id) override;

private:
    void Refresh();
};

// The fetch formula of the current cell, tried out with 测试.
class CCellFormulaDlg : public CKxAppDlg
{
    Q_OBJECT

public:
    CCellFormulaDlg(CKxbbDoc* doc, QWidget* parent = nullptr);
    ~CCellFormulaDlg() override;
    void OnTestFormula();

    QString m_strFormula;
    QString m_strTestResult;
    CFormulaVarList m_varList;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool OnCommand(int id) override;

private:
    CKxbbDoc* m_pDoc;
};

// The font dialog over a selection's style; FALSE on cancel. `codes` the attributes chosen.
bool RunReportFontDialog(QWidget* parent, KxTextStyle& style, const QString& mixed, QString& codes);

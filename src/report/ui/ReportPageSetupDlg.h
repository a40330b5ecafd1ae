#pragma once
// The page set-up of a report (template 731): paper, margins, fixed rows and columns, print
// scale, page breaks, orientation and page order.

#include "KxDlg.h"
#include "ReportPagination.h"

class CKxbbDoc;
class QLabel;
class QLineEdit;
class QListWidget;

// The page preview of the set-up (frame 1043): the paper, as large as fits and in its
// proportions, with its margins and the lines of the body between them.
class CReportPagePreview : public QWidget
{
    Q_OBJECT

public:
    explicit CReportPagePreview(QWidget* parent = nullptr);
    // Paper and margins in any one unit; margins left, top, right, bottom.
    void SetPage(double width, double height, const double margins[4]);
    // Where the paper was drawn last.
    QRect PaperRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_dWidth = 0;
    double m_dHeight = 0;
    double m_dMargins[4] = {};
};

class CReportPageSetupDlg : public CKxDlg
{
    Q_OBJECT

public:
    CReportPageSetupDlg(const KxReportPageSetup& setup, const QList<int>& widths, const QList<int>& heights,
                        QWidget* parent = nullptr);

    KxReportPageSetup m_setup;
    // Lengths shown in centimetres rather than millimetres.
    bool m_bCentimetres = false;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckData() override;

private:
    void SetUnit(bool centimetres);
    void UpdateLabels();
    // A spin step of length field `index` or count field `index`: +1 up, -1 down; a beep when
    // the field is at its limit.
    void OnLengthSpin(int index, int delta);
    void OnCountSpin(int index, int delta);
    // Leaving length field `index`: the lengths read again; a beep when the margins of its
    // direction no longer fit the paper.
    void OnLengthLeft(int index);
    void UpdatePreview();
    void UpdateOrderPicture();
    bool eventFilter(QObject* watched, QEvent* event) override;
    QLineEdit* m_pLengths[6] = {};  // width, height, top, bottom, left, right
    QLineEdit* m_pCounts[4] = {};   // top, bottom rows, left, right columns
    QListWidget* m_pRows = nullptr;
    QListWidget* m_pCols = nullptr;
    QListWidget* m_pLastList = nullptr;
    CReportPagePreview* m_pPreview = nullptr;
    QLabel* m_pOrderPicture = nullptr;
    int m_nTableWidth = 0;
    int m_nTableLength = 0;
};

// Command 57605 on `doc`: the dialog, and on OK its values stored in the sheet; TRUE then.
bool RunReportPageSetup(CKxbbDoc& doc, QWidget* parent);

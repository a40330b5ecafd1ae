#pragma once
// The page set-up of a report (template 731): paper, margins, fixed rows and columns, print
// scale, page breaks, orientation and page order.

#include "KxDlg.h"
#include "ReportPagination.h"

class CKxbbDoc;
class QLineEdit;
class QListWidget;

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
    QLineEdit* m_pLengths[6] = {};  // width, height, top, bottom, left, right
    QLineEdit* m_pCounts[4] = {};   // top, bottom rows, left, right columns
    QListWidget* m_pRows = nullptr;
    QListWidget* m_pCols = nullptr;
    int m_nTableWidth = 0;
    int m_nTableLength = 0;
};

// Command 57605 on `doc`: the dialog, and on OK its values stored in the sheet; TRUE then.
bool RunReportPageSetup(CKxbbDoc& doc, QWidget* parent);

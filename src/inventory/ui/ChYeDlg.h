#pragma once
// The condition dialog of the stock and customer balance reports: 834 (stock balance: unit,
// warehouse, class and category, time, ledger view), 836 (the same over a from/to period),
// 835 (customer balance: unit, customer group, time, ledger view) and 889 (the same over a
// period). A row the dialog lacks, or hides (no unit to choose, no warehouse in the data), is
// left out and the rows below it move up. The dialog reads no document: the caller gives the
// choices and takes them back after OK.

#include "KxVrkDlg.h"

#include <QRect>
#include <QString>

class CDropDownTree;
class QComboBox;

class CChYeDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    CChYeDlg(CKxDatabase* db, int dialogId, QWidget* parent = nullptr);
    ~CChYeDlg() override;

    QString m_strWarehouse;
    QString m_strClass;
    QString m_strCategory;
    QString m_strCustomerGroup;
    int m_nLedgerKind = 0;
    // 1: 仓库账 may be offered (stock reports); 0: never (customer reports).
    int m_bWarehouseLedger = 1;
    // The report side: below 1 the receive side (customer kind 1), else the pay side.
    int m_nSign = 1;
    // Replaces the resource caption when not empty.
    QString m_strCaption;
    int m_nWarehouses = 0;

    bool HasPeriodRange() const { return m_nDialogId == 836 || m_nDialogId == 889; }
    bool IsCustomerDialog() const { return m_nDialogId == 835 || m_nDialogId == 889; }

protected:
    bool OnInitDialog() override;
    bool CheckAndSave() override;
    void RefillUnitCombo() override;

private:
    // Places the shown rows one under another, then the buttons, and fits the dialog.
    void ArrangeRows();
    void OnUnitChanged(bool starting);

    int m_nDialogId;
    QString m_lastUnit;
    CDropDownTree* m_pCategoryTree = nullptr;
    CDropDownTree* m_pGroupTree = nullptr;
    QList<QList<int>> m_rows;
};

// Dialog units of the report dialogs' templates in pixels: 1.5 across, 1.75 down.
QRect ReportDialogUnits(int x, int y, int w, int h);
// Puts `control` of a report dialog at `rect` (from ReportDialogUnits) under number `id`
// (0: none); returns the control.
QWidget* PlaceReportControl(QWidget* control, int id, QRect rect);
// A right-aligned row label at the left edge of a report dialog, on row `y` in dialog units.
void AddReportRowLabel(QWidget* dialog, int id, const char* text, int y);
// The code of a combo entry or of a tree's chosen line.
QString ChosenItemCode(QWidget* control);

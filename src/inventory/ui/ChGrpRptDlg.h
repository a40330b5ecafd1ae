#pragma once
// Dialog 850 "分类汇总表": the options of the grouped summary (rows by one element) and of the
// column summary (columns by one element) of a stock document type, on top of the condition
// dialog's period, workflow, classes, unit and code selectors. The group element (1079), the
// columns per page (1087), the amount kind (1084), the tax mode (1081) and the ten column
// boxes; in row mode the rows that only the column summary uses are hidden and the rows below
// close up. The caller copies its settings in before DoModal and takes them back after OK.

#include "ChCondDlg.h"

#include <QList>

class CChGrpRptDlg : public CChCondDlg
{
    Q_OBJECT

public:
    CChGrpRptDlg(CKxDatabase* db, int docClass, int kind, int sign, QWidget* parent = nullptr);
    ~CChGrpRptDlg() override;

    // FALSE: grouped summary (rows by element); TRUE: column summary.
    int m_bColumnMode = 0;
    // The element code (0..7) of each entry of combo 1079, in entry order.
    QList<int> m_elementCodes;
    int m_nGroupElement = 0;  // -1 when none is offered
    int m_nTaxMode = 1;       // 0 不含税, 1 含税
    int m_nAmountKind = 0;
    int m_nColumnsPerPage = 0;
    // Flags 0-2 the group sub-columns 数量/单价/金额 (1096-1098), 3 the total quantity (1089),
    // 4 + 2i and 5 + 2i the price and amount of amount kind i (1090-1095).
    int m_bShowColumn[10] = {};

    // The box of column flag `flag`.
    static int ColumnBoxId(int flag) { return flag < 3 ? 1096 + flag : 1086 + flag; }

protected:
    bool DoDataExchange(bool save) override;
    bool OnInitDialog() override;
    void OnOK() override;
    bool CheckAndSave() override;
    void OnConditionChanged() override;
    int ArrangeSelectors() override;

private:
    QList<int> m_amountKindIds;
};

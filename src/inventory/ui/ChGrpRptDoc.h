#pragma once
// The grouped summary 分类汇总表 of one stock document type (template 350, the type's code
// as form number): the type's lines summed by one group element (warehouse, transfer unit,
// counterpart, second counterpart, accounting class, category, or the operator of step 1 or
// 5), one row per code of the element's table with the period's and the year's amounts. In a
// table with sub-codes a code carries its descendants' sums and only rows without a shown
// descendant count in the totals. One key cell a row: the code.
//
// Twenty-six open parameters: warehouse, transfer unit, counterpart, second counterpart, flow
// step, done, operator, first and last day, class, category, "至", element, tax mode, amount
// kind, columns per page and the ten column flags of dialog 850.

#include "PchDoc.h"
#include "StockDocEngine.h"

class CKxTab;

class CChGrpRptDoc : public CPchDoc
{
public:
    static constexpr int kParameterCount = 26;

    CChGrpRptDoc();
    ~CChGrpRptDoc() override;

    void LoadOpenParams();
    virtual bool RunOpenDialog();
    void InitDocument() override { LoadOpenParams(); }
    bool CanOpen(int) override { return RunOpenDialog(); }
    bool IsReadOnly() override { return true; }
    void SaveOpenMode() override;
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    void MakeDefaultHeadNotes(CFormDefinition& definition) override;
    void SetModulePrintVariables() override;
    int AddRowToTotals(const QStringList& row, QList<double>& sums) override;
    QString GetCellTip(QString& text, void* view, int row, int column, const QString& area) override;
    void LoadData() override;

    // One amount block: the period's (ids 120-122) or, with `yearToDate`, the year's (130-132,
    // titles after "累计").
    void AddAmountColumns(CFormDefinition& definition, bool yearToDate) const;

    // The element's code table, new and owned by the caller, with its kind; null outside 0..7.
    CKxTab* CreateElementTable(int* tableKind) const;
    // The value of the element's condition: the chosen code of its selector, the class or the
    // category; empty for the operators and for any code.
    QString ElementConditionValue() const;
    // The documents' condition: the type, the chosen codes, the flow state, the unit, not
    // voided, then the item class and category.
    QString BuildCondition() const;

    int m_bColumnMode = 0;
    int m_nDocClass = 0;
    int m_nBusinessKind = 0;
    CStockDocEngine m_filter;
    int m_nFlowStep = -1;
    int m_bStepDone = 0;
    QString m_strOperator;
    QString m_strItemCategory;
    QString m_strItemClass;
    int m_bPeriodEnd = 0;
    QString m_strDateFrom;
    QString m_strDateTo;
    int m_nGroupElement = 0;
    int m_nTaxMode = 1;
    int m_nAmountKind = 0;
    int m_nColumnsPerPage = 0;
    int m_bShowColumn[10] = {};

protected:
    // The last day of the sums: the period's end, or its start when the period has no end.
    QString LastDay() const;

};

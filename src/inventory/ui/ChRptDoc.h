#pragma once
// The business summary of one stock document type (汇总表, template 167): one row per item
// with its quantities and amounts of the period and, when that block is on, of the year to
// date; orders and plans of purchase or sale add the item's last price and its stock price at
// the period's end. It is the detail list in its summary mode: conditions (dialog 839),
// switches, notes, tips and view are the list's; the title, columns, heading and rows are its
// own.

#include "ChMxbDoc.h"

class CChRptDoc : public CChMxbDoc
{
public:
    CChRptDoc();

    // The grouped sums of the conditions: the period into m_records, the year to date into
    // m_periodRecords (the rows' second block), one record per item in code order. FALSE (no
    // records) when a date is wrong or the sums could not be read.
    bool BuildRows();
    // F5: the sums again, then the rows.
    void Refresh() override;
    // The sums under the list's unit, the two prices where the type has them, one row per item
    // and the items without any shown value left out.
    // The summary's rows come from its own grouped statement in LoadData, not from the lines.
    void BeforeLoad() override {}
    void LoadData() override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    void MakeDefaultHeadingBlocks(CFormDefinition& definition) override;

    // Whether the type carries 末笔…单价 and 期末库存单价: orders and plans of purchase or sale.
    bool HasPriceColumns() const { return m_nDocClass != 0 && m_nDocKind == 0; }

private:
    void ReadPrices();
    void RemoveRowsWithoutValues();
};

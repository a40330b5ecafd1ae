#pragma once
// The business detail list of one stock document type (明细表, template 166): one grid row per
// line of the type's documents chosen by the condition dialog. The type travels as the form
// number (kind + 10 × class + 30 for inbound). The class is also the base of the entry
// document, the business summary and the sales price list, which tell it their use by the
// list mode.
//
// The conditions live in the open mode: 50 fixed elements (0-10 the column switches, 20 page
// and running totals, 21 total in capitals, 28-30 condition texts, 31-34 the code filters,
// 35-37 the workflow-step filter, 38-39 dates, 40 item code, 41 the dialog's switch, 42-43
// item class and category, 44 batch, 45-46 expiry, 47 identity number), then extra elements.

#include "KxDoc.h"
#include "StockDocEngine.h"
#include "StockDocHeadNote.h"

#include <QList>
#include <QString>
#include <QStringList>

class CChMxbDoc : public CKxDoc
{
public:
    enum ColumnSwitch {
        ShowCost = 0,
        ShowSales,
        ShowDiscount,
        CostInclTax,
        SalesInclTax,
        ShowInputTax,
        ShowOutputTax,
        ShowYearToDate,
        HasBatch,
        HasExpiry,
        HasIdentity,
        ColumnSwitchCount
    };
    static constexpr int kFixedOpenItems = 50;
    static constexpr int kHiddenCells = 12;

    CChMxbDoc();
    ~CChMxbDoc() override;

    // ----- Framework slots ----------------------------------------------------------------------
    void InitDocument() override;
    void SaveOpenMode() override;
    // The right to query the type's documents, then the condition dialog with the last
    // conditions; FALSE (not opened) when refused or cancelled.
    bool CanOpen(int mode) override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    int GetFormId() override;
    void MakeDefaultHeadNotes(CFormDefinition& definition) override;
    // The period and the chosen warehouse, counterparts and transfer unit with their names
    // ("#ch_time", "#ch_lno"/"#ch_lna" ...), each pair only when the type has the column.
    void SetModulePrintVariables() override;

    // Checks the values behind the system notes of the header against the master data and the
    // calendar, normalising them in `m_docRecord`, and marks each placed note "1" bad or "0"
    // good. With `stop` it returns at the first bad placed note. FALSE when a note failed or
    // none was checked; the failures' texts in `message`.
    bool ValidateHeadNotes(QString& message, bool stop);
    // The additional header fields of the type, by position; empty until the catalogue of
    // field definitions is read.
    virtual QList<CBookCardField> GetHeaderFieldDefs() const { return QList<CBookCardField>(); }

    // ----- Members --------------------------------------------------------------------------------
    int m_nFixedOpenItems = kFixedOpenItems;
    int m_nDocClass = 0;
    int m_nDocKind = 0;
    int m_nDocSign = 1;
    int m_bSwitches[ColumnSwitchCount] = {};
    int m_bPageAndRunningTotals = 0;
    int m_bTotalInWords = 0;
    int m_bCanEdit = 1, m_bCanEditCost = 1;
    CStockDocEngine m_docRecord;
    CStockDocEngine m_loadedRecord, m_sourceRecord;
    QString m_noteNames[4];
    CStockDocEngineArray m_records;
    QStringList m_extraItems;
    int m_nPoolPos = 0;
    QString m_condTexts[3];
    CStockDocEngine m_condRecord;
    int m_nFlowStep = 0;
    int m_bFlowStepDone = 0;
    QString m_sFlowOperator;
    int m_bPoolFlag = 0;
    QString m_dateRange[2];
    QString m_sItemClass;
    QString m_sItemCategory;
    QString m_sItemCode;
    QString m_sBatch;
    QString m_expiryRange[2];
    QString m_sIdentity;
    int m_bCondSwitch = 0;
    int m_nListMode = 0;
    int m_nTrackingInUse = 0;
    int m_nExtraFieldBase = 70;
    CStockDocEngineArray m_periodRecords;
    QList<double> m_summaryValues[4];

protected:
    // The open-mode elements of the document (after the framework's own three).
    QStringList& OpenItems();
};

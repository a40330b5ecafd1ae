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

#include "ChCatalogue.h"
#include "KxDoc.h"
#include "KxTabArray.h"
#include "StockDocEngine.h"
#include "StockDocHeadNote.h"

#include <QHash>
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
    // The additional header fields of the type (defined in the inventory parameters' field
    // sets), by position.
    virtual QList<CBookCardField> GetHeaderFieldDefs() const;
    // The additional line fields of the type (column m_nExtraFieldBase + rn), likewise.
    virtual QList<CBookCardField> GetLineFieldDefs() const;

    // ----- Columns (ChMxbColumns.cpp) -----------------------------------------------------------
    // The switches made consistent with the type, the format, then the "单据号" note widened to
    // the number length of parameter 8.
    void LoadFormat() override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    int GetColumnKind(const CFormDefinition& definition, int position) override;
    void MakeDefaultHeadingBlocks(CFormDefinition& definition) override;
    void AddItemColumns(CFormDefinition& definition) const;
    // One quantity and money block: base 20 the period, 30 the year to date of the summary.
    void AddQuantityAmountColumns(CFormDefinition& definition, int base) const;
    void AddExtraFieldColumns(CFormDefinition& definition, int firstId) const;
    // Whether 品名及规格, 名称 or 规格 is shown (the document's own definition when null).
    bool HasItemNameColumn(const CFormDefinition* definition = nullptr) const;
    // "：" and the total amount in capitals when that switch is on and the total is not nil
    // (`align` then "LEFT"); else empty.
    QString GetTotalsSuffix(const QStringList& totals, QString* align = nullptr) const;

    // ----- Cell tips (ChMxbTips.cpp) ---------------------------------------------------------------
    // The catalogue data of a line's item, input help, the price list of the sales price and
    // help on the header fields; empty for no tip.
    QString GetCellTip(QString& text, void* view, int row, int column, const QString& area) override;
    QString GetLineTip(int row, int column) const;
    QString GetNoteTip(const QString& note, const QString& value) const;

    // ----- Query and rows (ChMxbRows.cpp) --------------------------------------------------------
    // The condition of the lines the conditions choose ("Where ..."); the values quoted by the
    // database layer's helper, the dates checked first. Empty when a date is not one.
    QString BuildQueryCondition() const;
    // The lines of the conditions into m_records; FALSE (the list left empty) when they could
    // not be read.
    bool FetchRecords();
    void Refresh() override;
    // The lines the conditions choose, read before the format is laid out (their tracking
    // numbers decide which columns show); F5 reads them again.
    void BeforeLoad() override { FetchRecords(); }
    void LoadData() override;
    // The rows of m_records: the catalogue, the parties' names and the price lines read once
    // per code for the whole load.
    void FillRowsFromRecords();
    void FillRow(const CCh& item, const CStockDocEngine& line, unsigned flags, int row);
    void FillAmountCells(const CCh& item, const CStockDocEngine& line, unsigned flags, int row, int base);
    // Whether the sales price follows the net amount (TRUE) or the gross amount.
    bool PriceFromNetAmount(int base) const;
    // The item and the line back from a row's cells.
    void ReadRow(int row, CCh& item, CStockDocEngine& line, unsigned& flags) const;
    void ForceIdentityQuantity(const CCh& item, CStockDocEngine& line, int column) const;
    void SaveRows(CKxTabArray& items, CStockDocEngineArray& lines, QList<unsigned>& flags) const;
    void RestoreRows(const CKxTabArray& items, const CStockDocEngineArray& lines, const QList<unsigned>& flags);
    void UpdateTrackingFlagsFromRecords();
    int UpdateTrackingFlagsFromRows();
    // Shown position of a column id, -1 when hidden.
    int ShownColumn(int id) const { return FindValueColumn(id); }
    QString HiddenCell(int row, int cell) const { return m_rows.value(row).value(m_nShownColumns + cell); }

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
    CKxTabArray m_priceKinds;

protected:
    // The open-mode elements of the document (after the framework's own three).
    QStringList& OpenItems();
    void SetCell(int row, int id, const QString& text);
    // Reads the catalogue items, and for sales their price lines, of all these codes at once.
    bool LoadItemCache(const QStringList& codes);
    // The name of a header code through the engine's check, once per code and load.
    QString CachedName(int column, const CStockDocEngine& line);
    QString PriceLines(const QString& item);

    // The shown position of a column id: from the table of a bulk fill while one runs.
    int Shown(int id) const { return m_columnTable.isEmpty() ? FindValueColumn(id) : m_columnTable[id % 100]; }
    // Makes the table of shown positions for a fill of many rows, and drops it afterwards.
    struct ColumnTable
    {
        explicit ColumnTable(const CChMxbDoc* doc);
        ~ColumnTable();
        const CChMxbDoc* doc;
        bool owner;
    };

private:
    mutable QList<int> m_columnTable;
    mutable int m_nMnemonicId = -2;
    QHash<QString, int> m_itemIndex;
    CKxTabArray m_itemCache;
    QHash<QString, QString> m_priceLines;
    QHash<QString, QString> m_names;
    bool m_bCachesLoaded = false;
};

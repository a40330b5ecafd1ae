#pragma once
// The item detail ledger 存货明细账 (template 154) on the account book: one page per item with
// its opening row, its movements (or month rows) and totals in the groups 入库, 出库 and 余额,
// quantities only or with prices and amounts by the cost-query right. Opened by a link of
// seven texts (date, unit, warehouse, item, batch, expiry, identity number) from the inventory
// reports. Beside the eight hidden cells of every book row it keeps one more: the business
// kind of the row's document.

#include "ChCatalogue.h"
#include "CwBookDoc.h"
#include "CwBookView.h"

class CKxPeriodControls;
struct CStockLedgerRequest;

// What the inventory books (the item ledger, the customer payment ledger) share.
// A link's date: its year, months 01 to 12 in whole months, a period only for the open year and
// the next.
void SetBookLinkYear(CCwBookDoc& doc, const QString& date);
// The book's period into its open dialog's period controls, and back after OK (without "至" the
// period ends in its first month and day).
void GiveBookPeriod(const CCwBookDoc& doc, CKxPeriodControls& period);
void TakeBookPeriod(CCwBookDoc& doc, const CKxPeriodControls& period);
// The period of a ledger build: the open year and its whole months where the book has none.
void FillLedgerPeriod(const CCwBookDoc& doc, CStockLedgerRequest& request);
// "#fy" and "#book_time" (the period's months unless they are 01 to 12).
void SetBookPeriodVariables(CCwBookDoc& doc);
// The book's footer notes only: the header notes are the book's own.
void KeepFooterNotes(CFormDefinition& definition);

class CChBookDoc : public CCwBookDoc
{
public:
    // The business kind, after the book's eight hidden cells.
    static constexpr int CELL_BUSINESS_KIND = HIDDEN_CELLS;

    CChBookDoc();
    ~CChBookDoc() override;

    void LoadOpenParams() override;
    bool OpenWithParameters(const QStringList& parameters) override;
    bool AskOpenParams() override;
    void BuildBook() override;
    void SetModulePrintVariables() override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    void SaveOpenMode() override;
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    void MakeDefaultHeadNotes(CFormDefinition& definition) override;
    void MakeDefaultHeadingBlocks(CFormDefinition& definition) override;
    void SetHeadingVariables(CFormDefinition&) override {}
    bool UseStoredFormat(int) override { return true; }
    bool MoveToAdjacentAccount(int direction) override;
    void FormatRow(const QList<int>& positions, const CBookRow& source, QStringList& cells, QString& flags) override;

    int m_nTracking = 0;
    CCh m_item;
    int m_nLedgerKind = 0;
    int m_nAmountBasis = 0;
    QString m_strWarehouse;
    QString m_strBatch;
    QString m_strExpiry;
    QString m_strIdentity;
};

class CChBookView : public CCwBookView
{
    Q_OBJECT

public:
    explicit CChBookView(QWidget* parent = nullptr);
    ~CChBookView() override;

    // 43044 查单据 on a document line of this year or later, not a settlement.
    bool IsCommandEnabled(int command) override;
    bool OnCommand(int id) override;
    int ShowCurrentCellChoices() override;
};

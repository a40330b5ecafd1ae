#pragma once
// The conversion of older inventory data files, run before the module creates its tables.
// A file is recognised by the tables it holds:
//   current       CHLB and CHD: nothing, or the tax rates built from the catalogue;
//   intermediate  CHLB without CHD: the categories move out of the catalogue into CHD, the
//                 catalogue, stock-document and customer tables get the current columns;
//   oldest        GDLIB and PCH0 without CHLB: the catalogue and documents are rebuilt with
//                 current columns and kinds, warehouses, counterparts and links converted
//                 (InventoryUpgradeOldFormat.cpp), then as an intermediate file.
// Leftover tables of an unfinished old module are dropped when empty.
//
// The conversion runs once: after the before-operation backup, in one transaction that
// also writes its mark in SysCsTab; it stops at the first failing statement (whose error the
// database layer shows) and leaves the file as it was. Its one question, whether the goods
// settlement of a side is linked to the ledger, is asked before it begins
// (ListSettlementQuestions) and its answer passed in (SetSettlementLink).

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class CKxDatabase;

class CInventoryUpgrade
{
public:
    explicit CInventoryUpgrade(CKxDatabase* db) : m_db(db) {}
    virtual ~CInventoryUpgrade() = default;

    enum class Format { Empty, Current, Intermediate, Oldest, Leftover };
    // The file's format and what it needs; FALSE when the tables could not be read.
    bool Detect(Format* format, bool* needed);
    // Converts the file when it needs it; FALSE (the file as it was) when a read, the backup
    // or a statement failed, or for the oldest format, with the reason in `message`.
    [[nodiscard]] bool Upgrade(QString* message = nullptr);
    // The sides (1 payable, -1 receivable) whose goods settlement could be linked to the ledger
    // in this conversion, so that the operator is asked before it starts; FALSE when unread.
    bool ListSettlementQuestions(QList<int>* signs);
    // The operator's answer for a side; a side not answered stays unlinked.
    void SetSettlementLink(int sign, bool link) { m_bLink[sign == 1 ? 0 : 1] = link; }

    // The steps, inside the conversion's transaction; FALSE at the first failing statement.
    [[nodiscard]] bool Run();
    [[nodiscard]] bool CreateTaxRates();
    [[nodiscard]] bool SplitCatalogue();
    [[nodiscard]] bool ConvertOldFormat();
    // Payable (`sign` 1) or receivable (-1) customers from the counterpart accounts of
    // purchases or sales; with `hasLinks` also the leaf accounts under the side's main account.
    // Linked, the goods-settlement account under the main account takes the customers' ledger
    // lines, and their balances and movements are reconciled with the documents.
    [[nodiscard]] bool ConvertCustomers(bool hasLinks, int sign);
    // For the customers of kCodes (old account, new code) of the side: settlement lines where the
    // ledger's vouchers differ from the documents, the year-begin balance as the opening balance,
    // the documents settled, the lines moved to `goods` and the old accounts gone.
    [[nodiscard]] bool ReconcileCustomerBalances(int sign, const QString& goods);

    // Called after every statement with its number (tests stop a conversion half-way).
    using StatementHook = std::function<void(int)>;
    static StatementHook SetStatementHook(StatementHook hook);

    static constexpr int kUpgradeStep = 701;

private:
    struct CodeRow
    {
        QString oldCode, newCode, name;
    };
    bool Exec(const QString& fileSql, const QString& serverSql = QString(), const QVariantList& params = {});
    bool Has(const QString& table, bool* ok);
    // The leftover tables there are, and those of them without rows; FALSE when unread.
    bool ReadLeftovers(QStringList* present, QStringList* empty);
    bool ReadItemCodeWidth(int* width);
    bool ReadColumns(const QString& table, QSet<QString>* columns);
    static QStringList CurrentDocumentColumns(bool directory, QList<bool>* numeric = nullptr);
    // The stock tables (upper case) that hold no column of their own and are rebuilt by copying.
    bool ListCopiedTables(QSet<QString>* copied);
    // ChUpgradeItems: old item code (key), padded code NKNO, class and category.
    bool MakeItemLookup(int width);
    // Pads shorter item codes to `width` wherever they are held, except in `copied`.
    bool PadItemCodes(int width, const QSet<QString>& copied);
    bool UpdateDocumentTables(bool oldLayout, const QSet<QString>& copied);
    // The stock table with `changed` columns (expressions of its old row o and its item's
    // ChUpgradeItems row u), changed in place or rebuilt by copying.
    bool UpdateDocumentTable(int docClass, bool directory, const QHash<QString, QString>& changed, bool oldLayout);
    bool RebuildDocumentTable(int docClass, bool directory, const QHash<QString, QString>& changed);
    bool ReadRows(const QString& sql, QStringList* lists, int columns, const QVariantList& params = {});
    bool NumberTransfers();
    // The scratch table of old and new codes, emptied, or filled with `rows`.
    bool ResetCodeTable();
    bool WriteCodes(const QList<CodeRow>& rows);
    bool ReadAccountNames(QHash<QString, QString>* names);
    static QString AccountName(const QHash<QString, QString>& names, const QString& code);
    bool NumberCodes(const QString& table, const QStringList& codes, QList<CodeRow>* rows);
    bool CarryCodes(const QString& refers, int classes);
    bool MarkLinked(int kind);
    bool InsertParam(const QString& name, const QString& value);
    // The side's advance and main accounts, top-level accounts of book 1 found by name.
    bool FindSideAccounts(int sign, QString* advance, QString* main);
    // The goods-settlement account made under `main` and linked; empty when the chart refused it.
    bool MakeGoodsAccount(int sign, const QString& main, QString* goods);

    CKxDatabase* m_db;
    int m_nStatements = 0;
    bool m_bLink[2] = {false, false};
};

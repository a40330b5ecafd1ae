#pragma once
// What the ledger's module requests need of the data exchange: the standard-interface export
// files and tables, and the merge of a unit's data file into a summary set. The data-exchange
// tools install their implementation at start-up; without one every export and merge refuses.

#include <QString>

class CKxDatabase;

class ILedgerExchange
{
public:
    virtual ~ILedgerExchange();

    // The description of the electronic-book export files of the book.
    virtual QString GetExportDescription(int book) = 0;
    // The electronic-book files: header, accounts, auxiliary items, vouchers, balances.
    virtual bool ExportElectronicBook(CKxDatabase* db, int book, const QString& number) = 0;
    virtual QString WriteAccountSetDescription(int book) = 0;
    // The account-set text files: accounts, currencies, vouchers, balances.
    virtual bool ExportAccountSetText(CKxDatabase* db, int book, const QString& number) = 0;
    // The exchange tables of the first (11) or second (10) standard.
    virtual bool ExportStandardTables(CKxDatabase* db, int book, int standard, const QString& target) = 0;

    // The steps of a unit's merge into the open summary set; each FALSE with the reason in
    // `message` when one is given. They write only through `summary` and run inside the
    // caller's transaction.
    virtual bool MergeAccountsIntoSummarySet(int book, const QString& unit2, CKxDatabase* summary,
                                             const QString& unit, CKxDatabase* unitDb, QString* message) = 0;
    virtual bool CheckMergeCurrencyAccounts(CKxDatabase* summary, CKxDatabase* unitDb, QString* message) = 0;
    virtual bool MergeUnitRecords(CKxDatabase* summary, int book, const QString& unit, const QString& unit2,
                                  CKxDatabase* unitDb, QString* message) = 0;
};

ILedgerExchange* LedgerExchange();
ILedgerExchange* SetLedgerExchange(ILedgerExchange* exchange);

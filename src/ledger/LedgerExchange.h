#pragma once
// What the ledger's module requests need of the data exchange: the standard-interface export
// files and tables, and the merge of a unit's data file into a summary set. The data-exchange
// tools install their implementation at start-up; without one every export and merge refuses.

#include <QString>

#include <functional>

class CKxDatabase;

class ILedgerExchange
{
public:
    virtual ~ILedgerExchange();

    // The writers take a text whose first line is the absolute folder of the set and whose
    // second line is the encoding (0 UTF-16 little-endian with its mark, any other GBK); the
    // set appears in that folder whole or not at all, its description file last.
    //
    // The description of the electronic-book set (GSSM.TXT), lines ended by CR LF.
    virtual QString GetExportDescription(int book) = 0;
    // The electronic-book files: header, accounts, auxiliary items, vouchers, balances.
    virtual bool ExportElectronicBook(CKxDatabase* db, int book, const QString& target) = 0;
    // The description of the account-set set (Format.ini), lines ended by LF.
    virtual QString WriteAccountSetDescription(int book) = 0;
    // The account-set text files: accounts, currencies, vouchers, balances.
    virtual bool ExportAccountSetText(CKxDatabase* db, int book, const QString& target) = 0;
    // The import of a set (10 the electronic book, 11 the account set) into the open, empty
    // year: `target` is the set's folder, a line feed and the whole description text.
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

// The one implementation: the standard-interface sets (LedgerExchange.cpp) and the merge of a
// unit (LedgerExchangeMerge.cpp). Installed by the double-entry ledger's start-up unless another was installed first.
class CLedgerExchange : public ILedgerExchange
{
public:
    QString GetExportDescription(int book) override;
    bool ExportElectronicBook(CKxDatabase* db, int book, const QString& target) override;
    QString WriteAccountSetDescription(int book) override;
    bool ExportAccountSetText(CKxDatabase* db, int book, const QString& target) override;
    bool ExportStandardTables(CKxDatabase* db, int book, int standard, const QString& target) override;

    bool MergeAccountsIntoSummarySet(int book, const QString& unit2, CKxDatabase* summary, const QString& unit,
                                     CKxDatabase* unitDb, QString* message) override;
    bool CheckMergeCurrencyAccounts(CKxDatabase* summary, CKxDatabase* unitDb, QString* message) override;
    bool MergeUnitRecords(CKxDatabase* summary, int book, const QString& unit, const QString& unit2,
                          CKxDatabase* unitDb, QString* message) override;
};

// Tests stop or fail a merge once a unit's records are copied into the summary set: called with
// the unit's code there; FALSE fails the merge as a failing copy would.
std::function<bool(const QString&)>& MergeFaultHook();

// Installs the one implementation when none is; the one in force.
ILedgerExchange* InstallLedgerExchange();

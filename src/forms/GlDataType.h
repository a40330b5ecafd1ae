#pragma once
// The module descriptor of system management (type 0, "管理"): its share of the life of a
// data file (the system tables, a brand-new file's defaults, the seven items carried into a
// new year, the tables a copied file starts empty), its rights and operation-log names, the
// places that hold operator and unit codes, and its entries in the function box.

#include "FormDataType.h"

class CGlDataType : public CFormDataType
{
public:
    CGlDataType();

    void RegisterTemplates() override;
    bool CreateTables(CKxDatabase* db) override;
    // The base's formula variables, then the defaults of a new data file of `year`.
    bool AddFormulaVariables(CKxDatabase* db, int year) override;
    void GetFunctionRights(QStringList& codes, QStringList& names) override;
    void GetLogOperations(QList<int>& numbers, QStringList& names) override;
    // The carry-over items (number, name, tables checked in the new file).
    void GetTableGroups(QList<int>& numbers, QStringList& captions, QStringList& tables) override;
    // Carries item `item`; a failure is told in `message` when given.
    bool CarryToNewYear(int item, CKxDatabase* source, CKxDatabase* target, QString* message) override;
    QString GetDataTables() override;
    // The places that hold operator codes (OPR) and unit codes (KXDW): the unit rights, the
    // function and menu rights and the record rights.
    void AddCodeReferences(const QString& table, QStringList& tables, QStringList& columns, QStringList& captions,
                           QStringList& fileConditions, QStringList& serverConditions) override;

    bool IsEntryAvailable(int templateNumber) override;
    void AddEntries() override;
    // Runs a picked entry: a command of the application, or a window of the shell. Entries
    // that change or replace the data file refuse while a document is open; guarded ones
    // check their right here as well as in the tree.
    void RunEntry(int key, int templateNumber) override;

    // Registers the module's maker with the application (the form layer's start-up does it).
    static void RegisterMaker();
};

#pragma once
// The module descriptor of system management (type 0, "管理"): its share of the life of a
// data file. It creates and upgrades the system tables, fills a brand-new file, names the
// seven items it carries into a new year and the tables a copied file starts empty.

#include "KxDataType.h"

class CGlDataType : public CKxDataType
{
public:
    CGlDataType();

    void RegisterTemplates() override;
    bool CreateTables(CKxDatabase* db) override;
    // The base's formula variables, then the defaults of a new data file of `year`.
    bool AddFormulaVariables(CKxDatabase* db, int year) override;
    // The carry-over items (number, name, tables checked in the new file).
    void GetTableGroups(QList<int>& numbers, QStringList& captions, QStringList& tables) override;
    // Carries item `item`; a failure is told in `message` when given.
    bool CarryToNewYear(int item, CKxDatabase* source, CKxDatabase* target, QString* message) override;
    QString GetDataTables() override;
    // The places that hold operator codes (OPR) and unit codes (KXDW): the unit rights, the
    // function and menu rights and the record rights.
    void AddCodeReferences(const QString& table, QStringList& tables, QStringList& columns, QStringList& captions,
                           QStringList& fileConditions, QStringList& serverConditions) override;
};

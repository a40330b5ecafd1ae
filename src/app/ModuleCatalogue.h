#pragma once
// The catalogue of the suite's modules and features, each tied to the module descriptors it
// needs. It decides which registered descriptors are shown and used (with the operator's
// withheld menu items) and answers whether a ledger or inventory feature is part of the suite.

#include <QList>
#include <QString>
#include <QStringList>

class CModuleInfo
{
public:
    virtual ~CModuleInfo() = default;

    QString m_strName;
    QString m_strDescription;
    int m_nModule = 0;
    int m_nType = -1;       // the descriptor type; -1 for a feature of several
    QString m_strTypes;     // a feature's descriptor types, " %d " each
};
using CModuleInfoArray = QList<CModuleInfo>;

// The eighteen entries of this program, in their order.
void BuildTavqModuleCatalogue(CModuleInfoArray& catalogue);
// Keeps the entries whose descriptor (or, for a feature, one of whose descriptors) is
// registered; TRUE when any remain.
bool BuildModuleList(CModuleInfoArray& catalogue);
// Whether the catalogue holds the entry numbered `module`.
bool GetModuleFlag(const CModuleInfoArray& catalogue, int module);
// The entry number a feature question names, -1 for none.
int FeatureModuleNumber(int type, int kind);
// TRUE before a data file is open; then whether the catalogue holds the feature's entry.
bool IsFeatureAvailable(const CModuleInfoArray& catalogue, bool databaseOpen, int type, int kind);
// Enables the registered descriptors the catalogue names (and management and reports), then
// withholds those the operator's items "%d/0/0" name: never management from "101", nothing
// while `showAll` (the operators dialog edits rights).
void ApplyModuleAvailability(const CModuleInfoArray& catalogue, const QString& operatorCode,
                             const QStringList& withheld, bool showAll);

#pragma once
// Finds other makers' account sets and keeps them in the order found: the readers of the data
// files under a folder and the rules by which a set of an already listed unit joins it or
// gets a distinct name. A source that does not open, or lacks the product's tables, is
// passed over; sources are opened read-only.

#include "ForeignAccountSet.h"

#include <QList>
#include <QString>
#include <QStringList>

class CKxDatabase;

class CForeignSetFinder
{
public:
    // The data files of the two desktop products below `folder` (sub-folders depth first, in
    // name order; symbolic links are not followed).
    void FindKisAccountSets(const QString& folder);
    void Find7xAccountSets(const QString& folder);

    // The sets of the three server products among the databases of the server that `server`
    // is connected to.
    void FindR9AccountSets(CKxDatabase* server);
    void FindU8AccountSets(CKxDatabase* server);
    void FindK3AccountSets(CKxDatabase* server);

    // A desktop set joins the first listed set of its unit that lacks its year; one of a
    // unit whose year is listed gets "1" appended for every such set and is added.
    void AddMergingYears(CForeignAccountSet set);
    // A server set of a unit already listed gets "1" appended per such set and is added.
    void AddRenamed(CForeignAccountSet set);
    // A set of the numbered product joins the first listed set of its unit (with its year
    // when that set lacks it); otherwise it is added.
    void AddJoiningUnit(const CForeignAccountSet& set);

    // The four column texts of a set's row: first source (with "…" when its first two
    // sources differ), unit name, years joined by "、", product.
    static QStringList RowTexts(const CForeignAccountSet& set);
    // The year of a 7x data file from its path: the year folder's four-digit name within
    // 1900-9999, with a non-empty unit folder above it; 0 otherwise. `unit` gets the unit.
    static int Parse7xPath(const QString& path, QString* unit);

    QList<CForeignAccountSet> m_sets;

private:
    // The server's databases in name order.
    static QStringList ListDatabases(CKxDatabase* server);
    // Every regular file below `folder`, depth first.
    static QStringList ListFiles(const QString& folder);
};

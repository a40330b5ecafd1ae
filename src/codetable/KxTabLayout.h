#pragma once
// The columns of a table class, read once from its descriptors when its value arrays are
// sized. A class's descriptors are fixed for the object's lifetime, so the copies of a record
// share the layout of the object they were made from.

#include <QList>
#include <QString>
#include <QStringList>

struct KxTabColumn
{
    int id = -1;
    QString def;       // the descriptor, trimmed
    QStringList words; // its blank-separated words, each trimmed
    QString name;      // word 0
    bool stored = true; // word 2 is 0
    int width = 0;      // word 3

    QString Word(int n) const { return n >= 0 && n < words.size() ? words.at(n) : QString(); }
};

struct KxTabLayout
{
    QList<KxTabColumn> groups[4];
    QString codeColumn;
    QString levelWidths;
    int codeFlags = 0;
    QString parentColumn;
    QString nameColumn;
    int codeId = -1;
    int parentId = -1;
    int nameId = -1;
    int unitId = -1;     // "HDO"
    int mnemonicId = -1; // "ZJM"
    int levelId = -1;    // "CLS"
    QList<int> keyIds;
    bool unitRestricted = false;

    const KxTabColumn* Column(int id) const
    {
        if (id < 0)
            return nullptr;
        const int g = id / 1000;
        const int i = id % 1000;
        if (g > 3 || i >= groups[g].size())
            return nullptr;
        return &groups[g].at(i);
    }
    int Find(const QString& name) const
    {
        const QString n = name.trimmed();
        if (n.isEmpty())
            return -1;
        for (const QList<KxTabColumn>& g : groups) {
            for (const KxTabColumn& c : g) {
                if (c.name.compare(n, Qt::CaseInsensitive) == 0)
                    return c.id;
            }
        }
        return -1;
    }
};

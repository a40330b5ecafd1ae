#pragma once
// One account set found in another maker's data: its product, unit and the source of each of
// its years, with the converters that turn one year of it into a new data file.
//
// A converter reads the source through the database layer (every value bound, SELECT only)
// and writes the target inside the caller's transaction. A failing source query gives no
// rows; a failing target statement fails the year (FALSE, the reason in `message`). A year
// that converted may still leave a note in `message` for the closing message (what the target
// could not hold).

#include <QList>
#include <QString>
#include <QStringList>

class CKxDatabase;

class CForeignAccountSet
{
public:
    enum Kind { KindR9 = 0, KindU8 = 1, KindKis = 2, KindK3 = 3, Kind7x = 4 };

    CForeignAccountSet() { Reset(); }
    void Reset();

    // The stored product text of a kind ("用友R9" for an unknown one).
    static QString ProductName(int kind);
    // Whether the kind's sources are data files (else server databases).
    static bool IsFileKind(int kind) { return kind == KindKis || kind == Kind7x; }
    bool HasYear(int year) const { return years.contains(year); }
    void AddYear(const QString& source, int year)
    {
        sources.append(source);
        years.append(year);
    }

    // The converter of the set's kind; FALSE for a kind not built.
    [[nodiscard]] bool Convert(CKxDatabase* source, CKxDatabase* target, int year, QString* message) const;
    [[nodiscard]] bool ConvertR9(CKxDatabase* source, CKxDatabase* target, int year, QString* message) const;
    [[nodiscard]] bool ConvertKis(CKxDatabase* source, CKxDatabase* target, int year, QString* message) const;
    [[nodiscard]] bool ConvertK3(CKxDatabase* source, CKxDatabase* target, int year, QString* message) const;
    [[nodiscard]] bool ConvertU8(CKxDatabase* source, CKxDatabase* target, int year, QString* message) const;
    [[nodiscard]] bool Convert7x(CKxDatabase* source, CKxDatabase* target, int year, QString* message) const;

    int kind = KindR9;
    QString product;
    QString setId;
    QString unitName;
    QStringList sources;
    QList<int> years;
};

#pragma once
// One row of a parameter table: kind 0 the data file's parameters "SYSCSTAB", kind 1 the
// print parameters "SYSPRTCS". Every module keeps its settings there under numbers of its
// own: a group `Cs`, a number `CsN`, a name `CsNa`, a value `CsVal` and, for settings that
// belong to one printer, the printer's name `LPO`.
//
//   CSysCsParam p(db);                 // null: the application's database
//   if (p.Load(9133, 0) == 1) ... p.CsVal ...
//   p.Delete(9133, 0);
//   p.Set(9133, 0, "版本", "12.11");
//   p.Insert();
//
// Values always travel as bound parameters, so quotes, "|" and any other character are
// stored as given. Texts longer than their columns are cut to them (CsNa and CsVal 255
// characters, LPO 30). An LPO argument that is absent (std::nullopt) means "any printer";
// an empty text means the rows kept under the empty name.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class CKxDatabase;

class CSysCsParam
{
public:
    static constexpr int TextWidth = 255;
    static constexpr int PrinterWidth = 30;
    // The group of the printer names in SYSCSTAB.
    static constexpr int PrinterGroup = 4001;

    explicit CSysCsParam(CKxDatabase* db = nullptr, int kind = 0);

    int Cs = 0;
    int CsN = 0;
    QString CsNa;
    QString CsVal;
    QString LPO;

    int GetKind() const { return m_kind; }
    // The database the record works on: its own, else the application's.
    CKxDatabase* GetDatabase() const;
    QString GetTableName() const { return GetTableName(m_kind); }
    static QString GetTableName(int kind);

    // Creates the record's table when it is missing (and adds LPO to a table made before the
    // printers had names); TRUE when the table is there as it should be. `created` tells
    // whether it was made now.
    [[nodiscard]] bool EnsureTable(bool* created = nullptr);
    // Both tables.
    [[nodiscard]] static bool EnsureTables(CKxDatabase* db = nullptr);

    void Set(int cs, int csn, const QString& csna, const QString& csval, const QString& lpo = QString());
    [[nodiscard]] bool Insert(int options = 128, bool showError = true);
    // Inserts every row into its own table on `db` (null: each row's database); FALSE at the
    // first failure.
    [[nodiscard]] static bool InsertAll(const QList<CSysCsParam>& rows, CKxDatabase* db = nullptr, bool showError = true);

    [[nodiscard]] bool Delete(int cs, int csn, const std::optional<QString>& lpo = std::nullopt);
    [[nodiscard]] bool DeleteGroup(int cs, const std::optional<QString>& lpo = std::nullopt);
    // Rows under a clause of the program's own ("Where ..."); values go in `params`.
    [[nodiscard]] bool DeleteWhere(const QString& fileWhere, const QString& serverWhere = QString(),
                     const QVariantList& params = QVariantList());

    // Loads the first row of that group and number into the record and returns how many rows
    // match; with none the record stays as it was.
    int Load(int cs, int csn, int = 0);
    // The matching rows into `rows` (when given) and the first into the record; the count.
    int LoadList(int cs, int csn, const std::optional<QString>& lpo = std::nullopt,
                 QList<CSysCsParam>* rows = nullptr);
    // Every row of a group, "Order By CsN,CsNa,CsVal".
    int LoadGroup(int cs, QList<CSysCsParam>* rows, const std::optional<QString>& lpo = std::nullopt);
    // The rows of a group and number, "Order By CsNa,CsVal".
    // `ok` FALSE when the rows could not be read (0 then is not "none").
    int LoadSorted(int cs, int csn, QList<CSysCsParam>* rows, const std::optional<QString>& lpo = std::nullopt,
                   bool* ok = nullptr);
    // The same for every printer.
    int LoadSortedAll(int cs, int csn, QList<CSysCsParam>* rows) { return LoadSorted(cs, csn, rows); }
    // CsVal of the first row with that group, number and name; empty when there is none.
    QString GetValueByName(int cs, int csn, const QString& csna);

    // The printer names of the data file (CsVal of the SYSCSTAB rows of group 4001, in CsVal
    // order), appended to `names` when given; the count. When the application's current
    // printer is none of them, the first one (or an empty name) becomes the current printer.
    static int GetValueList(CKxDatabase* db = nullptr, QStringList* names = nullptr);
    // How many printer names equal `name` without its surrounding blanks, tabs and line
    // breaks (through GetValueList, with its effect on the current printer).
    static int CountValue(CKxDatabase* db, const QString& name);

private:
    // Reads rows under `where` (bound `params`) in `order`; the count. The first row also
    // goes into the record when `loadFirst`.
    int LoadRows(const QString& where, const QVariantList& params, const QString& order, QList<CSysCsParam>* rows,
                 bool loadFirst, bool* ok = nullptr);
    bool DeleteRows(const QString& where, const QVariantList& params);

    CKxDatabase* m_db = nullptr;
    int m_kind = 0;
};

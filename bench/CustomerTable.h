/*
 * TableOn hands out a borrowed pointer to a database holding the table, or null when it could not
 * be built. FillFile generates the SQLite rows through CCustomerTab itself; the PostgreSQL table
 * is declared by the same class and then bulk-copied from that file, so both engines answer for
 * the same records. The databases are owned by two globals that a program's main resets after its
 * last benchmark, and a pointer obtained earlier must not be used after that.
 */
#pragma once
// The customer list the coded-table benchmarks share: 50 classes of 10 groups of 100
// customers (50,550 records, with mnemonics), made once per run on the data file and copied
// to PostgreSQL when a server is given.

#include "BenchSupport.h"
#include "CopyDatabaseTable.h"
#include "KxDatabase.h"
#include "KxTab.h"

#include <QFile>

#include <memory>

namespace KxBench {

class CCustomerTab : public CKxTab
{
    KX_DECLARE_TAB(CCustomerTab)

public:
    CCustomerTab() { InitValueArrays(); }
    QString GetTableName(int) const override { return QStringLiteral("KHBENCH"); }
    bool IsUnitRestricted() const override { return true; }
    bool HasMnemonic() const override { return true; }
    QString GetParentColumn() const override { return QStringLiteral("FNO"); }
    // A null list asks for the count alone, so the literal returned there has to equal the number
    // of definitions appended below. The text columns follow the same rule with 5.
    int DeclareNumColumns(QStringList* defs) const override
    {
        if (!defs)
            return 1;
        defs->append(QStringLiteral("XY 信用额度 0 14 22 0 80 4 RIGHT"));
        return int(defs->size());
    }
    int DeclareTextColumns(QStringList* defs) const override
    {
        if (!defs)
            return 5;
        defs->append(QStringLiteral("KNO 代码 0 14 0 0 80 0 LEFT"));
        defs->append(QStringLiteral("FNO 上级 0 14 0 0 0 0 LEFT"));
        defs->append(QStringLiteral("NA 名称 0 60 0 0 160 1 LEFT"));
        defs->append(QStringLiteral("TEL 电话 0 25 0 1 100 2 LEFT"));
        defs->append(QStringLiteral("ADR 地址 0 100 0 1 160 3 LEFT"));
        return int(defs->size());
    }
};

// Each level takes two digits of the code, which caps 100 customers at 00 to 99. The total is 50 +
// 50*10 + 50*10*100 = 50,550.
inline constexpr int kClasses = 50;
inline constexpr int kGroups = 10;
inline constexpr int kCustomers = 100;

inline const char16_t* const kWords[] = {u"华", u"东", u"商", u"贸", u"科", u"技", u"实", u"业", u"电", u"器",
                                  u"机", u"械", u"建", u"材", u"食", u"品", u"纺", u"织", u"化", u"工"};

// Takes four words by repeated division by 20, shifting the quotient by k*7 so that small numbers
// don't all end in the first word. For 777 the indexes are 17, 18, 8 and 14. n must not be
// negative, as it indexes the array.
inline QString NameOf(int n)
{
    QString name;
    for (int k = 0; k < 4; ++k) {
        name += QString::fromUtf16(kWords[n % 20]);
        n = n / 20 + k * 7;
    }
    return name + QStringLiteral("有限公司");
}




// The table filled once on the data file, by the table class's own inserts.
inline bool FillFile(CKxDatabase& db)
{
    const QString path = TempDirPath() + QStringLiteral("/2024.vuz");
    QFile::remove(path);
    if (!db.CreateDatabase(path))
        return false;
    CCustomerTab t;
    if (!t.CreateTable(&db, 0))
        return false;
    // One transaction spans all the inserts. A failure returns before the commit, and TableOn then
    // discards the database, so no benchmark sees a half-filled table.
    if (!db.BeginTrans())
        return false;
    int n = 0;
    // One record object is reused, so it is cleared before each row. n is raised by the name, so
    // the first row has NameOf(0) but telephone 0755-00000001 and amount 10.
    const auto add = [&](const QString& code, const QString& parent) {
        t.ClearValues();
        t.CodeValue() = code;
        t.ParentValue() = parent;
        t.NameValue() = NameOf(n++);
        t.TextValue(2004) = QStringLiteral("0755-%1").arg(n, 8, 10, QLatin1Char('0'));
        t.NumValue(1000) = n * 10.0;
        t.BeforeSave(&db, 0, 0, nullptr, nullptr);
        return t.InsertRecord(&db, 0);
    };
    // Parents are written before their children: 01, then 0102, then 010205. Classes and groups
    // count from 1 and customers from 0, which LeafCode in CodeTableBench.cpp relies on.
    for (int c = 1; c <= kClasses; ++c) {
        const QString cls = QStringLiteral("%1").arg(c, 2, 10, QLatin1Char('0'));
        if (!add(cls, QString()))
            return false;
        for (int g = 1; g <= kGroups; ++g) {
            const QString group = cls + QStringLiteral("%1").arg(g, 2, 10, QLatin1Char('0'));
            if (!add(group, cls))
                return false;
            for (int k = 0; k < kCustomers; ++k) {
                if (!add(group + QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0')), group))
                    return false;
            }
        }
    }
    return db.CommitTrans();
}

inline std::unique_ptr<CKxDatabase> g_file;
inline std::unique_ptr<CKxDatabase> g_server;

// The database of `kind` with the table, made once for the run.
inline CKxDatabase* TableOn(int kind)
{
    std::unique_ptr<CKxDatabase>& file = g_file;
    std::unique_ptr<CKxDatabase>& server = g_server;
    // Remembers the attempt, not its success: after a failure or a reset, later calls return null
    // instead of building again.
    static bool tried[3] = {false, false, false};
    if (kind == 0) {
        if (!tried[0]) {
            tried[0] = true;
            file = std::make_unique<CKxDatabase>(0);
            if (!FillFile(*file))
                file.reset();
        }
        return file.get();
    }
    if (!tried[2]) {
        tried[2] = true;
        // Builds the file first if no SQLite case has run yet, since it is the source of the copy.
        CKxDatabase* source = TableOn(0);
        if (!source || PgEnv("KX_TEST_PGHOST").isEmpty())
            return nullptr;
        server = std::make_unique<CKxDatabase>(2);
        const QString name = QStringLiteral("kxbench_codetable");
        // A database of an earlier run that cannot be dropped makes the creation below fail.
        if ((server->DatabaseExists(name, PgInfo()) && !server->DropDatabase(name, PgInfo()))
            || !server->CreateDatabase(name, PgInfo())) {
            server.reset();
            return nullptr;
        }
        // Analyze comes after the copy so that the planner has statistics on the loaded rows. If a
        // step fails, the reset below keeps later calls from returning an incomplete database.
        if (!CCustomerTab().CreateTable(server.get(), 0)
            || !CopyDatabaseTable(source, server.get(), QStringLiteral("KHBENCH"), QString())
            || !server->Execute(QStringLiteral("Analyze KHBENCH"))) {
            server.reset();
            return nullptr;
        }
    }
    return server.get();
}

} // namespace KxBench

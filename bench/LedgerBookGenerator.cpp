/*
 * Builds the shared benchmark book from a spec and reopens it when the signature stored in it
 * matches. Opening tries the existing data file or server database first and replaces it when it
 * does not fit. Generation goes in a fixed order: charts, voucher tables, year-begin rows,
 * vouchers, sums and, last of all, the signature, so a book broken off halfway is not accepted
 * later. Rows travel through two batching inserters that must be flushed before a commit. One
 * seeded random generator supplies accounts, dates and amounts, so adding or moving a draw changes
 * the book from there on.
 */
#include "LedgerBookGenerator.h"

#include "BenchSupport.h"
#include "CwPrj.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxTransaction.h"
#include "LedgerSeams.h"
#include "LedgerSums.h"
#include "SysCsParam.h"
#include "VoucherBook.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QVariantList>

namespace {

// The book's shape is kept under this parameter group, number 0.
constexpr int kSignatureGroup = 2711;
// With 24 columns a full statement of lines binds 4,800 values, and one of directory rows, with
// 11, binds 2,200. Database engines cap the parameters of a statement, so raise this with care.
constexpr int kRowsPerStatement = 200;

// Parents of the other leaves: 100 leaves each.
QString OtherParent(int i)
{
    return QStringLiteral("%1").arg(5001 + i / 100);
}

// Gathers rows and sends them as one multi-row INSERT each time the batch is full. Nothing is sent
// on destruction, so the owner must call Flush for the last, partly filled batch.
class CBatchInsert
{
public:
    CBatchInsert(CKxDatabase& db, const QString& table, const QStringList& columns)
        : m_db(db), m_head(QStringLiteral("INSERT INTO ") + table + u'(' + columns.join(u',') + QStringLiteral(") VALUES ")),
          m_columns(int(columns.size()))
    {
        QStringList marks;
        for (int i = 0; i < m_columns; ++i)
            marks.append(QStringLiteral("?"));
        m_row = u'(' + marks.join(u',') + u')';
    }
    // The values must be as many as the columns and in their order. The first 199 calls of a batch
    // only store; the 200th sends, so a false here can concern any row since the last flush.
    bool Add(const QVariantList& values)
    {
        m_values += values;
        return ++m_count < kRowsPerStatement || Flush();
    }
    // An empty batch succeeds without a statement, as VALUES with no rows is not valid SQL. The
    // buffer is emptied even when the insert fails, so the rows are not sent again and the caller
    // has to give up.
    bool Flush()
    {
        if (m_count == 0)
            return true;
        QStringList rows;
        for (int i = 0; i < m_count; ++i)
            rows.append(m_row);
        const bool ok = m_db.ExecuteNative(m_head + rows.join(u','), m_values, true);
        m_values.clear();
        m_count = 0;
        return ok;
    }

private:
    CKxDatabase& m_db;
    QString m_head;
    QString m_row;
    int m_columns;
    QVariantList m_values;
    int m_count = 0;
};

bool Fail(CKxDatabase& db, QString* message, const QString& what)
{
    if (message)
        *message = what + QStringLiteral(": ") + db.LastError();
    return false;
}

bool WriteCharts(CKxDatabase& db, const CLedgerBookSpec& spec)
{
    if (!CCwPrj(1).CreateTable(&db, 1) || !CCwPrj(-1).CreateTable(&db, -1) || !CKxDw().CreateTable(&db, 0))
        return false;
    CKxTransaction tx(&db);
    auto account = [&](int book, const QString& code, const QString& parent, const QString& name, const QString& groups) {
        CCwPrj a(book);
        a.CodeValue() = code;
        a.ParentValue() = parent;
        a.NameValue() = name;
        a.Text(CCwPrj::kGroups) = groups;
        a.Direction() = 1;
        return a.InsertRecord(&db, book);
    };
    if (!tx.IsActive() || !account(1, QString::fromLatin1(kCustomerParent), QString(), QStringLiteral("应收账款"), QString()))
        return false;
    const int others = spec.leafAccounts - spec.customers;
    for (int p = 0; p * 100 < others; ++p) {
        if (!account(1, OtherParent(p * 100), QString(), QStringLiteral("科目%1").arg(p), QString()))
            return false;
    }
    for (int i = 0; i < spec.customers; ++i) {
        if (!account(1, LedgerBenchCustomer(i), QString::fromLatin1(kCustomerParent), QStringLiteral("客户%1").arg(i),
                     QString()))
            return false;
    }
    for (int i = 0; i < others; ++i) {
        // The first auxAccounts of the other leaves keep group 3. pickAccount and the year-begin
        // loop repeat this test, and all three must agree or lines would lack an item or wrongly
        // carry one.
        if (!account(1, LedgerBenchAccount(i), OtherParent(i), QStringLiteral("明细%1").arg(i),
                     i < spec.auxAccounts ? QStringLiteral("3") : QString()))
            return false;
    }
    if (!account(-1, QStringLiteral("3"), QString(), QStringLiteral("项目"), QString()))
        return false;
    for (int i = 0; i < spec.auxItems; ++i) {
        if (!account(-1, LedgerBenchAuxItem(i), QStringLiteral("3"), QStringLiteral("项目%1").arg(i), QString()))
            return false;
    }
    for (int u = 0; u < spec.units; ++u) {
        CKxDw unit;
        unit.CodeValue() = QStringLiteral("%1").arg(u + 1, 2, 10, QLatin1Char('0'));
        unit.NameValue() = QStringLiteral("单位%1").arg(u + 1);
        if (!unit.InsertRecord(&db, 0))
            return false;
    }
    return tx.Commit();
}

} // namespace

// The defaults give "1000000/2024/2000/500/300/5000/4/5/20". withTriggers is left out, so a book
// loaded either way is accepted for the other. A new field that alters the rows must be added
// here, or an old book would pass as fitting.
QString CLedgerBookSpec::Signature() const
{
    return QStringLiteral("%1/%2/%3/%4/%5/%6/%7/%8/%9")
        .arg(lines)
        .arg(year)
        .arg(leafAccounts)
        .arg(customers)
        .arg(auxAccounts)
        .arg(auxItems)
        .arg(units)
        .arg(unreviewedPercent)
        .arg(seed);
}

QString LedgerBenchCustomer(int i)
{
    return QString::fromLatin1(kCustomerParent) + QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0'));
}

// Three digits because the running part goes from 1 to 100: i = 250 gives parent 5003 and "051",
// so "5003051".
QString LedgerBenchAccount(int i)
{
    return OtherParent(i) + QStringLiteral("%1").arg(i % 100 + 1, 3, 10, QLatin1Char('0'));
}

QString LedgerBenchAuxItem(int i)
{
    return QStringLiteral("3%1").arg(i + 1, 4, 10, QLatin1Char('0'));
}

// Vouchers are committed along the way, so a failure can leave a partly filled database behind.
// The load time covers the lines alone, not charts and tables; with triggers it includes their
// work, and the sums' time is then close to zero.
bool GenerateLedgerBook(CKxDatabase& db, const CLedgerBookSpec& spec, QString* message, double* loadSeconds,
                        double* sumsSeconds)
{
    if (!CSysCsParam::EnsureTables(&db) || !WriteCharts(db, spec))
        return Fail(db, message, QStringLiteral("tables"));
    if (!db.TableExists(QStringLiteral("SysTab"))
        && (!db.Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)"))
            || !db.Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(?,0)"), QString(), QVariantList{spec.year})))
        return Fail(db, message, QStringLiteral("SysTab"));
    // The sums come with the book's tables through their hook, or after the lines.
    if (spec.withTriggers)
        InstallLedgerSums();
    else
        RemoveBookTablesHook(QStringLiteral("sums"));
    CLedgerBookContext ctx(&db, 1);
    const bool created = ctx.CreateVoucherTables();
    // Put back before created is looked at, so that the hook removed for a bulk load returns on
    // the failing path too.
    InstallLedgerSums();
    if (!created)
        return Fail(db, message, QStringLiteral("voucher tables"));

    QRandomGenerator random(spec.seed);
    const QString year = QString::number(spec.year);
    const int others = spec.leafAccounts - spec.customers;
    auto pickAccount = [&]() {
        const int i = int(random.bounded(spec.leafAccounts));
        return i < spec.customers ? std::make_pair(LedgerBenchCustomer(i), false)
                                  : std::make_pair(LedgerBenchAccount(i - spec.customers), i - spec.customers < spec.auxAccounts);
    };
    CBatchInsert lines(db, QStringLiteral("CWBOOK1"),
                       {QStringLiteral("T"), QStringLiteral("HDO"), QStringLiteral("TT"), QStringLiteral("CER"),
                        QStringLiteral("DH"), QStringLiteral("MRY"), QStringLiteral("KNO"), QStringLiteral("K0"),
                        QStringLiteral("K1"), QStringLiteral("K2"), QStringLiteral("K3"), QStringLiteral("K4"),
                        QStringLiteral("OPNO"), QStringLiteral("MK"), QStringLiteral("LY"), QStringLiteral("bz"),
                        QStringLiteral("jc"), QStringLiteral("ye"), QStringLiteral("DZ"), QStringLiteral("RN"),
                        QStringLiteral("F"), QStringLiteral("MY"), QStringLiteral("NU"), QStringLiteral("WB")});
    CBatchInsert dirs(db, QStringLiteral("CWDIR1"),
                      {QStringLiteral("T"), QStringLiteral("HDO"), QStringLiteral("TT"), QStringLiteral("CER"),
                       QStringLiteral("OPP"), QStringLiteral("OPN"), QStringLiteral("OPC"), QStringLiteral("PN"),
                       QStringLiteral("LY"), QStringLiteral("MK"), QStringLiteral("bz")});
    // The amount stays positive and f carries the side, 1 for debit and -1 for credit. The list
    // has to follow the column order given to lines above.
    auto line = [&](const QString& t, const QString& unit, const QString& tt, const QString& cer, const QString& kno,
                    const QString& k0, const QString& mk, const QString& ye, int rn, int f, double my) {
        return lines.Add({t, unit, tt, cer, QString(), QStringLiteral("摘要"), kno, k0, QString(), QString(), QString(),
                          QString(), QStringLiteral("101"), mk, QStringLiteral("0"), QStringLiteral("0"),
                          QStringLiteral("0"), ye, QStringLiteral("3"), rn, f, my, 0.0, 0.0});
    };

    QElapsedTimer timer;
    timer.start();
    if (!db.BeginTrans())
        return Fail(db, message, QStringLiteral("begin"));
    // Year-begin rows: every leaf of unit 01, balanced by the last leaf.
    int written = 0;
    double opening = 0;
    // The last leaf is left for the balancing row. A small book stops earlier: 10,000 lines allow
    // 200 opening rows, 1,000,000 lines all 1,999.
    for (int i = 0; i < spec.leafAccounts - 1 && written < spec.lines / 50; ++i, ++written) {
        const QString kno = i < spec.customers ? LedgerBenchCustomer(i) : LedgerBenchAccount(i - spec.customers);
        const bool aux = i >= spec.customers && i - spec.customers < spec.auxAccounts;
        const double my = double(1 + random.bounded(100000)) / 100;
        opening += my;
        // Date and month stay empty, so the row sorts before every month and a condition such as
        // TT<='202406' takes it in as opening balance, while ye '0' keeps it out of the turnover.
        if (!line(QString(), QStringLiteral("01"), QString(), QString(), kno, aux ? LedgerBenchAuxItem(i % spec.auxItems) : QString(),
                  QStringLiteral("4"), QStringLiteral("0"), 0, 1, my))
            return Fail(db, message, QStringLiteral("year-begin rows"));
    }
    if (!line(QString(), QStringLiteral("01"), QString(), QString(), LedgerBenchAccount(others - 1), QString(),
              QStringLiteral("4"), QStringLiteral("0"), 0, -1, opening))
        return Fail(db, message, QStringLiteral("year-begin rows"));
    ++written;
    const int vouchers = (spec.lines - written) / 2;
    QHash<QString, int> numbers;
    const QString words[3] = {QStringLiteral("记"), QStringLiteral("收"), QStringLiteral("付")};
    for (int v = 0; v < vouchers; ++v) {
        // Spreads the vouchers evenly in month order: with 499,000 of them, v = 0 falls in month 1
        // and v = 498,999 in 1 + 5,987,988 / 499,000 = 12. The product is taken in 64 bits so that
        // a larger book does not overflow.
        const int month = 1 + int(qint64(v) * 12 / vouchers);
        const QString tt = year + QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
        // Days stop at 28, which every month has. They are random while the number below just
        // counts up, so numbers do not follow dates.
        const QString t = tt + QStringLiteral("%1").arg(1 + random.bounded(28), 2, 10, QLatin1Char('0'));
        const QString unit = QStringLiteral("%1").arg(1 + v % spec.units, 2, 10, QLatin1Char('0'));
        const QString word = words[v % 3];
        // Counts from 1 in each unit, month and word, since a missing key starts at 0. The
        // defaults reach about 3,465 a month, within the four digits the renumbering SQL cuts out.
        const int seq = ++numbers[unit + tt + word];
        const QString cer = word + QStringLiteral("%1").arg(seq, 4, 10, QLatin1Char('0'));
        const bool reviewed = int(random.bounded(100)) >= spec.unreviewedPercent;
        const QString mk = reviewed ? QStringLiteral("4") : QStringLiteral("0");
        const double my = double(1 + random.bounded(1000000)) / 100;
        // Each draw is a statement of its own or stands on one side of ||, where the language
        // fixes the order. Two draws in one argument list could come in either order and give
        // another book with another compiler.
        const auto debit = pickAccount();
        const auto credit = pickAccount();
        if (!dirs.Add({t, unit, tt, cer, QStringLiteral("101"), reviewed ? QStringLiteral("102") : QString(), QString(), 0,
                       QStringLiteral("0"), mk, QStringLiteral("0")})
            || !line(t, unit, tt, cer, debit.first,
                     debit.second ? LedgerBenchAuxItem(int(random.bounded(spec.auxItems))) : QString(), mk,
                     QStringLiteral("1"), 0, 1, my)
            || !line(t, unit, tt, cer, credit.first,
                     credit.second ? LedgerBenchAuxItem(int(random.bounded(spec.auxItems))) : QString(), mk,
                     QStringLiteral("1"), 1, -1, my))
            return Fail(db, message, QStringLiteral("vouchers"));
        // Commits along the way keep the server's transaction of a size a real import has.
        if (v % 50000 == 49999 && (!lines.Flush() || !dirs.Flush() || !db.CommitTrans() || !db.BeginTrans()))
            return Fail(db, message, QStringLiteral("commit"));
    }
    if (!lines.Flush() || !dirs.Flush() || !db.CommitTrans())
        return Fail(db, message, QStringLiteral("vouchers"));
    if (loadSeconds)
        *loadSeconds = timer.elapsed() / 1000.0;
    timer.restart();
    QString why;
    if (!spec.withTriggers && !EnsureBookSums(&db, 1, &why))
        return Fail(db, message, QStringLiteral("sums: ") + why);
    if (sumsSeconds)
        *sumsSeconds = timer.elapsed() / 1000.0;
    // The triggers rewrote the sums' rows once a statement: the dead versions go as the
    // server's own vacuum would take them. Every table is vacuumed and analysed, so that the
    // server's own vacuum of the freshly loaded book does not run beside the first benchmarks.
    if (db.IsServer() && !db.ExecuteNative(QStringLiteral("VACUUM ANALYZE")))
        return Fail(db, message, QStringLiteral("analyze"));
    CSysCsParam mark(&db);
    mark.Set(kSignatureGroup, 0, QStringLiteral("测试账套"), spec.Signature());
    if (!mark.Insert(128, false))
        return Fail(db, message, QStringLiteral("signature"));
    return true;
}

bool OpenLedgerBenchBook(CKxDatabase& db, int kind, const CLedgerBookSpec& spec, QString* message)
{
    auto fits = [&]() {
        CSysCsParam mark(&db);
        return mark.Load(kSignatureGroup, 0) > 0 && mark.CsVal == spec.Signature();
    };
    if (kind == 0) {
        QString dir = qEnvironmentVariable("KX_BENCH_BOOK_DIR");
        if (dir.isEmpty())
            dir = KxBench::TempDirPath();
        const QString path = dir + QStringLiteral("/ledgerbook%1.vuz").arg(spec.year);
        if (QFile::exists(path) && db.Open(path) && fits())
            return true;
        // Closed before it is removed, as an open file cannot be deleted on some systems.
        db.Close();
        QFile::remove(path);
        if (!db.CreateDatabase(path))
            return Fail(db, message, path);
        return GenerateLedgerBook(db, spec, message);
    }
    if (!KxBench::HavePg()) {
        if (message)
            *message = QStringLiteral("no server");
        return false;
    }
    const QString name = QStringLiteral("kxbench_ledgerbook");
    CKxConnectInfo info = KxBench::PgInfo();
    if (db.DatabaseExists(name, info)) {
        if (db.Open(name, info) && fits())
            return true;
        // PostgreSQL does not drop a database that still has a connection, so this one is closed
        // first.
        db.Close();
        if (!db.DropDatabase(name, info))
            return Fail(db, message, name);
    }
    if (!db.CreateDatabase(name, info))
        return Fail(db, message, name);
    return GenerateLedgerBook(db, spec, message);
}

bool RemoveLedgerBenchVouchers(CKxDatabase& db, const QStringList& words)
{
    if (!db.BeginTrans())
        return false;
    bool ok = true;
    for (const QString& table : {QStringLiteral("CWBOOK1"), QStringLiteral("CWDIR1")}) {
        // The loops run on after a failure, but ok stops further statements and the rollback below
        // undoes both tables. Each word is a prefix; an empty one would match every row.
        for (const QString& word : words)
            ok = ok && db.Execute(QStringLiteral("Delete From ") + table + QStringLiteral(" Where CER Like ?"), QString(),
                                  {word + u'%'});
    }
    if (!ok) {
        db.Rollback();
        return false;
    }
    return db.CommitTrans();
}

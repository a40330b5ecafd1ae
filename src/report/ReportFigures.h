#pragma once
// Ledger figures in report formulas: y, yd, yc, ydc, f, fd, n with the measure prefixes sl
// (quantity) and wb (foreign currency) and the auxiliary prefixes xm and xj, called as
//   figure(codes [, period [, data file [, units]]])
// codes: ";"-separated, each "account[\aux1[\aux2 ...]]" taken as literal prefixes; period:
// a month or "from:to" (blank: "#y"); data file: blank "#z" (the one formulas read);
// units: ";"-separated (blank: "#q").
//
// The numbers come from the ledger through IKxReportFigureSource. The first figure of a
// scope (data file, units, period, measure) loads the grouped sums of that scope in one
// query into a cache that every copy of the calculator of one run shares; later figures of
// the scope are answered from the cache.

#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <tuple>

class CCaculateChild;

// What one query loads: the data file, units ("" the whole book), months, the measure
// (0 amount, 1 quantity, 2 foreign currency), and how many auxiliary levels the rows are told
// apart by (0: by account alone).
struct KxFigureScope
{
    QString dataFile;
    QStringList units;
    QString from;
    QString to;
    int measure = 0;
    int auxLevels = 0;
    // The account prefixes the cells name, sorted; empty for every account.
    QStringList accounts;
    auto Key() const { return std::tie(dataFile, units, from, to, measure, auxLevels, accounts); }
    bool operator<(const KxFigureScope& o) const { return Key() < o.Key(); }
};

// One grouped row of the sums: the account and up to five auxiliary codes, the balance at the
// start of the period (debit minus credit), the period's debit and credit, and the debit and
// credit from the year's first month to the period's end.
struct KxFigureRow
{
    QString codes[6];
    double opening = 0;
    double debit = 0;
    double credit = 0;
    double yearDebit = 0;
    double yearCredit = 0;
};

// What the ledger answers.
class IKxReportFigureSource
{
public:
    virtual ~IKxReportFigureSource();
    // The grouped rows of `scope`, read in one query; FALSE with a message when it failed.
    virtual bool LoadFigureRows(const KxFigureScope& scope, QList<KxFigureRow>& rows, QString* error) = 0;
};

// The source in force (null: none, figures then fail) and its replacement; returns the
// previous one.
IKxReportFigureSource* KxReportFigureSource();
IKxReportFigureSource* SetKxReportFigureSource(IKxReportFigureSource* source);

// The loaded scopes of one run.
class CReportFigureCache
{
public:
    // The rows of `scope`, or of a loaded scope like it told apart by more auxiliary levels or
    // holding every account it names.
    const QList<KxFigureRow>* Find(const KxFigureScope& scope) const;
    const QList<KxFigureRow>& Store(const KxFigureScope& scope, QList<KxFigureRow> rows);
    int Size() const { return int(m_scopes.size()); }

private:
    std::map<KxFigureScope, QList<KxFigureRow>> m_scopes;
};

// The figure of `kind` ("y", "f", "n"), direction 'j' or 'd' and balance point 'm' (end) or
// 'c' (start) over the rows that match one of `codes` (each a list of up to six prefixes).
double ComputeFigure(const QList<KxFigureRow>& rows, const QList<QStringList>& codes, const QString& kind,
                     QChar direction, QChar balance);

// 0 when `name` is no ledger figure, 1 done, -1 failed (the calculator holds the error).
int CallReportFigureFunction(CCaculateChild& calc, const QString& name, const QString& arguments, QString& result,
                             int& type);

// A run's cache: while one lives, figures evaluated by any calculator share it.
class CReportFigureRun
{
public:
    CReportFigureRun();
    ~CReportFigureRun();
    CReportFigureRun(const CReportFigureRun&) = delete;
    CReportFigureRun& operator=(const CReportFigureRun&) = delete;
    static CReportFigureCache* Current();
    CReportFigureCache m_cache;

private:
    CReportFigureCache* m_pPrevious = nullptr;
};

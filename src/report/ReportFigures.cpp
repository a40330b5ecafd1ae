/*
 * Answers ledger figure calls in report formulas. A call is parsed into lists of code prefixes and
 * a scope; the rows of that scope come from the current run's cache or, on a miss, from the
 * installed figure source, and the matching rows are then added up. Two file-level pointers
 * connect the parts: the source in force and the cache of the innermost living run. Neither is
 * owned or locked here, so an installed source must outlive its use, and nested runs must end in
 * the reverse order of their start.
 */
#include "ReportFigures.h"

#include "CaculateChild.h"
#include "KxContext.h"
#include "KxNumber.h"
#include "KxText.h"

#include <QHash>

#include <algorithm>

namespace {

IKxReportFigureSource* g_rgFigureSource = nullptr;
CReportFigureCache* g_rgCurrentCache = nullptr;

// `levels` trimmed, blanks matching any code.
bool RgRowMatches(const KxFigureRow& row, const QStringList& levels)
{
    // With levels {"1001", "", "A"} a row matches when codes[0] starts with "1001" and codes[2]
    // with "A", whatever codes[1] holds. The bound of 6 is the size of the row's code array; an
    // empty list matches every row.
    for (int i = 0; i < levels.size() && i < 6; ++i) {
        const QString& level = levels.at(i);
        if (!level.isEmpty() && !row.codes[i].startsWith(level))
            return false;
    }
    return true;
}

// Whether rows loaded for the account prefixes `loaded` hold every row of `wanted` (empty: all).
bool RgAccountsCover(const QStringList& loaded, const QStringList& wanted)
{
    if (loaded.isEmpty())
        return true;
    // Rows read for some accounts only cannot answer a request for all of them.
    if (wanted.isEmpty())
        return false;
    // Loaded {"10"} covers wanted {"1001"}, because every code that starts with "1001" also starts
    // with "10". The reverse does not hold, so the direction of startsWith matters.
    for (const QString& w : wanted) {
        if (!std::any_of(loaded.cbegin(), loaded.cend(), [&](const QString& l) { return w.startsWith(l); }))
            return false;
    }
    return true;
}

// Evaluates argument `n`, or the formula `fallback` when it is blank, into trimmed text. "#q" and
// "#z" are answered directly from the context and the calculator, unless the variable list defines
// that name, in which case the definition is evaluated instead.
bool RgArgumentOr(CCaculateChild& calc, const QString& arguments, int n, const char* fallback, QString& value)
{
    QString text = CCaculate::GetArgument(arguments, n).trimmed();
    const bool defaulted = text.isEmpty();
    if (defaulted)
        text = QString::fromLatin1(fallback);
    int type = KX_TYPE_ANY;
    if (text == QLatin1String("#q") && !calc.m_varList.Find(text))
        value = KxContext().GetUnitCode();
    else if (text == QLatin1String("#z") && !calc.m_varList.Find(text))
        value = calc.GetDataFileName();
    else if (!calc.CalculateInCopy(text, value, type)) {
        // The formula does not name the argument: the message names it in words, not the
        // function its default stands for.
        static const QHash<QString, QString> captions{{QStringLiteral("#y"), QStringLiteral("期间")},
                                                      {QStringLiteral("#z"), QStringLiteral("数据文件")},
                                                      {QStringLiteral("#q"), QStringLiteral("核算单位")}};
        if (defaulted && captions.contains(text))
            calc.SetError(calc.GetError(), captions.value(text), -1);
        return false;
    }
    value = TrimChars(value);
    return true;
}

} // namespace

IKxReportFigureSource::~IKxReportFigureSource() = default;

IKxReportFigureSource* KxReportFigureSource()
{
    return g_rgFigureSource;
}

// Ownership does not pass in either direction. A caller that installs a source for a while keeps
// the returned pointer and sets it back afterwards.
IKxReportFigureSource* SetKxReportFigureSource(IKxReportFigureSource* source)
{
    IKxReportFigureSource* previous = g_rgFigureSource;
    g_rgFigureSource = source;
    return previous;
}

const QList<KxFigureRow>* CReportFigureCache::Find(const KxFigureScope& scope) const
{
    // An exact key is looked up first; the scan below is needed only when no scope was loaded in
    // precisely this form.
    const auto it = m_scopes.find(scope);
    if (it != m_scopes.end())
        return &it->second;
    // Finer rows, or rows of more accounts, add up to the same figures.
    for (const auto& [loaded, rows] : m_scopes) {
        // With the two fields that may differ overwritten, comparing the keys tests the data file,
        // units, months and measure. Neither key being less than the other means they are equal.
        KxFigureScope same = loaded;
        same.auxLevels = scope.auxLevels;
        same.accounts = scope.accounts;
        // Rows loaded with two auxiliary levels can serve a request for one, since they simply add
        // up. Rows loaded with fewer levels than asked cannot be told apart any more and are
        // passed over.
        if (loaded.auxLevels < scope.auxLevels || same < scope || scope < same)
            continue;
        if (!RgAccountsCover(loaded.accounts, scope.accounts))
            continue;
        return &rows;
    }
    return nullptr;
}

const QList<KxFigureRow>& CReportFigureCache::Store(const KxFigureScope& scope, QList<KxFigureRow> rows)
{
    // References to std::map elements stay valid when others are inserted, so rows handed out
    // earlier survive later loads. Storing an equal scope again replaces its rows.
    return m_scopes[scope] = std::move(rows);
}

CReportFigureRun::CReportFigureRun() : m_pPrevious(g_rgCurrentCache)
{
    // A nested run hides the outer cache until its destructor puts the saved pointer back.
    g_rgCurrentCache = &m_cache;
}

CReportFigureRun::~CReportFigureRun()
{
    g_rgCurrentCache = m_pPrevious;
}

CReportFigureCache* CReportFigureRun::Current()
{
    return g_rgCurrentCache;
}

double ComputeFigure(const QList<KxFigureRow>& rows, const QList<QStringList>& codes, const QString& kind,
                     QChar direction, QChar balance)
{
    const bool credit = direction == QLatin1Char('d');
    // The codes are trimmed once, not for every row.
    QList<QStringList> trimmed = codes;
    for (QStringList& levels : trimmed)
        for (QString& level : levels)
            level = level.trimmed();
    double total = 0;
    for (const KxFigureRow& row : rows) {
        // Several code lists may fit the same row, as with "10;1001". The search stops at the
        // first fit so that the row is added once.
        bool match = false;
        for (const QStringList& levels : trimmed)
            if (RgRowMatches(row, levels)) {
                match = true;
                break;
            }
        if (!match)
            continue;
        if (kind == QLatin1String("y")) {
            // The balance at the start or the end of the period, on the debit side unless the
            // credit side is asked.
            const double b = balance == QLatin1Char('c') ? row.opening : row.opening + row.debit - row.credit;
            // With opening 100, debit 30 and credit 50 the end balance is 80, and the credit
            // direction reports it as -80.
            total += credit ? -b : b;
        } else if (kind == QLatin1String("f")) {
            total += credit ? row.credit : row.debit;
        } else {
            total += credit ? row.yearCredit : row.yearDebit;
        }
    }
    return total;
}

int CallReportFigureFunction(CCaculateChild& calc, const QString& name, const QString& arguments, QString& result,
                             int& type)
{
    QString kind = name.toLower();
    QChar direction = QLatin1Char('j');
    QChar balance = QLatin1Char('m');
    QString digits;
    int module = 0;
    int measure = 0;
    if (!CCaculateChild::ParseFigureKind(kind, direction, balance, digits, module, measure))
        return 0;
    // Returning 0 rather than -1 leaves the name open for other handlers and sets no error here.
    if ((module != 0 && module != 1 && module != 2) || !digits.isEmpty()
        || (kind != QLatin1String("y") && kind != QLatin1String("f") && kind != QLatin1String("n")))
        return 0;
    if (!calc.CheckArgumentCount(arguments, 1, 4))
        return -1;

    // Codes: each a list of literal prefixes, checked by the condition builder for its levels.
    QString codeText;
    if (!RgArgumentOr(calc, arguments, 0, "\"\"", codeText))
        return -1;
    // The builder gets a copy because its result is not used, only its verdict on the codes;
    // `codeText` must stay as written for the split below.
    QString condition = codeText;
    static const QStringList levelColumns = {QStringLiteral("KM"), QStringLiteral("F1"), QStringLiteral("F2"),
                                             QStringLiteral("F3"), QStringLiteral("F4"), QStringLiteral("F5")};
    if (!calc.BuildAuxCondition(condition, levelColumns))
        return -1;
    QList<QStringList> codes;
    QStringList pieces;
    SplitText(codeText, pieces, QLatin1Char(';'));
    for (const QString& piece : pieces)
        codes << piece.split(QLatin1Char('\\'));
    // One empty list stands for "every row"; with no list at all, no row would match and the
    // figure would be 0.
    if (codes.isEmpty())
        codes << QStringList();

    KxFigureScope scope;
    scope.measure = measure;
    // Only the accounts the cell names are read; a code list with an empty account reads all.
    for (const QStringList& levels : codes) {
        const QString account = levels.isEmpty() ? QString() : levels.first().trimmed();
        if (account.isEmpty()) {
            scope.accounts.clear();
            break;
        }
        scope.accounts.append(account);
    }
    // Sorting and removing duplicates gives equal cache keys to equal sets: "1002;1001;1001" and
    // "1001;1002" share one load.
    scope.accounts.sort();
    scope.accounts.removeDuplicates();
    // The rows need telling apart only down to the deepest auxiliary code named.
    for (const QStringList& levels : codes)
        for (int i = 1; i < levels.size() && i < 6; ++i)
            if (!levels.at(i).trimmed().isEmpty())
                scope.auxLevels = std::max(scope.auxLevels, i);
    QString period;
    if (!RgArgumentOr(calc, arguments, 1, "#y", period) || !calc.ParsePeriodRange(period, scope.from, scope.to))
        return -1;
    if (!RgArgumentOr(calc, arguments, 2, "#z", scope.dataFile))
        return -1;
    // An argument that was given but evaluates to blank ends up with the same data file as a
    // missing one, and so with the same cache key.
    if (scope.dataFile.isEmpty())
        scope.dataFile = calc.GetDataFileName();
    QString unitText;
    if (!RgArgumentOr(calc, arguments, 3, "#q", unitText))
        return -1;
    SplitText(unitText, scope.units, QLatin1Char(';'));
    for (QString& u : scope.units)
        u = TrimChars(u);
    if (scope.units.isEmpty())
        scope.units << QString();

    // Outside a run the rows live only in `local`, which has to stay in scope until the figure is
    // computed, because `rows` points into it.
    CReportFigureCache local;
    CReportFigureCache* cache = CReportFigureRun::Current() ? CReportFigureRun::Current() : &local;
    const QList<KxFigureRow>* rows = cache->Find(scope);
    if (!rows) {
        IKxReportFigureSource* source = KxReportFigureSource();
        QList<KxFigureRow> loaded;
        QString error;
        // A failed load is not stored, so the next figure of the scope asks the source again.
        if (!source || !source->LoadFigureRows(scope, loaded, &error)) {
            calc.SetErrorMessage(KXCALC_BAD_FUNCTION, error.isEmpty() ? QString::fromUtf8("账簿数据无法读取！") : error,
                                 name);
            return -1;
        }
        rows = &cache->Store(scope, std::move(loaded));
    }
    result = DoubleToText(ComputeFigure(*rows, codes, kind, direction, balance));
    type = KX_TYPE_NUMBER;
    return 1;
}

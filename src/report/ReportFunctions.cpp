/*
 * Evaluates the functions report formulas can call: report paths and their levels, reads of single
 * cells and group sums, periods, and the path of last year's report. The dispatcher compares the
 * name with each function in turn and hands names it does not know to the ledger figures.
 * Arguments arrive as unevaluated text and are evaluated in a copy of the calculator. Cell
 * functions share the calculator's report source, so a sheet loaded there may be replaced by the
 * next evaluation. Sheets being computed register themselves in a static list, which lets formulas
 * see values that are not stored yet.
 */
#include "ReportFunctions.h"

#include "AccountingPeriods.h"
#include "CaculateChild.h"
#include "FormulaVarList.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxNumber.h"
#include "KxText.h"
#include "KxbbData.h"
#include "OperatingEnvironment.h"
#include "ReportFigures.h"
#include "ReportHelper.h"
#include "ReportSource.h"

#include <QPoint>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

namespace {

// The list is created on first use and holds plain pointers. Each sheet adds itself on
// construction and removes itself on destruction, so no entry outlives its sheet.
QList<CReportRunSheet*>& RfRunSheets()
{
    static QList<CReportRunSheet*> sheets;
    return sheets;
}

const QChar kRfBackslash = QLatin1Char('\\');

// A numeric argument: blank gives `value` unchanged; otherwise evaluated in a copy, a
// number read as an integer.
bool RfNumericArgument(CCaculateChild& calc, const QString& arguments, int n, int& value)
{
    const QString text = CCaculate::GetArgument(arguments, n);
    if (text.trimmed().isEmpty())
        return true;
    QString result;
    int type = KX_TYPE_ANY;
    if (!calc.CalculateInCopy(text, result, type))
        return false;
    const QString t = result.trimmed();
    // An untyped result is accepted when its text reads as a number; other text, including an
    // empty result, is a type mismatch.
    if (type != KX_TYPE_NUMBER && !(type == KX_TYPE_ANY && !t.isEmpty() && IsNumberText(t))) {
        calc.SetError(KXCALC_TYPE_MISMATCH);
        return false;
    }
    value = int(TextToLong(t));
    return true;
}

// A text argument, evaluated in a copy; `blank` is set when it was blank or missing.
bool RfTextArgument(CCaculateChild& calc, const QString& arguments, int n, QString& value, bool* blank = nullptr)
{
    const QString text = CCaculate::GetArgument(arguments, n);
    // The flag reports a blank argument, not a blank result: a formula that evaluates to empty
    // text leaves it false, and callers use this to decide on the default report.
    if (blank)
        *blank = text.trimmed().isEmpty();
    if (text.trimmed().isEmpty()) {
        value.clear();
        return true;
    }
    int type = KX_TYPE_ANY;
    return calc.CalculateInCopy(text, value, type);
}

// dir's arguments: levels to remove and the path (the current report when blank).
bool RfDirArguments(CCaculateChild& calc, const QString& arguments, int& levels, QString& path)
{
    if (!calc.CheckArgumentCount(arguments, 0, 2))
        return false;
    levels = 0;
    if (!RfNumericArgument(calc, arguments, 0, levels))
        return false;
    bool blank = true;
    if (!RfTextArgument(calc, arguments, 1, path, &blank))
        return false;
    // Only a missing argument selects the current report. A formula that yields empty text keeps
    // the empty path.
    if (blank)
        path = calc.m_strReportPath;
    return true;
}

bool RfDir(CCaculateChild& calc, const QString& arguments, QString& result)
{
    int levels = 0;
    QString path;
    if (!RfDirArguments(calc, arguments, levels, path))
        return false;
    // For the path "A\5\3", dir() returns it whole, dir(1) returns "A\5" and dir(2) returns "A".
    result = RemoveReportPathLevels(path, levels);
    return true;
}

QString RfLastLevel(const QString& path)
{
    QString p = path;
    if (p.endsWith(kRfBackslash))
        p.chop(1);
    // "A\5\3" and "A\5\3\" both give "3"; a path without a backslash is its own last level.
    const qsizetype cut = p.lastIndexOf(kRfBackslash);
    return cut < 0 ? p : p.mid(cut + 1);
}

// The report path of argument 0 (the current report when blank) split into its parts; FALSE
// (with -200) when it is not a report inside a data file.
bool RfReportInDataFile(CCaculateChild& calc, const QString& arguments, int n, QString& path, QString& dataFile,
                      QString& subNo, int& no)
{
    bool blank = true;
    if (!RfTextArgument(calc, arguments, n, path, &blank))
        return false;
    if (blank)
        path = calc.m_strReportPath;
    path = path.trimmed();
    // The path goes back to the caller trimmed, and its three parts are usable only when the
    // parser returns 1.
    if (CReportHelper::ParseReportPath(path, dataFile, subNo, no) != 1) {
        calc.SetError(KXCALC_BAD_RANGE);
        return false;
    }
    return true;
}

// Puts the sheet of report `path` for `unit` into the calculator's report source: the
// values of the run that is computing it when that run is for the current unit, else what
// is stored.
bool RfLoadSheet(CCaculateChild& calc, const QString& path, const QString& unit)
{
    CReportSource& source = calc.GetReportSource();
    // A run computes values for the current unit, so any other unit must be read from storage even
    // when the same report is being computed.
    const bool currentUnit = unit == KxContext().GetUnitCode();
    if (currentUnit) {
        if (const CReportRunSheet* run = CReportRunSheet::Find(path)) {
            // A source that carries this path but does not count as loaded from storage already
            // holds the sheet in memory, and it is left as it is. Otherwise the run's values are
            // put in with an empty data file name, which marks them as not coming from storage.
            if (!(source.m_strName == path && !source.IsLoaded(source.m_strDataFile, path, source.m_strUnit)))
                source.SetCells(QString(), path, run->m_nRows, run->m_nColumns, *run->m_pValues);
            return true;
        }
        // The sheet the calculator was given in memory (a window's run) is the current report.
        if (source.m_strName == path && !source.IsLoaded(source.m_strDataFile, path, source.m_strUnit))
            return true;
    }
    return calc.LoadReportSource(path, unit);
}

// The units of a group function: the third argument (blank: "#q") evaluated and split at ";".
bool RfGroupUnits(CCaculateChild& calc, const QString& arguments, int n, QStringList& units)
{
    QString text = CCaculate::GetArgument(arguments, n).trimmed();
    if (text.isEmpty())
        text = QStringLiteral("#q");
    QString value;
    int type = KX_TYPE_ANY;
    // The shortcut skips a full evaluation for the usual case, but a variable named "#q" in the
    // list takes precedence.
    if (text == QLatin1String("#q") && !calc.m_varList.Find(text))
        value = KxContext().GetUnitCode();
    else if (!calc.CalculateInCopy(text, value, type))
        return false;
    SplitText(value, units, QLatin1Char(';'));
    for (QString& u : units)
        u = TrimChars(u);
    // At least one unit is returned, possibly a blank one, so that the caller's loop over units
    // runs and loads a sheet.
    if (units.isEmpty())
        units << QString();
    return true;
}

// sum and count.
bool RfSumOrCount(CCaculateChild& calc, const QString& arguments, bool count, QString& result)
{
    if (!calc.CheckArgumentCount(arguments, 1, 4))
        return false;
    const QChar semi = QLatin1Char(';');
    const QChar quote = QLatin1Char('"');
    struct Range
    {
        QPoint a, b;
    };
    QList<Range> ranges;
    const QString rangeText = CCaculate::GetArgument(arguments, 0);
    // Ranges and reports are split first and each piece is evaluated as a formula of its own.
    // Units work the other way round: the whole argument is evaluated and its result is split.
    const int rangePieces = CountDelimitedFields(rangeText, semi, quote);
    for (int i = 0; i < rangePieces; ++i) {
        QString value;
        int type = KX_TYPE_ANY;
        if (!calc.CalculateInCopy(GetDelimitedField(rangeText, i, semi, quote), value, type))
            return false;
        Range r;
        if (!CCaculateChild::ParseRange(value.trimmed(), r.a, r.b)) {
            calc.SetError(KXCALC_BAD_RANGE);
            return false;
        }
        ranges << r;
    }
    QStringList reports;
    const QString reportText = CCaculate::GetArgument(arguments, 1);
    const int reportPieces = CountDelimitedFields(reportText, semi, quote);
    for (int i = 0; i < reportPieces; ++i) {
        const QString piece = GetDelimitedField(reportText, i, semi, quote);
        QString value;
        if (!piece.trimmed().isEmpty()) {
            int type = KX_TYPE_ANY;
            if (!calc.CalculateInCopy(piece, value, type))
                return false;
            value = value.trimmed();
        }
        // A piece that is blank or evaluates to blank means the current report, which is allowed
        // only when the calculator has a default report and knows its path.
        if (value.isEmpty()) {
            if (!calc.m_bDefaultReport || calc.m_strReportPath.isEmpty()) {
                calc.SetError(KXCALC_NO_DEFAULT_REPORT);
                return false;
            }
            value = calc.m_strReportPath;
        }
        reports << value;
    }
    QStringList units;
    if (!RfGroupUnits(calc, arguments, 2, units))
        return false;
    QString condition = CCaculate::GetArgument(arguments, 3).trimmed();
    if (condition.isEmpty())
        condition = QStringLiteral("1");

    // Every combination of report, range and unit is visited: two reports, one range and three
    // units make six passes. A cell lying in two of the ranges is therefore added or counted
    // twice.
    double total = 0;
    for (const QString& report : reports) {
        for (const Range& range : ranges) {
            for (const QString& unit : units) {
                if (!RfLoadSheet(calc, report, unit))
                    return false;
                const CReportSource& source = calc.GetReportSource();
                // The corners may come in either order and are clipped to the sheet. Columns 3 and
                // 1 on a sheet of three columns give left 1 and right 2. A range wholly outside
                // leaves an empty loop and adds nothing, without an error.
                const int left = std::max(0, std::min(range.a.x(), range.b.x()));
                const int right = std::min(source.m_nColumns - 1, std::max(range.a.x(), range.b.x()));
                const int top = std::max(0, std::min(range.a.y(), range.b.y()));
                const int bottom = std::min(source.m_nRows - 1, std::max(range.a.y(), range.b.y()));
                // The condition may read other reports: the cells are taken before it runs.
                QStringList cells;
                for (int row = top; row <= bottom; ++row)
                    for (int col = left; col <= right; ++col)
                        cells << source.GetCell(col, row);
                // The condition "1", which is also the default, takes every cell without
                // evaluating anything. For any other condition one calculator is set up per pass
                // and reused for all cells of the range.
                std::unique_ptr<CCaculateChild> fresh;
                if (condition != QLatin1String("1")) {
                    fresh = std::make_unique<CCaculateChild>();
                    calc.CopyContextTo(*fresh);
                }
                // `k` follows the same row-by-row order in which the cells were taken. It is
                // advanced in the loop header, so a cell skipped by `continue` still moves it on.
                int k = 0;
                for (int row = top; row <= bottom; ++row) {
                    for (int col = left; col <= right; ++col, ++k) {
                        // vert() and horz() read these fields, so they have to be set before the
                        // condition is evaluated for the cell.
                        calc.m_nGroupCol = col;
                        calc.m_nGroupRow = row;
                        if (fresh) {
                            fresh->m_nGroupCol = col;
                            fresh->m_nGroupRow = row;
                            QString value;
                            int type = KX_TYPE_ANY;
                            if (!fresh->Calculate(condition, value, type)) {
                                calc.CopyErrorFrom(*fresh);
                                return false;
                            }
                            const QString t = value.trimmed();
                            if (type != KX_TYPE_NUMBER && !(type == KX_TYPE_ANY && IsNumberText(t) && !t.isEmpty())) {
                                calc.SetError(KXCALC_TYPE_MISMATCH);
                                return false;
                            }
                            // The condition's value counts as a whole number, and zero leaves the
                            // cell out.
                            if (TextToLong(t) == 0)
                                continue;
                        }
                        if (count) {
                            total += 1;
                        } else {
                            // Text that is not a number adds nothing and raises no error, so
                            // captions inside a range do no harm to a sum. The count above takes
                            // each selected cell whatever it contains.
                            const QString cell = CReportSource::NormalizeCellText(cells.at(k)).trimmed();
                            bool ok = false;
                            const double v = cell.toDouble(&ok);
                            if (ok)
                                total += v;
                        }
                    }
                }
            }
        }
    }
    // The text carries six decimals, so a total of 12.5 becomes "12.500000".
    result = QString::asprintf("%lf", total);
    return true;
}

bool RfGet(CCaculateChild& calc, const QString& arguments, QString& result, int& type)
{
    if (!calc.CheckArgumentCount(arguments, 1, 3))
        return false;
    const QChar semi = QLatin1Char(';');
    const QChar quote = QLatin1Char('"');
    const QString cellText = CCaculate::GetArgument(arguments, 0);
    // Only one cell can be read, so a list is refused before anything is evaluated.
    if (CountDelimitedFields(cellText, semi, quote) > 1) {
        calc.SetError(KXCALC_BAD_RANGE);
        return false;
    }
    QString cell;
    int t = KX_TYPE_ANY;
    if (!calc.CalculateInCopy(cellText, cell, t))
        return false;
    QPoint a, b;
    if (!CCaculateChild::ParseRange(cell.trimmed(), a, b)) {
        calc.SetError(KXCALC_BAD_RANGE);
        return false;
    }
    // A range is accepted only when both corners are the same cell.
    if (a != b) {
        calc.SetError(KXCALC_BAD_RANGE);
        return false;
    }
    const QString reportText = CCaculate::GetArgument(arguments, 1);
    if (CountDelimitedFields(reportText, semi, quote) > 1) {
        calc.SetError(KXCALC_TOO_MANY_FILES);
        return false;
    }
    QString report;
    if (reportText.trimmed().isEmpty()) {
        // Without a report argument the same rule applies as in sum: there must be a default
        // report with a known path.
        if (!calc.m_bDefaultReport || calc.m_strReportPath.isEmpty()) {
            calc.SetError(KXCALC_NO_DEFAULT_REPORT);
            return false;
        }
        report = calc.m_strReportPath;
    } else if (!calc.CalculateInCopy(reportText, report, t)) {
        return false;
    }
    QString unitText = CCaculate::GetArgument(arguments, 2).trimmed();
    if (unitText.isEmpty())
        unitText = QStringLiteral("#q");
    QString unit;
    if (unitText == QLatin1String("#q") && !calc.m_varList.Find(unitText))
        unit = KxContext().GetUnitCode();
    else if (!calc.CalculateInCopy(unitText, unit, t))
        return false;
    // The check runs on the evaluated text, so a variable that yields "01;02" is refused as well
    // as a list written out in the formula.
    if (CountDelimitedFields(unit, semi, quote) > 1) {
        calc.SetError(KXCALC_TOO_MANY_FILES);
        return false;
    }
    if (!RfLoadSheet(calc, report.trimmed(), TrimChars(unit)))
        return false;
    const CReportSource& source = calc.GetReportSource();
    // Unlike sum, which clips its ranges, a cell beyond the last column or row is an error here.
    if (a.x() >= source.m_nColumns || a.y() >= source.m_nRows) {
        calc.SetError(KXCALC_BAD_RANGE);
        return false;
    }
    const QString text = CReportSource::NormalizeCellText(source.GetCell(a.x(), a.y()));
    const QString trimmed = text.trimmed();
    // The cell decides the type: a number is returned as a number, anything else as text. A lone
    // "-" or "." is kept as text explicitly, whatever the number test says about it.
    if (!trimmed.isEmpty() && IsNumberText(trimmed) && trimmed != QLatin1String("-")
        && trimmed != QLatin1String(".")) {
        // Thousands separators are taken out so that the result can be read back as a number.
        result = FormatNumber(trimmed.toDouble(), 0, 0, 6).remove(QLatin1Char(','));
        type = KX_TYPE_NUMBER;
    } else {
        result = text;
        type = KX_TYPE_TEXT;
    }
    return true;
}

// The period code ("YYYYMM") of the report of argument 0; -207 without one.
// The period a report outside the catalogue (a new one not saved yet) is calculated for: the
// ledger's open month, the one after the last closed month of the accounting year.
QString RfOpenPeriod()
{
    // A last closed month of 5 gives month 6. After month 12 the clamp stays at 12 instead of
    // moving into the next year.
    const COperatingEnvironment& env = GetAppEnvironment();
    return MakeYmdText(env.m_nPY, std::clamp(env.m_nMM + 1, 1, 12));
}

bool RfPeriod(CCaculateChild& calc, const QString& arguments, QString& month)
{
    if (!calc.CheckArgumentCount(arguments, 0, 1))
        return false;
    QString path, dataFile, subNo;
    int no = 0;
    // The open month is used only when no report is named and the current path does not parse. A
    // named report that does not parse runs on into the range error below.
    const bool ownReport = CCaculate::GetArgument(arguments, 0).trimmed().isEmpty();
    if (ownReport && CReportHelper::ParseReportPath(calc.m_strReportPath.trimmed(), dataFile, subNo, no) != 1) {
        month = RfOpenPeriod();
        return true;
    }
    if (!RfReportInDataFile(calc, arguments, 0, path, dataFile, subNo, no))
        return false;
    // The lookup uses the current database with the report's numbers only, whatever data file the
    // path names; the year is corrected below.
    month = CKxbbData::GetSubReportPeriod(KxContext().GetDatabase(), no, subNo);
    if (month.isEmpty()) {
        calc.SetError(KXCALC_BAD_PERIOD, path);
        return false;
    }
    // The same report of another year's data file (prevzw()) has its period in that year.
    const int own = DataFileYear(calc.GetDataFileName());
    // With the calculator on a 2024 file and the path in a 2023 file, a period of "202405" becomes
    // May 2023. Nothing is shifted when either year cannot be read from its name or both are
    // equal.
    const int named = DataFileYear(dataFile);
    if (!dataFile.isEmpty() && own > 0 && named > 0 && named != own)
        month = MakeYmdText(month.left(4).toInt() + named - own, month.mid(4, 2).toInt());
    return true;
}

} // namespace

// A trailing backslash is dropped before each cut and does not count as a level: "A\5\3\" less one
// level is "A\5". Removing more levels than the path has gives an empty string, and a count of
// zero or less returns the path unchanged.
QString RemoveReportPathLevels(const QString& path, int levels)
{
    QString p = path;
    for (int i = 0; i < levels; ++i) {
        if (p.endsWith(kRfBackslash))
            p.chop(1);
        const qsizetype cut = p.lastIndexOf(kRfBackslash);
        if (cut < 0)
            return QString();
        p.truncate(cut);
    }
    return p;
}

int DataFileYear(const QString& dataFile)
{
    // The file name must be exactly four digits plus an extension, as in "D:\book\2024.vuz", so a
    // year that appears only in a folder name is not taken. The second pattern wants letters
    // followed by exactly eight digits and uses the last four. A name that fits neither gives 0,
    // which callers treat as "year unknown".
    static const QRegularExpression fileYear(QStringLiteral("(?:^|[/\\\\])([0-9]{4})\\.[^./\\\\]*$"));
    static const QRegularExpression serverYear(QStringLiteral("^[A-Za-z]+[0-9]{4}([0-9]{4})$"));
    QRegularExpressionMatch m = fileYear.match(dataFile.trimmed());
    if (!m.hasMatch())
        m = serverYear.match(dataFile.trimmed());
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// The value list is not owned and must live as long as this object, because lookups hand it to the
// report source at any time in between.
CReportRunSheet::CReportRunSheet(const QString& path, int rows, int columns, QStringList* values)
    : m_strPath(path), m_nRows(rows), m_nColumns(columns), m_pValues(values)
{
    // Putting the newest first means that, when two runs compute the same path, Find returns the
    // inner one.
    RfRunSheets().prepend(this);
}

CReportRunSheet::~CReportRunSheet()
{
    RfRunSheets().removeAll(this);
}

// The path is compared exactly, case included; null means that no living run computes this report.
const CReportRunSheet* CReportRunSheet::Find(const QString& path)
{
    for (const CReportRunSheet* s : RfRunSheets())
        if (s->m_strPath == path)
            return s;
    return nullptr;
}

int CallReportFormulaFunction(CCaculateChild& calc, const QString& name, const QString& arguments, QString& result,
                              int& type)
{
    // `type` is written only on success, so a failed call leaves the caller's value alone. The
    // dispatcher returns 1 for done and -1 for failed; a 0 can come only from the ledger figures,
    // for a name they do not know either.
    auto done = [&](bool ok, int t) {
        if (ok)
            type = t;
        return ok ? 1 : -1;
    };
    if (name == QLatin1String("bbxh")) {
        if (!calc.CheckArgumentCount(arguments, 0, 1))
            return -1;
        int n = 0;
        if (!RfNumericArgument(calc, arguments, 0, n))
            return -1;
        QString p;
        if (!RfDir(calc, QString(), p))
            return -1;
        QString z;
        int t = KX_TYPE_ANY;
        if (!calc.CalculateInCopy(QStringLiteral("zw()"), z, t))
            return -1;
        // The length of zw()'s text plus one backslash is cut from the front. If the path is
        // "X\5\3" and zw() gives "X", "5\3" remains: bbxh(0) is "5", bbxh(1) is "3", and an index
        // out of range returns the whole "5\3".
        p = p.mid(z.size() + 1);
        result = n >= 0 && n < CountDelimitedFields(p, kRfBackslash) ? GetDelimitedField(p, n, kRfBackslash) : p;
        return done(true, KX_TYPE_ANY);
    }
    if (name == QLatin1String("bbpath")) {
        int n = 0;
        QString path;
        if (!RfDirArguments(calc, arguments, n, path))
            return -1;
        QString dataFile, subNo;
        int no = 0;
        if (CReportHelper::ParseReportPath(path.trimmed(), dataFile, subNo, no) != 1) {
            calc.SetError(KXCALC_BAD_RANGE);
            return -1;
        }
        const int fileFields = dataFile.isEmpty() ? 0 : CountDelimitedFields(dataFile, kRfBackslash);
        // Here `n` is the number of sub-report levels to keep, not to remove. For "A\B\5\3\2" in
        // data file "A\B" there are five fields; with n = 1 the count is 5 - 2 - 1 - 1 = 1
        // removal, giving "A\B\5\3". Asking for more levels than there are returns the path as it
        // is.
        const int removals = CountDelimitedFields(path, kRfBackslash) - fileFields - 1 - n;
        result = removals > 0 ? RemoveReportPathLevels(path, removals) : path;
        return done(true, KX_TYPE_TEXT);
    }
    if (name == QLatin1String("dir"))
        return done(RfDir(calc, arguments, result), KX_TYPE_TEXT);
    if (name == QLatin1String("bbna")) {
        if (!calc.CheckArgumentCount(arguments, 0, 1))
            return -1;
        QString path, dataFile, subNo;
        int no = 0;
        if (!RfReportInDataFile(calc, arguments, 0, path, dataFile, subNo, no))
            return -1;
        CKxDatabase* db = KxContext().GetDatabase();
        // Without an open database the name is empty text, not an error.
        result.clear();
        if (db && db->IsOpen())
            result = db->QueryStringAndCount(QStringLiteral("Max(sNa) From bbinfo7 Where nNo=? And sSubNo=?"), QString(),
                                             KxBind({no, subNo}))
                         .trimmed();
        return done(true, KX_TYPE_TEXT);
    }
    // For "A\5\3", dirn() is 3 and dirn(1) is 5, which is how the variables below get the
    // sub-report and report numbers. dirt returns the same level as text, while dirn fails when it
    // is not made of digits only.
    if (name == QLatin1String("dirt") || name == QLatin1String("dirn")) {
        QString t;
        if (!RfDir(calc, arguments, t))
            return -1;
        result = RfLastLevel(t);
        if (result.startsWith(kRfBackslash))
            result.remove(0, 1);
        if (name == QLatin1String("dirt"))
            return done(true, KX_TYPE_TEXT);
        if (!IsDigitsOnly(result)) {
            calc.SetError(KXCALC_TYPE_MISMATCH, name);
            return -1;
        }
        return done(true, KX_TYPE_NUMBER);
    }
    if (name == QLatin1String("vert") || name == QLatin1String("horz") || name == QLatin1String("row")
        || name == QLatin1String("col")) {
        if (!calc.CheckArgumentCountIs(arguments, 0))
            return -1;
        // vert and horz give the cell a group function is visiting, row and col the cell being
        // calculated. The fields count from 0 and formulas from 1.
        const int v = name == QLatin1String("vert")   ? calc.m_nGroupRow
                      : name == QLatin1String("horz") ? calc.m_nGroupCol
                      : name == QLatin1String("row")  ? calc.m_nRow
                                                      : calc.m_nCol;
        result = QString::number(v + 1);
        return done(true, KX_TYPE_NUMBER);
    }
    if (name == QLatin1String("char")) {
        if (!calc.CheckArgumentCountIs(arguments, 1))
            return -1;
        QString value;
        if (!RfTextArgument(calc, arguments, 0, value))
            return -1;
        const QString t = value.trimmed();
        static const QRegularExpression leadingInt(QStringLiteral("^[+-]?[0-9]+"));
        const QRegularExpressionMatch m = leadingInt.match(t);
        // Only a leading integer is read: "3" selects column index 2, text without one falls back
        // to the first column, and a number below 1 gives empty text.
        const int n = m.hasMatch() ? m.captured(0).toInt() : 1;
        result = n >= 1 ? GetColumnName(n - 1) : QString();
        return done(true, KX_TYPE_TEXT);
    }
    if (name == QLatin1String("sum") || name == QLatin1String("count"))
        return done(RfSumOrCount(calc, arguments, name == QLatin1String("count"), result), KX_TYPE_NUMBER);
    if (name == QLatin1String("get")) {
        int t = KX_TYPE_ANY;
        return done(RfGet(calc, arguments, result, t), t);
    }
    if (name == QLatin1String("page") || name == QLatin1String("totalpage")) {
        if (!calc.CheckArgumentCountIs(arguments, 0))
            return -1;
        // The result is a single control character, code 20 or 21, and not a number, because no
        // page is known while the formula is evaluated.
        result = QString(QChar(name == QLatin1String("page") ? 20 : 21));
        return done(true, KX_TYPE_TEXT);
    }

    // The period functions of the report variables.
    const QString lower = name.toLower();
    // From here on names are compared in lower case, so "Period" works too, whereas the functions
    // above need the exact spelling.
    if (lower == QLatin1String("period")) {
        return done(RfPeriod(calc, arguments, result), KX_TYPE_TEXT);
    }
    if (lower == QLatin1String("periodd2") || lower == QLatin1String("periodlj")
        || lower == QLatin1String("periodname")) {
        QString month;
        if (!RfPeriod(calc, arguments, month))
            return -1;
        if (lower == QLatin1String("periodd2")) {
            CAccountingPeriods periods(KxContext().GetDatabase(), 1);
            result = periods.GetMonthDateByCode(month, 1);
            if (result.isEmpty()) {
                calc.SetError(KXCALC_BAD_PERIOD, month);
                return -1;
            }
        } else if (lower == QLatin1String("periodlj")) {
            // "202405" becomes "202401:202405", the "from:to" form that the ledger figures take as
            // their period.
            result = month.left(4) + QStringLiteral("01:") + month;
        } else {
            result = FormatString("%d年%d月", month.left(4).toInt(), month.mid(4, 2).toInt());
        }
        return done(true, KX_TYPE_TEXT);
    }
    if (lower == QLatin1String("fyear")) {
        if (!calc.CheckArgumentCountIs(arguments, 0))
            return -1;
        result = QString::asprintf("%04d", GetAppEnvironment().GetCurrentYear());
        return done(true, KX_TYPE_NUMBER);
    }
    if (lower == QLatin1String("prevzw")) {
        // The same report path in the data file of the year before.
        if (!calc.CheckArgumentCount(arguments, 0, 1))
            return -1;
        QString path, dataFile, subNo;
        int no = 0;
        if (!RfReportInDataFile(calc, arguments, 0, path, dataFile, subNo, no))
            return -1;
        // A path relative to the current data file still needs a file name to take the year from.
        if (dataFile.isEmpty())
            dataFile = calc.GetDataFileName();
        const int year = DataFileYear(dataFile);
        if (year <= 0) {
            calc.SetError(KXCALC_OPEN_DATABASE, dataFile);
            return -1;
        }
        const QString y = QString::number(year);
        // The last occurrence is the one to change: "D:\2024\2024.vuz" becomes "D:\2024\2023.vuz"
        // with the folder untouched.
        const qsizetype at = dataFile.lastIndexOf(y);
        QString previous = dataFile;
        previous.replace(at, y.size(), QString::number(year - 1));
        // The path is put together again from its parts, and the sub-report is left off when there
        // is none. Whether such a report exists is not checked here.
        result = previous + kRfBackslash + QString::number(no) + (subNo.isEmpty() ? QString() : kRfBackslash + subNo);
        return done(true, KX_TYPE_TEXT);
    }
    if (lower == QLatin1String("co")) {
        if (!calc.CheckArgumentCountIs(arguments, 0))
            return -1;
        result = GetAppEnvironment().m_strNA;
        return done(true, KX_TYPE_TEXT);
    }
    // The ledger figures answered by the ledger's figure source.
    return CallReportFigureFunction(calc, name, arguments, result, type);
}

void AddReportFormulaVariables(CFormulaVarList& list)
{
    struct Var
    {
        const char* name;
        const char* expression;
        const char* note;
    };
    // The expressions are formula text, and some rest on others: #d3 uses #d1, #ty uses #yy, #tc
    // and #t use get(). Changing a function or variable can therefore alter several entries. For
    // sub-report 2, #y2 works out as 3*(2-1)+1 and 3*2, so "4:6", and #y3 as "1:6". For "X\5\3"
    // with zw() giving "X", dir(2) equals zw() and #jc is 1.
    static const Var vars[] = {
        {"#d", "dir()", "当前报表名"},
        {"#d1", "prevzw()", "上年此表名"},
        {"#d2", "iif(dirn()=1,\" \",dir(1)+\"\\\"+str(dirn()-1))", "本表上月(或上期)子表名(第一期的上期为空表)"},
        {"#d3", "iif(dirn()=1,dir(1,#d1)+\"\\12\",dir(1)+\"\\\"+str(dirn()-1))", "本表上月子表名(1月的上期为上年12月)"},
        {"#c", "col()", "当前表栏"},
        {"#r", "row()", "当前表行"},
        {"#n", "fyear()", "账套年度"},
        {"#nn", "val(left(period(),4))", "报表年"},
        {"#y", "period()", "当前报表报告期"},
        {"#yy", "iif(dirn()%100>12,12,dirn()%100)", "报表月(通过处理)"},
        {"#h", "dirn(1)", "当前表号(一级子表用)"},
        {"#m", "periodd2()", "当前报表报告期期末日"},
        {"#ymd", "changeday(periodd2())", "当前报表报告期期末日，常用于负债表"},
        {"#ym", "periodname()", "年、月，常用于月报表的报告期"},
        {"#u", "char(col())+row()", "当前单元格坐标"},
        {"#t", "get(#u)", "当前单元格内容"},
        {"#tc", "get(参照栏号+row())", "取参照栏中对应单元格的内容"},
        {"#tr", "get(char(col())+参照行号)", "取参照行中对应单元格的内容"},
        {"#sr", "sum(char(col())+起始行号+:+char(col())+终止行号)", "起止行固定纵向求和"},
        {"#sc", "sum(起始栏号+row()+:+终止栏号+row())", "起止栏固定横向求和"},
        {"#v", "char(horz())+vert()", "组函数当前单元格坐标"},
        {"#k", "len(trim(get(#v)))=0", "组函数当前单元格内容为空"},
        {"#y1", "periodlj()", "年初日至当前报告期期末日(取累计数时常用于作报告期)"},
        {"#y2", "str(3*(dirn()-1)+1)+\":\"+str(3*dirn())", "季报报告期本期变量(当前表号为季数)"},
        {"#y3", "\"1:\"+str(3*dirn())", "季报报告期年初至本季变量(当前表号为季数)"},
        {"#y4", "period(prevzw())", "上年同期(相同报告期)"},
        {"#y5", "periodlj(prevzw())", "上年初日至上年同期期末日(取上年同期累计数时常用于作报告期)"},
        {"#ty", "iif(#yy<10,num(#yy),iif(#yy=10,\"十\",\"十\"+right(num(#yy),2)))", "月份转换变量"},
        {"#jc", "iif(dir(2)=zw(),1,iif(dir(3)=zw(),2,iif(dir(4)=zw(),3,4)))", "子表级次(1、2、3、4)"},
    };
    // The names, expressions and notes are decoded as UTF-8 because several contain Chinese text.
    for (const Var& v : vars)
        list.SetVariable(QString::fromUtf8(v.name), QString::fromUtf8(v.expression), 5, QString::fromUtf8(v.note));
    CKxDatabase* db = KxContext().GetDatabase();
    // These two variables exist only when the open database has this table; otherwise the list is
    // left without them.
    if (db && db->IsOpen() && db->TableExists(QStringLiteral("BmYs"))) {
        list.SetVariable(QStringLiteral("#dw"),
                         QString::fromUtf8("iif(bbxh(1)<=2,dwzm(9,bbxh(1),bbxh(2),bbxh(3),bbxh(4),bbxh(5),bbxh(6)),\" \")"),
                         5, QString::fromUtf8("由子表序号产生的单位代码"));
        // This expression refers to #dw, so the two have to be defined under the same condition.
        list.SetVariable(QStringLiteral("#dwa"), QStringLiteral("iif(bbxh(1)>2,co(),dwzma(#dw))"), 5,
                         QString::fromUtf8("编表单位名称"));
    }
}

/*
 * Gives the calculator of the suite its context: the voucher being filled in, the report formulas
 * refer to, the data file they read and a list of named variables. Names starting with "#" are
 * looked up in the variable list and their expressions run in copies; functions are tried here
 * first, then in the modules through the formula host, then in the base class. IsReady settles the
 * default report before formulas run, and SelectDataFile switches between the application's
 * database and another book. Copies receive all of this through CopyContextTo and share the report
 * source and the opened book with their origin. The parsers at the end turn the texts of function
 * arguments into figure kinds, cell corners, periods and SQL conditions.
 */
#include "CaculateChild.h"

#include "KxClock.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxFormulaHost.h"
#include "KxNumber.h"
#include "KxOtherBook.h"
#include "KxSqlText.h"
#include "KxText.h"
#include "ReportHelper.h"
#include "ReportSource.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The name of the data file that `db` has open, as formulas compare it.
QString OpenDataFileName(const CKxDatabase* db)
{
    return db && db->IsOpen() ? db->GetDatabaseName() : QString();
}

// Whether `name` names the data file that `db` has open.
bool IsSameDataFile(const CKxDatabase* db, const QString& name)
{
    // Without an open database nothing matches, so callers may pass null.
    if (!db || !db->IsOpen())
        return false;
    const QString open = db->GetDatabaseName();
    // A server database is compared by its name exactly as written; a file is compared by its
    // resolved path, so relative paths and links to one file count as the same.
    if (db->IsServer())
        return open == name;
    const QString a = QFileInfo(open).canonicalFilePath();
    const QString b = QFileInfo(name).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist; without the first test two
    // missing files would count as the same one.
    return !a.isEmpty() && a == b;
}

} // namespace

// Starts with an empty report source, which the other methods dereference without a null test, and
// with today as the voucher date, so that pzt() and month numbers in periods have a year before a
// caller sets one.
CCaculateChild::CCaculateChild() : m_pReportSource(std::make_shared<CReportSource>())
{
    const QDate today = KxClock::Today();
    m_voucher.nYear = today.year();
    m_voucher.nMonth = today.month();
    m_voucher.nDay = today.day();
    m_voucher.strMonth = MakeYmdText(today.year(), today.month());
    m_nBookYear = today.year();
}

CCaculateChild::~CCaculateChild() = default;

// Hands the context to a nested calculator. A calculator of an unrelated class gets only the base
// part. A member added to this class that formulas depend on must be added here too, or nested
// expressions and variables will evaluate without it.
void CCaculateChild::CopyContextTo(CCaculate& other) const
{
    CCaculate::CopyContextTo(other);
    auto* copy = dynamic_cast<CCaculateChild*>(&other);
    if (!copy)
        return;
    copy->m_varList = m_varList;
    copy->m_strReportPath = m_strReportPath;
    copy->m_bDefaultReport = m_bDefaultReport;
    copy->m_nCol = m_nCol;
    copy->m_nRow = m_nRow;
    copy->m_nGroupCol = m_nGroupCol;
    copy->m_nGroupRow = m_nGroupRow;
    copy->m_nBookYear = m_nBookYear;
    copy->m_voucher = m_voucher;
    // The pointer is shared, so a report loaded by a copy is loaded for this calculator as well.
    copy->m_pReportSource = m_pReportSource;
    // Shared ownership goes along with the raw m_pDb, so the book stays open as long as a
    // calculator still reads it, even if this one selects another.
    copy->m_pOwnDb = m_pOwnDb;
    copy->m_pDb = m_pDb;
    copy->m_bUseAppDb = m_bUseAppDb;
    copy->m_strDataFile = m_strDataFile;
}

// --- data file -------------------------------------------------------------------------

CKxDatabase* CCaculateChild::GetDatabase() const
{
    // The application's database is asked for on each call and not stored, so a change of it takes
    // effect at once.
    return m_bUseAppDb ? KxContext().GetDatabase() : m_pDb;
}

QString CCaculateChild::GetDataFileName() const
{
    return OpenDataFileName(GetDatabase());
}

// Decides which data files a formula may name. An empty name stands for the application's own
// database and is accepted even when none is open.
bool CCaculateChild::IsSuiteDataFile(const QString& name)
{
    const CKxDatabase* app = KxContext().GetDatabase();
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || IsSameDataFile(app, trimmed))
        return true;
    // With a database type other than 0 the application's database judges the name itself, and
    // must be open to do so. Type 0, also assumed when there is no database, falls through to the
    // file test below: "2023.vuz" passes if the file exists, "23.vuz" does not.
    const int kind = app ? app->GetType() : 0;
    if (kind != 0)
        return app && app->IsOpen() && app->IsAcceptableName(trimmed);
    // A year file of a book: "<year>.vuz" that exists.
    const QFileInfo info(trimmed);
    static const QRegularExpression yearFile(QStringLiteral("^[0-9]{4}\\.vuz$"),
                                             QRegularExpression::CaseInsensitiveOption);
    return info.isFile() && yearFile.match(info.fileName()).hasMatch();
}

// Switches the database that GetDatabase returns. Every check comes before the members change, so
// a refused or failed selection leaves the previous one in force.
bool CCaculateChild::SelectDataFile(const QString& name)
{
    const QString trimmed = name.trimmed();
    CKxDatabase* app = KxContext().GetDatabase();
    if (trimmed.isEmpty() || IsSameDataFile(app, trimmed)) {
        m_bUseAppDb = true;
        m_pDb = nullptr;
        m_strDataFile.clear();
        return true;
    }
    // The other book is still open from an earlier selection and is used again instead of being
    // opened twice.
    if (IsSameDataFile(m_pDb, trimmed)) {
        m_bUseAppDb = false;
        return true;
    }
    if (!IsSuiteDataFile(trimmed)) {
        SetErrorMessage(KXCALC_OPEN_DATABASE, QString(), trimmed);
        return false;
    }
    // Another book: the application decides whether the operator may read it, and opens it
    // read-only (a formula names a database, never a server or a log-in).
    QString reason;
    std::unique_ptr<CKxDatabase> opened = KxOpenOtherBook(trimmed, &reason);
    if (!opened) {
        SetErrorMessage(KXCALC_OPEN_DATABASE, reason, trimmed);
        return false;
    }
    m_pOwnDb = std::shared_ptr<CKxDatabase>(std::move(opened));
    // Must follow the assignment above directly: replacing the owner can close the previous book,
    // which would leave m_pDb pointing at a destroyed object.
    m_pDb = m_pOwnDb.get();
    m_bUseAppDb = false;
    m_strDataFile = trimmed;
    return true;
}

// --- report ----------------------------------------------------------------------------

bool CCaculateChild::LoadReportSource(const QString& path, const QString& unit)
{
    // Formulas can ask for the same report and unit again and again; only the first request pays
    // for loading.
    if (m_pReportSource->IsLoaded(QString(), path, unit))
        return true;
    QString dataFile;
    QString subNo;
    int reportNo = 0;
    // A report inside another data file may name only a data file of the suite.
    if (CReportHelper::ParseReportPath(path, dataFile, subNo, reportNo) == 1 && !dataFile.isEmpty()
        && !IsSuiteDataFile(dataFile)) {
        SetErrorMessage(KXCALC_OPEN_DATABASE, QString(), dataFile);
        return false;
    }
    // The result is dropped on purpose: a refusal left by an earlier attempt would otherwise be
    // reported as the reason if this load fails.
    KxTakeOtherBookRefusal();
    if (!m_pReportSource->Load(QString(), path, unit)) {
        const QString refusal = KxTakeOtherBookRefusal();
        if (!refusal.isEmpty())
            SetErrorMessage(KXCALC_OPEN_DATABASE, refusal, dataFile);
        else
            SetError(KXCALC_REPORT_NOT_LOADED, path);
        return false;
    }
    return true;
}

// Finds the default report and loads it if needed. The path comes from m_strReportPath, else from
// the report already loaded, else from the variable #d. Having no default report is not an error:
// m_bDefaultReport becomes 0 and the answer is TRUE.
bool CCaculateChild::IsReady()
{
    ClearError();
    const CReportSource& source = *m_pReportSource;
    if (m_strReportPath.isEmpty() && !source.m_strName.isEmpty())
        m_strReportPath = source.m_strName;
    if (m_strReportPath.isEmpty() && m_varList.Find(QStringLiteral("#d"))) {
        // In a copy: this calculator's pass selection must not skip it.
        QString path;
        int type = KX_TYPE_ANY;
        if (!CalculateInCopy(QStringLiteral("#d"), path, type)) {
            SetError(KXCALC_BAD_DEFAULT_REPORT, QStringLiteral("#d"));
            return false;
        }
        // The path is kept, so a later call does not evaluate #d again unless it came out blank.
        m_strReportPath = path.trimmed();
    }
    m_bDefaultReport = m_strReportPath.isEmpty() ? 0 : 1;
    // A path taken over from the source above always matches here, so a report that is already
    // loaded is not loaded again.
    if (!m_bDefaultReport || source.m_strName == m_strReportPath)
        return true;
    // The unit in force applies unless the variable #q gives another one.
    QString unit = KxContext().GetUnitCode();
    if (m_varList.Find(QStringLiteral("#q"))) {
        int type = KX_TYPE_ANY;
        if (!CalculateInCopy(QStringLiteral("#q"), unit, type)) {
            SetError(KXCALC_BAD_UNIT, QStringLiteral("#q"));
            return false;
        }
    }
    if (!LoadReportSource(m_strReportPath, TrimChars(unit))) {
        // A book the operator may not read says why; anything else is a report not loaded.
        QString reason;
        GetErrorText(reason);
        // LoadReportSource uses -206 both with and without a reason. A message that ends in the
        // table's own text carries no reason and becomes -213; a message with a reason of its own
        // is left for the user to read.
        if (GetError() != KXCALC_OPEN_DATABASE || reason.endsWith(ErrorMessage(KXCALC_OPEN_DATABASE)))
            SetError(KXCALC_DEFAULT_REPORT_NOT_LOADED, m_strReportPath);
        return false;
    }
    return true;
}

// --- variables and functions -----------------------------------------------------------

bool CCaculateChild::GetVariableValue(const QString& name, int& type, QString& text)
{
    CFormulaVar var;
    // A name missing from the list goes to the base, which fails with -6.
    if (!m_varList.Find(name, &var))
        return CCaculate::GetVariableValue(name, type, text);
    int resultType = KX_TYPE_ANY;
    if (!CalculateVariableInCopy(name, var.m_strExp, text, resultType))
        return false;
    if (var.m_nType == KX_TYPE_NUMBER) {
        const QString t = text.trimmed();
        // The declared type is checked against the result's type, not only its text: an expression
        // "12" in quotes has type 5 and fails with -14, while an untyped result 12 is accepted. An
        // untyped blank fails too, although arithmetic would read it as 0.
        const bool number = resultType == KX_TYPE_NUMBER
                            || (resultType == KX_TYPE_ANY && !t.isEmpty() && IsNumberText(t));
        if (!number) {
            SetError(KXCALC_TYPE_MISMATCH, name);
            return false;
        }
        type = KX_TYPE_NUMBER;
    } else if (var.m_nType == KX_TYPE_TEXT) {
        // Any value reads as a text.
        type = KX_TYPE_TEXT;
    } else {
        type = resultType;
    }
    return true;
}

bool CCaculateChild::CallExtraFunction(const QString& name, const QString& arguments, QString& result, int& type)
{
    // Only the comparisons here ignore case; the modules and the base get the name as written.
    const QString lower = name.toLower();
    if (lower == QLatin1String("zw") || lower == QLatin1String("dwdm")) {
        // zw(): the data file the formulas read; dwdm(): the accounting unit in force.
        if (!CheckArgumentCountIs(arguments, 0))
            return false;
        result = lower == QLatin1String("zw") ? GetDataFileName() : KxContext().GetUnitCode();
        type = KX_TYPE_TEXT;
        return true;
    }
    if (lower == QLatin1String("pzt")) {
        // pzt(): the voucher's year and month; pzt(0) its year, pzt(1) its month, pzt(2) its
        // date, pzt(3) to pzt(5) year, month and day as numbers.
        if (!CheckArgumentCount(arguments, 0, 1))
            return false;
        if (CountArguments(arguments) == 0) {
            // A month text set by the caller takes precedence over the separate year and month.
            result = m_voucher.strMonth.isEmpty() ? MakeYmdText(m_voucher.nYear, m_voucher.nMonth) : m_voucher.strMonth;
            type = KX_TYPE_TEXT;
            return true;
        }
        QString which;
        if (!EvaluateArgument(arguments, 0, which))
            return false;
        const double n = TextToDouble(which);
        // Text is the default and only 3 to 5 change it. For 5 March 2024, pzt(1) gives the text
        // 03, pzt(2) the text 20240305 and pzt(4) the number 3. A value such as 1.5 matches no
        // branch and fails with -10.
        type = KX_TYPE_TEXT;
        if (n == 0)
            result = QString::asprintf("%04d", m_voucher.nYear);
        else if (n == 1)
            result = QString::asprintf("%02d", m_voucher.nMonth);
        else if (n == 2)
            result = QString::asprintf("%04d%02d%02d", m_voucher.nYear, m_voucher.nMonth, m_voucher.nDay);
        else if (n == 3 || n == 4 || n == 5) {
            result = QString::number(n == 3 ? m_voucher.nYear : n == 4 ? m_voucher.nMonth : m_voucher.nDay);
            type = KX_TYPE_NUMBER;
        } else {
            SetError(KXCALC_BAD_ARGUMENT, name);
            return false;
        }
        return true;
    }
    if (lower == QLatin1String("pk")) {
        // pk(): the line's account text; pk(0) its account code, pk(1) to pk(5) its auxiliary codes.
        if (!CheckArgumentCount(arguments, 0, 1))
            return false;
        type = KX_TYPE_TEXT;
        if (CountArguments(arguments) == 0) {
            result = m_voucher.strAccount;
            return true;
        }
        QString which;
        if (!EvaluateArgument(arguments, 0, which))
            return false;
        const double n = TextToDouble(which);
        const int index = int(n);
        // The first comparison rejects fractions (2.5 becomes 2, which differs); the others keep
        // the subscript of strCodes between 0 and 5.
        if (index != n || index < 0 || index > 5) {
            SetError(KXCALC_BAD_ARGUMENT, name);
            return false;
        }
        result = m_voucher.strCodes[index];
        return true;
    }
    // Clears older errors so that the test for 0 below sees only what the module reported. The
    // host answers 1 for a computed function and 0 for an unknown one, which goes on to the base;
    // anything else is a failure, given -10 if the module named no error.
    ClearError();
    const int answer = KxFormulaHost().CallModuleFormulaFunctions(*this, name, arguments, result, type);
    if (answer == 1)
        return true;
    if (answer != 0) {
        if (GetError() == 0)
            SetError(KXCALC_BAD_ARGUMENT, name);
        return false;
    }
    return CCaculate::CallExtraFunction(name, arguments, result, type);
}

// --- parsers ---------------------------------------------------------------------------

bool CCaculateChild::ParseFigureKind(QString& name, QChar& direction, QChar& balance, QString& digits, int& module,
                                     int& measure)
{
    // Takes the name apart from the outside in: module prefix, measure prefix, trailing digits,
    // then the figure letter with its qualifiers. "XMSLYJC01" gives module 1, measure 1, digits
    // 01, figure y, direction j and balance c. On failure `name` is unchanged. `direction` and
    // `balance` are written only when present, so the caller must preset them.
    QString s = name.toLower();
    module = 0;
    measure = 0;
    digits.clear();
    static const char* const modules[] = {"xm", "xj", "gd", "ch"};
    for (int i = 0; i < 4; ++i) {
        if (s.startsWith(QLatin1String(modules[i]))) {
            module = i + 1;
            s.remove(0, 2);
            break;
        }
    }
    // Module 4 has its own list of measures, numbered 1 to 10 by their place in it, so the order
    // of the list must not change.
    if (module == 4) {
        static const char* const kinds[] = {"sl", "jx", "xx", "nb", "xe", "nx", "yf", "ys", "wf", "ws"};
        for (int i = 0; i < 10; ++i) {
            if (s.startsWith(QLatin1String(kinds[i]))) {
                measure = i + 1;
                s.remove(0, 2);
                break;
            }
        }
    } else if (s.startsWith(QLatin1String("sl"))) {
        measure = 1;
        s.remove(0, 2);
    } else if (s.startsWith(QLatin1String(module == 3 ? "zj" : "wb"))) {
        measure = 2;
        s.remove(0, 2);
    }
    // Digits are taken from the end and put in front, which keeps their order and leading zeros.
    // The range test leaves out non-ASCII digits, which isDigit would accept.
    while (!s.isEmpty() && s.back().unicode() < 128 && s.back().isDigit()) {
        digits.prepend(s.back());
        s.chop(1);
    }
    if (module == 4 && !digits.isEmpty())
        return false;
    if (s.isEmpty() || s.at(0).unicode() >= 128 || !s.at(0).isLetter())
        return false;
    const QChar figure = s.at(0);
    if (module == 4 && figure != u'y' && figure != u'f')
        return false;
    bool haveDirection = false;
    bool haveBalance = false;
    for (int i = 1; i < s.size(); ++i) {
        const QChar ch = s.at(i);
        // Each qualifier may appear once, in either order: yjc and ycj are equal, yjd fails. A
        // balance letter is allowed only after y, so fc fails.
        if ((ch == u'j' || ch == u'd') && !haveDirection) {
            direction = ch;
            haveDirection = true;
        } else if ((ch == u'c' || ch == u'm') && figure == u'y' && !haveBalance) {
            balance = ch;
            haveBalance = true;
        } else {
            return false;
        }
    }
    name = QString(figure);
    return true;
}

// Reads "A1" or "A1:B3" into points with the column as x and the row, counted from 0, as y. A
// single cell gives the same point twice. The corners stay in the order written, and on failure
// both outputs are untouched.
bool CCaculateChild::ParseRange(const QString& text, QPoint& first, QPoint& second)
{
    const QString t = text.trimmed();
    const QStringList parts = t.split(u':');
    if (parts.isEmpty() || parts.size() > 2)
        return false;
    QPoint corners[2];
    for (int i = 0; i < parts.size(); ++i) {
        const QString cell = parts.at(i).trimmed();
        int letters = 0;
        while (letters < cell.size() && cell.at(letters).unicode() < 128 && cell.at(letters).isLetter())
            ++letters;
        const QString digitsPart = cell.mid(letters);
        // At most seven digits keep the row within the range of an int.
        if (letters == 0 || letters > 3 || digitsPart.isEmpty() || digitsPart.size() > 7 || !IsDigitsOnly(digitsPart))
            return false;
        const int column = GetColumnIndex(cell.left(letters));
        const int row = digitsPart.toInt();
        if (column < 0 || row < 1)
            return false;
        corners[i] = QPoint(column, row - 1);
    }
    first = corners[0];
    second = parts.size() == 2 ? corners[1] : corners[0];
    return true;
}

// Reads one period or two joined by ":". Each end is read on its own by its length, so
// "1:20240331" may mix a month with a date, and the ends are not compared. On failure both outputs
// are empty and the error is -207.
bool CCaculateChild::ParsePeriodRange(const QString& text, QString& from, QString& to)
{
    from.clear();
    to.clear();
    const QStringList ends = TrimChars(text).split(u':');
    QString parsed[2];
    if (ends.size() > 2) {
        SetError(KXCALC_BAD_PERIOD, text);
        return false;
    }
    for (int i = 0; i < ends.size(); ++i) {
        const QString end = TrimChars(ends.at(i));
        bool ok = !end.isEmpty() && IsDigitsOnly(end);
        if (ok && end.size() <= 3) {
            // A month number: hundreds count years after the book year, 13-99 is December.
            const int n = end.toInt();
            // With book year 2024, 3 is March 2024, 112 is December 2025 and 115 is December 2025
            // as well. 0 and 100 leave month 0 and fail.
            const int month = std::min(n % 100, 12);
            ok = month >= 1;
            if (ok)
                parsed[i] = MakeYmdText(m_nBookYear + n / 100, month);
        } else if (ok && end.size() == 4) {
            // Four digits are month and day in the book year: 0315 becomes 20240315 when that year
            // is 2024.
            QString code = QString::asprintf("%04d", m_nBookYear) + end;
            ok = ValidateDateText(code) == 0;
            parsed[i] = code;
        } else if (ok && end.size() == 6) {
            const int month = end.mid(4).toInt();
            ok = month >= 1 && month <= 12 && end.left(4).toInt() >= 1900;
            parsed[i] = end;
        } else if (ok && end.size() == 8) {
            QString code = end;
            ok = ValidateDateText(code) == 0;
            parsed[i] = code;
        } else {
            ok = false;
        }
        if (!ok) {
            SetError(KXCALC_BAD_PERIOD, end);
            return false;
        }
    }
    from = parsed[0];
    to = ends.size() == 2 ? parsed[1] : parsed[0];
    return true;
}

// Turns code lists into an SQL condition, replacing `text`. ";" separates alternatives and "\" the
// levels of one code, where level i is tested against column i. For columns A and B, "01\02;03"
// becomes ((A Like .. And B Like ..) Or (A Like ..)). More than six levels fail with -208 and
// leave `text` as it was.
bool CCaculateChild::BuildAuxCondition(QString& text, const QStringList& columns)
{
    constexpr int kMaxLevels = 6;
    CKxDatabase* db = GetDatabase();
    QStringList alternatives;
    const QStringList codes = text.split(u';');
    for (const QString& code : codes) {
        const QStringList levels = code.split(u'\\');
        if (levels.size() > kMaxLevels) {
            SetErrorMessage(KXCALC_AUX_LEVELS, ErrorMessage(KXCALC_AUX_LEVELS));
            return false;
        }
        QStringList terms;
        for (int i = 0; i < levels.size(); ++i) {
            const QString level = TrimChars(levels.at(i));
            // An empty level puts no limit on its column, so "\02" tests only the second one.
            // Levels without a column are passed over.
            if (level.isEmpty() || i >= columns.size() || columns.at(i).isEmpty())
                continue;
            // The code is a value from the formula: its wildcard characters match themselves.
            terms.append(columns.at(i) + QStringLiteral(" Like ") + KxLikePrefix(level, db));
        }
        if (terms.isEmpty())
            continue;
        alternatives.append(terms.join(QStringLiteral(" And ")));
    }
    // The outer brackets let the caller join the result to other conditions with And; without them
    // Or would bind more loosely and widen the query. A single alternative contains only And and
    // needs none. No alternative gives an empty text, meaning no condition.
    if (alternatives.size() > 1) {
        for (QString& alternative : alternatives)
            alternative = u'(' + alternative + u')';
        text = u'(' + alternatives.join(QStringLiteral(" Or ")) + u')';
    } else {
        text = alternatives.isEmpty() ? QString() : alternatives.first();
    }
    return true;
}

// Widens the caret position in both directions to the whole word, and takes in a "#" directly
// before it. In "a+#q1" a caret at 3, 4 or 5 gives "#q1"; at 2, before the "#", it gives an empty
// text. Surrogates count as word characters so that a character made of two units is not cut in
// half.
QString CCaculateChild::GetWordAtCaret(const QString& text, int caret)
{
    auto isWord = [](QChar ch) { return ch.isLetterOrNumber() || ch == u'_' || ch.isSurrogate(); };
    caret = std::clamp(caret, 0, int(text.size()));
    int start = caret;
    while (start > 0 && isWord(text.at(start - 1)))
        --start;
    int end = caret;
    while (end < text.size() && isWord(text.at(end)))
        ++end;
    if (start > 0 && text.at(start - 1) == u'#')
        --start;
    return text.mid(start, end - start);
}

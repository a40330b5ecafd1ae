#pragma once
// The calculator of report formulas, voucher templates and form columns: the base
// calculator with the formula variables of a CFormulaVarList, a data file to read, the
// report being calculated and a voucher context. Functions it does not know itself go to
// the modules (KxFormulaHost), which read the ledger, inventory, payroll and report data;
// the parsing they share (function names, periods, ranges, code conditions) lives here.

#include "Caculate.h"
#include "FormulaVarList.h"

#include <QPoint>

#include <memory>

class CKxDatabase;
class CReportSource;

// The voucher a template formula is evaluated for.
struct KxVoucherContext
{
    int nYear = 0;
    int nMonth = 0;
    int nDay = 0;
    // Six digits: year and month.
    QString strMonth;
    QString strAccount;
    // The account code and the five auxiliary codes.
    QString strCodes[6];
    double dDebit = 0;
    double dCredit = 0;
};

class CCaculateChild : public CCaculate
{
    KX_CACULATE_CLASS(CCaculateChild)

public:
    // Reads the application's current data file until UseDataFile names another; the
    // voucher context holds today's date.
    CCaculateChild();
    ~CCaculateChild() override;

    // The formulas read data file `name`: the application's own when the name is empty or
    // that of its open data file, else a data file of the suite opened by this calculator
    // (an existing year file of the file back end, or a database on the application's
    // server). FALSE with -206 when it cannot be opened or is not such a data file.
    bool SelectDataFile(const QString& name);
    bool UseDataFile(const QString& name) { return SelectDataFile(name); }
    // The database the formulas read now (null when there is none).
    CKxDatabase* GetDatabase() const;
    // The name of the data file the formulas read ("zw()").
    QString GetDataFileName() const;
    // Whether a formula may name `name` as a data file: empty or the application's own, an
    // existing year file ("2004.vuz") on the file back end, or a database name that the
    // database layer accepts on the server back ends, reached with the user's own log-in.
    static bool IsSuiteDataFile(const QString& name);

    // Prepares a report run: the default report ("#d", or the report source's name) and its
    // sheet for the unit "#q" are loaded (-211, -212, -213 when they do not resolve).
    bool IsReady() override;

    // Reads a figure-function name: module prefix ("xm" 1, "xj" 2, "gd" 3, "ch" 4), measure
    // ("sl" 1, "wb" 2, for "gd" "zj" 2; for "ch" the figure kinds "sl" 1 .. "ws" 10), the
    // digits that end the name (refused for "ch"), the figure letter, left as `name` ("y",
    // "f", "n"; only "y" or "f" for "ch"), then "j"/"d" into `direction` and, after "y",
    // "c"/"m" into `balance`. The caller presets 'j' and 'm'. FALSE when the name is not one.
    static bool ParseFigureKind(QString& name, QChar& direction, QChar& balance, QString& digits, int& module,
                                int& measure);
    // A cell ("B3") or a range ("A1:C5") into two 0-based (column, row) corners; a cell gives
    // the same corner twice.
    static bool ParseRange(const QString& text, QPoint& first, QPoint& second);
    // A period or "from:to"; each end a month number (1-12 of the book year, 13-99 its
    // December, 101-112 the next year's months, and so on by hundreds), a four-digit MMDD of
    // the book year, a six-digit month (YYYYMM) or an eight-digit date (YYYYMMDD). `from` and
    // `to` get six-digit month codes or eight-digit date codes. FALSE with -207.
    bool ParsePeriodRange(const QString& text, QString& from, QString& to);
    // Turns a ";"-separated list of codes, each with up to six "\"-separated levels, into an
    // SQL condition on the level columns `columns` ("(col Like 'code*' And ...) Or ..."),
    // each code a literal prefix (its quotes and wildcard characters taken as typed). Blank levels and levels without a
    // column add nothing; an empty text when nothing applies. FALSE with "辅助科目级次太多"
    // when a code has more levels than the six columns.
    bool BuildAuxCondition(QString& text, const QStringList& columns);
    // Loads the sheet of report `path` for unit `unit` into the report source, unless it holds
    // it already. FALSE with -202 when the report cannot be read.
    bool LoadReportSource(const QString& path, const QString& unit);
    // The formula word around offset `caret` of a formula text, with its "#" when it has one.
    static QString GetWordAtCaret(const QString& text, int caret);

    bool GetVariableValue(const QString& name, int& type, QString& text) override;
    bool CallExtraFunction(const QString& name, const QString& arguments, QString& result, int& type) override;
    void CopyContextTo(CCaculate& other) const override;

    // The report source that group functions read (shared with the copies of this calculator).
    CReportSource& GetReportSource() const { return *m_pReportSource; }

    // The formula variables.
    CFormulaVarList m_varList;
    // The report being calculated and whether one was given.
    QString m_strReportPath;
    int m_bDefaultReport = 0;
    // The cell whose formula is evaluated and the cell a group function examines (0-based).
    int m_nCol = 0;
    int m_nRow = 0;
    int m_nGroupCol = 0;
    int m_nGroupRow = 0;
    // The accounting year that short periods are completed with.
    int m_nBookYear = 0;
    KxVoucherContext m_voucher;

private:
    std::shared_ptr<CReportSource> m_pReportSource;
    // The database this calculator opened itself, and the one the formulas read: the
    // application's, this calculator's own, or that of the calculator this one copies.
    std::shared_ptr<CKxDatabase> m_pOwnDb;
    CKxDatabase* m_pDb = nullptr;
    bool m_bUseAppDb = true;
    QString m_strDataFile;
};

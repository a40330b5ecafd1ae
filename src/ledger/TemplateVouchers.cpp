// Vouchers from entry templates. The builders fill the line array; the stand-alone run saves
// the lines of each unit as one voucher through the engine's save (numbering, the right "12",
// the checks, the cash-flow rows, all in one transaction), never through inserts of its own.

#include "CurrentUnitGuard.h"
#include "TemplateVouchers.h"

#include "CaculateChild.h"
#include "CwPrj.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxNumber.h"
#include "KxTabArray.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"
#include "LedgerSeams.h"
#include "VoucherCategory.h"
#include "VoucherRows.h"

#include <cmath>

namespace {

// A calculated value counts as given only beyond this limit, so a floating-point residue such as
// 1e-9 does not produce a voucher line.
constexpr double kTemplateValueTolerance = 1e-7;

// "code\aux..." up to the last non-empty auxiliary code.
QString TemplateAccountText(const CVoucherLine& line)
{
    QString text = line.KNO;
    // Empty codes before the last filled one keep their separator, so each code stays at its
    // position: KNO 1122 with the codes 01, empty and A gives 1122\01\\A. Without any code, last
    // stays -1 and the bare account is returned.
    int last = -1;
    for (int i = 0; i < 5; ++i) {
        if (!line.K[i].isEmpty())
            last = i;
    }
    for (int i = 0; i <= last; ++i)
        text += u'\\' + line.K[i];
    return text;
}

// Stores the reason if the caller asked for one and returns false in either case, so a failing
// method can report and leave in one statement.
bool TemplateFailed(const QString& text, QString* error)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

// Only the pointer is kept, so the database must outlive the builder.
CTemplateVoucherBuilder::CTemplateVoucherBuilder(CKxDatabase* db) : m_db(db ? db : KxContext().GetDatabase()) {}

void CTemplateVoucherBuilder::SetVoucherDate(const QString& date, const QString& month)
{
    m_strDate = date;
    m_strMonth = month;
}

bool CTemplateVoucherBuilder::BuildBalanceTransferLines(const CTransferTemplate& t,
                                                        const QList<CTransferTemplateLine>& lines, QString* error)
{
    CLedgerBookContext ctx(m_db, 1);
    const QString unit = GetCurrentUnitCode();
    // The engine fills a local list and m_lines receives it only after success, so a failed
    // carry-over leaves the lines collected before as they were.
    QList<CVoucherLine> out;
    if (!ctx.BuildCarryOverLines(&unit, m_strMonth, t, &lines, &out, error))
        return false;
    m_lines.append(out);
    return true;
}

// Copies the patterns without looking up accounts or calling the calculator: the summary is taken
// over as text and no amount is set here.
bool CTemplateVoucherBuilder::BuildFixedPatternLines(const QList<CTransferTemplateLine>& lines)
{
    for (const CTransferTemplateLine& l : lines) {
        // The split keeps empty parts, so 1122\01\\A puts 01 into K[0], nothing into K[1] and A
        // into K[2], the reverse of TemplateAccountText.
        const QStringList parts = l.KNO.split(u'\\');
        CVoucherLine line;
        line.KNO = parts.value(0).trimmed();
        // An account text has room for five auxiliary codes; further parts are dropped.
        for (int i = 0; i < 5 && i + 1 < parts.size(); ++i)
            line.K[i] = parts.at(i + 1).trimmed();
        line.MRY = l.MRY;
        line.F = l.F;
        line.OPNO = KxContext().GetOperatorCode();
        line.DZ = 3;
        m_lines.append(line);
    }
    return true;
}

// Takes the line by value and fills this copy: first the summary, then the formulas, then the
// running totals. A failed expression returns before the totals or m_lines are touched.
bool CTemplateVoucherBuilder::EvaluateFormulaLine(CCaculateChild& calc, const CTransferTemplateLine& templateLine,
                                                  CVoucherLine line, QString* error)
{
    // On entry F holds the account's flags, afterwards the side from the template line, so the
    // flags must be read first. F = 3 asks for quantity and foreign amount, F = 2 for the foreign
    // amount only.
    const bool quantity = (line.F & 1) != 0;
    const bool foreign = (line.F & 2) != 0;
    line.F = templateLine.F;
    line.MY = 0;
    line.NU = 0;
    line.WB = 0;
    line.OPNO = KxContext().GetOperatorCode();
    line.DZ = 3;
    // The calculator must know the account before the first expression runs. Slot 0 takes the
    // account itself, which shifts the auxiliary codes to slots 1 to 5.
    calc.m_voucher.strAccount = TemplateAccountText(line);
    calc.m_voucher.strCodes[0] = line.KNO;
    for (int i = 0; i < 5; ++i)
        calc.m_voucher.strCodes[i + 1] = line.K[i];

    const auto calculatorError = [&]() {
        QString text;
        calc.GetErrorText(text);
        return TemplateFailed(text.isEmpty() ? QStringLiteral("公式计算出错！") : text, error);
    };
    QString summary;
    int type = 0;
    if (!calc.Calculate(templateLine.MRY, summary, type))
        return calculatorError();
    line.MRY = summary;
    double* const targets[3] = {&line.MY, &line.NU, &line.WB};
    // The amount is evaluated for every account, quantity and foreign amount only where the
    // account's flags ask for them; a formula passed over leaves its target at 0.
    const bool wanted[3] = {true, quantity, foreign};
    bool given = false;
    for (int i = 0; i < 3; ++i) {
        const QString formula = templateLine.FML[i].trimmed();
        if (!wanted[i] || formula.isEmpty())
            continue;
        double value = 0;
        if (!calc.CalculateNumber(formula, value))
            return calculatorError();
        *targets[i] = value;
        if (std::fabs(value) > kTemplateValueTolerance)
            given = true;
    }
    // One value beyond the tolerance is enough: MY 0 with NU 5 keeps the line. With none there is
    // nothing to post, which is success without a line, not an error.
    if (!given)
        return true;
    // Rounded before it is added, so the totals equal the sum of the line amounts: 10.004 twice
    // gives 20.00, not 20.008.
    line.MY = RoundDouble(line.MY, 2);
    if (line.F > 0)
        m_dDebit += line.MY;
    else
        m_dCredit += line.MY;
    // Passed on after each kept line, so the calculator holds the sums of the lines before the one
    // it evaluates; the order of the template lines matters to an expression that reads them.
    calc.m_voucher.dDebit = m_dDebit;
    calc.m_voucher.dCredit = m_dCredit;
    m_lines.append(line);
    return true;
}

// Expands each template line into patterns, each pattern into leaf accounts and each account into
// its auxiliary codes, and has EvaluateFormulaLine calculate every result. The totals restart at
// zero but m_lines is only appended to, so a caller that starts afresh clears it first, as
// GenerateVouchers does.
bool CTemplateVoucherBuilder::BuildFormulaLines(const CTransferTemplate& t, const QList<CTransferTemplateLine>& lines,
                                                QString* error)
{
    CCaculateChild calc;
    if (!calc.SelectDataFile(m_db->GetDatabaseName()))
        calc.SelectDataFile(QString());
    const QDate date = QDate::fromString(m_strDate, QStringLiteral("yyyyMMdd"));
    // Without a valid date the accounting month stands in: 202403 gives year 2024, month 3 and day
    // 1.
    calc.m_voucher.nYear = date.isValid() ? date.year() : m_strMonth.left(4).toInt();
    calc.m_voucher.nMonth = date.isValid() ? date.month() : m_strMonth.mid(4, 2).toInt();
    calc.m_voucher.nDay = date.isValid() ? date.day() : 1;
    calc.m_voucher.strMonth = m_strMonth;
    calc.m_voucher.dDebit = m_dDebit = 0;
    calc.m_voucher.dCredit = m_dCredit = 0;
    calc.m_varList.m_nSoft = 1;
    calc.m_varList.m_nNo = 0;
    // Variables that cannot be read do not stop the run; the list is emptied so that no partly
    // loaded set is used.
    if (!calc.m_varList.Load(*m_db))
        calc.m_varList.RemoveAll();

    CLedgerBookContext ctx(m_db, 1);
    const QString unit = GetCurrentUnitCode();
    for (const CTransferTemplateLine& l : lines) {
        // One template line may name several patterns: 1001;1122\01 is handled as 1001 and then
        // 1122\01. An empty piece, as after a trailing semicolon, is skipped.
        for (const QString& pattern : l.KNO.split(u';')) {
            const QString code = pattern.section(u'\\', 0, 0).trimmed();
            if (code.isEmpty())
                continue;
            CCwPrj reader(1);
            CKxTabArray accounts;
            reader.LoadByKey(m_db, 1, code, &accounts, CKxTab::MATCH_LEAVES, &unit, 0);
            // The copy carries a single pattern for the expansion. EvaluateFormulaLine still gets
            // the whole template line, of which it reads the summary, side and formulas but not
            // KNO.
            CTransferTemplateLine one = l;
            one.KNO = pattern.trimmed();
            for (int a = 0; a < accounts.GetSize(); ++a) {
                const CCwPrj account(accounts[a]);
                QList<CVoucherLine> expanded;
                ctx.ListAuxColumnValues(account, one, expanded);
                for (const CVoucherLine& e : std::as_const(expanded)) {
                    if (!EvaluateFormulaLine(calc, l, e, error))
                        return false;
                }
            }
        }
    }
    // The forced balance: the side the basis does not trust (basis 1 the credit side, basis 2
    // the debit side) takes the difference on a copy of its first line, whichever side exceeds.
    if (t.lb == 2 && (t.ph == 1 || t.ph == 2) && std::fabs(m_dDebit - m_dCredit) >= 0.001) {
        // With ph 1, debit 100.00 and credit 99.98 put 0.02 on the credit side; debit 99.98 and
        // credit 100.00 put -0.02 there. If that side has no line to copy, nothing is added.
        const int side = t.ph == 1 ? -1 : 1;
        const double amount = RoundDouble(t.ph == 1 ? m_dDebit - m_dCredit : m_dCredit - m_dDebit, 2);
        for (const CVoucherLine& l : std::as_const(m_lines)) {
            if (l.F != side)
                continue;
            // Copied before the append, which may move the list's storage and invalidate l; the
            // break right after it ends the iteration for the same reason.
            CVoucherLine copy = l;
            copy.MRY = QStringLiteral("计算误差");
            copy.NU = 0;
            copy.WB = 0;
            copy.MY = amount;
            if (side > 0)
                m_dDebit += amount;
            else
                m_dCredit += amount;
            m_lines.append(copy);
            break;
        }
    }
    return true;
}

bool CTemplateVoucherBuilder::BuildLines(const CTransferTemplate& t, const QList<CTransferTemplateLine>& lines,
                                         QString* error)
{
    // Every kind other than 0 and 1 goes through the formulas, but the forced balance there
    // applies to kind 2 alone.
    if (t.lb == 0)
        return BuildBalanceTransferLines(t, lines, error);
    if (t.lb == 1)
        return BuildFixedPatternLines(lines);
    return BuildFormulaLines(t, lines, error);
}

bool CTemplateVoucherBuilder::SaveGeneratedVoucher(const CTransferTemplate& t, QString* message, QString* number)
{
    // Works on copies, so m_lines stays as built. The order counts: debit lines are moved first,
    // then the detail and cash-flow lists are copied, and only then are the main lines merged, so
    // the cash-flow rows start from unmerged lines.
    QList<CVoucherLine> mainLines = m_lines;
    MoveDebitLinesFirst(mainLines);
    QList<CVoucherLine> details = mainLines;
    QList<CVoucherLine> cashFlowRows = mainLines;
    MergeVoucherLinesByAccount(mainLines, details);

    CLedgerBookContext ctx(m_db, 1);
    // Opened before the header is made, so that taking the number and saving the voucher belong to
    // the same transaction.
    CKxTransaction tx(m_db);
    if (!tx.IsActive())
        return TemplateFailed(m_db->LastError(), message);
    const QString unit = GetCurrentUnitCode();
    QString exhausted;
    ctx.NewVoucherHeader(t.cls, &unit, m_strDate, &exhausted);
    if (ctx.m_header.CER.isEmpty())
        return TemplateFailed(exhausted, message);
    ctx.m_header.bz = t.bz;
    // Vouchers other than receipts and payments are saved without cash-flow rows and without a word.
    if (ICashFlowItems* items = CashFlowItems()) {
        QString reason;
        if (!items->BuildVoucherCashFlow(m_db, true, cashFlowRows, nullptr, &reason))
            cashFlowRows.clear();
    } else {
        cashFlowRows.clear();
    }
    if (!ctx.SaveVoucherWithLines(true, QString(), QString(), mainLines, details, cashFlowRows, message))
        return false;
    if (!tx.Commit())
        return TemplateFailed(m_db->LastError(), message);
    // Handed out only after the commit, so a caller never lists a voucher that was not stored.
    if (number)
        *number = ctx.m_header.CER;
    return true;
}

// A unit whose lines cannot be built is skipped and the run goes on, whereas a refused save ends
// it with -1. Each voucher has its own transaction, so those of earlier units stay stored.
int CTemplateVoucherBuilder::GenerateVouchers(const CTransferTemplate& t, const QList<CTransferTemplateLine>& lines,
                                              QString* message, QStringList* saved)
{
    // The template's category must be one of the book's while the book keeps categories.
    CTransferTemplate run = t;
    const int categories = CountVoucherCategories(m_db);
    // A negative count is a failed read, not an empty list. TemplateFailed yields false, so the
    // conditional returns -1.
    if (categories < 0)
        return TemplateFailed(m_db->LastError(), message) ? 0 : -1;
    if (categories == 0) {
        run.cls.clear();
    } else if (run.cls.trimmed().isEmpty()) {
        return TemplateFailed(QStringLiteral("此模板未设置凭证分类字！"), message) ? 0 : -1;
    } else {
        const int found = CVoucherCategory::LoadByCode(m_db, run.cls.trimmed(), nullptr);
        if (found < 0)
            return TemplateFailed(m_db->LastError(), message) ? 0 : -1;
        if (found == 0)
            return TemplateFailed(QStringLiteral("此模板的凭证分类字不存在！"), message) ? 0 : -1;
    }

    // Every leaf unit the operator may use; once without unit in a book without units.
    CKxDw units;
    QStringList codes;
    // The single empty code makes the loop below run exactly once.
    if (units.LookupUnit(QString(), CKxTab::MATCH_BRANCH, nullptr, nullptr) == 0) {
        codes.append(QString());
    } else {
        CKxTabArray rights;
        units.GetOperatorUnitRights(0, QString(), KxContext().GetOperatorCode(), &rights, nullptr);
        for (int i = 0; i < rights.GetSize(); ++i) {
            const QString code = rights[i].CodeValue();
            if (!code.isEmpty() && CheckLeafUnit(code, nullptr))
                codes.append(code);
        }
    }

    // Each unit is made current in turn; the one before comes back on every way out.
    CCurrentUnitGuard scope(GetCurrentUnitCode());
    QStringList done;
    for (const QString& unit : std::as_const(codes)) {
        SetCurrentUnit(unit);
        // The builders append, so without this the lines of the unit before would be saved again
        // under this one.
        m_lines.clear();
        QString error;
        if (!BuildLines(run, lines, &error)) {
            if (!error.isEmpty() && message)
                *message += error + u'\n';
            continue;
        }
        // A unit without lines gets no voucher and takes no number.
        if (m_lines.isEmpty())
            continue;
        QString number;
        QString reason;
        if (!SaveGeneratedVoucher(run, &reason, &number)) {
            if (message) {
                *message = reason;
                if (!done.isEmpty())
                    *message += FormatString("\n已生成的凭证：%s", done.join(QStringLiteral("、")));
            }
            if (saved)
                *saved = done;
            return -1;
        }
        // Unit 0101, month 202403 and number 15 are listed as "0101 202403_15", without a unit as
        // "202403_15".
        done.append((unit.isEmpty() ? QString() : unit + u' ') + m_strMonth + u'_' + number);
    }
    if (saved)
        *saved = done;
    return int(done.size());
}

/*
 * Keeps the journal of one ledger account over a span of dates: it loads the stored rows into a
 * grid, lets them be edited and writes the span back. ChooseAccount or OpenWithParameters must
 * first settle the account, the dates and the column bits, since the columns, LoadData and
 * SaveData work from them. LoadData turns engine lines into text rows with hidden cells behind the
 * shown ones; BuildLines makes the reverse trip and checks the rows. The view uses those hidden
 * cells to decide what may be edited. The fingerprint taken at loading ties a later save to the
 * rows that were read.
 */
#include "CwDsDoc.h"

#include "AccountingPeriods.h"
#include "BusyWindow.h"
#include "CwDsShared.h"
#include "KxCommandEvent.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxDocTemplate.h"
#include "KxLayout.h"
#include "KxLogTask.h"
#include "KxMenus.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxTransaction.h"
#include "KxRights.h"
#include "KxUnitServices.h"
#include "LedgerRepairs.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"
#include "VoucherRows.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>

#include <cmath>

namespace {

const QString kDsText = QStringLiteral("TEXT");

CCwDsDoc::AccountDialogRunner& DsAccountDialog()
{
    // A static inside the function is built at the first call, so a runner can be installed even
    // while other global objects are still being initialised.
    static CCwDsDoc::AccountDialogRunner runner;
    return runner;
}

CCwDsView::AccountBookOpener& DsAccountBook()
{
    static CCwDsView::AccountBookOpener opener;
    return opener;
}

// Reads a cell as a number after dropping the thousands commas, so "1,234.50" gives 1234.5. A
// negative column, which stands for one the form does not show, gives 0, so callers can pass an
// optional column untested.
double DsNumber(const QStringList& row, int column)
{
    return column >= 0 ? TextToDouble(QString(row.value(column)).remove(QLatin1Char(','))) : 0.0;
}

} // namespace

// ===== CCwDsDoc ====================================================================================

CCwDsDoc::CCwDsDoc()
{
    m_nBook = 2;
}

CCwDsDoc::~CCwDsDoc() = default;

// Hands back the runner that was installed before, so a caller can replace it for a while and then
// restore it.
CCwDsDoc::AccountDialogRunner CCwDsDoc::SetAccountDialogRunner(AccountDialogRunner runner)
{
    AccountDialogRunner before = DsAccountDialog();
    DsAccountDialog() = std::move(runner);
    return before;
}

QString CCwDsDoc::MarkText(int mark)
{
    switch (mark) {
    case 1:
        return QStringLiteral("√  ");
    case 2:
        return QStringLiteral("  √");
    case 3:
        return QStringLiteral("√√");
    default:
        return QString();
    }
}

// With a template the list is the template's own, so what SaveOpenMode writes there is what
// InitDocument reads for the next document of that template; without one the document keeps a
// private list. The result is a reference and callers change it in place.
QStringList& CCwDsDoc::OpenParameters()
{
    return m_pTemplate ? m_pTemplate->m_openModes : m_ownParameters;
}

void CCwDsDoc::InitDocument()
{
    m_nBook = 2;
    if (!m_pDb)
        m_pDb = KxContext().GetDatabase();
    m_nColumnBits = 0;
    m_nExtraCells = DS_CELLS;
    QStringList& parameters = OpenParameters();
    // The at() calls below need five entries in the list, in the order SaveOpenMode writes them:
    // two dates, account code, external mode, range flag.
    cwds::DefaultOpenParameters(parameters, 5);
    m_typedDates[0] = parameters.at(0);
    m_typedDates[1] = parameters.at(1);
    m_account.CodeValue() = parameters.at(2);
    m_bExternal = TextToInt(parameters.at(3));
    m_bRangeFlag = TextToInt(parameters.at(4));
    m_nClosedMonths = cwds::LoadClosedMonths(m_pDb);
}

bool CCwDsDoc::IsReadOnly()
{
    return !HasModuleRight(2, QStringLiteral("12"));
}

// Flag 0 accepts the account, span and column bits as they stand and asks nothing. Otherwise the
// account and span come from the installed runner or, without one, from the built-in dialog, and
// the column bits are worked out afterwards for both ways. A refusal returns before the bits are
// touched.
bool CCwDsDoc::ChooseAccount(int flag)
{
    if (flag == 0)
        return true;
    if (DsAccountDialog()) {
        // The runner receives only the document, so it must itself put the chosen account, dates
        // and external mode there before it returns true.
        if (!DsAccountDialog()(this))
            return false;
    } else {
        QString from;
        QString to;
        cwds::DialogSpan(m_typedDates, &from, &to);
        CCwDsPrjDlg dialog(769, m_pDb, m_account.CodeValue(), from, to, m_bExternal);
        dialog.m_bRange = m_bRangeFlag;
        // OK without a chart counts as a cancel, because the account is copied from the chart
        // below.
        if (dialog.DoModal() != IDOK || !dialog.Chart())
            return false;
        cwds::TakeDialogSpan(*this, dialog);
        // The account is replaced by a fresh one before the values are copied, so nothing of the
        // former choice lingers. No pointer into the dialog is kept, as the dialog ends with this
        // block.
        m_account = CCwPrj(2);
        m_account.CopyValuesFrom(*dialog.Chart());
    }
    // Bit 1 stands for quantity, 2 for foreign currency and 4 for the external mode. An account
    // with foreign currency but no quantity, opened in external mode, gives 0 + 2 + 4 = 6. The sum
    // works as a bit mask only while the three values are 0 or 1.
    m_nColumnBits = m_account.GetProperty(CCwPrj::P_QUANTITY) + 2 * m_account.GetProperty(CCwPrj::P_FOREIGN)
                    + 4 * m_bExternal;
    return true;
}

bool CCwDsDoc::OpenWithParameters(const QStringList& parameters)
{
    if (parameters.size() != 4)
        return false;
    // The unit comes first because UnitOrCurrent below supplies the unit under which the account
    // is looked up.
    SetCurrentUnit(parameters.at(3));
    SetUnit(parameters.at(3));
    m_dates[0] = parameters.at(0);
    m_dates[1] = parameters.at(1);
    const QString code = parameters.at(2);
    const QString unit = UnitOrCurrent();
    m_account = CCwPrj(2);
    m_account.LoadByKey(m_pDb, 2, code, nullptr, CKxTab::MATCH_KEY, &unit, 0);
    // The requested code is written back after the load, so the range check and later loading use
    // it whatever the lookup left in the record.
    m_account.CodeValue() = code;
    if (CheckPeriodRange(m_pDb, 2, m_dates, m_periods, &code, nullptr) < 0)
        return false;
    // Copied only after the range check, so a refused span does not become the typed one.
    m_typedDates[0] = m_dates[0];
    m_typedDates[1] = m_dates[1];
    m_nColumnBits = m_account.GetProperty(CCwPrj::P_QUANTITY) + 2 * m_account.GetProperty(CCwPrj::P_FOREIGN)
                    + 4 * m_bExternal;
    return true;
}

void CCwDsDoc::SaveOpenMode()
{
    m_nColumnBits = 0;
    QStringList& parameters = OpenParameters();
    // The order must match the positions InitDocument reads; a new parameter belongs at the end,
    // with the count of 5 there raised as well.
    parameters = QStringList{m_typedDates[0], m_typedDates[1], m_account.CodeValue(), QString::number(m_bExternal),
                             QString::number(m_bRangeFlag)};
    CVrkDoc::SaveOpenMode();
}

void CCwDsDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    definition.sName = QStringLiteral("按户记账");
    definition.nTopNum = 2;
    definition.nOpen = 0;
}

// The month, day, number, bill, summary and two amount columns are fixed; the others depend on the
// column bits. With bits 5 the quantity pair and the reconciliation column appear and the foreign
// pair does not. Position and id differ, since column 5 stands before column 4, so other code must
// find a column through Column(id).
void CCwDsDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    const int bits = m_nColumnBits;
    definition.AddColumn(1, 202, 0, 0, QStringLiteral("月/STRING DIGIT/MID"));
    definition.AddColumn(2, 202, 0, 0, QStringLiteral("日/STRING DIGIT/MID"));
    // The width follows the category text: a CategoryWidth of 2 gives 101 * 6 = 606.
    definition.AddColumn(3, 101 * (cwds::CategoryWidth(m_pDb) + 4), 0, 0, QStringLiteral("凭证\\号码/MDBSTRING/MID"));
    definition.AddColumn(5, 1020, 0, 0, QStringLiteral("票据号/MDBSTRING/LEFT"));
    definition.AddColumn(4, 4099, 0, 0, QStringLiteral("摘      要/MDBSTRING/LEFT"));
    if (bits & 1) {
        definition.AddColumn(10, 1018, 0, 4, QStringLiteral("数量/NUMBER/RIGHT"));
        definition.AddColumn(14, 1018, 2, 4, QStringLiteral("单价/NUMBER/RIGHT/000"));
    }
    if (bits & 2) {
        definition.AddColumn(11, 1018, 0, 4, QStringLiteral("外币/NUMBER/RIGHT"));
        definition.AddColumn(15, 1018, 2, 4, QStringLiteral("汇率/NUMBER/RIGHT/000"));
    }
    definition.AddColumn(20, 1418, 2, 2, QStringLiteral("借方金额/NUMBER/RIGHT"));
    definition.AddColumn(22, 1418, 2, 2, QStringLiteral("贷方金额/NUMBER/RIGHT"));
    if (bits & 4)
        definition.AddColumn(80, 401, 0, 0, QStringLiteral("对账/STRING 123/MID"));
    MarkValueColumns(definition);
}

// Answers 1 for a column that belongs to this account's form, 0 for an optional one whose bit is
// off, and 2 for an id not handled here. Only the last two digits of the type form the id, so 120
// is treated as 20. The bit tests must stay in step with MakeDefaultColumns.
int CCwDsDoc::GetColumnKind(const CFormDefinition& definition, int position)
{
    const int id = definition.aColumns.value(position).nType % 100;
    const int bits = m_nColumnBits;
    if ((id >= 1 && id <= 5) || id == COL_DEBIT || id == COL_CREDIT)
        return 1;
    if (id == COL_QUANTITY || id == COL_PRICE)
        return (bits & 1) ? 1 : 0;
    if (id == COL_FOREIGN || id == COL_RATE)
        return (bits & 2) ? 1 : 0;
    if (id == COL_MARK)
        return (bits & 4) ? 1 : 0;
    return 2;
}

void CCwDsDoc::MakeDefaultHeadNotes(CFormDefinition& definition)
{
    definition.aNotes.clear();
    definition.AddHeadNote(0, 0, 1, 1, 0, QStringLiteral("账户代码"), QStringLiteral("账户代码：#book_prg_code"));
    definition.AddHeadNote(0, 1, 1, 1, 0, QStringLiteral("账户名称"), QStringLiteral("账户名称：#book_prg_name"));
    definition.AddHeadNote(0, 1, 44, 1, 0, QStringLiteral("时段"), QStringLiteral("#book_time"));
    definition.AddHeadNote(0, 0, 65, 1, 0, QStringLiteral("期初余额"), QStringLiteral("#book_ye0"));
    // This note starts without words. SumClosingBalance finds it by this exact name and fills it,
    // so a rename has to be made in both places.
    definition.AddHeadNote(0, 1, 65, 1, 0, QStringLiteral("期末余额"), QString());
    definition.AddHeadNote(1, 0, 0, 1, 0, QStringLiteral("主管名"), QStringLiteral("会计主管：#co_manager"));
    definition.AddHeadNote(1, 0, 40, 1, 0, QStringLiteral("记账员"), QStringLiteral("记账：#cur_opr_name"));
    definition.AddHeadNote(1, 0, 85, 1, 0, QStringLiteral("出纳员"), QStringLiteral("出纳：#cur_opr_name"));
}

void CCwDsDoc::LoadData()
{
    CBusyWindow busy;
    m_rows.clear();
    m_rowFlags.clear();
    m_nExtraCells = DS_CELLS;
    const int month = Column(COL_MONTH);
    const int day = Column(COL_DAY);
    const int number = Column(COL_NUMBER);
    const int summary = Column(COL_DS_SUMMARY);
    const int bill = Column(COL_BILL);
    const int quantity = Column(COL_QUANTITY);
    const int foreign = Column(COL_FOREIGN);
    const int price = Column(COL_PRICE);
    const int rate = Column(COL_RATE);
    const int debit = Column(COL_DEBIT);
    const int credit = Column(COL_CREDIT);
    const int mark = Column(COL_MARK);
    CLedgerBookContext engine(m_pDb, m_nBook);
    // The first date and the account code are the input of SumReconciled. The sums come back in
    // the same line object, so they are copied to m_opening before the engine goes on to load the
    // rows.
    engine.m_header.T = m_dates[0];
    engine.m_line.Clear();
    engine.m_line.KNO = m_account.CodeValue();
    const QString unit = UnitOrCurrent();
    engine.SumReconciled(&unit);
    m_opening[0] = engine.m_line.MY;
    m_opening[1] = engine.m_line.NU;
    m_opening[2] = engine.m_line.WB;
    m_closing[0] = m_closing[1] = m_closing[2] = 0;
    engine.LoadReconciliationLines(m_account.CodeValue(), m_dates, m_bExternal != 0);
    // Taken with the same account, dates and mode as the load just above. SaveData passes it back
    // to the engine; a fingerprint of another span would not describe the rows in the grid.
    m_strSpanFingerprint = engine.ReconciliationSpanFingerprint(m_account.CodeValue(), m_dates, m_bExternal != 0);
    const int n = m_nShownColumns;
    // Skips columns the form does not show, whose index is negative, so optional values can be set
    // without a test at each call.
    auto set = [](QStringList& row, int column, const QString& text) {
        if (column >= 0 && column < row.size())
            row[column] = text;
    };
    // Headers and lines run in parallel, entry i of one belonging to entry i of the other; the
    // loop stops at the shorter list.
    for (int i = 0; i < engine.m_lines.size() && i < engine.m_headers.size(); ++i) {
        CVoucherHeader header = engine.m_headers.at(i);
        const CVoucherLine& line = engine.m_lines.at(i);
        QStringList row;
        QString flags;
        MakeEmptyRow(row, flags);
        // The hidden cells are written by index just below, so the row must already reach them.
        // With 9 shown columns it grows to 15 cells, and the hidden ones are 9 to 14.
        while (row.size() < n + DS_CELLS)
            row.append(QString());
        row[n + DS_DATE] = header.T;
        row[n + DS_PERIOD] = header.TT;
        row[n + DS_AUTHOR] = line.OPNO;
        row[n + DS_MARK] = QString::number(line.DZ);
        row[n + DS_MARK_TEXT] = MarkText(line.DZ);
        row[n + DS_SOURCE] = QString::number(header.LY);
        cwds::FillRowStamp(row, header, line, month, day, number, bill, mark);
        set(row, summary, line.MRY);
        set(row, quantity, DoubleToText(line.NU));
        set(row, foreign, DoubleToText(line.WB));
        // Price and rate are not taken from the line but worked out from the amount: 100 for a
        // quantity of 8 shows 12.5. A quantity or foreign amount of practically zero leaves the
        // cell alone, which avoids dividing by zero.
        if (std::fabs(line.NU) > 0.000001)
            set(row, price, DoubleToText(line.MY / line.NU));
        if (std::fabs(line.WB) > 0.000001)
            set(row, rate, DoubleToText(line.MY / line.WB));
        set(row, line.F > 0 ? debit : credit, DoubleToText(line.MY));
        m_rows.append(row);
        m_rowFlags.append(flags);
    }
}

// Balances are held as debit minus credit. For an account with a credit direction the sign is
// turned, so a stored -500 is shown as 500. Quantity and foreign amount are added only if the
// account carries them.
QString CCwDsDoc::BalanceText(const char* prefix, const double values[3]) const
{
    const int direction = m_account.Direction() < 0 ? -1 : 1;
    QString text = QString::fromUtf8(prefix) + FormatNumber(direction * values[0], 0, 2, 2);
    if (m_account.GetProperty(CCwPrj::P_QUANTITY) != 0)
        text += QStringLiteral("(数量") + FormatNumber(direction * values[1], 0, 0, 6) + QLatin1Char(')');
    if (m_account.GetProperty(CCwPrj::P_FOREIGN) != 0)
        text += QStringLiteral("(外币") + FormatNumber(direction * values[2], 0, 0, 6) + QLatin1Char(')');
    return text;
}

// The names must match the placeholders in MakeDefaultHeadNotes. The closing balance has no
// variable here, because it moves with each edit and SumClosingBalance writes it straight into its
// note.
void CCwDsDoc::SetModulePrintVariables()
{
    SetPrintVariable(QStringLiteral("#book_prg_code"), m_account.CodeValue(), QStringLiteral("账户代码"));
    SetPrintVariable(QStringLiteral("#book_prg_name"), m_account.NameValue(), QStringLiteral("账户名称"));
    SetPrintVariable(QStringLiteral("#book_time"), FormatDateRangeText(m_dates[0], m_dates[1]), QStringLiteral("时段"));
    SetPrintVariable(QStringLiteral("#book_ye0"), BalanceText("期初：", m_opening), QStringLiteral("期初余额"));
}

// Adds the movements in the grid to the opening balance, so unsaved edits count too. An opening of
// 1000 with a debit of 300 and a credit of 120 closes at 1180. If the debit or credit column is
// missing, the closing balance equals the opening one.
void CCwDsDoc::SumClosingBalance()
{
    const int quantity = Column(COL_QUANTITY);
    const int foreign = Column(COL_FOREIGN);
    const int debit = Column(COL_DEBIT);
    const int credit = Column(COL_CREDIT);
    double sums[3] = {0, 0, 0};
    if (debit >= 0 && credit >= 0) {
        for (const QStringList& row : std::as_const(m_rows)) {
            const QString mark = row.value(m_nShownColumns + DS_MARK).trimmed();
            // Only rows marked 1 or 3, or with an empty mark cell, count. LoadData writes the mark
            // as a number, so a loaded row with mark 0 holds "0" and is left out, unlike a row
            // whose cell is still empty.
            if (!mark.isEmpty() && mark != QStringLiteral("1") && mark != QStringLiteral("3"))
                continue;
            // Quantity and foreign amount have no side of their own. Text in the credit cell makes
            // them count as outgoing, so a quantity of 5 beside a credit amount adds -5.
            const double side = row.value(credit).trimmed().isEmpty() ? 1 : -1;
            sums[0] += DsNumber(row, debit) - DsNumber(row, credit);
            sums[1] += side * DsNumber(row, quantity);
            sums[2] += side * DsNumber(row, foreign);
        }
    }
    for (int i = 0; i < 3; ++i)
        m_closing[i] = m_opening[i] + sums[i];
    for (CFormHeadNote& note : m_def.aNotes) {
        if (note.sNote == QStringLiteral("期末余额"))
            note.sWords = BalanceText("期末：", m_closing);
    }
}

// Turns the grid rows into parallel headers and lines in the engine and stops at the first fault,
// reporting its row, column and text. After a failure the engine holds only the rows before the
// fault, so its lists must not be saved.
bool CCwDsDoc::BuildLines(CLedgerBookContext& engine, int* row, int* column, QString* message)
{
    auto fail = [&](int r, int c, const QString& text) { return cwds::Fault(row, column, message, r, c, text); };
    // The check works on local copies, so the document's own dates keep their values.
    QString dates[2] = {m_dates[0], m_dates[1]};
    QString periods[2];
    const QString code = m_account.CodeValue();
    QString why;
    if (CheckPeriodRange(m_pDb, 2, dates, periods, &code, &why) < 0)
        return fail(0, 0, why);
    // Read again here so that a month closed since the journal was opened is respected by the date
    // check of the rows.
    m_nClosedMonths = cwds::LoadClosedMonths(m_pDb);
    const int n = m_nShownColumns;
    const int month = Column(COL_MONTH);
    const int number = Column(COL_NUMBER);
    const int summary = Column(COL_DS_SUMMARY);
    const int bill = Column(COL_BILL);
    const int quantity = Column(COL_QUANTITY);
    const int foreign = Column(COL_FOREIGN);
    const int debit = Column(COL_DEBIT);
    const int credit = Column(COL_CREDIT);
    const int mark = Column(COL_MARK);
    engine.m_headers.clear();
    engine.m_lines.clear();
    const int direction = m_account.Direction() < 0 ? -1 : 1;
    for (int r = 0; r < m_rows.size(); ++r) {
        // Blank rows do not reach the engine, so they need neither date nor amount.
        if (IsRowEmpty(r, false))
            continue;
        const QStringList& cells = m_rows.at(r);
        // These refer to the engine's single working header and line, reused for all rows. Without
        // the Clear calls a value of the previous row, such as a quantity whose column is not
        // shown, would pass into the next one.
        CVoucherHeader& h = engine.m_header;
        CVoucherLine& l = engine.m_line;
        h.Clear();
        l.Clear();
        h.MK = 4;
        l.KNO = code;
        int at = month;
        // The date is rebuilt from the month and day cells within the span; an empty result means
        // they give no date inside it.
        h.T = BuildRowDate(m_dates[0], m_dates[1], r, COL_MONTH, COL_DAY);
        if (h.T.isEmpty())
            return fail(r, at, QStringLiteral("时间超界！"));
        // Set before CheckRowDate, which receives the whole header.
        h.LY = TextToInt(cells.value(n + DS_SOURCE));
        const QString dateFault = CheckRowDate(m_nClosedMonths, h);
        if (!dateFault.isEmpty())
            return fail(r, at, dateFault);
        h.CER = number >= 0 ? cells.value(number).trimmed() : QString();
        l.MRY = summary >= 0 ? cells.value(summary) : QString();
        h.DH = bill >= 0 ? cells.value(bill).trimmed() : QString();
        h.EncodeSourceDocument();
        if (quantity >= 0)
            l.NU = DsNumber(cells, quantity);
        if (foreign >= 0)
            l.WB = DsNumber(cells, foreign);
        // The debit cell is tried first, and credit is read only if debit rounds to zero. An empty
        // debit with a credit of 250 gives F = -1 and MY = 250; if both are filled, the debit
        // amount is taken.
        l.F = 1;
        l.MY = RoundDouble(DsNumber(cells, debit), 2);
        if (std::fabs(l.MY) < 0.001) {
            l.F = -1;
            l.MY = RoundDouble(DsNumber(cells, credit), 2);
        }
        at = debit;
        // An amount of zero is accepted as long as the row carries a quantity or a foreign amount.
        if (std::fabs(l.MY) < 0.001 && std::fabs(l.NU) < 1e-7 && std::fabs(l.WB) < 1e-7)
            return fail(r, at, QStringLiteral("金额为零！"));
        // A negative product means opposite signs: quantity -3 with amount 90 is refused, -3 with
        // -90 passes. If either is zero the product is zero and the row passes.
        if (CompareToZero(l.NU) * CompareToZero(l.MY) < 0)
            return fail(r, quantity, QStringLiteral("数量、金额不同号！"));
        if (CompareToZero(l.WB) * CompareToZero(l.MY) < 0)
            return fail(r, foreign, QStringLiteral("外币金额、本位币金额不同号！"));
        // With no amount, neither cell tells the side, and F is still -1 from the credit attempt
        // above. The account's own direction is used instead.
        if (CompareToZero(l.MY) == 0)
            l.F = direction;
        // Without a shown mark column the mark comes from the hidden cell, so saving in that form
        // keeps it. A fault is then reported on the month column, as there is no mark cell to
        // point to.
        if (!cwds::TakeMarkAndAuthor(mark >= 0 ? cells.value(mark) : cells.value(n + DS_MARK), cells.value(n + DS_AUTHOR),
                                     h, l))
            return fail(r, mark >= 0 ? mark : month, QStringLiteral("对账标志不正确！"));
        engine.m_headers.append(h);
        engine.m_lines.append(l);
    }
    return true;
}

// Takes the lock before the rows are built and checked, so the checks and the write see the same
// state of the books. A failure returns false before the fingerprint and the log are touched.
bool CCwDsDoc::SaveData(int flag)
{
    Q_UNUSED(flag);
    CLedgerBookContext engine(m_pDb, m_nBook);
    if (!cwds::LockForSave(m_pDb, engine, m_nClosedMonths))
        return false;
    if (!cwds::BuildLinesForSave(*this, engine))
        return false;
    QString periods[2];
    QString dates[2] = {m_dates[0], m_dates[1]};
    const QString code = m_account.CodeValue();
    // Called for the periods, which the save and the log text need; BuildLines keeps its own in
    // local variables.
    CheckPeriodRange(m_pDb, 2, dates, periods, &code, nullptr);
    // Must be set before the save, which compares the stored rows with it.
    engine.m_strExpectedSpan = m_strSpanFingerprint;
    if (!engine.SaveReconciliationLines(code, m_dates, periods, m_bExternal != 0)) {
        m_pDb->UnlockExclusiveWrite();
        return false;
    }
    // The stored rows are now the new ones, so the old fingerprint would make the next save from
    // this open journal look like a conflict. It is renewed before the unlock, so no other
    // writer's change can slip into it.
    m_strSpanFingerprint = engine.ReconciliationSpanFingerprint(code, m_dates, m_bExternal != 0);
    CKxLogTask(2, 10,
               QStringLiteral("录入账户：") + m_account.GetCodeNameText() + FormatDateRangeText(periods[0], periods[1])
                   + QStringLiteral("的账簿记录"));
    m_pDb->UnlockExclusiveWrite();
    return true;
}

// ===== CCwDsView ===================================================================================

CCwDsView::CCwDsView(QWidget* parent) : CCwView(parent)
{
}

CCwDsView::~CCwDsView() = default;

// Null when the view has no document or one of another class; callers test for it.
CCwDsDoc* CCwDsView::GetDsDoc() const
{
    return dynamic_cast<CCwDsDoc*>(GetKxDoc());
}

CCwDsView::AccountBookOpener CCwDsView::SetAccountBookOpener(AccountBookOpener opener)
{
    AccountBookOpener before = DsAccountBook();
    DsAccountBook() = std::move(opener);
    return before;
}

// Three gates in order: the document as a whole, the closed months, then the single column. The
// row's hidden cells supply its period, source and author.
bool CCwDsView::IsCellEditable(int row, int column, const QString& area)
{
    CCwDsDoc* doc = GetDsDoc();
    if (!doc || area != kDsText || doc->m_bReadOnly)
        return false;
    const QStringList cells = doc->m_rows.value(row);
    const int n = doc->m_nShownColumns;
    const QString period = cells.value(n + CCwDsDoc::DS_PERIOD).trimmed();
    const COperatingEnvironment& env = GetAppEnvironment();
    // Year and month are joined into one number: year 2024 with 3 closed months gives "202403", so
    // periods 202402 and 202403 are locked and 202404 is open. Comparing as text is right only
    // while both have six digits. A row without a period, such as a new one, passes.
    const QString closed = QString::number(env.m_nPY * 100 + doc->m_nClosedMonths);
    if (!period.isEmpty() && period <= closed)
        return false;
    const int id = cwds::ColumnId(doc, column);
    // Number and mark stay open whatever the row's source or author; the remaining columns depend
    // on both.
    if (id == CCwDsDoc::COL_NUMBER || id == CCwDoc::COL_MARK)
        return true;
    return cwds::EditableByAuthor(cells, n + CCwDsDoc::DS_SOURCE, n + CCwDsDoc::DS_AUTHOR);
}

// Column comes before row here, the reverse of IsCellEditable, so the arguments must be swapped in
// that call.
QColor CCwDsView::GetCellTextColor(int column, int row, const QString& area)
{
    CCwDsDoc* doc = GetDsDoc();
    if (doc && area == kDsText) {
        const QColor color = cwds::CellTextColor(IsCellEditable(row, column, area), doc->m_rowFlags.value(row), column);
        if (color.isValid())
            return color;
    }
    return CCwView::GetCellTextColor(column, row, area);
}

void CCwDsView::OnCellChanged(const QString& text, int row, int column, const QString& area)
{
    CCwView::OnCellChanged(text, row, column, area);
    CCwDsDoc* doc = GetDsDoc();
    if (!doc || area != kDsText || row < 0 || row >= doc->m_rows.size())
        return;
    const int id = cwds::ColumnId(doc, column);
    // Ids 10 to 49 are the value columns, where a change affects the other values of the row. A
    // mark matters as well, since SumClosingBalance counts rows by it. Other columns leave the
    // totals alone and return without a redraw.
    if (id >= 10 && id <= 49) {
        RecalculateRow(text, row, column);
    } else if (id == CCwDoc::COL_MARK) {
        const int n = doc->m_nShownColumns;
        cwds::StoreMark(doc->m_rows[row], n + CCwDsDoc::DS_CELLS, n + CCwDsDoc::DS_MARK, n + CCwDsDoc::DS_MARK_TEXT, text);
    } else {
        return;
    }
    RedrawTotals();
    UpdateScrollSizes(true);
}

// Entering an editable rate cell of a foreign-currency account looks up the rate for the row's
// date. Until month and day give a date within the span, nothing is filled in.
void CCwDsView::OnCurrentCellChanged(int row, int column, const QString& area)
{
    CCwView::OnCurrentCellChanged(row, column, area);
    CCwDsDoc* doc = GetDsDoc();
    if (!doc || area != kDsText || cwds::ColumnId(doc, column) != CCwDoc::COL_RATE || !IsCellEditable(row, column, area)
        || doc->m_account.GetProperty(CCwPrj::P_FOREIGN) == 0)
        return;
    const QString date = doc->BuildRowDate(doc->m_dates[0], doc->m_dates[1], row, CCwDsDoc::COL_MONTH, CCwDsDoc::COL_DAY);
    if (!date.isEmpty())
        FillExchangeRate(row, column, doc->m_account.CodeValue(), date);
}

void CCwDsView::OnPrepareContextMenu(QMenu* menu)
{
    CCwView::OnPrepareContextMenu(menu);
    KxInsertMenuItem(menu, ID_EDIT_CUT, ID_CW_DETAIL_BOOK, QStringLiteral("查账"));
    KxInsertMenuItem(menu, ID_EDIT_CUT, ID_CW_REPAIR_PERIODS, QStringLiteral("恢复会计月"));
    KxInsertMenuItem(menu, ID_EDIT_CUT, 0, QString());
}

bool CCwDsView::IsModuleCommandEnabled(int id)
{
    if (id == ID_CW_REPAIR_PERIODS)
        return HasModuleRight(2, QStringLiteral("12"));
    if (id != ID_CW_DETAIL_BOOK)
        return true;
    CCwDsDoc* doc = GetDsDoc();
    return doc && m_cur.sArea == kDsText && HasModuleRight(doc->m_nBook, QStringLiteral("30"));
}

int CCwDsView::ShowCurrentCellChoices()
{
    const int shown = CCwView::ShowCurrentCellChoices();
    CCwDsDoc* doc = GetDsDoc();
    // After the choices, a summary cell goes into editing, whatever the base call returned.
    if (doc && m_cur.sArea == kDsText && cwds::ColumnId(doc, m_cur.nColumn) == CCwDsDoc::COL_DS_SUMMARY)
        BeginCellEdit();
    return shown;
}

void CCwDsView::DrawTotals(KxFormPaint& dc)
{
    CCwView::DrawTotals(dc);
    CCwDsDoc* doc = GetDsDoc();
    if (!doc)
        return;
    doc->SumClosingBalance();
}

void CCwDsView::DrawTitleAndNotes(KxFormPaint& dc)
{
    CCwDsDoc* doc = GetDsDoc();
    // With foot rows the closing balance is worked out in DrawTotals; without them it has to be
    // done here, before the base class draws the notes.
    if (doc && m_nFootRows <= 0)
        doc->SumClosingBalance();
    CCwView::DrawTitleAndNotes(dc);
}

bool CCwDsView::DrawCellCustom(KxFormPaint& dc, int row, int column, const QString& area)
{
    CCwDsDoc* doc = GetDsDoc();
    if (doc && area == kDsText && cwds::ColumnId(doc, column) == CCwDoc::COL_MARK) {
        cwds::DrawMarkCell(*this, doc, dc, row, column, CCwDsDoc::DS_MARK_TEXT);
        return true;
    }
    return CCwView::DrawCellCustom(dc, row, column, area);
}

bool CCwDsView::OnCommand(int id)
{
    if (id == ID_CW_DETAIL_BOOK) {
        // A disabled command is still reported as handled, so it does not go on to the base class.
        if (IsModuleCommandEnabled(id))
            OnCheckAccount();
        return true;
    }
    if (id == ID_CW_REPAIR_PERIODS) {
        CCwDsDoc* doc = GetDsDoc();
        if (!doc)
            return true;
        QString report;
        QString message;
        const int found = RepairLostPeriods(doc->m_pDb, &report, &message);
        // A negative result is a failure explained in the message, 0 means nothing needed repair,
        // and a positive one comes with a report.
        if (found < 0)
            KxMessageBox(message, MB_OK | MB_ICONHAND);
        else
            KxMessageBox(found > 0 ? report : QStringLiteral("没有会计月被置空的账簿记录！"), MB_OK | MB_ICONINFORMATION);
        // Reloads only after a repair, because the hidden period cells that IsCellEditable relies
        // on would otherwise be out of date.
        if (found > 0)
            doc->Refresh();
        return true;
    }
    return CCwView::OnCommand(id);
}

void CCwDsView::OnCheckAccount()
{
    CCwDsDoc* doc = GetDsDoc();
    if (!doc)
        return;
    SetCurrentUnit(doc->UnitOrCurrent());
    // Without an installed opener no book is shown, though the current unit has already been
    // switched.
    if (DsAccountBook())
        DsAccountBook()(QStringList{doc->UnitOrCurrent(), doc->m_account.CodeValue(), QString(), QString(), QString(),
                                    QString(), QString()});
}

// ===== CCwDsPrjDlg =================================================================================

CCwDsPrjDlg::CCwDsPrjDlg(int templateId, CKxDatabase* db, const QString& code, const QString& from, const QString& to,
                         int external, int spare, QWidget* parent)
    : CCwPrjDlg(db, 1, 2, 0, -1, code, nullptr, templateId, false, parent), m_bExternal(external)
{
    Q_UNUSED(spare);
    setWindowTitle(QStringLiteral("科目表"));
    m_dates[0] = from;
    m_dates[1] = to;
    cwds::SetPeriodTexts(*this, from, to);
    BuildTemplate760();
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        // The span and the mode box take grid rows 4 and 5 across both columns; a layout that is
        // not a grid leaves them out.
        grid->addLayout(cwds::MakePeriodRow(this), 4, 0, 1, 2);
        grid->addWidget(cwds::MakeExternalModeBox(this), 5, 0, 1, 2, Qt::AlignLeft);
    }
    CreateChartViews(code, nullptr);
}

bool CCwDsPrjDlg::OnInitDialog()
{
    if (!CCwPrjDlg::OnInitDialog())
        return false;
    setWindowTitle(QStringLiteral("科目表"));
    FillPeriodControls(this);
    UpdateData(false);
    return true;
}

bool CCwDsPrjDlg::DoDataExchange(bool save)
{
    CCwPrjDlg::DoDataExchange(save);
    DDX_Check(save, 1102, m_bExternal);
    return true;
}

// Checks the span for the chosen account before the base class does its own checks. A refusal
// keeps the dialog open, with m_dates already holding the refused choice. Without a chart the
// account code is passed as empty.
bool CCwDsPrjDlg::CheckAndSave()
{
    cwds::ChosenDates(*this, m_dates);
    const QString code = Chart() ? Chart()->CodeValue() : QString();
    QString why;
    const int answer = CheckPeriodRange(m_pDatabase, 2, m_dates, m_periods, &code, &why);
    if (answer < 0) {
        KxError(why);
        // The focus is set after the message is closed: on control 2011 for answer -1, on the
        // chart view for other refusals.
        if (QWidget* focus = answer == -1 ? GetDlgItem(2011) : GetMainView())
            focus->setFocus();
        return false;
    }
    return CCwPrjDlg::CheckAndSave();
}

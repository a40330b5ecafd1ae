/*
 * Moves ledger lines between the voucher engine's form and the grid's rows, and checks what was
 * typed before it is saved. FillRowsFromBook builds rows with the help of the chart of accounts,
 * while CollectLinesFromRows and FillRowsFromLines take rows out and put them back without reading
 * it. Each row keeps the account name, its column bits and its kind in hidden cells after the
 * shown columns. Checks share leaf-account answers through m_pLeafCache while a CLeafCheckScope
 * lives, and some answers are kept between operations under a stamp. The remaining methods bind
 * header notes, test dates, step between vouchers and make cell tips.
 */
#include "CwDoc.h"

#include "AccountingPeriods.h"
#include "FormDefinition.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDataType.h"
#include "KxDate.h"
#include "KxNumber.h"
#include "KxOperaters.h"
#include "KxPrompt.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"

#include <QMutex>
#include <QSqlDatabase>

#include <algorithm>
#include <cmath>

// ===== CCwDoc ======================================================================================

CCwDoc::CCwDoc() = default;
CCwDoc::~CCwDoc() = default;

// Gives 1 to 5 for a shown auxiliary column and -1 for any other. The test for a negative column
// matters because an auxiliary column that is not shown must not match it.
int CCwDoc::GetAuxPosition(int column)
{
    for (int p = 0; p < 5; ++p) {
        if (column >= 0 && FindValueColumn(COL_AUX + p) == column)
            return p + 1;
    }
    return -1;
}

// Auxiliary entry needs an account that has auxiliary groups and no sub-accounts; sub-accounts
// take precedence.
bool CCwDoc::IsAuxMode() const
{
    return m_account.GetAuxGroupCount() != 0 && !m_bHasSubAccounts;
}

bool CCwDoc::IsEntryRowEmpty(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return true;
    // Direction, unit and currency do not count as entered content: a row holding nothing else is
    // still empty. A skipped column that is not shown has a negative position and matches no cell.
    const int skipped[] = {Column(COL_DIRECTION), Column(COL_UNIT), Column(COL_CURRENCY)};
    for (int c = 0; c < m_nShownColumns; ++c) {
        if (c == skipped[0] || c == skipped[1] || c == skipped[2])
            continue;
        if (!m_rows[row].value(c).trimmed().isEmpty())
            return false;
    }
    return true;
}

// The document's own unit wins; the current unit stands in while the document has none.
QString CCwDoc::UnitOrCurrent() const
{
    return GetUnitCode().isEmpty() ? GetCurrentUnitCode() : GetUnitCode();
}

void CCwDoc::ReportUnreadLines()
{
    if (!m_strUnreadLines.isEmpty())
        KxError(QStringLiteral("分录读不出来，只能查看：") + m_strUnreadLines);
}

int CCwDoc::CheckLeaf(CCwPrj& account, int book, const QString& code, const QString& unit, QString* message)
{
    // Inside a CLeafCheckScope repeated codes are answered from the cache; without one each call
    // asks the account record directly. Results used in this file are 1 for an account that may
    // take entries, 2 for one that is found but is no leaf, and 0 for refused.
    if (m_pLeafCache)
        return m_pLeafCache->CheckLeaf(m_pDb, book, account, code, unit, message);
    return account.CheckLeafAccount(m_pDb, book, &code, &unit, false, message);
}

// ===== Rows, lines and notes ==========================================================================

namespace {

// The column id is the last two decimal digits of the type number: 1220 gives 20.
int CwDocColumnId(const CFormItem& column)
{
    return column.nType % 100;
}

// Grows a row to hold at least `count` cells.
void CwDocEnsureCells(QStringList& row, int count)
{
    if (row.size() < count)
        row.resize(count);
}

// Columns that are not shown have a negative position and read as empty text, so callers need no
// test of their own.
QString CwDocCell(const QStringList& row, int column)
{
    return column >= 0 ? row.value(column) : QString();
}

double CwDocNumber(const QStringList& row, int column)
{
    // Thousands separators are removed before the conversion, so "1,250.50" is read as 1250.5. A
    // column that is not shown counts as 0.
    return column >= 0 ? TextToDouble(QString(row.value(column)).remove(QLatin1Char(','))) : 0.0;
}

// Writes to a column that is not shown or lies beyond the row are dropped, which lets the fill
// methods set optional columns without asking whether they exist.
void CwDocSetCell(QStringList& row, int column, const QString& text)
{
    if (column >= 0 && column < row.size())
        row[column] = text;
}

// The product of the two signs is negative just when one value is above and the other below zero,
// so a zero on either side is never a conflict.
bool CwDocOppositeSigns(double a, double b)
{
    return CompareToZero(a) * CompareToZero(b) < 0;
}

// Works on a trimmed copy because PadNumberText changes the text it is given.
QString CwDocPadded(const QString& text, int width)
{
    QString padded = text.trimmed();
    PadNumberText(padded, width);
    return padded;
}

} // namespace

void CCwDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    AddLedgerColumns(definition);
    MarkValueColumns(definition);
}

int CCwDoc::GetColumnBits() const
{
    // The low 16 bits of the form number choose the optional columns: bit 1 quantity and price,
    // bit 2 foreign amount and rate. Form number 3 gives all four.
    return m_entry.nForm & 0xFFFF;
}

void CCwDoc::AddLedgerColumns(CFormDefinition& definition)
{
    // Bits and column numbers must agree with GetColumnKind below, which decides by the same bits
    // whether these columns belong to the form.
    const int bits = GetColumnBits();
    definition.AddColumn(1, 3099, 0, 0, QStringLiteral("摘      要/MDBSTRING/LEFT/1000"));
    definition.AddColumn(2, 3025, 0, 0, QStringLiteral("科    目/STRING DIGIT/LEFT/0000"));
    definition.AddColumn(3, 3050, 0, 0, QStringLiteral("名    称/MDBSTRING/LEFT/0000"));
    if (bits & 1) {
        definition.AddColumn(10, 1018, 0, 4, QStringLiteral("数量/NUMBER/RIGHT/0000"));
        definition.AddColumn(14, 1018, 2, 4, QStringLiteral("单价/NUMBER/RIGHT/0000"));
    }
    if (bits & 2) {
        definition.AddColumn(11, 1018, 0, 4, QStringLiteral("外币/NUMBER/RIGHT/0000"));
        definition.AddColumn(15, 1018, 2, 4, QStringLiteral("汇率/NUMBER/RIGHT/0000"));
    }
    definition.AddColumn(20, 1218, 2, 2, QStringLiteral("借方金额/NUMBER/RIGHT/0010"));
    definition.AddColumn(22, 1218, 2, 2, QStringLiteral("贷方金额/NUMBER/RIGHT/0010"));
}

// Returns 1 for a column the form needs, 0 for one its bits exclude and 2 for the rest, including
// a position outside the definition.
int CCwDoc::GetColumnKind(const CFormDefinition& definition, int position)
{
    if (position < 0 || position >= definition.aColumns.size())
        return 2;
    const int bits = GetColumnBits();
    switch (CwDocColumnId(definition.aColumns[position])) {
    case COL_SUMMARY:
    case COL_CODE:
    case COL_DEBIT:
    case COL_CREDIT:
        return 1;
    case COL_QUANTITY:
    case COL_PRICE:
        return (bits & 1) ? 1 : 0;
    case COL_FOREIGN:
    case COL_RATE:
        return (bits & 2) ? 1 : 0;
    default:
        return 2;
    }
}

namespace {

// The leaf answers a data file's connection read of its chart, kept under the form stamp they
// were read under: every write of the chart moves the stamp (in the writer's transaction), so
// while a fresh read of the stamp finds the same number and schema the chart is as it was.
struct CKeptLeafCache
{
    // Stamp and schema belong to the leaves beside them and are replaced together with them;
    // answers under a newer stamp must not be mixed with older ones.
    qint64 stamp = 0;
    qint64 schema = 0;
    CLeafAccountCache leaves;
};
// Guards g_keptLeaves, which is shared by all documents of the process.
QMutex g_keptLeavesLock;
QHash<QString, CKeptLeafCache> g_keptLeaves;
// A connection's answers are dropped beyond this many (the next operation starts afresh).
constexpr qsizetype kKeptLeavesAtMost = 5000;

} // namespace

// Rebuilds all rows from the engine's lines. Codes are looked up in one batch first, so that the
// check of each row below finds its answer in the cache.
void CCwDoc::FillRowsFromBook(CLedgerBookContext& book)
{
    m_rows.clear();
    m_rowFlags.clear();
    const int n = m_nShownColumns;
    const int summary = Column(COL_SUMMARY);
    const int code = Column(COL_CODE);
    const int name = Column(COL_NAME);
    const int quantity = Column(COL_QUANTITY);
    const int foreign = Column(COL_FOREIGN);
    const int price = Column(COL_PRICE);
    const int rate = Column(COL_RATE);
    const int debit = Column(COL_DEBIT);
    const int credit = Column(COL_CREDIT);
    const QString unit = UnitOrCurrent();
    // Must stand before the uses of m_pLeafCache below, which are made without a null test.
    CLeafCheckScope leafChecks(*this);
    // Copies of one blank record: setting a record up costs more than copying one.
    const CCwPrj blank(m_nBook);
    // Answers the operation holds already (read with the voucher's header) are not asked again.
    const bool held = std::all_of(book.m_lines.cbegin(), book.m_lines.cend(), [&](const CVoucherLine& line) {
        // Lines without a code need no answer, so a book of blank lines, or one without lines,
        // causes no read of the chart.
        return line.KNO.isEmpty() || m_pLeafCache->Holds(m_nBook, unit, line.KNO);
    });
    if (!held)
        m_pLeafCache->Adopt(m_pDb, LeafAnswersOf(book.m_lines, unit, nullptr));
    m_rows.reserve(book.m_lines.size());
    m_rowFlags.reserve(book.m_lines.size());
    for (const CVoucherLine& line : std::as_const(book.m_lines)) {
        QStringList row;
        QString flags;
        MakeEmptyRow(row, flags);
        // The row is lengthened up to the kind cell before the hidden cells are written by index.
        CwDocEnsureCells(row, n + CELL_KIND + 1);
        row[n + CELL_BITS] = QStringLiteral("0");
        row[n + CELL_KIND] = QStringLiteral("0");
        CwDocSetCell(row, summary, line.MRY);
        CwDocSetCell(row, code, line.KNO);
        if (!line.KNO.isEmpty()) {
            CCwPrj account = blank;
            const int leaf = CheckLeaf(account, m_nBook, line.KNO, unit);
            // Only a leaf account gets bits and a kind. The bits are 1 for quantity plus 2 for
            // foreign currency, so an account with both stores 3; one with auxiliary groups stays
            // at 0. The interface property decides the kind first (1), auxiliary groups after it
            // (2), and otherwise it stays 0.
            if (leaf == 1) {
                const bool aux = account.GetAuxGroupCount() != 0;
                if (!aux)
                    row[n + CELL_BITS] = QString::number(account.GetProperty(CCwPrj::P_QUANTITY)
                                                         + 2 * account.GetProperty(CCwPrj::P_FOREIGN));
                if (account.GetProperty(CCwPrj::P_INTERFACE) != 0)
                    row[n + CELL_KIND] = QStringLiteral("1");
                else if (aux)
                    row[n + CELL_KIND] = QStringLiteral("2");
                row[n + CELL_NAME] = account.NameValue();
            } else {
                // An account that cannot take entries marks its code cell. The row is kept all the
                // same, with the name filled in when the account at least exists.
                if (code >= 0 && code < flags.size())
                    flags[code] = QLatin1Char('1');
                if (leaf == 2)
                    row[n + CELL_NAME] = account.NameValue();
            }
        }
        CwDocSetCell(row, name, row[n + CELL_NAME]);
        row[n + CELL_QUANTITY] = DoubleToText(line.NU);
        CwDocSetCell(row, quantity, row[n + CELL_QUANTITY]);
        row[n + CELL_FOREIGN] = DoubleToText(line.WB);
        CwDocSetCell(row, foreign, row[n + CELL_FOREIGN]);
        // The price is derived from the amount: MY 100 with NU 4 gives 25. The limit keeps a zero
        // out of the division, and the price cell then stays as MakeEmptyRow left it.
        if (std::fabs(line.NU) > 1e-6)
            CwDocSetCell(row, price, DoubleToText(line.MY / line.NU));
        if (std::fabs(line.WB) > 1e-6)
            CwDocSetCell(row, rate, DoubleToText(line.MY / line.WB));
        // Just one of the two amount columns is written. An F of 0 goes to the credit side along
        // with the negative values.
        CwDocSetCell(row, line.F < 1 ? credit : debit, DoubleToText(line.MY));
        m_rows.append(row);
        m_rowFlags.append(flags);
    }
}

CLeafAccountCache CCwDoc::LeafAnswersOf(const QList<CVoucherLine>& lines, const QString& unit,
                                        const CFormVersion* stamp)
{
    // Collects the leaf answers for the codes of the lines: first those kept under an unchanged
    // stamp, then one batch read for the rest. A caller that has already read the stamp passes it
    // in and saves reading it again.
    CLeafAccountCache answers;
    // On a data file the stamp costs one small statement: answers kept under it spare the chart's
    // read. A server's stamp costs a round trip as the chart's read does: there it is not read.
    const QString chart = CCwPrj().GetTableName(m_nBook);
    CFormVersion fresh;
    // The stamp is read here just for a data file and outside a transaction. The local copy lives
    // until the function returns, so pointing at it is allowed.
    if (!stamp && m_pDb && !m_pDb->IsServer() && m_pDb->GetTransDepth() == 0 && ReadFormStamp(m_pDb, false, &fresh))
        stamp = &fresh;
    // Kept answers are not used inside a transaction, where the chart may already hold changes of
    // its own that the stamp comparison is not meant to judge.
    if (stamp && m_pDb && m_pDb->GetTransDepth() == 0) {
        QMutexLocker lock(&g_keptLeavesLock);
        const auto it = g_keptLeaves.constFind(stamp->connection);
        if (it != g_keptLeaves.constEnd() && KeptUnderFormStamp(m_pDb, *stamp, chart, it->stamp, it->schema))
            answers.Adopt(m_pDb, it->leaves);
    }
    // The size before the batch read shows afterwards whether anything new was learnt; if not, the
    // shared map is left alone.
    const qsizetype known = answers.Size();
    QStringList codes;
    for (const CVoucherLine& line : lines)
        codes.append(line.KNO);
    // A failed read leaves the codes out: the rows' checks ask one by one and report it.
    answers.Preload(m_pDb, m_nBook, codes, unit);
    // What was read anew is kept when the chart's triggers are there and the schema is the one
    // the stamp was read under.
    if (stamp && answers.Size() != known && MayKeepUnderFormStamp(m_pDb, *stamp, chart)) {
        QMutexLocker lock(&g_keptLeavesLock);
        // From 64 connections on, entries whose connection name Qt no longer knows are dropped.
        // The erase returns the next iterator, so the loop has no step of its own.
        if (g_keptLeaves.size() >= 64) {
            for (auto it = g_keptLeaves.begin(); it != g_keptLeaves.end();)
                it = QSqlDatabase::contains(it.key()) ? std::next(it) : g_keptLeaves.erase(it);
        }
        CKeptLeafCache& kept = g_keptLeaves[stamp->connection];
        // A changed stamp or schema, or too many answers, starts the entry afresh before the new
        // answers go in. The limit is tested before adding, so one batch may carry an entry past
        // 5000 until the next call.
        if (kept.stamp != stamp->stamp || kept.schema != stamp->schema || kept.leaves.Size() > kKeptLeavesAtMost)
            kept = CKeptLeafCache{stamp->stamp, stamp->schema, CLeafAccountCache()};
        kept.leaves.Adopt(m_pDb, answers);
    }
    return answers;
}

// Without a running check scope there is no cache to take the answers, and the call does nothing.
void CCwDoc::AdoptLeafAnswers(const CLeafAccountCache& answers)
{
    if (m_pLeafCache)
        m_pLeafCache->Adopt(m_pDb, answers);
}

// The counterpart of CollectLinesFromRows: it appends rows and does not clear the existing ones,
// so a caller replacing the rows empties them first. No account is looked up; the hidden texts
// come out of K[0] to K[2].
void CCwDoc::FillRowsFromLines(const QList<CVoucherLine>& lines, const QString& flagText)
{
    const int n = m_nShownColumns;
    const int summary = Column(COL_SUMMARY);
    const int code = Column(COL_CODE);
    const int name = Column(COL_NAME);
    const int quantity = Column(COL_QUANTITY);
    const int foreign = Column(COL_FOREIGN);
    const int price = Column(COL_PRICE);
    const int rate = Column(COL_RATE);
    const int debit = Column(COL_DEBIT);
    const int credit = Column(COL_CREDIT);
    for (int i = 0; i < lines.size(); ++i) {
        const CVoucherLine& line = lines.at(i);
        QStringList row;
        QString flags;
        MakeEmptyRow(row, flags);
        CwDocEnsureCells(row, n + CELL_KIND + 1);
        row[n + CELL_NAME] = line.K[0];
        row[n + CELL_BITS] = line.K[1];
        row[n + CELL_KIND] = line.K[2];
        CwDocSetCell(row, summary, line.MRY);
        CwDocSetCell(row, code, line.KNO);
        // Character i of flagText belongs to line i, so both lists must be passed in the order in
        // which they were collected.
        if (code >= 0 && code < flags.size() && i < flagText.size())
            flags[code] = flagText.at(i);
        CwDocSetCell(row, name, row[n + CELL_NAME]);
        row[n + CELL_QUANTITY] = DoubleToText(line.NU);
        CwDocSetCell(row, quantity, row[n + CELL_QUANTITY]);
        row[n + CELL_FOREIGN] = DoubleToText(line.WB);
        CwDocSetCell(row, foreign, row[n + CELL_FOREIGN]);
        if (std::fabs(line.NU) > 1e-6)
            CwDocSetCell(row, price, DoubleToText(line.MY / line.NU));
        if (std::fabs(line.WB) > 1e-6)
            CwDocSetCell(row, rate, DoubleToText(line.MY / line.WB));
        CwDocSetCell(row, line.F < 1 ? credit : debit, DoubleToText(line.MY));
        m_rows.append(row);
        m_rowFlags.append(flags);
    }
}

// Takes the rows over as they stand, with no check and no row left out, so that half-entered rows
// survive a change of columns. The lines are appended, one for each row, and flagText gets one
// character for each row.
void CCwDoc::CollectLinesFromRows(QList<CVoucherLine>& lines, QString& flagText)
{
    const int n = m_nShownColumns;
    const int summary = Column(COL_SUMMARY);
    const int code = Column(COL_CODE);
    const int quantity = Column(COL_QUANTITY);
    const int foreign = Column(COL_FOREIGN);
    const int debit = Column(COL_DEBIT);
    const int credit = Column(COL_CREDIT);
    flagText = QString(m_rows.size(), QLatin1Char(' '));
    for (int r = 0; r < m_rows.size(); ++r) {
        const QStringList& row = m_rows.at(r);
        CVoucherLine line;
        line.Clear();
        line.MRY = CwDocCell(row, summary);
        // A shown column holds what the user typed and is read first. When the form has no such
        // column, the hidden cell supplies the value, so it is not lost while the column is
        // absent.
        line.NU = quantity >= 0 ? CwDocNumber(row, quantity) : TextToDouble(row.value(n + CELL_QUANTITY));
        line.WB = foreign >= 0 ? CwDocNumber(row, foreign) : TextToDouble(row.value(n + CELL_FOREIGN));
        line.MY = CwDocNumber(row, debit);
        // The debit cell decides first and the credit cell is read just when it holds practically
        // nothing. If both are empty but NU or WB has a value, the line is put on the debit side.
        if (std::fabs(line.MY) > 0.001) {
            line.F = 1;
        } else {
            line.MY = CwDocNumber(row, credit);
            if (std::fabs(line.MY) > 0.001)
                line.F = -1;
            else if (line.F == 0 && std::fabs(line.WB) + std::fabs(line.NU) > 1e-6)
                line.F = 1;
        }
        line.KNO = CwDocCell(row, code);
        // The flag of the code cell travels separately because a CVoucherLine has no place for it
        // here; rows without one keep the blank set above.
        if (code >= 0 && r < m_rowFlags.size() && code < m_rowFlags.at(r).size())
            flagText[r] = m_rowFlags.at(r).at(code);
        line.K[0] = row.value(n + CELL_NAME);
        line.K[1] = row.value(n + CELL_BITS);
        line.K[2] = row.value(n + CELL_KIND);
        lines.append(line);
    }
}

// Joins the bits of all rows: one row with 1 and another with 2 give 3. The result has the same
// layout as GetColumnBits, so it tells which optional columns the rows need.
int CCwDoc::GetRowColumnBits()
{
    int bits = 0;
    for (const QStringList& row : std::as_const(m_rows))
        bits |= TextToInt(row.value(m_nShownColumns + CELL_BITS));
    return bits;
}

// Turns the entered rows into lines and stops at the first one refused. The lines are appended, so
// after a refusal the list still holds those accepted before it and must not be saved.
bool CCwDoc::CheckLinesBeforeSave(QList<CVoucherLine>& lines, int* row, int* column, QString* message)
{
    const int summary = Column(COL_SUMMARY);
    const int code = Column(COL_CODE);
    const int quantity = Column(COL_QUANTITY);
    const int foreign = Column(COL_FOREIGN);
    const int debit = Column(COL_DEBIT);
    const int credit = Column(COL_CREDIT);
    const QString unit = UnitOrCurrent();
    CLeafCheckScope leafChecks(*this);
    int at = -1;
    // The lambda reads `at` when it is called, so each check sets `at` beforehand to the column
    // the cursor should go to.
    auto refuse = [&](const QString& text) {
        if (column)
            *column = at;
        if (message)
            *message = text;
        return false;
    };
    for (int r = 0; r < m_rows.size(); ++r) {
        if (IsRowEmpty(r, false))
            continue;
        const QStringList& cells = m_rows.at(r);
        // Set before the checks, so that a refusal leaves the number of the row concerned with the
        // caller.
        if (row)
            *row = r;
        CVoucherLine line;
        line.Clear();
        line.MRY = CwDocCell(cells, summary);
        at = code;
        line.KNO = CwDocCell(cells, code).trimmed();
        CCwPrj account(m_nBook);
        QString why;
        // Anything but 1 is refused, so an account that exists but has sub-accounts cannot be
        // saved here.
        if (CheckLeaf(account, m_nBook, line.KNO, unit, &why) != 1)
            return refuse(why);
        // Book 2 has further limits on this form: accounts with auxiliary groups and accounts with
        // the interface property are both turned away.
        if (m_nBook == 2) {
            if (account.GetAuxGroupCount() != 0)
                return refuse(QStringLiteral("有辅助核算的科目不能在此登账！"));
            if (account.GetProperty(CCwPrj::P_INTERFACE) != 0)
                return refuse(QStringLiteral("此类科目不能在此登账！"));
        }
        line.NU = CwDocNumber(cells, quantity);
        line.WB = CwDocNumber(cells, foreign);
        // A quantity or foreign amount left in the row after a change of account is dropped when
        // the account does not keep one, and so takes no part in the sign checks below.
        if (account.GetProperty(CCwPrj::P_QUANTITY) == 0)
            line.NU = 0;
        if (account.GetProperty(CCwPrj::P_FOREIGN) == 0)
            line.WB = 0;
        at = debit;
        // Rounding to cents comes before the test for zero, so an amount of 0.004 counts as no
        // amount.
        line.MY = RoundDouble(CwDocNumber(cells, debit), 2);
        if (std::fabs(line.MY) > 0.001) {
            line.F = 1;
        } else {
            line.F = -1;
            line.MY = RoundDouble(CwDocNumber(cells, credit), 2);
        }
        // A line without an amount is allowed if it carries a quantity or foreign amount. Its side
        // then comes from the account: NU 5 with MY 0 on an account of negative direction gets F =
        // -1.
        if (CompareToZero(line.MY) == 0) {
            line.F = 0;
            if (CompareToZero(line.NU) == 0 && CompareToZero(line.WB) == 0)
                return refuse(QStringLiteral("金额为零！"));
            line.F = account.Direction() < 0 ? -1 : 1;
        }
        if (CwDocOppositeSigns(line.MY, line.NU)) {
            at = quantity;
            // The user may accept differing signs. Any other answer stops the save with an empty
            // message, which tells the caller that there is nothing further to show.
            if (KxAskYesNoCancel(QStringLiteral("数量、金额不同号，保存吗？")) != IDYES)
                return refuse(QString());
        }
        if (CwDocOppositeSigns(line.MY, line.WB)) {
            at = foreign;
            if (KxAskYesNoCancel(QStringLiteral("外币金额、本位币金额不同号，保存吗？")) != IDYES)
                return refuse(QString());
        }
        lines.append(line);
    }
    return true;
}

// Fills context.m_lines from a table of items below one account. Mode 0 demands an account with
// auxiliary items and refuses zero rows; in other modes the rows may be auxiliary items or
// accounts. Unlike CheckLinesBeforeSave it refuses differing signs without asking.
bool CCwDoc::CheckAccounts(int mode, CLedgerBookContext& context, int* row, int* column, QString* message)
{
    context.m_lines.clear();
    const QString unit = UnitOrCurrent();
    CLeafCheckScope leafChecks(*this);
    const QString accountCode = m_account.CodeValue();
    int at = 0;
    auto refuse = [&](const QString& text) {
        if (column)
            *column = at < 0 ? 0 : at;
        if (message)
            *message = text;
        return false;
    };
    if (row)
        *row = 0;
    // Mode 0 needs an account that passes the auxiliary check. In other modes an empty code is
    // accepted, but a code that is given must be stored.
    if (mode == 0) {
        CCwPrj probe(m_nBook);
        QString why;
        if (probe.CheckAuxAccount(m_pDb, m_nBook, &accountCode, &unit, &why) != 1)
            return refuse(why);
    } else if (!accountCode.isEmpty()) {
        CCwPrj probe(m_nBook);
        int stored = 0;
        probe.CheckCode(m_pDb, m_nBook, &accountCode, &unit, false, false, &stored);
        if (!stored)
            return refuse(QStringLiteral("科目：%1不存在！").arg(accountCode));
    }
    bool hasSubAccounts = false;
    if (!accountCode.isEmpty()) {
        CCwPrj probe(m_nBook);
        probe.CodeValue() = accountCode;
        bool ok = true;
        hasSubAccounts = probe.CountWhere(m_pDb, m_nBook, false, false, CKxTab::MATCH_DESCENDANTS, &unit, 1, &ok) > 0;
    }
    int auxColumns[5];
    for (int p = 0; p < 5; ++p)
        auxColumns[p] = Column(COL_AUX + p);
    const int code = Column(COL_CODE);
    const int quantity = Column(COL_QUANTITY);
    const int foreign = Column(COL_FOREIGN);
    const int debit = Column(COL_DEBIT);
    const int credit = Column(COL_CREDIT);
    const int direction = m_account.Direction() < 0 ? -1 : 1;
    context.m_line.Clear();
    context.m_line.DZ = 3;
    context.m_line.KNO = accountCode;
    context.m_line.F = direction;
    // Copied for each row, so a row starts with the common account and direction and takes nothing
    // over from the row before.
    const CVoucherLine pattern = context.m_line;
    // Auxiliary groups are used just when the account has no sub-accounts. With sub-accounts the
    // rows name accounts in the code column instead.
    const bool auxPath = mode == 0 || (m_account.GetAuxGroupCount() != 0 && !hasSubAccounts);
    for (int r = 0; r < m_rows.size(); ++r) {
        if (!IsRowEntered(r))
            continue;
        const QStringList& cells = m_rows.at(r);
        CVoucherLine line = pattern;
        if (row)
            *row = r;
        const CCwPrj* owner = &m_account;
        CCwPrj rowAccount(m_nBook);
        if (mode == 0)
            line.MRY = cells.value(m_nShownColumns + 6);
        if (auxPath) {
            for (int p = 0; p < 5; ++p) {
                const int group = m_account.GetAuxGroup(p);
                const int c = auxColumns[p];
                // A group without its column, or a column without its group, means the account's
                // auxiliary setup no longer fits the table on screen; reading on would put codes
                // under the wrong group.
                if ((group >= 0) != (c >= 0)) {
                    at = c;
                    return refuse(QStringLiteral("辅助核算模式发生了变化！"));
                }
                if (c < 0)
                    continue;
                // The stored code is the group number followed by the typed code: group 3 and
                // "0102" give "30102". Auxiliary items are checked in book -1.
                line.K[p] = QString::number(group) + cells.value(c).trimmed();
                at = c;
                CCwPrj item(-1);
                QString why;
                if (CheckLeaf(item, -1, line.K[p], unit, &why) != 1)
                    return refuse(why);
            }
            if (mode == 0)
                line.F = 1;
        } else {
            if (code < 0)
                return refuse(QStringLiteral("无科目代码栏！"));
            at = code;
            line.KNO = cells.value(code).trimmed();
            QString why;
            // Just 0 is refused here, so accounts that are not leaves pass, unlike in the
            // auxiliary branch above.
            if (CheckLeaf(rowAccount, m_nBook, line.KNO, unit, &why) == 0)
                return refuse(why);
            line.F = rowAccount.Direction() < 0 ? -1 : 1;
            owner = &rowAccount;
        }
        // The properties come from the account that owns the row: the common one on the auxiliary
        // path, the row's own on the other.
        line.NU = owner->GetProperty(CCwPrj::P_QUANTITY) == 0 ? 0 : CwDocNumber(cells, quantity);
        line.WB = owner->GetProperty(CCwPrj::P_FOREIGN) == 0 ? 0 : CwDocNumber(cells, foreign);
        line.MY = RoundDouble(CwDocNumber(cells, debit), 2);
        // A table with a single amount column keeps the direction set above. Where a credit column
        // exists and the debit cell is practically empty, a credit amount turns F to -1.
        if (credit >= 0 && std::fabs(line.MY) < 0.001) {
            line.MY = RoundDouble(CwDocNumber(cells, credit), 2);
            if (std::fabs(line.MY) > 0.001)
                line.F = -1;
        }
        at = debit;
        if (mode == 0 && CompareToZero(line.MY) == 0 && CompareToZero(line.NU) == 0 && CompareToZero(line.WB) == 0)
            return refuse(QStringLiteral("金额为零！"));
        if (CwDocOppositeSigns(line.MY, line.NU)) {
            at = quantity;
            return refuse(QStringLiteral("数量、金额不同号！"));
        }
        if (CwDocOppositeSigns(line.MY, line.WB)) {
            at = foreign;
            return refuse(QStringLiteral("外币金额、本位币金额不同号！"));
        }
        // The row the line came from, for the caller's messages about it.
        line.OPNO = QString::number(r);
        context.m_lines.append(line);
    }
    return true;
}

// Direction 1 copies the header into the note's text, any other value copies the text back into
// the header. Notes are recognised by their name in the form definition, so a renamed note is no
// longer bound; unknown names are ignored.
void CCwDoc::BindHeaderNote(int note, QString& text, CVoucherHeader& header, int direction)
{
    if (note < 0 || note >= m_def.aNotes.size())
        return;
    const QString& name = m_def.aNotes.at(note).sNote;
    // The date is cut by position below, so a text of another length is brought to 8 places before
    // it is shown.
    if (direction == 1 && header.T.size() != 8)
        PadNumberText(header.T, 8);
    if (name == QStringLiteral("凭证号")) {
        // Number and class are two notes of one value. Writing one passes the other's present part
        // along, so the notes can be bound in either order without wiping each other.
        if (direction == 1)
            text = m_nBook == 1 ? header.GetSequenceText() : header.CER;
        else
            header.SetNumber(m_nBook == 1 ? header.GetClassCode() : QString(), text);
    } else if (name == QStringLiteral("凭证字")) {
        if (m_nBook != 1)
            return;
        if (direction == 1)
            text = header.GetClassCode();
        else
            header.SetNumber(text, header.GetSequenceText());
    } else if (name == QStringLiteral("附件数")) {
        // A zero count is shown as blank while the open mode is 0 and as 0 otherwise.
        if (direction == 1)
            text = header.PN == 0 && m_nOpenMode == 0 ? QString() : QString::number(header.PN);
        else
            header.PN = TextToInt(text);
    } else if (name == QStringLiteral("制证年")) {
        if (direction == 1)
            text = header.T.left(4);
        else
            header.T = CwDocPadded(text, 4) + header.T.mid(4);
    } else if (name == QStringLiteral("制证月")) {
        // Replaces just the two month places: 20240315 with the text 11 becomes 20241115. The year
        // and day notes treat their own places the same way.
        if (direction == 1)
            text = header.T.mid(4, 2);
        else
            header.T = header.T.left(4) + CwDocPadded(text, 2) + header.T.mid(6);
    } else if (name == QStringLiteral("制证日")) {
        if (direction == 1)
            text = header.T.mid(6);
        else
            header.T = header.T.left(6) + CwDocPadded(text, 2);
    } else if (name == QStringLiteral("出纳员")) {
        if (direction == 1)
            text = header.OPC;
        else
            header.OPC = text;
    }
}

bool CCwDoc::BrowseVoucher(int direction)
{
    // The base document has no voucher to browse to; FALSE says that nothing moved.
    Q_UNUSED(direction);
    return false;
}

QString CCwDoc::CheckRowDate(int closedMonth, CVoucherHeader& header)
{
    // An empty result means the date is usable. The tests run on copies, so header.T keeps what
    // was entered; header.TT receives the accounting month found, or is cleared when the date lies
    // outside the ledger.
    QString date = header.T;
    switch (ValidateDateText(date)) {
    case -1:
        return QStringLiteral("时间位数不足");
    case -2:
        return QStringLiteral("年份太小");
    case -3:
        return QStringLiteral("月份超界");
    case -4:
        return QStringLiteral("日期超界");
    default:
        break;
    }
    CAccountingPeriods periods(m_pDb, m_nBook);
    QString probe = header.T;
    QString month;
    if (periods.GetMonthOfDate(probe, month) != 0) {
        header.TT.clear();
        return QStringLiteral("时间不在账套年度内");
    }
    header.TT = month;
    const int year = GetAppEnvironment().m_nPY;
    // A missing month is an error just for dates of the working year; another year passes without
    // one.
    if (month.isEmpty())
        return TextToInt(header.T.left(4)) == year ? QStringLiteral("无法获取会计月！") : QString();
    // With closedMonth 3 in working year 2024, month 202403 is refused and 202404 passes. Months
    // of other years are not compared.
    if (TextToInt(month.left(4)) == year && TextToInt(month.mid(4, 2)) <= closedMonth)
        return QStringLiteral("本月已作月结！");
    return QString();
}

QString CCwDoc::BuildRowDate(const QString& from, const QString& to, int row, int monthId, int dayId)
{
    const int month = Column(monthId);
    const int day = Column(dayId);
    if (month < 0 || day < 0 || row < 0 || row >= m_rows.size())
        return QString();
    const int m = TextToInt(m_rows.at(row).value(month));
    const int d = TextToInt(m_rows.at(row).value(day));
    const int year = GetAppEnvironment().GetCurrentYear();
    // The rows hold month and day but no year, so the current year and the next are tried. With a
    // range from 20241201 to 20250131 and current year 2024, month 1 day 15 fails as 20240115 and
    // fits as 20250115. Dates are compared as text, which needs the same fixed width on both
    // sides.
    for (int y = year; y <= year + 1; ++y) {
        const QString date = MakeYmdText(y, m, d);
        if (date >= from && date <= to)
            return date;
    }
    return QString();
}

bool CCwDoc::StepToAdjacentVoucher(const QString& keys, int& index, CVoucherHeader& header, int direction,
                                   QString* message, CKxSnapshotScope* reads)
{
    // Without a list of keys the engine finds the neighbour in the book; with one, the step stays
    // among the listed vouchers and wraps round. TRUE means that the header, unit and open mode
    // now belong to the new voucher.
    CLedgerBookContext engine(m_pDb, m_nBook);
    if (!m_bSeveralKeys) {
        // Saving comes before the snapshot begins, so the reads that follow see what was just
        // saved.
        if (!SaveModified())
            return false;
        if (reads)
            reads->Begin();
        QString end;
        // With a snapshot and no message pointer the text is caught in `end`, because a box shown
        // at this point would wait for the user while the snapshot is still held.
        if (!engine.MoveToAdjacentVoucher(header, direction != 0, message || !reads ? message : &end)) {
            // The end of the book is told with the file let go (a failure to let go is logged).
            if (reads && !message) {
                (void)reads->End();
                if (!end.isEmpty())
                    KxError(end);
            }
            return false;
        }
        SetUnit(header.HDO);
        // The three keys are copied first, since the header they come from is also the target of
        // the load.
        const QString unit = header.HDO;
        const QString period = header.TT;
        const QString number = header.CER;
        engine.LoadVoucherHeader(&unit, period, number, &header);
        RefreshReadOnly();
        m_nOpenMode = 1;
        return true;
    }
    QStringList list = keys.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const int k = list.size();
    if (k < 2)
        return false;
    if (reads)
        reads->Begin();
    int at = index;
    int found = -1;
    QString foundUnit;
    CVoucherHeader candidate;
    // At most k - 1 steps visit the other keys and never return to the start. With 3 keys, going
    // on from index 2 tries 0 and then 1. Keys whose voucher cannot be read are passed over.
    for (int step = 0; step < k - 1 && found < 0; ++step) {
        at = direction ? at + 1 : at - 1;
        if (at < 0)
            at = k - 1;
        if (at >= k)
            at = 0;
        // A key has the form period_number_unit; 202403_0012_01 gives 202403, 0012 and 01. The
        // period is taken by length, the other two by the separators.
        const QStringList parts = list.at(at).split(QLatin1Char('_'));
        const QString period = list.at(at).left(6);
        const QString number = parts.value(1);
        const QString unit = parts.value(2);
        bool ok = true;
        if (engine.LoadVoucherHeader(&unit, period, number, &candidate, &ok) > 0 && ok) {
            found = at;
            foundUnit = unit;
        }
    }
    if (found < 0 || found == index)
        return false;
    RefreshReadOnly();
    QString question;
    // The question of saving comes after the target is known, so a step that leads nowhere does
    // not trouble the user.
    if (NeedsSave(question)) {
        // Asked with the file let go; what follows is read in the state the save leaves (a
        // failure to let go is logged, and the save fails on it).
        if (reads)
            (void)reads->End();
        if (!SaveModified())
            return false;
        if (reads)
            reads->Begin();
    }
    // The lines are read in the document's unit: another unit's voucher of the same number
    // must not stand under this header.
    SetUnit(foundUnit);
    // Header and index are changed just here, after the last way to fail, so a refused save leaves
    // the caller on its old voucher.
    header = candidate;
    index = found;
    m_nOpenMode = 1;
    return true;
}

QString CCwDoc::GetCellTip(QString& text, void* view, int row, int column, const QString& area)
{
    Q_UNUSED(view);
    text.clear();
    // The tip kind decides which column ids and hidden cells are looked at, as the tables lay out
    // their hidden cells differently. The checks run from strongest to weakest, and the first that
    // applies gives the tip.
    const int kind = CellTipKind();
    if (area != QStringLiteral("TEXT") || row < 0 || row >= m_rows.size() || column < 0
        || column >= m_nShownColumns)
        return text;
    const QStringList& cells = m_rows.at(row);
    const int n = m_nShownColumns;
    // The shown column is mapped back to its place in the form definition, since hidden columns
    // shift the numbering. Without a place the id is -1 and matches no tip by column.
    const int position = m_columnPositions.value(column, -1);
    const int id = position >= 0 && position < m_def.aColumns.size() ? m_def.aColumns.at(position).nType % 100 : -1;
    const bool editable = !m_bReadOnly;
    if (kind == 0 || kind == 1) {
        // The mark of rows made by another module stands in hidden cell 5 for kind 0 and in 4 for
        // kind 1.
        if (TextToInt(cells.value(n + (kind == 0 ? 5 : 4))) != 0)
            return text = QStringLiteral("别的模块生成的数据，不能修改或删除。");
        if (id == (kind == 0 ? 3 : 73)) {
            text = QStringLiteral("此处可录入出纳自编的单据号");
            if (FindModuleDataType(1, false))
                text += QStringLiteral("，\n也可以录入对应的会计记账凭证") + QStringLiteral("\n号。录入对应的会计记账凭证号")
                        + QStringLiteral("\n时，可实现与复式账自动对账。");
            return text;
        }
        // A tip about ownership appears just for rows of another operator; rows without an author
        // go on to the tips below.
        const QString author = cells.value(n + (kind == 0 ? 2 : 5)).trimmed();
        if (!author.isEmpty() && author != KxContext().GetOperatorCode())
            return text = QStringLiteral("操作员：(%1)%2录入的数据，不能修改或删除。").arg(author, GetOperatorName(author));
    }
    // When the table is read-only the tip for the summary is empty, because it describes editing.
    if (id == (kind == 0 ? 4 : COL_SUMMARY))
        return text = editable ? QStringLiteral("若摘要为空，按F2键或双击鼠标，可就近拷贝其它行的摘要。") : QString();
    const QString unit = UnitOrCurrent();
    if (kind != 0 && id >= 2 && id <= 9) {
        const int code = Column(COL_CODE);
        if (code < 0)
            return text;
        CCwPrj account(m_nBook);
        // The account is described for all columns in this id range, but the hint on how to enter
        // a code appears just over the code column, when nothing was found and the table can be
        // edited.
        text = account.DescribeAccount(m_pDb, m_nBook, unit, cells.value(code).trimmed());
        if (editable && column == code && text.isEmpty())
            text = QStringLiteral("请在此处录入科目代码") + QStringLiteral("\n按F2、Enter键或双击鼠标，可调出科目目录框选择科目。")
                   + QStringLiteral("\n若要新增和修改科目，调出科目目录框后即可操作。");
        return text;
    }
    if ((kind == 2 || kind == 3) && id >= COL_AUX && id <= COL_AUX + 4) {
        const QString typed = cells.value(column).trimmed();
        if (!typed.isEmpty()) {
            // The item is looked up under its group number put before the typed code, the same
            // form that CheckAccounts stores.
            CCwPrj item(-1);
            text = item.DescribeAccount(m_pDb, -1, unit,
                                        QString::number(m_account.GetAuxGroup(id - COL_AUX)) + typed);
        }
        if (editable && text.isEmpty())
            text = QStringLiteral("请在此处录入辅助科目代码")
                   + QStringLiteral("\n按F2、Enter键或双击鼠标，可调出辅助科目目录框选择辅助科目。")
                   + QStringLiteral("\n若要新增和修改辅助科目，调出辅助科目目录框后即可操作。");
        return text;
    }
    if (id == COL_DEBIT || id == COL_CREDIT) {
        if (kind == 3) {
            // The flags are tested in turn, so a cell with 24 (8 and 16 together) is explained by
            // its sub-accounts and not by its auxiliary items.
            const int flags = TextToInt(cells.value(n));
            if (flags & 1)
                return text = QStringLiteral("此科目连接着其它模块，年初余额") + QStringLiteral("\n由其它模块生成。");
            if (flags & 8)
                return text = QStringLiteral("此科目有子目，年初余额") + QStringLiteral("\n由其子目汇总生成。");
            if (flags & 16)
                return text = QStringLiteral("此科目带辅助核算，年初余额") + QStringLiteral("\n不能在此直接录入。");
        }
        if (editable)
            text = QStringLiteral("F12：调计算器计算，可返回计算结果。")
                   + QStringLiteral("\nCtrl+F12：调计息器计算，可返回计算结果。")
                   + QStringLiteral("\nShift+F12：调计税器计算，可返回计算结果。");
    }
    return text;
}

// Runs BindHeaderNote over the head notes and then the foot notes. Direction 1 fills the texts,
// other values carry them back into the header.
void CCwDoc::BindHeaderNotes(CVoucherHeader& header, int direction)
{
    for (int side = 0; side < 2; ++side) {
        const QList<QList<int>>& positions = side ? m_footNotePositions : m_headNotePositions;
        QList<QStringList>& texts = side ? m_footNoteTexts : m_headNoteTexts;
        // Both lists are bounded, so notes without a text, or texts without a note, are passed
        // over when the layout and the texts differ in length.
        for (int l = 0; l < positions.size() && l < texts.size(); ++l) {
            for (int p = 0; p < positions[l].size() && p < texts[l].size(); ++p)
                BindHeaderNote(positions[l][p], texts[l][p], header, direction);
        }
    }
}

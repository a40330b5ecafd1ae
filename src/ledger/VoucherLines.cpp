// Voucher-line arrays: merging, splitting into the stored form and writing the lines of a
// voucher inside its save's transaction; the display helpers of the voucher window.

#include "VoucherRows.h"

#include "CwPrj.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxRights.h"
#include "KxTransaction.h"
#include "VoucherInputChecks.h"

#include <cmath>

namespace voucherlines {

// The stricter of the two comparisons, used for merging equal lines. SameAccountAndSide looks at
// KNO and side alone, so a detail with auxiliary codes still matches its plain main line.
bool SameKeyAndSide(const CVoucherLine& a, const CVoucherLine& b)
{
    return a.F == b.F && a.IsSameAccount(b);
}
bool SameAccountAndSide(const CVoucherLine& a, const CVoucherLine& b)
{
    return a.F == b.F && a.KNO == b.KNO;
}
void ZeroValues(CVoucherLine& l)
{
    l.MY = l.NU = l.WB = 0;
}

} // namespace voucherlines

// Compares magnitudes against a tolerance, so rounding remains count as zero while one cent (0.01)
// in MY does not. All three values must be zero: a line with only a quantity is kept.
bool HasZeroValues(const CVoucherLine& line)
{
    return std::fabs(line.MY) <= 0.001 && std::fabs(line.NU) <= KX_ZERO_TOLERANCE
           && std::fabs(line.WB) <= KX_ZERO_TOLERANCE;
}

// Adds each later duplicate to its first occurrence, which keeps its place and its texts. The
// inner index stays put after a removal because the next line has moved into that position.
void MergeDuplicateVoucherLines(QList<CVoucherLine>& lines)
{
    for (int i = 0; i < lines.size(); ++i) {
        for (int j = i + 1; j < lines.size();) {
            if (voucherlines::SameKeyAndSide(lines[i], lines[j])) {
                lines[i].AddSigned(lines[j]);
                lines.removeAt(j);
            } else {
                ++j;
            }
        }
    }
}

// The order within each side is kept. A line with F 0 goes with the debits.
void MoveDebitLinesFirst(QList<CVoucherLine>& lines)
{
    QList<CVoucherLine> debits;
    QList<CVoucherLine> credits;
    for (const CVoucherLine& l : lines)
        (l.F >= 0 ? debits : credits).append(l);
    lines = debits + credits;
}

// Drops a line without auxiliary codes when the same account also has one with codes, whichever
// side either is on. The search runs over the unchanged input, so earlier drops do not affect
// later decisions.
void DropPlainLinesOfDetailedAccounts(QList<CVoucherLine>& lines)
{
    QList<CVoucherLine> kept;
    for (const CVoucherLine& l : lines) {
        bool detailed = false;
        if (!l.HasAuxiliaryCodes()) {
            for (const CVoucherLine& other : lines)
                detailed = detailed || (other.KNO == l.KNO && other.HasAuxiliaryCodes());
        }
        if (!detailed)
            kept.append(l);
    }
    lines = kept;
}

void MergeVoucherLinesByAccount(QList<CVoucherLine>& summary, QList<CVoucherLine>& entries)
{
    summary.clear();
    for (int i = 0; i < entries.size();) {
        const CVoucherLine& l = entries.at(i);
        if (!l.HasAuxiliaryCodes()) {
            // takeAt removes the element `l` refers to, so `l` must not be used after this. The
            // index stays, as the next entry has moved up.
            summary.append(entries.takeAt(i));
            continue;
        }
        bool present = false;
        for (const CVoucherLine& s : summary)
            present = present || voucherlines::SameAccountAndSide(s, l);
        if (!present) {
            CVoucherLine copy = l;
            for (QString& k : copy.K)
                k.clear();
            summary.append(copy);
        }
        ++i;
    }
}

// Replaces a summary line's values by the total of its details. Lines without a matching detail
// keep their own values.
void SumSummaryLinesFromDetails(QList<CVoucherLine>& summary, const QList<CVoucherLine>& details)
{
    for (int i = 0; i < summary.size(); ++i) {
        bool matched = false;
        for (const CVoucherLine& d : details) {
            if (!voucherlines::SameAccountAndSide(summary[i], d))
                continue;
            // Cleared at the first match only: clearing earlier would lose the values of a line
            // without details, clearing again would lose the details already added.
            if (!matched)
                voucherlines::ZeroValues(summary[i]);
            matched = true;
            summary[i].AddSigned(d);
        }
        if (!matched)
            continue;
        // The first line now holds the full total for its account and side, so a later one would
        // count the same details twice.
        for (int j = i + 1; j < summary.size();) {
            if (voucherlines::SameAccountAndSide(summary[i], summary[j]))
                summary.removeAt(j);
            else
                ++j;
        }
    }
}

void FillEmptySummaries(QList<CVoucherLine>& lines)
{
    // Runs downwards so that a filled text carries on: "A", "", "" becomes "A", "A", "A". An empty
    // first summary stays empty.
    for (int i = 1; i < lines.size(); ++i) {
        if (lines[i].MRY.isEmpty())
            lines[i].MRY = lines[i - 1].MRY;
    }
}

// ===== Writing the lines of a voucher ===========================================================

bool CLedgerBookContext::SaveVoucherLines(CVoucherHeader header, QList<CVoucherLine>& mainLines,
                                          QList<CVoucherLine>& details)
{
    // Both lists are changed by this: empty lines go and the details end up behind the main lines.
    mainLines = ToStoredForm(mainLines, details);
    // Joins the voucher's transaction when there is one (a savepoint), else is its own.
    CKxTransaction tx(m_db);
    return tx.IsActive() && WriteStoredLines(header, mainLines) && tx.Commit();
}

// Turns main lines and details into the list that is stored, changing both arguments. A main line
// with details stays as a zero line, since the details carry its amount: 1122 with 150 and details
// of 100 and 50 is stored as 0, 100 and 50, which still sums to 150. Details are filtered first,
// or one without values would zero a main line and lose its amount.
QList<CVoucherLine> CLedgerBookContext::ToStoredForm(QList<CVoucherLine>& mainLines, QList<CVoucherLine>& details)
{
    for (int i = 0; i < details.size();) {
        if (!details[i].HasAuxiliaryCodes() || HasZeroValues(details[i]))
            details.removeAt(i);
        else
            ++i;
    }
    for (int i = 0; i < mainLines.size();) {
        bool carried = false;
        for (const CVoucherLine& d : details)
            carried = carried || voucherlines::SameAccountAndSide(mainLines[i], d);
        if (carried) {
            voucherlines::ZeroValues(mainLines[i]);
        } else if (HasZeroValues(mainLines[i])) {
            mainLines.removeAt(i);
            continue;
        }
        ++i;
    }
    mainLines += details;
    return mainLines;
}

// Prepares the insert statements without running them. Rows are numbered upwards from `firstRn` in
// list order, and m_line is left holding the last row.
QList<CKxBatchStatement> CLedgerBookContext::VoucherLineInserts(const CVoucherHeader& header,
                                                                const QList<CVoucherLine>& lines, int firstRn,
                                                                bool storedForm, bool cashFlow)
{
    if (lines.isEmpty())
        return {};
    // Many rows to a statement: each statement on the lines also runs the sums' trigger.
    QList<CVoucherHeader> headers;
    QList<CVoucherLine> rows;
    QList<int> rns;
    for (int i = 0; i < lines.size(); ++i) {
        headers.append(header);
        rows.append(lines.at(i));
        rows.last().OPNO = header.OPP; // the maker the engine set
        if (storedForm)
            rows.last().DZ = 3;
        rns.append(firstRn + i);
    }
    m_line = rows.constLast();
    return LineInserts(headers, rows, rns, 1, 0, cashFlow);
}

bool CLedgerBookContext::WriteStoredLines(const CVoucherHeader& header, const QList<CVoucherLine>& lines)
{
    m_header = header;
    QList<CKxBatchStatement> statements = VoucherLineInserts(header, lines, 0, true, false);
    return m_db->RunTogether(statements, nullptr, true);
}

bool CLedgerBookContext::InsertAllLines(bool cashFlow)
{
    // Only book 1 has cash-flow rows; for other books there is nothing to write, and that counts
    // as success.
    if (m_nBook != 1 && cashFlow)
        return true;
    CKxTransaction tx(m_db);
    if (!tx.IsActive())
        return false;
    for (int i = 0; i < m_lines.size(); ++i) {
        m_line = m_lines.at(i);
        m_line.OPNO = m_header.OPP;
        m_line.DZ = 3;
        if (!InsertLine(i, 1, 0, cashFlow, 128))
            return false;
    }
    return tx.Commit();
}

// Saves a voucher with its lines as one unit: checks, then the lock, then the writes, then the
// commit. The lists come by value because ToStoredForm changes them, and `message` gives the
// reason where a check refuses.
bool CLedgerBookContext::SaveVoucherWithLines(bool isNew, const QString& oldPeriod, const QString& oldNumber,
                                              QList<CVoucherLine> mainLines, QList<CVoucherLine> details,
                                              const QList<CVoucherLine>& cashFlowLines, QString* message,
                                              const QString& right)
{
    // Checked before ToStoredForm drops lines, so the row number in a refusal still fits the lists
    // the caller passed.
    if (!voucherinput::CheckVoucherAmounts(mainLines + details, message)
        || !voucherinput::CheckVoucherLineTexts(mainLines + details, message))
        return false;
    CKxTransaction tx(m_db);
    if (!tx.IsActive()) {
        if (message)
            *message = m_db->LastError();
        return false;
    }
    // The whole voucher is checked before anything is written (generated ones included).
    QList<CVoucherLine> stored = ToStoredForm(mainLines, details);
    if (!RequireRight(m_nBook, right, message) || (!stored.isEmpty() && !ValidateBeforeWrite(stored, message))
        || !voucherinput::CheckVoucherAmounts(cashFlowLines, message)
        || !voucherinput::CheckVoucherLineTexts(cashFlowLines, message))
        return false;
    // Taken after the checks, so a refused voucher does not hold up other writers, and before the
    // first write.
    if (!LockBookForSave()) {
        if (message)
            *message = m_db->LastError();
        return false;
    }
    // The directory row and the cash-flow rows, then the stored form, all in this transaction
    // under the one lock.
    if (!WriteLockedVoucher(isNew, oldPeriod, oldNumber, {}, cashFlowLines, message, stored))
        return false;
    if (!tx.Commit()) {
        if (message)
            *message = m_db->LastError();
        return false;
    }
    return true;
}

// Keeps the lines whose account exists and has property 0 equal to 0. The matching header goes
// with each removed line, because the two lists are paired by index; m_headers may be shorter.
int CLedgerBookContext::KeepOrdinaryAccountLines()
{
    for (int i = 0; i < m_lines.size();) {
        CCwPrj account(m_nBook);
        const bool found = account.LoadByKey(m_db, m_nBook, m_lines[i].KNO, nullptr, CKxTab::MATCH_KEY, nullptr, 0) > 0;
        if (!found || account.GetProperty(0) != 0) {
            m_lines.removeAt(i);
            if (i < m_headers.size())
                m_headers.removeAt(i);
        } else {
            ++i;
        }
    }
    return int(m_lines.size());
}

// Clears summaries and codes that repeat the last one shown for the same account and side, even
// with other accounts in between. Summaries A, A, B, B become A, "", B, "". It changes m_lines
// itself, so the texts must be filled in again before the lines are used as data.
void CLedgerBookContext::BlankRepeatedLineTexts(QStringList display[5])
{
    QString handled = QStringLiteral(";");
    for (int i = 0; i < m_lines.size(); ++i) {
        const CVoucherLine& first = m_lines.at(i);
        if (first.KNO.isEmpty() || (first.F != 1 && first.F != -1))
            continue;
        const QString key = first.KNO + u' ' + QString::number(first.F) + u';';
        // The semicolons on both sides make the key match whole: with ";11001 1;" handled, account
        // 1001 is still new.
        if (handled.contains(u';' + key))
            continue;
        handled += key;
        QString summary = first.MRY;
        QString codes[5];
        for (int k = 0; k < 5; ++k)
            codes[k] = first.K[k];
        for (int j = i + 1; j < m_lines.size(); ++j) {
            CVoucherLine& l = m_lines[j];
            if (l.KNO != first.KNO || l.F != first.F)
                continue;
            if (l.MRY == summary)
                l.MRY.clear();
            else
                summary = l.MRY;
            for (int k = 0; k < 5; ++k) {
                if (l.K[k] == codes[k]) {
                    l.K[k].clear();
                    if (j < display[k].size())
                        display[k][j].clear();
                } else {
                    codes[k] = l.K[k];
                }
            }
        }
    }
}

// Fills the gaps left by BlankRepeatedLineTexts, walking each account and side in the same order
// and copying the last text seen downwards. Row order matters: a cleared line moved above its
// source would take another text.
void CLedgerBookContext::FillRepeatedLineTexts(QStringList display[5])
{
    QString handled = QStringLiteral(";");
    for (int i = 0; i < m_lines.size(); ++i) {
        const CVoucherLine& first = m_lines.at(i);
        if (first.KNO.isEmpty() || (first.F != 1 && first.F != -1))
            continue;
        const QString key = first.KNO + u' ' + QString::number(first.F) + u';';
        if (handled.contains(u';' + key))
            continue;
        handled += key;
        QString summary = first.MRY;
        QString codes[5];
        QString shown[5];
        for (int k = 0; k < 5; ++k) {
            codes[k] = first.K[k];
            shown[k] = display[k].value(i);
        }
        for (int j = i + 1; j < m_lines.size(); ++j) {
            CVoucherLine& l = m_lines[j];
            // A wholly blank line stays blank and does not become an entry with copied texts.
            if (l.KNO != first.KNO || l.F != first.F || l.IsBlank())
                continue;
            if (l.MRY.isEmpty())
                l.MRY = summary;
            else
                summary = l.MRY;
            for (int k = 0; k < 5; ++k) {
                // A code of at most one character counts as blank. The displayed text is copied
                // along with the code so that the two stay in step; a longer code becomes the new
                // source for the lines below.
                if (l.K[k].size() <= 1) {
                    l.K[k] = codes[k];
                    if (j < display[k].size())
                        display[k][j] = shown[k];
                } else {
                    codes[k] = l.K[k];
                    shown[k] = display[k].value(j);
                }
            }
        }
    }
}

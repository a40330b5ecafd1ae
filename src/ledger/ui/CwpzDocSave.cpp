// Saving a voucher from its window: the checks of the header, the lines and the auxiliary detail
// lines, then the directory row, the lines, the cash-flow rows and the log entry in one
// transaction under the data file's write lock.

#include "CwpzDoc.h"

#include "FormChildFrm.h"

#include "KxContext.h"
#include "KxDatabase.h"
#include "KxLogTask.h"
#include "KxNumber.h"
#include "KxOperaters.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "LedgerSeams.h"
#include "OperatingEnvironment.h"
#include "VoucherRows.h"

#include <QHash>

#include <cmath>

namespace {

// The operation log's entry of a voucher save: module 1, operation 10.
constexpr int kVoucherLogModule = 1;
constexpr int kVoucherLogFunction = 10;

// Values within 1e-7 of zero count as having no sign, so a quantity of 0 beside an amount of 100
// is no conflict, while 5 beside -100 is.
bool PzSaveOppositeSigns(double a, double b)
{
    return (a > 1e-7 && b < -1e-7) || (a < -1e-7 && b > 1e-7);
}

// Releases the write lock on every way out of the save.
struct PzSaveUnlock
{
    CKxDatabase* db;
    // SaveDocument declares this guard before its transaction. Locals are destroyed in reverse
    // order, so the transaction object is gone before the lock is released.
    ~PzSaveUnlock() { db->UnlockExclusiveWrite(); }
};

} // namespace

// Accepts every header. SaveDocument treats a false answer like an empty list of lines: a stored
// voucher is then deleted and a new one is not written.
bool CCwpzDoc::AcceptHeader(CVoucherHeader header)
{
    Q_UNUSED(header);
    return true;
}

// Keeps two separate positions, one cell in the grid and one in the auxiliary pane. -1 stands for
// no position, and SaveDocument resets all four before it starts checking.
void CCwpzDoc::SetSaveFailure(int row, int column, int paneRow, int paneColumn)
{
    m_nFailedRow = row;
    m_nFailedColumn = column;
    m_nFailedPaneRow = paneRow;
    m_nFailedPaneColumn = paneColumn;
}

// Returns an empty text when the header may be saved, otherwise the message to show. Creating a
// voucher from a template uses the same check, so nothing here may rely on the write lock being
// held.
QString CCwpzDoc::CheckHeaderBeforeSave()
{
    int toHeader = 0;
    ForEachNote(&toHeader);
    // An empty cashier code is allowed; only a code that was entered must be found.
    if (!m_header.OPC.isEmpty() && LookupOperator(m_header.OPC, nullptr, CKxTab::MATCH_KEY, nullptr) <= 0)
        return FormatString("代码为“%s”的出纳员不存在！", m_header.OPC);
    // The closed month is read again: another machine may have closed it since the window opened.
    COperatingEnvironment& env = GetAppEnvironment();
    // The database's own error text is preferred, and the general message is used only when there
    // is none. An empty return here would let the save go on without a closed month to compare
    // with.
    if (!env.LoadSystemTable(m_pDb)) {
        const QString why = m_pDb ? m_pDb->LastError() : QString();
        return why.isEmpty() ? QStringLiteral("无法读取系统参数表！") : why;
    }
    return CheckRowDate(env.m_nMM, m_header);
}

// Checks the auxiliary details of each line and rebuilds both lists. A line whose account has
// auxiliary groups is merged with later lines of the same account and side, and its amount becomes
// the sum of its details. Other lines stay as they are. On failure the lists may be half rebuilt,
// so the caller must drop them and use only the reported position and message.
bool CCwpzDoc::CheckVoucherLines(const CVoucherHeader& header, QList<CVoucherLine>& lines,
                                 QList<CVoucherLine>& details, int* lineIndex, int* errorRow, int* errorField,
                                 QString* message)
{
    details.clear();
    *lineIndex = 0;
    *errorRow = -1;
    *errorField = 0;
    message->clear();
    const QString unit = GetUnitCode();
    // The position each line had in `lines` as given, which the caller maps to its grid row.
    QList<int> origin;
    // Follows every removal made in `lines`. With accounts A, B, A, C, where A has details, the
    // second A is removed and C moves to index 2, but its entry here still says 3.
    for (int i = 0; i < lines.size(); ++i)
        origin.append(i);
    // Sets only the field and the message; the loops have already set the line and the detail row.
    // An empty message means the operator has answered a question, so the caller stops without
    // showing another box.
    const auto fail = [&](int field, const QString& text) {
        *errorField = field;
        *message = text;
        return false;
    };
    QHash<QString, CCwPrj> accounts;
    QHash<QString, bool> leafItems;
    // An auxiliary item that exists for the unit and has no sub-items.
    const auto isLeafItem = [&](const QString& code) {
        auto known = leafItems.constFind(code);
        if (known == leafItems.constEnd()) {
            // The code itself must be found and the count of its descendants must be exactly 0.
            // The answer is cached, because many detail lines can share one item.
            CCwPrj item(-1);
            const bool leaf = item.CountByKey(m_pDb, -1, code, CKxTab::MATCH_KEY, &unit, 0) > 0
                              && item.CountByKey(m_pDb, -1, code, CKxTab::MATCH_DESCENDANTS, &unit, 0) == 0;
            known = leafItems.insert(code, leaf);
        }
        return known.value();
    };
    for (int i = 0; i < lines.size(); ++i) {
        *lineIndex = origin.at(i);
        // A copy, because lines are removed from the list further down while this one is still
        // being compared.
        const CVoucherLine main = lines.at(i);
        // A long voucher repeats its accounts: each is read once per check.
        auto known = accounts.constFind(main.KNO);
        if (known == accounts.constEnd()) {
            CCwPrj record(m_nBook);
            // An account that is empty or cannot be loaded is cached with an empty code. The test
            // below then passes its line through unchanged, and repeated lines do not read it
            // again.
            if (main.KNO.isEmpty() || record.LoadByKey(m_pDb, m_nBook, main.KNO, nullptr, CKxTab::MATCH_KEY, &unit, 0) <= 0)
                record.CodeValue().clear();
            known = accounts.insert(main.KNO, record);
        }
        const CCwPrj& account = known.value();
        if (account.CodeValue().isEmpty() || account.GetAuxGroupCount() <= 0)
            continue;
        // Runs backwards so that a removal does not shift the entries still to be visited. The
        // amounts of the removed lines need not be added here, because the sum below takes in all
        // details of this account and side.
        for (int j = int(lines.size()) - 1; j > i; --j) {
            if (lines.at(j).KNO == main.KNO && lines.at(j).F == main.F) {
                lines.removeAt(j);
                origin.removeAt(j);
            }
        }
        *errorRow = -1;
        double sum = 0;
        const int firstDetail = int(details.size());
        for (CVoucherLine detail : std::as_const(m_details)) {
            if (detail.KNO != main.KNO || detail.F != main.F)
                continue;
            // Counts blank details too, so the number is the detail's position among all details
            // of this account and side. The callers use it as the pane row.
            ++*errorRow;
            if (detail.IsBlank())
                continue;
            int failed = -1;
            for (int p = 0; p < 5; ++p) {
                const int group = account.GetAuxGroup(p);
                // The account does not use this position, so a code left there is cleared and not
                // stored.
                if (group < 0) {
                    detail.K[p].clear();
                    continue;
                }
                const QString code = detail.K[p];
                // The first character of the code must be the digit of the group: for group 3 only
                // codes beginning with 3 fit. The item must also exist and have no sub-items.
                if (code.isEmpty() || code.at(0) != QLatin1Char(char('0' + group)) || !isLeafItem(code)) {
                    failed = p;
                    break;
                }
            }
            // Asked again because clearing unused positions may have left the line blank. Such a
            // line is skipped before a failed code is reported.
            if (detail.IsBlank())
                continue;
            if (failed >= 0)
                return fail(failed, QStringLiteral("科目为空、不存在、不是末级科目、或不匹配！"));
            // Details without a summary of their own take that of the main line. `detail` is a
            // loop copy, so m_details keeps what the operator entered.
            if (detail.MRY.isEmpty())
                detail.MRY = main.MRY;
            detail.OPNO = header.OPP;
            if (CompareToZero(detail.MY) == 0)
                return fail(FIELD_AMOUNT, QStringLiteral("金额为零！"));
            if (PzSaveOppositeSigns(detail.NU, detail.MY)) {
                *errorField = FIELD_QUANTITY;
                // The operator may accept the differing signs. Any answer but yes stops the save
                // with an empty message and the position of the quantity.
                if (KxAskYesNoCancel(QStringLiteral("数量、金额不同号！")) != IDYES)
                    return fail(FIELD_QUANTITY, QString());
            }
            if (PzSaveOppositeSigns(detail.MY, detail.WB)) {
                *errorField = FIELD_AMOUNT;
                if (KxAskYesNoCancel(QStringLiteral("外币金额、本位币金额不同号！")) != IDYES)
                    return fail(FIELD_AMOUNT, QString());
            }
            details.append(detail);
            sum += detail.MY;
        }
        // The main line always takes the total of its details: 30 and 70 give 100, whatever amount
        // the line had before. Details of 50 and -50, or no details at all, give 0, and the line
        // is then dropped.
        lines[i].MY = sum;
        if (std::fabs(sum) <= 0.001) {
            // Its details go with it: detail lines are never stored without their main line.
            details.erase(details.begin() + firstDetail, details.end());
            lines.removeAt(i);
            origin.removeAt(i);
            // The next line has moved into this index, and stepping back keeps the loop from
            // skipping it.
            --i;
        }
    }
    return true;
}

// Counts only filled rows, since empty ones produce no line. With rows filled, empty, filled,
// index 1 gives row 2. An index beyond the filled rows gives the last row, or 0 for an empty grid.
int CCwpzDoc::GridRowOfLine(int index) const
{
    int n = -1;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (!IsRowEmpty(row, false) && ++n == index)
            return row;
    }
    return qMax(int(m_rows.size()) - 1, 0);
}

void CCwpzDoc::ShowDoneMessage(const QString& number, const QString& done)
{
    if (auto* frame = dynamic_cast<CFormChildFrm*>(m_pFrame))
        frame->ShowStatusMessage(DocumentWord() + number + done);
}

// Checks first and writes last, all under the write lock, so other writers holding to that lock
// cannot change the data between a check and the store. Each refusal returns false and leaves the
// open mode and the baseline as they were. A new voucher with no lines left returns true although
// nothing is stored.
bool CCwpzDoc::SaveDocument(int flag)
{
    if (flag != 0)
        return false;
    SetSaveFailure(-1, -1, -1, -1);
    // The window's lines are what gets written, so a voucher whose lines could not be read is
    // turned away before the lock is taken.
    if (!m_strUnreadLines.isEmpty()) {
        KxError(QStringLiteral("凭证分录读不出来，不能保存：") + m_strUnreadLines);
        return false;
    }
    CLedgerBookContext a(m_pDb, 1);
    if (!m_pDb->LockExclusiveWrite(a.GetDirTable(), QStringLiteral("保存记账凭证")))
        return false;
    PzSaveUnlock unlock{m_pDb};
    // Shows the message, if there is one, and gives the false that SaveDocument returns. An empty
    // text stays silent because the operator has already been asked.
    const auto refuse = [](const QString& message) {
        if (!message.isEmpty())
            KxError(message);
        return false;
    };

    const QString headerFault = CheckHeaderBeforeSave();
    if (!headerFault.isEmpty())
        return refuse(headerFault + QStringLiteral("\n\n不能存盘！"));

    QList<CVoucherLine> lines;
    int row = 0;
    int column = 0;
    QString message;
    WithdrawSummaryOffers();
    if (!CheckLinesBeforeSave(lines, &row, &column, &message)) {
        SetSaveFailure(row, column, -1, -1);
        return refuse(message);
    }
    FillEmptySummaries(lines);

    const QString word = m_header.GetClassCode();
    CVoucherCategory category;
    // A negative result is a read error and stops the save. 0 means there is no such category, and
    // the voucher then passes without category rules. These rules see the lines as entered, before
    // details replace any amounts.
    const int found = CVoucherCategory::LoadByCode(m_pDb, word, &category);
    if (found < 0)
        return refuse(m_pDb->LastError());
    if (found > 0) {
        a.m_header = m_header;
        a.m_lines = lines;
        if (!a.CheckVoucherClassRules(category, &message))
            return refuse(message);
    }

    QList<CVoucherLine> details;
    int lineIndex = 0;
    int paneRow = -1;
    int field = 0;
    if (!CheckVoucherLines(m_header, lines, details, &lineIndex, &paneRow, &field, &message)) {
        const int gridRow = GridRowOfLine(lineIndex);
        // The credit cell first: entering the row decides the side the pane shows.
        OnCurrentRowChanged(gridRow, QStringLiteral("TEXT"));
        const int side = FindValueColumn(m_nDirection > 0 ? COL_DEBIT : COL_CREDIT);
        SetSaveFailure(gridRow, side, paneRow, PaneColumnOfField(field));
        return refuse(message);
    }

    // An unbalanced voucher is kept only as a draft the operator asked for (review refuses it).
    double balance = 0;
    // F carries the side's sign, so a debit of 100 and a credit of 100 cancel out. The amounts are
    // those left by CheckVoucherLines, so the sums of the details count here and not the typed
    // totals.
    for (const CVoucherLine& line : std::as_const(lines))
        balance += line.F * line.MY;
    // Rounding and the 0.001 limit absorb floating-point remainders. A difference of 0.01 still
    // brings up the question, whose default button is No.
    if (std::fabs(RoundDouble(balance, 6)) > 0.001) {
        if (KxMessageBox(QStringLiteral("借贷不平！是否仍然保存？"), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
            return false;
        a.AllowUnbalancedDraft(true);
    }

    const bool isNew = m_nOpenMode == 0;
    const QString unit = GetUnitCode();
    const QString op = KxContext().GetOperatorCode();
    // Set before the transaction begins, so the date is remembered even when the write then fails.
    VoucherOpenParams()[OP_LAST_DATE] = m_header.T;

    CKxTransaction tx(m_pDb);
    if (!tx.IsActive())
        return refuse(m_pDb->LastError());
    // A stored voucher is changed only by its maker and only while nobody reviewed it; the
    // window's read-only state may be older than the row.
    if (!isNew) {
        // A separate reader, so that loading the old header does not overwrite what `a` holds. The
        // lookup uses the baseline's period and number, because the operator may have changed both
        // in the window.
        CVoucherBook stored(m_pDb, 1);
        bool ok = true;
        CVoucherHeader old;
        const int exists = stored.LoadVoucherHeader(&unit, m_baseline.TT, m_baseline.CER, &old, &ok);
        if (!ok)
            return refuse(m_pDb->LastError());
        if (exists > 0 && (!old.OPN.isEmpty() || old.OPP != op))
            return refuse(FormatString("凭证：%s_%s\n已复核或不是您制作的，不能修改！", m_baseline.TT, m_baseline.CER));
    }

    QString logText;
    // CheckVoucherLines can empty the list, for example when the details of the only line cancel
    // out. AcceptHeader is not asked in that case.
    const bool write = !lines.isEmpty() && AcceptHeader(m_header);
    if (write) {
        // The cash-flow rows are assigned inside the transaction, from the links it sees.
        QList<CVoucherLine> cashRows;
        // The build starts from a copy of the lines and changes that copy, so `lines` itself is
        // stored untouched. Without a cash-flow provider the voucher is saved with no cash rows.
        if (ICashFlowItems* items = CashFlowItems()) {
            cashRows = lines;
            if (!items->BuildVoucherCashFlow(m_pDb, true, cashRows, &details, &message))
                return refuse(message);
        }
        // Needed again here, because the header was set above only when the category was found.
        a.m_header = m_header;
        if (!a.SaveVoucherWithLines(isNew, m_baseline.TT, m_baseline.CER, lines, details, cashRows, &message))
            return refuse(message);
        if (isNew)
            logText = FormatString("新增凭证：%s_%s", m_header.TT, m_header.CER);
        else if (m_baseline.TT == m_header.TT && m_baseline.CER == m_header.CER)
            logText = FormatString("修改凭证：%s_%s", m_header.TT, m_header.CER);
        else
            logText = FormatString("修改凭证：%s_%s --> %s_%s", m_baseline.TT, m_baseline.CER, m_header.TT,
                                   m_header.CER);
    } else if (!isNew) {
        // Nothing left to store: the voucher the window showed goes (not whatever the edited
        // number names now).
        if (!a.DeleteVoucher(&unit, m_baseline.TT, m_baseline.CER, true, &message))
            return refuse(message.isEmpty() ? FormatString("凭证：%s_%s\n已复核或不是您制作的，不能修改！",
                                                           m_baseline.TT, m_baseline.CER)
                                             : message);
        logText = FormatString("删除凭证：%s_%s", m_baseline.TT, m_baseline.CER);
    }
    // The text stays empty when a new voucher had nothing to store, and then no log entry is made.
    if (!logText.isEmpty())
        CKxLogTask(kVoucherLogModule, kVoucherLogFunction, logText);
    // The window's state is changed only below this point, so after a failed commit it still
    // describes the voucher as it was opened.
    if (!tx.Commit())
        return refuse(m_pDb->LastError());

    if (write)
        ShowDoneMessage(m_header.CER, QStringLiteral("已保存"));
    else if (!isNew)
        ShowDoneMessage(m_baseline.CER, QStringLiteral("已删除"));
    if (write) {
        QStringList& params = VoucherOpenParams();
        params.append(m_header.TT + QLatin1Char('_') + m_header.CER + QLatin1Char('_') + unit);
        params[OP_PERIOD] = m_header.TT;
        params[OP_FLAG4] = QStringLiteral("0");
        params[OP_CLASS_FILTER].clear();
        params[OP_MAKER_FILTER].clear();
        params[OP_REVIEWER_FILTER].clear();
        params[OP_LAST_CLASS] = m_header.GetClassCode();
        // The saved header becomes the key for the next save. Together with open mode 1, it makes
        // that save replace this voucher instead of adding another.
        m_baseline = m_header;
        m_nOpenMode = 1;
    } else {
        // Nothing is stored under this window any more, so the next save counts as a new voucher.
        m_nOpenMode = 0;
    }
    RefreshReadOnly();
    return true;
}

/*
 * Decides whether the value behind a header note of a stock document is acceptable, and normalises
 * some of those values in the record on the way. CheckNotes walks the given names in order and
 * hands them to CheckNote, which compares the name with the labels valid for this class, kind and
 * sign, then with the date and number notes, and last with the positions of the additional fields.
 * The result travels in a StockDocNoteCheck. Values rewritten by one check stay in the record when
 * another note fails.
 */
#include "StockDocHeadNote.h"

#include "AccountingPeriods.h"
#include "InventoryParams.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxNumber.h"
#include "KxOperaters.h"
#include "KxText.h"
#include "OperatingEnvironment.h"
#include "StockDocEngine.h"

namespace {

const QString kYearNote = QStringLiteral("开单年");
const QString kNumberNote = QStringLiteral("单据号");

bool Fail(StockDocNoteCheck& outcome, const QString& message)
{
    outcome.message = message;
    outcome.passed = false;
    return false;
}

} // namespace

// With m_nPY 2025 and m_nMM 3, "202412" and "202503" are closed while "202504" is open.
bool IsInventoryMonthClosed(const QString& month)
{
    const COperatingEnvironment& env = GetAppEnvironment();
    const int year = TextToInt(month.left(4));
    return year < env.m_nPY || (year == env.m_nPY && TextToInt(month.mid(4, 2)) <= env.m_nMM);
}

CStockDocHeadNoteCheck::CStockDocHeadNoteCheck(CKxDatabase* db, int docClass, int kind, int sign,
                                               QList<CBookCardField> headerFields)
    : m_pDb(db), m_nDocClass(docClass), m_nKind(kind), m_nSign(sign), m_headerFields(std::move(headerFields))
{
}

void CStockDocHeadNoteCheck::CheckDate(CStockDocEngine& record, StockDocNoteCheck& outcome)
{
    // A bad month or day redirects markName to its own note; the other failures keep the name that
    // CheckNote put there.
    switch (ValidateDateText(record.T)) {
    case 0: break;
    case -1: Fail(outcome, QStringLiteral("时间位数不足")); return;
    case -2: Fail(outcome, QStringLiteral("年份太小")); return;
    case -3:
        outcome.markName = QStringLiteral("开单月");
        Fail(outcome, QStringLiteral("月份超界"));
        return;
    default:
        outcome.markName = QStringLiteral("开单日");
        Fail(outcome, QStringLiteral("日期超界"));
        return;
    }
    CAccountingPeriods periods(m_pDb, 7);
    QString date = record.T;
    QString month;
    if (periods.GetMonthOfDate(date, month) != 0 || month.size() != 6) {
        Fail(outcome, QStringLiteral("时间不在账套年度内"));
        return;
    }
    // TT is set before the closing test, so the record carries the month even when that test
    // fails.
    record.TT = month;
    if (IsInventoryMonthClosed(month))
        Fail(outcome, QStringLiteral("本月已作月结！"));
}

void CStockDocHeadNoteCheck::CheckNumber(CStockDocEngine& record, StockDocNoteCheck& outcome)
{
    const int width = GetInventoryParamInt(8, m_pDb) + 4;
    // A reference, because PadNumberText at the end of the chain rewrites the record's own number.
    // The tests before it refuse blank, non-digit, all-zero ("000") and overlong texts, so only a
    // positive number that fits is padded.
    QString& dh = record.DH;
    if (dh.isEmpty())
        Fail(outcome, QStringLiteral("未录入单据号！"));
    else if (!IsDigitsOnly(dh))
        Fail(outcome, QStringLiteral("单据号应为数字！"));
    else if (LengthWithoutLeadingZeros(dh) == 0)
        Fail(outcome, QStringLiteral("单据号应大于零！"));
    else if (dh.size() > width)
        Fail(outcome, FormatString("单据号长度应为%d位！", width));
    else if (!PadNumberText(dh, width))
        Fail(outcome, QStringLiteral("单据号错误！"));
}

bool CStockDocHeadNoteCheck::CheckSalesman(const CStockDocEngine& record, StockDocNoteCheck& outcome)
{
    const QString& code = record.OPR[1];
    if (code.isEmpty())
        return Fail(outcome, QStringLiteral("未录入业务员！"));
    // Three states: 0 not read yet, 1 read, -1 failed. A failed read is remembered and not retried
    // by this object, so later salesman checks fail as well.
    if (m_nOperatorsRead == 0) {
        QList<QList<int>> extras;
        m_nOperatorsRead = CKxOperaters().SelectRecordsWith(m_pDb, 0, QString(), QString(), QStringList(),
                                                              m_operators, extras) ? 1 : -1;
    }
    // "Could not read" is not "no such operator".
    if (m_nOperatorsRead < 0)
        return Fail(outcome, m_pDb->LastError());
    if (LookupOperator(code, &m_operators, CKxTab::MATCH_KEY, nullptr) <= 0)
        return Fail(outcome, FormatString("业务员“%s”不存在！", code));
    return true;
}

bool CStockDocHeadNoteCheck::CheckNote(const QString& name, CStockDocEngine& record, StockDocNoteCheck* result,
                                       QString foundNames[4])
{
    // Filled locally and copied out at the end, so the checks can write to it even when the caller
    // passes no result.
    StockDocNoteCheck outcome;
    outcome.name = outcome.markName = name;
    QString local[4];
    QString* found = foundNames ? foundNames : local;
    const int c = m_nDocClass, k = m_nKind, s = m_nSign;
    // A label that is empty for this class, kind and sign must not match, or a blank name would
    // run a check that does not apply.
    const auto is = [&name](const QString& label) { return !label.isEmpty() && label == name; };
    bool checked = true;
    if (is(GetWarehouseLabel(c, k, s)))
        outcome.passed = record.CheckWarehouse(m_pDb, c, k, s, &found[0], &outcome.message);
    else if (is(GetTransferUnitLabel(k, s)))
        outcome.passed = record.CheckAccountingUnit(c, k, s, &found[1], &outcome.message);
    else if (is(GetCounterpartLabel(c, k, s)))
        outcome.passed = record.CheckCounterpart(m_pDb, c, k, s, &found[2], &outcome.message);
    else if (is(GetSecondCounterpartLabel(c, k, s)))
        outcome.passed = record.CheckSecondCounterpart(m_pDb, c, k, s, &found[3], &outcome.message);
    else if (is(CStockDocEngine::GetFlowStepName(c, k, s, 1, 1)))
        outcome.passed = CheckSalesman(record, outcome);
    else if (name == kYearNote || name == kNumberNote) {
        // CheckDate and CheckNumber return nothing and only clear this flag through Fail, so it
        // has to be true before they run.
        outcome.passed = true;
        if (name == kYearNote)
            CheckDate(record, outcome);
        else
            CheckNumber(record, outcome);
    } else {
        checked = false;
        for (const CBookCardField& field : m_headerFields) {
            // The range test guards the index into NT. A field with rn 3 answers to the note named
            // "3".
            if (field.rn < 0 || field.rn >= 10 || QString::number(field.rn) != name)
                continue;
            // The message is looked at after ParseInput has run: a text left there counts as a
            // failure even if the call returned true.
            outcome.passed = field.ParseInput(record.NT[field.rn], &outcome.message) && outcome.message.isEmpty();
            checked = true;
            break;
        }
    }
    if (outcome.passed)
        outcome.message.clear();
    if (result)
        *result = outcome;
    return checked;
}

bool CStockDocHeadNoteCheck::CheckNotes(const QStringList& names, CStockDocEngine& record, bool stop,
                                        QString* message, QList<StockDocNoteCheck>* outcomes, QString foundNames[4],
                                        const std::function<bool(const QString&)>& isPlaced)
{
    QStringList failures;
    bool anyChecked = false, allPassed = true;
    for (const QString& name : names) {
        StockDocNoteCheck outcome;
        if (!CheckNote(name, record, &outcome, foundNames))
            continue;
        anyChecked = true;
        if (!outcome.passed) {
            allPassed = false;
            if (!outcome.message.isEmpty())
                failures.append(outcome.message);
        }
        // The month or day note may be the one that is placed, hence markName and not name. A
        // failed note skipped here has already cleared allPassed and added its text.
        if (isPlaced && !isPlaced(outcome.markName))
            continue;
        if (outcomes)
            outcomes->append(outcome);
        if (stop && !outcome.passed)
            break;
    }
    if (message)
        *message = failures.join(u'\n');
    // An empty list, or one whose names have no check, gives false and not a pass.
    return anyChecked && allPassed;
}

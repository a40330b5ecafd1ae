// The ledger's page of the data-information dialog and its answers to the module requests.
// Every count runs bound or on program texts; a count that fails reads as 0, an engine check
// that fails only sets its line's state.

#include "CwDataType.h"
#include "LedgerUnits.h"

#include "CwPrj.h"
#include "DataInfoItem.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxDw.h"
#include "KxPrompt.h"
#include "KxTabArray.h"
#include "KxTabState.h"
#include "KxUnitServices.h"
#include "LedgerExchange.h"
#include "LedgerSeams.h"
#include "Wbt.h"

namespace {

// Set from outside through SetLedgerExchange and not owned here. It is null until then, so the
// requests that need it test it first.
ILedgerExchange* g_ledgerExchange = nullptr;

// These values go into the item's nImage. Checks give Failed or Passed, while lines that just
// state a fact use Informs.
enum InfoState { Failed = 0, Passed = 1, Informs = 2 };

CDataInfoItem InfoItem(int state, const QString& topic, const QString& result, const QString& details = QString())
{
    CDataInfoItem item;
    item.nImage = state;
    item.sTopic = topic;
    item.sResult = result;
    item.sDetails = details;
    return item;
}

// A count of 3 with the suffix 张 reads "3张"; zero or less reads 无, so a count that failed looks
// the same as none.
QString InfoCount(int n, const char16_t* suffix)
{
    return n > 0 ? QString::number(n) + QString::fromUtf16(suffix) : QStringLiteral("无");
}

// A check of the voucher engine as a line: its finding as the details.
CDataInfoItem InfoCheckItem(const QString& topic, bool passed, const QString& finding, const QString& passedText,
                        const QString& failedText)
{
    // The finding is closed with a line break if it lacks one. It is shown for a failed check and
    // dropped for a passed one.
    QString details = finding;
    if (!details.isEmpty() && !details.endsWith(QStringLiteral("\r\n")))
        details += QStringLiteral("\r\n");
    return InfoItem(passed ? Passed : Failed, topic, passed ? passedText : failedText, passed ? QString() : details);
}

QString InfoLevelLines(const QList<int>& widths, bool groupDigit)
{
    QString lines;
    for (int i = 0; i < widths.size(); ++i) {
        // For auxiliary accounts the first level's width includes the group digit, which is not
        // part of the level itself: widths 4 and 2 are shown as 3 and 2.
        const int width = widths[i] - (groupDigit && i == 0 ? 1 : 0);
        lines += QStringLiteral("%1级最大级长：%2\r\n").arg(i + 1).arg(width);
    }
    return lines;
}

// Gives an empty text for a unit that is not found, because its caller prints the code in front
// anyway. InfoUnitCodeName falls back to the code instead, as its result stands alone.
QString InfoUnitName(const QString& code)
{
    CKxDw dw;
    CKxTabArray found;
    if (dw.LookupUnit(code, CKxTab::MATCH_KEY, &found, nullptr) > 0)
        return found[0].NameValue();
    return QString();
}

QString InfoUnitCodeName(const QString& code)
{
    CKxDw dw;
    CKxTabArray found;
    if (dw.LookupUnit(code, CKxTab::MATCH_KEY, &found, nullptr) > 0)
        return found[0].GetCodeNameText();
    return code;
}

QString InfoAccountLines(const CKxTabArray& records)
{
    QString lines;
    for (int i = 0; i < records.GetSize(); ++i)
        lines += records[i].CodeValue() + QStringLiteral("  ") + records[i].NameValue() + QStringLiteral("\r\n");
    return lines;
}

} // namespace

ILedgerExchange::~ILedgerExchange() = default;

ILedgerExchange* LedgerExchange()
{
    return g_ledgerExchange;
}

// Hands back the previous exchange, so that the caller can restore it or dispose of it; nothing is
// deleted here.
ILedgerExchange* SetLedgerExchange(ILedgerExchange* exchange)
{
    ILedgerExchange* previous = g_ledgerExchange;
    g_ledgerExchange = exchange;
    return previous;
}

// Fills the page from top to bottom, one appended line per fact or check. The operation number,
// right and title are set before the database is tested, so they are valid even when no lines
// follow. The list is not cleared first.
void CCwDataType::FillDataInfoPage(CKxDatabase* db, const QString& year, const QString& month, int& logOperation,
                                   QString& right, QString& title, QList<CDataInfoItem>& lines)
{
    logOperation = 22;
    right = QStringLiteral("36");
    title = QStringLiteral("账务信息");
    if (!db)
        return;
    const int n = m_nType;
    const bool book1 = n == 1;
    const QString word = VoucherWord();
    const QString period = year + month;
    const QString unit = GetCurrentUnitCode();
    // Both condition texts are added behind a Where that already has a condition of its own; a new
    // query using them must keep to that form.
    const QString treeCondition = AppendUnitTreeCondition(2, &unit);
    const QString unitCondition = AppendUnitCondition(2, &unit);
    const QString lineTable = QStringLiteral("CwBook%1").arg(n);
    const QString dirTable = QStringLiteral("CwDir%1").arg(n);
    // This can be null, so each check below tests it first and then shows as failed with no
    // details.
    std::unique_ptr<ILedgerBookContext> context = MakeLedgerBookContext(db, n);

    // Whatever its name suggests, FindUnbalancedUnits returning true is taken as balanced here and
    // in HandleRequest.
    auto balance = [&](const QString& topic, const QString& at, bool opening) {
        QString finding;
        const bool passed = context && context->FindUnbalancedUnits(at, opening, &finding);
        lines.append(InfoCheckItem(topic, passed, finding, QStringLiteral("平"), QStringLiteral("不平")));
    };
    if (book1) {
        // The empty period asks for the latest balance. The others name a month: for the year 2024
        // the opening is checked at 202401 and the closing at 202412.
        balance(QStringLiteral("最新余额"), QString(), false);
        balance(QStringLiteral("年初余额"), year + QStringLiteral("01"), true);
        balance(QStringLiteral("年末余额"), year + QStringLiteral("12"), false);
        balance(QStringLiteral("月初余额"), period, true);
        balance(QStringLiteral("月末余额"), period, false);
    }

    // The last posting date of each unit.
    {
        // The two columns run in parallel: rows[0][r] is the unit and rows[1][r] its latest date.
        QStringList rows[2];
        db->QueryStringColumns(QStringLiteral("Select rtrim(HDO),Max(T) From ") + lineTable
                                   + QStringLiteral(" Where YE='1' And jc='0'") + treeCondition
                                   + QStringLiteral(" Group By HDO Order By HDO"),
                               QString(), QVariantList(), rows, 2);
        if (rows[0].isEmpty()) {
            lines.append(InfoItem(Informs, QStringLiteral("最后账务时间"), QStringLiteral("空账")));
        } else {
            QString latest;
            QString details;
            for (int r = 0; r < rows[0].size(); ++r) {
                // The dates are compared as text, which works as long as their text order is their
                // time order. The current unit counts towards the latest date but gets no detail
                // line, since the result is mostly about it.
                latest = qMax(latest, rows[1][r]);
                if (rows[0][r] != unit)
                    details += QStringLiteral("%1 %2：%3\r\n").arg(rows[0][r], InfoUnitName(rows[0][r]), FormatDateText(rows[1][r]));
            }
            lines.append(InfoItem(Informs, QStringLiteral("最后账务时间"), FormatDateText(latest), details));
        }
    }

    // Counts the current unit's tree for the month; the period is bound as a parameter, not
    // written into the statement.
    const int vouchers = db->QueryInt(QStringLiteral("Select Count(*) From ") + dirTable + QStringLiteral(" Where TT=?")
                                          + treeCondition,
                                      QString(), {period});
    lines.append(InfoItem(Informs, QStringLiteral("本月%1数").arg(word), InfoCount(vouchers, u"张")));
    if (!book1) {
        const int plain = db->QueryInt(QStringLiteral("Select Count(*) From ") + lineTable
                                           + QStringLiteral(" Where TT=? And YE='1' And bz<>'2' And jc='0'")
                                           + treeCondition,
                                       QString(), {period});
        lines.append(InfoItem(Informs, QStringLiteral("本月普通单式账"), InfoCount(plain, u"笔")));
    }
    {
        QString finding;
        const bool passed = context && context->CheckNumberContinuity(period, &finding);
        lines.append(InfoCheckItem(QStringLiteral("本月%1号连续性").arg(word), passed, finding, QStringLiteral("连续"),
                               QStringLiteral("不连续")));
    }
    {
        QString finding;
        const bool passed = context && context->ReportUnreviewed(period, &finding);
        lines.append(InfoCheckItem(QStringLiteral("截止本月末未复核%1").arg(word), passed, finding, QStringLiteral("无"),
                               QStringLiteral("有")));
    }
    if (book1) {
        QStringList rows[3];
        // One row comes back for each unit, month and voucher number whose signed amounts do not
        // cancel out. The limit of .001 lets tiny remainders of floating-point sums pass as
        // balanced: a remainder of 0.0000001 is ignored, while a difference of one cent is listed.
        const int found = db->QueryStringColumns(
            QStringLiteral("Select rtrim(HDO),rtrim(TT),rtrim(Cer) From CWBOOK1 Where TT<=? And jc='0' And ye<>'0'"
                           " Group By HDO,TT,Cer Having abs(sum(f*my))> .001 Order By HDO,TT,Cer"),
            QString(), {period}, rows, 3);
        QString details;
        for (int r = 0; r < found; ++r) {
            // Records with an empty unit code get no unit in front, just the date text and the
            // number.
            if (!rows[0][r].isEmpty())
                details += InfoUnitCodeName(rows[0][r]) + QStringLiteral("：");
            details += FormatDateText(rows[1][r]) + rows[2][r] + QStringLiteral("\r\n");
        }
        // Like every other check here: passed (1) when no voucher is out of balance.
        lines.append(InfoItem(found > 0 ? Failed : Passed, QStringLiteral("截止本月末不平的%1").arg(word),
                          found > 0 ? QStringLiteral("共%1张").arg(found) : QStringLiteral("无"), details));

        QString finding;
        const bool passed = context && context->CheckCarryOverTemplates(&finding);
        lines.append(InfoCheckItem(QStringLiteral("期末余额应结平的账户"), passed, finding, QStringLiteral("已结平"),
                               QStringLiteral("未结平")));
    }

    // The shape of the chart.
    CCwPrj chart(n);
    const QString noPrefix;
    CKxTabArray records;
    // The three calls reuse one array because just their counts matter. Group accounts are the
    // difference: 120 accounts of which 90 are leaves make 30 groups.
    const int firstLevel = chart.LoadByKey(db, n, QString(), &records, CKxTab::MATCH_CHILDREN, &unit, 0);
    const int leaves = chart.LoadByKey(db, n, QString(), &records, CKxTab::MATCH_LEAVES, &unit, 0);
    const int all = chart.LoadByKey(db, n, QString(), &records, CKxTab::MATCH_DESCENDANTS, &unit, 0);
    lines.append(InfoItem(Informs, QStringLiteral("会计一级科目"), QStringLiteral("%1个").arg(firstLevel)));
    lines.append(InfoItem(Informs, QStringLiteral("会计末级科目"), QStringLiteral("%1个").arg(leaves)));
    lines.append(InfoItem(Informs, QStringLiteral("组科目"), QStringLiteral("%1个").arg(all - leaves)));
    {
        QList<int> widths;
        // The derived list has one entry per level, so its size is the number of levels and an
        // empty list means that no accounts are set up.
        chart.DeriveLevelWidths(db, n, QString(), nullptr, &widths, &unit);
        if (widths.isEmpty())
            lines.append(InfoItem(Informs, QStringLiteral("科目级数及各级级最大级长"), QStringLiteral("未设置科目")));
        else
            lines.append(InfoItem(Informs, QStringLiteral("科目级数及各级级最大级长"),
                              QStringLiteral("%1级").arg(widths.size()), InfoLevelLines(widths, false)));
    }
    // Auxiliary accounts are loaded under type -1, and their groups have a single digit as key. A
    // digit without a record of its own gets no line.
    CCwPrj aux(-1);
    for (int g = 0; g <= 9; ++g) {
        const QString digit = QString::number(g);
        CKxTabArray group;
        if (aux.LoadByKey(db, -1, digit, &group, CKxTab::MATCH_KEY, &unit, 0) <= 0)
            continue;
        const QString topic = QStringLiteral("＜%1%2＞辅助科目级数及各级级最大级长").arg(digit, group[0].NameValue());
        QList<int> widths;
        aux.DeriveLevelWidths(db, -1, digit, nullptr, &widths, &unit);
        if (widths.isEmpty())
            lines.append(InfoItem(Informs, topic, QStringLiteral("未设置"), QStringLiteral("未设置")));
        else
            lines.append(InfoItem(Informs, topic, QStringLiteral("%1级").arg(widths.size()), InfoLevelLines(widths, true)));
    }
    {
        CKxTabArray records;
        const int found = chart.SelectRecords(db, n, QStringLiteral("Where CK<>''") + unitCondition,
                                              QStringLiteral("Order By KNO"), &records);
        QString details;
        for (int i = 0; i < records.GetSize(); ++i)
            details += records[i].CodeValue() + u' ' + records[i].NameValue() + QStringLiteral("\r\n");
        lines.append(InfoItem(Informs, QStringLiteral("辅助核算科目"), InfoCount(found, u"个"), details));
    }
    // This beginning carries no Where, so each of the three counts adds its own: the month alone,
    // everything up to the month, and all periods.
    const QString reported = QStringLiteral("Select Count(*) From ") + lineTable;
    lines.append(InfoItem(Informs, QStringLiteral("本月外部报入的辅助账报表"),
                      InfoCount(db->QueryInt(reported + QStringLiteral(" Where TT=? And jc='1'") + unitCondition,
                                         QString(), {period}),
                            u"条")));
    lines.append(InfoItem(Informs, QStringLiteral("截止本月外部报入的辅助账报表"),
                      InfoCount(db->QueryInt(reported + QStringLiteral(" Where TT<=? And jc='1'") + unitCondition,
                                         QString(), {period}),
                            u"条")));
    lines.append(InfoItem(Informs, QStringLiteral("外部报入的辅助账报表"),
                      InfoCount(db->QueryInt(reported + QStringLiteral(" Where jc='1'") + unitCondition), u"条")));
    {
        CKxTabArray roots;
        // The roots are listed twice in the details: first as codes joined by 、 on one line, then
        // one per line with their names.
        const int found = chart.LoadByProperty(db, n, CCwPrj::P_CURRENT, 2, &noPrefix, &unit, &roots);
        if (found <= 0) {
            lines.append(InfoItem(Informs, QStringLiteral("往来客户信息"), QStringLiteral("未设置"),
                              QStringLiteral("未设置往来账户根科目")));
        } else {
            QStringList codes;
            for (int i = 0; i < roots.GetSize(); ++i)
                codes.append(roots[i].CodeValue());
            lines.append(InfoItem(Informs, QStringLiteral("往来客户信息"), QStringLiteral("%1种").arg(found),
                              QStringLiteral("往来账户根科目：%1\r\n").arg(codes.join(QStringLiteral("、")))
                                  + InfoAccountLines(roots)));
        }
    }
    // Quantity and foreign-currency accounts differ just in the property asked for and the topic,
    // so one loop body serves both.
    for (const auto& [position, topic] : {std::pair{int(CCwPrj::P_QUANTITY), QStringLiteral("数量核算科目")},
                                          std::pair{int(CCwPrj::P_FOREIGN), QStringLiteral("外币核算科目")}}) {
        CKxTabArray records;
        const int found = chart.LoadByProperty(db, n, position, 1, &noPrefix, &unit, &records);
        lines.append(InfoItem(Informs, topic, found > 0 ? QStringLiteral("%1个").arg(found) : QStringLiteral("无"),
                          found > 0 ? InfoAccountLines(records) : QString()));
    }
    {
        CWbt currency;
        CKxTabArray records;
        const int found = currency.LoadByKey(db, 0, QString(), &records, CKxTab::MATCH_BRANCH, &unit, 0);
        lines.append(InfoItem(Informs, QStringLiteral("外币"),
                          found > 0 ? QStringLiteral("%1种").arg(found) : QStringLiteral("未设置")));
    }
}

// Answers one numbered request for this ledger. What the return value means depends on the
// request: for some it is the outcome, for others it is true throughout and the outcome is in the
// answer, which may be null.
bool CCwDataType::HandleRequest(int request, const QString& text, QString* answer, const QString& types)
{
    const int n = m_nType;
    const bool book1 = n == 1;
    CKxDatabase* db = KxContext().GetDatabase();
    ILedgerExchange* exchange = LedgerExchange();
    auto append = [answer](const QString& line) {
        if (answer)
            *answer += line;
    };
    switch (request) {
    case 13: {
        bool ok = true;
        // Here true means that the month has no vouchers. A missing database or a failed count
        // gives false, so the caller does not take an unread period for an empty one.
        const int count = db ? db->QueryInt(QStringLiteral("Select Count(*) From CwDir%1 Where TT=?").arg(n), QString(),
                                            {text}, &ok)
                             : 0;
        // A count that could not be read is no proof that the period is empty.
        return db && ok && count <= 0;
    }
    case 2: {
        std::unique_ptr<ILedgerBookContext> context = MakeLedgerBookContext(db, n);
        // The cheap way out is the && chain: the first failing check ends it. A missing context
        // counts as a failure too.
        bool passed = context && context->ReportUnreviewed(text, nullptr) && context->CheckNumberContinuity(text, nullptr);
        if (passed && book1)
            passed = context->FindUnbalancedUnits(text, false, nullptr) && context->CheckCarryOverTemplates(nullptr);
        // The outcome travels in the answer, not in the return value. Each failing ledger adds its
        // number, so "1" becomes "1;3" once ledger 3 fails as well.
        if (!passed && answer)
            *answer += (answer->isEmpty() ? QString() : QStringLiteral(";")) + QString::number(n);
        return true;
    }
    case 3:
        if (exchange)
            append(exchange->GetExportDescription(n));
        return true;
    case 4:
        // The export belongs to ledger 1, and the others return true so as not to fail the
        // request. Ledger 1 itself fails without an exchange; requests 6, 10 and 11 work the same
        // way.
        return !book1 || (exchange && exchange->ExportElectronicBook(db, n, text));
    case 5:
        if (exchange)
            append(exchange->WriteAccountSetDescription(n));
        return true;
    case 6:
        return !book1 || (exchange && exchange->ExportAccountSetText(db, n, text));
    case 10:
    case 11:
        return !book1 || (exchange && exchange->ExportStandardTables(db, n, request, text));
    case 8:
    case 9:
        return MergeUnit(request, text, types);
    case 12:
        // The request names one ledger by number and the others stay silent. The answer is built
        // of lines with a name, a tab and a letter.
        if (text.trimmed().toInt() == n) {
            append(QStringLiteral("CWBOOK%1\tK\n").arg(n));
            if (book1) {
                append(QStringLiteral("ToZw\tZ\n"));
                append(QStringLiteral("CashFlowPrg\tP\n"));
            }
        }
        return true;
    case 15: {
        // A disabled ledger passes without being checked, so it cannot hold up the request.
        if (!m_bEnabled)
            return true;
        // The text holds the unit code and the period on separate lines; a missing line reads as
        // empty.
        const QStringList fields = text.split(u'\n');
        const QString unitCode = fields.value(0);
        const QString period = fields.value(1);
        // The checks cover the unit (or all units) through the current unit.
        const QString previousUnit = GetCurrentUnitCode();
        // The switch comes before the context is made, so that both the context and its checks see
        // the requested unit. It has to be undone below on every path, so no return may be put in
        // between.
        SetCurrentUnit(unitCode, false);
        std::unique_ptr<ILedgerBookContext> context = MakeLedgerBookContext(db, n);
        // Each check overwrites the answer. As the chain stops at the first failure, the text left
        // there is the finding of the check that failed.
        auto check = [answer](bool passed, const QString& finding) {
            if (answer)
                *answer = finding;
            return passed;
        };
        bool passed = false;
        if (context) {
            QString finding;
            passed = check(context->ReportUnreviewed(period, &finding), finding);
            if (passed && book1) {
                // Cleared so that the finding of the previous check cannot show up under this one.
                finding.clear();
                passed = check(context->FindUnbalancedUnits(period, false, &finding), finding);
                if (passed) {
                    finding.clear();
                    passed = check(context->CheckCarryOverTemplates(&finding), finding);
                }
            }
        }
        SetCurrentUnit(previousUnit, false);
        return passed;
    }
    // Unknown requests count as done, so a request meant for another module does not fail here.
    default:
        return true;
    }
}

bool CCwDataType::MergeUnit(int request, const QString& text, const QString& types)
{
    const QStringList fields = text.split(u'\n');
    // A fourth field other than 0 skips the unit and reports success; a missing or unreadable one
    // counts as 0, and the merge goes ahead.
    if (fields.value(3).trimmed().toInt() != 0)
        return true;
    CKxDatabase* summary = KxContext().GetDatabase();
    ILedgerExchange* exchange = LedgerExchange();
    if (!summary || !exchange)
        return false;
    // The unit's file is a book of the summary set's own kind.
    CKxDatabase unitDb(summary->GetType());
    // The third field is the unit's file. It is opened read-only because the merge writes to the
    // summary set alone.
    if (!unitDb.OpenReadOnly(fields.value(2), summary->GetConnectInfo()))
        return false;
    const int n = m_nType;
    QString message;
    // The steps get a place for their messages in the dry run; in the real merge they get null and
    // nothing is shown.
    QString* report = request == 8 ? &message : nullptr;
    const QStringList modules = types.split(u';', Qt::SkipEmptyParts);
    // The accounts of type -1 are common to the ledgers, so ledger 1 merges them when it takes
    // part. With types "1;3" ledger 3 leaves them out; with "3" alone it merges them itself.
    const bool mergeAux = n == 1 || !modules.contains(QStringLiteral("1"));

    // One transaction of the summary set: a failing step leaves it as it was, and request 8
    // (the dry run before the real merge) never keeps what it did.
    if (!summary->BeginTrans())
        return false;
    // The order matters: accounts come first, then the currency check, and the records last. The
    // first step to fail ends the chain.
    const bool merged =
        exchange->MergeAccountsIntoSummarySet(n, fields.value(1), summary, fields.value(0), &unitDb, report)
        && (!mergeAux
            || exchange->MergeAccountsIntoSummarySet(-1, fields.value(1), summary, fields.value(0), &unitDb, report))
        && exchange->CheckMergeCurrencyAccounts(summary, &unitDb, report)
        && exchange->MergeUnitRecords(summary, n, fields.value(0), fields.value(1), &unitDb, report);
    if (!merged || request == 8) {
        // The rollback comes before the message box, which waits for the user and would otherwise
        // hold the transaction open.
        summary->Rollback();
        if (!merged && report && !message.isEmpty())
            KxMessageBox(message, MB_OK | MB_ICONSTOP);
        return merged;
    }
    // A commit that fails makes the whole merge fail, so its result is returned as the outcome.
    return summary->CommitTrans();
}

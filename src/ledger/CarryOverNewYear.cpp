// The year-end carry-forward of a book into the new year's data: the new year's vouchers
// already entered in the old year move, and every unit, account and auxiliary combination that
// holds a balance starts the new year with one year-begin row (accounts that keep their
// history bring their old rows, current accounts their open items).
//
// Everything written into the new year is one transaction; the old year changes only later,
// through the finisher registered with the new-data-file run, once every module has carried
// and the new year is known to hold all the moved rows.

#include "CarryOver.h"
#include "VoucherBook.h"

#include "AccountingPeriods.h"
#include "CopyDatabaseTable.h"
#include "LedgerSums.h"
#include "CwPrj.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRecordset.h"
#include "KxSqlText.h"
#include "KxTabArray.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"
#include "NewDataFile.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

KxCarryForwardFaultHook& FaultHook()
{
    static KxCarryForwardFaultHook hook;
    return hook;
}

bool Passes(const QString& step, int count)
{
    return !FaultHook() || FaultHook()(step, count);
}

QString YearLiteral(int year, CKxDatabase* db) { return KxSqlLiteral(QString::number(year), db); }

// The tables whose rows of the new year move: lines, directory, then the cash-flow lines of
// the double-entry book or the single-entry book's slips (when that table exists).
QStringList MovedTables(int book, CKxDatabase* source, CKxDatabase* target)
{
    QStringList tables{QStringLiteral("CwBook%1").arg(book), QStringLiteral("CwDir%1").arg(book)};
    if (book == 1) {
        tables.append(QStringLiteral("CwBookc"));
    } else {
        bool ok = true;
        if (source->TableExists(QStringLiteral("YsMoney"), &ok) && target->TableExists(QStringLiteral("YsMoney"), &ok))
            tables.append(QStringLiteral("YsMoney"));
    }
    return tables;
}

// The rows written into the new year, sent many to a statement (one statement per row costs
// a round trip each on a server).
class CRowBatch
{
public:
    CRowBatch(CKxDatabase* db, const QString& table) : m_db(db), m_table(table) {}

    [[nodiscard]] bool Add(const CVoucherHeader& h, const CVoucherLine& l, int rn, int ye)
    {
        const auto mark = [](int v) { return QString::number(v); };
        const auto round = [](double v, int decimals) { return RoundDouble(v, decimals); };
        m_values += QVariantList{h.HDO, h.T, h.TT, h.CER, mark(l.DZ), h.DH, l.MRY, l.KNO, l.K[0], l.K[1], l.K[2], l.K[3],
                                 l.K[4], l.OPNO, mark(h.MK), mark(h.LY), mark(h.bz), mark(0), mark(ye), rn, l.F,
                                 round(l.MY, 2), round(l.NU, 6), round(l.WB, 2)};
        return ++m_count < kRows || Flush();
    }
    [[nodiscard]] bool Flush()
    {
        if (m_count == 0)
            return true;
        QString sql = QStringLiteral("Insert Into ") + m_table
                      + QStringLiteral("(HDO,T,TT,CER,DZ,DH,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,LY,bz,jc,ye,RN,F,MY,NU,WB) Values");
        const QString row = QStringLiteral("(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        for (int i = 0; i < m_count; ++i)
            sql += (i ? QStringLiteral(",") : QString()) + row;
        const bool done = m_db->Execute(sql, QString(), BoundValues(m_values), 128, true);
        m_values.clear();
        m_count = 0;
        return done;
    }

private:
    static constexpr int kRows = 200;
    CKxDatabase* m_db;
    QString m_table;
    QVariantList m_values;
    int m_count = 0;
};

void Inform(const QString& unit, const QString& text)
{
    KxMessageBox(unit.isEmpty() ? text : FormatString("%s单位%s", unit, text), MB_OK | MB_ICONINFORMATION);
}

} // namespace

KxCarryForwardFaultHook SetCarryForwardFaultHook(KxCarryForwardFaultHook hook)
{
    KxCarryForwardFaultHook old = FaultHook();
    FaultHook() = std::move(hook);
    return old;
}

bool CLedgerBookContext::CarryForwardToNewYear(CKxDatabase* source, QString* message)
{
    return CarryForwardToNewYear(source, message, true);
}

bool CLedgerBookContext::CarryForwardToNewYear(CKxDatabase* source, QString* message, bool registerFinisher)
{
    const auto fail = [&](const QString& text) {
        if (message)
            *message = text.isEmpty() ? QStringLiteral("结转失败！") : text;
        return false;
    };
    if (!source || !source->IsOpen())
        return fail(QStringLiteral("上年度数据文件没有打开！"));
    bool ok = true;
    const int year = m_db->QueryInt(QStringLiteral("Select Max(PY) From SysTab"), QString(), QVariantList(), &ok);
    if (!ok)
        return fail(m_db->LastError());
    QString first = CAccountingPeriods(m_db, m_nBook).GetMonthDate(year, 1, 0);
    first.remove(u' ').remove(u'\t').remove(u'\r').remove(u'\n');
    if (first.size() != 8)
        return fail(QStringLiteral("从新年度账套中取得的年初日错误，不能结转账簿！"));
    const QString lines = GetLineTable(false);
    const int held = m_db->QueryInt(QStringLiteral("Select Count(*) From ") + lines, QString(), QVariantList(), &ok);
    if (!ok)
        return fail(m_db->LastError());
    if (held > 0)
        return fail(QStringLiteral("新年度账套中已有账簿记录，不能再次结转账簿！"));

    const QStringList moved = MovedTables(m_nBook, source, m_db);
    const QString thisYear = QStringLiteral("Where Substr(TT,1,4)=") + YearLiteral(year, m_db);
    const QString earlier = QStringLiteral("Substr(TT,1,4)<=") + YearLiteral(year - 1, source);
    KxPrompt().BeginProgress(QStringLiteral("结转账簿"), 0);
    struct ProgressEnd
    {
        ~ProgressEnd() { KxPrompt().EndProgress(); }
    } progressEnd;

    CKxTransaction tx(m_db);
    if (!tx.IsActive())
        return fail(m_db->LastError());
    // The new year's lines are summed once, after they are all in.
    bool sumsSuspended = false;
    QString sumsMessage;
    if (!SuspendBookSums(m_db, m_nBook, &sumsSuspended, &sumsMessage))
        return fail(sumsMessage);

    // The new year's vouchers.
    for (const QString& table : moved) {
        QString copyMessage;
        if (!Passes(QStringLiteral("copy:") + table, 0)
            || !CopyDatabaseTable(source, m_db, table, thisYear, QString(), &copyMessage))
            return fail(copyMessage.isEmpty() ? FormatString("复制表[%s]出错！", table) : copyMessage);
    }

    // The balances of the earlier years; every earlier row counts as posted, as the old year
    // marks them when it is closed.
    const QString sql = BalancesBeforeYearSql(source, m_nBook, year);
    QList<CVoucherLine> balances;
    {
        CKxRecordset rs(0, 3, 7, source);
        if (!rs.Open(sql))
            return fail(source->LastError());
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const double my = rs.GetDouble(0);
            const double nu = rs.GetDouble(1);
            const double wb = rs.GetDouble(2);
            if (std::fabs(my) <= 1e-6 && std::fabs(nu) <= 1e-6 && std::fabs(wb) <= 1e-6)
                continue;
            CVoucherLine l;
            l.MRY = rs.GetString(0); // the unit while the lines are prepared
            l.KNO = rs.GetString(1);
            for (int i = 0; i < 5; ++i)
                l.K[i] = rs.GetString(2 + i);
            l.MY = RoundDouble(my, 2);
            l.NU = nu;
            l.WB = wb;
            l.F = 1;
            l.OPNO = QStringLiteral("101");
            l.DZ = 3;
            balances.append(l);
        }
    }

    m_header.Clear();
    m_header.HDO = QStringLiteral("");
    m_header.MK = 4;
    m_header.T = first;
    m_header.TT = FormatString("%d01", year);

    QStringList current;
    {
        CKxTabArray records;
        CCwPrj reader(m_nBook);
        reader.LoadByProperty(source, m_nBook, CCwPrj::P_CURRENT, 2, nullptr, nullptr, &records);
        for (int i = 0; i < records.GetSize(); ++i)
            current.append(records[i].CodeValue());
    }

    // In unit and account order, so that the lines an account takes over sit together; each
    // unit's account is looked up in the chart once.
    std::stable_sort(balances.begin(), balances.end(), [](const CVoucherLine& a, const CVoucherLine& b) {
        if (a.MRY != b.MRY)
            return a.MRY < b.MRY;
        if (a.KNO != b.KNO)
            return a.KNO < b.KNO;
        for (int k = 0; k < 5; ++k) {
            if (a.K[k] != b.K[k])
                return a.K[k] < b.K[k];
        }
        return false;
    });
    QList<bool> merged(balances.size(), false);
    // The public leaves of the old chart that no account of any unit extends: usable for every
    // unit as they stand, without asking the chart line by line.
    QHash<QString, int> publicLeaves;
    CKxTabArray chart;
    {
        CCwPrj reader(m_nBook);
        reader.SelectRecords(source, m_nBook, QString(), QStringLiteral("Order By KNO"), &chart);
        for (int k = 0; k < chart.GetSize(); ++k) {
            const QString c = chart[k].CodeValue();
            const bool extended = k + 1 < chart.GetSize() && chart[k + 1].CodeValue().size() > c.size()
                                  && chart[k + 1].CodeValue().startsWith(c);
            if (!extended && chart[k].UnitValue().isEmpty() && !c.isEmpty())
                publicLeaves.insert(c, k);
        }
    }
    QHash<QString, QPair<int, CCwPrj>> placed;
    CRowBatch pending(m_db, lines);
    int rows = 0;
    for (int i = 0; i < balances.size(); ++i) {
        if (merged.at(i))
            continue;
        CVoucherLine& line = balances[i];
        const QString unit = line.MRY;
        const QString key = unit + QChar(0x1f) + line.KNO;
        auto found = placed.find(key);
        if (found == placed.end() && publicLeaves.contains(line.KNO))
            found = placed.insert(key, {1, CCwPrj(chart[publicLeaves.value(line.KNO)])});
        if (found == placed.end()) {
            CCwPrj account(m_nBook);
            int how = 1;
            const int leaf = account.CheckLeafAccount(source, m_nBook, &line.KNO, &unit, true, nullptr);
            if (leaf != 1 || account.LoadByKey(source, m_nBook, line.KNO, nullptr, 0, &unit, 0) <= 0) {
                how = account.FindOrMakeTemporaryAccount(source, m_nBook, unit, line.KNO);
                if (how == 2) {
                    CCwPrj probe(m_nBook);
                    const QString code = account.CodeValue();
                    // The new year is no one else's yet: the chart's rules apply, in this transaction.
                    QString reason;
                    if (probe.LoadByKey(m_db, m_nBook, code, nullptr, 0, &unit, 0) <= 0
                        && account.DoInsert(m_db, m_nBook, &reason) <= 0)
                        return fail(reason.isEmpty() ? m_db->LastError() : reason);
                }
            }
            found = placed.insert(key, {how, account});
        }
        if (found->first == 0) {
            Inform(unit, FormatString("出现不正常科目：%s，其余额未被结转！", line.KNO));
            continue;
        }
        const CCwPrj& account = found->second;
        const QString code = account.CodeValue();
        // The later lines of the unit under the account join it. Sorted, they follow the line
        // itself; a line moved to another account looks at all of them.
        const bool moved = code != line.KNO;
        line.KNO = code;
        for (qsizetype j = i + 1; j < balances.size(); ++j) {
            CVoucherLine& later = balances[j];
            if (later.MRY != unit || !later.KNO.startsWith(code)) {
                if (moved)
                    continue;
                break;
            }
            if (merged.at(j))
                continue;
            later.KNO = code;
            if (later.IsSameAccount(line)) {
                line.MY += later.MY;
                line.NU += later.NU;
                line.WB += later.WB;
                merged[j] = true;
            }
        }
        m_line = line;
        m_header.HDO = unit;
        m_line.MRY = QStringLiteral("  上年结转");
        if (account.GetAuxGroupCount() > 0 && !m_line.HasAuxiliaryCodes()) {
            Inform(unit, FormatString("出现辅助核算项不正常科目：%s，其余额未被结转！", code));
            continue;
        }
        KxPrompt().SetProgress(i, FormatString("结转科目：(%s)%s余额", code, account.NameValue()));

        if (account.GetProperty(CCwPrj::P_KEEP_YEARS) != 0) {
            QString where = QStringLiteral("Where ") + earlier + QStringLiteral(" And KNO Like ") + KxLikePrefix(code, m_db)
                            + AppendUnitCondition(2, &unit);
            if (!pending.Flush())
                return fail(m_db->LastError());
            const int there =
                m_db->QueryInt(QStringLiteral("Select Count(*) From ") + lines + u' ' + where, QString(), QVariantList(), &ok);
            if (!ok)
                return fail(m_db->LastError());
            if (there == 0) {
                QString copyMessage;
                if (!Passes(QStringLiteral("copy:history"), 0)
                    || !CopyDatabaseTable(source, m_db, lines, where, QString(), &copyMessage)
                    || !m_db->Execute(QStringLiteral("Update ") + lines + QStringLiteral(" Set MK='4' ") + where))
                    return fail(copyMessage.isEmpty() ? m_db->LastError() : copyMessage);
            }
            continue;
        }

        bool isCurrent = false;
        for (const QString& c : std::as_const(current))
            isCurrent = isCurrent || (!c.isEmpty() && code.startsWith(c));
        if (isCurrent) {
            CLedgerBookContext old(source, m_nBook);
            old.m_header = m_header;
            old.m_line = m_line;
            const int n = old.LoadOpenItems(QString::number(year), account.Direction(), 1);
            old.SetBook(m_nBook, m_db);
            for (int k = 0; k < n; ++k) {
                old.m_header = old.m_headers.at(k);
                old.m_header.MK = 4;
                old.m_line = old.m_lines.at(k);
                old.m_line.KNO = code;
                if (!Passes(QStringLiteral("row"), ++rows) || !pending.Add(old.m_header, old.m_line, k + 1, old.m_line.YE))
                    return fail(m_db->LastError());
            }
            continue;
        }

        if (!account.HasQuantity())
            m_line.NU = 0;
        if (!account.HasForeign())
            m_line.WB = 0;
        if (std::fabs(m_line.MY) >= 0.001 || std::fabs(m_line.NU) >= 1e-6 || std::fabs(m_line.WB) >= 1e-6) {
            if (!Passes(QStringLiteral("row"), ++rows) || !pending.Add(m_header, m_line, 0, 0))
                return fail(m_db->LastError());
        }
    }
    if (!pending.Flush())
        return fail(m_db->LastError());
    if (sumsSuspended && !ResumeBookSums(m_db, m_nBook, &sumsMessage))
        return fail(sumsMessage);
    if (!tx.Commit())
        return fail(m_db->LastError());

    if (m_nBook != 2) {
        QStringList units[1];
        m_db->QueryStringColumns(QStringLiteral("Select rtrim(HDO) From ") + lines + QStringLiteral(" Where Substr(TT,1,4)<")
                                     + YearLiteral(year, m_db)
                                     + QStringLiteral(" Or YE='0' Group By HDO Having abs(sum(f*my))>.0001"),
                                 QString(), QVariantList(), units, 1, &ok);
        if (ok && !units[0].isEmpty()) {
            QStringList named;
            for (const QString& u : std::as_const(units[0])) {
                if (!u.isEmpty())
                    named.append(u);
            }
            QString text;
            if (!named.isEmpty())
                text = FormatString("独立核算子单位%s，", named.join(u';'));
            KxMessageBox(text + QStringLiteral("结转到新年度后余额不平！"), MB_OK | MB_ICONINFORMATION);
        }
    }

    if (registerFinisher) {
        CKxDatabase* target = m_db;
        const int book = m_nBook;
        AddCarryForwardFinisher(QStringLiteral("ledger%1").arg(book), [target, book, year](CKxDatabase* previous, QString* text) {
            CLedgerBookContext ctx(target, book);
            return ctx.FinishCarryForward(previous, year, text);
        });
    }
    return true;
}

bool CLedgerBookContext::FinishCarryForward(CKxDatabase* source, int year, QString* message)
{
    const auto fail = [&](const QString& text) {
        if (message)
            *message = text.isEmpty() ? QStringLiteral("结转失败！") : text;
        return false;
    };
    const QStringList moved = MovedTables(m_nBook, source, m_db);
    // The old year's rows of the new year go only when the new year holds as many.
    for (const QString& table : moved) {
        bool ok = true;
        // The year-begin rows written into the new year share its first period.
        const bool lines = !table.startsWith(QStringLiteral("CwDir")) && table != QStringLiteral("YsMoney");
        const QString where = QStringLiteral(" Where Substr(TT,1,4)=?") + (lines ? QStringLiteral(" And ye<>'0'") : QString());
        const int before = source->QueryInt(QStringLiteral("Select Count(*) From ") + table + where, QString(),
                                            {QString::number(year)}, &ok);
        if (!ok)
            return fail(source->LastError());
        const int after =
            m_db->QueryInt(QStringLiteral("Select Count(*) From ") + table + where, QString(), QVariantList{QString::number(year)}, &ok);
        if (!ok)
            return fail(m_db->LastError());
        if (before != after)
            return fail(FormatString("新年度账套中表[%s]的记录数与上年度不符，不能结转账簿！", table));
    }
    QString reason;
    if (!CloseLinesOfYear(source, m_nBook, year, &reason))
        return fail(reason);
    if (!Passes(QStringLiteral("old"), 0))
        return fail(source->LastError());
    const QString lineTable = QStringLiteral("CwBook%1").arg(m_nBook);
    for (const QString& table : moved) {
        if (table != lineTable
            && !source->Execute(QStringLiteral("Delete From ") + table + QStringLiteral(" Where Substr(TT,1,4)=?"), QString(),
                                {QString::number(year)}))
            return fail(source->LastError());
    }
    return true;
}

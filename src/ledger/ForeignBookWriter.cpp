/*
 * Writes one year of converted accounts into the target database and offers static helpers for
 * reading the source. Chart records are only queued until WriteCharts works out their parents and
 * inserts them; the other writing methods go to the target at once. They test IsOk first, so after
 * a failure they do nothing more, and Fail keeps the first reason. Voucher categories and voucher
 * keys already in the target are read once, on first use, and then kept up to date in memory so
 * that repeats are passed over.
 */
#include "ForeignBookWriter.h"

#include "AccountingPeriods.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxGbk.h"
#include "KxDw.h"
#include "KxOperaters.h"
#include "KxTabArray.h"
#include "KxTabState.h"
#include "LedgerUpgrade.h"
#include "VoucherRows.h"
#include "Wbt.h"

#include <QDate>
#include <QRandomGenerator>

#include <cmath>

namespace {

// The parent of each code: the longest other code of the chart that begins it.
void SetParents(QList<CCwPrj>& records)
{
    // All codes are collected first, so a parent is found even when it stands after its child in
    // the list.
    QSet<QString> codes;
    for (const CCwPrj& r : records)
        codes.insert(r.CodeValue());
    for (CCwPrj& r : records) {
        const QString code = r.CodeValue();
        r.ParentValue().clear();
        // Tries prefixes from the longest down. With "1001" and "100101" in the chart, "10010102"
        // tries "1001010", then finds "100101" and stops. The empty prefix is never tried, so a
        // top code keeps an empty parent.
        for (qsizetype n = code.size() - 1; n > 0; --n) {
            if (codes.contains(code.left(n))) {
                r.ParentValue() = code.left(n);
                break;
            }
        }
    }
}

// Builds 32 random lowercase letters from the system generator. SetOperators gives such a text to
// the operators after the first and neither keeps nor reports it.
QString UnusablePassword()
{
    QString secret;
    for (int i = 0; i < 32; ++i)
        secret += QChar(u'a' + QRandomGenerator::system()->bounded(26));
    return secret;
}

} // namespace

CForeignBookWriter::CForeignBookWriter(CKxDatabase* target, int year) : m_db(target), m_year(year) {}

// Returns false in every case, so callers can end with "return Fail(...)" or "|| Fail(...)". A
// later call leaves the first message in place, which matters because Run also returns false when
// it was skipped after an earlier failure.
bool CForeignBookWriter::Fail(const QString& what)
{
    if (m_message.isEmpty())
        m_message = what + (m_db->LastError().isEmpty() ? QString() : QStringLiteral("\n") + m_db->LastError());
    return false;
}

// IsOk is tested before Execute, so no statement is sent once the year has failed.
bool CForeignBookWriter::Run(const QString& sql, const QVariantList& params)
{
    return IsOk() && m_db->Execute(sql, QString(), params, CKxDatabase::dbFailOnError, false);
}

bool CForeignBookWriter::SetBookName(const QString& name)
{
    return Run(QStringLiteral("Update SysTab Set NA=?"), {GbkLeft(name, 40)}) || Fail(QStringLiteral("写入单位名称失败！"));
}

// Replaces the target's operators. An operator's code is 101 plus its position in the list;
// OperatorByName and the 7x converter count the same way, so the order of the names must not
// change afterwards.
bool CForeignBookWriter::SetOperators(const QStringList& names)
{
    if (!Run(QStringLiteral("Delete From Opr"), {}))
        return Fail(QStringLiteral("清除操作员失败！"));
    m_operatorNames = names;
    for (int i = 0; i < names.size(); ++i) {
        CKxOperaters op;
        op.CodeValue() = QString::number(101 + i);
        op.NameValue() = names[i];
        op.PasswordValue() = i == 0 ? QString() : UnusablePassword();
        if (!op.InsertRecord(m_db, 0, 128))
            return Fail(QStringLiteral("写入操作员“%1”失败！").arg(names[i]));
    }
    return true;
}

// Repeated names resolve to the first, so the lowest code is returned. An unknown name gives an
// empty text, which MakeHeader treats as no reviewer when it is passed as one.
QString CForeignBookWriter::OperatorByName(const QString& name) const
{
    const qsizetype i = m_operatorNames.indexOf(name);
    return i < 0 ? QString() : QString::number(101 + i);
}

// Only queues the record; a code repeated here is dropped later, in WriteCharts, where the first
// one wins.
void CForeignBookWriter::AddAuxRecord(const QString& code, const QString& name, const QString& note)
{
    CCwPrj record(-1);
    record.CodeValue() = code;
    record.NameValue() = name;
    record.Text(CCwPrj::kNote) = note;
    record.Direction() = 1;
    m_aux.append(record);
}

void CForeignBookWriter::AddAccount(const CCwPrj& account)
{
    m_accounts.append(account);
}

// Call it after all records of a batch are queued, since parents are searched only within the
// queued lists. On a failure it returns before the queues are cleared.
bool CForeignBookWriter::WriteCharts(bool classifyByName)
{
    if (!IsOk())
        return false;
    SetParents(m_aux);
    SetParents(m_accounts);
    QSet<QString> seen;
    for (const CCwPrj& r : m_aux) {
        // A code the source repeats is written once.
        if (seen.contains(r.CodeValue()))
            continue;
        seen.insert(r.CodeValue());
        CCwPrj record = r;
        if (!record.InsertRecord(m_db, -1, 128))
            return Fail(QStringLiteral("写入辅助核算项“%1”失败！").arg(r.CodeValue()));
    }
    for (const CCwPrj& a : m_accounts) {
        // m_chart outlives the call, so an account written by an earlier call is skipped too; for
        // auxiliary records the check covers just this call.
        if (m_chart.contains(a.CodeValue()))
            continue;
        CCwPrj record = a;
        if (!record.InsertRecord(m_db, 1, 128))
            return Fail(QStringLiteral("写入科目“%1”失败！").arg(a.CodeValue()));
        // Keeps the account as queued, with its parent, and not the copy that was inserted.
        // FindAccount reads from here.
        m_chart.insert(a.CodeValue(), a);
    }
    m_aux.clear();
    m_accounts.clear();
    if (!classifyByName)
        return true;
    CLedgerUpgrade upgrade(m_db, 1);
    if (!upgrade.ClassifyAccountsByName(0))
        return Fail(QStringLiteral("设置科目类别失败！") + upgrade.Message());
    return true;
}

// Gives null for a code that was not written. The pointer leads into m_chart, so do not hold it
// across another WriteCharts call, whose inserts can move the entries.
const CCwPrj* CForeignBookWriter::FindAccount(const QString& code) const
{
    const auto it = m_chart.constFind(code);
    return it == m_chart.constEnd() ? nullptr : &it.value();
}

// Book 2 goes to CWBOOK2 and any other number to CWBOOK1.
bool CForeignBookWriter::InsertLine(int book, const QString& unit, const QString& date, const QString& period,
                                    const QString& summary, const CVoucherLine& l, const QString& ye, int row)
{
    const QString table = book == 2 ? QStringLiteral("CWBOOK2") : QStringLiteral("CWBOOK1");
    // The values are bound by position: CER, DZ, DH, MK, LY, bz and jc are literals and take no
    // parameter, and MY comes before NU and WB. An empty operator is written as 101, the first
    // code SetOperators gives out.
    return Run(QStringLiteral("Insert Into ") + table
                   + QStringLiteral("(HDO,T,TT,CER,DZ,DH,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,LY,bz,jc,ye,RN,F,MY,NU,WB) "
                                    "Values(?,?,?,'','3','',?,?,?,?,?,?,?,?,'4','0','0','0',?,?,?,?,?,?)"),
               {unit, date, period, summary, l.KNO, l.K[0], l.K[1], l.K[2], l.K[3], l.K[4],
                l.OPNO.isEmpty() ? QStringLiteral("101") : l.OPNO, ye, row, l.F, l.MY, l.NU, l.WB});
}

bool CForeignBookWriter::AddOpening(const CVoucherLine& l, const QString& unit)
{
    if (!IsOk())
        return false;
    // All three amounts must be near zero for the line to be left out, so a quantity of 2 without
    // money is still written. Leaving it out counts as success.
    if (std::fabs(l.NU) <= 1e-7 && std::fabs(l.WB) <= 1e-7 && std::fabs(l.MY) <= 0.001)
        return true;
    // The period and its date are worked out for the first opening that is written and reused for
    // the rest.
    if (m_openingPeriod.isEmpty()) {
        m_openingPeriod = MakeYmdText(m_year, 1);
        m_openingDate = CAccountingPeriods(m_db, 1).GetMonthDateByCode(m_openingPeriod, 0);
    }
    CVoucherLine row = l;
    // Openings carry operator 101 whatever the caller put into the line.
    row.OPNO = QStringLiteral("101");
    return InsertLine(1, unit, m_openingDate, m_openingPeriod, QStringLiteral("    年初余额"), row, QStringLiteral("0"), 0)
        || Fail(QStringLiteral("写入科目“%1”的年初余额失败！").arg(l.KNO));
}

// Takes the list by value because the parents are written into it. These accounts do not enter
// m_chart, so FindAccount does not see them, and repeats are noticed only within one call.
bool CForeignBookWriter::WriteCashierChart(QList<CCwPrj> accounts)
{
    if (!IsOk())
        return false;
    SetParents(accounts);
    QSet<QString> seen;
    for (CCwPrj& a : accounts) {
        if (seen.contains(a.CodeValue()))
            continue;
        seen.insert(a.CodeValue());
        if (!a.InsertRecord(m_db, 2, 128))
            return Fail(QStringLiteral("写入出纳科目“%1”失败！").arg(a.CodeValue()));
    }
    return true;
}

bool CForeignBookWriter::AddCashierOpening(const CVoucherLine& l)
{
    if (!IsOk())
        return false;
    // Only money decides here, unlike in AddOpening: a line with just a quantity or a foreign
    // amount is left out.
    if (std::fabs(l.MY) <= 0.001)
        return true;
    const QString period = MakeYmdText(m_year, 1);
    const QString date = CAccountingPeriods(m_db, 1).GetMonthDateByCode(period, 0);
    CVoucherLine row = l;
    row.OPNO = QStringLiteral("101");
    return InsertLine(2, QString(), date, period, QStringLiteral("    年初余额"), row, QStringLiteral("0"), 0)
        || Fail(QStringLiteral("写入出纳科目“%1”的年初余额失败！").arg(l.KNO));
}

bool CForeignBookWriter::AddCashierLine(const CVoucherLine& l, const QString& period, const QString& date)
{
    if (!IsOk())
        return false;
    if (std::fabs(l.MY) <= 0.001)
        return true;
    // The row number advances only for lines that get this far, so lines without money leave no
    // gap in it.
    return InsertLine(2, QString(), date, period, l.MRY, l, QStringLiteral("1"), m_cashierRows++)
        || Fail(QStringLiteral("写入出纳账“%1 %2”失败！").arg(period, l.KNO));
}

bool CForeignBookWriter::AddUnit(const QString& code, const QString& name)
{
    if (!IsOk())
        return false;
    CKxDw unit;
    unit.CodeValue() = code;
    unit.NameValue() = name;
    unit.TextValue(unit.FindColumn(QStringLiteral("JA"))) = name;
    if (!unit.InsertRecord(m_db, 0, 128))
        return Fail(QStringLiteral("写入核算单位“%1”失败！").arg(code));
    // The list in memory is extended only after the insert succeeded, so a failed unit does not
    // appear there.
    KxTabState().Units().Add(unit);
    return true;
}

bool CForeignBookWriter::AddCurrency(const QString& code, const QString& name, const QString& unit)
{
    if (!IsOk())
        return false;
    CWbt currency;
    currency.CodeValue() = code;
    currency.NameValue() = name;
    currency.UnitOfValue() = unit;
    return currency.InsertRecord(m_db, 0, 128) || Fail(QStringLiteral("写入外币“%1”失败！").arg(code));
}

bool CForeignBookWriter::SetMonthDates(const QStringList& first, const QStringList& last)
{
    if (!IsOk())
        return false;
    const QString year = QString::number(m_year);
    CAccountingPeriods periods(m_db, 1);
    QStringList dates;
    periods.GetYearDates(year, dates);
    // The list holds twelve first days followed by twelve last days, so March (m = 2) uses entries
    // 2 and 14. An empty or absent text keeps the existing date, and a list shorter than 24 is
    // written back as it was read.
    for (int m = 0; m < 12 && dates.size() >= 24; ++m) {
        if (!first.value(m).isEmpty())
            dates[m] = first[m];
        if (!last.value(m).isEmpty())
            dates[m + 12] = last[m];
    }
    return periods.WriteYearDates(year, dates) || Fail(QStringLiteral("写入%1年度的会计期间失败！").arg(year));
}

bool CForeignBookWriter::AddCategory(const QString& code, const QString& name)
{
    if (!IsOk())
        return false;
    if (!m_categoriesRead) {
        QStringList known[1];
        bool ok = true;
        m_db->QueryStringColumns(QStringLiteral("Select rtrim(CNO) From CerCls"), QString(), {}, known, 1, &ok);
        if (!ok)
            return Fail(QStringLiteral("读取凭证类别失败！"));
        m_categories = QSet<QString>(known[0].begin(), known[0].end());
        m_categoriesRead = true;
    }
    CVoucherCategory category;
    category.CNO = code;
    category.NA = name;
    // A known code counts as done, and the name it has in the target is left alone.
    if (m_categories.contains(code.toUpper()))
        return true;
    if (!category.Insert(m_db, false))
        return Fail(QStringLiteral("写入凭证类别“%1”失败！").arg(code));
    m_categories.insert(category.CNO);
    return true;
}

// Only fills a header and writes nothing. The period text joins year and month: 2023 and 3 give
// "202303". The unit stays empty, so a caller that works with units must set HDO itself before
// AddVoucher.
CVoucherHeader CForeignBookWriter::MakeHeader(const QString& date, int period, const QString& word, int number,
                                              const QString& maker, const QString& reviewer, int attachments) const
{
    CVoucherHeader header;
    header.HDO.clear();
    header.T = date;
    header.TT = QString::number(m_year * 100 + period);
    header.SetNumber(word, QString::number(number));
    header.OPP = maker;
    header.OPN = reviewer;
    header.PN = attachments;
    // The state follows from the reviewer alone: 4 when there is one, 0 when there is none.
    header.MK = reviewer.isEmpty() ? 0 : 4;
    return header;
}

// Writes the header first, then the lines together with their summary by account. A failure in
// either step fails the year.
bool CForeignBookWriter::AddVoucher(CVoucherHeader header, QList<CVoucherLine> lines)
{
    if (!IsOk())
        return false;
    if (!m_vouchersRead) {
        QStringList keys[3];
        bool ok = true;
        // Reads the keys of vouchers already in the target, so later checks need no query for each
        // voucher.
        m_db->QueryStringColumns(QStringLiteral("Select rtrim(HDO),rtrim(TT),rtrim(CER) From CWDIR1"), QString(), {}, keys,
                                 3, &ok);
        if (!ok)
            return Fail(QStringLiteral("读取凭证失败！"));
        for (int i = 0; i < keys[0].size(); ++i)
            m_voucherKeys.insert(keys[0][i] + u'\n' + keys[1][i] + u'\n' + keys[2][i]);
        m_vouchersRead = true;
    }
    const QString key = header.HDO + u'\n' + header.TT + u'\n' + header.CER;
    // A voucher with the same unit, period and number is counted in m_skipped and reported as
    // success; neither its header nor its lines are written.
    if (m_voucherKeys.contains(key)) {
        ++m_skipped;
        return true;
    }
    m_voucherKeys.insert(key);
    CLedgerBookContext book(m_db, 1);
    book.m_header = header;
    if (!book.InsertHeader(128, false))
        return Fail(QStringLiteral("写入凭证“%1 %2”失败！").arg(header.TT, header.CER));
    QList<CVoucherLine> summary;
    MergeVoucherLinesByAccount(summary, lines);
    if (!book.SaveVoucherLines(header, summary, lines))
        return Fail(QStringLiteral("写入凭证“%1 %2”的分录失败！").arg(header.TT, header.CER));
    return true;
}

// Missing tables or columns are an answer and not an error: no message is set, and the converter
// can leave out the step that needs them.
bool CForeignBookWriter::SourceHas(CKxDatabase* db, const QString& table, std::initializer_list<const char*> columns)
{
    if (!db->TableExists(table))
        return false;
    for (const char* c : columns) {
        if (!db->ColumnExists(table, QString::fromLatin1(c)))
            return false;
    }
    return true;
}

// A failing query counts as no rows and leaves the writer's state as it was, since source reads do
// not go through Fail.
int CForeignBookWriter::SourceRows(CKxDatabase* db, const QString& sql, QStringList* columns, int n,
                                   const QVariantList& params)
{
    bool ok = true;
    const int rows = db->QueryStringColumns(sql, QString(), params, columns, n, &ok);
    return ok ? rows : 0;
}

// Reads the text as a floating number and cuts the fraction, so "12.0" and "12.7" both give 12.
// Unreadable text and values of 2e9 or more in size give 0, which keeps the cast within the range
// of int.
int CForeignBookWriter::ToInt(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) && std::fabs(v) < 2e9 ? int(v) : 0;
}

double CForeignBookWriter::ToDouble(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

// Counts days from 1899-12-30 and drops the time of day: "45000.75" gives "20230315". Unreadable
// or out-of-range serials give an empty text.
QString CForeignBookWriter::DayText(const QString& serial)
{
    bool ok = false;
    const double v = serial.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < -600000 || v > 3000000)
        return QString();
    return QDate(1899, 12, 30).addDays(qint64(std::floor(v))).toString(QStringLiteral("yyyyMMdd"));
}

// Looks at the first ten characters only, so "2023-03-05 00:00:00" gives "20230305". Any other
// form or an impossible date gives an empty text.
QString CForeignBookWriter::DateText(const QString& text)
{
    const QDate d = QDate::fromString(text.trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QString();
}

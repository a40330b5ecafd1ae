/*
 * Adds up auxiliary-ledger records for one report cell: those under the row's codes that match the
 * function's code list. SetSums takes the records and builds a sorted index of them, and
 * SetRowCodes names the row. Both drop the cached row records, which RowRecords finds again at the
 * next function call. CallExtraFunction then parses the name, evaluates the arguments, filters
 * those records and writes the total as text. The index holds positions in the caller's list, so a
 * changed list needs another SetSums before the next evaluation.
 */
#include "CkCaculate.h"

#include "CaculateChild.h"
#include "KxCodeList.h"
#include "KxNumber.h"
#include "KxText.h"

#include <algorithm>
#include <cmath>

namespace {

const QString& CkRecordCode(const CAuxLedgerSum& s, int dimension)
{
    // The other dimensions index K directly, so callers must rule out -1 first, as RowRecords does
    // with its range check.
    return dimension == 5 ? s.KNO : s.K[dimension];
}

// The codes of a row cell: ";"-separated, double quotes protect.
QStringList CkSplitCodes(const QString& text)
{
    QStringList codes;
    const int n = CountDelimitedFields(text, u';', u'"');
    for (int i = 0; i < n; ++i) {
        const QString code = GetDelimitedField(text, i, u';', u'"');
        // An empty code would be a prefix of every record's code and so lift the row's condition;
        // blank fields are therefore dropped.
        if (!code.isEmpty())
            codes.append(code);
    }
    // When the fields all come out blank, the text itself becomes the one code, so the condition
    // stays in force.
    if (codes.isEmpty() && !text.isEmpty())
        codes.append(text);
    return codes;
}

// The text of a total in cents: no thousands separators, trailing zero decimals dropped, "0"
// for zero.
QString CkCentsText(long long cents)
{
    if (cents == 0)
        return QStringLiteral("0");
    const bool negative = cents < 0;
    // The negation is done in unsigned arithmetic because the most negative long long has no
    // positive counterpart.
    const unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(cents) : static_cast<unsigned long long>(cents);
    QString text = QString::number(v / 100);
    const unsigned long long rest = v % 100;
    // 1250 gives "12.5", 1205 gives "12.05" and 1200 gives "12"; the tens digit is written even
    // when it is 0.
    if (rest != 0) {
        text += u'.';
        text += QChar(u'0' + int(rest / 10));
        if (rest % 10 != 0)
            text += QChar(u'0' + int(rest % 10));
    }
    return negative ? u'-' + text : text;
}

} // namespace

// Per dimension the record numbers sorted by their code there, so that the records whose code
// begins with a prefix are one range.
struct CCkCaculate::Index
{
    const QList<CAuxLedgerSum>* sums = nullptr;
    QList<int> byCode[6];

    void Build(const QList<CAuxLedgerSum>* list)
    {
        sums = list;
        for (int d = 0; d < 6; ++d) {
            QList<int>& order = byCode[d];
            order.clear();
            if (!list)
                continue;
            order.reserve(list->size());
            for (int j = 0; j < list->size(); ++j)
                order.append(j);
            // Collect searches with this same comparison, so the two must change together;
            // otherwise its binary search would miss records.
            std::stable_sort(order.begin(), order.end(), [list, d](int a, int b) {
                return CkRecordCode(list->at(a), d) < CkRecordCode(list->at(b), d);
            });
        }
    }
    // The records whose code at `dimension` begins with `prefix`, appended.
    void Collect(int dimension, const QString& prefix, QList<int>& out) const
    {
        const QList<int>& order = byCode[dimension];
        // Codes with a common prefix stand together from the first code not less than it. With
        // 1001, 1002, 100201, 1003 and the prefix 1002, the search lands on 1002 and the loop
        // takes 100201 too, then stops at 1003.
        auto first = std::lower_bound(order.begin(), order.end(), prefix, [this, dimension](int j, const QString& p) {
            return CkRecordCode(sums->at(j), dimension) < p;
        });
        for (auto it = first; it != order.end() && CkRecordCode(sums->at(*it), dimension).startsWith(prefix); ++it)
            out.append(*it);
    }
};

CCkCaculate::CCkCaculate() = default;
CCkCaculate::~CCkCaculate() = default;

void CCkCaculate::SetSums(const QList<CAuxLedgerSum>* sums, const int columnOrder[6])
{
    m_pSums = sums;
    for (int p = 0; p < 6; ++p)
        m_columnOrder[p] = columnOrder[p];
    // A new index, not a rebuild in place: calculators filled by CopyContextTo share the old one
    // and still point to the old list.
    m_index = std::make_shared<Index>();
    m_index->Build(sums);
    m_bRowReady = false;
}

void CCkCaculate::SetRowCodes(const QStringList& codes)
{
    m_rowCodes = codes;
    m_bRowReady = false;
}

double CCkCaculate::UnitFactor(int unit)
{
    switch (unit) {
    case 2: return 100;
    case 3: return 1000;
    case 4: return 10000;
    case 5: return 1000000;
    case 6: return 100000000;
    default: return 1;
    }
}

// With unit 4 and two decimals, 123456 becomes 12.3456 and then 12.35.
double CCkCaculate::ScaleToUnit(double amount) const
{
    return RoundDouble(amount / UnitFactor(m_nAmountUnit), m_nDecimals);
}

const QList<int>& CCkCaculate::RowRecords()
{
    if (m_bRowReady)
        return m_rowRecords;
    // Set before the work, so that an empty result is cached as well.
    m_bRowReady = true;
    m_rowRecords.clear();
    if (!m_pSums || !m_index)
        return m_rowRecords;
    // The conditions of the row: per used position its dimension and its codes.
    QList<int> dimensions;
    QList<QStringList> codes;
    for (int p = 0; p < 6; ++p) {
        const int d = m_columnOrder[p];
        const QString text = m_rowCodes.value(p);
        if (d < 0 || d > 5 || text.isEmpty())
            continue;
        dimensions.append(d);
        codes.append(CkSplitCodes(text));
    }
    // A row without any condition, such as one whose codes are all empty, takes every record.
    if (dimensions.isEmpty()) {
        for (int j = 0; j < m_pSums->size(); ++j)
            m_rowRecords.append(j);
        return m_rowRecords;
    }
    // The deepest condition gives the candidates; the others are checked on them.
    const int last = int(dimensions.size()) - 1;
    QList<int> candidates;
    for (const QString& code : codes.at(last))
        m_index->Collect(dimensions.at(last), code, candidates);
    // Codes of one cell can overlap: "1002;100201" collects a record under 100201 twice. Removing
    // duplicates keeps it from being added twice, and sorting restores the list's order.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (int j : candidates) {
        const CAuxLedgerSum& s = m_pSums->at(j);
        bool all = true;
        // The codes within one condition are alternatives, while the conditions must all hold.
        for (int c = 0; c < last && all; ++c) {
            bool any = false;
            for (const QString& code : codes.at(c))
                any = any || CkRecordCode(s, dimensions.at(c)).startsWith(code);
            all = any;
        }
        if (all)
            m_rowRecords.append(j);
    }
    return m_rowRecords;
}

bool CCkCaculate::CallExtraFunction(const QString& name, const QString& arguments, QString& result, int& type)
{
    QString figure = name;
    QChar direction = u'j';
    QChar balance = u'm';
    QString digits;
    int module = 0;
    int measure = 0;
    // Names the parser does not take go to the base class; a name it takes but with an unsupported
    // figure fails below.
    if (!CCaculateChild::ParseFigureKind(figure, direction, balance, digits, module, measure))
        return CCaculate::CallExtraFunction(name, arguments, result, type);
    if ((module != 0 && module != 1) || (figure != u"y" && figure != u"f" && figure != u"n"))
        return false;
    const int count = CountArguments(arguments);
    if (count >= 7)
        return false;
    QString jcFilter;
    QString bzFilter = digits;
    QString yearFlag = QStringLiteral("0");
    QString codeList;
    if (count > 4 && !EvaluateArgument(arguments, 4, jcFilter))
        return false;
    if (count > 5) {
        QString more;
        if (!EvaluateArgument(arguments, 5, more))
            return false;
        bzFilter += more;
    }
    if (count > 1 && !EvaluateArgument(arguments, 1, yearFlag))
        return false;
    if (count > 0 && !EvaluateArgument(arguments, 0, codeList))
        return false;
    const int v = yearFlag == QLatin1String("1") ? 1 : 0;
    // The credit direction flips the sign of y and n; f picks the credit column instead and needs
    // no sign.
    const int sign = direction == u'd' ? -1 : 1;

    // Tuples of patterns: account, then K0 to K4; a column repeats its code list on every row.
    if (m_tuples.isEmpty() || codeList != m_strTupleText) {
        m_strTupleText = codeList;
        m_tuples.clear();
        m_tupleWildcards.clear();
        const QString wildcards = m_nWildcardMode == 0 ? QStringLiteral("*?") : QStringLiteral("%_");
        const int tupleCount = CountDelimitedFields(codeList, u';');
        for (int t = 0; t < tupleCount; ++t) {
            // "1001\A;1002" gives two tuples, (1001, A) and (1002), each filled up to six parts.
            // An empty part sets no condition.
            const QStringList parts = GetDelimitedField(codeList, t, u';').split(u'\\');
            QStringList tuple;
            QList<bool> wild;
            for (int i = 0; i < 6; ++i) {
                tuple.append(TrimChars(parts.value(i), QStringLiteral(" \n\t\r\n")));
                bool any = false;
                for (QChar c : wildcards)
                    any = any || tuple.last().contains(c);
                wild.append(any);
            }
            m_tuples.append(tuple);
            m_tupleWildcards.append(wild);
        }
        if (m_tuples.isEmpty()) {
            // An empty code list still needs one tuple, since a record counts only if some tuple
            // matches; six empty parts match every record.
            m_tuples.append(QStringList(6, QString()));
            m_tupleWildcards.append(QList<bool>(6, false));
        }
    }
    const QList<QStringList>& tuples = m_tuples;

    // With two decimals the total is kept in whole cents: the same as rounding after every
    // addition, without a rounding through text per record.
    const bool cents = m_nDecimals == 2;
    const double factor = UnitFactor(m_nAmountUnit);
    long long totalCents = 0;
    double total = 0;
    for (int j : RowRecords()) {
        const CAuxLedgerSum& s = m_pSums->at(j);
        if (s.kind != measure || (s.book == 1 ? 0 : 1) != module)
            continue;
        bool matched = false;
        for (int t = 0; t < tuples.size(); ++t) {
            const QStringList& tuple = tuples.at(t);
            bool all = true;
            for (int i = 0; i < 6 && all; ++i) {
                if (tuple.at(i).isEmpty())
                    continue;
                const QString& text = i == 0 ? s.KNO : s.K[i - 1];
                // A plain code is a prefix; only a pattern needs the matcher.
                all = m_tupleWildcards.at(t).at(i) ? MatchPattern(m_nWildcardMode, text, tuple.at(i), true)
                                                   : text.startsWith(tuple.at(i), Qt::CaseInsensitive);
            }
            // The first matching tuple is enough, so a record that fits several tuples is added
            // once.
            if (all) {
                matched = true;
                break;
            }
        }
        if (!matched)
            continue;
        if (!jcFilter.isEmpty() && !jcFilter.contains(s.jc))
            continue;
        if (module == 0 && !bzFilter.isEmpty() && !bzFilter.contains(s.bz))
            continue;
        const double debit = v ? s.yearDebit : s.periodDebit;
        const double credit = v ? s.yearCredit : s.periodCredit;
        double value = 0;
        // The opening balance is worked back from the closing one: closing 500 with debit 300 and
        // credit 100 gives 300.
        if (figure == u"y")
            value = (balance == u'c' ? s.balance - debit + credit : s.balance) * sign;
        else if (figure == u"f")
            value = direction == u'd' ? credit : debit;
        else
            value = (debit - credit) * sign;
        if (cents) {
            // The nudge lifts halves that binary stores slightly low: 1.005 times 100 falls just
            // under 100.5, but with the nudge it rounds to 101 cents.
            const double scaled = value / factor;
            totalCents += std::llround((scaled + (scaled < 0 ? -1e-10 : 1e-10)) * 100);
        } else {
            total = RoundDouble(total + ScaleToUnit(value), 2);
        }
    }
    if (cents) {
        result = CkCentsText(totalCents);
    } else {
        result = FormatNumber(total, 0, 0, 2, false).remove(u',');
        if (result.isEmpty() || result == QLatin1String("-0"))
            result = QStringLiteral("0");
    }
    type = 4;
    return true;
}

void CCkCaculate::CopyContextTo(CCaculate& other) const
{
    CCaculate::CopyContextTo(other);
    auto* copy = dynamic_cast<CCkCaculate*>(&other);
    if (!copy)
        return;
    copy->m_pSums = m_pSums;
    for (int p = 0; p < 6; ++p)
        copy->m_columnOrder[p] = m_columnOrder[p];
    copy->m_rowCodes = m_rowCodes;
    // Shared, not rebuilt, so that a copy for a nested argument costs no sorting.
    copy->m_index = m_index;
    copy->m_nDecimals = m_nDecimals;
    copy->m_nAmountUnit = m_nAmountUnit;
    copy->m_nWildcardMode = m_nWildcardMode;
}

/*
 * Answers questions about slip kinds 0 to 6 from fixed tables and switches: names, ways, party
 * fields and captions. The way functions share one table lookup, and the slip names are built on
 * it. A second group handles note and coin counts. There GetNoteDenominations sets the length and
 * order of the count lists, and parsing, formatting and summing go by position in that list.
 */
#include "SlipKind.h"

#include <cmath>

namespace {

struct Way
{
    int code;
    const char16_t* name;
};

// A negative kind is a valid request and selects the account categories; kinds above 2 have no
// ways. The lists are static, so the returned reference stays valid.
const QList<Way>& Ways(int kind)
{
    static const QList<Way> none;
    static const QList<Way> k0{{0, u"拨款"}, {1, u"信汇"}, {2, u"电汇"}, {3, u"转账"}};
    static const QList<Way> k1{{0, u"现金"}, {1, u"转账"}};
    static const QList<Way> k2{{0, u"收款"}, {1, u"付款"}};
    // The codes are not in sorted order, so a position in this list must not be taken for a code.
    static const QList<Way> categories{{5, u"自用现金账户"}, {2, u"自用银行账户"}, {3, u"公用对方账户"},
                                       {1, u"对方基本账户"}, {0, u"对方一般账户"}, {4, u"临时对方账户"}};
    if (kind < 0)
        return categories;
    switch (kind) {
    case 0:
        return k0;
    case 1:
        return k1;
    case 2:
        return k2;
    default:
        return none;
    }
}

} // namespace

QString GetSlipTypeName(int kind, int way)
{
    static const char16_t* const single[] = {u"现金进账单", u"转账进账单", u"汇款单", u"缴款单"};
    static const char16_t* const kinds[] = {u"拨款凭证", u"支票", u"收付款单据"};
    // These four kinds have one name each and ignore `way`; kind 3 is entry 0.
    if (kind >= 3 && kind <= 6)
        return QString::fromUtf16(single[kind - 3]);
    if (kind < 0 || kind > 2)
        return QString();
    // A negative way means that none is chosen and gives the general name. With a way the name is
    // composed: kind 1, way 0 gives "现金" + "支票". An unknown way gives an empty string.
    if (way < 0)
        return QString::fromUtf16(kinds[kind]);
    const QString name = GetWayName(kind, way);
    if (name.isEmpty())
        return QString();
    if (kind == 0)
        return way == 0 ? QStringLiteral("拨款凭证") : name + QStringLiteral("凭证");
    return name + (kind == 1 ? QStringLiteral("支票") : QStringLiteral("单据"));
}

int GetWayList(int kind, QList<int>* codes, QStringList* names)
{
    if (codes)
        codes->clear();
    if (names)
        names->clear();
    // Both lists are filled in the same order, so one index serves for code and name.
    const QList<Way>& ways = Ways(kind);
    for (const Way& w : ways) {
        if (codes)
            codes->append(w.code);
        if (names)
            names->append(QString::fromUtf16(w.name));
    }
    return int(ways.size());
}

int GetWayCount(int kind)
{
    return int(Ways(kind).size());
}

QString GetWayName(int kind, int code)
{
    for (const Way& w : Ways(kind)) {
        if (w.code == code)
            return QString::fromUtf16(w.name);
    }
    return QString();
}

int FindWayCode(int kind, const QString& name)
{
    for (const Way& w : Ways(kind)) {
        if (name == QString::fromUtf16(w.name))
            return w.code;
    }
    // 0 is a real code, so "not found" has to be -1.
    return -1;
}

bool IsPayingKind(int kind)
{
    return kind == 0 || kind == 1 || kind == 5;
}

int GetPartyFields(int kind)
{
    switch (kind) {
    case 0:
    case 4:
    case 5:
    case 6:
        return 1;
    case 2:
        return 2;
    default:
        return 3;
    }
}

QString GetPartyLabel(int kind, int way)
{
    switch (kind) {
    case 0:
    case 5:
        return QStringLiteral("收款账户");
    case 2:
        // Kind 2 is the one kind whose label depends on the way: on a receipt (0) the other party
        // pays, on a payment (above 0) it receives, and a negative way names both roles.
        // GetAccountLabel gives the opposite role for the account.
        return way == 0 ? QStringLiteral("付款人") : way > 0 ? QStringLiteral("收款人") : QStringLiteral("付收款人");
    case 3:
        return QStringLiteral("进账人");
    case 4:
        return QStringLiteral("付款账户");
    case 6:
        return QStringLiteral("缴款账户");
    default:
        return QStringLiteral("收款人");
    }
}

QString GetAccountLabel(int kind, int way)
{
    switch (kind) {
    case 2:
        return way == 0 ? QStringLiteral("收款账户") : way > 0 ? QStringLiteral("付款账户") : QStringLiteral("收付款账户");
    case 3:
    case 4:
    case 6:
        return QStringLiteral("收款账户");
    default:
        return QStringLiteral("付款账户");
    }
}

QString GetSummaryCaption(int kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral("摘要");
    case 1:
    case 5:
        return QStringLiteral("用途");
    case 2:
        return QStringLiteral("事由");
    default:
        return QStringLiteral("款项来源");
    }
}

int GetNoteDenominations(QList<int>* list)
{
    // Values are in fen, ascending, from 1 fen to 10000 fen (100 yuan).
    static const QList<int> fen{1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000};
    if (list)
        *list = fen;
    return int(fen.size());
}

QString GetDenominationName(int fen)
{
    // 5 gives "5分", 50 gives "5角" and 500 gives "5元". Amounts that are not whole in their unit,
    // such as 15 or 150, end as unknown.
    if (fen >= 0 && fen <= 9)
        return QStringLiteral("%1分").arg(fen);
    if (fen > 0 && fen < 100 && fen % 10 == 0)
        return QStringLiteral("%1角").arg(fen / 10);
    if (fen > 0 && fen % 100 == 0)
        return QStringLiteral("%1元").arg(fen / 100);
    return QStringLiteral("未知");
}

int ParseNoteCounts(const QString& text, QList<int>* counts)
{
    QList<int> fen;
    const int n = GetNoteDenominations(&fen);
    QList<int> result(n, 0);
    const QStringList lines = text.split(u'\n');
    for (const QString& line : lines) {
        const QStringList fields = line.split(u'\t');
        // A line holds the value in fen, a tab and the count: "5000\t3" sets entry 11 to 3. Text
        // that is no number reads as 0, which is no denomination, so the line is ignored. If a
        // denomination is repeated, the last line counts.
        const int at = int(fen.indexOf(fields.value(0).trimmed().toInt()));
        if (at >= 0 && !line.isEmpty())
            result[at] = fields.value(1).trimmed().toInt();
    }
    if (counts)
        *counts = result;
    return n;
}

QString FormatNoteCounts(const QList<int>& counts)
{
    QList<int> fen;
    if (counts.size() != GetNoteDenominations(&fen))
        return QString();
    QStringList lines;
    for (int i = 0; i < counts.size(); ++i) {
        // Zero and negative counts are left out; ParseNoteCounts fills missing denominations with
        // 0 again.
        if (counts[i] > 0)
            lines.append(QString::number(fen[i]) + u'\t' + QString::number(counts[i]));
    }
    return lines.join(u'\n');
}

double SumNoteCounts(const QList<int>& counts, int decade, bool amount)
{
    QList<int> fen;
    if (counts.size() != GetNoteDenominations(&fen))
        return 0;
    double sum = 0;
    for (int i = 0; i < counts.size(); ++i) {
        if (counts[i] <= 0)
            continue;
        // `decade` limits the sum to values from itself up to, but not including, ten times
        // itself: 100 takes 100, 200 and 500 fen. Zero or less takes them all.
        if (decade > 0 && (fen[i] < decade || fen[i] >= 10 * decade))
            continue;
        sum += amount ? counts[i] * fen[i] * 0.01 : counts[i];
    }
    // Rounding removes the binary remainders left by the factor 0.01; three notes of 5000 fen give
    // 150.00.
    return amount ? std::round(sum * 100) / 100 : std::round(sum);
}

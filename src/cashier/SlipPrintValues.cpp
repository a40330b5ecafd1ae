/*
 * Turns stored cashier documents into ordered name and value pairs for filling a print form, and
 * works out the layout number that goes with them. The two builders load or take a record, look up
 * its two fund accounts and append values through small helpers for dates, operators, accounts and
 * digit boxes; their return value is the layout or tells why there is none. The order of appending
 * matters, because a name that begins a longer one has to come after it. CountDocumentPrint is a
 * separate step for after the print.
 */
#include "SlipPrintValues.h"

#include "Bk.h"
#include "CwDataType.h"
#include "CwPrj.h"
#include "KxDatabase.h"
#include "KxGbk.h"
#include "KxLogTask.h"
#include "KxNumber.h"
#include "KxOperaters.h"
#include "KxSqlText.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"
#include "SlipKind.h"
#include "YsMoneyRecord.h"

namespace {

const QString kCapitals = QString::fromUtf8("零壹贰叁肆伍陆柒捌玖");

// The digit serves as an index into the numeral string, so it has to be 0 to 9: '7' takes the
// character at position 7, 柒.
QString Capital(QChar digit)
{
    return kCapitals.mid(digit.unicode() - u'0', 1);
}

// Accepts just the ASCII digits that Capital can index, which is narrower than QChar::isDigit. An
// empty text passes, so the callers test the length first.
bool AllDigits(const QString& text)
{
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QString Money(double amount)
{
    return FormatNumber(amount, 0, 2, 2);
}

QString OperatorName(const QString& code)
{
    return code.isEmpty() ? QString() : GetOperatorName(code);
}

struct AccountText
{
    QString holder, number, bank, address;
    int way = 0;
    int bankCode = 0;
};

// A fund account of the current unit; empty texts for an empty or unknown code.
AccountText LookupFund(CKxDatabase* db, const QString& code)
{
    // With no account found, way and bankCode stay 0: a slip then gets layout 9601, a register
    // document of kind 1 gets 8100.
    AccountText f;
    if (code.isEmpty())
        return f;
    CBk bk;
    const QString unit = GetCurrentUnitCode();
    if (bk.LoadByKeyDefault(db, code, nullptr, CKxTab::MATCH_KEY, &unit, 0) <= 0)
        return f;
    f.holder = bk.TextValue(CBk::kHolder).trimmed();
    f.number = bk.TextValue(CBk::kBankNo).trimmed();
    f.bank = bk.TextValue(CBk::kBranch).trimmed();
    f.address = bk.TextValue(CBk::kBranchAddress).trimmed();
    f.way = bk.Way();
    f.bankCode = bk.TextValue(CBk::kBank).trimmed().toInt();
    return f;
}

void AddFund(CPrintValues& v, const AccountText& f, bool first)
{
    // One row of names for the first account and one for the second. The columns run in the order
    // of `texts`, so both have to change together.
    const char* names[2][4] = {{"#fhmna", "#fzhho", "#fkhna", "#fhzna"}, {"#shmna", "#szhho", "#skhna", "#shzna"}};
    const QString texts[4] = {f.holder, f.number, f.bank, f.address};
    for (int i = 0; i < 4; ++i)
        v.Add(QString::fromLatin1(names[first ? 0 : 1][i]), texts[i]);
}

// The name of an auxiliary code in the auxiliary chart; empty when shorter than two
// characters or unknown.
QString AuxName(CKxDatabase* db, const QString& code)
{
    // The first character is a prefix that the builders cut off with mid(1) when they print the
    // code; a single character therefore leaves nothing to look up.
    if (code.size() < 2)
        return QString();
    CCwPrj item(-1);
    const QString unit = GetCurrentUnitCode();
    return item.LoadByKey(db, -1, code, nullptr, CKxTab::MATCH_KEY, &unit, 0) > 0 ? item.NameValue().trimmed()
                                                                                 : QString();
}

// Cuts by position, so the date has to be eight digits without separators: "20040315" gives 2004,
// 03 and 15.
void AddDate(CPrintValues& v, const QString& date)
{
    v.Add(QStringLiteral("#yy"), date.left(4));
    v.Add(QStringLiteral("#mm"), date.mid(4, 2));
    v.Add(QStringLiteral("#dd"), date.mid(6));
}

void AddOperators(CPrintValues& v, const CYsMoneyRecord& r)
{
    v.Add(QStringLiteral("#czyno"), r.OPNO[0]);
    v.Add(QStringLiteral("#fhyno"), r.OPNO[1]);
    v.Add(QStringLiteral("#czyna"), OperatorName(r.OPNO[0]));
    v.Add(QStringLiteral("#fhyna"), OperatorName(r.OPNO[1]));
}

// The name suffix of a denomination in fen: "5f", "2j", "100y".
QString DenominationSuffix(int fen)
{
    if (fen < 10)
        return QString::number(fen) + u'f';
    if (fen < 100)
        return QString::number(fen / 10) + u'j';
    return QString::number(fen / 100) + u'y';
}

// The digits without the jiao and fen boxes: the last four GBK bytes go.
QString DropCents(const QString& digits)
{
    QString text = digits;
    int bytes = 0;
    // The length test looks at the whole input, so a text under four bytes comes back unchanged. A
    // full-width digit takes two bytes in GBK: 12.50 arrives as four digits and leaves as the two
    // for 12.
    while (!text.isEmpty() && bytes < 4 && GbkLength(digits) >= 4) {
        bytes += GbkLength(text.right(1));
        text.chop(1);
    }
    return text;
}

void AddNoteCounts(CPrintValues& v, const QString& dsh)
{
    QList<int> fen;
    GetNoteDenominations(&fen);
    QList<int> counts;
    ParseNoteCounts(dsh, &counts);
    // The text may yield fewer counts than there are denominations; zeros fill the rest so that
    // counts[i] stays in range below.
    while (counts.size() < fen.size())
        counts.append(0);
    // Per denomination, s is the count, e the amount, n its digit boxes and q those boxes without
    // the cents. Three notes of 10000 fen give 3 under #s100y, 300.00 under #e100y (3 * 10000 *
    // 0.01), 30000 under #n100y and 300 under #q100y.
    for (QChar letter : {u's', u'e', u'n', u'q'}) {
        for (int i = 0; i < fen.size(); ++i) {
            const double amount = counts[i] * fen[i] * 0.01;
            QString value;
            if (letter == u's')
                value = IntToText(counts[i]);
            else if (letter == u'e')
                value = Money(amount);
            else if (letter == u'n')
                value = GetAmountDigitsText(amount, false, false);
            else
                value = DropCents(GetAmountDigitsText(amount, false, false));
            v.Add(u'#' + QString(letter) + DenominationSuffix(fen[i]), value);
        }
    }
    // Some of these short names begin longer ones: #nj is the start of #nje, and #sh of #shmna and
    // #shzna. This function therefore has to run after AddFund and after #nje is added.
    for (int decade : {1, 10}) {
        const QString suffix = decade == 1 ? QStringLiteral("f") : QStringLiteral("j");
        const double amount = SumNoteCounts(counts, decade, true);
        v.Add(QStringLiteral("#s") + suffix, DoubleToText(SumNoteCounts(counts, decade, false)));
        v.Add(QStringLiteral("#e") + suffix, Money(amount));
        v.Add(QStringLiteral("#n") + suffix, GetAmountDigitsText(amount, false, false));
    }
    v.Add(QStringLiteral("#sh"), DoubleToText(SumNoteCounts(counts, 0, false)));
}

} // namespace

QString GetCapitalYearDigits(const QString& year)
{
    if (year.size() != 4 || !AllDigits(year))
        return QString();
    QString text;
    for (QChar c : year)
        text += Capital(c);
    return text;
}

QString GetCapitalMonthDayText(const QString& number, bool day)
{
    if (number.isEmpty() || number.size() > 2 || !AllDigits(number))
        return QString();
    // With two characters guaranteed, tens and units can be read by position below.
    const QString padded = number.size() == 1 ? u'0' + number : number;
    const int v = padded.toInt();
    QString text;
    // Multiples of ten get the zero whatever `day` says. Day 05 gives 零伍, 15 gives 壹拾伍 and 20
    // gives 零贰拾; month 03 gives 叁 without `day` and 零叁 with it.
    if (v <= (day ? 9 : 2) || v % 10 == 0)
        text += kCapitals.left(1);
    if (v >= 10)
        text += Capital(padded[0]) + QString::fromUtf8("拾");
    if (v % 10 != 0)
        text += Capital(padded[1]);
    return text;
}

QString GetAmountDigitsText(double amount, bool blankZero, bool sign)
{
    QString text = FormatNumber(amount, 0, 2, 2, blankZero, sign ? QString::fromUtf8("￥") : QString());
    // Without point and separators one character is left per box, the last two being jiao and fen:
    // 1234.50 becomes 123450 before it is widened.
    text.remove(u'.');
    text.remove(u',');
    return GetFullWidthText(text);
}

QString GetAmountCapitalDigits(double amount, int spaces)
{
    QString digits = FormatNumber(amount, 0, 2, 2);
    digits.remove(u'.');
    digits.remove(u',');
    QString text;
    for (QChar c : digits) {
        if (!text.isEmpty())
            text += QString(spaces, u' ');
        // Characters that are not digits, such as a minus sign, are copied unchanged. With one
        // space, 12.34 gives 壹 贰 叁 肆.
        text += c.isDigit() ? Capital(c) : QString(c);
    }
    return text;
}

int NoteLayoutNumber(int kind, int code)
{
    // A kind has a block of one hundred numbers, so the code has to stay below 100 to keep out of
    // the next block: kind 4 with code 3 is 8403.
    return 8000 + 100 * kind + code;
}

int BuildSlipPrintValues(const QString& unit, const QString& period, const QString& number, CKxDatabase* db,
                         CYsMoneyRecord& slip, CPrintValues& v)
{
    // Kind 0 with way -1 finds the slip whatever its way is. The values are appended to `v`, so
    // the caller should pass it empty.
    const int n = slip.LoadSlipTotal(&unit, 0, -1, period, number, nullptr, db);
    if (n <= 0)
        return n < 0 ? -1 : 0;
    AddOperators(v, slip);
    v.Add(QStringLiteral("#dh"), slip.DH);
    AddDate(v, slip.T);
    COperatingEnvironment& env = GetAppEnvironment();
    v.Add(QStringLiteral("#fdwna"), GetSysTabNA(env, false, true));
    // The two fields of the 转账单 that name the units: the book's and the slip's own.
    v.Add(QStringLiteral("#ysdw1"), GetSysTabNA(env, false, true));
    v.Add(QStringLiteral("#sdwna"), GetSysTabNA(env));
    AddFund(v, LookupFund(db, slip.MNO[0]), true);
    const AccountText payee = LookupFund(db, slip.MNO[1]);
    AddFund(v, payee, false);
    // The heading and account values are already in `v` here, so a caller has to go by the return
    // value and not by whether `v` is empty. Ways 0 to 3 lead to layouts 9601 to 9604.
    if (payee.way >= 4)
        return 0;
    v.Add(QStringLiteral("#dxje"), GetAmountInWords(slip.My));
    v.Add(QStringLiteral("#xxje"), Money(slip.My));
    v.Add(QStringLiteral("#zyao"), slip.Mry);
    for (int k = 0; k < 5; ++k) {
        v.Add(QStringLiteral("#zkmno%1").arg(k), slip.K[k].mid(1));
        v.Add(QStringLiteral("#zkmna%1").arg(k), AuxName(db, slip.K[k]));
    }
    return kSlipLayout + payee.way;
}

int BuildNotePrintValues(CYsMoneyRecord& r, CKxDatabase* db, CPrintValues& v, QList<CYsMoneyRecord>* lines)
{
    const AccountText first = LookupFund(db, r.MNO[0]);
    const AccountText second = LookupFund(db, r.MNO[1]);
    // Selects the layout inside the kind's block: the bank of the first account by default, that
    // of the second for kind 4, the way for kind 2 and 0 for kind 6. A kind 4 document whose
    // second account is at bank 2 prints on 8402.
    int code = first.bankCode;
    if (r.LB == 6) {
        code = 0;
        const QString unit = GetCurrentUnitCode();
        // Has to come before the amounts are added, since the load puts the document's total into
        // My.
        if (r.LoadSlipTotal(&unit, r.LB, r.Fs, r.TT.left(4), r.DH, lines, db) < 0)
            return -1;
    } else if (r.LB == 2) {
        code = r.Fs;
    } else if (r.LB == 4) {
        code = second.bankCode;
    }
    AddDate(v, r.T);
    // With the parameter set, months follow the rule for days, so months 3 to 9 get a 零 in front
    // as well.
    const bool zeroBeforeMonth = GetLedgerParam(kCashierModule, 11, db) != 0;
    // #YY, #MM and #DD are names of their own beside #yy, #mm and #dd: the same date in capital
    // numerals, so the case of a name counts.
    v.Add(QStringLiteral("#YY"), GetCapitalYearDigits(r.T.left(4)));
    v.Add(QStringLiteral("#MM"), GetCapitalMonthDayText(r.T.mid(4, 2), zeroBeforeMonth));
    v.Add(QStringLiteral("#DD"), GetCapitalMonthDayText(r.T.mid(6), true));
    v.Add(QStringLiteral("#dh"), r.DH);
    AddFund(v, first, true);
    AddFund(v, second, false);
    v.Add(QStringLiteral("#sky"), r.MNA1);
    v.Add(QStringLiteral("#yt"), r.Mry);
    if (IsPayingKind(r.LB))
        v.Add(QStringLiteral("#mima"), r.PSD);
    const QChar lf(u'\n');
    // The whole note goes on one line here; the loop below gives its first three lines separately,
    // and a fourth line appears in #allfjxx alone.
    v.Add(QStringLiteral("#allfjxx"), QString(r.NT).replace(lf, QString::fromUtf8("；")));
    for (int i = 0; i < 3; ++i)
        v.Add(QStringLiteral("#fjxx%1").arg(i + 1), GetDelimitedField(r.NT, i, lf));
    COperatingEnvironment& env = GetAppEnvironment();
    v.Add(QStringLiteral("#zg"), env.m_strT1);
    v.Add(QStringLiteral("#kj"), GetSysTabKJ(env, false, true));
    AddOperators(v, r);
    v.Add(QStringLiteral("#je"), FormatNumber(r.My, 0, 2, 2, true, QString::fromUtf8("￥")));
    v.Add(QStringLiteral("#JE"), GetAmountInWords(r.My));
    v.Add(QStringLiteral("#nje"), GetAmountDigitsText(r.My, true, true));
    v.Add(QStringLiteral("#AJE"), GetAmountCapitalDigits(r.My, 0));
    // In kind 4 PSD holds several fields separated by line feeds. Fields count from 0, as in the
    // loop over NT, and this block starts at field 1.
    if (r.LB == 4) {
        v.Add(QStringLiteral("#pjzl"), GetDelimitedField(r.PSD, 1, lf));
        v.Add(QStringLiteral("#pjzs"), GetDelimitedField(r.PSD, 2, lf));
        v.Add(QStringLiteral("#pjhm"), GetDelimitedField(r.PSD, 3, lf));
    }
    if (r.LB == 3)
        AddNoteCounts(v, r.DSH);
    return NoteLayoutNumber(r.LB, code);
}

CPrintValues BuildLinePrintValues(const CYsMoneyRecord& line, CKxDatabase* db)
{
    // The first code longer than its prefix character wins. If there is none, K[0] stays and both
    // code and name come out empty.
    QString code = line.K[0];
    for (const QString& k : line.K)
        if (k.size() > 1) {
            code = k;
            break;
        }
    CPrintValues v;
    v.Add(QStringLiteral("#xmno"), code.mid(1));
    v.Add(QStringLiteral("#xmna"), AuxName(db, code));
    v.Add(QStringLiteral("#xmje"), Money(line.My));
    v.Add(QStringLiteral("#xmnje"), GetAmountDigitsText(line.My, false, false));
    return v;
}

bool CountDocumentPrint(const QString& unit, int kind, int way, const QString& year, const QString& number,
                        const QString& logNote, CKxDatabase* db)
{
    const QString everyUnit;
    QVariantList params;
    // DocumentWhere also fills `params`, so it has to run before they are bound in the update.
    const QString where =
        CYsMoneyRecord::DocumentWhere(kind, kind == 0 ? -1 : way, kind == 0 ? &unit : &everyUnit, year, number, params);
    CKxTransaction tx(db);
    if (!tx.IsActive()
        || !db->Execute(QStringLiteral("Update YsMoney Set PR=PR+1") + where, QString(), BoundValues(params), 1, true))
        return false;
    // Logged while the transaction is still open, and not reached when the update fails. The
    // operation number goes up by two per kind: kind 3 logs 56.
    if (!logNote.isEmpty())
        CKxLogTask(kCashierModule, 50 + 2 * kind, logNote);
    return tx.Commit();
}

QString PrintLogNote(bool bankForm, int kind, int way, const QString& number)
{
    return QString::fromUtf8(bankForm ? "套打" : "打印") + GetSlipTypeName(kind, way) + QString::fromUtf8("№") + number;
}

// The standard-interface file sets of a ledger year: the electronic book (GSSM.TXT) and the
// account set (Format.ini), written from the double-entry book. Every file is built in a
// temporary folder inside the chosen one and moved in only when all were written, so that a
// failed export leaves the folder as it was. Sums come from one grouped statement each, not
// one query per account or combination.

#include "LedgerExchange.h"
#include "LedgerExchangeFiles.h"

#include "AccountingPeriods.h"
#include "AppVersion.h"
#include "CwPrj.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxPrompt.h"
#include "KxTabArray.h"
#include "KxUnitServices.h"
#include "LedgerSums.h"
#include "OperatingEnvironment.h"
#include "Wbt.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace {

// The one book these exports handle; for other numbers they report success without writing
// anything.
constexpr int kBook = 1;

// The chart with its padded codes and levels, the auxiliary groups and their items.
struct CExportChart
{
    CKxTabArray accounts;
    // Number of characters each level adds to a padded code, from the top level down.
    QList<int> widths;
    QHash<QString, int> index; // stored code -> row of `accounts`
    // Runs parallel to `accounts`, so a row index is valid for both.
    QList<int> levels;
    QStringList groupNames; // 10
    // Non-zero for groups the book uses. It decides both which XM files are written and which the
    // description lists, so the two agree.
    int used[10] = {};
    QHash<QString, QString> items[10]; // stored item code -> padded code without the group digit

    // Appends to its lists, so call it once on a fresh object. Without items, AuxText has no codes
    // to look up and returns an empty text; only the electronic-book writer needs them.
    void Load(CKxDatabase* db, bool withItems)
    {
        CCwPrj::BuildPaddedCodes(db, kBook, QString(), &accounts, &widths);
        for (int i = 0; i < accounts.GetSize(); ++i) {
            index.insert(accounts[i].CodeValue(), i);
            const int length = int(accounts[i].TextValue(CCwPrj::kNote).size());
            // Adds widths until they cover the code. With widths 4,2,2 a code of 6 characters
            // takes 4, then 4 + 2 = 6, and stops at level 2. An empty code still counts as level
            // 1.
            int level = 0;
            for (int sum = 0; level < widths.size() && sum < length; ++level)
                sum += widths[level];
            levels.append(qMax(1, level));
        }
        QList<CCwPrj> groups;
        CCwPrj::GetAuxGroups(db, groups);
        for (int g = 0; g < 10; ++g) {
            const QString name = groups.value(g).NameValue();
            groupNames.append(name.isEmpty() ? QStringLiteral("未命名") + QString::number(g) : name);
        }
        CCwPrj::GetUsedAuxGroups(db, kBook, used);
        if (!withItems)
            return;
        for (int g = 0; g < 10; ++g) {
            if (!used[g])
                continue;
            CKxTabArray rows;
            CCwPrj::BuildPaddedCodes(db, -1, QString::number(g), &rows, nullptr);
            for (int i = 0; i < rows.GetSize(); ++i)
                items[g].insert(rows[i].CodeValue(), rows[i].TextValue(CCwPrj::kNote).mid(1));
        }
    }
    // Takes the stored code, not the padded one. The pointer leads into `accounts` and stays good
    // only while that array is unchanged; null means the chart has no such account.
    const CCwPrj* Find(const QString& code) const
    {
        const auto it = index.constFind(code);
        return it == index.constEnd() ? nullptr : static_cast<const CCwPrj*>(&accounts[*it]);
    }
    QString FullCode(const CCwPrj& account) const { return account.TextValue(CCwPrj::kNote); }
    // The item codes at the account's group positions, padded, joined by "/".
    QString AuxText(const CCwPrj& account, const QString k[5]) const
    {
        QString text;
        for (int p = 0; p < 5; ++p) {
            const int g = account.GetAuxGroup(p);
            if (g < 0 || g > 9)
                continue;
            // The separator is added only after some text, so leading positions without a known
            // item do not produce a slash.
            if (!text.isEmpty())
                text += u'/';
            const auto it = items[g].constFind(k[p]);
            if (it != items[g].constEnd())
                text += *it;
        }
        return text;
    }
    static QString Currency(const CCwPrj& account)
    {
        return account.HasForeign() ? account.TextValue(CCwPrj::kCurrency) : QString();
    }
};

// A number in the C locale with `decimals` places: the digits printf gives (correctly
// rounded), made without its formatting machinery, as the files hold millions of them.
void AppendNum(QString& out, int decimals, double value)
{
    // A double in fixed notation has at most 309 digits before the point; with sign, point and the
    // 2 to 6 decimals used here it fits easily. A larger number of decimals that overflows the
    // buffer falls through to asprintf.
    char buffer[400];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) {
        out += QString::asprintf("%.*f", decimals, value);
        return;
    }
    // For example -0.004 with 2 decimals comes out as "-0.00" and is written as "0.00", while
    // "-0.01" keeps its sign.
    const char* begin = buffer;
    // No "-0.00": a zero that came out negative is written as zero.
    if (*begin == '-' && std::all_of(begin + 1, static_cast<const char*>(r.ptr), [](char c) { return c == '0' || c == '.'; }))
        ++begin;
    out += QLatin1StringView(begin, r.ptr - begin);
}

// Fields appended to the line being made.
class CLineText
{
public:
    // Holds a reference, so the string must outlive the object. Each method returns the object
    // itself, which lets a whole line be written as one chain.
    explicit CLineText(QString& out) : m_out(out) {}
    CLineText& Quoted(QStringView text)
    {
        m_out += u'"';
        AppendExchangeText(m_out, text, true);
        m_out += u'"';
        return *this;
    }
    CLineText& Plain(QStringView text)
    {
        AppendExchangeText(m_out, text, false);
        return *this;
    }
    CLineText& Num(int decimals, double value)
    {
        AppendNum(m_out, decimals, value);
        return *this;
    }
    CLineText& Int(int value)
    {
        m_out += QString::number(value);
        return *this;
    }
    // Appends without cleaning, so it is meant for fixed pieces that bring their own quotes and
    // tabs, or for text already prepared.
    CLineText& Raw(QStringView text)
    {
        m_out += text;
        return *this;
    }
    CLineText& Tab()
    {
        m_out += u'\t';
        return *this;
    }

private:
    QString& m_out;
};

QString Quoted(const QString& text)
{
    return u'"' + ExchangeCleanText(text, true) + u'"';
}

QString Plain(const QString& text)
{
    return ExchangeCleanText(text, false);
}

// The working year from the application environment. Both the row filters and the year written
// into the files come from here, so it must not change during an export.
QString Year()
{
    return QString::number(GetAppEnvironment().m_nPY);
}

// The rows of a book the exports read, one statement each.
struct CLineRow
{
    // tt is year and month as "202405"; cer holds the voucher's category followed by a number in
    // its last four characters; mk "4" marks a posted line. Below, f is 1 for a debit.
    QString t, tt, cer, mry, kno, opno, mk;
    QString k[5];
    int f = 0;
    double my = 0, nu = 0, wb = 0;
};

// A text read from a row: `to` takes the characters of `from` in its own buffer (no new
// buffer for a text no longer than the last one).
void SetText(QString& to, QStringView from)
{
    // `from` must not be a view into `to`, because resizing may move or cut the characters being
    // copied.
    to.resize(from.size());
    std::copy(from.begin(), from.end(), to.data());
}

// Unlike trimmed(), this keeps leading blanks, which may be a deliberate indent in a summary text.
QStringView WithoutTrailingBlanks(QStringView text)
{
    while (!text.isEmpty() && text.back() == u' ')
        text.chop(1);
    return text;
}

// Appends views joined by line feeds: a key of several texts.
void SetKey(QString& key, std::initializer_list<QStringView> parts)
{
    // Empties the key but leaves its buffer for reuse. The line feed between parts keeps different
    // tuples apart: "1","12" and "11","2" would otherwise both read "112".
    key.truncate(0);
    bool first = true;
    for (QStringView p : parts) {
        if (!first)
            key += u'\n';
        first = false;
        key += p;
    }
}

// The year's voucher lines of the current unit that belong to a directory row, in the order
// of months, numbers and row numbers. `row` FALSE stops. Texts are read as stored and trimmed
// here: a server pads its fixed-width columns, and trimming them there costs it more than
// sending the blanks.
bool ReadVoucherLines(CKxDatabase* db, const std::function<bool(const CLineRow&)>& row)
{
    const QString unit = GetCurrentUnitCode();
    const QString year = Year();
    // Bounds such as "202401" and "202412". The months are texts of equal length, so comparing
    // them as texts follows the calendar.
    const QVariantList span = {year + QStringLiteral("01"), year + QStringLiteral("12")};
    // The year's directory rows, read once: a lookup in memory for each line instead of a
    // subquery. Each row gets the rank of its month and number among them, which is all the
    // sort of the lines below needs to compare.
    QHash<QString, int> vouchers; // month, number and unit -> rank of the month and number
    {
        const QString sql = QStringLiteral("Select TT,CER,HDO From CWDIR1 Where TT>=? And TT<=?")
                            + AppendUnitCondition(2, &unit);
        std::vector<std::array<QString, 3>> rows;
        if (!db->ReadRows(db->TranslateSql(sql), span, [&](const CKxRowValues& v) {
                // A row without its unit matches no line (NULL equals nothing).
                if (!v.IsNull(2))
                    rows.push_back({v.Text(0).trimmed().toString(), v.Text(1).trimmed().toString(),
                                    v.Text(2).trimmed().toString()});
                return true;
            }, true))
            return false;
        // Orders by month, number and unit as texts, which brings equal months and numbers
        // together for the ranking below.
        std::sort(rows.begin(), rows.end());
        QString key;
        int rank = -1;
        for (size_t i = 0; i < rows.size(); ++i) {
            // The rank rises only when month or number changes. Rows ("202401","A0001") of two
            // units share rank 0, and ("202401","A0002") gets rank 1. A duplicated directory row
            // inserts the same key with the same rank again.
            if (i == 0 || rows[i][0] != rows[i - 1][0] || rows[i][1] != rows[i - 1][1])
                ++rank;
            SetKey(key, {rows[i][0], rows[i][1], rows[i][2]});
            vouchers.insert(key, rank);
        }
    }
    // One plain scan of the table: walking an index on month and number would visit every
    // unit's rows one lookup at a time. The lines are kept compact (their texts in one
    // buffer) and sorted here by month, number and row number, rows of equal keys in the
    // order they were read.
    enum { T, TT, CER, MRY, KNO, K0, OPNO = K0 + 5, MK, Texts };
    struct CMemoryLine
    {
        // Start of each text within the shared buffer. Offsets rather than pointers, because the
        // buffer moves when it grows.
        qsizetype at[Texts];
        int length[Texts];
        int f, rn, voucher;
        double my, nu, wb;
    };
    const QString sql =
        QStringLiteral("Select L.T,L.TT,L.CER,L.MRY,L.KNO,L.K0,L.K1,L.K2,L.K3,L.K4,L.F,L.MY,L.NU,L.WB,L.OPNO,L.MK,L.RN,L.HDO"
                       " From CWBOOK1 L Where L.jc='0' And L.TT>=? And L.TT<=?")
        + AppendUnitCondition(2, &unit, QStringLiteral("L.HDO"));
    QString translated = db->TranslateSql(sql);
    // NOT INDEXED is SQLite syntax, so it is added only for a local database. If translation
    // changed the spelling of the From clause, the replacement finds nothing and the query still
    // returns the same rows.
    if (!db->IsServer())
        translated.replace(QStringLiteral(" From CWBOOK1 L "), QStringLiteral(" From CWBOOK1 L NOT INDEXED "));
    std::vector<char16_t> texts;
    std::vector<CMemoryLine> lines;
    QString directoryKey;
    const bool read = db->ReadRows(translated, span, [&](const CKxRowValues& v) {
        if (v.IsNull(17))
            return true;
        // The order must follow the enum above, since the entries are addressed by T, TT, CER and
        // so on. The column numbers jump from 9 to 14 because the side and the three figures lie
        // between.
        const QStringView views[Texts] = {v.Text(0).trimmed(),  v.Text(1).trimmed(),  v.Text(2).trimmed(),
                                          WithoutTrailingBlanks(v.Text(3)), v.Text(4).trimmed(),
                                          v.Text(5).trimmed(),  v.Text(6).trimmed(),  v.Text(7).trimmed(),
                                          v.Text(8).trimmed(),  v.Text(9).trimmed(),  v.Text(14).trimmed(),
                                          v.Text(15).trimmed()};
        // Must have the same parts, trimmed the same way, as the keys built from the directory; a
        // line whose key is not found has no directory row and is dropped.
        SetKey(directoryKey, {views[TT], views[CER], v.Text(17).trimmed()});
        const auto voucher = vouchers.constFind(directoryKey);
        if (voucher == vouchers.constEnd())
            return true;
        CMemoryLine& line = lines.emplace_back();
        line.voucher = *voucher;
        for (int i = 0; i < Texts; ++i) {
            line.at[i] = qsizetype(texts.size());
            line.length[i] = int(views[i].size());
            texts.insert(texts.end(), views[i].utf16(), views[i].utf16() + views[i].size());
        }
        line.f = v.Int(10);
        line.my = v.Double(11);
        line.nu = v.Double(12);
        line.wb = v.Double(13);
        line.rn = v.Int(16);
        return true;
    }, true);
    if (!read)
        return false;
    const auto text = [&texts](const CMemoryLine& line, int i) {
        return QStringView(texts.data() + line.at[i], line.length[i]);
    };
    // Voucher rank and row number (its sign bit flipped, so that it sorts as a number) in one
    // key, then the order read.
    std::vector<std::pair<quint64, int>> order(lines.size());
    // The flipped bit turns row numbers -1 and 1 into 0x7FFFFFFF and 0x80000001, so the negative
    // one sorts first. The rank in the upper half outweighs any row number, and the index as
    // second member settles ties in reading order.
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = {quint64(quint32(lines[i].voucher)) << 32 | (quint32(lines[i].rn) ^ 0x80000000u), int(i)};
    std::sort(order.begin(), order.end());
    CLineRow r;
    // Pointers into `r` in the order of the enum, so that the copy loop can run by index; a new
    // text field has to be added at the same place in the enum, the views and this list.
    QString* const fields[Texts] = {&r.t, &r.tt, &r.cer, &r.mry, &r.kno, &r.k[0], &r.k[1],
                                    &r.k[2], &r.k[3], &r.k[4], &r.opno, &r.mk};
    for (const auto& [key, i] : order) {
        const CMemoryLine& line = lines[size_t(i)];
        for (int f = 0; f < Texts; ++f)
            SetText(*fields[f], text(line, f));
        r.f = line.f;
        r.my = line.my;
        r.nu = line.nu;
        r.wb = line.wb;
        // A stop asked for by the callback gives FALSE just as a failed read does, so the caller
        // cannot tell the two apart.
        if (!row(r))
            return false;
    }
    return true;
}

// A triple of amount, quantity and foreign amount.
struct CTriple
{
    double my = 0, nu = 0, wb = 0;
    CTriple& operator+=(const CTriple& o)
    {
        my += o.my;
        nu += o.nu;
        wb += o.wb;
        return *this;
    }
    CTriple& operator-=(const CTriple& o)
    {
        my -= o.my;
        nu -= o.nu;
        wb -= o.wb;
        return *this;
    }
    CTriple operator*(double k) const { return {my * k, nu * k, wb * k}; }
    // 1, -1 or 0 by the amount, then the quantity, then the foreign amount.
    int Side() const
    {
        for (double v : {my, nu, wb}) {
            if (v > 1e-7)
                return 1;
            if (v < -1e-7)
                return -1;
        }
        return 0;
    }
};

// Posted sums of one key: the year-begin triple (signed, debit positive) and each month's
// debit and credit movements.
struct CSums
{
    CTriple opening;
    // Indexed by month number 1 to 12, so that no shift is needed; slot 0 stays zero.
    CTriple debit[13];
    CTriple credit[13];
    CSums& operator+=(const CSums& o)
    {
        opening += o.opening;
        for (int m = 0; m < 13; ++m) {
            debit[m] += o.debit[m];
            credit[m] += o.credit[m];
        }
        return *this;
    }
};

// The current unit's period sums (the book's sums table, one row per account, auxiliary
// codes, period, YE, origin, posted mark, carry-over flag and reconciliation mark), in no
// order: each with whether it is posted (MK 4 and not a carried row) and its debit and credit
// figures; with `postedOnly` just the posted ones. Every combination the lines hold has its
// rows there.
bool ReadUnitRows(CKxDatabase* db, bool postedOnly,
                  const std::function<void(const QString& kno, const QString k[5], const QString& tt, const QString& ye,
                                           bool posted, const CTriple& debit, const CTriple& credit)>& row)
{
    // The sums table is derived from the book's lines, so it must be brought up to date before it
    // is read.
    if (!EnsureBookSums(db, kBook))
        return false;
    const QString unit = GetCurrentUnitCode();
    // With a Where clause already present the unit condition is requested in mode 2, and without
    // one in mode 1.
    const QString where = postedOnly ? QStringLiteral(" Where MK='4' And jc='0'") + AppendUnitCondition(2, &unit)
                                     : AppendUnitCondition(1, &unit);
    const QString sql = QStringLiteral("Select KNO,K0,K1,K2,K3,K4,TT,ye,MK,jc,DMY,DNU,DWB,CMY,CNU,CWB From ") + GetBookSumTable(kBook) + where;
    // These strings are refilled for each row. A callback may store copies: QString shares the
    // data until SetText writes again, and that write detaches the buffer.
    QString kno, k[5], tt, ye;
    return db->ReadRows(db->TranslateSql(sql), {}, [&](const CKxRowValues& v) {
        SetText(kno, v.Text(0).trimmed());
        for (int p = 0; p < 5; ++p)
            SetText(k[p], v.Text(1 + p).trimmed());
        SetText(tt, v.Text(6).trimmed());
        SetText(ye, v.Text(7).trimmed());
        const bool posted = v.Text(8).trimmed() == u"4" && v.Text(9).trimmed() == u"0";
        row(kno, k, tt, ye, posted, {v.Double(10), v.Double(11), v.Double(12)}, {v.Double(13), v.Double(14), v.Double(15)});
        return true;
    }, true);
}

// Adds one row of sums to those of a key as both exports count it: year-begin rows and rows
// of earlier years make the opening (debit positive), the year's rows (YE 1) the movements.
void AddToSums(CSums& s, const QString& year, const QString& tt, const QString& ye, const CTriple& debit,
               const CTriple& credit)
{
    // For year "2024", month "202312" sorts before it as text and goes to the opening, as does
    // "202401" with ye "0"; "202405" with ye "1" goes to the movements of month 5. Credits are
    // subtracted, so a credit balance is negative.
    if (tt < year || ye == u"0") {
        s.opening += debit;
        s.opening -= credit;
        return;
    }
    // Leaves out later years, and rows whose ye is neither "0" nor "1".
    if (QStringView(tt).left(4) != year || ye != u"1")
        return;
    bool ok = false;
    const int month = QStringView(tt).mid(4).toInt(&ok);
    // A month part that is not a number, or lies outside 1 to 12, is ignored, which also keeps the
    // array index within bounds.
    if (!ok || month < 1 || month > 12)
        return;
    s.debit[month] += debit;
    s.credit[month] += credit;
}

QString Text(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// The electronic-book data files into `dir`; FALSE after the message of the first failure.
bool WriteElectronicBookFiles(CKxDatabase* db, CExchangeFolder& dir)
{
    const QString year = Year();
    COperatingEnvironment& env = GetAppEnvironment();
    const QString unitName = GetSysTabNA(env);
    CExportChart chart;
    // Items are loaded because the voucher and balance files write the padded codes of the
    // auxiliary items through AuxText.
    chart.Load(db, true);

    QStringList widthTexts;
    for (int w : chart.widths)
        widthTexts.append(QString::number(w));
    {
        // Eleven values in the order in which ElectronicBookDescription lists the fields of this
        // file; readers find a column by that order, so the two lists must change together.
        const QStringList fields = {QStringLiteral("001"), unitName + QStringLiteral("会计账簿"), unitName,
                                    QStringLiteral("002"), QStringLiteral("未定义"), QStringLiteral("未定义"),
                                    GetProductName(), GetVersionText() + QStringLiteral("版"), year,
                                    QStringLiteral("人民币"), widthTexts.join(u',')};
        QStringList quoted;
        for (const QString& f : fields)
            quoted.append(Quoted(f));
        if (!dir.Write(QStringLiteral("DZZB.txt"), {quoted.join(u'\t')}, Text(u"创建电子账簿文件失败！")))
            return false;
    }
    {
        QStringList lines;
        for (int i = 0; i < chart.accounts.GetSize(); ++i) {
            const CCwPrj a(chart.accounts[i]);
            QStringList names;
            for (int p = 0; p < 5; ++p) {
                const int g = a.GetAuxGroup(p);
                if (g >= 0 && g <= 9)
                    names.append(chart.groupNames[g]);
            }
            lines.append(Quoted(chart.FullCode(a)) + u'\t' + Quoted(a.NameValue()) + u'\t'
                         + QString::number(chart.levels[i]) + u'\t' + Quoted(QString::number(a.GetAuxGroupCount()))
                         + u'\t' + Quoted(names.join(u'/')) + u'\t'
                         + Quoted(a.GetPropertyText(kBook, CCwPrj::P_CATEGORY)) + u'\t'
                         + Quoted(a.HasQuantity() ? a.TextValue(CCwPrj::kQuantityUnit) : QString()) + u'\t'
                         + Quoted(a.Direction() == 1 ? QStringLiteral("借") : QStringLiteral("贷")));
        }
        if (!dir.Write(QStringLiteral("KJKM.txt"), lines, Text(u"创建会计科目文件失败！")))
            return false;
    }
    for (int g = 0; g < 10; ++g) {
        if (!chart.used[g])
            continue;
        CKxTabArray rows;
        CCwPrj::BuildPaddedCodes(db, -1, QString::number(g), &rows, nullptr);
        QStringList lines;
        // mid(1) removes the group digit that starts an item code, as the file already stands for
        // one group. AuxText writes the codes in the same shortened form, so they can be matched.
        for (int i = 0; i < rows.GetSize(); ++i)
            lines.append(Quoted(rows[i].TextValue(CCwPrj::kNote).mid(1)) + u'\t' + Quoted(rows[i].NameValue()));
        const QString name = QStringLiteral("XM%1.txt").arg(g);
        if (!dir.Write(name, lines, QStringLiteral("创建") + name + QStringLiteral("文件失败！")))
            return false;
    }
    {
        // Vouchers are written line by line through Open, Text, EndLine and Close, rather than
        // gathered in a list as for the small files.
        if (!dir.Open(QStringLiteral("JZPZ.txt"), Text(u"创建记账凭证文件失败！")))
            return false;
        QString voucher;
        int rn = 1;
        const bool read = ReadVoucherLines(db, [&](const CLineRow& r) {
            // Lines arrive sorted by month and number, so a change of this key marks a new voucher
            // and restarts the row numbering.
            const QString key = r.tt + u'\n' + r.cer;
            if (key != voucher) {
                voucher = key;
                rn = 1;
            }
            const CCwPrj* a = chart.Find(r.kno);
            if (!a)
                return true;
            const bool hasAux = std::any_of(r.k, r.k + 5, [](const QString& k) { return !k.isEmpty(); });
            // An account that has auxiliary groups needs at least one code on the line; otherwise
            // the line is left out. As `rn` advances only when a line is written, skipped lines
            // leave no gap in the numbering.
            if (a->GetAuxGroupCount() != 0 && !hasAux)
                return true;
            const bool debit = r.f == 1;
            const bool q = a->HasQuantity();
            const bool x = a->HasForeign();
            // The last four characters are the number and what precedes them is the category:
            // "记0012" splits into "记" and "0012". With four characters or fewer the category is
            // empty and the whole text is the number.
            const qsizetype split = qMax(qsizetype(0), r.cer.size() - 4);
            // Writes 26 fields in the order given by the description. Amounts go to the debit or
            // the credit column with 0 in the other. The exchange rate is amount divided by
            // foreign amount, so 700 over 100 gives 7.000000, and the unit price is amount over
            // quantity; divisors within 0.00001 of zero give 0 instead. The literal pieces fill
            // columns for which the book lines read here supply no value.
            CLineText(dir.Text())
                .Quoted(r.t).Tab()
                .Quoted(QStringView(r.cer).left(split)).Tab()
                .Quoted(QStringView(r.cer).right(4)).Tab()
                .Int(rn++).Tab()
                .Quoted(r.mry).Tab()
                .Quoted(chart.FullCode(*a)).Tab()
                .Num(2, debit ? r.my : 0).Tab()
                .Num(2, debit ? 0 : r.my).Tab()
                .Quoted(CExportChart::Currency(*a)).Tab()
                .Num(2, x && debit ? r.wb : 0).Tab()
                .Num(2, x && !debit ? r.wb : 0).Tab()
                .Num(6, x && std::fabs(r.wb) > 0.00001 ? r.my / r.wb : 0).Tab()
                .Num(4, q ? r.nu : 0).Tab()
                .Num(4, q && std::fabs(r.nu) > 0.00001 ? r.my / r.nu : 0).Tab()
                .Quoted(chart.AuxText(*a, r.k))
                .Raw(u"\t\"\"\t\"\"\t\"\"\t\"\"\t0\t")
                .Quoted(r.opno)
                .Raw(u"\t\"\"\t\"\"\t\"\"\t")
                .Raw(r.mk == u"4" ? QStringView(u"\"1\"") : QStringView(u"\"0\""))
                .Raw(u"\t\"0\"");
            return dir.EndLine();
        });
        if (!read || !dir.Close())
            return dir.Fail(Text(u"创建记账凭证文件失败！"));
    }
    {
        // Every combination of the line table, posted or not, in the order of its codes; the
        // sums of the posted rows.
        std::vector<std::array<QString, 6>> combos;
        // Keyed by account and the five codes joined by line feeds. The two loops further down
        // rebuild this key from `combos`, so all three must join the parts alike.
        QHash<QString, CSums> exact;
        const bool ok = ReadUnitRows(db, false, [&](const QString& kno, const QString k[5], const QString& tt,
                                                    const QString& ye, bool posted, const CTriple& debit,
                                                    const CTriple& credit) {
            QString key = kno;
            for (int p = 0; p < 5; ++p) {
                key += u'\n';
                key += k[p];
            }
            auto it = exact.find(key);
            // A combination is noted at its first row, posted or not, so one with only unposted
            // lines still appears, with zero sums.
            if (it == exact.end()) {
                it = exact.insert(key, CSums());
                combos.push_back({kno, k[0], k[1], k[2], k[3], k[4]});
            }
            if (posted)
                AddToSums(*it, year, tt, ye, debit, credit);
        });
        if (!ok)
            return dir.Fail(Text(u"创建科目余额表文件失败！"));
        std::sort(combos.begin(), combos.end());
        // An account's sums over all its combinations.
        QHash<QString, CSums> byAccount;
        for (const std::array<QString, 6>& combo : combos) {
            QString key = combo[0];
            for (int p = 1; p < 6; ++p) {
                key += u'\n';
                key += combo[p];
            }
            byAccount[combo[0]] += exact.value(key);
        }
        const QString failed = Text(u"创建科目余额表文件失败！");
        if (!dir.Open(QStringLiteral("KMYE.txt"), failed))
            return false;
        for (const std::array<QString, 6>& combo : combos) {
            const CCwPrj* a = chart.Find(combo[0]);
            if (!a)
                continue;
            QString k[5];
            QString key = combo[0];
            bool hasAux = false;
            for (int p = 0; p < 5; ++p) {
                k[p] = combo[1 + p];
                key += u'\n' + k[p];
                hasAux = hasAux || !k[p].isEmpty();
            }
            // A row with codes on an account with groups shows the sums of that combination. In
            // the other cases it shows the account's total over all its combinations, with an
            // empty auxiliary field.
            const bool aux = a->GetAuxGroupCount() != 0 && hasAux;
            static const CSums none;
            // Both branches give an iterator of the same type, but it has to be compared with the
            // end of the map it came from, hence the second test of `aux`. The static `none` lets
            // the reference bind without copying a CSums, which holds 81 doubles.
            const auto found = aux ? exact.constFind(key) : byAccount.constFind(combo[0]);
            const CSums& s = found != (aux ? exact.constEnd() : byAccount.constEnd()) ? *found : none;
            QString head;
            CLineText(head)
                .Quoted(chart.FullCode(*a)).Tab()
                .Quoted(CExportChart::Currency(*a)).Tab()
                .Quoted(aux ? chart.AuxText(*a, k) : QString()).Tab();
            // Balances are kept debit positive and turned for accounts whose normal side is
            // credit. An opening of -500 is printed as 500; after a credit of 200 the running
            // value is -700 and prints as 700. Movements are printed unturned.
            const double sign = a->Direction() == -1 ? -1 : 1;
            CTriple open = s.opening;
            for (int m = 1; m <= 12; ++m) {
                CTriple close = open;
                close += s.debit[m];
                close -= s.credit[m];
                CLineText line(dir.Text());
                line.Raw(head);
                for (const CTriple& t : {open * sign, s.debit[m], s.credit[m], close * sign})
                    line.Num(6, t.my).Tab().Num(6, t.nu).Tab().Num(6, t.wb).Tab();
                // Builds the quoted two-digit month without a temporary string: 7 gives "07" and
                // 12 gives "12", quotes included.
                const char16_t month[] = {u'"', char16_t(u'0' + m / 10), char16_t(u'0' + m % 10), u'"'};
                line.Raw(QStringView(month, 4));
                if (!dir.EndLine())
                    return dir.Fail(failed);
                // The closing triple of a month opens the next, so the months must be walked in
                // order, and a month without movements still gets its line.
                open = close;
            }
        }
        if (!dir.Close())
            return dir.Fail(failed);
    }
    return true;
}

// The account-set data files into `dir`.
bool WriteAccountSetFiles(CKxDatabase* db, CExchangeFolder& dir)
{
    const QString year = Year();
    CExportChart chart;
    // This format has no auxiliary items, so they are not loaded.
    chart.Load(db, false);
    {
        QStringList lines;
        for (int i = 0; i < chart.accounts.GetSize(); ++i) {
            const CCwPrj a(chart.accounts[i]);
            // Seven fields in the order of accountFields in AccountSetDescription, where the level
            // is the second column.
            lines.append(Plain(chart.FullCode(a)) + u'\t' + QString::number(chart.levels[i]) + u'\t'
                         + Plain(a.NameValue()) + u'\t' + Plain(a.GetPropertyText(kBook, CCwPrj::P_CATEGORY)) + u'\t'
                         + (a.Direction() == 1 ? QStringLiteral("借") : QStringLiteral("贷")) + u'\t'
                         + Plain(a.HasQuantity() ? a.TextValue(CCwPrj::kQuantityUnit) : QString()) + u'\t'
                         + Plain(CExportChart::Currency(a)));
        }
        if (!dir.Write(QStringLiteral("会计科目.txt"), lines, Text(u"创建会计科目文件失败！")))
            return false;
    }
    {
        CWbt currency;
        CKxTabArray rows;
        const QString unit = GetCurrentUnitCode();
        currency.LoadByKey(db, 0, QString(), &rows, CKxTab::MATCH_BRANCH, &unit, 0);
        QStringList lines;
        // The third column, whether the currency is the home currency, is 0 for each row.
        for (int i = 0; i < rows.GetSize(); ++i)
            lines.append(Plain(rows[i].CodeValue()) + u'\t' + Plain(rows[i].NameValue()) + QStringLiteral("\t0"));
        if (!dir.Write(QStringLiteral("货币.txt"), lines, Text(u"创建外币科目文件失败！")))
            return false;
    }
    {
        if (!dir.Open(QStringLiteral("凭证.txt"), Text(u"创建记账凭证文件失败！")))
            return false;
        const bool read = ReadVoucherLines(db, [&](const CLineRow& r) {
            const CCwPrj* a = chart.Find(r.kno);
            if (!a)
                return true;
            // Codes begin with their group's digit, so one of a single character names no item. A
            // line of an account with groups is written only if at least one code is longer.
            if (a->GetAuxGroupCount() != 0 && std::none_of(r.k, r.k + 5, [](const QString& k) { return k.size() > 1; }))
                return true;
            const bool debit = r.f == 1;
            const bool q = a->HasQuantity();
            const bool x = a->HasForeign();
            const qsizetype split = qMax(qsizetype(0), r.cer.size() - 4);
            // Eighteen fields, matching the description's list for this file. Unlike the
            // electronic book, text is not quoted, the period is the month's two digits, and one
            // foreign amount serves both sides. The run of tabs leaves reviewer and poster empty
            // and puts 0 for the attachments.
            CLineText(dir.Text())
                .Raw(QStringView(r.tt).right(2)).Tab()
                .Plain(r.t).Tab()
                .Plain(QStringView(r.cer).left(split)).Tab()
                .Plain(QStringView(r.cer).right(4)).Tab()
                .Plain(r.mry).Tab()
                .Plain(chart.FullCode(*a)).Tab()
                .Plain(CExportChart::Currency(*a)).Tab()
                .Num(6, x && std::fabs(r.wb) > 0.00001 ? r.my / r.wb : 0).Tab()
                .Num(6, x ? r.wb : 0).Tab()
                .Num(2, debit ? r.my : 0).Tab()
                .Num(2, debit ? 0 : r.my).Tab()
                .Num(6, q ? r.nu : 0).Tab()
                .Num(6, q && std::fabs(r.nu) > 0.00001 ? r.my / r.nu : 0).Tab()
                .Plain(r.opno)
                .Raw(u"\t\t\t0\t")
                .Raw(r.mk == u"4" ? QStringView(u"1") : QStringView(u"0"));
            return dir.EndLine();
        });
        if (!read || !dir.Close())
            return dir.Fail(Text(u"创建记账凭证文件失败！"));
    }
    {
        // Each account's sums hold those of its sub-accounts: every grouped row adds to each
        // account of the chart whose code begins its code.
        QHash<QString, CSums> direct;
        // Only posted rows are requested, so the callback can ignore its posted argument.
        // Auxiliary codes are ignored as well: the sums gather by account alone.
        const bool ok = ReadUnitRows(db, true, [&](const QString& kno, const QString*, const QString& tt,
                                                   const QString& ye, bool, const CTriple& debit, const CTriple& credit) {
            AddToSums(direct[kno], year, tt, ye, debit, credit);
        });
        QHash<QString, CSums> sums;
        for (auto it = direct.cbegin(); it != direct.cend(); ++it) {
            // Tries each leading part of the code, the full code included. A row on "100201" adds
            // to "1002" and "100201" if the chart holds both, while parts such as "10" that are no
            // account are passed over.
            for (qsizetype n = 1; n <= it.key().size(); ++n) {
                const QString prefix = it.key().left(n);
                if (chart.index.contains(prefix))
                    sums[prefix] += it.value();
            }
        }
        if (!ok)
            return dir.Fail(Text(u"创建科目余额表文件失败！"));
        const QString failed = Text(u"创建科目余额表文件失败！");
        if (!dir.Open(QStringLiteral("余额.txt"), failed))
            return false;
        for (int i = 0; i < chart.accounts.GetSize(); ++i) {
            const CCwPrj a(chart.accounts[i]);
            static const CSums none;
            const auto found = sums.constFind(a.CodeValue());
            const CSums& s = found != sums.constEnd() ? *found : none;
            QString tail;
            CLineText(tail).Tab().Plain(chart.FullCode(a)).Tab().Plain(CExportChart::Currency(a));
            // Exactly one of the two sides carries the balance and the other stays zero. The whole
            // triple moves by the sign that Side finds, so a quantity may be negative within it
            // when its sign differs from the amount's.
            CTriple openDebit, openCredit;
            const int side = s.opening.Side();
            if (side > 0)
                openDebit = s.opening;
            else if (side < 0)
                openCredit = s.opening * -1;
            for (int m = 1; m <= 12; ++m) {
                // Joins the two sides into one signed triple, applies the month and splits it
                // again. An opening debit of 100 with a credit of 150 gives -50, written as a
                // closing credit of 50. A zero balance counts as debit.
                CTriple net = openDebit;
                net -= openCredit;
                net += s.debit[m];
                net -= s.credit[m];
                CTriple closeDebit, closeCredit;
                if (net.Side() >= 0)
                    closeDebit = net;
                else
                    closeCredit = net * -1;
                CLineText line(dir.Text());
                line.Raw(year).Tab().Int(m).Raw(tail);
                // Foreign amount, amount, quantity: the order of the file's triples.
                for (const CTriple& t : {s.debit[m], s.credit[m], closeDebit, closeCredit, openDebit, openCredit})
                    line.Tab().Num(6, t.wb).Tab().Num(6, t.my).Tab().Num(6, t.nu);
                if (!dir.EndLine())
                    return dir.Fail(failed);
                // The split balance is carried on, so the next month opens on the side where this
                // one closed.
                openDebit = closeDebit;
                openCredit = closeCredit;
            }
        }
        if (!dir.Close())
            return dir.Fail(failed);
    }
    return true;
}

bool ExportSet(CKxDatabase* db, int book, const QString& target, const QString& descriptionName,
               const QString& description, bool (*writer)(CKxDatabase*, CExchangeFolder&))
{
    // Another book is not an error: there is nothing to write, and the caller sees success.
    if (book != kBook)
        return true;
    QString folder;
    int encoding = 0;
    if (!db || !ParseExchangeTarget(target, &folder, &encoding))
        return false;
    CExchangeFolder dir(folder, encoding == 0);
    if (!dir.IsValid()) {
        KxMessageBox(QStringLiteral("不能在“%1”中写入文件！").arg(QDir::toNativeSeparators(folder)),
                     MB_OK | MB_ICONSTOP);
        return false;
    }
    // The order matters. The data files come first and the description last, and MoveIn runs only
    // if all of them were written; the first FALSE ends the chain with nothing moved into the
    // chosen folder.
    return writer(db, dir) && dir.Write(descriptionName, description.split(u'\n'), QString(), true)
           && dir.MoveIn(descriptionName);
}

// Describes the files that WriteElectronicBookFiles makes: for each a section, the file name, and
// its fields with type and length. The field order is the column order of the writer, so a change
// in one needs the same change in the other.
QString ElectronicBookDescription(CKxDatabase* db)
{
    CExportChart chart;
    chart.Load(db, false);
    QStringList lines = {QStringLiteral("[电子账簿]"), QStringLiteral("DZZB.txt")};
    for (const char16_t* f : {u"电子账簿编号,C..5", u"电子账簿名称,C..30", u"会计核算单位,C..60", u"组织机构代码,C..20",
                              u"单位性质,C8", u"行业,C..20", u"开发单位,C..60", u"版本号,C..20", u"年度,C4",
                              u"本位币,C..14", u"科目结构,C..30"})
        lines.append(Text(f));
    lines.append(QString());
    lines.append(QStringLiteral("[会计科目]"));
    lines.append(QStringLiteral("KJKM.txt"));
    for (const char16_t* f : {u"科目编号,C..30", u"科目名称,C..60", u"科目级次,I..2", u"辅助核算标志,C1",
                              u"辅助核算项,C..60", u"科目类型,C..20", u"计量单位,C..10", u"余额方向,C..4"})
        lines.append(Text(f));
    lines.append(QString());
    // The section for the auxiliary archives, and the XM sections after it, appear only for groups
    // in use, the same test by which the writer creates those files.
    if (std::any_of(chart.used, chart.used + 10, [](int u) { return u != 0; })) {
        lines.append(QStringLiteral("[辅助核算项档案]"));
        for (int g = 0; g < 10; ++g) {
            if (chart.used[g])
                lines.append(chart.groupNames[g]);
        }
        lines.append(QString());
        for (int g = 0; g < 10; ++g) {
            if (!chart.used[g])
                continue;
            lines.append(u'[' + chart.groupNames[g] + u']');
            lines.append(QStringLiteral("XM%1.txt").arg(g));
            lines.append(chart.groupNames[g] + QStringLiteral("编号,C..30"));
            lines.append(chart.groupNames[g] + QStringLiteral("名称,C..60"));
            lines.append(QString());
        }
    }
    lines.append(QStringLiteral("[科目余额及发生额]"));
    lines.append(QStringLiteral("KMYE.txt"));
    for (const char16_t* f : {u"科目编号,C..30", u"币种,C..14", u"辅助核算组,C..255", u"期初余额,D20.2", u"期初数量,D20.2",
                              u"期初外币余额,D20.2", u"借方发生额,D18.2", u"借方发生数量,D18.2", u"借方外币发生额,D18.2",
                              u"贷方发生额,D18.2", u"贷方发生数量,D18.2", u"贷方外币发生额,D18.2", u"期末余额,D20.2",
                              u"期末数量,D20.2", u"期末外币余额,D20.2", u"会计月度,C2"})
        lines.append(Text(f));
    lines.append(QString());
    lines.append(QStringLiteral("[记账凭证]"));
    lines.append(QStringLiteral("JZPZ.txt"));
    for (const char16_t* f :
         {u"凭证日期,C8", u"凭证种类,C..12", u"凭证编号,C..20", u"行号,I..5", u"摘要,C..100", u"科目编号,C..30",
          u"借方金额,D18.2", u"贷方金额,D18.2", u"币种,C..14", u"借方外币金额,D18.2", u"贷方外币金额,D18.2", u"汇率,D13.6",
          u"数量,D15.4", u"单价,D18.4", u"辅助核算组,C..255", u"结算方式,C..20", u"票据类型,C..20", u"票据号,C..30",
          u"票据日期,C8", u"附件数,I..4", u"制单人员,C..20", u"审核人员,C..20", u"记账人员,C..20", u"出纳人员,C..20",
          u"记账标志,C1", u"作废标志,C1"})
        lines.append(Text(f));
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString AccountSetDescription(CKxDatabase* db)
{
    COperatingEnvironment& env = GetAppEnvironment();
    const int year = env.m_nPY;
    const QString name = Plain(GetSysTabNA(env));
    QStringList dates;
    // The code below takes the first twelve entries as one date per month and the next twelve as
    // the second date. value() gives an empty text where the list is shorter.
    CAccountingPeriods(db, 1).GetYearDates(QString::number(year), dates);
    QList<int> widths;
    CCwPrj::BuildPaddedCodes(db, kBook, QString(), nullptr, &widths);
    QStringList widthTexts;
    for (int w : widths)
        widthTexts.append(QString::number(w));
    QStringList lines = {QStringLiteral("[帐套]"),
                         QStringLiteral("帐套名称=") + name,
                         QStringLiteral("单位名称=") + name,
                         QStringLiteral("启用会计期=") + dates.value(0),
                         QStringLiteral("会计年度=%1").arg(year),
                         QStringLiteral("软件名称=") + GetProductName(),
                         QStringLiteral("软件版本=") + GetVersionText(),
                         QStringLiteral("帐套号=0001"),
                         QStringLiteral("[会计月历]"),
                         QStringLiteral("期间数=12")};
    // Month 1 takes entries 0 and 12, month 12 takes 11 and 23. The last value is 1 for months up
    // to the environment's current month and 0 after it.
    for (int m = 1; m <= 12; ++m)
        lines.append(QStringLiteral("期间=%1,%2,%3,%4")
                         .arg(QString::number(m), dates.value(m - 1), dates.value(m + 11),
                              QString::number(m <= env.m_nMM ? 1 : 0)));
    // Writes a section with the file name, the number of fields and one numbered entry per field,
    // counted from 0. The field at levelField gets type 1 and the others type 2; -1 matches no
    // index, so all are type 2.
    auto fields = [&lines](const QString& section, const QString& file, const QStringList& names, int levelField) {
        lines.append(u'[' + section + u']');
        lines.append(QStringLiteral("文件名=") + file);
        lines.append(QStringLiteral("字段数=%1").arg(names.size()));
        for (int i = 0; i < names.size(); ++i)
            lines.append(QStringLiteral("字段=%1,%2,%3").arg(names[i]).arg(i).arg(i == levelField ? 1 : 2));
    };
    lines.append(QStringLiteral("[科目]"));
    lines.append(QStringLiteral("文件名=会计科目.txt"));
    lines.append(QStringLiteral("科目级数=%1").arg(widths.size()));
    lines.append(QStringLiteral("科目结构=") + widthTexts.join(u','));
    const QStringList accountFields = {QStringLiteral("科目代码"), QStringLiteral("科目级次"), QStringLiteral("科目名称"),
                                       QStringLiteral("科目类别"), QStringLiteral("科目方向"), QStringLiteral("科目单位"),
                                       QStringLiteral("币别")};
    // The fixed count has to equal the length of accountFields. This section is written out by
    // hand because it carries two extra lines about the code structure between the file name and
    // the count.
    lines.append(QStringLiteral("字段数=7"));
    for (int i = 0; i < accountFields.size(); ++i)
        lines.append(QStringLiteral("字段=%1,%2,%3").arg(accountFields[i]).arg(i).arg(i == 1 ? 1 : 2));
    fields(QStringLiteral("货币"), QStringLiteral("货币.txt"),
           {QStringLiteral("货币代码"), QStringLiteral("货币名称"), QStringLiteral("是否本位币")}, -1);
    fields(QStringLiteral("凭证"), QStringLiteral("凭证.txt"),
           QStringLiteral("期间 凭证日期 凭证字 凭证号 摘要 科目代码 货币代码 汇率 原币金额 借方金额 贷方金额 数量 单价 "
                          "制单人 审核人 过帐人 附单据数 是否已过账")
               .split(u' '),
           -1);
    // Four key fields, then six triples of foreign amount, home amount and quantity: the 22
    // columns the balance writer produces, in its order.
    fields(QStringLiteral("余额"), QStringLiteral("余额.txt"),
           QStringLiteral("会计年度 会计期间 科目代码 货币代码 原币本期借方发生额 本位币本期借方发生额 本期借方数量 "
                          "原币本期贷方发生额 本位币本期贷方发生额 本期贷方数量 原币期末借方余额 本位币期末借方余额 "
                          "期末借方数量 原币期末贷方余额 本位币期末贷方余额 期末贷方数量 原币期初借方余额 "
                          "本位币期初借方余额 期初借方数量 原币期初贷方余额 本位币期初贷方余额 期初贷方数量")
               .split(u' '),
           -1);
    return lines.join(u'\n') + u'\n';
}

} // namespace

// Uses the database of the current context, not one passed in; another book or no open database
// gives an empty text.
QString CLedgerExchange::GetExportDescription(int book)
{
    CKxDatabase* db = KxContext().GetDatabase();
    return book == kBook && db ? ElectronicBookDescription(db) : QString();
}

bool CLedgerExchange::ExportElectronicBook(CKxDatabase* db, int book, const QString& target)
{
    // The description is an argument, so it is built before ExportSet checks anything. That is why
    // `db` is tested here too, although ExportSet refuses a null database itself.
    return ExportSet(db, book, target, QStringLiteral("GSSM.TXT"), db ? ElectronicBookDescription(db) : QString(),
                     WriteElectronicBookFiles);
}

QString CLedgerExchange::WriteAccountSetDescription(int book)
{
    CKxDatabase* db = KxContext().GetDatabase();
    return book == kBook && db ? AccountSetDescription(db) : QString();
}

// Differs from the electronic book only in the description file's name and text and in the writer
// function; the folder handling is shared through ExportSet.
bool CLedgerExchange::ExportAccountSetText(CKxDatabase* db, int book, const QString& target)
{
    return ExportSet(db, book, target, QStringLiteral("Format.ini"), db ? AccountSetDescription(db) : QString(),
                     WriteAccountSetFiles);
}

bool CLedgerExchange::ExportStandardTables(CKxDatabase* db, int book, int standard, const QString& target)
{
    if (book != kBook)
        return true;
    return ImportStandardSet(db, standard, target);
}

ILedgerExchange* InstallLedgerExchange()
{
    // The static object lives until the program ends, so the registered pointer stays valid. An
    // exchange that is already registered is kept, and repeated calls simply return the one in
    // force.
    static CLedgerExchange exchange;
    if (!LedgerExchange())
        SetLedgerExchange(&exchange);
    return LedgerExchange();
}

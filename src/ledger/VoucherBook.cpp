/*
 * Reads, numbers, checks, saves, reviews and deletes accounting vouchers, kept as one directory
 * row plus its line rows per book. CVoucherBook holds the table access and deletion,
 * CLedgerBookContext adds table creation, validation, saving and review. They share the working
 * members m_header, m_headers and m_lines, which the load methods overwrite. Saves, reviews and
 * voucher deletions open a transaction, take the book's save lock, read the stored state, write
 * guarded by conditions, pass changes on to the tables other modules registered, and commit.
 * Leaving before the commit is how a write is given up.
 */
#include "VoucherBook.h"

#include "AccountingPeriods.h"
#include "BookCardField.h"
#include "CwDataType.h"
#include "CwPrj.h"
#include "KxContext.h"
#include "KxDataType.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRecordset.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"
#include "LedgerSums.h"
#include "OperatingEnvironment.h"
#include "VoucherInputChecks.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <array>
#include <cmath>
#include <deque>

namespace {

// Zero limits: amounts of a voucher to the cent's tenth, the rest to the engine's tolerance.
constexpr double kAmountZero = 0.001;

// Takes everything within the engine's tolerance as zero, so the remainders of floating-point sums
// do not count as amounts.
bool IsZero(double v) { return std::fabs(v) <= KX_ZERO_TOLERANCE; }
// Uses the same tolerance, so a tiny remainder has sign 0 and cannot turn a line's direction.
int Sign(double v) { return IsZero(v) ? 0 : (v > 0 ? 1 : -1); }
// The flag columns (LY, MK, bz, jc, ye, DZ) are CHAR(1), so their numbers are bound as text.
QString Mark(int v) { return QString::number(v); }

// Numbers bound into one statement of a batch's reads and writes.
constexpr qsizetype kBatchNumbers = 400;

// Three give "?,?,?". Zero gives an empty text, which would make an invalid "In ()", so callers
// come here with at least one number.
QString Placeholders(qsizetype n)
{
    QString text;
    text.reserve(n * 2);
    for (qsizetype i = 0; i < n; ++i)
        text += i ? QStringLiteral(",?") : QStringLiteral("?");
    return text;
}

// The positions of `which` grouped by unit and period, each group in its first order.
QList<QList<int>> GroupByUnitAndPeriod(const QList<CVoucherHeader>& headers, const QList<int>& which)
{
    // `groups` keeps the order of first appearance; the hash just finds a group's index again, as
    // its own order is arbitrary.
    QList<QList<int>> groups;
    QHash<QString, qsizetype> at;
    for (int i : which) {
        // The tab keeps the two parts apart, so a unit and period cannot run together into the key
        // of another pair.
        const QString key = headers.at(i).HDO + u'\t' + headers.at(i).TT;
        auto it = at.constFind(key);
        if (it == at.constEnd()) {
            // The size before the append is the index the new group is about to get.
            it = at.insert(key, groups.size());
            groups.append(QList<int>());
        }
        groups[*it].append(i);
    }
    return groups;
}

// `step` for the positions of `which` a unit, a period and kBatchNumbers numbers at a time,
// the unit and period those of the part's headers; stops at the first FALSE.
bool ForEachBatchPart(const QList<CVoucherHeader>& headers, const QList<int>& which,
                      const std::function<bool(const QString& unit, const QString& period, const QList<int>& part)>& step)
{
    // Unit and period are equal within a group, so a statement binds them once and lists only the
    // numbers.
    for (const QList<int>& group : GroupByUnitAndPeriod(headers, which)) {
        const QString& unit = headers.at(group.first()).HDO;
        const QString& period = headers.at(group.first()).TT;
        // 900 vouchers of one unit and month go as 400, 400 and 100. The steps run one after the
        // other, so a caller that must have all or none needs a transaction around the whole walk.
        for (qsizetype from = 0; from < group.size(); from += kBatchNumbers) {
            if (!step(unit, period, group.mid(from, kBatchNumbers)))
                return false;
        }
    }
    return true;
}
// The first digit is the side (0 debit, 1 credit, 2 any), the second tells forbidden (0) from
// required (1): index 3 is XNO11, the accounts the credit side must have.
QString ListName(int i) { return QStringLiteral("XNO%1%2").arg(i / 2).arg(i % 2); }

// The highest sequence of a voucher number (four digits).
constexpr long kLastSequence = 9999;

// Advisory-lock keys of the book saves; apart from the write lock's.
constexpr qint64 kBookSaveLockBase = 7308100;

} // namespace

// The rows the modules register under `key`: table, columns, caption and the two extra
// conditions (program constants of the modules).
void CollectUpdateList(const QString& key, QStringList lists[5])
{
    // The five lists grow in step, so the same index in each belongs to one registration. The
    // callers here read the tables from list 0, the columns from 1 and the two extra conditions
    // from 3 and 4.
    for (CKxDataType* module : KxContext().GetModules())
        module->AddCodeReferences(key, lists[0], lists[1], lists[2], lists[3], lists[4]);
}

// Empty texts go to the engines as empty texts: some drivers bind a null text as NULL, which
// no "=''" condition would find again.
QVariantList BoundValues(QVariantList params)
{
    // A default-made QString is null and differs from "" for a driver. Other types pass through
    // unchanged.
    for (QVariant& v : params) {
        if (v.typeId() == QMetaType::QString && v.toString().isNull())
            v = QStringLiteral("");
    }
    return params;
}

// ===== CVoucherHeader ===========================================================================

void CVoucherHeader::Clear()
{
    // The cleared header belongs to the current unit, not to none; code that needs another unit
    // sets HDO afterwards.
    HDO = GetCurrentUnitCode();
    T.clear();
    TT.clear();
    CER.clear();
    OPP.clear();
    OPN.clear();
    OPC.clear();
    DH.clear();
    PN = MK = bz = LY = 0;
}

QString CVoucherHeader::GetClassCode(const QString& number) const
{
    // The last four characters are the sequence, what stands before them is the category: "AB0012"
    // gives "AB", "0012" gives an empty text. An empty `number` means the header's own CER.
    const QString n = number.isEmpty() ? CER : number;
    return n.size() <= 4 ? QString() : n.left(n.size() - 4);
}

QString CVoucherHeader::GetSequenceText(const QString& number) const
{
    // A number shorter than four characters comes back whole; the save checks refuse it by its
    // length.
    const QString n = number.isEmpty() ? CER : number;
    return n.right(4);
}

void CVoucherHeader::SetNumber(const QString& word, const QString& sequence)
{
    QString w = word;
    // White space inside the word would become part of the number and break later comparisons by
    // prefix.
    for (QChar c : {QChar(u' '), QChar(u'\n'), QChar(u'\t'), QChar(u'\r')})
        w.remove(c);
    QString s = sequence.trimmed();
    // "7" becomes "0007". Of a longer text the last four characters stay, so "12345" would become
    // "2345"; the caller has to keep the sequence within four digits, as GetNewVoucherNumber does.
    s = s.size() >= 4 ? s.right(4) : QString(4 - s.size(), u'0') + s;
    CER = w + s;
}

// The key is month, number and optionally unit, joined by underscores: year "2024" and key
// "03_AB0012_01" give TT 202403, CER AB0012 and HDO 01. Without the third part HDO stays as the
// new header has it.
CVoucherHeader CVoucherHeader::FromVoucherKey(const QString& year, const QString& key)
{
    CVoucherHeader h;
    const QStringList fields = key.split(u'_');
    h.TT = year + key.left(2);
    h.CER = fields.value(1);
    if (fields.size() >= 3)
        h.HDO = fields.at(2);
    return h;
}

QString CVoucherHeader::DecodeSourceDocument()
{
    // Only documents with source mark 1 carry the two-digit code. Everything else, including a
    // text already decoded, which no longer starts with a digit, is returned unchanged.
    if (LY != 1 || DH.size() < 2 || DH[0] < u'0' || DH[0] > u'6')
        return DH;
    // The second digit matters for kinds 1 and 2 alone: "1012" becomes 现支12, "1112" becomes 转支12.
    const bool first = DH[1] == u'0';
    QString prefix;
    switch (DH[0].unicode() - u'0') {
    case 0: prefix = QStringLiteral("拨"); break;
    case 1: prefix = first ? QStringLiteral("现支") : QStringLiteral("转支"); break;
    case 2: prefix = first ? QStringLiteral("收") : QStringLiteral("付"); break;
    case 3: prefix = QStringLiteral("现进"); break;
    case 4: prefix = QStringLiteral("转进"); break;
    case 5: prefix = QStringLiteral("汇"); break;
    default: prefix = QStringLiteral("缴"); break;
    }
    // DH itself is changed, not just the returned text; EncodeSourceDocument has to run before the
    // header is compared with or written to the tables in coded form.
    DH = prefix + DH.mid(2);
    return DH;
}

QString CVoucherHeader::EncodeSourceDocument()
{
    if (LY != 1 || DH.isEmpty())
        return DH;
    // No prefix here begins another one, so the order of the entries does not matter. An entry
    // added later has to keep that, or stand before the shorter one.
    static const std::pair<const char16_t*, const char*> codes[] = {
        {u"拨", "00"}, {u"现支", "10"}, {u"转支", "11"}, {u"收", "20"}, {u"付", "21"},
        {u"现进", "30"}, {u"转进", "40"}, {u"汇", "50"}, {u"缴", "60"}};
    // The first match ends the loop, so the digits just put in front are not examined again. A
    // text without a known prefix is left as it is.
    for (const auto& [prefix, code] : codes) {
        const QString p = QString::fromUtf16(prefix);
        if (DH.startsWith(p)) {
            DH = QString::fromLatin1(code) + DH.mid(p.size());
            break;
        }
    }
    return DH;
}

// ===== CVoucherLine =============================================================================

void CVoucherLine::Clear()
{
    KNO.clear();
    for (QString& k : K)
        k.clear();
    MRY.clear();
    F = 0;
    MY = NU = WB = 0;
    OPNO.clear();
    DZ = 0;
    // The default of a new line. Opening balances are stored with ye '0', which InsertLine takes
    // from its argument and not from this field.
    YE = 1;
    JC = 0;
}

// The account code is not looked at: a line with nothing but an account, or with auxiliary codes
// of one character (the group digit without an item), still counts as blank.
bool CVoucherLine::IsBlank() const
{
    return !HasLongAuxCode() && MRY.isEmpty() && IsZero(MY) && IsZero(NU) && IsZero(WB);
}

bool CVoucherLine::IsSameAccount(const CVoucherLine& other) const
{
    // Exact equality of the account and all five auxiliary positions; the direction is not
    // compared.
    if (KNO != other.KNO)
        return false;
    for (int i = 0; i < 5; ++i) {
        if (K[i] != other.K[i])
            return false;
    }
    return true;
}

bool CVoucherLine::MatchesKey(const CVoucherLine& key) const
{
    // Each filled part of the key is a prefix and each empty one matches anything: key "1001"
    // accepts "1001" and "100101".
    if (!key.KNO.isEmpty() && !KNO.startsWith(key.KNO))
        return false;
    for (int i = 0; i < 5; ++i) {
        if (!key.K[i].isEmpty() && !K[i].startsWith(key.K[i]))
            return false;
    }
    return true;
}

bool CVoucherLine::IsOnSameBranch(const CVoucherLine& other) const
{
    // Two codes are apart only when both are filled and neither begins the other: "1001" and
    // "100101" are on one branch, "1001" and "1002" are not. Unlike MatchesKey this works the same
    // in both directions.
    auto apart = [](const QString& a, const QString& b) {
        return !a.isEmpty() && !b.isEmpty() && !a.startsWith(b) && !b.startsWith(a);
    };
    if (apart(KNO, other.KNO))
        return false;
    for (int i = 0; i < 5; ++i) {
        if (apart(K[i], other.K[i]))
            return false;
    }
    return true;
}

// Any filled position makes the line a detail line, which ValidateVoucher requires to have a main
// line of the same account.
bool CVoucherLine::HasAuxiliaryCodes() const
{
    for (const QString& k : K) {
        if (!k.isEmpty())
            return true;
    }
    return false;
}

// The first character of an auxiliary code is its group digit, so more than one character means
// that an item was really chosen.
bool CVoucherLine::HasLongAuxCode() const
{
    for (const QString& k : K) {
        if (k.size() > 1)
            return true;
    }
    return false;
}

QString CVoucherLine::GetKeyText() const
{
    QString text;
    // Built from the last position back to the account, so that empty trailing positions leave no
    // separators while empty ones in between keep theirs: account 1001 with "1A" in the first and
    // "2B" in the second position gives 1001\1A\2B.
    for (int i = 4; i >= -1; --i) {
        if (!text.isEmpty())
            text = u'\\' + text;
        text = (i < 0 ? KNO : K[i]) + text;
    }
    return text;
}

void CVoucherLine::AddSigned(const CVoucherLine& other)
{
    // With directions of 1 and -1 the product is 1 for equal and -1 for opposite sides: a debit of
    // 100 plus a credit of 30 leaves 70. The direction has to be set beforehand, because after
    // Clear it is 0 and nothing would be added.
    const int s = F * other.F;
    MY += s * other.MY;
    NU += s * other.NU;
    WB += s * other.WB;
}

void CVoucherLine::NormalizeDirection()
{
    // The amount decides the direction; the quantity, then the foreign amount, are asked only
    // while the one before is zero.
    int s = Sign(MY);
    if (s == 0)
        s = Sign(NU);
    if (s == 0)
        s = Sign(WB);
    if (s == 0)
        return;
    // All three values turn with the direction, so what the line means stays the same: F 1 with MY
    // -70 becomes F -1 with MY 70. A quantity of the other sign can still be negative afterwards.
    F *= s;
    MY *= s;
    NU *= s;
    WB *= s;
}

int CVoucherLine::ExpandToAccounts(const QStringList& codes, QList<CVoucherLine>& lines) const
{
    // Appends to `lines` without clearing it and returns how many were added; the copies differ in
    // the account code alone.
    for (const QString& code : codes) {
        CVoucherLine copy = *this;
        copy.KNO = code;
        lines.append(copy);
    }
    return int(codes.size());
}

// ===== CVoucherCategory =========================================================================

namespace {
// Adds to `out` and returns the number of rows, or -1 when the read failed, so callers can tell an
// unreadable table from an empty one.
int LoadCategories(CKxDatabase* db, const QString& where, const QVariantList& params, QList<CVoucherCategory>* out)
{
    QStringList lists[9];
    bool ok = true;
    const int n = db->QueryStringColumns(
        QStringLiteral("Select rtrim(CNO),rtrim(NA),rtrim(XNO00),rtrim(XNO01),rtrim(XNO10),rtrim(XNO11),"
                       "rtrim(XNO20),rtrim(XNO21),BK From CERCLS ")
            + where + QStringLiteral(" Order By CNO"),
        QString(), BoundValues(params), lists, 9, &ok);
    if (!ok)
        return -1;
    for (int r = 0; r < n; ++r) {
        CVoucherCategory c;
        c.CNO = lists[0].value(r);
        c.NA = lists[1].value(r);
        // The six account lists stand in the columns 2 to 7 in the order of ListName; the Select
        // above and this offset have to change together.
        for (int i = 0; i < 6; ++i)
            c.XNO[i] = lists[2 + i].value(r);
        c.BK = TextToInt(lists[8].value(r));
        out->append(c);
    }
    return n;
}
} // namespace

// Returns 1 when found, 0 when there is none and -1 when the read failed. `category` is written in
// the first case only.
int CVoucherCategory::LoadByCode(CKxDatabase* db, const QString& code, CVoucherCategory* category)
{
    QList<CVoucherCategory> list;
    const int n = LoadCategories(db, QStringLiteral("Where CNO=?"), {code}, &list);
    if (n > 0 && category)
        *category = list.first();
    return n < 0 ? -1 : (n > 0 ? 1 : 0);
}

// The order by CNO is relied on: GetNewVoucherNumber falls back to the first category of this
// list.
int CVoucherCategory::LoadVoucherCategories(CKxDatabase* db, QList<CVoucherCategory>* categories)
{
    categories->clear();
    return LoadCategories(db, QString(), QVariantList(), categories);
}

// ===== CVoucherBook =============================================================================

CVoucherBook::CVoucherBook(CKxDatabase* db, int book)
{
    SetBook(book, db);
}

CVoucherBook::CVoucherBook(const CVoucherBook& other)
{
    // A copy takes over the book and the database, but not the loaded headers and lines.
    SetBook(other.m_nBook, other.m_db);
}

CVoucherBook::~CVoucherBook() = default;

namespace {

// A book's line and directory table names; those of the usual book numbers are made once and
// shared.
struct CBookTableNames
{
    QString lines;
    QString dir;
};

CBookTableNames MakeBookTableNames(int book)
{
    const QString number = QString::number(book);
    return {QStringLiteral("CWBOOK") + number, QStringLiteral("CWDIR") + number};
}

CBookTableNames BookTableNames(int book)
{
    constexpr int kSharedBooks = 16;
    static const std::array<CBookTableNames, kSharedBooks> shared = [] {
        std::array<CBookTableNames, kSharedBooks> names;
        for (int b = 0; b < kSharedBooks; ++b)
            names[size_t(b)] = MakeBookTableNames(b);
        return names;
    }();
    // Numbers outside 0 to 15, such as the negative ones CreateBookCardTable allows for, are made
    // at each call, since they would index outside the array.
    return book >= 0 && book < kSharedBooks ? shared[size_t(book)] : MakeBookTableNames(book);
}

} // namespace

void CVoucherBook::SetBook(int book, CKxDatabase* db)
{
    m_nBook = book;
    // Without a database the context's one is used, so m_db is set before any method runs.
    m_db = db ? db : KxContext().GetDatabase();
    const CBookTableNames names = BookTableNames(book);
    m_strLines = names.lines;
    m_strDir = names.dir;
    m_strCashFlow = QStringLiteral("CWBOOKC");
}

QString CVoucherBook::GetLineTable(bool cashFlow) const
{
    // The cash-flow table belongs to book 1. For another book the flag is ignored, which is why
    // the loops over both tables below run once there; a second round would hit the same table
    // again.
    return m_nBook == 1 && cashFlow ? m_strCashFlow : m_strLines;
}

QString CVoucherBook::DocumentWord() const
{
    return m_nBook == 2 ? QStringLiteral("单据") : QStringLiteral("凭证");
}

QString CVoucherBook::UnitCondition(const QString& unit, QVariantList& params, const QString& column)
{
    // Without a unit only public rows match, and no value is bound.
    if (unit.isEmpty())
        return QStringLiteral(" And ") + column + QStringLiteral("=''");
    // For unit "01" the text is " And (HDO='' Or HDO=?)" with "01" bound. The value is appended at
    // once, so the call has to come where its placeholder stands in the statement.
    params.append(unit);
    return QStringLiteral(" And (") + column + QStringLiteral("='' Or ") + column + QStringLiteral("=?)");
}

QString CVoucherBook::OwnUnitCondition(const QString& unit, QVariantList& params, const QString& column)
{
    // Exactly this unit's rows; an empty unit means the public ones alone. The empty text is bound
    // as a value here, so the parameters have to pass BoundValues before they are used.
    params.append(unit);
    return QStringLiteral(" And ") + column + QStringLiteral("=?");
}

QString CVoucherBook::NumberScopeCondition(const QString& unit, QVariantList& params)
{
    // A public voucher's number must be free in every unit, a unit's among its own and the
    // public ones.
    return unit.isEmpty() ? QString() : UnitCondition(unit, params);
}

QString CVoucherBook::PeriodScope(const QString& period, QVariantList& params, bool* ok)
{
    // With parameter 0 set to 1 the numbers run through the year, otherwise through the month: for
    // 202403 the scope is then the year 2024 instead of the one period. When `ok` comes back FALSE
    // the scope is not known, and callers stop.
    if (ReadLedgerParam(m_nBook, 0, m_db, ok) == 1) {
        params.append(period.left(4));
        return QStringLiteral("Left(TT,4)=?");
    }
    params.append(period);
    return QStringLiteral("TT=?");
}

bool CVoucherBook::LockBookForSave()
{
    // Each book has a key of its own, so saves of book 1 and book 2 do not wait for each other.
    // Every caller here opens its transaction first.
    return m_db->LockForSave(kBookSaveLockBase + m_nBook);
}

int CVoucherBook::LoadVouchers(const QString& where, const QString& order, const QVariantList& params, bool* ok)
{
    // The result replaces m_headers, and m_header serves as the reading buffer, so a caller that
    // still needs either has to copy it first.
    m_headers.clear();
    // One integer, no floating-point and ten text columns, in that order in the Select. The
    // getters count within their type, so text 0 is T although it is the second column.
    CKxRecordset rs(1, 0, 10, m_db);
    const QString sql = QStringLiteral("Select PN,rtrim(T),rtrim(TT),rtrim(CER),rtrim(OPP),rtrim(OPN),rtrim(OPC),"
                                       "rtrim(LY),rtrim(MK),rtrim(bz),rtrim(HDO) From ")
                        + m_strDir + u' ' + where + u' ' + order;
    const bool opened = rs.Open(sql, QString(), BoundValues(params));
    // The return value is 0 both for a failed read and for no rows; `ok` is what tells them apart.
    if (ok)
        *ok = opened;
    if (!opened)
        return 0;
    // A year's directory holds half a million headers: they are read into blocks and moved
    // once into the list, which growing row by row moved again and again.
    std::deque<CVoucherHeader> read;
    // The directory has no document number, so the one m_header held is carried over. It needs a
    // copy because each move below empties the header.
    const QString documents = m_header.DH;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        m_header.PN = rs.GetInt(0);
        m_header.T = rs.GetString(0);
        m_header.TT = rs.GetString(1);
        m_header.CER = rs.GetString(2);
        m_header.OPP = rs.GetString(3);
        m_header.OPN = rs.GetString(4);
        m_header.OPC = rs.GetString(5);
        m_header.LY = TextToInt(rs.GetString(6));
        m_header.MK = TextToInt(rs.GetString(7));
        m_header.bz = TextToInt(rs.GetString(8));
        m_header.HDO = rs.GetString(9);
        m_header.DH = documents;
        read.push_back(std::move(m_header));
    }
    m_headers.reserve(qsizetype(read.size()));
    for (CVoucherHeader& h : read)
        m_headers.append(std::move(h));
    // The last row read remains in m_header; without rows it keeps its earlier content.
    if (!m_headers.isEmpty())
        m_header = m_headers.constLast();
    else
        m_header.DH = documents;
    return int(m_headers.size());
}

int CVoucherBook::LoadVoucherRows(const QString& where, const QString& order, bool cashFlow,
                                  const QVariantList& params, bool* ok)
{
    // m_headers and m_lines are filled in parallel: entry i of both comes from the same line row,
    // so a voucher of five lines has five equal headers.
    m_headers.clear();
    m_lines.clear();
    static const QString columns = QStringLiteral("Select F,MY,NU,WB,rtrim(T),rtrim(TT),rtrim(CER),rtrim(DZ),"
                                                  "rtrim(DH),rtrim(MRY),rtrim(KNO),rtrim(K0),rtrim(K1),rtrim(K2),"
                                                  "rtrim(K3),rtrim(K4),rtrim(OPNO),rtrim(MK),rtrim(LY),rtrim(bz),"
                                                  "rtrim(HDO),rtrim(YE),rtrim(JC) From ");
    // One integer (F), three floating-point values and nineteen texts. A column added to the list
    // has to go to the end of its type, or every index below shifts.
    CKxRecordset rs(1, 3, 19, m_db);
    const QString sql = columns + GetLineTable(cashFlow) + u' ' + where + u' ' + order;
    const bool opened = rs.Open(sql, QString(), BoundValues(params));
    if (ok)
        *ok = opened;
    if (!opened)
        return 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        m_line.F = rs.GetInt(0);
        m_line.MY = rs.GetDouble(0);
        m_line.NU = rs.GetDouble(1);
        m_line.WB = rs.GetDouble(2);
        m_line.DZ = TextToInt(rs.GetString(3));
        m_line.MRY = rs.GetString(5);
        m_line.KNO = rs.GetString(6);
        for (int i = 0; i < 5; ++i)
            m_line.K[i] = rs.GetString(7 + i);
        m_line.OPNO = rs.GetString(12);
        m_line.YE = TextToInt(rs.GetString(17));
        m_line.JC = TextToInt(rs.GetString(18));
        // The line table keeps neither the attachment count nor the reviewer, so they are reset
        // here. The maker is taken from the line's OPNO. Whoever needs the review state has to
        // read the directory.
        m_header.PN = 0;
        m_header.T = rs.GetString(0);
        m_header.TT = rs.GetString(1);
        m_header.CER = rs.GetString(2);
        m_header.DH = rs.GetString(4);
        m_header.OPP = m_line.OPNO;
        m_header.OPN.clear();
        m_header.MK = TextToInt(rs.GetString(13));
        m_header.LY = TextToInt(rs.GetString(14));
        m_header.bz = TextToInt(rs.GetString(15));
        m_header.HDO = rs.GetString(16);
        m_headers.append(m_header);
        m_lines.append(m_line);
    }
    return int(m_headers.size());
}

// Only builds the statement, so that WriteLockedHeader can send it together with the checks and
// the lines.
CKxBatchStatement CVoucherBook::HeaderInsert() const
{
    const CVoucherHeader& h = m_header;
    return {m_db->TranslateSql(QStringLiteral("Insert Into ") + m_strDir
                               + QStringLiteral("(HDO,T,TT,CER,OPP,OPN,OPC,PN,LY,MK,bz) Values(?,?,?,?,?,?,?,?,?,?,?)")),
            {h.HDO, h.T, h.TT, h.CER, h.OPP, h.OPN, h.OPC, h.PN, Mark(h.LY), Mark(h.MK), Mark(h.bz)},
            {},
            0};
}

bool CVoucherBook::InsertHeader(int, bool showError)
{
    const CKxBatchStatement insert = HeaderInsert();
    // The text was already translated by HeaderInsert, hence the native call.
    return m_db->ExecuteNative(insert.sql, insert.params, showError);
}

bool CVoucherBook::UpdateHeader(const QString& unit, const QString& oldPeriod, const QString& oldNumber,
                                const QString& extra, int options)
{
    const CVoucherHeader& h = m_header;
    // The order follows the placeholders: eleven new values, then the old period and number that
    // find the row, then the unit.
    QVariantList params{h.HDO, h.T, h.TT, h.CER, h.OPP, h.OPN, h.OPC, h.PN, Mark(h.LY), Mark(h.MK), Mark(h.bz),
                        oldPeriod, oldNumber};
    QString sql = QStringLiteral("Update ") + m_strDir
                  + QStringLiteral(" Set HDO=?,T=?,TT=?,CER=?,OPP=?,OPN=?,OPC=?,PN=?,LY=?,MK=?,bz=? Where TT=? And CER=?");
    // Finds the unit's row as well as a public one under the old number.
    sql += UnitCondition(unit, params);
    if (!extra.isEmpty())
        sql += QStringLiteral(" And ") + extra;
    return m_db->Execute(sql, QString(), BoundValues(params), options, true);
}

namespace {

// The line table's columns InsertLine writes, and one row's values for them.
const QString kLineColumns =
    QStringLiteral("(HDO,T,TT,CER,DZ,DH,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,LY,bz,jc,ye,RN,F,MY,NU,WB)");
// Has to equal the number of names in kLineColumns and of values in LineValues, because
// RowPlaceholders builds the marks from it.
constexpr int kLineColumnCount = 24;

// The values stand in the order of kLineColumns. `ye` and `jc` come from the arguments, not from
// the line's own YE and JC. The rounding matches the scale of the server's columns: two places for
// MY and WB, six for NU.
QVariantList LineValues(const CVoucherHeader& h, const CVoucherLine& l, int rn, int ye, int jc)
{
    return {h.HDO, h.T, h.TT, h.CER, Mark(l.DZ), h.DH, l.MRY, l.KNO, l.K[0], l.K[1], l.K[2], l.K[3], l.K[4], l.OPNO,
            Mark(h.MK), Mark(h.LY), Mark(h.bz), Mark(jc), Mark(ye), rn, l.F, RoundDouble(l.MY, 2),
            RoundDouble(l.NU, 6), RoundDouble(l.WB, 2)};
}

QString RowPlaceholders()
{
    QString row = QStringLiteral("(?");
    for (int i = 1; i < kLineColumnCount; ++i)
        row += QStringLiteral(",?");
    return row + u')';
}

} // namespace

bool CVoucherBook::InsertLine(int rn, int ye, int jc, bool cashFlow, int options)
{
    // One row is a batch of one, so the rounding and column order are the same on both ways.
    return InsertLines({m_header}, {m_line}, {rn}, ye, jc, cashFlow, options);
}

QList<CKxBatchStatement> CVoucherBook::LineInserts(const QList<CVoucherHeader>& headers, const QList<CVoucherLine>& lines,
                                                   const QList<int>& rns, int ye, int jc, bool cashFlow) const
{
    // 40 rows of 24 values stay below the 999 bound values the smallest back end takes.
    constexpr int kRowsPerStatement = 40;
    const QString insert = QStringLiteral("Insert Into ") + GetLineTable(cashFlow) + kLineColumns + QStringLiteral(" Values");
    const QString row = RowPlaceholders();
    // The shortest list sets the number of rows, so no list is read past its end.
    const int total = int(qMin(headers.size(), qMin(lines.size(), rns.size())));
    QList<CKxBatchStatement> statements;
    // 95 lines become three statements of 40, 40 and 15 rows.
    for (int start = 0; start < total; start += kRowsPerStatement) {
        const int end = qMin(total, start + kRowsPerStatement);
        QString sql = insert;
        QVariantList params;
        for (int i = start; i < end; ++i) {
            sql += (i == start ? QString() : QStringLiteral(",")) + row;
            // The values are appended row by row, in step with the marks just added.
            params += LineValues(headers.at(i), lines.at(i), rns.at(i), ye, jc);
        }
        statements.append({m_db->TranslateSql(sql), params, {}, 0});
    }
    return statements;
}

bool CVoucherBook::InsertLines(const QList<CVoucherHeader>& headers, const QList<CVoucherLine>& lines,
                               const QList<int>& rns, int ye, int jc, bool cashFlow, int)
{
    // Inside a transaction on a server the statements travel together.
    QList<CKxBatchStatement> statements = LineInserts(headers, lines, rns, ye, jc, cashFlow);
    return m_db->RunTogether(statements, nullptr, true);
}

// ----- Numbering ---------------------------------------------------------------------------------

QString CVoucherBook::GetNewVoucherNumber(bool useMax, const QString& word, const QString& period,
                                          const QString* unit, QString* message)
{
    // A read that failed gives no number ("could not read" is not "none used").
    auto failed = [&]() {
        if (message)
            *message = m_db->LastError();
        return QString();
    };
    QString w;
    // Numbers of book 2 have no category, so `w` stays empty there.
    if (m_nBook != 2) {
        CVoucherCategory c;
        const int found = CVoucherCategory::LoadByCode(m_db, word.trimmed(), &c);
        if (found < 0)
            return failed();
        // An unknown or empty word falls back to the first category by code. When the book keeps
        // none at all, the number is the four-digit sequence alone.
        if (found > 0) {
            w = c.CNO;
        } else {
            QList<CVoucherCategory> all;
            const int count = CVoucherCategory::LoadVoucherCategories(m_db, &all);
            if (count < 0)
                return failed();
            if (count > 0)
                w = all.first().CNO;
        }
        w = w.trimmed();
    }
    QVariantList params;
    bool scoped = true;
    QString scope = QStringLiteral("From ") + m_strDir + QStringLiteral(" Where ") + PeriodScope(period, params, &scoped);
    if (!scoped)
        return failed();
    // A null `unit` means the current unit, whereas a pointer to an empty text means public; the
    // two give different scopes.
    scope += NumberScopeCondition(unit ? *unit : GetCurrentUnitCode(), params);
    // Each category counts by itself, so the same sequence may stand once under each word.
    if (!w.isEmpty())
        scope += QStringLiteral(" And CER Like ") + KxLikePrefix(w, m_db);

    long n = 0;
    // Two ways to number: `useMax` continues after the highest number, the other way fills the
    // first gap.
    if (useMax) {
        bool ok = true;
        const QString top = m_db->QueryStringAndCount(QStringLiteral("max(CER) ") + scope, QString(), BoundValues(params),
                                                      nullptr, 255, &ok);
        if (!ok)
            return failed();
        // "AB0012" gives 12, so the next one is AB0013; no number at all gives 0 and so 0001.
        n = top.trimmed().isEmpty() ? 0 : TextToLong(top.trimmed().right(4));
    } else {
        QStringList lists[1];
        bool ok = true;
        // Distinct: over several units one number may stand more than once.
        const int rows = m_db->QueryStringColumns(QStringLiteral("Select Distinct rtrim(CER) ") + scope
                                                      + QStringLiteral(" Order By 1"),
                                                  QString(), BoundValues(params), lists, 1, &ok);
        if (!ok)
            return failed();
        // The sorted numbers should count 1, 2, 3 and so on; the first that does not marks the
        // gap. For 0001, 0002 and 0004 the loop stops at n = 2 and the new number is 0003. Without
        // a gap n ends at the number of rows.
        for (; n < rows; ++n) {
            if (TextToLong(lists[0].at(int(n)).right(4)) != n + 1)
                break;
        }
    }
    // Four digits hold 9999 numbers: the next one is refused, never wrapped to 0000.
    if (n + 1 > kLastSequence) {
        if (message)
            *message = QStringLiteral("本期凭证号已用完！");
        return QString();
    }
    CVoucherHeader h;
    // SetNumber pads the sequence to four digits, as the comparison of numbers as text requires.
    h.SetNumber(w, QString::number(n + 1));
    return h.CER;
}

CVoucherHeader CVoucherBook::NewVoucherHeader(const QString& word, const QString* unit, const QString& date,
                                              QString* message)
{
    // The result is also left in m_header. The order matters: the number depends on the unit and
    // the period, so both are set before it is asked for.
    m_header.Clear();
    m_header.HDO = unit ? *unit : GetCurrentUnitCode();
    // A date that is not eight characters long is replaced by today.
    m_header.T = date.size() == 8 ? date : QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    CAccountingPeriods periods(m_db, 1);
    // The call gets a copy, so the header's own date stays as it was set. The month comes from the
    // accounting periods and not from cutting the date.
    QString day = m_header.T;
    QString month;
    periods.GetMonthOfDate(day, month);
    m_header.TT = month;
    m_header.OPP = KxContext().GetOperatorCode();
    // When no number can be given, CER is empty and the reason is in `message`; the header is
    // returned all the same.
    m_header.CER = GetNewVoucherNumber(false, word, m_header.TT, &m_header.HDO, message);
    return m_header;
}

int CVoucherBook::LoadVoucherHeader(const QString* unit, const QString& period, const QString& number,
                                    CVoucherHeader* header, bool* ok)
{
    // A unit's voucher and a public one may share a number: the unit's own counts, else the
    // public one. Each is one key of the directory, read on its own: a condition on either unit
    // would make SQLite build a temporary table of the two codes at every reading.
    const QString own = unit ? *unit : GetCurrentUnitCode();
    // An empty unit asks for the public row through UnitCondition's fixed text; otherwise exactly
    // the unit's own row is asked for.
    const auto probe = [&](const QString& of, bool* read) {
        QVariantList params{period, number};
        const QString where = QStringLiteral("Where TT=? And CER=?")
                              + (of.isEmpty() ? UnitCondition(of, params) : OwnUnitCondition(of, params));
        return LoadVouchers(where, QString(), BoundValues(params), read);
    };
    bool read = true;
    int n = probe(own, &read);
    // The public voucher is looked for only when the first read worked and found nothing. With an
    // empty unit the first probe already was the public one.
    if (n == 0 && read && !own.isEmpty())
        n = probe(QString(), &read);
    if (ok)
        *ok = read;
    // Without a match m_header and `header` are left as they were, so the count or `ok` has to be
    // looked at first.
    if (n > 0) {
        m_header = m_headers.first();
        if (header)
            *header = m_header;
    }
    return n;
}

int CVoucherBook::LoadVoucherLines(const QString* unit, const QString& period, const QString& number, bool* ok)
{
    // Takes the lines of the unit and of a public voucher under the same number;
    // LoadOwnVoucherLines takes one of the two.
    QVariantList params{period, number};
    QString where = QStringLiteral("Where TT=? And CER=? And jc='0'")
                    + UnitCondition(unit ? *unit : GetCurrentUnitCode(), params);
    // In book 2 the voucher lines are those marked bz '2'; the other methods on that book's
    // voucher lines carry the same condition.
    if (m_nBook == 2)
        where += QStringLiteral(" And bz='2'");
    return LoadVoucherRows(where, QStringLiteral("Order By RN"), false, params, ok);
}

int CVoucherBook::LoadOwnVoucherLines(const QString& hdo, const QString& period, const QString& number, bool* ok)
{
    // An exact unit, so a public voucher of the same number does not mix its lines into this one.
    QVariantList params{period, number};
    QString where = QStringLiteral("Where TT=? And CER=? And jc='0'") + OwnUnitCondition(hdo, params);
    if (m_nBook == 2)
        where += QStringLiteral(" And bz='2'");
    return LoadVoucherRows(where, QStringLiteral("Order By RN"), false, params, ok);
}

int CVoucherBook::LoadVoucherLinesSplit(const QString* unit, const QString& period, const QString& number,
                                        QList<CVoucherLine>& details, bool* ok)
{
    LoadVoucherLines(unit, period, number, ok);
    details.clear();
    // The index moves on only when nothing was taken out, because after a removal the next line
    // has slipped into the same place. The header of a removed line goes too, which keeps both
    // lists parallel.
    for (int i = 0; i < m_lines.size();) {
        if (m_lines.at(i).HasAuxiliaryCodes()) {
            details.append(m_lines.takeAt(i));
            m_headers.removeAt(i);
        } else {
            ++i;
        }
    }
    // A main line shows the sum of its details of the same account and direction: a main line of 0
    // with details of 60 and 40 becomes 100. Quantity and foreign amount are not added up.
    for (CVoucherLine& main : m_lines) {
        for (const CVoucherLine& d : details) {
            if (d.KNO == main.KNO && d.F == main.F)
                main.MY += d.MY;
        }
    }
    return int(m_lines.size());
}

// ----- References --------------------------------------------------------------------------------

bool CVoucherBook::PropagateVoucherNumber(const QString& unit, const QString& oldPeriod, const QString& oldNumber)
{
    return PropagateVoucherNumber(unit, oldPeriod, QStringList{oldNumber});
}

// Points the registered tables from the old numbers to the number in m_header, so the caller has
// to set m_header first. A cleared header writes empty values instead, which is how a deletion
// releases its references. All the old numbers get the same new one.
bool CVoucherBook::PropagateVoucherNumber(const QString& unit, const QString& oldPeriod,
                                          const QStringList& oldNumbers)
{
    if (oldNumbers.isEmpty())
        return true;
    QStringList lists[5];
    CollectUpdateList(QStringLiteral("CERDIR_UPDATE_CER_%1").arg(m_nBook), lists);
    bool ok = true;
    for (int r = 0; r < lists[0].size(); ++r) {
        // A registration names its columns in a fixed order: period, number, then optionally date
        // and maker. Fewer than two cannot identify a voucher and are skipped.
        const QStringList cols = lists[1].value(r).split(u',');
        if (cols.size() < 2)
            continue;
        const QString& table = lists[0].at(r);
        const QString period = cols.at(0).trimmed();
        const QString number = cols.at(1).trimmed();
        const QString date = cols.value(2).trimmed();
        const QString maker = cols.value(3).trimmed();
        // Rows of CWBOOK2 keep their own period; they take over just the new number.
        const bool keepsPeriod = table.compare(QStringLiteral("CWBOOK2"), Qt::CaseInsensitive) == 0;
        bool read = false;
        const bool hasUnit = m_db->ColumnExists(table, QStringLiteral("HDO"), nullptr, &read);
        if (!read)
            return false; // without the unit condition the update would reach every unit's rows
        for (qsizetype from = 0; from < oldNumbers.size(); from += kBatchNumbers) {
            const QStringList part = oldNumbers.mid(from, kBatchNumbers);
            // The new values come first because Set precedes Where in the statement; the old
            // period, the old numbers and the unit follow below in the order of their marks.
            QVariantList params{keepsPeriod ? oldPeriod : m_header.TT, m_header.CER};
            QString sql = QStringLiteral("Update ") + table + QStringLiteral(" Set ") + period
                          + QStringLiteral("=?,") + number + QStringLiteral("=?");
            if (!date.isEmpty()) {
                sql += u',' + date + QStringLiteral("=?");
                params.append(m_header.T);
            }
            if (!maker.isEmpty()) {
                sql += u',' + maker + QStringLiteral("=?");
                params.append(m_header.OPP);
            }
            sql += QStringLiteral(" where ") + period + QStringLiteral("=? And ") + number
                   + (part.size() == 1 ? QStringLiteral("=?")
                                       : QStringLiteral(" In (") + Placeholders(part.size()) + u')');
            params.append(oldPeriod);
            for (const QString& old : part)
                params.append(old);
            // Tables with a unit column are limited to exactly this unit, so equal numbers of
            // other units are left alone.
            if (hasUnit)
                sql += OwnUnitCondition(unit, params);
            QString fileSql;
            QString serverSql;
            // The registration may add a different condition for the file kind and for a server,
            // so two texts are made from one.
            MakeDialectPair(sql, lists[3].value(r), lists[4].value(r), &fileSql, &serverSql);
            // A failure does not stop the remaining tables, but it stays in the result; the
            // callers then give up their transaction.
            ok = m_db->Execute(fileSql, serverSql, BoundValues(params), 128, true) && ok;
        }
    }
    return ok;
}

bool CVoucherBook::PropagateValue(const QString& key, const QString& value, const QString& unit,
                                  const QString& period, const QString& number)
{
    return PropagateValue(key, value, unit, period, QStringList{number});
}

bool CVoucherBook::PropagateValue(const QString& key, const QString& value, const QString& unit,
                                  const QString& period, const QStringList& numbers)
{
    if (numbers.isEmpty())
        return true;
    QStringList lists[5];
    CollectUpdateList(key, lists);
    bool ok = true;
    // Works like PropagateVoucherNumber, but writes one value into a registered column instead of
    // the number itself.
    for (int r = 0; r < lists[0].size(); ++r) {
        const QStringList cols = lists[1].value(r).split(u',');
        if (cols.size() < 3)
            continue;
        const QString& table = lists[0].at(r);
        const QString periodColumn = cols.at(0).trimmed();
        const QString numberColumn = cols.at(1).trimmed();
        // Everything after the second comma is taken as one text and "=?" is put behind it:
        // "TT,CER,OPNO" gives "Set OPNO=?". Commas within that text are kept, so the bound value
        // belongs to its last name.
        const QString target = cols.mid(2).join(u',').trimmed();
        bool read = false;
        const bool hasUnit = m_db->ColumnExists(table, QStringLiteral("HDO"), nullptr, &read);
        if (!read)
            return false; // without the unit condition the update would reach every unit's rows
        for (qsizetype from = 0; from < numbers.size(); from += kBatchNumbers) {
            const QStringList part = numbers.mid(from, kBatchNumbers);
            // The value comes first, as Set does, then the period and the numbers, and the unit
            // last.
            QVariantList params{value, period};
            for (const QString& number : part)
                params.append(number);
            QString sql = QStringLiteral("Update ") + table + QStringLiteral(" Set ") + target
                          + QStringLiteral("=? where ") + periodColumn + QStringLiteral("=? And ") + numberColumn
                          + (part.size() == 1 ? QStringLiteral("=?")
                                              : QStringLiteral(" In (") + Placeholders(part.size()) + u')');
            if (hasUnit)
                sql += OwnUnitCondition(unit, params);
            QString fileSql;
            QString serverSql;
            MakeDialectPair(sql, lists[3].value(r), lists[4].value(r), &fileSql, &serverSql);
            ok = m_db->Execute(fileSql, serverSql, BoundValues(params), 128, true) && ok;
        }
    }
    return ok;
}

// ----- Deletion ----------------------------------------------------------------------------------

bool CVoucherBook::DeleteUnreviewedVoucher(const QString* unit, const QString& period, const QString& number,
                                           bool propagate, QString* message)
{
    // Runs as a batch of one, so a single deletion follows the same rules. A null `unit` means the
    // current one.
    CVoucherHeader key;
    key.HDO = unit ? *unit : GetCurrentUnitCode();
    key.TT = period;
    key.CER = number;
    QStringList refusals;
    QString failure;
    // FALSE from the batch is a failure of the whole. A voucher refused by a rule comes back as
    // TRUE with a text in its refusal, which is turned into FALSE below.
    if (!DeleteUnreviewedVouchers({key}, propagate, &refusals, &failure)) {
        if (message)
            *message = failure;
        return false;
    }
    if (message)
        *message = refusals.value(0);
    return refusals.value(0).isEmpty();
}

// Vouchers that pass go in one transaction, the refused ones keep their reason in `refusals` and
// stay. A failure on the way deletes nothing and puts its text into every refusal. TRUE therefore
// does not mean that every voucher is gone.
bool CVoucherBook::DeleteUnreviewedVouchers(const QList<CVoucherHeader>& vouchers, bool propagate,
                                            QStringList* refusals, QString* message)
{
    refusals->clear();
    message->clear();
    auto fail = [&](const QString& text) {
        *message = text;
        refusals->fill(text, vouchers.size());
        return false;
    };
    refusals->fill(QString(), vouchers.size());
    if (vouchers.isEmpty())
        return true;
    const QString op = KxContext().GetOperatorCode();
    CKxTransaction tx(m_db);
    if (!tx.IsActive() || !LockBookForSave())
        return fail(m_db->LastError());
    QList<CVoucherHeader> stored;
    QList<bool> found;
    // Read again under the lock: the caller's headers may be older than a review made since.
    if (!LoadBatchHeaders(vouchers, &stored, &found))
        return fail(m_db->LastError());
    // The voucher's own rows only: a public voucher of the same number stays. A key without a
    // directory row still takes its unit's lines of that number with it.
    QHash<QString, QString> closedPeriods; // period -> why it cannot change ("" open)
    QSet<QString> taken;
    QList<int> passing;
    for (int i = 0; i < int(vouchers.size()); ++i) {
        // For a key without a directory row this is the caller's own key, as LoadBatchHeaders left
        // it.
        const CVoucherHeader& h = stored.at(i);
        const QString prefix = DocumentWord() + QStringLiteral("：") + vouchers.at(i).TT + u'_' + vouchers.at(i).CER + u'\n';
        QString& refusal = (*refusals)[i];
        // Reviewer and maker are known from the directory row alone, so a key without one skips
        // these two tests but not the one for the period.
        if (found.at(i)) {
            if (!h.OPN.isEmpty())
                refusal = prefix + QStringLiteral("已经被复核，不能删除！");
            else if (op != h.OPP)
                refusal = prefix + QStringLiteral("不是您制作的，不能删除！");
        }
        if (refusal.isEmpty()) {
            // Each period is looked up once, since a batch usually lies in few months.
            auto closed = closedPeriods.constFind(h.TT);
            if (closed == closedPeriods.constEnd()) {
                QString reason;
                closed = closedPeriods.insert(h.TT, CheckPeriodOpen(h.TT, &reason) ? QString() : reason);
            }
            refusal = *closed;
        }
        // A voucher named twice goes once.
        const QString key = (found.at(i) ? QStringLiteral("1") : QStringLiteral("0")) + h.HDO + u'\t' + h.TT + u'\t'
                            + h.CER;
        if (refusal.isEmpty() && !taken.contains(key)) {
            taken.insert(key);
            passing.append(i);
        }
    }
    const bool walked = ForEachBatchPart(stored, passing, [&](const QString& hdo, const QString& period,
                                                     const QList<int>& part) {
        // `numbers` has every voucher of the part, `rows` those with a directory row. Keeping them
        // apart lets the count below be exact while the lines of the others still go.
        QStringList numbers;
        QStringList rows;
        for (int i : part) {
            numbers.append(stored.at(i).CER);
            if (found.at(i))
                rows.append(stored.at(i).CER);
        }
        if (!rows.isEmpty()) {
            // The bound values follow the text of the statement: maker, unit, period, numbers.
            QVariantList params{op, hdo, period};
            for (const QString& number : rows)
                params.append(number);
            // The conditions on reviewer and maker are repeated in the statement, so a row changed
            // since the read is not deleted and shows as a missing count.
            const QString sql = QStringLiteral("Delete From ") + m_strDir
                                + QStringLiteral(" Where OPN='' And OPP=? And HDO=? And TT=? And CER In (")
                                + Placeholders(rows.size()) + u')';
            if (!m_db->Execute(sql, QString(), BoundValues(params), 128, true))
                return fail(m_db->LastError());
            if (m_db->GetRecordsAffected() != rows.size()) {
                // Another machine reviewed one between the read and the deletion.
                return fail(rows.size() == 1 ? DocumentWord() + QStringLiteral("：") + period + u'_' + rows.first()
                                                   + QStringLiteral("\n已经被复核，不能删除！")
                                             : QStringLiteral("所选择") + DocumentWord()
                                                   + QStringLiteral("有的已被改变，没有删除任何") + DocumentWord()
                                                   + QStringLiteral("！"));
            }
        }
        // Book 1 also has cash-flow lines; the others go round once.
        for (int cash = 0; cash < (m_nBook == 1 ? 2 : 1); ++cash) {
            QVariantList params{hdo, period};
            for (const QString& number : numbers)
                params.append(number);
            QString sql = QStringLiteral("Delete From ") + GetLineTable(cash == 1)
                          + QStringLiteral(" Where HDO=? And TT=? And CER In (") + Placeholders(numbers.size()) + u')';
            if (m_nBook == 2)
                sql += QStringLiteral(" And bz='2'");
            if (!m_db->Execute(sql, QString(), BoundValues(params), 128, true))
                return fail(m_db->LastError());
        }
        if (propagate) {
            // An empty header makes the propagation write empty numbers, so no registered row
            // still points to a deleted voucher. Rows of CWBOOK2 keep their period.
            m_header.Clear();
            if (!PropagateVoucherNumber(hdo, period, numbers))
                return fail(m_db->LastError());
        }
        return true;
    });
    // The step has already set the message and the refusals. Returning here leaves the transaction
    // without its commit.
    if (!walked)
        return false;
    if (!tx.Commit())
        return fail(m_db->LastError());
    return true;
}

bool CVoucherBook::CheckPeriodOpen(const QString& period, QString* message)
{
    // The month-end mark belongs to the book's own year; any other year passes here.
    if (TextToInt(period.left(4)) != GetAppEnvironment().m_nPY)
        return true;
    bool ok = false;
    const int mm = m_db->QueryInt(QStringLiteral("Select MM From SysTab"), QString(), QVariantList(), &ok);
    // A mark that could not be read counts as closed, with the reason in `message`.
    if (!ok) {
        if (message)
            *message = m_db->LastError().isEmpty() ? QStringLiteral("读取月结标志失败！") : m_db->LastError();
        return false;
    }
    // MM is the last closed month: with 3, period 202403 is refused and 202404 is open.
    if (TextToInt(period.mid(4, 2)) <= mm) {
        if (message)
            *message = QStringLiteral("本月已作月结！");
        return false;
    }
    return true;
}

bool CVoucherBook::DeleteDocumentVouchers(const QString& unit, const QString& periodOrDate, int kind, int subKind,
                                          const QString& number)
{
    return DeleteDocumentVouchers(unit, QList<CDocumentKey>{{periodOrDate, kind, subKind, number}});
}

bool CVoucherBook::DeleteDocumentVouchers(const QString& unit, const QList<CDocumentKey>& docs)
{
    // The journal's document number is kind, sub-kind and number run together.
    QStringList years;
    QList<QStringList> marks;
    for (const CDocumentKey& doc : docs) {
        // The first four characters are the year for a period as well as for a date, so either
        // form may be given.
        const QString year = doc.periodOrDate.left(4);
        qsizetype g = years.indexOf(year);
        if (g < 0) {
            years.append(year);
            marks.append(QStringList());
            g = years.size() - 1;
        }
        // Kind 1, sub-kind 0 and number "12" give "1012", the form EncodeSourceDocument stores.
        marks[g].append(QString::number(doc.kind) + QString::number(doc.subKind) + doc.number);
    }
    if (years.isEmpty())
        return true;
    CKxTransaction tx(m_db);
    if (!tx.IsActive())
        return false;
    for (qsizetype g = 0; g < years.size(); ++g) {
        // A document named twice would otherwise take two of the places in a statement.
        marks[g].removeDuplicates();
        for (qsizetype at = 0; at < marks[g].size(); at += 400) {
            const QStringList part = marks[g].mid(at, 400);
            QVariantList params{years[g]};
            // The year is bound first, the unit is added by UnitCondition while this text is
            // built, and the marks follow after it, in the order of the placeholders. Only the
            // line table is touched, and only rows with source mark 1.
            QString sql = QStringLiteral("Delete From ") + m_strLines + QStringLiteral(" Where LY='1' And Left(TT,4)=?")
                          + UnitCondition(unit, params) + QStringLiteral(" And DH In (")
                          + QStringList(QList<QString>(part.size(), QStringLiteral("?"))).join(u',') + u')';
            for (const QString& mark : part)
                params.append(mark);
            if (!m_db->Execute(sql, QString(), BoundValues(params), 128, true))
                return false;
        }
    }
    // One commit for all years: a failed part returned before this, so either every document's
    // lines go or none.
    return tx.Commit();
}

// ===== Year guard ===============================================================================

bool CanEditYearData(const QString& year, QString* message)
{
    COperatingEnvironment& env = GetAppEnvironment();
    const int y = env.m_nPY;
    // The book's own year is free to edit whether or not a file of the next year exists.
    if (TextToInt(year) == y)
        return true;
    // Without a file for the next year this one still holds that year's data, so they may be
    // edited here.
    if (env.GetAdjacentYearFile(false).isEmpty())
        return true;
    const QString text = FormatString("%d年度的数据文件已经存在，", y + 1)
                         + FormatString("不能再在%d年度的数据文件中操作%d年度的数据.", y, y + 1)
                         + FormatString("若真要操作%d年度的数据，请打开%d年度的数据文件！", y + 1, y + 1);
    // A caller without a message pointer gets the text shown at once; the result is the same.
    if (message)
        *message = text;
    else
        KxError(text);
    return false;
}

// ===== CLedgerBookContext =======================================================================

CLedgerBookContext::CLedgerBookContext(CKxDatabase* db, int book) : CVoucherBook(db, book) {}

QString CLedgerBookContext::MessagePrefix() const
{
    // Built from m_header, so a check that reports through it needs the voucher concerned there.
    return DocumentWord() + QStringLiteral("：") + m_header.TT + u'_' + m_header.CER + u'\n';
}

// -1 stands for a failed read, so callers test for a negative value before they compare months.
int CLedgerBookContext::ReadClosedMonth(QString* message)
{
    bool ok = false;
    const int mm = m_db->QueryInt(QStringLiteral("Select MM From SysTab"), QString(), QVariantList(), &ok);
    if (!ok) {
        if (message)
            *message = m_db->LastError().isEmpty() ? QStringLiteral("读取月结标志失败！") : m_db->LastError();
        return -1;
    }
    return mm;
}

// ----- Tables ------------------------------------------------------------------------------------

bool CLedgerBookContext::CreateIndex(const QString& table, const QString& suffix, const QString& columns)
{
    return m_db->Execute(QStringLiteral("CREATE INDEX ") + table + suffix + QStringLiteral(" ON ") + table + u'('
                         + columns + u')');
}

bool CLedgerBookContext::CreateVoucherTables()
{
    bool all = true;
    // A table counts as missing only when the catalogue was read and does not name it. A failed
    // read creates nothing and makes the whole result FALSE.
    auto missing = [&](const QString& table) {
        bool ok = true;
        const bool exists = m_db->TableExists(table, &ok);
        if (!ok)
            all = false;
        return ok && !exists;
    };
    // The second round, for the cash-flow table, applies to book 1 alone.
    for (int cash = 0; cash < 2; ++cash) {
        const QString table = cash ? m_strCashFlow : m_strLines;
        if ((cash && m_nBook != 1) || !missing(table))
            continue;
        QString head = QStringLiteral("CREATE TABLE ") + table + QStringLiteral("(T CHAR(8),HDO CHAR(14),TT CHAR(6),"
                                                                                "CER CHAR(11),DH CHAR(22),MRY CHAR(100),KNO CHAR(30),");
        for (int i = 0; i < 5; ++i)
            head += QStringLiteral("K%1 CHAR(30),").arg(i);
        head += QStringLiteral("OPNO CHAR(3),MK CHAR(1),LY CHAR(1),bz Char(1),jc Char(1),ye Char(1),DZ CHAR(1),");
        // The text columns are the same everywhere. The numbers differ: the file kind takes LONG
        // and DOUBLE, a server exact decimals with the scale that LineValues rounds to.
        bool ok = m_db->Execute(head + QStringLiteral("RN LONG,F LONG,MY DOUBLE,NU DOUBLE,WB DOUBLE)"),
                                head + QStringLiteral("RN INT,F INT,MY Numeric(18,2),NU Numeric(18,6),WB Numeric(18,2))"));
        // Vouchers are read by period and number. Book 1 is also searched by account, so it gets
        // two more indexes that begin with KNO.
        ok = ok && CreateIndex(table, QString(), QStringLiteral("TT,CER"));
        if (ok && m_nBook == 1)
            ok = CreateIndex(table, QStringLiteral("1"), QStringLiteral("KNO,T"))
                 && CreateIndex(table, QStringLiteral("2"), QStringLiteral("KNO,TT"));
        // A failure is remembered and the next table is still tried, so one call creates as many
        // as it can.
        all = ok && all;
    }
    if (missing(m_strDir)) {
        const QString sql = QStringLiteral("CREATE TABLE ") + m_strDir
                            + QStringLiteral("(T CHAR(8),HDO CHAR(14),TT CHAR(6),CER CHAR(11),OPP CHAR(3),OPN CHAR(3),"
                                             "OPC CHAR(3),PN Long,LY CHAR(1),MK CHAR(1),bz Char(1))");
        QString server = sql;
        // Replaces the exact spelling "Long", which stands for the column type alone in this text.
        server.replace(QStringLiteral("Long"), QStringLiteral("INT"));
        // One number per period and unit, whoever writes: a writer that skips the book lock
        // still cannot store a number twice (older books get it in their upgrade).
        all = m_db->Execute(sql, server) && CreateIndex(m_strDir, QString(), QStringLiteral("T,CER"))
              && CreateIndex(m_strDir, QStringLiteral("1"), QStringLiteral("TT,CER"))
              && m_db->Execute(QStringLiteral("CREATE UNIQUE INDEX ") + m_strDir + QStringLiteral("_U ON ") + m_strDir
                               + QStringLiteral("(TT,CER,HDO)"))
              && all;
    }
    // One category table for the whole database, created along with book 1.
    if (m_nBook == 1 && missing(QStringLiteral("CERCLS"))) {
        QString sql = QStringLiteral("CREATE TABLE CERCLS(CNO CHAR(6),NA CHAR(60),");
        for (int i = 0; i < 6; ++i)
            sql += ListName(i) + QStringLiteral(" CHAR(255),");
        sql += QStringLiteral("BK ") + (m_db->IsServer() ? QStringLiteral("INT") : QStringLiteral("Long")) + u')';
        all = m_db->Execute(sql) && all;
    }
    // --- book-table hooks ---
    if (all && (m_nBook == 1 || m_nBook == 2))
        all = RunBookTablesHooks(m_db, m_nBook);
    return all;
}

bool CLedgerBookContext::CreateTemplateTables()
{
    if (m_nBook != 1)
        return true;
    bool all = true;
    auto create = [&](const QString& table, const QString& sql, bool longs) {
        bool ok = true;
        // A table that is there is left untouched, so the method can be called again on a book in
        // use.
        if (m_db->TableExists(table, &ok) && ok)
            return;
        if (!ok) {
            all = false;
            return;
        }
        QString server = sql;
        // A text without LONG columns needs no second form and is run unchanged on both kinds.
        if (longs)
            server.replace(QStringLiteral("LONG"), QStringLiteral("INT"));
        all = m_db->Execute(sql, longs ? server : QString()) && all;
    };
    create(QStringLiteral("AUTDIR"),
           QStringLiteral("CREATE TABLE AUTDIR(N LONG,NA CHAR(40),bz CHAR(1),lb CHAR(1),usetime CHAR(1),ph CHAR(1),"
                          "cls CHAR(6))"),
           true);
    create(QStringLiteral("AUTCER"),
           QStringLiteral("CREATE TABLE AUTCER(N LONG,RN LONG,MRY CHAR(40),KNO CHAR(200),MNO CHAR(200),F LONG,"
                          "FML CHAR(250),FMLNU CHAR(250),FMLWB CHAR(250))"),
           true);
    create(QStringLiteral("CWBZ"), QStringLiteral("CREATE TABLE CWBZ(RN CHAR(1),NA CHAR(20),NT CHAR(255))"), false);
    return all;
}

bool CLedgerBookContext::CreateBookCardTable()
{
    const QString top = GetCardTableName(m_nBook);
    // A negative book number marks a second table with an underscore: 1 gives BookCard1 and -1
    // gives BookCard1_.
    const QString values = QStringLiteral("BookCard%1").arg(qAbs(m_nBook)) + (m_nBook < 0 ? QStringLiteral("_") : QString());
    bool all = true;
    bool ok = true;
    if (!m_db->TableExists(top, &ok) && ok) {
        const QString sql = QStringLiteral("CREATE TABLE ") + top
                            + QStringLiteral("(KNO CHAR(30),rn Long,NA CHAR(40),lb Long,dot Long)");
        QString server = sql;
        server.replace(QStringLiteral("Long"), QStringLiteral("INT"));
        all = m_db->Execute(sql, server) && all;
    }
    // The state of the first look-up is kept before `ok` is used again for the second table.
    all = ok && all;
    if (!m_db->TableExists(values, &ok) && ok) {
        const QString sql = QStringLiteral("CREATE TABLE ") + values
                            + QStringLiteral("(HDO CHAR(14),KNO CHAR(30),rn Long,lb Long,sv CHAR(255),dv DOUBLE)");
        QString server = sql;
        server.replace(QStringLiteral("Long"), QStringLiteral("INT")).replace(QStringLiteral("DOUBLE"),
                                                                            QStringLiteral("Numeric(18,6)"));
        all = m_db->Execute(sql, server) && all;
    }
    return ok && all;
}

bool CLedgerBookContext::InitCarryOverFlags()
{
    if (m_nBook != 1)
        return true;
    const char16_t* rows[2][2] = {{u"普通", u"一般记账凭证用"}, {u"收支结转", u"损益转利润、或收支转结余"}};
    // Adds only the rows that are missing, so an existing entry keeps its name and a repeated call
    // changes nothing. The save checks of book 1 refuse a voucher whose bz has no row here.
    for (int rn = 0; rn < 2; ++rn) {
        const int found = LoadCarryOverFlag(rn);
        if (found < 0)
            return false;
        if (found == 0
            && !m_db->Execute(QStringLiteral("Insert Into CWBZ(RN,NA,NT) Values(?,?,?)"), QString(),
                              {Mark(rn), QString::fromUtf16(rows[rn][0]), QString::fromUtf16(rows[rn][1])}))
            return false;
    }
    return true;
}

// Returns 1 when the flag is defined, 0 when it is not and -1 when the read failed; `name` may be
// null.
int CLedgerBookContext::LoadCarryOverFlag(int flag, QString* name)
{
    int count = 0;
    bool ok = true;
    const QString na = m_db->QueryStringAndCount(QStringLiteral("rtrim(NA) From CWBZ Where RN=?"), QString(),
                                                 {Mark(flag)}, &count, 255, &ok);
    if (!ok)
        return -1;
    if (name)
        *name = na;
    return count > 0 ? 1 : 0;
}

// ----- Checks and saving -------------------------------------------------------------------------

bool CLedgerBookContext::CheckVoucherBeforeSave(bool stored, QString* message)
{
    // The tests go in the order header, database values, comparison, and the first refusal ends
    // them. `stored` says whether the voucher already has its directory row, which decides how
    // many holders of the number are right.
    bool closedMonth = false;
    if (!CheckHeaderBeforeRead(&closedMonth, message))
        return false;
    CSaveCheckValues reads;
    if (!ReadSaveChecks(closedMonth, &reads)) {
        if (message)
            *message = m_db->LastError().isEmpty() ? QStringLiteral("读取月结标志失败！") : m_db->LastError();
        return false;
    }
    return CheckSaveCheckValues(reads, stored, closedMonth, message);
}

bool CLedgerBookContext::CheckHeaderBeforeRead(bool* closedMonth, QString* message)
{
    // These tests run before the single statement of SaveChecksRead is built, and they decide what
    // it has to read.
    const CVoucherHeader& h = m_header;
    if (!voucherinput::CheckVoucherDate(m_db, m_nBook, h, message) || !voucherinput::CheckVoucherHeaderTexts(h, message))
        return false;
    const int y = GetAppEnvironment().m_nPY;
    const int year = TextToInt(h.TT.left(4));
    // A book takes vouchers of its own year and the next: with 2024 the periods of 2024 and 2025
    // pass.
    if (year != y && year != y + 1) {
        if (message)
            *message = QStringLiteral("凭证时间：“") + h.TT + QStringLiteral("”超界！");
        return false;
    }
    *closedMonth = year == y;
    return true;
}

bool CLedgerBookContext::CheckSaveCheckValues(const CSaveCheckValues& reads, bool stored, bool closedMonth,
                                              QString* message)
{
    auto fail = [&](const QString& text) {
        if (message)
            *message = text;
        return false;
    };
    // The values were read in one go; here they are judged one by one, and the first that fails
    // gives the message.
    const CVoucherHeader& h = m_header;
    if (closedMonth && TextToInt(h.TT.mid(4, 2)) <= reads.closedMonth)
        return fail(QStringLiteral("本月已作月结！"));
    // A voucher already written counts itself, so its number must have one holder; one not yet
    // written must have none.
    if (reads.holders != (stored ? 1 : 0))
        return fail(QStringLiteral("凭证号重复！"));
    // While the book keeps no category a number is its sequence alone.
    const QString word = h.GetClassCode();
    if (m_nBook == 1
        && (reads.categories == 0 ? !word.isEmpty() : reads.categoryFound == 0 || word.isEmpty()))
        return fail(QStringLiteral("凭证分类字不存在！"));
    const QString seq = h.GetSequenceText();
    // isDigit also accepts digits of other scripts, so the ASCII range is tested as well. "0000"
    // is refused below as zero.
    bool digits = seq.size() == 4;
    for (QChar c : seq)
        digits = digits && c.isDigit() && c.unicode() < 128;
    if (!digits || seq.toInt() <= 0)
        return fail(QStringLiteral("凭证序号不正确(位数不符、不完全是数字或是零)！"));
    if (m_nBook == 1 && reads.flagFound == 0)
        return fail(QStringLiteral("凭证标志数未被定义！"));
    const QString date = FormatDateText(h.T, QString());
    // Numbers have to rise with the dates within a category. The comparison is by text, which
    // agrees with the count because the sequence has four digits: after "AB0012" on an earlier day
    // "AB0010" is refused here.
    if (!reads.before.isEmpty() && reads.before > h.CER)
        return fail(QStringLiteral("在") + date + QStringLiteral("之前的凭证号已排到“") + reads.before
                    + QStringLiteral("”，此凭证的凭证号应在此之后！"));
    // The same rule the other way round: the lowest number of a later day has to lie above this
    // one. Equal numbers are left to the count of holders.
    if (!reads.after.isEmpty() && reads.after < h.CER)
        return fail(QStringLiteral("在") + date + QStringLiteral("之后的凭证号最小的是“") + reads.after
                    + QStringLiteral("”，此凭证的凭证号应在此之前！"));
    QString guard;
    if (!CanEditYearData(h.TT.left(4), &guard))
        return fail(guard);
    return true;
}

// Runs the statement by itself for a check without a write. It is not sent when the numbering
// scope could not be read, and without a returned row `read` stays FALSE.
bool CLedgerBookContext::ReadSaveChecks(bool closedMonth, CSaveCheckValues* reads)
{
    bool read = false;
    bool scoped = true;
    QList<CKxBatchStatement> statement{SaveChecksRead(closedMonth, reads, &read, &scoped)};
    return scoped && m_db->RunTogether(statement) && read;
}

CKxBatchStatement CLedgerBookContext::SaveChecksRead(bool closedMonth, CSaveCheckValues* reads, bool* read,
                                                     bool* scoped)
{
    const CVoucherHeader& h = m_header;
    // Every value the checks compare, as subqueries of one statement: a server answers them
    // in one round trip instead of one each.
    QVariantList scopeParams;
    // Decides whether the number has to be free in the month or in the whole year; the same scope
    // limits the neighbours below.
    const QString scope = PeriodScope(h.TT, scopeParams, scoped);
    QStringList parts;
    QVariantList params;
    // This column is there only for the book's own year. The callback has to count its columns
    // under the same condition.
    if (closedMonth)
        parts << QStringLiteral("(Select MM From SysTab Limit 1)");
    {
        // The values for scope and number go in first; NumberScopeCondition then appends the unit
        // while the text is built, so the order of the marks holds.
        params << scopeParams << h.CER;
        parts << QStringLiteral("(Select Count(*) From ") + m_strDir + QStringLiteral(" Where ") + scope
                     + QStringLiteral(" And Cer=?") + NumberScopeCondition(h.HDO, params) + u')';
    }
    const QString word = h.GetClassCode();
    if (m_nBook == 1) {
        parts << QStringLiteral("(Select Count(*) From CERCLS)") << QStringLiteral("(Select Count(*) From CERCLS Where CNO=?)")
              << QStringLiteral("(Select Count(*) From CWBZ Where RN=?)");
        params << word << Mark(h.bz);
    }
    // The neighbour numbers: the highest before the voucher's date and the lowest after it.
    QString order = QStringLiteral(" And ") + scope + UnitCondition(h.HDO, scopeParams);
    // A number of four characters has no category, so it is compared with all numbers of the
    // scope.
    if (m_nBook == 1 && h.CER.size() != 4) {
        // The category's numbers as a range of the (TT,CER) index, which a LIKE alone is not on
        // the file kind; the LIKE keeps the exact meaning.
        order += QStringLiteral(" And CER>=? And CER<? And CER Like ") + KxLikePrefix(word, m_db);
        // The upper bound is the word followed by the highest code point, so every number that
        // begins with the word lies below it.
        scopeParams << word << word + QStringLiteral("\U0010FFFF");
    }
    // The condition stands in two subqueries, so its values are bound twice, each time behind the
    // voucher's date.
    parts << QStringLiteral("(Select Max(CER) From ") + m_strDir + QStringLiteral(" Where T<?") + order + u')';
    params << h.T << scopeParams;
    parts << QStringLiteral("(Select Min(CER) From ") + m_strDir + QStringLiteral(" Where T>?") + order + u')';
    params << h.T << scopeParams;

    // The two neighbours are the last columns whatever stands before them, so the callback finds
    // them from the end.
    const int n = int(parts.size());
    const bool book1 = m_nBook == 1;
    *read = false;
    return {m_db->TranslateSql(QStringLiteral("Select ") + parts.join(u',')), BoundValues(params),
            [=](const CKxRowValues& row) {
                // The callback keeps the pointers to `reads` and `read`, so both have to live
                // until the statement has run. With book 1 and the own year there are seven
                // columns; each condition that leaves some out of the text skips them here as
                // well.
                int c = 0;
                if (closedMonth)
                    reads->closedMonth = TextToInt(row.Text(c++).toString());
                reads->holders = row.Int(c++);
                if (book1) {
                    reads->categories = row.Int(c++);
                    reads->categoryFound = row.Int(c++);
                    reads->flagFound = row.Int(c++);
                }
                reads->before = row.Text(n - 2).toString().trimmed();
                reads->after = row.Text(n - 1).toString().trimmed();
                *read = true;
                return false;
            },
            0};
}

bool CLedgerBookContext::CheckMakerOwnsVoucher(const QString& oldPeriod, const QString& oldNumber,
                                               CVoucherHeader* stored, QString* message)
{
    auto fail = [&](const QString& text) {
        if (message)
            *message = text;
        return false;
    };
    // LoadVoucherHeader overwrites m_header. The edited header is kept aside and put back before
    // any of the results is looked at, so it survives a refusal too.
    const CVoucherHeader edited = m_header;
    const QString unit = edited.HDO;
    bool ok = true;
    const int found = LoadVoucherHeader(&unit, oldPeriod, oldNumber, stored, &ok);
    m_header = edited;
    if (!ok)
        return fail(m_db->LastError());
    if (found <= 0)
        return fail(QStringLiteral("凭证目录操作失败！"));
    // A stored voucher may be changed only while it has no reviewer and only by its maker.
    if (!stored->OPN.isEmpty() || stored->OPP != KxContext().GetOperatorCode())
        return fail(DocumentWord() + QStringLiteral("：") + oldPeriod + u'_' + oldNumber
                    + QStringLiteral("\n已复核或不是您制作的，不能修改！"));
    return true;
}

bool CLedgerBookContext::SaveVoucherHeader(bool isNew, const QString& oldPeriod, const QString& oldNumber,
                                           QString* message)
{
    // The old period is tested here, the new one by the save checks, so a voucher can be moved
    // neither out of a closed month nor into one.
    if (!isNew && !CheckPeriodOpen(oldPeriod, message))
        return false;
    // Without a row builder a changed voucher loses its old lines in this call and gets none from
    // it.
    return WriteUnderSaveLock([&] { return WriteLockedHeader(isNew, oldPeriod, oldNumber, message); }, message);
}

bool CLedgerBookContext::WriteUnderSaveLock(const std::function<bool()>& write, QString* message)
{
    // Opens the transaction, then takes the lock, the order used for every write of vouchers here.
    // `write` sets its own message when it fails; FALSE from it returns before the commit.
    CKxTransaction tx(m_db);
    if (!tx.IsActive() || !LockBookForSave()) {
        if (message)
            *message = m_db->LastError();
        return false;
    }
    if (!write())
        return false;
    if (!tx.Commit()) {
        if (message)
            *message = m_db->LastError();
        return false;
    }
    return true;
}

// Has to run inside a transaction under the save lock. It writes the directory row first and
// judges the checks afterwards, so every refusal depends on the caller not committing. A new
// voucher's lines travel with the row, a changed one's follow after its old lines are gone.
bool CLedgerBookContext::WriteLockedHeader(bool isNew, const QString& oldPeriod, const QString& oldNumber,
                                           QString* message, const std::function<QList<CKxBatchStatement>()>& rows)
{
    auto fail = [&](const QString& text) {
        if (message)
            *message = text;
        return false;
    };
    // The engine owns the maker: a new voucher is the operator's, a stored one changes only
    // in its maker's hands and keeps its maker.
    CVoucherHeader stored;
    if (isNew) {
        m_header.OPP = KxContext().GetOperatorCode();
    } else {
        if (!CheckMakerOwnsVoucher(oldPeriod, oldNumber, &stored, message))
            return false;
        m_header.OPP = stored.OPP;
    }
    // The unit the stored rows are under now. The edit may have changed HDO, so the old lines have
    // to be found by this one.
    const QString hdo = isNew ? m_header.HDO : stored.HDO;
    // A stored voucher's own row changes in place, so the directory never holds its old and new
    // number at once. A write the unique index refuses (a writer that skipped the book lock took
    // the number meanwhile) is a duplicate number, not a failure of the database.
    QList<CKxBatchStatement> run;
    if (isNew) {
        run.append(HeaderInsert());
    } else {
        // Eleven new values, then the old period and number. The condition OPN='' stands in the
        // text, so a row reviewed meanwhile is not changed.
        QVariantList params{m_header.HDO, m_header.T, m_header.TT, m_header.CER, m_header.OPP, m_header.OPN,
                            m_header.OPC, m_header.PN, Mark(m_header.LY), Mark(m_header.MK), Mark(m_header.bz),
                            oldPeriod, oldNumber};
        const QString sql = QStringLiteral("Update ") + m_strDir
                            + QStringLiteral(" Set HDO=?,T=?,TT=?,CER=?,OPP=?,OPN=?,OPC=?,PN=?,LY=?,MK=?,bz=? "
                                             "Where TT=? And CER=? And OPN=''")
                            + OwnUnitCondition(hdo, params);
        run.append({m_db->TranslateSql(sql), BoundValues(params), {}, 0});
    }
    // The checks are read (and a new voucher's rows written) with the row in one round trip;
    // they are judged afterwards in their order, the row's own failure first.
    QString refusal;
    bool closedMonth = false;
    // A refusal is kept and not returned yet, because a failure of the row itself is to be
    // reported first. The lines and checks are then left out of the run.
    const bool passed = CheckHeaderBeforeRead(&closedMonth, &refusal);
    CSaveCheckValues reads;
    bool read = false;
    bool scoped = true;
    if (passed)
        run.append(SaveChecksRead(closedMonth, &reads, &read, &scoped));
    // Without the numbering parameter the number's scope is unknown: nothing is written.
    if (!scoped)
        return fail(m_db->LastError().isEmpty() ? QStringLiteral("读取凭证编号方式失败！") : m_db->LastError());
    // Index 0 is the directory row and 1 the checks; from `rowsFrom` on come the lines. This is
    // how a failure is told apart below.
    const int rowsFrom = int(run.size());
    // Only a new voucher's lines can go along: for a changed one the deletion further down would
    // take them away again when the number stays the same.
    if (passed && isNew && rows)
        run += rows();
    int failed = -1;
    const bool ran = m_db->RunTogether(run, &failed);
    // A failed index above 0 means that the directory row went through and a later statement did
    // not.
    const bool written = ran || failed > 0;
    if (!written) {
        // Kept before the next query, which may replace the last error.
        const QString error = m_db->LastError();
        bool ok = true;
        // Asks whether the number is taken under the same unit, which tells the unique index's
        // refusal from another failure.
        const int held = m_db->QueryInt(QStringLiteral("Select Count(*) From ") + m_strDir
                                            + QStringLiteral(" Where TT=? And CER=? And HDO=?"),
                                        QString(), BoundValues({m_header.TT, m_header.CER, m_header.HDO}), &ok);
        if (ok && held > 0)
            return fail(QStringLiteral("凭证号重复！"));
        return fail(QStringLiteral("凭证目录操作失败！\n") + (ok ? error : m_db->LastError()));
    }
    // An update that met no row is not an error for the database: the voucher was reviewed or
    // moved in the meantime.
    if (run.constFirst().affected <= 0)
        return fail(QStringLiteral("凭证目录操作失败！"));
    if (!passed)
        return fail(refusal);
    // A failure before the lines means that the checks were not read, so there is nothing to
    // judge.
    if ((!ran && failed < rowsFrom) || !read)
        return fail(m_db->LastError().isEmpty() ? QStringLiteral("读取月结标志失败！") : m_db->LastError());
    // Judged as stored even for a new voucher, since its row is already written in this
    // transaction and counts among the holders.
    if (!CheckSaveCheckValues(reads, true, closedMonth, message))
        return false;
    if (!ran) {
        // A row's write failed, which shows as a write of its own does.
        CKxDatabase::ShowSqlError(run.at(failed).sql);
        return fail(m_db->LastError());
    }
    // The old lines go by the old number and unit, then the references move to the new number, and
    // the new lines come last. If they came earlier, an unchanged number would let the deletion
    // take them too.
    if (!isNew) {
        for (int cash = 0; cash < (m_nBook == 1 ? 2 : 1); ++cash) {
            QVariantList params{oldPeriod, oldNumber};
            QString sql = QStringLiteral("Delete From ") + GetLineTable(cash == 1)
                          + QStringLiteral(" Where TT=? And CER=?") + OwnUnitCondition(hdo, params);
            if (m_nBook == 2)
                sql += QStringLiteral(" And bz='2'");
            if (!m_db->Execute(sql, QString(), BoundValues(params), 128, true))
                return fail(m_db->LastError());
        }
        if (!PropagateVoucherNumber(hdo, oldPeriod, oldNumber))
            return fail(m_db->LastError());
        if (rows) {
            QList<CKxBatchStatement> after = rows();
            if (!m_db->RunTogether(after, nullptr, true))
                return fail(m_db->LastError());
        }
    }
    return true;
}

bool CLedgerBookContext::SaveVoucher(bool isNew, const QString& oldPeriod, const QString& oldNumber,
                                     const QList<CVoucherLine>& lines, const QList<CVoucherLine>& cashFlowLines,
                                     QString* message, const QString& right)
{
    if (!RequireRight(m_nBook, right, message))
        return false;
    // Amounts and texts of both line lists are tested before the transaction, so a plain input
    // error does not hold the save lock.
    if (!voucherinput::CheckVoucherAmounts(lines + cashFlowLines, message)
        || !voucherinput::CheckVoucherLineTexts(lines + cashFlowLines, message))
        return false;
    return WriteUnderSaveLock(
        [&] { return WriteLockedVoucher(isNew, oldPeriod, oldNumber, lines, cashFlowLines, message); }, message);
}

bool CLedgerBookContext::WriteLockedVoucher(bool isNew, const QString& oldPeriod, const QString& oldNumber,
                                            const QList<CVoucherLine>& lines,
                                            const QList<CVoucherLine>& cashFlowLines, QString* message,
                                            const QList<CVoucherLine>& storedForm)
{
    // A voucher without lines skips the validation, which would refuse it as empty.
    if (!lines.isEmpty() && !ValidateBeforeWrite(lines, message))
        return false;
    if (!isNew && !CheckPeriodOpen(oldPeriod, message))
        return false;
    // Evaluated later by WriteLockedHeader, after it has set the maker in m_header, so the lines
    // are built from the final header. A changed voucher's lines are built after the old ones are
    // deleted.
    auto rows = [&] {
        QList<CKxBatchStatement> statements = VoucherLineInserts(m_header, lines, 1, false, false);
        // Cash-flow lines go to CWBOOKC, which belongs to book 1 alone; for book 2 GetLineTable
        // would put them among the ordinary lines.
        if (m_nBook == 1)
            statements += VoucherLineInserts(m_header, cashFlowLines, 1, false, true);
        return statements + VoucherLineInserts(m_header, storedForm, 0, true, false);
    };
    return WriteLockedHeader(isNew, oldPeriod, oldNumber, message, rows);
}

bool CLedgerBookContext::DeleteVoucher(const QString* unit, const QString& period, const QString& number,
                                       bool propagate, QString* message, const QString& right)
{
    if (!RequireRight(m_nBook, right, message))
        return false;
    // The base class knows nothing of the right, so callers that have to respect it come through
    // here.
    return DeleteUnreviewedVoucher(unit, period, number, propagate, message);
}

bool CLedgerBookContext::DeleteVouchers(const QList<CVoucherHeader>& vouchers, bool propagate, QStringList* refusals,
                                        QString* message, const QString& right)
{
    if (!RequireRight(m_nBook, right, message)) {
        // The reason is repeated for each voucher, so a caller that shows only the refusals has it
        // too. `message` must not be null here.
        refusals->fill(*message, vouchers.size());
        return false;
    }
    return DeleteUnreviewedVouchers(vouchers, propagate, refusals, message);
}

// ----- Validation --------------------------------------------------------------------------------

bool CLedgerBookContext::ListUnbalancedVouchers(const QString& period, QSet<QString>* keys)
{
    // Each key is unit, period and number joined by tabs; callers have to build theirs in the same
    // way to look one up.
    keys->clear();
    if (m_nBook != 1)
        return true;
    // More than four characters are one month, four are a whole year.
    QVariantList params{period.size() > 4 ? period : period.left(4)};
    QString scope = period.size() > 4 ? QStringLiteral("TT=?") : QStringLiteral("Left(TT,4)=?");
    // A year of four digits as a range of periods, which the period index serves.
    const int year = period.size() == 4 ? TextToInt(period) : 0;
    // Period texts sort by time, so "2024" becomes TT>='2024' And TT<'2025', and "202403" lies
    // between. The year 9999 keeps the other form, because "10000" would sort before it.
    if (year >= 1000 && year < 9999 && QString::number(year) == period) {
        scope = QStringLiteral("TT>=? And TT<?");
        params = {period, QString::number(year + 1)};
    }
    QStringList lists[3];
    bool ok = true;
    // Grouped in the index's order: the sort then meets its rows nearly in order.
    const int n = m_db->QueryStringColumns(
        QStringLiteral("Select rtrim(HDO),rtrim(TT),rtrim(CER) From ") + m_strLines + QStringLiteral(" Where ") + scope
            + QStringLiteral(" And CER<>'' And jc='0' Group By TT,CER,HDO Having Abs(Sum(F*MY))>0.001"),
        QString(), BoundValues(params), lists, 3, &ok);
    // F is 1 for debit and -1 for credit, so the sum over a balanced voucher is zero within the
    // limit of 0.001.
    for (int r = 0; r < n; ++r)
        keys->insert(lists[0].at(r) + u'\t' + lists[1].at(r) + u'\t' + lists[2].at(r));
    return ok;
}

bool CLedgerBookContext::ValidateBeforeWrite(const QList<CVoucherLine>& lines, QString* message)
{
    // The validation works on m_lines, so the given lines are put there for its duration; the
    // former ones return before either result.
    const QList<CVoucherLine> kept = m_lines;
    m_lines = lines;
    QString reason;
    // The balance is the first test after those of the single lines, so a draft let through below
    // has passed all of them. The draft rule recognises that refusal by its full text, so the
    // wording here and in ValidateVoucher has to stay the same.
    bool valid = ValidateVoucher(true, &reason);
    // The voucher window may keep an unbalanced draft, which review then refuses.
    valid = valid || (m_bUnbalancedDraft && reason == MessagePrefix() + QStringLiteral("借贷不平！"));
    // The category's account restrictions bind every caller, not only the voucher window.
    if (valid && m_nBook == 1 && !m_header.GetClassCode().isEmpty()) {
        CVoucherCategory category;
        const int found = CVoucherCategory::LoadByCode(m_db, m_header.GetClassCode(), &category);
        if (found < 0) {
            reason = m_db->LastError();
            valid = false;
        } else if (found > 0) {
            valid = CheckVoucherClassRules(category, &reason);
        }
    }
    m_lines = kept;
    if (valid)
        return true;
    if (message)
        *message = reason;
    return false;
}

// What ReviewVouchers reads ahead for all its vouchers, by unit: the accounts, each with whether
// it has sub-accounts, and the state bits of the auxiliary items. ValidateVoucher uses it instead
// of reading for each voucher.
struct CLedgerBookContext::CValidationReads {
    QHash<QString, QHash<QString, QPair<CCwPrj, bool>>> accounts;
    QHash<QString, QHash<QString, int>> items;
};

// Works on m_header and m_lines and stops at the first fault. The lines are tested one by one
// against accounts and auxiliary items, the balance at the end. Without `full`, empty summaries,
// zero amounts and the balance are let pass.
bool CLedgerBookContext::ValidateVoucher(bool full, QString* message)
{
    // Book 2 has no debit and credit balance, so it gets only the tests of accounts and items.
    if (m_nBook == 2)
        full = false;
    const QString word = DocumentWord();
    const QString prefix = MessagePrefix();
    auto fail = [&](const QString& text) {
        if (message)
            *message = text;
        return false;
    };
    if (m_lines.isEmpty())
        return fail(prefix + QStringLiteral("为空") + word + QStringLiteral("！"));
    const QString unit = m_header.HDO;
    double balance = 0;
    int debits = 0;
    int credits = 0;
    // Accounts are looked up once per code: a generated voucher may carry thousands of detail
    // lines of one account. State 0 usable, 1 has sub-items, 2 missing.
    QSet<QString> mainAccounts;
    for (const CVoucherLine& line : m_lines) {
        // Every account with detail lines needs a line without auxiliary codes as its main line;
        // the set answers that without a search for each detail.
        if (!line.HasAuxiliaryCodes())
            mainAccounts.insert(line.KNO);
    }
    QHash<QString, int> accountStates;
    QHash<QString, CCwPrj> accounts;
    {
        // Every account of the voucher in one read, with whether it has sub-accounts.
        QStringList codes;
        QSet<QString> listed;
        for (const CVoucherLine& line : m_lines) {
            if (!listed.contains(line.KNO)) {
                listed.insert(line.KNO);
                codes.append(line.KNO);
            }
        }
        QHash<QString, QPair<CCwPrj, bool>> found;
        const QHash<QString, QPair<CCwPrj, bool>>* read = nullptr;
        // Set while a batch is reviewed. If the batch read nothing for this unit, the accounts are
        // read as for a single voucher.
        if (m_pValidationReads) {
            const auto it = m_pValidationReads->accounts.constFind(unit);
            if (it != m_pValidationReads->accounts.constEnd())
                read = &*it;
        }
        if (read) {
            for (const QString& code : std::as_const(codes)) {
                // Codes the batch did not find are left out, as they would be by a read of their
                // own, and are asked for in the loop below.
                const auto it = read->constFind(code);
                if (it != read->constEnd())
                    found.insert(code, *it);
            }
        } else if (!CCwPrj::ReadCodes(m_db, m_nBook, codes, unit, 0, 0, &found)) {
            return fail(m_db->LastError());
        }
        for (const QString& code : std::as_const(codes)) {
            auto it = found.constFind(code);
            if (it == found.constEnd())
                continue; // asked below: a missing code may still head sub-accounts
            // The second member says that the account has sub-accounts, so nothing may be booked
            // on it directly.
            if (it->second) {
                accountStates.insert(code, 1);
            } else {
                accountStates.insert(code, 0);
                accounts.insert(code, it->first);
            }
        }
    }
    // The items are read together the first time one is needed: a generated voucher may name
    // thousands.
    QHash<QString, int> itemStates;
    bool itemsRead = false;
    for (const CVoucherLine& line : m_lines) {
        (line.F > 0 ? debits : credits)++;
        if (full && line.MRY.isEmpty())
            return fail(prefix + QStringLiteral("有空摘要的分录行！"));
        auto known = accountStates.constFind(line.KNO);
        if (known == accountStates.constEnd()) {
            CCwPrj record(m_nBook);
            int state = 0;
            // Sub-accounts are asked first: a code that heads some is reported as not being a
            // leaf, even when it has no record of its own.
            if (record.CountByKey(m_db, m_nBook, line.KNO, CKxTab::MATCH_DESCENDANTS, &unit, 0) > 0)
                state = 1;
            else if (record.LoadByKey(m_db, m_nBook, line.KNO, nullptr, CKxTab::MATCH_KEY, &unit, 0) <= 0)
                state = 2;
            else
                accounts.insert(line.KNO, record);
            known = accountStates.insert(line.KNO, state);
        }
        if (*known == 1)
            return fail(prefix + line.KNO + QStringLiteral("不是末级科目！"));
        if (*known == 2)
            return fail(prefix + line.KNO + QStringLiteral("不存在！"));
        // States 1 and 2 have returned, and state 0 is entered together with its record, so the
        // look-up finds one.
        const CCwPrj& account = *accounts.constFind(line.KNO);
        // Main and detail lines are added alike. Nothing counts twice, since the full test demands
        // a zero main line where there are details: main 0, details 60 and 40 debit, and a credit
        // of 100 give 0.
        balance += line.F * line.MY;
        const bool detail = line.HasAuxiliaryCodes();
        if (detail) {
            const bool hasMain = mainAccounts.contains(line.KNO);
            if (!hasMain)
                return fail(prefix + QStringLiteral("附表记录行") + line.GetKeyText()
                            + QStringLiteral("在主表中找不到对应记录行！"));
        }
        const bool zero = std::fabs(line.MY) <= kAmountZero && IsZero(line.NU) && IsZero(line.WB);
        if (account.GetAuxGroupCount() > 0) {
            if (!detail) {
                // The amounts of an account with auxiliary groups belong on its detail lines.
                if (full && !zero)
                    return fail(prefix + line.KNO + QStringLiteral("的主") + word + QStringLiteral("记录金额非零！"));
                // Done with this main line; going on would refuse it below for its zero amount.
                continue;
            }
            for (int p = 0; p < 5; ++p) {
                const QString& code = line.K[p];
                // An empty code gives -1, a leading digit its value and anything else -2, which
                // keeps a malformed code from passing as an empty position. The result has to
                // equal the account's group at the same position.
                const int group = code.isEmpty() ? -1 : (code.at(0).isDigit() ? code.at(0).digitValue() : -2);
                if (group != account.GetAuxGroup(p)) {
                    return fail(m_nBook == 2 ? prefix + QStringLiteral("主科目的辅助核算项与实际科目不一致！")
                                             : prefix + QStringLiteral("的附表科目与主科目") + line.KNO
                                                   + QStringLiteral("的辅助核算项不一致！"));
                }
                // The position is empty on both sides, so there is no item to look up.
                if (group < 0)
                    continue;
                // Without the group digit, for the messages; the look-up uses the whole code.
                const QString item = code.mid(1);
                if (!itemsRead && m_pValidationReads && m_pValidationReads->items.contains(unit)) {
                    itemsRead = true;
                    itemStates = m_pValidationReads->items.value(unit);
                }
                // Collects the codes of all lines, not just this one, so that a single read serves
                // the rest of the loop.
                if (!itemsRead) {
                    itemsRead = true;
                    QStringList codes;
                    for (const CVoucherLine& other : m_lines) {
                        for (const QString& k : other.K) {
                            if (!k.isEmpty() && k.at(0).isDigit())
                                codes.append(k);
                        }
                    }
                    if (!CCwPrj(-1).LoadKeyStates(m_db, -1, codes, &unit, 0, &itemStates))
                        return fail(m_db->LastError());
                }
                // A code that was not read gives 0, which has neither bit and is refused as
                // missing.
                const int state = itemStates.value(code);
                // Tested before KEY_FOUND for the same reason as with accounts: an item with
                // sub-items is reported as not being a leaf.
                if (state & CKxTab::KEY_HAS_DESCENDANTS)
                    return fail(prefix + (m_nBook == 2 ? QString() : QStringLiteral("附表")) + item
                                + QStringLiteral("不是末级科目！"));
                if (!(state & CKxTab::KEY_FOUND))
                    return fail(prefix + (m_nBook == 2 ? QStringLiteral("科目：") : QStringLiteral("附表科目：")) + item
                                + QStringLiteral("不存在！"));
            }
        } else if (detail) {
            return fail(prefix + line.KNO + QStringLiteral("不是辅助核算科目，但记录中却有辅助科目！"));
        }
        // Reached by detail lines and by accounts without auxiliary groups. A line passes when any
        // of amount, quantity and foreign amount is not zero.
        if (full && zero)
            return fail(prefix + QStringLiteral("科目：") + line.KNO + QStringLiteral("的金额为零！"));
    }
    if (full) {
        // Rounded first: 100.001 - 100 is not above the limit.
        if (std::fabs(RoundDouble(balance, 6)) > kAmountZero)
            return fail(prefix + QStringLiteral("借贷不平！"));
        // A voucher may balance with one side missing, for example with debits of 50 and -50, so
        // both sides are counted separately.
        if (debits == 0)
            return fail(prefix + QStringLiteral("此凭证没有借方分录！"));
        if (credits == 0)
            return fail(prefix + QStringLiteral("此凭证没有贷方分录！"));
    }
    return true;
}

bool CLedgerBookContext::CheckVoucherClassRules(const CVoucherCategory& category, QString* message)
{
    QString local;
    // Lets the text be collected even when the caller wants none, because an empty text is what
    // means success.
    QString& text = message ? *message : local;
    text.clear();
    QString found[6];
    // The list is separated by semicolons and matches by prefix, so "1001;2202" covers account
    // 100101.
    auto inList = [](const QString& code, const QString& list) {
        for (const QString& c : list.split(u';', Qt::SkipEmptyParts)) {
            if (code.startsWith(c.trimmed()))
                return true;
        }
        return false;
    };
    for (const CVoucherLine& line : m_lines) {
        for (int i = 0; i < 6; ++i) {
            const int side = i / 2; // 0 debit, 1 credit, 2 any
            // Sides 0 and 1 take lines of their own direction, side 2 takes both; whatever is not
            // 1 counts as credit.
            const bool fits = side == 2 || (side == 0 ? line.F == 1 : line.F != 1);
            if (!category.XNO[i].trimmed().isEmpty() && found[i].isEmpty() && fits
                && inList(line.KNO, category.XNO[i]))
                found[i] = line.KNO;
        }
    }
    const QString sides[3] = {QStringLiteral("借方"), QStringLiteral("贷方"), QStringLiteral("凭证")};
    for (int side = 0; side < 3; ++side) {
        // Even entries are forbidden lists, odd ones required. A required list is met by one
        // account out of it, not by all.
        const QString mustNot = category.XNO[side * 2].trimmed();
        const QString must = category.XNO[side * 2 + 1].trimmed();
        if (!mustNot.isEmpty() && !found[side * 2].isEmpty()) {
            // Every broken rule is collected, so one message names them all.
            if (!text.isEmpty())
                text += QStringLiteral("、");
            text += sides[side] + QStringLiteral("必无科目：") + mustNot + QStringLiteral("，但此凭证却有：")
                    + found[side * 2] + QStringLiteral("科目");
        }
        if (!must.isEmpty() && found[side * 2 + 1].isEmpty()) {
            if (!text.isEmpty())
                text += QStringLiteral("、");
            text += sides[side] + QStringLiteral("必有科目：") + must + QStringLiteral("，但此凭证没有");
        }
    }
    if (text.isEmpty())
        return true;
    text = QStringLiteral("此凭证与") + category.CNO.trimmed() + QStringLiteral("字类凭证的科目限制相违背：\n") + text
           + QStringLiteral("！");
    return false;
}

// ----- Review --------------------------------------------------------------------------------------

namespace {

bool ReviewOne(CLedgerBookContext& context, bool cancel, QString* message, const QString* unit,
               const QString& period, const QString& number)
{
    CVoucherHeader key;
    key.HDO = unit ? *unit : GetCurrentUnitCode();
    key.TT = period;
    key.CER = number;
    QStringList refusals;
    // FALSE means that the whole call failed and `message` has the reason. Otherwise the reason,
    // if any, is the voucher's refusal, and an empty one means success.
    if (!context.ReviewVouchers({key}, cancel, &refusals, message))
        return false;
    *message = refusals.value(0);
    return message->isEmpty();
}

} // namespace

bool CLedgerBookContext::ReviewVoucher(QString* message, const QString* unit, const QString& period,
                                       const QString& number)
{
    return ReviewOne(*this, false, message, unit, period, number);
}

bool CLedgerBookContext::CancelReview(QString* message, const QString* unit, const QString& period,
                                      const QString& number)
{
    return ReviewOne(*this, true, message, unit, period, number);
}

bool CVoucherBook::LoadBatchHeaders(const QList<CVoucherHeader>& vouchers, QList<CVoucherHeader>* stored,
                                          QList<bool>* found)
{
    *stored = vouchers;
    // `stored` starts as a copy of the keys, so an entry that is not found keeps its key and
    // `found` says which is which.
    found->fill(false, vouchers.size());
    QList<int> all;
    for (int i = 0; i < int(vouchers.size()); ++i)
        all.append(i);
    // Goes by the keys' units. The stored header that replaces a key may be a public one, so later
    // steps have to group again by the stored unit. m_header and m_headers are overwritten.
    const bool walked = ForEachBatchPart(vouchers, all, [&](const QString& unit, const QString& period,
                                                     const QList<int>& part) {
        QVariantList params{period};
        for (int i : part)
            params.append(vouchers.at(i).CER);
        const QString where = QStringLiteral("Where TT=? And CER In (") + Placeholders(part.size()) + u')'
                              + UnitCondition(unit, params);
        bool ok = true;
        // An empty unit sorts first, so the descending order brings the unit's own row before the
        // public one, and the first row of each number is kept below.
        LoadVouchers(where, QStringLiteral("Order By HDO Desc"), params, &ok);
        if (!ok)
            return false;
        // A unit's voucher and a public one may share a number: the unit's own comes first.
        QHash<QString, qsizetype> byNumber;
        for (qsizetype r = 0; r < m_headers.size(); ++r) {
            if (!byNumber.contains(m_headers.at(r).CER))
                byNumber.insert(m_headers.at(r).CER, r);
        }
        // Two keys with the same number in one part both get the row.
        for (int i : part) {
            const auto it = byNumber.constFind(vouchers.at(i).CER);
            if (it != byNumber.constEnd()) {
                (*stored)[i] = m_headers.at(*it);
                (*found)[i] = true;
            }
        }
        return true;
    });
    return walked;
}

bool CLedgerBookContext::LoadBatchLines(const QList<CVoucherHeader>& stored, const QList<int>& which,
                                        QList<QList<CVoucherLine>>* lines)
{
    lines->clear();
    // As long as `stored`, so callers use the same positions; vouchers not in `which` have an
    // empty list.
    lines->resize(stored.size());
    const bool walked = ForEachBatchPart(stored, which, [&](const QString& hdo, const QString& period,
                                                     const QList<int>& part) {
        QVariantList params{period};
        QHash<QString, int> position;
        for (int i : part) {
            params.append(stored.at(i).CER);
            // One position for each number within a unit and period, so `which` must not name a
            // voucher twice. ReviewVouchers has removed repeats before it comes here.
            position.insert(stored.at(i).CER, i);
        }
        QString where = QStringLiteral("Where TT=? And CER In (") + Placeholders(part.size())
                        + QStringLiteral(") And jc='0'") + OwnUnitCondition(hdo, params);
        if (m_nBook == 2)
            where += QStringLiteral(" And bz='2'");
        bool ok = true;
        // The order by number and RN keeps the lines of each voucher in their own sequence when
        // they are dealt out.
        LoadVoucherRows(where, QStringLiteral("Order By CER,RN"), false, params, &ok);
        if (!ok)
            return false;
        for (qsizetype r = 0; r < m_lines.size(); ++r) {
            const int i = position.value(m_headers.at(r).CER, -1);
            if (i >= 0)
                (*lines)[i].append(m_lines.at(r));
        }
        return true;
    });
    return walked;
}

bool CLedgerBookContext::MarkBatchReviewed(const QList<CVoucherHeader>& stored, const QList<int>& which,
                                           bool cancel, QString* message)
{
    const QString op = KxContext().GetOperatorCode();
    // MK is '4' on a reviewed voucher and '0' on one that is not, in the directory as well as in
    // the lines.
    const QString mark = cancel ? QStringLiteral("0") : QStringLiteral("4");
    const bool walked = ForEachBatchPart(stored, which, [&](const QString& hdo, const QString& period,
                                                     const QList<int>& part) {
        QStringList numbers;
        for (int i : part)
            numbers.append(stored.at(i).CER);
        const QString in = QStringLiteral(" And CER In (") + Placeholders(part.size()) + u')';
        // The voucher's own rows: a public voucher is marked under whichever unit reviews it.
        QVariantList params;
        QString sql = QStringLiteral("Update ") + m_strDir;
        // Where OPN is bound differs: a review sets it, so it comes first; a cancellation tests it
        // at the end. Each branch therefore fills the values in its own order.
        if (cancel) {
            sql += QStringLiteral(" Set OPN='',MK='0' Where HDO=? And TT=?") + in + QStringLiteral(" And OPN=?");
            params << hdo << period;
            for (const QString& number : numbers)
                params.append(number);
            params.append(op);
        } else {
            sql += QStringLiteral(" Set OPN=?,MK='4' Where HDO=? And TT=?") + in + QStringLiteral(" And OPN=''");
            params << op << hdo << period;
            for (const QString& number : numbers)
                params.append(number);
        }
        if (!m_db->Execute(sql, QString(), BoundValues(params), 128, true)) {
            *message = m_db->LastError();
            return false;
        }
        // Rows whose reviewer changed since the read do not meet the condition, so a smaller count
        // shows them. The whole batch is then given up, not just this part.
        if (m_db->GetRecordsAffected() != part.size()) {
            // Another machine changed a review between the read and the mark.
            const QString state = cancel ? QStringLiteral("没有被复核！不必取消它的复核！") : QStringLiteral("已经被复核！");
            *message = part.size() == 1 ? DocumentWord() + QStringLiteral("：") + period + u'_' + numbers.first()
                                              + u'\n' + state
                                        : QStringLiteral("所选择") + DocumentWord() + QStringLiteral("的复核状态已被改变，")
                                              + QStringLiteral("没有") + (cancel ? QStringLiteral("取消") : QString())
                                              + QStringLiteral("复核任何") + DocumentWord() + QStringLiteral("！");
            return false;
        }
        // The lines carry the mark too, in book 1 also those of the cash-flow table.
        for (int cash = 0; cash < (m_nBook == 1 ? 2 : 1); ++cash) {
            QVariantList lineParams{hdo, period};
            for (const QString& number : numbers)
                lineParams.append(number);
            QString lineSql = QStringLiteral("Update ") + GetLineTable(cash == 1) + QStringLiteral(" Set MK='")
                              + mark + QStringLiteral("' Where HDO=? And TT=?") + in;
            if (m_nBook == 2)
                lineSql += QStringLiteral(" And bz='2'");
            if (!m_db->Execute(lineSql, QString(), BoundValues(lineParams), 128, true)) {
                *message = m_db->LastError();
                return false;
            }
        }
        // Other modules' rows keep the reviewer and the mark in separate registrations, so two
        // updates are needed; a cancellation empties the reviewer.
        if (!PropagateValue(QStringLiteral("CERDIR_UPDATE_OPNO_%1").arg(m_nBook), cancel ? QString() : op, hdo,
                            period, numbers)
            || !PropagateValue(QStringLiteral("CERDIR_UPDATE_MK_%1").arg(m_nBook), mark, hdo, period, numbers)) {
            *message = m_db->LastError();
            return false;
        }
        return true;
    });
    return walked;
}

// Reviews the vouchers, or takes their review back, in one transaction. Each is first tested
// against its stored header, then, for a review, validated as a whole. Refused ones keep their
// reason while the others go on; a failure marks none and fills every refusal.
bool CLedgerBookContext::ReviewVouchers(const QList<CVoucherHeader>& vouchers, bool cancel, QStringList* refusals,
                                        QString* message, const std::function<void()>& step)
{
    refusals->clear();
    message->clear();
    auto fail = [&](const QString& text) {
        *message = text;
        refusals->fill(text, vouchers.size());
        return false;
    };
    if (!RequireRight(m_nBook, QStringLiteral("13"), message))
        return fail(*message);
    refusals->fill(QString(), vouchers.size());
    if (vouchers.isEmpty())
        return true;
    const QString op = KxContext().GetOperatorCode();
    CKxTransaction tx(m_db);
    // The save lock: a review never overlaps a save of the lines it validates.
    if (!tx.IsActive() || !LockBookForSave())
        return fail(m_db->LastError());
    QList<CVoucherHeader> stored;
    QList<bool> found;
    if (!LoadBatchHeaders(vouchers, &stored, &found))
        return fail(m_db->LastError());
    bool paramRead = true;
    // Parameter 1 of the book says whether makers may review their own vouchers. A cancellation
    // does not depend on it, so it is not read then.
    const bool makerMayReview = cancel || ReadLedgerParam(m_nBook, 1, m_db, &paramRead) != 0;
    if (!paramRead)
        return fail(m_db->LastError());
    // -2 means not read yet, since ReadClosedMonth uses -1 for a failure and 0 is an ordinary
    // value.
    int closedMonth = -2; // read once, when a voucher of the open year asks for it
    // A voucher named twice (a unit's key and the public one) is seen the second time as the
    // first review left it.
    QSet<QString> taken;
    QList<int> passing;
    for (int i = 0; i < int(vouchers.size()); ++i) {
        const CVoucherHeader& h = stored.at(i);
        // MessagePrefix reads m_header. The period and number are those asked for, so the messages
        // name the voucher as the caller did.
        m_header = h;
        m_header.TT = vouchers.at(i).TT;
        m_header.CER = vouchers.at(i).CER;
        const QString prefix = MessagePrefix();
        // Made from the stored header, so two keys that lead to the same row are recognised as
        // one.
        const QString key = h.HDO + u'\t' + h.TT + u'\t' + h.CER;
        const bool again = found.at(i) && taken.contains(key);
        QString& refusal = (*refusals)[i];
        if (!found.at(i)) {
            refusal = prefix + QStringLiteral("不存在！");
        } else if (!cancel) {
            if (!makerMayReview && op == h.OPP)
                refusal = prefix + QStringLiteral("操作员与复核员相同！");
            else if (!h.OPN.isEmpty() || again)
                refusal = prefix + QStringLiteral("已经被复核！");
        } else if (h.OPN.isEmpty() || again) {
            refusal = prefix + QStringLiteral("没有被复核！不必取消它的复核！");
        } else if (h.OPN != op) {
            refusal = prefix + QStringLiteral("非您复核的") + DocumentWord() + QStringLiteral("，不能取消它的复核！");
        } else if (TextToInt(h.TT.left(4)) == GetAppEnvironment().m_nPY) {
            if (closedMonth == -2) {
                QString reason;
                closedMonth = ReadClosedMonth(&reason);
                if (closedMonth < 0)
                    return fail(reason);
            }
            // Adding 100 gives two digits for the comparison as text: closed month 3 becomes 103
            // and then "03", so a voucher of "03" is refused and one of "04" may be changed.
            if (QString::number(closedMonth + 100).right(2) >= h.TT.mid(4))
                refusal = prefix + QStringLiteral("已被月结，不能取消它的复核！");
        }
        if (refusal.isEmpty()) {
            taken.insert(key);
            passing.append(i);
        }
        // Called once for each voucher, refused or not, so a progress display reaches the full
        // count.
        if (step)
            step();
    }
    if (!cancel && !passing.isEmpty()) {
        // Each voucher validated as a whole, its lines and accounts read with the others'.
        QList<QList<CVoucherLine>> lines;
        if (!LoadBatchLines(stored, passing, &lines))
            return fail(m_db->LastError());
        CValidationReads reads;
        QHash<QString, QStringList> codes;
        QHash<QString, QStringList> items;
        // One set serves both kinds: accounts are entered with one tab after the unit, items with
        // two, so an account and an item of the same text do not hide each other.
        QSet<QString> listed;
        for (int i : std::as_const(passing)) {
            const QString& unit = stored.at(i).HDO;
            for (const CVoucherLine& line : std::as_const(lines.at(i))) {
                if (!listed.contains(unit + u'\t' + line.KNO)) {
                    listed.insert(unit + u'\t' + line.KNO);
                    codes[unit].append(line.KNO);
                }
                for (const QString& k : line.K) {
                    if (!k.isEmpty() && k.at(0).isDigit() && !listed.contains(unit + QStringLiteral("\t\t") + k)) {
                        listed.insert(unit + QStringLiteral("\t\t") + k);
                        items[unit].append(k);
                    }
                }
            }
        }
        // One read for each unit instead of one for each voucher; the results go where
        // ValidateVoucher looks for them.
        for (auto it = codes.constBegin(); it != codes.constEnd(); ++it) {
            if (!CCwPrj::ReadCodes(m_db, m_nBook, it.value(), it.key(), 0, 0, &reads.accounts[it.key()]))
                return fail(m_db->LastError());
        }
        for (auto it = items.constBegin(); it != items.constEnd(); ++it) {
            if (!CCwPrj(-1).LoadKeyStates(m_db, -1, it.value(), &it.key(), 0, &reads.items[it.key()]))
                return fail(m_db->LastError());
        }
        // Points to a local object, so it has to be reset before this block ends. No return stands
        // between the two assignments.
        m_pValidationReads = &reads;
        QList<int> valid;
        for (int i : std::as_const(passing)) {
            m_header = stored.at(i);
            m_lines = lines.at(i);
            // A refusal goes straight to the voucher's entry. The validation expects the voucher
            // in m_header and m_lines, which are therefore overwritten.
            if (ValidateVoucher(true, &(*refusals)[i]))
                valid.append(i);
        }
        m_pValidationReads = nullptr;
        passing = valid;
    }
    // Nothing is marked when every voucher was refused; the commit below then has nothing to
    // store.
    if (!passing.isEmpty() && !MarkBatchReviewed(stored, passing, cancel, message))
        return fail(*message);
    if (!tx.Commit())
        return fail(m_db->LastError());
    return true;
}

// ----- What the ledger core asks -------------------------------------------------------------------

QString CLedgerBookContext::BuildAccountWhere(const QString& code, const QStringList& aux, const QString& unit)
{
    // The values stand in the text as literals, because the caller gets a condition without a list
    // of values to bind.
    QString where = QStringLiteral(" Where KNO=") + KxSqlLiteral(code, m_db);
    for (int i = 0; i < aux.size() && i < 5; ++i) {
        // An empty auxiliary code sets no condition, so the result then covers all items at that
        // position.
        if (!aux.at(i).isEmpty())
            where += QStringLiteral(" And K") + QString::number(i) + u'=' + KxSqlLiteral(aux.at(i), m_db);
    }
    where += AppendUnitTreeCondition(2, &unit);
    return where;
}

bool CLedgerBookContext::SaveYearBeginBalance(const QString& unit, const QString& code, const QStringList& aux,
                                              int direction, double amount, double quantity, double foreignAmount)
{
    // One row per account and auxiliary combination of the unit, replaced in one transaction.
    CKxTransaction tx(m_db);
    // An opening row is found by unit, account and all five auxiliary positions. A position
    // missing from `aux` is compared with the empty text, unlike in BuildAccountWhere, so the row
    // without items is not confused with those that have some.
    QVariantList params{unit, code};
    QString sql = QStringLiteral("Delete From ") + m_strLines + QStringLiteral(" Where ye='0' And jc='0' And HDO=? And KNO=?");
    for (int i = 0; i < 5; ++i) {
        sql += QStringLiteral(" And K") + QString::number(i) + QStringLiteral("=?");
        params.append(aux.value(i));
    }
    if (!tx.IsActive() || !m_db->Execute(sql, QString(), BoundValues(params), 128, true))
        return false;
    // With all three values zero the old row goes and no new one comes, which is how an opening
    // balance is removed.
    if (!IsZero(amount) || !IsZero(quantity) || !IsZero(foreignAmount)) {
        // The cleared header has no date, period or number, so the row belongs to no voucher. It
        // carries MK 4, the mark of a reviewed one.
        m_header.Clear();
        m_header.HDO = unit;
        m_header.MK = 4;
        m_line.Clear();
        m_line.KNO = code;
        for (int i = 0; i < 5; ++i)
            m_line.K[i] = aux.value(i);
        // A direction of zero counts as debit.
        m_line.F = direction >= 0 ? 1 : -1;
        m_line.MY = amount;
        m_line.NU = quantity;
        m_line.WB = foreignAmount;
        m_line.DZ = 3;
        m_line.OPNO = KxContext().GetOperatorCode();
        // The second argument writes ye '0', which the deletion above looks for; a repeated save
        // thus replaces this row. The line's own YE is not used.
        if (!InsertLine(0, 0, 0, false, 128))
            return false;
    }
    return tx.Commit();
}

bool CLedgerBookContext::ReportUnreviewed(const QString& lastPeriod, QString* message)
{
    QString status;
    QString detail;
    // The short form asks for this object's own book. The long form's result is nonzero when
    // nothing stands in the way, and an empty detail on failure means that the database's error
    // has the reason.
    const bool ok = ReportUnreviewed(nullptr, m_nBook, lastPeriod, QString(), &status, &detail) != 0;
    if (!ok && message)
        *message = detail.isEmpty() ? m_db->LastError() : detail;
    return ok;
}

bool CLedgerBookContext::CheckNumberContinuity(const QString& period, QString* message)
{
    QString status;
    QString detail;
    // Passes the current unit as null, like the other short forms here, and keeps the detail text
    // while the status text is dropped.
    const bool ok = CheckNumberContinuity(nullptr, m_nBook, period, &status, &detail) != 0;
    if (!ok && message)
        *message = detail.isEmpty() ? m_db->LastError() : detail;
    return ok;
}

bool CLedgerBookContext::FindUnbalancedUnits(const QString& period, bool opening, QString* message)
{
    QString status;
    QString detail;
    // The fourth argument chooses the check: 1 for the opening balances, 0 for the period.
    const bool ok = FindUnbalancedUnits(nullptr, period, QString(), opening ? 1 : 0, &status, &detail) != 0;
    if (!ok && message)
        *message = detail;
    return ok;
}

// Has to run before the ledger core asks for a book context: the factory set here is what lets it
// get a CLedgerBookContext through the interface, without naming the class. Each call of the
// factory makes a new object that the caller owns.
void InstallVoucherEngine()
{
    InstallLedgerSums();
    SetLedgerBookContextFactory([](CKxDatabase* db, int book) -> std::unique_ptr<ILedgerBookContext> {
        return std::make_unique<CLedgerBookContext>(db, book);
    });
}

// Where a stock document stands: its place among the documents of its number series, its
// readable description and key texts, its number and its day sequence.

#include "StockDocEngine.h"

#include "InventoryParams.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRecordset.h"
#include "KxText.h"
#include "KxUnitServices.h"

namespace {

QString KeyText(const char* text) { return QString::fromUtf8(text); }

// Bit 1 widens the period compared from the year to the year and month, bit 2 brings in the
// document's key field. A sign of zero reads the same parameter as a negative one.
int SideFlags(int sign) { return GetInventoryParamInt(sign > 0 ? 6 : 7); }

// A parameter value of 2 gives numbers of 6 digits. CheckNumber of the header notes computes the
// same width, and the two must stay equal.
int NumberWidth() { return GetInventoryParamInt(8) + 4; }

// Values of a key text are joined by "_"; a "_" or "\" inside a value is escaped with "\".
QString EscapeKeyField(const QString& value)
{
    QString out;
    for (QChar c : value) {
        // The value A_1 becomes A\_1, which SplitKeyText turns back into A_1 as one field.
        if (c == u'_' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out;
}

// Undoes EscapeKeyField and cuts at the unescaped "_". The list has at least one entry, an empty
// one for an empty text, and a lone "\" at the very end is kept as a plain character.
QStringList SplitKeyText(const QString& text)
{
    QStringList fields{QString()};
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\' && i + 1 < text.size())
            fields.last() += text.at(++i);
        else if (c == u'_')
            fields.append(QString());
        else
            fields.last() += c;
    }
    return fields;
}

QString CurrentUnitOr(const QString* unit) { return unit ? *unit : GetCurrentUnitCode(); }

// Removes every "_" at the end that is not escaped.
QString TrimKeyTail(QString text)
{
    while (text.endsWith(u'_')) {
        // An odd run of "\" before the "_" means the "_" belongs to a value. "A\__" loses its last
        // "_" and stops at "A\_", whose "_" has one "\" before it.
        int slashes = 0;
        for (int i = text.size() - 2; i >= 0 && text.at(i) == u'\\'; --i)
            ++slashes;
        if (slashes % 2)
            break;
        text.chop(1);
    }
    return text;
}

} // namespace

bool IsTextLess(const QString& a, const QString& b);

namespace {

// Writes the short key of a list row, leaving out what the list's filters already fix.
// ParseDocListKey reads the parts back by position under the same filters, so a change to the
// parts or their order here has to be made there too.
QString BuildListKey(const CStockDocEngine& r, int docClass, const QString& yearFilter, const QString& monthFilter,
                     const QString& keyFilter, bool withUnit)
{
    QString text;
    // For TT "202503" the text starts with "202503_" without a year filter, with "03_" when only
    // the year is filtered, and with nothing when both are.
    if (yearFilter.isEmpty() || monthFilter.isEmpty())
        text = (yearFilter.isEmpty() ? r.TT.left(4) : QString()) + r.TT.mid(4) + u'_';
    text += EscapeKeyField(r.DH);
    QString column;
    const QString value = r.GetDocKeyValue(docClass, &column);
    if (!column.isEmpty() && keyFilter.isEmpty())
        text += u'_' + EscapeKeyField(value);
    if (withUnit)
        text += u'_' + EscapeKeyField(r.HDO);
    // Only empty parts at the end are dropped. One in the middle keeps its "_", so the unit after
    // an empty key value is still found in its place.
    return TrimKeyTail(text);
}

} // namespace

// The texts' order as UTF-8 bytes, which is the order of their code points. Where the first
// difference has no surrogate about it that is the order of the UTF-16 units, so the texts are
// only converted then: positions are compared many times a page.
bool IsTextLess(const QString& a, const QString& b)
{
    const qsizetype n = qMin(a.size(), b.size());
    qsizetype i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    // The unit before the difference matters too: two characters can share their high surrogate
    // and differ in the low one. U+1F600 starts with unit D83D, which is below FF5E, yet its code
    // point is above U+FF5E, so comparing units would order them wrongly.
    const bool nearSurrogate = (i > 0 && a[i - 1].isSurrogate()) || (i < a.size() && a[i].isSurrogate())
                               || (i < b.size() && b[i].isSurrogate());
    if (nearSurrogate)
        return a.toUtf8() < b.toUtf8();
    // One text is the start of the other, or both are equal; the shorter comes first, and equal
    // texts give false.
    if (i == n)
        return a.size() < b.size();
    return a[i].unicode() < b[i].unicode();
}

// ----- Position and neighbours --------------------------------------------------------------------

int CStockDocEngine::CompareDocPosition(const CStockDocEngine& o, bool headerOnly) const
{
    // Returns 1 when this document stands after the other, -1 when before, 0 when level. The date
    // decides first, then the day sequence, and the number only where both are equal: on one date
    // RD 2 precedes RD 3 whatever the numbers are. RN separates lines of one document and is
    // ignored with headerOnly.
    if (T != o.T)
        return IsTextLess(o.T, T) ? 1 : -1;
    if (RD != o.RD)
        return RD > o.RD ? 1 : -1;
    if (DH != o.DH)
        return IsTextLess(o.DH, DH) ? 1 : -1;
    if (headerOnly || RN == o.RN)
        return 0;
    return RN > o.RN ? 1 : -1;
}

// Loads the documents of this one's number scope and returns the key text of the next or previous.
// This record need not be among them. At either end the result is an empty text; with nothing
// loaded it is the key of a blank record, which still holds its separators.
QString CStockDocEngine::FindAdjacentDoc(CKxDatabase* db, int docClass, bool forward, QString* message) const
{
    CStockDocEngine scope(*this);
    CStockDocEngineArray rows;
    CStockDocEngine loader;
    if (loader.LoadRecords(db, docClass, true, scope.GetDocNumberScope(docClass, false, 1, db), QStringLiteral("Order By DH"),
                           &rows)
        <= 0)
        return CStockDocEngine().GetDocKeyText(docClass);
    // Reports the end of the series into message, or through KxError when the caller gave none.
    auto atEnd = [&](const char* text) {
        if (message)
            *message = KeyText(text);
        else
            KxError(KeyText(text));
        return QString();
    };
    int c = 0;
    if (forward) {
        for (const CStockDocEngine& row : std::as_const(rows)) {
            c = CompareDocPosition(row, true);
            if (c < 0)
                return row.GetDocKeyText(docClass);
        }
        // Here c still holds the comparison with the last row. Zero means this document is that
        // row; a positive value means it stands beyond it, so the last row is the answer.
        if (c == 0)
            return atEnd("当前单据已经是最后一张单据！");
        return rows.last().GetDocKeyText(docClass);
    }
    for (int i = 0; i < rows.size(); ++i) {
        c = CompareDocPosition(rows[i], true);
        // Rows before this document are passed over. The first that is level with it or after it
        // ends the search, and the row preceding that one is the previous document.
        if (c > 0)
            continue;
        if (i > 0)
            return rows[i - 1].GetDocKeyText(docClass);
        if (c == 0)
            return atEnd("当前单据已经是最前一张单据！");
        // This document stands before the first row without being in the list, so the first row is
        // offered.
        return rows.first().GetDocKeyText(docClass);
    }
    // Each row lies before this document, so the last is its nearest predecessor.
    return rows.last().GetDocKeyText(docClass);
}

// ----- Descriptions and key texts -----------------------------------------------------------------

QString CStockDocEngine::GetDocKeyValue(int docClass, QString* column, QString* label) const
{
    // GetDocKeyField hands out a writable field; only its value is read here.
    const QString* field = const_cast<CStockDocEngine*>(this)->GetDocKeyField(docClass, YW, F, column, label);
    return field ? *field : QString();
}

QString CStockDocEngine::DescribeDoc(int docClass, const QString* unit) const
{
    return DescribeDocWithFlags(SideFlags(F), docClass, unit);
}

// Builds the readable text from period, unit, key value and number. A negative YW yields the
// opening balance text alone, before the other fields are looked at.
QString CStockDocEngine::DescribeDocWithFlags(int flags, int docClass, const QString* unit) const
{
    if (YW < 0)
        return KeyText("年初余额");
    QString text = FormatDateText(TT.left(flags & 1 ? 6 : 4));
    // The unit is named only when it differs from the given or current one.
    if (CurrentUnitOr(unit) != HDO)
        text += KeyText("、") + HDO + KeyText("单位");
    if (flags & 2) {
        QString label;
        const QString value = GetDocKeyValue(docClass, nullptr, &label);
        if (!value.isEmpty())
            text += KeyText("、") + value + label;
    }
    text += KeyText("、");
    if (!DH.isEmpty())
        return text + GetBusinessTypeShortName(docClass, YW, F) + DH + KeyText("号单据");
    return text + GetBusinessTypeName(docClass, YW, F) + GetDocClassName(docClass, YW);
}

// Writes the full key, for example 202503_0012_C01_01 for month, number, key value and unit.
// Unlike the list key it keeps empty parts, and the key value's place exists only when the class
// has such a column.
QString CStockDocEngine::GetDocKeyText(int docClass) const
{
    QString column;
    const QString value = GetDocKeyValue(docClass, &column);
    QString text = EscapeKeyField(TT) + u'_' + EscapeKeyField(DH) + u'_';
    if (!column.isEmpty())
        text += EscapeKeyField(value) + u'_';
    return text + EscapeKeyField(HDO);
}

// Reads what GetDocKeyText wrote. YW and F are set first because they select the field that
// receives the key value; parts absent from the text become empty.
void CStockDocEngine::SetKeyFromKeyText(int docClass, int kind, int sign, const QString& key)
{
    YW = kind;
    F = sign;
    const QStringList fields = SplitKeyText(key);
    int n = 0;
    auto next = [&]() { return n < fields.size() ? fields[n++] : QString(); };
    TT = next();
    DH = next();
    if (QString* field = GetDocKeyField(docClass, YW, F, nullptr, nullptr))
        *field = next();
    HDO = next();
}

QString CStockDocEngine::GetDocListKey(int docClass, const QString& yearFilter, const QString& monthFilter,
                                       const QString& keyFilter, const QString* unit) const
{
    // The unit part appears only for a document whose unit is not the given or current one.
    return BuildListKey(*this, docClass, yearFilter, monthFilter, keyFilter, HDO != CurrentUnitOr(unit));
}

QString CStockDocEngine::ShortenDocKeyText(int docClass, int kind, int sign, const QString& yearFilter,
                                           const QString& monthFilter, const QString& keyFilter,
                                           const QString& fullKey) const
{
    CStockDocEngine r;
    r.SetKeyFromKeyText(docClass, kind, sign, fullKey);
    // The unit part is written whenever the list can hold several units' documents.
    return BuildListKey(r, docClass, yearFilter, monthFilter, keyFilter, !CheckCurrentUnitIsLeaf(nullptr));
}

// Rebuilds the full key from a list key by filling the parts that BuildListKey left out from the
// filters and the current unit. It overwrites the key fields of this record while doing so.
QString CStockDocEngine::ParseDocListKey(int docClass, int kind, int sign, const QString& yearFilter,
                                         const QString& monthFilter, const QString& keyFilter, const QString& shortKey)
{
    YW = kind;
    F = sign;
    const QStringList fields = SplitKeyText(shortKey);
    int n = 0;
    auto next = [&]() { return n < fields.size() ? fields[n++] : QString(); };
    TT = yearFilter;
    // With year 2025 and month 03 filtered, TT is "202503" and no part is consumed. With the year
    // alone, the first part "03" completes it.
    if (!yearFilter.isEmpty() && !monthFilter.isEmpty())
        TT += monthFilter;
    else
        TT += next();
    DH = next();
    if (QString* field = GetDocKeyField(docClass, YW, F, nullptr, nullptr))
        *field = keyFilter.isEmpty() ? next() : keyFilter;
    // A leaf unit takes its own code, and a unit part in the text is then not read.
    HDO = CheckCurrentUnitIsLeaf(nullptr) ? GetCurrentUnitCode() : next();
    return GetDocKeyText(docClass);
}

// ----- Numbers ---------------------------------------------------------------------------------------

bool CStockDocEngine::IsSameDocument(const CStockDocEngine& other, int docClass) const
{
    if (F != other.F)
        return false;
    // F is equal on both sides by now, so one set of flags serves both records.
    const int flags = SideFlags(F);
    const int period = flags & 1 ? 6 : 4;
    if (TT.left(period) != other.TT.left(period) || YW != other.YW)
        return false;
    // Without this bit the key values are not compared, and documents differing only there count
    // as the same one.
    if (flags & 2) {
        QString mine, theirs;
        const QString a = GetDocKeyValue(docClass, &mine);
        const QString b = other.GetDocKeyValue(docClass, &theirs);
        if (mine.isEmpty() != theirs.isEmpty() || a != b)
            return false;
    }
    return TT == other.TT && DH == other.DH;
}

// Takes the number after the largest in the scope. On failure it returns false and leaves DH as it
// was; message may be null.
bool CStockDocEngine::AssignNextDocNumber(CKxDatabase* db, int docClass, bool directory, QString* message)
{
    bool ok = true;
    // The maximum is taken over text, so it is the largest number only while the stored numbers
    // are padded alike: as text "9" comes after "10".
    const QString largest = db->QueryStringAndCount(QStringLiteral("max(DH) From ") + GetStockDocTableName(docClass, directory)
                                                        + GetDocNumberScope(docClass, false, 1, db),
                                                    QString(), QVariantList(), nullptr, 255, &ok);
    if (!ok) {
        if (message)
            *message = db->LastError();
        return false;
    }
    // Widened before the addition so that the step past the largest value cannot overflow a 32-bit
    // long.
    const qint64 next = qint64(TextToLong(largest.trimmed())) + 1;
    const QString number = QString::number(next);
    if (number.size() > NumberWidth()) {
        if (message)
            *message = FormatString("单号已超出%d位，请在核算参数中加长单号！", NumberWidth());
        return false;
    }
    DH = number.rightJustified(NumberWidth(), u'0');
    return true;
}

// Fills the lowest gap in the scope, where AssignNextDocNumber continues after the end. DH is
// likewise changed only on success.
bool CStockDocEngine::AssignFirstFreeDocNumber(CKxDatabase* db, int docClass, bool directory, QString* message)
{
    QStringList numbers[1];
    bool ok = true;
    db->QueryStringColumns(QStringLiteral("Select distinct rtrim(DH) From ") + GetStockDocTableName(docClass, directory)
                               + GetDocNumberScope(docClass, false, 1, db) + QStringLiteral(" Order By 1"),
                           QString(), QVariantList(), numbers, 1, &ok);
    if (!ok) {
        if (message)
            *message = db->LastError();
        return false;
    }
    int i = 0;
    // Number i+1 is expected at index i, so the walk ends at the first gap: 0001, 0002, 0004 stops
    // at index 2 and gives 3. This needs the sorted, distinct list, since a repeated 0001 would
    // end it too early.
    while (i < numbers[0].size() && TextToLong(numbers[0][i]) == i + 1)
        ++i;
    const QString number = QString::number(i + 1);
    if (number.size() > NumberWidth()) {
        if (message)
            *message = FormatString("单号已超出%d位，请在核算参数中加长单号！", NumberWidth());
        return false;
    }
    DH = number.rightJustified(NumberWidth(), u'0');
    return true;
}

// Returns 0 when the number is refused, 1 when it is acceptable and 2 when it is usable but leaves
// a gap before it. A caller testing for plain truth would not notice the 2.
int CStockDocEngine::CheckDocNumber(CKxDatabase* db, int docClass, bool directory, bool isNew,
                                    const CStockDocEngine& old, QString* message) const
{
    CStockDocEngine self(*this);
    // One query fetches the row count, how many numbers are smaller, how many are equal, the
    // latest date among the smaller and the earliest among the larger. The ' ' and 'a' stand for
    // no such document and are sorted out below.
    QString sql = QStringLiteral("Select Count(*),sum(case when DH<? then 1 else 0 end),"
                                 "sum(case when DH=? then 1 else 0 end),max(case when DH<? then T else ' ' end),"
                                 "min(case when DH>? then T else 'a' end) From ")
                  + GetStockDocTableName(docClass, directory) + self.GetDocNumberScope(docClass, false, 1, db);
    if (!isNew) {
        CStockDocEngine stored(old);
        // Leaves the stored form of the edited document out of the counts; otherwise it would be
        // found as a duplicate of itself.
        sql += QStringLiteral(" And Not(") + stored.GetDocNumberScope(docClass, true, 0, db) + u')';
    }
    CKxRecordset rs(3, 0, 2, db);
    if (!rs.Open(sql, QString(), {DH, DH, DH, DH}) || rs.IsEOF()) {
        if (message)
            *message = KeyText("执行单号检测错误！");
        return 0;
    }
    const int count = rs.GetInt(0);
    const int smaller = rs.GetInt(1);
    // Over an empty scope the sums are NULL, so duplicates and dates are tested only from one row
    // on.
    if (count >= 1) {
        if (rs.GetInt(2) > 0) {
            if (message)
                *message = KeyText("单号重复！");
            return 0;
        }
        if (GetInventoryParamInt(9) != 0) {
            const QString before = rs.GetString(0).trimmed();
            const QString after = rs.GetString(1).trimmed();
            QString bound, side;
            // Dates may not run against the numbers. If a smaller number is dated March 10, a date
            // of March 8 is refused with March 10 as the bound, while March 10 itself passes.
            if (!before.isEmpty() && IsTextLess(T, before)) {
                bound = before;
                side = KeyText("后");
            } else if (!after.isEmpty() && after != QStringLiteral("a") && IsTextLess(after, T)) {
                bound = after;
                side = KeyText("前");
            }
            if (!bound.isEmpty()) {
                if (message)
                    *message = KeyText("单号顺序与日期先后顺序不一致，若要使用该单号，") + KeyText("请将时间修改到")
                               + FormatDateText(bound) + KeyText("之") + side;
                return 0;
            }
        }
    }
    // Without gaps, number 5 has four smaller ones. With three, 3 + 1 differs from 5 and the
    // warning is appended to whatever message already holds.
    if (TextToLong(DH) != smaller + 1) {
        if (message)
            *message += KeyText("此单号之前的单据号不连续！\n");
        return 2;
    }
    return 1;
}

// Searches both tables of the class across all number scopes. The flag ok is only ever set to
// false, so the caller must start it as true.
int CStockDocEngine::GetMaxDaySequence(CKxDatabase* db, int docClass, const QString& date, bool* ok)
{
    int best = 0;
    for (bool directory : {false, true}) {
        bool read = true;
        const int value = db->QueryIntAndCount(QStringLiteral("max(RD) From ") + GetStockDocTableName(docClass, directory)
                                                   + QStringLiteral(" Where T=?"),
                                               QString(), {date}, nullptr, &read);
        if (!read && ok)
            *ok = false;
        best = qMax(best, value);
    }
    return best;
}

// Sets RD, the place within the day. An edited document keeps its old value where its order is
// unaffected; otherwise it goes before the later numbers of that date when numbers must follow
// dates, or else to the end of the day. After a false return RD must not be used.
bool CStockDocEngine::AssignDaySequence(CKxDatabase* db, int docClass, bool isNew, const CStockDocEngine& old)
{
    const bool ordered = GetInventoryParamInt(9) != 0;
    const QString table = GetStockDocTableName(docClass, true);
    const QString scope = GetDocNumberScope(docClass, false, 1, db);
    bool ok = true;
    if (!isNew) {
        RD = old.RD;
        if (T == old.T) {
            if (DH == old.DH)
                return true;
            if (ordered) {
                // The old and new numbers are sorted so the query covers the open range between
                // them in either direction. Changing 0005 to 0007 keeps RD unless 0006 exists on
                // that date.
                const QString low = IsTextLess(DH, old.DH) ? DH : old.DH;
                const QString high = IsTextLess(DH, old.DH) ? old.DH : DH;
                int between = 0;
                db->QueryIntAndCount(QStringLiteral("0 From ") + table + scope + QStringLiteral(" And T=? And DH>? And DH<?"),
                                     QString(), {T, low, high}, &between, &ok);
                if (!ok)
                    return false;
                if (between == 0)
                    return true;
            }
        }
    }
    if (ordered) {
        const int later = db->QueryIntAndCount(QStringLiteral("min(RD) From ") + table + scope
                                                   + QStringLiteral(" And T=? And DH>?"),
                                               QString(), {T, DH}, nullptr, &ok);
        if (!ok)
            return false;
        // Sharing the RD of a later number is enough, because CompareDocPosition settles equal RD
        // by DH and so puts the smaller number first.
        if (later > 0) {
            RD = later;
            return true;
        }
    }
    RD = GetMaxDaySequence(db, docClass, T, &ok) + 1;
    return ok;
}

// The classification and value kinds every fixed-asset window, report and formula numbers
// alike, small text helpers over them, and the current state of one asset.

#include "GdBusinessRecord.h"

#include "Gd.h"
#include "GdBis.h"
#include "GdFun.h"
#include "GdGb.h"
#include "GdLb.h"
#include "GdUs.h"
#include "KxDep.h"
#include "KxTabArray.h"

namespace {

// The position in this table is the class kind, in the same order as the cases of
// GetGdItemTableClass: 2 is BULD here and CGdBis(0) there. Inserting or moving a row renumbers the
// kinds. The last row has no member and letter 0.
const struct {
    const char* column;
    char letter;
    QString CGdBusinessRecord::*member;
} kClassKinds[] = {
    {"LB", 'L', &CGdBusinessRecord::LB},     {"GB", 'G', &CGdBusinessRecord::GB},
    {"BULD", 'Q', &CGdBusinessRecord::BULD}, {"DEP", 'B', &CGdBusinessRecord::DEP},
    {"FUN", 'Y', &CGdBusinessRecord::FUN},   {"US", 'Z', &CGdBusinessRecord::US},
    {"REMV", 'T', &CGdBusinessRecord::REMV}, {"KNO", 0, nullptr},
};
constexpr int kClassKindCount = int(sizeof(kClassKinds) / sizeof(kClassKinds[0]));

// ValueKindFromName and GetValueByName recognise these by first character alone, so the first
// characters must stay distinct.
const char* const kValueKinds[] = {"数量", "原值", "折旧", "净值"};

} // namespace

// Returns a new table object owned by the caller, or null for a kind outside 0 to 7. The variant
// is 0 except for kinds 3 (21) and 6 (1).
std::unique_ptr<CKxTab> GetGdItemTableClass(int kind, int* variant)
{
    if (variant)
        *variant = 0;
    switch (kind) {
    case 0:
        return std::make_unique<CGdLb>();
    case 1:
        return std::make_unique<CGdGb>();
    case 2:
        return std::make_unique<CGdBis>(0);
    case 3: {
        auto dep = std::make_unique<CKxDep>();
        dep->m_nVariant = 21;
        if (variant)
            *variant = 21;
        return dep;
    }
    case 4:
        return std::make_unique<CGdFun>();
    case 5:
        return std::make_unique<CGdUs>();
    case 6:
        if (variant)
            *variant = 1;
        return std::make_unique<CGdBis>(1);
    case 7:
        return std::make_unique<CGd>();
    default:
        return nullptr;
    }
}

// Hands out a pointer into this record, so writing through it changes the record and it must not
// outlive it. Null for KNO and for kinds out of range.
QString* CGdBusinessRecord::GetClassField(int kind)
{
    if (kind < 0 || kind >= kClassKindCount || !kClassKinds[kind].member)
        return nullptr;
    return &(this->*kClassKinds[kind].member);
}

// An out-of-range kind falls back to the last row, KNO, where the letter lookup gives 0.
QString CGdBusinessRecord::GetClassColumnName(int kind)
{
    if (kind < 0 || kind >= kClassKindCount)
        kind = kClassKindCount - 1;
    return QLatin1String(kClassKinds[kind].column);
}

char CGdBusinessRecord::GetClassLetter(int kind)
{
    return kind >= 0 && kind < kClassKindCount ? kClassKinds[kind].letter : 0;
}

int CGdBusinessRecord::ClassKindFromLetter(char letter)
{
    for (int k = 0; k < kClassKindCount; ++k)
        if (kClassKinds[k].letter == letter)
            return k;
    return -1;
}

QString CGdBusinessRecord::GetValueKindName(int kind)
{
    return kind >= 0 && kind < 4 ? QString::fromUtf8(kValueKinds[kind]) : QString();
}

// Empty or unrecognised text counts as kind 1, 原值.
int CGdBusinessRecord::ValueKindFromName(const QString& text)
{
    if (!text.isEmpty())
        for (int k = 0; k < 4; ++k)
            if (QString::fromUtf8(kValueKinds[k]).at(0) == text.at(0))
                return k;
    return 1;
}

// Same first-character match as ValueKindFromName, but text that matches nothing yields 0 rather
// than the value of kind 1.
double CGdBusinessRecord::GetValueByName(const QString& text) const
{
    const double values[] = {NU, MY0, MY1, MY0 - MY1};
    if (!text.isEmpty())
        for (int k = 0; k < 4; ++k)
            if (QString::fromUtf8(kValueKinds[k]).at(0) == text.at(0))
                return values[k];
    return 0;
}

// Cuts from the first ASCII digit to the next slash or the end: "AB12/3" gives "12", and text
// without a digit gives an empty string.
QString CGdBusinessRecord::TakeCodePart(const QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= u'0' && c <= u'9') {
            const QString rest = text.mid(i);
            const int slash = rest.indexOf(u'/');
            return slash < 0 ? rest : rest.left(slash);
        }
    }
    return QString();
}

// Counts one plus the entries that differ from the first, so A, B, B gives 3; a result above 1
// means the values are not all the same. Unless the list is empty, this whole record is
// overwritten with the first entry.
int CGdBusinessRecord::CountDistinctValues(const CGdBusinessArray& list, QString CGdBusinessRecord::*member)
{
    if (list.isEmpty())
        return 0;
    const QString first = list.first().*member;
    int count = 1;
    for (int i = 1; i < list.size(); ++i)
        if (list[i].*member != first)
            ++count;
    *this = list.first();
    return count;
}

// The count overwrites scratch, which then supplies the first entry's code. The name shown belongs
// to that entry, with ；…… added when others differ.
QString GetShareListText(CGdBusinessRecord& scratch, const CGdBusinessArray& list,
                         QString CGdBusinessRecord::*member, CKxTab& table, const CKxTabArray& records,
                         int matchMode)
{
    const int count = scratch.CountDistinctValues(list, member);
    const QString code = count ? scratch.*member : QString();
    if (!code.isEmpty())
        table.FindInRecords(code, &records, matchMode, nullptr);
    else
        table.ClearValues();
    QString text = table.NameValue();
    if (count > 1)
        text += QStringLiteral("；……");
    return text;
}

bool CGdBusinessRecord::LoadCurrentState(CKxDatabase* db, CGdBusinessArray lines[2], bool* ok)
{
    lines[0].clear();
    lines[1].clear();
    // Unit and asset matched exactly: asset 1 must not sum asset 10's rows.
    const QString unit = HDO, asset = KNO, date = T;
    const QString cond = BuildCondition(db, 1, {{2087, date}, {gdExactUnit, unit}, {gdExactAsset, asset}});
    bool read = false;
    if (Query(db, 4, cond, QString(), nullptr, &read) == 0) {
        if (ok)
            *ok = read;
        return false;
    }
    // The totals are kept aside and put back, so whatever LoadSharesBefore does to this record
    // does not reach the caller.
    const CGdBusinessRecord totals = *this;
    read = LoadSharesBefore(db, false, unit, asset, date, lines);
    *this = totals;
    if (ok)
        *ok = read;
    return read;
}

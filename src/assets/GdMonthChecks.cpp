// The four status checks of a unit's month: numbering, depreciation, review, accounting.

#include "GdBusinessRecord.h"

#include "GdParams.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxNumber.h"
#include "KxPrompt.h"

namespace {

// Puts a failing check's text where the caller wants it; always FALSE.
bool Fail(const QString& text, QString* details)
{
    // With no `details` pointer the text is shown as an error message instead; the constant false
    // lets a check end with a single return.
    if (details)
        *details = text;
    else
        KxError(text);
    return false;
}

// A failed query: the check fails with the database's message.
bool FailRead(CKxDatabase* db, QString* state, QString* details)
{
    // A state word set before the query would read as a result, so it is emptied when the query
    // fails.
    if (state)
        state->clear();
    return Fail(db->LastError(), details);
}

// Both outputs are emptied first, so a check that passes leaves no text from an earlier call.
void Begin(QString* state, QString* details)
{
    if (state)
        state->clear();
    if (details)
        details->clear();
}

void SetState(QString* state, const char* text)
{
    if (state)
        *state = QString::fromUtf8(text);
}

QString UnitCodeName(const QString& unit)
{
    CKxTabArray found;
    // A unit that the lookup does not find is still reported by its bare code, such as (0102), so
    // the failing unit can be identified.
    if (CKxDw().LookupUnit(unit, CKxTab::MATCH_KEY, &found, nullptr) > 0)
        return found[0].GetCodeNameText();
    return u'(' + unit + u')';
}

// "\n(code)name  " for a unit with a code; nothing for the unit without one.
QString UnitLine(const QString& unit)
{
    return unit.isEmpty() ? QString() : u'\n' + UnitCodeName(unit) + QStringLiteral("  ");
}

// The book year is the highest PY in SysTab. Callers must test `ok` before they use the number,
// because a failed query has no valid year to give.
int BookYear(CKxDatabase* db, bool* ok)
{
    return db->QueryInt(QStringLiteral("Select Max(PY) From SysTab"), QString(), QVariantList(), ok);
}

// `where` is put straight after the table name, so it must bring its own Where keyword. Sorting by
// the trimmed code places rows without a unit first.
QStringList Units(CKxDatabase* db, const QString& where, bool* ok)
{
    QStringList units;
    db->QueryStringColumns(QStringLiteral("Select distinct rtrim(HDO) From GdBk0") + where +
                               QStringLiteral(" Order By rtrim(HDO)"),
                           QString(), QVariantList(), &units, 1, ok);
    return units;
}

} // namespace

bool CGdBusinessRecord::CheckUnreviewed(CKxDatabase* db, const QString& unit, const QString& month, QString* state,
                                        QString* details)
{
    Begin(state, details);
    bool ok = true;
    const QString year = QString::number(BookYear(db, &ok));
    if (!ok)
        return FailRead(db, state, details);
    // The same condition serves two steps: code 2012 finds the units for the caller's choice, then
    // gdExactUnit narrows it to one found unit. Both steps must filter alike, or the counts would
    // not fit the list of units.
    const auto condition = [&](const QString& u, int unitCode) {
        return BuildCondition(db, 1, {{2089, year}, {2087, month.left(6)}, {unitCode, u}, {3083}, {81, 1}});
    };
    const QStringList units = Units(db, condition(unit, 2012), &ok);
    if (!ok)
        return FailRead(db, state, details);
    SetState(state, "无");
    if (units.isEmpty())
        return true;
    SetState(state, "有");
    QString text = (month.isEmpty() ? QString() : QStringLiteral("截止本月末")) + QStringLiteral("未复核业务：");
    for (const QString& u : units) {
        // Each found unit counts its own rows only, not those of its sub-units.
        const int n = db->CountRecords(QStringLiteral("GdBk0"), QStringLiteral("DH"), condition(u, gdExactUnit), &ok);
        if (!ok)
            return FailRead(db, state, details);
        if (n > 0)
            text += UnitLine(u) + QStringLiteral("%1笔").arg(n);
    }
    return Fail(text, details);
}

// Takes the units with business up to the month and looks for each one's latest depreciation. The
// state is set ahead of each early return, so the word in place at that moment is the answer: 不提
// when depreciation is off, 未使用 when there is no business.
bool CGdBusinessRecord::CheckDepreciationDone(CKxDatabase* db, const QString& unit, const QString& month,
                                              QString* state, QString* details)
{
    Begin(state, details);
    SetState(state, "不提");
    if (GetFixedAssetParamInt(0, db) == 0)
        return true;
    bool ok = true;
    const QStringList units = Units(db, BuildCondition(db, 1, {{2087, month.left(6)}, {2012, unit}}), &ok);
    if (!ok)
        return FailRead(db, state, details);
    SetState(state, "未使用");
    if (units.isEmpty())
        return true;
    const QString year = QString::number(BookYear(db, &ok));
    if (!ok)
        return FailRead(db, state, details);
    // Dates are compared as text with the bare year: 20240131 sorts after 2024 and is kept,
    // 20231231 sorts before it and is not. The year is bound first because its placeholder comes
    // before those in `where`.
    const auto latest = [&](const QString& where, const QVariantList& params) {
        int count = 0;
        return db->QueryStringAndCount(QStringLiteral("max(T) From GdBk0 Where T>=?") + where, QString(),
                                       QVariantList{year} + params, &count, 255, &ok);
    };
    // Without a month, the month of the latest business in the file becomes the target, taken over
    // the whole file and not only the chosen units. If nothing is dated in the book year or later,
    // there is nothing to depreciate and the check passes.
    QString m = month.left(6);
    if (m.isEmpty()) {
        const QString last = latest(QString(), {});
        if (!ok)
            return FailRead(db, state, details);
        if (last.isEmpty())
            return true;
        m = last.left(6);
    }
    QString text = QStringLiteral("以下单位未提折旧：\n");
    int missing = 0;
    for (const QString& u : units) {
        const QString last = latest(QStringLiteral(" And YW='3' And HDO=?"), {u});
        if (!ok)
            return FailRead(db, state, details);
        // Year and month compare correctly as six-digit text. For target 202403 a last
        // depreciation on 20240331 passes and one on 20240229 does not; a unit never depreciated
        // has an empty date and counts as missing.
        if (!last.isEmpty() && last.left(6) >= m)
            continue;
        ++missing;
        if (u.isEmpty())
            text = QStringLiteral("未提折旧");
        else
            text += UnitCodeName(u) + u'\n';
    }
    if (missing == 0) {
        SetState(state, "已提");
        return true;
    }
    // A single unit reads 未提; with three units, three missing read 都未提 and one missing reads 有未提.
    SetState(state, units.size() == 1 ? "未提" : missing == units.size() ? "都未提" : "有未提");
    // Tests the caller's month, not `m`, so the text speaks of this month only when one was asked
    // for.
    if (!month.isEmpty())
        text = QStringLiteral("本月") + text;
    return Fail(text, details);
}

// Looks for two separate problems in each unit: business without accounting, and business whose
// voucher falls in another year. Both are gathered over the units before the result is decided, so
// one message reports them together.
bool CGdBusinessRecord::CheckAccountingDone(CKxDatabase* db, const QString& unit, const QString& month,
                                            QString* state, QString* details)
{
    Begin(state, details);
    SetState(state, "未连接");
    if (GetFixedAssetParamInt(3, db) == 0)
        return true;
    bool ok = true;
    const QString year = QString::number(BookYear(db, &ok));
    if (!ok)
        return FailRead(db, state, details);
    const QString m = month.left(6);
    const QStringList units =
        Units(db, BuildCondition(db, 1, {{2089, year}, {2087, m}, {2012, unit}, {3083}}), &ok);
    if (!ok)
        return FailRead(db, state, details);
    SetState(state, "无业务");
    if (units.isEmpty())
        return true;
    QString without = QStringLiteral("未作会计处理的业务：");
    QString otherYear = QStringLiteral("虽作会计处理，但业务时间和凭证时间年度不一致的业务：");
    int withoutUnits = 0;
    int otherYearUnits = 0;
    for (const QString& u : units) {
        const QString none = BuildCondition(db, 1, {{2089, year}, {83, 1}, {2087, m}, {gdExactUnit, u}, {3083}});
        const int n = db->CountRecords(QStringLiteral("GdBk0"), QStringLiteral("DH"), none, &ok);
        if (!ok)
            return FailRead(db, state, details);
        if (n > 0) {
            without += UnitLine(u) + QStringLiteral("%1笔").arg(n);
            ++withoutUnits;
        }
        // A business of 20231231 with voucher period 202401 is caught here. Rows with an empty TT
        // are excluded, since their year would also differ and they would be reported as a wrong
        // year as well. The Where is already written, so BuildCondition is called with 2 to
        // continue it.
        const QString differs = QStringLiteral(" Where Left(TT,4)<>'' And Left(T,4)<>Left(TT,4)") +
                                BuildCondition(db, 2, {{2089, year}, {2087, m}, {gdExactUnit, u}, {3083}});
        const int k = db->CountRecords(QStringLiteral("GdBk0"), QStringLiteral("DH"), differs, &ok);
        if (!ok)
            return FailRead(db, state, details);
        if (k > 0) {
            int count = 0;
            // One number is enough to find a case, so the highest DH among the differing rows is
            // quoted as the example, using the same condition as the count.
            const QString example = db->QueryStringAndCount(QStringLiteral("max(DH) From GdBk0") + differs, QString(),
                                                            QVariantList(), &count, 255, &ok);
            if (!ok)
                return FailRead(db, state, details);
            otherYear += UnitLine(u) + QStringLiteral("%1笔，如：№").arg(k) + example.trimmed();
            ++otherYearUnits;
        }
    }
    if (withoutUnits == 0 && otherYearUnits == 0) {
        SetState(state, "已处理");
        return true;
    }
    SetState(state, "有未处理");
    QString text = month.isEmpty() ? QString() : QStringLiteral("截止本月末\n");
    if (withoutUnits > 0)
        text += without;
    // The line break is needed only when both lists are present.
    if (withoutUnits > 0 && otherYearUnits > 0)
        text += u'\n';
    if (otherYearUnits > 0)
        text += otherYear;
    return Fail(text, details);
}

// Business numbers are checked per unit over the year of `month`, not the month alone, because
// each unit's numbering is expected to run from 1 without gaps.
bool CGdBusinessRecord::CheckNumbersContinuous(CKxDatabase* db, const QString& unit, const QString& month,
                                               QString* state, QString* details)
{
    Begin(state, details);
    bool ok = true;
    const auto condition = [&](const QString& u, int unitCode) {
        return BuildCondition(db, 1, {{2085, month.left(4)}, {3083}, {unitCode, u}});
    };
    const QStringList units = Units(db, condition(unit, 2012), &ok);
    if (!ok)
        return FailRead(db, state, details);
    SetState(state, "无业务");
    if (units.isEmpty())
        return true;
    QString text = QStringLiteral("本年度业务号不连续");
    int broken = 0;
    for (const QString& u : units) {
        QStringList numbers;
        // Distinct numbers are needed because several rows can share one business number;
        // duplicates would raise the count and hide or feign a gap.
        db->QueryStringColumns(QStringLiteral("Select distinct rtrim(DH) From GdBk0") + condition(u, gdExactUnit) +
                                   QStringLiteral(" Order By rtrim(DH)"),
                               QString(), QVariantList(), &numbers, 1, &ok);
        if (!ok)
            return FailRead(db, state, details);
        // Without gaps the last number equals how many there are: 0001, 0002, 0003 gives 3 and 3,
        // while 0001, 0002, 0004 gives 4 and 3. The last one is taken in text order, so it is the
        // highest only if the numbers are padded to equal width.
        if (!numbers.isEmpty() && TextToLong(numbers.last()) == numbers.size())
            continue;
        if (!u.isEmpty()) {
            if (broken == 0)
                text += QStringLiteral("的单位：");
            text += UnitLine(u);
        }
        ++broken;
    }
    SetState(state, "连续");
    if (broken == 0)
        return true;
    SetState(state, "不连续");
    return Fail(text, details);
}

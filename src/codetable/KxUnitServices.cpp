/*
 * Builds SQL conditions on a unit column, keeps the application's current unit and checks units
 * and access to them. The current unit is held twice, as a code in the context and as a full
 * record in the tab state. The context's code decides: GetCurrentUnit brings the record into line
 * with it, while SetCurrentUnit and RestoreCurrentUnit write both.
 */
#include "KxUnitServices.h"

#include "KxContext.h"
#include "KxDw.h"
#include "KxPrompt.h"
#include "KxSqlText.h"
#include "KxTabState.h"
#include "KxText.h"

#include <QMetaObject>
#include <QObject>

namespace {

QString PrefixByMode(int mode, const QString& condition)
{
    if (mode == 1)
        return QStringLiteral(" Where ") + condition;
    if (mode == 2)
        return QStringLiteral(" And ") + condition;
    return condition;
}

QString UnitCodeOrCurrent(const QString* unit)
{
    return unit ? *unit : GetCurrentUnitCode();
}

} // namespace

QString AppendUnitCondition(int mode, const QString* unit, const QString& column)
{
    const QString code = UnitCodeOrCurrent(unit);
    QString condition = column + QStringLiteral("=''");
    // For code 0102 and mode 2 this yields " And (HDO='' Or HDO='0102')". The parentheses keep the
    // Or from splitting the caller's other conditions.
    if (!code.isEmpty())
        condition = QStringLiteral("(%1 Or %2=%3)").arg(condition, column, KxSqlLiteral(code));
    return PrefixByMode(mode, condition);
}

QString AppendUnitTreeCondition(int mode, const QString* unit, const QString& column)
{
    const QString code = UnitCodeOrCurrent(unit);
    // Not even the " Where " is returned here, so text appended after it cannot count on a clause
    // having been opened.
    if (code.isEmpty())
        return QString();
    return PrefixByMode(mode, QStringLiteral("(%1 Like %2 Or %1='')").arg(column, KxLikePrefix(code)));
}

QString AppendUnitListCondition(int mode, bool emptyMeansAll, const QString& units, const QString& column)
{
    QStringList list;
    SplitText(units, list, u';');
    if (list.isEmpty()) {
        if (emptyMeansAll)
            return QString();
        return PrefixByMode(mode, QStringLiteral("(%1='')").arg(column));
    }
    QStringList terms;
    // Public rows are not added for a non-empty list, unlike in AppendUnitTreeCondition.
    for (const QString& unit : std::as_const(list))
        terms.append(QStringLiteral("%1 Like %2").arg(column, KxLikePrefix(unit)));
    return PrefixByMode(mode, u'(' + terms.join(QStringLiteral(" Or ")) + u')');
}

QString AppendUnitExactCondition(int mode, const QString* unit, const QString& column)
{
    return PrefixByMode(mode, QStringLiteral("%1=%2").arg(column, KxSqlLiteral(UnitCodeOrCurrent(unit))));
}

QString GetCurrentUnitCode()
{
    return KxContext().GetUnitCode();
}

CKxDw& GetCurrentUnit()
{
    CKxDw& current = KxTabState().CurrentUnit();
    const QString code = KxContext().GetUnitCode();
    if (current.CodeValue() != code) {
        // The context was given a unit directly: take its record from the unit list.
        if (code.isEmpty() || current.LookupUnit(code, CKxTab::MATCH_KEY, nullptr, nullptr) == 0) {
            // An unknown code is still kept in the otherwise empty record; the next call then
            // finds both codes equal and does not search again.
            current.ClearValues();
            current.CodeValue() = code;
        }
    }
    return current;
}

void SetCurrentUnit(const QString& code, bool saveFirst, const CKxTabArray* units)
{
    CKxTabState& state = KxTabState();
    // Goes through GetCurrentUnit, not the raw record, so that a code set directly in the context
    // is resolved before it is saved.
    if (saveFirst)
        state.SavedUnit().CopyValuesFrom(GetCurrentUnit());
    CKxDw& current = state.CurrentUnit();
    if (code.isEmpty() || current.LookupUnit(code, CKxTab::MATCH_KEY, nullptr, units) == 0)
        current.ClearValues();
    // Takes the code from the record, not the argument: after a failed lookup the context gets the
    // cleared code too.
    KxContext().SetUnitCode(current.CodeValue());
}

void RestoreCurrentUnit()
{
    CKxTabState& state = KxTabState();
    // There is a single saved record, so a second save replaces the first and saves cannot be
    // nested.
    state.CurrentUnit().CopyValuesFrom(state.SavedUnit());
    KxContext().SetUnitCode(state.CurrentUnit().CodeValue());
}

bool CheckLeafUnit(const QString& code, QObject* focus)
{
    if (code.isEmpty() && KxTabState().Units().IsEmpty())
        return true;
    CKxDw unit;
    // A leaf is found exactly once by its own code and has no descendants in the unit list.
    if (unit.LookupUnit(code, CKxTab::MATCH_KEY, nullptr, nullptr) == 1
        && unit.LookupUnit(code, CKxTab::MATCH_DESCENDANTS, nullptr, nullptr) == 0)
        return true;
    if (focus) {
        KxMessageBox(QStringLiteral("应选择一个末级单位！"), MB_OK | MB_ICONERROR);
        QMetaObject::invokeMethod(focus, "setFocus");
    }
    return false;
}

bool CheckCurrentUnitIsLeaf(QObject* focus)
{
    return CheckLeafUnit(GetCurrentUnitCode(), focus);
}

bool CheckUnitAccess(const QString& code, bool report)
{
    CKxDw units;
    const int status = units.GetOperatorUnitRights(1, code, QString(), nullptr, nullptr);
    if (report && status != 2) {
        QString which = QStringLiteral("全部单位");
        if (!code.isEmpty()) {
            CKxDw unit;
            // An unknown unit gets its code filled in, so that the message can still name it.
            if (unit.LookupUnit(code, CKxTab::MATCH_KEY, nullptr, nullptr) == 0)
                unit.CodeValue() = code;
            which = unit.GetCodeNameText();
        }
        KxMessageBox(QStringLiteral("当前操作员没有") + which + QStringLiteral("的数据访问权！"), MB_OK | MB_ICONERROR);
    }
    return status == 2;
}

QString DateCodeColumn(const QString& code)
{
    const int n = int(code.size());
    if (n >= 8)
        return QStringLiteral("T");
    if (n == 7)
        return QStringLiteral("Left(T,%1)").arg(7);
    if (n >= 1)
        return QStringLiteral("Left(TT,%1)").arg(n);
    return QString();
}

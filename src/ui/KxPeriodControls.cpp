/*
 * Moves dates between the combo boxes of a window and the text members. Set maps an index to three
 * box numbers and three texts: 0 the single date, 1 the start, 2 the end; filling, reading and
 * checking loop over these sets. Windows may have just some of the boxes, and a set without a year
 * of its own borrows m_strYear. Day lists depend on year and month, so they are filled after both.
 */
#include "KxPeriodControls.h"

#include "KxComboHelpers.h"
#include "KxLayout.h"
#include "KxPrompt.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QWidget>

namespace {

QComboBox* PeriodCombo(QWidget* window, int id)
{
    return qobject_cast<QComboBox*>(KxFindControl(window, id));
}

// Returns false so that CheckSet can report, move the focus and fail in one statement.
bool RefusePeriod(QComboBox* combo, const char* message)
{
    KxError(QString::fromUtf8(message));
    combo->setFocus();
    return false;
}

} // namespace

// The pointers lead into this object, so writing through a set changes the members directly, and a
// set must not outlive the object.
CKxPeriodControls::PeriodSet CKxPeriodControls::Set(int index)
{
    switch (index) {
    case 0: return {2004, 2005, 2006, &m_strYear, &m_strMonth, &m_strDay};
    case 1: return {2007, 2008, 2009, &m_strYear1, &m_strMonth1, &m_strDay1};
    default: return {2010, 2011, 2012, &m_strYear2, &m_strMonth2, &m_strDay2};
    }
}

void CKxPeriodControls::FillSet(QWidget* window, const PeriodSet& set)
{
    FillYearCombo(PeriodCombo(window, set.yearId), *set.year, m_nFirstYear, m_nYearCount, m_bYearOptional);
    FillMonthCombo(PeriodCombo(window, set.monthId), *set.month, 0, m_bMonthOptional);
    // A period whose year box is elsewhere (year 2004 with months 2008 and 2011) takes its
    // days from that year.
    const QString& year = set.year->isEmpty() ? m_strYear : *set.year;
    FillDayCombo(PeriodCombo(window, set.dayId), *set.day, year.toInt(), set.month->toInt(), m_bDayOptional);
}

// A missing box leaves its text as it was. Cutting to four or two characters drops any suffix:
// "03月" would give "03".
void CKxPeriodControls::ReadSet(QWidget* window, const PeriodSet& set)
{
    if (QComboBox* c = PeriodCombo(window, set.yearId))
        *set.year = GetComboSelText(c).left(4).trimmed();
    if (QComboBox* c = PeriodCombo(window, set.monthId))
        *set.month = GetComboSelText(c).left(2).trimmed();
    if (QComboBox* c = PeriodCombo(window, set.dayId))
        *set.day = GetComboSelText(c).left(2).trimmed();
}

void CKxPeriodControls::FillPeriodControls(QWidget* window)
{
    for (int i = 0; i < 3; ++i)
        FillSet(window, Set(i));
    if (auto* range = qobject_cast<QAbstractButton*>(KxFindControl(window, 2013)))
        range->setChecked(m_bRange != 0);
}

void CKxPeriodControls::ConnectPeriodControls(QWidget* window, const std::function<void(int)>& changed)
{
    for (int id = 2004; id <= 2012; ++id) {
        // `activated` answers to the user's choice and not to changes made by code, so refilling a
        // box does not call back. `changed` is copied into the connection, which ends with the
        // window.
        if (QComboBox* combo = PeriodCombo(window, id))
            QObject::connect(combo, &QComboBox::activated, window, [changed, id] { changed(id); });
    }
    if (auto* range = qobject_cast<QAbstractButton*>(KxFindControl(window, 2013)))
        QObject::connect(range, &QAbstractButton::toggled, window, [changed] { changed(2013); });
}

// Set 0 is read first, so m_strYear is already current when the later sets fall back on it; that
// fallback is why a change of 2004 refills their days too.
void CKxPeriodControls::UpdatePeriodTexts(QWidget* window, int id)
{
    if (auto* range = qobject_cast<QAbstractButton*>(KxFindControl(window, 2013)))
        m_bRange = range->isChecked() ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
        const PeriodSet set = Set(i);
        ReadSet(window, set);
        // The days follow the year and month.
        if (id == set.yearId || id == set.monthId || (i > 0 && id == 2004)) {
            const QString& year = set.year->isEmpty() ? m_strYear : *set.year;
            FillDayCombo(PeriodCombo(window, set.dayId), *set.day, year.toInt(), set.month->toInt(), m_bDayOptional);
            // Refilling may change the selected day, for example when 31 was chosen and the month
            // becomes 02, so the text is taken again.
            ReadSet(window, set);
        }
    }
}

bool CKxPeriodControls::CheckSet(QWidget* window, const PeriodSet& set)
{
    QComboBox* year = PeriodCombo(window, set.yearId);
    QComboBox* month = PeriodCombo(window, set.monthId);
    QComboBox* day = PeriodCombo(window, set.dayId);
    if (year && set.year->isEmpty() && !m_bYearOptional)
        return RefusePeriod(year, "未选择年度！");
    if (month && set.month->isEmpty() && !m_bMonthOptional)
        return RefusePeriod(month, "未选择月份！");
    if (day && set.day->isEmpty() && !m_bDayOptional)
        return RefusePeriod(day, "未选择日期！");
    // A year counts as given when the set has one, or when it has no year box and 2004 supplied
    // one. With month box 2008 at "03", no box 2007 and m_strYear "2024", the check passes; with
    // an empty box 2007 the month is refused.
    const bool hasYear = !set.year->isEmpty() || (!year && !m_strYear.isEmpty());
    if (month && !set.month->isEmpty() && !hasYear)
        return RefusePeriod(month, "未选择年度时，不能选择月份！");
    if (day && !set.day->isEmpty() && set.month->isEmpty())
        return RefusePeriod(day, "未选择月份时，不能选择日期！");
    return true;
}

// The check box 2013 is not read here: m_bRange must already be current from UpdatePeriodTexts or
// OnTimeRangeCheck. Without that box the end set is checked like the others.
bool CKxPeriodControls::CheckPeriodControls(QWidget* window)
{
    if (!m_bPeriodGiven)
        return true;
    for (int i = 0; i < 3; ++i)
        ReadSet(window, Set(i));
    const bool hasRangeBox = KxFindControl(window, 2013) != nullptr;
    for (int i = 0; i < 3; ++i) {
        // The end of a period counts only when the period has one.
        if (i == 2 && hasRangeBox && !m_bRange)
            continue;
        if (!CheckSet(window, Set(i)))
            return false;
    }
    return true;
}

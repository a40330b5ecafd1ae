#pragma once
// The standard period controls of dialogs and form views, and the texts they stand for:
// a single date in the year, month and day boxes 2004, 2005, 2006; a period from 2007, 2008,
// 2009 to 2010, 2011, 2012, with the check box 2013 ("至") that gives the period a separate
// end. Texts are four-digit years and two-digit months and days, empty for none.

#include <QString>

#include <functional>

class QComboBox;
class QWidget;

class CKxPeriodControls
{
public:
    virtual ~CKxPeriodControls() = default;

    // Fills the boxes the window has from the texts.
    void FillPeriodControls(QWidget* window);
    // Calls `changed` with the box's number whenever the user changes a period box.
    static void ConnectPeriodControls(QWidget* window, const std::function<void(int)>& changed);
    // After box `id` changed: takes the texts from the boxes and refills the day boxes that
    // depend on the year and month.
    void UpdatePeriodTexts(QWidget* window, int id);
    // Reads the boxes into the texts and refuses an incomplete date: "未选择年度！",
    // "未选择月份！", "未选择日期！" (unless optional), a month without a year, a day without a
    // month; the faulty box takes the focus. Passes at once while no period is given.
    bool CheckPeriodControls(QWidget* window);
    // Check box 1124 ("指定时段") of a query dialog changed: the texts are read and the boxes
    // 2004 to 2013 enabled by it, the end boxes 2011 and 2012 only with "至" (2013) as well.
    void OnTimeRangeCheck(QWidget* window);

    QString m_strYear, m_strMonth, m_strDay;    // 2004, 2005, 2006
    QString m_strYear1, m_strMonth1, m_strDay1; // 2007, 2008, 2009
    QString m_strYear2, m_strMonth2, m_strDay2; // 2010, 2011, 2012
    int m_bRange = 0;       // 2013: the period has a separate end
    int m_bPeriodGiven = 1; // a dialog may bind it to check box 1124
    // An empty first entry in the box, and an empty value accepted by the check.
    bool m_bYearOptional = false;
    bool m_bMonthOptional = false;
    bool m_bDayOptional = true;
    // The years offered: from m_nFirstYear (0: the book's year), m_nYearCount of them.
    int m_nFirstYear = 0;
    int m_nYearCount = 1;

    static bool IsPeriodControl(int id) { return id >= 2004 && id <= 2013; }

private:
    struct PeriodSet
    {
        int yearId, monthId, dayId;
        QString *year, *month, *day;
    };
    PeriodSet Set(int index);
    void FillSet(QWidget* window, const PeriodSet& set);
    void ReadSet(QWidget* window, const PeriodSet& set);
    bool CheckSet(QWidget* window, const PeriodSet& set);
};

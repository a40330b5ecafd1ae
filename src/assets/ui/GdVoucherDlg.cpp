/*
 * Turns the chosen businesses into voucher lines and, after the voucher is written, marks the same
 * businesses with its TT and CER. Both steps go through CGdBusinessRecord.
 */
#include "GdVoucherDlg.h"

#include "GdBusinessRecord.h"

#include "AccountingPeriods.h"
#include "KxUnitServices.h"

CGdVoucherDlg::CGdVoucherDlg(CKxDatabase* db, const QStringList& dates, const QStringList& numbers, QWidget* parent)
    : CVoucherGenDlg(798, 1, db, 0, parent), m_dates(dates), m_numbers(numbers)
{
    // The last list entry sets the date: 20240531 gives month 202405. An empty list leaves
    // m_header.T untouched.
    if (!m_dates.isEmpty())
        m_header.T = CAccountingPeriods(m_pDatabase, CAccountingPeriods::kCalendarType)
                         .GetMonthDateByCode(m_dates.last().left(6), 1);
}

bool CGdVoucherDlg::BuildLines()
{
    return CGdBusinessRecord::MakeVoucherLines(m_pDatabase, GetCurrentUnitCode(), m_header.TT, m_dates, m_numbers,
                                               m_lines, &m_strMessage);
}

bool CGdVoucherDlg::AfterWrite(int lineCount)
{
    return CGdBusinessRecord::MarkVoucher(m_pDatabase, GetCurrentUnitCode(), m_dates, m_numbers, m_header.TT,
                                          m_header.CER, lineCount, &m_strMessage);
}

/*
 * Puts a set of cashier documents through the voucher generation of the base dialog. BuildLines
 * turns the documents in m_docs into voucher lines, and AfterWrite links the same documents to the
 * voucher through two values of its header.
 */
#include "SlipVoucherDlg.h"

#include "KxRights.h"
#include "SlipKind.h"

CSlipVoucherDlg::CSlipVoucherDlg(CKxDatabase* db, const QString& unit, const QStringList& periods,
                                 const QStringList& numbers, int kind, const QList<int>& ways, QWidget* parent)
    : CVoucherGenDlg(798, 1, db, 0, parent), m_unit(unit), m_unitGuard(unit)
{
    m_docs.kind = kind;
    m_docs.ways = ways;
    m_docs.periods = periods;
    m_docs.numbers = numbers;
    // Posting needs two rights at once, one of them chosen by the document kind: kind 3 asks for
    // "55".
    m_bMayPost = HasModuleRight(1, QStringLiteral("12"))
                         && HasModuleRight(kCashierModule, QString::number(49 + 2 * kind))
                     ? 1
                     : 0;
    const QString date = SlipVoucherDefaultDate(db, unit, m_docs);
    if (!date.isEmpty())
        m_header.T = date;
}

CSlipVoucherDlg::~CSlipVoucherDlg() = default;

bool CSlipVoucherDlg::BuildLines()
{
    return BuildSlipVoucherLines(m_pDatabase, m_unit, m_docs, m_lines, m_extraLines, &m_strMessage);
}

bool CSlipVoucherDlg::AfterWrite(int lineCount)
{
    // With no lines written there is no voucher to link to, which counts as success.
    if (lineCount == 0)
        return true;
    if (!LinkSlipVouchers(m_pDatabase, m_unit, m_docs, m_header.TT, m_header.CER)) {
        m_strMessage = m_pDatabase->LastError();
        return false;
    }
    return true;
}

QString CSlipVoucherDlg::GetLockNote() const
{
    return QStringLiteral("生成出纳记账凭证");
}

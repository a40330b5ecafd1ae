/*
 * Prepares a month-end business record before the controls are filled, then on confirmation either
 * runs the month's processing or redates the stored record. OnInitDialog settles m_business first,
 * copies its date and number into the base dialog's fields and lets the base fill the controls
 * from them. It then keeps a copy in m_initial, against which CheckAndSave compares the edited
 * values. m_bEntry chooses between the two paths, m_nBusinessKind between depreciation and
 * workload.
 */
#include "GdMonthEndDlg.h"

#include "GdLb.h"

#include "KxDate.h"
#include "KxEdit.h"
#include "KxLogTask.h"
#include "KxPrompt.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"

#include <QTimer>

CGdMonthEndDlg::CGdMonthEndDlg(CKxDatabase* db, const QString& date, QWidget* parent) : CGdPeriodDlg(db, date, parent)
{
}

bool CGdMonthEndDlg::OnInitDialog()
{
    const bool depreciation = m_nBusinessKind == gdDepreciation;
    static const char* const captions[2][2] = {{"查询本月工作量", "查询本月折旧计提表"},
                                               {"录入本月工作量", "计提本月折旧"}};
    m_strCaption = QString::fromUtf8(captions[m_bEntry ? 1 : 0][depreciation ? 1 : 0]);
    m_business.yw = m_nBusinessKind;
    m_business.HDO = GetCurrentUnitCode();
    const auto cancel = [this](const QString& message) {
        KxMessageBox(message, MB_OK | MB_ICONHAND);
        // The zero timer lets initialisation return before the dialog closes with IDCANCEL; the
        // base initialisation still runs meanwhile.
        QTimer::singleShot(0, this, [this] { done(IDCANCEL); });
        return CGdPeriodDlg::OnInitDialog();
    };
    if (m_bEntry) {
        // The date goes in through T and is read back from T below, so the dialog shows what
        // InitNew leaves there.
        m_business.T = m_strYear + m_strMonth + m_strDay;
        if (!m_business.InitNew(m_pDatabase))
            return cancel(QStringLiteral("所有月份的折旧类业务都已处理完毕！"));
        // Only the first month of a year without month-end businesses may be moved on.
        if (m_business.T.left(6) != MakeYmdText(GetAppEnvironment().m_nPY, 1))
            m_bMonthEnabled = 0;
    } else {
        // Copied first because LoadByNumber works on m_business itself, while the message must
        // still describe what was asked for.
        CGdBusinessRecord wanted = m_business;
        if (m_business.LoadByNumber(m_pDatabase, 0, wanted.HDO, wanted.T, wanted.DH, nullptr) < 1 ||
            m_business.yw != m_nBusinessKind)
            return cancel(wanted.Describe() + QStringLiteral("：不存在！"));
        m_bMonthEnabled = 0;
    }
    // T is laid out as yyyymmdd: 20240331 gives 2024, 03 and 31.
    m_strYear = m_business.T.left(4);
    m_strMonth = m_business.T.mid(4, 2);
    m_strDay = m_business.T.mid(6);
    m_strNumber = m_business.DH;
    m_bShowNumber = 1;
    CGdPeriodDlg::OnInitDialog();
    if (auto* number = Item<CKxEdit>(1095)) {
        number->SetValueSpec(QStringLiteral("STRING DIGIT"), 4, -1);
        // A run numbers each unit's business itself: the number is shown, not typed.
        number->setReadOnly(m_bEntry);
    }
    m_initial = m_business;
    // A business that may not change passes straight on to its table.
    if (!m_bEntry && !(m_business.CheckYear(nullptr) && m_business.CheckOwner(nullptr)))
        QTimer::singleShot(0, this, [this] { OnOK(); });
    return true;
}

// Returns false so that CheckAndSave can hand the refusal straight on after a question was not
// answered with yes.
bool CGdMonthEndDlg::StayAtMonth()
{
    if (QWidget* month = GetDlgItem(2005))
        month->setFocus();
    return false;
}

bool CGdMonthEndDlg::CheckAndSave()
{
    const bool depreciation = m_nBusinessKind == gdDepreciation;
    m_business.T = m_strYear + m_strMonth + m_strDay;
    if (!m_bEntry) {
        m_business.DH = m_strNumber;
        // An unchanged date and number succeed without a database call or a log entry.
        if (m_business.T == m_initial.T && m_business.DH == m_initial.DH)
            return true;
        QString message;
        if (!m_business.RedateMonthEnd(m_pDatabase, m_initial, &message)) {
            KxMessageBox(message, MB_OK | MB_ICONHAND);
            return false;
        }
        CKxLogTask(21, 10, m_strCaption + QStringLiteral("：") + m_initial.Describe() + QStringLiteral("-->") +
                               m_business.Describe());
        return true;
    }
    m_business.HDO = GetCurrentUnitCode();
    // InitNew runs on a copy to find the next month due, leaving the date chosen in m_business.
    CGdBusinessRecord next = m_business;
    if (!next.InitNew(m_pDatabase))
        return false;
    const QString first = MakeYmdText(GetAppEnvironment().m_nPY, 1);
    const QString month = m_business.T.left(6);
    const unsigned question = MB_YESNOCANCEL | MB_ICONQUESTION;
    // In book year 2024, a next month of 202401 with 202403 chosen means that months would be
    // skipped. No and cancel both count as a refusal.
    if (next.T.left(6) == first && month != first &&
        KxMessageBox(FormatDateText(month, QString()) + QStringLiteral("前还未处理折旧类业务，是不是要跳过这几个月？"),
                     question) != IDYES)
        return StayAtMonth();
    if (depreciation && CGdLb::HasWorkloadAssets(m_pDatabase, m_business.HDO)) {
        CGdBusinessRecord last;
        const bool found = CGdBusinessRecord::FindLastOfKind(m_pDatabase, gdWorkload, m_business.HDO, true, nullptr, &last);
        // last.T is read only when a workload business was found; one from another month counts as
        // missing too.
        if ((!found || last.T.left(6) != month) &&
            KxMessageBox(QStringLiteral("本月还未录入工作量，是否继续？"), question) != IDYES)
            return StayAtMonth();
    }
    QString message;
    // A negative count is a failure, zero means there was nothing to process, and a positive count
    // is success.
    const int count = depreciation ? m_business.RunMonthDepreciation(m_pDatabase, &message)
                                   : m_business.CreateWorkloadRows(m_pDatabase, &message);
    // The run has released the lock: messages come after it.
    if (count < 0) {
        if (!message.isEmpty())
            KxMessageBox(message, MB_OK | MB_ICONHAND);
        return false;
    }
    CKxLogTask(21, 10, m_strCaption + QStringLiteral("：") + m_business.Describe());
    if (count > 0)
        return true;
    KxMessageBox(depreciation ? QStringLiteral("没有提到折旧！") : QStringLiteral("不需要录入工作量！"),
                 MB_OK | MB_ICONINFORMATION);
    // An empty depreciation run is still accepted, whereas a workload run without rows is refused
    // after its message.
    return depreciation;
}

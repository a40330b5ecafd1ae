/*
 * Closes the next accounting month or takes back the last closed one, working from a count of
 * closed months read from the database. UpdateButtons reads that count and derives the texts and
 * states of both buttons from it; CloseMonth and CancelMonth then act on the same count. A closing
 * passes the access check, the exclusive hold, the module checks and the questions in turn, and
 * each of them can end it. Afterwards the buttons are set from a fresh read, whether the step
 * succeeded or not.
 */
#include "MonthEndDlg.h"

#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "ModuleBroadcasts.h"
#include "MonthEnd.h"
#include "OperatingEnvironment.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString MedU(const char* text)
{
    return QString::fromUtf8(text);
}

constexpr unsigned kAsk = MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2;

// The database of a kind-0 file is held exclusively from the check on: given back on every exit.
class CSharedAgain
{
public:
    explicit CSharedAgain(CKxDatabase* db) : m_db(db) {}
    ~CSharedAgain()
    {
        // A destructor has no result to hand back, so a failed reopening is reported here.
        // Databases of other kinds are left as they are.
        if (m_db->GetType() == 0 && !m_db->Reopen())
            KxError(m_db->LastError());
    }

private:
    CKxDatabase* m_db;
};

} // namespace

CMonthEndDlg::CMonthEndDlg(CKxDatabase* db, QWidget* parent) : CKxVrkDlg(780, db, parent, 128)
{
    setWindowTitle(MedU("月结"));
    auto* layout = new QHBoxLayout(this);
    auto* notice = new QLabel(this);
    KxSetControlId(notice, 1164);
    notice->setWordWrap(true);
    notice->setMinimumWidth(360);
    layout->addWidget(notice, 1);
    auto* buttons = new QVBoxLayout;
    for (int id : {IDOK, 1180, IDCANCEL}) {
        auto* b = new QPushButton(this);
        KxSetControlId(b, id);
        b->setMinimumWidth(150);
        buttons->addWidget(b);
    }
    Item<QPushButton>(IDOK)->setDefault(true);
    Item<QPushButton>(IDCANCEL)->setText(MedU("&X.退出"));
    buttons->addStretch(1);
    layout->addLayout(buttons);
}

CMonthEndDlg::~CMonthEndDlg() = default;

bool CMonthEndDlg::OnInitDialog()
{
    CKxVrkDlg::OnInitDialog();
    Item<QLabel>(1164)->setText(
        MedU("提示：\r\n\r\n") + MedU("　　月结是一个月账务操作的终结。也就是说月结后，该月和之前的所有账务")
        + MedU("将不能再修改。因此必须慎重对待月结。\r\n") + MedU("　　月结要求当月的所有凭证、单据应复核完毕；凭证、单据号应该是连续的。\r\n")
        + MedU("　　月结从一月份开始，顺序执行。\r\n") + MedU("　　月结前请通知仍在本账套工作的操作员停止操作，退出本账套！"));
    UpdateButtons();
    return true;
}

void CMonthEndDlg::UpdateButtons()
{
    COperatingEnvironment& env = GetAppEnvironment();
    bool ok = false;
    const int mm = ReadClosedMonths(m_pDatabase, &ok);
    if (ok)
        env.m_nMM = mm;
    // What could not be read offers nothing.
    m_nClosedMonths = ok ? mm : -1;
    const bool right = HasModuleRight(0, QStringLiteral("14"));
    auto* close = Item<QPushButton>(IDOK);
    auto* undo = Item<QPushButton>(1180);
    // With 3 closed months, this button offers month 4 and the other one takes back month 3. At 12
    // nothing is left to close, at 0 nothing to undo; after a failed read both buttons stay
    // disabled.
    close->setText(m_nClosedMonths > 11 ? MedU("本年12月份已月结") : FormatString("&E.执行 %d 月份月结", m_nClosedMonths + 1));
    undo->setText(m_nClosedMonths < 1 ? MedU("本年还未月结") : FormatString("&C.取消 %d 月份月结", m_nClosedMonths));
    close->setEnabled(ok && right && m_nClosedMonths < 12);
    undo->setEnabled(ok && right && m_nClosedMonths > 0);
}

// False is returned even after a successful closing, so that accepting does not end the dialog.
// Both buttons are off while the checks and questions run, and UpdateButtons turns the right ones
// on again.
bool CMonthEndDlg::CheckAndSave()
{
    GetDlgItem(IDOK)->setEnabled(false);
    GetDlgItem(1180)->setEnabled(false);
    CloseMonth();
    UpdateButtons();
    return false;
}

bool CMonthEndDlg::OnCommand(int id)
{
    if (id == 1180) {
        CancelMonth();
        return true;
    }
    return CKxVrkDlg::OnCommand(id);
}

bool CMonthEndDlg::CloseMonth()
{
    if (m_nClosedMonths < 0 || !CheckUnitAccess(QString(), true))
        return false;
    // No unit stays selected while the month is closed.
    SetCurrentUnit(QString());
    CKxBusyCursor busy;
    COperatingEnvironment& env = GetAppEnvironment();
    // Four digits of the year and two of the month to be closed: 2024 with 3 closed months gives
    // "202404".
    const QString period = ZeroPadInt(env.m_nPY, 4) + ZeroPadInt(m_nClosedMonths + 1, 2);
    if (!m_pDatabase->CheckExclusive(true))
        return false;
    // Created only once the exclusive hold was granted. It ends with this method, so the database
    // has been reopened before CheckAndSave lets UpdateButtons read the count again.
    CSharedAgain shared(m_pDatabase);

    QString message;
    // A true result here is no refusal: it leads to the question about a month without bookings,
    // and a Yes carries on.
    if (CheckOperationInModules(13, period, &message)) {
        const int answer = KxMessageBox(MedU("　　本月没有处理任何账务，建议不做月结；若要坚持\n")
                                            + MedU("进行月结，则月结后将不能在本月处理任何账务。您是\n") + MedU("否坚持现在就做月结？"),
                                        kAsk);
        if (answer != IDYES)
            return false;
    }
    // The first check may have left text behind, and below any text counts as a refusal, even when
    // the check itself returns true.
    message.clear();
    if (!CheckOperationInModules(2, period, &message) || !message.isEmpty()) {
        if (!message.isEmpty())
            KxError(message);
        return false;
    }
    if (KxMessageBox(MedU("结账后，将不能操纵本月数据。\n立即结账吗？"), kAsk) != IDYES)
        return false;
    bool read = false;
    // The questions may have stood open for a while, so the count is read again and must still be
    // the one shown on the buttons.
    if (ReadClosedMonths(m_pDatabase, &read) != m_nClosedMonths || !read) {
        KxError(read ? MonthEndChangedMessage() : m_pDatabase->LastError());
        return false;
    }
    // Requested after the last question, so the server is not held while an answer is awaited.
    if (!m_pDatabase->CheckExclusiveServer(true))
        return false;
    QString reason;
    // The count of months already closed is passed, not the month to close: 3 when April is being
    // closed.
    const KxMonthEnd result = CloseAccountingMonth(m_pDatabase, env.m_nPY, m_nClosedMonths, &reason);
    if (result == KxMonthEnd::Done)
        return true;
    // A failure takes its text from the database; other outcomes keep the reason they were given,
    // and an empty one shows no message.
    if (result == KxMonthEnd::Failed)
        reason = m_pDatabase->LastError();
    if (!reason.isEmpty())
        KxError(reason);
    return false;
}

bool CMonthEndDlg::CancelMonth()
{
    GetDlgItem(IDOK)->setEnabled(false);
    GetDlgItem(1180)->setEnabled(false);
    bool undone = false;
    if (KxMessageBox(MedU("真的要取消的月结吗？"), kAsk) == IDYES) {
        QString reason;
        // Here the count itself names the month: with 3 closed months, March is taken back.
        const KxMonthEnd result = UndoAccountingMonth(m_pDatabase, m_nClosedMonths, &reason);
        undone = result == KxMonthEnd::Done;
        if (result == KxMonthEnd::Failed)
            reason = m_pDatabase->LastError();
        if (!undone && !reason.isEmpty())
            KxError(reason);
    }
    UpdateButtons();
    return undone;
}

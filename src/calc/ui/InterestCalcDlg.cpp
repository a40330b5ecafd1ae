/*
 * Builds a form for simple interest by the day and computes the result from it. DoDataExchange
 * carries values between the fields and the member texts. Compute reads the form, blanks the old
 * result, checks the inputs in screen order, calls KxComputeInterest and writes the outcome back.
 * The interest is kept as text, and that same text is what ResultText hands to the base class.
 */
#include "InterestCalcDlg.h"

#include "Caculate.h"
#include "KxClock.h"
#include "KxDateEdits.h"
#include "KxEdit.h"
#include "KxInterest.h"
#include "KxLayout.h"
#include "KxNumber.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

constexpr int kPrincipalId = 1000;
constexpr int kRateId = 1001;
constexpr int kFromId = 1002;
constexpr int kToId = 1003;
constexpr int kThirtyDaysId = 1004;
constexpr int kDaysId = 1005;
constexpr int kInterestId = 1006;
constexpr int kComputeId = 1007;

// A text that holds a number (IsNumberText also admits an empty text and a lone "-" or ".").
bool IsAmountText(const QString& text)
{
    // Blanks around the number are ignored, so a field of spaces counts as empty.
    const QString t = text.trimmed();
    return !t.isEmpty() && IsNumberText(t) && t != QLatin1String("-") && t != QLatin1String(".")
           && t != QLatin1String("-.");
}

} // namespace

CInterestCalcDlg::CInterestCalcDlg(int bWritable, QWidget* parent)
    : CCalcResultDlg(777, bWritable, kComputeId, parent)
{
    setWindowTitle(QStringLiteral("利息计算器"));
    m_bEnterMovesFocus = true;
    auto* grid = new QGridLayout(this);
    int row = 0;
    // The row counter is captured by reference, so each call takes the next grid row; the check
    // box and the note, which have no caption, advance it themselves. Fields are created in screen
    // order, which is also Qt's default tab order.
    auto addRow = [&](const QString& caption, QWidget* field, int labelId) {
        auto* label = new QLabel(caption, this);
        KxSetControlId(label, labelId);
        // The buddy makes the letter after & in the caption a shortcut that moves the focus to the
        // field.
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    };
    auto* principal = new CKxEdit(this);
    principal->SetValueSpec(QStringLiteral("NUMBER"), 13, 2);
    KxSetControlId(principal, kPrincipalId);
    addRow(QStringLiteral("&P.本  金："), principal, 2000);
    auto* rate = new CKxEdit(this);
    rate->SetValueSpec(QStringLiteral("NUMBER"), 3, 6);
    KxSetControlId(rate, kRateId);
    addRow(QStringLiteral("&R.日利率(%)："), rate, 2001);
    auto* from = new CKxEdit(this);
    from->SetValueSpec(QStringLiteral("STRING DIGIT"), 8);
    KxSetControlId(from, kFromId);
    addRow(QStringLiteral("&F.起始日期："), from, 2002);
    auto* to = new CKxEdit(this);
    to->SetValueSpec(QStringLiteral("STRING DIGIT"), 8);
    KxSetControlId(to, kToId);
    addRow(QStringLiteral("&T.终止日期："), to, 2003);
    auto* thirty = new QCheckBox(QStringLiteral("&M.每月按30天计算"), this);
    KxSetControlId(thirty, kThirtyDaysId);
    grid->addWidget(thirty, row++, 1);
    auto* days = new QLineEdit(this);
    days->setReadOnly(true);
    KxSetControlId(days, kDaysId);
    addRow(QStringLiteral("天  数："), days, 2004);
    auto* interest = new QLineEdit(this);
    interest->setReadOnly(true);
    KxSetControlId(interest, kInterestId);
    addRow(QStringLiteral("利  息："), interest, 2005);
    // The rate is per day, in percent: say so where it is typed and in the formula.
    auto* note = new QLabel(QStringLiteral("利息 = 本金 × 日利率(%) ÷ 100 × 天数；日期为八位数字，如20240131。"), this);
    KxSetControlId(note, 2006);
    note->setWordWrap(true);
    grid->addWidget(note, row++, 0, 1, 2);

    auto* buttons = MakeButtons();
    grid->addLayout(buttons, row, 0, 1, 2);

    // Both dates start as today, in the eight-digit form the date fields take.
    m_strFrom = m_strTo = KxClock::Today().toString(QStringLiteral("yyyyMMdd"));
}

CInterestCalcDlg::~CInterestCalcDlg() = default;

bool CInterestCalcDlg::OnInitDialog()
{
    CCalcResultDlg::OnInitDialog();
    GetDlgItem(kPrincipalId)->setFocus();
    return true;
}

bool CInterestCalcDlg::DoDataExchange(bool save)
{
    DDX_Text(save, kPrincipalId, m_strPrincipal);
    DDX_Text(save, kRateId, m_strRate);
    DDX_Text(save, kFromId, m_strFrom);
    DDX_Text(save, kToId, m_strTo);
    DDX_Check(save, kThirtyDaysId, m_bThirtyDayMonths);
    // Days and interest go only towards the screen; reading the form leaves their texts alone.
    if (!save) {
        DDX_Text(false, kDaysId, m_strDaysShown);
        DDX_Text(false, kInterestId, m_strInterestShown);
    }
    return true;
}

bool CInterestCalcDlg::Compute(bool onOk)
{
    Q_UNUSED(onOk);
    // The form must be read before the results are blanked, because UpdateData(false) writes every
    // field back and would overwrite what was typed. Blanking comes before the checks, so a
    // refused input never stands beside an older result.
    UpdateData(true);
    m_strDaysShown.clear();
    m_strInterestShown.clear();
    UpdateData(false);
    if (!IsAmountText(m_strPrincipal))
        return FailAt(kPrincipalId, QStringLiteral("请输入本金！"));
    if (!IsAmountText(m_strRate))
        return FailAt(kRateId, QStringLiteral("请输入日利率！"));
    if (!CheckDateEdit(GetDlgItem(kFromId), m_strFrom) || !CheckDateEdit(GetDlgItem(kToId), m_strTo))
        return false;
    double interest = 0;
    if (!KxComputeInterest(TextToDouble(m_strPrincipal), TextToDouble(m_strRate), m_strFrom, m_strTo,
                           m_bThirtyDayMonths != 0, m_nDays, interest)) {
        // A negative day count tells reversed dates from the other failure, which is reported as
        // an overflow.
        if (m_nDays < 0)
            return FailAt(kToId, QStringLiteral("起止时间倒置！"));
        return FailAt(kPrincipalId, CCaculate::ErrorMessage(KXCALC_OVERFLOW));
    }
    m_strDaysShown = IntToText(m_nDays);
    // Group separators are taken out so that the result stays a plain number, 1234.50 and not
    // 1,234.50. By the formula in the note, 10000 at 0.02 percent for 30 days gives 60.
    m_strInterestShown = FormatNumber(interest, 0, 2, 2, false, QString()).remove(u',');
    UpdateData(false);
    return true;
}

bool CInterestCalcDlg::OnEnterKey()
{
    // Enter on the last field computes; elsewhere it moves on.
    if (focusWidget() == GetDlgItem(kToId) || focusWidget() == GetDlgItem(kThirtyDaysId)) {
        // The key counts as handled even when Compute refuses, so the focus does not move on from
        // the faulty field.
        Compute();
        return true;
    }
    return CKxDlg::OnEnterKey();
}

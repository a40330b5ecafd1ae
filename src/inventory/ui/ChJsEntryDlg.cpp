/*
 * Enters a new payment or receipt, changes a stored one, or, when m_bConfirmation is set, confirms
 * the payment of an existing document. OnInitDialog prepares m_record, copies it to m_stored for
 * later comparison, shows the rows the case needs and fills them. After that a change of customer
 * recomputes the balance before this entry, and a change of amount recomputes the totals from it.
 * CheckAndSave ends in SaveConfirmation for a confirmation and in SaveSettlement for the rest,
 * both under an exclusive write lock. The balances are kept as texts and parsed again for each
 * sum, so their formatting must stay readable by Amount.
 */
#include "ChJsEntryDlg.h"

#include "AccountingPeriods.h"
#include "ChCodeTableDialogs.h"
#include "InventoryParams.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxEdit.h"
#include "KxNumber.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "KxWordCB.h"
#include "OperatingEnvironment.h"

#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace {

constexpr int kRowTop = 10;
constexpr int kRowStep = 28;
constexpr int kLabelLeft = 10;
constexpr int kFieldLeft = 130;

// Commas are dropped before parsing, so "1,234.50" counts as 1234.5.
double Amount(QString text) { return TextToDouble(text.remove(u',')); }

QString Money(double value) { return FormatNumber(value, 0, 2, 2); }

} // namespace

// Places the controls with their x positions and widths but at y 0; LayOut gives the shown rows
// their heights later. A control added here must also enter m_rows, or it stays at the top edge.
CChJsEntryDlg::CChJsEntryDlg(CKxDatabase* db, int mode, const CStockDocEngine& record, QWidget* parent)
    : CChJsBaseDlg(db, 830, parent), m_nMode(mode), m_stored(record)
{
    m_record = record;
    m_bMonthOptional = false;
    m_bDayOptional = false;
    // The year boxes offer the open year of the book.
    m_nFirstYear = std::max(0, GetAppEnvironment().m_nPY);
    m_nCustomerPickMode = 0;
    setWindowTitle(QStringLiteral("录入收付款单"));
    const auto place = [this](QWidget* w, int id, int x, int width) {
        if (id)
            KxSetControlId(w, id);
        w->setGeometry(x, 0, width, 22);
        return w;
    };
    const auto label = [&](int id, const char* text, int x = kLabelLeft, int width = 116) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return place(l, id, x, width);
    };
    const auto button = [&](int id, const char* text, int x, int width) {
        return place(new QPushButton(QString::fromUtf8(text), this), id, x, width);
    };
    label(1070, "&D.单位：");
    place(new QComboBox(this), 2001, kFieldLeft, 240);
    // The order of the entries in m_rows is the order of the rows on screen, and the ids within
    // one entry share a height.
    m_rows.append({1070, 2001});
    label(1049, "&Z.账户：");
    place(m_pAccount, 1050, kFieldLeft, 240);
    m_rows.append({1049, 1050});
    label(1051, "&K.客户：");
    place(m_pCustomer, 1052, kFieldLeft, 90);
    button(1068, "…", kFieldLeft + 92, 24);
    place(new QLabel(this), 1069, kFieldLeft + 120, 200);
    m_rows.append({1051, 1052, 1068, 1069});
    label(1053, "信用额度：");
    place(new QLabel(this), 1072, kFieldLeft, 120);
    button(1071, "详细…", kFieldLeft + 124, 60);
    m_rows.append({1053, 1072, 1071});
    label(1059, "&T.时间：");
    place(new QComboBox(this), 2004, kFieldLeft, 70);
    place(new QComboBox(this), 2005, kFieldLeft + 74, 50);
    place(new QComboBox(this), 2006, kFieldLeft + 128, 50);
    m_rows.append({1059, 2004, 2005, 2006});
    label(1060, "&H.单号：");
    m_pNumber = new CKxEdit(this);
    place(m_pNumber, 1061, kFieldLeft, 100);
    button(1062, "最大号", kFieldLeft + 104, 64);
    button(1063, "空号", kFieldLeft + 172, 64);
    m_rows.append({1060, 1061, 1062, 1063});
    label(1055, "&Y.摘要：");
    m_pSummary = new CKxWordCB(this);
    m_pSummary->setEditable(true);
    place(m_pSummary, 1056, kFieldLeft, 240);
    // The combo and its inner edit are both watched because eventFilter accepts a focus event from
    // either.
    m_pSummary->installEventFilter(this);
    if (m_pSummary->lineEdit())
        m_pSummary->lineEdit()->installEventFilter(this);
    m_rows.append({1055, 1056});
    label(1064, "本笔前往来款余额：");
    place(new QLabel(this), 1073, kFieldLeft, 120);
    m_rows.append({1064, 1073});
    label(1065, "本笔应收：");
    place(new QLabel(this), 1075, kFieldLeft, 120);
    m_rows.append({1065, 1075});
    label(1057, "本笔实收：");
    m_pAmount = new CKxEdit(this);
    place(m_pAmount, 1058, kFieldLeft, 120);
    m_rows.append({1057, 1058});
    label(1066, "本笔余额：");
    place(new QLabel(this), 1076, kFieldLeft, 120);
    m_rows.append({1066, 1076});
    label(1067, "累计余额：");
    place(new QLabel(this), 1074, kFieldLeft, 120);
    m_rows.append({1067, 1074});
    auto* ok = qobject_cast<QPushButton*>(button(IDOK, "&S.确定", 110, 80));
    ok->setDefault(true);
    button(IDCANCEL, "&X.取消", 210, 80);
    // The flag keeps amounts set by OnInitDialog from starting a recalculation before the due
    // amount and the balance are in place.
    connect(m_pAmount, &QLineEdit::textChanged, this, [this] {
        if (!m_bInitializing)
            OnAmountChange();
    });
}

CChJsEntryDlg::~CChJsEntryDlg() = default;

// The base exchanges its own fields first, and its failure stops the rest. On saving, the amount
// is rounded to two decimals before it enters WLK, so the record holds what the balances are
// computed with.
bool CChJsEntryDlg::DoDataExchange(bool save)
{
    if (!CChJsBaseDlg::DoDataExchange(save))
        return false;
    if (save) {
        m_record.MRY = m_pSummary->currentText().trimmed();
        m_sAmount = m_pAmount->text().trimmed();
        m_record.DH = m_pNumber->text().trimmed();
        m_record.WLK = RoundDouble(Amount(m_sAmount), 2);
    } else {
        m_pSummary->setEditText(m_record.MRY);
        // Setting an equal text again would still move the cursor and clear the undo history, so
        // it is skipped.
        if (m_pAmount->text() != m_sAmount)
            m_pAmount->setText(m_sAmount);
        m_pNumber->setText(m_record.DH);
        const QList<std::pair<int, QString*>> texts{
            {1073, &m_sBalanceBefore}, {1074, &m_sBalanceTotal}, {1075, &m_sDue}, {1076, &m_sDocBalance}};
        for (const auto& [id, text] : texts)
            if (auto* l = Item<QLabel>(id))
                l->setText(*text);
    }
    return true;
}

// The record must be complete before it is split into the year, month, day and amount texts, and
// these before UpdateData(false) shows them.
bool CChJsEntryDlg::OnInitDialog()
{
    m_bInitializing = 1;
    const QString side = GetPayReceiveChar(m_record.F);
    // The full amount of the document is proposed as paid, so a confirmation starts with due and
    // paid equal and a document balance of zero.
    if (m_bConfirmation) {
        m_record.SumDocumentLines(m_pDatabase);
        m_record.WLK = m_record.GetAmountField();
    } else {
        m_record.YW = 7;
        if (m_nMode == 1) {
            m_record.HDO = GetCurrentUnitCode();
            const QDate today = QDate::currentDate();
            // A date given in part by the caller is completed from today. On 15 May, "2024"
            // becomes "20240515" and "202403" becomes "20240315"; eight characters stay as they
            // are.
            if (m_record.T.size() < 4)
                m_record.T = CAccountingPeriods::NormalizeDateCode(QString());
            else if (m_record.T.size() < 6)
                m_record.T = m_record.T.left(4) + today.toString(QStringLiteral("MMdd"));
            else if (m_record.T.size() < 8)
                m_record.T = m_record.T.left(6) + today.toString(QStringLiteral("dd"));
            // The lookup gets a copy of the date, so T cannot change through it. TT is replaced
            // just when a month was found.
            QString date = m_record.T, month;
            if (CAccountingPeriods(m_pDatabase, 7).GetMonthOfDate(date, month) == 0)
                m_record.TT = month;
            QString reason;
            // Without a number the field starts empty and no message appears; the number can be
            // typed or asked for again with the buttons beside it.
            if (!m_record.AssignNextDocNumber(m_pDatabase, 0, false, &reason))
                m_record.DH.clear();
            m_record.OPR[5] = KxContext().GetOperatorCode();
            m_record.MRY.clear();
        } else {
            // The stored document is read again, as it may have been changed or deleted since the
            // list was loaded.
            CStockDocEngine stored(m_record);
            const int found = stored.LoadDocumentHeader(m_pDatabase, 0, false);
            if (found <= 0) {
                KxMessageBox(FormatString("所选择单据<%s>已不存在！", m_record.DescribeDoc(0)), MB_OK | MB_ICONHAND);
                m_bInitializing = 0;
                // The closing is queued, so done() runs from the event loop and not in the middle
                // of the initialisation.
                QMetaObject::invokeMethod(this, [this] { done(IDOK); }, Qt::QueuedConnection);
                return CKxVrkDlg::OnInitDialog();
            }
            m_record = stored;
        }
        // The balance is queried for the current unit, so the unit of the record has to become
        // current before OnCustomerChanged runs. The owner's unit text follows it.
        SetCurrentUnit(m_record.HDO);
        if (m_pOwnerUnit)
            *m_pOwnerUnit = m_record.HDO;
    }
    m_strYear = m_record.T.left(4);
    m_strMonth = m_record.T.mid(4, 2);
    m_strDay = m_record.T.mid(6, 2);
    m_sAmount = DoubleToText(m_record.WLK);
    m_sDue = DoubleToText(m_record.GetAmountField());
    // OnCustomerChanged below compares against m_stored, so a first copy is needed here. It is
    // taken again at the end, because the recalculation writes the rounded amount back to
    // m_record.
    m_stored = m_record;

    CKxVrkDlg::OnInitDialog();
    // Set again so that the fills below run with the flag on, whatever the base initialisation
    // left in it.
    m_bInitializing = 1;
    m_pCustomer->SetValueSpec(QStringLiteral("STRING NOT |[]'"), 30);
    InitUnitSelector(1070, 2001, 0, 2);
    FillAccounts();
    if (m_bConfirmation)
        setWindowTitle(FormatString("%s货款", side));
    else
        setWindowTitle((m_nMode == 1 ? QStringLiteral("新增") : QStringLiteral("修改"))
                       + CStockDocEngine::GetBusinessTypeName(0, 7, m_record.F) + GetDocClassName(0, 7));
    if (auto* l = Item<QLabel>(1065))
        l->setText(FormatString("本笔应%s：", side));
    if (auto* l = Item<QLabel>(1057))
        l->setText(FormatString("本笔实%s：", side));
    m_pAmount->SetValueSpec(QStringLiteral("NUMBER"), 16, 2);
    m_pNumber->SetValueSpec(QStringLiteral("STRING DIGIT"), GetInventoryParamInt(8, m_pDatabase) + 4, -1);
    m_pSummary->LoadWords(7, 830, m_pDatabase, QStringLiteral("'|[]\""));
    LayOut();
    // The controls must be filled before OnCustomerChanged: it ends in OnAmountChange, which takes
    // the amount from the edit and would otherwise set WLK from an empty text.
    UpdateData(false);
    OnCustomerChanged();
    m_stored = m_record;
    m_bInitializing = 0;
    return true;
}

void CChJsEntryDlg::ShowRow(int label, int field, bool shown)
{
    ShowItem(label, shown ? SW_SHOW : SW_HIDE);
    ShowItem(field, shown ? SW_SHOW : SW_HIDE);
}

// A confirmation hides unit, number and summary, while an entry hides the due amount and the
// document balance, which have a meaning just for a document being settled. The account row goes
// when there are no accounts.
void CChJsEntryDlg::LayOut()
{
    if (m_bConfirmation) {
        ShowRow(1070, 2001, false);
        for (int id : {1052, 1068})
            ShowItem(id, SW_SHOW, 0);
        for (int id : {1059, 2004, 2005, 2006})
            ShowItem(id, SW_SHOW, 0);
        for (int id : {1060, 1061, 1062, 1063, 1055, 1056})
            ShowItem(id, SW_HIDE);
    } else {
        ShowRow(1065, 1075, false);
        ShowRow(1066, 1076, false);
    }
    if (m_nAccountCount == 0)
        ShowRow(1049, 1050, false);
    // The shown rows close up from the top; the buttons follow the last one.
    int y = kRowTop;
    for (const QList<int>& ids : std::as_const(m_rows)) {
        bool shown = false;
        // isHidden() tells whether the control itself was hidden; isVisible() would be false for
        // every child as long as the dialog is not on screen.
        for (int id : ids)
            if (QWidget* w = GetDlgItem(id); w && !w->isHidden())
                shown = true;
        // A row with no shown control takes no height, so the next one moves up into its place.
        if (!shown)
            continue;
        for (int id : ids)
            if (QWidget* w = GetDlgItem(id))
                w->move(w->x(), y);
        y += kRowStep;
    }
    // With ten rows shown, y is 10 + 10 * 28 = 290, the buttons stand at 298 and the dialog is 340
    // high.
    for (int id : {int(IDOK), int(IDCANCEL)})
        if (QWidget* w = GetDlgItem(id))
            w->move(w->x(), y + 8);
    setFixedSize(kFieldLeft + 260, y + 8 + 26 + 16);
}

// Finds the balance as it would be without this entry; an unknown customer counts as an open
// amount of 0.
bool CChJsEntryDlg::OnCustomerChanged()
{
    const bool found = CChJsBaseDlg::OnCustomerChanged();
    double before = 0;
    if (found) {
        bool ok = false;
        before = CStockDocEngine::QueryAccountOpenAmount(m_pDatabase, m_record.F, GetCurrentUnitCode(), m_record.FNO,
                                                         nullptr, &ok);
    }
    // The document is taken out of the open amount, since OnAmountChange adds it again as due:
    // 1500 open with a document of 500 gives 1000 before. A stored settlement being changed is
    // added back: 800 open after a payment of 200 gives 1000. This holds just while unit and
    // customer are the stored ones, as another customer's open amount does not contain it.
    if (m_bConfirmation)
        before -= m_record.GetAmountField();
    else if (m_nMode == 0 && m_stored.HDO == GetCurrentUnitCode() && m_stored.FNO == m_record.FNO)
        before += m_stored.WLK;
    m_sBalanceBefore = Money(before);
    if (auto* l = Item<QLabel>(1073))
        l->setText(m_sBalanceBefore);
    OnAmountChange();
    return found;
}

// Runs on typing and after a change of customer, and keeps WLK in step with the edit. In a
// confirmation with 1000 before, 500 due and 200 paid, the total becomes 1300 and the document
// balance 300; in an entry with 1000 before and 300 paid, the total is 700.
void CChJsEntryDlg::OnAmountChange()
{
    m_sAmount = m_pAmount->text().trimmed();
    const double paid = RoundDouble(Amount(m_sAmount), 2);
    m_record.WLK = paid;
    const double due = Amount(m_sDue);
    const double before = Amount(m_sBalanceBefore);
    m_sBalanceTotal = Money(before + (m_bConfirmation ? due : 0) - paid);
    if (m_bConfirmation)
        m_sDocBalance = Money(due - paid);
    for (const auto& [id, text] : {std::pair{1074, &m_sBalanceTotal}, std::pair{1076, &m_sDocBalance}})
        if (auto* l = Item<QLabel>(id))
            l->setText(*text);
}

void CChJsEntryDlg::OnPeriodChange(int id)
{
    UpdateData(true);
    CChJsBaseDlg::OnPeriodChange(id);
    // While a part of the date is not chosen, T and TT keep their former values.
    if (m_strYear.isEmpty() || m_strMonth.isEmpty() || m_strDay.isEmpty())
        return;
    m_record.T = m_strYear + m_strMonth + m_strDay;
    QString date = m_record.T, month;
    if (CAccountingPeriods(m_pDatabase, 7).GetMonthOfDate(date, month) == 0)
        m_record.TT = month;
}

void CChJsEntryDlg::OnMaxNumber()
{
    // The controls are read first so that the number is sought for the date and unit now on
    // screen, not for those the dialog opened with.
    UpdateData(true);
    QString reason;
    if (!m_record.AssignNextDocNumber(m_pDatabase, 0, false, &reason) && !reason.isEmpty())
        KxMessageBox(reason, MB_OK | MB_ICONHAND);
    m_pNumber->setText(m_record.DH);
    m_pNumber->setFocus();
}

// Works like OnMaxNumber but asks the engine for the first free number.
void CChJsEntryDlg::OnFreeNumber()
{
    UpdateData(true);
    QString reason;
    if (!m_record.AssignFirstFreeDocNumber(m_pDatabase, 0, false, &reason) && !reason.isEmpty())
        KxMessageBox(reason, MB_OK | MB_ICONHAND);
    m_pNumber->setText(m_record.DH);
    m_pNumber->setFocus();
}

// Proposes a summary once the customer is known. A text already entered stays; an emptied one, or
// one of blanks alone, is filled again at the next focus.
void CChJsEntryDlg::OnSummaryFocus()
{
    UpdateData(true);
    if (m_record.FNO.isEmpty() || m_customers.NameValue().isEmpty() || !m_record.MRY.isEmpty())
        return;
    m_record.MRY = m_record.MakeDefaultMemo(0, m_customers.NameValue());
    m_pSummary->setEditText(m_record.MRY);
}

void CChJsEntryDlg::OnCreditDetails()
{
    UpdateData(true);
    if (m_record.FNO.isEmpty()) {
        FailAt(1052, QStringLiteral("未录入客户！"));
        return;
    }
    CChKh customer(CustomerKind());
    const QString unit = GetCurrentUnitCode();
    QString ignored;
    // The customer must exist before its card opens; a mistyped code is reported at the customer
    // field.
    if (customer.LoadByCode(m_pDatabase, customer.m_nKind, &unit, m_record.FNO, false, &ignored) != 1) {
        FailAt(1052, QStringLiteral("所录入代码的客户不存在！"));
        return;
    }
    CChKhDlg dlg(m_pDatabase, CustomerKind(), 0, m_record.FNO);
    if (dlg.DoModal() != IDOK)
        return;
    const QString code = dlg.GetTable() ? dlg.GetTable()->CodeValue() : m_record.FNO;
    // The card can return another code. If the entry still had its stored customer, m_stored has
    // to follow before m_record changes, or OnCustomerChanged would take it for a different
    // customer and not add the stored amount back.
    if (m_record.FNO == m_stored.FNO)
        m_stored.FNO = code;
    m_record.FNO = code;
    m_pCustomer->setText(code);
    OnCustomerChanged();
}

bool CChJsEntryDlg::SaveConfirmation()
{
    m_pAmount->setFocus();
    const QString side = GetPayReceiveChar(m_record.F);
    QString message;
    // The customer loaded in m_customers must be the one in the record, because SettlePayment
    // receives both.
    if (!m_customers.CodeValue().isEmpty() && m_customers.CodeValue() == m_record.FNO) {
        if (!m_pDatabase->LockExclusiveWrite(GetStockDocTableName(0, false), FormatString("%s货款", side)))
            return false;
        // The engine reads the document again and settles it in one transaction.
        if (std::fabs(m_record.WLK) < 1e-7)
            m_record.JNO.clear();
        const int done = m_record.SettlePayment(m_pDatabase, m_customers, &message);
        // The lock is released before the message box, which would otherwise hold it until the
        // user answers. CheckAndSave does the same.
        m_pDatabase->UnlockExclusiveWrite();
        if (done)
            return true;
    } else {
        message = QStringLiteral("所录入代码的客户不存在！");
    }
    KxMessageBox(message, MB_OK | MB_ICONHAND);
    return false;
}

// Returns true after a successful save and false after a refusal, so that the entry can be
// corrected. It reads no controls itself: they must have been exchanged into m_record before the
// call. Rights are checked first, and a confirmation leaves before the checks of date and number,
// whose fields it does not offer for entry.
bool CChJsEntryDlg::CheckAndSave()
{
    QString message;
    if (!CStockDocEngine::CheckFlowStepRights(0, 7, m_record.F, 5, false, &message)) {
        KxMessageBox(message, MB_OK | MB_ICONHAND);
        return false;
    }
    if (m_record.FNO.isEmpty())
        return FailAt(1052, QStringLiteral("未录入客户！"));
    if (m_bConfirmation)
        return SaveConfirmation();
    m_record.T = m_strYear + m_strMonth + m_strDay;
    int focus = 0;
    if (!m_record.CheckSettlementEntry(m_pDatabase, &message, &focus))
        return FailAt(focus, message);
    // The number is shown as the record holds it after the check.
    m_pNumber->setText(m_record.DH);
    const QString side = GetPayReceiveChar(m_record.F);
    if (!m_pDatabase->LockExclusiveWrite(GetStockDocTableName(0, false), FormatString("保存%s款单据", side)))
        return false;
    // The save works on a copy, so m_stored stays intact for another try after a failure.
    CStockDocEngine stored(m_stored);
    const int saved = m_record.SaveSettlement(m_pDatabase, m_nMode == 1, &stored, &message, &focus);
    m_pDatabase->UnlockExclusiveWrite();
    if (!saved) {
        // A focus other than 0 is the id of the control to correct.
        if (focus)
            return FailAt(focus, message);
        KxMessageBox(message, MB_OK | MB_ICONHAND);
        return false;
    }
    return true;
}

// The event is passed on after the proposal, so the combo still handles its focus as usual.
bool CChJsEntryDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && (watched == m_pSummary || watched == m_pSummary->lineEdit()))
        OnSummaryFocus();
    return CChJsBaseDlg::eventFilter(watched, event);
}

bool CChJsEntryDlg::OnCommand(int id)
{
    switch (id) {
    case 1062: OnMaxNumber(); return true;
    case 1063: OnFreeNumber(); return true;
    case 1071: OnCreditDetails(); return true;
    default: return CChJsBaseDlg::OnCommand(id);
    }
}

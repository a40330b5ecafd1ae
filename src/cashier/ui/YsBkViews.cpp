/*
 * Shows the filtered slips in a list beside an entry form laid over the card, both working on the
 * document's single m_slip. Selecting a row loads its slip, or prepares a new one, keeps a copy in
 * m_stored and fills the form; input goes back through ExchangeData(1), and a difference between
 * the two copies means unsaved changes. Saving, deleting, reviewing and posting are done by
 * functions called with the slip or its number, after which the list is loaded again. Signals are
 * blocked, or m_exchanging is set, where filling a control would otherwise pass for input.
 */
#include "YsBkViews.h"

#include "BankDlg.h"
#include "CwPrjDlg.h"
#include "KxCommandEvent.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxLogTask.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxText.h"
#include "SlipKind.h"
#include "SlipVoucherDlg.h"
#include "YsBkDoc.h"
#include "YsPrinters.h"
#include "YsSlipSave.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>

namespace {

// The "…" buttons of auxiliary positions 0-4.
constexpr int kAuxChoosers[5] = {1022, 1051, 1054, 1056, 1058};

const QString kModifiedMessage = QStringLiteral("当前单据已被修改，请先“确认”或“取消”修改！");

// Decides about the new row, deleting, reviewing and editing. Printing and making vouchers do not
// ask for it here.
bool CanWriteSlips()
{
    return HasModuleRight(kCashierModule, QStringLiteral("50"));
}

// An edit with its input rule; no rule for the read-only name edits.
QLineEdit* MakeEdit(QWidget* parent, int id, int width, const QString& spec = QString(), int limit1 = -1,
                    int limit2 = -1)
{
    auto* edit = new CKxEdit(parent);
    KxSetControlId(edit, id);
    edit->resize(width, 22);
    if (!spec.isEmpty())
        edit->SetValueSpec(spec, limit1, limit2);
    return edit;
}

QPushButton* MakeButton(QWidget* parent, int id, const QString& text, int width = 80)
{
    auto* button = new QPushButton(text, parent);
    KxSetControlId(button, id);
    button->resize(width, 24);
    return button;
}

} // namespace

// ===== List ======================================================================================

CYsBkListView::CYsBkListView(CYsBkDoc* doc, QWidget* parent) : CKxListView(parent), m_pDoc(doc)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    SetupColumns();
}

CYsBkListView::~CYsBkListView() = default;

void CYsBkListView::SetupColumns()
{
    SetColumns({QStringLiteral("单号"), QStringLiteral("制作"), QStringLiteral("复核"), QStringLiteral("会计凭证")},
               {60, 40, 40, 150});
}

void CYsBkListView::GetIconIds(QList<int>& ids) const
{
    ids = {201, 581, 575, 576};
}

// Lists the slips that pass the open parameters. Each condition with a question mark is added
// together with its value, because the values are matched to the marks by position.
void CYsBkListView::LoadRows()
{
    // Emptying the list is no choice of the user's: the slip shown stays until a row is selected.
    const QSignalBlocker quiet(this);
    DeleteAllRows();
    const QStringList& parameters = m_pDoc->OpenParameters();
    const QString period = parameters.value(0);
    const QString wayFilter = parameters.value(1);
    const QString unit = m_pDoc->GetUnitCode();
    QVariantList params;
    QString where = CYsMoneyRecord::BuildWhere(0, wayFilter.isEmpty() ? -1 : TextToInt(wayFilter), &unit, QString(),
                                               nullptr, QString(), QString(), QString(), QString(), 1, params);
    where += QStringLiteral(" And TT=?");
    params.append(period);
    if (parameters.value(2) == QStringLiteral("1"))
        where += QStringLiteral(" And PR=0");
    // A lone group digit means that no unit was chosen, so only a longer text narrows the list.
    if (parameters.value(3).size() > 1) {
        where += QStringLiteral(" And K4=?");
        params.append(parameters.value(3));
    }
    QList<CYsMoneyRecord> rows;
    CYsMoneyRecord reader;
    // A failed read is reported but does not end the method: rows already read and the new row are
    // still added.
    if (reader.LoadSlipSummaries(where, params, &rows, m_pDoc->m_pDb) < 0)
        KxMessageBox(m_pDoc->m_pDb->LastError(), MB_OK | MB_ICONERROR);
    for (const CYsMoneyRecord& r : std::as_const(rows)) {
        const QString voucher = r.KTT.isEmpty() ? QString() : r.KTT + u'_' + r.Cer;
        // The icon index adds 1 for a voucher and 2 for a print, so a slip with both gets 3.
        // GetIconIds has to keep its four icons in this order.
        AddRow({r.DH, r.OPNO[0], r.OPNO[1], voucher}, (r.KTT.isEmpty() ? 0 : 1) + (r.PR > 0 ? 2 : 0));
    }
    // The new row has to stay last, because OnInitialUpdate selects the last row in order to start
    // with a new slip.
    if (CanWriteSlips())
        AddRow({NewRowText()}, 0);
}

void CYsBkListView::AddContextMenuItems(QMenu* menu)
{
    const struct
    {
        int id;
        const char* text;
    } items[] = {{43052, "套打凭证"}, {43562, "复核"}, {43563, "取消复核"}, {43047, "生成记账凭证"}, {43557, "存盘时套打凭证"}};
    QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
        const int id = action->data().toInt();
        if (id == 43004 || id == 43005 || id == 43006 || id == 57634 || id == 57635 || id == 57637)
            menu->removeAction(action);
    }
    // Looked up after the removals, so that it is an action still in the menu. Each item goes in
    // front of it, which keeps the order of the array; in an empty menu it is null and the items
    // are appended.
    QAction* first = menu->actions().value(0);
    for (const auto& item : items) {
        auto* action = new QAction(QString::fromUtf8(item.text), menu);
        action->setData(item.id);
        action->setEnabled(IsCommandEnabled(item.id));
        if (item.id == 43557) {
            action->setCheckable(true);
            action->setChecked(m_pDoc->m_printOnSave != 0);
        }
        // The id is captured as a copy, since the local array may be gone when the action is
        // triggered.
        connect(action, &QAction::triggered, this, [this, id = item.id] { OnCommand(id); });
        menu->insertAction(first, action);
    }
    menu->insertSeparator(first);
}

// Deleting takes exactly one real slip, the other commands any number. The new row may be among
// their selection; the methods that carry them out take its text off their lists.
bool CYsBkListView::IsCommandAllowed(int id) const
{
    const QList<int> rows = GetSelectedRows();
    switch (id) {
    case 43007:
        return CanWriteSlips() && rows.size() == 1 && GetItemText(rows.first(), 0) != NewRowText();
    case 43047:
    case 43052:
        return !rows.isEmpty();
    case 43562:
    case 43563:
        return CanWriteSlips() && !rows.isEmpty();
    default:
        return true;
    }
}

// Enabled states are tested again here, because a command need not come from the menu: the form's
// print button sends 43052 straight to the list. A disabled command still returns true and so goes
// no further.
bool CYsBkListView::OnCommand(int id)
{
    switch (id) {
    case 43052:
        if (IsCommandEnabled(id))
            PrintSlips();
        return true;
    case 43562:
    case 43563:
        if (IsCommandEnabled(id))
            ReviewSelected(id == 43563);
        return true;
    case 43047:
        if (IsCommandEnabled(id))
            GenerateVouchers();
        return true;
    case 43557:
        m_pDoc->RouteCommand(id);
        return true;
    case 43007:
        OnDelete();
        return true;
    default:
        return CKxListView::OnCommand(id);
    }
}

bool CYsBkListView::FormModified() const
{
    QString question;
    return m_pDoc->NeedsSave(question);
}

// Brings the document and the form to the selection: a new slip on the new row, the stored slip on
// another single row, and an empty locked slip when none or several are selected.
void CYsBkListView::OnSelectionChanged()
{
    auto* form = dynamic_cast<CYsBkFrmView*>(m_pDoc->GetCardFormView());
    // What stands in the controls is read into the slip first, because a new slip is made from it.
    if (form)
        form->ExchangeData(1);
    CYsMoneyRecord& slip = m_pDoc->m_slip;
    const QList<int> rows = GetSelectedRows();
    const QString period = m_pDoc->OpenParameters().value(0);
    if (rows.size() == 1 && GetItemText(rows.first(), 0) == NewRowText()) {
        // A new slip starts as a copy of the one shown, without its review, voucher and prints.
        slip.LB = 0;
        slip.T = m_pDoc->OpenParameters().value(4);
        const QString unit = m_pDoc->GetUnitCode();
        // Numbers are drawn by year, which is the first four characters of the period: 202303 asks
        // for the next number of 2023.
        slip.DH = CYsMoneyRecord::NextNumber(&unit, 0, -1, period.left(4), m_pDoc->m_pDb);
        slip.OPNO[0] = KxContext().GetOperatorCode();
        slip.OPNO[1].clear();
        slip.KTT.clear();
        slip.Cer.clear();
        slip.PR = 0;
        slip.typ = m_pDoc->GetDefaultAccountChart();
        m_pDoc->m_editable = 1;
    } else if (rows.size() == 1) {
        const QString unit = m_pDoc->GetUnitCode();
        CYsMoneyRecord loaded;
        const int n = loaded.LoadSlipTotal(&unit, 0, -1, period, GetItemText(rows.first(), 0), nullptr, m_pDoc->m_pDb);
        // A failed load counts as 0 and locks the form. Positive results are kept as they are, but
        // UpdateControlStates opens the form only for exactly 1.
        m_pDoc->m_editable = n < 0 ? 0 : n;
        if (n > 0) {
            slip = loaded;
        } else {
            slip.Clear();
            slip.typ = m_pDoc->GetDefaultAccountChart();
        }
    } else {
        slip.Clear();
        slip.typ = m_pDoc->GetDefaultAccountChart();
        m_pDoc->m_editable = 0;
        // An empty date in the comparison copy is taken as the sign that the blank slip is already
        // on display, so the lookups and the redrawing are skipped.
        if (m_pDoc->m_stored.T.isEmpty())
            return;
    }
    if (form) {
        // Filling comes before the lookups because it drops a payer that the combo does not offer,
        // and LoadData must see the slip without it. The second filling below then shows the names
        // and captions that LoadData found.
        form->ExchangeData(0);
        m_pDoc->LoadData();
        m_pDoc->RefreshReadOnly();
        // Taken only now, since filling and LoadData may both have changed the slip: a payer
        // dropped, a group digit replaced. Copied earlier, the slip would count as modified before
        // the user typed anything.
        m_pDoc->m_stored = slip;
        form->ExchangeData(0);
        form->UpdateControlStates();
        form->update();
    } else {
        m_pDoc->LoadData();
        m_pDoc->m_stored = slip;
    }
}

void CYsBkListView::OnDelete()
{
    if (!IsCommandEnabled(43007))
        return;
    if (FormModified()) {
        KxMessageBox(kModifiedMessage, MB_OK | MB_ICONERROR);
        return;
    }
    const QString number = GetItemText(GetSelectedRows().first(), 0);
    QString message;
    // A refusal without a message ends quietly, with the list and the selection untouched.
    if (!DeleteYsSlip(m_pDoc->m_pDb, m_pDoc->GetUnitCode(), m_pDoc->OpenParameters().value(0), number, &message)) {
        if (!message.isEmpty())
            KxMessageBox(message, MB_OK | MB_ICONERROR);
        return;
    }
    LoadRows();
    FindAndSelect(number, 1);
}

void CYsBkListView::ReviewSelected(bool cancel)
{
    QStringList numbers = GetSelectedTexts();
    numbers.removeAll(NewRowText());
    QStringList done;
    if (!ReviewYsSlips(m_pDoc->m_pDb, m_pDoc->GetUnitCode(), m_pDoc->OpenParameters().value(0), numbers, cancel, &done))
        KxMessageBox(m_pDoc->m_pDb->LastError(), MB_OK | MB_ICONERROR);
    // The list is read again after a failure too, so that it shows the state the slips have now.
    // Only the numbers reported in `done` are selected again.
    LoadRows();
    clearSelection();
    SelectRows(done);
}

void CYsBkListView::GenerateVouchers()
{
    // The voucher dialog receives numbers and not the slip being edited, so changes still in the
    // form would not reach it.
    if (FormModified()) {
        KxMessageBox(kModifiedMessage, MB_OK | MB_ICONERROR);
        return;
    }
    QStringList numbers = GetSelectedTexts();
    numbers.removeAll(NewRowText());
    if (numbers.isEmpty())
        return;
    // The lists run in parallel, one entry per number: three slips give the same period three
    // times and three times -1 for the way.
    const QStringList periods(numbers.size(), m_pDoc->OpenParameters().value(0));
    const QList<int> ways(numbers.size(), -1);
    CSlipVoucherDlg dlg(m_pDoc->m_pDb, m_pDoc->GetUnitCode(), periods, numbers, 0, ways, this);
    if (dlg.DoModal() != IDOK)
        return;
    const QStringList posted = dlg.m_docs.numbers;
    LoadRows();
    clearSelection();
    SelectRows(posted);
}

void CYsBkListView::PrintSlips()
{
    QStringList numbers = GetSelectedTexts();
    numbers.removeAll(NewRowText());
    const QString period = m_pDoc->OpenParameters().value(0);
    for (const QString& number : std::as_const(numbers)) {
        // The first failure stops the run; slips before it stay printed. The refresh afterwards
        // happens in either case, so that the printed icons are right.
        if (!PrintSlipOnBankForm(m_pDoc->GetUnitCode(), period, number, m_pDoc->m_pDb)) {
            KxMessageBox(m_pDoc->m_pDb->LastError(), MB_OK | MB_ICONERROR);
            break;
        }
    }
    Refresh();
}

// ===== Entry form ================================================================================

CYsBkFrmView::CYsBkFrmView(CYsBkDoc* doc, QWidget* parent) : CKxCardFrmView(796, parent), m_pDoc(doc)
{
    const int dateIds[3] = {1006, 1008, 1010};
    const int dateLimits[3] = {4, 2, 2};
    const char* dateWords[3] = {"年", "月", "日"};
    for (int i = 0; i < 3; ++i) {
        m_date[i] = MakeEdit(this, dateIds[i], i == 0 ? 50 : 30, QStringLiteral("STRING DIGIT"), dateLimits[i]);
        auto* word = new QLabel(QString::fromUtf8(dateWords[i]), this);
        // The label's id is that of its edit plus one. OnUpdate finds the label by this rule, so
        // 1007, 1009 and 1011 must stay free for them.
        KxSetControlId(word, dateIds[i] + 1);
    }
    // Numbers are typed in kind 0's configured length, as the save pads them.
    m_number = MakeEdit(this, 1012, 90, QStringLiteral("STRING DIGIT"), CYsMoneyRecord::NumberLength(0, doc->m_pDb));
    m_payer = new QComboBox(this);
    KxSetControlId(m_payer, 1013);
    m_payee = MakeButton(this, 1040, QStringLiteral("…"), 24);
    m_amount = MakeEdit(this, 1041, 140, QStringLiteral("NUMBER"), 14, 2);
    m_purpose = new QComboBox(this);
    m_purpose->setEditable(true);
    m_purpose->lineEdit()->setMaxLength(100);
    KxSetControlId(m_purpose, 1018);
    m_accountCaption = new QLabel(this);
    KxSetControlId(m_accountCaption, 1025);
    m_accountCode = MakeEdit(this, 1045, 95);
    m_accountButton = MakeButton(this, 1046, QStringLiteral("…"), 24);
    m_accountName = MakeEdit(this, 1048, 300);
    m_accountName->setReadOnly(true);
    const int captionIds[5] = {1028, 1026, 1027, 1029, 1030};
    const int codeIds[5] = {1021, 1050, 22, 23, 24};
    const int nameIds[5] = {1053, 1052, 1055, 1057, 1059};
    for (int p = 0; p < 5; ++p) {
        m_auxCaption[p] = new QLabel(this);
        KxSetControlId(m_auxCaption[p], captionIds[p]);
        m_auxCode[p] = MakeEdit(this, codeIds[p], 95, QStringLiteral("STRING DIGIT"), 29);
        m_auxName[p] = MakeEdit(this, nameIds[p], 300);
        m_auxName[p]->setReadOnly(true);
    }
    MakeButton(this, 1044, QStringLiteral("套打凭证(&P)"), 100);
    MakeButton(this, IDOK, QStringLiteral("确认(&S)"), 100);
    MakeButton(this, IDCANCEL, QStringLiteral("取消(&X)"), 100);
    auto* hidden = MakeButton(this, 3, QStringLiteral("默认按扭"));
    hidden->hide();
    SetDocument(doc);

    // textEdited is sent for typing only, not for setText, so filling these edits from the slip
    // does not come back here.
    for (QLineEdit* edit : {m_date[0], m_date[1], m_date[2], m_number, m_amount})
        connect(edit, &QLineEdit::textEdited, this, [this] { RefreshAfterChange(); });
    // Unlike textEdited, this signal is also sent when ExchangeData sets the text, hence the test
    // of m_exchanging.
    connect(m_purpose, &QComboBox::editTextChanged, this, [this] {
        if (!m_exchanging)
            RefreshAfterChange();
    });
    connect(m_payer, &QComboBox::activated, this, [this] {
        // The chosen code has to reach the slip before the account is loaded, because
        // LoadFundAccount reads it from there.
        ExchangeData(1);
        m_pDoc->LoadFundAccount(0);
        RefreshAfterChange();
    });
    connect(m_payee, &QPushButton::clicked, this, [this] { SelectPayee(); });
    connect(m_accountButton, &QPushButton::clicked, this, [this] { SelectAccount(); });
    for (int p = 0; p < 5; ++p) {
        auto* button = MakeButton(this, kAuxChoosers[p], QStringLiteral("…"), 24);
        connect(button, &QPushButton::clicked, this, [this, p] { SelectAuxItem(p); });
    }
    // The account is looked up again at each keystroke. The auxiliary items follow it, since their
    // groups and even their codes may change with the account.
    connect(m_accountCode, &QLineEdit::textEdited, this, [this] {
        ExchangeData(1);
        m_pDoc->LoadReceivingAccount();
        for (int p = 0; p < 5; ++p)
            m_pDoc->LoadAuxItem(p);
        RefreshAfterChange();
    });
    for (int p = 0; p < 5; ++p)
        connect(m_auxCode[p], &QLineEdit::textEdited, this, [this, p] {
            ExchangeData(1);
            m_pDoc->LoadAuxItem(p);
            RefreshAfterChange();
        });
    connect(Item<QPushButton>(1044), &QPushButton::clicked, this, [this] {
        if (CYsBkListView* list = List())
            KxSendCommand(list, 43052);
    });
}

CYsBkFrmView::~CYsBkFrmView() = default;

CYsBkListView* CYsBkFrmView::List() const
{
    return qobject_cast<CYsBkListView*>(FindListView());
}

// Each entry is the code, a blank and the name, such as "12 Cash". ExchangeData gets the code back
// by cutting at the blank, so this form must not change on its own.
void CYsBkFrmView::FillPayerCombo()
{
    m_payer->clear();
    const QString unit = m_pDoc->GetUnitCode();
    QStringList columns[2];
    CKxDatabase* db = m_pDoc->m_pDb;
    const QString sql = QStringLiteral("Select KNO,NA From YsBank") + BuildOwnAccountWhere(0, &unit)
                        + QStringLiteral(" Order By KNO");
    db->QueryStringColumns(sql, columns, 2);
    for (int i = 0; i < columns[0].size(); ++i)
        m_payer->addItem(columns[0][i].trimmed() + u' ' + columns[1][i].trimmed());
    // A combo selects its first entry when it is filled from empty; this takes the selection back,
    // so that no payer is chosen by accident.
    m_payer->setCurrentIndex(-1);
}

void CYsBkFrmView::OnInitialUpdate()
{
    CKxCardFrmView::OnInitialUpdate();
    // The payers must be there before a row is selected: ExchangeData(0) looks the slip's payer up
    // in the combo and clears it in the slip when it is not found.
    FillPayerCombo();
    if (CYsBkListView* list = List()) {
        list->LoadRows();
        // The last row is the new row for users who may write slips, and otherwise the last slip.
        // With no rows there is nothing to select, so the handler is called directly to lock the
        // form.
        if (list->GetRowCount() > 0)
            list->SelectRow(list->GetRowCount() - 1);
        else
            list->OnSelectionChanged();
    }
    m_pDoc->LoadData();
    ExchangeData(0);
    UpdateControlStates();
    OnUpdate();
}

// Direction 1 reads the controls into the slip, any other value fills the controls from it.
// Reading is refused while filling is under way, as half of the controls would still hold the
// previous slip.
void CYsBkFrmView::ExchangeData(int direction)
{
    CYsMoneyRecord& slip = m_pDoc->m_slip;
    if (direction == 1) {
        if (m_exchanging)
            return;
        // Padding keeps the parts at fixed positions, where the card and the filling below cut
        // them out again: 2023, 3 and 5 become 20230305. A short year is filled with blanks, which
        // are trimmed away on display.
        slip.T = m_date[0]->text().trimmed().rightJustified(4, u' ') + m_date[1]->text().trimmed().rightJustified(2, u'0')
                 + m_date[2]->text().trimmed().rightJustified(2, u'0');
        m_amountText = m_amount->text();
        slip.My = TextToDouble(m_amountText);
        slip.DH = m_number->text().trimmed();
        slip.Mry = m_purpose->currentText();
        slip.MNO[0] = CutAtBlank(m_payer->currentIndex() < 0 ? QString() : m_payer->currentText());
        slip.KNO = m_accountCode->text().trimmed();
        for (int p = 0; p < 5; ++p) {
            const QString typed = m_auxCode[p]->text().trimmed();
            // Only the part behind the group digit is typed, so the digit is carried over: 3205
            // with 31 typed becomes 331, and with the edit emptied it becomes 3.
            slip.K[p] = typed.isEmpty() && slip.K[p].size() <= 1 ? slip.K[p].left(1) : slip.K[p].left(1) + typed;
            if (slip.K[p].isEmpty() && !typed.isEmpty())
                slip.K[p] = typed;
        }
        return;
    }
    m_exchanging = true;
    // The amount text is rewritten only when its value differs from the slip's or when emptiness
    // and zero disagree. So 12.50 stays as typed and is not turned into 12.5 under the user's
    // hands, while a zero amount is shown as an empty edit.
    if (std::fabs(TextToDouble(m_amountText) - slip.My) > 1e-6 || m_amountText.isEmpty() != (slip.My == 0)) {
        m_amountText = slip.My == 0 ? QString() : DoubleToText(slip.My);
    }
    m_amount->setText(m_amountText);
    m_date[0]->setText(slip.T.left(4).trimmed());
    m_date[1]->setText(slip.T.mid(4, 2).trimmed());
    m_date[2]->setText(slip.T.mid(6, 2).trimmed());
    m_number->setText(slip.DH);
    m_purpose->setEditText(slip.Mry);
    int payer = -1;
    if (!slip.MNO[0].isEmpty())
        for (int i = 0; i < m_payer->count(); ++i)
            if (CutAtBlank(m_payer->itemText(i)) == slip.MNO[0]) {
                payer = i;
                break;
            }
    // Filling can change the slip here: a payer that is not in the combo is removed from it, so
    // that the slip never holds a code the user cannot see.
    if (payer < 0)
        slip.MNO[0].clear();
    m_payer->setCurrentIndex(payer);
    m_accountCaption->setText(m_pDoc->m_accountCaption);
    m_accountCode->setText(slip.KNO);
    m_accountName->setText(slip.KNO.isEmpty() ? QString() : m_pDoc->m_account.NameValue());
    for (int p = 0; p < 5; ++p) {
        m_auxCaption[p]->setText(m_pDoc->m_auxCaptions[p]);
        m_auxCode[p]->setText(slip.K[p].mid(1));
        m_auxName[p]->setText(m_pDoc->m_aux[p].NameValue());
    }
    m_exchanging = false;
}

// Returns true when the form is read-only, the opposite of `editable`. Input needs the right to
// write, the operator who made the slip, no voucher yet and an m_editable of exactly 1.
bool CYsBkFrmView::UpdateControlStates()
{
    const CYsMoneyRecord& slip = m_pDoc->m_slip;
    const bool editable = CanWriteSlips() && KxContext().GetOperatorCode() == slip.OPNO[0] && slip.KTT.isEmpty()
                          && m_pDoc->m_editable == 1;
    for (QLineEdit* edit : {m_date[0], m_date[1], m_date[2], m_number, m_amount})
        edit->setReadOnly(!editable);
    m_purpose->setEnabled(editable);
    m_payer->setEnabled(editable);
    m_payee->setEnabled(editable);
    // The receiving account also needs a chart set in the ledger; without one, neither its code
    // nor its chooser can be used.
    const bool account = editable && m_pDoc->GetDefaultAccountChart() >= 0;
    m_accountCode->setReadOnly(!account);
    m_accountButton->setEnabled(account);
    const int openPositions = GetLedgerParam(2, 3, m_pDoc->m_pDb);
    for (int p = 0; p < 5; ++p) {
        const bool open = editable && (m_pDoc->m_account.GetAuxGroup(p) >= 0 || (openPositions & (1 << p)));
        m_auxCode[p]->setReadOnly(!open);
        // A closed position that holds a code stays enabled and is only read-only, so that its
        // text can still be read; an empty one is greyed.
        m_auxCode[p]->setEnabled(open || !m_auxCode[p]->text().isEmpty());
        if (QWidget* chooser = Item<QWidget>(kAuxChoosers[p]))
            chooser->setEnabled(open);
    }
    if (auto* ok = Item<QPushButton>(IDOK))
        ok->setEnabled(editable);
    return !editable;
}

// Asking has a side effect: the enabled and read-only states of all the controls are set anew.
bool CYsBkFrmView::IsReadOnly()
{
    return UpdateControlStates();
}

bool CYsBkFrmView::IsSlipModified()
{
    // Reads the controls first, so that text still being typed counts as a change.
    ExchangeData(1);
    const CYsMoneyRecord& slip = m_pDoc->m_slip;
    const CYsMoneyRecord& stored = m_pDoc->m_stored;
    return slip != stored && slip.PR == stored.PR;
}

bool CYsBkFrmView::NeedsSave(QString& question)
{
    question = QStringLiteral("当前文档已发生了变化，存盘吗？");
    return IsSlipModified();
}

bool CYsBkFrmView::SaveData(int flag)
{
    Q_UNUSED(flag);
    return SaveSlip();
}

// Expects records that depend on the change to be loaded already, as it only rebuilds the card.
// The cells must be rebuilt before OnUpdate, which measures them to place the controls.
void CYsBkFrmView::RefreshAfterChange()
{
    if (m_exchanging)
        return;
    ExchangeData(1);
    m_pDoc->BuildCardCells();
    m_pDoc->RefreshReadOnly();
    OnUpdate();
    update();
    UpdateListState();
}

void CYsBkFrmView::OnUpdate()
{
    CKxCardFrmView::OnUpdate();
    const CCardPageLayout* card = GetLayout();
    // A card with fewer cells has not been built yet, and the indexes below would point outside
    // it.
    if (!card || card->cells.size() < 27)
        return;
    // The indexes follow the order in BuildCardCells: 6 head cells, then 7 for each side, or 9 for
    // a remittance. The payee's holder is the third cell of the second side, 6 + 7 + 2 = 15 or 6 +
    // 9 + 2 = 17, and the amount the third after both sides, 22 or 26.
    const bool remit = card->cells.size() == 31;
    const int payeeHolder = remit ? 17 : 15;
    const int amountCell = remit ? 26 : 22;
    const int purposeCaption = remit ? 27 : 23;
    const int purposeCell = remit ? 28 : 24;
    const int dateOffsets[3] = {10, 110, 190};
    for (int i = 0; i < 3; ++i) {
        PlaceOverCell(m_date[i], 3, dateOffsets[i], false);
        PlaceOverCell(Item<QWidget>(KxControlId(m_date[i]) + 1), 3, dateOffsets[i] + 60, false);
    }
    PlaceOverCell(m_number, 5, 10, false);
    PlaceOverCell(m_payer, 8, 10, true);
    const QRect holder = card->GetCellScreenRect(payeeHolder, false);
    m_payee->move(holder.right() - 10 - m_payee->width(), holder.top() + (holder.height() - m_payee->height()) / 2);
    PlaceOverCell(m_amount, amountCell, 10, false);
    PlaceOverCell(m_purpose, purposeCell, 10, true);
    const QRect caption = card->GetCellScreenRect(purposeCaption, false);
    const int left = caption.left();
    const int bottom = caption.bottom();
    const auto row = [left](QWidget* label, QWidget* code, QWidget* button, QWidget* name, int y) {
        label->move(left, y);
        code->move(left + 200, y);
        if (button)
            button->move(left + 300, y);
        name->move(left + 330, y);
    };
    row(m_accountCaption, m_accountCode, m_accountButton, m_accountName, bottom + 20);
    // The five positions stand below the receiving account, 30 apart: position 0 at 50 under the
    // card, position 4 at 170.
    for (int p = 0; p < 5; ++p)
        row(m_auxCaption[p], m_auxCode[p], Item<QWidget>(kAuxChoosers[p]), m_auxName[p], bottom + 50 + 30 * p);
    MoveControlTo(Item<QWidget>(1044), left + 700, bottom + 50);
    MoveControlTo(Item<QWidget>(IDOK), left + 700, bottom + 80);
    MoveControlTo(Item<QWidget>(IDCANCEL), left + 700, bottom + 110);
}

// Enter in a code field accepts the code and moves on, or opens the chooser when the code is empty
// or its check does not return 1. Fields that are read-only and all other controls are left to the
// base class.
void CYsBkFrmView::OnEnterKey()
{
    QWidget* focus = focusWidget();
    CYsMoneyRecord& slip = m_pDoc->m_slip;
    const QString unit = m_pDoc->GetUnitCode();
    // The next auxiliary code that takes input after position `after`, else the save button.
    const auto next = [this](int after) {
        for (int p = after + 1; p < 5; ++p)
            if (!m_auxCode[p]->isReadOnly() && m_auxCode[p]->isEnabled()) {
                m_auxCode[p]->setFocus();
                return;
            }
        if (auto* ok = Item<QPushButton>(IDOK))
            ok->setFocus();
    };
    if (focus == m_accountCode && !m_accountCode->isReadOnly()) {
        ExchangeData(1);
        CCwPrj probe(slip.typ < 0 ? 2 : slip.typ);
        if (slip.KNO.isEmpty() || probe.CheckLeafAccount(m_pDoc->m_pDb, slip.typ, &slip.KNO, &unit, true) != 1)
            SelectAccount();
        else
            next(-1);
        return;
    }
    for (int p = 0; p < 5; ++p) {
        if (focus != m_auxCode[p] || m_auxCode[p]->isReadOnly())
            continue;
        ExchangeData(1);
        CCwPrj probe(-1);
        if (slip.K[p].size() > 1 && probe.CheckLeafAccount(m_pDoc->m_pDb, -1, &slip.K[p], &unit, true) == 1)
            next(p);
        else
            SelectAuxItem(p);
        return;
    }
    CKxCardFrmView::OnEnterKey();
}

void CYsBkFrmView::SelectAuxItem(int position)
{
    ExchangeData(1);
    CYsMoneyRecord& slip = m_pDoc->m_slip;
    // The group the account asks for narrows the choice; where it asks for none, no group is
    // passed to the dialog.
    const int group = m_pDoc->m_account.GetAuxGroup(position);
    const QString groupText = group < 0 ? QString() : QString::number(group);
    CCwPrjDlg dlg(m_pDoc->m_pDb, 1, -1, 0, -1, slip.K[position], group < 0 ? nullptr : &groupText, 760, true, this);
    if (dlg.DoModal() != IDOK || !dlg.GetTable())
        return;
    slip.K[position] = dlg.GetTable()->CodeValue();
    // The chosen code brings its own group digit, so the caption follows the choice: 3205 takes
    // the name of group 3, or none when no such group is loaded.
    const int chosen = slip.K[position].left(1).toInt();
    m_pDoc->m_auxCaptions[position] =
        chosen < m_pDoc->m_groups.size() ? m_pDoc->m_groups[chosen].NameValue() + QStringLiteral("：") : QString();
    m_pDoc->LoadAuxItem(position);
    // The controls have to be filled before RefreshAfterChange, which reads them back into the
    // slip and would otherwise replace the chosen code by the old text.
    ExchangeData(0);
    RefreshAfterChange();
    m_auxCode[position]->setFocus();
}

bool CYsBkFrmView::OnCommand(int id)
{
    if (id == 43028) {
        if (CYsBkListView* list = List())
            list->Refresh();
        return true;
    }
    return CKxCardFrmView::OnCommand(id);
}

void CYsBkFrmView::SelectPayee()
{
    ExchangeData(1);
    CYsMoneyRecord& slip = m_pDoc->m_slip;
    // The choice opens at the current payee's category, or at category 1 when there is no payee
    // yet.
    const int category = slip.MNO[1].isEmpty() ? 1 : m_pDoc->m_funds[1].Category();
    CBkDlg dlg(m_pDoc->m_pDb, 1, 2, slip.MNO[1], category, this);
    dlg.m_excluded = {5, 2};
    if (dlg.DoModal() != IDOK || !dlg.GetTable())
        return;
    slip.MNO[1] = dlg.GetTable()->CodeValue();
    m_pDoc->LoadFundAccount(1);
    // Another payee can change the way and with it the number of cells from 27 to 31 or back, so
    // the card is rebuilt before OnUpdate moves the controls to their new cells.
    m_pDoc->BuildCardCells();
    m_pDoc->RefreshReadOnly();
    OnUpdate();
    ExchangeData(0);
    UpdateListState();
    m_payee->setFocus();
}

void CYsBkFrmView::SelectAccount()
{
    ExchangeData(1);
    CYsMoneyRecord& slip = m_pDoc->m_slip;
    if (slip.typ < 0)
        return;
    CCwPrjDlg dlg(m_pDoc->m_pDb, 1, slip.typ, 0, -1, slip.KNO, nullptr, 760, true, this);
    if (dlg.DoModal() != IDOK || !dlg.GetTable())
        return;
    // A new account can ask for other groups, so all five items are looked up again; the form is
    // filled before RefreshAfterChange reads it.
    slip.KNO = dlg.GetTable()->CodeValue();
    m_pDoc->LoadReceivingAccount();
    for (int p = 0; p < 5; ++p)
        m_pDoc->LoadAuxItem(p);
    ExchangeData(0);
    RefreshAfterChange();
    m_accountCode->setFocus();
}

bool CYsBkFrmView::SaveSlip()
{
    ExchangeData(1);
    CYsBkListView* list = List();
    const QList<int> rows = list ? list->GetSelectedRows() : QList<int>();
    // The selected row alone tells whether a new slip is added or a stored one changed, so there
    // must be exactly one.
    if (rows.size() != 1) {
        KxMessageBox(QStringLiteral("列表 框中没有唯一的选择项！"), MB_OK | MB_ICONERROR);
        return false;
    }
    const bool isNew = list->GetItemText(rows.first(), 0) == CYsBkListView::NewRowText();
    CYsSlipEdit edit;
    // Saving works on a copy. After a refusal m_slip still holds the user's input, the message is
    // shown and the focus goes to the field at fault.
    edit.doc = m_pDoc->m_slip;
    edit.change = !isNew;
    edit.stored = m_pDoc->m_stored;
    CYsSlipResult result;
    if (!SaveYsSlip(m_pDoc->m_pDb, m_pDoc->GetUnitCode(), edit, result)) {
        if (!result.message.isEmpty())
            KxMessageBox(result.message, MB_OK | MB_ICONERROR);
        QWidget* focus = nullptr;
        switch (result.field) {
        case YsSlipField::Year: focus = m_date[0]; break;
        case YsSlipField::Month: focus = m_date[1]; break;
        case YsSlipField::Number: focus = m_number; break;
        case YsSlipField::Amount: focus = m_amount; break;
        case YsSlipField::Purpose: focus = m_purpose; break;
        case YsSlipField::Account: focus = m_accountCode; break;
        case YsSlipField::Aux: focus = m_auxCode[qBound(0, result.auxPosition, 4)]; break;
        case YsSlipField::Payer: focus = m_payer; break;
        case YsSlipField::Payee: focus = m_payee; break;
        case YsSlipField::None: break;
        }
        if (focus)
            focus->setFocus();
        return false;
    }
    // Both copies take the slip as the save returned it, so that the form counts as unmodified
    // from here on.
    m_pDoc->m_slip = edit.doc;
    m_pDoc->m_stored = edit.doc;
    QStringList& parameters = m_pDoc->OpenParameters();
    if (isNew)
        parameters[4] = edit.doc.T;
    // The filter moves to the saved slip's period, and way, unprinted mark and unit are lifted.
    // Otherwise the list might leave out the very slip that was just saved.
    parameters[0] = edit.doc.TT;
    parameters[1].clear();
    parameters[2] = QStringLiteral("0");
    parameters[3].clear();
    list->LoadRows();
    {
        const QSignalBlocker quiet(list);
        list->FindAndSelect(edit.doc.DH);
    }
    // No and Cancel both just skip the print. A failed print is reported, but the slip stays saved
    // and the method still returns true.
    if (m_pDoc->m_printOnSave
        && KxMessageBox(QStringLiteral("要套打银行凭证吗？"), MB_YESNOCANCEL | MB_ICONQUESTION) == IDYES
        && !PrintSlipOnBankForm(m_pDoc->GetUnitCode(), edit.doc.TT, edit.doc.DH, m_pDoc->m_pDb))
        KxMessageBox(m_pDoc->m_pDb->LastError(), MB_OK | MB_ICONERROR);
    if (isNew) {
        // The next new slip starts as a copy of the one just saved.
        {
            // Clearing the selection with signals on would run the handler for an empty selection
            // and wipe the slip that the new one is to be copied from. It is called once by hand
            // when the new row is selected.
            const QSignalBlocker quiet(list);
            list->clearSelection();
            list->FindAndSelect(CYsBkListView::NewRowText());
        }
        list->OnSelectionChanged();
    } else {
        m_pDoc->LoadData();
        ExchangeData(0);
        OnUpdate();
    }
    UpdateListState();
    m_payee->setFocus();
    return true;
}

// ===== Frame =====================================================================================

CYsBkChildFrm::CYsBkChildFrm(CVrkDoc* doc, int resourceId, QWidget* parent) : CFormChildFrm1(doc, resourceId, parent)
{
}

CYsBkChildFrm::~CYsBkChildFrm() = default;

void CYsBkChildFrm::InitialUpdateFrame(bool visible)
{
    auto* doc = dynamic_cast<CYsBkDoc*>(GetDocument());
    // The panes are built only on the first call. The list is put into the splitter before the
    // form's first update, which fills it and selects a row.
    if (!m_pForm && doc) {
        m_pList = new CYsBkListView(doc, m_wndSplitter);
        m_pForm = new CYsBkFrmView(doc, m_wndSplitter);
        m_wndSplitter->addWidget(m_pList);
        m_wndSplitter->addWidget(m_pForm);
        m_wndSplitter->setStretchFactor(0, 1);
        m_wndSplitter->setStretchFactor(1, 5);
        m_pForm->InitialUpdate();
    }
    CFormChildFrm1::InitialUpdateFrame(visible);
    if (m_pForm)
        m_pForm->setFocus();
}

// The pane with the focus gets the command first, and the frame's own handling follows only if
// that pane does not take it. The list may hold the focus itself; for the form only its child
// controls are tested.
bool CYsBkChildFrm::OnCommand(int id)
{
    QWidget* focus = QApplication::focusWidget();
    if (m_pList && focus && (focus == m_pList || m_pList->isAncestorOf(focus)) && KxSendCommand(m_pList, id))
        return true;
    if (m_pForm && focus && m_pForm->isAncestorOf(focus) && KxSendCommand(m_pForm, id))
        return true;
    return CFormChildFrm1::OnCommand(id);
}

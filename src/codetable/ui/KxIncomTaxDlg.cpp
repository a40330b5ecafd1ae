/*
 * Computes the tax of a typed salary from the bracket rows a list shows, and edits single brackets
 * in a second dialog. An edit of the amount and a finished load of the list both lead to
 * OnAmountChanged, which rebuilds the brackets from the cell text and writes the result to the
 * read-only tax field. ShowIncomeTaxTable runs the dialog modally and copies m_strTax out after it
 * ends with IDOK, the result OnSend closes it with.
 */
#include "KxIncomTaxDlg.h"

#include "KxContext.h"
#include "KxDatabase.h"
#include "KxEdit.h"
#include "KxIncomTax.h"
#include "KxLayout.h"
#include "KxNumber.h"
#include "KxTabListCtrl.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// ===== CKxIncomTaxModifyDlg ================================================================

CKxIncomTaxModifyDlg::CKxIncomTaxModifyDlg(CKxDatabase* db, QWidget* parent) : CKxTabModifyDlg(809, db, parent)
{
    // The standard template has to exist first: the lines below take its grid layout and add their
    // rows after its last one.
    BuildStandardTemplate();
    auto* grid = qobject_cast<QGridLayout*>(layout());
    int row = grid->rowCount();
    for (const auto& [id, text] : {std::pair{1040, "&Q.起点金额："}, std::pair{1041, "&L.税率(％)："}})
        AddEditRow(row, id, QString::fromUtf8(text));
    PutButtonsLast(row);
}

// On loading, each number is formatted and stripped of commas before it goes to its edit; on
// saving, the edit's text is parsed back. `value` is a reference into the record, so the
// assignment changes the record itself: "5,000" is stored as 5000.
bool CKxIncomTaxModifyDlg::DoDataExchange(bool save)
{
    CKxTabModifyDlg::DoDataExchange(save);
    if (!m_pRecord)
        return true;
    for (const auto& [id, column] : {std::pair{1040, CKxIncomTax::kStart}, std::pair{1041, CKxIncomTax::kRate}}) {
        double& value = m_pRecord->NumValue(column);
        QString text = save ? QString() : FormatNumber(value, 0, 0, column == CKxIncomTax::kStart ? 2 : 6);
        if (!save)
            text.remove(u',');
        DDX_Text(save, id, text);
        if (save)
            value = TextToDouble(QString(text).remove(u','));
    }
    return true;
}

bool CKxIncomTaxModifyDlg::InitForRecord()
{
    if (!CKxTabModifyDlg::InitForRecord())
        return false;
    // The 2 and the 6 match the digits DoDataExchange formats with, so a loaded value fits the
    // edit's own format.
    if (auto* start = Item<CKxEdit>(1040))
        start->SetValueSpec(QStringLiteral("NUMBER 0"), 12, 2);
    if (auto* rate = Item<CKxEdit>(1041))
        rate->SetValueSpec(QStringLiteral("NUMBER 0"), 9, 6);
    return true;
}

// ===== CKxIncomTaxDlg ======================================================================

namespace {
// The base dialog receives the address of this object, so it must outlive every dialog; a
// function-local static does.
const CKxIncomTax& TaxClass()
{
    static const CKxIncomTax cls;
    return cls;
}
} // namespace

CKxIncomTaxDlg::CKxIncomTaxDlg(int send, CKxDatabase* db)
    : CKxTabDlg(0, 808, db, 0, nullptr, &TaxClass()), m_bSend(send)
{
    BuildTemplate760();
    // The salary and its tax under the list.
    auto* grid = qobject_cast<QGridLayout*>(layout());
    auto* row = new QHBoxLayout;
    auto* amountLabel = new QLabel(QString::fromUtf8("&G.薪酬数："), this);
    auto* amount = new CKxEdit(this);
    KxSetControlId(amount, 1040);
    amountLabel->setBuddy(amount);
    auto* taxLabel = new QLabel(QString::fromUtf8("元  &T.税金数："), this);
    auto* tax = new QLineEdit(this);
    KxSetControlId(tax, 1041);
    tax->setReadOnly(true);
    taxLabel->setBuddy(tax);
    auto* send1417 = new QPushButton(QString::fromUtf8("&S.送数"), this);
    KxSetControlId(send1417, 1417);
    send1417->setAutoDefault(false);
    row->addWidget(amountLabel);
    row->addWidget(amount, 1);
    row->addWidget(taxLabel);
    row->addWidget(tax, 1);
    row->addWidget(send1417);
    grid->addLayout(row, 4, 0, 1, 2);
    for (int id : {1412, 1413, 1411})
        ShowControl(GetDlgItem(id), SW_HIDE, 0);
    // The record dialog is set before the views are created, and the connections come last because
    // GetList() is used there.
    m_tabs.m_pRecordDlg = new CKxIncomTaxModifyDlg(m_pDatabase, nullptr);
    m_tabs.CreateViews();
    connect(amount, &QLineEdit::textChanged, this, [this] { OnAmountChanged(); });
    // The tax depends on the displayed rows too, so a reload after a bracket was changed
    // recalculates it without a new amount.
    connect(GetList(), &CKxListCtrl::rowsLoaded, this, [this] { OnAmountChanged(); });
}

bool CKxIncomTaxDlg::OnInitDialog()
{
    CKxTabDlg::OnInitDialog();
    if (auto* amount = Item<CKxEdit>(1040))
        amount->SetValueSpec(QStringLiteral("NUMBER 0"), 16, 2);
    ShowControl(GetDlgItem(1417), SW_SHOW, m_bSend ? 1 : 0);
    OnAmountChanged();
    return true;
}

bool CKxIncomTaxDlg::DoDataExchange(bool save)
{
    CKxTabDlg::DoDataExchange(save);
    DDX_Text(save, 1040, m_strAmount);
    DDX_Text(save, 1041, m_strTax);
    return true;
}

// Takes the brackets from the list's cells instead of the database, so the tax agrees with what
// the user sees. Columns 0 to 3 are code, name, start amount and rate; a change of the column
// order must be followed here. An empty list gives ComputeTax an empty array.
void CKxIncomTaxDlg::OnAmountChanged()
{
    CKxTabList* list = GetList();
    if (!list)
        return;
    if (auto* amount = Item<QLineEdit>(1040))
        m_strAmount = amount->text();
    CKxTabArray brackets;
    const int n = list->GetRowCount();
    for (int r = 0; r < n; ++r) {
        CKxIncomTax bracket;
        bracket.CodeValue() = list->GetItemText(r, 0);
        bracket.NameValue() = list->GetItemText(r, 1);
        bracket.StartAmount() = TextToDouble(list->GetItemText(r, 2).remove(u','));
        bracket.Rate() = TextToDouble(list->GetItemText(r, 3).remove(u','));
        brackets.Add(bracket);
    }
    const double tax = CKxIncomTax::ComputeTax(TextToDouble(QString(m_strAmount).remove(u',')), brackets);
    m_strTax = FormatNumber(tax, 0, 2, 2);
    if (auto* text = Item<QLineEdit>(1041))
        text->setText(m_strTax);
}

// The order matters: OnAmountChanged writes freshly formatted text to m_strTax, so the commas are
// removed after it and before the dialog closes. "1,234.50" reaches the opener as "1234.50".
void CKxIncomTaxDlg::OnSend()
{
    if (!m_bSend)
        return;
    UpdateData(true);
    OnAmountChanged();
    m_strTax.remove(u',');
    done(IDOK);
}

bool CKxIncomTaxDlg::OnCommand(int id)
{
    if (id == 1417) {
        OnSend();
        return true;
    }
    return CKxTabDlg::OnCommand(id);
}

// A null `db` falls back to the context's database. `result` may be null, and it keeps its old
// value whenever FALSE is returned.
bool ShowIncomeTaxTable(int send, QString* result, CKxDatabase* db)
{
    CKxDatabase* database = db ? db : KxContext().GetDatabase();
    if (!database || !database->IsOpen())
        return false;
    CKxIncomTaxDlg dlg(send, database);
    if (dlg.DoModal() != IDOK)
        return false;
    if (result)
        *result = dlg.m_strTax;
    return true;
}

/*
 * Edits the opening balance lines of one inventory item: a list of lines with a total below it,
 * and a row of fields for the line in hand. The lines are kept in m_lines as six parallel lists,
 * and the list control is rebuilt from them after each change, so a row's index is also its line's
 * index. StartEdit opens the fields, CheckData tests and stores what was typed, and OnCancel drops
 * it; m_bEditing decides which controls work meanwhile. Which fields and columns appear depends on
 * whether the item is kept by batch, expiry or identity number and whether tax applies.
 */
#include "ChOpeningLinesDlg.h"

#include "InventoryParams.h"
#include "KxDate.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxListCtrl.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString Lt(const char* text) { return QString::fromUtf8(text); }

// Quantities, amounts and taxes smaller than this count as zero when CheckData looks for an empty
// line.
constexpr double kZero = 0.000001;

} // namespace

CChOpeningLinesDlg::CChOpeningLinesDlg(CKxDatabase* db, const CCh& item, bool editable, QWidget* parent)
    : CKxDlg(821, parent), m_pDatabase(db), m_item(item), m_bEditable(editable),
      m_bGeneralTaxpayer(GetInventoryParamInt(0) == 1)
{
    setWindowTitle(Lt("存货年初余额"));
    auto* top = new QVBoxLayout(this);
    m_pList = new CKxListCtrl(this);
    KxSetControlId(m_pList, 1014);
    top->addWidget(m_pList, 1);
    auto* grid = new QGridLayout;
    int row = 0;
    // Adds one label and field to the next grid row. The control numbers given here are how the
    // rest of the class finds the fields, and the buddy makes the label's shortcut key jump to its
    // field.
    const auto addRow = [&](int labelId, const char* caption, int editId, QWidget* extra = nullptr) {
        auto* label = new QLabel(Lt(caption), this);
        KxSetControlId(label, labelId);
        auto* edit = new CKxEdit(this);
        KxSetControlId(edit, editId);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
        return edit;
    };
    addRow(1073, "&P.批号：", 1015);
    addRow(1074, "&Q.效期：", 1060);
    addRow(1013, "身份号：", 1058);
    auto* unit = new QLabel(m_item.GetBigUnitText(), this);
    KxSetControlId(unit, 1046);
    addRow(1017, "&U.数量：", 1024, unit);
    addRow(1025, "&J.单价：", 1026);
    auto* taxIncluded = new QLabel(Lt("(含税)"), this);
    KxSetControlId(taxIncluded, 1044);
    addRow(1027, "&E.金额：", 1028, taxIncluded);
    addRow(1042, "&T.税额：", 1043);
    top->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    const auto button = [&](int id, const char* text) {
        auto* b = new QPushButton(Lt(text), this);
        KxSetControlId(b, id);
        // Without this, Qt could let the Enter key press one of these buttons while a field has
        // the focus.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        ConnectCommandButton(b);
        return b;
    };
    button(1047, "&N.新增");
    button(1048, "&M.修改");
    button(1049, "&D.删除");
    buttons->addStretch(1);
    button(IDOK, "&S.确认");
    button(IDCANCEL, "&X.取消");
    top->addLayout(buttons);

    // During editing a change of selection must not refill the fields. CheckData rebuilds the list
    // and selects the new row while adding is still on.
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_bEditing)
            ShowSelectedLine();
    });
    // textEdited fires for typing only, not for setText, so the two handlers can write into each
    // other's fields without calling each other in a loop.
    for (const int id : {1024, 1026})
        connect(Item<CKxEdit>(id), &QLineEdit::textEdited, this, [this] { OnQtyOrPrice(); });
    connect(Item<CKxEdit>(1028), &QLineEdit::textEdited, this, [this] { OnAmount(); });
}

bool CChOpeningLinesDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    Item<CKxEdit>(1015)->SetValueSpec(QStringLiteral("MDBSTRING"), 30);
    Item<CKxEdit>(1060)->SetValueSpec(QStringLiteral("STRING 0123456789"), 8);
    Item<CKxEdit>(1058)->SetValueSpec(QStringLiteral("STRING 0123456789"), m_item.GetColumnSize(CCh::kBarCode));
    for (const int id : {1028, 1043})
        Item<CKxEdit>(id)->SetValueSpec(QStringLiteral("NUMBER"), 16, 2);
    // An item with a factor above 1 has a big unit as well, so quantity and price are typed as
    // text that may hold "-" and "/" and are parsed by unit. Otherwise they are plain numbers with
    // the item's own decimals.
    if (m_item.NumValue(CCh::kFactor) >= 1.000001) {
        Item<CKxEdit>(1024)->SetValueSpec(QStringLiteral("STRING 0123456789-/"), 30);
        Item<CKxEdit>(1026)->SetValueSpec(QStringLiteral("STRING 0123456789.-/"), 30);
    } else {
        Item<CKxEdit>(1024)->SetValueSpec(QStringLiteral("NUMBER"), 16, m_item.IntValue(CCh::kQtyDecimals));
        Item<CKxEdit>(1026)->SetValueSpec(QStringLiteral("NUMBER"), 16, m_item.IntValue(CCh::kPriceDecimals));
    }
    const auto show = [&](std::initializer_list<int> ids, bool visible) {
        for (const int id : ids)
            GetDlgItem(id)->setVisible(visible);
    };
    // Fields are hidden together with their labels. An item kept by identity number has no
    // quantity or price, since each line is one piece.
    show({1073, 1015}, HasBatches());
    show({1074, 1060}, HasExpiries());
    show({1013, 1058}, ByIdentity());
    show({1017, 1024, 1046, 1025, 1026}, !ByIdentity());
    show({1042, 1043, 1044}, WithTax());

    QStringList titles;
    QList<int> widths;
    const auto column = [&](const char* title, int width) {
        titles.append(Lt(title));
        widths.append(width);
    };
    // The columns must come in the same order and under the same conditions as the texts in
    // FillRows, or values land under the wrong title.
    if (HasBatches())
        column("批号", 160);
    if (HasExpiries())
        column("效期", 120);
    if (ByIdentity()) {
        column("身份号", 160);
    } else {
        column("数量", 80);
        column("单价", 90);
    }
    column("金额", 110);
    if (WithTax())
        column("税额", 110);
    m_pList->SetColumns(titles, widths);
    FillRows();
    if (m_pList->GetRowCount() > 0)
        m_pList->SelectRow(0);
    // Called directly as well, because with an empty list no row is selected and the fields and
    // buttons would not get their starting state.
    ShowSelectedLine();
    return true;
}

// Rebuilds the list control from m_lines. With two or more lines a total row follows at index
// m_lines.size(); code that maps a row to a line has to leave it out.
void CChOpeningLinesDlg::FillRows()
{
    m_pList->DeleteAllRows();
    const auto addRow = [&](const QString& batch, const QString& expiry, const QString& identity, double quantity,
                            double amount, double tax, int image) {
        QStringList texts;
        if (HasBatches())
            texts.append(batch);
        if (HasExpiries())
            texts.append(expiry);
        if (ByIdentity()) {
            texts.append(identity);
        } else {
            texts.append(m_item.FormatQtyByUnits(quantity));
            // Image 542 marks the total row, whose price is left blank.
            texts.append(image == 542 ? QString() : m_item.FormatPriceByUnits(quantity, amount));
        }
        texts.append(FormatNumber(amount, 0, 2, 2).remove(u','));
        if (WithTax())
            texts.append(FormatNumber(tax, 0, 2, 2).remove(u','));
        m_pList->AddRow(texts, image);
    };
    double sums[3] = {0, 0, 0};
    for (int i = 0; i < m_lines.size(); ++i) {
        addRow(m_lines.batches[i], m_lines.expiries[i], m_lines.identities[i], m_lines.quantities[i],
               m_lines.amounts[i], m_lines.taxes[i], 550);
        sums[0] += m_lines.quantities[i];
        sums[1] += m_lines.amounts[i];
        sums[2] += m_lines.taxes[i];
    }
    if (m_lines.size() > 1) {
        const QString total = Lt("合计");
        // The label goes into the first text column there is: batch, else expiry, else identity
        // number.
        addRow(HasBatches() ? total : QString(), !HasBatches() && HasExpiries() ? total : QString(),
               !HasBatches() && !HasExpiries() ? total : QString(), sums[0], sums[1], sums[2], 542);
    }
}

// The index of the one selected line, or -1 when none or several rows are selected or the row is
// the total. With three lines the total is row 3, which gives -1.
int CChOpeningLinesDlg::SelectedLine() const
{
    const QList<int> rows = m_pList->GetSelectedRows();
    if (rows.size() != 1 || rows[0] >= m_lines.size())
        return -1;
    return rows[0];
}

void CChOpeningLinesDlg::ShowSelectedLine()
{
    for (const int id : {1015, 1060, 1058, 1024, 1026, 1028, 1043})
        Item<CKxEdit>(id)->clear();
    const int i = SelectedLine();
    if (i >= 0) {
        Item<CKxEdit>(1015)->setText(m_lines.batches[i]);
        Item<CKxEdit>(1060)->setText(m_lines.expiries[i]);
        Item<CKxEdit>(1058)->setText(m_lines.identities[i]);
        Item<CKxEdit>(1024)->setText(m_item.FormatQtyByUnits(m_lines.quantities[i]));
        Item<CKxEdit>(1028)->setText(DoubleToText(m_lines.amounts[i]));
        Item<CKxEdit>(1043)->setText(DoubleToText(m_lines.taxes[i]));
        // No price is stored; it is worked out from quantity and amount each time. The tax is
        // shown as stored, not computed again.
        Item<CKxEdit>(1026)->setText(m_item.FormatPriceByUnits(m_lines.quantities[i], m_lines.amounts[i]));
    }
    UpdateControlStates();
}

void CChOpeningLinesDlg::UpdateControlStates()
{
    // The list is locked during editing, so the selected row, which CheckData takes as the line to
    // change, cannot move.
    m_pList->setEnabled(!m_bEditing);
    GetDlgItem(IDOK)->setEnabled(m_bEditable);
    GetDlgItem(1047)->setEnabled(m_bEditable && !m_bEditing);
    GetDlgItem(1048)->setEnabled(m_bEditable && !m_bEditing && SelectedLine() >= 0);
    const QList<int> rows = m_pList->GetSelectedRows();
    // Delete accepts several rows, even with the total among them, because DeleteSelected drops
    // that one. Just the total alone leaves nothing to delete.
    const bool onlyTotal = rows.size() == 1 && rows[0] >= m_lines.size();
    GetDlgItem(1049)->setEnabled(m_bEditable && !m_bEditing && !rows.isEmpty() && !onlyTotal);
    GetDlgItem(1015)->setEnabled(m_bEditing && HasBatches());
    GetDlgItem(1060)->setEnabled(m_bEditing && HasExpiries());
    GetDlgItem(1058)->setEnabled(m_bEditing && ByIdentity());
    GetDlgItem(1024)->setEnabled(m_bEditing && !ByIdentity());
    GetDlgItem(1026)->setEnabled(m_bEditing && !ByIdentity());
    GetDlgItem(1028)->setEnabled(m_bEditing);
    GetDlgItem(1043)->setEnabled(m_bEditing && WithTax());
}

void CChOpeningLinesDlg::FocusFirstEdit()
{
    if (!m_bEditing) {
        m_pList->setFocus();
        return;
    }
    // The first visible field in the order of the form: batch, expiry, identity number, quantity.
    const int id = HasBatches() ? 1015 : HasExpiries() ? 1060 : ByIdentity() ? 1058 : 1024;
    GetDlgItem(id)->setFocus();
    Item<CKxEdit>(id)->selectAll();
}

// Does nothing when the dialog is read-only, an edit is already open, or a change is asked for
// without exactly one line selected. The fields are not cleared, so a new line starts from the
// values on show.
void CChOpeningLinesDlg::StartEdit(bool adding)
{
    if (!m_bEditable || m_bEditing || (!adding && SelectedLine() < 0))
        return;
    m_bEditing = true;
    m_bAdding = adding;
    UpdateControlStates();
    FocusFirstEdit();
}

double CChOpeningLinesDlg::TaxOf(double amount) const
{
    const double rate = WithTax() ? m_item.NumValue(CCh::kInputTax) : 0;
    // The amount includes the tax, so the tax is taken out of it and not put on top: 113 at a rate
    // of 13 gives 113 * 13 / 113 = 13. Without tax the rate is 0 and so is the result.
    return RoundDouble(amount * rate / (rate + 100), 2);
}

void CChOpeningLinesDlg::OnQtyOrPrice()
{
    const double quantity = m_item.ParseQtyByUnits(Item<CKxEdit>(1024)->text());
    const double price = CCh::ParsePriceInUnits(Item<CKxEdit>(1026)->text(), m_item.NumValue(CCh::kFactor));
    const double amount = RoundDouble(quantity * price, 2);
    Item<CKxEdit>(1028)->setText(DoubleToText(amount));
    Item<CKxEdit>(1043)->setText(DoubleToText(TaxOf(amount)));
}

// The other direction: the typed amount stands, the quantity is kept, and the price is worked back
// from the two.
void CChOpeningLinesDlg::OnAmount()
{
    const double amount = TextToDouble(Item<CKxEdit>(1028)->text());
    Item<CKxEdit>(1043)->setText(DoubleToText(TaxOf(amount)));
    Item<CKxEdit>(1026)->setText(
        m_item.FormatPriceByUnits(m_item.ParseQtyByUnits(Item<CKxEdit>(1024)->text()), amount));
}

// Returns true only when no edit is open. During an edit it tests the fields and stores the line,
// and returns false even on success, so the dialog is left open for further lines.
bool CChOpeningLinesDlg::CheckData()
{
    if (!m_bEditing)
        return true;
    // -1 when adding, so the new line is compared with all stored ones; a changed line is not
    // compared with itself.
    const int self = m_bAdding ? -1 : SelectedLine();
    if (!m_bAdding && self < 0)
        return false;
    const auto other = [&](const QStringList& list, const QString& value, int* at = nullptr) {
        for (int i = 0; i < list.size(); ++i) {
            if (i != self && list[i] == value) {
                if (at)
                    *at = i;
                return true;
            }
        }
        return false;
    };
    QString batch = HasBatches() ? Item<CKxEdit>(1015)->text().trimmed() : QString();
    QString expiry = HasExpiries() ? Item<CKxEdit>(1060)->text().trimmed() : QString();
    const QString identity = ByIdentity() ? Item<CKxEdit>(1058)->text().trimmed() : QString();
    const int cost = m_item.Group3Value(CCh::kCostMethod);
    if (HasBatches()) {
        if (batch.isEmpty())
            return FailAt(1015, Lt("未录入批号！"));
        // A repeated batch is refused only under cost method 0. The other methods may hold several
        // lines of one batch, subject to the expiry test further down.
        if (cost == 0 && other(m_lines.batches, batch))
            return FailAt(1015, Lt("此批号已存在！"));
    }
    if (HasExpiries()) {
        if (expiry.isEmpty())
            return FailAt(1060, Lt("未录入效期！"));
        // The check gets a copy, so the expiry is stored as typed, apart from trimmed spaces.
        QString date = expiry;
        if (ValidateDateText(date) != 0)
            return FailAt(1060, Lt("此效期不正确！"));
        if (cost == 0 && !HasBatches() && other(m_lines.expiries, expiry))
            return FailAt(1060, Lt("此效期已存在！"));
    }
    if (ByIdentity()) {
        if (identity.isEmpty())
            return FailAt(1058, Lt("未录入身份号！"));
        if (other(m_lines.identities, identity))
            return FailAt(1058, Lt("此身份号已存在！"));
    }
    // Whatever the cost method, lines of the same batch must agree on the expiry.
    if (HasBatches() && HasExpiries()) {
        for (int i = 0; i < m_lines.size(); ++i)
            if (i != self && m_lines.batches[i] == batch && m_lines.expiries[i] != expiry)
                return FailAt(1060, Lt("此批号有多个效期！"));
    }
    // A line with an identity number stands for a single piece, so its quantity is set to 1 and
    // not read from the hidden field.
    const double quantity = ByIdentity() ? 1 : m_item.ParseQtyByUnits(Item<CKxEdit>(1024)->text());
    const double amount = TextToDouble(Item<CKxEdit>(1028)->text());
    const double tax = WithTax() ? TextToDouble(Item<CKxEdit>(1043)->text()) : 0;
    // One figure other than zero is enough: quantity 0 with amount 50 is accepted.
    if (std::fabs(quantity) < kZero && std::fabs(amount) < kZero && std::fabs(tax) < kZero)
        return FailAt(ByIdentity() ? 1028 : 1024, Lt("未录入有效的数量、或金额！"));
    int stored = self;
    if (m_bAdding) {
        m_lines.Append(batch, expiry, identity, quantity, amount, tax);
        stored = m_lines.size() - 1;
    } else {
        // All six lists are written at the same index; leaving one out would mix the data of
        // different lines.
        m_lines.batches[self] = batch;
        m_lines.expiries[self] = expiry;
        m_lines.identities[self] = identity;
        m_lines.quantities[self] = quantity;
        m_lines.amounts[self] = amount;
        m_lines.taxes[self] = tax;
        // Ended before the list is rebuilt and ShowSelectedLine runs, so that the controls return
        // to browsing. Adding stays on until OnCancel.
        m_bEditing = false;
    }
    FillRows();
    m_pList->SelectRow(stored);
    ShowSelectedLine();
    if (m_bAdding) {
        // The next line can be typed at once.
        for (const int id : {1015, 1060, 1058, 1024, 1026, 1028, 1043})
            Item<CKxEdit>(id)->clear();
    }
    FocusFirstEdit();
    return false;
}

void CChOpeningLinesDlg::DeleteSelected()
{
    QList<int> rows = m_pList->GetSelectedRows();
    // The total row may be part of the selection but has no line behind it, so it is taken out
    // before anything is counted or deleted.
    rows.removeIf([&](int r) { return r >= m_lines.size(); });
    if (!m_bEditable || m_bEditing || rows.isEmpty())
        return;
    if (KxMessageBox(Lt("真的要删除吗？"), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    std::sort(rows.begin(), rows.end());
    for (int k = int(rows.size()) - 1; k >= 0; --k) {
        const int i = rows[k];
        m_lines.batches.removeAt(i);
        m_lines.expiries.removeAt(i);
        m_lines.identities.removeAt(i);
        m_lines.quantities.removeAt(i);
        m_lines.amounts.removeAt(i);
        m_lines.taxes.removeAt(i);
    }
    FillRows();
    // Selects the row that moved up into the first deleted place, or the last row if the list is
    // now shorter. An emptied list gets no selection, and ShowSelectedLine then just clears the
    // fields.
    if (m_pList->GetRowCount() > 0)
        m_pList->SelectRow(qMin(rows[0], m_pList->GetRowCount() - 1));
    ShowSelectedLine();
}

void CChOpeningLinesDlg::OnCancel()
{
    // During an edit, cancelling only drops what was typed and shows the selected line again;
    // lines already stored stay. Cancelling once more goes on to the base class.
    if (m_bEditing) {
        m_bEditing = false;
        ShowSelectedLine();
        FocusFirstEdit();
        return;
    }
    CKxDlg::OnCancel();
}

bool CChOpeningLinesDlg::OnCommand(int id)
{
    switch (id) {
    case 1047: StartEdit(true); return true;
    case 1048: StartEdit(false); return true;
    case 1049: DeleteSelected(); return true;
    default: return CKxDlg::OnCommand(id);
    }
}

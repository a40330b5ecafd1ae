/*
 * Lists the payroll items in a table dialog and edits one of them in a form. The editor adds its
 * own controls below the standard record template and finds them again by numeric id;
 * DoDataExchange moves their values to or from the record. InitForRecord fills the form and then
 * calls OnItemKindChanged, which also runs after each user choice to bring the fields in line with
 * the chosen type.
 */
#include "GzXmDlg.h"

#include "GzXm.h"
#include "KxEdit.h"
#include "KxLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>

namespace {

// The dynamic cast gives null for a null record and for one of another class; callers then leave
// the record alone.
CGzXm* ItemOf(CKxTab* record)
{
    return dynamic_cast<CGzXm*>(record);
}

} // namespace

CGzXmModifyDlg::CGzXmModifyDlg(CKxDatabase* db, QWidget* parent) : CKxTabModifyDlg(803, db, parent)
{
    BuildStandardTemplate();
    setWindowTitle(QStringLiteral("工资项目"));
    auto* grid = qobject_cast<QGridLayout*>(layout());
    // Starts at the first free row below the template's controls and advances as rows are added;
    // PutButtonsLast gets the final value.
    int row = grid->rowCount();
    auto* typeLabel = new QLabel(QStringLiteral("&L.类别："), this);
    auto* type = new QComboBox(this);
    KxSetControlId(type, 1040);
    typeLabel->setBuddy(type);
    grid->addWidget(typeLabel, row, 0);
    grid->addWidget(type, row++, 1);
    auto* number = new QRadioButton(QStringLiteral("数值型"), this);
    KxSetControlId(number, 1031);
    auto* text = new QRadioButton(QStringLiteral("文字型"), this);
    KxSetControlId(text, 1032);
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(number);
    kinds->addWidget(text);
    grid->addLayout(kinds, row++, 1);
    auto* tax = new QCheckBox(QStringLiteral("&T.应税项目"), this);
    KxSetControlId(tax, 1011);
    grid->addWidget(tax, row++, 1);
    auto* copy = new QCheckBox(QStringLiteral("&C.从上月复制工资数据吗"), this);
    KxSetControlId(copy, 1010);
    grid->addWidget(copy, row++, 1);
    auto* formulaLabel = new QLabel(QStringLiteral("&F.公式："), this);
    auto* formula = new CKxEdit(this);
    KxSetControlId(formula, 1009);
    formulaLabel->setBuddy(formula);
    grid->addWidget(formulaLabel, row, 0);
    grid->addWidget(formula, row++, 1);
    auto* note = new QLabel(QStringLiteral("　　注：公式中可使用运算符和数学函数，还可以使用工资项目变量来取指定项目的工资数据。"
                                           "工资项目变量由工资项目序号前面冠于“#c”来表示，如：“#c01”表示取项目01数据的变量，"
                                           "“#c11_19”表示取项目11到项目19数据的变量。又如：0.2 * (#c01_c10 - #c20) 。"),
                            this);
    note->setWordWrap(true);
    grid->addWidget(note, row++, 0, 1, 2);
    PutButtonsLast(row);
    // activated and clicked come from user actions, not from setCurrentIndex or setChecked, so the
    // UpdateData(false) that ends OnItemKindChanged does not start it again.
    connect(type, qOverload<int>(&QComboBox::activated), this, [this] { OnItemKindChanged(); });
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(number), static_cast<QAbstractButton*>(text),
                               static_cast<QAbstractButton*>(tax)})
        connect(b, &QAbstractButton::clicked, this, [this] { OnItemKindChanged(); });
}

bool CGzXmModifyDlg::DoDataExchange(bool save)
{
    CKxTabModifyDlg::DoDataExchange(save);
    CGzXm* item = ItemOf(m_pRecord);
    if (!item)
        return true;
    auto* type = Item<QComboBox>(1040);
    if (save) {
        // A combo text that matches no known type gives a negative result and is saved as type 10.
        const int t = CGzXm::FindItemType(type ? type->currentText() : QString());
        item->Type() = t < 0 ? 10 : t;
        item->IsText() = Item<QRadioButton>(1032)->isChecked() ? 1 : 0;
    } else {
        if (type) {
            const int index = type->findText(item->GetItemTypeName());
            type->setCurrentIndex(index < 0 ? 0 : index);
        }
        Item<QRadioButton>(1031)->setChecked(item->IsText() != 1);
        Item<QRadioButton>(1032)->setChecked(item->IsText() == 1);
    }
    DDX_Check(save, 1011, item->Taxable());
    DDX_Check(save, 1010, item->CopyFlag());
    DDX_Text(save, 1009, item->Formula());
    return true;
}

bool CGzXmModifyDlg::InitForRecord()
{
    if (!CKxTabModifyDlg::InitForRecord())
        return false;
    if (auto* type = Item<QComboBox>(1040)) {
        QStringList names;
        CGzXm::GetItemTypes(nullptr, &names);
        type->clear();
        type->addItems(names);
    }
    if (auto* formula = Item<CKxEdit>(1009))
        formula->SetValueSpec(QStringLiteral("MDBSTRING"), 255, -1);
    // The combo must hold its names by now, since the exchange selects the type by its text. This
    // load must also precede OnItemKindChanged, which begins by saving the controls and would
    // otherwise overwrite the record with what they held before.
    UpdateData(false);
    OnItemKindChanged();
    return true;
}

void CGzXmModifyDlg::OnItemKindChanged()
{
    CGzXm* item = ItemOf(m_pRecord);
    if (!item)
        return;
    UpdateData(true);
    const int t = item->Type();
    // Type 90 is the one type that may be text; a change to another type sets IsText back to 0.
    const bool other = t == 90;
    if (other) {
        item->Taxable() = 0;
    } else {
        item->IsText() = 0;
        // Changing a taxed item from type 20 to 30, for example, sets Taxable to 0, and the box is
        // disabled below.
        if (t != 10 && t != 20 && t != 40 && t != 50)
            item->Taxable() = 0;
    }
    GetDlgItem(1031)->setEnabled(other);
    GetDlgItem(1032)->setEnabled(other);
    GetDlgItem(1011)->setEnabled(!other && (t == 10 || t == 20 || t == 40 || t == 50));
    const bool noFormula = item->IsText() == 1 || item->IsComputedType();
    // The formula is cleared in the record itself, so going back to a type that allows formulas
    // does not restore it.
    if (noFormula)
        item->Formula().clear();
    GetDlgItem(1009)->setEnabled(!noFormula);
    GetDlgItem(1010)->setEnabled(true);
    UpdateData(false);
}

CGzXmDlg::CGzXmDlg(CKxDatabase* db, int selectMode, const QString& code) : CKxTabDlg(selectMode, 760, db, 0)
{
    // Static because m_tabs keeps a pointer to it; the dialogs of this class share the one object.
    static CGzXm table;
    m_tabs.m_pTableClass = &table;
    m_tabs.m_pRecordDlg = new CGzXmModifyDlg(m_pDatabase, nullptr);
    m_tabs.CreateViews();
    GetTable()->CodeValue() = code;
}

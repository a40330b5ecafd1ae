/*
 * Implements the item catalogue: the editor for one item, the list of items and the dialog that
 * joins them under warehouse, class and category filters. CChDlg owns the filter strings and hands
 * their addresses to the list and the editor, so a changed filter is seen by both without being
 * passed again. The editor loads a record in InitForRecord, keeps numbers as text in member
 * strings while the user types, and lets RefreshOpeningStates decide which controls apply to the
 * chosen costing methods. CheckAndSave validates, attaches pictures and the opening balance to the
 * record, and then runs the base class's save. The filters must be set before the list is filled,
 * since its query is built from them.
 */
#include "ChCatalogueDialogs.h"

#include "ChCatalogue.h"
#include "ChCodeTableDialogs.h"
#include "ChCodeTables.h"
#include "ChDataType.h"
#include "KxImageShow.h"
#include "ImageStore.h"
#include "ChOpeningLinesDlg.h"
#include "InventoryParams.h"
#include "KxComboHelpers.h"
#include "KxDatabase.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxText.h"
#include "KxTypedValue.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"
#include "RegistryKey.h"
#include "StockDocEngine.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cmath>

namespace {

QString T(const char* text) { return QString::fromUtf8(text); }

// The smallest factor that counts as a real big unit. It is the first value above 1 that six
// decimals can hold, so a factor of 0 or 1 means the item has one unit.
constexpr double kMinFactor = 1.000001;

// Null when there is no record or it is of another class, so callers that can run without an item
// test the result.
CCh* AsItem(CKxTab* record) { return dynamic_cast<CCh*>(record); }

// "0移动平均" ... with the value's entry selected; none: the first, and the value 0. Bit 0 of
// `flags` adds an empty first entry.
void FillCostMethodCombo(QComboBox* combo, int& value, int flags)
{
    combo->clear();
    if (flags & 1)
        combo->addItem(QString());
    for (int v = 0; v < 3; ++v)
        combo->addItem(QString::number(v) + CCh::GetCostMethodName(v));
    // Entries begin with their number, so value 2 is found by the prefix "2". Looking it up keeps
    // this right when the empty entry shifts the positions by one.
    int at = combo->findText(QString::number(value), Qt::MatchStartsWith);
    if (at < 0) {
        at = combo->findText(QStringLiteral("0"), Qt::MatchStartsWith);
        value = 0;
    }
    combo->setCurrentIndex(at);
}

// "无", "批次", "效期", "批次效期"; a value without an entry selects the first, and becomes 0
// (-1 with the empty entry).
void FillOtherMethodCombo(QComboBox* combo, int& value, int flags)
{
    combo->clear();
    if (flags & 1)
        combo->addItem(QString());
    for (int v = 0; v < 4; ++v)
        combo->addItem(CCh::GetOtherMethodName(v));
    // A negative value means no choice and is not passed to GetOtherMethodName.
    const int at = value >= 0 ? combo->findText(CCh::GetOtherMethodName(value), Qt::MatchExactly) : -1;
    if (at >= 0) {
        combo->setCurrentIndex(at);
    } else {
        combo->setCurrentIndex(0);
        value = (flags & 1) ? -1 : 0;
    }
}

} // namespace

CChModifyDlg::CChModifyDlg(CKxDatabase* db, QWidget* parent) : CKxTabModifyDlg(816, db, parent)
{
    setWindowTitle(T("存货目录"));
    BuildStandardTemplate();
    auto* grid = qobject_cast<QGridLayout*>(layout());
    // New rows start below those of the standard template; `row` is carried through the
    // constructor so that the buttons can be put after the last one.
    int row = grid->rowCount();
    // A row of a caption and controls side by side, each control after its own small label.
    const auto addRow = [&](const QString& caption, std::initializer_list<std::pair<QWidget*, const char*>> parts) {
        auto* box = new QHBoxLayout;
        QLabel* first = nullptr;
        for (const auto& [control, label] : parts) {
            if (label && *label) {
                auto* l = new QLabel(T(label), this);
                l->setBuddy(control);
                box->addWidget(l);
            }
            box->addWidget(control);
        }
        first = new QLabel(caption, this);
        // The caption's buddy is the first control of the row. Besides the shortcut key,
        // InitForRecord depends on it to find the caption of the tax edit.
        first->setBuddy(parts.begin()->first);
        grid->addWidget(first, row, 0);
        grid->addLayout(box, row++, 1);
    };
    const auto edit = [&](int id) {
        auto* e = new CKxEdit(this);
        KxSetControlId(e, id);
        return e;
    };
    const auto combo = [&](int id, bool editable) {
        auto* c = new QComboBox(this);
        KxSetControlId(c, id);
        c->setEditable(editable);
        return c;
    };
    AddEditRow(row, 1012, T("&G.规格："));
    AddEditRow(row, 1011, T("&A.产地："));
    addRow(T("&D.单位：小"), {{combo(1009, true), ""}, {combo(1016, true), "大"}, {edit(1045), "系数"}});
    addRow(T("&R.税率：进"), {{combo(1030, true), ""}, {combo(1019, true), "销"}, {new QLabel(T("％"), this), ""}});
    AddEditRow(row, 1058, T("&C.条码："));
    AddEditRow(row, 1424, T("&P.货位号："));
    auto* categoryButton = new QPushButton(T("…"), this);
    KxSetControlId(categoryButton, 1015);
    addRow(T("&K.分类："), {{combo(2002, false), ""}, {edit(1047), ""}, {categoryButton, ""}});
    addRow(T("&B.核算方法："), {{combo(1032, false), ""}, {combo(1051, false), ""}});
    addRow(T("&L.小数位数：数量"), {{combo(1034, false), ""}, {combo(1039, false), "位，单价"}});
    auto* note = new QPlainTextEdit(this);
    KxSetControlId(note, 1036);
    note->setMaximumHeight(48);
    addRow(T("&V.备注："), {{note, ""}});
    m_pShow = new CKxImageShow(this);
    KxSetControlId(m_pShow, 1090);
    m_pShow->setMinimumSize(200, 120);
    {
        std::initializer_list<std::pair<QWidget*, const char*>> pictureRow = {{m_pShow, ""}};
        addRow(T("图片："), pictureRow);
    }
    {
        auto* pictureButtons = new QHBoxLayout;
        const std::pair<int, const char*> buttons[] = {{2020, "增"}, {2021, "换"}, {2022, "删"}, {2023, "<<"}, {2024, ">>"}};
        for (const auto& [id, text] : buttons) {
            auto* b = new QPushButton(T(text), this);
            KxSetControlId(b, id);
            // A push button in a dialog is auto-default unless told otherwise, and Enter could
            // then press a picture button instead of the default one.
            b->setAutoDefault(false);
            pictureButtons->addWidget(b);
        }
        pictureButtons->addStretch(1);
        grid->addLayout(pictureButtons, row++, 1);
    }
    auto* unitLabel = new QLabel(this);
    KxSetControlId(unitLabel, 1046);
    addRow(T("&U.数量："), {{edit(1024), ""}, {unitLabel, ""}});
    addRow(T("&J.单价："), {{edit(1026), ""}});
    addRow(T("&E.金额："), {{edit(1028), ""}, {new QLabel(T("(含税)"), this), ""}});
    auto* perLine = new QPushButton(T("&Y.年初余额"), this);
    KxSetControlId(perLine, 1014);
    addRow(T("&T.税额："), {{edit(1043), ""}, {perLine, ""}});
    PutButtonsLast(row);

    // `activated` fires on a user's choice and not on setCurrentIndex, so filling these combos in
    // InitForRecord does not run the handlers.
    connect(Combo(1032), &QComboBox::activated, this, [this] { OnCostMethod(); });
    connect(Combo(1051), &QComboBox::activated, this, [this] { OnOtherMethod(); });
    connect(Combo(1034), &QComboBox::activated, this, [this] { OnQtyDecimals(); });
    connect(Combo(1039), &QComboBox::activated, this, [this] { OnPriceDecimals(); });
    for (const int id : {1009, 1016})
        connect(Combo(id), &QComboBox::currentTextChanged, this, [this] { OnUnitChosen(); });
    connect(categoryButton, &QPushButton::clicked, this, [this] { OnCategoryButton(); });
    connect(perLine, &QPushButton::clicked, this, [this] { OnOpeningLines(); });
    // `textEdited` ignores setText, so RecomputeOpening can write the other figures back without
    // calling itself. Factor, quantity and price lead to the amount; the amount, connected below,
    // leads back to the price.
    for (const int id : {1045, 1024, 1026})
        connect(Item<CKxEdit>(id), &QLineEdit::textEdited, this, [this] { RecomputeOpening(false); });
    connect(Item<CKxEdit>(1028), &QLineEdit::textEdited, this, [this] { RecomputeOpening(true); });
}

QComboBox* CChModifyDlg::Combo(int id) const { return Item<QComboBox>(id); }

// Keeps the addresses, not copies, so the strings must outlive this dialog. A null pointer is
// treated like an empty filter.
void CChModifyDlg::SetFilters(const QString* warehouse, const QString* itemClass, const QString* category)
{
    m_pWarehouse = warehouse;
    m_pClass = itemClass;
    m_pCategory = category;
}

// Works on the grid rather than on the one control, because captions and neighbouring controls
// would otherwise stay behind. An id without a control is ignored.
void CChModifyDlg::ShowRow(int id, bool show)
{
    QWidget* control = GetDlgItem(id);
    if (!control)
        return;
    auto* grid = qobject_cast<QGridLayout*>(layout());
    // The whole row: the caption and every control beside it.
    for (int i = 0; i < grid->count(); ++i) {
        int r = 0, c = 0, rs = 0, cs = 0;
        grid->getItemPosition(i, &r, &c, &rs, &cs);
        QLayoutItem* item = grid->itemAt(i);
        // The control may sit in the grid directly or inside a row's box layout; one level of
        // nesting is searched.
        const bool here = item->widget() == control || (item->layout() && item->layout()->indexOf(control) >= 0);
        if (!here)
            continue;
        for (int j = 0; j < grid->count(); ++j) {
            int r2 = 0, c2 = 0, rs2 = 0, cs2 = 0;
            grid->getItemPosition(j, &r2, &c2, &rs2, &cs2);
            if (r2 != r)
                continue;
            QLayoutItem* other = grid->itemAt(j);
            if (other->widget())
                other->widget()->setVisible(show);
            if (QLayout* l = other->layout())
                for (int k = 0; k < l->count(); ++k)
                    if (QWidget* w = l->itemAt(k)->widget())
                        w->setVisible(show);
        }
        // A control has one place in the grid, so the search ends once its row has been switched.
        return;
    }
}

bool CChModifyDlg::DoDataExchange(bool save)
{
    CKxTabModifyDlg::DoDataExchange(save);
    CCh* item = AsItem(m_pRecord);
    if (!item)
        return true;
    DDX_Text(save, 1012, item->TextValue(CCh::kSpec));
    DDX_Text(save, 1011, item->TextValue(CCh::kOrigin));
    DDX_Text(save, 1009, item->TextValue(CCh::kUnit));
    DDX_Text(save, 1016, item->TextValue(CCh::kBigUnit));
    // Factor, tax rates and opening figures pass through member strings, since their text may be
    // empty or half typed. InitForRecord fills the strings, and the numbers in the record are
    // derived from them when saving.
    DDX_Text(save, 1045, m_strFactor);
    DDX_Text(save, 1030, m_strInTax);
    DDX_Text(save, 1019, m_strOutTax);
    DDX_Text(save, 1058, item->TextValue(CCh::kBarCode));
    DDX_Text(save, 1424, item->TextValue(CCh::kPosition));
    DDX_Text(save, 1047, item->TextValue(CCh::kCategory));
    DDX_Text(save, 1036, item->TextValue(CCh::kNote));
    DDX_Text(save, 1024, m_strQty);
    DDX_Text(save, 1026, m_strPrice);
    DDX_Text(save, 1028, m_strAmount);
    DDX_Text(save, 1043, m_strTax);
    if (save) {
        item->NumValue(CCh::kInputTax) = TextToDouble(m_strInTax);
        item->NumValue(CCh::kOutputTax) = TextToDouble(m_strOutTax);
        // The sign is dropped and the factor takes the item's quantity decimals: with 0 decimals
        // "-12.6" becomes 13.
        item->NumValue(CCh::kFactor) =
            RoundDouble(std::fabs(TextToDouble(m_strFactor)), item->IntValue(CCh::kQtyDecimals));
    }
    return true;
}

// Prepares the controls for the current record. The dialog object serves one record after another,
// so lists, texts and opening data are rebuilt here, and whatever a previous record left must be
// cleared.
bool CChModifyDlg::InitForRecord()
{
    if (!CKxTabModifyDlg::InitForRecord())
        return false;
    CCh* item = AsItem(m_pRecord);
    if (!item)
        return true;
    CKxDatabase* db = m_pDatabase;
    // The opening balance needs an existing warehouse besides the framework's conditions.
    const QString warehouse = m_pWarehouse ? *m_pWarehouse : QString();
    CChLb store(0);
    // The conditions run from cheap to costly: the warehouse is read from the database only when
    // the others already allow an opening balance. An empty or unknown warehouse code switches the
    // balance off.
    m_bOpening = m_nOpeningBalance != 0 && m_nSubCount == 0 && MayEnterInventoryOpening(*item) && !warehouse.isEmpty()
        && store.LoadByKey(db, 0, warehouse, nullptr, 0, nullptr, 0) > 0;

    const auto columnWidth = [&](int id) { return item->GetColumnSize(id); };
    Item<CKxEdit>(1058)->SetValueSpec(QStringLiteral("STRING DIGIT"), columnWidth(CCh::kBarCode));
    for (const auto& [id, column] : {std::pair{1424, int(CCh::kPosition)}, {1012, int(CCh::kSpec)},
                                     {1011, int(CCh::kOrigin)}, {1047, int(CCh::kCategory)}})
        Item<CKxEdit>(id)->SetValueSpec(QStringLiteral("MDBSTRING"), columnWidth(column));
    for (const int id : {1028, 1043})
        Item<CKxEdit>(id)->SetValueSpec(QStringLiteral("NUMBER"), 16, 2);
    m_strFactor = DoubleToText(std::fabs(item->NumValue(CCh::kFactor)));

    Combo(1009)->clear();
    Combo(1009)->addItems(CCh::ReadUsedUnits(db));
    CopyComboEntries(Combo(1009), Combo(1016));
    // The item's own units are set after the lists are filled, because adding the first entry to
    // an empty editable combo replaces its text.
    Combo(1009)->setEditText(item->TextValue(CCh::kUnit));
    Combo(1016)->setEditText(item->TextValue(CCh::kBigUnit));
    Combo(1009)->lineEdit()->setMaxLength(columnWidth(CCh::kUnit));
    Combo(1016)->lineEdit()->setMaxLength(columnWidth(CCh::kBigUnit));
    Item<QLabel>(1046)->setText(item->GetBigUnitText());

    CChTaxRate rates;
    CKxTabArray all;
    rates.SelectRecords(db, 0, QString(), QString(), &all);
    Combo(1030)->clear();
    for (const CKxTab& r : all) {
        const double rate = r.NumValue(CChTaxRate::kRate);
        // A rate that is zero within rounding is listed as "0"; rateText below writes the same for
        // the item's own rates, so both texts agree.
        Combo(1030)->addItem(std::fabs(rate) < 0.0000001 ? QStringLiteral("0") : DoubleToText(rate));
    }
    CopyComboEntries(Combo(1030), Combo(1019));
    const auto rateText = [](double rate) { return rate <= 0.00000015 ? QStringLiteral("0") : DoubleToText(rate); };
    m_strInTax = rateText(item->NumValue(CCh::kInputTax));
    m_strOutTax = rateText(item->NumValue(CCh::kOutputTax));

    CKxTabArray classes;
    CChz::BuildClassList(&classes, 1, 0, 0);
    Combo(2002)->clear();
    for (const CKxTab& c : classes)
        Combo(2002)->addItem(c.CodeValue() + u' ' + c.NameValue());
    // In mode 1 the class filter replaces the item's class outright, while the category filter
    // only fills a category that is still empty.
    if (m_nMode == 1 && m_pClass && !m_pClass->isEmpty())
        item->TextValue(CCh::kClass) = *m_pClass;
    if (m_nMode == 1 && m_pCategory && !m_pCategory->isEmpty() && item->TextValue(CCh::kCategory).isEmpty())
        item->TextValue(CCh::kCategory) = *m_pCategory;
    // The blank after the code makes the prefix match exact: "01" finds "01 name" but not "012
    // name". An unknown class selects the first entry, and CheckAndSave stores whatever is
    // selected.
    const int classAt = Combo(2002)->findText(item->TextValue(CCh::kClass).trimmed() + u' ', Qt::MatchStartsWith);
    Combo(2002)->setCurrentIndex(classAt < 0 ? 0 : classAt);

    // The fill functions may reset a value that has no entry, so it goes through a local variable
    // and is written back to the record.
    int cost = item->Group3Value(CCh::kCostMethod);
    FillCostMethodCombo(Combo(1032), cost, 0);
    item->Group3Value(CCh::kCostMethod) = cost;
    int other = item->Group3Value(CCh::kOtherMethod);
    FillOtherMethodCombo(Combo(1051), other, 0);
    item->Group3Value(CCh::kOtherMethod) = other;

    // Without categories the item goes without one; categories that could not be counted are
    // not "none", and the item keeps its own.
    bool counted = false;
    m_bHasCategories = db->CountRecords(CChd().GetTableName(0), QString(), QString(), &counted) > 0 || !counted;
    GetDlgItem(1047)->setVisible(m_bHasCategories);
    GetDlgItem(1015)->setVisible(m_bHasCategories);
    if (!m_bHasCategories)
        item->TextValue(CCh::kCategory).clear();

    for (const int id : {1034, 1039}) {
        Combo(id)->clear();
        // Position and number of decimals are the same, 0 to 6, which lets the handlers and
        // CheckAndSave use currentIndex directly.
        for (int n = 0; n < 7; ++n)
            Combo(id)->addItem(QString::number(n));
    }
    // A stored value outside the list is brought to its nearest end, so 9 shows as 6.
    Combo(1034)->setCurrentIndex(std::clamp(item->IntValue(CCh::kQtyDecimals), 0, 6));
    Combo(1039)->setCurrentIndex(std::clamp(item->IntValue(CCh::kPriceDecimals), 0, 6));

    const bool general = GetInventoryParamInt(0) == 1;
    GetDlgItem(1030)->setVisible(general);
    ShowRow(1058, GetInventoryParamInt(2) != 0);
    ShowRow(1424, GetInventoryParamInt(13) != 0);
    for (const int id : {1024, 1026, 1028, 1043})
        ShowRow(id, m_bOpening);
    // A small-scale taxpayer's amounts hold their tax: no tax row.
    QWidget* taxEdit = GetDlgItem(1043);
    taxEdit->setVisible(m_bOpening && general);
    // Only the tax edit and its caption go. Hiding the whole row would also take away the button
    // 1014, which opens the balance by lines.
    for (auto* label : findChildren<QLabel*>())
        if (label->buddy() == taxEdit)
            label->setVisible(m_bOpening && general);

    // An empty m_openingLines means that no lines were confirmed for this record yet; leftovers
    // would otherwise be saved with the next item.
    m_strQty.clear();
    m_strPrice.clear();
    m_strAmount.clear();
    m_strTax.clear();
    m_openingLines.reset();
    // The item's pictures; a file without any has no picture table yet.
    m_pictures.clear();
    if (m_nMode == 0 && !item->CodeValue().isEmpty()
        && db->TableExists(CImageStore::GetTableName(CChDataType::kModule)))
        CImageStore::ReadItemImages(db, CChDataType::kModule, m_pictures, item->CodeValue());
    // The viewer gets the address of m_pictures, the same array that CheckAndSave shrinks and
    // attaches to the item.
    m_pShow->SetImages(&m_pictures);
    m_pShow->SetEditable(true);
    m_pShow->UpdateButtons();
    if (m_bOpening && m_nMode == 0) {
        CCh::ItemOpeningFigures figures;
        // Without figures from the read, the four texts stay empty.
        if (item->ReadOpeningFigures(db, warehouse, &figures)) {
            m_strQty = item->FormatQtyByUnits(figures.quantity);
            m_strPrice = item->FormatPriceByUnits(figures.quantity, figures.amount);
            m_strAmount = DoubleToText(figures.amount);
            m_strTax = DoubleToText(figures.tax);
        }
    }
    // Runs last because it depends on m_bOpening, the factor text and the methods settled above.
    RefreshOpeningStates();
    adjustSize();
    return true;
}

// Brings the controls in line with the record's costing methods and returns true when the opening
// balance has to be entered by lines. It also renews the record's factor from m_strFactor, so
// callers must have that string up to date.
bool CChModifyDlg::RefreshOpeningStates()
{
    CCh* item = AsItem(m_pRecord);
    if (!item)
        return false;
    item->NumValue(CCh::kFactor) = RoundDouble(std::fabs(TextToDouble(m_strFactor)), item->IntValue(CCh::kQtyDecimals));
    const int cost = item->Group3Value(CCh::kCostMethod);
    // With both methods 0 the totals are typed directly. A cost method of 1, or any other-method
    // from 1 to 3, needs the line dialog, and the totals then merely show its sums.
    const bool perLine = m_bOpening && (cost != 0 || item->Group3Value(CCh::kOtherMethod) != 0);
    if (m_bOpening) {
        for (const int id : {1024, 1026, 1028, 1043})
            GetDlgItem(id)->setEnabled(!perLine);
    }
    GetDlgItem(1014)->setVisible(m_bOpening);
    GetDlgItem(1014)->setEnabled(perLine);
    // Cost method 2 allows no big unit and no quantity decimals, so the controls for them are
    // locked.
    for (const int id : {1034, 1016, 1045})
        GetDlgItem(id)->setEnabled(cost != 2);
    const bool twoUnits = item->NumValue(CCh::kFactor) >= kMinFactor;
    if (twoUnits) {
        // With two units, quantity and price are typed as combined text, so "-" and "/" are
        // accepted and the 16-digit number format is replaced by a 30-character string. The price
        // also accepts a decimal point.
        Item<CKxEdit>(1024)->SetValueSpec(QStringLiteral("STRING 0123456789-/"), 30);
        Item<CKxEdit>(1026)->SetValueSpec(QStringLiteral("STRING 0123456789.-/"), 30);
    } else {
        Item<CKxEdit>(1024)->SetValueSpec(QStringLiteral("NUMBER"), 16, item->IntValue(CCh::kQtyDecimals));
        Item<CKxEdit>(1026)->SetValueSpec(QStringLiteral("NUMBER"), 16, item->IntValue(CCh::kPriceDecimals));
    }
    Item<CKxEdit>(1045)->SetValueSpec(QStringLiteral("NUMBER 0"), 16, item->IntValue(CCh::kQtyDecimals));
    return perLine;
}

void CChModifyDlg::ClearBigUnitForSpecificCost()
{
    CCh* item = AsItem(m_pRecord);
    if (item->Group3Value(CCh::kCostMethod) != 2)
        return;
    item->TextValue(CCh::kBigUnit).clear();
    item->NumValue(CCh::kFactor) = 0;
    // The text has to be reset with the number: RefreshOpeningStates and CheckAndSave recompute
    // the factor from m_strFactor and would bring the old one back.
    m_strFactor = DoubleToText(0);
}

void CChModifyDlg::OnCostMethod()
{
    // Typed text is saved into the record first, since the exchange at the end of the handler
    // writes the record back over the controls. The other handlers keep the same order.
    UpdateData(true);
    CCh* item = AsItem(m_pRecord);
    const int at = Combo(1032)->currentIndex();
    // The method is the digit that starts the entry's text, not its position.
    item->Group3Value(CCh::kCostMethod) = at < 0 ? 0 : TextToInt(Combo(1032)->currentText().left(1));
    if (item->Group3Value(CCh::kCostMethod) == 2) {
        Combo(1034)->setCurrentIndex(0);
        item->IntValue(CCh::kQtyDecimals) = 0;
    }
    // Must come before RefreshOpeningStates, which reads the factor text that this may clear.
    ClearBigUnitForSpecificCost();
    RefreshOpeningStates();
    UpdateData(false);
}

void CChModifyDlg::OnOtherMethod()
{
    UpdateData(true);
    const int at = Combo(1051)->currentIndex();
    // The list was filled without an empty entry, so the position, 0 to 3, is the method.
    AsItem(m_pRecord)->Group3Value(CCh::kOtherMethod) = at < 0 ? 0 : at;
    RefreshOpeningStates();
    UpdateData(false);
}

void CChModifyDlg::OnQtyDecimals()
{
    UpdateData(true);
    // The factor is rounded to these decimals, so a change reaches it too: 2.6 becomes 3 at 0
    // decimals. m_strFactor keeps the typed text, and RefreshOpeningStates derives the number from
    // it again.
    AsItem(m_pRecord)->IntValue(CCh::kQtyDecimals) = std::max(0, Combo(1034)->currentIndex());
    ClearBigUnitForSpecificCost();
    RefreshOpeningStates();
    UpdateData(false);
}

void CChModifyDlg::OnPriceDecimals()
{
    UpdateData(true);
    AsItem(m_pRecord)->IntValue(CCh::kPriceDecimals) = std::max(0, Combo(1039)->currentIndex());
    RefreshOpeningStates();
    UpdateData(false);
}

void CChModifyDlg::OnUnitChosen()
{
    CCh* item = AsItem(m_pRecord);
    if (!item || m_bInitializing)
        return;
    // The label is computed from a copy, so half-typed units do not reach the record before an
    // exchange or a save.
    CCh copy(*item);
    copy.TextValue(CCh::kUnit) = Combo(1009)->currentText();
    copy.TextValue(CCh::kBigUnit) = Combo(1016)->currentText();
    Item<QLabel>(1046)->setText(copy.GetBigUnitText());
}

void CChModifyDlg::OnCategoryButton()
{
    // Saves what has been typed so far; the exchange after the category dialog would otherwise
    // overwrite it with older values.
    UpdateData(true);
    CChdDlg categories(m_pDatabase, 1, AsItem(m_pRecord)->TextValue(CCh::kCategory));
    if (categories.DoModal() == IDOK && categories.GetTable())
        AsItem(m_pRecord)->TextValue(CCh::kCategory) = categories.GetTable()->CodeValue();
    UpdateData(false);
    GetDlgItem(1047)->setFocus();
}

// Reads the combo itself rather than m_strInTax, which is as old as the last exchange.
double CChModifyDlg::CurrentInputRate() const { return TextToDouble(Combo(1030)->currentText()); }

// Edits the opening balance line by line and shows the sums as the item's totals. Nothing is
// stored here: the confirmed lines wait in m_openingLines until CheckAndSave hands them to the
// item.
void CChModifyDlg::OnOpeningLines()
{
    CCh* item = AsItem(m_pRecord);
    // RefreshOpeningStates returning false means the totals are typed directly, and there are no
    // lines to edit.
    if (!item || !RefreshOpeningStates())
        return;
    const QString warehouse = m_pWarehouse ? *m_pWarehouse : QString();
    CItemOpeningLines lines;
    // Lines confirmed earlier in this session take precedence over the stored ones, so opening the
    // dialog again does not lose them. In other modes than 0 the list starts empty.
    if (m_openingLines) {
        lines = *m_openingLines;
    } else if (m_nMode == 0
               && CStockDocEngine::ListItemOpeningLines(m_pDatabase, GetCurrentUnitCode(), warehouse, item->CodeValue(),
                                                        &lines, false)
                      < 0) {
        KxMessageBox(m_pDatabase->LastError(), MB_OK | MB_ICONHAND);
        return;
    }
    CChOpeningLinesDlg dlg(m_pDatabase, *item, true, this);
    // The dialog works on its own copy, so cancelling leaves m_openingLines as it was.
    dlg.m_lines = lines;
    if (dlg.DoModal() != IDOK)
        return;
    m_openingLines = std::make_shared<CItemOpeningLines>(dlg.m_lines);
    double sums[3] = {0, 0, 0};
    for (int i = 0; i < m_openingLines->size(); ++i) {
        sums[0] += m_openingLines->quantities[i];
        sums[1] += m_openingLines->amounts[i];
        sums[2] += m_openingLines->taxes[i];
    }
    m_strQty = item->FormatQtyByUnits(sums[0]);
    // The price is derived from the summed quantity and amount, because the lines may each have a
    // different one.
    m_strPrice = item->FormatPriceByUnits(sums[0], sums[1]);
    m_strAmount = DoubleToText(sums[1]);
    m_strTax = DoubleToText(sums[2]);
    // setText does not trigger RecomputeOpening, which would replace the summed tax by one
    // calculated from the rate.
    Item<CKxEdit>(1024)->setText(m_strQty);
    Item<CKxEdit>(1026)->setText(m_strPrice);
    Item<CKxEdit>(1028)->setText(m_strAmount);
    Item<CKxEdit>(1043)->setText(m_strTax);
}

// Keeps quantity, price, amount and tax consistent while the user types. The edits are read
// directly because no exchange has run yet. `fromAmount` tells which side was typed, so that field
// is left alone and the other one is derived.
void CChModifyDlg::RecomputeOpening(bool fromAmount)
{
    CCh* item = AsItem(m_pRecord);
    m_strFactor = Item<CKxEdit>(1045)->text();
    m_strQty = Item<CKxEdit>(1024)->text();
    m_strPrice = Item<CKxEdit>(1026)->text();
    m_strAmount = Item<CKxEdit>(1028)->text();
    item->NumValue(CCh::kFactor) = RoundDouble(std::fabs(TextToDouble(m_strFactor)), item->IntValue(CCh::kQtyDecimals));
    const double quantity = item->ParseQtyByUnits(m_strQty);
    double amount = 0;
    if (fromAmount) {
        amount = TextToDouble(m_strAmount);
        m_strPrice = item->FormatPriceByUnits(quantity, amount);
        Item<CKxEdit>(1026)->setText(m_strPrice);
    } else {
        QString price = m_strPrice;
        // For an item with one unit, quantity 10 and price 11.3 give an amount of 113.00.
        amount = RoundDouble(CCh::ParsePriceInUnits(price, item->NumValue(CCh::kFactor)) * quantity, 2);
        m_strAmount = DoubleToText(amount);
        Item<CKxEdit>(1028)->setText(m_strAmount);
    }
    const double rate = CurrentInputRate();
    // The amount includes the tax, so the tax is the rate's share of rate plus 100: 113.00 at 13
    // gives 113 * 13 / 113 = 13.00. Unless parameter 0 is 1, the tax is 0.
    const double tax = GetInventoryParamInt(0) == 1 ? RoundDouble(amount * rate / (rate + 100), 2) : 0.0;
    m_strTax = DoubleToText(tax);
    Item<CKxEdit>(1043)->setText(m_strTax);
    // A changed factor may cross kMinFactor, and the formats of quantity and price have to follow.
    RefreshOpeningStates();
}

// Moves the combo choices into the record, validates them, attaches the opening balance and
// pictures, and saves under the write lock where stock is affected. A failed check returns before
// anything is attached to the item.
bool CChModifyDlg::CheckAndSave()
{
    CCh* item = AsItem(m_pRecord);
    if (!item)
        return CKxTabModifyDlg::CheckAndSave();
    for (const auto& [id, column] : {std::pair{1009, int(CCh::kUnit)}, {1016, int(CCh::kBigUnit)}}) {
        if (!CheckTypedValue(item->TextValue(column), QStringLiteral("MDBSTRING"), item->GetColumnSize(column)))
            return FailAt(id, T("单位中含有禁用字符！"), MB_OK | MB_ICONERROR);
    }
    const struct
    {
        int id;
        const char* message;
    } choices[] = {{1032, "未选择成本核算模式！"}, {1051, "未选择其他核算模式！"}, {1039, "未选择单价精度！"},
                   {1034, "未选择数量精度！"}};
    for (const auto& c : choices)
        if (Combo(c.id)->currentIndex() < 0)
            return FailAt(c.id, T(c.message));
    item->Group3Value(CCh::kCostMethod) = TextToInt(Combo(1032)->currentText().left(1));
    item->Group3Value(CCh::kOtherMethod) = Combo(1051)->currentIndex();
    item->IntValue(CCh::kPriceDecimals) = Combo(1039)->currentIndex();
    item->IntValue(CCh::kQtyDecimals) = Combo(1034)->currentIndex();
    // Repeats the rule of OnCostMethod, because the lines above have just taken the decimals from
    // the combo.
    if (item->Group3Value(CCh::kCostMethod) == 2) {
        item->IntValue(CCh::kQtyDecimals) = 0;
        ClearBigUnitForSpecificCost();
    }
    if (item->TextValue(CCh::kUnit).isEmpty())
        return FailAt(1009, T("未录入单位！"));
    if (item->TextValue(CCh::kUnit) == item->TextValue(CCh::kBigUnit))
        return FailAt(1016, T("大、小单位不能相同！"));
    // Computed after the decimals are settled and the big unit possibly cleared, as both decide
    // the result.
    item->NumValue(CCh::kFactor) = RoundDouble(std::fabs(TextToDouble(m_strFactor)), item->IntValue(CCh::kQtyDecimals));
    // The factor is checked only when a big unit is named; without one, 0 is allowed.
    if (!item->TextValue(CCh::kBigUnit).isEmpty() && item->NumValue(CCh::kFactor) < kMinFactor)
        return FailAt(1045, T("单位换算系统应该大于1！"));
    // The entry reads code, blank, name; the part before the blank is the class code.
    item->TextValue(CCh::kClass) = CutAtBlank(Combo(2002)->currentText());
    if (m_bHasCategories) {
        CChd category;
        const QString code = item->TextValue(CCh::kCategory);
        bool read = false;
        // `read` separates a failed query from a code that does not exist, so a database error is
        // not reported as a missing category.
        const int found = category.LoadByKey(m_pDatabase, 0, code, nullptr, 0, nullptr, -1, QString(), &read);
        if (!read)
            return false; // the failed read was shown
        if (found < 1)
            return FailAt(1047, T("存货分类：")
                              + category.ExpandTemplateText(0, FormatString(T("##rds@“%s”不存在！"), code)));
    }
    // True when the balance is typed as totals. Otherwise the confirmed lines are handed over, and
    // if the line dialog was not confirmed, no balance is handed over at all.
    const bool single = m_bOpening && !RefreshOpeningStates();
    if (m_bOpening && !single && m_openingLines)
        item->SetDialogOpeningLines(m_pWarehouse ? *m_pWarehouse : QString(), *m_openingLines);
    if (single) {
        CCh::ItemOpeningFigures figures;
        figures.quantity = item->ParseQtyByUnits(m_strQty);
        figures.amount = TextToDouble(m_strAmount);
        figures.tax = TextToDouble(m_strTax);
        item->SetDialogOpening(m_pWarehouse ? *m_pWarehouse : QString(), figures);
    }
    // Pictures come under the size limit of parameter 15 and are written with the item.
    CImageStore::ShrinkImages(CImageStore::GetSizeLimit(GetInventoryParamInt(15, m_pDatabase)), m_pictures);
    // The record receives its own copy of the pictures for the duration of the save.
    item->SetPictures(std::make_shared<const CImageDataArray>(m_pictures));
    // An editable opening balance is stock: the save runs under the write lock named for it
    // (the insert or modify inside keeps it). A refused lock has told why; nothing is saved.
    const bool lockHere = m_bOpening && !m_pDatabase->HoldsWriteLock();
    if (lockHere
        && !m_pDatabase->LockExclusiveWrite(GetStockDocTableName(0, false), T("保存存货所初余额"))) {
        item->SetPictures(nullptr);
        item->ClearDialogOpening();
        return false;
    }
    const bool saved = CKxTabModifyDlg::CheckAndSave();
    if (lockHere)
        m_pDatabase->UnlockExclusiveWrite();
    // Pictures and balance are removed from the record whether or not the save succeeded, so a
    // later save of the same record does not carry them along.
    item->SetPictures(nullptr);
    item->ClearDialogOpening();
    return saved;
}

// ===== The list ============================================================================

void CChList::OnColumnsBuilt(QStringList& captions, QList<int>& widths, QList<int>& formats, QList<int>& ids)
{
    // Other views keep the columns they were given.
    if (!IsOpeningView())
        return;
    // The four lists run in parallel, one position per column, so a column has to be added to each
    // of them, as the tax column is below.
    captions = {T("代码"), T("品名及规格"), T("单位"), T("数量"), T("单价"), T("金额")};
    widths = {60, 260, 50, 60, 90, 110};
    formats = {LVCFMT_LEFT, LVCFMT_LEFT, LVCFMT_CENTER, LVCFMT_RIGHT, LVCFMT_RIGHT, LVCFMT_RIGHT};
    ids = {2000, 2086, 2087, CCh::kOpeningQty, CCh::kOpeningPrice, CCh::kOpeningAmount};
    if (GetInventoryParamInt(0) == 1) {
        captions.append(T("税额"));
        widths.append(110);
        formats.append(LVCFMT_RIGHT);
        ids.append(CCh::kOpeningTax);
    }
}

bool CChList::LoadOwnRecords(CKxTabArray& records)
{
    const QString itemClass = m_pClass ? *m_pClass : QString();
    const QString category = m_pCategory ? *m_pCategory : QString();
    // The production filter applies when the first flag is 0 and the second 1; the third then
    // selects between 1 and -1 for the condition. CChDlg::FillFilters makes the same test for its
    // class list, and the two must agree.
    const bool production = m_pProduction && m_pProduction[0] == 0 && m_pProduction[1] == 1;
    // Without a filter the records are left untouched and false is returned.
    if (itemClass.isEmpty() && category.isEmpty() && !production)
        return false;
    CKxDatabase* db = GetDatabase();
    QString where = CCh::BuildClassCondition(itemClass, category, 1, db);
    // The last argument depends on whether a condition already stands in front of this one.
    if (production)
        where += BuildProductionClassCondition(false, 1, m_pProduction[2] >= 1 ? 1 : -1, where.isEmpty() ? 1 : 2);
    m_pTable->SelectRecords(db, Variant(), where, QStringLiteral("Order By KNO"), &records);
    return true;
}

void CChList::OnRecordsLoaded(int arg1, CKxTabArray& records, int arg2)
{
    // The figures are filled in before the base class processes the records, and only where their
    // columns are shown.
    if (IsOpeningView())
        CCh::FillOpeningFigures(GetDatabase(), m_pWarehouse ? *m_pWarehouse : QString(), records);
    CKxTabList::OnRecordsLoaded(arg1, records, arg2);
}

// ===== The dialog ==========================================================================

namespace {

// The order is unit, warehouse, class, category; OnInitDialog and the destructor both rely on
// these positions.
const char* const kFilterNames[] = {"ChDlg_HDO", "ChDlg_LNO", "ChDlg_CHZ", "ChDlg_CHD"};

} // namespace

CChDlg::CChDlg(CKxDatabase* db, int selectMode, bool useWarehouse, const QString& warehouse, const QString& code)
    : CKxTabDlg(selectMode, 820, db, 0), m_strWarehouse(warehouse), m_bUseWarehouse(useWarehouse)
{
    BuildTemplate760();
    setWindowTitle(T("存货目录"));
    // No opening-balance view here: the catalogue window has it.
    delete GetDlgItem(1418);
    // The filters above the list.
    auto* grid = qobject_cast<QGridLayout*>(layout());
    auto* row = new QHBoxLayout;
    const auto addCombo = [&](int labelId, const char* label, int id) {
        if (label) {
            auto* l = new QLabel(T(label), this);
            KxSetControlId(l, labelId);
            row->addWidget(l);
        }
        auto* c = new QComboBox(this);
        KxSetControlId(c, id);
        row->addWidget(c, 1);
        // `activated` does not fire when FillFilters sets the selection, so refilling the combos
        // does not reload the list.
        connect(c, &QComboBox::activated, this, [this] { OnFilterChosen(); });
        return c;
    };
    m_pWarehouseCombo = addCombo(1010, "仓库：", 1046);
    m_pClassCombo = addCombo(1011, "分类：", 2002);
    m_pCategoryCombo = addCombo(0, nullptr, 1047);
    grid->addLayout(row, 4, 0, 1, 2);

    // Static because m_tabs keeps its address; it has to exist as long as any of these dialogs.
    static const CCh table;
    m_tabs.m_pTableClass = &table;
    m_tabs.m_listClass = [] { return new CChList; };
    auto* editor = new CChModifyDlg(m_pDatabase, nullptr);
    // The editor gets the addresses of this dialog's own strings and so follows later filter
    // changes.
    editor->SetFilters(&m_strWarehouse, &m_strClass, &m_strCategory);
    m_tabs.m_pRecordDlg = editor;
    // Comes after the table class, the list factory and the editor are set. The list exists only
    // from here on, so its filters are connected afterwards.
    m_tabs.CreateViews();
    if (GetTable())
        GetTable()->CodeValue() = code;
    if (CChList* list = List()) {
        list->m_pWarehouse = &m_strWarehouse;
        list->m_pClass = &m_strClass;
        list->m_pCategory = &m_strCategory;
        list->m_pProduction = m_production;
    }
}

CChDlg::~CChDlg()
{
    // Only select mode 0 remembers its filters; a dialog opened in another mode leaves the stored
    // ones alone.
    if (m_tabs.m_nSelectMode != 0)
        return;
    const QStringList values = {GetCurrentUnitCode(), m_strWarehouse, m_strClass, m_strCategory};
    for (int i = 0; i < 4; ++i)
        (void)CRegistryKey::SetString(HKEY_CURRENT_USER, GetAppRegistryKey(), QString::fromLatin1(kFilterNames[i]),
                                      values[i]);
}

CChList* CChDlg::List() const { return dynamic_cast<CChList*>(GetList()); }

bool CChDlg::OnInitDialog()
{
    if (m_tabs.m_nSelectMode == 0) {
        QString values[4];
        for (int i = 0; i < 4; ++i)
            CRegistryKey::GetString(HKEY_CURRENT_USER, GetAppRegistryKey(), QString::fromLatin1(kFilterNames[i]),
                                    values[i]);
        // The unit is set before FillFilters, which lists the warehouses of the current unit. In
        // this mode the stored warehouse replaces the one given to the constructor.
        SetCurrentUnit(values[0]);
        m_strWarehouse = values[1];
        m_strClass = values[2];
        m_strCategory = values[3];
    }
    FillFilters();
    // The list's text import writes opening balances into the chosen warehouse.
    if (auto* table = dynamic_cast<CCh*>(GetTable()))
        table->SetImportWarehouse(m_strWarehouse);
    // Called last, so that whatever the base class loads already sees the restored filters.
    return CKxTabDlg::OnInitDialog();
}

void CChDlg::FillFilters()
{
    CKxDatabase* db = m_pDatabase;
    const auto fill = [](QComboBox* combo, const CKxTabArray& records, const QString& chosen, bool all) {
        combo->clear();
        if (all)
            combo->addItem(T("全部"));
        for (const CKxTab& r : records)
            combo->addItem(r.CodeValue() + u' ' + r.NameValue());
        // The blank after the code prevents a shorter code from matching a longer one. An empty or
        // unknown code selects the first entry, which for class and category is "全部".
        const int at = chosen.isEmpty() ? -1 : combo->findText(chosen + u' ', Qt::MatchStartsWith);
        combo->setCurrentIndex(at < 0 ? 0 : at);
    };
    CKxTabArray warehouses;
    if (m_bUseWarehouse) {
        const QString unit = GetCurrentUnitCode();
        CChLb(0).SelectWhere(db, 0, &warehouses, false, -1, &unit, 0);
    }
    fill(m_pWarehouseCombo, warehouses, m_strWarehouse, false);
    for (const int id : {1010, 1046})
        GetDlgItem(id)->setVisible(m_bUseWarehouse);
    CKxTabArray classes;
    if (m_production[0] == 0 && m_production[1] == 1)
        CChz::BuildClassList(&classes, 0, 1, m_production[2] >= 1 ? 1 : -1);
    else
        CChz::BuildClassList(&classes, 1, 0, 0);
    fill(m_pClassCombo, classes, m_strClass, true);
    CKxTabArray categories;
    CChd().SelectWhere(db, 0, &categories, false, -1, nullptr, 0);
    fill(m_pCategoryCombo, categories, m_strCategory, true);
    // With no categories defined there is nothing to filter by, and the combo disappears.
    m_pCategoryCombo->setVisible(!categories.IsEmpty());
}

void CChDlg::OnFilterChosen()
{
    // The selection is taken before the list is refilled and restored afterwards, so that changing
    // a filter does not drop it.
    m_tabs.TakeSelection();
    const auto code = [](QComboBox* combo) {
        // An empty code stands for no filter; it results from "全部" and from a combo without a
        // selection.
        return combo->currentIndex() < 0 || combo->currentText() == T("全部") ? QString()
                                                                              : CutAtBlank(combo->currentText());
    };
    // Without the warehouse combo, the warehouse given by the caller stays in force.
    const QString warehouse = m_bUseWarehouse ? code(m_pWarehouseCombo) : m_strWarehouse;
    const QString itemClass = code(m_pClassCombo);
    const QString category = code(m_pCategoryCombo);
    // Choosing the same entries again does not reload the list.
    if (warehouse == m_strWarehouse && itemClass == m_strClass && category == m_strCategory)
        return;
    m_strWarehouse = warehouse;
    m_strClass = itemClass;
    m_strCategory = category;
    if (auto* table = dynamic_cast<CCh*>(GetTable()))
        table->SetImportWarehouse(m_strWarehouse);
    RefillCurrentView();
    m_tabs.RestoreSelection();
    if (QWidget* view = GetMainView())
        view->setFocus();
}

void CChDlg::OnRecordSaved()
{
    // The saved item stays visible: the filters follow its class and category.
    const CKxTab* saved = m_tabs.m_pRecordDlg ? m_tabs.m_pRecordDlg->GetRecord() : nullptr;
    if (!saved)
        return;
    const QString itemClass = saved->TextValue(CCh::kClass).trimmed();
    const QString category = saved->TextValue(CCh::kCategory).trimmed();
    // An empty filter shows every class and stays empty; one that is set changes to the saved
    // item's class.
    if (!m_strClass.isEmpty() && m_strClass != itemClass)
        m_strClass = itemClass;
    // The category filter is compared as a prefix: "01" still covers an item in "0102" and stays,
    // while an item in "02" moves the filter to "02".
    if (!m_strCategory.isEmpty() && !category.startsWith(m_strCategory))
        m_strCategory = category;
    FillFilters();
}

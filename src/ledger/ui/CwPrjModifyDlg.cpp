/*
 * Runs the dialog that adds or edits one account, or, for book -1, an entry of a reduced form with
 * an address. The constructor builds the controls under fixed ids, and the other methods find them
 * by id. InitForRecord merges the record with what its parent imposes, then shows, fills or locks
 * the controls. While the user types, OnAccountingOptions and OnYearBeginChanged keep dependent
 * fields in step through UpdateData, which moves values between controls and members. CheckAndSave
 * validates first and then writes account, year-begin balance and card values in one transaction.
 */
#include "CwPrjModifyDlg.h"

#include "CwPrjBalances.h"
#include "CwPrjCards.h"
#include "CwPrjCombos.h"
#include "FolderDlg.h"
#include "KxDatabase.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxLogTask.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxTabArray.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"
#include "LedgerRepairs.h"
#include "LedgerSeams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace {

// Quantities, foreign amounts and amounts of at most this size count as zero, so they are not used
// as divisors.
constexpr double kYearBeginTiny = 1e-7;

// Empty text fails, and so do signs and spaces: "+12" is refused here although toInt alone would
// accept it.
bool AddressAllDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

} // namespace

// The ids given here are the contract with the rest of the class: data exchange, showing, enabling
// and failure messages all look controls up by them.
CCwPrjModifyDlg::CCwPrjModifyDlg(CKxDatabase* db, QWidget* parent) : CKxTabModifyDlg(762, db, parent)
{
    setWindowTitle(QStringLiteral("科目操作"));
    auto* grid = new QGridLayout(this);
    // A negative id leaves the label without a control id, so a label that is never hidden or
    // locked needs none.
    auto label = [this](int id, const QString& text) {
        auto* l = new QLabel(text, this);
        if (id >= 0)
            KxSetControlId(l, id);
        return l;
    };
    auto edit = [this](int id) {
        auto* e = new CKxEdit(this);
        KxSetControlId(e, id);
        return e;
    };
    auto combo = [this](int id) {
        auto* c = new QComboBox(this);
        KxSetControlId(c, id);
        return c;
    };
    auto check = [this](int id, const QString& text) {
        auto* c = new QCheckBox(text, this);
        KxSetControlId(c, id);
        return c;
    };
    // The last widget placed on a grid row advances the counter with row++; the ones before it use
    // plain row. A widget added to a row must keep that order or the rest shifts.
    int row = 0;
    auto* codeRow = new QHBoxLayout;
    codeRow->setSpacing(0);
    CKxEdit* parentEdit = edit(1404);
    // The parent's code is display only and out of the tab order. Right-aligned, with no spacing
    // before the account's own code, the two parts read as one full code.
    parentEdit->setReadOnly(true);
    parentEdit->setFocusPolicy(Qt::NoFocus);
    parentEdit->setAlignment(Qt::AlignRight);
    codeRow->addWidget(parentEdit, 1);
    codeRow->addWidget(edit(1406), 1);
    codeRow->addStretch(1);
    grid->addWidget(label(1239, QStringLiteral("&D.代码：")), row, 0);
    grid->addLayout(codeRow, row++, 1, 1, 3);
    grid->addWidget(label(-1, QStringLiteral("&M.名称：")), row, 0);
    grid->addWidget(edit(1407), row++, 1, 1, 3);
    grid->addWidget(label(1240, QStringLiteral("&L.科目类别：")), row, 0);
    grid->addWidget(combo(1241), row++, 1);
    grid->addWidget(check(1248, QStringLiteral("&U.需数量核算，数量单位：")), row, 0);
    grid->addWidget(edit(1249), row, 1);
    grid->addWidget(check(1250, QStringLiteral("&W.需外币核算，币种：")), row, 2);
    grid->addWidget(combo(1251), row++, 3);
    grid->addWidget(label(1272, QStringLiteral("&V.数量：")), row, 0);
    grid->addWidget(edit(1271), row, 1);
    grid->addWidget(label(1276, QStringLiteral("&U.外币金额：")), row, 2);
    grid->addWidget(edit(1275), row++, 3);
    grid->addWidget(label(1273, QStringLiteral("&J.单价：")), row, 0);
    grid->addWidget(edit(1274), row, 1);
    grid->addWidget(label(1277, QStringLiteral("&K.汇    率：")), row, 2);
    grid->addWidget(edit(1278), row++, 3);
    auto* directionRow = new QHBoxLayout;
    directionRow->addWidget(combo(1267));
    directionRow->addWidget(edit(1279));
    grid->addWidget(label(1268, QStringLiteral("&Y.余额方向：")), row, 0);
    grid->addLayout(directionRow, row, 1);
    grid->addWidget(check(1243, QStringLiteral("&B.往来结算")), row++, 2, 1, 2);
    grid->addWidget(label(1262, QStringLiteral("&G.账页格式：")), row, 0);
    grid->addWidget(combo(1263), row, 1);
    grid->addWidget(check(1269, QStringLiteral("&B.保留以前年度账簿记录")), row++, 2, 1, 2);
    auto* auxRow = new QHBoxLayout;
    // Ids 1253 to 1257 stand for auxiliary positions 0 to 4; loading and saving compute the id as
    // 1253 + i.
    for (int i = 0; i < 5; ++i)
        auxRow->addWidget(combo(1253 + i));
    grid->addWidget(label(1252, QStringLiteral("&F.辅助核算：")), row, 0);
    grid->addLayout(auxRow, row++, 1, 1, 3);
    grid->addWidget(label(1258, QStringLiteral("&H.在汇总账套中对应的科目：")), row, 0);
    grid->addWidget(edit(1259), row++, 1);
    auto* addressRow = new QHBoxLayout;
    addressRow->addWidget(edit(1261), 1);
    auto* browse = new QPushButton(QStringLiteral("…"), this);
    KxSetControlId(browse, 1266);
    browse->setFocusPolicy(Qt::NoFocus);
    addressRow->addWidget(browse);
    grid->addWidget(label(1260, QStringLiteral("&A.地址：")), row, 0);
    grid->addLayout(addressRow, row++, 1, 1, 3);
    // The card inputs take the remark's place; the remark moves below them.
    m_pCardPane = new QWidget(this);
    // BuildCardInputs casts the pane's layout to QGridLayout without a check, so this must stay a
    // grid.
    auto* cardGrid = new QGridLayout(m_pCardPane);
    cardGrid->setContentsMargins(0, 0, 0, 0);
    m_pCardPane->hide();
    grid->addWidget(m_pCardPane, row++, 0, 1, 4);
    grid->addWidget(label(1264, QStringLiteral("&Z.备注：")), row, 0, Qt::AlignTop);
    CKxEdit* remark = edit(1265);
    remark->setMinimumHeight(48);
    grid->addWidget(remark, row++, 1, 1, 3);
    auto* ok = new QPushButton(QStringLiteral("确定(&S)"), this);
    KxSetControlId(ok, IDOK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消(&X)"), this);
    KxSetControlId(cancel, IDCANCEL);
    grid->addWidget(ok, 0, 4);
    grid->addWidget(cancel, 1, 4);

    // The clicked signal fires for the user's clicks but not for setChecked, so checks set by code
    // do not start the handler.
    connect(Check(1248), &QCheckBox::clicked, this, [this] { OnAccountingOptions(); });
    connect(Check(1250), &QCheckBox::clicked, this, [this] { OnAccountingOptions(); });
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowseAddress(); });
    for (int id : {1271, 1274, 1275, 1278, 1279}) {
        // A value counts once it is complete: when the focus leaves its edit (or at OK).
        connect(Item<CKxEdit>(id), &QLineEdit::editingFinished, this, [this, id] { OnYearBeginChanged(id); });
    }
}

QComboBox* CCwPrjModifyDlg::Combo(int id) const
{
    return Item<QComboBox>(id);
}

QCheckBox* CCwPrjModifyDlg::Check(int id) const
{
    return Item<QCheckBox>(id);
}

// Hiding also passes 0 as the last argument, the value InitForRecord uses to lock a control;
// showing passes -1 instead.
void CCwPrjModifyDlg::ShowRows(std::initializer_list<int> ids, bool shown)
{
    for (int id : ids)
        ShowItem(id, shown ? SW_SHOW : SW_HIDE, shown ? -1 : 0);
}

// Without a record there is nothing to bind, and the exchange still succeeds. The combo boxes are
// not exchanged here: InitForRecord selects their entries and CheckAndSave reads them back.
bool CCwPrjModifyDlg::DoDataExchange(bool save)
{
    CKxTabModifyDlg::DoDataExchange(save);
    if (!m_pRecord)
        return true;
    CCwPrj& a = Account();
    DDX_Text(save, 1249, a.Text(CCwPrj::kQuantityUnit));
    DDX_Text(save, 1259, a.Text(CCwPrj::kSummaryAccount));
    DDX_Text(save, 1261, a.Text(CCwPrj::kAddress));
    DDX_Text(save, 1265, a.Text(CCwPrj::kNote));
    DDX_Text(save, 1271, m_strQuantity);
    DDX_Text(save, 1274, m_strPrice);
    DDX_Text(save, 1275, m_strForeign);
    DDX_Text(save, 1278, m_strRate);
    DDX_Text(save, 1279, m_strAmount);
    DDX_Check(save, 1269, m_nKeepYears);
    DDX_Check(save, 1248, m_nQuantity);
    DDX_Check(save, 1250, m_nForeign);
    // Each card field owns two ids, caption then edit. With a first id of 2000, field 2 has its
    // caption at 2004 and its edit at 2005.
    for (int i = 0; i < m_cardFields.size() && i < m_cardInputs.size(); ++i) {
        if (GetDlgItem(m_nFirstCardId + 2 * i + 1))
            DDX_Text(save, m_nFirstCardId + 2 * i + 1, m_cardInputs[i]);
    }
    return true;
}

// Brings the pane back to the state of an account without card fields, including the mark of a
// failed read. The pane's layout is not a widget, so it survives the loop and is used again.
void CCwPrjModifyDlg::ClearCardInputs()
{
    // Deleted at once rather than later, so the old controls are gone before BuildCardInputs looks
    // for the highest id in use.
    for (QWidget* w : m_pCardPane->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete w;
    m_pCardPane->hide();
    m_cardFields.clear();
    m_cardInputs.clear();
    m_bCardUnread = false;
    m_strCardUnread.clear();
}

// Rebuilds the card pane for one account. A failed read does not stop the dialog from opening; it
// sets m_bCardUnread, on which CheckAndSave refuses to save.
void CCwPrjModifyDlg::BuildCardInputs(const QString& code)
{
    ClearCardInputs();
    // Only a leaf account carries card values.
    if (m_strInfoRoot.isEmpty() || m_nSubCount > 0)
        return;
    bool read = false;
    const int fields = CBookCardField::LoadCard(m_pDatabase, Book(), m_strInfoRoot, &m_cardFields, &read);
    if (!read) {
        // A book without the definitions' table has no card fields.
        bool asked = false;
        const bool exists = m_pDatabase->TableExists(GetCardTableName(Book()), &asked);
        // The failed read is excused only when the table query itself worked and reported no
        // table. If the query failed too, or the table exists, the fields count as unread.
        m_bCardUnread = !asked || exists;
        m_strCardUnread = QStringLiteral("读取附加信息主题失败！");
    }
    if (fields <= 0)
        return;
    // Mode 1 is a new account: it has no stored values, so each field starts empty and the code is
    // not used.
    if (m_nMode == 1) {
        m_cardInputs = QStringList(m_cardFields.size(), QString());
    } else {
        m_cardInputs = LoadAccountCardInputs(m_pDatabase, Book(), code, GetCurrentUnitCode(), m_cardFields, &read);
        // Empty inputs in place of values that could not be read must not be saved over them.
        if (!read) {
            m_bCardUnread = true;
            m_strCardUnread = m_pDatabase->LastError().isEmpty() ? QStringLiteral("读取附加信息失败！")
                                                                 : m_pDatabase->LastError();
        }
    }
    // Numbering starts above the highest id in the dialog, so the generated controls cannot
    // collide with the fixed ones.
    m_nFirstCardId = GetMaxChildId(this) + 1;
    auto* grid = static_cast<QGridLayout*>(m_pCardPane->layout());
    for (int i = 0; i < m_cardFields.size(); ++i) {
        const CBookCardField& f = m_cardFields.at(i);
        auto* caption = new QLabel(f.NA + QStringLiteral("："), m_pCardPane);
        KxSetControlId(caption, m_nFirstCardId + 2 * i);
        auto* edit = new CKxEdit(m_pCardPane);
        KxSetControlId(edit, m_nFirstCardId + 2 * i + 1);
        // The comparison relies on the order of the field kinds: everything up to and including
        // Amount is entered as a number.
        if (f.lb <= CBookCardField::Amount)
            edit->SetValueSpec(QStringLiteral("NUMBER"), 18, f.GetDigits());
        else if (f.lb == CBookCardField::Text)
            edit->SetValueSpec(QStringLiteral("MDBSTRING"), f.GetDigits());
        else
            edit->SetValueSpec(QStringLiteral("STRING DIGIT"), f.GetDigits());
        // Two columns: even fields on the left, odd ones on the right.
        grid->addWidget(caption, i / 2, (i % 2) * 2);
        grid->addWidget(edit, i / 2, (i % 2) * 2 + 1);
    }
    m_pCardPane->show();
}

// Works in a fixed order: show everything, let the base class load, apply the parent's settings to
// the record, lock or hide by book, and only then write the members to the controls.
bool CCwPrjModifyDlg::InitForRecord()
{
    // The dialog starts from all of these shown, because the steps below lock or hide controls
    // according to the record and would otherwise build on the result of an earlier call.
    for (int id : {1240, 1241, 1248, 1249, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 1259, 1260, 1261, 1262,
                   1263, 1266, 1267, 1268, 1269, 1271, 1272, 1273, 1274, 1275, 1276, 1277, 1278, 1279, 1243}) {
        ShowItem(id, SW_SHOW, 1);
    }
    if (!CKxTabModifyDlg::InitForRecord())
        return false;
    CCwPrj& a = Account();
    CCwPrj& parent = Parent();
    const int book = Book();
    const bool isNew = m_nMode == 1;
    const QString unit = GetCurrentUnitCode();
    const QString fullCode = a.ParentValue() + a.CodeValue();
    const bool hasParent = !a.ParentValue().isEmpty();

    if (isNew) {
        // A sub-account starts on its parent's balance side, a top-level account on side 1.
        a.Direction() = hasParent ? parent.Direction() : 1;
        a.SetProperty(CCwPrj::P_INTERFACE, 0);
        a.SetProperty(CCwPrj::P_CURRENT, 0);
        a.SetProperty(CCwPrj::P_ROLE, 0);
        // The code is set aside around the copy, so m_pBefore ends up with the new record's values
        // under its own code.
        const QString code = m_pBefore->CodeValue();
        m_pBefore->CopyValuesFrom(a);
        m_pBefore->CodeValue() = code;
    }
    // Any value but 0 locks the settlement check box 1243 further down. Book -1 has no such check
    // box and uses 0.
    m_nCurrentFamily = book != -1 ? a.GetFamilyProperty(m_pDatabase, book, fullCode, CCwPrj::P_CURRENT, &unit) : 0;
    m_nInfoFamily = a.GetFamilyProperty(m_pDatabase, book, fullCode, CCwPrj::P_INFO_ROOT, &unit);
    // Integer division tests the tens: values 10 to 19 give 1 and lead to the lookup of the card
    // root, any others leave it empty.
    m_strInfoRoot = m_nInfoFamily / 10 == 1
                        ? a.GetFirstAccountByProperty(m_pDatabase, book, fullCode, CCwPrj::P_INFO_ROOT, 1, &unit)
                        : QString();
    // A new account has no code of its own yet: its parent is the nearest account above it.
    if (isNew && hasParent && m_strInfoRoot.isEmpty())
        m_strInfoRoot = FindAccountCardRoot(m_pDatabase, book, a.ParentValue(), unit);
    Item<CKxEdit>(1265)->SetValueSpec(QStringLiteral("MDBSTRING"), a.GetColumnSize(CCwPrj::kNote));
    BuildCardInputs(isNew ? QString() : m_pBefore->CodeValue());

    const CCwPrj before(*m_pBefore);
    // The balance cannot be edited here when the parent has auxiliary groups or when an existing
    // account has its interface property set. Book -1 never has one.
    if (isNew ? parent.GetAuxGroupCount() > 0 : (before.GetProperty(CCwPrj::P_INTERFACE) != 0 || parent.GetAuxGroupCount() > 0))
        m_bBalanceChange = 0;
    if (book == -1)
        m_bBalanceChange = 0;

    m_strQuantity.clear();
    m_strPrice.clear();
    m_strForeign.clear();
    m_strRate.clear();
    m_strAmount.clear();
    if (m_bBalanceChange) {
        for (int id : {1271, 1274, 1275, 1278})
            Item<CKxEdit>(id)->SetValueSpec(QStringLiteral("NUMBER"), 18, 6);
        Item<CKxEdit>(1279)->SetValueSpec(QStringLiteral("NUMBER"), 18, 2);
        CYearBeginSum sum;
        int rows = 0;
        if (isNew) {
            // The first sub-account starts with its parent's balance.
            CKxTabArray subs;
            if (hasParent && parent.LoadByKey(m_pDatabase, book, parent.CodeValue(), &subs, CKxTab::MATCH_DESCENDANTS,
                                              &unit, 0) == 0)
                rows = SumYearBeginOfAccount(m_pDatabase, book, parent.CodeValue(), unit, &sum);
        } else {
            rows = SumYearBeginOfAccount(m_pDatabase, book, before.CodeValue(), unit, &sum);
            // With auxiliary groups the balance is split over several combinations, so a single
            // figure cannot replace it. The editing is switched off once such rows are found.
            if (rows > 0 && before.GetAuxGroupCount() > 0)
                m_bBalanceChange = 0;
        }
        // The sums are signed, while the dialog shows them relative to the account's side. With
        // direction -1 a sum of -500 appears as 500.
        const double sign = a.Direction() < 0 ? -1 : 1;
        const double amount = sum.amount * sign;
        const double quantity = sum.quantity * sign;
        const double foreign = sum.foreignAmount * sign;
        // Price and rate are derived from the sums: 500 over a quantity of 20 gives a price of 25.
        // A divisor near zero gives 0.
        WriteYearBegin(quantity, std::fabs(quantity) > kYearBeginTiny ? amount / quantity : 0, foreign,
                       std::fabs(foreign) > kYearBeginTiny ? amount / foreign : 0, amount);
    }

    // Quantity and currency, the parent's accounting passed on.
    m_nQuantity = a.GetProperty(CCwPrj::P_QUANTITY) ? 1 : 0;
    m_nForeign = a.GetProperty(CCwPrj::P_FOREIGN) ? 1 : 0;
    m_nKeepYears = a.GetProperty(CCwPrj::P_KEEP_YEARS) ? 1 : 0;
    if (hasParent) {
        // In book -1 both options are copied from the parent and locked, whether on or off. In the
        // other books the parent can only force an option on; a sub-account may add one its parent
        // lacks.
        if (book == -1) {
            m_nQuantity = parent.HasQuantity() ? 1 : 0;
            m_nForeign = parent.HasForeign() ? 1 : 0;
            ShowItem(1248, SW_SHOW, 0);
            ShowItem(1250, SW_SHOW, 0);
        } else {
            if (parent.HasQuantity()) {
                m_nQuantity = 1;
                ShowItem(1248, SW_SHOW, 0);
            }
            if (parent.HasForeign()) {
                m_nForeign = 1;
                ShowItem(1250, SW_SHOW, 0);
            }
        }
        // The unit is imposed only if the parent has one, otherwise the sub-account may enter its
        // own. The currency below is imposed whenever the parent keeps foreign amounts.
        if (parent.HasQuantity() && !parent.Text(CCwPrj::kQuantityUnit).isEmpty()) {
            a.Text(CCwPrj::kQuantityUnit) = parent.Text(CCwPrj::kQuantityUnit);
            ShowItem(1249, SW_SHOW, 0);
        }
        if (parent.HasForeign()) {
            a.Text(CCwPrj::kCurrency) = parent.Text(CCwPrj::kCurrency);
            ShowItem(1251, SW_SHOW, 0);
        }
    }
    Item<CKxEdit>(1249)->SetValueSpec(QStringLiteral("MDBSTRING"), a.GetColumnSize(CCwPrj::kQuantityUnit));
    // Without any currency to choose from, foreign accounting is switched off and its check box
    // locked.
    if (FillCurrencyCombo(Combo(1251), m_pDatabase, false) == 0) {
        m_nForeign = 0;
        ShowItem(1250, SW_SHOW, 0);
    }
    // An index of -1 shows no selection, so the first currency does not appear to be chosen.
    if (a.Text(CCwPrj::kCurrency).isEmpty())
        Combo(1251)->setCurrentIndex(-1);
    else
        SelectEntry(Combo(1251), a.Text(CCwPrj::kCurrency) + u' ');

    if (book == -1) {
        // Only a childless entry whose parent's code starts with 9 has an address. For others the
        // text is cleared as well as hidden, so a leftover address is not saved.
        const bool unitItem = parent.CodeValue().startsWith(u'9') && m_nSubCount == 0;
        ShowRows({1260, 1261, 1266}, unitItem);
        if (!unitItem)
            a.Text(CCwPrj::kAddress).clear();
        ShowRows({1252, 1253, 1254, 1255, 1256, 1257, 1258, 1259, 1262, 1263, 1267, 1268, 1269, 1243, 1240, 1241}, false);
        if (parent.CodeValue().startsWith(u'9') || (!isNew && before.CodeValue().startsWith(u'9')))
            ShowRows({1248, 1249, 1250, 1251}, false);
        // On a server the address is a number of up to four digits, so browsing for a folder is
        // locked; otherwise it is a folder path.
        if (m_pDatabase && m_pDatabase->IsServer()) {
            Item<CKxEdit>(1261)->SetValueSpec(QStringLiteral("STRING DIGIT"), 4);
            ShowItem(1266, SW_SHOW, 0);
        } else {
            Item<CKxEdit>(1261)->SetValueSpec(QStringLiteral("MDBSTRING"), a.GetColumnSize(CCwPrj::kAddress));
        }
    } else {
        FillDirectionCombo(Combo(1267), false);
        // Entry 0 is direction 1 and entry 1 is direction -1. CheckAndSave reads the side from the
        // entry's text instead, where a leading "1" means -1.
        Combo(1267)->setCurrentIndex(a.Direction() >= 0 ? 0 : 1);
        FillPropertyCombo(Combo(1241), book, CCwPrj::P_CATEGORY, false);
        // In book 1 a sub-account takes its parent's category, so the choice stays open only for
        // top-level accounts of that book.
        if (book == 1 && hasParent)
            a.SetProperty(CCwPrj::P_CATEGORY, parent.GetProperty(CCwPrj::P_CATEGORY));
        SelectEntry(Combo(1241), QString::number(a.GetProperty(CCwPrj::P_CATEGORY)));
        Combo(1241)->setEnabled(book == 1 && !hasParent);
        QList<CCwPrj> groups;
        CCwPrj::GetAuxGroups(m_pDatabase, groups);
        for (int i = 0; i < 5; ++i) {
            QComboBox* c = Combo(1253 + i);
            FillAuxGroupCombo(c, groups, 1);
            // A group set on the parent is fixed at the same position in the sub-account.
            // Positions the parent leaves free can still take a group of their own.
            if (hasParent && parent.GetAuxGroup(i) >= 0) {
                a.SetAuxGroup(i, parent.GetAuxGroup(i));
                c->setEnabled(false);
            }
            const int g = a.GetAuxGroup(i);
            SelectEntry(c, g >= 0 ? QString::number(g) : QString());
            if (c->count() <= 1)
                c->setEnabled(false);
        }
        Check(1243)->setChecked(a.GetProperty(CCwPrj::P_CURRENT) == 2);
        FillPropertyCombo(Combo(1263), book, CCwPrj::P_PAGE, false);
        SelectEntry(Combo(1263), QString::number(a.GetProperty(CCwPrj::P_PAGE)));
        Item<CKxEdit>(1259)->SetValueSpec(QStringLiteral("STRING DIGIT"), a.GetColumnSize(CCwPrj::kSummaryAccount));
        if (book == 2)
            ShowRows({1240, 1241}, false);
        if (!m_bBalanceChange)
            ShowRows({1271, 1272, 1273, 1274, 1275, 1276, 1277, 1278, 1279}, false);
        if (m_nCurrentFamily != 0)
            ShowItem(1243, SW_SHOW, 0);
        // All five combos are filled from the same groups, so the first and last are enough to
        // tell that there is nothing to choose. The summary account's controls are hidden along
        // with them.
        if (Combo(1253)->count() <= 1 && Combo(1257)->count() <= 1)
            ShowRows({1252, 1253, 1254, 1255, 1256, 1257, 1258, 1259}, false);
        ShowRows({1260, 1261, 1266}, false);
    }
    // The members must reach the controls first: OnAccountingOptions begins by reading the
    // controls back and would otherwise overwrite the values prepared above.
    UpdateData(false);
    OnAccountingOptions();
    adjustSize();
    return true;
}

// Reads the two check boxes and enables what depends on them. Unit and currency also need their
// check box to be enabled, so values imposed by the parent stay locked; the balance fields need
// m_bBalanceChange instead.
void CCwPrjModifyDlg::OnAccountingOptions()
{
    UpdateData(true);
    GetDlgItem(1249)->setEnabled(Check(1248)->isEnabled() && m_nQuantity);
    GetDlgItem(1271)->setEnabled(m_nQuantity && m_bBalanceChange);
    GetDlgItem(1274)->setEnabled(m_nQuantity && m_bBalanceChange);
    GetDlgItem(1251)->setEnabled(Check(1250)->isEnabled() && m_nForeign);
    GetDlgItem(1275)->setEnabled(m_nForeign && m_bBalanceChange);
    GetDlgItem(1278)->setEnabled(m_nForeign && m_bBalanceChange);
    UpdateData(false);
    // The page format follows the options: 5 for quantity with foreign amounts, 2 for quantity
    // alone, 4 for foreign amounts alone, 0 for neither.
    if (Book() != -1)
        SelectEntry(Combo(1263), m_nQuantity && m_nForeign ? QStringLiteral("5")
                                 : m_nQuantity             ? QStringLiteral("2")
                                 : m_nForeign              ? QStringLiteral("4")
                                                           : QStringLiteral("0"));
}

// Sets the numbers and their texts together, because OnYearBeginChanged finds an edit by comparing
// the two. The order amount, quantity, price, foreign, rate is shared with its arrays. The
// controls change only at the caller's next UpdateData(false).
void CCwPrjModifyDlg::WriteYearBegin(double quantity, double price, double foreign, double rate, double amount)
{
    m_values[0] = amount;
    m_values[1] = quantity;
    m_values[2] = price;
    m_values[3] = foreign;
    m_values[4] = rate;
    m_strQuantity = DoubleToText(quantity);
    m_strPrice = DoubleToText(price);
    m_strForeign = DoubleToText(foreign);
    m_strRate = DoubleToText(rate);
    m_strAmount = DoubleToText(amount);
}

// Does not use the id it gets: it finds the edited field by comparing the texts with m_values, so
// a call without any edit changes nothing. The flag keeps it from running again while it writes
// its own results back.
void CCwPrjModifyDlg::OnYearBeginChanged(int)
{
    if (m_bRecalculating)
        return;
    const double before[5] = {m_values[0], m_values[1], m_values[2], m_values[3], m_values[4]};
    UpdateData(true);
    double amount = TextToDouble(m_strAmount);
    double quantity = TextToDouble(m_strQuantity);
    double price = TextToDouble(m_strPrice);
    double foreign = TextToDouble(m_strForeign);
    double rate = TextToDouble(m_strRate);
    const double after[5] = {amount, quantity, price, foreign, rate};
    int changed = -1;
    // The search stops at the first difference, so one field drives the recalculation, with the
    // amount taking precedence. Differences up to 1e-6 are not taken as edits.
    for (int i = 0; i < 5 && changed < 0; ++i) {
        if (std::fabs(after[i] - before[i]) > 1e-6)
            changed = i;
    }
    if (changed < 0)
        return;
    // With a divisor near zero the old price or rate is kept rather than cleared.
    const auto divide = [](double a, double b, double& out) {
        if (std::fabs(b) > kYearBeginTiny)
            out = a / b;
    };
    switch (changed) {
    // A new amount leaves quantity and foreign amount alone and adjusts price and rate: 600 with
    // quantity 20 gives price 30.
    case 0:
        divide(amount, quantity, price);
        divide(amount, foreign, rate);
        break;
    case 1:
        // An amount already entered is kept and the price gives way: 600 with quantity 24 makes
        // the price 25. Without an amount, quantity 10 at price 5 produces 50, and the rate
        // follows from that.
        if (std::fabs(quantity) > kYearBeginTiny && std::fabs(amount) > kYearBeginTiny) {
            price = amount / quantity;
        } else {
            amount = quantity * price;
            divide(amount, foreign, rate);
        }
        break;
    case 3:
        // Mirrors the quantity case: amount 700 with 100 in foreign currency gives rate 7.
        if (std::fabs(foreign) > kYearBeginTiny && std::fabs(amount) > kYearBeginTiny) {
            rate = amount / foreign;
        } else {
            amount = foreign * rate;
            divide(amount, quantity, price);
        }
        break;
    // A typed price sets the amount, and the rate is then fitted to it: 3 times 20 gives 60, which
    // over a foreign amount of 10 makes the rate 6.
    case 2:
        amount = price * quantity;
        divide(amount, foreign, rate);
        break;
    // Rate 7 on a foreign amount of 100 gives 700, and with quantity 20 the price becomes 35.
    case 4:
        amount = rate * foreign;
        divide(amount, quantity, price);
        break;
    default:
        break;
    }
    WriteYearBegin(quantity, price, foreign, rate, amount);
    m_bRecalculating = true;
    UpdateData(false);
    m_bRecalculating = false;
}

// Stores the chosen folder relative to the database's folder. From /data, the choice /data/u1
// becomes "./u1", /other becomes "../other" and /data itself becomes "./". A path that cannot be
// made relative, such as one on another drive, stays absolute.
void CCwPrjModifyDlg::OnBrowseAddress()
{
    const QString dataFolder = QFileInfo(m_pDatabase ? m_pDatabase->GetDatabaseName() : QString()).absolutePath();
    // Everything typed so far is taken into the members first, because the UpdateData(false) at
    // the end rewrites all the fields.
    UpdateData(true);
    CFolderDlg dlg(QDir(dataFolder).absoluteFilePath(Account().Text(CCwPrj::kAddress)), QString(), 704, this);
    if (dlg.DoModal() != IDOK)
        return;
    const QString chosen = dlg.GetPathName();
    QString relative = QDir(dataFolder).relativeFilePath(chosen);
    if (relative.isEmpty() || relative == QStringLiteral("."))
        relative = QStringLiteral("./");
    else if (!relative.startsWith(QStringLiteral("..")) && !QDir::isAbsolutePath(relative))
        relative = QStringLiteral("./") + relative;
    Account().Text(CCwPrj::kAddress) = relative;
    UpdateData(false);
    GetDlgItem(1261)->setFocus();
}

// Input is checked before the transaction opens, so a refused value touches no data. After that,
// any failing step returns before Commit.
bool CCwPrjModifyDlg::CheckAndSave()
{
    // OK can arrive while an edit still has the focus, so a value just typed is worked into the
    // others before saving.
    if (m_bBalanceChange)
        OnYearBeginChanged(0);
    UpdateData(true);
    CCwPrj& a = Account();
    const int book = Book();
    QString& address = a.Text(CCwPrj::kAddress);
    address = address.trimmed();
    if (book == -1 && !address.isEmpty()) {
        if (m_pDatabase->IsServer()) {
            // The unit's account-set number: it names the unit's database on the server.
            if (!AddressAllDigits(address) || address.toInt() <= 0)
                return FailAt(1261, QStringLiteral("账套位置应该是一个四位数的账套号！"));
            // Pads to four digits, so "12" becomes "0012". Longer numbers are not cut: "12345"
            // keeps five characters and fails the size test that follows.
            address = QStringLiteral("%1").arg(address.toInt(), 4, 10, QLatin1Char('0'));
            if (address.size() != 4)
                return FailAt(1261, QStringLiteral("账套位置应该是一个四位数的账套号！"));
        } else {
            const QString dataFolder = QFileInfo(m_pDatabase->GetDatabaseName()).absolutePath();
            QString path = address;
            // Only the copy used for the folder test gets forward slashes; the address is stored
            // as typed, apart from the trimming.
            path.replace(u'\\', u'/');
            if (!QFileInfo(QDir(dataFolder).absoluteFilePath(path)).isDir())
                return FailAt(1261, QStringLiteral("账套位置不存在！"));
        }
        UpdateData(false);
    }
    a.SetProperty(CCwPrj::P_QUANTITY, m_nQuantity);
    a.SetProperty(CCwPrj::P_FOREIGN, m_nForeign);
    // Without foreign accounting the currency is emptied, even if the combo still shows one.
    a.Text(CCwPrj::kCurrency) = m_nForeign ? EntryCode(Combo(1251)) : QString();
    if (book != -1) {
        a.Direction() = Combo(1267)->currentText().startsWith(u'1') ? -1 : 1;
        // A negative result means no usable entry, and the category then keeps its value; the page
        // format below is treated alike. For auxiliary groups a negative result is stored as -1,
        // which stands for no group.
        const int category = EntryDigit(Combo(1241));
        if (category >= 0)
            a.SetProperty(CCwPrj::P_CATEGORY, category);
        for (int i = 0; i < 5; ++i)
            a.SetAuxGroup(i, qMax(-1, EntryDigit(Combo(1253 + i))));
        a.SetProperty(CCwPrj::P_KEEP_YEARS, m_nKeepYears);
        a.SetProperty(CCwPrj::P_CURRENT, Check(1243)->isChecked() ? 2 : 0);
        const int page = EntryDigit(Combo(1263));
        if (page >= 0)
            a.SetProperty(CCwPrj::P_PAGE, page);
    }

    if (m_bCardUnread) {
        KxMessageBox(m_strCardUnread, MB_OK | MB_ICONHAND);
        return false;
    }
    // The id passed on failure is that of the field's edit, so the message belongs to the input
    // that was refused.
    for (int i = 0; i < m_cardFields.size() && i < m_cardInputs.size(); ++i) {
        QString message;
        if (!m_cardFields.at(i).ParseInput(m_cardInputs[i], &message))
            return FailAt(m_nFirstCardId + 2 * i + 1, message);
    }
    UpdateData(false);

    // The account, its year-begin balance, what the balance check removes and the card
    // values: one transaction.
    CKxTransaction tx(m_pDatabase);
    if (!tx.IsActive())
        return false;
    // The account goes first, since the balance and the card values are then saved under its code.
    if (!CKxTabModifyDlg::CheckAndSave())
        return false;
    // Tests the groups as just chosen in the dialog, so an account given auxiliary groups in this
    // edit gets no single balance.
    if (book != -1 && m_bBalanceChange && a.GetAuxGroupCount() == 0 && !SaveYearBegin())
        return false;
    if (!SaveAccountCardInputs(m_pDatabase, book, a.CodeValue(), GetCurrentUnitCode(), m_cardFields, m_cardInputs))
        return false;
    return tx.Commit();
}

// Must run inside the transaction of CheckAndSave. It passes the amounts as shown, with the side
// given separately, and an empty list for no auxiliary items. Price and rate are not passed, as
// InitForRecord derives them again from the sums.
bool CCwPrjModifyDlg::SaveYearBegin()
{
    CCwPrj& a = Account();
    const int book = Book();
    const QString unit = GetCurrentUnitCode();
    std::unique_ptr<ILedgerBookContext> context = MakeLedgerBookContext(m_pDatabase, book);
    if (!context)
        return false;
    const int direction = a.Direction() < 0 ? -1 : 1;
    if (!context->SaveYearBeginBalance(unit, a.CodeValue(), QStringList(), direction, TextToDouble(m_strAmount),
                                       TextToDouble(m_strQuantity), TextToDouble(m_strForeign)))
        return false;
    QString shown;
    QString message;
    // A negative count is a failure, and returning false keeps CheckAndSave from committing the
    // balance saved just before. A positive count only informs the user of what was removed.
    const int removed = RemoveYearBeginOfFamily(m_pDatabase, book, a.CodeValue(), unit, &shown, &message);
    if (removed < 0) {
        KxMessageBox(message, MB_OK | MB_ICONHAND);
        return false;
    }
    if (removed > 0)
        KxMessageBox(shown, MB_OK | MB_ICONINFORMATION);
    CKxLogTask(a.GetModule(), 1, QStringLiteral("操作(%1)%2的年初余额").arg(a.CodeValue(), a.NameValue()));
    return true;
}

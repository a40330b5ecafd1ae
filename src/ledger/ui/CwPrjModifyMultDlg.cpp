/*
 * Edits the properties of several accounts at once. OnInitDialog loads the chosen accounts and
 * folds their values into one set, where a difference becomes a keep marker: 0 for the direction,
 * -1 for a property, -2 for an auxiliary group, a keep entry for unit and currency. The controls
 * show that set, and what the first account's parent already fixes is locked. CheckAndSave clears
 * the same members, refills them from the controls and writes the unmarked ones into each account
 * through ModifyItem. m_strCodes links the steps: it shrinks to the accounts found, then to those
 * saved.
 */
#include "CwPrjModifyMultDlg.h"

#include "CwPrjCombos.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxLogTask.h"
#include "KxTabArray.h"
#include "KxUnitServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

// Splits at ";", trims, and drops empty parts and repeats while keeping the first order: "1001;
// 1002;;1001" gives 1001 and 1002. Without the duplicate check one account listed twice would
// count as two when the dialog asks for at least two, and would be saved twice.
QStringList BatchUniqueCodes(const QString& text)
{
    QStringList codes;
    for (const QString& c : text.split(u';', Qt::SkipEmptyParts)) {
        const QString code = c.trimmed();
        if (!code.isEmpty() && !codes.contains(code))
            codes.append(code);
    }
    return codes;
}

// A click moves a three-state box from unticked to ticked to "keep as is" and back.
class CBatchThreeStateBox : public QCheckBox
{
public:
    CBatchThreeStateBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) { setTristate(true); }

protected:
    // Qt's own three-state cycle goes from unticked to partially ticked first; this order lets one
    // click on an unticked box turn the option on.
    void nextCheckState() override
    {
        setCheckState(checkState() == Qt::Unchecked ? Qt::Checked
                      : checkState() == Qt::Checked ? Qt::PartiallyChecked
                                                    : Qt::Unchecked);
    }
};

// The properties the batch handles. The same list drives the comparison on loading and the writing
// on saving, so a property added here also needs a control that CheckAndSave reads, or it stays at
// -1 and is never written.
constexpr int kBatchCompared[] = {CCwPrj::P_CATEGORY, CCwPrj::P_KEEP_YEARS, CCwPrj::P_QUANTITY, CCwPrj::P_FOREIGN,
                             CCwPrj::P_PAGE};

} // namespace

CCwPrjModifyMultDlg::CCwPrjModifyMultDlg(CKxDatabase* db, const QString& codes, int book, QWidget* parent)
    : CKxAppDlg(763, db, parent, 128), m_strCodes(codes), m_nBook(book), m_first(book), m_parent(book)
{
    setWindowTitle(QStringLiteral("成批修改科目属性"));
    std::fill(std::begin(m_properties), std::end(m_properties), -1);
    // Groups need a marker of their own because -1 already means that no group is set; -2
    // therefore stands for "keep as is".
    std::fill(std::begin(m_aux), std::end(m_aux), -2);
    auto* grid = new QGridLayout(this);
    auto label = [this](int id, const QString& text) {
        auto* l = new QLabel(text, this);
        KxSetControlId(l, id);
        return l;
    };
    auto combo = [this](int id) {
        auto* c = new QComboBox(this);
        KxSetControlId(c, id);
        return c;
    };
    auto check = [this](int id, const QString& text) {
        auto* c = new CBatchThreeStateBox(text, this);
        KxSetControlId(c, id);
        return c;
    };
    grid->addWidget(label(1268, QStringLiteral("&Y.余额方向：")), 0, 0);
    grid->addWidget(m_direction = combo(1267), 0, 1);
    grid->addWidget(m_categoryLabel = label(1240, QStringLiteral("&L.科目类别：")), 1, 0);
    grid->addWidget(m_category = combo(1241), 1, 1);
    grid->addWidget(m_quantity = check(1248, QStringLiteral("&U.需数量核算，数量单位：")), 2, 0);
    m_unit = new CKxEdit(this);
    KxSetControlId(m_unit, 1249);
    grid->addWidget(m_unit, 2, 1);
    grid->addWidget(m_foreign = check(1250, QStringLiteral("&W.需外币核算，币    种：")), 3, 0);
    grid->addWidget(m_currency = combo(1251), 3, 1);
    grid->addWidget(label(1262, QStringLiteral("&G.账页格式：")), 4, 0);
    grid->addWidget(m_page = combo(1263), 4, 1);
    grid->addWidget(m_keep = check(1269, QStringLiteral("&B.保留以前年度账簿记录")), 5, 0, 1, 2);
    grid->addWidget(m_auxLabel = label(1252, QStringLiteral("&F.辅助核算：")), 6, 0);
    auto* auxRow = new QHBoxLayout;
    // Groups 0 to 4 take the control ids 1253 to 1257, and the index in m_auxCombos is the group
    // index used with GetAuxGroup and SetAuxGroup.
    for (int i = 0; i < 5; ++i)
        auxRow->addWidget(m_auxCombos[i] = combo(1253 + i));
    grid->addLayout(auxRow, 6, 1, 1, 2);
    auto* ok = new QPushButton(QStringLiteral("确定(&S)"), this);
    KxSetControlId(ok, IDOK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消(&X)"), this);
    KxSetControlId(cancel, IDCANCEL);
    grid->addWidget(ok, 0, 3);
    grid->addWidget(cancel, 1, 3);
    // clicked fires only for user clicks, so the setCheckState calls in OnInitDialog do not run
    // OnOptionsClicked while the fields are still being set up.
    connect(m_quantity, &QCheckBox::clicked, this, [this] { OnOptionsClicked(); });
    connect(m_foreign, &QCheckBox::clicked, this, [this] { OnOptionsClicked(); });
}

void CCwPrjModifyMultDlg::ShowRow(QWidget* label, QWidget* control, bool shown)
{
    label->setVisible(shown);
    control->setVisible(shown);
}

bool CCwPrjModifyMultDlg::DoDataExchange(bool save)
{
    // Only the unit text goes through the data exchange; combos and boxes are filled and read
    // directly in OnInitDialog and CheckAndSave.
    DDX_Text(save, 1249, m_strUnit);
    return true;
}

bool CCwPrjModifyMultDlg::OnInitDialog()
{
    CKxAppDlg::OnInitDialog();
    const QString unit = GetCurrentUnitCode();
    QStringList found;
    for (const QString& code : BatchUniqueCodes(m_strCodes)) {
        CCwPrj account(m_nBook);
        CKxTabArray records;
        // A code that no longer loads is left out without a message and also disappears from
        // m_strCodes below.
        if (account.LoadByKey(m_pDatabase, m_nBook, code, &records, CKxTab::MATCH_KEY, &unit, 0) < 1)
            continue;
        m_accounts.append(CCwPrj(records[0]));
        found.append(code);
    }
    m_strCodes = found.join(u';');
    if (m_accounts.size() < 2) {
        // A batch needs two accounts. The zero timer delays done until control is back in the
        // event loop, so the dialog is not closed in the middle of its own initialisation.
        QTimer::singleShot(0, this, [this] { done(IDCANCEL); });
        return true;
    }
    m_first = m_accounts.first();
    // Only the first account's parent is loaded, and it decides the locks for the whole batch. For
    // a top-level account m_parent stays empty, which is why later tests check ParentValue before
    // asking it anything.
    if (!m_first.ParentValue().isEmpty()) {
        CKxTabArray records;
        if (m_parent.LoadByKey(m_pDatabase, m_nBook, m_first.ParentValue(), &records, CKxTab::MATCH_KEY, &unit, 0) > 0)
            m_parent = CCwPrj(records[0]);
    }

    // The common values; a difference keeps the value as it is.
    m_nDirection = m_first.Direction() >= 0 ? 1 : -1;
    // All 20 slots take the first account's values, but just those in kBatchCompared are compared
    // with the other accounts; the rest must not be read as shared values.
    for (int p = 0; p < 20; ++p)
        m_properties[p] = m_first.GetProperty(p);
    for (int i = 0; i < 5; ++i)
        m_aux[i] = m_first.GetAuxGroup(i);
    m_strUnit = m_first.Text(CCwPrj::kQuantityUnit);
    m_strCurrency = m_first.Text(CCwPrj::kCurrency);
    // A marker, once set, stays, since each mismatch can only assign the marker again. With
    // directions 1, -1, 1 the second account sets 0, and the third differs from 0 and sets 0 once
    // more.
    for (const CCwPrj& a : m_accounts.mid(1)) {
        if ((a.Direction() >= 0 ? 1 : -1) != m_nDirection)
            m_nDirection = 0;
        for (int p : kBatchCompared) {
            if (a.GetProperty(p) != m_properties[p])
                m_properties[p] = -1;
        }
        for (int i = 0; i < 5; ++i) {
            if (a.GetAuxGroup(i) != m_aux[i])
                m_aux[i] = -2;
        }
        if (a.Text(CCwPrj::kQuantityUnit) != m_strUnit)
            m_strUnit = kKeepEntry;
        if (a.Text(CCwPrj::kCurrency) != m_strCurrency)
            m_strCurrency = QStringLiteral("?");
    }

    FillDirectionCombo(m_direction, true);
    // Entry 0 is "keep as is", entry 1 the direction 1 and entry 2 the direction -1; CheckAndSave
    // reads the choice back from the leading "0" or "1" of the text.
    m_direction->setCurrentIndex(m_nDirection == 0 ? 0 : m_nDirection < 0 ? 2 : 1);
    FillPropertyCombo(m_category, m_nBook, CCwPrj::P_CATEGORY, true);
    SelectEntry(m_category, m_properties[CCwPrj::P_CATEGORY] < 0 ? QStringLiteral("?")
                                                                  : QString::number(m_properties[CCwPrj::P_CATEGORY]));
    // Book 2 has no category to choose. In the other case an account with a parent shows its
    // category but cannot change it here.
    if (m_nBook == 2)
        ShowRow(m_categoryLabel, m_category, false);
    else if (!m_first.ParentValue().isEmpty())
        m_category->setEnabled(false);

    auto tri = [](QCheckBox* box, int value) {
        box->setCheckState(value < 0 ? Qt::PartiallyChecked : value ? Qt::Checked : Qt::Unchecked);
    };
    tri(m_keep, m_properties[CCwPrj::P_KEEP_YEARS]);
    tri(m_quantity, m_properties[CCwPrj::P_QUANTITY]);
    tri(m_foreign, m_properties[CCwPrj::P_FOREIGN]);
    m_unit->SetValueSpec(QStringLiteral("MDBSTRING"), m_first.GetColumnSize(CCwPrj::kQuantityUnit));

    // A parent with quantity or currency accounting fixes that box for its children. The unit or
    // currency itself is locked only when the parent names one; otherwise this step leaves the
    // field open.
    const bool parentQuantity = !m_first.ParentValue().isEmpty() && m_parent.HasQuantity();
    const bool parentForeign = !m_first.ParentValue().isEmpty() && m_parent.HasForeign();
    if (parentQuantity) {
        m_quantity->setEnabled(false);
        if (!m_parent.Text(CCwPrj::kQuantityUnit).isEmpty())
            m_unit->setEnabled(false);
    }
    if (parentForeign) {
        m_foreign->setEnabled(false);
        if (!m_parent.Text(CCwPrj::kCurrency).isEmpty())
            m_currency->setEnabled(false);
    }
    // Both 0 and -1 close the field: a unit can be entered only when all the accounts already have
    // quantity accounting, or once the user ticks the box. The currency follows the same rule.
    if (m_properties[CCwPrj::P_QUANTITY] != 1)
        m_unit->setEnabled(false);
    if (m_properties[CCwPrj::P_FOREIGN] != 1)
        m_currency->setEnabled(false);

    // With no currencies to offer the row is hidden. Its box still holds the loaded state, so
    // saving writes back the shared value or keeps each account's own.
    if (FillCurrencyCombo(m_currency, m_pDatabase, true) == 0)
        ShowRow(m_foreign, m_currency, false);
    SelectEntry(m_currency, m_strCurrency == QStringLiteral("?") ? QStringLiteral("?") : m_strCurrency);

    FillPropertyCombo(m_page, m_nBook, CCwPrj::P_PAGE, true);
    SelectEntry(m_page, m_properties[CCwPrj::P_PAGE] < 0 ? QStringLiteral("?")
                                                          : QString::number(m_properties[CCwPrj::P_PAGE]));

    QList<CCwPrj> groups;
    CCwPrj::GetAuxGroups(m_pDatabase, groups);
    for (int i = 0; i < 5; ++i) {
        QComboBox* c = m_auxCombos[i];
        FillAuxGroupCombo(c, groups, 3);
        // Three cases: -2 selects "?", another negative value selects the empty entry for no
        // group, and 0 or more selects the entry with that number.
        SelectEntry(c, m_aux[i] == -2 ? QStringLiteral("?") : m_aux[i] < 0 ? QString() : QString::number(m_aux[i]));
        const bool parentHolds = !m_first.ParentValue().isEmpty() && m_parent.GetAuxGroup(i) >= 0;
        // A group already set in the parent is locked, as is a combo with fewer than three
        // entries, which has no real choice.
        if (c->count() < 3 || parentHolds)
            c->setEnabled(false);
    }
    if (m_auxCombos[0]->count() <= 2 && m_auxCombos[4]->count() < 3) {
        m_auxLabel->setVisible(false);
        for (QComboBox* c : m_auxCombos)
            c->setVisible(false);
    }
    UpdateData(false);
    adjustSize();
    return true;
}

// Runs after a click on either box and sets both fields. Only a full tick opens a field; "keep as
// is" counts as not ticked.
void CCwPrjModifyMultDlg::OnOptionsClicked()
{
    m_unit->setEnabled(m_quantity->isEnabled() && m_quantity->checkState() == Qt::Checked);
    m_currency->setEnabled(m_foreign->isEnabled() && m_foreign->checkState() == Qt::Checked);
}

// Turns the controls back into values and markers, then applies them to one account after another.
// Each account is saved by its own ModifyItem call, so a refusal does not stop the ones after it.
bool CCwPrjModifyMultDlg::CheckAndSave()
{
    // The members still hold the shared values from loading. Resetting them to the markers means
    // that a control skipped below leaves its property alone.
    std::fill(std::begin(m_properties), std::end(m_properties), -1);
    std::fill(std::begin(m_aux), std::end(m_aux), -2);
    m_nDirection = 0;
    const QString direction = m_direction->currentText();
    if (direction.startsWith(u'0'))
        m_nDirection = 1;
    else if (direction.startsWith(u'1'))
        m_nDirection = -1;
    // The entry's first character is its number, so a text starting with "3" stores 3. An empty
    // combo is skipped, which also protects the [0] access.
    if (m_nBook == 1 && !m_category->currentText().startsWith(u'?') && !m_category->currentText().isEmpty())
        m_properties[CCwPrj::P_CATEGORY] = m_category->currentText()[0].digitValue();
    if (m_keep->checkState() != Qt::PartiallyChecked)
        m_properties[CCwPrj::P_KEEP_YEARS] = m_keep->checkState() == Qt::Checked ? 1 : 0;
    const bool parentQuantity = !m_first.ParentValue().isEmpty() && m_parent.HasQuantity();
    const bool parentForeign = !m_first.ParentValue().isEmpty() && m_parent.HasForeign();
    // When the parent fixes quantity accounting the property stays -1, and the accounts keep their
    // own setting.
    if (!parentQuantity && m_quantity->checkState() != Qt::PartiallyChecked)
        m_properties[CCwPrj::P_QUANTITY] = m_quantity->checkState() == Qt::Checked ? 1 : 0;
    if (!parentForeign && m_foreign->checkState() != Qt::PartiallyChecked)
        m_properties[CCwPrj::P_FOREIGN] = m_foreign->checkState() == Qt::Checked ? 1 : 0;
    UpdateData(true);
    QString unit = m_strUnit.trimmed();
    // Switching quantity accounting off leaves the stored unit text untouched. An empty unit is
    // not a keep marker: it is written and clears the old one.
    if (m_properties[CCwPrj::P_QUANTITY] == 0 || unit.startsWith(u'?'))
        unit = QStringLiteral("?");
    QString currency = EntryCode(m_currency);
    if (m_properties[CCwPrj::P_FOREIGN] == 0 || currency.startsWith(u'?'))
        currency = QStringLiteral("?");
    if (!m_page->currentText().startsWith(u'?') && !m_page->currentText().isEmpty())
        m_properties[CCwPrj::P_PAGE] = m_page->currentText()[0].digitValue();
    for (int i = 0; i < 5; ++i)
        m_aux[i] = EntryDigit(m_auxCombos[i]);

    const QString unitCode = GetCurrentUnitCode();
    QStringList saved;
    for (const QString& code : BatchUniqueCodes(m_strCodes)) {
        CCwPrj account(m_nBook);
        CKxTabArray records;
        if (account.LoadByKey(m_pDatabase, m_nBook, code, &records, CKxTab::MATCH_KEY, &unitCode, 0) < 1)
            continue;
        // The account is read again instead of taken from m_accounts, so the changes start from
        // the record as it is now. The copy in old must be made before the first change, because
        // ModifyItem receives it as the former state.
        account = CCwPrj(records[0]);
        const CCwPrj old = account;
        if (m_nDirection != 0)
            account.Direction() = m_nDirection;
        for (int p : kBatchCompared) {
            if (m_properties[p] >= 0)
                account.SetProperty(p, m_properties[p]);
        }
        for (int i = 0; i < 5; ++i) {
            // Only -2 is skipped; -1 is written and removes the group from the account.
            if (m_aux[i] != -2)
                account.SetAuxGroup(i, m_aux[i]);
        }
        if (unit != QStringLiteral("?"))
            account.Text(CCwPrj::kQuantityUnit) = unit;
        if (currency != QStringLiteral("?"))
            account.Text(CCwPrj::kCurrency) = currency;
        // The chart's rules report a refusal; that account stays as it was.
        if (account.ModifyItem(m_pDatabase, m_nBook, old, false, true))
            saved.append(code);
    }
    // From here m_strCodes names only the accounts that were saved, and both the log entry and the
    // caller read it in that sense.
    m_strCodes = saved.join(u';');
    CCwPrj chart(m_nBook);
    CKxLogTask(chart.GetModule(), 0, QStringLiteral("成批修改%1的科目属性").arg(m_strCodes));
    return true;
}

/*
 * Asks which ledger pages to open, in one dialog for stock items and one for trading partners.
 * Each constructor adds its condition rows to the grid laid out by its base class, OnInitDialog
 * puts the members into the controls, and CheckData turns the selection and conditions into
 * m_pages, which the caller reads after OK. A single choice can become a page directly; a wider
 * one goes to StockDocEngine, and ConfirmBookPages lets the user decide on the pages found. A
 * failed check leaves m_pages empty.
 */
#include "ChBookOpenDlg.h"

#include "BusyWindow.h"
#include "InventoryParams.h"
#include "ChCatalogue.h"
#include "KxLayout.h"
#include "KxPrompt.h"
#include "KxTabDlg.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"
#include "StockDocEngine.h"
#include "StockReportCombos.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// An editable combo box that lets its owner fill it just before it drops down.
class CDropDownCombo : public QComboBox
{
public:
    CDropDownCombo(QWidget* parent, std::function<void()> fill) : QComboBox(parent), m_fill(std::move(fill))
    {
        setEditable(true);
        // Text typed and confirmed with Enter stays in the edit field and is not added to the
        // list, which holds database values only.
        setInsertPolicy(QComboBox::NoInsert);
    }
    void showPopup() override
    {
        // Filling clears the combo box and its edit text with it, so the typed value is saved
        // first and put back before the list opens.
        const QString typed = currentText();
        if (m_fill)
            m_fill();
        setEditText(typed);
        QComboBox::showPopup();
    }

private:
    std::function<void()> m_fill;
};

// One tracking attribute: its bit in m_nTracking, the ids of its label and box, and the column
// number that the query for its values takes.
struct BatchRow
{
    int flag, labelId, comboId, column;
    const char* caption;
};
constexpr BatchRow kBatchRows[] = {{1, 1041, 1042, 0, "批号："}, {2, 1043, 1044, 1, "效期："},
                                         {4, 1040, 1039, 2, "身份号："}};

// Focus on the dialog's list (or tree).
void FocusMainView(CKxTabDlg* dlg)
{
    if (QWidget* view = dlg->GetMainView())
        view->setFocus();
}

// Batch opening: `count` pages were found (-1: the read failed and the database has said so).
// None: the message; some: the question, whose 是 alone keeps them. Whether the book opens.
bool ConfirmBookPages(CKxTabDlg* dlg, int count, QList<CVoucherLine>& pages)
{
    if (count == 0)
        KxError(QStringLiteral("成批打开：指定条件的账户全为空账户！"));
    if (count > 0 && KxAskYesNoCancel(FormatString("适合指定条件的账页的账户共有%d个，要打开他们吗？", count)) == IDYES)
        return true;
    // Reached with no pages found, a failed read, or an answer other than yes. Emptying the list
    // keeps a refused set from being opened.
    pages.clear();
    FocusMainView(dlg);
    return false;
}

} // namespace

QLayout* AddBookPeriodRow(CKxVrkDlg* dlg)
{
    // The books cover the open year and the next.
    dlg->m_nFirstYear = GetAppEnvironment().m_nPY;
    // With 2024 open the choice is 2024 and 2025, the same two years for which SetBookLinkYear
    // accepts a link's period.
    dlg->m_nYearCount = 2;
    auto* row = new QHBoxLayout;
    auto* given = new QCheckBox(QStringLiteral("&T.指定时段："), dlg);
    KxSetControlId(given, 1124);
    row->addWidget(given);
    const auto box = [&](int id) {
        auto* combo = new QComboBox(dlg);
        KxSetControlId(combo, id);
        row->addWidget(combo);
    };
    // Three boxes stand before 至 and two after it: a period has one year with two months and two
    // days, so both its ends lie in that year.
    for (int id : {2004, 2008, 2009})
        box(id);
    auto* range = new QCheckBox(QStringLiteral("至"), dlg);
    KxSetControlId(range, 2013);
    row->addWidget(range);
    for (int id : {2011, 2012})
        box(id);
    row->addStretch(1);
    // clicked is sent for user actions, not for setChecked, so filling the dialog does not run
    // this handler. That is why both OnInitDialog methods call OnTimeRangeCheck themselves.
    QObject::connect(given, &QCheckBox::clicked, dlg, [dlg] { dlg->OnTimeRangeCheck(dlg); });
    QObject::connect(range, &QCheckBox::clicked, dlg, [dlg] { dlg->OnTimeRangeCheck(dlg); });
    return row;
}

CChBookOpenDlg::CChBookOpenDlg(CKxDatabase* db, const QString& warehouse, const QString& item, const QString& batch,
                               const QString& expiry, const QString& identity, int ledgerKind)
    : CChDlg(db, 3, true, warehouse, item), m_nLedgerKind(ledgerKind >= 0 && ledgerKind <= 3 ? ledgerKind : 0),
      m_strBatch(batch), m_strExpiry(expiry), m_strIdentity(identity)
{
    setWindowTitle(QStringLiteral("打开存货明细账"));
    m_bYearOptional = false;
    m_bMonthOptional = false;
    auto* grid = qobject_cast<QGridLayout*>(layout());
    // A grid of its own with six columns, enough for three pairs of label and box; the period row
    // spans them all.
    auto* conditions = new QGridLayout;
    conditions->addLayout(AddBookPeriodRow(this), 0, 0, 1, 6);
    const auto label = [&](int id, const char* caption, int row, int column) {
        auto* l = new QLabel(QString::fromUtf8(caption), this);
        // Only labels with an id can be hidden later through ShowItem, which the tracking labels
        // need.
        if (id > 0)
            KxSetControlId(l, id);
        conditions->addWidget(l, row, column);
        return l;
    };
    label(0, "账簿类别：", 1, 0);
    m_pLedgerKind = new QComboBox(this);
    KxSetControlId(m_pLedgerKind, 2015);
    conditions->addWidget(m_pLedgerKind, 1, 1);
    label(0, "金额：", 1, 2);
    m_pAmountBasis = new QComboBox(this);
    KxSetControlId(m_pAmountBasis, 2014);
    conditions->addWidget(m_pAmountBasis, 1, 3);
    int column = 0;
    for (const BatchRow& t : kBatchRows) {
        label(t.labelId, t.caption, 2, column);
        // The row is captured by value, as the function runs each time the list drops down, long
        // after this loop has ended.
        auto* combo = new CDropDownCombo(this, [this, t] { FillAttributeCombo(t.comboId, t.column); });
        KxSetControlId(combo, t.comboId);
        conditions->addWidget(combo, 2, column + 1);
        column += 2;
    }
    grid->addLayout(conditions, 5, 0, 1, 2);
}

CChBookOpenDlg::~CChBookOpenDlg() = default;

bool CChBookOpenDlg::OnInitDialog()
{
    if (!CChDlg::OnInitDialog())
        return false;
    FillLedgerKindCombo(*m_pLedgerKind, m_nLedgerKind, true, m_pDatabase);
    FillTaxModeCombo(*m_pAmountBasis, m_nAmountBasis, m_pDatabase);
    for (const BatchRow& t : kBatchRows) {
        // Attributes not in use lose both label and box. CheckData clears their values too, so a
        // hidden value cannot limit the ledger.
        if (!(m_nTracking & t.flag)) {
            ShowItem(t.labelId, SW_HIDE, 0);
            ShowItem(t.comboId, SW_HIDE, 0);
        }
    }
    if (m_nTracking == 0)
        adjustSize();
    // Must follow the filling of the combo boxes, and OnTimeRangeCheck must follow this, since it
    // works from the check boxes that are set here.
    UpdateData(false);
    OnTimeRangeCheck(this);
    return true;
}

bool CChBookOpenDlg::DoDataExchange(bool save)
{
    CChDlg::DoDataExchange(save);
    DDX_Check(save, 1124, m_bPeriodGiven);
    DDX_Check(save, 2013, m_bRange);
    DDX_Text(save, 1042, m_strBatch);
    DDX_Text(save, 1044, m_strExpiry);
    DDX_Text(save, 1039, m_strIdentity);
    return true;
}

QString CChBookOpenDlg::SelectedCodes() const
{
    // Several chosen items come back as one text joined by ";". The table has to hold the current
    // selection, so callers in this dialog run m_tabs.TakeSelection first.
    return GetTable() ? GetTable()->CodeValue().trimmed() : QString();
}

void CChBookOpenDlg::FillAttributeCombo(int id, int column)
{
    // Takes over the selection made since the last drop-down, so the values offered belong to the
    // item now selected.
    m_tabs.TakeSelection();
    auto* combo = Item<QComboBox>(id);
    if (!combo)
        return;
    combo->clear();
    QStringList values;
    // A failed read leaves the box empty; the value can still be typed.
    if (QueryDistinctDocColumnValues(m_pDatabase, SelectedCodes(), column, &values) > 0)
        combo->addItems(values);
}

void CChBookOpenDlg::FocusList()
{
    FocusMainView(this);
}

// The result is false in every case, so a check can show its message, drop the pages and leave
// with a single return. A negative id sends the focus to the list instead of a box.
bool CChBookOpenDlg::Refuse(const QString& message, int focusId)
{
    KxError(message);
    m_pages.clear();
    if (focusId < 0) {
        FocusList();
    } else if (QWidget* box = GetDlgItem(focusId)) {
        box->setFocus();
    }
    return false;
}

bool CChBookOpenDlg::CheckData()
{
    m_tabs.TakeSelection();
    m_nAmountBasis = std::max(m_pAmountBasis->currentIndex(), 0);
    // The ledger kind is the digit its entry starts with, not the entry's position, unlike the
    // amount basis above; without a selection it is 0.
    m_nLedgerKind = m_pLedgerKind->currentIndex() < 0 ? 0 : TextToInt(m_pLedgerKind->currentText().left(1));
    m_strBatch = m_strBatch.trimmed();
    m_strExpiry = m_strExpiry.trimmed();
    m_strIdentity = m_strIdentity.trimmed();
    if (!(m_nTracking & 1))
        m_strBatch.clear();
    if (!(m_nTracking & 2))
        m_strExpiry.clear();
    if (!(m_nTracking & 4))
        m_strIdentity.clear();
    m_pages.clear();
    const QString codes = SelectedCodes();
    const int n = CountDelimitedFields(codes, u';');
    const QString unit = GetCurrentUnitCode();
    // Without 至 the end repeats the start, so a period of month 03 is sent as 03 to 03.
    const QString months[2] = {m_strMonth1, m_bRange ? m_strMonth2 : m_strMonth1};
    const QString days[2] = {m_strDay1, m_bRange ? m_strDay2 : m_strDay1};

    if (m_strBatch.isEmpty() && m_strExpiry.isEmpty() && m_strIdentity.isEmpty()) {
        // One item opens without asking the database, so its page may turn out to have no rows.
        // Several items are counted first, and the user confirms the number.
        if (n == 1) {
            CVoucherLine page;
            page.KNO = codes;
            m_pages.append(page);
            return true;
        }
        int count = 0;
        {
            // The inner block ends the busy state before the confirmation question appears.
            CBusyWindow busy;
            count = CStockDocEngine::CountItemLedgerPages(m_pDatabase, m_nLedgerKind, m_bPeriodGiven != 0, m_strYear,
                                                          months, days, unit, m_strWarehouse, codes, &m_pages);
        }
        return ConfirmBookPages(this, count, m_pages);
    }

    // A batch or expiry is looked up under one item, so several codes are refused. An identity
    // number may go with several, because it leads to the item itself.
    if (n != 1 && (!m_strBatch.isEmpty() || !m_strExpiry.isEmpty()))
        return Refuse(QStringLiteral("只有指定了唯一的存货，才能指定批号或效期！"), -1);
    QString endDate;
    if (m_bPeriodGiven)
        endDate = m_strYear + months[1] + days[1];
    const bool itemByCode = m_strBatch.isEmpty() && m_strExpiry.isEmpty();
    // Four parallel lists: item code, batch, expiry and identity number. The same index in each
    // describes one tracked line, so a line must be removed from all four or none.
    QStringList keys[4];
    if (CStockDocEngine::ListItemTrackingKeys(m_pDatabase, m_nLedgerKind, unit, m_strWarehouse, m_strClass,
                                              m_strCategory, itemByCode && n == 1 ? codes : QString(),
                                              m_strBatch, m_strExpiry, m_strIdentity, endDate, keys)
        < 0) {
        // No message is added for a failed read; the dialog just drops the pages and returns to
        // the list.
        m_pages.clear();
        FocusList();
        return false;
    }
    // An identity number among several items: the lines of items under one of them (the codes
    // joined by ";" are no prefix of any item).
    if (itemByCode && n > 1) {
        // Empty parts are skipped because an empty code is a prefix of every item and would keep
        // all the lines.
        const QStringList chosen = codes.split(u';', Qt::SkipEmptyParts);
        for (qsizetype r = keys[0].size() - 1; r >= 0; --r) {
            // The prefix test lets a chosen group stand for its items: 01 keeps 0102 but not 0201.
            // The loop runs backwards so that removals do not shift lines still to be tested.
            const bool under = std::any_of(chosen.begin(), chosen.end(),
                                           [&](const QString& code) { return keys[0][r].startsWith(code.trimmed()); });
            if (!under) {
                for (QStringList& column : keys)
                    column.removeAt(r);
            }
        }
    }
    // Called just for the messages below, so the item is read only when one is shown. If it cannot
    // be loaded, its code stands in for the name.
    const auto itemText = [&] {
        CCh item;
        item.LoadByKey(m_pDatabase, 0, codes, nullptr, CKxTab::MATCH_KEY, &unit, 0);
        if (item.CodeValue().trimmed().isEmpty())
            item.CodeValue() = codes;
        return item.GetCodeNameText();
    };
    if (!m_strBatch.isEmpty() && !keys[1].contains(m_strBatch))
        return Refuse(FormatString("<%s>不是存货<%s>的批号！", m_strBatch, itemText()), 1042);
    if (!m_strExpiry.isEmpty() && !keys[2].contains(m_strExpiry))
        return Refuse(FormatString("<%s>不是存货<%s>的效期！", m_strExpiry, itemText()), 1044);
    CVoucherLine page;
    page.KNO = codes;
    if (!m_strIdentity.isEmpty()) {
        const qsizetype at = keys[3].indexOf(m_strIdentity);
        if (at < 0)
            return Refuse(FormatString("<%s>不是一个已存在的存货的身份号！", m_strIdentity), 1039);
        // The page takes the item that carries the identity number, not the selection: with 01
        // chosen and the number found on 0102, the page is for 0102. If a batch or expiry is given
        // as well, the two must be the same item.
        page.KNO = keys[0][at];
        if (!itemByCode && page.KNO != codes)
            return Refuse(FormatString("指定批号或效期的存货没有身份号为<%s>的货物！", m_strIdentity), 1039);
    }
    m_pages.append(page);
    return true;
}

// ===== Dialog 831 ================================================================================

CChJsBookOpenDlg::CChJsBookOpenDlg(CKxDatabase* db, int kind, const QString& code)
    : CChKhDlg(db, kind == 1 ? 1 : 0, 3, code), m_nKind(kind == 1 ? 1 : 0)
{
    m_bYearOptional = false;
    m_bMonthOptional = false;
    auto* grid = qobject_cast<QGridLayout*>(layout());
    auto* conditions = new QVBoxLayout;
    conditions->addLayout(AddBookPeriodRow(this));
    auto* groups = new QHBoxLayout;
    // The buttons get the frame as their parent, which makes the radio buttons of a group exclude
    // each other without affecting other groups.
    const auto group = [&](int id, const char* caption, const QList<std::pair<int, const char*>>& boxes, bool radio) {
        auto* frame = new QGroupBox(QString::fromUtf8(caption), this);
        if (id > 0)
            KxSetControlId(frame, id);
        auto* row = new QHBoxLayout(frame);
        for (const auto& [boxId, text] : boxes) {
            QAbstractButton* b = radio ? static_cast<QAbstractButton*>(new QRadioButton(QString::fromUtf8(text), frame))
                                       : new QCheckBox(QString::fromUtf8(text), frame);
            KxSetControlId(b, boxId);
            row->addWidget(b);
        }
        groups->addWidget(frame);
    };
    group(1425, "账簿类别", {{1041, "业务账"}, {1043, "核后账"}, {1044, "会计账"}}, true);
    group(0, "连带打开", {{1130, "下级"}, {1129, "类组"}}, false);
    group(0, "账簿记录", {{1131, "货单"}, {1132, "仅未结清"}}, false);
    groups->addStretch(1);
    conditions->addLayout(groups);
    grid->addLayout(conditions, 4, 0, 1, 2);
}

CChJsBookOpenDlg::~CChJsBookOpenDlg() = default;

QString CChJsBookOpenDlg::SelectedCodes() const
{
    return GetTable() ? GetTable()->CodeValue().trimmed() : QString();
}

bool CChJsBookOpenDlg::OnInitDialog()
{
    if (!CChKhDlg::OnInitDialog())
        return false;
    setWindowTitle(FormatString("打开应%s货款明细账", GetPayReceiveChar(GetCustomerKindSign(m_nKind))));
    // When this parameter is 0 the 会计账 choice is hidden. A remembered kind 3 is moved to 2 before
    // the buttons are set; otherwise the checked button would be the hidden one.
    if (GetInventoryParamInt(1, m_pDatabase) == 0) {
        if (m_nLedgerKind == 3)
            m_nLedgerKind = 2;
        ShowItem(1044, SW_HIDE, 0);
    }
    // Maps button ids to ledger kinds; CheckData uses the same pairs in reverse. Kind 1 has no
    // button here, so it leaves all three unchecked.
    for (const auto& [id, kind] : {std::pair{1041, 0}, {1043, 2}, {1044, 3}}) {
        if (auto* radio = Item<QRadioButton>(id))
            radio->setChecked(kind == m_nLedgerKind);
    }
    UpdateData(false);
    OnTimeRangeCheck(this);
    return true;
}

// The ledger kind is not exchanged here: OnInitDialog sets its radio buttons and CheckData reads
// them.
bool CChJsBookOpenDlg::DoDataExchange(bool save)
{
    CChKhDlg::DoDataExchange(save);
    DDX_Check(save, 1124, m_bPeriodGiven);
    DDX_Check(save, 2013, m_bRange);
    DDX_Check(save, 1130, m_bSubCustomers);
    DDX_Check(save, 1129, m_bClassGroup);
    DDX_Check(save, 1131, m_bDocLines);
    DDX_Check(save, 1132, m_bUnsettledOnly);
    return true;
}

bool CChJsBookOpenDlg::CheckData()
{
    m_tabs.TakeSelection();
    // Stays 0, the first button's kind, if no button is checked.
    m_nLedgerKind = 0;
    for (const auto& [id, kind] : {std::pair{1041, 0}, {1043, 2}, {1044, 3}}) {
        const auto* radio = Item<QRadioButton>(id);
        if (radio && radio->isChecked()) {
            m_nLedgerKind = kind;
            break;
        }
    }
    m_pages.clear();
    const QString codes = SelectedCodes();
    // One partner without 下级 becomes a page at once, with no count and no question. Otherwise the
    // engine lists the partners and fills m_pages.
    if (CountDelimitedFields(codes, u';') == 1 && !m_bSubCustomers) {
        CVoucherLine page;
        page.KNO = codes;
        m_pages.append(page);
        return true;
    }
    const QString months[2] = {m_strMonth1, m_bRange ? m_strMonth2 : m_strMonth1};
    const QString days[2] = {m_strDay1, m_bRange ? m_strDay2 : m_strDay1};
    int count = 0;
    {
        CBusyWindow busy;
        // 下级 and 类组 bring each chosen partner with the partners below it.
        const bool widen = m_bSubCustomers || m_bClassGroup;
        count = CStockDocEngine::ListAccountParties(
            m_pDatabase, GetCustomerKindSign(m_nKind), m_nLedgerKind, widen, widen, m_bUnsettledOnly != 0, m_bPeriodGiven != 0, m_strYear, months, days,
            GetCurrentUnitCode(), codes, &m_pages);
    }
    // A count of 0 or -1 ends here with an empty page list, and so does an answer other than yes.
    return ConfirmBookPages(this, count, m_pages);
}

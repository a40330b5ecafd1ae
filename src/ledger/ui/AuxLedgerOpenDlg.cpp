/*
 * Builds and runs the dialog that sets up an auxiliary-ledger report, and moves the settings
 * between it and the report document. The installed callback copies the document's settings into
 * the dialog's members, runs it, and writes them back only after OK. Inside, the constructor
 * creates the controls by id, OnInitDialog fills them and corrects the members to what the ledger
 * lines carry, and DoDataExchange moves values both ways. The group combos are outside that
 * exchange: OnGroupCloseUp reads them into m_groups. CheckData validates the choices and has the
 * ledger list the matching reports.
 */
#include "AuxLedgerOpenDlg.h"

#include "BookFilterDlg.h"
#include "CkRptDoc.h"
#include "CwPrj.h"
#include "CwPrjCombos.h"
#include "CwPrjDlg.h"
#include "KxDatabase.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxPrompt.h"
#include "KxText.h"
#include "LedgerSums.h"
#include "VoucherBook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The position in this table is the value kept in m_nAmountUnit and handed to the report, so the
// entries cannot be reordered on their own.
const char* const kAuxOpenAmountUnits[] = {"分", "元", "百元", "千元", "万元", "百万元", "亿元"};

} // namespace

// Creates the controls and their connections but leaves the ledger-dependent combos empty. Other
// methods find the controls by the ids given here, so an id must stay the same in both places.
CAuxReportOpenDlg::CAuxReportOpenDlg(CKxDatabase* db, QWidget* parent) : CKxVrkDlg(779, db, parent, 128)
{
    m_bYearOptional = false;
    m_bMonthOptional = false;
    setWindowTitle(QStringLiteral("打开辅助账明细表"));
    auto* layout = new QVBoxLayout(this);

    // The period and the amount unit.
    auto* period = new QHBoxLayout;
    period->addWidget(new QLabel(QStringLiteral("&T.报告期："), this));
    auto addCombo = [this](int id) {
        auto* box = new QComboBox(this);
        KxSetControlId(box, id);
        return box;
    };
    auto addCheck = [this](int id, const QString& caption) {
        auto* box = new QCheckBox(caption, this);
        KxSetControlId(box, id);
        return box;
    };
    for (int id : {2004, 2008, 2009})
        period->addWidget(addCombo(id));
    QCheckBox* range = addCheck(2013, QStringLiteral("至"));
    period->addWidget(range);
    for (int id : {2011, 2012})
        period->addWidget(addCombo(id));
    // Qt emits clicked for user actions and not for setChecked, so loading the members into the
    // boxes does not set off these handlers.
    connect(range, &QCheckBox::clicked, this, [this] { OnTimeRangeCheck(this); });
    auto* amountLabel = new QLabel(QStringLiteral("&J.金额单位："), this);
    QComboBox* amount = addCombo(1050);
    amountLabel->setBuddy(amount);
    period->addWidget(amountLabel);
    period->addWidget(amount);
    period->addStretch(1);
    layout->addLayout(period);

    // The rows under their headings; the main row first.
    auto* frame = new QGroupBox(this);
    auto* grid = new QGridLayout(frame);
    int column = 0;
    for (const char* heading : {"序", "科目组", "科目", "", "栏序", "底级", "去空", "枚举"})
        grid->addWidget(new QLabel(QString::fromUtf8(heading), frame), 0, column++);
    for (int n = 0; n < 6; ++n) {
        const int row = n == 0 ? 5 : n - 1;
        const int line = n + 1;
        auto* label = new QLabel(QStringLiteral("&%1.").arg(n), frame);
        grid->addWidget(label, line, 0);
        auto* group = new QComboBox(frame);
        KxSetControlId(group, kGroupIds[row]);
        label->setBuddy(group);
        grid->addWidget(group, line, 1);
        auto* code = new CKxEdit(frame);
        KxSetControlId(code, kCodeIds[row]);
        grid->addWidget(code, line, 2);
        auto* pick = new QPushButton(QStringLiteral("…"), frame);
        KxSetControlId(pick, kPickIds[row]);
        // A push button in a Qt dialog is autoDefault unless told otherwise and would take Enter
        // while focused; without it, Enter stays with the default OK button.
        pick->setAutoDefault(false);
        grid->addWidget(pick, line, 3);
        auto* order = new QComboBox(frame);
        KxSetControlId(order, kOrderIds[row]);
        grid->addWidget(order, line, 4);
        // The main row has no bottom level and no enumeration. kBottomIds and kEnumerateIds hold
        // five entries, so index 5 would run past their end.
        if (row < 5) {
            auto* bottom = new QComboBox(frame);
            KxSetControlId(bottom, kBottomIds[row]);
            grid->addWidget(bottom, line, 5);
        }
        auto* drop = new QCheckBox(frame);
        KxSetControlId(drop, kDropIds[row]);
        grid->addWidget(drop, line, 6);
        if (row < 5) {
            auto* enumerate = new QCheckBox(frame);
            KxSetControlId(enumerate, kEnumerateIds[row]);
            grid->addWidget(enumerate, line, 7);
        }
        if (row == 5)
            connect(pick, &QPushButton::clicked, this, [this] { OnPickMainAccount(); });
        else
            connect(pick, &QPushButton::clicked, this, [this, row] { OnPickAuxAccount(row); });
        // The row is captured by value because the loop variable is gone when the signal arrives.
        // The activated signal comes from a user's choice, so setCurrentIndex elsewhere does not
        // re-enter these handlers.
        connect(group, qOverload<int>(&QComboBox::activated), this, [this, row] { OnGroupCloseUp(row); });
        connect(order, qOverload<int>(&QComboBox::activated), this, [this, row] { OnColumnOrderCloseUp(row); });
    }
    grid->setColumnStretch(2, 1);
    layout->addWidget(frame);

    // The summing scope and the flags.
    auto* flags = new QHBoxLayout;
    auto* scope = new QGroupBox(QStringLiteral("&D.汇总范围"), this);
    auto* scopeLayout = new QHBoxLayout(scope);
    QCheckBox* book = addCheck(1048, QStringLiteral("账簿记录"));
    QCheckBox* reported = addCheck(1049, QStringLiteral("报入报表"));
    scopeLayout->addWidget(book);
    scopeLayout->addWidget(reported);
    connect(book, &QCheckBox::clicked, this, [this] { OnScopeCheck(); });
    connect(reported, &QCheckBox::clicked, this, [this] { OnScopeCheck(); });
    flags->addWidget(scope);
    flags->addWidget(addCheck(1047, QStringLiteral("&L.包含未核凭证")));
    flags->addWidget(addCheck(1059, QStringLiteral("动态表头")));
    flags->addStretch(1);
    layout->addLayout(flags);

    // The unit and the unit filters.
    auto* unitRow = new QHBoxLayout;
    auto* unitLabel = new QLabel(this);
    KxSetControlId(unitLabel, 2000);
    unitRow->addWidget(unitLabel);
    unitRow->addWidget(addCombo(2001), 1);
    layout->addLayout(unitRow);
    auto* filterRow = new QHBoxLayout;
    auto* matchLabel = new QLabel(QStringLiteral("单位代码还应适合："), this);
    KxSetControlId(matchLabel, 1239);
    auto* match = new CKxEdit(this);
    KxSetControlId(match, 1051);
    auto* excludeLabel = new QLabel(QStringLiteral("排除："), this);
    KxSetControlId(excludeLabel, 1240);
    auto* exclude = new CKxEdit(this);
    KxSetControlId(exclude, 1055);
    filterRow->addWidget(matchLabel);
    filterRow->addWidget(match, 1);
    filterRow->addWidget(excludeLabel);
    filterRow->addWidget(exclude, 1);
    filterRow->addWidget(addCheck(1206, QStringLiteral("枚举末级单位")));
    layout->addLayout(filterRow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("&O.打开"), this);
    KxSetControlId(ok, IDOK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&X.取消"), this);
    KxSetControlId(cancel, IDCANCEL);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

CAuxReportOpenDlg::~CAuxReportOpenDlg() = default;

// The order matters: the combos are filled first, then the members are corrected, and
// UpdateData(false) shows them at the end. Showing them earlier would select entries in combos
// that are still empty.
bool CAuxReportOpenDlg::OnInitDialog()
{
    if (!CKxVrkDlg::OnInitDialog())
        return false;

    // Digits, ";" and the two wildcards of the back end.
    const QString wildcards = m_pDatabase && m_pDatabase->GetType() == 0 ? QStringLiteral("*?") : QStringLiteral("%_");
    const QString spec = QStringLiteral("STRING 0123456789;") + wildcards;
    for (int id : {1051, 1055}) {
        if (auto* edit = Item<CKxEdit>(id))
            edit->SetValueSpec(spec, 0);
    }

    // Without a unit selector the filter controls are hidden, and their values are cleared too;
    // otherwise a filter handed in by the report would go on restricting it unseen.
    if (!InitUnitSelector(2000, 2001, 2, 2, QString(), QStringLiteral("全部"))) {
        for (int id : {1239, 1051, 1240, 1055, 1206})
            ShowItem(id, SW_HIDE, 0);
        adjustSize();
        m_strUnitFilters[0].clear();
        m_strUnitFilters[1].clear();
        m_bEnumerateUnits = 0;
    }

    setWindowTitle(QStringLiteral("打开：%1").arg(m_strTitle));
    if (auto* amount = Item<QComboBox>(1050)) {
        amount->clear();
        for (const char* unit : kAuxOpenAmountUnits)
            amount->addItem(QString::fromUtf8(unit));
    }

    // The usage of the ledger lines decides what each row may offer. It is copied into m_usage
    // because the context is local, while EnableRowControls needs the main row's entry later.
    CLedgerBookContext usage(m_pDatabase, 1);
    const bool anyAux = usage.ListAuxUsage() != 0;
    for (int i = 0; i < 5; ++i)
        m_usage[i] = usage.m_line.K[i].trimmed();
    m_usage[5] = usage.m_line.KNO.trimmed();

    if (auto* book = Item<QComboBox>(kGroupIds[5])) {
        book->clear();
        book->addItem(QString());
        book->addItem(QStringLiteral("0复式账"));
        book->addItem(QStringLiteral("1单式账"));
    }
    QList<CCwPrj> groups;
    // The position in this list is taken as the group digit in the loop below, so the list has to
    // be ordered by digit.
    CCwPrj::GetAuxGroups(m_pDatabase, groups);
    for (int i = 0; i < 5; ++i) {
        // Group 9 (external units) belongs to the fifth position alone.
        QList<CCwPrj> offered;
        for (int g = 0; g < groups.size(); ++g) {
            if ((g == 9) == (i == 4))
                offered.append(groups[g]);
        }
        if (auto* combo = Item<QComboBox>(kGroupIds[i]))
            FillAuxGroupCombo(combo, offered, 1);
    }

    for (int i = 0; i < 6; ++i) {
        const QString& used = m_usage[i];
        auto* combo = Item<QComboBox>(kGroupIds[i]);
        // A choice of group makes sense where the lines carry several. When no line has auxiliary
        // data at all, the combo is also open, provided it has more than the blank entry.
        if (combo)
            combo->setEnabled(used == QStringLiteral("=") || (!anyAux && combo->count() > 1));
        // The caller's group survives only for "=". Otherwise the usage decides: "3" sets group 3,
        // and an empty usage sets -1, whatever was handed in.
        if (used != QStringLiteral("="))
            m_groups[i] = used.isEmpty() ? -1 : TextToInt(used, -1);
        if (combo)
            SelectEntry(combo, m_groups[i] >= 0 ? QString::number(m_groups[i]) : QString());

        if (auto* edit = Item<CKxEdit>(kCodeIds[i]))
            edit->SetValueSpec(spec, 0);
        if (used.isEmpty())
            m_strCodes[i].clear();

        auto* order = Item<QComboBox>(kOrderIds[i]);
        if (order) {
            order->clear();
            order->addItem(QString());
            for (int n = 1; n <= 6; ++n)
                order->addItem(QString::number(n));
        }
        // A row without data cannot be a column, and the main row also needs a ledger to be
        // chosen. This has to come before the enumeration test below, which reads m_columnOrder.
        if (used.isEmpty() || (i == 5 && m_groups[5] < 0))
            m_columnOrder[i] = -1;
        if (order)
            order->setEnabled(!used.isEmpty() && (i < 5 || m_groups[5] >= 0));

        if (i < 5) {
            if (auto* bottom = Item<QComboBox>(kBottomIds[i])) {
                bottom->clear();
                for (int n = 1; n <= 6; ++n)
                    bottom->addItem(QString::number(n));
            }
            // Enumeration needs a group and a row that is not an output column, so a flag handed
            // in against that rule is dropped.
            if (m_groups[i] < 0 || m_columnOrder[i] >= 0)
                m_enumerate[i] = 0;
        }
    }
    UpdateData(false);
    // Runs after UpdateData(false) because the enabled state is derived from the members as
    // corrected above.
    for (int i = 0; i < 6; ++i)
        EnableRowControls(i);
    OnTimeRangeCheck(this);
    return true;
}

// Moves values between controls and members, except for the groups. Handlers therefore call
// UpdateData(true) before changing a member and UpdateData(false) after it, or text typed in other
// rows would be overwritten.
bool CAuxReportOpenDlg::DoDataExchange(bool save)
{
    CKxVrkDlg::DoDataExchange(save);
    DDX_CBIndex(save, 1050, m_nAmountUnit);
    DDX_Check(save, 1048, m_bBookRecords);
    DDX_Check(save, 1049, m_bReportedRecords);
    DDX_Check(save, 1047, m_bIncludeUnreviewed);
    for (int i = 0; i < 6; ++i) {
        if (auto* order = Item<QComboBox>(kOrderIds[i])) {
            if (save)
                m_columnOrder[i] = order->currentIndex() - 1 < -1 ? -1 : order->currentIndex() - 1;
            else
                order->setCurrentIndex(qBound(-1, m_columnOrder[i], 5) + 1);
        }
        if (i < 5)
            DDX_CBIndex(save, kBottomIds[i], m_bottomLevel[i]);
        DDX_Text(save, kCodeIds[i], m_strCodes[i]);
        DDX_Check(save, kDropIds[i], m_dropEmpty[i]);
        if (i < 5)
            DDX_Check(save, kEnumerateIds[i], m_enumerate[i]);
    }
    DDX_Check(save, 1206, m_bEnumerateUnits);
    DDX_Check(save, 1059, m_bDynamicHeading);
    DDX_Text(save, 1051, m_strUnitFilters[0]);
    DDX_Text(save, 1055, m_strUnitFilters[1]);
    return true;
}

// Works from the members and not from the controls, so they must be current when it is called.
// Code and pick button need a group; bottom level and drop flag need an output column.
void CAuxReportOpenDlg::EnableRowControls(int row)
{
    const bool grouped = m_groups[row] >= 0;
    const bool output = m_columnOrder[row] >= 0;
    ShowItem(kCodeIds[row], SW_SHOW, grouped ? 1 : 0);
    ShowItem(kPickIds[row], SW_SHOW, grouped ? 1 : 0);
    if (row == 5)
        ShowItem(kOrderIds[row], SW_SHOW, grouped && !m_usage[5].isEmpty() ? 1 : 0);
    else
        ShowItem(kBottomIds[row], SW_SHOW, output ? 1 : 0);
    ShowItem(kDropIds[row], SW_SHOW, output ? 1 : 0);
    // The flag of a disabled box stays as it is: the engine enumerates only positions with a
    // group that are not output columns.
    if (row < 5)
        ShowItem(kEnumerateIds[row], SW_SHOW, grouped && !output ? 1 : 0);
}

// The chart opens at the first of the codes joined by ";". The account picked there replaces the
// whole list, not just that first code.
void CAuxReportOpenDlg::OnPickMainAccount()
{
    UpdateData(true);
    // Ledger 0 (double-entry) opens book 1; any other value, -1 included, opens book 2. CheckData
    // uses the same mapping.
    const int book = m_groups[5] == 0 ? 1 : 2;
    CCwPrjDlg chart(m_pDatabase, 3, book, 0, -1, m_strCodes[5].section(QLatin1Char(';'), 0, 0), nullptr, 760, true,
                    this);
    if (chart.DoModal() == IDOK && chart.Chart()) {
        m_strCodes[5] = chart.Chart()->CodeValue().trimmed();
        UpdateData(false);
    }
    if (QWidget* edit = GetDlgItem(kCodeIds[5]))
        edit->setFocus();
}

void CAuxReportOpenDlg::OnPickAuxAccount(int row)
{
    UpdateData(true);
    const int group = m_groups[row];
    if (group < 0)
        return;
    // The edit holds codes without their group digit, while the chart works with full codes, hence
    // a conversion each way. With no code entered, the group digit itself is the starting point,
    // such as "3" for group 3.
    QString start = CBookFilterDlg::ConvertCodes(m_strCodes[row], group);
    if (start.isEmpty())
        start = QString::number(group);
    CCwPrjDlg chart(m_pDatabase, 3, -1, 0, -1, start.section(QLatin1Char(';'), 0, 0), nullptr, 760, true, this);
    if (chart.DoModal() == IDOK && chart.Chart()) {
        m_strCodes[row] = CBookFilterDlg::ConvertCodes(chart.Chart()->CodeValue().trimmed(), -1);
        UpdateData(false);
    }
    if (QWidget* edit = GetDlgItem(kCodeIds[row]))
        edit->setFocus();
}

// Codes belong to the group they were entered for, so a changed group clears them. Choosing the
// same group again leaves them alone, which is why CheckData can call this for the auxiliary rows.
void CAuxReportOpenDlg::OnGroupCloseUp(int row)
{
    UpdateData(true);
    auto* combo = Item<QComboBox>(kGroupIds[row]);
    const QString entry = combo ? combo->currentText().trimmed() : QString();
    // The first character of an entry is its digit: "1单式账" gives 1. A blank entry gives -1.
    const int group = entry.isEmpty() ? -1 : TextToInt(entry.left(1), -1);
    if (group != m_groups[row]) {
        m_groups[row] = group;
        m_strCodes[row].clear();
        UpdateData(false);
    }
    // With no ledger chosen the main row cannot be a column. setCurrentIndex does not emit
    // activated, so the handler is called directly to bring the blank choice into m_columnOrder.
    if (row == 5 && group < 0) {
        if (auto* order = Item<QComboBox>(kOrderIds[5]))
            order->setCurrentIndex(0);
        OnColumnOrderCloseUp(5);
    }
    EnableRowControls(row);
}

void CAuxReportOpenDlg::OnColumnOrderCloseUp(int row)
{
    UpdateData(true);
    EnableRowControls(row);
}

// Keeps at least one scope ticked. If both are off, the previous pair is restored, and if that was
// empty as well, the book records are switched on.
void CAuxReportOpenDlg::ApplyScopeRule(int previousBook, int previousReported)
{
    if (m_bBookRecords || m_bReportedRecords)
        return;
    m_bBookRecords = previousBook;
    m_bReportedRecords = previousReported;
    if (!m_bBookRecords && !m_bReportedRecords)
        m_bBookRecords = 1;
    UpdateData(false);
}

void CAuxReportOpenDlg::OnScopeCheck()
{
    // The members still hold the state before the click, so they must be saved before
    // UpdateData(true) overwrites them. With 1 and 0 before, unticking the first gives 0 and 0,
    // and the rule puts back 1 and 0.
    const int previousBook = m_bBookRecords;
    const int previousReported = m_bReportedRecords;
    UpdateData(true);
    ApplyScopeRule(previousBook, previousReported);
}

// Empties the results first, so a failed check leaves no lists from an earlier attempt. The
// controls are then read again through the same handlers the user triggers, before the rules are
// tested.
bool CAuxReportOpenDlg::CheckData()
{
    for (QStringList& list : m_results)
        list.clear();
    if (m_nAmountUnit < 0)
        return FailAt(1050, QStringLiteral("未选择金额单位!"));
    ApplyScopeRule(0, 0);
    for (int i = 0; i < 6; ++i)
        OnColumnOrderCloseUp(i);
    for (int i = 0; i < 5; ++i) {
        OnGroupCloseUp(i);
        if (m_columnOrder[i] >= 0 && m_bottomLevel[i] < 0)
            return FailAt(kBottomIds[i], QStringLiteral("科目%1未选择输出级次!").arg(i + 1));
    }
    for (int i = 0; i < 6; ++i) {
        if (m_columnOrder[i] < 0)
            continue;
        // Compares each output row with the rows after it, which is enough to find any pair
        // sharing a column. Rows at -1 are skipped, since many may be without a column.
        for (int j = i + 1; j < 6; ++j) {
            if (m_columnOrder[j] == m_columnOrder[i])
                return FailAt(kOrderIds[i], QStringLiteral("栏输出次序重复!"));
        }
    }
    bool anyOutput = false;
    // The main row is left out on purpose of the loop: at least one auxiliary position has to be a
    // column, and the main account alone does not pass.
    for (int i = 0; i < 5; ++i)
        anyOutput = anyOutput || m_columnOrder[i] >= 0;
    if (!anyOutput)
        return FailAt(kOrderIds[0], QStringLiteral("应至少选择一个输出栏！"));

    CLedgerBookContext ledger(m_pDatabase, m_groups[5] == 0 ? 1 : 2);
    int outputRows[6];
    CLedgerBookContext::SortColumnOrders(m_columnOrder, outputRows);
    // Positions that are output columns are never enumerated.
    int fixedSlots[5] = {-1, -1, -1, -1, -1};
    // Packs the auxiliary output rows to the front in column order, passing over the main row.
    // With outputRows {5, 2, 0, -1, -1, -1} the slots become {2, 0, -1, -1, -1}.
    for (int k = 0, n = 0; k < 6; ++k) {
        if (outputRows[k] >= 0 && outputRows[k] < 5)
            fixedSlots[n++] = outputRows[k];
    }
    // The unit flag comes first, so position i sits at index i + 1. The result lists are laid out
    // the same way, with the units in list 0.
    const int levels[6] = {m_bEnumerateUnits, m_enumerate[0], m_enumerate[1], m_enumerate[2], m_enumerate[3],
                           m_enumerate[4]};
    CAuxLedgerQuery query;
    for (int i = 0; i < 5; ++i) {
        query.codes[i] = m_strCodes[i];
        query.groups[i] = m_groups[i];
    }
    query.codes[5] = m_strCodes[5];
    const QString year = m_strYear;
    query.dates[0] = year + m_strMonth1 + m_strDay1;
    // Both dates share one year. Without a range the end repeats the start, so year 2023, month 05
    // and day 31 give "20230531" twice.
    query.dates[1] = year + (m_bRange ? m_strMonth2 : m_strMonth1) + (m_bRange ? m_strDay2 : m_strDay1);
    query.includeUnreviewed = m_bIncludeUnreviewed != 0;
    query.ownLines = m_bBookRecords != 0;
    query.externalLines = m_bReportedRecords != 0;
    query.units[0] = m_strUnitFilters[0];
    query.units[1] = m_strUnitFilters[1];
    QStringList lists[6];
    // A zero result takes the lists over as they are, with no message. Otherwise the length of
    // list 0 is the number of reports, and an empty one fails the check.
    if (ledger.ListAuxCombinations(levels, query, fixedSlots, lists) == 0) {
        for (int i = 0; i < 6; ++i)
            m_results[i] = lists[i];
        return true;
    }
    const int count = int(lists[0].size());
    if (count == 0)
        return FailAt(kOrderIds[0], QStringLiteral("根据目前账簿数据，没有枚举到适合条件的报表！"));
    for (int i = 0; i < 6; ++i)
        m_results[i] = lists[i];
    KxMessageBox(QStringLiteral("根据目前账簿数据，枚举到适合条件的报表%1张！").arg(count), MB_OK | MB_ICONINFORMATION);
    return true;
}

void InstallAuxLedgerOpenDialog()
{
    // The dialog lives on the stack of this callback, so its settings last for one opening and are
    // carried on by the document alone.
    CCkRptDoc::SetOpenAsker([](CCkRptDoc* doc) {
        CAuxReportOpenDlg dlg(doc->m_pDb);
        dlg.m_strTitle = doc->GetTitle();
        const QString& from = doc->m_strPeriod[0];
        const QString& to = doc->m_strPeriod[1];
        // The period is cut by position as year, month and day: "20230531" gives "2023", "05" and
        // "31". The year is taken from the start date only.
        dlg.m_strYear = from.left(4);
        dlg.m_strMonth1 = from.mid(4, 2);
        dlg.m_strDay1 = from.mid(6, 2);
        dlg.m_strMonth2 = to.mid(4, 2);
        dlg.m_strDay2 = to.mid(6, 2);
        dlg.m_bRange = doc->m_bRange;
        dlg.m_nAmountUnit = doc->m_nAmountUnit;
        dlg.m_bIncludeUnreviewed = doc->m_bUnreviewed;
        for (int i = 0; i < 6; ++i) {
            dlg.m_strCodes[i] = doc->m_strRestrict[i];
            dlg.m_groups[i] = doc->m_groups[i];
            dlg.m_dropEmpty[i] = doc->m_skipEmpty[i];
            // The report keeps the rows by output position; the dialog each row's position.
            const int row = doc->m_columnOrder[i];
            // Inverts the mapping: a report order of {2, 0, -1, -1, -1, -1} sets row 2 to column 0
            // and row 0 to column 1. Rows not named there keep their initial -1.
            if (row >= 0 && row < 6)
                dlg.m_columnOrder[row] = i;
        }
        for (int i = 0; i < 5; ++i) {
            dlg.m_bottomLevel[i] = doc->m_lowestLevel[i];
            dlg.m_enumerate[i] = doc->m_enumerate[i];
        }
        dlg.m_bBookRecords = doc->m_bBookRecords;
        dlg.m_bReportedRecords = doc->m_bReportedRecords;
        dlg.m_strUnitFilters[0] = doc->m_strUnitFilters[0];
        dlg.m_strUnitFilters[1] = doc->m_strUnitFilters[1];
        dlg.m_bEnumerateUnits = doc->m_bEnumerateUnits;
        dlg.m_bDynamicHeading = doc->m_bDynamicHeading;
        // Nothing has been written to the document yet, so cancelling leaves its settings
        // untouched.
        if (dlg.DoModal() != IDOK)
            return false;
        doc->m_strPeriod[0] = dlg.m_strYear + dlg.m_strMonth1 + dlg.m_strDay1;
        doc->m_strPeriod[1] = dlg.m_strYear + (dlg.m_bRange ? dlg.m_strMonth2 + dlg.m_strDay2
                                                           : dlg.m_strMonth1 + dlg.m_strDay1);
        doc->m_bRange = dlg.m_bRange;
        doc->m_nAmountUnit = dlg.m_nAmountUnit;
        doc->m_bUnreviewed = dlg.m_bIncludeUnreviewed;
        for (int i = 0; i < 6; ++i) {
            doc->m_strRestrict[i] = dlg.m_strCodes[i];
            doc->m_groups[i] = dlg.m_groups[i];
            doc->m_skipEmpty[i] = dlg.m_dropEmpty[i];
            // Hands over the report lists from CheckData with list 0 as the units, so here i
            // counts lists and not the dialog's rows.
            doc->m_series[i] = dlg.m_results[i];
        }
        // Turns the column of each row back into the row of each column, the reverse of the loop
        // that filled the dialog.
        CLedgerBookContext::SortColumnOrders(dlg.m_columnOrder, doc->m_columnOrder);
        for (int i = 0; i < 5; ++i) {
            doc->m_lowestLevel[i] = dlg.m_bottomLevel[i];
            doc->m_enumerate[i] = dlg.m_enumerate[i];
        }
        doc->m_bBookRecords = dlg.m_bBookRecords;
        doc->m_bReportedRecords = dlg.m_bReportedRecords;
        doc->m_strUnitFilters[0] = dlg.m_strUnitFilters[0];
        doc->m_strUnitFilters[1] = dlg.m_strUnitFilters[1];
        doc->m_bEnumerateUnits = dlg.m_bEnumerateUnits;
        doc->m_bDynamicHeading = dlg.m_bDynamicHeading;
        return true;
    });
}

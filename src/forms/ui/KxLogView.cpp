/*
 * Turns the filter boxes into filter strings held by the document, and the document's answer into
 * the list of sessions. A choice in a box rewrites its string, refills the boxes that depend on
 * it, and calls LoadRows, which fetches the matching rows. Selecting a row leads through
 * OnSelectionChanged to ShowSession, which stores the session number in the document and has the
 * visible views refresh. The date is one string of 0, 4, 6 or 8 characters (year, month, day);
 * FillYears, FillMonths and FillDays run in that order, each cutting off a part its box does not
 * offer.
 */
#include "KxLogView.h"

#include "KxCommandEvent.h"
#include "KxContext.h"
#include "KxDataType.h"
#include "KxLayout.h"
#include "KxLogDoc.h"
#include "KxLogTask.h"
#include "KxMenus.h"
#include "KxPrompt.h"
#include "VrkDoc.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace {

enum : int {
    kList = 1000,
    kMonth = 1001,
    kYear = 1065,
    kDay = 1066,
    kComputer = 1067,
    kOperator = 1068,
    kFunction = 1069,
    kModule = 1070,
};

QString ViewU(const char* text)
{
    return QString::fromUtf8(text);
}

QString ChosenText(const QComboBox* combo)
{
    // Index 0 is the blank entry that Refill puts first; it and an unselected box (-1) both mean
    // no filter.
    return combo && combo->currentIndex() > 0 ? combo->currentText() : QString();
}

// Refills a combo: an empty entry and `entries`; selects `wanted`. FALSE (the empty entry
// selected) when it is not among them.
bool Refill(QComboBox* combo, const QStringList& entries, const QString& wanted)
{
    combo->clear();
    combo->addItem(QString());
    combo->addItems(entries);
    const int index = combo->findText(wanted);
    combo->setCurrentIndex(index < 0 ? 0 : index);
    return index >= 0;
}

} // namespace

// ===== The session list ========================================================================

CKxLogTaskList::CKxLogTaskList(CKxLogView* view) : CKxListCtrl(view), m_pView(view)
{
    KxSetControlId(this, kList);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void CKxLogTaskList::AddContextMenuItems(QMenu* menu)
{
    // The same six ids are refused in IsCommandAllowed, so that a command sent without the menu is
    // turned down too; change both lists together.
    for (int id : {43004, 43006, 43005, 57635, 57634, 57637})
        KxRemoveMenuItem(menu, id);
}

bool CKxLogTaskList::IsCommandAllowed(int id) const
{
    switch (id) {
    case 43004:
    case 43005:
    case 43006:
    case 57634:
    case 57635:
    case 57637:
        return false;
    case 43007:
        return GetRowCount() > 0;
    default:
        return true;
    }
}

bool CKxLogTaskList::GetOwnSettingsKey(int& number, QString& caption) const
{
    number = 759;
    caption = ViewU("任务表");
    return true;
}

void CKxLogTaskList::SetupColumns()
{
    SetColumns({ViewU("任务号"), ViewU("开始时间"), ViewU("机器名"), ViewU("用户名")}, {70, 170, 160, 150});
}

void CKxLogTaskList::LoadRows()
{
    CKxLogDoc* doc = m_pView->GetDocument();
    const QStringList selected = GetSelectedTexts();
    // Without the flag, clearing the rows could reach OnSelectionChanged, which would set the
    // document's session to 0 before it is looked up below.
    m_bFilling = true;
    DeleteAllRows();
    QList<QStringList> rows;
    if (doc)
        doc->LoadSessionRows(rows);
    for (const QStringList& row : rows)
        AddRow(row, 0);
    m_bFilling = false;

    setFocus();
    // The flag is down again, so the selection made here is acted on. With nothing selected
    // before, as on the first load, the document's own session is looked for.
    if (selected.isEmpty()) {
        if (doc && doc->m_task.nTask != 0)
            FindAndSelect(QString::number(doc->m_task.nTask));
    } else {
        SelectRows(selected);
    }
    // An empty list has no row whose selection could replace the old session number, so it is set
    // to 0 here and the grid view stops showing a session that is not listed.
    if (GetSelectedRows().isEmpty() && GetRowCount() == 0 && doc && doc->m_task.nTask != 0)
        m_pView->ShowSession(0);
    emit rowsLoaded();
}

void CKxLogTaskList::OnSelectionChanged()
{
    if (m_bFilling)
        return;
    const QList<int> rows = GetSelectedRows();
    // Column 0 holds the session number. Selecting session 12 alone shows 12; selecting 12 and 15,
    // or nothing, shows 0.
    m_pView->ShowSession(rows.size() == 1 ? GetItemText(rows.first(), 0).toInt() : 0);
    setFocus();
}

void CKxLogTaskList::OnDelete()
{
    CKxLogDoc* doc = m_pView->GetDocument();
    if (!doc || KxMessageBox(ViewU("真的要删除吗？"), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    const QList<int> rows = GetSelectedRows();
    if (rows.isEmpty())
        return;
    QList<int> tasks;
    for (int r : rows)
        tasks.append(GetItemText(r, 0).toInt());
    const int firstPosition = rows.first();
    const int running = GetWorkSession().nTask;

    bool keptRunning = false;
    const int deleted = doc->DeleteSessions(tasks, &keptRunning);
    if (keptRunning) {
        KxMessageBox(ViewU("不能删除当前任务！"), MB_OK);
        // The flag hides the moment with no selection; the running session is selected after it is
        // lowered, so that it becomes the session shown.
        m_bFilling = true;
        clearSelection();
        m_bFilling = false;
        FindAndSelect(QString::number(running));
    }
    if (deleted == 0)
        return;
    // Something may have gone even when a later deletion failed: the list is read again.
    LoadRows();
    // With the rows at positions 4 and 5 (counted from 0) of six deleted, four are left and min(4,
    // 3) selects the last. If the running session was kept, the selection stays on it.
    if (!keptRunning && GetRowCount() > 0) {
        const int row = std::min(firstPosition, GetRowCount() - 1);
        SelectRow(row);
        scrollToItem(topLevelItem(row));
        setFocus();
    }
}

// ===== The view ================================================================================

CKxLogView::CKxLogView(CKxLogDoc* doc, QWidget* parent) : CVrkFormView(759, parent), m_pDoc(doc)
{
    auto* layout = new QVBoxLayout(this);
    auto* filters = new QGridLayout;
    layout->addLayout(filters);
    auto combo = [this](int id) {
        auto* box = new QComboBox(this);
        KxSetControlId(box, id);
        box->setMinimumContentsLength(id == kYear || id == kMonth || id == kDay ? 4 : 10);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        return box;
    };
    auto label = [this](const char* text) { return new QLabel(ViewU(text), this); };

    auto* date = new QHBoxLayout;
    date->addWidget(combo(kYear));
    date->addWidget(label("年"));
    date->addWidget(combo(kMonth));
    date->addWidget(label("月"));
    date->addWidget(combo(kDay));
    date->addWidget(label("日"));
    date->addStretch(1);
    // Three rows, so that the pane fits a child window beside the function box.
    filters->addWidget(label("日  期:"), 0, 0);
    filters->addLayout(date, 0, 1, 1, 3);
    filters->addWidget(label("机器名:"), 1, 0);
    filters->addWidget(combo(kComputer), 1, 1);
    filters->addWidget(label("操作员："), 1, 2);
    filters->addWidget(combo(kOperator), 1, 3);
    filters->addWidget(label("功  能："), 2, 0);
    filters->addWidget(combo(kFunction), 2, 1);
    filters->addWidget(label("模  块："), 2, 2);
    filters->addWidget(combo(kModule), 2, 3);
    filters->setColumnStretch(4, 1);

    m_pList = new CKxLogTaskList(this);
    layout->addWidget(m_pList, 1);

    // `activated` is emitted for a user's choice and not for changes made by code, so Refill can
    // clear and set the boxes without running these handlers.
    connect(Combo(kYear), &QComboBox::activated, this, [this] { OnYearChosen(); });
    connect(Combo(kMonth), &QComboBox::activated, this, [this] { OnMonthChosen(); });
    connect(Combo(kDay), &QComboBox::activated, this, [this] { OnDayChosen(); });
    connect(Combo(kComputer), &QComboBox::activated, this, [this] { OnTextChosen(kComputer); });
    connect(Combo(kOperator), &QComboBox::activated, this, [this] { OnTextChosen(kOperator); });
    connect(Combo(kFunction), &QComboBox::activated, this, [this] { OnTextChosen(kFunction); });
    connect(Combo(kModule), &QComboBox::activated, this, [this] { OnTextChosen(kModule); });
}

CKxLogView::~CKxLogView() = default;

QComboBox* CKxLogView::Combo(int id) const
{
    return Item<QComboBox>(id);
}

void CKxLogView::OnInitialUpdate()
{
    CVrkFormView::OnInitialUpdate();
    if (!m_pDoc)
        return;
    // Stored filters are checked before the list is loaded: one that its box no longer offers is
    // cleared. The modules come before the functions, because FillFunctions reads the module
    // filter.
    FillYears();
    QStringList computers;
    GetLogComputers(&computers, m_pDoc->m_pDb);
    FillChoices(kComputer, computers, m_pDoc->m_strComputerFilter);
    QStringList operators;
    GetLogOpNames(&operators, m_pDoc->m_pDb);
    FillChoices(kOperator, operators, m_pDoc->m_strOperatorFilter);
    QStringList modules;
    // An entry reads like `7 name`; FillFunctions takes the number back from the front of the
    // chosen text.
    for (CKxDataType* module : KxContext().GetModules())
        modules << QString::number(module->m_nType) + u' ' + module->m_strName;
    FillChoices(kModule, modules, m_pDoc->m_strModuleFilter);
    FillFunctions();

    m_pList->ApplySavedLook();
    m_pList->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_pList->SetupColumns();
    m_pList->LoadRows();
}

void CKxLogView::ShowSession(int task)
{
    if (!m_pDoc)
        return;
    m_pDoc->m_task.nTask = task;
    for (IKxDocView* view : m_pDoc->GetViews()) {
        auto* widget = dynamic_cast<QWidget*>(view);
        if (widget && widget->isVisible())
            KxSendCommand(widget, ID_KX_REFRESH);
    }
}

// ===== Filters =================================================================================

void CKxLogView::FillYears()
{
    QString& date = m_pDoc->m_strDateFilter;
    QStringList years;
    GetLogPeriods(QString(), &years, m_pDoc->m_pDb);
    const int length = int(date.size());
    const bool chosen = Refill(Combo(kYear), years, date.left(4));
    // A length outside these cannot be split into year, month and day, so the whole date is
    // dropped.
    if (!chosen || (length != 0 && length != 4 && length != 6 && length != 8)) {
        Combo(kYear)->setCurrentIndex(0);
        date.clear();
    }
    FillMonths();
}

void CKxLogView::FillMonths()
{
    QString& date = m_pDoc->m_strDateFilter;
    QStringList months;
    if (date.size() >= 4)
        GetLogPeriods(date.left(4), &months, m_pDoc->m_pDb);
    // For `20240315` in a year without month 03 the date becomes `2024`, and FillDays then finds
    // no days.
    if (!Refill(Combo(kMonth), months, date.mid(4, 2)) || date.size() < 6) {
        Combo(kMonth)->setCurrentIndex(0);
        date = date.left(4);
    }
    Combo(kMonth)->setEnabled(!date.isEmpty());
    FillDays();
}

void CKxLogView::FillDays()
{
    QString& date = m_pDoc->m_strDateFilter;
    QStringList days;
    if (date.size() >= 6)
        GetLogPeriods(date.left(6), &days, m_pDoc->m_pDb);
    if (!Refill(Combo(kDay), days, date.mid(6, 2)) || date.size() < 8) {
        Combo(kDay)->setCurrentIndex(0);
        date = date.left(6);
    }
    Combo(kDay)->setEnabled(date.size() > 5);
}

void CKxLogView::FillChoices(int id, const QStringList& entries, QString& filter)
{
    // A filter missing from the entries is cleared, or the list would be narrowed by a value the
    // box does not show.
    if (!Refill(Combo(id), entries, filter))
        filter.clear();
}

void CKxLogView::FillFunctions()
{
    QStringList functions;
    auto add = [&functions](CKxDataType* module) {
        QList<int> numbers;
        QStringList names;
        module->GetLogOperations(numbers, names);
        // Function numbers carry their module: operation 5 of module type 7 becomes 705. The
        // shorter of the two lists sets the count.
        for (int i = 0; i < numbers.size() && i < names.size(); ++i)
            functions << QString::number(module->m_nType * 100 + numbers[i]) + u' ' + names[i];
    };
    const int chosen = CKxLogDoc::LeadingNumber(m_pDoc->m_strModuleFilter);
    if (!m_pDoc->m_strModuleFilter.isEmpty() && chosen >= 0) {
        // An unknown module adds nothing, so the function box holds just its blank entry and the
        // function filter is cleared below.
        if (CKxDataType* module = FindModuleDataType(chosen, false))
            add(module);
    } else {
        for (CKxDataType* module : KxContext().GetModules())
            add(module);
    }
    FillChoices(kFunction, functions, m_pDoc->m_strFunctionFilter);
}

void CKxLogView::OnYearChosen()
{
    if (!m_pDoc)
        return;
    QString& date = m_pDoc->m_strDateFilter;
    const QString year = ChosenText(Combo(kYear));
    // With `20240315` and the year 2023 the date becomes `20230315`; FillMonths then drops the
    // month or day if 2023 has none. A blank year empties the date.
    if (date.size() > 5 && !year.isEmpty())
        date = year + date.mid(4);
    else
        date = year;
    FillMonths();
    m_pList->LoadRows();
}

void CKxLogView::OnMonthChosen()
{
    if (!m_pDoc)
        return;
    QString& date = m_pDoc->m_strDateFilter;
    const QString month = ChosenText(Combo(kMonth));
    // With `20240315` and month 04 this gives `20240415`; a blank month leaves `2024`.
    if (date.size() > 7 && !month.isEmpty())
        date = date.left(4) + month + date.mid(6);
    else
        date = date.left(4) + month;
    FillDays();
    m_pList->LoadRows();
}

void CKxLogView::OnDayChosen()
{
    if (!m_pDoc)
        return;
    QString& date = m_pDoc->m_strDateFilter;
    date = date.left(6) + ChosenText(Combo(kDay));
    m_pList->LoadRows();
}

void CKxLogView::OnTextChosen(int id)
{
    if (!m_pDoc)
        return;
    QString& filter = id == kComputer ? m_pDoc->m_strComputerFilter
        : id == kOperator             ? m_pDoc->m_strOperatorFilter
        : id == kFunction             ? m_pDoc->m_strFunctionFilter
                                      : m_pDoc->m_strModuleFilter;
    const QString text = ChosenText(Combo(id));
    if (text != filter)
        filter = text;
    // Refilled before the list is loaded, because a new module may clear the function filter.
    if (id == kModule)
        FillFunctions();
    m_pList->LoadRows();
}

/*
 * Asks what a payroll document should show: the period, item, style, agency, repeat count and the
 * departments or employees. The constructor builds the rows for all kinds of document,
 * OnInitDialog fills them and hides what this kind and group do not use, and CheckAndSave loads
 * the choices into m_xm, m_xmc and m_pay. For the sheet editor it also opens the sheet. Several
 * conditions on m_nKind and m_nGroup stand in both OnInitDialog and CheckAndSave and have to be
 * changed together, or a hidden row would still count.
 */
#include "GzDlg.h"

#include "BusyWindow.h"
#include "GzBook.h"
#include "GzBookDoc.h"
#include "GzEmplDlg.h"
#include "GzOpenSheet.h"
#include "KxComboHelpers.h"
#include "KxDatabase.h"
#include "KxDep.h"
#include "KxDepDlg.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>

namespace {

// The table the dialog chooses from: payroll departments, or the employees.
const CKxTab* TableClass(bool employees)
{
    // Static, because m_tabs keeps the returned pointer after the call; all dialogs share these
    // two objects, so they are handed out as const.
    static CKxDep departments;
    static CGzEmpl employeeTable;
    return employees ? static_cast<const CKxTab*>(&employeeTable) : static_cast<const CKxTab*>(&departments);
}

// The code of an entry "code name".
QString FirstWord(const QString& text)
{
    // The combo entries are built as code, space, name, so "0101 Name" gives "0101". An empty text
    // gives an empty code.
    return text.trimmed().section(u' ', 0, 0);
}

} // namespace

CGzDlg::CGzDlg(CKxDatabase* db, int kind, int group, const QString& item, const QString& style,
               const QString& department, const QString& employee, const QString& agency, int repeat, QWidget* parent)
    : CKxTabDlg(2, 806, db, 0, parent), m_nKind(kind), m_nGroup(group), m_nRepeat(repeat),
      m_strDepartment(department), m_strEmployee(employee)
{
    // These codes only mark the entries to preselect; OnInitDialog compares them with the records
    // it reads.
    m_xm.CodeValue() = item;
    m_xmc.CodeValue() = style;
    m_pay.CodeValue() = agency;
    m_tabs.m_pTableClass = TableClass(ChoosesEmployee());
    if (ChoosesEmployee())
        m_tabs.m_pRecordDlg = new CGzEmplModifyDlg(m_pDatabase, nullptr);
    else
        m_tabs.m_pRecordDlg = new CKxDepModifyDlg(m_pDatabase, nullptr);
    m_tabs.m_nVariant = ChoosesEmployee() ? 0 : 6;
    m_nUnitCheckMode = IsPayslips() ? 0 : 2;
    // The payroll of the book's year.
    m_nFirstYear = GetAppEnvironment().m_nPY;
    BuildTemplate760();
    // BuildTemplate760 has to run first: the rows below are added to the grid it leaves as the
    // dialog's layout, from grid row 4 on.
    auto* grid = qobject_cast<QGridLayout*>(layout());
    // The label gets an id of its own so that HideRow can take the label and its control away
    // together.
    const auto row = [&](int labelId, const QString& label, QWidget* control, int at) {
        auto* l = new QLabel(label, this);
        KxSetControlId(l, labelId);
        grid->addWidget(l, at, 0);
        grid->addWidget(control, at, 1);
    };
    // The period's controls share one widget and so one grid cell; they can be hidden singly while
    // 2004 stays.
    auto* period = new QWidget(this);
    auto* periodRow = new QHBoxLayout(period);
    periodRow->setContentsMargins(0, 0, 0, 0);
    for (int id : {2004, 2008}) {
        auto* box = new QComboBox(period);
        KxSetControlId(box, id);
        periodRow->addWidget(box);
    }
    auto* range = new QCheckBox(QStringLiteral("至"), period);
    KxSetControlId(range, 2013);
    periodRow->addWidget(range);
    auto* second = new QComboBox(period);
    KxSetControlId(second, 2011);
    periodRow->addWidget(second);
    periodRow->addStretch(1);
    row(2003, QStringLiteral("工资时间："), period, 4);
    const auto combo = [this](int id) {
        auto* c = new QComboBox(this);
        KxSetControlId(c, id);
        return c;
    };
    row(1504, QStringLiteral("&P.工资项目："), combo(1505), 5);
    row(1500, QStringLiteral("&Y.表格样式："), combo(1501), 6);
    row(1502, QStringLiteral("&B.代发机构："), combo(1503), 7);
    row(1508, QStringLiteral("&F.复式重数："), combo(1509), 8);
    m_tabs.CreateViews();
    // Puts the passed code where ChosenCode reads it back.
    GetTable()->CodeValue() = ChoosesEmployee() ? employee : department;
}

CGzDlg::~CGzDlg() = default;

QString CGzDlg::ChosenCode() const
{
    return GetTable() ? GetTable()->CodeValue() : QString();
}

void CGzDlg::HideRow(int label, int control)
{
    ShowItem(label, 0, 0);
    ShowItem(control, 0, 0);
}

// For use inside OnInitDialog, where the dialog is still being set up: the zero timer puts off
// closing until the event loop runs again. Having the dialog as its context, the timer does
// nothing if the dialog is destroyed first.
void CGzDlg::CancelAtOnce(const QString& message)
{
    KxError(message);
    QTimer::singleShot(0, this, [this] { QDialog::done(IDCANCEL); });
}

bool CGzDlg::OnInitDialog()
{
    const bool yearOnly = m_nKind == 1 || m_nKind == 3 || IsUnpaidTable();
    // A range makes no sense for these kinds; it is switched off before the base class sets up the
    // period, and its check box is hidden below.
    if (yearOnly || IsPayslips())
        m_bRange = 0;
    CKxTabDlg::OnInitDialog();
    // Each return below sets this back to 0; a new early exit must do so too.
    m_bInitializing = 1;
    // The table's commands belong to its own dialog: here it only chooses.
    for (int id : {1408, 1409, 1410, 1412, 1413, 1414, 1415, 1416, 1418})
        ShowItem(id, 0, 0);
    if (yearOnly || IsPayslips())
        ShowItem(2013, 0, 0);
    if (yearOnly) {
        ShowItem(2008, 0, 0);
        ShowItem(2011, 0, 0);
    }

    CKxTabArray items;
    CGzXm().SelectRecords(m_pDatabase, 0, QString(), QStringLiteral("Order By KNO"), &items);
    auto* itemCombo = Item<QComboBox>(1505);
    for (const CKxTab& item : items) {
        itemCombo->addItem(item.CodeValue() + u' ' + item.NameValue());
        if (item.CodeValue() == m_xm.CodeValue())
            itemCombo->setCurrentIndex(itemCombo->count() - 1);
    }
    // Applies to every kind, even those whose item row is hidden next: without payroll items there
    // is nothing to open.
    if (items.GetSize() == 0) {
        CancelAtOnce(QStringLiteral("没有设置工资项目！"));
        m_bInitializing = 0;
        return false;
    }
    if (m_nKind != 3) {
        HideRow(1504, 1505);
        m_xm.ClearValues();
    }

    auto* repeat = Item<QComboBox>(1509);
    for (int n = 1; n <= 10; ++n)
        repeat->addItem(QString::number(n) + QStringLiteral("重"));
    // A count outside 1 to 10 becomes 3. The index is one less than the count, so 3 selects index
    // 2, "3重"; CheckAndSave adds the one again.
    if (m_nRepeat < 1 || m_nRepeat > 10)
        m_nRepeat = 3;
    repeat->setCurrentIndex(m_nRepeat - 1);
    if (m_nKind != 2 && !IsPayslips())
        HideRow(1508, 1509);

    CKxTabArray agencies;
    CGzPay().SelectRecords(m_pDatabase, 0, QString(), QStringLiteral("Order By KNO"), &agencies);
    auto* agencyCombo = Item<QComboBox>(1503);
    // "全部" holds index 0, so the number of agencies is the entry count less one, and CheckAndSave
    // takes only an index above 0 as an agency.
    agencyCombo->addItem(QStringLiteral("全部"));
    for (const CKxTab& agency : agencies) {
        agencyCombo->addItem(agency.CodeValue() + u' ' + agency.NameValue());
        if (agency.CodeValue() == m_pay.CodeValue())
            agencyCombo->setCurrentIndex(agencyCombo->count() - 1);
    }
    m_nAgencies = qMax(0, agencyCombo->count() - 1);
    if (m_nAgencies == 0 && m_nKind != -1 && (m_nGroup == 1 || m_nGroup == 3)) {
        CancelAtOnce(QStringLiteral("没有设置代发工资机构信息！"));
        m_bInitializing = 0;
        return false;
    }
    if (m_nAgencies <= 1) {
        HideRow(1502, 1503);
        m_pay.ClearValues();
    }

    bool styleShown = false;
    if (!(m_nKind != -1 && m_nGroup == 4)) {
        auto* styleCombo = Item<QComboBox>(1501);
        // The blank entry allows opening without a style. The sheet editor and the payslips do not
        // get it, and CheckAndSave passes the same condition to LoadStyleItems.
        if (!IsSheetEditor() && !IsPayslips())
            styleCombo->addItem(QString());
        CKxTabArray styles;
        CGzXmc().SelectRecords(m_pDatabase, 0, QString(), QStringLiteral("Order By KNO"), &styles);
        for (const CKxTab& style : styles) {
            styleCombo->addItem(style.CodeValue() + u' ' + style.NameValue());
            if (style.CodeValue() == m_xmc.CodeValue())
                styleCombo->setCurrentIndex(styleCombo->count() - 1);
        }
        styleShown = styles.GetSize() > 0;
    }
    if (!styleShown)
        HideRow(1500, 1501);

    LayoutTablePart();
    setWindowTitle(QStringLiteral("打开"));
    m_bInitializing = 0;
    return true;
}

// Departments count if they belong to the current unit or have an empty HDO, which puts them under
// every unit; employees are counted without a condition.
int CGzDlg::CountTableRecords() const
{
    bool ok = true;
    if (ChoosesEmployee())
        return m_pDatabase->CountRecords(QStringLiteral("GzEmpl"), QString(), QString(), &ok);
    return m_pDatabase->QueryInt(QStringLiteral("Select Count(*) From GzDep Where HDO=? Or HDO=''"), QString(),
                                 {GetCurrentUnitCode()}, &ok);
}

// Without records the table and its controls disappear and the dialog shrinks to the selectors.
// With records, 1400 and 1401 exclude each other: view mode 2 shows 1401, the other modes 1400.
void CGzDlg::LayoutTablePart()
{
    const bool records = CountTableRecords() > 0;
    for (int id : {1400, 1401, 1402, 1403, 1404, 1405}) {
        if (QWidget* w = GetDlgItem(id))
            w->setVisible(records && (id != 1400 || m_tabs.m_nViewMode != 2) && (id != 1401 || m_tabs.m_nViewMode == 2));
    }
    if (auto* area = findChild<QWidget*>(QStringLiteral("kxViewArea")))
        area->setVisible(records);
    if (records) {
        if (QWidget* view = GetMainView())
            view->setFocus();
    }
    adjustSize();
}

void CGzDlg::RefillUnitCombo()
{
    CKxTabDlg::RefillUnitCombo();
    // The number of departments depends on the unit, so the new unit may need the table part shown
    // or hidden.
    LayoutTablePart();
}

// A department need not be chosen: with no code or no departments the code is cleared and OnOK is
// called directly, past the base class's handling. TakeSelection comes first so that the test sees
// the current selection.
void CGzDlg::OpenSelected()
{
    if (!ChoosesEmployee()) {
        m_tabs.TakeSelection();
        if (GetTable()->CodeValue().isEmpty() || CountTableRecords() == 0) {
            GetTable()->ClearValues();
            OnOK();
            return;
        }
    }
    CKxTabDlg::OpenSelected();
}

bool CGzDlg::CheckAndSave()
{
    const bool database = !ChoosesEmployee();
    const QString chosen = ChosenCode();
    // The codes are joined by semicolons: "01;02;03" has two and counts as three. The limit of 30
    // holds only for departments on a database that is not a server.
    if (database && !m_pDatabase->IsServer() && chosen.count(u';') + 1 > 30)
        return FailAt(GetMainView(), QStringLiteral("选择的部门太了！"));

    QString style = FirstWord(GetComboSelText(Item<QComboBox>(1501)));
    // The same condition left the style combo unfilled in OnInitDialog.
    if (m_nKind != -1 && m_nGroup == 4)
        style.clear();
    QString error;
    if (!m_xmc.LoadStyleItems(m_pDatabase, !IsSheetEditor() && !IsPayslips(), style, &error))
        return FailAt(1501, error);

    const int agencyIndex = Item<QComboBox>(1503)->currentIndex();
    const QString agency = agencyIndex > 0 ? FirstWord(Item<QComboBox>(1503)->currentText()) : QString();
    if (agency.isEmpty()) {
        m_pay.ClearValues();
    } else {
        QString message;
        if (m_pay.LoadByCode(m_pDatabase, 0, nullptr, agency, false, &message) == 0)
            return FailAt(1503, QStringLiteral("此代发机构已不存在！"));
    }

    if (m_nKind == 3) {
        const QString item = FirstWord(GetComboSelText(Item<QComboBox>(1505)));
        if (item.isEmpty())
            return FailAt(1505, QStringLiteral("没有选择工资项目！"));
        QString message;
        if (m_xm.LoadByCode(m_pDatabase, 0, nullptr, item, false, &message) != 1)
            return FailAt(1505, QStringLiteral("所选择的工资项目不存在！"));
    } else {
        m_xm.ClearValues();
    }

    if (m_nKind == 2 || IsPayslips()) {
        m_nRepeat = Item<QComboBox>(1509)->currentIndex() + 1;
        if (m_nRepeat < 1 || m_nRepeat > 10)
            m_nRepeat = 3;
    }

    // Comes after the style and agency are loaded, since their codes go to OpenGzSheet. Year
    // "2024" and month "03" give "202403"; without a range both ends are equal. A read-only period
    // takes state 2 without looking the department up. If m_pEmployees is null only the state is
    // set; if the sheet cannot be opened the dialog's check fails.
    if (IsSheetEditor()) {
        CBusyWindow busy;
        const QString from = m_strYear + m_strMonth1;
        const QString to = m_strYear + (m_bRange ? m_strMonth2 : m_strMonth1);
        const bool readOnly = IsGzSheetReadOnly(from, to);
        m_nDepState = readOnly ? 2 : LookupGzDepartment(m_pDatabase, GetCurrentUnitCode(), chosen);
        if (m_pEmployees) {
            if (!OpenGzSheet(m_pDatabase, readOnly, m_nDepState, from, to, GetCurrentUnitCode(), m_xmc.CodeValue(),
                             m_pay.CodeValue(), chosen, m_pEmployees))
                return false;
        }
    }
    // Reached only when all checks above have passed.
    return CKxTabDlg::CheckAndSave();
}

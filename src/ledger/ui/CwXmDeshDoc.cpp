/*
 * Shows one month of an account in both ledgers side by side and leads from a row to its voucher
 * or the cashier's journal. CanOpen lets the operator set unit, month and accounts; LoadData reads
 * each side in its own book and has the two merged, and FillRows turns the result into cells. The
 * view works on the current row through VoucherNumber and HiddenDate, so both actions depend on
 * what FillRows stored. The current unit is shared by the whole application, so code that needs
 * the statement's unit switches to it under a guard that restores the former one.
 */
#include "CwXmDeshDoc.h"

#include "AccountingPeriods.h"
#include "BusyWindow.h"
#include "CashierReconciliation.h"
#include "CurrentUnitGuard.h"
#include "CwBookView.h"
#include "CwXmDeshDlg.h"
#include "GridChildFrm.h"
#include "KxDataType.h"
#include "KxDate.h"
#include "KxDocTemplate.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxTemplateMakers.h"
#include "KxUnitServices.h"
#include "LedgerDocParts.h"
#include "LedgerMenus.h"
#include "VoucherBook.h"

#include <QMenu>

namespace {

enum { ID_XMDESH_CASH_JOURNAL = 43029, ID_XMDESH_VOUCHER = 43044 };

bool XmDeshHasDoubleEntry()
{
    return FindModuleDataType(1, false) != nullptr;
}

} // namespace

CCwXmDeshDoc::CCwXmDeshDoc() : m_accounts{CCwPrj(1), CCwPrj(2)}
{
    // FillRows writes the date at index m_nShownColumns, so a row has to be one cell longer than
    // its shown columns.
    m_nExtraCells = 1;
}

CCwXmDeshDoc::~CCwXmDeshDoc() = default;

// ===== Opening ===================================================================================

void CCwXmDeshDoc::LoadOpenParams()
{
    m_nExtraCells = 1;
    // Entries are read by position in the order KeepOpenParams writes them; a change to one list
    // needs the same change in the other. Just the account codes are kept, so the names stay empty
    // until the dialog has run.
    const QStringList texts = LoadLedgerOpenTexts(m_pTemplate, kParameterCount);
    m_strYear = texts[0];
    m_strMonth = texts[1];
    m_accounts[0] = CCwPrj(1);
    m_accounts[0].CodeValue() = texts[2];
    m_accounts[1] = CCwPrj(2);
    m_accounts[1].CodeValue() = texts[3];
    m_bOnlyDifferences = TextToInt(texts[4]);
}

void CCwXmDeshDoc::KeepOpenParams()
{
    if (m_pTemplate) {
        m_pTemplate->m_openModes = {m_strYear, m_strMonth, m_accounts[0].CodeValue(), m_accounts[1].CodeValue(),
                                    QString::asprintf("%d", m_bOnlyDifferences)};
    }
}

void CCwXmDeshDoc::SaveOpenMode()
{
    // The template must hold the current five texts before the base class does its part of the
    // saving.
    KeepOpenParams();
    CKxDoc::SaveOpenMode();
}

bool CCwXmDeshDoc::CanOpen(int mode)
{
    Q_UNUSED(mode);
    if (!XmDeshHasDoubleEntry()) {
        KxMessageBox(QStringLiteral("没有复式账模块！"), MB_OK | MB_ICONERROR);
        return false;
    }
    // The dialog's unit selector changes the application's unit; the statement keeps the chosen
    // one as its own and the application gets its unit back.
    CCurrentUnitGuard keep(GetCurrentUnitCode());
    CCwXmDeshDlg dialog(m_accounts, m_bOnlyDifferences, m_strYear, m_strMonth, m_pDb);
    // On cancel the members keep their former values, and the guard still puts the unit back.
    if (dialog.DoModal() != IDOK)
        return false;
    m_strYear = dialog.m_strStatementYear;
    m_strMonth = dialog.m_strStatementMonth;
    for (int s = 0; s < 2; ++s) {
        m_accounts[s] = CCwPrj(CCwXmDeshDlg::BookOfSide(s));
        m_accounts[s].CopyValuesFrom(dialog.m_accounts[s]);
    }
    m_bOnlyDifferences = dialog.m_bOnlyDifferences;
    // Has to run while the guard is alive: here the current unit is the one chosen in the dialog,
    // after the return it is the former one again.
    SetUnit(GetCurrentUnitCode());
    KeepOpenParams();
    return true;
}

// ===== Rows ======================================================================================

void CCwXmDeshDoc::LoadData()
{
    CBusyWindow busy;
    m_rows.clear();
    m_rowFlags.clear();
    // Tested before the database is read; without one of these columns the grid stays empty. Day
    // and summaries may be missing, as FillRows skips them.
    for (int id : {COL_NUMBER, COL_DIRECTION, COL_AMOUNT, COL_CASH_DIRECTION, COL_CASH_AMOUNT}) {
        if (FindValueColumn(id) < 0)
            return;
    }
    CCurrentUnitGuard unit(GetUnitCode());
    CCashierRecSide sides[2];
    // Both sides must load. If either fails, the rows cleared above stay empty rather than showing
    // one ledger against nothing.
    for (int s = 0; s < 2; ++s) {
        CLedgerBookContext context(m_pDb, CCwXmDeshDlg::BookOfSide(s));
        if (!context.LoadCashierRecSide(MonthCode(), m_accounts[s].CodeValue(), sides[s]))
            return;
    }
    QList<CCashierRecRow> rows;
    CLedgerBookContext::BuildCashierReconciliation(sides, m_bOnlyDifferences != 0, rows);
    FillRows(rows);
}

void CCwXmDeshDoc::FillRows(const QList<CCashierRecRow>& rows)
{
    m_rows.clear();
    m_rowFlags.clear();
    const int number = FindValueColumn(COL_NUMBER);
    const int day = FindValueColumn(COL_DAY);
    const int summary[2] = {FindValueColumn(COL_SUMMARY), FindValueColumn(COL_CASH_SUMMARY)};
    const int direction[2] = {FindValueColumn(COL_DIRECTION), FindValueColumn(COL_CASH_DIRECTION)};
    const int amount[2] = {FindValueColumn(COL_AMOUNT), FindValueColumn(COL_CASH_AMOUNT)};
    // FillRows is public, so it cannot rely on the column test in LoadData having run.
    if (number < 0 || direction[0] < 0 || direction[1] < 0 || amount[0] < 0 || amount[1] < 0)
        return;
    // A column the definition lacks has index -1 and its text is dropped.
    const auto put = [](QStringList& cells, int column, const QString& text) {
        if (column >= 0)
            cells[column] = text;
    };
    for (const CCashierRecRow& r : rows) {
        QStringList cells;
        QString flags;
        MakeEmptyRow(cells, flags);
        put(cells, number, r.number);
        put(cells, day, r.day);
        for (int s = 0; s < 2; ++s) {
            put(cells, summary[s], r.summary[s]);
            put(cells, direction[s], r.direction[s]);
            put(cells, amount[s], r.amount[s]);
        }
        // With eight shown columns, indexes 0 to 7, the date lands in cell 8, where HiddenDate
        // reads it.
        cells[m_nShownColumns] = r.date;
        m_rows.append(cells);
        m_rowFlags.append(flags);
    }
}

QString CCwXmDeshDoc::VoucherNumber(int row) const
{
    const int column = FindValueColumn(COL_NUMBER);
    // The value() calls turn a row outside the table into an empty string, so the view may pass
    // its current row unchecked.
    return column < 0 ? QString() : m_rows.value(row).value(column).trimmed();
}

// ===== Format and texts ==========================================================================

void CCwXmDeshDoc::SetModulePrintVariables()
{
    SetPrintVariable(QStringLiteral("#book_prg_code"), m_accounts[0].CodeValue(), QStringLiteral("科目代码"));
    SetPrintVariable(QStringLiteral("#book_prg_name"), m_accounts[0].NameValue(), QStringLiteral("科目名称"));
    SetPrintVariable(QStringLiteral("#book_other_code"), m_accounts[1].CodeValue(), QStringLiteral("对方科目代码"));
    SetPrintVariable(QStringLiteral("#book_other_name"), m_accounts[1].NameValue(), QStringLiteral("对方科目名称"));
    SetPrintVariable(QStringLiteral("#book_time"), FormatDateText(MonthCode(), QString()), QStringLiteral("时间"));
}

void CCwXmDeshDoc::GetCommandText(int command, bool& remove, QString& text)
{
    CKxDoc::GetCommandText(command, remove, text);
    if (command == ID_XMDESH_CASH_JOURNAL) {
        text = QStringLiteral("改账");
        remove = false;
    } else if (command == ID_XMDESH_VOUCHER) {
        text = QStringLiteral("改凭证");
        remove = false;
    }
}

void CCwXmDeshDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    definition.sName = QStringLiteral("会计与出纳对账单");
    definition.nOpen = 0;
    definition.nTopNum = 2;
}

void CCwXmDeshDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    // The number modulo 100 is the column's id in the COL_ enum: 104 is COL_AMOUNT, 114 is
    // COL_CASH_AMOUNT. The cashier's summary, direction and amount lie ten above the accounting
    // ones.
    definition.AddColumn(101, 404, 0, 0, QStringLiteral("凭证\\号码/STRING/MID"));
    definition.AddColumn(102, 2525, 0, 0, QStringLiteral("会计账摘要/STRING/LEFT"));
    definition.AddColumn(103, 202, 0, 0, QStringLiteral("方向/STRING/MID"));
    definition.AddColumn(104, 1010, 2, 2, QStringLiteral("会计账金额/NUMBER/RIGHT"));
    definition.AddColumn(111, 404, 0, 0, QStringLiteral("日期/STRING/MID"));
    definition.AddColumn(112, 2525, 0, 0, QStringLiteral("出纳账摘要/STRING/LEFT"));
    definition.AddColumn(113, 202, 0, 0, QStringLiteral("方向/STRING/MID"));
    definition.AddColumn(114, 1010, 2, 2, QStringLiteral("出纳账金额/NUMBER/RIGHT"));
    CKxDoc::MakeDefaultColumns(definition);
}

int CCwXmDeshDoc::GetColumnKind(const CFormDefinition& definition, int position)
{
    if (position < 0 || position >= definition.aColumns.size())
        return 2;
    const int id = definition.aColumns[position].nType % 100;
    // Gives 2 for the summaries (ids 2 and 12) and the day (11), which FillRows can do without,
    // and 1 for the rest. Number 104 gives id 4 and so 1.
    return id % 10 == 2 || id == 11 ? 2 : 1;
}

void CCwXmDeshDoc::MakeDefaultHeadNotes(CFormDefinition& definition)
{
    definition.aNotes.clear();
    // The #book_ names are filled in by SetModulePrintVariables; a name changed there has to be
    // changed here too.
    definition.AddHeadNote(0, 0, 1, 1, 0, QStringLiteral("科目"), QStringLiteral("科目：#book_prg_code #book_prg_name"));
    definition.AddHeadNote(0, 0, 45, 1, 0, QStringLiteral("日期"), QStringLiteral("#book_time"));
    definition.AddHeadNote(0, 0, 90, 1, 0, QStringLiteral("页码"), QString());
    definition.AddHeadNote(0, 0, 91, 1, 0, QStringLiteral("套打页码"), QString());
    definition.AddHeadNote(1, 0, 0, 1, 0, QStringLiteral("主管"), QStringLiteral("主管：#co_manager"));
    definition.AddHeadNote(1, 0, 60, 1, 0, QStringLiteral("会计"), QStringLiteral("会计：________"));
    definition.AddHeadNote(1, 0, 80, 1, 0, QStringLiteral("出纳"), QStringLiteral("出纳：________"));
}

// ===== The view ==================================================================================

CCwXmDeshView::CCwXmDeshView(QWidget* parent) : CForthView(parent) {}

CCwXmDeshView::~CCwXmDeshView() = default;

CCwXmDeshDoc* CCwXmDeshView::GetDeshDoc() const
{
    return dynamic_cast<CCwXmDeshDoc*>(GetDocument());
}

// Each of the two commands needs the document, the right and something in the current row to open:
// a row without a cashier line has no date, one without a voucher no number.
bool CCwXmDeshView::IsCommandEnabled(int command)
{
    CCwXmDeshDoc* doc = GetDeshDoc();
    const int row = m_cur.nRow;
    if (command == ID_XMDESH_CASH_JOURNAL)
        return doc && HasModuleRight(2, QStringLiteral("10")) && !doc->HiddenDate(row).isEmpty();
    if (command == ID_XMDESH_VOUCHER)
        return doc && HasModuleRight(1, QStringLiteral("30")) && !doc->VoucherNumber(row).isEmpty();
    return CForthView::IsCommandEnabled(command);
}

bool CCwXmDeshView::OnCommand(int id)
{
    // The rights are asked again here: a command can come without the menu.
    if (id == ID_XMDESH_VOUCHER) {
        if (IsCommandEnabled(id))
            OnShowVoucher();
        // The command counts as handled even when it is disabled, so the base class does not see
        // it.
        return true;
    }
    if (id == ID_XMDESH_CASH_JOURNAL) {
        if (IsCommandEnabled(id))
            OnShowCashJournal();
        return true;
    }
    return CForthView::OnCommand(id);
}

void CCwXmDeshView::AddContextMenuItems(QMenu* menu)
{
    if (!menu)
        return;
    QAction* before = LedgerMenuAnchor(menu, true);
    QAction* refreshBefore = nullptr;
    bool hasRefresh = false;
    // One pass notes the first select-all entry, where a refresh entry would go, and whether the
    // menu already has a refresh.
    for (QAction* a : menu->actions()) {
        const int id = a->data().toInt();
        if (id == ID_EDIT_SELECT_ALL && !refreshBefore)
            refreshBefore = a;
        hasRefresh = hasRefresh || id == ID_KX_REFRESH;
    }
    const auto item = [&](const QString& text, int id) {
        auto* action = new QAction(text, menu);
        action->setData(id);
        action->setEnabled(IsCommandEnabled(id));
        return action;
    };
    auto* separator = new QAction(menu);
    separator->setSeparator(true);
    // Qt appends the actions at the end when the anchor is null.
    menu->insertActions(before, {item(QStringLiteral("查凭证"), ID_XMDESH_VOUCHER),
                                 item(QStringLiteral("查单式账"), ID_XMDESH_CASH_JOURNAL), separator});
    if (!hasRefresh)
        menu->insertAction(refreshBefore, item(QStringLiteral("刷新"), ID_KX_REFRESH));
}

void CCwXmDeshView::OnShowVoucher()
{
    CCwXmDeshDoc* doc = GetDeshDoc();
    if (!doc || !XmDeshHasDoubleEntry())
        return;
    const QString number = doc->VoucherNumber(m_cur.nRow);
    if (number.isEmpty())
        return;
    const QString unit = doc->GetUnitCode();
    // Year 2024, month 05, number 17 and unit 01 give the key 202405_17_01.
    const QString key = doc->m_strYear + doc->m_strMonth + QLatin1Char('_') + number + QLatin1Char('_') + unit;
    // The voucher opens under the statement's unit; the application's comes back afterwards.
    CCurrentUnitGuard guard(unit);
    CCwBookView::OpenLedgerForm(101, 101, {key});
}

void CCwXmDeshView::OnShowCashJournal()
{
    CCwXmDeshDoc* doc = GetDeshDoc();
    if (!doc)
        return;
    QString date = doc->HiddenDate(m_cur.nRow);
    if (date.isEmpty())
        return;
    // Only a date inside an accounting month of this year or the next has a journal to show.
    CAccountingPeriods periods(doc->m_pDb, doc->m_nModule);
    QString month;
    // A nonzero result or an empty month ends the command without a message.
    if (periods.GetMonthOfDate(date, month) != 0 || month.isEmpty())
        return;
    const QString unit = doc->GetUnitCode();
    CCurrentUnitGuard guard(unit);
    // The month comes from the row's date, not from the statement, and goes in twice, before the
    // cashier's account and the unit.
    CCwBookView::OpenLedgerForm(121, 121, {month, month, doc->m_accounts[1].CodeValue(), unit});
}

// ===== Installation ==============================================================================

void InstallCashierReconciliationWindow()
{
    // The cast gives the lambda the base pointer as its return type instead of the derived one.
    SetKxTemplateMakers(131, [] { return static_cast<CVrkDoc*>(new CCwXmDeshDoc); },
                        CGridChildFrm::Factory<CCwXmDeshView>());
}

/*
 * Connects the payroll windows to their documents: the editable sheet, a grid with crosses, the
 * open dialog and the template registration. InstallGzSheetWindows registers the document makers
 * with their views and sets the dialog and photo runners, so it has to run before a payroll
 * template is opened. In the sheet view a column is recognised by its identity, the last two
 * digits of its form type, and not by its place on the screen. A changed cell goes through
 * OnCellChanged, which updates the dependent cells of the row and then the totals. Cells beyond
 * the shown columns hold the texts for the tips.
 */
#include "GzBookView.h"

#include "BusyWindow.h"
#include "GridChildFrm.h"
#include "GzBookDoc.h"
#include "GzDlg.h"
#include "GzReportDoc.h"
#include "GzSheetDoc.h"
#include "GzSheetView.h"
#include "GzEmplDlg.h"
#include "GzPayDlg.h"
#include "KxUnitServices.h"
#include "KxMenus.h"
#include "KxPrompt.h"
#include "KxTemplateMakers.h"

#include <QMenu>

namespace {

const QString kText = QStringLiteral("TEXT");

// The shown column is first mapped to its place in the form definition, then the type is reduced
// to its last two digits, so 210 gives 10. A column without a definition gives -1, which matches
// none of the identities tested below.
int ColumnIdentity(const CGzBookDoc* doc, int column)
{
    const int p = doc->m_columnPositions.value(column, -1);
    return p >= 0 && p < doc->m_def.aColumns.size() ? doc->m_def.aColumns[p].nType % 100 : -1;
}

} // namespace

CGzBookView::CGzBookView(QWidget* parent) : CForthView(parent) {}

CGzBookView::~CGzBookView() = default;

CGzBookDoc* CGzBookView::GetBookDoc() const
{
    return dynamic_cast<CGzBookDoc*>(GetKxDoc());
}

void CGzBookView::ResetView()
{
    m_bEnterMovesDown = 1;
    CGzBookDoc* doc = GetBookDoc();
    if (doc) {
        int first = 0;
        // The cursor starts on a column that carries an item, past the columns without one; column
        // 0 remains when none is found.
        for (int n = 0; n < doc->m_nShownColumns && first == 0; ++n) {
            if (!doc->ColumnItem(n).isEmpty())
                first = n;
        }
        m_cur.nRow = 0;
        m_cur.nColumn = first;
        m_cur.sArea = kText;
        // The callback lets the document point at a failed cell without knowing the view class:
        // the cursor moves there and the cell is scrolled into sight.
        doc->m_onFailedCell = [this](int row, int column) {
            SetCurrentCell(row, column, kText);
            ScrollToCurrentCell();
        };
    }
    CForthView::ResetView();
}

bool CGzBookView::IsCellEditable(int row, int column, const QString& area)
{
    CGzBookDoc* doc = GetBookDoc();
    // While a block is being cleared the rule for single cells is not asked; a read-only document
    // still refuses.
    if (doc && area == kText && IsClearingBlock())
        return !doc->m_bReadOnly;
    return doc && area == kText && doc->CanEditCell(row, column);
}

// Offers the list of employees (identity 10) or agencies (identity 15) for a code cell; other
// cells, and those that cannot be edited, go to the base class. Mode 0 opens the list straight
// away and mode 2 does nothing. Another mode opens it when the typed code is not found, and
// otherwise accepts that code.
bool CGzBookView::GetCellChoices(int mode, int& handled, QSize& size, int row, int column, const QString& area)
{
    CGzBookDoc* doc = GetBookDoc();
    const int identity = doc ? ColumnIdentity(doc, column) : -1;
    if (!doc || !m_bEditable || area != kText || (identity != 10 && identity != 15) || row < 0
        || row >= doc->m_rows.size() || !IsCellEditable(row, column, area))
        return CForthView::GetCellChoices(mode, handled, size, row, column, area);
    if (mode == 2)
        return false;
    const QString typed = doc->m_rows[row].value(column).trimmed();
    QString code = typed;
    QString message;
    const bool found = identity == 10
                           ? CGzEmpl().LoadByCode(doc->m_pDb, 0, nullptr, typed, false, &message) == 1
                           : CGzPay().LoadByCode(doc->m_pDb, 0, nullptr, typed, false, &message) == 1;
    if (!found || mode == 0) {
        // Set before the dialog runs, so it stays 1 even when the operator cancels.
        handled = 1;
        std::unique_ptr<CKxTabDlg> dlg;
        if (identity == 10)
            dlg = std::make_unique<CGzEmplDlg>(doc->m_pDb, 1, typed);
        else
            dlg = std::make_unique<CGzPayDlg>(doc->m_pDb, 1, typed);
        if (dlg->DoModal() != IDOK || !dlg->GetTable())
            return false;
        code = dlg->GetTable()->CodeValue();
    }
    // The comparison uses the untrimmed cell, so a code typed as " 0012" and found is written back
    // as "0012". OnCellChanged is called here explicitly to fill the cells that depend on the
    // code.
    if (code != doc->m_rows[row].value(column)) {
        SetCellText(row, column, area, code);
        OnCellChanged(code, row, column, area);
        m_cur.nCaret = m_anchor.nCaret = 0;
        UpdateCellState();
        SetModified(true);
        viewport()->update();
    }
    return false;
}

int CGzBookView::SyncCellEditor()
{
    // Enter on an employee or agency code looks it up (the plain grid's choices); amounts are
    // checked as the form views check them.
    CGzBookDoc* doc = GetBookDoc();
    const int identity = doc && m_cur.sArea == kText ? ColumnIdentity(doc, m_cur.nColumn) : -1;
    if (identity == 10 || identity == 15)
        return CThirdView::SyncCellEditor();
    return CForthView::SyncCellEditor();
}

void CGzBookView::OnCellChanged(const QString& text, int row, int column, const QString& area)
{
    CForthView::OnCellChanged(text, row, column, area);
    CGzBookDoc* doc = GetBookDoc();
    if (!doc || area != kText || row < 0 || row >= doc->m_rows.size())
        return;
    const int identity = ColumnIdentity(doc, column);
    if (identity == 2) {
        // The changed cell can enter into the computed items of its row, so the row is calculated
        // again before the totals are redrawn.
        doc->CalculateRow(row);
    } else if (identity == 10) {
        CGzEmpl employee;
        QString message;
        // An unknown code keeps the typed text with the other fields cleared. Otherwise the
        // details of the employee entered before would stay in the row beside the new code.
        if (employee.LoadByCode(doc->m_pDb, 0, nullptr, text.trimmed(), false, &message) != 1) {
            employee.ClearValues();
            employee.CodeValue() = text.trimmed();
        }
        doc->SetEmployeeCells(row, employee);
    } else if (identity == 15) {
        CGzPay agency;
        QString message;
        if (agency.LoadByCode(doc->m_pDb, 0, nullptr, text.trimmed(), false, &message) != 1) {
            agency.ClearValues();
            agency.CodeValue() = text.trimmed();
        }
        QStringList& cells = doc->m_rows[row];
        const int agencyAccount = doc->FindValueColumn(17);
        const int account = doc->FindValueColumn(16);
        // Column 17 shows agency name and account as one text: name "A" and account "123" in
        // column 16 give "A123". Without a column 16 the name stands alone.
        if (agencyAccount >= 0)
            cells[agencyAccount] = agency.NameValue() + (account >= 0 ? cells[account] : QString());
        // This cell lies beyond the shown columns and feeds the tip in GetTipText. The row needs
        // at least m_nShownColumns + 3 cells for this index to exist.
        cells[doc->m_nShownColumns + 2] = agency.NameValue();
    }
    viewport()->update();
    RedrawTotals();
}

void CGzBookView::OnCurrentCellChanged(int row, int column, const QString& area)
{
    CForthView::OnCurrentCellChanged(row, column, area);
    // Outside the body the row number does not refer to m_rows, so the document is given -1
    // instead.
    if (CGzBookDoc* doc = GetBookDoc())
        doc->m_nCurrentRow = area == kText ? row : -1;
}

bool CGzBookView::CanInsertRows()
{
    CGzBookDoc* doc = GetBookDoc();
    return doc && doc->m_nDepState == 1;
}

void CGzBookView::OnPrepareContextMenu(QMenu* menu)
{
    CForthView::OnPrepareContextMenu(menu);
    // Command 43029 is carried out by OnCommand below; 43050 is not among its cases and goes on to
    // CForthView.
    KxInsertMenuItem(menu, 57635, 43029, QStringLiteral("生成工资表计算栏"));
    KxInsertMenuItem(menu, 57635, 43050, QStringLiteral("照片 ...\tF8"));
    KxInsertMenuItem(menu, 57635, 0, QString());
}

bool CGzBookView::OnCommand(int id)
{
    if (id == 43029) {
        OnRecalculate();
        return true;
    }
    if (id == 43043) {
        ShowCurrentCellChoices();
        return true;
    }
    return CForthView::OnCommand(id);
}

bool CGzBookView::IsCommandEnabled(int id)
{
    if (id == 43029) {
        CGzBookDoc* doc = GetBookDoc();
        return doc && !doc->m_bReadOnly;
    }
    return CForthView::IsCommandEnabled(id);
}

void CGzBookView::GetTipText(QString& text, int row, int column, const QString& area)
{
    CForthView::GetTipText(text, row, column, area);
    CGzBookDoc* doc = GetBookDoc();
    if (!doc || area != kText || row < 0 || row >= doc->m_rows.size())
        return;
    const int identity = ColumnIdentity(doc, column);
    // The employee tip appears when column 11 is not on the sheet; the agency tip does not depend
    // on other columns.
    if (identity == 10 && doc->FindValueColumn(11) < 0)
        text = doc->m_rows[row].value(doc->m_nShownColumns + 1);
    else if (identity == 15)
        text = doc->m_rows[row].value(doc->m_nShownColumns + 2);
}

void CGzBookView::OnRecalculate()
{
    // OnCommand calls this without asking whether the command is enabled. The test also ensures
    // that the document used below is not null.
    if (!IsCommandEnabled(43029))
        return;
    if (KxAskYesNoCancel(QStringLiteral("真的要按工资项目公式计算此工资表吗？")) != IDYES)
        return;
    {
        // The inner block ends the busy window before the view is measured and drawn again.
        CBusyWindow busy;
        GetBookDoc()->RecalculateAll();
    }
    SetModified(true);
    UpdateScrollSizes(true);
    viewport()->update();
}

bool CGzNotView::DrawCellCustom(KxFormPaint& dc, int row, int column, const QString& area)
{
    CKxDoc* doc = GetKxDoc();
    if (doc && area == kText) {
        const int p = doc->m_columnPositions.value(column, -1);
        const int identity = p >= 0 && p < doc->m_def.aColumns.size() ? doc->m_def.aColumns[p].nType % 100 : -1;
        // Type 153 gives identity 53, and a "1" there is drawn as a cross; other values are left
        // to the base class. value() gives an empty text for a row or column that does not exist,
        // so such a cell takes the normal path too.
        if (identity >= 50 && identity <= 61 && doc->m_rows.value(row).value(column) == QLatin1String("1")) {
            DrawCellTextByName(row, column, dc, QStringLiteral("×"), QStringLiteral("MID"), kText, 0, 0);
            return true;
        }
    }
    return CForthView::DrawCellCustom(dc, row, column, area);
}

// Fills the dialog from the document's current selection, runs it, and copies the choices back
// after OK. On cancel it returns before the first assignment to the document, so the earlier
// selection stands.
bool RunGzOpenDialog(CGzDoc* doc)
{
    CGzDlg dlg(doc->m_pDb, doc->m_nKind, doc->m_nGroup, doc->m_xm.CodeValue(), doc->m_xmc.CodeValue(),
               doc->m_dep.CodeValue(), doc->m_empl.CodeValue(), doc->m_pay.CodeValue(), doc->m_nRepeat);
    dlg.m_bRange = doc->m_bRange;
    // A period "200503" is split into "2005" and "03". The year is taken from the start alone, so
    // both months of a range share it.
    dlg.m_strYear = doc->m_strFrom.left(4);
    dlg.m_strMonth1 = doc->m_strFrom.mid(4, 2);
    dlg.m_strMonth2 = doc->m_strTo.mid(4, 2);
    // The sheet editor lends the dialog a pointer to the document's own list, not a copy; other
    // documents leave the pointer unset here.
    if (doc->IsSheetEditor())
        dlg.m_pEmployees = &doc->m_employees;
    if (dlg.DoModal() != IDOK)
        return false;
    doc->m_xm = dlg.m_xm;
    doc->m_xmc = dlg.m_xmc;
    doc->m_pay = dlg.m_pay;
    doc->m_nRepeat = dlg.m_nRepeat;
    doc->m_nAgencies = dlg.m_nAgencies;
    // The choice is either an employee or a department, and the record for the other keeps its
    // value. Clearing comes first because just code and name are set afterwards, and other fields
    // of the former choice would remain.
    if (dlg.ChoosesEmployee()) {
        doc->m_empl.ClearValues();
        doc->m_empl.CodeValue() = dlg.ChosenCode();
        doc->m_empl.NameValue() = dlg.GetTable()->NameValue();
    } else {
        doc->m_dep.ClearValues();
        doc->m_dep.CodeValue() = dlg.ChosenCode();
        doc->m_dep.NameValue() = dlg.GetTable()->NameValue();
    }
    doc->SetUnit(GetCurrentUnitCode());
    // Without a range the first month is passed as the end too, so March 2005 alone runs from "03"
    // to "03".
    doc->AcceptSelection(dlg.m_strYear, dlg.m_strMonth1, dlg.m_bRange ? dlg.m_strMonth2 : dlg.m_strMonth1,
                         dlg.m_bRange != 0);
    return true;
}

void InstallGzSheetWindows()
{
    CGzDoc::SetOpenDialogRunner(RunGzOpenDialog);
    CGzDoc::SetPhotoRunner([](CKxDatabase* db, const QString& employee) { ShowGzEmployeePhotos(db, employee, nullptr); });
    SetKxTemplateMakers(145, [] { return static_cast<CVrkDoc*>(new CGzBookDoc); },
                        CGridChildFrm::Factory<CGzBookView>());
    SetKxTemplateMakers(173, [] { return static_cast<CVrkDoc*>(new CGzbDoc); }, CGridChildFrm::Factory<CForthView>());
    const auto report = [](int number, KxDocumentFactory make) {
        SetKxTemplateMakers(number, std::move(make), CGridChildFrm::Factory<CForthView>());
    };
    report(147, [] { return static_cast<CVrkDoc*>(new CGzBankDoc); });
    report(148, [] { return static_cast<CVrkDoc*>(new CGzDepDoc); });
    report(174, [] { return static_cast<CVrkDoc*>(new CGzPayDoc); });
    report(184, [] { return static_cast<CVrkDoc*>(new CGzXmcDoc); });
    // The arguments 0 to 3 do not follow the template numbers without a gap: 181 belongs to
    // CGzNotDoc, registered last, so these four are written out one by one.
    report(179, [] { return static_cast<CVrkDoc*>(new CGzMultDoc(0)); });
    report(180, [] { return static_cast<CVrkDoc*>(new CGzMultDoc(1)); });
    report(182, [] { return static_cast<CVrkDoc*>(new CGzMultDoc(2)); });
    report(183, [] { return static_cast<CVrkDoc*>(new CGzMultDoc(3)); });
    report(170, [] { return static_cast<CVrkDoc*>(new CGzTimeDoc(0)); });
    report(171, [] { return static_cast<CVrkDoc*>(new CGzTimeDoc(2)); });
    // Templates 175 to 178 get groupings 0 to 3. The lambda captures `grouping` by value because
    // it is called after the loop has ended.
    for (int grouping = 0; grouping < 4; ++grouping)
        report(175 + grouping, [grouping] { return static_cast<CVrkDoc*>(new CGzYearDoc(grouping)); });
    SetKxTemplateMakers(172, [] { return static_cast<CVrkDoc*>(new CGzSheetDoc); },
                        CGridChildFrm::Factory<CGzSheetView>());
    SetKxTemplateMakers(181, [] { return static_cast<CVrkDoc*>(new CGzNotDoc); }, CGridChildFrm::Factory<CGzNotView>());
}

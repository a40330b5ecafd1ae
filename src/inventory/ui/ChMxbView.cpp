/*
 * Runs the commands, context menu, cell painting and totals of the stock document grid. Everything
 * works on the attached CChMxbDoc, whose list mode of 0, 1 or 2 decides which commands apply and
 * where their arguments come from. OnCommand sends display switches to ToggleDisplayOption, which
 * reloads the format between saving and restoring the rows, and sends the ledger commands to
 * handlers that collect arguments and end in OpenForm. The menu asks the same IsCommandEnabled as
 * the handlers, plus CheckCommandState for workflow steps. AddRowToTotals keeps state in m_unitRun
 * between calls, so it depends on rows arriving in ascending order.
 */
#include "ChMxbView.h"

#include "ChMxbDoc.h"
#include "FormDataType.h"
#include "ImageStore.h"
#include "KxContext.h"
#include "KxImageShowDlg.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "PchDoc.h"
#include "KxRights.h"
#include "LedgerMenus.h"
#include "StockDocHeadNote.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>

namespace {

// Holds the one opener shared by all views. A function-local static is built on first use, so it
// is ready even if another static object's constructor asks for it.
CChMxbView::FormOpener& OpenerSlot()
{
    static CChMxbView::FormOpener opener;
    return opener;
}

// Pairs a menu command with its index into the record's OPR array. Step 0 belongs to 43038, which
// is judged by DOCASE instead of by its own OPR entry.
struct FlowCommand
{
    int command;
    int step;
};
// The workflow-step commands in the order of the menu.
constexpr FlowCommand kFlowCommands[] = {{43034, 2}, {43035, 3}, {43029, 4}, {43036, 5}, {43037, 6}, {43038, 0}};

} // namespace

// The text holds two unit names and a factor, separated by line breaks. With a factor of 12 both
// names are added; with a missing or zero factor nothing is added and the result is false, as
// there is no second unit to choose.
bool AddItemUnitChoices(QListWidget* list, const QString& units)
{
    // QStringList::value returns an empty string past the end, so a text with fewer than three
    // parts needs no separate length check.
    const QStringList parts = units.split(u'\n');
    if (!list || qAbs(TextToDouble(parts.value(2))) < 1e-7)
        return false;
    list->addItem(parts.value(0));
    list->addItem(parts.value(1));
    return true;
}

CChMxbView::CChMxbView(QWidget* parent) : CForthView(parent) {}

CChMxbView::~CChMxbView() = default;

// Yields null when no document is attached or it has another class, which is why the callers test
// the result before using it.
CChMxbDoc* CChMxbView::GetMxbDoc() const
{
    return dynamic_cast<CChMxbDoc*>(GetDocument());
}

// Hands back the previous opener so that a caller can put it back later. It must be moved out
// before the new one is assigned, or it would be lost.
CChMxbView::FormOpener CChMxbView::SetFormOpener(FormOpener opener)
{
    FormOpener previous = std::move(OpenerSlot());
    OpenerSlot() = std::move(opener);
    return previous;
}

// An installed opener takes over completely, and its result is returned as it is. Without one,
// success means that OpenFormDocument returned a document.
bool CChMxbView::OpenForm(int templateNumber, int form, const QStringList& arguments)
{
    if (OpenerSlot())
        return OpenerSlot()(templateNumber, form, arguments);
    return CFormDataType::OpenFormDocument(templateNumber, form, arguments) != nullptr;
}

// ----- Workflow-step guard -------------------------------------------------------------------

bool CChMxbView::CheckCommandState(int command, bool show, int* perform, int* step)
{
    CChMxbDoc* doc = GetMxbDoc();
    if (!doc)
        return false;
    // Commands outside kFlowCommands keep -1 and are refused before s is used as an array index.
    int s = -1;
    for (const FlowCommand& c : kFlowCommands)
        if (c.command == command)
            s = c.step;
    if (s < 0)
        return false;
    const CStockDocEngine& r = doc->m_docRecord;
    const bool voiding = command == 43038;
    // 1 means that the step is still to be performed, 0 that it is already done and the command
    // would undo it. With OPR[3] empty, 43035 gives 1; once it is filled, 43035 gives 0.
    const int doIt = voiding ? (r.DOCASE == 0 ? 1 : 0) : (r.OPR[s].isEmpty() ? 1 : 0);
    // Both outputs are written before the checks below, so they are set even when the command is
    // then refused. They stay untouched only if there is no document or the command is unknown.
    if (step)
        *step = s;
    if (perform)
        *perform = doIt;
    // Refusal is silent unless show is set, which lets the context menu probe each step without
    // raising messages.
    const auto refuse = [show](const QString& message) {
        if (show)
            KxError(message);
        return false;
    };
    const int c = doc->m_nDocClass, k = doc->m_nDocKind, sign = doc->m_nDocSign;
    if (!CStockDocEngine::CheckFlowStepRights(c, k, sign, s, show))
        return false;
    // DOCASE 4 marks a voided document. It blocks every step except 43038, which must still get
    // through so that the voiding can be undone.
    if (!voiding && r.DOCASE == 4)
        return refuse(QStringLiteral("该单据已经作废了！"));
    if (voiding && r.DOCASE != 0 && r.DOCASE != 4)
        return refuse(QStringLiteral("该订单已被执行！"));
    // A filled OPR[6] freezes the other steps. 43037 is exempt because it is the step that fills
    // and clears this entry; it is held back in turn by OPR[7] or OPR[8].
    if (command != 43037 && !r.OPR[6].isEmpty())
        return refuse(QStringLiteral("该单据已经被复核！"));
    if (command == 43037 && (!r.OPR[7].isEmpty() || !r.OPR[8].isEmpty()))
        return refuse(QStringLiteral("该单据已经生成会计凭证！"));
    if (command == 43029) {
        QString reason;
        if (r.CheckEditLock(c, nullptr, nullptr, &reason))
            return refuse(reason);
    }
    // Undoing a step is reserved for the operator recorded in it. Voiding and its undoing are
    // compared with OPR[0] instead, so performing an ordinary step needs no match here.
    if ((voiding || !doIt) && KxContext().GetOperatorCode() != r.OPR[voiding ? 0 : s])
        return refuse(QStringLiteral("你不是该单据的操作员！"));
    if (IsInventoryMonthClosed(r.TT))
        return refuse(QStringLiteral("该单据所在月份已经月结！"));
    // Only performing these two commands depends on the other steps; undoing them skips the walk.
    if (doIt && (voiding || command == 43037)) {
        QList<int> steps;
        CStockDocEngine::ListFlowSteps(2, c, k, sign, &steps);
        // Voiding demands that the listed steps up to 6 are empty, apart from 4, while 43037
        // demands that those before 6 are filled, apart from 5. With the list 0, 2, 3, 5, 6,
        // command 43037 tests 2 and 3, skips 5 and stops at 6. The first entry is not tested, and
        // the break relies on the list being in ascending order.
        for (int i = 1; i < steps.size(); ++i) {
            const int t = steps[i];
            // Keeps the index into OPR within 0 to 8.
            if (t < 0 || t > 8)
                continue;
            const QString name = CStockDocEngine::GetFlowStepName(c, k, sign, t, 2);
            if (voiding) {
                if (t == 4)
                    continue;
                if (t > 6)
                    break;
                if (!r.OPR[t].isEmpty())
                    return refuse(QStringLiteral("单据的“%1”流程，已经操作！").arg(name));
            } else {
                if (t == 5)
                    continue;
                if (t >= 6)
                    break;
                if (r.OPR[t].isEmpty())
                    return refuse(QStringLiteral("单据的“%1”流程，还未操作！").arg(name));
            }
        }
    }
    return true;
}

// ----- Display switches ------------------------------------------------------------------------

void CChMxbView::ToggleDisplayOption(int& option)
{
    CChMxbDoc* doc = GetMxbDoc();
    if (!doc)
        return;
    // The open choice list and the current cell belong to the old column layout, so both are reset
    // before the columns change.
    HideCellChoices(true);
    SetCurrentCell(0, 0, QStringLiteral("TEXT"));
    // Notes and rows are taken out while the old format still stands. Direction 0 is the pass
    // before the reload and direction 1 the pass after it.
    int direction = 0;
    doc->ForEachNote(&direction);
    CKxTabArray items;
    CStockDocEngineArray lines;
    QList<unsigned> flags;
    doc->SaveRows(items, lines, flags);
    // The option refers to a field of the document and has to flip between SaveRows and
    // LoadFormat: earlier, the rows would be read under the wrong setting; later, the format would
    // load with the old one.
    option = option ? 0 : 1;
    doc->LoadFormat();
    direction = 1;
    doc->ForEachNote(&direction);
    doc->RestoreRows(items, lines, flags);
    SetModified(true);
    doc->Rebuild();
    m_nSettingsKey = doc->GetFormId();
    ResetView();
    ScrollToCurrentCell();
    UpdateCellState();
    // The read-only state is refreshed first because m_bEditable is derived from it on the next
    // line.
    doc->RefreshReadOnly();
    m_bEditable = doc->m_bReadOnly ? 0 : 1;
    UpdateScrollSizes(true);
}

void CChMxbView::ResetView()
{
    // The footer has one totals row, or two with page and running totals. The count is set before
    // the base class resets the view.
    if (CChMxbDoc* doc = GetMxbDoc())
        doc->m_nTotalRows = 1 + (doc->m_bPageAndRunningTotals ? 1 : 0);
    CForthView::ResetView();
}

// ----- Commands --------------------------------------------------------------------------------

bool CChMxbView::IsCommandEnabled(int id)
{
    CChMxbDoc* doc = GetMxbDoc();
    if (!doc)
        return CForthView::IsCommandEnabled(id);
    // The document's whole switch array is passed along, so whether one option may be toggled can
    // depend on the others.
    const auto canToggle = [doc](int index) {
        return CStockDocEngine::CanToggleDisplayOption(index, doc->m_nDocClass, doc->m_nDocKind, doc->m_nDocSign,
                                                       doc->m_bSwitches);
    };
    switch (id) {
    case 43044:
        return InTextArea() && HasModuleRight(7, QStringLiteral("71"));
    case 43040:
        if (doc->m_nListMode == 2 || doc->m_nDocKind != 0)
            return false;
        // A sign of 1 or more asks for right 72, and 0 or below for right 73.
        return HasModuleRight(7, QString::number(72 + (doc->m_nDocSign < 1 ? 1 : 0)));
    case 43047:
        return doc->m_nListMode == 0;
    case 44207: return canToggle(CChMxbDoc::CostInclTax);
    case 44208: return canToggle(CChMxbDoc::SalesInclTax);
    case 44209: return canToggle(CChMxbDoc::ShowInputTax);
    case 44210: return canToggle(CChMxbDoc::ShowOutputTax);
    case 44211: return canToggle(CChMxbDoc::ShowDiscount);
    case 44212: return canToggle(CChMxbDoc::ShowCost);
    case 44228: return doc->m_nListMode == 2;
    default: return CForthView::IsCommandEnabled(id);
    }
}

bool CChMxbView::OnCommand(int id)
{
    CChMxbDoc* doc = GetMxbDoc();
    if (!doc)
        return CForthView::OnCommand(id);
    // Returns true even when the option is disabled, so the command counts as handled and does not
    // go on to the base class.
    const auto toggle = [this, id](int& option) {
        if (IsCommandEnabled(id))
            ToggleDisplayOption(option);
        return true;
    };
    switch (id) {
    case 44207: return toggle(doc->m_bSwitches[CChMxbDoc::CostInclTax]);
    case 44208: return toggle(doc->m_bSwitches[CChMxbDoc::SalesInclTax]);
    case 44209: return toggle(doc->m_bSwitches[CChMxbDoc::ShowInputTax]);
    case 44210: return toggle(doc->m_bSwitches[CChMxbDoc::ShowOutputTax]);
    case 44211: return toggle(doc->m_bSwitches[CChMxbDoc::ShowDiscount]);
    case 44212: return toggle(doc->m_bSwitches[CChMxbDoc::ShowCost]);
    case 44213: return toggle(doc->m_bPageAndRunningTotals);
    case 44228: return toggle(doc->m_bSwitches[CChMxbDoc::ShowYearToDate]);
    case 44214:
        // This switch only affects the totals, so they are invalidated and repainted without the
        // save and reload of ToggleDisplayOption.
        doc->m_bTotalInWords = doc->m_bTotalInWords ? 0 : 1;
        InvalidateTotals();
        update();
        return true;
    case 43043:
        ShowCurrentCellChoices();
        return true;
    case 43044:
        OnItemLedger();
        return true;
    case 43040:
        OnCustomerLedger();
        return true;
    case 43047:
        OnOpenDocument();
        return true;
    case 43050:
        OnItemPictures();
        return true;
    default:
        return CForthView::OnCommand(id);
    }
}

void CChMxbView::OnItemLedger()
{
    CChMxbDoc* doc = GetMxbDoc();
    if (!doc || !IsCommandEnabled(43044))
        return;
    // The notes pass has to come first, because mode 1 takes its arguments from m_docRecord below.
    int direction = 0;
    doc->ForEachNote(&direction);
    const int row = m_cur.nRow;
    CCh item;
    CStockDocEngine line;
    unsigned flags = 0;
    doc->ReadRow(row, item, line, flags);
    // A row without an item code has no ledger to show, whatever the list mode.
    if (line.KNO.isEmpty())
        return;
    QStringList arguments;
    // Mode 1 combines the document's header with the current line. The list modes read the stored
    // record of the row instead, so the row must lie within m_records. The arguments keep the same
    // seven places in all three cases, with empty strings where a period list has no value.
    if (doc->m_nListMode == 1) {
        const CStockDocEngine& d = doc->m_docRecord;
        arguments = {d.TT, doc->GetUnitCode(), d.LNO, line.KNO, line.PNO, line.QNO, line.MNO};
    } else {
        if (row < 0 || row >= doc->m_records.size() || doc->m_records[row].KNO.isEmpty())
            return;
        const CStockDocEngine& r = doc->m_records[row];
        if (doc->m_nListMode == 0)
            arguments = {r.TT, r.HDO, r.LNO, r.KNO, r.PNO, r.QNO, r.MNO};
        else
            // The period's end: without 至 the period is its start alone.
            arguments = {doc->m_dateRange[1].isEmpty() ? doc->m_dateRange[0] : doc->m_dateRange[1],
                         doc->GetUnitCode(), doc->m_condRecord.LNO, r.KNO, QString(), QString(), QString()};
    }
    OpenForm(154, 0, arguments);
}

void CChMxbView::OnCustomerLedger()
{
    CChMxbDoc* doc = GetMxbDoc();
    if (!doc || !IsCommandEnabled(43040))
        return;
    int direction = 0;
    doc->ForEachNote(&direction);
    QStringList arguments;
    // In mode 1 the counterpart comes from the document's header, so the current cell does not
    // matter; in a list it comes from the row, so the cell must lie in the text area.
    if (doc->m_nListMode == 1) {
        const CStockDocEngine& d = doc->m_docRecord;
        if (d.FNO.isEmpty())
            return;
        arguments = {d.TT, doc->GetUnitCode(), d.FNO};
    } else {
        // The row's own counterpart: a list has no current document.
        const int row = m_cur.nRow;
        if (!InTextArea() || row < 0 || row >= doc->m_records.size() || doc->m_records[row].FNO.isEmpty())
            return;
        const CStockDocEngine& r = doc->m_records[row];
        arguments = {r.TT, r.HDO, r.FNO};
    }
    // One template for both sides: form 152 the suppliers', 153 the customers'.
    OpenForm(152, doc->m_nDocSign < 1 ? 153 : 152, arguments);
}

void CChMxbView::OnOpenDocument()
{
    CChMxbDoc* doc = GetMxbDoc();
    if (!doc || !IsCommandEnabled(43047))
        return;
    const int row = m_cur.nRow;
    if (!InTextArea() || row < 0 || row >= doc->m_records.size() || doc->m_records[row].DH.isEmpty())
        return;
    const int k = doc->m_nDocKind, s = doc->m_nDocSign;
    // The rights check is allowed to show its own message, so a refusal here needs no further
    // report.
    if (!CStockDocEngine::CheckFlowStepRights(0, k, s, -2, true))
        return;
    const CStockDocEngine& r = doc->m_records[row];
    OpenForm(150, CStockDocEngine::EncodeDocType(s, 0, k),
             {QString::number(doc->m_nDocClass), QString::number(k), QString::number(s), r.GetDocKeyText(doc->m_nDocClass)});
}

void CChMxbView::OnItemPictures()
{
    CChMxbDoc* doc = GetMxbDoc();
    if (!doc)
        return;
    CCh item;
    CStockDocEngine line;
    unsigned flags = 0;
    // The item is unpacked from the current row's cells, so an empty row gives an empty code and
    // the command ends quietly.
    doc->ReadRow(m_cur.nRow, item, line, flags);
    if (item.CodeValue().isEmpty())
        return;
    CImageDataArray images;
    // A count of zero ends the command, so the dialog is not opened without pictures.
    if (CImageStore::ReadItemImages(doc->m_pDb, 7, images, item.CodeValue(), doc->GetUnitCode()) == 0)
        return;
    CKxImageShowDlg dlg;
    dlg.SetImages(images);
    dlg.DoModal();
}

void CChMxbView::keyPressEvent(QKeyEvent* e)
{
    // Only plain F8 is taken; with Shift, Ctrl or another modifier the key goes to the base class.
    if (e->key() == Qt::Key_F8 && e->modifiers() == Qt::NoModifier) {
        e->accept();
        OnCommand(43050);
        return;
    }
    CForthView::keyPressEvent(e);
}

// ----- Context menu ----------------------------------------------------------------------------

void CChMxbView::OnPrepareContextMenu(QMenu* menu)
{
    AddContextMenuItems(menu);
}

void CChMxbView::AddContextMenuItems(QMenu* menu)
{
    CChMxbDoc* doc = GetMxbDoc();
    if (!menu || !doc)
        return;
    // New entries are inserted before this anchor, which makes them appear in the order of the
    // calls below.
    QAction* before = LedgerMenuAnchor(menu, true);
    // The command id travels in the action's data. The default of -1 makes a plain entry, while 0
    // or 1 makes a checkable one. The menu is the action's parent and deletes it.
    const auto add = [&](int id, const QString& text, int checked = -1) {
        auto* action = new QAction(text, menu);
        action->setData(id);
        if (checked >= 0) {
            action->setCheckable(true);
            action->setChecked(checked != 0);
        }
        menu->insertAction(before, action);
    };
    const int mode = doc->m_nListMode;
    if (mode == 1) {
        add(43012, QStringLiteral("上一张单据\tCtrl+PaUp"));
        add(43013, QStringLiteral("下一张单据\tCtrl+PaDn"));
        add(43137, QStringLiteral("助手(&S)...\tF2"));
    }
    if (IsCommandEnabled(43044))
        add(43044, QStringLiteral("查存货账"));
    if (IsCommandEnabled(43040))
        add(43040, QStringLiteral("查往来账"));
    if (mode == 0 && IsCommandEnabled(43047))
        add(43047, QStringLiteral("查单据"));
    add(43050, QStringLiteral("图片 ...\tF8"));
    menu->insertSeparator(before);
    if (mode == 1) {
        bool any = false;
        // Steps that would be refused are left out, and the separator is added only if at least
        // one step remains.
        for (const FlowCommand& c : kFlowCommands) {
            if (!CheckCommandState(c.command, false))
                continue;
            add(c.command, c.command == 43038 ? QStringLiteral("作废")
                                              : CStockDocEngine::GetFlowStepName(doc->m_nDocClass, doc->m_nDocKind,
                                                                                  doc->m_nDocSign, c.step, 2));
            any = true;
        }
        if (any)
            menu->insertSeparator(before);
    }
    const int* sw = doc->m_bSwitches;
    // Entries that are disabled are omitted, not greyed. The checkmark is the switch's current
    // value.
    const auto option = [&](int id, const QString& text, int value) {
        if (IsCommandEnabled(id))
            add(id, text, value);
    };
    option(44207, doc->m_nDocSign > 0 ? QStringLiteral("金额含税") : QStringLiteral("成本金额含税"),
           sw[CChMxbDoc::CostInclTax]);
    option(44209, QStringLiteral("进项税额栏"), sw[CChMxbDoc::ShowInputTax]);
    option(44212, QStringLiteral("显示成本"), sw[CChMxbDoc::ShowCost]);
    option(44208, QStringLiteral("销售金额含税"), sw[CChMxbDoc::SalesInclTax]);
    option(44210, QStringLiteral("销项税额栏"), sw[CChMxbDoc::ShowOutputTax]);
    option(44211, QStringLiteral("折扣销售"), sw[CChMxbDoc::ShowDiscount]);
    add(44213, QStringLiteral("页计、累计都要"), doc->m_bPageAndRunningTotals);
    add(44214, QStringLiteral("显示大写合计金额"), doc->m_bTotalInWords);
    if (mode == 2)
        add(44228, QStringLiteral("需要累计数栏"), sw[CChMxbDoc::ShowYearToDate]);
    menu->insertSeparator(before);
}

// ----- Cells -----------------------------------------------------------------------------------

QColor CChMxbView::GetCellTextColor(int column, int row, const QString& area)
{
    CChMxbDoc* doc = GetMxbDoc();
    if (!doc || area != QStringLiteral("TEXT"))
        return CForthView::GetCellTextColor(column, row, area);
    // An editable cell is blue when its character in the row's flag string is not 0: with the
    // flags 010 only column 1 is blue. A column beyond the end of the string keeps the base
    // colour.
    if (IsCellEditable(row, column, area)) {
        const QString flags = doc->m_rowFlags.value(row);
        if (column >= 0 && column < flags.size() && flags.at(column) != u'0')
            return QColor(0, 0, 255);
        return CForthView::GetCellTextColor(column, row, area);
    }
    // In an editable document grey marks the cells that cannot be changed. In a read-only one that
    // would grey the whole grid, so the base colour is used.
    if (!doc->m_bReadOnly)
        return QColor(127, 127, 127);
    return CForthView::GetCellTextColor(column, row, area);
}

bool CChMxbView::DrawCellCustom(KxFormPaint& dc, int row, int column, const QString& area)
{
    CChMxbDoc* doc = GetMxbDoc();
    // False tells the caller that nothing was drawn here; each branch that draws returns true.
    if (!doc || area != QStringLiteral("TEXT") || column < 0 || column >= doc->m_nShownColumns)
        return false;
    const int position = doc->m_columnPositions.value(column, -1);
    if (position < 0)
        return false;
    const int kind = doc->m_def.aColumns[position].nType % 100;
    const QString text = doc->m_rows.value(row).value(column);
    const QString align = doc->m_aligns.value(position);
    // Without a name column of its own, the item's name is drawn behind the code. Only the painted
    // text is extended; the stored cell still holds the bare code.
    if (kind == 1 && !doc->HasItemNameColumn()) {
        CCh item;
        CStockDocEngine line;
        unsigned flags = 0;
        doc->ReadRow(row, item, line, flags);
        DrawCellText(row, column, dc, text + u' ' + item.GetNameWithOrigin(), align, area, 0, false);
        return true;
    }
    if (kind >= 20 && kind < 60 && doc->m_nListMode == 2) {
        // The factor is the third line of hidden cell 1, the same layout that AddItemUnitChoices
        // splits. Without a factor the cell is left to the default drawing.
        const double factor = TextToDouble(doc->HiddenCell(row, 1).section(u'\n', 2, 2));
        const int last = kind % 10;
        if (qAbs(factor) >= 1e-7 && (last == 0 || last == 1 || last == 4)) {
            DrawCellText(row, column, dc, text, align, area, 0, false);
            return true;
        }
        return false;
    }
    if (kind >= 70 && kind < 80) {
        for (const CBookCardField& f : doc->GetLineFieldDefs()) {
            // Kinds 70 to 79 stand for line fields by number, so kind 73 looks for the field whose
            // rn is 3. If none matches, the cell falls through to the default drawing.
            if (f.rn == kind - 70) {
                DrawCellText(row, column, dc, f.FormatValue(text), align, area, 0, false);
                return true;
            }
        }
    }
    return false;
}

// ----- Footer ----------------------------------------------------------------------------------

void CChMxbView::AddRowToTotals(int row, QList<double>& sums)
{
    // The base class has to run first: the code below reads the column sums and replaces some of
    // them.
    CForthView::AddRowToTotals(row, sums);
    CChMxbDoc* doc = GetMxbDoc();
    if (!doc)
        return;
    // One slot past the shown columns, at index n, holds the gross total, so that it exists even
    // when no gross column is shown. The list must therefore have at least n + 1 entries.
    const int n = doc->m_nShownColumns;
    while (sums.size() <= n)
        sums.append(0);
    // The rows of one pass come in order; a row at or before the last one starts a new pass,
    // which asks once whether all rows share one unit.
    if (m_unitRun.lastRow < 0 || row <= m_unitRun.lastRow)
        m_unitRun.mixed = !IsColumnUniform(doc, 5);
    m_unitRun.lastRow = row;
    const int codeColumn = doc->FindValueColumn(1);
    const auto value = [doc, row](int column) { return TextToDouble(doc->m_rows.value(row).value(column)); };
    // 20 and 30 are the first kinds of two column groups with the same layout, the second being
    // the year-to-date one. The offsets used below are 1 price, 2 amount, 4 sales price, 5 gross,
    // 6 rate and 7 net.
    for (int k : {20, 30}) {
        if (k == 30 && !doc->m_bSwitches[CChMxbDoc::ShowYearToDate])
            break;
        const int q = doc->FindValueColumn(k);
        if (codeColumn < 0 || q < 0)
            return;
        sums[codeColumn] += value(q);
        const int grossColumn = doc->FindValueColumn(k + 5);
        if (grossColumn >= 0)
            sums[n] = sums[grossColumn];
        else
            sums[n] += TextToDouble(doc->HiddenCell(row, 8));
        // Quantities in different units cannot be added, so the sum is reset at each row. The zero
        // also makes the division below drop out, and no average price is worked out.
        if (m_unitRun.mixed)
            sums[q] = 0;
        const double quantity = sums[q];
        const int amountColumn = doc->FindValueColumn(k + 2);
        const double amount = amountColumn >= 0 ? sums[amountColumn] : 0;
        const int priceColumn = doc->FindValueColumn(k + 1);
        const int salesPriceColumn = doc->FindValueColumn(k + 4);
        // Prices cannot be summed, so the footer shows a weighted average, recalculated after each
        // row. Quantities 10 and 5 with an amount of 300 give 300 / 15 = 20.
        if (qAbs(quantity) > 1e-7) {
            if (priceColumn >= 0)
                sums[priceColumn] = RoundDouble(amount / quantity, 2);
            if (salesPriceColumn >= 0)
                sums[salesPriceColumn] = RoundDouble(sums[n] / quantity, 2);
        }
        const int rateColumn = doc->FindValueColumn(k + 6);
        const int netColumn = doc->FindValueColumn(k + 7);
        // The rate follows from the totals, not from the rates of the rows: net 180 on gross 200
        // gives (1 - 0.9) * 100 = 10. A gross total near zero is skipped to avoid dividing by it.
        if (rateColumn >= 0 && netColumn >= 0 && doc->IsSummedColumn(rateColumn) && qAbs(sums[n]) > 1e-7)
            sums[rateColumn] = RoundDouble((1 - sums[netColumn] / sums[n]) * 100, 2);
    }
}

QString CChMxbView::TotalsSuffix(const QStringList& totals, QString* align)
{
    const CChMxbDoc* doc = GetMxbDoc();
    return doc ? doc->GetTotalsSuffix(totals, align) : QString();
}

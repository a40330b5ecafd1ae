// The voucher window's entry templates and cash-flow items: a voucher from a template, the
// voucher saved as a template, and the cash lines of the voucher assigned to cash-flow items.

#include "CkView.h"
#include "CwpzDoc.h"
#include "CwpzView.h"
#include "KxLogTask.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxTypedValue.h"
#include "KxUnitServices.h"
#include "LedgerSeams.h"
#include "LedgerTools.h"
#include "VoucherBook.h"
#include "VoucherRows.h"

#include <cmath>

namespace {

const QString kTplText = QStringLiteral("TEXT");

// Turns a shown column's position into its id. With types 101, 2 and 120, position 1 gives 20,
// because the 2 is not shown. Past the last shown column the result is -1.
int TplColumnId(const CCwpzDoc* doc, int column)
{
    int shown = 0;
    for (const CFormItem& item : doc->m_def.aColumns) {
        if (item.nType < 100)
            continue;
        if (shown == column)
            return item.nType % 100;
        ++shown;
    }
    return -1;
}

} // namespace

// Runs the line checks that SaveDocument uses, but takes no lock and stores nothing. False means
// the operator has already been told what was needed, so callers just return. A voucher without
// lines gives true with `empty` set, and the callers choose the message.
bool CCwpzView::CollectCheckedLines(QList<CVoucherLine>& lines, QList<CVoucherLine>& details, bool* empty)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (empty)
        *empty = false;
    if (!doc)
        return false;
    // Text still being typed in a cell would otherwise be missing from the lines.
    CommitEdit();
    lines.clear();
    details.clear();
    int row = -1, column = -1;
    QString message;
    if (!doc->CheckLinesBeforeSave(lines, &row, &column, &message)) {
        if (row >= 0 && column >= 0)
            SetCurrentCell(row, column, kTplText);
        if (!message.isEmpty())
            KxError(message);
        return false;
    }
    FillEmptySummaries(lines);
    if (lines.isEmpty()) {
        if (empty)
            *empty = true;
        return true;
    }
    int lineIndex = -1, paneRow = -1, field = -1;
    if (!doc->CheckVoucherLines(doc->m_header, lines, details, &lineIndex, &paneRow, &field, &message)) {
        // The amount cell is chosen by the current side, 20 for debit and 22 for credit.
        const int column2 = doc->FindValueColumn(doc->m_nDirection > 0 ? 20 : 22);
        if (lineIndex >= 0 && column2 >= 0)
            SetCurrentCell(lineIndex, column2, kTplText);
        if (m_pPane && paneRow >= 0 && field >= 0)
            m_pPane->SetCurrentCell(paneRow, doc->PaneColumnOfField(field), kTplText);
        if (!message.isEmpty())
            KxError(message);
        return false;
    }
    return true;
}

void CCwpzView::OnVoucherFromTemplate()
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || !IsModuleCommandEnabled(ID_PZ_TEMPLATE))
        return;
    // The template dialog is given the header's date and period, so both must be valid before it
    // opens.
    const QString error = doc->CheckHeaderBeforeSave();
    if (!error.isEmpty()) {
        KxError(error);
        return;
    }
    SetCurrentUnit(doc->GetUnitCode());
    QList<CVoucherLine> generated;
    CTemplateChoice choice;
    // The dialog hands its lines back through this pointer, so `generated` has to outlive the
    // call.
    choice.pLines = &generated;
    if (!LedgerTools()->RunTemplateDialog(doc->m_pDb, 1, doc->m_header.T, doc->m_header.TT, 0, &choice, this))
        return;
    CKxLogTask(1, 10, QStringLiteral("用模板%1生成凭证").arg(choice.nTemplate));

    // Debits first; one account line per account and side with the sums of its lines.
    MoveDebitLinesFirst(generated);
    // A copy for the merge to work on; `generated` is needed unchanged for the sums and the
    // auxiliary details below.
    QList<CVoucherLine> details = generated;
    QList<CVoucherLine> accounts;
    MergeVoucherLinesByAccount(accounts, details);
    QList<CVoucherLine> lines;
    for (const CVoucherLine& account : accounts) {
        bool repeated = false;
        for (const CVoucherLine& kept : lines)
            repeated = repeated || (kept.KNO == account.KNO && kept.F == account.F);
        if (repeated)
            continue;
        CVoucherLine line = account;
        // The amounts are summed afresh from the generated lines: two debits of 30 and 70 on one
        // account become a single line of 100. Quantity and foreign currency are added the same
        // way.
        line.MY = line.NU = line.WB = 0;
        bool any = false;
        for (const CVoucherLine& g : generated) {
            if (g.KNO == line.KNO && g.F == line.F) {
                line.MY += g.MY;
                line.NU += g.NU;
                line.WB += g.WB;
                any = true;
            }
        }
        // No generated line matched this account and side, so the values from the merge are kept
        // instead of zeros.
        if (!any)
            line = account;
        // The auxiliary codes belong to the detail lines collected below; the account line stands
        // for all of them together.
        for (QString& k : line.K)
            k.clear();
        lines << line;
    }
    QList<CVoucherLine> auxDetails;
    for (const CVoucherLine& g : generated) {
        if (g.HasAuxiliaryCodes())
            auxDetails << g;
    }
    // Set before the account lines go into the grid, so that the details are already there when
    // the pane shows a line.
    doc->SetDetailLines(auxDetails);

    // While this is set, InsertTemplateLines also fills cells the operator could not edit. It has
    // to be cleared right after, or later insertions would skip that check too.
    m_bTemplateFilling = 1;
    InsertTemplateLines(lines);
    m_bTemplateFilling = 0;
    if (m_pPane)
        m_pPane->ShowLineDetail(m_cur.nRow, m_cur.sArea);
    doc->m_header.bz = choice.nCarryFlag;
    SelectCarryFlag();
}

void CCwpzView::InsertTemplateLines(QList<CVoucherLine>& lines)
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc)
        return;
    const int c = int(lines.size());
    if (c < 1) {
        KxMessageBox(QStringLiteral("没有有效的凭证分录行！"), MB_OK);
        return;
    }
    CommitEdit();
    // Inserts at the cursor's row, or at the top when the cursor is outside the text area.
    const int r0 = m_cur.sArea == kTplText ? std::clamp(m_cur.nRow, 0, int(doc->m_rows.size())) : 0;
    // Taken before the row count grows. With 5 rows, the cursor in row 2 and 3 new lines, rows 2
    // to 4 move down to 5 to 7 and the new lines fill 2 to 4.
    const int oldLast = m_nBodyRows - 1;
    AddRows(c);
    m_nBodyRows += c;
    if (r0 <= oldLast)
        MoveRows(r0, oldLast, c);
    const int columns = doc->m_nShownColumns;
    for (int k = 0; k < c; ++k) {
        CVoucherLine& line = lines[k];
        const int row = r0 + k;
        for (int column = 0; column < columns; ++column) {
            if (!m_bTemplateFilling && !IsCellEditable(row, column, kTplText))
                continue;
            QString text, spec;
            int width = 0, decimals = 0;
            GetCellInfo(row, column, kTplText, text, spec, width, decimals);
            const int id = TplColumnId(doc, column);
            QString value;
            switch (id) {
            case 1:
                value = line.MRY;
                break;
            case 2:
                value = line.KNO;
                break;
            case 20:
                // The sign of F decides the side; the other amount column gets an empty text and
                // is skipped below.
                value = line.F > 0 ? DoubleToText(line.MY) : QString();
                break;
            case 22:
                value = line.F < 0 ? DoubleToText(line.MY) : QString();
                break;
            case 10:
                // The rounded value is also written back, so the caller's line agrees with what
                // the cell shows.
                line.NU = RoundDouble(line.NU, 4);
                value = DoubleToText(line.NU);
                break;
            case 11:
                line.WB = RoundDouble(line.WB, 4);
                value = DoubleToText(line.WB);
                break;
            default:
                break;
            }
            // A value that does not fit the cell's format is left out without a message, and the
            // rest of the row is still filled.
            if (value.isEmpty() || !CheckTypedValue(value, spec, width, decimals))
                continue;
            SetCellText(row, column, kTplText, value);
            OnCellChanged(value, row, column, kTplText);
            // Runs as soon as the account code is in place, before the row's later columns are
            // handled.
            if (id == 2)
                SyncColumnMode();
        }
    }
    // Puts the cursor on the row after the inserted lines, or on the last row if there is none.
    // The anchor follows it, so no old selection remains.
    m_cur.nRow = std::clamp(r0 + c, 0, std::max(0, int(doc->m_rows.size()) - 1));
    m_cur.nColumn = 0;
    m_cur.nCaret = 0;
    m_cur.sArea = kTplText;
    m_anchor = m_cur;
    UpdateCellState();
    UpdateScrollSizes(true);
    ScrollToCurrentCell();
    m_bModified = 1;
}

void CCwpzView::OnSaveAsTemplate()
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || !IsModuleCommandEnabled(ID_PZ_SAVE_AS_TEMPLATE))
        return;
    SetCurrentUnit(doc->GetUnitCode());
    // The compact format folds repeated texts: the lines are read unfolded and the format is
    // put back whatever happens.
    const bool compact = doc->IsCompactFormatChecked();
    if (compact)
        doc->OnCommand(43415);
    // The same command switches the compact format off and on, so it is sent again only if it was
    // on at the start. The destructor covers each early return below as well as the normal end.
    struct Restore
    {
        CCwpzDoc* doc;
        bool on;
        ~Restore()
        {
            if (on)
                doc->OnCommand(43415);
        }
    } restore{doc, compact};
    QList<CVoucherLine> lines, details;
    bool empty = false;
    if (!CollectCheckedLines(lines, details, &empty))
        return;
    if (empty || (lines.isEmpty() && details.isEmpty())) {
        KxError(QStringLiteral("空凭证！"));
        return;
    }
    int number = 0;
    if (!LedgerTools()->RunNewTemplateEditor(doc->m_pDb, &number, this))
        return;
    CKxLogTask(1, 15, QStringLiteral("将凭证保存成模板：%1").arg(number));
    CLedgerBookContext context(doc->m_pDb, doc->m_nBook);
    // Only a result of 1 counts as success; anything else is reported as a failed save.
    if (context.SaveVoucherLinesAsTemplate(number, lines, details) != 1) {
        KxError(QStringLiteral("分录模板保存失败！"));
        return;
    }
    // Opens the dialog on the new template. With no choice object passed, no generated lines come
    // back to the voucher.
    LedgerTools()->RunTemplateDialog(doc->m_pDb, 0, doc->m_header.T, doc->m_header.TT, number, nullptr, this);
}

void CCwpzView::OnVoucherCashFlow()
{
    CCwpzDoc* doc = GetCwpzDoc();
    if (!doc || !IsModuleCommandEnabled(ID_PZ_CASH_FLOW))
        return;
    SetCurrentUnit(doc->GetUnitCode());
    QList<CVoucherLine> lines, details;
    bool empty = false;
    if (!CollectCheckedLines(lines, details, &empty))
        return;
    if (empty || lines.isEmpty()) {
        KxError(QStringLiteral("空凭证！"));
        return;
    }
    ICashFlowItems* items = CashFlowItems();
    if (!items)
        return;
    // Works on the collected lines, so the build does not alter the grid. A result of 0 ends the
    // command without the item window; unlike in SaveDocument, no message text is requested.
    if (items->BuildVoucherCashFlow(doc->m_pDb, false, lines, &details, nullptr) != 0)
        items->ShowItemAmounts(lines);
}

/*
 * Lists the payment or receipt settlements of one side under a row of filters and runs entry,
 * deletion, review, voucher creation and the jump to the partner's ledger. The view owns the
 * period texts and the filter record and hands the list pointers to them, so a changed filter
 * takes effect with the next load. Deletion, review and voucher creation first collect their keys
 * through TakeSelection, which tests rights and open months. After an entry the view moves its
 * filters to the saved record before the list reloads. The document holds the side and keeps the
 * filter texts for the next opening.
 */
#include "ChJsDoc.h"

#include "ChCodeTables.h"
#include "ChJsEntryDlg.h"
#include "ChVoucherGenDlg.h"
#include "DropDownTree.h"
#include "FormDataType.h"
#include "InventoryParams.h"
#include "KxCodeList.h"
#include "KxCommandEvent.h"
#include "KxComboHelpers.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxDocTemplate.h"
#include "KxLayout.h"
#include "KxListHelpers.h"
#include "KxMenus.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxTabPickCtrl.h"
#include "KxTabArray.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"
#include "StockDocHeadNote.h"

#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QSplitter>

#include <memory>

namespace {

constexpr int kReview = 43037;
constexpr int kVoucher = 43047;
constexpr int kCustomerLedger = 43040;
// Year, month, day, account, the operators of steps 5 and 6, and customer, in this order.
// OpenTexts of the document and of the view and InitPeriodControls all rely on it.
constexpr int kOpenTextCount = 7;

// One slot for the whole program, created at its first use, so an opener set once serves every
// list.
CChJsList::FormOpener& FormOpenerSlot()
{
    static CChJsList::FormOpener opener;
    return opener;
}

bool OpenForm(int form, const QStringList& parameters)
{
    // An opener that is set replaces the normal way entirely: its refusal is returned and no
    // document is opened instead.
    if (FormOpenerSlot())
        return FormOpenerSlot()(form, parameters);
    return CFormDataType::OpenFormDocument(form, 0, parameters) != nullptr;
}

QString Side(int sign) { return GetPayReceiveChar(sign); }

} // namespace

// ----- The list -----------------------------------------------------------------------------------

CChJsList::CChJsList(QWidget* parent) : CChDocList(parent)
{
    m_nDocClass = 0;
    m_nBusinessKind = 7;
}

// Returns the opener that was set before, so that a caller can put it back afterwards.
CChJsList::FormOpener CChJsList::SetFormOpener(FormOpener opener)
{
    FormOpener previous = FormOpenerSlot();
    FormOpenerSlot() = std::move(opener);
    return previous;
}

// This one parameter decides whether column 7 exists. Code that reads column 7 has to ask here
// first.
bool CChJsList::HasLedgerLink() const { return GetInventoryParamInt(1, m_pDatabase) != 0; }

int CChJsList::GetColumnFormat(int column) const
{
    switch (column) {
    case 1: case 5: case 6: return LVCFMT_CENTER;
    case 4: return LVCFMT_RIGHT;
    default: return LVCFMT_LEFT;
    }
}

void CChJsList::GetIconIds(QList<int>& ids) const
{
    // The order matters: image 0 is the settlement's icon and image 1 marks the total row in
    // LoadRows.
    ids << GetStockDocTypeIcon(0, 7, m_nSign) << 542;
}

void CChJsList::SetupColumns()
{
    DeleteAllRows();
    setColumnCount(0);
    QStringList titles{QStringLiteral("单号"), QStringLiteral("日期"), QStringLiteral("摘要"), QStringLiteral("客户"),
                       QStringLiteral("金额"), QStringLiteral("操作"), QStringLiteral("复核")};
    QList<int> widths{100, 55, 240, 240, 120, 45, 45};
    if (HasLedgerLink()) {
        titles.append(QStringLiteral("会计凭证"));
        widths.append(120);
    }
    SetColumns(titles, widths);
}

QString CChJsList::BuildWhere() const
{
    // Several customers chosen: each code with its sub-codes, one bound prefix each.
    CStockDocEngine pattern = m_pFilter ? *m_pFilter : CStockDocEngine();
    QStringList customers;
    SplitCodeList(pattern.FNO, customers, true);
    // The list is taken out of the copy before the base builds its condition, since the prefix
    // terms below replace it. The filter itself is not touched.
    pattern.FNO.clear();
    QString where = BuildWhereFor(pattern);
    // The brackets keep the Or terms together. With the customers 01 and 02 the text ends in And
    // (FNO Like ... Or FNO Like ...), so the period and side still restrict both.
    if (!customers.isEmpty()) {
        QStringList terms;
        for (const QString& code : std::as_const(customers))
            terms.append(QStringLiteral("FNO Like ") + KxLikePrefix(code, m_pDatabase));
        where += QStringLiteral(" And (") + terms.join(QStringLiteral(" Or ")) + u')';
    }
    // The operators of steps 5 and 6 must match exactly, unlike the customers, which match by
    // prefix.
    if (m_pFilter)
        for (int step : {5, 6})
            if (!m_pFilter->OPR[step].isEmpty())
                where += QStringLiteral(" And OPR%1=").arg(step) + KxSqlLiteral(m_pFilter->OPR[step], m_pDatabase);
    return where;
}

void CChJsList::LoadRows()
{
    SetupColumns();
    const QString where = BuildWhere();
    CStockDocEngine key = m_pFilter ? *m_pFilter : CStockDocEngine();
    // Kind and side are set on the copy because there may be no filter at all.
    key.YW = 7;
    key.F = m_nSign;
    const QString fixed = key.GetDocKeyValue(0);
    CStockDocEngineArray docs;
    CStockDocEngine reader;
    bool ok = true;
    reader.LoadRecords(m_pDatabase, 0, false, where, QStringLiteral("Order By T,RD,DH"), &docs, QVariantList(), &ok);
    // After a failed read the load still goes on, with whatever rows were delivered.
    if (!ok)
        KxMessageBox(m_pDatabase->LastError(), MB_OK | MB_ICONHAND);
    m_strKeyYear = m_pYear ? *m_pYear : QString();
    m_strKeyMonth = m_pMonth ? *m_pMonth : QString();
    // With a day chosen, the year and month for the short numbers come from the first document's
    // own date: 20240315 gives 2024 and 03. Without documents the period texts stay in use.
    if (m_pDay && !m_pDay->isEmpty() && !docs.isEmpty()) {
        m_strKeyYear = docs.first().T.left(4);
        m_strKeyMonth = docs.first().T.mid(4, 2);
    }
    // The names of the customers, read once for the load.
    QHash<QString, QString> names;
    {
        CChKh customers(m_nSign > 0 ? 0 : 1);
        CKxTabArray list;
        customers.LoadByKey(m_pDatabase, customers.m_nKind, QString(), &list, CKxTab::MATCH_BRANCH, nullptr, 2);
        for (int i = 0; i < list.GetSize(); ++i)
            names.insert(list[i].CodeValue(), list[i].NameValue());
    }
    const bool voucherColumn = HasLedgerLink();
    const QString unit = GetCurrentUnitCode();
    auto rows = std::make_shared<CChListRows>();
    // The answer is kept per unit, so a long list of one unit asks for the access right once and
    // not once per row.
    QHash<QString, bool> access;
    double total = 0;
    for (const CStockDocEngine& d : std::as_const(docs)) {
        auto seen = access.constFind(d.HDO);
        if (seen == access.constEnd())
            seen = access.insert(d.HDO, CheckUnitAccess(d.HDO, false));
        // Documents of units the operator may not see are left out of the rows and of the total
        // alike.
        if (!*seen)
            continue;
        // Other methods read these cells by position: 0 identifies the document and is empty on
        // the total row, 3 starts with the customer code, 5 is the maker and 6 the reviewer. A
        // date 20240315 shows as 03.15.
        QStringList cells{d.GetDocListKey(0, m_strKeyYear, m_strKeyMonth, fixed, &unit),
                          d.T.mid(4, 2) + u'.' + d.T.mid(6, 2),
                          d.MRY,
                          d.FNO + u' ' + names.value(d.FNO),
                          FormatNumber(d.WLK, 0, 2, 2),
                          d.OPR[5],
                          d.OPR[6]};
        // Empty means that no voucher exists, and OnVoucher and OnReview decide by that. Otherwise
        // the text is maker, month and number, such as A01_202403_15, and OnVoucher takes it apart
        // again.
        if (voucherColumn)
            cells.append(d.CER0.isEmpty() ? QString() : d.OPR[7] + u'_' + d.TT0 + u'_' + d.CER0);
        rows->cells.append(cells);
        // Rounded at each step, so that binary remainders of many amounts cannot add up to a wrong
        // cent.
        total = RoundDouble(total + d.WLK, 2);
    }
    const int count = int(rows->cells.size());
    // Depends on the number of documents read, before the access test. The first cell of the total
    // row stays empty, which is how the commands recognise it.
    if (docs.size() > 1) {
        QStringList cells(voucherColumn ? 8 : 7, QString());
        cells[2] = QStringLiteral("    合计");
        cells[4] = FormatNumber(total, 0, 2, 2);
        rows->cells.append(cells);
    }
    SetRows(rows, 0);
    // The total row, if there is one, stands right behind the documents, at index count.
    if (rows->cells.size() > count)
        SetRowImage(count, 1);
}

void CChJsList::ReloadSelecting(const QStringList& keys)
{
    LoadRows();
    QStringList copy = keys;
    SelectDocuments(copy);
}

bool CChJsList::IsCommandAllowed(int id) const
{
    const QList<int> rows = GetSelectedRows();
    const int n = int(rows.size());
    switch (id) {
    case ID_KX_OPEN:
    case ID_KX_MODIFY:
        // An empty first cell means the total row, which can be neither opened nor changed.
        return n == 1 && !GetItemText(rows.first(), 0).isEmpty();
    case ID_EDIT_PASTE:
    case ID_EDIT_CUT:
    case ID_EDIT_COPY:
        return false;
    case ID_KX_DELETE:
        return n > 0 && !GetItemText(rows.first(), 0).isEmpty();
    case kReview:
    case kVoucher:
        return n > 0;
    case kCustomerLedger:
        // The right differs by side: 72 for payments, and 72 + 1 = 73 for receipts, whose sign is
        // -1.
        return n == 1 && HasModuleRight(7, ZeroPadInt(72 + (m_nSign < 1 ? 1 : 0), 2));
    default:
        return true;
    }
}

void CChJsList::AddContextMenuItems(QMenu* menu)
{
    if (!menu)
        return;
    const auto insertAt = [menu](int position, int id, const QString& text) {
        auto* action = new QAction(text, menu);
        action->setData(id);
        const QList<QAction*> actions = menu->actions();
        // A position past the end passes a null action, and Qt then appends the item.
        menu->insertAction(position < actions.size() ? actions[position] : nullptr, action);
    };
    insertAt(4, kReview, QStringLiteral("复核"));
    // Position 5 is right behind the review item only because that one was inserted at 4 first.
    if (HasLedgerLink())
        insertAt(5, kVoucher, QStringLiteral("生成记账凭证"));
    QAction* before = nullptr;
    // The cut item is just the anchor for the ledger item, so it has to be found and used before
    // the loop below removes it. If the menu has none, the ledger item goes to the end.
    for (QAction* a : menu->actions())
        if (a->data().toInt() == ID_EDIT_CUT)
            before = a;
    auto* ledger = new QAction(QStringLiteral("查往来账"), menu);
    ledger->setData(kCustomerLedger);
    menu->insertAction(before, ledger);
    for (int id : {int(ID_KX_OPEN), int(ID_EDIT_CUT), int(ID_EDIT_COPY), int(ID_EDIT_PASTE)})
        KxRemoveMenuItem(menu, id);
}

bool CChJsList::OnCommand(int id)
{
    switch (id) {
    case kReview: OnReview(); return true;
    case kVoucher: OnVoucher(); return true;
    case kCustomerLedger: OnCustomerLedger(); return true;
    default: return CChDocList::OnCommand(id);
    }
}

// Returns false so that a test can show its message and fail in one statement.
bool CChJsList::Refuse(const QString& message) const
{
    KxMessageBox(message, MB_OK | MB_ICONHAND);
    return false;
}

// Fits the message to the size of the selection: for one document it reads 所选择单据已复核！, for three
// 所选择单据有的已复核！.
QString CChJsList::Some(int n) const { return n > 1 ? QStringLiteral("有的") : QString(); }

// The common entry of deletion (step 5), review (6) and voucher creation (7). It leaves the
// selected keys in m_arrKeys, which the callers use afterwards. A missing right or a closed month
// is reported, whereas a disabled command or an empty selection ends silently.
bool CChJsList::TakeSelection(int command, int step)
{
    if (!IsCommandEnabled(command))
        return false;
    QString reason;
    if (!CStockDocEngine::CheckFlowStepRights(0, 7, m_nSign, step, false, &reason))
        return Refuse(reason);
    m_arrKeys = GetSelectedTexts();
    return !m_arrKeys.isEmpty() && InOpenMonths();
}

bool CChJsList::InOpenMonths() const
{
    for (const QString& key : m_arrKeys) {
        CStockDocEngine doc;
        doc.SetKeyFromKeyText(0, 7, m_nSign, key);
        // The first document of a closed month refuses the whole selection. The month is the first
        // six digits of TT, such as 202403.
        if (IsInventoryMonthClosed(doc.TT.left(6)))
            return Refuse(u'<' + doc.DescribeDoc(0) + QStringLiteral(">已经月结！"));
    }
    return true;
}

void CChJsList::OnAdd()
{
    if (!IsCommandEnabled(ID_KX_NEW))
        return;
    CStockDocEngine record;
    record.YW = 7;
    record.F = m_nSign;
    if (m_pFilter) {
        record.JNO = m_pFilter->JNO;
        record.FNO = m_pFilter->FNO;
    }
    record.HDO = GetCurrentUnitCode();
    const QStringList selected = GetSelectedTexts();
    // The selected document's key takes precedence over what was set from the filter and the
    // current unit.
    if (!selected.isEmpty())
        record.SetKeyFromKeyText(0, 7, m_nSign, selected.first());
    // Emptied in any case, so that a new entry does not take over the day of the selected
    // document.
    record.T.clear();
    // Each saved entry opens the dialog again for the next one; anything but OK ends the series.
    for (;;) {
        CChJsEntryDlg dlg(m_pDatabase, 1, record, this);
        dlg.m_pOwnerUnit = m_pOwnerUnit;
        const int result = dlg.DoModal();
        // Also called after a cancel, because the view then brings its unit back. It must come
        // before the reload, since it moves the filters that the list reads, and the saved record
        // could otherwise be missing from the rows.
        if (m_pView)
            m_pView->ShowSavedSettlement(dlg.m_record, result);
        if (result != IDOK)
            break;
        ReloadSelecting({dlg.m_record.GetDocKeyText(0)});
        // The next entry starts from this one: same customer, account, date, unit and amount,
        // an empty summary and the next number.
        record = dlg.m_record;
        record.MRY.clear();
    }
}

void CChJsList::OnModify()
{
    if (!IsCommandEnabled(ID_KX_MODIFY))
        return;
    const QStringList keys = GetSelectedTexts();
    if (keys.size() != 1)
        return;
    CStockDocEngine record;
    record.SetKeyFromKeyText(0, 7, m_nSign, keys.first());
    CChJsEntryDlg dlg(m_pDatabase, 0, record, this);
    dlg.m_pOwnerUnit = m_pOwnerUnit;
    const int result = dlg.DoModal();
    // As in OnAdd, the view adjusts its unit and filters before the list is loaded again.
    if (m_pView)
        m_pView->ShowSavedSettlement(dlg.m_record, result);
    if (result == IDOK)
        ReloadSelecting({dlg.m_record.GetDocKeyText(0)});
}

void CChJsList::OnDelete()
{
    const QList<int> rows = GetSelectedRows();
    if (rows.isEmpty() || !TakeSelection(ID_KX_DELETE, 5))
        return;
    const int n = int(m_arrKeys.size());
    const QString firstText = GetItemText(rows.first(), 0);
    QString text;
    // The result is 1 only if the rows share one text. Different texts mean that at least one row
    // has a reviewer, so both cases refuse the deletion.
    if (GetSelectedCommonText(this, 6, &text) != 1 || !text.isEmpty()) {
        Refuse(FormatString("所选择单据%s已复核！", Some(n)));
        return;
    }
    // Every selected document must have been made by the operator who now deletes it.
    if (GetSelectedCommonText(this, 5, &text) != 1 || text != KxContext().GetOperatorCode()) {
        Refuse(FormatString("所选择单据%s不是你制作的,不能由你来执行删除！", Some(n)));
        return;
    }
    if (KxMessageBox(QStringLiteral("真的要删除所选择单据吗？"), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    // Taken after the question, so the table is not locked while the operator is still thinking.
    if (!m_pDatabase->LockExclusiveWrite(GetStockDocTableName(0, false),
                                         FormatString("删除%s款单据", Side(m_nSign))))
        return;
    QStringList left;
    QString refusals;
    for (const QString& key : std::as_const(m_arrKeys)) {
        CStockDocEngine doc;
        doc.SetKeyFromKeyText(0, 7, m_nSign, key);
        QString m;
        // Read again under the lock: its month must still be open.
        CStockDocEngine stored(doc);
        const int found = stored.LoadDocumentHeader(m_pDatabase, 0, false);
        // The month test of TakeSelection ran before the lock. Another workstation may have closed
        // or moved the month since, so the stored record decides for each document.
        if (found > 0 && IsInventoryMonthClosed(stored.TT)) {
            left.append(key);
            refusals += u'<' + stored.DescribeDoc(0) + QStringLiteral(">已经月结！\n");
            continue;
        }
        // After a failed read the deletion is not tried. Either failure keeps the key and its
        // reason, and the loop goes on with the next document.
        if (found < 0 || doc.DeleteDocument(m_pDatabase, 0, false, &m) == 0) {
            left.append(key);
            refusals += (found < 0 ? m_pDatabase->LastError() : m) + u'\n';
        }
    }
    // Released before the messages below, so that other users do not wait for an open box.
    m_pDatabase->UnlockExclusiveWrite();
    LoadRows();
    if (!left.isEmpty()) {
        QStringList keep = left;
        SelectDocuments(keep);
        // With 2 of 5 left the text says 没有被完全删除, not entirely deleted; with all 5 left the word
        // 完全 is dropped.
        KxMessageBox(FormatString("%s所选择单据没有被%s删除！", refusals,
                                  left.size() < n ? QStringLiteral("完全") : QString()),
                     MB_OK | MB_ICONINFORMATION);
    } else {
        // All are gone, so the list is positioned by the text of the first deleted row.
        FindAndSelect(firstText, 1);
    }
    m_arrKeys = left;
}

void CChJsList::OnReview()
{
    if (!TakeSelection(kReview, 6))
        return;
    const int n = int(m_arrKeys.size());
    QString text;
    // Column 7 exists only with the ledger link. A document that already has a voucher can be
    // neither reviewed nor have its review cancelled.
    if (HasLedgerLink() && (GetSelectedCommonText(this, 7, &text) != 1 || !text.isEmpty())) {
        Refuse(FormatString("所选择单据%s已做会计凭证！", Some(n)));
        return;
    }
    QString reviewer;
    // The direction follows from the one reviewer all rows share, so a mixed selection has no
    // clear meaning and is refused.
    if (GetSelectedCommonText(this, 6, &reviewer) != 1) {
        Refuse(QStringLiteral("所选择单据复核状态或复核员参差不齐！"));
        return;
    }
    // No reviewer means review. A common reviewer means cancelling, which only that same operator
    // may do.
    const bool review = reviewer.isEmpty();
    if (!review && reviewer != KxContext().GetOperatorCode()) {
        Refuse(QStringLiteral("所选择单据不是你复核的,不能由你来取消复核！"));
        return;
    }
    const QString action = review ? QStringLiteral("复核") : QStringLiteral("取消");
    const QString suffix = review ? QString() : QStringLiteral("的复核");
    if (KxMessageBox(FormatString("真的要%s所选择单据%s吗？", action, suffix), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    if (!m_pDatabase->LockExclusiveWrite(GetStockDocTableName(0, false),
                                         FormatString("%s%s款单据%s", action, Side(m_nSign),
                                                      review ? QString() : QStringLiteral("复核"))))
        return;
    // The engine reads each settlement again (its stored month decides, as another machine may
    // have moved it) and reviews all that may be reviewed in one transaction.
    QStringList done;
    // The list done receives the keys that went through. It is emptied on failure, so nothing is
    // selected afterwards and the message below reports that none was processed.
    if (!CStockDocEngine::ExecuteFlowStepOnDocuments(m_pDatabase, 0, false, 7, m_nSign, m_arrKeys, 6, QString(), 0,
                                                     review, &done))
        done.clear();
    m_pDatabase->UnlockExclusiveWrite();
    ReloadSelecting(done);
    if (done.size() < n)
        KxMessageBox(FormatString("所选择单据没有被%s复核！", done.isEmpty() ? QString() : QStringLiteral("完全")),
                     MB_OK | MB_ICONINFORMATION);
}

void CChJsList::OnVoucher()
{
    if (!TakeSelection(kVoucher, 7))
        return;
    const int n = int(m_arrKeys.size());
    QString unit;
    // A voucher belongs to a single unit, so the first document's unit is kept and any later one
    // that differs ends the command.
    for (int i = 0; i < n; ++i) {
        CStockDocEngine doc;
        doc.SetKeyFromKeyText(0, 7, m_nSign, m_arrKeys[i]);
        if (i > 0 && doc.HDO != unit) {
            Refuse(QStringLiteral("所选择单据不是同一个核算单位的！"));
            return;
        }
        unit = doc.HDO;
    }
    QString reviewer;
    if (GetSelectedCommonText(this, 6, &reviewer) != 1 || reviewer.isEmpty()) {
        Refuse(FormatString("所选择单据，%s还未复核！", Some(n)));
        return;
    }
    QString voucher;
    // Negative ends silently, 0 means a mixture of texts, and 1 is one common text. An empty
    // common text leads to creating a voucher, a filled one to opening the voucher that exists.
    const int common = GetSelectedCommonText(this, 7, &voucher);
    if (common < 0)
        return;
    if (common == 0) {
        Refuse(QStringLiteral("所选择单据会计核算流程参差不齐！"));
        return;
    }
    if (voucher.isEmpty()) {
        // A copy of its own, as m_arrKeys is overwritten by the next command that takes a
        // selection.
        const QStringList keys = m_arrKeys;
        const bool written = RunStockVoucherDialog(m_pDatabase, 7, m_nSign, 7, keys, unit, this);
        // The current unit may have changed in the dialog, so the window's unit is updated whether
        // a voucher was written or not.
        if (m_pOwnerUnit)
            *m_pOwnerUnit = GetCurrentUnitCode();
        if (written)
            ReloadSelecting(keys);
        return;
    }
    // A maker's code of three characters and an underscore stand in front, so up to three
    // characters hold no voucher. A01_202403_15 of unit 01 opens as 202403_15_01.
    if (voucher.size() <= 3) {
        Refuse(QStringLiteral("所选择单据没有生成过记账凭证！"));
        return;
    }
    // The maker's code and its underscore go; month "_" number and the unit remain.
    OpenForm(101, {voucher.mid(4) + u'_' + unit});
}

void CChJsList::OnCustomerLedger()
{
    if (!IsCommandEnabled(kCustomerLedger))
        return;
    const QStringList keys = GetSelectedTexts();
    const QList<int> rows = GetSelectedRows();
    if (keys.size() != 1 || rows.size() != 1)
        return;
    CStockDocEngine doc;
    doc.SetKeyFromKeyText(0, 7, m_nSign, keys.first());
    // These are the three texts CChJsBookDoc::OpenWithParameters expects: month, unit and partner.
    // The partner's code is what stands before the blank in the customer cell.
    OpenForm(m_nSign > 0 ? 152 : 153, {doc.TT.left(6), doc.HDO, CutAtBlank(GetItemText(rows.first(), 3))});
}

// ----- The document -------------------------------------------------------------------------------

CChJsDoc::CChJsDoc() = default;
CChJsDoc::~CChJsDoc()
{
    // Document and view point at each other, and each clears the other's pointer when it goes,
    // whichever ends first.
    if (m_pView)
        m_pView->DetachDocument();
}

void CChJsDoc::InitDocument()
{
    // Form 0 is the pay side, any other form the receive side.
    m_nSign = m_entry.nForm != 0 ? -1 : 1;
}

bool CChJsDoc::CanOpen(int mode)
{
    Q_UNUSED(mode);
    // The rights differ by side, so the sign must be known before they are tested.
    InitDocument();
    return CStockDocEngine::CheckFlowStepRights(0, 7, m_nSign, -2, true);
}

void CChJsDoc::GetCommandText(int command, bool& remove, QString& text)
{
    CVrkDoc::GetCommandText(command, remove, text);
    // Sets the caption and the removal together, which replaces what the base has just decided for
    // that command.
    const auto set = [&](const char* caption, bool unavailable) {
        text = QString::fromUtf8(caption);
        remove = unavailable;
    };
    switch (command) {
    case 43007: set("删除", false); break;
    case 43030: case 57609: case 57634: case 57635: case 57637: case 57643: case 57644: remove = true; break;
    case kReview: set("复核", false); break;
    case kCustomerLedger: set("往来账", false); break;
    // Tests the same parameter as HasLedgerLink, so the command and the voucher column appear and
    // vanish together.
    case kVoucher: set("生成记账凭证", GetInventoryParamInt(1, m_pDb) == 0); break;
    case 57600: set("新增单据", false); break;
    case 57601: set("修改单据", false); break;
    default: break;
    }
}

QStringList& CChJsDoc::OpenTexts()
{
    // With a template the texts belong to it and outlast this document; without one they end with
    // it. The reference lets SaveOpenMode write into the same place.
    QStringList& texts = m_pTemplate ? m_pTemplate->m_openModes : m_ownTexts;
    // A list of another size cannot be used by position, so it is replaced by today's date and
    // empty filters: 20240315 gives 2024, 03 and 15.
    if (texts.size() != kOpenTextCount) {
        texts = QStringList(kOpenTextCount, QString());
        const QString today = NormalizeDateCode(QString());
        texts[0] = today.left(4);
        texts[1] = today.mid(4, 2);
        texts[2] = today.mid(6, 2);
    }
    return texts;
}

void CChJsDoc::SaveOpenMode()
{
    SetUnit(GetCurrentUnitCode());
    if (m_pView) {
        QStringList& texts = OpenTexts();
        // The view's present filters have to be copied before the base saves, or the texts from
        // the opening would be kept.
        texts = m_pView->OpenTexts();
    }
    CVrkDoc::SaveOpenMode();
}

// ----- The view -----------------------------------------------------------------------------------

CChJsView::CChJsView(CChJsDoc* doc, QWidget* parent) : CAppFormView(829, parent), m_pDoc(doc)
{
    if (m_pDoc)
        m_pDoc->m_pView = this;
    // The id is what KxFindControl later looks for, so a control placed without it could not be
    // filled or read.
    const auto place = [this](QWidget* w, int id, int x, int y, int width) {
        KxSetControlId(w, id);
        w->setGeometry(x, y, width, 22);
        return w;
    };
    const auto label = [&](int id, const QString& text, int x, int y, int width) {
        auto* l = new QLabel(text, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return place(l, id, x, y, width);
    };
    label(3901, QStringLiteral("时间："), 4, 6, 40);
    place(new QComboBox(this), 2004, 46, 6, 64);
    place(new QComboBox(this), 2005, 112, 6, 46);
    place(new QComboBox(this), 2006, 160, 6, 46);
    label(3902, QStringLiteral("客户："), 210, 6, 44);
    place(new QComboBox(this), 1052, 256, 6, 170);
    label(1060, QStringLiteral("付款："), 430, 6, 44);
    place(new QComboBox(this), 1426, 476, 6, 70);
    label(3903, QStringLiteral("复核："), 550, 6, 44);
    place(new QComboBox(this), 1427, 596, 6, 70);
    label(1070, QStringLiteral("单位："), 4, 34, 40);
    place(new QComboBox(this), 2001, 46, 34, 160);
    label(1049, QStringLiteral("账户："), 210, 34, 44);
    place(new QComboBox(this), 1050, 256, 34, 170);
    m_pList = new CChJsList(this);
    KxSetControlId(m_pList, 1051);
    m_pList->setGeometry(4, 62, 660, 300);
    m_pList->m_pView = this;
    // The activated signal comes only from the user's choice, so setting a combo in code does not
    // reload the list. Combo 1052 is missing here because the tree below takes its place.
    for (int id : {1050, 1426, 1427})
        if (auto* combo = qobject_cast<QComboBox*>(KxFindControl(this, id)))
            connect(combo, &QComboBox::activated, this, [this, id] { OnFilterChanged(id); });
    // The customers as a tree of their groups.
    if (CDropDownTree* tree = CDropDownTree::ReplaceCombo(1052, this))
        connect(tree, &CDropDownTree::closeUp, this, [this] { OnCustomerCloseUp(); });
}

CChJsView::~CChJsView()
{
    if (m_pDoc)
        m_pDoc->m_pView = nullptr;
}

QStringList CChJsView::OpenTexts() const
{
    return {m_strYear, m_strMonth, m_strDay, m_filter.JNO, m_filter.OPR[5], m_filter.OPR[6], m_filter.FNO};
}

void CChJsView::InitPeriodControls()
{
    // While this is set, RefillUnitCombo fills the filters but does not reload the list, which has
    // no complete set of pointers yet.
    m_bInitializing = 1;
    CKxDatabase* db = m_pDoc ? m_pDoc->m_pDb : KxContext().GetDatabase();
    const int sign = m_pDoc ? m_pDoc->m_nSign : 1;
    QStringList own;
    QStringList texts = m_pDoc ? m_pDoc->OpenTexts() : own;
    // Without a document there are no kept texts, and today's date with empty filters is used.
    if (texts.size() != kOpenTextCount) {
        const QString today = NormalizeDateCode(QString());
        texts = {today.left(4), today.mid(4, 2), today.mid(6, 2), QString(), QString(), QString(), QString()};
    }
    m_strYear = texts[0];
    m_strMonth = texts[1];
    m_strDay = texts[2];
    m_filter.YW = 7;
    m_filter.F = sign;
    m_filter.JNO = texts[3];
    m_filter.OPR[5] = texts[4];
    m_filter.OPR[6] = texts[5];
    m_filter.FNO = texts[6];
    // Set before the base fills the period controls, as are the three texts, since it works from
    // them.
    m_bYearOptional = true;
    m_bMonthOptional = true;
    m_bDayOptional = true;
    m_nFirstYear = std::max(0, GetAppEnvironment().m_nPY);
    CAppFormView::InitPeriodControls();
    InitUnitSelector(1070, 2001, QString(), QStringLiteral("全部"));
    m_pList->m_pDatabase = db;
    m_pList->m_nSign = sign;
    // The list keeps the addresses of the view's members and not their values, so the view must
    // change these members in place and reload. It must not hand out temporary ones.
    m_pList->m_pYear = &m_strYear;
    m_pList->m_pMonth = &m_strMonth;
    m_pList->m_pDay = &m_strDay;
    m_pList->m_pFilter = &m_filter;
    m_pList->m_pOwnerUnit = m_pDoc ? &m_pDoc->m_strUnitCode : nullptr;
    FillFilters();
    if (auto* l = qobject_cast<QLabel*>(KxFindControl(this, 1060)))
        l->setText(GetPayReceiveChar(sign) + QStringLiteral("款："));
    FillOperatorComboOf(qobject_cast<QComboBox*>(KxFindControl(this, 1426)), db, m_filter.OPR[5], true);
    FillOperatorComboOf(qobject_cast<QComboBox*>(KxFindControl(this, 1427)), db, m_filter.OPR[6], true);
    m_pList->ApplySavedLook();
    m_pList->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    // Loaded last, after the filters have their final values and the columns their saved look.
    m_pList->LoadRows();
    m_bInitializing = 0;
}

void CChJsView::FillFilters()
{
    CKxDatabase* db = m_pList->m_pDatabase;
    const QString unit = GetCurrentUnitCode();
    if (m_pDoc)
        m_pDoc->SetUnit(unit);
    if (auto* accounts = qobject_cast<QComboBox*>(KxFindControl(this, 1050))) {
        // Clearing and filling would otherwise send signals for every change of the current entry.
        const QSignalBlocker block(accounts);
        accounts->clear();
        // Entry 0 stands for all accounts and carries no code, which SelectComboCode and
        // OnFilterChanged rely on.
        accounts->addItem(QStringLiteral("全部"));
        CChDesh table;
        CKxTabArray list;
        table.LoadByKeyDefault(db, QString(), &list, CKxTab::MATCH_BRANCH, &unit, 0);
        m_nAccountCount = list.GetSize();
        for (int i = 0; i < list.GetSize(); ++i)
            accounts->addItem(list[i].GetCodeNameText(), list[i].CodeValue());
        SelectComboCode(1050, m_filter.JNO);
    }
    FillCustomerTree();
}

void CChJsView::FillCustomerTree()
{
    auto* tree = qobject_cast<CDropDownTree*>(KxFindControl(this, 1052));
    if (!tree)
        return;
    const QSignalBlocker block(tree);
    const QString unit = GetCurrentUnitCode();
    CChKh table(m_filter.F > 0 ? 0 : 1);
    // Several kept codes stay as they are; the tree shows the first.
    QStringList codes;
    SplitCodeList(m_filter.FNO, codes, true);
    QString current = codes.value(0);
    FillTreeCtrl(table, m_pList->m_pDatabase, table.m_nKind, tree, KxFindControl(this, 3902), QStringLiteral("全部"),
                 QString(), &current, &unit, nullptr, 1);
    // The tree can show one code only. A list of several is therefore left as it was, while a
    // single code is replaced by the one the tree came back with.
    if (codes.size() <= 1)
        m_filter.FNO = current;
}

void CChJsView::SelectComboCode(int id, const QString& code)
{
    auto* combo = qobject_cast<QComboBox*>(KxFindControl(this, id));
    if (!combo)
        return;
    int index = 0;
    // The search starts behind the entry for all. An empty or unknown code therefore ends at index
    // 0.
    for (int i = 1; !code.isEmpty() && i < combo->count(); ++i)
        if (combo->itemData(i).toString() == code)
            index = i;
    combo->setCurrentIndex(index);
}

void CChJsView::RefillUnitCombo()
{
    QStringList keys;
    // The selection is read before the base refills the combo, because the reload afterwards needs
    // the old keys to select the same documents again.
    if (!m_bInitializing)
        keys = m_pList->GetSelectedTexts();
    CAppFormView::RefillUnitCombo();
    FillFilters();
    if (!m_bInitializing) {
        m_pList->ReloadSelecting(keys);
        m_pList->setFocus();
    }
}

void CChJsView::OnCustomerCloseUp()
{
    const QString value = CollectLineCodes(qobject_cast<CDropDownTree*>(KxFindControl(this, 1052)));
    // Closing the tree without a new choice does not reload the list.
    if (m_filter.FNO != value) {
        m_filter.FNO = value;
        m_pList->ReloadSelecting(m_pList->GetSelectedTexts());
    }
    m_pList->setFocus();
}

void CChJsView::OnFilterChanged(int id)
{
    auto* combo = qobject_cast<QComboBox*>(KxFindControl(this, id));
    if (!combo)
        return;
    QString value;
    // Entry 0, and likewise no entry at all (-1), means no restriction.
    if (id == 1050)
        value = combo->currentIndex() <= 0 ? QString() : combo->currentData().toString();
    else
        GetComboOperatorCode(combo, value, true);
    // A reference into the filter that the list reads, so the assignment below is all the list
    // needs. Combo 1426 sets the operator of step 5 and 1427 that of step 6.
    QString& field = id == 1050 ? m_filter.JNO : id == 1052 ? m_filter.FNO : m_filter.OPR[id == 1426 ? 5 : 6];
    if (field != value) {
        field = value;
        m_pList->ReloadSelecting(m_pList->GetSelectedTexts());
    }
    m_pList->setFocus();
}

void CChJsView::OnPeriodChange(int id)
{
    // Taken before the base changes the period, so that documents also listed in the new period
    // stay selected.
    const QStringList keys = m_pList->GetSelectedTexts();
    CAppFormView::OnPeriodChange(id);
    m_pList->ReloadSelecting(keys);
    m_pList->setFocus();
}

void CChJsView::resizeEvent(QResizeEvent* event)
{
    CAppFormView::resizeEvent(event);
    const int left = m_pList->x();
    // The same margin is kept on both sides and 16 pixels below. A view of 800 by 500 gives a list
    // of 792 by 422 at its place 4, 62; a tiny window never gives less than 100 by 60.
    m_pList->setGeometry(left, m_pList->y(), std::max(100, width() - 2 * left),
                         std::max(60, height() - m_pList->y() - 16));
}

void CChJsView::ShowSavedSettlement(const CStockDocEngine& record, int result)
{
    // The entry dialog may have made another unit current; the window's own comes back.
    QString unit = m_pDoc ? m_pDoc->GetUnitCode() : QString();
    const QString current = GetCurrentUnitCode();
    // The window's unit returns if the current one is the same or lies below it. With 01 in the
    // window, 0102 leads back to 01, but 02 is another branch and becomes the window's unit.
    if (!unit.isEmpty() && !current.startsWith(unit))
        unit = current;
    SetCurrentUnit(unit);
    if (m_pDoc)
        m_pDoc->SetUnit(unit);
    // After a cancel the unit alone is restored; period and filters stay.
    if (result != IDOK)
        return;
    // From here on a filter moves only if it is set and would hide the saved record. An empty one
    // already shows everything and stays empty.
    if (!m_strDay.isEmpty() && m_strDay != record.T.mid(6, 2))
        m_strDay = record.T.mid(6, 2);
    // With a day the list goes by the document's date, without one by its month TT. A record dated
    // 20240331 in month 202404 is looked for under 04, or under 03 when a day is set.
    const QString source = m_strDay.isEmpty() ? record.TT : record.T;
    if (!m_strMonth.isEmpty() && m_strMonth != source.mid(4, 2))
        m_strMonth = source.mid(4, 2);
    if (!m_strYear.isEmpty() && m_strYear != source.left(4))
        m_strYear = source.left(4);
    // The texts changed above reach the controls only through this call.
    FillPeriodControls(this);
    if (!m_filter.JNO.isEmpty() && m_filter.JNO != record.JNO) {
        m_filter.JNO = record.JNO;
        SelectComboCode(1050, m_filter.JNO);
    }
    if (!m_filter.FNO.isEmpty() && m_filter.FNO != record.FNO) {
        m_filter.FNO = record.FNO;
        // The tree is rebuilt from the filter, which by now holds the saved customer alone.
        FillCustomerTree();
    }
    for (int step : {5, 6}) {
        if (!m_filter.OPR[step].isEmpty() && m_filter.OPR[step] != record.OPR[step]) {
            m_filter.OPR[step] = record.OPR[step];
            FillOperatorComboOf(qobject_cast<QComboBox*>(KxFindControl(this, step == 5 ? 1426 : 1427)),
                                m_pList->m_pDatabase, m_filter.OPR[step], true);
        }
    }
}

// ----- The frame ----------------------------------------------------------------------------------

CChJsChildFrm::CChJsChildFrm(CVrkDoc* doc, int resourceId, QWidget* parent) : CFormChildFrm1(doc, resourceId, parent)
{
}

CChJsChildFrm::~CChJsChildFrm() = default;

void CChJsChildFrm::InitialUpdateFrame(bool visible)
{
    auto* doc = dynamic_cast<CChJsDoc*>(GetDocument());
    // The view is made once; a later call finds it and does not add a second one to the splitter.
    if (!m_pView && doc) {
        m_pView = new CChJsView(doc, m_wndSplitter);
        m_wndSplitter->addWidget(m_pView);
        m_pView->InitialUpdate();
    }
    CFormChildFrm1::InitialUpdateFrame(visible);
    // Comes after the base's update, so that the list has the focus in the end and the keyboard
    // works on its rows at once.
    if (m_pView)
        m_pView->GetList()->setFocus();
}

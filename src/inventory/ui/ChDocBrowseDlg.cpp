/*
 * Lists the stock documents of one type and runs opening, voiding, restoring, deleting and the
 * workflow steps on the selected rows. The dialog gives the list its database, its type and
 * pointers to the filter fields; the list in turn sends "open" and "new" to the dialog as its
 * parent widget and handles the other commands itself. Deleting, voiding and the marking steps
 * check the selection as a whole, ask the operator, and only then take the write lock of the
 * class's table; the outcome is shown after the lock is released. m_arrKeys carries the documents
 * through this: filled from the selection, replaced after a write, and used to reselect rows after
 * the reload.
 */
#include "ChDocBrowseDlg.h"
#include "ChVoucherGenDlg.h"

#include "FormDataType.h"
#include "KxCommandEvent.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxLayout.h"
#include "KxListHelpers.h"
#include "KxMenus.h"
#include "KxPrompt.h"
#include "KxUnitServices.h"
#include "StockDocHeadNote.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace {

// Ties a step to the command that runs it from the menu and to the dialog button that stands for
// it.
struct FlowButton
{
    int step, command, button;
};
// The steps the browser offers, with their commands and buttons, in the column's order.
constexpr FlowButton kBrowseSteps[] = {{0, 44215, 1035}, {2, 44216, 1036}, {3, 44217, 1045},
                                       {4, 44218, 1046}, {5, 44219, 1047}, {6, 44220, 1048},
                                       {7, 44221, 1050}, {8, 44222, 1051}, {9, 44223, 1052}};
// One command serves both directions; OnVoidOrRestore picks the direction from the state the
// selected documents share.
constexpr int kVoidOrRestore = 44227;

// Step 0 is a real step (command 44215), so callers must test for >= 0 and not for a non-zero
// result.
int BrowseStepOfCommand(int command)
{
    for (const FlowButton& s : kBrowseSteps)
        if (s.command == command)
            return s.step;
    return -1;
}

// A function-local static is built on first use, so the slot is valid however early it is asked
// for. It is returned by reference so that SetVoucherOpener can replace its content.
CChDocBrowseList::VoucherOpener& VoucherOpenerSlot()
{
    static CChDocBrowseList::VoucherOpener opener;
    return opener;
}

} // namespace

// ===== The list ==================================================================================

CChDocBrowseList::CChDocBrowseList(QWidget* parent) : CChDocList(parent) {}

// Hands back the opener that was set before, so a caller can restore it. With an empty opener
// RunVoucherStep opens the voucher through CFormDataType.
CChDocBrowseList::VoucherOpener CChDocBrowseList::SetVoucherOpener(VoucherOpener opener)
{
    VoucherOpener previous = std::move(VoucherOpenerSlot());
    VoucherOpenerSlot() = std::move(opener);
    return previous;
}

// With the steps {0, 2, 6}, step 6 has index 2 and so column 4, and the first step always lands in
// column 2. The step list must be asked for with mode 1 here; the menu and the buttons use mode 2.
int CChDocBrowseList::StepColumn(int step) const
{
    QList<int> steps;
    CStockDocEngine::ListFlowSteps(1, m_nDocClass, m_nBusinessKind, m_nSign, &steps);
    const int at = int(steps.indexOf(step));
    return at < 0 ? -1 : at + 2;
}

QString CChDocBrowseList::StepName(int step) const
{
    return CStockDocEngine::GetFlowStepName(m_nDocClass, m_nBusinessKind, m_nSign, step, 1);
}

QString CChDocBrowseList::Some() const
{
    return GetSelectedRows().size() > 1 ? QStringLiteral("有的") : QString();
}

// An empty text shared by all rows also counts as 1. A caller that wants "done by nobody"
// therefore has to test both the result and the text.
int CChDocBrowseList::Common(int column, QString* text) const
{
    return GetSelectedCommonText(this, column, text);
}

// Always returns FALSE, so a check can show its reason and fail in one statement.
bool CChDocBrowseList::Refuse(const QString& message) const
{
    KxMessageBox(message, MB_OK | MB_ICONSTOP);
    return false;
}

// Works on m_arrKeys and not on the live selection, so the keys must have been taken before. It
// stops at the first hit; `which` may be null when only the answer matters.
bool CChDocBrowseList::AnyInClosedMonth(QString* which) const
{
    for (const QString& key : m_arrKeys) {
        CStockDocEngine doc;
        doc.SetKeyFromKeyText(m_nDocClass, m_nBusinessKind, m_nSign, key);
        if (IsInventoryMonthClosed(doc.TT)) {
            if (which)
                *which = doc.DescribeDoc(m_nDocClass);
            return true;
        }
    }
    return false;
}

void CChDocBrowseList::AddContextMenuItems(QMenu* menu)
{
    if (!menu)
        return;
    CChDocList::AddContextMenuItems(menu);
    // The base class's entries that have no place in this browser are taken out again; a new
    // document is started through the first step's entry instead.
    for (int id : {int(ID_EDIT_CUT), int(ID_EDIT_COPY), int(ID_EDIT_PASTE), int(ID_KX_NEW), int(ID_KX_MODIFY)})
        KxRemoveMenuItem(menu, id);
    QAction* open = nullptr;
    QAction* remove = nullptr;
    for (QAction* a : menu->actions()) {
        if (a->data().toInt() == ID_KX_OPEN)
            open = a;
        if (a->data().toInt() == ID_KX_DELETE)
            remove = a;
    }
    // Each step is inserted before the same "open" entry, which keeps them in the order of
    // kBrowseSteps. Should there be no such entry, the anchor stays null and Qt appends the action
    // at the end.
    for (const FlowButton& s : kBrowseSteps) {
        if (!CStockDocEngine::IsFlowStepApplicable(2, m_nDocClass, m_nBusinessKind, m_nSign, s.step))
            continue;
        auto* action = new QAction(StepName(s.step), menu);
        action->setData(s.command);
        menu->insertAction(open, action);
    }
    auto* voiding = new QAction(QStringLiteral("作废"), menu);
    voiding->setData(kVoidOrRestore);
    menu->insertAction(remove, voiding);
}

bool CChDocBrowseList::IsCommandAllowed(int id) const
{
    if (id == ID_KX_NEW || id == ID_KX_MODIFY)
        return false;
    QList<int> steps;
    CStockDocEngine::ListFlowSteps(2, m_nDocClass, m_nBusinessKind, m_nSign, &steps);
    // Voiding and restoring need a selection and the operator's right to the type's first step,
    // the one that makes the document.
    if (id == kVoidOrRestore)
        return !GetSelectedRows().isEmpty() && !steps.isEmpty()
               && CStockDocEngine::CheckFlowStepRights(m_nDocClass, m_nBusinessKind, m_nSign, steps.first(), false);
    const int step = BrowseStepOfCommand(id);
    if (step >= 0) {
        if (steps.isEmpty() || !CStockDocEngine::CheckFlowStepRights(m_nDocClass, m_nBusinessKind, m_nSign, step, false))
            return false;
        // The first step starts a new document and so needs no selection; the other steps act on
        // the selected documents.
        if (step != steps.first() && GetSelectedRows().isEmpty())
            return false;
    }
    // A step that passed the tests above still has to be allowed by the base class.
    return CChDocList::IsCommandAllowed(id);
}

bool CChDocBrowseList::OnCommand(int id)
{
    switch (id) {
    // Modify is answered like open. The command goes to the parent because the dialog is what
    // collects the keys and closes; it counts as handled even when opening is disabled.
    case ID_KX_OPEN:
    case ID_KX_MODIFY:
        if (IsCommandEnabled(ID_KX_OPEN) && parentWidget())
            KxSendCommand(parentWidget(), ID_KX_OPEN);
        return true;
    case ID_KX_DELETE:
        OnDeleteItems();
        return true;
    case kVoidOrRestore:
        OnVoidOrRestore();
        return true;
    default:
        break;
    }
    const int step = BrowseStepOfCommand(id);
    if (step >= 0) {
        OnRunFlowStep(step);
        return true;
    }
    return CChDocList::OnCommand(id);
}

bool CChDocBrowseList::InOpenMonths() const
{
    QString which;
    if (!AnyInClosedMonth(&which))
        return true;
    return Refuse(u'<' + which + QStringLiteral(">已经月结！"));
}

// `steps` must be the mode 1 list, since index i is read as column i + 2. The loop starts at 1
// because the first step is the making of the document itself. With {0, 2, 4, 6} columns 3 and 5
// must be empty, while column 4, the cost step, is passed over. Step 1 and the voucher steps from
// 7 up are not tested either.
bool CChDocBrowseList::LaterStepsUndone(const QList<int>& steps) const
{
    for (int i = 1; i < steps.size(); ++i) {
        const int s = steps[i];
        if (s == 1 || s == 4 || s >= 7)
            continue;
        QString text;
        if (!(Common(i + 2, &text) == 1 && text.isEmpty()))
            return Refuse(QStringLiteral("所选择单据的“") + StepName(s) + QStringLiteral("”流程，") + Some()
                          + QStringLiteral("已经操作！"));
    }
    return true;
}

// The first step's column begins with the three-character operator code: a text starting with
// "007" passes only for operator 007. Documents of different makers are refused before the code is
// compared.
bool CChDocBrowseList::MadeByMe(const QList<int>& steps, const QString& action) const
{
    QString maker;
    if (Common(2, &maker) != 1)
        return Refuse(QStringLiteral("所选择单据的“") + StepName(steps.first()) + QStringLiteral("”流程的操作员不一致！"));
    if (maker.left(3) != KxContext().GetOperatorCode())
        return Refuse(QStringLiteral("所选择单据非你所做，不能由你来") + action + QStringLiteral("！"));
    return true;
}

// The column checks read the live selection, while the month check and the writes use m_arrKeys.
// Taking the keys here, before any check, keeps both on the same documents.
bool CChDocBrowseList::TakeSelection(int command, QList<int>* steps)
{
    if (!IsCommandEnabled(command))
        return false;
    CStockDocEngine::ListFlowSteps(1, m_nDocClass, m_nBusinessKind, m_nSign, steps);
    m_arrKeys = GetSelectedTexts();
    return !m_arrKeys.isEmpty() && !steps->isEmpty();
}

void CChDocBrowseList::OnDeleteItems()
{
    QList<int> steps;
    if (!TakeSelection(ID_KX_DELETE, &steps))
        return;
    const int chosen = int(m_arrKeys.size());
    // Remembered before the reload replaces the rows, to place the selection again once everything
    // chosen is gone.
    const QString first = GetItemText(GetSelectedRows().first(), 0);
    if (!InOpenMonths())
        return;
    if (!LaterStepsUndone(steps))
        return;
    if (!MadeByMe(steps, QStringLiteral("删除")))
        return;
    if (KxMessageBox(QStringLiteral("真的要删除所选择单据吗？"), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    if (!m_pDatabase->LockExclusiveWrite(GetStockDocTableName(m_nDocClass, true), QStringLiteral("删除存货单据")))
        return;
    // Collects the refused documents; one refusal does not stop the rest, so a deletion can
    // succeed in part.
    QStringList left;
    QString errors;
    for (const QString& key : std::as_const(m_arrKeys)) {
        CStockDocEngine doc;
        doc.SetKeyFromKeyText(m_nDocClass, m_nBusinessKind, m_nSign, key);
        QString message;
        // The engine reads the document again and checks maker, steps, month and rights.
        if (doc.DeleteDocument(m_pDatabase, m_nDocClass, true, &message) == 1)
            continue;
        left.append(key);
        errors += message + u'\n';
    }
    m_pDatabase->UnlockExclusiveWrite();
    m_arrKeys = left;
    LoadRows();
    if (!m_arrKeys.isEmpty()) {
        QStringList keys = m_arrKeys;
        SelectDocuments(keys);
        // With 3 chosen and 1 left over the text says "not completely deleted"; with all 3 left it
        // says "not deleted".
        KxMessageBox(errors + QStringLiteral("所选择单据没有被") + (left.size() < chosen ? QStringLiteral("完全") : QString())
                         + QStringLiteral("删除！"),
                     MB_OK | MB_ICONINFORMATION);
    } else {
        FindAndSelect(first, 1);
    }
}

void CChDocBrowseList::OnVoidOrRestore()
{
    QList<int> steps;
    if (!TakeSelection(kVoidOrRestore, &steps))
        return;
    const int chosen = int(m_arrKeys.size());
    if (!InOpenMonths())
        return;
    QString state;
    // Column -1 yields the state of the row. The selection must share one state, because it
    // decides between voiding ("0") and restoring ("4"); any other state is refused.
    if (Common(-1, &state) != 1) {
        Refuse(QStringLiteral("所选择单据存废状态不一致，无法判断操作模式！"));
        return;
    }
    if (state != QStringLiteral("0") && state != QStringLiteral("4")) {
        Refuse(QStringLiteral("所选择订单已在执行，不能作废！"));
        return;
    }
    const bool voiding = state == QStringLiteral("0");
    if (!MadeByMe(steps, QStringLiteral("执行存废操作")))
        return;
    // Later steps stand in the way of voiding only; a restore skips this check.
    if (voiding && !LaterStepsUndone(steps))
        return;
    const QString word = voiding ? QStringLiteral("作废") : QStringLiteral("恢复");
    if (KxMessageBox(QStringLiteral("真的要") + word + QStringLiteral("所选择单据吗？"), MB_YESNOCANCEL | MB_ICONQUESTION)
        != IDYES)
        return;
    if (!m_pDatabase->LockExclusiveWrite(GetStockDocTableName(m_nDocClass, true), word + QStringLiteral("存货单据")))
        return;
    // Collects the documents that were changed, the reverse of OnDeleteItems, which keeps those
    // that failed. They still exist after the write and are selected again below.
    QStringList changed;
    QString errors;
    for (const QString& key : std::as_const(m_arrKeys)) {
        CStockDocEngine doc;
        doc.SetKeyFromKeyText(m_nDocClass, m_nBusinessKind, m_nSign, key);
        QString message;
        const int done = voiding ? doc.VoidDocument(m_pDatabase, m_nDocClass, &message)
                                 : doc.RestoreDocument(m_pDatabase, m_nDocClass, &message);
        if (done == 1)
            changed.append(key);
        else
            errors += message + u'\n';
    }
    m_pDatabase->UnlockExclusiveWrite();
    m_arrKeys = changed;
    LoadRows();
    QStringList keys = m_arrKeys;
    SelectDocuments(keys);
    // With 3 chosen and 2 changed the text says "not completely"; with none changed that word is
    // dropped.
    if (changed.size() < chosen)
        KxMessageBox(errors + QStringLiteral("所选择单据没有被") + (changed.isEmpty() ? QString() : QStringLiteral("完全"))
                         + word + QStringLiteral("！"),
                     MB_OK | MB_ICONINFORMATION);
}

// Sorts a step into one of three paths: the first step starts a new document through the dialog,
// steps from 7 up deal with vouchers, and the rest mark the documents.
void CChDocBrowseList::OnRunFlowStep(int step)
{
    QList<int> steps;
    CStockDocEngine::ListFlowSteps(2, m_nDocClass, m_nBusinessKind, m_nSign, &steps);
    if (steps.isEmpty())
        return;
    if (step == steps.first()) {
        if (parentWidget())
            KxSendCommand(parentWidget(), ID_KX_NEW);
        return;
    }
    // One voided document (row image 4) refuses the whole selection, before any keys are taken.
    for (int row : GetSelectedRows())
        if (GetRowImage(row) == 4) {
            Refuse(QStringLiteral("所选择单据中含有已作废单据！"));
            return;
        }
    m_arrKeys = GetSelectedTexts();
    if (m_arrKeys.isEmpty())
        return;
    if (step >= 7)
        RunVoucherStep(step);
    else
        RunMarkingStep(step);
}

// What the voucher columns hold decides the outcome: empty for the whole selection leads to the
// dialog that generates a voucher, a shared voucher is opened, and mixed contents are refused.
void CChDocBrowseList::RunVoucherStep(int step)
{
    QString unit;
    // All documents must have the same HDO, because it becomes the last part of the one voucher
    // key built below and is handed to the generating dialog.
    for (int i = 0; i < m_arrKeys.size(); ++i) {
        CStockDocEngine doc;
        doc.SetKeyFromKeyText(m_nDocClass, m_nBusinessKind, m_nSign, m_arrKeys[i]);
        if (i > 0 && doc.HDO != unit) {
            Refuse(QStringLiteral("所选择单据不是同一个核算单位的！"));
            return;
        }
        unit = doc.HDO;
    }
    // Step 9 covers steps 7 and 8 together, so both columns are tested and have to agree; any
    // other step tests its own column only.
    const QList<int> tested = step == 9 ? QList<int>{7, 8} : QList<int>{step};
    QString common, first;
    for (int i = 0; i < tested.size(); ++i) {
        const int column = StepColumn(tested[i]);
        if (column < 0)
            continue;
        QString text;
        const int found = Common(column, &text);
        if (found < 0)
            return;
        if (found == 0) {
            Refuse(QStringLiteral("所选择单据的“") + StepName(tested[i]) + QStringLiteral("”流程参差不齐！"));
            return;
        }
        if (i == 0)
            first = text;
        else if (text != first) {
            Refuse(QStringLiteral("所选择单据的收入、成本凭证不一致！"));
            return;
        }
        common = text;
    }
    // Nothing generated yet: this needs open months and a finished step 6. A type without step 6
    // ends here without a message.
    if (common.isEmpty()) {
        if (AnyInClosedMonth(nullptr)) {
            Refuse(QStringLiteral("所选择单据已经月结！"));
            return;
        }
        const int review = StepColumn(6);
        if (review < 0)
            return;
        QString reviewer;
        if (Common(review, &reviewer) != 1 || reviewer.isEmpty()) {
            Refuse(QStringLiteral("所选择单据，") + Some() + QStringLiteral("还未复核！"));
            return;
        }
        QStringList keys = m_arrKeys;
        // The rows are reloaded only when the dialog reports success, so that the voucher columns
        // show the new state.
        if (RunStockVoucherDialog(m_pDatabase, m_nBusinessKind, m_nSign, step, keys, unit, this)) {
            LoadRows();
            SelectDocuments(keys);
        }
        return;
    }
    // Three characters or fewer leave nothing after the operator code, so there is no voucher to
    // open.
    if (common.size() <= 3) {
        Refuse(QStringLiteral("所选择单据没有生成过“") + StepName(step) + QStringLiteral("”！"));
        return;
    }
    // The first four characters are dropped and the unit is added: "ABC-3_12" with the unit "01"
    // gives "3_12_01".
    const QString key = common.mid(4) + u'_' + unit;
    const bool opened = VoucherOpenerSlot() ? VoucherOpenerSlot()(key)
                                     : CFormDataType::OpenFormDocument(101, 0, {key}) != nullptr;
    // Once the voucher is open the browser closes as cancelled, so no document is opened from it
    // as well.
    if (opened && parentWidget())
        KxSendCommand(parentWidget(), IDCANCEL);
}

// The step's own column sets the direction: empty for the whole selection means execute, one
// shared text means cancel. All questions are settled before the lock is taken; the engine then
// does the writing for all keys in one call.
void CChDocBrowseList::RunMarkingStep(int step)
{
    QList<int> steps;
    // The mode 1 list is needed here, since its indexes are turned into column numbers below.
    CStockDocEngine::ListFlowSteps(1, m_nDocClass, m_nBusinessKind, m_nSign, &steps);
    if (AnyInClosedMonth(nullptr)) {
        Refuse(QStringLiteral("所选择单据已经月结！"));
        return;
    }
    const int review = StepColumn(6);
    // A finished step 6 freezes the other steps, which can neither be executed nor cancelled until
    // it is taken back. Step 6 itself is exempt, or it could never be cancelled.
    if (step != 6) {
        if (review < 0)
            return;
        QString reviewer;
        if (!(Common(review, &reviewer) == 1 && reviewer.isEmpty())) {
            Refuse(QStringLiteral("所选择单据，") + Some() + QStringLiteral("已经复核！"));
            return;
        }
    }
    const QString name = StepName(step);
    const int column = StepColumn(step);
    QString text;
    const int found = column < 0 ? -1 : Common(column, &text);
    if (found < 0)
        return;
    bool execute = true;
    // Step 4 always executes, whether its column is empty, filled or mixed, so costs can be
    // calculated again; it is never cancelled from here.
    if (step != 4) {
        if (found == 0) {
            Refuse(QStringLiteral("所选择单据的“") + name + QStringLiteral("”流程参差不齐！"));
            return;
        }
        execute = text.isEmpty();
    }
    // Only the settlement choice of step 5 fills these two; the other steps pass 0 and an empty
    // text to the engine.
    int mode = 0;
    QString fund;
    if (!execute) {
        // Only the operator who did the step may cancel it. The text is shared by the whole
        // selection at this point, so one comparison covers every document.
        if (text.left(3) != KxContext().GetOperatorCode()) {
            Refuse(QStringLiteral("所选择单据的“") + name + QStringLiteral("”流程作业非你所做，不能由你来取消此流程作业！"));
            return;
        }
        // Step 6 cannot be taken back while a voucher column is filled, as the vouchers are
        // generated on the strength of it. Columns the type lacks are passed over.
        if (step == 6) {
            for (int v : {7, 8}) {
                const int c = StepColumn(v);
                QString voucher;
                if (c >= 0 && !(Common(c, &voucher) == 1 && voucher.isEmpty())) {
                    Refuse(QStringLiteral("所选择单据，") + Some() + QStringLiteral("已经做过会计凭证！"));
                    return;
                }
            }
        }
        if (KxMessageBox(QStringLiteral("要取消所选择单据的“") + name + QStringLiteral("”流程操作吗？"),
                         MB_YESNOCANCEL | MB_ICONQUESTION)
            != IDYES)
            return;
    } else {
        if (step == 5 && !CheckCurrentUnitIsLeaf(nullptr))
            return;
        // Step 6 needs the steps before it to be done. With {0, 2, 4, 5, 6} columns 2, 3 and 4
        // must be filled; step 5 is not required, nor is step 1.
        if (step == 6) {
            for (int i = 0; i < steps.size(); ++i) {
                const int s = steps[i];
                if (s == 1 || s >= 5)
                    continue;
                QString done;
                if (!(Common(i + 2, &done) == 1 && !done.isEmpty())) {
                    Refuse(QStringLiteral("所选择单据的“") + StepName(s) + QStringLiteral("”流程，") + Some()
                           + QStringLiteral("还未操作！"));
                    return;
                }
            }
        }
        // The settlement is chosen once for all documents together, and that choice takes the
        // place of the yes/no question the other steps ask. Leaving it ends the step before
        // anything is locked.
        if (step == 5) {
            CStockDocEngineArray docs;
            for (const QString& key : std::as_const(m_arrKeys)) {
                CStockDocEngine doc;
                doc.SetKeyFromKeyText(m_nDocClass, m_nBusinessKind, m_nSign, key);
                docs.append(doc);
            }
            QString unitText = GetCurrentUnitCode();
            if (!CStockDocEngine::ChooseSettlement(m_pDatabase, m_nSign, QString(), &unitText, docs, &mode, &fund))
                return;
        } else if (KxMessageBox(QStringLiteral("要对所选择单据执行“") + name + QStringLiteral("”流程操作吗？"),
                                MB_YESNOCANCEL | MB_ICONQUESTION)
                   != IDYES) {
            return;
        }
    }
    CKxBusyCursor busy;
    if (!m_pDatabase->LockExclusiveWrite(GetStockDocTableName(m_nDocClass, true), QStringLiteral("存货单据流程作业")))
        return;
    QStringList kept;
    QString refusal;
    // In settlement mode 2 the engine call is skipped; all keys are kept so that the rows are just
    // reloaded and selected again.
    if (step == 5 && execute && mode == 2) {
        kept = m_arrKeys;
    } else if (!CStockDocEngine::ExecuteFlowStepOnDocuments(m_pDatabase, m_nDocClass, true, m_nBusinessKind, m_nSign,
                                                            m_arrKeys, step, fund, mode, execute, &kept, &refusal)) {
        // The engine reads the documents again under the lock and checks the step, its rights
        // and the month; all that may take the step change together, or none.
        if (refusal.isEmpty())
            refusal = QStringLiteral("流程操作失败！");
    } else if (kept.size() < m_arrKeys.size()) {
        // The step went through for some documents only: with 5 chosen and 3 kept the message
        // counts 2.
        refusal = FormatString("所选择单据中有%d张的流程状态已经改变，未能操作！", int(m_arrKeys.size() - kept.size()));
    }
    m_pDatabase->UnlockExclusiveWrite();
    m_arrKeys = kept;
    // Reloaded after a refusal too, so the rows show what the tables hold now and not the state
    // the checks started from.
    LoadRows();
    QStringList keys = m_arrKeys;
    SelectDocuments(keys);
    if (!refusal.isEmpty())
        KxMessageBox(refusal, MB_OK | MB_ICONSTOP);
}

// ===== The dialog ================================================================================

CChDocBrowseDlg::CChDocBrowseDlg(CKxDatabase* db, int docClass, int kind, int sign, QWidget* parent)
    : CChCondDlg(824, db, docClass, kind, sign, parent)
{
    setWindowTitle(QStringLiteral("存货单据"));
    m_bYearOptional = true;
    m_bMonthOptional = true;
    // Controls are found later by their id through GetDlgItem; id 0 marks a plain label that is
    // never looked up.
    const auto place = [this](QWidget* w, int id, int x, int y, int width, int height = 22) {
        if (id != 0)
            KxSetControlId(w, id);
        w->setGeometry(x, y, width, height);
        return w;
    };
    const auto label = [this, &place](int id, const char* text, int x, int y, int width = 60) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        place(l, id, x, y, width);
    };
    // The dialog has to be the list's direct parent, because the list sends its open, new and
    // cancel commands to parentWidget().
    m_pList = new CChDocBrowseList(this);
    place(m_pList, 1022, 8, 8, 520, 300);
    label(0, "&T.时间：", 8, 316);
    place(new QComboBox(this), 2004, 72, 316, 64);
    place(new QComboBox(this), 2005, 140, 316, 48);
    place(new QComboBox(this), 2006, 192, 316, 48);
    label(0, "&P.流程：", 250, 316);
    place(new QComboBox(this), 1033, 314, 316, 130);
    place(new QComboBox(this), 1034, 448, 316, 80);
    label(1023, "单位：", 8, 344);
    place(new QComboBox(this), 2001, 72, 344, 180);
    // Four pairs of caption and value in two columns and two rows, with ids 1037 to 1044. For i =
    // 3 the ids are 1043 and 1044, at x 272 and 336 and y 400. They start out hidden.
    for (int i = 0; i < 4; ++i) {
        label(1037 + 2 * i, "单位：", 8 + (i % 2) * 264, 372 + (i / 2) * 28);
        auto* text = new QLabel(this);
        place(text, 1038 + 2 * i, 72 + (i % 2) * 264, 372 + (i / 2) * 28, 180);
        text->hide();
        GetDlgItem(1037 + 2 * i)->hide();
    }
    label(1025, "仓库：", 8, 440);
    place(new QComboBox(this), 1024, 72, 440, 180);
    label(1030, "客单：", 272, 440);
    place(new QComboBox(this), 1031, 336, 440, 180);
    label(1026, "客户：", 8, 468);
    place(new QComboBox(this), 1027, 72, 468, 180);
    label(1028, "客二：", 272, 468);
    place(new QComboBox(this), 1029, 336, 468, 180);
    const auto button = [this, &place](int id, const QString& text, int y) {
        auto* b = new QPushButton(text, this);
        // Without this Qt would make whichever button has the focus the default one, and Enter
        // could run a workflow step; only the open button is made the default below.
        b->setAutoDefault(false);
        place(b, id, 540, y, 88, 24);
        return b;
    };
    // Must keep the order and the length of kBrowseSteps, as both are indexed together.
    // BeforeInitSelectors replaces the captions of the steps that apply to the type.
    static const char* const captions[] = {"开单", "仓管", "检验", "成本", "货款", "复核", "成本凭证", "收入凭证", "会计凭证"};
    for (int i = 0; i < 9; ++i)
        button(kBrowseSteps[i].button, QString::fromUtf8(captions[i]), 8 + 26 * i);
    button(IDOK, QStringLiteral("&O.打开"), 250)->setDefault(true);
    button(1053, QStringLiteral("作废"), 278);
    button(1049, QStringLiteral("删除"), 306);
    button(IDCANCEL, QStringLiteral("&X.取消"), 334);
    resize(640, 500);
}

CChDocBrowseDlg::~CChDocBrowseDlg() = default;

CKxListCtrl* CChDocBrowseDlg::GetMainList() const
{
    return m_pList;
}

// The two lists run in parallel: entry i of `commands` belongs to entry i of `buttons`, so
// additions must be made in pairs.
void CChDocBrowseDlg::GetCommandButtons(QList<int>& commands, QList<int>& buttons) const
{
    commands << int(ID_KX_OPEN) << int(ID_KX_DELETE);
    buttons << IDOK << 1049;
    for (const FlowButton& s : kBrowseSteps) {
        commands << s.command;
        buttons << s.button;
    }
    commands << kVoidOrRestore;
    buttons << 1053;
}

bool CChDocBrowseDlg::OnInitDialog()
{
    // Set before the base class initializes, so that the list is complete when the selectors are
    // filled. The filter fields are passed as pointers: the list reads the dialog's current values
    // on each load and no copy has to be kept in step.
    m_pList->m_pDatabase = m_pDatabase;
    m_pList->m_nDocClass = m_nDocClass;
    m_pList->m_nBusinessKind = m_nBusinessKind;
    m_pList->m_nSign = m_nSign;
    m_pList->m_pYear = &m_strYear;
    m_pList->m_pMonth = &m_strMonth;
    m_pList->m_pDay = &m_strDay;
    m_pList->m_pFilter = &m_filter;
    m_pList->m_pFlowStep = &m_nFlowStep;
    m_pList->m_pStepDone = &m_bStepDone;
    m_pList->m_pOperator = &m_strOperator;
    if (!CChCondDlg::OnInitDialog())
        return false;
    // The first load is made here because OnConditionChanged ignores changes during
    // initialization. Keys already in m_arrKeys are then selected.
    m_pList->LoadRows();
    QStringList keys = m_pList->m_arrKeys;
    m_pList->SelectDocuments(keys);
    UpdateControlStates();
    return true;
}

// Hides the buttons of steps the type does not have and moves the rest up. If steps 2 and 3 are
// missing, the button of step 4 moves from y 86 to y 34, right below that of step 0 at y 8.
void CChDocBrowseDlg::BeforeInitSelectors()
{
    QWidget* previous = nullptr;
    for (const FlowButton& s : kBrowseSteps) {
        QWidget* b = GetDlgItem(s.button);
        if (!b)
            continue;
        if (!CStockDocEngine::IsFlowStepApplicable(2, m_nDocClass, m_nBusinessKind, m_nSign, s.step)) {
            ShowItem(s.button, 0, 0);
            continue;
        }
        if (auto* push = qobject_cast<QPushButton*>(b))
            push->setText(CStockDocEngine::GetFlowStepName(m_nDocClass, m_nBusinessKind, m_nSign, s.step, 2));
        // The shown buttons close up: each under the one before it.
        if (previous)
            b->move(b->x(), previous->y() + 26);
        else
            b->move(b->x(), 8);
        // Advanced for shown buttons only, so a hidden one leaves no gap.
        previous = b;
    }
}

void CChDocBrowseDlg::OnConditionChanged()
{
    // While the selectors are being filled each change would cause a load of its own; OnInitDialog
    // does a single one at the end.
    if (m_bInitializing || !m_pList)
        return;
    m_pList->LoadRows();
}

// Receives the commands the list sends to its parent as well as the dialog's own.
bool CChDocBrowseDlg::OnCommand(int id)
{
    switch (id) {
    case ID_KX_NEW:
        OnNewDocument();
        return true;
    case ID_KX_OPEN:
        OnOpenDocuments();
        return true;
    case 43180:
        UpdateControlStates();
        return true;
    default:
        return CChCondDlg::OnCommand(id);
    }
}

void CChDocBrowseDlg::OnNewDocument()
{
    // This flag tells the caller that IDOK means a new document and not the opening of chosen
    // ones. It is taken back when the unit check fails, as the dialog then stays open.
    m_pList->m_bNewDocument = 1;
    // A transfer-in (kind 3 or 4 with a positive sign) and class 0 with kind 0 start without the
    // unit check. Kind 3 with a negative sign, for example, must pass CheckUnitChoice first.
    const bool transferIn = (m_nBusinessKind == 3 || m_nBusinessKind == 4) && m_nSign > 0;
    const bool goods = m_nDocClass == 0 && m_nBusinessKind == 0;
    if (!transferIn && !goods && !CheckUnitChoice(0)) {
        m_pList->m_bNewDocument = 0;
        return;
    }
    done(IDOK);
}

// Closes directly with IDOK, without going through CheckAndSave; with nothing selected the dialog
// stays open.
void CChDocBrowseDlg::OnOpenDocuments()
{
    m_pList->m_arrKeys = m_pList->GetSelectedTexts();
    if (!m_pList->m_arrKeys.isEmpty())
        done(IDOK);
}

// The keys are taken before the base class's check, which is not reached when nothing is selected.
bool CChDocBrowseDlg::CheckAndSave()
{
    m_pList->m_arrKeys = m_pList->GetSelectedTexts();
    return !m_pList->m_arrKeys.isEmpty() && CChCondDlg::CheckAndSave();
}

/*
 * Maintains the transfer templates of ledger 1 and generates vouchers from them. One window holds
 * two lists: selecting a single template above reads it into m_current, which decides the columns,
 * rows and allowed commands of the line list below, while the new, modify and delete buttons act
 * on the list that had the focus last. Adding and modifying run in modal editors whose CheckData
 * writes the record; the list is then loaded again and the row found by its number. Generation
 * passes the template and its lines to CTemplateVoucherBuilder: in mode 1 the dialog closes with
 * the built lines in m_lines, otherwise it asks for a month and has the vouchers generated. The
 * template kind lb steers much of this: 0 moves from one account to another, 1 has an account and
 * a direction, 2 adds formulas.
 */
#include "VoucherTemplateDlg.h"

#include "AccountingPeriods.h"
#include "BusyWindow.h"
#include "CarryOverComboCtrl.h"
#include "ChooseOptionDlg.h"
#include "CwPrj.h"
#include "CwPrjDlg.h"
#include "FormulaVarDlg.h"
#include "FormulaVarList.h"
#include "FunctionWizardDlg.h"
#include "KxCommandEvent.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxLogTask.h"
#include "KxMenus.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxText.h"
#include "KxUiSettings.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"
#include "LedgerDlgParts.h"
#include "OperatingEnvironment.h"
#include "TemplateVouchers.h"
#include "VoucherCategory.h"
#include "VoucherCategoryDlg.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Settings section of DirIndex, the template number read when the dialog is built and stored again
// after a generation attempt or on Cancel.
const QString kTemplateSettings = QStringLiteral("AutoCer");

// A value of 1 is debit; -1 and whatever else may be stored, 0 included, shows as credit.
QString TemplateDirection(int f)
{
    return f == 1 ? QStringLiteral("借") : QStringLiteral("贷");
}

// The first number of a combo text ("3 月末" gives 3); -1 without a selection.
int TemplateComboNumber(const QComboBox* box)
{
    if (!box || box->currentIndex() < 0)
        return -1;
    return TextToInt(CutAtBlank(box->currentText()));
}

// Entries are matched by their leading number, not by position. Without a match nothing stays
// selected, so TemplateComboNumber then gives -1 and the template editor refuses the record.
void SelectTemplateComboNumber(QComboBox* box, int value)
{
    box->setCurrentIndex(-1);
    for (int i = 0; i < box->count(); ++i) {
        // The test for an empty text keeps a blank entry, which carries no number, from passing
        // for 0.
        if (TextToInt(CutAtBlank(box->itemText(i))) == value && !box->itemText(i).isEmpty()) {
            box->setCurrentIndex(i);
            return;
        }
    }
}

// After a paste into either list: the reason it failed, or the list loaded again with the
// pasted rows selected. FALSE when nothing was pasted.
bool TemplateFinishPaste(CKxListCtrl* list, bool pasted, const QString& message, const QList<int>& numbers)
{
    // A failure without a text stays silent, and the rows on screen are left as they were.
    if (!pasted) {
        if (!message.isEmpty())
            KxMessageBox(message, MB_OK | MB_ICONHAND);
        return false;
    }
    list->LoadRows();
    // The numbers are formatted as LoadRows writes them into the first column, so that they can be
    // compared with the rows.
    QStringList select;
    for (int n : numbers)
        select.append(FormatString("%d", n));
    list->SelectRows(select);
    return true;
}

// Deletes the rows selected in either list after asking (template n, 0 for the templates
// themselves) and loads the list again on the row after the last one deleted, else the last
// row. FALSE when nothing was deleted.
bool TemplateDeleteSelected(CKxListCtrl* list, CKxDatabase* db, int n)
{
    const QStringList numbers = list->GetSelectedTexts();
    if (numbers.isEmpty()
        || KxMessageBox(QStringLiteral("真的要删除吗？"), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return false;
    if (!DeleteTemplateRows(db, n, numbers))
        return false;
    // The number now serves as a search key for a row that is gone: from 1 to 5 with 2 and 3
    // deleted, the search for 3 lands on 4; with 5 deleted nothing follows, and the last row, 4,
    // is taken.
    const QString last = numbers.last();
    list->LoadRows();
    if (list->GetRowCount() > 0 && !last.isEmpty() && list->FindAndSelect(last, 1) < 0)
        list->SelectRow(list->GetRowCount() - 1);
    return true;
}

} // namespace

// The selected templates (n 0) or lines of template n, with their log entries, in one
// transaction under the write lock: all go or none. FALSE after the reason was shown.
bool DeleteTemplateRows(CKxDatabase* db, int n, const QStringList& numbers)
{
    // A caller that already holds the write lock keeps it: the lock is taken, and later released,
    // here only when nobody held it on this connection.
    const bool taken = !db->HoldsWriteLock();
    if (taken && !db->LockExclusiveWrite(QStringLiteral("AutDir"), QStringLiteral("删除分录模板")))
        return false;
    QString message;
    bool ok = true;
    {
        // The inner block makes tx and ctx go out of scope before the lock is given back, so a run
        // that stopped short of Commit is over by then.
        CKxTransaction tx(db);
        ok = tx.IsActive();
        CLedgerBookContext ctx(db, 1);
        // The first deletion that fails clears ok, which ends the loop and skips Commit, so the
        // deletions before it are not kept.
        for (int i = 0; ok && i < numbers.size(); ++i) {
            const QString& text = numbers.at(i);
            ok = n == 0 ? ctx.DeleteTransferTemplate(TextToInt(text), &message)
                        : ctx.DeleteTransferLine(n, TextToInt(text), &message);
            if (ok)
                CKxLogTask(1, 13, n == 0 ? FormatString("删除分录模板：%s", text) : FormatString("删除分录行：%d -- %s", n, text));
        }
        ok = ok && tx.Commit();
        // Covers the failures that bring no text of their own, such as a transaction that did not
        // start or a failed Commit.
        if (!ok && message.isEmpty())
            message = db->LastError();
    }
    if (taken)
        db->UnlockExclusiveWrite();
    // The box comes after the unlock, so a message left open does not hold up other writers with a
    // lock taken here.
    if (!ok)
        KxMessageBox(message, MB_OK | MB_ICONHAND);
    return ok;
}

// ===== The template list ========================================================================

CVoucherTemplateList::CVoucherTemplateList(CVoucherTemplateDlg* dlg, QWidget* parent) : CKxListCtrl(parent), m_pDlg(dlg)
{
    m_pDatabase = dlg->Database();
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

// Open means generating a voucher in this list, so it asks for right "12" and not for MayChange.
// Commands without a case of their own are allowed.
bool CVoucherTemplateList::IsCommandAllowed(int id) const
{
    const int selected = int(GetSelectedRows().size());
    switch (id) {
    case ID_KX_NEW:
        return m_pDlg->MayChange();
    case ID_KX_OPEN:
        return selected == 1 && HasModuleRight(1, QStringLiteral("12"));
    case ID_KX_MODIFY:
        return selected == 1 && m_pDlg->MayChange();
    case ID_KX_DELETE:
        return selected >= 1 && m_pDlg->MayChange();
    case ID_EDIT_PASTE:
        return m_pDlg->MayChange();
    case ID_EDIT_COPY:
        return selected >= 1;
    case ID_EDIT_CUT:
        return false;
    default:
        return true;
    }
}

// The Open entry is renamed because OnOpen runs the dialog's generation. Cut goes from the menu
// since IsCommandAllowed refuses it.
void CVoucherTemplateList::AddContextMenuItems(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        if (KxActionId(action) == ID_KX_OPEN)
            action->setText(QStringLiteral("利用模板生成凭证(&O)"));
    }
    KxRemoveMenuItem(menu, ID_EDIT_CUT);
}

// Pasting copies, whatever sameFile and cut say. A null source means that the rows come from the
// dialog's own database.
void CVoucherTemplateList::PasteRows(const QStringList& rows, bool sameFile, bool cut, CKxDatabase* source)
{
    Q_UNUSED(sameFile);
    Q_UNUSED(cut);
    if (!IsCommandEnabled(ID_EDIT_PASTE) || rows.isEmpty())
        return;
    QList<int> pasted;
    QStringList skipped;
    QString message;
    const bool ok = PasteTransferTemplates(m_pDlg->Database(), source ? source : m_pDlg->Database(), rows, &pasted,
                                           &skipped, &message);
    // The selection is evaluated directly so that m_current follows the pasted rows. After a paste
    // of two templates both are selected, hence neither is current and the line list empties.
    if (TemplateFinishPaste(this, ok, message, pasted))
        m_pDlg->OnTemplateSelChanged();
}

// These columns are the same for all templates, so one call at start-up is enough; LoadRows has to
// give its texts in this order.
void CVoucherTemplateList::SetupColumns()
{
    SetColumns({QStringLiteral("序号"), QStringLiteral("模板名称"), QStringLiteral("类别"), QStringLiteral("使用时间"),
                QStringLiteral("取数标志"), QStringLiteral("强制平衡"), QStringLiteral("凭证类别")},
               {40, 130, 90, 80, 80, 140, 80});
}

void CVoucherTemplateList::LoadRows()
{
    DeleteAllRows();
    CLedgerBookContext ctx(m_pDlg->Database(), 1);
    QList<CTransferTemplate> templates;
    ctx.LoadTransferTemplates(templates);
    // The table is indexed by the flag number, 0 to 9. A template whose bz lies outside that range
    // gets a blank cell and does not read past the array.
    CCarryOverFlag flags[10];
    ctx.LoadCarryOverFlagTable(flags);
    for (const CTransferTemplate& t : std::as_const(templates)) {
        // The template number must stay in the first column, because the selection, the editor and
        // the generation read it back from there. The balance text is given for kind 2 alone, as
        // ph is stored as 0 for the other kinds.
        AddRow({FormatString("%d", t.N), t.NA, GetTemplateKindText(t.lb), GetTemplateTimeText(t.usetime),
                t.bz >= 0 && t.bz <= 9 ? flags[t.bz].NA : QString(),
                t.lb == 2 ? GetTemplateBasisText(t.ph) : QString(), t.cls},
               0);
    }
    // With no rows left there is nothing to select, so the current number is dropped here.
    if (templates.isEmpty())
        m_pDlg->m_current.N = -1;
    emit rowsLoaded();
}

void CVoucherTemplateList::OnAdd()
{
    if (!IsCommandEnabled(ID_KX_NEW))
        return;
    // A new editor opens after each saved template until one is cancelled, so several can be
    // entered in a row. Since each round builds its own dialog, the number it proposes counts the
    // template just written: after 7 comes 8.
    for (;;) {
        CVoucherTemplateEditDlg editor(m_pDlg->Database(), 0, true, window());
        if (editor.DoModal() != IDOK)
            break;
        LoadRows();
        FindAndSelect(FormatString("%d", editor.m_record.N));
        m_pDlg->OnTemplateSelChanged();
    }
}

// Opening a template takes the same path as the OK button, with its checks and its handling of the
// mode.
void CVoucherTemplateList::OnOpen()
{
    m_pDlg->OnOK();
}

void CVoucherTemplateList::OnModify()
{
    if (!IsCommandEnabled(ID_KX_MODIFY))
        return;
    const int row = GetSelectedIndex();
    if (row < 0)
        return;
    CVoucherTemplateEditDlg editor(m_pDlg->Database(), TextToInt(GetItemText(row, 0)), false, window());
    if (editor.DoModal() != IDOK)
        return;
    // The editor may have changed the number, so the row is looked up by the saved record:
    // template 3 renumbered to 12 is found as 12.
    LoadRows();
    FindAndSelect(FormatString("%d", editor.m_record.N));
    m_pDlg->OnTemplateSelChanged();
}

void CVoucherTemplateList::OnDelete()
{
    if (!IsCommandEnabled(ID_KX_DELETE))
        return;
    // The current template may be among those deleted, so the selection is evaluated again to
    // replace m_current and the lines below.
    if (TemplateDeleteSelected(this, m_pDlg->Database(), 0))
        m_pDlg->OnTemplateSelChanged();
}

// ===== The entry-line list ======================================================================

CVoucherTemplateLineList::CVoucherTemplateLineList(CVoucherTemplateDlg* dlg, QWidget* parent)
    : CKxListCtrl(parent), m_pDlg(dlg)
{
    m_pDatabase = dlg->Database();
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

// m_current.N is -1 while no template is current, and then adding, modifying, deleting, pasting
// and copying are all refused. Open has the same condition as Modify here, as a line has nothing
// to generate by itself.
bool CVoucherTemplateLineList::IsCommandAllowed(int id) const
{
    const int n = m_pDlg->m_current.N;
    const int selected = int(GetSelectedRows().size());
    switch (id) {
    case ID_KX_NEW:
        return n >= 1 && m_pDlg->MayChange();
    case ID_KX_OPEN:
    case ID_KX_MODIFY:
        return n > 0 && selected == 1 && m_pDlg->MayChange();
    case ID_KX_DELETE:
        return n > 0 && selected >= 1 && m_pDlg->MayChange();
    case ID_EDIT_PASTE:
        return n >= 1 && m_pDlg->MayChange();
    case ID_EDIT_COPY:
        return n >= 1 && selected >= 1;
    case ID_EDIT_CUT:
        return false;
    default:
        return true;
    }
}

void CVoucherTemplateLineList::AddContextMenuItems(QMenu* menu)
{
    KxRemoveMenuItem(menu, ID_EDIT_CUT);
}

// Gives each template kind a clipboard format of its own, 525, 526 or 527 for lb 0, 1 or 2,
// because lines of different kinds fill different fields.
int CVoucherTemplateLineList::GetClipboardFormat() const
{
    return 525 + m_pDlg->m_current.lb;
}

QStringList CVoucherTemplateLineList::CollectCopyRows() const
{
    return QStringList{FormatString("%d", m_pDlg->m_current.N)} + GetSelectedTexts();
}

void CVoucherTemplateLineList::PasteRows(const QStringList& rows, bool sameFile, bool cut, CKxDatabase* source)
{
    Q_UNUSED(sameFile);
    Q_UNUSED(cut);
    // A single entry would be the source template's number with no line behind it, so there is
    // nothing to paste below two entries.
    if (!IsCommandEnabled(ID_EDIT_PASTE) || rows.size() < 2)
        return;
    QList<int> pasted;
    QStringList skipped;
    QString message;
    const bool ok = PasteTransferLines(m_pDlg->Database(), m_pDlg->m_current.N, source ? source : m_pDlg->Database(),
                                       TextToInt(rows.first()), rows.mid(1), &pasted, &skipped, &message);
    // The current template stays the same, so unlike a paste of templates this needs no new look
    // at the selection.
    TemplateFinishPaste(this, ok, message, pasted);
}

// Column 3 holds the direction for kinds 1 and 2 and is centred; for kind 0 it holds the receiving
// account and stays left-aligned like the other accounts.
int CVoucherTemplateLineList::GetColumnFormat(int column) const
{
    return column == 3 && m_pDlg->m_current.lb != 0 ? LVCFMT_CENTER : LVCFMT_LEFT;
}

void CVoucherTemplateLineList::LoadRows()
{
    DeleteAllRows();
    // The columns go together with the rows because they depend on the kind: four for lb 0 and 1,
    // seven for lb 2. Without a current template the list stays bare.
    setColumnCount(0);
    const CTransferTemplate& t = m_pDlg->m_current;
    if (t.N < 0) {
        // The signal is sent for an emptied list too, so listeners hear of both outcomes.
        emit rowsLoaded();
        return;
    }
    if (t.lb == 0)
        SetColumns({QStringLiteral("序号"), QStringLiteral("摘   要"), QStringLiteral("转出科目"), QStringLiteral("转入科目")},
                   {40, 180, 200, 100});
    else if (t.lb == 1)
        SetColumns({QStringLiteral("序号"), QStringLiteral("摘   要"), QStringLiteral("科目"), QStringLiteral("方向")},
                   {40, 180, 260, 40});
    else
        SetColumns({QStringLiteral("序号"), QStringLiteral("摘   要"), QStringLiteral("科目"), QStringLiteral("方向"),
                    QStringLiteral("金额取数公式"), QStringLiteral("数量取数公式"), QStringLiteral("外币取数公式")},
                   {40, 100, 150, 40, 200, 200, 200});
    QList<CTransferTemplateLine> lines;
    CLedgerBookContext(m_pDlg->Database(), 1).LoadTransferLines(t.N, lines);
    for (const CTransferTemplateLine& l : std::as_const(lines)) {
        // Number, summary and account are common to the three kinds; what follows must match the
        // columns set above, with the receiving account for kind 0 and the direction, then perhaps
        // three formulas, for the others.
        QStringList texts{FormatString("%d", l.RN), l.MRY, l.KNO};
        if (t.lb == 0) {
            texts.append(l.MNO);
        } else {
            texts.append(TemplateDirection(l.F));
            if (t.lb == 2)
                texts << l.FML[0] << l.FML[1] << l.FML[2];
        }
        AddRow(texts, 0);
    }
    emit rowsLoaded();
}

void CVoucherTemplateLineList::OnAdd()
{
    if (!IsCommandEnabled(ID_KX_NEW))
        return;
    // Runs until an editor is cancelled, like the adding of templates. The editor gets m_current
    // because the kind decides which fields a line has.
    for (;;) {
        CVoucherTemplateLineDlg editor(m_pDlg->Database(), m_pDlg->m_current, 0, true, window());
        if (editor.DoModal() != IDOK)
            break;
        LoadRows();
        FindAndSelect(FormatString("%d", editor.m_record.RN));
    }
}

void CVoucherTemplateLineList::OnModify()
{
    if (!IsCommandEnabled(ID_KX_MODIFY))
        return;
    const int row = GetSelectedIndex();
    if (row < 0)
        return;
    CVoucherTemplateLineDlg editor(m_pDlg->Database(), m_pDlg->m_current, TextToInt(GetItemText(row, 0)), false,
                                   window());
    if (editor.DoModal() != IDOK)
        return;
    LoadRows();
    // A line renumbered in the editor is found under its new number.
    FindAndSelect(FormatString("%d", editor.m_record.RN));
}

void CVoucherTemplateLineList::OnDelete()
{
    if (!IsCommandEnabled(ID_KX_DELETE))
        return;
    // The template number passed here must be above 0: with 0 the helper would delete templates
    // that bear the selected line numbers. IsCommandAllowed refuses Delete when no template is
    // current.
    TemplateDeleteSelected(this, m_pDlg->Database(), m_pDlg->m_current.N);
}

// ===== The dialog ===============================================================================

CVoucherTemplateDlg::CVoucherTemplateDlg(CKxDatabase* db, int mode, QWidget* parent)
    : CKxVrkDlg(782, db, parent), m_nMode(mode), m_bTemplateRight(HasModuleRight(1, QStringLiteral("15")))
{
    setWindowTitle(QStringLiteral("分录模板"));
    // Without a database from the caller the dialog works on the one of the application context.
    if (!m_pDatabase)
        m_pDatabase = KxContext().GetDatabase();
    m_bEnterMovesFocus = false;
    // The template last used; a missing or non-positive number gives 1.
    const int remembered = TextToInt(KxReadUiSetting(kTemplateSettings, QStringLiteral("DirIndex")));
    // The number alone is known at this point; OnInitDialog looks for its row and loads the rest
    // of the record.
    m_current.N = remembered > 0 ? remembered : 1;
    // Today's date serves mode 1, which builds lines without asking for a month. In the other case
    // the chosen month replaces these values.
    const QDate today = QDate::currentDate();
    m_nYear = today.year();
    m_nMonth = today.month();
    m_nDay = today.day();
    m_strMonth = today.toString(QStringLiteral("yyyyMM"));

    auto* layout = new QVBoxLayout(this);
    m_templates = new CVoucherTemplateList(this, this);
    KxSetControlId(m_templates, 1013);
    layout->addWidget(m_templates, 1);
    auto* buttons = new QHBoxLayout;
    auto* down = new QLabel(QStringLiteral("↓"), this);
    KxSetControlId(down, 1019);
    auto* left = new QLabel(QStringLiteral("↑"), this);
    KxSetControlId(left, 1020);
    buttons->addWidget(down);
    buttons->addWidget(left);
    buttons->addStretch(1);
    // A click leaves the focus on the list the button acts on.
    AddLedgerDlgButtons(this, buttons,
                        {{1015, u"&A.新增"}, {1016, u"&M.修改"}, {1017, u"&D.删除"}, {1018, u"&V.变量表"}, {IDOK, u"&O.生成凭证"}},
                        IDOK, [this](QWidget* button) { ConnectCommandButton(button); }, true);
    layout->addLayout(buttons);
    m_lineList = new CVoucherTemplateLineList(this, this);
    KxSetControlId(m_lineList, 1014);
    layout->addWidget(m_lineList, 1);
    // UpdateButtons uses m_pFocusList without a null test, so it is set before the event filters
    // that can lead there.
    m_pFocusList = m_templates;
    m_templates->installEventFilter(this);
    m_lineList->installEventFilter(this);
    resize(720, 460);
}

CVoucherTemplateDlg::~CVoucherTemplateDlg() = default;

// The template right was read once in the constructor, while the access to the unit is asked again
// at each call.
bool CVoucherTemplateDlg::MayChange() const
{
    return m_bTemplateRight && CheckUnitAccess(QString(), false);
}

bool CVoucherTemplateDlg::OnInitDialog()
{
    CKxVrkDlg::OnInitDialog();
    for (CKxListCtrl* list : {static_cast<CKxListCtrl*>(m_templates), static_cast<CKxListCtrl*>(m_lineList)}) {
        list->ApplySavedLook();
        list->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    }
    // The columns have to stand before the first LoadRows below, which does not set them itself.
    m_templates->SetupColumns();
    connect(m_templates, &QTreeWidget::itemSelectionChanged, this, [this] {
        OnTemplateSelChanged();
        UpdateButtons();
    });
    connect(m_lineList, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    m_templates->LoadRows();
    // A remembered number that names no template selects nothing: no template is current.
    if (m_templates->FindAndSelect(FormatString("%d", m_current.N)) < 0) {
        m_current.Clear();
        m_current.N = -1;
    }
    // Called directly because no selection signal can be counted on when no row was found;
    // m_current and the line list are settled in either case.
    OnTemplateSelChanged();
    m_templates->setFocus();
    UpdateButtons();
    return true;
}

// Makes the single selected template the current one, read from the database and not from the row.
// No selection, several rows or a template that can no longer be loaded all leave N at -1, which
// empties and disables the line list.
void CVoucherTemplateDlg::OnTemplateSelChanged()
{
    const QList<int> rows = m_templates->GetSelectedRows();
    CTransferTemplate t;
    if (rows.size() == 1
        && CLedgerBookContext(m_pDatabase, 1).LoadTransferTemplate(TextToInt(m_templates->GetItemText(rows.first(), 0)), t)
               > 0) {
        m_current = t;
    } else {
        m_current.Clear();
        m_current.N = -1;
    }
    m_lineList->LoadRows();
    UpdateButtons();
}

void CVoucherTemplateDlg::UpdateButtons()
{
    m_lineList->setEnabled(m_current.N > 0);
    // The arrows point at the list the buttons act on: down (1019) for the lines, up (1020) for
    // the templates.
    if (QWidget* down = GetDlgItem(1019))
        down->setVisible(m_pFocusList == m_lineList);
    if (QWidget* left = GetDlgItem(1020))
        left->setVisible(m_pFocusList == m_templates);
    const struct
    {
        int button;
        int command;
    } mirrored[] = {{1015, ID_KX_NEW}, {1016, ID_KX_MODIFY}, {1017, ID_KX_DELETE}};
    // The three buttons ask the focused list about the matching command. A disabled line list
    // turns them off, so nothing can be added to a template that is not there.
    for (const auto& m : mirrored) {
        if (QWidget* b = GetDlgItem(m.button))
            b->setEnabled(m_pFocusList->isEnabled() && m_pFocusList->IsCommandEnabled(m.command));
    }
    if (QWidget* b = GetDlgItem(1018))
        b->setEnabled(m_bTemplateRight);
    // Generation concerns the selected template, so OK follows the template list even while the
    // line list has the focus.
    if (QWidget* ok = GetDlgItem(IDOK))
        ok->setEnabled(m_templates->IsCommandEnabled(ID_KX_OPEN));
}

// Notes which list received the focus last, so that the buttons still know their target once the
// focus has moved elsewhere. The event itself is passed on unchanged.
bool CVoucherTemplateDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && (watched == m_templates || watched == m_lineList)) {
        m_pFocusList = static_cast<CKxListCtrl*>(watched);
        UpdateButtons();
    }
    return CKxVrkDlg::eventFilter(watched, event);
}

bool CVoucherTemplateDlg::OnCommand(int id)
{
    const int commands[3] = {ID_KX_NEW, ID_KX_MODIFY, ID_KX_DELETE};
    if (id >= 1015 && id <= 1017) {
        // The list that had the focus last, also when the window itself is not active.
        if (focusWidget() == m_lineList || focusWidget() == m_templates)
            m_pFocusList = static_cast<CKxListCtrl*>(focusWidget());
        // The command goes to the list itself, which applies its own checks; id minus 1015 is the
        // index into commands, so 1016 gives entry 1, Modify.
        CKxListCtrl* list = m_pFocusList;
        list->setFocus();
        KxSendCommand(list, commands[id - 1015]);
        UpdateButtons();
        return true;
    }
    if (id == 1018) {
        if (m_bTemplateRight) {
            // The line editor is built without being shown, just to use its OnVariableTable. That
            // method needs no line and no template, so it works with no template current as well.
            CVoucherTemplateLineDlg hidden(m_pDatabase, m_current, 0, true, this);
            hidden.OnVariableTable();
        }
        return true;
    }
    return CKxVrkDlg::OnCommand(id);
}

// Without a current template this stores -1, which the constructor later turns into 1.
void CVoucherTemplateDlg::SaveDirIndex()
{
    KxWriteUiSetting(kTemplateSettings, QStringLiteral("DirIndex"), FormatString("%d", m_current.N));
}

void CVoucherTemplateDlg::OnOK()
{
    if (m_templates->GetSelectedRows().size() != 1)
        return;
    // Lacking the right to generate, the user gets Modify instead: the command is sent to the
    // focused control, and the lists check it against their own rules.
    if (!HasModuleRight(1, QStringLiteral("12"))) {
        if (QWidget* focused = focusWidget())
            KxSendCommand(focused, ID_KX_MODIFY);
        return;
    }
    // The template number is stored whether or not the generation succeeded. Mode 1 closes the
    // window after a success, so the caller can take m_lines; in other modes it stays open for the
    // next template.
    const bool generated = GenerateVouchers();
    m_templates->setFocus();
    SaveDirIndex();
    if (m_nMode == 1 && generated)
        done(IDOK);
}

void CVoucherTemplateDlg::OnCancel()
{
    SaveDirIndex();
    CKxVrkDlg::OnCancel();
}

bool CVoucherTemplateDlg::GenerateVouchers()
{
    // The busy display is hidden before each message and before the choice of the month, and shown
    // again for the run, so that it does not stand over a question.
    CBusyWindow busy;
    // Emptied first, so that a run that stops early does not leave the lines of the previous one
    // behind.
    m_lines.clear();
    const QList<int> rows = m_templates->GetSelectedRows();
    if (rows.size() != 1)
        return false;
    CLedgerBookContext ctx(m_pDatabase, 1);
    CTransferTemplate t;
    // The template is read anew because it may have been changed or deleted since the list was
    // loaded.
    if (ctx.LoadTransferTemplate(TextToInt(m_templates->GetItemText(rows.first(), 0)), t) <= 0) {
        busy.Hide();
        KxMessageBox(QStringLiteral("此模板不存在！"), MB_OK);
        m_templates->setFocus();
        return false;
    }
    m_current = t;
    QList<CTransferTemplateLine> lines;
    ctx.LoadTransferLines(t.N, lines);
    if (lines.isEmpty()) {
        busy.Hide();
        KxMessageBox(QStringLiteral("此模板未定义凭证分录行！"), MB_OK | MB_ICONHAND);
        m_templates->setFocus();
        return false;
    }
    CTemplateVoucherBuilder builder(m_pDatabase);
    if (m_nMode == 1) {
        // The parts are padded to eight digits: 2024, 3 and 5 give "20240305". The period is
        // passed beside the date as its own yyyymm text.
        builder.SetVoucherDate(QString::asprintf("%04d%02d%02d", m_nYear, m_nMonth, m_nDay), m_strMonth);
        QString error;
        const bool built = builder.BuildLines(t, lines, &error);
        busy.Hide();
        // A build that fails without a text ends without a box; the FALSE returned keeps the
        // dialog open.
        if (!built && !error.isEmpty())
            KxMessageBox(error, MB_OK | MB_ICONHAND);
        m_lines = builder.m_lines;
        return built;
    }
    // A line of kind 1 carries neither a receiving account nor a formula. Such a template is
    // accepted in mode 1 alone, so it is refused before a month is asked for.
    if (t.lb == 1) {
        busy.Hide();
        KxMessageBox(QStringLiteral("不能在外部用此模板生成凭证！"), MB_OK | MB_ICONHAND);
        m_templates->setFocus();
        return false;
    }
    busy.Hide();
    QString date;
    QString month;
    if (!ChooseGenerationMonth(m_pDatabase, &date, &month))
        return false;
    busy.Show();
    const QDate day = QDate::fromString(date, QStringLiteral("yyyyMMdd"));
    m_nYear = day.year();
    m_nMonth = day.month();
    m_nDay = day.day();
    m_strMonth = month;
    builder.SetVoucherDate(date, month);
    QString message;
    const int count = builder.GenerateVouchers(t, lines, &message);
    m_lines = builder.m_lines;
    busy.Hide();
    // A negative count is a failure and comes with a message. Zero is a run that went through
    // without producing a voucher; it is reported as such and still answers TRUE.
    if (count < 0) {
        KxMessageBox(message, MB_OK | MB_ICONHAND);
        m_templates->setFocus();
        return false;
    }
    KxMessageBox(count > 0 ? FormatString("%d张凭证生成完毕！", count) : QStringLiteral("没有生成凭证！"),
                 MB_OK | MB_ICONINFORMATION);
    return true;
}

// ===== The template editor ======================================================================

CVoucherTemplateEditDlg::CVoucherTemplateEditDlg(CKxDatabase* db, int number, bool add, QWidget* parent)
    : CKxAppDlg(784, db, parent), m_bAdd(add)
{
    // For a change this is the number OnInitDialog loads; when adding it is replaced there by the
    // next free one.
    m_record.N = number;
    auto* grid = new QGridLayout(this);
    auto label = [&](int row, const char16_t* text, QWidget* control) {
        auto* l = new QLabel(QString::fromUtf16(text), this);
        // The buddy makes the digit in the caption a shortcut: Alt+1 goes to the number, Alt+2 to
        // the name.
        l->setBuddy(control);
        grid->addWidget(l, row, 0);
        grid->addWidget(control, row, 1);
    };
    auto* number_ = new CKxEdit(this);
    KxSetControlId(number_, 1028);
    label(0, u"&1.模板序号：", number_);
    auto* name = new CKxEdit(this);
    KxSetControlId(name, 1029);
    label(1, u"&2.模板名称：", name);
    const struct
    {
        int id;
        const char16_t* text;
    } combos[] = {{1300, u"&3.类    别："}, {1301, u"&4.使用时间："}, {1035, u"&5.结转标志："}, {1036, u"&6.强制平衡："},
                  {1302, u"&7.凭证分类："}};
    // The five boxes follow the two edits in rows 2 to 6, which leaves row at 7 for the buttons.
    int row = 2;
    for (const auto& c : combos) {
        auto* box = new QComboBox(this);
        KxSetControlId(box, c.id);
        label(row++, c.text, box);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("确定(&S)"), this);
    KxSetControlId(ok, IDOK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消(&X)"), this);
    KxSetControlId(cancel, IDCANCEL);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, row, 0, 1, 2);
}

bool CVoucherTemplateEditDlg::OnInitDialog()
{
    setWindowTitle(m_bAdd ? QStringLiteral("增加分录模板 ...") : QStringLiteral("修改分录模板目录 ..."));
    Item<CKxEdit>(1028)->SetValueSpec(QStringLiteral("STRING DIGIT"), 4);
    Item<CKxEdit>(1029)->SetValueSpec(QStringLiteral("MDBSTRING"), 40);
    CLedgerBookContext ctx(m_pDatabase, 1);
    // The boxes are filled before UpdateData(false) below, which can select just what is already
    // in them.
    FillTemplateKindCombo(Item<QComboBox>(1300), false);
    FillTemplateTimeCombo(Item<QComboBox>(1301), false);
    FillCarryOverFlagCombo(ctx, Item<QComboBox>(1035), false);
    FillTemplateBasisCombo(Item<QComboBox>(1036));
    FillVoucherCategoryCombo(m_pDatabase, Item<QComboBox>(1302), true);
    if (m_bAdd) {
        m_record.Clear();
        m_record.N = ctx.GetLastTemplateNumber() + 1;
        m_record.lb = 0;
        m_record.usetime = 0;
        m_record.bz = 0;
        m_record.ph = 0;
    } else {
        // The number is copied first because the call fills m_record, the very record that holds
        // the key.
        const int n = m_record.N;
        ctx.LoadTransferTemplate(n, m_record);
    }
    // A preset kind of 0 or more wins over the default and, further down, locks the box; a
    // negative one leaves the choice to the user.
    if (m_nPresetKind >= 0)
        m_record.lb = m_nPresetKind;
    // m_old.N stays the key of the stored row, which the update needs when the user changes the
    // number.
    m_old = m_record;
    if (!CKxAppDlg::OnInitDialog())
        return false;
    UpdateData(false);
    // The kind is open for a new template without a preset. Afterwards it is fixed, because the
    // lines already stored hold the fields of that kind.
    Item<QComboBox>(1300)->setEnabled(m_bAdd && m_nPresetKind < 0);
    // A new template may still become kind 2, so the box is open then; DoDataExchange stores 0 if
    // the kind turns out to be another.
    Item<QComboBox>(1036)->setEnabled(m_bAdd || m_record.lb == 2);
    return true;
}

bool CVoucherTemplateEditDlg::DoDataExchange(bool save)
{
    if (!save)
        m_strNumber = FormatString("%d", m_record.N);
    DDX_Text(save, 1028, m_strNumber);
    DDX_Text(save, 1029, m_record.NA);
    auto* kind = Item<QComboBox>(1300);
    auto* time = Item<QComboBox>(1301);
    auto* flag = Item<QComboBox>(1035);
    auto* basis = Item<QComboBox>(1036);
    auto* cls = Item<QComboBox>(1302);
    if (save) {
        m_record.N = TextToInt(m_strNumber.trimmed());
        // For kind, time and balance the position in the box is the stored value. Without a
        // selection kind and time become 2.
        m_record.lb = kind->currentIndex() < 0 ? 2 : kind->currentIndex();
        m_record.usetime = time->currentIndex() < 0 ? 2 : time->currentIndex();
        // The flag is taken from the leading number of the entry. A missing selection gives -1,
        // which CheckData refuses.
        m_record.bz = TemplateComboNumber(flag);
        // This line relies on m_record.lb as set above: with kind 0 or 1 the balance is stored as
        // 0 whatever the box shows.
        m_record.ph = basis->currentIndex() < 0 || m_record.lb != 2 ? 0 : basis->currentIndex();
        m_record.cls = cls->currentText().trimmed();
    } else {
        // A stored kind, time or balance outside 0 to 2 shows as no selection, and saving then
        // applies the defaults above.
        kind->setCurrentIndex(m_record.lb >= 0 && m_record.lb <= 2 ? m_record.lb : -1);
        time->setCurrentIndex(m_record.usetime >= 0 && m_record.usetime <= 2 ? m_record.usetime : -1);
        SelectTemplateComboNumber(flag, m_record.bz);
        basis->setCurrentIndex(m_record.ph >= 0 && m_record.ph <= 2 ? m_record.ph : -1);
        // findText gives -1 for an unknown class, and qMax turns that into the first entry.
        cls->setCurrentIndex(qMax(0, cls->findText(m_record.cls)));
    }
    return true;
}

// Checks the fields and also writes the record, so a TRUE means that the template is stored. Each
// failure returns FALSE with the dialog still open.
bool CVoucherTemplateEditDlg::CheckData()
{
    if (m_record.N < 1)
        return FailAt(1028, QStringLiteral("模板序号应大于零，请重输!"));
    if (m_record.NA.trimmed().isEmpty())
        return FailAt(1029, QStringLiteral("模板名称不能为空，请重输!"));
    CLedgerBookContext ctx(m_pDatabase, 1);
    CCarryOverFlag flag;
    if (m_record.bz < 0 || ctx.LoadCarryOverFlag(m_record.bz, flag) <= 0)
        return FailAt(1035, QStringLiteral("取数标志不存在，请重输!"));
    // The voucher class may stay empty; a class that is given has to exist.
    if (!m_record.cls.isEmpty() && CVoucherCategory::LoadByCode(m_pDatabase, m_record.cls, nullptr) <= 0)
        return FailAt(1302, FormatString("凭证分类“%s”字不存在，请重输!", m_record.cls));
    QString message;
    const bool written = m_bAdd ? ctx.InsertTransferTemplate(m_record, &message)
                                : ctx.UpdateTransferTemplate(m_old.N, m_record, &message);
    if (!written) {
        // A taken number is told apart from any other failure.
        CTransferTemplate other;
        // When a template keeps its number, loading that number would find the template itself, so
        // the test is made for a new template or a changed number: 5 saved as 5 is not a clash, 5
        // changed to 8 is one if 8 exists.
        const bool taken = (m_bAdd || m_record.N != m_old.N) && ctx.LoadTransferTemplate(m_record.N, other) > 0;
        if (taken)
            return FailAt(1028, QStringLiteral("此模板序号已存在，请重输!"));
        return FailAt(1028, message.isEmpty() ? m_pDatabase->LastError() : message);
    }
    CKxLogTask(1, 13, FormatString("%s分录模板：(%d)%s", m_bAdd ? "增加" : "修改", m_record.N, m_record.NA));
    return true;
}

// ===== The entry-line editor ====================================================================

CVoucherTemplateLineDlg::CVoucherTemplateLineDlg(CKxDatabase* db, const CTransferTemplate& t, int line, bool add,
                                                 QWidget* parent)
    : CKxAppDlg(783, db, parent), m_bAdd(add), m_template(t)
{
    m_record.RN = line;
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Adds one line of the form with the caption as buddy of its control. A label id of 0 leaves
    // the caption without a control id, and extra goes into the third column.
    auto addRow = [&](int labelId, const QString& caption, QWidget* control, QWidget* extra = nullptr) {
        auto* l = new QLabel(caption, this);
        if (labelId > 0)
            KxSetControlId(l, labelId);
        l->setBuddy(control);
        grid->addWidget(l, row, 0);
        grid->addWidget(control, row, 1);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
    };
    auto edit = [this](int id) {
        auto* e = new CKxEdit(this);
        KxSetControlId(e, id);
        return e;
    };
    auto pick = [this](int id) {
        return MakeLedgerPickButton(this, id, [this](QWidget* button) { ConnectCommandButton(button); });
    };
    addRow(0, QStringLiteral("&1.序    号："), edit(1019));
    addRow(0, QStringLiteral("&2.摘要："), edit(1020));
    addRow(1175, t.lb == 0 ? QStringLiteral("&3.转出科目：") : QStringLiteral("&3.科    目："), edit(1021), pick(1027));
    // The kind decides which controls exist: 1025 for kind 0, the radio buttons 1022 and 1023 for
    // kinds 1 and 2, and 1170 and 1024 for kind 2. The other methods therefore test these controls
    // for null before use.
    if (t.lb == 0) {
        addRow(1171, QStringLiteral("&4.转入科目："), edit(1025), pick(1028));
    } else {
        auto* group = new QGroupBox(this);
        KxSetControlId(group, 1174);
        auto* box = new QHBoxLayout(group);
        auto* debit = new QRadioButton(QStringLiteral("借方"), group);
        KxSetControlId(debit, 1022);
        auto* credit = new QRadioButton(QStringLiteral("贷方"), group);
        KxSetControlId(credit, 1023);
        box->addWidget(debit);
        box->addWidget(credit);
        addRow(1172, QStringLiteral("&4.方    向："), group);
    }
    if (t.lb == 2) {
        auto* kind = new QComboBox(this);
        KxSetControlId(kind, 1170);
        kind->addItems({QStringLiteral("金额"), QStringLiteral("数量"), QStringLiteral("外币")});
        // Connected after the entries were added, since the first entry moves the index from -1 to
        // 0 and would otherwise call the slot before the formula edit exists.
        connect(kind, &QComboBox::currentIndexChanged, this, [this] { OnFormulaKindCloseUp(); });
        addRow(1173, QStringLiteral("&5.取数公式："), kind);
        auto* formula = edit(1024);
        grid->addWidget(formula, row++, 0, 1, 3);
        auto* tools = new QHBoxLayout;
        for (const auto& [id, text] : {std::pair{1026, u"&F.函数向导"}, std::pair{1018, u"&V.变量表"}}) {
            auto* b = new QPushButton(QString::fromUtf16(text), this);
            // Qt makes push buttons in a dialog auto-default; switched off here so that Enter does
            // not start one of these tools.
            b->setAutoDefault(false);
            KxSetControlId(b, id);
            ConnectCommandButton(b);
            tools->addWidget(b);
        }
        tools->addStretch(1);
        grid->addLayout(tools, row++, 0, 1, 3);
    }
    grid->addLayout(MakeLedgerConfirmRow(this), row, 0, 1, 3);
}

bool CVoucherTemplateLineDlg::OnInitDialog()
{
    setWindowTitle(FormatString("%s分录行 ...", m_bAdd ? "增加" : "修改"));
    Item<CKxEdit>(1019)->SetValueSpec(QStringLiteral("STRING DIGIT"), 4);
    Item<CKxEdit>(1020)->SetValueSpec(QStringLiteral("MDBSTRING"), 40);
    QString accountChars = QStringLiteral("STRING 0123456789\\");
    // Kinds 0 and 2 accept several accounts separated by ";" and patterns, with the wildcards "*?"
    // for database type 0 and "%_" for the others. Kind 1 takes a plain account.
    if (m_template.lb != 1)
        accountChars += u';' + (m_pDatabase && m_pDatabase->GetType() == 0 ? QStringLiteral("*?") : QStringLiteral("%_"));
    Item<CKxEdit>(1021)->SetValueSpec(accountChars, 200);
    if (auto* mno = Item<CKxEdit>(1025))
        mno->SetValueSpec(QStringLiteral("STRING 0123456789\\"), 30);
    if (auto* formula = Item<CKxEdit>(1024))
        formula->SetValueSpec(QStringLiteral("MDBSTRING"), 200);
    CLedgerBookContext ctx(m_pDatabase, 1);
    if (m_bAdd) {
        m_record.Clear();
        // The new line follows the template's last one, and F at 1 preselects debit.
        m_record.RN = ctx.GetLastTemplateLine(m_template.N) + 1;
        m_record.F = 1;
    } else {
        // Copied before the call, which overwrites m_record and with it the number being looked
        // up.
        const int rn = m_record.RN;
        ctx.LoadTransferLine(m_template.N, rn, m_record);
    }
    m_old = m_record;
    // One edit serves the three formulas: m_nFormula is the index of the one shown and
    // m_strFormula its text. Both start at the amount, the first entry of the box.
    m_nFormula = 0;
    m_strFormula = m_record.FML[0];
    if (!CKxAppDlg::OnInitDialog())
        return false;
    UpdateData(false);
    return true;
}

bool CVoucherTemplateLineDlg::DoDataExchange(bool save)
{
    if (!save)
        m_strNumber = FormatString("%d", m_record.RN);
    DDX_Text(save, 1019, m_strNumber);
    DDX_Text(save, 1020, m_record.MRY);
    DDX_Text(save, 1021, m_record.KNO);
    if (GetDlgItem(1025))
        DDX_Text(save, 1025, m_record.MNO);
    // The edit exchanges its text with m_strFormula alone; moving it into FML is the work of
    // OnFormulaKindCloseUp and CheckData.
    if (GetDlgItem(1024))
        DDX_Text(save, 1024, m_strFormula);
    auto* debit = Item<QRadioButton>(1022);
    auto* credit = Item<QRadioButton>(1023);
    if (save) {
        m_record.RN = TextToInt(m_strNumber.trimmed());
        // Without the radio buttons, as for kind 0, F keeps the value it had.
        if (debit)
            m_record.F = debit->isChecked() ? 1 : -1;
    } else if (debit && credit) {
        (m_record.F == -1 ? credit : debit)->setChecked(true);
    }
    return true;
}

void CVoucherTemplateLineDlg::OnFormulaKindCloseUp()
{
    UpdateData(true);
    auto* kind = Item<QComboBox>(1170);
    if (!kind || kind->currentIndex() < 0)
        return;
    // The order matters: the text just read goes into the old slot before the index moves. Going
    // from 金额 to 外币 stores the text in FML[0], sets the index to 2 and shows FML[2].
    m_record.FML[m_nFormula] = m_strFormula;
    m_nFormula = kind->currentIndex();
    m_strFormula = m_record.FML[m_nFormula];
    UpdateData(false);
}

bool CVoucherTemplateLineDlg::OnCommand(int id)
{
    switch (id) {
    case 1027:
        // Kind 1 holds one plain account, as the receiving account below does, so both open the
        // picker in mode 1; the fields that take patterns and lists use mode 2.
        PickAccount(1021, m_template.lb == 1 ? 1 : 2);
        return true;
    case 1028:
        PickAccount(1025, 1);
        return true;
    case 1018:
        OnVariableTable();
        return true;
    case 1026:
        OnFunctionWizard();
        return true;
    default:
        return CKxAppDlg::OnCommand(id);
    }
}

void CVoucherTemplateLineDlg::PickAccount(int editId, int mode)
{
    // Brings what was typed in the fields into the record before the picker opens.
    UpdateData(true);
    auto* edit = Item<CKxEdit>(editId);
    if (!edit)
        return;
    QString chosen;
    {
        // The picker runs with an empty current unit, and the previous one is restored after OK
        // and Cancel alike. No return may come between the two calls, or the application would go
        // on without its unit.
        const QString previous = GetCurrentUnitCode();
        SetCurrentUnit(QString());
        // From a list the last account is handed to the picker: "1001;1002" gives "1002".
        CCwPrjDlg picker(m_pDatabase, mode, 1, 0, -1, edit->text().section(u';', -1), nullptr, 760, true, this);
        if (picker.DoModal() == IDOK)
            chosen = picker.Chart()->CodeValue();
        SetCurrentUnit(previous);
    }
    if (!chosen.isEmpty()) {
        // The answer replaces the whole text of the field, and UpdateData carries it into the
        // record.
        edit->setText(chosen);
        UpdateData(true);
    }
    edit->setFocus();
}

void CVoucherTemplateLineDlg::OnVariableTable()
{
    // The key 1 and 0 names neither template nor line, so the table is shared by all templates;
    // OnFunctionWizard uses the same one.
    CFormulaVarList list;
    list.m_nSoft = 1;
    list.m_nNo = 0;
    // A table that cannot be loaded is edited as an empty one.
    if (!list.Load(*m_pDatabase))
        list.RemoveAll();
    CFormulaVarDlg dlg(list, this);
    // Cancel, or OK on an unchanged table, writes nothing and leaves no log entry.
    if (dlg.DoModal() != IDOK || dlg.GetVarList().IsEqual(list))
        return;
    CKxTransaction tx(m_pDatabase);
    // Save is tried only in a running transaction, and the log entry is made between Save and
    // Commit. Without the Commit the change is not kept.
    bool saved = tx.IsActive() && dlg.GetVarList().Save(*m_pDatabase);
    if (saved)
        CKxLogTask(1, 13, QStringLiteral("修改分录模板变量表"));
    if (!saved || !tx.Commit())
        KxMessageBox(m_pDatabase->LastError(), MB_OK | MB_ICONHAND);
}

void CVoucherTemplateLineDlg::OnFunctionWizard()
{
    // Lets the wizard start from the formula as typed and not as last stored.
    UpdateData(true);
    CFormulaVarList list;
    list.m_nSoft = 1;
    list.m_nNo = 0;
    if (!list.Load(*m_pDatabase))
        list.RemoveAll();
    CFunctionWizardDlg wizard(&list, this);
    wizard.m_strFormula = m_strFormula;
    if (wizard.DoModal() != IDOK)
        return;
    // The result goes into the edit for the formula now shown and reaches the record when the
    // formula kind changes or OK is pressed.
    m_strFormula = wizard.m_strFormula;
    UpdateData(false);
    // Changed variables are stored at once, apart from the line: cancelling the line editor
    // afterwards drops the formula but not the variables.
    if (!wizard.m_varList.IsEqual(list)) {
        CKxTransaction tx(m_pDatabase);
        bool saved = tx.IsActive() && wizard.m_varList.Save(*m_pDatabase);
        if (saved)
            CKxLogTask(1, 13, QStringLiteral("修改分录模板变量表"));
        if (!saved || !tx.Commit())
            KxMessageBox(m_pDatabase->LastError(), MB_OK | MB_ICONHAND);
    }
}

bool CVoucherTemplateLineDlg::CheckData()
{
    // The formula on screen exists in the buffer alone until now, so it has to be put back before
    // the formulas are checked and written.
    m_record.FML[m_nFormula] = m_strFormula;
    if (m_record.RN < 1)
        return FailAt(1019, QStringLiteral("分录序号应大于零，请重输!"));
    if (m_record.KNO.trimmed().isEmpty())
        return FailAt(1021, QStringLiteral("分录科目不能为空，请重输!"));
    if (m_template.lb == 0) {
        CCwPrj account(1);
        const QString unit = GetCurrentUnitCode();
        QString reason;
        // The answer 1 accepts the receiving account, 2 means that it has accounts below it, and
        // other values are reported as not found. A reason supplied by the call takes precedence
        // over the texts below.
        const int leaf = account.CheckLeafAccount(m_pDatabase, 1, &m_record.MNO, &unit, false, &reason);
        if (leaf != 1) {
            if (leaf == 2 && reason.isEmpty())
                reason = FormatString("科目：%s不是末级科目！", m_record.MNO);
            else if (reason.isEmpty())
                reason = FormatString("科目：%s不存在！", m_record.MNO);
            KxMessageBox(reason, MB_OK | MB_ICONHAND);
            if (QWidget* mno = GetDlgItem(1025))
                mno->setFocus();
            return false;
        }
    } else {
        // Fields that do not belong to the kind are emptied so that no leftover value is stored;
        // the formulas are treated likewise below.
        m_record.MNO.clear();
    }
    if (m_template.lb == 2) {
        // One of the three formulas is enough; blanks alone count as empty.
        if (m_record.FML[0].trimmed().isEmpty() && m_record.FML[1].trimmed().isEmpty()
            && m_record.FML[2].trimmed().isEmpty())
            return FailAt(1024, QStringLiteral("公式不能为空，请重输!"));
    } else {
        for (QString& f : m_record.FML)
            f.clear();
    }
    CLedgerBookContext ctx(m_pDatabase, 1);
    QString message;
    const bool written = m_bAdd ? ctx.InsertTransferLine(m_template.N, m_record, &message)
                                : ctx.UpdateTransferLine(m_template.N, m_old.RN, m_record, &message);
    if (!written) {
        CTransferTemplateLine other;
        // As in the template editor, an unchanged number would find the line itself, so a clash is
        // looked for when the line is new or renumbered.
        const bool taken = (m_bAdd || m_record.RN != m_old.RN) && ctx.LoadTransferLine(m_template.N, m_record.RN, other) > 0;
        if (taken)
            return FailAt(1019, QStringLiteral("此分录序号已存在，请重输!"));
        return FailAt(1019, message.isEmpty() ? m_pDatabase->LastError() : message);
    }
    CKxLogTask(1, 13, FormatString("%s分录行：%d", m_bAdd ? "增加" : "修改", m_record.RN));
    return true;
}

// ===== The month of generated vouchers ==========================================================

bool ChooseGenerationMonth(CKxDatabase* db, QString* date, QString* month)
{
    const COperatingEnvironment& env = GetAppEnvironment();
    const int year = env.m_nPY;
    // Held between 0 and 12, which keeps the loop below and the arithmetic on the choice within
    // the year.
    const int closed = qMin(12, qMax(0, env.m_nMM));
    QStringList choices;
    // The choices are the months after the closed ones and then the twelve of the next year. With
    // 12 closed months the first loop adds nothing and the list starts with next January.
    for (int m = closed + 1; m <= 12; ++m)
        choices.append(FormatString("%d年%02d月", year, m));
    for (int m = 1; m <= 12; ++m)
        choices.append(FormatString("%d年%02d月", year + 1, m));
    const int chosen = ChooseOption(choices, QStringLiteral("即将生成的凭证所在的月份"), QString(), 0);
    if (chosen < 0)
        return false;
    // Adding the closed months turns the position back into a month counted from January of the
    // first year. With 3 closed, choice 0 gives offset 3, April of this year, and choice 9 gives
    // offset 12, January of the next.
    const int offset = chosen + closed;
    const int y = offset < 12 ? year : year + 1;
    const int m = offset % 12 + 1;
    *month = QString::asprintf("%04d%02d", y, m);
    *date = CAccountingPeriods(db, 1).GetMonthDateByCode(*month, 1);
    // Where the book's periods give no date, the last calendar day is used: the first of the month
    // plus a month less a day, so February 2024 gives 20240229 and December needs no special case.
    if (date->isEmpty())
        *date = QDate(y, m, 1).addMonths(1).addDays(-1).toString(QStringLiteral("yyyyMMdd"));
    return true;
}

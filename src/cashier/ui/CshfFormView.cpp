/*
 * Shows the item tree and, for the item in m_strCode, its account links with a panel to edit them.
 * FillLinkList reads the links of that code and ends in UpdateLinkPanel, which fills the entry
 * fields and enables what the selection permits. Link edits are gathered from the panel or the
 * selected row, saved through CCshf::SaveItemLink and followed by a refill; item edits use the
 * record dialog and ReloadTree. The code is mirrored in entry 0 of the opener's parameters, which
 * must outlive the view unless DetachOpenParams is called first.
 */
#include "CshfFormView.h"

#include "AccountInputDlg.h"
#include "BusyWindow.h"
#include "Cshf.h"
#include "CshfDlg.h"
#include "CshfExchange.h"
#include "CwPrj.h"
#include "KxCommandEvent.h"
#include "KxDatabase.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxPrompt.h"
#include "KxTreeCtrl.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The asker is shared by all windows and empty until SetFileAsker is called; while it is empty,
// AskItemFile shows the real file dialogs.
CCshfFormView::FileAsker& FileAskerHook()
{
    static CCshfFormView::FileAsker asker;
    return asker;
}

const char* const kItemHelp = "这是现金流量项目。";

} // namespace

// ===== CCshfLinkList =======================================================================

CCshfLinkList::CCshfLinkList(CCshfFormView* view, QWidget* parent) : CKxListCtrl(parent), m_pView(view) {}

bool CCshfLinkList::IsCommandAllowed(int id) const
{
    switch (id) {
    case 57635: // cut
    case 57634: // copy
    case 57637: // paste
    case 43004:
    case 43005:
    case 43006:
        return false;
    case ID_KX_DELETE:
        return GetSelectedRows().size() == 1;
    default:
        return CKxListCtrl::IsCommandAllowed(id);
    }
}

void CCshfLinkList::OnDelete()
{
    // OnDeleteLink also requires button 1313 to be enabled, so the key deletes nothing that the
    // button could not.
    if (GetSelectedRows().size() == 1)
        m_pView->OnDeleteLink();
}

void CCshfLinkList::GetIconIds(QList<int>& ids) const
{
    // FillLinkList passes positions in this list to AddRow: 0 debit, 1 credit, 2 for a code
    // starting with 0, 3 for other codes without a side. Reordering the ids changes the icons of
    // the rows.
    ids = {515, 550, 605, 578};
}

// ===== CCshfFormView =======================================================================

CCshfFormView::CCshfFormView(CKxDatabase* db, QStringList* openParams, QWidget* parent)
    : CKxTabFormView(791, parent), m_pDatabase(db), m_pOpenParams(openParams ? openParams : &m_ownParams)
{
    // Entry 0 has to exist, because it is read here and assigned by index whenever the code
    // changes. An empty string there means that no item is selected.
    if (m_pOpenParams->isEmpty())
        m_pOpenParams->append(QString());
    m_strCode = m_pOpenParams->first();
    BuildForm();
}

CCshfFormView::~CCshfFormView() = default;

// After this call changes of the code no longer reach the opener. A second call, or one on a view
// made without parameters, does nothing.
void CCshfFormView::DetachOpenParams()
{
    if (m_pOpenParams == &m_ownParams)
        return;
    m_ownParams = *m_pOpenParams;
    m_pOpenParams = &m_ownParams;
}

void CCshfFormView::SetFileAsker(FileAsker asker)
{
    FileAskerHook() = std::move(asker);
}

void CCshfFormView::BuildForm()
{
    setWindowTitle(QStringLiteral("现金流量项目"));
    auto* outer = new QHBoxLayout(this);
    auto* treeSlot = new QWidget(this);
    KxSetControlId(treeSlot, 1401);
    treeSlot->setMinimumWidth(240);
    outer->addWidget(treeSlot, 2);

    auto* right = new QVBoxLayout;
    m_pLinks = new CCshfLinkList(this, this);
    KxSetControlId(m_pLinks, 1302);
    m_pLinks->setSelectionMode(QAbstractItemView::ExtendedSelection);
    right->addWidget(m_pLinks, 3);

    auto* entry = new QGridLayout;
    auto* sideLabel = new QLabel(QStringLiteral("科目方向："), this);
    KxSetControlId(sideLabel, 1308);
    m_pSide = new QComboBox(this);
    KxSetControlId(m_pSide, 1307);
    entry->addWidget(sideLabel, 0, 0);
    entry->addWidget(m_pSide, 0, 1);
    auto* accountLabel = new QLabel(QStringLiteral("科目代码："), this);
    KxSetControlId(accountLabel, 1309);
    auto* account = new CKxEdit(this);
    account->SetValueSpec(QStringLiteral("STRING 0123456789\\"), 255, -1);
    m_pAccount = account;
    KxSetControlId(m_pAccount, 1304);
    auto* pick = new QPushButton(QStringLiteral("…"), this);
    KxSetControlId(pick, 1314);
    pick->setAutoDefault(false);
    entry->addWidget(accountLabel, 1, 0);
    entry->addWidget(m_pAccount, 1, 1);
    entry->addWidget(pick, 1, 2);
    auto* nameLabel = new QLabel(QStringLiteral("科目名称："), this);
    KxSetControlId(nameLabel, 1310);
    m_pAccountName = new QLineEdit(this);
    m_pAccountName->setReadOnly(true);
    KxSetControlId(m_pAccountName, 1311);
    entry->addWidget(nameLabel, 2, 0);
    entry->addWidget(m_pAccountName, 2, 1, 1, 2);
    right->addLayout(entry);

    auto* buttons = new QHBoxLayout;
    // The lambda captures by reference and is used only within BuildForm; the connections keep
    // their own copies of the callbacks.
    const auto addButton = [&](int id, const QString& text, const std::function<void()>& run) {
        auto* b = new QPushButton(text, this);
        KxSetControlId(b, id);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, run);
        buttons->addWidget(b);
        return b;
    };
    // Adding and changing share one method; the flag decides whether the selected link is passed
    // along as the one to replace.
    addButton(1305, QStringLiteral("增加\n科目"), [this] { SaveEnteredLink(true); });
    addButton(1312, QStringLiteral("修改\n科目"), [this] { SaveEnteredLink(false); });
    addButton(1313, QStringLiteral("删除\n科目"), [this] { OnDeleteLink(); });
    addButton(1315, QStringLiteral("检测"), [this] { OnCheckLinks(); });
    addButton(1316, QStringLiteral("导出"), [this] { OnExportItems(); });
    addButton(1317, QStringLiteral("导入"), [this] { OnImportItems(); });
    right->addLayout(buttons);

    auto* help = new QPlainTextEdit(this);
    help->setReadOnly(true);
    KxSetControlId(help, 1306);
    help->setMaximumHeight(120);
    right->addWidget(help, 1);
    outer->addLayout(right, 3);

    connect(m_pLinks, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateLinkPanel(); });
    // The name follows every change of the account text, including the one UpdateLinkPanel makes
    // when a row is selected.
    connect(m_pAccount, &QLineEdit::textChanged, this, [this] {
        ResolveAccountInput(m_pDatabase, 1, m_pAccount, m_pAccountName, 0, nullptr);
    });
    connect(pick, &QPushButton::clicked, this, [this] {
        SelectAccountInput(m_pDatabase, 1, 1, true, m_pAccount, m_pAccountName, 0, nullptr);
    });
}

void CCshfFormView::InitPeriodControls()
{
    m_bInitializing = 1;
    CKxTabFormView::InitPeriodControls();
    m_pLinks->AddExtendedStyle(0x21);
    // The order of the entries is the value of a link's side: index 0 debit, 1 credit, 2 both.
    // They must be in place before FillLinkList, whose panel update selects index 2.
    m_pSide->clear();
    m_pSide->addItems({QStringLiteral("借方"), QStringLiteral("贷方"), QStringLiteral("双向")});
    FillLinkList();
    m_bInitializing = 0;
}

void CCshfFormView::CreateTableAndTree()
{
    auto* tree = new CKxTreeCtrl(this);
    SetTree(tree);
    tree->installEventFilter(this);
}

bool CCshfFormView::eventFilter(QObject* watched, QEvent* e)
{
    // Returning true consumes the key, so the tree does not act on it as well. Other keys go on to
    // the base class.
    if (watched == GetTree() && e->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(e)->key()) {
        case Qt::Key_Insert:
            AddItem();
            return true;
        case Qt::Key_F2:
            ModifyItem();
            return true;
        case Qt::Key_Delete:
            DeleteItem();
            return true;
        default:
            break;
        }
    }
    return CKxTabFormView::eventFilter(watched, e);
}

// The code is set before FillTree, which selects the item named by m_strCode after rebuilding.
void CCshfFormView::ReloadTree(const QString& code)
{
    m_strCode = code;
    (*m_pOpenParams)[0] = code;
    FillTree();
    FillLinkList();
}

void CCshfFormView::AddItem()
{
    CCshf record;
    // The new item goes under the current one; with no item selected the parent code is empty.
    record.ParentValue() = m_strCode;
    CCshfModifyDlg dlg(m_pDatabase, this);
    dlg.AttachTable(&record, 0, 1, 0, 0);
    if (dlg.DoModal() == IDOK && dlg.GetRecord())
        ReloadTree(dlg.GetRecord()->CodeValue());
}

void CCshfFormView::ModifyItem()
{
    if (m_strCode.isEmpty())
        return;
    // The record is read afresh by its key, and a result below 1 ends the method without a
    // message. It is declared before the dialog that gets its address, so it outlives the dialog.
    CCshf record;
    record.CodeValue() = m_strCode;
    if (record.SelectWhere(m_pDatabase, 0, nullptr, false, CKxTab::MATCH_KEY, nullptr, 0) < 1)
        return;
    CCshfModifyDlg dlg(m_pDatabase, this);
    dlg.AttachTable(&record, 0, 0, 0, 0);
    if (dlg.DoModal() == IDOK && dlg.GetRecord())
        ReloadTree(dlg.GetRecord()->CodeValue());
}

void CCshfFormView::DeleteItem()
{
    if (m_strCode.isEmpty())
        return;
    CCshf record;
    record.CodeValue() = m_strCode;
    if (record.SelectWhere(m_pDatabase, 0, nullptr, false, CKxTab::MATCH_KEY, nullptr, 0) < 1)
        return;
    const int done = record.DeleteItem(m_pDatabase, 0, true);
    // The deleted code can no longer be selected, so the tree is reloaded on its parent.
    if (done)
        ReloadTree(record.ParentValue());
}

// Builds the hierarchy from the codes alone: the parent of a code is the code without its last
// character. Sorting by KNO puts "1" before "11", so the parent is already in `placed` when its
// child arrives. Under "1", item "11" is labelled with just its own "1" and the name. A code whose
// parent is absent goes to the top level with its full code.
void CCshfFormView::FillTree()
{
    CKxTreeCtrl* tree = GetTree();
    if (!tree)
        return;
    tree->DeleteAllItems();
    CKxTabArray items;
    CCshf table;
    table.SelectRecords(m_pDatabase, 0, QString(), QStringLiteral("Order By KNO"), &items);
    QHash<QString, QTreeWidgetItem*> placed;
    for (const CKxTab& item : items) {
        const QString code = item.CodeValue();
        const QString parent = code.left(code.size() - 1);
        QTreeWidgetItem* under = placed.value(parent, nullptr);
        const QString own = under ? code.mid(parent.size()) : code;
        placed.insert(code, tree->InsertItem(own + u' ' + item.NameValue(), -1, under));
    }
    tree->expandAll();
    if (!m_strCode.isEmpty()) {
        QString code = m_strCode;
        tree->SelectCode(code, false);
    }
}

// Only the code and its mirror in the parameters change here; the link list keeps its old rows
// until FillLinkList runs.
void CCshfFormView::SetCurrentCode(const QString& code)
{
    m_strCode = code;
    (*m_pOpenParams)[0] = code;
}

// False also when there is no tree or no selection, which leaves the entry controls disabled.
bool CCshfFormView::SelectedIsLeaf() const
{
    const QList<QTreeWidgetItem*> selected = GetTree() ? GetTree()->selectedItems() : QList<QTreeWidgetItem*>();
    return !selected.isEmpty() && selected.first()->childCount() == 0;
}

// The side column exists only for cash-flow item codes and moves the account text from column 0 to
// column 1. Code that reads a row has to make the same test of m_strCode before choosing the
// column.
void CCshfFormView::SetUpLinkColumns()
{
    m_pLinks->DeleteAllRows();
    if (m_strCode.isEmpty()) {
        m_pLinks->SetColumns({}, {});
        return;
    }
    if (CCshf::IsCashFlowItemCode(m_strCode))
        m_pLinks->SetColumns({QStringLiteral("方向"), QStringLiteral("科目代码"), QStringLiteral("科目名称")}, {60, 120, 400});
    else
        m_pLinks->SetColumns({QStringLiteral("科目代码"), QStringLiteral("科目名称")}, {120, 400});
}

void CCshfFormView::FillLinkList()
{
    SetUpLinkColumns();
    if (!m_strCode.isEmpty()) {
        QList<CVoucherLine> links;
        CCshf::LoadItemLinksFor(m_pDatabase, m_strCode, links);
        const bool item = CCshf::IsCashFlowItemCode(m_strCode);
        for (const CVoucherLine& link : links) {
            QStringList aux;
            for (const QString& k : link.K)
                aux.append(k);
            // An account that cannot be loaded still gets its row, with an empty name, so the link
            // can be seen and deleted.
            CCwPrj account(1);
            const QString unit;
            const QString name = account.LoadByKey(m_pDatabase, 1, link.KNO, nullptr, CKxTab::MATCH_KEY, &unit, 0) > 0
                                     ? account.NameValue()
                                     : QString();
            // The text joins the account with its auxiliary codes and is later split again by
            // GetSelectedLink, so the row itself is the source of a link's key.
            const QString text = CCwPrj::MakeAccountText(link.KNO, aux);
            if (item)
                m_pLinks->AddRow({(link.F == 0 ? QStringLiteral("借") : QStringLiteral("贷")) + QStringLiteral("方"), text, name},
                                 link.F == 0 ? 0 : 1);
            else
                m_pLinks->AddRow({text, name}, m_strCode.startsWith(u'0') ? 2 : 3);
        }
    }
    // Runs for an empty code too, so that the entry fields are cleared and disabled.
    UpdateLinkPanel();
}

void CCshfFormView::UpdateLinkPanel()
{
    const QList<int> rows = m_pLinks->GetSelectedRows();
    const bool item = CCshf::IsCashFlowItemCode(m_strCode);
    {
        // Clearing is silent so that no account lookup runs for an empty text. The setText below
        // is not blocked, and its signal fills in the name of the selected row's account.
        const QSignalBlocker block(m_pAccount);
        m_pAccount->clear();
    }
    m_pAccountName->clear();
    // Without exactly one selected row the side stays at 2, both, which suits adding a link but is
    // refused when changing one.
    m_pSide->setCurrentIndex(2);
    if (rows.size() == 1) {
        const int row = rows.first();
        m_pAccount->setText(m_pLinks->GetItemText(row, item ? 1 : 0));
        if (item)
            m_pSide->setCurrentIndex(m_pLinks->GetItemText(row, 0).startsWith(QStringLiteral("借")) ? 0 : 1);
    }
    // Links are edited only at items without children. There adding is always open, while changing
    // and deleting also need exactly one selected row, and the side is offered only for cash-flow
    // item codes.
    const bool leaf = SelectedIsLeaf() && !m_strCode.isEmpty();
    const auto enable = [this](int id, bool on) {
        if (QWidget* w = GetDlgItem(id))
            w->setEnabled(on);
    };
    enable(1304, leaf);
    enable(1314, leaf);
    enable(1305, leaf);
    enable(1312, leaf && rows.size() == 1);
    enable(1313, leaf && rows.size() == 1);
    enable(1307, leaf && item);

    QString help;
    if (m_strCode.isEmpty())
        help = QStringLiteral("请在左边的树型列表框中选择具体的项目。");
    else if (m_strCode.startsWith(u'0'))
        help = QStringLiteral("请在右边指定核算现金和现金等价物的会计科目。") + QStringLiteral("如现金、银行存款、其他货币资金等科目。");
    else if (m_strCode == QLatin1String("1"))
        help = QString::fromUtf8(kItemHelp);
    else
        help = QString::fromUtf8(kItemHelp) + QStringLiteral("请在右边指定该项目对应的会计科目。\r\n")
               + QStringLiteral("    每一个会计科目只能对应一个现金流量项目；")
               + QStringLiteral("没有指定现金流量项目的会计科目不能在收款、付款凭证中使用；")
               + QStringLiteral("父科目指定了现金流量项目，子科目就不必指定，除非") + QStringLiteral("子科目属于另外一个现金流量项目。\r\n")
               + QStringLiteral("    生成现金流量表正表时，系统将扫描所有收款、付款凭证，")
               + QStringLiteral("将每一个非现金科目的发生额归集到对应的现金流量项目中。");
    if (auto* text = Item<QPlainTextEdit>(1306))
        text->setPlainText(QStringLiteral("    ") + help);
}

// Rebuilds the link from the texts of the selected row. Unless exactly one row is selected it
// returns false, with the link cleared and F at -1.
bool CCshfFormView::GetSelectedLink(CVoucherLine* link) const
{
    link->Clear();
    link->F = -1;
    const QList<int> rows = m_pLinks->GetSelectedRows();
    if (rows.size() != 1)
        return false;
    const bool item = CCshf::IsCashFlowItemCode(m_strCode);
    const int row = rows.first();
    if (item)
        link->F = m_pLinks->GetItemText(row, 0).startsWith(QStringLiteral("借")) ? 0 : 1;
    QStringList aux;
    CCwPrj::SplitAccountText(m_pLinks->GetItemText(row, item ? 1 : 0), &link->KNO, &aux);
    // value() gives an empty string past the end: with two auxiliary codes K[0] and K[1] are
    // filled and K[2] to K[4] are empty. Codes beyond the fifth are dropped.
    for (int i = 0; i < 5; ++i)
        link->K[i] = aux.value(i);
    // The row does not name its item, so the current code is taken; the buttons that use it are
    // enabled only at items without children.
    link->OPNO = m_strCode;
    return true;
}

void CCshfFormView::GetEnteredLink(CVoucherLine* link) const
{
    link->Clear();
    // The combo index is the side itself, so 2 can come back here and SaveEnteredLink must resolve
    // it. Codes without a side get -1.
    link->F = CCshf::IsCashFlowItemCode(m_strCode) ? m_pSide->currentIndex() : -1;
    QStringList aux;
    CCwPrj::SplitAccountText(m_pAccount->text().trimmed(), &link->KNO, &aux);
    for (int i = 0; i < 5; ++i)
        link->K[i] = aux.value(i);
    link->OPNO = m_strCode;
}

// Saves the panel as a new link or in place of the selected one. Adding with side 2 becomes one
// call with F = 0 and `both` set; changing with side 2 ends in the message, since a changed link
// must have one definite side. If the save fails, the list and the entry stay as they are.
void CCshfFormView::SaveEnteredLink(bool adding)
{
    if (!CCshf::CheckCashFlowRight())
        return;
    CVoucherLine link;
    GetEnteredLink(&link);
    bool both = false;
    if (adding && link.F == 2) {
        link.F = 0;
        both = true;
    }
    if (CCshf::IsCashFlowItemCode(link.OPNO) && link.F != 0 && link.F != 1) {
        KxError(QStringLiteral("未选择方向！"));
        m_pSide->setFocus();
        return;
    }
    CVoucherLine old;
    if (!adding && !GetSelectedLink(&old))
        return;
    if (!CCshf::SaveItemLink(m_pDatabase, link, adding ? nullptr : &old, nullptr, both))
        return;
    // After saving both sides the credit row is the one to be selected in the refilled list.
    if (both)
        link.F = 1;
    RefreshLinkList(link, false);
}

void CCshfFormView::OnDeleteLink()
{
    // The Delete key arrives here as well as the button, so the state of the button is tested for
    // both.
    if (!GetDlgItem(1313) || !GetDlgItem(1313)->isEnabled())
        return;
    if (!CCshf::CheckCashFlowRight())
        return;
    if (KxAskYesNoCancel(QStringLiteral("真的要删除此项目科目吗？")) != IDYES)
        return;
    CVoucherLine old;
    if (!GetSelectedLink(&old))
        return;
    // An empty new link together with an old one stands for deletion. The list is refilled only if
    // the save succeeds.
    if (CCshf::SaveItemLink(m_pDatabase, CVoucherLine(), &old))
        RefreshLinkList(old, true);
}

// Refills the list and picks a row to select: the old position after a deletion, or the saved link
// after adding or changing.
void CCshfFormView::RefreshLinkList(const CVoucherLine& link, bool keepPosition)
{
    // Taken before the refill, which removes the rows and with them the selection.
    const QList<int> before = m_pLinks->GetSelectedRows();
    FillLinkList();
    const int count = m_pLinks->GetRowCount();
    int row = -1;
    if (keepPosition) {
        // The position is held within the new list: deleting row 4 of five leaves four rows, and
        // min(4, 3) selects row 3. With nothing selected before, row 0 is taken.
        if (count > 0)
            row = before.isEmpty() ? 0 : qMin(before.first(), count - 1);
    } else {
        QStringList aux;
        for (const QString& k : link.K)
            aux.append(k);
        // The text is built the same way as in FillLinkList, so an equal string finds the row. If
        // none matches, no row is selected.
        const QString text = CCwPrj::MakeAccountText(link.KNO, aux);
        const bool item = CCshf::IsCashFlowItemCode(m_strCode);
        const QString side = (link.F == 0 ? QStringLiteral("借") : QStringLiteral("贷")) + QStringLiteral("方");
        for (int r = 0; r < count && row < 0; ++r) {
            if (item ? (m_pLinks->GetItemText(r, 0) == side && m_pLinks->GetItemText(r, 1) == text)
                     : m_pLinks->GetItemText(r, 0) == text)
                row = r;
        }
    }
    if (row >= 0)
        m_pLinks->SelectRow(row);
    m_pLinks->setFocus();
}

void CCshfFormView::OnCheckLinks()
{
    if (!CCshf::CheckCashFlowRight())
        return;
    bool passed = false;
    {
        // The inner block ends the busy window before the message appears.
        CBusyWindow busy;
        passed = CCshf::CheckLinkTable(m_pDatabase);
    }
    if (passed)
        KxInfo(QStringLiteral("现金流量表项目的科目定义完全正确！"));
    FillLinkList();
}

bool CCshfFormView::AskItemFile(bool open, QString* path)
{
    QSettings settings;
    QString start = settings.value(QStringLiteral("CashFlowPrg")).toString();
    if (start.isEmpty())
        start = QStringLiteral("现金流量项目.MDB");
    bool chosen = false;
    // The asker receives the suggested path and its result alone decides; with the real dialog an
    // empty path means that the user cancelled.
    if (FileAskerHook()) {
        *path = start;
        chosen = FileAskerHook()(open, path);
    } else {
        const QString filter = QStringLiteral("所有文档(*.*)");
        *path = open ? QFileDialog::getOpenFileName(this, QString(), start, filter)
                     : QFileDialog::getSaveFileName(this, QString(), start, filter);
        chosen = !path->isEmpty();
    }
    // Export and import share this setting, so each starts at the path last chosen by either.
    // Cancelling leaves it unchanged.
    if (chosen)
        settings.setValue(QStringLiteral("CashFlowPrg"), *path);
    return chosen;
}

void CCshfFormView::OnExportItems()
{
    if (!CCshf::CheckCashFlowRight())
        return;
    QString path;
    if (!AskItemFile(false, &path))
        return;
    QString message;
    bool ok = false;
    {
        CBusyWindow busy;
        ok = ExportCashFlowItems(m_pDatabase, path, &message);
    }
    if (ok)
        KxInfo(message);
    else if (!message.isEmpty())
        KxError(message);
}

void CCshfFormView::OnImportItems()
{
    if (!CCshf::CheckCashFlowRight())
        return;
    QString path;
    if (!AskItemFile(true, &path))
        return;
    QString message;
    const bool ok = ImportCashFlowItems(m_pDatabase, path, &message);
    if (ok) {
        KxInfo(message);
        // Kept in a local variable so that the item current before the import is selected again
        // even if rebuilding the tree changes m_strCode. The links are read last, for the code
        // then current.
        QString code = m_strCode;
        FillTree();
        if (GetTree() && !code.isEmpty())
            GetTree()->SelectCode(code, false);
        FillLinkList();
    } else if (!message.isEmpty()) {
        KxError(message);
    }
}

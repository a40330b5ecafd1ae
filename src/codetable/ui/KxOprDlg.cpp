/*
 * Shows the operators beside a tree of the selected operator's unit and function rights, and
 * writes check-box changes straight to the database. A new selection in the list runs
 * OnOperatorChanged, which makes COperatorRightsTree::Refill read the rights of the operator it
 * finds through m_pOperators. Refill numbers the tree items and records the codes behind those
 * numbers in m_moduleNumbers and m_moduleRights; OnItemCheckChanged turns an item's number back
 * into a right's code with them, so labels and lists must stay in step. The shared unit and
 * operator lists in KxTabState are reloaded when the dialog opens and when it closes.
 */
#include "KxOprDlg.h"

#include "KxCommandEvent.h"
#include "KxContext.h"
#include "KxDataType.h"
#include "KxDatabase.h"
#include "KxLayout.h"
#include "KxLogTask.h"
#include "KxMenus.h"
#include "KxOperaters.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxTabListCtrl.h"
#include "KxTabState.h"
#include "KxText.h"
#include "KxTransaction.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// One source serves all trees. As a function-local static it is constructed on first use, so it
// can be set at any point of the program's start.
std::function<int()>& ProductKindSource()
{
    static std::function<int()> source;
    return source;
}

// Serves both as the code whose record is protected and as the lowest code CheckAndSave accepts.
const QString kAdministrator = QStringLiteral("101");

} // namespace

// ===== COperatorRightsTree =================================================================

COperatorRightsTree::COperatorRightsTree(QWidget* parent) : CKxTreeCtrl(parent)
{
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // Refill sets check marks itself, and that raises the same signal as a click. Without the
        // m_nFilling test, filling the tree would write rights back to the database.
        if (!m_nFilling && column == 0)
            OnItemCheckChanged(item, GetItemCheck(item));
    });
}

void COperatorRightsTree::SetProductKindSource(std::function<int()> source)
{
    ProductKindSource() = std::move(source);
}

// Gives 0 as long as no source has been set. The value travels with copied rights, and PasteItems
// compares it with its own.
int COperatorRightsTree::ProductKind()
{
    return ProductKindSource() ? ProductKindSource()() : 0;
}

// Refill passes fixed image numbers such as 2, 4 and 5 beside those it looks up, so the six fixed
// ids keep their places at the front and module icons are appended behind them, without
// duplicates.
void COperatorRightsTree::GetIconIds(QList<int>& ids) const
{
    ids = {500, 501, 506, 519, 504, 538};
    for (CKxDataType* module : KxContext().GetModules()) {
        if (module->m_nResourceId && !ids.contains(module->m_nResourceId))
            ids.append(module->m_nResourceId);
        module->CollectItemIcons(ids);
    }
}

// Gives a code only when exactly one operator is selected. No list, no selection or several
// selected rows give an empty string, which the callers take as "nothing to show or write".
QString COperatorRightsTree::SelectedOperator() const
{
    if (!m_pOperators)
        return QString();
    const QStringList codes = m_pOperators->GetSelectedTexts();
    return codes.size() == 1 ? codes.first() : QString();
}

// Tells the user the reason itself, so a caller only has to back out when it gets false.
bool COperatorRightsTree::MayWriteRights() const
{
    // Rights are given only by the system administrator.
    QString reason;
    if (RequireRight(kAdministratorOnly, QString(), &reason))
        return true;
    KxMessageBox(reason, MB_OK | MB_ICONERROR);
    return false;
}

// Rebuilds the whole tree from the database in two groups, units and functions. Without a single
// selected operator or a database the tree stays empty.
void COperatorRightsTree::Refill()
{
    // Raised before the old items go and lowered on both ways out; if it stayed set, the user's
    // clicks would be ignored.
    m_nFilling = 1;
    DeleteAllItems();
    m_moduleNumbers.clear();
    m_moduleRights.clear();
    const QString op = SelectedOperator();
    CKxDatabase* db = GetDatabase();
    if (op.isEmpty() || !db) {
        m_nFilling = 0;
        return;
    }
    const CKxTabArray& units = KxTabState().Units();
    if (!units.IsEmpty()) {
        QStringList granted;
        // No rows means no restriction: the group and all units are then shown checked. As soon as
        // one unit is listed, the group is unchecked and just the listed units are checked.
        db->QueryStringColumns(QStringLiteral("Select Rtrim(CsNa) From SysCsTab Where Cs=4000 And CsN=1 And CsVal=?"),
                               QString(), {op}, &granted, 1);
        for (QString& g : granted)
            g = g.trimmed();
        QTreeWidgetItem* top = InsertItem(QString::fromUtf8("单位授权"), 2, nullptr);
        SetItemCheck(top, granted.isEmpty() ? 1 : 0);
        QList<QTreeWidgetItem*> stack;
        QStringList codes;
        // Builds the hierarchy from code prefixes, with `stack` and `codes` holding the path to
        // the current unit. This relies on a parent coming directly before its subunits. With 01,
        // 0101, 02 the second goes under the first, since "0101" starts with "01"; "02" matches
        // neither, so both are popped and it goes under the group item.
        for (int i = 0; i < units.GetSize(); ++i) {
            const CKxTab& u = units[i];
            const QString code = u.CodeValue();
            while (!stack.isEmpty() && !code.startsWith(codes.last()))
                stack.removeLast(), codes.removeLast();
            const bool hasSubs = i + 1 < units.GetSize() && units[i + 1].CodeValue().startsWith(code);
            // The label carries just the part of the code its parent lacks, "01" for 0101 under
            // 01. OnItemCheckChanged joins these parts along the path to get the full code back.
            const QString own = code.mid(codes.isEmpty() ? 0 : codes.last().size());
            const QString shortName = u.TextValue(u.FindColumn(QStringLiteral("JA")));
            QTreeWidgetItem* item = InsertItem(own + QStringLiteral(" ") + shortName, hasSubs ? 0 : 3,
                                               stack.isEmpty() ? top : stack.last());
            SetItemCheck(item, granted.isEmpty() || granted.contains(code) ? 1 : 0);
            stack.append(item);
            codes.append(code);
        }
    }
    QStringList held;
    db->QueryStringColumns(QStringLiteral("Select Rtrim(PWR) From PWR Where OPNO=?"), QString(), {op}, &held, 1);
    for (QString& h : held)
        h = h.trimmed();
    QTreeWidgetItem* rights = InsertItem(QString::fromUtf8("功能权限"), 4, nullptr);
    SetItemCheck(rights, 0);
    int p = 0;
    QTreeWidgetItem* firstModule = nullptr;
    for (CKxDataType* module : KxContext().GetModules()) {
        if (!module->m_bEnabled)
            continue;
        // Counts enabled modules only, so the number in a label minus one is the module's index in
        // m_moduleNumbers and m_moduleRights.
        ++p;
        // The module's type as at least two digits, 3 giving "03". Stored rights begin with it,
        // while the label shows the running number `p`, which can differ.
        const QString number = QStringLiteral("%1").arg(module->m_nType, 2, 10, QLatin1Char('0'));
        // The module's own icon; the rights icon when it has none.
        const int image = module->m_nResourceId ? GetImageIndex(module->m_nResourceId) : -1;
        QTreeWidgetItem* item = InsertItem(
            QStringLiteral("%1 %2").arg(QStringLiteral("%1").arg(p, 2, 10, QLatin1Char('0')), module->m_strName),
            image >= 0 ? image : 4, rights);
        SetItemCheck(item, 0);
        if (!firstModule)
            firstModule = item;
        m_moduleNumbers.append(number);
        QStringList codes, names;
        module->GetFunctionRights(codes, names);
        QStringList own;
        for (int r = 0; r < codes.size(); ++r) {
            const QString two = codes[r].right(2);
            own.append(two);
            QTreeWidgetItem* right =
                InsertItem(QStringLiteral("%1 %2").arg(QStringLiteral("%1").arg(r + 1, 2, 10, QLatin1Char('0')), names.value(r)),
                           5, item);
            SetItemCheck(right, held.contains(number + two) ? 1 : 0);
        }
        // Appended even when the module has no rights, to keep both lists the same length. The
        // position in the joined text is the number in the label: with "01-02-05" the item
        // numbered 03 stands for "05".
        m_moduleRights.append(own.join(QLatin1Char('-')));
    }
    rights->setExpanded(true);
    if (firstModule)
        firstModule->setExpanded(true);
    m_nFilling = 0;
}

// Finds out from the item's path which right was meant, writes it, and then reloads the tree
// whatever the outcome, so that the check marks show what the database holds. A refused or failed
// change is undone on screen in this way.
void COperatorRightsTree::OnItemCheckChanged(QTreeWidgetItem* item, int state)
{
    const QString op = SelectedOperator();
    if (op.isEmpty())
        return;
    // The items are rebuilt once the check box's own signal is over.
    const auto refillLater = [this] { QMetaObject::invokeMethod(this, [this] { Refill(); }, Qt::QueuedConnection); };
    if (!MayWriteRights()) {
        refillLater();
        return;
    }
    // Collects the path from the group item down to the changed one. The group is taken off, and
    // the leading numbers of the rest are joined: a right "03 ..." in a module "02 ..." gives the
    // key "0203".
    QList<QTreeWidgetItem*> chain;
    for (QTreeWidgetItem* i = item; i; i = i->parent())
        chain.prepend(i);
    QTreeWidgetItem* top = chain.takeFirst();
    QString key;
    for (QTreeWidgetItem* i : chain)
        key += CutAtBlank(i->text(0));
    CKxDatabase* db = GetDatabase();
    bool written = false;
    // The group is recognised by the start of its label, so the text set in Refill and this one
    // must be changed together.
    if (top->text(0).startsWith(QString::fromUtf8("单位"))) {
        // The group item passes an empty unit code; a single unit passes the code joined from its
        // path.
        if (item == top)
            written = state ? SetUnitRights(0, 1, op, QString(), db) : SetUnitRights(2, 0, op, QString(), db);
        else
            written = SetUnitRights(2, state, op, key, db);
    } else {
        QString code;
        // Two digits mean a whole module, four a right in it; the functions group itself has an
        // empty key and leaves `code` empty. For "0203" m is 1 and r is 3: with "04" as the second
        // module's number and "01-02-05" as its rights, the code is "0405". Labels count from 1,
        // the list and section() from 0, hence the subtractions.
        if (key.size() == 2) {
            code = m_moduleNumbers.value(key.toInt() - 1);
        } else if (key.size() == 4) {
            const int m = key.left(2).toInt() - 1;
            const int r = key.mid(2).toInt();
            code = m_moduleNumbers.value(m) + m_moduleRights.value(m).section(QLatin1Char('-'), r - 1, r - 1);
        }
        // mid(3) drops the two digits and the blank in front of the name.
        written = SetFunctionRights(state != 0, op, code, item->text(0).mid(3), db);
    }
    if (!written)
        KxMessageBox(QString::fromUtf8("保存操作员权限失败！"), MB_OK | MB_ICONHAND);
    refillLater();
}

// Takes out the entries that stand before the copy command; copy and what follows it stay.
void COperatorRightsTree::AddContextMenuItems(QMenu* menu)
{
    const QList<QAction*> actions = menu->actions();
    for (QAction* a : actions) {
        if (KxActionId(a) == ID_EDIT_COPY)
            break;
        menu->removeAction(a);
    }
}

// Copy and paste need one selected operator. The items mirror fixed units and functions, so
// creating, modifying, deleting and cutting them is refused.
bool COperatorRightsTree::CheckCommand(int id) const
{
    switch (id) {
    case ID_EDIT_COPY:
    case ID_EDIT_PASTE:
        return !SelectedOperator().isEmpty();
    case ID_KX_NEW:
    case ID_KX_MODIFY:
    case ID_KX_DELETE:
    case ID_EDIT_CUT:
        return false;
    default:
        return true;
    }
}

// Copies a reference, not the rights: the product kind and the operator's code. PasteItems reads
// the rights when it runs, so changes made after the copying are included.
QStringList COperatorRightsTree::CollectCopyItems() const
{
    const QString op = SelectedOperator();
    if (op.isEmpty())
        return {};
    return {QString::number(ProductKind()), op};
}

// Replaces the function rights of the selected operator by those of the copied one, read from
// `source` or, when that is null, from this tree's own database. Unit rights are not touched. Rows
// that are not exactly a product kind and an operator code are ignored.
void COperatorRightsTree::PasteItems(const QStringList& rows, bool, bool, CKxDatabase* source)
{
    const QString op = SelectedOperator();
    if (op.isEmpty() || rows.size() != 2)
        return;
    if (rows.first() != QString::number(ProductKind())) {
        KxMessageBox(QString::fromUtf8("不是同种类型软件，不能粘贴功能权限！"), MB_OK | MB_ICONHAND);
        return;
    }
    if (!MayWriteRights())
        return;
    CKxDatabase* db = GetDatabase();
    CKxDatabase* from = source ? source : db;
    QStringList rights;
    // What could not be read is not "no rights": the operator keeps his own then.
    bool ok = false;
    from->QueryStringColumns(QStringLiteral("Select Rtrim(PWR) From PWR Where OPNO=?"), QString(), {rows.at(1)},
                             &rights, 1, &ok);
    if (ok) {
        // The deletion and the insertions belong to one transaction, and the first failure stops
        // the loop. Commit is reached only when all of them succeeded.
        CKxTransaction tx(db);
        ok = tx.IsActive() && db->Execute(QStringLiteral("Delete From PWR Where OPNO=?"), QString(), {op});
        for (int i = 0; ok && i < rights.size(); ++i)
            ok = db->Execute(QStringLiteral("Insert Into PWR(OPNO,PWR) Values(?,?)"), QString(),
                             {op, rights.at(i).trimmed()});
        ok = ok && tx.Commit();
    }
    if (!ok) {
        KxMessageBox(QString::fromUtf8("粘贴功能权限失败！"), MB_OK | MB_ICONHAND);
        return;
    }
    // This record is never saved; it is filled to get the code and name text for the log entry.
    CKxOperaters target;
    target.CodeValue() = op;
    target.NameValue() = GetOperatorName(op);
    CKxLogTask(0, 10, QString::fromUtf8("从%1中操作员的功能权限%2给%3")
                          .arg(from->GetDatabaseName(), rows.at(1), target.GetCodeNameText()));
    Refill();
}

// ===== CKxOprModifyDlg =====================================================================

CKxOprModifyDlg::CKxOprModifyDlg(CKxDatabase* db, QWidget* parent) : CKxTabModifyDlg(711, db, parent)
{
    BuildStandardTemplate();
    if (auto* name = GetDlgItem(1407)) {
        // The template's name label has no id of its own here, so it is found through the edit it
        // is the buddy of.
        for (QLabel* label : findChildren<QLabel*>()) {
            if (label->buddy() == name)
                label->setText(QString::fromUtf8("&M.姓名："));
        }
    }
}

bool CKxOprModifyDlg::OnInitDialog()
{
    return CKxTabModifyDlg::OnInitDialog();
}

bool CKxOprModifyDlg::InitForRecord()
{
    if (!CKxTabModifyDlg::InitForRecord())
        return false;
    // The administrator's code cannot change.
    if (QWidget* code = GetDlgItem(1406))
        code->setEnabled(!(m_nMode == 0 && m_pRecord->CodeValue() == kAdministrator));
    return true;
}

bool CKxOprModifyDlg::CheckAndSave()
{
    CKxTab& rec = *m_pRecord;
    QString code = rec.CodeValue().trimmed();
    // Compares the texts byte by byte, not as numbers. An empty code and "100" are refused, "101"
    // is accepted.
    if (code.toUtf8() < kAdministrator.toUtf8())
        return FailAt(1406, QString::fromUtf8("操作员代码应该不小于101！"));
    // Must come before the base class saves: a record saved in mode 1 then starts without a
    // password, whatever it held before.
    if (m_nMode == 1) {
        if (auto* op = dynamic_cast<CKxOperaters*>(&rec))
            op->PasswordValue().clear();
    }
    if (!CKxTabModifyDlg::CheckAndSave())
        return false;
    // When the administrator renames himself, the running session takes over the new name, but
    // only after the save has succeeded.
    if (rec.CodeValue() == kAdministrator && KxContext().GetOperatorCode() == kAdministrator)
        KxContext().SetOperator(kAdministrator, rec.NameValue());
    return true;
}

// ===== CKxOprDlg ===========================================================================

namespace {

const CKxOperaters& OperatorClass()
{
    static const CKxOperaters cls;
    return cls;
}

} // namespace

// Lays out the operator list's area on the left and the two rights trees, which share one place,
// on the right. The trees get no data yet; OnInitDialog connects them to the list and the
// database.
CKxOprDlg::CKxOprDlg(int selectMode, CKxDatabase* db)
    : CKxTabDlg(selectMode, 710, db, 0, nullptr, &OperatorClass())
{
    setWindowTitle(QString::fromUtf8("操作员及其操作权限表"));
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("kxViewArea"));
    auto* areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    area->setMinimumSize(220, 300);
    auto* right = new QVBoxLayout;
    auto* pages = new QTabBar(this);
    KxSetControlId(pages, 1045);
    m_pRights = new COperatorRightsTree(this);
    KxSetControlId(m_pRights, 1046);
    m_pMenus = new CKxTreeCtrl(this);
    KxSetControlId(m_pMenus, 1047);
    right->addWidget(pages);
    right->addWidget(m_pRights, 1);
    right->addWidget(m_pMenus, 1);
    auto* buttons = new QHBoxLayout;
    const auto addButton = [&](int id, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        KxSetControlId(b, id);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    };
    addButton(1408, "&A.新增");
    addButton(1409, "&M.修改");
    addButton(1410, "&D.删除");
    buttons->addStretch(1);
    addButton(IDCANCEL, "&X.取消");
    auto* columns = new QHBoxLayout;
    columns->addWidget(area, 2);
    columns->addLayout(right, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(buttons);
    resize(620, 420);

    // As the views work with this record dialog, it is set before they are created.
    m_tabs.m_pRecordDlg = new CKxOprModifyDlg(m_pDatabase, nullptr);
    m_tabs.m_nVariant = 0;
    m_tabs.CreateViews();
}

CKxOprDlg::~CKxOprDlg() = default;

void CKxOprDlg::ReloadLists()
{
    CKxDw().SelectRecords(m_pDatabase, 0, QString(), QString(), &KxTabState().Units());
    CKxOperaters().SelectRecords(m_pDatabase, 0, QString(), QString(), &KxTabState().Operators());
}

// Prepares the pages, the shared lists and the trees before the base class initialises, and fills
// the rights tree last, when the operator list is ready.
bool CKxOprDlg::OnInitDialog()
{
    auto* pages = Item<QTabBar>(1045);
    pages->addTab(QString::fromUtf8("功能权限"));
    pages->addTab(QString::fromUtf8("菜单权限"));
    // Set before the signal is connected, so the page is shown once, by the direct call below.
    pages->setCurrentIndex(m_nRightsPage);
    connect(pages, &QTabBar::currentChanged, this, [this](int page) { ShowRightsPage(page); });
    ShowRightsPage(m_nRightsPage);
    // The units have to be loaded before the rights tree is filled, because Refill builds its unit
    // group from KxTabState.
    ReloadLists();
    m_pRights->m_pDatabase = m_pDatabase;
    m_pRights->m_pOperators = GetList();
    m_pRights->Prepare();
    m_pMenus->Prepare();
    CKxTabDlg::OnInitDialog();
    // Connected after the base initialisation; the direct call to OnOperatorChanged below covers
    // the selection that exists by then.
    connect(GetList(), &QTreeWidget::itemSelectionChanged, this, [this] { OnOperatorChanged(); });
    GetList()->setSelectionMode(QAbstractItemView::SingleSelection);
    OnOperatorChanged();
    setWindowTitle(QString::fromUtf8("操作员及其权限"));
    return true;
}

// Keeps the page number in m_nRightsPage and shows one tree while hiding the other; the visible
// one gets the focus.
void CKxOprDlg::ShowRightsPage(int page)
{
    m_nRightsPage = page;
    ShowControl(m_pRights, page == 0 ? SW_SHOW : SW_HIDE);
    ShowControl(m_pMenus, page == 1 ? SW_SHOW : SW_HIDE);
    (page == 0 ? static_cast<QWidget*>(m_pRights) : m_pMenus)->setFocus();
}

// Also runs when the selection becomes empty: the tree is then cleared and m_strMenuOperator
// becomes an empty string.
void CKxOprDlg::OnOperatorChanged()
{
    m_pRights->Refill();
    m_strMenuOperator = m_pRights->SelectedOperator();
}

void CKxOprDlg::done(int result)
{
    // The rest of the program sees the changes made here.
    ReloadLists();
    CKxTabDlg::done(result);
}

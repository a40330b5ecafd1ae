/*
 * Shows the kinds of accounting link on the left and the links of the chosen kind on the right,
 * where they can be set or deleted. The view's m_linkSet is the shared state: combo boxes and link
 * list write the chosen codes into it, and the commands of both lists read it. A new kind or unit
 * leads to RebuildLinkPanel, which spreads the used elements over three combo boxes and the list.
 * Changes to links run under the "TOZW" lock, after which the kind list is reloaded and its row
 * selected again. The frame creates the view through the maker registered for the document's
 * template number.
 */
#include "ToZwView.h"

#include "BusyWindow.h"
#include "CwPrj.h"
#include "KxCommandEvent.h"
#include "KxTemplateMakers.h"
#include "KxDatabase.h"
#include "KxDocTemplate.h"
#include "KxLayout.h"
#include "KxLogTask.h"
#include "KxMenus.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxTabArray.h"
#include "KxTabPickCtrl.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"
#include "ToZwLinkDlg.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QSplitter>
#include <QVBoxLayout>

#include <memory>

namespace {

// The records of element `index` of the definition, in the table's order; those of an element
// that depends on another only under the code chosen there.
int ToZwLoadElementRecords(CKxDatabase* db, CToZwLinkSet& set, int index, CKxTabArray& records)
{
    const CToZwElement& e = set.elements[index];
    if (!e.itemClass)
        return 0;
    const std::unique_ptr<CKxTab> tab(e.itemClass->CreateObject());
    const QString unit = GetCurrentUnitCode();
    if (tab->IsUnitRestricted())
        tab->UnitValue() = unit;
    CKxTabArray all;
    tab->LoadByKey(db, e.tableParameter, QString(), &all, CKxTab::MATCH_BRANCH, &unit, 0);
    // Filtering needs a valid master, a column to compare and a code chosen in the master; with no
    // code chosen there, all records are kept.
    const bool filtered = e.master >= 0 && e.master < 4 && e.masterColumn >= 0 && !set.link.KNO[e.master].isEmpty();
    for (int i = 0; i < all.GetSize(); ++i) {
        // The column is the remainder, so 1005 reads column 5. The match is by prefix: a master
        // code "01" also keeps records under "0102".
        if (filtered && !all[i].TextValue(e.masterColumn % 1000).startsWith(set.link.KNO[e.master]))
            continue;
        records.Add(all[i]);
    }
    return records.GetSize();
}

// Compares the codes exactly, empty ones included, so a link with an extra code filled in does not
// match a selection without it.
bool ToZwSameKeyBut(const CToZwLink& a, const CToZwLink& b, int except)
{
    for (int i = 0; i < 4; ++i) {
        if (i != except && a.KNO[i] != b.KNO[i])
            return false;
    }
    return true;
}

QString ToZwAccountText(const CToZwLink& link)
{
    QStringList aux;
    for (const QString& z : link.Z)
        aux.append(z);
    return CCwPrj::MakeAccountText(link.ZNO, aux);
}

} // namespace

// ===== Document ===================================================================================

CToZwDoc::CToZwDoc()
{
    // CToZwChildFrm finds the view maker by this number.
    m_nTemplate = 832;
}

CToZwDoc::~CToZwDoc()
{
    if (m_pView)
        m_pView->DetachDocument();
}

// Only keeps the texts; InitPeriodControls reads them once the view exists, as the kind's row
// followed by the four element codes.
bool CToZwDoc::OpenWithParameters(const QStringList& parameters)
{
    m_openTexts = parameters;
    return true;
}

// The base class goes first, so that the texts and removals set here have the last word.
void CToZwDoc::GetCommandText(int command, bool& remove, QString& text)
{
    CVrkDoc::GetCommandText(command, remove, text);
    switch (command) {
    case 57601: remove = false; text = QStringLiteral("设置连接"); break;
    case 43007: remove = false; text = QStringLiteral("删除连接"); break;
    case 43029: remove = false; text = QStringLiteral("生成复式账年初余额"); break;
    case 57609: case ID_EDIT_COPY: case ID_EDIT_CUT: case ID_EDIT_PASTE: case 57643: case 57644: case 57600:
    case 43030:
        remove = true;
        break;
    default: break;
    }
}

void CToZwDoc::SaveOpenMode()
{
    SetUnit(GetCurrentUnitCode());
    if (m_pView) {
        // Five entries in a fixed order: row 2 with codes "A" and "B" in the first two elements is
        // stored as "2", "A", "B", "", "". InitPeriodControls discards a list of any other length.
        while (m_openTexts.size() < 5)
            m_openTexts.append(QString());
        m_openTexts[0] = QString::number(m_pView->m_pKindList->GetSelectedIndex());
        for (int i = 0; i < 4; ++i)
            m_openTexts[1 + i] = m_pView->m_linkSet.link.KNO[i];
        // Also left on the template, from which a later document opened without parameters takes
        // its start.
        if (m_pTemplate)
            m_pTemplate->m_openModes = m_openTexts;
    }
    CVrkDoc::SaveOpenMode();
}

// ===== Kind list ==================================================================================

CToZwKindList::CToZwKindList(CToZwView* view, QWidget* parent) : CKxListCtrl(parent), m_pView(view)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void CToZwKindList::SetupColumns()
{
    SetColumns({QStringLiteral("连接名"), QStringLiteral("连接状态")}, {200, 240});
}

void CToZwKindList::GetIconIds(QList<int>& ids) const
{
    ids << 128;
}

void CToZwKindList::LoadRows()
{
    // Refilling is no choice of the user: the panel keeps its kind and codes.
    const QSignalBlocker quiet(this);
    DeleteAllRows();
    // One row per entry of m_kinds in the same order: RebuildLinkPanel uses the row number as
    // index into m_kinds, so skipping or sorting rows here would open the wrong kind.
    for (const int kind : std::as_const(m_pView->m_kinds)) {
        CToZwLinkSet set = m_pView->GetLinkSet(kind);
        set.LoadElementUsage(m_pDatabase);
        AddRow({set.name, set.GetCaption(m_pDatabase)}, 0);
    }
}

void CToZwKindList::AddContextMenuItems(QMenu* menu)
{
    if (QAction* a = KxFindMenuItem(menu, ID_KX_MODIFY))
        a->setText(QStringLiteral("设置(&M)\tCtrl+M"));
    for (const int id : {int(ID_KX_NEW), int(ID_KX_OPEN), int(ID_EDIT_CUT), int(ID_EDIT_COPY), int(ID_EDIT_PASTE)})
        KxRemoveMenuItem(menu, id);
    // The same condition as in IsCommandAllowed; the two have to change together, or the menu
    // would offer a command that stays disabled.
    const CToZwLinkSet& set = m_pView->m_linkSet;
    if (set.propertyPosition == 0 && set.propertyValue != 0)
        KxInsertMenuItem(menu, ID_KX_DELETE, 43029, QStringLiteral("生成复式账年初余额"));
}

// Besides the module right, a command on links needs exactly one selected kind, because it works
// on the view's single m_linkSet.
bool CToZwKindList::IsCommandAllowed(int id) const
{
    switch (id) {
    case ID_KX_NEW: case ID_EDIT_CUT: case ID_EDIT_COPY: case ID_EDIT_PASTE:
        return false;
    case ID_KX_OPEN: case ID_KX_MODIFY: case ID_KX_DELETE: case 43029: {
        const CToZwLinkSet& set = m_pView->m_linkSet;
        if (id == 43029 && (set.propertyPosition != 0 || set.propertyValue == 0))
            return false;
        return GetSelectedRows().size() == 1 && HasModuleRight(set.module, set.rightCode);
    }
    default:
        return true;
    }
}

bool CToZwKindList::OnCommand(int id)
{
    // The command counts as handled even when it is disabled, so it does not go on to the base
    // class.
    if (id == 43029) {
        if (IsCommandEnabled(id))
            OnGenerateYearBeginBalances();
        return true;
    }
    return CKxListCtrl::OnCommand(id);
}

// The row is noted before the dialog because LoadRows deletes all rows. The dialog receives the
// codes now chosen in the panel, several list codes included, and SelectKindRow then rebuilds the
// panel with the new accounts.
void CToZwKindList::OnSetLink()
{
    const int row = GetSelectedIndex();
    if (row < 0)
        return;
    CToZwLinkDlg dlg(m_pDatabase, m_pView->m_linkSet, this);
    if (dlg.DoModal() != IDOK)
        return;
    LoadRows();
    setFocus();
    m_pView->SelectKindRow(row);
}

// Removes the links of the whole kind, not just those of the codes chosen in the panel. The links
// are collected before the question, so a kind without links ends silently.
void CToZwKindList::OnDeleteLinks()
{
    const int row = GetSelectedIndex();
    if (row < 0)
        return;
    CToZwLinkSet work;
    m_pView->GetCurrentLinkSet(work);
    // With the codes cleared, the search is not tied to the combination chosen in the panel.
    for (QString& k : work.link.KNO)
        k.clear();
    QList<CToZwLink> links;
    bool ok = true;
    CToZwLink reader;
    if (reader.Find(m_pDatabase, work.LB, 1, work.link.HDO, work.link.KNO, &links, &ok) <= 0) {
        if (!ok)
            KxMessageBox(m_pDatabase->LastError(), MB_OK | MB_ICONHAND);
        return;
    }
    if (KxMessageBox(QStringLiteral("真的要删除被选择会计连接吗？"), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    CBusyWindow busy;
    // An empty account is what makes SaveLink remove a link instead of storing one.
    work.link.ZNO.clear();
    for (QString& z : work.link.Z)
        z.clear();
    if (!m_pDatabase->LockExclusiveWrite(QStringLiteral("TOZW"), FormatString("删除%s的会计连接", work.name)))
        return;
    QString message;
    // The transaction lives in the block below, so it is over, committed or not, before the write
    // lock is released.
    bool saved = true;
    {
        // Every link of the kind goes, or none does.
        CKxTransaction tx(m_pDatabase);
        saved = tx.IsActive();
        if (!saved)
            message = m_pDatabase->LastError();
        // The first link that fails ends the loop with its message kept, and the commit below is
        // then skipped.
        for (int i = 0; saved && i < links.size(); ++i) {
            // Each link is saved from a fresh copy with its own codes and its own unit, which may
            // differ from the current unit.
            CToZwLinkSet one(work);
            for (int k = 0; k < 4; ++k)
                one.link.KNO[k] = links.at(i).KNO[k];
            one.link.HDO = links.at(i).HDO;
            saved = one.SaveLink(m_pDatabase, &message) != 0;
        }
        if (saved) {
            saved = tx.Commit();
            if (!saved)
                message = m_pDatabase->LastError();
        }
    }
    m_pDatabase->UnlockExclusiveWrite();
    busy.Hide();
    if (saved) {
        LoadRows();
        m_pView->SelectKindRow(row);
    } else if (!message.isEmpty()) {
        KxMessageBox(message, MB_OK | MB_ICONHAND);
    }
    setFocus();
}

// Writes opening balances for the accounts linked to the selected kind. The right is checked again
// here, after the question and before the lock, and the outcome is logged only once the
// transaction is committed.
void CToZwKindList::OnGenerateYearBeginBalances()
{
    if (GetSelectedIndex() < 0)
        return;
    CToZwLinkSet& set = m_pView->m_linkSet;
    if (KxMessageBox(FormatString("真的要由本模块生成会计连接“%s”所指定的复式账会计科目的余额吗？", set.name),
                     MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    QString message;
    if (!set.rightCode.isEmpty() && !RequireRight(set.module, set.rightCode, &message)) {
        KxMessageBox(message, MB_OK | MB_ICONHAND);
        return;
    }
    CBusyWindow busy;
    // The balances of all the kind's accounts are written together, with nobody else writing links.
    if (!m_pDatabase->LockExclusiveWrite(QStringLiteral("TOZW"), QStringLiteral("生成复式账年初余额")))
        return;
    bool done = false;
    {
        CKxTransaction tx(m_pDatabase);
        // A copy, so the refresh cannot disturb the codes chosen in the panel.
        CToZwLinkSet work(set);
        // Each step runs only if the one before it succeeded, so a failed refresh is never
        // committed.
        done = tx.IsActive() && work.RefreshAllYearBeginBalances(m_pDatabase) && tx.Commit();
        // Read while the transaction is still open, before ending it can put another error in its
        // place.
        if (!done)
            message = m_pDatabase->LastError();
    }
    m_pDatabase->UnlockExclusiveWrite();
    busy.Hide();
    if (!done) {
        KxMessageBox(message.isEmpty() ? QStringLiteral("生成年初余额失败！") : message, MB_OK | MB_ICONHAND);
        return;
    }
    CKxLogTask(set.module, set.logItem, QStringLiteral("生成复式账年初余额：") + set.name);
    KxMessageBox(QStringLiteral("生成完毕！"), MB_OK | MB_ICONINFORMATION);
}

// ===== Link list ==================================================================================

CToZwLinkList::CToZwLinkList(CToZwView* view, QWidget* parent) : CKxListCtrl(parent), m_pView(view)
{
    // Several rows may be chosen; their codes are joined into one selection by
    // OnLinkSelectionChanged.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void CToZwLinkList::GetIconIds(QList<int>& ids) const
{
    // LoadRows gives its rows image 1 for a leaf unit and 0 otherwise, so the order of these two
    // ids counts.
    ids << 500 << 508;
}

// The first heading is the name of the kind's last used element, so the columns are made anew at
// each load. A kind with no such element leaves the list without columns.
void CToZwLinkList::SetupColumns()
{
    DeleteAllRows();
    setColumnCount(0);
    const int e = m_pView->m_elementAt[3];
    if (e < 0)
        return;
    SetColumns({m_pView->m_linkSet.elements[e].name, QStringLiteral("会计科目")}, {200, 240});
}

namespace {

// The link list's rows: each record with its link, the texts made when a row is drawn or read.
class CToZwLinkRows final : public IKxListRows
{
public:
    // Holds indexes into records and links instead of copies, so neither array may be reordered or
    // shortened once the rows are built.
    struct CRow
    {
        int record;
        int link; // -1: not linked
    };
    CKxTabArray records;
    QList<CToZwLink> links;
    // The key is account, newline, unit. The separator keeps "1" with "23" apart from "12" with
    // "3", and LoadRows must build the key in the same way.
    QHash<QString, QString> accountNames; // account and unit -> name
    std::vector<CRow> rows;

    int RowCount() const override { return int(rows.size()); }
    // Other code reads these texts back: the code in column 0 is cut at the first blank to learn
    // what is selected, and an empty column 1 tells OnDeleteLinks that a row has no link.
    QString RowText(int row, int column) const override
    {
        if (row < 0 || row >= RowCount())
            return QString();
        const CRow& r = rows[size_t(row)];
        if (column == 0) {
            const CKxTab& record = records[r.record];
            return record.CodeValue() + u' ' + record.NameValue();
        }
        if (column != 1 || r.link < 0)
            return QString();
        const CToZwLink& l = links.at(r.link);
        QString account = ToZwAccountText(l);
        const QString name = accountNames.value(l.ZNO + u'\n' + l.HDO);
        if (!name.isEmpty())
            account += u' ' + name;
        return account;
    }
};

} // namespace

void CToZwLinkList::LoadRows()
{
    // Filling must not look like a choice of the user: OnLinkSelectionChanged would overwrite the
    // chosen codes before they are selected again below.
    const QSignalBlocker quiet(this);
    SetupColumns();
    const int e = m_pView->m_elementAt[3];
    if (e < 0)
        return;
    // Shared, because the list goes on asking for row texts after this function has returned.
    auto source = std::make_shared<CToZwLinkRows>();
    CKxTabArray& records = source->records;
    ToZwLoadElementRecords(m_pDatabase, m_pView->m_linkSet, e, records);
    CToZwLinkSet work;
    // Codes of elements not on the panel are empty in this copy, so the comparison below accepts
    // only links that leave them empty too.
    m_pView->GetCurrentLinkSet(work);
    const QString unit = GetCurrentUnitCode();

    // The kind's links in one read, matched to the records here. Of the links of one record
    // (their other codes those of the selection) only the unit tells them apart, and the
    // first in the unit's order is taken: the order of the kind and unit index, no sort.
    QList<CToZwLink>& links = source->links;
    CToZwLink reader;
    reader.Load(m_pDatabase, QStringLiteral("Where LB=") + QString::number(work.LB), QStringLiteral("Order By LB,HDO"),
                &links);
    QHash<QString, int> linkOf;
    linkOf.reserve(links.size());
    for (int i = 0; i < links.size(); ++i) {
        const CToZwLink& l = links.at(i);
        // A link counts if it names no unit or the current one. If code "A" has one link of each
        // sort, the one read first is kept and the other is passed over.
        if ((l.HDO.isEmpty() || l.HDO == unit) && ToZwSameKeyBut(l, work.link, e) && !linkOf.contains(l.KNO[e]))
            linkOf.insert(l.KNO[e], i);
    }
    QHash<QString, bool> leafUnits;
    QList<int> images;
    QSet<QString> listed;
    listed.reserve(records.GetSize());
    const QStringList chosen = work.link.KNO[e].split(u';', Qt::SkipEmptyParts);
    QList<int> selected;
    images.reserve(records.GetSize());
    source->rows.reserve(size_t(records.GetSize()));
    for (int r = 0; r < records.GetSize(); ++r) {
        const QString code = records[r].CodeValue();
        const auto it = linkOf.constFind(code);
        const bool linked = it != linkOf.constEnd();
        // A linked code is listed once even if several records carry it; unlinked records with
        // equal codes keep a row each.
        if (linked && listed.contains(code))
            continue;
        listed.insert(code);
        // The image depends on the unit of the link, or on the current unit where there is no
        // link.
        QString linkUnit = unit;
        if (linked) {
            const CToZwLink& l = links.at(*it);
            linkUnit = l.HDO;
            const QString nameKey = l.ZNO + u'\n' + l.HDO;
            // Many records may share an account, so each pair of account and unit is looked up
            // once. A failed lookup is stored as an empty name and is not repeated either.
            if (!source->accountNames.contains(nameKey)) {
                CCwPrj chart(1);
                int stored = 0;
                chart.CheckCode(m_pDatabase, 1, &l.ZNO, &l.HDO, false, false, &stored);
                source->accountNames.insert(nameKey, stored ? chart.NameValue() : QString());
            }
        }
        if (!leafUnits.contains(linkUnit))
            leafUnits.insert(linkUnit, CheckLeafUnit(linkUnit, nullptr));
        // Noted before the row is added, when the size is still the number that row will get.
        if (chosen.contains(code))
            selected.append(int(source->rows.size()));
        images.append(leafUnits.value(linkUnit) ? 1 : 0);
        source->rows.push_back({r, linked ? *it : -1});
    }
    setUpdatesEnabled(false);
    // Most rows share one image; the others are given theirs.
    const int image = images.isEmpty() ? 0 : images.first();
    SetRows(source, image);
    for (int row = 0; row < images.size(); ++row) {
        if (images.at(row) != image)
            SetRowImage(row, images.at(row));
    }
    for (const int row : selected)
        SelectRow(row, false);
    setUpdatesEnabled(true);
}

void CToZwLinkList::AddContextMenuItems(QMenu* menu)
{
    if (QAction* a = KxFindMenuItem(menu, ID_KX_MODIFY))
        a->setText(QStringLiteral("设置(&M)\tCtrl+M"));
    for (const int id : {int(ID_KX_NEW), int(ID_KX_OPEN), int(ID_EDIT_CUT), int(ID_EDIT_COPY), int(ID_EDIT_PASTE)})
        KxRemoveMenuItem(menu, id);
}

// Unlike the kind list, this one allows its commands on several rows at once.
bool CToZwLinkList::IsCommandAllowed(int id) const
{
    switch (id) {
    case ID_KX_NEW: case ID_EDIT_CUT: case ID_EDIT_COPY: case ID_EDIT_PASTE:
        return false;
    case ID_KX_OPEN: case ID_KX_MODIFY: case ID_KX_DELETE: {
        const CToZwLinkSet& set = m_pView->m_linkSet;
        return !GetSelectedRows().isEmpty() && HasModuleRight(set.module, set.rightCode);
    }
    default:
        return true;
    }
}

// The kind list can do the work because the selected codes are already in m_linkSet, joined by
// OnLinkSelectionChanged. It takes the focus for itself, so the focus is brought back here.
void CToZwLinkList::OnSetLink()
{
    m_pView->m_pKindList->OnSetLink();
    setFocus();
}

void CToZwLinkList::OnDeleteLinks()
{
    // One linked row is enough to go on; with none there is nothing to delete and no question is
    // asked.
    const QList<int> rows = GetSelectedRows();
    bool anyLinked = false;
    for (const int r : rows)
        anyLinked = anyLinked || !GetItemText(r, 1).trimmed().isEmpty();
    if (!anyLinked)
        return;
    if (KxMessageBox(QStringLiteral("真的要删除被选择会计连接吗？"), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    CBusyWindow busy;
    CToZwLinkSet work;
    // Carries the selected codes as one text such as "A;B". With the account cleared, a single
    // SaveLink removes the links of those codes.
    m_pView->GetCurrentLinkSet(work);
    work.link.ZNO.clear();
    for (QString& z : work.link.Z)
        z.clear();
    if (!m_pDatabase->LockExclusiveWrite(QStringLiteral("TOZW"), FormatString("删除%s的会计连接", work.name)))
        return;
    QString message;
    const bool saved = work.SaveLink(m_pDatabase, &message) != 0;
    m_pDatabase->UnlockExclusiveWrite();
    busy.Hide();
    if (saved) {
        // Must be read before LoadRows empties the kind list.
        const int row = m_pView->m_pKindList->GetSelectedIndex();
        m_pView->m_pKindList->LoadRows();
        m_pView->SelectKindRow(row);
    } else if (!message.isEmpty()) {
        KxMessageBox(message, MB_OK | MB_ICONHAND);
    }
    setFocus();
}

// ===== View =======================================================================================

CToZwView::CToZwView(CToZwDoc* doc, QWidget* parent) : CAppFormView(832, parent), m_pDoc(doc)
{
    if (m_pDoc)
        m_pDoc->m_pView = this;
    BuildForm();
}

CToZwView::~CToZwView()
{
    // The document may already point to another view, whose pointer has to stay.
    if (m_pDoc && m_pDoc->m_pView == this)
        m_pDoc->m_pView = nullptr;
}

// Null when there is no document.
CKxDatabase* CToZwView::Database() const
{
    return m_pDoc ? m_pDoc->m_pDb : nullptr;
}

// Builds a fixed form with three combo rows above the link list; these are positions 0 to 2 and
// position 3 of m_elementAt. The captions are placeholders until RebuildLinkPanel puts in the
// element names and hides the unused rows.
void CToZwView::BuildForm()
{
    auto* unitLabel = new QLabel(QStringLiteral("单位："), this);
    KxSetControlId(unitLabel, 2000);
    auto* unit = new QComboBox(this);
    KxSetControlId(unit, 2001);
    auto* unitRow = new QHBoxLayout;
    unitRow->addWidget(unitLabel);
    unitRow->addWidget(unit, 1);
    m_pKindList = new CToZwKindList(this, this);
    KxSetControlId(m_pKindList, 1281);
    auto* left = new QVBoxLayout;
    left->addLayout(unitRow);
    left->addWidget(m_pKindList, 1);

    m_pPanel = new QWidget(this);
    auto* right = new QVBoxLayout(m_pPanel);
    right->setContentsMargins(0, 0, 0, 0);
    const int comboIds[3] = {1003, 1006, 1282};
    const int labelIds[3] = {1002, 1005, 1010};
    const char16_t* captions[3] = {u"第一要素：", u"第二要素：", u"第三要素："};
    for (int p = 0; p < 3; ++p) {
        // Label and combo box share a widget of their own, so that hiding it removes the whole
        // row.
        m_pRows[p] = new QWidget(m_pPanel);
        auto* row = new QHBoxLayout(m_pRows[p]);
        row->setContentsMargins(0, 0, 0, 0);
        m_pLabels[p] = new QLabel(QString::fromUtf16(captions[p]), m_pRows[p]);
        KxSetControlId(m_pLabels[p], labelIds[p]);
        m_pCombos[p] = new QComboBox(m_pRows[p]);
        KxSetControlId(m_pCombos[p], comboIds[p]);
        m_pLabels[p]->setBuddy(m_pCombos[p]);
        row->addWidget(m_pLabels[p]);
        row->addWidget(m_pCombos[p], 1);
        right->addWidget(m_pRows[p]);
        // activated comes from the user's choice and not from setCurrentIndex, so filling a combo
        // box does not land in OnComboCloseUp. The position is captured by value because the loop
        // goes on.
        connect(m_pCombos[p], qOverload<int>(&QComboBox::activated), this, [this, p] { OnComboCloseUp(p); });
    }
    m_pLinkList = new CToZwLinkList(this, m_pPanel);
    KxSetControlId(m_pLinkList, 1011);
    right->addWidget(m_pLinkList, 1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(m_pPanel, 1);
    connect(m_pLinkList, &QTreeWidget::itemSelectionChanged, this, [this] { OnLinkSelectionChanged(); });
    connect(m_pKindList, &QTreeWidget::itemSelectionChanged, this, [this] { OnKindSelectionChanged(); });
}

// Ignores the kind and returns a definition as newly constructed.
CToZwLinkSet CToZwView::GetLinkSet(int kind) const
{
    Q_UNUSED(kind);
    return CToZwLinkSet();
}

// Turns the panel's state into a set fit for saving or comparing: an element counts as in use
// exactly when it has a place on the panel, and the codes of the others are dropped.
void CToZwView::GetCurrentLinkSet(CToZwLinkSet& out) const
{
    out = m_linkSet;
    // Under a leaf unit the link belongs to that unit; otherwise the unit stays empty.
    out.link.HDO = CheckCurrentUnitIsLeaf(nullptr) ? GetCurrentUnitCode() : QString();
    for (int i = 0; i < 4; ++i) {
        bool shown = false;
        for (const int e : m_elementAt)
            shown = shown || e == i;
        out.elements[i].inUse = shown;
        if (!shown)
            out.link.KNO[i].clear();
    }
}

void CToZwView::ListLinkedAccounts(const QString& table, QStringList& references, QStringList& columns,
                                   QStringList& captions, QStringList& conditions, QStringList& serverConditions)
{
    ListLinkKinds(0);
    for (const int kind : std::as_const(m_kinds)) {
        const CToZwLinkSet set = GetLinkSet(kind);
        set.AddWhereUsedEntries(table, references, columns, captions, conditions);
    }
    // Missing entries are taken from the same position of conditions: with five conditions and
    // three server conditions, numbers 3 and 4 are copied, so both lists stay in step.
    while (serverConditions.size() < conditions.size())
        serverConditions.append(conditions.at(serverConditions.size()));
}

// Covers the three combo boxes only; the codes of the link list are kept up to date by
// OnLinkSelectionChanged.
void CToZwView::DoDataExchange(bool save)
{
    for (int p = 0; p < 3; ++p) {
        const int e = m_elementAt[p];
        QComboBox* combo = m_pCombos[p];
        // An empty combo box says nothing about the selection. Skipping it lets the codes restored
        // by InitPeriodControls survive the first RebuildLinkPanel, which saves before the boxes
        // are filled.
        if (e < 0 || combo->count() == 0)
            continue;
        if (save) {
            // The entry's text up to the first blank is the code: "01 Name" gives "01".
            m_linkSet.link.KNO[e] = CutAtBlank(combo->currentText());
            continue;
        }
        const QSignalBlocker quiet(combo);
        for (int i = 0; i < combo->count(); ++i) {
            if (CutAtBlank(combo->itemText(i)) == m_linkSet.link.KNO[e]) {
                combo->setCurrentIndex(i);
                break;
            }
        }
    }
}

// Restores the last selection and fills the form. Codes and kinds must be in place before the kind
// row is selected, because that rebuilds the panel from both.
void CToZwView::InitPeriodControls()
{
    if (!m_pDoc)
        return;
    // A reference, so texts taken from the template or reset below become the document's own.
    QStringList& texts = m_pDoc->m_openTexts;
    if (texts.isEmpty() && m_pDoc->m_pTemplate)
        texts = m_pDoc->m_pTemplate->m_openModes;
    // Anything but five entries is replaced by five empty ones, which makes the fixed indexes
    // below valid.
    if (texts.size() != 5) {
        texts.clear();
        for (int i = 0; i < 5; ++i)
            texts.append(QString());
    }
    for (int i = 0; i < 4; ++i)
        m_linkSet.link.KNO[i] = texts.at(1 + i);
    CAppFormView::InitPeriodControls();
    m_kinds.clear();
    ListLinkKinds(1);
    InitUnitSelector(-1, -1, QString(), QStringLiteral("全部"));

    // Both lists need the database before their LoadRows runs.
    m_pLinkList->m_pDatabase = Database();
    m_pLinkList->ApplySavedLook();
    m_pLinkList->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_pKindList->m_pDatabase = Database();
    m_pKindList->ApplySavedLook();
    m_pKindList->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_pKindList->SetupColumns();
    {
        const QSignalBlocker quiet(m_pKindList);
        m_pKindList->LoadRows();
    }
    // An empty or unreadable text gives 0, and a row beyond the list falls back to the first as
    // well.
    int row = texts.at(0).toInt();
    if (row < 0 || row >= m_pKindList->GetRowCount())
        row = 0;
    if (m_pKindList->GetRowCount() > 0) {
        SelectKindRow(row);
        m_pKindList->setFocus();
    } else {
        // Without kinds the panel still has to be cleared and hidden.
        RebuildLinkPanel();
    }
}

// The selection is made silently and the panel rebuilt by hand. That gives one rebuild, even when
// the row was already selected and would have sent no signal.
void CToZwView::SelectKindRow(int row)
{
    if (row < 0 || row >= m_pKindList->GetRowCount())
        row = m_pKindList->GetRowCount() > 0 ? 0 : -1;
    {
        const QSignalBlocker quiet(m_pKindList);
        if (row >= 0) {
            m_pKindList->SelectRow(row, true);
            m_pKindList->scrollToItem(m_pKindList->topLevelItem(row));
        }
    }
    RebuildLinkPanel();
}

void CToZwView::OnKindSelectionChanged()
{
    if (!m_bRebuilding)
        RebuildLinkPanel();
}

void CToZwView::RebuildLinkPanel()
{
    // Refilling the controls can change selections; the flag stops such a change from starting a
    // second rebuild inside the first.
    if (m_bRebuilding)
        return;
    m_bRebuilding = true;
    // Has to come before m_elementAt is reset: the combo boxes still show the old kind, and their
    // codes would otherwise go to the wrong elements.
    DoDataExchange(true);
    const int row = m_pKindList->GetSelectedIndex();
    if (row < 0 || row >= m_kinds.size()) {
        m_linkSet.Clear();
    } else {
        // The chosen codes are carried over by element index, so kinds that share an element keep
        // its selection. FillElementCombo later replaces a code that the new kind does not offer.
        const CToZwLink saved = m_linkSet.link;
        m_linkSet = GetLinkSet(m_kinds.at(row));
        m_linkSet.LoadElementUsage(Database());
        for (int i = 0; i < 4; ++i)
            m_linkSet.link.KNO[i] = saved.KNO[i];
    }

    for (int& e : m_elementAt)
        e = -1;
    // Places are given from the end, so the last used element always gets the link list and
    // earlier ones the combo boxes before it. With elements 0 and 2 in use, element 0 goes to
    // position 2, element 2 to position 3, and positions 0 and 1 stay -1.
    int position = 3;
    for (int e = 3; e >= 0; --e) {
        if (m_linkSet.elements[e].hasItems && m_linkSet.elements[e].inUse)
            m_elementAt[position--] = e;
    }
    bool anyShown = false;
    for (int p = 0; p < 3; ++p) {
        const int e = m_elementAt[p];
        if (e >= 0)
            m_pLabels[p]->setText(m_linkSet.elements[e].name + QStringLiteral("："));
        m_pRows[p]->setVisible(e >= 0);
        m_pCombos[p]->setEnabled(e >= 0);
        anyShown = anyShown || e >= 0;
    }
    m_pLinkList->setVisible(m_elementAt[3] >= 0);
    // Without elements the kinds take the whole width.
    m_pPanel->setVisible(anyShown || m_elementAt[3] >= 0);

    // In ascending order, because a dependent element is filtered by the code its master has just
    // been given. The link list comes last, as it needs the codes of all three.
    for (int p = 0; p < 3; ++p)
        FillElementCombo(p);
    m_pLinkList->LoadRows();
    DoDataExchange(false);
    m_bRebuilding = false;
}

// Offers the records of one element and keeps the current code if the combo box has it. The
// master's code must already be final, since the records are filtered by it.
void CToZwView::FillElementCombo(int position)
{
    QComboBox* combo = m_pCombos[position];
    const QSignalBlocker quiet(combo);
    combo->clear();
    const int e = m_elementAt[position];
    if (e < 0 || !m_linkSet.elements[e].itemClass)
        return;
    CKxTabArray records;
    ToZwLoadElementRecords(Database(), m_linkSet, e, records);
    const std::unique_ptr<CKxTab> tab(m_linkSet.elements[e].itemClass->CreateObject());
    const QString unit = GetCurrentUnitCode();
    QString code = m_linkSet.link.KNO[e];
    FillCombo(*tab, combo, &code, 0, Database(), m_linkSet.elements[e].tableParameter, &records, CKxTab::MATCH_BRANCH,
              &unit, 0);
    // Read back from the box: if the old code is no longer offered, the selection follows what the
    // box now shows, and an empty box gives an empty code.
    m_linkSet.link.KNO[e] = CutAtBlank(combo->currentText());
}

void CToZwView::OnComboCloseUp(int position)
{
    const int e = m_elementAt[position];
    if (e < 0)
        return;
    const QString code = CutAtBlank(m_pCombos[position]->currentText());
    // Choosing the same entry again changes nothing, so the lists are not read anew.
    if (code == m_linkSet.link.KNO[e])
        return;
    m_linkSet.link.KNO[e] = code;
    // Only later combo boxes whose master is this element are refilled; the others keep their
    // entries and code.
    for (int p = position + 1; p < 3; ++p) {
        const int later = m_elementAt[p];
        if (later >= 0 && m_linkSet.elements[later].master == e)
            FillElementCombo(p);
    }
    // Reloaded on each change, because the links shown depend on the codes of all combo boxes.
    m_pLinkList->LoadRows();
    DoDataExchange(false);
}

// Keeps the list's part of the selection as codes joined by ";": rows "A x" and "B y" give "A;B",
// and no row gives an empty text. Changes during a rebuild are ignored.
void CToZwView::OnLinkSelectionChanged()
{
    const int e = m_elementAt[3];
    if (m_bRebuilding || e < 0)
        return;
    QStringList codes;
    for (const int r : m_pLinkList->GetSelectedRows())
        codes.append(CutAtBlank(m_pLinkList->GetItemText(r, 0)));
    m_linkSet.link.KNO[e] = codes.join(u';');
}

void CToZwView::OnUnitChanged()
{
    if (!m_pDoc)
        return;
    if (m_pDoc->GetUnitCode() == GetCurrentUnitCode())
        return;
    // The document takes the new unit first; besides, this makes a repeated notice for the same
    // unit end at the comparison above.
    m_pDoc->SetUnit(GetCurrentUnitCode());
    RebuildLinkPanel();
}

// ===== Frame ======================================================================================

namespace {

// Created at the first call, so registration does not depend on the order in which static objects
// are initialised.
QHash<int, ToZwViewMaker>& ToZwViewMakers()
{
    static QHash<int, ToZwViewMaker> makers;
    return makers;
}

} // namespace

// Registers the view maker and the document and frame makers under one number, since the frame
// later looks the view up by its document's template. Installing a number again replaces its view
// maker.
void InstallToZwWindow(int templateNumber, ToZwViewMaker makeView)
{
    ToZwViewMakers().insert(templateNumber, std::move(makeView));
    SetKxTemplateMakers(
        templateNumber, [] { return static_cast<CVrkDoc*>(new CToZwDoc); }, CFormChildFrm::Factory<CToZwChildFrm>());
}

CToZwChildFrm::CToZwChildFrm(CVrkDoc* doc, int resourceId, QWidget* parent) : CFormChildFrm1(doc, resourceId, parent)
{
}

CToZwChildFrm::~CToZwChildFrm() = default;

void CToZwChildFrm::InitialUpdateFrame(bool visible)
{
    auto* doc = dynamic_cast<CToZwDoc*>(GetDocument());
    // The view is made once, at the first update, and before the base class runs, so that it is
    // there for the base's own update. For an unregistered template value() gives an empty maker,
    // and the frame stays without a view.
    if (!m_pView && doc) {
        const ToZwViewMaker maker = ToZwViewMakers().value(doc->m_nTemplate);
        if (maker) {
            m_pView = maker(doc, m_wndSplitter);
            m_wndSplitter->addWidget(m_pView);
        }
    }
    CFormChildFrm1::InitialUpdateFrame(visible);
}

bool CToZwChildFrm::OnCommand(int id)
{
    QWidget* focus = QApplication::focusWidget();
    // While the focus is on a control inside the view, the view gets the command first; what it
    // does not handle goes to the frame.
    if (m_pView && focus && m_pView->isAncestorOf(focus) && KxSendCommand(m_pView, id))
        return true;
    return CFormChildFrm1::OnCommand(id);
}

/*
 * Keeps each module's catalogue of functions and documents, shows it as a branch of the function
 * tree and carries out what the user does there: opening, copying, pasting, deleting and setting
 * menu rights. RebuildCatalogue fills m_entries from the module's own entries and the stored
 * forms, and InsertTreeItems then makes tree items from them in the same order. Items hold no link
 * to their entries; both directions are found by position among siblings, so the list and the tree
 * must change together. The static lookups go over the other modules' lists as well, and the tree
 * is reached through one shared bridge.
 */
#include "FormDataType.h"

#include "FormDefinition.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDocTemplate.h"
#include "KxFormTree.h"
#include "KxGbk.h"
#include "KxLogTask.h"
#include "KxNumber.h"
#include "KxOperaters.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "OperatingEnvironment.h"
#include "PrintSettings.h"
#include "VrkDoc.h"

namespace {

// Not owned here: whoever installs a bridge through SetKxFormTree keeps it alive and can put back
// the previous one it returns. It is null until then.
IKxFormTree* g_formTree = nullptr;

const QString kCopyPrefix = QStringLiteral("复件");

QString CopyName(const QString& name)
{
    // Two Chinese characters take four bytes in GBK, hence the 4. A name that already begins with
    // the prefix is kept, so copying a copy does not pile prefixes up.
    return GbkLeft(name, 4) == kCopyPrefix ? name : QStringLiteral("复件 ") + name;
}

} // namespace

IKxFormTree::~IKxFormTree() = default;

IKxFormTree* KxFormTree()
{
    return g_formTree;
}

IKxFormTree* SetKxFormTree(IKxFormTree* tree)
{
    IKxFormTree* previous = g_formTree;
    g_formTree = tree;
    return previous;
}

CFormDataType::CFormDataType() = default;
CFormDataType::~CFormDataType() = default;

// ===== Registration ==========================================================================

bool CFormDataType::AddDocTemplate(std::unique_ptr<CKxDocTemplate> docTemplate)
{
    // Template numbers are unique over all modules. A refused template is destroyed here, because
    // the parameter owns it.
    if (!docTemplate || FindDocTemplate(docTemplate->m_nTemplate))
        return false;
    docTemplate->m_nModule = m_nType;
    KxAddDocTemplate(std::move(docTemplate));
    return true;
}

void CFormDataType::AddFormEntry(int key, int templateNumber, int parentKey, bool isDocument, int form,
                                 const QString& name, const QString& title, bool queryOnly,
                                 const QString& rightCode, int icon, bool deletable)
{
    CFormEntry e;
    e.nModule = m_nType;
    e.nKey = key;
    e.nTemplate = templateNumber == -1 ? key : templateNumber;
    e.nParentKey = parentKey;
    e.bIsDocument = isDocument ? 1 : 0;
    e.nForm = form;
    e.sName = name;
    e.sTitle = title.isEmpty() ? name : title;
    e.bQueryOnly = queryOnly ? 1 : 0;
    // A code of two characters is local to the module and gets the module's number in front: "05"
    // in module 7 becomes "0705". Codes of other lengths are used as given.
    e.sRightCode = rightCode.size() == 2 ? ZeroPadInt(m_nType, 2) + rightCode : rightCode;
    e.nIcon = icon;
    e.bDeletable = deletable ? 1 : 0;
    if (isDocument) {
        // The copyable flag comes from the template, so a module has to register its templates
        // before the entries that use them; otherwise the entry keeps its default.
        if (CKxDocTemplate* t = FindDocTemplate(key))
            e.bCopyable = t->m_bCopyable;
    }
    if (e.bVisible)
        m_entries.append(e);
}

// ===== Lookups ===============================================================================

QList<CFormDataType*> CFormDataType::FormModules(bool enabledOnly)
{
    QList<CFormDataType*> modules;
    for (CKxDataType* module : KxContext().GetModules()) {
        auto* form = dynamic_cast<CFormDataType*>(module);
        if (form && (!enabledOnly || form->m_bEnabled))
            modules.append(form);
    }
    return modules;
}

CKxDocTemplate* CFormDataType::FindDocTemplate(int templateNumber)
{
    for (CKxDocTemplate* t : KxDocTemplates()) {
        if (t->m_nTemplate == templateNumber)
            return t;
    }
    return nullptr;
}

// The search covers the enabled modules, in their order, and the first match wins; `entry` stays
// as it was when there is none.
bool CFormDataType::FindFormEntry(CFormEntry& entry, int templateNumber, int form)
{
    for (CFormDataType* module : FormModules(true)) {
        for (const CFormEntry& e : module->m_entries) {
            if (e.nTemplate == templateNumber && e.nForm == form) {
                entry = e;
                return true;
            }
        }
    }
    return false;
}

int CFormDataType::CollectChildEntries(int parentKey, QList<CFormEntry>& entries)
{
    entries.clear();
    for (CFormDataType* module : FormModules(true)) {
        for (const CFormEntry& e : module->m_entries) {
            if (e.nParentKey == parentKey)
                entries.append(e);
        }
    }
    return int(entries.size());
}

int CFormDataType::MaxFormNumber(int templateNumber)
{
    int most = 0;
    // Disabled modules count too, so that a new number cannot collide with a form they declare.
    for (CFormDataType* module : FormModules(false)) {
        for (const CFormEntry& e : module->m_entries) {
            if (e.nTemplate == templateNumber && e.nForm > most)
                most = e.nForm;
        }
    }
    return most;
}

int CFormDataType::NextFormNumber(int templateNumber, CKxDatabase* db)
{
    bool ok = false;
    const int stored = db->QueryInt(QStringLiteral("Select Max(nForm) From KxFormList Where nFlag=?"), QString(),
                                    {templateNumber}, &ok);
    if (!ok)
        return -1;
    // Both sources are needed, since a module's form may never have been stored and a copy may not
    // be in the catalogue. With 2 the highest declared and 5 the highest stored, the new form gets
    // 6. -1 tells the callers that the query failed.
    return qMax(MaxFormNumber(templateNumber), stored) + 1;
}

bool CFormDataType::IsTopItem(QTreeWidgetItem* item) const
{
    return item && (item == m_pModuleItem || (KxFormTree() && !KxFormTree()->Parent(item)));
}

QTreeWidgetItem* CFormDataType::ItemOrSelected(QTreeWidgetItem* item) const
{
    if (item || !KxFormTree())
        return item;
    return KxFormTree()->SelectedItem(m_pTree ? m_pTree : KxFormTree()->FunctionTree());
}

// Tree positions lead back to an entry: the path [2, 0] means the third entry with parent key 0,
// then the first entry whose parent is that one's key. This works because InsertTreeItems leaves
// out no sibling.
bool CFormDataType::FindEntryForItem(CFormEntry& entry, QTreeWidgetItem* item) const
{
    IKxFormTree* tree = KxFormTree();
    item = ItemOrSelected(item);
    if (!tree || !item || IsTopItem(item))
        return false;
    // The positions among the siblings, from the module's item down to the item.
    QList<int> path;
    for (QTreeWidgetItem* x = item; x && x != m_pModuleItem; x = tree->Parent(x)) {
        QTreeWidgetItem* parent = tree->Parent(x);
        if (!parent)
            return false;
        int index = -1;
        for (int i = 0; i < tree->ChildCount(parent); ++i) {
            if (tree->Child(parent, i) == x)
                index = i;
        }
        path.prepend(index);
    }
    int parentKey = 0;
    const CFormEntry* found = nullptr;
    for (int index : path) {
        found = nullptr;
        int n = 0;
        for (const CFormEntry& e : m_entries) {
            // `n` counts matching siblings only, as && evaluates n++ just for those. An index of
            // -1 never matches and ends the search.
            if (e.nParentKey == parentKey && n++ == index) {
                found = &e;
                break;
            }
        }
        if (!found)
            return false;
        parentKey = found->nKey;
    }
    if (!found)
        return false;
    entry = *found;
    return true;
}

// The reverse of FindEntryForItem. It depends on the tree having been filled from the present
// m_entries; if the tree has fewer children than the path asks for, the result is null.
QTreeWidgetItem* CFormDataType::ItemOfEntry(int index) const
{
    IKxFormTree* tree = KxFormTree();
    if (!tree || !m_pModuleItem)
        return nullptr;
    // Walk up through the parent keys, noting the position of each entry among its siblings.
    QList<int> path;
    int current = index;
    // The limit of 64 levels ends the walk if parent keys form a circle.
    for (int guard = 0; current >= 0 && guard < 64; ++guard) {
        const CFormEntry& e = m_entries[current];
        int position = 0;
        for (int i = 0; i < current; ++i) {
            if (m_entries[i].nParentKey == e.nParentKey)
                ++position;
        }
        path.prepend(position);
        if (e.nParentKey == 0)
            break;
        int parent = -1;
        for (int i = 0; i < m_entries.size(); ++i) {
            // The forms under a heading may share one key. Asking for a different parent keeps an
            // entry from being taken for its own or its sibling's parent.
            if (m_entries[i].nKey == e.nParentKey && m_entries[i].nParentKey != e.nParentKey) {
                parent = i;
                break;
            }
        }
        if (parent < 0)
            return nullptr;
        current = parent;
    }
    QTreeWidgetItem* item = m_pModuleItem;
    for (int position : path) {
        if (position >= tree->ChildCount(item))
            return nullptr;
        item = tree->Child(item, position);
    }
    return item;
}

QTreeWidgetItem* CFormDataType::FindFormEntryItem(int templateNumber, int form, bool exact)
{
    // The first pass looks for the form itself; unless `exact` is set, a second one accepts form 0
    // of the same template.
    for (int pass = 0; pass < (exact ? 1 : 2); ++pass) {
        const int wanted = pass == 0 ? form : 0;
        for (CFormDataType* module : FormModules(true)) {
            for (int i = 0; i < module->m_entries.size(); ++i) {
                const CFormEntry& e = module->m_entries[i];
                if (e.nTemplate == templateNumber && e.nForm == wanted)
                    return module->ItemOfEntry(i);
            }
        }
    }
    return nullptr;
}

// ===== The catalogue ==========================================================================

bool CFormDataType::IsEntryAvailable(int)
{
    return true;
}

void CFormDataType::RunEntry(int, int) {}

int CFormDataType::RebuildCatalogue()
{
    // The order matters. Rights come before the stored forms, since these copy the flags of the
    // module's entry, and pruning comes last because hiding entries can leave a group empty. The
    // result is the number of top-level entries.
    m_entries.clear();
    AddEntries();
    ApplyRights();
    MergeStoredForms();
    return PruneEmptyGroups(0);
}

void CFormDataType::ApplyRights()
{
    const bool editing = KxMenuRightsEditState().active;
    for (CFormEntry& e : m_entries) {
        e.bHasRight = HasRight(e.sRightCode) ? 1 : 0;
        e.bVisible = IsEntryAvailable(e.nTemplate) ? 1 : 0;
        // An entry without its right stays in the list with bHasRight 0; unavailable or hidden
        // ones are removed. While menu rights are being edited the hidden ones stay, as otherwise
        // they could not be ticked again.
        if (!editing && e.bVisible && e.IsHiddenByMenuRights())
            e.bVisible = 0;
    }
    m_entries.removeIf([](const CFormEntry& e) { return !e.bVisible; });
}

void CFormDataType::MergeStoredForms()
{
    CKxDatabase* db = KxContext().GetDatabase();
    if (!db || !db->IsOpen())
        return;
    QList<int> flags;
    QList<int> forms;
    QStringList names;
    CFormDefinition list;
    list.QueryFormList(db, QString(), QStringLiteral("ORDER BY nFlag,nForm"), QVariantList(), &flags, &forms, &names);

    // Stored names show the print variables' values, without the unit's name.
    CVrkDoc variables;
    variables.SetStandardPrintVariables();
    variables.SetPrintVariable(QStringLiteral("#co_name"), QString(), QStringLiteral("主体名"));
    for (QString& name : names) {
        for (const CPrintVariable& v : variables.m_printVariables)
            name = ReplaceAll(name, v.sName, v.sValue);
    }

    // Made-up keys for headings: module 7 starts at 20700 and reaches module 8's range after 100
    // headings.
    int groupKey = 20000 + 100 * m_nType;
    int i = 0;
    while (i < m_entries.size()) {
        if (!m_entries[i].bIsDocument) {
            ++i;
            continue;
        }
        const CFormEntry first = m_entries[i];
        // Forms of one template are taken as one run, so AddEntries has to put them next to each
        // other.
        int end = i + 1;
        while (end < m_entries.size() && m_entries[end].nTemplate == first.nTemplate)
            ++end;
        for (int r = 0; r < flags.size(); ++r) {
            if (flags[r] != first.nTemplate)
                continue;
            // A stored form starts as a copy of the run's first entry, which gives it the same
            // key, parent, right and icon. That shared key is how OpenSelectedItem finds the
            // template for a copy.
            CFormEntry u = first;
            u.nForm = forms[r];
            u.sName = u.sTitle = names[r];
            int match = -1;
            for (int k = i; k < end; ++k) {
                if (m_entries[k].nForm == forms[r]) {
                    match = k;
                    break;
                }
            }
            if (match >= 0) {
                u.bDeletable = m_entries[match].bDeletable;
                // A module's own form takes its title from the stored row but keeps its tree name
                // and icon.
                if (!u.bDeletable) {
                    u.sName = m_entries[match].sName;
                    u.nIcon = m_entries[match].nIcon;
                }
                m_entries[match] = u;
            } else if (first.bCopyable) {
                // Rows that match no form become deletable copies at the end of the run, which
                // grows with them. For a template that cannot be copied such rows are left out.
                u.bDeletable = 1;
                m_entries.insert(end, u);
                ++end;
            }
        }
        if (first.bCopyable && end - i > 1) {
            int moduleForms = 0;
            for (int k = i; k < end; ++k) {
                if (!m_entries[k].bDeletable)
                    ++moduleForms;
            }
            for (int k = i; k < end; ++k) {
                CFormEntry& e = m_entries[k];
                e.nParentKey = groupKey;
                if (!(moduleForms > 1 && !e.bDeletable))
                    e.sName = e.sTitle;
            }
            // Two or more forms go under a heading. Example: template 310 in module 7 with forms 0
            // and 1 gives heading 20700 with both below it. `first` was copied before the forms
            // were moved, so the heading keeps the old parent; icon 0 marks it as a group, and it
            // stays a document so that AddCopy and PasteForms accept it.
            CFormEntry heading = first;
            heading.nKey = heading.nTemplate = groupKey;
            heading.nIcon = 0;
            m_entries.insert(i, heading);
            ++end;
            ++groupKey;
        }
        i = end;
    }
}

int CFormDataType::PruneEmptyGroups(int parentKey)
{
    // An entry without icon stays only while entries remain below it; removing one may empty
    // the group above it, so repeat until nothing changes.
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < m_entries.size(); ++i) {
            const CFormEntry& e = m_entries[i];
            if (e.nIcon != 0)
                continue;
            bool hasChildren = false;
            for (int k = 0; k < m_entries.size() && !hasChildren; ++k)
                hasChildren = k != i && m_entries[k].nParentKey == e.nKey && e.nKey != e.nParentKey;
            if (!hasChildren) {
                m_entries.removeAt(i);
                changed = true;
                // `e` refers to the removed element and the positions have shifted, so the scan
                // starts over.
                break;
            }
        }
    }
    int left = 0;
    for (const CFormEntry& e : m_entries) {
        if (e.nParentKey == parentKey)
            ++left;
    }
    return left;
}

void CFormDataType::InsertTreeItems(int parentKey, CKxTreeCtrl* tree, QTreeWidgetItem* parent)
{
    IKxFormTree* bridge = KxFormTree();
    if (!bridge)
        return;
    const bool editing = KxMenuRightsEditState().active;
    for (int i = 0; i < m_entries.size(); ++i) {
        const CFormEntry e = m_entries[i];
        if (e.nParentKey != parentKey)
            continue;
        QTreeWidgetItem* item = bridge->InsertItem(tree, parent, e.sName, e.nIcon);
        // While rights are edited the tick shows whether the entry is granted in the menu;
        // otherwise it shows whether the user has its right.
        bridge->SetItemCheck(tree, item, editing ? !e.IsHiddenByMenuRights() : e.bHasRight);
        // An entry that is its own parent would recurse without end.
        if (e.nKey != parentKey)
            InsertTreeItems(e.nKey, tree, item);
    }
}

// ===== The function box's operations ==========================================================

void CFormDataType::CollectItemIcons(QList<int>& icons)
{
    for (const CFormEntry& e : m_entries) {
        if (e.nIcon && !icons.contains(e.nIcon))
            icons.append(e.nIcon);
    }
}

int CFormDataType::GetClipboardLines(QStringList& lines, QTreeWidgetItem* item)
{
    lines.clear();
    item = ItemOrSelected(item);
    CFormEntry e;
    // The line is template and form with a blank between, such as "310 2", the format PasteForms
    // takes apart. A heading puts its own key there.
    if (item && !IsTopItem(item) && FindEntryForItem(e, item) && e.bHasRight && e.bIsDocument && e.bCopyable)
        lines.append(FormatString("%d %d", e.nTemplate, e.nForm));
    return int(lines.size());
}

void CFormDataType::FillFunctionTree(CKxTreeCtrl* tree, QTreeWidgetItem* item)
{
    if (!m_bEnabled)
        return;
    m_pTree = tree;
    m_pModuleItem = item;
    RebuildCatalogue();
    IKxFormTree* bridge = KxFormTree();
    if (!bridge || !item)
        return;
    bridge->SetRedraw(tree, false);
    InsertTreeItems(0, tree, item);
    bridge->SetRedraw(tree, true);
}

void CFormDataType::AddTreeMenuItems(QMenu* menu, QTreeWidgetItem*)
{
    IKxFormTree* bridge = KxFormTree();
    if (!bridge)
        return;
    bridge->InsertMenuCommand(menu, 43028, QStringLiteral("增加文档模板(&A)"), 43407);
    bridge->InsertMenuCommand(menu, 43028, QString(), 0);
    bridge->RemoveRejectedCommands(menu, m_pTree ? m_pTree : bridge->FunctionTree());
}

bool CFormDataType::OnUpdateTreeCommand(int command, QTreeWidgetItem* item)
{
    item = ItemOrSelected(item);
    const bool top = IsTopItem(item);
    CFormEntry e;
    const bool has = !top && FindEntryForItem(e, item);
    if (!top && !has)
        return false;
    // The flags asked for are those the operations test again themselves: 43407 those of AddCopy,
    // 57634 those of GetClipboardLines, 43007 those of DeleteStoredForm. An entry without icon is
    // a group.
    switch (command) {
    case 43004: return !top && e.bHasRight && e.bIsDocument && e.nIcon && !e.bQueryOnly;
    case 43005: return !top && e.bHasRight && e.nIcon;
    case 43006: return top;
    case 43007: return !top && e.bHasRight && e.nIcon && e.bIsDocument && e.bDeletable;
    case 43407:
    case 57634: return !top && e.bHasRight && e.bIsDocument && e.bCopyable;
    case 57635: return false;
    default: return true;
    }
}

bool CFormDataType::RouteTreeCommand(int command, int code, void*, void*, QTreeWidgetItem* item)
{
    if (code != 0)
        return true;
    if (command == 43407) {
        AddCopy(item);
        return false;
    }
    if (command == 57637) {
        PasteForms(item);
        return false;
    }
    return true;
}

void CFormDataType::OnTreeItemChanged(CKxTreeCtrl* tree, QTreeWidgetItem* item, int checked)
{
    PropagateMenuRight(tree, item, checked);
}

// ===== Opening ===============================================================================

bool CFormDataType::OpenSelectedItem(int open, QTreeWidgetItem* item)
{
    CFormEntry e;
    if (!FindEntryForItem(e, item) || !e.nIcon || !e.bHasRight)
        return false;
    if (e.bIsDocument) {
        // A query-only document refuses mode 0, and an entry that is no document accepts mode 1
        // alone.
        if (open == 0 && e.bQueryOnly)
            return false;
        CKxDocTemplate* docTemplate = FindDocTemplate(e.nKey);
        if (!docTemplate)
            return false;
        CVrkDoc* doc = docTemplate->OpenFormEntry(e, open, true);
        KxOpeningTemplatesText().clear();
        return doc != nullptr;
    }
    if (open != 1)
        return false;
    for (CFormDataType* module : FormModules(false)) {
        if (module->m_nType == e.nModule) {
            module->RunEntry(e.nKey, e.nTemplate);
            break;
        }
    }
    if (KxFormTree())
        KxFormTree()->FocusFunctionTree();
    return true;
}

CVrkDoc* CFormDataType::OpenFormDocument(int templateNumber, int form, const QStringList& parameters)
{
    CFormEntry e;
    if (!FindFormEntry(e, templateNumber, form) || !e.nIcon || !e.bHasRight || !e.bIsDocument)
        return nullptr;
    CKxDocTemplate* docTemplate = FindDocTemplate(e.nKey);
    return docTemplate ? docTemplate->OpenFormEntryWithParameters(e, parameters, true) : nullptr;
}

CVrkDoc* CFormDataType::OpenTemplateDocument(int key, int form, const QStringList& parameters)
{
    CKxDocTemplate* docTemplate = FindDocTemplate(key);
    if (!docTemplate)
        return nullptr;
    CFormEntry e;
    // The entry is made up here and not looked up, so the template opens even when no catalogue
    // lists it; bQueryOnly is set.
    e.nForm = form;
    e.nModule = docTemplate->m_nModule;
    e.nKey = e.nTemplate = key;
    e.nIcon = 129;
    e.bQueryOnly = 1;
    return docTemplate->OpenFormEntryWithParameters(e, parameters, true);
}

// ===== Stored copies ===========================================================================

void CFormDataType::RefreshAndSelect(int templateNumber, int form)
{
    // Refreshing may replace the tree's items, so the search comes after it. A form that is gone,
    // as after a deletion, falls back to form 0 of its template.
    RefreshFunctionTree();
    IKxFormTree* bridge = KxFormTree();
    if (!bridge)
        return;
    QTreeWidgetItem* item = FindFormEntryItem(templateNumber, form, true);
    if (!item)
        item = FindFormEntryItem(templateNumber, 0, false);
    if (item)
        bridge->SelectItem(m_pTree, item);
    bridge->FocusFunctionTree();
}

bool CFormDataType::AddCopy(QTreeWidgetItem* item)
{
    item = ItemOrSelected(item);
    CFormEntry e;
    if (!item || IsTopItem(item) || !FindEntryForItem(e, item))
        return false;
    if (!e.bHasRight || !e.bIsDocument || !e.bCopyable)
        return false;
    // A heading stands for its first form, which then replaces it as the one to copy.
    if (!e.nIcon) {
        QList<CFormEntry> children;
        if (CollectChildEntries(e.nKey, children) == 0)
            return false;
        e = children.first();
        if (!e.bHasRight || !e.bIsDocument || !e.bCopyable || !e.nIcon)
            return false;
    }
    if (KxMessageBox(FormatString("真的要增加“%s”的一个复件吗？", e.sName), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return false;
    CKxDatabase* db = KxContext().GetDatabase();
    const int number = NextFormNumber(e.nTemplate, db);
    if (number < 0)
        return false;
    CFormDefinition definition;
    CPrintSettings settings;
    // A module's form that was never saved can be copied too: `stored` is false then and is handed
    // to SaveToDatabase.
    const bool stored = definition.LoadFromDatabase(db, e.nTemplate, e.nForm, &settings);
    definition.sName = CopyName(e.sName);
    if (!definition.SaveToDatabase(db, e.nTemplate, number, stored, &settings))
        return false;
    CKxLogTask(14, FormatString("增加“%s”的复件", e.sName));
    RefreshAndSelect(e.nTemplate, number);
    return true;
}

bool CFormDataType::PasteForms(QTreeWidgetItem*)
{
    IKxFormTree* bridge = KxFormTree();
    CKxDatabase* db = KxContext().GetDatabase();
    if (!bridge || !db)
        return false;
    QStringList rows;
    bool cut = false;
    bool sameFile = false;
    std::unique_ptr<CKxDatabase> source;
    if (!bridge->ReadClipboardRows(GetClipboardFormat(), db, rows, cut, sameFile, source))
        return false;
    CKxDatabase* from = sameFile ? db : source.get();
    if (rows.size() != 1 || !from)
        return false;
    const QStringList fields = rows.first().trimmed().split(QLatin1Char(' '));
    if (fields.size() != 2 || !IsDigitsOnly(fields[0]) || !IsDigitsOnly(fields[1]))
        return false;
    int templateNumber = fields[0].toInt();
    const int form = fields[1].toInt();

    CFormEntry target;
    if (!FindFormEntry(target, templateNumber, 0) || !target.bHasRight || !target.bIsDocument || !target.bCopyable)
        return false;
    bool every = false;
    // A heading on the clipboard means all forms of its template. "20700 0" finds the heading,
    // whose first child gives the real template number, 310 say; a plain form such as "310 2" is
    // pasted alone.
    if (!target.nIcon) {
        QList<CFormEntry> children;
        if (CollectChildEntries(target.nKey, children) == 0)
            return false;
        const CFormEntry& child = children.first();
        if (!child.bHasRight || !child.bIsDocument || !child.bCopyable || !child.nIcon)
            return false;
        templateNumber = child.nTemplate;
        every = true;
    }
    // The new number comes from the receiving file, while the forms are read from `from`.
    int number = NextFormNumber(templateNumber, db);
    if (number < 0)
        return false;
    QList<int> forms;
    CFormDefinition query;
    bool ok = false;
    if (every)
        query.QueryFormList(from, QStringLiteral("WHERE nFlag=?"), QStringLiteral("ORDER BY nForm"), {templateNumber},
                            nullptr, &forms, nullptr, nullptr, nullptr, nullptr, &ok);
    else
        query.QueryFormList(from, QStringLiteral("WHERE nFlag=? AND nForm=?"), QStringLiteral("ORDER BY nForm"),
                            {templateNumber, form}, nullptr, &forms, nullptr, nullptr, nullptr, nullptr, &ok);
    if (!ok)
        return false;

    // Each form is its own unit of work: those pasted before a failure stay.
    int last = -1;
    bool failed = false;
    for (int f : forms) {
        CFormDefinition definition;
        CPrintSettings settings;
        if (!definition.LoadFromDatabase(from, templateNumber, f, &settings))
            continue;
        if (sameFile)
            definition.sName = CopyName(definition.sName);
        if (!definition.SaveToDatabase(db, templateNumber, number, true, &settings)) {
            failed = true;
            KxError(FormatString("复制“%s”失败！", definition.sName));
            break;
        }
        CKxLogTask(14, FormatString("复制“%s”", definition.sName));
        last = number++;
    }
    if (last >= 0)
        RefreshAndSelect(templateNumber, last);
    // After a failure the result is false even if earlier forms were pasted; the last of them is
    // selected all the same.
    return last >= 0 && !failed;
}

bool CFormDataType::DeleteStoredForm(QTreeWidgetItem* item)
{
    item = ItemOrSelected(item);
    CFormEntry e;
    if (!item || IsTopItem(item) || !FindEntryForItem(e, item))
        return false;
    // Stored copies carry bDeletable from MergeStoredForms; a module's own form passes only if it
    // was declared deletable.
    if (!e.bHasRight || !e.nIcon || !e.bIsDocument || !e.bDeletable)
        return false;
    if (KxMessageBox(FormatString("真的要删“%s”吗？", e.sName), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return false;
    if (!DeleteFormDefinition(e.nTemplate, e.nForm, KxContext().GetDatabase()))
        return false;
    CKxLogTask(14, FormatString("删除文档模板：%s", e.sName));
    RefreshAndSelect(e.nTemplate, e.nForm);
    return true;
}

// ===== Menu rights =============================================================================

bool CFormDataType::WriteMenuRights(QTreeWidgetItem* item, int granted, bool recursive, const QString& operatorCode)
{
    IKxFormTree* bridge = KxFormTree();
    int templateNumber = 0;
    int form = 0;
    // The module's own item is written as template 0, form 0. An item without an entry has nothing
    // to store and does not stop the others; its children are not visited.
    if (!IsTopItem(item)) {
        CFormEntry e;
        if (!FindEntryForItem(e, item))
            return true;
        templateNumber = e.nTemplate;
        form = e.nForm;
    }
    if (!SetMenuRight(KxContext().GetDatabase(), granted != 0, operatorCode, m_nType, templateNumber, form))
        return false;
    if (recursive) {
        for (int i = 0; i < bridge->ChildCount(item); ++i) {
            if (!WriteMenuRights(bridge->Child(item, i), granted, true, operatorCode))
                return false;
        }
    }
    return true;
}

bool CFormDataType::PropagateMenuRight(CKxTreeCtrl*, QTreeWidgetItem* item, int granted)
{
    IKxFormTree* bridge = KxFormTree();
    KxMenuRightsEditing& editing = KxMenuRightsEditState();
    CKxDatabase* db = KxContext().GetDatabase();
    if (!bridge || !item || !db || !editing.active)
        return false;
    // Menu rights are the administrator's to give, whichever window asks.
    QString reason;
    if (!RequireRight(kAdministratorOnly, QString(), &reason)) {
        KxError(reason);
        return false;
    }
    CKxTransaction tx(db);
    // The item and all below it get the new state, then each ancestor up to the module is written
    // with the tick it has now. One transaction holds both, so a failure cannot leave a
    // half-changed branch.
    if (!tx.IsActive() || !WriteMenuRights(item, granted, true, editing.operatorCode))
        return false;
    for (QTreeWidgetItem* up = bridge->Parent(item); up; up = bridge->Parent(up)) {
        if (!WriteMenuRights(up, bridge->GetItemCheck(up), false, editing.operatorCode))
            return false;
        if (IsTopItem(up))
            break;
    }
    if (!tx.Commit())
        return false;
    // Read back after the commit, so that the editing state matches what the file now holds.
    GetAppEnvironment().LoadMenuRights(db, editing.operatorCode, &editing.menuRights);
    return true;
}

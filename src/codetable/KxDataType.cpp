/*
 * Supplies the shared half of a module descriptor: registration, the tab label, the carry-forward
 * check, formula variables and the rebuild of its function-box item. The other virtual operations
 * get neutral defaults here, so a derived module overrides just what it takes part in. Register()
 * comes first, because the lookups and collectors further down walk the context's module list, and
 * a descriptor stays there until its destructor runs. The function box is reached through one
 * installed pointer, which may be null.
 */
#include "KxDataType.h"

#include "FormulaVarList.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "RegistryKey.h"

#include <QRegularExpression>

CKxDataType::CKxDataType() = default;

CKxDataType::~CKxDataType()
{
    // The context lists plain pointers, so the entry has to go before the object does; otherwise
    // the next walk over the modules would call into a destroyed descriptor.
    KxContext().RemoveModule(this);
}

void CKxDataType::Register()
{
    KxContext().AddModule(this);
    // Must precede the label lookup: the override sets m_nType, which is part of the value name.
    // Type 6 reads "tablabel_6"; with the type still -1 it would read "tablabel_-1".
    RegisterTemplates();
    QString label;
    const QString key = QStringLiteral("Software\\zuzedad\\") + KxContext().GetProductKey();
    // Without a stored label, m_strName keeps what the descriptor already gave it.
    if (CRegistryKey::GetString(HKEY_CURRENT_USER, key, QStringLiteral("tablabel_%1").arg(m_nType), label))
        m_strName = label;
}

int CKxDataType::CheckCarryForward(int, const QString& caption, const QString& tables, int, CKxDatabase* target,
                                   QString* message)
{
    if (message)
        message->clear();
    // A table the new file lacks holds nothing; one that is there but cannot be counted is
    // never taken for empty.
    QStringList present;
    // Any run of blanks separates table names, and empty pieces are dropped.
    for (const QString& table : tables.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        if (target && target->TableExists(table))
            present.append(table);
    }
    bool ok = true;
    // ok tells the two failures apart: still true means rows were found, false means the count
    // itself failed and the database's error is reported. A null target also ends in -1.
    if (target && target->AreTablesEmpty(present.join(u' '), &ok))
        return 0;
    if (message)
        *message = !ok && target ? caption + QStringLiteral("：") + target->LastError()
                                 : caption + QStringLiteral("：已有内容，不能结转！");
    return -1;
}

bool CKxDataType::AddFormulaVariables(CKxDatabase* db, int)
{
    if (!db)
        return false;
    CFormulaVarList list(m_nType, 0);
    list.RemoveAll();
    // The derived module fills the list through this hook; the base adds nothing.
    AddOwnFormulaVariables(list);
    return list.Save(*db);
}

void CKxDataType::RefreshFunctionTree()
{
    IKxFunctionBox* box = KxFunctionBox();
    if (!box)
        return;
    CKxTreeCtrl* tree = nullptr;
    // ClearModuleItem hands back the emptied item and sets tree, so refilling cannot double the
    // entries. A null item means the module has nothing to rebuild.
    if (QTreeWidgetItem* item = box->ClearModuleItem(m_nType, &tree))
        FillFunctionTree(tree, item);
}

void CKxDataType::RegisterTemplates() {}
bool CKxDataType::CreateTables(CKxDatabase*)
{
    return true;
}
void CKxDataType::AfterLogin(CKxDatabase*) {}
void CKxDataType::GetFunctionRights(QStringList&, QStringList&) {}
void CKxDataType::AddCodeReferences(const QString&, QStringList&, QStringList&, QStringList&, QStringList&,
                                    QStringList&)
{
}
void CKxDataType::SetDefaultPrintSettings(int, const QString&, CPrintSettings*) {}
void CKxDataType::GetTableGroups(QList<int>&, QStringList&, QStringList&) {}
bool CKxDataType::CarryToNewYear(int, CKxDatabase*, CKxDatabase*, QString*)
{
    // Having nothing to carry counts as success, so a module without yearly data doesn't stop the
    // new year.
    return true;
}

bool CKxDataType::CanChangePeriod(int, const QString&, const QString&)
{
    return true;
}

bool CKxDataType::OnPeriodChanged(int, const QString&, const QString&)
{
    return true;
}

int CKxDataType::CallFormulaFunction(CCaculateChild&, const QString&, const QString&, QString&, int&)
{
    // 0 means not handled; result and type are left untouched.
    return 0;
}

void CKxDataType::AddOwnFormulaVariables(CFormulaVarList&) {}

QString CKxDataType::PickFormulaArgument(int, const QString& text)
{
    return text;
}
void CKxDataType::GetLogOperations(QList<int>&, QStringList&) {}

bool CKxDataType::HandleRequest(int, const QString&, QString*, const QString&)
{
    return true;
}

bool CKxDataType::HandleFileRequest(int request, const QString& text, QString* answer, const QString& types,
                                    CKxDatabase*)
{
    // The default drops the file argument, so a module that needs the file itself must override
    // this method.
    return HandleRequest(request, text, answer, types);
}

int CKxDataType::GetMonthSetting(QString*)
{
    return -1;
}

QString CKxDataType::GetDataTables()
{
    return QString();
}

QString CKxDataType::ChooseValue(const QString&, const QString& text)
{
    return text;
}

void CKxDataType::FillDataInfoPage(CKxDatabase*, const QString&, const QString&, int&, QString&, QString&,
                                   QList<CDataInfoItem>&)
{
}

bool CKxDataType::RunDataInfoAction(const CDataInfoItem&, const QString&, const QString&, CKxDatabase*)
{
    return false;
}

void CKxDataType::CollectItemIcons(QList<int>&) {}

int CKxDataType::GetClipboardFormat()
{
    return 512;
}

int CKxDataType::GetClipboardLines(QStringList& lines, QTreeWidgetItem*)
{
    // Counts the lines already in the list too, so it is a total and not the number added by this
    // call.
    return int(lines.size());
}

void CKxDataType::FillFunctionTree(CKxTreeCtrl*, QTreeWidgetItem*) {}
void CKxDataType::AddTreeMenuItems(QMenu*, QTreeWidgetItem*) {}

bool CKxDataType::OnUpdateTreeCommand(int, QTreeWidgetItem*)
{
    return true;
}

bool CKxDataType::RouteTreeCommand(int, int, void*, void*, QTreeWidgetItem*)
{
    // TRUE leaves the command unhandled, unlike the open and modify operations below, where FALSE
    // is the default for doing nothing.
    return true;
}

bool CKxDataType::NewTreeItem(QTreeWidgetItem*)
{
    return false;
}

bool CKxDataType::ModifyTreeItem(QTreeWidgetItem*)
{
    return false;
}

bool CKxDataType::OpenTreeItem(QTreeWidgetItem*)
{
    return false;
}

int CKxDataType::DeleteTreeItem(QTreeWidgetItem*)
{
    return 0;
}

void CKxDataType::OnTreeItemChanged(CKxTreeCtrl*, QTreeWidgetItem*, int) {}

// ----- The registered modules -------------------------------------------------------------

CKxDataType* FindModuleDataType(int type, bool enabledOnly)
{
    for (CKxDataType* module : KxContext().GetModules()) {
        // The first module with the type decides: if it is disabled and enabledOnly is set, the
        // answer is null and the search stops.
        if (module->m_nType == type)
            return enabledOnly && !module->m_bEnabled ? nullptr : module;
    }
    return nullptr;
}

// `lists` must point to five string lists, read as parallel columns; earlier contents are
// discarded.
int CollectCodeReferences(const QString& table, QStringList* lists)
{
    for (int i = 0; i < 5; ++i)
        lists[i].clear();
    const QString upper = table.toUpper();
    for (CKxDataType* module : KxContext().GetModules())
        module->AddCodeReferences(upper, lists[0], lists[1], lists[2], lists[3], lists[4]);
    for (int k = 1; k < 5; ++k) {
        while (lists[k].size() < lists[0].size())
            lists[k].append(QString()); // a module that left a list short
    }
    for (int i = 0; i < lists[0].size(); ++i) {
        bool repeated = false;
        for (int j = 0; j < i && !repeated; ++j) {
            // Column 2, the caption, is left out of the comparison, so the earliest row survives
            // with its own caption.
            repeated = lists[0].at(j) == lists[0].at(i) && lists[1].at(j) == lists[1].at(i)
                && lists[3].at(j) == lists[3].at(i) && lists[4].at(j) == lists[4].at(i);
        }
        if (repeated) {
            for (int k = 0; k < 5; ++k)
                lists[k].removeAt(i);
            // Removal moves the next row into position i, so the index steps back to examine it.
            // With rows A, A, B, dropping the second A puts B at 1, and B is checked next.
            --i;
        }
    }
    return int(lists[0].size());
}

void CollectModuleRights(QStringList& codes, QStringList& names)
{
    codes.clear();
    names.clear();
    for (CKxDataType* module : KxContext().GetModules()) {
        QStringList moduleCodes, moduleNames;
        module->GetFunctionRights(moduleCodes, moduleNames);
        // In module 6, code "01" becomes "0601", while a four-character code passes unchanged.
        // Names are appended in the same order, so a module must return as many names as codes for
        // the two lists to match by index.
        for (const QString& code : std::as_const(moduleCodes))
            codes.append(code.size() == 2 ? ZeroPadInt(module->m_nType, 2) + code : code);
        names.append(moduleNames);
    }
}

// ----- Function box -----------------------------------------------------------------------

IKxFunctionBox::~IKxFunctionBox() = default;

namespace {

// Returns a reference to the pointer itself, so the setter below can assign through it; it starts
// as null.
IKxFunctionBox*& InstalledFunctionBox()
{
    static IKxFunctionBox* box = nullptr;
    return box;
}

} // namespace

IKxFunctionBox* KxFunctionBox()
{
    return InstalledFunctionBox();
}

// The old pointer is read before it is overwritten and returned, so the caller can put it back.
// Neither box is deleted here, and passing null uninstalls the box, after which
// RefreshFunctionTree does nothing.
IKxFunctionBox* SetKxFunctionBox(IKxFunctionBox* box)
{
    IKxFunctionBox* previous = InstalledFunctionBox();
    InstalledFunctionBox() = box;
    return previous;
}

#pragma once
// The module descriptor base. Each module of the suite (system management, the ledgers, the
// report designer, payroll, inventory, fixed assets) has one descriptor class derived from
// CKxDataType; the application makes one object of each at start-up and registers it, and
// from then on reaches the module only through these virtual operations: the function box,
// the log-in, rights, new-year files, accounting periods, backups, formulas and the
// operation log all ask every registered module, or the module that owns an item.
//
// Registered descriptors live in the context's module list (KxContext().GetModules()), in
// registration order.

#include <QList>
#include <QString>
#include <QStringList>

class CCaculateChild;
class CDataInfoItem;
class CFormulaVarList;
class CKxDatabase;
class CKxTreeCtrl;
class CPrintSettings;
class QMenu;
class QTreeWidgetItem;

class CKxDataType
{
public:
    CKxDataType();
    // Leaves the module list.
    virtual ~CKxDataType();
    CKxDataType(const CKxDataType&) = delete;
    CKxDataType& operator=(const CKxDataType&) = delete;

    // Appends the descriptor to the module list, registers its templates (which sets the type
    // number) and takes the tab label the user gave the module ("tablabel_%d").
    void Register();
    // 0 when the target's tables of `tables` are all empty; otherwise -1 with
    // "%s：已有内容，不能结转！", or with the database's message when a table could not be
    // counted (what could not be read is never taken for empty).
    virtual int CheckCarryForward(int value, const QString& caption, const QString& tables, int value2,
                                  CKxDatabase* target, QString* message);
    // Writes the module's formula variables into a new data file; modules add their default
    // data after calling this. FALSE when a write failed.
    [[nodiscard]] virtual bool AddFormulaVariables(CKxDatabase* db, int number);
    // Rebuilds the module's item of the function box.
    void RefreshFunctionTree();

    // ----- Virtual operations ----------------------------------------------------------
    // Creates and adds the document templates; sets the type number and resource id.
    virtual void RegisterTemplates();
    // Creates missing tables and upgrades old ones; FALSE when a step failed (it is tried
    // again at the next opening, and the file's data version is not stamped).
    [[nodiscard]] virtual bool CreateTables(CKxDatabase* db);
    // Run for every enabled module at the end of the log-in.
    virtual void AfterLogin(CKxDatabase* db);
    // The module's right codes (two characters, or four as stored) with their names.
    virtual void GetFunctionRights(QStringList& codes, QStringList& names);
    // The module's places that hold codes of the code table `table` (upper-cased): table entry,
    // column description, caption, file condition, server condition.
    virtual void AddCodeReferences(const QString& table, QStringList& tables, QStringList& columns,
                                   QStringList& captions, QStringList& fileConditions,
                                   QStringList& serverConditions);
    virtual void SetDefaultPrintSettings(int form, const QString& text, CPrintSettings* settings);
    virtual void GetTableGroups(QList<int>& numbers, QStringList& captions, QStringList& tables);
    // Carries one item into the new year's file; FALSE (with the reason in `message` when
    // given) when it could not.
    [[nodiscard]] virtual bool CarryToNewYear(int kind, CKxDatabase* source, CKxDatabase* target, QString* message);
    // Asked before month `month` of the module's periods gets the first day `newFirstDay`
    // in place of `oldFirstDay` (month 13: the first day of the next year); FALSE refuses.
    virtual bool CanChangePeriod(int month, const QString& newFirstDay, const QString& oldFirstDay);
    // Told after the new dates are stored, inside the change's transaction: the module
    // adjusts its dated data; FALSE undoes the whole change.
    [[nodiscard]] virtual bool OnPeriodChanged(int month, const QString& newFirstDay, const QString& oldFirstDay);
    // A report-formula function of the module: 0 not handled, 1 done, other values failed.
    virtual int CallFormulaFunction(CCaculateChild& calc, const QString& name, const QString& arguments,
                                    QString& result, int& type);
    virtual void AddOwnFormulaVariables(CFormulaVarList& list);
    // Lets the user choose the value of an argument of one of the module's formula functions
    // (`flag` as the function catalogue gives the argument's kind); the new text, `text` when
    // nothing was chosen.
    virtual QString PickFormulaArgument(int flag, const QString& text);
    virtual void GetLogOperations(QList<int>& numbers, QStringList& names);
    // A numbered request of the application; FALSE refuses it (reason or answer in `answer`).
    virtual bool HandleRequest(int request, const QString& text, QString* answer, const QString& types);
    // Adds `module` to the ";"-separated list of modules in `answer` (request 2: the modules
    // whose month-end checks failed); nothing when there is no answer.
    static void AddModuleToAnswer(QString* answer, int module)
    {
        if (!answer)
            return;
        if (!answer->isEmpty())
            *answer += u';';
        *answer += QString::number(module);
    }
    // A numbered request about the data file `file`, which need not be the open one (14: may
    // the file being opened be upgraded in one step). The default answers HandleRequest.
    virtual bool HandleFileRequest(int request, const QString& text, QString* answer, const QString& types,
                                   CKxDatabase* file);
    // The right number guarding the module's accounting months (last two digits: the function
    // code) with the name of its kind of month; negative: the module keeps no months.
    virtual int GetMonthSetting(QString* name);
    // Blank-separated names of the tables of the module's business data.
    virtual QString GetDataTables();
    virtual QString ChooseValue(const QString& prompt, const QString& text);
    virtual void FillDataInfoPage(CKxDatabase* db, const QString& year, const QString& month, int& logOperation,
                                  QString& right, QString& title, QList<CDataInfoItem>& lines);
    virtual bool RunDataInfoAction(const CDataInfoItem& line, const QString& year, const QString& month,
                                   CKxDatabase* db);
    // Adds, each once, the icon ids of the module's function-box items.
    virtual void CollectItemIcons(QList<int>& icons);
    virtual int GetClipboardFormat();
    // Adds the module's own lines for an item; the number of lines in the list.
    virtual int GetClipboardLines(QStringList& lines, QTreeWidgetItem* item);
    virtual void FillFunctionTree(CKxTreeCtrl* tree, QTreeWidgetItem* item);
    virtual void AddTreeMenuItems(QMenu* menu, QTreeWidgetItem* item);
    virtual bool OnUpdateTreeCommand(int command, QTreeWidgetItem* item);
    // FALSE: handled.
    virtual bool RouteTreeCommand(int command, int code, void* extra, void* handlerInfo, QTreeWidgetItem* item);
    virtual bool NewTreeItem(QTreeWidgetItem* item);
    // TRUE counts one use of the item.
    virtual bool ModifyTreeItem(QTreeWidgetItem* item);
    virtual bool OpenTreeItem(QTreeWidgetItem* item);
    // 0 when nothing was deleted.
    virtual int DeleteTreeItem(QTreeWidgetItem* item);
    // In the function box's rights mode: the new check state of an item as a menu right.
    virtual void OnTreeItemChanged(CKxTreeCtrl* tree, QTreeWidgetItem* item, int checked);

    int m_nType = -1;       // 0 system management, 1 and 2 the ledgers, 3 reports, 6 payroll, ...
    int m_nResourceId = 0;  // menu and icon of the module's documents
    QString m_strName;      // the tab label of the module's page in the function box
    int m_bEnabled = 1;     // shown and used
    int m_nReserved = -1;
};

// The registered descriptor of that type; null when none, or with `enabledOnly` when it is
// disabled.
CKxDataType* FindModuleDataType(int type, bool enabledOnly);
// The places of every module that hold codes of `table` (its name upper-cased), in the five
// lists of AddCodeReferences; a row equal to an earlier one but for its caption is dropped.
// Returns the number of places.
int CollectCodeReferences(const QString& table, QStringList* lists);
// Every module's right codes and names; two-character codes get the module's type number in
// two digits in front.
void CollectModuleRights(QStringList& codes, QStringList& names);

// The function box, as the main window gives it to the descriptors.
class IKxFunctionBox
{
public:
    virtual ~IKxFunctionBox();
    // The top item of module `type` with its children removed, and its tree; null without one.
    virtual QTreeWidgetItem* ClearModuleItem(int type, CKxTreeCtrl** tree) = 0;
};
IKxFunctionBox* KxFunctionBox();
IKxFunctionBox* SetKxFunctionBox(IKxFunctionBox* box);

#pragma once
// The module descriptor of the report designer (module 3): its tables, rights, logged
// operations, new-year copy and unit import, and the report catalogue in the function box
// with the commands behind it. The tree is reached through the bridge of KxFormTree.h.

#include "KxDataType.h"

#include <QHash>
#include <QString>

class CBbDataType : public CKxDataType
{
public:
    CBbDataType();
    ~CBbDataType() override;

    void RegisterTemplates() override;
    [[nodiscard]] bool CreateTables(CKxDatabase* db) override;
    void GetFunctionRights(QStringList& codes, QStringList& names) override;
    void AddCodeReferences(const QString& table, QStringList& tables, QStringList& columns, QStringList& captions,
                           QStringList& fileConditions, QStringList& serverConditions) override;
    void GetTableGroups(QList<int>& numbers, QStringList& captions, QStringList& tables) override;
    [[nodiscard]] bool CarryToNewYear(int kind, CKxDatabase* source, CKxDatabase* target, QString* message) override;
    void GetLogOperations(QList<int>& numbers, QStringList& names) override;
    bool HandleRequest(int request, const QString& text, QString* answer, const QString& types) override;

    void CollectItemIcons(QList<int>& icons) override;
    int GetClipboardFormat() override { return 531; }
    int GetClipboardLines(QStringList& lines, QTreeWidgetItem* item) override;
    void FillFunctionTree(CKxTreeCtrl* tree, QTreeWidgetItem* item) override;
    void AddTreeMenuItems(QMenu* menu, QTreeWidgetItem* item) override;
    bool OnUpdateTreeCommand(int command, QTreeWidgetItem* item) override;
    bool RouteTreeCommand(int command, int code, void* extra, void* handlerInfo, QTreeWidgetItem* item) override;
    bool NewTreeItem(QTreeWidgetItem* item) override;
    bool ModifyTreeItem(QTreeWidgetItem* item) override;
    bool OpenTreeItem(QTreeWidgetItem* item) override;
    int DeleteTreeItem(QTreeWidgetItem* item) override;
    void OnTreeItemChanged(CKxTreeCtrl* tree, QTreeWidgetItem* item, int checked) override;

    // Depth of an item: -1 outside the module, 0 the module item, 1 a master report, 2 and
    // more a sub-report; its report number and sub-report number.
    int GetItemPath(QTreeWidgetItem* item, int* no = nullptr, QString* subNo = nullptr) const;
    // Rebuilds the subtree and selects the item of (no, subNo), or the nearest one above it.
    void SelectItemPath(int no, const QString& subNo);

    // --- report window editing ---
    // The report clipboard: the last copied block of cells with their formatting codes,
    // shared by every report window for the whole program run.
    static QString& ReportClipboardText()
    {
        static QString text;
        return text;
    }

    // The catalogue commands.
    bool CreateMonthSubReports(QTreeWidgetItem* item);
    bool PasteReport(bool structure, QTreeWidgetItem* item);
    bool OpenReportFiles();

private:
    QTreeWidgetItem* ItemOrSelected(QTreeWidgetItem* item) const;
    // Asks the modify password of report `no` when it has one; FALSE when not given.
    bool CheckWritePassword(int no);
    // "%s已经月结！" for a sub-report of a closed month; TRUE when it is closed.
    bool RefuseClosedMonth(int no, const QString& subNo);
    void AddSubReportItems(int no, const QString& parent, QTreeWidgetItem* parentItem, const void* entries);

    CKxTreeCtrl* m_pTree = nullptr;
    QTreeWidgetItem* m_pModuleItem = nullptr;
    struct ItemPath
    {
        int no = 0;
        QString subNo;
    };
    QHash<QTreeWidgetItem*, ItemPath> m_items;

public:
    // --- report calculation ---
    int CallFormulaFunction(CCaculateChild& calc, const QString& name, const QString& arguments, QString& result,
                            int& type) override;
    void AddOwnFormulaVariables(CFormulaVarList& list) override;
    // The report module keeps no module-wide variable table: its variables live with each
    // report.
    [[nodiscard]] bool AddFormulaVariables(CKxDatabase* db, int number) override;
    // The catalogue's batch calculation and consolidation by unit of the item's sub-reports
    // (the module item: every report). FALSE when stopped or refused.
    bool CalculateReports(QTreeWidgetItem* item);
    bool ConsolidateByUnit(QTreeWidgetItem* item);
    // The same for report `no` (-1 every report) and sub-report `subNo` (empty: all of them).
    bool CalculateReportsFor(int no, const QString& subNo);
    bool ConsolidateByUnitFor(int no, const QString& subNo);
    // --- end report calculation ---
};

// Start-up of the report engine: the formula host that reads report cells for formulas.
void InitReportLayer();

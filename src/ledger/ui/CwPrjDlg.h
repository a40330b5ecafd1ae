#pragma once
// The chart-of-accounts dialog (layout 760): the ledger keeps its chart in it and every other
// window picks accounts through it. The coded-table dialog supplies the pages, the editing
// commands and the unit choice; the chart adds its columns (with the year-begin balances of
// the "年初余额" box), the names of the auxiliary groups, the batch change of several
// accounts, aligning the sub-accounts' directions and deleting year-begin balances.

#include "BookCardField.h"
#include "CwPrjBalances.h"
#include "KxTabDlg.h"
#include "KxTabListCtrl.h"
#include "KxTabTreeCtrl.h"

#include <functional>

class CCwPrj;

enum CwPrjCommandId : int {
    ID_CW_ADD_INFO_TOPICS = 43029,
    ID_CW_DELETE_YEAR_BEGIN = 43556,
    ID_CW_ALIGN_DIRECTIONS = 43560,
};

class CCwPrjList : public CKxTabList
{
    Q_OBJECT

public:
    explicit CCwPrjList(QWidget* parent = nullptr);

    int Book() const { return Variant(); }
    bool YearBeginMode() const { return m_pOpeningBalance && *m_pOpeningBalance && Book() != -1; }

    void Refill(int arg1 = 0, int arg2 = 0, void* arg3 = nullptr) override;
    void BuildColumns() override;
    void OnRecordsLoaded(int arg1, CKxTabArray& records, int arg2) override;
    void AddContextMenuItems(QMenu* menu) override;
    bool CheckCommand(int id) const override;
    int BatchMode(int ask) override;

    // The display text of column `id` for a loaded account.
    virtual QString ValueText(const CCwPrj& record, int id) const;
    // The column ids of the list as built last.
    const QList<int>& ColumnIds() const { return m_columnIds; }

protected:
    bool OnCommand(int id) override;

private:
    QList<CCwPrj> m_groups;
    QHash<QString, CYearBeginSum> m_balances;
    CKxTabArray* m_pLoaded = nullptr;
    // The card fields of the shown branch, from the loaded rows until their columns are built.
    QList<CBookCardField> m_cardFields;
};

class CCwPrjTree : public CKxTabTree
{
    Q_OBJECT

public:
    explicit CCwPrjTree(QWidget* parent = nullptr);

    int Book() const { return Variant(); }
    void AddContextMenuItems(QMenu* menu) override;
    bool CheckCommand(int id) const override;

protected:
    bool OnCommand(int id) override;
};

class CCwPrjDlg : public CKxTabDlg
{
    Q_OBJECT

public:
    // `mode` 0 keeps the chart, 1 picks a leaf account, 2 any account, 3 several; `book` 1, 2
    // or -1 (the auxiliary chart); `layout` goes to the views; `unitCheck` as the unit choice
    // takes it (-1 any, 0 an existing leaf unit); `code` the account shown first; `parent`
    // the parent item, by default (on the auxiliary chart) the group of `code`.
    CCwPrjDlg(CKxDatabase* db, int mode, int book, int layout, int unitCheck, const QString& code,
              const QString* parent = nullptr, int templateId = 760, bool createViews = true,
              QWidget* parent_ = nullptr);

    CCwPrj* Chart() const;
    CCwPrjList* ChartList() const;
    CCwPrjTree* ChartTree() const;
    void CreateChartViews(const QString& code, const QString* parent);

    // The designer of an account's additional-information card (the ledger tools install it):
    // module, book, the most fields, the account code, the database.
    using AddInfoEditor = std::function<void(int module, int book, int fields, const QString& code, CKxDatabase* db)>;
    static void SetAddInfoEditor(AddInfoEditor editor);
    static AddInfoEditor& GetAddInfoEditor();

protected:
    bool OnInitDialog() override;
};

// The check shared by the list and the tree for the chart's own commands.
bool CwPrjCommandAllowed(const CKxTab* table, int book, int id, int selected);
// Asks, then has the engine give every sub-account the direction of its first-level account,
// and tells the outcome; the number of accounts changed, -1 when nothing ran.
int OfferAlignChildDirections(CKxDatabase* db, int book);

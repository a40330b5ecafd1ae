#pragma once
// The item grid of a payment-in form (control 1016 of 812): the paid-in amount split over the
// auxiliary items of the paying-in account's one group besides the unit group, one row per
// item with its code, its name and its amount. The save (SaveYsNote) checks the rows.

#include "CwPrj.h"
#include "MSFlexGrid.h"
#include "YsMoneyRecord.h"
#include "YsNoteSave.h"

#include <QList>

class CKxDatabase;

class CJkGrid : public CMSFlexGrid
{
    Q_OBJECT

public:
    explicit CJkGrid(QWidget* parent = nullptr);
    ~CJkGrid() override;

    CKxDatabase* m_pDatabase = nullptr;
    // The paying-in account (the double-entry ledger's chart).
    CCwPrj m_account{1};
    // The stored lines of the form; the grid takes them into its cells and empties the list.
    QList<CYsMoneyRecord> m_lines;

    int GetColumnCount() const override { return 4; }
    CFlexGridColumn GetColumnDef(int column) const override;
    void FillFromLines() override;
    void OnCellsChanged(int row, int column) override;
    void CommitCellEdit() override;
    void OnCellButton() override;

    // The rows that are not blank, as typed.
    QList<CYsNoteItemRow> ItemRows() const;
    // Whether any row holds an item code: the account may not change under typed items.
    bool HasCodes() const;

signals:
    // After a change of the cells: whether codes are typed and the items' total as text.
    void itemsChanged(bool hasCodes, const QString& total);

private:
    // The account's first auxiliary position and its group; -1 when it has none.
    int Position() const;
    int Group() const;
    // The name of the item `key` (group digit and code); empty when there is none.
    QString ItemName(const QString& key) const;

    int m_position = -1;
};

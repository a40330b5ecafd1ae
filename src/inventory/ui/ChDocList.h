#pragma once
// The list of the stock documents of one type matching the owner's conditions (list 1022 of
// the condition dialogs and of the browse and pick dialogs built on them), one row per
// document: a compact key, the date, the operator of each workflow step (with the voucher of
// the voucher steps) and the linked document's key; the image shows the state. Selections go
// to and from the owner as full document keys. Orders can be stopped and resumed (44225).

#include "KxListCtrl.h"
#include "StockDocEngine.h"

#include <QString>
#include <QStringList>

// The rows of one load of a stock document list, made into texts as the list shows them.
class CChListRows final : public IKxListRows
{
public:
    QList<QStringList> cells;
    int RowCount() const override { return int(cells.size()); }
    QString RowText(int row, int column) const override { return cells.value(row).value(column); }
};

class CChDocList : public CKxListCtrl
{
    Q_OBJECT

public:
    explicit CChDocList(QWidget* parent = nullptr);
    ~CChDocList() override;

    CKxDatabase* m_pDatabase = nullptr;
    int m_nDocClass = 0;
    int m_nBusinessKind = 0;
    int m_nSign = 1;
    QString* m_pYear = nullptr;
    QString* m_pMonth = nullptr;
    QString* m_pDay = nullptr;
    QString m_strKeyYear, m_strKeyMonth;
    QStringList m_arrKeys;
    CStockDocEngine* m_pFilter = nullptr;
    int m_nDocIcon = 0;
    int* m_pFlowStep = nullptr;
    int* m_pStepDone = nullptr;
    QString* m_pOperator = nullptr;

    // ----- CKxListCtrl slots ---------------------------------------------------------------------
    QStringList GetSelectedTexts() const override;
    void AddContextMenuItems(QMenu* menu) override;
    bool IsCommandAllowed(int id) const override;
    int GetColumnFormat(int column) const override;
    void GetIconIds(QList<int>& ids) const override;
    void SetupColumns() override;
    void LoadRows() override;
    // The condition of the listed documents ("Where ..."), values quoted.
    virtual QString BuildWhere() const;
    // BuildWhere's condition for another pattern of header fields.
    QString BuildWhereFor(const CStockDocEngine& pattern) const;

    // Selects the rows of these document keys (turned into row keys in place); how many.
    int SelectDocuments(QStringList& keys);
    // 中止 or 恢复 of the selected orders, each re-read under the write lock and changed in one
    // transaction; the orders left as they were are named in one message.
    void OnStopOrder();
    // FALSE when the documents could not be read (the list then stays empty).
    bool LastLoadSucceeded() const { return m_bLoaded; }

    bool OnCommand(int id) override;

private:
    QString FixedCounterpart() const;
    QList<int> m_steps;
    bool m_bLoaded = true;
};

#pragma once
// The base of the inventory report grids with one row per item, customer, fund account or
// operator: the column sets of items, customers and fund accounts and the value-kind column
// maker, the standard footer notes, the fillers of those columns from the rows' codes (one
// reading of each table, whatever the number of rows) and the hidden key cells read by the
// three drill-downs 查存货明细账 (43044), 查往来账 (43040) and 查单据 (43043).
//
// Key index n addresses the cell at (number of shown columns + n) of a row; -1: no such key.

#include "ForthView.h"
#include "KxDoc.h"

#include <functional>

class CCh;
class CKxTab;

class CPchDoc : public CKxDoc
{
public:
    CPchDoc();
    ~CPchDoc() override;

    // ----- Column sets (ids b + offset, +100 when shown by default) ----------------------------
    static void AddItemColumns(CFormDefinition& definition, int b);
    static void AddCustomerColumns(CFormDefinition& definition, int b);
    static void AddAccountColumns(CFormDefinition& definition, int b);
    // Value kind 0 数量, 1 单价, 2 金额, 3 金额(不含税), 4 税额; only the amount kinds are summed.
    void AddValueColumn(CFormDefinition& definition, int kind, int number, int shown, const QString& prefix) const;
    static void SetPageFootFields(QList<CFormHeadNote>& notes);
    // The notes of a report of one time: "时间" (#ch_t) in the middle of the head, then the
    // page-foot fields.
    static void SetTimeAndFootNotes(CFormDefinition& definition);

    // ----- Fillers over the current rows ----------------------------------------------------------
    // One entry per row is appended to each out array, also when no item column is shown; an
    // item the catalogue does not hold gives empty cells, decimals 0 and 4 and factor 0.
    // FALSE when the catalogue could not be read (the arrays then carry those defaults).
    bool FillItemColumns(int bigUnit, const QStringList& codes, QList<int>& quantityDecimals,
                         QList<int>& priceDecimals, QList<double>& factors, int b);
    // The one-row step: the shown item columns of row `row` from `item`; `at` the positions of
    // fields 0 to 8 (ItemColumnPositions).
    void FillItemCells(int row, const CCh& item, int bigUnit, const QList<int>& at);
    QList<int> ItemColumnPositions(int b) const;
    bool FillCustomerColumns(const QStringList& codes, int b);
    bool FillAccountColumns(const QStringList& codes, int b);

    // Pictures of the row's item (图片, F8); FALSE when there is nothing to show.
    bool ShowItemPictures(int row);

    // The tip of a body cell of the shown column `column` whose field number lies in
    // [first, last]: `table`'s description of the code in key cell `key`; empty elsewhere.
    QString DescribeRowCode(QString& text, int row, int column, const QString& area, int key, int first, int last,
                            CKxTab& table, int variant);
    // "查存货明细账" for 43044 and "图片" for 43050, both available, after the base's texts.
    void GetItemCommandText(int command, bool& remove, QString& text);

    // The open texts of the document's catalogue entry (without an entry, texts of its own);
    // when they are not `count` they start over, all empty but the first two dates, this month.
    QStringList& PeriodOpenTexts(int count);

    QString KeyCell(int row, int key) const;
    void SetKeyCell(int row, int key, const QString& text);
    void SetCell(int row, int position, const QString& text);

    // 1 or more: the pay side 付 (suppliers); below 1 the receive side 收.
    int nSign = 1;
    int nItemKey = -1;
    int nCustomerKey = -1;
    int nDocNumberKey = -1;
    int nDocKindKey = -1;
    int bUnitUniform = 0;
};

// Shows the pictures of an item; FALSE when it has none.
bool ShowStockItemPictures(CKxDatabase* db, const QString& code, const QString& unit);

// TRUE when every non-blank row carries the same text in the shown column `number` (also
// for a document without such rows); FALSE when the column is not shown.
bool IsColumnUniform(const CKxDoc* doc, int number);

class CPchView : public CForthView
{
    Q_OBJECT

public:
    explicit CPchView(QWidget* parent = nullptr);
    ~CPchView() override;

    CPchDoc* GetPchDoc() const;
    int CurrentRow() const { return m_cur.nRow; }

    // What opens a form of the inventory module (the windows default to the catalogue's
    // opener; tests record the call): FALSE when nothing opened. Returns the previous one.
    using DocumentOpener = std::function<bool(int templateNumber, int form, const QStringList& parameters)>;
    static DocumentOpener SetDocumentOpener(DocumentOpener opener);

    // 43044 opens the item ledger (OnItemLedger) and 43050 (F8) the pictures of the row's item
    // in the reports with an item key.
    bool IsCommandEnabled(int command) override;
    bool OnCommand(int id) override;
    virtual void OnItemLedger() {}
    void OnItemPictures();
    // Each opens nothing unless its command is enabled here and now (the rights are asked again).
    void OpenItemLedger(const QString& time, const QString& warehouse);
    void OpenCustomerLedger(const QString& time);
    // `kind` below 0: the row's kind key.
    void OpenSourceDocument(int kind);

protected:
    // Inserts the items before 剪切 (57635), then a separator.
    void InsertMenuItems(QMenu* menu, const QList<QPair<int, QString>>& items);
    // 查存货明细账 and 图片 ...\tF8.
    void InsertItemMenuItems(QMenu* menu);
    void keyPressEvent(QKeyEvent* e) override;
    bool OpenForm(int templateNumber, int form, const QStringList& parameters);
};

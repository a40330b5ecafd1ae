#pragma once
// The sales price list (销售价格表) and the planned stock-level list (计划储量表), template 169:
// one table (effective date) of one kind for the items of a class filter, one row per item (a
// second for an item with a big unit in the price list), one column per price kind (or per
// level: 低储量, 高储量), each cell showing the value in force on the table's date. A save
// stores the values that differ from those in force before the date as that date's rows.
//
// The form number is the table kind (0 prices, anything else levels). Behind the n shown
// cells a row keeps: n the name and model (规格), n + 1 "unit\nbig unit\nfactor" as loaded,
// n + 2 the unit marker (0 unit, 1 big unit), n + 3 + k the value of shown column k in force
// before the table's date.
//
// The open mode is [class filter, category filter, chosen dates ...].

#include "ChMxbDoc.h"
#include "ChxjRecord.h"
#include "ForthView.h"

class CChxjDoc : public CChMxbDoc
{
public:
    CChxjDoc();
    ~CChxjDoc() override;

    void InitDocument() override;
    void SaveOpenMode() override;
    // No value kind refuses ("没有设置销售价种！"); then dialog 849 chooses the tables (or a new
    // one, whose date dialog 840 asks).
    bool CanOpen(int mode) override;
    // Editable for the table's maker with the kind's operate right while it is not reviewed,
    // and only when the rows could be read.
    bool IsReadOnly() override;
    // The stored columns are dropped and rebuilt when they no longer match the value kinds.
    void LoadFormat() override;
    // The table's rows come from the price or level table in LoadData, not from stock lines.
    void BeforeLoad() override {}
    void LoadData() override;
    void Refresh() override { CKxDoc::Refresh(); }
    // Under the table's write lock: the changed values replace the date's rows within the
    // class filter. FALSE with the cursor on the failing row.
    [[nodiscard]] bool SaveData(int flag) override;
    void SetModulePrintVariables() override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    int GetFormId() override { return m_entry.nForm; }
    void MakeDefaultColumns(CFormDefinition& definition) override;
    int GetColumnKind(const CFormDefinition& definition, int position) override;
    void MakeDefaultHeadNotes(CFormDefinition& definition) override;
    void MakeDefaultHeadingBlocks(CFormDefinition& definition) override { CKxDoc::MakeDefaultHeadingBlocks(definition); }
    QString GetCellTip(QString& text, void* view, int row, int column, const QString& area) override;

    // The rows to store: TRUE when every non-blank row is sound; else the reason in `message`
    // and the row in `failRow`.
    bool CollectValuesToSave(CChxjRecordArray& rows, QString& message, int* failRow);

    // Previous (`next` FALSE) and next table.
    bool CanStep(bool next) const;
    // Moves to the other table and loads it; FALSE when there is none to move to or the
    // changes of the current one were neither saved nor dropped.
    bool Step(bool next);

    // The value of shown column `column` in force before the table's date, and whether the
    // shown value equals it.
    QString PreviousValue(int row, int column) const;
    bool ShowsPreviousValue(int row, int column) const;
    // Whether the shown column holds a value kind.
    bool IsValueColumn(int column) const;

    int m_nKind = 0;
    // CHZ class filter, CHD category filter, T the date shown, OPR[0] maker, OPR[1] reviewer.
    CChxjRecord m_header;
    CKxTabArray m_valueKinds;
    QStringList m_chosenDates;
    int m_nDateIndex = 0;
    bool m_bExisting = true;
    // FALSE when the catalogue or the values could not be read: nothing is saved then.
    bool m_bLoaded = false;
    int m_nFailedRow = -1;

private:
    bool LoadValueKinds();
    int ValueColumnCount(const CFormDefinition& definition) const;
    // Runs the date dialog for a new table; FALSE when cancelled.
    bool AskNewDate();
};

class CChxjView : public CForthView
{
    Q_OBJECT

public:
    explicit CChxjView(QWidget* parent = nullptr);
    ~CChxjView() override;

    CChxjDoc* GetChxjDoc() const;
    bool IsCellEditable(int row, int column, const QString& area) override;
    // In the stock-level window the unit cell of an item with a big unit lists the unit and
    // the big unit; a row on the big unit stores its levels as whole big units.
    bool GetCellChoices(int mode, int& handled, QSize& size, int row, int column, const QString& area) override;
    QColor GetCellTextColor(int column, int row, const QString& area) override;
    // Without a name column the code cell shows the code and the item's name.
    bool DrawCellCustom(KxFormPaint& dc, int row, int column, const QString& area) override;
    void OnPrepareContextMenu(QMenu* menu) override;
    bool OnCommand(int id) override;
    bool IsCommandEnabled(int id) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void OnItemPictures();
};

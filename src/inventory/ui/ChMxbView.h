#pragma once
// The grid window of the inventory business lists (the detail list, the summary, and the base
// of the stock-document entry view): the context menu with its drill-downs and display
// switches, the guard of the workflow-step commands, the colours and drawing of item cells,
// and the footer's derived figures (total quantity, average prices, discount rate).

#include "ForthView.h"

#include <functional>

class CChMxbDoc;
class CKxDoc;
class QListWidget;
class QMenu;

// The unit choices of an item row: the unit and the big unit from the row's hidden
// "unit\nbig unit\nfactor" cell. FALSE, and nothing added, for an item without a factor.
bool AddItemUnitChoices(QListWidget* list, const QString& units);


class CChMxbView : public CForthView
{
    Q_OBJECT

public:
    explicit CChMxbView(QWidget* parent = nullptr);
    ~CChMxbView() override;

    CChMxbDoc* GetMxbDoc() const;

    // What opens a form of the inventory module with its arguments (the windows default to
    // the form catalogue's opener; tests record the call): FALSE when nothing opened.
    using FormOpener = std::function<bool(int templateNumber, int form, const QStringList& arguments)>;
    static FormOpener SetFormOpener(FormOpener opener);

    // Whether a workflow-step command (43029, 43034-43038) may run on the document's current
    // record; `perform` 1 to perform the step, 0 to take it back. Only a guard of the menu:
    // the engine checks again when the step runs.
    bool CheckCommandState(int command, bool show, int* perform = nullptr, int* step = nullptr);
    // Flips a display switch and lays the rows out again in the new columns.
    void ToggleDisplayOption(int& option);

    void OnItemLedger();
    void OnCustomerLedger();
    void OnOpenDocument();
    void OnItemPictures();

    // ----- Overrides ---------------------------------------------------------------------------
    void ResetView() override;
    bool OnCommand(int id) override;
    // The total amount in capitals after "合计" while that switch is on.
    QString TotalsSuffix(const QStringList& totals, QString* align) override;
    bool IsCommandEnabled(int id) override;
    QColor GetCellTextColor(int column, int row, const QString& area) override;
    bool DrawCellCustom(KxFormPaint& dc, int row, int column, const QString& area) override;
    void AddRowToTotals(int row, QList<double>& sums) override;
    void OnPrepareContextMenu(QMenu* menu) override;
    void AddContextMenuItems(QMenu* menu);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool InTextArea() const { return m_cur.sArea == QStringLiteral("TEXT"); }
    static bool OpenForm(int templateNumber, int form, const QStringList& arguments);

private:
    // Whether the rows added to the footer so far share one unit.
    struct UnitRun
    {
        int lastRow = -1;
        bool mixed = false;
    } m_unitRun;
};

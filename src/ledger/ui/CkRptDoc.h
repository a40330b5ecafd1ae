#pragma once
// The auxiliary-ledger detail report (template 110; forms 110 and 130): the posted lines of
// the ledger cross-analysed by up to six dimensions, the account (5) and the auxiliary
// positions K0-K4 (0-4), nested in the order the operator chose; under each leaf item of a
// position the items of the next. The value columns are formulas of the report calculator
// (y, f, n) over the engine's auxiliary-ledger sums, by default one "y(account)" column per
// debit-side account with auxiliary accounting.
//
// The report may be a series: one report per unit and restriction combination that the open
// dialog enumerated, stepped with 上一张 (43012) and 下一张 (43013) and printed whole. Each
// report is built with its unit made the application's current one for the build only.
//
// The open choices are the template's 45 open-mode texts. Every row keeps six hidden cells:
// the item code of each nesting position on the row's path.

#include "ForthView.h"
#include "KxDoc.h"
#include "LedgerSums.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

constexpr int ID_CKRPT_PREVIOUS = 43012;
constexpr int ID_CKRPT_NEXT = 43013;

// One item of a nesting position: its code (an auxiliary code with its group digit, or an
// account code), its name and its level below the group (0 for the first).
struct CCkRptItem
{
    QString code;
    QString name;
    int level = 0;
};

class CCkRptDoc : public CKxDoc
{
public:
    CCkRptDoc();
    ~CCkRptDoc() override;

    void InitDocument() override;
    // The open dialog of the report; FALSE (cancelled, or no dialog installed) abandons the
    // opening.
    bool CanOpen(int mode) override;
    void BeforeLoad() override;
    void LoadData() override;
    void SetModulePrintVariables() override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    void SaveOpenMode() override;
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    int GetColumnKind(const CFormDefinition& definition, int position) override;
    void MakeDefaultHeadNotes(CFormDefinition& definition) override;
    void MakeDefaultHeadingBlocks(CFormDefinition& definition) override;
    // With the dynamic heading the notes are rebuilt from the open choices at every load.
    bool UseStoredFormat(int part) override;
    void Refresh() override;
    // The format dialog's formula chooser: the function wizard on the report's functions.
    // Asked with a zero flag it only sets the flag (a chooser is offered).
    QString ChooseColumnFormula(QString& text, void* context, const QString& formula) override;

    // What the opening asks: the report's open dialog, installed by the ledger tools' windows
    // (or a test). It reads and sets the members below and the series lists. Returns the one
    // installed before.
    using OpenAsker = std::function<bool(CCkRptDoc* doc)>;
    static OpenAsker SetOpenAsker(OpenAsker asker);

    // The series entry `m_nCurrent`: its restrictions and its unit.
    void SelectSeriesReport();
    int SeriesLength() const { return int(m_series[0].size()); }
    // The open-mode texts of the current choices.
    QStringList GetOpenTexts() const;
    void SetOpenTexts(const QStringList& texts);
    int Book() const { return m_nModule == 2 ? 2 : 1; }

    // The engine's sums and the items of each position as the last load read them.
    QList<CAuxLedgerSum> m_sums;
    QList<CCkRptItem> m_items[6];

    QString m_strPeriod[2];
    int m_bRange = 0;
    QString m_strRestrict[6];
    int m_columnOrder[6] = {0, -1, -1, -1, -1, -1};
    int m_groups[6] = {0, -1, -1, -1, -1, -1};
    int m_lowestLevel[5] = {3, 3, 3, 3, 3};
    int m_skipEmpty[6] = {1, 1, 1, 1, 1, 1};
    int m_bBookRecords = 1;
    int m_bReportedRecords = 0;
    int m_nAmountUnit = 0;
    int m_bUnreviewed = 0;
    QString m_strUnitFilters[2];
    int m_bEnumerateUnits = 0;
    int m_enumerate[5] = {0, 0, 0, 0, 0};
    int m_bDynamicHeading = 1;
    // List 0 the unit of each report of the series, lists 1-5 the restrictions of K0-K4.
    QStringList m_series[6];
    int m_nCurrent = 0;

private:
    void CapDecimalsByUnit();
    void LoadItems();
    void BuildRowsAtDepth(int depth, QString codes[6], int levels[6]);
    bool HasMatchingSums(const QString codes[6]) const;
    void FillRowCodeCells(QStringList& row, const CCkRptItem& item);
    void EvaluateValueColumns();
    void PruneEmptyRows();
    QString DimensionTitle(int dimension) const;

    int m_nNameColumn = -1;
};

class CCkRptView : public CForthView
{
    Q_OBJECT

public:
    explicit CCkRptView(QWidget* parent = nullptr);
    ~CCkRptView() override;

    CCkRptDoc* GetCkDoc() const;
    void ResetView() override;
    void OnPrepareContextMenu(QMenu* menu) override;
    bool IsCommandEnabled(int command) override;
    bool OnCommand(int command) override;
    // Only leaf rows count: a parent's next row is its descendant.
    void AddRowToTotals(int row, QList<double>& sums) override;

    // Prints (or overprints) every report of the series from the current one on, the first
    // with the print dialog and the others straight after it; the current report is the same
    // again at the end. A cancelled print ends the series.
    void PrintSeries(bool overprint);

protected:
    // Ctrl+PageUp and Ctrl+PageDown step through the series.
    void keyPressEvent(QKeyEvent* e) override;
};

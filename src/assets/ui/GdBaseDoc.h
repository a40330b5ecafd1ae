#pragma once
// The base of the fixed-asset report grids (balances, business detail, change statement,
// classified summary, depreciation and workload tables): the report's conditions and how
// they are kept between openings, the default columns (asset, quantity, life, value,
// classification and breakdown columns) and the routines that fill them, the header notes
// of the filters in force, the print variables, the totals rule of the grouped reports and
// the drill-downs of a row (查明细账, 查业务, 图片, the card as a cell tip).
//
// Every row keeps, after its shown cells, the asset code in its first hidden cell (empty on
// group and total rows); grouped reports keep the group key in the second.

#include "ForthView.h"
#include "GdBusinessRecord.h"
#include "KxDoc.h"

#include <functional>

class QMenu;
class CKxTabArray;
struct GdCardIndex;
struct GdReportFilter;

class CGdBaseDoc : public CKxDoc
{
public:
    static constexpr int kParameterCount = 19;

    CGdBaseDoc();
    ~CGdBaseDoc() override;

    // Replaces the query-condition dialog that asks the conditions before the window opens
    // (empty: the dialog): TRUE when the user chose, with the conditions in the document.
    using ConditionRunner = std::function<bool(CGdBaseDoc* doc)>;
    static ConditionRunner SetConditionRunner(ConditionRunner runner);

    // ----- Opening and keeping the conditions -----------------------------------------------
    virtual void LoadOpenParams();
    virtual bool AskOpenConditions();
    void InitDocument() override { LoadOpenParams(); }
    bool CanOpen(int mode) override;
    bool IsReadOnly() override { return true; }
    void SaveOpenMode() override;
    // The conditions as the engine takes them.
    GdReportFilter Conditions() const;

    // ----- Form defaults -------------------------------------------------------------------
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    // The five footer notes (单位名, 页码, 套打页码, 主管名, 制表).
    void MakeDefaultHeadNotes(CFormDefinition& definition) override { SetDefaultFootFields(definition); }
    void SetDefaultFootFields(CFormDefinition& definition);
    // Every load: the header notes follow the filters in force.
    void AdjustFormat(CFormDefinition& definition) override { UpdateHeadNotes(definition); }
    void UpdateHeadNotes(CFormDefinition& definition);
    void SetModulePrintVariables() override { SetPrintVariables(); }
    void SetPrintVariables();
    void GetCommandText(int command, bool& remove, QString& text) override;
    bool OnCommand(int command) override;
    bool IsCommandEnabled(int command) override;
    int AddRowToTotals(const QStringList& row, QList<double>& sums) override;
    QString GetCellTip(QString& text, void* view, int row, int column, const QString& area) override;

    // ----- Column builders (ids b + offset, +100 when shown by default) ----------------------
    void AddAssetColumns(CFormDefinition& definition, int b);
    static void AddRemarkColumn(CFormDefinition& definition, bool shown, int id);
    void AddQuantityColumns(CFormDefinition& definition, int b);
    void AddLifeColumns(CFormDefinition& definition, bool combined, int b);
    void AddValueColumns(CFormDefinition& definition, int b);
    void AddClassColumns(CFormDefinition& definition, int b);
    // figure 0 原值, 1 累计折旧: the total, then a column per item of every classification.
    void AddClassBreakdownColumns(CFormDefinition& definition, int figure, int b);

    // ----- Row fillers: mode 0 a row's businesses are those of its asset, 1 business i is row i
    void FillAssetColumns(const GdCardIndex& cards, int b);
    void FillQuantityColumns(int mode, const GdCardIndex& cards, const CGdBusinessArray& businesses, int b);
    void FillLifeColumns(int mode, const GdCardIndex& cards, const CKxTabArray& categories,
                         const CGdBusinessArray& businesses, int b);
    void FillValueColumns(int mode, const CGdBusinessArray& businesses, int b);
    void FillClassColumns(int kind, int id, int mode, const CGdBusinessArray& businesses);
    // The cards and internal categories; FALSE (shown) when they could not be read.
    bool LoadCardsAndCategories(const QString& unit, GdCardIndex& cards, CKxTabArray& categories);
    // The asset (base 1), quantity (45), life (50) and, with `values`, value (55) columns
    // from the unit's cards and the businesses.
    void FillCardColumns(int mode, const CGdBusinessArray& businesses, const QString& unit, bool values);

    // Two spaces before the 代码 and 名称 cells of each group row for every earlier group row
    // whose key begins its own (grouped reports).
    void IndentSubRows();

    // ----- Rows -----------------------------------------------------------------------------
    QString HiddenCell(int row, int cell) const { return m_rows.value(row).value(m_nShownColumns + cell); }
    QString AssetCode(int row) const { return HiddenCell(row, 0); }
    // The cell of the shown column with that id; empty when the column is not shown.
    QString Cell(int row, int id) const;
    // The asset pictures of a row's asset (图片); FALSE when there is nothing to show.
    bool ShowPictures(int row);
    // The pictures stored for an asset of a unit, in the picture viewer; FALSE when it has
    // none (or no code).
    static bool ShowAssetPictures(CKxDatabase* db, const QString& unit, const QString& code);
    // The row the views stand on (图片 and the tips read it).
    int m_nCurrentRow = -1;

    // ----- Conditions -----------------------------------------------------------------------
    int m_nKind = 0;
    int m_bWorkload = 0;
    QString m_sDateFrom;
    QString m_sDateTo;
    int m_bDateTo = 0;
    int m_bUnreviewed = 0;
    CGdBusinessRecord m_Cond;
    int m_bNew = 1;
    int m_bChange = 1;
    int m_bDepreciate = 1;
    int m_bRetire = 1;
    int m_bDetail = 0;
    int m_nRowClass = 0;
    int m_nColClass = 0;
    int m_nColFigure = 0;

protected:
    // Whether depreciation is computed and the national categories are used (parameters 0, 1).
    bool Depreciates() const;
    bool UsesNationalCategories() const;
    // The indices of the businesses of row `row`; `byAsset` indexes them by asset for mode 0.
    QList<int> BusinessesOfRow(int mode, int row, const CGdBusinessArray& businesses,
                               const QHash<QString, QList<int>>& byAsset) const;
    static QHash<QString, QList<int>> IndexByAsset(const CGdBusinessArray& businesses);
    // The positions of the shown columns b .. b + count - 1 (-1 when hidden); FALSE when none.
    bool FindShownColumns(int b, int count, QList<int>& at) const;
    // `fill` for each row with the first business that belongs to it.
    void ForEachFirstBusiness(int mode, const CGdBusinessArray& businesses,
                              const std::function<void(int, const CGdBusinessRecord&)>& fill) const;
    void SetCell(int row, int position, const QString& text);
};

// The view base: 查明细账 and 查业务 of the current row.
class CGdBaseView : public CForthView
{
    Q_OBJECT

public:
    explicit CGdBaseView(QWidget* parent = nullptr);
    ~CGdBaseView() override;

    CGdBaseDoc* GetGdDoc() const;
    int CurrentRow() const { return m_cur.nRow; }
    // What opens a template's document (the windows default to the catalogue's opener; tests
    // record the call): FALSE when nothing opened.
    using DocumentOpener = std::function<bool(int templateNumber, int form, const QStringList& parameters)>;
    static DocumentOpener SetDocumentOpener(DocumentOpener opener);
    // Opens a template's document through the opener; FALSE when nothing opened.
    static bool OpenDocument(int templateNumber, int form, const QStringList& parameters);
    // What shows the card of a business in look-only mode (the card dialog installs it).
    using BusinessViewer = std::function<void(CKxDatabase* db, const QString& unit, const QString& date,
                                              const QString& number)>;
    static BusinessViewer SetBusinessViewer(BusinessViewer viewer);

    // 查明细账: the detail ledger of the asset in hidden cell `offset`.
    void OpenDetailLedger(int offset);
    // 查业务: the business in hidden cells `offset` (date), +1 (number), +2 (kind).
    void OpenBusiness(int offset);
    bool OnCommand(int id) override;
    bool IsCommandEnabled(int command) override;

protected:
    // Inserts the items before 剪切 (57635); `business` adds 查业务.
    void InsertMenuItems(QMenu* menu, bool business);
    void keyPressEvent(QKeyEvent* e) override;
};

/*
 * Shows for one date how the stock of the chosen catalogue items stands against their lower and
 * upper levels, with the dialog that picks date, class, category and statuses. InitDocument reads
 * seven texts kept on the template into the document's members, CanOpen lets the dialog change
 * them, and SaveOpenMode writes them back in the same order. LoadData joins catalogue, levels and
 * stock by item code, sorts each item with ClassifyStockLevel and leaves out the unticked
 * statuses. The column numbers set in MakeDefaultColumns tie the definition, the loaded values and
 * the view's colours together.
 */
#include "ChNumRptDoc.h"

#include "BusyWindow.h"
#include "ChCatalogue.h"
#include "ChCategoryCombos.h"
#include "ChYeDlg.h"
#include "ChxjRecord.h"
#include "DropDownTree.h"
#include "FormDefinition.h"
#include "KxDate.h"
#include "KxDocTemplate.h"
#include "KxLayout.h"
#include "KxPrompt.h"
#include "KxTabArray.h"
#include "KxText.h"
#include "StockDocEngine.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <cmath>

namespace {

// A level closer to zero than this counts as not set, and stock this close to a level counts as
// having reached but not passed it, so tiny rounding errors do not change a status.
constexpr double kLevelTolerance = 1e-7;

// Being local to the function, the slot is built on first use and is empty until
// SetConditionRunner fills it.
CChNumRptDoc::ConditionRunner& NumRunnerSlot()
{
    static CChNumRptDoc::ConditionRunner runner;
    return runner;
}

// Takes the place of the template's parameter list for a document without a template.
// LoadOpenParams writes the defaults into it through a reference, so it cannot be const, and all
// such documents share it.
QStringList& NumNoParameters()
{
    static QStringList none;
    return none;
}


} // namespace

// With both levels set, the limits themselves are still normal: for levels 10 and 50, stock 9 is
// Low, 10 and 50 are Normal, 51 is Over. A level is tested by its size without sign, so a negative
// one counts as set.
StockLevelStatus ClassifyStockLevel(double q, double low, double high)
{
    const bool hasLow = std::fabs(low) >= kLevelTolerance;
    const bool hasHigh = std::fabs(high) >= kLevelTolerance;
    if (!hasLow && !hasHigh)
        return StockLevelStatus::Unset;
    // Only an upper level: the lower one stands at nothing reached.
    if (!hasLow || q < low - kLevelTolerance)
        return StockLevelStatus::Low;
    if (!hasHigh || q > high + kLevelTolerance)
        return StockLevelStatus::Over;
    return StockLevelStatus::Normal;
}

CChNumRptDoc::CChNumRptDoc() = default;
CChNumRptDoc::~CChNumRptDoc() = default;

CChNumRptDoc::ConditionRunner CChNumRptDoc::SetConditionRunner(ConditionRunner runner)
{
    // The old runner is moved out before the slot is overwritten, so that the caller can put it
    // back later.
    ConditionRunner previous = std::move(NumRunnerSlot());
    NumRunnerSlot() = std::move(runner);
    return previous;
}

void CChNumRptDoc::LoadOpenParams()
{
    m_nExtraCells = 1;
    m_nTotalRows = 0;
    nItemKey = 0;
    // A reference, not a copy: defaults filled in below also land in the template's own list.
    QStringList& texts = m_pTemplate ? m_pTemplate->m_openModes : NumNoParameters();
    // A list that is too short is replaced whole, not padded: date, class and category become
    // empty and the four status flags become "1", so all statuses are shown.
    if (texts.size() < kParameterCount) {
        texts = QStringList(kParameterCount, QString());
        for (int i = 3; i < kParameterCount; ++i)
            texts[i] = QStringLiteral("1");
    }
    sTime = texts[0];
    sClass = texts[1];
    sCategory = texts[2];
    bShowLow = TextToInt(texts[3]);
    bShowNormal = TextToInt(texts[4]);
    bShowOver = TextToInt(texts[5]);
    bShowUnset = TextToInt(texts[6]);
}

void CChNumRptDoc::SaveOpenMode()
{
    // The order must match the indexes 0 to 6 read in LoadOpenParams; a new parameter has to be
    // added in both places and in kParameterCount.
    if (m_pTemplate)
        m_pTemplate->m_openModes = {sTime,
                                    sClass,
                                    sCategory,
                                    QString::number(bShowLow),
                                    QString::number(bShowNormal),
                                    QString::number(bShowOver),
                                    QString::number(bShowUnset)};
    CPchDoc::SaveOpenMode();
}

bool CChNumRptDoc::RunOpenDialog()
{
    // A runner replaces the dialog completely: it gets the document, has to set the members
    // itself, and its result is returned as the dialog's would be.
    if (NumRunnerSlot())
        return NumRunnerSlot()(this);
    CChNumRptDlg dlg(m_pDb);
    // The date is held as one text and cut by position: "20240531" gives "2024", "05" and "31". It
    // is joined again the same way after the dialog.
    dlg.m_strYear = sTime.left(4);
    dlg.m_strMonth = sTime.mid(4, 2);
    dlg.m_strDay = sTime.mid(6);
    dlg.m_strItemClass = sClass;
    dlg.m_strItemCategory = sCategory;
    dlg.m_bShowLow = bShowLow;
    dlg.m_bShowNormal = bShowNormal;
    dlg.m_bShowOver = bShowOver;
    dlg.m_bShowUnset = bShowUnset;
    // Nothing has been copied back yet, so a cancelled dialog leaves the document's conditions as
    // they were.
    if (dlg.DoModal() != IDOK)
        return false;
    sTime = dlg.m_strYear + dlg.m_strMonth + dlg.m_strDay;
    sClass = dlg.m_strItemClass;
    sCategory = dlg.m_strItemCategory;
    bShowLow = dlg.m_bShowLow;
    bShowNormal = dlg.m_bShowNormal;
    bShowOver = dlg.m_bShowOver;
    bShowUnset = dlg.m_bShowUnset;
    return true;
}

void CChNumRptDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    definition.sName = QStringLiteral("储量监控情况表");
    definition.nOpen = 0;
    definition.nTopNum = 2;
}

void CChNumRptDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    AddSequenceColumn(definition);
    AddItemColumns(definition, 1);
    const char* const names[5] = {"低储", "下限储量", "正常", "上限储量", "超储"};
    // The columns get types 120 to 124. Their last two digits, 20 to 24, are what LoadData looks
    // them up by and what GetCellTextColor tests, so the order of the names must not change alone.
    for (int i = 0; i < 5; ++i)
        definition.AddColumn(120 + i, 1414, 0, 6, QString::fromUtf8(names[i]) + QStringLiteral("/NUMBER/RIGHT/0010"));
    CKxDoc::MakeDefaultColumns(definition);
}

void CChNumRptDoc::MakeDefaultHeadNotes(CFormDefinition& definition)
{
    SetTimeAndFootNotes(definition);
}

void CChNumRptDoc::SetModulePrintVariables()
{
    SetPrintVariable(QStringLiteral("#ch_t"), FormatDateText(sTime, QString()), QStringLiteral("时间"));
}

void CChNumRptDoc::GetCommandText(int command, bool& remove, QString& text)
{
    GetItemCommandText(command, remove, text);
}

QString CChNumRptDoc::GetCellTip(QString& text, void*, int row, int column, const QString& area)
{
    CCh item;
    return DescribeRowCode(text, row, column, area, nItemKey, 1, 9, item, 0);
}

void CChNumRptDoc::LoadData()
{
    CBusyWindow busy;
    // Rows and row flags run in parallel by index, so they are cleared together here and appended
    // together below.
    m_rows.clear();
    m_rowFlags.clear();
    // The catalogue, the levels and the stock, each in one reading, matched by item code.
    CCh table;
    CKxTabArray items;
    table.SelectRecords(m_pDb, 0, CCh::BuildClassCondition(sClass, sCategory, 1, m_pDb), QString(), &items);
    CChxjRecordArray levels[2];
    CChxjRecord().ReadAtDate(m_pDb, 1, sClass, sCategory, sTime, levels);
    // Older levels first, so that one dated on the report's day replaces them.
    QHash<QString, QPair<double, double>> byItem;
    for (const CChxjRecordArray* set : {&levels[1], &levels[0]}) {
        for (const CChxjRecord& r : *set) {
            // CHX "1" marks a lower level, any other value an upper one. The first access creates
            // the pair as 0 and 0, so an item with just one kind of record keeps the other level
            // at 0, which means not set.
            QPair<double, double>& level = byItem[r.KNO];
            (r.CHX == QLatin1String("1") ? level.first : level.second) = r.PR;
        }
    }
    QStringList stockItems;
    QList<double> quantities;
    // A negative result is a failure. Whatever was read is dropped and the report goes on with
    // stock 0 for every item.
    if (CStockDocEngine::QueryItemStockForLevels(m_pDb, sTime, sClass, sCategory, &stockItems, &quantities) < 0) {
        stockItems.clear();
        quantities.clear();
    }
    QHash<QString, double> stock;
    // Inserting overwrites, so walking from the end lets the first entry win if a code is listed
    // twice.
    for (int i = int(stockItems.size()) - 1; i >= 0; --i)
        stock.insert(stockItems[i], quantities[i]);

    const QList<int> at = ItemColumnPositions(1);
    int cells[5];
    for (int k = 0; k < 5; ++k)
        cells[k] = FindValueColumn(20 + k);
    for (int i = 0; i < items.GetSize(); ++i) {
        const auto& item = static_cast<const CCh&>(items[i]);
        const QString code = item.CodeValue();
        const QPair<double, double> level = byItem.value(code);
        const double q = stock.value(code, 0.0);
        const StockLevelStatus status = ClassifyStockLevel(q, level.first, level.second);
        // Column 2 serves Normal and Unset alike: an item without levels shows its stock under 正常,
        // and only the flag that decides whether it is listed differs.
        int column = 2;
        int shown = bShowNormal;
        switch (status) {
        case StockLevelStatus::Unset:
            shown = bShowUnset;
            break;
        case StockLevelStatus::Low:
            column = 0;
            shown = bShowLow;
            break;
        case StockLevelStatus::Over:
            column = 4;
            shown = bShowOver;
            break;
        case StockLevelStatus::Normal:
            break;
        }
        if (!shown)
            continue;
        QStringList row;
        QString flags;
        MakeEmptyRow(row, flags);
        // The row has to be in m_rows before it is filled, because the calls below address it by
        // its index.
        m_rows.append(row);
        m_rowFlags.append(flags);
        const int r = int(m_rows.size()) - 1;
        FillItemCells(r, item, 1, at);
        SetKeyCell(r, 0, code);
        // The stock goes into the one column of its status and the levels into theirs. For levels
        // 10 and 50 and stock 60 the five values are 0, 10, 0, 50, 60.
        const double values[5] = {column == 0 ? q : 0, level.first, column == 2 ? q : 0, level.second,
                                  column == 4 ? q : 0};
        for (int k = 0; k < 5; ++k)
            SetCell(r, cells[k], item.FormatQtyByUnits(values[k]));
    }
}

// ===== The view ==================================================================================

CChNumRptView::CChNumRptView(QWidget* parent) : CPchView(parent)
{
}

CChNumRptView::~CChNumRptView() = default;

QColor CChNumRptView::GetCellTextColor(int column, int row, const QString& area)
{
    Q_UNUSED(row);
    CPchDoc* doc = GetPchDoc();
    if (doc && area == QLatin1String("TEXT")) {
        // The screen column is translated to its place in the definition. The default of -1 and
        // the range test let columns without a definition fall through to the area's colour.
        const int position = doc->m_columnPositions.value(column, -1);
        if (position >= 0 && position < doc->m_def.aColumns.size()) {
            // 21 and 23 are the lower and upper level columns, from types 121 and 123.
            const int id = doc->m_def.aColumns[position].nType % 100;
            if (id == 21 || id == 23)
                return QColor(0, 0, 255);
        }
    }
    return GetArea(area);
}

int CChNumRptView::ShowCurrentCellChoices()
{
    OnItemLedger();
    return 1;
}

// The ledger is opened with the report's own date. If the view holds no document of this type,
// nothing happens.
void CChNumRptView::OnItemLedger()
{
    if (auto* doc = dynamic_cast<CChNumRptDoc*>(GetDocument()))
        OpenItemLedger(doc->sTime, QString());
}

// ===== The dialog ================================================================================

CChNumRptDlg::CChNumRptDlg(CKxDatabase* db, QWidget* parent) : CKxVrkDlg(851, db, parent, 128)
{
    m_bEnterMovesFocus = false;
    m_bDayOptional = false;
    setWindowTitle(QStringLiteral("储量监控情况表"));
    AddReportRowLabel(this, 0, "&T.时间：", 7);
    PlaceReportControl(new QComboBox(this), 2004, ReportDialogUnits(49, 7, 48, 12));
    PlaceReportControl(new QComboBox(this), 2005, ReportDialogUnits(99, 7, 40, 12));
    PlaceReportControl(new QComboBox(this), 2006, ReportDialogUnits(141, 7, 40, 12));
    AddReportRowLabel(this, 1011, "&F.分类：", 23);
    PlaceReportControl(new QComboBox(this), 2002, ReportDialogUnits(49, 23, 50, 12));
    PlaceReportControl(new QComboBox(this), 1047, ReportDialogUnits(101, 23, 80, 12));
    auto* group = new QGroupBox(QStringLiteral("监测状态"), this);
    group->setGeometry(ReportDialogUnits(7, 40, 174, 30));
    // The control numbers do not follow the order on screen and must agree with those in
    // DoDataExchange. Each x is counted from the left edge of the group box, hence the 7 added
    // below.
    const struct
    {
        int id;
        const char* text;
        int x;
    } boxes[] = {{1084, "低储", 10}, {1086, "正常", 52}, {1085, "超储", 94}, {1083, "未设置", 136}};
    for (const auto& b : boxes)
        PlaceReportControl(new QCheckBox(QString::fromUtf8(b.text), this), b.id, ReportDialogUnits(7 + b.x, 52, 40, 12));
    auto* ok = new QPushButton(QStringLiteral("&O.打开"), this);
    ok->setDefault(true);
    PlaceReportControl(ok, IDOK, ReportDialogUnits(95, 78, 42, 14));
    PlaceReportControl(new QPushButton(QStringLiteral("&X.取消"), this), IDCANCEL, ReportDialogUnits(139, 78, 42, 14));
    setFixedSize(ReportDialogUnits(0, 0, 188, 78 + 14 + 16).size());
}

CChNumRptDlg::~CChNumRptDlg() = default;

bool CChNumRptDlg::OnInitDialog()
{
    if (!CKxVrkDlg::OnInitDialog())
        return false;
    // The tree is kept because CheckAndSave reads the chosen categories from it.
    m_treeItemCategory = InitItemClassCombos(m_pDatabase, this, m_strItemClass, m_strItemCategory, -1, -1, 0);
    UpdateData(false);
    return true;
}

bool CChNumRptDlg::DoDataExchange(bool save)
{
    if (!CKxVrkDlg::DoDataExchange(save))
        return false;
    DDX_Check(save, 1084, m_bShowLow);
    DDX_Check(save, 1086, m_bShowNormal);
    DDX_Check(save, 1085, m_bShowOver);
    DDX_Check(save, 1083, m_bShowUnset);
    return true;
}

bool CChNumRptDlg::CheckAndSave()
{
    // Class and category are read straight from their controls here, not through DoDataExchange. A
    // missing or hidden category tree gives an empty category, so a choice left in a hidden tree
    // has no effect.
    m_strItemClass = ChosenItemCode(GetDlgItem(2002));
    m_strItemCategory = m_treeItemCategory && !m_treeItemCategory->isHidden() ? CollectLineCodes(m_treeItemCategory)
                                                                               : QString();
    // The flags are tested as members, so the exchange from the check boxes must have run before
    // this.
    if (!m_bShowLow && !m_bShowNormal && !m_bShowOver && !m_bShowUnset)
        return FailAt(1084, QStringLiteral("应该至少选择一种监测状态！"), MB_OK | MB_ICONERROR);
    return true;
}

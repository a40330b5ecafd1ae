/*
 * Collects and checks the conditions of a grouped stock summary, with the groups laid out as rows
 * or as columns. The constructor places the controls in a full layout, and OnInitDialog then hides
 * what the document type or mode lacks and closes the gaps. Changed conditions refill the list of
 * group elements, because an element is offered only while its condition box is usable. On OK the
 * group element is settled first, as the unit check depends on it, before CheckAndSave reads the
 * remaining choices.
 */
#include "ChGrpRptDlg.h"

#include "ChCategoryCombos.h"
#include "ChYeDlg.h"
#include "InventoryParams.h"
#include "KxComboHelpers.h"
#include "KxNumber.h"
#include "KxTab.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "StockReportVocabulary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <memory>

namespace {

// The condition box of each group element; 0 for the operators, which have none.
constexpr int kElementBoxes[8] = {1024, 1031, 1027, 1029, 2002, 1047, 0, 0};

} // namespace

CChGrpRptDlg::CChGrpRptDlg(CKxDatabase* db, int docClass, int kind, int sign, QWidget* parent)
    : CChCondDlg(850, db, docClass, kind, sign, parent)
{
    // The year and the month boxes offer no empty entry.
    m_bYearOptional = false;
    m_bMonthOptional = false;
    // A starting value; OnOK chooses the mode again from the group element.
    m_nUnitCheckMode = 0;
    setWindowTitle(QStringLiteral("分类汇总表"));
    const auto combo = [this](int id, int x, int y, int w) {
        PlaceReportControl(new QComboBox(this), id, ReportDialogUnits(x, y, w, 12));
    };
    const auto check = [this](int id, const char* text, int x, int y, int w) {
        PlaceReportControl(new QCheckBox(QString::fromUtf8(text), this), id, ReportDialogUnits(x, y, w, 12));
    };
    AddReportRowLabel(this, 1080, "&C.按：", 7);
    combo(1079, 49, 7, 90);
    PlaceReportControl(new QLabel(QStringLiteral("分类汇总"), this), 1013, ReportDialogUnits(142, 7, 40, 12));
    AddReportRowLabel(this, 1083, "&K.页栏数：", 23);
    combo(1087, 49, 23, 50);
    AddReportRowLabel(this, 1082, "&E.金额：", 39);
    combo(1084, 49, 39, 60);
    combo(1081, 111, 39, 50);
    AddReportRowLabel(this, 1085, "&H.合计栏：", 55);
    const char* const totals[7] = {"数量", "单价", "金额", "销售价", "销售额", "毛利价", "毛利额"};
    for (int i = 0; i < 7; ++i)
        check(1089 + i, totals[i], 49 + 42 * i, 55, 41);
    AddReportRowLabel(this, 1086, "&L.分类栏：", 70);
    check(1096, "数量", 49, 70, 41);
    check(1097, "单价", 91, 70, 41);
    check(1098, "金额", 133, 70, 41);
    AddReportRowLabel(this, 0, "&T.时间：", 86);
    combo(2007, 49, 86, 44);
    combo(2008, 95, 86, 30);
    combo(2009, 127, 86, 30);
    check(2013, "至", 160, 86, 22);
    combo(2010, 184, 86, 44);
    combo(2011, 230, 86, 30);
    combo(2012, 262, 86, 30);
    AddReportRowLabel(this, 0, "&P.流程：", 103);
    combo(1033, 49, 103, 84);
    combo(1034, 135, 103, 48);
    AddReportRowLabel(this, 1011, "&F.分类：", 119);
    combo(2002, 49, 119, 46);
    combo(1047, 97, 119, 86);
    AddReportRowLabel(this, 1023, "单位：", 136);
    combo(2001, 49, 136, 134);
    // Four spare unit rows are created hidden, each with a label and a text beside it: i 3 gives
    // ids 1043 and 1044 at height 200.
    for (int i = 0; i < 4; ++i) {
        const int y = 152 + 16 * i;
        AddReportRowLabel(this, 1037 + 2 * i, "单位：", y);
        PlaceReportControl(new QLabel(this), 1038 + 2 * i, ReportDialogUnits(49, y, 134, 12));
        ShowItem(1037 + 2 * i, 0, 0);
        ShowItem(1038 + 2 * i, 0, 0);
    }
    const struct
    {
        int label, box;
        const char* text;
        int y;
    } selectors[] = {{1025, 1024, "仓库：", 220}, {1030, 1031, "客单：", 237}, {1026, 1027, "客户：", 253},
                     {1028, 1029, "客二：", 270}};
    for (const auto& s : selectors) {
        AddReportRowLabel(this, s.label, s.text, s.y);
        combo(s.box, 49, s.y, 134);
    }
    auto* ok = new QPushButton(QStringLiteral("&O.打开"), this);
    ok->setDefault(true);
    // The button places are provisional; OnConditionChanged moves both below the last selector and
    // fits the height of the dialog.
    PlaceReportControl(ok, IDOK, ReportDialogUnits(250, 288, 42, 14));
    PlaceReportControl(new QPushButton(QStringLiteral("&X.取消"), this), IDCANCEL, ReportDialogUnits(294, 288, 42, 14));
    resize(ReportDialogUnits(0, 0, 350, 310).size());
}

CChGrpRptDlg::~CChGrpRptDlg() = default;

bool CChGrpRptDlg::DoDataExchange(bool save)
{
    if (!CChCondDlg::DoDataExchange(save))
        return false;
    // The column flags travel with the exchange, while the combo choices are read by index in
    // CheckAndSave.
    for (int flag = 0; flag < 10; ++flag)
        DDX_Check(save, ColumnBoxId(flag), m_bShowColumn[flag]);
    return true;
}

bool CChGrpRptDlg::OnInitDialog()
{
    // Starts with the CKxVrkDlg step alone. InitConditions runs at the very end, when the boxes it
    // works with have been filled and placed.
    if (!CKxVrkDlg::OnInitDialog())
        return false;
    const bool rowMode = !m_bColumnMode;
    if (auto* label = GetDlgItem(1080))
        label->setProperty("text", rowMode ? QStringLiteral("&C.行按：") : QStringLiteral("&C.栏按："));

    // Columns per page: 05 栏 ... 50 栏, the kept number or else 10 栏.
    if (auto* pages = Item<QComboBox>(1087)) {
        pages->clear();
        // The index is the column count less 5, so 5 stands for 10 columns and a kept 12 gives 7.
        int chosen = 5;
        for (int n = 5; n <= 50; ++n) {
            pages->addItem(ZeroPadInt(n, 2) + QStringLiteral(" 栏"));
            if (n == m_nColumnsPerPage)
                chosen = n - 5;
        }
        pages->setCurrentIndex(chosen);
    }
    // A layout by rows has no columns per page, so that line is hidden and the next ones move up.
    if (rowMode) {
        ShowItemRange(1083, 1087, 0, 0);
        AlignRowsWith(GetDlgItem(1084), GetDlgItem(1087), 30);
    }

    // Amount kinds: only documents know cost and margin.
    QStringList names;
    const int kinds = ListValueKinds(m_nDocClass != 0, m_nBusinessKind, m_nSign, &m_amountKindIds, &names, 0);
    if (auto* amounts = Item<QComboBox>(1084)) {
        amounts->clear();
        amounts->addItems(names);
        // A kept kind that this document type lacks falls back to the first one offered.
        int at = int(m_amountKindIds.indexOf(m_nAmountKind));
        if (at < 0) {
            at = 0;
            m_nAmountKind = m_amountKindIds.value(0);
        }
        amounts->setCurrentIndex(at);
    }
    // With fewer than two kinds there is nothing to choose, and a layout by rows does not ask. The
    // tax box then moves into the free place.
    const bool amountHidden = kinds < 2 || rowMode;
    if (amountHidden) {
        ShowItem(1084, 0, 0);
        PlaceWindowBy(0, GetDlgItem(1081), GetDlgItem(1084), 1);
    }

    // Tax mode: only documents of a general taxpayer may leave the tax out.
    auto* tax = Item<QComboBox>(1081);
    if (tax) {
        tax->clear();
        tax->addItems({QStringLiteral("不含税"), QStringLiteral("含税")});
    }
    if (!(m_nDocClass == 0 && GetInventoryParamInt(0, m_pDatabase) != 0)) {
        // Without the choice the mode is fixed at 1, the tax-included entry. If the amount box is
        // hidden too, the whole line is empty and the lines below it close up.
        m_nTaxMode = 1;
        ShowItem(1081, 0, 0);
        if (amountHidden) {
            ShowItem(1082, 0, 0);
            AlignRowsWith(GetDlgItem(1089), GetDlgItem(1084), 30);
        }
    }
    // A kept value outside 0 and 1 selects nothing, and CheckAndSave then refuses until one is
    // chosen.
    if (tax)
        tax->setCurrentIndex(m_nTaxMode >= 0 && m_nTaxMode <= 1 ? m_nTaxMode : -1);

    bool any = false;
    for (int flag : m_bShowColumn)
        any = any || flag;
    // Defaults apply when no column is kept at all. They are set before the loop below, which
    // clears the flags of kinds the type does not have.
    if (!any) {
        for (int flag : {0, 2, 3, 4, 6})
            m_bShowColumn[flag] = 1;
    }

    // The total boxes carry the type's price and amount names; a kind the type lacks gives
    // its place to the boxes after it.
    QList<int> ids;
    QStringList prices, totals;
    // The ids and both name lists share their indexes, so the place of a kind in ids finds its
    // price name and its total name.
    ListValueKinds(m_nDocClass != 0, m_nBusinessKind, m_nSign, &ids, &prices, 1);
    ListValueKinds(m_nDocClass != 0, m_nBusinessKind, m_nSign, nullptr, &totals, 2);
    for (int i = 0; i < 3; ++i) {
        // Each kind owns two neighbouring boxes: i 1 has its price in 1092 and its total in 1093.
        const int priceBox = 1090 + 2 * i;
        const int at = int(ids.indexOf(i));
        if (at >= 0) {
            if (auto* box = GetDlgItem(priceBox))
                box->setProperty("text", prices[at]);
            if (auto* box = GetDlgItem(priceBox + 1))
                box->setProperty("text", totals[at]);
            continue;
        }
        // The flags go with the boxes; a hidden box left ticked would still count as a chosen
        // column in CheckAndSave.
        m_bShowColumn[4 + 2 * i] = 0;
        m_bShowColumn[5 + 2 * i] = 0;
        QWidget* price = GetDlgItem(priceBox);
        ShowItem(priceBox, 0, 0);
        ShowItem(priceBox + 1, 0, 0);
        // The last pair has no boxes after it to move.
        if (i < 2 && price)
            PlaceWindowBeside(GetDlgItem(priceBox + 2), GetDlgItem(1095), price, 11);
    }

    // The column boxes belong to the layout by columns; here they vanish and the time line takes
    // the place of the totals.
    if (rowMode) {
        for (int flag = 0; flag < 10; ++flag)
            ShowItem(ColumnBoxId(flag), 0, 0);
        ShowItem(1085, 0, 0);
        ShowItem(1086, 0, 0);
        AlignRowsWith(GetDlgItem(2007), GetDlgItem(1089), 30);
    }

    InitItemClassCombos(m_pDatabase, this, m_strItemClass, m_strItemCategory);
    // Comes after the flags are final, so the boxes show the defaults and the cleared pairs.
    UpdateData(false);
    return InitConditions();
}

// Rebuilds the offered elements and keeps the current one if it is still among them. With none
// left the element becomes -1 and the box is disabled, which makes OnOK refuse.
int CChGrpRptDlg::ArrangeSelectors()
{
    m_elementCodes.clear();
    auto* elements = Item<QComboBox>(1079);
    if (elements)
        elements->clear();
    for (int i = 0; i < 8; ++i) {
        if (kElementBoxes[i] != 0) {
            QWidget* box = GetDlgItem(kElementBoxes[i]);
            // A disabled condition box takes its element out of the choice. The operators have no
            // box and depend on their label alone.
            if (box && !box->isEnabled())
                continue;
        }
        const QString label = GetGroupingDimensionLabel(m_nDocClass, m_nBusinessKind, m_nSign, i);
        if (label.isEmpty())
            continue;
        // Grows in step with the combo entries, so a combo index finds its element even when some
        // are left out: with elements 0, 2 and 6 offered, index 1 means 2.
        m_elementCodes.append(i);
        if (elements)
            elements->addItem(label);
    }
    if (elements) {
        if (m_elementCodes.isEmpty()) {
            m_nGroupElement = -1;
            elements->setEnabled(false);
        } else {
            // An element no longer offered gives way to the first in the list.
            int at = int(m_elementCodes.indexOf(m_nGroupElement));
            if (at < 0)
                at = 0;
            elements->setEnabled(true);
            elements->setCurrentIndex(at);
            m_nGroupElement = m_elementCodes[at];
        }
    }
    return CChCondDlg::ArrangeSelectors();
}

void CChGrpRptDlg::OnConditionChanged()
{
    const int last = ArrangeSelectors();
    QWidget* reference = GetDlgItem(last >= 0 ? last : 2002);
    if (!reference)
        return;
    PlaceWindowBy(0, GetDlgItem(IDOK), reference, 30);
    PlaceWindowBy(0, GetDlgItem(IDCANCEL), reference, 30);
    StretchWindowTo(this, reference, 30, 16);
}

void CChGrpRptDlg::OnOK()
{
    auto* elements = Item<QComboBox>(1079);
    const int at = elements ? elements->currentIndex() : -1;
    if (at < 0 || at >= m_elementCodes.size()) {
        FailAt(1079, QStringLiteral("未选择按什么要素分类汇总！"), MB_OK | MB_ICONERROR);
        return;
    }
    m_nGroupElement = m_elementCodes[at];
    // For kinds 3 and 4 this element ranges over the counterpart's warehouses, so the counterpart
    // unit is checked here and a failure keeps the dialog open.
    if (m_nGroupElement == 2 && (m_nBusinessKind == 3 || m_nBusinessKind == 4)) {
        // The counterpart warehouses of a transfer belong to one leaf unit.
        if (!CheckLeafUnit(m_filter.FDO, GetDlgItem(1031)))
            return;
        m_nUnitCheckMode = 2;
    } else {
        int tableKind = 0;
        // Built just to ask whether its codes are restricted by unit, which gives mode 0, or not,
        // which gives 2; the pointer frees it afterwards.
        std::unique_ptr<CKxTab> table(
            CreateGroupingDimensionTable(m_nDocClass, m_nBusinessKind, m_nSign, m_nGroupElement, &tableKind));
        if (table)
            m_nUnitCheckMode = table->IsUnitRestricted() ? 0 : 2;
    }
    CChCondDlg::OnOK();
}

// Page columns, amount kind and shown columns are required in the layout by columns alone, because
// the other layout hides their boxes. The shared conditions are checked last.
bool CChGrpRptDlg::CheckAndSave()
{
    auto* pages = Item<QComboBox>(1087);
    // The entry is cut at its blank before conversion, so the text for 05 columns gives 5. No
    // selection gives -1.
    m_nColumnsPerPage = pages && pages->currentIndex() >= 0 ? TextToInt(CutAtBlank(GetComboSelText(pages))) : -1;
    if (m_bColumnMode && m_nColumnsPerPage < 0)
        return FailAt(1087, QStringLiteral("未选择每页栏数！"), MB_OK | MB_ICONERROR);
    auto* amounts = Item<QComboBox>(1084);
    const int kind = amounts ? amounts->currentIndex() : -1;
    // The combo index is turned into the kind's id, since a type may offer just some of the kinds.
    m_nAmountKind = kind >= 0 && kind < m_amountKindIds.size() ? m_amountKindIds[kind] : -1;
    if (m_bColumnMode && m_nAmountKind < 0)
        return FailAt(1084, QStringLiteral("未选择金额类别！"), MB_OK | MB_ICONERROR);
    auto* tax = Item<QComboBox>(1081);
    m_nTaxMode = tax ? tax->currentIndex() : -1;
    // Required in both layouts; where the box is hidden, OnInitDialog has already selected an
    // entry.
    if (m_nTaxMode < 0)
        return FailAt(1081, QStringLiteral("未选择金额含税模式！"), MB_OK | MB_ICONERROR);
    bool any = false;
    for (int flag : m_bShowColumn)
        any = any || flag;
    if (m_bColumnMode && !any)
        return FailAt(1089, QStringLiteral("未选择栏！"), MB_OK | MB_ICONERROR);
    return CChCondDlg::CheckAndSave();
}

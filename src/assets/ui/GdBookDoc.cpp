/*
 * Shows fixed assets as ledger pages, one asset to a page. Opening sets the unit, the year and
 * unreviewed choices, and fills m_pages with asset codes, either from two texts or through a
 * chooser. Refresh then runs BuildBook, which reads the page's card, depreciation method, current
 * state and business rows, and reloads the format when the workload method comes or goes. The
 * default columns and the print variables depend on those members. FormatRow leaves the business
 * kind in a hidden cell, and the view reads it back to decide how a row's document opens.
 */
#include "GdBookDoc.h"

#include "BusyWindow.h"
#include "CurrentUnitGuard.h"
#include "FormDataType.h"
#include "GdBaseDoc.h"
#include "GdDirDlg.h"
#include "GdLb.h"
#include "GdModifyDlg.h"
#include "GdParams.h"
#include "KxDate.h"
#include "KxNumber.h"
#include "KxRights.h"
#include "KxTabArray.h"
#include "KxDocTemplate.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"

#include <QKeyEvent>

#include <cmath>

namespace {

constexpr int kBookPicture = 43050, kBookFindDocument = 43044;

// One chooser serves all documents. As a function static it is created on first use, so
// SetAssetChooser can replace it before any book has been opened.
CGdBookDoc::AssetChooser& BookChooserSlot()
{
    static CGdBookDoc::AssetChooser chooser = [](CGdBookDoc& doc, QString& year, int& withUnreviewed,
                                                 QStringList& codes) {
        return CGdDirDlg::PickLedgerAssets(doc.m_pDb, nullptr, year, withUnreviewed, codes);
    };
    return chooser;
}

// Same pattern as the chooser. The card and the dialog are locals, so the viewer has to stay
// modal: DoModal must not return while the dialog still uses them. The business key is set before
// AttachTable is called.
CGdBookView::BusinessViewer& BookViewerSlot()
{
    static CGdBookView::BusinessViewer viewer = [](CKxDatabase* db, const QString& unit, const QString& date,
                                                   const QString& number) {
        CGd card;
        CGdModifyDlg dlg(db, nullptr);
        dlg.m_business.HDO = unit;
        dlg.m_business.T = date;
        dlg.m_business.DH = number;
        dlg.AttachTable(&card, 0, 0, 0, 3);
        dlg.DoModal();
    };
    return viewer;
}

// The last two digits of a type are the column's id and the hundreds only mark it: 114 gives 14,
// while 17 stays 17. Compare ids, not raw types, or marked columns are missed.
int BookColumnId(const CFormItem& column)
{
    return column.nType % 100;
}

} // namespace

CGdBookDoc::CGdBookDoc() = default;
CGdBookDoc::~CGdBookDoc() = default;

// Hands back the chooser that was installed, so a caller can put it back later. With an empty
// function installed, AskOpenParams returns false.
CGdBookDoc::AssetChooser CGdBookDoc::SetAssetChooser(AssetChooser chooser)
{
    return std::exchange(BookChooserSlot(), std::move(chooser));
}

// Asks the parameter at each call and keeps no copy in the document, so columns, column kinds and
// print variables all follow the same setting.
bool CGdBookDoc::Depreciating() const
{
    return GetFixedAssetParamInt(0, m_pDb) != 0;
}

// ===== Opening ===================================================================================

void CGdBookDoc::LoadOpenParams()
{
    // The account book's choices that apply to assets; its account and auxiliary state stays
    // empty (an asset book need not have the ledger's tables).
    m_nModule = 21;
    m_nKind = KIND_STANDARD;
    m_nExtraCells = HIDDEN_CELLS;
    QStringList list = m_pTemplate ? m_pTemplate->m_openModes : QStringList();
    // The stored choices are used only when the list has exactly the expected length. Otherwise
    // every entry is blank, which reads as no period, no unreviewed businesses and no year, and
    // the fixed indexes below stay in range.
    if (list.size() != kParameterCount)
        list = QStringList(kParameterCount, QString());
    m_bPeriodGiven = TextToInt(list[7], 0);
    m_bIncludeUnreviewed = TextToInt(list[9], 0);
    m_strYear = list[15];
    m_bAuxBook = m_bAuxBookChosen = 0;
    m_nStyle = m_nStyleChosen = 0;
    m_nColumnSourceChosen = -1;
    OutputMode = OUTPUT_DETAIL;
    m_nCarryFlag = -1;
    m_nPage = 0;
    m_pages.clear();
    m_line.Clear();
    m_line.F = 1;
    const QString unit = GetUnitCode();
    // The array is emptied before the table class is checked, so a kind without a class leaves an
    // empty list rather than the records of an earlier opening.
    const auto load = [&](int kind, CKxTabArray& records) {
        int variant = 0;
        const auto table = GetGdItemTableClass(kind, &variant);
        records.RemoveAll();
        if (table)
            table->LoadByKey(m_pDb, variant, QString(), &records, CKxTab::MATCH_BRANCH, &unit, 0);
    };
    load(0, m_Categories);
    load(1, m_NationalCategories);
    load(2, m_AcquisitionWays[0]);
    // Despite the member's name, the second element holds kind 6, which is printed as the
    // retirement reason (退役原因). Kind 2, the way of acquisition, is in the first.
    load(6, m_AcquisitionWays[1]);
    load(5, m_UsageStates);
    load(4, m_Uses);
    load(3, m_Departments);
    // -1 stands for "no page built yet". Refresh takes it as a reason to load the format whatever
    // method the first asset turns out to have.
    m_nMethod = -1;
}

// Opens a single page over all years with unreviewed businesses included. With any other number of
// texts it returns before touching the document.
bool CGdBookDoc::OpenWithParameters(const QStringList& parameters)
{
    if (parameters.size() != 2)
        return false;
    SetUnit(parameters[0]);
    m_bUnitChosen = 1;
    m_nPage = 0;
    m_bPeriodGiven = 0;
    m_bIncludeUnreviewed = 1;
    m_bWithSubAccounts = 0;
    m_nStyle = m_nStyleChosen = 0;
    OutputMode = OUTPUT_DETAIL;
    m_pages.clear();
    CVoucherLine page;
    page.KNO = parameters[1];
    m_pages.append(page);
    return true;
}

bool CGdBookDoc::AskOpenParams()
{
    // The chooser works on copies, so cancelling leaves the document's year and unreviewed choice
    // as they were.
    QString year = m_strYear;
    int withUnreviewed = m_bIncludeUnreviewed;
    QStringList codes;
    if (!BookChooserSlot() || !BookChooserSlot()(*this, year, withUnreviewed, codes))
        return false;
    // The directory may have made another unit current: the book takes it.
    SetUnit(GetCurrentUnitCode());
    m_bUnitChosen = 1;
    m_strYear = year;
    // An empty year means every year. The flag and the text have to agree, because BuildBook hands
    // the year on only while the flag is set.
    m_bPeriodGiven = year.isEmpty() ? 0 : 1;
    m_bIncludeUnreviewed = withUnreviewed ? 1 : 0;
    m_nPage = 0;
    m_pages.clear();
    // Codes are trimmed and blank ones dropped, since each page must name an asset. If nothing is
    // left the opening fails, though unit and year have already been taken over.
    for (const QString& code : codes) {
        if (code.trimmed().isEmpty())
            continue;
        CVoucherLine page;
        page.KNO = code.trimmed();
        m_pages.append(page);
    }
    return !m_pages.isEmpty();
}

// ===== The page ==================================================================================

void CGdBookDoc::BuildBook()
{
    CBusyWindow busy;
    // The unit is read once and used for the card, the state and the rows, so that all parts of
    // the page belong to the same unit. The guard stays in scope until the method ends and covers
    // every read below.
    const QString unit = GetUnitCode();
    CCurrentUnitGuard guard(unit);
    m_line = CurrentPage();
    m_line.F = 1;
    m_nStyle = 0;
    m_bDetail = 1;
    // Cleared first, so that an asset whose card isn't found doesn't show the fields of the page
    // before it.
    m_Card.ClearValues();
    m_Card.LoadByKey(m_pDb, 0, m_line.KNO, nullptr, CKxTab::MATCH_KEY, &unit, 0);
    CGdLb category;
    const QString lb = m_Card.TextValue(CGd::kLb).trimmed();
    // The method comes from the card's category in the list loaded at opening. An empty or unknown
    // category falls back to what a blank record returns for -1.
    m_nMethod = !lb.isEmpty() && category.FindInRecords(lb, &m_Categories, CKxTab::MATCH_KEY, nullptr) > 0
                    ? category.GetDepreciationMethod()
                    : CGdLb().GetDepreciationMethod(-1);
    // A fresh record drops the previous asset's figures. Unit, asset and both categories have to
    // be filled in before LoadCurrentState, which is called on this record.
    m_State = CGdBusinessRecord();
    m_State.HDO = unit;
    m_State.KNO = m_line.KNO;
    m_State.LB = lb;
    m_State.GB = m_Card.TextValue(CGd::kGb).trimmed();
    CGdBusinessArray lines[2];
    m_State.LoadCurrentState(m_pDb, lines);
    // Set again after the load, so the record names this unit and asset whatever the load left in
    // it.
    m_State.HDO = unit;
    m_State.KNO = m_line.KNO;
    // The first list feeds the texts for acquisition and retirement, the second those for
    // department, use and usage state. Swapping them would print the wrong shares.
    m_WayShares = lines[0];
    m_DeptShares = lines[1];
    m_strBookTitle = QStringLiteral("固定资产明细账");
    m_bookRows.clear();
    // A page without an asset code keeps an empty row list. Without a given period the year is
    // passed as an empty text, even if m_strYear still holds one.
    if (!m_line.KNO.isEmpty()) {
        const QString year = m_bPeriodGiven ? m_strYear : QString();
        CGdBusinessRecord().BuildLedgerRows(m_pDb, m_bIncludeUnreviewed != 0, m_bPeriodGiven != 0, year, m_line.KNO,
                                            unit, m_bookRows);
    }
}

void CGdBookDoc::LoadData()
{
    CCwBookDoc::LoadData();
}

void CGdBookDoc::FormatRow(const QList<int>& positions, const CBookRow& source, QStringList& cells, QString& flags)
{
    CCwBookDoc::FormatRow(positions, source, cells, flags);
    // The hidden cells follow the shown columns, hence the offset. Only detail rows carry a
    // business kind; on others the cell is empty, which FindVoucherOrDocument reads as -1.
    cells[m_nShownColumns + CELL_THIRD] = source.nKind == CBookRow::Detail ? QString::number(source.nTag) : QString();
    // Under method 1 the figures are amounts of work rather than months, so the base's number
    // format stands.
    if (m_nMethod == 1)
        return;
    // Lives and remaining periods are months: shown as years and months.
    const QString unitText = m_Card.TextValue(CGd::kWorkUnit).trimmed();
    // A column's figure lies ten places below its id: column 12 shows amount 2 and column 22
    // amount 12. Columns missing from the format, and cells the base left empty, are skipped.
    for (const int id : {12, 22}) {
        const int p = positions.value(id, -1);
        if (p >= 0 && !cells[p].isEmpty())
            cells[p] = CGd::FormatPeriod(int(std::lround(source.amounts.value(id - 10))), m_nMethod, unitText);
    }
}

// The state before the build has to be noted first, because BuildBook overwrites m_nMethod.
void CGdBookDoc::Refresh()
{
    const bool workload = m_nMethod == 1;
    const bool built = m_nMethod >= 0;
    BuildBook();
    // The workload method has columns of its own.
    if (!built || workload != (m_nMethod == 1))
        LoadFormat();
    CKxDoc::Refresh();
}

// Works only on a book of exactly one page; with several chosen assets the pages themselves are
// the sequence. The page is changed only when a neighbour is found, and the caller still has to
// rebuild the book.
bool CGdBookDoc::MoveToAdjacentAccount(int direction)
{
    if (m_pages.size() != 1)
        return false;
    const QString unit = GetUnitCode();
    CGd card;
    // A direction of 1 searches one way, any other value the opposite way. Zero or less means
    // there is no neighbour in this unit.
    if (card.FindAdjacentCode(m_pDb, 0, &unit, m_pages[0].KNO, direction == 1) <= 0)
        return false;
    m_pages[0].KNO = card.CodeValue().trimmed();
    return true;
}

// ===== Format ====================================================================================

void CGdBookDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    definition.sName = QStringLiteral("固定资产明细账");
    definition.nOpen = 0;
    definition.nTopNum = 2;
}

// The workload layout gets an id of its own, ten above the base's, so its columns and those of the
// other methods are kept apart.
int CGdBookDoc::GetFormId()
{
    return CCwBookDoc::GetFormId() + (m_nMethod == 1 ? 10 : 0);
}

void CGdBookDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    const bool workload = m_nMethod == 1;
    definition.AddColumn(2, 404, 0, 0, QStringLiteral("年/STRING/MID"));
    definition.AddColumn(3, 202, 0, 0, QStringLiteral("月/STRING/MID"));
    definition.AddColumn(4, 202, 0, 0, QStringLiteral("日/STRING/MID"));
    definition.AddColumn(5, 606, 0, 0, QStringLiteral("业务号/STRING/MID"));
    definition.AddColumn(6, 5040, 0, 0, QStringLiteral("摘        要/STRING/LEFT/0000"));
    const QString life = workload ? QStringLiteral("总工作量/NUMBER/RIGHT") : QStringLiteral("使用年限/NUMBER/RIGHT");
    // With depreciation the page runs from life and original value through depreciation to net
    // value. Types 117 and 122 are for amounts of work and 17 and 22 for periods; both pairs give
    // the same ids, so GetColumnKind treats them alike.
    if (Depreciating()) {
        definition.AddColumn(112, 505, 0, 0, life);
        definition.AddColumn(114, 1212, 2, 2, QStringLiteral("原值/NUMBER/RIGHT"));
        if (workload)
            definition.AddColumn(117, 505, 0, 0, QStringLiteral("折旧量/NUMBER/RIGHT"));
        else
            definition.AddColumn(17, 505, 0, 0, QStringLiteral("折旧期(月)/NUMBER/RIGHT"));
        definition.AddColumn(119, 1212, 2, 2, QStringLiteral("折旧/NUMBER/RIGHT"));
        if (workload)
            definition.AddColumn(122, 1010, 0, 0, QStringLiteral("剩余折旧量/NUMBER/RIGHT"));
        else
            definition.AddColumn(22, 1010, 0, 0, QStringLiteral("剩余折旧期/NUMBER/RIGHT"));
        definition.AddColumn(124, 1212, 2, 2, QStringLiteral("净值/NUMBER/RIGHT"));
    } else {
        // Without depreciation the life stands in column 22 instead of 12, so FormatRow takes it
        // from amount 12. Columns 14, 19 and 24 keep their ids and only change their captions to
        // increase, decrease and balance.
        definition.AddColumn(122, 505, 0, 0, life);
        definition.AddColumn(114, 1212, 2, 2, QStringLiteral("增加/NUMBER/RIGHT"));
        definition.AddColumn(119, 1212, 2, 2, QStringLiteral("减少/NUMBER/RIGHT"));
        definition.AddColumn(124, 1212, 2, 2, QStringLiteral("余额/NUMBER/RIGHT"));
    }
    definition.AddColumn(7, 303, 0, 0, QStringLiteral("操\\作\\员/STRING/MID"));
    CKxDoc::MakeDefaultColumns(definition);
}

int CGdBookDoc::GetColumnKind(const CFormDefinition& definition, int position)
{
    switch (BookColumnId(definition.aColumns.value(position))) {
    case 8: return 0;
    // Ids 12 and 17 count as figures only while assets are depreciated. The value and
    // remaining-life ids below are figures in both layouts.
    case 12:
    case 17: return Depreciating() ? 2 : 0;
    case 14:
    case 19:
    case 22:
    case 24: return 2;
    default: return CCwBookDoc::GetColumnKind(definition, position);
    }
}

void CGdBookDoc::MakeDefaultHeadNotes(CFormDefinition& definition)
{
    CCwBookDoc::MakeDefaultHeadNotes(definition);
    // Each row has a left note at 0 percent and a right one at 50. The notes for #gd_gb and
    // #gd_uy_cz have no label here, because SetModulePrintVariables puts the label into the
    // variable, and the whole note goes blank when it doesn't apply.
    static const struct
    {
        int row;
        int percent;
        const char* note;
        const char* words;
    } notes[] = {
        {0, 0, "代码", "代码：#gd_kno"},
        {0, 50, "名称", "名称：#gd_na"},
        {1, 0, "规格型号", "规格型号：#gd_spf"},
        {1, 50, "权属说明", "权属说明：#gd_owner"},
        {2, 0, "座落或存放位置", "座落或存放位置：#gd_pos"},
        {2, 50, "制造或建造商", "制造或建造商：#gd_maker"},
        {3, 0, "内部类别", "内部类别：#gd_lb"},
        {3, 50, "国标类别", "#gd_gb"},
        {4, 0, "取得方式", "取得方式：#gd_buld"},
        {4, 50, "使用或管理部门", "使用或管理部门：#gd_dep"},
        {5, 0, "用途", "用途：#gd_fun"},
        {5, 50, "使用状态", "使用状态：#gd_us"},
        {6, 0, "退役原因", "退役原因：#gd_remv"},
        {6, 50, "数量", "数量：#gd_nu"},
        {7, 0, "启用(取得)日期", "启用(取得)日期：#gd_bt"},
        {7, 50, "使用年限(总工作量)和残值率", "#gd_uy_cz"},
        {8, 0, "备注", "备注：#gd_nt"},
    };
    for (const auto& n : notes)
        definition.AddHeadNote(0, n.row, n.percent, 0, 0, QString::fromUtf8(n.note), QString::fromUtf8(n.words));
}

void CGdBookDoc::MakeDefaultHeadingBlocks(CFormDefinition& definition)
{
    const int rows = definition.nTopNum;
    // A single heading row has no room for a year above month and day, so the plain blocks are
    // used.
    if (rows < 2) {
        CKxDoc::MakeDefaultHeadingBlocks(definition);
        return;
    }
    definition.aBlocks.clear();
    int first = -1;
    QList<int> found;
    if (GetFormId() < 1000 && CheckColumnsByList(definition, first, found, {2, 3, 4}) && found.size() > 1 &&
        first >= 0) {
        // With two heading rows half is 1: the year spans both date columns in row 1, and month
        // and day stand below it in row 2.
        const int half = rows / 2;
        definition.aBlocks.append(CFormItem(first + 1, 1, first + 2, half, QStringLiteral("#fy")));
        for (int i = 0; i < 2; ++i)
            definition.aBlocks.append(CFormItem(first + 1 + i, half + 1, first + 1 + i, rows,
                                                found.value(i) == 3 ? QStringLiteral("月") : QStringLiteral("日")));
    } else {
        AddColumnHeadingBlocks(definition, {2, 3, 4});
    }
    QList<int> others;
    // Collects the marked columns, such as 114 as id 14. The date columns are left out because
    // they already have their blocks, and a second set would cover the same cells.
    for (const CFormItem& c : definition.aColumns) {
        const int id = BookColumnId(c);
        if (c.nType >= 100 && id != 2 && id != 3 && id != 4)
            others.append(id);
    }
    AddColumnHeadingBlocks(definition, others);
}

// ===== Print variables and commands ==============================================================

QString CGdBookDoc::PageText(int kind, QString CGdBusinessRecord::*member, const CGdBusinessArray& list,
                             const CKxTabArray& records) const
{
    int variant = 0;
    const auto table = GetGdItemTableClass(kind, &variant);
    if (!table)
        return QString();
    // The scratch record is there only for GetShareListText to work with, so this const method
    // leaves m_State alone.
    CGdBusinessRecord scratch;
    return GetShareListText(scratch, list, member, *table, records, CKxTab::MATCH_KEY);
}

void CGdBookDoc::SetModulePrintVariables()
{
    // A book over every year has no year text, so its heading shows the working year of the
    // environment.
    const QString year = m_strYear.isEmpty() ? QString::number(GetAppEnvironment().m_nPY) : m_strYear;
    SetPrintVariable(QStringLiteral("#fy"), year + QStringLiteral("年"), QStringLiteral("账簿年度"));
    const auto text = [this](int id) { return m_Card.TextValue(id).trimmed(); };
    SetPrintVariable(QStringLiteral("#gd_kno"), m_Card.CodeValue().trimmed(), QStringLiteral("代码"));
    SetPrintVariable(QStringLiteral("#gd_na"), m_Card.NameValue().trimmed(), QStringLiteral("名称"));
    SetPrintVariable(QStringLiteral("#gd_spf"), text(CGd::kSpec), QStringLiteral("规格型号"));
    SetPrintVariable(QStringLiteral("#gd_owner"), text(CGd::kOwner), QStringLiteral("权属说明"));
    SetPrintVariable(QStringLiteral("#gd_pos"), text(CGd::kPlace), QStringLiteral("座落或存放位置"));
    SetPrintVariable(QStringLiteral("#gd_maker"), text(CGd::kMaker), QStringLiteral("制造或建造商"));
    // Turns a code into its name through the lists loaded at opening. An empty or unknown code
    // gives an empty text, not the bare code.
    const auto name = [this](int kind, const QString& code, const CKxTabArray& records) {
        int variant = 0;
        const auto table = GetGdItemTableClass(kind, &variant);
        if (!table || code.isEmpty() || table->FindInRecords(code, &records, CKxTab::MATCH_KEY, nullptr) <= 0)
            return QString();
        return table->NameValue();
    };
    SetPrintVariable(QStringLiteral("#gd_lb"), name(0, text(CGd::kLb), m_Categories), QStringLiteral("内部类别"));
    // The label belongs to the value: when national categories are switched off, the label
    // disappears together with the name.
    const QString gb = GetFixedAssetParamInt(1, m_pDb) != 0
                           ? QStringLiteral("国标类别：") + name(1, text(CGd::kGb), m_NationalCategories)
                           : QString();
    SetPrintVariable(QStringLiteral("#gd_gb"), gb, QStringLiteral("国标类别"));
    SetPrintVariable(QStringLiteral("#gd_buld"),
                     PageText(2, &CGdBusinessRecord::BULD, m_WayShares, m_AcquisitionWays[0]),
                     QStringLiteral("取得方式"));
    SetPrintVariable(QStringLiteral("#gd_dep"), PageText(3, &CGdBusinessRecord::DEP, m_DeptShares, m_Departments),
                     QStringLiteral("使用或管理部门"));
    SetPrintVariable(QStringLiteral("#gd_fun"), PageText(4, &CGdBusinessRecord::FUN, m_DeptShares, m_Uses),
                     QStringLiteral("用途"));
    SetPrintVariable(QStringLiteral("#gd_us"), PageText(5, &CGdBusinessRecord::US, m_DeptShares, m_UsageStates),
                     QStringLiteral("使用状态"));
    SetPrintVariable(QStringLiteral("#gd_remv"),
                     PageText(6, &CGdBusinessRecord::REMV, m_WayShares, m_AcquisitionWays[1]),
                     QStringLiteral("退役原因"));
    SetPrintVariable(QStringLiteral("#gd_nu"), DoubleToText(m_State.NU) + text(CGd::kMeasure), QStringLiteral("数量"));
    SetPrintVariable(QStringLiteral("#gd_bt"), FormatDateText(text(CGd::kStart)), QStringLiteral("启用(取得)日期"));
    QString life;
    // Nothing is printed until a page has been built. Under method 1 the figure is an amount of
    // work with its unit; otherwise it is in months, so 60 prints as 5年.
    if (Depreciating() && m_nMethod >= 0) {
        life = m_nMethod == 1 ? QStringLiteral("总工作量：%1%2").arg(int(m_State.UY0)).arg(text(CGd::kWorkUnit))
                              : QStringLiteral("使用年限：%1年").arg(int(m_State.UY0) / 12);
        life += QStringLiteral("，残值率：");
        // Compared with a small tolerance because the rate is a floating-point number. A rate of
        // zero adds no figure.
        if (std::fabs(m_State.CZ) > 1e-7)
            life += DoubleToText(m_State.CZ) + QStringLiteral("％");
    }
    SetPrintVariable(QStringLiteral("#gd_uy_cz"), life, QStringLiteral("使用年限(总工作量)和残值率"));
    SetPrintVariable(QStringLiteral("#gd_nt"), text(CGd::kNote), QStringLiteral("备注"));
}

void CGdBookDoc::GetCommandText(int command, bool& remove, QString& text)
{
    CCwBookDoc::GetCommandText(command, remove, text);
    // Runs after the base, so its text and its decision about removing the command are overridden
    // for these two commands.
    if (command == kBookFindDocument) {
        text = QStringLiteral("查单据");
        remove = false;
    } else if (command == kBookPicture) {
        text = QStringLiteral("图片");
        remove = false;
    }
}

// Finding a document depends on a fixed-asset parameter alone here; the view adds the conditions
// on row and right.
bool CGdBookDoc::IsCommandEnabled(int command)
{
    switch (command) {
    case 43026:
    case 43027: return false;
    case kBookFindDocument: return GetFixedAssetParamInt(3, m_pDb) != 0;
    case kBookPicture: return true;
    default: return CCwBookDoc::IsCommandEnabled(command);
    }
}

bool CGdBookDoc::OnCommand(int command)
{
    if (command == kBookPicture) {
        OnShowPicture();
        return true;
    }
    return CCwBookDoc::OnCommand(command);
}

bool CGdBookDoc::OnShowPicture()
{
    return CGdBaseDoc::ShowAssetPictures(m_pDb, GetUnitCode(), PageAsset());
}

// ===== The view ==================================================================================

CGdBookView::CGdBookView(QWidget* parent) : CCwBookView(parent) {}

// Returns the viewer that was installed. An empty function makes FindVoucherOrDocument do nothing
// for businesses shown in the card dialog.
CGdBookView::BusinessViewer CGdBookView::SetBusinessViewer(BusinessViewer viewer)
{
    return std::exchange(BookViewerSlot(), std::move(viewer));
}

bool CGdBookView::IsCommandEnabled(int command)
{
    CGdBookDoc* doc = dynamic_cast<CGdBookDoc*>(GetBookDoc());
    if (command == kBookFindDocument) {
        const int row = m_cur.nRow;
        // The order matters: the row is checked against the list before its hidden cell is read.
        // The cell must hold kind "0", so other rows offer no document, and the operator needs
        // right 09 of module 21.
        return doc && doc->IsCommandEnabled(command) && row >= 0 && row < doc->m_rows.size() &&
               doc->HiddenCell(row, CCwBookDoc::CELL_KIND) == QStringLiteral("0") &&
               HasModuleRight(21, QStringLiteral("09"));
    }
    if (command == kBookPicture)
        return doc != nullptr;
    return CCwBookView::IsCommandEnabled(command);
}

bool CGdBookView::OnCommand(int id)
{
    // The command counts as handled even when the view has no asset book, so it doesn't go on to
    // the base.
    if (id == kBookPicture) {
        if (auto* doc = dynamic_cast<CGdBookDoc*>(GetBookDoc()))
            doc->OnShowPicture();
        return true;
    }
    return CCwBookView::OnCommand(id);
}

void CGdBookView::FindVoucherOrDocument()
{
    CGdBookDoc* doc = dynamic_cast<CGdBookDoc*>(GetBookDoc());
    // Checks again because the call may not come from an enabled menu item. Passing it also
    // guarantees that the current row exists, which the reads below rely on.
    if (!doc || !IsCommandEnabled(kBookFindDocument))
        return;
    const int row = m_cur.nRow;
    const QString date = doc->HiddenCell(row, CCwBookDoc::CELL_DATE);
    const QString number = doc->HiddenCell(row, CCwBookDoc::CELL_NUMBER);
    // An empty or unreadable kind becomes -1, matches neither month-end kind and so goes to the
    // viewer.
    const int kind = TextToInt(doc->HiddenCell(row, CCwBookDoc::CELL_THIRD), -1);
    if (kind == gdWorkload || kind == gdDepreciation) {
        // A workload business opens its entry table, as the business list does; the
        // depreciation table would compute the next month for it.
        CGdBaseView::OpenDocument(kind == gdWorkload ? 308 : 309, 0, {doc->GetUnitCode(), date, number});
        return;
    }
    if (BookViewerSlot())
        BookViewerSlot()(doc->m_pDb, doc->GetUnitCode(), date, number);
}

void CGdBookView::keyPressEvent(QKeyEvent* e)
{
    // Only a bare F8 opens the pictures; with Shift, Ctrl or Alt the key goes to the base view.
    if (e->key() == Qt::Key_F8 && e->modifiers() == Qt::NoModifier) {
        e->accept();
        OnCommand(kBookPicture);
        return;
    }
    CCwBookView::keyPressEvent(e);
}

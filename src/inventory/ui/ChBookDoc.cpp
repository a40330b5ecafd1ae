/*
 * Builds and shows the item ledger, a book whose pages each cover one stock item. The pages come
 * from the open dialog or from a link of seven texts; both paths fill m_chosen, m_pages and the
 * warehouse, batch, expiry and identity filters, from which BuildBook loads the item and rows of
 * the current page. SetModulePrintVariables and FormatRow read the m_item that BuildBook leaves,
 * so a build has to come before them. FormatRow also writes the hidden business kind, which the
 * view reads back to decide whether the row's document can be opened.
 */
#include "ChBookDoc.h"

#include "BusyWindow.h"
#include "ChBookOpenDlg.h"
#include "ChCodeTables.h"
#include "CurrentUnitGuard.h"
#include "FormDefinition.h"
#include "InventoryParams.h"
#include "KxDate.h"
#include "KxDocTemplate.h"
#include "KxNumber.h"
#include "KxRights.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "PchDoc.h"
#include "OperatingEnvironment.h"
#include "StockDocEngine.h"

#include <cmath>

namespace {

constexpr int kBookModule = 7;

} // namespace

void SetBookLinkYear(CCwBookDoc& doc, const QString& date)
{
    doc.m_strYear = date.left(4);
    doc.m_strMonths[0] = QStringLiteral("01");
    doc.m_strMonths[1] = QStringLiteral("12");
    doc.m_strDays[0].clear();
    doc.m_strDays[1].clear();
    const int year = TextToInt(doc.m_strYear);
    const int open = GetAppEnvironment().m_nPY;
    // With 2024 open, a link dated 20250131 gives the period 2025-01 to 2025-12, while one dated
    // 2026 leaves the flag 0. The year and months stay set even then; FillLedgerPeriod passes them
    // on with `dated` false.
    doc.m_bPeriodGiven = year >= open && year <= open + 1 ? 1 : 0;
}

void GiveBookPeriod(const CCwBookDoc& doc, CKxPeriodControls& period)
{
    period.m_bPeriodGiven = doc.m_bPeriodGiven;
    period.m_strYear = doc.m_strYear;
    period.m_strMonth1 = doc.m_strMonths[0];
    period.m_strMonth2 = doc.m_strMonths[1];
    period.m_strDay1 = doc.m_strDays[0];
    period.m_strDay2 = doc.m_strDays[1];
    period.m_bRange = doc.m_nRangeOption;
}

void TakeBookPeriod(CCwBookDoc& doc, const CKxPeriodControls& period)
{
    doc.m_bPeriodGiven = period.m_bPeriodGiven;
    doc.m_strYear = period.m_strYear;
    doc.m_nRangeOption = period.m_bRange;
    doc.m_strMonths[0] = period.m_strMonth1;
    // Both ends are filled even without a range, so a single month such as 03 becomes 03 to 03 and
    // later code can read index 1 without testing the option.
    doc.m_strMonths[1] = period.m_bRange ? period.m_strMonth2 : period.m_strMonth1;
    doc.m_strDays[0] = period.m_strDay1;
    doc.m_strDays[1] = period.m_bRange ? period.m_strDay2 : period.m_strDay1;
}

void FillLedgerPeriod(const CCwBookDoc& doc, CStockLedgerRequest& r)
{
    r.dated = doc.m_bPeriodGiven != 0;
    r.year = doc.m_strYear.isEmpty() ? QString::number(GetAppEnvironment().m_nPY) : doc.m_strYear;
    // Only the year and months get defaults. Empty days go through as they are and leave the
    // period in whole months.
    r.months[0] = doc.m_strMonths[0].isEmpty() ? QStringLiteral("01") : doc.m_strMonths[0];
    r.months[1] = doc.m_strMonths[1].isEmpty() ? QStringLiteral("12") : doc.m_strMonths[1];
    r.days[0] = doc.m_strDays[0];
    r.days[1] = doc.m_strDays[1];
}

void SetBookPeriodVariables(CCwBookDoc& doc)
{
    const QString year = doc.m_strYear.isEmpty() ? QString::number(GetAppEnvironment().m_nPY) : doc.m_strYear;
    doc.SetPrintVariable(QStringLiteral("#fy"), year + QStringLiteral("年"), QStringLiteral("账簿年度"));
    // The comparison is by text, so exactly "01" and "12" count as the whole year. The printed
    // range is made from year and month alone; chosen days do not appear in it.
    const bool whole = doc.m_strMonths[0] == QLatin1String("01") && doc.m_strMonths[1] == QLatin1String("12");
    doc.SetPrintVariable(QStringLiteral("#book_time"),
                         doc.m_bPeriodGiven && !whole
                             ? FormatDateRangeText(year + doc.m_strMonths[0], year + doc.m_strMonths[1], QString(), 1)
                             : QString(),
                         QStringLiteral("账簿时段"));
}

void KeepFooterNotes(CFormDefinition& definition)
{
    // Runs from the end because removeAt shifts the later notes down; going upwards would skip the
    // note after each removed one.
    for (int i = int(definition.aNotes.size()) - 1; i >= 0; --i) {
        if (!definition.aNotes[i].bIsTail)
            definition.aNotes.removeAt(i);
    }
}

CChBookDoc::CChBookDoc()
{
    m_nModule = kBookModule;
}

CChBookDoc::~CChBookDoc() = default;

void CChBookDoc::LoadOpenParams()
{
    CCwBookDoc::LoadOpenParams();
    // One more cell than the base book's hidden ones, which gives CELL_BUSINESS_KIND its place as
    // the last cell of the row. FormatRow pads to this count.
    m_nExtraCells = HIDDEN_CELLS + 1;
    // The book keeps the warehouse, batch, expiry and identity number in its second open text
    // and the amount basis and ledger kind in its sixth.
    const QStringList where = m_chosen.K[0].split(u'\n');
    // The order of the fields is that of SaveOpenMode, and the two must change together. Warehouse
    // 01 with batch B7 alone is kept as "01", "B7" and two empty fields. value() returns an empty
    // string for a missing field, so a shorter text loads without an index error.
    m_strWarehouse = where.value(0);
    m_strBatch = where.value(1);
    m_strExpiry = where.value(2);
    m_strIdentity = where.value(3);
    const QStringList kinds = m_chosen.K[4].split(u'\n');
    m_nAmountBasis = TextToInt(kinds.value(0));
    m_nLedgerKind = TextToInt(kinds.value(1));
    // The K texts carry these settings only while loading and saving. They are emptied in both
    // places so that they do not stay on as part of the chosen page's key; the members hold the
    // values in between.
    for (QString& k : m_chosen.K)
        k.clear();
    // The result is used as bit flags: 1 batch, 2 expiry, 4 identity number. A negative result has
    // to become 0, since -1 has every bit set and would switch all three on.
    m_nTracking = std::max(GetUsedCostMethods(m_pDb), 0);
}

void CChBookDoc::SaveOpenMode()
{
    // Packs the members into the texts the base class stores, so this must come before the base
    // call, and the clearing after it.
    m_chosen.K[0] = m_strWarehouse + u'\n' + m_strBatch + u'\n' + m_strExpiry + u'\n' + m_strIdentity;
    m_chosen.K[4] = QString::number(m_nAmountBasis) + u'\n' + QString::number(m_nLedgerKind);
    CCwBookDoc::SaveOpenMode();
    for (QString& k : m_chosen.K)
        k.clear();
}

bool CChBookDoc::OpenWithParameters(const QStringList& parameters)
{
    // Tested before anything is assigned, so a link with another number of texts leaves the book
    // as it was.
    if (parameters.size() != 7)
        return false;
    SetBookLinkYear(*this, parameters[0]);
    // The unit is the book's own for its builds; the application keeps its current one.
    SetUnit(parameters[1]);
    m_bUnitChosen = 1;
    m_strWarehouse = parameters[2];
    CVoucherLine page;
    page.KNO = parameters[3];
    // A link names its item outright, so the chosen line and the single page are the same and no
    // dialog or page count is needed.
    m_chosen = page;
    m_pages = {page};
    m_nPage = 0;
    m_strBatch = parameters[4];
    m_strExpiry = parameters[5];
    m_strIdentity = parameters[6];
    m_nLedgerKind = 0;
    // A basis of 0 or 1 from the last opening is kept; any other value falls back to 0 for a
    // linked book.
    if (m_nAmountBasis != 0 && m_nAmountBasis != 1)
        m_nAmountBasis = 0;
    OutputMode = OUTPUT_DETAIL;
    return true;
}

bool CChBookDoc::AskOpenParams()
{
    CChBookOpenDlg dlg(m_pDb, m_strWarehouse, m_chosen.KNO, m_strBatch, m_strExpiry, m_strIdentity, m_nLedgerKind);
    // The period, basis and tracking flags must be in the dialog before DoModal, because its
    // OnInitDialog fills and hides controls from them.
    GiveBookPeriod(*this, dlg);
    dlg.m_nAmountBasis = m_nAmountBasis;
    dlg.m_nTracking = m_nTracking;
    // Cancel returns before the first assignment, so the open book keeps its item, filters and
    // period.
    if (dlg.DoModal() != IDOK)
        return false;
    m_chosen = CVoucherLine();
    // This holds the whole selection, possibly several codes joined by ";", while m_pages holds
    // one line per page. With an identity number the page's item can also differ from the selected
    // code.
    m_chosen.KNO = dlg.SelectedCodes();
    m_strWarehouse = dlg.m_strWarehouse;
    m_strBatch = dlg.m_strBatch;
    m_strExpiry = dlg.m_strExpiry;
    m_strIdentity = dlg.m_strIdentity;
    m_nLedgerKind = dlg.m_nLedgerKind;
    m_bWithSubAccounts = 0;
    TakeBookPeriod(*this, dlg);
    m_nAmountBasis = dlg.m_nAmountBasis;
    // The book is built for the unit the dialog left current.
    SetUnit(GetCurrentUnitCode());
    m_bUnitChosen = 1;
    m_pages = dlg.m_pages;
    m_nPage = 0;
    return !m_pages.isEmpty();
}

void CChBookDoc::BuildBook()
{
    CBusyWindow busy;
    // Keeps the book's unit current while the item and rows are read, even if the user has since
    // switched to another unit.
    CCurrentUnitGuard unit(GetUnitCode());
    m_line = CurrentPage();
    m_line.F = 1;
    // Starts from an empty item so that a failed load cannot leave the previous page's name and
    // specification in the heading.
    m_item = CCh();
    const QString unitCode = GetUnitCode();
    m_item.LoadByKey(m_pDb, 0, m_line.KNO, nullptr, CKxTab::MATCH_KEY, &unitCode, 0);
    // The right decides the column style: 2 shows prices and amounts, 1 quantities only.
    m_nStyle = HasModuleRight(kBookModule, QStringLiteral("39")) ? 2 : 1;
    m_nAccountLevel = 1;
    m_strBookTitle = QStringLiteral("存货明细账");
    m_bDetail = OutputMode == OUTPUT_DETAIL ? 1 : 0;
    CStockLedgerRequest r;
    // Outside detail output the engine is asked for month rows instead of single movements.
    r.byMonth = m_bDetail == 0;
    r.ledgerKind = m_nLedgerKind;
    r.amountKind = m_nAmountBasis;
    FillLedgerPeriod(*this, r);
    r.unit = unitCode;
    r.warehouse = m_strWarehouse;
    r.item = m_line.KNO;
    r.batch = m_strBatch;
    r.expiry = m_strExpiry;
    r.identity = m_strIdentity;
    m_bookRows.clear();
    // A failed statement has been shown by the database; the page then has no rows.
    if (CStockDocEngine::LoadItemLedger(m_pDb, r, &m_bookRows) < 0)
        m_bookRows.clear();
    m_nKind = KIND_STANDARD;
    m_bAuxBook = 0;
    m_bAuxBookChosen = 0;
}

void CChBookDoc::SetModulePrintVariables()
{
    // Variable names are plain Latin-1, but the captions hold Chinese text and must be read as
    // UTF-8.
    const auto set = [this](const char* name, const QString& value, const char* caption) {
        SetPrintVariable(QString::fromLatin1(name), value, QString::fromUtf8(caption));
    };
    set("#book_name", m_strBookTitle, "动态账簿标题");
    SetBookPeriodVariables(*this);
    set("#ch_lno", m_strWarehouse, "仓库代码");
    QString warehouse;
    if (!m_strWarehouse.isEmpty()) {
        CChLb table(0);
        const QString unit = GetUnitCode();
        // If the warehouse is not found its name stays empty, while the code is still printed
        // through #ch_lno.
        if (table.LoadByKey(m_pDb, 0, m_strWarehouse, nullptr, CKxTab::MATCH_KEY, &unit, 0) > 0)
            warehouse = table.NameValue();
    }
    set("#ch_lna", warehouse, "仓库名称");
    set("#ch_kno", m_strIdentity.isEmpty() ? m_item.CodeValue() : m_item.CodeValue() + u' ' + m_strIdentity, "存货代码");
    set("#ch_kna", m_item.NameValue(), "存货名称");
    set("#ch_gg", m_item.TextValue(CCh::kSpec), "规格");
    set("#ch_adr", m_item.TextValue(CCh::kOrigin), "地址");
    set("#ch_dw", m_item.GetBigUnitText(), "单位");
    set("#ch_txm", m_item.TextValue(CCh::kBarCode), "条码");
    set("#ch_pos", m_item.TextValue(CCh::kPosition), "货位号");
    set("#ch_pno", m_strBatch, "批号");
    set("#ch_qno", FormatDateText(m_strExpiry, QString()), "效期");
    set("#ch_mno", m_strIdentity, "身份号");
    set("#ch_nt", m_item.TextValue(CCh::kNote), "备注");
}

void CChBookDoc::GetCommandText(int command, bool& remove, QString& text)
{
    // The base class answers first so that the removals and captions below override its choice.
    CCwBookDoc::GetCommandText(command, remove, text);
    if (command == 43026 || command == 43027 || command == 43030) {
        remove = true;
    } else if (command == 43044) {
        remove = false;
        text = QStringLiteral("查单据");
    } else if (command == 43050) {
        remove = false;
        text = QStringLiteral("图片");
    }
}

void CChBookDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    definition.sName = QStringLiteral("#co_name#book_name");
    definition.nOpen = 0;
    definition.nTopNum = 3;
}

void CChBookDoc::MakeDefaultHeadNotes(CFormDefinition& definition)
{
    CCwBookDoc::MakeDefaultHeadNotes(definition);
    KeepFooterNotes(definition);
    // The second text is put after "#ch_", so "lno #ch_lna" yields "仓库：#ch_lno #ch_lna", the code
    // and the name in one note.
    QList<QPair<QString, QString>> pairs = {{QStringLiteral("仓库"), QStringLiteral("lno #ch_lna")},
                                            {QStringLiteral("货物"), QStringLiteral("kno #ch_kna")},
                                            {QStringLiteral("规格"), QStringLiteral("gg")},
                                            {QStringLiteral("产地"), QStringLiteral("adr")},
                                            {QStringLiteral("单位"), QStringLiteral("dw")}};
    if (GetInventoryParamInt(2, m_pDb) != 0)
        pairs.append({QStringLiteral("条码"), QStringLiteral("txm")});
    if (GetInventoryParamInt(13, m_pDb) != 0)
        pairs.append({QStringLiteral("货位号"), QStringLiteral("pos")});
    if (m_nTracking & 1)
        pairs.append({QStringLiteral("批号"), QStringLiteral("pno")});
    if (m_nTracking & 2)
        pairs.append({QStringLiteral("效期"), QStringLiteral("qno")});
    if (m_nTracking & 4)
        pairs.append({QStringLiteral("身份号"), QStringLiteral("mno")});
    pairs.append({QStringLiteral("备注"), QStringLiteral("nt")});
    const int n = int(pairs.size());
    const int half = (n + 1) / 2;
    for (int i = 0; i < n; ++i) {
        const bool left = i < half;
        // The left column takes the larger half and the right one ends on the same last row. With
        // 7 notes, 0 to 3 go left on rows 0 to 3, and 4 to 6 go right on rows 1 to 3, leaving the
        // top right free. With 6, both columns use rows 0 to 2.
        const int row = left ? i : i - half + (n % 2 ? 1 : 0);
        definition.AddHeadNote(0, row, left ? 0 : 65, 1, 0, pairs[i].first,
                               FormatString("%s：#ch_%s", pairs[i].first, pairs[i].second));
    }
    // (n - 1) / 2 is the last row in both cases, 3 for 7 notes and 2 for 6; the period stands
    // there between the two columns.
    definition.AddHeadNote(0, (n - 1) / 2, 45, 1, 0, QStringLiteral("时段"), QStringLiteral("#book_time"));
}

void CChBookDoc::MakeDefaultHeadingBlocks(CFormDefinition& definition)
{
    CCwBookDoc::MakeDefaultHeadingBlocks(definition);
    for (CFormItem& block : definition.aBlocks) {
        // Turns the account headings into stock ones character by character: 借方 becomes 入库 and 贷方
        // becomes 出库.
        block.sFormula.replace(QStringLiteral("借"), QStringLiteral("入"));
        block.sFormula.replace(QStringLiteral("贷"), QStringLiteral("出"));
        block.sFormula.replace(QStringLiteral("方"), QStringLiteral("库"));
    }
}

bool CChBookDoc::MoveToAdjacentAccount(int direction)
{
    // Stepping replaces the item of page 0, which has a clear meaning only when the book has a
    // single page.
    if (PageCount() != 1)
        return false;
    CCh table;
    const QString unit = GetUnitCode();
    if (table.FindAdjacentCode(m_pDb, 0, &unit, m_pages[0].KNO, direction != 0) <= 0)
        return false;
    m_pages[0].KNO = table.CodeValue();
    m_chosen.KNO = table.CodeValue();
    // Batch, expiry and identity number belong to the item just left; kept, they would filter the
    // new item's rows. The warehouse stays.
    m_strBatch.clear();
    m_strExpiry.clear();
    m_strIdentity.clear();
    return true;
}

void CChBookDoc::FormatRow(const QList<int>& positions, const CBookRow& source, QStringList& cells, QString& flags)
{
    CCwBookDoc::FormatRow(positions, source, cells, flags);
    // The base row may be shorter than the cell written next, so it is padded first; the business
    // kind is the last of the padded cells.
    while (cells.size() < m_nShownColumns + m_nExtraCells)
        cells.append(QString());
    // A negative tag is stored as empty text, which ShowCurrentCellChoices turns back into -1.
    cells[m_nShownColumns + CELL_BUSINESS_KIND] = source.nTag >= 0 ? QString::number(source.nTag) : QString();
    const double factor = m_item.NumValue(CCh::kFactor);
    // Without a conversion factor there are no two units to split into, so the base class's texts
    // stay.
    if (std::fabs(factor) < 1e-7 || m_nStyle == 6)
        return;
    // Quantities in big and small units, prices by them; the other figures plainly.
    for (int group = 0; group < 3; ++group) {
        // Each group has five columns and five figures. For group 1 the ids are 15 to 19 and the
        // figures 5 to 9, with the quantity at 5 and the amount at 9; its price, id 16, is
        // formatted from those two rather than from figure 6.
        const int id = 10 + 5 * group;
        const double quantity = source.amounts.value(5 * group);
        const double amount = source.amounts.value(5 * group + 4);
        for (int k = 0; k < 5; ++k) {
            const int at = positions.value(id + k, -1);
            // A cell the book left empty (nothing moved in that group) stays empty.
            if (at < 0 || at >= cells.size() || cells[at].isEmpty())
                continue;
            if (k == 0)
                cells[at] = m_item.FormatQtyByUnits(quantity);
            else if (k == 1)
                cells[at] = m_item.FormatPriceByUnits(quantity, amount);
            else
                cells[at] = DoubleToText(source.amounts.value(5 * group + k));
        }
    }
}

// ===== The view ==================================================================================

CChBookView::CChBookView(QWidget* parent) : CCwBookView(parent)
{
}

CChBookView::~CChBookView() = default;

bool CChBookView::IsCommandEnabled(int command)
{
    if (command == 43026 || command == 43027)
        return false;
    if (command == 43044) {
        CCwBookDoc* doc = GetBookDoc();
        if (!doc)
            return false;
        const int row = m_cur.nRow;
        const QString kind = doc->HiddenCell(row, CChBookDoc::CELL_BUSINESS_KIND);
        // An empty business kind passes the test against "7".
        return doc->HiddenCell(row, CCwBookDoc::CELL_KIND) == QLatin1String("0") && kind != QLatin1String("7")
               && TextToInt(doc->HiddenCell(row, CCwBookDoc::CELL_DATE).left(4)) >= GetAppEnvironment().m_nPY;
    }
    return CCwBookView::IsCommandEnabled(command);
}

bool CChBookView::OnCommand(int id)
{
    if (id == 43044) {
        ShowCurrentCellChoices();
        return true;
    }
    if (id == 43050) {
        // The cast is needed because m_item exists only in this book's document. Before a build
        // has loaded an item its code is empty and no pictures are opened; the command still
        // counts as handled.
        if (auto* doc = dynamic_cast<CChBookDoc*>(GetDocument()); doc && !doc->m_item.CodeValue().isEmpty()) {
            ShowStockItemPictures(doc->m_pDb, doc->m_item.CodeValue(), doc->GetUnitCode());
        }
        return true;
    }
    return CCwBookView::OnCommand(id);
}

int CChBookView::ShowCurrentCellChoices()
{
    CCwBookDoc* doc = GetBookDoc();
    // Checks the state again rather than relying on the caller, since this can be called without
    // going through the command. 0 means there was nothing to open.
    if (!doc || !IsCommandEnabled(43044))
        return 0;
    const int row = m_cur.nRow;
    const QString key = doc->HiddenCell(row, CCwBookDoc::CELL_LAST);
    if (key.isEmpty())
        return 0;
    const QString kindText = doc->HiddenCell(row, CChBookDoc::CELL_BUSINESS_KIND);
    const QString signText = doc->HiddenCell(row, CCwBookDoc::CELL_THIRD);
    // Rows without these hidden texts get kind -1 and sign 1, so the rights check and the form
    // receive defined values.
    const int kind = kindText.isEmpty() ? -1 : TextToInt(kindText);
    const int sign = signText.isEmpty() ? 1 : TextToInt(signText);
    // A refused right also returns 1: the request was dealt with, though no form opens.
    if (!CStockDocEngine::CheckFlowStepRights(0, kind, sign, -2, true))
        return 1;
    OpenLedgerForm(150, CStockDocEngine::EncodeDocType(sign, 0, kind),
                   {QStringLiteral("0"), QString::number(kind), QString::number(sign), key});
    return 1;
}

/*
 * Carries a detail list's conditions between the stored open mode, the condition dialog and the
 * document's members, and supplies the titles, notes and print texts of its document type.
 * InitDocument decodes the type first, unpacks the open-mode list into the members and fills in
 * defaults; CanOpen shows them in the dialog and takes them back on OK; SaveOpenMode packs them at
 * the same indexes. The decoded class, kind and sign then choose the labels, so a party the type
 * does not use gets neither a head note nor a print variable. ValidateHeadNotes checks the header
 * values and marks the notes good or bad.
 */
#include "ChMxbDoc.h"

#include "AccountingPeriods.h"
#include "ChCodeTables.h"
#include "ChMxbCondDlg.h"
#include "FormDefinition.h"
#include "InventoryParams.h"
#include "KxDate.h"
#include "KxDocTemplate.h"
#include "KxNumber.h"
#include "KxText.h"
#include "KxUnitServices.h"

namespace {

QStringList& NoOpenItems()
{
    static QStringList none;
    return none;
}

int ReadFlag(const QString& text) { return TextToInt(text) != 0 ? 1 : 0; }

} // namespace

CChMxbDoc::CChMxbDoc() = default;
CChMxbDoc::~CChMxbDoc() = default;

// Hands out the template's own list by reference, so assigning to the result changes the stored
// open mode. Without a template the list is empty, and InitDocument then takes its defaults.
QStringList& CChMxbDoc::OpenItems()
{
    if (!m_pTemplate) {
        NoOpenItems().clear();
        return NoOpenItems();
    }
    return m_pTemplate->m_openModes;
}

void CChMxbDoc::InitDocument()
{
    // Decoding comes first because the defaults for the cost column and for element 32 depend on
    // the class, kind and sign.
    CStockDocEngine::DecodeDocType(m_entry.nForm, &m_nDocSign, &m_nDocClass, &m_nDocKind);
    m_nExtraCells = kHiddenCells;
    m_nFixedOpenItems = kFixedOpenItems;
    QStringList& items = OpenItems();
    // A list shorter than 50 elements is replaced as a whole, not padded, so its values are
    // dropped in favour of the defaults.
    if (items.size() < kFixedOpenItems) {
        items = QStringList(kFixedOpenItems, QString());
        items[ShowCost] = CStockDocEngine::TestDocTypeRule(4, m_nDocClass, m_nDocKind, m_nDocSign) ? QStringLiteral("1")
                                                                                                    : QStringLiteral("0");
        items[ShowSales] = items[CostInclTax] = items[SalesInclTax] = QStringLiteral("1");
        items[21] = QStringLiteral("1");
        items[22] = CAccountingPeriods::NormalizeDateCode(QString());
        items[31] = QStringLiteral("-1");
        items[32] = m_nDocClass == 0 ? QStringLiteral("1") : QStringLiteral("0");
    }
    for (int i = 0; i < ColumnSwitchCount; ++i)
        m_bSwitches[i] = ReadFlag(items[i]);
    m_bPageAndRunningTotals = ReadFlag(items[20]);
    m_bTotalInWords = ReadFlag(items[21]);
    for (int i = 0; i < 3; ++i)
        m_condTexts[i] = items[28 + i];
    m_condRecord.Reset();
    m_condRecord.LNO = items[31];
    m_condRecord.FDO = items[32];
    m_condRecord.FNO = items[33];
    m_condRecord.FNO2 = items[34];
    m_nFlowStep = TextToInt(items[35]);
    m_bFlowStepDone = ReadFlag(items[36]);
    m_sFlowOperator = items[37];
    m_dateRange[0] = items[38];
    m_dateRange[1] = items[39];
    m_sItemCode = items[40];
    m_bCondSwitch = ReadFlag(items[41]);
    m_sItemClass = items[42];
    m_sItemCategory = items[43];
    m_sBatch = items[44];
    m_expiryRange[0] = items[45];
    m_expiryRange[1] = items[46];
    m_sIdentity = items[47];
    // Elements from 50 on are kept apart unread, and SaveOpenMode appends them again behind the
    // fixed ones.
    m_extraItems = items.mid(kFixedOpenItems);

    m_docRecord.Reset();
    m_loadedRecord.Reset();
    m_sourceRecord.Reset();
    for (QString& name : m_noteNames)
        name.clear();
    // The sales columns are on whatever was stored, and the year-to-date block is possible only in
    // list mode 2.
    m_bSwitches[ShowSales] = 1;
    if (m_nListMode != 2)
        m_bSwitches[ShowYearToDate] = 0;
    if (!m_pDb)
        return;
    // A negative answer becomes 0; as a bit mask -1 would claim batches, expiry dates and identity
    // numbers at once.
    m_nTrackingInUse = qMax(0, GetUsedCostMethods(m_pDb));
    // The price kinds the operator may use.
    CChx kinds;
    // The kinds are loaded, given their operators and then filtered, in that order. If none is
    // left, the rows are filled without price lines.
    CChx::LoadKinds(m_pDb, false, &m_priceKinds);
    kinds.LoadRecordOperators(m_pDb, 0, GetCurrentUnitCode(), m_priceKinds);
    kinds.FilterAuthorisedRecords(0, m_priceKinds);
}

void CChMxbDoc::SaveOpenMode()
{
    // Starting from the stored elements keeps those that have no member here, such as 22 and 23,
    // unchanged.
    QStringList items = OpenItems().mid(0, m_nFixedOpenItems);
    while (items.size() < m_nFixedOpenItems)
        items.append(QString());
    for (int i = 0; i < ColumnSwitchCount; ++i)
        items[i] = QString::number(m_bSwitches[i]);
    items[20] = QString::number(m_bPageAndRunningTotals);
    items[21] = QString::number(m_bTotalInWords);
    for (int i = 0; i < 3; ++i)
        items[28 + i] = m_condTexts[i];
    items[31] = m_condRecord.LNO;
    items[32] = m_condRecord.FDO;
    items[33] = m_condRecord.FNO;
    items[34] = m_condRecord.FNO2;
    items[35] = QString::number(m_nFlowStep);
    items[36] = QString::number(m_bFlowStepDone);
    items[37] = m_sFlowOperator;
    items[38] = m_dateRange[0];
    items[39] = m_dateRange[1];
    items[40] = m_sItemCode;
    items[41] = QString::number(m_bCondSwitch);
    items[42] = m_sItemClass;
    items[43] = m_sItemCategory;
    items[44] = m_sBatch;
    items[45] = m_expiryRange[0];
    items[46] = m_expiryRange[1];
    items[47] = m_sIdentity;
    items += m_extraItems;
    OpenItems() = items;
    CKxDoc::SaveOpenMode();
}

// Rights are tested before the dialog is built, so a refused operator never sees it. The members
// change only after OK; a cancelled dialog leaves the last conditions as they were.
bool CChMxbDoc::CanOpen(int mode)
{
    Q_UNUSED(mode);
    if (!CStockDocEngine::CheckFlowStepRights(m_nDocClass, m_nDocKind, m_nDocSign, -2, true))
        return false;
    CFormDefinition definition;
    MakeDefaultDefinition(definition);
    CChMxbCondDlg dialog(m_pDb, m_nDocClass, m_nDocKind, m_nDocSign);
    dialog.m_strTitle = definition.sName;
    // The date text is cut at fixed places: 20240315 gives 2024, 03 and 15, while 202403 leaves
    // the day empty. Joining the parts after OK restores the same form.
    dialog.m_strYear1 = m_dateRange[0].left(4);
    dialog.m_strMonth1 = m_dateRange[0].mid(4, 2);
    dialog.m_strDay1 = m_dateRange[0].mid(6, 2);
    dialog.m_strYear2 = m_dateRange[1].left(4);
    dialog.m_strMonth2 = m_dateRange[1].mid(4, 2);
    dialog.m_strDay2 = m_dateRange[1].mid(6, 2);
    dialog.m_bRange = m_dateRange[1].isEmpty() ? 0 : 1;
    dialog.m_nListMode = m_nListMode;
    dialog.m_nTrackingInUse = m_nTrackingInUse;
    dialog.m_filter = m_condRecord;
    dialog.m_nFlowStep = m_nFlowStep;
    dialog.m_bStepDone = m_bFlowStepDone;
    dialog.m_strOperator = m_sFlowOperator;
    dialog.m_strItemClass = m_sItemClass;
    dialog.m_strItemCategory = m_sItemCategory;
    dialog.m_strItem = m_sItemCode;
    dialog.m_strBatch = m_sBatch;
    dialog.m_strExpiry[0] = m_expiryRange[0];
    dialog.m_strExpiry[1] = m_expiryRange[1];
    dialog.m_strIdentity = m_sIdentity;
    if (dialog.DoModal() != IDOK)
        return false;
    m_dateRange[0] = dialog.m_strYear1 + dialog.m_strMonth1 + dialog.m_strDay1;
    // Without a range the end date is emptied, which BuildQueryCondition takes as no upper limit.
    m_dateRange[1] = dialog.m_bRange ? dialog.m_strYear2 + dialog.m_strMonth2 + dialog.m_strDay2 : QString();
    m_condRecord = dialog.m_filter;
    // The unit is set after the filter is copied, since the copy replaces the whole record.
    m_condRecord.HDO = GetCurrentUnitCode();
    m_nFlowStep = dialog.m_nFlowStep;
    m_bFlowStepDone = dialog.m_bStepDone;
    m_sFlowOperator = dialog.m_strOperator;
    m_sItemClass = dialog.m_strItemClass;
    m_sItemCategory = dialog.m_strItemCategory;
    m_sItemCode = dialog.m_strItem;
    m_sBatch = dialog.m_strBatch;
    m_expiryRange[0] = dialog.m_strExpiry[0];
    m_expiryRange[1] = dialog.m_strExpiry[1];
    m_sIdentity = dialog.m_strIdentity;
    return true;
}

// Gives each combination of type and columns its own form number. With only ShowSales (bit 1) and
// CostInclTax (bit 3) on, the mask is 2 + 8 = 10 and adds 600 to the type number. Type numbers
// must stay below 60 for the results not to collide, and reordering ColumnSwitch changes them.
int CChMxbDoc::GetFormId()
{
    int mask = 0;
    for (int i = 0; i < ColumnSwitchCount; ++i)
        if (m_bSwitches[i])
            mask |= 1 << i;
    return CStockDocEngine::EncodeDocType(m_nDocSign, m_nDocClass, m_nDocKind) + 60 * mask;
}

void CChMxbDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    definition.nOpen = 0;
    definition.nTopNum = 1;
    definition.sName = CStockDocEngine::GetDocTitle(false, m_nDocClass, m_nDocKind, m_nDocSign, false)
                      + QStringLiteral("明细表");
}

void CChMxbDoc::MakeDefaultHeadNotes(CFormDefinition& definition)
{
    // The placeholders with #ch_ are the names SetModulePrintVariables fills, so both must change
    // together. An empty label means the type has no such party, and its note is left out.
    definition.aNotes.clear();
    const QString w = GetWarehouseLabel(m_nDocClass, m_nDocKind, m_nDocSign);
    const QString c = GetCounterpartLabel(m_nDocClass, m_nDocKind, m_nDocSign);
    const QString s = GetSecondCounterpartLabel(m_nDocClass, m_nDocKind, m_nDocSign);
    const QString u = GetTransferUnitLabel(m_nDocKind, m_nDocSign);
    const int t = ((!w.isEmpty() && !c.isEmpty() && !s.isEmpty()) || (!u.isEmpty() && !c.isEmpty())) ? 1 : 0;
    const QString colon = QStringLiteral("：");
    definition.AddHeadNote(0, t, 45, 1, 0, QStringLiteral("时间"), QStringLiteral("#ch_time"));
    if (!u.isEmpty())
        definition.AddHeadNote(0, 0, 0, 1, 0, u, u + colon + QStringLiteral("#ch_fda"));
    if (!c.isEmpty())
        definition.AddHeadNote(0, t, 0, 1, 0, c, c + colon + QStringLiteral("#ch_fna"));
    // With all three labels present this note gets 0 and 75, while the warehouse note gets 1 and
    // 75, so the two do not share a place.
    if (!s.isEmpty())
        definition.AddHeadNote(0, t == 1 && w.isEmpty() ? 1 : 0, !c.isEmpty() || w.isEmpty() ? 75 : 0, 1, 0, s,
                               s + colon + QStringLiteral("#ch_fnna"));
    if (!w.isEmpty())
        definition.AddHeadNote(0, t, 75, 1, 0, w, w + colon + QStringLiteral("#ch_lna"));
    definition.AddHeadNote(1, 0, 88, 1, 0, QStringLiteral("页码"), QStringLiteral("#normal_print第 #pp/#pt 页"));
    definition.AddHeadNote(1, 0, 89, 1, 0, QStringLiteral("套打页码"), QString());
    definition.AddHeadNote(1, 0, 0, 1, 0, QStringLiteral("单位"), QStringLiteral("单位：#co_name"));
    definition.AddHeadNote(1, 0, 50, 1, 0, QStringLiteral("主管"), QStringLiteral("主管：#co_manager"));
    definition.AddHeadNote(1, 0, 70, 1, 0, QStringLiteral("打印员"), QStringLiteral("打印：#cur_opr_name"));
}

void CChMxbDoc::SetModulePrintVariables()
{
    SetPrintVariable(QStringLiteral("#ch_time"), FormatDateRangeText(m_dateRange[0], m_dateRange[1]),
                     QStringLiteral("时间"));
    const int c = m_nDocClass, k = m_nDocKind, s = m_nDocSign;
    // Registers a code and its name as two variables, the code under the label with 码 added. An
    // empty label registers neither.
    const auto pair = [this](const QString& label, const char* codeName, const char* nameName, const QString& code,
                             const QString& name) {
        if (label.isEmpty())
            return;
        SetPrintVariable(QString::fromLatin1(codeName), code, label + QStringLiteral("码"));
        SetPrintVariable(QString::fromLatin1(nameName), name, label);
    };
    // A code the check does not find leaves its name empty.
    QString name;
    if (!m_condRecord.CheckWarehouse(m_pDb, c, k, s, &name, nullptr))
        name.clear();
    pair(GetWarehouseLabel(c, k, s), "#ch_lno", "#ch_lna", m_condRecord.LNO, name);
    // Emptied before each check so that the previous party's name cannot be carried over.
    name.clear();
    if (!m_condRecord.CheckCounterpart(m_pDb, c, k, s, &name, nullptr))
        name.clear();
    pair(GetCounterpartLabel(c, k, s), "#ch_fno", "#ch_fna", m_condRecord.FNO, name);
    name.clear();
    if (!m_condRecord.CheckSecondCounterpart(m_pDb, c, k, s, &name, nullptr))
        name.clear();
    pair(GetSecondCounterpartLabel(c, k, s), "#ch_fnno", "#ch_fnna", m_condRecord.FNO2, name);
    name.clear();
    if (!m_condRecord.CheckAccountingUnit(c, k, s, &name, nullptr))
        name.clear();
    pair(GetTransferUnitLabel(k, s), "#ch_fdo", "#ch_fda", m_condRecord.FDO, name);
}

void CChMxbDoc::GetCommandText(int command, bool& remove, QString& text)
{
    // The base class answers first, so the cases below have the last word on text and removal.
    CKxDoc::GetCommandText(command, remove, text);
    switch (command) {
    case 43007: case 43026: case 43027:
    case 57634: case 57635: case 57637: case 57643: case 57644:
        remove = true;
        break;
    case 43040:
        text = QStringLiteral("往来账");
        remove = m_nDocKind != 0;
        break;
    case 43044:
        text = QStringLiteral("存货账");
        remove = false;
        break;
    case 43047:
        text = QStringLiteral("单据");
        remove = m_nListMode != 0;
        break;
    case 43050:
        text = QStringLiteral("图片");
        remove = false;
        break;
    default: break;
    }
}

QList<CBookCardField> CChMxbDoc::GetHeaderFieldDefs() const
{
    return GetCachedStockDocCardFields(m_nDocClass, m_nDocKind, m_nDocSign, 1, m_pDb);
}

QList<CBookCardField> CChMxbDoc::GetLineFieldDefs() const
{
    return GetCachedStockDocCardFields(m_nDocClass, m_nDocKind, m_nDocSign, 0, m_pDb);
}

bool CChMxbDoc::ValidateHeadNotes(QString& message, bool stop)
{
    QStringList names;
    for (const CFormHeadNote& note : m_def.aNotes)
        if (note.bIsSystem)
            names.append(note.sNote);
    CStockDocHeadNoteCheck check(m_pDb, m_nDocClass, m_nDocKind, m_nDocSign, GetHeaderFieldDefs());
    const auto placed = [this](const QString& name) {
        int line = 0, position = 0, footer = 0;
        return FindNoteByName(name, line, position, footer);
    };
    QList<StockDocNoteCheck> outcomes;
    const bool passed = check.CheckNotes(names, m_docRecord, stop, &message, &outcomes, m_noteNames, placed);
    // Each note line has a text of flags with one character per position, filled up with 0 as
    // needed: marking position 3 bad in an empty text gives 0001. A note not placed, or on a line
    // without a text, is skipped.
    const auto mark = [this](const QString& name, bool bad) {
        int line = 0, position = 0, footer = 0;
        if (!FindNoteByName(name, line, position, footer))
            return;
        QStringList& flags = footer ? m_footNoteFlags : m_headNoteFlags;
        if (line < 0 || line >= flags.size() || position < 0)
            return;
        QString& text = flags[line];
        while (text.size() <= position)
            text.append(u'0');
        text[position] = bad ? u'1' : u'0';
    };
    for (const StockDocNoteCheck& outcome : outcomes) {
        // A date checked again no longer stands bad on the month or the day it was marked on.
        if (outcome.name == QStringLiteral("开单年")) {
            mark(QStringLiteral("开单月"), false);
            mark(QStringLiteral("开单日"), false);
        }
        // The mark may belong to another note than the one checked, and it comes after the
        // clearing above so that it is not wiped out.
        mark(outcome.markName, !outcome.passed);
    }
    return passed;
}

// The stock document's opening (browser, pick, stocktaking range, arguments), its record and
// lines for a new or stored document, its default form and the exchange of the header notes.

#include "ChDoc.h"

#include "AccountingPeriods.h"
#include "BookCardField.h"
#include "ChDocBrowseDlg.h"
#include "ChPickDlg.h"
#include "ChStocktakeRangeDlg.h"
#include "ChView.h"
#include "FormDefinition.h"
#include "InventoryParams.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDocTemplate.h"
#include "KxGbk.h"
#include "KxOperaters.h"
#include "KxPrompt.h"
#include "KxText.h"
#include "KxUnitChoiceDlg.h"
#include "KxUnitServices.h"

namespace {

constexpr double kNil = 1e-7;

// With a positive sign such a document is drawn from the matching one of sign -1, which is why the
// sign is tested or turned beside this check when a source is looked up.
bool IsTransferKind(int kind) { return kind == 3 || kind == 4; }

// One set of callbacks serves the whole process, built on first use. An empty callback makes
// CanOpen fall back to the built-in dialog for that step.
CChDoc::OpenDialogs& Dialogs()
{
    static CChDoc::OpenDialogs dialogs;
    return dialogs;
}

// The filter and the workflow step state go into the dialog and come back on OK alone, so a cancel
// leaves the document as it was.
bool BrowseInDialog(CChDoc* doc, bool* newDocument)
{
    CChDocBrowseDlg dialog(doc->m_pDb, doc->m_nDocClass, doc->m_nDocKind, doc->m_nDocSign);
    dialog.m_filter = doc->m_condRecord;
    dialog.m_nFlowStep = doc->m_nFlowStep;
    dialog.m_bStepDone = doc->m_bFlowStepDone;
    dialog.m_strOperator = doc->m_sFlowOperator;
    if (dialog.m_pList)
        dialog.m_pList->m_arrKeys = doc->m_extraItems;
    if (dialog.DoModal() != IDOK)
        return false;
    doc->m_condRecord = dialog.m_filter;
    doc->m_nFlowStep = dialog.m_nFlowStep;
    doc->m_bFlowStepDone = dialog.m_bStepDone;
    doc->m_sFlowOperator = dialog.m_strOperator;
    *newDocument = dialog.m_pList && dialog.m_pList->m_bNewDocument;
    // When a new document was asked for, the old keys stay here; CanOpen clears them itself.
    if (dialog.m_pList && !*newDocument)
        doc->m_extraItems = dialog.m_pList->m_arrKeys;
    return true;
}

bool RangeInDialog(CChDoc* doc)
{
    CChStocktakeRangeDlg dialog(doc->m_pDb);
    if (dialog.DoModal() != IDOK)
        return false;
    doc->m_sRangeWarehouse = dialog.m_strWarehouse;
    doc->m_sItemClass = dialog.m_strItemClass;
    doc->m_sItemCategory = dialog.m_strCategory;
    return true;
}

// *source tells whether the picked document itself is to be opened. If it is false, the keys
// copied back still matter: FetchNewDocument takes the first of them as the document to draw from.
bool PickInDialog(CChDoc* doc, bool* source)
{
    CChPickDlg dialog(doc->m_pDb, doc->m_nDocClass, doc->m_nDocKind, doc->m_nDocSign);
    dialog.m_filter = doc->m_condRecord;
    if (dialog.m_pList)
        dialog.m_pList->m_arrKeys = doc->m_extraItems;
    if (dialog.DoModal() != IDOK)
        return false;
    doc->m_condRecord = dialog.m_filter;
    *source = dialog.m_pList && !dialog.m_pList->m_bNewDocument;
    doc->m_extraItems = dialog.m_pList ? dialog.m_pList->m_arrKeys : QStringList();
    return true;
}

} // namespace

// Returns the callbacks that were in force, so a caller can put them back afterwards.
CChDoc::OpenDialogs CChDoc::SetOpenDialogs(OpenDialogs dialogs)
{
    OpenDialogs before = Dialogs();
    Dialogs() = std::move(dialogs);
    return before;
}

CChDoc::CChDoc() { m_nListMode = 1; }
CChDoc::~CChDoc() = default;

// Gives the first view that is a CChView, or null when none is attached, so callers must test the
// result.
CChView* CChDoc::GetEntryView() const
{
    for (IKxDocView* view : GetViews())
        if (auto* entry = dynamic_cast<CChView*>(view))
            return entry;
    return nullptr;
}

// ===== Opening ======================================================================================

bool CChDoc::IsReadOnly()
{
    // Both flags start as permitted because a new document returns before the lock check; for a
    // stored one CheckEditLock gets their addresses and can change them.
    m_bCanEdit = m_bCanEditCost = 1;
    if (IsNew())
        return false;
    return m_docRecord.CheckEditLock(m_nDocClass, &m_bCanEdit, &m_bCanEditCost);
}

// Exactly four parameters are accepted and the fourth becomes the single document key. Any other
// count returns false before anything is changed.
bool CChDoc::OpenWithParameters(const QStringList& parameters)
{
    if (parameters.size() != 4)
        return false;
    m_extraItems = QStringList{parameters[3]};
    m_nPoolPos = 0;
    m_bPoolFlag = 0;
    return true;
}

// Settles what is opened before a record is read: rights first, then browsing if flag is set, then
// the range, pick or selection a new document needs, then the unit. A cancel or a missing right
// returns false, but members set by earlier steps keep their new values.
bool CChDoc::CanOpen(int flag)
{
    const int c = m_nDocClass, k = m_nDocKind, s = m_nDocSign;
    if (!CStockDocEngine::CheckFlowStepRights(c, k, s, -2, true))
        return false;
    const OpenDialogs& dialogs = Dialogs();
    if (flag) {
        bool newDocument = false;
        if (!(dialogs.browse ? dialogs.browse(this, &newDocument) : BrowseInDialog(this, &newDocument)))
            return false;
        // 0 stands for a new document and 1 for a stored one. The keys are dropped for a new one
        // because FetchNewDocument would otherwise treat the first as its source.
        m_nOpenMode = newDocument ? 0 : 1;
        if (newDocument)
            m_extraItems.clear();
    }
    if (IsNew()) {
        const bool stocktakeOrder = c == 1 && k == 6;
        const bool transferIn = IsTransferKind(k) && s > 0;
        // A count that could not be read offers the pick as well: it lists what there is.
        const bool orders = c == 0 && k == 0 && CStockDocEngine::CountOpenOrders(m_pDb, s) != 0;
        const bool stocktakes = c == 0 && k == 6 && CStockDocEngine::CountUnsettledStocktakings(m_pDb) != 0;
        // The range is emptied first, so a callback never starts from an earlier range.
        // FetchNewDocument later reads these three members to choose the balances it lists.
        if (stocktakeOrder) {
            m_sRangeWarehouse.clear();
            m_sItemClass.clear();
            m_sItemCategory.clear();
            if (!(dialogs.stocktakeRange ? dialogs.stocktakeRange(this) : RangeInDialog(this)))
                return false;
        } else if (transferIn || orders || stocktakes) {
            bool source = false;
            if (!(dialogs.pick ? dialogs.pick(this, &source) : PickInDialog(this, &source)))
                return false;
            if (source) {
                // 原单: the picked document itself, under its own type.
                m_nOpenMode = 1;
                // The type has to be turned to that of the source before nForm is encoded from it.
                // For example class 0, kind 0, sign 1 becomes class 1, kind 0, sign 1, while a
                // transfer of kind 3 and sign 1 becomes kind 3 and sign -1.
                if (k == 0 || k == 6)
                    m_nDocClass = 1;
                if (IsTransferKind(k))
                    m_nDocSign = -1;
                m_entry.nForm = CStockDocEngine::EncodeDocType(m_nDocSign, m_nDocClass, m_nDocKind);
            }
        } else if (flag == 0) {
            // Reached for a new document that has no source to offer and did not come through the
            // browse dialog; after browsing, no further selection is asked.
            m_extraItems.clear();
            if (!(dialogs.select ? dialogs.select(this)
                                 : ShowTableDialog(nullptr, 2, QString(), QString::fromUtf8("全部"))))
                return false;
        }
    }
    // The flag marks that there are several keys to page through, not just one.
    m_bPoolFlag = m_extraItems.size() > 1 ? 1 : 0;
    SetUnit(GetCurrentUnitCode());
    if (!IsNew())
        return true;
    // The members are read again here instead of c, k and s, which still hold the type from before
    // the dialogs. Only a document that is still new needs this second right.
    if (CStockDocEngine::TestDocTypeRule(1, m_nDocClass, m_nDocKind, m_nDocSign)
        && !CStockDocEngine::CheckFlowStepRights(m_nDocClass, m_nDocKind, m_nDocSign, -1, true))
        return false;
    return true;
}

// The same text labels the note for OPR[1] in the default form, in the remembered parties and in
// the note exchange. These match by name, so they must all take it from here.
QString CChDoc::StepOneName() const
{
    return CStockDocEngine::GetFlowStepName(m_nDocClass, m_nDocKind, m_nDocSign, 1, 2);
}

// Returns true even when a load fails: the two loaders report the error themselves and leave
// m_records empty, and the document opens without lines.
bool CChDoc::FetchRecords()
{
    m_records.clear();
    if (IsNew())
        FetchNewDocument();
    else
        FetchStoredDocument();
    return true;
}

// Fills the header from the type, the unit and the remembered texts, then takes lines from the
// stock balances (stocktaking order) or from the source document named by the first key. The
// number is assigned last, when the date, unit and parties are in the record.
void CChDoc::FetchNewDocument()
{
    const int c = m_nDocClass, k = m_nDocKind, s = m_nDocSign;
    m_docRecord.Reset();
    m_sourceRecord.Reset();
    m_docRecord.YW = k;
    m_docRecord.F = s;
    m_docRecord.HDO = GetUnitCode();
    QStringList& items = OpenItems();
    // A nonzero parameter 10 bypasses the remembered date; at zero, open text 22 supplies it.
    m_docRecord.T = GetInventoryParamInt(10, m_pDb) ? CAccountingPeriods::NormalizeDateCode(QString())
                                                     : items.value(22);
    QString date = m_docRecord.T, month;
    // The month is taken over only on result 0. The lookup works on a copy of the date, so the
    // record's own T is not touched.
    if (CAccountingPeriods(m_pDb, 7).GetMonthOfDate(date, month) == 0)
        m_docRecord.TT = month;
    ApplyRememberedParties();
    const QString me = KxContext().GetOperatorCode();
    m_docRecord.OPR[4] = me;
    // Without a second accounting unit a transfer stays within the document's own.
    if (IsTransferKind(k) && GetTransferUnitLabel(k, s).isEmpty())
        m_docRecord.FDO = m_docRecord.HDO;
    QList<int> steps;
    CStockDocEngine::ListFlowSteps(2, c, k, s, &steps);
    // The list can be empty, and negative numbers serve as special steps elsewhere, so the number
    // is checked before it indexes OPR, whose steps run from 0 to 8.
    if (!steps.isEmpty() && steps.first() >= 0 && steps.first() < 9)
        m_docRecord.OPR[steps.first()] = me;

    if (c == 1 && k == 6) {
        m_docRecord.LNO = m_sRangeWarehouse;
        CStockDocEngine reader(m_docRecord);
        if (reader.BatchBalances(m_pDb, QString(), GetUnitCode(), m_sItemClass, m_sItemCategory, m_sRangeWarehouse,
                                 QString(), QString(), QString(), QString(), &m_records)
            < 0) {
            KxError(m_pDb->LastError());
            m_records.clear();
        }
        // Runs backwards so that removing a line does not shift those still to be visited.
        for (int i = m_records.size() - 1; i >= 0; --i) {
            CStockDocEngine& line = m_records[i];
            const double book = line.NU;
            if (qAbs(book) <= kNil) {
                m_records.removeAt(i);
                continue;
            }
            line.ResetAmounts();
            // The book quantity was saved before the amounts were reset. A balance of 12 gives
            // KNU1 = 12 and NU = -12; items with nothing on the books have been dropped above.
            line.KNU1 = book;
            line.NU = -book;
        }
    } else if (!m_extraItems.isEmpty()) {
        // The source has its own class and, for transfers, always the sign -1; the other kinds
        // share the new document's sign. Both must be right before the key text is turned into a
        // key.
        const int sourceClass = GetLinkedDocClass(c, k);
        const int sourceSign = IsTransferKind(k) ? -1 : s;
        m_sourceRecord.SetKeyFromKeyText(sourceClass, k, sourceSign, m_extraItems.first());
        const int found = m_sourceRecord.LoadDocumentHeader(m_pDb, sourceClass, true);
        // A negative result is a database error, zero means the document is gone. Either way the
        // source is reset and the new document goes on without one.
        if (found <= 0) {
            KxError(found < 0 ? m_pDb->LastError()
                              : FormatString("原单据<%s>已不存在！", m_sourceRecord.DescribeDoc(sourceClass)));
            m_sourceRecord.Reset();
        } else if (IsTransferKind(k) && s > 0) {
            m_docRecord.CopyLineFromSource(m_sourceRecord);
            if (m_sourceRecord.LoadDocumentLines(m_pDb, sourceClass, &m_records) < 0) {
                KxError(m_pDb->LastError());
                m_records.clear();
            }
            // Has to follow the loading of the lines, since it works on the header and m_records
            // together; after a failed load the list is empty.
            m_docRecord.MoveSalesAmountsToAmounts(m_records);
        } else if (k == 0) {
            m_docRecord.SetSourceWithCounterpart(m_sourceRecord);
            if (m_sourceRecord.GetOrderRemainingLines(m_pDb, &m_records, nullptr) < 0) {
                KxError(m_pDb->LastError());
                m_records.clear();
            }
        } else if (k == 6) {
            m_docRecord.SetSourceDocument(m_sourceRecord);
            if (m_sourceRecord.LoadDocumentLines(m_pDb, 1, &m_records) < 0) {
                KxError(m_pDb->LastError());
                m_records.clear();
            }
            for (int i = m_records.size() - 1; i >= 0; --i) {
                CStockDocEngine& line = m_records[i];
                // A line without a difference has nothing to settle and is left out. The others
                // get their amounts from the stock cost, or zero amounts when the totals cannot be
                // read.
                if (qAbs(line.NU) <= kNil) {
                    m_records.removeAt(i);
                    continue;
                }
                if (!TakeStockCost(line, true))
                    line.MY = line.TAX = 0;
            }
        }
        // For a drawn document the current unit and the document's unit are both set to the
        // record's HDO, so they agree before the number is assigned.
        if (!m_sourceRecord.DH.isEmpty()) {
            SetCurrentUnit(m_docRecord.HDO);
            SetUnit(m_docRecord.HDO);
        }
    }
    QString reason;
    // A failure does not stop the opening; it is reported only when a reason was given.
    if (!m_docRecord.AssignNextDocNumber(m_pDb, c, true, &reason) && !reason.isEmpty())
        KxError(reason);
    UpdateTrackingFlagsFromRecords();
}

// Values a line at the average cost of the stock on the books. The totals are read into a copy
// carrying this document's header, so on failure the function returns false with the line
// untouched.
bool CChDoc::TakeStockCost(CStockDocEngine& line, bool keep) const
{
    CStockDocEngine book(line);
    book.CopyHeader(m_docRecord);
    if (!book.LineStockTotals(m_pDb, keep, m_loadedRecord))
        return false;
    // Also keeps the divisions below from dividing by zero.
    if (qAbs(book.NU) <= kNil) {
        // Nothing on the books to take a unit cost from.
        line.MY = line.TAX = 0;
        return true;
    }
    // Share of the book amount by quantity, rounded to cents: with 10 on the books worth 250.00, a
    // line of -2 gets 250 * -2 / 10 = -50.00. The sign of the line's quantity carries over.
    line.MY = RoundDouble(book.MY * line.NU / book.NU, 2);
    line.TAX = RoundDouble(book.TAX * line.NU / book.NU, 2);
    return true;
}

// Overwrites the five party fields, so it must not run on a document whose parties came from a
// source; InitNewRows checks for that before calling it.
void CChDoc::ApplyRememberedParties()
{
    const int c = m_nDocClass, k = m_nDocKind, s = m_nDocSign;
    const QStringList& items = OpenItems();
    // A remembered value is used only if the type has the label and the form has a note of that
    // name; otherwise the field is emptied. This way no party is entered that the user could not
    // see on the form.
    const auto remembered = [&](QString& field, const QString& label, int element) {
        int line = 0, position = 0, footer = 0;
        field = !label.isEmpty() && FindNoteByName(label, line, position, footer) ? items.value(element) : QString();
    };
    remembered(m_docRecord.LNO, GetWarehouseLabel(c, k, s), 23);
    remembered(m_docRecord.FNO, GetCounterpartLabel(c, k, s), 24);
    remembered(m_docRecord.FDO, GetTransferUnitLabel(k, s), 25);
    remembered(m_docRecord.FNO2, GetSecondCounterpartLabel(c, k, s), 26);
    remembered(m_docRecord.OPR[1], StepOneName(), 27);
    // The lookup of FDO above has just emptied it when there is no label, so the document's own
    // unit must be put back afterwards.
    if (IsTransferKind(k) && GetTransferUnitLabel(k, s).isEmpty())
        m_docRecord.FDO = m_docRecord.HDO;
}

// Loads the document at the current pool position with its lines, then the header of the document
// it was drawn from, and finally moves the unit to that of the record.
void CChDoc::FetchStoredDocument()
{
    m_docRecord.Reset();
    m_sourceRecord.Reset();
    // Keeps the position inside the key list: with 3 keys, position 5 becomes 2. Without keys it
    // is -1 and nothing is loaded.
    m_nPoolPos = m_extraItems.isEmpty() ? -1 : qBound(0, m_nPoolPos, int(m_extraItems.size()) - 1);
    if (m_nPoolPos >= 0) {
        m_docRecord.SetKeyFromKeyText(m_nDocClass, m_nDocKind, m_nDocSign, m_extraItems[m_nPoolPos]);
        // A copy of the key taken before loading, so the message can still name the document when
        // the load fails.
        const CStockDocEngine key(m_docRecord);
        const int found = m_docRecord.LoadDocumentHeader(m_pDb, m_nDocClass, true);
        if (found > 0) {
            if (m_docRecord.LoadDocumentLines(m_pDb, m_nDocClass, &m_records) < 0) {
                KxError(m_pDb->LastError());
                m_records.clear();
            }
        } else {
            KxError(found < 0 ? m_pDb->LastError()
                              : FormatString("所选择单据<%s>已不存在！", key.DescribeDoc(m_nDocClass)));
            // The blank record keeps the kind and sign, so it still belongs to this document type.
            m_docRecord.Reset();
            m_docRecord.YW = m_nDocKind;
            m_docRecord.F = m_nDocSign;
        }
    }
    // With sales shown, a single line carrying a discount is enough to switch the discount display
    // on. Nothing here switches it off again.
    if (m_bSwitches[ShowSales])
        for (const CStockDocEngine& line : m_records)
            if (qAbs(line.MYPERCENT) >= kNil) {
                m_bSwitches[ShowDiscount] = 1;
                break;
            }
    UpdateTrackingFlagsFromRecords();
    m_sourceRecord.MakeSourceKey(m_docRecord);
    if (!m_sourceRecord.DH.isEmpty()) {
        const int linked = GetLinkedDocClass(m_nDocClass, m_nDocKind);
        if (linked < 0 || m_sourceRecord.LoadDocumentHeader(m_pDb, linked, true) <= 0) {
            // The link names a document that is gone: keep its key for the messages.
        }
    }
    // An empty unit, as when no document was loaded, leaves the current unit alone.
    if (!m_docRecord.HDO.isEmpty()) {
        SetCurrentUnit(m_docRecord.HDO);
        SetUnit(m_docRecord.HDO);
    }
}

// The rows are refilled before the rebuild and the notes are exchanged once more after it, so the
// rebuilt form shows the values of the fresh record.
void CChDoc::Refresh()
{
    FetchRecords();
    if (IsNew()) {
        InitNewRows();
    } else {
        LoadData();
    }
    CKxDoc::Rebuild();
    ExchangeAllNotes(1);
}

void CChDoc::InitNewRows()
{
    // The record was made before the form's notes were read: the remembered parties follow
    // the notes the form has now (a drawn document keeps its source's, a stocktaking order its
    // range's warehouse).
    if (IsNew() && m_sourceRecord.DH.isEmpty() && !(m_nDocClass == 1 && m_nDocKind == 6))
        ApplyRememberedParties();
    m_rows.clear();
    m_rowFlags.clear();
    FillRowsFromRecords();
    // The grid keeps at least one row, so there is a place to type even without lines.
    if (m_rows.isEmpty())
        AppendEmptyRow();
    ExchangeAllNotes(1);
}

// Turns the fetched record into rows and notes; a new document is handed to InitNewRows and gets
// neither a loaded copy nor note names here.
void CChDoc::LoadData()
{
    if (IsNew()) {
        InitNewRows();
        return;
    }
    CKxBusyCursor busy;
    m_rows.clear();
    m_rowFlags.clear();
    FillRowsFromRecords();
    // Keeps the header as it was loaded, apart from later edits; TakeStockCost passes it on when
    // it reads the stock totals.
    m_loadedRecord = m_docRecord;
    if (m_rows.isEmpty())
        AppendEmptyRow();
    ExchangeAllNotes(1);
    LoadNoteNames();
}

// The slots are 0 warehouse, 1 accounting unit, 2 counterpart and 3 second counterpart. Each is
// cleared again after a failed check, because the check may already have written into it.
void CChDoc::LoadNoteNames()
{
    const int c = m_nDocClass, k = m_nDocKind, s = m_nDocSign;
    for (QString& name : m_noteNames)
        name.clear();
    // A code that is not found shows as it is.
    if (!m_docRecord.CheckWarehouse(m_pDb, c, k, s, &m_noteNames[0], nullptr))
        m_noteNames[0].clear();
    if (!m_docRecord.CheckAccountingUnit(c, k, s, &m_noteNames[1], nullptr))
        m_noteNames[1].clear();
    if (!m_docRecord.CheckCounterpart(m_pDb, c, k, s, &m_noteNames[2], nullptr))
        m_noteNames[2].clear();
    if (!m_docRecord.CheckSecondCounterpart(m_pDb, c, k, s, &m_noteNames[3], nullptr))
        m_noteNames[3].clear();
}

void CChDoc::GetCommandText(int command, bool& remove, QString& text)
{
    // The base class goes first so that the cases below can override its text and its remove flag.
    CChMxbDoc::GetCommandText(command, remove, text);
    const int c = m_nDocClass, k = m_nDocKind, s = m_nDocSign;
    // True when the operator lacks the right for the step, so the result goes straight into remove
    // and hides the command.
    const auto rights = [&](int step) { return !CStockDocEngine::CheckFlowStepRights(c, k, s, step, false); };
    switch (command) {
    case 43002: text.clear(); break;
    case 43007: case 43026: case 43027: remove = true; break;
    case 43012: text = QStringLiteral("上一张"); remove = false; break;
    // Only a read-only document names this command; otherwise its text is emptied while the
    // command stays.
    case 43013: text = m_bReadOnly ? QStringLiteral("下一张") : QString(); remove = false; break;
    case 43029: text = QStringLiteral("计算成本"); remove = rights(4); break;
    case 43034: text = QStringLiteral("仓管"); remove = rights(2); break;
    case 43035: text = QStringLiteral("检验"); remove = rights(3); break;
    case 43036: text = QStringLiteral("收付款"); remove = rights(5); break;
    case 43037: text = QStringLiteral("复核"); remove = rights(6); break;
    case 43038: text = QStringLiteral("作废"); remove = rights(0); break;
    case 43043: text = QStringLiteral("助手"); remove = m_bReadOnly != 0; break;
    case 57600: text = QStringLiteral("新增"); break;
    case 57601: case 57607: case 57609: text.clear(); break;
    case 57634: case 57635: case 57637: case 57643: case 57644: remove = true; break;
    default: break;
    }
}

// Saving is handled here; other commands go to the base class.
bool CChDoc::OnCommand(int command)
{
    if (command == 57603) {
        OnFileSave();
        return true;
    }
    return CChMxbDoc::OnCommand(command);
}

// ===== The form =====================================================================================

void CChDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    definition.nOpen = 0;
    definition.nTopNum = 1;
    definition.sName = CStockDocEngine::GetDocTitle(false, m_nDocClass, m_nDocKind, m_nDocSign, false);
}

void CChDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    AddSequenceColumn(definition);
    // The text column has number 119 in a class 0, kind 6 document and 19 in the others.
    definition.AddColumn(m_nDocClass == 0 && m_nDocKind == 6 ? 119 : 19, 3050, 0, 0,
                         QStringLiteral("摘  要/MDBSTRING/LEFT"));
    AddItemColumns(definition);
    AddQuantityAmountColumns(definition, 20);
    AddExtraFieldColumns(definition, m_nExtraFieldBase);
    MarkValueColumns(definition);
}

// Lays out the default header and footer. A position packs width and place as 100 * width + place,
// the place running from 0 to 99 across the row: 439 is an input 4 wide at 39. The names given to
// input notes are what ExchangeNoteValue later matches, so the two must change together.
void CChDoc::MakeDefaultHeadNotes(CFormDefinition& definition)
{
    definition.aNotes.clear();
    const int c = m_nDocClass, k = m_nDocKind, s = m_nDocSign;
    int wc = 0, ws = 0;
    const QString w = GetWarehouseLabelIfUsed(m_pDb, c, k, s);
    const QString cl = GetCounterpartLabelIfUsed(m_pDb, c, k, s, &wc);
    const QString u = GetTransferUnitLabel(k, s);
    const QString sl = GetSecondCounterpartLabelIfUsed(m_pDb, c, k, s, &ws);
    int ww = 0;
    if (!w.isEmpty()) {
        CChLb warehouses;
        ww = warehouses.GetColumnSize(2000);
    }
    // The date and number move down to row 1 when one row cannot hold the parties: either
    // counterpart, second counterpart and warehouse are all used, or a transfer unit stands beside
    // a counterpart.
    const int t = ((!cl.isEmpty() && !sl.isEmpty() && !w.isEmpty()) || (!u.isEmpty() && !cl.isEmpty())) ? 1 : 0;
    const QString input = QStringLiteral("用户录入");
    const QString colon = QStringLiteral("：");
    // Space taken by a label, three quarters of its GBK length: two Chinese characters are 4 bytes
    // and give 3, so the input begins at 5 when its label begins at 0.
    const auto q = [](const QString& label) { return 3 * GbkLength(label) / 4; };
    const auto head = [&](int row, int position, int system, const QString& name, const QString& words) {
        definition.AddHeadNote(0, row, position, 1, system, name, words);
    };
    if (!u.isEmpty()) {
        head(0, 0, 0, u + QStringLiteral("前导"), u + colon);
        head(0, 1402 + q(u), 1, u, input);
    }
    if (!cl.isEmpty()) {
        head(t, 0, 0, cl + QStringLiteral("前导"), cl + colon);
        head(t, 100 * wc + 2 + q(cl), 1, cl, input);
    }
    if (!sl.isEmpty()) {
        // The second counterpart takes the place left free. With counterpart and warehouse filling
        // row 1, it goes to row 0 at 75; with a transfer unit, a counterpart and no warehouse, it
        // goes to row 1 at 75, the warehouse's place.
        const int row = t == 1 && w.isEmpty() ? 1 : 0;
        // Place 0 is free only when there is no counterpart but a warehouse, which itself stands
        // at 75.
        const int p = !cl.isEmpty() || w.isEmpty() ? 75 : 0;
        head(row, p, 0, sl + QStringLiteral("前导"), sl + colon);
        head(row, 100 * ws + p + 2 + q(sl), 1, sl, input);
    }
    if (!w.isEmpty()) {
        head(t, 75, 0, w + QStringLiteral("前导"), w + colon);
        head(t, 100 * ww + 77 + q(w), 1, w, input);
    }
    head(t, 439, 1, QStringLiteral("开单年"), input);
    head(t, 44, 0, QStringLiteral("开单年后缀"), QStringLiteral("年"));
    head(t, 247, 1, QStringLiteral("开单月"), input);
    head(t, 50, 0, QStringLiteral("开单月后缀"), QStringLiteral("月"));
    head(t, 253, 1, QStringLiteral("开单日"), input);
    head(t, 56, 0, QStringLiteral("开单日后缀"), QStringLiteral("日"));
    head(t, 59, 0, QStringLiteral("单据号前导"), QStringLiteral("第"));
    head(t, 862, 1, QStringLiteral("单据号"), input);
    head(t, 68, 0, QStringLiteral("单据号后缀"), QStringLiteral("号"));

    // The workflow row: the unit, a gap, then the steps from the last to the first.
    QList<int> steps;
    CStockDocEngine::ListFlowSteps(2, c, k, s, &steps);
    // The list is read from its end, so -1 (the unit) comes first and -2 (the gap) second. Three
    // steps make n = 5 and the places 0, 20, 40, 60 and 80.
    steps << -2 << -1;
    const int n = steps.size();
    const auto foot = [&](int row, int position, int system, const QString& name, const QString& words) {
        definition.AddHeadNote(1, row, position, 1, system, name, words);
    };
    for (int visited = 0; visited < n; ++visited) {
        const int step = steps[n - 1 - visited];
        const int position = 100 * visited / n;
        if (step == -1) {
            foot(0, position, 0, QStringLiteral("主体"), QStringLiteral("单位：#co_name"));
        } else if (step == 1) {
            // Step 1 is an input note, since its operator is exchanged with OPR[1]. The other
            // steps show print variables, whose names must match those set in
            // SetModulePrintVariables.
            const QString name = StepOneName();
            foot(0, position, 0, name + QStringLiteral("前导"), name + colon);
            foot(0, position + 302 + q(name), 1, name, input);
        } else if (step >= 0) {
            const QString name = CStockDocEngine::GetFlowStepName(c, k, s, step, 2);
            foot(0, position, 0, name,
                 FormatString("%s：#ch_dj_opr%d #ch_dj_opra%d", name, step, step));
        }
    }
    const QList<CBookCardField> fields = GetHeaderFieldDefs();
    for (int j = 0; j < fields.size(); ++j) {
        const CBookCardField& field = fields[j];
        // Two fields share a row, at 0 and 50, starting below the workflow row: fields 0 and 1 go
        // to row 1, field 2 to row 2.
        const int row = j / 2 + 1;
        const int p = j % 2 ? 50 : 0;
        const int width = field.lb <= 1 ? 16 : field.GetDigits();
        // The label's name has the field's text after the number, while the input is named by the
        // number alone, which is what FindHeaderField compares.
        foot(row, p, 0, QString::number(field.rn) + field.NA, field.NA + colon);
        foot(row, 100 * width + p + 2 + q(field.NA), 1, QString::number(field.rn), input);
    }
    const QString kindName = GetDocKindName(c, k, s);
    if (!kindName.isEmpty())
        foot(int(fields.size()) / 2 + 1, 0, 0, kindName, QStringLiteral("#rsddh"));
}

void CChDoc::OnNote(int position, QString& text, void* argument)
{
    // Without an argument the direction is 1, from the record into the note.
    const int direction = argument ? *static_cast<int*>(argument) : 1;
    ExchangeNoteValue(position, text, direction);
}

void CChDoc::ExchangeAllNotes(int direction)
{
    // The address of the direction reaches OnNote as its argument; it points at this call's
    // parameter and must not be kept.
    ForEachNote(&direction);
}

// Finds the record field by the note's name and copies one way: direction 0 stores the note into
// the record, any other shows the record in the note. A name that matches nothing leaves both
// unchanged.
void CChDoc::ExchangeNoteValue(int note, QString& value, int direction)
{
    if (note < 0 || note >= m_def.aNotes.size())
        return;
    const QString name = m_def.aNotes[note].sNote;
    const int c = m_nDocClass, k = m_nDocKind, s = m_nDocSign;
    CStockDocEngine& r = m_docRecord;
    const auto field = [&](QString& target) {
        if (direction == 0)
            target = value;
        else
            value = target;
    };
    // The date is one text with the year in characters 0 to 3, the month in 4 and 5 and the day
    // from 6. Each part is padded with blanks so the others keep their places: month "3" put into
    // "20240115" gives "2024 315". The blanks are trimmed when a part is shown.
    QString& t = r.T;
    if (name == QStringLiteral("单据号")) {
        field(r.DH);
    } else if (name == QStringLiteral("开单年")) {
        if (direction == 0)
            t = value.rightJustified(4, u' ') + t.mid(4);
        else
            value = TrimChars(t.left(4), QStringLiteral(" \n\t\r\n"));
    } else if (name == QStringLiteral("开单月")) {
        if (direction == 0)
            t = t.left(4).leftJustified(4, u' ') + value.rightJustified(2, u' ') + t.mid(6);
        else
            value = TrimChars(t.mid(4, 2), QStringLiteral(" \n\t\r\n"));
    } else if (name == QStringLiteral("开单日")) {
        if (direction == 0)
            t = t.left(6).leftJustified(6, u' ') + value.rightJustified(2, u' ');
        else
            value = TrimChars(t.mid(6), QStringLiteral(" \n\t\r\n"));
    } else if (name == GetWarehouseLabel(c, k, s)) {
        field(r.LNO);
    } else if (name == GetTransferUnitLabel(k, s)) {
        field(r.FDO);
    } else if (name == GetCounterpartLabel(c, k, s)) {
        field(r.FNO);
    } else if (name == GetSecondCounterpartLabel(c, k, s)) {
        field(r.FNO2);
    } else if (name == StepOneName()) {
        field(r.OPR[1]);
    } else {
        CBookCardField def;
        if (FindHeaderField(name, &def))
            field(r.NT[def.rn]);
    }
}

// The number must lie between 0 and 9 because the caller uses it as an index into NT. When nothing
// matches, *field is not written.
bool CChDoc::FindHeaderField(const QString& noteName, CBookCardField* field) const
{
    for (const CBookCardField& def : GetHeaderFieldDefs())
        if (def.rn >= 0 && def.rn < 10 && noteName == QString::number(def.rn)) {
            *field = def;
            return true;
        }
    return false;
}

// Supplies the values behind the variables that the default footer names. A step without an
// operator gets an empty name without a lookup.
void CChDoc::SetModulePrintVariables()
{
    for (int d = 0; d <= 8; ++d) {
        const QString stepName = CStockDocEngine::GetFlowStepName(m_nDocClass, m_nDocKind, m_nDocSign, d, 2);
        const QString code = m_docRecord.OPR[d];
        SetPrintVariable(QStringLiteral("#ch_dj_opr%1").arg(d), code, stepName + QStringLiteral("员代码"));
        SetPrintVariable(QStringLiteral("#ch_dj_opra%1").arg(d), code.isEmpty() ? QString() : GetOperatorName(code),
                         stepName + QStringLiteral("员姓名"));
    }
    const QString kindName = GetDocKindName(m_nDocClass, m_nDocKind, m_nDocSign);
    if (kindName.isEmpty())
        return;
    // The variable is set even without a source document, then with an empty text, so the footer
    // note resolves to nothing.
    QString text;
    if (!m_sourceRecord.DH.isEmpty()) {
        const QString unit = GetUnitCode();
        text = FormatString("对应%s：%s", kindName,
                            m_sourceRecord.DescribeDoc(GetLinkedDocClass(m_nDocClass, m_nDocKind), &unit));
    }
    SetPrintVariable(QStringLiteral("#rsddh"), text, kindName);
}

/*
 * Shows the cashier documents of one register kind as a filtered list and runs the commands that
 * add, change, delete, review, book and print them. CanOpen settles the kind and the unit first;
 * the view then turns the remembered open texts into its filters, and the list reads those filters
 * straight from the view each time it loads. Commands travel from the frame to the view and on to
 * the list, while the page set-ups are handled by the document. After a change the list is
 * reloaded and its rows are found again by display number, because row numbers do not survive a
 * reload. Document and view point at each other, and each lets go of the other when it is
 * destroyed.
 */
#include "XmZpDoc.h"

#include "Bk.h"
#include "CardPageLayout.h"
#include "CardPageSetupDlg.h"
#include "FormDataType.h"
#include "KxCommandEvent.h"
#include "KxComboHelpers.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxDocTemplate.h"
#include "KxLayout.h"
#include "KxListHelpers.h"
#include "KxMenus.h"
#include "KxPrompt.h"
#include "KxTabState.h"
#include "KxText.h"
#include "KxUnitChoiceDlg.h"
#include "KxUnitServices.h"
#include "OverlayPrintSetDlg.h"
#include "SlipKind.h"
#include "SlipPrintValues.h"
#include "SlipVoucherDlg.h"
#include "XmZpDlg.h"
#include "YsNoteCommands.h"
#include "YsPrinters.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QPushButton>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Year, month, day, way, account and the note-count flag, in that order. A remembered list of any
// other length is thrown away for defaults in InitPeriodControls.
constexpr int kOpenTextCount = 6;
// Must stay equal to the place of "复核" in SetupColumns and to case 7 of RowText, since the review
// and voucher commands read the reviewer back from the shown text.
constexpr int kReviewerColumn = 7;
// The icons of the registers of kinds 1-6 in the function tree.
constexpr int kKindIcons[7] = {0, 605, 529, 549, 596, 556, 526};

void SayError(const QString& text)
{
    KxMessageBox(text, MB_OK | MB_ICONERROR);
}

// Compares only the part of each entry before the blank, as entries read "code name". Entry 0 is
// the empty choice and stays selected when the code is empty or no longer listed.
void SelectCode(QComboBox* combo, const QString& code)
{
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(0);
    for (int i = 1; i < combo->count(); ++i)
        if (CutAtBlank(combo->itemText(i)) == code)
            combo->setCurrentIndex(i);
}

} // namespace

// ===== Document ===================================================================================

CXmZpDoc::CXmZpDoc()
{
    m_nTemplate = 202;
}

// The view may outlive the document, so it is told to drop its pointer before that pointer
// dangles.
CXmZpDoc::~CXmZpDoc()
{
    if (m_pView)
        m_pView->DetachDocument();
}

// Returned by reference, so a caller can put another question in place of the table dialog. An
// empty function makes CanOpen skip the question, and a result of false cancels the opening.
std::function<bool()>& CXmZpDoc::UnitChooser()
{
    static std::function<bool()> chooser = [] {
        return ShowTableDialog(nullptr, 2, QString(), QString::fromUtf8("全部"));
    };
    return chooser;
}

// Returns the storage itself, not a copy: SaveOpenMode and InitPeriodControls assign through it.
// With a template the texts live there and not in this document, so they do not go away with it.
QStringList& CXmZpDoc::OpenTexts()
{
    return m_pTemplate ? m_pTemplate->m_openModes : m_ownTexts;
}

// The steps depend on each other: the kind decides which accounts count as the register's own, and
// the unit must be settled before the query for them is built.
bool CXmZpDoc::CanOpen(int mode)
{
    Q_UNUSED(mode);
    if (!m_pDb)
        m_pDb = KxContext().GetDatabase();
    // An out-of-range form number still gives a valid kind; form 0, for example, opens as kind 1.
    m_kind = std::clamp(m_entry.nForm, 1, kSlipKindCount - 1);
    if (UnitChooser() && !UnitChooser()())
        return false;
    // Read only after the chooser has returned, so that a change of the current unit made there is
    // taken up.
    SetUnit(GetCurrentUnitCode());
    const QString unit = GetUnitCode();
    bool ok = false;
    const int count = m_pDb->QueryInt(QStringLiteral("Select Count(*) From YsBank") + BuildOwnAccountWhere(m_kind, &unit),
                                      QString(), QVariantList(), &ok);
    // The flag separates a failed query from a true count of zero: the first shows the database
    // error, the second asks the user to set up an account.
    if (!ok) {
        SayError(m_pDb->LastError());
        return false;
    }
    if (count > 0)
        return true;
    QString text = QStringLiteral("请先在“资金账户”处设置") + GetWayName(-1, 2);
    if (m_kind == 2)
        text += QStringLiteral("或") + GetWayName(-1, 5);
    SayError(text);
    return false;
}

// The base fills in its answer first and the cases below override it; remove set to true takes the
// command away. The text of 43029 depends on the kind: kind 1 prints a deposit slip, kind 2 the
// document itself, and the other kinds lose the command.
void CXmZpDoc::GetCommandText(int command, bool& remove, QString& text)
{
    CVrkDoc::GetCommandText(command, remove, text);
    switch (command) {
    case 57600: text = QStringLiteral("新开单据"); remove = false; break;
    case 57601: text = QStringLiteral("修改单据"); remove = false; break;
    case 43007: text = QStringLiteral("删除单据"); remove = false; break;
    case 43037: text = QStringLiteral("复核"); remove = false; break;
    case 43052: text = m_kind == 1 ? QStringLiteral("套打支票") : QStringLiteral("套打"); remove = false; break;
    case 43029:
        text = m_kind == 1 ? QStringLiteral("套打进账单") : QStringLiteral("打印单据");
        remove = m_kind != 1 && m_kind != 2;
        break;
    case 43035: text = QStringLiteral("单据打印设置"); remove = m_kind != 2; break;
    case 43047: text = QStringLiteral("生成记账凭证"); remove = m_kind != 6; break;
    case 43051: text = QStringLiteral("套打设置"); remove = false; break;
    case 43030: case 57609: case 57634: case 57635: case 57637: case 57643: case 57644: remove = true; break;
    default: break;
    }
}

// The order of the texts must match the one InitPeriodControls reads. Without a view there is
// nothing to collect, and the texts remembered earlier stay as they are.
void CXmZpDoc::SaveOpenMode()
{
    QStringList& texts = OpenTexts();
    if (m_pView) {
        texts = {m_pView->m_strYear,
                 m_pView->m_strMonth,
                 m_pView->m_strDay,
                 QString::number(m_pView->m_way),
                 m_pView->m_account,
                 QString::number(m_pView->m_countNotes)};
    }
    SetUnit(GetCurrentUnitCode());
    CVrkDoc::SaveOpenMode();
}

bool CXmZpDoc::OnCommand(int command)
{
    if (command == 43051) {
        OverlayPrintSetup();
        return true;
    }
    // Gets here for kind 2 because the view declines this command instead of passing it to the
    // list.
    if (command == 43035 && m_kind == 2) {
        // The page of receipts or payments printed on plain paper, kept per way.
        int way = 0;
        const int row = m_pView ? m_pView->m_pList->GetSelectedIndex() : -1;
        QString number = row < 0 ? QString() : m_pView->m_pList->GetItemText(row, 0);
        CYsMoneyRecord parser;
        // Nothing selected, the total row with its empty number, or a number that does not parse
        // all fall back to the layout of way 0.
        if (number.isEmpty() || !parser.ParseDisplayNumber(m_kind, &way, number))
            way = 0;
        CCardPageLayout layout;
        SetPlainPaperLayout(layout, m_kind, way, m_pDb);
        KxCardPageSetup(layout, m_pDb, true, m_pView);
        return true;
    }
    return CVrkDoc::OnCommand(command);
}

void CXmZpDoc::OverlayPrintSetup()
{
    // Receipts and payments have a layout per way, payment-in forms one, the others one per bank.
    int code = 0;
    const int row = m_pView ? m_pView->m_pList->GetSelectedIndex() : -1;
    QString number = row < 0 ? QString() : m_pView->m_pList->GetItemText(row, 0);
    int way = 0;
    CYsMoneyRecord doc;
    // Parsing splits the shown text: the way comes out in way, and number is left holding the part
    // used to look the document up.
    if (!number.isEmpty() && doc.ParseDisplayNumber(m_kind, &way, number)) {
        const QString everyUnit;
        if (m_kind == 2) {
            code = way;
        } else if (m_kind != 6
                   && doc.LoadSlipTotal(&everyUnit, m_kind, way, m_pView->m_strYear, number, nullptr, m_pDb) > 0) {
            CBk fund;
            const QString unit = GetUnitCode();
            // The bank is that of the fund account in the document, which is the second account
            // for kind 4 and the first for the rest. If the account is not found, code stays 0 and
            // the kind's general layout number is used.
            if (fund.LoadByKeyDefault(m_pDb, m_kind == 4 ? doc.MNO[1] : doc.MNO[0], nullptr, CKxTab::MATCH_KEY, &unit, 0)
                > 0)
                code = TextToInt(fund.TextValue(CBk::kBank));
        }
    }
    CYsNotePrinter printer(m_pDb, NoteLayoutNumber(m_kind, code));
    printer.m_kind = m_kind;
    QStringList numbers, names, pages;
    printer.GetPrintForms(numbers, names, pages);
    // The exact layout is preferred. Failing that, the first form in the same hundred is taken: if
    // 312 were wanted and the list held 205, 301 and 304, the choice would be 301, as 301 / 100
    // and 300 / 100 are both 3.
    qsizetype index = numbers.indexOf(QString::number(NoteLayoutNumber(m_kind, code)));
    for (qsizetype i = 0; i < numbers.size() && index < 0; ++i)
        if (TextToInt(numbers[i]) / 100 == NoteLayoutNumber(m_kind, 0) / 100)
            index = i;
    // With no form of the kind at all the index is still -1, and the dialog opens on the first
    // form.
    COverlayPrintSetDlg dlg(m_pDb, &printer, int(std::max<qsizetype>(index, 0)));
    dlg.DoModal();
}

// ===== List =======================================================================================

CXmZpList::CXmZpList(CXmZpView* view, QWidget* parent) : CKxListCtrl(parent), m_pView(view)
{
    // Deleting, reviewing, making vouchers and printing on plain paper all work on several rows at
    // once.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

// Gives each pair of kind and way its own saved look, since the captions differ between them. Kind
// 2 with way 3, for example, gets 10200 + 20 + 3 = 10223.
bool CXmZpList::GetOwnSettingsKey(int& number, QString& caption) const
{
    number = 10200 + 10 * m_pView->m_kind + m_pView->m_way;
    caption = GetSlipTypeName(m_pView->m_kind, m_pView->m_way);
    return true;
}

// The positions matter, because LoadRows picks icons by index: 0 is a plain document, 1 one with a
// voucher, 2 one already printed, 3 both, and 4 the total row. The clamp keeps the kind inside the
// icon table.
void CXmZpList::GetIconIds(QList<int>& ids) const
{
    ids = {kKindIcons[std::clamp(m_pView->m_kind, 1, 6)], 581, 575, 576, 542};
}

int CXmZpList::GetColumnFormat(int column) const
{
    return column == 5 ? LVCFMT_RIGHT : LVCFMT_LEFT;
}

// The voucher column comes right after the eight fixed columns 0 to 7. Callers test for a negative
// result to learn that the kind has no such column.
int CXmZpList::VoucherColumn() const
{
    return m_pView->m_kind == 6 ? 8 : -1;
}

// The order built here is the one RowText counts through: eight fixed columns, then the voucher
// and the payment code where the kind has them, then the three extra texts. The extras therefore
// start at 8, 9 or 10.
void CXmZpList::SetupColumns()
{
    const int kind = m_pView->m_kind;
    const int way = m_pView->m_way;
    QStringList titles = {QStringLiteral("票号"),         QStringLiteral("日期"),       GetSummaryCaption(kind),
                          GetAccountLabel(kind, way),     GetPartyLabel(kind, way),     QStringLiteral("金额"),
                          QStringLiteral("操作"),         QStringLiteral("复核")};
    QList<int> widths = {150, 100, 240, 150, 150, 100, 45, 45};
    if (VoucherColumn() >= 0) {
        titles.append(QStringLiteral("记账凭证"));
        widths.append(100);
    }
    if (IsPayingKind(kind)) {
        titles.append(QStringLiteral("支付密码"));
        widths.append(150);
    }
    for (int i = 1; i <= 3; ++i) {
        titles.append(QStringLiteral("附加信息%1").arg(i));
        widths.append(200);
    }
    DeleteAllRows();
    setColumnCount(0);
    SetColumns(titles, widths);
}

namespace {

// The register's documents as rows whose texts are made when shown: a year of cheques
// lists at once.
class CXmZpRows final : public IKxListRows
{
public:
    QList<CYsMoneyRecord> docs;
    QHash<QString, QString> names; // fund account names by code
    bool partyNamed = false;
    bool voucherColumn = false;
    bool paymentCode = false;

    int RowCount() const override { return int(docs.size()); }
    // Called whenever a cell has to be shown, so it only reads what LoadRows has already gathered
    // and never goes to the database.
    QString RowText(int row, int column) const override
    {
        const CYsMoneyRecord& r = docs[row];
        switch (column) {
        case 0: return r.GetDisplayNumber();
        case 1: return FormatDateText(r.T, QStringLiteral("."));
        case 2: return r.Mry;
        case 3: return names.value(r.MNO[0]);
        // Depending on the kind, the other party is either a name written in the document or
        // another fund account, whose code is looked up in names. An unknown code gives an empty
        // cell.
        case 4: return partyNamed ? r.MNA1 : names.value(r.MNO[1]);
        case 5: return QString::number(r.My, 'f', 2);
        case 6: return r.OPNO[0];
        case 7: return r.OPNO[1];
        default: break;
        }
        // From here each optional column that exists uses up one count, and the short-circuit test
        // leaves the count alone for one that does not. With both present, column 10 becomes 2,
        // then 1 after the voucher test and 0 after the payment code test, which is the first
        // extra text.
        column -= 8;
        if (voucherColumn && column-- == 0)
            return r.Cer.isEmpty() ? QString() : r.KTT + u'_' + r.Cer;
        // The payment code is a secret of the bank's: the list only shows that there is one.
        if (paymentCode && column-- == 0)
            return r.PSD.isEmpty() ? QString() : QStringLiteral("******");
        // The extra texts are kept together in NT, one per line; a missing line shows as an empty
        // cell.
        return GetDelimitedField(r.NT, column, u'\n');
    }
};

} // namespace

// Rebuilds columns and rows from the view's current filters. It does not restore the selection, so
// callers select again afterwards.
void CXmZpList::LoadRows()
{
    const QSignalBlocker quiet(this);
    SetupColumns();
    CKxDatabase* db = m_pView->Database();
    if (!db)
        return;
    const int kind = m_pView->m_kind;
    const QString unit = m_pView->UnitCode();
    QVariantList params;
    // Blank parts drop out of the joined date text: 2024, 05 and no day give 202405, so the view
    // must hold month and day as two digits.
    const QString where =
        CYsMoneyRecord::BuildWhere(kind, m_pView->m_way, &unit, m_pView->m_strYear + m_pView->m_strMonth + m_pView->m_strDay,
                                   nullptr, QString(), m_pView->m_account, QString(), QString(), 1, params);
    // Shared with the list control, which goes on asking it for texts after this method has
    // returned.
    auto rows = std::make_shared<CXmZpRows>();
    CYsMoneyRecord reader;
    // Only a negative result is a failure; zero documents is an ordinary empty list.
    if (reader.LoadSlipSummaries(where, params, &rows->docs, db) < 0) {
        SayError(db->LastError());
        return;
    }
    for (const QString& entry : ListFundAccounts(db, QStringLiteral("012345"), unit)) {
        // Split at the first blank only, so names may contain blanks themselves. An entry without
        // one gives -1, and the whole entry then serves as both code and name.
        const int blank = entry.indexOf(u' ');
        rows->names.insert(entry.left(blank), entry.mid(blank + 1));
    }
    // The bit of value 2 says that the kind's party is named in the document, which decides how
    // column 4 is filled.
    rows->partyNamed = GetPartyFields(kind) & 2;
    rows->voucherColumn = VoucherColumn() >= 0;
    rows->paymentCode = IsPayingKind(kind);
    const int count = rows->RowCount();
    double total = 0;
    QList<int> marked;
    for (const CYsMoneyRecord& r : std::as_const(rows->docs)) {
        total += r.My;
        // The row number comes from the element's place in the array, so the loop must run over
        // references. Going through as_const also keeps the list from detaching, which would move
        // the elements.
        if (!r.KTT.isEmpty() || r.PR > 0)
            marked.append(int(&r - rows->docs.constData()));
    }
    SetRows(rows, 0);
    // Images can be set only once SetRows has created the rows, so the rows to mark were collected
    // beforehand.
    for (const int row : std::as_const(marked)) {
        const CYsMoneyRecord& r = rows->docs[row];
        // A voucher counts 1 and an earlier print 2: a document with a voucher that was printed
        // twice gets 1 + 2 = 3.
        SetRowImage(row, (r.KTT.isEmpty() ? 0 : 1) + (r.PR > 0 ? 2 : 0));
    }
    // A single document needs no sum. The total row leaves column 0 empty, and that empty number
    // is how the commands tell it from a document.
    if (count > 1) {
        QStringList texts(columnCount(), QString());
        texts[2] = QStringLiteral("    合计(%1张)").arg(count);
        texts[5] = QString::number(total, 'f', 2);
        AddRow(texts, 4);
    }
}

void CXmZpList::AddContextMenuItems(QMenu* menu)
{
    const int kind = m_pView->m_kind;
    const QList<QAction*> actions = menu->actions();
    const qsizetype deleteAt = actions.indexOf(KxFindMenuItem(menu, ID_KX_DELETE));
    auto* review = new QAction(QStringLiteral("复核"), menu);
    review->setData(43037);
    // Puts the review right after the delete entry. If delete is missing or comes last the
    // position is null, and Qt then appends the action at the end.
    menu->insertAction(deleteAt >= 0 ? actions.value(deleteAt + 1) : nullptr, review);
    KxInsertMenuItem(menu, ID_EDIT_CUT, 43052, kind == 1 ? QStringLiteral("套打支票") : QStringLiteral("套打"));
    if (kind == 1 || kind == 2)
        KxInsertMenuItem(menu, ID_EDIT_CUT, 43029, kind == 1 ? QStringLiteral("套打进账单") : QStringLiteral("打印单据"));
    if (kind == 6)
        KxInsertMenuItem(menu, ID_EDIT_CUT, 43047, QStringLiteral("生成记账凭证"));
    // Has to come last: the insertions above use the cut entry as their place marker.
    for (const int id : {int(ID_KX_OPEN), int(ID_EDIT_CUT), int(ID_EDIT_COPY), int(ID_EDIT_PASTE)})
        KxRemoveMenuItem(menu, id);
}

// The row commands need at least one real document; the empty number of the total row fails the
// test.
bool CXmZpList::IsCommandAllowed(int id) const
{
    const QList<int> rows = GetSelectedRows();
    switch (id) {
    case ID_KX_OPEN:
    case ID_KX_MODIFY:
    case 43052:
        return rows.size() == 1 && !GetItemText(rows.first(), 0).isEmpty();
    case 43047:
        if (m_pView->m_kind != 6)
            return false;
        // Making vouchers needs the same kind of selection as deleting and reviewing, once the
        // kind has been checked.
        [[fallthrough]];
    case ID_KX_DELETE:
    case 43037:
        return !rows.isEmpty() && !GetItemText(rows.last(), 0).isEmpty();
    case 43029: {
        if (rows.isEmpty() || GetItemText(rows.first(), 0).isEmpty())
            return false;
        if (m_pView->m_kind == 1) {
            QString number = GetItemText(rows.first(), 0);
            int way = -1;
            CYsMoneyRecord parser;
            // A deposit slip goes with a single cheque of way 1 only. The way is read from the
            // number because the filter may be showing all ways together.
            return rows.size() == 1 && parser.ParseDisplayNumber(1, &way, number) && way == 1;
        }
        return m_pView->m_kind == 2;
    }
    case ID_EDIT_CUT:
    case ID_EDIT_COPY:
    case ID_EDIT_PASTE:
        return false;
    default:
        return true;
    }
}

// The list's own commands count as handled even when they are disabled, so a refused command does
// not travel on to another handler.
bool CXmZpList::OnCommand(int id)
{
    switch (id) {
    case 43037:
        if (IsCommandEnabled(id))
            OnReview();
        return true;
    case 43047:
        if (IsCommandEnabled(id))
            OnMakeVouchers();
        return true;
    case 43052:
        if (IsCommandEnabled(id))
            OverlayPrint(false);
        return true;
    case 43029:
        if (IsCommandEnabled(id))
            OnPrintDocuments();
        return true;
    case ID_KX_NEW:
    case ID_KX_OPEN:
    case ID_KX_MODIFY:
    case ID_KX_DELETE:
        if (IsCommandEnabled(id))
            return CKxListCtrl::OnCommand(id);
        return true;
    default:
        return CKxListCtrl::OnCommand(id);
    }
}

bool CXmZpList::HasRight() const
{
    return CheckYsNoteRight(m_pView->m_kind, nullptr);
}

// Leaves out the total row, so the result may be shorter than the selection and can be empty.
QStringList CXmZpList::SelectedNumbers() const
{
    QStringList numbers;
    for (const int row : GetSelectedRows()) {
        const QString text = GetItemText(row, 0);
        if (!text.isEmpty())
            numbers.append(text);
    }
    return numbers;
}

// The display number carries the way but not the year, which is taken from the view. The document
// may be used only when the result is true.
bool CXmZpList::LoadShown(const QString& shown, CYsMoneyRecord& doc) const
{
    QString number = shown;
    int way = 0;
    if (!doc.ParseDisplayNumber(m_pView->m_kind, &way, number))
        return false;
    const QString everyUnit;
    return doc.LoadSlipTotal(&everyUnit, m_pView->m_kind, way, m_pView->m_strYear, number, nullptr, m_pView->Database())
           > 0;
}

void CXmZpList::Reload()
{
    // Cleared first because the selected row numbers may belong to other documents once the list
    // is refilled.
    clearSelection();
    LoadRows();
    setFocus();
}

// Keeps offering a new document after each save until the dialog is closed without OK.
void CXmZpList::OnAdd()
{
    CKxDatabase* db = m_pView->Database();
    const int kind = m_pView->m_kind;
    CYsMoneyRecord last;
    for (bool first = true;; first = false) {
        // Each new document starts from the one saved last, with the next number.
        CXmZpDlg dlg(db, 1, kind, m_pView->m_way, m_pView->m_strYear, QString(), this);
        dlg.m_countNotes = m_pView->m_countNotes;
        // What belongs to the saved document alone must not be carried over: with the old
        // reviewer, voucher or print count the new one would start out as reviewed, booked or
        // printed.
        if (!first) {
            dlg.m_doc = last;
            dlg.m_doc.TT = m_pView->m_strYear;
            dlg.m_doc.DH.clear();
            dlg.m_doc.OPNO[1].clear();
            dlg.m_doc.KTT.clear();
            dlg.m_doc.Cer.clear();
            dlg.m_doc.PR = 0;
        }
        const int result = dlg.DoModal();
        // Runs before Reload, which reads the filters; otherwise the saved document could be
        // filtered out and FindAndSelect would not find it.
        m_pView->ShowDocument(dlg.m_doc);
        if (result != IDOK)
            break;
        // The copy is taken from the document as stored, so it includes whatever the save itself
        // filled in.
        last = dlg.m_stored;
        m_pView->m_countNotes = dlg.m_countNotes;
        Reload();
        FindAndSelect(last.GetDisplayNumber());
    }
    setFocus();
}

// Takes the way from the number itself, since the view's way is -1 when all ways are listed.
void CXmZpList::OnModify()
{
    const QList<int> rows = GetSelectedRows();
    if (rows.isEmpty())
        return;
    QString number = GetItemText(rows.first(), 0);
    int way = 0;
    CYsMoneyRecord parser;
    if (!parser.ParseDisplayNumber(m_pView->m_kind, &way, number))
        return;
    CXmZpDlg dlg(m_pView->Database(), 0, m_pView->m_kind, way, m_pView->m_strYear, number, this);
    dlg.m_countNotes = m_pView->m_countNotes;
    const int result = dlg.DoModal();
    m_pView->ShowDocument(dlg.m_doc);
    if (result == IDOK) {
        m_pView->m_countNotes = dlg.m_countNotes;
        Reload();
        FindAndSelect(dlg.m_stored.GetDisplayNumber());
    }
    setFocus();
}

void CXmZpList::OnDelete()
{
    const QStringList numbers = SelectedNumbers();
    QString message;
    if (!DeleteYsNotes(m_pView->Database(), m_pView->UnitCode(), m_pView->m_kind, m_pView->m_strYear, numbers,
                       &message)) {
        // The engine may stop without a message, and then nothing is shown; the list is left as it
        // is in either case.
        if (!message.isEmpty())
            SayError(message);
        return;
    }
    Reload();
    FindAndSelect(numbers.value(numbers.size() - 1), 1);
}

// One command both reviews and takes a review back, as the selected rows decide: an empty reviewer
// means review, the operator's own code means cancel, and anything else is refused.
void CXmZpList::OnReview()
{
    const int kind = m_pView->m_kind;
    const QString kindName = GetSlipTypeName(kind, -1);
    QString reviewer;
    bool cancel = false;
    // Without the right the engine says so before anything else.
    if (HasRight()) {
        QString voucher;
        // A result other than 1 means that the rows do not share one text. The selection passes
        // only if every voucher cell is empty, and kinds without the column skip the check.
        if (VoucherColumn() >= 0
            && (GetSelectedCommonText(this, VoucherColumn(), &voucher) != 1 || !voucher.isEmpty())) {
            SayError(QStringLiteral("所选择%1已做会计凭证！").arg(kindName));
            return;
        }
        if (GetSelectedCommonText(this, kReviewerColumn, &reviewer) != 1) {
            SayError(QStringLiteral("所选择%1复核状态或复核员参差不齐！").arg(kindName));
            return;
        }
        cancel = !reviewer.isEmpty();
        // A review can be taken back only by the operator who made it.
        if (cancel && reviewer != KxContext().GetOperatorCode()) {
            SayError(QStringLiteral("所选择%1不是你复核的,不能由你来取消复核！").arg(kindName));
            return;
        }
    }
    const QStringList numbers = SelectedNumbers();
    QString message;
    if (!ReviewYsNotes(m_pView->Database(), kind, m_pView->m_strYear, numbers, cancel, &message)) {
        if (!message.isEmpty())
            SayError(message);
        return;
    }
    Reload();
    SelectRows(numbers);
}

// The common voucher text of the selection decides what happens: mixed texts are refused, one
// shared voucher is opened, and an empty one leads to the dialog that makes a new voucher.
void CXmZpList::OnMakeVouchers()
{
    const int kind = m_pView->m_kind;
    const QString kindName = GetSlipTypeName(kind, -1);
    QString message;
    if (!CheckYsNoteRight(kind, &message)) {
        SayError(message);
        return;
    }
    QString reviewer;
    // The rows must show one and the same reviewer, not merely some reviewer each.
    if (GetSelectedCommonText(this, kReviewerColumn, &reviewer) != 1 || reviewer.isEmpty()) {
        SayError(QStringLiteral("所选择%1没有全部复核！").arg(kindName));
        return;
    }
    QString voucher;
    if (GetSelectedCommonText(this, VoucherColumn(), &voucher) != 1) {
        SayError(QStringLiteral("所选择%1要么没有全部生成凭证，要么凭证号不一致！").arg(kindName));
        return;
    }
    if (!voucher.isEmpty()) {
        // The cell already reads KTT_Cer, so adding the unit completes the key: A_12 in unit 01
        // opens A_12_01.
        CFormDataType::OpenFormDocument(101, 101, {voucher + u'_' + GetCurrentUnitCode()});
        return;
    }
    // These lists run in step, one position per document. A number that does not parse is skipped
    // in all of them, as a gap in one would pair numbers with the wrong ways.
    QStringList kept, years, numbers;
    QList<int> ways;
    for (const QString& shown : SelectedNumbers()) {
        QString number = shown;
        int way = 0;
        CYsMoneyRecord parser;
        if (!parser.ParseDisplayNumber(kind, &way, number))
            continue;
        kept.append(shown);
        years.append(m_pView->m_strYear);
        numbers.append(number);
        ways.append(way);
    }
    CSlipVoucherDlg dlg(m_pView->Database(), GetCurrentUnitCode(), years, numbers, kind, ways, this);
    if (dlg.DoModal() != IDOK)
        return;
    Reload();
    SelectRows(kept);
}

// Prints one document on its bank form. With depositSlip set, the loaded cheque is first replaced
// by its matching slip, so the print count asked about below is the slip's.
void CXmZpList::OverlayPrint(bool depositSlip)
{
    QString message;
    if (!CheckYsNoteRight(m_pView->m_kind, &message)) {
        SayError(message);
        return;
    }
    const QList<int> rows = GetSelectedRows();
    if (rows.isEmpty())
        return;
    const QString shown = GetItemText(rows.first(), 0);
    CYsMoneyRecord doc;
    if (!LoadShown(shown, doc))
        return;
    CKxDatabase* db = m_pView->Database();
    if (depositSlip) {
        // The search for the slip needs the receiving account, so its absence gets a message of
        // its own.
        if (doc.MNO[1].isEmpty()) {
            SayError(QStringLiteral("没有指定收款账户！"));
            return;
        }
        if (!doc.FindTransferDepositSlip(db, GetCurrentUnitCode())) {
            SayError(QStringLiteral("没有找到此支票对应的进账单！"));
            return;
        }
    }
    if (doc.PR > 0
        && KxMessageBox(QStringLiteral("该%1已经被套打过%2次了，还要套打吗？").arg(GetSlipTypeName(doc.LB, -1)).arg(doc.PR),
                        MB_YESNOCANCEL | MB_ICONQUESTION)
               != IDYES)
        return;
    if (!PrintOnBankForm(doc, db))
        SayError(db->LastError());
    Reload();
    // Selects the row the user started from, which for a deposit slip is the cheque.
    FindAndSelect(shown);
}

// Kind 1 prints the deposit slip of a cheque on the bank form; the other documents go onto plain
// paper, several in a row if selected.
void CXmZpList::OnPrintDocuments()
{
    if (m_pView->m_kind == 1) {
        OverlayPrint(true);
        return;
    }
    QString message;
    if (!CheckYsNoteRight(m_pView->m_kind, &message)) {
        SayError(message);
        return;
    }
    // Every document is read before any is printed.
    const QStringList numbers = SelectedNumbers();
    QList<CYsMoneyRecord> docs;
    for (const QString& shown : numbers) {
        CYsMoneyRecord doc;
        if (!LoadShown(shown, doc)) {
            SayError(shown + QStringLiteral("不存在！"));
            return;
        }
        docs.append(doc);
    }
    for (CYsMoneyRecord& doc : docs) {
        // The first failure ends the run. Documents printed before it stay printed, so the list is
        // reloaded in this case too.
        if (!PrintOnPlainPaper(doc, m_pView->Database())) {
            SayError(m_pView->Database()->LastError());
            break;
        }
    }
    Reload();
    SelectRows(numbers);
}

// ===== View =======================================================================================

CXmZpView::CXmZpView(CXmZpDoc* doc, QWidget* parent) : CAppFormView(813, parent), m_pDoc(doc)
{
    // Lets the document read the filters and the selected row from here, for SaveOpenMode and the
    // print set-ups.
    if (m_pDoc)
        m_pDoc->m_pView = this;
    // Controls get numeric ids because the rest of the view finds them through Item and keeps no
    // pointers to them.
    auto label = [this](int id, const QString& text) {
        auto* l = new QLabel(text, this);
        KxSetControlId(l, id);
        return l;
    };
    auto combo = [this](int id) {
        auto* c = new QComboBox(this);
        KxSetControlId(c, id);
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        return c;
    };
    auto* filters = new QHBoxLayout;
    filters->addWidget(label(1006, QStringLiteral("开票时间：")));
    for (const int id : {2004, 2005, 2006})
        filters->addWidget(combo(id));
    filters->addSpacing(12);
    filters->addWidget(label(1000, QStringLiteral("类别：")));
    filters->addWidget(combo(1005));
    filters->addSpacing(12);
    filters->addWidget(label(1002, QString()));
    filters->addWidget(combo(1003));
    filters->addStretch(1);
    m_pList = new CXmZpList(this, this);
    KxSetControlId(m_pList, 1311);
    // The default button "默认按扭" stays hidden (the form view base hides control 3); Enter in
    // a filter combo presses it, and it changes the selected document.
    auto* defaultButton = new QPushButton(QStringLiteral("默认按扭"), this);
    KxSetControlId(defaultButton, 3);
    filters->addWidget(defaultButton);
    connect(defaultButton, &QPushButton::clicked, this, [this] { OnCommand(ID_KX_MODIFY); });
    for (const int id : {2004, 2005, 2006, 1005, 1003})
        Item<QComboBox>(id)->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_pList, 1);
    // Year, month and day may each be left blank, which ShowDocument relies on when it widens the
    // filters.
    m_bYearOptional = true;
    m_bMonthOptional = true;
    m_bDayOptional = true;
    // Qt sends activated only for a choice made by the user, so filling the combos from code does
    // not reload the list.
    connect(Item<QComboBox>(1003), QOverload<int>::of(&QComboBox::activated), this, [this] { OnAccountCloseUp(); });
    connect(Item<QComboBox>(1005), QOverload<int>::of(&QComboBox::activated), this, [this] { OnWayCloseUp(); });
}

CXmZpView::~CXmZpView()
{
    // Clears the document's pointer only if it still names this view, so that a newer view is not
    // cut off.
    if (m_pDoc && m_pDoc->m_pView == this)
        m_pDoc->m_pView = nullptr;
}

CKxDatabase* CXmZpView::Database() const
{
    return m_pDoc ? m_pDoc->m_pDb : nullptr;
}

QString CXmZpView::UnitCode() const
{
    return m_pDoc ? m_pDoc->GetUnitCode() : QString();
}

// The document's "新开单据" command becomes the list's own command for a new row.
int CXmZpView::TranslateCommand(int id) const
{
    return id == 57600 ? int(ID_KX_NEW) : CAppFormView::TranslateCommand(id);
}

// Commands go to the list wherever the focus is within the view, so they work on the selected rows
// even from a filter combo.
bool CXmZpView::OnCommand(int id)
{
    // The print set-up of receipts and payments is the document's.
    if (id == 43035 && m_kind == 2)
        return false;
    return KxSendCommand(m_pList, TranslateCommand(id));
}

bool CXmZpView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* combo = qobject_cast<QComboBox*>(watched);
        if (combo && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            if (auto* button = Item<QPushButton>(3)) {
                button->click();
                return true;
            }
        }
    }
    return CAppFormView::eventFilter(watched, event);
}

// Restores the filters from the remembered texts, fills the combos and then loads the list once.
// The members are set before the base runs, because the base handles the period controls.
void CXmZpView::InitPeriodControls()
{
    if (!m_pDoc)
        return;
    QStringList& texts = m_pDoc->OpenTexts();
    if (texts.size() != kOpenTextCount) {
        const QString today = NormalizeDateCode(QString());
        // Starts with today and no other filter: 20240517 is split into 2024, 05 and 17. As texts
        // is a reference, these defaults also become the remembered ones.
        texts = {today.left(4), today.mid(4, 2), today.mid(6), QString(), QString(), QStringLiteral("1")};
    }
    m_strYear = texts[0];
    m_strMonth = texts[1];
    m_strDay = texts[2];
    m_way = TextToInt(texts[3]);
    m_account = texts[4];
    m_countNotes = TextToInt(texts[5]);
    m_kind = m_pDoc->m_kind;
    CAppFormView::InitPeriodControls();

    Item<QLabel>(1002)->setText(GetAccountLabel(m_kind, -1) + QStringLiteral("："));
    auto* accounts = Item<QComboBox>(1003);
    accounts->clear();
    accounts->addItem(QString());
    accounts->addItems(ListFundAccounts(Database(), OwnAccountCategories(m_kind), UnitCode()));
    SelectCode(accounts, m_account);
    auto* ways = Item<QComboBox>(1005);
    ways->clear();
    if (GetWayCount(m_kind) > 0) {
        QList<int> codes;
        QStringList names;
        GetWayList(m_kind, &codes, &names);
        ways->addItem(QString());
        ways->addItems(names);
        // The combo has a blank entry in front, so the way at position 2 of the codes is entry 3.
        // A way the kind does not know becomes -1, meaning all ways.
        const qsizetype at = codes.indexOf(m_way);
        ways->setCurrentIndex(at < 0 ? 0 : int(at) + 1);
        if (at < 0)
            m_way = -1;
    } else {
        // A kind without ways offers no choice, and -1 keeps a way remembered from elsewhere from
        // filtering the list.
        GetDlgItem(1000)->hide();
        ways->hide();
        m_way = -1;
    }
    // The list needs its database before its saved look is applied, and the rows come last, when
    // all filters are final.
    m_pList->m_pDatabase = Database();
    m_pList->ApplySavedLook();
    m_pList->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_pList->LoadRows();
}

void CXmZpView::OnPeriodChange(int id)
{
    // The separators keep different splits apart, such as 1 and 12 against 11 and 2. The list is
    // read again only if the period really changed.
    const QString before = m_strYear + u'|' + m_strMonth + u'|' + m_strDay;
    CAppFormView::OnPeriodChange(id);
    if (before != m_strYear + u'|' + m_strMonth + u'|' + m_strDay)
        m_pList->LoadRows();
    m_pList->setFocus();
}

void CXmZpView::OnAccountCloseUp()
{
    const QString account = CutAtBlank(GetComboSelText(Item<QComboBox>(1003)));
    if (account != m_account) {
        m_account = account;
        m_pList->LoadRows();
    }
    m_pList->setFocus();
}

void CXmZpView::OnWayCloseUp()
{
    const int way = FindWayCode(m_kind, GetComboSelText(Item<QComboBox>(1005)));
    if (way != m_way) {
        m_way = way;
        m_pList->LoadRows();
    }
    m_pList->setFocus();
}

// Blanks each filter that would hide the document and leaves the others alone. It does not reload;
// the caller does that. With 2024, 05 and 17 set, a document of 20240601 clears day and month but
// keeps the year.
void CXmZpView::ShowDocument(const CYsMoneyRecord& doc)
{
    const auto clear = [this](QString& text, int id) {
        text.clear();
        auto* combo = Item<QComboBox>(id);
        // Blocked so that blanking a combo from code does not set off its handlers.
        const QSignalBlocker quiet(combo);
        combo->setCurrentIndex(0);
    };
    // Goes from the day up to the year, because each test still needs the larger parts that a
    // later step may clear.
    if (!m_strDay.isEmpty() && m_strYear + m_strMonth + m_strDay != doc.T)
        clear(m_strDay, 2006);
    if (!m_strMonth.isEmpty() && m_strYear + m_strMonth != doc.T.left(6))
        clear(m_strMonth, 2005);
    if (!m_strYear.isEmpty() && m_strYear != doc.T.left(4))
        clear(m_strYear, 2004);
    if (!m_account.isEmpty() && m_account != doc.MNO[0])
        clear(m_account, 1003);
    // -1 already shows all ways, so only a chosen way can hide the document.
    if (m_way >= 0 && m_way != doc.Fs) {
        m_way = -1;
        auto* combo = Item<QComboBox>(1005);
        const QSignalBlocker quiet(combo);
        combo->setCurrentIndex(0);
    }
}

// ===== Frame ======================================================================================

CXmZpChildFrm::CXmZpChildFrm(CVrkDoc* doc, int resourceId, QWidget* parent) : CFormChildFrm1(doc, resourceId, parent)
{
}

CXmZpChildFrm::~CXmZpChildFrm() = default;

void CXmZpChildFrm::InitialUpdateFrame(bool visible)
{
    auto* doc = dynamic_cast<CXmZpDoc*>(GetDocument());
    // The view is built once, and only for a document of this type. A repeated call just passes on
    // to the base and puts the focus back on the list.
    if (!m_pView && doc) {
        m_pView = new CXmZpView(doc, m_wndSplitter);
        m_wndSplitter->addWidget(m_pView);
        m_pView->InitialUpdate();
    }
    CFormChildFrm1::InitialUpdateFrame(visible);
    if (m_pView)
        m_pView->m_pList->setFocus();
}

bool CXmZpChildFrm::OnCommand(int id)
{
    QWidget* focus = QApplication::focusWidget();
    // The view gets a command first only while the focus is inside it. What it declines, such as
    // the print set-up of kind 2, continues along the base's route.
    if (m_pView && focus && (focus == m_pView || m_pView->isAncestorOf(focus)) && KxSendCommand(m_pView, id))
        return true;
    return CFormChildFrm1::OnCommand(id);
}

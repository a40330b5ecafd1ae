/*
 * Turns menu commands and keys into changes of the book document (page, column page, output mode,
 * unreviewed flag) and refreshes afterwards, so that the rows are built again for the new state.
 * Commands come in through OnCommand or keyPressEvent, pass IsCommandEnabled where a page bound
 * matters, and end in a small handler. Finding a voucher and ruling red lines read the hidden
 * cells of the rows and so depend on those rows belonging to the current page. Printing walks the
 * pages with the same refresh and puts carry rows into the document just for the time of a print.
 */
#include "CwBookView.h"

#include "CurrentUnitGuard.h"
#include "CardSheetDoc.h"
#include "CwDoc.h"
#include "CwYeDoc.h"
#include "FormDataType.h"
#include "FormViewPrinting.h"
#include "GridChildFrm.h"
#include "KxApp.h"
#include "KxCommandEvent.h"
#include "KxNumber.h"
#include "KxPrinterPage.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxTemplateMakers.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "LedgerMenus.h"
#include "OperatingEnvironment.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>

namespace {

// The area name given to GetCellRect, so that the rulings are placed by the text part of a cell.
const QString kBookTextArea = QStringLiteral("TEXT");

// The three output commands must stay consecutive and in the order of the document's OUTPUT
// values, because the mode is found by subtraction: 43511 - 43509 gives 2, the summary mode.
enum {
    ID_BOOK_PREVIOUS_ACCOUNT = 43012, ID_BOOK_NEXT_ACCOUNT = 43013, ID_BOOK_LEFT_PAGE = 43026,
    ID_BOOK_RIGHT_PAGE = 43027, ID_BOOK_REFRESH = 43028, ID_BOOK_FIND_VOUCHER = 43044, ID_BOOK_OVERPRINT = 43400,
    ID_BOOK_OUTPUT_AUTO = 43509, ID_BOOK_OUTPUT_DETAIL = 43510, ID_BOOK_OUTPUT_SUMMARY = 43511,
    ID_BOOK_UNREVIEWED = 43512
};

// The installed opener lives in a function-local static, made on first use. The reference lets
// SetDocumentOpener replace it and OpenLedgerForm call it.
CCwBookView::DocumentOpener& BookDocumentOpener()
{
    static CCwBookView::DocumentOpener opener = [](int templateNumber, int form, const QStringList& parameters) {
        return CFormDataType::OpenFormDocument(templateNumber, form, parameters) != nullptr;
    };
    return opener;
}

} // namespace

CCwBookView::CCwBookView(QWidget* parent) : CForthView(parent)
{
}

CCwBookView::~CCwBookView() = default;

// Null when the view has no document or one of another class, so the handlers test the result
// before they touch the book.
CCwBookDoc* CCwBookView::GetBookDoc() const
{
    return dynamic_cast<CCwBookDoc*>(GetDocument());
}

// Returning the former opener lets a caller install its own for a while and put the old one back
// afterwards.
CCwBookView::DocumentOpener CCwBookView::SetDocumentOpener(DocumentOpener opener)
{
    DocumentOpener previous = BookDocumentOpener();
    BookDocumentOpener() = std::move(opener);
    return previous;
}

bool CCwBookView::OpenLedgerForm(int templateNumber, int form, const QStringList& parameters)
{
    // An empty opener counts as "not opened"; calling an empty std::function would throw.
    const DocumentOpener& opener = BookDocumentOpener();
    return opener && opener(templateNumber, form, parameters);
}

void CCwBookView::RefreshBook()
{
    OnRefresh();
}

// ===== Commands ==================================================================================

bool CCwBookView::IsCommandEnabled(int command)
{
    CCwBookDoc* doc = GetBookDoc();
    if (!doc)
        return CForthView::IsCommandEnabled(command);
    switch (command) {
    case ID_BOOK_PREVIOUS_ACCOUNT:
        // A book of one page keeps both account commands enabled: the neighbour is then looked for
        // by MoveToAdjacentAccount, and MoveAccount tells the user when there is none.
        return doc->PageCount() <= 1 || doc->m_nPage > 0;
    case ID_BOOK_NEXT_ACCOUNT:
        return doc->PageCount() <= 1 || doc->m_nPage < doc->PageCount() - 1;
    case ID_BOOK_LEFT_PAGE:
        return doc->IsMultiColumn() && doc->m_nColumnPages > 1 && doc->m_nColumnPage > 0;
    case ID_BOOK_RIGHT_PAGE:
        return doc->IsMultiColumn() && doc->m_nColumnPages > 1 && doc->m_nColumnPage < doc->m_nColumnPages - 1;
    case ID_BOOK_OUTPUT_AUTO:
    case ID_BOOK_OUTPUT_DETAIL:
    case ID_BOOK_OUTPUT_SUMMARY:
        // The mode in force is disabled, so choosing it again does nothing; the context menu shows
        // the same item checked.
        return doc->OutputMode != command - ID_BOOK_OUTPUT_AUTO;
    case ID_BOOK_FIND_VOUCHER:
        return MayFindVoucher(m_cur.nRow, true);
    default:
        return CForthView::IsCommandEnabled(command);
    }
}

bool CCwBookView::OnCommand(int id)
{
    switch (id) {
    case ID_BOOK_OUTPUT_AUTO:
    case ID_BOOK_OUTPUT_DETAIL:
    case ID_BOOK_OUTPUT_SUMMARY:
        OnSetOutputMode(id - ID_BOOK_OUTPUT_AUTO);
        return true;
    case ID_BOOK_UNREVIEWED:
        OnToggleUnreviewed();
        return true;
    case ID_BOOK_RIGHT_PAGE:
        // The page commands are tested again here because OnCommand can be reached without a menu
        // that greyed them, and the column page handlers step without knowing the last page.
        if (IsCommandEnabled(id))
            OnNextColumnPage();
        return true;
    case ID_BOOK_LEFT_PAGE:
        if (IsCommandEnabled(id))
            OnPreviousColumnPage();
        return true;
    case ID_BOOK_NEXT_ACCOUNT:
        if (IsCommandEnabled(id))
            OnNextAccount();
        return true;
    case ID_BOOK_PREVIOUS_ACCOUNT:
        if (IsCommandEnabled(id))
            OnPreviousAccount();
        return true;
    case ID_BOOK_FIND_VOUCHER:
        FindVoucherOrDocument();
        return true;
    case ID_FILE_PRINT:
        PrintAllPages(false);
        return true;
    case ID_BOOK_OVERPRINT:
        PrintAllPages(true);
        return true;
    default:
        return CForthView::OnCommand(id);
    }
}

void CCwBookView::keyPressEvent(QKeyEvent* e)
{
    // Other modifier bits are masked out. Qt marks keypad keys with a modifier of its own, and
    // comparing the full set would make Ctrl with a keypad key miss.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    int command = 0;
    if (mods == Qt::ControlModifier) {
        switch (e->key()) {
        case Qt::Key_PageDown: command = ID_BOOK_NEXT_ACCOUNT; break;
        case Qt::Key_PageUp: command = ID_BOOK_PREVIOUS_ACCOUNT; break;
        case Qt::Key_Right: command = ID_BOOK_RIGHT_PAGE; break;
        case Qt::Key_Left: command = ID_BOOK_LEFT_PAGE; break;
        default: break;
        }
    } else if (mods == Qt::NoModifier && e->key() == Qt::Key_F2) {
        command = ID_BOOK_FIND_VOUCHER;
    }
    if (command == 0) {
        CForthView::keyPressEvent(e);
        return;
    }
    // The key is taken even when its command is disabled, so Ctrl+PgDn on the last account does
    // not fall through to the grid's own scrolling.
    e->accept();
    // F2 goes round IsCommandEnabled, which is false for a voucher of an earlier year; the handler
    // itself explains that refusal in a message.
    if (command == ID_BOOK_FIND_VOUCHER)
        FindVoucherOrDocument();
    else if (IsCommandEnabled(command))
        OnCommand(command);
}

void CCwBookView::OnSetOutputMode(int mode)
{
    CCwBookDoc* doc = GetBookDoc();
    if (!doc)
        return;
    doc->OutputMode = mode;
    // Automatic mode takes detail records while the level indicator is below 2 and summary records
    // from 2 on. With indicator 2, mode 0 gives 0 and mode 1 gives 1.
    const int detail = mode == 1 ? 1 : (mode == 2 ? 0 : (doc->m_nLevelIndicator < 2 ? 1 : 0));
    // The mode is stored in any case, but the book is rebuilt just when the detail flag really
    // changes; going from automatic to detail on a page already in detail costs no refresh.
    if (detail != doc->m_bDetail) {
        doc->m_bDetail = detail;
        RefreshBook();
    }
}

void CCwBookView::OnToggleUnreviewed()
{
    if (CCwBookDoc* doc = GetBookDoc()) {
        doc->m_bIncludeUnreviewed = doc->m_bIncludeUnreviewed ? 0 : 1;
        RefreshBook();
    }
}

void CCwBookView::OnNextColumnPage()
{
    if (CCwBookDoc* doc = GetBookDoc()) {
        // No upper bound is tested here: callers go through IsCommandEnabled first.
        ++doc->m_nColumnPage;
        RefreshBook();
    }
}

void CCwBookView::OnPreviousColumnPage()
{
    if (CCwBookDoc* doc = GetBookDoc()) {
        doc->m_nColumnPage = std::max(0, doc->m_nColumnPage - 1);
        RefreshBook();
    }
}

void CCwBookView::MoveAccount(bool next)
{
    CCwBookDoc* doc = GetBookDoc();
    if (!doc)
        return;
    if (doc->PageCount() > 1) {
        // The column page belongs to the account being left; the next one may have fewer column
        // pages, so it starts again at the first.
        doc->m_nColumnPage = 0;
        doc->m_nPage = std::clamp(doc->m_nPage + (next ? 1 : -1), 0, doc->PageCount() - 1);
        RefreshBook();
        return;
    }
    // With a single page the document replaces that page by the neighbouring account. FALSE means
    // nothing moved, so the message is shown and no refresh is needed.
    if (!doc->MoveToAdjacentAccount(next ? 1 : 0)) {
        KxMessageBox(next ? QStringLiteral("账簿已经下翻到顶！") : QStringLiteral("账簿已经上翻到顶！"),
                     MB_OK | MB_ICONERROR);
        return;
    }
    doc->m_nPage = 0;
    doc->m_nColumnPage = 0;
    RefreshBook();
}

// ===== Finding the voucher =======================================================================

bool CCwBookView::MayFindVoucher(int row, bool checkYear) const
{
    CCwBookDoc* doc = GetBookDoc();
    // Totals, opening balances and carry rows have another kind than 0 and no voucher behind them.
    // The kind is compared as text, so a row without the cell is refused too.
    if (!doc || row < 0 || row >= doc->m_rows.size() || doc->HiddenCell(row, CCwBookDoc::CELL_KIND) != QStringLiteral("0"))
        return false;
    if (checkYear && doc->HiddenCell(row, CCwBookDoc::CELL_PERIOD).left(4).toInt() < GetAppEnvironment().m_nPY)
        return false;
    // In module 2 a row whose source is not 2 comes from the vouchers, so the right asked is that
    // of module 1, and a blank number leaves nothing to open.
    if (doc->m_nModule == 2 && doc->HiddenCell(row, CCwBookDoc::CELL_SOURCE) != QStringLiteral("2"))
        return HasModuleRight(1, QStringLiteral("10")) && !doc->HiddenCell(row, CCwBookDoc::CELL_NUMBER).trimmed().isEmpty();
    return HasModuleRight(doc->m_nModule, QStringLiteral("10"));
}

// Joins period, number and unit with underscores, for example 202403_0012_01. In module 21 the
// number stands first without a period. The unit depends on whether the current unit is a leaf, so
// the caller has to make the document's unit current before calling.
QString CCwBookView::VoucherKey(int row) const
{
    CCwBookDoc* doc = GetBookDoc();
    if (!doc)
        return QString();
    const QString number = doc->HiddenCell(row, CCwBookDoc::CELL_NUMBER);
    QString key = doc->m_nModule == 21
                      ? number + QLatin1Char('_')
                      : doc->HiddenCell(row, CCwBookDoc::CELL_PERIOD) + QLatin1Char('_') + number + QLatin1Char('_');
    // A summary unit's books carry the line's unit in front of the summary.
    key += CheckCurrentUnitIsLeaf(nullptr) ? doc->GetUnitCode()
                                           : CutAtBlank(doc->HiddenCell(row, CCwBookDoc::CELL_SUMMARY));
    return key;
}

void CCwBookView::FindVoucherOrDocument()
{
    CCwBookDoc* doc = GetBookDoc();
    // The right is checked here too: the key reaches the handler without the menu. An earlier
    // year is refused below with its reason.
    if (!doc || !MayFindVoucher(m_cur.nRow, false))
        return;
    const int row = m_cur.nRow;
    QString key;
    {
        // The guard covers just the making of the key, whose leaf test looks at the current unit,
        // and has ended before a message box can appear.
        CCurrentUnitGuard unit(doc->GetUnitCode());
        key = VoucherKey(row);
    }
    // The first four characters of the key are read as the year and compared with the working
    // year.
    if (key.left(4).toInt() < GetAppEnvironment().m_nPY) {
        KxMessageBox(QStringLiteral("以前年度凭证记录，不能查询！"), MB_OK | MB_ICONERROR);
        return;
    }
    // The document's unit is made current again while the voucher or document is opened. Template
    // 123 takes bills of the single-entry ledger (source 2 in module 2), 101 takes vouchers.
    CCurrentUnitGuard unit(doc->GetUnitCode());
    if (doc->m_nModule == 2 && doc->HiddenCell(row, CCwBookDoc::CELL_SOURCE) == QStringLiteral("2"))
        OpenLedgerForm(123, 123, {key});
    else
        OpenLedgerForm(101, 101, {key});
}

// ===== Context menu and field mode ===============================================================

void CCwBookView::AddContextMenuItems(QMenu* menu)
{
    CCwBookDoc* doc = GetBookDoc();
    if (!doc || !menu)
        return;
    // New items go in front of this anchor, so the order of the add calls below is the order in
    // the menu.
    QAction* before = LedgerMenuAnchor(menu, true);
    auto add = [&](int id, const QString& text) {
        auto* action = new QAction(text, menu);
        action->setData(id);
        action->setEnabled(IsCommandEnabled(id));
        menu->insertAction(before, action);
        return action;
    };
    auto separator = [&] {
        auto* action = new QAction(menu);
        action->setSeparator(true);
        menu->insertAction(before, action);
    };
    const bool activity = doc->m_nKind == CCwBookDoc::KIND_ACTIVITY;
    if (!activity && doc->m_nModule != 21) {
        add(ID_BOOK_OUTPUT_AUTO, QStringLiteral("自动选择输出方式"));
        add(ID_BOOK_OUTPUT_DETAIL, QStringLiteral("输出明细记录"));
        add(ID_BOOK_OUTPUT_SUMMARY, QStringLiteral("输出汇总记录"));
    }
    if (doc->m_nModule == 1)
        add(ID_BOOK_UNREVIEWED, QStringLiteral("包含未核凭证"));
    // An activity book outside module 1 has added neither the output modes nor the unreviewed
    // item, so there is nothing above to set off.
    if (!(activity && doc->m_nModule != 1))
        separator();
    add(ID_BOOK_FIND_VOUCHER, doc->m_nModule == 1 ? QStringLiteral("查凭证\tF2") : QStringLiteral("查单据\tF2"));
    separator();
    bool grouped = false;
    if (doc->PageCount() > 1) {
        add(ID_BOOK_PREVIOUS_ACCOUNT, QStringLiteral("上一个账户\tCtrl+PaUp"));
        add(ID_BOOK_NEXT_ACCOUNT, QStringLiteral("下一个账户\tCtrl+PaDn"));
        grouped = true;
    }
    if (doc->IsMultiColumn() && doc->m_nColumnPages > 1) {
        add(ID_BOOK_LEFT_PAGE, QStringLiteral("左栏页\tCtrl+←"));
        add(ID_BOOK_RIGHT_PAGE, QStringLiteral("右栏页\tCtrl+→"));
        grouped = true;
    }
    if (grouped)
        separator();
    // Check marks are set in a second pass that finds the items by the command number stored as
    // their data; actions with other numbers are left as they are.
    for (QAction* a : menu->actions()) {
        const int id = a->data().toInt();
        if (id == ID_BOOK_UNREVIEWED) {
            a->setCheckable(true);
            a->setChecked(doc->m_bIncludeUnreviewed != 0);
        } else if (id >= ID_BOOK_OUTPUT_AUTO && id <= ID_BOOK_OUTPUT_SUMMARY) {
            a->setCheckable(true);
            a->setChecked(doc->OutputMode == id - ID_BOOK_OUTPUT_AUTO);
        }
    }
}

QString CCwBookView::GetFieldMode()
{
    CCwBookDoc* doc = GetBookDoc();
    if (!doc || !doc->IsMultiColumn())
        return CForthView::GetFieldMode();
    // The mode number packs three flags: c a later column page, s a period given, d date and
    // summary repeated. A first page with a period and no repeat gives 2 * (1000 + 0 + 1) + 0 =
    // 2002; a later page with repeat and period gives 2 * (1000 + 2 + 1) + 1 = 2007. A later page
    // without repeat drops s, whatever the period setting.
    const int c = doc->m_nColumnPage > 0 ? 1 : 0;
    const int d = doc->m_bRepeatDateSummary ? 1 : 0;
    const int s = c == 1 && d == 0 ? 0 : (doc->m_bPeriodGiven ? 1 : 0);
    return QStringLiteral("0\t%1").arg(2 * (1000 + 2 * c + s) + d);
}

// ===== Printing ==================================================================================

bool CCwBookView::PrintCurrentPage(bool overprint)
{
    CCwBookDoc* doc = GetBookDoc();
    if (!doc)
        return false;
    const int savedRows = m_nBodyRows;
    if (doc->m_bDetail) {
        // The carry rows need the printed page's body rows: the printer layout is prepared
        // for them here, as the print will prepare it again.
        const CPrintSettings& s = m_settings;
        KxPrinterPage page;
        page.nPaperWidth = s.PageWidth;
        page.nPaperLength = s.PageLength;
        page.nLeft = s.PageLeft;
        page.nTop = s.PageTop;
        page.nRight = s.PageRight;
        page.nBottom = s.PageBottom;
        page.bLandscape = s.Portrait == 0;
        // The layout must be prepared before GetRowsPerPage is asked, since the carry rows are
        // placed by that count. When the printer or layout cannot be set up, the print goes on
        // without carry rows.
        if (KxApp().CreatePrinterDC(page) && PreparePrintLayout(KxApp().GetPrinter())) {
            doc->InsertPageCarryLines(GetRowsPerPage(true));
            m_nBodyRows = std::max(1, int(doc->m_rows.size()));
        }
    }
    // Cleared before the command runs, so that the value read at the end tells about this print
    // and not an earlier one.
    m_bPrinted = 0;
    KxRunFormViewPrintCommand(this, overprint ? int(ID_BOOK_OVERPRINT) : int(ID_FILE_PRINT));
    // The carry rows are taken out whether or not the print was carried out, and the body row
    // count then follows the document again.
    doc->RemovePageCarryLines();
    m_nBodyRows = std::max(1, int(doc->m_rows.size()));
    Q_UNUSED(savedRows);
    return m_bPrinted != 0;
}

bool CCwBookView::PrintAllPages(bool overprint)
{
    CCwBookDoc* doc = GetBookDoc();
    if (!doc)
        return false;
    // The first print shows the dialog; once it has succeeded the flag is set and the following
    // pages print without asking. Each way out of the function clears it again.
    m_bDirectPrint = 0;
    const int pages = std::max(1, doc->PageCount());
    for (int p = 0; p < pages; ++p) {
        for (;;) {
            if (!PrintCurrentPage(overprint)) {
                m_bDirectPrint = 0;
                return false;
            }
            m_bDirectPrint = 1;
            if (!doc->IsMultiColumn() || doc->m_nColumnPages <= 1)
                break;
            // The step wraps, so reaching column page 0 ends the inner loop. The refresh comes
            // before the test, which leaves the document built for the page it stands on.
            doc->m_nColumnPage = (doc->m_nColumnPage + 1) % doc->m_nColumnPages;
            RefreshBook();
            if (doc->m_nColumnPage == 0)
                break;
        }
        doc->m_nColumnPage = 0;
        // The page number wraps as well: a book of 3 pages started on page 1 prints 1, 2, 0 and
        // stands on 1 again at the end.
        doc->m_nPage = (doc->m_nPage + 1) % pages;
        RefreshBook();
    }
    m_bDirectPrint = 0;
    return true;
}

// ===== Red rulings ===============================================================================

int CCwBookView::RulingCount(int row) const
{
    CCwBookDoc* doc = GetBookDoc();
    if (!doc || !doc->m_bDetail || row < 0 || row >= doc->m_rows.size())
        return 0;
    const int kind = doc->RowKind(row);
    const int rows = int(doc->m_rows.size());
    // A line or opening balance is ruled when it closes a group: it is the last row, a row of kind
    // above 1 follows, or the next row has another period. A month total gets one line, a carry to
    // next year two, and a year total two when it is among the last two rows. Summary books have
    // no rulings.
    switch (kind) {
    case 0:
    case 1: {
        if (row == rows - 1)
            return 1;
        const int next = doc->RowKind(row + 1);
        if (next > 1)
            return 1;
        return doc->HiddenCell(row + 1, CCwBookDoc::CELL_PERIOD) != doc->HiddenCell(row, CCwBookDoc::CELL_PERIOD) ? 1
                                                                                                                   : 0;
    }
    case 2:
        return 1;
    case 3:
        return row >= rows - 2 ? 2 : 1;
    case 4:
        return 2;
    default:
        return 0;
    }
}

void CCwBookView::paintEvent(QPaintEvent* e)
{
    CForthView::paintEvent(e);
    CCwBookDoc* doc = GetBookDoc();
    if (!doc || !doc->m_bDetail || doc->m_nShownColumns <= 0)
        return;
    QPainter painter(viewport());
    painter.setPen(QPen(Qt::red, 1, Qt::SolidLine));
    // The horizontal scroll offset is taken off the x positions by hand, while y is used as
    // GetCellRect gives it.
    const int scroll = horizontalScrollBar()->value();
    const int last = doc->m_nShownColumns - 1;
    const int rows = int(doc->m_rows.size());
    for (int row = GetScrollY(); row < rows; ++row) {
        const int lines = RulingCount(row);
        if (lines == 0)
            continue;
        const QRect first = GetCellRect(row, 0, kBookTextArea);
        const QRect end = GetCellRect(row, last, kBookTextArea);
        if (first.top() > viewport()->height())
            break;
        // Lines sit a quarter of the row height apart, counted up from the bottom: in a row 20
        // pixels high they are drawn 5 and 10 above it. The lower bound of 1 keeps two lines apart
        // in very low rows.
        const int quarter = std::max(1, first.height() / 4);
        for (int i = 0; i < lines; ++i) {
            const int y = first.bottom() - quarter * (i + 1);
            painter.drawLine(first.left() - scroll, y, end.right() - scroll, y);
        }
    }
}

// ===== Installation ==============================================================================

void InstallBookWindows()
{
    // Ties each template number to the makers of its document and of its window; the number is
    // what OpenFormDocument is later called with.
    SetKxTemplateMakers(104, [] { return static_cast<CVrkDoc*>(new CCwBookDoc); },
                        CGridChildFrm::Factory<CCwBookView>());
    SetKxTemplateMakers(106, [] { return static_cast<CVrkDoc*>(new CCwYeDoc); }, CGridChildFrm::Factory<CCwYeView>());
    SetKxTemplateMakers(113, [] { return static_cast<CVrkDoc*>(new CCardSheetDoc); },
                        CGridChildFrm::Factory<CCardSheetView>());
    // The entry windows' detail book of a row's account opens the standard book on it.
    CCwView::SetDetailBookOpener([](int book, const QString& account, const QString& unit) {
        QString code;
        QStringList aux;
        CCwPrj::SplitAccountText(account, &code, &aux);
        QStringList parameters{unit, code};
        // OpenWithParameters takes exactly seven texts, so missing auxiliary codes are filled with
        // empty ones. Book 2 opens form 124, other books form 104.
        for (int i = 0; i < 5; ++i)
            parameters << aux.value(i);
        return CFormDataType::OpenFormDocument(104, book == 2 ? 124 : 104, parameters) != nullptr;
    });
}
